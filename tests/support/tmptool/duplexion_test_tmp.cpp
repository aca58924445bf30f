// What ctest runs for a run of tests (tests/CTestCustom.cmake.in):
//   duplexion-test-tmp start BASE  makes the run's temporary folder in BASE,
//                                  held until ctest (its parent) ends; prints
//                                  its path
//   duplexion-test-tmp sweep BASE  removes the folders that test programs
//                                  and ctest runs left in BASE when they were
//                                  killed (their processes are gone)
//   duplexion-test-tmp check RUN   fails when the run's tests left anything in
//                                  the run's folder or their programs' beside
//                                  it, names what, removes all that no live
//                                  process holds, then the run's folder
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/tmpfolders.h"

namespace fs = std::filesystem;
using namespace testsupport::tmp;

namespace {

int Start(const fs::path& base) {
  THeldFolder run;
  std::string why;
  if (!run.Make(base, kRunPrefix, "ctest", why) || !run.HoldWhileParentLives(why)) {
    std::fprintf(stderr, "No temporary folder for the run: %s\n", why.c_str());
    return 1;
  }
  std::printf("%s\n", run.Path().c_str());
  return 0;
}

int Sweep(const fs::path& base) {
  for (const TSweep& s : SweepAbandoned(base, {kRunPrefix, kProcessPrefix})) {
    if (s.Result == TRemoval::Removed)
      std::printf("Removed %s, left in %s by tests that were killed.\n", s.Name.c_str(), base.c_str());
    else
      std::printf("Could not remove %s, left in %s by tests that were killed: %s\n", s.Name.c_str(), base.c_str(),
                  s.Why.c_str());
  }
  return 0;
}

// A few of the paths inside an entry, to tell who left it.
std::string Sample(const fs::path& entry) {
  std::string out;
  std::error_code ec;
  int shown = 0;
  for (fs::recursive_directory_iterator it(entry, fs::directory_options::skip_permission_denied, ec), end;
       !ec && it != end; it.increment(ec)) {
    if (it->path().filename() == kLockName) continue;
    if (++shown > 6) {
      out += " ...";
      break;
    }
    out += " " + fs::relative(it->path(), entry, ec).string();
  }
  return out.empty() ? std::string() : " (holding" + out + ")";
}

// Whose a program's folder is, and the run that started it, as its lock file says.
std::vector<std::string> Label(const fs::path& folder) {
  std::ifstream in(folder / kLockName);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

int Check(const fs::path& run) {
  std::error_code ec;
  if (!fs::is_directory(run, ec)) {
    std::printf("The run's temporary folder %s is gone: its tests' leftovers cannot be checked.\n", run.c_str());
    return 1;
  }
  // What the run's tests wrote to the temporary directory themselves, and the
  // folders of the programs it started, which lie beside the run's.
  std::vector<std::pair<fs::path, bool>> entries;
  for (const fs::directory_entry& e : fs::directory_iterator(run, ec))
    if (e.path().filename() != kLockName) entries.emplace_back(e.path(), false);
  for (const fs::directory_entry& e : fs::directory_iterator(run.parent_path(), ec)) {
    if (!e.path().filename().string().starts_with(kProcessPrefix)) continue;
    const std::vector<std::string> label = Label(e.path());
    if (label.size() >= 2 && label[1] == RunLine(run)) entries.emplace_back(e.path(), true);
  }
  std::sort(entries.begin(), entries.end());
  std::vector<std::string> lines;
  bool kept = false;
  for (const auto& [entry, program] : entries) {
    std::string line = entry.filename().string();
    if (program) line += " (" + Label(entry)[0] + ")";
    line += Sample(entry);
    std::string why;
    switch (RemoveTree(entry, &why)) {
      case TRemoval::Removed:
        line += program ? ": the folder of a test program that ended without removing it (killed, crashed or timed "
                          "out); removed now"
                        : ": written by a test outside its program's folder and not removed; removed now";
        break;
      case TRemoval::InUse:
        line += ": still held by a process that outlived its test; kept";
        kept = true;
        break;
      case TRemoval::Failed:
        line += ": could not be removed: " + why;
        kept = true;
        break;
    }
    lines.push_back(line);
  }
  if (!kept) {
    fs::remove(run / kLockName, ec);
    fs::remove(run, ec);
  }
  if (lines.empty()) return 0;
  std::printf("The tests left %zu entr%s in their temporary folders (%s and beside it):\n", lines.size(),
              lines.size() == 1 ? "y" : "ies", run.c_str());
  for (const std::string& line : lines) std::printf("  %s\n", line.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string what = argc == 3 ? argv[1] : "";
  if (what == "start") return Start(argv[2]);
  if (what == "sweep") return Sweep(argv[2]);
  if (what == "check") return Check(argv[2]);
  std::fprintf(stderr, "usage: duplexion-test-tmp start BASE | sweep BASE | check RUN\n");
  return 2;
}
