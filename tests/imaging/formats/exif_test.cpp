// The EXIF routines of the core running on this layer's TIFF reader and writer,
// checked against exiftool reading the same bytes.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <filesystem>
#include <functional>

#include "imaging/core/iebitmap.h"
#include "imaging/formats/tiffilt.h"
#include "imaging/metadata/ieexif.h"
#include "tests/imaging/formats/tiffbuilder.h"
#include "tests/support/imaging/raster_bitmap.h"
#include "tests/support/jpeg_oracle.h"
#include "tests/support/pil_oracle.h"
#include "tests/support/testsupport.h"

using tiffbuild::Builder;
using tiffbuild::StreamOf;

namespace {

// Views the string's own bytes without copying, so the pointer holds only while that string lives
// unchanged. Callers pass a named string together with its size, because the payloads contain NUL
// bytes and cannot be measured by strlen.
const uint8_t* U8(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }

class ExifTest : public testing::Test {
protected:
  // gtest runs this before each test of the fixture, so the binding is in place whichever test
  // runs first or alone.
  void SetUp() override { IEBindTIFFExifBridge(); }
};

// A value as exiftool -n prints it: numbers compare as numbers, anything else as text.
void ExpectSame(const std::string& key, const std::string& exiftool, const std::string& ours) {
  // The exiftool text alone picks the branch, and it counts as a number only if strtod consumes it
  // to the end. "0220" is therefore compared as 220 on both sides, while "2 2 0 0" stops at the
  // first blank and would be compared as text.
  char* end = nullptr;
  const double a = std::strtod(exiftool.c_str(), &end);
  const bool number = !exiftool.empty() && end && *end == '\0';
  if (number) {
    char* end2 = nullptr;
    const double b = std::strtod(ours.c_str(), &end2);
    // The tolerance is relative above 1 and absolute below it: 412.5 may differ by about 4.1e-7,
    // an exposure time of 0.004 by 1e-9.
    EXPECT_NEAR(a, b, 1e-9 * std::max(1.0, std::fabs(a))) << key << ": exiftool " << exiftool << ", ours " << ours;
  } else {
    // exiftool shows texts without their trailing blanks.
    std::string trimmed = ours;
    while (!trimmed.empty() && (trimmed.back() == ' ' || trimmed.back() == '\0')) trimmed.pop_back();
    EXPECT_EQ(exiftool, trimmed) << key;
  }
}

// Seventeen significant digits bring a double back unchanged through strtod, so the detour through
// text adds no error to the comparison in ExpectSame.
std::string Num(double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.17g", v);
  return buf;
}

// What the record says for each exiftool name this test compares.
std::map<std::string, std::function<std::string(const TIEMetaParams&)>> ExifFields() {
  using P = const TIEMetaParams&;
  // The keys are exiftool's group and tag names. Where exiftool converts a value, the entry
  // converts ours the same way: a stored shutter speed of 8 becomes 2^-8 = 1/256 s, a stored
  // aperture of 4 becomes 2^(4/2) = f/4. GPS coordinates become unsigned decimal degrees, so 47,
  // 30, 0 gives 47.5, and the latitude's hemisphere is compared through its own Ref entry.
  return {
      {"IFD0:Make", [](P p) { return p.ExifMake; }},
      {"IFD0:Model", [](P p) { return p.ExifModel; }},
      {"IFD0:Orientation", [](P p) { return Num(p.ExifOrientation()); }},
      {"IFD0:XResolution", [](P p) { return Num(p.ExifXResolution); }},
      {"IFD0:ResolutionUnit", [](P p) { return Num(p.ExifResolutionUnit); }},
      {"IFD0:Software", [](P p) { return p.ExifSoftware; }},
      {"IFD0:ModifyDate", [](P p) { return p.ExifDateTime; }},
      {"IFD0:YCbCrPositioning", [](P p) { return Num(p.ExifYCbCrPositioning); }},
      {"IFD0:Artist", [](P p) { return p.ExifArtist; }},
      {"IFD0:XPTitle", [](P p) { return p.ExifXPTitle; }},
      {"ExifIFD:ExposureTime", [](P p) { return Num(p.ExifExposureTime()); }},
      {"ExifIFD:FNumber", [](P p) { return Num(p.ExifFNumber()); }},
      {"ExifIFD:ExposureProgram", [](P p) { return Num(p.ExifExposureProgram()); }},
      {"ExifIFD:ISO", [](P p) { return Num(p.GetExifISOSpeedRatings(0)); }},
      {"ExifIFD:ExifVersion", [](P p) { return p.ExifVersion; }},
      {"ExifIFD:DateTimeOriginal", [](P p) { return p.ExifDateTimeOriginal; }},
      {"ExifIFD:CreateDate", [](P p) { return p.ExifDateTimeDigitized; }},
      {"ExifIFD:CompressedBitsPerPixel", [](P p) { return Num(p.ExifCompressedBitsPerPixel()); }},
      {"ExifIFD:ShutterSpeedValue", [](P p) { return Num(std::pow(2.0, -p.ExifShutterSpeedValue())); }},
      {"ExifIFD:ApertureValue", [](P p) { return Num(std::pow(2.0, p.ExifApertureValue() / 2)); }},
      {"ExifIFD:BrightnessValue", [](P p) { return Num(p.ExifBrightnessValue()); }},
      {"ExifIFD:ExposureCompensation", [](P p) { return Num(p.ExifExposureBiasValue()); }},
      {"ExifIFD:MaxApertureValue", [](P p) { return Num(std::pow(2.0, p.ExifMaxApertureValue() / 2)); }},
      {"ExifIFD:MeteringMode", [](P p) { return Num(p.ExifMeteringMode()); }},
      {"ExifIFD:Flash", [](P p) { return Num(p.ExifFlash()); }},
      {"ExifIFD:FocalLength", [](P p) { return Num(p.ExifFocalLength()); }},
      {"ExifIFD:UserComment", [](P p) { return p.ExifUserComment; }},
      {"ExifIFD:FlashpixVersion", [](P p) { return p.ExifFlashPixVersion; }},
      {"ExifIFD:ColorSpace", [](P p) { return Num(p.ExifColorSpace()); }},
      {"ExifIFD:ExifImageWidth", [](P p) { return Num(p.ExifImageWidth()); }},
      {"ExifIFD:ExifImageHeight", [](P p) { return Num(p.ExifImageHeight()); }},
      {"ExifIFD:FocalPlaneXResolution", [](P p) { return Num(p.ExifFocalPlaneXResolution()); }},
      {"ExifIFD:FocalPlaneYResolution", [](P p) { return Num(p.ExifFocalPlaneYResolution()); }},
      {"ExifIFD:FocalPlaneResolutionUnit", [](P p) { return Num(p.ExifFocalPlaneResolutionUnit()); }},
      {"ExifIFD:SensingMethod", [](P p) { return Num(p.ExifSensingMethod()); }},
      {"ExifIFD:FileSource", [](P p) { return Num(p.ExifFileSource()); }},
      {"ExifIFD:SceneType", [](P p) { return Num(p.ExifSceneType()); }},
      {"GPS:GPSLatitudeRef", [](P p) { return p.ExifGPSLatitudeRef; }},
      {"GPS:GPSLatitude", [](P p) { return Num(p.ExifGPSLatitude[0] + p.ExifGPSLatitude[1] / 60 + p.ExifGPSLatitude[2] / 3600); }},
      {"GPS:GPSLongitude", [](P p) { return Num(p.ExifGPSLongitude[0] + p.ExifGPSLongitude[1] / 60 + p.ExifGPSLongitude[2] / 3600); }},
      {"GPS:GPSAltitude", [](P p) { return Num(p.ExifGPSAltitude); }},
      {"GPS:GPSAltitudeRef", [](P p) { return p.ExifGPSAltitudeRef; }},
  };
}

// The FujiFilm maker-note tags exiftool names, read through the note's IFD view.
std::map<std::string, std::function<std::string(const TTIFFDirectory&)>> FujiFields() {
  using D = const TTIFFDirectory&;
  // Builds one reader per tag. The inner lambda must capture the tag by value, because it lives on
  // in the returned map after this function's locals are gone.
  auto integer = [](uint16_t tag) { return [tag](D d) { return Num(TIFFGetInteger(d, tag, -99999)); }; };
  // Version is taken as raw bytes, one character for each, while Quality goes through the string
  // reader and the exposure compensation through the rational one. The other entries are plain
  // integers.
  return {
      {"FujiFilm:Version", [](D d) { const auto v = TIFFGetRawData(d, 0x0000); return std::string(v.begin(), v.end()); }},
      {"FujiFilm:Quality", [](D d) { return TIFFGetString(d, 0x1000, true); }},
      {"FujiFilm:Sharpness", integer(0x1001)},
      {"FujiFilm:WhiteBalance", integer(0x1002)},
      {"FujiFilm:FujiFlashMode", integer(0x1010)},
      {"FujiFilm:FlashExposureComp", [](D d) { return Num(TIFFGetRational(d, 0x1011, -99999)); }},
      {"FujiFilm:Macro", integer(0x1020)},
      {"FujiFilm:FocusMode", integer(0x1021)},
      {"FujiFilm:SlowSync", integer(0x1030)},
      {"FujiFilm:PictureMode", integer(0x1031)},
      {"FujiFilm:AutoBracketing", integer(0x1100)},
      {"FujiFilm:BlurWarning", integer(0x1300)},
      {"FujiFilm:FocusWarning", integer(0x1301)},
      {"FujiFilm:ExposureWarning", integer(0x1302)},
  };
}

// Compares every field exiftool reports with the record; returns how many were compared.
int CompareWithExiftool(const std::map<std::string, std::string>& tool, const TIEMetaParams& p) {
  // A name exiftool does not report is skipped without a failure, so agreement alone proves
  // little. Callers must also demand a minimum count, or a run in which exiftool found nothing
  // would pass.
  int compared = 0;
  for (const auto& [key, ours] : ExifFields()) {
    const auto it = tool.find(key);
    if (it == tool.end()) continue;
    ExpectSame(key, it->second, ours(p));
    ++compared;
  }
  for (const auto& [key, ours] : FujiFields()) {
    const auto it = tool.find(key);
    if (it == tool.end()) continue;
    // These tags come from the directory inside the maker note, not from the record's own fields,
    // so they also check that the note was located and parsed.
    ExpectSame(key, it->second, ours(p.ExifMakerNote.IFD()));
    ++compared;
  }
  return compared;
}

// The signature is built with an explicit length of 6, since a plain literal would end at the
// first of its two NUL bytes.
std::string ExifPayload(const std::string& jpeg) { return tiffbuild::JpegApp1(jpeg, std::string("Exif\0\0", 6)); }

}  // namespace

// The same checks run on a little-endian and a big-endian file, so a value read in the wrong byte
// order shows up against exiftool's.
TEST_F(ExifTest, FujifilmExifAndMakerNoteAgreeWithExiftoolInBothByteOrders) {
  REQUIRE_SHARED_TESTDATA();
  if (!tiffbuild::HaveTool("exiftool")) GTEST_SKIP() << "exiftool missing";
  const std::vector<std::filesystem::path> files = {testsupport::SharedDataDir() / "real" / "FujiFilm.jpg",
                                                    testsupport::DataFile("FujiFilm-MM.jpg")};
  for (const auto& file : files) {
    SCOPED_TRACE(file.filename().string());
    const std::string payload = ExifPayload(testsupport::ReadFileBytes(file));
    ASSERT_FALSE(payload.empty());
    TIEMetaParams p;
    ASSERT_EQ(IELoadEXIFFromAPP1(U8(payload), int32_t(payload.size()), p), 1);
    EXPECT_TRUE(p.HasExif);
    EXPECT_EQ(p.ExifMakerNote.DeviceInfo().Header, "FUJIFILM");
    // The note holds one entry more than the 14 tags FujiFields compares.
    EXPECT_EQ(p.ExifMakerNote.IFD().EntryCount, 15);
    bool ok;
    const auto tool = tiffbuild::ExifTool(file.string(), ok);
    ASSERT_TRUE(ok);
    // Proves that the pair really covers both byte orders. Any file other than FujiFilm.jpg is
    // expected to be big-endian, so a file added to the list has to fit this rule or change it.
    EXPECT_EQ(tool.at("File:ExifByteOrder"), file.filename() == "FujiFilm.jpg" ? "II" : "MM");
    // ExifFields has only 42 entries, so 45 cannot be reached without at least three tags from the
    // maker note.
    EXPECT_GE(CompareWithExiftool(tool, p), 45);
    // The thumbnail (old-style JPEG in IFD 1) needs the strip decoder: it is left empty.
    ASSERT_NE(p.ExifThumbnail, nullptr);
    EXPECT_TRUE(p.ExifThumbnail->IsEmpty());
  }
}

// EXIF thumbnails of real camera files are old-style JPEG pages (IFD 1 with
// JPEGInterchangeFormat): each decodes to what djpeg makes of the bytes
// exiftool extracts. FujiFilm's 28-byte "thumbnail" is no JPEG (exiftool warns
// so, djpeg finds it empty): no thumbnail, and no failure of the EXIF block.
TEST_F(ExifTest, OldStyleJpegThumbnailsOfRealFilesAreWhatDjpegDecodes) {
  REQUIRE_SHARED_TESTDATA();
  if (!tiffbuild::HaveTool("exiftool") || !tiffbuild::HaveTool("djpeg")) GTEST_SKIP() << "exiftool or djpeg missing";
  const struct {
    const char* file;
    bool decodable;
  } rows[] = {
      {"02-super-mario.jps", true}, {"Panasonic-DMC-GX8.mpo", true}, {"frozenpond.mpo", true},
      {"sugarshack.mpo", true},     {"FujiFilm.jpg", false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.file);
    const std::filesystem::path file = testsupport::SharedDataDir() / "real" / row.file;
    bool ok = false;
    const std::string thumb =
        tiffbuild::RunCommand("exiftool -b -ThumbnailImage " + testsupport::ShellQuote(file.string()), ok);
    ASSERT_TRUE(ok);
    // Data that djpeg cannot turn into a picture gives an empty raster, which serves below as the
    // sign that there is no thumbnail to expect.
    const testsupport::Raster truth = testsupport::DjpegBytes(thumb);
    // Checks the table itself against djpeg before our reader is judged by it, so a wrong flag or
    // a changed sample file fails here and not as a reader error.
    ASSERT_EQ(truth.Empty(), !row.decodable) << "djpeg on the extracted thumbnail";

    const std::string payload = ExifPayload(testsupport::ReadFileBytes(file));
    ASSERT_FALSE(payload.empty());
    TIEMetaParams p;
    ASSERT_EQ(IELoadEXIFFromAPP1(U8(payload), int32_t(payload.size()), p), 1);
    EXPECT_TRUE(p.HasExif);
    ASSERT_NE(p.ExifThumbnail, nullptr);
    if (!row.decodable) {
      EXPECT_TRUE(p.ExifThumbnail->IsEmpty());
      // Without pixels on either side there is nothing left to compare for this row.
      continue;
    }
    ASSERT_FALSE(p.ExifThumbnail->IsEmpty());
    const testsupport::Raster got = testsupport::RasterOfBitmap(*p.ExifThumbnail);
    // Width and height are compared apart from the sample count, which would be the same for a
    // picture with its sides swapped.
    ASSERT_EQ(got.width, truth.width);
    ASSERT_EQ(got.height, truth.height);
    // Equal sizes keep the index into truth in range in the loop below. The pixel format is
    // printed because another number of channels is a likely cause of a mismatch.
    ASSERT_EQ(got.pixels.size(), truth.pixels.size()) << "pixel format " << int(p.ExifThumbnail->GetPixelFormat());
    size_t wrong = 0;
    // Each differing sample adds 1, so a failure reports one number instead of printing two whole
    // pictures.
    for (size_t i = 0; i < got.pixels.size(); ++i) wrong += got.pixels[i] != truth.pixels[i];
    EXPECT_EQ(wrong, 0u) << "samples that differ from djpeg's";
  }
}

TEST_F(ExifTest, SavedExifBlockIsReadBackByExiftoolAndByTheReader) {
  REQUIRE_SHARED_TESTDATA();
  if (!tiffbuild::HaveTool("exiftool")) GTEST_SKIP() << "exiftool missing";
  const std::string payload = ExifPayload(testsupport::ReadFileBytes(testsupport::SharedDataDir() / "real" / "FujiFilm.jpg"));
  TIEMetaParams p;
  ASSERT_EQ(IELoadEXIFFromAPP1(U8(payload), int32_t(payload.size()), p), 1);
  // The edits add text, signed, fractional and GPS values to a record read from a camera file. The
  // umlauts lie outside ASCII, so title and comment match only if the writer encodes them as
  // exiftool and the reader expect.
  p.ExifArtist = "A. Person";
  p.ExifXPTitle = "Titel ä";
  p.ExifUserComment = "hello ü";
  // A negative value needs a signed rational in the file; written as unsigned it would come back
  // as a huge positive number.
  p.SetExifExposureBiasValue(-0.7);
  p.SetExifExposureTime(1.0 / 250);
  p.ExifGPSVersionID = "2.2.0.0";
  p.ExifGPSLatitudeRef = "N";
  // Degrees, minutes and seconds: the comparison sees 47 + 30/60 = 47.5 here and 8 + 15/60 = 8.25
  // for the longitude.
  p.ExifGPSLatitude = {47, 30, 0};
  p.ExifGPSLongitudeRef = "E";
  p.ExifGPSLongitude = {8, 15, 0};
  p.ExifGPSAltitudeRef = "0";
  p.ExifGPSAltitude = 412.5;

  const std::vector<uint8_t> block = IESaveEXIFToBuffer(p, true);
  // 14 bytes are the 6-byte signature and the 8-byte TIFF header, so a longer block has something
  // behind them. The check also makes the 10-byte read on the next line valid.
  ASSERT_GT(block.size(), 14u);
  EXPECT_EQ(std::string(block.begin(), block.begin() + 10), std::string("Exif\0\0II\x2A\0", 10));

  const std::string jpeg = testsupport::ReadFileBytes(testsupport::SharedDataDir() / "real" / "testorig.jpg");
  testsupport::TempDir dir;
  // 0xE1 is the APP1 marker. The block already starts with the EXIF signature, so it goes in as
  // the segment's content unchanged.
  testsupport::WriteFileBytes(dir / "exif.jpg", tiffbuild::InsertMarker(jpeg, 0xE1, std::string(block.begin(), block.end())));
  bool ok;
  const auto tool = tiffbuild::ExifTool((dir / "exif.jpg").string(), ok);
  ASSERT_TRUE(ok);
  // gtest evaluates the message only when the check fails, so at() is not called on a missing key
  // when there is no warning.
  EXPECT_EQ(tool.count("ExifTool:Warning"), 0u) << tool.at("ExifTool:Warning");
  EXPECT_GE(CompareWithExiftool(tool, p), 45);
  // Checked by hand because the forms differ: the record holds the version with dots, exiftool
  // prints it with blanks.
  EXPECT_EQ(tool.at("GPS:GPSVersionID"), "2 2 0 0");

  TIEMetaParams back;
  ASSERT_EQ(IELoadEXIFFromAPP1(block.data(), int32_t(block.size()), back), 1);
  // Here tool describes the saved file, not the camera's, so writer, exiftool and reader must all
  // agree on the edited values.
  EXPECT_GE(CompareWithExiftool(tool, back), 45);
  EXPECT_EQ(back.ExifTags.size(), p.ExifTags.size());
}

// A thumbnail the saver writes back is what exiftool finds and djpeg decodes:
// our reader gives the same samples, and the picture is still the camera's.
TEST_F(ExifTest, SavedThumbnailIsWhatDjpegDecodesOfExiftoolsExtraction) {
  REQUIRE_SHARED_TESTDATA();
  if (!tiffbuild::HaveTool("exiftool") || !tiffbuild::HaveTool("djpeg")) GTEST_SKIP() << "exiftool or djpeg missing";
  const std::string payload =
      ExifPayload(testsupport::ReadFileBytes(testsupport::SharedDataDir() / "real" / "Panasonic-DMC-GX8.mpo"));
  TIEMetaParams p;
  ASSERT_EQ(IELoadEXIFFromAPP1(U8(payload), int32_t(payload.size()), p), 1);
  ASSERT_TRUE(p.ExifThumbnail && !p.ExifThumbnail->IsEmpty());
  const testsupport::Raster original = testsupport::RasterOfBitmap(*p.ExifThumbnail);

  // The saver has to encode the thumbnail again from its bitmap, so the result is held to the
  // original's size and to a tolerance, not to its exact samples.
  const std::vector<uint8_t> block = IESaveEXIFToBuffer(p, true);
  const std::string jpeg = testsupport::ReadFileBytes(testsupport::SharedDataDir() / "real" / "testorig.jpg");
  testsupport::TempDir dir;
  testsupport::WriteFileBytes(dir / "exif.jpg", tiffbuild::InsertMarker(jpeg, 0xE1, std::string(block.begin(), block.end())));
  bool ok = false;
  const std::string thumb =
      tiffbuild::RunCommand("exiftool -b -ThumbnailImage " + testsupport::ShellQuote((dir / "exif.jpg").string()), ok);
  ASSERT_TRUE(ok);
  const testsupport::Raster truth = testsupport::DjpegBytes(thumb);
  ASSERT_EQ(truth.width, original.width);
  ASSERT_EQ(truth.height, original.height);

  TIEMetaParams back;
  ASSERT_EQ(IELoadEXIFFromAPP1(block.data(), int32_t(block.size()), back), 1);
  ASSERT_TRUE(back.ExifThumbnail && !back.ExifThumbnail->IsEmpty());
  // Exact equality is right here, since reader and djpeg decode the same saved JPEG bytes.
  EXPECT_EQ(testsupport::RasterOfBitmap(*back.ExifThumbnail).pixels, truth.pixels);
  // Encoded once more, the picture stays close to the camera's own.
  ASSERT_EQ(truth.pixels.size(), original.pixels.size());
  double error = 0;
  for (size_t i = 0; i < truth.pixels.size(); ++i) error += std::abs(int(truth.pixels[i]) - int(original.pixels[i]));
  // The bound is the mean absolute difference per sample: 57600 samples, a 160 x 120 RGB picture,
  // may differ by less than 230400 in total.
  EXPECT_LT(error / double(truth.pixels.size()), 4.0);
}

// The result tells two kinds of bad input apart. 0 means the payload is not taken as EXIF and the
// record stays as it was; 1 means it is taken, even if the TIFF structure behind the signature is
// broken, and then the thumbnail object exists but is empty.
TEST_F(ExifTest, MalformedApp1Payloads) {
  struct Case {
    const char* name;
    std::string payload;
    int32_t result;
  };
  auto exif = [](const std::string& tiff) { return std::string("Exif\0\0", 6) + tiff; };
  Builder loop(true);
  // IFD 0 (after its 5-byte Make text, at 14) whose Exif pointer is IFD 0 itself, and a
  // maker note claiming 2 GB.
  loop.SetFirstIFD(loop.AddIFD({loop.Ascii(271, "Make"), loop.Long(34665, {14}), loop.Raw(37500, 7, 0x7FFFFFF0, 8)}));
  // Bytes 4 to 7 hold the big-endian offset of IFD 0, and byte 7 is its low byte. The 8-byte
  // header and the 5 bytes of "Make" with its NUL end at 13, which is padded to 14. If the builder
  // placed the directory elsewhere, the pointer of 14 would no longer loop and the case would test
  // something else.
  ASSERT_EQ(uint8_t(loop.Bytes()[7]), 14);
  Builder farExif(false);
  // Tags 34665 and 34853 point to the Exif and GPS directories. The first offset still fits a
  // signed 32-bit integer, the second does not and would turn into -16, so both ways of missing
  // the end are tried.
  farExif.SetFirstIFD(farExif.AddIFD({farExif.Long(34665, {0x7FFFFFF0}), farExif.Long(34853, {0xFFFFFFF0})}));
  // Payloads with NUL bytes are given explicit lengths. The signature alone is cut to 5 of its 6
  // bytes, and "MM" with offset 0x7F000000 is a valid 8-byte header whose directory lies far
  // outside the data.
  const std::vector<Case> cases = {
      {"not EXIF", std::string(40, 'x'), 0},
      {"only the signature", std::string("Exif\0", 5), 0},
      {"signature and no TIFF header", exif("II"), 0},
      {"a header that is not TIFF", exif("garbage bytes here"), 1},
      {"IFD 0 beyond the end", exif(std::string("MM\0\x2A\x7F\0\0\0", 8)), 1},
      {"pointers that loop and a note larger than everything", exif(loop.Bytes()), 1},
      {"sub-IFDs beyond the end", exif(farExif.Bytes()), 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TIEMetaParams p;
    // A marker value: if a rejected payload touched the record, it would be gone.
    p.ExifMake = "before";
    EXPECT_EQ(IELoadEXIFFromAPP1(U8(c.payload), int32_t(c.payload.size()), p), c.result);
    if (c.result == 0) {
      EXPECT_EQ(p.ExifMake, "before");
      EXPECT_FALSE(p.HasExif);
    } else {
      EXPECT_TRUE(p.HasExif);
      ASSERT_NE(p.ExifThumbnail, nullptr);
      EXPECT_TRUE(p.ExifThumbnail->IsEmpty());
    }
  }
}

TEST_F(ExifTest, TiffStreamsInsideLargerFiles) {
  if (!tiffbuild::HaveTool("exiftool")) GTEST_SKIP() << "exiftool missing";
  const std::string tiff = testsupport::ReadFileBytes(testsupport::DataFile("exif_gps.tif"));
  bool ok;
  const auto tool = tiffbuild::ExifTool(testsupport::DataFile("exif_gps.tif").string(), ok);
  ASSERT_TRUE(ok);

  // A camera file with the TIFF structure 100 bytes in: found, then read from there.
  auto s = StreamOf(std::string(100, '.') + tiff);
  TIEBufferedReadStream buffered(*s, 4096);
  EXPECT_EQ(IEFindTIFFHeaderInStream(buffered), 100);
  // The load starts at the stream's current position, so offsets inside the TIFF count from byte
  // 100. That is why the values can be compared with what exiftool reads from the bare file.
  buffered.Seek(100, soBeginning);
  TIEMetaParams p;
  ASSERT_EQ(IELoadEXIFFromTIFFStream(buffered, p), 1);
  // The load must leave the stream where it found it, so that a caller can go on reading from the
  // same place.
  EXPECT_EQ(buffered.Position(), 100);
  EXPECT_TRUE(p.HasExif);
  EXPECT_GE(CompareWithExiftool(tool, p), 20);
  EXPECT_EQ(p.ExifUserCommentCode, std::string("ASCII\0\0\0", 8));
  EXPECT_EQ(p.ExifGPSVersionID, "2.2.0.0");
  // The raw-file rule takes the first page that is not black: here the page
  // itself, as stored (no orientation applied). Pillow shows it turned
  // upright for its Orientation 6: stored pixel (x, y) is its (H - 1 - y, x).
  if (testsupport::HavePil()) {
    const testsupport::PilPicture page = testsupport::PilDecodeFiles({testsupport::DataFile("exif_gps.tif")})[0];
    ASSERT_TRUE(page.ok) << page.error;
    // Width and height are swapped on purpose, since Pillow's page is the turned one: its 2 x 3 is
    // 3 x 2 as stored.
    const int32_t w = page.height, h = page.width;
    ASSERT_EQ(p.ExifThumbnail->GetWidth(), w);
    ASSERT_EQ(p.ExifThumbnail->GetHeight(), h);
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x) {
        const TRGB c = p.ExifThumbnail->GetPixel24(x, y);
        // With w = 3 and h = 2, stored pixel (0, 0) is found at (1, 0) of Pillow's page and stored
        // pixel (2, 1) at (0, 2).
        const uint8_t* e = page.Rgba(h - 1 - y, x);
        // Pillow's samples come red first, while TRGB is filled blue first, hence the reversed
        // indices.
        EXPECT_EQ((TRGB{e[2], e[1], e[0]}), c) << x << "," << y;
      }
  } else {
    // Without Pillow there is no reference for the pixels, so only the presence of a picture is
    // checked.
    EXPECT_FALSE(p.ExifThumbnail->IsEmpty());
  }

  // The full reader on the record itself.
  auto whole = StreamOf(tiff);
  TIEMetaParams q;
  ASSERT_EQ(IEReadTIFFIntoParams(*whole, q), 1);
  EXPECT_EQ(whole->Position(), 0);
  EXPECT_EQ(q.Width, 3);
  EXPECT_EQ(q.Height, 2);
  // The orientation is reported as a tag only; the width and height above are those of the stored,
  // unturned page.
  EXPECT_EQ(q.TIFFOrientation(), 6);
  EXPECT_GE(CompareWithExiftool(tool, q), 20);
}

TEST_F(ExifTest, WriterWithoutExifWritesDescriptionAndResolution) {
  TIEMetaParams p;
  p.TIFFImageDescription = "a picture";
  p.SetDpiX(150);
  p.SetDpiY(75);
  TMemoryStream out;
  std::atomic<bool> aborting{false};
  TIECodecProgress progress;
  // The writer reports failure through this pointer, so the flag must outlive both writes below.
  progress.Aborting = &aborting;
  // A null bitmap asks for a file of tags without a picture, which succeeds. It is not the same as
  // the empty bitmap at the end of the test.
  EXPECT_EQ(WriteTIFFStream(out, false, nullptr, p, progress), 1);
  EXPECT_FALSE(aborting);
  const std::string bytes = tiffbuild::BytesOf(out);
  ASSERT_EQ(bytes.substr(0, 4), std::string("II\x2A\0", 4));
  TTIFFDirectory d;
  // The directory keeps the stream, and the getters below take only the directory, so out has to
  // stay alive and unchanged until they are done.
  d.Stream = &out;
  int32_t pages;
  // Joins the two low bytes of the little-endian offset at byte 4, which is enough for an offset
  // below 65536. The check for "II" above is what makes this byte order right.
  ASSERT_TRUE(TIFFReadIFD(0, uint8_t(bytes[4]) | (uint8_t(bytes[5]) << 8), d, pages));
  EXPECT_EQ(pages, 1);
  // Exactly the four tags read below: description, both resolutions and their unit. An extra tag
  // written for a missing picture would fail here.
  EXPECT_EQ(d.EntryCount, 4);
  EXPECT_EQ(TIFFGetString(d, 270, true), "a picture");
  EXPECT_DOUBLE_EQ(TIFFGetRational(d, 282, 0), 150);
  EXPECT_DOUBLE_EQ(TIFFGetRational(d, 283, 0), 75);
  // Unit 2 is the inch, so the 150 and 75 above are the dots per inch that were set.
  EXPECT_EQ(TIFFGetInteger(d, 296, 0), 2);

  // A bitmap without pixels is refused, with the abort flag.
  TIEBitmap bitmap;
  // The flag was still false after the first write, so finding it true afterwards shows that this
  // call raised it.
  EXPECT_EQ(WriteTIFFStream(out, false, &bitmap, p, progress), 0);
  EXPECT_TRUE(aborting);
}
