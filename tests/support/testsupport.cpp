#include "tests/support/testsupport.h"

#include <gtest/gtest-spi.h>

#include "platform/rtl/sysutils.h"
#include "tests/support/tmpfolders.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;

namespace testsupport {

static fs::path FromEnv(const char* name, const char* fallback) {
  const char* v = std::getenv(name);
  return fs::path(v && *v ? v : fallback);
}

fs::path DataDir() { return FromEnv("DUPLEXION_TEST_DATA", DUPLEXION_TEST_DATA_DEFAULT); }

fs::path DataFile(const std::string& name) { return DataDir() / name; }

fs::path SharedDataDir() {
  fs::path p = FromEnv("DUPLEXION_SHARED_TESTDATA", DUPLEXION_SHARED_TESTDATA_DEFAULT);
  std::error_code ec;
  if (p.empty() || !fs::is_directory(p / "real", ec)) return {};
  return p;
}

TempDir::TempDir() : owner_(tmp::ProcessId()) {
  // Short: a socket's path holds 107 bytes, and this folder lies in the
  // program's own.
  std::random_device rd;
  for (;;) {
    char name[16];
    std::snprintf(name, sizeof name, "test-%08x", unsigned(rd()));
    path_ = fs::temp_directory_path() / name;
    if (fs::create_directory(path_)) break;
  }
}

TempDir::~TempDir() {
  if (owner_ == tmp::ProcessId()) tmp::RemoveTree(path_);
}

// Whether other users may pass through every folder down to path.
static bool OthersPassThrough(const fs::path& path) {
  std::error_code ec;
  const fs::path real = fs::canonical(path, ec);
  if (ec) return false;
  for (fs::path p = real;; p = p.parent_path()) {
    const fs::file_status st = fs::status(p, ec);
    if (ec || !fs::is_directory(st) || (st.permissions() & fs::perms::others_exec) == fs::perms::none) return false;
    if (p == p.root_path()) return true;
  }
}

TempDirForOthers::TempDirForOthers() : owner_(tmp::ProcessId()) {
  const fs::path temp = fs::temp_directory_path(), open = "/tmp";
  if (OthersPassThrough(temp)) {
    inTemp_ = std::make_unique<TempDir>();
    path_ = inTemp_->Path();
    return;
  }
  if (!OthersPassThrough(open)) {
    why_ = "other users can reach neither " + temp.string() + " nor " + open.string();
    return;
  }
  held_ = std::make_unique<tmp::THeldFolder>();
  std::string why;
  if (!held_->Make(open, tmp::kProcessPrefix, "a folder for other users, process " + std::to_string(owner_), why)) {
    why_ = "no folder for other users in " + open.string() + ": " + why;
    return;
  }
  path_ = held_->Path();
}

TempDirForOthers::~TempDirForOthers() {
  if (!held_ || path_.empty() || owner_ != tmp::ProcessId()) return;
  held_->Release();
  tmp::RemoveTree(path_);
}

std::string ReadFileBytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void WriteFileBytes(const fs::path& p, const std::string& bytes) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string RunCommand(const std::string& command, int* status) {
  std::string out;
  FILE* p = popen(command.c_str(), "r");
  if (!p) {
    if (status) *status = -1;
    return out;
  }
  char buf[65536];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  const int st = pclose(p);
  if (status) *status = st;
  return out;
}

bool RunSucceeds(const std::string& command) {
  int status = 0;
  RunCommand(command, &status);
  return ExitCodeOfStatus(status) == 0;
}

bool HaveTool(const std::string& name) { return RunSucceeds("command -v " + ShellQuote(name) + " >/dev/null 2>&1"); }

bool ShowsPath(const std::string& shown, const fs::path& path, const std::string& after) {
  const std::string whole = path.string(), ellipsis = "\u2026";
  if (shown.find(whole + after) != std::string::npos) return true;
  const size_t name = path.filename().string().size() + 1;
  for (size_t cut = shown.find(ellipsis); cut != std::string::npos; cut = shown.find(ellipsis, cut + 1)) {
    const std::string rest = shown.substr(cut + ellipsis.size());
    for (size_t end = name; end < whole.size(); ++end) {
      if (rest.compare(0, end + after.size(), whole.substr(whole.size() - end) + after) != 0) continue;
      for (size_t start = 1; start + end < whole.size() && start <= cut; ++start)
        if (shown.compare(cut - start, start, whole, 0, start) == 0) return true;
    }
  }
  return false;
}

bool MakeSocket(const fs::path& path) {
  return RunSucceeds("cd " + ShellQuote(path.parent_path().string()) +
                     " && /usr/bin/python3 -c 'import socket, sys; socket.socket(socket.AF_UNIX).bind(sys.argv[1])' " +
                     ShellQuote(path.filename().string())) &&
         fs::is_socket(path);
}

std::string ShellQuote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

std::string XvfbRun(int width, int height) {
  // Without a bus address libdbus, asked by SDL, forks to launch a bus. The
  // program's decoders already run then, and under AddressSanitizer the child
  // can block for ever on an allocator lock a decoder held at the fork.
  return "DBUS_SESSION_BUS_ADDRESS=unix:path=/dev/null/no-session-bus xvfb-run -a -s '-screen 0 " +
         std::to_string(width) + "x" + std::to_string(height) + "x24' ";
}

fs::path TempDir::Write(const std::string& name, const std::string& bytes) const {
  fs::path p = path_ / name;
  WriteFileBytes(p, bytes);
  return p;
}

// The child's failures are taken from gtest, which would print them where
// the death test does not look, and written to standard error, which comes
// with the parent's report.
void InFreshProcess(const std::function<void()>& body) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        testing::TestPartResultArray results;
        {
          testing::ScopedFakeTestPartResultReporter taken(
              testing::ScopedFakeTestPartResultReporter::INTERCEPT_ALL_THREADS, &results);
          body();
        }
        bool failed = false;
        for (int i = 0; i < results.size(); ++i) {
          const testing::TestPartResult& r = results.GetTestPartResult(i);
          if (!r.failed()) continue;
          failed = true;
          std::fprintf(stderr, "%s:%d: %s\n", r.file_name() ? r.file_name() : "?", r.line_number(), r.message());
        }
        std::fflush(nullptr);
        // Started afresh, the child made a folder of its own inside its
        // parent's, which no exit handler removes after _Exit.
        tmp::RemoveProcessFolder();
        std::_Exit(failed || testing::Test::HasFailure() ? 1 : 0);
      },
      testing::ExitedWithCode(0), "");
}

void InFreshProcessWithin(int seconds, const std::function<void()>& body) {
  InFreshProcess([&] {
    // Detached, it outlives nothing: the child ends by _Exit either way.
    std::thread([seconds] {
      std::this_thread::sleep_for(std::chrono::seconds(seconds));
      std::fprintf(stderr, "The body did not end within %d s: it hangs.\n", seconds);
      std::fflush(stderr);
      tmp::RemoveProcessFolder();
      std::_Exit(3);
    }).detach();
    body();
  });
}

void InChildThatEndsHalfway(int exitCode, const std::function<void()>& body) {
  const std::string style = GTEST_FLAG_GET(death_test_style);
  // Forked where it stands, not started afresh: the child works on the
  // calling test's own files.
  GTEST_FLAG_SET(death_test_style, "fast");
  EXPECT_EXIT(
      {
        body();
        std::fprintf(stderr, "The body returned: nothing ended it halfway.\n");
        std::fflush(nullptr);
        std::_Exit(exitCode == 4 ? 5 : 4);
      },
      testing::ExitedWithCode(exitCode), "");
  GTEST_FLAG_SET(death_test_style, style);
}

}  // namespace testsupport
