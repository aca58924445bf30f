// TIEGraphicBase: the image library's picture adapter, so that the framework's
// picture machinery (its picture container, form streaming, the clipboard)
// holds images of the library. A graphic that owns a TIEBitmap and a
// TVovidErIO aimed at it; loading and saving go through the component with
// the graphic's file-type id. Descendants (the viewer's MPO picture) read
// into that bitmap with that component's parameters.
#pragma once

#include <cstdint>
#include <memory>

#include "imaging/core/iebitmap.h"
#include "imaging/io/vovideriocomp.h"
#include "platform/vcl/graphics.h"

class TIEGraphicBase : public TGraphic {
  DX_CLASS(TIEGraphicBase, TGraphic)
public:
  TIEGraphicBase();
  ~TIEGraphicBase() override;
  TIEGraphicBase(const TIEGraphicBase&) = delete;
  TIEGraphicBase& operator=(const TIEGraphicBase&) = delete;

  TIEBitmap* IEBitmap() const { return bitmap_.get(); }
  TVovidErIO* IO() const { return io_.get(); }

  // The registry id (ioPNG, ...) that saving and loading use; 0, the default,
  // loads any format the library recognises by content and saves nothing.
  int32_t FileType() const { return fileType_; }
  void SetFileType(int32_t fileType) { fileType_ = fileType; }
  // The resampling filter of Draw; rfNone by default.
  TResampleFilter Filter() const { return filter_; }
  void SetFilter(TResampleFilter filter) { filter_ = filter; }

  // Another TIEGraphicBase: its pixels and parameters. A platform bitmap: its
  // pixels, after switching it to pf24bit unless it is pf24bit or pf1bit.
  void Assign(TPersistent* source) override;
  // Into another TIEGraphicBase or a platform bitmap.
  void AssignTo(TPersistent* dest) override;

  // Never empty, whatever the size, so that the picture container keeps it.
  bool Empty() const override { return false; }
  int32_t Width() const override;
  int32_t Height() const override;
  // Keep the pixels of the common area; on an empty graphic they only record the size.
  void SetWidth(int32_t width) override;
  void SetHeight(int32_t height) override;

  // Renders the bitmap into rect with the filter and gamma 1.
  void Draw(TCanvas* canvas, const TRect& rect) override;

  // The file-type id's reader, or any format recognised by content for id 0;
  // EInvalidGraphic when none does or the reader fails.
  void LoadFromStream(TStream& stream) override;
  // The file-type id's writer; EInvalidGraphicOperation for id 0 or an id
  // that nothing writes.
  void SaveToStream(TStream& stream) override;
  // Form data: a 32-bit size, then the saved picture (size 0 for an empty
  // graphic, which saves nothing). Reading takes no more than that size, so
  // the stream stays in step with what follows.
  void ReadData(TStream& stream) override;
  void WriteData(TStream& stream) override;

  // The clipboard: a packed DIB (CF_DIB) of the whole image at 200 dpi, in a
  // movable block that the caller (the clipboard) takes. Loading takes CF_DIB
  // only and ignores the palette.
  virtual void LoadFromClipboardFormat(uint32_t format, win::HANDLE data, win::HPALETTE palette);
  virtual void SaveToClipboardFormat(uint32_t& format, win::HANDLE& data, win::HPALETTE& palette);

private:
  int32_t fileType_ = 0;
  TResampleFilter filter_ = rfNone;
  // Declared before io_ so that the component, which points at it, dies first.
  std::unique_ptr<TIEBitmap> bitmap_;
  std::unique_ptr<TVovidErIO> io_;
};
