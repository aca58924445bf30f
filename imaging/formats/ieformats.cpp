#include "imaging/formats/ieformats.h"

#include <memory>

#include "imaging/core/iebits.h"
#include "imaging/core/ieinit.h"
#include "imaging/core/iemask.h"
#include "imaging/formats/bmpfilt.h"
#include "imaging/formats/iecodec.h"
#include "imaging/formats/iedicom.h"
#include "imaging/formats/icofilt.h"
#include "imaging/formats/iepsd.h"
#include "imaging/formats/iej2000.h"
#include "imaging/formats/ieraw.h"
#include "imaging/formats/ietgafil.h"
#include "imaging/formats/pcxfilter.h"
#include "imaging/formats/pdffilter.h"
#include "imaging/formats/psfilter.h"
#include "imaging/formats/giffilter.h"
#include "imaging/formats/giflzw.h"
#include "imaging/formats/pngfilt.h"
#include "imaging/formats/pxmfilt.h"
#include "imaging/formats/tifccitt.h"
#include "imaging/formats/tiffilt.h"
#include "imaging/formats/tiflzw.h"
#include "imaging/formats/iewic.h"
#include "imaging/io/iecodectable.h"
#include "imaging/io/iedocwriters.h"
#include "imaging/io/ieioset.h"
#include "imaging/io/ieregistry.h"
#include "imaging/io/iestreamload.h"
#include "imaging/io/ioparams.h"
#include "imaging/io/vovideriocomp.h"
#include "imaging/metadata/ieexif.h"
#include "platform/vcl/graphics.h"

namespace {

// The codecs' progress record over the component's: its event and sender, and
// a plain abort flag that starts as the component's and is handed back after.
TIECodecProgress CodecProgressOf(const TIEProgressRecord& progress, bool& aborting) {
  aborting = progress.Aborting && progress.Aborting->load();
  TIECodecProgress codec;
  codec.OnProgress = progress.fOnProgress;
  codec.Sender = progress.Sender;
  codec.Aborting = &aborting;
  return codec;
}

// Runs a codec with its progress record over the component's and hands its
// abort back; true when it aborted.
template <class Run>
bool RunCodec(TIEProgressRecord& progress, Run&& run) {
  bool aborting = false;
  TIECodecProgress codec = CodecProgressOf(progress, aborting);
  run(codec);
  if (progress.Aborting && aborting) progress.Aborting->store(true);
  return aborting;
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
  bool aborting = false;
  TIECodecProgress codec = CodecProgressOf(progress, aborting);
  if (call.StreamHeader || stream.Position() == 0) {
    WriteTIFFStream(stream, false, &bitmap, params, codec);
  } else {
    TMemoryStream tiff;
    WriteTIFFStream(tiff, false, &bitmap, params, codec);
    bool error = false;
    if (!aborting) IEStreamWriteChecked(stream, error, tiff.Memory(), int32_t(tiff.Size()));
    if (error) aborting = true;
  }
  if (progress.Aborting && aborting) progress.Aborting->store(true);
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
    ReadGIFStream(stream, bitmap, call.PageCount, params, c, preview, mask, preview);
  });
  if (!preview && !aborted) call.MaskOut = std::move(mask);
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
      c.Abort();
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

}  // namespace

void IEFormatsBindLibrary() {
  IEBindLibraryUnit(ieluCCITT, &IECCITTInitialize, &IECCITTFinalize);
  IEBindLibraryUnit(ieluJ2000, &IEJ2000Initialize, &IEJ2000Finalize);
  IEIOFormatsUnit.Install = [] {
    IEBindTIFFExifBridge();
    // The library's TIFF LZW procedures; a record made from now on takes them as its defaults.
    IEDefTIFFLZWDecompress = &TIFFLZWDecode;
    IEDefTIFFLZWCompress = &TIFFLZWEncode;
    IESetContentTest(ictHDPhoto, [](TStream& s) { return IsHDPhotoStream(s); });
    IESetContentTest(ictTIFF, [](TStream& s) { return IsTIFFStream(s); });
    IESetContentTest(ictTIFFCameraRaw, [](TStream& s) { return IsTIFFCameraRawStream(s); });
    IESetContentTest(ictPNG, [](TStream& s) { return IsPNGStream(s); });
    // Every reader of a built-in format that this layer holds; the component
    // reads JPEG itself, and ids without a reader here fail as unbuilt.
    IESetBuiltinCodec(ioTIFF, {.Reader = &ReadTIFFBuiltin, .Writer = &WriteTIFFBuiltin});
    IESetBuiltinCodec(ioPNG, {.Reader = &ReadPNGBuiltin, .Writer = &WritePNGBuiltin});
    IESetBuiltinCodec(ioBMP, {.Reader = &ReadBMPBuiltin, .Writer = &WriteBMPBuiltin});
    IESetBuiltinCodec(ioPCX, {.Reader = &ReadPCXBuiltin, .Writer = &WritePCXBuiltin});
    IESetBuiltinCodec(ioDCX, {.Reader = &ReadDCXBuiltin, .Writer = &WriteDCXBuiltin});
    IESetContentTest(ictDCX, [](TStream& s) { return IsDCXStream(s); });
    IESetBuiltinCodec(ioTGA, {.Reader = &ReadTGABuiltin, .Writer = &WriteTGABuiltin});
    IESetContentTest(ictTGA, [](TStream& s) { return IsTGAStream(s); });
    // The library's GIF LZW codec, installed like TIFF's.
    IEDefGIFLZWDecompress = &GIFDecodeLZW;
    IEDefGIFLZWCompress = &GIFEncodeLZW;
    IESetBuiltinCodec(ioGIF, {.Reader = &ReadGIFBuiltin, .Writer = &WriteGIFBuiltin});
    IESetBuiltinCodec(ioICO, {.Reader = &ReadIconBuiltin<&ReadICOStream>, .Writer = &WriteICOBuiltin});
    IESetBuiltinCodec(ioCUR, {.Reader = &ReadIconBuiltin<&ReadCURStream>, .Writer = nullptr});
    IESetContentTest(ictICO, [](TStream& s) { return IsICOStream(s); });
    IESetContentTest(ictCUR, [](TStream& s) { return IsCURStream(s); });
    IESetBuiltinCodec(ioPXM, {.Reader = &ReadPXMBuiltin, .Writer = &WritePXMBuiltin});
    IESetBuiltinCodec(ioWBMP, {.Reader = &ReadWBMPBuiltin, .Writer = &WriteWBMPBuiltin});
    IESetBuiltinCodec(ioHDP, {.Reader = &ReadHDPBuiltin, .Writer = &WriteHDPBuiltin});
    IESetBuiltinCodec(ioBMPRAW, {.Reader = &ReadRawPixelsBuiltin, .Writer = nullptr});
    IESetContentTest(ictPXM, [](TStream& s) { return IsPXMStream(s); });
    IESetContentTest(ictWMF, [](TStream& s) { return IsWMFStream(s); });
    IESetContentTest(ictEMF, [](TStream& s) { return IsEMFStream(s); });
    IESetBuiltinCodec(ioPSD, {.Reader = &ReadPSDBuiltin, .Writer = &WritePSDBuiltin});
    IESetContentTest(ictPSD, [](TStream& s) { return IsPSDStream(s); });
    IESetBuiltinCodec(ioJP2, {.Reader = &ReadJ2000Builtin, .Writer = &WriteJ2000Builtin});
    IESetBuiltinCodec(ioJ2K, {.Reader = &ReadJ2000Builtin, .Writer = &WriteJ2000Builtin});
    IESetContentTest(ictJP2, [](TStream& s) { return IsJP2Stream(s); });
    IESetContentTest(ictJ2K, [](TStream& s) { return IsJ2KStream(s); });
    IESetBuiltinCodec(ioDICOM, {.Reader = &ReadDICOMBuiltin, .Writer = nullptr});
    IESetContentTest(ictDICOM, [](TStream& s) { return IsDICOMStream(s); });
    IESetBuiltinCodec(ioRAW, {.Reader = &ReadCameraRawBuiltin, .Writer = nullptr});
    IESetContentTest(ictCameraRaw, [](TStream& s) { return IsCameraRawStream(s); });
    IESetBuiltinCodec(ioPS, {.Reader = nullptr, .Writer = &WritePSBuiltin});
    IESetBuiltinCodec(ioPDF, {.Reader = nullptr, .Writer = &WritePDFBuiltin});
    IEDocumentClosers = {.ClosePS = &ClosePSFile, .ClosePDF = &ClosePDFFile};
  };
  IEIOFormatsUnit.Remove = [] {
    IESetBuiltinCodec(ioTIFF, {});
    IEDefTIFFLZWDecompress = nullptr;
    IEDefTIFFLZWCompress = nullptr;
    IESetBuiltinCodec(ioPNG, {});
    IESetBuiltinCodec(ioBMP, {});
    IESetContentTest(ictPNG, {});
    IESetBuiltinCodec(ioPCX, {});
    IESetBuiltinCodec(ioDCX, {});
    IESetContentTest(ictDCX, {});
    IESetBuiltinCodec(ioTGA, {});
    IESetContentTest(ictTGA, {});
    IESetBuiltinCodec(ioGIF, {});
    IEDefGIFLZWDecompress = nullptr;
    IEDefGIFLZWCompress = nullptr;
    IESetBuiltinCodec(ioPSD, {});
    IESetContentTest(ictPSD, {});
    IESetBuiltinCodec(ioJP2, {});
    IESetBuiltinCodec(ioJ2K, {});
    IESetContentTest(ictJP2, {});
    IESetContentTest(ictJ2K, {});
    IESetBuiltinCodec(ioDICOM, {});
    IESetContentTest(ictDICOM, {});
    IESetBuiltinCodec(ioRAW, {});
    IESetContentTest(ictCameraRaw, {});
    IESetBuiltinCodec(ioPS, {});
    IESetBuiltinCodec(ioPDF, {});
    IEDocumentClosers = {};
    IEExifTIFFBridge = {};
    IESetContentTest(ictHDPhoto, {});
    IESetContentTest(ictTIFF, {});
    IESetContentTest(ictTIFFCameraRaw, {});
    IESetBuiltinCodec(ioICO, {});
    IESetBuiltinCodec(ioCUR, {});
    IESetContentTest(ictICO, {});
    IESetContentTest(ictCUR, {});
    IESetBuiltinCodec(ioPXM, {});
    IESetBuiltinCodec(ioWBMP, {});
    IESetBuiltinCodec(ioHDP, {});
    IESetBuiltinCodec(ioBMPRAW, {});
    IESetContentTest(ictPXM, {});
    IESetContentTest(ictWMF, {});
    IESetContentTest(ictEMF, {});
  };
}
