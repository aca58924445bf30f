#include "imaging/core/iedebuglog.h"

#include <cerrno>
#include <cstdio>
#include <mutex>

#include "imaging/core/iefilestorage.h"
#include "platform/rtl/sysutils.h"

namespace {

std::mutex& LogLock() {
  static std::mutex lock;
  return lock;
}

std::string& LogFileName() {
  static std::string name;
  return name;
}

[[noreturn]] void RaiseLogError(const std::string& fileName, int error) {
  throw EInOutError("Debug log " + fileName + ": " + SysErrorMessage(error), error);
}

}  // namespace

std::string IEDebugLogFileName() {
  std::lock_guard guard(LogLock());
  return LogFileName();
}

void IESetDebugLogFileName(std::string_view fileName) {
  std::lock_guard guard(LogLock());
  LogFileName() = fileName;
}

void IEDebugLogWrite(std::string_view text) {
  std::lock_guard guard(LogLock());
  const std::string& name = LogFileName();
  if (name.empty()) return;
  std::string line = FormatDateTime("ddddd tt", Now());
  line += " : ";
  line += text;
  line += '\n';
  // Opened afresh for every line, so that the file may be moved or removed
  // between calls and a crash loses nothing already written.
  std::FILE* file = std::fopen(name.c_str(), "ab");
  if (!file) RaiseLogError(name, errno);
  const bool written = std::fwrite(line.data(), 1, line.size(), file) == line.size() && std::fflush(file) == 0;
  const int error = errno;
  const bool closed = std::fclose(file) == 0;
  if (!written || !closed) RaiseLogError(name, written ? errno : error);
}
