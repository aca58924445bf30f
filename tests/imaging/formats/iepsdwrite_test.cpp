// The PSD writer: its files read back by ImageMagick, Pillow and exiftool,
// its byte layout checked against the format's rules computed here, and
// round trips of every pixel format through the reader.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "imaging/formats/iecodec.h"
#include "imaging/formats/iepsd.h"
#include "imaging/core/ierowconv.h"
#include "imaging/io/ioparams.h"
#include "imaging/metadata/ieicc.h"
#include "platform/classes/streams.h"
#include "tests/imaging/formats/psdtest.h"
#include "tests/support/exiftool.h"
#include "tests/support/pil_oracle.h"

namespace {

using namespace psdtest;

// A w x h bitmap of the format whose every byte is a pattern of x, y and the
// byte's place, so that a swapped channel or row shows.
std::shared_ptr<TIEBitmap> Pattern(int32_t w, int32_t h, TIEPixelFormat f, int seed = 0) {
  auto b = std::make_shared<TIEBitmap>();
  b->Allocate(w, h, f);
  // A 1-bit row is rounded up to whole bytes: 13 pixels fill 2 bytes, and the last 3 bits get
  // pattern values although they belong to no pixel. A comparison of such rows has to leave those
  // bits out.
  const int32_t bytes = f == ie1g ? (w + 7) / 8 : int32_t(int64_t(w) * IEPixelFormatInfo(f).BitsPerPixel / 8);
  for (int32_t y = 0; y < h; ++y) {
    auto* row = static_cast<uint8_t*>(b->GetScanline(y));
    // With seed 0, row 0 starts 0, 87, 174, 111. Neighbouring bytes differ, so the two halves of a
    // 16-bit sample differ too and a wrong byte order shows as well. The seed keeps the merged
    // image and the layers of one document apart.
    for (int32_t i = 0; i < bytes; ++i) row[i] = uint8_t(i * 37 + y * 11 + seed * 5 + (i % 3) * 50);
  }
  // Entry 77 becomes {77, 178, 38}: three different components, so a palette written in the wrong
  // component order does not compare equal.
  if (f == ie8p)
    for (int32_t i = 0; i < 256; ++i) b->SetPaletteColor(i, TRGB{uint8_t(i), uint8_t(255 - i), uint8_t(i / 2)});
  return b;
}

// Width, Height and Transparency keep their defaults; tests that need other values set them
// afterwards. The bitmap is held by shared pointer, so copying a layer copies no pixels and both
// copies see later changes to them.
TIEPSDLayer Layer(std::shared_ptr<TIEBitmap> b, int32_t x, int32_t y, const std::string& name, bool visible = true) {
  TIEPSDLayer l;
  l.Bitmap = std::move(b);
  l.PosX = x;
  l.PosY = y;
  l.Name = name;
  l.Visible = visible;
  return l;
}

struct Written {
  Bytes bytes;
  bool aborted = false;
};

// Runs setup on fresh parameters, then the writer into a memory stream. The flag that progress
// points to is a local and must outlive the call; its final value is copied into the result. The
// bytes are collected after an abort too, which lets a test check that nothing was written.
Written Write(TIEBitmap* merged, const std::vector<TIEPSDLayer>& layers,
              const std::function<void(TIOParamsVals&)>& setup = {}) {
  TIOParamsVals params;
  if (setup) setup(params);
  TMemoryStream s;
  std::atomic<bool> aborting{false};
  TIECodecProgress progress;
  progress.Aborting = &aborting;
  WritePSDStream(s, params, progress, merged, layers);
  return {pixeltest::BytesOf(s), aborting};
}

// Big-endian, so the bytes 0, 0, 1, 44 give 300. The casts come before the shifts because a byte
// of 128 or more shifted by 24 would not fit a signed int. No bounds are checked here: callers
// must know that four bytes follow.
uint32_t Get32(const Bytes& b, size_t at) {
  return uint32_t(b[at]) << 24 | uint32_t(b[at + 1]) << 16 | uint32_t(b[at + 2]) << 8 | b[at + 3];
}
// The result is unsigned. Callers that expect a signed field cast it to int16_t, which turns
// 0xFFFE into channel id -2.
uint16_t Get16(const Bytes& b, size_t at) { return uint16_t(b[at] << 8 | b[at + 1]); }

// The three test layers: an opaque base, a hidden half-transparent one and one
// whose alpha is a ramp.
std::vector<TIEPSDLayer> ThreeLayers() {
  std::vector<TIEPSDLayer> layers = {Layer(Pattern(9, 7, ie24RGB, 1), 0, 0, "base"),
                                     Layer(Pattern(4, 3, ie24RGB, 2), 2, 1, "zwei", false),
                                     Layer(Pattern(3, 5, ie24RGB, 3), 5, 2, "drei")};
  layers[1].Bitmap->GetAlphaChannel()->Fill(128);
  TIEBitmap* a = layers[2].Bitmap->GetAlphaChannel();
  // The ramp runs from 0 at the top left to 40 * 4 + 2 = 162 at the bottom right, with no value
  // repeated, so a shifted or transposed alpha plane is noticed.
  for (int32_t y = 0; y < 5; ++y)
    for (int32_t x = 0; x < 3; ++x) a->SetPixelByte(x, y, uint8_t(40 * y + x));
  a->SetFullyOpaque(false);
  layers[1].Bitmap->GetAlphaChannel()->SetFullyOpaque(false);
  // The layer's opacity is separate from its alpha of 128. The tests look for it both in the
  // record's opacity byte and multiplied into the alpha that ImageMagick returns.
  layers[1].Transparency = 200;
  return layers;
}

TEST(PSDWriter, ImageMagickAndPillowReadTheMergedImageAndTheLayers) {
  if (!HaveMagick()) GTEST_SKIP() << "ImageMagick missing";
  auto merged = Pattern(9, 7, ie24RGB);
  const std::vector<TIEPSDLayer> layers = ThreeLayers();
  const Written w = Write(merged.get(), layers);
  ASSERT_FALSE(w.aborted);
  testsupport::TempDir dir;
  const std::string file = (dir / "x.psd").string();
  testsupport::WriteFileBytes(file, std::string(w.bytes.begin(), w.bytes.end()));
  EXPECT_EQ(Magick(file, 0, "rgb"), Samples(*merged));
  // Image 0 of the file is the merged picture, so layer i is image i + 1, in the order of the
  // list.
  for (int i = 0; i < 3; ++i) {
    TIEBitmap& b = *layers[size_t(i)].Bitmap;
    EXPECT_EQ(Magick(file, i + 1, "rgb"), Samples(b)) << i;
    // ImageMagick multiplies the layer's opacity into its alpha.
    std::string alpha = AlphaSamples(b);
    // For the hidden layer this is 128 * 200 / 255 = 100 after truncation. ImageMagick may round
    // the product differently, which is why the comparison below allows a difference of 1.
    for (char& a : alpha) a = char(uint8_t(a) * layers[size_t(i)].Transparency / 255);
    EXPECT_LE(MaxDiff(Magick(file, i + 1, "alpha"), alpha), 1) << i;
    // The second layer, 4 x 3 pixels at (2, 1), has to come out as "+2 +1 4 3".
    EXPECT_EQ(MagickGeometry(file, i + 1), "+" + std::to_string(layers[size_t(i)].PosX) + " +" +
                                               std::to_string(layers[size_t(i)].PosY) + " " +
                                               std::to_string(b.GetWidth()) + " " + std::to_string(b.GetHeight()))
        << i;
  }
  // Each image prints its label and a comma. The merged image has no label, hence the leading
  // comma.
  EXPECT_EQ(testsupport::RunCommand("identify -format '%l,' " + testsupport::ShellQuote(file) + " 2>/dev/null"),
            ",base,zwei,drei,");
  // The skip comes only here so that the ImageMagick checks above count even where Pillow is not
  // installed.
  if (!testsupport::HavePil()) GTEST_SKIP() << "Pillow missing";
  const auto pil = testsupport::PilDecodeFiles({file});
  ASSERT_TRUE(pil[0].ok) << pil[0].error;
  // The Pillow result holds four bytes per pixel. Only the first three are collected, since
  // Samples gives the colours without alpha.
  std::string rgb;
  for (int32_t y = 0; y < 7; ++y)
    for (int32_t x = 0; x < 9; ++x) rgb.append(reinterpret_cast<const char*>(pil[0].Rgba(x, y)), 3);
  EXPECT_EQ(rgb, Samples(*merged));
}

TEST(PSDWriter, ImageMagickReadsGreySixteenBitAndCMYK) {
  if (!HaveMagick()) GTEST_SKIP() << "ImageMagick missing";
  struct Row {
    TIEPixelFormat format;
    const char* map;
    int depth;
  };
  for (const Row r : {Row{ie8g, "gray", 8}, Row{ie16g, "gray", 16}, Row{ieRGB48, "rgb", 16}, Row{ieCMYK, "cmyk", 8},
                      Row{ie1g, "gray", 8}}) {
    auto merged = Pattern(13, 5, r.format);
    // The layer has the same format as the merged image, so one map and depth serve both
    // comparisons and the writer has no conversion to do that could change the expected samples.
    const std::vector<TIEPSDLayer> layers = {Layer(Pattern(5, 3, r.format, 4), 1, 2, "one")};
    const Written w = Write(merged.get(), layers);
    ASSERT_FALSE(w.aborted) << r.map << r.depth;
    testsupport::TempDir dir;
    const std::string file = (dir / "x.psd").string();
    testsupport::WriteFileBytes(file, std::string(w.bytes.begin(), w.bytes.end()));
    EXPECT_EQ(Magick(file, 0, r.map, r.depth), Samples(*merged)) << IEPixelFormatInfo(r.format).Name;
    if (r.format != ie1g)  // ImageMagick reads no layers of bitmap documents
      EXPECT_EQ(Magick(file, 1, r.map, r.depth), Samples(*layers[0].Bitmap)) << IEPixelFormatInfo(r.format).Name;
  }
}

TEST(PSDWriter, TheMergedImagesAlphaIsTheChannelAfterItsColours) {
  if (!HaveMagick() || !testsupport::HavePil()) GTEST_SKIP() << "ImageMagick or Pillow missing";
  struct Row {
    TIEPixelFormat format;
    // Whether the document also gets a layer. The two RGB rows differ only in this, and with it in
    // whether ImageMagick is expected to see the transparency.
    bool layer;
    const char* map;
    int depth;
    // ImageMagick takes an RGB document's fourth channel as its transparency
    // only when the layer count says so; Pillow takes it as alpha anyway but
    // reads no other colour model's.
    bool magickAlpha, pillowAlpha;
  };
  for (const Row r : {Row{ie24RGB, false, "rgb", 8, false, true}, Row{ie24RGB, true, "rgb", 8, true, true},
                      Row{ie8g, false, "gray", 8, true, false}, Row{ieRGB48, true, "rgb", 16, true, false},
                      Row{ie16g, false, "gray", 16, true, false}}) {
    SCOPED_TRACE(std::string(IEPixelFormatInfo(r.format).Name) + (r.layer ? " with a layer" : ""));
    auto merged = Pattern(11, 6, r.format);
    TIEBitmap* a = merged->GetAlphaChannel();
    // Values wrap at 256: the last pixel is 10 * 23 + 5 * 40 + 5 = 435, stored as 179. The alpha
    // thus varies in both directions and is unrelated to the colour pattern.
    for (int32_t y = 0; y < 6; ++y)
      for (int32_t x = 0; x < 11; ++x) a->SetPixelByte(x, y, uint8_t(x * 23 + y * 40 + 5));
    a->SetFullyOpaque(false);
    std::vector<TIEPSDLayer> layers;
    if (r.layer) layers.push_back(Layer(Pattern(5, 3, r.format, 4), 1, 2, "one"));
    const Written w = Write(merged.get(), layers);
    ASSERT_FALSE(w.aborted);
    testsupport::TempDir dir;
    const std::string file = (dir / "x.psd").string();
    testsupport::WriteFileBytes(file, std::string(w.bytes.begin(), w.bytes.end()));
    // Alpha and colours are fetched separately. For the colours, "[0]" picks the merged image,
    // "-alpha off" drops the transparency and "-endian MSB" fixes the byte order of the 16-bit
    // samples to the one Samples is compared in.
    if (r.magickAlpha) {
      EXPECT_EQ(Magick(file, 0, "alpha"), AlphaSamples(*merged));
      // Without the white unblending that ImageMagick applies to merged colours.
      EXPECT_EQ(testsupport::RunCommand("/usr/bin/convert -define psd:alpha-unblend=false " +
                                        testsupport::ShellQuote(file + "[0]") + " -alpha off -depth " +
                                        std::to_string(r.depth) + " -endian MSB " + r.map + ":- 2>/dev/null"),
                Samples(*merged));
    }
    if (r.pillowAlpha) {
      const auto pil = testsupport::PilDecodeFiles({file});
      ASSERT_TRUE(pil[0].ok) << pil[0].error;
      EXPECT_EQ(pil[0].mode, "RGBA");
      std::string rgb, alpha;
      for (int32_t y = 0; y < 6; ++y)
        for (int32_t x = 0; x < 11; ++x) {
          rgb.append(reinterpret_cast<const char*>(pil[0].Rgba(x, y)), 3);
          alpha += char(pil[0].Rgba(x, y)[3]);
        }
      EXPECT_EQ(rgb, Samples(*merged));
      EXPECT_EQ(alpha, AlphaSamples(*merged));
    }
    // The reader takes it back as the alpha channel.
    PsdRead back = ReadPSD(w.bytes, false, [](TIOParamsVals& p) { p.NativePixelFormat = true; });
    ASSERT_FALSE(back.aborted);
    // Checked for every row of the table, also where an outside tool ignores the channel, as
    // ImageMagick does for the RGB document without layers.
    EXPECT_EQ(AlphaSamples(*back.merged), AlphaSamples(*merged));
  }
}

TEST(PSDWriter, ExiftoolReadsTheResolution) {
  REQUIRE_EXIFTOOL();
  auto merged = Pattern(4, 4, ie24RGB);
  const Written w = Write(merged.get(), {}, [](TIOParamsVals& p) {
    // The two values differ so that swapped axes would show.
    p.SetDpiX(300);
    p.SetDpiY(150);
  });
  testsupport::TempDir dir;
  testsupport::WriteFileBytes(dir / "x.psd", std::string(w.bytes.begin(), w.bytes.end()));
  const auto f = exiftool::Fields(exiftool::Run({"-n", "-s", "-XResolution", "-YResolution"}, dir / "x.psd"));
  EXPECT_EQ(f.at("XResolution"), "300");
  EXPECT_EQ(f.at("YResolution"), "150");
}

TEST(PSDWriter, HeaderResourcesAndEmptyLayerSectionOnTheBytes) {
  auto merged = Pattern(5, 3, ie16g);
  const Written w = Write(merged.get(), {}, [](TIOParamsVals& p) {
    p.SetDpiX(72);
    p.SetDpiY(96);
    p.XMPPacket = "<x/>";  // odd data: the next block is padded
  });
  const Bytes& b = w.bytes;
  // Height is stored before width: 3, then 5, for a picture 5 wide and 3 high. A square image
  // would hide a swap.
  const Bytes header = {'8', 'B', 'P', 'S', 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 3, 0, 0, 0, 5, 0, 16, 0, 1};
  ASSERT_GE(b.size(), 30u);
  EXPECT_EQ(Bytes(b.begin(), b.begin() + 26), header);
  EXPECT_EQ(Get32(b, 26), 0u);  // no colour mode data
  // 1005 then 1060, each "8BIM", id, empty name, size, data; odd ends padded.
  const Bytes res1005 = {'8', 'B', 'I', 'M', 0x03, 0xED, 0, 0, 0, 0, 0, 16, 0, 72, 0, 0, 0, 1, 0, 1,
                         0,   96,  0,   0,   0,    1,    0, 1};
  // The resource block's length sits at 26 + 4 = 30, after the fixed header and the empty colour
  // mode section, so the first resource starts at 34.
  const uint32_t total = Get32(b, 30);
  EXPECT_EQ(Bytes(b.begin() + 34, b.begin() + 34 + 28), res1005);
  // The second block follows directly at 34 + 28 = 62. Its 12 bytes of signature, id, empty name
  // and size are followed by the 4 bytes of the packet.
  const Bytes res1060 = {'8', 'B', 'I', 'M', 0x04, 0x24, 0, 0, 0, 0, 0, 4, '<', 'x', '/', '>'};
  EXPECT_EQ(Bytes(b.begin() + 62, b.begin() + 62 + 16), res1060);
  // The total of 44 also proves that no further resource was written for parameters that were
  // never set.
  EXPECT_EQ(total, 28u + 16u);
  // The layer and mask section of an empty list is its length, 0.
  const size_t layers = 34 + total;
  EXPECT_EQ(Get32(b, layers), 0u);
  // Then the merged image: RLE, 3 rows of one channel.
  EXPECT_EQ(Get16(b, layers + 4), 1);
  // The 16-bit packed sizes of the rows start behind the 2-byte compression code. Adding them up
  // must land exactly on the end of the file, so neither a wrong count nor trailing bytes go
  // unnoticed.
  uint32_t rows = 0;
  for (int i = 0; i < 3; ++i) rows += Get16(b, layers + 6 + size_t(i) * 2);
  EXPECT_EQ(layers + 6 + 6 + rows, b.size());
}

TEST(PSDWriter, RowsArePackedWithRunsOfFourOrMore) {
  auto merged = std::make_shared<TIEBitmap>();
  merged->Allocate(8, 1, ie8g);
  const uint8_t row[8] = {5, 5, 5, 7, 9, 9, 9, 9};
  std::memcpy(merged->GetScanline(0), row, 8);
  const Written w = Write(merged.get(), {});
  // comp 1, one count of 7: a literal of four (3, 5 5 5 7), a run of four (-3, 9).
  const Bytes tail = {0, 1, 0, 7, 3, 5, 5, 5, 7, 0xFD, 9};
  ASSERT_GE(w.bytes.size(), tail.size());
  // Compared from the end, so the sections before it do not matter. A literal header n is followed
  // by n + 1 bytes, and a negative header -n repeats the next byte n + 1 times. Packing the three
  // 5s as a run too would give six bytes instead of seven and fail here.
  EXPECT_EQ(Bytes(w.bytes.end() - ptrdiff_t(tail.size()), w.bytes.end()), tail);
}

// Walks the layer records of a written file: per record the channel ids, the
// extra data length and where the name starts.
struct RecordInfo {
  std::vector<int16_t> ids;
  // Parallel to ids: lengths[k] is the stored size of the channel ids[k].
  std::vector<uint32_t> lengths;
  uint32_t extra = 0;
  uint32_t maskLength = 0;
  std::string name;
  // Whatever lies between the end of the name and the end of the extra data.
  Bytes padding;
  uint8_t flags = 0, opacity = 0;
  std::string blend;
};

// Expects a well-formed file, since no offset is checked against the size. On return channelData
// is the offset just behind the last record, where the channels' pixels begin, and sectionEnd is
// the offset just behind the whole layer and mask section.
std::vector<RecordInfo> Records(const Bytes& b, size_t& channelData, size_t& sectionEnd) {
  size_t p = 26;
  // Two length-prefixed sections are skipped in turn, the colour mode data and the image
  // resources. Each step adds the 4 bytes of the length itself.
  p += 4 + Get32(b, p);
  p += 4 + Get32(b, p);
  sectionEnd = p + 4 + Get32(b, p);
  // Skips two lengths, that of the section and that of the layer info inside it, to reach the
  // layer count.
  p += 8;
  // The count is signed. PSD uses a negative one to mark the merged image's transparency; the loop
  // below would then not run and the result would be empty, so this walk suits documents whose
  // merged image has no alpha.
  const int16_t count = int16_t(Get16(b, p));
  p += 2;
  std::vector<RecordInfo> out;
  for (int i = 0; i < count; ++i) {
    RecordInfo r;
    // The layer's rectangle, four 32-bit values, is not needed here.
    p += 16;
    const uint16_t n = Get16(b, p);
    p += 2;
    // Each channel entry takes 6 bytes, a 16-bit id and a 32-bit length.
    for (uint16_t c = 0; c < n; ++c, p += 6) {
      r.ids.push_back(int16_t(Get16(b, p)));
      r.lengths.push_back(Get32(b, p + 2));
    }
    r.blend.assign(b.begin() + ptrdiff_t(p), b.begin() + ptrdiff_t(p + 8));
    r.opacity = b[p + 8];
    r.flags = b[p + 10];
    p += 12;
    r.extra = Get32(b, p);
    p += 4;
    const size_t extraStart = p;
    r.maskLength = Get32(b, p);
    // The mask data and the blending ranges each carry their own length, which may be 0. Both must
    // be stepped over to find the name.
    p += 4 + r.maskLength;
    p += 4 + Get32(b, p);
    const uint8_t nameLength = b[p];
    r.name.assign(b.begin() + ptrdiff_t(p + 1), b.begin() + ptrdiff_t(p + 1 + nameLength));
    p += 1 + nameLength;
    r.padding.assign(b.begin() + ptrdiff_t(p), b.begin() + ptrdiff_t(extraStart + r.extra));
    // The next record is found from the stored extra length, not from the end of the name, so a
    // wrong length upsets all records after it.
    p = extraStart + r.extra;
    out.push_back(std::move(r));
  }
  channelData = p;
  return out;
}

TEST(PSDWriter, LayerRecordsOnTheBytes) {
  auto merged = Pattern(9, 7, ie24RGB);
  std::vector<TIEPSDLayer> layers = ThreeLayers();
  layers[0].Name = "ab";                      // 1 + 2 bytes: one byte of padding
  layers[1].Name = std::string(300, 'n');     // cut to 255: 1 + 255, no padding
  TIEPSDLayer mask = Layer(Pattern(2, 2, ie8g), 3, 4, "");
  mask.IsMask = true;
  // The list is now base, mask, "zwei", "drei". The mask belongs to the layer before it, which is
  // why record 0 below has the mask data and the additional channel -2.
  layers.insert(layers.begin() + 1, mask);
  const Written w = Write(merged.get(), layers);
  size_t data = 0, sectionEnd = 0;
  const std::vector<RecordInfo> r = Records(w.bytes, data, sectionEnd);
  ASSERT_EQ(r.size(), 3u);  // masks are no records of their own
  EXPECT_EQ(r[0].ids, (std::vector<int16_t>{0, 1, 2, -2}));
  // This layer has an alpha channel, which is written as id -1 ahead of the colours. Record 0 has
  // none and so lacks that id.
  EXPECT_EQ(r[1].ids, (std::vector<int16_t>{-1, 0, 1, 2}));
  EXPECT_EQ(r[0].maskLength, 20u);
  EXPECT_EQ(r[1].maskLength, 0u);
  EXPECT_EQ(r[0].name, "ab");
  EXPECT_EQ(r[1].name, std::string(255, 'n'));
  EXPECT_EQ(r[0].padding, Bytes{1});
  EXPECT_TRUE(r[1].padding.empty());
  EXPECT_EQ(r[2].padding, (Bytes{1, 1, 1}));  // "drei": 1 + 4
  for (const RecordInfo& i : r) {
    EXPECT_EQ(i.extra % 4, 0u) << i.name;
    EXPECT_EQ(i.blend, "8BIMnorm");
  }
  EXPECT_EQ(r[1].flags, 2);  // hidden
  EXPECT_EQ(r[1].opacity, 200);
  // The channel lengths add up to the channel data, which ends where the
  // layer info's length says (then the empty global mask info).
  size_t sum = 0;
  for (const RecordInfo& i : r)
    for (uint32_t l : i.lengths) sum += l;
  // The equality holds only if each length covers everything stored for its channel, compression
  // code and row counts included. The 4 is the length field of the global mask info.
  EXPECT_EQ(data + sum + 4, sectionEnd);
  // Our reader reads the long name back, and the record after it.
  PsdRead back = ReadPSD(w.bytes, true);
  // Four entries from three records: the reader returns the mask as an entry of its own, again
  // right behind its layer.
  ASSERT_EQ(back.layers.size(), 4u);
  EXPECT_EQ(back.layers[2].Name, std::string(255, 'n'));
  EXPECT_EQ(back.layers[3].Name, "drei");
  EXPECT_TRUE(back.layers[1].IsMask);
  EXPECT_EQ(back.layers[1].PosX, 3);
  EXPECT_EQ(back.layers[1].Bitmap->GetPixelByte(1, 1), mask.Bitmap->GetPixelByte(1, 1));
}

TEST(PSDWriter, EveryPixelFormatComesBack) {
  for (TIEPixelFormat f : {ie1g, ie8p, ie8g, ie16g, ie24RGB, ieCMYK, ieRGB48, ieCIELab}) {
    const char* name = IEPixelFormatInfo(f).Name;
    auto merged = Pattern(13, 5, f);  // an odd width: 1-bit rows end inside a byte
    // The second layer reaches over the left and the bottom edge of the 13 x 5 document. Its
    // position and size must come back unclipped, which needs negative coordinates to survive.
    std::vector<TIEPSDLayer> layers = {Layer(Pattern(13, 5, f, 1), 0, 0, "a"), Layer(Pattern(3, 2, f, 2), -1, 4, "b")};
    if (f != ie1g && f != ie8p) layers[1].Bitmap->GetAlphaChannel()->Fill(99);
    const Written w = Write(merged.get(), layers);
    ASSERT_FALSE(w.aborted) << name;
    PsdRead flat = ReadPSD(w.bytes, false, [](TIOParamsVals& p) { p.NativePixelFormat = true; });
    ASSERT_EQ(flat.merged->GetPixelFormat(), f) << name;
    for (int32_t y = 0; y < 5; ++y) {
      const auto* a = static_cast<uint8_t*>(merged->GetScanline(y));
      const auto* b = static_cast<uint8_t*>(flat.merged->GetScanline(y));
      const size_t bytes = f == ie1g ? 1 : size_t(13 * IEPixelFormatInfo(f).BitsPerPixel / 8);
      // Only the 13 real pixels are compared, bit by bit from 0x80 downwards. The 3 spare bits of
      // the second byte hold pattern values that the file need not keep.
      if (f == ie1g) {
        for (int32_t x = 0; x < 13; ++x)
          EXPECT_EQ(a[x / 8] & (0x80 >> x % 8), b[x / 8] & (0x80 >> x % 8)) << name << " " << x << "," << y;
      } else {
        EXPECT_EQ(std::memcmp(a, b, bytes), 0) << name << " row " << y;
      }
    }
    if (f == ie8p) EXPECT_EQ(flat.merged->GetPaletteColor(77), merged->GetPaletteColor(77));
    PsdRead layered = ReadPSD(w.bytes, true, [](TIOParamsVals& p) { p.NativePixelFormat = true; });
    ASSERT_EQ(layered.layers.size(), 2u) << name;
    EXPECT_EQ(layered.layers[1].PosX, -1) << name;
    EXPECT_EQ(layered.layers[1].PosY, 4) << name;
    if (f != ie1g && f != ie8p) {
      // Pixel (2, 1) is the last one of the 3 x 2 layer, so an alpha plane that ended early would
      // show.
      EXPECT_EQ(layered.layers[1].Bitmap->GetAlphaChannel()->GetPixelByte(2, 1), 99) << name;
      EXPECT_EQ(std::memcmp(layered.layers[1].Bitmap->GetScanline(1), layers[1].Bitmap->GetScanline(1),
                            size_t(3 * IEPixelFormatInfo(f).BitsPerPixel / 8)),
                0)
          << name;
    }
  }
}

TEST(PSDWriter, LayersAreResampledToTheirDisplayedSizeOnACopy) {
  auto merged = Pattern(8, 8, ie16g);
  std::vector<TIEPSDLayer> layers = {Layer(Pattern(3, 2, ie24RGB), 1, 1, "small")};
  // The displayed size is twice the bitmap's 3 x 2 in each direction, which forces the writer to
  // resample. The layer's RGB format also differs from the 16-bit grey document and has to be
  // converted.
  layers[0].Width = 6;
  layers[0].Height = 4;
  const Written w = Write(merged.get(), layers);
  // The caller's layer keeps its size and format.
  EXPECT_EQ(layers[0].Bitmap->GetWidth(), 3);
  // The const list does not protect the bitmap behind its shared pointer, so only this check shows
  // that the writer worked on a copy.
  EXPECT_EQ(layers[0].Bitmap->GetPixelFormat(), ie24RGB);
  PsdRead back = ReadPSD(w.bytes, true, [](TIOParamsVals& p) { p.NativePixelFormat = true; });
  ASSERT_EQ(back.layers.size(), 1u);
  TIEBitmap& b = *back.layers[0].Bitmap;
  EXPECT_EQ(b.GetWidth(), 6);
  EXPECT_EQ(b.GetHeight(), 4);
  EXPECT_EQ(b.GetPixelFormat(), ie16g);
  // Without a filter every source pixel becomes a 2 x 2 block.
  const auto* r0 = static_cast<uint16_t*>(b.GetScanline(0));
  EXPECT_EQ(r0[0], r0[1]);
  EXPECT_EQ(r0[2], r0[3]);
  EXPECT_NE(r0[1], r0[2]);
}

TEST(PSDWriter, FormatsWithoutAColourModeAbortAndWriteNothing) {
  for (TIEPixelFormat f : {ie32f, ieNoFormat}) {
    TIEBitmap merged;
    // For ieNoFormat the bitmap stays unallocated, which covers the empty merged image as well.
    // The layer is ordinary RGB in both cases, so the abort is due to the merged image alone.
    if (f != ieNoFormat) merged.Allocate(4, 4, f);
    const Written w = Write(&merged, {Layer(Pattern(2, 2, ie24RGB), 0, 0, "x")});
    EXPECT_TRUE(w.aborted) << int(f);
    EXPECT_TRUE(w.bytes.empty()) << int(f);
  }
}

TEST(PSDWriter, MetadataResourcesComeBack) {
  const std::string icc = testsupport::ReadFileBytes(testsupport::DataFile("gamma22_v2.icc"));
  auto merged = Pattern(6, 4, ie24RGB);
  const Written w = Write(merged.get(), {}, [&](TIOParamsVals& p) {
    // The 7 is the length of "Titel 1" in bytes. Exiftool reports this dataset, 2:5, as
    // ObjectName.
    p.IPTCInfoList.AddBufferItem(2, 5, 7, "Titel 1");
    p.XMPPacket = "<x:xmpmeta xmlns:x='adobe:ns:meta/'/>";
    p.GetInputICCProfile()->LoadFromBuffer(icc.data(), int32_t(icc.size()));
    p.ExifThumbnail = std::make_unique<TIEBitmap>();
    p.ExifThumbnail->Allocate(4, 3, ie24RGB);
    p.ExifThumbnail->Fill(0);
  });
  ASSERT_FALSE(w.aborted);
  PsdRead r = ReadPSD(w.bytes, false);
  // The block starts with the record-version dataset 2:0, then ours.
  const TIEIPTCInfoList& iptc = r.params->IPTCInfoList;
  ASSERT_EQ(iptc.GetCount(), 2);
  EXPECT_EQ(iptc.GetDataSet(1), 5);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(iptc.GetItemData(1)), size_t(iptc.GetItemLength(1))), "Titel 1");
  EXPECT_EQ(r.params->XMPPacket, "<x:xmpmeta xmlns:x='adobe:ns:meta/'/>");
  ASSERT_TRUE(r.params->InputICCProfile());
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(r.params->InputICCProfile()->Raw()),
                        size_t(r.params->InputICCProfile()->RawLength())),
            icc);
  ASSERT_TRUE(r.params->ExifThumbnail);
  // Only the thumbnail's size is compared, not its pixels.
  EXPECT_EQ(r.params->ExifThumbnail->GetWidth(), 4);
  EXPECT_EQ(r.params->ExifThumbnail->GetHeight(), 3);
  if (!exiftool::Available()) GTEST_SKIP() << "exiftool missing";
  testsupport::TempDir dir;
  testsupport::WriteFileBytes(dir / "x.psd", std::string(w.bytes.begin(), w.bytes.end()));
  const auto f = exiftool::Fields(exiftool::Run({"-s", "-ObjectName", "-ProfileDescription"}, dir / "x.psd"));
  EXPECT_EQ(f.at("ObjectName"), "Titel 1");
  EXPECT_EQ(f.at("ProfileDescription"), "Duplexion gamma 2.2 RGB");
}

TEST(PSDWriter, IndexTwoFiftyFiveIsMarkedTransparentOnlyWhenNoPixelUsesIt) {
  for (bool uses255 : {false, true}) {
    auto merged = Pattern(5, 3, ie8p);
    // Overwrites the pattern with the indices 0 to 4, so that 255 occurs only where the next step
    // puts it.
    for (int32_t y = 0; y < 3; ++y)
      for (int32_t x = 0; x < 5; ++x) merged->SetPixelByte(x, y, uint8_t(x));
    if (uses255) merged->SetPixelByte(4, 2, 255);
    const Written w = Write(merged.get(), {});
    PsdRead r = ReadPSD(w.bytes, false, [](TIOParamsVals& p) { p.NativePixelFormat = true; });
    // No pixel turns transparent either way.
    const bool transparent = r.merged->HasAlphaChannel() && r.merged->GetAlphaChannel()->GetPixelByte(4, 2) == 0;
    EXPECT_FALSE(transparent) << uses255;
    // Pixel (4, 2) is the one that gets 255 in the second case; in the first it keeps its column
    // number, 4.
    EXPECT_EQ(r.merged->GetPixelByte(4, 2), uses255 ? 255 : 4);
    EXPECT_EQ(std::search(w.bytes.begin(), w.bytes.end(), std::begin("8BIM\x04\x17"), std::end("8BIM\x04\x17") - 1) !=
                  w.bytes.end(),
              !uses255);
  }
}

TEST(PSDRoundTrip, ColourManagementGoesThroughTheDocumentsProfile) {
  const std::string icc = testsupport::ReadFileBytes(testsupport::DataFile("gamma22_v2.icc"));
  const uint8_t levels[4] = {20, 64, 128, 200};
  auto merged = std::make_shared<TIEBitmap>();
  merged->Allocate(4, 1, ie24RGB);
  for (int32_t x = 0; x < 4; ++x) merged->SetPixel24(x, 0, TRGB{levels[x], levels[x], levels[x]});
  const Written w = Write(merged.get(), {}, [&](TIOParamsVals& p) {
    p.GetInputICCProfile()->LoadFromBuffer(icc.data(), int32_t(icc.size()));
  });
  // The switch is global. It is put back right after each read, before the checks, so that other
  // tests find the setting they expect.
  const bool saved = IEColorManagement;
  for (bool managed : {false, true}) {
    IEColorManagement = managed;
    PsdRead r = ReadPSD(w.bytes, false);
    IEColorManagement = saved;
    for (int32_t x = 0; x < 4; ++x) {
      // Gamma 2.2 to the sRGB curve, computed here.
      const double linear = std::pow(levels[x] / 255.0, 2.2);
      const double srgb = linear <= 0.0031308 ? 12.92 * linear : 1.055 * std::pow(linear, 1 / 2.4) - 0.055;
      // The four levels become 12, 62, 129 and 201. Only 20, which turns into 12, moves by more
      // than the tolerance of 2, so it is the dark level that proves the conversion took place.
      // Without colour management the values must come back exactly.
      const int want = managed ? int(std::lround(srgb * 255)) : levels[x];
      EXPECT_NEAR(r.merged->GetPixel24(x, 0).g, want, managed ? 2 : 0) << managed << " level " << int(levels[x]);
    }
  }
}

}  // namespace
