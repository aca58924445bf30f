// Page faults of the calling thread, for checks that a fresh block of memory
// is not written before its user fills it.
#pragma once

#include <cstdint>

// Page faults the calling thread has taken without reading from disk (a
// fresh page's first touch is one), since it started; 0 when unknown.
uint64_t ThreadMinorFaults();
