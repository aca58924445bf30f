// The machine and the process as the kernel reports them: memory, processor
// cores, free disk space, temporary files, open handles.
#include <fcntl.h>
#include <malloc.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <tuple>

#include "platform/rtl/freedmemory.h"
#include "platform/rtl/pagefaults.h"
#include "platform/rtl/sysutils.h"

namespace {

// A "Name:   123 kB" line of the kernel's memory report in bytes, 0 when absent.
uint64_t MemInfoBytes(std::string_view key) {
  std::ifstream in("/proc/meminfo");
  std::string name;
  uint64_t kb;
  std::string unit;
  // The name is read with its colon, so the key must have one too: "MemTotal:" matches, "MemTotal"
  // does not.
  while (in >> name >> kb) {
    // Drops the rest of the line. Some lines have no unit, and reading one with >> would swallow
    // the next line's name.
    std::getline(in, unit);
    if (name == key) return kb * 1024;
  }
  return 0;
}

// Turns a page count from sysconf into bytes. sysconf gives -1 for what it cannot tell; the result
// is then 0, which sends the callers to their other source or out as "unknown".
uint64_t Pages(int which) {
  const long pageSize = sysconf(_SC_PAGESIZE);
  const long pages = sysconf(which);
  return pages > 0 && pageSize > 0 ? uint64_t(pages) * uint64_t(pageSize) : 0;
}

// False also when the line is empty after trimming, so a caller never has to handle a blank value.
bool ReadFirstLine(const std::filesystem::path& file, std::string& line) {
  std::ifstream in(file);
  if (!in || !std::getline(in, line)) return false;
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r' || line.back() == ' ')) line.pop_back();
  return !line.empty();
}

// Accepts "cpu0" and "cpu12" but not "cpu", "cpufreq" or "cpuidle", which stand in the same
// folder.
bool IsCpuFolderName(const std::string& name) {
  if (name.size() < 4 || name.compare(0, 3, "cpu") != 0) return false;
  for (size_t i = 3; i < name.size(); ++i)
    if (name[i] < '0' || name[i] > '9') return false;
  return true;
}

// Counts the blocks open to ordinary users (f_bavail), in units of f_frsize. The product is formed
// in 128 bits and capped, so huge values cannot wrap round.
uint64_t RoomOf(const struct statvfs& fs) {
  const unsigned __int128 room = (unsigned __int128)fs.f_bavail * fs.f_frsize;
  return room > UINT64_MAX ? UINT64_MAX : uint64_t(room);
}

}  // namespace

uint64_t TotalPhysicalMemory() {
  if (const uint64_t bytes = Pages(_SC_PHYS_PAGES)) return bytes;
  return MemInfoBytes("MemTotal:");
}

uint64_t AvailablePhysicalMemory() {
  // MemAvailable counts reclaimable caches as well; free pages alone would understate it.
  if (const uint64_t bytes = MemInfoBytes("MemAvailable:")) return bytes;
  return Pages(_SC_AVPHYS_PAGES);
}

// Hands free heap memory back to the kernel; 0 asks glibc to keep no spare room at the top of the
// heap.
void ReleaseFreedMemory() { malloc_trim(0); }

// Counts physical cores, not threads: threads of one core produce equal entries and the set keeps
// one. Four cores with two threads each give eight folders but a result of 4. An unreadable folder
// gives 0.
int32_t CountProcessorCores(const std::string& cpuFolder) {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::directory_iterator it(cpuFolder, ec);
  if (ec) return 0;
  // (0, package, core id), or (1, "", the list of CPUs sharing the core).
  std::set<std::tuple<int, std::string, std::string>> cores;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    const std::string name = it->path().filename().string();
    if (!IsCpuFolderName(name)) continue;
    std::string line;
    // The boot CPU has no "online" file; others say 0 while switched off.
    if (ReadFirstLine(it->path() / "online", line) && line == "0") continue;
    const fs::path topology = it->path() / "topology";
    std::string package, core;
    if (ReadFirstLine(topology / "core_id", core)) {
      // Core ids repeat between packages, so two sockets that both have a core 0 need the package
      // to count as two.
      if (!ReadFirstLine(topology / "physical_package_id", package)) package.clear();
      cores.emplace(0, package, core);
    } else if (ReadFirstLine(topology / "core_cpus_list", line) ||
               ReadFirstLine(topology / "thread_siblings_list", line)) {
      // Without a core id, the list of sharing CPUs identifies the core, as each of its threads
      // reports the same list.
      cores.emplace(1, std::string(), line);
    }
  }
  return int32_t(cores.size());
}

int32_t ProcessorCoreCount() { return CountProcessorCores("/sys/devices/system/cpu"); }

uint64_t PeakResidentMemory() {
  std::ifstream in("/proc/self/status");
  std::string line;
  // The line reads like "VmHWM:   2048 kB": the number starts after six characters, strtoull skips
  // the blanks and stops at the unit, and 2048 becomes 2097152 bytes.
  while (std::getline(in, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::strtoull(line.c_str() + 6, nullptr, 10) * 1024;
  return 0;
}

bool ResetPeakResidentMemory() {
  std::ofstream out("/proc/self/clear_refs");
  // Writing 5 makes the kernel reset the peak to the present resident size.
  out << "5";
  // Forces the write now, so a refusal by the kernel shows in the returned state.
  out.flush();
  return bool(out);
}

uint64_t ThreadMinorFaults() {
  rusage usage{};
  if (getrusage(RUSAGE_THREAD, &usage) != 0) return 0;
  return uint64_t(usage.ru_minflt);
}

// Counts the processors the calling thread may run on, which can be fewer than the machine has; 0
// when the call fails.
int32_t ProcessorsAllowed() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof(set), &set) != 0) return 0;
  return int32_t(CPU_COUNT(&set));
}

std::string TempFolder() {
  const char* env = std::getenv("TMPDIR");
  // An empty TMPDIR counts as unset. Both paths return a folder ending in a slash, so a file name
  // can be appended directly.
  if (env && *env) return IncludeTrailingPathDelimiter(env);
  return "/tmp/";
}

bool FreeDiskSpace(const std::string& path, uint64_t& bytes) {
  struct statvfs fs {};
  // On failure bytes keeps its old value, so callers must check the result first.
  if (::statvfs(path.c_str(), &fs) != 0) return false;
  bytes = RoomOf(fs);
  return true;
}

bool FreeDiskSpaceOfHandle(int handle, uint64_t& bytes) {
  struct statvfs fs {};
  if (::fstatvfs(handle, &fs) != 0) return false;
  bytes = RoomOf(fs);
  return true;
}

// Returns a handle the caller must close, or -1 with errorCode set. The name is removed at once,
// and the kernel frees the file's space when its last handle closes.
int CreateUnlinkedTempFile(const std::string& fileName, int& errorCode) {
  // O_EXCL with O_NOFOLLOW: a file or link planted at the name makes this fail instead of being opened.
  int fd;
  do fd = ::open(fileName.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    errorCode = errno;
    return -1;
  }
  ::unlink(fileName.c_str());
  return fd;
}

// Returns 0 or an errno value. A file system that cannot reserve space also yields 0, so success
// does not prove the space is set aside. When it works, a shorter file grows to size.
int ReserveFileSpace(int handle, int64_t size) {
  if (size <= 0) return 0;
  int rc;
  do rc = ::fallocate(handle, 0, 0, off_t(size));
  while (rc < 0 && errno == EINTR);
  if (rc == 0 || errno == EOPNOTSUPP || errno == ENOSYS) return 0;
  return errno;
}

void FileClose(int handle) {
  if (handle >= 0) ::close(handle);
}

namespace {

// Entries of a folder of the system's process information; -1 when unknown.
int32_t EntryCount(const char* folder) {
  std::error_code ec;
  std::filesystem::directory_iterator it(folder, ec);
  if (ec) return -1;
  int32_t n = 0;
  for (; it != std::filesystem::directory_iterator(); it.increment(ec)) {
    if (ec) return -1;
    ++n;
  }
  return n;
}

}  // namespace

// The handle that the walk itself holds on this folder is among those counted.
int32_t OpenHandleCount() { return EntryCount("/proc/self/fd"); }

int32_t ProcessThreadCount() { return EntryCount("/proc/self/task"); }

// Expects a raw wait status: 256 means exit code 1. A status of -1 or a process ended by a signal
// gives -1.
int32_t ExitCodeOfStatus(int status) {
  if (status == -1 || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}
