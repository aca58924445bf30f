// The objects stream "IEV" and the layers-plus-objects stream. Streams are
// laid out here byte by byte from the format's record table and compressed
// with zlib here; Python's zlib inflates what the writer wrote.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "imaging/io/vovideriocomp.h"
#include "imaging/vector/ievect.h"
#include "platform/classes/streams.h"
#include "tests/imaging/vector/vecttest.h"
#include "tests/support/streamtestutil.h"
#include "tests/support/testsupport.h"

namespace {

using vecttest::Bytes;
using vecttest::I32At;
using vecttest::Load;
using vecttest::Picture;
using vecttest::StreamBytes;
using vecttest::VectTest;

std::string Deflate(const std::string& raw) {
  uLongf size = compressBound(uLong(raw.size()));
  std::string out(size, '\0');
  EXPECT_EQ(compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(raw.data()),
                      uLong(raw.size()), Z_DEFAULT_COMPRESSION),
            Z_OK);
  out.resize(size);
  return out;
}

std::string Inflate(const std::string& packed) {
  return imgtest::RunPythonEach("import zlib\ndef run(data, arg):\n    return zlib.decompress(data)\n",
                                {{packed, ""}})[0];
}

std::string PngOf(TIEBitmap& b) {
  auto io = TVovidErIO::CreateFromBitmap(&b);
  TMemoryStream m;
  io->SaveToStreamPNG(m);
  return StreamBytes(m);
}

std::string FontBytes(int32_t height, const std::string& face) {
  Bytes b;
  b.I32(height).I32(0).I32(0).I32(0).I32(400);
  for (int i = 0; i < 8; ++i) b.U8(0);
  std::string name = face;
  name.resize(32, '\0');
  b.Raw(name);
  return b.s;
}

// One record of kind k in version v with fixed values, as the record table orders it.
std::string RecordBytes(char v, uint8_t k, int32_t bitmapIndex, bool textFont) {
  Bytes b;
  if (v >= '<') b.I32(77);
  b.I32(30).I32(40).I32(10).I32(20).U8(k);
  if (v >= 'M') b.U8(1);
  if (v >= 'R') b.U8(3);
  if (v >= 'S') b.I32(2);
  if (v >= '=') b.U8(1).F64(5.5).I32(7).I32(8);
  if (v >= 'O') b.I32(60).U8(1).U8(2).U8(3);
  b.Str("n" + std::to_string(k)).I32(1000 + k).I32(0x0000FF).U8(2).I32(3).I32(0x00FF00).U8(0).U8(11);
  if (v >= '=') b.I32(128);
  if (v >= '@') b.U8(1);
  if (v >= 'Q') b.U8(4);
  if (v >= 'I') b.Str("ud");
  if (k == ieskLabelLine) {
    b.I32(0x112233).U8(1).U8(0);
    if (v >= 'P') b.U8(2);
  }
  if (k == ieskLine || k == ieskLabelLine) b.U8(1).U8(2).I32(11).I32(22);
  if (k == ieskArc) b.F64(0.5).F64(1.5);
  if (k == ieskBitmap) {
    b.I32(bitmapIndex);
    if (v >= 'B') b.U8(1);
    if (v >= 'F') b.Str("bt");
  }
  if (k == ieskText || k == ieskLabelLine) {
    if (v >= '4') b.U8(1);
    if (v >= '9') b.U8(1);
    b.Str("txt");
    if (textFont)
      b.U8(1).Raw(FontBytes(33, "Courier"));
    else
      b.U8(0);
    if (v >= '?') {
      if (v == 'S')
        b.I32(2).F64(0).F64(0.5).F64(1).F64(0.5).I32(45);
      else
        b.I32(0);
    }
  }
  if (k == ieskMemo) {
    b.Str("memo").U8(1).Raw(FontBytes(14, "Times"));
    if (v >= 'C') b.U8(1);
    b.I32(0).I32(0).I32(1).I32(1);
    b.I32(1).Raw(std::string(280, '\x5A'));
    b.U8(0).U8(1).I32(4).I32(0x0A0B0C).U8(1).U8(3).I32(0);
    if (v >= 'I') b.U8(0);
    if (v >= 'H') b.F64(1).F64(2).F64(3).F64(4);
    if (v >= 'L') b.U8(1);
  }
  if (v >= 'J') b.U8(0);
  if (k == ieskRuler && v >= '5') {
    b.U8(4).U8(1);
    if (v >= 'A') {
      if (v == 'S')
        b.U8(1).Raw(FontBytes(21, "Verdana"));
      else
        b.U8(0);
    }
  }
  if (k == ieskPolyline && v >= '8') {
    b.I32(3).I32(1).I32(2).I32(3).I32(4).I32(5).I32(6).I32(1).I32(2).I32(5).I32(6);
    if (v >= ';') b.U8(1);
  }
  if (k == ieskAngle) {
    if (v >= ':') b.I32(1).I32(1).I32(5).I32(5).I32(9).I32(1);
    if (v >= 'K') b.U8(1).Raw(FontBytes(19, "Georgia"));
  }
  return b.s;
}

// A whole stream: header, entries as given, then the deflated records.
std::string StreamOf(char v, const std::string& entries, int32_t n, const std::string& records, int32_t m) {
  Bytes b;
  b.Raw("IEV").U8(v).I32(0);
  if (v == '1')
    b.I32(3);
  else
    b.F64(2.5);
  b.I32(n).Raw(entries);
  b.Raw(Deflate(Bytes().I32(m).s + records));
  return b.s;
}

struct Built {
  std::string bytes;
  std::vector<uint8_t> kinds;
};

// Every kind but the extension, in order, for a version; with one picture
// entry from version '3' on (and its alpha block in '7' to '<').
Built BuildStream(char v, bool textFont = true) {
  Built out;
  std::string records;
  for (uint8_t k = ieskLine; k <= ieskLabelLine; ++k) {
    records += RecordBytes(v, k, v >= '3' ? 0 : 5, textFont);
    out.kinds.push_back(k);
  }
  std::string entries;
  int32_t n = 0;
  if (v >= '3') {
    n = 1;
    auto pic = Picture(3, 2, 40);
    entries = Bytes().I32(1).s + PngOf(*pic);
    if (v >= '7' && v <= '<') {
      TIEBitmap alpha;
      alpha.Allocate(3, 2, ie8g);
      const int32_t rowLen = alpha.GetRowLen();
      std::string rows;
      rows += std::string(size_t(rowLen), '\x20');  // the last row first
      rows += std::string(size_t(rowLen), '\x90');
      const std::string packed = Deflate(rows);
      entries += Bytes().I32(int64_t(packed.size())).s + packed;
    }
  }
  out.bytes = StreamOf(v, entries, n, records, int32_t(out.kinds.size()));
  return out;
}

class VectStreamTest : public VectTest {};

TEST_F(VectStreamTest, StreamsOfEachVersionLoadWithTheirFieldsAndDefaults) {
  for (char v : {'1', '7', 'R', 'S'}) {
    SCOPED_TRACE(std::string("version ") + v);
    const Built built = BuildStream(v);
    auto view = NewView();
    TMemoryStream m;
    Load(m, built.bytes);
    ASSERT_TRUE(view->LoadObjectsFromStream(m));
    EXPECT_EQ(m.Position(), m.Size());
    EXPECT_DOUBLE_EQ(view->MeasureScale(), v == '1' ? 3.0 : 2.5);
    ASSERT_EQ(view->ObjectsCount(), int32_t(built.kinds.size()));
    for (size_t i = 0; i < built.kinds.size(); ++i) {
      const uint8_t k = built.kinds[i];
      SCOPED_TRACE("kind " + std::to_string(k));
      const TIEVObjectRecord& r = *view->GetObjectRecord(view->GetObjectAt(int32_t(i)));
      EXPECT_EQ(r.Kind, k);
      EXPECT_EQ(*r.Name, "n" + std::to_string(k));
      EXPECT_EQ(r.Tag, 1000 + k);
      EXPECT_EQ(r.PenColor, TColor(0x0000FF));
      EXPECT_EQ(r.PenWidth, 3);
      EXPECT_EQ(r.Flags, 11);
      const bool ordered = !(k == ieskLine || k == ieskRuler || k == ieskPolyline || k == ieskLabelLine);
      EXPECT_EQ(r.X1, ordered ? 10 : 30);
      EXPECT_EQ(r.Y2, ordered ? 40 : 20);
      EXPECT_EQ(r.KeepAspect, v >= 'M' ? 1 : 0);
      EXPECT_EQ(r.BlendOperation, v >= 'R' ? 3 : 0);
      EXPECT_EQ(r.Layer, v >= 'S' ? 2 : 0);
      EXPECT_EQ(r.Transparency, v >= '=' ? 128 : 255);
      EXPECT_EQ(r.Highlight, v >= '@' ? 1 : 0);
      EXPECT_EQ(r.TextQuality, v >= 'Q' ? 4 : 0);
      EXPECT_EQ(r.Editable, v >= 'J' ? 0 : 1);
      EXPECT_EQ(r.UserData, v >= 'I' ? (std::vector<uint8_t>{'u', 'd'}) : std::vector<uint8_t>{});
      if (v >= '=') {
        EXPECT_EQ(r.Shadow.Enabled, 1);
        EXPECT_DOUBLE_EQ(r.Shadow.Radius, 5.5);
        EXPECT_EQ(r.Shadow.OffsetX, 7);
      } else {
        EXPECT_EQ(r.Shadow.Enabled, 0);
        EXPECT_DOUBLE_EQ(r.Shadow.Radius, 3.0);
        EXPECT_EQ(r.Shadow.OffsetX, 2);
        EXPECT_EQ(r.Shadow.OffsetY, 2);
      }
      EXPECT_EQ(r.Shadow.Intensity, v >= 'O' ? 60 : 100);
      EXPECT_EQ(r.Shadow.ShadowColor[2], v >= 'O' ? 3 : 0);
      switch (k) {
        case ieskLine:
          EXPECT_EQ(r.EndArrow, 2);
          EXPECT_EQ(r.ArrowHeight, 22);
          break;
        case ieskArc: EXPECT_DOUBLE_EQ(r.ArcEnd, 1.5); break;
        case ieskBitmap:
          if (v >= '3') {
            ASSERT_NE(view->GetSharedBitmap(r.BitmapIndex), nullptr);
            TIEBitmap* pic = view->GetSharedBitmap(r.BitmapIndex);
            EXPECT_EQ(pic->GetPixel24(2, 1), Picture(3, 2, 40)->GetPixel24(2, 1));
            EXPECT_EQ(view->SharedBitmapUseCount(r.BitmapIndex), 1);
            if (v >= '7' && v <= '<') {
              ASSERT_TRUE(pic->HasAlphaChannel());
              EXPECT_EQ(pic->GetAlphaChannel()->GetPixelByte(0, 0), 0x90);
              EXPECT_EQ(pic->GetAlphaChannel()->GetPixelByte(2, 1), 0x20);
            }
          } else {
            EXPECT_EQ(r.BitmapIndex, -1);  // the index points past the (empty) table
          }
          EXPECT_EQ(r.Text.value_or("-"), v >= 'F' ? "bt" : "-");
          break;
        case ieskText:
          EXPECT_EQ(*r.Text, "txt");
          ASSERT_TRUE(r.LogFont);
          EXPECT_EQ(r.LogFont->Height(), 33);
          EXPECT_EQ(r.TextAlign, v >= '4' ? 1 : 0);
          EXPECT_EQ(r.PathCount(), v == 'S' ? 2 : 0);
          EXPECT_EQ(r.CharAngle, v == 'S' ? 45 : -10);
          break;
        case ieskRuler:
          EXPECT_EQ(r.RulerUnit, v >= '5' ? 4 : 0);
          EXPECT_EQ(r.RulerStyle, v >= '5' ? 1 : 0);
          ASSERT_TRUE(r.LogFont);
          EXPECT_EQ(r.LogFont->Height(), v == 'S' ? 21 : 12);
          EXPECT_EQ(r.LogFont->FaceName(), v == 'S' ? "Verdana" : "Arial");
          break;
        case ieskPolyline:
          EXPECT_EQ(r.PointCount(), v >= '8' ? 3 : 0);
          EXPECT_EQ(r.Closed, v >= ';' ? 1 : 0);
          if (v >= '8') {
            EXPECT_EQ(r.Points[2].X, 5);
            EXPECT_EQ(r.PointsBox, (TRect{1, 2, 5, 6}));
          }
          break;
        case ieskAngle:
          EXPECT_EQ(r.AnglePoints[1].X, v >= ':' ? 5 : 0);
          ASSERT_TRUE(r.LogFont);
          EXPECT_EQ(r.LogFont->Height(), v >= 'K' ? 19 : 10);
          break;
        case ieskMemo:
          EXPECT_EQ(*r.Text, "memo");
          ASSERT_TRUE(r.CharFormats);
          EXPECT_EQ(*r.CharFormats, (std::vector<int32_t>{0, 0, 1, 1}));
          ASSERT_EQ(r.FormatRuns.size(), 1u);
          EXPECT_EQ(r.FormatRuns[0][279], 0x5A);
          EXPECT_EQ(r.LineSpacing, 4);
          EXPECT_EQ(r.TextAlign, 3);
          EXPECT_DOUBLE_EQ(r.MemoMargins[3], v >= 'H' ? 4.0 : 0.0);
          EXPECT_EQ(r.MemoBackStyle, v >= 'L' ? 1 : 0);
          break;
        case ieskLabelLine:
          EXPECT_EQ(r.LabelBrushColor, TColor(0x112233));
          EXPECT_EQ(r.LabelShape, v >= 'P' ? 2 : 0);
          EXPECT_EQ(*r.Text, "txt");
          break;
        default: break;
      }
    }
    // The template got its own picture back: one more entry of its own.
    const int32_t ti = view->GetObjectRecord(IEV_TEMPLATE)->BitmapIndex;
    ASSERT_NE(view->GetSharedBitmap(ti), nullptr);
    EXPECT_EQ(view->GetSharedBitmap(ti)->GetWidth(), 64);
    EXPECT_EQ(view->SharedBitmapCount(), v >= '3' ? 2 : 1);
  }
}

TEST_F(VectStreamTest, TextRecordsWithoutAFontTakeTheTemplatesFont) {
  const Built built = BuildStream('R', false);
  auto view = NewView();
  TMemoryStream m;
  Load(m, built.bytes);
  ASSERT_TRUE(view->LoadObjectsFromStream(m));
  const TIEVLogFont templateFont = *view->GetObjectRecord(IEV_TEMPLATE)->LogFont;
  int32_t checked = 0;
  for (int32_t i = 0; i < view->ObjectsCount(); ++i) {
    const TIEVObjectRecord& r = *view->GetObjectRecord(view->GetObjectAt(i));
    if (r.Kind != ieskText && r.Kind != ieskLabelLine) continue;
    ASSERT_TRUE(r.LogFont);
    EXPECT_EQ(*r.LogFont, templateFont);
    ++checked;
  }
  EXPECT_EQ(checked, 2);
}

TEST_F(VectStreamTest, AnEmptyViewWritesTheDocumentedBytesAndKeepsItsTemplatePicture) {
  auto view = NewView();
  TMemoryStream m;
  view->SaveObjectsToStream(m);
  const std::string s = StreamBytes(m);
  ASSERT_GE(s.size(), 24u);
  EXPECT_EQ(s.substr(0, 4), "IEVS");
  EXPECT_EQ(I32At(s, 4), int32_t(s.size()));
  EXPECT_EQ(s.substr(8, 8), Bytes().F64(1.0).s);
  EXPECT_EQ(I32At(s, 16), 1);  // the template's entry
  EXPECT_EQ(I32At(s, 20), 0);  // used by the template alone: no picture
  EXPECT_EQ(Inflate(s.substr(24)), Bytes().I32(0).s);
  m.SetPosition(0);
  auto other = NewView();
  other->AddObjectCopy(TIEVObjectRecord{});
  ASSERT_TRUE(other->LoadObjectsFromStream(m));
  EXPECT_EQ(other->ObjectsCount(), 0);
  const int32_t ti = other->GetObjectRecord(IEV_TEMPLATE)->BitmapIndex;
  ASSERT_NE(other->GetSharedBitmap(ti), nullptr);
  EXPECT_EQ(other->GetSharedBitmap(ti)->GetWidth(), 64);
  EXPECT_EQ(other->SharedBitmapUseCount(ti), 1);
}

TEST_F(VectStreamTest, TheTemplatesPictureUsedByTwoObjectsIsWrittenWithCountTwo) {
  auto view = NewView();
  TIEVObjectRecord& t = *view->GetObjectRecord(IEV_TEMPLATE);
  t.Kind = ieskBitmap;
  view->AddNewObject();
  view->AddNewObject();
  TMemoryStream m;
  view->SaveObjectsToStream(m);
  const std::string s = StreamBytes(m);
  EXPECT_EQ(I32At(s, 16), 1);
  EXPECT_EQ(I32At(s, 20), 2);
  EXPECT_EQ(s.substr(25, 3), "PNG");
  // Loaded back the two objects and the template share the one picture again.
  m.SetPosition(0);
  auto other = NewView();
  ASSERT_TRUE(other->LoadObjectsFromStream(m));
  const int32_t e = other->GetObjectRecord(0)->BitmapIndex;
  EXPECT_EQ(other->GetObjectRecord(1)->BitmapIndex, e);
  EXPECT_EQ(other->GetObjectRecord(IEV_TEMPLATE)->BitmapIndex, e);
  EXPECT_EQ(other->SharedBitmapUseCount(e), 3);
  // Without sharing, loading still shares between the objects, but the
  // template takes its picture back in an entry of its own.
  auto third = NewView();
  third->SetShareBitmaps(false);
  m.SetPosition(0);
  ASSERT_TRUE(third->LoadObjectsFromStream(m));
  EXPECT_FALSE(third->ShareBitmaps());
  const int32_t f = third->GetObjectRecord(0)->BitmapIndex;
  EXPECT_EQ(third->GetObjectRecord(1)->BitmapIndex, f);
  EXPECT_EQ(third->SharedBitmapUseCount(f), 2);
  EXPECT_NE(third->GetObjectRecord(IEV_TEMPLATE)->BitmapIndex, f);
}

TEST_F(VectStreamTest, TheCompressedPartHoldsTheRecordsAsTheTableLaysThemOut) {
  auto view = NewView();
  TIEVObjectRecord r;
  r.Kind = ieskLine;
  r.X1 = 1;
  r.Y1 = 2;
  r.X2 = 3;
  r.Y2 = 4;
  r.Name = "ab";
  r.Tag = 9;
  r.PenColor = 0x010203;
  r.PenWidth = 2;
  r.Flags = 15;
  r.Transparency = 200;
  r.Editable = 1;
  r.StartArrow = 1;
  r.ArrowWidth = 10;
  r.ArrowHeight = 20;
  r.Shadow.Radius = 3;
  r.Shadow.Intensity = 100;
  view->AddObjectCopy(r);
  TMemoryStream m;
  view->SaveObjectsToStream(m);
  const std::string s = StreamBytes(m);
  Bytes want;
  want.I32(1).I32(0).I32(1).I32(2).I32(3).I32(4).U8(ieskLine).U8(0).U8(0).I32(0);
  want.U8(0).F64(3).I32(0).I32(0).I32(100).U8(0).U8(0).U8(0);
  want.Str("ab").I32(9).I32(0x010203).U8(0).I32(2).I32(0).U8(0).U8(15).I32(200).U8(0).U8(0).I32(0);
  want.U8(1).U8(0).I32(10).I32(20).U8(1);
  EXPECT_EQ(Inflate(s.substr(24)), want.s);
}

TEST_F(VectStreamTest, EveryKindSurvivesARoundTrip) {
  auto a = NewView();
  for (uint8_t k = ieskLine; k <= ieskLabelLine; ++k) {
    TIEVObjectRecord r;
    r.Kind = k;
    r.X1 = k;
    r.Y1 = 2 * k;
    r.X2 = 50 + k;
    r.Y2 = 60 + k;
    r.Name = "obj" + std::to_string(k);
    r.Layer = k % 3;
    r.BlendOperation = 5;
    r.Shadow.Enabled = 1;
    r.Shadow.Radius = 1.25;
    r.Shadow.ShadowColor[0] = 9;
    r.Transparency = 17;
    r.Flags = 7;
    r.Text = "t" + std::to_string(k);
    r.LogFont = TIEVLogFont{};
    r.LogFont->SetHeight(10 + k);
    r.LogFont->SetFaceName("F" + std::to_string(k));
    r.ArcStart = 0.25;
    r.Points = {{1, 1}, {9, 9}, {1, 9}};
    r.PointsBox = TRect{1, 1, 9, 9};
    r.Closed = 1;
    r.AnglePoints = {TPoint{1, 2}, TPoint{3, 4}, TPoint{5, 6}};
    r.RulerUnit = 3;
    r.LabelShape = 3;
    r.PathPoints = {{0.1, 0.2}, {0.3, 0.4}};
    r.CharAngle = 15;
    if (k == ieskMemo) {
      r.CharFormats = std::vector<int32_t>{0, 1, 1};  // one per character of "t10"
      r.FormatRuns.resize(2);
      r.FormatRuns[1][3] = 7;
      r.MemoMargins = {1, 2, 3, 4};
    }
    const int32_t h = a->AddObjectCopy(r);
    if (k == ieskBitmap) {
      auto pic = Picture(4, 3, uint8_t(k));
      a->SetObjBitmap(h, pic.get());
    }
    a->SetObjUserData(h, {k, 1});
  }
  a->SetMeasureScale(0.75);
  TMemoryStream m;
  a->SaveObjectsToStream(m);
  m.SetPosition(0);
  auto b = NewView();
  ASSERT_TRUE(b->LoadObjectsFromStream(m));
  EXPECT_DOUBLE_EQ(b->MeasureScale(), 0.75);
  ASSERT_EQ(b->ObjectsCount(), a->ObjectsCount());
  for (int32_t i = 0; i < a->ObjectsCount(); ++i) {
    const TIEVObjectRecord& x = *a->GetObjectRecord(a->GetObjectAt(i));
    const TIEVObjectRecord& y = *b->GetObjectRecord(b->GetObjectAt(i));
    SCOPED_TRACE("kind " + std::to_string(x.Kind));
    EXPECT_EQ(y.Kind, x.Kind);
    EXPECT_EQ((TRect{y.X1, y.Y1, y.X2, y.Y2}), (TRect{x.X1, x.Y1, x.X2, x.Y2}));
    EXPECT_EQ(y.Name, x.Name);
    EXPECT_EQ(y.Layer, x.Layer);
    EXPECT_EQ(y.BlendOperation, x.BlendOperation);
    EXPECT_EQ(y.Shadow, x.Shadow);
    EXPECT_EQ(y.Transparency, x.Transparency);
    EXPECT_EQ(y.UserData, x.UserData);
    EXPECT_EQ(y.Text, x.Text);
    EXPECT_EQ(y.LogFont, x.LogFont);
    EXPECT_EQ(y.Points, x.Points);
    EXPECT_EQ(y.PointsBox, x.PointsBox);
    EXPECT_EQ(y.PathPoints, x.PathPoints);
    EXPECT_EQ(y.CharFormats, x.CharFormats);
    EXPECT_EQ(y.FormatRuns, x.FormatRuns);
    EXPECT_EQ(y.MemoMargins, x.MemoMargins);
    EXPECT_EQ(y.Kind == ieskAngle ? y.AnglePoints[2].Y : 0, x.Kind == ieskAngle ? 6 : 0);
    if (x.Kind == ieskArc) EXPECT_DOUBLE_EQ(y.ArcStart, x.ArcStart);
    if (x.Kind == ieskBitmap) {
      TIEBitmap* pic = b->GetSharedBitmap(y.BitmapIndex);
      ASSERT_NE(pic, nullptr);
      EXPECT_EQ(pic->GetPixel24(3, 2), a->GetSharedBitmap(x.BitmapIndex)->GetPixel24(3, 2));
    }
  }
}

// ---------------------------------------------------------------- probes

TEST_F(VectStreamTest, ProbesAnswerWithoutMovingTheStream) {
  auto view = NewView();
  TMemoryStream objects;
  view->SaveObjectsToStream(objects);
  TMemoryStream all;
  view->SaveAllToStream(all, -2);
  const std::string o = StreamBytes(objects), a = StreamBytes(all);
  std::string bigFirst = a;
  bigFirst.replace(0, 4, Bytes().I32(int64_t(a.size()) + 1).s);
  std::string atSize = a;
  struct Row {
    const char* what;
    std::string bytes;
    int64_t at;
    bool objects, all;
  };
  const Row rows[] = {
      {"objects stream", o, 0, true, false},
      {"version 1", "IEV1", 0, true, false},
      {"version S", "IEVS", 0, true, false},
      {"version T", "IEVT", 0, false, false},
      {"version 0", "IEV0", 0, false, false},
      {"three bytes", "IEV", 0, false, false},
      {"objects after two bytes", "xx" + o, 2, true, false},
      {"layers and objects", a, 0, false, true},
      {"first Int32 past the stream", bigFirst, 0, false, false},
      {"no layers after the Int32", Bytes().I32(4).s + o, 0, false, false},
      {"empty", "", 0, false, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    TMemoryStream m;
    Load(m, row.bytes);
    m.SetPosition(row.at);
    EXPECT_EQ(TVovidErVect::IsObjectsStream(m), row.objects);
    EXPECT_EQ(m.Position(), row.at);
    EXPECT_EQ(TVovidErVect::IsAllStream(m), row.all);
    EXPECT_EQ(m.Position(), row.at);
  }
}

// ---------------------------------------------------------------- layers and objects

TEST_F(VectStreamTest, LayersAndObjectsTravelTogether) {
  auto a = NewView();
  FillSolid(a.get(), 6, 5, TRGB{1, 2, 3});
  a->AddLayer();
  FillSolid(a.get(), 3, 2, TRGB{9, 8, 7});
  TIEVObjectRecord r;
  r.Kind = ieskBox;
  r.X2 = 4;
  r.Y2 = 4;
  r.Layer = 1;
  a->AddObjectCopy(r);
  TMemoryStream m;
  a->SaveAllToStream(m, -1);
  const std::string s = StreamBytes(m);
  const int32_t at = I32At(s, 0);
  EXPECT_EQ(s.substr(4, 13), "VUZOVIVEDAVOD");
  EXPECT_EQ(s.substr(size_t(at), 4), "IEVS");
  m.SetPosition(0);
  auto b = NewView();
  ASSERT_TRUE(b->LoadAllFromStream(m));
  EXPECT_EQ(b->GetLayerCount(), 2);
  EXPECT_EQ(b->GetLayer(1)->Bitmap->GetPixel24(2, 1), (TRGB{9, 8, 7}));
  ASSERT_EQ(b->ObjectsCount(), 1);
  EXPECT_EQ(b->GetObjectRecord(0)->Layer, 1);
}

TEST_F(VectStreamTest, LayersAndObjectsLoadFromAFileReplacingBoth) {
  auto a = NewView();
  FillSolid(a.get(), 4, 3, TRGB{5, 6, 7});
  a->AddLayer();
  FillSolid(a.get(), 2, 2, TRGB{70, 60, 50});
  TIEVObjectRecord r;
  r.Kind = ieskLine;
  r.X2 = 3;
  r.Y2 = 2;
  a->AddObjectCopy(r);
  TMemoryStream m;
  a->SaveAllToStream(m, -1);
  testsupport::TempDir dir;
  testsupport::WriteFileBytes(dir / "both.all", StreamBytes(m));

  // What the target held before is gone: one layer and two objects of its own.
  auto b = NewView();
  b->AddObjectCopy(TIEVObjectRecord{});
  b->AddObjectCopy(TIEVObjectRecord{});
  ASSERT_TRUE(b->LoadAllFromFile((dir / "both.all").string()));
  EXPECT_EQ(b->GetLayerCount(), 2);
  EXPECT_EQ(b->GetLayer(0)->Bitmap->GetPixel24(3, 2), (TRGB{5, 6, 7}));
  EXPECT_EQ(b->GetLayer(1)->Bitmap->GetPixel24(1, 1), (TRGB{70, 60, 50}));
  ASSERT_EQ(b->ObjectsCount(), 1);
  EXPECT_EQ(b->GetObjectRecord(0)->Kind, ieskLine);
  EXPECT_FALSE(b->LoadAllFromFile(""));
  EXPECT_EQ(b->ObjectsCount(), 1);
}

TEST_F(VectStreamTest, ALayersImageIsNotReadFromTheObjectsPart) {
  auto a = NewView();
  FillSolid(a.get(), 6, 5, TRGB{1, 2, 3});
  TIEVObjectRecord r;
  r.Kind = ieskBitmap;
  r.X2 = 4;
  r.Y2 = 3;
  const int32_t h = a->AddObjectCopy(r);
  auto pic = Picture(4, 3, 7);
  a->SetObjBitmap(h, pic.get());
  TMemoryStream m;
  a->SaveAllToStream(m, ioPNG);
  const std::string s = StreamBytes(m);
  const std::string png = "\x89PNG";
  const size_t at = size_t(I32At(s, 0)), image = s.find(png), object = s.find(png, at);
  ASSERT_LT(image, at);
  ASSERT_NE(object, std::string::npos);
  m.SetPosition(0);
  auto b = NewView();
  ASSERT_TRUE(b->LoadAllFromStream(m));
  EXPECT_EQ(b->CurrentBitmap()->GetPixel24(5, 4), (TRGB{1, 2, 3}));

  // The layer's record names the object's picture instead of its own.
  const std::string field = Bytes().I32(int64_t(image)).I32(0).s;
  const size_t named = s.rfind(field, image);
  ASSERT_NE(named, std::string::npos);
  std::string shared = s;
  shared.replace(named, 8, Bytes().I32(int64_t(object)).I32(0).s);
  Load(m, shared);
  auto c = NewView();
  EXPECT_FALSE(c->LoadAllFromStream(m));
}

TEST_F(VectStreamTest, SavingLayersAndObjectsAnywhereButAtZeroIsRefused) {
  auto a = NewView();
  TMemoryStream m;
  m.WriteBuffer("keep", 4);
  EXPECT_THROW(a->SaveAllToStream(m, -2), EIEVectError);
  EXPECT_EQ(StreamBytes(m), "keep");
}

TEST_F(VectStreamTest, ALayersPartThatFailsReadsNoObjects) {
  auto a = NewView();
  a->AddObjectCopy(TIEVObjectRecord{});
  TMemoryStream m;
  a->SaveAllToStream(m, -2);
  std::string s = StreamBytes(m);
  s[4] = 'X';  // no layers stream behind the first Int32
  auto b = NewView();
  TIEVObjectRecord keep;
  keep.Kind = ieskBox;
  b->AddObjectCopy(keep);
  Load(m, s);
  EXPECT_FALSE(b->LoadAllFromStream(m));
  ASSERT_EQ(b->ObjectsCount(), 1);
  EXPECT_EQ(b->GetObjectRecord(0)->Kind, ieskBox);
}

// ---------------------------------------------------------------- bad input

// False or the stream's error, never a crash, a hang or a huge allocation;
// the template keeps its picture either way.
void ExpectSafe(TVovidErVect& view, const std::string& bytes) {
  TMemoryStream m;
  Load(m, bytes);
  try {
    view.LoadObjectsFromStream(m);
  } catch (const Exception&) {
  }
  EXPECT_NE(view.GetSharedBitmap(view.GetObjectRecord(IEV_TEMPLATE)->BitmapIndex), nullptr);
}

TEST_F(VectStreamTest, TruncatedStreamsFailCleanlyAtEveryByte) {
  const Built built = BuildStream('S');
  auto view = NewView();
  for (size_t n = 0; n < built.bytes.size(); ++n) ExpectSafe(*view, built.bytes.substr(0, n));
  const Built old = BuildStream('7');
  for (size_t n = 0; n < old.bytes.size(); n += 3) ExpectSafe(*view, old.bytes.substr(0, n));
}

TEST_F(VectStreamTest, WrongVersionsChangeNothing) {
  auto view = NewView();
  view->AddObjectCopy(TIEVObjectRecord{});
  for (char v : {'0', 'T', 'z', '\0'}) {
    std::string s = BuildStream('S').bytes;
    s[3] = v;
    TMemoryStream m;
    Load(m, s);
    EXPECT_FALSE(view->LoadObjectsFromStream(m));
    EXPECT_EQ(m.Position(), 0);
    EXPECT_EQ(view->ObjectsCount(), 1);
  }
}

TEST_F(VectStreamTest, HugeCountsAreRefusedBeforeAnyAllocation) {
  auto view = NewView();
  const int64_t big = int64_t(1) << 31;
  struct Row {
    const char* what;
    std::string bytes;
  };
  const Row rows[] = {
      {"N of 2^31", StreamOf('S', "", int32_t(big), "", 0)},
      {"N of 2^31 - 1", StreamOf('S', "", INT32_MAX, "", 0)},
      {"M of 2^31", StreamOf('S', "", 0, "", int32_t(big))},
      {"M of 2^31 - 1", StreamOf('S', "", 0, "", INT32_MAX)},
      {"name of 2^31 - 1",
       StreamOf('S', "", 0,
                Bytes().I32(0).I32(0).I32(0).I32(0).I32(0).U8(1).s + std::string(30, '\0') + Bytes().I32(INT32_MAX).s,
                1)},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    TMemoryStream m;
    Load(m, row.bytes);
    bool loaded = true;
    try {
      loaded = view->LoadObjectsFromStream(m);
    } catch (const EReadError&) {
      loaded = false;
    }
    EXPECT_FALSE(loaded);
    EXPECT_EQ(view->ObjectsCount(), 0);
  }
}

TEST_F(VectStreamTest, NestingTenThousandDeepIsRefused) {
  // Each kind-0 record holds one more; the innermost is a line.
  std::string records;
  const std::string head = Bytes().I32(0).I32(0).I32(0).I32(0).I32(0).U8(0).U8(0).U8(0).I32(0).s +
                           Bytes().U8(0).F64(0).I32(0).I32(0).I32(0).U8(0).U8(0).U8(0).s;
  const std::string common =
      Bytes().Str("").I32(0).I32(0).U8(0).I32(1).I32(0).U8(0).U8(15).I32(255).U8(0).U8(0).I32(0).s;
  for (int i = 0; i < 10000; ++i) records += head + common + Bytes().I32(1).U8(1).s;
  auto view = NewView();
  TMemoryStream m;
  Load(m, StreamOf('S', "", 0, records, 1));
  EXPECT_FALSE(view->LoadObjectsFromStream(m));
  EXPECT_EQ(view->ObjectsCount(), 0);
  // A few levels are fine, and only the innermost real record is an object.
  std::string shallow;
  for (int i = 0; i < 3; ++i) shallow += head + common + Bytes().I32(1).U8(1).s;
  shallow += RecordBytes('S', ieskLine, 0, true);
  Load(m, StreamOf('S', "", 0, shallow, 1));
  ASSERT_TRUE(view->LoadObjectsFromStream(m));
  ASSERT_EQ(view->ObjectsCount(), 1);
  EXPECT_EQ(view->GetObjectRecord(0)->Kind, ieskLine);
}

TEST_F(VectStreamTest, ADeflateBombIsRefused) {
  // Tens of megabytes of zeros from a few tens of kilobytes.
  const std::string zeros(size_t(48) << 20, '\0');
  Bytes b;
  b.Raw("IEV").U8('S').I32(0).F64(1).I32(0).Raw(Deflate(zeros));
  auto view = NewView();
  TMemoryStream m;
  Load(m, b.s);
  EXPECT_FALSE(view->LoadObjectsFromStream(m));
}

TEST_F(VectStreamTest, AnUnregisteredExtensionEndsTheLoadAndKeepsWhatWasRead) {
  std::string records = RecordBytes('S', ieskBox, 0, true);
  Bytes ext;
  ext.I32(0).I32(0).I32(0).I32(5).I32(5).U8(ieskExtension).U8(0).U8(0).I32(0);
  ext.U8(0).F64(3).I32(0).I32(0).I32(100).U8(0).U8(0).U8(0);
  ext.Str("").I32(0).I32(0).U8(0).I32(1).I32(0).U8(0).U8(15).I32(255).U8(0).U8(0).I32(0);
  ext.U8(0).U8(0).Str("").U8(0).I32(0).U8(1).U8(1).Str("TNobodysClass").Raw("opaque");
  records += ext.s + RecordBytes('S', ieskLine, 0, true);
  auto view = NewView();
  TMemoryStream m;
  Load(m, StreamOf('S', "", 0, records, 3));
  EXPECT_FALSE(view->LoadObjectsFromStream(m));
  ASSERT_EQ(view->ObjectsCount(), 1);
  EXPECT_EQ(view->GetObjectRecord(0)->Kind, ieskBox);
}

// A registered class: its data is one Int32.
class TCounterExtension : public TIEVExtensionObject {
public:
  int32_t Value = 0;
  void SaveToStream(TStream& s) override { s.WriteBuffer(&Value, 4); }
  void LoadFromStream(TStream& s) override { s.ReadBuffer(&Value, 4); }
  std::unique_ptr<TIEVExtensionObject> Clone() override {
    auto c = std::make_unique<TCounterExtension>();
    c->Value = Value;
    return c;
  }
  std::string ClassName() const override { return "TCounterExtension"; }
};

TEST_F(VectStreamTest, ARegisteredExtensionRoundTripsWithItsData) {
  IEVectRegisterExtension("TCounterExtension", [] { return std::make_unique<TCounterExtension>(); });
  auto a = NewView();
  TIEVObjectRecord r;
  r.Kind = ieskExtension;
  auto ext = std::make_unique<TCounterExtension>();
  ext->Value = 4242;
  r.Extension.Ptr = std::move(ext);
  const int32_t h = a->AddObjectCopy(r);
  ASSERT_NE(a->GetObjectRecord(h)->Extension.Ptr, nullptr);
  EXPECT_EQ(a->GetObjectRecord(h)->Extension.Ptr->Handle, h);
  TIEVObjectRecord box;
  box.Kind = ieskBox;
  a->AddObjectCopy(box);
  TMemoryStream m;
  a->SaveObjectsToStream(m);
  m.SetPosition(0);
  auto b = NewView();
  ASSERT_TRUE(b->LoadObjectsFromStream(m));
  ASSERT_EQ(b->ObjectsCount(), 2);
  auto* loaded = dynamic_cast<TCounterExtension*>(b->GetObjectRecord(0)->Extension.Ptr.get());
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(loaded->Value, 4242);
  EXPECT_EQ(loaded->Owner, b.get());
  EXPECT_EQ(loaded->Handle, 0);
  IEVectExtensions()->clear();
}

}  // namespace
