// Locks, modes and removal of the test programs' temporary folders: the
// system calls of tmpfolders.h, kept in this folder as the program keeps its
// own in platform/.
#include "tests/support/tmpfolders.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <csignal>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>

namespace fs = std::filesystem;

namespace testsupport::tmp {

namespace {

// Open-file-description locks: a forked child shares its parent's, and they
// conflict with ctest's record locks.
bool TakeLock(int fd, bool wait) {
  struct flock l {};
  l.l_type = F_WRLCK;
  l.l_whence = SEEK_SET;
  int r;
  do r = ::fcntl(fd, wait ? F_OFD_SETLKW : F_OFD_SETLK, &l);
  while (r != 0 && errno == EINTR);
  return r == 0;
}

TRemoval Fail(std::string* why, const fs::path& path, int error) {
  if (why && why->empty()) *why = path.string() + ": " + std::strerror(error);
  return TRemoval::Failed;
}

// A folder missing any of its owner's rights cannot be listed, entered or
// emptied: a test's read-only folder gets them back. Not ours: left as it is,
// and its removal fails.
void GiveOwnerRights(const char* folder, mode_t mode) {
  if ((mode & S_IRWXU) != S_IRWXU) (void)::chmod(folder, (mode & 07777) | S_IRWXU);
}

std::vector<std::string> Names(const fs::path& folder, int& error) {
  std::vector<std::string> names;
  error = 0;
  DIR* d = ::opendir(folder.c_str());
  if (!d) {
    error = errno;
    return names;
  }
  while (const dirent* e = ::readdir(d)) {
    if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) names.emplace_back(e->d_name);
  }
  ::closedir(d);
  std::sort(names.begin(), names.end());
  return names;
}

// The folder's lock, opened and taken without waiting: -1 when it has none
// (or it cannot be opened), -2 when a live process holds it.
int TakeFolderLock(const fs::path& folder) {
  const int fd = ::open((folder / kLockName).c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return -1;
  if (TakeLock(fd, false)) return fd;
  ::close(fd);
  return -2;
}

}  // namespace

int ProcessId() { return int(::getpid()); }

std::string RunLine(const fs::path& run) { return "run " + run.filename().string(); }

THeldFolder::~THeldFolder() { Release(); }

void THeldFolder::Release() {
  if (lock_ >= 0) ::close(lock_);
  lock_ = -1;
}

bool THeldFolder::HoldWhileParentLives(std::string& why) {
  if (lock_ < 0) {
    why = "the folder is not held";
    return false;
  }
  const pid_t parent = ::getppid();
  // Waiting on the parent's process descriptor, the holder cannot take
  // another process that gets the parent's number later for the parent.
  int watch = -1;
#ifdef SYS_pidfd_open
  watch = int(::syscall(SYS_pidfd_open, parent, 0));
#endif
  const pid_t holder = ::fork();
  if (holder < 0) {
    why = std::strerror(errno);
    if (watch >= 0) ::close(watch);
    return false;
  }
  if (holder == 0) {
    // The lock is this process's too now. Nothing of the parent's kept
    // open: its caller reads this process's output to its end.
    ::setsid();
    const int null = ::open("/dev/null", O_RDWR);
    for (int fd = 0; fd <= 2 && null >= 0; ++fd) ::dup2(null, fd);
    if (null > 2) ::close(null);
    (void)::chdir("/");
    if (watch >= 0) {
      pollfd ended{watch, POLLIN, 0};
      while (::poll(&ended, 1, -1) < 0 && errno == EINTR) {
      }
    } else {
      while (::kill(parent, 0) == 0 || errno == EPERM) ::sleep(1);
    }
    ::_exit(0);
  }
  if (watch >= 0) ::close(watch);
  return true;
}

bool THeldFolder::Make(const fs::path& base, const std::string& stem, const std::string& label, std::string& why) {
  Release();
  path_.clear();
  std::random_device rd;
  std::uniform_int_distribution<int> digit(0, 35);
  int error = EEXIST;
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name = stem;
    for (int i = 0; i < 6; ++i) name += "0123456789abcdefghijklmnopqrstuvwxyz"[digit(rd)];
    const fs::path folder = base / name;
    // As open to others as any folder the user makes: a test may hand its
    // files to another user.
    if (::mkdir(folder.c_str(), 0777) != 0) {
      error = errno;
      if (error == EEXIST) continue;
      break;
    }
    // A sweep may take the folder, still without a lock, between the two
    // steps: then the lock taken is not the one in the folder, or the file
    // is gone, and another name is tried.
    const fs::path lockFile = folder / kLockName;
    const int fd = ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) continue;
    struct stat held {};
    struct stat there {};
    if (TakeLock(fd, true) && ::fstat(fd, &held) == 0 && ::lstat(lockFile.c_str(), &there) == 0 &&
        held.st_dev == there.st_dev && held.st_ino == there.st_ino) {
      path_ = folder;
      lock_ = fd;
      const std::string text = label + "\n";
      const ssize_t wrote = ::write(fd, text.data(), text.size());
      (void)wrote;  // only a help to a person
      return true;
    }
    ::close(fd);
    error = ENOENT;
  }
  why = (base / (stem + "*")).string() + ": " + std::strerror(error);
  return false;
}

bool InUse(const fs::path& folder) {
  const int fd = TakeFolderLock(folder);
  if (fd >= 0) ::close(fd);
  return fd == -2;
}

TRemoval RemoveTree(const fs::path& path, std::string* why) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return errno == ENOENT ? TRemoval::Removed : Fail(why, path, errno);
  if (!S_ISDIR(st.st_mode)) {
    if (::unlink(path.c_str()) == 0 || errno == ENOENT) return TRemoval::Removed;
    return Fail(why, path, errno);
  }
  GiveOwnerRights(path.c_str(), st.st_mode);
  const int lock = TakeFolderLock(path);
  if (lock == -2) return TRemoval::InUse;
  int error = 0;
  std::vector<std::string> names = Names(path, error);
  TRemoval result = error ? Fail(why, path, error) : TRemoval::Removed;
  for (const std::string& name : names) {
    // The lock goes last: until then a sweep running beside this one sees the folder held.
    if (lock >= 0 && name == kLockName) continue;
    const TRemoval r = RemoveTree(path / name, why);
    if (r == TRemoval::Failed) result = r;
    if (r == TRemoval::InUse && result == TRemoval::Removed) result = r;
  }
  if (result == TRemoval::Removed) {
    if (lock >= 0) (void)::unlink((path / kLockName).c_str());
    if (::rmdir(path.c_str()) != 0 && errno != ENOENT) result = Fail(why, path, errno);
  }
  if (lock >= 0) ::close(lock);
  return result;
}

std::vector<TSweep> SweepAbandoned(const fs::path& base, const std::vector<std::string>& prefixes) {
  std::vector<TSweep> swept;
  int error = 0;
  for (const std::string& name : Names(base, error)) {
    if (std::none_of(prefixes.begin(), prefixes.end(), [&](const std::string& p) { return name.starts_with(p); }))
      continue;
    // Only real folders of this user: a link is not followed, and another
    // user's folder is theirs to remove.
    const fs::path folder = base / name;
    struct stat st {};
    if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) continue;
    TSweep s{name, TRemoval::Removed, {}};
    s.Result = RemoveTree(folder, &s.Why);
    if (s.Result != TRemoval::InUse) swept.push_back(std::move(s));
  }
  return swept;
}

}  // namespace testsupport::tmp
