#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "imaging/core/iebitmap.h"
#include "imaging/io/ieds.h"
#include "imaging/io/vovideriocomp.h"
#include "platform/win/winuser.h"
#include "tests/imaging/io/fakeview.h"
#include "tests/imaging/io/ffmpegfiles.h"
#include "tests/support/testsupport.h"

namespace {

// Media files made by the ffmpeg program from its test pattern, which draws
// the frame's number, at 64 x 48 and 25 frames per second.
class Media : public FfmpegFiles {
protected:
  // At 25 frames per second.
  std::string Pattern(int frames, const std::string& codec, const std::string& name) {
    return FfmpegFiles::Pattern(25, frames, codec, name);
  }
  // Mean sample difference between the bitmap and ffmpeg's frame; huge when the sizes differ.
  static double MeanDifference(TIEBitmap& b, const std::string& ref) {
    if (b.GetWidth() != 64 || b.GetHeight() != 48 || b.GetPixelFormat() != ie24RGB || ref.size() != 64 * 48 * 3)
      return 1e9;
    int64_t sum = 0;
    for (int32_t y = 0; y < 48; ++y)
      for (int32_t x = 0; x < 64; ++x) {
        const TRGB p = b.GetPixel24(x, y);
        const uint8_t* r = reinterpret_cast<const uint8_t*>(ref.data()) + (y * 64 + x) * 3;
        for (int c = 0; c < 3; ++c) sum += std::abs(int((&p.b)[c]) - int(r[c]));
      }
    return double(sum) / (64 * 48 * 3);
  }

  struct Kind {
    const char* name;
    std::string codec;
    int32_t fileType;
  };
  // WMV, MPEG-1 with short groups, MPEG-2 with B frames (decode order differs from display order).
  const std::vector<Kind> kinds_ = {
      {"clip.wmv", "-c:v wmv2 -g 6", ioWMV},
      {"clip.mpg", "-c:v mpeg1video -g 5 -q:v 2", ioMPEG},
      {"clip.mpeg", "-c:v mpeg2video -g 6 -bf 2 -q:v 2", ioMPEG},
  };
};

TEST_F(Media, FramesMatchFfmpegInAnyOrder) {
  for (const Kind& kind : kinds_) {
    SCOPED_TRACE(kind.name);
    const std::string file = Pattern(20, kind.codec, kind.name);
    TIEBitmap target;
    auto io = TVovidErIO::CreateFromBitmap(&target);
    int finishes = 0;
    io->OnFinishWork = [&](TObject*) { ++finishes; };
    ASSERT_EQ(io->OpenMediaFile(file), 20);
    EXPECT_FALSE(io->Aborting());
    EXPECT_EQ(io->Params().ImageCount(), 20);
    EXPECT_EQ(io->Params().Width, 64);
    EXPECT_EQ(io->Params().Height, 48);
    EXPECT_EQ(io->Params().FileName, file);
    // Backwards, forwards and across key frames: each frame is the same picture.
    for (int k : {19, 3, 17, 4, 0, 12, 13}) {
      SCOPED_TRACE(k);
      io->LoadFromMediaFile(k);
      EXPECT_FALSE(io->Aborting());
      EXPECT_EQ(io->Params().ImageIndex(), k);
      EXPECT_LE(MeanDifference(target, FfmpegFrame(file, k)), 2.0);
    }
    EXPECT_EQ(io->Params().MediaFrameDelay, 40);
    EXPECT_EQ(finishes, 0);  // a media frame load leaves the finish to its caller
    // Past the end and before the start: the abort flag and the last good frame left alone.
    const std::string before = FfmpegFrame(file, 13);
    for (int k : {20, 1000, -1}) {
      io->LoadFromMediaFile(k);
      EXPECT_TRUE(io->Aborting()) << k;
      EXPECT_LE(MeanDifference(target, before), 2.0) << k;
    }
    io->CloseMediaFile();
    io->LoadFromMediaFile(0);  // nothing open: nothing happens
    EXPECT_LE(MeanDifference(target, before), 2.0);
  }
}

TEST_F(Media, LoadFromFileTakesTheImageIndex) {
  for (const Kind& kind : kinds_) {
    SCOPED_TRACE(kind.name);
    const std::string file = Pattern(12, kind.codec, kind.name);
    TIEBitmap target;
    auto io = TVovidErIO::CreateFromBitmap(&target);
    int finishes = 0;
    io->OnFinishWork = [&](TObject*) { ++finishes; };
    io->Params().SetImageIndex(9);
    io->LoadFromFile(file);
    EXPECT_EQ(finishes, 1);
    EXPECT_FALSE(io->Aborting());
    EXPECT_EQ(io->Params().FileType, kind.fileType);
    EXPECT_EQ(io->Params().FileName, file);
    EXPECT_LE(MeanDifference(target, FfmpegFrame(file, 9)), 2.0);
    // A frame past the end: the abort flag, one finish, the picture left alone.
    finishes = 0;
    io->Params().SetImageIndex(12);
    io->LoadFromFile(file);
    EXPECT_EQ(finishes, 1);
    EXPECT_TRUE(io->Aborting());
    EXPECT_LE(MeanDifference(target, FfmpegFrame(file, 9)), 2.0);
    // On a worker: the same picture, one finish.
    TIEBitmap other;
    auto async = TVovidErIO::CreateFromBitmap(&other);
    std::atomic<int> asyncFinishes{0};
    async->OnFinishWork = [&](TObject*) { ++asyncFinishes; };
    async->SetAsyncMode(true);
    async->Params().SetImageIndex(4);
    async->LoadFromFile(file);
    async->WaitThreads(false);
    EXPECT_EQ(asyncFinishes.load(), 1);
    EXPECT_FALSE(async->Aborting());
    EXPECT_LE(MeanDifference(other, FfmpegFrame(file, 4)), 2.0);
  }
}

TEST_F(Media, BadFilesFailCleanly) {
  const std::string good = Pattern(20, "-c:v mpeg1video -g 5", "good.mpg");
  const std::string bytes = testsupport::ReadFileBytes(good);
  testsupport::WriteFileBytes(dir_ / "cut.mpg", bytes.substr(0, bytes.size() / 3));
  std::string corrupt = bytes;
  for (size_t i = 300; i < corrupt.size(); i += 5) corrupt[i] = char(corrupt[i] ^ 0x5A);
  testsupport::WriteFileBytes(dir_ / "corrupt.mpg", corrupt);
  testsupport::WriteFileBytes(dir_ / "junk.wmv", std::string(4096, 'x'));
  testsupport::WriteFileBytes(dir_ / "empty.mpeg", "");
  Make("sound.mpg", "-f lavfi -i sine=duration=1 -c:a mp2");
  struct Case {
    const char* name;
    bool opens;          // known: whether the file has a video stream at all
    const char* reason;  // known: why it does not open
  };
  for (const Case& c :
       {Case{"cut.mpg", true, nullptr}, Case{"corrupt.mpg", false, nullptr},
        Case{"junk.wmv", false, "not a video FFmpeg reads"}, Case{"empty.mpeg", false, "not a video FFmpeg reads"},
        Case{"sound.mpg", false, "no video stream"}, Case{"missing.wmv", false, "no such file"}}) {
    SCOPED_TRACE(c.name);
    const std::string file = (dir_ / c.name).string();
    TIEBitmap target;
    auto io = TVovidErIO::CreateFromBitmap(&target);
    int finishes = 0;
    io->OnFinishWork = [&](TObject*) { ++finishes; };
    const int32_t frames = io->OpenMediaFile(file);
    EXPECT_EQ(io->Aborting(), frames == 0);
    // A failure always says why.
    if (frames == 0) {
      EXPECT_NE(io->AbortMessage(), "");
    }
    if (c.opens) {
      EXPECT_GT(frames, 0);
    }
    if (std::string(c.name) != "corrupt.mpg" && !c.opens) {
      EXPECT_EQ(frames, 0);
    }
    // Every frame the file claims: loaded or failed with a reason, never a crash.
    for (int32_t k = 0; k < std::min(frames, 40); ++k) {
      io->LoadFromMediaFile(k);
      if (io->Aborting()) {
        EXPECT_NE(io->AbortMessage(), "") << k;
      }
    }
    io->CloseMediaFile();
    io->Params().SetImageIndex(0);
    io->LoadFromFile(file);
    EXPECT_EQ(finishes, 1);
    if (!c.opens && std::string(c.name) != "corrupt.mpg") {
      EXPECT_TRUE(io->Aborting());
    }
    if (c.reason) {
      EXPECT_NE(io->AbortMessage().find(c.reason), std::string::npos) << io->AbortMessage();
    }
  }
}

TEST(MediaTables, SubtypeAndVideoStandardNames) {
  EXPECT_EQ(IEMediaSubtypeName(iemsCLPL), "CLPL");
  EXPECT_EQ(IEMediaSubtypeName(iemsMDVF), "MDVF");
  EXPECT_EQ(IEMediaSubtypeName(iemsRGB24), "RGB24");
  EXPECT_EQ(IEMediaSubtypeName(iemsARGB4444), "ARGB4444");
  EXPECT_EQ(IEMediaSubtypeName(iemsIA44), "IA44");
  EXPECT_EQ(IEMediaSubtypeName(iemsUnknown), "");
  EXPECT_EQ(IEMediaSubtypeName(-1), "");
  struct Case {
    uint32_t mask;
    const char* text;
  };
  for (const Case& c : {Case{0, ""}, Case{1, "NTSC_M"}, Case{8, ""}, Case{64, ""}, Case{1 | 16 | 1048576,
                        "NTSC_M PAL_B PAL_N_COMBO"}, Case{2 | 4 | 8, "NTSC_M_J NTSC_433"},
                        Case{0xFFFFFFFFu, "NTSC_M NTSC_M_J NTSC_433 PAL_B PAL_D PAL_H PAL_I PAL_M PAL_N PAL_60 "
                                          "SECAM_B SECAM_D SECAM_G SECAM_H SECAM_K SECAM_K1 SECAM_L SECAM_L1 "
                                          "PAL_N_COMBO"}})
    EXPECT_EQ(IEVideoStandardsText(c.mask), c.text) << c.mask;
}

TEST_F(Media, GraphTimeFormatsAndPositions) {
  const std::string file = Pattern(20, "-c:v mpeg1video -g 5", "clip.mpg");
  TIEDirectShow ds;
  // Without a graph every call answers nothing and changes nothing.
  EXPECT_FALSE(ds.HasGraph());
  EXPECT_EQ(ds.GetGraphState(), 0);
  EXPECT_EQ(ds.GetDuration(), 0);
  EXPECT_EQ(ds.GetTimeFormat(), 0);
  TIEBitmap untouched;
  untouched.Allocate(3, 2, ie8g);
  ds.GetFrame(untouched, true);
  EXPECT_EQ(untouched.GetWidth(), 3);
  EXPECT_EQ(untouched.GetPixelFormat(), ie8g);

  ds.FileInput = file;
  ds.EnableSampleGrabber = true;
  ds.Connect();
  ASSERT_TRUE(ds.HasGraph());
  EXPECT_EQ(ds.GetGraphState(), 0);
  ds.Pause();
  EXPECT_EQ(ds.GetGraphState(), 1);
  // 20 frames at 25 per second: 0.8 s in 100 ns units.
  EXPECT_EQ(ds.GetTimeFormat(), 5);
  EXPECT_EQ(ds.GetDuration(), 8000000);
  // The stream states its frame time: no playing needed, the graph stays paused.
  EXPECT_EQ(ds.GetAvgTimePerFrame(), 400000);
  EXPECT_EQ(ds.GetGraphState(), 1);
  for (int32_t unsupported : {2, 3, 4}) {
    ds.SetTimeFormat(unsupported);
    EXPECT_EQ(ds.GetTimeFormat(), 5);
  }
  ds.SetTimeFormat(1);
  EXPECT_EQ(ds.GetTimeFormat(), 1);
  EXPECT_EQ(ds.GetDuration(), 20);
  ds.SetPosition(7);
  EXPECT_EQ(ds.GetPosition(), 7);
  ds.SetTimeFormat(5);
  EXPECT_EQ(ds.GetPosition(), 7 * 400000);
  ds.SetPosition(11 * 400000);
  ds.SetTimeFormat(1);
  EXPECT_EQ(ds.GetPosition(), 11);
  int32_t w = 0, h = 0;
  std::string subtype = "x";
  ds.GetVideoFormat(w, h, subtype);
  EXPECT_EQ(w, 64);
  EXPECT_EQ(h, 48);
  EXPECT_EQ(subtype, "");
  TIEBitmap frame;
  ds.GetFrame(frame, false);
  EXPECT_LE(MeanDifference(frame, FfmpegFrame(file, 11)), 2.0);
  ds.Disconnect();
  EXPECT_FALSE(ds.HasGraph());
  EXPECT_EQ(ds.GetGraphState(), 0);
}

TEST_F(Media, RendererResamplesToTheBitmapsSize) {
  const std::string file = Pattern(10, "-c:v mpeg1video -g 5", "clip.mpg");
  TIEDirectShow ds;
  ds.FileInput = file;
  ds.RenderVideo = true;
  ds.Connect();
  ds.Pause();
  ds.SetTimeFormat(1);
  ds.SetPosition(6);
  int32_t w = 0, h = 0;
  ds.GetNativeVideoSize(w, h);
  EXPECT_EQ(w, 64);
  EXPECT_EQ(h, 48);
  TIEBitmap same;
  ds.GetFrame(same, true);  // an empty bitmap has no size to keep
  EXPECT_LE(MeanDifference(same, FfmpegFrame(file, 6)), 2.0);
  TIEBitmap small;
  small.Allocate(32, 24, ie24RGB);
  ds.GetFrame(small, true);
  EXPECT_EQ(small.GetWidth(), 32);
  EXPECT_EQ(small.GetHeight(), 24);
  TIEBitmap unsized;
  unsized.Allocate(32, 24, ie24RGB);
  ds.GetFrame(unsized, false);
  EXPECT_EQ(unsized.GetWidth(), 64);
  // With the grabber too, the grabber's full-size frame is what stays.
  TIEDirectShow both;
  both.FileInput = file;
  both.RenderVideo = true;
  both.EnableSampleGrabber = true;
  both.Connect();
  both.Pause();
  TIEBitmap b;
  b.Allocate(32, 24, ie24RGB);
  both.GetFrame(b, true);
  EXPECT_EQ(b.GetWidth(), 64);
  EXPECT_EQ(b.GetHeight(), 48);
}

TEST_F(Media, RendererPaintsTheFrameIntoTheDestination) {
  const std::string file = Pattern(10, "-c:v mpeg1video -g 5 -q:v 2", "clip.mpg");
  TIEDirectShow ds;
  ds.FileInput = file;
  ds.RenderVideo = true;
  ds.Connect();
  ds.Pause();
  ds.SetTimeFormat(1);
  ds.SetPosition(3);
  win::HDC dc = win::CreateCompatibleDC(nullptr);
  win::BITMAPINFO bmi{};
  bmi.bmiHeader.biWidth = 64;
  bmi.bmiHeader.biHeight = -48;  // top-down: row 0 is the picture's top
  bmi.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  win::HBITMAP surface = win::CreateDIBSection(dc, &bmi, win::DIB_RGB_COLORS, &bits, nullptr, 0);
  ASSERT_NE(surface, nullptr);
  win::HGDIOBJ old = win::SelectObject(dc, surface);
  std::memset(bits, 0x55, 64 * 48 * 4);
  ds.RepaintVideo(nullptr, dc);  // no destination yet: nothing drawn
  EXPECT_EQ(static_cast<const uint8_t*>(bits)[0], 0x55);
  ds.SetVideoPosition(TRect(), TRect(0, 0, 64, 48));
  ds.RepaintVideo(nullptr, dc);
  const std::string ref = FfmpegFrame(file, 3);
  ASSERT_EQ(ref.size(), 64u * 48 * 3);
  int64_t sum = 0;
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 64; ++x)
      for (int c = 0; c < 3; ++c)
        sum += std::abs(int(static_cast<const uint8_t*>(bits)[(y * 64 + x) * 4 + c]) -
                        int(uint8_t(ref[size_t((y * 64 + x) * 3 + c)])));
  EXPECT_LE(double(sum) / (64 * 48 * 3), 2.0);
  win::SelectObject(dc, old);
  win::DeleteObject(surface);
  win::DeleteDC(dc);
}

std::vector<std::pair<uint32_t, intptr_t>>& Posted() {
  static std::vector<std::pair<uint32_t, intptr_t>> log;
  return log;
}
win::LRESULT RecordProc(win::HWND hwnd, win::UINT msg, win::WPARAM wp, win::LPARAM lp) {
  if (msg == 8025 || msg == 8026) Posted().push_back({msg, lp});
  return win::DefWindowProc(hwnd, msg, wp, lp);
}
win::HWND RecordingWindow() {
  static bool registered = false;
  if (!registered) {
    win::WNDCLASSEX wc{};
    wc.lpfnWndProc = RecordProc;
    wc.lpszClassName = "MediaNotifyTarget";
    if (win::RegisterClassEx(&wc) == 0) return nullptr;
    registered = true;
  }
  return win::CreateWindowEx(0, "MediaNotifyTarget", "", win::WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr,
                             nullptr);
}

TEST_F(Media, PlayingPostsFramesAndTheEndToTheWindow) {
  const std::string file = Pattern(8, "-c:v mpeg1video -g 4", "clip.mpg");
  win::HWND w = RecordingWindow();
  ASSERT_NE(w, nullptr);
  Posted().clear();
  TIEDirectShow ds;
  ds.FileInput = file;
  ds.EnableSampleGrabber = true;
  ds.SetNotifyWindow(w, 8025, 8026);
  ds.Connect();
  ds.SetTimeFormat(1);
  ds.Run();
  EXPECT_EQ(ds.GetGraphState(), 2);
  // 8 frames at 25 per second: the end comes after about 0.3 s.
  int32_t code = 0;
  for (int i = 0; i < 500 && !ds.GetEventCode(code); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(code, 1);  // the end of the stream
  EXPECT_EQ(ds.GetPosition(), 7);
  ds.Pause();
  win::MSG m;
  while (win::PeekMessage(&m, nullptr, 0, 0, win::PM_REMOVE)) win::DispatchMessage(&m);
  int frames = 0, events = 0;
  for (auto [msg, lp] : Posted()) {
    EXPECT_EQ(lp, intptr_t(&ds));
    frames += msg == 8025;
    events += msg == 8026;
  }
  EXPECT_EQ(frames, 7);  // every frame after the first, which was cued before running
  EXPECT_EQ(events, 1);
  // Frames switched off: no more frame messages.
  Posted().clear();
  ds.SetFramesEnabled(false);
  ds.SetPosition(0);
  ds.Run();
  for (int i = 0; i < 500 && !ds.GetEventCode(code); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ds.Disconnect();
  while (win::PeekMessage(&m, nullptr, 0, 0, win::PM_REMOVE)) win::DispatchMessage(&m);
  int laterFrames = 0;
  for (auto [msg, lp] : Posted()) laterFrames += msg == 8025;
  EXPECT_EQ(laterFrames, 0);
  win::DestroyWindow(w);
}

TEST(MediaComponent, GetDShowFollowsTheViewsWindow) {
  win::HWND w = RecordingWindow();
  ASSERT_NE(w, nullptr);
  TIEBitmap target;
  auto io = TVovidErIO::CreateFromBitmap(&target);
  TIEDirectShow* ds = io->GetDShow();
  ASSERT_NE(ds, nullptr);
  EXPECT_EQ(io->GetDShow(), ds);  // made once
  EXPECT_EQ(ds->NotifyWindow(), nullptr);  // no view attached
  io->SetNotifyWindow(w);
  EXPECT_EQ(ds->NotifyWindow(), nullptr);  // a window without a view is not the view's
  FakeView view;
  io->SetAttachedVovidEr(&view);
  io->SetNotifyWindow(w);  // what the view does once its window exists
  EXPECT_EQ(ds->NotifyWindow(), w);
  EXPECT_EQ(ds->NotifyFrameMessage(), 8025u);
  EXPECT_EQ(ds->NotifyEventMessage(), 8026u);
  io->SetNotifyWindow(nullptr);  // the view's window is gone: nothing may reach it any more
  EXPECT_EQ(ds->NotifyWindow(), nullptr);
  io->SetAttachedVovidEr(nullptr);
  win::DestroyWindow(w);
}

}  // namespace
