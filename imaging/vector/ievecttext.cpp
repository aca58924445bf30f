// Texts, memos and labels: how they are drawn, and their editing in place.
// A text is edited in a borderless single-line edit laid over the object; a
// memo in the rich text control, which borrows the memo's buffers while it
// is open. Object text is stored in code-page bytes and meets the editors
// and the canvas as UTF-8.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "imaging/core/iebits.h"
#include "imaging/vector/ievect.h"
#include "imaging/vector/ievectdraw.h"
#include "imaging/view/iegdiplus.h"
#include "imaging/view/ietextc.h"
#include "platform/gdi/gdi.h"
#include "platform/gdi/text.h"
#include "platform/rtl/locale.h"
#include "platform/rtl/text.h"
#include "platform/win/winuser.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// Brings a computed coordinate into client range before it becomes an integer, because converting
// a NaN or an out-of-range double to int32_t is undefined. NaN gives 0, an infinity gives the
// limit of its sign, and the cast drops the fraction, so -2.7 becomes -2.
int32_t Clamp32(double v) {
  if (!(v == v)) return 0;
  return int32_t(std::clamp(v, double(-IEV_CLIENT_LIMIT), double(IEV_CLIENT_LIMIT)));
}

// Joins four bytes, lowest first, so the result depends neither on alignment nor on the machine's
// byte order: the bytes 0x10, 0x01, 0, 0 give 272. At least four bytes must remain from index at.
int32_t I32(const TIEVLogFont& f, size_t at) {
  const auto& b = f.Bytes;
  return int32_t(uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24);
}

// Font quality byte per TextQuality.
constexpr uint8_t kQuality[7] = {4, 5, 6, 0, 1, 3, 2};

// The bits are independent and combine, so 5 gives bold and underline; bits above 8 are ignored.
TFontStyles StylesOfBits(uint8_t bits) {
  TFontStyles s;
  if (bits & 1) s.Include(fsBold);
  if (bits & 2) s.Include(fsItalic);
  if (bits & 4) s.Include(fsUnderline);
  if (bits & 8) s.Include(fsStrikeOut);
  return s;
}

// A font's text width, measured as the editors draw it.
int32_t MeasureWidth(TFont* font, const std::string& text) {
  // The bitmap is there to provide a canvas; its single pixel does not limit the measurement,
  // which depends on the font and the text.
  TBitmap b(1, 1);
  b.Canvas()->Font()->Assign(font);
  return b.Canvas()->TextWidth(text);
}

// A face name that fills the whole array need not end in a zero byte, so the search for its end
// stops at the array's size.
std::string FaceOf(const win::LOGFONT& lf) { return std::string(lf.lfFaceName, strnlen(lf.lfFaceName, sizeof lf.lfFaceName)); }

void SetCanvasFont(TIECanvas& c, const win::LOGFONT& lf, TColor color) {
  c.Font()->SetHandle(win::CreateFontIndirect(&lf));
  c.Font()->SetColor(color);
}

}  // namespace

// Reads the stored font at fixed offsets in LOGFONT order: five 32-bit numbers, then single bytes.
// Byte 26, the quality, is passed over because TextQuality decides it below. Drawing and
// PlaceTextEditor both start from this result, so an object and its editor agree on face and
// style.
win::LOGFONT IEVObjectLogFont(const TIEVObjectRecord& o) {
  win::LOGFONT lf;
  if (o.LogFont) {
    const TIEVLogFont& f = *o.LogFont;
    lf.lfHeight = I32(f, 0);
    lf.lfWidth = I32(f, 4);
    lf.lfEscapement = I32(f, 8);
    lf.lfOrientation = I32(f, 12);
    lf.lfWeight = I32(f, 16);
    lf.lfItalic = f.Bytes[20];
    lf.lfUnderline = f.Bytes[21];
    lf.lfStrikeOut = f.Bytes[22];
    lf.lfCharSet = f.Bytes[23];
    lf.lfOutPrecision = f.Bytes[24];
    lf.lfClipPrecision = f.Bytes[25];
    lf.lfPitchAndFamily = f.Bytes[27];
    win::SetFaceName(lf, CodePageToUtf8(f.FaceName()));
  } else {
    // An object without a font still shows its text, in the default face.
    win::SetFaceName(lf, "Arial");
  }
  // Weights and widths outside the platform's range are taken as normal.
  if (lf.lfWeight < 0 || lf.lfWeight > 1000) lf.lfWeight = win::FW_NORMAL;
  if (lf.lfWidth < 0 || lf.lfWidth > 100000) lf.lfWidth = 0;
  // The minimum keeps the index inside the table: a TextQuality above 6 uses the last entry.
  lf.lfQuality = kQuality[std::min<uint8_t>(o.TextQuality, 6)];
  return lf;
}

// When no interface language is reported, the low 16 bits of the user's locale stand in, because
// that is where a locale identifier keeps its language identifier.
uint32_t IEVSystemLanguage() {
  const LANGID ui = LocaleUILanguage();
  return ui ? ui : uint32_t(GetUserDefaultLCID() & 0xFFFF);
}

// ---------------------------------------------------------------- drawing

void TVovidErVect::DrawTextObject(TIECanvas& c, int32_t x1, int32_t y1, int32_t x2, int32_t y2, double zoomX,
                                  double zoomY, bool drawingAlpha, int32_t hobj, TIEVObjectRecord& o) {
  // Memos branch off before the check for missing text, so a memo without text still goes through
  // DrawMemo, which gives it an empty string and sets up its box and border.
  if (o.Kind == ieskMemo) {
    // The memo being edited is shown by its editor.
    if (hobj == editingText_ && hobj >= 0) return;
    DrawMemo(c, o, x1, y1, zoomY, drawingAlpha);
    return;
  }
  if (!o.Text) return;
  // editingText_ is -1 while nothing is edited, so without the hobj >= 0 test an object drawn
  // under index -1 would match and lose its text. For the object being edited, an unfilled frame
  // one pixel outside the box is drawn and the text is left to the editor.
  if (hobj == editingText_ && hobj >= 0) {
    c.Brush()->SetStyle(bsClear);
    c.Rectangle(x1 - 1, y1 - 1, x2 + 1, y2 + 1);
    IEVWiden(o.DrawnBounds, x1 - 1, y1 - 1);
    IEVWiden(o.DrawnBounds, x2 + 1, y2 + 1);
    return;
  }
  // The text must not be empty here, because DrawPathText divides the path's length by the number
  // of characters.
  if (!o.PathPoints.empty() && !o.Text->empty())
    DrawPathText(c, o, x1, y1, x2, y2, zoomY);
  else
    DrawPlainText(c, o, x1, y1, x2, y2, zoomX, zoomY);
}

namespace {

// The object's font at the zoom: the stored height in bitmap pixels times
// the zoom, or the box height when none is stored.
win::LOGFONT ZoomedFont(const TIEVObjectRecord& o, int32_t boxHeight, double zoomY) {
  // The sign of the height survives the zoom, which matters because GDI reads a negative height as
  // character height and a positive one as cell height: -12 at zoom 2.5 becomes -30.
  win::LOGFONT lf = IEVObjectLogFont(o);
  if (lf.lfHeight == 0)
    lf.lfHeight = boxHeight;
  else
    lf.lfHeight = Clamp32(std::trunc(double(lf.lfHeight) * zoomY));
  // A height the font engine cannot rasterise is taken at its limit.
  lf.lfHeight = std::clamp<int32_t>(lf.lfHeight, -4096, 4096);
  return lf;
}

}  // namespace

void TVovidErVect::DrawPlainText(TIECanvas& c, TIEVObjectRecord& o, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                                 double zoomX, double zoomY) {
  const win::LOGFONT lf = ZoomedFont(o, y2 - y1, zoomY);
  SetCanvasFont(c, lf, o.PenColor);
  const std::string text = CodePageToUtf8(*o.Text);
  // Escapement is in tenths of a degree, so 900 becomes a quarter turn. W and H are the text's own
  // sizes; the sines and cosines below turn them into the space taken in the box.
  const double a = double(lf.lfEscapement) / 10 * kPi / 180;
  const double W = c.TextWidth(text), H = c.TextHeight(text);
  const double bw = double(x2) - x1, bh = double(y2) - y1;
  // Centres the text vertically: unturned text 16 high in a box 40 high starts 12 down. Text
  // taller than the box gets a negative offset and is cut at both edges.
  const int32_t v = Clamp32(std::trunc(bh - std::cos(a) * H + std::sin(a) * W)) / 2;
  const bool penVisible = o.PenStyle != psClear;
  const int32_t margin = penVisible ? Clamp32(std::round(zoomX * (double(o.PenWidth) + 1))) : 0;
  int32_t h;
  // Unturned text 80 wide in a box 200 wide, with a visible pen of width 1 at zoom 1, has a margin
  // of 2. It starts at 2 for case 0, at 118 for case 1 and at 60 when centred, where the margin
  // plays no part.
  switch (o.TextAlign) {
    case 0: h = std::abs(Clamp32(std::trunc(std::sin(a) * H))) + margin; break;
    case 1: h = Clamp32(std::trunc(bw - std::cos(a) * W)) - margin; break;
    default: h = Clamp32(std::trunc(bw - std::cos(a) * W - std::sin(a) * H)) / 2; break;
  }
  // The box is painted with the pen and brush the canvas has on entry, so it must come before the
  // brush is cleared. The clear brush then keeps the text from painting its own background over
  // the box.
  c.Rectangle(x1, y1, x2 + 1, y2 + 1);
  c.Brush()->SetStyle(bsClear);
  // The corners are sorted because they may arrive swapped, and the added 1 takes in the last
  // column and row, since a rectangle's right and bottom are exclusive.
  const TRect box{std::min(x1, x2), std::min(y1, y2), std::max(x1, x2) + 1, std::max(y1, y2) + 1};
  c.TextRect(box, x1 + h, y1 + v, text);
  IEVWiden(o.DrawnBounds, box.Left, box.Top);
  IEVWiden(o.DrawnBounds, box.Right, box.Bottom);
}

namespace {

// One character turned towards (x1, y1) from (x0, y0); the canvas aligns
// text on its baseline centre. Its glyph box widens bounds.
void IEVDrawRotatedChar(TIECanvas& c, const win::LOGFONT& base, TColor color, const std::string& ch, double x0,
                        double y0, double x1, double y1, int32_t charAngle, TRect& bounds) {
  int32_t angle = charAngle;
  // An angle of -10 means that the character follows the path; another value is used as it stands,
  // in tenths of a degree, for each character.
  if (angle == -10) {
    const double dx = x1 - x0, dy = y1 - y0;
    // A nearly vertical step would divide by almost zero, so its angle is set directly. Canvas y
    // grows downwards, hence 2700 for a step down and 900 for a step up.
    if (std::fabs(dx) < 0.01) {
      angle = dy > 0 ? 2700 : 900;
    } else {
      // dy is negated because font angles run counter-clockwise with y upwards. The arctangent
      // covers just the right half-plane, so leftward steps add 180: a step of (-10, -10) gives
      // -45, then 135, and the angle 1350.
      double deg = std::atan(-dy / dx) * 180 / kPi;
      if (dx < 0) deg += 180;
      angle = int32_t(std::trunc(deg * 10 + 0.5));
    }
  }
  win::LOGFONT lf = base;
  // Escapement turns the line and orientation turns the glyphs; in GDI's default graphics mode the
  // two must be equal.
  lf.lfEscapement = lf.lfOrientation = angle;
  SetCanvasFont(c, lf, color);
  const int32_t x = Clamp32(std::trunc(x0)), y = Clamp32(std::trunc(y0));
  c.TextOut(x, y, ch);
  win::GLYPHMETRICS gm{};
  const std::u16string wide = Utf8ToUtf16(ch);
  const uint32_t code = wide.empty() ? 0u : uint32_t(wide[0]);
  if (win::GetGlyphOutlineW(c.Handle(), code, win::GGO_METRICS, &gm, 0, nullptr, nullptr) != win::GDI_ERROR) {
    // The extent is applied on both sides of the anchor, because the character is centred on it
    // and may be turned. If the metrics cannot be had, the anchor point alone widens the bounds.
    const int32_t ex = int32_t(std::max(gm.gmBlackBoxX, uint32_t(gm.gmCellIncX < 0 ? -gm.gmCellIncX : gm.gmCellIncX)));
    const int32_t ey = int32_t(std::max(gm.gmBlackBoxY, uint32_t(std::abs(lf.lfHeight))));
    IEVWiden(bounds, x - ex, y - ey);
    IEVWiden(bounds, x + ex, y + ey);
  } else {
    IEVWiden(bounds, x, y);
  }
}

}  // namespace

void TVovidErVect::DrawPathText(TIECanvas& c, TIEVObjectRecord& o, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                                double zoomY) {
  const win::HDC dc = c.Handle();
  // IEVDrawRotatedChar relies on this alignment to centre each character on its path point. The
  // previous setting is kept and put back at the end, as other text on this canvas is placed by
  // its own rules.
  const win::UINT oldAlign = win::SetTextAlign(dc, win::TA_BASELINE | win::TA_CENTER);
  const win::LOGFONT lf = ZoomedFont(o, y2 - y1, zoomY);
  SetCanvasFont(c, lf, o.PenColor);
  const std::string& text = *o.Text;
  const size_t n = text.size();
  const double w = std::fabs(double(x2) - x1), h = std::fabs(double(y2) - y1);
  std::vector<std::pair<double, double>> pts;
  pts.reserve(o.PathPoints.size());
  for (const auto& [px, py] : o.PathPoints) {
    if (!std::isfinite(px) || !std::isfinite(py)) continue;
    // Path points are fractions of the box: with x1 at 100 and a width of 200, 0.25 lands at 150.
    // Points that are not finite are skipped, so the path joins their neighbours directly.
    pts.emplace_back(x1 + w * px, y1 + h * py);
  }
  double length = 0;
  for (size_t i = 1; i < pts.size(); ++i)
    length += std::hypot(pts[i].first - pts[i - 1].first, pts[i].second - pts[i - 1].second);
  // The spacing is the path's length shared among the characters and cut to whole pixels: 205
  // pixels for 10 characters give 20.
  const double s = std::trunc(length / double(n));
  // A path without length (one point, or all points alike) places nothing.
  if (s > 0 && std::isfinite(s)) {
    double cx = pts.empty() ? 0 : pts[0].first, cy = pts.empty() ? 0 : pts[0].second;
    double r = 0;
    size_t next = 0;
    for (size_t i = 1; i < pts.size() && next < n; ++i) {
      r += std::hypot(pts[i].first - pts[i - 1].first, pts[i].second - pts[i - 1].second);
      // r is the distance walked since the last character. With s at 20 and a first segment of 50,
      // f is 20/50 and then 20/30, which places characters at 0 and 20 and moves the position to
      // 40. The remaining 10 carry over into the next segment, so spacing continues across
      // corners.
      while (r >= s && next < n) {
        const double f = s / r;
        const double ex = cx + (pts[i].first - cx) * f, ey = cy + (pts[i].second - cy) * f;
        IEVDrawRotatedChar(c, lf, o.PenColor, CodePageToUtf8(text.substr(next, 1)), cx, cy, ex, ey, o.CharAngle,
                           o.DrawnBounds);
        cx = ex;
        cy = ey;
        r -= s;
        ++next;
      }
    }
  }
  // The last character left its turned font on the canvas; the unturned one is put back.
  SetCanvasFont(c, lf, o.PenColor);
  win::SetTextAlign(dc, oldAlign);
}

void TVovidErVect::DrawMemo(TIECanvas& c, TIEVObjectRecord& o, int32_t x1, int32_t y1, double zoomY,
                            bool drawingAlpha) {
  TIETextControl tc(nullptr);
  TIETextBuffers buffers;
  buffers.Text = o.Text ? std::move(*o.Text) : std::string();
  if (o.CharFormats) buffers.CharFormats = std::move(*o.CharFormats);
  buffers.Formats.reserve(o.FormatRuns.size());
  for (const TIEVFormatRecord& r : o.FormatRuns) buffers.Formats.push_back(TIETextFormat::FromBytes(r.data()));
  // These flags may be read after the moves above: moving out of an optional's content leaves the
  // optional engaged. They let giveBack keep an absent text absent instead of turning it into an
  // empty one.
  const bool hadText = o.Text.has_value(), hadFormats = o.CharFormats.has_value();
  // The buffers are lent for the drawing and always taken back.
  auto giveBack = [&]() {
    TIETextBuffers back = tc.TakeBuffers();
    if (hadText || !back.Text.empty()) o.Text = std::move(back.Text);
    if (hadFormats || !back.CharFormats.empty()) o.CharFormats = std::move(back.CharFormats);
    o.FormatRuns.clear();
    for (const TIETextFormat& f : back.Formats) {
      TIEVFormatRecord r;
      std::memcpy(r.data(), f.Bytes().data(), r.size());
      o.FormatRuns.push_back(r);
    }
  };
  tc.SetBuffers(std::move(buffers));
  try {
    // Zoom, margins, font and line settings all go in before InitFromText, which prepares the text
    // that PaintTo then draws.
    tc.SetZoom(zoomY);
    tc.MarginLeft = o.MemoMargins[0];
    tc.MarginTop = o.MemoMargins[1];
    tc.MarginRight = o.MemoMargins[2];
    tc.MarginBottom = o.MemoMargins[3];
    const win::LOGFONT lf = IEVObjectLogFont(o);
    tc.Font()->SetName(FaceOf(lf));
    tc.Font()->SetStyle(StylesOfBits(IEFontStyleBits(&lf)));
    tc.Font()->SetColor(o.PenColor);
    // The height stays unzoomed here, unlike in ZoomedFont, because the control has been given the
    // zoom itself; scaling both would apply it twice.
    tc.Font()->SetHeight(std::clamp<int32_t>(lf.lfHeight, -4096, 4096));
    tc.TextBrush()->SetColor(o.BrushColor);
    // The stored style is a plain byte, so it is capped at the last brush style before the cast;
    // the box brush and border pen get the same treatment.
    tc.TextBrush()->SetStyle(TBrushStyle(std::min<uint8_t>(o.MemoBackStyle, bsDiagCross)));
    tc.SetAlignment(o.TextAlign);
    tc.BoxBrush()->SetColor(o.BrushColor);
    tc.BoxBrush()->SetStyle(TBrushStyle(std::min<uint8_t>(o.BrushStyle, bsDiagCross)));
    tc.SetKeepCanvasColors(drawingAlpha);
    tc.SetFixedFont(o.FixedFont != 0);
    tc.SetAutoHeight(o.AutoSize != 0);
    tc.SetLineSpacing(o.LineSpacing);
    tc.BorderPen()->SetColor(o.MemoBorderColor);
    tc.BorderPen()->SetStyle(TPenStyle(std::min<uint8_t>(o.MemoBorderStyle, psAlternate)));
    tc.SetFixedLineHeight(o.LineHeight);
    tc.BackgroundBitmap = nullptr;
    tc.InitFromText();
    // The subtraction is done in 64 bits because two 32-bit coordinates can lie further apart than
    // an int32_t holds. Both edges belong to the box, hence the added 1.
    const int64_t w = std::abs(int64_t(o.X2) - o.X1) + 1, h = std::abs(int64_t(o.Y2) - o.Y1) + 1;
    // Boxes larger than this lie far beyond any view; their layout would only cost time.
    if (w <= 100000 && h <= 100000) tc.PaintTo(c, x1, y1, int32_t(w), int32_t(h));
  } catch (...) {
    giveBack();
    throw;
  }
  giveBack();
  // The bounds are scaled here, since the control received the unzoomed size: X1 at 0 and X2 at 99
  // at zoom 2 reach x1 + 200. They widen even when the box was too large to paint.
  const int32_t x2 = Clamp32(x1 + (std::abs(double(o.X2) - o.X1) + 1) * zoomY);
  const int32_t y2 = Clamp32(y1 + (std::abs(double(o.Y2) - o.Y1) + 1) * zoomY);
  IEVWiden(o.DrawnBounds, x1, y1);
  IEVWiden(o.DrawnBounds, x2, y2);
}

void TVovidErVect::DrawLineLabel(TIECanvas& c, int32_t x1, int32_t y1, int32_t x2, int32_t y2, double zoomY,
                                 TIEVObjectRecord& o) {
  if (!o.Text) return;
  const bool second = o.LabelPosition == 1;
  // a is the end of the line that carries the label and o is the opposite end, needed to know
  // which way the line leaves the label.
  const int32_t ax = second ? x2 : x1, ay = second ? y2 : y1, ox = second ? x1 : x2, oy = second ? y1 : y2;
  win::LOGFONT lf = IEVObjectLogFont(o);
  lf.lfHeight = std::clamp<int32_t>(Clamp32(std::trunc(double(lf.lfHeight) * zoomY)), -4096, 4096);
  SetCanvasFont(c, lf, o.PenColor);
  const std::string text = CodePageToUtf8(*o.Text);
  const int32_t W = c.TextWidth(text), H = c.TextHeight(text);
  const double a = double(lf.lfEscapement) / 10 * kPi / 180;
  int32_t left = ax, top = ay;
  // The label is put on the side away from the line: with the anchor at 100, the other end at 300
  // and a text 40 wide, it spans 60 to 100.
  if (ax < ox) left -= W;
  if (ay < oy) top -= H;
  const int32_t right = left + W, bottom = top + H;
  const int32_t v = Clamp32(std::trunc(H - std::cos(a) * H + std::sin(a) * W)) / 2;
  int32_t h;
  switch (o.TextAlign) {
    case 0: h = std::abs(Clamp32(std::trunc(std::sin(a) * H))); break;
    case 1: h = Clamp32(std::trunc(W - std::cos(a) * W)); break;
    default: h = Clamp32(std::trunc(W - std::cos(a) * W - std::sin(a) * H)) / 2; break;
  }
  c.Brush()->SetColor(o.LabelBrushColor);
  c.Brush()->SetStyle(TBrushStyle(std::min<uint8_t>(o.LabelBrushStyle, bsDiagCross)));
  c.Pen()->SetColor(o.PenColor);
  c.Pen()->SetWidth(1);
  c.Pen()->SetStyle(o.LabelShape != 0 ? psSolid : psClear);
  switch (o.LabelShape) {
    case 2: c.RoundRect(left, top, right + 1, bottom + 1, 10, 10); break;
    // An ellipse around the bare text box would cut its corners, so it reaches one text height
    // further up and down. DrawnBounds below allows for the same growth.
    case 3: c.Ellipse(left, top - H, right + 1, bottom + H + 1); break;
    default: c.Rectangle(left, top, right + 1, bottom + 1); break;
  }
  c.Brush()->SetStyle(bsClear);
  c.TextRect(TRect{left, top, right + 1, bottom + 1}, left + h, top + v, text);
  IEVWiden(o.DrawnBounds, left, o.LabelShape == 3 ? top - H : top);
  IEVWiden(o.DrawnBounds, right + 1, o.LabelShape == 3 ? bottom + H + 1 : bottom + 1);
  // LabelBounds holds the text box without the ellipse's extra height, divided by drawF_ and, when
  // drawMapped_ is set, mapped back to object coordinates of the layer.
  if (drawMapped_) {
    o.LabelBounds = TRect{ClientToObjX(left / drawF_, o.Layer), ClientToObjY(top / drawF_, o.Layer),
                          ClientToObjX(right / drawF_, o.Layer), ClientToObjY(bottom / drawF_, o.Layer)};
  } else {
    o.LabelBounds = TRect{left / drawF_, top / drawF_, right / drawF_, bottom / drawF_};
  }
}

// ---------------------------------------------------------------- editing in place

void TVovidErVect::StartTextEdit(int32_t hobj) {
  TIEVObjectRecord* o = LiveRecord(hobj);
  if (!o || !o->Editable || (o->Kind != ieskText && o->Kind != ieskMemo)) {
    editingText_ = -1;
    return;
  }
  // The open edit is closed first, while editingText_ still names its object, because EndTextEdit
  // finds the record to write to through that index. For the same reason the new index is stored
  // before PlaceTextEditor is called.
  if (editingText_ >= 0 && editingText_ != hobj) {
    EndTextEdit();
    editingText_ = -1;
  }
  editingText_ = hobj;
  // The low ten bits are the primary language without its regional variant, so 0x0408 gives 0x08
  // and 0x0419 gives 0x19.
  const uint32_t lang = IEVSystemLanguage() & 0x3FF;
  auto charset = [&]() {
    if (lang == 0x08) Font()->SetCharset(win::GREEK_CHARSET);
    if (lang == 0x19) Font()->SetCharset(win::RUSSIAN_CHARSET);
  };
  if (o->Kind == ieskText) {
    TIEEdit* e = textEdit_;
    e->SetParent(this);
    e->SetAutoSize(false);
    e->SetBorderStyle(bsNone);
    e->SetCtl3D(false);
    PlaceTextEditor();
    e->SetVisible(true);
    if (e->CanFocus()) e->SetFocus();
    charset();
    e->OnKeyDown = [this](TObject* s, win::WORD& k, TShiftState sh) { TextEditKeyDown(s, k, sh); };
    e->OnChange = [this](TObject* s) { TextEditChange(s); };
    e->SetText(o->Text ? CodePageToUtf8(*o->Text) : std::string());
    e->SetModified(false);
  } else {
    TIETextControl* m = memoEdit_;
    m->BackgroundBitmap = GetBackBuffer();
    m->SetParent(this);
    PlaceTextEditor();
    m->SetVisible(true);
    if (m->CanFocus()) m->SetFocus();
    charset();
    m->OnKeyDown = [this](TObject* s, win::WORD& k, TShiftState sh) { MemoEditKeyDown(s, k, sh); };
    m->OnCaretMove = [this](TObject* s) {
      if (OnTextEditCursorMoved) OnTextEditCursorMoved(s);
    };
    // The memo's text and formats are moved, not copied: until EndTextEdit takes them back, the
    // record itself holds none and the control has the sole current version.
    TIETextBuffers buffers;
    buffers.Text = o->Text ? std::move(*o->Text) : std::string();
    o->Text.reset();
    if (o->CharFormats) buffers.CharFormats = std::move(*o->CharFormats);
    o->CharFormats.reset();
    for (const TIEVFormatRecord& r : o->FormatRuns) buffers.Formats.push_back(TIETextFormat::FromBytes(r.data()));
    o->FormatRuns.clear();
    m->SetBuffers(std::move(buffers));
    m->InitFromText();
  }
  if (OnActivateTextEdit) OnActivateTextEdit(this);
}

void TVovidErVect::PlaceTextEditor() {
  TIEVObjectRecord* o = LiveRecord(editingText_);
  if (!o) return;
  const int32_t x1 = MapObjX(o->X1, o->Layer), y1 = MapObjY(o->Y1, o->Layer);
  const int32_t x2 = MapObjX(o->X2, o->Layer), y2 = MapObjY(o->Y2, o->Layer);
  const win::LOGFONT lf = IEVObjectLogFont(*o);
  if (o->Kind == ieskText) {
    TIEEdit* e = textEdit_;
    e->SetBounds(x1, y1, x2 - x1, y2 - y1);
    e->Font()->SetColor(o->PenColor);
    // A brush that is not solid gives the edit the view's background colour, because an edit
    // control fills itself with one plain colour.
    e->SetColor(o->BrushStyle == bsSolid ? o->BrushColor : Background());
    // Follows the rule of ZoomedFont, so the typed text has the size of the drawn one: a stored
    // height of 0 means the height of the box.
    const int32_t height = lf.lfHeight == 0 ? y2 - y1 : Clamp32(std::trunc(double(lf.lfHeight) * ZoomFactorY()));
    e->Font()->SetHeight(std::clamp(height, -4096, 4096));
    e->Font()->SetName(FaceOf(lf));
    e->Font()->SetStyle(StylesOfBits(GetObjFontStyle(editingText_)));
  } else if (o->Kind == ieskMemo) {
    TIETextControl* m = memoEdit_;
    m->SetBounds(x1, y1, x2 - x1 + 1, y2 - y1 + 1);
    m->MarginLeft = o->MemoMargins[0];
    m->MarginTop = o->MemoMargins[1];
    m->MarginRight = o->MemoMargins[2];
    m->MarginBottom = o->MemoMargins[3];
    m->Font()->SetName(FaceOf(lf));
    m->Font()->SetStyle(StylesOfBits(IEFontStyleBits(&lf)));
    m->Font()->SetColor(o->PenColor);
    m->Font()->SetHeight(std::clamp<int32_t>(lf.lfHeight, -4096, 4096));
    m->TextBrush()->SetColor(o->BrushColor);
    m->TextBrush()->SetStyle(TBrushStyle(std::min<uint8_t>(o->MemoBackStyle, bsDiagCross)));
    m->SetAlignment(o->TextAlign);
    m->BoxBrush()->SetColor(o->BrushColor);
    m->BoxBrush()->SetStyle(TBrushStyle(std::min<uint8_t>(o->BrushStyle, bsDiagCross)));
    m->SetFixedFont(o->FixedFont != 0);
    m->SetAutoHeight(o->AutoSize != 0);
    m->SetLineSpacing(o->LineSpacing);
    m->BorderPen()->SetColor(o->MemoBorderColor);
    m->BorderPen()->SetStyle(TPenStyle(std::min<uint8_t>(o->MemoBorderStyle, psAlternate)));
    m->SetFixedLineHeight(o->LineHeight);
    m->SetZoom(ZoomFactorY());
  }
}

void TVovidErVect::TextEditChange(TObject*) {
  TIEVObjectRecord* o = LiveRecord(editingText_);
  if (!o || !o->AutoSize) return;
  const std::string text = textEdit_->Text();
  const int32_t W = MeasureWidth(textEdit_->Font(), text), M = MeasureWidth(textEdit_->Font(), "M");
  textEdit_->SetWidth(W);
  const double zx = ZoomFactorX() > 0 ? ZoomFactorX() : 1.0;
  // While typing, X2 includes the width of an M as room for the next character; EndTextEdit leaves
  // it out. With W at 120, M at 12 and zoom 2, the object is 66 wide now and 60 after closing. The
  // 64-bit sum is clamped so that it cannot wrap.
  o->X2 = int32_t(std::clamp<int64_t>(int64_t(o->X1) + int64_t(std::trunc((W + M) / zx)), INT32_MIN, INT32_MAX));
  Update();
}

void TVovidErVect::TextEditKeyDown(TObject* Sender, win::WORD& Key, TShiftState Shift) {
  // The handler runs first and receives Key by reference, so it can change or clear the key before
  // the tests below see it.
  if (OnTextKeyDown) OnTextKeyDown(Sender, Key, Shift);
  if (Key == win::VK_RETURN) {
    Key = 0;
    CancelInteraction();
    DoVectorialChanged();
  } else if (Key == win::VK_ESCAPE) {
    Key = 0;
    // The undo has to reach the edit before CancelInteraction, while the control still has the
    // change to take back.
    textEdit_->Perform(win::WM_UNDO, 0, 0);
    CancelInteraction();
  }
}

void TVovidErVect::MemoEditKeyDown(TObject* Sender, win::WORD& Key, TShiftState Shift) {
  if (OnTextKeyDown) OnTextKeyDown(Sender, Key, Shift);
  // Return is not caught here, unlike in TextEditKeyDown, so it stays available to the memo.
  if (Key == win::VK_ESCAPE) {
    Key = 0;
    CancelInteraction();
  }
}

void TVovidErVect::EndTextEdit() {
  TIEVObjectRecord* o = LiveRecord(editingText_);
  if (!o) return;
  // During destruction the content is still stored, but measuring and moving the focus are
  // skipped, as both need working windows.
  const bool destroying = ComponentState().Contains(csDestroying);
  const double zx = ZoomFactorX() > 0 ? ZoomFactorX() : 1.0, zy = ZoomFactorY() > 0 ? ZoomFactorY() : 1.0;
  if (o->Kind == ieskText) {
    const std::string text = textEdit_->Text();
    o->Text = Utf8ToCodePage(text);
    if (o->AutoSize && !destroying) {
      const int32_t W = MeasureWidth(textEdit_->Font(), text);
      o->X2 = int32_t(std::clamp<int64_t>(int64_t(o->X1) + int64_t(std::trunc(W / zx)), INT32_MIN, INT32_MAX));
    }
    textEdit_->OnChange = nullptr;
    textEdit_->OnKeyDown = nullptr;
    textEdit_->SetVisible(false);
  } else {
    // Unused formats are dropped and the height is read while the control still owns the buffers;
    // after TakeBuffers the content is back in the record.
    memoEdit_->RemoveEmptyFormats();
    if (o->AutoSize && !destroying)
      o->Y2 = int32_t(std::clamp<int64_t>(int64_t(o->Y1) + int64_t(std::trunc(memoEdit_->ClientHeight() / zy)),
                                          INT32_MIN, INT32_MAX));
    TIETextBuffers back = memoEdit_->TakeBuffers();
    o->Text = std::move(back.Text);
    o->CharFormats = std::move(back.CharFormats);
    o->FormatRuns.clear();
    for (const TIETextFormat& f : back.Formats) {
      TIEVFormatRecord r;
      std::memcpy(r.data(), f.Bytes().data(), r.size());
      o->FormatRuns.push_back(r);
    }
    memoEdit_->OnKeyDown = nullptr;
    memoEdit_->SetVisible(false);
  }
  if (OnDeactivateTextEdit) OnDeactivateTextEdit(this);
  if (!destroying && CanFocus()) SetFocus();
  DoVectorialChanged();
}

bool TVovidErVect::TextFocusMessage(TMessage& m) {
  if (m.Msg == win::WM_SETFOCUS) {
    TVovidErView::WndProc(m);
    // The view hands focus on to an open editor, so returning to the window continues the edit.
    // The base class handles the message first, and true tells the caller that nothing is left to
    // do.
    if (TIEVObjectRecord* o = LiveRecord(editingText_)) {
      TWinControl* editor = o->Kind == ieskMemo ? static_cast<TWinControl*>(memoEdit_) : textEdit_;
      if (editor && editor->Visible() && editor->CanFocus()) editor->SetFocus();
    }
    Invalidate();
    return true;
  }
  if (m.Msg == win::WM_KILLFOCUS) {
    TVovidErView::WndProc(m);
    Invalidate();
    return true;
  }
  return false;
}
