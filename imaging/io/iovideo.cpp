// Video files as multi-image files: the frames of the first video stream,
// through the platform's AVI file library.
#include <cmath>
#include <string>

#include "imaging/core/iedib.h"
#include "imaging/core/iedibbitmap.h"
#include "imaging/io/vovideriocomp.h"
#include "platform/media/avifile.h"

// The handles of one open video. They are released in reverse order of opening, each only if it
// was obtained, so a state dropped halfway through OpenAVIFile still cleans up after itself.
struct TVovidErIO::TAVIState {
  win::PAVIFILE file = nullptr;
  win::PAVISTREAM stream = nullptr;
  win::PGETFRAME getter = nullptr;
  win::AVISTREAMINFO info;
  ~TAVIState() {
    if (getter) win::AVIStreamGetFrameClose(getter);
    if (stream) win::AVIStreamRelease(stream);
    if (file) win::AVIFileRelease(file);
  }
};

// Defined here, where TAVIState is complete, so code that sees only its declaration can still hold
// the owning pointer.
void TVovidErIO::TAVIStateDeleter::operator()(TAVIState* state) const { delete state; }

namespace {

// Shared by all components: the first OpenAVIFile sets it and IEAVIFinalize clears it, which pairs
// the library's start with one exit.
bool aviStarted = false;

// Trunc(1000 / (rate / scale)).
int32_t FrameDelay(const win::AVISTREAMINFO& info) {
  // A zero rate would divide 1000 by zero and convert infinity to an integer. For a rate of 30000
  // and a scale of 1001 the quotient is 29.97, and 33.37 truncates to 33.
  if (info.dwRate == 0) return 0;
  return int32_t(std::trunc(1000.0 / (double(info.dwRate) / double(info.dwScale))));
}

}  // namespace

// Returns the frame count, or 0 on failure. The old video is closed and the parameters are reset
// first, so a failed open leaves no video and an image count of 0.
int32_t TVovidErIO::OpenAVIFile(const std::string& fileName) {
  SetAborting(false);
  if (avi_) CloseAVIFile();
  params_->SetImageCount(0);
  params_->FileName = fileName;
  params_->FileType = 0;
  if (!aviStarted) {
    win::AVIFileInit();
    aviStarted = true;
  }
  // The local pointer owns the handles until the move into avi_, so the early return below
  // releases whatever was already open.
  std::unique_ptr<TAVIState, TAVIStateDeleter> state(new TAVIState);
  // The order matters: each call uses the handle the one before it filled in, and the first
  // failure skips the rest.
  if (win::AVIFileOpen(&state->file, fileName, win::OF_READ, nullptr) != win::AVIERR_OK ||
      win::AVIFileGetStream(state->file, &state->stream, win::streamtypeVIDEO, 0) != win::AVIERR_OK ||
      win::AVIStreamInfo(state->stream, &state->info, sizeof(win::AVISTREAMINFO)) != win::AVIERR_OK ||
      !(state->getter = win::AVIStreamGetFrameOpen(state->stream, nullptr))) {
    FailWithVideoError("the file holds no video that decodes");
    return 0;
  }
  const auto frames = int32_t(state->info.dwLength);
  params_->SetImageCount(frames);
  params_->AVIFrameDelay = FrameDelay(state->info);
  avi_ = std::move(state);
  return frames;
}

void TVovidErIO::CloseAVIFile() { avi_.reset(); }

// A deferred call runs this method again with the index captured by value. Each path past that
// point ends in one DoFinishWork, also when nothing is loaded.
void TVovidErIO::LoadFromAVI(int32_t frameIndex) {
  if (Defer(iotkFrame, [this, frameIndex] { LoadFromAVI(frameIndex); })) return;
  SetAborting(false);
  try {
    // Without an open video the count is 0, so no index passes the range test; with 10 frames, 0
    // to 9 do.
    const int32_t frames = avi_ ? int32_t(avi_->info.dwLength) : 0;
    if (target_ && avi_ && frameIndex >= 0 && frameIndex < frames) {
      const void* packed = win::AVIStreamGetFrame(avi_->getter, frameIndex);
      if (packed) {
        params_->SetImageCount(frames);
        params_->AVIFrameDelay = FrameDelay(avi_->info);
        TIEDibbitmap dib;
        // The row size is widened to 64 bits before the multiplication, so a large frame cannot
        // overflow it.
        const int64_t size = 40 + int64_t(win::DibRowBytes(avi_->info.rcFrame.Right, 24)) * avi_->info.rcFrame.Bottom;
        const int32_t bits = DrawDIBToDibBitmap(packed, size, dib);
        // This return bypasses the DoFinishWork at the end, so it makes its own call. The target
        // has not been touched yet.
        if (bits == 0) {
          FailWith("frame " + std::to_string(frameIndex) + " does not draw as a bitmap");
          DoFinishWork();
          return;
        }
        target_->CopyFromTDibBitmap(&dib);
        // Depths up to 8 count as one sample per pixel, 15 as three of 5 bits, and the rest, such
        // as 24, as three of 8.
        switch (bits) {
          case 1: case 4: case 8: params_->BitsPerSample = bits; params_->SamplesPerPixel = 1; break;
          case 15: params_->BitsPerSample = 5; params_->SamplesPerPixel = 3; break;
          default: params_->BitsPerSample = 8; params_->SamplesPerPixel = 3; break;
        }
        params_->SetDpiX(IEDefaultDpiX);
        params_->SetDpiY(IEDefaultDpiY);
        params_->Width = params_->FullWidth = dib.GetWidth();
        params_->Height = params_->FullHeight = dib.GetHeight();
        params_->FreeColorMap();
        UpdateTarget();
      } else {
        // A frame that does not decode (a damaged file) leaves the target as it was.
        FailWithVideoError("frame " + std::to_string(frameIndex) + " does not decode");
      }
    } else if (target_) {
      // No open video, or a frame past its end: nothing to load is a failure too.
      FailWith(!avi_ ? std::string("no video is open")
                     : "frame " + std::to_string(frameIndex) + " is not among the video's " + std::to_string(frames) +
                           " frames");
    }
  } catch (...) {
    DoFinishWork();
    throw;
  }
  DoFinishWork();
}

// The library's own error text takes precedence; the caller's words serve only when that is empty.
void TVovidErIO::FailWithVideoError(const std::string& otherwise) {
  const std::string why = win::AVIFileError();
  FailWith(why.empty() ? otherwise : why);
}

// Open videos must be closed before this, because the TAVIState destructor still calls the
// library. Clearing the flag lets a later OpenAVIFile start it again.
void IEAVIFinalize() {
  if (!aviStarted) return;
  win::AVIFileExit();
  aviStarted = false;
}
