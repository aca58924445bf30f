// TIcon (with its .ico reader and writer), TMetafile and TPicture with the
// registry of graphic classes by file extension.
//
// The .ico format as Microsoft documents it: an ICONDIR (reserved 0, type 1
// for icons or 2 for cursors, image count), one 16-byte entry per image (size,
// colour count, planes or hot spot, bit count or hot spot, byte count, offset),
// then each image as a BITMAPINFOHEADER DIB of twice its height (the XOR image
// bottom-up, then the 1-bit AND mask) or as a PNG stream.
#include <algorithm>
#include <cstring>
#include <mutex>

#include "platform/classes/filer.h"
#include "platform/gdi/icon.h"
#include "platform/gdi/imagegate.h"
#include "platform/rtl/platformtexts.h"
#include "platform/rtl/sysutils.h"
#include "platform/vcl/graphics.h"

namespace {

using namespace win;

[[noreturn]] void InvalidIcon() { throw EInvalidGraphic(PlatformText(platformtext::SInvalidIcon)); }

// Assembles n little-endian bytes, so 34 12 gives 0x1234. n must be at most 4, because a 32-bit
// shift by 32 or more is undefined, and the caller must already have checked that n bytes are
// there.
uint32_t Le(const uint8_t* p, int n) {
  uint32_t v = 0;
  for (int i = 0; i < n; ++i) v |= uint32_t(p[i]) << (8 * i);
  return v;
}
void PutLe(std::vector<uint8_t>& out, uint32_t v, int n) {
  for (int i = 0; i < n; ++i) out.push_back(uint8_t(v >> (8 * i)));
}

// An exhausted stream and one with more than 64 MiB left both come back as an empty vector, which
// the caller's minimum-size test then rejects as an invalid icon.
std::vector<uint8_t> ReadRest(TStream& stream) {
  const int64_t n = stream.Size() - stream.Position();
  if (n <= 0 || n > (int64_t(64) << 20)) return {};
  std::vector<uint8_t> bytes(static_cast<size_t>(n));
  stream.ReadBuffer(bytes.data(), n);
  return bytes;
}

// One DIB image of an icon file into 0xAARRGGBB pixels and an AND mask (top row
// first); false when it is not a DIB this reader takes.
bool DecodeIconImage(const uint8_t* p, size_t size, std::vector<uint32_t>& px, std::vector<uint8_t>& andMask, int& w,
                     int& h) {
  if (size < 40) return false;
  const uint32_t headerSize = Le(p, 4);
  // Longer headers are accepted; the colour table is then looked for after headerSize bytes, not
  // after a fixed 40.
  if (headerSize < 40 || headerSize > size) return false;
  const int32_t width = int32_t(Le(p + 4, 4));
  const int32_t height2 = int32_t(Le(p + 8, 4));
  const int bits = int(Le(p + 14, 2));
  const uint32_t compression = Le(p + 16, 4);
  const uint32_t clrUsed = Le(p + 32, 4);
  // The stored height covers image and mask together, hence a limit of 2048 against 1024 for the
  // width. Negative (top-down) heights are refused, since the row loop below assumes bottom-up
  // order.
  if (compression != BI_RGB || width <= 0 || width > 1024 || height2 <= 0 || height2 > 2048) return false;
  if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32) return false;
  w = width;
  h = height2 / 2;
  // A stored height of 1 halves to 0 and passes the earlier test, so it has to be caught here.
  if (h <= 0) return false;
  size_t pos = headerSize;
  std::vector<uint32_t> table;
  if (bits <= 8) {
    // Zero colours used means a full table. The count is also capped at what the depth can index:
    // 300 claimed colours at 4 bits are read as 16.
    const uint32_t n = std::min<uint32_t>(clrUsed ? clrUsed : (1u << bits), 1u << bits);
    if (pos + size_t(n) * 4 > size) return false;
    for (uint32_t i = 0; i < n; ++i, pos += 4) table.push_back(Le(p + pos, 3));
    // Padding to the full 2^bits entries keeps every possible pixel index in range. With 10 stored
    // colours at 4 bits, index 15 reads as 0 (black) instead of running past the table.
    table.resize(size_t(1) << bits, 0);
  }
  // The gate: the colour rows must all be in the entry's bytes before
  // anything is made; the mask is optional and read only when it is whole.
  int64_t xorBytes = 0, andBytes = 0;
  if (!ImageBufferBytes(DibRowBytes(w, bits), h, 1, xorBytes) || !ImageBufferBytes(DibRowBytes(w, 1), h, 1, andBytes) ||
      !ImageDataFits(int64_t(pos), xorBytes, int64_t(size)) || !ImagePixelsAllowed(w, h, int64_t(w) * h))
    return false;
  // DIB rows are padded to a multiple of 4 bytes: 10 pixels at 24 bits take 30 bytes but occupy
  // 32.
  const size_t xorRow = size_t(DibRowBytes(w, bits));
  const size_t andRow = size_t(DibRowBytes(w, 1));
  // When the mask is cut short, andMask keeps its zeros, so no pixel is marked as showing the
  // background.
  const bool hasMask = ImageDataFits(int64_t(pos) + xorBytes, andBytes, int64_t(size));
  px.assign(size_t(w) * size_t(h), 0);
  andMask.assign(size_t(w) * size_t(h), 0);
  for (int i = 0; i < h; ++i) {
    const int y = h - 1 - i;  // rows are bottom-up
    const uint8_t* row = p + pos + size_t(i) * xorRow;
    for (int x = 0; x < w; ++x) {
      uint32_t v;
      switch (bits) {
        // The leftmost pixel sits in the highest bit: x = 10 is byte 1, shifted right by 5.
        case 1: v = table[(row[x >> 3] >> (7 - (x & 7))) & 1]; break;
        // Two pixels share a byte, the even x in the high nibble and the odd x in the low one.
        case 4: v = table[(x & 1) ? row[x >> 1] & 0x0F : row[x >> 1] >> 4]; break;
        case 8: v = table[row[x]]; break;
        case 24: v = Le(row + 3 * x, 3); break;
        // Only this depth fills the top byte with the file's alpha; the table and the 24-bit case
        // read three bytes and leave it 0.
        default: v = Le(row + 4 * x, 4); break;
      }
      px[size_t(y) * size_t(w) + size_t(x)] = v;
    }
    if (hasMask) {
      const uint8_t* m = p + pos + xorRow * size_t(h) + size_t(i) * andRow;
      for (int x = 0; x < w; ++x) andMask[size_t(y) * size_t(w) + size_t(x)] = (m[x >> 3] >> (7 - (x & 7))) & 1;
    }
  }
  return true;
}

// A one-image 32-bit .ico of the icon's pixels.
std::vector<uint8_t> EncodeIcon(const IconObject& ic) {
  const int w = ic.Width, h = ic.Height;
  const size_t andRow = size_t(DibRowBytes(w, 1));
  // Header, 4 bytes per pixel and the padded mask rows: a 32 x 32 icon gives 40 + 4096 + 128 =
  // 4264 bytes.
  const uint32_t imageSize = uint32_t(40 + size_t(w) * size_t(h) * 4 + andRow * size_t(h));
  std::vector<uint8_t> out;
  PutLe(out, 0, 2);
  PutLe(out, 1, 2);
  PutLe(out, 1, 2);
  // The entry has one byte per dimension, and 0 stands for 256. The reader in this file takes the
  // size from the DIB header and does not look at these bytes.
  out.push_back(uint8_t(w >= 256 ? 0 : w));
  out.push_back(uint8_t(h >= 256 ? 0 : h));
  out.push_back(0);
  out.push_back(0);
  PutLe(out, 1, 2);
  PutLe(out, 32, 2);
  PutLe(out, imageSize, 4);
  // The image follows directly after the 6-byte directory and its single 16-byte entry, so it
  // starts at offset 22.
  PutLe(out, 22, 4);
  PutLe(out, 40, 4);
  PutLe(out, uint32_t(w), 4);
  // Twice the height, because the header counts the colour rows and the mask rows together;
  // DecodeIconImage halves it again.
  PutLe(out, uint32_t(2 * h), 4);
  PutLe(out, 1, 2);
  PutLe(out, 32, 2);
  // The remaining 24 bytes of the 40-byte header: compression (0 is BI_RGB), image size, both
  // resolutions and the two colour counts, for which zero is valid.
  for (int i = 0; i < 6; ++i) PutLe(out, 0, 4);
  for (int y = h - 1; y >= 0; --y)
    for (int x = 0; x < w; ++x) {
      const size_t i = size_t(y) * size_t(w) + size_t(x);
      uint32_t v = ic.Color[i];
      // An image without alpha gets opaque pixels where the mask does not show the background.
      if (!ic.HasAlpha) v = (v & 0x00FFFFFFu) | (ic.And[i] ? 0u : 0xFF000000u);
      PutLe(out, v, 4);
    }
  // The mask is packed to one bit per pixel, bottom row first like the colours. For x = 10 this
  // sets 0x20 in byte 1, and bytes beyond the last pixel stay 0 as padding.
  for (int y = h - 1; y >= 0; --y) {
    std::vector<uint8_t> row(andRow, 0);
    for (int x = 0; x < w; ++x)
      if (ic.And[size_t(y) * size_t(w) + size_t(x)]) row[size_t(x >> 3)] |= uint8_t(0x80 >> (x & 7));
    out.insert(out.end(), row.begin(), row.end());
  }
  return out;
}

// ---------------------------------------------------------------- the registry

struct FileFormat {
  std::string extension;  // lower case, no dot
  std::string description;
  TGraphicClass graphicClass;
};

// The mutex guards formats once the built-in entries are in. Order matters: lookups take the first
// match, and newer registrations are put at the front.
struct Registry {
  std::mutex mutex;
  std::vector<FileFormat> formats;
};

// The built-in formats, registered in one place.
void RegisterBuiltinFormats(std::vector<FileFormat>& f) {
  f.push_back({"bmp", "Bitmaps", TBitmap::StaticClass()});
  f.push_back({"ico", "Icons", TIcon::StaticClass()});
  // emf has to stand before wmf: GraphicExtension returns the first entry of a class, so TMetafile
  // yields "emf".
  f.push_back({"emf", "Enhanced Metafiles", TMetafile::StaticClass()});
  f.push_back({"wmf", "Metafiles", TMetafile::StaticClass()});
}

// The registry is built on first use, so a registration made during static initialisation of
// another file also finds it ready with the built-in formats. Callers must take the mutex
// themselves before touching formats.
Registry& Formats() {
  static Registry r;
  static std::once_flag once;
  std::call_once(once, [] { RegisterBuiltinFormats(r.formats); });
  return r;
}

// Makes ".BMP", "BMP" and "bmp" the same key. Just one leading dot is removed.
std::string NormalizeExt(std::string_view ext) {
  if (!ext.empty() && ext.front() == '.') ext.remove_prefix(1);
  return LowerCase(ext);
}

std::unique_ptr<TGraphic> MakeGraphic(TGraphicClass cls) {
  if (!cls || !cls->Create || !cls->InheritsFrom(TGraphic::StaticClass()))
    throw EInvalidGraphicOperation("Cannot create a graphic of this class");
  // The TObject pointer owns the new instance until the cast has succeeded, so the throw below
  // does not leak it. Only then does ownership pass to the returned pointer.
  std::unique_ptr<TObject> obj(cls->Create(nullptr));
  auto* g = dynamic_cast<TGraphic*>(obj.get());
  if (!g) throw EInvalidGraphicOperation("Cannot create a graphic of this class");
  obj.release();
  return std::unique_ptr<TGraphic>(g);
}

}  // namespace

// ---------------------------------------------------------------- TIcon

TIcon::TIcon() { transparent_ = true; }

TIcon::~TIcon() {
  if (handle_) DestroyIcon(handle_);
}

void TIcon::Assign(TPersistent* source) {
  if (source == this) return;
  if (!source) {
    SetHandle(nullptr);
    return;
  }
  if (auto* src = dynamic_cast<TIcon*>(source)) {
    // The source keeps its handle and this icon gets its own copy, since each TIcon destroys its
    // handle. The file bytes are copied too, so saving the copy writes the same file.
    HICON copy = src->handle_ ? CopyIcon(src->handle_) : nullptr;
    if (handle_) DestroyIcon(handle_);
    handle_ = copy;
    fileImage_ = src->fileImage_;
    Changed(this);
    return;
  }
  TGraphic::Assign(source);
}

int32_t TIcon::Width() const {
  const IconObject* ic = CheckedHandle<IconObject>(handle_, OBJ_ICON_INTERNAL);
  return ic ? ic->Width : 0;
}

int32_t TIcon::Height() const {
  const IconObject* ic = CheckedHandle<IconObject>(handle_, OBJ_ICON_INTERNAL);
  return ic ? ic->Height : 0;
}

// An icon cannot be resized, but setting the width it already has is accepted without effect.
void TIcon::SetWidth(int32_t width) {
  if (width != Width()) throw EInvalidGraphicOperation("Cannot change the size of an icon");
}

void TIcon::SetHeight(int32_t height) {
  if (height != Height()) throw EInvalidGraphicOperation("Cannot change the size of an icon");
}

// Takes ownership of the handle. The early return matters: without it, setting the current handle
// again would destroy the icon and then keep the dead handle.
void TIcon::SetHandle(HICON icon) {
  if (icon == handle_) return;
  if (handle_) DestroyIcon(handle_);
  handle_ = icon;
  // These bytes belong to the previous icon. If they stayed, SaveToStream would write that old
  // file instead of encoding the new handle.
  fileImage_.clear();
  Changed(this);
}

// The caller becomes the owner and must destroy the icon; this object is left empty.
HICON TIcon::ReleaseHandle() {
  HICON h = handle_;
  handle_ = nullptr;
  fileImage_.clear();
  Changed(this);
  return h;
}

void TIcon::Draw(TCanvas* canvas, const TRect& r) {
  if (!handle_ || !canvas) return;
  DrawIconEx(canvas->Handle(), r.Left, r.Top, handle_, r.Width(), r.Height(), 0, nullptr, DI_NORMAL);
}

// Uses the first entry that decodes, in file order, without looking for the best size or depth.
// Unusable entries are skipped, and the file is rejected only when none is left.
void TIcon::LoadFromStream(TStream& stream) {
  std::vector<uint8_t> file = ReadRest(stream);
  if (file.size() < 6 || Le(&file[0], 2) != 0) InvalidIcon();
  const uint32_t type = Le(&file[2], 2), count = Le(&file[4], 2);
  if ((type != 1 && type != 2) || count == 0 || 6 + size_t(count) * 16 > file.size()) InvalidIcon();
  static const uint8_t kPng[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t* e = &file[6 + size_t(i) * 16];
    const uint32_t size = Le(e + 8, 4), offset = Le(e + 12, 4);
    // Comparing against the remaining length avoids a 32-bit sum that could wrap: offset 0x20 with
    // size 0xFFFFFFF0 would add up to 0x10 and seem to fit.
    if (offset >= file.size() || size > file.size() - offset) continue;
    // PNG images are passed over, so a file holding nothing else ends in the invalid icon
    // exception.
    if (size >= 8 && std::memcmp(&file[offset], kPng, 8) == 0) continue;
    std::vector<uint32_t> px;
    std::vector<uint8_t> mask;
    int w = 0, h = 0;
    if (!DecodeIconImage(&file[offset], size, px, mask, w, h)) continue;
    HICON icon = CreateIconFromPixels(w, h, px.data(), mask.data());
    if (!icon) continue;
    if (auto* ic = CheckedHandle<IconObject>(icon, OBJ_ICON_INTERNAL)) {
      ic->IsIcon = type == 1;
      ic->HotX = int32_t(Le(e + 4, 2));
      ic->HotY = int32_t(Le(e + 6, 2));
    }
    // The old icon goes only once its replacement exists, so a failed load leaves this object as
    // it was.
    if (handle_) DestroyIcon(handle_);
    handle_ = icon;
    // Keeping the whole file lets SaveToStream return every image in it, not just the one decoded.
    // The loop must not continue after this move, as it reads from file.
    fileImage_ = std::move(file);
    Changed(this);
    return;
  }
  InvalidIcon();
}

// Writes the loaded file byte for byte if there is one, otherwise a fresh encoding of the handle.
// An empty icon writes nothing.
void TIcon::SaveToStream(TStream& stream) {
  if (!fileImage_.empty()) {
    stream.WriteBuffer(fileImage_.data(), int64_t(fileImage_.size()));
    return;
  }
  const IconObject* ic = CheckedHandle<IconObject>(handle_, OBJ_ICON_INTERNAL);
  if (!ic) return;
  const std::vector<uint8_t> bytes = EncodeIcon(*ic);
  stream.WriteBuffer(bytes.data(), int64_t(bytes.size()));
}

// ---------------------------------------------------------------- TMetafile

void TMetafile::Assign(TPersistent* source) {
  if (auto* m = dynamic_cast<TMetafile*>(source)) {
    data_ = m->data_;
    width_ = m->width_;
    height_ = m->height_;
    enhanced_ = m->enhanced_;
    Changed(this);
    return;
  }
  if (!source) {
    data_.Clear();
    width_ = height_ = 0;
    Changed(this);
    return;
  }
  TGraphic::Assign(source);
}

void TMetafile::Draw(TCanvas* canvas, const TRect& rect) {
  if (!canvas || data_.Empty()) return;
  skipped_ = data_.Play(canvas->Handle(), win::RECT{rect.Left, rect.Top, rect.Right, rect.Bottom});
}

void TMetafile::LoadFromStream(TStream& stream) {
  // A metafile larger than this is refused rather than read into memory.
  constexpr int64_t kMaxMetafileBytes = int64_t(256) << 20;
  const int64_t left = stream.Size() - stream.Position();
  if (left <= 0 || left > kMaxMetafileBytes) throw EInvalidGraphic("Metafile is not valid");
  std::vector<uint8_t> bytes(static_cast<size_t>(left));
  stream.ReadBuffer(bytes.data(), left);
  // Parsing into a local metafile keeps the current one intact when the data is refused.
  win::Metafile m;
  if (!m.Load(bytes.data(), bytes.size())) throw EInvalidGraphic("Metafile is not valid");
  data_ = std::move(m);
  width_ = data_.Width();
  height_ = data_.Height();
  enhanced_ = data_.Enhanced();
  Changed(this);
}

void TMetafile::SaveToStream(TStream& stream) {
  const std::vector<uint8_t>& bytes = data_.Bytes();
  if (!bytes.empty()) stream.WriteBuffer(bytes.data(), int64_t(bytes.size()));
}

// ---------------------------------------------------------------- TPicture

TPicture::TPicture() = default;
TPicture::~TPicture() = default;

// Changes inside the held graphic arrive here through its OnChange. Listeners are given the
// picture as sender, not the graphic.
void TPicture::Changed(TObject*) {
  if (OnChange) OnChange(this);
}

void TPicture::Assign(TPersistent* source) {
  if (!source) {
    SetGraphic(nullptr);
  } else if (auto* p = dynamic_cast<TPicture*>(source)) {
    if (p != this) SetGraphic(p->Graphic());
  } else if (auto* g = dynamic_cast<TGraphic*>(source)) {
    SetGraphic(g);
  } else {
    TPersistent::Assign(source);
  }
}

// Stores a copy, so the caller still owns the graphic passed in. The copy is finished before
// graphic_ is replaced; an exception therefore leaves the old picture, and passing the picture's
// own graphic works.
void TPicture::SetGraphic(TGraphic* graphic) {
  std::unique_ptr<TGraphic> copy;
  if (graphic) {
    copy = MakeGraphic(graphic->ClassType());
    copy->Assign(graphic);
    // Hooked up after Assign so that copying raises no notification of its own; the Changed call
    // below reports the replacement once.
    copy->OnChange = [this](TObject* s) { Changed(s); };
  }
  graphic_ = std::move(copy);
  Changed(this);
}

// A graphic of the class, or of one derived from it, is kept. Anything else is discarded without
// conversion and replaced by a new, empty graphic.
void TPicture::ForceType(TGraphicClass cls) {
  if (graphic_ && graphic_->InheritsFrom(cls)) return;
  graphic_ = MakeGraphic(cls);
  graphic_->OnChange = [this](TObject* s) { Changed(s); };
  Changed(this);
}

// Not a plain getter: calling this on a picture that holds an icon drops the icon. The pointer
// remains owned by the picture and is invalid once the graphic is replaced.
TBitmap* TPicture::Bitmap() {
  ForceType(TBitmap::StaticClass());
  return static_cast<TBitmap*>(graphic_.get());
}

TIcon* TPicture::Icon() {
  ForceType(TIcon::StaticClass());
  return static_cast<TIcon*>(graphic_.get());
}

TMetafile* TPicture::Metafile() {
  ForceType(TMetafile::StaticClass());
  return static_cast<TMetafile*>(graphic_.get());
}

// The extension alone picks the class; the contents are not examined to choose it. The new graphic
// is loaded before it replaces the old one, so a failed load changes nothing.
void TPicture::LoadFromFile(const std::string& fileName) {
  const std::string ext = NormalizeExt(ExtractFileExt(fileName));
  TGraphicClass cls = GraphicClassForExtension(ext);
  if (!cls) throw EInvalidGraphic(Format(PlatformText(platformtext::SUnknownExtension), ext));
  std::unique_ptr<TGraphic> g = MakeGraphic(cls);
  g->LoadFromFile(fileName);
  g->OnChange = [this](TObject* s) { Changed(s); };
  graphic_ = std::move(g);
  Changed(this);
}

void TPicture::SaveToFile(const std::string& fileName) {
  if (graphic_) graphic_->SaveToFile(fileName);
}

void TPicture::LoadFromStream(TStream& stream) {
  uint8_t sig[4] = {0, 0, 0, 0};
  const int64_t start = stream.Position();
  const int32_t got = stream.Read(sig, 4);
  // The signature was only peeked at; the graphic's own reader needs the stream back at the start
  // of the data.
  stream.SetPosition(start);
  TGraphicClass cls = nullptr;
  if (got >= 2 && sig[0] == 'B' && sig[1] == 'M') cls = TBitmap::StaticClass();
  else if (got >= 4 && sig[0] == 0 && sig[1] == 0 && (sig[2] == 1 || sig[2] == 2) && sig[3] == 0) cls = TIcon::StaticClass();
  if (!cls) throw EInvalidGraphic(PlatformText(platformtext::SUnsupportedPicture));
  std::unique_ptr<TGraphic> g = MakeGraphic(cls);
  g->LoadFromStream(stream);
  g->OnChange = [this](TObject* s) { Changed(s); };
  graphic_ = std::move(g);
  Changed(this);
}

void TPicture::SaveToStream(TStream& stream) {
  if (graphic_) graphic_->SaveToStream(stream);
}

void TPicture::RegisterFileFormat(const std::string& extension, const std::string& description,
                                  TGraphicClass graphicClass) {
  if (!graphicClass || !graphicClass->InheritsFrom(TGraphic::StaticClass()))
    throw EInvalidGraphicOperation("Not a graphic class");
  Registry& r = Formats();
  // An existing entry for the extension is not removed, just shadowed. Once the newer class is
  // unregistered, the older entry answers again.
  std::lock_guard lock(r.mutex);
  // A later registration of an extension wins, as on the platform.
  r.formats.insert(r.formats.begin(), FileFormat{NormalizeExt(extension), description, graphicClass});
}

// Removes all extensions of exactly this class; entries of derived classes stay. Built-in formats
// removed this way do not return, as they are registered only once.
void TPicture::UnregisterGraphicClass(TGraphicClass graphicClass) {
  Registry& r = Formats();
  std::lock_guard lock(r.mutex);
  std::erase_if(r.formats, [&](const FileFormat& f) { return f.graphicClass == graphicClass; });
}

TGraphicClass TPicture::GraphicClassForExtension(std::string_view extension) {
  const std::string ext = NormalizeExt(extension);
  Registry& r = Formats();
  std::lock_guard lock(r.mutex);
  for (const FileFormat& f : r.formats)
    if (f.extension == ext) return f.graphicClass;
  return nullptr;
}

// Lists extensions of the class and its descendants in registry order. With just the built-in
// formats, TGraphic gives "*.bmp;*.ico;*.emf;*.wmf".
std::string TPicture::GraphicFileMask(TGraphicClass graphicClass) {
  Registry& r = Formats();
  std::lock_guard lock(r.mutex);
  std::string mask;
  for (const FileFormat& f : r.formats)
    if (f.graphicClass->InheritsFrom(graphicClass)) {
      if (!mask.empty()) mask += ';';
      mask += "*." + f.extension;
    }
  return mask;
}

std::string TPicture::GraphicExtension(TGraphicClass graphicClass) {
  Registry& r = Formats();
  std::lock_guard lock(r.mutex);
  // An exact match is preferred over the whole list before any descendant is considered, so a
  // derived class registered later at the front does not take over its base's extension.
  for (const FileFormat& f : r.formats)
    if (f.graphicClass == graphicClass) return f.extension;
  for (const FileFormat& f : r.formats)
    if (f.graphicClass->InheritsFrom(graphicClass)) return f.extension;
  return {};
}

std::string TPicture::GraphicFilter(TGraphicClass graphicClass) {
  // Must come before the lock: GraphicFileMask takes the same mutex, and std::mutex cannot be
  // locked twice by one thread.
  const std::string all = GraphicFileMask(graphicClass);
  Registry& r = Formats();
  std::lock_guard lock(r.mutex);
  std::string filter;
  int count = 0;
  for (const FileFormat& f : r.formats)
    if (f.graphicClass->InheritsFrom(graphicClass)) {
      filter += '|' + f.description + " (*." + f.extension + ")|*." + f.extension;
      ++count;
    }
  // Each piece above begins with a bar, so it can follow the "All" entry directly. TMetafile gives
  // "All (*.emf;*.wmf)|*.emf;*.wmf|Enhanced Metafiles (*.emf)|*.emf|Metafiles (*.wmf)|*.wmf". A
  // single format loses the bar instead: "Bitmaps (*.bmp)|*.bmp".
  if (count > 1) filter = "All (" + all + ")|" + all + filter;
  else if (!filter.empty()) filter.erase(0, 1);
  return filter;
}

void TPicture::DefineProperties(TFiler* filer) {
  filer->DefineBinaryProperty(
      "Data", [this](TStream& s) { ReadData(s); }, [this](TStream& s) { WriteData(s); }, graphic_ != nullptr);
}

// The picture's form data: the graphic's class name as a length-prefixed
// string, then the graphic's own data.
void TPicture::ReadData(TStream& stream) {
  uint8_t len = 0;
  stream.ReadBuffer(&len, 1);
  std::string name(len, '\0');
  if (len) stream.ReadBuffer(name.data(), len);
  TGraphicClass cls = nullptr;
  {
    // The inner block releases the registry lock before GetClass, MakeGraphic and the graphic's
    // reader run.
    Registry& r = Formats();
    std::lock_guard lock(r.mutex);
    for (const FileFormat& f : r.formats)
      if (SameText(f.graphicClass->Name, name)) cls = f.graphicClass;
  }
  // Covers graphic classes that are registered for streaming but have no file extension.
  if (!cls) cls = GetClass(name);
  if (!cls || !cls->InheritsFrom(TGraphic::StaticClass())) {
    // An unknown class empties the picture before throwing, whereas a failure while reading the
    // graphic's data below leaves the previous one in place.
    SetGraphic(nullptr);
    throw EInvalidGraphic("Unknown picture class " + name);
  }
  std::unique_ptr<TGraphic> g = MakeGraphic(cls);
  g->ReadData(stream);
  g->OnChange = [this](TObject* s) { Changed(s); };
  graphic_ = std::move(g);
  Changed(this);
}

void TPicture::WriteData(TStream& stream) {
  const std::string name = graphic_ ? graphic_->ClassName() : std::string();
  // The length has to fit the single byte that ReadData expects, so a longer name is cut to 255
  // characters. Without a graphic, one zero byte is all that is written.
  const uint8_t len = uint8_t(std::min<size_t>(name.size(), 255));
  stream.WriteBuffer(&len, 1);
  if (len) stream.WriteBuffer(name.data(), len);
  if (graphic_) graphic_->WriteData(stream);
}
