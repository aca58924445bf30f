// The layout and painting of a hint in the shared hint window. A view info
// is made for one hint, applied to the window (mode, text, font, colour),
// measured on the window's canvas and painted there; the window frees it
// when the hint disappears.
//
//   +-------------------------+  raised outer edge round the bounds
//   |  Open (Ctrl+O)          |  text inset 3 px left and top, 1 px right
//   +-------------------------+  and bottom; the bounds add 6 px each way
#pragma once

#include <string>

#include "platform/rtl/object.h"
#include "platform/rtl/types.h"

class TCanvas;
class TdxBarHintWindow;
class TdxBarManager;

class TdxBarCustomHintViewInfo : public TObject {
  DX_CLASS(TdxBarCustomHintViewInfo, TObject)
public:
  // Without a manager the system's fonts are used.
  explicit TdxBarCustomHintViewInfo(TdxBarManager* ABarManager) : barManager_(ABarManager) {}
  TdxBarManager* BarManager() const { return barManager_; }

  // Fills the bounds; an empty rectangle means nothing to show.
  virtual void CalculateBounds(TCanvas* ACanvas) = 0;
  // A screen tip: the window rounds its corners and buffers its painting.
  virtual bool IsScreenTip() { return false; }
  virtual void Paint(TCanvas* ACanvas) = 0;
  // Sets the window's mode (which may recreate it) and makes sure its
  // handle exists.
  virtual void ApplyTo(TdxBarHintWindow* AHintWindow);
  // At (0, 0), as wide and high as the hint window.
  virtual TRect GetBoundsRect() const = 0;

protected:
  TdxBarManager* barManager_;
};

// A plain item hint: one text, wrapped at the width of the work area.
class TdxBarHintViewInfo : public TdxBarCustomHintViewInfo {
  DX_CLASS(TdxBarHintViewInfo, TdxBarCustomHintViewInfo)
public:
  // AShortCut (" (Ctrl+O)") follows a non-empty AText; an empty AText
  // shows no hint at all. APos is in screen coordinates.
  TdxBarHintViewInfo(TdxBarManager* ABarManager, const std::string& AText, const std::string& AShortCut, TPoint APos);

  void CalculateBounds(TCanvas* ACanvas) override;
  void Paint(TCanvas* ACanvas) override;
  // The base's part, then the text, the font and the application's hint colour.
  void ApplyTo(TdxBarHintWindow* AHintWindow) override;
  TRect GetBoundsRect() const override { return boundsRect_; }

  const std::string& Text() const { return text_; }
  TPoint Pos() const { return pos_; }

  // Room for the edge and the text's inset.
  static constexpr int32_t Margin = 6;

protected:
  virtual void AddMargins(TSize& ASize);
  virtual void GetTextRect(TRect& R);
  virtual void PaintText(TCanvas* ACanvas);
  // The manager's font; the system's status font without a manager or with
  // its UseSystemFont. The colour is always the screen's hint font colour.
  virtual void ApplyFont(TdxBarHintWindow* AHintWindow);

  std::string text_;
  TPoint pos_;
  TRect boundsRect_;
};
