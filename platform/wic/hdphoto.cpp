/*
 * Decodes and encodes HD Photo pictures by handing each job to a helper process and accepting its
 * answer only after checking it. Both directions follow one path: check the input, pack a request
 * message, let Ask run the helper and unpack its reply, then compare that reply with what was
 * asked for. The decoder checks the container before the helper sees it, and the encoder applies
 * the same check to the file that comes back. The process-wide limits behind limitsLock set the
 * time and memory of each run. Failures come back as false, with a text in `why` when the caller
 * gave one.
 */
#include "platform/wic/hdphoto.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "platform/wic/helperprocess.h"

namespace wic {

namespace {

constexpr const char* kHelperName = "duplexion-hdphoto";
constexpr uint64_t kMaxMemoryLimit = uint64_t(1) << 44;

// Guards `limits`. Readers take a copy through HDPhotoLimits(), so the lock is not held while a
// helper runs.
std::mutex limitsLock;
THDPhotoLimits limits;

bool Executable(const std::string& path) { return !path.empty() && ::access(path.c_str(), X_OK) == 0; }

// The sums and products below start from caller-supplied sizes. They stick at UINT64_MAX instead
// of wrapping round to a small number, which would give the helper too little memory or refuse a
// proper reply.
uint64_t SaturatingAdd(uint64_t a, uint64_t b) { return a > UINT64_MAX - b ? UINT64_MAX : a + b; }
// The test for b != 0 comes first because it guards the division.
uint64_t SaturatingMul(uint64_t a, uint64_t b) { return b != 0 && a > UINT64_MAX / b ? UINT64_MAX : a * b; }

// Adds the call's own need to the base allowance and caps the sum at 2^44 bytes. With the default
// base of 512 MiB and a need of 100 MiB, the helper is given 612 MiB, that is 641728512 bytes.
std::string MemoryArgument(uint64_t dataBytes) {
  const uint64_t bytes = std::min(SaturatingAdd(HDPhotoLimits().BaseMemory, dataBytes), kMaxMemoryLimit);
  return "--memory-limit=" + std::to_string(bytes);
}

void Say(std::string* why, const std::string& text) {
  if (why) *why = text;
}

// Runs one request; the reply when the helper ended well with exactly one
// sound message, which is then either `expected` or a failure.
bool Ask(const std::vector<uint8_t>& request, uint64_t memoryNeed, size_t maxReply, uint8_t expected,
         THelperResult& run, THDPMessageView& reply, std::string* why, const std::atomic<bool>* stop = nullptr) {
  // Looked up again on each call, so a changed environment variable takes effect with the next
  // request.
  const std::string helper = HDPhotoHelperPath();
  if (helper.empty()) {
    Say(why, "the HD Photo helper is not installed");
    return false;
  }
  // `reply` will point into run.Reply, which is why the caller owns both: `run` must outlive every
  // use of the view.
  run = RunHelper(helper, {MemoryArgument(memoryNeed)}, request, HDPhotoLimits().TimeoutMs, maxReply, stop);
  switch (run.Outcome) {
    case THelperOutcome::NotStarted: Say(why, "the HD Photo helper did not start"); return false;
    case THelperOutcome::TimedOut: Say(why, "the HD Photo helper ran out of time"); return false;
    case THelperOutcome::ReplyTooLong: Say(why, "the HD Photo helper answered too much"); return false;
    case THelperOutcome::Stopped: Say(why, "the HD Photo helper was stopped"); return false;
    case THelperOutcome::Signalled:
      Say(why, "the HD Photo helper crashed (signal " + std::to_string(run.Signal) + ")");
      return false;
    case THelperOutcome::Exited: break;
  }
  // Only a helper that exited by itself gets this far. Its output must still be one whole message
  // with a matching checksum.
  if (!UnpackMessage(run.Reply.data(), run.Reply.size(), reply)) {
    Say(why, "the HD Photo helper answered out of form");
    return false;
  }
  // A refusal counts as one only when the failure kind and exit code 1 come together. The text is
  // cut at 200 bytes, as its length is the helper's choice.
  if (reply.Kind == hdpFailure && run.ExitCode == 1) {
    Say(why, "HD Photo: " + std::string(reinterpret_cast<const char*>(reply.Payload),
                                         std::min<size_t>(reply.PayloadSize, 200)));
    return false;
  }
  // Kind and exit code must agree here too: an expected reply with a non-zero exit code is
  // refused, and so is a failure message with exit code 0.
  if (reply.Kind != expected || run.ExitCode != 0) {
    Say(why, "the HD Photo helper answered out of form");
    return false;
  }
  return true;
}

}  // namespace

THDPhotoLimits HDPhotoLimits() {
  std::lock_guard<std::mutex> hold(limitsLock);
  return limits;
}

void SetHDPhotoLimits(const THDPhotoLimits& value) {
  std::lock_guard<std::mutex> hold(limitsLock);
  limits = value;
}

// An absolute path in the environment variable is final: if it cannot be executed the answer is
// empty, and the program's own folder is not tried.
std::string HDPhotoHelperPath() {
  // A relative name would be looked up from whatever folder the program was
  // started in, where anyone may have left a program of that name.
  if (const char* chosen = std::getenv("DUPLEXION_HDPHOTO_HELPER"); chosen && chosen[0] == '/')
    return Executable(chosen) ? std::string(chosen) : std::string();
  const std::string dir = RunningProgramDir();
  if (!dir.empty() && Executable(dir + "/" + kHelperName)) return dir + "/" + kHelperName;
  return {};
}

bool HDPhotoAvailable() {
  // The static is set by the first call, which runs a probe and makes concurrent callers wait. The
  // answer then stays for the life of the process, even if the helper appears or vanishes later.
  static const bool available = [] {
    THelperResult run;
    THDPMessageView reply;
    const std::vector<uint8_t> request = PackMessage(hdpProbe, {}, nullptr, 0);
    return Ask(request, 0, 4096, hdpProbeReply, run, reply, nullptr);
  }();
  return available;
}

// Walks the entry table once, refusing at the first entry that breaks a rule, and collects where
// the image and alpha planes lie so that they can be checked after the loop. Tags it does not list
// still have to pass the general checks on type, count, position and repetition.
bool HDPhotoContainerSound(const uint8_t* data, size_t size) {
  if (!data) return false;
  auto le16 = [&](size_t at) { return uint32_t(data[at]) | uint32_t(data[at + 1]) << 8; };
  auto le32 = [&](size_t at) { return le16(at) | le16(at + 2) << 16; };
  if (size < 8 || data[0] != 'I' || data[1] != 'I' || data[2] != 0xBC || data[3] != 0x01) return false;
  // Offsets and counts are held in 64 bits, so sums of 32-bit values from the file cannot wrap. An
  // offset below 8 would put the table inside the header.
  const uint64_t ifd = le32(4);
  if (ifd < 8 || ifd + 2 > size) return false;
  const uint64_t count = le16(size_t(ifd));
  // The table is a 2-byte count, 12 bytes an entry and 4 closing bytes. With the table at 8 and 5
  // entries, the file must hold at least 8 + 2 + 60 + 4 = 74 bytes.
  if (count == 0 || ifd + 2 + count * 12 + 4 > size) return false;
  // Bytes per element, indexed by the entry's type code. Slot 0 only fills the place of a code
  // that is refused below.
  static constexpr uint8_t kTypeSize[13] = {0, 1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4, 8};
  std::vector<uint32_t> seen;
  uint64_t planeOffset[2] = {0, 0}, planeBytes[2] = {0, 0};
  bool hasPlane[2] = {false, false};
  for (uint64_t i = 0; i < count; ++i) {
    const size_t e = size_t(ifd + 2 + i * 12);
    const uint32_t tag = le16(e), type = le16(e + 2), n = le32(e + 4), value = le32(e + 8);
    if (type == 0 || type > 12 || n == 0) return false;
    // A tag given twice trips the parser's bookkeeping.
    if (std::find(seen.begin(), seen.end(), tag) != seen.end()) return false;
    seen.push_back(tag);
    const uint64_t bytes = uint64_t(n) * kTypeSize[type];
    // Data of up to 4 bytes sits in the entry itself; anything longer makes `value` an offset.
    // Sixteen bytes at offset 100 need a file of at least 116 bytes.
    if (bytes > 4 && (value < 8 || uint64_t(value) + bytes > size)) return false;
    // Texts must end in their terminating zero.
    if (type == 2 && data[bytes > 4 ? size_t(value) + size_t(bytes) - 1 : e + 8 + size_t(bytes) - 1] != 0)
      return false;
    // The codec's own numbers: one value, inline, its unused bytes zero.
    const uint64_t number = type == 3 ? le16(e + 8) : type == 1 ? data[e + 8] : value;
    // Comparing with the whole 4-byte value catches stray bytes: a type 3 entry holding 05 00 01
    // 00 gives number 5 but value 65541, and is refused.
    const bool oneNumber = n == 1 && (type == 1 || type == 3 || type == 4) && number == value;
    switch (tag) {
      case 0xBC01:  // pixel format: a 16-byte identifier
        if (n != 16 || kTypeSize[type] != 1) return false;
        break;
      case 0xBC02:  // orientation, one of 8
        if (!oneNumber || number >= 8) return false;
        break;
      case 0xBCC0: case 0xBCC1: case 0xBCC2: case 0xBCC3: {  // image and alpha planes: offset, byte count
        if (!oneNumber) return false;
        const int plane = tag >= 0xBCC2 ? 1 : 0;
        // Either tag of a pair marks the plane as present. If only the offset is given, the byte
        // count stays 0 and the check after the loop refuses the file.
        hasPlane[plane] = true;
        (tag & 1 ? planeBytes : planeOffset)[plane] = number;
        break;
      }
      case 0xBC80: case 0xBC81:  // width, height
      case 0xBCE0: case 0xBCE1:
        if (!oneNumber) return false;
        break;
      case 0xBC82: case 0xBC83:  // resolution
        if (n != 1 || type != 11) return false;
        break;
      case 0x010D: case 0x010E: case 0x010F: case 0x0110: case 0x011D:  // descriptive texts
      case 0x0131: case 0x0132: case 0x013B: case 0x013C: case 0x8298: case 0xA420:
        if (type != 2) return false;
        break;
      case 0x0129:  // page number and count
        if (type != 3 || n != 2) return false;
        break;
      case 0x4746: case 0x4749:  // rating
        if (type != 3 || n != 1) return false;
        break;
      case 0x9C9B: case 0x9C9C: case 0x9C9D: case 0x9C9E: case 0x9C9F:  // Windows texts
        if (type != 1) return false;
        break;
      default: break;
    }
  }
  // The codec reads a cut-short plane to the file's end and pads it silently.
  if (!hasPlane[0]) return false;
  // The offset is compared with the size first, so the subtraction that follows cannot go below
  // zero.
  for (int p = 0; p < 2; ++p)
    if (hasPlane[p] && (planeBytes[p] == 0 || planeOffset[p] > size || planeBytes[p] > size - planeOffset[p]))
      return false;
  return true;
}

bool DecodeHDPhoto(const uint8_t* data, size_t size, uint32_t index, uint64_t maxPixels, THDPDecoded& out,
                   std::string* why, const std::atomic<bool>* stop) {
  // Cleared before anything can fail, so a false answer leaves no rows of an earlier frame behind.
  out = THDPDecoded{};
  if (!HDPhotoContainerSound(data, size)) {
    Say(why, "not a sound HD Photo container");
    return false;
  }
  THDPFieldWriter fields;
  fields.U32(index);
  fields.U64(maxPixels);
  const std::vector<uint8_t> request = PackMessage(hdpDecode, fields.Bytes(), data, size);
  // The largest sound reply: the frame's rows at 64 bits a pixel, and its head.
  const uint64_t maxRows = SaturatingMul(maxPixels, 8);
  // The extra 4096 bytes leave room for the message head and the frame's fields. Capping at half
  // of SIZE_MAX keeps the limit within size_t.
  const size_t maxReply = size_t(std::min<uint64_t>(SaturatingAdd(maxRows, 4096), SIZE_MAX / 2));
  THelperResult run;
  THDPMessageView reply;
  if (!Ask(request, SaturatingAdd(SaturatingMul(size, 3), SaturatingMul(maxRows, 2)), maxReply, hdpDecodeReply, run,
           reply, why, stop))
    return false;
  THDPFrameInfo info;
  // An unreadable description and an unknown format both end as -1, so the single test below
  // covers them. A positive row size also proves that the width is positive.
  const int64_t rowBytes = ReadFrameInfo(reply.Fields, reply.FieldsSize, info) ? HDPRowBytes(info.Format, info.Width) : -1;
  if (rowBytes <= 0 || info.Height <= 0 || uint64_t(info.Width) * uint64_t(info.Height) > maxPixels ||
      uint64_t(rowBytes) * uint64_t(info.Height) != reply.PayloadSize) {
    Say(why, "the HD Photo helper described its frame out of form");
    return false;
  }
  out.Info = info;
  // Taken before the move, while the payload pointer still belongs to run.Reply. An offset stays
  // right wherever the vector goes, and the rows need no second copy.
  out.RowsOffset = size_t(reply.Payload - run.Reply.data());
  out.Reply = std::move(run.Reply);
  return true;
}

bool EncodeHDPhoto(THDPFormat format, int32_t width, int32_t height, double dpiX, double dpiY, const uint8_t* pixels,
                   uint32_t stride, const THDPEncodeOptions& options, std::vector<uint8_t>& out, std::string* why,
                   const std::atomic<bool>* stop) {
  out.clear();
  const int64_t rowBytes = HDPRowBytes(format, width);
  if (!pixels || rowBytes <= 0 || height <= 0 || stride < rowBytes) {
    Say(why, "no picture to encode");
    return false;
  }
  THDPEncodeRequest q;
  q.Format = format;
  q.Width = width;
  q.Height = height;
  q.DpiX = dpiX;
  q.DpiY = dpiY;
  q.Options = options;
  THDPFieldWriter fields;
  WriteEncodeRequest(fields, q);
  const size_t total = size_t(rowBytes) * size_t(height);
  // The rows are copied straight into the message, which saves building a packed picture first.
  // The request fields take 41 bytes, so the rows begin at byte 16 + 41 = 57.
  std::vector<uint8_t> request = PackMessageReserving(hdpEncode, fields.Bytes(), total);
  uint8_t* rows = request.data() + 16 + fields.Bytes().size();
  // Drops the padding between rows: a BGR24 picture 10 pixels wide with a stride of 32 gives up 30
  // bytes from each row.
  for (int32_t y = 0; y < height; ++y)
    std::memcpy(rows + size_t(y) * size_t(rowBytes), pixels + size_t(y) * stride, size_t(rowBytes));
  // Must come after the copy, because the checksum covers the rows.
  SealMessage(request);
  // Even a picture of noise does not grow much past its own size.
  const size_t maxReply = SaturatingAdd(SaturatingMul(total, 2), 1 << 20);
  THelperResult run;
  THDPMessageView reply;
  if (!Ask(request, SaturatingMul(total, 4), maxReply, hdpEncodeReply, run, reply, why, stop)) return false;
  if (!HDPhotoContainerSound(reply.Payload, reply.PayloadSize)) {
    Say(why, "the HD Photo helper wrote no sound file");
    return false;
  }
  out.assign(reply.Payload, reply.Payload + reply.PayloadSize);
  return true;
}

}  // namespace wic
