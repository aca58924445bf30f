// Helpers shared by every test program: fixture paths and scratch folders.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include <gtest/gtest.h>

namespace testsupport {

namespace tmp {
class THeldFolder;
}

// tests/data: small fixtures made here.
std::filesystem::path DataDir();
std::filesystem::path DataFile(const std::string& name);

// ../shared/testdata: real camera files, read-only. Empty when absent.
std::filesystem::path SharedDataDir();

// A fresh folder in the temporary directory (the program's own folder,
// tmpfolders.h), removed with everything in it when the object dies, even
// where a test took its rights away. A child forked from the process that
// made it, which may end by exit() and so destroy static objects, leaves it.
class TempDir {
public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& Path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }
  // Writes a file of these bytes in the folder; its path.
  std::filesystem::path Write(const std::string& name, const std::string& bytes) const;

private:
  std::filesystem::path path_;
  int owner_;
};

// A fresh folder that other users can reach, for tests that act as one:
// every folder above it lets others through. In the temporary directory
// where that lets them through; else (a private one, as pam_tmpdir gives
// each user) one of its own in /tmp, held as a program's own folder is, so
// that the next program there removes it if this one is killed. Path() is
// empty and Why() says why where neither can be had. Removed as TempDir is.
class TempDirForOthers {
public:
  TempDirForOthers();
  ~TempDirForOthers();
  TempDirForOthers(const TempDirForOthers&) = delete;
  TempDirForOthers& operator=(const TempDirForOthers&) = delete;
  const std::filesystem::path& Path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }
  const std::string& Why() const { return why_; }

private:
  std::unique_ptr<TempDir> inTemp_;
  std::unique_ptr<tmp::THeldFolder> held_;
  std::filesystem::path path_;
  std::string why_;
  int owner_;
};

std::string ReadFileBytes(const std::filesystem::path& p);
void WriteFileBytes(const std::filesystem::path& p, const std::string& bytes);

// Independent tools (exiftool, djpeg, import, ...) run through the shell.
// Standard output of a command; status gets the wait status (-1 when it could not start).
std::string RunCommand(const std::string& command, int* status = nullptr);
// True when the command ran and exited with 0.
bool RunSucceeds(const std::string& command);
bool HaveTool(const std::string& name);
// Single-quoted for the shell.
std::string ShellQuote(const std::string& s);
// Whether a message as a dialog shows it names path, followed by after:
// the path whole, or, too wide for the dialog, its start and its end around
// an ellipsis, the end holding the file's whole name.
bool ShowsPath(const std::string& shown, const std::filesystem::path& path, const std::string& after = "");
// Makes a socket at path, bound by its name within its folder (python3): a
// socket's path holds 107 bytes, and the folder's may be longer. True when
// it is there.
bool MakeSocket(const std::filesystem::path& path);
// The start of a shell command that runs what follows on a fresh X server of
// this size (xvfb-run), with no session bus to find.
std::string XvfbRun(int width, int height);

// Runs body in a process of its own, started afresh from this program (so
// with the libraries started as the program starts them); its failures,
// printed by the child, end it with code 1 and fail the calling test.
void InFreshProcess(const std::function<void()>& body);
// The same, for a body that might hang (block in a call that never returns):
// a watchdog in the child ends it after seconds with a message, failing the
// test instead of stalling it. The limit is a safety net, never a measure of
// speed: make it many times what the body takes.
void InFreshProcessWithin(int seconds, const std::function<void()>& body);

// Runs body in a child forked from this process as it stands (its files and
// variables as they are now; only the calling thread goes along) and expects
// the child to end with exitCode before body returns: body stands in for a
// process that is killed halfway through its work (std::_Exit in a test's
// double). The calling process then sees what such an end leaves behind.
void InChildThatEndsHalfway(int exitCode, const std::function<void()>& body);

}  // namespace testsupport

// Skips the current test when the real sample files are not beside the checkout.
#define REQUIRE_SHARED_TESTDATA()                                                      \
  do {                                                                                 \
    if (::testsupport::SharedDataDir().empty())                                        \
      GTEST_SKIP() << "../shared/testdata is absent: real sample files not available"; \
  } while (0)
