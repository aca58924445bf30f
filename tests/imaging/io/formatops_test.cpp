// The component's per-format operations over the codec table: their file and
// stream shapes, the formats' differences, the stream headers, the save
// dispatch with its whole-or-nothing files, and the text export.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "imaging/core/iemask.h"
#include "imaging/io/iecodectable.h"
#include "imaging/io/ieioset.h"
#include "imaging/io/ieregistry.h"
#include "imaging/io/vovideriocomp.h"
#include "platform/classes/streams.h"
#include "tests/imaging/io/ioc_testjpeg.h"
#include "tests/support/imaging/raster_bitmap.h"
#include "tests/support/testsupport.h"

namespace {

// What the test codecs saw of their last call.
struct Seen {
  // reads and writes add up for as long as the scope lives, while the other fields are
  // overwritten. A read leaves the fields that only the writer sets as they were, so a test that
  // checks one must know which call came last.
  int reads = 0;
  int writes = 0;
  bool bmpAlpha = false;
  bool codeStream = false;
  bool psdLayers = false;
  bool streamHeader = false;
  // Stays ieNoFormat until a writer has run, so a save that never reached its writer cannot match
  // a real pixel format.
  TIEPixelFormat format = ieNoFormat;
  std::vector<TIOIconSize> icoSizes;
  std::vector<int32_t> icoBitCounts;
  bool mask = false;
  int64_t dataLength = 0;
};

// Bytes the test writer emits for a file type.
std::string WrittenBytes(int32_t id) { return "written by " + std::to_string(id) + "\n"; }

// Writes at the stream's current position and leaves the position behind the last byte, so calls
// in a row build prefix, header, data and tail. A test that then loads from the stream has to set
// the position back first.
void PutBytes(TStream& s, const std::string& bytes) { s.WriteBuffer(bytes.data(), int64_t(bytes.size())); }

// The three channels differ, so a load that swapped two of them would fail the pixel comparison.
constexpr TRGB kRead{30, 20, 10};  // what the test reader paints
// The width differs from the 2, 3 and 5 that the tests allocate beforehand, so GetWidth() alone
// tells whether a fake read replaced the picture.
constexpr int32_t kReadW = 4, kReadH = 3;
constexpr int32_t kPages = 2;

// Installs test codecs in the table rows for the test and puts the previous
// rows back after it.
class CodecScope {
public:
  // Has to be spelled out: declaring the copy constructor below, even as deleted, suppresses the
  // implicit default constructor.
  CodecScope() = default;
  // Puts back each row this scope replaced. Scopes have to nest: one local to a test or a loop
  // round ends before the fixture's codecs_, so the table returns step by step to what it held
  // before.
  ~CodecScope() {
    for (auto& [id, codec] : saved_) IESetBuiltinCodec(id, std::move(codec));
  }
  // The installed closures hold this scope's address and its destructor gives the saved rows back,
  // so a copy would restore the same rows twice and split the record in seen.
  CodecScope(const CodecScope&) = delete;
  CodecScope& operator=(const CodecScope&) = delete;

  void Install(int32_t id, TIEBuiltinCodec codec) {
    TIEBuiltinCodec old = IESetBuiltinCodec(id, std::move(codec));
    // emplace leaves an existing entry alone. If a test installs the same id twice, the row saved
    // the first time is kept, and the destructor restores that one rather than the first fake.
    saved_.emplace(id, std::move(old));
  }

  // A reader painting kRead (and a mask of 77 when asked) and a writer of WrittenBytes(id).
  void InstallFake(int32_t id, bool keepReader = false) {
    // Starts from a copy of the row now in the table, so with keepReader the reader already there
    // goes on working beside the fake writer. The TIFF and PNG rows of the operation table load
    // real fixtures that way.
    TIEBuiltinCodec codec = IEGetBuiltinCodec(id);
    if (!keepReader) codec.Reader = Reader(id);
    codec.Writer = Writer(id);
    Install(id, std::move(codec));
  }

  // The closure keeps a pointer to this scope and writes into seen, so it must not run after the
  // scope has ended. It reads nothing from the stream, which is why some tests can load from an
  // empty one.
  TIECodecReadProc Reader(int32_t id) {
    return [this, id](TStream&, TIEBitmap& bmp, TIOParamsVals& p, bool preview, TIEProgressRecord&,
                      TIECodecCall& call) {
      ++seen.reads;
      seen.bmpAlpha = call.BMPAlpha;
      seen.psdLayers = call.PSDLoadLayers;
      seen.streamHeader = call.StreamHeader;
      seen.dataLength = call.DataLength;
      p.Width = kReadW;
      p.Height = kReadH;
      // A resolution of 1 is unlike the default of 300, so ResolutionStepsFollowTheFormat can tell
      // whether the operation replaced what the reader left.
      p.SetDpiX(1);
      p.SetDpiY(1);
      call.PageCount = kPages;
      // A preview reports size, resolution and page count but leaves the bitmap alone, so
      // everything that describes the picture has to be set above this line.
      if (preview) return;
      bmp.Allocate(kReadW, kReadH, ie24RGB);
      for (int32_t y = 0; y < kReadH; ++y)
        for (int32_t x = 0; x < kReadW; ++x) bmp.SetPixel24(x, y, kRead);
      auto mask = std::make_unique<TIEMask>();
      mask->AllocateBits(kReadW, kReadH, 8);
      for (int32_t y = 0; y < kReadH; ++y)
        for (int32_t x = 0; x < kReadW; ++x) mask->SetPixel(x, y, 77);
      // Handed over on every full read, whatever the format. Whether it ends up as the target's
      // alpha channel is the operation's decision, and OpRow::mask says which outcome is expected.
      call.MaskOut = std::move(mask);
      (void)id;
    };
  }

  // Emits the same bytes whatever the picture holds, so a file's content tells which writer ran.
  // What the writer was given is checked through seen instead.
  TIECodecWriteProc Writer(int32_t id) {
    return [this, id](TStream& s, TIEBitmap& bmp, TIOParamsVals&, TIEProgressRecord&, TIECodecCall& call) {
      ++seen.writes;
      // Taken inside the writer, so it shows the pixel format after any conversion the operation
      // made, not the format the test allocated.
      seen.format = bmp.GetPixelFormat();
      seen.bmpAlpha = call.BMPAlpha;
      seen.codeStream = call.CodeStream;
      seen.icoSizes = call.ICOSizes;
      seen.icoBitCounts = call.ICOBitCount;
      // Only the presence of a mask is kept, not its content or the pointer, which might not be
      // valid once the call is over.
      seen.mask = call.Mask != nullptr;
      const std::string bytes = WrittenBytes(id);
      s.WriteBuffer(bytes.data(), int64_t(bytes.size()));
    };
  }

  // Shared by all fakes installed through this scope: with ioPNG and ioTGA both installed, a write
  // by either raises the same counter.
  Seen seen;

private:
  // Keyed by file type; holds the row found before the scope's first Install for that type.
  std::map<int32_t, TIEBuiltinCodec> saved_;
};

// Members are destroyed in reverse order, so the codec rows go back before registry_ and then dir_
// end. Locals of a test body are gone before any of these members.
class FormatOps : public testing::Test {
protected:
  // The handler adds to the fixture's single counter, so finishes of several components in one
  // test are summed. Tests that loop set finishes_ to 0 before the call they measure.
  void Watch(TVovidErIO& io) {
    io.OnFinishWork = [this](TObject*) { ++finishes_; };
  }
  // The component works on the caller's bitmap, which stays the caller's. The tests declare the
  // bitmap before the component so that it outlives it. A null target is allowed and is how the
  // noTarget case is made.
  std::unique_ptr<TVovidErIO> MakeIO(TIEBitmap* target) {
    auto io = TVovidErIO::CreateFromBitmap(target);
    Watch(*io);
    return io;
  }

  testsupport::TempDir dir_;
  ioctest::RegistryScope registry_;
  CodecScope codecs_;
  int finishes_ = 0;
};

// ---------------------------------------------------------------- the operation table

enum Form { fileLoad, streamLoad, fileSave, streamSave };
// How an operation is built, as far as it shows from outside when a file does not open or there is
// no target. Expect only asks whether a shape is full, so wrapper and wrapperAbort share their
// expectations. Stream operations are all entered as full.
enum Shape { full, wrapper, wrapperAbort };
// missingFile means an absent file for a load and an absent folder for a save; it has no meaning
// for streams. The failure messages print the case as a number: 0, 1 or 2 in this order.
enum Case { missingFile, noTarget, success };

// One operation of the component. Exactly one of onFile and onStream is set, and the test picks
// the call by asking whether onFile holds a function.
struct OpRow {
  const char* name;
  int32_t id;
  Form form;
  Shape shape;
  std::function<void(TVovidErIO&, const std::string&)> onFile;
  std::function<void(TVovidErIO&, TStream&)> onStream;
  bool mask = false;             // a load whose reader's mask becomes the alpha channel
  bool realReader = false;       // the library's own reader on a fixture
  // Name of a file in the test data. When empty, the load gets the text "some bytes", which is
  // enough because the fake reader does not look at its input.
  std::string fixture = {};
};

// Builds the row's label, file type and method from one token: FILE_LOAD(PCX, wrapper) gives
// "LoadFromFilePCX", ioPCX and a call of LoadFromFilePCX. The optional arguments fill mask,
// realReader and fixture in that order; without them the list ends in a comma, which a braced
// initializer allows.
#define FILE_LOAD(F, shape, ...) \
  OpRow{"LoadFromFile" #F, io##F, fileLoad, shape, [](TVovidErIO& io, const std::string& f) { io.LoadFromFile##F(f); }, {}, __VA_ARGS__}
// Leaves onFile empty, which is what sends the test to onStream. The optional arguments are the
// same three as for FILE_LOAD.
#define STREAM_LOAD(F, ...) \
  OpRow{"LoadFromStream" #F, io##F, streamLoad, full, {}, [](TVovidErIO& io, TStream& s) { io.LoadFromStream##F(s); }, __VA_ARGS__}
// Takes no optional arguments: mask, realReader and fixture concern loads only and keep their
// defaults.
#define FILE_SAVE(F, shape) \
  OpRow{"SaveToFile" #F, io##F, fileSave, shape, [](TVovidErIO& io, const std::string& f) { io.SaveToFile##F(f); }, {}}
#define STREAM_SAVE(F) \
  OpRow{"SaveToStream" #F, io##F, streamSave, full, {}, [](TVovidErIO& io, TStream& s) { io.SaveToStream##F(s); }}

// The macros form the file type by pasting io before the method's suffix, so the RawBitmap
// operations need a constant of exactly this name.
constexpr int32_t ioRawBitmap = ioBMPRAW;

// The operations under test, each format's file form next to its stream form. For rows with a real
// reader the mask column is not compared, because the check on the alpha channel is made only
// after a fake read. A new operation needs a row here and a shape that agrees with Expect.
std::vector<OpRow> Operations() {
  const std::string tif = "twopage_le.tif", png = "png_rgba_text.png";
  return {
      FILE_LOAD(TIFF, wrapper, true, true, tif), STREAM_LOAD(TIFF, true, true, tif),
      FILE_LOAD(PCX, wrapper), STREAM_LOAD(PCX),
      FILE_LOAD(DCX, wrapper), STREAM_LOAD(DCX),
      FILE_LOAD(BMP, wrapper, true), STREAM_LOAD(BMP, true),
      FILE_LOAD(TGA, full, true), STREAM_LOAD(TGA, true),
      FILE_LOAD(PNG, full, false, true, png), STREAM_LOAD(PNG, false, true, png),
      FILE_LOAD(DICOM, full), STREAM_LOAD(DICOM),
      FILE_LOAD(ICO, full, true), STREAM_LOAD(ICO, true),
      FILE_LOAD(CUR, full, true), STREAM_LOAD(CUR, true),
      FILE_LOAD(PXM, full), STREAM_LOAD(PXM),
      FILE_LOAD(JP2, full), STREAM_LOAD(JP2),
      FILE_LOAD(J2K, full), STREAM_LOAD(J2K),
      FILE_LOAD(WBMP, full), STREAM_LOAD(WBMP),
      FILE_LOAD(RAW, wrapper), STREAM_LOAD(RAW),
      FILE_LOAD(RawBitmap, wrapper), STREAM_LOAD(RawBitmap),
      FILE_LOAD(PSD, wrapper), STREAM_LOAD(PSD),
      FILE_LOAD(HDP, wrapper), STREAM_LOAD(HDP),
      FILE_SAVE(TIFF, full), STREAM_SAVE(TIFF),
      FILE_SAVE(PCX, full), STREAM_SAVE(PCX),
      FILE_SAVE(DCX, full), STREAM_SAVE(DCX),
      FILE_SAVE(BMP, full), STREAM_SAVE(BMP),
      FILE_SAVE(TGA, full), STREAM_SAVE(TGA),
      FILE_SAVE(PNG, full), STREAM_SAVE(PNG),
      FILE_SAVE(ICO, full), STREAM_SAVE(ICO),
      FILE_SAVE(PXM, full), STREAM_SAVE(PXM),
      FILE_SAVE(JP2, full), STREAM_SAVE(JP2),
      FILE_SAVE(J2K, full), STREAM_SAVE(J2K),
      FILE_SAVE(WBMP, full), STREAM_SAVE(WBMP),
      FILE_SAVE(PS, wrapper), STREAM_SAVE(PS),
      FILE_SAVE(PDF, wrapper), STREAM_SAVE(PDF),
      FILE_SAVE(PSD, wrapperAbort), STREAM_SAVE(PSD),
      FILE_SAVE(HDP, wrapperAbort), STREAM_SAVE(HDP),
  };
}

// What one call must leave behind. aborting covers the abort message too: the test wants a message
// exactly when the flag is up.
struct Expected {
  bool aborting;
  int finishes;
  bool raises;
  std::string fileName;
  int32_t fileType;
};

// Planted in Params together with kPriorName before every call. Finding them afterwards means the
// operation recorded nothing, which an empty name could not show, since a successful stream load
// sets the name to empty.
constexpr int32_t kPriorType = 99;
const std::string kPriorName = "prior";

// What the shapes and the pattern give for one row and case.
Expected Expect(const OpRow& r, Case c, const std::string& path) {
  const bool load = r.form == fileLoad || r.form == streamLoad;
  if (r.form == fileLoad) {
    // A file that does not open fails every load with the flag up; the
    // wrapper shapes raise before their body, so without a finish.
    if (c == missingFile)
      return Expected{true, r.shape == full ? 1 : 0, true, kPriorName, kPriorType};
    // Without a target a full load fails before it records anything, while a wrapper load ends
    // quietly with the path already recorded but the file type still the old one.
    if (c == noTarget)
      return r.shape == full ? Expected{true, 1, false, kPriorName, kPriorType} : Expected{false, 1, false, path, kPriorType};
    return {false, 1, false, path, r.id};
  }
  if (r.form == streamLoad) {
    // A stream load without a target is no error: one finish, no flag, and both recorded values
    // untouched.
    if (c == noTarget) return {false, 1, false, kPriorName, kPriorType};
    // A successful stream load clears the file name, so "prior" must be gone, and records the
    // format's own type.
    return {false, 1, false, "", r.id};
  }
  (void)load;
  if (r.form == fileSave) {
    // A file that cannot be created fails the save; the wrapper shapes run
    // their body first, into memory, so their finish comes before the error.
    if (c == missingFile) return {true, 1, true, kPriorName, kPriorType};
    // A wrapper save without a target still records path and type and raises no flag, although the
    // test finds no file at the path afterwards.
    if (c == noTarget)
      return r.shape == full ? Expected{true, 1, false, kPriorName, kPriorType} : Expected{false, 1, false, path, r.id};
    return {false, 1, false, path, r.id};
  }
  return {false, 1, false, kPriorName, kPriorType};  // saving never records a file type
}

// Runs each row through each case that applies to it, with a fresh codec scope, target and
// component every time, then compares the outcome with Expect. Only the success case goes on to
// look at the bytes or the picture.
TEST_F(FormatOps, EveryOperationFollowsItsShape) {
  for (const OpRow& r : Operations()) {
    for (Case c : {missingFile, noTarget, success}) {
      if (c == missingFile && (r.form == streamLoad || r.form == streamSave)) continue;
      // A scope of its own for each round: seen starts from zero, and the row is restored before
      // the next operation is tried.
      CodecScope codecs;
      codecs.InstallFake(r.id, r.realReader);
      const std::string fixture = r.fixture.empty() ? "" : testsupport::DataFile(r.fixture).string();
      std::string path = (dir_ / (std::string(r.name) + ".img")).string();
      if (r.form == fileLoad) {
        if (c == missingFile)
          path = (dir_ / "absent.img").string();
        else if (!fixture.empty())
          path = fixture;
        else
          testsupport::WriteFileBytes(path, "some bytes");
      } else if (r.form == fileSave && c == missingFile) {
        // The parent folder does not exist, so the file cannot be created whichever format is
        // asked for.
        path = (dir_ / "no-such-folder" / "x.img").string();
      }
      TIEBitmap target;
      // Five wide, so that a width of kReadW after the call can only come from the reader.
      target.Allocate(5, 5, ie8g);
      finishes_ = 0;
      auto io = MakeIO(c == noTarget ? nullptr : &target);
      io->Params().FileName = kPriorName;
      io->Params().FileType = kPriorType;
      // Starts with the flag down, so a raised flag afterwards is the operation's own doing.
      io->SetAborting(false);
      bool raised = false;
      TMemoryStream stream;
      if (r.form == streamLoad) {
        const std::string bytes = fixture.empty() ? "some bytes" : testsupport::ReadFileBytes(fixture);
        stream.WriteBuffer(bytes.data(), int64_t(bytes.size()));
        // Writing left the position at the end; without the rewind the load would start behind its
        // data.
        stream.SetPosition(0);
      }
      try {
        if (r.onFile)
          r.onFile(*io, path);
        else
          r.onStream(*io, stream);
      } catch (const std::exception&) {
        raised = true;
      }
      const Expected e = Expect(r, c, path);
      const std::string where = std::string(r.name) + " case " + std::to_string(int(c));
      EXPECT_EQ(io->Aborting(), e.aborting) << where;
      // The two sides are equal only when the message is empty without an abort and filled with
      // one, so a flag raised without a reason fails here as well.
      EXPECT_EQ(io->AbortMessage().empty(), !e.aborting) << where << ": " << io->AbortMessage();
      EXPECT_EQ(finishes_, e.finishes) << where;
      EXPECT_EQ(raised, e.raises) << where;
      EXPECT_EQ(io->Params().FileName, e.fileName) << where;
      EXPECT_EQ(io->Params().FileType, e.fileType) << where;
      if (c != success) {
        if (r.form == fileSave) {
          // A failed or empty save must leave nothing at the path, not even a file of zero length.
          EXPECT_FALSE(std::filesystem::exists(path)) << where;
        }
        continue;
      }
      if (r.form == fileSave) {
        EXPECT_EQ(testsupport::ReadFileBytes(path), WrittenBytes(r.id)) << where;
      }
      if (r.form == streamSave) {
        EXPECT_EQ(stream.Size(), int64_t(WrittenBytes(r.id).size())) << where;
      }
      if (r.form == fileLoad || r.form == streamLoad) {
        if (r.realReader) {
          // The fake reader was not installed for this row, so a count above zero would mean that
          // another reader had been called.
          EXPECT_EQ(codecs.seen.reads, 0) << where;
          EXPECT_GT(target.GetWidth(), 1) << where;
        } else {
          EXPECT_EQ(target.GetWidth(), kReadW) << where;
          EXPECT_EQ(target.GetPixel24(1, 1), kRead) << where;
          // The reader's mask becomes the alpha channel only where the format hands one over.
          EXPECT_EQ(target.HasAlphaChannel(), r.mask) << where;
          if (r.mask) {
            EXPECT_EQ(target.GetAlphaChannel()->GetPixelByte(2, 1), 77) << where;
          }
        }
      }
    }
  }
}

TEST_F(FormatOps, AnOperationWithoutItsCodecFailsAsUnbuilt) {
  CodecScope codecs;
  // An empty row has neither reader nor writer, so the load and the save both meet a missing
  // codec.
  codecs.Install(ioICO, {});
  TIEBitmap target;
  auto io = MakeIO(&target);
  const std::string path = (dir_ / "x.ico").string();
  // The file exists, so the load cannot fail for want of a file and has to fail on the missing
  // reader.
  testsupport::WriteFileBytes(path, "x");
  io->LoadFromFileICO(path);
  EXPECT_TRUE(io->Aborting());
  io->SaveToFileICO((dir_ / "y.ico").string());
  EXPECT_TRUE(io->Aborting());
  // One finish for the load and one for the save: an operation that cannot run still reports its
  // end once.
  EXPECT_EQ(finishes_, 2);
  EXPECT_FALSE(std::filesystem::exists(dir_ / "y.ico"));
}

TEST_F(FormatOps, AFolderGivenAsAFileName) {
  codecs_.InstallFake(ioBMP);
  codecs_.InstallFake(ioPNG, true);
  const std::string folder = dir_.Path().string();
  struct Row {
    const char* name;
    std::function<void(TVovidErIO&)> run;
    // Finish count expected although the call raises: 1 for the full load and the save, 0 for the
    // wrapper load, which raises before its body.
    int finishes;
  };
  const Row rows[] = {
      {"full load", [&](TVovidErIO& io) { io.LoadFromFilePNG(folder); }, 1},
      {"wrapper load", [&](TVovidErIO& io) { io.LoadFromFileBMP(folder); }, 0},
      {"save", [&](TVovidErIO& io) { io.SaveToFilePNG(folder); }, 1},
  };
  for (const Row& r : rows) {
    TIEBitmap target;
    target.Allocate(2, 2, ie24RGB);
    finishes_ = 0;
    auto io = MakeIO(&target);
    // The two rows with a finish start with the flag down and must raise it themselves. The
    // wrapper load starts with it up and must leave it up.
    io->SetAborting(r.finishes == 0);
    EXPECT_ANY_THROW(r.run(*io)) << r.name;
    EXPECT_TRUE(io->Aborting()) << r.name;
    EXPECT_EQ(finishes_, r.finishes) << r.name;
    // The target keeps its two columns, so a load that failed on opening has not touched the
    // picture.
    EXPECT_EQ(target.GetWidth(), 2) << r.name;
    EXPECT_TRUE(std::filesystem::is_directory(folder)) << r.name;
  }
}

TEST_F(FormatOps, DeferredOperationsRunOnAWorker) {
  // Atomic because the writer stores it on its own thread while the test reads it here.
  std::atomic<TThreadID> writerThread{0};
  codecs_.Install(ioPS, {.Reader = {}, .Writer = [&](TStream& s, TIEBitmap&, TIOParamsVals&, TIEProgressRecord&,
                                                     TIECodecCall&) {
                           writerThread = TThread::CurrentThreadID();
                           PutBytes(s, "%!PS");
                         }});
  TIEBitmap target;
  target.Allocate(2, 2, ie24RGB);
  // Made without MakeIO, so no finish handler is attached and a worker has no part in finishes_,
  // which is a plain int.
  auto io = TVovidErIO::CreateFromBitmap(&target);
  io->SetAsyncMode(true);
  // In asynchronous mode the call returns before the page count is known, hence -1 where the same
  // file loaded synchronously gives 2.
  EXPECT_EQ(io->LoadFromFileTIFF(testsupport::DataFile("twopage_le.tif").string()), -1);
  // The worker fills target and the abort flag, so neither may be read before the wait has
  // succeeded. ASSERT ends the test if it has not.
  ASSERT_TRUE(io->WaitThreadsFor(60000));
  EXPECT_FALSE(io->Aborting());
  EXPECT_EQ(target.GetWidth(), 4);
  const auto path = dir_ / "async.ps";
  io->SaveToFilePS(path.string());
  ASSERT_TRUE(io->WaitThreadsFor(60000));
  EXPECT_EQ(testsupport::ReadFileBytes(path), "%!PS");
  // Not zero means that the writer ran at all; the next check then shows that it ran on a thread
  // other than this one.
  EXPECT_NE(writerThread.load(), TThreadID(0));
  EXPECT_NE(writerThread.load(), TThread::CurrentThreadID());
}

// ---------------------------------------------------------------- differences

TEST_F(FormatOps, ResolutionStepsFollowTheFormat) {
  // One stream load for each format and the horizontal resolution it must leave in Params.
  struct Row {
    int32_t id;
    std::function<void(TVovidErIO&, TStream&)> load;
    int32_t dpi;  // 300: the default resolution applied; 1: as the reader left it
  };
  const Row rows[] = {
      {ioDICOM, [](TVovidErIO& io, TStream& s) { io.LoadFromStreamDICOM(s); }, 1},
      {ioRawBitmap, [](TVovidErIO& io, TStream& s) { io.LoadFromStreamRawBitmap(s); }, 1},
      {ioWBMP, [](TVovidErIO& io, TStream& s) { io.LoadFromStreamWBMP(s); }, 300},
      {ioPXM, [](TVovidErIO& io, TStream& s) { io.LoadFromStreamPXM(s); }, 300},
  };
  // The fake reader sets the resolution to 1, overwriting anything set before it. A result of 300
  // must therefore come from a step that runs after the reader, and a result of 1 shows that the
  // format has no such step.
  for (const Row& r : rows) {
    CodecScope codecs;
    codecs.InstallFake(r.id);
    TIEBitmap target;
    auto io = MakeIO(&target);
    TMemoryStream s;
    r.load(*io, s);
    EXPECT_EQ(io->Params().DpiX(), r.dpi) << r.id;
  }
}

TEST_F(FormatOps, BMPAlphaOptionIsInvertedForTheReaderOnly) {
  codecs_.InstallFake(ioBMP);
  TIEBitmap target;
  target.Allocate(2, 2, ie24RGB);
  auto io = MakeIO(&target);
  // With the option true, the reader must be told false and the writer true. Comparing both in one
  // test catches an inversion that is dropped or applied to both.
  io->Params().BMPAlphaOption = true;
  TMemoryStream s;
  io->LoadFromStreamBMP(s);
  EXPECT_FALSE(codecs_.seen.bmpAlpha);
  io->SaveToStreamBMP(s);
  EXPECT_TRUE(codecs_.seen.bmpAlpha);
}

TEST_F(FormatOps, SaversConvertAsTheirFormatNeeds) {
  struct Row {
    int32_t id;
    std::function<void(TVovidErIO&, const std::string&, TStream&)> save;
    // from is the target's format before the save, seen the format in which the writer must
    // receive the picture.
    TIEPixelFormat from, seen;
  };
  // Turns a pointer to a file-saving method into the common signature of Row::save and ignores the
  // stream; the helper below does the same for stream methods and ignores the path. This lets one
  // table hold both forms.
  auto file = [](void (TVovidErIO::*op)(const std::string&)) {
    return [op](TVovidErIO& io, const std::string& f, TStream&) { (io.*op)(f); };
  };
  auto stream = [](void (TVovidErIO::*op)(TStream&)) {
    return [op](TVovidErIO& io, const std::string&, TStream& s) { (io.*op)(s); };
  };
  // The cases turn on format and form together. ICO converts ie8g to ie24RGB but passes ie1g on,
  // and PXM keeps ieRGB48 when saving to a file but reduces it to ie24RGB for a stream. The ie8g
  // rows from TIFF down expect no conversion.
  const Row rows[] = {
      {ioICO, file(&TVovidErIO::SaveToFileICO), ie8g, ie24RGB},
      {ioICO, stream(&TVovidErIO::SaveToStreamICO), ie1g, ie1g},
      {ioPXM, file(&TVovidErIO::SaveToFilePXM), ieRGB48, ieRGB48},
      {ioPXM, stream(&TVovidErIO::SaveToStreamPXM), ieRGB48, ie24RGB},
      {ioWBMP, stream(&TVovidErIO::SaveToStreamWBMP), ie8g, ie24RGB},
      {ioPS, stream(&TVovidErIO::SaveToStreamPS), ie8g, ie24RGB},
      {ioPDF, file(&TVovidErIO::SaveToFilePDF), ie8g, ie24RGB},
      {ioPCX, stream(&TVovidErIO::SaveToStreamPCX), ie8g, ie24RGB},
      {ioTGA, file(&TVovidErIO::SaveToFileTGA), ie8g, ie24RGB},
      {ioJP2, stream(&TVovidErIO::SaveToStreamJP2), ie8g, ie24RGB},
      {ioJ2K, file(&TVovidErIO::SaveToFileJ2K), ie8g, ie24RGB},
      {ioTIFF, file(&TVovidErIO::SaveToFileTIFF), ie8g, ie8g},
      {ioDCX, stream(&TVovidErIO::SaveToStreamDCX), ie8g, ie8g},
      {ioBMP, file(&TVovidErIO::SaveToFileBMP), ie8g, ie8g},
      {ioPNG, stream(&TVovidErIO::SaveToStreamPNG), ie8g, ie8g},
      {ioHDP, file(&TVovidErIO::SaveToFileHDP), ie8g, ie8g},
  };
  // Numbers the file names c0, c1 and so on, so no save finds a file left by an earlier row.
  int n = 0;
  for (const Row& r : rows) {
    CodecScope codecs;
    codecs.InstallFake(r.id);
    TIEBitmap target;
    target.Allocate(3, 2, r.from);
    auto io = MakeIO(&target);
    TMemoryStream s;
    r.save(*io, (dir_ / ("c" + std::to_string(n++))).string(), s);
    EXPECT_EQ(codecs.seen.writes, 1) << r.id;
    EXPECT_EQ(codecs.seen.format, r.seen) << r.id << " from " << int(r.from);
  }
}

TEST_F(FormatOps, WriterArgumentsOfIconsJpeg2000AndMasks) {
  codecs_.InstallFake(ioICO);
  codecs_.InstallFake(ioJ2K);
  codecs_.InstallFake(ioJP2);
  codecs_.InstallFake(ioPNG, true);
  codecs_.InstallFake(ioTGA);
  TIEBitmap target;
  target.Allocate(3, 2, ie24RGB);
  auto io = MakeIO(&target);
  TMemoryStream s;
  auto& p = io->Params();
  p.ICOSizes = {};
  p.ICOSizes[0] = {48, 48};
  p.ICOSizes[1] = {16, 16};
  p.ICOSizes[3] = {32, 32};  // after the first zero width: not handed over
  p.ICOBitCount = {};
  // The bit counts are cut at the first zero like the sizes: two are set here and two arrive.
  p.ICOBitCount[0] = 32;
  p.ICOBitCount[1] = 4;
  io->SaveToStreamICO(s);
  EXPECT_EQ(codecs_.seen.icoSizes, (std::vector<TIOIconSize>{{48, 48}, {16, 16}}));
  EXPECT_EQ(codecs_.seen.icoBitCounts, (std::vector<int32_t>{32, 4}));
  // With the first size zero the writer gets an empty list. seen.icoSizes still holds two sizes
  // from the save before, so emptiness shows that the second call replaced it.
  p.ICOSizes = {};
  io->SaveToStreamICO(s);
  EXPECT_TRUE(codecs_.seen.icoSizes.empty());

  // J2K comes first and sets codeStream to true, so the false expected after JP2 is a value that
  // call wrote and not the initial one.
  io->SaveToStreamJ2K(s);
  EXPECT_TRUE(codecs_.seen.codeStream);
  io->SaveToStreamJP2(s);
  EXPECT_FALSE(codecs_.seen.codeStream);

  io->SaveToStreamPNG(s);
  EXPECT_FALSE(codecs_.seen.mask);
  // Filled only after the first PNG save, so the same bitmap is saved once without a mask and once
  // with one.
  target.GetAlphaChannel()->Fill(128);
  io->SaveToStreamPNG(s);
  EXPECT_TRUE(codecs_.seen.mask);
  io->SaveToStreamTGA(s);
  EXPECT_TRUE(codecs_.seen.mask);
}

TEST_F(FormatOps, RawBitmapWithAnEmptyNameDoesNothingAtAll) {
  codecs_.InstallFake(ioRawBitmap);
  TIEBitmap target;
  auto io = MakeIO(&target);
  // Raised beforehand and expected to be still up: an empty name returns before the step that
  // would reset the flag, as well as before the reader and the finish.
  io->SetAborting(true);
  io->LoadFromFileRawBitmap("");
  EXPECT_EQ(finishes_, 0);
  EXPECT_TRUE(io->Aborting());
  EXPECT_EQ(codecs_.seen.reads, 0);
}

TEST_F(FormatOps, CameraRawGoesToAProgramsFormatRegisteredForTheExtension) {
  codecs_.InstallFake(ioRAW);
  // Takes out the registry's own ioRAW entry before another entry claims the RAW extension. The
  // fake codec for ioRAW stays in the codec table, so a load that passed the registry by would
  // show up in seen.reads.
  IEFileFormatRemove(ioRAW);
  int programReads = 0;
  auto entry = std::make_unique<TIEFileFormatInfo>();
  entry->FileType = 20001;
  entry->ExtensionList = "RAW";
  // Refers to a local counter, so this reader must not be called after the test body has ended.
  entry->StreamReader = [&](TStream&, TIEBitmap& b, TIOParamsVals&, bool, TIEProgressRecord&) {
    ++programReads;
    b.Allocate(2, 2, ie24RGB);
  };
  // Ownership of the entry passes to the registry; entry is empty from here on.
  IEFileFormatAdd(std::move(entry));
  TIEBitmap target;
  auto io = MakeIO(&target);
  TMemoryStream s;
  io->LoadFromStreamRAW(s);
  EXPECT_EQ(programReads, 1);
  EXPECT_EQ(codecs_.seen.reads, 0);
  // The recorded type is that of the program's format, not ioRAW, although the call was
  // LoadFromStreamRAW.
  EXPECT_EQ(io->Params().FileType, 20001);
}

// ---------------------------------------------------------------- PNG background

// A 1x1 RGB PNG, with a bKGD chunk of the given colour when asked.
std::string TinyPNG(std::optional<TRGB> background) {
  // The script builds the chunks with their lengths and checksums and prints the file as hex
  // digits, so no zero or line-end byte has to pass through text output. The background goes in as
  // decimal red, green, blue: TRGB{0x33, 0x22, 0x11} becomes the arguments 17 34 51, each stored
  // as a 16-bit big-endian number in bKGD.
  const std::string made = testsupport::RunCommand(
      "/usr/bin/python3 -c " + testsupport::ShellQuote(
                          "import struct,sys,zlib\n"
                          "def chunk(t,d): return struct.pack('>I',len(d))+t+d+struct.pack('>I',zlib.crc32(t+d))\n"
                          "bg=sys.argv[1:]\n"
                          "out=b'\\x89PNG\\r\\n\\x1a\\n'+chunk(b'IHDR',struct.pack('>IIBBBBB',1,1,8,2,0,0,0))\n"
                          "if bg: out+=chunk(b'bKGD',struct.pack('>HHH',*map(int,bg)))\n"
                          "out+=chunk(b'IDAT',zlib.compress(b'\\x00\\x10\\x20\\x30'))+chunk(b'IEND',b'')\n"
                          "sys.stdout.write(out.hex())\n") +
      (background ? " " + std::to_string(background->r) + " " + std::to_string(background->g) + " " +
                        std::to_string(background->b)
                  : std::string()));
  std::string bytes;
  // Two digits make one byte, so "89" gives 0x89. The bound i + 1 leaves out an odd character at
  // the end.
  for (size_t i = 0; i + 1 < made.size(); i += 2) bytes += char(std::stoi(made.substr(i, 2), nullptr, 16));
  return bytes;
}

TEST_F(FormatOps, PNGBackgroundGoesInWithTheFileLoadAndOutWithBoth) {
  if (!testsupport::HaveTool("python3")) GTEST_SKIP() << "python3 is not installed";
  const std::string withBg = (dir_ / "bg.png").string(), plain = (dir_ / "plain.png").string();
  testsupport::WriteFileBytes(withBg, TinyPNG(TRGB{0x33, 0x22, 0x11}));  // red 0x11, green 0x22, blue 0x33
  testsupport::WriteFileBytes(plain, TinyPNG(std::nullopt));
  TIEBitmap target;
  auto io = MakeIO(&target);
  io->SetBackground(0x00ABCDEF);
  io->LoadFromFilePNG(plain);
  ASSERT_FALSE(io->Aborting());
  EXPECT_EQ(io->Background(), TColor(0x00ABCDEF));  // no bKGD: the background handed in comes back
  // Has to be the last file load before the stream part below, which expects this file's colour to
  // come back once more.
  io->LoadFromFilePNG(withBg);
  EXPECT_EQ(io->Background(), TColor(0x00332211));  // TColor: blue, green, red from the high byte
  // A stream load hands nothing in: the background of the PNG loaded last stays.
  io->SetBackground(0x00ABCDEF);
  TMemoryStream s;
  const std::string bytes = testsupport::ReadFileBytes(plain);
  s.WriteBuffer(bytes.data(), int64_t(bytes.size()));
  s.SetPosition(0);
  io->LoadFromStreamPNG(s);
  ASSERT_FALSE(io->Aborting());
  EXPECT_EQ(io->Background(), TColor(0x00332211));
}

// ---------------------------------------------------------------- TIFF pages

TEST_F(FormatOps, TIFFPageBeyondTheFileAbortsAndCountsThePages) {
  const std::string tif = testsupport::DataFile("twopage_le.tif").string();
  TIEBitmap target;
  target.Allocate(7, 5, ie24RGB);
  // Marks the last pixel of the 7 x 5 picture, so a later check can tell the untouched picture
  // from a new one of the same size.
  target.SetPixel24(6, 4, TRGB{1, 2, 3});
  auto io = MakeIO(&target);
  // The index counts from 0: 1 is the second page, which is 2 wide, while the page loaded by
  // default is 4 wide.
  io->Params().TIFFImageIndex = 1;
  EXPECT_EQ(io->LoadFromFileTIFF(tif), 2);
  EXPECT_FALSE(io->Aborting());
  EXPECT_EQ(target.GetWidth(), 2);
  // The successful load replaced the picture, so the marked one is set up again before the failing
  // loads.
  target.Allocate(7, 5, ie24RGB);
  target.SetPixel24(6, 4, TRGB{1, 2, 3});
  // 2 is the first index past a file of two pages, 9 lies well past it and -1 lies before the
  // first. All three abort, yet the call still returns the page count of 2, and the old picture
  // stays.
  for (int32_t index : {2, 9, -1}) {
    finishes_ = 0;
    io->Params().TIFFImageIndex = index;
    EXPECT_EQ(io->LoadFromFileTIFF(tif), 2) << index;
    EXPECT_TRUE(io->Aborting()) << index;
    EXPECT_EQ(finishes_, 1);
    EXPECT_EQ(target.GetWidth(), 7);
    EXPECT_EQ(target.GetPixel24(6, 4), (TRGB{1, 2, 3}));
  }
}

// ---------------------------------------------------------------- stream headers

std::string Header(const char* tag, int32_t length) {
  // Twelve bytes: the tag in the first four, four zeros, then the length as a little-endian
  // number. Header("PCX2", 11) ends in 0B 00 00 00.
  std::string h(12, '\0');
  std::memcpy(h.data(), tag, std::min<size_t>(std::strlen(tag), 4));
  // The cast to unsigned gives a negative length its two's complement bytes: -5 becomes FB FF FF
  // FF, which the refusal tests depend on.
  for (int i = 0; i < 4; ++i) h[8 + i] = char(uint32_t(length) >> (8 * i));
  return h;
}

// Returns the whole stream from byte 0 wherever its position stands, zero bytes included, because
// the length is passed along.
std::string StreamBytes(TMemoryStream& s) {
  return std::string(static_cast<const char*>(s.Memory()), size_t(s.Size()));
}

TEST_F(FormatOps, PCXHeaderAroundTheDataInsideALongerStream) {
  codecs_.InstallFake(ioPCX);
  TIEBitmap target;
  target.Allocate(3, 3, ie24RGB);
  auto io = MakeIO(&target);
  // The setting counts for saving and loading alike; both calls below have to run with it on to
  // agree on the layout.
  io->StreamHeaders = true;
  TMemoryStream s;
  PutBytes(s, "seven..");
  io->SaveToStreamPCX(s);
  PutBytes(s, "tail");
  const std::string data = WrittenBytes(ioPCX);
  // The length in the header covers the data alone, not the header's own 12 bytes nor the tail
  // written later.
  EXPECT_EQ(StreamBytes(s), "seven.." + Header("PCX2", int32_t(data.size())) + data + "tail");

  // Byte 7 is where the header starts, right behind "seven..".
  s.SetPosition(7);
  io->LoadFromStreamPCX(s);
  EXPECT_FALSE(io->Aborting());
  EXPECT_EQ(codecs_.seen.reads, 1);
  EXPECT_EQ(codecs_.seen.dataLength, int64_t(data.size()));
  // The fake reader takes nothing from the stream, so the operation itself must have moved the
  // position past the data, to where "tail" begins.
  EXPECT_EQ(s.Position(), 7 + 12 + int64_t(data.size()));
  EXPECT_EQ(target.GetWidth(), kReadW);

  // The old header: four bytes starting with "PCX", the data up to the end.
  TMemoryStream old;
  PutBytes(old, "ab");
  PutBytes(old, "PCX1" + std::string(8, 'x'));
  old.SetPosition(2);
  io->LoadFromStreamPCX(old);
  EXPECT_FALSE(io->Aborting());
  EXPECT_EQ(codecs_.seen.reads, 2);
  // The stream holds 14 bytes: 2 in front, 4 of header and 8 of data. The reader gets the last 8
  // because the old header carries no length.
  EXPECT_EQ(codecs_.seen.dataLength, 8);
}

TEST_F(FormatOps, PCXHeaderRewrittenOnlyWhenTheWriterDidNotAbort) {
  CodecScope codecs;
  codecs.Install(ioPCX, {.Reader = {}, .Writer = [](TStream& s, TIEBitmap&, TIOParamsVals&, TIEProgressRecord& p,
                                                    TIECodecCall&) {
                           PutBytes(s, "half");
                           // Raises the component's abort flag from inside the writer, after part
                           // of the data is already in the stream.
                           p.Aborting->store(true);
                         }});
  TIEBitmap target;
  target.Allocate(3, 3, ie24RGB);
  auto io = MakeIO(&target);
  io->StreamHeaders = true;
  TMemoryStream s;
  io->SaveToStreamPCX(s);
  EXPECT_TRUE(io->Aborting());
  // The 12 zeros are the room kept for the header before the writer runs. After an abort they stay
  // as they are, so the half-written data is not announced as a picture.
  EXPECT_EQ(StreamBytes(s), std::string(12, '\0') + "half");
}

TEST_F(FormatOps, BadStreamHeadersAreRefusedWithoutDecoding) {
  codecs_.InstallFake(ioPCX);
  codecs_.InstallFake(ioTIFF);
  struct Row {
    const char* name;
    std::string bytes;
    bool tiff;
  };
  // Ten bytes, so a declared length of 11 is the smallest that runs past the end.
  const std::string data = "0123456789";
  const Row rows[] = {
      {"PCX2 negative", Header("PCX2", -5) + data, false},
      {"PCX2 past the end", Header("PCX2", 11) + data, false},
      {"PCX2 huge", Header("PCX2", 0x7FFFFFFF) + data, false},
      {"PCX2 cut short", Header("PCX2", 4).substr(0, 9), false},
      {"not PCX", Header("JFIF", 4) + data, false},
      {"TIFF negative", Header("TIFF", -1) + data, true},
      {"TIFF past the end", Header("TIFF", 11) + data, true},
      {"TIFF cut short", Header("TIFF", 0).substr(0, 11), true},
      {"not TIFF", Header("TIFX", 4) + data, true},
  };
  for (const Row& r : rows) {
    finishes_ = 0;
    // codecs_ lives for the whole test, so the counter is cleared for each row.
    codecs_.seen.reads = 0;
    TIEBitmap target;
    target.Allocate(2, 2, ie24RGB);
    auto io = MakeIO(&target);
    io->StreamHeaders = true;
    TMemoryStream s;
    PutBytes(s, r.bytes);
    s.SetPosition(0);
    // The PCX load returns nothing, so for its rows this stays 0; only the TIFF rows really test
    // the returned count.
    int32_t pages = 0;
    if (r.tiff)
      pages = io->LoadFromStreamTIFF(s);
    else
      io->LoadFromStreamPCX(s);
    EXPECT_TRUE(io->Aborting()) << r.name;
    EXPECT_EQ(codecs_.seen.reads, 0) << r.name;
    EXPECT_EQ(finishes_, 1) << r.name;
    EXPECT_EQ(pages, 0) << r.name;
    EXPECT_EQ(target.GetWidth(), 2) << r.name;
  }
}

// The little-endian TIFF with every offset moved by shift, as a writer that
// counts offsets from the start of a longer stream leaves it.
std::string ShiftTIFFOffsets(std::string t, uint32_t shift) {
  // The helpers read and write little-endian numbers in t itself. The cast to uint8_t keeps bytes
  // above 0x7F from being sign-extended.
  auto u16 = [&](size_t at) { return uint32_t(uint8_t(t[at])) | uint32_t(uint8_t(t[at + 1])) << 8; };
  auto u32 = [&](size_t at) { return u16(at) | u16(at + 2) << 16; };
  auto put32 = [&](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) t[at + size_t(i)] = char(v >> (8 * i));
  };
  // Bytes per value, indexed by the TIFF field type; type 3, SHORT, takes two. Types from 13 up
  // are counted as one byte below.
  static const uint32_t kTypeSize[] = {0, 1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4, 8};
  // The walk follows the old offsets throughout, because the bytes in t do not move; only the
  // stored numbers change. With an IFD at 8 and a shift of 19 the file then says 27, but the
  // entries are still read at 8.
  uint32_t ifd = u32(4);
  put32(4, ifd + shift);
  // An offset of 0 ends the chain of pages. The second condition stops the walk when the entry
  // count would lie outside the data.
  while (ifd != 0 && ifd + 2 <= t.size()) {
    const uint32_t n = u16(ifd);
    for (uint32_t i = 0; i < n; ++i) {
      // Entries are 12 bytes each and follow the two-byte count.
      const size_t e = ifd + 2 + 12 * i;
      const uint32_t tag = u16(e), type = u16(e + 2), count = u32(e + 4);
      const uint32_t size = (type < 13 ? kTypeSize[type] : 1) * count;
      // TIFF keeps values of up to four bytes in the entry itself. One LONG fits; two LONGs take
      // eight bytes, so the entry then holds an offset to them.
      const bool inlined = size <= 4;
      // Has to be read before the entry's own offset is shifted at the end of the loop, or the
      // values would be looked for in the wrong place.
      const size_t values = inlined ? e + 8 : u32(e + 8);
      if (tag == 273 || tag == 324) {  // StripOffsets, TileOffsets
        for (uint32_t k = 0; k < count; ++k) {
          if (type == 3) {
            const size_t at = values + 2 * k;
            const uint32_t v = u16(at) + shift;
            // A SHORT keeps its two bytes, so the shifted offset must stay below 65536.
            t[at] = char(v);
            t[at + 1] = char(v >> 8);
          } else {
            put32(values + 4 * k, u32(values + 4 * k) + shift);
          }
        }
      }
      // Only a pointer to outside values is moved here. A single strip offset stored in the entry
      // was already shifted above and must not be shifted twice.
      if (!inlined) put32(e + 8, u32(e + 8) + shift);
    }
    const size_t next = ifd + 2 + 12 * n;
    // The old offset is read first, for the walk, and then overwritten; 0 stays 0, because a
    // shifted 0 would no longer end the chain.
    ifd = u32(next);
    if (ifd != 0) put32(next, ifd + shift);
  }
  return t;
}

TEST_F(FormatOps, TIFFHeaderInFrontOfATIFFInsideALongerStream) {
  const std::string tif = testsupport::DataFile("twopage_le.tif").string();
  TIEBitmap fromFile;
  auto fileIO = MakeIO(&fromFile);
  ASSERT_EQ(fileIO->LoadFromFileTIFF(tif), 2);
  ASSERT_FALSE(fileIO->Aborting());

  // The data's offsets count from the stream's byte 0, as the library's own
  // TIFF writer counts them behind a header.
  const std::string data = ShiftTIFFOffsets(testsupport::ReadFileBytes(tif), 7 + 12);
  TMemoryStream s;
  PutBytes(s, "seven..");
  PutBytes(s, Header("TIFF", int32_t(data.size())));
  PutBytes(s, data);
  PutBytes(s, "tail");
  s.SetPosition(7);
  TIEBitmap fromStream;
  auto io = MakeIO(&fromStream);
  io->StreamHeaders = true;
  EXPECT_EQ(io->LoadFromStreamTIFF(s), 2);
  ASSERT_FALSE(io->Aborting());
  EXPECT_EQ(s.Position(), 7 + 12 + int64_t(data.size()));
  EXPECT_EQ(testsupport::RasterOfBitmap(fromStream).pixels, testsupport::RasterOfBitmap(fromFile).pixels);

  // Without headers the TIFF's offsets count from its own start.
  TMemoryStream plain;
  // Goes in unshifted, unlike the data behind the header above.
  PutBytes(plain, "seven..");
  PutBytes(plain, testsupport::ReadFileBytes(tif));
  plain.SetPosition(7);
  io->StreamHeaders = false;
  TIEBitmap again;
  auto io2 = MakeIO(&again);
  EXPECT_EQ(io2->LoadFromStreamTIFF(plain), 2);
  ASSERT_FALSE(io2->Aborting());
  EXPECT_EQ(testsupport::RasterOfBitmap(again).pixels, testsupport::RasterOfBitmap(fromFile).pixels);
}

TEST_F(FormatOps, TIFFSaveAlwaysRewritesItsHeader) {
  CodecScope codecs;
  // The reader is fetched from the table while the library's row is still there, so only the
  // writer is replaced.
  codecs.Install(ioTIFF, {.Reader = IEGetBuiltinCodec(ioTIFF).Reader,
                          .Writer = [](TStream& s, TIEBitmap&, TIOParamsVals&, TIEProgressRecord& p, TIECodecCall&) {
                            PutBytes(s, "abc");
                            p.Aborting->store(true);
                          }});
  TIEBitmap target;
  target.Allocate(3, 3, ie24RGB);
  auto io = MakeIO(&target);
  io->StreamHeaders = true;
  TMemoryStream s;
  PutBytes(s, "x");
  io->SaveToStreamTIFF(s);
  // This writer aborts as the one in the PCX test does, but here the header is completed all the
  // same, with the length 3 of what was written.
  EXPECT_EQ(StreamBytes(s), "x" + Header("TIFF", 3) + "abc");
  // Filling in the header means going back in the stream; the position must return to the end
  // afterwards, or data added next would overwrite the picture.
  EXPECT_EQ(s.Position(), s.Size());
}

// The library's TIFF writer and reader through the component: each shape of
// saving loads back to the same pixels, and a TIFF saved into a stream after
// other data loads from that position, with headers or without.
TEST_F(FormatOps, TIFFSavedThroughEveryShapeLoadsBack) {
  auto source = testsupport::Random24(19, 7, 3);
  const std::vector<uint8_t> want = testsupport::RasterOfBitmap(*source).pixels;
  testsupport::TempDir dir;
  for (const char* name : {"page.tif", "page.tiff"}) {
    auto io = MakeIO(source.get());
    io->Params().TIFFCompression = 5;  // LZW
    const std::string file = (dir / name).string();
    io->SaveToFile(file);
    ASSERT_FALSE(io->Aborting()) << name;
    TIEBitmap back;
    auto reader = MakeIO(&back);
    reader->LoadFromFile(file);
    ASSERT_FALSE(reader->Aborting()) << name;
    EXPECT_EQ(testsupport::RasterOfBitmap(back).pixels, want) << name;
    // The length 4 is passed because the signature of a little-endian TIFF ends in a zero byte, at
    // which a plain string literal would be cut off.
    EXPECT_EQ(testsupport::ReadFileBytes(file).substr(0, 4), std::string("II*\0", 4)) << name;
  }
  for (bool headers : {false, true})
    for (int64_t at : {0, 9}) {
      TMemoryStream s;
      PutBytes(s, std::string(size_t(at), 'x'));
      auto io = MakeIO(source.get());
      io->StreamHeaders = headers;
      io->SaveToStreamTIFF(s);
      ASSERT_FALSE(io->Aborting());
      // Data behind the picture shows that the load does not depend on the TIFF reaching the end
      // of the stream.
      PutBytes(s, "tail");
      s.SetPosition(at);
      TIEBitmap back;
      auto reader = MakeIO(&back);
      reader->StreamHeaders = headers;
      EXPECT_EQ(reader->LoadFromStreamTIFF(s), 1) << headers << " " << at;
      ASSERT_FALSE(reader->Aborting()) << headers << " " << at;
      EXPECT_EQ(testsupport::RasterOfBitmap(back).pixels, want) << headers << " " << at;
    }
}

// A stream that remembers the size of every read it is asked for.
class TReadSizes : public TMemoryStream {
public:
  int32_t Read(void* buffer, int32_t count) override {
    // Records the count asked for, not the count delivered, so a block cut short by the end of the
    // stream still appears as a full request.
    sizes.push_back(count);
    return TMemoryStream::Read(buffer, count);
  }
  std::vector<int32_t> sizes;
};

// The TIFF reader takes its tags a few bytes at a time; the stream under it
// must see only whole 8 KiB blocks, whichever origin the buffer counts from.
TEST_F(FormatOps, TIFFStreamLoadsReadTheirSourceInWholeBlocks) {
  // 300 x 40 pixels of three bytes are 36000 raw bytes, more than four blocks of 8192.
  auto source = testsupport::Random24(300, 40, 5);
  const std::vector<uint8_t> want = testsupport::RasterOfBitmap(*source).pixels;
  TMemoryStream tiff;
  MakeIO(source.get())->SaveToStreamTIFF(tiff);
  // A global setting, so the value found here is remembered and put back after the loop.
  const bool saved = IEBufferedStreamRelative;
  for (bool relative : {false, true}) {
    IEBufferedStreamRelative = relative;
    TReadSizes s;
    // Nine bytes in front put the start of the TIFF off any block boundary.
    PutBytes(s, "nine.....");
    s.WriteBuffer(tiff.Memory(), tiff.Size());
    s.SetPosition(9);
    // Drops whatever was recorded while the stream was being prepared, so only the load's reads
    // are judged.
    s.sizes.clear();
    TIEBitmap back;
    auto reader = MakeIO(&back);
    EXPECT_EQ(reader->LoadFromStreamTIFF(s), 1) << relative;
    EXPECT_EQ(testsupport::RasterOfBitmap(back).pixels, want) << relative;
    // Without this a load that recorded no reads at all would pass the loop below.
    ASSERT_FALSE(s.sizes.empty());
    for (int32_t size : s.sizes) EXPECT_EQ(size, 8192) << relative;
  }
  IEBufferedStreamRelative = saved;
}

// ---------------------------------------------------------------- SaveToFile

TEST_F(FormatOps, SaveToFileTakesTheFirstMatchingRow) {
  // JPEG gets no fake, so the rows with an empty expected text go through the library's own
  // writer.
  for (int32_t id : {ioPS, ioBMP, ioTGA, ioPNG}) codecs_.InstallFake(id, true);
  TIEBitmap target;
  target.Allocate(16, 8, ie24RGB);
  for (int32_t y = 0; y < 8; ++y)
    for (int32_t x = 0; x < 16; ++x) target.SetPixel24(x, y, TRGB{uint8_t(x * 16), uint8_t(y * 30), 90});
  auto io = MakeIO(&target);
  // A file name, the id passed along (-1 for none) and the bytes that must result. When id and
  // extension disagree, the earlier row of the dispatch wins, and JPEG is the first.
  struct Row {
    const char* name;
    int32_t id;
    std::string expected;  // empty: JPEG
  };
  const Row rows[] = {
      {"a.png", ioJPEG, ""},       // the id matches the first row
      {"a.jpg", ioPNG, ""},        // the extension matches the first row
      {"b.png", -1, WrittenBytes(ioPNG)},
      {"a.eps", -1, WrittenBytes(ioPS)},
      {"a.rle", -1, WrittenBytes(ioBMP)},
      {"a.win", -1, WrittenBytes(ioTGA)},
  };
  for (const Row& r : rows) {
    finishes_ = 0;
    const auto path = dir_ / r.name;
    io->SaveToFile(path.string(), r.id);
    EXPECT_FALSE(io->Aborting()) << r.name;
    EXPECT_EQ(finishes_, 1) << r.name;
    if (r.expected.empty()) {
      // Without djpeg only the abort flag and the finish count are checked for the JPEG rows.
      if (!testsupport::HaveTool("djpeg")) continue;
      const testsupport::Raster decoded = testsupport::DjpegFile(path);
      EXPECT_EQ(decoded.width, 16) << r.name;
      EXPECT_EQ(decoded.height, 8) << r.name;
    } else {
      EXPECT_EQ(testsupport::ReadFileBytes(path), r.expected) << r.name;
    }
  }
}

TEST_F(FormatOps, SaveToFileThatNothingWritesEndsOnce) {
  TIEBitmap target;
  target.Allocate(2, 2, ie24RGB);
  auto io = MakeIO(&target);
  struct Row {
    std::string name;
    int32_t id;
  };
  // An unknown extension, no name at all, an id that no format has, and an extension that cannot
  // be saved this way.
  const Row rows[] = {{(dir_ / "a.xyz").string(), -1}, {"", -1}, {(dir_ / "b.xyz").string(), 4242},
                      {(dir_ / "c.iev").string(), -1}};
  for (const Row& r : rows) {
    finishes_ = 0;
    // The component is shared by all rows, so the flag has to be lowered before each save.
    io->SetAborting(false);
    io->SaveToFile(r.name, r.id);
    EXPECT_TRUE(io->Aborting()) << r.name;
    EXPECT_EQ(finishes_, 1) << r.name;
    if (!r.name.empty()) {
      EXPECT_FALSE(std::filesystem::exists(r.name)) << r.name;
    }
  }
  finishes_ = 0;
  TMemoryStream s;
  io->SaveToStream(s, 4242);
  EXPECT_TRUE(io->Aborting());
  EXPECT_EQ(finishes_, 1);
}

TEST_F(FormatOps, SaveToFileThroughAProgramsWriter) {
  auto entry = std::make_unique<TIEFileFormatInfo>();
  entry->FileType = 20002;
  entry->ExtensionList = "ZZZ";
  TIEPixelFormat seen = ieNoFormat;
  entry->StreamWriter = [&](TStream& s, TIEBitmap& b, TIOParamsVals&, TIEProgressRecord&) {
    // The target is ie8g, but the program's writer must receive ie24RGB: the dispatch converts
    // before it calls.
    seen = b.GetPixelFormat();
    PutBytes(s, "zzz");
  };
  IEFileFormatAdd(std::move(entry));
  TIEBitmap target;
  target.Allocate(2, 2, ie8g);
  auto io = MakeIO(&target);
  // With -1 the format is found by extension alone, and the lower-case "zzz" has to match the
  // registered "ZZZ".
  io->SaveToFile((dir_ / "p.zzz").string(), -1);
  EXPECT_FALSE(io->Aborting());
  EXPECT_EQ(finishes_, 1);
  EXPECT_EQ(seen, ie24RGB);
  EXPECT_EQ(io->Params().FileType, 20002);
  EXPECT_EQ(testsupport::ReadFileBytes(dir_ / "p.zzz"), "zzz");
}

TEST_F(FormatOps, AFailedSaveLeavesTheOldFileAsItWas) {
  struct Row {
    const char* name;
    TIECodecWriteProc writer;
    bool raises;
  };
  // Both writers emit some bytes before they fail, so a save that wrote straight into the target
  // file would have damaged it by then.
  const Row rows[] = {
      {"aborts halfway",
       [](TStream& s, TIEBitmap&, TIOParamsVals&, TIEProgressRecord& p, TIECodecCall&) {
         PutBytes(s, "half a picture");
         p.Aborting->store(true);
       },
       false},
      {"raises halfway",
       [](TStream& s, TIEBitmap&, TIOParamsVals&, TIEProgressRecord&, TIECodecCall&) {
         PutBytes(s, "half a picture");
         throw EWriteError("disk full");
       },
       true},
  };
  for (const Row& r : rows) {
    // PNG has the full file shape and PS the wrapper shape, so both ways of writing a file are
    // tried with both failures.
    for (auto op : {&TVovidErIO::SaveToFilePNG, &TVovidErIO::SaveToFilePS}) {
      CodecScope codecs;
      codecs.Install(ioPNG, {.Reader = {}, .Writer = r.writer});
      codecs.Install(ioPS, {.Reader = {}, .Writer = r.writer});
      const auto path = dir_ / "old.img";
      // Written anew for every round, so each save starts with the old picture in place.
      testsupport::WriteFileBytes(path, "the old picture");
      TIEBitmap target;
      target.Allocate(2, 2, ie24RGB);
      finishes_ = 0;
      auto io = MakeIO(&target);
      bool raised = false;
      try {
        (io.get()->*op)(path.string());
      } catch (const std::exception&) {
        raised = true;
      }
      EXPECT_EQ(raised, r.raises) << r.name;
      EXPECT_TRUE(io->Aborting()) << r.name;
      EXPECT_EQ(finishes_, 1) << r.name;
      EXPECT_EQ(testsupport::ReadFileBytes(path), "the old picture") << r.name;
    }
  }
}

// ---------------------------------------------------------------- SaveToText

// Byte lines as the rules give them: prefix, two upper-case digits and a
// comma per byte; a pending line longer than 70 characters is written; the
// last byte ends with lastSuffix.
std::string ExpectedByteLines(const std::string& bytes, const std::string& prefix, const std::string& lastSuffix,
                              const std::string& indent) {
  static const char* kHex = "0123456789ABCDEF";
  std::string out, pending;
  for (size_t i = 0; i < bytes.size(); ++i) {
    const auto b = uint8_t(bytes[i]);
    pending += prefix + kHex[b >> 4] + kHex[b & 15];
    // The last byte closes the text with the suffix instead of a comma, on whatever line is
    // pending. Empty input never gets here and gives an empty string.
    if (i + 1 == bytes.size()) {
      out += indent + pending + lastSuffix + "\n";
      break;
    }
    pending += ",";
    // The comma counts towards the length. With "0x" a byte takes 5 characters, so a line is
    // written at 15 bytes; with "$" it takes 4, so at 18. 200 bytes give 13 full C lines and 5
    // bytes more, or 11 full Pascal lines and 2 more.
    if (pending.size() > 70) {
      out += indent + pending + "\n";
      pending.clear();
    }
  }
  return out;
}

TEST_F(FormatOps, SaveToTextByteArrays) {
  // 14 and 15 bytes: a C line of exactly 70 characters stays pending; 17 and
  // 18: a Pascal line of 68 stays, one of 72 is written; 57 and 58: one full
  // Base64 line and one more.
  for (size_t count : {size_t(1), size_t(3), size_t(14), size_t(15), size_t(17), size_t(18), size_t(57), size_t(58),
                       size_t(200)}) {
    std::string bytes;
    // Starts FA, 1F, 44. Because 37 is odd, no value repeats within 256 bytes, so a lost, doubled
    // or swapped byte changes the text.
    for (size_t i = 0; i < count; ++i) bytes += char((i * 37 + 250) & 0xFF);
    CodecScope codecs;
    // The writer emits exactly these bytes, so the text depends on the export alone and not on how
    // PCX encodes a picture.
    codecs.Install(ioPCX, {.Reader = {}, .Writer = [bytes](TStream& s, TIEBitmap&, TIOParamsVals&,
                                                           TIEProgressRecord&, TIECodecCall&) { PutBytes(s, bytes); }});
    TIEBitmap target;
    target.Allocate(2, 2, ie24RGB);
    auto io = MakeIO(&target);
    const std::string path = (dir_ / "pic.data.txt").string();
    std::string name = path;
    // The array is named after the whole path with only its first dot replaced: pic.data.txt
    // becomes pic_data.txt when the folder's path has no dot of its own.
    name[name.find('.')] = '_';
    const std::string size = std::to_string(count);

    // The last argument chooses the text form: 0 a Pascal array, 1 C-style bytes, 2 Base64, 3 a
    // character picture.
    io->SaveToText(path, ioPCX, 0);
    EXPECT_EQ(testsupport::ReadFileBytes(path), "const\n  " + name + "_Size = " + size + ";\n  " + name +
                                                   " : array [0.." + name + "_Size-1] of byte = (\n" +
                                                   ExpectedByteLines(bytes, "$", ");", "    "))
        << count;
    EXPECT_EQ(io->Params().FileName, path);

    io->SaveToText(path, ioPCX, 1);
    EXPECT_EQ(testsupport::ReadFileBytes(path), "\\\\ Size=" + size + "\n" + ExpectedByteLines(bytes, "0x", "", ""))
        << count;

    // 57 bytes make 76 Base64 characters, exactly one line; 58 make 80, so a second line with 4.
    // Python's own encoder, cut at 76, gives the text to compare with.
    if (count >= 57 && testsupport::HaveTool("python3")) {
      io->SaveToText(path, ioPCX, 2);
      const auto raw = dir_ / "raw.bin";
      testsupport::WriteFileBytes(raw, bytes);
      const std::string python = testsupport::RunCommand(
          "/usr/bin/python3 -c " +
          testsupport::ShellQuote("import base64,sys\n"
                                  "d=base64.b64encode(open(sys.argv[1],'rb').read()).decode()\n"
                                  "sys.stdout.write(''.join(d[i:i+76]+'\\n' for i in range(0,len(d),76)))\n") +
          " " + testsupport::ShellQuote(raw.string()));
      EXPECT_EQ(testsupport::ReadFileBytes(path), python) << count;
    }
  }
}

TEST_F(FormatOps, SaveToTextCharacterPicture) {
  TIEBitmap target;
  target.Allocate(3, 2, ie24RGB);
  // TRGB lists blue first, so the second row is red, green, blue. The first is black, middle grey,
  // white.
  const TRGB pixels[2][3] = {{{0, 0, 0}, {128, 128, 128}, {255, 255, 255}}, {{0, 0, 255}, {0, 255, 0}, {255, 0, 0}}};
  for (int32_t y = 0; y < 2; ++y)
    for (int32_t x = 0; x < 3; ++x) target.SetPixel24(x, y, pixels[y][x]);
  auto io = MakeIO(&target);
  // Ten characters from dark to light, the last two of them blanks.
  const std::string shades = "W@#*+:.,  ";
  std::string expected;
  for (const auto& row : pixels) {
    for (const TRGB& c : row) {
      // Weighted grey in whole numbers, then scaled to 0..9 and cut off. 128 gives 4.5, so index
      // 4, '+'. Pure red gives grey 53 and index 1, green 181 and 6, blue 20 and 0, so the second
      // line reads "@.W".
      const int g = (c.r * 21 + c.g * 71 + c.b * 8) / 100;
      expected += shades[size_t(double(g) / 255 * 9)];
    }
    expected += "\n";
  }
  // Checks the test's own calculation against a known line before it is used to judge the export.
  ASSERT_EQ(expected.substr(0, 3), "W+ ");
  const std::string path = (dir_ / "pic.txt").string();
  io->SaveToText(path, 0, 3);
  EXPECT_EQ(testsupport::ReadFileBytes(path), expected);

  // In a format other than ie24RGB, here ie8g, the export draws nothing, but it still replaces the
  // earlier file with an empty one.
  target.SetPixelFormat(ie8g);
  io->SaveToText(path, 0, 3);
  EXPECT_TRUE(std::filesystem::exists(path));
  EXPECT_EQ(testsupport::ReadFileBytes(path), "");
}

}  // namespace
