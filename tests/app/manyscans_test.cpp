// Pictures of many end-of-band scans where the viewer meets them: the first
// picture of an MPO pair, read by the MPO reader, is refused with the JPEG
// reader's reason, and a lossless turn of such a JPEG is refused with it,
// leaving the file as it was.
#include <gtest/gtest.h>

#include <atomic>
#include <string>

#include "app/JpegRotate.h"
#include "app/MPOFormats.h"
#include "imaging/core/iebitmap.h"
#include "imaging/io/ioparams.h"
#include "imaging/io/jpegfilt.h"
#include "platform/classes/streams.h"
#include "tests/app/mpo_builder.h"
#include "tests/app/rotate_fixture.h"
#include "tests/support/jpeg_many_scans.h"

namespace {

using rotatetest::RotateTest;

using testsupport::MakeManyScansJpeg;
using testsupport::ManyScansRefusal;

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

}  // namespace
