#include "platform/rtl/dynlib.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

namespace {

TEST(DynLib, AMissingLibraryGivesNullAndTheLoadersReason) {
  std::string error;
  EXPECT_EQ(rtl::DynLibOpen("libduplexion-absent.so.7", &error), nullptr);
  EXPECT_NE(error.find("libduplexion-absent.so.7"), std::string::npos) << error;
  EXPECT_EQ(rtl::DynLibOpen("libduplexion-absent.so.7", nullptr), nullptr);
}

TEST(DynLib, FunctionsAreBoundByNameAndAMissingOneIsReported) {
  // libm's soname: part of the C library package, on every system.
  void* m = rtl::DynLibOpen("libm.so.6", nullptr);
  ASSERT_NE(m, nullptr);
  double (*cosine)(double) = nullptr;
  ASSERT_TRUE(rtl::DynLibBind(m, "cos", cosine, nullptr));
  EXPECT_EQ(cosine(0.5), std::cos(0.5));
  std::string error;
  double (*none)(double) = cosine;
  EXPECT_FALSE(rtl::DynLibBind(m, "duplexion_no_such_function", none, &error));
  EXPECT_EQ(none, nullptr);
  EXPECT_NE(error.find("duplexion_no_such_function"), std::string::npos) << error;
  EXPECT_EQ(rtl::DynLibSymbol(nullptr, "cos"), nullptr);
}

// Loaded apart, a library is a second copy with a C library of its own:
// its functions and its allocator are not those the process has.
TEST(DynLib, ALibraryLoadedApartIsACopyWithItsOwnCLibrary) {
  void* apart = rtl::DynLibOpenApart("libm.so.6", nullptr);
  ASSERT_NE(apart, nullptr);
  void* linked = rtl::DynLibOpen("libm.so.6", nullptr);
  double (*cosine)(double) = nullptr;
  ASSERT_TRUE(rtl::DynLibBind(apart, "cos", cosine, nullptr));
  EXPECT_NE(reinterpret_cast<void*>(cosine), rtl::DynLibSymbol(linked, "cos"));
  EXPECT_EQ(cosine(0.5), std::cos(0.5));
  // Found through the copy's own dependencies.
  void* allocate = rtl::DynLibSymbol(apart, "malloc");
  ASSERT_NE(allocate, nullptr);
  EXPECT_NE(allocate, rtl::DynLibSymbol(rtl::DynLibOpen("libc.so.6", nullptr), "malloc"));
  std::string error;
  EXPECT_EQ(rtl::DynLibOpenApart("libduplexion-absent.so.7", &error), nullptr);
  EXPECT_NE(error.find("libduplexion-absent.so.7"), std::string::npos) << error;
}

TEST(DynLib, IsLoadedTellsWhatTheProcessHasAndLoadsNothing) {
  EXPECT_TRUE(rtl::DynLibIsLoaded("libm.so.6"));  // linked by every C++ program here
  EXPECT_FALSE(rtl::DynLibIsLoaded("libduplexion-absent.so.7"));
  // A library on every system that this program does not link.
  const char* const other = "libutil.so.1";
  ASSERT_FALSE(rtl::DynLibIsLoaded(other));
  EXPECT_FALSE(rtl::DynLibIsLoaded(other));  // the question did not load it
  ASSERT_NE(rtl::DynLibOpen(other, nullptr), nullptr);
  EXPECT_TRUE(rtl::DynLibIsLoaded(other));
}

struct Table {
  int Value = 0;
};

TEST(DynLibOnce, ConcurrentFirstUsesLoadOnceAndAllSeeTheSameTable) {
  rtl::TDynLibOnce<Table> once;
  std::atomic<int> loads{0};
  std::vector<const Table*> seen(8, nullptr);
  std::vector<std::thread> threads;
  for (size_t i = 0; i < seen.size(); ++i)
    threads.emplace_back([&, i] {
      seen[i] = once.Get([&](Table& t) {
        ++loads;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));  // others arrive while it loads
        t.Value = 42;
        return true;
      });
    });
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(loads.load(), 1);
  for (const Table* t : seen) {
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t, seen[0]);
    EXPECT_EQ(t->Value, 42);
  }
  // Later uses get it without loading again.
  EXPECT_EQ(once.Get([&](Table&) { ++loads; return false; }), seen[0]);
  EXPECT_EQ(loads.load(), 1);
}

TEST(DynLibOnce, AFailedFirstAttemptHoldsForLaterUses) {
  rtl::TDynLibOnce<Table> once;
  int loads = 0;
  EXPECT_EQ(once.Get([&](Table&) { ++loads; return false; }), nullptr);
  EXPECT_EQ(once.Get([&](Table& t) { ++loads; t.Value = 1; return true; }), nullptr);
  EXPECT_EQ(loads, 1);
}

}  // namespace
