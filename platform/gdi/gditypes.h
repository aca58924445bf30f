// The graphics interface's scalar types and object handles, for headers that
// name them without drawing (gdi.h declares what works with them).
#pragma once

#include <cstdint>

namespace win {

using BOOL = int32_t;
using BYTE = uint8_t;
using WORD = uint16_t;
using DWORD = uint32_t;
using UINT = uint32_t;
using LONG = int32_t;
using ULONG = uint32_t;
using INT = int32_t;
using COLORREF = uint32_t;  // 0x00BBGGRR
using COLOR16 = uint16_t;

struct GdiObject;
struct PenObject;
struct BrushObject;
struct FontObject;
struct BitmapObject;
struct RegionObject;
struct PaletteObject;
struct DeviceContext;
struct IconObject;  // defined by the icon code

using HGDIOBJ = GdiObject*;
using HPEN = PenObject*;
using HBRUSH = BrushObject*;
using HFONT = FontObject*;
using HBITMAP = BitmapObject*;
using HRGN = RegionObject*;
using HPALETTE = PaletteObject*;
using HDC = DeviceContext*;
using HICON = IconObject*;
using HCURSOR = IconObject*;

}  // namespace win
