/*
 * Appends timestamped lines to text files. One mutex guards the stored file name and is held
 * through the whole debug write, so the name cannot change halfway through a line. The general
 * append takes no lock of its own, which is why the debug writer calls it while holding that
 * mutex.
 */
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
  if (!name.empty()) IEAppendLogLine(name, "Debug log", text);
}

void IEAppendLogLine(const std::string& fileName, std::string_view logName, std::string_view text) {
  std::string line = FormatDateTime("ddddd tt", Now());
  line += " : ";
  line += text;
  line += '\n';
  // Opened afresh for every line, so that the file may be moved or removed
  // between calls and a crash loses nothing already written.
  std::FILE* file = std::fopen(fileName.c_str(), "ab");
  const auto raise = [&](int error) {
    throw EInOutError(std::string(logName) + " " + fileName + ": " + SysErrorMessage(error), error);
  };
  if (!file) raise(errno);
  const bool written = std::fwrite(line.data(), 1, line.size(), file) == line.size() && std::fflush(file) == 0;
  // fclose may overwrite errno, so the write's error is saved first. A failed close after a good
  // write reports its own errno instead.
  const int error = errno;
  const bool closed = std::fclose(file) == 0;
  if (!written || !closed) raise(written ? errno : error);
}
