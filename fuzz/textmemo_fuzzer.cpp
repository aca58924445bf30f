// A "VOVIDER TEXTMEMO" clipboard block comes from whatever program put it
// there: the paste's check must refuse a block that does not hold its
// records, and what it accepts must lay out and draw without reading past a
// buffer (foreign font names, heights, styles, brush styles, alignments and
// control characters included).
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "imaging/view/iegdiplus.h"
#include "imaging/view/ietextc.h"
#include "platform/vcl/graphics.h"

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
  for (TIETextFormat& f : formats) f.SetFontHeight(f.FontHeight() % 97);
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
