// Starts, once per test program, the libraries under the viewer's main window
// in the program's order (translation, toolbars) and the window's own unit.
#include <gtest/gtest.h>

#include "app/Main.h"
#include "i18n/siComp.h"
#include "ui/bars/dxBarStartup.h"

namespace {

class ViewerEnvironment : public ::testing::Environment {
public:
  void SetUp() override {
    SiStartLibrary();
    dxStartBars();
    MainInitialize();
  }
  void TearDown() override {
    dxStopBars();
    SiStopLibrary();
  }
};

// Registered before main runs; GoogleTest owns the object.
[[maybe_unused]] ::testing::Environment* const kEnvironment =
    ::testing::AddGlobalTestEnvironment(new ViewerEnvironment);

}  // namespace
