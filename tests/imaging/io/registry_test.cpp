/*
 * Checks the table of file formats and what starting and stopping the library does to it and to
 * the global defaults. The first four tests look up, list, add and remove entries while holding a
 * RegistryScope. The last three call IEFinalize and IEInitialize themselves: they require an
 * initialize count of 1 on entry, and bring the library up again so that later tests find it
 * running.
 */
#include "imaging/io/ieregistry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "imaging/core/ieconvert.h"
#include "imaging/core/ieinit.h"
#include "imaging/formats/giflzw.h"
#include "imaging/formats/tiflzw.h"
#include "imaging/io/ieioset.h"
#include "imaging/io/ioparams.h"
#include "tests/imaging/io/ioc_testjpeg.h"

namespace {

// Makes an entry with a reader and no writer, so CanRead is true and CanWrite false. Its content
// test refuses every stream, which leaves id and extension as the ways to find it. IsBuiltIn is
// not set here and is expected to stay false.
std::unique_ptr<TIEFileFormatInfo> ViewerFormat(int32_t id, const char* name, const char* ext) {
  auto e = std::make_unique<TIEFileFormatInfo>();
  e->FileType = id;
  e->FormatName = name;
  e->ExtensionList = ext;
  e->PreviewPages = ppJPEG;
  e->StreamReader = [](TStream&, TIEBitmap&, TIOParamsVals&, bool, TIEProgressRecord&) {};
  e->ContentTest = [](TStream&, int32_t) { return false; };
  return e;
}

TEST(Registry, BuiltinEntriesInRegistrationOrder) {
  ioctest::RegistryScope registry;
  // HD Photo comes last, and only when the imaging component (jxrlib) loads.
  std::vector<int32_t> ids = {1, 2, 3, 4, 5, 21, 6, 7, 8, 28, 9, 10, 11, 12, 16, 13, 14, 17, 18, 19, 20, 24, 25, 26, 27};
  // The expectation follows the machine, so the test holds with or without the component.
  if (IEWICAvailable()) ids.push_back(ioHDP);
  // Stops the test on a mismatch, because the loop below indexes the registry by the size of this
  // list.
  ASSERT_EQ(IEFileFormatCount(), int32_t(ids.size()));
  for (size_t i = 0; i < ids.size(); ++i) {
    TIEFileFormatInfo* e = IEFileFormatAt(int32_t(i));
    EXPECT_EQ(e->FileType, ids[i]) << "position " << i;
    EXPECT_TRUE(e->IsBuiltIn);
  }
  EXPECT_EQ(IEFileFormatFindById(ioHDP) != nullptr, IEWICAvailable());
  EXPECT_EQ(IEFileFormatFindByExt("hdp") != nullptr, IEWICAvailable());
  // An id constant can exist without a registry entry; the lookup then gives null.
  EXPECT_EQ(IEFileFormatFindById(ioAVI), nullptr);

  struct Capability {
    int32_t id;
    bool read, write;
    uint16_t pages;
  };
  // A sample that covers formats that read and write, only read, or only write. A format without
  // preview pages has 0.
  for (const Capability& c : std::vector<Capability>{
           {ioJPEG, true, true, ppJPEG}, {ioCUR, true, false, 0}, {ioPS, false, true, 0}, {ioPDF, false, true, 0},
           {ioRAW, true, false, 0}, {ioJ2K, true, true, ppJ2000}, {ioTGA, true, true, ppTGA}}) {
    TIEFileFormatInfo* e = IEFileFormatFindById(c.id);
    ASSERT_NE(e, nullptr) << c.id;
    EXPECT_EQ(e->CanRead(), c.read) << c.id;
    EXPECT_EQ(e->CanWrite(), c.write) << c.id;
    EXPECT_EQ(e->PreviewPages, c.pages) << c.id;
  }
}

TEST(Registry, FindByExtensionInAnyCase) {
  ioctest::RegistryScope registry;
  struct Case {
    const char* ext;
    int32_t id;  // 0: none
  };
  // One leading dot is dropped and the rest must match a whole extension: .JPG is found, while
  // ..jpg still has a dot left and jp is only a beginning.
  for (const Case& c : std::vector<Case>{
           {".JPG", ioJPEG}, {"jpg", ioJPEG}, {"Jpeg", ioJPEG}, {".jif", ioJPEG}, {"TIFF", ioTIFF}, {"g3n", ioTIFF},
           {"raw", ioRAW}, {"NEF", ioRAW}, {"pix", ioTGA}, {"v2", ioDICOM}, {"J2C", ioJ2K}, {".eps", ioPS},
           {"pnm", ioPXM}, {".PNM", ioPXM}, {"jpf", ioJP2}, {".Jpf", ioJP2},
           {"", 0}, {".", 0}, {"..jpg", 0}, {"jp", 0}, {"xyz", 0}}) {
    TIEFileFormatInfo* e = IEFileFormatFindByExt(c.ext);
    // Turns a null entry into 0, the value IEFileTypeOfExt gives for an unknown extension, so both
    // lookups are held to the same table.
    EXPECT_EQ(e ? e->FileType : 0, c.id) << '"' << c.ext << '"';
    EXPECT_EQ(IEFileTypeOfExt(c.ext), c.id) << '"' << c.ext << '"';
  }
  // The raw-bitmap entry has no extension, so nothing finds it that way.
  for (int32_t i = 0; i < IEFileFormatCount(); ++i)
    if (IEFileFormatAt(i)->FileType == ioBMPRAW) {
      EXPECT_EQ(IEFileFormatAt(i)->ExtensionList, "");
    }
  // An empty extension list counts as no extensions, not as one empty extension.
  EXPECT_EQ(IEFileFormatExtCount(ioBMPRAW), 0);
}

TEST(Registry, ExtensionsByIndex) {
  ioctest::RegistryScope registry;
  EXPECT_EQ(IEFileFormatExtCount(ioTIFF), 6);
  EXPECT_EQ(IEFileFormatGetExt(ioTIFF, 0), "TIF");
  EXPECT_EQ(IEFileFormatGetExt(ioTIFF, 5), "XIF");
  // Valid indexes run from 0 to 5. One past the end, a negative index and an unknown id all give
  // an empty string and do not raise.
  EXPECT_EQ(IEFileFormatGetExt(ioTIFF, 6), "");
  EXPECT_EQ(IEFileFormatGetExt(ioTIFF, -1), "");
  EXPECT_EQ(IEFileFormatExtCount(999), 0);
  EXPECT_EQ(IEFileFormatGetExt(999, 0), "");
}

TEST(Registry, ProgramFormatsAddedAndRemoved) {
  ioctest::RegistryScope registry;
  const int32_t builtin = IEFileFormatCount();
  // Adding returns the new entry's index, which equals the count before the call.
  EXPECT_EQ(IEFileFormatAdd(ViewerFormat(10000, "MPO Image", "MPO")), builtin);
  EXPECT_EQ(IEFileFormatAdd(ViewerFormat(10001, "JPS Image", "JPS")), builtin + 1);
  EXPECT_EQ(IEFileTypeOfExt("mpo"), 10000);
  EXPECT_EQ(IEFileTypeOfExt(".JPS"), 10001);
  EXPECT_FALSE(IEFileFormatFindById(10000)->IsBuiltIn);
  EXPECT_TRUE(IEFileFormatFindById(10000)->CanRead());
  EXPECT_FALSE(IEFileFormatFindById(10000)->CanWrite());

  IEFileFormatRemove(12345);  // not registered: nothing changes
  EXPECT_EQ(IEFileFormatCount(), builtin + 2);
  IEFileFormatRemove(10000);
  EXPECT_EQ(IEFileFormatCount(), builtin + 1);
  EXPECT_EQ(IEFileTypeOfExt("mpo"), 0);
  // Removing the first added entry shifts the second down one place, but it is still found by its
  // extension.
  EXPECT_EQ(IEFileTypeOfExt("jps"), 10001);
}

TEST(Registry, LibraryStartUpBuildsAndShutDownFreesIt) {
  // Started once by the test environment; shut down here and started again.
  ASSERT_EQ(IEInitializeCount(), 1);
  EXPECT_GT(IEFileFormatCount(), 0);
  EXPECT_EQ(IEFileTypeOfExt("jpg"), ioJPEG);
  EXPECT_NE(IEGetBuiltinReader(ioTIFF), nullptr);
  EXPECT_EQ(IEBufferedStreamRelative, false);
  EXPECT_EQ(IEMaxMetafileSize, 8000);
  // With a count of 1 this single call really shuts the library down. Lookups must then answer
  // with null or 0 entries, not fail.
  IEFinalize();
  EXPECT_EQ(IEFileFormatCount(), 0);
  EXPECT_EQ(IEFileFormatFindByExt("jpg"), nullptr);
  EXPECT_EQ(IEGetBuiltinReader(ioTIFF), nullptr);
  IEInitialize();
  EXPECT_EQ(IEFileTypeOfExt("jpg"), ioJPEG);
  EXPECT_NE(IEGetBuiltinReader(ioTIFF), nullptr);
}

// The four LZW procedures of a record, or of the library when no record is given.
struct LZWProcs {
  TGIFLZWDecompressProc gifDecode;
  TGIFLZWCompressProc gifEncode;
  TTIFFLZWDecompressProc tiffDecode;
  TTIFFLZWCompressProc tiffEncode;
  // Compares the four pointers member by member, so one EXPECT_EQ covers a whole set.
  bool operator==(const LZWProcs&) const = default;
};

// Reads the globals at the moment of the call, giving a snapshot to compare across a restart.
// Values are matched to the fields by position, here and in Of.
LZWProcs Installed() { return {IEDefGIFLZWDecompress, IEDefGIFLZWCompress, IEDefTIFFLZWDecompress, IEDefTIFFLZWCompress}; }
LZWProcs Of(const TIOParamsVals& p) {
  return {p.GIFLZWDecompress, p.GIFLZWCompress, p.TIFFLZWDecompress, p.TIFFLZWCompress};
}

// Does nothing; the test needs only an address that differs from the library's own decoder.
void OtherGIFDecode(TStream&, int32_t, int32_t, bool, uint8_t*) {}

TEST(Registry, StartUpInstallsTheCodecProceduresAndEveryResetCopiesThem) {
  const LZWProcs library{&GIFDecodeLZW, &GIFEncodeLZW, &TIFFLZWDecode, &TIFFLZWEncode};
  ASSERT_EQ(IEInitializeCount(), 1);
  EXPECT_EQ(Installed(), library);
  TIOParamsVals made;
  EXPECT_EQ(Of(made), library);

  // A program's own procedure lasts until the record's next reset.
  made.GIFLZWDecompress = &OtherGIFDecode;
  made.SetDefaultParams();
  EXPECT_EQ(Of(made), library);

  IEFinalize();
  // An empty LZWProcs holds four null pointers, which is what shutting down must leave in the
  // globals.
  EXPECT_EQ(Installed(), (LZWProcs{}));
  // Made while the globals are null, so it copies nulls and keeps them after the restart until its
  // own reset.
  TIOParamsVals whileDown;
  EXPECT_EQ(Of(whileDown), (LZWProcs{}));
  IEInitialize();
  EXPECT_EQ(Installed(), library);
  // Copied at the reset, not only when the record is made.
  EXPECT_EQ(Of(whileDown), (LZWProcs{}));
  whileDown.SetDefaultParams();
  EXPECT_EQ(Of(whileDown), library);
}

TEST(Registry, StartUpPutsTheQuantizerSwitchesBackToAutomatic) {
  ASSERT_EQ(IEInitializeCount(), 1);
  EXPECT_EQ(IEQuantizerMethod, -1);
  EXPECT_EQ(IENeuQuantSampling, -1);
  // Both switches are moved off -1 first; otherwise the restart below could leave them untouched
  // and the test would still pass.
  IEQuantizerMethod = 1;
  IENeuQuantSampling = 40;
  // The quality switch and the sampling switch are one value.
  EXPECT_EQ(IEQuantizerQuality, 40);
  IEFinalize();
  IEInitialize();
  EXPECT_EQ(IEQuantizerMethod, -1);
  EXPECT_EQ(IENeuQuantSampling, -1);
  EXPECT_EQ(IEQuantizerQuality, -1);
}

}  // namespace
