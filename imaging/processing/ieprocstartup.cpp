/*
 * Holds the tables that the processing code shares and the parameter record of its dialogs. One
 * function-local object keeps the presets, their names and the clipboard format; initialising
 * fills it, the accessors hand out references into it, and finalising empties both lists. The
 * dialog record ties its preview stream to the selections, so changing one discards the preview.
 */
#include "imaging/processing/ieprocstartup.h"

#include "imaging/core/iecolorconv.h"
#include "imaging/core/ieinit.h"
#include "imaging/processing/ieproctexts.h"
#include "imaging/processing/voviderproc.h"
#include "platform/classes/streams.h"
#include "platform/win/winuser.h"

namespace {

struct TPresetTables {
  std::vector<TIEFilterPreset> Presets;
  std::vector<std::string> Names;
  uint32_t ClipboardFormat = 0;
};

// Built on the first call, so it is ready whichever source file's statics are set up first.
TPresetTables& Tables() {
  static TPresetTables tables;
  return tables;
}

// Kernels run row by row, and the order matters: names are matched by position and ApplySoftShadow
// takes entry 1. Low Pass 2 sums to its divisor and keeps a flat 100, while Low Pass 1 turns it
// into 900 / 10 = 90.
const TIEFilterPreset kPresets[9] = {
    {{0, 0, 0, 0, 1, 0, 0, 0, 0}, 0},          // None
    {{1, 1, 1, 1, 1, 1, 1, 1, 1}, 9},          // Blur
    {{1, 1, 1, 1, -8, 1, 1, 1, 1}, 1},         // Edges
    {{-1, 0, 1, -1, 1, 1, -1, 0, 1}, 1},       // Emboss
    {{0, -1, 0, -1, 5, -1, 0, -1, 0}, 1},      // High Pass 1
    {{-1, -1, -1, -1, 9, -1, -1, -1, -1}, 1},  // High Pass 2
    {{1, -2, 1, -2, 5, -2, 1, -2, 1}, 1},      // High Pass 3
    {{1, 1, 1, 1, 1, 1, 1, 1, 1}, 10},         // Low Pass 1
    {{1, 2, 1, 2, 4, 2, 1, 2, 1}, 16},         // Low Pass 2
};

}  // namespace

const std::vector<TIEFilterPreset>& IEFilterPresets() { return Tables().Presets; }
const std::vector<std::string>& IEFilterPresetNames() { return Tables().Names; }

void BuildFilterPresets() {
  TPresetTables& t = Tables();
  // Both lists are replaced rather than extended, so building again adds no duplicates.
  t.Presets.assign(std::begin(kPresets), std::end(kPresets));
  t.Names.clear();
  for (PResStringRec name : IEFilterPresetNameStrings) t.Names.push_back(LoadResString(name));
}

uint32_t IERawClipboardFormat() { return Tables().ClipboardFormat; }

void IEProcInitialize() {
  IEBitExpansionTable();
  // Comes before the presets, whose names are loaded from these strings.
  RegisterProcessingStrings();
  BuildFilterPresets();
  Tables().ClipboardFormat = win::RegisterClipboardFormat(IERawClipboardFormatName);
}

void IEProcFinalize() {
  TPresetTables& t = Tables();
  t.Presets.clear();
  t.Names.clear();
}

void IEProcBindLibrary() { IEBindLibraryUnit(ieluProc, &IEProcInitialize, &IEProcFinalize); }

// ---------------------------------------------------------------- dialog parameters

TIPDialogParams::TIPDialogParams() : preview_(std::make_unique<TMemoryStream>()) { Reset(); }

TIPDialogParams::~TIPDialogParams() = default;

// An index out of range reads as -1, the same as a selection that was reset.
int32_t TIPDialogParams::Selection(int32_t index) const {
  return index >= 0 && index < 4 ? selections_[size_t(index)] : -1;
}

void TIPDialogParams::SetSelection(int32_t index, int32_t value) {
  if (index < 0 || index >= 4) return;
  selections_[size_t(index)] = value;
  // Cleared even when the value is unchanged; an index out of range returns earlier and keeps the
  // preview.
  preview_->Clear();
}

void TIPDialogParams::Reset() {
  // SetSelection touches the preview stream, so the constructor must create that stream before it
  // calls Reset.
  for (int32_t i = 0; i < 4; ++i) SetSelection(i, -1);
  Settings.fill(0);
  // The same kernel and divisor as the None preset, which leaves a gray image unchanged.
  Kernel = {0, 0, 0, 0, 1, 0, 0, 0, 0};
  KernelDivisor = 0;
  constexpr TRGB black{0, 0, 0}, white{255, 255, 255};
  Colors = {black, white, black, white};
  Values1 = {0, 0, 0};
  Sizes1 = {150, 150};
  Color2 = white;
  Values2 = {0, 1, 0, 0, 150, 150};
  Double1 = 1.7;
  Values3 = {1, 10, 10, 0, 0, 0, 1};
  Doubles2 = {0.0, 1.0};
  Values4 = {1, 4, 1};
  preview_->Clear();
}
