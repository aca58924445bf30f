// The TIFF writer (TIFF 6.0; EXIF 2.3, 4.6): a little-endian TIFF whose IFD 0
// carries the parameters' tags, with the Exif and GPS IFDs, and, given a
// bitmap, its page in the sample layout and compression the parameters ask
// for; or such a page inserted into an existing little-endian TIFF. The
// metadata-only file with an old-style JPEG page inserted makes the TIFF
// structure of an EXIF block with its thumbnail as IFD 1. Every offset is an
// absolute stream position. Also the EXIF tag injection into a TIFF.
#include <algorithm>
#include <atomic>
#include <climits>
#include <cstring>
#include <set>

#include "imaging/core/iebitmap.h"
#include "imaging/core/iebits.h"
#include "imaging/core/ieboundedreader.h"
#include "imaging/core/iecolorconv.h"
#include "imaging/core/ierowconv.h"
#include "imaging/core/iepixels.h"
#include "imaging/core/iezlib.h"
#include "imaging/core/neurquant.h"
#include "imaging/formats/tifccitt.h"
#include "imaging/formats/tiffilt.h"
#include "imaging/io/ieencoders.h"
#include "imaging/io/ioparams.h"
#include "imaging/io/jpegfilt.h"
#include "imaging/metadata/ieannot.h"
#include "imaging/metadata/ieicc.h"
#include "platform/classes/streams.h"
#include "platform/rtl/sysutils.h"
#include "platform/rtl/text.h"

namespace {

constexpr double kRationalPrecision = 5e-9;
constexpr int32_t kDefaultDpi = 300;

// One IFD being collected. Out-of-line data goes to the stream at once, at an
// even position; the IFD itself is written when complete.
class TIFDWriter {
public:
  // cursor: where the next data goes; shared by the IFDs of one structure.
  TIFDWriter(TStream& stream, bool& error, const TIEExifParams& params, int64_t& cursor)
      : s_(stream), error_(error), params_(params), cursor_(cursor) {}

  void AddLong(uint16_t tag, uint32_t v) { Add(tag, tftLong, 1, v); }
  void AddShort(uint16_t tag, int32_t v, bool filter) {
    if (Filtered(tag, filter)) Add(tag, tftShort, 1, uint32_t(v) & 0xFFFF);
  }
  void AddByte(uint16_t tag, int32_t v) { Add(tag, tftByte, 1, uint32_t(v) & 0xFF); }
  void AddUndefined(uint16_t tag, int32_t v, bool filter) {
    if (Filtered(tag, filter)) Add(tag, tftUndefined, 1, uint32_t(v) & 0xFF);
  }
  void AddAsciiInline(uint16_t tag, const std::string& s) { AddInline(tag, tftAscii, s); }
  void AddByteInline(uint16_t tag, const std::vector<uint8_t>& b) {
    AddInline(tag, tftByte, std::string(b.begin(), b.end()));
  }
  void AddAscii(uint16_t tag, const std::string& s) {
    if (s.empty()) return;
    if (s.size() <= 4) return AddAsciiInline(tag, s);
    std::vector<uint8_t> bytes(s.begin(), s.end());
    bytes.push_back(0);
    Add(tag, tftAscii, uint32_t(bytes.size()), WriteData(bytes));
  }
  void AddRational(uint16_t tag, double x, bool filter, uint16_t type = tftRational) {
    if (Filtered(tag, filter)) AddRationalArray(tag, {x}, type);
  }
  void AddRationalArray(uint16_t tag, const std::vector<double>& values, uint16_t type = tftRational) {
    std::vector<uint8_t> bytes;
    for (double x : values) {
      int32_t num, den;
      IEFloatToRational(num, den, x, kRationalPrecision);
      PutLE32(bytes, uint32_t(num));
      PutLE32(bytes, uint32_t(den));
    }
    Add(tag, type, uint32_t(values.size()), WriteData(bytes));
  }
  void AddShortArray(uint16_t tag, const std::vector<int32_t>& values) {
    std::vector<uint8_t> bytes;
    for (int32_t v : values) {
      bytes.push_back(uint8_t(v));
      bytes.push_back(uint8_t(v >> 8));
    }
    if (bytes.size() <= 4) {
      bytes.resize(4, 0);
      Add(tag, tftShort, uint32_t(values.size()), uint32_t(bytes[0]) | (uint32_t(bytes[1]) << 8) |
                                                     (uint32_t(bytes[2]) << 16) | (uint32_t(bytes[3]) << 24));
    } else {
      Add(tag, tftShort, uint32_t(values.size()), WriteData(bytes));
    }
  }
  void AddLongArray(uint16_t tag, const std::vector<uint32_t>& values) {
    std::vector<uint8_t> bytes;
    for (uint32_t v : values) PutLE32(bytes, v);
    Add(tag, tftLong, uint32_t(values.size()), WriteData(bytes));
  }
  void AddWideText(uint16_t tag, const std::string& utf8) {
    if (utf8.empty()) return;
    const std::u16string text = Utf8ToUtf16(utf8);
    std::vector<uint8_t> bytes;
    for (char16_t c : text) {
      bytes.push_back(uint8_t(c));
      bytes.push_back(uint8_t(c >> 8));
    }
    bytes.push_back(0);
    bytes.push_back(0);
    if (bytes.size() <= 4)
      AddInline(tag, tftByte, std::string(bytes.begin(), bytes.end()));
    else
      Add(tag, tftByte, uint32_t(bytes.size()), WriteData(bytes));
  }
  // Raw bytes of a given type: inline up to 4, else out of line.
  void AddBytes(uint16_t tag, uint16_t type, uint32_t count, const std::vector<uint8_t>& bytes) {
    if (bytes.size() <= 4)
      AddInline(tag, type, std::string(bytes.begin(), bytes.end()), count);
    else
      Add(tag, type, count, WriteData(bytes));
  }

  // The cursor made even, the stream standing there: where out-of-line data or an IFD goes next.
  int64_t EvenEnd() {
    s_.Seek(cursor_, soBeginning);
    if (cursor_ % 2 != 0) {
      const uint8_t zero = 0;
      IEStreamWriteChecked(s_, error_, &zero, 1);
      ++cursor_;
    }
    return cursor_;
  }
  // Moves the cursor past data the caller wrote at it.
  void Advance(int64_t count) { cursor_ += count; }
  // Whether the IFD, written next, still ends within the 4 GiB that the
  // 32-bit offsets of a classic TIFF address (and so does all before it).
  bool Addressable() const {
    return cursor_ + 1 + 6 + 12 * int64_t(entries_.size()) <= int64_t(UINT32_MAX) + 1;
  }

  // Writes the IFD (entries by ascending tag, then the next-IFD offset); returns its position.
  int64_t Write(uint32_t next = 0) {
    const int64_t at = EvenEnd();
    std::stable_sort(entries_.begin(), entries_.end(), [](const TTIFFEntry& a, const TTIFFEntry& b) { return a.Tag < b.Tag; });
    std::vector<uint8_t> bytes;
    bytes.push_back(uint8_t(entries_.size()));
    bytes.push_back(uint8_t(entries_.size() >> 8));
    for (const TTIFFEntry& e : entries_) {
      bytes.push_back(uint8_t(e.Tag));
      bytes.push_back(uint8_t(e.Tag >> 8));
      bytes.push_back(uint8_t(e.Type));
      bytes.push_back(uint8_t(e.Type >> 8));
      PutLE32(bytes, e.Count);
      PutLE32(bytes, e.Value);
    }
    PutLE32(bytes, next);
    IEStreamWriteChecked(s_, error_, bytes.data(), int32_t(bytes.size()));
    cursor_ += int64_t(bytes.size());
    return at;
  }

  // Out-of-line data of the caller's, at the next even position; returns that position.
  uint32_t AddData(const std::vector<uint8_t>& bytes) { return WriteData(bytes); }
  // An entry whose out-of-line data the caller wrote itself.
  void AddEntry(uint16_t tag, uint16_t type, uint32_t count, uint32_t value) { Add(tag, type, count, value); }

  TStream& Stream() { return s_; }
  bool& Error() { return error_; }

private:
  static void PutLE32(std::vector<uint8_t>& out, uint32_t v) {
    for (int k = 0; k < 4; ++k) out.push_back(uint8_t(v >> (8 * k)));
  }
  bool Filtered(uint16_t tag, bool filter) const {
    return !filter || std::find(params_.ExifTags.begin(), params_.ExifTags.end(), tag) != params_.ExifTags.end();
  }
  void Add(uint16_t tag, uint16_t type, uint32_t count, uint32_t value) { entries_.push_back({tag, type, count, value}); }
  void AddInline(uint16_t tag, uint16_t type, const std::string& s, uint32_t count = UINT32_MAX) {
    uint32_t v = 0;
    for (size_t k = 0; k < std::min<size_t>(s.size(), 4); ++k) v |= uint32_t(uint8_t(s[k])) << (8 * k);
    Add(tag, type, count == UINT32_MAX ? uint32_t(s.size()) : count, v);
  }
  uint32_t WriteData(const std::vector<uint8_t>& bytes) {
    // A value past 2^31 bytes cannot be written in one go nor counted by its entry.
    if (bytes.size() > size_t(INT32_MAX)) {
      error_ = true;
      return 0;
    }
    const int64_t at = EvenEnd();
    IEStreamWriteChecked(s_, error_, bytes.data(), int32_t(bytes.size()));
    cursor_ += int64_t(bytes.size());
    return uint32_t(at);
  }

  TStream& s_;
  bool& error_;
  const TIEExifParams& params_;
  int64_t& cursor_;
  std::vector<TTIFFEntry> entries_;
};

const AnsiString kUnicodeCode("UNICODE\0", 8);

void AddUserComment(TIFDWriter& w, const TIEMetaParams& p) {
  AnsiString code = p.ExifUserCommentCode.empty() ? kUnicodeCode : p.ExifUserCommentCode;
  if (p.ExifUserComment.empty() || code.size() != 8) return;
  std::vector<uint8_t> bytes(code.begin(), code.end());
  if (code == kUnicodeCode) {
    for (char16_t c : Utf8ToUtf16(p.ExifUserComment)) {
      bytes.push_back(uint8_t(c));
      bytes.push_back(uint8_t(c >> 8));
    }
    bytes.insert(bytes.end(), {0, 0});
  } else if (code == AnsiString("ASCII\0\0\0", 8)) {
    bytes.insert(bytes.end(), p.ExifUserComment.begin(), p.ExifUserComment.end());
    bytes.push_back(0);
  } else {
    return;  // no encoding to write the text in
  }
  w.AddBytes(37510, tftUndefined, uint32_t(bytes.size()), bytes);
}

void AddMakerNote(TIFDWriter& w, TIEMetaParams& p) {
  if (p.ExifMakerNote.TagStream().Size() < 13) return;
  const int64_t sizeBefore = w.Stream().Size();
  const int64_t at = w.EvenEnd();
  const int32_t written = IEWriteMakerNoteBlock(p.ExifMakerNote, w.Stream());
  if (written > 0) {
    w.AddEntry(37500, tftUndefined, uint32_t(written), uint32_t(at));
    w.Advance(written);
  } else if (sizeBefore <= at) {
    w.Stream().SetSize(std::max(sizeBefore, at));  // a note too large for its entry leaves nothing behind
  }
}

}  // namespace

namespace {

void AddIFD0ExifTags(TIFDWriter& w, const TIEMetaParams& p) {
  w.AddAscii(270, p.ExifImageDescription);
  if (p.ExifXResolution != 0) w.AddRational(282, p.ExifXResolution, false);
  if (p.ExifYResolution != 0) w.AddRational(283, p.ExifYResolution, false);
  w.AddShort(274, p.TIFFOrientation(), false);
  w.AddShort(296, 2, false);
  w.AddAscii(305, p.ExifSoftware);
  w.AddAscii(315, p.ExifArtist);
  w.AddAscii(271, p.ExifMake);
  w.AddAscii(272, p.ExifModel);
  w.AddAscii(306, p.ExifDateTime);
  if (p.ExifRating >= 0) w.AddShort(18246, p.ExifRating, false);
  w.AddWideText(40091, p.ExifXPTitle);
  w.AddWideText(40092, p.ExifXPComment);
  w.AddWideText(40093, p.ExifXPAuthor);
  w.AddWideText(40094, p.ExifXPKeywords);
  w.AddWideText(40095, p.ExifXPSubject);
  auto values = [](auto get, int32_t n) {
    std::vector<double> v;
    for (int32_t i = 0; i < n; ++i) v.push_back(get(i));
    return v;
  };
  auto anySet = [](const std::vector<double>& v) {
    return std::any_of(v.begin(), v.end(), [](double x) { return x != -1; });
  };
  const auto white = values([&](int32_t i) { return p.GetExifWhitePoint(i); }, 2);
  if (anySet(white)) w.AddRationalArray(318, white);
  // Only the values EXIF defines (1 centred, 2 co-sited): the absent -1 would read as 65535.
  if (p.ExifYCbCrPositioning > 0) w.AddShort(531, p.ExifYCbCrPositioning, false);
  const auto primaries = values([&](int32_t i) { return p.GetExifPrimaryChromaticities(i); }, 6);
  if (anySet(primaries)) w.AddRationalArray(319, primaries);
  const auto coefficients = values([&](int32_t i) { return p.GetExifYCbCrCoefficients(i); }, 3);
  if (anySet(coefficients)) w.AddRationalArray(529, coefficients);
  const auto blackWhite = values([&](int32_t i) { return p.GetExifReferenceBlackWhite(i); }, 6);
  if (anySet(blackWhite)) w.AddRationalArray(532, blackWhite);
  w.AddAscii(33432, p.ExifRights);
}

int64_t WriteExifIFD(TStream& stream, bool& error, TIEMetaParams& p, int64_t& cursor) {
  TIFDWriter w(stream, error, p, cursor);
  w.AddRational(33434, p.ExifExposureTime(), true);
  w.AddRational(33437, p.ExifFNumber(), true);
  w.AddRational(37122, p.ExifCompressedBitsPerPixel(), true);
  // EXIF gives these three as signed rationals: they are negative often enough.
  w.AddRational(37377, p.ExifShutterSpeedValue(), true, tftSRational);
  w.AddRational(37378, p.ExifApertureValue(), true);
  w.AddRational(37379, p.ExifBrightnessValue(), true, tftSRational);
  w.AddRational(37380, p.ExifExposureBiasValue(), true, tftSRational);
  w.AddRational(37381, p.ExifMaxApertureValue(), true);
  w.AddRational(37382, p.ExifSubjectDistance(), true);
  w.AddRational(37386, p.ExifFocalLength(), true);
  w.AddRational(41486, p.ExifFocalPlaneXResolution(), true);
  w.AddRational(41487, p.ExifFocalPlaneYResolution(), true);
  w.AddRational(41493, p.ExifExposureIndex(), true);
  w.AddShort(34850, p.ExifExposureProgram(), true);
  w.AddShort(37383, p.ExifMeteringMode(), true);
  w.AddShort(37384, p.ExifLightSource(), true);
  w.AddShort(37385, p.ExifFlash(), true);
  w.AddShort(40961, p.ExifColorSpace(), true);
  w.AddShort(40962, p.ExifImageWidth(), true);
  w.AddShort(40963, p.ExifImageHeight(), true);
  w.AddShort(41488, p.ExifFocalPlaneResolutionUnit(), true);
  w.AddShort(41495, p.ExifSensingMethod(), true);
  w.AddUndefined(41728, p.ExifFileSource(), true);
  w.AddUndefined(41729, p.ExifSceneType(), true);
  if (p.GetExifISOSpeedRatings(1) != 0)
    w.AddShortArray(34855, {p.GetExifISOSpeedRatings(0), p.GetExifISOSpeedRatings(1)});
  else if (p.GetExifISOSpeedRatings(0) != 0)
    w.AddShort(34855, p.GetExifISOSpeedRatings(0), false);
  w.AddAsciiInline(36864, p.ExifVersion.substr(0, 4));
  if (!p.ExifFlashPixVersion.empty()) w.AddAsciiInline(40960, p.ExifFlashPixVersion.substr(0, 4));
  w.AddAscii(36867, p.ExifDateTimeOriginal);
  w.AddAscii(36868, p.ExifDateTimeDigitized);
  w.AddAscii(37520, p.ExifSubsecTime);
  w.AddAscii(37521, p.ExifSubsecTimeOriginal);
  w.AddAscii(37522, p.ExifSubsecTimeDigitized);
  w.AddAscii(40964, p.ExifRelatedSoundFile);
  w.AddAscii(42016, p.ExifImageUniqueID);
  const std::pair<uint16_t, int32_t> shorts[] = {
      {41986, p.ExifExposureMode},     {41987, p.ExifWhiteBalance}, {41989, p.ExifFocalLengthIn35mmFilm},
      {41990, p.ExifSceneCaptureType}, {41991, p.ExifGainControl},  {41992, p.ExifContrast},
      {41993, p.ExifSaturation},       {41994, p.ExifSharpness},    {41996, p.ExifSubjectDistanceRange}};
  for (const auto& [tag, v] : shorts)
    if (v != -1) w.AddShort(tag, v, false);
  if (p.ExifDigitalZoomRatio != -1) w.AddRational(41988, p.ExifDigitalZoomRatio, false);
  AddUserComment(w, p);
  AddMakerNote(w, p);
  return w.Write();
}

int64_t WriteGPSIFD(TStream& stream, bool& error, const TIEMetaParams& p, int64_t& cursor) {
  TIFDWriter w(stream, error, p, cursor);
  std::vector<uint8_t> version = DottedTextToBytes(p.ExifGPSVersionID);
  version.resize(4, 0);
  w.AddByteInline(0, version);
  const std::pair<uint16_t, const AnsiString*> refs[] = {
      {1, &p.ExifGPSLatitudeRef},      {3, &p.ExifGPSLongitudeRef},      {9, &p.ExifGPSStatus},
      {10, &p.ExifGPSMeasureMode},     {12, &p.ExifGPSSpeedRef},         {14, &p.ExifGPSTrackRef},
      {16, &p.ExifGPSImgDirectionRef}, {19, &p.ExifGPSDestLatitudeRef},  {21, &p.ExifGPSDestLongitudeRef},
      {23, &p.ExifGPSDestBearingRef},  {25, &p.ExifGPSDestDistanceRef}};
  for (const auto& [tag, s] : refs)
    if (!s->empty()) w.AddAsciiInline(tag, s->substr(0, 4));
  if (!p.ExifGPSAltitudeRef.empty()) w.AddByte(5, StrToIntDef(p.ExifGPSAltitudeRef, 0));
  const std::pair<uint16_t, const std::array<double, 3>*> triples[] = {
      {2, &p.ExifGPSLatitude}, {4, &p.ExifGPSLongitude}, {7, &p.ExifGPSTimeStamp},
      {20, &p.ExifGPSDestLatitude}, {22, &p.ExifGPSDestLongitude}};
  for (const auto& [tag, a] : triples) w.AddRationalArray(tag, {(*a)[0], (*a)[1], (*a)[2]});
  const std::pair<uint16_t, double> singles[] = {{6, p.ExifGPSAltitude}, {11, p.ExifGPSDOP}, {13, p.ExifGPSSpeed},
                                                 {15, p.ExifGPSTrack}, {17, p.ExifGPSImgDirection},
                                                 {24, p.ExifGPSDestBearing}, {26, p.ExifGPSDestDistance}};
  for (const auto& [tag, v] : singles) w.AddRational(tag, v, false);
  w.AddAscii(8, p.ExifGPSSatellites);
  w.AddAscii(18, p.ExifGPSMapDatum);
  w.AddAscii(29, p.ExifGPSDateStamp);
  return w.Write();
}

}  // namespace

namespace {

// What a page says about itself before its pixels: the EXIF IFDs with HasExif,
// else the description and the resolution.
void AddPageMetadata(TIFDWriter& ifd, TStream& stream, bool& error, TIEMetaParams& params, int64_t& cursor) {
  if (params.HasExif) {
    AddIFD0ExifTags(ifd, params);
    ifd.AddLong(34665, uint32_t(WriteExifIFD(stream, error, params, cursor)));
    if (!params.ExifGPSVersionID.empty()) ifd.AddLong(34853, uint32_t(WriteGPSIFD(stream, error, params, cursor)));
  } else {
    ifd.AddAscii(270, params.TIFFImageDescription);
    // A record without a resolution (no owner to give it the default) still writes a usable one.
    ifd.AddRational(282, params.DpiX() < 1 ? kDefaultDpi : params.DpiX(), false);
    ifd.AddRational(283, params.DpiY() < 1 ? kDefaultDpi : params.DpiY(), false);
    ifd.AddShort(296, 2, false);
  }
}

void AddImagePage(TIFDWriter& ifd, TIEBitmap& bitmap, TIEMetaParams& params, TIECodecProgress& progress);

constexpr const char* kPastFourGiB =
    "TIFF writer: the file would pass 4 GiB, beyond what the 32-bit offsets of a TIFF address";
constexpr const char* kShortWrite = "TIFF writer: the stream took fewer bytes than were written";

// A new little-endian TIFF at the stream's position: IFD 0 with the metadata
// and, given a bitmap, its page. Nothing after a failed write: no IFD, no header.
int32_t WriteNewFile(TStream& stream, TIEBitmap* bitmap, TIEMetaParams& params, TIECodecProgress& progress) {
  bool error = false;
  const int64_t start = stream.Position();
  const uint8_t placeholder[8] = {};
  IEStreamWriteChecked(stream, error, placeholder, 8);
  int64_t cursor = start + 8;
  TIFDWriter ifd0(stream, error, params, cursor);
  AddPageMetadata(ifd0, stream, error, params, cursor);
  if (!error && bitmap) AddImagePage(ifd0, *bitmap, params, progress);
  if (!error && !progress.Aborted() && !ifd0.Addressable()) progress.Abort(kPastFourGiB);
  if (error || progress.Aborted()) {
    progress.Abort(kShortWrite);
    return 0;
  }
  const int64_t at = ifd0.Write();
  const uint8_t header[8] = {'I', 'I', 42, 0, uint8_t(at), uint8_t(at >> 8), uint8_t(at >> 16), uint8_t(at >> 24)};
  stream.Seek(start, soBeginning);
  IEStreamWriteChecked(stream, error, header, 8);
  stream.Seek(cursor, soBeginning);
  if (error) progress.Abort(kShortWrite);
  return error ? 0 : 1;
}

// The link field that the inserted page takes over, and the offset it held.
struct TTIFFLink {
  int64_t Field = 0;
  uint32_t Next = 0;
  int32_t Pages = 0;
};

// Walks the chain of the little-endian TIFF at start. The page goes at index,
// or last when the chain is shorter. False for a chain that leaves the stream
// or comes back on itself.
bool FindInsertLink(TStream& stream, int64_t start, int32_t index, TTIFFLink& link) {
  TIEBoundedReader in(stream);
  int64_t field = start + 4;
  if (index < 0) index = INT32_MAX;  // no index before the first: last
  std::set<uint32_t> seen;
  for (int32_t i = 0;; ++i) {
    uint32_t offset = 0;
    if (!in.ReadU32(field, false, offset)) return false;
    if (i == index || (offset == 0 && i < index)) link = {field, offset, 0};
    if (offset == 0) {
      link.Pages = i;
      return true;
    }
    if (!seen.insert(offset).second) return false;
    uint16_t count = 0;
    if (!in.ReadU16(int64_t(offset), false, count)) return false;
    field = int64_t(offset) + 2 + 12 * int64_t(count);
  }
}

// Offset of the start-of-scan marker in a JPEG stream, walking its segments
// (a byte search could stop inside a table); -1 when there is none.
int64_t FindStartOfScan(const uint8_t* data, int64_t size) {
  int64_t at = 2;  // past SOI
  while (at + 4 <= size && data[at] == 0xFF) {
    if (data[at + 1] == 0xDA) return at;
    at += 2 + ((int64_t(data[at + 2]) << 8) | data[at + 3]);
  }
  return -1;
}

// The tags every page ends with: its name, position, subfile type and number.
void AddPageTail(TIFDWriter& ifd, const TIEMetaParams& params) {
  ifd.AddAscii(285, params.TIFFPageName);
  if (params.TIFFXPos != 0) ifd.AddRational(286, params.TIFFXPos, false);
  if (params.TIFFYPos != 0) ifd.AddRational(287, params.TIFFYPos, false);
  ifd.AddLong(254, 0);
  if (params.TIFFPageNumber >= 0 || params.TIFFPageCount >= 0)
    ifd.AddShortArray(297, {params.TIFFPageNumber, params.TIFFPageCount});
}

// The bitmap as a JPEG stream in memory, under the codec's progress and abort
// flag; false when the JPEG writer aborted.
bool WriteJpegToMemory(TMemoryStream& jpeg, TIEBitmap& bitmap, TIOParamsVals& jpegParams,
                       TIECodecProgress& progress) {
  TIENestedJpeg nested(progress, true);
  WriteJpegStream(jpeg, bitmap, jpegParams, nested.Record);
  return !nested.Failed.load();
}

// The page of an old-style JPEG image (compression 6, TIFF 6.0 section 22):
// one JPEG interchange stream, its entropy-coded part doubling as the strip.
void AddOldJpegPage(TIFDWriter& ifd, TIEBitmap& bitmap, TIEMetaParams& params, TIECodecProgress& progress) {
  const auto* io = dynamic_cast<const TIOParamsVals*>(&params);
  const TIOParamsFields defaults{};
  const TIOParamsFields& options = io ? io->Fields() : defaults;
  TIOParamsVals jpegParams;
  jpegParams.JpegQuality = options.TIFFJpegQuality;
  // TIFF knows no YCCK: that choice is written as RGB.
  jpegParams.JpegColorSpace = options.TIFFJpegColorSpace == 4 ? 0 : options.TIFFJpegColorSpace;
  jpegParams.SetDpiX(params.DpiX());
  jpegParams.SetDpiY(params.DpiY());
  const uint8_t space = jpegParams.JpegColorSpace;
  // Chroma halved both ways needs whole 2 x 2 blocks: libtiff reads no other
  // rows of such a page. An odd size keeps its chroma whole.
  const bool halved = bitmap.GetWidth() % 2 == 0 && bitmap.GetHeight() % 2 == 0;
  jpegParams.JpegChromaSampling = halved ? 1 : 2;

  TMemoryStream jpeg;
  const bool written = WriteJpegToMemory(jpeg, bitmap, jpegParams, progress);
  const auto* data = static_cast<const uint8_t*>(jpeg.Memory());
  const int64_t sos = written ? FindStartOfScan(data, jpeg.Size()) : -1;
  if (sos < 0) {
    progress.Abort("TIFF writer: the JPEG encoder made no image data");
    return;
  }
  const uint32_t at = ifd.AddData(std::vector<uint8_t>(data, data + jpeg.Size()));

  ifd.AddLong(256, uint32_t(bitmap.GetWidth()));
  ifd.AddLong(257, uint32_t(bitmap.GetHeight()));
  const int32_t samples = space == 1 ? 1 : space == 3 ? 4 : 3;
  if (samples == 1)
    ifd.AddShort(258, 8, false);
  else
    ifd.AddShortArray(258, std::vector<int32_t>(size_t(samples), 8));
  ifd.AddShort(259, 6, false);
  ifd.AddShort(262, space == 1 ? 1 : space == 3 ? 5 : space == 2 ? 6 : 2, false);
  ifd.AddAscii(269, params.TIFFDocumentName);
  ifd.AddLong(513, at);
  ifd.AddLong(514, uint32_t(jpeg.Size()));
  ifd.AddLong(278, uint32_t(bitmap.GetHeight()));
  ifd.AddLong(273, at + uint32_t(sos));
  ifd.AddLong(279, uint32_t(jpeg.Size() - sos));
  ifd.AddShort(512, 1, false);
  ifd.AddShortArray(530, halved ? std::vector<int32_t>{2, 2} : std::vector<int32_t>{1, 1});
  ifd.AddShort(277, samples, false);
  AddPageTail(ifd, params);
}

// ---- pages with pixels ----------------------------------------------------------------------

// What the parameters ask of a page, after the adjustments to the work bitmap.
enum TPageLayout : uint8_t { plGrey, plPalette, plRGB, plCMYK, plCIELab, plYCbCr };

struct TPagePlan {
  TIEBitmap* Work = nullptr;              // the caller's bitmap or owned
  std::unique_ptr<TIEBitmap> Owned;
  std::unique_ptr<TIEQuantizer> Quantizer;
  std::vector<TRGB> Palette;              // the quantizer's, for the ColorMap
  int32_t Bits = 8;
  int32_t Samples = 3;
  TPageLayout Layout = plRGB;
  uint8_t Compression = itcNone;
  uint16_t CompressionTag = 1;
  bool TwoDimensional = false;
  bool Predictor = false;
  bool Alpha = false;
  bool CCITTInverted = false;
  TTIFFLZWCompressProc LZW = nullptr;
  uint8_t JpegSpace = 0;
};

const TIOParamsFields& FieldsOf(const TIEMetaParams& params) {
  static const TIOParamsFields defaults{};
  const auto* io = dynamic_cast<const TIOParamsVals*>(&params);
  return io ? io->Fields() : defaults;
}

// A converted copy that leaves the source alone (some conversions change their source).
std::unique_ptr<TIEBitmap> ConvertedCopy(TIEBitmap& source, TIEPixelFormat format) {
  TIEBitmap copy;
  copy.Assign(&source);
  auto result = std::make_unique<TIEBitmap>();
  if (!result->Allocate(source.GetWidth(), source.GetHeight(), format)) return nullptr;
  result->CopyAndConvertFormat(copy);
  if (result->GetPixelFormat() != format) return nullptr;
  return result;
}

void UseCopy(TPagePlan& plan, std::unique_ptr<TIEBitmap> copy) {
  plan.Owned = std::move(copy);
  plan.Work = plan.Owned.get();
}

bool AlphaNotOpaque(TIEBitmap& bitmap) {
  if (!bitmap.HasAlphaChannel()) return false;
  TIEBitmap& alpha = *bitmap.GetAlphaChannel();
  for (int32_t y = 0; y < alpha.GetHeight(); ++y) {
    const auto* row = static_cast<const uint8_t*>(alpha.GetScanline(y));
    for (int32_t x = 0; x < alpha.GetWidth(); ++x)
      if (row[x] != 255) return true;
  }
  return false;
}


// An ie24RGB picture whose every pixel is grey.
bool GreyPicture(TIEBitmap& bitmap) {
  for (int32_t y = 0; y < bitmap.GetHeight(); ++y) {
    const auto* row = static_cast<const TRGB*>(bitmap.GetScanline(y));
    for (int32_t x = 0; x < bitmap.GetWidth(); ++x)
      if (row[x].r != row[x].g || row[x].g != row[x].b) return false;
  }
  return true;
}

TPageLayout LayoutOf(uint8_t photometric) {
  switch (photometric) {
    case itpWhiteIsZero:
    case itpBlackIsZero: return plGrey;
    case itpRGBPalette: return plPalette;
    case itpCMYK: return plCMYK;
    case itpCIELab: return plCIELab;
    case itpYCbCr: return plYCbCr;
    default: return plRGB;
  }
}

// Chooses the work bitmap, the layout, the sample sizes and the compression.
// False when the bitmap cannot be written (no pixels, a conversion failed).
bool PlanPage(TIEBitmap& bitmap, TIEMetaParams& params, TPagePlan& plan) {
  if (bitmap.GetWidth() <= 0 || bitmap.GetHeight() <= 0) return false;
  plan.Work = &bitmap;
  plan.Bits = params.BitsPerSample;
  plan.Samples = params.SamplesPerPixel;
  plan.Compression = params.TIFFCompression;
  const TIOParamsFields& fields = FieldsOf(params);
  uint8_t photometric = params.TIFFPhotometric;

  // Formats the page has no layout for are written from an ie24RGB copy; 16-bit
  // grey stays only where one 16-bit sample is asked for.
  TIEPixelFormat format = bitmap.GetPixelFormat();
  const bool keep = format == ie1g || format == ie24RGB || format == ieCMYK || format == ieRGB48 ||
                    (format == ie16g && plan.Bits == 16 && plan.Samples == 1);
  if (!keep) {
    auto copy = ConvertedCopy(bitmap, ie24RGB);
    if (!copy) return false;
    UseCopy(plan, std::move(copy));
  }
  const bool bilevel = plan.Bits == 1 && plan.Samples == 1;
  bool twoColourPalette = false;
  format = plan.Work->GetPixelFormat();
  if (!bilevel && format == ie1g) {
    auto copy = ConvertedCopy(*plan.Work, ie24RGB);
    if (!copy) return false;
    UseCopy(plan, std::move(copy));
  } else if (bilevel && format != ie1g) {
    // One bit a pixel holds any two colours: black and white as a bilevel
    // page, any other pair (a picture read from a two-entry palette) as a
    // palette page of two entries, bit 1 the second.
    TRGB c0{}, c1{};
    auto two = MakeBilevelFromTwoColors(*plan.Work, c0, c1);
    if (!two && IESingleColour(*plan.Work, c0) && !IEIsBlackOrWhite(c0)) {
      two = std::make_unique<TIEBitmap>();
      if (!two->Allocate(plan.Work->GetWidth(), plan.Work->GetHeight(), ie1g)) return false;
      two->Fill(0);
      c1 = c0;
    }
    if (two && !(IEIsBlackOrWhite(c0) && IEIsBlackOrWhite(c1))) {
      plan.Palette = {c0, c1};
      twoColourPalette = true;
    }
    if (!two) two = ConvertedCopy(*plan.Work, ie1g);
    if (!two) return false;
    UseCopy(plan, std::move(two));
  }
  format = plan.Work->GetPixelFormat();

  // One sample holds no alpha beside it: a picture with alpha (one read from a
  // palette whose entries each have their own) is written as RGBA instead,
  // where the compression carries an extra sample.
  const bool alphaWanted = format == ie24RGB && AlphaNotOpaque(*plan.Work) &&
                           (plan.Compression == itcNone || plan.Compression == itcLZW ||
                            plan.Compression == itcPackBits || plan.Compression == itcZIP ||
                            plan.Compression == itcDeflate);
  if (format == ie16g) {
    photometric = itpBlackIsZero;
  } else if (plan.Samples == 1 && ((plan.Bits >= 2 && plan.Bits <= 8) || plan.Bits == 16) && format == ie24RGB &&
             !alphaWanted) {
    const int32_t colors = std::min(1 << std::min(plan.Bits, 8), 256);
    plan.Palette.assign(size_t(colors), TRGB{});
    plan.Quantizer = std::make_unique<TIEQuantizer>(*plan.Work, plan.Palette.data(), colors);
    if (plan.Compression != itcLZW && plan.Compression != itcPackBits && plan.Compression != itcZIP)
      plan.Compression = itcNone;
    if (plan.Quantizer->IsGray()) {
      photometric = itpBlackIsZero;
    } else {
      photometric = itpRGBPalette;
      if (plan.Bits == 16) plan.Bits = 8;
    }
  }

  TPageLayout layout = LayoutOf(photometric);
  if (layout == plPalette && plan.Samples > 1) layout = plRGB;
  if (format == ieRGB48) plan.Samples = 3, plan.Bits = 16, layout = plRGB;
  if (plan.Bits > 8 && plan.Samples > 1) plan.Samples = 3, plan.Bits = 8, layout = plRGB;
  if (layout == plGrey && plan.Bits == 8 && plan.Samples == 3) layout = plRGB;
  if (layout == plRGB && plan.Samples == 1 && plan.Bits == 1) layout = plGrey;
  if (layout == plYCbCr && plan.Compression != itcJPEG) layout = plRGB;
  if (layout == plRGB && plan.Samples > 3) plan.Samples = 3;
  if (format == ieRGB48) plan.Samples = 3, plan.Bits = 16, layout = plRGB;
  if (format == ieCMYK) plan.Samples = 4, plan.Bits = 8, layout = plCMYK;
  if (format == ie24RGB && layout == plRGB) plan.Samples = 3, plan.Bits = 8;
  if (format == ie24RGB && (layout == plCMYK || layout == plCIELab)) plan.Bits = 8;
  if (format == ie24RGB && layout == plCMYK) plan.Samples = 4;
  if (format == ie24RGB && layout == plCIELab) plan.Samples = 3;
  // A grey or palette page of an ie24RGB bitmap takes its indexes from the quantizer.
  if (format == ie24RGB && (layout == plGrey || layout == plPalette) && !plan.Quantizer) layout = plRGB;
  if (format == ie24RGB && layout == plRGB) plan.Samples = 3, plan.Bits = 8;
  // One bit a pixel is bilevel grey, whatever colour model was asked, unless
  // it stands for a pair of colours.
  if (format == ie1g) layout = twoColourPalette ? plPalette : plGrey;
  plan.Layout = layout;

  switch (plan.Compression) {
    case itcCCITT1D: plan.CompressionTag = 2; break;
    case itcG3Fax1D: plan.CompressionTag = 3; break;
    case itcG3Fax2D: plan.CompressionTag = 3, plan.TwoDimensional = true; break;
    case itcG4Fax: plan.CompressionTag = 4; break;
    case itcLZW:
      plan.LZW = fields.TIFFLZWCompress ? fields.TIFFLZWCompress : IEDefTIFFLZWCompress;
      plan.CompressionTag = plan.LZW ? 5 : 1;
      break;
    case itcOldJPEG: plan.CompressionTag = 6; break;
    case itcJPEG: plan.CompressionTag = 7; break;
    case itcPackBits: plan.CompressionTag = 32773; break;
    case itcZIP:
    case itcDeflate: plan.CompressionTag = 32946; break;
    default: plan.CompressionTag = 1; break;
  }
  if (plan.CompressionTag == 1) plan.Compression = itcNone;
  const bool ccitt = plan.CompressionTag >= 2 && plan.CompressionTag <= 4;
  // The fax codes hold black and white alone.
  if (ccitt && (format != ie1g || twoColourPalette))
    plan.CompressionTag = 1, plan.Compression = itcNone, plan.TwoDimensional = false;
  if (plan.CompressionTag == 7) {
    if (format != ie24RGB && format != ieCMYK) {
      auto copy = ConvertedCopy(*plan.Work, ie24RGB);
      if (!copy) return false;
      UseCopy(plan, std::move(copy));
    }
    // TIFF knows no YCCK: that choice is written as RGB.
    plan.JpegSpace = fields.TIFFJpegColorSpace == 4 ? 0 : fields.TIFFJpegColorSpace;
    if (plan.JpegSpace > 3) plan.JpegSpace = 2;
    static constexpr TPageLayout kJpegLayouts[4] = {plRGB, plGrey, plYCbCr, plCMYK};
    plan.Layout = kJpegLayouts[plan.JpegSpace];
    plan.Bits = 8;
    plan.Samples = plan.Layout == plGrey ? 1 : plan.Layout == plCMYK ? 4 : 3;
  }
  format = plan.Work->GetPixelFormat();
  // Every compression but JPEG carries an extra sample.
  const bool alphaFits = plan.CompressionTag == 1 || plan.CompressionTag == 5 || plan.CompressionTag == 32773 ||
                         plan.CompressionTag == 32946;
  const bool greyAlphaAsked = params.SamplesPerPixel == 2 && params.BitsPerSample == 8 &&
                              LayoutOf(params.TIFFPhotometric) == plGrey;
  plan.Alpha = format == ie24RGB && plan.Layout == plRGB && alphaFits && AlphaNotOpaque(*plan.Work);
  if (plan.Alpha && greyAlphaAsked && GreyPicture(*plan.Work)) {
    // Grey and alpha, as asked; a picture with colours keeps them as RGBA.
    plan.Layout = plGrey;
    plan.Samples = 2;
  } else if (plan.Alpha) {
    plan.Samples = 4;
  }
  // A palette page stands only with its colour map, one entry per sample value.
  if (plan.Layout == plPalette && plan.Palette.size() != size_t(1) << std::clamp(plan.Bits, 0, 16)) return false;
  plan.Predictor = plan.CompressionTag == 5 && plan.Bits == 8 && (plan.Samples == 1 || plan.Samples == 3) &&
                   plan.Layout == plRGB && !plan.Alpha;
  if (plan.CompressionTag >= 2 && plan.CompressionTag <= 4) {
    // The fax codes take 1 as black; ie1g stores 1 as white.
    if (!plan.Owned) {
      auto copy = std::make_unique<TIEBitmap>();
      copy->Assign(plan.Work);
      UseCopy(plan, std::move(copy));
    }
    const int32_t bytes = (plan.Work->GetWidth() + 7) / 8;
    for (int32_t y = 0; y < plan.Work->GetHeight(); ++y) {
      auto* row = static_cast<uint8_t*>(plan.Work->GetScanline(y));
      for (int32_t x = 0; x < bytes; ++x) row[x] = uint8_t(~row[x]);
    }
    plan.CCITTInverted = true;
  }
  return true;
}

// Packs count samples of bits each, most significant first.
void PackSamples(const uint8_t* samples, int32_t count, int32_t bits, std::vector<uint8_t>& out) {
  out.assign(size_t((int64_t(count) * bits + 7) / 8), 0);
  int64_t bit = 0;
  const uint32_t mask = (1u << bits) - 1;
  for (int32_t i = 0; i < count; ++i, bit += bits) {
    const uint32_t v = samples[i] & mask;
    for (int32_t k = bits - 1; k >= 0; --k) {
      const int64_t at = bit + (bits - 1 - k);
      if ((v >> k) & 1) out[size_t(at / 8)] |= uint8_t(0x80 >> (at % 8));
    }
  }
}

// One row of the page in the file's sample layout.
void BuildRow(TPagePlan& plan, int32_t y, std::vector<uint8_t>& out, std::vector<uint8_t>& scratch) {
  TIEBitmap& work = *plan.Work;
  const int32_t w = work.GetWidth();
  auto* src = static_cast<uint8_t*>(work.GetScanline(y));
  switch (work.GetPixelFormat()) {
    case ie1g:
      out.assign(src, src + (w + 7) / 8);
      return;
    case ie16g:
    case ieRGB48: {
      const int32_t values = work.GetPixelFormat() == ie16g ? w : 3 * w;
      out.resize(size_t(values) * 2);
      const auto* v = reinterpret_cast<const uint16_t*>(src);
      for (int32_t i = 0; i < values; ++i) out[size_t(2 * i)] = uint8_t(v[i]), out[size_t(2 * i + 1)] = uint8_t(v[i] >> 8);
      return;
    }
    case ieCMYK:
      out.resize(size_t(w) * 4);
      for (int32_t i = 0; i < 4 * w; ++i) out[size_t(i)] = uint8_t(~src[i]);
      return;
    default:
      break;
  }
  const auto* pixels = reinterpret_cast<const TRGB*>(src);
  switch (plan.Layout) {
    case plCMYK:
      out.resize(size_t(w) * 4);
      IEConvertColorRow(src, iecrBGR, out.data(), iecrCMYK, w, nullptr);
      for (uint8_t& b : out) b = uint8_t(~b);
      return;
    case plCIELab:
      out.resize(size_t(w) * 3);
      IEConvertColorRow(src, iecrBGR, out.data(), iecrCIELab, w, nullptr);
      return;
    case plGrey:
      if (plan.Alpha) {
        out.resize(size_t(w) * 2);
        const auto* alpha = static_cast<const uint8_t*>(work.GetAlphaChannel()->GetScanline(y));
        for (int32_t x = 0; x < w; ++x) out[size_t(2 * x)] = pixels[x].g, out[size_t(2 * x + 1)] = alpha[x];
        return;
      }
      [[fallthrough]];
    case plPalette: {
      scratch.resize(size_t(w));
      const int32_t last = int32_t(plan.Palette.size()) - 1;
      for (int32_t x = 0; x < w; ++x)
        scratch[size_t(x)] = uint8_t(std::clamp(plan.Quantizer->ColorToIndex(pixels[x]), 0, last));
      if (plan.Bits == 8) {
        out = scratch;
      } else if (plan.Bits == 16) {
        out.resize(size_t(w) * 2);
        for (int32_t x = 0; x < w; ++x) out[size_t(2 * x)] = out[size_t(2 * x + 1)] = scratch[size_t(x)];
      } else {
        PackSamples(scratch.data(), w, plan.Bits, out);
      }
      return;
    }
    default:
      break;
  }
  const int32_t n = plan.Alpha ? 4 : 3;
  out.resize(size_t(w) * size_t(n));
  const uint8_t* alpha = plan.Alpha ? static_cast<const uint8_t*>(work.GetAlphaChannel()->GetScanline(y)) : nullptr;
  for (int32_t x = 0; x < w; ++x) {
    uint8_t* d = &out[size_t(x) * size_t(n)];
    d[0] = pixels[x].r, d[1] = pixels[x].g, d[2] = pixels[x].b;
    if (alpha) d[3] = alpha[x];
  }
  if (plan.Predictor)
    for (int32_t i = 3 * w - 1; i >= 3; --i) out[size_t(i)] = uint8_t(out[size_t(i)] - out[size_t(i - 3)]);
}

// The strip encoders. They write into memory, which goes to the output
// through the checked write: the encoders themselves do not all see a short
// write, and the deflate stream raises on one.
class TStripEncoder {
public:
  TStripEncoder(TPagePlan& plan, TStream& stream, int32_t fillOrder, uint8_t zipLevel, bool& error)
      : plan_(plan), out_(stream), fillOrder_(fillOrder), zipLevel_(zipLevel), error_(error) {}
  ~TStripEncoder() {
    if (lzwState_) plan_.LZW(nullptr, 0, s_, lzwState_);
  }
  TStripEncoder(const TStripEncoder&) = delete;
  TStripEncoder& operator=(const TStripEncoder&) = delete;

  void Row(std::vector<uint8_t>& row) {
    const int32_t n = int32_t(row.size());
    switch (plan_.CompressionTag) {
      case 2: CCITTEncodeMH(row.data(), plan_.Work->GetWidth(), s_, fillOrder_, error_); break;
      case 3:
        if (plan_.TwoDimensional)
          CCITTEncodeG3_2D(row.data(), plan_.Work->GetWidth(), s_, fillOrder_, error_, reference_, pendingBits_,
                           pendingByte_);
        else
          CCITTEncodeG3_1D(row.data(), plan_.Work->GetWidth(), s_, fillOrder_, error_, pendingBits_, pendingByte_);
        break;
      case 4:
        CCITTEncodeG4(row.data(), plan_.Work->GetWidth(), s_, fillOrder_, error_, reference_, pendingBits_,
                      pendingByte_);
        break;
      case 5: plan_.LZW(row.data(), n, s_, lzwState_); break;
      case 32773:
        packed_.resize(size_t(IETIFFPackBitsEncodeBound(n)));
        IEStreamWriteChecked(s_, error_, packed_.data(), IETIFFPackBitsEncode(row.data(), n, packed_.data()));
        break;
      case 32946:
        if (!zip_) zip_ = std::make_unique<TZCompressionStream>(s_, zipLevel_);
        zip_->WriteBuffer(row.data(), n);
        break;
      default: IEStreamWriteChecked(s_, error_, row.data(), n); break;
    }
    // LZW and deflate carry their code stream across rows: they go out with the strip.
    if (plan_.CompressionTag != 5 && plan_.CompressionTag != 32946) Flush();
  }
  void EndStrip() {
    switch (plan_.CompressionTag) {
      case 2: break;
      case 3:
        if (plan_.TwoDimensional)
          CCITTEncodeG3_2D(nullptr, 0, s_, fillOrder_, error_, reference_, pendingBits_, pendingByte_);
        else
          CCITTEncodeG3_1D(nullptr, 0, s_, fillOrder_, error_, pendingBits_, pendingByte_);
        break;
      case 4: CCITTEncodeG4(nullptr, 0, s_, fillOrder_, error_, reference_, pendingBits_, pendingByte_); break;
      case 5:
        if (lzwState_) plan_.LZW(nullptr, 0, s_, lzwState_);
        lzwState_ = nullptr;
        break;
      case 32946:
        if (zip_) zip_->Finish();
        zip_.reset();
        break;
      default: break;
    }
    reference_.clear();
    pendingBits_ = 0;
    pendingByte_ = 0;
    Flush();
  }

private:
  void Flush() {
    if (s_.Size() > 0) IEStreamWriteChecked(out_, error_, s_.Memory(), int32_t(s_.Size()));
    s_.Clear();
  }

  TPagePlan& plan_;
  TStream& out_;
  TMemoryStream s_;
  int32_t fillOrder_;
  uint8_t zipLevel_;
  bool& error_;
  void* lzwState_ = nullptr;
  std::unique_ptr<TZCompressionStream> zip_;
  std::vector<uint8_t> reference_;
  std::vector<uint8_t> packed_;
  int32_t pendingBits_ = 0;
  uint8_t pendingByte_ = 0;
};

void AddLongs(TIFDWriter& ifd, uint16_t tag, const std::vector<uint32_t>& values) {
  if (values.size() == 1)
    ifd.AddLong(tag, values[0]);
  else
    ifd.AddLongArray(tag, values);
}

// The strips of the page, from the stream's even end; their tags go into the IFD.
void WriteStrips(TIFDWriter& ifd, TPagePlan& plan, TIEMetaParams& params, TIECodecProgress& progress) {
  TIEBitmap& work = *plan.Work;
  const int32_t height = work.GetHeight();
  TStream& s = ifd.Stream();
  const TIOParamsFields& fields = FieldsOf(params);
  int32_t rowsPerStrip = height;
  if (plan.CompressionTag != 32946 && plan.CompressionTag != 7) {
    const int64_t strips = std::max<int64_t>(int64_t(height) * work.GetRowLen() / 524288, 1);
    rowsPerStrip = int32_t(height / strips);
  }
  std::vector<uint32_t> offsets, counts;
  int64_t stripStart = ifd.EvenEnd();
  if (plan.CompressionTag == 7) {
    TIOParamsVals jpegParams;
    jpegParams.JpegQuality = fields.TIFFJpegQuality;
    jpegParams.JpegColorSpace = plan.JpegSpace;
    TMemoryStream jpeg;
    if (!WriteJpegToMemory(jpeg, work, jpegParams, progress))
      return progress.Abort("TIFF writer: the page could not be encoded as JPEG");
    IEStreamWriteChecked(s, ifd.Error(), jpeg.Memory(), int32_t(jpeg.Size()));
    offsets.push_back(uint32_t(stripStart));
    counts.push_back(uint32_t(jpeg.Size()));
  } else {
    const int32_t zip = fields.TIFFZIPCompression;
    TStripEncoder encoder(plan, s, params.TIFFFillOrder, uint8_t(zip >= 0 && zip <= 2 ? zip + 1 : 2), ifd.Error());
    std::vector<uint8_t> row, scratch;
    TIEAccessScope readOnly(work, iedRead);
    for (int32_t y = 0; y < height; ++y) {
      if (progress.OnProgress) progress.OnProgress(progress.Sender, int32_t(int64_t(y) * 100 / height));
      BuildRow(plan, y, row, scratch);
      encoder.Row(row);
      if (ifd.Error()) progress.Abort(kShortWrite);
      if (progress.Aborted()) return;
      if ((y + 1) % rowsPerStrip == 0 || y + 1 == height) {
        encoder.EndStrip();
        if (ifd.Error()) return progress.Abort(kShortWrite);
        offsets.push_back(uint32_t(stripStart));
        counts.push_back(uint32_t(s.Position() - stripStart));
        stripStart = s.Position();
      }
    }
  }
  ifd.Advance(s.Position() - ifd.EvenEnd());
  if (ifd.Error()) return progress.Abort(kShortWrite);
  ifd.AddLong(278, uint32_t(rowsPerStrip));
  AddLongs(ifd, 273, offsets);
  AddLongs(ifd, 279, counts);
}

// IPTC, XMP, imaging annotations and the ICC profile not yet applied.
void AddMetadataBlocks(TIFDWriter& ifd, TIEMetaParams& params) {
  const std::vector<uint8_t> iptc = params.IPTCInfoList.SaveToBuffer(false);
  if (!iptc.empty()) {
    std::vector<uint8_t> padded = iptc;
    padded.resize((padded.size() + 3) / 4 * 4, 0);
    ifd.AddBytes(33723, tftLong, uint32_t(padded.size() / 4), padded);
  }
  if (!params.XMPPacket.empty())
    ifd.AddBytes(700, tftByte, uint32_t(params.XMPPacket.size()),
                 std::vector<uint8_t>(params.XMPPacket.begin(), params.XMPPacket.end()));
  const auto* io = dynamic_cast<const TIOParamsVals*>(&params);
  if (!io) return;
  if (const TIEImagingAnnot* annot = io->ImagingAnnot()) {
    const std::vector<uint8_t> bytes = annot->SaveToBuffer();
    if (!bytes.empty()) ifd.AddBytes(32932, tftByte, uint32_t(bytes.size()), bytes);
  }
  if (const TIEICC* icc = io->InputICCProfile(); icc && icc->IsValid() && !icc->Applied && icc->RawLength() > 0)
    ifd.AddBytes(34675, tftUndefined, uint32_t(icc->RawLength()),
                 std::vector<uint8_t>(icc->Raw(), icc->Raw() + icc->RawLength()));
}

// The page's own tags and pixels (steps 3 to 5 of a page); the metadata went in before.
void AddImagePage(TIFDWriter& ifd, TIEBitmap& bitmap, TIEMetaParams& params, TIECodecProgress& progress) {
  if (params.TIFFCompression == itcOldJPEG) return AddOldJpegPage(ifd, bitmap, params, progress);
  TPagePlan plan;
  if (!PlanPage(bitmap, params, plan))
    return progress.Abort("TIFF writer: the picture has no pixels, or none in a layout a TIFF page can hold");
  const TIEPixelFormat format = plan.Work->GetPixelFormat();
  ifd.AddLong(256, uint32_t(plan.Work->GetWidth()));
  ifd.AddLong(257, uint32_t(plan.Work->GetHeight()));
  if (plan.Samples == 1)
    ifd.AddShort(258, plan.Bits, false);
  else
    ifd.AddShortArray(258, std::vector<int32_t>(size_t(plan.Samples), plan.Bits));
  ifd.AddShort(259, plan.CompressionTag, false);
  static constexpr int32_t kPhotometric[] = {1, 3, 2, 5, 8, 6};
  ifd.AddShort(262, format == ie1g && plan.CCITTInverted ? 0 : kPhotometric[plan.Layout], false);
  ifd.AddAscii(269, params.TIFFDocumentName);
  const bool ccitt = plan.CompressionTag >= 2 && plan.CompressionTag <= 4;
  if (ccitt) {
    ifd.AddShort(266, params.TIFFFillOrder, false);
    ifd.AddShort(284, 1, false);
    ifd.AddShort(327, 0, false);
  }
  WriteStrips(ifd, plan, params, progress);
  if (progress.Aborted()) return;
  ifd.AddShort(277, plan.Samples, false);
  // The colours are not premultiplied: unassociated alpha (1 would make readers divide them).
  if (plan.Alpha) ifd.AddShort(338, 2, false);
  if (plan.Predictor) ifd.AddShort(317, 2, false);
  AddPageTail(ifd, params);
  if (plan.CompressionTag == 3) ifd.AddLong(292, plan.TwoDimensional ? 1 : 0);
  // T6Options belongs to Group 4 alone: on a Group 3 page readers take it for an unknown tag.
  if (plan.CompressionTag == 4) ifd.AddLong(293, 0);
  AddMetadataBlocks(ifd, params);
  if (plan.Layout == plPalette) {
    std::vector<int32_t> map;
    for (int channel = 0; channel < 3; ++channel)
      for (const TRGB& c : plan.Palette) map.push_back(257 * (channel == 0 ? c.r : channel == 1 ? c.g : c.b));
    ifd.AddShortArray(320, map);
  }
}

// Adds a page to the little-endian TIFF at the stream's position, at
// TIFFImageIndex: how an EXIF block gets its thumbnail as IFD 1.
int32_t InsertPage(TStream& stream, TIEBitmap& bitmap, TIEMetaParams& params, TIECodecProgress& progress) {
  const int64_t start = stream.Position();
  uint8_t order[4] = {};
  TTIFFLink link;
  if (stream.Read(order, 4) != 4 || order[0] != 'I' || order[1] != 'I' ||
      !FindInsertLink(stream, start, params.TIFFImageIndex, link)) {
    progress.Abort("TIFF writer: the file is not a little-endian TIFF with a page at the place to insert");
    return 0;
  }
  bool error = false;
  const int64_t size = stream.Size();
  int64_t cursor = size;
  TIFDWriter ifd(stream, error, params, cursor);
  AddPageMetadata(ifd, stream, error, params, cursor);
  if (!error) AddImagePage(ifd, bitmap, params, progress);
  if (!error && !progress.Aborted() && !ifd.Addressable()) progress.Abort(kPastFourGiB);
  if (error) progress.Abort(kShortWrite);
  if (progress.Aborted()) {
    // The TIFF is left as it was, without the page's data after it.
    try {
      stream.SetSize(size);
    } catch (...) {
    }
    return 0;
  }
  const uint32_t at = uint32_t(ifd.Write(link.Next));
  const uint8_t field[4] = {uint8_t(at), uint8_t(at >> 8), uint8_t(at >> 16), uint8_t(at >> 24)};
  stream.Seek(link.Field, soBeginning);
  IEStreamWriteChecked(stream, error, field, 4);
  stream.Seek(cursor, soBeginning);
  if (error) {
    progress.Abort(kShortWrite);
    return 0;
  }
  return link.Pages + 1;
}

}  // namespace

int32_t WriteTIFFStream(TStream& stream, bool insertPage, TIEBitmap* bitmap, TIEMetaParams& params,
                        TIECodecProgress& progress) {
  if (!insertPage) return WriteNewFile(stream, bitmap, params, progress);
  if (bitmap) return InsertPage(stream, *bitmap, params, progress);
  progress.Abort("TIFF writer: a page to insert needs its pixels");
  return 0;
}

bool InjectTIFFExifTags(TStream* source, TStream* dest, const std::string& sourceFileName,
                        const std::string& destFileName, int32_t page, TIEMetaParams& params) {
  const std::vector<uint8_t> block = IESaveEXIFToBuffer(params, false);
  TMemoryStream exifStream;
  exifStream.WriteBuffer(block.data(), int64_t(block.size()));
  exifStream.SetPosition(0);
  TIETIFFHandler exif;
  if (block.empty() || !exif.LoadFromStream(exifStream) || exif.PageCount() == 0) return false;

  TIETIFFHandler target;
  const int64_t start = source ? source->Position() : 0;
  if (source ? !target.LoadFromStream(*source) : !target.LoadFromFile(sourceFileName)) return false;
  // A page past the chain would take nothing and still rewrite the file.
  if (page < 0 || page >= target.PageCount()) return false;
  static constexpr uint16_t kTags[] = {271,   272,   306,   274,   282,   283,   296,   305,
                                       315,   318,   531,   319,   529,   532,   33432, 18246,
                                       40091, 40092, 40093, 40094, 40095, 34665, 34853};
  for (uint16_t tag : kTags) target.CopyTag(0, exif.GetTagIndex(0, tag), page, exif);
  target.SortPageTags(page);
  if (dest) {
    if (dest == source) dest->SetPosition(start);
    target.SaveToStream(*dest, -1);
  } else {
    target.SaveToFile(destFileName, -1);
  }
  return true;
}

void IEBindTIFFExifBridge() {
  IEExifTIFFBridge.Read = [](TStream& stream, TIEBitmap* bitmap, TIEMetaParams& params, TIEExifTIFFRead mode) {
    TIECodecProgress progress;
    int32_t pages = 0;
    // Alpha is ignored, so the reader never hands back a mask that would need freeing here.
    TIEMask* mask = nullptr;
    ReadTIFFStream(bitmap, stream, pages, params, progress, false, mask, true, true, mode == ieetrThumbnail,
                   mode == ieetrExifData);
    return !progress.Aborted();
  };
  IEExifTIFFBridge.Write = [](TStream& stream, TIEBitmap* bitmap, TIEMetaParams& params) {
    TIECodecProgress progress;
    WriteTIFFStream(stream, bitmap != nullptr, bitmap, params, progress);
    return !progress.Aborted();
  };
}
