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

int FileRenameNames(int folder, const char* from, const char* to, bool noReplace) {
  return ::renameat2(folder, from, folder, to, noReplace ? RENAME_NOREPLACE : 0);
}

TFileRenameProc FileReplaceRenamer = FileRenameNames;

int FileOpenUnnamed(int folder) {
  int fd;
  do fd = ::openat(folder, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  while (fd < 0 && errno == EINTR);
  return fd;
}

TFileOpenUnnamedProc FileReplaceUnnamedOpener = FileOpenUnnamed;

int FileLinkName(int fromFolder, const char* from, int toFolder, const char* to, int flags) {
  return ::linkat(fromFolder, from, toFolder, to, flags);
}

TFileLinkProc FileReplaceLinker = FileLinkName;
TFileReplaceStepHook FileReplaceStepHook = nullptr;
TFileReplaceStepDoneHook FileReplaceStepDone = nullptr;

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

// Reasons of a replacement refused, after the platform's own.
constexpr TPlatformText kModeNotKept{"Its permissions cannot be kept: %s",
                                     "Ihre Zugriffsrechte können nicht erhalten werden: %s"};
constexpr TPlatformText kNewFileNotWritten{"The new file could not be written beside it: %s",
                                           "Die neue Datei konnte nicht neben ihr geschrieben werden: %s"};
constexpr TPlatformText kNotReadAgain{"It could not be read again: %s", "Sie konnte nicht erneut gelesen werden: %s"};
constexpr TPlatformText kNotMovedAside{"It could not be moved aside for the new file: %s",
                                       "Sie konnte für die neue Datei nicht beiseitegelegt werden: %s"};
constexpr TPlatformText kNewFileNotNamed{"The new file could not take its name: %s",
                                         "Die neue Datei konnte ihren Namen nicht annehmen: %s"};
constexpr TPlatformText kKeptAside{
    "Another program put a file under its name meanwhile; the file as it was is kept beside it, as \"%s\".",
    "Ein anderes Programm hat unterdessen eine Datei unter ihrem Namen abgelegt; die Datei, wie sie war, liegt "
    "daneben, als „%s“."};
constexpr TPlatformText kFolderBusy{"Another replacement in its folder held it up for over a second.",
                                    "Ein anderer Ersetzungsvorgang in ihrem Ordner hielt sie über eine "
                                    "Sekunde lang auf."};
constexpr TPlatformText kNoOwnFolder{
    "There is no folder of the user's own to note the replacement in: neither XDG_RUNTIME_DIR nor HOME is set.",
    "Es gibt keinen eigenen Ordner des Benutzers, um den Vorgang zu vermerken: Weder XDG_RUNTIME_DIR noch HOME "
    "ist gesetzt."};
constexpr TPlatformText kOwnFolderUnusable{"The replacement cannot be noted in \"%s\": %s",
                                           "Der Vorgang kann nicht in „%s“ vermerkt werden: %s"};
constexpr TPlatformText kOwnFolderNotOwn{
    "The replacement cannot be noted in \"%s\": that folder is not the user's alone.",
    "Der Vorgang kann nicht in „%s“ vermerkt werden: Dieser Ordner gehört nicht dem Benutzer allein."};

// Hidden, and with an extension no picture has, so that no folder listing
// takes a file left behind by a crash for a picture. The new file's ending,
// and the ending of the old file moved aside, whose name holds the whole of
// the file's own, so that it finds its way back without a note.
constexpr std::string_view kNewEnd = ".duplexion-tmp", kAsideEnd = ".duplexion-old";
constexpr size_t kTag = 8, kNameMax = 255;

std::string RandomTag() {
  struct timespec now {};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  static std::atomic<uint32_t> counter{0};
  uint64_t mix = uint64_t(now.tv_nsec) ^ (uint64_t(now.tv_sec) << 30) ^ (uint64_t(::getpid()) << 40) ^
                 (uint64_t(counter.fetch_add(1)) << 20);
  mix *= 0x9E3779B97F4A7C15ull;
  static const char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  std::string tag;
  for (size_t i = 0; i < kTag; ++i, mix /= 36) tag += kDigits[mix % 36];
  return tag;
}

// A hidden name beside base: the new file's, or the old one's moved aside.
// The old one's holds base whole where it fits; a prefix of it, cut before
// a UTF-8 sequence's start, keeps any other under the file system's limit,
// with the new file's ending: without its note it stays where it is.
std::string TemporaryName(const std::string& base, bool aside) {
  const size_t whole = 1 + base.size() + 1 + kTag + kAsideEnd.size();
  if (aside && whole <= kNameMax) return "." + base + "." + RandomTag() + std::string(kAsideEnd);
  size_t cut = std::min<size_t>(base.size(), 64);
  while (cut > 0 && cut < base.size() && (uint8_t(base[cut]) & 0xC0) == 0x80) --cut;
  return "." + base.substr(0, cut) + "." + RandomTag() + std::string(kNewEnd);
}

// The name an old file moved aside had; empty for any other name.
std::string NameBeforeAside(const std::string& name) {
  constexpr size_t kEnd = kAsideEnd.size();
  if (name.size() < 1 + 1 + 1 + kTag + kEnd || name[0] != '.' || !name.ends_with(kAsideEnd)) return {};
  const size_t tag = name.size() - kEnd - kTag;
  if (name[tag - 1] != '.' || !std::all_of(name.begin() + long(tag), name.end() - long(kEnd),
                                           [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z'); }))
    return {};
  std::string base = name.substr(1, tag - 2);
  return base == "." || base == ".." ? std::string() : base;
}

// How a file system answers a call it cannot make.
bool Refused(int err) { return err == EINVAL || err == ENOSYS || err == EOPNOTSUPP; }

// Renames from to the free name to: in one step where the file system
// tells a taken name (EEXIST), else through a second name where it can link
// and, last, by a rename once to was found free, losing what another
// program puts there in between. Only from may get a second name: taking
// away the first one of a file another program may put there is no undo.
int RenameToFree(int dirFd, const char* from, const char* to, bool mayLink) {
  if (FileReplaceRenamer(dirFd, from, to, true) == 0) return 0;
  if (!Refused(errno)) return -1;
  if (mayLink) {
    if (FileReplaceLinker(dirFd, from, dirFd, to, 0) == 0) {
      (void)::unlinkat(dirFd, from, 0);
      return 0;
    }
    if (errno == EEXIST || errno == ENOENT) return -1;
  }
  struct stat st {};
  if (::fstatat(dirFd, to, &st, AT_SYMLINK_NOFOLLOW) == 0) {
    errno = EEXIST;
    return -1;
  }
  if (errno != ENOENT) return -1;
  return FileReplaceRenamer(dirFd, from, to, false);
}

struct THandle {
  int fd;
  ~THandle() {
    if (fd >= 0) ::close(fd);
  }
};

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

uint64_t HashOf(const std::string& bytes) { return uint64_t(std::hash<std::string_view>{}(bytes)); }

// The folder of the user's own where replacements note what they name and
// take their folders' locks: $XDG_RUNTIME_DIR/duplexion, else the user's
// cache folder's duplexion/replacements. A handle, or -1 with why: it must
// be a folder of this user that nobody else may write. With create, what is
// missing of it is made below the runtime folder or the home folder, never
// those themselves; without, a missing one is none (ENOENT).
int OpenPrivateFolder(std::string& path, std::string& why, bool create) {
  const auto absolute = [](const char* v) { return v && v[0] == '/' ? std::string(v) : std::string(); };
  std::string base = absolute(std::getenv("XDG_RUNTIME_DIR"));
  if (!base.empty()) {
    path = base + "/duplexion";
  } else {
    const std::string cache = absolute(std::getenv("XDG_CACHE_HOME")), home = absolute(std::getenv("HOME"));
    base = !cache.empty() ? cache.substr(0, std::max<size_t>(cache.rfind('/'), 1)) : home;
    if (base.empty()) {
      why = PlatformText(kNoOwnFolder);
      return -1;
    }
    path = (!cache.empty() ? cache : home + "/.cache") + "/duplexion/replacements";
  }
  if (create) {
    for (size_t at = path.find('/', base.size() + 1); at != std::string::npos; at = path.find('/', at + 1))
      (void)::mkdir(path.substr(0, at).c_str(), 0700);
    (void)::mkdir(path.c_str(), 0700);
  }
  int fd;
  do fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  while (fd < 0 && errno == EINTR);
  struct stat st {};
  if (fd < 0 || ::fstat(fd, &st) != 0) {
    const int err = errno;
    why = Format(PlatformText(kOwnFolderUnusable), path, SysErrorMessage(err));
    if (fd >= 0) ::close(fd);
    errno = err;
    return -1;
  }
  if (st.st_uid != ::geteuid() || (st.st_mode & 022) != 0) {
    why = Format(PlatformText(kOwnFolderNotOwn), path);
    ::close(fd);
    errno = EPERM;
    return -1;
  }
  return fd;
}

// A folder's key among the notes: its device and inode.
std::string FolderKey(const struct stat& folder) {
  char key[40];
  std::snprintf(key, sizeof key, "%llx-%llx", (unsigned long long)folder.st_dev, (unsigned long long)folder.st_ino);
  return key;
}

// What a replacement notes before it names anything: which name it
// replaces, the hidden names it gives the new file and (where it cannot
// swap) the old one, the new file once it exists, and the old one as it was
// read, down to a hash of its bytes once they are known.
struct TNote {
  std::string Name, New, Aside;
  bool NewKnown = false;
  uint64_t NewDevice = 0, NewInode = 0;
  uint64_t Device = 0, Inode = 0, Links = 0, Mode = 0, Owner = 0, Group = 0;
  int64_t Size = 0;
  bool HashKnown = false;
  uint64_t Hash = 0;
};

constexpr std::string_view kNoteMagic = "duplexion-replacement-1";

std::string NoteText(const TNote& n) {
  std::string out(kNoteMagic);
  const auto add = [&](const std::string& field) { out += '\0' + field; };
  const auto num = [&](auto v) { add(std::to_string(v)); };
  add(n.Name);
  add(n.New);
  add(n.Aside);
  num(int(n.NewKnown));
  num(n.NewDevice);
  num(n.NewInode);
  for (const uint64_t v : {n.Device, n.Inode, n.Links, n.Mode, n.Owner, n.Group}) num(v);
  num(n.Size);
  num(int(n.HashKnown));
  num(n.Hash);
  return out;
}

bool ParseNote(const std::string& text, TNote& n) {
  std::vector<std::string> f;
  for (size_t at = 0;;) {
    const size_t end = text.find('\0', at);
    f.push_back(text.substr(at, end == std::string::npos ? std::string::npos : end - at));
    if (end == std::string::npos) break;
    at = end + 1;
  }
  if (f.size() != 16 || f[0] != kNoteMagic || f[1].empty() || f[2].empty()) return false;
  try {
    size_t i = 1;
    n.Name = f[i++];
    n.New = f[i++];
    n.Aside = f[i++];
    n.NewKnown = std::stoull(f[i++]) != 0;
    n.NewDevice = std::stoull(f[i++]);
    n.NewInode = std::stoull(f[i++]);
    for (uint64_t* v : {&n.Device, &n.Inode, &n.Links, &n.Mode, &n.Owner, &n.Group}) *v = std::stoull(f[i++]);
    n.Size = std::stoll(f[i++]);
    n.HashKnown = std::stoull(f[i++]) != 0;
    n.Hash = std::stoull(f[i++]);
  } catch (const std::exception&) {
    return false;
  }
  // Names of this folder only: a note never leads elsewhere.
  for (const std::string* name : {&n.Name, &n.New, &n.Aside})
    if (name->find('/') != std::string::npos || *name == "." || *name == "..") return false;
  return true;
}

constexpr std::string_view kNoteEnd = ".note", kPartEnd = ".part";

// Written whole under a name of its own, then renamed over the note: a
// process killed meanwhile leaves the note before, never half of one.
bool WriteNote(int privFd, const std::string& noteName, const TNote& note) {
  const std::string part = noteName + std::string(kPartEnd), text = NoteText(note);
  const THandle f{::openat(privFd, part.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600)};
  if (f.fd < 0) return false;
  for (size_t done = 0; done < text.size();) {
    const ssize_t n = ::write(f.fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += size_t(n);
  }
  return ::renameat(privFd, part.c_str(), privFd, noteName.c_str()) == 0;
}

bool SameFile(const struct stat& st, uint64_t device, uint64_t inode) {
  return S_ISREG(st.st_mode) && uint64_t(st.st_dev) == device && uint64_t(st.st_ino) == inode;
}

// The old file as the note has it, under name: the file itself, as many
// links, owner, mode and size, and bytes (their hash, once known); its write
// time aside, which a rename moves on some file systems.
bool HoldsOldAsNoted(int dirFd, const std::string& name, const TNote& n) {
  const THandle f{OpenToRead(dirFd, name.c_str())};
  struct stat st {};
  std::string bytes;
  return n.HashKnown && f.fd >= 0 && ::fstat(f.fd, &st) == 0 && SameFile(st, n.Device, n.Inode) &&
         uint64_t(st.st_nlink) == n.Links && uint64_t(st.st_mode) == n.Mode && uint64_t(st.st_uid) == n.Owner &&
         uint64_t(st.st_gid) == n.Group && int64_t(st.st_size) == n.Size && ReadWhole(f.fd, bytes) &&
         HashOf(bytes) == n.Hash;
}

// What a killed replacement left, settled by its note. The old file under
// a hidden name goes back to its name while that is free; where the name
// holds the new file, it is removed only when it is still the file as read
// (a file another program put under the name may not be the picture, and
// the old one stays beside it). The new file is removed when it is the one
// noted (or, noted before it was made, is still empty and the user's
// alone). Anything else stays.
void Settle(int dirFd, const TNote& n) {
  const auto at = [&](const std::string& name, struct stat& st) {
    return !name.empty() && ::fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
  };
  const auto settleOld = [&](const std::string& name) {
    struct stat there {};
    if (!at(n.Name, there)) {
      if (errno == ENOENT) (void)RenameToFree(dirFd, name.c_str(), n.Name.c_str(), true);
    } else if (n.NewKnown && SameFile(there, n.NewDevice, n.NewInode) && HoldsOldAsNoted(dirFd, name, n)) {
      (void)::unlinkat(dirFd, name.c_str(), 0);
    }
  };
  struct stat st {};
  if (at(n.New, st)) {
    struct stat named {};
    // Renamed in through a second name, the name may hold it too.
    const bool alsoNamed = at(n.Name, named) && named.st_dev == st.st_dev && named.st_ino == st.st_ino;
    const bool alone = st.st_nlink == (alsoNamed ? 2u : 1u);
    if (n.NewKnown && SameFile(st, n.NewDevice, n.NewInode) && alone)
      (void)::unlinkat(dirFd, n.New.c_str(), 0);
    else if (!n.NewKnown && S_ISREG(st.st_mode) && st.st_size == 0 && alone && st.st_uid == ::geteuid())
      (void)::unlinkat(dirFd, n.New.c_str(), 0);
    else if (SameFile(st, n.Device, n.Inode))
      settleOld(n.New);  // swapped out by the exchange
  }
  if (at(n.Aside, st) && SameFile(st, n.Device, n.Inode)) settleOld(n.Aside);
}

// Takes the folder's lock of the user's own: exclusively, once and without
// waiting, to settle what killed replacements left; else, or after that,
// shared, tried for a second at most. False when it cannot be had.
bool LockAndSettle(int lockFd, int privFd, int dirFd, const std::string& key, bool settleOnly) {
  if (::flock(lockFd, LOCK_EX | LOCK_NB) == 0) {
    // Notes of this folder, and halves of notes.
    const std::string prefix = key + ".";
    std::vector<std::string> notes, parts;
    const int listed = ::openat(privFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (DIR* dir = listed >= 0 ? ::fdopendir(listed) : nullptr) {
      while (const struct dirent* e = ::readdir(dir)) {
        const std::string name = e->d_name;
        if (!name.starts_with(prefix)) continue;
        if (name.ends_with(kNoteEnd)) notes.push_back(name);
        if (name.ends_with(kPartEnd)) parts.push_back(name);
      }
      ::closedir(dir);
    } else if (listed >= 0) {
      ::close(listed);
    }
    for (const std::string& name : notes) {
      const THandle f{::openat(privFd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC)};
      std::string text;
      TNote note;
      if (f.fd >= 0 && ReadWhole(f.fd, text) && ParseNote(text, note)) Settle(dirFd, note);
      (void)::unlinkat(privFd, name.c_str(), 0);
    }
    for (const std::string& name : parts) (void)::unlinkat(privFd, name.c_str(), 0);
    // Without a note (lost with the runtime folder when the machine went
    // down), an old file of the user's own moved aside still goes back to its
    // free name; nothing is removed.
    const int again = ::openat(dirFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (DIR* dir = again >= 0 ? ::fdopendir(again) : nullptr) {
      std::vector<std::pair<std::string, std::string>> back;
      while (const struct dirent* e = ::readdir(dir)) {
        std::string name = NameBeforeAside(e->d_name);
        if (!name.empty()) back.emplace_back(e->d_name, std::move(name));
      }
      ::closedir(dir);
      for (const auto& [aside, name] : back) {
        struct stat st {};
        struct stat there {};
        if (::fstatat(dirFd, aside.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode) &&
            st.st_uid == ::geteuid() && st.st_nlink == 1 &&
            ::fstatat(dirFd, name.c_str(), &there, AT_SYMLINK_NOFOLLOW) != 0 && errno == ENOENT)
          (void)RenameToFree(dirFd, aside.c_str(), name.c_str(), true);
      }
    } else if (again >= 0) {
      ::close(again);
    }
    if (settleOnly) return true;
  }
  if (settleOnly) return false;
  struct timespec start {};
  struct timespec now {};
  ::clock_gettime(CLOCK_MONOTONIC, &start);
  for (;;) {
    if (::flock(lockFd, LOCK_SH | LOCK_NB) == 0) return true;
    if (errno != EWOULDBLOCK && errno != EINTR) return false;
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    if ((now.tv_sec - start.tv_sec) * 1000000000LL + (now.tv_nsec - start.tv_nsec) >= 1000000000LL) return false;
    struct timespec pause {};
    pause.tv_nsec = 10000000;
    ::nanosleep(&pause, nullptr);
  }
}

// The lock of a folder, in the private folder; -1 with errno.
int OpenLock(int privFd, const std::string& key) {
  int fd;
  do fd = ::openat(privFd, (key + ".lock").c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  while (fd < 0 && errno == EINTR);
  return fd;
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
// A file system with one mode for every file (FAT over FUSE) may refuse to
// set it: the new file has it already.
std::string TakeModeAndTimes(int fd, const struct stat& old) {
  if (::fchmod(fd, old.st_mode & 07777) != 0) {
    const int err = errno;
    struct stat made {};
    if (::fstat(fd, &made) != 0 || (made.st_mode & 07777) != (old.st_mode & 07777))
      return Format(PlatformText(kModeNotKept), SysErrorMessage(err));
  }
  const struct timespec times[2] = {old.st_atim, old.st_mtim};
  if (::futimens(fd, times) != 0) return Format(PlatformText(kNewFileNotWritten), SysErrorMessage(errno));
  return {};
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

[[noreturn]] void Fail(const std::string& shown, const std::string& why, bool byAnother = false) {
  const bool another = byAnother || why == PlatformText(platformtext::SFileReplacedMeanwhile) ||
                       why == PlatformText(platformtext::SFileChangedMeanwhile);
  throw EFileNotReplaced(Format(PlatformText(platformtext::SFWriteError), shown, why), why, another);
}

// Why a step failed, in words, and the system's own after them.
std::string Because(const TPlatformText& step, int err) { return Format(PlatformText(step), SysErrorMessage(err)); }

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
// empty when it is. The swap moved its change time on; a rename, on some
// file systems (fusefat), its write time too, and then the bytes tell.
std::string PushedOutDiffers(int dirFd, const std::string& name, const TAsRead& was, bool renamed) {
  struct stat now {};
  if (::fstatat(dirFd, name.c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0 || now.st_dev != was.version.Device ||
      now.st_ino != was.version.Inode)
    return PlatformText(platformtext::SFileReplacedMeanwhile);
  TFileVersion v = VersionOf(now);
  v.Change = was.version.Change;
  if (renamed) v.Modification = was.version.Modification;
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

  // The folder's lock and the notes are the user's own: no other user can
  // hold a replacement up, nor make one take a file of theirs for a leftover.
  std::string privPath, why;
  const THandle priv{OpenPrivateFolder(privPath, why, true)};
  if (priv.fd < 0) Fail(shown, why);
  struct stat folderStat {};
  if (::fstat(dirFd, &folderStat) != 0) Fail(shown, Because(kNewFileNotWritten, errno));
  const std::string key = FolderKey(folderStat);
  const THandle lock{OpenLock(priv.fd, key)};
  if (lock.fd < 0) Fail(shown, Format(PlatformText(kOwnFolderUnusable), privPath, SysErrorMessage(errno)));
  if (!LockAndSettle(lock.fd, priv.fd, dirFd, key, false)) Fail(shown, PlatformText(kFolderBusy));

  TNote note;
  note.Name = base;
  note.Device = uint64_t(old.st_dev);
  note.Inode = uint64_t(old.st_ino);
  note.Links = uint64_t(old.st_nlink);
  note.Mode = uint64_t(old.st_mode);
  note.Owner = uint64_t(old.st_uid);
  note.Group = uint64_t(old.st_gid);
  note.Size = int64_t(old.st_size);
  const std::string noteName = key + "." + RandomTag() + std::string(kNoteEnd);
  bool noted = false;
  // Taken away on every way out: what it names is settled by then, or stays.
  struct TNoteRemover {
    int privFd;
    const std::string& name;
    const bool& noted;
    ~TNoteRemover() {
      if (noted) (void)::unlinkat(privFd, name.c_str(), 0);
    }
  } const noteRemover{priv.fd, noteName, noted};
  const auto writeNote = [&] {
    if (!WriteNote(priv.fd, noteName, note)) return false;
    noted = true;
    return true;
  };

  int fd = -1;
  std::string temporary;
  // Every failure from here on leaves the file as it was and takes the new one away.
  auto fail = [&](const std::string& reason, bool byAnother = false) -> void {
    if (fd >= 0) ::close(fd);
    if (!temporary.empty()) ::unlinkat(dirFd, temporary.c_str(), 0);
    Fail(shown, reason, byAnother);
  };
  const auto noteFailed = [&] { fail(Format(PlatformText(kOwnFolderUnusable), privPath, SysErrorMessage(errno))); };
  // The new file, whole, with the old one's owner, attributes, mode and
  // times, on the disk.
  const auto fill = [&] {
    // Known before a byte is written.
    if (const std::string reason = TakeOwner(fd, old); !reason.empty()) fail(reason);
    // A full disk is best met before the first byte is written.
    if (size > 0 && ::fallocate(fd, 0, 0, off_t(size)) != 0 && errno != EOPNOTSUPP && errno != ENOSYS && errno != EINTR)
      fail(Because(kNewFileNotWritten, errno));
    if (const int err = WriteAllAt(fd, data, size)) fail(Because(kNewFileNotWritten, err));
    if (const std::string reason = CarryAttributes(fd, was.attributes); !reason.empty()) fail(reason);
    if (const std::string reason = TakeModeAndTimes(fd, old); !reason.empty()) fail(reason);
    if (const int err = SyncNoIntr(fd)) fail(Because(kNewFileNotWritten, err));
  };
  // The file's bytes, unless the caller has them: one more read of a small
  // file, as late as can be, for a read by another than its owner takes a
  // new access time.
  std::string readBytes;
  const auto readOld = [&] {
    was.bytes = expectedBytes;
    if (!was.bytes) {
      const THandle file{OpenToRead(dirFd, base.c_str())};
      TFileVersion read;
      const bool done = file.fd >= 0 && ReadWhole(file.fd, readBytes) && FileHandleVersion(file.fd, read);
      const int err = errno;
      if (!done || !(read == was.version)) {
        const std::string reason = meanwhile();
        fail(!reason.empty() ? reason
             : done          ? PlatformText(platformtext::SFileChangedMeanwhile)
                             : Because(kNotReadAgain, err));
      }
      was.bytes = &readBytes;
    }
    note.HashKnown = true;
    note.Hash = HashOf(*was.bytes);
  };
  const auto knowNew = [&] {
    struct stat made {};
    if (::fstat(fd, &made) != 0) fail(Because(kNewFileNotWritten, errno));
    note.NewKnown = true;
    note.NewDevice = uint64_t(made.st_dev);
    note.NewInode = uint64_t(made.st_ino);
  };

  // Unnamed while it is written, where the file system allows: a process
  // killed before the new file is whole leaves nothing behind at all. The
  // whole new file gets a name only once it is noted. Through /proc any
  // process may link it; without /proc only a privileged one may link the
  // handle itself.
  fd = FileReplaceUnnamedOpener(dirFd);
  if (fd >= 0) {
    fill();
    readOld();
    knowNew();
    note.New = TemporaryName(base, false);
    if (!writeNote()) noteFailed();
    int linked = -1;
    for (uint32_t attempt = 0; attempt <= 100; ++attempt) {
      const std::string self = "/proc/self/fd/" + std::to_string(fd);
      linked = FileReplaceLinker(AT_FDCWD, self.c_str(), dirFd, note.New.c_str(), AT_SYMLINK_FOLLOW);
      if (linked != 0 && errno == ENOENT) linked = FileReplaceLinker(fd, "", dirFd, note.New.c_str(), AT_EMPTY_PATH);
      if (linked == 0 || errno != EEXIST) break;
      note.New = TemporaryName(base, false);
      if (!writeNote()) noteFailed();
    }
    if (linked == 0) {
      temporary = note.New;
    } else {
      // A file system that makes unnamed files but cannot name them gets a
      // named one instead.
      ::close(fd);
      fd = -1;
    }
  }
  if (fd < 0) {
    // Noted before it exists, and as what it is once it does.
    for (uint32_t attempt = 0; attempt <= 100 && fd < 0; ++attempt) {
      note.New = TemporaryName(base, false);
      note.NewKnown = false;
      if (!writeNote()) noteFailed();
      do fd = ::openat(dirFd, note.New.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
      while (fd < 0 && errno == EINTR);
      if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) fail(Because(kNewFileNotWritten, errno));
    temporary = note.New;
    knowNew();
    if (!writeNote()) noteFailed();
    fill();
    readOld();
    if (!writeNote()) noteFailed();
  }

  // Another program's file that took the name meanwhile, or a change made
  // to the file, is not ours to replace.
  if (const std::string reason = meanwhile(); !reason.empty()) fail(reason);
  if (FileReplaceStepHook) FileReplaceStepHook();
  // Swapped, never renamed over: the temporary name then holds what the name
  // held at that very moment, and another program's file that took it since
  // the look above, or a change made to the file, gets it back.
  if (FileReplaceExchanger(dirFd, temporary.c_str(), base.c_str()) == 0) {
    if (const std::string reason = PushedOutDiffers(dirFd, temporary, was, false); !reason.empty()) {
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
        fail(reason);
      ::close(fd);
      Fail(shown, reason);
    }
    // The old file, under the temporary name now.
    (void)::unlinkat(dirFd, temporary.c_str(), 0);
  } else {
    if (errno == ENOENT) fail(PlatformText(platformtext::SFileReplacedMeanwhile));
    if (!Refused(errno)) fail(Because(kNewFileNotNamed, errno));
    // A file system that cannot swap: the old file is renamed aside, found
    // as it was read there, and the new one renamed into the free name.
    std::string aside;
    for (uint32_t attempt = 0; attempt <= 100 && aside.empty(); ++attempt) {
      note.Aside = TemporaryName(base, true);
      if (!writeNote()) noteFailed();
      if (RenameToFree(dirFd, base.c_str(), note.Aside.c_str(), false) == 0)
        aside = note.Aside;
      else if (errno != EEXIST)
        break;
    }
    if (aside.empty()) {
      if (errno == ENOENT) fail(PlatformText(platformtext::SFileReplacedMeanwhile));
      fail(Because(kNotMovedAside, errno));
    }
    if (FileReplaceStepDone) FileReplaceStepDone(TFileReplaceStep::MovedAside);
    // Another program's file took the free name: it stays, and so does the
    // old file beside it, which that program may not have meant to replace;
    // the reason says where it is.
    const auto keptAside = [&] { fail(Format(PlatformText(kKeptAside), aside), true); };
    // Put back under its name, unless another program put a file there meanwhile.
    const auto putBack = [&](const std::string& reason) {
      if (RenameToFree(dirFd, aside.c_str(), base.c_str(), true) != 0 && errno == EEXIST) keptAside();
      fail(reason);
    };
    if (const std::string reason = PushedOutDiffers(dirFd, aside, was, true); !reason.empty()) putBack(reason);
    if (FileReplaceStepDone) FileReplaceStepDone(TFileReplaceStep::FoundAsRead);
    if (RenameToFree(dirFd, temporary.c_str(), base.c_str(), true) != 0) {
      const int err = errno;
      if (err == EEXIST) keptAside();
      putBack(Because(kNewFileNotNamed, err));
    }
    // The times once more, which the rename may have moved on.
    const struct timespec times[2] = {old.st_atim, old.st_mtim};
    (void)::futimens(fd, times);
    if (FileReplaceStepDone) FileReplaceStepDone(TFileReplaceStep::RenamedIn);
    (void)::unlinkat(dirFd, aside.c_str(), 0);
    if (FileReplaceStepDone) FileReplaceStepDone(TFileReplaceStep::AsideRemoved);
  }
  ::close(fd);
  // The name's change reaches the disk too. The file is replaced whatever
  // this answers: a crash before it is through leaves the old file or the
  // new one, both whole, so there is nothing left to undo or report.
  (void)SyncNoIntr(dirFd);
}

void ClearReplaceLeftovers(const std::string& folder) {
  int dirFd;
  do dirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  while (dirFd < 0 && errno == EINTR);
  const THandle dir{dirFd};
  struct stat st {};
  if (dir.fd < 0 || ::fstat(dir.fd, &st) != 0) return;
  const std::string key = FolderKey(st);
  // A look at a folder makes nothing of its own: where no replacement took
  // the folder's lock (or made the private folder) since the machine
  // started, there are no notes, and only an old file to put back needs them.
  const auto holdsAside = [&] {
    bool aside = false;
    const int listed = ::openat(dir.fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (DIR* d = listed >= 0 ? ::fdopendir(listed) : nullptr) {
      while (const struct dirent* e = ::readdir(d))
        if (!NameBeforeAside(e->d_name).empty()) aside = true;
      ::closedir(d);
    } else if (listed >= 0) {
      ::close(listed);
    }
    return aside;
  };
  std::string path, why;
  int privFd = OpenPrivateFolder(path, why, false);
  if (privFd < 0 && errno == ENOENT && holdsAside()) privFd = OpenPrivateFolder(path, why, true);
  const THandle priv{privFd};
  if (priv.fd < 0) return;
  int lockFd = ::openat(priv.fd, (key + ".lock").c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
  if (lockFd < 0 && errno == ENOENT && holdsAside()) lockFd = OpenLock(priv.fd, key);
  const THandle lock{lockFd};
  if (lock.fd >= 0) (void)LockAndSettle(lock.fd, priv.fd, dir.fd, key, true);
}
