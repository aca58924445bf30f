// The test programs' temporary folders. Each test program works in a folder
// of its own in the temporary directory ($TMPDIR, else /tmp), made before
// anything else of the program runs: TMPDIR points into it, so its scratch
// folders, its children and the tools they start all write there, and it is
// removed when the program ends. A process that cannot clean up after itself
// (killed, timed out, a child ended by _Exit) leaves it behind; then the next
// one removes it.
//
// The folders lie side by side, never inside each other, so that paths stay
// short (a socket's path holds 107 bytes): a program's is duplexion-proc-<id>
// in the temporary directory it was started with, or beside the folder of
// the ctest run that started it; a child's that a program started afresh
// lies beside its parent's, named <parent's folder>.<id>, and the parent
// removes it when it ends if the child could not. A ctest run has a folder
// of its own, duplexion-ctest-<id>, where TMPDIR points for its tests
// (tests/CTestCustom.cmake.in); at its end duplexion-test-tmp fails the run
// when the run's folder or the folders of its programs, whose lock files
// name the run, still hold anything, and removes them.
//
// A live folder is known by its lock: the process that made it holds an
// open-file-description lock on the file ".lock" in it for as long as it
// lives, and so do its forked children, which share that lock. For a ctest
// run, a process started for it holds the run's folder until ctest ends. A
// folder is removed only when its lock can be taken, and only if its name has
// one of the prefixes below: nothing else in the temporary directory is
// touched.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace testsupport::tmp {

inline constexpr char kProcessPrefix[] = "duplexion-proc-";  // a test program's folder
inline constexpr char kRunPrefix[] = "duplexion-ctest-";     // a ctest run's folder, and its programs'
inline constexpr char kLockName[] = ".lock";                 // also says whose folder it is (Make's label)
// Set for the processes a run or a program starts: the run's folder, and the
// folder of the program that started this one.
inline constexpr char kRunFolderVariable[] = "DUPLEXION_TEST_RUN_FOLDER";
inline constexpr char kParentFolderVariable[] = "DUPLEXION_TEST_PROGRAM_FOLDER";

// The folder of this process; empty when it could not be made (then TMPDIR
// is left as it was, and the tests write where they always did).
const std::filesystem::path& ProcessFolder();

// Removes the process folder now, for a process about to end without running
// its exit handlers (std::_Exit). Only in the process that made the folder:
// a child forked from it works in its parent's folder and leaves it alone.
void RemoveProcessFolder();

// This process's id: what a forked child tells apart from its parent by.
int ProcessId();

// The line of a program's lock file that names the ctest run that started
// it, or the program that did.
std::string RunLine(const std::filesystem::path& run);

// A folder made for this process and locked as live until Release (or the
// process's end), named stem and a random part; its lock file holds label.
class THeldFolder {
public:
  THeldFolder() = default;
  THeldFolder(const THeldFolder&) = delete;
  THeldFolder& operator=(const THeldFolder&) = delete;
  ~THeldFolder();
  // False (why says why) when no folder could be made in base.
  bool Make(const std::filesystem::path& base, const std::string& stem, const std::string& label, std::string& why);
  const std::filesystem::path& Path() const { return path_; }
  // Gives up this process's hold; a forked child that shares it keeps the folder live.
  void Release();
  // Hands the hold to a process of its own that keeps it until this
  // process's parent ends: for ctest, which cannot hold a lock itself for
  // its run. False (why says why) when none could be started.
  bool HoldWhileParentLives(std::string& why);

private:
  std::filesystem::path path_;
  int lock_ = -1;
};

enum class TRemoval {
  Removed,  // gone, or never there
  InUse,    // a live process holds it or a folder inside it: kept, with what leads there
  Failed,   // something could not be removed; why says what
};

// Removes a file, or a folder with everything in it. Folders whose modes keep
// their entries from being removed (read-only, not searchable) are given
// their owner's full rights first. Symbolic links are removed, never followed.
// A folder whose lock a live process holds is kept whole.
TRemoval RemoveTree(const std::filesystem::path& path, std::string* why = nullptr);

// True when a live process holds the folder's lock.
bool InUse(const std::filesystem::path& folder);

struct TSweep {
  std::string Name;
  TRemoval Result;
  std::string Why;
};
// The folders directly in base whose names start with one of the prefixes
// and whose processes are gone: removed. What was tried, in name order;
// folders still in use are not listed.
std::vector<TSweep> SweepAbandoned(const std::filesystem::path& base, const std::vector<std::string>& prefixes);

}  // namespace testsupport::tmp
