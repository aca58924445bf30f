#include "platform/classes/fileinplace.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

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

int FileSetAttribute(int handle, const char* name, const void* value, size_t size) {
  return ::fsetxattr(handle, name, value, size, 0);
}

TFileSetAttributeProc FileReplaceAttributeSetter = FileSetAttribute;

int FileExchangeNames(int folder, const char* from, const char* to) {
  return ::renameat2(folder, from, folder, to, RENAME_EXCHANGE);
}

TFileExchangeProc FileReplaceExchanger = FileExchangeNames;
TFileReplaceStepHook FileReplaceStepHook = nullptr;

namespace {

TFileVersion VersionOf(const struct stat& st) {
  return {uint64_t(st.st_dev),
          uint64_t(st.st_ino),
          int64_t(st.st_size),
          {int64_t(st.st_ctim.tv_sec), int32_t(st.st_ctim.tv_nsec)},
          {int64_t(st.st_mtim.tv_sec), int32_t(st.st_mtim.tv_nsec)}};
}

}  // namespace

bool FileHandleVersion(int handle, TFileVersion& version) {
  struct stat st {};
  if (::fstat(handle, &st) != 0) return false;
  version = VersionOf(st);
  return true;
}

bool FileGetVersion(const std::string& fileName, TFileVersion& version) {
  struct stat st {};
  if (::stat(fileName.c_str(), &st) != 0) return false;
  version = VersionOf(st);
  return true;
}

namespace {

// Hidden, and with an extension no picture has, so that no folder listing
// takes a file left behind by a crash for a picture; its ending is ours
// alone, so that clearing leftovers takes no other program's temporary file.
constexpr std::string_view kTemporaryEnd = ".duplexion-tmp";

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
  return "." + base.substr(0, cut) + "." + tag + std::string(kTemporaryEnd);
}

// A name TemporaryName gives: a dot, the prefix, a dot, the tag, the ending.
bool IsTemporaryName(const std::string& name) {
  constexpr size_t kTag = 8, kEnd = kTemporaryEnd.size();
  if (name.size() < 1 + 1 + kTag + kEnd + 1 || name[0] != '.' || !name.ends_with(kTemporaryEnd)) return false;
  const size_t tag = name.size() - kEnd - kTag;
  if (name[tag - 1] != '.' || tag - 2 > 64) return false;
  return std::all_of(name.begin() + long(tag), name.end() - long(kEnd),
                     [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z'); });
}

// Takes away what a turn killed in its last step left in the folder: the new
// file under its temporary name, or the old one it pushed out there. Only
// the user's own, and only while no turn here is in its last step (each
// holds the folder's lock shared from naming its file until it is gone).
void ClearLeftovers(int dirFd) {
  if (::flock(dirFd, LOCK_EX | LOCK_NB) != 0) return;
  const int listed = ::openat(dirFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (DIR* dir = listed >= 0 ? ::fdopendir(listed) : nullptr) {
    const uid_t self = ::geteuid();
    while (const struct dirent* e = ::readdir(dir)) {
      struct stat st {};
      if (IsTemporaryName(e->d_name) && ::fstatat(dirFd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 &&
          S_ISREG(st.st_mode) && st.st_uid == self)
        (void)::unlinkat(dirFd, e->d_name, 0);
    }
    ::closedir(dir);
  } else if (listed >= 0) {
    ::close(listed);
  }
  ::flock(dirFd, LOCK_UN);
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

// Gives the new file the old one's owner and group; the reason it cannot,
// else empty. Only a privileged process may give a file to another user, and
// a group only of its own: a file that this one may write through its group
// or an access list would else become its own, its owner no longer able to
// open it or change its mode, or open to another group. Before the
// attributes: a change of owner takes file capabilities away.
std::string TakeOwner(int fd, const struct stat& old) {
  struct stat made {};
  if (::fstat(fd, &made) != 0) return SysErrorMessage(errno);
  if (made.st_uid == old.st_uid && made.st_gid == old.st_gid) return {};
  if (::fchown(fd, old.st_uid, old.st_gid) == 0) return {};
  const int err = errno;
  const TPlatformText& what = made.st_uid != old.st_uid ? platformtext::SOwnerNotKept : platformtext::SGroupNotKept;
  return Format(PlatformText(what), SysErrorMessage(err));
}

// Permissions after the access list: setting a list may drop the set-group
// bit, while the permissions' group bits are the list's mask already and
// leave it as it is.
int TakeModeAndTimes(int fd, const struct stat& old) {
  if (::fchmod(fd, old.st_mode & 07777) != 0) return errno;
  const struct timespec times[2] = {old.st_atim, old.st_mtim};
  return ::futimens(fd, times) == 0 ? 0 : errno;
}

// The access list is an extended attribute like any other here.
constexpr char kAccessList[] = "system.posix_acl_access";

struct TAttribute {
  std::string Name, Value;
  bool operator==(const TAttribute&) const = default;
};

// Why an attribute cannot be kept, the access list called by what it is.
std::string NotKept(const std::string& name, int err) {
  if (name == kAccessList) return Format(PlatformText(platformtext::SAccessListNotKept), SysErrorMessage(err));
  return Format(PlatformText(platformtext::SAttributeNotKept), name, SysErrorMessage(err));
}

// Every extended attribute of a file that this process may list, with its
// value, by name; the reason one cannot be read, else empty. list and get
// are listxattr and getxattr bound to the file. Sizes are asked first and
// asked again when the attribute grew in between.
template <typename TList, typename TGet>
std::string ReadAttributesWith(const TList& list, const TGet& get, std::vector<TAttribute>& out) {
  std::string names;
  for (;;) {
    const ssize_t n = list(nullptr, 0);
    // A file system without extended attributes has none to keep.
    if (n < 0) return errno == ENOTSUP ? std::string() : SysErrorMessage(errno);
    names.resize(size_t(n));
    const ssize_t got = n == 0 ? 0 : list(names.data(), names.size());
    if (got >= 0) {
      names.resize(size_t(got));
      break;
    }
    if (errno != ERANGE) return SysErrorMessage(errno);
  }
  for (size_t at = 0; at < names.size();) {
    TAttribute a{names.c_str() + at, {}};
    at += a.Name.size() + 1;
    for (;;) {
      const ssize_t n = get(a.Name.c_str(), nullptr, 0);
      if (n < 0 && errno == ENODATA) break;  // taken away since the listing
      if (n < 0) return NotKept(a.Name, errno);
      a.Value.resize(size_t(n));
      const ssize_t got = n == 0 ? 0 : get(a.Name.c_str(), a.Value.data(), a.Value.size());
      if (got >= 0) {
        a.Value.resize(size_t(got));
        out.push_back(std::move(a));
        break;
      }
      if (errno == ENODATA) break;
      if (errno != ERANGE) return NotKept(a.Name, errno);
    }
  }
  std::sort(out.begin(), out.end(), [](const TAttribute& x, const TAttribute& y) { return x.Name < y.Name; });
  return {};
}

std::string ReadAttributes(const std::string& path, std::vector<TAttribute>& out) {
  return ReadAttributesWith(
      [&](char* names, size_t size) { return ::llistxattr(path.c_str(), names, size); },
      [&](const char* name, void* value, size_t size) { return ::lgetxattr(path.c_str(), name, value, size); }, out);
}

std::string ReadAttributes(int fd, std::vector<TAttribute>& out) {
  return ReadAttributesWith(
      [&](char* names, size_t size) { return ::flistxattr(fd, names, size); },
      [&](const char* name, void* value, size_t size) { return ::fgetxattr(fd, name, value, size); }, out);
}

bool Holds(int fd, const TAttribute& a) {
  std::string value(a.Value.size() + 1, '\0');
  const ssize_t n = ::fgetxattr(fd, a.Name.c_str(), value.data(), value.size());
  return n >= 0 && value.compare(0, size_t(n), a.Value) == 0 && size_t(n) == a.Value.size();
}

// Gives the new file the old one's attributes; the reason one cannot be
// kept, else empty. One the file system gave the new file by itself with the
// same value (a security label) is kept although it may not be set.
std::string CarryAttributes(int fd, const std::vector<TAttribute>& attributes) {
  bool accessList = false;
  for (const TAttribute& a : attributes) {
    accessList = accessList || a.Name == kAccessList;
    if (FileReplaceAttributeSetter(fd, a.Name.c_str(), a.Value.data(), a.Value.size()) == 0) continue;
    const int err = errno;
    if (!Holds(fd, a)) return NotKept(a.Name, err);
  }
  // A folder's default access list gives every new file one; the old file
  // had none, and its permissions alone said who may read it.
  if (!accessList && ::fremovexattr(fd, kAccessList) != 0 && errno != ENODATA && errno != ENOTSUP)
    return NotKept(kAccessList, errno);
  return {};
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

// Opens a file of the folder to read it, its access time left alone where
// this process may (it is the file's owner, or privileged).
int OpenToRead(int dirFd, const char* name) {
  constexpr int kFlags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
  int fd;
  do fd = ::openat(dirFd, name, kFlags | O_NOATIME);
  while (fd < 0 && errno == EINTR);
  if (fd < 0 && errno == EPERM) {
    do fd = ::openat(dirFd, name, kFlags);
    while (fd < 0 && errno == EINTR);
  }
  return fd;
}

// The whole of an open file, read straight into its place; false with errno
// set. One byte more than its size is asked for, to find a file that grew.
bool ReadWhole(int fd, std::string& out) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return false;
  out.resize(size_t(st.st_size) + 1);
  size_t got = 0;
  for (;;) {
    if (got == out.size()) out.resize(out.size() * 2);
    const ssize_t n = ::pread(fd, out.data() + got, out.size() - got, off_t(got));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) break;
    got += size_t(n);
  }
  out.resize(got);
  return true;
}

// Whether an open file holds exactly bytes, read a piece at a time.
bool HoldsBytes(int fd, const std::string& bytes) {
  char buf[1 << 16];
  for (size_t at = 0;;) {
    const ssize_t n = ::pread(fd, buf, sizeof buf, off_t(at));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return n == 0 && at == bytes.size();
    if (size_t(n) > bytes.size() - at || std::memcmp(buf, bytes.data() + at, size_t(n)) != 0) return false;
    at += size_t(n);
  }
}

struct THandle {
  int fd;
  ~THandle() {
    if (fd >= 0) ::close(fd);
  }
};

// The file as it was read, which the swap must push out unchanged: a change
// that leaves size and write time alone (a write that sets the time back, a
// new mode, an access entry taken away) shows only in these.
struct TAsRead {
  TFileVersion version;
  struct stat st;
  std::vector<TAttribute> attributes;
  const std::string* bytes;
};

// Why what the swap pushed out under name is not the file as it was read;
// empty when it is. The swap moved its change time on.
std::string PushedOutDiffers(int dirFd, const std::string& name, const TAsRead& was) {
  struct stat now {};
  if (::fstatat(dirFd, name.c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0 || now.st_dev != was.version.Device ||
      now.st_ino != was.version.Inode)
    return PlatformText(platformtext::SFileReplacedMeanwhile);
  TFileVersion v = VersionOf(now);
  v.Change = was.version.Change;
  std::string changed = PlatformText(platformtext::SFileChangedMeanwhile);
  if (!(v == was.version) || (now.st_mode & 07777) != (was.st.st_mode & 07777) || now.st_uid != was.st.st_uid ||
      now.st_gid != was.st.st_gid)
    return changed;
  const THandle file{OpenToRead(dirFd, name.c_str())};
  if (file.fd < 0 || ::fstat(file.fd, &now) != 0 || now.st_dev != was.version.Device || now.st_ino != was.version.Inode)
    return changed;
  std::vector<TAttribute> attributes;
  if (!ReadAttributes(file.fd, attributes).empty() || attributes != was.attributes) return changed;
  if (!HoldsBytes(file.fd, *was.bytes)) return changed;
  return {};
}

}  // namespace

void ReplaceFileContents(const std::string& fileName, const void* data, size_t size, const TFileVersion* expected,
                         const std::string* expectedBytes) {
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
  const THandle dirCloser{dirFd};

  // Refused before anything is written: a file that is gone, is no file of
  // bytes, or that this process may not write.
  TAsRead was{};
  struct stat& old = was.st;
  if (::fstatat(dirFd, base.c_str(), &old, AT_SYMLINK_NOFOLLOW) != 0) Refuse(shown, SysErrorMessage(errno));
  if (!S_ISREG(old.st_mode)) Refuse(shown, PlatformText(platformtext::SNotRegularFile));
  if (::faccessat(dirFd, base.c_str(), W_OK, AT_EACCESS) != 0 || ::faccessat(dirFd, ".", W_OK | X_OK, AT_EACCESS) != 0)
    Refuse(shown, SysErrorMessage(errno));
  // Why what a name holds is no longer the file as it was read; empty while
  // it is. Its change time moves on with every write, mode, owner or
  // attribute, so that what is read below while it stands is the file as
  // the caller read it.
  was.version = expected ? *expected : VersionOf(old);
  auto meanwhile = [&] {
    struct stat now {};
    if (::fstatat(dirFd, base.c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0 || now.st_dev != was.version.Device ||
        now.st_ino != was.version.Inode)
      return PlatformText(platformtext::SFileReplacedMeanwhile);
    if (!(VersionOf(now) == was.version)) return PlatformText(platformtext::SFileChangedMeanwhile);
    return std::string();
  };
  if (const std::string why = meanwhile(); !why.empty()) Fail(shown, why);
  if (const std::string why = ReadAttributes(target, was.attributes); !why.empty()) Fail(shown, why);
  ClearLeftovers(dirFd);

  // Unnamed while it is written, where the file system allows: a process
  // killed before the new file is whole leaves nothing behind at all.
  int fd;
  do fd = ::openat(dirFd, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  while (fd < 0 && errno == EINTR);
  const bool unnamed = fd >= 0;
  if (!unnamed && errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) Fail(shown, SysErrorMessage(errno));
  std::string temporary;
  // A name beside the file that nothing holds yet; false with errno when
  // there is none. From now until the name is gone the folder's lock is held
  // shared: the next turn here takes away only names no turn still holds.
  auto name = [&](const std::function<int(const char*)>& make) {
    int rc;
    do rc = ::flock(dirFd, LOCK_SH);
    while (rc != 0 && errno == EINTR);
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
  // Known before a byte is written.
  if (const std::string why = TakeOwner(fd, old); !why.empty()) fail(why);
  // A full disk is best met before the first byte is written.
  if (size > 0 && ::fallocate(fd, 0, 0, off_t(size)) != 0 && errno != EOPNOTSUPP && errno != ENOSYS &&
      errno != EINTR)
    fail(SysErrorMessage(errno));
  if (const int err = WriteAllAt(fd, data, size)) fail(SysErrorMessage(err));
  if (const std::string why = CarryAttributes(fd, was.attributes); !why.empty()) fail(why);
  if (const int err = TakeModeAndTimes(fd, old)) fail(SysErrorMessage(err));
  if (const int err = SyncNoIntr(fd)) fail(SysErrorMessage(err));
  // Its bytes, unless the caller has them: one more read of a small file,
  // as late as can be, for a read by another than its owner takes a new
  // access time.
  std::string readBytes;
  was.bytes = expectedBytes;
  if (!was.bytes) {
    const THandle file{OpenToRead(dirFd, base.c_str())};
    TFileVersion read;
    const bool done = file.fd >= 0 && ReadWhole(file.fd, readBytes) && FileHandleVersion(file.fd, read);
    const int err = errno;
    if (!done || !(read == was.version)) {
      const std::string why = meanwhile();
      fail(!why.empty() ? why : done ? PlatformText(platformtext::SFileChangedMeanwhile) : SysErrorMessage(err));
    }
    was.bytes = &readBytes;
  }
  // The whole new file gets a name only now. Through /proc any process may
  // link it; without /proc only a privileged one may link the handle itself.
  if (unnamed && !name([&](const char* t) {
        const std::string self = "/proc/self/fd/" + std::to_string(fd);
        if (::linkat(AT_FDCWD, self.c_str(), dirFd, t, AT_SYMLINK_FOLLOW) == 0) return 0;
        if (errno != ENOENT) return -1;
        return ::linkat(fd, "", dirFd, t, AT_EMPTY_PATH);
      }))
    fail(SysErrorMessage(errno));
  // Another program's file that took the name meanwhile, or a change made
  // to the file, is not ours to replace.
  if (const std::string why = meanwhile(); !why.empty()) fail(why);
  if (FileReplaceStepHook) FileReplaceStepHook();
  // Swapped, never renamed over: the temporary name then holds what the name
  // held at that very moment, and another program's file that took it since
  // the look above, or a change made to the file, gets it back. Where the
  // file system cannot swap, a rename would lose such a file unseen.
  if (FileReplaceExchanger(dirFd, temporary.c_str(), base.c_str()) != 0) {
    if (errno == ENOENT) fail(PlatformText(platformtext::SFileReplacedMeanwhile));
    if (errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP) fail(PlatformText(platformtext::SNoSafeReplace));
    fail(SysErrorMessage(errno));
  }
  if (const std::string why = PushedOutDiffers(dirFd, temporary, was); !why.empty()) {
    const auto holdsNew = [&](const std::string& n) {
      struct stat mine {};
      struct stat there {};
      return ::fstat(fd, &mine) == 0 && ::fstatat(dirFd, n.c_str(), &there, AT_SYMLINK_NOFOLLOW) == 0 &&
             mine.st_dev == there.st_dev && mine.st_ino == there.st_ino;
    };
    // Swapped back while the name holds the new file, and only the new file
    // is taken away: a file that yet another program put there since keeps
    // the name, and the one it replaced stays hidden under the temporary.
    if (holdsNew(base) && FileReplaceExchanger(dirFd, temporary.c_str(), base.c_str()) == 0 && holdsNew(temporary))
      fail(why);
    ::close(fd);
    Fail(shown, why);
  }
  // The old file, under the temporary name now; should it stay, the next
  // turn here takes it away.
  (void)::unlinkat(dirFd, temporary.c_str(), 0);
  ::close(fd);
  // The name's change reaches the disk too. The file is replaced whatever
  // this answers: a crash before it is through leaves the old file or the
  // new one, both whole, so there is nothing left to undo or report.
  (void)SyncNoIntr(dirFd);
}
