// Playback graphs for taking single frames from media files. The graph is the
// platform's (platform/media/mediagraph.h): a file source decoded into a
// sample grabber of 24-bit frames, with an optional renderer that hands out
// the same frame as a packed bitmap. Capture devices, codecs, output files
// and DVDs have no graph here: their settings are kept and connect builds
// nothing for them.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/classes/strings.h"
#include "platform/gdi/gdi.h"
#include "platform/rtl/types.h"
#include "platform/rtl/object.h"
#include "platform/win/winuser.h"

class TIEBitmap;
namespace win {
struct MediaGraph;
}

// Identifiers of the media subtypes a capture pin can offer.
enum TIEMediaSubtype : uint8_t {
  iemsCLPL, iemsYUYV, iemsIYUV, iemsYVU9, iemsY411, iemsY41P, iemsYUY2, iemsYVYU, iemsUYVY, iemsY211, iemsYV12,
  iemsCLJR, iemsIF09, iemsCPLA, iemsMJPG, iemsTVMJ, iemsWAKE, iemsCFCC, iemsIJPG, iemsPlum, iemsDVCS, iemsDVSD,
  iemsMDVF, iemsRGB1, iemsRGB4, iemsRGB8, iemsRGB565, iemsRGB555, iemsRGB24, iemsRGB32, iemsARGB1555,
  iemsARGB4444, iemsARGB32, iemsAYUV, iemsAI44, iemsIA44,
  iemsUnknown
};
// The subtype's name; empty for an unknown one.
std::string IEMediaSubtypeName(int32_t subtype);
// The names of the set bits of an analog video standard mask, blank separated.
std::string IEVideoStandardsText(uint32_t mask);

// One capability of a capture pin.
class TIEVideoFormat : public TObject {
  DX_CLASS(TIEVideoFormat, TObject)
public:
  std::string SubType;
  int32_t BitRate = 0;
  std::string VideoStandards;
  int32_t MinWidth = 0, MinHeight = 0, MaxWidth = 0, MaxHeight = 0;
  int32_t GranularityX = 0, GranularityY = 0;
};

// Reference clock choices.
enum : int32_t { ierefNone = 0, ierefSystem = 2, ierefVideoInput = 3, ierefRenderer = 4, ierefAudioInput = 5,
                 ierefAudioRenderer = 6 };

class TIEDirectShow : public TObject {
  DX_CLASS(TIEDirectShow, TObject)
public:
  TIEDirectShow();
  ~TIEDirectShow() override;
  TIEDirectShow(const TIEDirectShow&) = delete;
  TIEDirectShow& operator=(const TIEDirectShow&) = delete;

  // ---- configuration, before Connect ----
  std::string VideoInput, AudioInput;  // capture filters: none exist here
  std::string FileInput;               // the source media file
  std::string VideoCodec, AudioCodec;
  std::string FileOutput;              // ".avi" or ".asf" capture output
  bool EnableSampleGrabber = false;
  bool RenderVideo = false;  // the windowless renderer
  bool RenderAudio = false;
  int32_t ReferenceClock = ierefSystem;
  int32_t ClockErrorTolerance = -1;
  std::string DVDInputPath;  // empty: no DVD; "default": the default drive

  // Device and codec names (nothing fills them here), the capture pin's
  // formats and the crossbar's input names.
  TStringList VideoInputs, AudioInputs, VideoCodecs, AudioCodecs;
  std::vector<std::unique_ptr<TIEVideoFormat>> VideoFormats;
  TStringList CrossbarInputs;

  // ---- graph ----
  void Connect();
  void Disconnect();
  bool HasGraph() const { return graph_ != nullptr; }
  // 0 stopped (also without a graph), 1 paused, 2 running.
  int32_t GetGraphState();
  void Run();
  void Pause();
  void Stop();
  // False when the graph has no frame at its position (a damaged stream).
  bool FrameCued();
  // 0 none, 1 frame, 2 sample, 3 field, 4 byte, 5 media time.
  void SetTimeFormat(int32_t format);
  int32_t GetTimeFormat();
  int64_t GetDuration();
  int64_t GetPosition();
  // Absolute; waits (at most 10 s) until the graph has the frame there.
  void SetPosition(int64_t position);
  // Without a format or a graph the values are left as they are.
  void GetVideoFormat(int32_t& width, int32_t& height, std::string& subtypeName);
  // In 100 ns units; measured by playing when the stream does not say.
  int64_t GetAvgTimePerFrame();
  // The current frame into the bitmap: the renderer's image (resampled back
  // to the bitmap's size with resample), then the grabber's, which wins.
  // Without either the bitmap stays as it is.
  void GetFrame(TIEBitmap& bitmap, bool resample);

  // ---- notification ----
  // Frames post frameMessage (wParam 0, lParam this), graph events
  // eventMessage (lParam this) to the window.
  void SetNotifyWindow(win::HWND window, uint32_t frameMessage, uint32_t eventMessage);
  win::HWND NotifyWindow() const { return notifyWindow_.load(); }
  uint32_t NotifyFrameMessage() const { return frameMessage_.load(); }
  uint32_t NotifyEventMessage() const { return eventMessage_.load(); }
  bool FramesEnabled() const { return framesEnabled_.load(); }
  void SetFramesEnabled(bool v) { framesEnabled_.store(v); }
  // Takes the oldest graph event code; false when none is waiting.
  bool GetEventCode(int32_t& code);
  bool HasEvents();

  // ---- the renderer ----
  void SetVideoPosition(const TRect& source, const TRect& destination);
  void GetNativeVideoSize(int32_t& width, int32_t& height);
  // Draws the current frame into the destination rectangle of the DC.
  void RepaintVideo(win::HWND window, win::HDC dc);

private:
  void InstallCallbacks();
  void GrabberToBitmap(TIEBitmap& bitmap);

  win::MediaGraph* graph_ = nullptr;
  bool grabber_ = false;   // the sample grabber is in the graph
  bool renderer_ = false;  // the windowless renderer is in the graph
  std::string sourceExt_;
  // Read by the graph's playing thread.
  std::atomic<win::HWND> notifyWindow_{nullptr};
  std::atomic<uint32_t> frameMessage_{0}, eventMessage_{0};
  std::atomic<bool> framesEnabled_{true};
  TRect videoSource_{}, videoDestination_{};
};
