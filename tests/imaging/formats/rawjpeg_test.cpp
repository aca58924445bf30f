// The JPEG data that LibRaw decodes with libjpeg on decompressors of its own
// (the lossy JPEG tiles of a DNG, the byte-swapped JPEG of a Kodak DC120
// file), in files written here: ordinary ones load as LibRaw's own dcraw_emu
// shows them; ones of many end-of-band scans are refused with the JPEG
// reader's reason before LibRaw decodes them, under every name the format
// table sends to LibRaw, and so are frames larger than their tile.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "imaging/core/iebitmap.h"
#include "imaging/core/iestreams.h"
#include "imaging/formats/iecodec.h"
#include "imaging/formats/ieraw.h"
#include "imaging/io/ieprogress.h"
#include "imaging/io/ioparams.h"
#include "imaging/io/jpegwork.h"
#include "imaging/io/vovideriocomp.h"
#include "platform/classes/streams.h"
#include "tests/imaging/formats/dcrawemu.h"
#include "tests/imaging/formats/dngtest.h"
#include "tests/imaging/formats/sharedjpeg.h"
#include "tests/imaging/formats/tiffbuilder.h"
#include "tests/support/jpeg_many_scans.h"
#include "tests/support/jpeg_oracle.h"
#include "tests/support/testsupport.h"

namespace {

using testsupport::ManyScansRefusal;

#define REQUIRE_TOOLS()                                        \
  if (!testsupport::HaveJpegTools() || !dcrawemu::Available()) \
  GTEST_SKIP() << "cjpeg/djpeg or LibRaw's tools are missing (scripts/setup installs them)"

// A textured colour picture coded by cjpeg; seed varies its content, so that
// no two tiles are alike.
std::string Tile(int32_t w, int32_t h, int32_t seed = 0, const std::vector<std::string>& options = {}) {
  testsupport::Raster r = testsupport::TexturedRaster(w, h, 3);
  for (uint8_t& v : r.pixels) v = uint8_t(v + 37 * seed);
  return testsupport::Cjpeg(r, options);
}

// A memory stream that keeps where each read started.
class RecordingStream : public TIEMemStream {
public:
  explicit RecordingStream(const std::string& bytes) : TIEMemStream(bytes.data(), int64_t(bytes.size())) {}
  int32_t Read(void* buffer, int32_t count) override {
    starts_.push_back(Position());
    return TIEMemStream::Read(buffer, count);
  }
  bool ReadFrom(int64_t at) const { return std::find(starts_.begin(), starts_.end(), at) != starts_.end(); }

private:
  std::vector<int64_t> starts_;
};

struct RawLoad {
  TIEBitmap bitmap;
  TIOParamsVals params;
  bool aborted = false;
  std::string message;
  TIEFailureKind kind = iefDamaged;
};

void LoadRaw(TStream& stream, RawLoad& l) {
  std::atomic<bool> aborting{false};
  TIECodecProgress progress;
  progress.Aborting = &aborting;
  ReadCameraRawStream(stream, l.bitmap, l.params, false, progress);
  l.aborted = aborting.load();
  l.message = progress.AbortMessage();
  l.kind = progress.Failure().Kind;
}

// Where each tile starts in the file.
std::vector<int64_t> TileStarts(const std::string& file, const std::vector<std::string>& tiles) {
  std::vector<int64_t> starts;
  size_t from = 0;
  for (const std::string& t : tiles) {
    const size_t at = file.find(t, from);
    starts.push_back(int64_t(at));
    from = at + t.size();
  }
  return starts;
}

// The reader's picture (BGR rows) against dcraw_emu's, our pixel (x, y)
// being LibRaw's (x / xmag + trim, y + trim).
void ExpectPixelsOf(const dcrawemu::Picture& expected, TIEBitmap& bitmap, int32_t trim, int32_t xmag) {
  ASSERT_EQ(bitmap.GetWidth(), (expected.width - 2 * trim) * xmag);
  ASSERT_EQ(bitmap.GetHeight(), expected.height - 2 * trim);
  for (int32_t y = 0; y < bitmap.GetHeight(); ++y) {
    const auto* row = static_cast<const uint8_t*>(bitmap.GetScanline(y));
    for (int32_t x = 0; x < bitmap.GetWidth(); ++x)
      for (int32_t c = 0; c < 3; ++c)
        ASSERT_EQ(row[3 * x + 2 - c], expected.At(x / xmag + trim, y + trim)[c]) << x << "," << y << " channel " << c;
  }
}

// The file loads, and as dcraw_emu shows it (ExpectPixelsOf).
void ExpectLoadsAsDcrawEmu(testsupport::TempDir& dir, const char* name, const std::string& file, int32_t trim,
                           int32_t xmag) {
  const dcrawemu::Picture expected = dcrawemu::Expected(dir, name, file);
  ASSERT_TRUE(expected.failure.empty()) << expected.failure;
  TIEMemStream stream(file.data(), int64_t(file.size()));
  RawLoad l;
  LoadRaw(stream, l);
  ASSERT_FALSE(l.aborted) << l.message;
  ExpectPixelsOf(expected, l.bitmap, trim, xmag);
}

// ---- lossy DNG tiles --------------------------------------------------------------------

// Baseline and progressive tiles, one or a grid of them reaching past the
// picture's edges, load as LibRaw's own tool decodes them.
TEST(LossyDngTiles, OrdinaryTilesLoadAsDcrawEmuShowsThem) {
  REQUIRE_TOOLS();
  struct Case {
    const char* name;
    int32_t width, height, tileW, tileH;
    std::vector<std::string> options;
  } cases[] = {
      {"one baseline tile", 64, 48, 64, 48, {}},
      {"one progressive tile", 64, 48, 64, 48, {"-progressive"}},
      {"2 x 2 tiles past the edges", 80, 56, 48, 32, {}},
      {"2 x 2 progressive 4:4:4 tiles", 80, 56, 48, 32, {"-progressive", "-sample", "1x1"}},
  };
  testsupport::TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> tiles;
    const int32_t across = (c.width + c.tileW - 1) / c.tileW, down = (c.height + c.tileH - 1) / c.tileH;
    for (int32_t k = 0; k < across * down; ++k) tiles.push_back(Tile(c.tileW, c.tileH, k, c.options));
    const std::string dng = dngtest::LossyDng(c.width, c.height, c.tileW, c.tileH, tiles);
    const dcrawemu::Picture expected = dcrawemu::Expected(dir, "t.dng", dng);
    ASSERT_TRUE(expected.failure.empty()) << expected.failure;
    ASSERT_EQ(expected.width, c.width);
    RawLoad l;
    TIEMemStream stream(dng.data(), int64_t(dng.size()));
    LoadRaw(stream, l);
    ASSERT_FALSE(l.aborted) << l.message;
    // Three colours, no filter array: nothing trimmed.
    ExpectPixelsOf(expected, l.bitmap, 0, 1);
  }
}

// A tile of many end-of-band scans is refused with the JPEG reader's reason
// (its scans, its size, its bytes), naming the tile, as work; no picture
// comes out, and LibRaw
// starts no tile after it (it starts each at the tile's first byte): it
// stopped there.
TEST(LossyDngTiles, AManyScanTileIsRefusedBeforeLibRawDecodesIt) {
  REQUIRE_TOOLS();
  constexpr int32_t kTile = 128;
  const testsupport::ManyScansJpeg bad = testsupport::MakeManyScansJpeg(kTile, kTile, 3, 5000);
  ASSERT_FALSE(bad.bytes.empty());
  const std::string refusal = "JPEG: " + ManyScansRefusal(bad.scans, kTile, kTile, int64_t(bad.bytes.size()));
  struct Case {
    const char* name;
    int32_t width, height;
    size_t badTile, tileCount;
  } cases[] = {
      {"the one tile", kTile, kTile, 0, 1},
      {"the third of four", 2 * kTile, 2 * kTile, 2, 4},
      {"the first of four", 2 * kTile, 2 * kTile, 0, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> tiles;
    for (size_t k = 0; k < c.tileCount; ++k)
      tiles.push_back(k == c.badTile ? bad.bytes : Tile(kTile, kTile, int32_t(k)));
    const std::string dng = dngtest::LossyDng(c.width, c.height, kTile, kTile, tiles);
    const std::vector<int64_t> starts = TileStarts(dng, tiles);
    RecordingStream stream(dng);
    RawLoad l;
    LoadRaw(stream, l);
    EXPECT_TRUE(l.aborted);
    // The tile named where there are more.
    const std::string tile =
        c.tileCount > 1 ? "tile " + std::to_string(c.badTile + 1) + " of " + std::to_string(c.tileCount) + ": " : "";
    EXPECT_EQ(l.message, "camera raw: " + tile + refusal);
    EXPECT_EQ(l.kind, iefWork);
    EXPECT_TRUE(l.bitmap.IsEmpty());
    for (size_t k = 0; k < c.tileCount; ++k) EXPECT_EQ(stream.ReadFrom(starts[k]), k <= c.badTile) << "tile " << k;
  }
}

// Tiles that name the same bytes, or bytes that partly overlap: their
// charged scans are paid from the image's bytes, each byte once, and each
// tile's JPEG is weighed, and read by libjpeg, no further than where the
// next tile starts. A 32 x 32 picture of 2,000 end-of-band scans, behind
// comments that make its bytes pay for it alone with a tenth to spare, is
// each of two tiles: tiles of their own bytes load as dcraw_emu shows them;
// the second of two over the same bytes is refused as work, named, with the
// JPEG reader's reason, however the byte counts lie; a tile that starts
// inside the first cuts the first short, and LibRaw cannot read it. Tiles
// that read an ordinary picture's bytes again too often are refused for
// that, not as work.
TEST(LossyDngTiles, TilesPayForTheirScansWithBytesNoEarlierTileRead) {
  REQUIRE_TOOLS();
  const testsupport::ManyScansJpeg many = testsupport::MakeManyScansJpeg(32, 32, 3, 2000);
  ASSERT_FALSE(many.bytes.empty());
  TJpegPurse unbounded;
  unbounded.Credit(int64_t(1) << 50, int64_t(1) << 51);
  TJpegPlace place;
  place.Add(0, int64_t(many.bytes.size()), 0);
  TIEMemStream weighed(many.bytes.data(), int64_t(many.bytes.size()));
  std::string said;
  ASSERT_TRUE(JpegWeighStream(weighed, int64_t(many.bytes.size()), said, unbounded, place)) << said;
  const int64_t pays = unbounded.Spent() / kJpegPicosecondsPerByte;
  const std::string jpeg = sharedjpeg::Padded(many.bytes, pays * 11 / 10 - int64_t(many.bytes.size()));
  const uint32_t size = uint32_t(jpeg.size());
  // The second tile's bytes, all read by the first before.
  std::string shared = "camera raw: tile 2 of 2: JPEG: " + ManyScansRefusal(many.scans, 32, 32, size);
  shared.insert(shared.find(" bytes") + 6, " (0 of them read by no earlier block)");
  // An ordinary tile behind comments: tiles that name the same bytes read
  // them again, as far as their pixels allow (ten times their samples' bytes
  // and 4,096 more), where no scan is charged.
  const std::string ordinary = Tile(32, 32);
  const int64_t allowed = 10 * 32 * 32 * 3 + 4096;
  const std::string within = sharedjpeg::Padded(ordinary, allowed / 2),
                    past = sharedjpeg::Padded(ordinary, 2 * allowed);
  const auto twice = [](const std::string& tile) {
    return std::vector<std::pair<uint32_t, uint32_t>>{{0, uint32_t(tile.size())}, {0, uint32_t(tile.size())}};
  };
  const struct {
    const char* name;
    std::string blob;
    std::vector<std::pair<uint32_t, uint32_t>> tiles;
    std::string refusal;  // empty where the image loads
    TIEFailureKind kind = iefDamaged;
  } cases[] = {
      {"tiles of their own bytes", jpeg + jpeg, {{0, size}, {size, size}}, ""},
      {"tiles of their own bytes, counts past the file", jpeg + jpeg, {{0, 4 * size}, {size, 4 * size}}, ""},
      {"tiles of the same bytes", jpeg, {{0, size}, {0, size}}, shared, iefWork},
      {"tiles of the same bytes, counts of zero", jpeg, {{0, 0}, {0, 0}}, shared, iefWork},
      {"a tile starting inside the first",
       jpeg,
       {{0, size}, {size / 2, size / 2}},
       "camera raw: LibRaw cannot read the data"},
      {"an ordinary tile named by both, within what their pixels allow", within, twice(within), ""},
      {"an ordinary tile named by both, past what their pixels allow", past, twice(past),
       "camera raw: tile 2 of 2: the image's JPEG tiles read the same bytes again more often than their pixels allow",
       iefRereads},
  };
  testsupport::TempDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string dng = dngtest::LossyDngOver(64, 32, 32, 32, c.blob, c.tiles);
    if (c.refusal.empty()) {
      ExpectLoadsAsDcrawEmu(dir, "t.dng", dng, 0, 1);
      continue;
    }
    TIEMemStream stream(dng.data(), int64_t(dng.size()));
    RawLoad l;
    LoadRaw(stream, l);
    EXPECT_TRUE(l.aborted);
    EXPECT_TRUE(l.bitmap.IsEmpty());
    EXPECT_EQ(l.message, c.refusal);
    EXPECT_EQ(l.kind, c.kind);
  }
}

// Tiles over bytes an earlier tile named have free only the scans of
// libjpeg's own progressive script: sixteen tiles naming one tile of 44
// scans that keep the progression are refused at an early tile with the
// purse's words, none of its bytes new, before LibRaw decodes it; the same
// tiles each of its own bytes load as dcraw_emu shows them.
TEST(LossyDngTiles, TilesOverNamedBytesHaveOnlyTheScriptsFreeScans) {
  REQUIRE_TOOLS();
  const std::string jpeg = sharedjpeg::FortyFourScans(testsupport::TexturedRaster(32, 32, 3));
  ASSERT_FALSE(jpeg.empty());
  const uint32_t size = uint32_t(jpeg.size());
  std::string own;
  std::vector<std::pair<uint32_t, uint32_t>> ownTiles;
  for (int i = 0; i < 16; ++i) {
    ownTiles.emplace_back(uint32_t(own.size()), size);
    own += jpeg;
  }
  testsupport::TempDir dir;
  ExpectLoadsAsDcrawEmu(dir, "t.dng", dngtest::LossyDngOver(128, 128, 32, 32, own, ownTiles), 0, 1);
  const std::string shared = dngtest::LossyDngOver(128, 128, 32, 32, jpeg, std::vector(16, std::pair{0u, size}));
  TIEMemStream stream(shared.data(), int64_t(shared.size()));
  RawLoad l;
  LoadRaw(stream, l);
  EXPECT_TRUE(l.aborted);
  EXPECT_TRUE(l.bitmap.IsEmpty());
  EXPECT_EQ(l.kind, iefWork);
  std::smatch m;
  ASSERT_TRUE(std::regex_match(l.message, m,
                               std::regex("camera raw: tile ([0-9]+) of 16: JPEG: 44 scans over 32 x 32 in [0-9,]+ "
                                          "bytes \\(0 of them read by no earlier block\\): more work than its bytes "
                                          "carry")))
      << l.message;
  EXPECT_LE(std::stoi(m[1].str()), 4);
}

// Tiles over bytes an earlier tile named keep the free scans of libjpeg's
// own scripts, sequential or its default progressive one, whatever their
// coding: sixteen tiles naming one blank tile, Huffman or arithmetic coded,
// load as dcraw_emu shows them.
TEST(LossyDngTiles, TilesNamingOneTileOfLibjpegsScriptLoadAsDcrawEmuShowsThem) {
  REQUIRE_TOOLS();
  const testsupport::Raster blank{32, 32, 3, std::vector<uint8_t>(32 * 32 * 3, 200)};
  const struct {
    const char* name;
    std::vector<std::string> options;
  } cases[] = {
      {"Huffman, sequential", {}},
      {"Huffman, progressive", {"-progressive"}},
      {"arithmetic, sequential", {"-arithmetic"}},
      {"arithmetic, progressive", {"-arithmetic", "-progressive"}},
  };
  testsupport::TempDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string jpeg = testsupport::Cjpeg(blank, c.options);
    ASSERT_FALSE(jpeg.empty());
    const auto tile = std::pair{0u, uint32_t(jpeg.size())};
    ExpectLoadsAsDcrawEmu(dir, "t.dng", dngtest::LossyDngOver(128, 128, 32, 32, jpeg, std::vector(16, tile)), 0, 1);
  }
}

// The JPEG with its frame's width and height set to these.
std::string WithFrameSize(std::string jpeg, int32_t width, int32_t height) {
  const size_t sof = jpeg.find("\xFF\xC0");
  if (sof == std::string::npos) return {};
  jpeg.replace(sof + 5, 4, {char(height >> 8), char(height), char(width >> 8), char(width)});
  return jpeg;
}

// A tile whose frame is larger than the tile LibRaw takes from it is refused
// before LibRaw decodes it, however few bytes it holds: libjpeg would go over
// every row of blocks of the frame's width (of the whole frame, were it
// progressive) for a tile's worth of pixels. Tiles of their tile's size load
// (above).
TEST(LossyDngTiles, AFrameLargerThanItsTileIsRefused) {
  REQUIRE_TOOLS();
  const struct {
    const char* name;
    std::string jpeg;
    int32_t width, height;
  } cases[] = {
      {"wider", Tile(80, 64), 80, 64},
      {"taller, progressive", Tile(64, 72, 0, {"-progressive"}), 64, 72},
      {"65,000 columns over a tile's coded data", WithFrameSize(Tile(64, 64), 65000, 64), 65000, 64},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_FALSE(c.jpeg.empty());
    const std::string dng = dngtest::LossyDng(64, 64, 64, 64, {c.jpeg});
    TIEMemStream stream(dng.data(), int64_t(dng.size()));
    RawLoad l;
    LoadRaw(stream, l);
    EXPECT_TRUE(l.aborted);
    EXPECT_EQ(l.message, "camera raw: a JPEG of " + std::to_string(c.width) + " x " + std::to_string(c.height) +
                             " pixels where LibRaw takes 64 x 64");
    EXPECT_EQ(l.kind, iefDamaged);
    EXPECT_TRUE(l.bitmap.IsEmpty());
  }
}

// Through the load-and-save component a lossy DNG reaches LibRaw by the
// names of the camera-raw row (.nef, .cr2) and, as .dng, which no row names,
// by content: the ordinary one loads, the one of many scans is refused with
// the reason and its kind, leaving no picture.
TEST(LossyDngTiles, EveryWayToLibRawLoadsTheOrdinaryAndRefusesTheManyScans) {
  REQUIRE_TOOLS();
  constexpr int32_t kSize = 96;
  const testsupport::ManyScansJpeg bad = testsupport::MakeManyScansJpeg(kSize, kSize, 3, 5000);
  ASSERT_FALSE(bad.bytes.empty());
  const std::string good = dngtest::LossyDng(kSize, kSize, kSize, kSize, {Tile(kSize, kSize, 0, {"-progressive"})});
  const std::string many = dngtest::LossyDng(kSize, kSize, kSize, kSize, {bad.bytes});
  const std::string reason = "JPEG: " + ManyScansRefusal(bad.scans, kSize, kSize, int64_t(bad.bytes.size()));
  testsupport::TempDir dir;
  const struct {
    const char* name;
    bool byContent;
  } ways[] = {{"a.nef", false}, {"a.cr2", false}, {"A.NEF", false}, {"a.dng", true}};
  for (const auto& way : ways) {
    for (const bool refused : {false, true}) {
      SCOPED_TRACE(std::string(way.name) + (refused ? ", many scans" : ", ordinary"));
      const std::string path = (dir / way.name).string();
      testsupport::WriteFileBytes(path, refused ? many : good);
      TIEBitmap target;
      auto io = TVovidErIO::CreateFromBitmap(&target);
      try {
        if (way.byContent) {
          TFileStream file(path, fmOpenRead);
          io->LoadFromStream(file);
        } else {
          io->LoadFromFile(path);
        }
      } catch (const std::exception& e) {
        ADD_FAILURE() << e.what();
      }
      EXPECT_EQ(io->Aborting(), refused) << io->AbortMessage();
      if (refused) {
        EXPECT_NE(io->AbortMessage().find(reason), std::string::npos) << io->AbortMessage();
        EXPECT_EQ(io->AbortFailure().Kind, iefWork);
        EXPECT_TRUE(target.IsEmpty());
      } else {
        EXPECT_EQ(target.GetWidth(), kSize);
        EXPECT_EQ(target.GetHeight(), kSize);
      }
    }
  }
}

// ---- Kodak DC120 ---------------------------------------------------------------------------

// A Kodak DC120 file as LibRaw takes it: a TIFF page of that camera's make and
// model, compression 7, whose one strip is a JPEG of half the sensor's rows
// with its bytes swapped in pairs.
std::string KodakDc120(std::string jpeg) {
  if (jpeg.size() % 2) jpeg += '\0';
  for (size_t i = 0; i < jpeg.size(); i += 2) std::swap(jpeg[i], jpeg[i + 1]);
  tiffbuild::Builder b(false);
  const uint32_t at = b.Append(jpeg);
  b.SetFirstIFD(b.AddIFD({
      b.Long(256, {848}),
      b.Long(257, {976}),
      b.Short(258, {8}),
      b.Short(259, {7}),
      b.Short(262, {2}),
      b.Ascii(271, "EASTMAN KODAK COMPANY"),
      b.Ascii(272, "KODAK DC120 ZOOM DIGITAL CAMERA"),
      b.Long(273, {at}),
      b.Short(277, {1}),
      b.Long(278, {976}),
      b.Long(279, {uint32_t(jpeg.size())}),
  }));
  return b.Bytes();
}

// LibRaw reads this JPEG whole into memory and hands it to libjpeg from
// there: an ordinary one loads as dcraw_emu shows it (the filter array's
// border trimmed, each column doubled for the camera's pixel aspect); one of
// many scans is refused with the reason before LibRaw unpacks anything.
TEST(KodakDc120, TheJpegIsWeighedBeforeLibRawUnpacksIt) {
  REQUIRE_TOOLS();
  testsupport::TempDir dir;
  {
    SCOPED_TRACE("ordinary");
    ExpectLoadsAsDcrawEmu(dir, "k.tif", KodakDc120(Tile(848, 488)), 1, 2);
  }
  {
    SCOPED_TRACE("many scans");
    const testsupport::ManyScansJpeg bad = testsupport::MakeManyScansJpeg(848, 488, 3, 2000);
    ASSERT_FALSE(bad.bytes.empty());
    const std::string file = KodakDc120(bad.bytes);
    TIEMemStream stream(file.data(), int64_t(file.size()));
    RawLoad l;
    LoadRaw(stream, l);
    EXPECT_TRUE(l.aborted);
    EXPECT_EQ(l.message, "camera raw: JPEG: " + ManyScansRefusal(bad.scans, 848, 488, int64_t(bad.bytes.size())));
    EXPECT_EQ(l.kind, iefWork);
    EXPECT_TRUE(l.bitmap.IsEmpty());
  }
}

}  // namespace
