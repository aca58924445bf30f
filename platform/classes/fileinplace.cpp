#include "platform/classes/fileinplace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <functional>
#include <memory>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/platformtexts.h"
#include "platform/rtl/sysutils.h"

bool FileGetTimeStamps(const std::string& fileName, TFileTimeStamps& stamps) {
  struct stat st {};
  if (::stat(fileName.c_str(), &st) != 0) return false;
  stamps.LastAccess = {int64_t(st.st_atim.tv_sec), int32_t(st.st_atim.tv_nsec)};
  stamps.LastWrite = {int64_t(st.st_mtim.tv_sec), int32_t(st.st_mtim.tv_nsec)};
  return true;
}

bool FileSetTimeStamps(const std::string& fileName, const TFileTimeStamps& stamps) {
  const struct timespec times[2] = {{time_t(stamps.LastAccess.Seconds), long(stamps.LastAccess.Nanoseconds)},
                                    {time_t(stamps.LastWrite.Seconds), long(stamps.LastWrite.Nanoseconds)}};
  return ::utimensat(AT_FDCWD, fileName.c_str(), times, 0) == 0;
}

int32_t FileGetAttr(const std::string& fileName) {
  struct stat st {};
  if (::stat(fileName.c_str(), &st) != 0) return -1;
  int32_t attr = 0;
  if (S_ISDIR(st.st_mode)) attr |= faDirectory;
  if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 || ::access(fileName.c_str(), W_OK) != 0) attr |= faReadOnly;
  return attr;
}

std::string FileResolveLinks(const std::string& fileName) {
  std::unique_ptr<char, void (*)(void*)> real(::realpath(fileName.c_str(), nullptr), &std::free);
  return real ? std::string(real.get()) : fileName;
}

int64_t FileWritePositioned(int handle, const void* data, size_t count, int64_t offset) {
  return int64_t(::pwrite(handle, data, count, off_t(offset)));
}

TFileWriteProc FileReplaceWriter = FileWritePositioned;

namespace {

// Hidden, and with an extension no picture has, so that no folder listing
// takes a file left behind by a crash for a picture.
std::string TemporaryName(const std::string& base, uint32_t attempt) {
  // A prefix of the name, cut before a UTF-8 sequence's start, keeps the
  // whole well under the file system's limit.
  size_t cut = std::min<size_t>(base.size(), 64);
  while (cut > 0 && cut < base.size() && (uint8_t(base[cut]) & 0xC0) == 0x80) --cut;
  struct timespec now {};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  static std::atomic<uint32_t> counter{0};
  uint64_t mix = uint64_t(now.tv_nsec) ^ (uint64_t(now.tv_sec) << 30) ^ (uint64_t(::getpid()) << 40) ^
                 (uint64_t(counter.fetch_add(1)) << 20) ^ attempt;
  static const char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  std::string tag;
  for (int i = 0; i < 8; ++i, mix /= 36) tag += kDigits[mix % 36];
  return "." + base.substr(0, cut) + "." + tag + ".tmp";
}

int WriteAllAt(int fd, const void* data, size_t size) {
  const auto* p = static_cast<const uint8_t*>(data);
  size_t done = 0;
  while (done < size) {
    errno = 0;
    const int64_t n = FileReplaceWriter(fd, p + done, size - done, int64_t(done));
    if (n < 0 && errno == EINTR) continue;
    // A writer that takes nothing and names no reason has run out of room.
    if (n <= 0) return errno ? errno : ENOSPC;
    done += size_t(n);
  }
  return 0;
}

// The new file's owner, group and permissions as the old one's; its owner
// only where this process may give it (a privileged one), its group where it
// is one of this process's. Permissions come last: a change of owner clears
// the set-user and set-group bits.
int TakeOver(int fd, const struct stat& old) {
  if (old.st_uid != ::geteuid() || old.st_gid != ::getegid()) {
    if (::fchown(fd, old.st_uid, old.st_gid) != 0) (void)::fchown(fd, uid_t(-1), old.st_gid);
  }
  if (::fchmod(fd, old.st_mode & 07777) != 0) return errno;
  const struct timespec times[2] = {old.st_atim, old.st_mtim};
  return ::futimens(fd, times) == 0 ? 0 : errno;
}

int SyncNoIntr(int fd) {
  int rc;
  do rc = ::fsync(fd);
  while (rc != 0 && errno == EINTR);
  return rc == 0 ? 0 : errno;
}

[[noreturn]] void Refuse(const std::string& shown, const std::string& why) {
  throw EFOpenError(Format(PlatformText(platformtext::SFOpenError), shown, why));
}

[[noreturn]] void Fail(const std::string& shown, const std::string& why) {
  throw EWriteError(Format(PlatformText(platformtext::SFWriteError), shown, why));
}

}  // namespace

void ReplaceFileContents(const std::string& fileName, const void* data, size_t size) {
  const std::string shown = ExpandFileName(fileName);
  // The target of every link: it is replaced in its own folder.
  std::unique_ptr<char, void (*)(void*)> real(::realpath(fileName.c_str(), nullptr), &std::free);
  if (!real) Refuse(shown, SysErrorMessage(errno));
  const std::string target = real.get();
  const size_t slash = target.rfind('/');
  const std::string folder = slash == 0 ? "/" : target.substr(0, slash), base = target.substr(slash + 1);

  int dirFd;
  do dirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  while (dirFd < 0 && errno == EINTR);
  if (dirFd < 0) Refuse(shown, SysErrorMessage(errno));
  struct DirCloser {
    int fd;
    ~DirCloser() { ::close(fd); }
  } dirCloser{dirFd};

  // Refused before anything is written: a file that is gone, is no file of
  // bytes, or that this process may not write.
  struct stat old {};
  if (::fstatat(dirFd, base.c_str(), &old, AT_SYMLINK_NOFOLLOW) != 0)
    Refuse(shown, SysErrorMessage(errno));
  if (!S_ISREG(old.st_mode)) Refuse(shown, PlatformText(platformtext::SNotRegularFile));
  if (::faccessat(dirFd, base.c_str(), W_OK, AT_EACCESS) != 0 || ::faccessat(dirFd, ".", W_OK | X_OK, AT_EACCESS) != 0)
    Refuse(shown, SysErrorMessage(errno));

  // Unnamed while it is written, where the file system allows: a process
  // killed before the new file is whole leaves nothing behind at all.
  int fd;
  do fd = ::openat(dirFd, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  while (fd < 0 && errno == EINTR);
  const bool unnamed = fd >= 0;
  if (!unnamed && errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) Fail(shown, SysErrorMessage(errno));
  std::string temporary;
  // A name beside the file that nothing holds yet; false with errno when there is none.
  auto name = [&](const std::function<int(const char*)>& make) {
    for (uint32_t attempt = 0; attempt <= 100; ++attempt) {
      temporary = TemporaryName(base, attempt);
      if (make(temporary.c_str()) == 0) return true;
      if (errno != EEXIST) break;
    }
    temporary.clear();
    return false;
  };
  if (!unnamed && !name([&](const char* t) {
        fd = ::openat(dirFd, t, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        return fd < 0 ? -1 : 0;
      }))
    Fail(shown, SysErrorMessage(errno));
  // Every failure from here on leaves the file as it was and takes the new one away.
  auto fail = [&](const std::string& why) -> void {
    ::close(fd);
    if (!temporary.empty()) ::unlinkat(dirFd, temporary.c_str(), 0);
    Fail(shown, why);
  };
  // A full disk is best met before the first byte is written.
  if (size > 0 && ::fallocate(fd, 0, 0, off_t(size)) != 0 && errno != EOPNOTSUPP && errno != ENOSYS &&
      errno != EINTR)
    fail(SysErrorMessage(errno));
  if (const int err = WriteAllAt(fd, data, size)) fail(SysErrorMessage(err));
  if (const int err = TakeOver(fd, old)) fail(SysErrorMessage(err));
  if (const int err = SyncNoIntr(fd)) fail(SysErrorMessage(err));
  // The whole new file gets a name only now. Through /proc any process may
  // link it; without /proc only a privileged one may link the handle itself.
  if (unnamed && !name([&](const char* t) {
        const std::string self = "/proc/self/fd/" + std::to_string(fd);
        if (::linkat(AT_FDCWD, self.c_str(), dirFd, t, AT_SYMLINK_FOLLOW) == 0) return 0;
        if (errno != ENOENT) return -1;
        return ::linkat(fd, "", dirFd, t, AT_EMPTY_PATH);
      }))
    fail(SysErrorMessage(errno));
  // Another program's file that took the name meanwhile is not ours to replace.
  struct stat now {};
  if (::fstatat(dirFd, base.c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0 || now.st_dev != old.st_dev ||
      now.st_ino != old.st_ino)
    fail(PlatformText(platformtext::SFileReplacedMeanwhile));
  if (::renameat(dirFd, temporary.c_str(), dirFd, base.c_str()) != 0) fail(SysErrorMessage(errno));
  ::close(fd);
  // The name's change reaches the disk too. The file is replaced whatever
  // this answers: a crash before it is through leaves the old file or the
  // new one, both whole, so there is nothing left to undo or report.
  (void)SyncNoIntr(dirFd);
}
