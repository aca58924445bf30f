// The PSD reader against ImageMagick and Pillow on documents ImageMagick wrote,
// and on small documents made by hand for what it does not write
// (tests/data/make_psd_fixtures.py).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <zlib.h>

#include "imaging/formats/iecodec.h"
#include "imaging/formats/iepsd.h"
#include "imaging/io/ioparams.h"
#include "platform/classes/streams.h"
#include "platform/gdi/imagegate.h"
#include "tests/imaging/formats/psdtest.h"
#include "tests/support/pil_oracle.h"

namespace {

using namespace psdtest;
using pixeltest::Bytes;

// Gives the path for ImageMagick and Pillow, which open the document by name; PSDFixture takes the
// bare file name and gives the bytes for the reader under test.
std::string FixturePath(const std::string& name) { return testsupport::DataFile("psd/" + name).string(); }

// Overwrites two bytes in place, high byte first as PSD stores its numbers. It does not grow the
// buffer, so at + 1 must already be inside it. Put16(b, 14, 300) leaves 0x01 at 14 and 0x2C at 15.
void Put16(Bytes& b, size_t at, uint16_t v) {
  b[at] = uint8_t(v >> 8);
  b[at + 1] = uint8_t(v);
}
void Put32(Bytes& b, size_t at, uint32_t v) {
  Put16(b, at, uint16_t(v >> 16));
  Put16(b, at + 2, uint16_t(v));
}
constexpr size_t kChannelEntryBytes = 6;  // a layer channel's id and length
// Each byte is widened to uint32_t before its shift; a plain uint8_t would become a signed int,
// and a top byte of 0x80 or more shifted by 24 would not fit in it.
uint32_t Get32(const Bytes& b, size_t at) {
  return uint32_t(b[at]) << 24 | uint32_t(b[at + 1]) << 16 | uint32_t(b[at + 2]) << 8 | b[at + 3];
}

// Offsets of a document's sections, walked here from the lengths.
struct Sections {
  // resources and layers point at the length field that opens their section, layerCount at the
  // 16-bit count, firstRecord at the top edge of the first layer's rectangle, and merged at the
  // compression code of the merged image.
  size_t resources, layers, layerCount, firstRecord, merged;
};
// Each step skips a 4-byte length and the data it counts, starting at the colour mode length
// behind the 26-byte header. With no colour mode data and no resources this gives resources 30,
// layers 34, layerCount 42 and firstRecord 44. The last two mean something only if the layer
// section is not empty. Lengths are not checked, so the document must be whole and unpatched in
// these fields.
Sections Walk(const Bytes& b) {
  Sections s{};
  s.resources = 26 + 4 + Get32(b, 26);
  s.layers = s.resources + 4 + Get32(b, s.resources);
  s.layerCount = s.layers + 8;
  s.firstRecord = s.layers + 10;
  s.merged = s.layers + 4 + Get32(b, s.layers);
  return s;
}

// ---- the content test

TEST(PSDContentTest, TheWholeHeaderDecides) {
  // Each row overwrites a few bytes of one valid header, so the field named in the row is the sole
  // reason for its result. The pairs 24/25, 16/17 and 9/10 sit on either side of the highest
  // channel count, depth and colour mode accepted.
  const Bytes good = PSDFixture("im_rgb8_layers_9x7.psd");
  struct Row {
    const char* what;
    size_t at;
    std::vector<uint8_t> bytes;
    bool expected;
  };
  const std::vector<Row> rows = {
      {"as written", 0, {}, true},
      {"signature", 0, {'8', 'B', 'P', 'B'}, false},
      {"version 2", 4, {0, 2}, false},
      {"channels 0", 12, {0, 0}, false},
      {"channels 24", 12, {0, 24}, true},
      {"channels 25", 12, {0, 25}, false},
      {"depth 0", 22, {0, 0}, false},
      {"depth 16", 22, {0, 16}, true},
      {"depth 17", 22, {0, 17}, false},
      {"mode 9", 24, {0, 9}, true},
      {"mode 10", 24, {0, 10}, false},
  };
  for (const Row& r : rows) {
    Bytes b = good;
    std::copy(r.bytes.begin(), r.bytes.end(), b.begin() + ptrdiff_t(r.at));
    // Three foreign bytes in front prove that the test reads from the stream's current position
    // and puts it back there, rather than working from offset 0.
    Bytes prefixed = {1, 2, 3};
    prefixed.insert(prefixed.end(), b.begin(), b.end());
    TBytesStream s(prefixed);
    s.SetPosition(3);
    EXPECT_EQ(IsPSDStream(s), r.expected) << r.what;
    EXPECT_EQ(s.Position(), 3) << r.what;
  }
  // One byte short of the 26-byte header: the answer must be false, with the position restored
  // after the short read as well.
  TBytesStream shortStream(Bytes(good.begin(), good.begin() + 25));
  EXPECT_FALSE(IsPSDStream(shortStream));
  EXPECT_EQ(shortStream.Position(), 0);
}

// ---- the merged image and the layers against ImageMagick

struct Doc {
  // The file is read in its native format, and map and depth tell ImageMagick which samples to put
  // out so that both sides line up byte for byte. depth and fileBits differ where the bitmap's
  // samples do: 16-bit CMYK is held as 8-bit ieCMYK, and the 1-bit document is compared as 8-bit
  // grey.
  const char* file;
  TIEPixelFormat native;
  const char* map;
  int depth;     // of the samples compared
  int fileBits;  // of the document
};
const std::vector<Doc> kMagickDocs = {
    {"im_rgb8_layers_9x7.psd", ie24RGB, "rgb", 8, 8},   {"im_rgb16_layers_9x7.psd", ieRGB48, "rgb", 16, 16},
    {"im_grey8_layers_9x7.psd", ie8g, "gray", 8, 8},    {"im_grey16_layers_9x7.psd", ie16g, "gray", 16, 16},
    {"im_cmyk8_layers_9x7.psd", ieCMYK, "cmyk", 8, 8},  {"im_cmyk16_layers_9x7.psd", ieCMYK, "cmyk", 8, 16},
    {"im_bitmap_13x5.psd", ie1g, "gray", 8, 1},
};

TEST(PSDReader, MergedImageMatchesImageMagick) {
  if (!HaveMagick()) GTEST_SKIP() << "ImageMagick missing";
  for (const Doc& d : kMagickDocs) {
    // Native format is requested so that the pixel format itself can be checked and 16-bit samples
    // are compared at full depth.
    PsdRead r = ReadPSD(PSDFixture(d.file), false, [](TIOParamsVals& p) { p.NativePixelFormat = true; });
    ASSERT_FALSE(r.aborted) << d.file;
    ASSERT_EQ(r.merged->GetPixelFormat(), d.native) << d.file;
    const std::string path = FixturePath(d.file);
    // 16-bit inks: the high byte against ImageMagick's rounding.
    EXPECT_LE(MaxDiff(Samples(*r.merged), Magick(path, 0, d.map, d.depth)), d.native == ieCMYK ? 1 : 0) << d.file;
    // Alpha is compared as one byte per pixel for all depths, with a tolerance of 1 for rounding
    // between 16 and 8 bits.
    EXPECT_LE(MaxDiff(AlphaSamples(*r.merged), Magick(path, 0, "alpha")), 1) << d.file;
    EXPECT_EQ(r.params->Width, r.merged->GetWidth()) << d.file;
    // BitsPerSample reports the depth stored in the document, not that of the bitmap: 16 for the
    // 16-bit CMYK file although its picture is 8-bit ieCMYK.
    EXPECT_EQ(r.params->BitsPerSample, d.fileBits) << d.file;
  }
}

TEST(PSDReader, LayersMatchImageMagick) {
  if (!HaveMagick()) GTEST_SKIP() << "ImageMagick missing";
  for (const Doc& d : kMagickDocs) {
    PsdRead r = ReadPSD(PSDFixture(d.file), true, [](TIOParamsVals& p) { p.NativePixelFormat = true; });
    ASSERT_FALSE(r.aborted) << d.file;
    const std::string path = FixturePath(d.file);
    // ImageMagick's image 0 is the merged one.
    const int count = std::atoi(testsupport::RunCommand("identify " + testsupport::ShellQuote(path) +
                                                        " 2>/dev/null | wc -l").c_str()) - 1;
    ASSERT_EQ(int(r.layers.size()), count) << d.file;
    // With layers the merged image is left to the caller.
    EXPECT_TRUE(r.merged->IsEmpty()) << d.file;
    for (int i = 0; i < count; ++i) {
      // Layers come in the order of ImageMagick's images, shifted by one: layer i here is image i
      // + 1 there, and is named "L" and i + 1 in the fixtures.
      TIEPSDLayer& l = r.layers[size_t(i)];
      const std::string where = std::string(d.file) + " layer " + std::to_string(i);
      // The zeros stand if sscanf cannot parse the geometry, so a failed command shows up as a
      // size mismatch rather than as uninitialised values.
      int x = 0, y = 0, w = 0, h = 0;
      std::sscanf(MagickGeometry(path, i + 1).c_str(), "%d %d %d %d", &x, &y, &w, &h);
      EXPECT_EQ(l.PosX, x) << where;
      EXPECT_EQ(l.PosY, y) << where;
      EXPECT_EQ(l.Bitmap->GetWidth(), w) << where;
      EXPECT_EQ(l.Bitmap->GetHeight(), h) << where;
      EXPECT_EQ(l.Name, "L" + std::to_string(i + 1)) << where;
      EXPECT_TRUE(l.Visible) << where;
      EXPECT_LE(MaxDiff(Samples(*l.Bitmap), Magick(path, i + 1, d.map, d.depth)), d.native == ieCMYK ? 1 : 0)
          << where;
      EXPECT_LE(MaxDiff(AlphaSamples(*l.Bitmap), Magick(path, i + 1, "alpha")), 1) << where;
    }
  }
}

TEST(PSDReader, MergedImageMatchesPillow) {
  if (!testsupport::HavePil()) GTEST_SKIP() << "Pillow missing";
  // Not the bitmap document: Pillow 9.4 reads its set bits as white, where
  // the format (and ImageMagick, above) has black.
  const std::vector<std::string> files = {"im_rgb8_layers_9x7.psd", "im_indexed_9x7.psd",
                                          "hand_indexed_transparent_5x4.psd"};
  std::vector<std::filesystem::path> paths;
  for (const auto& f : files) paths.push_back(FixturePath(f));
  // All files go to Pillow in one call, and the results are matched to the names by index, so
  // files and paths must keep the same order.
  const auto pil = testsupport::PilDecodeFiles(paths);
  for (size_t i = 0; i < files.size(); ++i) {
    ASSERT_TRUE(pil[i].ok) << files[i] << ": " << pil[i].error;
    // No native format here: RGBOf yields three bytes per pixel for the indexed files too, which
    // can be set against Pillow's RGBA.
    PsdRead r = ReadPSD(PSDFixture(files[i]), false);
    ASSERT_FALSE(r.aborted) << files[i];
    ASSERT_EQ(r.merged->GetWidth(), pil[i].width) << files[i];
    ASSERT_EQ(r.merged->GetHeight(), pil[i].height) << files[i];
    const std::string rgb = pixeltest::RGBOf(*r.merged);
    for (int32_t y = 0; y < pil[i].height; ++y)
      for (int32_t x = 0; x < pil[i].width; ++x) {
        const uint8_t* want = pil[i].Rgba(x, y);
        // Rows are packed without padding, three bytes to a pixel. In a picture 5 wide, pixel (2,
        // 1) starts at (1 * 5 + 2) * 3 = 21.
        const size_t at = (size_t(y) * size_t(pil[i].width) + size_t(x)) * 3;
        // Pillow drops the transparent index of resource 1047: colours only there.
        ASSERT_EQ(std::string(rgb, at, 3), std::string(reinterpret_cast<const char*>(want), 3))
            << files[i] << " at " << x << "," << y;
      }
  }
}

// ---- the edge cases of reading, one row each

struct EdgeRow {
  const char* what;
  const char* file;
  bool loadLayers;
  bool thumbnailOnly;
  // "name@x,y wxh [hidden] [mask]" per layer, then "merged WxH" or "no merged".
  std::string expected;
};

// Flattens a whole result into one string, so a row of the table checks number, order, place, size
// and visibility of the layers at once. A mask layer also shows its top left value, as in
// "mask90", and a layer without a name starts directly with "@".
std::string Describe(PsdRead& r) {
  std::string out;
  for (TIEPSDLayer& l : r.layers) {
    out += l.Name + "@" + std::to_string(l.PosX) + "," + std::to_string(l.PosY) + " " +
           std::to_string(l.Bitmap->GetWidth()) + "x" + std::to_string(l.Bitmap->GetHeight());
    if (!l.Visible) out += " hidden";
    if (l.IsMask) out += " mask" + std::to_string(l.Bitmap->GetPixelByte(0, 0));
    out += "; ";
  }
  if (r.merged->IsEmpty())
    out += "no merged";
  else
    out += "merged " + std::to_string(r.merged->GetWidth()) + "x" + std::to_string(r.merged->GetHeight());
  return out;
}

TEST(PSDReader, EdgeCases) {
  // The first two rows differ in the number of layers: with loadLayers off, a single layer is
  // still returned beside the merged image, while a document with two returns none. With
  // loadLayers on, the merged bitmap stays empty unless the thumbnail fills it.
  const std::vector<EdgeRow> rows = {
      {"one layer, flag off: the layer and the merged image", "hand_thumbnail_8x6.psd", false, false,
       "only@0,0 8x6; merged 8x6"},
      {"two layers, flag off: the section is skipped", "hand_zero_size_layer_8x6.psd", false, false, "merged 8x6"},
      {"user masks follow their layers, invisible", "hand_user_mask_8x6.psd", true, false,
       "masked@1,1 4x3; @2,2 2x2 hidden mask90; after@0,0 3x2; @4,3 2x2 hidden mask200; no merged"},
      {"a 36-byte mask block keeps the records aligned", "hand_mask36_8x6.psd", true, false,
       "masked@1,1 4x3; @2,2 2x2 hidden mask90; after@0,0 3x2; @4,3 2x2 hidden mask200; no merged"},
      {"a zero-size layer goes with its mask", "hand_zero_size_layer_8x6.psd", true, false,
       "first@0,0 2x2; last@2,1 3x2; no merged"},
      {"thumbnail only: the thumbnail, one layer, no merged decode", "hand_thumbnail_8x6.psd", true, true,
       "only@0,0 8x6; merged 4x3"},
      {"thumbnail only without the resource: the merged image", "im_rgb8_layers_9x7.psd", false, true,
       "merged 9x7"},
  };
  for (const EdgeRow& row : rows) {
    // loadLayers and the thumbnail flag are set independently, since their combinations decide
    // which of the layers, the thumbnail and the merged image are decoded.
    PsdRead r = ReadPSD(PSDFixture(row.file), row.loadLayers,
                        [&](TIOParamsVals& p) { p.SetLoadThumbnail(row.thumbnailOnly); });
    EXPECT_FALSE(r.aborted) << row.what;
    EXPECT_EQ(Describe(r), row.expected) << row.what;
  }
}

TEST(PSDReader, TheThumbnailIsTheJPEGOfResource1036) {
  PsdRead r = ReadPSD(PSDFixture("hand_thumbnail_8x6.psd"), false, [](TIOParamsVals& p) { p.SetLoadThumbnail(true); });
  ASSERT_TRUE(r.params->ExifThumbnail);
  // The thumbnail is 4 pixels wide and the document 8, so the width tells which of the two
  // pictures ended up in the merged bitmap.
  ASSERT_EQ(r.merged->GetWidth(), 4);
  // #3060C0 through JPEG at quality 95.
  const TRGB c = r.merged->GetPixel24(1, 1);
  // JPEG is lossy, so each channel may be off by up to 4.
  EXPECT_NEAR(c.r, 0x30, 4);
  EXPECT_NEAR(c.g, 0x60, 4);
  EXPECT_NEAR(c.b, 0xC0, 4);
  EXPECT_EQ(r.params->ExifThumbnail->GetWidth(), 4);
  // The merged image was not decoded over it, although the section was read.
  EXPECT_EQ(r.layers.size(), 1u);
}

TEST(PSDReader, MaskLayersHoldTheMaskRows) {
  PsdRead r = ReadPSD(PSDFixture("hand_user_mask_8x6.psd"), true);
  ASSERT_EQ(r.layers.size(), 4u);
  // Layers 1 and 3 are the masks of layers 0 and 2, held as 8-bit grey bitmaps of their own.
  EXPECT_EQ(r.layers[1].Bitmap->GetPixelFormat(), ie8g);
  EXPECT_EQ(r.layers[1].Bitmap->GetPixelByte(1, 1), 90);
  // The last pixel of the 4x3 layer and, below, of the 3x2 layer. They come out right only if the
  // mask rows between the layers' channels were consumed in full.
  EXPECT_EQ(r.layers[0].Bitmap->GetPixel24(3, 2), (TRGB{20, 10, 200}));
  EXPECT_EQ(r.layers[2].Bitmap->GetPixel24(2, 1), (TRGB{3, 2, 1}));
}

TEST(PSDReader, UnreadChannelsAreSteppedOverByTheirLength) {
  // The first layer's channels 0 and 1 are zip-coded; channel 2 and the next
  // layer must still be read from their own data.
  PsdRead r = ReadPSD(PSDFixture("hand_zip_codes_8x6.psd"), true);
  EXPECT_FALSE(r.aborted);
  ASSERT_EQ(r.layers.size(), 2u);
  // Blue is channel 2, the one that has readable data in this layer, so red and green are left
  // unchecked.
  EXPECT_EQ(r.layers[0].Bitmap->GetPixel24(2, 1).b, 33);
  EXPECT_EQ(r.layers[1].Name, "plain");
  EXPECT_EQ(r.layers[1].Bitmap->GetPixel24(2, 1), (TRGB{43, 42, 41}));
}

// The compression code of the first layer's first channel.
uint16_t FirstLayerChannelCode(const Bytes& b) {
  const Sections s = Walk(b);
  const size_t channels = size_t(b[s.firstRecord + 16]) << 8 | b[s.firstRecord + 17];
  const size_t extra = s.firstRecord + 18 + kChannelEntryBytes * channels + 12;
  const size_t data = extra + 4 + Get32(b, extra);
  return uint16_t(b[data] << 8 | b[data + 1]);
}

TEST(PSDReader, ImageMagicksZipLayersKeepTheirAlpha) {
  if (!HaveMagick()) GTEST_SKIP() << "ImageMagick missing";
  std::string rgba, alpha;
  for (int32_t y = 0; y < 32; ++y)
    for (int32_t x = 0; x < 64; ++x) {
      // Four gradients, so swapped channels or rows would show. Alpha wraps modulo 256: at x = 63,
      // y = 31 it is 283 - 256 = 27. The same byte goes into alpha, the expected plane.
      rgba += {char(x * 4), char(y * 8), char(100), char(x * 4 + y)};
      alpha += char(x * 4 + y);
    }
  testsupport::TempDir dir;
  const std::string source = dir.Write("source.rgba", rgba).string();
  for (const int depth : {8, 16}) {
    SCOPED_TRACE(depth);
    const std::string psd = (dir / ("zip" + std::to_string(depth) + ".psd")).string();
    // The first -depth describes the raw input, which is 8 bits in both rounds; the second sets
    // the depth of the document written.
    testsupport::RunCommand("/usr/bin/convert -size 64x32 -depth 8 rgba:" + testsupport::ShellQuote(source) +
                            " -depth " + std::to_string(depth) + " -compress Zip " + testsupport::ShellQuote(psd));
    const std::string text = testsupport::ReadFileBytes(psd);
    const Bytes bytes(text.begin(), text.end());
    // Stops on an empty output before Walk indexes into it without bounds checks.
    ASSERT_GT(bytes.size(), 26u);
    // Proves that the layer really is stored as code 2. Without this, a converter that chose
    // another compression would let the test pass without touching the inflating path.
    ASSERT_EQ(FirstLayerChannelCode(bytes), 2);
    // As a load reads it: the single layer beside the merged image, whose
    // alpha replaces the merged image's.
    PsdRead r = ReadPSD(bytes, false, [](TIOParamsVals& p) { p.NativePixelFormat = true; });
    ASSERT_FALSE(r.aborted) << r.reason;
    ASSERT_EQ(r.layers.size(), 1u);
    TIEBitmap& layer = *r.layers[0].Bitmap;
    // No tolerance is needed: an 8-bit value widened to 16 bits keeps its value in the high byte,
    // which is what the 8-bit alpha holds.
    EXPECT_EQ(MaxDiff(AlphaSamples(layer), alpha), 0);
    EXPECT_EQ(MaxDiff(AlphaSamples(*r.merged), alpha), 0);
    EXPECT_EQ(MaxDiff(Samples(layer), Magick(psd, 1, "rgb", depth)), 0);
  }
}

// A one-layer RGB document with alpha whose layer channels are deflated
// (code 2), or deflated after each row's samples became differences from the
// one before (code 3); the merged image holds the same samples raw.
// sample(c, x, y) is channel c's value (3: alpha) in depth bits.
Bytes DeflatedLayerDocument(int32_t w, int32_t h, int depth, uint16_t code, bool cutAlpha,
                            const std::function<uint32_t(int, int32_t, int32_t)>& sample) {
  const size_t bytesPer = size_t(depth / 8);
  // Lays out one channel row by row, 16-bit samples high byte first. With predicted set, each
  // sample but the first of a row is replaced by its difference from the left neighbour.
  const auto plane = [&](int c, bool predicted) {
    Bytes out;
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x) {
        uint32_t v = sample(c, x, y);
        // The difference is taken between whole samples, not bytes, and wraps to the depth. At 8
        // bits, 5 after 250 is stored as (5 - 250) & 255 = 11, and the reader gets back 250 + 11 =
        // 261, which is 5 modulo 256.
        if (predicted && x > 0) v = (v - sample(c, x - 1, y)) & ((1u << depth) - 1);
        if (bytesPer == 2) out.push_back(uint8_t(v >> 8));
        out.push_back(uint8_t(v));
      }
    return out;
  };
  const auto append16 = [](Bytes& b, uint32_t v) { b.push_back(uint8_t(v >> 8)), b.push_back(uint8_t(v)); };
  const auto append32 = [&](Bytes& b, uint32_t v) { append16(b, v >> 16), append16(b, v); };
  std::vector<Bytes> data;
  for (int c = 0; c < 4; ++c) {
    const Bytes rows = plane(c, code == 3);
    // compress needs the capacity of the buffer in size and replaces it with the number of bytes
    // written, so the buffer starts at the worst case and is trimmed afterwards.
    uLongf size = compressBound(uLong(rows.size()));
    Bytes packed(size);
    // EXPECT rather than ASSERT, because a fatal assertion returns without a value and cannot be
    // used in a function that returns Bytes.
    EXPECT_EQ(compress(packed.data(), &size, rows.data(), uLong(rows.size())), Z_OK);
    // The cut is made before the channel's length goes into the record, so the length still
    // matches the bytes stored. The inflating fails, but the sections that follow stay where the
    // lengths say.
    packed.resize(c == 3 && cutAlpha ? size / 2 : size);
    Bytes channel;
    append16(channel, code);
    channel.insert(channel.end(), packed.begin(), packed.end());
    data.push_back(std::move(channel));
  }
  Bytes record;
  // The layer's rectangle in the order top, left, bottom, right: it covers the whole canvas.
  for (uint32_t v : {0u, 0u, uint32_t(h), uint32_t(w)}) append32(record, v);
  append16(record, 4);
  for (int c = 0; c < 4; ++c)
    append16(record, c == 3 ? 0xFFFF : uint32_t(c)), append32(record, uint32_t(data[size_t(c)].size()));
  for (char ch : std::string("8BIMnorm")) record.push_back(uint8_t(ch));
  // Opacity 255, then clipping, flags and filler, all zero; a zero flags byte leaves the layer
  // visible.
  for (uint8_t v : {255, 0, 0, 0}) record.push_back(v);
  append32(record, 12);  // the extra data: no mask, no blending ranges, an empty name
  append32(record, 0), append32(record, 0), append32(record, 0);
  Bytes info;
  // The count comes first, then the records, then the data of all channels in the order in which
  // the record lists them.
  append16(info, 1);
  info.insert(info.end(), record.begin(), record.end());
  for (const Bytes& d : data) info.insert(info.end(), d.begin(), d.end());
  Bytes b;
  for (char ch : std::string("8BPS")) b.push_back(uint8_t(ch));
  // Version 1, six reserved zero bytes written as 4 + 2, four channels, and height before width.
  append16(b, 1), append32(b, 0), append16(b, 0), append16(b, 4), append32(b, uint32_t(h)), append32(b, uint32_t(w));
  append16(b, uint32_t(depth)), append16(b, 3), append32(b, 0), append32(b, 0);
  // The section length covers the layer info's own 4-byte length, the info, and the 4-byte zero
  // length of the global mask info written after it.
  append32(b, uint32_t(4 + info.size() + 4)), append32(b, uint32_t(info.size()));
  b.insert(b.end(), info.begin(), info.end());
  append32(b, 0);
  // Compression code 0: the merged planes follow raw and without prediction, one whole channel
  // after another.
  append16(b, 0);
  for (int c = 0; c < 4; ++c) {
    const Bytes rows = plane(c, false);
    b.insert(b.end(), rows.begin(), rows.end());
  }
  return b;
}

TEST(PSDReader, DeflatedLayerChannelsTable) {
  constexpr int32_t w = 37, h = 5;
  struct Row {
    int depth;
    uint16_t code;
    bool cutAlpha;  // the alpha channel's data ends halfway
  } const rows[] = {{8, 2, false}, {8, 3, false}, {16, 2, false}, {16, 3, false}, {8, 2, true}, {16, 3, true}};
  for (const Row& row : rows) {
    SCOPED_TRACE(std::to_string(row.depth) + " bits, code " + std::to_string(row.code) +
                 (row.cutAlpha ? ", alpha cut" : ""));
    // Differences that wrap both ways, and an alpha that varies.
    const uint32_t top = (1u << row.depth) - 1;
    const auto sample = [&](int c, int32_t x, int32_t y) -> uint32_t {
      // Unsigned arithmetic wraps modulo 2^32 before the reduction to the depth. At 8 bits,
      // channel 0 of row 0 starts 0, 177, 196, 57, so the differences go both up and down; x
      // squared keeps them from being constant.
      return (uint32_t(c) * 40503u + uint32_t(x * x) * 2654435761u + uint32_t(y) * 97u) % (top + 1);
    };
    const Bytes doc = DeflatedLayerDocument(w, h, row.depth, row.code, row.cutAlpha, sample);
    // loadLayers is off, yet the single layer is returned beside the merged image, so one read
    // checks both.
    PsdRead r = ReadPSD(doc, false, [](TIOParamsVals& p) { p.NativePixelFormat = true; });
    ASSERT_FALSE(r.aborted) << r.reason;
    ASSERT_EQ(r.layers.size(), 1u);
    TIEBitmap& layer = *r.layers[0].Bitmap;
    std::string colour, alpha;
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x) {
        for (int c = 0; c < 3; ++c) {
          // Colour is expected at full depth, high byte first, while the expected alpha keeps only
          // its top eight bits.
          if (row.depth == 16) colour += char(sample(c, x, y) >> 8);
          colour += char(sample(c, x, y));
        }
        alpha += char(sample(3, x, y) >> (row.depth - 8));
      }
    EXPECT_EQ(MaxDiff(Samples(layer), colour), 0);
    EXPECT_EQ(MaxDiff(Samples(*r.merged), colour), 0);
    // Holds in the cut rows too: when the layer's alpha is lost, the merged image keeps the alpha
    // from its own raw plane.
    EXPECT_EQ(MaxDiff(AlphaSamples(*r.merged), alpha), 0);
    // Alpha that does not inflate adds no alpha channel, which would cover
    // the merged image's when the layer is placed.
    if (row.cutAlpha)
      EXPECT_FALSE(layer.HasAlphaChannel());
    else
      EXPECT_EQ(MaxDiff(AlphaSamples(layer), alpha), 0);
  }
}

TEST(PSDReader, IndexedTransparencyIsZeroExactlyAtTheIndex) {
  PsdRead r = ReadPSD(PSDFixture("hand_indexed_transparent_5x4.psd"), false,
                      [](TIOParamsVals& p) { p.NativePixelFormat = true; });
  ASSERT_EQ(r.merged->GetPixelFormat(), ie8p);
  ASSERT_TRUE(r.merged->HasAlphaChannel());
  for (int32_t y = 0; y < 4; ++y)
    for (int32_t x = 0; x < 5; ++x) {
      // The fixture's indices run diagonally through 0 to 3, and 2 is the transparent one: pixel
      // (1, 1) has index 2 and alpha 0, pixel (1, 2) has index 3 and alpha 255.
      EXPECT_EQ(r.merged->GetPixelByte(x, y), (x + y) % 4);
      EXPECT_EQ(r.merged->GetAlphaChannel()->GetPixelByte(x, y), (x + y) % 4 == 2 ? 0 : 255) << x << "," << y;
    }
  EXPECT_EQ(r.merged->GetPaletteColor(3), (TRGB{7, 252, 3}));
}

TEST(PSDReader, IndexedWithoutAPaletteIsGrey) {
  Bytes b = PSDFixture("hand_indexed_transparent_5x4.psd");
  // Colour mode data of 767 bytes: no palette.
  Put32(b, 26, 767);
  b.erase(b.begin() + 30);
  PsdRead r = ReadPSD(b, false, [](TIOParamsVals& p) { p.NativePixelFormat = true; });
  ASSERT_EQ(r.merged->GetPixelFormat(), ie8p);
  // Entry i of the replacement palette is the grey (i, i, i), checked at both small and large
  // indices.
  for (int32_t i : {0, 3, 200}) EXPECT_EQ(r.merged->GetPaletteColor(i), (TRGB{uint8_t(i), uint8_t(i), uint8_t(i)}));
}

TEST(PSDReader, ResolutionComesFromResource1005) {
  PsdRead r = ReadPSD(PSDFixture("im_rgb8_layers_9x7.psd"), false);
  EXPECT_EQ(r.params->DpiX(), 150);
  EXPECT_EQ(r.params->DpiY(), 150);
}

TEST(PSDReader, ABadHeaderAbortsAndLeavesEverythingAlone) {
  Bytes b = PSDFixture("im_rgb8_layers_9x7.psd");
  b[5] = 2;  // version 2
  PsdRead r = ReadPSD(b, false);
  EXPECT_TRUE(r.aborted);
  EXPECT_TRUE(r.merged->IsEmpty());
  // Width is still at its initial value: the parameters are not filled before the header has been
  // accepted.
  EXPECT_EQ(r.params->Width, 0);
}

// ---- bad input: the abort flag or partial pixels, never a crash

TEST(PSDReader, TruncatedAnywhereAbortsWithoutCrashing) {
  for (const char* f : {"im_rgb8_layers_9x7.psd", "hand_user_mask_8x6.psd", "hand_thumbnail_8x6.psd"}) {
    const Bytes whole = PSDFixture(f);
    // Starts at 26, so the header is whole in each case and the cuts fall in the sections behind
    // it. Each length is read with and without layers, as the two take different paths through the
    // layer section.
    for (size_t n = 26; n < whole.size(); ++n) {
      for (bool layers : {false, true}) {
        PsdRead r = ReadPSD(Bytes(whole.begin(), whole.begin() + ptrdiff_t(n)), layers);
        EXPECT_FALSE(r.threw) << f << " cut at " << n;
        // Only a cut inside the unread rest of the merged image can pass unnoticed.
        if (n < Walk(whole).layers) EXPECT_TRUE(r.aborted) << f << " cut at " << n;
      }
    }
  }
}

TEST(PSDReader, MalformedFieldsTable) {
  const Bytes rgb = PSDFixture("im_rgb8_layers_9x7.psd");
  // Offsets are taken from the intact document and captured by the patches, so they stay right
  // while a patch spoils the very lengths that Walk would follow.
  const Sections s = Walk(rgb);
  // Either is for damage where both a partial result and an abort will do; such a row still
  // requires that nothing was thrown.
  enum Outcome { Passes, Aborts, Either };
  struct Row {
    const char* what;
    std::function<void(Bytes&)> patch;
    bool loadLayers;
    Outcome outcome;
  };
  // The resource offsets rely on empty colour mode data: the resource length is at 30, the first
  // resource at 34, and its size 8 bytes on at 42. The 56 bytes of row counts are 4 channels times
  // 7 rows times 2 bytes, right after the merged compression code. 0x8000 is the one signed 16-bit
  // count whose magnitude does not fit in the same type. 0xFFFFFFF0 is a bottom edge of -16.
  const std::vector<Row> rows = {
      {"resource size past the end", [&](Bytes& b) { Put32(b, 26 + 4 + 4 + 8, 0x7FFFFFF0); }, false, Passes},
      {"resource total past the end", [&](Bytes& b) { Put32(b, 26 + 4, 0x7FFFFFF0); }, false, Aborts},
      {"layer count -32768", [&](Bytes& b) { Put16(b, s.layerCount, 0x8000); }, true, Aborts},
      {"layer count 32767", [&](Bytes& b) { Put16(b, s.layerCount, 0x7FFF); }, true, Aborts},
      {"channel count 0", [&](Bytes& b) { Put16(b, s.firstRecord + 16, 0); }, true, Either},
      {"channel count 56", [&](Bytes& b) { Put16(b, s.firstRecord + 16, 56); }, true, Either},
      {"row counts zero", [&](Bytes& b) { std::fill(b.begin() + ptrdiff_t(s.merged + 2), b.begin() + ptrdiff_t(s.merged + 2 + 56), 0); }, false, Passes},
      {"row counts huge", [&](Bytes& b) { std::fill(b.begin() + ptrdiff_t(s.merged + 2), b.begin() + ptrdiff_t(s.merged + 2 + 56), 0xFF); }, false, Aborts},
      {"merged compression 2", [&](Bytes& b) { Put16(b, s.merged, 2); }, false, Aborts},
      {"merged compression 3", [&](Bytes& b) { Put16(b, s.merged, 3); }, false, Aborts},
      {"width 0", [&](Bytes& b) { Put32(b, 18, 0); }, false, Aborts},
      {"height 0", [&](Bytes& b) { Put32(b, 14, 0); }, false, Aborts},
      {"width 2^31-1", [&](Bytes& b) { Put32(b, 18, 0x7FFFFFFF); }, false, Aborts},
      {"height 2^31-1", [&](Bytes& b) { Put32(b, 14, 0x7FFFFFFF); }, false, Aborts},
      {"layer 2^31-1 wide", [&](Bytes& b) { Put32(b, s.firstRecord + 12, 0x7FFFFFFF); }, true, Aborts},
      {"layer bottom above top", [&](Bytes& b) { Put32(b, s.firstRecord + 8, 0xFFFFFFF0); }, true, Passes},
  };
  for (const Row& row : rows) {
    // A fresh copy for each row, so the damage of one does not carry over into the next.
    Bytes b = rgb;
    row.patch(b);
    PsdRead r = ReadPSD(b, row.loadLayers);
    EXPECT_FALSE(r.threw) << row.what;
    if (row.outcome != Either) EXPECT_EQ(r.aborted, row.outcome == Aborts) << row.what;
  }
}

TEST(PSDReader, AnUpsideDownLayerIsDroppedAsEmpty) {
  Bytes b = PSDFixture("im_rgb8_layers_9x7.psd");
  Put32(b, Walk(b).firstRecord + 8, 0xFFFFFFF0);  // bottom -16 above top 0
  PsdRead r = ReadPSD(b, true);
  // The first layer is gone and the second takes index 0; its name and its colour show that both
  // the record and the channel data of the dropped layer were stepped over.
  ASSERT_EQ(r.layers.size(), 2u);
  EXPECT_EQ(r.layers[0].Name, "L2");
  // The records after it still read their own channels.
  EXPECT_EQ(r.layers[0].Bitmap->GetPixel24(0, 0), (TRGB{0x40, 0xC0, 0x20}));
}

TEST(PSDReader, RunsNeverUnpackPastTheRow) {
  // Every row of the merged table claims 3 bytes: a run of 128 zeros.
  Bytes b = PSDFixture("hand_zip_codes_8x6.psd");
  const Sections s = Walk(b);
  // Cuts the document at the merged compression code, so the hand-made tail takes the place of the
  // whole merged image.
  b.resize(s.merged);
  // Code 1 is run-length packing: a table with the byte count of each row for 3 channels of 6
  // rows, then all the packed rows.
  Bytes tail = {0, 1};
  for (int i = 0; i < 3 * 6; ++i) tail.insert(tail.end(), {0, 3});
  // 0x81 repeats the next byte 257 - 129 = 128 times, and 0x80 does nothing. Rows are 8 pixels
  // wide, so 120 of the 128 bytes must be dropped.
  for (int i = 0; i < 3 * 6; ++i) tail.insert(tail.end(), {0x81, 0x55, 0x80});
  b.insert(b.end(), tail.begin(), tail.end());
  PsdRead r = ReadPSD(b, false);
  EXPECT_FALSE(r.aborted);
  // The last pixel of the last row: each row must have been filled from its own 3 bytes, with
  // nothing spilled into the next.
  EXPECT_EQ(r.merged->GetPixel24(7, 5), (TRGB{0x55, 0x55, 0x55}));
}

TEST(PSDReader, APictureThatTheDataCannotFillIsRefused) {
  Bytes b = PSDFixture("hand_indexed_transparent_5x4.psd");
  Put32(b, 14, 20000);  // 5 x 20000 pixels from 20 bytes of data
  // 5 x 20000 is 100000 pixels against a limit of 1000. The limit has to be in place before the
  // read, where the picture would be made.
  win::ScopedImagePixelLimit limit(1000);
  PsdRead r = ReadPSD(b, false);
  EXPECT_TRUE(r.aborted);
  EXPECT_TRUE(r.merged->IsEmpty());
}

// A document from its header fields and the bytes of its layer section and
// merged image; no colour mode data and no resources.
Bytes Document(uint16_t channels, uint32_t height, uint32_t width, uint16_t depth, uint16_t mode,
               const Bytes& layerSection, const Bytes& merged) {
  // The 26 header bytes and two 4-byte zero lengths, for the colour mode data and the resources.
  // Both byte arguments are appended as they are, so layerSection must bring its own length field
  // and merged its compression code.
  Bytes b(26 + 8, 0);
  std::memcpy(b.data(), "8BPS", 4);
  Put16(b, 4, 1);
  Put16(b, 12, channels);
  Put32(b, 14, height);
  Put32(b, 18, width);
  Put16(b, 22, depth);
  Put16(b, 24, mode);
  b.insert(b.end(), layerSection.begin(), layerSection.end());
  b.insert(b.end(), merged.begin(), merged.end());
  return b;
}

// A layer section of one 3-channel raw layer `height` rows of 9 tall, of
// which the file holds only `rows` bytes per channel.
Bytes TallRawLayer(uint32_t height, size_t rows) {
  // 64 bytes: rectangle 16, channel count 2, three 6-byte entries, signature and blend mode 8,
  // opacity to filler 4, extra length 4, extra data 12. That puts the signature at 36, the opacity
  // at 44 and the extra length at 48.
  Bytes record(16 + 2 + 3 * 6 + 8 + 4 + 4 + 12, 0);
  Put32(record, 8, height);
  Put32(record, 12, 9);
  Put16(record, 16, 3);
  for (uint16_t c = 0; c < 3; ++c) {
    Put16(record, 18 + c * 6, c);
    // The length agrees with the bytes stored, not with the rectangle. For height 100000 and rows
    // 20 it says 22, while the raw rows would need 900000 bytes, so the layer's height is what
    // gives the shortage away.
    Put32(record, 20 + c * 6, uint32_t(2 + rows));
  }
  std::memcpy(&record[36], "8BIMnorm", 8);
  record[44] = 255;
  Put32(record, 48, 12);  // mask 0, blending ranges 0, empty name, 3 bytes of padding
  Bytes info = {0, 0, 0, 0, 0, 1};
  info.insert(info.end(), record.begin(), record.end());
  for (int c = 0; c < 3; ++c) {
    info.insert(info.end(), {0, 0});
    info.insert(info.end(), rows, uint8_t(40 * c));
  }
  // Both lengths can be filled in only once their content is complete, and neither counts its own
  // 4 bytes. With rows 20, info is 6 + 64 + 3 * 22 = 136 bytes and says 132; the section is 144
  // and says 140.
  Put32(info, 0, uint32_t(info.size() - 4));
  Bytes section(4, 0);
  section.insert(section.end(), info.begin(), info.end());
  section.insert(section.end(), {0, 0, 0, 0});  // global layer mask info
  Put32(section, 0, uint32_t(section.size() - 4));
  return section;
}

TEST(PSDReader, RowsTheFileCannotHoldFailAtOnce) {
  const Bytes noLayers = {0, 0, 0, 0};
  Bytes packed = {0, 1};  // four channels of 4 rows, each row claiming 300 bytes
  // 0x012C is 300, so the table claims 16 * 300 = 4800 bytes, of which two follow.
  for (int i = 0; i < 16; ++i) packed.insert(packed.end(), {0x01, 0x2C});
  packed.insert(packed.end(), {0x81, 0x11});
  Bytes raw = {0, 0};
  raw.insert(raw.end(), 60, 0x11);
  struct Row {
    const char* what;
    Bytes file;
    bool loadLayers;
  };
  const std::vector<Row> rows = {
      // 8-bit bitmap mode has no picture: its channels are stepped over.
      {"stepped-over raw rows past the end", Document(4, 1000000, 9, 8, 0, noLayers, raw), false},
      {"stepped-over packed rows past the end", Document(4, 4, 9, 8, 0, noLayers, packed), false},
      {"raw RGB rows past the end", Document(3, 100000, 9, 8, 3, noLayers, raw), false},
      {"raw layer rows past the end", Document(3, 7, 9, 8, 3, TallRawLayer(100000, 20), raw), true},
  };
  testsupport::TempDir dir;
  std::vector<std::filesystem::path> paths;
  for (size_t i = 0; i < rows.size(); ++i)
    paths.push_back(dir.Write("r" + std::to_string(i) + ".psd", std::string(rows[i].file.begin(), rows[i].file.end())));
  // Without Pillow the vector is empty and just the comparison with it is left out; the reader's
  // own checks still run.
  const auto pil = testsupport::HavePil() ? testsupport::PilDecodeFiles(paths) : std::vector<testsupport::PilPicture>{};
  for (size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(rows[i].what);
    PsdRead r = ReadPSD(rows[i].file, rows[i].loadLayers);
    EXPECT_TRUE(r.aborted);
    EXPECT_FALSE(r.threw);
    // The reason pins down which check refused the file, so an abort for some other cause does not
    // count.
    EXPECT_NE(r.reason.find("past the end"), std::string::npos) << r.reason;
    // Refused before a picture was made for the rows.
    EXPECT_TRUE(r.merged->IsEmpty());
    EXPECT_TRUE(r.layers.empty());
    if (!pil.empty()) EXPECT_FALSE(pil[i].ok) << "Pillow read a picture";
  }
}

// Well-formed files whose merged image has no pixel format here, or a
// compression the reader does not unpack: nothing could be decoded, so the
// load fails and says why.
TEST(PSDReader, MergedImagesThatNothingDecodesIntoFail) {
  const Bytes noLayers = {0, 0, 0, 0};
  // Code 0 and as many sample bytes as the row's picture needs: 6 pixels at 4 bits are 3 bytes a
  // row, hence 3 * 4 * 3 for the RGB case. With the data complete, the load cannot fail for being
  // short instead.
  auto raw = [](size_t bytes) {
    Bytes b = {0, 0};
    b.insert(b.end(), bytes, 0x40);
    return b;
  };
  Bytes zip = {0, 2};
  zip.insert(zip.end(), 64, 0);
  // reason is searched for as a part of the reader's message, so it has to name the mode and
  // depth, or the compression, that could not be decoded.
  const struct {
    const char* what;
    Bytes file;
    const char* reason;
  } rows[] = {
      {"bitmap mode at 8 bits", Document(1, 4, 5, 8, 0, noLayers, raw(4 * 5)), "colour mode 0 at 8 bits"},
      {"indexed at 16 bits", Document(1, 4, 5, 16, 2, noLayers, raw(4 * 10)), "colour mode 2 at 16 bits"},
      {"colour mode 5", Document(1, 4, 5, 8, 5, noLayers, raw(4 * 5)), "colour mode 5"},
      {"RGB at 4 bits", Document(3, 4, 6, 4, 3, noLayers, raw(3 * 4 * 3)), "colour mode 3 at 4 bits"},
      {"zip-compressed RGB", Document(3, 4, 5, 8, 3, noLayers, zip), "compression 2"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    PsdRead r = ReadPSD(row.file, false);
    EXPECT_TRUE(r.aborted);
    EXPECT_FALSE(r.threw);
    EXPECT_NE(r.reason.find(row.reason), std::string::npos) << r.reason;
  }
}

TEST(PSDReader, ParametersOnlyLeavesThePixelsAlone) {
  TIOParamsVals params;
  // ReadPSDStream is called directly because ReadPSD hands over a bitmap. Here the bitmap and the
  // layer list are null and the flag for parameters only is true, so the reader must not touch
  // either pointer.
  const auto o = pixeltest::RunReader(PSDFixture("im_grey16_layers_9x7.psd"), [&](TStream& s, TIECodecProgress& p) {
    ReadPSDStream(s, nullptr, params, p, true, nullptr);
  });
  EXPECT_FALSE(o.aborted);
  EXPECT_EQ(params.Width, 9);
  EXPECT_EQ(params.Height, 7);
  EXPECT_EQ(params.BitsPerSample, 16);
  // Grey and alpha: the alpha channel is counted as a sample.
  EXPECT_EQ(params.SamplesPerPixel, 2);
  EXPECT_EQ(params.DpiX(), 150);
}

TEST(PSDReader, APlatformBitmapGetsThePicture) {
  PsdRead plain = ReadPSD(PSDFixture("im_rgb8_layers_9x7.psd"), false);
  PsdRead wrapped;
  // The location is set before the read, so the reader has to fill a bitmap of this kind and leave
  // its location unchanged. The pixels are then compared with those of an ordinary read of the
  // same file.
  wrapped.merged->SetLocation(ieTBitmap);
  const auto o = pixeltest::RunReader(PSDFixture("im_rgb8_layers_9x7.psd"), [&](TStream& s, TIECodecProgress& p) {
    ReadPSDStream(s, wrapped.merged.get(), *wrapped.params, p, false, nullptr);
  });
  EXPECT_FALSE(o.aborted);
  EXPECT_EQ(wrapped.merged->Location(), ieTBitmap);
  EXPECT_EQ(pixeltest::RGBOf(*wrapped.merged), pixeltest::RGBOf(*plain.merged));
}

}  // namespace
