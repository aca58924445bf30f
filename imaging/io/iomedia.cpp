// Media files as multi-image files: single frames taken from a playback graph.
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>

#include "imaging/core/iebitmap.h"
#include "imaging/io/ieds.h"
#include "imaging/io/vovideriocomp.h"

namespace {

// The view's messages for the capture object's frames and graph events.
constexpr uint32_t kFrameMessage = 8025;
constexpr uint32_t kEventMessage = 8026;

}  // namespace

int32_t TVovidErIO::OpenMediaFile(const std::string& fileName) {
  if (media_) CloseMediaFile();
  aborting_.store(true);
  auto ds = std::make_unique<TIEDirectShow>();
  ds->FileInput = fileName;
  ds->EnableSampleGrabber = true;
  ds->Connect();
  // The graph stands on the video file calls, made on this thread: their reason is the graph's.
  if (!ds->HasGraph()) {
    FailWithVideoError("the file holds no video that decodes");
    return 0;
  }
  ds->Pause();
  ds->SetTimeFormat(5);
  const int64_t d5 = ds->GetDuration();
  if (d5 == 0) {
    FailWith("the video has no duration");
    return 0;
  }
  ds->SetTimeFormat(1);
  const int64_t d1 = ds->GetDuration();
  const int64_t t = ds->GetAvgTimePerFrame();
  int64_t frames = d1, step = 1;
  if (d1 == d5 && t != 0) {
    // The graph ignored the frame format: frames are counted in media time.
    frames = d1 / t;
    step = t;
  }
  if (frames <= 0 || frames > INT32_MAX || step > INT32_MAX) {
    FailWith("the video's frame count " + std::to_string(frames) + " is out of range");
    return 0;
  }
  mediaFrameStep_ = int32_t(step);
  mediaFrameDelay_ = double(d5) / 10000000.0 / double(frames) * 1000.0;
  SetAborting(false);
  params_->SetImageCount(int32_t(frames));
  params_->FileType = 0;
  params_->FileName = fileName;
  int32_t width = params_->Width, height = params_->Height;
  std::string subtype;
  ds->GetVideoFormat(width, height, subtype);
  params_->Width = params_->FullWidth = width;
  params_->Height = params_->FullHeight = height;
  media_ = std::move(ds);
  return int32_t(frames);
}

void TVovidErIO::CloseMediaFile() {
  if (!media_) return;
  media_->Disconnect();
  media_.reset();
}

void TVovidErIO::LoadFromMediaFile(int32_t frameIndex) {
  if (!media_) return;
  params_->SetImageIndex(frameIndex);
  // The graph keeps its last frame when it cannot show the one asked for:
  // that frame must not pass for the one asked for.
  if (!target_ || frameIndex < 0 || frameIndex >= params_->ImageCount()) {
    FailWith(!target_ ? std::string("no target to load into")
                      : "frame " + std::to_string(frameIndex) + " is not among the video's " +
                            std::to_string(params_->ImageCount()) + " frames");
    return;
  }
  // The graph decodes the frame on this thread, through the video file calls.
  media_->SetPosition(int64_t(frameIndex) * mediaFrameStep_);
  if (!media_->FrameCued()) {
    FailWithVideoError("frame " + std::to_string(frameIndex) + " does not decode");
    return;
  }
  media_->GetFrame(*target_, true);
  params_->MediaFrameDelay = int32_t(std::nearbyint(mediaFrameDelay_));
  UpdateTarget();
}

TIEDirectShow* TVovidErIO::GetDShow() {
  if (!dshow_) {
    dshow_ = std::make_unique<TIEDirectShow>();
    UpdateDShowNotifyWindow();
  }
  return dshow_.get();
}

void TVovidErIO::UpdateDShowNotifyWindow() {
  if (!dshow_) return;
  const win::HWND w = view_ ? notifyWindow_.load() : nullptr;
  // Without a view (or once its window is gone) nothing may be posted to a stale window.
  if (dshow_->NotifyWindow() != w) dshow_->SetNotifyWindow(w, kFrameMessage, kEventMessage);
}

void TVovidErIO::SetNotifyWindow(win::HWND w) {
  notifyWindow_.store(w);
  UpdateDShowNotifyWindow();
}
