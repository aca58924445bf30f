// Where an element's data comes from, written once for items, groups and
// columns: kept in a dynamic data helper (stored), asked of the owner
// (virtual), or asked of the object behind the data interface (interfaced).
// Each kind derives its variants from these with its own base class.
#pragma once

#include <cstdint>
#include <string>

#include "shell/LvCollection.h"
#include "shell/LvDataHelpers.h"
#include "shell/LvPaintInfo.h"

// Custom image drawing answered by the owner.
template <class Base>
class TLvOwnerDrawnImage : public Base {
public:
  using Base::Base;
  // Without an owner nothing is drawn. The element passes itself along so that the owner can tell
  // which one is asking.
  void ImageDraw(int32_t column, TCanvas* canvas, const TRect& rect, TLvAlphaBlender* blender) override {
    // Base is a template parameter, so its members are found only through this->.
    if (TLvOwnerListview* owner = this->OwnerListview()) owner->DataImageDraw(this, column, canvas, rect, blender);
  }
  // Width and height stay as the caller set them when there is no owner.
  void ImageDrawGetSize(int32_t column, int32_t& width, int32_t& height) override {
    if (TLvOwnerListview* owner = this->OwnerListview()) owner->DataImageGetSize(this, column, width, height);
  }
  void ImageDrawIsCustom(int32_t column, bool& isCustom) override {
    // Preset, so an owner that does not answer, or no owner, means the default drawing.
    isCustom = false;
    if (TLvOwnerListview* owner = this->OwnerListview()) owner->DataImageIsCustom(this, column, isCustom);
  }
};

// Stored data: captions, images, overlays and details in the helper; the
// detail count is the kind's shared paint info's.
template <class Base, class Helper = TLvDynamicDataHelper>
class TLvHelperData : public TLvOwnerDrawnImage<Base> {
public:
  using TLvOwnerDrawnImage<Base>::TLvOwnerDrawnImage;
  // Writes made straight through this reference skip the Invalidate call of the setters below, so
  // the caller has to ask for the repaint.
  Helper& DataHelper() { return helper_; }

  std::string GetCaptions(int32_t column) override { return helper_.Caption(column); }
  void SetCaptions(int32_t column, const std::string& value) override {
    // Stored first, then invalidated, so a repaint started by the call already reads the new
    // caption.
    helper_.SetCaption(column, value);
    this->Invalidate(false);
  }
  int32_t GetImageIndexes(int32_t column) override { return helper_.ImageIndex(column); }
  void SetImageIndexes(int32_t column, int32_t value) override {
    helper_.SetImageIndex(column, value);
    this->Invalidate(false);
  }
  int32_t GetImageOverlayIndexes(int32_t column) override { return helper_.OverlayIndex(column); }
  void SetImageOverlayIndexes(int32_t column, int32_t value) override {
    helper_.SetOverlayIndex(column, value);
    this->Invalidate(false);
  }
  // The column is ignored: stored data keeps image indexes for each column but no list of its own.
  TCustomImageList* GetImageList(int32_t, int32_t imageSize) override { return this->GetDefaultImageList(imageSize); }
  int32_t GetDetailCount() override {
    // The count lives in the default paint info, not in this element, so it is 0 until model data
    // exists there.
    TLvPaintInfoModelData* data = LvModelData(this->GetDefaultPaintInfo());
    return data ? data->DetailCount : 0;
  }
  void SetDetailCount(int32_t value) override {
    TLvPaintInfoModelData* data = LvModelData(this->GetDefaultPaintInfo());
    // Setting the same count again costs no repaint; without model data the value is dropped.
    if (!data || data->DetailCount == value) return;
    data->DetailCount = value;
    // Other elements may share this paint info, so the whole window is invalidated and not just
    // this element.
    if (TLvOwnerListview* owner = this->OwnerListview()) owner->InvalidateWindow();
  }
  int32_t GetDetails(int32_t index) override { return helper_.Detail(index); }
  void SetDetails(int32_t index, int32_t value) override {
    helper_.SetDetail(index, value);
    this->Invalidate(false);
  }
  // The helper's record follows the kind's.
  void LoadFromStream(TStream* stream, int32_t& version) override {
    // The version is passed by reference, so whatever Base leaves in it decides which layout the
    // helper reads. SaveToStream has to write in this same order.
    Base::LoadFromStream(stream, version);
    helper_.LoadFromStream(stream, version);
  }
  void SaveToStream(TStream* stream, int32_t version) override {
    Base::SaveToStream(stream, version);
    helper_.SaveToStream(stream, version);
  }

protected:
  Helper helper_;
};

// Virtual data: every value asked of the owner. Items name the column they
// ask for; groups and columns ask without one (-1).
template <class Base, bool WithColumn>
class TLvOwnerData : public TLvOwnerDrawnImage<Base> {
public:
  using TLvOwnerDrawnImage<Base>::TLvOwnerDrawnImage;

  std::string GetCaptions(int32_t column) override {
    // Starts empty, so an owner that leaves it alone yields an empty caption; the other reads
    // below preset their results in the same way.
    std::string caption;
    if (TLvOwnerListview* owner = this->OwnerListview()) owner->DataGetCaption(this, Col(column), caption);
    return caption;
  }
  void SetCaptions(int32_t column, const std::string& value) override {
    if (TLvOwnerListview* owner = this->OwnerListview()) owner->DataSetCaption(this, Col(column), value);
    // Nothing tells whether the owner took the value, so the element is invalidated in either
    // case, even without an owner.
    this->Invalidate(false);
  }
  int32_t GetImageIndexes(int32_t column) override { return AskImage(column, LvImageKindImage); }
  void SetImageIndexes(int32_t column, int32_t value) override { TellImage(column, LvImageKindImage, value); }
  int32_t GetImageOverlayIndexes(int32_t column) override { return AskImage(column, LvImageKindOverlay); }
  void SetImageOverlayIndexes(int32_t column, int32_t value) override {
    TellImage(column, LvImageKindOverlay, value);
  }
  TCustomImageList* GetImageList(int32_t column, int32_t imageSize) override {
    TCustomImageList* list = nullptr;
    if (TLvOwnerListview* owner = this->OwnerListview()) owner->DataGetImageList(this, Col(column), imageSize, list);
    // An owner that names no list gets the default one for that size, so the caller need not
    // handle the common case itself.
    return list ? list : this->GetDefaultImageList(imageSize);
  }
  int32_t GetDetailCount() override {
    int32_t count = 0;
    if (TLvOwnerListview* owner = this->OwnerListview()) owner->DataGetDetailCount(this, count);
    return count;
  }
  void SetDetailCount(int32_t value) override {
    if (TLvOwnerListview* owner = this->OwnerListview()) owner->DataSetDetailCount(this, value);
    this->Invalidate(false);
  }
  int32_t GetDetails(int32_t index) override {
    int32_t value = 0;
    if (TLvOwnerListview* owner = this->OwnerListview()) owner->DataGetDetail(this, index, value);
    return value;
  }
  void SetDetails(int32_t index, int32_t value) override {
    if (TLvOwnerListview* owner = this->OwnerListview()) owner->DataSetDetail(this, index, value);
    this->Invalidate(false);
  }

protected:
  // With WithColumn false, column 3 is passed on as -1; detail calls have no column and do not
  // come through here.
  static int32_t Col(int32_t column) { return WithColumn ? column : -1; }
  int32_t AskImage(int32_t column, int32_t kind) {
    // -1 means no image and is what remains when the owner does not answer.
    int32_t index = -1;
    if (TLvOwnerListview* owner = this->OwnerListview()) owner->DataGetImageIndex(this, Col(column), kind, index);
    return index;
  }
  // The single write path for images and overlays; kind keeps them apart for the owner.
  void TellImage(int32_t column, int32_t kind, int32_t value) {
    if (TLvOwnerListview* owner = this->OwnerListview()) owner->DataSetImageIndex(this, Col(column), kind, value);
    this->Invalidate(false);
  }
};

// Interfaced data: asked of the object behind the data interface; a missing
// interface gives the absent value. Items count one detail and do not repaint
// for a new image index when the object has no details or images to say.
template <class Base, int32_t AbsentDetailCount, bool RepaintOnImage>
class TLvSourceData : public Base {
public:
  using Base::Base;

  std::string GetCaptions(int32_t column) override { return LvSourceCaption(this->DataInterface(), column); }
  void SetCaptions(int32_t column, const std::string& value) override {
    // Repaints only when the object has the target interface, because otherwise the shown caption
    // cannot have changed.
    if (LvSourceSetCaption(this->DataInterface(), column, value)) this->Invalidate(false);
  }
  int32_t GetImageIndexes(int32_t column) override {
    return LvSourceImageIndex(this->DataInterface(), column, LvImageKindImage);
  }
  void SetImageIndexes(int32_t column, int32_t value) override { TellImage(column, LvImageKindImage, value); }
  int32_t GetImageOverlayIndexes(int32_t column) override {
    return LvSourceImageIndex(this->DataInterface(), column, LvImageKindOverlay);
  }
  void SetImageOverlayIndexes(int32_t column, int32_t value) override {
    TellImage(column, LvImageKindOverlay, value);
  }
  TCustomImageList* GetImageList(int32_t column, int32_t imageSize) override {
    TCustomImageList* list = LvSourceImageList(this->DataInterface(), column, imageSize);
    // Covers both a missing interface and an object that returns null.
    return list ? list : this->GetDefaultImageList(imageSize);
  }
  // AbsentDetailCount is fixed per element kind at compile time and is used only when the object
  // has no details interface.
  int32_t GetDetailCount() override { return LvSourceDetailCount(this->DataInterface(), AbsentDetailCount); }
  void SetDetailCount(int32_t value) override {
    if (LvSourceSetDetailCount(this->DataInterface(), value)) this->Invalidate(false);
  }
  int32_t GetDetails(int32_t index) override { return LvSourceDetail(this->DataInterface(), index); }
  void SetDetails(int32_t index, int32_t value) override {
    if (LvSourceSetDetail(this->DataInterface(), index, value)) this->Invalidate(false);
  }
  void ImageDraw(int32_t column, TCanvas* canvas, const TRect& rect, TLvAlphaBlender* blender) override {
    // Drawing goes to the data object and not to the owner, which is why this template builds on
    // Base directly.
    LvSourceImageDraw(this->DataInterface(), column, canvas, rect, blender);
  }
  void ImageDrawGetSize(int32_t column, int32_t& width, int32_t& height) override {
    LvSourceImageDrawGetSize(this->DataInterface(), column, width, height);
  }
  void ImageDrawIsCustom(int32_t column, bool& isCustom) override {
    LvSourceImageDrawIsCustom(this->DataInterface(), column, isCustom);
  }

protected:
  void TellImage(int32_t column, int32_t kind, int32_t value) {
    // The write has to stay on the left of &&: with RepaintOnImage false, the reverse order would
    // skip the write as well as the repaint.
    if (LvSourceSetImageIndex(this->DataInterface(), column, kind, value) && RepaintOnImage) this->Invalidate(false);
  }
};
