// The processing unit's user-visible texts: the filter presets' names and the
// undo captions of its operations, in English with the platform's German.
#pragma once

#include "platform/classes/resstrings.h"

inline constexpr TResStringRec rsIEPresetNone{65233, "rsIEPresetNone", "None", "Keiner"};
inline constexpr TResStringRec rsIEPresetBlur{65234, "rsIEPresetBlur", "Blur", "Weichzeichnen"};
inline constexpr TResStringRec rsIEPresetEdges{65235, "rsIEPresetEdges", "Edges", "Kanten"};
inline constexpr TResStringRec rsIEPresetEmboss{65236, "rsIEPresetEmboss", "Emboss", "Relief"};
inline constexpr TResStringRec rsIEPresetHighPass1{65237, "rsIEPresetHighPass1", "High Pass 1", "Hochpass 1"};
inline constexpr TResStringRec rsIEPresetHighPass2{65238, "rsIEPresetHighPass2", "High Pass 2", "Hochpass 2"};
inline constexpr TResStringRec rsIEPresetHighPass3{65239, "rsIEPresetHighPass3", "High Pass 3", "Hochpass 3"};
inline constexpr TResStringRec rsIEPresetLowPass1{65240, "rsIEPresetLowPass1", "Low Pass 1", "Tiefpass 1"};
inline constexpr TResStringRec rsIEPresetLowPass2{65241, "rsIEPresetLowPass2", "Low Pass 2", "Tiefpass 2"};
inline constexpr TResStringRec rsIEClear{65260, "rsIEClear", "Clear", "Löschen"};

// The presets' names in preset order.
inline constexpr PResStringRec IEFilterPresetNameStrings[9] = {
    &rsIEPresetNone,      &rsIEPresetBlur,      &rsIEPresetEdges,     &rsIEPresetEmboss,   &rsIEPresetHighPass1,
    &rsIEPresetHighPass2, &rsIEPresetHighPass3, &rsIEPresetLowPass1, &rsIEPresetLowPass2};

inline void RegisterProcessingStrings() {
  RegisterResourceStrings({&rsIEPresetNone, &rsIEPresetBlur, &rsIEPresetEdges, &rsIEPresetEmboss,
                           &rsIEPresetHighPass1, &rsIEPresetHighPass2, &rsIEPresetHighPass3, &rsIEPresetLowPass1,
                           &rsIEPresetLowPass2, &rsIEClear});
}
