/*
 * Handles copying, fallback and change handling for the paint settings of list-view elements. A
 * footer margin reads a setting from its effective paint info: its own, else that of the owner's
 * default group footer, else a constant holding the creation values. Its setters write into that
 * same object, so a change on a margin without its own info lands in the shared default. A new
 * caption or alignment asks the owner to rebuild its groups; the other footer setters ask for a
 * repaint. The registration at the end exposes the footer's settings by name.
 */
#include "shell/LvPaintInfo.h"

#include "platform/classes/typinfo.h"

// ---------------------------------------------------------------- TLvPaintInfoBasic

void TLvPaintInfoBasic::InvalidateOwner(bool update) {
  TLvOwnerListview* owner = OwnerListview();
  // Before the window exists there is nothing to repaint, and the client rectangle is not asked
  // for.
  if (owner && owner->HandleAllocated()) owner->InvalidateRect(owner->ClientRect(), update);
}

// The private settings are written to their fields directly rather than through the setters, so
// copying does not repaint the owner; a caller that needs the new look on screen must invalidate
// it. A source of another class is left to the inherited Assign.
void TLvPaintInfoBasic::Assign(TPersistent* source) {
  auto* from = dynamic_cast<TLvPaintInfoBasic*>(source);
  if (!from) return TLvOwnedPersistent::Assign(source);
  alignment_ = from->alignment_;
  Border = from->Border;
  BorderColor = from->BorderColor;
  captionIndent_ = from->captionIndent_;
  captionLines_ = from->captionLines_;
  CheckFlat = from->CheckFlat;
  CheckIndent = from->CheckIndent;
  CheckSize = from->CheckSize;
  CheckType = from->CheckType;
  imageIndent_ = from->imageIndent_;
  vAlignment_ = from->vAlignment_;
}

// ---------------------------------------------------------------- footer margin

TLvPaintInfoBasic* TCustomLvFooterMargin::EffectivePaintInfo() const {
  // The default footer is asked for its own info, not its effective one, so the lookup ends after
  // one step. The default footer itself has nothing further to fall back to and yields null. The
  // result stays owned by the margin it came from.
  if (paintInfo_) return paintInfo_.get();
  TLvOwnerListview* owner = OwnerListview();
  TLvPaintInfoBaseGroup* defaults = owner ? owner->GroupPaintInfo() : nullptr;
  if (!defaults || defaults->MarginBottom() == this) return nullptr;
  return defaults->MarginBottom()->PaintInfo();
}

void TCustomLvFooterMargin::InvalidateOwnerWindow() const {
  if (TLvOwnerListview* owner = OwnerListview()) owner->InvalidateWindow();
}

void TCustomLvFooterMargin::SetCaption(const std::string& value) {
  if (value == caption_) return;
  caption_ = value;
  // A rebuild rather than a repaint, so that the groups are laid out again with the new caption.
  if (TLvOwnerListview* owner = OwnerListview()) owner->RebuildGroups(true);
}

void TCustomLvFooterMargin::SetImageIndex(int32_t value) {
  if (value == imageIndex_) return;
  imageIndex_ = value;
  InvalidateOwnerWindow();
}

void TCustomLvFooterMargin::SetImageOverlayIndex(int32_t value) {
  if (value == imageOverlayIndex_) return;
  imageOverlayIndex_ = value;
  InvalidateOwnerWindow();
}

namespace {
// Without any paint info the footer reads the creation values.
const TLvPaintInfoBasic& Fallback() {
  // Built on the first call and without an owner; being const, it cannot be changed through a
  // footer's setter.
  static const TLvPaintInfoBasic fallback(nullptr);
  return fallback;
}
}  // namespace

// Generates a getter and a setter that both go through the effective paint info. Without one the
// getter still answers, for instance 4 for CaptionIndent, while the setter drops the value. A
// margin that has no info of its own writes to the owner's default, which changes the other
// footers that fall back to it as well.
#define LV_FOOTER_SETTING(Type, Name)                                                 \
  Type TCustomLvFooterMargin::Name() const {                                          \
    const TLvPaintInfoBasic* info = EffectivePaintInfo();                             \
    return (info ? *info : Fallback()).Name();                                        \
  }                                                                                   \
  void TCustomLvFooterMargin::Set##Name(Type value) {                                 \
    TLvPaintInfoBasic* info = EffectivePaintInfo();                                   \
    if (!info || info->Name() == value) return;                                       \
    info->Set##Name(value);                                                           \
    InvalidateOwnerWindow();                                                          \
  }
LV_FOOTER_SETTING(int32_t, CaptionIndent)
LV_FOOTER_SETTING(int32_t, CaptionLines)
LV_FOOTER_SETTING(int32_t, ImageIndent)
LV_FOOTER_SETTING(TCommonVAlignment, VAlignment)
#undef LV_FOOTER_SETTING

TAlignment TCustomLvFooterMargin::Alignment() const {
  const TLvPaintInfoBasic* info = EffectivePaintInfo();
  return (info ? *info : Fallback()).Alignment();
}

// Kept apart from the macro because a changed alignment rebuilds the groups instead of just
// repainting the window. As there, the value is dropped when no paint info exists.
void TCustomLvFooterMargin::SetAlignment(TAlignment value) {
  TLvPaintInfoBasic* info = EffectivePaintInfo();
  if (!info || info->Alignment() == value) return;
  info->SetAlignment(value);
  if (TLvOwnerListview* owner = OwnerListview()) owner->RebuildGroups(true);
}

void TCustomLvFooterMargin::Assign(TPersistent* source) {
  TLvMargin::Assign(source);
  // Of the fields declared in this class only the caption is taken over; the image indices and the
  // margin's own paint info stay as they are. The caption goes straight into its field, so this
  // line starts no rebuild.
  if (auto* from = dynamic_cast<TCustomLvFooterMargin*>(source)) caption_ = from->caption_;
}

// ---------------------------------------------------------------- TLvPaintInfoBaseGroup

TLvPaintInfoBaseGroup::TLvPaintInfoBaseGroup(TLvOwnerListview* owner)
    : TLvPaintInfoBasic(owner), bottom_(owner), left_(owner), right_(owner), top_(owner) {}

// A source that is a plain TLvPaintInfoBasic still hands over the basic settings; the band, glyph
// and margin settings then keep their values.
void TLvPaintInfoBaseGroup::Assign(TPersistent* source) {
  TLvPaintInfoBasic::Assign(source);
  auto* from = dynamic_cast<TLvPaintInfoBaseGroup*>(source);
  if (!from) return;
  BandBlended = from->BandBlended;
  BandColor = from->BandColor;
  BandColorFade = from->BandColorFade;
  BandEnabled = from->BandEnabled;
  BandFullWidth = from->BandFullWidth;
  BandIndent = from->BandIndent;
  BandLength = from->BandLength;
  BandMargin = from->BandMargin;
  BandRadius = from->BandRadius;
  BandThickness = from->BandThickness;
  Expandable = from->Expandable;
  ExpandImageIndent = from->ExpandImageIndent;
  // The margins are members, so their contents are copied in place and pointers obtained from
  // MarginBottom and its siblings stay valid.
  bottom_.Assign(&from->bottom_);
  left_.Assign(&from->left_);
  right_.Assign(&from->right_);
  top_.Assign(&from->top_);
}

// The model data is a second base beside TLvPaintInfoBasic, not derived from it, so only a
// run-time cast across the object can find it.
TLvPaintInfoModelData* LvModelData(TLvPaintInfoBasic* info) { return dynamic_cast<TLvPaintInfoModelData*>(info); }

// ---------------------------------------------------------------- published properties

void RegisterLvPaintInfoProperties() {
  using F = TLvFooterMargin;
  DefineEnumType<TAlignment>("TAlignment", {"taLeftJustify", "taRightJustify", "taCenter"});
  // The names stand in the order of the enumerators, so cvaCenter, whose value is 2, comes third.
  // Keep both lists in step.
  DefineEnumType<TCommonVAlignment>("TCommonVAlignment", {"cvaTop", "cvaBottom", "cvaCenter"});
  Published<F>()
      .Enum("Alignment", &F::Alignment, &F::SetAlignment, taLeftJustify)
      .Str("Caption", &F::Caption, &F::SetCaption)
      .Int("CaptionIndent", &F::CaptionIndent, &F::SetCaptionIndent, 2)
      .Int("CaptionLines", &F::CaptionLines, &F::SetCaptionLines, 1)
      .Int("ImageIndent", &F::ImageIndent, &F::SetImageIndent, 2)
      .Int("ImageIndex", &F::ImageIndex, &F::SetImageIndex, -1)
      .Int("ImageOverlayIndex", &F::ImageOverlayIndex, &F::SetImageOverlayIndex, -1)
      .Enum("VAlignment", &F::VAlignment, &F::SetVAlignment, cvaCenter);
}
