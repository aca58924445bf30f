// The codec table of the library's own formats, one row per file-type id.
//
// The readers and writers live in imaging/formats, above this unit; the
// formats unit's start-up fills the rows from its format table
// (IEIOFormatsUnit.Install, IEInstallFormatRows of ieformatrow.h). The
// component's per-format operations do the steps around a codec call and
// hand the codec what those steps need through a TIECodecCall. A row without
// the reader or writer an operation needs fails that operation as an unbuilt
// format: the abort flag and one finish.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "imaging/core/ieglobals.h"
#include "imaging/core/iemask.h"
#include "imaging/io/ioparams.h"

class TStream;
class TIEBitmap;
class TVovidErIO;
struct TIEProgressRecord;

// One Photoshop layer as the PSD codec reads and writes it. The codec cannot
// make the view's layers (the view sits above it), so it uses plain records
// that keep the view layer's field names.
struct TIEPSDLayer {
  std::shared_ptr<TIEBitmap> Bitmap;  // with its alpha channel
  int32_t PosX = 0, PosY = 0;
  bool Visible = true;
  int32_t Transparency = 255;
  uint8_t Operation = 0;
  std::string Name;
  bool Cropped = false;  // the file's clipping byte is 0 (base)
  bool IsMask = false;   // the user mask of the layer before it, 8-bit gray
  // The displayed size (0: the bitmap's) and how the writer resamples the
  // bitmap to it.
  int32_t Width = 0, Height = 0;
  TResampleFilter ResampleFilter = rfNone;
  bool UseResampleFilter = false;
};

// What an operation hands a codec beyond the stream, bitmap, parameters and
// progress record, and what a reader hands back.
struct TIECodecCall {
  // ---- in ----
  // BMP: the reader's alpha switch (the inverse of BMPAlphaOption); the
  // writer's is BMPAlphaOption itself.
  bool BMPAlpha = false;
  // TIFF reader and writer: a library stream header precedes the data, so the
  // file's offsets count from the stream's byte 0 instead of the data's start.
  bool StreamHeader = false;
  // PCX reader: bytes of image data at the position.
  int64_t DataLength = 0;
  // JPEG 2000 writer: a bare code stream instead of the JP2 container.
  bool CodeStream = false;
  // PSD reader: read the layer list too.
  bool PSDLoadLayers = false;
  // PNG, Targa writers: the selection mask made from the alpha channel, or null.
  TIEMask* Mask = nullptr;
  // Icon writer: the sizes to write and a bit count for each.
  std::vector<TIOIconSize> ICOSizes;
  std::vector<int32_t> ICOBitCount;
  // ---- in (writer) and out (reader) ----
  std::vector<TIEPSDLayer> Layers;
  // ---- out (reader) ----
  std::unique_ptr<TIEMask> MaskOut;  // a transparency mask for the alpha channel
  int32_t PageCount = 0;             // TIFF: pages of the file
  // GIF: the most pixels the canvas its frames are composed on may have.
  int64_t GIFScreenPixels = 0;
};

// preview: only the parameters (the parameters-only reads use it).
using TIECodecReadProc = std::function<void(TStream& stream, TIEBitmap& bitmap, TIOParamsVals& params, bool preview,
                                            TIEProgressRecord& progress, TIECodecCall& call)>;
using TIECodecWriteProc = std::function<void(TStream& stream, TIEBitmap& bitmap, TIOParamsVals& params,
                                             TIEProgressRecord& progress, TIECodecCall& call)>;

// A file's frames read in their order (GIF), for the component's composition:
// the reading keeps its place in the stream and what the frames before set,
// so that frame N costs the bytes up to it, not N + 1 readings of the file.
// Each Next reads the following frame as the row's reader reads the frame its
// index names: the parameters, the pixels into the bitmap, the mask into
// call.MaskOut, the file's frame count into call.PageCount.
class TIECodecFrames {
public:
  virtual ~TIECodecFrames() = default;
  virtual void Next(TIEBitmap& bitmap, TIEProgressRecord& progress, TIECodecCall& call) = 0;
};
// Opens a reading at the stream's position; the stream and the parameters
// must outlive it.
using TIECodecFramesProc = std::function<std::unique_ptr<TIECodecFrames>(TStream& stream, TIOParamsVals& params)>;

struct TIEBuiltinCodec {
  TIECodecReadProc Reader;
  TIECodecWriteProc Writer;
  TIECodecFramesProc Frames;
};

// Replaces the row of that id (empty procedures clear it); returns the old row,
// so that a caller can put it back.
TIEBuiltinCodec IESetBuiltinCodec(int32_t fileType, TIEBuiltinCodec codec);
TIEBuiltinCodec IEGetBuiltinCodec(int32_t fileType);

// What the PSD operations ask of the view attached to a component. The view
// unit fills this when it starts (the slot table is in ieinit.h); an empty
// slot raises EIESlotNotInstalled.
struct TIEIOViewHooks {
  // Whether the component's view is a TVovidErView that holds layers.
  bool (*HasLayerView)(TVovidErIO* io) = nullptr;
  // Removes every layer of the view but layer 0.
  void (*RemoveAllLayers)(TVovidErIO* io) = nullptr;
  // Copies the PSD layers into the view: from layer 0 when replace, else into
  // a new layer; a first layer placed away from (0, 0) gets a locked,
  // transparent width x height background layer below it.
  void (*StoreLayers)(TVovidErIO* io, std::vector<TIEPSDLayer>& layers, bool replace, int32_t width,
                      int32_t height) = nullptr;
  // The view's layers as records, and their flattened picture into flat in
  // layer 0's pixel format.
  void (*TakeLayers)(TVovidErIO* io, std::vector<TIEPSDLayer>& layers, TIEBitmap& flat) = nullptr;
};
extern TIEIOViewHooks IEIOViewHooks;
