// Changing an allocated image buffer's width, height, row alignment or
// location while keeping its pixels, and handing its storage to another buffer.
#include <algorithm>

#include "imaging/core/iebitmap.h"
#include "imaging/core/iebitmapreduced.h"

// Hands the whole image to destination by moving and swapping handles, so no pixel is copied, and
// leaves this buffer empty with zero size and no format. location_, rowAlignment_, bilevelMethod_
// and allocatorKind_ are copied but not reset: the resizing methods below call Allocate on this
// buffer right afterwards and depend on them.
void TIEBitmap::MoveContentTo(TIEBitmap& destination) {
  if (&destination == this) return;
  // Other code may have changed the platform bitmap, so size, format and row addresses are
  // refreshed before they are copied.
  if (location_ == ieTBitmap) SyncFromVclBitmap();
  destination.FreeImage(true);

  destination.fileBuffer_ = std::move(fileBuffer_);
  // The reduced copies hold a reference to the file buffer they are made from, so the two have to
  // change owner together.
  destination.reduced_ = std::move(reduced_);
  // The move leaves the pointer null, so this buffer gets a new file buffer to go on working with.
  fileBuffer_ = std::make_unique<TIEFileBuffer>();
  destination.currentView_ = currentView_;
  currentView_ = nullptr;
  destination.lockedViews_ = std::move(lockedViews_);
  destination.lockedRows_ = std::move(lockedRows_);
  lockedViews_.clear();
  lockedRows_.clear();

  destination.palette_ = std::move(palette_);
  destination.paletteCount_ = paletteCount_;
  paletteCount_ = 0;
  destination.alpha_ = std::move(alpha_);
  destination.isAlpha_ = isAlpha_;
  destination.pixels_.Swap(pixels_);
  destination.ownedVclBitmap_ = std::move(ownedVclBitmap_);
  destination.vclBitmap_ = vclBitmap_;
  // The ownership flag travels with the pointer, because a bitmap lent by a caller must stay
  // marked as not owned in its new holder.
  destination.vclNotOwned_ = vclNotOwned_;
  vclBitmap_ = nullptr;
  vclNotOwned_ = false;
  destination.rowPointers_ = std::move(rowPointers_);
  rowPointers_.clear();
  destination.rowBlocks_ = std::move(rowBlocks_);
  rowBlocks_.clear();
  destination.rowsPerBlock_ = rowsPerBlock_;
  rowsPerBlock_ = 0;

  destination.width_ = width_;
  destination.height_ = height_;
  destination.bitCount_ = bitCount_;
  destination.channelCount_ = channelCount_;
  destination.rowLen_ = rowLen_;
  destination.pixelFormat_ = pixelFormat_;
  destination.location_ = location_;
  destination.fullyOpaque_ = fullyOpaque_;
  destination.bilevelMethod_ = bilevelMethod_;
  destination.rowAlignment_ = rowAlignment_;
  destination.allocatorKind_ = allocatorKind_;
  destination.needsAllocation_ = needsAllocation_;

  width_ = height_ = bitCount_ = channelCount_ = rowLen_ = 0;
  pixelFormat_ = ieNoFormat;
  fullyOpaque_ = false;
  needsAllocation_ = true;
}

// Re-lays a picture in memory by moving it aside, allocating again with the new alignment and
// copying the rows back. A picture held in another location keeps its present alignment.
void TIEBitmap::SetRowAlignment(int32_t bits) {
  // Other alignments would give rows shorter than their pixels.
  if (bits == rowAlignment_ || bits <= 0 || bits % 8 != 0) return;
  needsAllocation_ = true;
  // This comes before the size test because it can update width_, height_ and pixelFormat_.
  if (location_ == ieTBitmap) SyncFromVclBitmap();
  if (width_ <= 0 || height_ <= 0 || pixelFormat_ == ieNoFormat) {
    // Nothing to re-lay: the next allocation uses the new alignment wherever it lands.
    rowAlignment_ = bits;
    return;
  }
  if (location_ != ieMemory) return;
  TIEBitmap old;
  MoveContentTo(old);
  rowAlignment_ = bits;
  if (Allocate(old.width_, old.height_, old.pixelFormat_)) {
    CopyRowsFrom(old);
    CopyPaletteFrom(old);
    // Same pixels, new padding: an opaque alpha channel stays known as opaque.
    fullyOpaque_ = old.fullyOpaque_;
  }
  alpha_ = std::move(old.alpha_);
  needsAllocation_ = true;
}

// Expects the alpha channel to have the new size already, as SetWidth and SetHeight see to, and so
// only hands it back after the pixels are copied.
void TIEBitmap::ResizeStorage(int32_t width, int32_t height) {
  TIEBitmap old;
  MoveContentTo(old);
  if (Allocate(width, height, old.pixelFormat_)) {
    CopyRowsFrom(old);
    CopyPaletteFrom(old);
  }
  alpha_ = std::move(old.alpha_);
  fullyOpaque_ = false;
  needsAllocation_ = true;
}

// With no format or no height the width is only noted. On an empty buffer that has a format,
// SetWidth(100) stores 100, and SetHeight(50) then finds a width and allocates 100 x 50.
void TIEBitmap::SetWidth(int32_t width) {
  if (width == GetWidth()) return;
  if (alpha_) alpha_->SetWidth(width);
  if (location_ == ieTBitmap) {
    ResizeVclBitmap(width, height_);
  } else if (pixelFormat_ != ieNoFormat && height_ > 0) {
    ResizeStorage(width, height_);
  } else {
    width_ = width;
  }
}

void TIEBitmap::SetHeight(int32_t height) {
  if (height == GetHeight()) return;
  if (alpha_) alpha_->SetHeight(height);
  if (location_ == ieTBitmap) {
    ResizeVclBitmap(width_, height);
  } else if (pixelFormat_ != ieNoFormat && width_ > 0) {
    ResizeStorage(width_, height);
  } else {
    height_ = height;
  }
}

void TIEBitmap::SetLocation(TIELocation location) {
  if (location == location_) return;
  needsAllocation_ = true;
  TIEBitmap old;
  MoveContentTo(old);
  location_ = location;
  // Allocate may choose another location than the one asked for, which is why location_ is
  // compared with the old one afterwards.
  Allocate(old.width_, old.height_, old.pixelFormat_);
  if (location_ == old.location_) {
    // The threshold sent the pixels back where they were: keep them as they are.
    old.MoveContentTo(*this);
  } else {
    CopyRowsFrom(old);
    if (old.paletteCount_ > 0) CopyPaletteFrom(old);
    // A platform bitmap has a colour table of its own, which must receive the copied palette; in
    // other locations this call does nothing.
    SyncPaletteToVclBitmap();
    isAlpha_ = old.isAlpha_;
    alpha_ = std::move(old.alpha_);
  }
  needsAllocation_ = true;
}
