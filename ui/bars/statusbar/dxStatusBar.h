// The status bar: a strip of panels along the bottom of a form. Each panel
// hands its content to a panel style (text, ...); a painter chosen by the paint
// style draws the frame, the bevels, the separators and the size grip.
//
// Vocabulary: the client bounds are the whole control; the content bounds are
// the client bounds inside the painter's frame. Panel widths are laid out over
// the client width, separators between visible panels:
//
//   |frame| panel 0 |sep| panel 1 |sep| ... | last panel   [grip]|frame|
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/classes/collection.h"
#include "platform/classes/resstrings.h"
#include "platform/vcl/stdctrls.h"
#include "platform/vcl/timers.h"
#include "ui/lookandfeel/cxControls.h"

class TcxRegisteredClasses;
// Incomplete here although the bar holds a unique_ptr to it: the bar's destructor must therefore
// stay in the .cpp, where the type is complete.
class TdxThemeChangedNotificator;
class TCustomImageList;

// This and the next three are the descriptions under which dxStatusBarUnitStart registers the
// style classes.
DX_RESOURCESTRING(cxSStatusBarTextPanelStyle, 65076, "Text Panel");
DX_RESOURCESTRING(cxSStatusBarContainerPanelStyle, 65077, "Container Panel");
DX_RESOURCESTRING(cxSStatusBarKeyboardStatePanelStyle, 65078, "Keyboard State Panel");
DX_RESOURCESTRING(cxSStatusBarStateIndicatorPanelStyle, 65079, "State Indicator Panel");
// Text of the exception raised when a panel style refuses to be deleted.
DX_RESOURCESTRING(cxSStatusBarCantDeleteAncestor, 65080,
                  "Selection contains a component introduced in an ancestor form which cannot be deleted");

// The last value names no painter of its own: ResolvePaintStyle turns it into one of the others
// from the look and feel.
enum TdxStatusBarPaintStyle : uint8_t { stpsStandard, stpsFlat, stpsXP, stpsOffice11, stpsUseLookAndFeel };
enum TdxStatusBarPanelBevel : uint8_t { dxpbNone, dxpbLowered, dxpbRaised };
// The values index the ellipsis table in the text style's PaintContent; a new one needs an entry
// there.
enum TdxStatusBarEllipsisType : uint8_t { dxetNone, dxetTruncate, dxetSmartPath };

class TdxCustomStatusBar;
class TdxStatusBarPanel;
class TdxStatusBarPanelStyle;
class TdxStatusBarPainter;

// Painters hold no data: one shared instance per class stands for the class.
using TdxStatusBarPainterClass = const TdxStatusBarPainter*;

using TdxStatusBarDrawPanelEvent =
    std::function<void(TdxStatusBarPanel* Sender, TcxCanvas* ACanvas, const TRect& ARect, bool& ADone)>;
using TdxStatusBarTextEvent = std::function<void(TObject* Sender, const TRect& R, std::string& AText)>;

// ---- panel styles

class TdxStatusBarPanelStyle : public TPersistent {
  DX_CLASS(TdxStatusBarPanelStyle, TPersistent)
public:
  // AOwner may be null: the style then has no bar and its default colour is clBtnFace. The panel
  // owns the style, not the other way round.
  explicit TdxStatusBarPanelStyle(TdxStatusBarPanel* AOwner);
  ~TdxStatusBarPanelStyle() override;

  void Assign(TPersistent* Source) override;

  TAlignment Alignment() const { return alignment_; }
  void SetAlignment(TAlignment V);
  TColor Color() const;
  // Setting the colour that is already in effect does not mark it as assigned, so the panel goes
  // on following the bar.
  void SetColor(TColor V);
  bool ColorAssigned() const { return colorAssigned_; }
  // The style's own font object. Changing it through this pointer ends ParentFont just as SetFont
  // does.
  TFont* Font() const { return font_.get(); }
  void SetFont(TFont* V);
  bool ParentFont() const { return parentFont_; }
  void SetParentFont(bool V);
  TdxStatusBarPanel* Owner() const { return owner_; }
  TdxCustomStatusBar* GetStatusBar() const;

  virtual void CorrectTextColor(TColor& AColor, bool AActive) const;
  // Answering false makes a class change or a deletion of the panel raise an exception, except
  // while the bar loads, updates or is destroyed.
  virtual bool MayBeDeleted() const { return true; }
  // With false the panel ignores its stored width, minimum and Fixed flag: it takes ContentWidth
  // for both widths and counts as fixed.
  virtual bool AllowsSizing() const { return true; }
  virtual void Changed();
  // For styles that must keep their content clear of the grip; changes R only in the panel that
  // holds it.
  virtual void TrimForSizeGrip(TRect& R) const;
  virtual TColor GetDefaultColor() const;
  virtual void PaintContent(TcxCanvas* ACanvas, const TRect& R, TdxStatusBarPainterClass APainter);
  // The panel's default minimum width, and its whole width when AllowsSizing is false.
  virtual int32_t ContentWidth() { return 20; }
  // True means the style draws bevels inside its content, so the panel does not add 2 for one
  // around it.
  virtual bool HasOwnBevels() const { return false; }
  // Called for each style once the bar has been loaded, before the bar's layout is recalculated.
  virtual void Loaded() {}
  virtual void PanelVisibleChanged() {}
  // Does nothing unless ParentFont is set and there is a bar to take the font from.
  virtual void SyncParentFont();
  virtual void RestoreDefaults();
  // Whether the status bar refuses the style class; no built-in class does.
  static bool IsRestricted() { return false; }

protected:
  // Runs inside the collection's update bracket that Assign opens. An override calls the inherited
  // one first, since that resets the style, and then copies its own fields.
  virtual void DoAssign(TdxStatusBarPanelStyle* Source);

private:
  void FontChanged(TObject* Sender);

  TAlignment alignment_ = taLeftJustify;
  // Meaningful only while colorAssigned_ is true; Color() otherwise answers the default.
  TColor color_ = 0;
  std::unique_ptr<TFont> font_;
  bool colorAssigned_ = false;
  // Back pointer to the panel that holds this style; may be null, and the destructor clears it.
  TdxStatusBarPanel* owner_;
  // Starts false so that the constructor's SetParentFont(true) counts as a change and fetches the
  // bar's font.
  bool parentFont_ = false;
};

class TdxStatusBarTextPanelStyle : public TdxStatusBarPanelStyle {
  // The factory lets a panel create this style from the class value alone, passing itself as the
  // owner.
  DX_CLASS_WITH_FACTORY(TdxStatusBarTextPanelStyle, TdxStatusBarPanelStyle, &Make)
public:
  explicit TdxStatusBarTextPanelStyle(TdxStatusBarPanel* AOwner) : TdxStatusBarPanelStyle(AOwner) {}

  bool AutoHint() const { return autoHint_; }
  // At most one text panel of a status bar takes hints: setting it clears it elsewhere.
  void SetAutoHint(bool V);
  TdxStatusBarEllipsisType EllipsisType() const { return ellipsisType_; }
  void SetEllipsisType(TdxStatusBarEllipsisType V);
  int32_t ImageIndex() const { return imageIndex_; }
  void SetImageIndex(int32_t V);
  // Called on every paint of the panel, so a handler should be quick; it may replace the text to
  // be drawn.
  TdxStatusBarTextEvent OnGetText;

  void PaintContent(TcxCanvas* ACanvas, const TRect& R, TdxStatusBarPainterClass APainter) override;
  void RestoreDefaults() override;

protected:
  void DoAssign(TdxStatusBarPanelStyle* Source) override;

private:
  static TObject* Make(TObject* owner);

  bool autoHint_ = false;
  TdxStatusBarEllipsisType ellipsisType_ = dxetNone;
  // -1 stands for no image. An index beyond the image list also draws none, and the text then
  // starts at the left margin.
  int32_t imageIndex_ = -1;
};

enum TdxStatusBarStateIndicatorType : uint8_t { sitOff, sitYellow, sitBlue, sitGreen, sitRed, sitTeal, sitPurple };
// The values index appearances_ in the keyboard panel style, so a fifth state would need a larger
// array as well.
enum TdxStatusBarKeyboardState : uint8_t { dxksCapsLock, dxksNumLock, dxksScrollLock, dxksInsert };
using TdxStatusBarKeyboardStates = TSmallSet<TdxStatusBarKeyboardState>;
inline constexpr TdxStatusBarKeyboardStates dxAllKeyboardStates{dxksCapsLock, dxksNumLock, dxksScrollLock,
                                                                dxksInsert};

// One lamp of a state indicator panel. The item owns its bitmap; the pointer that Lamp() returns
// is valid no longer than the item.
class TdxStatusBarStateIndicatorItem : public TCollectionItem {
  DX_CLASS(TdxStatusBarStateIndicatorItem, TCollectionItem)
public:
  explicit TdxStatusBarStateIndicatorItem(TCollection* Collection);
  ~TdxStatusBarStateIndicatorItem() override;
  void Assign(TPersistent* Source) override;
  TdxStatusBarStateIndicatorType IndicatorType() const { return indicatorType_; }
  void SetIndicatorType(TdxStatusBarStateIndicatorType V);
  bool Visible() const { return visible_; }
  void SetVisible(bool V);
  // A 17 x 8 lamp in the type's colour.
  TBitmap* Lamp() const { return lamp_.get(); }

private:
  TdxStatusBarStateIndicatorType indicatorType_ = sitOff;
  bool visible_ = true;
  std::unique_ptr<TBitmap> lamp_;
};

class TdxStatusBarStateIndicators : public TCollection {
  DX_CLASS(TdxStatusBarStateIndicators, TCollection)
public:
  TdxStatusBarStateIndicators() : TCollection(CollectionItemClassOf<TdxStatusBarStateIndicatorItem>()) {}
  // The cast holds because the constructor gives the collection this item class.
  TdxStatusBarStateIndicatorItem* GetItem(int32_t Index) const {
    return static_cast<TdxStatusBarStateIndicatorItem*>(Items(Index));
  }
  TdxStatusBarStateIndicatorItem* AddItem() { return static_cast<TdxStatusBarStateIndicatorItem*>(Add()); }
  TNotifyEvent OnChange;

protected:
  // The collection calls this for a changed item or for the whole list, and holds it back between
  // BeginUpdate and EndUpdate; listeners get no hint which item it was.
  void Update(TCollectionItem*) override {
    if (OnChange) OnChange(this);
  }
};

// A panel showing a row of lamps. It sizes itself, so widths set on its panel are stored but have
// no effect.
class TdxStatusBarStateIndicatorPanelStyle : public TdxStatusBarPanelStyle {
  DX_CLASS_WITH_FACTORY(TdxStatusBarStateIndicatorPanelStyle, TdxStatusBarPanelStyle, &Make)
public:
  explicit TdxStatusBarStateIndicatorPanelStyle(TdxStatusBarPanel* AOwner);
  TdxStatusBarStateIndicators* Indicators() const { return indicators_.get(); }
  // Copies the items; V stays with the caller.
  void SetIndicators(TdxStatusBarStateIndicators* V) { indicators_->Assign(V); }
  int32_t Spacing() const { return spacing_; }
  void SetSpacing(int32_t V);

  bool AllowsSizing() const override { return false; }
  int32_t ContentWidth() override;
  void PaintContent(TcxCanvas* ACanvas, const TRect& R, TdxStatusBarPainterClass APainter) override;
  void RestoreDefaults() override;

protected:
  void DoAssign(TdxStatusBarPanelStyle* Source) override;

private:
  static TObject* Make(TObject* owner);
  std::unique_ptr<TdxStatusBarStateIndicators> indicators_;
  int32_t spacing_ = 4;
};

// How one key looks in each of its two states: colour and caption when active, and when inactive.
// Changes are reported through the handler given to the constructor.
class TdxStatusBarKeyStateAppearance : public TPersistent {
  DX_CLASS(TdxStatusBarKeyStateAppearance, TPersistent)
public:
  // The inactive colour is not a parameter and starts as clBtnShadow.
  TdxStatusBarKeyStateAppearance(TdxStatusBarKeyboardState AState, int32_t ACode, TColor AActiveFontColor,
                                 const std::string& AActiveCaption, const std::string& AInactiveCaption,
                                 TNotifyEvent AOnChange);
  void Assign(TPersistent* Source) override;
  TdxStatusBarKeyboardState KeyState() const { return keyState_; }
  int32_t KeyCode() const { return keyCode_; }
  TColor ActiveFontColor() const { return activeFontColor_; }
  void SetActiveFontColor(TColor V);
  TColor InactiveFontColor() const { return inactiveFontColor_; }
  void SetInactiveFontColor(TColor V);
  const std::string& ActiveCaption() const { return activeCaption_; }
  void SetActiveCaption(const std::string& V);
  const std::string& InactiveCaption() const { return inactiveCaption_; }
  void SetInactiveCaption(const std::string& V);
  // The wider caption in the canvas's current font, plus 4.
  int32_t MaxCaptionWidth(TcxCanvas* ACanvas) const;

private:
  // The handler may be empty, in which case changes go unreported.
  void Changed() {
    if (onChange_) onChange_(this);
  }
  TdxStatusBarKeyboardState keyState_;
  int32_t keyCode_;
  TColor activeFontColor_;
  TColor inactiveFontColor_ = clBtnShadow;
  std::string activeCaption_;
  std::string inactiveCaption_;
  TNotifyEvent onChange_;
};

// Polls the toggle state of its keys every 100 ms and refreshes the status bar on a change.
class TdxStatusBarKeyboardStateNotifier : public TObject {
  DX_CLASS(TdxStatusBarKeyboardStateNotifier, TObject)
public:
  explicit TdxStatusBarKeyboardStateNotifier(TdxCustomStatusBar* AStatusBar);
  ~TdxStatusBarKeyboardStateNotifier() override;
  void AddKey(int32_t ACode);
  void RemoveKey(int32_t ACode);
  // One poll, as the timer runs it.
  void Poll();

private:
  // The code of a key with its state, kept between polls so that a change can be told from an
  // unchanged key.
  struct TWatchedKey {
    int32_t Code;
    int32_t State;
  };
  std::vector<TWatchedKey> keys_;
  // Not owned; the bar has to outlive the notifier.
  TdxCustomStatusBar* statusBar_;
  // Declared last and so destroyed first among the members: no tick can come once the key list is
  // gone.
  std::unique_ptr<TTimer> timer_;
};

class TdxStatusBarKeyboardStatePanelStyle : public TdxStatusBarPanelStyle {
  DX_CLASS_WITH_FACTORY(TdxStatusBarKeyboardStatePanelStyle, TdxStatusBarPanelStyle, &Make)
public:
  explicit TdxStatusBarKeyboardStatePanelStyle(TdxStatusBarPanel* AOwner);
  ~TdxStatusBarKeyboardStatePanelStyle() override;

  // Indexes the array by enum value without a check; valid for the four declared states.
  TdxStatusBarKeyStateAppearance* Appearance(TdxStatusBarKeyboardState AState) const {
    return appearances_[AState].get();
  }
  // Copies V into the existing object. The appearance objects stay the same, so pointers from
  // Appearance remain good.
  void SetAppearance(TdxStatusBarKeyboardState AState, TdxStatusBarKeyStateAppearance* V) {
    appearances_[AState]->Assign(V);
  }
  bool FullRect() const { return fullRect_; }
  void SetFullRect(bool V);
  TdxStatusBarKeyboardStates KeyboardStates() const { return keyboardStates_; }
  void SetKeyboardStates(TdxStatusBarKeyboardStates V);
  TdxStatusBarKeyboardStateNotifier* Notifier() const { return notifier_.get(); }

  bool AllowsSizing() const override { return false; }
  // Without FullRect the style draws its own bevels, so by default the panel adds no 2 to the
  // width; turning FullRect on brings the 2 back.
  bool HasOwnBevels() const override { return !fullRect_; }
  int32_t ContentWidth() override;
  void PaintContent(TcxCanvas* ACanvas, const TRect& R, TdxStatusBarPainterClass APainter) override;
  void RestoreDefaults() override;
  // The caption each included state shows now, in drawing order.
  std::vector<std::string> Captions() const;

protected:
  void DoAssign(TdxStatusBarPanelStyle* Source) override;

private:
  static TObject* Make(TObject* owner);
  bool IsActive(TdxStatusBarKeyboardState AState) const;
  std::unique_ptr<TdxStatusBarKeyStateAppearance> appearances_[4];
  bool fullRect_ = false;
  // Starts with all four keys included.
  TdxStatusBarKeyboardStates keyboardStates_ = dxAllKeyboardStates;
  std::unique_ptr<TdxStatusBarKeyboardStateNotifier> notifier_;
};

class TdxStatusBarContainerPanelStyle;

// A child window of the status bar that hosts other controls over a panel.
class TdxStatusBarContainerControl : public TcxControl {
  DX_COMPONENT_CLASS(TdxStatusBarContainerControl, TcxControl)
public:
  explicit TdxStatusBarContainerControl(TComponent* AOwner);
  // A linked style is told first and the panel loses its style.
  ~TdxStatusBarContainerControl() override;
  // Null while the control is not linked to a panel style.
  TdxStatusBarContainerPanelStyle* Style() const { return style_; }

protected:
  void Paint() override;
  // The bar and its containers stay out of the tab order; controls placed inside decide for
  // themselves.
  bool MayFocus() override { return false; }
  bool HasScrollBars() override { return false; }

private:
  // The two classes are friends of each other because the link has an end in each, and both ends
  // must change together.
  friend class TdxStatusBarContainerPanelStyle;
  TdxStatusBarContainerPanelStyle* style_ = nullptr;
};

// Shows a container control over the panel, linked in both directions by plain pointers; neither
// may keep its end once the other is gone.
class TdxStatusBarContainerPanelStyle : public TdxStatusBarPanelStyle {
  DX_CLASS_WITH_FACTORY(TdxStatusBarContainerPanelStyle, TdxStatusBarPanelStyle, &Make)
public:
  explicit TdxStatusBarContainerPanelStyle(TdxStatusBarPanel* AOwner);
  ~TdxStatusBarContainerPanelStyle() override;
  bool AlignControl() const { return alignControl_; }
  void SetAlignControl(bool V);
  TdxStatusBarContainerControl* Container() const { return container_; }
  void SetContainer(TdxStatusBarContainerControl* V);

  // Can make the removal of the panel or a change of its style class fail with an exception.
  bool MayBeDeleted() const override;
  // Called by the panel after its flag has changed and before the new layout, so Visible() already
  // gives the new value.
  void PanelVisibleChanged() override;
  void PaintContent(TcxCanvas* ACanvas, const TRect& R, TdxStatusBarPainterClass APainter) override;
  void RestoreDefaults() override;

protected:
  void DoAssign(TdxStatusBarPanelStyle* Source) override;

private:
  friend class TdxStatusBarContainerControl;
  static TObject* Make(TObject* owner);
  bool alignControl_ = true;
  TdxStatusBarContainerControl* container_ = nullptr;
};

// The process-wide registry of panel style classes, made on first use.
TcxRegisteredClasses& StatusBarPanelStyleRegistry();

// ---- panels

class TdxStatusBarPanel : public TCollectionItem {
  DX_CLASS(TdxStatusBarPanel, TCollectionItem)
public:
  explicit TdxStatusBarPanel(TCollection* Collection);
  ~TdxStatusBarPanel() override;

  void Assign(TPersistent* Source) override;
  TdxCustomStatusBar* StatusBar() const;

  TdxStatusBarPanelBevel Bevel() const { return bevel_; }
  void SetBevel(TdxStatusBarPanelBevel V);
  TBiDiMode BiDiMode() const { return biDiMode_; }
  // Clears ParentBiDiMode.
  void SetBiDiMode(TBiDiMode V);
  bool ParentBiDiMode() const { return parentBiDiMode_; }
  void SetParentBiDiMode(bool V);
  // With ParentBiDiMode, takes the status bar's mode.
  void ParentBiDiModeChanged();
  // A panel whose style sizes itself always answers true. When every visible panel is fixed, the
  // last visible one still stretches to fill the bar.
  bool Fixed() const;
  void SetFixed(bool V);
  int32_t MinWidth() const;
  void SetMinWidth(int32_t V);
  bool MinWidthAssigned() const { return minWidthAssigned_; }
  // The effective width without bevel and grip: the assigned one, else 50, or the style's content
  // width if the style allows no sizing.
  int32_t Width() const;
  void SetWidth(int32_t V);
  // Tells a width that was set from the default, also when both are 50; Assign copies only a width
  // that was set.
  bool WidthAssigned() const { return widthAssigned_; }
  const std::string& Text() const { return text_; }
  void SetText(const std::string& V);
  bool Visible() const { return visible_; }
  void SetVisible(bool V);

  TdxStatusBarPanelStyle* PanelStyle() const { return panelStyle_.get(); }
  // Copies V into the present style and does not take it over; with no style here or a null V
  // nothing happens.
  void SetPanelStyle(TdxStatusBarPanelStyle* V);
  TClass PanelStyleClass() const { return panelStyleClass_; }
  // Replaces the style object, so pointers to the old style are invalid afterwards. Setting the
  // present class keeps the object and its settings.
  void SetPanelStyleClass(TClass AClass);
  std::string PanelStyleClassName() const;
  // Looks the name up in the registry, so the class has to be registered before a panel can take
  // it by name.
  void SetPanelStyleClassName(const std::string& Name);

  TNotifyEvent OnClick;
  TNotifyEvent OnDblClick;
  TdxStatusBarDrawPanelEvent OnDrawPanel;
  TNotifyEvent PanelStyleEvents;  // kept for the designer; never called

  virtual void Click();
  virtual void DblClick();
  virtual int32_t GetDefaultMinWidth() const;
  virtual int32_t GetDefaultWidth() const;
  virtual int32_t ViewMinWidth() const;
  virtual int32_t ViewWidth() const;
  // Turns a plain width into the room needed in the layout by adding bevel and grip; applied to
  // minimum and width alike, so their difference is kept.
  virtual void AdjustViewWidth(int32_t& AWidth) const;
  virtual void StyleChanged() { Changed(false); }
  virtual void RestoreDefaults();
  // Raises EdxException when the style may not be deleted now.
  void CheckPanelStyleDeletable() const;
  // The last panel of a bar that shows its size grip: the grip takes room from it.
  bool HoldsSizeGrip() const;
  // Public so styles can report their changes; the collection repaints.
  void PanelChanged(bool AllItems) { Changed(AllItems); }

protected:
  std::string GetDisplayName() override;
  virtual void BuildPanelStyle();
  // Raises instead of freeing when the style refuses, and the panel is then unchanged.
  virtual void FreePanelStyle();

private:
  // The collection calls the protected FreePanelStyle when a panel is about to be deleted.
  friend class TdxStatusBarPanels;
  void SetDefaults();
  // A panel without a style may be sized freely.
  bool StyleAllowsSizing() const { return !panelStyle_ || panelStyle_->AllowsSizing(); }

  TdxStatusBarPanelBevel bevel_ = dxpbLowered;
  TBiDiMode biDiMode_ = bdLeftToRight;
  bool fixed_ = true;
  bool minWidthAssigned_ = false;
  bool widthAssigned_ = false;
  // Keeps the last value even while the style sizes itself, so it takes effect again under a style
  // that allows sizing.
  int32_t minWidth_ = 20;
  std::unique_ptr<TdxStatusBarPanelStyle> panelStyle_;
  // Null means a panel without a style, as one created during loading is at first.
  TClass panelStyleClass_ = nullptr;
  bool parentBiDiMode_ = true;
  std::string text_;
  bool visible_ = true;
  int32_t width_ = 50;
};

class TdxStatusBarPanels : public TCollection {
  DX_CLASS(TdxStatusBarPanels, TCollection)
public:
  explicit TdxStatusBarPanels(TdxCustomStatusBar* AOwner);
  // The cast holds because the collection is constructed with TdxStatusBarPanel as its item class.
  TdxStatusBarPanel* GetItem(int32_t Index) const { return static_cast<TdxStatusBarPanel*>(Items(Index)); }
  TdxStatusBarPanel* AddPanel() { return static_cast<TdxStatusBarPanel*>(Add()); }
  TdxCustomStatusBar* StatusBar() const { return statusBar_; }
  TPersistent* GetOwner() override;
  void NotifyStylesLoaded();

protected:
  // Every change leads to a full relayout, whichever item it came from, since one panel's width
  // can shift all the others.
  void Update(TCollectionItem* Item) override;
  // An exception from a style that refuses deletion leaves here before the inherited call and so
  // stops the deletion.
  void Notify(TCollectionItem* Item, TCollectionNotification Action) override;

private:
  // Not owned: the bar owns this collection.
  TdxCustomStatusBar* statusBar_;
};

// The result of the last layout. It is not kept up to date by itself: after a change Calculate has
// to run again before the lists are used.
class TdxStatusBarViewInfo : public TObject {
  DX_CLASS(TdxStatusBarViewInfo, TObject)
public:
  explicit TdxStatusBarViewInfo(TdxCustomStatusBar* AOwner) : statusBar_(AOwner) {}
  void Calculate(const TRect& Bounds);
  // Bounds must be the content area the panels are painted in; only its left, top and bottom are
  // used, the widths come from the last Calculate.
  TdxStatusBarPanel* PanelAtPoint(const TRect& Bounds, int32_t X, int32_t Y) const;
  // 0 for an index outside the list.
  int32_t Width(int32_t Index) const;
  int32_t WidthCount() const { return int32_t(widths_.size()); }
  // No range check: Index must be below VisiblePanelCount, and it counts visible panels only. With
  // panel 0 hidden, index 0 gives panel 1.
  TdxStatusBarPanel* VisiblePanel(int32_t Index) const { return visiblePanels_[size_t(Index)]; }
  int32_t VisiblePanelCount() const { return int32_t(visiblePanels_.size()); }
  bool GripOverlapped() const { return gripOverlapped_; }

private:
  TdxCustomStatusBar* statusBar_;
  // Panel j is at 2 * j and the separator after it at 2 * j + 1; empty when no panel is visible.
  std::vector<int32_t> widths_;
  bool gripOverlapped_ = false;
  // Plain pointers to panels the collection owns, gathered afresh by each Calculate.
  std::vector<TdxStatusBarPanel*> visiblePanels_;
};

// ---- the control

class TdxCustomStatusBar : public TcxControl {
  DX_COMPONENT_CLASS(TdxCustomStatusBar, TcxControl)
public:
  explicit TdxCustomStatusBar(TComponent* AOwner);
  ~TdxCustomStatusBar() override;

  int32_t BorderWidth() const { return borderWidth_; }
  void SetBorderWidth(int32_t V);
  TCustomImageList* Images() const { return images_; }
  // The list is not owned. Null takes the images away; a change inside the list refreshes the bar.
  void SetImages(TCustomImageList* V);
  TdxStatusBarPaintStyle PaintStyle() const { return paintStyle_; }
  void SetPaintStyle(TdxStatusBarPaintStyle V);
  TdxStatusBarPanels* Panels() const { return panels_.get(); }
  void SetPanels(TdxStatusBarPanels* V);
  bool SizeGrip() const { return sizeGrip_; }
  void SetSizeGrip(bool V);
  // A shared object that the bar does not own; it may be another one after a change of paint
  // style, look and feel or theme, so do not keep it.
  TdxStatusBarPainterClass Painter() const { return painter_; }
  TdxStatusBarViewInfo* ViewInfo() const { return viewInfo_.get(); }
  TNotifyEvent OnHint;

  // Hook for derived bars to replace clDefault text; as it stands the colour goes through
  // unchanged.
  virtual void CorrectTextColor(TColor& /*AColor*/, bool /*AActive*/) {}
  virtual void CalculateLayout();
  virtual TdxStatusBarPanel* AddPanelItem() { return panels_->AddPanel(); }
  virtual bool FireOnHint();
  static TClass DefaultPanelStyleClass();
  virtual TdxStatusBarPainterClass GetPainterClass();
  virtual TdxStatusBarPaintStyle ResolvePaintStyle();
  virtual void UpdatePainter();
  virtual void ApplyPaintStyle();
  // Depends on the form's border, its window state and the bar's position, so the answer can
  // change without any change to the bar. It is asked again for each layout, paint and hit test.
  virtual bool SizeGripShown();
  virtual void RefreshPanels();
  virtual bool AcceptsPanelStyleClass(TClass AClass);
  TdxStatusBarPanel* PanelAtPoint(int32_t X, int32_t Y);
  // A hint action sets the text of the last text panel with AutoHint, unless
  // OnHint takes the hint.
  bool ExecuteAction(TBasicAction* Action) override;
  // Computes the layout without repainting; RefreshPanels does both.
  void Recalculate();
  TRect GetContentBounds();
  TRect ClientBounds();
  // Loading, reading or inside an update (or, with ADestroyingCounts, being
  // destroyed): panel styles then leave the containers and their checks alone.
  bool IsLoadingOrUpdating(bool ADestroyingCounts) const;

protected:
  void Loaded() override;
  void Notification(TComponent* AComponent, TOperation Operation) override;
  void Paint() override;
  void Resize() override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;
  void FontChanged() override;
  bool MayFocus() override { return false; }
  bool HasScrollBars() override { return false; }
  void LookAndFeelChanged(TcxLookAndFeel* Sender, TcxLookAndFeelValues ChangedValues) override;
  void Dispatch(TMessage& Message) override;

private:
  int32_t borderWidth_ = 0;
  // Not owned; cleared through Notification when the list is destroyed first.
  TCustomImageList* images_ = nullptr;
  std::unique_ptr<TChangeLink> imageChangeLink_;
  // Set by UpdatePainter during construction and later replaced, never freed here.
  TdxStatusBarPainterClass painter_ = nullptr;
  TdxStatusBarPaintStyle paintStyle_ = stpsStandard;
  std::unique_ptr<TdxStatusBarPanels> panels_;
  bool sizeGrip_ = true;
  // Result of the last theme query, refreshed by UpdatePainter whenever the paint style is
  // applied, so that GetPainterClass need not ask again.
  bool statusThemeAvailable_ = false;
  std::unique_ptr<TdxThemeChangedNotificator> themeNotificator_;
  std::unique_ptr<TdxStatusBarViewInfo> viewInfo_;
};

// The concrete component for use on a form; it adds its class registration and no behaviour.
class TdxStatusBar : public TdxCustomStatusBar {
  DX_COMPONENT_CLASS(TdxStatusBar, TdxCustomStatusBar)
public:
  explicit TdxStatusBar(TComponent* AOwner) : TdxCustomStatusBar(AOwner) {}
};

// ---- painters

class TdxStatusBarPainter {
public:
  virtual ~TdxStatusBarPainter() = default;
  // Makes a container look like the status bar behind it.
  virtual void PaintContainerBackground(TdxStatusBarContainerPanelStyle* AStyle) const;
  virtual bool GripInsideLastPanel() const { return true; }
  virtual void CorrectTextColor(TdxCustomStatusBar*, TColor&, bool) const {}
  // Widths of the frame on each side, as a rectangle of widths.
  virtual TRect GetFrameWidths(TdxCustomStatusBar* AStatusBar) const;
  // False has the bar draw the grip after the panels, on top of the last one.
  virtual bool PaintsGripBeforePanels() const { return true; }
  // Used for layout and hit testing as well as drawing, so an override changes the last panel's
  // width and the sensitive corner too.
  virtual TSize GetGripSize() const { return {16, 16}; }
  virtual TSize GetGripEdgeSize() const { return {12, 12}; }
  virtual int32_t SeparatorThickness() const { return 2; }
  // The layout asks this one, which gets the bar, so a painter can vary the gap by bar; the
  // default is the plain thickness.
  virtual int32_t GetSeparatorWidth(TdxCustomStatusBar*) const { return SeparatorThickness(); }
  virtual int32_t GetTopBandHeight() const { return 2; }
  // Draws the frame and shrinks R to the content area.
  virtual void PaintFrame(TdxCustomStatusBar* AStatusBar, TcxCanvas* ACanvas, TRect& R) const;
  virtual void PaintNoPanels(TdxCustomStatusBar* AStatusBar, TcxCanvas* ACanvas, TRect R) const;
  virtual void PaintPanel(TdxCustomStatusBar* AStatusBar, TdxStatusBarPanel* APanel, TRect R, TcxCanvas* ACanvas) const;
  // Draws the bevel and shrinks R to the area inside it.
  virtual void PaintBevel(TdxCustomStatusBar*, TdxStatusBarPanelBevel, TRect&, TcxCanvas*) const {}
  virtual void PaintSeparator(TdxCustomStatusBar*, TcxCanvas*, const TRect&) const {}
  virtual void PaintSizeGrip(TdxCustomStatusBar* AStatusBar, TcxCanvas* ACanvas, bool AOverlapped,
                             const TRect& R) const;
  virtual void PaintTopBand(TdxCustomStatusBar* AStatusBar, TcxCanvas* ACanvas, const TRect& R) const;
  // The first step of a style's PaintContent; a painter that leaves it empty lets the frame's
  // background show through.
  virtual void PaintPanelBackground(TdxCustomStatusBar*, TdxStatusBarPanel*, const TRect&, TcxCanvas*) const {}
  virtual TdxStatusBarPanelBevel GetEffectiveBevel(TdxStatusBarPanel* APanel) const;
  virtual TColor GetPanelBackColor(TdxCustomStatusBar* AStatusBar, TdxStatusBarPanel* APanel) const;
  // Lets a painter move the text of a panel; R already has the image and the margins of 2 taken
  // off.
  virtual TRect GetTextRect(TdxCustomStatusBar*, TdxStatusBarPanel*, const TRect& R) const { return R; }
};

class TdxStatusBarStandardPainter : public TdxStatusBarPainter {
public:
  void PaintBevel(TdxCustomStatusBar*, TdxStatusBarPanelBevel ABevel, TRect& R, TcxCanvas* ACanvas) const override;
  void PaintSeparator(TdxCustomStatusBar* AStatusBar, TcxCanvas* ACanvas, const TRect& R) const override;
  void PaintPanelBackground(TdxCustomStatusBar* AStatusBar, TdxStatusBarPanel* APanel, const TRect& R,
                            TcxCanvas* ACanvas) const override;
};

// Takes separators and panel fills from the standard painter and differs in its bevels.
class TdxStatusBarFlatPainter : public TdxStatusBarStandardPainter {
public:
  void PaintBevel(TdxCustomStatusBar*, TdxStatusBarPanelBevel ABevel, TRect& R, TcxCanvas* ACanvas) const override;
};

class TdxStatusBarOffice11Painter : public TdxStatusBarPainter {
public:
  // One unit on each side: a client area of 400 by 20 leaves a content area of 398 by 18.
  // PaintFrame must shrink its rectangle by the same amounts.
  TRect GetFrameWidths(TdxCustomStatusBar*) const override { return {1, 1, 1, 1}; }
  void PaintFrame(TdxCustomStatusBar* AStatusBar, TcxCanvas* ACanvas, TRect& R) const override;
  void PaintBevel(TdxCustomStatusBar*, TdxStatusBarPanelBevel ABevel, TRect& R, TcxCanvas* ACanvas) const override;
  void PaintSizeGrip(TdxCustomStatusBar* AStatusBar, TcxCanvas* ACanvas, bool AOverlapped,
                     const TRect& R) const override;
};

// Draws with the "Status" visual style: theme frame and separators, the theme's
// grip, no bevels and no panel fills. Chosen only while that style opens.
class TdxStatusBarXPPainter : public TdxStatusBarPainter {
public:
  // Only the top has a frame, 2 high by default; panels reach the left, right and bottom edges.
  TRect GetFrameWidths(TdxCustomStatusBar*) const override { return {0, GetTopBandHeight(), 0, 0}; }
  TSize GetGripSize() const override;
  int32_t SeparatorThickness() const override;
  void PaintFrame(TdxCustomStatusBar* AStatusBar, TcxCanvas* ACanvas, TRect& R) const override;
  void PaintSeparator(TdxCustomStatusBar* AStatusBar, TcxCanvas* ACanvas, const TRect& R) const override;
  void PaintSizeGrip(TdxCustomStatusBar* AStatusBar, TcxCanvas* ACanvas, bool AOverlapped,
                     const TRect& R) const override;
};

// These four return the shared instances; callers never delete them, and comparing two pointers
// tells whether two bars use the same painter.
TdxStatusBarPainterClass dxStatusBarStandardPainter();
TdxStatusBarPainterClass dxStatusBarFlatPainter();
TdxStatusBarPainterClass dxStatusBarOffice11Painter();
TdxStatusBarPainterClass dxStatusBarXPPainter();

// Declares the published properties of the status bar classes (once).
void dxStatusBarRegisterProperties();

// The unit's start-up and shut-down (the dxStatusBar row of the bar units).
void dxStatusBarUnitStart();
// Undoes one start. Only the call that matches the first start unregisters the container class and
// frees the style registry.
void dxStatusBarUnitStop();
