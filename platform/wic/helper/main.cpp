// duplexion-hdphoto: runs jxrlib for the viewer in a process of its own, so
// that a damaged HD Photo file that crashes or hangs the codec ends only this
// process. One request on standard input, one reply on standard output (the
// framing of platform/wic/hdpprotocol.h), then exit: 0 after a reply of the
// asked kind, 1 after a failure reply, 2 when the request itself is bad.
//
//   duplexion-hdphoto --memory-limit=BYTES
//
// The limit caps the address space before a byte of the request is read.
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/wic/hdpprotocol.h"
#include "platform/wic/helper/jxrcodec.h"

namespace {

using namespace wic;

bool ReadFully(uint8_t* to, size_t n) {
  while (n > 0) {
    const ssize_t got = ::read(0, to, n);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    to += got;
    n -= size_t(got);
  }
  return true;
}

bool WriteFully(const uint8_t* from, size_t n) {
  while (n > 0) {
    const ssize_t put = ::write(1, from, n);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return false;
    from += put;
    n -= size_t(put);
  }
  return true;
}

int Fail(const std::string& why) {
  const std::vector<uint8_t> m = PackMessage(hdpFailure, {}, reinterpret_cast<const uint8_t*>(why.data()), why.size());
  WriteFully(m.data(), m.size());
  return 1;
}

int Decode(const THDPMessageView& request) {
  THDPFieldReader fields(request.Fields, request.FieldsSize);
  const uint32_t index = fields.U32();
  const uint64_t maxPixels = fields.U64();
  if (!fields.Ok()) return 2;
  std::vector<uint8_t> reply;
  size_t rowsAt = 0;
  THDPFrameInfo info;
  std::string why;
  const bool ok = JxrDecode(
      request.Payload, request.PayloadSize, index, maxPixels, info,
      [&](const THDPFrameInfo& described, size_t bytes) -> uint8_t* {
        THDPFieldWriter w;
        WriteFrameInfo(w, described);
        reply = PackMessageReserving(hdpDecodeReply, w.Bytes(), bytes);
        rowsAt = 16 + w.Bytes().size();
        return reply.data() + rowsAt;
      },
      why);
  if (!ok) return Fail(why);
  // The description is written again: the codec fills it in as it goes.
  THDPFieldWriter w;
  WriteFrameInfo(w, info);
  std::memcpy(reply.data() + 16, w.Bytes().data(), w.Bytes().size());
  SealMessage(reply);
  return WriteFully(reply.data(), reply.size()) ? 0 : 2;
}

int Encode(const THDPMessageView& request) {
  THDPEncodeRequest q;
  if (!ReadEncodeRequest(request.Fields, request.FieldsSize, q)) return 2;
  std::vector<uint8_t> file;
  std::string why;
  if (!JxrEncode(q, request.Payload, request.PayloadSize, file, why)) return Fail(why);
  const std::vector<uint8_t> reply = PackMessage(hdpEncodeReply, {}, file.data(), file.size());
  return WriteFully(reply.data(), reply.size()) ? 0 : 2;
}

}  // namespace

int main(int argc, char** argv) {
  uint64_t limit = 0;
  for (int i = 1; i < argc; ++i) {
    const char* prefix = "--memory-limit=";
    if (std::strncmp(argv[i], prefix, std::strlen(prefix)) == 0)
      limit = std::strtoull(argv[i] + std::strlen(prefix), nullptr, 10);
  }
  // No core files of the codec's crashes; no more memory than the viewer allows.
  rlimit none{0, 0};
  setrlimit(RLIMIT_CORE, &none);
  if (limit > 0) {
    rlimit cap{limit, limit};
    if (setrlimit(RLIMIT_AS, &cap) != 0) return 2;
  }

  uint8_t head[16];
  uint64_t rest = 0;
  if (!ReadFully(head, sizeof head) || !MessageRemainder(head, rest) || rest > (uint64_t(1) << 33)) return 2;
  std::vector<uint8_t> message;
  try {
    message.resize(size_t(16 + rest));
  } catch (const std::bad_alloc&) {
    return 2;
  }
  std::memcpy(message.data(), head, 16);
  THDPMessageView request;
  if (!ReadFully(message.data() + 16, size_t(rest)) || !UnpackMessage(message.data(), message.size(), request))
    return 2;
  try {
    switch (request.Kind) {
      case hdpProbe: {
        if (!JxrLoaded()) return Fail("jxrlib is not installed");
        const std::vector<uint8_t> reply = PackMessage(hdpProbeReply, {}, nullptr, 0);
        return WriteFully(reply.data(), reply.size()) ? 0 : 2;
      }
      case hdpDecode: return Decode(request);
      case hdpEncode: return Encode(request);
      default: return 2;
    }
  } catch (const std::bad_alloc&) {
    return Fail("out of memory");
  }
}
