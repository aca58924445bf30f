#include "imaging/formats/ieformats.h"

#include "imaging/core/ieinit.h"
#include "imaging/formats/giflzw.h"
#include "imaging/formats/iej2000.h"
#include "imaging/formats/ieformattable.h"
#include "imaging/formats/pdffilter.h"
#include "imaging/formats/psfilter.h"
#include "imaging/formats/tifccitt.h"
#include "imaging/formats/tiffilt.h"
#include "imaging/formats/tiflzw.h"
#include "imaging/io/iedocwriters.h"
#include "imaging/io/ieioset.h"
#include "imaging/io/ioparams.h"
#include "imaging/metadata/ieexif.h"

void IEFormatsBindLibrary() {
  IEBindLibraryUnit(ieluCCITT, &IECCITTInitialize, &IECCITTFinalize);
  IEBindLibraryUnit(ieluJ2000, &IEJ2000Initialize, &IEJ2000Finalize);
  IEIOFormatsUnit.Table = IEFormatTable();
  IEIOFormatsUnit.Install = [] {
    IEBindTIFFExifBridge();
    // The library's LZW codecs; a record made from now on takes them as its defaults.
    IEDefTIFFLZWDecompress = &TIFFLZWDecode;
    IEDefTIFFLZWCompress = &TIFFLZWEncode;
    IEDefGIFLZWDecompress = &GIFDecodeLZW;
    IEDefGIFLZWCompress = &GIFEncodeLZW;
    // Every row's reader, writer and content test; the component reads JPEG
    // itself, and ids without a reader here fail as unbuilt.
    IEInstallFormatRows();
    IEDocumentClosers = {.ClosePS = &ClosePSFile, .ClosePDF = &ClosePDFFile};
  };
  IEIOFormatsUnit.Remove = [] {
    IERemoveFormatRows();
    IEDefTIFFLZWDecompress = nullptr;
    IEDefTIFFLZWCompress = nullptr;
    IEDefGIFLZWDecompress = nullptr;
    IEDefGIFLZWCompress = nullptr;
    IEDocumentClosers = {};
    IEExifTIFFBridge = {};
  };
}
