// Replays inputs through one fuzz target without libFuzzer, so that the
// normal build runs every target over its seeds and kept findings and a
// finding that comes back fails a test. Each input is handed over as
// libFuzzer does: once, in a heap block of exactly its size, so a read past
// it is caught by AddressSanitizer.
//
//   fuzz_replay TARGET PATH...
//
// A folder stands for every file below it, in name order, without the
// README.md files and Python scripts that describe how fixtures were made.
// A path that is absent is named and passed over (the shared sample files
// may be missing); replaying no input at all fails.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "fuzz/fuzz_replay.h"

namespace fs = std::filesystem;

namespace {

const TFuzzReplayTarget* FindTarget(const char* name) {
  for (size_t i = 0; i < kFuzzReplayTargetCount; ++i)
    if (std::strcmp(kFuzzReplayTargets[i].name, name) == 0) return &kFuzzReplayTargets[i];
  return nullptr;
}

bool IsInput(const fs::path& file) { return file.filename() != "README.md" && file.extension() != ".py"; }

std::vector<fs::path> InputsUnder(const fs::path& path) {
  std::vector<fs::path> files;
  if (fs::is_directory(path)) {
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(path))
      if (e.is_regular_file() && IsInput(e.path())) files.push_back(e.path());
    std::sort(files.begin(), files.end());
  } else {
    files.push_back(path);
  }
  return files;
}

bool Replay(const TFuzzReplayTarget& target, const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  const std::vector<char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (in.bad()) {
    std::fprintf(stderr, "fuzz_replay: cannot read %s\n", file.c_str());
    return false;
  }
  // The name goes out before the run, so that a crash's report follows the input that caused it.
  std::printf("%s\n", file.c_str());
  std::fflush(stdout);
  const std::unique_ptr<uint8_t[]> copy(new uint8_t[bytes.size()]);
  std::copy(bytes.begin(), bytes.end(), copy.get());
  target.test(copy.get(), bytes.size());
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: fuzz_replay TARGET PATH...\n");
    return 2;
  }
  const TFuzzReplayTarget* target = FindTarget(argv[1]);
  if (!target) {
    std::fprintf(stderr, "fuzz_replay: no target %s\n", argv[1]);
    return 2;
  }
  if (target->init) target->init(&argc, &argv);
  size_t replayed = 0;
  for (int i = 2; i < argc; ++i) {
    const fs::path path = argv[i];
    if (!fs::exists(path)) {
      std::printf("fuzz_replay: %s is absent; not replayed\n", path.c_str());
      continue;
    }
    for (const fs::path& file : InputsUnder(path)) {
      if (!Replay(*target, file)) return 1;
      ++replayed;
    }
  }
  std::printf("fuzz_replay: %zu inputs through %s\n", replayed, target->name);
  if (replayed == 0) {
    std::fprintf(stderr, "fuzz_replay: nothing to replay\n");
    return 1;
  }
  return 0;
}
