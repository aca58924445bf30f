// What the processing unit's start-up builds and keeps: the named 3 x 3
// filter presets, the id of its clipboard format, and the record in which the
// processing component keeps its dialogs' settings between uses.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "imaging/core/iebitmap.h"

class TMemoryStream;

// A 3 x 3 integer kernel in row order (top-left first) and its divisor (0
// counts as 1 where it is applied).
struct TIEFilterPreset {
  std::array<int32_t, 9> Kernel{};
  int32_t Divisor = 0;
};

// The presets in their order, and their names in the same order (resource
// strings, so read at start-up in the language of that moment). Empty outside
// the library's start-up and shut-down.
const std::vector<TIEFilterPreset>& IEFilterPresets();
const std::vector<std::string>& IEFilterPresetNames();
// Fills both lists (replacing what they held).
void BuildFilterPresets();

// The name the unit registers on the clipboard, and the id it got (0 before).
inline constexpr const char* IERawClipboardFormatName = "VOVIDER RAW FORMAT";
uint32_t IERawClipboardFormat();

// The settings of the library's image-processing dialogs, which this system
// does not contain: the processing component only keeps them. Changing one of
// the four selections drops the cached preview.
class TIPDialogParams {
public:
  TIPDialogParams();
  ~TIPDialogParams();
  TIPDialogParams(const TIPDialogParams&) = delete;
  TIPDialogParams& operator=(const TIPDialogParams&) = delete;

  // Every field back to its default, the preview dropped.
  void Reset();

  // index 0..3; another index reads -1 and writes nothing.
  int32_t Selection(int32_t index) const;
  void SetSelection(int32_t index, int32_t value);
  TMemoryStream& Preview() { return *preview_; }

  std::array<uint8_t, 44> Settings{};
  std::array<int32_t, 9> Kernel{};
  int32_t KernelDivisor = 0;
  std::array<TRGB, 4> Colors{};
  std::array<int32_t, 3> Values1{};
  std::array<int32_t, 2> Sizes1{};
  TRGB Color2{};
  std::array<int32_t, 6> Values2{};
  double Double1 = 0;
  std::array<int32_t, 7> Values3{};
  std::array<double, 2> Doubles2{};
  std::array<int32_t, 3> Values4{};

private:
  std::array<int32_t, 4> selections_{};
  std::unique_ptr<TMemoryStream> preview_;
};
