// The library's start-up and shut-down as the program binds it: every one of
// the twelve units has its routines bound, they run in their fixed orders, and
// a restart brings back the values a program may have changed meanwhile.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "imaging/core/ieinit.h"
#include "imaging/io/iestreamload.h"
#include "imaging/metadata/ieexifparams.h"

namespace {

const std::vector<std::string> kInitOrder = {
    "IEGDIPlusInitialize",     "IEDefsInitialize",         "IEUtilsInitialize", "IEJ2000Initialize",
    "IEVectInitialize",        "IEIOInitialize",           "IEProcInitialize",  "VovidErViewInitialize",
    "IECCITTInitialize",       "IETextControlInitialize",  "IEPresetImagesInitialize",
    "IEVisionInitialize"};
const std::vector<std::string> kFinalizeOrder = {
    "IEPresetImagesFinalize", "IETextControlFinalize", "IECCITTFinalize", "VovidErViewFinalize",
    "IEProcFinalize",         "IEIOFinalize",          "IEVectFinalize",  "IEJ2000Finalize",
    "IEUtilsFinalize",        "IEDefsFinalize",        "IEGDIPlusFinalize", "IEVisionFinalize"};

// Shuts the library down for the test and starts it again as often as it was.
class LibraryRestart : public testing::Test {
protected:
  void SetUp() override {
    startedBefore_ = IEInitializeCount();
    while (IEInitializeCount() > 0) IEFinalize();
    IESetLibraryTrace([this](std::string_view name) { calls_.emplace_back(name); });
  }
  void TearDown() override {
    IESetLibraryTrace({});
    while (IEInitializeCount() > 0) IEFinalize();
    for (int32_t i = 0; i < startedBefore_; ++i) IEInitialize();
  }
  std::vector<std::string> calls_;

private:
  int32_t startedBefore_ = 0;
};

TEST_F(LibraryRestart, EveryUnitIsBoundAndRunsInItsOrder) {
  for (int u = 0; u < ieluCount; ++u) EXPECT_TRUE(IELibraryUnitBound(TIELibraryUnit(u))) << "slot " << u;
  IEInitialize();
  EXPECT_EQ(calls_, kInitOrder);
  calls_.clear();
  IEFinalize();
  EXPECT_EQ(calls_, kFinalizeOrder);
  EXPECT_EQ(IEStartupMarker(), "");
}

TEST_F(LibraryRestart, StartUpRestoresTheDefaultResolution) {
  IEInitialize();
  IEDefaultDpiX = 72;
  IEDefaultDpiY = 96;
  IEFinalize();
  IEInitialize();
  EXPECT_EQ(IEDefaultDpiX, 300);
  EXPECT_EQ(IEDefaultDpiY, 300);
}

TEST_F(LibraryRestart, EveryContentTestSlotHoldsItsReadersTestAgain) {
  IEInitialize();
  IEFinalize();
  // Shut down, the sniffer falls back to the formats' signatures.
  EXPECT_FALSE(IEContentTestInstalled(ioHDP));
  EXPECT_FALSE(IEContentTestInstalled(ioTIFF));
  IEInitialize();
  // The formats whose readers (formats, view, vector) test the content.
  for (int32_t id : {ioHDP, ioTIFF, ioPNG, ioDICOM, ioICO, ioCUR, ioTGA, ioPXM, ioJP2, ioJ2K, ioDCX, ioWMF, ioEMF,
                     ioPSD, ioIEV, ioLYR, ioALL, ioRAW})
    EXPECT_TRUE(IEContentTestInstalled(id)) << "file type " << id;
}

}  // namespace
