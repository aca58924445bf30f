// Text output, measuring and DrawText formatting.
//
// A run of text is laid out in text space (x along the baseline, y down) from
// whole-pixel advances, then mapped onto the device by the font's escapement
// around the reference point. Measuring uses the same advances, so a measured
// width is exactly the width drawn.
#include "platform/gdi/text.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>

#include "platform/rtl/text.h"

namespace win {

using fontengine::RealizedFont;

namespace {

fontengine::FontRequest RequestOf(const LOGFONT& lf) {
  fontengine::FontRequest r;
  // strnlen stops at the end of the array, so a name that fills lfFaceName without a terminator
  // does not read past it.
  r.faceName = std::string(lf.lfFaceName, strnlen(lf.lfFaceName, sizeof(lf.lfFaceName)));
  r.height = lf.lfHeight;
  r.width = std::abs(lf.lfWidth);
  r.escapement = lf.lfEscapement;
  r.weight = lf.lfWeight;
  r.italic = lf.lfItalic != 0;
  r.underline = lf.lfUnderline != 0;
  r.strikeOut = lf.lfStrikeOut != 0;
  r.charSet = lf.lfCharSet;
  r.quality = lf.lfQuality;
  r.pitchAndFamily = lf.lfPitchAndFamily;
  return r;
}

// The fallback for RealizedFontOf. The static is initialised once, even with several threads
// calling, and its callers share that one font.
std::shared_ptr<RealizedFont> DefaultFont() {
  static std::shared_ptr<RealizedFont> font = [] {
    fontengine::FontRequest r;
    r.faceName = "MS Sans Serif";
    r.height = -11;
    return fontengine::Realize(r);
  }();
  return font;
}

// Turns UTF-8 into code points and then applies count, so count cuts characters and not bytes:
// "aéb" is four bytes, and a count of 2 gives "aé". A negative count, or one past the end, keeps
// the whole string.
std::u32string Decode(std::string_view text, int count) {
  std::u32string s = Utf8ToUtf32(text);
  if (count >= 0 && size_t(count) < s.size()) s.resize(size_t(count));
  return s;
}

// Escapement is in tenths of a degree, so multiples of 900 keep rectangles parallel to the pixel
// grid and let FillRect use a plain solid fill.
bool RightAngle(const RealizedFont& f) { return f.Escapement() % 900 == 0; }

RECT Normalized(RECT r) {
  if (r.Left > r.Right) std::swap(r.Left, r.Right);
  if (r.Top > r.Bottom) std::swap(r.Top, r.Bottom);
  return r;
}

// Maps two opposite corners and sorts the edges again, since a mapping that flips an axis would
// otherwise leave Left beyond Right or Top beyond Bottom.
RECT ToDevice(HDC dc, const RECT& r) {
  POINT p[2] = {{r.Left, r.Top}, {r.Right, r.Bottom}};
  LPtoDP(dc, p, 2);
  return Normalized(RECT{p[0].X, p[0].Y, p[1].X, p[1].Y});
}

// Draws pieces of one run: rectangles and glyphs given in text space relative
// to a reference point on the device.
class Painter {
public:
  // Keeps a reference to the font and the bare clip pointer, so both must outlive the painter. A
  // null clip adds no limit of its own.
  Painter(HDC dc, RealizedFont& font, POINT refDev, const RECT* clip)
      : dc_(dc), font_(font), ref_(refDev), clip_(clip) {}

  // Rotates a text-space offset about the reference point, with y growing downwards. With Cos 0
  // and Sin 1, the offset (10, 0) lands 10 pixels above the reference, so the text runs upwards.
  // Each offset is rounded on its own, from the unrotated position, so rounding errors do not
  // build up along a run.
  POINT Map(int32_t tx, int32_t ty) const {
    if (font_.Escapement() == 0) return {ref_.X + tx, ref_.Y + ty};
    const double c = font_.Cos(), s = font_.Sin();
    return {ref_.X + int32_t(std::lround(tx * c + ty * s)), ref_.Y + int32_t(std::lround(-tx * s + ty * c))};
  }

  // Fills a text-space rectangle, given as half-open edges; one with no width or height draws
  // nothing. At right angles two mapped corners are enough, and they are sorted because the
  // rotation may swap them.
  void FillRect(int32_t x0, int32_t y0, int32_t x1, int32_t y1, COLORREF color) const {
    if (x0 >= x1 || y0 >= y1) return;
    if (RightAngle(font_)) {
      const POINT a = Map(x0, y0), b = Map(x1, y1);
      DCFillSolid(dc_, Normalized(RECT{a.X, a.Y, b.X, b.Y}), color, clip_);
      return;
    }
    // At other angles the rectangle becomes a slanted polygon. Its corners stay unrounded to keep
    // the edges straight, and they are listed in order around the outline, as a different order
    // would make the sides cross.
    const double c = font_.Cos(), s = font_.Sin();
    auto map = [&](double tx, double ty) {
      return fontengine::PointF{ref_.X + tx * c + ty * s, ref_.Y - tx * s + ty * c};
    };
    std::vector<std::vector<fontengine::PointF>> poly{{map(x0, y0), map(x1, y0), map(x1, y1), map(x0, y1)}};
    const fontengine::Coverage cov = fontengine::RasterizePolygons(poly, false, !font_.Monochrome());
    if (!cov.Empty())
      DCBlendMask(dc_, cov.left, cov.top, cov.data.data(), cov.width, cov.height, cov.width, color, clip_);
  }

  void Glyph(char32_t cp, int32_t penX, int32_t baseY, COLORREF color) const {
    const fontengine::Glyph& g = font_.GetGlyph(cp);
    if (g.image.Empty()) return;
    // Only the pen position is rotated here. The image offsets are added afterwards in device
    // pixels, and the image itself is blended as the font delivers it.
    const POINT o = Map(penX, baseY);
    DCBlendMask(dc_, o.X + g.image.left, o.Y + g.image.top, g.image.data.data(), g.image.width, g.image.height,
                g.image.width, color, clip_);
  }

private:
  HDC dc_;
  RealizedFont& font_;
  POINT ref_;
  const RECT* clip_;
};

// How PaintRun draws a run. With glyphs off it still fills an opaque cell but leaves out the
// characters and the font's own lines, which DrawTextImpl uses for DT_PREFIXONLY.
struct RunStyle {
  COLORREF text = 0;
  COLORREF bk = 0xFFFFFF;
  bool opaqueCell = false;
  bool glyphs = true;
};

// The text and background colours and mode a DC gives its text.
RunStyle RunStyleOf(const DCState& st) {
  RunStyle style;
  style.text = st.TextColor;
  style.bk = st.BkColor;
  style.opaqueCell = st.BkMode == OPAQUE;
  return style;
}

// One line of glyphs with its optional cell background and the font's own
// underline and strike-out, starting at startX on the baseline baseY.
void PaintRun(const Painter& p, RealizedFont& font, const std::u32string& cps, const std::vector<int32_t>& adv,
              int32_t startX, int32_t baseY, const RunStyle& style) {
  const fontengine::FontMetrics& m = font.Metrics();
  int32_t width = 0;
  // The total is needed before the first glyph, because the background goes down first and must
  // span the whole run. adv needs one entry for each character in cps.
  for (int32_t a : adv) width += a;
  if (style.opaqueCell && width > 0) p.FillRect(startX, baseY - m.ascent, startX + width, baseY + m.descent, style.bk);
  if (!style.glyphs) return;
  int32_t pen = startX;
  for (size_t i = 0; i < cps.size(); ++i) {
    p.Glyph(cps[i], pen, baseY, style.text);
    pen += adv[i];
  }
  // Underline and strike-out are single rectangles over the summed advances, so they run unbroken
  // through blanks and through any extra spacing held in adv.
  if (font.Request().underline)
    p.FillRect(startX, baseY + m.underlinePosition, startX + width, baseY + m.underlinePosition + m.underlineThickness,
               style.text);
  if (font.Request().strikeOut)
    p.FillRect(startX, baseY - m.strikeoutPosition, startX + width, baseY - m.strikeoutPosition + m.strikeoutThickness,
               style.text);
}

// Tab (0x09) counts as a control character too, so Layout::Advance has to test for an expanded tab
// before it asks this.
bool IsControl(char32_t cp) { return cp < 0x20 || cp == 0x7F; }

}  // namespace

// Returns null when the handle yields no font object. The caller gets a shared pointer, so the
// face stays alive while it is in use even if the font object lets go of it.
std::shared_ptr<RealizedFont> RealizeFontObject(HFONT font) {
  FontObject* f = CheckedHandle<FontObject>(font, OBJ_FONT);
  if (!f) return nullptr;
  static std::mutex slotMutex;  // the slot is filled once, whichever thread draws first
  // One lock serves all fonts and is held while a face is realised. A null result leaves the slot
  // empty, so the next call tries again.
  std::lock_guard lock(slotMutex);
  if (!f->Realized) f->Realized = std::shared_ptr<void>(fontengine::Realize(RequestOf(f->LogFont)));
  // The slot is typed as void, so this cast is right only while Realized holds nothing but a
  // RealizedFont.
  return std::static_pointer_cast<RealizedFont>(f->Realized);
}

std::shared_ptr<RealizedFont> RealizedFontOf(HDC dc) {
  if (auto f = RealizeFontObject(static_cast<HFONT>(GetCurrentObject(dc, OBJ_FONT)))) return f;
  return DefaultFont();
}

BOOL GetTextMetrics(HDC dc, TEXTMETRIC* tm) {
  if (!tm || !GetDCState(dc)) return FALSE;
  auto font = RealizedFontOf(dc);
  const fontengine::FontMetrics& m = font->Metrics();
  const fontengine::FontRequest& r = font->Request();
  *tm = TEXTMETRIC{};
  // Fields not assigned below keep the defaults of TEXTMETRIC, such as an overhang of 0 and an
  // aspect of 96.
  tm->tmHeight = m.height;
  tm->tmAscent = m.ascent;
  tm->tmDescent = m.descent;
  tm->tmInternalLeading = m.internalLeading;
  tm->tmExternalLeading = m.externalLeading;
  tm->tmAveCharWidth = m.aveCharWidth;
  tm->tmMaxCharWidth = m.maxCharWidth;
  tm->tmWeight = m.weight;
  tm->tmFirstChar = char32_t(m.firstChar);
  tm->tmLastChar = char32_t(m.lastChar);
  tm->tmDefaultChar = char32_t(m.defaultChar);
  tm->tmBreakChar = char32_t(m.breakChar);
  tm->tmItalic = r.italic ? 1 : 0;
  tm->tmUnderlined = r.underline ? 1 : 0;
  tm->tmStruckOut = r.strikeOut ? 1 : 0;
  // The family is derived from the realised face's name, and the order of the tests matters:
  // "DejaVu Sans Mono" is modern, "DejaVu Serif" is roman, and "MS Sans Serif" stays swiss because
  // "Sans" rules out roman.
  BYTE family = FF_SWISS;
  const std::string& fam = m.familyName;
  if (m.symbol) family = FF_DECORATIVE;
  else if (m.fixedPitch || fam.find("Mono") != std::string::npos) family = FF_MODERN;
  else if (fam.find("Serif") != std::string::npos && fam.find("Sans") == std::string::npos) family = FF_ROMAN;
  tm->tmPitchAndFamily = BYTE(family | TMPF_VECTOR | TMPF_TRUETYPE | (m.fixedPitch ? 0 : TMPF_FIXED_PITCH));
  // A symbol face overrides the requested character set, and DEFAULT_CHARSET is reported as
  // ANSI_CHARSET, so a caller does not get the placeholder back.
  tm->tmCharSet = m.symbol ? SYMBOL_CHARSET : (r.charSet == DEFAULT_CHARSET ? ANSI_CHARSET : r.charSet);
  return TRUE;
}

std::string GetTextFace(HDC dc) {
  if (!GetDCState(dc)) return {};
  return RealizedFontOf(dc)->Metrics().faceName;
}

BOOL GetTextExtentExPoint(HDC dc, std::string_view text, int count, int maxExtent, int* fit, int* dx, SIZE* size) {
  const DCState* st = GetDCState(dc);
  if (!st) return FALSE;
  const int extra = st->TextCharExtra;
  auto font = RealizedFontOf(dc);
  const std::u32string cps = Decode(text, count);
  // x runs over the whole text whatever maxExtent is, so size and dx describe all of it and only
  // fit reflects the limit.
  int32_t x = 0;
  int fits = 0;
  for (size_t i = 0; i < cps.size(); ++i) {
    x += font->Advance(cps[i]) + extra;
    if (dx) dx[i] = x;
    // A character counts only if all those before it fitted. Negative character extra can make x
    // shrink again: with a limit of 10 and extents 6, 12, 9, the result is 1, not 3.
    if (x <= maxExtent && fits == int(i)) fits = int(i) + 1;
  }
  if (fit) *fit = fits;
  if (size) *size = SIZE{x, font->Metrics().height};
  return TRUE;
}

BOOL GetTextExtentPoint32(HDC dc, std::string_view text, int count, SIZE* size) {
  if (!size) return FALSE;
  // The limit of 0 has no effect here, because no fit pointer is passed to receive the count.
  return GetTextExtentExPoint(dc, text, count, 0, nullptr, nullptr, size);
}

// widths needs last - first + 1 entries: codes 65 to 67 fill three. These are the font's bare
// advances, without the DC's character extra that the extent functions add.
BOOL GetCharWidth32(HDC dc, UINT first, UINT last, int* widths) {
  if (!widths || first > last || last - first > 0x10FFFF || !GetDCState(dc)) return FALSE;
  auto font = RealizedFontOf(dc);
  for (UINT c = first; c <= last; ++c) widths[c - first] = font->Advance(char32_t(c));
  return TRUE;
}

BOOL GetCharABCWidths(HDC dc, UINT first, UINT last, ABC* abc) {
  if (!abc || first > last || last - first > 0x10FFFF || !GetDCState(dc)) return FALSE;
  auto font = RealizedFontOf(dc);
  for (UINT c = first; c <= last; ++c) {
    const fontengine::Glyph& g = font->GetGlyph(char32_t(c));
    ABC& out = abc[c - first];
    out.abcA = g.abcA;
    out.abcB = UINT(g.abcB);
    // C is whatever remains of the advance, so A + B + C equals it exactly. Ink that overhangs
    // gives a negative C: advance 10, A 1 and B 11 leave -2.
    out.abcC = g.advance - g.abcA - g.abcB;
  }
  return TRUE;
}

DWORD GetGlyphOutlineW(HDC dc, UINT ch, UINT format, GLYPHMETRICS* metrics, DWORD size, void* buffer,
                       const MAT2*) {
  if (format != GGO_METRICS || !metrics || size != 0 || buffer || !GetDCState(dc) || ch > 0x10FFFF)
    return GDI_ERROR;
  auto font = RealizedFontOf(dc);
  const fontengine::Glyph& g = font->GetGlyph(char32_t(ch));
  GLYPHMETRICS m;
  // A glyph without ink still occupies one pixel, as the platform reports it.
  m.gmBlackBoxX = UINT(std::max(g.image.width, 1));
  m.gmBlackBoxY = UINT(std::max(g.image.height, 1));
  // The image's top is measured downwards from the baseline while the reported origin has y up,
  // hence the minus sign. A glyph without ink reports (0, 0).
  m.gmptGlyphOrigin = POINT{g.image.Empty() ? 0 : g.image.left, g.image.Empty() ? 0 : -g.image.top};
  // The advance is turned along the escapement and clamped to what a short can hold. Sin keeps its
  // sign because y is up here: an advance of 12 with Cos 0 and Sin 1 gives (0, 12).
  m.gmCellIncX = short(std::clamp(std::lround(g.advance * font->Cos()), -32768L, 32767L));
  m.gmCellIncY = short(std::clamp(std::lround(g.advance * font->Sin()), -32768L, 32767L));
  *metrics = m;
  return 0;
}

BOOL ExtTextOut(HDC dc, int x, int y, UINT options, const RECT* rect, std::string_view text, int count,
                const int* dx) {
  const DCState* st = GetDCState(dc);
  if (!st) return FALSE;
  const UINT align = st->TextAlign;
  // With TA_UPDATECP the DC's current position replaces x and y, which are then ignored; the end
  // of this function moves that position on.
  const POINT ref = (align & TA_UPDATECP) ? st->CurrentPos : POINT{x, y};
  RunStyle style = RunStyleOf(*st);
  const int extra = st->TextCharExtra;

  auto font = RealizedFontOf(dc);
  const fontengine::FontMetrics& m = font->Metrics();
  const std::u32string cps = Decode(text, count);
  std::vector<int32_t> adv(cps.size());
  int32_t width = 0;
  for (size_t i = 0; i < cps.size(); ++i) {
    // A caller's dx replaces both the font's advance and the character extra, and must have an
    // entry for each decoded character, not for each byte.
    adv[i] = dx ? dx[i] : font->Advance(cps[i]) + extra;
    width += adv[i];
  }

  RECT clipDev;
  const RECT* clip = nullptr;
  // Without a rectangle neither option has any effect. The opaque fill comes before the text,
  // which would otherwise be covered, and it does not depend on the background mode.
  if (rect) {
    const RECT r = ToDevice(dc, *rect);
    if (options & ETO_OPAQUE) DCFillSolid(dc, r, style.bk, nullptr);
    if (options & ETO_CLIPPED) {
      // clipDev is declared outside this block because the painter keeps a pointer to it until the
      // run has been drawn.
      clipDev = r;
      clip = &clipDev;
    }
  }

  // Alignment is worked out in text space, so it turns with the font. TA_CENTER covers both
  // horizontal bits and serves as the mask as well as a value. A centred run 41 wide starts at
  // -20, since the division truncates towards zero.
  int32_t startX = 0;
  switch (align & TA_CENTER) {
    case TA_RIGHT: startX = -width; break;
    case TA_CENTER: startX = -width / 2; break;
    default: break;
  }
  // By default the cell's top sits on the reference point, so the baseline lies one ascent below
  // it. TA_BOTTOM lifts the baseline by the descent, which puts the cell's bottom there instead.
  int32_t baseY = m.ascent;
  switch (align & TA_BASELINE) {
    case TA_BOTTOM: baseY = -m.descent; break;
    case TA_BASELINE: baseY = 0; break;
    default: break;
  }

  // Only the reference point goes through the DC's mapping. The layout around it is already in
  // pixels.
  POINT refDev = ref;
  LPtoDP(dc, &refDev, 1);
  Painter painter(dc, *font, refDev, clip);
  PaintRun(painter, *font, cps, adv, startX, baseY, style);

  if (align & TA_UPDATECP) {
    int32_t moved = 0;
    // Left-aligned text moves the position to its end and right-aligned text moves it back by the
    // width, while centred text leaves it where it was. The step follows the escapement and is
    // added to the logical ref, not to refDev.
    if ((align & TA_CENTER) == TA_LEFT) moved = width;
    else if ((align & TA_CENTER) == TA_RIGHT) moved = -width;
    const int32_t mx = int32_t(std::lround(moved * font->Cos()));
    const int32_t my = int32_t(std::lround(-moved * font->Sin()));
    MoveToEx(dc, ref.X + mx, ref.Y + my, nullptr);
  }
  return TRUE;
}

BOOL TextOut(HDC dc, int x, int y, std::string_view text, int count) {
  return ExtTextOut(dc, x, y, 0, nullptr, text, count, nullptr);
}

// ---------------------------------------------------------------- DrawText

namespace {

struct LChar {
  char32_t cp;
  bool prefixed;  // marked by '&' for an underline
};
using LLine = std::vector<LChar>;

bool IsBlank(char32_t cp) { return cp == U' ' || cp == U'\t'; }

// Measures, wraps and shortens lines for DrawTextImpl. All widths come from Advance, so what is
// measured matches what is drawn, and the shortening methods return new lines and leave their
// input alone.
class Layout {
public:
  Layout(RealizedFont& font, int extra, bool expandTabs, int32_t tabWidth)
      : font_(font), extra_(extra), expandTabs_(expandTabs), tabWidth_(tabWidth) {}

  // Advance of cp when it starts at x on its line: tabs reach the next stop.
  int32_t Advance(char32_t cp, int32_t x) const {
    // Tabs reach the next stop strictly after x. With stops every 48, a tab at 50 advances 46 to
    // reach 96, and one at 48 advances a full 48. A tab width of zero or less gives no advance,
    // which also avoids a division by zero.
    if (cp == U'\t' && expandTabs_) return tabWidth_ > 0 ? (x / tabWidth_ + 1) * tabWidth_ - x : 0;
    // Control characters take no room and get no character extra. This includes a tab when tabs
    // are not expanded.
    if (IsControl(cp)) return 0;
    return font_.Advance(cp) + extra_;
  }

  // Advances of each character and the total width.
  int32_t Measure(const LLine& line, std::vector<int32_t>* adv = nullptr) const {
    int32_t x = 0;
    if (adv) adv->resize(line.size());
    for (size_t i = 0; i < line.size(); ++i) {
      const int32_t a = Advance(line[i].cp, x);
      if (adv) (*adv)[i] = a;
      x += a;
    }
    return x;
  }

  // Greedy breaking at blanks. A word wider than the line stays whole (and
  // overflows) unless editControl, which breaks it between characters.
  std::vector<LLine> Wrap(const LLine& p, int32_t w, bool editControl) const {
    std::vector<LLine> lines;
    const size_t n = p.size();
    // An empty paragraph still yields one empty line, so blank lines in the text keep their
    // height.
    if (n == 0) return {LLine{}};
    size_t s = 0;
    while (s < n) {
      int32_t x = 0;
      // s is where the line starts, i the scan position, lineEnd the end of the last accepted word
      // and next the start of the following line. Blanks between lineEnd and next belong to
      // neither line.
      size_t i = s, lineEnd = s, next = n;
      bool hasWord = false, broke = false;
      while (i < n) {
        // Blanks widen the line but never cause a break themselves; only a word is tested against
        // w. At 10 pixels a character and w 50, "aa bb cc" gives "aa bb", which is exactly 50
        // wide, and then "cc".
        if (IsBlank(p[i].cp)) {
          x += Advance(p[i].cp, x);
          ++i;
          continue;
        }
        size_t e = i;
        int32_t wx = x;
        while (e < n && !IsBlank(p[e].cp)) wx += Advance(p[e].cp, wx), ++e;
        if (wx <= w) {
          x = wx;
          lineEnd = i = e;
          hasWord = true;
          continue;
        }
        if (hasWord) {  // this word starts the next line
          next = i;
          broke = true;
          break;
        }
        if (editControl) {
          // Cuts the word where the next character would pass w. The k > i test takes at least one
          // character however narrow w is; without it the outer loop would not move forward.
          size_t k = i;
          int32_t cx = x;
          while (k < e) {
            const int32_t a = Advance(p[k].cp, cx);
            if (cx + a > w && k > i) break;
            cx += a;
            ++k;
          }
          lineEnd = next = k;
          broke = true;
          break;
        }
        // The word is wider than the line but is accepted whole. Setting hasWord makes the next
        // word that does not fit start a new line.
        x = wx;
        lineEnd = i = e;
        hasWord = true;
      }
      // The scan reached the end of the paragraph, so the last line keeps its trailing blanks,
      // unlike a line that was broken. They count in its width when it is centred or
      // right-aligned.
      if (!broke) lineEnd = next = n;
      lines.emplace_back(p.begin() + ptrdiff_t(s), p.begin() + ptrdiff_t(lineEnd));
      s = next;
    }
    return lines;
  }

  static LLine Dots() { return LLine{{U'.', false}, {U'.', false}, {U'.', false}}; }

  // The longest prefix that fits with "..." after it, then "...".
  LLine ForceEllipsis(const LLine& line, int32_t w, bool trimBlanks) const {
    // Adds the dots even to a line that would fit, so callers that want them only on overflow
    // measure first. With characters of 10, dots totalling 9 and w 40, three characters stay (39).
    // If w is narrower than the dots, they are returned alone and overflow.
    std::vector<int32_t> adv;
    Measure(line, &adv);
    const int32_t dots = Measure(Dots());
    size_t k = 0;
    int32_t x = 0;
    for (size_t i = 0; i < line.size(); ++i) {
      if (x + adv[i] + dots > w) break;
      x += adv[i];
      k = i + 1;
    }
    while (trimBlanks && k > 0 && IsBlank(line[k - 1].cp)) --k;
    LLine out(line.begin(), line.begin() + ptrdiff_t(k));
    const LLine d = Dots();
    out.insert(out.end(), d.begin(), d.end());
    return out;
  }

  LLine EndEllipsis(const LLine& line, int32_t w) const {
    if (Measure(line) <= w) return line;
    return ForceEllipsis(line, w, false);
  }

  // Cut at the end of the last whole word that fits; a first word that does
  // not fit is cut between characters.
  LLine WordEllipsis(const LLine& line, int32_t w) const {
    if (Measure(line) <= w) return line;
    std::vector<int32_t> adv;
    Measure(line, &adv);
    const int32_t dots = Measure(Dots());
    size_t best = 0;
    int32_t x = 0;
    for (size_t k = 0; k < line.size(); ++k) {
      // At the first blank after a word, x is the width up to that word's end. Later matches
      // replace earlier ones: at 10 a character, dots of 15 and w 90, "one two three" is cut at 7
      // (85) and becomes "one two...".
      if (k > 0 && IsBlank(line[k].cp) && !IsBlank(line[k - 1].cp) && x + dots <= w) best = k;
      x += adv[k];
    }
    if (best == 0) return ForceEllipsis(line, w, false);
    LLine out(line.begin(), line.begin() + ptrdiff_t(best));
    const LLine d = Dots();
    out.insert(out.end(), d.begin(), d.end());
    return out;
  }

  // Keeps the last path component (from the last '\' or '/') and as much of
  // the start as fits; text without separators loses its middle.
  LLine PathEllipsis(const LLine& line, int32_t w) const {
    if (Measure(line) <= w) return line;
    const LLine d = Dots();
    // sep equal to the line's length means that no separator was found.
    size_t sep = line.size();
    for (size_t i = line.size(); i-- > 0;)
      if (line[i].cp == U'\\' || line[i].cp == U'/') {
        sep = i;
        break;
      }
    auto build = [&](size_t head, size_t tailFrom) {
      LLine out(line.begin(), line.begin() + ptrdiff_t(head));
      out.insert(out.end(), d.begin(), d.end());
      out.insert(out.end(), line.begin() + ptrdiff_t(tailFrom), line.end());
      return out;
    };
    if (sep < line.size()) {
      // Gives up characters just before the last separator until the result fits: "C:\dir\a.txt"
      // is tried as "C:\dir...\a.txt" first and can shrink to "C:\...\a.txt". head is unsigned, so
      // zero is checked inside the loop, before the decrement. If even the bare last component is
      // too wide, its end is cut as well.
      for (size_t head = sep; ; --head) {
        LLine c = build(head, sep);
        if (Measure(c) <= w) return c;
        if (head == 0) return EndEllipsis(c, w);
      }
    }
    for (size_t keep = line.size(); keep-- > 0;) {
      // keep is the number of characters retained, and the front gets the odd one: 5 of
      // "abcdefghi" gives "abc...hi".
      const size_t front = (keep + 1) / 2, back = keep / 2;
      LLine c = build(front, line.size() - back);
      if (Measure(c) <= w) return c;
    }
    return ForceEllipsis(line, w, false);
  }

private:
  RealizedFont& font_;
  int extra_;
  bool expandTabs_;
  int32_t tabWidth_;
};

// Resolves '&' prefixes: "&x" marks x, "&&" is a literal '&', a final '&' is dropped.
LLine ParsePrefixes(const std::u32string& s, bool noPrefix) {
  LLine out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    if (!noPrefix && s[i] == U'&') {
      if (i + 1 >= s.size()) break;
      ++i;
      // The character after '&' is taken here whatever it is, so the second '&' of a pair is not
      // read as a new prefix. "Save && &Exit" becomes "Save & Exit" with the E marked.
      out.push_back({s[i], s[i] != U'&' && !IsControl(s[i])});
      continue;
    }
    out.push_back({s[i], false});
  }
  return out;
}

// A CR LF pair is one break, and a lone CR or LF is one too. There is one more paragraph than
// there are breaks, so "a\r\n\nb" gives "a", an empty one and "b", and a final break leaves an
// empty paragraph at the end.
std::vector<LLine> SplitParagraphs(const LLine& chars) {
  std::vector<LLine> out(1);
  for (size_t i = 0; i < chars.size(); ++i) {
    const char32_t c = chars[i].cp;
    if (c == U'\r' || c == U'\n') {
      if (c == U'\r' && i + 1 < chars.size() && chars[i + 1].cp == U'\n') ++i;
      out.emplace_back();
      continue;
    }
    out.back().push_back(chars[i]);
  }
  return out;
}

// Shared by DrawText, which passes no params, and DrawTextEx, which passes no modified. The text
// is decoded, its prefixes are resolved, it is split into lines and these are shortened; then it
// either reports the size for DT_CALCRECT or paints line by line.
int DrawTextImpl(HDC dc, std::string_view text, int count, RECT* rect, UINT format, DRAWTEXTPARAMS* params,
                 std::string* modified) {
  if (!rect) return 0;
  const DCState* st = GetDCState(dc);
  if (!st) return 0;
  RunStyle style = RunStyleOf(*st);
  const int extra = st->TextCharExtra;
  auto font = RealizedFontOf(dc);
  const fontengine::FontMetrics& m = font->Metrics();

  // With DT_TABSTOP the second byte is the tab size, not flags.
  int tabChars = 8;
  // The tab size has to be taken out of format before any flag in that byte is tested: a size of 4
  // sets bit 0x0400, which would otherwise read as DT_CALCRECT.
  if (format & DT_TABSTOP) {
    tabChars = int((format >> 8) & 0xFF);
    format &= ~0xFF00u;
  }
  // A positive iTabLength wins over the size packed in format, and a packed size of 0 falls back
  // to 8.
  if (params && params->iTabLength > 0) tabChars = params->iTabLength;
  if (tabChars <= 0) tabChars = 8;
  const int leftMargin = params ? params->iLeftMargin : 0;
  const int rightMargin = params ? params->iRightMargin : 0;

  const std::u32string cps = Decode(text, count);
  // Counts the decoded characters before prefixes are resolved, so each '&' is included, and lines
  // dropped later do not lower the number.
  if (params) params->uiLengthDrawn = UINT(cps.size());
  const LLine chars = ParsePrefixes(cps, (format & DT_NOPREFIX) != 0);
  Layout layout(*font, extra, (format & DT_EXPANDTABS) != 0, tabChars * m.aveCharWidth);

  // The margins narrow only box, which lays the text out. Clipping uses outer, so ink may still
  // reach into the margins.
  const RECT outer = *rect;
  RECT box = outer;
  box.Left += leftMargin;
  box.Right -= rightMargin;
  const int32_t width = box.Right - box.Left;
  const int32_t lineH = m.height + ((format & DT_EXTERNALLEADING) ? m.externalLeading : 0);
  const bool single = (format & DT_SINGLELINE) != 0;
  const bool calc = (format & DT_CALCRECT) != 0;

  // Empty text has no lines at all: it measures 0 high, as the platform's does.
  std::vector<LLine> lines;
  // A single line ignores DT_WORDBREAK and is not split at CR or LF, which stay in it with no
  // advance.
  if (single && !chars.empty()) {
    lines.push_back(chars);
  } else if (!chars.empty()) {
    for (const LLine& p : SplitParagraphs(chars)) {
      if (format & DT_WORDBREAK) {
        for (LLine& l : layout.Wrap(p, width, (format & DT_EDITCONTROL) != 0)) lines.push_back(std::move(l));
      } else {
        lines.push_back(p);
      }
    }
  }

  const UINT ellipsis = format & (DT_END_ELLIPSIS | DT_WORD_ELLIPSIS | DT_PATH_ELLIPSIS);
  if (!calc) {
    // An edit control never shows a partly visible last line.
    if (!single && (format & DT_EDITCONTROL) && !(format & DT_NOCLIP)) {
      // Counts whole lines only: a box 50 high with lines of 16 holds 3. Since lines are then
      // missing, the last one kept gets its dots even if it fits the width by itself.
      const int32_t fit = lineH > 0 ? std::max<int32_t>(0, (box.Bottom - box.Top) / lineH) : 0;
      if (size_t(fit) < lines.size()) {
        lines.resize(size_t(fit));
        if (!lines.empty() && (format & (DT_END_ELLIPSIS | DT_WORD_ELLIPSIS)))
          lines.back() = layout.ForceEllipsis(lines.back(), width, true);
      }
    }
    if (ellipsis)
      for (LLine& l : lines) {
        // When several ellipsis flags are set, path wins over word and word over end. None is
        // applied under DT_CALCRECT, so the full text is measured.
        if (format & DT_PATH_ELLIPSIS) l = layout.PathEllipsis(l, width);
        else if (format & DT_WORD_ELLIPSIS) l = layout.WordEllipsis(l, width);
        else l = layout.EndEllipsis(l, width);
      }
  }

  if (modified && (format & DT_MODIFYSTRING)) {
    std::u32string shown;
    for (size_t i = 0; i < lines.size(); ++i) {
      if (i) shown += U'\n';
      for (const LChar& c : lines[i]) shown += c.cp;
    }
    *modified = Utf32ToUtf8(shown);
  }

  const int32_t textHeight = int32_t(lines.size()) * lineH;
  if (calc) {
    int32_t maxW = 0;
    for (const LLine& l : lines) maxW = std::max(maxW, layout.Measure(l));
    // The width given in rect has already steered the wrapping; now the right edge is moved to the
    // widest line plus both margins. Left and Top stay as they were, and nothing is drawn.
    rect->Right = rect->Left + leftMargin + maxW + rightMargin;
    rect->Bottom = rect->Top + textHeight;
    return textHeight;
  }

  int32_t top = box.Top;
  // Vertical placement applies to a single line only, and DT_VCENTER wins over DT_BOTTOM. A box
  // from 0 to 30 with a line height of 16 puts the top at 7.
  if (single) {
    if (format & DT_VCENTER) top = (box.Top + box.Bottom - lineH) / 2;
    else if (format & DT_BOTTOM) top = box.Bottom - lineH;
  }

  RECT clipDev;
  const RECT* clip = nullptr;
  if (!(format & DT_NOCLIP)) {
    clipDev = ToDevice(dc, outer);
    clip = &clipDev;
  }
  const bool showPrefix = !(format & DT_HIDEPREFIX);
  style.glyphs = !(format & DT_PREFIXONLY);
  // PaintRun must leave the background alone as well, so that only the prefix underlines drawn
  // below reach the device.
  if (format & DT_PREFIXONLY) style.opaqueCell = false;

  for (size_t li = 0; li < lines.size(); ++li) {
    const LLine& line = lines[li];
    std::vector<int32_t> adv;
    const int32_t w = layout.Measure(line, &adv);
    int32_t x = box.Left;
    // A line wider than the box gets an x left of box.Left here, so centred text overflows on both
    // sides and right-aligned text on the left.
    if (format & DT_CENTER) x = (box.Left + box.Right - w) / 2;
    else if (format & DT_RIGHT) x = box.Right - w;
    const int32_t y = top + int32_t(li) * lineH;

    std::u32string run;
    run.reserve(line.size());
    for (const LChar& c : line) run += c.cp;
    // Each line has its own reference point at the top left of its cell, which is why the run
    // starts at 0 with its baseline one ascent down.
    POINT refDev{x, y};
    LPtoDP(dc, &refDev, 1);
    Painter painter(dc, *font, refDev, clip);
    PaintRun(painter, *font, run, adv, 0, m.ascent, style);

    if (showPrefix) {
      int32_t pen = 0;
      for (size_t i = 0; i < line.size(); ++i) {
        if (line[i].prefixed) {
          // The underline spans the character's own advance without the character extra, while pen
          // moves by adv, which includes it, to stay in step with the glyphs.
          const int32_t glyphW = font->Advance(line[i].cp);
          painter.FillRect(pen, m.ascent + m.underlinePosition, pen + glyphW,
                           m.ascent + m.underlinePosition + m.underlineThickness, style.text);
        }
        pen += adv[i];
      }
    }
  }

  // Measured from the caller's top edge to the bottom of the line: with a rect from 10 to 40 and a
  // line height of 16, top is 17 and the result is 23.
  if (single && (format & (DT_VCENTER | DT_BOTTOM))) return top - outer.Top + lineH;
  return textHeight;
}

}  // namespace

int DrawText(HDC dc, std::string_view text, int count, RECT* rect, UINT format, std::string* modified) {
  return DrawTextImpl(dc, text, count, rect, format, nullptr, modified);
}

int DrawTextEx(HDC dc, std::string_view text, int count, RECT* rect, UINT format, DRAWTEXTPARAMS* params) {
  return DrawTextImpl(dc, text, count, rect, format, params, nullptr);
}

}  // namespace win
