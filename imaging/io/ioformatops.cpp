// The component's load and save operations of the library's own formats: one
// pattern around the format's codec row, with each format's differences
// written as data (TIELoadSteps, TIESaveSteps) in its row of the format table.
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "imaging/core/ieinit.h"
#include "imaging/core/iemask.h"
#include "imaging/core/iestreams.h"
#include "imaging/core/ievclbitmap.h"
#include "imaging/io/iecodectable.h"
#include "imaging/io/ieformatrow.h"
#include "imaging/io/ieioset.h"
#include "imaging/io/ienobuffer.h"
#include "imaging/io/iestreamload.h"
#include "imaging/io/vovideriocomp.h"
#include "platform/classes/streams.h"

namespace {

constexpr TColor kWhite = 0xFFFFFF;

// ---- helpers ----

TRGB RGBOfColor(TColor c) { return TRGB{uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c)}; }
TColor ColorOfRGB(const TRGB& c) { return TColor(uint32_t(c.r) | uint32_t(c.g) << 8 | uint32_t(c.b) << 16); }

// A reader's transparency mask as the bitmap's alpha channel.
void MaskToAlpha(TIEBitmap& bitmap, TIEMask& mask) {
  TIEBitmap* alpha = bitmap.GetAlphaChannel();
  const int32_t w = std::min(mask.Width(), alpha->GetWidth()), h = std::min(mask.Height(), alpha->GetHeight());
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      const uint32_t v = mask.GetPixel(x, y);
      alpha->SetPixelByte(x, y, uint8_t(mask.BitsPerPixel() == 8 ? v : (v ? 255 : 0)));
    }
  alpha->SetFullyOpaque(false);
}

// The single PSD layer's alpha channel where the layer lies over the target;
// what it does not cover is transparent.
void PlaceLayerAlpha(TIEBitmap& target, const TIEPSDLayer& layer) {
  if (!layer.Bitmap || !layer.Bitmap->HasAlphaChannel()) return;
  TIEBitmap* from = layer.Bitmap->GetAlphaChannel();
  TIEBitmap* to = target.GetAlphaChannel();
  const int64_t fw = from->GetWidth(), fh = from->GetHeight();
  for (int32_t y = 0; y < to->GetHeight(); ++y) {
    const int64_t ly = int64_t(y) - layer.PosY;
    for (int32_t x = 0; x < to->GetWidth(); ++x) {
      const int64_t lx = int64_t(x) - layer.PosX;
      const bool inside = lx >= 0 && ly >= 0 && lx < fw && ly < fh;
      to->SetPixelByte(x, y, inside ? from->GetPixelByte(int32_t(lx), int32_t(ly)) : 0);
    }
  }
  to->SetFullyOpaque(false);
}

constexpr const char* kNoStreamHeader = "the stream header is missing or announces more data than the stream holds";

// A built-in format whose reader or writer this build lacks.
std::string NotInThisBuild(int32_t fileType, const char* what) {
  const TIEFormatRow* row = IEFindFormatRow(fileType);
  return std::string("this build has no ") + what + " for " + (row && row->Name ? row->Name : "the format");
}

// The tag of the library header before the format's data in a stream (its row's).
std::string_view StreamHeaderOf(int32_t fileType) {
  const TIEFormatRow* row = IEFindFormatRow(fileType);
  return row && row->StreamHeader ? row->StreamHeader : "";
}

template <class Slot>
Slot RequireViewHook(Slot slot, std::string_view name) {
  if (!slot) IERaiseSlotNotInstalled(name);
  return slot;
}

bool HasLayerView(TVovidErIO* io) {
  return RequireViewHook(IEIOViewHooks.HasLayerView, "IEIOViewHooks.HasLayerView")(io);
}

// The 12-byte "PCX2" header, or the old 4-byte one whose text starts with
// "PCX"; the position is left at the data. false: no usable header.
bool ReadPCXHeader(TStream& stream, int64_t& dataLength, bool& sized) {
  const int64_t p = stream.Position();
  int32_t length = 0;
  switch (IECheckLibraryStreamHeader(stream, StreamHeaderOf(ioPCX), &length)) {
    case ieshValid:
      stream.SetPosition(p + 12);
      dataLength = length;
      sized = true;
      return true;
    case ieshBadLength:
      return false;
    case ieshNone:
      break;
  }
  uint8_t b[12] = {};
  if (stream.Read(b, 12) != 12 || std::memcmp(b, "PCX", 3) != 0) return false;
  stream.SetPosition(p + 4);
  dataLength = stream.Size() - (p + 4);
  sized = false;
  return true;
}

}  // namespace

// ---------------------------------------------------------------- deferral

bool TVovidErIO::DeferFileOp(void (TVovidErIO::*op)(const std::string&), const std::string& fileName) {
  return Defer(iotkFileName, [this, op, fileName] { (this->*op)(fileName); });
}

bool TVovidErIO::DeferStreamOp(void (TVovidErIO::*op)(TStream&), TStream& stream) {
  return Defer(iotkStream, [this, op, &stream] { (this->*op)(stream); });
}

// ---------------------------------------------------------------- loads

std::unique_ptr<TIEWideFileStream> TVovidErIO::OpenToLoad(const std::string& fileName) {
  try {
    return std::make_unique<TIEWideFileStream>(fileName, fmOpenRead | fmShareDenyWrite);
  } catch (...) {
    SetAborting(false);  // the last operation's reason is not this one's
    FailOnException();
    throw;
  }
}

int32_t TVovidErIO::LoadFileOp(const std::string& fileName, const TIELoadSteps& steps) {
  if (!IEGetBuiltinCodec(steps.FileType).Reader) {
    FailUnbuiltFormat(NotInThisBuild(steps.FileType, "reader"));
    return 0;
  }
  if (steps.Wrapper) {
    // A file that cannot be opened raises before the body: no finish.
    const std::unique_ptr<TIEWideFileStream> file = OpenToLoad(fileName);
    const int32_t pages = LoadStreamBody(*file, steps, false);
    params_->FileName = fileName;
    return pages;
  }
  RaiseUntilStarted();
  try {
    if (CheckTarget()) {
      params_->ResetInfo();
      TIEWideFileStream file(fileName, fmOpenRead | fmShareDenyWrite);
      SetAborting(false);
      // Only the file load hands the component's background to the reader.
      if (steps.Body == ilbPNG) params_->PNGBackground = RGBOfColor(Background());
      TIECodecCall call;
      LoadSteps(file, steps, call);
      params_->FileName = fileName;
    }
  } catch (...) {
    FailOnException();
    DoFinishWork();
    throw;
  }
  FinishExplained(ReadFailure(steps.FileType));
  return 0;
}

int32_t TVovidErIO::LoadStreamBody(TStream& stream, const TIELoadSteps& steps, bool withHeader) {
  if (!IEGetBuiltinCodec(steps.FileType).Reader) {
    FailUnbuiltFormat(NotInThisBuild(steps.FileType, "reader"));
    return 0;
  }
  SetAborting(false);
  TIECodecCall call;
  try {
    if (CheckTarget()) {
      params_->ResetInfo();
      // A header whose length is negative or runs past the stream is refused:
      // the data it announces is not all there.
      int64_t headerAt = -1, dataLength = 0;
      bool sized = false;
      if (withHeader && steps.Body == ilbPCX) {
        headerAt = stream.Position();
        if (!ReadPCXHeader(stream, dataLength, sized)) FailWith(kNoStreamHeader);
      } else if (withHeader && steps.Body == ilbTIFF) {
        headerAt = stream.Position();
        int32_t length = 0;
        if (IECheckLibraryStreamHeader(stream, StreamHeaderOf(ioTIFF), &length) == ieshValid) {
          stream.SetPosition(headerAt + 12);
          dataLength = length;
          sized = true;
          call.StreamHeader = true;
        } else {
          FailWith(kNoStreamHeader);
        }
      } else if (steps.Body == ilbPCX) {
        dataLength = stream.Size() - stream.Position();
      }
      if (!aborting_.load()) {
        call.DataLength = dataLength;
        if (steps.Body == ilbTIFF) {
          // The TIFF reader walks its directories a few bytes at a time.
          TIEBufferedReadStream view(stream, 8192, IEBufferedStreamRelative);
          LoadSteps(view, steps, call);
        } else {
          LoadSteps(stream, steps, call);
        }
        if (sized) stream.SetPosition(headerAt + 12 + dataLength);
      }
    }
  } catch (...) {
    FailOnException();
    DoFinishWork();
    throw;
  }
  FinishExplained(ReadFailure(steps.FileType));
  return call.PageCount;
}

void TVovidErIO::LoadSteps(TStream& stream, const TIELoadSteps& steps, TIECodecCall& call) {
  const TIECodecReadProc reader = IEGetBuiltinCodec(steps.FileType).Reader;
  TIEProgressRecord progress = MakeProgressRecord();
  target_->RemoveAlphaChannel(false, kWhite);
  TIOParamsVals& p = *params_;
  if (steps.BMPAlpha) call.BMPAlpha = !p.BMPAlphaOption;
  bool layerView = false;
  if (steps.Body == ilbPSD) {
    layerView = HasLayerView(this);
    if (p.PSDLoadLayers && p.PSDReplaceLayers && layerView)
      RequireViewHook(IEIOViewHooks.RemoveAllLayers, "IEIOViewHooks.RemoveAllLayers")(this);
    call.PSDLoadLayers = p.PSDLoadLayers;
    if (!target_) {  // the view let go of the layer the component wrote to
      FailWith("the view let go of the layer being loaded");
      return;
    }
  }
  reader(stream, *target_, p, false, progress, call);
  if (steps.Body == ilbTIFF && !aborting_.load() &&
      (call.PageCount <= 0 || p.TIFFImageIndex < 0 || p.TIFFImageIndex >= call.PageCount)) {
    // The reader counts pages quietly when the wanted one is not there; a
    // load must not report a picture it did not read.
    FailWith("TIFF: page " + std::to_string(p.TIFFImageIndex) + " is not among the file's " +
             std::to_string(call.PageCount) + " pages");
    return;
  }
  if (steps.Body == ilbPSD) {
    if (p.PSDLoadLayers && layerView && !call.Layers.empty())
      RequireViewHook(IEIOViewHooks.StoreLayers, "IEIOViewHooks.StoreLayers")(this, call.Layers, p.PSDReplaceLayers,
                                                                            p.Width, p.Height);
    else if (call.Layers.size() == 1 && !p.LoadThumbnail())
      PlaceLayerAlpha(*target_, call.Layers.front());
    call.Layers.clear();
  }
  if (steps.DefaultDpi) ApplyDefaultDpi();
  if (steps.Mask && call.MaskOut) MaskToAlpha(*target_, *call.MaskOut);
  call.MaskOut.reset();
  if (steps.AdjustDpi && AutoAdjustDPI) EqualizeDpi();
  if (steps.ViewDpi) UpdateViewDpi(p.DpiX(), p.DpiY());
  p.FileName.clear();
  p.FileType = steps.FileType;
  if (steps.Body == ilbPNG) SetBackground(ColorOfRGB(p.PNGBackground));
  UpdateTarget();
}

// ---------------------------------------------------------------- saves

void TVovidErIO::SaveFileOp(const std::string& fileName, const TIESaveSteps& steps) {
  // The picture is made whole in memory first: a save that fails or finds no
  // target leaves an existing file as it was and creates none.
  TMemoryStream data;
  if (steps.Shape != issFull) {
    if (steps.Shape == issWrapperAbort) RaiseUntilStarted();
    bool wrote = false;
    try {
      wrote = SaveStreamBody(data, steps, false);
    } catch (...) {
      FailOnException();
      throw;
    }
    try {
      if (wrote && !aborting_.load()) WriteFileAtomically(fileName, data.Memory(), size_t(data.Size()));
    } catch (...) {
      FailOnException();
      throw;
    }
    params_->FileName = fileName;
    params_->FileType = steps.FileType;
    return;
  }
  if (!IEGetBuiltinCodec(steps.FileType).Writer) {
    FailUnbuiltFormat(NotInThisBuild(steps.FileType, "writer"));
    return;
  }
  RaiseUntilStarted();
  try {
    if (CheckTarget()) {
      SaveSteps(data, steps, true);
      if (!aborting_.load()) WriteFileAtomically(fileName, data.Memory(), size_t(data.Size()));
      params_->FileName = fileName;
      params_->FileType = steps.FileType;
    }
  } catch (...) {
    FailOnException();
    DoFinishWork();
    throw;
  }
  FinishExplained(WriteFailure(steps.FileType));
}

bool TVovidErIO::SaveStreamBody(TStream& stream, const TIESaveSteps& steps, bool withHeader) {
  if (!IEGetBuiltinCodec(steps.FileType).Writer) {
    FailUnbuiltFormat(NotInThisBuild(steps.FileType, "writer"));
    return false;
  }
  SetAborting(false);
  bool wrote = false;
  try {
    if (CheckTarget()) {
      const int64_t headerAt = stream.Position();
      if (withHeader) IEWriteLibraryStreamHeader(stream, "", 0);
      SaveSteps(stream, steps, false, withHeader);
      // The PCX writer leaves the placeholder after an abort; TIFF always says how much it wrote.
      if (withHeader && (steps.FileType == ioTIFF || !aborting_.load())) {
        const int64_t end = stream.Position();
        stream.SetPosition(headerAt);
        IEWriteLibraryStreamHeader(stream, StreamHeaderOf(steps.FileType), int32_t(end - headerAt - 12));
        stream.SetPosition(end);
      }
      wrote = true;
    }
  } catch (...) {
    FailOnException();
    DoFinishWork();
    throw;
  }
  FinishExplained(WriteFailure(steps.FileType));
  return wrote;
}

void TVovidErIO::SaveSteps(TStream& stream, const TIESaveSteps& steps, bool forFile, bool streamHeader) {
  const TIECodecWriteProc writer = IEGetBuiltinCodec(steps.FileType).Writer;
  const TIEPixelFormat f = target_->GetPixelFormat();
  const bool unlaid = f == ie8p || f == ie32f || f == ieCIELab || f == ie32RGB;
  const bool keep = steps.Convert == iecUnlaid ? !unlaid
                                               : f == ie24RGB || f == ie1g ||
                                                     (steps.Convert == iec24RGB48 && forFile && f == ieRGB48);
  if (steps.Convert != iecNone && !keep) target_->SetPixelFormat(ie24RGB);
  SetAborting(false);
  TIOParamsVals& p = *params_;
  TIECodecCall call;
  call.StreamHeader = streamHeader;
  std::unique_ptr<TIEMask> mask;
  TIEBitmap* bitmap = target_;
  TIEBitmap flat;
  switch (steps.Body) {
    case isbMask:
      if (target_->HasAlphaChannel()) {
        mask = std::make_unique<TIEMask>();
        IECopyBitmapToMask(*target_->GetAlphaChannel(), *mask);
        call.Mask = mask.get();
      }
      break;
    case isbICO:
      for (size_t i = 0; i < p.ICOSizes.size() && p.ICOSizes[i].Width > 0; ++i) {
        call.ICOSizes.push_back(p.ICOSizes[i]);
        call.ICOBitCount.push_back(p.ICOBitCount[i]);
      }
      break;
    case isbBMP:
      call.BMPAlpha = p.BMPAlphaOption;
      break;
    case isbJ2K:
      call.CodeStream = true;
      break;
    case isbPSD:
      if (HasLayerView(this)) {
        RequireViewHook(IEIOViewHooks.TakeLayers, "IEIOViewHooks.TakeLayers")(this, call.Layers, flat);
        bitmap = &flat;
      }
      break;
    case isbPlain:
      break;
  }
  TIEProgressRecord progress = MakeProgressRecord();
  writer(stream, *bitmap, p, progress, call);
}

// ---------------------------------------------------------------- the operations

int32_t TVovidErIO::LoadFromFileTIFF(const std::string& fileName) {
  if (Defer(iotkFileNameResult, [this, fileName] { LoadFromFileTIFF(fileName); })) return -1;
  return LoadFileOp(fileName, IEFormatLoadSteps(ioTIFF, false));
}
int32_t TVovidErIO::LoadFromStreamTIFF(TStream& stream) {
  if (Defer(iotkStreamResult, [this, &stream] { LoadFromStreamTIFF(stream); })) return -1;
  return LoadStreamBody(stream, IEFormatLoadSteps(ioTIFF, true), StreamHeaders);
}

// The steps of each format are in its row of the format table.
#define IE_LOAD_OPS(F)                                                          \
  void TVovidErIO::LoadFromFile##F(const std::string& fileName) {               \
    if (!DeferFileOp(&TVovidErIO::LoadFromFile##F, fileName))                   \
      LoadFileOp(fileName, IEFormatLoadSteps(io##F, false));                    \
  }                                                                             \
  void TVovidErIO::LoadFromStream##F(TStream& stream) {                         \
    if (!DeferStreamOp(&TVovidErIO::LoadFromStream##F, stream))                 \
      LoadStreamBody(stream, IEFormatLoadSteps(io##F, true), false);            \
  }
#define IE_SAVE_OPS(F)                                                          \
  void TVovidErIO::SaveToFile##F(const std::string& fileName) {                 \
    if (!DeferFileOp(&TVovidErIO::SaveToFile##F, fileName))                     \
      SaveFileOp(fileName, IEFormatSaveSteps(io##F, false));                    \
  }                                                                             \
  void TVovidErIO::SaveToStream##F(TStream& stream) {                           \
    if (!DeferStreamOp(&TVovidErIO::SaveToStream##F, stream))                   \
      SaveStreamBody(stream, IEFormatSaveSteps(io##F, true), false);            \
  }

IE_LOAD_OPS(DCX)
IE_LOAD_OPS(BMP)
IE_LOAD_OPS(TGA)
IE_LOAD_OPS(PNG)
IE_LOAD_OPS(DICOM)
IE_LOAD_OPS(ICO)
IE_LOAD_OPS(CUR)
IE_LOAD_OPS(PXM)
IE_LOAD_OPS(JP2)
IE_LOAD_OPS(J2K)
IE_LOAD_OPS(WBMP)
IE_LOAD_OPS(PSD)
IE_LOAD_OPS(HDP)

IE_SAVE_OPS(DCX)
IE_SAVE_OPS(BMP)
IE_SAVE_OPS(TGA)
IE_SAVE_OPS(PNG)
IE_SAVE_OPS(ICO)
IE_SAVE_OPS(PXM)
IE_SAVE_OPS(JP2)
IE_SAVE_OPS(J2K)
IE_SAVE_OPS(WBMP)
IE_SAVE_OPS(PS)
IE_SAVE_OPS(PDF)
IE_SAVE_OPS(PSD)
IE_SAVE_OPS(HDP)

#undef IE_LOAD_OPS
#undef IE_SAVE_OPS

void TVovidErIO::LoadFromFilePCX(const std::string& fileName) {
  if (!DeferFileOp(&TVovidErIO::LoadFromFilePCX, fileName)) LoadFileOp(fileName, IEFormatLoadSteps(ioPCX, false));
}
void TVovidErIO::LoadFromStreamPCX(TStream& stream) {
  if (!DeferStreamOp(&TVovidErIO::LoadFromStreamPCX, stream))
    LoadStreamBody(stream, IEFormatLoadSteps(ioPCX, true), StreamHeaders);
}
void TVovidErIO::SaveToFilePCX(const std::string& fileName) {
  if (!DeferFileOp(&TVovidErIO::SaveToFilePCX, fileName)) SaveFileOp(fileName, IEFormatSaveSteps(ioPCX, false));
}
void TVovidErIO::SaveToStreamPCX(TStream& stream) {
  if (!DeferStreamOp(&TVovidErIO::SaveToStreamPCX, stream))
    SaveStreamBody(stream, IEFormatSaveSteps(ioPCX, true), StreamHeaders);
}
void TVovidErIO::SaveToFileTIFF(const std::string& fileName) {
  if (!DeferFileOp(&TVovidErIO::SaveToFileTIFF, fileName)) SaveFileOp(fileName, IEFormatSaveSteps(ioTIFF, false));
}
void TVovidErIO::SaveToStreamTIFF(TStream& stream) {
  if (!DeferStreamOp(&TVovidErIO::SaveToStreamTIFF, stream))
    SaveStreamBody(stream, IEFormatSaveSteps(ioTIFF, true), StreamHeaders);
}

// A program that registers its own reader under the extension "RAW" takes
// camera raw files over; the library's reader serves only when none does.
void TVovidErIO::LoadFromFileRAW(const std::string& fileName) {
  if (DeferFileOp(&TVovidErIO::LoadFromFileRAW, fileName)) return;
  const int32_t t = IEFileTypeOfExt("RAW");
  if (t != ioRAW && t != 0) {
    TIEWideFileStream file(fileName, fmOpenRead | fmShareDenyWrite);
    LoadFromStreamFormat(file, t);
    return;
  }
  LoadFileOp(fileName, IEFormatLoadSteps(ioRAW, false));
}
void TVovidErIO::LoadFromStreamRAW(TStream& stream) {
  if (DeferStreamOp(&TVovidErIO::LoadFromStreamRAW, stream)) return;
  const int32_t t = IEFileTypeOfExt("RAW");
  if (t != ioRAW && t != 0) {
    LoadFromStreamFormat(stream, t);
    return;
  }
  LoadStreamBody(stream, IEFormatLoadSteps(ioRAW, true), false);
}

void TVovidErIO::LoadFromFileRawBitmap(const std::string& fileName) {
  if (fileName.empty()) return;
  if (!DeferFileOp(&TVovidErIO::LoadFromFileRawBitmap, fileName))
    LoadFileOp(fileName, IEFormatLoadSteps(ioBMPRAW, false));
}
void TVovidErIO::LoadFromStreamRawBitmap(TStream& stream) {
  if (!DeferStreamOp(&TVovidErIO::LoadFromStreamRawBitmap, stream))
    LoadStreamBody(stream, IEFormatLoadSteps(ioBMPRAW, true), false);
}

// ---------------------------------------------------------------- GIF frames

namespace {

// The part of a frame's rectangle that lies on the canvas; false when none does.
bool ClipToCanvas(TIEBitmap& canvas, int32_t x, int32_t y, int32_t w, int32_t h, TRect& r) {
  r = TRect{std::max(x, 0), std::max(y, 0), std::min(x + w, canvas.GetWidth()), std::min(y + h, canvas.GetHeight())};
  return r.Left < r.Right && r.Top < r.Bottom;
}

// Puts the frame's pixels on the canvas where its mask shows them. A GIF pixel
// is either transparent or opaque, so the frame's colours are copied as they
// are: a blend by 255 would move them.
void PutGIFFrame(TIEBitmap& frame, TIEBitmap& canvas, int32_t x, int32_t y) {
  TRect r;
  if (!ClipToCanvas(canvas, x, y, frame.GetWidth(), frame.GetHeight(), r)) return;
  if (frame.GetPixelFormat() != ie24RGB) frame.SetPixelFormat(ie24RGB);
  TIEBitmap* mask = frame.HasAlphaChannel() && !frame.GetAlphaChannel()->FullyOpaque() ? frame.GetAlphaChannel() : nullptr;
  TIEBitmap& canvasAlpha = *canvas.GetAlphaChannel();
  const auto n = size_t(r.Right - r.Left);
  std::vector<TRGB> colours(n);
  std::vector<uint8_t> shown(n, 255);
  TIEAccessScope readFrame(frame, iedRead);
  for (int32_t cy = r.Top; cy < r.Bottom; ++cy) {
    // Rows through copies: a file-backed frame's row view ends at the next access.
    std::memcpy(colours.data(), static_cast<const TRGB*>(frame.GetScanline(cy - y)) + (r.Left - x), n * 3);
    if (mask) std::memcpy(shown.data(), static_cast<const uint8_t*>(mask->GetScanline(cy - y)) + (r.Left - x), n);
    auto* d = static_cast<TRGB*>(canvas.GetScanline(cy)) + r.Left;
    auto* a = static_cast<uint8_t*>(canvasAlpha.GetScanline(cy)) + r.Left;
    for (size_t i = 0; i < n; ++i) {
      if (shown[i] == 0) continue;
      d[i] = colours[i];
      a[i] = std::max(a[i], shown[i]);
    }
  }
  canvasAlpha.SetFullyOpaque(false);
}

// The canvas under a frame whose disposal restores it afterwards: the clipped
// rectangle's pixels and alpha, and where they go back.
struct TGIFSavedArea {
  TIEBitmap Pixels;
  int32_t X = 0, Y = 0;
  bool Held = false;

  void Save(TIEBitmap& canvas, int32_t x, int32_t y, int32_t w, int32_t h) {
    Held = false;
    TRect r;
    if (!ClipToCanvas(canvas, x, y, w, h, r)) return;
    const int32_t cw = r.Right - r.Left, ch = r.Bottom - r.Top;
    Pixels.SetLocation(ieMemory);
    if (!Pixels.Allocate(cw, ch, ie24RGB)) return;
    canvas.CopyRectTo(Pixels, r.Left, r.Top, 0, 0, cw, ch);
    canvas.GetAlphaChannel()->CopyRectTo(*Pixels.GetAlphaChannel(), r.Left, r.Top, 0, 0, cw, ch);
    X = r.Left;
    Y = r.Top;
    Held = true;
  }
  void Restore(TIEBitmap& canvas) {
    if (!Held) return;
    Held = false;
    const int32_t w = Pixels.GetWidth(), h = Pixels.GetHeight();
    Pixels.CopyRectTo(canvas, 0, 0, X, Y, w, h);
    Pixels.GetAlphaChannel()->CopyRectTo(*canvas.GetAlphaChannel(), 0, 0, X, Y, w, h);
    canvas.GetAlphaChannel()->SetFullyOpaque(false);
  }
};

}  // namespace

int32_t TVovidErIO::LoadFromFileGIF(const std::string& fileName) {
  if (Defer(iotkFileNameResult, [this, fileName] { LoadFromFileGIF(fileName); })) return -1;
  // A file that cannot be opened raises before the body: no finish.
  const std::unique_ptr<TIEWideFileStream> file = OpenToLoad(fileName);
  const int32_t frames = LoadFromStreamGIFFrames(*file);
  params_->FileName = fileName;
  return frames;
}
int32_t TVovidErIO::LoadFromStreamGIF(TStream& stream) {
  if (Defer(iotkStreamResult, [this, &stream] { LoadFromStreamGIF(stream); })) return -1;
  return LoadFromStreamGIFFrames(stream);
}
void TVovidErIO::SaveToFileGIF(const std::string& fileName) {
  if (!DeferFileOp(&TVovidErIO::SaveToFileGIF, fileName)) SaveFileOp(fileName, IEFormatSaveSteps(ioGIF, false));
}
void TVovidErIO::SaveToStreamGIF(TStream& stream) {
  if (!DeferStreamOp(&TVovidErIO::SaveToStreamGIF, stream))
    SaveStreamBody(stream, IEFormatSaveSteps(ioGIF, true), false);
}

int32_t TVovidErIO::LoadFromStreamGIFFrames(TStream& stream) {
  const TIEBuiltinCodec codec = IEGetBuiltinCodec(ioGIF);
  if (!codec.Reader || !codec.Frames) {
    FailUnbuiltFormat(NotInThisBuild(ioGIF, "reader"));
    return 0;
  }
  SetAborting(false);
  int32_t frames = 0;
  try {
    if (CheckTarget()) frames = ComposeGIFFrames(stream);
  } catch (...) {
    FailOnException();
    DoFinishWork();
    throw;
  }
  FinishExplained(ReadFailure(ioGIF));
  return frames;
}

int32_t TVovidErIO::ComposeGIFFrames(TStream& stream) {
  TIOParamsVals& p = *params_;
  p.ResetInfo();
  TIEProgressRecord progress = MakeProgressRecord();
  // Frames after the first report per frame, not per read.
  TIEProgressRecord silent;
  silent.Aborting = progress.Aborting;
  silent.fOnAbortReason = progress.fOnAbortReason;
  target_->RemoveAlphaChannel(false, kWhite);
  // One reading of the file: each frame goes on from where the one before
  // ended, and the frames are counted once.
  const std::unique_ptr<TIECodecFrames> reader = IEGetBuiltinCodec(ioGIF).Frames(stream, p);
  TIEBitmap canvas;
  canvas.SetLocation(ieMemory);
  int32_t previousDisposal = 0, prevX = 0, prevY = 0, prevW = 0, prevH = 0;
  TGIFSavedArea underPrevious;
  const int32_t wanted = p.GIFImageIndex;
  int32_t frames = 0;
  // The first frame decodes into the target itself: a file of one frame is
  // then loaded without a copy of its pixels. The later ones share a bitmap.
  TIEBitmap later;
  for (int32_t i = 0;; ++i) {
    p.SetImageIndex(i);
    TIEBitmap& frame = i == 0 ? *target_ : later;
    TIECodecCall call;
    reader->Next(frame, wanted < 1 ? progress : silent, call);
    frames = call.PageCount;
    const TIEPixelFormat format = frame.GetPixelFormat();
    ApplyDefaultDpi();
    const int32_t w = std::max(p.GIFWinWidth, frame.GetWidth()), h = std::max(p.GIFWinHeight, frame.GetHeight());
    if (call.MaskOut) MaskToAlpha(frame, *call.MaskOut);
    call.MaskOut.reset();
    TIEBitmap* picture = &frame;
    if (frames >= 2 && !aborting_.load() && !frame.IsEmpty()) {
      const double background = double(ColorOfRGB(p.GIFBackground));
      if (previousDisposal == 2 && !canvas.IsEmpty() && prevW > 0 && prevH > 0) {
        canvas.FillRect(prevX, prevY, prevX + prevW - 1, prevY + prevH - 1, background);
        canvas.GetAlphaChannel()->FillRect(prevX, prevY, prevX + prevW - 1, prevY + prevH - 1, 0);
        canvas.GetAlphaChannel()->SetFullyOpaque(false);
      } else if (previousDisposal == 3) {
        underPrevious.Restore(canvas);
      }
      const int32_t cw = std::max(w, canvas.GetWidth()), ch = std::max(h, canvas.GetHeight());
      // The reader weighs the canvas by the data of all the frames as it weighs
      // a frame by its own: a huge screen over a few tiny frames is refused
      // before it costs anything.
      if (int64_t(cw) * ch > call.GIFScreenPixels) {
        FailWith("the GIF animation's screen of " + std::to_string(cw) + " x " + std::to_string(ch) +
                 " pixels is larger than its frames' data could describe");
        break;
      }
      if (canvas.IsEmpty()) {
        if (!canvas.Allocate(w, h, ie24RGB)) {
          FailWith(IENoBufferText("GIF", "logical screen", canvas, w, h, ie24RGB), IENoBufferFailure());
          break;
        }
        canvas.Fill(background);
        canvas.GetAlphaChannel()->Fill(0);
      }
      if (canvas.GetPixelFormat() != ie24RGB) canvas.SetPixelFormat(ie24RGB);
      if (canvas.GetWidth() < w || canvas.GetHeight() < h) canvas.Resize(cw, ch, background, 255, 0, 0);
      const int32_t fw = frame.GetWidth(), fh = frame.GetHeight();
      // Disposal 3 ("restore to previous") brings back what the frame covers.
      if (p.GIFAction == 3) underPrevious.Save(canvas, p.GIFXPos, p.GIFYPos, fw, fh);
      PutGIFFrame(frame, canvas, p.GIFXPos, p.GIFYPos);
      prevX = p.GIFXPos;
      prevY = p.GIFYPos;
      prevW = fw;
      prevH = fh;
      previousDisposal = p.GIFAction;
      picture = &canvas;
      p.GIFAction = 2;
      p.GIFXPos = p.GIFYPos = 0;
    }
    if (aborting_.load()) break;
    const bool last = i + 1 >= frames || i >= wanted;
    // Only the frame asked for (or the file's last) becomes the picture: the
    // canvas is copied once.
    if (frames >= 1 && last) {
      if (picture != target_) target_->Assign(picture);
      if (target_->GetPixelFormat() != format) target_->SetPixelFormat(format);
    }
    if (progress.fOnProgress && wanted >= 1) progress.fOnProgress(progress.Sender, int32_t(i * 100 / std::max(frames, 1)));
    if (aborting_.load() || last) break;
  }
  p.SetImageIndex(wanted);
  if (AutoAdjustDPI) EqualizeDpi();
  SetBackground(ColorOfRGB(p.GIFTransparent ? p.GIFTranspColor : p.GIFBackground));
  p.FileType = ioGIF;
  p.FileName.clear();
  UpdateTarget();
  return frames;
}
