// What the PostScript and PDF writers do with what they cannot write: other
// pixel formats and empty bitmaps, streams that refuse bytes, and documents
// that would pass the 2 GB their 32-bit offsets hold. Each ends with the abort
// flag and frees everything it made (the sanitizer run checks the latter).
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <string>

#include "imaging/formats/pdffilter.h"
#include "imaging/formats/psfilter.h"
#include "imaging/io/ioparams.h"
#include "tests/imaging/formats/docwritetest.h"
#include "tests/support/streamtestutil.h"

using namespace docwritetest;

namespace {

struct Writer {
  const char* name;
  void (*write)(TStream&, TIEBitmap&, TIOParamsVals&, TIECodecProgress&);
};
const Writer kWriters[] = {{"PostScript", &WritePSStream}, {"PDF", &WritePDFStream}};

// True when the writer set the abort flag.
bool Aborted(const Writer& writer, TStream& stream, TIEBitmap& b) {
  TIOParamsVals params;
  params.PSCompression = 0;
  params.PDFCompression = 0;
  std::atomic<bool> aborting{false};
  TIECodecProgress progress;
  progress.Aborting = &aborting;
  writer.write(stream, b, params, progress);
  return aborting;
}

}  // namespace

TEST(DocWriteFailure, OtherPixelFormatsAndEmptyBitmapsWriteNothing) {
  TIEBitmap grey, rgba, empty;
  grey.Allocate(5, 5, ie8g);
  rgba.Allocate(5, 5, ie32RGB);
  for (const Writer& writer : kWriters) {
    for (TIEBitmap* b : {&grey, &rgba, &empty}) {
      SCOPED_TRACE(std::string(writer.name) + " " + std::to_string(int(b->GetPixelFormat())));
      TMemoryStream stream;
      EXPECT_TRUE(Aborted(writer, stream, *b));
      EXPECT_EQ(stream.Size(), 0);
    }
  }
}

TEST(DocWriteFailure, StreamThatRefusesWritesMidwayAborts) {
  TIEBitmap b;
  PaintColour(b, 30, 20);
  for (const Writer& writer : kWriters) {
    TMemoryStream whole;
    ASSERT_FALSE(Aborted(writer, whole, b));
    const int64_t full = whole.Size();
    for (const int64_t room : {int64_t(0), int64_t(20), full / 2, full - 3}) {
      SCOPED_TRACE(std::string(writer.name) + " room " + std::to_string(room));
      TShortStream stream(room);
      EXPECT_TRUE(Aborted(writer, stream, b));
      EXPECT_LE(stream.Size(), room);
    }
  }
}

TEST(DocWriteFailure, PositionPast2GBAbortsInsteadOfWrapping) {
  TIEBitmap b;
  PaintColour(b, 20, 20);
  for (const Writer& writer : kWriters) {
    SCOPED_TRACE(writer.name);
    // The header fits below the limit; the page takes the document past it.
    imgtest::TFarStream past(int64_t(INT32_MAX) - 400);
    EXPECT_TRUE(Aborted(writer, past, b));
    imgtest::TFarStream below(int64_t(INT32_MAX) - 100000);
    EXPECT_FALSE(Aborted(writer, below, b));
  }
}
