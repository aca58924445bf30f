// The playback graph this platform offers for a media file: its first video
// stream decoded into a sample grabber that keeps the current frame as
// 24-bit rows (bottom-up, each padded to 32 bits), a renderer that hands the
// same frame out as a packed device-independent bitmap, media control (stop,
// pause, run), seeking in several time formats, and event notification.
//
// It stands on the AVI file calls (avifile.h), so a frame reached by seeking
// is the same picture as the one the frame getter gives for that index.
//
// Running plays the frames at the stream's rate on a thread of the graph's
// own: each new frame calls the buffer callback there, and the end of the
// stream calls the event callback with EC_COMPLETE. Every other call runs on
// the caller's thread.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/media/avifile.h"

namespace win {

using LONGLONG = int64_t;
using REFERENCE_TIME = int64_t;  // 100 ns units

constexpr HRESULT S_OK_MEDIA = 0;
constexpr HRESULT E_FAIL_MEDIA = int32_t(0x80004005);
constexpr HRESULT E_NOTIMPL_MEDIA = int32_t(0x80004001);
constexpr HRESULT E_INVALIDARG_MEDIA = int32_t(0x80070057);
// The graph cannot show a frame at the position (past the end, or damaged).
constexpr HRESULT VFW_S_CANT_CUE = 0x00040268;

enum FILTER_STATE : int32_t { State_Stopped = 0, State_Paused = 1, State_Running = 2 };

// Time formats of the seeking calls; the graph supports frames and media time.
enum MediaTimeFormat : int32_t {
  TIME_FORMAT_NONE = 0,
  TIME_FORMAT_FRAME = 1,
  TIME_FORMAT_SAMPLE = 2,
  TIME_FORMAT_FIELD = 3,
  TIME_FORMAT_BYTE = 4,
  TIME_FORMAT_MEDIA_TIME = 5,
};

// Event codes handed to the event callback.
constexpr int32_t EC_COMPLETE = 0x01;
constexpr int32_t EC_ERRORABORT = 0x03;

// The connected video type of the grabber: size and average frame time.
struct VIDEOINFOHEADER {
  RECT rcSource;
  REFERENCE_TIME AvgTimePerFrame = 0;
  BITMAPINFOHEADER bmiHeader;
};

struct MediaGraph;

// Builds the graph for the file's first video stream; null when the file
// does not open or has no video that decodes.
MediaGraph* MediaGraphOpen(const std::string& fileName);
// Stops a running graph first.
void MediaGraphRelease(MediaGraph* graph);

HRESULT MediaGraphRun(MediaGraph* graph);
HRESULT MediaGraphPause(MediaGraph* graph);
HRESULT MediaGraphStop(MediaGraph* graph);
// The state; VFW_S_CANT_CUE when paused without a frame at the position.
// A state change completes before its call returns, so the wait is unused.
HRESULT MediaGraphGetState(MediaGraph* graph, uint32_t timeoutMs, FILTER_STATE* state);

// Only frames and media time are accepted; others leave the format as it is.
HRESULT MediaGraphSetTimeFormat(MediaGraph* graph, MediaTimeFormat format);
MediaTimeFormat MediaGraphGetTimeFormat(MediaGraph* graph);
HRESULT MediaGraphGetDuration(MediaGraph* graph, LONGLONG* duration);
HRESULT MediaGraphGetCurrentPosition(MediaGraph* graph, LONGLONG* position);
// Absolute seek in the current time format; when not running, the frame at
// the new position is decoded into the grabber before the call returns.
HRESULT MediaGraphSetPosition(MediaGraph* graph, LONGLONG position);

// The grabber's connected type.
HRESULT MediaGraphGetConnectedType(MediaGraph* graph, VIDEOINFOHEADER* info);
// size: in, the buffer's size; out, the bytes of the current frame. A null
// buffer only asks for the size. Fails before any frame was decoded.
HRESULT MediaGraphGetCurrentBuffer(MediaGraph* graph, LONG* size, void* buffer);
// The renderer's current image: header and rows, as one packed bitmap.
HRESULT MediaGraphGetCurrentImage(MediaGraph* graph, std::vector<uint8_t>& packed);

// Called on the playing thread for each frame it decodes; empty for none.
void MediaGraphSetBufferCallback(MediaGraph* graph, std::function<void()> callback);
// Called with an event code (EC_COMPLETE, EC_ERRORABORT) on the playing
// thread; empty for none. Events are also queued for MediaGraphGetEvent.
void MediaGraphSetEventCallback(MediaGraph* graph, std::function<void(int32_t)> callback);
// Takes the oldest queued event; false when none is queued.
bool MediaGraphGetEvent(MediaGraph* graph, int32_t* code);
bool MediaGraphHasEvents(MediaGraph* graph);

}  // namespace win
