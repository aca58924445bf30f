/*
 * Holds an item's styles in slots and turns style notices into at most one drawing or structure
 * event. A notice arrives through StyleValuesChanged or StyleDestroying, reaches UpdateSnapshot
 * for the slots concerned, and goes through Report to OnChanged. Report and the update lock share
 * lockCount_ and pending_, so several slots changing under one lock give a single event. The
 * object is attached once to each style, however many slots hold it.
 */
#include "ui/bars/manager/dxBarItemStylesData.h"

#include "platform/rtl/scopeexit.h"
#include "platform/vcl/graphics.h"

namespace {

// The longest font name a snapshot keeps.
constexpr size_t kSnapshotFontNameLength = 124;

// A value counts as changed when either side has it and, when both have it,
// the two differ.
bool ValueChanged(bool AOldHas, bool ANewHas, bool ADiffers) {
  // Gaining or losing a value counts even if the colours happen to be equal; ADiffers matters only
  // when both sides have the value.
  if (!AOldHas && !ANewHas) return false;
  return !(AOldHas && ANewHas) || ADiffers;
}

}  // namespace

TdxBarItemStylesData::TdxBarItemStylesData(TPersistent* AOwner, int32_t ACount)
    : TcxInterfacedPersistent(AOwner), slots_(size_t(ACount > 0 ? ACount : 0)) {}

TdxBarItemStylesData::~TdxBarItemStylesData() {
  // Set before the slots are cleared: SetStyle still detaches from each style, while
  // UpdateSnapshot returns at once and OnChanged is not called during destruction.
  destroying_ = true;
  for (int32_t i = 0; i < Count(); ++i) SetStyle(i, nullptr);
}

TcxStyle* TdxBarItemStylesData::GetStyle(int32_t AIndex) const {
  return AIndex >= 0 && AIndex < Count() ? slots_[size_t(AIndex)].Style : nullptr;
}

// Compares addresses only, so it also works for a style that is being destroyed.
int32_t TdxBarItemStylesData::SlotsHolding(const TcxCustomStyle* AStyle) const {
  int32_t n = 0;
  for (const TSlot& slot : slots_)
    if (slot.Listened && slot.Listened == AStyle) ++n;
  return n;
}

void TdxBarItemStylesData::SetStyle(int32_t AIndex, TcxStyle* AStyle) {
  if (AIndex < 0 || AIndex >= Count()) return;
  TSlot& slot = slots_[size_t(AIndex)];
  if (slot.Style == AStyle) return;
  TcxCustomStyle* old = slot.Listened;
  slot.Style = AStyle;
  slot.Listened = AStyle;
  // Counted after the slot has changed. If slots 0 and 1 hold the same style, clearing slot 0
  // leaves a count of 1 and the listener stays; clearing slot 1 gives 0 and detaches it.
  if (old && SlotsHolding(old) == 0) old->DetachUser(this);
  // A count of 1 means that this slot is the first to hold the style; a second slot gives 2 and
  // does not attach again.
  if (slot.Listened && SlotsHolding(slot.Listened) == 1) slot.Listened->AttachUser(this);
  UpdateSnapshot(slot);
}

void TdxBarItemStylesData::UpdateSnapshot(TSlot& ASlot) {
  if (destroying_) return;
  TSnapshot& old = ASlot.Snapshot;
  const TcxStyle* style = ASlot.Style;
  const TcxStyleValues now = style ? style->AssignedValues() : 0;
  auto has = [](TcxStyleValues AValues, TcxStyleValue AValue) { return (AValues & StyleValueBit(AValue)) != 0; };
  TFont* font = style ? style->Font() : nullptr;
  // Cut before the comparison, as the snapshot holds the cut name; otherwise a name of 130
  // characters would look changed at every notice.
  const std::string fontName = font ? font->Name().substr(0, kSnapshotFontNameLength) : std::string();

  // All three comparisons must come before the snapshot is overwritten below. Colours are compared
  // as RGB, so a system colour replaced by its equal literal reports nothing.
  const bool colorChanged =
      ValueChanged(has(old.AssignedValues, svColor), has(now, svColor),
                   style && ColorToRGB(old.Color) != ColorToRGB(style->Color()));
  const bool textColorChanged =
      ValueChanged(has(old.AssignedValues, svTextColor), has(now, svTextColor),
                   style && ColorToRGB(old.TextColor) != ColorToRGB(style->TextColor()));
  const bool fontChanged =
      ValueChanged(has(old.AssignedValues, svFont), has(now, svFont),
                   font && (old.FontHeight != font->Height() || old.FontOrientation != font->Orientation() ||
                            old.FontPitch != uint8_t(font->Pitch()) || old.FontStyle != font->Style().Bits() ||
                            old.FontCharset != font->Charset() || old.FontName != fontName));

  old.AssignedValues = now;
  old.Color = style ? style->Color() : clDefault;
  old.TextColor = style ? style->TextColor() : clDefault;
  old.FontHeight = font ? font->Height() : 0;
  old.FontOrientation = font ? font->Orientation() : 0;
  old.FontPitch = font ? uint8_t(font->Pitch()) : 0;
  old.FontStyle = font ? font->Style().Bits() : 0;
  old.FontCharset = font ? font->Charset() : 0;
  old.FontName = fontName;

  if (fontChanged)
    Report(sckStructure);
  else if (colorChanged || textColorChanged)
    Report(sckDrawing);
}

void TdxBarItemStylesData::Report(TdxBarItemStyleChangeKind AKind) {
  if (lockCount_ > 0) {
    // A structural change wins over a drawing one.
    if (AKind != pending_ && (pending_ == sckNone || pending_ == sckDrawing)) pending_ = AKind;
    return;
  }
  if (OnChanged) OnChanged(AKind);
}

void TdxBarItemStylesData::BeginUpdate() {
  // Only the outermost lock resets pending_; a nested one would lose what was already collected.
  if (lockCount_++ == 0) pending_ = sckNone;
}

void TdxBarItemStylesData::EndUpdate() {
  if (lockCount_ == 0 || --lockCount_ > 0) return;
  // Taken and reset before the call, with the lock already released, so a handler can open an
  // update of its own.
  const TdxBarItemStyleChangeKind kind = pending_;
  pending_ = sckNone;
  if (kind != sckNone && OnChanged) OnChanged(kind);
}

void TdxBarItemStylesData::StyleChanged(TcxStyle* AStyle) {
  BeginUpdate();
  TScopeExit unlock([this] { EndUpdate(); });
  for (TSlot& slot : slots_)
    if (AStyle && slot.Style == AStyle) UpdateSnapshot(slot);
}

void TdxBarItemStylesData::StyleRemoved(TcxCustomStyle* AStyle) {
  BeginUpdate();
  TScopeExit unlock([this] { EndUpdate(); });
  // Matches on Listened, and SetStyle with null then reads nothing from the dying style.
  for (int32_t i = 0; i < Count(); ++i)
    if (AStyle && slots_[size_t(i)].Listened == AStyle) SetStyle(i, nullptr);
}

void TdxBarItemStylesData::StyleValuesChanged(TcxCustomStyle* Sender) {
  for (TSlot& slot : slots_)
    if (Sender && slot.Listened == Sender) {
      // One call is enough, since StyleChanged visits every slot with this style.
      StyleChanged(slot.Style);
      return;
    }
}
