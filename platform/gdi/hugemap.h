// Pixel memory that its first writer touches whole, mapped in huge pages.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/rtl/sysutils.h"

namespace win {

// size zero bytes in whole huge pages aligned to one, advised for huge pages:
// the first touch costs a fault per 2 MB rather than per 4 KB. length
// receives what was mapped (for UnmapHugePixels). Null when the mapping fails.
uint8_t* MapHugePixels(size_t size, size_t& length);
void UnmapHugePixels(uint8_t* p, size_t length);

}  // namespace win
