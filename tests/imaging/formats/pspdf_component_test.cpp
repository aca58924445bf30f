// PostScript and PDF through the load-and-save component: saved by extension
// from 1-bit, colour and grey targets (grey goes out as colour), on a worker
// thread with one finish event, and open multi-page documents finished by
// the component's destructor.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <sstream>
#include <string>
#include <thread>

#include "imaging/core/iebitmap.h"
#include "imaging/formats/pdffilter.h"
#include "imaging/formats/psfilter.h"
#include "imaging/io/vovideriocomp.h"
#include "platform/classes/threads.h"
#include "tests/imaging/formats/docwritetest.h"

using namespace std::chrono_literals;
using testsupport::ShellQuote;

namespace {

// Makes a 30 x 20 test picture in the asked format. The 1-bit picture has a painter of its own;
// the others start as colour.
void Paint(TIEBitmap& b, TIEPixelFormat format) {
  if (format == ie1g) {
    docwritetest::PaintBilevel(b, 30, 20);
    return;
  }
  docwritetest::PaintColour(b, 30, 20);
  // Grey is converted from the painted colour picture, so the ie8g case starts from the same
  // picture as the ie24RGB one.
  if (format != ie24RGB) b.SetPixelFormat(format);
}

// pdfimages' colour space and bits per component of the first image.
std::string ListedImage(const std::string& pdf) {
  std::istringstream list(testsupport::RunCommand("pdfimages -list " + ShellQuote(pdf) + " 2>&1"));
  std::string line;
  // pdfimages prints its column names and a rule of dashes first, so the third read leaves the
  // first image's row in line.
  for (int i = 0; i < 3; ++i) std::getline(list, line);
  std::istringstream row(line);
  std::string page, num, type, width, height, color, comp, bpc;
  row >> page >> num >> type >> width >> height >> color >> comp >> bpc;
  return width + "x" + height + " " + color + " " + bpc;
}

bool HaveTools() {
  return testsupport::HaveTool("gs") && testsupport::HaveTool("qpdf") && testsupport::HaveTool("pdfimages");
}

}  // namespace

// Runs three formats against three extensions. The 1-bit source stays 1-bit in the file, while the
// grey one is expected as 8-bit RGB, just like colour.
TEST(PSPDFComponent, SavedByExtensionFromEachTargetFormat) {
  if (!HaveTools()) GTEST_SKIP() << "ghostscript, qpdf or poppler-utils missing (scripts/setup installs them)";
  struct Case {
    TIEPixelFormat format;
    const char* name;
    const char* sizeLine;  // the PostScript page's size line
    const char* listed;    // pdfimages' view of the PDF's image
  };
  const Case cases[] = {{ie1g, "1-bit", "30 20 1", "30x20 gray 1"},
                        {ie24RGB, "colour", "30 20 8", "30x20 rgb 8"},
                        {ie8g, "grey", "30 20 8", "30x20 rgb 8"}};
  testsupport::TempDir dir;
  for (const Case& c : cases) {
    for (const char* extension : {".ps", ".eps", ".pdf"}) {
      SCOPED_TRACE(std::string(c.name) + extension);
      const std::string path = (dir / (std::string(c.name) + extension)).string();
      TIEBitmap source;
      Paint(source, c.format);
      // The component works on source itself and not on a copy, which is why the format check
      // after the save can look at source.
      auto io = TVovidErIO::CreateFromBitmap(&source);
      int finishes = 0;
      io->OnFinishWork = [&](TObject*) { ++finishes; };
      io->SaveToFile(path);
      EXPECT_FALSE(io->Aborting());
      // Nothing waits between SaveToFile and this check, so the save and its finish event must
      // both be over when SaveToFile returns.
      EXPECT_EQ(finishes, 1);
      // The save converts its bitmap in place: a grey source is ie24RGB afterwards, a 1-bit one is
      // left alone.
      EXPECT_EQ(source.GetPixelFormat(), c.format == ie1g ? ie1g : ie24RGB);
      const std::string bytes = testsupport::ReadFileBytes(path);
      int status = -1;
      if (std::string(extension) == ".pdf") {
        ASSERT_EQ(bytes.rfind("%PDF-1.4\n", 0), 0u);
        const std::string check = testsupport::RunCommand("qpdf --check " + ShellQuote(path) + " 2>&1", &status);
        EXPECT_EQ(status, 0) << check;
        EXPECT_EQ(ListedImage(path), c.listed);
      } else {
        ASSERT_EQ(bytes.rfind("%!PS-Adobe-3.0\r\n", 0), 0u);
        // The CR LF on both sides makes this match a whole line: width, height and bits per
        // sample, such as "30 20 8".
        EXPECT_NE(bytes.find(std::string("\r\n") + c.sizeLine + "\r\n"), std::string::npos);
        std::string log;
        const docwritetest::Raster r = docwritetest::RenderPS(path, 595, 842, "ppmraw", &log);
        EXPECT_EQ(r.width, 595) << log;
      }
    }
  }
}

// The same kind of save in asynchronous mode: the event must come once, from another thread than
// the one that called SaveToFile.
TEST(PSPDFComponent, AsynchronousSavesFinishOnTheWorkerOnce) {
  testsupport::TempDir dir;
  for (const char* name : {"async.ps", "async.pdf"}) {
    SCOPED_TRACE(name);
    TIEBitmap source;
    Paint(source, ie24RGB);
    auto io = TVovidErIO::CreateFromBitmap(&source);
    // Both values are atomic because the handler sets them on the worker while they belong to the
    // test's thread.
    std::atomic<int> finishes{0};
    std::atomic<TThreadID> finishThread{0};
    io->OnFinishWork = [&](TObject*) {
      ++finishes;
      finishThread = TThread::CurrentThreadID();
    };
    io->SetAsyncMode(true);
    io->SaveToFile((dir / name).string());
    // The file and both values are settled only once the worker is done, so a timeout ends the
    // test here before any of them is read.
    ASSERT_TRUE(io->WaitThreadsFor(60000));
    EXPECT_FALSE(io->Aborting());
    EXPECT_EQ(finishes.load(), 1);
    EXPECT_NE(finishThread.load(), TThread::CurrentThreadID());
    const std::string bytes = testsupport::ReadFileBytes(dir / name);
    EXPECT_TRUE(bytes.rfind("%!PS-Adobe-3.0", 0) == 0 || bytes.rfind("%PDF-1.4", 0) == 0);
    // The line ends differ by format: the PostScript file closes with CR LF, the PDF with a bare
    // LF.
    EXPECT_TRUE(bytes.ends_with(std::string(name).ends_with(".ps") ? "\r\n%%EOF\r\n" : "\n%%EOF\n"));
  }
}

// Leaves a PostScript and a PDF document open in the component and lets the inner scope end. What
// the files hold afterwards was completed by the destructor.
TEST(PSPDFComponent, DestructorFinishesOpenDocuments) {
  testsupport::TempDir dir;
  const std::string ps = (dir / "open.ps").string(), pdf = (dir / "open.pdf").string();
  TIEBitmap page;
  Paint(page, ie1g);
  {
    TIEBitmap target;
    auto io = TVovidErIO::CreateFromBitmap(&target);
    TIECodecProgress progress;
    auto psStream = std::make_unique<TFileStream>(ps, fmCreate);
    std::unique_ptr<TIEPSWriterState> state = OpenPSFile(*psStream, io->Params());
    // The page goes straight to the stream, so stream and state must stay here until it is
    // written; KeepOpenPS then takes both over.
    WritePSPage(*state, *psStream, page, progress, io->Params());
    io->KeepOpenPS(std::move(psStream), std::move(state));
    std::unique_ptr<TIEPDFDocument> document = CreatePDFDocument();
    // No stream is passed: the page is collected in the document, and the file gets its bytes when
    // the document is finished.
    WritePDFPage(*document, page, io->Params(), progress);
    io->KeepOpenPDF(std::make_unique<TFileStream>(pdf, fmCreate), std::move(document));
    // The file exists but is still empty, which shows that the PDF content checked below comes
    // from the destructor.
    EXPECT_TRUE(testsupport::ReadFileBytes(pdf).empty());
  }
  const std::string psBytes = testsupport::ReadFileBytes(ps);
  // showpage ends the page written above; the trailer and the end mark after it are what closing
  // adds.
  EXPECT_TRUE(psBytes.ends_with("showpage\r\n%%Trailer\r\n%%EOF\r\n"));
  const std::string pdfBytes = testsupport::ReadFileBytes(pdf);
  EXPECT_EQ(pdfBytes.rfind("%PDF-1.4\n", 0), 0u);
  EXPECT_TRUE(pdfBytes.ends_with("\n%%EOF\n"));
  if (testsupport::HaveTool("qpdf")) {
    int status = -1;
    const std::string check = testsupport::RunCommand("qpdf --check " + ShellQuote(pdf) + " 2>&1", &status);
    EXPECT_EQ(status, 0) << check;
  }
}
