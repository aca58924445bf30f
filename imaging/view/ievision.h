// Shaped regions for the transition effects' openings, and the loader of the
// optional vision plug-in.
#pragma once

#include <cstdint>

#include "platform/gdi/gdi.h"

// A region of one of sixteen shapes inside the box (x, y, width, height), owned
// by the caller: 0 five-pointed star, 1 six-pointed star, 2-5 arrow, 6-7 bolt,
// 8-9 burst, 10 cross, 11-14 feathered arrow, 15 heart (variants are mirror
// images). Only the low 7 bits of shape count; null for shapes 16 to 127.
// Boxes of size 0 or less give a region (perhaps empty), never null.
win::HRGN CreateShapeRegion(uint8_t shape, int32_t x, int32_t y, int32_t width, int32_t height);

// The plug-in's library object, null while no plug-in was found.
namespace win {
struct IUnknown;
}
win::IUnknown* IEVisionLibrary();

// The unit's start-up routines: look for the plug-in (its absence is the normal
// case and says nothing), and let it go.
void IEVisionInitialize();
void IEVisionFinalize();
// The plug-in's file name and the export that creates its library object.
inline constexpr const char* IEVisionModuleName = "duplexion-vision";
inline constexpr const char* IEVisionCreateExport = "iev_Library_create";
