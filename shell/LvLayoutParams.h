// The layout parameters an owner holds: the cell size of each view kind and
// the margins around a group.
//
// A cell's creation size scales 75 (17 for report and grid heights) from 92
// to the screen's logical DPI, but its stored default stays 75: form files
// written so far leave 75 out, and reading them must give 75 back.
#pragma once

#include <algorithm>
#include <cstdint>

#include "shell/LvCollection.h"

class TLvCellSize : public TLvOwnedPersistent {
  DX_CLASS(TLvCellSize, TLvOwnedPersistent)
public:
  explicit TLvCellSize(TLvOwnerListview* owner) : TLvCellSize(owner, 75) {}

  // The auto-size pair while AutoSizeCaption is on; the stored size, at least 1, otherwise.
  int32_t Width() const { return autoSize_ ? autoWidth_ : std::max(width_, 1); }
  int32_t Height() const { return autoSize_ ? autoHeight_ : std::max(height_, 1); }
  void SetWidth(int32_t value) { SetSize(value, autoSize_ ? autoHeight_ : height_); }
  void SetHeight(int32_t value) { SetSize(autoSize_ ? autoWidth_ : width_, value); }
  // Stores the size and rebuilds the owner's groups even when nothing
  // changed; in auto-size mode only the auto-size pair takes it.
  void SetSize(int32_t width, int32_t height);
  void Assign(TPersistent* source) override;
  virtual void RestoreDefaults();

  bool AutoSizeCaption() const { return autoSize_; }
  void SetAutoSizeCaption(bool value);

  static constexpr int32_t DefaultWidth = 75;
  int32_t DefaultHeight() const { return defaultHeight_; }

protected:
  TLvCellSize(TLvOwnerListview* owner, int32_t defaultHeight);

private:
  bool autoSize_ = false;
  int32_t autoHeight_ = 0;
  int32_t autoWidth_ = 0;
  int32_t height_ = 0;
  int32_t width_ = 0;
  int32_t defaultHeight_;
};

class TLvCellSizeReport : public TLvCellSize {
  DX_CLASS(TLvCellSizeReport, TLvCellSize)
public:
  explicit TLvCellSizeReport(TLvOwnerListview* owner) : TLvCellSize(owner, 17) {}
};

class TLvCellGrid : public TLvCellSizeReport {
  DX_CLASS(TLvCellGrid, TLvCellSizeReport)
public:
  using TLvCellSizeReport::TLvCellSizeReport;
};

// round(dpi * base / 92), halves to even; 0 for a DPI of 0 or below.
int32_t LvScaledCellSize(int32_t dpi, int32_t base);

class TLvMargin : public TLvOwnedPersistent {
  DX_CLASS(TLvMargin, TLvOwnedPersistent)
public:
  explicit TLvMargin(TLvOwnerListview* owner, bool visible = false) : TLvOwnedPersistent(owner), visible_(visible) {}
  int32_t Size() const { return size_; }
  void SetSize(int32_t value);
  bool Visible() const { return visible_; }
  void SetVisible(bool value);
  // What layouts use: the size while the margin is visible and the owner
  // shows group margins, else 0.
  int32_t EffectiveSize() const;
  void Assign(TPersistent* source) override;

private:
  int32_t size_ = 30;
  bool visible_;
};

class TLvHeaderMargin : public TLvMargin {
  DX_CLASS(TLvHeaderMargin, TLvMargin)
public:
  explicit TLvHeaderMargin(TLvOwnerListview* owner) : TLvMargin(owner, true) {}
};

// Registers the published properties of the layout parameters.
void RegisterLvLayoutParamProperties();
