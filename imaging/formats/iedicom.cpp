// DICOM data sets after PS3.5 chapter 7 (data elements, explicit and implicit
// VR, byte order) and the file format of PS3.10 chapter 7 (the 128-byte
// preamble, "DICM" and the file meta group 0002, always explicit little-endian).
//
// The parser is flat: a sequence or item of undefined length is entered
// rather than skipped, so its elements are listed one after the other like
// the others. Only the elements outside every sequence describe the image:
// an icon image inside a sequence neither sizes the picture nor ends the parse.
#include "imaging/formats/iedicom.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <memory>
#include <string_view>

#include "imaging/core/iebitmap.h"
#include "imaging/core/ieboundedreader.h"
#include "imaging/core/iestreams.h"
#include "imaging/formats/iecodec.h"
#include "imaging/formats/iedicomcontext.h"
#include "imaging/formats/iedicomdict.h"
#include "imaging/io/ioparams.h"

std::string_view IEDICOMLookupVR(uint16_t group, uint16_t element) {
  const auto table = IEDICOMDictionary();
  const uint32_t key = uint32_t(group) << 16 | element;
  const auto it = std::lower_bound(table.begin(), table.end(), key, [](const TIEDICOMDictEntry& e, uint32_t k) {
    return (uint32_t(e.Group) << 16 | e.Element) < k;
  });
  if (it == table.end() || it->Group != group || it->Element != element) return "xs";
  return std::string_view(it->VR, 2);
}

namespace {

constexpr uint16_t kItemGroup = 0xFFFE;
constexpr uint16_t kItemDelimitation = 0xE00D;
constexpr uint16_t kSequenceDelimitation = 0xE0DD;
// Far beyond what real data sets nest (a handful of levels); past it the
// file is taken as damaged.
constexpr int32_t kMaxNesting = 64;

constexpr std::string_view kBigEndianSyntax = "1.2.840.10008.1.2.2";

bool IsLetter(uint8_t c) { return c >= 'A' && c <= 'Z'; }

// The VRs whose explicit form has two reserved bytes and a 32-bit length
// (PS3.5 table 7.1-1): a shorter list makes the parse lose its step at the
// first such element.
bool HasLongLength(std::string_view vr) {
  static constexpr std::string_view kLong[] = {"OB", "OD", "OF", "OL", "OV", "OW", "SQ",
                                               "SV", "UC", "UN", "UR", "UT", "UV"};
  return std::find(std::begin(kLong), std::end(kLong), vr) != std::end(kLong);
}

int32_t ItemSize(std::string_view vr) {
  if (vr == "SS" || vr == "US") return 2;
  if (vr == "UL" || vr == "SL" || vr == "FL") return 4;
  if (vr == "FD") return 8;
  return 1;
}

uint16_t Swap16(uint16_t v) { return uint16_t(v >> 8 | v << 8); }

// The text up to the first zero byte, without the blanks around it.
std::string_view Trimmed(const std::vector<uint8_t>& block, int32_t size) {
  std::string_view s(reinterpret_cast<const char*>(block.data()), size_t(size));
  s = s.substr(0, s.find('\0'));
  while (!s.empty() && static_cast<unsigned char>(s.front()) <= ' ') s.remove_prefix(1);
  while (!s.empty() && static_cast<unsigned char>(s.back()) <= ' ') s.remove_suffix(1);
  return s;
}

// The first value of a decimal string (up to the first backslash) with "." or
// "," as the separator; false when it is not a number.
bool FirstNumber(const std::vector<uint8_t>& block, int32_t size, double& value) {
  std::string_view all = Trimmed(block, size);
  std::string text(all.substr(0, all.find('\\')));
  std::replace(text.begin(), text.end(), ',', '.');
  while (!text.empty() && text.back() == ' ') text.pop_back();
  size_t start = 0;
  while (start < text.size() && text[start] == ' ') ++start;
  if (start < text.size() && text[start] == '+') ++start;
  const char* first = text.data() + start;
  const char* last = text.data() + text.size();
  if (first == last) return false;
  double v = 0;
  const auto r = std::from_chars(first, last, v);
  if (r.ec != std::errc() || r.ptr != last) return false;
  value = v;
  return true;
}

int32_t BytesPerSampleOf(int32_t bitsAllocated, int32_t bitsStored) {
  const auto bytes = [](int32_t bits) { return bits > 0 ? (bits + 7) / 8 : 0; };
  return std::max(bytes(bitsAllocated), bytes(bitsStored));
}

class TDICOMParser {
public:
  TDICOMParser(TDICOMContext& c, bool preview) : c_(c), r_(*c.Reader), preview_(preview) {}

  void Run() {
    StartPosition();
    while (r_.Position() < c_.StreamSize && !c_.Progress->Aborted()) {
      if (!Element()) break;
      if (pixelsDone_) return;
    }
    if (deferredJpeg_ >= 0) {
      r_.Seek(deferredJpeg_);
      ImageStep();
    } else if (!pixelsDone_ && !c_.Progress->Aborted()) {
      // The data set ended before its image: a cut file, or one that holds no picture.
      c_.Progress->Abort("DICOM: the data set ends without pixel data");
    }
  }

private:
  void StartPosition() {
    uint8_t magic[4];
    if (r_.ReadAt(128, magic, 4) && std::memcmp(magic, "DICM", 4) == 0) {
      r_.Seek(132);
    } else {
      c_.NoPreamble = true;
      r_.Seek(0);
    }
  }

  // One element; false when the data end or the parse must stop.
  bool Element() {
    uint8_t head[6];
    if (!r_.TryReadBytes(head, 6)) return false;
    uint16_t group = LE16(head);
    uint16_t element = LE16(head + 2);
    if (group != 2 && !c_.LittleEndian) {
      group = Swap16(group);
      element = Swap16(element);
    }
    const bool big = group != 2 && !c_.LittleEndian;
    std::string_view known = IEDICOMLookupVR(group, element);
    char vr[2] = {known[0], known[1]};
    const std::string_view read(reinterpret_cast<const char*>(head + 4), 2);
    int32_t lengthBytes = 4;
    if (group == 2 || (IsLetter(head[4]) && IsLetter(head[5]))) {
      if (known == "xs") std::memcpy(vr, head + 4, 2);
      if (std::string_view(vr, 2) == "!!") {
        r_.Skip(-2);
      } else if (HasLongLength(read)) {
        r_.Skip(2);
      } else {
        lengthBytes = 2;
      }
    } else {
      r_.Skip(-2);
    }
    const std::string_view vrText(vr, 2);

    int64_t length = 0;
    uint8_t lb[4];
    if (!r_.TryReadBytes(lb, lengthBytes)) return false;
    if (lengthBytes == 2)
      length = TIEBoundedReader::Get16(lb, big);
    else
      length = int32_t(TIEBoundedReader::Get32(lb, big));  // 0xFFFFFFFF, undefined, reads as -1

    const int32_t itemSize = length < 0 ? 0 : ItemSize(vrText);
    const int64_t count = length > 0 ? length / itemSize : (length < 0 ? 0 : 1);

    if (group == 0x7FE0 && element == 0x0010 && depth_ == 0) {
      uint8_t soi[4];
      if (r_.ReadAt(r_.Position(), soi, 4) && soi[0] == 0xFF && soi[1] == 0xD8 && soi[2] == 0xFF && soi[3] == 0xE0) {
        deferredJpeg_ = r_.Position();
      } else {
        c_.PixelDataVR = vrText;
        c_.Params->DICOMTags.AddTag(group, element, vrText, {}, -1);
        ImageStep();
        pixelsDone_ = true;
        return true;
      }
    }

    if (group == kItemGroup && (element == kItemDelimitation || element == kSequenceDelimitation)) {
      depth_ = std::max(0, depth_ - 1);
    } else if (length == -1) {
      if (++depth_ > kMaxNesting) {
        c_.Progress->Abort("DICOM: sequences nest deeper than this reader follows");
        return false;
      }
    }

    std::vector<uint8_t> block;
    if (length > 0 && length < c_.StreamSize) {
      int64_t number = 0;
      if (count == 1 && (itemSize == 1 || itemSize == 2 || itemSize == 4)) {
        uint8_t nb[4] = {};
        if (r_.ReadAt(r_.Position(), nb, itemSize))
          number = itemSize == 1 ? nb[0] : itemSize == 2 ? TIEBoundedReader::Get16(nb, big)
                                                         : TIEBoundedReader::Get32(nb, big);
      }
      block.resize(size_t(length) + 1);
      if (!r_.TryReadBytes(block.data(), length)) {
        // The value runs past the end: nothing after it can be an element.
        c_.Params->DICOMTags.AddTag(group, element, vrText, {}, -1);
        return false;
      }
      block[size_t(length)] = 0;
      if (depth_ == 0) Context(group, element, block, int32_t(length), number, big);
      c_.Params->DICOMTags.AddTag(group, element, vrText, std::move(block), int32_t(length));
    } else {
      c_.Params->DICOMTags.AddTag(group, element, vrText, {}, length > 0 ? -1 : int32_t(length));
    }
    return true;
  }

  void Context(uint16_t group, uint16_t element, const std::vector<uint8_t>& block, int32_t size, int64_t number,
               bool big) {
    const int32_t n = int32_t(number);
    double value = 0;
    switch (uint32_t(group) << 16 | element) {
      case 0x00020010:
        c_.TransferSyntax.assign(reinterpret_cast<const char*>(block.data()),
                                 strnlen(reinterpret_cast<const char*>(block.data()), size_t(size)));
        // UIDs are padded to even length with a zero byte; a trailing blank is
        // tolerated as writers get it wrong.
        while (!c_.TransferSyntax.empty() && c_.TransferSyntax.back() == ' ') c_.TransferSyntax.pop_back();
        if (c_.TransferSyntax == kBigEndianSyntax) c_.LittleEndian = false;
        break;
      case 0x00280002: c_.SamplesPerPixel = n; break;
      case 0x00280004: c_.Photometric = Trimmed(block, size); break;
      case 0x00280006: c_.PlanarConfiguration = n; break;
      case 0x00280008: {
        const std::string_view t = Trimmed(block, size);
        int32_t frames = 1;
        const auto r = std::from_chars(t.data(), t.data() + t.size(), frames);
        // Not a number, or no frame at all: one frame, as when the element is missing.
        c_.NumberOfFrames = r.ec == std::errc() && r.ptr == t.data() + t.size() && frames >= 1 ? frames : 1;
        break;
      }
      case 0x00280010: c_.Rows = n; break;
      case 0x00280011: c_.Columns = n; break;
      case 0x00280100:
        c_.BitsAllocated = n;
        if (c_.BitsStored == 0) c_.BitsStored = n;
        break;
      case 0x00280101:
        c_.BitsStored = n;
        if (c_.BitsAllocated == 0) c_.BitsAllocated = n;
        break;
      case 0x00280103: c_.PixelRepresentation = n; break;
      case 0x00281050:
        c_.WindowCenter = FirstNumber(block, size, value) ? value : -1;
        if (c_.WindowCenter == 0) c_.WindowCenter = -1;
        break;
      case 0x00281051: c_.WindowWidth = FirstNumber(block, size, value) ? value : -1; break;
      // Not a number keeps the starting values: -1 would shift or invert the picture.
      case 0x00281052: c_.RescaleIntercept = FirstNumber(block, size, value) ? value : 0; break;
      case 0x00281053: c_.RescaleSlope = FirstNumber(block, size, value) ? value : 1; break;
      case 0x00281201: LUT(0, block, size, big); break;
      case 0x00281202: LUT(1, block, size, big); break;
      case 0x00281203: LUT(2, block, size, big); break;
      default: break;
    }
  }

  // 2^bits allocated entries as the table is meant to hold, but never more
  // than the value has.
  void LUT(int32_t k, const std::vector<uint8_t>& block, int32_t size, bool big) {
    const int32_t bits = std::clamp(c_.BitsAllocated, 0, 16);
    const int32_t entries = std::min<int32_t>(1 << bits, size / 2);
    auto& lut = c_.LUT[k];
    lut.resize(size_t(entries));
    for (int32_t i = 0; i < entries; ++i) lut[size_t(i)] = TIEBoundedReader::Get16(block.data() + 2 * i, big);
  }

  void ImageStep() {
    TIOParamsVals& p = *c_.Params;
    p.BitsPerSample = c_.BitsStored;
    p.SamplesPerPixel = c_.SamplesPerPixel;
    p.Width = p.FullWidth = c_.Columns;
    p.Height = p.FullHeight = c_.Rows;
    p.SetImageCount(c_.NumberOfFrames);
    c_.BytesPerSample = BytesPerSampleOf(c_.BitsAllocated, c_.BitsStored);
    if (!preview_ && c_.Bitmap) ReadDICOMPixels(c_);
  }

  TDICOMContext& c_;
  TIEBoundedReader& r_;
  bool preview_;
  bool pixelsDone_ = false;
  int64_t deferredJpeg_ = -1;
  int32_t depth_ = 0;
};

}  // namespace

bool IsDICOMStream(TStream& Stream) {
  return IEProbeStream(Stream, [](TStream& s) {
    uint8_t magic[4];
    s.Seek(128, soCurrent);
    return s.Read(magic, 4) == 4 && std::memcmp(magic, "DICM", 4) == 0;
  });
}

void ReadDICOMStream(TStream& Stream, TIOParamsVals& IOParams, TIEBitmap* Bitmap, TIECodecProgress& Progress,
                     bool Preview) {
  TDICOMContext c;
  c.Params = &IOParams;
  c.Progress = &Progress;
  // A platform bitmap takes the picture only in its own formats: decode beside it.
  std::unique_ptr<TIEBitmap> temporary;
  c.Bitmap = Bitmap;
  if (Bitmap && Bitmap->Location() == ieTBitmap) {
    temporary = std::make_unique<TIEBitmap>();
    c.Bitmap = temporary.get();
  }
  TIEBufferedReadStream buffered(Stream, 8192, true);
  TIEBoundedReader reader(buffered);
  c.Reader = &reader;
  c.StreamSize = reader.Size();

  TDICOMParser(c, Preview).Run();

  if (temporary && !temporary->IsEmpty()) {
    if (temporary->GetPixelFormat() != ie1g) temporary->SetPixelFormat(ie24RGB);
    Bitmap->Assign(temporary.get());
  }
  IOParams.SetImageCount(c.NumberOfFrames);
}
