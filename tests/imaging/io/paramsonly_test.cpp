// Reading only an image's parameters, format by format: the whole file gives
// its id and size and leaves the target alone; a file cut short, a stream that
// fails, or a reader that aborts leaves the file type 0 and the target alone.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "imaging/core/iebitmap.h"
#include "imaging/io/ieregistry.h"
#include "imaging/io/vovideriocomp.h"
#include "platform/classes/streams.h"
#include "platform/rtl/exceptions.h"
#include "tests/support/testsupport.h"

namespace {

struct Fixture {
  int32_t id;
  const char* file;
  int32_t width, height;
  // A length inside the file's header: the signature is there, the size is not.
  int32_t cut;
};

// Sizes as exiftool reports them (camera raw: the sensor's active area).
const std::vector<Fixture> kFixtures = {
    {ioJPEG, "FujiFilm-MM.jpg", 8, 8, 20},
    {ioTIFF, "twopage_le.tif", 4, 3, 8},
    {ioTIFF, "twopage_be.tif", 4, 3, 8},
    {ioPNG, "png_rgba_text.png", 5, 4, 14},
    {ioBMP, "bmp_palette4_5x4.bmp", 5, 4, 16},
    {ioGIF, "gif_anim5.gif", 12, 10, 8},
    {ioPCX, "pcx/pil_24bit_11x5.pcx", 11, 5, 6},
    {ioDCX, "pcx/two_pages.dcx", 11, 5, 6},
    {ioTGA, "tga/pil_rgb_7x5.tga", 7, 5, 10},
    {ioICO, "ico/im_32bit_3sizes.ico", 16, 16, 10},
    {ioCUR, "ico/im_cursor_32.cur", 32, 32, 10},
    {ioPXM, "pxm/ramp_9x4.pgm", 9, 4, 4},
    {ioWBMP, "wbmp/dither_19x5.wbmp", 19, 5, 2},
    {ioPSD, "psd/im_rgb8_layers_9x7.psd", 9, 7, 12},
    {ioJP2, "j2000/rgb_16x12.jp2", 16, 12, 30},
    {ioJ2K, "j2000/grey12_16x12_step2.j2k", 31, 12, 20},
    {ioRAW, "raw/tiny_rggb_32x24.dng", 30, 22, 12},
    {ioDICOM, "dicom/signed16_7x5x3_rle.dcm", 7, 5, 140},
};

// The target every read starts from: a 3 x 2 picture no reader would make.
void MakeTarget(TIEBitmap& b) {
  b.Allocate(3, 2, ie24RGB);
  for (int32_t y = 0; y < 2; ++y)
    for (int32_t x = 0; x < 3; ++x) b.SetPixel24(x, y, TRGB{uint8_t(10 * x), uint8_t(50 + y), 200});
}

void ExpectTargetUnchanged(TIEBitmap& b) {
  ASSERT_EQ(b.GetWidth(), 3);
  ASSERT_EQ(b.GetHeight(), 2);
  ASSERT_EQ(b.GetPixelFormat(), ie24RGB);
  for (int32_t y = 0; y < 2; ++y)
    for (int32_t x = 0; x < 3; ++x) EXPECT_EQ(b.GetPixel24(x, y), (TRGB{uint8_t(10 * x), uint8_t(50 + y), 200}));
}

TEST(ParamsOnly, EveryReaderGivesIdAndSizeAndLeavesTheTargetAlone) {
  for (const Fixture& f : kFixtures) {
    SCOPED_TRACE(f.file);
    TIEBitmap target;
    MakeTarget(target);
    auto io = TVovidErIO::CreateFromBitmap(&target);
    std::vector<int32_t> progress;
    int32_t finished = 0;
    io->OnProgress = [&](TObject*, int32_t per) { progress.push_back(per); };
    io->OnFinishWork = [&](TObject*) { ++finished; };
    // Behind a lead-in: a reader starts where the stream stands. A DCX page
    // table counts from the stream's first byte, so that file stands alone.
    const std::string lead = f.id == ioDCX ? "" : "lead";
    TStringStream s(lead + testsupport::ReadFileBytes(testsupport::DataFile(f.file)));
    s.SetPosition(int64_t(lead.size()));
    io->ParamsFromStreamFormat(s, f.id);
    EXPECT_EQ(io->Params().FileType, f.id);
    EXPECT_EQ(io->Params().Width, f.width);
    EXPECT_EQ(io->Params().Height, f.height);
    EXPECT_FALSE(io->Aborting());
    // A parameters-only read reports no progress of the reader's, only its end.
    EXPECT_EQ(progress, std::vector<int32_t>{100});
    EXPECT_EQ(finished, 1);
    ExpectTargetUnchanged(target);
  }
}

TEST(ParamsOnly, AFileCutInsideItsHeaderGivesFileTypeZero) {
  for (const Fixture& f : kFixtures) {
    SCOPED_TRACE(f.file);
    const std::string whole = testsupport::ReadFileBytes(testsupport::DataFile(f.file));
    ASSERT_LT(size_t(f.cut), whole.size());
    TIEBitmap target;
    MakeTarget(target);
    auto io = TVovidErIO::CreateFromBitmap(&target);
    // A previous good read must not leave its id behind.
    TStringStream good(whole);
    io->ParamsFromStreamFormat(good, f.id);
    ASSERT_EQ(io->Params().FileType, f.id);
    TStringStream cut(whole.substr(0, size_t(f.cut)));
    io->ParamsFromStreamFormat(cut, f.id);
    EXPECT_EQ(io->Params().FileType, 0);
    ExpectTargetUnchanged(target);
  }
}

// A stream whose reads fail past a given offset, as a broken file or network share does.
class TFailingStream : public TStringStream {
public:
  TFailingStream(const std::string& bytes, int64_t failAt) : TStringStream(bytes), failAt_(failAt) {}
  int32_t Read(void* buffer, int32_t count) override {
    if (Position() + count > failAt_) throw EReadError("Stream read error");
    return TStringStream::Read(buffer, count);
  }

private:
  int64_t failAt_;
};

TEST(ParamsOnly, AStreamThatRaisesGivesFileTypeZeroAndRaisesNothing) {
  for (const Fixture& f : kFixtures) {
    SCOPED_TRACE(f.file);
    TIEBitmap target;
    MakeTarget(target);
    auto io = TVovidErIO::CreateFromBitmap(&target);
    int32_t finished = 0;
    io->OnFinishWork = [&](TObject*) { ++finished; };
    TFailingStream s(testsupport::ReadFileBytes(testsupport::DataFile(f.file)), f.cut);
    EXPECT_NO_THROW(io->ParamsFromStreamFormat(s, f.id));
    EXPECT_EQ(io->Params().FileType, 0);
    EXPECT_EQ(finished, 1);
    ExpectTargetUnchanged(target);
    // The same failure through detection first.
    s.SetPosition(0);
    EXPECT_NO_THROW(io->ParamsFromStream(s));
    EXPECT_EQ(io->Params().FileType, 0);
  }
}

// HD Photo is the one format whose parameters come with the whole picture.
TEST(ParamsOnly, HDPhotoReadsThePictureIntoTheTarget) {
  TIEBitmap target;
  MakeTarget(target);
  auto io = TVovidErIO::CreateFromBitmap(&target);
  const std::string whole = testsupport::ReadFileBytes(testsupport::DataFile("hdphoto/rgb_20x12.wdp"));
  TStringStream s(whole);
  io->ParamsFromStreamFormat(s, ioHDP);
  EXPECT_EQ(io->Params().FileType, ioHDP);
  EXPECT_EQ(io->Params().Width, 20);
  EXPECT_EQ(io->Params().Height, 12);
  EXPECT_EQ(target.GetWidth(), 20);
  EXPECT_EQ(target.GetHeight(), 12);
  MakeTarget(target);
  TStringStream cut(whole.substr(0, 16));
  io->ParamsFromStreamFormat(cut, ioHDP);
  EXPECT_EQ(io->Params().FileType, 0);
  ExpectTargetUnchanged(target);
}

TEST(ParamsOnly, FromAFileDetectsTheFormatAndNamesTheFile) {
  for (const Fixture& f : kFixtures) {
    if (f.id == ioWBMP) continue;  // no content test: only its id reads it
    SCOPED_TRACE(f.file);
    TIEBitmap target;
    MakeTarget(target);
    auto io = TVovidErIO::CreateFromBitmap(&target);
    // DNG is no extension of the camera-raw entry: the copy takes one that is.
    testsupport::TempDir dir;
    std::string name = testsupport::DataFile(f.file).string();
    if (f.id == ioRAW) {
      name = (dir / "tiny.nef").string();
      testsupport::WriteFileBytes(name, testsupport::ReadFileBytes(testsupport::DataFile(f.file)));
    }
    io->ParamsFromFile(name);
    EXPECT_EQ(io->Params().FileType, f.id);
    EXPECT_EQ(io->Params().Width, f.width);
    EXPECT_EQ(io->Params().FileName, name);
    ExpectTargetUnchanged(target);
  }
}

}  // namespace

