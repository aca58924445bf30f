/*
 * Answers theme calls from tables filled by the test and records each call by name. A handle leads
 * back through Opens to its class list, which selects the class-specific answers before the
 * general ones. Backgrounds are really painted, in a colour computed from part and state, whereas
 * texts and edges are not drawn. Buffered painting goes straight to the target.
 */
#include "fake_theme_provider.h"

#include <algorithm>

#include "platform/rtl/sysutils.h"
#include "platform/rtl/text.h"

HTHEME FakeThemeProvider::OpenThemeData(win::HWND, std::u16string_view classList) {
  // Recorded before the refusal check, so a refused class appears in Calls but not in Opens.
  Calls.push_back("OpenThemeData " + Utf16ToUtf8(classList));
  // Refused is matched in upper case, while Opens keeps the spelling of the caller. Keys of the
  // class tables must therefore match that spelling exactly.
  const std::u16string upper = Utf8ToUtf16(AnsiUpperCase(Utf16ToUtf8(classList)));
  if (std::find(Refused.begin(), Refused.end(), upper) != Refused.end()) return 0;
  // Handles count up from 0x101 and are not reused, and 0 is left to mean failure.
  Opens.push_back({++next_, std::u16string(classList)});
  return next_;
}

win::HRESULT FakeThemeProvider::CloseThemeData(HTHEME theme) {
  Calls.push_back("CloseThemeData");
  Closes.push_back(theme);
  return win::S_OK;
}

// Closing does not remove an entry from Opens, so a closed handle still finds its class.
std::u16string FakeThemeProvider::ClassOf(HTHEME theme) const {
  for (const Opened& o : Opens)
    if (o.Theme == theme) return o.ClassList;
  return {};
}

win::HRESULT FakeThemeProvider::DrawThemeBackground(HTHEME theme, win::HDC dc, int32_t part, int32_t state,
                                                    const TRect& rect, const TRect* clip) {
  Calls.push_back("DrawThemeBackground");
  // Stores the rectangle as it was passed; the clip narrows only what is painted below.
  Backgrounds.push_back({ClassOf(theme), part, state, rect, 0, {}});
  TRect r = rect;
  if (clip) {
    r.Left = std::max(r.Left, clip->Left);
    r.Top = std::max(r.Top, clip->Top);
    r.Right = std::min(r.Right, clip->Right);
    r.Bottom = std::min(r.Bottom, clip->Bottom);
  }
  // Part 1 in state 1 gives red 0x48, green 0x30 and blue 0x5A, so a test can tell from a pixel
  // what was drawn there.
  win::HBRUSH brush = win::CreateSolidBrush(FillOf(part, state));
  win::FillRect(dc, &r, brush);
  win::DeleteObject(brush);
  return win::S_OK;
}

win::HRESULT FakeThemeProvider::DrawThemeText(HTHEME theme, win::HDC, int32_t part, int32_t state,
                                              std::u16string_view text, uint32_t flags, uint32_t,
                                              const TRect& rect) {
  Calls.push_back("DrawThemeText " + Utf16ToUtf8(text));
  Texts.push_back({ClassOf(theme), part, state, rect, flags, Utf16ToUtf8(text)});
  return win::S_OK;
}

win::HRESULT FakeThemeProvider::GetThemeBackgroundContentRect(HTHEME theme, win::HDC, int32_t part, int32_t,
                                                              const TRect& bounds, TRect& content) {
  Calls.push_back("GetThemeBackgroundContentRect");
  if (FailContentRect) return win::E_FAIL;
  const auto own = ClassMargins.find({ClassOf(theme), part});
  const TRect m = own != ClassMargins.end() ? own->second : Margins;
  // Margins are taken off each side: bounds 0, 0, 20, 10 with margins of 2 give 2, 2, 18, 8.
  // Bounds smaller than the margins give an inverted rectangle.
  content = TRect(bounds.Left + m.Left, bounds.Top + m.Top, bounds.Right - m.Right, bounds.Bottom - m.Bottom);
  return win::S_OK;
}

// The first match decides: a failing size kind, a failing class, the size for class and part, the
// size for part and kind, the size for the part, and finally PartSize. A failure leaves size
// untouched.
win::HRESULT FakeThemeProvider::GetThemePartSize(HTHEME theme, win::HDC, int32_t part, int32_t, const TRect*,
                                                 int32_t sizeKind, TSize& size) {
  Calls.push_back("GetThemePartSize");
  if (std::find(FailingSizeKinds.begin(), FailingSizeKinds.end(), sizeKind) != FailingSizeKinds.end())
    return win::E_FAIL;
  const std::u16string cls = ClassOf(theme);
  if (FailingSizeClasses.count(cls)) return win::E_FAIL;
  if (auto own = ClassPartSizes.find({cls, part}); own != ClassPartSizes.end()) {
    size = own->second;
    return win::S_OK;
  }
  if (auto k = KindSizes.find({part, sizeKind}); k != KindSizes.end()) {
    size = k->second;
    return win::S_OK;
  }
  auto it = PartSizes.find(part);
  size = it != PartSizes.end() ? it->second : PartSize;
  return win::S_OK;
}

win::HRESULT FakeThemeProvider::GetThemeBackgroundRegion(HTHEME, win::HDC, int32_t, int32_t, const TRect&,
                                                         win::HRGN& region) {
  Calls.push_back("GetThemeBackgroundRegion");
  // Cleared even though the call fails, so the caller is not left with a stale region handle.
  region = nullptr;
  return win::E_NOTIMPL;
}

win::HRESULT FakeThemeProvider::DrawThemeEdge(HTHEME, win::HDC, int32_t, int32_t, const TRect& rect, uint32_t,
                                              uint32_t, TRect* content) {
  Calls.push_back("DrawThemeEdge");
  // Nothing is drawn, and the content is the full rectangle, as if the edge had no width.
  if (content) *content = rect;
  return win::S_OK;
}

bool FakeThemeProvider::IsThemeBackgroundPartiallyTransparent(HTHEME theme, int32_t part, int32_t) {
  Calls.push_back("IsThemeBackgroundPartiallyTransparent");
  return PartiallyTransparent.count({ClassOf(theme), part}) != 0;
}

win::HRESULT FakeThemeProvider::GetThemeColor(HTHEME theme, int32_t part, int32_t, int32_t property,
                                              win::COLORREF& color) {
  Calls.push_back("GetThemeColor");
  if (auto own = ClassColors.find({ClassOf(theme), part, property}); own != ClassColors.end()) {
    color = own->second;
    return win::S_OK;
  }
  auto it = Colors.find({part, property});
  // Unlike sizes and margins, colours have no general default: without an entry the call fails and
  // color keeps its value.
  if (it == Colors.end()) return win::E_FAIL;
  color = it->second;
  return win::S_OK;
}

win::HRESULT FakeThemeProvider::GetCurrentThemeName(std::u16string& fileName, std::u16string& colorName,
                                                    std::u16string& sizeName) {
  Calls.push_back("GetCurrentThemeName");
  fileName = ThemeFile;
  colorName = ColorName;
  sizeName = SizeName;
  return win::S_OK;
}

// Hands back the target itself as the paint DC, so drawing shows there at once and ending the
// buffer has nothing to copy. The returned 1 only needs to be non-zero to count as a valid buffer.
HPAINTBUFFER FakeThemeProvider::BeginBufferedPaint(win::HDC target, const TRect&, uint32_t, win::HDC& paintDC) {
  Calls.push_back("BeginBufferedPaint");
  paintDC = target;
  return 1;
}

win::HRESULT FakeThemeProvider::EndBufferedPaint(HPAINTBUFFER, bool) {
  Calls.push_back("EndBufferedPaint");
  return win::S_OK;
}

// The alpha is neither applied nor recorded; just the call itself can be checked.
win::HRESULT FakeThemeProvider::BufferedPaintSetAlpha(HPAINTBUFFER, const TRect*, uint8_t) {
  Calls.push_back("BufferedPaintSetAlpha");
  return win::S_OK;
}
