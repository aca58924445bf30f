#include "platform/rtl/system.h"

#include <filesystem>
#include <mutex>

namespace {

std::mutex gLock;
std::vector<std::string> gArgs;

std::string ProgramPath() {
  std::error_code ec;
  const auto p = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::string() : p.string();
}

}  // namespace

bool ReportMemoryLeaksOnShutdown = false;

void SetCommandLine(int argc, const char* const* argv) {
  std::vector<std::string> args;
  for (int i = 0; i < argc; ++i) args.emplace_back(argv[i] ? argv[i] : "");
  SetCommandLine(std::move(args));
}

void SetCommandLine(std::vector<std::string> args) {
  std::lock_guard lk(gLock);
  gArgs = std::move(args);
}

int ParamCount() {
  std::lock_guard lk(gLock);
  return gArgs.empty() ? 0 : int(gArgs.size()) - 1;
}

std::string ParamStr(int i) {
  if (i == 0) return ProgramPath();
  std::lock_guard lk(gLock);
  return i > 0 && size_t(i) < gArgs.size() ? gArgs[size_t(i)] : std::string();
}
