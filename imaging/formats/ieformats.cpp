#include "imaging/formats/ieformats.h"

#include <memory>

#include "imaging/core/ieinit.h"
#include "imaging/core/iemask.h"
#include "imaging/formats/iecodec.h"
#include "imaging/formats/giffilter.h"
#include "imaging/formats/giflzw.h"
#include "imaging/formats/pngfilt.h"
#include "imaging/formats/tifccitt.h"
#include "imaging/formats/tiffilt.h"
#include "imaging/formats/tiflzw.h"
#include "imaging/io/iecodectable.h"
#include "imaging/io/ieioset.h"
#include "imaging/io/ieregistry.h"
#include "imaging/io/iestreamload.h"
#include "imaging/io/ioparams.h"
#include "imaging/io/vovideriocomp.h"
#include "imaging/metadata/ieexif.h"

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

// The TIFF row's reader: page TIFFImageIndex, handing back its transparency
// mask and the file's page count; a missing resolution becomes 300 for the
// parameters-only reads too.
void ReadTIFFBuiltin(TStream& stream, TIEBitmap& bitmap, TIOParamsVals& params, bool preview,
                     TIEProgressRecord& progress, TIECodecCall& call) {
  bool aborting = false;
  TIECodecProgress codec = CodecProgressOf(progress, aborting);
  TIEMask* rawMask = nullptr;
  ReadTIFFStream(&bitmap, stream, call.PageCount, params, codec, preview, rawMask, !call.StreamHeader, false, false,
                 false);
  std::unique_ptr<TIEMask> mask(rawMask);
  if (progress.Aborting && aborting) progress.Aborting->store(true);
  if (params.OwnerIO) params.OwnerIO->ApplyDefaultDpi();
  if (!preview && !aborting) call.MaskOut = std::move(mask);
}

// The PNG reader fills the alpha channel itself.
void ReadPNGBuiltin(TStream& stream, TIEBitmap& bitmap, TIOParamsVals& params, bool preview,
                    TIEProgressRecord& progress, TIECodecCall&) {
  bool aborting = false;
  TIECodecProgress codec = CodecProgressOf(progress, aborting);
  ReadPNGStream(stream, bitmap, params, preview, codec);
  if (progress.Aborting && aborting) progress.Aborting->store(true);
}

// The GIF row: frame GIFImageIndex with its transparency mask, and the frame count.
void ReadGIFBuiltin(TStream& stream, TIEBitmap& bitmap, TIOParamsVals& params, bool preview,
                    TIEProgressRecord& progress, TIECodecCall& call) {
  bool aborting = false;
  TIECodecProgress codec = CodecProgressOf(progress, aborting);
  std::unique_ptr<TIEMask> mask;
  ReadGIFStream(stream, bitmap, call.PageCount, params, codec, preview, mask, preview);
  if (progress.Aborting && aborting) progress.Aborting->store(true);
  if (!preview && !aborting) call.MaskOut = std::move(mask);
}

void WriteGIFBuiltin(TStream& stream, TIEBitmap& bitmap, TIOParamsVals& params, TIEProgressRecord& progress,
                     TIECodecCall&) {
  bool aborting = false;
  TIECodecProgress codec = CodecProgressOf(progress, aborting);
  WriteGIFStream(stream, bitmap, params, codec);
  if (progress.Aborting && aborting) progress.Aborting->store(true);
}

}  // namespace

void IEFormatsBindLibrary() {
  IEBindLibraryUnit(ieluCCITT, &IECCITTInitialize, &IECCITTFinalize);
  IEIOFormatsUnit.Install = [] {
    IEBindTIFFExifBridge();
    // The library's TIFF LZW procedures; a record made from now on takes them as its defaults.
    IEDefTIFFLZWDecompress = &TIFFLZWDecode;
    IEDefTIFFLZWCompress = &TIFFLZWEncode;
    IETIFFLZWDecode = &TIFFLZWDecode;
    IESetContentTest(ictTIFF, [](TStream& s) { return IsTIFFStream(s); });
    IESetContentTest(ictTIFFCameraRaw, [](TStream& s) { return IsTIFFCameraRawStream(s); });
    IESetContentTest(ictPNG, [](TStream& s) { return IsPNGStream(s); });
    // Every reader of a built-in format that this layer holds; the component
    // reads JPEG itself, and ids without a reader here fail as unbuilt.
    IESetBuiltinCodec(ioTIFF, {.Reader = &ReadTIFFBuiltin, .Writer = {}});
    IESetBuiltinCodec(ioPNG, {.Reader = &ReadPNGBuiltin, .Writer = {}});
    // The library's GIF LZW codec, installed like TIFF's.
    IEDefGIFLZWDecompress = &GIFDecodeLZW;
    IEDefGIFLZWCompress = &GIFEncodeLZW;
    IESetBuiltinCodec(ioGIF, {.Reader = &ReadGIFBuiltin, .Writer = &WriteGIFBuiltin});
  };
  IEIOFormatsUnit.Remove = [] {
    IESetBuiltinCodec(ioTIFF, {});
    IEDefTIFFLZWDecompress = nullptr;
    IEDefTIFFLZWCompress = nullptr;
    IETIFFLZWDecode = nullptr;
    IESetBuiltinCodec(ioPNG, {});
    IESetContentTest(ictPNG, {});
    IESetBuiltinCodec(ioGIF, {});
    IEDefGIFLZWDecompress = nullptr;
    IEDefGIFLZWCompress = nullptr;
    IEExifTIFFBridge = {};
    IESetContentTest(ictTIFF, {});
    IESetContentTest(ictTIFFCameraRaw, {});
  };
}
