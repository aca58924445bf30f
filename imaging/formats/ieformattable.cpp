// The format table: one row for each of the library's own formats, with the
// adapters between the component's codec calls and the format readers and
// writers, and the signatures the sniffer knows each format by.
#include "imaging/formats/ieformattable.h"

#include <cstring>
#include <memory>

#include "imaging/core/iebits.h"
#include "imaging/core/iemask.h"
#include "imaging/formats/bmpfilt.h"
#include "imaging/formats/giffilter.h"
#include "imaging/formats/icofilt.h"
#include "imaging/formats/iecodec.h"
#include "imaging/formats/iedicom.h"
#include "imaging/formats/iej2000.h"
#include "imaging/formats/iepsd.h"
#include "imaging/formats/ieraw.h"
#include "imaging/formats/ietgafil.h"
#include "imaging/formats/iewic.h"
#include "imaging/formats/pcxfilter.h"
#include "imaging/formats/pdffilter.h"
#include "imaging/formats/pngfilt.h"
#include "imaging/formats/psfilter.h"
#include "imaging/formats/pxmfilt.h"
#include "imaging/formats/tiffilt.h"
#include "imaging/io/iecodectable.h"
#include "imaging/io/iemetafile.h"
#include "imaging/io/ieregistry.h"
#include "imaging/io/iestreamload.h"
#include "imaging/io/ioparams.h"
#include "imaging/io/jpegfilt.h"
#include "imaging/io/vovideriocomp.h"
#include "platform/classes/streams.h"
#include "platform/vcl/graphics.h"

namespace {

// ---------------------------------------------------------------- codec adapters

// Runs a codec with its progress record over the component's: the codec
// reads and raises the component's own flag, and hands its reasons straight
// on. True when the load or save was aborted.
template <class Run>
bool RunCodec(TIEProgressRecord& progress, Run&& run) {
  TIECodecProgress codec(progress);
  run(codec);
  return codec.Aborted();
}

// The TIFF row's reader: page TIFFImageIndex, handing back its transparency
// mask and the file's page count; a missing resolution becomes 300 for the
// parameters-only reads too.
void ReadTIFFBuiltin(TStream& stream, TIEBitmap& bitmap, TIOParamsVals& params, bool preview,
                     TIEProgressRecord& progress, TIECodecCall& call) {
  TIEMask* rawMask = nullptr;
  const bool aborted = RunCodec(progress, [&](TIECodecProgress& c) {
    ReadTIFFStream(&bitmap, stream, call.PageCount, params, c, preview, rawMask, !call.StreamHeader, false, false,
                   false);
  });
  std::unique_ptr<TIEMask> mask(rawMask);
  if (params.OwnerIO) params.OwnerIO->ApplyDefaultDpi();
  if (!preview && !aborted) call.MaskOut = std::move(mask);
}

// The TIFF row's writer: one new file. Without a library stream header the
// reader counts offsets from the TIFF's own start, so a TIFF that does not
// start at byte 0 is made in memory first and copied.
void WriteTIFFBuiltin(TStream& stream, TIEBitmap& bitmap, TIOParamsVals& params, TIEProgressRecord& progress,
                      TIECodecCall& call) {
  TIECodecProgress codec(progress);
  if (call.StreamHeader || stream.Position() == 0) {
    WriteTIFFStream(stream, false, &bitmap, params, codec);
  } else {
    TMemoryStream tiff;
    WriteTIFFStream(tiff, false, &bitmap, params, codec);
    bool error = false;
    if (!codec.Aborted()) IEStreamWriteChecked(stream, error, tiff.Memory(), int32_t(tiff.Size()));
    if (error) codec.Abort("TIFF writer: the stream took fewer bytes than were written");
  }
}

// The PNG reader fills the alpha channel itself.
void ReadPNGBuiltin(TStream& stream, TIEBitmap& bitmap, TIOParamsVals& params, bool preview,
                    TIEProgressRecord& progress, TIECodecCall&) {
  RunCodec(progress, [&](TIECodecProgress& c) { ReadPNGStream(stream, bitmap, params, preview, c); });
}

// The BMP reader's 32-bit alpha comes back as the mask the component turns
// into the alpha channel.
void ReadBMPBuiltin(TStream& stream, TIEBitmap& bitmap, TIOParamsVals& params, bool preview,
                    TIEProgressRecord& progress, TIECodecCall& call) {
  std::unique_ptr<TIEMask> mask;
  RunCodec(progress, [&](TIECodecProgress& c) {
    ReadBMPStream(stream, bitmap, 0, params, c, preview, false, mask, preview || call.BMPAlpha);
  });
  if (!preview) call.MaskOut = std::move(mask);
}

void WriteBMPBuiltin(TStream& stream, TIEBitmap& bitmap, TIOParamsVals& params, TIEProgressRecord& progress,
                     TIECodecCall& call) {
  RunCodec(progress, [&](TIECodecProgress& c) { WriteBMPStream(stream, bitmap, params, c, call.BMPAlpha); });
}

// The component hands the PNG writer the alpha channel as a mask.
void WritePNGBuiltin(TStream& stream, TIEBitmap& bitmap, TIOParamsVals& params, TIEProgressRecord& progress,
                     TIECodecCall& call) {
  // libpng refuses a layout PNG has no place for (16-bit palette indexes):
  // for the component that is a save that did not happen, not an error to raise.
  RunCodec(progress, [&](TIECodecProgress& c) {
    try {
      WritePNGStream(stream, bitmap, params, call.Mask, c);
    } catch (const EInvalidGraphic& e) {
      c.Abort(e.what());
    }
  });
}

// ---- PCX, DCX, Targa ----

// The component hands the PCX reader the data's length: the stream header's,
// else what the stream holds past the position.
void ReadPCXBuiltin(TStream& stream, TIEBitmap& bitmap, TIOParamsVals& params, bool preview,
                    TIEProgressRecord& progress, TIECodecCall& call) {
  // The parameters-only reads pass no length.
  const int64_t length = call.DataLength > 0 ? call.DataLength : stream.Size() - stream.Position();
  RunCodec(progress, [&](TIECodecProgress& c) { ReadPCXStream(stream, bitmap, params, length, c, preview); });
}

void WritePCXBuiltin(TStream& stream, TIEBitmap& bitmap, TIOParamsVals& params, TIEProgressRecord& progress,
                     TIECodecCall&) {
  RunCodec(progress, [&](TIECodecProgress& c) { WritePCXStream(stream, bitmap, params, c); });
}

void ReadDCXBuiltin(TStream& stream, TIEBitmap& bitmap, TIOParamsVals& params, bool preview,
                    TIEProgressRecord& progress, TIECodecCall&) {
  RunCodec(progress, [&](TIECodecProgress& c) { ReadDCXStream(stream, bitmap, params, c, preview); });
}

void WriteDCXBuiltin(TStream& stream, TIEBitmap& bitmap, TIOParamsVals& params, TIEProgressRecord& progress,
                     TIECodecCall&) {
  RunCodec(progress, [&](TIECodecProgress& c) { WriteDCXStream(stream, bitmap, params, c); });
}

// The Targa mask becomes the alpha channel of a full read.
void ReadTGABuiltin(TStream& stream, TIEBitmap& bitmap, TIOParamsVals& params, bool preview,
                    TIEProgressRecord& progress, TIECodecCall& call) {
  std::unique_ptr<TIEMask> mask;
  const bool aborted = RunCodec(
      progress, [&](TIECodecProgress& c) { ReadTGAStream(stream, bitmap, params, c, preview, mask, preview); });
  if (!preview && !aborted) call.MaskOut = std::move(mask);
}

void WriteTGABuiltin(TStream& stream, TIEBitmap& bitmap, TIOParamsVals& params, TIEProgressRecord& progress,
                     TIECodecCall& call) {
  RunCodec(progress, [&](TIECodecProgress& c) { WriteTGAStream(stream, bitmap, params, c, call.Mask); });
}

// The GIF row: frame GIFImageIndex with its transparency mask, and the frame count.
void ReadGIFBuiltin(TStream& stream, TIEBitmap& bitmap, TIOParamsVals& params, bool preview,
                    TIEProgressRecord& progress, TIECodecCall& call) {
  std::unique_ptr<TIEMask> mask;
  const bool aborted = RunCodec(progress, [&](TIECodecProgress& c) {
    ReadGIFStream(stream, bitmap, call.PageCount, params, c, preview, mask, preview, &call.GIFScreenPixels);
  });
  if (!preview && !aborted) call.MaskOut = std::move(mask);
}

// The GIF row's frames for the component's composition, with the same
// mask and count as its reader.
class TGIFFramesBuiltin : public TIECodecFrames {
public:
  TGIFFramesBuiltin(TStream& stream, TIOParamsVals& params) : frames_(stream, params) {}
  void Next(TIEBitmap& bitmap, TIEProgressRecord& progress, TIECodecCall& call) override {
    std::unique_ptr<TIEMask> mask;
    const bool aborted = RunCodec(
        progress, [&](TIECodecProgress& c) { frames_.Next(bitmap, c, mask, call.PageCount, call.GIFScreenPixels); });
    if (!aborted) call.MaskOut = std::move(mask);
  }

private:
  TGIFFrameReader frames_;
};

std::unique_ptr<TIECodecFrames> OpenGIFFrames(TStream& stream, TIOParamsVals& params) {
  return std::make_unique<TGIFFramesBuiltin>(stream, params);
}

void WriteGIFBuiltin(TStream& stream, TIEBitmap& bitmap, TIOParamsVals& params, TIEProgressRecord& progress,
                     TIECodecCall&) {
  RunCodec(progress, [&](TIECodecProgress& c) { WriteGIFStream(stream, bitmap, params, c); });
}

// ---- icons and cursors ----

// Their transparency comes back as a mask; a parameters-only read makes none.
template <auto Read>
void ReadIconBuiltin(TStream& stream, TIEBitmap& bitmap, TIOParamsVals& params, bool preview,
                     TIEProgressRecord& progress, TIECodecCall& call) {
  std::unique_ptr<TIEMask> mask;
  const bool aborted =
      RunCodec(progress, [&](TIECodecProgress& c) { Read(stream, bitmap, params, preview, c, mask, preview); });
  if (!preview && !aborted) call.MaskOut = std::move(mask);
}

void WriteICOBuiltin(TStream& stream, TIEBitmap& bitmap, TIOParamsVals& params, TIEProgressRecord& progress,
                     TIECodecCall& call) {
  RunCodec(progress,
           [&](TIECodecProgress& c) { WriteICOStream(stream, bitmap, params, c, call.ICOSizes, call.ICOBitCount); });
}

// ---- HD Photo ----

void ReadHDPBuiltin(TStream& stream, TIEBitmap& bitmap, TIOParamsVals& params, bool preview,
                    TIEProgressRecord& progress, TIECodecCall&) {
  RunCodec(progress, [&](TIECodecProgress& c) { ReadWICStream(stream, bitmap, params, preview, c); });
}

void WriteHDPBuiltin(TStream& stream, TIEBitmap& bitmap, TIOParamsVals& params, TIEProgressRecord& progress,
                     TIECodecCall&) {
  RunCodec(progress, [&](TIECodecProgress& c) { WriteWICStream(stream, bitmap, params, c); });
}

// ---- PNM, WBMP, raw pixels ----

void ReadPXMBuiltin(TStream& stream, TIEBitmap& bitmap, TIOParamsVals& params, bool preview,
                    TIEProgressRecord& progress, TIECodecCall&) {
  RunCodec(progress, [&](TIECodecProgress& c) { ReadPXMStream(stream, bitmap, params, c, preview); });
}

void WritePXMBuiltin(TStream& stream, TIEBitmap& bitmap, TIOParamsVals& params, TIEProgressRecord& progress,
                     TIECodecCall&) {
  RunCodec(progress, [&](TIECodecProgress& c) { WritePXMStream(stream, bitmap, params, c); });
}

void ReadWBMPBuiltin(TStream& stream, TIEBitmap& bitmap, TIOParamsVals& params, bool preview,
                     TIEProgressRecord& progress, TIECodecCall&) {
  RunCodec(progress, [&](TIECodecProgress& c) { ReadWBMPStream(stream, bitmap, params, c, preview); });
}

void WriteWBMPBuiltin(TStream& stream, TIEBitmap& bitmap, TIOParamsVals&, TIEProgressRecord& progress,
                      TIECodecCall&) {
  RunCodec(progress, [&](TIECodecProgress& c) { WriteWBMPStream(stream, bitmap, c); });
}

// The caller has sized the bitmap: it is the only header raw data has, so a
// parameters-only read reports its size, and without one there is nothing.
void ReadRawPixelsBuiltin(TStream& stream, TIEBitmap& bitmap, TIOParamsVals& params, bool preview,
                          TIEProgressRecord& progress, TIECodecCall&) {
  RunCodec(progress, [&](TIECodecProgress& c) {
    if (bitmap.IsEmpty()) {
      c.Abort("raw pixels: the bitmap was not sized to tell their layout");
    } else if (preview) {
      params.Width = params.FullWidth = bitmap.GetWidth();
      params.Height = params.FullHeight = bitmap.GetHeight();
    } else {
      ReadRawPixelsStream(stream, bitmap, params, c);
    }
  });
}

// The PSD row: the layers into the call's list; a parameters-only read
// decodes neither the merged image nor the layers.
void ReadPSDBuiltin(TStream& stream, TIEBitmap& bitmap, TIOParamsVals& params, bool preview,
                    TIEProgressRecord& progress, TIECodecCall& call) {
  RunCodec(progress, [&](TIECodecProgress& c) {
    ReadPSDStream(stream, preview ? nullptr : &bitmap, params, c, call.PSDLoadLayers, preview ? nullptr : &call.Layers);
  });
}

void WritePSDBuiltin(TStream& stream, TIEBitmap& bitmap, TIOParamsVals& params, TIEProgressRecord& progress,
                     TIECodecCall& call) {
  RunCodec(progress, [&](TIECodecProgress& c) { WritePSDStream(stream, params, c, &bitmap, call.Layers); });
}

// JPEG 2000: one reader for both ids; the component asks for a bare code stream.
void ReadJ2000Builtin(TStream& stream, TIEBitmap& bitmap, TIOParamsVals& params, bool preview,
                      TIEProgressRecord& progress, TIECodecCall&) {
  RunCodec(progress, [&](TIECodecProgress& c) { ReadJ2000Stream(stream, bitmap, params, preview, c); });
}

void WriteJ2000Builtin(TStream& stream, TIEBitmap& bitmap, TIOParamsVals& params, TIEProgressRecord& progress,
                       TIECodecCall& call) {
  RunCodec(progress,
           [&](TIECodecProgress& c) { WriteJ2000Stream(stream, bitmap, params, call.CodeStream ? 1 : 0, c); });
}

// DICOM: frame ImageIndex; a parameters-only read hands over no bitmap.
void ReadDICOMBuiltin(TStream& stream, TIEBitmap& bitmap, TIOParamsVals& params, bool preview,
                      TIEProgressRecord& progress, TIECodecCall&) {
  RunCodec(progress,
           [&](TIECodecProgress& c) { ReadDICOMStream(stream, params, preview ? nullptr : &bitmap, c, preview); });
}

void ReadCameraRawBuiltin(TStream& stream, TIEBitmap& bitmap, TIOParamsVals& params, bool preview,
                          TIEProgressRecord& progress, TIECodecCall&) {
  RunCodec(progress, [&](TIECodecProgress& c) { ReadCameraRawStream(stream, bitmap, params, preview, c); });
}

// ---- PostScript, PDF ----

void WritePSBuiltin(TStream& stream, TIEBitmap& bitmap, TIOParamsVals& params, TIEProgressRecord& progress,
                    TIECodecCall&) {
  RunCodec(progress, [&](TIECodecProgress& c) { WritePSStream(stream, bitmap, params, c); });
}

void WritePDFBuiltin(TStream& stream, TIEBitmap& bitmap, TIOParamsVals& params, TIEProgressRecord& progress,
                     TIECodecCall&) {
  RunCodec(progress, [&](TIECodecProgress& c) { WritePDFStream(stream, bitmap, params, c); });
}


// ---- parameters-only reads without a codec row ----

void ReadJPEGParams(TStream& stream, TIEBitmap* bitmap, TIOParamsVals& params, TIEProgressRecord& progress) {
  TIEBitmap scratch;
  ReadJpegStream(stream, bitmap ? *bitmap : scratch, params, progress,
                 {.HeaderOnly = true, .ApplyICC = false, .NativePixelFormat = params.NativePixelFormat});
}

void ReadMetafileParams(TStream& stream, TIEBitmap*, TIOParamsVals& params, TIEProgressRecord& progress) {
  if (!IEMetafileReadParams(stream, params)) IEAbortWith(progress, "the data is not a metafile with a size");
}

// ---------------------------------------------------------------- signatures
// The fixed bytes of each format, which the sniffer tests while the reader's
// own content test is not installed (the weak tests, Targa's, camera raw's
// and the vector and layer streams', come only from their readers).

int32_t Peek(TStream& s, int64_t at, uint8_t* buf, int32_t n) { return IEStreamPeek(s, at, buf, n); }
bool StartsWith(TStream& s, int64_t at, const void* magic, int32_t n) { return IEStreamStartsWith(s, at, magic, n); }

bool SigGIF(const TIESniffContext& c) { return StartsWith(c.Stream, c.Start, "GIF", 3); }
// The text "PCX" with its zero, or the first bytes of a PCX file: 10 and a version up to 5.
bool SigPCX(const TIESniffContext& c) {
  if (c.Size > 4 && StartsWith(c.Stream, c.Start, "PCX\0", 4)) return true;
  uint8_t b[2];
  return c.Size > 128 && Peek(c.Stream, c.Start, b, 2) == 2 && b[0] == 10 && b[1] <= 5;
}
bool SigBMP(const TIESniffContext& c) { return StartsWith(c.Stream, c.Start, "BM", 2); }
bool SigHDPhoto(const TIESniffContext& c) { return StartsWith(c.Stream, c.Start, "II\xBC", 3); }
bool SigTIFF(const TIESniffContext& c) {
  return StartsWith(c.Stream, c.Start, "II*\0", 4) || StartsWith(c.Stream, c.Start, "MM\0*", 4);
}
bool SigPNG(const TIESniffContext& c) { return StartsWith(c.Stream, c.Start, "\x89PNG\r\n\x1A\n", 8); }
bool SigDICOM(const TIESniffContext& c) { return StartsWith(c.Stream, c.Start + 128, "DICM", 4); }
bool IconDir(const TIESniffContext& c, uint8_t type) {
  uint8_t b[6];
  if (Peek(c.Stream, c.Start, b, 6) != 6) return false;
  return b[0] == 0 && b[1] == 0 && b[2] == type && b[3] == 0 && (b[4] | b[5]) != 0;
}
bool SigICO(const TIESniffContext& c) { return IconDir(c, 1); }
bool SigCUR(const TIESniffContext& c) { return IconDir(c, 2); }
bool SigPXM(const TIESniffContext& c) {
  uint8_t b[3];
  if (Peek(c.Stream, c.Start, b, 3) != 3) return false;
  return b[0] == 'P' && b[1] >= '1' && b[1] <= '6' && (b[2] == ' ' || b[2] == '\n' || b[2] == '\r' || b[2] == '\t');
}
bool SigJP2(const TIESniffContext& c) { return StartsWith(c.Stream, c.Start, "\0\0\0\x0CjP  \r\n\x87\n", 12); }
bool SigJ2K(const TIESniffContext& c) { return StartsWith(c.Stream, c.Start, "\xFF\x4F\xFF\x51", 4); }
bool SigAVI(const TIESniffContext& c) { return IsAVIStream(c.Stream); }
bool SigDCX(const TIESniffContext& c) { return StartsWith(c.Stream, c.Start, "\xB1\x68\xDE\x3A", 4); }
bool SigWMF(const TIESniffContext& c) { return StartsWith(c.Stream, c.Start, "\xD7\xCD\xC6\x9A", 4); }
bool SigEMF(const TIESniffContext& c) {
  return StartsWith(c.Stream, c.Start, "\x01\0\0\0", 4) && StartsWith(c.Stream, c.Start + 40, " EMF", 4);
}
bool SigPSD(const TIESniffContext& c) { return StartsWith(c.Stream, c.Start, "8BPS", 4); }
// A start of image within the first 150 bytes.
bool ScanJPEG(const TIESniffContext& c) { return JpegFindSOI(c.Stream, true) >= 0; }

// A TIFF that is not a camera's raw file (those are the camera-raw row's).
bool IsPlainTIFFStream(TStream& stream) { return IsTIFFStream(stream) && !IsTIFFCameraRawStream(stream); }

// ---------------------------------------------------------------- the component's operations

template <auto Op>
void FileOp(TVovidErIO& io, const std::string& fileName) {
  (io.*Op)(fileName);
}
template <auto Op>
void StreamOp(TVovidErIO& io, TStream& stream) {
  (io.*Op)(stream);
}
template <int32_t Id>
void LoadVectorFile(TVovidErIO& io, const std::string& fileName) {
  io.LoadFromFileVector(fileName, Id);
}
template <int32_t Id>
void LoadVectorStream(TVovidErIO& io, TStream& stream) {
  io.LoadFromStreamVector(stream, Id);
}
void ImportMetafileFile(TVovidErIO& io, const std::string& fileName) { io.ImportMetafile(fileName, -1, -1, true); }
void ImportMetafileStream(TVovidErIO& io, TStream& stream) { io.ImportMetafile(stream, -1, -1, true); }

using IO = TVovidErIO;

// ---------------------------------------------------------------- the table

// One row per format, ordered by the strength of its magic: distinctive
// signatures first, weak tests last. The sniffer tries the rows in this
// order (the library's own stream headers and the signatures, then the scans,
// the program's formats and the guesses) and the first match wins, so formats
// whose tests overlap (TIFF and camera raw, a JPEG marker inside another
// format's first bytes) are told apart by this order alone: it is part of the
// file formats' contract and must not be re-sorted. The registry's order and
// SaveToFile's are columns of their own (Registered, SaveOrder).
// A row names only the fields its format has; GCC 12 warns of those it leaves
// out, which are meant to be value-initialised.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#endif
constexpr TIEFormatRow kFormats[] = {
    {.Id = ioJPEG, .Name = "JPEG Bitmap", .Extensions = "JPG;JPEG;JPE;JIF", .Registered = 3,
     .CanRead = true, .CanWrite = true, .PreviewPages = ppJPEG,
     .StreamHeader = "JFIF", .Strength = isnScan, .Signature = &ScanJPEG,
     .ReadParams = &ReadJPEGParams,
     .LoadFile = &FileOp<&IO::LoadFromFileJpeg>, .LoadStream = &StreamOp<&IO::LoadFromStreamJpeg>,
     .SaveFile = &FileOp<&IO::SaveToFileJpeg>, .SaveStream = &StreamOp<&IO::SaveToStreamJpeg>,
     .SaveExtensions = ".jpg;.jpeg;.jpe;.jif;", .SaveOrder = 1},
    {.Id = ioGIF, .Name = "CompuServe Bitmap", .Extensions = "GIF", .Registered = 2,
     .CanRead = true, .CanWrite = true, .PreviewPages = ppGIF,
     .MinSize = 13, .Signature = &SigGIF,
     .Reader = &ReadGIFBuiltin, .Writer = &WriteGIFBuiltin, .Frames = &OpenGIFFrames,
     .LoadFile = &FileOp<&IO::LoadFromFileGIF>, .LoadStream = &StreamOp<&IO::LoadFromStreamGIF>,
     .SaveFile = &FileOp<&IO::SaveToFileGIF>, .SaveStream = &StreamOp<&IO::SaveToStreamGIF>,
     .SaveExtensions = ".gif;", .SaveOrder = 6},
    {.Id = ioPCX, .Name = "PaintBrush", .Extensions = "PCX", .Registered = 4,
     .CanRead = true, .CanWrite = true, .PreviewPages = ppPCX,
     .StreamHeader = "PCX2", .Signature = &SigPCX,
     .Reader = &ReadPCXBuiltin, .Writer = &WritePCXBuiltin,
     .LoadFile = &FileOp<&IO::LoadFromFilePCX>, .LoadStream = &StreamOp<&IO::LoadFromStreamPCX>,
     .SaveFile = &FileOp<&IO::SaveToFilePCX>, .SaveStream = &StreamOp<&IO::SaveToStreamPCX>,
     .SaveExtensions = ".pcx;", .SaveOrder = 4,
     .Load = {.Wrapper = true, .Body = ilbPCX}, .Save = {.Convert = iec24RGB}},
    {.Id = ioBMP, .Name = "Windows Bitmap", .Extensions = "BMP;DIB;RLE", .Registered = 5,
     .CanRead = true, .CanWrite = true, .PreviewPages = ppBMP,
     .MinSize = 14, .Signature = &SigBMP,
     .Reader = &ReadBMPBuiltin, .Writer = &WriteBMPBuiltin,
     .LoadFile = &FileOp<&IO::LoadFromFileBMP>, .LoadStream = &StreamOp<&IO::LoadFromStreamBMP>,
     .SaveFile = &FileOp<&IO::SaveToFileBMP>, .SaveStream = &StreamOp<&IO::SaveToStreamBMP>,
     .SaveExtensions = ".bmp;.dib;.rle;", .SaveOrder = 9,
     .Load = {.Wrapper = true, .Mask = true, .BMPAlpha = true}, .Save = {.Body = isbBMP}},
    // Only where the HD Photo helper program is there.
    {.Id = ioHDP, .Name = "Microsoft HD Photo", .Extensions = "WDP;HDP", .Registered = 26,
     .CanRead = true, .CanWrite = true, .Available = &IEWICAvailable,
     .Signature = &SigHDPhoto, .ContentTest = &IsHDPhotoStream,
     .Reader = &ReadHDPBuiltin, .Writer = &WriteHDPBuiltin,
     .LoadFile = &FileOp<&IO::LoadFromFileHDP>, .LoadStream = &StreamOp<&IO::LoadFromStreamHDP>,
     .SaveFile = &FileOp<&IO::SaveToFileHDP>, .SaveStream = &StreamOp<&IO::SaveToStreamHDP>,
     .SaveExtensions = ".hdp;.wdp;", .SaveOrder = 17,
     // HD Photo has no palette: a palette picture keeps its colours as 24-bit.
     .Load = {.Wrapper = true}, .Save = {.Shape = issWrapperAbort, .Convert = iecUnlaid}},
    {.Id = ioTIFF, .Name = "TIFF Bitmap", .Extensions = "TIF;TIFF;FAX;G3N;G3F;XIF", .Registered = 1,
     .CanRead = true, .CanWrite = true, .PreviewPages = ppTIFF,
     .StreamHeader = "TIFF", .Signature = &SigTIFF, .ContentTest = &IsPlainTIFFStream,
     .Reader = &ReadTIFFBuiltin, .Writer = &WriteTIFFBuiltin,
     .LoadFile = &FileOp<&IO::LoadFromFileTIFF>, .LoadStream = &StreamOp<&IO::LoadFromStreamTIFF>,
     .SaveFile = &FileOp<&IO::SaveToFileTIFF>, .SaveStream = &StreamOp<&IO::SaveToStreamTIFF>,
     .SaveExtensions = ".tif;.tiff;.fax;.g3f;.g3n;", .SaveOrder = 7,
     .Load = {.Wrapper = true, .Body = ilbTIFF, .Mask = true}},
    {.Id = ioPNG, .Name = "Portable Network Graphics", .Extensions = "PNG", .Registered = 9,
     .CanRead = true, .CanWrite = true, .PreviewPages = ppPNG,
     .MinSize = 8, .Signature = &SigPNG, .ContentTest = &IsPNGStream,
     .Reader = &ReadPNGBuiltin, .Writer = &WritePNGBuiltin,
     .LoadFile = &FileOp<&IO::LoadFromFilePNG>, .LoadStream = &StreamOp<&IO::LoadFromStreamPNG>,
     .SaveFile = &FileOp<&IO::SaveToFilePNG>, .SaveStream = &StreamOp<&IO::SaveToStreamPNG>,
     .SaveExtensions = ".png;", .SaveOrder = 8,
     .Load = {.Body = ilbPNG}, .Save = {.Body = isbMask}},
    {.Id = ioDICOM, .Name = "DICOM Bitmap", .Extensions = "DCM;DIC;DICOM;V2", .Registered = 10,
     .CanRead = true,
     .Signature = &SigDICOM, .ContentTest = &IsDICOMStream,
     .Reader = &ReadDICOMBuiltin,
     .LoadFile = &FileOp<&IO::LoadFromFileDICOM>, .LoadStream = &StreamOp<&IO::LoadFromStreamDICOM>,
     .Load = {.DefaultDpi = false, .AdjustDpi = false, .ViewDpi = false}},
    {.Id = ioICO, .Name = "Windows Icon", .Extensions = "ICO", .Registered = 7,
     .CanRead = true, .CanWrite = true,
     .Signature = &SigICO, .ContentTest = &IsICOStream,
     .Reader = &ReadIconBuiltin<&ReadICOStream>, .Writer = &WriteICOBuiltin,
     .LoadFile = &FileOp<&IO::LoadFromFileICO>, .LoadStream = &StreamOp<&IO::LoadFromStreamICO>,
     .SaveFile = &FileOp<&IO::SaveToFileICO>, .SaveStream = &StreamOp<&IO::SaveToStreamICO>,
     .SaveExtensions = ".ico;", .SaveOrder = 12,
     .Load = {.Mask = true}, .Save = {.Convert = iec24RGB, .Body = isbICO}},
    {.Id = ioCUR, .Name = "Windows Cursor", .Extensions = "CUR", .Registered = 8,
     .CanRead = true,
     .Signature = &SigCUR, .ContentTest = &IsCURStream,
     .Reader = &ReadIconBuiltin<&ReadCURStream>,
     .LoadFile = &FileOp<&IO::LoadFromFileCUR>, .LoadStream = &StreamOp<&IO::LoadFromStreamCUR>,
     .Load = {.Mask = true}},
    {.Id = ioTGA, .Name = "Targa Bitmap", .Extensions = "TGA;TARGA;VDA;ICB;VST;PIX", .Registered = 13,
     .CanRead = true, .CanWrite = true, .PreviewPages = ppTGA,
     .ContentTest = &IsTGAStream,
     .Reader = &ReadTGABuiltin, .Writer = &WriteTGABuiltin,
     .LoadFile = &FileOp<&IO::LoadFromFileTGA>, .LoadStream = &StreamOp<&IO::LoadFromStreamTGA>,
     .SaveFile = &FileOp<&IO::SaveToFileTGA>, .SaveStream = &StreamOp<&IO::SaveToStreamTGA>,
     .SaveExtensions = ".tga;.targa;.vda;.icb;.vst;.win;", .SaveOrder = 10,
     .Load = {.Mask = true}, .StreamLoad = {.Mask = true, .ViewDpi = false},
     .Save = {.Convert = iec24RGB, .Body = isbMask}},
    {.Id = ioPXM, .Name = "Portable Pixmap, GrayMap, BitMap", .Extensions = "PXM;PPM;PGM;PBM;PNM", .Registered = 14,
     .CanRead = true, .CanWrite = true,
     .Signature = &SigPXM, .ContentTest = &IsPXMStream,
     .Reader = &ReadPXMBuiltin, .Writer = &WritePXMBuiltin,
     .LoadFile = &FileOp<&IO::LoadFromFilePXM>, .LoadStream = &StreamOp<&IO::LoadFromStreamPXM>,
     .SaveFile = &FileOp<&IO::SaveToFilePXM>, .SaveStream = &StreamOp<&IO::SaveToStreamPXM>,
     .SaveExtensions = ".pxm;.pbm;.pgm;.ppm;.pnm;", .SaveOrder = 11,
     .Load = {.ViewDpi = false}, .Save = {.Convert = iec24RGB48}, .StreamSave = {.Convert = iec24RGB}},
    {.Id = ioJP2, .Name = "JPEG2000", .Extensions = "JP2;JPF;JPH", .Registered = 16,
     .CanRead = true, .CanWrite = true, .PreviewPages = ppJ2000,
     .Signature = &SigJP2, .ContentTest = &IsJP2Stream,
     .Reader = &ReadJ2000Builtin, .Writer = &WriteJ2000Builtin,
     .LoadFile = &FileOp<&IO::LoadFromFileJP2>, .LoadStream = &StreamOp<&IO::LoadFromStreamJP2>,
     .SaveFile = &FileOp<&IO::SaveToFileJP2>, .SaveStream = &StreamOp<&IO::SaveToStreamJP2>,
     .SaveExtensions = ".jp2;.jpf;", .SaveOrder = 2,
     .Save = {.Convert = iec24RGB}},
    {.Id = ioJ2K, .Name = "JPEG2000 Code Stream", .Extensions = "J2K;JPC;J2C;JHC", .Registered = 17,
     .CanRead = true, .CanWrite = true, .PreviewPages = ppJ2000,
     .Signature = &SigJ2K, .ContentTest = &IsJ2KStream,
     .Reader = &ReadJ2000Builtin, .Writer = &WriteJ2000Builtin,
     .LoadFile = &FileOp<&IO::LoadFromFileJ2K>, .LoadStream = &StreamOp<&IO::LoadFromStreamJ2K>,
     .SaveFile = &FileOp<&IO::SaveToFileJ2K>, .SaveStream = &StreamOp<&IO::SaveToStreamJ2K>,
     .SaveExtensions = ".j2k;.jpc;.j2c;", .SaveOrder = 3,
     .Save = {.Convert = iec24RGB, .Body = isbJ2K}},
    // Video files: known by content only, and opened by LoadFromFile's own branch.
    {.Id = ioAVI, .Signature = &SigAVI},
    {.Id = ioDCX, .Name = "Multipage PCX", .Extensions = "DCX", .Registered = 20,
     .CanRead = true, .CanWrite = true,
     .Signature = &SigDCX, .ContentTest = &IsDCXStream,
     .Reader = &ReadDCXBuiltin, .Writer = &WriteDCXBuiltin,
     .LoadFile = &FileOp<&IO::LoadFromFileDCX>, .LoadStream = &StreamOp<&IO::LoadFromStreamDCX>,
     .SaveFile = &FileOp<&IO::SaveToFileDCX>, .SaveStream = &StreamOp<&IO::SaveToStreamDCX>,
     .SaveExtensions = ".dcx;", .SaveOrder = 5,
     .Load = {.Wrapper = true}},
    // The metafiles are imported, not read by a codec; a stream of one loads
    // by its content only.
    {.Id = ioWMF, .Name = "Windows Metafile", .Extensions = "WMF", .Registered = 11,
     .CanRead = true,
     .Signature = &SigWMF, .ContentTest = &IsWMFStream,
     .ReadParams = &ReadMetafileParams,
     .LoadFile = &ImportMetafileFile, .LoadStream = &ImportMetafileStream, .StreamByFormat = false},
    {.Id = ioEMF, .Name = "Enhanced Windows Metafile", .Extensions = "EMF", .Registered = 12,
     .CanRead = true,
     .Signature = &SigEMF, .ContentTest = &IsEMFStream,
     .ReadParams = &ReadMetafileParams,
     .LoadFile = &ImportMetafileFile, .LoadStream = &ImportMetafileStream, .StreamByFormat = false},
    {.Id = ioPSD, .Name = "Photoshop PSD", .Extensions = "PSD", .Registered = 22,
     .CanRead = true, .CanWrite = true,
     .Signature = &SigPSD, .ContentTest = &IsPSDStream,
     .Reader = &ReadPSDBuiltin, .Writer = &WritePSDBuiltin,
     .LoadFile = &FileOp<&IO::LoadFromFilePSD>, .LoadStream = &StreamOp<&IO::LoadFromStreamPSD>,
     .SaveFile = &FileOp<&IO::SaveToFilePSD>, .SaveStream = &StreamOp<&IO::SaveToStreamPSD>,
     .SaveExtensions = ".psd;", .SaveOrder = 16,
     .Load = {.Wrapper = true, .Body = ilbPSD}, .Save = {.Shape = issWrapperAbort, .Body = isbPSD}},
    // The vector and layer streams: their tests are installed by the vector
    // unit (objects, both) and the view unit (layers), which read them too.
    {.Id = ioIEV, .Name = "Vectorial objects", .Extensions = "IEV", .Registered = 23,
     .CanRead = true, .CanWrite = true,
     .LoadFile = &LoadVectorFile<ioIEV>, .LoadStream = &LoadVectorStream<ioIEV>},
    {.Id = ioLYR, .Name = "Layers", .Extensions = "LYR", .Registered = 24,
     .CanRead = true, .CanWrite = true,
     .LoadFile = &LoadVectorFile<ioLYR>, .LoadStream = &LoadVectorStream<ioLYR>},
    {.Id = ioALL, .Name = "Layers and objects", .Extensions = "ALL", .Registered = 25,
     .CanRead = true, .CanWrite = true,
     .LoadFile = &LoadVectorFile<ioALL>, .LoadStream = &LoadVectorStream<ioALL>},
    // Formats without a test of their own.
    {.Id = ioWBMP, .Name = "Wireless Bitmap", .Extensions = "WBMP", .Registered = 15,
     .CanRead = true, .CanWrite = true,
     .Reader = &ReadWBMPBuiltin, .Writer = &WriteWBMPBuiltin,
     .LoadFile = &FileOp<&IO::LoadFromFileWBMP>, .LoadStream = &StreamOp<&IO::LoadFromStreamWBMP>,
     .StreamByContent = false,
     .SaveFile = &FileOp<&IO::SaveToFileWBMP>, .SaveStream = &StreamOp<&IO::SaveToStreamWBMP>,
     .SaveExtensions = ".wbmp;", .SaveOrder = 13,
     .Load = {.AdjustDpi = false, .ViewDpi = false}, .Save = {.Convert = iec24RGB}},
    // Pixels in the layout of a bitmap the caller sized: loaded only by its id.
    {.Id = ioBMPRAW, .Name = "Raw Bitmap", .Extensions = "", .Registered = 6,
     .CanRead = true, .CanWrite = true,
     .Reader = &ReadRawPixelsBuiltin,
     .LoadFile = &FileOp<&IO::LoadFromFileRawBitmap>, .LoadStream = &StreamOp<&IO::LoadFromStreamRawBitmap>,
     .FileByExtension = false, .StreamByContent = false,
     .Load = {.Wrapper = true, .DefaultDpi = false, .AdjustDpi = false, .ViewDpi = false}},
    {.Id = ioPS, .Name = "PostScript Level 2", .Extensions = "PS;EPS", .Registered = 18,
     .CanWrite = true,
     .Writer = &WritePSBuiltin,
     .SaveFile = &FileOp<&IO::SaveToFilePS>, .SaveStream = &StreamOp<&IO::SaveToStreamPS>,
     .SaveExtensions = ".ps;.eps;", .SaveOrder = 14,
     .Save = {.Shape = issWrapper, .Convert = iec24RGB}},
    {.Id = ioPDF, .Name = "Adobe PDF", .Extensions = "PDF", .Registered = 19,
     .CanWrite = true,
     .Writer = &WritePDFBuiltin,
     .SaveFile = &FileOp<&IO::SaveToFilePDF>, .SaveStream = &StreamOp<&IO::SaveToStreamPDF>,
     .SaveExtensions = ".pdf;", .SaveOrder = 15,
     .Save = {.Shape = issWrapper, .Convert = iec24RGB}},
    // The last guess: LibRaw tries the stream.
    {.Id = ioRAW, .Name = "Camera RAW", .Extensions = "CRW;CR2;NEF;RAW;PEF;RAF;X3F;BAY;ORF;SRF;MRW;DCR;SR2",
     .Registered = 21, .CanRead = true,
     .Strength = isnGuess, .ContentTest = &IsCameraRawStream,
     .Reader = &ReadCameraRawBuiltin,
     .LoadFile = &FileOp<&IO::LoadFromFileRAW>, .LoadStream = &StreamOp<&IO::LoadFromStreamRAW>,
     .Load = {.Wrapper = true}},
};
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

// ---------------------------------------------------------------- what the table promises

// Each id has one row.
consteval bool IdsAreUnique() {
  for (size_t i = 0; i < std::size(kFormats); ++i)
    for (size_t j = i + 1; j < std::size(kFormats); ++j)
      if (kFormats[i].Id == kFormats[j].Id) return false;
  return true;
}
static_assert(IdsAreUnique(), "a file-type id has more than one row");

// The places of an order are 1, 2, ... without gaps or ties.
consteval bool PlacesAreASequence(int32_t TIEFormatRow::*place) {
  size_t count = 0;
  for (const TIEFormatRow& row : kFormats)
    if (row.*place > 0) ++count;
  for (size_t n = 1; n <= count; ++n) {
    size_t holders = 0;
    for (const TIEFormatRow& row : kFormats)
      if (row.*place == int32_t(n)) ++holders;
    if (holders != 1) return false;
  }
  return true;
}
static_assert(PlacesAreASequence(&TIEFormatRow::Registered), "the registry's places are not 1, 2, ...");
static_assert(PlacesAreASequence(&TIEFormatRow::SaveOrder), "SaveToFile's places are not 1, 2, ...");

// A registry entry has a name; a place in SaveToFile's order has an operation.
consteval bool PlacesHaveWhatTheyNeed() {
  for (const TIEFormatRow& row : kFormats) {
    if (row.Registered > 0 && !row.Name) return false;
    if (row.SaveOrder > 0 && (!row.SaveFile || row.SaveExtensions[0] == 0)) return false;
  }
  return true;
}
static_assert(PlacesHaveWhatTheyNeed(), "a row with a place lacks its name or its operation");

}  // namespace

std::span<const TIEFormatRow> IEFormatTable() { return kFormats; }
