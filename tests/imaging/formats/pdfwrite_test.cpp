// The PDF writer: its objects as text, and qpdf's, pdfinfo's, pdfimages' and
// pdftoppm's view of its files compared with the source pixels.
#include "imaging/formats/pdffilter.h"

#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "imaging/io/ioparams.h"
#include "tests/imaging/formats/docwritetest.h"

using namespace docwritetest;
using testsupport::ShellQuote;

namespace {

// Writes bitmaps to PDF in memory and examines the result twice: as text, by cutting out numbered
// objects, and through outside programs that check, list and render the file. The text tests rely
// on the writer's fixed numbering. In a file of one page, 1 is the catalog, 2 the resources, 3 the
// image, 4 the page's drawing commands, 5 the page, 6 the page list and 7 the information. Tests
// that call the outside programs are skipped when those are not installed.
Written WritePDF(TIEBitmap& b, TIOParamsVals& params) { return WriteToMemory(&WritePDFStream, b, params); }

// The text between "N 0 obj\n" and "\nendobj" of object n.
std::string Object(const std::string& pdf, int n) {
  // The line break in front keeps object 1 from being found inside "11 0 obj".
  const std::string head = "\n" + std::to_string(n) + " 0 obj\n";
  const size_t start = pdf.find(head);
  // A missing object gives an empty string, which the first test uses to show that no object 8
  // exists.
  if (start == std::string::npos) return {};
  const size_t end = pdf.find("\nendobj\n", start + head.size());
  return pdf.substr(start + head.size(), end - start - head.size());
}

// The dictionary of a stream object, before its "stream" line.
std::string StreamDictionary(const std::string& object) { return object.substr(0, object.find("\nstream\n")); }

std::string StreamData(const std::string& object) {
  // The 8 is the length of the searched text with its two line breaks. The object must hold a
  // stream; for another one the search fails and the result means nothing.
  const size_t start = object.find("\nstream\n") + 8;
  // Searched from the back, since compressed data may happen to contain the same word.
  return object.substr(start, object.rfind("\nendstream") - start);
}

// The programs pdfimages and pdftoppm come in the same package as pdfinfo, so finding that one
// stands for them too.
bool HavePoppler() { return testsupport::HaveTool("pdfinfo") && testsupport::HaveTool("qpdf"); }

// Error output is joined to the normal output, so that warnings can be searched for and a failed
// check can print the reason.
std::string Tool(const std::string& command, int* status) { return testsupport::RunCommand(command + " 2>&1", status); }

}  // namespace

TEST(PDFWriter, OnePageDocumentObjects) {
  TIEBitmap b;
  PaintBilevel(b, 100, 50);
  TIOParamsVals params;
  params.PDFTitle = "Only a title";
  const Written w = WritePDF(b, params);
  ASSERT_FALSE(w.aborted);
  EXPECT_EQ(Object(w.text, 1), "<< /Type /Catalog\n/Pages 6 0 R\n>>");
  EXPECT_EQ(Object(w.text, 2), "<< /ProcSet [/PDF /ImageB ]\n/XObject << /lm1 3 0 R\n>>\n>>");
  const std::string image = Object(w.text, 3);
  const std::string data = StreamData(image);
  // The expected length is taken from the bytes actually found in the stream, so the dictionary
  // and the data have to agree.
  EXPECT_EQ(StreamDictionary(image), "<< /Type /XObject\n/Subtype /Image\n/Length " + std::to_string(data.size()) +
                                         "\n/Filter /CCITTFaxDecode\n/DecodeParms << /K -1\n/BlackIs1 true\n"
                                         "/Columns 100\n/Rows 50\n/EndOfLine false\n/Uncompressed true\n"
                                         "/EncodedByteAlign false\n/EndOfBlock false\n>>\n/ColorSpace /DeviceGray\n"
                                         "/BitsPerComponent 1\n/Width 100\n/Height 50\n>>");
  EXPECT_EQ(data.size() % 4, 0u);
  // The picture is scaled to the page width of 595 and keeps its shape: 595 x 50 / 100 = 297.5,
  // cut to 297. PDF counts upwards from the bottom edge, so 842 - 297 = 545 puts it at the top of
  // the page.
  EXPECT_EQ(StreamData(Object(w.text, 4)), "q\n595 0 0 297 0 545 cm\n/lm1 Do\nQ");
  EXPECT_EQ(Object(w.text, 5), "<< /Type /Page\n/Resources 2 0 R\n/MediaBox [0 0 595 842 ]\n/Contents 4 0 R\n"
                               "/Parent 6 0 R\n>>");
  EXPECT_EQ(Object(w.text, 6), "<< /Type /Pages\n/Kids [5 0 R ]\n/Count 1\n>>");
  // The creation date changes from run to run, so only its form of 14 digits is compared.
  EXPECT_TRUE(std::regex_match(Object(w.text, 7),
                               std::regex("<< /Title \\(Only a title\\)\n/CreationDate \\(D:[0-9]{14}\\)\n>>")))
      << Object(w.text, 7);
  EXPECT_TRUE(Object(w.text, 8).empty());
  // The size is one more than the highest object number, because PDF counts the reserved object 0.
  EXPECT_NE(w.text.find("trailer\n<< /Size 8\n/Root 1 0 R\n/Info 7 0 R\n>>\n"), std::string::npos);
}

TEST(PDFWriter, ImageStreamPerCompression) {
  struct Case {
    const char* what;
    bool colour;
    uint8_t compression;
    const char* filter;  // the text after "/Length n\n" up to "/ColorSpace"
    // What the parameter should hold after the write. It changes in one case: JPEG asked for a
    // 1-bit picture is replaced by 3 and the caller sees that. Other requests that cannot be met
    // write plain rows and keep their number.
    uint8_t compressionAfter;
  };
  const Case cases[] = {
      {"1-bit none", false, 0, "", 0},
      {"1-bit run-length", false, 1, "/Filter [/RunLengthDecode ]\n", 1},
      {"1-bit G3 2-D", false, 3, "/Filter /CCITTFaxDecode\n/DecodeParms << /K 1\n", 3},
      {"1-bit JPEG becomes G3", false, 4, "/Filter /CCITTFaxDecode\n/DecodeParms << /K 1\n", 3},
      {"1-bit LZW", false, 5, "/Filter /LZWDecode\n", 5},
      {"1-bit above 5", false, 9, "", 9},
      {"colour none", true, 0, "", 0},
      {"colour run-length asked", true, 1, "", 1},
      {"colour G4 asked", true, 2, "", 2},
      {"colour G3 asked", true, 3, "", 3},
      {"colour JPEG", true, 4, "/Filter /DCTDecode\n", 4},
      {"colour LZW", true, 5, "/Filter /LZWDecode\n", 5},
      {"colour above 5", true, 200, "", 200},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TIEBitmap b;
    if (c.colour) PaintColour(b, 13, 7);
    else PaintBilevel(b, 13, 7);
    TIOParamsVals params;
    params.PDFCompression = c.compression;
    const Written w = WritePDF(b, params);
    ASSERT_FALSE(w.aborted);
    const std::string image = Object(w.text, 3);
    const std::string dictionary = StreamDictionary(image);
    const std::string data = StreamData(image);
    const std::string length = "/Length " + std::to_string(data.size()) + "\n";
    // Looking for the exact length checks it against the data and also finds the place where the
    // filter text has to begin.
    const size_t after = dictionary.find(length);
    ASSERT_NE(after, std::string::npos) << dictionary;
    EXPECT_EQ(dictionary.substr(after + length.size(), std::strlen(c.filter)), c.filter) << dictionary;
    const bool plain = std::strlen(c.filter) == 0;
    // An empty filter text matches at any place, so the comparison above proves nothing for the
    // plain cases; this one does.
    EXPECT_EQ(plain, dictionary.find("/Filter") == std::string::npos);
    // Rows of 13 one-bit pixels are filled up to 2 bytes, 14 in total for 7 rows. Colour rows have
    // no filling: 13 x 7 x 3 = 273.
    if (plain) EXPECT_EQ(data.size(), c.colour ? 13u * 7u * 3u : 2u * 7u);
    EXPECT_NE(dictionary.find(c.colour ? "/ColorSpace /DeviceRGB\n/BitsPerComponent 8\n"
                                       : "/ColorSpace /DeviceGray\n/BitsPerComponent 1\n"),
              std::string::npos);
    EXPECT_EQ(params.PDFCompression, c.compressionAfter);
  }
}

TEST(PDFWriter, WithoutAnLZWEncoderTheRowsGoOutUncompressed) {
  TIEBitmap b;
  PaintColour(b, 5, 4);
  TIOParamsVals params;
  params.PDFCompression = 5;
  // LZW depends on an encoder supplied through the parameters. Without one the save must still
  // succeed, with plain data and no filter named.
  params.TIFFLZWCompress = nullptr;
  const Written w = WritePDF(b, params);
  ASSERT_FALSE(w.aborted);
  const std::string image = Object(w.text, 3);
  EXPECT_EQ(StreamDictionary(image).find("/Filter"), std::string::npos);
  const std::string data = StreamData(image);
  ASSERT_EQ(data.size(), 60u);
  // Rows follow each other without filling, 5 x 3 = 15 bytes each, red first and top row first.
  // Pixel (2, 1) begins at byte 15 + 6 = 21.
  for (int32_t y = 0; y < 4; ++y)
    for (int32_t x = 0; x < 5; ++x)
      for (int c = 0; c < 3; ++c)
        EXPECT_EQ(uint8_t(data[size_t(y * 15 + x * 3 + c)]), SourceRGB(b, x, y)[size_t(c)]) << x << ',' << y;
}

TEST(PDFWriter, GreyJpegIsDeclaredDeviceGray) {
  TIEBitmap b;
  PaintColour(b, 16, 16);
  TIOParamsVals params;
  params.PDFCompression = 4;
  // The bitmap is in colour but its JPEG is written in grey. The declared colour space must
  // describe the JPEG data and not the bitmap, or a viewer would expect three channels.
  params.JpegColorSpace = 1;
  const std::string dictionary = StreamDictionary(Object(WritePDF(b, params).text, 3));
  EXPECT_NE(dictionary.find("/Filter /DCTDecode\n/ColorSpace /DeviceGray\n/BitsPerComponent 8\n"), std::string::npos)
      << dictionary;
}

TEST(PDFWriter, InformationHoldsOnlyTheNonEmptyKeys) {
  TIEBitmap b;
  PaintBilevel(b, 4, 4);
  TIOParamsVals params;
  params.PDFAuthor = "A";
  params.PDFKeywords = "K";
  params.PDFProducer = "P";
  const std::string info = Object(WritePDF(b, params).text, 7);
  // The three entries take 15 + 14 + 14 = 43 characters. The comparison stops there because the
  // creation date that follows is different on each run.
  EXPECT_EQ(info.substr(0, 43), "<< /Author (A)\n/Keywords (K)\n/Producer (P)\n");
  EXPECT_EQ(info.find("/Title"), std::string::npos);
  EXPECT_EQ(info.find("/Subject"), std::string::npos);
  // The name /CreationDate does not match this search, as it differs from /Creator in the sixth
  // letter.
  EXPECT_EQ(info.find("/Creator"), std::string::npos);
}

TEST(PDFWriter, CheckedListedAndRenderedByPoppler) {
  if (!HavePoppler()) GTEST_SKIP() << "qpdf or poppler-utils missing (scripts/setup installs them)";
  struct Case {
    const char* what;
    bool colour;
    uint8_t compression;
    const char* color;  // pdfimages' columns
    int bpc;
    const char* enc;
    int tolerance;  // largest channel difference
  };
  const Case cases[] = {
      {"1-bit none", false, 0, "gray", 1, "image", 0},  {"1-bit run-length", false, 1, "gray", 1, "image", 0},
      {"1-bit G4", false, 2, "gray", 1, "ccitt", 0},    {"1-bit G3", false, 3, "gray", 1, "ccitt", 0},
      {"1-bit LZW", false, 5, "gray", 1, "image", 0},   {"colour raw", true, 0, "rgb", 8, "image", 0},
      {"colour LZW", true, 5, "rgb", 8, "image", 0},    {"colour JPEG", true, 4, "rgb", 8, "jpeg", kJpegTolerance},
  };
  testsupport::TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TIEBitmap b;
    if (c.colour) PaintColour(b, 15, 10);
    else PaintBilevel(b, 15, 10);
    TIOParamsVals params;
    params.PDFCompression = c.compression;
    // A page of 60 x 50 makes the 15 x 10 picture exactly four times as large, 60 x 40, which
    // leaves 10 rows of the page empty below it.
    params.PDFPaperWidth = 60;
    params.PDFPaperHeight = 50;
    // Parentheses and the backslash have a meaning inside a PDF string and must be escaped by the
    // writer; pdfinfo has to show them unescaped again.
    params.PDFTitle = std::string("Pair (left) \\ ") + c.what;
    params.JpegQuality = 95;
    const Written w = WritePDF(b, params);
    ASSERT_FALSE(w.aborted);
    const auto file = dir / "page.pdf";
    testsupport::WriteFileBytes(file, w.text);
    int status = -1;
    const std::string check = Tool("qpdf --check " + ShellQuote(file.string()), &status);
    EXPECT_EQ(status, 0) << check;
    // Looked for apart from the exit status, so that a file qpdf merely warns about fails with a
    // clear message.
    EXPECT_EQ(check.find("WARNING"), std::string::npos) << check;
    const std::string info = Tool("pdfinfo " + ShellQuote(file.string()), &status);
    EXPECT_EQ(status, 0) << info;
    EXPECT_NE(info.find("Title:           Pair (left) \\ " + std::string(c.what) + "\n"), std::string::npos) << info;
    EXPECT_NE(info.find("Page size:       60 x 50 pts"), std::string::npos) << info;
    std::istringstream list(Tool("pdfimages -list " + ShellQuote(file.string()), &status));
    std::string line;
    // The list opens with a line of column titles and a line of dashes, so the third line is the
    // one for the image.
    std::getline(list, line);
    std::getline(list, line);
    std::getline(list, line);
    std::istringstream row(line);
    std::string page, num, type, width, height, color, comp, bpc, enc;
    row >> page >> num >> type >> width >> height >> color >> comp >> bpc >> enc;
    EXPECT_EQ(width + "x" + height, "15x10") << line;
    EXPECT_EQ(color, c.color) << line;
    EXPECT_EQ(bpc, std::to_string(c.bpc)) << line;
    EXPECT_EQ(enc, c.enc) << line;
    // The image fills the width at four times its size, at the top of the
    // page; from that scale on poppler draws each sample as a block instead of
    // interpolating.
    std::string log;
    const Raster r = RenderPDF(file, &log);
    // Below it the page stays white; poppler also paints the row of pixels
    // that the image's lower edge touches, so that check starts one row down.
    ASSERT_EQ(r.width, 60) << log;
    // The page is 60 x 50 and the image 60 x 40 from its top. Whiteness is checked from row 41,
    // one below the image's edge.
    ExpectImageAtTopLeft(r, b, 60, 50, 60, 40, c.tolerance, 41);
  }
}

TEST(PDFWriter, AwkwardInputStaysValid) {
  if (!HavePoppler()) GTEST_SKIP() << "qpdf or poppler-utils missing (scripts/setup installs them)";
  std::string everyByte;
  // This includes zero bytes, line breaks, parentheses and the backslash. It is built by
  // appending, since a string literal would end at the zero.
  for (int c = 0; c < 256; ++c) everyByte += char(c);
  struct Case {
    const char* what;
    int32_t w, h, paperW, paperH;
    std::string title;
  };
  // At 65535 x 1 the height scaled to the page is below a hundredth of a point. Pages of zero or
  // negative size must not stop the write either, and qpdf must accept the file.
  const Case cases[] = {{"1 x 1", 1, 1, 595, 842, "t"},
                        {"65535 x 1", 65535, 1, 595, 842, "t"},
                        {"title with every byte", 9, 9, 595, 842, everyByte},
                        {"page of 0", 9, 9, 0, 0, "t"},
                        {"negative page", 9, 9, -10, -5, "t"}};
  testsupport::TempDir dir;
  for (const Case& c : cases) {
    for (const bool colour : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (colour ? " colour" : " 1-bit"));
      TIEBitmap b;
      if (colour) PaintColour(b, c.w, c.h);
      else PaintBilevel(b, c.w, c.h);
      TIOParamsVals params;
      params.PDFTitle = c.title;
      params.PDFPaperWidth = c.paperW;
      params.PDFPaperHeight = c.paperH;
      const Written w = WritePDF(b, params);
      ASSERT_FALSE(w.aborted);
      const auto file = dir / "awkward.pdf";
      testsupport::WriteFileBytes(file, w.text);
      int status = -1;
      const std::string check = Tool("qpdf --check " + ShellQuote(file.string()), &status);
      EXPECT_EQ(status, 0) << check;
    }
  }
}

TEST(PDFWriter, TitleWithEveryByteReadsBackExactly) {
  if (!HavePoppler()) GTEST_SKIP() << "qpdf missing (scripts/setup installs it)";
  std::string everyByte;
  for (int c = 0; c < 256; ++c) everyByte += char(c);
  TIEBitmap b;
  PaintBilevel(b, 8, 8);
  TIOParamsVals params;
  params.PDFTitle = everyByte;
  const Written w = WritePDF(b, params);
  testsupport::TempDir dir;
  const auto file = dir / "title.pdf";
  testsupport::WriteFileBytes(file, w.text);
  int status = -1;
  // qpdf shows a string holding bytes outside printable ASCII in hexadecimal.
  const std::string shown = Tool("qpdf --show-object=7 " + ShellQuote(file.string()), &status);
  ASSERT_EQ(status, 0) << shown;
  std::string hex;
  // Two lower-case digits for each byte, leading zero kept, so 10 becomes 0a and the whole title
  // 512 digits. The array's third place is for the terminator.
  for (int c = 0; c < 256; ++c) {
    char h[3];
    std::snprintf(h, sizeof h, "%02x", c);
    hex += h;
  }
  EXPECT_NE(shown.find("/Title <" + hex + ">"), std::string::npos) << shown;
}

TEST(PDFWriter, SecondPageFollowsTheFirst) {
  if (!HavePoppler()) GTEST_SKIP() << "qpdf or poppler-utils missing (scripts/setup installs them)";
  TIEBitmap one, two;
  PaintBilevel(one, 16, 8);
  PaintColour(two, 6, 6);
  TIOParamsVals params;
  TMemoryStream stream;
  TIECodecProgress progress;
  std::unique_ptr<TIEPDFDocument> document = CreatePDFDocument();
  // Pages gather in the document, and the stream comes into play when ClosePDFFile writes them
  // out. That call also takes over the document, so no page can be added afterwards.
  WritePDFPage(*document, one, params, progress);
  WritePDFPage(*document, two, params, progress);
  ClosePDFFile(std::move(document), stream, params);
  const std::string text = TextOf(stream);
  // Both pages share the one resources object, which must name both images. Each page adds three
  // objects: 3 to 5 for the first and 6 to 8 for the second, which moves the page list to 9 and
  // the information to 10.
  EXPECT_EQ(Object(text, 2), "<< /ProcSet [/PDF /ImageB ]\n/XObject << /lm1 3 0 R\n/lm2 6 0 R\n>>\n>>");
  // A square picture on the 595 wide page is 595 high as well, and 842 - 595 = 247 is its lower
  // edge.
  EXPECT_EQ(StreamData(Object(text, 7)), "q\n595 0 0 595 0 247 cm\n/lm2 Do\nQ");
  EXPECT_EQ(Object(text, 9), "<< /Type /Pages\n/Kids [5 0 R 8 0 R ]\n/Count 2\n>>");
  EXPECT_NE(text.find("/Info 10 0 R"), std::string::npos);
  testsupport::TempDir dir;
  testsupport::WriteFileBytes(dir / "two.pdf", text);
  int status = -1;
  const std::string info = Tool("pdfinfo " + ShellQuote((dir / "two.pdf").string()), &status);
  EXPECT_NE(info.find("Pages:           2\n"), std::string::npos) << info;
  Tool("qpdf --check " + ShellQuote((dir / "two.pdf").string()), &status);
  EXPECT_EQ(status, 0);
}
