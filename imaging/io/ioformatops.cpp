// The component's load and save operations of the library's own formats: one
// pattern around the format's codec row, with each format's differences
// written as data (TIELoadSteps, TIESaveSteps) beside its operations.
#include <algorithm>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

#include "imaging/core/iemask.h"
#include "imaging/core/iestreams.h"
#include "imaging/core/ievclbitmap.h"
#include "imaging/core/ieinit.h"
#include "imaging/io/iecodectable.h"
#include "imaging/io/ieioset.h"
#include "imaging/io/iestreamload.h"
#include "imaging/io/vovideriocomp.h"
#include "platform/gdi/imagegate.h"
#include "platform/classes/streams.h"

namespace {

constexpr TColor kWhite = 0xFFFFFF;

// How a load's body and file shape differ from the pattern.
enum TIELoadBody : uint8_t { ilbPlain, ilbPNG, ilbPSD, ilbPCX, ilbTIFF };

}  // namespace

struct TIELoadSteps {
  int32_t FileType = 0;  // the codec row and the type recorded
  bool Wrapper = false;  // file shape: the stream body run on the opened file
  TIELoadBody Body = ilbPlain;
  bool Mask = false;        // the reader's mask becomes the alpha channel
  bool BMPAlpha = false;    // the reader gets the inverse of BMPAlphaOption
  bool DefaultDpi = true;   // a resolution below 2 becomes 300
  bool AdjustDpi = true;    // AutoAdjustDPI equalises
  bool ViewDpi = true;      // the view learns the resolution
};

namespace {

enum TIEConversion : uint8_t {
  iecNone,
  iec24RGB,    // ie24RGB unless ie24RGB or ie1g
  iec24RGB48,  // the same, keeping ieRGB48 too
  iecUnlaid,   // ie24RGB for the formats the writer has no layout for
};
enum TIESaveShape : uint8_t {
  issFull,         // the abort flag set while the target is checked; no target, no file
  issWrapper,      // the stream body on the file, the abort flag as it was
  issWrapperAbort  // the same, the abort flag set first
};
enum TIESaveBody : uint8_t { isbPlain, isbMask, isbICO, isbBMP, isbJ2K, isbPSD };

}  // namespace

struct TIESaveSteps {
  int32_t FileType = 0;
  TIESaveShape Shape = issFull;
  TIEConversion Convert = iecNone;
  TIESaveBody Body = isbPlain;
};

namespace {

// ---- the formats' differences ----

constexpr TIELoadSteps kLoadTIFF{.FileType = ioTIFF, .Wrapper = true, .Body = ilbTIFF, .Mask = true};
constexpr TIELoadSteps kLoadPCX{.FileType = ioPCX, .Wrapper = true, .Body = ilbPCX};
constexpr TIELoadSteps kLoadDCX{.FileType = ioDCX, .Wrapper = true};
constexpr TIELoadSteps kLoadBMP{.FileType = ioBMP, .Wrapper = true, .Mask = true, .BMPAlpha = true};
constexpr TIELoadSteps kLoadTGA{.FileType = ioTGA, .Mask = true};
constexpr TIELoadSteps kLoadTGAStream{.FileType = ioTGA, .Mask = true, .ViewDpi = false};
constexpr TIELoadSteps kLoadPNG{.FileType = ioPNG, .Body = ilbPNG};
constexpr TIELoadSteps kLoadDICOM{
    .FileType = ioDICOM, .DefaultDpi = false, .AdjustDpi = false, .ViewDpi = false};
constexpr TIELoadSteps kLoadICO{.FileType = ioICO, .Mask = true};
constexpr TIELoadSteps kLoadCUR{.FileType = ioCUR, .Mask = true};
constexpr TIELoadSteps kLoadPXM{.FileType = ioPXM, .ViewDpi = false};
constexpr TIELoadSteps kLoadJP2{.FileType = ioJP2};
constexpr TIELoadSteps kLoadJ2K{.FileType = ioJ2K};
constexpr TIELoadSteps kLoadWBMP{.FileType = ioWBMP, .AdjustDpi = false, .ViewDpi = false};
constexpr TIELoadSteps kLoadRAW{.FileType = ioRAW, .Wrapper = true};
constexpr TIELoadSteps kLoadRawBitmap{
    .FileType = ioBMPRAW, .Wrapper = true, .DefaultDpi = false, .AdjustDpi = false, .ViewDpi = false};
constexpr TIELoadSteps kLoadPSD{.FileType = ioPSD, .Wrapper = true, .Body = ilbPSD};
constexpr TIELoadSteps kLoadHDP{.FileType = ioHDP, .Wrapper = true};

constexpr TIESaveSteps kSaveTIFF{.FileType = ioTIFF};
constexpr TIESaveSteps kSaveGIF{.FileType = ioGIF};
constexpr TIESaveSteps kSavePCX{.FileType = ioPCX, .Convert = iec24RGB};
constexpr TIESaveSteps kSaveDCX{.FileType = ioDCX};
constexpr TIESaveSteps kSaveBMP{.FileType = ioBMP, .Body = isbBMP};
constexpr TIESaveSteps kSaveTGA{.FileType = ioTGA, .Convert = iec24RGB, .Body = isbMask};
constexpr TIESaveSteps kSavePNG{.FileType = ioPNG, .Body = isbMask};
constexpr TIESaveSteps kSaveICO{.FileType = ioICO, .Convert = iec24RGB, .Body = isbICO};
constexpr TIESaveSteps kSavePXMFile{.FileType = ioPXM, .Convert = iec24RGB48};
constexpr TIESaveSteps kSavePXMStream{.FileType = ioPXM, .Convert = iec24RGB};
constexpr TIESaveSteps kSaveJP2{.FileType = ioJP2, .Convert = iec24RGB};
constexpr TIESaveSteps kSaveJ2K{.FileType = ioJ2K, .Convert = iec24RGB, .Body = isbJ2K};
constexpr TIESaveSteps kSaveWBMP{.FileType = ioWBMP, .Convert = iec24RGB};
constexpr TIESaveSteps kSavePS{.FileType = ioPS, .Shape = issWrapper, .Convert = iec24RGB};
constexpr TIESaveSteps kSavePDF{.FileType = ioPDF, .Shape = issWrapper, .Convert = iec24RGB};
constexpr TIESaveSteps kSavePSD{.FileType = ioPSD, .Shape = issWrapperAbort, .Body = isbPSD};
// HD Photo has no palette: a palette picture keeps its colours as 24-bit.
constexpr TIESaveSteps kSaveHDP{.FileType = ioHDP, .Shape = issWrapperAbort, .Convert = iecUnlaid};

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
  switch (IECheckLibraryStreamHeader(stream, "PCX2", &length)) {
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

int32_t TVovidErIO::LoadFileOp(const std::string& fileName, const TIELoadSteps& steps) {
  if (!IEGetBuiltinCodec(steps.FileType).Reader) {
    FailUnbuiltFormat();
    return 0;
  }
  if (steps.Wrapper) {
    // A file that cannot be opened raises before the body: no finish.
    TIEWideFileStream file(fileName, fmOpenRead | fmShareDenyWrite);
    const int32_t pages = LoadStreamBody(file, steps, false);
    params_->FileName = fileName;
    return pages;
  }
  aborting_.store(true);
  try {
    if (CheckTarget()) {
      params_->ResetInfo();
      TIEWideFileStream file(fileName, fmOpenRead | fmShareDenyWrite);
      aborting_.store(false);
      // Only the file load hands the component's background to the reader.
      if (steps.Body == ilbPNG) params_->PNGBackground = RGBOfColor(Background());
      TIECodecCall call;
      LoadSteps(file, steps, call);
      params_->FileName = fileName;
    }
  } catch (...) {
    DoFinishWork();
    throw;
  }
  DoFinishWork();
  return 0;
}

int32_t TVovidErIO::LoadStreamBody(TStream& stream, const TIELoadSteps& steps, bool withHeader) {
  if (!IEGetBuiltinCodec(steps.FileType).Reader) {
    FailUnbuiltFormat();
    return 0;
  }
  aborting_.store(false);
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
        if (!ReadPCXHeader(stream, dataLength, sized)) aborting_.store(true);
      } else if (withHeader && steps.Body == ilbTIFF) {
        headerAt = stream.Position();
        int32_t length = 0;
        if (IECheckLibraryStreamHeader(stream, "TIFF", &length) == ieshValid) {
          stream.SetPosition(headerAt + 12);
          dataLength = length;
          sized = true;
          call.StreamHeader = true;
        } else {
          aborting_.store(true);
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
    DoFinishWork();
    throw;
  }
  DoFinishWork();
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
      aborting_.store(true);
      return;
    }
  }
  reader(stream, *target_, p, false, progress, call);
  if (steps.Body == ilbTIFF && !aborting_.load() &&
      (call.PageCount <= 0 || p.TIFFImageIndex < 0 || p.TIFFImageIndex >= call.PageCount)) {
    // The reader counts pages quietly when the wanted one is not there; a
    // load must not report a picture it did not read.
    aborting_.store(true);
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
    if (steps.Shape == issWrapperAbort) aborting_.store(true);
    bool wrote = false;
    try {
      wrote = SaveStreamBody(data, steps, false);
    } catch (...) {
      aborting_.store(true);
      throw;
    }
    try {
      if (wrote && !aborting_.load()) WriteFileAtomically(fileName, data.Memory(), size_t(data.Size()));
    } catch (...) {
      aborting_.store(true);
      throw;
    }
    params_->FileName = fileName;
    params_->FileType = steps.FileType;
    return;
  }
  if (!IEGetBuiltinCodec(steps.FileType).Writer) {
    FailUnbuiltFormat();
    return;
  }
  aborting_.store(true);
  try {
    if (CheckTarget()) {
      SaveSteps(data, steps, true);
      if (!aborting_.load()) WriteFileAtomically(fileName, data.Memory(), size_t(data.Size()));
      params_->FileName = fileName;
      params_->FileType = steps.FileType;
    }
  } catch (...) {
    aborting_.store(true);
    DoFinishWork();
    throw;
  }
  DoFinishWork();
}

bool TVovidErIO::SaveStreamBody(TStream& stream, const TIESaveSteps& steps, bool withHeader) {
  if (!IEGetBuiltinCodec(steps.FileType).Writer) {
    FailUnbuiltFormat();
    return false;
  }
  aborting_.store(false);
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
        IEWriteLibraryStreamHeader(stream, steps.FileType == ioTIFF ? "TIFF" : "PCX2",
                                   int32_t(end - headerAt - 12));
        stream.SetPosition(end);
      }
      wrote = true;
    }
  } catch (...) {
    DoFinishWork();
    throw;
  }
  DoFinishWork();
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
  aborting_.store(false);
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
  return LoadFileOp(fileName, kLoadTIFF);
}
int32_t TVovidErIO::LoadFromStreamTIFF(TStream& stream) {
  if (Defer(iotkStreamResult, [this, &stream] { LoadFromStreamTIFF(stream); })) return -1;
  return LoadStreamBody(stream, kLoadTIFF, StreamHeaders);
}

#define IE_LOAD_OPS(F, fileSteps, streamSteps)                                                        \
  void TVovidErIO::LoadFromFile##F(const std::string& fileName) {                                     \
    if (!DeferFileOp(&TVovidErIO::LoadFromFile##F, fileName)) LoadFileOp(fileName, fileSteps);        \
  }                                                                                                   \
  void TVovidErIO::LoadFromStream##F(TStream& stream) {                                               \
    if (!DeferStreamOp(&TVovidErIO::LoadFromStream##F, stream)) LoadStreamBody(stream, streamSteps, false); \
  }
#define IE_SAVE_OPS(F, fileSteps, streamSteps)                                                       \
  void TVovidErIO::SaveToFile##F(const std::string& fileName) {                                      \
    if (!DeferFileOp(&TVovidErIO::SaveToFile##F, fileName)) SaveFileOp(fileName, fileSteps);         \
  }                                                                                                  \
  void TVovidErIO::SaveToStream##F(TStream& stream) {                                                \
    if (!DeferStreamOp(&TVovidErIO::SaveToStream##F, stream)) SaveStreamBody(stream, streamSteps, false); \
  }

IE_LOAD_OPS(DCX, kLoadDCX, kLoadDCX)
IE_LOAD_OPS(BMP, kLoadBMP, kLoadBMP)
IE_LOAD_OPS(TGA, kLoadTGA, kLoadTGAStream)
IE_LOAD_OPS(PNG, kLoadPNG, kLoadPNG)
IE_LOAD_OPS(DICOM, kLoadDICOM, kLoadDICOM)
IE_LOAD_OPS(ICO, kLoadICO, kLoadICO)
IE_LOAD_OPS(CUR, kLoadCUR, kLoadCUR)
IE_LOAD_OPS(PXM, kLoadPXM, kLoadPXM)
IE_LOAD_OPS(JP2, kLoadJP2, kLoadJP2)
IE_LOAD_OPS(J2K, kLoadJ2K, kLoadJ2K)
IE_LOAD_OPS(WBMP, kLoadWBMP, kLoadWBMP)
IE_LOAD_OPS(PSD, kLoadPSD, kLoadPSD)
IE_LOAD_OPS(HDP, kLoadHDP, kLoadHDP)

IE_SAVE_OPS(DCX, kSaveDCX, kSaveDCX)
IE_SAVE_OPS(BMP, kSaveBMP, kSaveBMP)
IE_SAVE_OPS(TGA, kSaveTGA, kSaveTGA)
IE_SAVE_OPS(PNG, kSavePNG, kSavePNG)
IE_SAVE_OPS(ICO, kSaveICO, kSaveICO)
IE_SAVE_OPS(PXM, kSavePXMFile, kSavePXMStream)
IE_SAVE_OPS(JP2, kSaveJP2, kSaveJP2)
IE_SAVE_OPS(J2K, kSaveJ2K, kSaveJ2K)
IE_SAVE_OPS(WBMP, kSaveWBMP, kSaveWBMP)
IE_SAVE_OPS(PS, kSavePS, kSavePS)
IE_SAVE_OPS(PDF, kSavePDF, kSavePDF)
IE_SAVE_OPS(PSD, kSavePSD, kSavePSD)
IE_SAVE_OPS(HDP, kSaveHDP, kSaveHDP)

#undef IE_LOAD_OPS
#undef IE_SAVE_OPS

void TVovidErIO::LoadFromFilePCX(const std::string& fileName) {
  if (!DeferFileOp(&TVovidErIO::LoadFromFilePCX, fileName)) LoadFileOp(fileName, kLoadPCX);
}
void TVovidErIO::LoadFromStreamPCX(TStream& stream) {
  if (!DeferStreamOp(&TVovidErIO::LoadFromStreamPCX, stream)) LoadStreamBody(stream, kLoadPCX, StreamHeaders);
}
void TVovidErIO::SaveToFilePCX(const std::string& fileName) {
  if (!DeferFileOp(&TVovidErIO::SaveToFilePCX, fileName)) SaveFileOp(fileName, kSavePCX);
}
void TVovidErIO::SaveToStreamPCX(TStream& stream) {
  if (!DeferStreamOp(&TVovidErIO::SaveToStreamPCX, stream)) SaveStreamBody(stream, kSavePCX, StreamHeaders);
}
void TVovidErIO::SaveToFileTIFF(const std::string& fileName) {
  if (!DeferFileOp(&TVovidErIO::SaveToFileTIFF, fileName)) SaveFileOp(fileName, kSaveTIFF);
}
void TVovidErIO::SaveToStreamTIFF(TStream& stream) {
  if (!DeferStreamOp(&TVovidErIO::SaveToStreamTIFF, stream)) SaveStreamBody(stream, kSaveTIFF, StreamHeaders);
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
  LoadFileOp(fileName, kLoadRAW);
}
void TVovidErIO::LoadFromStreamRAW(TStream& stream) {
  if (DeferStreamOp(&TVovidErIO::LoadFromStreamRAW, stream)) return;
  const int32_t t = IEFileTypeOfExt("RAW");
  if (t != ioRAW && t != 0) {
    LoadFromStreamFormat(stream, t);
    return;
  }
  LoadStreamBody(stream, kLoadRAW, false);
}

void TVovidErIO::LoadFromFileRawBitmap(const std::string& fileName) {
  if (fileName.empty()) return;
  if (!DeferFileOp(&TVovidErIO::LoadFromFileRawBitmap, fileName)) LoadFileOp(fileName, kLoadRawBitmap);
}
void TVovidErIO::LoadFromStreamRawBitmap(TStream& stream) {
  if (!DeferStreamOp(&TVovidErIO::LoadFromStreamRawBitmap, stream)) LoadStreamBody(stream, kLoadRawBitmap, false);
}

// ---------------------------------------------------------------- GIF frames

namespace {

// A frame's pixels come from its LZW data, at most this many per byte; the
// canvas is held to what the file's bytes could paint, like every frame.
constexpr int64_t kGIFPixelsPerByte = 4096 * 8 / 3 + 1;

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
  TIEWideFileStream file(fileName, fmOpenRead | fmShareDenyWrite);
  const int32_t frames = LoadFromStreamGIFFrames(file);
  params_->FileName = fileName;
  return frames;
}
int32_t TVovidErIO::LoadFromStreamGIF(TStream& stream) {
  if (Defer(iotkStreamResult, [this, &stream] { LoadFromStreamGIF(stream); })) return -1;
  return LoadFromStreamGIFFrames(stream);
}
void TVovidErIO::SaveToFileGIF(const std::string& fileName) {
  if (!DeferFileOp(&TVovidErIO::SaveToFileGIF, fileName)) SaveFileOp(fileName, kSaveGIF);
}
void TVovidErIO::SaveToStreamGIF(TStream& stream) {
  if (!DeferStreamOp(&TVovidErIO::SaveToStreamGIF, stream)) SaveStreamBody(stream, kSaveGIF, false);
}

int32_t TVovidErIO::LoadFromStreamGIFFrames(TStream& stream) {
  if (!IEGetBuiltinCodec(ioGIF).Reader) {
    FailUnbuiltFormat();
    return 0;
  }
  aborting_.store(false);
  int32_t frames = 0;
  try {
    if (CheckTarget()) frames = ComposeGIFFrames(stream);
  } catch (...) {
    DoFinishWork();
    throw;
  }
  DoFinishWork();
  return frames;
}

int32_t TVovidErIO::ComposeGIFFrames(TStream& stream) {
  const TIECodecReadProc reader = IEGetBuiltinCodec(ioGIF).Reader;
  TIOParamsVals& p = *params_;
  p.ResetInfo();
  TIEProgressRecord progress = MakeProgressRecord();
  // Frames after the first report per frame, not per read.
  TIEProgressRecord silent;
  silent.Aborting = progress.Aborting;
  target_->RemoveAlphaChannel(false, kWhite);
  const int64_t start = stream.Position();
  const int64_t plausible = win::SaturatingProduct(stream.Size() - start, kGIFPixelsPerByte);
  TIEBitmap canvas;
  canvas.SetLocation(ieMemory);
  int32_t previousDisposal = 0, prevX = 0, prevY = 0, prevW = 0, prevH = 0;
  TGIFSavedArea underPrevious;
  const int32_t wanted = p.GIFImageIndex;
  int32_t frames = 0;
  for (int32_t i = 0;; ++i) {
    stream.SetPosition(start);
    p.SetImageIndex(i);
    // Every read collects the comments of the whole file again.
    p.GIFComments->Clear();
    // The first frame decodes into the target itself: a file of one frame is
    // then loaded without a copy of its pixels.
    TIEBitmap later;
    TIEBitmap& frame = i == 0 ? *target_ : later;
    TIECodecCall call;
    reader(stream, frame, p, false, wanted < 1 ? progress : silent, call);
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
      if (!win::ImagePixelsAllowed(cw, ch, plausible)) {
        // A logical screen the file's bytes could never paint.
        aborting_.store(true);
        break;
      }
      if (canvas.IsEmpty()) {
        if (!canvas.Allocate(w, h, ie24RGB)) {
          aborting_.store(true);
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
    if (frames >= 1) {
      if (picture != target_) target_->Assign(picture);
      if (target_->GetPixelFormat() != format) target_->SetPixelFormat(format);
    }
    if (progress.fOnProgress && wanted >= 1) progress.fOnProgress(progress.Sender, int32_t(i * 100 / std::max(frames, 1)));
    if (aborting_.load() || i + 1 >= frames || i >= wanted) break;
  }
  p.SetImageIndex(wanted);
  if (AutoAdjustDPI) EqualizeDpi();
  SetBackground(ColorOfRGB(p.GIFTransparent ? p.GIFTranspColor : p.GIFBackground));
  p.FileType = ioGIF;
  p.FileName.clear();
  UpdateTarget();
  return frames;
}
