// FFmpeg and SANE are loaded on first use: a process that has not opened a
// video or asked for a scanner has neither mapped, and one whose libraries are
// missing fails the open the way an unreadable file or an absent SANE does.
// Each case runs in a fresh process: the first use is what is under test.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/media/avifile.h"
#include "platform/scan/scanmgr.h"
#include "tests/imaging/io/ffmpegfiles.h"
#include "tests/support/testsupport.h"

namespace {

const char* const kLazyLibraries[] = {"libavformat.so", "libavcodec.so", "libavutil.so",
                                      "libswscale.so",  "libsane.so",    "libcurl.so"};

// The file names of the libraries mapped into this process now.
std::vector<std::string> MappedLibraries() {
  std::vector<std::string> names;
  std::ifstream maps("/proc/self/maps");
  for (std::string line; std::getline(maps, line);) {
    const size_t slash = line.rfind('/');
    if (slash == std::string::npos || line.find(".so", slash) == std::string::npos) continue;
    const std::string name = line.substr(slash + 1);
    if (names.empty() || names.back() != name) names.push_back(name);
  }
  return names;
}

bool Mapped(const std::string& prefix) {
  for (const std::string& name : MappedLibraries())
    if (name.rfind(prefix, 0) == 0) return true;
  return false;
}

// SANE with no backend at all, so that starting it asks no hardware or network.
void ConfigureSaneWithoutBackends(const testsupport::TempDir& dir) {
  testsupport::WriteFileBytes(dir / "dll.conf", "\n");
  setenv("SANE_CONFIG_DIR", dir.Path().c_str(), 1);
}

// The packed bitmap of frame k (bottom-up BGR rows) turned top first, as
// ffmpeg writes raw bgr24; empty when the frame does not come.
std::string FrameTopFirst(win::PGETFRAME getter, int32_t k, int32_t width, int32_t height) {
  const auto* dib = static_cast<const uint8_t*>(win::AVIStreamGetFrame(getter, k));
  if (!dib) return {};
  const size_t row = size_t(win::DibRowBytes(width, 24));
  std::string out;
  for (int32_t y = height - 1; y >= 0; --y)
    out.append(reinterpret_cast<const char*>(dib + 40 + row * size_t(y)), size_t(width) * 3);
  return out;
}

class LibrariesOnFirstUse : public FfmpegFiles {};

TEST_F(LibrariesOnFirstUse, NoneIsMappedUntilAVideoOpensWhichThenDecodesAsBefore) {
  const std::string file = Pattern(25, 8, "-c:v rawvideo -pix_fmt bgr24", "raw.avi");
  const std::string reference = FfmpegFrame(file, 5);
  ASSERT_EQ(reference.size(), 64u * 48 * 3);
  testsupport::InFreshProcess([&] {
    for (const char* lib : kLazyLibraries) EXPECT_FALSE(Mapped(lib)) << lib << " is mapped at start-up";
    win::AVIFileInit();
    win::PAVIFILE avi = nullptr;
    ASSERT_EQ(win::AVIFileOpen(&avi, file, win::OF_READ, nullptr), win::AVIERR_OK);
    for (const char* lib : {"libavformat.so", "libavcodec.so", "libavutil.so", "libswscale.so"})
      EXPECT_TRUE(Mapped(lib)) << lib << " is not mapped after the first open";
    EXPECT_FALSE(Mapped("libsane.so"));
    win::PAVISTREAM stream = nullptr;
    ASSERT_EQ(win::AVIFileGetStream(avi, &stream, win::streamtypeVIDEO, 0), win::AVIERR_OK);
    win::PGETFRAME getter = win::AVIStreamGetFrameOpen(stream, nullptr);
    ASSERT_NE(getter, nullptr);
    EXPECT_EQ(FrameTopFirst(getter, 5, 64, 48), reference);  // raw video: byte for byte
    win::AVIStreamGetFrameClose(getter);
    win::AVIStreamRelease(stream);
    win::AVIFileRelease(avi);
    win::AVIFileExit();
  });
}

TEST_F(LibrariesOnFirstUse, SaneIsMappedWhenTheFirstScanManagerIsMade) {
  testsupport::TempDir sane;
  testsupport::InFreshProcess([&] {
    ConfigureSaneWithoutBackends(sane);
    EXPECT_FALSE(Mapped("libsane.so"));
    win::ScanManager* manager = win::ScanManagerCreate();
    ASSERT_NE(manager, nullptr);
    EXPECT_TRUE(Mapped("libsane.so"));
    EXPECT_TRUE(win::ScanManagerDevices(manager).empty());
    win::ScanManagerRelease(manager);
    for (const char* lib : {"libavformat.so", "libavcodec.so", "libcurl.so"}) EXPECT_FALSE(Mapped(lib)) << lib;
  });
}

TEST_F(LibrariesOnFirstUse, FirstOpensFromSeveralThreadsAtOnceAllDecode) {
  const std::string file = Pattern(25, 8, "-c:v rawvideo -pix_fmt bgr24", "raw.avi");
  const std::string reference = FfmpegFrame(file, 2);
  ASSERT_EQ(reference.size(), 64u * 48 * 3);
  testsupport::InFreshProcess([&] {
    std::vector<std::string> frames(6);
    std::vector<std::thread> threads;
    for (std::string& frame : frames)
      threads.emplace_back([&file, &frame] {
        win::PAVIFILE avi = nullptr;
        win::PAVISTREAM stream = nullptr;
        if (win::AVIFileOpen(&avi, file, win::OF_READ, nullptr) != win::AVIERR_OK) return;
        if (win::AVIFileGetStream(avi, &stream, win::streamtypeVIDEO, 0) == win::AVIERR_OK) {
          if (win::PGETFRAME getter = win::AVIStreamGetFrameOpen(stream, nullptr)) {
            frame = FrameTopFirst(getter, 2, 64, 48);
            win::AVIStreamGetFrameClose(getter);
          }
          win::AVIStreamRelease(stream);
        }
        win::AVIFileRelease(avi);
      });
    for (std::thread& t : threads) t.join();
    for (const std::string& frame : frames) EXPECT_EQ(frame, reference);
  });
}

// The libraries the loader is pointed at instead of the real ones: one that
// does not exist, and one that exists but lacks every function asked for.
struct MissingCase {
  const char* name;
  std::string win::AVILibraryNames::*replaced;
};

TEST_F(LibrariesOnFirstUse, WithoutFfmpegAVideoFailsToOpenLikeAnUnreadableFile) {
  const std::string file = Pattern(25, 4, "-c:v rawvideo -pix_fmt bgr24", "raw.avi");
  for (const MissingCase& c : {MissingCase{"libavformat.so.0-duplexion-absent", &win::AVILibraryNames::Format},
                               MissingCase{"libswscale.so.0-duplexion-absent", &win::AVILibraryNames::Scale},
                               MissingCase{"libz.so.1", &win::AVILibraryNames::Codec}}) {
    SCOPED_TRACE(c.name);
    testsupport::InFreshProcess([&] {
      win::AVILibraryNames names = win::AVIFileLibraryNames();
      names.*c.replaced = c.name;
      EXPECT_FALSE(win::AVIFileLoadLibraries(names));
      win::AVIFileInit();
      win::PAVIFILE avi = reinterpret_cast<win::PAVIFILE>(&names);  // must come back null
      EXPECT_EQ(win::AVIFileOpen(&avi, file, win::OF_READ, nullptr), win::AVIERR_FILEOPEN);
      EXPECT_EQ(avi, nullptr);
      // The first attempt holds: the right names do not load them later in the process.
      EXPECT_FALSE(win::AVIFileLoadLibraries(win::AVIFileLibraryNames()));
      EXPECT_EQ(win::AVIFileOpen(&avi, file, win::OF_READ, nullptr), win::AVIERR_FILEOPEN);
      win::AVIFileExit();
    });
  }
}

TEST(LibrariesOnFirstUseScan, WithoutSaneNoManagerIsMadeAsWhenSaneDoesNotStart) {
  testsupport::TempDir sane;
  for (const char* name : {"libsane.so.0-duplexion-absent", "libz.so.1"}) {
    SCOPED_TRACE(name);
    testsupport::InFreshProcess([&] {
      ConfigureSaneWithoutBackends(sane);
      EXPECT_FALSE(win::ScanLoadLibrary(name));
      EXPECT_EQ(win::ScanManagerCreate(), nullptr);
      EXPECT_FALSE(win::ScanLoadLibrary(win::ScanLibraryName()));
      EXPECT_EQ(win::ScanManagerCreate(), nullptr);
    });
  }
}

TEST(LibrariesOnFirstUseNames, AreTheSonamesOfTheRuntimePackages) {
  // The runtime packages install these names; the bare libavformat.so comes
  // only with the -dev package, which a user's machine need not have.
  const win::AVILibraryNames names = win::AVIFileLibraryNames();
  for (const std::string& n : {names.Format, names.Codec, names.Util, names.Scale, win::ScanLibraryName()}) {
    const size_t so = n.find(".so.");
    ASSERT_NE(so, std::string::npos) << n;
    EXPECT_EQ(n.find_first_not_of("0123456789", so + 4), std::string::npos) << n;
  }
  EXPECT_EQ(names.Format.rfind("libavformat.so.", 0), 0u);
  EXPECT_EQ(names.Codec.rfind("libavcodec.so.", 0), 0u);
  EXPECT_EQ(names.Util.rfind("libavutil.so.", 0), 0u);
  EXPECT_EQ(names.Scale.rfind("libswscale.so.", 0), 0u);
  EXPECT_EQ(win::ScanLibraryName().rfind("libsane.so.", 0), 0u);
}

}  // namespace
