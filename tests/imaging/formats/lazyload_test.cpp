// OpenJPEG and LittleCMS are loaded on first use: a process that has read no
// JPEG 2000 file has no OpenJPEG, and reading a JPEG without an ICC profile
// does not load LittleCMS. Without either library the work fails the way it
// fails today when the library refuses it. Each case runs in a fresh process:
// the first use is what is under test.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "imaging/core/iebitmap.h"
#include "imaging/core/ielcms.h"
#include "imaging/core/ierowconv.h"
#include "imaging/formats/iej2000.h"
#include "imaging/io/ioparams.h"
#include "imaging/io/ieregistry.h"
#include "imaging/io/iestreamload.h"
#include "imaging/io/vovideriocomp.h"
#include "imaging/metadata/ieicc.h"
#include "platform/rtl/dynlib.h"
#include "tests/support/testsupport.h"

namespace {

std::string DataCopy(const testsupport::TempDir& dir, const std::string& from, const std::string& name) {
  const std::string path = (dir / name).string();
  testsupport::WriteFileBytes(path, testsupport::ReadFileBytes(testsupport::DataFile(from)));
  return path;
}

// What loading a file leaves: the component's abort flag and the bitmap's size.
struct Outcome {
  bool Aborting;
  int32_t Width, Height;
  bool operator==(const Outcome&) const = default;
};

Outcome LoadOver3x2(const std::string& path) {
  TIEBitmap target;
  target.Allocate(3, 2, ie24RGB);
  auto io = TVovidErIO::CreateFromBitmap(&target);
  io->LoadFromFile(path);
  return {io->Aborting(), target.GetWidth(), target.GetHeight()};
}

std::ostream& operator<<(std::ostream& os, const Outcome& o) {
  return os << (o.Aborting ? "aborted, " : "loaded, ") << o.Width << "x" << o.Height;
}

TEST(LibrariesOnFirstUse, OpenJpegIsLoadedByTheFirstJpeg2000FileReadNotBefore) {
  testsupport::TempDir dir;
  const std::string jp2 = DataCopy(dir, "j2000/rgb_16x12.jp2", "a.jp2");
  const std::string png = DataCopy(dir, "png_rgb_adam7.png", "b.png");
  testsupport::InFreshProcess([&] {
    const std::string opj = IEJ2000LibraryName();
    EXPECT_FALSE(rtl::DynLibIsLoaded(opj)) << opj << " is loaded at start-up";
    // Telling the format from the content needs none of it, nor does another format.
    EXPECT_EQ(IEDetectFileFormat(jp2, false), ioJP2);
    EXPECT_EQ(LoadOver3x2(png).Aborting, false);
    EXPECT_FALSE(rtl::DynLibIsLoaded(opj)) << opj << " is loaded before a JPEG 2000 file is read";
    EXPECT_EQ(LoadOver3x2(jp2), (Outcome{false, 16, 12}));
    EXPECT_TRUE(rtl::DynLibIsLoaded(opj)) << opj << " is not loaded after a JPEG 2000 file was read";
  });
}

// What a JPEG 2000 file that OpenJPEG cannot read leaves: the abort flag, and
// the bitmap as it was. The test below pins it; without the library every
// file must leave the same. (A death test's child runs its test from the
// start, so the child's test may read no JPEG 2000 file before the loader is
// pointed elsewhere: the two cannot share one test.)
const Outcome kUnreadable{true, 3, 2};

TEST(LibrariesOnFirstUse, AJpeg2000FileOpenJpegCannotReadAbortsAndLeavesTheBitmap) {
  testsupport::TempDir dir;
  // The boxes or markers of good files, cut short.
  const std::string cutJp2 = (dir / "cut.jp2").string(), cutJ2k = (dir / "cut.j2k").string();
  const std::string jp2 = testsupport::ReadFileBytes(testsupport::DataFile("j2000/rgb_16x12.jp2"));
  const std::string j2k = testsupport::ReadFileBytes(testsupport::DataFile("j2000/grey12_16x12_step2.j2k"));
  testsupport::WriteFileBytes(cutJp2, jp2.substr(0, 60));
  testsupport::WriteFileBytes(cutJ2k, j2k.substr(0, 20));
  EXPECT_EQ(LoadOver3x2(cutJp2), kUnreadable);
  EXPECT_EQ(LoadOver3x2(cutJ2k), kUnreadable);
}

TEST(LibrariesOnFirstUse, WithoutOpenJpegAJpeg2000FileFailsAsAnUnreadableOneDoes) {
  testsupport::TempDir dir;
  const std::string jp2 = DataCopy(dir, "j2000/rgb_16x12.jp2", "a.jp2");
  const std::string j2k = DataCopy(dir, "j2000/grey12_16x12_step2.j2k", "a.j2k");
  // A file name the loader finds nowhere, and a library that lacks OpenJPEG's calls.
  for (const char* name : {"libopenjp2.so.0-duplexion-absent", "libz.so.1"}) {
    SCOPED_TRACE(name);
    testsupport::InFreshProcess([&] {
      EXPECT_FALSE(IEJ2000LoadLibrary(name));
      EXPECT_EQ(LoadOver3x2(jp2), kUnreadable);
      EXPECT_EQ(LoadOver3x2(j2k), kUnreadable);
      // Writing fails as a write the library refuses: the abort flag.
      TIEBitmap picture;
      picture.Allocate(4, 4, ie24RGB);
      auto io = TVovidErIO::CreateFromBitmap(&picture);
      io->SaveToFile((dir / "written.jp2").string());
      EXPECT_TRUE(io->Aborting());
      // The first attempt holds: the right name does not load it later in the process.
      EXPECT_FALSE(IEJ2000LoadLibrary(IEJ2000LibraryName()));
      EXPECT_EQ(LoadOver3x2(jp2), kUnreadable);
    });
  }
}

TEST(LibrariesOnFirstUse, OpenJpegIsTheRuntimePackagesSoname) {
  // libopenjp2-7 installs libopenjp2.so.7; the bare libopenjp2.so comes only with the -dev package.
  const std::string name = IEJ2000LibraryName();
  ASSERT_EQ(name.rfind("libopenjp2.so.", 0), 0u) << name;
  EXPECT_EQ(name.find_first_not_of("0123456789", 14), std::string::npos) << name;
}

// ---- LittleCMS and the JPEG reader

// A grey ramp over every 4th level, written as a JPEG by the library itself.
std::string RampJpeg(const testsupport::TempDir& dir) {
  TIEBitmap ramp;
  ramp.Allocate(64, 8, ie24RGB);
  for (int32_t y = 0; y < 8; ++y)
    for (int32_t x = 0; x < 64; ++x) {
      const uint8_t v = uint8_t(x * 4);
      ramp.SetPixel24(x, y, TRGB{v, v, v});
    }
  auto io = TVovidErIO::CreateFromBitmap(&ramp);
  io->Params().JpegQuality = 100;
  const std::string path = (dir / "ramp.jpg").string();
  io->SaveToFile(path);
  EXPECT_FALSE(io->Aborting());
  return path;
}

// The same JPEG with an ICC profile in one APP2 segment right after SOI.
std::string WithProfile(const testsupport::TempDir& dir, const std::string& jpeg, const std::string& profile) {
  const std::string bytes = testsupport::ReadFileBytes(jpeg);
  const size_t length = 2 + 12 + 2 + profile.size();
  std::string app2 = "\xFF\xE2";
  app2 += char(length >> 8);
  app2 += char(length & 0xFF);
  app2 += std::string("ICC_PROFILE\0\x01\x01", 14);
  app2 += profile;
  const std::string path = (dir / "ramp-icc.jpg").string();
  testsupport::WriteFileBytes(path, bytes.substr(0, 2) + app2 + bytes.substr(2));
  return path;
}

struct Decoded {
  std::vector<uint8_t> Red;  // row 4, left to right
  bool Aborting = true;
  bool HasProfile = false, ProfileOpen = false, Applied = false, App2Kept = false;
};

Decoded Load(const std::string& path) {
  TIEBitmap b;
  auto io = TVovidErIO::CreateFromBitmap(&b);
  io->LoadFromFile(path);
  Decoded d;
  d.Aborting = io->Aborting();
  for (int32_t x = 0; x < b.GetWidth(); ++x) d.Red.push_back(b.GetPixel24(x, 4).r);
  if (const TIEICC* icc = io->Params().InputICCProfile()) {
    d.HasProfile = true;
    d.ProfileOpen = icc->IsValid();
    d.Applied = icc->Applied;
  }
  d.App2Kept = io->Params().JpegMarkers.IndexOf(0xE2) >= 0;
  return d;
}

double SRGBEncode(double linear) {
  return linear <= 0.0031308 ? 12.92 * linear : 1.055 * std::pow(linear, 1 / 2.4) - 0.055;
}

class LibrariesOnFirstUseColour : public ::testing::Test {
protected:
  void SetUp() override {
    plain_ = RampJpeg(dir_);
    icc_ = WithProfile(dir_, plain_, testsupport::ReadFileBytes(testsupport::DataFile("gamma22_v2.icc")));
  }
  testsupport::TempDir dir_;
  std::string plain_, icc_;
};

TEST_F(LibrariesOnFirstUseColour, AProfileTransformLoadsLittleCmsAndConvertsAsTheGammaFormulaSays) {
  testsupport::InFreshProcess([&] {
    IEColorManagement = true;
    const Decoded plain = Load(plain_);
    ASSERT_FALSE(plain.Aborting);
    ASSERT_EQ(plain.Red.size(), 64u);
    const Decoded managed = Load(icc_);
    ASSERT_FALSE(managed.Aborting);
    EXPECT_TRUE(managed.ProfileOpen);
    EXPECT_TRUE(managed.Applied);
    EXPECT_FALSE(managed.App2Kept);
    // The same decoded samples, from gamma 2.2 to sRGB.
    ASSERT_EQ(managed.Red.size(), plain.Red.size());
    for (size_t x = 0; x < plain.Red.size(); ++x) {
      const double expected = 255 * SRGBEncode(std::pow(plain.Red[x] / 255.0, 2.2));
      EXPECT_NEAR(managed.Red[x], expected, 1.5) << "column " << x << ", decoded " << int(plain.Red[x]);
    }
    // The library came with the transform: a later attempt by another name changes nothing.
    EXPECT_TRUE(IELoadColorLibrary("liblcms2.so.0-duplexion-absent"));
  });
}

TEST_F(LibrariesOnFirstUseColour, AJpegWithoutAProfileLeavesLittleCmsUnloaded) {
  testsupport::InFreshProcess([&] {
    IEColorManagement = true;
    const Decoded plain = Load(plain_);
    ASSERT_FALSE(plain.Aborting);
    EXPECT_FALSE(plain.HasProfile);
    // Had anything loaded the library, this attempt would find it loaded.
    EXPECT_FALSE(IELoadColorLibrary("liblcms2.so.0-duplexion-absent"));
  });
}

// Without LittleCMS a JPEG's profile is kept but never opened, and the
// picture decodes as with colour management off: what a profile that the
// library refuses gives.
TEST_F(LibrariesOnFirstUseColour, WithoutLittleCmsAProfileIsKeptButNothingIsConverted) {
  for (const char* name : {"liblcms2.so.0-duplexion-absent", "libz.so.1"}) {
    SCOPED_TRACE(name);
    testsupport::InFreshProcess([&] {
      EXPECT_FALSE(IELoadColorLibrary(name));
      EXPECT_FALSE(IELoadMSCMS());
      IEColorManagement = true;
      const Decoded plain = Load(plain_);
      const Decoded icc = Load(icc_);
      ASSERT_FALSE(icc.Aborting);
      EXPECT_TRUE(icc.HasProfile);
      EXPECT_FALSE(icc.ProfileOpen);
      EXPECT_FALSE(icc.Applied);
      EXPECT_TRUE(icc.App2Kept);
      EXPECT_EQ(icc.Red, plain.Red);
    });
  }
}

}  // namespace
