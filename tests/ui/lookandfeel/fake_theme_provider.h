// A stand-in for the visual-styles library: records the calls it receives,
// hands out numbered handles and answers from tables the test fills.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "ui/lookandfeel/dxUxTheme.h"

class FakeThemeProvider : public TdxThemeProvider {
public:
  // The colour DrawThemeBackground fills with for part and state.
  static win::COLORREF FillOf(int32_t part, int32_t state) {
    return win::COLORREF(0x40 + part * 8) | win::COLORREF(0x20 + state * 16) << 8 | 0x5Au << 16;
  }

  struct Opened {
    HTHEME Theme;
    std::u16string ClassList;
  };

  bool Active = true;
  // Class lists (upper-cased) that fail to open.
  std::vector<std::u16string> Refused;
  std::u16string ThemeFile = u"C:\\WINDOWS\\Resources\\Themes\\Luna\\Luna.msstyles";
  std::u16string ColorName = u"NormalColor";
  std::u16string SizeName = u"NormalSize";
  TSize PartSize{13, 13};
  std::map<int32_t, TSize> PartSizes;  // per part; PartSize for the others
  TRect Margins{2, 2, 2, 2};
  std::map<std::pair<int32_t, int32_t>, win::COLORREF> Colors;  // (part, property)

  // Size answers per (part, size kind), before PartSizes and PartSize.
  std::map<std::pair<int32_t, int32_t>, TSize> KindSizes;
  // Size kinds whose GetThemePartSize fails.
  std::vector<int32_t> FailingSizeKinds;
  bool FailContentRect = false;

  // Answers per theme class (the class list the theme was opened with), before
  // the tables above: part sizes by (class, part), content margins by (class,
  // part) and colours by (class, part, property).
  std::map<std::pair<std::u16string, int32_t>, TSize> ClassPartSizes;
  std::map<std::pair<std::u16string, int32_t>, TRect> ClassMargins;
  std::map<std::tuple<std::u16string, int32_t, int32_t>, win::COLORREF> ClassColors;
  // Classes whose GetThemePartSize fails.
  std::set<std::u16string> FailingSizeClasses;
  // (class, part) pairs IsThemeBackgroundPartiallyTransparent answers True for.
  std::set<std::pair<std::u16string, int32_t>> PartiallyTransparent;

  // What DrawThemeBackground and DrawThemeText were given, with the class the
  // theme was opened for.
  struct Drawn {
    std::u16string ClassList;
    int32_t Part, State;
    TRect Rect;
    uint32_t Flags = 0;  // texts only
    std::string Text;    // texts only
  };
  std::vector<Drawn> Backgrounds;
  std::vector<Drawn> Texts;

  std::vector<Opened> Opens;
  std::vector<HTHEME> Closes;
  std::vector<std::string> Calls;

  HTHEME OpenThemeData(win::HWND wnd, std::u16string_view classList) override;
  win::HRESULT CloseThemeData(HTHEME theme) override;
  win::HRESULT DrawThemeBackground(HTHEME theme, win::HDC dc, int32_t part, int32_t state, const TRect& rect,
                                   const TRect* clip) override;
  win::HRESULT DrawThemeText(HTHEME theme, win::HDC dc, int32_t part, int32_t state, std::u16string_view text,
                             uint32_t flags, uint32_t flags2, const TRect& rect) override;
  win::HRESULT GetThemeBackgroundContentRect(HTHEME theme, win::HDC dc, int32_t part, int32_t state,
                                             const TRect& bounds, TRect& content) override;
  win::HRESULT GetThemePartSize(HTHEME theme, win::HDC dc, int32_t part, int32_t state, const TRect* rect,
                                int32_t sizeKind, TSize& size) override;
  win::HRESULT GetThemeBackgroundRegion(HTHEME theme, win::HDC dc, int32_t part, int32_t state, const TRect& rect,
                                        win::HRGN& region) override;
  win::HRESULT DrawThemeEdge(HTHEME theme, win::HDC dc, int32_t part, int32_t state, const TRect& rect, uint32_t edge,
                             uint32_t flags, TRect* content) override;
  bool IsThemeBackgroundPartiallyTransparent(HTHEME theme, int32_t part, int32_t state) override;
  win::HRESULT GetThemeColor(HTHEME theme, int32_t part, int32_t state, int32_t property,
                             win::COLORREF& color) override;
  bool IsThemeActive() override { return Active; }
  win::HRESULT GetCurrentThemeName(std::u16string& fileName, std::u16string& colorName,
                                   std::u16string& sizeName) override;
  HPAINTBUFFER BeginBufferedPaint(win::HDC target, const TRect& rect, uint32_t format, win::HDC& paintDC) override;
  win::HRESULT EndBufferedPaint(HPAINTBUFFER buffer, bool updateTarget) override;
  win::HRESULT BufferedPaintSetAlpha(HPAINTBUFFER buffer, const TRect* rect, uint8_t alpha) override;

  // The class list theme was opened with; empty for an unknown handle.
  std::u16string ClassOf(HTHEME theme) const;

private:
  HTHEME next_ = 0x100;
};
