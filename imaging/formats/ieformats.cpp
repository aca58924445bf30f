#include "imaging/formats/ieformats.h"

#include <memory>

#include "imaging/core/iebits.h"
#include "imaging/core/ieinit.h"
#include "imaging/core/iemask.h"
#include "imaging/formats/iecodec.h"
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
  bool aborting = false;
  TIECodecProgress codec = CodecProgressOf(progress, aborting);
  ReadPNGStream(stream, bitmap, params, preview, codec);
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
    IESetContentTest(ictTIFF, [](TStream& s) { return IsTIFFStream(s); });
    IESetContentTest(ictTIFFCameraRaw, [](TStream& s) { return IsTIFFCameraRawStream(s); });
    IESetContentTest(ictPNG, [](TStream& s) { return IsPNGStream(s); });
    // Every reader of a built-in format that this layer holds; the component
    // reads JPEG itself, and ids without a reader here fail as unbuilt.
    IESetBuiltinCodec(ioTIFF, {.Reader = &ReadTIFFBuiltin, .Writer = &WriteTIFFBuiltin});
    IESetBuiltinCodec(ioPNG, {.Reader = &ReadPNGBuiltin, .Writer = {}});
  };
  IEIOFormatsUnit.Remove = [] {
    IESetBuiltinCodec(ioTIFF, {});
    IEDefTIFFLZWDecompress = nullptr;
    IEDefTIFFLZWCompress = nullptr;
    IESetBuiltinCodec(ioPNG, {});
    IESetContentTest(ictPNG, {});
    IEExifTIFFBridge = {};
    IESetContentTest(ictTIFF, {});
    IESetContentTest(ictTIFFCameraRaw, {});
  };
}
