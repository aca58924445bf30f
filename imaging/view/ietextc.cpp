// TIETextControl's buffers and editing (keys, mouse, formats, clipboard),
// TIEEdit, and the unit's start-up. Drawing is in ietextcpaint.cpp.
#include "imaging/view/ietextc.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "imaging/core/iedrawing.h"
#include "imaging/core/ieinit.h"
#include "imaging/core/ieview.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/text.h"
#include "platform/vcl/dialogs.h"
#include "platform/win/winuser.h"

namespace {

// Zero until IETextControlInitialize has registered the format. While it is zero, copying puts
// plain text alone on the clipboard and pasting reads plain text.
uint32_t g_textMemoFormat = 0;

// The per-character arrays are indexed and counted in 32 bits; one entry
// more than the text is kept for the end of the text.
constexpr size_t kMaxTextLength = size_t(std::numeric_limits<int32_t>::max()) - 1;

constexpr uint8_t kStyleBits[] = {1, 2, 4, 8};  // bold, italic, underline, strike-out

}  // namespace

// ---------------------------------------------------------------- TIETextFormat
int32_t TIETextFormat::GetI32(size_t at) const {
  // Put together byte by byte, low byte first, so the offset needs no alignment and the record
  // reads the same on any processor.
  return int32_t(uint32_t(bytes_[at]) | uint32_t(bytes_[at + 1]) << 8 | uint32_t(bytes_[at + 2]) << 16 |
                 uint32_t(bytes_[at + 3]) << 24);
}

// The inverse of GetI32. The shifts run on the unsigned value, so negative heights keep their
// two's complement form: -13 is stored as F3 FF FF FF.
void TIETextFormat::SetI32(size_t at, int32_t v) {
  const auto u = uint32_t(v);
  for (size_t i = 0; i < 4; ++i) bytes_[at + i] = uint8_t(u >> (8 * i));
}

std::string TIETextFormat::FontName() const { return std::string(reinterpret_cast<const char*>(&bytes_[5]), bytes_[4]); }

// The name is a length byte at offset 4 and up to 255 bytes after it; longer names are cut. The
// whole field is zeroed first because SameFormat compares raw bytes: the tail of an earlier,
// longer name would make two equal formats look different.
void TIETextFormat::SetFontName(const std::string& name) {
  const size_t n = std::min<size_t>(name.size(), 255);
  std::fill(bytes_.begin() + 4, bytes_.begin() + 260, 0);
  bytes_[4] = uint8_t(n);
  std::memcpy(&bytes_[5], name.data(), n);
}

TFontStyles TIETextFormat::Styles() const { return TFontStyles::FromBits(FontStyle() & 0x0F); }

void TIETextFormat::SetStyles(TFontStyles s) { SetFontStyle(uint8_t(s.Bits() & 0x0F)); }

// Compares from the name's length byte to the end of the record. The four bytes before it do not
// count, so records that differ there alone are the same format.
bool TIETextFormat::SameFormat(const TIETextFormat& other) const {
  return std::memcmp(&bytes_[4], &other.bytes_[4], kSize - 4) == 0;
}

// The caller must have checked that kSize bytes can be read at p; IEParseTextMemoBlock does so for
// the whole block before its loop. Copying the bytes means p needs no alignment.
TIETextFormat TIETextFormat::FromBytes(const uint8_t* p) {
  TIETextFormat f;
  std::memcpy(f.bytes_.data(), p, kSize);
  return f;
}

// The block is the text, a zero byte, then one format record per character. Two characters need 2
// + 1 + 560 = 563 bytes: with 563 the division gives 560 / 280 = 2 and passes, with 562 it gives 1
// and the block is refused. Extra bytes at the end are accepted, since a global memory block can
// be larger than what was asked for. On failure both outputs are empty.
bool IEParseTextMemoBlock(const uint8_t* data, size_t size, std::string& chars, std::vector<TIETextFormat>& formats) {
  chars.clear();
  formats.clear();
  if (!data) return false;
  const void* zero = std::memchr(data, 0, size);
  if (!zero) return false;
  const size_t n = size_t(static_cast<const uint8_t*>(zero) - data);
  // n + 1 + 280 n bytes, compared without overflowing.
  if ((size - n - 1) / TIETextFormat::kSize < n) return false;
  chars.assign(reinterpret_cast<const char*>(data), n);
  formats.reserve(n);
  for (size_t i = 0; i < n; ++i) formats.push_back(TIETextFormat::FromBytes(data + n + 1 + i * TIETextFormat::kSize));
  return true;
}

// ---------------------------------------------------------------- construction
TIETextControl::TIETextControl(TComponent* AOwner)
    : TCustomControl(AOwner),
      font_(std::make_unique<TFont>()),
      textBrush_(std::make_unique<TBrush>()),
      borderPen_(std::make_unique<TPen>()),
      boxBrush_(std::make_unique<TBrush>()),
      work_(std::make_unique<TBitmap>()) {
  if (AOwner) SetCursor(crIBeam);
  TControlStyle cs = ControlStyle();
  cs.Include(csOpaque);
  SetControlStyle(cs);
  SetTabStop(true);
  work_->SetPixelFormat(pf24bit);
  textBrush_->SetStyle(bsClear);
  // Must follow the brush set-up above, because the default format copies the brush's colour and
  // style.
  currentFormat_ = FormatFromDefaults();
  // Even an empty text gets one cache entry, so the caret's position can be looked up before a
  // text is set.
  ResizeCaches();
}

TIETextControl::~TIETextControl() {
  // A message queue has a single caret, so it is destroyed only when this control made it and
  // still holds it.
  if (caretMade_) win::DestroyCaret();
}

void TIETextControl::CreateParams(TCreateParams& Params) {
  TCustomControl::CreateParams(Params);
  // Without these class styles the system does not invalidate the whole window on a resize; the
  // WM_SIZE case in Dispatch calls Update instead.
  Params.WindowClassStyle &= ~(win::CS_HREDRAW | win::CS_VREDRAW);
}

// Takes over the arrays but leaves the caret, the selection and the caches as they were, sized for
// the old text. InitFromText has to run before editing or hit testing. The length is measured up
// to the first zero byte because InitFromText cuts the text there.
void TIETextControl::SetBuffers(TIETextBuffers&& buffers) {
  // Refused before anything is taken, so the owner keeps what it offered.
  if (std::min(buffers.Text.find('\0'), buffers.Text.size()) > kMaxTextLength)
    throw EArgumentOutOfRangeException("The text is too long for the text control");
  text_ = std::move(buffers.Text);
  charFormats_ = std::move(buffers.CharFormats);
  formats_ = std::move(buffers.Formats);
}

// The members are cleared explicitly because a moved-from string or vector may hold anything. The
// caches are then cut to the single end-of-text entry, so the control stays usable as an empty
// one.
TIETextBuffers TIETextControl::TakeBuffers() {
  TIETextBuffers b{std::move(text_), std::move(charFormats_), std::move(formats_)};
  text_.clear();
  charFormats_.clear();
  formats_.clear();
  caretIndex_ = selStart_ = selEnd_ = 0;
  ResizeCaches();
  return b;
}

TIETextFormat TIETextControl::FormatFromDefaults() const {
  TIETextFormat f;
  f.SetFontName(Utf8ToCodePage(font_->Name()));
  f.SetFontHeight(font_->Height());
  f.SetStyles(font_->Style());
  f.SetFontColor(font_->Color());
  f.SetBackColor(textBrush_->Color());
  f.SetBrushStyle(textBrush_->Style());
  f.SetAlign(alignment_);
  return f;
}

// An index outside the text, or a format number outside the table, falls back to format 0, and an
// empty table to the current format. The reference may point into formats_, which FindOrAddFormat
// can reallocate, so code that goes on to assign formats copies the record first.
const TIETextFormat& TIETextControl::FormatOf(int32_t index) const {
  int32_t f = index >= 0 && size_t(index) < charFormats_.size() ? charFormats_[size_t(index)] : 0;
  if (f < 0 || size_t(f) >= formats_.size()) f = 0;
  return formats_.empty() ? currentFormat_ : formats_[size_t(f)];
}

void TIETextControl::InitFromText() {
  selStart_ = selEnd_ = 0;
  caretIndex_ = 0;
  const size_t zero = text_.find('\0');
  if (zero != std::string::npos) text_.resize(zero);

  // A short index array (or none) gets format 0 for the characters it lacks.
  charFormats_.resize(text_.size(), 0);
  // Text that comes without formats gets one default record, number 0. Its use count is the text's
  // length, which keeps RemoveEmptyFormats from dropping it. An empty text gets no record; the
  // first InsertChar adds one.
  if (formats_.empty() && !text_.empty()) {
    TIETextFormat f = FormatFromDefaults();
    f.SetUseCount(TextLength());
    formats_.push_back(f);
  }
  ResizeCaches();
  currentFormat_ = FormatFromDefaults();
  DrawBackground();
}

// Goes from the last record to the first, so an erase does not move records still to be looked at.
// Characters that refer to later records are renumbered: when record 1 of three goes, format
// number 2 becomes 1. It trusts the use counts, so code that changes charFormats_ has to keep them
// right.
void TIETextControl::RemoveEmptyFormats() {
  for (int32_t i = int32_t(formats_.size()) - 1; i >= 0; --i) {
    if (formats_[size_t(i)].UseCount() != 0) continue;
    formats_.erase(formats_.begin() + i);
    for (int32_t& f : charFormats_)
      if (f > i) --f;
  }
}

// One entry per character plus one for the position after the last, where the caret can stand. A
// coordinate of -1 means not laid out yet; 0 would be a real position.
void TIETextControl::ResizeCaches() {
  const size_t n = text_.size() + 1;
  charHeights_.assign(n, 0);
  charWidths_.assign(n, 0);
  charLeading_.assign(n, 0);
  charDescent_.assign(n, 0);
  charX_.assign(n, -1);
  charY_.assign(n, -1);
}

// Entries before `from` keep their layout. A negative `from` clears everything.
void TIETextControl::ClearCaches(int32_t from) {
  for (size_t i = size_t(std::max(from, 0)); i < charX_.size(); ++i) {
    charHeights_[i] = charWidths_[i] = 0;
    charLeading_[i] = charDescent_[i] = 0;
    charX_[i] = charY_[i] = -1;
  }
}

void TIETextControl::Update() {
  ClearCaches(0);
  Invalidate();
}

void TIETextControl::SetFixedFont(bool v) {
  fixedFont_ = v;
  Update();
}

void TIETextControl::SetCaretIndex(int32_t v) { caretIndex_ = std::clamp(v, 0, TextLength()); }

// Accepts the ends in either order and cuts them to the text: (7, 2) on five characters selects
// 2..5, the end being exclusive.
void TIETextControl::SetSelection(int32_t start, int32_t end) {
  selStart_ = std::clamp(std::min(start, end), 0, TextLength());
  selEnd_ = std::clamp(std::max(start, end), 0, TextLength());
}

// ---------------------------------------------------------------- inserting and deleting
int32_t TIETextControl::FindOrAddFormat(const TIETextFormat& f) {
  for (size_t i = 0; i < formats_.size(); ++i)
    if (formats_[i].SameFormat(f)) return int32_t(i);
  // The copy starts with a use count of 0, since f may carry one of its own; InsertChar and
  // AssignFormat then add one for the character they place. Adding a record can move the table, so
  // references into it do not survive this call.
  TIETextFormat copy = f;
  copy.SetUseCount(0);
  formats_.push_back(copy);
  return int32_t(formats_.size() - 1);
}

// Inserts at the caret in the current format and moves the caret past the new character. False
// means the text is at its maximum length and nothing was changed. The selection is left alone, so
// callers delete it first.
bool TIETextControl::InsertChar(uint8_t c) {
  if (text_.size() >= kMaxTextLength) return false;
  const auto at = size_t(caretIndex_);
  const int32_t f = FindOrAddFormat(currentFormat_);
  formats_[size_t(f)].SetUseCount(formats_[size_t(f)].UseCount() + 1);
  text_.insert(at, 1, char(c));
  charFormats_.insert(charFormats_.begin() + std::ptrdiff_t(at), f);
  // The caches run parallel to the text and must grow at the same place, or text_.size() + 1
  // entries would no longer hold. From the caret on the values are stale anyway, and are reset
  // below.
  for (auto* v : {&charHeights_, &charWidths_}) v->insert(v->begin() + std::ptrdiff_t(at), 0);
  for (auto* v : {&charLeading_, &charDescent_}) v->insert(v->begin() + std::ptrdiff_t(at), 0);
  for (auto* v : {&charX_, &charY_}) v->insert(v->begin() + std::ptrdiff_t(at), -1);
  ClearCaches(caretIndex_);
  ++caretIndex_;
  return true;
}

// An index outside the text is ignored, which lets Delete and overwriting run at the end of the
// text. The format record stays in the table even when its count reaches 0, so other characters'
// format numbers remain valid. The caret is only pulled back when it lies past the new end;
// otherwise placing it is up to the caller.
void TIETextControl::DeleteChar(int32_t i) {
  if (i < 0 || i >= TextLength()) return;
  const auto at = size_t(i);
  int32_t f = charFormats_[at];
  if (f >= 0 && size_t(f) < formats_.size()) {
    TIETextFormat& r = formats_[size_t(f)];
    r.SetUseCount(std::max(r.UseCount() - 1, 0));
  }
  text_.erase(at, 1);
  charFormats_.erase(charFormats_.begin() + std::ptrdiff_t(at));
  for (auto* v : {&charHeights_, &charWidths_}) v->erase(v->begin() + std::ptrdiff_t(at));
  for (auto* v : {&charLeading_, &charDescent_}) v->erase(v->begin() + std::ptrdiff_t(at));
  for (auto* v : {&charX_, &charY_}) v->erase(v->begin() + std::ptrdiff_t(at));
  ClearCaches(i);
  if (caretIndex_ > TextLength()) caretIndex_ = TextLength();
}

void TIETextControl::DeleteSelection() {
  if (selStart_ == selEnd_) return;
  // Backwards, so that a deletion does not shift the characters still to be deleted.
  for (int32_t i = selEnd_ - 1; i >= selStart_; --i) DeleteChar(i);
  caretIndex_ = selStart_;
  selStart_ = selEnd_ = 0;
}

// ---------------------------------------------------------------- formats over the selection
void TIETextControl::AssignFormat(int32_t i, const TIETextFormat& f) {
  // The index must lie within the text. If f equals the character's present format, the count goes
  // down and up again on the same record.
  const auto at = size_t(i);
  const int32_t old = charFormats_[at];
  if (old >= 0 && size_t(old) < formats_.size())
    formats_[size_t(old)].SetUseCount(std::max(formats_[size_t(old)].UseCount() - 1, 0));
  const int32_t n = FindOrAddFormat(f);
  formats_[size_t(n)].SetUseCount(formats_[size_t(n)].UseCount() + 1);
  charFormats_[at] = n;
}

// The change is applied to a copy of each character's format, never to the shared record, because
// characters outside the selection may use that record too. Attributes the callback does not touch
// keep their differences along the selection. The current format changes as well, even with
// nothing selected, so that text typed next follows.
void TIETextControl::ChangeSelectionFormat(const std::function<void(TIETextFormat&)>& change) {
  for (int32_t i = selStart_; i < selEnd_; ++i) {
    TIETextFormat f = FormatOf(i);
    change(f);
    AssignFormat(i, f);
  }
  if (selStart_ < selEnd_) ClearCaches(selStart_);
  change(currentFormat_);
}

void TIETextControl::ToggleStyle(uint8_t bit) {
  if (selStart_ == selEnd_) {
    currentFormat_.SetFontStyle(currentFormat_.FontStyle() ^ bit);
    return;
  }
  // The first selected character decides for all of them: with bold followed by plain, both become
  // plain instead of swapping styles.
  const bool set = (FormatOf(selStart_).FontStyle() & bit) != 0;
  ChangeSelectionFormat([&](TIETextFormat& f) {
    f.SetFontStyle(set ? uint8_t(f.FontStyle() & ~bit) : uint8_t(f.FontStyle() | bit));
  });
}

void TIETextControl::SetParagraphAlign(uint8_t align) {
  int32_t start = caretIndex_;
  while (start > 0 && text_[size_t(start - 1)] != '\n') --start;
  int32_t end = caretIndex_;  // the paragraph's byte 10 belongs to it: lines take their alignment from their last character
  while (end < TextLength() && text_[size_t(end)] != '\n') ++end;
  // One past the byte 10, unless the text ends first. In "ab\ncd" with the caret at 1, start is 0
  // and end goes from 2 to 3, so characters 0 to 2 are aligned and "cd" is not.
  end = std::min(end + 1, TextLength());
  for (int32_t i = start; i < end; ++i) {
    TIETextFormat f = FormatOf(i);
    f.SetAlign(align);
    AssignFormat(i, f);
  }
  ClearCaches(start);
  currentFormat_.SetAlign(align);
}

// ---------------------------------------------------------------- caret and selection
void TIETextControl::ExtendSelection(int32_t oldIndex, int32_t newIndex) {
  // With nothing selected, the selection runs between the old and new caret. Otherwise the edge
  // the caret was on follows it: with 3..6 selected, moving from 6 to 4 gives 3..4, and moving
  // from 3 to 5 gives 5..6.
  if (selStart_ == selEnd_) {
    selStart_ = oldIndex;
    selEnd_ = newIndex;
  } else if (oldIndex < newIndex) {
    if (selEnd_ < newIndex) selEnd_ = newIndex;
    else selStart_ = newIndex;
  } else {
    if (newIndex < selStart_) selStart_ = newIndex;
    else selEnd_ = newIndex;
  }
  if (selStart_ > selEnd_) std::swap(selStart_, selEnd_);
}

void TIETextControl::FormatFromCaret() {
  if (caretIndex_ > 0) {
    const TIETextFormat& f = FormatOf(caretIndex_ - 1);
    // The use count belongs to the records in the table, so the current format keeps its own. At
    // the start of the text there is no character before the caret, and the format stays as it is.
    const int32_t use = currentFormat_.UseCount();
    currentFormat_ = f;
    currentFormat_.SetUseCount(use);
  }
}

// The position nearest x among those on the line whose top is lineTop.
int32_t TIETextControl::NearestOnLine(int32_t lineTop, int32_t x) const {
  // Positions without a layout are skipped, and on a tie the lower index wins. The result is -1
  // when no position lies on that line.
  int32_t best = -1, bestDist = 0;
  for (int32_t i = 0; i <= TextLength(); ++i) {
    if (charY_[size_t(i)] != lineTop || charX_[size_t(i)] < 0) continue;
    const int32_t d = std::abs(charX_[size_t(i)] - x);
    if (best < 0 || d < bestDist) best = i, bestDist = d;
  }
  return best;
}

int32_t TIETextControl::IndexFromPoint(int32_t x, int32_t y) const {
  const int32_t n = TextLength();
  // The first position on a line below the point; one back is the point's line.
  int32_t i = 0;
  while (i <= n && charY_[size_t(i)] <= y) ++i;
  // The scan relies on line tops not decreasing along the text. A point above the first line gives
  // -1 here and ends as index 0. From the line's last position the loop below then walks left:
  // with positions at 0, 8 and 16 and x = 10, it leaves 16 because 10 < 15 and stops at 8 because
  // 10 is not below 7.
  if (i <= n) --i;
  if (i > n) i = n;
  if (i < 0) return 0;
  while (i > 0 && charY_[size_t(i - 1)] == charY_[size_t(i)] && x < charX_[size_t(i)] - 1) --i;
  return i;
}

void TIETextControl::MoveCaret(win::WORD key, TShiftState shift) {
  const int32_t old = caretIndex_, n = TextLength();
  const bool ctrl = shift.Contains(ssCtrl);
  // Read from the layout caches. A negative value means the caret's line has not been laid out,
  // and then Home, End, Up and Down without Ctrl leave the caret where it is.
  const int32_t lineTop = charY_[size_t(caretIndex_)];
  auto lineEdge = [&](bool last) {
    int32_t i = caretIndex_;
    if (lineTop < 0) return i;
    if (last) {
      while (i < n && charY_[size_t(i + 1)] == lineTop) ++i;
    } else {
      while (i > 0 && charY_[size_t(i - 1)] == lineTop) --i;
    }
    return i;
  };
  switch (key) {
    case win::VK_END: caretIndex_ = ctrl ? n : lineEdge(true); break;
    case win::VK_HOME: caretIndex_ = ctrl ? 0 : lineEdge(false); break;
    case win::VK_LEFT:
      if (ctrl) {
        // Bytes up to 32 separate words. The casts matter: a plain char may be signed, and letters
        // above 127 would then count as separators. From the end of "ab cd" the caret goes to 3,
        // the start of "cd".
        int32_t i = caretIndex_;
        while (i > 0 && uint8_t(text_[size_t(i - 1)]) <= 32) --i;
        while (i > 0 && uint8_t(text_[size_t(i - 1)]) > 32) --i;
        caretIndex_ = std::clamp(i, 0, std::max(n - 1, 0));
      } else if (caretIndex_ > 0) {
        --caretIndex_;
      }
      break;
    case win::VK_RIGHT:
      if (ctrl) {
        int32_t i = caretIndex_;
        while (i < n && uint8_t(text_[size_t(i)]) < 33) ++i;
        while (i < n && uint8_t(text_[size_t(i)]) > 32) ++i;
        caretIndex_ = std::clamp(i, 0, std::max(n - 1, 0));
      } else if (caretIndex_ < n) {
        ++caretIndex_;
      }
      break;
    case win::VK_UP:
    case win::VK_DOWN: {
      if (lineTop < 0) break;
      // The nearest line top above or below the caret's.
      int32_t target = -1;
      // Up looks for the largest top above the caret's line and Down for the smallest below it:
      // with tops 0, 16 and 32 and the caret on 16, they find 0 and 32.
      for (int32_t i = 0; i <= n; ++i) {
        const int32_t t = charY_[size_t(i)];
        if (t < 0) continue;
        if (key == win::VK_UP && t < lineTop && t > target) target = t;
        if (key == win::VK_DOWN && t > lineTop && (target < 0 || t < target)) target = t;
      }
      if (target >= 0) {
        const int32_t i = NearestOnLine(target, caretX_);
        if (i >= 0) caretIndex_ = i;
      }
      break;
    }
  }
  // Only a real move picks up the neighbouring format, so a style switched on without a selection
  // survives a key that leaves the caret in place.
  if (caretIndex_ != old) FormatFromCaret();
  if (shift.Contains(ssShift)) {
    if (caretIndex_ != old) ExtendSelection(old, caretIndex_);
  } else {
    selStart_ = selEnd_ = 0;
  }
  // The layout does not depend on the caret or the selection: the caches stay
  // valid, so keys and drags that come before the next paint still find lines.
  Invalidate();
}

void TIETextControl::SelectWord() {
  if (text_.empty()) return;
  int32_t s = caretIndex_, e = caretIndex_;
  while (s > 0 && uint8_t(text_[size_t(s - 1)]) > 32) --s;
  while (e < TextLength() && uint8_t(text_[size_t(e)]) > 32) ++e;
  // The caret stands between separators, so there is no word and the selection stays as it was.
  if (s == e) return;
  selStart_ = s;
  selEnd_ = e;
  caretIndex_ = e;
  const int32_t use = currentFormat_.UseCount();
  currentFormat_ = FormatOf(e - 1);
  currentFormat_.SetUseCount(use);
  Invalidate();
}

// ---------------------------------------------------------------- keyboard
void TIETextControl::KeyDown(win::WORD& Key, TShiftState Shift) {
  // Shift states can also hold mouse buttons; they are masked out, or a shortcut would not match
  // while a button is held.
  const TShiftState keys = Shift * TShiftState{ssShift, ssCtrl, ssAlt};
  const TShortCut sc = ShortCut(Key, keys);
  auto is = [&](TIEEditShortcut s) { return IEEditShortcuts[s] != scNone && IEEditShortcuts[s] == sc; };
  const bool ctrl = keys.Contains(ssCtrl), shift = keys.Contains(ssShift);
  switch (Key) {
    case win::VK_BACK:
      if (selStart_ != selEnd_) {
        DeleteSelection();
      } else if (caretIndex_ > 0) {
        // Moved first, because DeleteChar does not move a caret that still lies within the text.
        --caretIndex_;
        DeleteChar(caretIndex_);
      }
      Update();
      break;
    case win::VK_RETURN:
      DeleteSelection();
      // The line break is inserted here and not in KeyPress, which drops the carriage return as a
      // control character; otherwise Enter could insert twice.
      InsertChar(10);
      Update();
      break;
    case win::VK_END: case win::VK_HOME: case win::VK_LEFT: case win::VK_RIGHT: case win::VK_UP: case win::VK_DOWN:
      MoveCaret(Key, keys);
      break;
    case win::VK_INSERT:
      insertMode_ = !insertMode_;
      break;
    case win::VK_DELETE:
      if (selStart_ != selEnd_) DeleteSelection();
      else DeleteChar(caretIndex_);
      Update();
      break;
    case win::VK_F1:
    case win::VK_F2:
      if (shift && !ctrl) {
        const bool larger = Key == win::VK_F2;
        ChangeSelectionFormat([larger](TIETextFormat& f) {
          const int32_t h = f.FontHeight();
          // Font heights may be negative (character height) or positive (cell height), so larger
          // means away from zero: -12 becomes -13 and 12 becomes 13. Shrinking goes the other way
          // and ends at 1, which is also the result for 0 and -1.
          if (larger) f.SetFontHeight(h < 0 ? h - 1 : h + 1);
          else f.SetFontHeight(h > 1 ? h - 1 : h < -1 ? h + 1 : 1);
        });
        Update();
      }
      break;
    default:
      if (is(iesAlignLeft) || is(iesAlignRight) || is(iesAlignCenter) || is(iesJustify)) {
        SetParagraphAlign(is(iesAlignLeft) ? 0 : is(iesAlignRight) ? 1 : is(iesAlignCenter) ? 2 : 3);
        Update();
      } else if (is(iesCopy)) {
        CopyToClipboard();
      } else if (is(iesCut)) {
        CopyToClipboard();
        DeleteSelection();
        Update();
      } else if (is(iesPaste)) {
        DeleteSelection();
        PasteFromClipboard();
        Update();
      } else if (is(iesFontDialog)) {
        FontDialog();
      } else if (is(iesColorDialog)) {
        ColorDialog();
      } else if (is(iesBold) || is(iesItalic) || is(iesUnderline)) {
        ToggleStyle(kStyleBits[is(iesBold) ? 0 : is(iesItalic) ? 1 : 2]);
        Update();
      }
      break;
  }
  TCustomControl::KeyDown(Key, Shift);
}

void TIETextControl::KeyPress(char16_t& Key) {
  TCustomControl::KeyPress(Key);
  // Tested after the inherited call, so a key that it sets to 0 is not inserted.
  if (Key <= 31 || Key == 127) return;
  // The keyboard speaks UTF-16; the buffers hold the system code page.
  const std::string bytes = Utf8ToCodePage(CodePointToUtf8(char32_t(Key)));
  // The buffers hold one byte per character, with a format for each, so a character that the code
  // page writes in several bytes is dropped.
  if (bytes.size() != 1) return;
  const auto c = uint8_t(bytes[0]);
  if (c <= 31 || c == 127) return;
  DeleteSelection();
  // In overwrite mode the character after the caret makes room first; at the end of the text
  // DeleteChar does nothing and the character is appended.
  if (!insertMode_) DeleteChar(caretIndex_);
  InsertChar(c);
  Update();
  Repaint();
}

// ---------------------------------------------------------------- mouse
void TIETextControl::MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  if (CanFocus() && !Focused()) SetFocus();
  if (Button == mbLeft && Shift.Contains(ssDouble)) {
    TCustomControl::MouseDown(Button, Shift, X, Y);
    return;  // the double click's own message selects the word
  }
  if (Shift.Contains(ssShift)) {
    // A Shift click extends from the place of the last click. That is kept as a point and turned
    // into an index by the present layout.
    caretIndex_ = IndexFromPoint(anchor_.X, anchor_.Y);
    const int32_t old = caretIndex_;
    caretIndex_ = IndexFromPoint(X, Y);
    if (caretIndex_ != old) ExtendSelection(old, caretIndex_);
  } else {
    anchor_ = {X, Y};
    selStart_ = selEnd_ = 0;
    caretIndex_ = IndexFromPoint(X, Y);
  }
  anchor_ = {X, Y};
  FormatFromCaret();
  Invalidate();
  if (OnCaretMove) OnCaretMove(this);
  TCustomControl::MouseDown(Button, Shift, X, Y);
}

void TIETextControl::MouseMove(TShiftState Shift, int32_t X, int32_t Y) {
  if (MouseCapture() && Shift.Contains(ssLeft)) {
    // The selection is rebuilt from the anchor on each move, so dragging back towards the anchor
    // shrinks it again.
    selStart_ = selEnd_ = 0;
    const int32_t old = IndexFromPoint(anchor_.X, anchor_.Y);
    caretIndex_ = IndexFromPoint(X, Y);
    if (caretIndex_ != old) ExtendSelection(old, caretIndex_);
    Invalidate();
    if (OnCaretMove) OnCaretMove(this);
  }
  TCustomControl::MouseMove(Shift, X, Y);
}

// ---------------------------------------------------------------- messages
void TIETextControl::Dispatch(TMessage& m) {
  switch (m.Msg) {
    case win::WM_ERASEBKGND: m.Result = 0; return;  // Paint covers every pixel
    case win::WM_SIZE:
      TCustomControl::Dispatch(m);
      Update();
      return;
    case win::WM_SETFOCUS:
      TCustomControl::Dispatch(m);
      Invalidate();  // the caret is made by the next paint
      return;
    case win::WM_KILLFOCUS:
      TCustomControl::Dispatch(m);
      if (caretMade_) {
        win::HideCaret(HandleAllocated() ? Handle() : nullptr);
        win::DestroyCaret();
        // Cleared so that the destructor does not destroy a caret that another window may have
        // made since.
        caretMade_ = false;
      }
      return;
    case win::WM_LBUTTONDBLCLK:
      TCustomControl::Dispatch(m);
      // The inherited handling comes first. Its MouseDown returns early for a double click, so the
      // caret still stands where the first click put it, and that picks the word.
      SelectWord();
      return;
    case CM_WANTSPECIALKEY: {
      win::WORD key = win::WORD(m.WParam);
      // Codes 33 to 40 are Page Up, Page Down, End, Home and the arrows. A result of 1 claims them
      // and Tab for this control, so the form does not use them to move the focus.
      if (key == win::VK_TAB || (key >= 33 && key <= 40)) {
        m.Result = 1;
        KeyUp(key, KeyDataToShiftState(int32_t(m.LParam)));
        return;
      }
      break;
    }
    case CN_CHAR: {
      char16_t c = char16_t(m.WParam);
      KeyPress(c);
      m.Result = 1;
      return;
    }
    case win::WM_CUT: case win::WM_COPY: case win::WM_PASTE: {
      // The clipboard messages are replayed as the shortcut set for the same command, so they take
      // the path of the keyboard. With no shortcut set, the key is 0 and nothing happens.
      const TIEEditShortcut s = m.Msg == win::WM_CUT ? iesCut : m.Msg == win::WM_COPY ? iesCopy : iesPaste;
      win::WORD key = 0;
      TShiftState shift;
      ShortCutToKey(IEEditShortcuts[s], key, shift);
      if (key) KeyDown(key, shift);
      return;
    }
  }
  TCustomControl::Dispatch(m);
}

// ---------------------------------------------------------------- clipboard
void TIETextControl::CopyToClipboard() {
  if (selStart_ >= selEnd_ || !IEOpenClipboard()) return;
  win::EmptyClipboard();
  const std::string_view sel(text_.data() + selStart_, size_t(selEnd_ - selStart_));
  std::string plain;
  for (char c : sel) {
    // The buffer ends lines with byte 10 alone, while CF_TEXT uses a carriage return and line
    // feed; pasting drops the carriage return again.
    if (c == '\n') plain += '\r';
    plain += c;
  }
  auto put = [](win::UINT format, const std::string& bytes) {
    win::HGLOBAL mem = win::GlobalAlloc(win::GHND, bytes.size());
    if (!mem) return;
    std::memcpy(win::GlobalLock(mem), bytes.data(), bytes.size());
    win::GlobalUnlock(mem);
    // On success the system owns the memory and it must not be freed here; on failure it is still
    // ours.
    if (!win::SetClipboardData(format, mem)) win::GlobalFree(mem);
  };
  put(win::CF_TEXT, plain + '\0');
  if (g_textMemoFormat) {
    // Builds the layout IEParseTextMemoBlock reads: the characters, a zero byte, then a record for
    // each character.
    std::string memo(sel);
    memo += '\0';
    for (int32_t i = selStart_; i < selEnd_; ++i) {
      const auto& b = FormatOf(i).Bytes();
      memo.append(reinterpret_cast<const char*>(b.data()), b.size());
    }
    put(g_textMemoFormat, memo);
  }
  win::CloseClipboard();
}

void TIETextControl::PasteFromClipboard() {
  if (!IEOpenClipboard()) return;
  std::string chars;
  std::vector<TIETextFormat> formats;
  auto block = [](win::UINT format, std::string& out) {
    win::HANDLE h = win::GetClipboardData(format);
    if (!h) return false;
    const void* p = win::GlobalLock(h);
    if (!p) return false;
    // Copied while the clipboard is open, because the memory belongs to the clipboard and may go
    // once it is closed. The size can include padding after the data, which is why the plain text
    // is read only up to its zero byte.
    out.assign(static_cast<const char*>(p), win::GlobalSize(h));
    win::GlobalUnlock(h);
    return true;
  };
  std::string bytes;
  const bool memo = g_textMemoFormat && win::IsClipboardFormatAvailable(g_textMemoFormat);
  const bool ok = memo ? block(g_textMemoFormat, bytes) : block(win::CF_TEXT, bytes);
  win::CloseClipboard();
  if (!ok) return;
  if (memo) {
    if (!IEParseTextMemoBlock(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), chars, formats)) return;
    for (size_t i = 0; i < chars.size(); ++i) {
      // InsertChar uses the current format, so setting it gives the character its own. After the
      // paste, typing goes on in the format of the last pasted character.
      currentFormat_ = formats[i];
      if (!InsertChar(uint8_t(chars[i]))) break;
    }
    return;
  }
  for (char c : bytes) {
    if (c == '\0') break;
    if (c == '\r') continue;
    if (!InsertChar(uint8_t(c))) break;
  }
}

// ---------------------------------------------------------------- font and colour dialogs
void TIETextControl::FontDialog() {
  if (fixedFont_) return;
  TFontDialog dlg(nullptr);
  TFont* font = dlg.Font();
  font->SetName(CodePageToUtf8(currentFormat_.FontName()));
  font->SetHeight(currentFormat_.FontHeight());
  font->SetStyle(currentFormat_.Styles());
  font->SetColor(currentFormat_.FontColor());
  if (!dlg.Execute()) return;
  const std::string name = Utf8ToCodePage(font->Name());
  const int32_t height = font->Height();
  const TFontStyles styles = font->Style();
  const TColor color = font->Color();
  // Only these four attributes are written; background colour and alignment stay as they are on
  // each character.
  ChangeSelectionFormat([&](TIETextFormat& f) {
    f.SetFontName(name);
    f.SetFontHeight(height);
    f.SetStyles(styles);
    f.SetFontColor(color);
  });
  Update();
}

void TIETextControl::ColorDialog() {
  if (fixedFont_) return;
  TColorDialog dlg(nullptr);
  // This dialog sets the colour behind the text; the text's own colour is set in FontDialog.
  dlg.SetColor(currentFormat_.BackColor());
  if (!dlg.Execute()) return;
  const TColor color = dlg.Color();
  ChangeSelectionFormat([&](TIETextFormat& f) { f.SetBackColor(color); });
  Update();
}

// ---------------------------------------------------------------- TIEEdit
void TIEEdit::Dispatch(TMessage& m) {
  if (m.Msg == CM_WANTSPECIALKEY) {
    win::WORD key = win::WORD(m.WParam);
    if (key == win::VK_TAB || (key >= 33 && key <= 40)) {
      m.Result = 1;
      KeyUp(key, KeyDataToShiftState(int32_t(m.LParam)));
      return;
    }
  }
  TEdit::Dispatch(m);
}

void TIEEdit::KeyPress(char16_t& Key) {
  if (Key == u'\t') {
    // The tab is swallowed before the inherited handling sees it, so it does not end up in the
    // text.
    Key = 0;
    return;
  }
  TEdit::KeyPress(Key);
}

// ---------------------------------------------------------------- start-up
void IETextControlInitialize() { g_textMemoFormat = win::RegisterClipboardFormat("VOVIDER TEXTMEMO"); }

// Nothing to undo: a registered clipboard format cannot be unregistered.
void IETextControlFinalize() {}

void IETextControlBindLibrary() {
  IEBindLibraryUnit(ieluTextControl, &IETextControlInitialize, &IETextControlFinalize);
}

uint32_t IETextControlClipboardFormat() { return g_textMemoFormat; }
