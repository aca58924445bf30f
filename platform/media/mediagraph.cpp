// The playback graph over the AVI file calls.
#include "platform/media/mediagraph.h"

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>

namespace win {

// Plays the first video stream of a file on a timer: a player thread decodes the next frame into
// `frame` at each frame time and calls back, while the MediaGraph functions start, pause and
// position it and copy the picture out. One mutex guards the state, position, picture, callbacks
// and events shared by both sides, and it is let go around each callback. Run starts the thread;
// Pause, Stop and the destructor end it through StopPlayer, which has to come before they take the
// lock.
struct MediaGraph {
  PAVIFILE file = nullptr;
  PAVISTREAM stream = nullptr;
  PGETFRAME getter = nullptr;
  AVISTREAMINFO info;
  int32_t width = 0, height = 0;
  size_t rowBytes = 0;

  std::mutex lock;
  std::condition_variable wake;
  FILTER_STATE state = State_Stopped;
  MediaTimeFormat format = TIME_FORMAT_MEDIA_TIME;
  LONG position = 0;             // frame index
  bool cued = false;             // the frame at position is in `frame`
  std::vector<uint8_t> frame;    // packed bitmap of the last frame decoded; empty before the first
  std::function<void()> onBuffer;
  std::function<void(int32_t)> onEvent;
  std::deque<int32_t> events;

  std::thread player;
  bool quit = false;  // tells the player to end; under lock

  ~MediaGraph() {
    // The player decodes through the getter, so it ends before the getter, stream and file are
    // closed, each ahead of what it reads from.
    StopPlayer();
    if (getter) AVIStreamGetFrameClose(getter);
    if (stream) AVIStreamRelease(stream);
    if (file) AVIFileRelease(file);
  }

  // 100 ns units of frame k, rounded to the nearest.
  LONGLONG TimeOf(int64_t k) const {
    // At 30000/1001 frames a second, frame 2 starts at 667333.33 units, which gives 667333.
    const long double t = (long double)k * info.dwScale * 10000000.0L / info.dwRate;
    return LONGLONG(t + 0.5L);
  }
  // The frame showing at time t; frame times are rounded, hence the 5 us slack.
  int64_t FrameAt(LONGLONG t) const {
    // Without the slack, 667333 would come out just under 2 and show frame 1; with it the quotient
    // is 2.0001, cut to 2.
    const long double k = ((long double)t + 50.0L) * info.dwRate / (10000000.0L * info.dwScale);
    // Casting would cut -0.5 to 0, so negative times get -1, which MediaGraphSetPosition refuses.
    return k < 0 ? -1 : int64_t(k);
  }

  // Decodes frame k into `frame`; under lock.
  bool Decode(LONG k) {
    const void* packed = k >= 0 && DWORD(k) < info.dwLength ? AVIStreamGetFrame(getter, k) : nullptr;
    if (!packed) return false;
    const auto* bytes = static_cast<const uint8_t*>(packed);
    // Copied because the getter's bitmap lasts only until its next call: a 40-byte header, then
    // the rows. A failed decode leaves the earlier picture in place.
    frame.assign(bytes, bytes + 40 + rowBytes * size_t(height));
    return true;
  }
  void Cue() { cued = Decode(position); }

  // The event is queued before the callback runs, so the callback can already fetch it with
  // MediaGraphGetEvent. The lock is released meanwhile, so state and position may have changed on
  // return.
  void Queue(int32_t code, std::unique_lock<std::mutex>& held) {
    events.push_back(code);
    auto call = onEvent;
    held.unlock();
    if (call) call(code);
    held.lock();
  }

  void Play() {
    std::unique_lock<std::mutex> held(lock);
    const auto perFrame = std::chrono::nanoseconds(int64_t(1e9 * double(info.dwScale) / double(info.dwRate)));
    auto due = std::chrono::steady_clock::now();
    bool ended = false;
    while (!quit) {
      // After the end the thread only waits for StopPlayer; the state stays State_Running until
      // Pause or Stop.
      if (ended) {
        wake.wait(held, [this] { return quit; });
        break;
      }
      // Counted from the previous due time, not from now, so decoding time does not add up to a
      // drift; a late frame follows at once.
      due += perFrame;
      if (wake.wait_until(held, due, [this] { return quit; })) break;
      if (!Decode(position + 1)) {
        // The end of the stream, or a frame that does not decode: playing stops there.
        ended = true;
        // With 100 frames, failing at frame 100 is the normal end; failing at frame 57 is an
        // error.
        Queue(DWORD(position + 1) >= info.dwLength ? EC_COMPLETE : EC_ERRORABORT, held);
        continue;
      }
      ++position;
      cued = true;
      // The callback is copied under the lock and called without it, so it may call functions that
      // lock, such as MediaGraphGetCurrentBuffer.
      auto call = onBuffer;
      held.unlock();
      if (call) call();
      held.lock();
    }
  }

  // Call without the lock, which the player needs to leave its loop, and not from the player's own
  // callbacks, since a thread cannot join itself.
  void StopPlayer() {
    {
      std::lock_guard<std::mutex> held(lock);
      quit = true;
    }
    wake.notify_all();
    if (player.joinable()) player.join();
    // Cleared for the next MediaGraphRun, whose player would otherwise end at once.
    quit = false;
  }
};

MediaGraph* MediaGraphOpen(const std::string& fileName) {
  AVIFileInit();
  auto g = new MediaGraph;
  // The steps stop at the first failure, and the destructor releases just those that succeeded. A
  // zero rate or scale is refused because the time conversions divide by them.
  if (AVIFileOpen(&g->file, fileName, OF_READ, nullptr) != AVIERR_OK ||
      AVIFileGetStream(g->file, &g->stream, streamtypeVIDEO, 0) != AVIERR_OK ||
      AVIStreamInfo(g->stream, &g->info, sizeof g->info) != AVIERR_OK ||
      !(g->getter = AVIStreamGetFrameOpen(g->stream, nullptr)) || g->info.dwRate == 0 || g->info.dwScale == 0) {
    delete g;
    AVIFileExit();
    return nullptr;
  }
  g->width = g->info.rcFrame.Right - g->info.rcFrame.Left;
  g->height = g->info.rcFrame.Bottom - g->info.rcFrame.Top;
  g->rowBytes = size_t(DibRowBytes(g->width, 24));
  return g;
}

void MediaGraphRelease(MediaGraph* g) {
  if (!g) return;
  delete g;
  AVIFileExit();
}

HRESULT MediaGraphRun(MediaGraph* g) {
  if (!g) return E_INVALIDARG_MEDIA;
  std::unique_lock<std::mutex> held(g->lock);
  if (g->state == State_Running) return S_OK_MEDIA;
  // Coming from a pause, the picture is already there and is not decoded again.
  if (g->state == State_Stopped) g->Cue();
  g->state = State_Running;
  held.unlock();
  // Any state but running means the last player was joined; assigning over a joinable thread would
  // end the program.
  g->player = std::thread([g] { g->Play(); });
  return S_OK_MEDIA;
}

HRESULT MediaGraphPause(MediaGraph* g) {
  if (!g) return E_INVALIDARG_MEDIA;
  g->StopPlayer();
  std::lock_guard<std::mutex> held(g->lock);
  if (g->state == State_Stopped) g->Cue();
  g->state = State_Paused;
  return S_OK_MEDIA;
}

HRESULT MediaGraphStop(MediaGraph* g) {
  if (!g) return E_INVALIDARG_MEDIA;
  g->StopPlayer();
  std::lock_guard<std::mutex> held(g->lock);
  // The position is kept, so a later run goes on from here rather than from frame 0.
  g->state = State_Stopped;
  return S_OK_MEDIA;
}

HRESULT MediaGraphGetState(MediaGraph* g, uint32_t, FILTER_STATE* state) {
  if (!g || !state) return E_INVALIDARG_MEDIA;
  std::lock_guard<std::mutex> held(g->lock);
  *state = g->state;
  // The timeout is ignored, as cueing is finished before Pause returns.
  return g->state == State_Paused && !g->cued ? VFW_S_CANT_CUE : S_OK_MEDIA;
}

HRESULT MediaGraphSetTimeFormat(MediaGraph* g, MediaTimeFormat format) {
  if (!g) return E_INVALIDARG_MEDIA;
  if (format != TIME_FORMAT_FRAME && format != TIME_FORMAT_MEDIA_TIME) return E_NOTIMPL_MEDIA;
  std::lock_guard<std::mutex> held(g->lock);
  g->format = format;
  return S_OK_MEDIA;
}

MediaTimeFormat MediaGraphGetTimeFormat(MediaGraph* g) {
  if (!g) return TIME_FORMAT_NONE;
  std::lock_guard<std::mutex> held(g->lock);
  return g->format;
}

HRESULT MediaGraphGetDuration(MediaGraph* g, LONGLONG* duration) {
  if (!g || !duration) return E_INVALIDARG_MEDIA;
  std::lock_guard<std::mutex> held(g->lock);
  *duration = g->format == TIME_FORMAT_FRAME ? LONGLONG(g->info.dwLength) : g->TimeOf(g->info.dwLength);
  return S_OK_MEDIA;
}

HRESULT MediaGraphGetCurrentPosition(MediaGraph* g, LONGLONG* position) {
  if (!g || !position) return E_INVALIDARG_MEDIA;
  std::lock_guard<std::mutex> held(g->lock);
  *position = g->format == TIME_FORMAT_FRAME ? LONGLONG(g->position) : g->TimeOf(g->position);
  return S_OK_MEDIA;
}

HRESULT MediaGraphSetPosition(MediaGraph* g, LONGLONG position) {
  if (!g) return E_INVALIDARG_MEDIA;
  std::lock_guard<std::mutex> held(g->lock);
  const int64_t k = g->format == TIME_FORMAT_FRAME ? position : g->FrameAt(position);
  // The length itself is allowed as the end position: nothing decodes there, so `cued` turns false
  // and the old picture stays.
  if (k < 0 || k > int64_t(g->info.dwLength)) return E_INVALIDARG_MEDIA;
  g->position = LONG(k);
  // A running player picks up the new position at its next tick and shows the frame after it.
  if (g->state != State_Running) g->Cue();
  return S_OK_MEDIA;
}

HRESULT MediaGraphGetConnectedType(MediaGraph* g, VIDEOINFOHEADER* info) {
  if (!g || !info) return E_INVALIDARG_MEDIA;
  // Read without the lock: size and rate do not change once the graph is open.
  info->rcSource = RECT{0, 0, g->width, g->height};
  info->AvgTimePerFrame = g->TimeOf(1);
  info->bmiHeader = BITMAPINFOHEADER{};
  info->bmiHeader.biWidth = g->width;
  info->bmiHeader.biHeight = g->height;
  info->bmiHeader.biBitCount = 24;
  info->bmiHeader.biSizeImage = DWORD(g->rowBytes * size_t(g->height));
  return S_OK_MEDIA;
}

HRESULT MediaGraphGetCurrentBuffer(MediaGraph* g, LONG* size, void* buffer) {
  if (!g || !size) return E_INVALIDARG_MEDIA;
  std::lock_guard<std::mutex> held(g->lock);
  if (g->frame.empty()) return E_FAIL_MEDIA;
  // Only the rows are handed out, without the header. A null buffer asks for the size needed.
  const size_t bytes = g->frame.size() - 40;
  if (!buffer) {
    *size = LONG(bytes);
    return S_OK_MEDIA;
  }
  if (*size < LONG(bytes)) return E_INVALIDARG_MEDIA;
  std::memcpy(buffer, g->frame.data() + 40, bytes);
  *size = LONG(bytes);
  return S_OK_MEDIA;
}

HRESULT MediaGraphGetCurrentImage(MediaGraph* g, std::vector<uint8_t>& packed) {
  if (!g) return E_INVALIDARG_MEDIA;
  std::lock_guard<std::mutex> held(g->lock);
  if (g->frame.empty()) return E_FAIL_MEDIA;
  packed = g->frame;
  return S_OK_MEDIA;
}

void MediaGraphSetBufferCallback(MediaGraph* g, std::function<void()> callback) {
  if (!g) return;
  std::lock_guard<std::mutex> held(g->lock);
  // A call the player has already copied may still run after this returns.
  g->onBuffer = std::move(callback);
}

void MediaGraphSetEventCallback(MediaGraph* g, std::function<void(int32_t)> callback) {
  if (!g) return;
  std::lock_guard<std::mutex> held(g->lock);
  g->onEvent = std::move(callback);
}

bool MediaGraphGetEvent(MediaGraph* g, int32_t* code) {
  if (!g || !code) return false;
  std::lock_guard<std::mutex> held(g->lock);
  if (g->events.empty()) return false;
  *code = g->events.front();
  g->events.pop_front();
  return true;
}

bool MediaGraphHasEvents(MediaGraph* g) {
  if (!g) return false;
  std::lock_guard<std::mutex> held(g->lock);
  return !g->events.empty();
}

}  // namespace win
