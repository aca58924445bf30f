// The DICOM reader against dcmtk: the tag list against dcmdump's listing of
// the same file, the pixels against the stored values that dcmtk decodes
// (dcmdrle, dcmdjpeg, dcmdump +W) with the grey rendering evaluated here, and
// files built byte by byte for what dcmtk does not write and for bad input.
#include "imaging/formats/iedicom.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "imaging/formats/iedicomdict.h"
#include "platform/classes/streams.h"
#include "tests/imaging/formats/dicomtest.h"

namespace {

using namespace dicomtest;
using testsupport::TempDir;

// ---- the dictionary

TEST(DICOMDictionary, SortedWithTheReadersMarkers) {
  const auto table = IEDICOMDictionary();
  for (size_t i = 1; i < table.size(); ++i)
    ASSERT_LT(uint32_t(table[i - 1].Group) << 16 | table[i - 1].Element,
              uint32_t(table[i].Group) << 16 | table[i].Element);
  struct Row {
    uint16_t group, element;
    const char* vr;
  };
  const Row rows[] = {
      {0x0002, 0x0010, "UI"}, {0x0028, 0x0010, "US"}, {0x0028, 0x1050, "DS"}, {0x0008, 0x1140, "SQ"},
      {0x7FE0, 0x0010, "xs"},  // "px"
      {0x0028, 0x0106, "xs"},  // "xs": US or SS
      {0x0028, 0x3006, "xs"},  // "lt"
      {0xFFFE, 0xE000, "!!"}, {0xFFFE, 0xE00D, "!!"}, {0xFFFE, 0xE0DD, "!!"},
      {0x6000, 0x3000, "xs"},  // a range entry, left out
      {0x0009, 0x0010, "xs"},  // private, not in the table
      {0x0000, 0x0000, "UL"}, {0xFFFF, 0xFFFF, "xs"},
  };
  for (const Row& r : rows)
    EXPECT_EQ(IEDICOMLookupVR(r.group, r.element), r.vr) << std::hex << r.group << "," << r.element;
}

// ---- files made by dcmtk

// A 16-bit picture of 7 x 5 signed values from -1000 to 2999.
Bytes SignedPixels(int32_t frames = 1) {
  Bytes b;
  for (int32_t f = 0; f < frames; ++f)
    for (int32_t i = 0; i < 35; ++i) Put16(b, uint16_t(int16_t((i * 97 + f * 1234) % 4000 - 1000)));
  return b;
}

std::string GreyDump(int32_t bits, int32_t pixelRepresentation, const std::string& extra = "",
                     const std::string& photometric = "MONOCHROME2") {
  std::ostringstream s;
  s << "(0002,0010) UI =LittleEndianExplicit\n"
       "(0008,0016) UI =SecondaryCaptureImageStorage\n"
       "(0008,0018) UI [1.2.3.4.5]\n"
       "(0008,0060) CS [OT]\n"
       "(0010,0010) PN [Muster^Erika]\n"
       "(0018,0015) CS [HEAD]\n"
       "(0020,4000) LT [a comment of odd length]\n"
       "(0040,a160) UT [a text value, whose length takes four bytes]\n"
       "(0028,0002) US 1\n"
       "(0028,0004) CS ["
    << photometric << "]\n(0028,0010) US 5\n(0028,0011) US 7\n(0028,0100) US " << bits << "\n(0028,0101) US " << bits
    << "\n(0028,0102) US " << bits - 1 << "\n(0028,0103) US " << pixelRepresentation << "\n"
    << extra;
  return s.str();
}

// dcmdump's listing: tag, VR and the value as printed, for the data set's top level.
struct Listed {
  uint16_t group, element;
  std::string vr, value;
};
std::vector<Listed> Listing(const std::filesystem::path& file) {
  std::vector<Listed> out;
  std::istringstream in(testsupport::RunCommand("dcmdump -Un +L " + Q(file)));
  const std::regex line(R"(^\s*\(([0-9a-f]{4}),([0-9a-f]{4})\) (\S\S) (.*?)\s+#.*$)");
  std::string text;
  while (std::getline(in, text)) {
    std::smatch m;
    // dcmdump marks where it would close a sequence of explicit length; the file has no such element.
    if (!std::regex_match(text, m, line) || text.find("re-encod") != std::string::npos) continue;
    out.push_back({uint16_t(std::stoul(m[1], nullptr, 16)), uint16_t(std::stoul(m[2], nullptr, 16)), m[3], m[4]});
  }
  return out;
}

// A tag record's value in dcmdump's words: text in brackets, numbers for US.
std::string AsListed(const TIEDICOMTagRecord& t, bool big) {
  const std::string vr(t.VR, 2);
  if (vr == "US" && t.Size == 2) {
    const uint16_t v = big ? uint16_t(t.Data[0] << 8 | t.Data[1]) : uint16_t(t.Data[0] | t.Data[1] << 8);
    return std::to_string(v);
  }
  std::string s(t.Data.begin(), t.Data.begin() + t.Size);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.pop_back();
  return "[" + s + "]";
}

class DICOMEncodings : public ::testing::TestWithParam<const char*> {};

TEST_P(DICOMEncodings, TagsMatchDcmdump) {
  REQUIRE_DCMTK();
  TempDir dir;
  const std::string dump = GreyDump(16, 1,
                                    "(0008,1140) SQ (Sequence with undefined length)\n"
                                    "(fffe,e000) na (Item with undefined length)\n"
                                    "(0008,1150) UI [1.2.840.10008.5.1.4.1.1.7]\n"
                                    "(0028,0010) US 99\n"
                                    "(fffe,e00d) na (ItemDelimitationItem)\n"
                                    "(fffe,e0dd) na (SequenceDelimitationItem)\n"
                                    "(0028,1050) DS [40\\50]\n(0028,1051) DS [400\\500]\n");
  // Undefined lengths, so that the sequence and its item are entered.
  auto file = FromDump(dir, "tags", dump, SignedPixels(), "-e");
  const std::string conversion = GetParam();
  if (!conversion.empty()) {
    const auto converted = dir / "converted.dcm";
    RunTool("dcmconv -e " + conversion + " " + Q(file) + " " + Q(converted));
    file = converted;
  }
  const bool big = conversion == "+tb";
  auto r = ReadDICOM(FileBytes(file));
  ASSERT_FALSE(r->outcome.threw);
  ASSERT_FALSE(r->outcome.aborted);
  const std::vector<Listed> listed = Listing(file);
  const TIEDICOMTags& tags = r->params.DICOMTags;
  // Every element, sequences and items included, in the order of the file.
  ASSERT_EQ(tags.Count(), int32_t(listed.size()));
  for (int32_t i = 0; i < tags.Count(); ++i) {
    const TIEDICOMTagRecord& t = tags.GetTag(i);
    const Listed& l = listed[size_t(i)];
    SCOPED_TRACE(l.vr + " " + l.value);
    EXPECT_EQ(t.Group, l.group);
    EXPECT_EQ(t.Element, l.element);
    const std::string vr(t.VR, 2);
    if (l.vr == "na" || l.vr == "pi")
      EXPECT_EQ(vr, "!!");
    else if (!(l.group == 0x7FE0 && l.element == 0x0010))
      EXPECT_EQ(vr, l.vr);
    if (l.vr == "US" || (l.value.size() > 1 && l.value[0] == '[')) EXPECT_EQ(AsListed(t, big && l.group != 2), l.value);
  }
  // The rows inside the sequence describe no picture; the first window values count.
  EXPECT_EQ(r->params.Height, 5);
  EXPECT_EQ(r->params.Width, 7);
  EXPECT_EQ(r->params.BitsPerSample, 16);
  EXPECT_EQ(SamplesOf(r->bitmap),
            Render(StoredValues(dir, file, 2, true), {.centre = 40, .width = 400}, 65535));
}

INSTANTIATE_TEST_SUITE_P(, DICOMEncodings, ::testing::Values("", "+ti", "+tb"), [](const auto& info) {
  const std::string p = info.param;
  return std::string(p.empty() ? "ExplicitLittle" : p == "+ti" ? "ImplicitLittle" : "ExplicitBig");
});

// ---- the grey rendering, case by case

struct RenderRow {
  const char* name;
  std::string modify;  // dcmodify's options: window, rescale, photometric
  Rendering rendering;
  bool isSigned = true;
};

class DICOMRendering : public ::testing::TestWithParam<RenderRow> {};

TEST_P(DICOMRendering, StoredValuesRendered) {
  REQUIRE_DCMTK();
  const RenderRow& row = GetParam();
  TempDir dir;
  const auto file = FromDump(dir, "grey", GreyDump(16, 1), SignedPixels());
  if (!row.modify.empty()) RunTool("dcmodify -nb " + row.modify + " " + Q(file));
  auto r = ReadDICOM(FileBytes(file));
  ASSERT_FALSE(r->outcome.aborted);
  ASSERT_EQ(r->bitmap.GetPixelFormat(), ie16g);
  const auto expected = Render(StoredValues(dir, file, 2, row.isSigned), row.rendering, 65535);
  EXPECT_EQ(SamplesOf(r->bitmap), expected);
}

INSTANTIATE_TEST_SUITE_P(
    , DICOMRendering,
    ::testing::Values(
        RenderRow{"Window40x400", "-i '(0028,1050)=40' -i '(0028,1051)=400'", {.centre = 40, .width = 400}},
        RenderRow{"Window40x400Inverted", "-i '(0028,1050)=40' -i '(0028,1051)=400' -m '(0028,0004)=MONOCHROME1'",
                  {.centre = 40, .width = 400, .monochrome1 = true}},
        RenderRow{"FirstOfSeveralWindows", "-i '(0028,1050)=40\\-200' -i '(0028,1051)=400\\80'",
                  {.centre = 40, .width = 400}},
        RenderRow{"CommaDecimals", "-i '(0028,1050)=40,5' -i '(0028,1051)=399,5'", {.centre = 40.5, .width = 399.5}},
        RenderRow{"CentreZeroIsNoWindow", "-i '(0028,1050)=0' -i '(0028,1051)=400'", {}},
        RenderRow{"RescaleOnly", "-i '(0028,1052)=-100' -i '(0028,1053)=2'", {.slope = 2, .intercept = -100}},
        // Not a number: the starting slope and intercept, not an inverted picture.
        RenderRow{"RescaleNotANumber", "-i '(0028,1052)=abc' -i '(0028,1053)=x'", {}},
        RenderRow{"NoWindowInverted", "-m '(0028,0004)=monochrome1 '", {.monochrome1 = true}},
        // Read as unsigned, the negative values are large ones.
        RenderRow{"UnsignedRepresentation", "-m '(0028,0103)=0'", {}, false}),
    [](const auto& info) { return std::string(info.param.name); });

// Pictures of more samples than their stored values have (a 320 x 240 picture
// of 16 bits uncompressed, one of 40 x 30 of 8 bits in DICOM RLE, which 8-bit
// samples need to be rendered): the rendering is the formula's too, wherever
// lower values raise the running offset (the first sample, the middle, a few
// samples before the end) and with none.
TEST(DICOMLargePictures, RenderedAsTheFormulaSays) {
  struct Case {
    const char* name;
    uint16_t bits;
    bool isSigned;
    Rendering rendering;
    // Samples that are lower than all before them: index, value.
    std::vector<std::pair<int32_t, int32_t>> lows;
    bool flat = false;
  };
  const Case cases[] = {
      {"16 bits, rescaled", 16, true, {.slope = 3, .intercept = -700}, {{0, -20}, {38000, -400}, {76795, -2000}}},
      {"16 bits signed, windowed, inverted", 16, true, {.centre = 300, .width = 900, .monochrome1 = true}, {{5, -300}}},
      {"16 bits unsigned, no rise", 16, false, {.slope = 0.5, .intercept = 10}, {}},
      {"16 bits, all equal", 16, true, {.intercept = -5}, {}, true},
      {"8 bits, rescaled below zero", 8, false, {.slope = 1, .intercept = -60}, {{0, 50}, {600, 20}, {1190, 3}}},
      {"8 bits, inverted", 8, false, {.monochrome1 = true}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const uint16_t columns = c.bits > 8 ? 320 : 40, rows = c.bits > 8 ? 240 : 30;
    const int32_t count = int32_t(columns) * rows;
    std::vector<int32_t> values(static_cast<size_t>(count));
    uint32_t seed = 7;
    for (int32_t k = 0; k < count; ++k) {
      seed = seed * 1103515245u + 12345u;
      const int32_t noise = int32_t(seed >> 16) % (c.bits > 8 ? 1500 : 120);
      values[size_t(k)] = c.flat ? 42 : noise + (c.bits > 8 ? 0 : 60) + (c.isSigned ? 0 : 1);
    }
    for (const auto& [at, v] : c.lows) values[size_t(at)] = v;
    Bytes pixels;
    for (int32_t v : values) {
      if (c.bits > 8)
        Put16(pixels, uint16_t(v));
      else
        pixels.push_back(uint8_t(v));
    }
    Bytes image = ImageGroup(rows, columns, c.bits, 1, c.rendering.monochrome1 ? "MONOCHROME1" : "MONOCHROME2",
                             c.isSigned ? 1 : 0);
    const auto number = [](double v) { return Text(std::to_string(v)); };
    if (c.rendering.centre != -1) {
      Append(image, Element(0x0028, 0x1050, "DS", number(c.rendering.centre)));
      Append(image, Element(0x0028, 0x1051, "DS", number(c.rendering.width)));
    }
    Append(image, Element(0x0028, 0x1052, "DS", number(c.rendering.intercept)));
    Append(image, Element(0x0028, 0x1053, "DS", number(c.rendering.slope)));
    Bytes file;
    if (c.bits > 8) {
      file = Preamble("1.2.840.10008.1.2.1");
      Append(file, image);
      Append(file, Element(0x7FE0, 0x0010, "OW", pixels));
    } else {
      // One segment of literal runs of up to 128 bytes behind the 64-byte header.
      Bytes frame;
      Put32(frame, 1);
      Put32(frame, 64);
      frame.resize(64, 0);
      for (size_t at = 0; at < pixels.size(); at += 128) {
        const size_t n = std::min<size_t>(128, pixels.size() - at);
        frame.push_back(uint8_t(n - 1));
        frame.insert(frame.end(), pixels.begin() + int64_t(at), pixels.begin() + int64_t(at + n));
      }
      file = Encapsulated("1.2.840.10008.1.2.5", image, frame);
    }
    auto r = ReadDICOM(file);
    ASSERT_FALSE(r->outcome.aborted) << r->outcome.message;
    const std::vector<int32_t> expected = Render(values, c.rendering, c.bits > 8 ? 65535 : 255);
    EXPECT_EQ(SamplesOf(r->bitmap), expected);
  }
}

// ---- compressed pixel data against dcmtk's decoding

struct CodecRow {
  const char* name;
  std::string command;  // %in and %out stand for the files
  int32_t bits;
  int32_t pixelRepresentation;
};

Bytes UnsignedPixels8() {
  Bytes b;
  for (int32_t i = 0; i < 35; ++i) b.push_back(uint8_t(i * 7 + 3));
  return b;
}

// Runs a dcmtk command in which %in and %out stand for the files.
void RunCoder(const std::string& command, const std::filesystem::path& in, const std::filesystem::path& out) {
  RunTool(std::regex_replace(std::regex_replace(command, std::regex("%in"), Q(in)), std::regex("%out"), Q(out)));
}

class DICOMCodecs : public ::testing::TestWithParam<CodecRow> {};

TEST_P(DICOMCodecs, MatchDcmtksStoredValues) {
  REQUIRE_DCMTK();
  const CodecRow& row = GetParam();
  TempDir dir;
  const Bytes pixels = row.bits == 8 ? UnsignedPixels8() : SignedPixels();
  const std::string extra = row.bits == 8 ? "" : "(0028,1050) DS [40]\n(0028,1051) DS [400]\n";
  std::string dump = GreyDump(row.bits, row.pixelRepresentation, extra);
  if (row.bits == 8) dump = std::regex_replace(dump, std::regex("OW ="), "OB =");
  const auto source = FromDump(dir, "source", dump, pixels);
  const auto file = dir / "coded.dcm";
  RunCoder(row.command, source, file);
  auto r = ReadDICOM(FileBytes(file));
  ASSERT_FALSE(r->outcome.threw);
  ASSERT_FALSE(r->outcome.aborted);
  const int32_t bytes = row.bits > 8 ? 2 : 1;
  const auto stored = StoredValues(dir, file, bytes, row.pixelRepresentation == 1, 35);
  const Rendering rendering = row.bits == 8 ? Rendering{} : Rendering{.centre = 40, .width = 400};
  EXPECT_EQ(SamplesOf(r->bitmap), Render(stored, rendering, bytes == 2 ? 65535 : 255));
  // Progress: increasing, never twice the same.
  ASSERT_FALSE(r->progress.empty());
  for (size_t i = 1; i < r->progress.size(); ++i) EXPECT_LT(r->progress[i - 1], r->progress[i]);
}

INSTANTIATE_TEST_SUITE_P(
    , DICOMCodecs,
    ::testing::Values(CodecRow{"RLE16", "dcmcrle %in %out", 16, 1}, CodecRow{"RLE8", "dcmcrle %in %out", 8, 0},
                      CodecRow{"Lossless1", "dcmcjpeg +el +sv 1 %in %out", 16, 1},
                      CodecRow{"Lossless2", "dcmcjpeg +el +sv 2 %in %out", 16, 1},
                      CodecRow{"Lossless3", "dcmcjpeg +el +sv 3 %in %out", 16, 1},
                      CodecRow{"Lossless4", "dcmcjpeg +el +sv 4 %in %out", 16, 1},
                      CodecRow{"Lossless5", "dcmcjpeg +el +sv 5 %in %out", 16, 1},
                      CodecRow{"Lossless6", "dcmcjpeg +el +sv 6 %in %out", 16, 1},
                      CodecRow{"Lossless7", "dcmcjpeg +el +sv 7 %in %out", 16, 1},
                      CodecRow{"LosslessSV1", "dcmcjpeg %in %out", 16, 1},
                      CodecRow{"Lossless8Bits", "dcmcjpeg +el +sv 4 %in %out", 8, 0},
                      CodecRow{"Baseline", "dcmcjpeg +eb %in %out", 8, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- frames

Bytes Frames3() { return SignedPixels(3); }

struct FrameRow {
  const char* name;
  std::string command;  // empty: uncompressed
  int32_t index;
  int32_t frame;  // the frame that is read
};

class DICOMFrames : public ::testing::TestWithParam<FrameRow> {};

TEST_P(DICOMFrames, ReadsTheIndexedFrame) {
  REQUIRE_DCMTK();
  const FrameRow& row = GetParam();
  TempDir dir;
  auto file = FromDump(dir, "frames", GreyDump(16, 1, "(0028,0008) IS [3]\n"), Frames3());
  if (!row.command.empty()) {
    const auto coded = dir / "coded.dcm";
    RunCoder(row.command, file, coded);
    file = coded;
  }
  auto r = ReadDICOM(FileBytes(file), row.index);
  ASSERT_FALSE(r->outcome.aborted);
  EXPECT_EQ(r->params.ImageCount(), 3);
  EXPECT_EQ(r->params.ImageIndex(), row.frame);
  EXPECT_EQ(SamplesOf(r->bitmap), Render(StoredValues(dir, file, 2, true, 35, row.frame), {}, 65535));
}

INSTANTIATE_TEST_SUITE_P(, DICOMFrames,
                         ::testing::Values(FrameRow{"Uncompressed0", "", 0, 0}, FrameRow{"Uncompressed1", "", 1, 1},
                                           FrameRow{"UncompressedBeyondLast", "", 7, 2},
                                           FrameRow{"RLEOffsetTable", "dcmcrle %in %out", 2, 2},
                                           FrameRow{"RLEEmptyOffsetTable", "dcmcrle -ot %in %out", 1, 1},
                                           FrameRow{"LosslessEmptyOffsetTable", "dcmcjpeg -ot %in %out", 2, 2},
                                           FrameRow{"LosslessBeyondLast", "dcmcjpeg %in %out", 9, 2}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DICOMFrameCount, MissingFrameCountIsOneAndSetInAParametersOnlyRead) {
  REQUIRE_DCMTK();
  TempDir dir;
  const auto file = FromDump(dir, "one", GreyDump(16, 1), SignedPixels());
  auto r = ReadDICOM(FileBytes(file), 0, true);
  EXPECT_FALSE(r->outcome.aborted);
  EXPECT_EQ(r->params.ImageCount(), 1);
  EXPECT_EQ(r->params.Width, 7);
  EXPECT_EQ(r->params.Height, 5);
  EXPECT_TRUE(r->bitmap.IsEmpty());
  EXPECT_GT(r->params.DICOMTags.Count(), 10);
}

// ---- colour

TEST(DICOMColour, InterleavedAndPlanarGiveTheSamePicture) {
  REQUIRE_DCMTK();
  TempDir dir;
  Bytes interleaved, planar(3 * 35);
  for (int32_t i = 0; i < 35; ++i)
    for (int32_t k = 0; k < 3; ++k) {
      const uint8_t v = uint8_t(i * 7 + k * 80);
      interleaved.push_back(v);
      planar[size_t(k * 35 + i)] = v;
    }
  const auto dumpOf = [](int planarConfiguration) {
    return "(0002,0010) UI =LittleEndianExplicit\n(0008,0016) UI =SecondaryCaptureImageStorage\n"
           "(0008,0018) UI [1.2.3]\n(0028,0002) US 3\n(0028,0004) CS [RGB]\n(0028,0006) US " +
           std::to_string(planarConfiguration) +
           "\n(0028,0010) US 5\n(0028,0011) US 7\n(0028,0100) US 8\n(0028,0101) US 8\n"
           "(0028,0102) US 7\n(0028,0103) US 0\n";
  };
  auto a = ReadDICOM(FileBytes(FromDump(dir, "interleaved", dumpOf(0), interleaved)));
  auto b = ReadDICOM(FileBytes(FromDump(dir, "planar", dumpOf(1), planar)));
  const std::vector<int32_t> expected(interleaved.begin(), interleaved.end());
  EXPECT_EQ(SamplesOf(a->bitmap), expected);
  EXPECT_EQ(SamplesOf(b->bitmap), expected);
}

TEST(DICOMColour, PaletteThroughTheLookupTables) {
  // 256-entry tables; the green one is short and reads as 0 past its end.
  Bytes red, green, blue;
  for (int32_t i = 0; i < 256; ++i) {
    Put16(red, uint16_t(i * 257));
    Put16(blue, uint16_t((255 - i) * 257));
  }
  for (int32_t i = 0; i < 4; ++i) Put16(green, uint16_t(0xFFFF));
  Bytes file = Preamble("1.2.840.10008.1.2.1");
  Append(file, ImageGroup(1, 6, 8, 1, "PALETTE COLOR"));
  Append(file, Element(0x0028, 0x1201, "OW", red));
  Append(file, Element(0x0028, 0x1202, "OW", green));
  Append(file, Element(0x0028, 0x1203, "OW", blue));
  Append(file, Element(0x7FE0, 0x0010, "OW", {0, 1, 3, 4, 200, 255}));
  auto r = ReadDICOM(file);
  ASSERT_FALSE(r->outcome.aborted);
  EXPECT_EQ(SamplesOf(r->bitmap), (std::vector<int32_t>{0, 255, 255, 1, 255, 254, 3, 255, 252, 4, 0, 251, 200, 0,
                                                         55, 255, 0, 0}));
}

// ---- files built byte by byte

TEST(DICOMParser, FileWithoutPreambleFromItsFirstByte) {
  Bytes file = Element(0x0008, 0x0060, "CS", Text("OT"));
  Append(file, ImageGroup(2, 2, 8));
  Append(file, Element(0x7FE0, 0x0010, "OW", {10, 20, 30, 40}));
  auto r = ReadDICOM(file);
  ASSERT_FALSE(r->outcome.aborted);
  EXPECT_EQ(r->params.DICOMTags.GetTag(0).Group, 0x0008);
  // Uncompressed 8-bit grey is taken as stored.
  EXPECT_EQ(SamplesOf(r->bitmap), (std::vector<int32_t>{10, 20, 30, 40}));
  EXPECT_TRUE(IsDICOMStream(*std::make_unique<TBytesStream>(Preamble("1.2.840.10008.1.2.1"))));
}

TEST(DICOMParser, Packed12BitSamples) {
  // Two samples in three bytes: 0xABC and 0x123, then 0x456 and 0x789.
  Bytes file = Preamble("1.2.840.10008.1.2.1");
  Append(file, ImageGroup(2, 2, 12));
  Append(file, Element(0x7FE0, 0x0010, "OW", {0xBC, 0x3A, 0x12, 0x56, 0x94, 0x78}));
  auto r = ReadDICOM(file);
  ASSERT_FALSE(r->outcome.aborted);
  const std::vector<int32_t> values = {0xABC, 0x123, 0x456, 0x789};
  EXPECT_EQ(SamplesOf(r->bitmap), Render(values, {}, 65535));

  // Rows of an odd width, so that pairs run across rows, over many bands of
  // the data; an odd count of samples leaves the last byte half used.
  const int32_t w = 301, h = 437;
  std::vector<int32_t> many;
  Bytes packed;
  for (int32_t i = 0; i < w * h; ++i) many.push_back((i * 2731 + 5) & 0xFFF);
  for (size_t i = 0; i < many.size(); i += 2) {
    const uint32_t a = uint32_t(many[i]), b = i + 1 < many.size() ? uint32_t(many[i + 1]) : 0;
    packed.push_back(uint8_t(a));
    packed.push_back(uint8_t(a >> 8 | (b & 0xF) << 4));
    if (i + 1 < many.size()) packed.push_back(uint8_t(b >> 4));
  }
  if (packed.size() % 2) packed.push_back(0);
  Bytes big = Preamble("1.2.840.10008.1.2.1");
  Append(big, ImageGroup(uint16_t(h), uint16_t(w), 12));
  Append(big, Element(0x7FE0, 0x0010, "OW", packed));
  auto m = ReadDICOM(big);
  ASSERT_FALSE(m->outcome.aborted);
  EXPECT_EQ(SamplesOf(m->bitmap), Render(many, {}, 65535));
}

TEST(DICOMParser, IsDICOMStreamPutsThePositionBack) {
  for (const Bytes& bytes : {Preamble("1.2.840.10008.1.2"), Bytes(100, 0), Bytes(200, 'x')}) {
    TBytesStream s(bytes);
    s.SetPosition(0);
    const bool expected = bytes.size() > 132 && bytes[128] == 'D';
    EXPECT_EQ(IsDICOMStream(s), expected);
    EXPECT_EQ(s.Position(), 0);
  }
}

TEST(DICOMRLE, UnpacksPackBits) {
  struct Row {
    const char* name;
    Bytes in;
    int32_t count;
    Bytes out;
    int32_t consumed;
  };
  const Row rows[] = {
      {"Literal", {2, 'a', 'b', 'c'}, 3, {'a', 'b', 'c'}, 4},
      {"Repeat", {uint8_t(-3), 'x'}, 4, {'x', 'x', 'x', 'x'}, 2},
      {"Minus128Skipped", {0x80, 0, 'q', 0x80, uint8_t(-1), 'r'}, 3, {'q', 'r', 'r'}, 6},
      {"RunPastTheBuffer", {uint8_t(-127), 'z'}, 5, {'z', 'z', 'z', 'z', 'z'}, 2},
      {"LiteralPastTheBuffer", {5, 1, 2, 3, 4, 5, 6, 9}, 3, {1, 2, 3}, 7},
      {"StreamEndsFirst", {3, 1, 2}, 4, {1, 2, 0, 0}, 3},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TBytesStream s(row.in);
    s.SetPosition(0);
    Bytes out(size_t(row.count) + 4, 0xEE);  // guard bytes must stay
    out.resize(size_t(row.count));
    Bytes dest(size_t(row.count) + 4, 0);
    std::fill(dest.begin() + row.count, dest.end(), 0xEE);
    EXPECT_EQ(UnpackDICOMRLE(s, dest.data(), row.count), row.consumed);
    EXPECT_EQ(Bytes(dest.begin(), dest.begin() + row.count), row.out);
    EXPECT_EQ(Bytes(dest.begin() + row.count, dest.end()), Bytes(4, 0xEE));
  }
}

// An RLE file of one 2 x 2 8-bit frame from the segment bytes.
Bytes RLEFile(uint32_t segments, const Bytes& segment, uint32_t offset = 64) {
  Bytes frame;
  Put32(frame, segments);
  Put32(frame, offset);
  frame.resize(64, 0);
  Append(frame, segment);
  Bytes file = Preamble("1.2.840.10008.1.2.5");
  Append(file, ImageGroup(2, 2, 8));
  Append(file, Element(0x7FE0, 0x0010, "OB", {}, 0xFFFFFFFF));
  Append(file, Item(0xE000, 0));
  Append(file, Item(0xE000, uint32_t(frame.size())));
  Append(file, frame);
  Append(file, Item(0xE0DD, 0));
  return file;
}

TEST(DICOMRLE, HeaderByteMinus128AndStretch) {
  auto r = ReadDICOM(RLEFile(1, {0x80, 3, 10, 20, 30, 40}));
  ASSERT_FALSE(r->outcome.aborted);
  EXPECT_EQ(SamplesOf(r->bitmap), Render({10, 20, 30, 40}, {}, 255));
}

// ---- bad input: the abort flag or partial rows, never a crash or a hang

Bytes Nested(int32_t depth) {
  Bytes file = Preamble("1.2.840.10008.1.2.1");
  for (int32_t i = 0; i < depth; ++i) {
    Append(file, Element(0x0008, 0x1140, "SQ", {}, 0xFFFFFFFF));
    Append(file, Item(0xE000, 0xFFFFFFFF));
  }
  return file;
}

Bytes WithImage(Bytes file, const Bytes& image, const Bytes& pixels) {
  Append(file, image);
  Append(file, Element(0x7FE0, 0x0010, "OW", pixels));
  return file;
}

TEST(DICOMBadInput, EndsInAbortOrPartialRows) {
  struct Row {
    const char* name;
    Bytes file;
    bool aborts;
    bool hasPicture;
  };
  Bytes unterminated = Preamble("1.2.840.10008.1.2.1");
  Append(unterminated, {0x02, 0x00, 0x10, 0x00, 'U', 'I', 0x09, 0x00, '1', '.', '2'});
  Bytes badVR = Preamble("1.2.840.10008.1.2.1");
  // Read as implicit: a 4-byte length of 35 and 35 bytes of value.
  Append(badVR, {0x08, 0x00, 0x60, 0x00, '#', 0x00, 0x00, 0x00});
  Append(badVR, Bytes(35, '#'));
  Append(badVR, ImageGroup(1, 2, 8));
  Append(badVR, Element(0x7FE0, 0x0010, "OW", {1, 2}));
  Bytes pastEnd = Preamble("1.2.840.10008.1.2.1");
  Append(pastEnd, Element(0x0008, 0x1030, "UT", {'a', 'b'}, 0x7FFFFFF0));
  Bytes undefinedOutside = Preamble("1.2.840.10008.1.2.1");
  Append(undefinedOutside, Element(0x0009, 0x0010, "OB", {}, 0xFFFFFFFF));
  Bytes shortPixels = WithImage(Preamble("1.2.840.10008.1.2.1"), ImageGroup(4, 4, 16), {1, 2, 3, 4});
  Bytes mpeg = WithImage(Preamble("1.2.840.10008.1.2.4.100"), ImageGroup(1, 2, 8), {1, 2});
  const Row rows[] = {
      {"NestedTooDeep", Nested(1000), true, false},
      // A data set that ends before its pixel data holds no picture: the read fails.
      {"NestedWithinTheLimit", WithImage(Nested(10), {}, {}), true, false},
      {"TransferSyntaxWithoutTerminator", unterminated, true, false},
      {"VRNotLetters", badVR, false, true},
      {"LengthPastTheEnd", pastEnd, true, false},
      {"UndefinedLengthOutsideASequence", undefinedOutside, true, false},
      {"PixelDataShorterThanTheFrame", shortPixels, true, false},
      {"Refused4_100", mpeg, true, false},
      {"SizeOverflowing32Bits", WithImage(Preamble("1.2.840.10008.1.2.1"), ImageGroup(65535, 65535, 8, 3), {1, 2}),
       true, false},
      {"RLENoSegment", RLEFile(0, {3, 1, 2, 3, 4}), true, false},
      {"RLESixteenSegments", RLEFile(16, {3, 1, 2, 3, 4}), true, false},
      {"RLESegmentOutsideTheFrame", RLEFile(1, {3, 1, 2, 3, 4}, 4000), true, false},
      {"RLETruncatedSegment", RLEFile(1, {3, 1}), false, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    auto r = ReadDICOM(row.file);
    EXPECT_FALSE(r->outcome.threw);
    EXPECT_EQ(r->outcome.aborted, row.aborts);
    EXPECT_EQ(!r->bitmap.IsEmpty(), row.hasPicture);
  }
}

}  // namespace

// ---- the lossless decoder alone, on frames written here

namespace ljpeg {

struct Options {
  int32_t precision = 16;
  int32_t components = 1;
  int32_t restart = 0;               // samples per interval, 0 none
  bool restartMarkers = true;        // write the markers the interval promises
  uint8_t frameMarker = 0xC3;
  std::vector<uint8_t> counts = std::vector<uint8_t>(16, 0);  // codes per length; empty: 17 of 5 bits
  std::vector<uint8_t> symbols;
};

class BitWriter {
public:
  void Put(uint32_t value, int32_t bits) {
    for (int32_t k = bits - 1; k >= 0; --k) {
      byte_ = uint8_t(byte_ << 1 | ((value >> k) & 1));
      if (++filled_ == 8) Flush();
    }
  }
  void Align() {
    while (filled_ != 0) Put(1, 1);
  }
  Bytes out;

private:
  void Flush() {
    out.push_back(byte_);
    if (byte_ == 0xFF) out.push_back(0);
    byte_ = 0;
    filled_ = 0;
  }
  uint8_t byte_ = 0;
  int32_t filled_ = 0;
};

void Segment(Bytes& b, uint8_t marker, const Bytes& body) {
  b.push_back(0xFF);
  b.push_back(marker);
  Put16(b, uint32_t(body.size() + 2), true);
  Append(b, body);
}

// Predictor 1 (left; above at the start of a row; 2^(P-1) at the start of
// the frame and of each restart interval, the rest of that row from the left),
// the categories coded as 5-bit codes 0 to 16.
Bytes Encode(const std::vector<int32_t>& samples, int32_t width, int32_t height, const Options& o) {
  Bytes b = {0xFF, 0xD8};
  Segment(b, o.frameMarker,
          {uint8_t(o.precision), uint8_t(height >> 8), uint8_t(height), uint8_t(width >> 8), uint8_t(width),
           uint8_t(o.components), 1, 0x11, 0, 2, 0x11, 0, 3, 0x11, 0});
  Bytes dht = {0x00};
  Bytes counts(16, 0);
  counts[4] = 17;
  Bytes symbols;
  for (uint8_t s = 0; s <= 16; ++s) symbols.push_back(s);
  Append(dht, o.symbols.empty() ? counts : o.counts);
  Append(dht, o.symbols.empty() ? symbols : o.symbols);
  Segment(b, 0xC4, dht);
  if (o.restart > 0) Segment(b, 0xDD, {uint8_t(o.restart >> 8), uint8_t(o.restart)});
  Bytes sos = {uint8_t(o.components)};
  for (int32_t k = 0; k < o.components; ++k) Append(sos, {uint8_t(k + 1), 0});
  Append(sos, {1, 0, 0});
  Segment(b, 0xDA, sos);
  BitWriter w;
  const int32_t nc = o.components;
  int32_t restartRow = 0, interval = 0, marker = 0;
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x) {
      bool first = y == 0 && x == 0;
      if (o.restart > 0 && interval == o.restart) {
        w.Align();
        if (o.restartMarkers) {
          w.out.push_back(0xFF);
          w.out.push_back(uint8_t(0xD0 + marker++ % 8));
        }
        interval = 0;
        first = true;
        restartRow = y;
      }
      for (int32_t k = 0; k < nc; ++k) {
        const size_t at = size_t((y * width + x) * nc + k);
        const int32_t prediction = first              ? 1 << (o.precision - 1)
                                   : y == restartRow ? samples[at - size_t(nc)]
                                   : x == 0          ? samples[at - size_t(width * nc)]
                                                     : samples[at - size_t(nc)];
        int32_t d = (samples[at] - prediction) & 0xFFFF;
        if (d >= 32768) d -= 65536;
        if (d == -32768) d = 32768;
        int32_t category = 0;
        while (category < 16 && (std::abs(d) >> category) != 0) ++category;
        w.Put(uint32_t(category), 5);
        if (category > 0 && category < 16) w.Put(uint32_t(d > 0 ? d : d + (1 << category) - 1), category);
      }
      ++interval;
    }
  w.Align();
  Append(b, w.out);
  Append(b, {0xFF, 0xD9});
  return b;
}

struct Decoded {
  bool ok = false;
  std::vector<int32_t> samples;
  Bytes guard;
};

Decoded Decode(const Bytes& jpeg, bool eight, int64_t capacity) {
  TBytesStream s(jpeg);
  s.SetPosition(0);
  std::vector<uint16_t> out16(size_t(capacity) + 4, 0xEEEE);
  Bytes out8(size_t(capacity) + 4, 0xEE);
  Decoded d;
  d.ok = DecodeLosslessJPEG(s, eight ? nullptr : out16.data(), eight ? out8.data() : nullptr, capacity, nullptr, {},
                            int64_t(jpeg.size()));
  for (int64_t i = 0; i < capacity; ++i) d.samples.push_back(eight ? out8[size_t(i)] : out16[size_t(i)]);
  for (int64_t i = capacity; i < capacity + 4; ++i)
    d.guard.push_back(eight ? out8[size_t(i)] : uint8_t(out16[size_t(i)] == 0xEEEE ? 0xEE : 0));
  return d;
}

std::vector<int32_t> Samples(int32_t count, int32_t precision) {
  std::vector<int32_t> v;
  uint32_t seed = 12345;
  const int32_t top = (1 << precision) - 1;
  for (int32_t i = 0; i < count; ++i) {
    seed = seed * 1103515245 + 12345;
    // Extremes next to each other give the largest differences, category 16 among them.
    v.push_back(i % 5 == 0 ? 0 : i % 5 == 1 ? top : int32_t((seed >> 8) % uint32_t(top + 1)));
  }
  return v;
}

}  // namespace ljpeg

TEST(DICOMLossless, RestartIntervalsRoundTrip) {
  struct Row {
    const char* name;
    int32_t precision, components, restart;
  };
  const Row rows[] = {{"NoRestart16", 16, 1, 0},        {"EveryRow16", 16, 1, 7},   {"MidRow16", 16, 1, 3},
                      {"EverySample12", 12, 1, 1},      {"EveryTwoRows8", 8, 1, 14}, {"Colour8MidRow", 8, 3, 4},
                      {"Colour8EveryRow", 8, 3, 7}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const auto samples = ljpeg::Samples(7 * 5 * row.components, row.precision);
    ljpeg::Options o;
    o.precision = row.precision;
    o.components = row.components;
    o.restart = row.restart;
    const auto d = ljpeg::Decode(ljpeg::Encode(samples, 7, 5, o), row.precision == 8, int64_t(samples.size()));
    EXPECT_TRUE(d.ok);
    EXPECT_EQ(d.samples, samples);
    EXPECT_EQ(d.guard, Bytes(4, 0xEE));
  }
}

TEST(DICOMLossless, BadFramesFail) {
  const auto samples = ljpeg::Samples(35, 16);
  struct Row {
    const char* name;
    ljpeg::Options options;
    bool eight;
    int64_t capacity;
  };
  ljpeg::Options tooManyCodes;
  tooManyCodes.counts[4] = 18;
  for (uint8_t s = 0; s < 18; ++s) tooManyCodes.symbols.push_back(s % 17);
  ljpeg::Options symbolAbove16;
  symbolAbove16.counts[4] = 17;
  for (uint8_t s = 0; s < 17; ++s) symbolAbove16.symbols.push_back(s == 3 ? 17 : s);
  // One code, "0" for category 0: the 5-bit codes that follow match nothing.
  ljpeg::Options noMatch;
  noMatch.counts[0] = 1;
  noMatch.symbols = {0};
  // Three codes of one bit (found by the fuzz target): the third has no code.
  ljpeg::Options oversubscribed;
  oversubscribed.counts[0] = 3;
  oversubscribed.symbols = {0, 1, 2};
  ljpeg::Options missingRestarts;
  missingRestarts.restart = 7;
  missingRestarts.restartMarkers = false;
  ljpeg::Options baseline;
  baseline.frameMarker = 0xC0;
  ljpeg::Options eightBit;
  eightBit.precision = 8;
  const Row rows[] = {
      {"MoreThan17Codes", tooManyCodes, false, 35},   {"SymbolAbove16", symbolAbove16, false, 35},
      {"CodeMatchingNothing", noMatch, false, 35},    {"MoreCodesThanTheirLengthHolds", oversubscribed, false, 35},
      {"RestartMarkerMissing", missingRestarts, false, 35},
      {"NotLossless", baseline, false, 35},           {"SixteenBitsIntoAnEightBitBuffer", {}, true, 35},
      {"EightBitsIntoASixteenBitBuffer", eightBit, false, 35}, {"FrameLargerThanTheBuffer", {}, false, 34},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const auto d = ljpeg::Decode(ljpeg::Encode(row.options.precision == 8 ? ljpeg::Samples(35, 8) : samples, 7, 5,
                                                row.options),
                                 row.eight, row.capacity);
    EXPECT_FALSE(d.ok);
    EXPECT_EQ(d.guard, Bytes(4, 0xEE));
  }
  // Shorter than any frame: refused before reading.
  const auto d = ljpeg::Decode(Bytes(31, 0xFF), false, 35);
  EXPECT_FALSE(d.ok);
}

TEST(DICOMLossless, FrameOfAnotherPrecisionThanTheFileSaysAborts) {
  // The file says 8 bits stored; the frame holds 16-bit samples.
  const auto jpeg = ljpeg::Encode(ljpeg::Samples(35, 16), 7, 5, {});
  Bytes file = Preamble("1.2.840.10008.1.2.4.70");
  Append(file, ImageGroup(5, 7, 8));
  Append(file, Element(0x7FE0, 0x0010, "OB", {}, 0xFFFFFFFF));
  Append(file, Item(0xE000, 0));
  Bytes frame = jpeg;
  if (frame.size() % 2) frame.push_back(0);
  Append(file, Item(0xE000, uint32_t(frame.size())));
  Append(file, frame);
  Append(file, Item(0xE0DD, 0));
  auto r = ReadDICOM(file);
  EXPECT_TRUE(r->outcome.aborted);
  EXPECT_FALSE(r->outcome.threw);
}

// ---- JPEG and JPEG 2000 frames made by their own encoders

// A 9 x 6 grey picture as PGM, and its values.
std::vector<int32_t> WritePGM(const std::filesystem::path& path) {
  std::vector<int32_t> v;
  std::string pgm = "P5\n9 6\n255\n";
  for (int32_t i = 0; i < 54; ++i) {
    v.push_back((i * 37 + (i / 9) * 11) % 200 + 20);
    pgm += char(v.back());
  }
  testsupport::WriteFileBytes(path, pgm);
  return v;
}

std::vector<int32_t> PGMValues(const std::string& pgm) {
  // Header of four tokens, then one byte per sample.
  size_t at = 0;
  for (int32_t tokens = 0; tokens < 4; ++tokens) {
    while (at < pgm.size() && std::isspace(static_cast<unsigned char>(pgm[at]))) ++at;
    while (at < pgm.size() && !std::isspace(static_cast<unsigned char>(pgm[at]))) ++at;
  }
  std::vector<int32_t> v;
  for (size_t i = at + 1; i < pgm.size(); ++i) v.push_back(static_cast<unsigned char>(pgm[i]));
  return v;
}

TEST(DICOMJpeg, JpegStartingInTheValueIsReadAfterTheParse) {
  if (!testsupport::HaveTool("cjpeg") || !testsupport::HaveTool("djpeg")) GTEST_SKIP() << "cjpeg and djpeg needed";
  TempDir dir;
  WritePGM(dir / "in.pgm");
  RunTool("cjpeg -quality 90 -outfile " + Q(dir / "in.jpg") + " " + Q(dir / "in.pgm"));
  const Bytes jpeg = FileBytes(dir / "in.jpg");
  ASSERT_EQ(jpeg[3], 0xE0);  // JFIF
  const auto decoded = PGMValues(testsupport::RunCommand("djpeg -pnm " + Q(dir / "in.jpg")));
  Bytes file = Preamble("1.2.840.10008.1.2.4.50");
  Append(file, ImageGroup(6, 9, 8, 1, "MONOCHROME1"));
  Bytes value = jpeg;
  if (value.size() % 2) value.push_back(0);
  Append(file, Element(0x7FE0, 0x0010, "OB", value));
  Append(file, Element(0x7FE0, 0x0020, "OW", {0, 0}));
  auto r = ReadDICOM(file);
  ASSERT_FALSE(r->outcome.aborted);
  ASSERT_EQ(r->bitmap.GetPixelFormat(), ie8g);
  EXPECT_EQ(SamplesOf(r->bitmap), Render(decoded, {.monochrome1 = true}, 255));
  // The element after the JPEG is listed too: the parse went on.
  EXPECT_EQ(r->params.DICOMTags.GetTag(r->params.DICOMTags.Count() - 1).Element, 0x0020);
}

TEST(DICOMJpeg, Jpeg2000Frames) {
  if (!testsupport::HaveTool("opj_compress")) GTEST_SKIP() << "opj_compress (libopenjp2-tools) needed";
  TempDir dir;
  const auto values = WritePGM(dir / "in.pgm");
  RunTool("opj_compress -n 2 -i " + Q(dir / "in.pgm") + " -o " + Q(dir / "in.j2k"));
  for (const char* syntax : {"1.2.840.10008.1.2.4.90", "1.2.840.10008.1.2.4.91"}) {
    SCOPED_TRACE(syntax);
    auto r = ReadDICOM(Encapsulated(syntax, ImageGroup(6, 9, 8), FileBytes(dir / "in.j2k")));
    ASSERT_FALSE(r->outcome.aborted);
    ASSERT_EQ(r->bitmap.GetPixelFormat(), ie8g);
    // Lossless: the values written, stretched.
    EXPECT_EQ(SamplesOf(r->bitmap), Render(values, {}, 255));
  }
}

// Signed JPEG 2000 pixel data, a CT slice's values with the padding of the
// lowest value round them, look as the same values do stored uncompressed:
// the reader gets the values themselves, signed, for the rescale and the
// window; whole and tile by tile, 16 bits stored and 12 of 16. Of 8 bits,
// which are shown windowed where uncompressed ones are not, the rendering
// of the signed values.
TEST(DICOMJpeg, SignedJpeg2000FramesLookAsTheirUncompressedTwin) {
  if (!testsupport::HaveTool("opj_compress")) GTEST_SKIP() << "opj_compress (libopenjp2-tools) needed";
  const Rendering ct = {.centre = 500, .width = 3000, .slope = 1, .intercept = -1024};
  const struct {
    const char* name;
    uint16_t bits;
    const char* args;
    Rendering rendering;
  } cases[] = {
      {"16 bits", 16, "-n 3", ct},
      {"16 bits, in tiles", 16, "-n 2 -t 16,16", ct},
      {"12 bits stored in 16", 12, "-n 3", ct},
      {"8 bits, in tiles", 8, "-n 2 -t 16,16", {.centre = 10, .width = 200}},
  };
  const int32_t w = 40, h = 30;
  TempDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const int32_t lowest = -(1 << (c.bits - 1)), range = c.bits > 8 ? 3000 : 200;
    std::vector<int32_t> values;
    Bytes stored;
    std::string raw;
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x) {
        const bool inside = (x - w / 2) * (x - w / 2) + (y - h / 2) * (y - h / 2) < 14 * 14;
        values.push_back(inside ? (x * 37 + y * 53) % range - range / 2 : lowest);
        Put16(stored, uint16_t(int16_t(values.back())));
        if (c.bits > 8) raw += char(uint16_t(values.back()) >> 8);
        raw += char(values.back());
      }
    testsupport::WriteFileBytes(dir / "ct.raw", raw);
    const std::string format =
        " -F " + std::to_string(w) + "," + std::to_string(h) + ",1," + std::to_string(c.bits) + ",s";
    RunTool("opj_compress -i " + Q(dir / "ct.raw") + " -o " + Q(dir / "ct.j2k") + " " + c.args + format);
    Bytes image = ImageGroup(h, w, 16, 1, "MONOCHROME2", 1);
    Append(image, Element(0x0028, 0x0101, "US", US(c.bits)));  // bits stored, after the 16 allocated
    const auto number = [](double v) { return Text(std::to_string(int32_t(v))); };
    Append(image, Element(0x0028, 0x1050, "DS", number(c.rendering.centre)));
    Append(image, Element(0x0028, 0x1051, "DS", number(c.rendering.width)));
    Append(image, Element(0x0028, 0x1052, "DS", number(c.rendering.intercept)));
    Append(image, Element(0x0028, 0x1053, "DS", number(c.rendering.slope)));
    auto r = ReadDICOM(Encapsulated("1.2.840.10008.1.2.4.90", image, FileBytes(dir / "ct.j2k")));
    ASSERT_FALSE(r->outcome.aborted) << r->outcome.message;
    ASSERT_EQ(r->bitmap.GetPixelFormat(), c.bits > 8 ? ie16g : ie8g);
    EXPECT_EQ(SamplesOf(r->bitmap), Render(values, c.rendering, c.bits > 8 ? 65535 : 255));
    if (c.bits <= 8) continue;
    Bytes plain = Preamble("1.2.840.10008.1.2.1");
    Append(plain, image);
    Append(plain, Element(0x7FE0, 0x0010, "OW", stored));
    auto twin = ReadDICOM(plain);
    ASSERT_FALSE(twin->outcome.aborted);
    EXPECT_EQ(SamplesOf(r->bitmap), SamplesOf(twin->bitmap));
  }
}

// A frame whose picture is not of the data set's rows and columns aborts
// with both sizes: the windowing goes over the rows the data set gives, and
// read past a smaller picture's end.
TEST(DICOMJpeg, FrameOfAnotherSizeThanTheDataSetSaysAborts) {
  if (!testsupport::HaveTool("opj_compress")) GTEST_SKIP() << "opj_compress (libopenjp2-tools) needed";
  TempDir dir;
  WritePGM(dir / "in.pgm");
  RunTool("opj_compress -n 2 -i " + Q(dir / "in.pgm") + " -o " + Q(dir / "in.j2k"));
  const struct {
    uint16_t rows, columns, bits;
    const char* message;
  } cases[] = {
      {60, 90, 8, "a picture of 9 x 6 pixels, the data set says 90 x 60"},
      {6, 90, 16, "a picture of 9 x 6 pixels, the data set says 90 x 6"},
      {3, 4, 8, "a picture of 9 x 6 pixels, the data set says 4 x 3"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    auto r = ReadDICOM(
        Encapsulated("1.2.840.10008.1.2.4.90", ImageGroup(c.rows, c.columns, c.bits), FileBytes(dir / "in.j2k")));
    EXPECT_TRUE(r->outcome.aborted);
    EXPECT_NE(r->outcome.message.find(c.message), std::string::npos) << r->outcome.message;
  }
}

// JPEG 2000 pixel data pass the JPEG 2000 reader's weighing: headers that
// claim what their bytes cannot carry are refused before OpenJPEG starts,
// with the reader's reason.
TEST(DICOMJpeg, Jpeg2000FramesAreWeighedAsFilesAre) {
  const std::filesystem::path root = testsupport::DataDir().parent_path().parent_path();
  const struct {
    const char* file;
    uint16_t rows, columns;
    const char* message;
  } cases[] = {
      {"fuzz/findings/j2000/claims-16384x8192-small-codeblocks.j2k", 8192, 16384,
       "JPEG 2000: 6 packets in 1 bytes of tile data"},
      {"fuzz/findings/j2000/100-tiles-65535-layers.j2k", 160, 160, " packets in 400 bytes of tile data"},
      // Its comments buy no work.
      {"tests/data/j2000/comment-70000-code-blocks-4.j2k", 8192, 8192, " from 6 bytes of tile data and packet headers"},
      // Coding passes of code-blocks of 64 x 64, 88 of them over a byte each.
      {"tests/data/j2000/passes-88-over-a-byte.j2k", 2048, 2048,
       " samples in the coding passes the packet headers declare"},
      // Zeros are empty packets, which pay for none of the code-blocks of 4 x 4.
      {"tests/data/j2000/zero-tile-data-code-blocks-4.j2k", 2048, 2048,
       " from 0 bytes of packets that include a code-block"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string stream = testsupport::ReadFileBytes(root / c.file);
    ASSERT_FALSE(stream.empty());
    auto r = ReadDICOM(
        Encapsulated("1.2.840.10008.1.2.4.90", ImageGroup(c.rows, c.columns, 8), Bytes(stream.begin(), stream.end())));
    EXPECT_TRUE(r->outcome.aborted);
    EXPECT_FALSE(r->outcome.threw);
    EXPECT_NE(r->outcome.message.find(c.message), std::string::npos) << r->outcome.message;
  }
}

TEST(DICOMJpeg, Img2dcmWrapsAJpeg) {
  REQUIRE_DCMTK();
  if (!testsupport::HaveTool("img2dcm") || !testsupport::HaveTool("cjpeg")) GTEST_SKIP() << "img2dcm and cjpeg needed";
  TempDir dir;
  WritePGM(dir / "in.pgm");
  RunTool("cjpeg -quality 85 -outfile " + Q(dir / "in.jpg") + " " + Q(dir / "in.pgm"));
  RunTool("img2dcm " + Q(dir / "in.jpg") + " " + Q(dir / "in.dcm"));
  auto r = ReadDICOM(FileBytes(dir / "in.dcm"));
  ASSERT_FALSE(r->outcome.aborted);
  EXPECT_EQ(r->params.Width, 9);
  EXPECT_EQ(SamplesOf(r->bitmap), Render(StoredValues(dir, dir / "in.dcm", 1, false, 54), {}, 255));
}

TEST(DICOMParser, APlatformBitmapGetsThePicture) {
  const Bytes file = FileBytes(testsupport::DataFile("dicom/signed16_7x5x3.dcm"));
  auto plain = ReadDICOM(file);
  ASSERT_EQ(plain->bitmap.GetPixelFormat(), ie16g);
  plain->bitmap.SetPixelFormat(ie24RGB);
  auto wrapped = std::make_unique<Read>();
  wrapped->bitmap.SetLocation(ieTBitmap);
  wrapped->outcome = pixeltest::RunReader(file, [&](TStream& s, TIECodecProgress& p) {
    ReadDICOMStream(s, wrapped->params, &wrapped->bitmap, p, false);
  });
  EXPECT_FALSE(wrapped->outcome.aborted);
  EXPECT_EQ(wrapped->bitmap.Location(), ieTBitmap);
  EXPECT_EQ(pixeltest::RGBOf(wrapped->bitmap), pixeltest::RGBOf(plain->bitmap));
  EXPECT_EQ(wrapped->params.ImageCount(), 3);
}

// ---- 8-bit samples under explicit VR big-endian

// The samples of an ASCII PGM or PPM as dcm2pnm writes them.
std::vector<int32_t> PNMSamples(const std::string& pnm) {
  std::istringstream in(pnm);
  std::string magic;
  int32_t w = 0, h = 0, maxval = 0;
  in >> magic >> w >> h >> maxval;
  std::vector<int32_t> v;
  for (int32_t s = 0; in >> s;) v.push_back(s);
  return v;
}

// dcmconv +tb makes the big-endian file from one dump2dcm writes; OW keeps 8-bit
// samples two to a word, so each pair lies swapped in the file. What dcmtk
// reads (dcm2pnm, its values written with the stored bits) is what the
// picture must show, each value shifted to 8 bits.
TEST(DICOMBigEndian, EightBitSamplesReadAsDcmtkReadsThem) {
  REQUIRE_DCMTK();
  if (!testsupport::HaveTool("dcm2pnm") || !testsupport::HaveTool("dcmconv")) GTEST_SKIP() << "dcm2pnm and dcmconv needed";
  // Of 9999 rows the data run over several bands of the reader's, in pairs
  // cut between bands and planes.
  const struct {
    const char* name;
    int32_t samples, planar, allocated, stored, rows;
  } cases[] = {
      {"grey, 8 bits allocated", 1, 0, 8, 8, 5},
      {"grey, 6 bits stored of 8", 1, 0, 8, 6, 5},
      {"grey, 8 bits stored of 16", 1, 0, 16, 8, 5},
      {"RGB interleaved", 3, 0, 8, 8, 5},
      {"RGB planar", 3, 1, 8, 8, 5},
      {"grey of 9999 rows", 1, 0, 8, 8, 9999},
      {"RGB interleaved of 9999 rows", 3, 0, 8, 8, 9999},
      {"RGB planar of 9999 rows", 3, 1, 8, 8, 9999},
  };
  TempDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const int32_t count = 7 * c.rows * c.samples;
    Bytes pixels;
    for (int32_t i = 0; i < count; ++i) {
      const uint32_t v = uint32_t(i * 7 + 3) % (1u << c.stored);
      if (c.allocated == 16)
        Put16(pixels, v);
      else
        pixels.push_back(uint8_t(v));
    }
    if (pixels.size() % 2) pixels.push_back(0);
    std::ostringstream dump;
    dump << "(0002,0010) UI =LittleEndianExplicit\n(0008,0016) UI =SecondaryCaptureImageStorage\n"
            "(0008,0018) UI [1.2.3]\n(0028,0002) US "
         << c.samples << "\n(0028,0004) CS [" << (c.samples == 3 ? "RGB" : "MONOCHROME2") << "]\n";
    if (c.samples == 3) dump << "(0028,0006) US " << c.planar << "\n";
    dump << "(0028,0010) US " << c.rows << "\n(0028,0011) US 7\n(0028,0100) US " << c.allocated << "\n(0028,0101) US "
         << c.stored << "\n(0028,0102) US " << c.stored - 1 << "\n(0028,0103) US 0\n";
    const auto little = FromDump(dir, "little", dump.str(), pixels);
    const auto big = dir / "big.dcm";
    RunTool("dcmconv +tb " + Q(little) + " " + Q(big));
    ASSERT_NE(testsupport::RunCommand("dcmdump " + Q(big)).find("(7fe0,0010) OW"), std::string::npos);
    RunTool("dcm2pnm +opn " + std::to_string(c.stored) + " " + Q(big) + " " + Q(dir / "big.pnm"));
    std::vector<int32_t> expected = PNMSamples(testsupport::ReadFileBytes(dir / "big.pnm"));
    ASSERT_EQ(int32_t(expected.size()), count);
    for (int32_t& v : expected) v <<= 8 - c.stored;
    auto r = ReadDICOM(FileBytes(big));
    ASSERT_FALSE(r->outcome.aborted);
    EXPECT_EQ(SamplesOf(r->bitmap), expected);
  }
}

// ---- frames over several fragments

namespace {

// Samples of `bits` bits from a linear congruential sequence: noise, which
// compresses poorly, so that a frame spans several fragments of 1 KB.
Bytes Noise(int32_t samples, int32_t bits) {
  Bytes b;
  uint32_t seed = 2024;
  for (int32_t i = 0; i < samples; ++i) {
    seed = seed * 1664525 + 1013904223;
    const uint32_t v = (seed >> 12) & ((1u << bits) - 1);
    if (bits > 8)
      Put16(b, v);
    else
      b.push_back(uint8_t(v));
  }
  return b;
}

struct FragmentRow {
  const char* name;
  std::string command;  // %in and %out stand for the files
  int32_t frames, rows, columns, bits;
  int32_t pieces;  // the fragments each frame spans at least
};

void PrintTo(const FragmentRow& row, std::ostream* out) { *out << row.name; }

class DICOMFragments : public ::testing::TestWithParam<FragmentRow> {};

// dcmtk's coders cut each frame into fragments of 1 KB (+fs 1), with and
// without an offset table (-ot); every frame reads as dcmtk decodes it.
TEST_P(DICOMFragments, FramesReadAsDcmtkDecodesThem) {
  REQUIRE_DCMTK();
  const FragmentRow& row = GetParam();
  TempDir dir;
  std::ostringstream dump;
  dump << "(0002,0010) UI =LittleEndianExplicit\n(0008,0016) UI =SecondaryCaptureImageStorage\n"
          "(0008,0018) UI [1.2.3]\n(0028,0002) US 1\n(0028,0004) CS [MONOCHROME2]\n(0028,0008) IS ["
       << row.frames << "]\n(0028,0010) US " << row.rows << "\n(0028,0011) US " << row.columns << "\n(0028,0100) US "
       << (row.bits > 8 ? 16 : 8) << "\n(0028,0101) US " << row.bits << "\n(0028,0102) US " << row.bits - 1
       << "\n(0028,0103) US 0\n";
  const int32_t frameSamples = row.rows * row.columns;
  const auto source = FromDump(dir, "source", dump.str(), Noise(row.frames * frameSamples, row.bits));
  const auto file = dir / "coded.dcm";
  RunCoder(row.command, source, file);
  const std::string listing = testsupport::RunCommand("dcmdump " + Q(file));
  int32_t items = 0;
  for (size_t at = listing.find("(fffe,e000)"); at != std::string::npos; at = listing.find("(fffe,e000)", at + 1))
    ++items;
  ASSERT_GE(items - 1, row.frames * row.pieces) << listing;
  const int32_t bytes = row.bits > 8 ? 2 : 1;
  const auto stored = StoredValues(dir, file, bytes, false);
  ASSERT_EQ(int64_t(stored.size()), int64_t(row.frames) * frameSamples);
  const Bytes coded = FileBytes(file);
  for (int32_t frame = 0; frame < row.frames; ++frame) {
    SCOPED_TRACE("frame " + std::to_string(frame));
    auto r = ReadDICOM(coded, frame);
    ASSERT_FALSE(r->outcome.aborted) << r->outcome.message;
    const auto first = stored.begin() + std::ptrdiff_t(frame) * frameSamples;
    EXPECT_EQ(SamplesOf(r->bitmap),
              Render(std::vector<int32_t>(first, first + frameSamples), {}, bytes == 2 ? 65535 : 255));
  }
}

INSTANTIATE_TEST_SUITE_P(
    , DICOMFragments,
    ::testing::Values(FragmentRow{"LosslessOneFragment", "dcmcjpeg +e1 %in %out", 1, 24, 32, 12, 1},
                      FragmentRow{"LosslessOneFragmentNoTable", "dcmcjpeg +e1 -ot %in %out", 1, 24, 32, 12, 1},
                      FragmentRow{"LosslessTwoFragments", "dcmcjpeg +e1 +fs 1 %in %out", 1, 24, 32, 12, 2},
                      FragmentRow{"LosslessTwoFragmentsNoTable", "dcmcjpeg +e1 +fs 1 -ot %in %out", 1, 24, 32, 12, 2},
                      FragmentRow{"LosslessManyFragments", "dcmcjpeg +e1 +fs 1 %in %out", 1, 64, 64, 12, 6},
                      FragmentRow{"LosslessManyFragmentsNoTable", "dcmcjpeg +e1 +fs 1 -ot %in %out", 1, 64, 64, 12, 6},
                      FragmentRow{"LosslessThreeFrames", "dcmcjpeg +e1 +fs 1 %in %out", 3, 40, 48, 12, 3},
                      FragmentRow{"LosslessThreeFramesNoTable", "dcmcjpeg +e1 +fs 1 -ot %in %out", 3, 40, 48, 12, 3},
                      FragmentRow{"LosslessPredictor4ThreeFramesNoTable", "dcmcjpeg +el +sv 4 +fs 1 -ot %in %out", 3,
                                  40, 48, 12, 3},
                      FragmentRow{"BaselineManyFragmentsNoTable", "dcmcjpeg +eb +fs 1 -ot %in %out", 1, 64, 64, 8, 3},
                      FragmentRow{"ExtendedThreeFramesNoTable", "dcmcjpeg +ee +fs 1 -ot %in %out", 3, 48, 48, 8, 2},
                      FragmentRow{"ProgressiveThreeFrames", "dcmcjpeg +ep +fs 1 %in %out", 3, 48, 48, 8, 2},
                      FragmentRow{"ProgressiveThreeFramesNoTable", "dcmcjpeg +ep +fs 1 -ot %in %out", 3, 48, 48, 8, 2},
                      FragmentRow{"RLEManyFragments", "dcmcrle +fs 1 %in %out", 1, 64, 64, 12, 6},
                      FragmentRow{"RLEManyFragmentsNoTable", "dcmcrle +fs 1 -ot %in %out", 1, 64, 64, 12, 6},
                      FragmentRow{"RLEThreeFrames", "dcmcrle +fs 1 %in %out", 3, 40, 48, 12, 3}),
    [](const auto& info) { return std::string(info.param.name); });

constexpr const char* kLosslessSyntax = "1.2.840.10008.1.2.4.70";

// The description of `frames` 7 x 5 frames of 16 bits.
Bytes FramesImage(int32_t frames) {
  Bytes image = ImageGroup(5, 7, 16);
  Append(image, Element(0x0028, 0x0008, "IS", Text(std::to_string(frames))));
  return image;
}

// Three 7 x 5 frames of 16-bit samples coded here as lossless JPEG; the
// first of odd length, so that its last fragment ends in FF D9 and a pad byte.
struct LosslessFrames {
  std::vector<std::vector<int32_t>> samples;
  std::vector<Bytes> coded;
};
LosslessFrames MakeLosslessFrames() {
  LosslessFrames f;
  const auto base = ljpeg::Samples(35, 16);
  for (int32_t shift = 0; f.coded.size() < 3; ++shift) {
    std::vector<int32_t> v;
    for (int32_t s : base) v.push_back((s + shift * 4099) & 0xFFFF);
    Bytes coded = ljpeg::Encode(v, 7, 5, {});
    if (f.coded.empty() && coded.size() % 2 == 0) continue;
    f.samples.push_back(v);
    f.coded.push_back(std::move(coded));
  }
  return f;
}

// What reading one frame gives: that frame's samples (frame from 0) or, with
// a message, the abort.
struct Reading {
  int32_t frame;
  const char* message = nullptr;
};

void ExpectReadings(const Bytes& file, const std::vector<Reading>& readings,
                    const std::vector<std::vector<int32_t>>& samples, double maximum) {
  for (size_t index = 0; index < readings.size(); ++index) {
    SCOPED_TRACE("frame " + std::to_string(index));
    const Reading& expected = readings[index];
    auto r = ReadDICOM(file, int32_t(index));
    EXPECT_FALSE(r->outcome.threw);
    if (expected.message) {
      EXPECT_TRUE(r->outcome.aborted);
      EXPECT_TRUE(r->bitmap.IsEmpty());
      EXPECT_NE(r->outcome.message.find(expected.message), std::string::npos) << r->outcome.message;
    } else {
      ASSERT_FALSE(r->outcome.aborted) << r->outcome.message;
      EXPECT_EQ(SamplesOf(r->bitmap), Render(samples[size_t(expected.frame)], {}, maximum));
    }
  }
}

// Layouts written here, the samples coded as the truth: a frame spans the
// fragments up to the next frame's offset, or without a table up to one
// that ends its image; an offset table that does not bound a frame (dcmtk
// reads past it too) lets the frame end with its image.
TEST(DICOMFragmentsByHand, FramesOfLosslessJpeg) {
  const LosslessFrames f = MakeLosslessFrames();
  ASSERT_EQ(f.coded[0].size() % 2, 1u);
  const std::vector<Bytes>& three = f.coded;
  const Bytes one = Fragmented(kLosslessSyntax, FramesImage(1), {three[0]}, 3);
  const std::vector<uint32_t> table = OffsetsOf(three, 3);
  const struct {
    const char* name;
    Bytes file;
    std::vector<Reading> readings;
  } rows[] = {
      {"OneFrameInThreeFragments", one, {{0}}},
      {"OneFrameInThreeFragmentsWithTable", Fragmented(kLosslessSyntax, FramesImage(1), {three[0]}, 3, {0}), {{0}}},
      {"ThreeFramesInThreeFragmentsEach", Fragmented(kLosslessSyntax, FramesImage(3), three, 3), {{0}, {1}, {2}}},
      {"ThreeFramesWithTable", Fragmented(kLosslessSyntax, FramesImage(3), three, 3, table), {{0}, {1}, {2}}},
      {"ThreeFramesOneFragmentEach", Fragmented(kLosslessSyntax, FramesImage(3), three, 1), {{0}, {1}, {2}}},
      // Each offset leads to the first frame.
      {"TableOfZeros", Fragmented(kLosslessSyntax, FramesImage(3), three, 3, {0, 0, 0}), {{0}, {0}, {0}}},
      {"NextOffsetPastTheData",
       Fragmented(kLosslessSyntax, FramesImage(3), three, 3, {0, 0x7FFFFFF0, 0x7FFFFFF8}),
       {{0},
        {0, "the basic offset table places frame 2 past the end of the file"},
        {0, "the basic offset table places frame 3 past the end of the file"}}},
      {"NextOffsetInsideAFragment",
       Fragmented(kLosslessSyntax, FramesImage(3), three, 3, {table[0], table[1] + 4, table[2]}),
       {{0}, {0, "the pixel data hold neither a fragment nor the sequence delimiter at byte"}, {2}}},
      // The table covers the first frame only.
      {"ShortTable",
       Fragmented(kLosslessSyntax, FramesImage(3), three, 3, {0}),
       {{0}, {0, "the basic offset table holds no offset for frame 2"}}},
      // Three frames declared, one image coded: the second is nowhere.
      {"FewerImagesThanFrames",
       Fragmented(kLosslessSyntax, FramesImage(3), {three[0]}, 4),
       {{0}, {0, "frame 2 is not in the pixel data"}}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    ExpectReadings(row.file, row.readings, f.samples, 65535);
  }
}

// The pixel data's items damaged, one way a row: each read ends in the abort
// flag with the reason, never in a crash or a picture.
TEST(DICOMFragmentsByHand, DamagedItemsAreRefused) {
  const LosslessFrames f = MakeLosslessFrames();
  const std::vector<Bytes> pieces = Pieces(f.coded[0], 2);
  // A file of one frame from its items after the pixel data element's header.
  const auto file = [&](const std::vector<Bytes>& items) {
    Bytes b = Preamble(kLosslessSyntax);
    Append(b, FramesImage(1));
    Append(b, Element(0x7FE0, 0x0010, "OB", {}, 0xFFFFFFFF));
    for (const Bytes& item : items) Append(b, item);
    return b;
  };
  const auto fragment = [](const Bytes& data, uint32_t length, uint16_t element = 0xE000) {
    Bytes b = Item(element, length);
    Append(b, data);
    return b;
  };
  const Bytes table = Item(0xE000, 0), end = Item(0xE0DD, 0);
  const Bytes first = fragment(pieces[0], uint32_t(pieces[0].size()));
  const Bytes second = fragment(pieces[1], uint32_t(pieces[1].size()));
  Bytes withoutTableEnd = Item(0xE000, 0xFFFFFFFF);
  const struct {
    const char* name;
    Bytes file;
    const char* message;
  } rows[] = {
      {"FragmentPastTheFile", file({table, first, fragment(pieces[1], 0x7FFFFFF0), end}),
       "a fragment of the pixel data runs past the end of the file"},
      {"FragmentOfUndefinedLength", file({table, first, fragment(pieces[1], 0xFFFFFFFF), end}),
       "a fragment of the pixel data has an undefined length"},
      {"TableOfUndefinedLength", file({withoutTableEnd, first, second, end}),
       "the basic offset table runs past the end of the file"},
      {"TablePastTheFile", file({Item(0xE000, 0x7FFFFFF0), first, second, end}),
       "the basic offset table runs past the end of the file"},
      {"ItemDelimiterAmongTheFragments",
       file({table, first, fragment(pieces[1], uint32_t(pieces[1].size()), 0xE00D), end}),
       "the pixel data hold neither a fragment nor the sequence delimiter at byte"},
      {"NoFragment", file({table, end}), "frame 1 is not in the pixel data"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    ExpectReadings(row.file, {{0, row.message}}, f.samples, 65535);
  }
  // A file cut off right after its last fragment, the delimiter lost, still
  // holds every frame whole; one cut inside an item tag does not.
  ExpectReadings(file({table, first, second}), {{0}}, f.samples, 65535);
  Bytes cut = Fragmented(kLosslessSyntax, FramesImage(3), f.coded, 2, OffsetsOf(f.coded, 2));
  cut.resize(cut.size() - 8);
  ExpectReadings(cut, {{0}, {1}, {2}}, f.samples, 65535);
  Bytes half = file({table, first, second});
  Append(half, Bytes{0xFE, 0xFF, 0x00});
  ExpectReadings(half, {{0, "the fragments of the pixel data run to the end of the file without a sequence delimiter"}},
                 f.samples, 65535);
}

// JPEG 2000 frames from opj_compress, which dcmtk here neither writes nor
// reads: lossless, so the values written are the truth. Each code stream
// ends in its EOC marker (FF D9); the first is made of odd length.
TEST(DICOMFragmentsByHand, FramesOfJpeg2000) {
  if (!testsupport::HaveTool("opj_compress")) GTEST_SKIP() << "opj_compress (libopenjp2-tools) needed";
  TempDir dir;
  std::vector<std::vector<int32_t>> values;
  std::vector<Bytes> frames;
  for (int32_t frame = 0; frame < 3; ++frame) {
    std::string pgm = "P5\n9 6\n255\n";
    values.emplace_back();
    for (int32_t i = 0; i < 54; ++i) {
      values.back().push_back((i * 37 + frame * 71 + (i / 9) * 11) % 200 + 20);
      pgm += char(values.back().back());
    }
    testsupport::WriteFileBytes(dir / "in.pgm", pgm);
    for (const char* comment : {"a", "ab"}) {
      RunTool("opj_compress -n 2 -C " + std::string(comment) + " -i " + Q(dir / "in.pgm") + " -o " + Q(dir / "in.j2k"));
      frames.push_back(FileBytes(dir / "in.j2k"));
      if (frame > 0 || frames.back().size() % 2 == 1) break;
      frames.pop_back();
    }
  }
  ASSERT_EQ(frames.size(), 3u);
  ASSERT_EQ(frames[0].size() % 2, 1u);
  Bytes image = ImageGroup(6, 9, 8);
  Append(image, Element(0x0028, 0x0008, "IS", Text("3")));
  for (const char* syntax : {"1.2.840.10008.1.2.4.90", "1.2.840.10008.1.2.4.91"}) {
    SCOPED_TRACE(syntax);
    const struct {
      const char* name;
      Bytes file;
      std::vector<Reading> readings;
    } rows[] = {
        {"OneFrameInThreeFragments", Fragmented(syntax, ImageGroup(6, 9, 8), {frames[0]}, 3), {{0}}},
        {"ThreeFramesInThreeFragmentsEach", Fragmented(syntax, image, frames, 3), {{0}, {1}, {2}}},
        {"ThreeFramesWithTable", Fragmented(syntax, image, frames, 3, OffsetsOf(frames, 3)), {{0}, {1}, {2}}},
    };
    for (const auto& row : rows) {
      SCOPED_TRACE(row.name);
      ExpectReadings(row.file, row.readings, values, 255);
    }
  }
}

}  // namespace
