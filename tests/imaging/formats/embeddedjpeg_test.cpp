// A JPEG inside another file, loaded through the load-and-save component as
// the viewer loads it. Where the JPEG is the picture (a DICOM frame, BMP's
// compression 4, a TIFF page's JPEG data), a refusal keeps the JPEG reader's
// reason in the load's message, in the format's own words around it, and its
// kind: work its bytes cannot pay for, or libjpeg's own failure as djpeg
// names it. Where the JPEG is a thumbnail the format can do without (PSD's
// resource 1036, an EXIF thumbnail), the picture loads without it. An
// ordinary JPEG loads as djpeg decodes it everywhere.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "imaging/core/iebitmap.h"
#include "imaging/io/ieprogress.h"
#include "imaging/io/ioparams.h"
#include "imaging/io/vovideriocomp.h"
#include "tests/imaging/formats/bmptest.h"
#include "tests/imaging/formats/dicomtest.h"
#include "tests/imaging/formats/tiffbuilder.h"
#include "tests/support/imaging/raster_bitmap.h"
#include "tests/support/jpeg_many_scans.h"
#include "tests/support/jpeg_oracle.h"
#include "tests/support/testsupport.h"

namespace {

namespace fs = std::filesystem;
using testsupport::Raster;
using testsupport::TempDir;

std::string Q(const fs::path& p) { return testsupport::ShellQuote(p.string()); }

bool HaveTools(std::initializer_list<const char*> tools) {
  return std::all_of(tools.begin(), tools.end(), [](const char* t) { return testsupport::HaveTool(t); });
}

// ---- the JPEGs

struct Jpeg {
  std::string bytes;
  int32_t width = 0, height = 0;
  // The DICOM transfer syntax of its coding process.
  std::string syntax;
  int64_t scans = 0;  // as djpeg counts them, where they are many
};

// cjpeg's progressive coding of a textured picture.
Jpeg Ordinary(int32_t width, int32_t height) {
  return {testsupport::Cjpeg(testsupport::TexturedRaster(width, height, 3), {"-progressive"}), width, height,
          "1.2.840.10008.1.2.4.55"};
}

// Thousands of end-of-band scans more than their bytes pay for.
Jpeg ManyScans(int32_t width, int32_t height, int32_t extraScans) {
  const testsupport::ManyScansJpeg m = testsupport::MakeManyScansJpeg(width, height, 3, extraScans);
  return {m.bytes, width, height, "1.2.840.10008.1.2.4.55", m.scans};
}

// A baseline coding whose frame header claims 12-bit samples, which libjpeg
// (8-bit) refuses, as it refuses the 12-bit data of extended DICOM frames.
Jpeg TwelveBits(int32_t width, int32_t height) {
  std::string b = testsupport::Cjpeg(testsupport::TexturedRaster(width, height, 3));
  const size_t sof = b.find("\xFF\xC0");
  if (sof != std::string::npos) b[sof + 4] = 12;
  return {b, width, height, "1.2.840.10008.1.2.4.51"};
}

// djpeg's words for a JPEG it refuses, as the JPEG reader words them.
std::string DjpegRefusal(const std::string& jpeg) {
  TempDir dir;
  const fs::path file = dir.Write("in.jpg", jpeg);
  int status = 0;
  std::string said = testsupport::RunCommand("djpeg " + Q(file) + " 2>&1 >/dev/null", &status);
  if (status == 0) return "djpeg decodes it";
  while (!said.empty() && (said.back() == '\n' || said.back() == '\r')) said.pop_back();
  return "JPEG: " + said;
}

// The JPEG data from its start to its end-of-image marker: what a refusal's
// byte count covers, without the padding a container adds.
std::string ToEnd(const std::string& data) {
  const size_t end = data.rfind("\xFF\xD9");
  return end == std::string::npos ? data : data.substr(0, end + 2);
}

// ---- the files that hold a JPEG as their picture

struct Held {
  std::string file;
  std::string jpeg;  // the JPEG as the file holds it
};

// img2dcm's file of one frame, and the frame as dcmtk gives it back.
Held DicomByImg2dcm(const Jpeg& j, const TempDir& dir) {
  const fs::path in = dir.Write("in.jpg", j.bytes), out = dir / "img2dcm.dcm", items = dir / "items";
  fs::create_directories(items);
  testsupport::RunCommand("img2dcm " + Q(in) + " " + Q(out) + " 2>&1");
  testsupport::RunCommand("dcmdump +W " + Q(items) + " " + Q(out) + " > /dev/null 2>&1");
  // Item 0 is the empty offset table, item 1 the frame.
  return {testsupport::ReadFileBytes(out), ToEnd(testsupport::ReadFileBytes(items / "img2dcm.dcm.1.raw"))};
}

// Three frames behind an offset table: two ordinary ones, then the JPEG.
// dcmtk, which lists each item it finds, is the check that the file is well
// formed: its fourth item is the JPEG.
Held DicomThirdFrame(const Jpeg& j, const TempDir& dir) {
  using namespace dicomtest;
  const Jpeg other = Ordinary(j.width, j.height);
  const auto even = [](std::string s) { return s.size() % 2 ? s + '\0' : s; };
  const std::vector<std::string> frames = {even(other.bytes), even(other.bytes), even(j.bytes)};
  Bytes file = Preamble(j.syntax);
  Append(file, ImageGroup(uint16_t(j.height), uint16_t(j.width), 8, 3, "YBR_FULL_422"));
  Append(file, Element(0x0028, 0x0008, "IS", Text("3")));
  Append(file, Element(0x7FE0, 0x0010, "OB", {}, 0xFFFFFFFF));
  Append(file, Item(0xE000, 12));
  uint32_t offset = 0;
  for (const std::string& f : frames) {
    Put32(file, offset);
    offset += 8 + uint32_t(f.size());
  }
  for (const std::string& f : frames) {
    Append(file, Item(0xE000, uint32_t(f.size())));
    file.insert(file.end(), f.begin(), f.end());
  }
  Append(file, Item(0xE0DD, 0));
  const std::string bytes(file.begin(), file.end());
  const fs::path path = dir.Write("frames.dcm", bytes), items = dir / "items";
  fs::create_directories(items);
  testsupport::RunCommand("dcmdump +W " + Q(items) + " " + Q(path) + " > /dev/null 2>&1");
  return {bytes, ToEnd(testsupport::ReadFileBytes(items / "frames.dcm.3.raw"))};
}

Held BmpCompression4(const Jpeg& j, const TempDir&) {
  bmptest::Bmp b;
  b.width = j.width;
  b.height = j.height;
  b.bits = 0;
  b.compression = 4;
  b.pixels = j.bytes;
  return {b.Bytes(), j.bytes};
}

// A page whose JPEGInterchangeFormat names the whole JPEG (old-style JPEG).
Held TiffOldStyle(const Jpeg& j, const TempDir&) {
  tiffbuild::Builder b(false);
  const uint32_t at = b.Append(j.bytes);
  b.SetFirstIFD(b.AddIFD({b.Long(256, {uint32_t(j.width)}), b.Long(257, {uint32_t(j.height)}), b.Short(258, {8, 8, 8}),
                          b.Short(259, {6}), b.Short(262, {6}), b.Short(277, {3}), b.Long(513, {at}),
                          b.Long(514, {uint32_t(j.bytes.size())})}));
  return {b.Bytes(), j.bytes};
}

// A page of one JPEG-compressed strip.
Held TiffStrip(const Jpeg& j, const TempDir&) {
  tiffbuild::Builder b(false);
  const uint32_t at = b.Append(j.bytes);
  b.SetFirstIFD(b.AddIFD({b.Long(256, {uint32_t(j.width)}), b.Long(257, {uint32_t(j.height)}), b.Short(258, {8, 8, 8}),
                          b.Short(259, {7}), b.Short(262, {6}), b.Long(273, {at}), b.Short(277, {3}),
                          b.Long(278, {uint32_t(j.height)}), b.Long(279, {uint32_t(j.bytes.size())})}));
  return {b.Bytes(), j.bytes};
}

// A page of one JPEG-compressed tile larger than the picture.
Held TiffTile(const Jpeg& j, const TempDir&) {
  tiffbuild::Builder b(false);
  const uint32_t at = b.Append(j.bytes);
  const uint32_t tileW = uint32_t(j.width + 15) / 16 * 16, tileL = uint32_t(j.height + 15) / 16 * 16;
  b.SetFirstIFD(b.AddIFD({b.Long(256, {uint32_t(j.width)}), b.Long(257, {uint32_t(j.height)}), b.Short(258, {8, 8, 8}),
                          b.Short(259, {7}), b.Short(262, {6}), b.Short(277, {3}), b.Long(322, {tileW}),
                          b.Long(323, {tileL}), b.Long(324, {at}), b.Long(325, {uint32_t(j.bytes.size())})}));
  return {b.Bytes(), j.bytes};
}

// An old-style JPEG page whose one strip, with its byte count, is the whole JPEG.
Held TiffOldStyleStrip(const Jpeg& j, const TempDir&) {
  tiffbuild::Builder b(false);
  const uint32_t at = b.Append(j.bytes);
  b.SetFirstIFD(b.AddIFD({b.Long(256, {uint32_t(j.width)}), b.Long(257, {uint32_t(j.height)}), b.Short(258, {8, 8, 8}),
                          b.Short(259, {6}), b.Short(262, {6}), b.Long(273, {at}), b.Short(277, {3}),
                          b.Long(278, {uint32_t(j.height)}), b.Long(279, {uint32_t(j.bytes.size())})}));
  return {b.Bytes(), j.bytes};
}

struct Container {
  const char* name;
  const char* extension;
  std::function<Held(const Jpeg&, const TempDir&)> make;
  int32_t imageIndex;
  // The load's message is before + the JPEG reader's reason + after; for a
  // refusal for work, workBefore + the reason where given: work is no damage.
  const char* before;
  const char* after;
  const char* workBefore = nullptr;
};

const std::vector<Container>& Containers() {
  static const std::vector<Container> containers = {
      {"DICOM by img2dcm", ".dcm", DicomByImg2dcm, 0, "DICOM: frame 1: ", ""},
      {"DICOM, the third of three frames", ".dcm", DicomThirdFrame, 2, "DICOM: frame 3: ", ""},
      {"BMP, compression 4", ".bmp", BmpCompression4, 0,
       "BMP: compression 4 (JPEG): the embedded stream does not decode (", ")"},
      {"TIFF, old-style JPEG", ".tif", TiffOldStyle, 0, "TIFF: the old-style JPEG data does not decode (", ")",
       "TIFF: the old-style JPEG data: "},
      {"TIFF, an old-style JPEG strip", ".tif", TiffOldStyleStrip, 0,
       "TIFF: strip 1 of 1: the JPEG data do not decode (", ")", "TIFF: strip 1 of 1: "},
      {"TIFF, a JPEG strip", ".tif", TiffStrip, 0, "TIFF: strip 1 of 1: the JPEG data do not decode (", ")",
       "TIFF: strip 1 of 1: "},
      {"TIFF, a JPEG tile", ".tif", TiffTile, 0, "TIFF: tile 1 of 1: the JPEG data do not decode (", ")",
       "TIFF: tile 1 of 1: "},
  };
  return containers;
}

struct Loaded {
  TIEBitmap bitmap;
  bool aborted = false;
  std::string message;
  TIEFailure failure;
  bool thumbnailKept = false;
};

// The file loaded as the viewer loads a file: by its extension, through the component.
void Load(const fs::path& path, int32_t imageIndex, Loaded& l, bool thumbnail = false) {
  auto io = TVovidErIO::CreateFromBitmap(&l.bitmap);
  io->Params().SetImageIndex(imageIndex);
  io->Params().SetLoadThumbnail(thumbnail);
  try {
    io->LoadFromFile(path.string());
  } catch (const std::exception&) {
  }
  l.aborted = io->Aborting();
  l.message = io->AbortMessage();
  l.failure = io->AbortFailure();
  l.thumbnailKept = io->Params().ExifThumbnail && !io->Params().ExifThumbnail->IsEmpty();
}

bool HaveContainerTools() { return testsupport::HaveJpegTools() && HaveTools({"img2dcm", "dcmdump"}); }

#define REQUIRE_CONTAINER_TOOLS() \
  if (!HaveContainerTools()) GTEST_SKIP() << "cjpeg, djpeg, img2dcm and dcmdump are needed (scripts/setup)"

TEST(EmbeddedJpeg, ARefusalKeepsTheJpegReadersReasonAndKind) {
  REQUIRE_CONTAINER_TOOLS();
  const struct {
    const char* name;
    Jpeg jpeg;
    TIEFailureKind kind;
  } jpegs[] = {
      {"many end-of-band scans", ManyScans(320, 240, 60000), iefWork},
      {"12-bit samples", TwelveBits(40, 30), iefDamaged},
  };
  for (const auto& j : jpegs) {
    ASSERT_FALSE(j.jpeg.bytes.empty()) << j.name;
    for (const Container& c : Containers()) {
      SCOPED_TRACE(std::string(c.name) + ", " + j.name);
      TempDir dir;
      const Held held = c.make(j.jpeg, dir);
      ASSERT_FALSE(held.jpeg.empty());
      // The watch names the JPEG's scans and the bytes the file holds of it.
      const std::string reason =
          j.kind == iefWork ? "JPEG: " + testsupport::ManyScansRefusal(j.jpeg.scans, j.jpeg.width, j.jpeg.height,
                                                                       int64_t(held.jpeg.size()))
                            : DjpegRefusal(held.jpeg);
      Loaded l;
      Load(dir.Write(std::string("file") + c.extension, held.file), c.imageIndex, l);
      EXPECT_TRUE(l.aborted);
      EXPECT_EQ(l.message, j.kind == iefWork && c.workBefore ? c.workBefore + reason : c.before + reason + c.after);
      EXPECT_EQ(l.failure.Kind, j.kind);
    }
  }
}

TEST(EmbeddedJpeg, AnOrdinaryJpegLoadsAsDjpegDecodesIt) {
  REQUIRE_CONTAINER_TOOLS();
  const Jpeg jpeg = Ordinary(37, 29);
  for (const Container& c : Containers()) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const Held held = c.make(jpeg, dir);
    const Raster truth = testsupport::DjpegBytes(held.jpeg);
    ASSERT_FALSE(truth.Empty());
    Loaded l;
    Load(dir.Write(std::string("file") + c.extension, held.file), c.imageIndex, l);
    ASSERT_FALSE(l.aborted) << l.message;
    EXPECT_EQ(testsupport::RasterOfBitmap(l.bitmap).pixels, truth.pixels);
  }
}

// ---- thumbnails the format can do without

// hand_thumbnail_8x6.psd with the JPEG of its resource 1036 replaced.
std::string PsdWithThumbnail(const Jpeg& j) {
  const std::string psd = testsupport::ReadFileBytes(testsupport::DataFile("psd/hand_thumbnail_8x6.psd"));
  const auto be32 = [&psd](size_t at) {
    return uint32_t(uint8_t(psd[at])) << 24 | uint32_t(uint8_t(psd[at + 1])) << 16 |
           uint32_t(uint8_t(psd[at + 2])) << 8 | uint32_t(uint8_t(psd[at + 3]));
  };
  const auto put32 = [](std::string& s, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) s += char(v >> shift);
  };
  const size_t resources = 26 + 4 + be32(26), end = resources + 4 + be32(resources);
  std::string kept;
  for (size_t at = resources + 4; at + 12 <= end;) {
    const uint32_t id = uint32_t(uint8_t(psd[at + 4])) << 8 | uint8_t(psd[at + 5]);
    size_t name = uint8_t(psd[at + 6]) + 1;
    name += name % 2;
    const size_t size = be32(at + 6 + name), next = at + 6 + name + 4 + size + size % 2;
    if (id != 1036) kept += psd.substr(at, next - at);
    at = next;
  }
  // JFIF RGB, its size, 24 bits in one plane, then the stream.
  std::string block;
  const uint32_t rowBytes = (uint32_t(j.width) * 24 + 31) / 32 * 4;
  for (uint32_t v :
       {1u, uint32_t(j.width), uint32_t(j.height), rowBytes, rowBytes * uint32_t(j.height), uint32_t(j.bytes.size())})
    put32(block, v);
  block += std::string("\0\x18\0\x01", 4) + j.bytes;
  std::string thumbnail = "8BIM" + std::string("\x04\x0C\0\0", 4);
  put32(thumbnail, uint32_t(block.size()));
  thumbnail += block;
  if (thumbnail.size() % 2) thumbnail += '\0';
  std::string section;
  put32(section, uint32_t(kept.size() + thumbnail.size()));
  return psd.substr(0, resources) + section + kept + thumbnail + psd.substr(end);
}

// exiftool's EXIF thumbnail in an ordinary JPEG.
std::string JpegWithThumbnail(const Jpeg& j, const std::string& main, const TempDir& dir) {
  const fs::path thumb = dir.Write("thumb.jpg", j.bytes), in = dir.Write("main.jpg", main), out = dir / "exif.jpg";
  testsupport::RunCommand("exiftool -q -q " + Q("-ThumbnailImage<=" + thumb.string()) + " -o " + Q(out) + " " + Q(in) +
                          " 2>&1");
  return testsupport::ReadFileBytes(out);
}

// Asked for the thumbnail, a load whose thumbnail does not decode gives the
// picture the file gives without asking (PSD: its merged image; JPEG: the
// picture djpeg decodes), and keeps no thumbnail; an ordinary thumbnail is
// the picture, as djpeg decodes it.
TEST(EmbeddedJpeg, AThumbnailThatDoesNotDecodeLeavesThePicture) {
  REQUIRE_CONTAINER_TOOLS();
  if (!testsupport::HaveTool("exiftool")) GTEST_SKIP() << "exiftool is needed";
  const std::string main = testsupport::Cjpeg(testsupport::TexturedRaster(48, 32, 3));
  const struct {
    const char* name;
    Jpeg jpeg;
    bool decodes;
  } thumbnails[] = {
      // Small enough for an EXIF segment, and still far more work than its bytes pay for.
      {"many end-of-band scans", ManyScans(160, 120, 4000), false},
      {"12-bit samples", TwelveBits(40, 30), false},
      {"ordinary", Ordinary(40, 30), true},
  };
  for (const auto& t : thumbnails) {
    TempDir dir;
    const struct {
      const char* name;
      std::string file;
      const char* extension;
    } files[] = {
        {"PSD", PsdWithThumbnail(t.jpeg), ".psd"},
        {"JPEG with EXIF", JpegWithThumbnail(t.jpeg, main, dir), ".jpg"},
    };
    for (const auto& f : files) {
      SCOPED_TRACE(std::string(f.name) + ", " + t.name);
      ASSERT_GT(f.file.size(), t.jpeg.bytes.size());
      const fs::path path = dir.Write(std::string("file") + f.extension, f.file);
      Loaded plain, asked;
      Load(path, 0, plain);
      Load(path, 0, asked, true);
      ASSERT_FALSE(plain.aborted) << plain.message;
      EXPECT_FALSE(asked.aborted) << asked.message;
      const Raster picture = testsupport::RasterOfBitmap(asked.bitmap);
      ASSERT_FALSE(picture.pixels.empty());
      EXPECT_EQ(asked.thumbnailKept, t.decodes);
      if (t.decodes) {
        EXPECT_EQ(picture.pixels, testsupport::DjpegBytes(t.jpeg.bytes).pixels);
      } else {
        EXPECT_EQ(picture.pixels, testsupport::RasterOfBitmap(plain.bitmap).pixels);
        EXPECT_EQ(picture.width, f.extension == std::string(".psd") ? 8 : 48);
      }
    }
  }
}

}  // namespace
