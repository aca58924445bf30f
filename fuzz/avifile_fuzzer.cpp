// Video files: the bytes as a file, opened through the platform's AVI file
// library (FFmpeg's demuxers for AVI, MPEG, ASF and QuickTime), the first
// video stream's record read, and frames decoded: the first, the last, and
// then one past the middle, reached by seeking back. The file has no
// extension, so that the content alone picks the demuxer.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "platform/media/avifile.h"

namespace fs = std::filesystem;

namespace {

fs::path gFolder;  // the scratch folder, removed at exit

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  std::random_device rd;
  gFolder = fs::temp_directory_path() / ("duplexion-avifuzz-" + std::to_string(rd()));
  fs::create_directories(gFolder);
  std::atexit([] {
    std::error_code ec;
    fs::remove_all(gFolder, ec);
  });
  win::AVIFileInit();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const fs::path file = gFolder / "video";
  {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
  }
  win::PAVIFILE avi = nullptr;
  if (win::AVIFileOpen(&avi, file.string(), win::OF_READ, nullptr) != win::AVIERR_OK) return 0;
  win::PAVISTREAM stream = nullptr;
  if (win::AVIFileGetStream(avi, &stream, win::streamtypeVIDEO, 0) == win::AVIERR_OK) {
    win::AVISTREAMINFO info;
    win::AVIStreamInfo(stream, &info, sizeof info);
    if (win::PGETFRAME getter = win::AVIStreamGetFrameOpen(stream, nullptr)) {
      const win::LONG last = win::LONG(info.dwLength) - 1;
      for (win::LONG pos : {win::LONG(0), last, last / 2}) win::AVIStreamGetFrame(getter, pos);
      win::AVIStreamGetFrameClose(getter);
    }
    win::AVIStreamRelease(stream);
  }
  win::AVIFileRelease(avi);
  return 0;
}
