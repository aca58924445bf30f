// Only media files open: playlists and protocol names that lead the reader to
// other files are refused, and an open that never ends is given up.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <string>
#include <thread>

#include "platform/media/avifile.h"
#include "tests/imaging/io/ffmpegfiles.h"
#include "tests/support/testsupport.h"

namespace {

class MediaFilesOnly : public FfmpegFiles {
protected:
  // The open's result; a file that opened is released again.
  win::HRESULT Open(const std::string& name) {
    win::PAVIFILE avi = nullptr;
    const win::HRESULT r = win::AVIFileOpen(&avi, name, win::OF_READ, nullptr);
    EXPECT_EQ(avi != nullptr, r == win::AVIERR_OK);
    win::AVIFileRelease(avi);
    return r;
  }
};

// Each file names a real video beside it, which opens on its own; named .avi,
// the list itself must not open, nor lead to the video.
TEST_F(MediaFilesOnly, PlaylistsAndProtocolNamesDoNotOpen) {
  const std::string avi = Pattern(10, 5, "-c:v mjpeg", "inner.avi");
  const std::string ts = Pattern(10, 5, "-c:v mpeg2video -f mpegts", "inner.ts");
  ASSERT_EQ(Open(avi), win::AVIERR_OK);
  ASSERT_EQ(Open(ts), win::AVIERR_OK);
  const struct {
    const char* name;
    std::string file;  // written as the name below; empty: the name alone is the case
    std::string open;
  } cases[] = {
      {"an HLS playlist", "#EXTM3U\n#EXT-X-TARGETDURATION:10\n#EXTINF:1.0,\ninner.ts\n#EXT-X-ENDLIST\n",
       (dir_ / "hls.avi").string()},
      {"a concat list", "ffconcat version 1.0\nfile inner.avi\n", (dir_ / "concat.avi").string()},
      {"the concat protocol", "", "concat:" + avi + "|" + avi},
      {"the subfile protocol", "", "subfile,,start,0,end,0,,:" + avi},
  };
  win::AVIFileInit();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (!c.file.empty()) testsupport::WriteFileBytes(c.open, c.file);
    EXPECT_EQ(Open(c.open), win::AVIERR_FILEOPEN);
  }
  win::AVIFileExit();
}

// A pipe named .avi that sends a video a few bytes now and then never holds
// the reader for good: the open is given up at its time limit. The same pipe
// sending the video at once opens.
TEST_F(MediaFilesOnly, AnOpenThatTakesTooLongIsGivenUp) {
  const std::string video = testsupport::ReadFileBytes(Pattern(10, 5, "-c:v mpeg4 -q:v 5", "inner.avi"));
  ASSERT_FALSE(video.empty());
  const int32_t savedTimeout = win::AVIFileOpenTimeout();
  const struct {
    const char* name;
    int pauseMs;  // after each of 50 pieces of the file
    int32_t timeoutMs;
    win::HRESULT result;
  } cases[] = {
      {"at once", 0, savedTimeout, win::AVIERR_OK},
      {"a few bytes now and then", 200, 500, win::AVIERR_FILEOPEN},
  };
  // A reader that gives up makes the writer's next write fail rather than end the program.
  struct sigaction ignore = {}, saved = {};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGPIPE, &ignore, &saved);
  win::AVIFileInit();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string pipe = (dir_ / "pipe.avi").string();
    std::remove(pipe.c_str());
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    std::atomic<bool> stop{false};
    std::thread writer([&] {
      const int fd = ::open(pipe.c_str(), O_WRONLY);  // waits for the reader
      if (fd < 0) return;
      const size_t step = std::max<size_t>(1, video.size() / 50);
      for (size_t at = 0; at < video.size() && !stop; at += step) {
        const size_t n = std::min(step, video.size() - at);
        if (::write(fd, video.data() + at, n) != ssize_t(n)) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(c.pauseMs));
      }
      ::close(fd);
    });
    win::SetAVIFileOpenTimeout(c.timeoutMs);
    EXPECT_EQ(Open(pipe), c.result);
    win::SetAVIFileOpenTimeout(savedTimeout);
    stop = true;
    // A writer still waiting for a reader gets one.
    const int unblock = ::open(pipe.c_str(), O_RDONLY | O_NONBLOCK);
    writer.join();
    if (unblock >= 0) ::close(unblock);
  }
  win::AVIFileExit();
  sigaction(SIGPIPE, &saved, nullptr);
}

}  // namespace
