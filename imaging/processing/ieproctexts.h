// The processing unit's user-visible texts: the filter presets' names and the
// undo captions of its operations, in English with the platform's German.
#pragma once

#include "platform/classes/resstrings.h"

// The fields are a number, the record's own name, the English text and the German text. The
// records are used by address, and inline makes each of them one object in the whole program, so
// every source file that includes this header sees the same address.
inline constexpr TResStringRec rsIEPresetNone{65233, "rsIEPresetNone", "None", "Keiner"};
inline constexpr TResStringRec rsIEPresetBlur{65234, "rsIEPresetBlur", "Blur", "Weichzeichnen"};
inline constexpr TResStringRec rsIEPresetEdges{65235, "rsIEPresetEdges", "Edges", "Kanten"};
inline constexpr TResStringRec rsIEPresetEmboss{65236, "rsIEPresetEmboss", "Emboss", "Relief"};
inline constexpr TResStringRec rsIEPresetHighPass1{65237, "rsIEPresetHighPass1", "High Pass 1", "Hochpass 1"};
inline constexpr TResStringRec rsIEPresetHighPass2{65238, "rsIEPresetHighPass2", "High Pass 2", "Hochpass 2"};
inline constexpr TResStringRec rsIEPresetHighPass3{65239, "rsIEPresetHighPass3", "High Pass 3", "Hochpass 3"};
inline constexpr TResStringRec rsIEPresetLowPass1{65240, "rsIEPresetLowPass1", "Low Pass 1", "Tiefpass 1"};
inline constexpr TResStringRec rsIEPresetLowPass2{65241, "rsIEPresetLowPass2", "Low Pass 2", "Tiefpass 2"};
// Has no placeholder, so TVovidErProc::Clear takes the loaded text as its undo caption unchanged.
inline constexpr TResStringRec rsIEClear{65260, "rsIEClear", "Clear", "Löschen"};
// Undo captions of the operations; the numbers are those of the caption's arguments.
inline constexpr TResStringRec rsIECrop{65232, "rsIECrop", "Crop %d, %d, %d, %d", "Zuschneiden %d, %d, %d, %d"};
inline constexpr TResStringRec rsIEConvertToGray{65257, "rsIEConvertToGray", "ConvertToGray",
                                                 "In Graustufen umwandeln"};
// Both languages need the same placeholders in the same order, since one list of arguments has to
// fit whichever text is loaded.
inline constexpr TResStringRec rsIEFill{65258, "rsIEFill", "Fill (%d, %d, %d)", "Füllen (%d, %d, %d)"};
inline constexpr TResStringRec rsIEResample{65259, "rsIEResample", "Resample %d, %d", "Neu berechnen %d, %d"};
// The number may stand anywhere in a translation: 16 gives "ConvertTo 16" or "In 16 Farben
// umwandeln".
inline constexpr TResStringRec rsIEConvertTo{65261, "rsIEConvertTo", "ConvertTo %d", "In %d Farben umwandeln"};
inline constexpr TResStringRec rsIEConvertToPalette{65262, "rsIEConvertToPalette", "ConvertToPalette",
                                                    "In Palette umwandeln"};
// %f needs a floating-point argument, unlike the %d of the other captions.
inline constexpr TResStringRec rsIERotate{65263, "rsIERotate", "Rotate %f", "Drehen %f"};

// The presets' names in preset order.
inline constexpr PResStringRec IEFilterPresetNameStrings[9] = {
    &rsIEPresetNone,      &rsIEPresetBlur,      &rsIEPresetEdges,     &rsIEPresetEmboss,   &rsIEPresetHighPass1,
    &rsIEPresetHighPass2, &rsIEPresetHighPass3, &rsIEPresetLowPass1, &rsIEPresetLowPass2};

// Passes pointers to the records, which have static storage and so stay valid for the whole run. A
// new text must be added to this list by hand: nothing derives it from the declarations or from
// the preset table above.
inline void RegisterProcessingStrings() {
  RegisterResourceStrings({&rsIEPresetNone, &rsIEPresetBlur, &rsIEPresetEdges, &rsIEPresetEmboss,
                           &rsIEPresetHighPass1, &rsIEPresetHighPass2, &rsIEPresetHighPass3, &rsIEPresetLowPass1,
                           &rsIEPresetLowPass2, &rsIEClear, &rsIECrop, &rsIEConvertToGray, &rsIEFill, &rsIEResample,
                           &rsIEConvertTo, &rsIEConvertToPalette, &rsIERotate});
}
