// The paint settings of list-view elements: indents, alignments, border and
// check box for every kind, the band, glyph and margins of groups, and the
// footer margin that carries a caption of its own.
//
// Each element uses its own paint info when it has one and otherwise the
// owner's default for its kind. The defaults the owner hands out are the
// descendants at the end of this file, which also keep what the model and
// the views read besides the layout settings (detail count, colour, the
// item's caption and grid switches, the column header's glyph settings).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/vcl/stdctrls.h"
#include "shell/LvLayoutParams.h"

enum TCommonVAlignment : uint8_t { cvaTop, cvaBottom, cvaCenter };
// Check types: 1 keeps the room of a box and draws nothing.
enum TLvCheckType : uint8_t { ectNone, ectNoneWithSpace, ectBox, ectRadio };

class TLvPaintInfoBasic : public TLvOwnedPersistent {
  DX_CLASS(TLvPaintInfoBasic, TLvOwnedPersistent)
public:
  explicit TLvPaintInfoBasic(TLvOwnerListview* owner) : TLvOwnedPersistent(owner) {}

  // These five repaint the owner when they change.
  TAlignment Alignment() const { return alignment_; }
  void SetAlignment(TAlignment value) { Change(alignment_, value); }
  int32_t CaptionIndent() const { return captionIndent_; }
  void SetCaptionIndent(int32_t value) { Change(captionIndent_, value); }
  int32_t CaptionLines() const { return captionLines_; }
  void SetCaptionLines(int32_t value) { Change(captionLines_, value); }
  int32_t ImageIndent() const { return imageIndent_; }
  void SetImageIndent(int32_t value) { Change(imageIndent_, value); }
  TCommonVAlignment VAlignment() const { return vAlignment_; }
  void SetVAlignment(TCommonVAlignment value) { Change(vAlignment_, value); }

  int32_t Border = 4;
  TColor BorderColor = clHighlight;
  bool CheckFlat = false;
  int32_t CheckIndent = 2;
  int32_t CheckSize = 12;
  uint8_t CheckType = ectNone;
  bool ShowBorder = true;

  // Repaints the owner's whole client area, at once when update is set.
  virtual void InvalidateOwner(bool update);
  // Copies every setting but ShowBorder.
  void Assign(TPersistent* source) override;

private:
  template <class T>
  void Change(T& field, T value) {
    if (field == value) return;
    field = value;
    InvalidateOwner(false);
  }
  TAlignment alignment_ = taLeftJustify;
  int32_t captionIndent_ = 4;
  int32_t captionLines_ = 1;
  int32_t imageIndent_ = 2;
  TCommonVAlignment vAlignment_ = cvaCenter;
};

class TCustomLvFooterMargin : public TLvMargin {
  DX_CLASS(TCustomLvFooterMargin, TLvMargin)
public:
  explicit TCustomLvFooterMargin(TLvOwnerListview* owner) : TLvMargin(owner) {}

  const std::string& Caption() const { return caption_; }
  void SetCaption(const std::string& value);
  int32_t ImageIndex() const { return imageIndex_; }
  void SetImageIndex(int32_t value);
  int32_t ImageOverlayIndex() const { return imageOverlayIndex_; }
  void SetImageOverlayIndex(int32_t value);

  // The margin's own paint info, null when it has none (owned).
  TLvPaintInfoBasic* PaintInfo() const { return paintInfo_.get(); }
  void SetPaintInfo(std::unique_ptr<TLvPaintInfoBasic> info) { paintInfo_ = std::move(info); }
  // Its own paint info, else the one of the owner's default group footer;
  // null when neither exists.
  TLvPaintInfoBasic* EffectivePaintInfo() const;

  TAlignment Alignment() const;
  void SetAlignment(TAlignment value);
  int32_t CaptionIndent() const;
  void SetCaptionIndent(int32_t value);
  int32_t CaptionLines() const;
  void SetCaptionLines(int32_t value);
  int32_t ImageIndent() const;
  void SetImageIndent(int32_t value);
  TCommonVAlignment VAlignment() const;
  void SetVAlignment(TCommonVAlignment value);

  void Assign(TPersistent* source) override;

private:
  void InvalidateOwnerWindow() const;
  std::string caption_;
  int32_t imageIndex_ = -1;
  int32_t imageOverlayIndex_ = -1;
  std::unique_ptr<TLvPaintInfoBasic> paintInfo_;
};

class TLvFooterMargin : public TCustomLvFooterMargin {
  DX_CLASS(TLvFooterMargin, TCustomLvFooterMargin)
public:
  using TCustomLvFooterMargin::TCustomLvFooterMargin;
};

class TLvPaintInfoBaseGroup : public TLvPaintInfoBasic {
  DX_CLASS(TLvPaintInfoBaseGroup, TLvPaintInfoBasic)
public:
  explicit TLvPaintInfoBaseGroup(TLvOwnerListview* owner);

  bool BandBlended = true;
  TColor BandColor = 0xFF0000;  // clBlue
  TColor BandColorFade = clWindow;
  bool BandEnabled = true;
  bool BandFullWidth = false;
  int32_t BandIndent = 0;
  int32_t BandLength = 300;
  int32_t BandMargin = 2;
  uint8_t BandRadius = 4;
  int32_t BandThickness = 3;
  bool Expandable = true;
  // Kept for stored layouts; nothing reads it and Assign leaves it.
  bool SecondFlag = true;
  int32_t ExpandImageIndent = 4;

  TLvFooterMargin* MarginBottom() { return &bottom_; }
  TLvMargin* MarginLeft() { return &left_; }
  TLvMargin* MarginRight() { return &right_; }
  TLvHeaderMargin* MarginTop() { return &top_; }

  void Assign(TPersistent* source) override;

private:
  TLvFooterMargin bottom_;
  TLvMargin left_;
  TLvMargin right_;
  TLvHeaderMargin top_;
};

// What the model keeps in a kind's default paint info.
struct TLvPaintInfoModelData {
  virtual ~TLvPaintInfoModelData() = default;
  int32_t DetailCount = 0;
  TColor Color = clNone;
};
// Null for a paint info without model data (an element's own plain one).
TLvPaintInfoModelData* LvModelData(TLvPaintInfoBasic* info);

class TLvPaintInfoItem : public TLvPaintInfoBasic, public TLvPaintInfoModelData {
  DX_CLASS(TLvPaintInfoItem, TLvPaintInfoBasic)
public:
  using TLvPaintInfoBasic::TLvPaintInfoBasic;
  bool HideCaption = false;
  bool GridLines = false;
};

class TLvPaintInfoGroup : public TLvPaintInfoBaseGroup, public TLvPaintInfoModelData {
  DX_CLASS(TLvPaintInfoGroup, TLvPaintInfoBaseGroup)
public:
  using TLvPaintInfoBaseGroup::TLvPaintInfoBaseGroup;
};

enum TLvImagePosition : uint8_t { ehpLeft, ehpTop, ehpRight, ehpBottom };
enum TLvHeaderStyle : uint8_t { ehsThick, ehsFlat, ehsButton };

class TLvPaintInfoColumn : public TLvPaintInfoBasic, public TLvPaintInfoModelData {
  DX_CLASS(TLvPaintInfoColumn, TLvPaintInfoBasic)
public:
  using TLvPaintInfoBasic::TLvPaintInfoBasic;
  TLvImagePosition ImagePosition = ehpLeft;
  TAlignment SortGlyphAlign = taRightJustify;
  int32_t SortGlyphIndent = 2;
  TLvHeaderStyle HeaderStyle = ehsButton;
};

void RegisterLvPaintInfoProperties();
