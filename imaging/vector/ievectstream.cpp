// The objects stream "IEV" and the layers-plus-objects stream. Little-endian
// throughout; strings are an Int32 length and that many code-page bytes.
//
// Objects stream:
//   "IEV" | version ('S' written, '1'..'S' read) | Int32 block length
//   | Double scale (Int32 in version '1') | Int32 N | N bitmap entries
//   | zlib: Int32 M, M object records
// Bitmap entry: Int32 use count (the template's own use not counted), then
// when > 0 the picture (BMP up to version '2', PNG after), and in versions
// '7' to '<' a zlib alpha block: Int32 L, L bytes.
//
// Layers-plus-objects stream (always at position 0 of its stream):
//   Int32 position of the objects stream | layers stream | objects stream
//
// Reading is defensive: the compressed part is inflated into memory under a
// cap (kInflateFloor, or kInflateRatio times the bytes left in the stream,
// never above kInflateCeiling), and every count and length a record gives is
// checked against the bytes that remain before anything is allocated. A
// count that cannot fit raises the stream's EReadError, as a truncated
// stream does. Nested kind-0 records stop at kMaxNesting levels.
#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "imaging/core/ieboundedreader.h"
#include "imaging/core/iestreams.h"
#include "imaging/core/iezlib.h"
#include "imaging/io/vovideriocomp.h"
#include "imaging/vector/ievect.h"
#include "platform/classes/streams.h"

namespace {

constexpr char kVersionWritten = 'S';
constexpr char kVersionFirst = '1';
// Records compress a few times, rarely tens of times; only a stream of
// hundreds of thousands of identical objects could pass both the floor and
// this ratio, while a deflate bomb (up to about 1032 times) cannot.
constexpr int64_t kInflateRatio = 256;
constexpr int64_t kInflateFloor = int64_t(16) << 20;
constexpr int64_t kInflateCeiling = int64_t(1) << 30;
constexpr int32_t kMaxNesting = 32;
// The fewest bytes any record takes (the corners, kind, name length, tag,
// pens, brushes and flags of version '1').
constexpr int64_t kMinRecordBytes = 16 + 1 + 4 + 4 + 4 + 1 + 4 + 4 + 1 + 1 + 1;

bool VersionOK(uint8_t v) { return v >= uint8_t(kVersionFirst) && v <= uint8_t(kVersionWritten); }

void WriteFont(TIERecordWriter& out, const std::optional<TIEVLogFont>& font) {
  out.U8(font ? 1 : 0);
  if (font) out.Bytes(font->Bytes.data(), TIEVLogFont::kSize);
}

double F64From(uint64_t v) {
  double d;
  std::memcpy(&d, &v, 8);
  return d;
}

// Inflates the zlib data at the stream's position into memory; false when
// it would pass cap. The stream stands after the data.
bool InflateCapped(TStream& source, int64_t cap, TMemoryStream& out) {
  TZDecompressionStream z(source);
  std::vector<uint8_t> chunk(65536);
  for (;;) {
    const int32_t got = z.Read(chunk.data(), int32_t(chunk.size()));
    if (got <= 0) break;
    if (out.Size() + got > cap) return false;
    out.WriteBuffer(chunk.data(), got);
  }
  out.SetPosition(0);
  return true;
}

// Inflates a block in memory to exactly want bytes; false when it gives fewer or more.
bool InflateExactly(const std::vector<uint8_t>& in, int64_t want, std::vector<uint8_t>& out) {
  TMemoryStream src;
  if (!in.empty()) src.WriteBuffer(in.data(), int64_t(in.size()));
  src.SetPosition(0);
  TMemoryStream dst;
  if (!InflateCapped(src, want, dst) || dst.Size() != want) return false;
  out.resize(size_t(want));
  if (want > 0) dst.ReadBuffer(out.data(), want);
  return true;
}

}  // namespace

// Reads records of one version from an in-memory stream.
class TVectObjectReader {
public:
  TVectObjectReader(TVovidErVect& view, TStream& stream, char version)
      : view_(view), stream_(stream), v_(uint8_t(version)) {}

  int32_t Record(int32_t depth);

private:
  // Remaining bytes must hold count units of size bytes.
  static void CheckCount(TIEBoundedReader& r, int64_t count, int64_t size) {
    if (count < 0 || (count > 0 && count > r.Remaining() / size)) TIEBoundedReader::ThrowShort();
  }
  static int32_t I32(TIEBoundedReader& r) { return int32_t(r.ReadU32LE()); }
  static double F64(TIEBoundedReader& r) {
    const uint64_t lo = r.ReadU32LE();
    const uint64_t hi = r.ReadU32LE();
    return F64From(lo | hi << 32);
  }
  static std::string Str(TIEBoundedReader& r) {
    const int32_t n = I32(r);
    CheckCount(r, n, 1);
    std::string s(size_t(n), '\0');
    if (n > 0) r.ReadBytes(s.data(), n);
    return s;
  }
  static std::optional<TIEVLogFont> Font(TIEBoundedReader& r) {
    if (r.ReadU8() != 1) return std::nullopt;
    TIEVLogFont f;
    r.ReadBytes(f.Bytes.data(), TIEVLogFont::kSize);
    return f;
  }
  TIEVLogFont DefaultFont(int32_t height) const { return view_.DefaultFont(height); }

  TVovidErVect& view_;
  TStream& stream_;
  uint8_t v_;
};

int32_t TVectObjectReader::Record(int32_t depth) {
  if (depth > kMaxNesting) throw EIEVectError("Vector objects nested too deep");
  TIEBoundedReader r(stream_);
  TIEVObjectRecord t;
  if (v_ >= '<') I32(r);
  t.X1 = I32(r);
  t.Y1 = I32(r);
  t.X2 = I32(r);
  t.Y2 = I32(r);
  t.Kind = r.ReadU8();
  if (v_ >= 'M') t.KeepAspect = r.ReadU8();
  if (v_ >= 'R') t.BlendOperation = r.ReadU8();
  if (v_ >= 'S') t.Layer = I32(r);
  if (v_ >= '=') {
    t.Shadow.Enabled = r.ReadU8();
    t.Shadow.Radius = F64(r);
    t.Shadow.OffsetX = I32(r);
    t.Shadow.OffsetY = I32(r);
  } else {
    t.Shadow.Enabled = 0;
    t.Shadow.Radius = 3.0;
    t.Shadow.OffsetX = 2;
    t.Shadow.OffsetY = 2;
  }
  if (v_ >= 'O') {
    t.Shadow.Intensity = I32(r);
    r.ReadBytes(t.Shadow.ShadowColor, 3);
  } else {
    t.Shadow.Intensity = 100;
  }
  t.Name = Str(r);
  t.Tag = I32(r);
  t.PenColor = TColor(I32(r));
  t.PenStyle = r.ReadU8();
  t.PenWidth = I32(r);
  t.BrushColor = TColor(I32(r));
  t.BrushStyle = r.ReadU8();
  t.Flags = r.ReadU8();
  t.Transparency = v_ >= '=' ? I32(r) : 255;
  if (v_ >= 0x40) t.Highlight = r.ReadU8();
  if (v_ >= 'Q') t.TextQuality = r.ReadU8();
  if (v_ >= 'I') {
    const int32_t n = I32(r);
    if (n > 0) {
      CheckCount(r, n, 1);
      t.UserData.resize(size_t(n));
      r.ReadBytes(t.UserData.data(), n);
    }
  }
  const uint8_t k = t.Kind;
  int32_t nested = 0;
  if (k == ieskNone) {
    nested = I32(r);
    CheckCount(r, nested, kMinRecordBytes);
  }
  if (k == ieskLabelLine) {
    t.LabelBrushColor = TColor(I32(r));
    t.LabelBrushStyle = r.ReadU8();
    t.LabelPosition = r.ReadU8();
    if (v_ >= 'P') t.LabelShape = r.ReadU8();
  }
  if (k == ieskLine || k == ieskLabelLine) {
    t.StartArrow = r.ReadU8();
    t.EndArrow = r.ReadU8();
    t.ArrowWidth = I32(r);
    t.ArrowHeight = I32(r);
  }
  if (k == ieskArc) {
    t.ArcStart = F64(r);
    t.ArcEnd = F64(r);
  }
  if (k == ieskBitmap) {
    t.BitmapIndex = I32(r);
    if (v_ >= 'B') t.BitmapBorder = r.ReadU8();
    if (v_ >= 'F') t.Text = Str(r);
  }
  t.CharAngle = -10;
  if (k == ieskText || k == ieskLabelLine || k == ieskExtension) {
    if (v_ >= '4') t.TextAlign = r.ReadU8();
    if (v_ >= '9') t.AutoSize = r.ReadU8();
    t.Text = Str(r);
    t.LogFont = Font(r);
    if (v_ >= '?') {
      const int32_t p = I32(r);
      if (p > 0) {
        CheckCount(r, p, 16);
        t.PathPoints.resize(size_t(p));
        for (auto& pt : t.PathPoints) {
          pt.first = F64(r);
          pt.second = F64(r);
        }
        t.CharAngle = I32(r);
      }
    }
  }
  if (k == ieskMemo) {
    t.Text = Str(r);
    t.LogFont = Font(r);
    const uint8_t hasFormats = v_ >= 'C' ? r.ReadU8() : 1;
    if (hasFormats == 1) {
      const int64_t n = int64_t(t.Text->size());
      CheckCount(r, n, 4);
      std::vector<int32_t> formats(static_cast<size_t>(n));
      for (auto& f : formats) f = I32(r);
      t.CharFormats = std::move(formats);
    }
    const int32_t runs = I32(r);
    CheckCount(r, runs, int64_t(sizeof(TIEVFormatRecord)));
    t.FormatRuns.resize(size_t(runs));
    for (auto& run : t.FormatRuns) r.ReadBytes(run.data(), int64_t(run.size()));
    t.FixedFont = r.ReadU8();
    t.AutoSize = r.ReadU8();
    t.LineSpacing = I32(r);
    t.MemoBorderColor = TColor(I32(r));
    t.MemoBorderStyle = r.ReadU8();
    t.TextAlign = r.ReadU8();
    t.LineHeight = I32(r);
    if (v_ >= 'I') t.MemoHasBitmap = r.ReadU8();
    if (t.MemoHasBitmap) {
      t.BitmapIndex = I32(r);
      if (v_ >= 'B') t.BitmapBorder = r.ReadU8();
    }
    if (v_ >= 'H')
      for (double& m : t.MemoMargins) m = F64(r);
    if (v_ >= 'L') t.MemoBackStyle = r.ReadU8();
  }
  // A text-carrying record without a font takes the template's: drawing needs one.
  if ((k == ieskText || k == ieskLabelLine || k == ieskMemo) && !t.LogFont) t.LogFont = view_.template_.LogFont;
  t.Editable = v_ >= 'J' ? r.ReadU8() : 1;
  if (k == ieskRuler) {
    if (v_ >= '5') {
      t.RulerUnit = r.ReadU8();
      t.RulerStyle = r.ReadU8();
      if (v_ >= 'A') t.LogFont = Font(r);
    }
    if (!t.LogFont) t.LogFont = DefaultFont(12);
  }
  if (k == ieskPolyline && v_ >= '8') {
    const int32_t c = I32(r);
    CheckCount(r, c, 8);
    t.Points.resize(size_t(c));
    for (auto& p : t.Points) {
      p.X = I32(r);
      p.Y = I32(r);
    }
    t.PointsBox.Left = I32(r);
    t.PointsBox.Top = I32(r);
    t.PointsBox.Right = I32(r);
    t.PointsBox.Bottom = I32(r);
    if (v_ >= ';') t.Closed = r.ReadU8();
  }
  if (k == ieskAngle) {
    if (v_ >= ':')
      for (auto& p : t.AnglePoints) {
        p.X = I32(r);
        p.Y = I32(r);
      }
    if (v_ >= 'K') t.LogFont = Font(r);
    if (!t.LogFont) t.LogFont = DefaultFont(10);
  }
  if (k == ieskExtension && v_ >= 'N' && r.ReadU8() == 1) {
    const std::string cls = Str(r);
    std::unique_ptr<TIEVExtensionObject> ext;
    if (auto* registry = IEVectExtensions())
      for (auto& e : *registry)
        if (e->Name == cls && e->Create) ext = e->Create();
    // Its data has no length: an unknown class cannot be stepped over.
    if (!ext) throw EIEVectError("Unknown vector object class \"" + cls + "\"");
    ext->Owner = &view_;
    ext->Attach();
    ext->LoadFromStream(stream_);
    t.Extension.Ptr = std::move(ext);
  }
  if (k == ieskNone) {
    for (int32_t i = 0; i < nested; ++i) Record(depth + 1);
    return IEV_NO_OBJECT;
  }
  if (k > ieskExtension) throw EIEVectError("Unknown vector object kind " + std::to_string(k));
  if ((k == ieskBitmap || (k == ieskMemo && t.MemoHasBitmap)) && !view_.GetSharedBitmap(t.BitmapIndex))
    t.BitmapIndex = -1;
  std::vector<uint8_t> userData = std::move(t.UserData);
  t.UserData.clear();
  const int32_t h = view_.AddObjectCopy(t);
  view_.records_[size_t(h)].UserData = std::move(userData);
  return h;
}

// ---------------------------------------------------------------- writing

void TVovidErVect::SaveObjectRecord(TStream& stream, int32_t hobj) {
  if (hobj == IEV_ALL_OBJECTS) {
    const std::vector<int32_t> order = objList_;
    for (int32_t h : order) SaveObjectRecord(stream, h);
    return;
  }
  if (hobj < 0) return;
  TIEVObjectRecord& o = CheckedRecord(hobj);
  TIERecordWriter out;
  const uint8_t k = o.Kind;
  out.I32(hobj);
  out.I32(o.X1);
  out.I32(o.Y1);
  out.I32(o.X2);
  out.I32(o.Y2);
  out.U8(k);
  out.U8(o.KeepAspect);
  out.U8(o.BlendOperation);
  out.I32(o.Layer);
  out.U8(o.Shadow.Enabled);
  out.F64(o.Shadow.Radius);
  out.I32(o.Shadow.OffsetX);
  out.I32(o.Shadow.OffsetY);
  out.I32(o.Shadow.Intensity);
  out.Bytes(o.Shadow.ShadowColor, 3);
  out.Str(o.Name.value_or(std::string()));
  out.I32(o.Tag);
  out.I32(int32_t(o.PenColor));
  out.U8(o.PenStyle);
  out.I32(o.PenWidth);
  out.I32(int32_t(o.BrushColor));
  out.U8(o.BrushStyle);
  out.U8(o.Flags);
  out.I32(o.Transparency);
  out.U8(o.Highlight);
  out.U8(o.TextQuality);
  out.I32(int32_t(o.UserData.size()));
  if (!o.UserData.empty()) out.Bytes(o.UserData.data(), o.UserData.size());
  // An object of no kind reads back as a group: give it an empty one, so
  // that what follows stays readable.
  if (k == ieskNone) out.I32(0);
  if (k == ieskLabelLine) {
    out.I32(int32_t(o.LabelBrushColor));
    out.U8(o.LabelBrushStyle);
    out.U8(o.LabelPosition);
    out.U8(o.LabelShape);
  }
  if (k == ieskLine || k == ieskLabelLine) {
    out.U8(o.StartArrow);
    out.U8(o.EndArrow);
    out.I32(o.ArrowWidth);
    out.I32(o.ArrowHeight);
  }
  if (k == ieskArc) {
    out.F64(o.ArcStart);
    out.F64(o.ArcEnd);
  }
  if (k == ieskBitmap) {
    out.I32(o.BitmapIndex);
    out.U8(o.BitmapBorder);
    out.Str(o.Text.value_or(std::string()));
  }
  if (k == ieskText || k == ieskLabelLine || k == ieskExtension) {
    out.U8(o.TextAlign);
    out.U8(o.AutoSize);
    out.Str(o.Text.value_or(std::string()));
    WriteFont(out, o.LogFont);
    out.I32(o.PathCount());
    if (o.PathCount() > 0) {
      for (const auto& p : o.PathPoints) {
        out.F64(p.first);
        out.F64(p.second);
      }
      out.I32(o.CharAngle);
    }
  }
  if (k == ieskMemo) {
    const std::string text = o.Text.value_or(std::string());
    out.Str(text);
    WriteFont(out, o.LogFont);
    out.U8(o.CharFormats ? 1 : 0);
    if (o.CharFormats)
      // One index per character of the text, whatever the list holds.
      for (size_t i = 0; i < text.size(); ++i) out.I32(i < o.CharFormats->size() ? (*o.CharFormats)[i] : 0);
    out.I32(int32_t(o.FormatRuns.size()));
    for (const auto& run : o.FormatRuns) out.Bytes(run.data(), run.size());
    out.U8(o.FixedFont);
    out.U8(o.AutoSize);
    out.I32(o.LineSpacing);
    out.I32(int32_t(o.MemoBorderColor));
    out.U8(o.MemoBorderStyle);
    out.U8(o.TextAlign);
    out.I32(o.LineHeight);
    out.U8(o.MemoHasBitmap);
    if (o.MemoHasBitmap) {
      out.I32(o.BitmapIndex);
      out.U8(o.BitmapBorder);
    }
    for (double m : o.MemoMargins) out.F64(m);
    out.U8(o.MemoBackStyle);
  }
  out.U8(o.Editable);
  if (k == ieskRuler) {
    out.U8(o.RulerUnit);
    out.U8(o.RulerStyle);
    WriteFont(out, o.LogFont);
  }
  if (k == ieskPolyline) {
    out.I32(o.PointCount());
    for (const auto& p : o.Points) {
      out.I32(p.X);
      out.I32(p.Y);
    }
    out.I32(o.PointsBox.Left);
    out.I32(o.PointsBox.Top);
    out.I32(o.PointsBox.Right);
    out.I32(o.PointsBox.Bottom);
    out.U8(o.Closed);
  }
  if (k == ieskAngle) {
    for (const auto& p : o.AnglePoints) {
      out.I32(p.X);
      out.I32(p.Y);
    }
    WriteFont(out, o.LogFont);
  }
  if (k == ieskExtension) {
    TIEVExtensionObject* ext = o.Extension.Ptr.get();
    out.U8(ext ? 1 : 0);
    if (ext) {
      out.Str(ext->ClassName());
      out.Flush(stream);
      ext->SaveToStream(stream);
    }
  }
  out.Flush(stream);
}

void TVovidErVect::SaveObjectsToStream(TStream& stream) {
  PackSharedBitmaps();
  const int64_t start = stream.Position();
  TIERecordWriter out;
  out.Bytes("IEV", 3);
  out.U8(uint8_t(kVersionWritten));
  out.I32(0);
  out.F64(measureScale_);
  out.I32(int32_t(shared_.size()));
  out.Flush(stream);
  std::unique_ptr<TVovidErIO> io;
  for (size_t i = 0; i < shared_.size(); ++i) {
    const TSharedBitmap& e = shared_[i];
    const int32_t count = e.Count - (template_.BitmapIndex == int32_t(i) ? 1 : 0);
    out.I32(count);
    out.Flush(stream);
    if (count > 0 && e.Bitmap) {
      if (!io) io = std::make_unique<TVovidErIO>(nullptr);
      io->SetAttachedBitmap(e.Bitmap.get());
      io->SaveToStreamPNG(stream);
    }
  }
  io.reset();
  {
    TZCompressionStream z(stream, 2);
    out.I32(int32_t(objList_.size()));
    out.Flush(z);
    SaveObjectRecord(z, IEV_ALL_OBJECTS);
    z.Finish();
  }
  const int64_t end = stream.Position();
  stream.SetPosition(start + 4);
  out.I32(int32_t(end - start));
  out.Flush(stream);
  stream.SetPosition(end);
}

// ---------------------------------------------------------------- reading

bool TVovidErVect::IsObjectsStream(TStream& stream) {
  int64_t pos = 0;
  try {
    pos = stream.Position();
  } catch (...) {
    return false;
  }
  bool result = false;
  try {
    uint8_t head[4];
    result = stream.Read(head, 4) == 4 && std::memcmp(head, "IEV", 3) == 0 && VersionOK(head[3]);
  } catch (...) {
    result = false;
  }
  try {
    stream.SetPosition(pos);
  } catch (...) {
  }
  return result;
}

int32_t TVovidErVect::LoadObjectRecord(TStream& stream, char version) {
  if (!VersionOK(uint8_t(version))) throw EIEVectError("Unknown vector objects version");
  TVectObjectReader reader(*this, stream, version);
  return reader.Record(0);
}

bool TVovidErVect::LoadObjectsFromStream(TStream& stream) {
  uint8_t head[4];
  const int64_t start = stream.Position();
  if (stream.Read(head, 4) != 4 || std::memcmp(head, "IEV", 3) != 0 || !VersionOK(head[3])) {
    stream.SetPosition(start);
    return false;
  }
  const char version = char(head[3]);
  const bool savedShare = shareBitmaps_;
  shareBitmaps_ = true;
  std::unique_ptr<TIEBitmap> keptPicture;
  if (TIEBitmap* picture = GetSharedBitmap(template_.BitmapIndex)) {
    keptPicture = std::make_unique<TIEBitmap>();
    keptPicture->Assign(picture);
    ReleaseSharedBitmap(template_.BitmapIndex);
    template_.BitmapIndex = -1;
  }
  const bool savedAuto = objAutoUndo_;
  objAutoUndo_ = false;
  RemoveAllObjects();
  objAutoUndo_ = savedAuto;
  // Whatever happens from here, the objects read so far stay and the
  // template gets its picture back.
  auto finish = [&] {
    shareBitmaps_ = savedShare;
    if (keptPicture) SetObjBitmap(IEV_TEMPLATE, keptPicture.get());
    Update();
  };
  bool ok = true;
  try {
    TIEBoundedReader r(stream);
    r.ReadU32LE();  // the block length: the data itself says where it ends
    if (version == '1')
      measureScale_ = double(int32_t(r.ReadU32LE()));
    else {
      const uint64_t lo = r.ReadU32LE();
      const uint64_t hi = r.ReadU32LE();
      measureScale_ = F64From(lo | hi << 32);
    }
    RecomputeUnitSizes();
    const int32_t n = int32_t(r.ReadU32LE());
    if (n < 0 || n > r.Remaining() / 4) TIEBoundedReader::ThrowShort();
    shared_.clear();
    shared_.resize(size_t(n));
    std::unique_ptr<TVovidErIO> io;
    for (int32_t i = 0; i < n && ok; ++i) {
      TIEBoundedReader er(stream);
      const int32_t count = int32_t(er.ReadU32LE());
      if (count <= 0) continue;
      auto bitmap = std::make_unique<TIEBitmap>();
      if (!io) io = std::make_unique<TVovidErIO>(nullptr);
      io->SetAttachedBitmap(bitmap.get());
      if (version <= '2')
        io->LoadFromStreamBMP(stream);
      else
        io->LoadFromStreamPNG(stream);
      // A picture that does not decode leaves nothing to step over it by.
      if (io->Aborting() || bitmap->GetWidth() <= 0 || bitmap->GetHeight() <= 0) {
        ok = false;
        break;
      }
      io->SetAttachedBitmap(nullptr);
      if (version >= '7' && version <= '<') {
        TIEBoundedReader ar(stream);
        const int32_t len = int32_t(ar.ReadU32LE());
        if (len < 0 || len > ar.Remaining()) TIEBoundedReader::ThrowShort();
        std::vector<uint8_t> packed(static_cast<size_t>(len));
        if (len > 0) ar.ReadBytes(packed.data(), len);
        TIEBitmap* alpha = bitmap->GetAlphaChannel();
        const int64_t rowLen = alpha->GetRowLen();
        const int32_t h = alpha->GetHeight();
        std::vector<uint8_t> rows;
        if (!InflateExactly(packed, rowLen * h, rows)) {
          ok = false;
          break;
        }
        // Last row first.
        for (int32_t y = 0; y < h; ++y)
          std::memcpy(alpha->GetScanline(h - 1 - y), rows.data() + size_t(int64_t(y) * rowLen), size_t(rowLen));
      }
      shared_[size_t(i)].Bitmap = std::move(bitmap);
    }
    io.reset();
    if (ok) {
      const int64_t left = std::max<int64_t>(stream.Size() - stream.Position(), 0);
      const int64_t cap = std::min(kInflateCeiling, std::max(kInflateFloor, left * kInflateRatio));
      TMemoryStream records;
      if (!InflateCapped(stream, cap, records)) {
        ok = false;
      } else {
        TIEBoundedReader mr(records);
        const int32_t m = int32_t(mr.ReadU32LE());
        if (m < 0 || m > mr.Remaining() / kMinRecordBytes) TIEBoundedReader::ThrowShort();
        TVectObjectReader reader(*this, records, version);
        for (int32_t i = 0; i < m && ok; ++i) {
          reader.Record(0);
          ok = !TVovidErIO::OperationStopped();
        }
      }
    }
  } catch (const EIEVectError&) {
    ok = false;
  } catch (...) {
    finish();
    throw;
  }
  finish();
  return ok;
}

bool TVovidErVect::LoadObjectsFromFile(const std::string& fileName) {
  if (fileName.empty()) return false;
  TIEWideFileStream f(fileName, fmOpenRead | fmShareDenyWrite);
  return LoadObjectsFromStream(f);
}

// ---------------------------------------------------------------- layers and objects

void TVovidErVect::SaveAllToStream(TStream& stream, int32_t codec) {
  // The objects' position is patched in at byte 0: anywhere else it would
  // overwrite what the stream held before.
  if (stream.Position() != 0) throw EIEVectError("A layers-and-objects stream must start at position 0");
  TIERecordWriter out;
  out.I32(0);
  out.Flush(stream);
  SaveLayersToStream(stream, codec);
  // Layers whose pictures were stopped or failed are not followed by objects.
  if (codec > 0 && GetIO()->Aborting()) return;
  const int64_t p = stream.Position();
  if (p > INT32_MAX) throw EIEVectError("Layers too large for a layers-and-objects stream");
  stream.SetPosition(0);
  out.I32(int32_t(p));
  out.Flush(stream);
  stream.SetPosition(p);
  SaveObjectsToStream(stream);
}

bool TVovidErVect::IsAllStream(TStream& stream) {
  int64_t pos = 0;
  try {
    pos = stream.Position();
  } catch (...) {
    return false;
  }
  bool result = false;
  try {
    uint8_t b[4];
    if (stream.Read(b, 4) == 4) {
      const int64_t at = int32_t(TIEBoundedReader::LE32(b));
      if (at >= 0 && at <= stream.Size() && IsLayersStream(stream)) {
        stream.SetPosition(at);
        result = IsObjectsStream(stream);
      }
    }
  } catch (...) {
    result = false;
  }
  try {
    stream.SetPosition(pos);
  } catch (...) {
  }
  return result;
}

bool TVovidErVect::LoadAllFromStream(TStream& stream) {
  uint8_t b[4];
  stream.ReadBuffer(b, 4);
  const int64_t at = int32_t(TIEBoundedReader::LE32(b));
  if (at < stream.Position() || at > stream.Size()) return false;
  // The layers' images end where the objects begin: no picture is read from
  // bytes that one of the objects' pictures is read from too.
  TIEStreamPart layers(stream, 0, at);
  layers.SetPosition(stream.Position());
  if (!LoadLayersFromStream(layers)) return false;
  stream.SetPosition(at);
  return LoadObjectsFromStream(stream);
}

bool TVovidErVect::LoadAllFromFile(const std::string& fileName) {
  if (fileName.empty()) return false;
  TIEWideFileStream f(fileName, fmOpenRead | fmShareDenyWrite);
  return LoadAllFromStream(f);
}
