/*
 * Tests the debug log by writing through IEDebugLogWrite and reading the file back from disk. The
 * log's file name and the format settings outlive a test, so the fixture restores both when a test
 * ends. One test parses the time stamp out of each line and brackets it between two clock
 * readings. The rest cover a log without a name, paths that cannot be opened, and several threads
 * writing at once.
 */
#include "imaging/core/iedebuglog.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "imaging/core/iefilestorage.h"
#include "platform/rtl/sysutils.h"
#include "tests/support/scoped_env.h"
#include "tests/support/testsupport.h"

namespace {

// Points the log at a file for one test and switches it off again.
class DebugLog : public testing::Test {
protected:
  // Only works out the path. The log stays off until a test names a file, so NoNameWritesNoFile
  // can check the default.
  void SetUp() override { path_ = (dir_ / "debug.log").string(); }
  void TearDown() override {
    IESetDebugLogFileName("");
    FormatSettings() = saved_;
  }
  // Reopens the file on each call, so it sees just what has reached it. Binary mode keeps a
  // carriage return in the line, where the patterns would fail on it.
  std::vector<std::string> Lines() const {
    std::ifstream in(path_, std::ios::binary);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

  testsupport::TempDir dir_;
  std::string path_;
  TFormatSettings saved_ = FormatSettings();
};

// The point in time a line names, read with the given date and time patterns
// (day, month and year in the order the short date format puts them).
struct Shape {
  const char* name;
  const char* locale;
  const char* shortDate;
  const char* longTime;
  // Group 8 is the logged text; the German pattern has an empty group 7 to keep that number.
  const char* pattern;  // groups: day, month, year, hour, minute, second, am/pm
  bool dayFirst;
};

// Groups 1 to 7 become day plus fraction of a day. 12 AM turns into hour 0, 1 PM into 13, and 12
// PM stays 12; an empty group 7 leaves the hour alone.
TDateTime ParseStamp(const std::smatch& m, bool dayFirst) {
  const int a = std::stoi(m[1]), b = std::stoi(m[2]);
  const int day = dayFirst ? a : b, month = dayFirst ? b : a;
  int hour = std::stoi(m[4]);
  const std::string ampm = m[7];
  if (ampm == "PM" && hour < 12) hour += 12;
  if (ampm == "AM" && hour == 12) hour = 0;
  return EncodeDate(uint16_t(std::stoi(m[3])), uint16_t(month), uint16_t(day)) +
         EncodeTime(uint16_t(hour), uint16_t(std::stoi(m[5])), uint16_t(std::stoi(m[6])), 0);
}

TEST_F(DebugLog, OneFlushedLineOfDateTimeAndTextPerCall) {
  // The second shape pairs a German locale with the first pattern: only FormatSettings may change
  // a line, not the locale.
  const Shape shapes[] = {
      {"C locale, default formats", "C", nullptr, nullptr,
       R"(^(\d{1,2})/(\d{1,2})/(\d{4}) (\d{1,2}):(\d{2}):(\d{2}) (AM|PM) : (.*)$)", false},
      {"German locale, default formats", "de_DE.UTF-8", nullptr, nullptr,
       R"(^(\d{1,2})/(\d{1,2})/(\d{4}) (\d{1,2}):(\d{2}):(\d{2}) (AM|PM) : (.*)$)", false},
      {"German locale, German formats", "de_DE.UTF-8", "dd.MM.yyyy", "hh:nn:ss",
       R"(^(\d{2})\.(\d{2})\.(\d{4}) (\d{2}):(\d{2}):(\d{2})() : (.*)$)", true},
  };
  for (const Shape& s : shapes) {
    SCOPED_TRACE(s.name);
    std::filesystem::remove(path_);
    ScopedEnv env;
    env.Set("LANG", s.locale);
    env.Set("LC_ALL", s.locale);
    // Copied into a string because the next setlocale call may overwrite the returned buffer.
    const std::string oldLocale = std::setlocale(LC_ALL, nullptr);
    std::setlocale(LC_ALL, s.locale);  // when the system has it; the environment says it either way
    FormatSettings() = saved_;
    if (s.shortDate) FormatSettings().ShortDateFormat = s.shortDate;
    if (s.longTime) FormatSettings().LongTimeFormat = s.longTime;
    IESetDebugLogFileName(path_);
    const TDateTime before = Now();
    IEDebugLogWrite("PrintPict: calling _DIBDrawTo");
    // Each line is on disk as soon as the call returns.
    ASSERT_EQ(Lines().size(), 1u);
    IEDebugLogWrite("");
    const TDateTime after = Now();
    std::setlocale(LC_ALL, oldLocale.c_str());

    const std::vector<std::string> lines = Lines();
    ASSERT_EQ(lines.size(), 2u);
    const std::regex shape(s.pattern);
    const char* texts[] = {"PrintPict: calling _DIBDrawTo", ""};
    for (size_t i = 0; i < 2; ++i) {
      std::smatch m;
      ASSERT_TRUE(std::regex_match(lines[i], m, shape)) << lines[i];
      EXPECT_EQ(m[8], texts[i]);
      // A TDateTime counts days, so 1.0 / 86400 is one second. A call at 10:00:05.9 is stamped
      // 10:00:05, which is earlier than `before`.
      const TDateTime stamp = ParseStamp(m, s.dayFirst);
      // Seconds are cut off in the line.
      EXPECT_GE(stamp, before - 1.0 / 86400);
      EXPECT_LE(stamp, after + 1.0 / 86400);
    }
  }
}

TEST_F(DebugLog, NoNameWritesNoFile) {
  ASSERT_EQ(IEDebugLogFileName(), "") << "off by default";
  IEDebugLogWrite("nothing");
  EXPECT_TRUE(std::filesystem::is_empty(dir_.Path()));
}

TEST_F(DebugLog, AFileThatCannotBeOpenedRaisesAnInputOutputError) {
  IESetDebugLogFileName((dir_ / "missing" / "debug.log").string());
  EXPECT_THROW(IEDebugLogWrite("x"), EInOutError);
  IESetDebugLogFileName(dir_.Path().string());  // a folder
  EXPECT_THROW(IEDebugLogWrite("x"), EInOutError);
}

TEST_F(DebugLog, LinesFromSeveralThreadsAreWhole) {
  IESetDebugLogFileName(path_);
  constexpr int kThreads = 6, kLines = 150;
  // Long lines make it likelier that unguarded writers would mix their text.
  const std::string padding(300, '.');
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([t, &padding] {
      for (int n = 0; n < kLines; ++n) IEDebugLogWrite("T" + std::to_string(t) + "-" + std::to_string(n) + padding);
    });
  for (auto& th : threads) th.join();
  const std::vector<std::string> lines = Lines();
  ASSERT_EQ(lines.size(), size_t(kThreads * kLines));
  const std::regex shape(R"(^\S+ \S+ (AM|PM) : (T\d+-\d+)\.{300}$)");
  std::set<std::string> seen;
  for (const std::string& line : lines) {
    std::smatch m;
    ASSERT_TRUE(std::regex_match(line, m, shape)) << line.substr(0, 80);
    seen.insert(m[2]);
  }
  // 6 * 150 = 900 different tags among 900 lines: none is lost or written twice.
  EXPECT_EQ(seen.size(), size_t(kThreads * kLines));
}

}  // namespace
