// A "VOVIDER TEXTMEMO" clipboard block comes from whatever program put it
// there: the paste's check must refuse a block that does not hold its
// records, and what it accepts must lay out and draw without reading past a
// buffer (foreign heights, styles, colours, brush styles, alignments and
// control characters included).
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "imaging/view/iegdiplus.h"
#include "imaging/view/ietextc.h"
#include "platform/vcl/graphics.h"

// LeakSanitizer's switches, present only in builds with the sanitizer.
extern "C" __attribute__((weak)) void __lsan_disable();
extern "C" __attribute__((weak)) void __lsan_enable();

namespace {

// Foreign face names are mapped onto installed faces: fontconfig keeps what
// it makes for each new face behind offsets that LeakSanitizer cannot follow,
// which would hide the control's own leaks among its.
constexpr const char* kFaces[] = {"DejaVu Sans", "DejaVu Serif", "DejaVu Sans Mono", "Liberation Sans"};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  if (__lsan_disable) __lsan_disable();
  {
    TBitmap bitmap(8, 8);
    TFont* font = bitmap.Canvas()->Font();
    for (const char* face : kFaces)
      for (uint32_t style = 0; style < 16; ++style) {
        font->SetName(face);
        font->SetStyle(TFontStyles::FromBits(style));
        bitmap.Canvas()->TextWidth("Ag");
      }
  }
  if (__lsan_enable) __lsan_enable();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // A copy of exactly the input's size, so a read past it is caught.
  std::vector<uint8_t> block(data, data + size);
  std::string chars;
  std::vector<TIETextFormat> formats;
  if (!IEParseTextMemoBlock(block.data(), block.size(), chars, formats)) return 0;
  if (formats.size() != chars.size() || chars.find('\0') != std::string::npos) __builtin_trap();
  // Drawing is bounded: the font engine is slow, and a few characters reach every path.
  if (chars.size() > 24) chars.resize(24), formats.resize(24);
  std::vector<int32_t> indexes;
  for (size_t i = 0; i < chars.size(); ++i) indexes.push_back(int32_t(i) - 1);  // -1: outside the list
  // Font heights of foreign records are bounded so that the engine is not asked for glyphs of a mile.
  for (TIETextFormat& f : formats) {
    f.SetFontHeight(f.FontHeight() % 97);
    const std::string name = f.FontName();
    f.SetFontName(kFaces[(name.empty() ? 0 : uint8_t(name[0])) % 4]);
  }
  TIETextControl c(nullptr);
  c.SetBuffers({chars, indexes, formats});
  c.InitFromText();
  c.CollectText = (size & 1) != 0;
  c.SetZoom(size & 2 ? 1.5 : 1.0);
  TBitmap bmp(64, 48);
  TIECanvas canvas(*bmp.Canvas(), false, true);
  c.PaintTo(canvas, 1, 1, 60, 44);
  for (int32_t i = 0; i <= c.TextLength(); ++i)
    if (c.CharX(i) > 1000 || c.CharY(i) > 100000) __builtin_trap();
  return 0;
}
