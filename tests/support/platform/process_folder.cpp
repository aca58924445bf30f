// The test program's own temporary folder (tmpfolders.h), made before any
// other static object of the program and removed after all of them: every
// program that links the test helpers gets it (they name the anchor below to
// the linker).
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/support/tmpfolders.h"

namespace fs = std::filesystem;

namespace testsupport::tmp {

namespace {

fs::path FromEnv(const char* name) {
  const char* v = std::getenv(name);
  return v && *v ? fs::path(v) : fs::path();
}

class TProcessFolder {
public:
  TProcessFolder() {
    const fs::path tmpdir = FromEnv("TMPDIR").empty() ? fs::path("/tmp") : FromEnv("TMPDIR");
    // Beside the folder of the program that started this one, named after
    // it, or beside the folder of the ctest run that did; else in the
    // temporary directory, whose folders of killed programs go first.
    const fs::path parent = FromEnv(kParentFolderVariable), run = FromEnv(kRunFolderVariable);
    fs::path base = tmpdir;
    std::string stem = kProcessPrefix;
    std::string label = std::string(program_invocation_short_name) + ", process " + std::to_string(::getpid());
    if (!parent.empty() && tmpdir == parent) {
      base = parent.parent_path();
      stem = parent.filename().string() + ".";
    } else if (!run.empty() && tmpdir == run) {
      base = run.parent_path();
    } else {
      SweepAbandoned(base, {kProcessPrefix});
    }
    // The run's check knows its programs' folders by this line.
    if (!run.empty() && base == run.parent_path()) label += "\n" + RunLine(run);
    std::string why;
    if (!folder_.Make(base, stem, label, why)) {
      std::fprintf(stderr, "warning: no temporary folder of the test program's own (%s): tests write to %s\n",
                   why.c_str(), tmpdir.c_str());
      return;
    }
    owner_ = ::getpid();
    ::setenv("TMPDIR", folder_.Path().c_str(), 1);
    ::setenv(kParentFolderVariable, folder_.Path().c_str(), 1);
    // GoogleTest's own temporary directory prefers this one.
    if (std::getenv("TEST_TMPDIR")) ::setenv("TEST_TMPDIR", folder_.Path().c_str(), 1);
  }
  ~TProcessFolder() { Remove(); }
  TProcessFolder(const TProcessFolder&) = delete;
  TProcessFolder& operator=(const TProcessFolder&) = delete;

  const fs::path& Path() const { return folder_.Path(); }

  void Remove() {
    // A forked child runs its parent's exit handlers when it calls exit().
    pid_t owner = ::getpid();
    if (!owner_.compare_exchange_strong(owner, 0)) return;
    folder_.Release();
    std::string why;
    // Kept while a forked child still holds it: the next program removes it.
    if (RemoveTree(folder_.Path(), &why) == TRemoval::Failed)
      std::fprintf(stderr, "warning: the test program's temporary folder stays: %s\n", why.c_str());
    // What children started afresh left when they were ended (a death test).
    SweepAbandoned(folder_.Path().parent_path(), {folder_.Path().filename().string() + "."});
  }

private:
  THeldFolder folder_;
  std::atomic<pid_t> owner_ = 0;
};

__attribute__((init_priority(101))) TProcessFolder gProcessFolder;

}  // namespace

const fs::path& ProcessFolder() { return gProcessFolder.Path(); }

void RemoveProcessFolder() { gProcessFolder.Remove(); }

}  // namespace testsupport::tmp

extern "C" void DuplexionTestProcessFolder() {}
