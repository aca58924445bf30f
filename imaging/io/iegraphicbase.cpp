/*
 * Lets the framework's picture classes hold a library image. Pixels live in bitmap_, and io_ is a
 * component aimed at that same bitmap, so whatever io_ loads appears in the graphic directly. Form
 * streaming wraps LoadFromStream and SaveToStream in a size-prefixed block, while the clipboard
 * routines convert the bitmap without io_. Loads and assignments into the graphic end in Changed,
 * which tells its observers.
 */
#include "imaging/io/iegraphicbase.h"

#include "imaging/core/ieboundedreader.h"
#include "imaging/core/iedib.h"
#include "imaging/core/iestreams.h"
#include "imaging/core/ievclbitmap.h"
#include "imaging/io/iestreamload.h"
#include "platform/classes/streams.h"

// io_ is built from bitmap_'s pointer, so bitmap_ must also be initialised first; the declaration
// order in the class decides that.
TIEGraphicBase::TIEGraphicBase()
    : bitmap_(std::make_unique<TIEBitmap>()), io_(TVovidErIO::CreateFromBitmap(bitmap_.get())) {}

TIEGraphicBase::~TIEGraphicBase() = default;

void TIEGraphicBase::Assign(TPersistent* source) {
  if (auto* other = dynamic_cast<TIEGraphicBase*>(source)) {
    if (other == this) return;
    // Copies into the existing bitmap instead of replacing it, because io_ holds a pointer to it.
    // The file type and filter of this graphic stay as they were.
    bitmap_->Assign(other->bitmap_.get());
    io_->Params().Assign(&other->io_->Params());
    Changed(this);
    return;
  }
  if (auto* platform = dynamic_cast<TBitmap*>(source)) {
    // The image library takes platform bitmaps of 1 and 24 bits; the source itself is switched.
    if (platform->PixelFormat() != pf24bit && platform->PixelFormat() != pf1bit) platform->SetPixelFormat(pf24bit);
    bitmap_->Assign(platform);
    Changed(this);
    return;
  }
  TGraphic::Assign(source);
}

void TIEGraphicBase::AssignTo(TPersistent* dest) {
  if (auto* other = dynamic_cast<TIEGraphicBase*>(dest)) {
    other->bitmap_->Assign(bitmap_.get());
    return;
  }
  if (auto* platform = dynamic_cast<TBitmap*>(dest)) {
    IECopyToTBitmap(*bitmap_, *platform);
    return;
  }
  TGraphic::AssignTo(dest);
}

int32_t TIEGraphicBase::Width() const { return bitmap_->GetWidth(); }
int32_t TIEGraphicBase::Height() const { return bitmap_->GetHeight(); }

void TIEGraphicBase::SetWidth(int32_t width) {
  if (width == Width()) return;
  bitmap_->SetWidth(width);
  Changed(this);
}

void TIEGraphicBase::SetHeight(int32_t height) {
  if (height == Height()) return;
  bitmap_->SetHeight(height);
  Changed(this);
}

void TIEGraphicBase::Draw(TCanvas* canvas, const TRect& rect) {
  if (!canvas) return;
  IERenderToCanvas(*bitmap_, *canvas, rect.Left, rect.Top, rect.Width(), rect.Height(), filter_, 1.0);
}

void TIEGraphicBase::LoadFromStream(TStream& stream) {
  if (fileType_ != 0) {
    io_->LoadFromStreamFormat(stream, fileType_);
  } else {
    if (IEDetectStreamFormat(stream) == ioUnknown) throw EInvalidGraphic("Unsupported picture format");
    io_->LoadFromStream(stream);
  }
  // The component reports a failed read through its abort flag, so the flag is turned into an
  // exception here; Changed is then skipped.
  if (io_->Aborting() || bitmap_->IsEmpty()) throw EInvalidGraphic("The picture could not be read");
  Changed(this);
}

void TIEGraphicBase::SaveToStream(TStream& stream) {
  if (fileType_ != 0) {
    io_->SaveToStream(stream, fileType_);
    if (!io_->Aborting()) return;
  }
  throw EInvalidGraphicOperation("Saving is not supported for this picture class");
}

void TIEGraphicBase::ReadData(TStream& stream) {
  uint8_t field[4];
  if (stream.Read(field, 4) != 4) return;
  const int32_t size = int32_t(TIEBoundedReader::LE32(field));
  if (size <= 0) return;
  TMemoryStream picture;
  // The reader gets a private copy that holds the picture alone, since content tests look at a
  // stream's whole size and would otherwise count the form data that follows.
  IECopyStreamData(picture, stream, size);
  picture.SetPosition(0);
  LoadFromStream(picture);
}

void TIEGraphicBase::WriteData(TStream& stream) {
  // Saved to memory first because the size goes ahead of the data. If SaveToStream raises, as it
  // does for file type 0, nothing has reached the form stream yet.
  TMemoryStream picture;
  // Nothing to lose in an empty graphic: size 0, which reading passes over.
  if (!bitmap_->IsEmpty()) SaveToStream(picture);
  const uint32_t size = uint32_t(picture.Size());
  // Low byte first, as ReadData expects: a size of 1000 is written as E8 03 00 00.
  const uint8_t field[4] = {uint8_t(size), uint8_t(size >> 8), uint8_t(size >> 16), uint8_t(size >> 24)};
  stream.WriteBuffer(field, 4);
  if (size == 0) return;
  picture.SetPosition(0);
  IECopyStreamData(stream, picture, size);
}

void TIEGraphicBase::LoadFromClipboardFormat(uint32_t format, win::HANDLE data, win::HPALETTE) {
  if (format != win::CF_DIB) return;
  if (DIBToIEBitmap(static_cast<win::HGLOBAL>(data), *bitmap_) != 0) Changed(this);
}

void TIEGraphicBase::SaveToClipboardFormat(uint32_t& format, win::HANDLE& data, win::HPALETTE&) {
  data = _CopyBitmaptoDIBEx(*bitmap_, 0, 0, 0, 0, 200, 200);
  format = win::CF_DIB;
}
