// The PostScript writer: its header and page lines byte for byte, its data
// sections decoded here, and Ghostscript's rendering of its pages compared
// with the source pixels.
#include "imaging/formats/psfilter.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "imaging/io/ioparams.h"
#include "platform/rtl/sysutils.h"
#include "tests/imaging/formats/docwritetest.h"

using namespace docwritetest;

namespace {

Written WritePS(TIEBitmap& b, TIOParamsVals& params) { return WriteToMemory(&WritePSStream, b, params); }

// Splits at CR LF. Text after the last break gets a marker, so "a\r\nb" gives "a" and "b<no CR
// LF>", and a file whose last line is unfinished fails a comparison with "%%EOF".
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t at = 0;
  for (size_t end; (end = text.find("\r\n", at)) != std::string::npos; at = end + 2)
    lines.push_back(text.substr(at, end - at));
  if (at != text.size()) lines.push_back(text.substr(at) + "<no CR LF>");
  return lines;
}

// The data section: between the "image" or "colorimage" line and "%%EndData".
std::string DataSection(const std::string& text) {
  // The leading CR LF keeps this from matching the tail of "colorimage". The skip values are the
  // lengths of the search strings: 2 + 5 + 2 = 9 here and 2 + 10 + 2 = 14 below.
  size_t start = text.find("\r\nimage\r\n");
  size_t skip = 9;
  if (start == std::string::npos) {
    start = text.find("\r\ncolorimage\r\n");
    skip = 14;
  }
  const size_t end = text.find("%%EndData\r\n");
  // An empty result means that a marker was not found; the section is cut after the operator's
  // line and keeps the line break before "%%EndData".
  if (start == std::string::npos || end == std::string::npos) return {};
  return text.substr(start + skip, end - start - skip);
}

// The ASCII85 characters the "%%BeginData:" count covers: all but line
// breaks and each section's "~>".
int CountedCharacters(const std::string& section) {
  int n = 0;
  for (size_t i = 0; i < section.size(); ++i) {
    // "~" is not an ASCII85 digit, so "~>" can only be an end mark. Both its characters are
    // skipped: "87cU~>\r\n" counts as 4.
    if (section.compare(i, 2, "~>") == 0) {
      ++i;
      continue;
    }
    if (section[i] != '\r' && section[i] != '\n') ++n;
  }
  return n;
}

// Returns -1 when the line is missing, a value CountedCharacters cannot return, so comparing the
// two then fails. The pattern also fixes the six spaces before the number.
int BeginDataCount(const std::string& text) {
  const std::smatch m = [&] {
    std::smatch r;
    static const std::regex pattern("%%BeginData:      ([0-9]+) ASCII Bytes\r\n");
    std::regex_search(text, r, pattern);
    return r;
  }();
  return m.empty() ? -1 : std::stoi(m[1]);
}

bool HaveGhostscript() { return testsupport::HaveTool("gs"); }

}  // namespace

// Pins the header with mostly default parameters. A 20 x 10 image on the 595 x 842 page fills the
// width, and 595 * 10 / 20 = 297.5 is cut to 297. The negative height makes the rows run downwards
// from the top edge, where the translate line puts the origin.
TEST(PSWriter, OnePageFileLineByLine) {
  TIEBitmap b;
  PaintBilevel(b, 20, 10);
  TIOParamsVals params;
  params.PSTitle = "Stereo pair";
  const Written w = WritePS(b, params);
  ASSERT_FALSE(w.aborted);
  const std::vector<std::string> lines = Lines(w.text);
  // Keeps the fixed indexes up to 16 and the end() - 4 below inside the vector.
  ASSERT_GE(lines.size(), 20u);
  const std::vector<std::string> head = {"%!PS-Adobe-3.0",
                                         "%%Creator: VovidEr",
                                         "%%Title: Stereo pair",
                                         "",  // the date, below
                                         "%%DocumentData: Clean7Bit",
                                         "%%LanguageLevel: 2",
                                         "%%Pages: 1     ",
                                         "%%BoundingBox: 0 0 594 841",
                                         "%%EndComments",
                                         "%%Page: 1 1",
                                         "0 842 translate",
                                         "595 -297 scale",
                                         "20 10 1",
                                         "[ 20 0 0 10 0 0 ]",
                                         "currentfile /ASCII85Decode filter << /K -1 /BlackIs1 true /Columns 20 "
                                         "/Rows 10 /EndOfLine false /Uncompressed true /EncodedByteAlign false "
                                         "/EndOfBlock false >> /CCITTFaxDecode filter"};
  for (size_t i = 0; i < head.size(); ++i)
    if (i != 3) EXPECT_EQ(lines[i], head[i]) << "line " << i + 1;
  EXPECT_TRUE(std::regex_match(lines[3], std::regex("%%CreationDate: [A-Z][a-z]{2} [A-Z][a-z]{2} [0-9]{2} "
                                                    "[0-9]{2}:[0-9]{2}:[0-9]{2} [0-9]{4}")))
      << lines[3];
  EXPECT_TRUE(std::regex_match(lines[15], std::regex("%%BeginData:      [0-9]+ ASCII Bytes"))) << lines[15];
  EXPECT_EQ(lines[16], "image");
  const std::vector<std::string> tail(lines.end() - 4, lines.end());
  EXPECT_EQ(tail, (std::vector<std::string>{"%%EndData", "showpage", "%%Trailer", "%%EOF"}));
  // The writer reports back through the parameters what it wrote: one sample of one bit per pixel.
  EXPECT_EQ(params.BitsPerSample, 1);
  EXPECT_EQ(params.SamplesPerPixel, 1);
}

TEST(PSWriter, CreationDateUsesTheLocalesNames) {
  TFormatSettings& fs = FormatSettings();
  // FormatSettings() is shared by the whole program, so the names are changed only for the write
  // and put back before the checks.
  const TFormatSettings saved = fs;
  fs.ShortDayNames = {"So", "Mo", "Di", "Mi", "Do", "Fr", "Sa"};
  fs.ShortMonthNames = {"Jan", "Feb", "Mrz", "Apr", "Mai", "Jun", "Jul", "Aug", "Sep", "Okt", "Nov", "Dez"};
  const TDateTime before = Now();
  TIEBitmap b;
  PaintBilevel(b, 4, 4);
  TIOParamsVals params;
  const Written w = WritePS(b, params);
  fs = saved;
  const std::string line = Lines(w.text)[3];
  uint16_t y, m, d;
  DecodeDate(before, y, m, d);
  const char* days[] = {"So", "Mo", "Di", "Mi", "Do", "Fr", "Sa"};
  const char* months[] = {"Jan", "Feb", "Mrz", "Apr", "Mai", "Jun", "Jul", "Aug", "Sep", "Okt", "Nov", "Dez"};
  char want[64];
  // DayOfWeek counts from 1 for Sunday and months count from 1, hence both subtractions. A
  // Tuesday, 5 March, gives "%%CreationDate: Di Mrz 05 "; the doubled percent signs print as two.
  // The time of day is left out of the comparison.
  std::snprintf(want, sizeof want, "%%%%CreationDate: %s %s %02d ", days[DayOfWeek(before) - 1], months[m - 1], d);
  EXPECT_EQ(line.substr(0, std::strlen(want)), want);
  EXPECT_EQ(line.substr(line.size() - 5), " " + std::to_string(y));
}

// The labels show what the compression values select: 0 run-length, 1 G4, 2 G3 and 3 JPEG.
TEST(PSWriter, BeginDataCountsTheASCII85Characters) {
  struct Case {
    const char* what;
    bool colour;
    uint8_t compression;
  };
  const Case cases[] = {{"1-bit run-length", false, 0}, {"1-bit G4", false, 1}, {"1-bit G3", false, 2},
                        {"colour run-length", true, 0}, {"colour JPEG", true, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TIEBitmap b;
    if (c.colour) PaintColour(b, 41, 30);
    else PaintBilevel(b, 90, 70);
    TIOParamsVals params;
    params.PSCompression = c.compression;
    const Written w = WritePS(b, params);
    ASSERT_FALSE(w.aborted);
    const std::string section = DataSection(w.text);
    ASSERT_FALSE(section.empty());
    EXPECT_EQ(BeginDataCount(w.text), CountedCharacters(section));
    // Three sections a row for colour run-length, else one.
    size_t sections = 0;
    // Counts end marks, each of which closes one section. The 30-row colour image must have 3 * 30
    // = 90 of them with run-length, one for each colour of a row.
    for (size_t at = 0; (at = section.find("~>\r\n", at)) != std::string::npos; at += 4) ++sections;
    EXPECT_EQ(sections, c.colour && c.compression == 0 ? 3u * 30u : 1u);
  }
}

TEST(PSWriter, BilevelRunLengthDecodesToTheRows) {
  // The widths cover less than a byte, exactly one byte, and rows that end inside a byte: 13
  // pixels take (13 + 7) / 8 = 2 bytes, 300 take 38.
  for (const int32_t width : {1, 8, 13, 300}) {
    SCOPED_TRACE(width);
    TIEBitmap b;
    PaintBilevel(b, width, 9);
    TIOParamsVals params;
    params.PSCompression = 0;
    const Written w = WritePS(b, params);
    std::vector<uint8_t> packed, rows;
    // The filters are undone from the outside in: first the ASCII85 text, then the run-length
    // packets. The rows must then equal the bitmap's, including the unused bits of the last byte.
    ASSERT_TRUE(DecodeASCII85(DataSection(w.text), packed));
    ASSERT_TRUE(DecodeRunLength(packed, rows));
    const size_t rowBytes = (size_t(width) + 7) / 8;
    ASSERT_EQ(rows.size(), 9 * rowBytes);
    for (int32_t y = 0; y < 9; ++y)
      EXPECT_EQ(0, std::memcmp(rows.data() + rowBytes * size_t(y), b.GetScanline(y), rowBytes)) << "row " << y;
  }
}

// The image fills the width unless it would then be too tall. For 10 x 100 the width would ask for
// a height of 5950, so the height becomes 842 and the width 84. Results below 1 are raised to 1,
// as for 65535 x 1 and for paper sizes of zero or less.
TEST(PSWriter, ScaleLineFitsThePage) {
  struct Case {
    int32_t w, h, paperW, paperH;
    const char* scale;
  };
  const Case cases[] = {
      {595, 842, 595, 842, "595 -842 scale"}, {100, 50, 595, 842, "595 -297 scale"},
      {10, 100, 595, 842, "84 -842 scale"},   {1, 1, 595, 842, "595 -595 scale"},
      {65535, 1, 595, 842, "595 -1 scale"},   {8, 8, 0, 842, "1 -1 scale"},
      {8, 8, -20, -30, "1 -1 scale"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scale);
    TIEBitmap b;
    PaintBilevel(b, c.w, c.h);
    TIOParamsVals params;
    params.PSPaperWidth = c.paperW;
    params.PSPaperHeight = c.paperH;
    const Written w = WritePS(b, params);
    ASSERT_FALSE(w.aborted);
    const std::vector<std::string> lines = Lines(w.text);
    // Only the scale is corrected for odd paper sizes; these two lines repeat the numbers as
    // given, so a width of 0 shows up as -1.
    EXPECT_EQ(lines[7], "%%BoundingBox: 0 0 " + std::to_string(c.paperW - 1) + ' ' + std::to_string(c.paperH - 1));
    EXPECT_EQ(lines[10], "0 " + std::to_string(c.paperH) + " translate");
    EXPECT_EQ(lines[11], c.scale);
    EXPECT_EQ(lines.back(), "%%EOF");
  }
}

// A tolerance of 0 demands exact pixels. It also covers compressions that don't suit the image:
// 1-bit asked for JPEG and colour asked for CCITT must still come out without loss.
TEST(PSWriter, GhostscriptRendersThePixelsAtTheTopLeft) {
  if (!HaveGhostscript()) GTEST_SKIP() << "gs is not installed (scripts/setup installs ghostscript)";
  struct Case {
    const char* what;
    bool colour;
    uint8_t compression;
    int tolerance;  // largest channel difference
  };
  // The page is 2.5 image heights tall, so the image fills the width at twice its size.
  const Case cases[] = {{"1-bit G4", false, 1, 0},         {"1-bit G3", false, 2, 0},
                        {"1-bit run-length", false, 0, 0}, {"1-bit asked for JPEG", false, 3, 0},
                        {"colour run-length", true, 0, 0}, {"colour with CCITT asked", true, 1, 0},
                        {"colour JPEG", true, 3, kJpegTolerance}};
  testsupport::TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TIEBitmap b;
    if (c.colour) PaintColour(b, 24, 16);
    else PaintBilevel(b, 24, 16);
    TIOParamsVals params;
    params.PSCompression = c.compression;
    params.PSPaperWidth = 48;
    params.PSPaperHeight = 40;
    params.JpegQuality = 95;
    const Written w = WritePS(b, params);
    ASSERT_FALSE(w.aborted);
    const auto file = dir / (std::string(c.what) + ".ps");
    testsupport::WriteFileBytes(file, w.text);
    std::string log;
    const Raster r = RenderPS(file, 48, 40, c.colour ? "ppmraw" : "pgmraw", &log);
    ASSERT_EQ(r.width, 48) << log;
    // The 24 x 16 image covers 48 x 32 of the 48 x 40 page, which leaves 8 rows below it.
    ExpectImageAtTopLeft(r, b, 48, 40, 48, 32, c.tolerance, 32);
  }
}

// Extreme sizes and titles that could break out of their comment line. Each file must keep its
// header lines in place and still render as a page of full width.
TEST(PSWriter, AwkwardInputEndsCleanly) {
  if (!HaveGhostscript()) GTEST_SKIP() << "gs is not installed (scripts/setup installs ghostscript)";
  std::string everyByte;
  for (int c = 1; c < 256; ++c) everyByte += char(c);
  // The zero byte goes in as a single character, since the title is a std::string and can hold it.
  everyByte += '\0';
  struct Case {
    const char* what;
    int32_t w, h;
    std::string title;
  };
  const Case cases[] = {{"1 x 1", 1, 1, "t"},
                        {"65535 x 1", 65535, 1, "t"},
                        {"title with every byte", 9, 9, everyByte},
                        {"title that ends the comment", 9, 9, "x\r\n0 0 moveto showpage\r\n%%EOF"}};
  testsupport::TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TIEBitmap b;
    PaintColour(b, c.w, c.h);
    TIOParamsVals params;
    params.PSTitle = c.title;
    params.PSCompression = 0;
    const Written w = WritePS(b, params);
    ASSERT_FALSE(w.aborted);
    const std::vector<std::string> lines = Lines(w.text);
    ASSERT_GT(lines.size(), 9u);
    // The date comes right after the title, so finding it at index 3 shows that CR and LF in the
    // title started no new line.
    EXPECT_EQ(lines[3].rfind("%%CreationDate: ", 0), 0u) << "the title spilled over its line";
    // Bytes above 126 fail on either kind of char: as signed values they are negative, as unsigned
    // ones too large.
    for (const char ch : lines[2]) EXPECT_TRUE(ch >= 32 && ch <= 126) << int(uint8_t(ch));
    const auto file = dir / "awkward.ps";
    testsupport::WriteFileBytes(file, w.text);
    std::string log;
    const Raster r = RenderPS(file, 595, 842, "ppmraw", &log);
    EXPECT_EQ(r.width, 595) << log;
  }
}

TEST(PSWriter, TitleOutsidePrintableASCIIBecomesAnEscapedString) {
  TIEBitmap b;
  PaintBilevel(b, 4, 4);
  TIOParamsVals params;
  // The seven bytes show each kind of escape: parentheses and the backslash get a backslash, while
  // CR and 0xE9 become the octal codes \015 and \351. The whole is put in parentheses, unlike a
  // plain title such as "Stereo pair".
  params.PSTitle = std::string("a(b)\\\r\xE9", 7);
  EXPECT_EQ(Lines(WritePS(b, params).text)[2], "%%Title: (a\\(b\\)\\\\\\015\\351)");
}

// Writes a 1-bit and a colour page through one state. The header goes out before the number of
// pages is known, so its count has to be updated later.
TEST(PSWriter, SecondPageIsCountedInPlace) {
  TIEBitmap one, two;
  PaintBilevel(one, 16, 8);
  PaintColour(two, 6, 6);
  TIOParamsVals params;
  TMemoryStream stream;
  TIECodecProgress progress;
  std::unique_ptr<TIEPSWriterState> state = OpenPSFile(stream, params);
  WritePSPage(*state, stream, one, progress, params);
  WritePSPage(*state, stream, two, progress, params);
  // Closing takes the state over and ends the file, so the text is read only after it.
  ClosePSFile(std::move(state), stream);
  const std::string text = TextOf(stream);
  const std::vector<std::string> lines = Lines(text);
  // The count sits in a field of six characters, so "2     " replaces "1     " without moving the
  // bytes behind it.
  EXPECT_EQ(lines[6], "%%Pages: 2     ");
  EXPECT_NE(text.find("\r\n%%Page: 2 2\r\n0 842 translate\r\n595 -595 scale\r\n6 6 8\r\n"), std::string::npos);
  EXPECT_EQ(lines.back(), "%%EOF");
  // The first and the last match are the same, so the trailer was not repeated for each page.
  EXPECT_EQ(text.find("%%Trailer"), text.rfind("%%Trailer"));
}

// Pads with spaces on the right up to the width but never cuts digits: a seven-digit number comes
// out longer than the six asked for.
TEST(PSWriter, PadPSNumber) {
  EXPECT_EQ(PadPSNumber(1, 6), "1     ");
  EXPECT_EQ(PadPSNumber(123456, 6), "123456");
  EXPECT_EQ(PadPSNumber(1234567, 6), "1234567");
}
