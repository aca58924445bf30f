// The table of transition effects: one row per effect number (from 1), with
// the effect's display name, the procedure that draws a frame of it and a
// classification word. The engine reads only the procedure; names and flags
// are there for callers that list or group effects. Rows the engine draws
// itself have none.
#pragma once

#include <cstdint>
#include <span>

#include "imaging/view/ietransition.h"

struct TEffect {
  const char* Name;  // UTF-8
  TIETransitionProc Proc;
  uint32_t Flags;
};

inline constexpr int32_t kEffectCount = 226;
// Flags: the low byte groups effects of a kind (0 to 0x11); bit 0x100 is a
// further mark whose meaning is left to the caller.
inline constexpr uint32_t kEffectGroupMask = 0xFF;
inline constexpr uint32_t kEffectFlagMarked = 0x100;

// All rows; row n is Effects()[n - 1].
std::span<const TEffect, kEffectCount> Effects();
// Row number (1 to kEffectCount), or null outside the table.
const TEffect* EffectRow(int32_t number);
