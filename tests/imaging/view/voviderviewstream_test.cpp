// The view's layer stream, single-layer record and selection record. Streams
// are built here byte by byte, and offsets and sizes computed here from the
// record layouts; Python's zlib, pngcheck and Pillow judge the images.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "imaging/core/iemask.h"
#include "imaging/io/ieregistry.h"
#include "imaging/io/iestreamload.h"
#include "imaging/io/vovideriocomp.h"
#include "imaging/view/ielayers.h"
#include "imaging/view/voviderview.h"
#include "platform/classes/streams.h"
#include "platform/gdi/imagegate.h"
#include "tests/imaging/view/viewtest.h"
#include "tests/support/pil_oracle.h"
#include "tests/support/streamtestutil.h"
#include "tests/support/testsupport.h"

namespace {

using viewtest::ViewTest;

using imgtest::Bytes;
using imgtest::I32At;
using imgtest::Load;
using imgtest::StreamBytes;

// The raw record of a w x h ie24RGB image of one colour.
std::string RawRecord(int32_t w, int32_t h, TRGB c) {
  // The record comes from the library's own SaveRawToStream, so the streams built below hold
  // images exactly as the bitmap writes them, whatever that layout is.
  TIEBitmap b;
  b.Allocate(w, h, ie24RGB);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) b.SetPixel24(x, y, c);
  TMemoryStream m;
  b.SaveRawToStream(nullptr, 0, &m);
  return StreamBytes(m);
}

// Shared set-up for the stream tests. View gives a view with one solid layer, and PrepareThree
// adds two more whose names and user data differ in length, so that a wrong record size shows up
// as a wrong offset. The selection tests derive from it to reuse View.
class LayerStreamTest : public ViewTest {
protected:
  // The fill colour {1, 2, 3} has three different channels, so swapped channels show in a decoded
  // picture: the PNG test expects red 3, green 2, blue 1 for it.
  TVovidErView* View(int32_t w = 12, int32_t h = 8) {
    TForm* form = MakeForm(Rect(0, 0, 200, 200));
    auto* v = new TVovidErView(form);
    v->SetLegacyBitmap(false);
    FillSolid(v, w, h, TRGB{1, 2, 3});
    return v;
  }
  // A view of three layers with names and user data of different lengths.
  static TVovidErView* PrepareThree(TVovidErView* v) {
    // A new layer becomes the current one, so each FillSolid after an AddLayer paints the layer
    // just added and leaves the earlier ones alone.
    v->AddLayer();
    FillSolid(v, 3, 2, TRGB{10, 20, 30});
    v->GetLayer(1)->Name = "one";
    // The bytes hold no terminator, so UserDataLen is what tells the writer how many to store.
    // With the name "one" they bring this layer's record to 57 + 3 + 5 = 65 bytes.
    auto* data = new uint8_t[5]{1, 2, 3, 4, 5};
    v->GetLayer(1)->UserData = data;
    v->GetLayer(1)->UserDataLen = 5;
    v->GetLayer(1)->PosX = 4;
    // An unselectable middle layer makes the tests below meaningful: saving has to visit it, and
    // then make it current again, even while the view skips such layers.
    v->GetLayer(1)->Selectable = false;
    v->AddLayer();
    FillSolid(v, 2, 2, TRGB{40, 50, 60});
    v->GetLayer(2)->Name = "a longer name";
    v->GetLayer(2)->IsMask = false;
    return v;
  }
};

// One layer record of the given version, as the stream's table orders it.
struct RecordValues {
  int32_t posX;
  uint8_t source;
  std::string name;
  std::string user;
  bool isMask, selectable, dim;
};
// Fields appear by version: source, filter, name, user data and mask flag from 3, Selectable from
// 4, DimOutside from 6. A version 1 record is 43 bytes; a version 6 record is 57 plus the name and
// user data. The image offset comes last in every version, which is why the tests find it 8 bytes
// before a record's end.
std::string LayerRecord(int32_t version, const RecordValues& r, int64_t offset) {
  Bytes b;
  b.U8(0).U8(1).I32(200).I32(r.posX).I32(-3).U8(1).U8(0).U8(1).F64(3.5).U8(1);
  if (version >= 3) b.U8(r.source);
  b.U8(ieloCopy).I32(12).I32(8);
  if (version >= 3) b.U8(rfBilinear).U8(1).Str(r.name).I32(int64_t(r.user.size())).Raw(r.user).U8(r.isMask);
  if (version >= 4) b.U8(r.selectable);
  if (version >= 6) b.U8(r.dim);
  // The 64-bit offset is stored as two 32-bit halves, low half first.
  b.I32(offset & 0xFFFFFFFF).I32(offset >> 32);
  return b.s;
}

// Two layers, codec -2, images red and blue.
std::string TwoLayerStream(int32_t version) {
  const RecordValues first{7, 0, "first", "", false, true, true};
  const RecordValues second{9, 0, "second", "12345", false, false, true};
  const std::string red = RawRecord(4, 3, {0, 0, 255}), blue = RawRecord(5, 2, {255, 0, 0});
  // A record's size does not depend on the offset in it, so records with offset 0 are built first
  // just to measure them. For version 6 they are 57 + 5 = 62 and 57 + 6 + 5 = 68 bytes.
  const size_t records = LayerRecord(version, first, 0).size() + LayerRecord(version, second, 0).size();
  // The header is 25 bytes: 13 of magic, then version, codec and layer count at 4 each. For
  // version 6 the first image therefore starts at 25 + 130 = 155.
  const int64_t image0 = 25 + int64_t(records);
  // With codec -2 each image has a 4-byte count in front of it, and an offset points at that
  // count, not at the record behind it.
  const int64_t image1 = image0 + 4 + int64_t(red.size());
  Bytes b;
  b.Raw("VUZOVIVEDAVOD").I32(version).I32(-2).I32(2);
  b.Raw(LayerRecord(version, first, image0)).Raw(LayerRecord(version, second, image1));
  b.I32(int64_t(red.size())).Raw(red).I32(int64_t(blue.size())).Raw(blue);
  return b.s;
}

// Loads the same two layers written as each version from 1 to 6. Fields a version lacks must keep
// layer 0's old values, since that layer is reused, and take a new layer's defaults in layer 1.
TEST_F(LayerStreamTest, FieldsArePresentOrKeptByVersion) {
  for (int32_t version = 1; version <= 6; ++version) {
    SCOPED_TRACE("version " + std::to_string(version));
    TVovidErView* v = View();
    v->AddLayer();
    v->AddLayer();  // three layers: the load removes two
    // Starting from layer 0 makes the later check on the current index prove that the load moved
    // it to 1.
    v->SetCurrentLayer(0);
    TIELayer* old0 = v->GetLayer(0);
    // Where the stream has a value for these flags, layer 0's is the opposite: true for
    // UseResampleFilter, Selectable and DimOutside. A flag still false after the load was
    // therefore kept, and a true one was read.
    old0->Name = "old";
    old0->Magnify.MagnifySource = 0;
    old0->IsMask = false;
    old0->Selectable = false;
    old0->DimOutside = false;
    old0->UseResampleFilter = false;
    TMemoryStream m;
    Load(m, TwoLayerStream(version));
    ASSERT_TRUE(v->LoadLayersFromStream(m));
    ASSERT_EQ(v->GetLayerCount(), 2);
    EXPECT_EQ(v->CurrentLayerIndex(), 1);  // the last layer, unselectable or not
    TIELayer* l0 = v->GetLayer(0);
    TIELayer* l1 = v->GetLayer(1);
    // Version 1 fields, always present.
    EXPECT_EQ(l0->PosX, 7);
    EXPECT_EQ(l1->PosX, 9);
    EXPECT_EQ(l0->PosY, -3);
    EXPECT_EQ(l0->Transparency, 200);
    EXPECT_FALSE(l0->Visible);
    EXPECT_DOUBLE_EQ(l0->Magnify.MagnifyRate, 3.5);
    EXPECT_EQ(l0->Magnify.MagnifyStyle, 1);
    // Version 3: layer 0 keeps its old values, the new layer its defaults.
    const bool v3 = version >= 3;
    // From version 3 the name comes from the record. Before that, layer 0 still shows the "old"
    // set above, while layer 1, created by the load, has an empty name.
    EXPECT_EQ(l0->Name, v3 ? "first" : "old");
    EXPECT_EQ(l1->Name, v3 ? "second" : "");
    EXPECT_EQ(l0->Magnify.MagnifySource, 0);
    EXPECT_EQ(l1->Magnify.MagnifySource, v3 ? 0 : 1);
    EXPECT_EQ(l0->UseResampleFilter, v3);
    EXPECT_EQ(l1->UserDataLen, v3 ? 5 : 0);
    if (v3) EXPECT_EQ(std::string(reinterpret_cast<char*>(l1->UserData), 5), "12345");
    // Version 4: Selectable; version 6: DimOutside.
    EXPECT_EQ(l0->Selectable, version >= 4);
    // The second record says unselectable. Before version 4 that byte is absent and the new layer
    // stays selectable, so the expectation is the reverse of layer 0's.
    EXPECT_EQ(l1->Selectable, version < 4);
    EXPECT_EQ(l0->DimOutside, version >= 6);
    EXPECT_EQ(l1->DimOutside, version >= 6);
    // Each image went into its own layer, the unselectable second one included.
    EXPECT_EQ(v->CurrentBitmap()->GetWidth(), 5);
    EXPECT_EQ(v->CurrentBitmap()->GetPixel24(4, 1), (TRGB{255, 0, 0}));
    EXPECT_EQ(l0->Bitmap->GetWidth(), 4);
    EXPECT_EQ(l0->Bitmap->GetPixel24(3, 2), (TRGB{0, 0, 255}));
  }
}

// Checks every stored offset against a position worked out from the record sizes, then reads the
// stream back. Offsets count from the start of the whole stream, not from the magic, which the run
// that begins at 37 tells apart from the run at 0.
TEST_F(LayerStreamTest, OffsetsFollowTheRecordsFromAnyStartAndTheStateIsRestored) {
  for (int64_t start : {0, 37}) {
    SCOPED_TRACE("written at " + std::to_string(start));
    TVovidErView* v = PrepareThree(View());
    // Layer 1 is unselectable, so skipping is turned off while it is made current and on again
    // afterwards. The save must then bring back a current layer that skipping would pass over.
    v->SetSkipUnselectableLayers(false);
    v->SetCurrentLayer(1);
    v->SetSkipUnselectableLayers(true);
    TMemoryStream m;
    m.WriteBuffer(std::string(size_t(start), 'x').data(), start);
    v->SaveLayersToStream(m, -2);
    EXPECT_EQ(v->CurrentLayerIndex(), 1);
    EXPECT_TRUE(v->SkipUnselectableLayers());

    const std::string s = StreamBytes(m);
    ASSERT_EQ(s.substr(size_t(start), 13), "VUZOVIVEDAVOD");
    EXPECT_EQ(I32At(s, size_t(start) + 13), 6);
    EXPECT_EQ(I32At(s, size_t(start) + 17), -2);
    ASSERT_EQ(I32At(s, size_t(start) + 21), 3);
    // Record sizes: 57 bytes plus the name and the user data.
    const int64_t sizes[3] = {57 + 0 + 0, 57 + 3 + 5, 57 + 13 + 0};
    // `field` runs along the ends of the records and `image` along the starts of the images. With
    // start 0, the record ends are 82, 147 and 217, and the first image is at 217.
    int64_t field = start + 25;
    int64_t image = start + 25 + sizes[0] + sizes[1] + sizes[2];
    for (int i = 0; i < 3; ++i) {
      field += sizes[i];
      // The low half goes through uint32_t first; otherwise a set top bit would be sign-extended
      // and overwrite the high half.
      const int64_t offset = int64_t(uint32_t(I32At(s, size_t(field - 8)))) | int64_t(I32At(s, size_t(field - 4)))
                                                                                  << 32;
      EXPECT_EQ(offset, image) << "layer " << i;
      const int32_t count = I32At(s, size_t(image));
      EXPECT_EQ(s.substr(size_t(image) + 4, 12), "TIEBITMAPRAW");
      image += 4 + count;
    }
    // Nothing may follow the last image, so the walk has to end exactly at the end of the stream.
    EXPECT_EQ(image, int64_t(s.size()));

    // And back into another view.
    TVovidErView* w = View(30, 30);
    // The stream is rewound to where the magic begins, not to 0, so the load has to cope with the
    // 37 bytes of padding in the second run.
    m.SetPosition(start);
    ASSERT_TRUE(w->LoadLayersFromStream(m));
    ASSERT_EQ(w->GetLayerCount(), 3);
    EXPECT_EQ(w->GetLayer(1)->Name, "one");
    EXPECT_EQ(w->GetLayer(1)->PosX, 4);
    EXPECT_FALSE(w->GetLayer(1)->Selectable);
    EXPECT_EQ(w->GetLayer(1)->Bitmap->GetPixel24(2, 1), (TRGB{10, 20, 30}));
    EXPECT_EQ(w->GetLayer(0)->Bitmap->GetWidth(), 12);
    EXPECT_EQ(w->CurrentBitmap()->GetPixel24(1, 1), (TRGB{40, 50, 60}));
  }
}

// A stream that takes only its first `room` bytes.
class TFullStream : public TMemoryStream {
public:
  explicit TFullStream(int64_t room) : room_(room) {}
  // Passes on just the bytes that still fit and returns that smaller count. With a room of 10, a
  // 13-byte write at position 0 stores 10 bytes and returns 10; past the room the max keeps the
  // count at 0 instead of negative.
  int32_t Write(const void* buffer, int32_t count) override {
    const int64_t left = room_ - Position();
    return TMemoryStream::Write(buffer, int32_t(std::max<int64_t>(0, std::min<int64_t>(count, left))));
  }

private:
  int64_t room_;
};

TEST_F(LayerStreamTest, AFailedSaveStillRestoresTheCurrentLayerAndTheSkipSetting) {
  // The images start at 217, and the first has 12 x 8 x 3 = 288 bytes of pixels alone, so a limit
  // of 300 is reached inside it, after the save has begun to go through the layers.
  for (int64_t room : {10, 300}) {  // in the header; in the first image
    TVovidErView* v = PrepareThree(View());
    v->SetSkipUnselectableLayers(false);
    v->SetCurrentLayer(1);
    v->SetSkipUnselectableLayers(true);
    TFullStream full(room);
    EXPECT_THROW(v->SaveLayersToStream(full, -2), EWriteError) << room;
    EXPECT_EQ(v->CurrentLayerIndex(), 1) << room;
    EXPECT_TRUE(v->SkipUnselectableLayers()) << room;
  }
}

// With codec -1 an image is a byte count and then a zlib stream. Python inflates that stream, and
// the result must equal the raw record that the same bitmap writes for itself.
TEST_F(LayerStreamTest, DeflatedImagesInflateToTheRawRecord) {
  TVovidErView* v = PrepareThree(View());
  TMemoryStream m;
  v->SaveLayersToStream(m, -1);
  const std::string s = StreamBytes(m);
  ASSERT_EQ(I32At(s, 17), -1);
  // The first image follows the header and the three records of PrepareThree, whose sizes are 57,
  // 65 and 70 bytes, so it is at 217.
  const int64_t first = 25 + 57 + 65 + 70;
  const int32_t count = I32At(s, size_t(first));
  const std::vector<std::string> out =
      imgtest::RunPythonEach("import zlib\ndef run(data, arg):\n    return zlib.decompress(data)\n",
                             {{s.substr(size_t(first) + 4, size_t(count)), ""}});
  TMemoryStream raw;
  v->GetLayer(0)->Bitmap->SaveRawToStream(nullptr, 0, &raw);
  EXPECT_EQ(out[0], StreamBytes(raw));

  TVovidErView* w = View(30, 30);
  m.SetPosition(0);
  ASSERT_TRUE(w->LoadLayersFromStream(m));
  EXPECT_EQ(w->GetLayer(1)->Bitmap->GetPixel24(2, 1), (TRGB{10, 20, 30}));
}

// Both codecs must leave ioPNG in the header, as the images are PNG files either way. These images
// carry no byte count, so each is cut out from its own offset up to the next one, or up to the
// stream's end for the last.
TEST_F(LayerStreamTest, TiffAndPngCodecsWritePngImagesOfTheLayersPixels) {
  if (!testsupport::HavePil()) GTEST_SKIP() << "Pillow (python3-pil) is not installed";
  for (int32_t codec : {ioTIFF, ioPNG}) {
    SCOPED_TRACE("codec " + std::to_string(codec));
    TVovidErView* v = PrepareThree(View());
    TMemoryStream m;
    v->SaveLayersToStream(m, codec);
    const std::string s = StreamBytes(m);
    ASSERT_EQ(I32At(s, 17), ioPNG);
    // Where each record ends: 82, 147 and 217. The low half of the offset is 8 bytes before that,
    // and it is enough here because the stream is small.
    const int64_t fields[3] = {25 + 57, 25 + 57 + 65, 25 + 57 + 65 + 70};
    testsupport::TempDir dir;
    std::vector<std::filesystem::path> files;
    for (int i = 0; i < 3; ++i) {
      const int64_t from = I32At(s, size_t(fields[i] - 8));
      const int64_t to = i < 2 ? I32At(s, size_t(fields[i + 1] - 8)) : int64_t(s.size());
      files.push_back(dir / ("layer" + std::to_string(i) + ".png"));
      testsupport::WriteFileBytes(files.back(), s.substr(size_t(from), size_t(to - from)));
      EXPECT_TRUE(testsupport::RunSucceeds("pngcheck -q " + testsupport::ShellQuote(files.back().string())))
          << "layer " << i;
    }
    const auto pictures = testsupport::PilDecodeFiles(files);
    const TRGB colours[3] = {{3, 2, 1}, {30, 20, 10}, {60, 50, 40}};  // red, green, blue order
    const int32_t widths[3] = {12, 3, 2};
    for (int i = 0; i < 3; ++i) {
      ASSERT_TRUE(pictures[size_t(i)].ok) << pictures[size_t(i)].error;
      EXPECT_EQ(pictures[size_t(i)].width, widths[i]);
      const uint8_t* p = pictures[size_t(i)].Rgba(1, 1);
      EXPECT_EQ((TRGB{p[0], p[1], p[2]}), colours[i]) << "layer " << i;
    }

    TVovidErView* w = View(30, 30);
    m.SetPosition(0);
    ASSERT_TRUE(w->LoadLayersFromStream(m));
    ASSERT_EQ(w->GetLayerCount(), 3);
    EXPECT_EQ(w->GetLayer(1)->Bitmap->GetPixel24(2, 1), (TRGB{10, 20, 30}));
  }
}

// Layer 1 is an 8-bit gray mask and layer 2 the same picture without the mask flag. Loading must
// keep ie8g for the first but not for the second, and must leave the component's own pixel format
// setting as it was.
TEST_F(LayerStreamTest, MaskLayersKeepTheirGrayFormatAndTheComponentTakesLayerZerosSize) {
  TVovidErView* v = View(12, 8);
  for (bool mask : {true, false}) {
    v->AddLayer();
    TIEBitmap* b = v->CurrentBitmap();
    ASSERT_TRUE(b->Allocate(6, 4, ie8g));
    b->Fill(77);
    v->GetCurrentLayer()->IsMask = mask;
  }
  TMemoryStream m;
  v->SaveLayersToStream(m, ioPNG);

  TVovidErView* w = View(30, 30);
  TVovidErIO* io = w->GetIO();
  // Native formats are switched off so that the mask's ie8g can come only from its mask flag, and
  // so that the check after the load shows the setting was put back.
  io->SetNativePixelFormat(false);
  m.SetPosition(0);
  ASSERT_TRUE(w->LoadLayersFromStream(m));
  ASSERT_EQ(w->GetLayerCount(), 3);
  EXPECT_EQ(w->GetLayer(1)->Bitmap->GetPixelFormat(), ie8g);
  EXPECT_EQ(w->GetLayer(1)->Bitmap->GetPixelByte(5, 3), 77);
  EXPECT_NE(w->CurrentBitmap()->GetPixelFormat(), ie8g);  // not a mask: the component's usual format
  EXPECT_FALSE(io->NativePixelFormat());
  // The image read last is 6 x 4, so 12 x 8 shows that the parameters describe layer 0 and not the
  // last image loaded.
  EXPECT_EQ(io->Params().Width, 12);
  EXPECT_EQ(io->Params().FullHeight, 8);
}

// Starts from a valid stream and damages one field at a time, then tries every shorter length.
// Faults in the header must leave the view's layers alone; for faults in a record or an image just
// the false result is checked.
TEST_F(LayerStreamTest, BadStreamsGiveFalseWithoutCrashing) {
  const std::string good = TwoLayerStream(6);
  // The first record is 57 + 5 = 62 bytes, so its offset field is at 25 + 62 - 8 = 79.
  const size_t rec0 = 25, field0 = 25 + LayerRecord(6, {7, 0, "first", "", false, true, true}, 0).size() - 8;
  // Overwrites four bytes in a copy and leaves the length unchanged, so every other field and
  // offset stays valid and the load can fail for that one value alone.
  auto withI32 = [&](size_t at, int64_t value) {
    std::string s = good;
    Bytes b;
    b.I32(value);
    s.replace(at, 4, b.s);
    return s;
  };
  struct Case {
    const char* why;
    std::string bytes;
    bool layersUntouched;
  };
  // Header positions are 13 for the version, 17 for the codec and 21 for the layer count. In a
  // version 6 record 38 bytes come before the name's length, hence rec0 + 38.
  const std::vector<Case> cases = {
      {"wrong magic", "X" + good.substr(1), true},
      {"version 0", withI32(13, 0), true},
      {"negative version", withI32(13, -4), true},
      {"codec that names no format", withI32(17, 9999), true},
      {"layer streams as the layers' images", withI32(17, ioLYR), true},
      {"layer count 2^31 - 1", withI32(21, 0x7FFFFFFF), true},
      {"negative layer count", withI32(21, -1), true},
      {"offset into the header", withI32(field0, 3), false},
      {"offset backwards into the records", withI32(field0, int64_t(rec0) + 10), false},
      {"offset past the end", withI32(field0, int64_t(good.size()) + 100), false},
      {"high offset word", withI32(field0 + 4, 1), false},
      {"name length past the end", withI32(rec0 + 38, 1 << 30), false},
      {"image byte count past the end", withI32(size_t(I32At(good, field0)), 1 << 30), false},
  };
  for (const Case& c : cases) {
    TVovidErView* v = View();
    v->AddLayer();
    v->GetLayer(1)->Name = "kept";
    TMemoryStream m;
    Load(m, c.bytes);
    EXPECT_FALSE(v->LoadLayersFromStream(m)) << c.why;
    if (c.layersUntouched) {
      EXPECT_EQ(v->GetLayerCount(), 2) << c.why;
      EXPECT_EQ(v->GetLayer(1)->Name, "kept") << c.why;
    }
  }
  // Every truncation.
  TVovidErView* v = View();
  // One view takes all the cut streams in turn, so a failed load must also leave it fit for the
  // next. The longest cut lacks a single byte, the last of the second image.
  for (size_t len = 0; len < good.size(); ++len) {
    TMemoryStream m;
    Load(m, good.substr(0, len));
    EXPECT_FALSE(v->LoadLayersFromStream(m)) << len;
  }
}

// A raw image as a stream stores it: its byte count, then its record.
std::string RawImage(int32_t w, int32_t h, TRGB c) {
  const std::string record = RawRecord(w, h, c);
  Bytes b;
  b.I32(int64_t(record.size())).Raw(record);
  return b.s;
}

// Raw images of 32, 16, 8 and 4 pixels a side, each lying in the pixel rows
// of the one before; `at` receives where each starts.
std::string NestedRawImages(std::vector<int64_t>& at) {
  // Works from the smallest image outwards, writing each finished one over pixel rows of the next.
  // Each remains a complete image with a correct byte count, although its bytes overlap the
  // others'.
  std::string inner;
  std::vector<int64_t> inside;  // where the next image lies in each, outermost last
  for (int32_t side : {4, 8, 16, 32}) {
    std::string image = RawImage(side, side, {9, 9, 9});
    if (!inner.empty()) {
      TIEBitmap b;
      b.Allocate(side, side, ie24RGB);
      // The rows come last, before the one byte that says no alpha follows.
      const size_t rows = image.size() - 1 - size_t(b.GetRowLen()) * size_t(side);
      // Replaces as many bytes as it inserts, so the outer image keeps its length and its byte
      // count still holds.
      image.replace(rows, inner.size(), inner);
      inside.push_back(int64_t(rows));
    }
    inner = image;
  }
  // The positions were collected from the inside out, each relative to its own outer image. Going
  // through them backwards and adding up gives positions from the start of the 32-pixel image,
  // outermost first, as `at` promises.
  at.assign(1, 0);
  for (auto k = inside.rbegin(); k != inside.rend(); ++k) at.push_back(at.back() + *k);
  return inner;
}

// The picture as the PNG writer stores it.
std::string PngOf(TIEBitmap& b) {
  TVovidErIO io(nullptr);
  io.SetAttachedBitmap(&b);
  TMemoryStream m;
  io.SaveToStreamPNG(m);
  return StreamBytes(m);
}

// A layer stream of version 6: one record for each offset (counted from the
// images' start, right after the records), then the images.
std::string LayersNaming(int32_t codec, const std::vector<int64_t>& at, const std::string& images) {
  const RecordValues record{0, 0, "", "", false, true, true};
  // Offsets in the stream are absolute, so the images' start is added to each. Records without
  // name and user data are 57 bytes, so with eight layers the images start at 25 + 8 * 57 = 481.
  const int64_t start = 25 + int64_t(at.size() * LayerRecord(6, record, 0).size());
  Bytes b;
  b.Raw("VUZOVIVEDAVOD").I32(6).I32(codec).I32(int64_t(at.size()));
  for (int64_t offset : at) b.Raw(LayerRecord(6, record, start + offset));
  return b.s + images;
}

// A short stream could otherwise make many layers decode the same bytes. The overlap has to be
// found from the offsets before the old layers are touched, so the view must still have its two
// layers, the name and the 12-pixel width.
TEST_F(LayerStreamTest, LayersThatNameTheSameBytesAreRefusedBeforeAnyLayerChanges) {
  const std::string raw = RawImage(32, 32, {70, 80, 90});
  TIEBitmap grey;
  grey.Allocate(16, 16, ie24RGB);
  grey.Fill(0x405060);
  const std::string png = PngOf(grey);
  std::vector<int64_t> nested;
  const std::string chain = NestedRawImages(nested);
  struct Case {
    const char* why;
    int32_t codec;
    std::string image;
    std::vector<int64_t> at;  // the image's bytes named by every layer, or nested
    int32_t side;             // of the pictures the layers get when each has its own copy
  };
  const std::vector<Case> cases = {
      {"eight layers name one raw image", -2, raw, std::vector<int64_t>(8, 0), 32},
      {"two layers name one PNG image", ioPNG, png, {0, 0}, 16},
      {"each raw image lies in the pixel rows of the one before", -2, chain, nested, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    TVovidErView* v = View();
    v->AddLayer();
    v->GetLayer(1)->Name = "kept";
    TMemoryStream m;
    Load(m, LayersNaming(c.codec, c.at, c.image));
    EXPECT_FALSE(v->LoadLayersFromStream(m));
    ASSERT_EQ(v->GetLayerCount(), 2);
    EXPECT_EQ(v->GetLayer(1)->Name, "kept");
    EXPECT_EQ(v->GetLayer(0)->Bitmap->GetWidth(), 12);
    // The nested chain has a different size at each level and no single picture to copy, so it has
    // no counterpart that loads.
    if (c.side == 0) continue;

    // Each layer naming a copy of its own loads them all.
    std::string copies;
    std::vector<int64_t> own;
    for (size_t i = 0; i < c.at.size(); ++i) {
      // Each offset is taken before its copy is appended, so it marks where that copy begins and
      // no two layers share a byte.
      own.push_back(int64_t(copies.size()));
      copies += c.image;
    }
    Load(m, LayersNaming(c.codec, own, copies));
    ASSERT_TRUE(v->LoadLayersFromStream(m));
    ASSERT_EQ(v->GetLayerCount(), int32_t(c.at.size()));
    for (int32_t i = 0; i < v->GetLayerCount(); ++i) EXPECT_EQ(v->GetLayer(i)->Bitmap->GetWidth(), c.side) << i;
  }
}

// The limit of 4096 pixels is below the 128 x 128 = 16384 of the picture, which is accepted just
// when its file has enough data for that many. The cut image must be measured up to the next
// layer's offset; counting the whole image behind it would let it pass.
TEST_F(LayerStreamTest, AnImageIsPaidForByItsOwnBytesNotByTheImagesAfterIt) {
  // A PNG of 128 x 128 pixels of noise, and the same cut a few bytes into its data.
  TIEBitmap noise;
  noise.Allocate(128, 128, ie24RGB);
  uint32_t seed = 1;
  for (int32_t y = 0; y < 128; ++y)
    for (int32_t x = 0; x < 128; ++x) {
      // Fixed-seed noise is the same on each run and hardly compresses, so the whole PNG stays
      // large. The unsigned product wraps by definition, and the channels come from the upper bits
      // because the low bits of such a generator repeat quickly.
      seed = seed * 1103515245 + 12345;
      noise.SetPixel24(x, y, TRGB{uint8_t(seed >> 24), uint8_t(seed >> 16), uint8_t(seed >> 8)});
    }
  const std::string whole = PngOf(noise);
  const size_t data = whole.find("IDAT");
  ASSERT_NE(data, std::string::npos);
  // Keeps everything up to the chunk name, its four letters and 16 bytes of data. The header with
  // the full picture size survives, but almost no pixels do.
  const std::string cut = whole.substr(0, data + 4 + 16);
  const win::ScopedImagePixelLimit limit(4096);

  TVovidErView* v = View();
  TMemoryStream m;
  Load(m, LayersNaming(ioPNG, {0, int64_t(cut.size())}, cut + whole));
  EXPECT_FALSE(v->LoadLayersFromStream(m));
  EXPECT_NE(v->GetIO()->AbortMessage().find("more pixels than the file's data can hold"), std::string::npos)
      << v->GetIO()->AbortMessage();

  // Whole, each pays for itself.
  Load(m, LayersNaming(ioPNG, {0, int64_t(whole.size())}, whole + whole));
  ASSERT_TRUE(v->LoadLayersFromStream(m));
  for (int32_t i = 0; i < 2; ++i) EXPECT_EQ(v->GetLayer(i)->Bitmap->GetPixel24(127, 127), noise.GetPixel24(127, 127));
}

// A reader that looks for the palette from the end of the stream would find the second layer's
// bytes. Gray 77 must come back as {77, 77, 77} in layer 0, so each image has to be read as if it
// ended where the next begins.
TEST_F(LayerStreamTest, AnImageReadsWhatFollowsItsDataFromItsOwnBytes) {
  // An 8-bit PCX keeps its palette in its last 769 bytes: the first layer's
  // are not the stream's last.
  TVovidErView* v = View(6, 4);
  ASSERT_TRUE(v->CurrentBitmap()->Allocate(6, 4, ie8g));
  v->CurrentBitmap()->Fill(77);
  v->AddLayer();
  FillSolid(v, 5, 3, TRGB{200, 10, 20});
  TMemoryStream m;
  v->SaveLayersToStream(m, ioPCX);

  TVovidErView* w = View(30, 30);
  m.SetPosition(0);
  ASSERT_TRUE(w->LoadLayersFromStream(m));
  ASSERT_EQ(w->GetLayerCount(), 2);
  EXPECT_EQ(w->GetLayer(0)->Bitmap->GetPixel24(5, 3), (TRGB{77, 77, 77}));
  EXPECT_EQ(w->CurrentBitmap()->GetPixel24(4, 2), (TRGB{200, 10, 20}));
}

// A 2 x 2 icon of 16 bits a pixel, which the icon reader cannot keep in a
// native pixel format and raises for.
std::string SixteenBitIcon() {
  Bytes b;
  // The strings with zero bytes are given their lengths; without them each would end at its first
  // zero. These six bytes are the icon directory, with type 1 and one entry.
  b.Raw(std::string("\0\0\1\0\1\0", 6));
  // The entry gives 2 x 2 pixels, one plane and 16 bits. Its data is 40 bytes of bitmap header
  // plus two 8-byte pixel blocks, starting at 22, right after the 6-byte directory and this
  // 16-byte entry.
  b.U8(2).U8(2).U8(0).U8(0).Raw(std::string("\1\0\x10\0", 4)).I32(40 + 8 + 8).I32(22);
  // The bitmap header's height is 4 for a picture of 2 rows, because in an icon it counts the
  // colour rows and the mask rows together.
  b.I32(40).I32(2).I32(4).Raw(std::string("\1\0\x10\0", 4));
  for (int i = 0; i < 6; ++i) b.I32(0);
  b.Raw(std::string(16, '\x33'));  // two XOR rows of 4 bytes, two AND rows of 4
  return b.s;
}

// An exception from an image codec must come out of the load as false, with the component's pixel
// format setting put back. The first case matters most for that, as a mask layer is read in its
// native format while the component's own setting is off.
TEST_F(LayerStreamTest, AnImageWhoseCodecRaisesIsABadStream) {
  const std::string icon = SixteenBitIcon();
  struct Case {
    const char* why;
    bool maskLayer, nativeComponent;
  } const cases[] = {
      {"a mask layer's image, read in its native format", true, false},
      {"the component asking for native formats", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    const RecordValues record{7, 0, "icon", "", c.maskLayer, true, true};
    const int64_t image = 25 + int64_t(LayerRecord(6, record, 0).size());
    Bytes b;
    b.Raw("VUZOVIVEDAVOD").I32(6).I32(ioICO).I32(1).Raw(LayerRecord(6, record, image)).Raw(icon);
    TVovidErView* v = View();
    v->GetIO()->SetNativePixelFormat(c.nativeComponent);
    TMemoryStream m;
    Load(m, b.s);
    // Starts as true so that a call that throws, and so assigns nothing, also fails the check for
    // false.
    bool loaded = true;
    EXPECT_NO_THROW(loaded = v->LoadLayersFromStream(m));
    EXPECT_FALSE(loaded);
    EXPECT_EQ(v->GetIO()->NativePixelFormat(), c.nativeComponent);
  }
}

// Both checks must work from the current position, here 3, and leave it unchanged, so that a
// caller can go on to load from the same place.
TEST_F(LayerStreamTest, IsLayersStreamAndTheSniffer) {
  TVovidErView* v = View();
  TMemoryStream m;
  m.WriteBuffer("abc", 3);
  v->SaveLayersToStream(m, -2);
  m.SetPosition(3);
  EXPECT_TRUE(IsLayersStream(m));
  EXPECT_EQ(m.Position(), 3);
  EXPECT_EQ(IEDetectStreamFormat(m), ioLYR);
  EXPECT_EQ(m.Position(), 3);

  const std::string s = StreamBytes(m).substr(3);
  TMemoryStream shortOne;
  // 24 bytes is one short of the 25-byte header, so the magic and version are there but the layer
  // count is not complete.
  Load(shortOne, s.substr(0, 24));
  EXPECT_FALSE(IsLayersStream(shortOne));
  EXPECT_EQ(shortOne.Position(), 0);
  TMemoryStream version0;
  Bytes zero;
  zero.I32(0);
  // Bytes 13 to 16 are the version. Replacing them with 0 leaves the magic right, so the magic
  // alone must not be enough to recognise a layer stream.
  Load(version0, s.substr(0, 13) + zero.s + s.substr(17));
  EXPECT_FALSE(IsLayersStream(version0));
  EXPECT_NE(IEDetectStreamFormat(version0), ioLYR);
}

TEST_F(LayerStreamTest, LayersFromAFile) {
  TVovidErView* v = PrepareThree(View());
  testsupport::TempDir dir;
  {
    TMemoryStream m;
    v->SaveLayersToStream(m, -1);
    testsupport::WriteFileBytes(dir / "x.lyr", StreamBytes(m));
  }
  TVovidErView* w = View();
  ASSERT_TRUE(w->LoadLayersFromFile((dir / "x.lyr").string()));
  EXPECT_EQ(w->GetLayerCount(), 3);
  EXPECT_EQ(w->GetLayer(2)->Name, "a longer name");
}

// ---- single-layer record ----

TEST_F(LayerStreamTest, SingleLayerRecordsAreFoundByGuidAndSkippedByLength) {
  TVovidErView* v = PrepareThree(View());
  // Each GUID is one repeated byte, 0x10, 0x11 or 0x12, so it is easy to find in the stream.
  for (int i = 0; i < 3; ++i) v->GetLayer(i)->GUID.fill(uint8_t(0x10 + i));
  v->GetLayer(1)->SetRotation(30);
  v->GetLayer(1)->DrawnRect = TRect{1, 2, 3, 4};
  v->SetCurrentLayer(2);
  TMemoryStream m;
  // Layer 2 goes first and without its image, layer 1 second and with it. The records are thus in
  // a different order from the layers, and the reader cannot match them by position.
  v->GetLayer(2)->SaveToStream(m, false);
  v->GetLayer(1)->SaveToStream(m, true);
  const std::string s = StreamBytes(m);
  // The first record: its length, then its GUID; 123 bytes and the name without an image.
  const int32_t first = I32At(s, 0);
  EXPECT_EQ(first, 123 + 13);
  EXPECT_EQ(s.substr(4, 16), std::string(16, '\x12'));
  // The length counts its own four bytes, so the second record starts at `first` itself, 136, and
  // its GUID four bytes later.
  EXPECT_EQ(s.substr(size_t(first) + 4, 16), std::string(16, '\x11'));
  EXPECT_EQ(size_t(first) + size_t(I32At(s, size_t(first))), s.size());

  // Into another view whose layer of that GUID is found and loaded.
  TVovidErView* w = View();
  w->AddLayer();
  w->AddLayer();
  const uint8_t guids[3] = {0x20, 0x11, 0x21};
  for (int i = 0; i < 3; ++i) w->GetLayer(i)->GUID.fill(guids[i]);
  m.SetPosition(first);
  int found = -1;
  for (int i = 0; i < 3; ++i)
    if (std::memcmp(w->GetLayer(i)->GUID.data(), s.data() + first + 4, 16) == 0) found = i;
  ASSERT_EQ(found, 1);
  // Makes another layer current, so the record must go into the layer it is called on and not into
  // the current one.
  w->SetCurrentLayer(0);
  ASSERT_TRUE(w->GetLayer(1)->LoadFromStream(m));
  EXPECT_EQ(m.Position(), m.Size());
  TIELayer* l = w->GetLayer(1);
  EXPECT_EQ(l->Name, "one");
  EXPECT_EQ(l->PosX, 4);
  EXPECT_FALSE(l->Selectable);
  EXPECT_DOUBLE_EQ(l->Rotation(), 30);
  EXPECT_EQ(l->DrawnRect.Right, 3);
  EXPECT_EQ(l->Bitmap->GetWidth(), 3);
  EXPECT_EQ(l->Bitmap->GetPixel24(2, 1), (TRGB{10, 20, 30}));

  // Any truncation of a record fails.
  for (size_t len = 0; len < s.size() - size_t(first); ++len) {
    TMemoryStream t;
    Load(t, s.substr(size_t(first), len));
    EXPECT_FALSE(w->GetLayer(2)->LoadFromStream(t)) << len;
  }
}

// ---- selection record ----

class SelectionRecordTest : public LayerStreamTest {
protected:
  // A 1-bit mask over the current 12 x 8 image with pixels (2..4, 3) selected.
  static void Select(TVovidErView* v) {
    TIEMask& mask = v->SelectionMask();
    mask.AllocateBits(12, 8, 1);
    for (int32_t x = 2; x <= 4; ++x) mask.SetPixel(x, 3, 1);
    mask.RecalcBoundingBox();
  }
};

// The mask moves by the saved layer position minus the current one. Saved at PosX 10 and loaded
// with the layer at 0, pixels 2..4 land on 12..14, and the selection change event must fire once.
TEST_F(SelectionRecordTest, ModeTwoMovesTheMaskFromTheSavedLayerPositionOntoTheCurrentOne) {
  TVovidErView* v = View(40, 8);
  TIEMask& mask = v->SelectionMask();
  mask.AllocateBits(40, 8, 1);
  for (int32_t x = 2; x <= 4; ++x) mask.SetPixel(x, 3, 1);
  mask.RecalcBoundingBox();
  v->GetCurrentLayer()->PosX = 10;
  TMemoryStream m;
  v->SaveSelectionToStream(m);
  const std::string s = StreamBytes(m);
  EXPECT_EQ(I32At(s, 0), 40);
  EXPECT_EQ(I32At(s, 8), 0);    // no polygon points
  EXPECT_EQ(I32At(s, 29), 10);  // the saved PosX
  EXPECT_EQ(I32At(s, 37), 1);   // bits per pixel
  // The fixed part takes 58 bytes when there are no polygon points. Then come 8 rows of 8 bytes,
  // as 40 one-bit pixels need 5 bytes and the row is padded to 8.
  EXPECT_EQ(int64_t(s.size()), 58 + 8 * 8);

  v->GetCurrentLayer()->PosX = 0;
  int changes = 0;
  v->OnSelectionChange = [&](TObject*) { ++changes; };
  m.SetPosition(0);
  ASSERT_TRUE(v->LoadSelectionFromStream(m, 2));
  TIEMask& moved = v->SelectionMask();
  for (int32_t x = 0; x < 40; ++x) EXPECT_EQ(moved.GetPixel(x, 3) != 0, x >= 12 && x <= 14) << x;
  EXPECT_EQ(moved.X1(), 12);
  EXPECT_EQ(moved.X2(), 14);
  EXPECT_EQ(changes, 1);
}

// The image grows from 12 x 8 to 20 x 10 between saving and loading. Mode 0 must give a mask of
// the new size with the selected pixels where they were, not moved or stretched.
TEST_F(SelectionRecordTest, ModeZeroFitsTheMaskToTheCurrentBitmap) {
  TVovidErView* v = View();
  Select(v);
  TMemoryStream m;
  v->SaveSelectionToStream(m);
  FillSolid(v, 20, 10, TRGB{0, 0, 0});
  m.SetPosition(0);
  ASSERT_TRUE(v->LoadSelectionFromStream(m, 0));
  TIEMask& mask = v->SelectionMask();
  EXPECT_EQ(mask.Width(), 20);
  EXPECT_EQ(mask.Height(), 10);
  for (int32_t x = 0; x < 20; ++x) EXPECT_EQ(mask.GetPixel(x, 3) != 0, x >= 2 && x <= 4) << x;
  EXPECT_EQ(mask.X1(), 2);
  EXPECT_EQ(mask.Y2(), 3);
}

// Puts extreme positions and box edges into a valid record. The load still succeeds, but pixels
// moved outside the mask are dropped and the box must match the pixels that remain.
TEST_F(SelectionRecordTest, PositionsAndBoxesFromTheRecordCannotReachOutsideTheMask) {
  TVovidErView* v = View();
  Select(v);
  TMemoryStream m;
  v->SaveSelectionToStream(m);
  const std::string good = StreamBytes(m);
  struct Case {
    const char* why;
    size_t at;
    int64_t value;
    int32_t mode;
    bool stillSelected;
    int32_t x1, x2;  // the box when still selected
  };
  // Positions in the record are PosX at 29, PosY at 33 and the box's right edge at 49. The current
  // layer is at 0, so a saved value is itself the distance moved: -3 takes 2..4 to -1..1, and 0..1
  // remains.
  const Case cases[] = {
      {"saved PosX 2^31 - 1", 29, 0x7FFFFFFF, 2, false, 0, 0},
      {"saved PosY -2^31", 33, int64_t(-1) << 31, 2, false, 0, 0},
      // Pixels 2..4 moved by -3: the one that lands at -1 is cut.
      {"saved PosX -3", 29, -3, 2, true, 0, 1},
      {"box right edge 10^9", 49, 1000000000, 0, true, 2, 4},
  };
  for (const Case& c : cases) {
    std::string bad = good;
    Bytes b;
    b.I32(c.value);
    bad.replace(c.at, 4, b.s);
    TMemoryStream t;
    Load(t, bad);
    ASSERT_TRUE(v->LoadSelectionFromStream(t, c.mode)) << c.why;
    TIEMask& mask = v->SelectionMask();
    EXPECT_EQ(mask.Width(), 12) << c.why;
    EXPECT_EQ(!mask.IsEmpty(), c.stillSelected) << c.why;
    if (!c.stillSelected) continue;
    EXPECT_EQ(mask.X1(), c.x1) << c.why;
    EXPECT_EQ(mask.X2(), c.x2) << c.why;
    for (int32_t x = 0; x < 12; ++x) EXPECT_EQ(mask.GetPixel(x, 3) != 0, x >= c.x1 && x <= c.x2) << c.why << " " << x;
  }
  // No width but 2^30 rows (a fuzz finding that looped over the rows): an empty mask.
  std::string flat = good;
  Bytes zero, rows;
  zero.I32(0);
  rows.I32(1 << 30);
  flat.replace(0, 4, zero.s);
  flat.replace(4, 4, rows.s);
  TMemoryStream t;
  // With a width of 0 the mask has no bits to store, so the 58 fixed bytes are the complete record
  // and the row count alone is extreme. The mask that results has the image's 8 rows.
  Load(t, flat.substr(0, 58));
  ASSERT_TRUE(v->LoadSelectionFromStream(t, 2));
  EXPECT_TRUE(v->SelectionMask().IsEmpty());
  EXPECT_EQ(v->SelectionMask().Height(), 8);
}

// Counts and sizes must be checked against what the stream holds before the mask is replaced.
// After each refusal the earlier selection must still be there, with its width of 12 and pixel (3,
// 3) set.
TEST_F(SelectionRecordTest, RecordsTheStreamCannotHoldAreRefused) {
  TVovidErView* v = View();
  Select(v);
  TMemoryStream m;
  v->SaveSelectionToStream(m);
  const std::string good = StreamBytes(m);
  // Changes one field of a copy. The positions used below are 0 for width, 4 for height, 8 for the
  // point count and 37 for the bits per pixel.
  auto withI32 = [&](size_t at, int64_t value) {
    std::string s = good;
    Bytes b;
    b.I32(value);
    s.replace(at, 4, b.s);
    return s;
  };
  const std::vector<std::pair<const char*, std::string>> cases = {
      {"2^31 points", withI32(8, int64_t(1) << 31)},
      {"2^31 - 1 points", withI32(8, 0x7FFFFFFF)},
      {"a mask of 2^30 rows", withI32(4, 1 << 30)},
      {"a mask 2^30 wide", withI32(0, 1 << 30)},
      {"negative width", withI32(0, -1)},
      {"12 bits per pixel", withI32(37, 12)},
  };
  std::vector<std::pair<std::string, std::string>> all(cases.begin(), cases.end());
  for (size_t len = 0; len < good.size(); ++len)
    all.emplace_back("truncated at " + std::to_string(len), good.substr(0, len));
  // The same view takes each bad record in turn without being selected again, so a load that
  // damaged the mask would also show in the cases after it.
  for (const auto& [why, bytes] : all) {
    TMemoryStream t;
    Load(t, bytes);
    EXPECT_FALSE(v->LoadSelectionFromStream(t, 0)) << why;
    EXPECT_EQ(v->SelectionMask().Width(), 12) << why;
    EXPECT_EQ(v->SelectionMask().GetPixel(3, 3) != 0, true) << why;
  }
}

}  // namespace
