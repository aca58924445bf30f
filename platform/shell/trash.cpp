// Follows the freedesktop.org Trash standard, version 1.0: home trash, top-folder
// trashes ($topdir/.Trash/$uid, $topdir/.Trash-$uid), info files created
// with O_EXCL before the file moves, Path escaped as in RFC 2396.
#include "platform/shell/trash.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <deque>
#include <filesystem>
#include <utility>
#include <vector>

#include "platform/rtl/platformtexts.h"
#include "platform/rtl/sysutils.h"
#include "platform/shell/shell.h"

namespace fs = std::filesystem;

TTrashStepHook TrashStepHook = nullptr;

namespace {

void Step(const char* step) {
  if (TrashStepHook) TrashStepHook(step);
}

// Every way to False leaves errno saying why: the caller reports it.
bool Failed(int err) {
  errno = err;
  return false;
}

// What is wrong with a trash, for the user, where the trash is what refuses;
// errno stays as it was.
template <typename... TArgs>
void Say(std::string& why, const TPlatformText& text, const TArgs&... args) {
  const int err = errno;
  why = Format(PlatformText(text), args...);
  errno = err;
}

// The trash at path cannot be used for the reason errno gives.
void SayUnusable(std::string& why, const std::string& path) {
  const int err = errno;
  Say(why, platformtext::STrashUnusable, path, SysErrorMessage(err));
}

// An open folder, closed with its owner.
class TDirHandle {
public:
  TDirHandle() = default;
  explicit TDirHandle(int fd) : fd_(fd) {}
  TDirHandle(TDirHandle&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  TDirHandle& operator=(TDirHandle&& other) noexcept {
    if (this != &other) {
      Close();
      fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
  }
  TDirHandle(const TDirHandle&) = delete;
  TDirHandle& operator=(const TDirHandle&) = delete;
  ~TDirHandle() { Close(); }
  int Fd() const { return fd_; }
  explicit operator bool() const { return fd_ >= 0; }

private:
  void Close() {
    const int err = errno;
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    errno = err;
  }
  int fd_ = -1;
};

constexpr int kFolder = O_RDONLY | O_DIRECTORY | O_CLOEXEC;

int OpenAt(int at, const char* name, int flags, mode_t mode = 0) {
  int fd;
  do fd = ::openat(at, name, flags, mode);
  while (fd < 0 && errno == EINTR);
  return fd;
}

// How others may write a folder open as fd: not at all, through its
// permissions, or through its access list (a user or group entry that
// grants writing within the list's mask). The folder's own group is not
// others here, as its permissions let it write a real home trash.
enum class TOthersWrite { No, Permissions, AccessList };

TOthersWrite OthersMayWrite(int fd, const struct stat& st) {
  if (st.st_mode & S_IWOTH) return TOthersWrite::Permissions;
  // The list as the kernel hands it out: a version word, then entries of a
  // tag, permissions and an id, all little-endian.
  uint8_t list[4 + 8 * 64];
  const ssize_t n = ::fgetxattr(fd, "system.posix_acl_access", list, sizeof list);
  if (n < 0) return errno == ENODATA || errno == ENOTSUP ? TOthersWrite::No : TOthersWrite::AccessList;
  const auto word = [&](size_t at, int bytes) {
    uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = v << 8 | list[at + size_t(i)];
    return v;
  };
  // One it cannot read counts as open: refused rather than trusted.
  if (n < 4 || (size_t(n) - 4) % 8 != 0 || word(0, 4) != 2) return TOthersWrite::AccessList;
  constexpr uint32_t kUser = 0x02, kGroup = 0x08, kMask = 0x10, kWrite = 0x02;
  uint32_t mask = kWrite;
  for (size_t at = 4; at < size_t(n); at += 8)
    if (word(at, 2) == kMask) mask = word(at + 2, 2);
  for (size_t at = 4; at < size_t(n); at += 8) {
    const uint32_t tag = word(at, 2), perm = word(at + 2, 2), id = word(at + 4, 4);
    const bool other = (tag == kUser && id != st.st_uid) || (tag == kGroup && id != st.st_gid);
    if (other && (perm & mask & kWrite)) return TOthersWrite::AccessList;
  }
  return TOthersWrite::No;
}

// Says why others may write the trash folder at path, open as fd; false when
// they may not.
bool RefusedAsWritable(int fd, const struct stat& st, const std::string& path, std::string& why) {
  errno = EPERM;
  switch (OthersMayWrite(fd, st)) {
    case TOthersWrite::No: errno = 0; return false;
    case TOthersWrite::Permissions: Say(why, platformtext::STrashWritable, path); return true;
    case TOthersWrite::AccessList: Say(why, platformtext::STrashWritableThroughAccessList, path); return true;
  }
  return false;
}

// A folder of a trash below at (named path), made private to the user when
// missing; taken only when it is a real folder (no link is followed) that
// the user owns and, with privateOnly, that no one else may enter (mode
// 0700): a trash others could reach into may have been prepared for this
// user. Held open, it stays the folder that was checked whatever its name
// meets.
TDirHandle OwnFolderAt(int at, const char* name, const std::string& path, std::string& why, bool privateOnly = false) {
  const bool made = ::mkdirat(at, name, 0700) == 0;
  if (!made && errno != EEXIST) {
    SayUnusable(why, path);
    return {};
  }
  TDirHandle dir(OpenAt(at, name, kFolder | O_NOFOLLOW));
  struct stat st {};
  if (!dir || ::fstat(dir.Fd(), &st) != 0) {
    // A file or a link in its place.
    if (errno == ENOTDIR || errno == ELOOP)
      Say(why, platformtext::STrashNotFolder, path);
    else
      SayUnusable(why, path);
    return {};
  }
  // Made here, it is 0700 whatever the umask took away.
  if (made && (st.st_mode & 07777) != 0700) {
    if (::fchmod(dir.Fd(), 0700) != 0) {
      SayUnusable(why, path);
      return {};
    }
    st.st_mode = (st.st_mode & ~07777) | 0700;
  }
  errno = EPERM;
  if (st.st_uid != ::getuid()) {
    Say(why, platformtext::STrashOthers, path);
    return {};
  }
  if (privateOnly && (st.st_mode & 07777) != 0700) {
    Say(why, platformtext::STrashOpen, path);
    return {};
  }
  if (RefusedAsWritable(dir.Fd(), st, path, why)) return {};
  return dir;
}

// Creates dir and its missing parents, each private to the user.
bool MakePrivateDirs(const fs::path& dir) {
  struct stat st {};
  if (lstat(dir.c_str(), &st) == 0) return S_ISDIR(st.st_mode) || Failed(ENOTDIR);
  const fs::path parent = dir.parent_path();
  if (parent != dir && !parent.empty() && !MakePrivateDirs(parent)) return false;
  return mkdir(dir.c_str(), 0700) == 0 || errno == EEXIST;
}

// The device of path or of its nearest existing parent.
bool DeviceOfNearest(fs::path p, dev_t& dev) {
  for (;;) {
    struct stat st {};
    if (stat(p.c_str(), &st) == 0) {
      dev = st.st_dev;
      return true;
    }
    const fs::path parent = p.parent_path();
    if (parent == p || parent.empty()) return false;
    p = parent;
  }
}

// The top folder of the file system that holds dir (a folder on device dev).
fs::path TopDirOf(fs::path dir, dev_t dev) {
  for (;;) {
    const fs::path parent = dir.parent_path();
    struct stat st {};
    if (parent == dir || parent.empty() || stat(parent.c_str(), &st) != 0 || st.st_dev != dev) return dir;
    dir = parent;
  }
}

std::string Below(const std::string& folder, const std::string& name) {
  return folder == "/" ? "/" + name : folder + "/" + name;
}

// A trash's two folders, open, and its full name.
struct TTrash {
  TDirHandle files, info;
  std::string path;
};

bool OpenTrashFolders(const TDirHandle& trash, const std::string& path, TTrash& out, std::string& why) {
  out.path = path;
  out.files = OwnFolderAt(trash.Fd(), "files", path + "/files", why);
  if (!out.files) return false;
  out.info = OwnFolderAt(trash.Fd(), "info", path + "/info", why);
  return bool(out.info);
}

// The user's trash in the top folder open as topFd (named topPath).
bool OpenTopDirTrash(int topFd, const std::string& topPath, TTrash& out, std::string& why) {
  const std::string uid = std::to_string(::getuid());
  // An administrator's shared .Trash counts only as a real, sticky folder:
  // anything else could be a trap laid by another user.
  const TDirHandle shared(OpenAt(topFd, ".Trash", kFolder | O_NOFOLLOW));
  struct stat st {};
  if (shared && ::fstat(shared.Fd(), &st) == 0 && S_ISDIR(st.st_mode) && (st.st_mode & S_ISVTX)) {
    const std::string path = Below(topPath, ".Trash/" + uid);
    // Passed over when unfit, for the trash of the user's own below.
    std::string unfit;
    if (const TDirHandle own = OwnFolderAt(shared.Fd(), uid.c_str(), path, unfit, true)) {
      Step("checked");
      if (OpenTrashFolders(own, path, out, unfit)) return true;
    }
  }
  const std::string name = ".Trash-" + uid, path = Below(topPath, name);
  const TDirHandle own = OwnFolderAt(topFd, name.c_str(), path, why, true);
  if (!own) return false;
  Step("checked");
  return OpenTrashFolders(own, path, out, why);
}

// The file to move: its folder, open, and its name there.
struct TSource {
  TDirHandle folder;
  fs::path folderPath;
  std::string name;
  struct stat st {};
};

bool OpenSource(const std::string& path, TSource& src) {
  std::error_code ec;
  const fs::path given = fs::absolute(fs::path(path), ec).lexically_normal();
  if (ec || !given.has_filename()) return Failed(ec ? ec.value() : EINVAL);
  // The folder is resolved (it decides the file system); the name itself is
  // not followed, so a symbolic link goes to the trash as a link.
  src.folderPath = fs::canonical(given.parent_path(), ec);
  if (ec) return Failed(ec.value());
  src.name = given.filename().string();
  src.folder = TDirHandle(OpenAt(AT_FDCWD, src.folderPath.c_str(), kFolder));
  return src.folder && ::fstatat(src.folder.Fd(), src.name.c_str(), &src.st, AT_SYMLINK_NOFOLLOW) == 0;
}

constexpr char kInfoSuffix[] = ".trashinfo";

// The name the file takes in the trash: its own with the number n (from 2),
// its stem cut short where the record's name would pass the file system's
// limit (room bytes are left for the name). A cut never splits a UTF-8 sequence.
std::string TrashName(const std::string& stem, const std::string& ext, int n, size_t room) {
  const std::string number = n == 1 ? std::string() : "." + std::to_string(n);
  std::string head = stem, tail = ext;
  // A file system whose names hold hardly a number is beyond help: the name as it is fails there.
  if (head.size() + number.size() + tail.size() <= room || number.size() >= room) return head + number + tail;
  // An extension that would leave its stem next to no room is cut like the rest.
  if (number.size() + tail.size() > room / 2) {
    head += tail;
    tail.clear();
  }
  const size_t limit = room - number.size() - tail.size();
  size_t cut = limit;
  while (cut > 0 && (uint8_t(head[cut]) & 0xC0) == 0x80) --cut;
  if (cut == 0) cut = limit;  // no UTF-8 at all
  return head.substr(0, cut) + number + tail;
}

// Renames without replacing what may have taken the name meanwhile, where
// the file system can say so.
int MoveNoReplace(int fromDir, const char* from, int toDir, const char* to) {
  if (::renameat2(fromDir, from, toDir, to, RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return errno;
  return ::renameat(fromDir, from, toDir, to) == 0 ? 0 : errno;
}

std::string EscapePath(const std::string& path) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : path) {
    const bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                      c == '/' || c == '-' || c == '_' || c == '.' || c == '!' || c == '~' || c == '*' ||
                      c == '\'' || c == '(' || c == ')';
    if (keep) {
      out += char(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

std::string LocalTimeNow() {
  const time_t now = time(nullptr);
  struct tm t {};
  localtime_r(&now, &t);
  char buf[32];
  strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%S", &t);
  return buf;
}

bool WriteAll(int fd, const std::string& text) {
  size_t done = 0;
  errno = 0;
  while (done < text.size()) {
    const ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += size_t(n);
  }
  return true;
}

bool MoveInto(const TSource& src, const TTrash& trash, const std::string& recordedPath, std::string* trashedAs) {
  // A rename only: moving across file systems would copy and delete.
  struct stat tst {};
  if (::fstat(trash.files.Fd(), &tst) != 0) return false;
  if (tst.st_dev != src.st.st_dev) return Failed(EXDEV);
  long limit = std::min(::fpathconf(trash.info.Fd(), _PC_NAME_MAX), ::fpathconf(trash.files.Fd(), _PC_NAME_MAX));
  if (limit <= 0) limit = NAME_MAX;
  const size_t room = size_t(limit) - (sizeof kInfoSuffix - 1);

  const std::string& name = src.name;
  const size_t dot = name.rfind('.');
  const bool hasExt = dot != std::string::npos && dot > 0;
  const std::string stem = hasExt ? name.substr(0, dot) : name;
  const std::string ext = hasExt ? name.substr(dot) : std::string();
  const std::string record =
      "[Trash Info]\nPath=" + EscapePath(recordedPath) + "\nDeletionDate=" + LocalTimeNow() + "\n";

  for (int n = 1; n < 100000; ++n) {
    const std::string candidate = TrashName(stem, ext, n, room);
    const std::string info = candidate + kInfoSuffix;
    // The info file is made first and exclusively: it reserves the name against other trashers.
    const int fd = OpenAt(trash.info.Fd(), info.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return false;
    }
    struct stat existing {};
    const bool taken = ::fstatat(trash.files.Fd(), candidate.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0;
    if (taken || errno != ENOENT) {
      const int err = errno;
      ::close(fd);
      ::unlinkat(trash.info.Fd(), info.c_str(), 0);
      if (taken) continue;
      return Failed(err);
    }
    const bool written = WriteAll(fd, record);
    int err = written ? 0 : errno ? errno : ENOSPC;
    if (::close(fd) != 0 && err == 0) err = errno;
    if (err == 0) {
      Step("recorded");
      err = MoveNoReplace(src.folder.Fd(), name.c_str(), trash.files.Fd(), candidate.c_str());
      if (err == 0) {
        if (trashedAs) *trashedAs = trash.path + "/files/" + candidate;
        return true;
      }
    }
    ::unlinkat(trash.info.Fd(), info.c_str(), 0);
    if (err != EEXIST) return Failed(err);
  }
  return Failed(EEXIST);
}

bool MoveIntoTopDirTrash(const TSource& src, const fs::path& top, std::string* trashedAs, std::string& why) {
  const TDirHandle topDir(OpenAt(AT_FDCWD, top.c_str(), kFolder));
  struct stat st {};
  if (!topDir || ::fstat(topDir.Fd(), &st) != 0) return false;
  if (st.st_dev != src.st.st_dev) return Failed(EXDEV);
  TTrash trash;
  if (!OpenTopDirTrash(topDir.Fd(), top.string(), trash, why)) return false;
  // Top-folder records name the file relative to the top folder.
  return MoveInto(src, trash, (src.folderPath / src.name).lexically_relative(top).string(), trashedAs);
}

// The parts of a path between its slashes, empty ones included.
std::vector<std::string> PathParts(const std::string& path) {
  std::vector<std::string> parts;
  for (size_t at = 0;;) {
    const size_t slash = std::min(path.find('/', at), path.size());
    parts.push_back(path.substr(at, slash - at));
    if (slash == path.size()) return parts;
    at = slash + 1;
  }
}

// As many links as the system itself follows on one way.
constexpr int kMaxLinks = 40;

// The folder that the home trash, a symbolic link, leads to. Every link on
// the way, the trash's own and any in the folders its target names, is read
// from a handle of its own and followed only when it is the user's (or the
// administrator's, whose links stand as the system does): another user's
// link could lead the trash anywhere, into another of the user's folders
// too. The folder it comes to must be the user's, and one that others may
// not write; one its group may write is taken, as a real home trash of that
// mode is. Each step goes from the handle of the folder before it, so what
// was checked is what is used.
TDirHandle FollowTrashLinks(const fs::path& home, std::string& why) {
  const std::string trash = home.string();
  std::error_code ec;
  const fs::path parent = fs::canonical(home.parent_path(), ec);
  std::string where = ec ? home.parent_path().string() : parent.string();
  TDirHandle at(OpenAt(AT_FDCWD, where.c_str(), kFolder));
  if (!at) {
    SayUnusable(why, trash);
    return {};
  }
  std::deque<std::string> rest{home.filename().string()};
  for (int links = 0; !rest.empty();) {
    const std::string name = rest.front();
    rest.pop_front();
    if (name.empty() || name == ".") continue;
    const std::string path = name == ".." ? fs::path(where).parent_path().string() : Below(where, name);
    TDirHandle item(OpenAt(at.Fd(), name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    struct stat st {};
    if (!item || ::fstat(item.Fd(), &st) != 0) {
      if (errno == ENOENT)
        Say(why, platformtext::STrashLinkToNothing, trash, path);
      else
        Say(why, platformtext::STrashLinkUnreachable, trash, path, SysErrorMessage(errno));
      return {};
    }
    if (S_ISLNK(st.st_mode)) {
      if (st.st_uid != ::getuid() && st.st_uid != 0) {
        errno = EPERM;
        if (path == trash)
          Say(why, platformtext::STrashLinkOfOthers, trash);
        else
          Say(why, platformtext::STrashLinkThroughOthers, trash, path);
        return {};
      }
      if (++links > kMaxLinks) {
        errno = ELOOP;
        Say(why, platformtext::STrashLinkLoop, trash);
        return {};
      }
      std::string target(PATH_MAX, '\0');
      const ssize_t n = ::readlinkat(item.Fd(), "", target.data(), target.size());
      if (n < 0 || n >= PATH_MAX) {
        if (n >= 0) errno = ENAMETOOLONG;
        Say(why, platformtext::STrashLinkUnreachable, trash, path, SysErrorMessage(errno));
        return {};
      }
      target.resize(size_t(n));
      const std::vector<std::string> parts = PathParts(target);
      rest.insert(rest.begin(), parts.begin(), parts.end());
      if (target.starts_with('/')) {
        at = TDirHandle(OpenAt(AT_FDCWD, "/", kFolder));
        where = "/";
      }
      continue;
    }
    if (!S_ISDIR(st.st_mode)) {
      errno = ENOTDIR;
      Say(why, platformtext::STrashLinkToFile, trash, path);
      return {};
    }
    at = std::move(item);
    where = path;
  }
  TDirHandle dir(OpenAt(at.Fd(), ".", kFolder));
  struct stat st {};
  if (!dir || ::fstat(dir.Fd(), &st) != 0) {
    Say(why, platformtext::STrashLinkUnreachable, trash, where, SysErrorMessage(errno));
    return {};
  }
  errno = EPERM;
  if (st.st_uid != ::getuid()) {
    Say(why, platformtext::STrashLinkToOthers, trash, where);
    return {};
  }
  switch (OthersMayWrite(dir.Fd(), st)) {
    case TOthersWrite::No: break;
    case TOthersWrite::Permissions: Say(why, platformtext::STrashLinkToOpen, trash, where); return {};
    case TOthersWrite::AccessList: Say(why, platformtext::STrashLinkToOpenThroughAccessList, trash, where); return {};
  }
  errno = 0;
  return dir;
}

// The home trash, made private to the user when missing. A symbolic link in
// its place is the user's own choice of a folder elsewhere (FollowTrashLinks).
TDirHandle OpenHomeTrash(const fs::path& home, std::string& why) {
  struct stat st {};
  if (::lstat(home.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) return FollowTrashLinks(home, why);
  TDirHandle dir;
  if (MakePrivateDirs(home)) dir = TDirHandle(OpenAt(AT_FDCWD, home.c_str(), kFolder | O_NOFOLLOW));
  if (dir && ::fstat(dir.Fd(), &st) == 0)
    return RefusedAsWritable(dir.Fd(), st, home.string(), why) ? TDirHandle() : std::move(dir);
  if (errno == ENOTDIR && ::lstat(home.c_str(), &st) == 0 && !S_ISDIR(st.st_mode))
    Say(why, platformtext::STrashNotFolder, home.string());
  else
    SayUnusable(why, home.string());
  return {};
}

}  // namespace

bool MoveToTrash(const std::string& path, std::string* trashedAs, std::string* why) {
  if (why) why->clear();
  TSource src;
  if (!OpenSource(path, src)) return false;
  const fs::path home = fs::path(XdgDataHome()) / "Trash";
  std::string said;
  const bool moved = [&] {
    // The device of what the home trash leads to: a linked one lies where
    // its link points.
    dev_t homeDev{};
    if (!DeviceOfNearest(home, homeDev) || homeDev != src.st.st_dev)
      return MoveIntoTopDirTrash(src, TopDirOf(src.folderPath, src.st.st_dev), trashedAs, said);
    const TDirHandle dir = OpenHomeTrash(home, said);
    TTrash trash;
    if (!dir || !OpenTrashFolders(dir, home.string(), trash, said)) return false;
    return MoveInto(src, trash, (src.folderPath / src.name).string(), trashedAs);
  }();
  if (why) *why = said;
  return moved;
}

bool MoveToTopDirTrash(const std::string& path, const std::string& topDir, std::string* trashedAs, std::string* why) {
  if (why) why->clear();
  TSource src;
  if (!OpenSource(path, src)) return false;
  std::error_code ec;
  const fs::path top = fs::canonical(fs::path(topDir), ec);
  if (ec) return Failed(ec.value());
  const fs::path inside = src.folderPath.lexically_relative(top);
  if (inside.empty() || *inside.begin() == "..") return Failed(EXDEV);
  std::string said;
  const bool moved = MoveIntoTopDirTrash(src, top, trashedAs, said);
  if (why) *why = said;
  return moved;
}
