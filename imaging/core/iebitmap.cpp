// The image buffer: construction, storage decision, row access, alpha channel,
// palette and copying. Resizing and relocation are in iebitmapresize.cpp, the
// platform-bitmap location in iebitmapvcl.cpp.
#include "imaging/core/iebitmap.h"

#include <algorithm>
#include <cstring>
#include <exception>

#include "imaging/core/iebitmapreduced.h"
#include "imaging/core/iebits.h"
#include "imaging/core/ieglobals.h"
#include "imaging/core/iememblock.h"
#include "imaging/core/ievclbitmap.h"
#include "platform/vcl/graphics.h"


namespace {

// IEPixelFormatInfo indexes this table with the enum value itself, so the entries must stand in
// the order of TIEPixelFormat, with ie32RGB last: that is the bound it tests.
constexpr TIEPixelFormatInfo kFormats[] = {
    {ieNoFormat, 0, 0, "ieNoFormat"}, {ie1g, 1, 1, "ie1g"},         {ie8p, 8, 1, "ie8p"},
    {ie8g, 8, 1, "ie8g"},             {ie16g, 16, 1, "ie16g"},      {ie24RGB, 24, 3, "ie24RGB"},
    {ie32f, 32, 1, "ie32f"},          {ieCMYK, 32, 4, "ieCMYK"},    {ieRGB48, 48, 3, "ieRGB48"},
    {ieCIELab, 24, 3, "ieCIELab"},    {ie32RGB, 32, 4, "ie32RGB"},
};

constexpr int64_t kAlignSpare = 128;  // room to move the pixels to a 64-byte boundary
// Ten MiB: once AllocateRowBlocks goes beyond its first try with four blocks, it gives up rather
// than make blocks smaller than this.
constexpr int64_t kMinRowBlock = 10485760;

}  // namespace

// A value past ie32RGB gets the ieNoFormat entry, whose zero bits and channels spare callers a
// check before they read the result.
const TIEPixelFormatInfo& IEPixelFormatInfo(TIEPixelFormat format) {
  return format <= ie32RGB ? kFormats[format] : kFormats[0];
}

// ---- pixel memory ---------------------------------------------------------------------------

bool TIEBitmap::TPixelMemory::Allocate(int64_t size, uint8_t kind, bool forOverwrite) {
  // The old block goes first, while kind_ still names the allocator it came from. A failed
  // allocation therefore leaves no memory held, not the earlier block.
  Free();
  switch (kind) {
    case 0:
      IETryGetMem(raw_, size);
      break;
    case 1:
      raw_ = IEGlobalAllocZero(size);
      break;
    default:
      // forOverwrite makes a difference for this kind alone; the other two allocate the same way
      // with or without it.
      raw_ = forOverwrite ? IELargeAllocForOverwrite(size) : IELargeAlloc(size);
      break;
  }
  if (!raw_) return false;
  kind_ = kind;
  // Rounds up to the next multiple of 64: 0x1010 becomes 0x1040. At most 63 bytes are skipped,
  // which the kAlignSpare added by AllocatePixelMemory covers. raw_ keeps the true start, the
  // address that has to be freed.
  aligned_ = reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(raw_) + 63) & ~uintptr_t(63));
  return true;
}

void TIEBitmap::TPixelMemory::Free() {
  if (!raw_) return;
  switch (kind_) {
    case 0:
      std::free(raw_);
      // std::free leaves the pointer as it was, and a raw_ that is not null would make the next
      // Free release the block again.
      raw_ = nullptr;
      break;
    case 1:
      IEGlobalFreeAndNil(raw_);
      break;
    default:
      IELargeFree(raw_);
      break;
  }
  aligned_ = nullptr;
}

// kind_ travels with its block, so that each side later frees what it received with the matching
// allocator.
void TIEBitmap::TPixelMemory::Swap(TPixelMemory& other) {
  std::swap(raw_, other.raw_);
  std::swap(aligned_, other.aligned_);
  std::swap(kind_, other.kind_);
}

void TIEBitmap::TGlobalDeleter::operator()(void* p) const { IEGlobalFreeAndNil(p); }

// ---- construction ---------------------------------------------------------------------------

TIEBitmap::TIEBitmap() : fileBuffer_(std::make_unique<TIEFileBuffer>()) {
  if (IEDefaultMemoryThreshold != -1) {
    memoryThreshold_ = IEDefaultMemoryThreshold;
  } else {
    const uint64_t total = IEGetPhysicalMemory(false);
    // The threshold is the largest image in bytes that AllocateStorage keeps in memory. It comes
    // to about 77% of physical memory, so 13 GB gives 10 GB; when the amount is reported as 0, 32
    // MiB is used.
    memoryThreshold_ = total ? int64_t(double(total) / 1.3) : 33554432;
  }
}

TIEBitmap::~TIEBitmap() { FreeImage(true); }

// A failed allocation is not reported here: the caller still gets a bitmap, with width and height
// 0.
std::unique_ptr<TIEBitmap> TIEBitmap::CreateSized(int32_t width, int32_t height, TIEPixelFormat format) {
  auto b = std::make_unique<TIEBitmap>();
  b->Allocate(width, height, format);
  return b;
}

std::unique_ptr<TIEBitmap> TIEBitmap::CreateCopy(TObject* source) {
  auto b = std::make_unique<TIEBitmap>();
  b->Assign(source);
  return b;
}

std::unique_ptr<TIEBitmap> TIEBitmap::CreateAlphaChannel(int32_t width, int32_t height, TIELocation location) {
  auto b = std::make_unique<TIEBitmap>();
  // Set before Allocate, because SetUpFileStore looks at isAlpha_ to decide whether an ie8g image
  // gets reduced copies.
  b->isAlpha_ = true;
  // A channel does not live in a platform bitmap, so it starts in memory instead. The location is
  // a starting point: AllocateStorage may still change it by size.
  b->location_ = location == ieTBitmap ? ieMemory : location;
  b->Allocate(width, height, ie8g);
  b->FillWithByte(255);
  // Has to follow Allocate, which clears the flag through AllocateStorage.
  b->fullyOpaque_ = true;
  return b;
}

// ---- queries --------------------------------------------------------------------------------

int32_t TIEBitmap::GetWidth() {
  // Other code can resize the platform bitmap, so the cached fields are refreshed before they are
  // answered from. Code that reads width_ and its fellows directly relies on an earlier getter
  // call for that.
  if (location_ == ieTBitmap) SyncFromVclBitmap();
  return width_;
}

int32_t TIEBitmap::GetHeight() {
  if (location_ == ieTBitmap) SyncFromVclBitmap();
  return height_;
}

int32_t TIEBitmap::GetBitCount() {
  if (location_ == ieTBitmap) SyncFromVclBitmap();
  return bitCount_;
}

TIEPixelFormat TIEBitmap::GetPixelFormat() {
  if (location_ == ieTBitmap) SyncFromVclBitmap();
  return pixelFormat_;
}

int32_t TIEBitmap::GetRowLen() {
  if (location_ == ieTBitmap) SyncFromVclBitmap();
  return rowLen_;
}

int32_t TIEBitmap::GetChannelCount() {
  if (location_ == ieTBitmap) SyncFromVclBitmap();
  return channelCount_;
}

bool TIEBitmap::IsEmpty() {
  if (location_ == ieTBitmap) SyncFromVclBitmap();
  return width_ == 0 || height_ == 0 || rowLen_ == 0 || bitCount_ == 0;
}

// ---- rows -----------------------------------------------------------------------------------

void* TIEBitmap::GetScanline(int32_t row) {
  if (location_ == ieTBitmap) {
    // Asked of the platform bitmap itself: a table entry would dangle once other code resized it.
    if (!vclBitmap_ || row < 0 || row >= vclBitmap_->Height() || vclBitmap_->Width() <= 0) return nullptr;
    return vclBitmap_->ScanLine(row);
  }
  if (row < 0 || row >= height_) return nullptr;
  switch (location_) {
    case ieMemory:
      // Row blocks hold their rows top-down. With 10 rows in 4 blocks there are 3 rows per block,
      // so row 7 is the second row of block 2.
      if (!rowBlocks_.empty())
        return static_cast<uint8_t*>(rowBlocks_[size_t(row / rowsPerBlock_)].get()) +
               int64_t(row % rowsPerBlock_) * rowLen_;
      if (!pixels_.Aligned()) return nullptr;
      // One contiguous block is stored bottom-up: with 10 rows of 300 bytes, row 0 starts at byte
      // 2700 and row 9 at byte 0.
      return pixels_.Aligned() + int64_t(rowLen_) * (height_ - 1 - row);
    case ieFile:
      if (!fileBuffer_->IsAllocated()) return nullptr;
      // There is one current view, so a pointer from an earlier GetScanline ends here when the
      // image is in a file. A caller that needs several rows at once takes them with LockScanline.
      ReleaseCurrentView();
      currentView_ = fileBuffer_->GetView(access_, rowLen_, int64_t(row) * rowLen_);
      return currentView_;
    case ieTBitmap:
      break;
  }
  return nullptr;
}

void TIEBitmap::ReleaseCurrentView() {
  if (!currentView_) return;
  void* view = currentView_;
  // Cleared before the release, so that an exception from ReleaseView does not leave a pointer
  // that would be released again.
  currentView_ = nullptr;
  fileBuffer_->ReleaseView(view);
}

void* TIEBitmap::LockScanline(int32_t row) {
  // Outside file storage, rows stay addressable without a view, so a lock is a plain GetScanline
  // and UnlockScanline has nothing to undo.
  if (location_ != ieFile) return GetScanline(row);
  if (row < 0 || row >= height_ || !fileBuffer_->IsAllocated()) return nullptr;
  ReleaseCurrentView();
  void* view = fileBuffer_->GetView(access_, rowLen_, int64_t(row) * rowLen_);
  // The two lists run in parallel: entry i of lockedRows_ names the row of entry i of
  // lockedViews_, so they must grow and shrink together.
  lockedViews_.push_back(view);
  lockedRows_.push_back(row);
  return view;
}

void TIEBitmap::UnlockScanline(int32_t row) {
  if (location_ != ieFile) return;
  // Finds the first lock on the row. A row locked twice has two entries and needs two unlocks; a
  // row that is not locked is ignored.
  const auto it = std::find(lockedRows_.begin(), lockedRows_.end(), row);
  if (it == lockedRows_.end()) return;
  const auto index = it - lockedRows_.begin();
  void* view = lockedViews_[size_t(index)];
  lockedViews_.erase(lockedViews_.begin() + index);
  lockedRows_.erase(it);
  fileBuffer_->ReleaseView(view);
}

bool TIEBitmap::ReadRowBytes(int32_t row, int64_t offset, int64_t count, void* out) {
  // Comparing offset with rowLen_ - count avoids a sum that could overflow. With 300-byte rows and
  // a count of 100, offset 200 passes and 201 is refused.
  if (row < 0 || row >= height_ || offset < 0 || count < 0 || offset > int64_t(rowLen_) - count) return false;
  if (location_ == ieFile) {
    if (!fileBuffer_->IsAllocated()) return false;
    // Bypasses GetScanline, which would release the current view, so a row pointer the caller
    // already holds from it is not given up.
    fileBuffer_->ReadAt(int64_t(row) * rowLen_ + offset, out, count);
    return true;
  }
  const auto* s = static_cast<const uint8_t*>(GetScanline(row));
  if (!s) return false;
  std::memcpy(out, s + offset, size_t(count));
  return true;
}

// Reduced copies exist beside file storage alone; 0 here, like null from ReducedCopy, tells the
// caller to use the full image.
int32_t TIEBitmap::ReducedCopyFactor(double scale) const {
  return location_ == ieFile && reduced_ ? reduced_->FactorFor(scale) : 0;
}

TIEBitmap* TIEBitmap::ReducedCopy(int32_t factor) {
  return location_ == ieFile && reduced_ ? reduced_->Copy(factor) : nullptr;
}

void TIEBitmap::ReleaseRowViews() {
  // Every view goes even when one write-back fails; the first failure is reported.
  std::exception_ptr failure;
  const auto release = [&](void* view) {
    try {
      fileBuffer_->ReleaseView(view);
    } catch (...) {
      if (!failure) failure = std::current_exception();
    }
  };
  void* current = currentView_;
  currentView_ = nullptr;
  if (current) release(current);
  std::vector<void*> locked;
  // The members are emptied before anything is released, so even when a failure is raised at the
  // end, no released view is still listed. After this, pointers from GetScanline and LockScanline
  // into the file are no longer valid.
  locked.swap(lockedViews_);
  lockedRows_.clear();
  for (auto it = locked.rbegin(); it != locked.rend(); ++it) release(*it);
  if (failure) std::rethrow_exception(failure);
}

// ---- storage --------------------------------------------------------------------------------

bool TIEBitmap::Allocate(int32_t width, int32_t height, TIEPixelFormat format) {
  return AllocateAs(width, height, format, false);
}

// For callers that write every byte themselves: the memory's initial contents must not be relied
// on.
bool TIEBitmap::AllocateForOverwrite(int32_t width, int32_t height, TIEPixelFormat format) {
  return AllocateAs(width, height, format, true);
}

bool TIEBitmap::AllocateAs(int32_t width, int32_t height, TIEPixelFormat format, bool forOverwrite) {
  // A matching size and format keeps the storage, the pixels and the alpha channel as they are;
  // nothing is cleared. Assign and AssignImage set needsAllocation_ to switch this shortcut off.
  if (!needsAllocation_ && width == GetWidth() && height == GetHeight() && format == GetPixelFormat()) return true;
  // FreeImage would let go of the encapsulated platform bitmap, so in that case only the alpha
  // channel is dropped and the bitmap stays attached for AllocateStorage.
  if (vclNotOwned_)
    alpha_.reset();
  else
    FreeImage(true);
  width_ = width;
  height_ = height;
  pixelFormat_ = format;
  const bool ok = AllocateStorage(forOverwrite);
  if (!ok) {
    // Storage may be half made by now, such as a palette without pixels. It is removed and the
    // size zeroed, so a failure leaves an empty image.
    FreeStorageNoThrow();
    width_ = 0;
    height_ = 0;
  }
  needsAllocation_ = false;
  return ok;
}

void TIEBitmap::ComputeRowLayout() {
  const TIEPixelFormatInfo& info = IEPixelFormatInfo(pixelFormat_);
  bitCount_ = info.BitsPerPixel;
  channelCount_ = info.Channels;
  const int64_t rowLen = IEBitmapRowLen(width_, bitCount_, rowAlignment_);
  // A row length that does not fit in 31 bits becomes 0, which AllocateStorage refuses and IsEmpty
  // counts as empty.
  rowLen_ = rowLen <= INT32_MAX ? int32_t(rowLen) : 0;
}

bool TIEBitmap::AllocateStorage(bool forOverwrite) {
  if (width_ <= 0 || height_ <= 0 || pixelFormat_ == ieNoFormat || pixelFormat_ > ie32RGB) return false;
  if (pixelFormat_ == ie8p) {
    palette_.reset(new (std::nothrow) TRGB[256]);
    if (!palette_) return false;
    paletteCount_ = 256;
  }
  ComputeRowLayout();
  // A row must fit in 31 bits and the whole image in 63; nothing may wrap around.
  int64_t size;
  if (rowLen_ <= 0 || __builtin_mul_overflow(int64_t(rowLen_), int64_t(height_), &size)) return false;

  // location_ is a wish that the size overrides in both directions. With a threshold of 33554432,
  // a 4000 x 3000 ie24RGB image takes about 36 million bytes and goes to a file, while a 1000 x
  // 1000 one returns to memory. A platform bitmap stays where it is.
  if (location_ == ieFile && size <= memoryThreshold_)
    location_ = ieMemory;
  else if (location_ == ieMemory && size > memoryThreshold_)
    location_ = ieFile;

  if (location_ == ieFile && !fileBuffer_->AllocateFile("IMG", true, size)) location_ = ieMemory;
  // Memory is tried as one block, then as row blocks, and a file is the last resort if
  // IEFileStorageFallback permits it. An image whose file could not be made just above also passes
  // through here.
  if (location_ == ieMemory && !AllocatePixelMemory(size, forOverwrite) && !AllocateRowBlocks(size)) {
    if (!IEFileStorageFallback) return false;
    location_ = ieFile;
    if (!fileBuffer_->AllocateFile("IMG", true, size)) return false;
  }
  // Must wait until the location is final and the file is open, since the reduced copies are built
  // on the file buffer and rowLen_.
  if (location_ == ieFile) SetUpFileStore();
  if (location_ == ieTBitmap && !AllocateVclStorage(size, true, forOverwrite)) return false;
  fullyOpaque_ = false;
  return true;
}

void TIEBitmap::SetUpFileStore() {
  fileBuffer_->SetRecordLayout(rowLen_, TIEReducedCopies::kGroupRows);
  // Only what the renderer draws filtered from a reduced copy: colour, and the alpha that goes with it.
  if (pixelFormat_ == ie24RGB || (isAlpha_ && pixelFormat_ == ie8g))
    reduced_ = TIEReducedCopies::Make(*fileBuffer_, width_, height_, pixelFormat_, rowLen_);
  // The file buffer gets a plain pointer while reduced_ owns the object, so the watcher has to be
  // taken off before reduced_ is reset. For other formats the pointer is null.
  fileBuffer_->SetWatcher(reduced_.get());
}

bool TIEBitmap::AllocatePixelMemory(int64_t size, bool forOverwrite) {
  if (size > INT64_MAX - kAlignSpare) return false;
  return pixels_.Allocate(size + kAlignSpare, allocatorKind_, forOverwrite);
}

bool TIEBitmap::AllocateRowBlocks(int64_t size) {
  if (!IERowBlocksFallback) return false;
  // Blocks only help against a fragmented address space, never against too little memory.
  if (uint64_t(size) > IEGetPhysicalMemory(false)) return false;
  // Each round doubles the number of blocks, so each one is about half as large and easier to
  // place. For 64 MiB the first round asks for 4 blocks of 16 MiB; the second would need 8 MiB
  // blocks, below kMinRowBlock, and gives up.
  for (int64_t n = 4;; n *= 2) {
    // Rounded up so that the blocks cover every row: 10 rows in 4 blocks give 3 rows each, room
    // for 12.
    const int64_t rowsPerBlock = (height_ + n - 1) / n;
    const int64_t blockSize = rowsPerBlock * rowLen_;
    if (blockSize < kMinRowBlock && n > 4) return false;
    std::vector<std::unique_ptr<void, TGlobalDeleter>> blocks;
    blocks.reserve(size_t(n));
    for (int64_t i = 0; i < n; ++i) {
      void* p = IEGlobalAllocZero(blockSize);
      // The blocks obtained so far are freed when this round's vector goes out of scope, before
      // the next round asks for smaller ones.
      if (!p) break;
      blocks.emplace_back(p);
    }
    if (int64_t(blocks.size()) == n) {
      rowBlocks_ = std::move(blocks);
      rowsPerBlock_ = int32_t(rowsPerBlock);
      return true;
    }
    if (n * 2 >= height_) return false;
  }
}

// Location, pixel format, row alignment and threshold survive, so a later allocation starts from
// them. Passing false keeps the alpha channel, as AssignImage needs.
void TIEBitmap::FreeImage(bool freeAlphaChannel) {
  if (freeAlphaChannel) alpha_.reset();
  FreeStorageNoThrow();
  width_ = 0;
  height_ = 0;
  bitCount_ = 0;
  channelCount_ = 0;
  rowLen_ = 0;
  fullyOpaque_ = false;
  vclNotOwned_ = false;
}

void TIEBitmap::FreeStorageNoThrow() {
  palette_.reset();
  paletteCount_ = 0;
  // The pixels are being thrown away with their file, so a failed write-back of them loses nothing.
  try {
    // Views point into the file, so they are released before it closes. The two steps have
    // separate try blocks so that the file is closed even when a release fails.
    ReleaseRowViews();
  } catch (...) {
  }
  try {
    fileBuffer_->Close();
  } catch (...) {
  }
  // The buffer's pointer to the reduced copies is cleared before they are destroyed on the next
  // line.
  fileBuffer_->SetWatcher(nullptr);
  reduced_.reset();
  pixels_.Free();
  // Only an owned platform bitmap sits in ownedVclBitmap_; an encapsulated one is merely let go.
  ownedVclBitmap_.reset();
  vclBitmap_ = nullptr;
  vclNotOwned_ = false;
  FreeRowPointerTable();
  rowBlocks_.clear();
  rowsPerBlock_ = 0;
}

void TIEBitmap::FillWithByte(uint8_t value) {
  if (location_ == ieFile && fileBuffer_->IsAllocated()) {
    // Releasing a view can write it back, so open views go first; one released later could put old
    // bytes over the fill. Locked row pointers end here as well.
    ReleaseRowViews();
    fileBuffer_->Fill(value);
    return;
  }
  TIEAccessScope scope(*this, iedWrite);
  // Row blocks leave Aligned() null and so take the row loop below, as a platform bitmap does.
  if (location_ == ieMemory && pixels_.Aligned()) {
    std::memset(pixels_.Aligned(), value, size_t(int64_t(rowLen_) * height_));
    return;
  }
  for (int32_t y = 0; y < height_; ++y)
    if (void* row = GetScanline(y)) std::memset(row, value, size_t(rowLen_));
}

// ---- alpha channel --------------------------------------------------------------------------

TIEBitmap* TIEBitmap::GetAlphaChannel() {
  if (isAlpha_) return nullptr;
  // Made on first request and fully opaque, so asking for the channel creates it. Code that must
  // only test for one looks at alpha_ instead.
  if (!alpha_) alpha_ = CreateAlphaChannel(GetWidth(), GetHeight(), location_);
  return alpha_.get();
}

void TIEBitmap::RemoveAlphaChannel(bool merge, TColor background) {
  if (isAlpha_ || !alpha_) return;
  // Blending is done for ie24RGB alone; in other formats the channel is dropped and the pixels
  // stay unchanged.
  if (merge && GetPixelFormat() == ie24RGB) {
    const TColor rgb = ColorToRGB(background);
    // TColor keeps red in its low byte while the pixels are stored blue first, so the components
    // are taken from the high byte down.
    const int32_t bg[3] = {(rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF};
    TIEAccessScope own(*this, iedRead | iedWrite);
    TIEAccessScope alpha(*alpha_, iedRead);
    const int32_t rows = std::min(height_, alpha_->GetHeight());
    const int32_t cols = std::min(width_, alpha_->GetWidth());
    for (int32_t y = 0; y < rows; ++y) {
      auto* p = static_cast<uint8_t*>(GetScanline(y));
      const auto* a = static_cast<const uint8_t*>(alpha_->GetScanline(y));
      if (!p || !a) continue;
      for (int32_t x = 0; x < cols; ++x, p += 3) {
        // bg + floor((c - bg) * a / 256): the shift of a negative product rounds down.
        const int32_t k = int32_t(a[x]) * 1024;
        // With c = 200, bg = 100 and alpha 128 this gives 100 + 50 = 150. Alpha 255 gives 199, not
        // 200, because the division is by 256; a pixel equal to the background is unchanged. The
        // result stays within 0 to 255.
        for (int c = 0; c < 3; ++c) p[c] = uint8_t(bg[c] + (((int32_t(p[c]) - bg[c]) * k) >> 18));
      }
    }
  }
  alpha_.reset();
}

std::unique_ptr<TIEBitmap> TIEBitmap::AttachAlphaChannel(std::unique_ptr<TIEBitmap> channel) {
  if (channel) channel->isAlpha_ = true;
  // After the swap the parameter holds the former channel, which the caller then owns. Passing
  // null detaches the channel without merging it.
  alpha_.swap(channel);
  return channel;
}

// ---- palette --------------------------------------------------------------------------------

TRGB TIEBitmap::GetPaletteColor(int32_t index) {
  // The test uses paletteCount_, not the array size, which CopyPaletteFrom may make larger.
  if (index < 0 || index >= paletteCount_ || !palette_) return {};
  return palette_[size_t(index)];
}

void TIEBitmap::SetPaletteColor(int32_t index, const TRGB& color) {
  if (index < 0 || index >= paletteCount_ || !palette_) return;
  palette_[size_t(index)] = color;
  SyncPaletteToVclBitmap();
}

void TIEBitmap::CopyPaletteFrom(const TIEBitmap& source) {
  // The old palette goes before the source is read, so the source must be another bitmap;
  // CopyPaletteTo checks for that.
  palette_.reset();
  paletteCount_ = 0;
  if (source.paletteCount_ <= 0 || !source.palette_) return;
  // Never fewer than 256 entries, so that any index byte of an ie8p pixel reads inside the palette.
  const int32_t capacity = std::max(source.paletteCount_, 256);
  // make_unique value-initialises the array: a 16-colour palette fills entries 0 to 15 and leaves
  // 16 to 255 zero, while paletteCount_ stays 16.
  palette_ = std::make_unique<TRGB[]>(size_t(capacity));
  std::copy_n(source.palette_.get(), source.paletteCount_, palette_.get());
  paletteCount_ = source.paletteCount_;
}

void TIEBitmap::CopyPaletteTo(TObject* destination) {
  auto* dest = dynamic_cast<TIEBitmap*>(destination);
  if (!dest || dest == this) return;
  // 256 stands when the source has no palette; its own count is taken over only together with
  // colours. The destination loses its old palette either way.
  dest->quantizerColorCount_ = 256;
  dest->CopyPaletteFrom(*this);
  if (dest->paletteCount_ > 0) {
    dest->quantizerColorCount_ = quantizerColorCount_;
    dest->SyncPaletteToVclBitmap();
  }
}

// ---- copying --------------------------------------------------------------------------------

void TIEBitmap::CopyRowsFrom(TIEBitmap& source) {
  TIEAccessScope from(source, iedRead);
  TIEAccessScope to(*this, iedWrite);
  const int32_t rows = std::min(height_, source.height_);
  if (rows <= 0) return;
  if (location_ == ieFile && source.location_ == ieFile && rowLen_ == source.rowLen_ && height_ == source.height_ &&
      fileBuffer_->IsAllocated() && source.fileBuffer_->IsAllocated()) {
    // Both sides let go of their views so that pending writes reach the source file before it is
    // copied, and none lands in this file afterwards.
    ReleaseRowViews();
    source.ReleaseRowViews();
    // The same pixels: the source's reduced copies are this buffer's, not made again from the copy.
    const bool sameCopies =
        reduced_ && source.reduced_ && pixelFormat_ == source.pixelFormat_ && width_ == source.width_;
    if (sameCopies) fileBuffer_->SetWatcher(nullptr);
    source.fileBuffer_->CopyTo(*fileBuffer_, int64_t(rowLen_) * height_, 0);
    if (sameCopies) {
      reduced_->TakeStateOf(*source.reduced_);
      fileBuffer_->SetWatcher(reduced_.get());
    }
    return;
  }
  // Testing Aligned() on both sides keeps row blocks out: they are top-down and in pieces, so one
  // memcpy would not fit them.
  if (location_ == ieMemory && source.location_ == ieMemory && pixels_.Aligned() && source.pixels_.Aligned() &&
      rowLen_ == source.rowLen_ && height_ == source.height_) {
    std::memcpy(pixels_.Aligned(), source.pixels_.Aligned(), size_t(int64_t(rowLen_) * height_));
    return;
  }
  // Row lengths can differ through alignment, so the shorter one bounds the copy. Going through
  // GetScanline also evens out top-down and bottom-up storage.
  const auto n = size_t(std::min(rowLen_, source.rowLen_));
  for (int32_t y = 0; y < rows; ++y) {
    const void* src = source.GetScanline(y);
    void* dst = GetScanline(y);
    if (src && dst) std::memcpy(dst, src, n);
  }
}

bool TIEBitmap::CanReuseStorageFor(TIEBitmap& source) {
  // Storage of the very layout a new allocation would make, in the place the threshold would
  // choose, is as good as new: every byte is overwritten by the copy. Saves the page faults of
  // fresh memory and a new temporary file.
  if (source.GetWidth() != width_ || source.GetHeight() != height_ || source.GetPixelFormat() != pixelFormat_ ||
      source.rowAlignment_ != rowAlignment_ || width_ <= 0 || height_ <= 0 || vclNotOwned_)
    return false;
  const int64_t size = int64_t(rowLen_) * height_;
  // Row blocks have no Aligned() pointer and are not reused. The size test matters when the
  // threshold has changed since the storage was made.
  if (location_ == ieMemory) return pixels_.Aligned() && size <= memoryThreshold_;
  if (location_ == ieFile) return fileBuffer_->IsAllocated() && size > memoryThreshold_;
  return false;
}

void TIEBitmap::Assign(TObject* source) {
  if (!source || source == this) return;
  needsAllocation_ = true;
  auto* src = dynamic_cast<TIEBitmap*>(source);
  if (!src) {
    if (auto* vcl = dynamic_cast<TBitmap*>(source)) IECopyFromTBitmap(*this, *vcl);
    return;
  }
  if (location_ == ieTBitmap) {
    // An empty source leaves a platform-bitmap image as it was. In the other locations it empties
    // this image, because AllocateStorage refuses a zero size.
    if (src->IsEmpty()) return;
    width_ = src->GetWidth();
    height_ = src->GetHeight();
    pixelFormat_ = src->GetPixelFormat();
    rowAlignment_ = src->rowAlignment_;
    if (!AllocateVclStorage(0, false)) {
      FreeImage(true);
      return;
    }
  } else if (!CanReuseStorageFor(*src)) {
    FreeImage(true);
    width_ = src->GetWidth();
    height_ = src->GetHeight();
    pixelFormat_ = src->GetPixelFormat();
    // Needed before AllocateStorage, which computes the row length from it.
    rowAlignment_ = src->rowAlignment_;
    if (!AllocateStorage()) {
      FreeStorageNoThrow();
      width_ = height_ = 0;
      return;
    }
  }
  // Set after the allocation, which clears the flag.
  fullyOpaque_ = src->fullyOpaque_;
  CopyRowsFrom(*src);
  // A channel has no channel of its own, so the nested Assign on the alpha bitmap goes one level
  // deep and ends.
  if (!isAlpha_) {
    if (src->alpha_)
      GetAlphaChannel()->Assign(src->alpha_.get());
    else
      RemoveAlphaChannel(false, 0);
  }
  // Follows the allocation, which gives an ie8p image a new palette of its own that this one
  // replaces.
  src->CopyPaletteTo(this);
  bilevelMethod_ = src->bilevelMethod_;
}

// Takes over pixels and palette but not the source's alpha channel; this bitmap keeps its own,
// which is not resized here. An empty source changes nothing.
void TIEBitmap::AssignImage(TIEBitmap* source) {
  if (!source || source == this || source->IsEmpty()) return;
  needsAllocation_ = true;
  width_ = source->GetWidth();
  height_ = source->GetHeight();
  pixelFormat_ = source->GetPixelFormat();
  rowAlignment_ = source->rowAlignment_;
  if (location_ == ieTBitmap) {
    if (!AllocateVclStorage(0, false)) {
      FreeImage(false);
      return;
    }
  } else {
    // Frees the storage only: FreeImage would also zero the size fields just set for
    // AllocateStorage.
    FreeStorageNoThrow();
    if (!AllocateStorage()) {
      FreeImage(false);
      return;
    }
  }
  CopyRowsFrom(*source);
  source->CopyPaletteTo(this);
  fullyOpaque_ = false;
}

void TIEBitmap::SetPixelFormat(TIEPixelFormat format) {
  if (format != GetPixelFormat()) ConvertToFormat(format);
}
