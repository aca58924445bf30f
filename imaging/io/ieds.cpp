// Frame grabbing from media files over the platform's playback graph.
#include "imaging/io/ieds.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstring>
#include <iterator>
#include <thread>

#include "imaging/core/iebitmap.h"
#include "imaging/core/iedib.h"
#include "imaging/core/ieresample.h"
#include "platform/media/mediagraph.h"

namespace {

// Indexed by TIEMediaSubtype. The assertion below checks only the number of names, so their order
// must be kept in step with the enum by hand.
constexpr const char* kSubtypeNames[] = {
    "CLPL", "YUYV", "IYUV", "YVU9", "Y411", "Y41P", "YUY2", "YVYU", "UYVY", "Y211", "YV12", "CLJR",
    "IF09", "CPLA", "MJPG", "TVMJ", "WAKE", "CFCC", "IJPG", "Plum", "DVCS", "DVSD", "MDVF", "RGB1",
    "RGB4", "RGB8", "RGB565", "RGB555", "RGB24", "RGB32", "ARGB1555", "ARGB4444", "ARGB32", "AYUV", "AI44", "IA44"};
static_assert(std::size(kSubtypeNames) == iemsUnknown);

struct TVideoStandardName {
  uint32_t bit;
  const char* name;
};
// The text lists names in this order. Bits 8 and 64 have no entry and add nothing to it.
constexpr TVideoStandardName kVideoStandards[] = {
    {1, "NTSC_M"},          {2, "NTSC_M_J"},      {4, "NTSC_433"},      {16, "PAL_B"},        {32, "PAL_D"},
    {128, "PAL_H"},         {256, "PAL_I"},       {512, "PAL_M"},       {1024, "PAL_N"},      {2048, "PAL_60"},
    {4096, "SECAM_B"},      {8192, "SECAM_D"},    {16384, "SECAM_G"},   {32768, "SECAM_H"},   {65536, "SECAM_K"},
    {131072, "SECAM_K1"},   {262144, "SECAM_L"},  {524288, "SECAM_L1"}, {1048576, "PAL_N_COMBO"}};

// How long SetPosition waits for the graph to settle.
constexpr auto kSeekWait = std::chrono::milliseconds(10000);
// GetAvgTimePerFrame's measurement gives up on a graph that never advances.
constexpr auto kMeasureLimit = std::chrono::milliseconds(5000);

}  // namespace

std::string IEMediaSubtypeName(int32_t subtype) {
  if (subtype < 0 || subtype >= int32_t(iemsUnknown)) return {};
  return kSubtypeNames[subtype];
}

std::string IEVideoStandardsText(uint32_t mask) {
  std::string text;
  for (const TVideoStandardName& s : kVideoStandards)
    if (mask & s.bit) {
      text += s.name;
      text += ' ';
    }
  // Removes the blank after the last name: mask 17 (1 + 16) gives "NTSC_M PAL_B".
  if (!text.empty()) text.pop_back();
  return text;
}

TIEDirectShow::TIEDirectShow() = default;

// The graph's callbacks capture this and read its atomic members, so the graph must be released
// before those members are destroyed.
TIEDirectShow::~TIEDirectShow() { Disconnect(); }

void TIEDirectShow::Connect() {
  // Each Connect turns frame messages back on, even after SetFramesEnabled(false), and drops the
  // old graph even when no new one gets built.
  framesEnabled_.store(true);
  Disconnect();
  // DVDs and capture devices have no graph on this platform; only a file source builds one.
  if (!DVDInputPath.empty() || FileInput.empty()) return;
  // Without a dot the position is clamped to the length, which gives an empty extension.
  // "clip.AVI" ends up as ".avi"; "a.b/clip" first gives ".b/clip", whose slash shows that the dot
  // belonged to a directory.
  std::string ext = FileInput.substr(std::min(FileInput.size(), FileInput.find_last_of('.')));
  if (ext.find('/') != std::string::npos) ext.clear();
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  sourceExt_ = ext;
  graph_ = win::MediaGraphOpen(FileInput);
  if (!graph_) return;
  // A video codec takes the grabber's place in the video path.
  grabber_ = EnableSampleGrabber && VideoCodec.empty();
  // Set only once a graph exists and cleared by Disconnect, so a true renderer_ or grabber_
  // implies a non-null graph_. Methods that test just the flag rely on this. Both must be set
  // before InstallCallbacks, which reads grabber_.
  renderer_ = RenderVideo;
  InstallCallbacks();
}

void TIEDirectShow::Disconnect() {
  if (!graph_) return;
  // Playback is stopped before the graph is released.
  if (GetGraphState() != win::State_Stopped) win::MediaGraphStop(graph_);
  win::MediaGraphRelease(graph_);
  graph_ = nullptr;
  grabber_ = renderer_ = false;
}

// Called by both Connect and SetNotifyWindow, so the window may be given before or after the graph
// is built.
void TIEDirectShow::InstallCallbacks() {
  if (!graph_) return;
  // The grabber's callback exists only with a window to tell.
  if (grabber_ && notifyWindow_.load())
    win::MediaGraphSetBufferCallback(graph_, [this] {
      // Window, message and switch are read anew for each frame, so changes take effect without a
      // new callback, and a window set back to null silences it.
      const win::HWND w = notifyWindow_.load();
      if (w && framesEnabled_.load()) win::PostMessage(w, frameMessage_.load(), 0, win::LPARAM(this));
    });
  win::MediaGraphSetEventCallback(graph_, [this](int32_t) {
    const win::HWND w = notifyWindow_.load();
    if (w) win::PostMessage(w, eventMessage_.load(), 0, win::LPARAM(this));
  });
}

int32_t TIEDirectShow::GetGraphState() {
  if (!graph_) return 0;
  win::FILTER_STATE state = win::State_Stopped;
  win::MediaGraphGetState(graph_, 100, &state);
  return int32_t(state);
}

bool TIEDirectShow::FrameCued() {
  win::FILTER_STATE state = win::State_Stopped;
  // Only result 0 counts as a cued frame; VFW_S_CANT_CUE is a success code too, but means that no
  // frame is there.
  return graph_ && win::MediaGraphGetState(graph_, 100, &state) == 0;
}

void TIEDirectShow::Run() {
  if (graph_) win::MediaGraphRun(graph_);
}

void TIEDirectShow::Pause() {
  if (graph_) win::MediaGraphPause(graph_);
}

void TIEDirectShow::Stop() {
  if (graph_) win::MediaGraphStop(graph_);
}

void TIEDirectShow::SetTimeFormat(int32_t format) {
  // The range check comes before the cast so that no value outside the six formats reaches the
  // graph.
  if (graph_ && format >= 0 && format <= 5) win::MediaGraphSetTimeFormat(graph_, win::MediaTimeFormat(format));
}

int32_t TIEDirectShow::GetTimeFormat() { return graph_ ? int32_t(win::MediaGraphGetTimeFormat(graph_)) : 0; }

int64_t TIEDirectShow::GetDuration() {
  win::LONGLONG d = 0;
  // A failed query gives 0, the same as having no graph.
  if (!graph_ || win::MediaGraphGetDuration(graph_, &d) != 0) return 0;
  return d;
}

int64_t TIEDirectShow::GetPosition() {
  win::LONGLONG p = 0;
  if (!graph_ || win::MediaGraphGetCurrentPosition(graph_, &p) != 0) return 0;
  return p;
}

void TIEDirectShow::SetPosition(int64_t position) {
  if (!graph_) return;
  win::MediaGraphSetPosition(graph_, position);
  // The steady clock keeps the limit independent of changes to the system time.
  const auto until = std::chrono::steady_clock::now() + kSeekWait;
  while (std::chrono::steady_clock::now() < until) {
    win::FILTER_STATE state;
    const win::HRESULT r = win::MediaGraphGetState(graph_, 100, &state);
    // VFW_S_CANT_CUE also ends the wait, because the graph has answered that it has no frame to
    // cue. Running into the time limit returns just as silently, so a caller who must know asks
    // FrameCued.
    if (r == 0 || r == win::VFW_S_CANT_CUE) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

void TIEDirectShow::GetVideoFormat(int32_t& width, int32_t& height, std::string& subtypeName) {
  // No capture pin exists here: the grabber's connected type, which names no subtype.
  win::VIDEOINFOHEADER info;
  if (!graph_ || !grabber_ || win::MediaGraphGetConnectedType(graph_, &info) != 0) return;
  width = info.bmiHeader.biWidth;
  height = info.bmiHeader.biHeight;
  subtypeName.clear();
}

int64_t TIEDirectShow::GetAvgTimePerFrame() {
  win::VIDEOINFOHEADER info;
  if (!graph_ || win::MediaGraphGetConnectedType(graph_, &info) != 0) return 0;
  if (info.AvgTimePerFrame != 0) return info.AvgTimePerFrame;
  // The stream does not say: play until the position moves on from the first one read.
  const int32_t format = GetTimeFormat();
  // Format 5 is media time, which makes the difference of two positions a duration in 100 ns
  // units.
  SetTimeFormat(5);
  Run();
  int64_t first = 0, result = 0;
  const auto until = std::chrono::steady_clock::now() + kMeasureLimit;
  while (std::chrono::steady_clock::now() < until) {
    const int64_t p = GetPosition();
    // Zero stands for no position read yet, which also covers a failed GetPosition. Readings of 0,
    // 400000, 400000, 800000 set first to 400000 and give 400000. If the position never moves on,
    // the result stays 0.
    if (first == 0) {
      first = p;
    } else if (p != first) {
      result = p - first;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // The graph is left paused where the measurement ended; only the time format is put back.
  Pause();
  SetTimeFormat(format);
  return result;
}

// Needs a graph: GetFrame calls it only when grabber_ is set. Each early return before the
// allocation leaves the bitmap's pixels as they were.
void TIEDirectShow::GrabberToBitmap(TIEBitmap& bitmap) {
  win::VIDEOINFOHEADER info;
  if (win::MediaGraphGetConnectedType(graph_, &info) != 0) return;
  const int32_t w = info.bmiHeader.biWidth, h = info.bmiHeader.biHeight;
  // DIB rows are padded to a multiple of 4 bytes: at width 5 a row takes 16 bytes, of which the
  // copy below uses 15.
  const size_t row = size_t(win::DibRowBytes(w, 24));
  win::LONG size = 0;
  // The call with a null buffer only asks for the size. Requiring h full rows keeps the copy loop
  // inside the block.
  if (win::MediaGraphGetCurrentBuffer(graph_, &size, nullptr) != 0 || size_t(size) < row * size_t(h)) return;
  std::vector<uint8_t> block(static_cast<size_t>(size));
  if (win::MediaGraphGetCurrentBuffer(graph_, &size, block.data()) != 0) return;
  if (bitmap.Location() == ieTBitmap) bitmap.SetLocation(ieMemory);
  // A bitmap that already has the right size and format is reused, which spares an allocation per
  // frame.
  if (bitmap.GetPixelFormat() != ie24RGB || bitmap.GetWidth() != w || bitmap.GetHeight() != h)
    if (!bitmap.Allocate(w, h, ie24RGB)) return;
  // The buffer's rows are bottom-up.
  for (int32_t y = 0; y < h; ++y)
    std::memcpy(bitmap.GetScanline(h - 1 - y), block.data() + row * size_t(y), size_t(w) * 3);
}

void TIEDirectShow::GetFrame(TIEBitmap& bitmap, bool resample) {
  if (!graph_) return;
  if (renderer_) {
    std::vector<uint8_t> packed;
    if (win::MediaGraphGetCurrentImage(graph_, packed) == 0) {
      // Taken before the conversion, which gives the bitmap the frame's own size. An empty bitmap
      // has no size to return to and keeps the frame's.
      const int32_t oldWidth = bitmap.GetWidth(), oldHeight = bitmap.GetHeight();
      if (DIBToIEBitmap(packed.data(), int64_t(packed.size()), bitmap) != 0 && resample && oldWidth > 0 &&
          oldHeight > 0 && (oldWidth != bitmap.GetWidth() || oldHeight != bitmap.GetHeight())) {
        // Resampling needs a separate target, which is then assigned back. If its allocation
        // fails, the frame stays at its own size.
        TIEBitmap sized;
        if (sized.Allocate(oldWidth, oldHeight, bitmap.GetPixelFormat())) {
          ResampleBitmap(bitmap, sized, rfTriangle);
          bitmap.Assign(&sized);
        }
      }
    }
  }
  // Running last leaves the grabber's frame as the result, in its own size whatever resample says.
  if (grabber_) GrabberToBitmap(bitmap);
}

void TIEDirectShow::SetNotifyWindow(win::HWND window, uint32_t frameMessage, uint32_t eventMessage) {
  notifyWindow_.store(window);
  frameMessage_.store(frameMessage);
  eventMessage_.store(eventMessage);
  // Installs again because Connect leaves out the frame callback when there is no window. The
  // values are stored first so that the first message already has its target.
  InstallCallbacks();
}

bool TIEDirectShow::GetEventCode(int32_t& code) { return graph_ && win::MediaGraphGetEvent(graph_, &code); }

bool TIEDirectShow::HasEvents() { return graph_ && win::MediaGraphHasEvents(graph_); }

void TIEDirectShow::SetVideoPosition(const TRect& source, const TRect& destination) {
  // Rectangles given before Connect has built a renderer are dropped, so they must be set
  // afterwards.
  if (!renderer_) return;
  videoSource_ = source;
  videoDestination_ = destination;
}

void TIEDirectShow::GetNativeVideoSize(int32_t& width, int32_t& height) {
  win::VIDEOINFOHEADER info;
  if (!renderer_ || win::MediaGraphGetConnectedType(graph_, &info) != 0) return;
  width = info.bmiHeader.biWidth;
  height = info.bmiHeader.biHeight;
}

void TIEDirectShow::RepaintVideo(win::HWND, win::HDC dc) {
  std::vector<uint8_t> packed;
  if (!renderer_ || !dc || win::MediaGraphGetCurrentImage(graph_, packed) != 0) return;
  win::BITMAPINFO bmi{};
  std::memcpy(&bmi.bmiHeader, packed.data(), sizeof bmi.bmiHeader);
  TRect src = videoSource_;
  // An empty source rectangle, the initial state, means the whole picture. An empty destination
  // draws nothing.
  if (src.IsEmpty()) src = TRect(0, 0, bmi.bmiHeader.biWidth, bmi.bmiHeader.biHeight);
  const TRect& dst = videoDestination_;
  if (dst.IsEmpty()) return;
  // The pixels are taken to follow the 40-byte header directly, so the packed image must have no
  // color table.
  win::StretchDIBits(dc, dst.Left, dst.Top, dst.Width(), dst.Height(), src.Left, src.Top, src.Width(), src.Height(),
                     packed.data() + 40, &bmi, win::DIB_RGB_COLORS, win::SRCCOPY);
}
