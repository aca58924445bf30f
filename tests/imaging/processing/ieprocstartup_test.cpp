// The processing unit's start-up and shut-down: the named filter presets, the
// raw clipboard format, and the dialog settings record.
#include "imaging/processing/ieprocstartup.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "imaging/core/ieinit.h"
#include "imaging/processing/ieproctexts.h"
#include "platform/classes/streams.h"
#include "platform/win/winuser.h"
#include "tests/support/scoped_env.h"

namespace {

// The expected name, kernel and divisor of one preset. Rows are matched with the library's two
// lists by position, so their order in the table matters. The kernel is stored row by row, with
// its centre at index 4.
struct PresetRow {
  const char* name;
  std::array<int32_t, 9> kernel;
  int32_t divisor;
};

// The presets as the library describes them.
const PresetRow kPresetTable[] = {
    {"None", {0, 0, 0, 0, 1, 0, 0, 0, 0}, 0},
    {"Blur", {1, 1, 1, 1, 1, 1, 1, 1, 1}, 9},
    {"Edges", {1, 1, 1, 1, -8, 1, 1, 1, 1}, 1},
    {"Emboss", {-1, 0, 1, -1, 1, 1, -1, 0, 1}, 1},
    {"High Pass 1", {0, -1, 0, -1, 5, -1, 0, -1, 0}, 1},
    {"High Pass 2", {-1, -1, -1, -1, 9, -1, -1, -1, -1}, 1},
    {"High Pass 3", {1, -2, 1, -2, 5, -2, 1, -2, 1}, 1},
    {"Low Pass 1", {1, 1, 1, 1, 1, 1, 1, 1, 1}, 10},
    {"Low Pass 2", {1, 2, 1, 2, 4, 2, 1, 2, 1}, 16},
};

TEST(ProcStartup, TheNinePresetsInOrder) {
  const auto& presets = IEFilterPresets();
  const auto& names = IEFilterPresetNames();
  // Names and kernels are separate lists that share an index, so both sizes are asserted before
  // the loop reads them side by side.
  ASSERT_EQ(presets.size(), 9u);
  ASSERT_EQ(names.size(), 9u);
  for (size_t i = 0; i < 9; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(names[i], kPresetTable[i].name);
    EXPECT_EQ(presets[i].Kernel, kPresetTable[i].kernel);
    EXPECT_EQ(presets[i].Divisor, kPresetTable[i].divisor);
  }
}

// The names are read when the presets are built, in the platform's language.
TEST(ProcStartup, GermanNamesUnderAGermanLocale) {
  {
    // The environment change lasts only for the inner block. The presets keep their German names
    // after it, until BuildFilterPresets runs again, and later tests would see them without that
    // second call.
    ScopedEnv env;
    env.SetGermanLocale();
    BuildFilterPresets();
    // The presets had been built before, so comparing the whole list also shows that a rebuild
    // replaces the names instead of adding nine more.
    EXPECT_EQ(IEFilterPresetNames(),
              (std::vector<std::string>{"Keiner", "Weichzeichnen", "Kanten", "Relief", "Hochpass 1", "Hochpass 2",
                                        "Hochpass 3", "Tiefpass 1", "Tiefpass 2"}));
    // A resource text follows the language at the moment it is loaded and needs no rebuild.
    EXPECT_EQ(LoadResString(rsIEClear), "Löschen");
  }
  BuildFilterPresets();
  EXPECT_EQ(IEFilterPresetNames()[1], "Blur");
  EXPECT_EQ(LoadResString(rsIEClear), "Clear");
}

TEST(ProcStartup, TheClipboardFormatKeepsItsId) {
  const uint32_t id = IERawClipboardFormat();
  EXPECT_NE(id, 0u);
  // Registering a name that is already known returns the existing id, so equality shows that the
  // library registered its format under this very name.
  EXPECT_EQ(win::RegisterClipboardFormat("VOVIDER RAW FORMAT"), id);
  EXPECT_EQ(win::RegisterClipboardFormat("VOVIDER RAW FORMAT"), id) << "a second registration gives the same id";
}

// The unit's routines run in the seventh place of the start-up and the fifth
// of the shut-down; the presets exist only in between.
TEST(ProcStartup, RoutinesRunInTheirPlacesOfTheStartUp) {
  // The shut-down below relies on one start-up being outstanding, so that a single IEFinalize runs
  // the routines and a single IEInitialize brings them back.
  ASSERT_EQ(IEInitializeCount(), 1);
  const uint32_t id = IERawClipboardFormat();
  std::vector<std::string> calls;
  std::vector<size_t> presetsSeen;
  // The trace notes the number of presets along with each routine's name, so index n of both lists
  // describes the same moment.
  IESetLibraryTrace([&](std::string_view n) {
    calls.emplace_back(n);
    presetsSeen.push_back(IEFilterPresets().size());
  });
  IEFinalize();
  // The shut-down's records are copied because the same two vectors are cleared and filled again
  // by the start-up.
  const std::vector<std::string> finis = calls;
  const std::vector<size_t> down = presetsSeen;
  calls.clear();
  presetsSeen.clear();
  IEInitialize();
  // The trace refers to local vectors, so it has to be removed before the test returns.
  IESetLibraryTrace({});
  ASSERT_GE(finis.size(), 7u);
  EXPECT_EQ(finis[4], "IEProcFinalize");
  // The trace hears of a routine before it runs.
  EXPECT_EQ(down[4], 9u) << "still there when its routine is called";
  // With the trace called first, the effect of routine 4 is visible only at entry 5: nine presets
  // at the one, none at the next. The start-up mirrors this with 0 at entry 6 and 9 at entry 7.
  EXPECT_EQ(down[5], 0u) << "gone before the next one";
  EXPECT_EQ(IEFilterPresetNames().size(), 9u);
  ASSERT_GE(calls.size(), 7u);
  EXPECT_EQ(calls[6], "IEProcInitialize");
  EXPECT_EQ(presetsSeen[6], 0u);
  ASSERT_GE(presetsSeen.size(), 8u);
  EXPECT_EQ(presetsSeen[7], 9u);
  // The format id survives a full shut-down and restart.
  EXPECT_EQ(IERawClipboardFormat(), id);
}

TEST(ProcDialogParams, DefaultsAndTheSelectionsDropThePreview) {
  TIPDialogParams p;
  for (int i = 0; i < 4; ++i) EXPECT_EQ(p.Selection(i), -1);
  // Only selections 0 to 3 exist; reading another index gives -1, the same as a selection that is
  // not set.
  EXPECT_EQ(p.Selection(4), -1);
  for (uint8_t b : p.Settings) EXPECT_EQ(b, 0);
  // The default kernel passes the image through unchanged, and with its divisor of 0 it equals the
  // preset "None".
  EXPECT_EQ(p.Kernel, (std::array<int32_t, 9>{0, 0, 0, 0, 1, 0, 0, 0, 0}));
  EXPECT_EQ(p.KernelDivisor, 0);
  const TRGB black{0, 0, 0}, white{255, 255, 255};
  EXPECT_EQ(p.Colors, (std::array<TRGB, 4>{black, white, black, white}));
  EXPECT_EQ(p.Values1, (std::array<int32_t, 3>{0, 0, 0}));
  EXPECT_EQ(p.Sizes1, (std::array<int32_t, 2>{150, 150}));
  EXPECT_EQ(p.Color2, white);
  EXPECT_EQ(p.Values2, (std::array<int32_t, 6>{0, 1, 0, 0, 150, 150}));
  EXPECT_EQ(p.Double1, 1.7);
  EXPECT_EQ(p.Values3, (std::array<int32_t, 7>{1, 10, 10, 0, 0, 0, 1}));
  EXPECT_EQ(p.Doubles2, (std::array<double, 2>{0.0, 1.0}));
  EXPECT_EQ(p.Values4, (std::array<int32_t, 3>{1, 4, 1}));
  EXPECT_EQ(p.Preview().Size(), 0);

  for (int i = 0; i < 4; ++i) {
    // The preview is filled again in each round, so every one of the four selections has to empty
    // it on its own.
    p.Preview().WriteBuffer("abc", 3);
    p.SetSelection(i, 7);
    EXPECT_EQ(p.Selection(i), 7);
    EXPECT_EQ(p.Preview().Size(), 0) << "selection " << i;
  }
  p.Preview().WriteBuffer("abc", 3);
  p.SetSelection(4, 7);  // no such selection: nothing changes
  EXPECT_EQ(p.Preview().Size(), 3);
  // A field is changed first, and a selection and the preview still hold values from above, so
  // Reset has something to undo in each.
  p.Values4[0] = 99;
  p.Reset();
  EXPECT_EQ(p.Values4[0], 1);
  EXPECT_EQ(p.Selection(2), -1);
  EXPECT_EQ(p.Preview().Size(), 0);
}

}  // namespace
