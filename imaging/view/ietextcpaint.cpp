// TIETextControl's layout and drawing: lines built in two passes (measure,
// then draw), word wrap at the last space, four paragraph alignments, the
// caret, the collected text, the automatic height, and zoom with the layout
// kept at scale 1.
//
//   (x, y) +------------------------------------------+  frame: BorderPen, BoxBrush
//          |  left inset = margin + 1                  |
//          |  +-- inner box (innerWidth x innerHeight) |
//          |  | line top -> |Ag  glyphs on the baseline|
//          |  |             line height - internal leading = baseline
#include <algorithm>
#include <array>
#include <cmath>
#include <map>

#include "imaging/view/iegdiplus.h"
#include "imaging/view/ietextc.h"
#include "platform/gdi/text.h"
#include "platform/rtl/text.h"
#include "platform/win/winuser.h"

namespace {

// The UTF-8 text of each code-page byte, made once: the font engine speaks UTF-8.
const std::string& CharText(uint8_t c) {
  static const std::array<std::string, 256> table = [] {
    std::array<std::string, 256> t;
    for (int i = 0; i < 256; ++i) t[size_t(i)] = CodePageToUtf8(std::string(1, char(i)));
    return t;
  }();
  // Control characters and 127 take the room of a space.
  return (c < 32 || c == 127) ? table[32] : table[c];
}

TColor Invert24(TColor c) { return TColor((uint32_t(ColorToRGB(c)) ^ 0xFFFFFFu) & 0xFFFFFFu); }

int32_t ScaledHeight(int32_t h, double scale) {
  if (scale == 1.0 || h == 0) return h;
  const auto s = int32_t(std::lround(h * scale));
  return s != 0 ? s : (h < 0 ? -1 : 1);
}

}  // namespace

void TIETextControl::ApplyFormat(TIECanvas& canvas, int32_t i, bool selected, double scale) {
  TFont* f = canvas.Font();
  TBrush* b = canvas.Brush()->PlatformBrush();
  TColor fore, back;
  TBrushStyle style;
  if (fixedFont_) {
    f->SetName(font_->Name());
    f->SetHeight(ScaledHeight(font_->Height(), scale));
    f->SetStyle(font_->Style());
    fore = font_->Color();
    back = textBrush_->Color();
    style = textBrush_->Style();
  } else {
    const TIETextFormat& r = i >= 0 ? FormatOf(i) : currentFormat_;
    f->SetName(CodePageToUtf8(r.FontName()));
    f->SetHeight(ScaledHeight(r.FontHeight(), scale));
    f->SetStyle(r.Styles());
    fore = r.FontColor();
    back = r.BackColor();
    style = r.BrushStyle() <= bsDiagCross ? r.BrushStyle() : bsClear;
  }
  if (selected) {
    f->SetColor(Invert24(keepCanvasColors_ ? f->Color() : fore));
    b->SetColor(Invert24(keepCanvasColors_ ? b->Color() : back));
    b->SetStyle(bsSolid);
  } else if (!keepCanvasColors_) {
    f->SetColor(fore);
    b->SetColor(back);
    b->SetStyle(style);
  }
}

void TIETextControl::MeasureChar(TIECanvas& canvas, int32_t i) {
  const auto at = size_t(i);
  if (charWidths_[at] != 0 || charHeights_[at] != 0) return;
  ApplyFormat(canvas, i, false, 1.0);
  TCanvas& c = canvas.Canvas();
  c.RequiredState({csHandleValid, csFontValid});
  win::TEXTMETRIC tm;
  win::GetTextMetrics(c.Handle(), &tm);
  const int32_t w = c.TextWidth(CharText(uint8_t(text_[at])));
  charWidths_[at] = uint16_t(std::clamp(w, 0, 0xFFFF));
  charHeights_[at] = uint16_t(std::clamp(int32_t(tm.tmHeight), 1, 0xFFFF));
  charLeading_[at] = uint8_t(std::clamp(int32_t(std::abs(tm.tmInternalLeading)), 0, 255));
  charDescent_[at] = uint8_t(std::clamp(int32_t(std::abs(tm.tmDescent)), 0, 255));
}

void TIETextControl::PaintTo(TIECanvas& canvas, int32_t x, int32_t y, int32_t width, int32_t height) {
  if (width <= 1 || height <= 1) return;
  collected_.clear();
  TCanvas& pc = canvas.Canvas();

  // The frame.
  TIEPen* pen = canvas.Pen();
  pen->SetWidth(1);
  pen->SetStyle(borderPen_->Style());
  if (!keepCanvasColors_) pen->SetColor(borderPen_->Color());
  pen->SetMode(pmCopy);
  canvas.Brush()->SetColor(boxBrush_->Color());
  canvas.Brush()->SetStyle(boxBrush_->Style());
  const double z = zoom_;
  canvas.Rectangle(x, y, x + int32_t(std::lround(width * z)), y + int32_t(std::lround(height * z)));
  pen->SetStyle(psSolid);

  // The inner box.
  const int32_t innerWidth = int32_t(width - width * MarginRight / 100 - width * MarginLeft / 100) - 2;
  const int32_t innerHeight = int32_t(height - height * MarginBottom / 100 - height * MarginTop / 100) - 2;
  const int32_t left = int32_t(width * MarginLeft / 100) + 1;
  const int32_t top = int32_t(height * MarginTop / 100) + 1;
  const int32_t innerBottom = y + top + innerHeight;
  auto zx = [&](int32_t v) { return x + int32_t(std::floor((v - x) * z)); };
  auto zy = [&](int32_t v) { return y + int32_t(std::floor((v - y) * z)); };
  const TRect clip{zx(x + left), zy(y + top), zx(x + left + std::max(innerWidth, 0)),
                   zy(y + top + std::max(innerHeight, 0))};
  pc.RequiredState({csHandleValid});
  // Glyphs stand on the baseline; the caller's alignment comes back at the end.
  const win::UINT callerAlign = win::SetTextAlign(pc.Handle(), win::TA_BASELINE | win::TA_LEFT);

  const int32_t n = TextLength();
  std::vector<int32_t> runX(size_t(n) + 1, 0);
  int32_t lineStart = 0, lineTop = 0, lastDescent = 0;
  bool stopped = false;
  caretX_ = left;
  caretY_ = top;
  caretHeight_ = 0;
  while (lineStart < n && !stopped) {
    // Measuring pass: where the line ends.
    int32_t end = lineStart, run = 0, lastSpace = -1;
    while (end < n) {
      MeasureChar(canvas, end);
      const uint8_t c = uint8_t(text_[size_t(end)]);
      const int32_t w = charWidths_[size_t(end)];
      if (c != 10 && end > lineStart && run + w + 2 >= innerWidth) {
        // A word longer than the line breaks before the first character that does not fit.
        if (lastSpace >= lineStart) end = lastSpace + 1;
        break;
      }
      runX[size_t(end)] = run;
      run += w;
      ++end;
      if (c == 10) break;
      if (c == ' ') lastSpace = end - 1;
    }
    int32_t lineHeight = 0, leading = 0, descent = 0;
    for (int32_t i = lineStart; i < end; ++i) {
      lineHeight = std::max<int32_t>(lineHeight, charHeights_[size_t(i)]);
      leading = std::max<int32_t>(leading, charLeading_[size_t(i)]);
      descent = std::max<int32_t>(descent, charDescent_[size_t(i)]);
    }
    if (fixedLineHeight_ != 0) lineHeight = fixedLineHeight_, leading = descent = 0;

    // The alignment offset, from the line's last character (a trailing space or line break not counted).
    int32_t last = end - 1;
    while (last > lineStart && (text_[size_t(last)] == '\n' || text_[size_t(last)] == ' ')) --last;
    const int32_t e = left + runX[size_t(last)] + charWidths_[size_t(last)];
    const uint8_t align = fixedFont_ ? alignment_ : FormatOf(end - 1).Align();
    const bool paragraphEnd = end >= n || text_[size_t(end - 1)] == '\n';
    int32_t offset = 0;
    double spread = 1.0;
    if (align == 1) offset = innerWidth - e - 1;
    else if (align == 2) offset = (innerWidth - e) / 2;
    else if (align == 3 && !paragraphEnd && e + 1 > 0) spread = double(innerWidth) / double(e + 1);

    // Drawing pass.
    const int32_t baseline = y + top + lineTop + lineHeight - leading;
    if (CollectText && baseline > innerBottom) break;
    if (autoHeight_ && Visible() && Parent() && innerHeight > 0 && baseline + descent > innerBottom) {
      SetHeight(int32_t((baseline - y + descent + lineHeight) * z));
      stopped = true;
      break;
    }
    int32_t prevRight = -1;
    for (int32_t i = lineStart; i < end; ++i) {
      const int32_t px = int32_t(runX[size_t(i)] * spread) + offset;
      charX_[size_t(i)] = left + px;
      charY_[size_t(i)] = top + lineTop;
      const bool selected = i >= selStart_ && i < selEnd_;
      ApplyFormat(canvas, i, selected, z);
      pc.RequiredState({csHandleValid, csFontValid, csBrushValid});
      const int32_t cx = x + left + px;
      // Justified characters stand apart: the gap before one is filled with spaces of its format.
      if (spread != 1.0 && prevRight >= 0)
        for (int32_t g = prevRight; g < cx; g += std::max<int32_t>(charWidths_[size_t(i)], 1))
          canvas.ClippedTextOut(clip, zx(g), zy(baseline), " ");
      const uint8_t c = uint8_t(text_[size_t(i)]);
      if (c != 10) canvas.ClippedTextOut(clip, zx(cx), zy(baseline), CharText(c));
      prevRight = cx + charWidths_[size_t(i)];
      if (CollectText && c != 10) collected_ += char(c);
    }
    if (CollectText) collected_ += '\n';
    lastDescent = descent;
    lineTop += lineHeight + lineSpacing_;
    // The end of the text sits after the last character, or at the start of a new line after a break.
    if (end >= n) {
      const bool broken = text_[size_t(n - 1)] == '\n';
      charX_[size_t(n)] = broken ? left : charX_[size_t(n - 1)] + int32_t(charWidths_[size_t(n - 1)] * spread);
      charY_[size_t(n)] = broken ? top + lineTop : charY_[size_t(n - 1)];
    }
    lineStart = end;
  }

  // The caret.
  if (n == 0) {
    ApplyFormat(canvas, -1, false, 1.0);
    caretX_ = left;
    caretY_ = top;
    caretHeight_ = fixedLineHeight_ ? fixedLineHeight_ : pc.TextHeight("Ag");
  } else {
    const auto at = size_t(std::min(caretIndex_, n));
    const auto ref = at < size_t(n) ? at : size_t(n - 1);
    if (charX_[at] >= 0) {
      caretX_ = charX_[at];
      caretY_ = charY_[at];
      caretHeight_ = fixedLineHeight_ ? fixedLineHeight_ : charHeights_[ref];
    }
  }
  // After a complete pass the control grows to take in the caret.
  // Margins that leave no inner box would grow the control without end.
  if (!stopped && autoHeight_ && Visible() && Parent() && innerHeight > 0 &&
      caretY_ + caretHeight_ > int32_t(innerHeight * z))
    SetHeight(int32_t(caretY_ + caretHeight_ + lastDescent));

  pc.RequiredState({csHandleValid});
  if (callerAlign != win::GDI_ERROR) win::SetTextAlign(pc.Handle(), callerAlign);

  // Positions at the control's zoom.
  if (z != 1.0) {
    for (size_t i = 0; i < charX_.size(); ++i) {
      if (charX_[i] >= 0) charX_[i] = int32_t(charX_[i] * z);
      if (charY_[i] >= 0) charY_[i] = int32_t(charY_[i] * z);
    }
    caretX_ = int32_t(caretX_ * z);
    caretY_ = int32_t(caretY_ * z);
    caretHeight_ = int32_t(caretHeight_ * z);
  }
}

void TIETextControl::DrawBackground() {
  if (work_->Width() <= 0 || work_->Height() <= 0) return;
  TCanvas* c = work_->Canvas();
  if (boxBrush_->Style() != bsSolid && BackgroundBitmap)
    c->CopyRect(TRect{0, 0, work_->Width(), work_->Height()}, BackgroundBitmap->Canvas(),
                TRect{Left(), Top(), Left() + work_->Width(), Top() + work_->Height()});
  if (boxBrush_->Style() != bsClear) {
    c->Brush()->Assign(boxBrush_.get());
    c->FillRect(TRect{0, 0, work_->Width(), work_->Height()});
  }
}

void TIETextControl::Paint() {
  if (!Visible() || !Parent()) return;
  if (caretMade_) {
    win::DestroyCaret();
    caretMade_ = false;
  }
  const int32_t w = ClientWidth(), h = ClientHeight();
  if (work_->Width() != w || work_->Height() != h) work_->SetSize(w, h);
  DrawBackground();
  {
    TIECanvas canvas(*work_->Canvas(), false, true);
    PaintTo(canvas, 0, 0, int32_t(w / zoom_), int32_t(h / zoom_));
  }
  Canvas()->Draw(0, 0, work_.get());
  UpdateCaretWindow();
}

void TIETextControl::UpdateCaretWindow() {
  // The caret belongs to the window with the focus; painting an unfocused control must not take it.
  if (!Focused()) return;
  win::UINT width = 1;
  win::SystemParametersInfo(win::SPI_GETCARETWIDTH, 0, &width, 0);
  win::CreateCaret(Handle(), nullptr, int(std::max<win::UINT>(width, 1)), std::max(caretHeight_, 1));
  caretMade_ = true;
  win::SetCaretPos(caretX_, caretY_);
  win::ShowCaret(Handle());
}
