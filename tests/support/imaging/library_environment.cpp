// Starts the image library once per test program, through the same start-up
// the program uses, and shuts it down after the last test. Linked into every
// imaging and application test program, so no test depends on which test ran
// before it to find a unit started or a slot filled.
//
// The HD Photo helper is named through DUPLEXION_HDPHOTO_HELPER, as a program
// kept away from its helper would name it, unless the caller named one.
#include <gtest/gtest.h>

#include <cstdlib>

#include "imaging/vector/iestartup.h"

namespace {

class ImagingLibraryEnvironment : public ::testing::Environment {
public:
  void SetUp() override {
    setenv("DUPLEXION_HDPHOTO_HELPER", DUPLEXION_TEST_HDPHOTO_HELPER, 0);
    IEStartLibrary();
  }
  void TearDown() override { IEStopLibrary(); }
};

// Registered before main runs; GoogleTest owns the object.
[[maybe_unused]] ::testing::Environment* const kEnvironment =
    ::testing::AddGlobalTestEnvironment(new ImagingLibraryEnvironment);

}  // namespace
