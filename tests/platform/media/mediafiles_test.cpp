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
#include <future>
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

// A pipe named .avi that sends a video a few bytes now and then, or a few
// and then nothing while it stays open, never holds the reader for good: the
// open is given up at its time limit, which covers every read, with the limit
// as the reason. The same pipe sending the video at once opens. Under a
// watchdog, as the held pipe used to hold the open for as long as it stayed
// open; the time is bounded loosely, as a guard against hanging, not a speed.
TEST_F(MediaFilesOnly, AnOpenThatTakesTooLongIsGivenUp) {
  const std::string video = testsupport::ReadFileBytes(Pattern(10, 5, "-c:v mpeg4 -q:v 5", "inner.avi"));
  ASSERT_FALSE(video.empty());
  testsupport::InFreshProcessWithin(120, [&] {
    constexpr size_t kAll = std::string::npos;
    const int32_t savedTimeout = win::AVIFileOpenTimeout();
    const struct {
      const char* name;
      int pauseMs;  // after each of 50 pieces of the file
      size_t held;  // bytes sent before the writer holds the pipe open, sending no more; kAll: it closes
      int32_t timeoutMs;
      win::HRESULT result;
      const char* reason;  // in AVIFileError after a failure
    } cases[] = {
        {"at once", 0, kAll, savedTimeout, win::AVIERR_OK, nullptr},
        {"a few bytes now and then", 200, kAll, 500, win::AVIERR_FILEOPEN, "longer than its limit of 500 ms"},
        {"the header's first bytes, then held open", 0, 64, 300, win::AVIERR_FILEOPEN,
         "longer than its limit of 300 ms"},
        {"nothing, held open", 0, 0, 300, win::AVIERR_FILEOPEN, "longer than its limit of 300 ms"},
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
      std::promise<void> released;
      std::thread writer([&, hold = released.get_future()] {
        const int fd = ::open(pipe.c_str(), O_WRONLY);  // waits for the reader
        if (fd < 0) return;
        const bool holds = c.held != kAll;
        const size_t end = holds ? c.held : video.size();
        const size_t step = holds ? std::max<size_t>(1, end) : std::max<size_t>(1, video.size() / 50);
        for (size_t at = 0; at < end && !stop; at += step) {
          const size_t n = std::min(step, end - at);
          if (::write(fd, video.data() + at, n) != ssize_t(n)) break;
          std::this_thread::sleep_for(std::chrono::milliseconds(c.pauseMs));
        }
        if (holds) hold.wait();
        ::close(fd);
      });
      win::SetAVIFileOpenTimeout(c.timeoutMs);
      const auto started = std::chrono::steady_clock::now();
      EXPECT_EQ(Open(pipe), c.result);
      const auto took = std::chrono::steady_clock::now() - started;
      if (c.result == win::AVIERR_OK) {
        EXPECT_EQ(win::AVIFileError(), "");
      } else {
        EXPECT_NE(win::AVIFileError().find(c.reason), std::string::npos) << win::AVIFileError();
        EXPECT_LT(took, std::chrono::milliseconds(10 * c.timeoutMs));
      }
      win::SetAVIFileOpenTimeout(savedTimeout);
      stop = true;
      released.set_value();
      // A writer still waiting for a reader gets one.
      const int unblock = ::open(pipe.c_str(), O_RDONLY | O_NONBLOCK);
      writer.join();
      if (unblock >= 0) ::close(unblock);
    }
    win::AVIFileExit();
    sigaction(SIGPIPE, &saved, nullptr);
  });
}

}  // namespace
