// Pictures of many end-of-band scans where the viewer meets them: the first
// picture of an MPO pair, read by the MPO reader, is refused with the JPEG
// reader's reason, and a lossless turn of such a JPEG is refused with it,
// leaving the file as it was; the viewer's box and status bar call such a
// picture one that asks too much work, not a damaged one, in the user's
// language, wherever the JPEG lies in the file it opens, and a TIFF page
// whose JPEG tiles read the same bytes again too often one that does that.
// And no picture of the project's fixtures or of the real camera files, JPEG
// or MPO, is refused for its work.
#include <gtest/gtest.h>

#include <atomic>
#include <cctype>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "app/JpegRotate.h"
#include "app/MPOFileFormat.h"
#include "app/MPOFormats.h"
#include "imaging/core/iebitmap.h"
#include "imaging/core/iestreams.h"
#include "imaging/io/ioparams.h"
#include "imaging/io/jpegfilt.h"
#include "platform/classes/streams.h"
#include "platform/rtl/sysutils.h"
#include "tests/app/mpo_builder.h"
#include "tests/app/rotate_fixture.h"
#include "tests/imaging/formats/sharedjpeg.h"
#include "tests/imaging/formats/tiffbuilder.h"
#include "tests/support/jpeg_many_scans.h"
#include "ui/bars/statusbar/dxStatusBar.h"

namespace {

namespace fs = std::filesystem;
using rotatetest::RotateTest;

using testsupport::MakeManyScansJpeg;
using testsupport::ManyScansRefusal;

// What the viewer's message box says in a language: its first line (%s for
// the file's path) and the start of its details line.
struct BoxWords {
  const char* lang;
  const char* first;
  const char* details;
};

// The pair's first picture holds the scans; its bytes, from its start to its
// end-of-image marker, are what the reason names.
TEST_F(RotateTest, ManyEndOfBandScansInAnMposFirstPictureAreRefusedWithTheReason) {
  for (const auto& [width, height] : {std::pair{640, 480}, std::pair{1000, 750}}) {
    SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height));
    const testsupport::ManyScansJpeg a = MakeManyScansJpeg(width, height, 3, 60000);
    ASSERT_FALSE(a.bytes.empty());
    mpob::MpoLayout layout = mpob::FujiPair(std::nullopt, std::nullopt);
    layout.pictures[0].body = mpob::BodyOf(a.bytes);
    layout.pictures[1].body = mpob::BodyOf(testsupport::Cjpeg(testsupport::TexturedRaster(64, 48, 3)));
    const std::string mpo = mpob::BuildMpo(layout);
    const size_t first = mpo.find(layout.pictures[0].body) + layout.pictures[0].body.size();

    TMemoryStream stream;
    stream.WriteBuffer(mpo.data(), int64_t(mpo.size()));
    stream.SetPosition(0);
    TIEBitmap bitmap;
    TIOParamsVals params;
    std::atomic<bool> aborting{false};
    TIEProgressRecord progress;
    progress.Aborting = &aborting;
    std::string reason;
    progress.fOnAbortReason = [&](std::string_view why, const TIEFailure&) {
      if (reason.empty()) reason = why;
    };
    try {
      ReadMPOImage(stream, bitmap, params, false, progress);
    } catch (const Exception& e) {
      if (reason.empty()) reason = e.Message();
    }
    EXPECT_TRUE(aborting.load());
    EXPECT_EQ(reason, "JPEG: " + ManyScansRefusal(a.scans, width, height, int64_t(first)));
  }
}

TEST_F(RotateTest, ATurnOfManyEndOfBandScansIsRefusedWithTheReasonAndTheFileKept) {
  const testsupport::ManyScansJpeg a = MakeManyScansJpeg(320, 240, 3, 60000);
  const auto file = Add("scans.jpg", a.bytes);
  try {
    RotateJpegFileLossless(file.string(), 90);
    ADD_FAILURE() << "turned";
  } catch (const EIEJpegException& e) {
    EXPECT_NE(e.Message().find(ManyScansRefusal(a.scans, 320, 240, int64_t(a.bytes.size()))), std::string::npos)
        << e.Message();
  }
  EXPECT_EQ(testsupport::ReadFileBytes(file), a.bytes);
}

// Thousands of end-of-band scans over a photograph, as a JPEG, as either
// picture of an MPO pair (the file opened as the program starts, as a user
// opens it) and as the JPEG strip of a TIFF page: the box's first line and
// the status bar say that its scans ask more work than it is worth, in
// English and German, and the JPEG reader's reason follows as the detail.
// Every scan decodes without an error: the file is not called damaged.
TEST_F(RotateTest, ManyEndOfBandScansAreRefusedForTheirWorkInTheUsersLanguage) {
  const testsupport::ManyScansJpeg a = MakeManyScansJpeg(640, 480, 3, 5000);
  ASSERT_FALSE(a.bytes.empty());
  const std::string small = testsupport::Cjpeg(testsupport::TexturedRaster(64, 48, 3));
  const auto pair = [&](size_t scansAt) {
    mpob::MpoLayout layout = mpob::FujiPair(std::nullopt, std::nullopt);
    for (size_t i = 0; i < 2; ++i) layout.pictures[i].body = mpob::BodyOf(i == scansAt ? a.bytes : small);
    return mpob::BuildMpo(layout);
  };
  const struct {
    const char* name;
    fs::path file;
  } rows[] = {
      {"a JPEG", Add("scans.jpg", a.bytes)},
      {"an MPO's first picture", Add("first.mpo", pair(0))},
      {"an MPO's second picture", Add("second.mpo", pair(1))},
      {"a TIFF page's JPEG strip", Add("strip.tif", tiffbuild::JpegPage(a.bytes, 640, 480, 3))},
  };
  const BoxWords languages[] = {
      {"en_US.UTF-8",
       "The picture in \"%s\" could not be read: its scans ask for more decoding work than its size warrants.",
       "Details: "},
      {"de_DE.UTF-8",
       "Das Bild in \u201e%s\u201c konnte nicht gelesen werden: Seine Scans verlangen mehr Arbeit beim Dekodieren, "
       "als seine Gr\u00f6\u00dfe rechtfertigt.",
       "Einzelheiten: "},
  };
  for (const auto& l : languages) {
    for (const auto& r : rows) {
      SCOPED_TRACE(std::string(l.lang) + ", " + r.name);
      Start(r.file, l.lang);
      ASSERT_EQ(Boxes(), 1u);
      const std::string first = Format(l.first, r.file.string());
      const std::string& box = driver->MessageBoxes().back();
      EXPECT_EQ(box.rfind(first + "\n\n" + l.details, 0), 0u) << box;
      // The JPEG reader's reason, naming the picture the watch refused.
      EXPECT_NE(box.find(" scans over 640 x 480 in ", first.size()), std::string::npos) << box;
      EXPECT_EQ(form->dxStatusBar1->Panels()->GetItem(1)->Text(), first);
      EXPECT_TRUE(form->VovidErView1->IsEmpty());
      driver->Close();
      driver.reset();
    }
  }
}

// A TIFF page of two tiles that both name one ordinary JPEG behind a long
// comment: the second reads the comment again, twice as many bytes as its
// pixels allow (ten times its samples' bytes and 4,096 more). The box's
// first line and the status bar say that the picture's parts read the same
// data again, in English and German, not that its scans ask too much work
// nor that the file is damaged; the TIFF reader's reason is the detail.
TEST_F(RotateTest, TilesReadingTheSameBytesAgainAreRefusedForThatInTheUsersLanguage) {
  const std::string tile = testsupport::Cjpeg(testsupport::TexturedRaster(16, 16, 3), {"-sample", "1x1"});
  ASSERT_FALSE(tile.empty());
  const int64_t allowed = 10 * 16 * 16 * 3 + 4096;
  const std::string jpeg = sharedjpeg::Padded(tile, 2 * allowed);
  tiffbuild::Builder b(false);
  const uint32_t at = b.Append(jpeg), size = uint32_t(jpeg.size());
  b.SetFirstIFD(b.AddIFD({b.Long(256, {32}), b.Long(257, {16}), b.Short(258, {8, 8, 8}), b.Short(259, {7}),
                          b.Short(262, {6}), b.Short(277, {3}), b.Long(322, {16}), b.Long(323, {16}),
                          b.Long(324, {at, at}), b.Long(325, {size, size})}));
  const fs::path file = Add("tiles.tif", b.Bytes());
  const BoxWords languages[] = {
      {"en_US.UTF-8",
       "The picture in \"%s\" could not be read: its parts read the same data again more often than its size "
       "warrants.",
       "Details: "},
      {"de_DE.UTF-8",
       "Das Bild in \u201e%s\u201c konnte nicht gelesen werden: Seine Teile lesen dieselben Daten \u00f6fter, als "
       "seine Gr\u00f6\u00dfe rechtfertigt.",
       "Einzelheiten: "},
  };
  for (const auto& l : languages) {
    SCOPED_TRACE(l.lang);
    Start(file, l.lang);
    ASSERT_EQ(Boxes(), 1u);
    const std::string first = Format(l.first, file.string());
    EXPECT_EQ(driver->MessageBoxes().back(), first + "\n\n" + l.details +
                                                 "TIFF: tile 2 of 2: the page's JPEG blocks read the same bytes "
                                                 "again more often than their pixels allow.");
    EXPECT_EQ(form->dxStatusBar1->Panels()->GetItem(1)->Text(), first);
    EXPECT_TRUE(form->VovidErView1->IsEmpty());
    driver->Close();
    driver.reset();
  }
}

// Each picture of every JPEG, JPS and MPO file among them (an MPO's by its
// index) is read by the JPEG reader: none fails as work, whatever else a
// damaged fixture fails for.
TEST(ManyScans, NoFixtureOrRealPictureIsRefusedForItsWork) {
  namespace fs = std::filesystem;
  std::vector<fs::path> files;
  for (const fs::path& root : {testsupport::DataDir(), testsupport::SharedDataDir() / "real"}) {
    if (root.empty() || !fs::is_directory(root)) continue;
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(root)) {
      std::string ext = e.path().extension().string();
      for (char& c : ext) c = char(std::tolower(static_cast<unsigned char>(c)));
      if (e.is_regular_file() && (ext == ".jpg" || ext == ".jpeg" || ext == ".jps" || ext == ".mpo"))
        files.push_back(e.path());
    }
  }
  ASSERT_FALSE(files.empty());
  for (const fs::path& file : files) {
    SCOPED_TRACE(file.string());
    const std::string bytes = testsupport::ReadFileBytes(file);
    std::vector<std::pair<int64_t, int64_t>> pictures = {{0, int64_t(bytes.size())}};
    if (file.extension() == ".mpo") {
      TIEMemStream whole(bytes.data(), int64_t(bytes.size()));
      TMPOInfo info;
      try {
        info.LoadFromStream(whole);
        for (int32_t i = 1; i < info.GetNumberOfImages(); ++i)
          pictures.emplace_back(info.GetImageOffset(i), info.GetImageSize(i));
      } catch (const Exception&) {
        // A damaged index: the first picture is still read.
      }
    }
    for (const auto& [offset, size] : pictures) {
      if (offset < 0 || size <= 0 || offset + size > int64_t(bytes.size())) continue;
      TIEMemStream stream(bytes.data() + offset, size);
      TIEBitmap bitmap;
      TIOParamsVals params;
      std::atomic<bool> aborting{false};
      TIEProgressRecord progress;
      progress.Aborting = &aborting;
      std::string work;
      progress.fOnAbortReason = [&](std::string_view why, const TIEFailure& failure) {
        if (failure.Kind == iefWork) work = why;
      };
      ReadJpegStream(stream, bitmap, params, progress);
      EXPECT_EQ(work, "") << "the picture at " << offset;
    }
  }
}

}  // namespace
