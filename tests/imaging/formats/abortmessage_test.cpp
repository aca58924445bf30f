// Every refused load and every failed save through the load-and-save
// component says why in AbortMessage: one malformed file per reader of the
// format table, and for every writer a save into a folder that is not there,
// a save of an empty picture and a save into a stream that takes no bytes.
// The reason must be the reader's or writer's own where it makes one, so the
// rows name a piece of it.
#include <gtest/gtest.h>

#include <exception>
#include <filesystem>
#include <string>

#include "imaging/core/iebitmap.h"
#include "imaging/io/ieregistry.h"
#include "imaging/io/vovideriocomp.h"
#include "platform/classes/streams.h"
#include "tests/imaging/formats/writertest.h"
#include "tests/support/testsupport.h"

namespace {

std::string Bytes(const char* text, size_t n) { return std::string(text, n); }
#define BYTES(s) Bytes(s, sizeof(s) - 1)

std::string LE32(uint32_t v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; }

// A PNG whose header chunk fails its checksum.
std::string PngWithBadCRC() {
  return BYTES("\x89PNG\r\n\x1A\n") + BYTES("\0\0\0\x0DIHDR\0\0\0\x10\0\0\0\x10\x08\x02\0\0\0") + "XXXX";
}

// A Targa header of 1000x1000 24-bit pixels with no pixels behind it.
std::string TgaWithoutPixels() {
  std::string h(18, '\0');
  h[2] = 2;
  h[12] = char(0xE8);
  h[13] = 3;
  h[14] = char(0xE8);
  h[15] = 3;
  h[16] = 24;
  return h;
}

// A DICOM preamble and prefix, then a data set without pixel data.
std::string DicomWithoutPixels() { return std::string(128, '\0') + "DICM" + BYTES("\x08\0\x16\0UI\x02\0\x31\0"); }

struct LoadCase {
  const char* name;  // the file's name: its extension picks the reader
  std::string bytes;
  const char* reason;  // a piece of the reason the reader gives
};

class AbortMessage : public ::testing::Test {
protected:
  testsupport::TempDir dir_;
};

// Loads the file; a reader may also raise, which the caller hears as well.
void LoadAndCatch(TVovidErIO& io, const std::string& path) {
  try {
    io.LoadFromFile(path);
  } catch (const std::exception&) {
  }
}

TEST_F(AbortMessage, EveryReaderSaysWhyItRefusedAFile) {
  const LoadCase cases[] = {
      {"cut.jpg", BYTES("\xFF\xD8\xFF\xC0\x00\x0B\x08\x00\x10\x00\x10\x01\x01\x11\x00"),
       "JPEG: Invalid JPEG file structure"},
      {"noframe.gif", BYTES("GIF89a\x10\0\x10\0\0\0\0;"), "the GIF file holds no frame"},
      {"short.pcx", BYTES("\x0A\x05\x01\x08"), "PCX: the data is shorter"},
      {"cut.dcx", BYTES("\xB1\x68\xDE\x3A") + LE32(100000) + LE32(0), "DCX: the page table"},
      {"header.bmp", BYTES("BM\x10\0\0\0\0\0\0\0\x0E\0\0\0"), "BMP: the info header is missing"},
      {"outside.tif", BYTES("II*\0\0\0\0\x7F"), "TIFF: the first directory lies outside the file"},
      {"crc.png", PngWithBadCRC(), "PNG: IHDR: CRC error"},
      {"nopixels.dcm", DicomWithoutPixels(), "DICOM: the data set ends without pixel data"},
      {"cut.ico", BYTES("\0\0\1\0\1\0\x10\x10"), "Icon: the directory is cut short"},
      {"cut.cur", BYTES("\0\0\2\0\1\0\x10\x10"), "Cursor: the directory is cut short"},
      {"nopixels.tga", TgaWithoutPixels(), "Targa: the pixel data ends"},
      {"nopixels.ppm", BYTES("P6\n100000 100000\n255\n"), "PNM: the header claims more pixels"},
      {"badmax.pgm", BYTES("P5\n4 4\n0\n"), "PNM: the maximum sample value"},
      {"cut.jp2", BYTES("\0\0\0\x0CjP  \r\n\x87\n\0\0\0\x14"), "JPEG 2000"},
      {"cut.j2k", BYTES("\xFF\x4F\xFF\x51\0\x29"), "JPEG 2000"},
      {"cut.psd", BYTES("8BPS\0\1\0\0\0\0\0\0\0\3"), "PSD: no version 1 header"},
      {"type1.wbmp", BYTES("\x01\x00\x04\x04"), "WBMP: the header is not that of a type 0 picture"},
      {"noise.wmf", BYTES("\xD7\xCD\xC6\x9A\0\0\0\0"), "Metafile is not valid"},
      {"noise.emf", BYTES("\x01\0\0\0\x10\0\0\0"), "Metafile is not valid"},
      {"noise.nef", std::string(64, 'x'), "camera raw: LibRaw cannot read the data"},
      {"noise.hdp", BYTES("II\xBC\x01\0\0\0\0"), "HD Photo"},
  };
  for (const LoadCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = (dir_ / c.name).string();
    testsupport::WriteFileBytes(path, c.bytes);
    TIEBitmap target;
    auto io = TVovidErIO::CreateFromBitmap(&target);
    int finishes = 0;
    std::string reasonAtFinish;
    io->OnFinishWork = [&](TObject*) {
      ++finishes;
      reasonAtFinish = io->AbortMessage();
    };
    LoadAndCatch(*io, path);
    EXPECT_TRUE(io->Aborting());
    EXPECT_NE(io->AbortMessage().find(c.reason), std::string::npos) << io->AbortMessage();
    // A program that learns of the end through the finish event hears why there.
    EXPECT_EQ(finishes, 1);
    EXPECT_EQ(reasonAtFinish, io->AbortMessage());
    // Cleared with the flag, and not carried into the next load.
    io->SetAborting(false);
    EXPECT_EQ(io->AbortMessage(), "");
  }
}

TEST_F(AbortMessage, StreamLoadsByFormatSayWhyToo) {
  const struct {
    int32_t fileType;
    std::string bytes;
    const char* reason;
  } cases[] = {
      {ioPNG, PngWithBadCRC(), "PNG: IHDR: CRC error"},
      {ioTIFF, BYTES("II*\0\0\0\0\x7F"), "TIFF: the first directory lies outside the file"},
      {ioPXM, BYTES("P6\n100000 100000\n255\n"), "PNM: the header claims more pixels"},
      {ioJ2K, BYTES("\xFF\x4F\xFF\x51\0\x29"), "JPEG 2000"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fileType);
    TIEBitmap target;
    auto io = TVovidErIO::CreateFromBitmap(&target);
    TMemoryStream s;
    s.WriteBuffer(c.bytes.data(), int32_t(c.bytes.size()));
    s.SetPosition(0);
    try {
      io->LoadFromStreamFormat(s, c.fileType);
    } catch (const std::exception&) {
    }
    EXPECT_TRUE(io->Aborting());
    EXPECT_NE(io->AbortMessage().find(c.reason), std::string::npos) << io->AbortMessage();
  }
}

TEST_F(AbortMessage, AFileThatIsNotThereOrOfNoFormatSaysSo) {
  TIEBitmap target;
  auto io = TVovidErIO::CreateFromBitmap(&target);
  LoadAndCatch(*io, (dir_ / "absent.png").string());
  EXPECT_TRUE(io->Aborting());
  EXPECT_NE(io->AbortMessage().find("absent.png"), std::string::npos) << io->AbortMessage();

  const std::string unknown = (dir_ / "picture.xyz").string();
  testsupport::WriteFileBytes(unknown, "xyz");
  LoadAndCatch(*io, unknown);
  EXPECT_TRUE(io->Aborting());
  EXPECT_NE(io->AbortMessage().find(".xyz"), std::string::npos) << io->AbortMessage();

  // A reason is this load's: the one before it does not pass for it.
  TMemoryStream noise;
  noise.WriteBuffer("\1\2\3\4\5\6\7\10", 8);
  noise.SetPosition(0);
  io->LoadFromStream(noise);
  EXPECT_TRUE(io->Aborting());
  EXPECT_EQ(io->AbortMessage(), "the data is of no format that can be read");
}

// The writers in SaveToFile's order, by an extension of each.
const char* const kSaveNames[] = {"a.jpg", "a.jp2", "a.j2k", "a.pcx",  "a.dcx", "a.gif", "a.tif", "a.png", "a.bmp",
                                  "a.tga", "a.ppm", "a.ico", "a.wbmp", "a.ps",  "a.pdf", "a.psd", "a.hdp"};

void Paint(TIEBitmap& b) {
  b.Allocate(6, 4, ie24RGB);
  for (int32_t y = 0; y < 4; ++y)
    for (int32_t x = 0; x < 6; ++x)
      static_cast<TRGB*>(b.GetScanline(y))[x] = TRGB{uint8_t(x * 40), uint8_t(y * 60), 90};
}

// A save that fails: its reason, or "(saved)" when it did not fail.
std::string SaveFailure(TVovidErIO& io, const std::string& path) {
  try {
    io.SaveToFile(path);
  } catch (const std::exception&) {
  }
  return io.Aborting() ? io.AbortMessage() : std::string("(saved)");
}

TEST_F(AbortMessage, ALoadTheCallerStopsSaysSoAndNotThatTheFileIsBad) {
  TIEBitmap picture;
  Paint(picture);
  const std::string path = (dir_ / "good.png").string();
  TVovidErIO::CreateFromBitmap(&picture)->SaveToFile(path);
  TIEBitmap target;
  auto io = TVovidErIO::CreateFromBitmap(&target);
  io->OnProgress = [&io](TObject*, int32_t) { io->SetAborting(true); };
  io->LoadFromFile(path);
  EXPECT_TRUE(io->Aborting());
  EXPECT_EQ(io->AbortMessage(), "stopped by the caller");
}

TEST_F(AbortMessage, EveryWriterSaysWhyASaveIntoAMissingFolderFailed) {
  const std::filesystem::path missing = dir_ / "not-there";
  for (const char* name : kSaveNames) {
    SCOPED_TRACE(name);
    TIEBitmap picture;
    Paint(picture);
    auto io = TVovidErIO::CreateFromBitmap(&picture);
    const std::string why = SaveFailure(*io, (missing / name).string());
    EXPECT_TRUE(io->Aborting());
    EXPECT_NE(why, "");
    EXPECT_NE(why, "(saved)");
    EXPECT_FALSE(std::filesystem::exists(missing));
  }
}

TEST_F(AbortMessage, EveryWriterSaysWhyItRefusedAnEmptyPicture) {
  for (const char* name : kSaveNames) {
    SCOPED_TRACE(name);
    TIEBitmap empty;
    auto io = TVovidErIO::CreateFromBitmap(&empty);
    const std::filesystem::path path = dir_ / name;
    const std::string why = SaveFailure(*io, path.string());
    EXPECT_TRUE(io->Aborting());
    EXPECT_NE(why, "");
    EXPECT_NE(why, "(saved)");
    EXPECT_FALSE(std::filesystem::exists(path)) << "a refused save left a file";
  }
}

TEST_F(AbortMessage, EveryWriterSaysWhyAStreamTookNoBytes) {
  for (const char* name : kSaveNames) {
    SCOPED_TRACE(name);
    const int32_t fileType = IEFileTypeOfExt(std::filesystem::path(name).extension().string());
    ASSERT_NE(fileType, 0);
    TIEBitmap picture;
    Paint(picture);
    auto io = TVovidErIO::CreateFromBitmap(&picture);
    writertest::TShortStream full(0);
    try {
      io->SaveToStream(full, fileType);
    } catch (const std::exception&) {
    }
    EXPECT_TRUE(io->Aborting());
    EXPECT_NE(io->AbortMessage(), "");
  }
}

}  // namespace
