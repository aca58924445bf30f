#include "platform/classes/fileinplace.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/syscall.h>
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

int64_t FileReadPositioned(int handle, void* data, size_t count, int64_t offset) {
  return int64_t(::pread(handle, data, count, off_t(offset)));
}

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
// The user's one lock is held by a replacement of theirs that is not done:
// in this program, or in another window or run of it.
constexpr TPlatformText kFolderBusy{
    "Another replacement of this user's files, by this program or another window of it, was not done after a "
    "second.",
    "Eine andere Ersetzung von Dateien dieses Benutzers, durch dieses Programm oder ein anderes Fenster davon, war "
    "nach einer Sekunde nicht fertig."};
constexpr TPlatformText kNoOwnFolder{
    "There is no folder of the user's own to note the replacement in: neither XDG_STATE_HOME nor HOME names one "
    "that belongs to the user.",
    "Es gibt keinen eigenen Ordner des Benutzers, um den Vorgang zu vermerken: Weder XDG_STATE_HOME noch HOME nennt "
    "einen, der dem Benutzer gehört."};
constexpr TPlatformText kOwnFolderUnusable{"The replacement cannot be noted in \"%s\": %s",
                                           "Der Vorgang kann nicht in „%s“ vermerkt werden: %s"};
constexpr TPlatformText kOwnFolderNotOwn{
    "The replacement cannot be noted in \"%s\": that folder is not the user's alone (a program run as another "
    "user, such as root, with this user's settings may have made it). It may be removed.",
    "Der Vorgang kann nicht in „%s“ vermerkt werden: Dieser Ordner gehört nicht dem Benutzer allein (ein Programm, "
    "das als anderer Benutzer, etwa root, mit den Einstellungen dieses Benutzers lief, kann ihn angelegt haben). Er "
    "darf entfernt werden."};

// Hidden, and with an extension no picture has, so that no folder listing
// takes a file left behind by a crash for a picture: the new file's ending,
// and the ending of the old file moved aside.
constexpr std::string_view kNewEnd = ".duplexion-tmp", kAsideEnd = ".duplexion-old";
constexpr size_t kTag = 8;

// Random, so that no other user can foresee a hidden name of a replacement's
// and put a file of theirs there for the note to name.
std::string RandomTag() {
  uint64_t mix = 0;
  if (::getrandom(&mix, sizeof mix, 0) != ssize_t(sizeof mix)) {
    struct timespec now {};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    static std::atomic<uint32_t> counter{0};
    mix = uint64_t(now.tv_nsec) ^ (uint64_t(now.tv_sec) << 30) ^ (uint64_t(::getpid()) << 40) ^
          (uint64_t(counter.fetch_add(1)) << 20);
    mix *= 0x9E3779B97F4A7C15ull;
  }
  static const char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  std::string tag;
  for (size_t i = 0; i < kTag; ++i, mix /= 36) tag += kDigits[mix % 36];
  return tag;
}

// What a hidden name beside base starts with: a prefix of base, cut before
// a UTF-8 sequence's start, keeps it under the file system's limit; only the
// note tells where it belongs.
std::string HiddenStem(const std::string& base) {
  size_t cut = std::min<size_t>(base.size(), 64);
  while (cut > 0 && cut < base.size() && (uint8_t(base[cut]) & 0xC0) == 0x80) --cut;
  return "." + base.substr(0, cut) + ".";
}

// A hidden name beside base: the new file's, or the old one's moved aside.
std::string TemporaryName(const std::string& base, bool aside) {
  return HiddenStem(base) + RandomTag() + std::string(aside ? kAsideEnd : kNewEnd);
}

// Whether hidden is a name TemporaryName gives beside base: its stem, a
// random tag and the ending. A note names nothing else, so that no note
// leads to a visible file or to another program's.
bool IsTemporaryName(const std::string& hidden, const std::string& base, bool aside) {
  const std::string stem = HiddenStem(base);
  const std::string_view end = aside ? kAsideEnd : kNewEnd;
  if (hidden.size() != stem.size() + kTag + end.size() || !hidden.starts_with(stem) || !hidden.ends_with(end))
    return false;
  return std::all_of(hidden.begin() + std::ptrdiff_t(stem.size()), hidden.end() - std::ptrdiff_t(end.size()),
                     [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z'); });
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

// A file that is to keep its times by whatever name it has: which file it
// is (its device and inode), and its access and write times.
struct TKeptTimes {
  dev_t Device;
  ino_t Inode;
  struct timespec Times[2];
};

TKeptTimes TimesOf(const struct stat& st) { return {st.st_dev, st.st_ino, {st.st_atim, st.st_mtim}}; }

bool SameTime(const struct timespec& a, const struct timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// Sets a file's times by a name of the folder, while that name holds it and
// they differ: by the name, as a handle opened under another name may set
// them on the entry the file had then, and both times at once, as fusefat
// and exfat-fuse set none where one of the two is omitted.
void SetTimesByName(int dirFd, const char* name, const TKeptTimes& keep) {
  struct stat now {};
  if (::fstatat(dirFd, name, &now, AT_SYMLINK_NOFOLLOW) != 0 || now.st_dev != keep.Device || now.st_ino != keep.Inode)
    return;
  if (SameTime(now.st_atim, keep.Times[0]) && SameTime(now.st_mtim, keep.Times[1])) return;
  (void)::utimensat(dirFd, name, keep.Times, AT_SYMLINK_NOFOLLOW);
}

// RenameToFree, the file keeping its times under its new name: those of
// keep, else those it had just before. A FAT card over FUSE gives a file
// renamed there the time of the rename.
int RenameKeepingTimes(int dirFd, const char* from, const char* to, bool mayLink, const TKeptTimes* keep) {
  struct stat before {};
  const bool known = keep || ::fstatat(dirFd, from, &before, AT_SYMLINK_NOFOLLOW) == 0;
  if (RenameToFree(dirFd, from, to, mayLink) != 0) return -1;
  if (known) SetTimesByName(dirFd, to, keep ? *keep : TimesOf(before));
  return 0;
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

// A fast hash of a file's whole bytes, the same in every build: a note that
// outlasts the program's update still knows the files it names. Four lanes
// of 64-bit multiply-rotate rounds, then the tail a byte at a time.
uint64_t HashOf(const void* data, size_t size) {
  constexpr uint64_t kP1 = 0x9E3779B185EBCA87ull, kP2 = 0xC2B2AE3D27D4EB4Full, kP3 = 0x165667B19E3779F9ull;
  const auto rotl = [](uint64_t v, int by) { return (v << by) | (v >> (64 - by)); };
  const auto round = [&](uint64_t acc, uint64_t word) { return rotl(acc + word * kP2, 31) * kP1; };
  const auto* p = static_cast<const unsigned char*>(data);
  uint64_t lane[4] = {kP1 + kP2, kP2, 0, 0 - kP1};
  size_t at = 0;
  for (; at + 32 <= size; at += 32)
    for (size_t i = 0; i < 4; ++i) {
      uint64_t word;
      std::memcpy(&word, p + at + 8 * i, 8);
      lane[i] = round(lane[i], word);
    }
  uint64_t h = uint64_t(size) * kP3;
  for (const uint64_t l : lane) h = (h ^ round(0, l)) * kP1 + kP3;
  for (; at < size; ++at) h = rotl((h ^ p[at]) * kP1, 11) * kP2;
  h ^= h >> 33;
  h *= kP2;
  h ^= h >> 29;
  h *= kP3;
  return h ^ (h >> 32);
}

uint64_t HashOf(const std::string& bytes) { return HashOf(bytes.data(), bytes.size()); }

// A folder that belongs to this process's user: a look through links, as
// the user's own settings name it.
bool OwnFolder(const std::string& path) {
  struct stat st {};
  return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid();
}

// The folder where replacements note what they name and take the user's one
// lock: $XDG_STATE_HOME/duplexion/replacements, else the home folder's
// .local/state/..., so that a note outlasts a restart of the machine. Only
// a state or home folder of this process's user is taken: one run as
// another user (root with the user's environment) takes its own user's home
// and makes nothing the user could not remove. A handle, or -1 with why: it
// must be a folder of this user that nobody else may write. With create,
// what is missing of it is made below the state or home folder; without, a
// missing one is none (ENOENT).
int OpenNotesFolder(std::string& path, std::string& why, bool create) {
  const auto absolute = [](const char* v) { return v && v[0] == '/' ? std::string(v) : std::string(); };
  const std::string state = absolute(std::getenv("XDG_STATE_HOME"));
  // Where the making of missing folders starts: the state folder, or the
  // one above it while it is missing.
  struct stat st {};
  const bool missing = !state.empty() && ::lstat(state.c_str(), &st) != 0 && errno == ENOENT;
  std::string base = OwnFolder(state)                              ? state
                     : missing && OwnFolder(ExtractFileDir(state)) ? ExtractFileDir(state)
                                                                   : "";
  if (!base.empty()) {
    path = state + "/duplexion/replacements";
  } else {
    std::string home = absolute(std::getenv("HOME"));
    if (!OwnFolder(home)) {
      const struct passwd* user = ::getpwuid(::geteuid());
      home = user ? absolute(user->pw_dir) : std::string();
    }
    if (!OwnFolder(home)) {
      why = PlatformText(kNoOwnFolder);
      errno = ENOENT;
      return -1;
    }
    base = home;
    path = home + "/.local/state/duplexion/replacements";
  }
  if (create) {
    for (size_t at = path.find('/', base.size() + 1); at != std::string::npos; at = path.find('/', at + 1))
      (void)::mkdir(path.substr(0, at).c_str(), 0700);
    (void)::mkdir(path.c_str(), 0700);
  }
  int fd;
  do fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  while (fd < 0 && errno == EINTR);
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

// The kernel's flag for the mount number no other mount ever had; headers
// older than the kernel may lack it.
#ifdef STATX_MNT_ID_UNIQUE
constexpr unsigned kMountIdUnique = STATX_MNT_ID_UNIQUE;
#else
constexpr unsigned kMountIdUnique = 0x4000U;
#endif

// The mount an open folder is on, by the number the kernel never gives two
// mounts (Linux 6.8 on); 0 where it cannot tell.
uint64_t MountOf(int fd) {
  struct statx stx {};
  if (::statx(fd, "", AT_EMPTY_PATH | AT_STATX_DONT_SYNC, kMountIdUnique, &stx) != 0) return 0;
  return (stx.stx_mask & kMountIdUnique) != 0 ? uint64_t(stx.stx_mnt_id) : 0;
}

// The boot the mount numbers count in: they start anew at each, so a card
// mounted after a restart may get the number another mount had before it.
// Empty where the kernel does not say.
const std::string& ThisBoot() {
  static const std::string boot = [] {
    std::string id;
    const THandle f{::open("/proc/sys/kernel/random/boot_id", O_RDONLY | O_CLOEXEC)};
    char b[64];
    const ssize_t n = f.fd >= 0 ? ::read(f.fd, b, sizeof b) : -1;
    if (n > 0) id.assign(b, size_t(n));
    while (!id.empty() && (id.back() == '\n' || id.back() == ' ')) id.pop_back();
    return id;
  }();
  return boot;
}

// A folder by the whole path a note gives it, no link followed on the way:
// a link put in its place since leads nowhere.
int OpenNotedFolder(const std::string& path) {
  struct open_how how {};
  how.flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
  how.resolve = RESOLVE_NO_SYMLINKS;
  long fd;
  do fd = ::syscall(SYS_openat2, AT_FDCWD, path.c_str(), &how, sizeof how);
  while (fd < 0 && errno == EINTR);
  if (fd < 0 && errno == ENOSYS) fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  return int(fd);
}

// What a replacement notes before it names anything: its folder, which name
// it replaces, the hidden names it gives the new file and (where it cannot
// swap) the old one, the new file by its size and bytes and, once it
// exists, as the file it is, whether it took the name, and the old one as
// it was read, down to a hash of its bytes once they are known. A card
// mounted again numbers its files anew: its hidden files are known by their
// random names, sizes and bytes, wherever they turn up. The folder itself,
// by device and inode and the mount it was on, tells whether a folder at
// its path or elsewhere is it, moved; on that very mount only, as another
// card in the same reader can have the same path and numbers.
struct TNote {
  std::string Folder, Name, New, Aside;
  bool FolderKnown = false;
  uint64_t FolderDevice = 0, FolderInode = 0;
  // The mount the folder was on, never the same for two mounts of one boot,
  // and that boot; 0 and empty unknown.
  uint64_t FolderMount = 0;
  std::string FolderBoot;
  bool NewKnown = false, RenamedIn = false;
  uint64_t NewDevice = 0, NewInode = 0;
  int64_t NewSize = 0;
  uint64_t NewHash = 0;
  uint64_t Device = 0, Inode = 0, Links = 0, Mode = 0, Owner = 0, Group = 0;
  int64_t Size = 0;
  bool HashKnown = false;
  uint64_t Hash = 0;
  // The old file's write time, which a rename moves on some file systems
  // (FAT over FUSE): it is set again on the old file put back. Seconds of -1
  // unknown.
  int64_t WrittenSeconds = -1;
  int64_t WrittenNanoseconds = 0;
};

// Notes of the versions before lack the old file's write time, older ones the
// boot the mount was numbered in, older ones the folder's mount, and the
// oldest its device and inode too.
constexpr std::string_view kNoteMagic = "duplexion-replacement-6", kNoteMagic5 = "duplexion-replacement-5",
                           kNoteMagic4 = "duplexion-replacement-4", kNoteMagic3 = "duplexion-replacement-3",
                           kNoteMagic2 = "duplexion-replacement-2";
constexpr size_t kNoteFields = 26, kNoteFields5 = 24, kNoteFields4 = 23, kNoteFields3 = 22, kNoteFields2 = 20;

std::string NoteText(const TNote& n) {
  std::string out(kNoteMagic);
  const auto add = [&](const std::string& field) { out += '\0' + field; };
  const auto num = [&](auto v) { add(std::to_string(v)); };
  for (const std::string* name : {&n.Folder, &n.Name, &n.New, &n.Aside}) add(*name);
  num(int(n.NewKnown));
  num(int(n.RenamedIn));
  num(n.NewDevice);
  num(n.NewInode);
  num(n.NewSize);
  num(n.NewHash);
  for (const uint64_t v : {n.Device, n.Inode, n.Links, n.Mode, n.Owner, n.Group}) num(v);
  num(n.Size);
  num(int(n.HashKnown));
  num(n.Hash);
  num(n.FolderDevice);
  num(n.FolderInode);
  num(n.FolderMount);
  num(n.WrittenSeconds);
  num(n.WrittenNanoseconds);
  add(n.FolderBoot);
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
  const bool v2 = f.size() == kNoteFields2 && f[0] == kNoteMagic2, v3 = f.size() == kNoteFields3 && f[0] == kNoteMagic3;
  const bool v4 = f.size() == kNoteFields4 && f[0] == kNoteMagic4, v5 = f.size() == kNoteFields5 && f[0] == kNoteMagic5;
  if (!v2 && !v3 && !v4 && !v5 && (f.size() != kNoteFields || f[0] != kNoteMagic)) return false;
  try {
    size_t i = 1;
    for (std::string* name : {&n.Folder, &n.Name, &n.New, &n.Aside}) *name = f[i++];
    n.NewKnown = std::stoull(f[i++]) != 0;
    n.RenamedIn = std::stoull(f[i++]) != 0;
    n.NewDevice = std::stoull(f[i++]);
    n.NewInode = std::stoull(f[i++]);
    n.NewSize = std::stoll(f[i++]);
    n.NewHash = std::stoull(f[i++]);
    for (uint64_t* v : {&n.Device, &n.Inode, &n.Links, &n.Mode, &n.Owner, &n.Group}) *v = std::stoull(f[i++]);
    n.Size = std::stoll(f[i++]);
    n.HashKnown = std::stoull(f[i++]) != 0;
    n.Hash = std::stoull(f[i++]);
    n.FolderKnown = !v2;
    if (!v2) {
      n.FolderDevice = std::stoull(f[i++]);
      n.FolderInode = std::stoull(f[i++]);
    }
    if (!v2 && !v3) n.FolderMount = std::stoull(f[i++]);
    if (!v2 && !v3 && !v4 && !v5) {
      n.WrittenSeconds = std::stoll(f[i++]);
      n.WrittenNanoseconds = std::stoll(f[i++]);
      if (n.WrittenNanoseconds < 0 || n.WrittenNanoseconds > 999999999) return false;
    }
    if (!v2 && !v3 && !v4) n.FolderBoot = f[i++];
  } catch (const std::exception&) {
    return false;
  }
  // A whole folder, a name of that folder, and hidden names of the form a
  // replacement gives beside it only: a note never leads elsewhere, nor to
  // a visible file or another program's.
  if (!n.Folder.starts_with('/') || n.Name.empty() || n.Name == "." || n.Name == ".." ||
      n.Name.find('/') != std::string::npos)
    return false;
  return IsTemporaryName(n.New, n.Name, false) && (n.Aside.empty() || IsTemporaryName(n.Aside, n.Name, true));
}

constexpr std::string_view kNoteEnd = ".note", kPartEnd = ".part";
// The user's one lock of all replacements, beside the notes.
constexpr char kLockName[] = "lock";
// A note whose folder cannot be reached (a card taken out) waits this long
// for it to come back.
constexpr int64_t kNoteKeptSeconds = 90 * 24 * 3600;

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

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// What a name of the folder holds, no link followed: a regular file opened
// to read (no FIFO waited for), or nothing.
struct TLook {
  THandle file{-1};
  struct stat st {};
  bool there = false;  // the name holds anything at all
};

void Look(int dirFd, const std::string& name, TLook& look) {
  look.there = !name.empty() && ::fstatat(dirFd, name.c_str(), &look.st, AT_SYMLINK_NOFOLLOW) == 0;
  if (!look.there || !S_ISREG(look.st.st_mode)) return;
  look.file.fd = OpenToRead(dirFd, name.c_str());
  if (look.file.fd >= 0 && (::fstat(look.file.fd, &look.st) != 0 || !S_ISREG(look.st.st_mode))) {
    ::close(look.file.fd);
    look.file.fd = -1;
  }
}

bool HoldsHash(const TLook& look, int64_t size, uint64_t hash) {
  std::string bytes;
  return look.file.fd >= 0 && int64_t(look.st.st_size) == size && ReadWhole(look.file.fd, bytes) &&
         HashOf(bytes) == hash;
}

// The old file as the note has it: as many links, owner and size, and
// bytes; neither its device and inode, which a card mounted again numbers
// anew, nor its write time, which a rename moves on some file systems.
bool HoldsOld(const TLook& look, const TNote& n) {
  return n.HashKnown && look.file.fd >= 0 && uint64_t(look.st.st_nlink) == n.Links &&
         uint64_t(look.st.st_uid) == n.Owner && HoldsHash(look, n.Size, n.Hash);
}

// The old file changed since by a program of its owner: no longer the file
// as read, still the picture.
bool ChangedOld(const TLook& look, const TNote& n) {
  return look.file.fd >= 0 && uint64_t(look.st.st_nlink) == n.Links && uint64_t(look.st.st_uid) == n.Owner;
}

// The new file: whole (its size and bytes), or the very file noted, or,
// under its own name and noted before it was made, still empty and the
// user's. links: its names, one more where the name holds it too.
bool HoldsNew(const TLook& look, const TNote& n, nlink_t links, bool ownName) {
  if (look.file.fd < 0 || look.st.st_nlink != links) return false;
  const uid_t owner = look.st.st_uid;
  if (owner != ::geteuid() && uint64_t(owner) != n.Owner) return false;
  if (n.NewKnown && uint64_t(look.st.st_dev) == n.NewDevice && uint64_t(look.st.st_ino) == n.NewInode) return true;
  if (ownName && !n.NewKnown && look.st.st_size == 0 && owner == ::geteuid()) return true;
  return HoldsHash(look, n.NewSize, n.NewHash);
}

// The new file whole, by its bytes alone, with links names: a file of the
// user's or of the old file's owner, whose number is no proof where the
// folder may be a copy or a card mounted again.
bool HoldsWholeNew(const TLook& look, const TNote& n, nlink_t links) {
  if (look.file.fd < 0 || look.st.st_nlink != links) return false;
  const uid_t owner = look.st.st_uid;
  return (owner == ::geteuid() || uint64_t(owner) == n.Owner) && HoldsHash(look, n.NewSize, n.NewHash);
}

// What a process killed while writing the new file left under its hidden
// name, numbered anew or not: a regular file of the user's (or of the old
// file's owner, whom it was given to) with one link and no more bytes than
// the new file has. Never the user's picture: that has another name.
bool HoldsPartOfNew(const TLook& look, const TNote& n) {
  const uid_t owner = look.st.st_uid;
  return look.file.fd >= 0 && look.st.st_nlink == 1 && (owner == ::geteuid() || uint64_t(owner) == n.Owner) &&
         int64_t(look.st.st_size) <= n.NewSize;
}

// Moves a hidden file of a folder to a free visible name beside name, as
// kept makes it (numbered from 1 while taken), keeping the times of keep (or,
// without, its own); the name given, or empty where there is none (no kept,
// or none free).
std::string KeepVisible(int dirFd, const std::string& hidden, const std::string& name, const TKeptNameProc& kept,
                        const TKeptTimes* keep) {
  if (!kept) return {};
  for (int32_t number = 1; number <= 100; ++number) {
    std::string visible = kept(name, number);
    if (visible.empty() || visible.find('/') != std::string::npos) return {};
    if (RenameKeepingTimes(dirFd, hidden.c_str(), visible.c_str(), true, keep) == 0) return visible;
    if (errno != EEXIST) return {};
  }
  return {};
}

// What a killed replacement left, settled by its note; only names the note
// gives are touched. The old file moved aside goes back under its free name
// unless the new one had taken it; it goes where the name holds the new
// file, or is free since the new one took it (the user removed or renamed
// the picture, which does not come back); so does the old file the
// exchange swapped out. The new file goes wherever it is the one noted.
//
// On the mount the replacement was made on, in its own folder (own), a file
// is known as the note's by more than its bytes: an old file changed since
// by a program of its owner is kept under a visible name beside it (kept),
// never removed, and what a process killed while writing the new file left
// (a file of the user's under its hidden name with one link and at most its
// size) goes. Anywhere else (the card mounted again, a copy of the folder,
// another card whose folder has the same path, device and inode, or holds
// names of the same form) bytes alone prove a file the replacement's: the
// old file by its size and hash, the new one by its hash, and a part of the
// new one only beside the old one so proved, hidden or under its name.
// Anything else stays as it is. True while the old file, so proved, is
// still hidden there: the folder could not be written.
bool Settle(int dirFd, const TNote& n, const TKeptNameProc& kept, bool own) {
  TLook name, made;
  Look(dirFd, n.Name, name);
  Look(dirFd, n.New, made);
  // Renamed in through a second name, the name holds the new file too.
  const bool nameIsMade = name.there && made.there && SameFile(name.st, made.st);
  const auto holdsNew = [&](const TLook& look, nlink_t links, bool ownName) {
    return own ? HoldsNew(look, n, links, ownName) : HoldsWholeNew(look, n, links);
  };
  const bool newThere = holdsNew(made, nameIsMade ? 2 : 1, true);
  const bool nameHoldsNew = nameIsMade ? newThere : name.there && holdsNew(name, 1, false);
  // A file of the note's with the old file's write time as it was read,
  // which a rename moves on some file systems (FAT over FUSE): the old file
  // as it was, and the new one whole, which took that time.
  const auto notedTimes = [&](const TLook& look) {
    TKeptTimes keep = TimesOf(look.st);
    if (n.WrittenSeconds >= 0) keep.Times[1] = {time_t(n.WrittenSeconds), long(n.WrittenNanoseconds)};
    return keep;
  };
  // Whether the old file stays hidden. Put back or kept visible, it keeps
  // its write time: as it was read, or, changed since, as it is.
  const auto settleOld = [&](const std::string& hidden, const TLook& old, bool mayPutBack) {
    const bool same = HoldsOld(old, n);
    if (!same && (!own || !ChangedOld(old, n))) return false;
    const TKeptTimes keep = same ? notedTimes(old) : TimesOf(old.st);
    if (!name.there && mayPutBack) {
      if (RenameKeepingTimes(dirFd, hidden.c_str(), n.Name.c_str(), true, &keep) == 0) return false;
      return KeepVisible(dirFd, hidden, n.Name, kept, &keep).empty();
    }
    if (same && (nameHoldsNew || !name.there)) {
      (void)::unlinkat(dirFd, hidden.c_str(), 0);
      // The new file that took the name, whole by its bytes, keeps the time
      // its rename in moved on.
      if (nameHoldsNew && HoldsHash(name, n.NewSize, n.NewHash))
        SetTimesByName(dirFd, n.Name.c_str(), notedTimes(name));
      return false;
    }
    return KeepVisible(dirFd, hidden, n.Name, kept, &keep).empty();
  };
  // Only once the old bytes were read and noted can the exchange have
  // swapped the old file out under the new one's name; the very file noted
  // counts only in its own folder, where its number means it.
  if (!newThere && made.file.fd >= 0 && n.HashKnown &&
      ((own && uint64_t(made.st.st_dev) == n.Device && uint64_t(made.st.st_ino) == n.Inode) || HoldsOld(made, n)))
    return settleOld(n.New, made, false);
  TLook aside;
  Look(dirFd, n.Aside, aside);
  // The picture under its name as it was read: the turn was killed before
  // it moved the picture, and what its hidden name holds is what it wrote.
  const bool oldProved = HoldsOld(aside, n) || (name.there && !nameIsMade && HoldsOld(name, n));
  const bool waits = aside.there && settleOld(n.Aside, aside, !n.RenamedIn);
  const bool partOfNew = !nameIsMade && HoldsPartOfNew(made, n) && (own || oldProved);
  if (newThere || partOfNew) (void)::unlinkat(dirFd, n.New.c_str(), 0);
  return waits;
}

// Whether a hidden name the note gives holds a file in the folder that may
// be the replacement's own and left to settle: a regular file of the user's
// or of the old file's owner. A link, a FIFO or another user's file there
// is none of the replacement's, and stays as it is.
bool Stands(int dirFd, const TNote& n) {
  struct stat st {};
  for (const std::string* name : {&n.New, &n.Aside})
    if (!name->empty() && ::fstatat(dirFd, name->c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode) &&
        (st.st_uid == ::geteuid() || uint64_t(st.st_uid) == n.Owner))
      return true;
  return false;
}

// Every note of the user's, each settled in its folder and in here (a
// folder opened or turned in, -1 for none) where its hidden names stand
// there. Beyond what bytes prove, a note acts only in its own folder on the
// mount it was made on: the folder as noted (its device and inode) at its
// path or moved there. That mount's number is never given to another in
// the same boot, and the note says which boot it was, so a card mounted
// again, another card in its place with a folder of the same path, device
// and inode, and a copy elsewhere are settled only by what the bytes prove,
// and never end the note: the card itself may still come back
// to be settled, for a while. A note goes once its own folder is settled
// and nothing it names is left there. The names of the pictures whose old
// files stay hidden in here (it cannot be written) go to waiting. The
// halves of notes go.
void SettleAll(int privFd, const TKeptNameProc& kept, int here, std::vector<std::string>* waiting) {
  std::vector<std::string> notes, parts;
  const int listed = ::openat(privFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (DIR* dir = listed >= 0 ? ::fdopendir(listed) : nullptr) {
    while (const struct dirent* e = ::readdir(dir)) {
      const std::string name = e->d_name;
      if (name.ends_with(kNoteEnd)) notes.push_back(name);
      if (name.ends_with(kPartEnd)) parts.push_back(name);
    }
    ::closedir(dir);
  } else if (listed >= 0) {
    ::close(listed);
  }
  struct stat hereAt {};
  const bool hereKnown = here >= 0 && ::fstat(here, &hereAt) == 0;
  const uint64_t hereMount = hereKnown && !notes.empty() ? MountOf(here) : 0;
  for (const std::string& name : notes) {
    const THandle f{::openat(privFd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC)};
    struct stat st {};
    std::string text;
    TNote note;
    if (f.fd >= 0 && ::fstat(f.fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() &&
        ReadWhole(f.fd, text) && ParseNote(text, note)) {
      const THandle folder{OpenNotedFolder(note.Folder)};
      struct stat at {};
      const bool reached = folder.fd >= 0 && ::fstat(folder.fd, &at) == 0;
      const bool atHere = reached && hereKnown && SameFile(at, hereAt);
      bool ownSettled = false, ownLeft = false;
      const auto settleIn = [&](int dirFd, const struct stat& dir, bool isHere) {
        // Where the kernel gives no mount's number, no folder counts as the
        // one noted: numbers alone prove nothing.
        const uint64_t mount = isHere ? hereMount : MountOf(dirFd);
        const bool own = note.FolderKnown && note.FolderMount != 0 && mount == note.FolderMount &&
                         !note.FolderBoot.empty() && note.FolderBoot == ThisBoot() &&
                         uint64_t(dir.st_dev) == note.FolderDevice && uint64_t(dir.st_ino) == note.FolderInode;
        const bool stands = Stands(dirFd, note);
        const bool waits = stands && Settle(dirFd, note, kept, own);
        if (waits && isHere && waiting && std::find(waiting->begin(), waiting->end(), note.Name) == waiting->end())
          waiting->push_back(note.Name);
        if (!own) return;
        ownSettled = true;
        ownLeft = ownLeft || (stands && Stands(dirFd, note));
      };
      if (reached) settleIn(folder.fd, at, atHere);
      if (hereKnown && !atHere) settleIn(here, hereAt, true);
      if (!(ownSettled && !ownLeft) && ::time(nullptr) - st.st_mtim.tv_sec < kNoteKeptSeconds) continue;
    }
    (void)::unlinkat(privFd, name.c_str(), 0);
  }
  for (const std::string& name : parts) (void)::unlinkat(privFd, name.c_str(), 0);
  if (waiting) std::sort(waiting->begin(), waiting->end());
}

// Takes the user's lock of all replacements: exclusively, once and without
// waiting, to settle what killed ones left; else, or after that, shared,
// tried for a second at most. False when it cannot be had.
bool LockAndSettle(int lockFd, int privFd, const TKeptNameProc& kept, bool settleOnly, int here,
                   std::vector<std::string>* waiting = nullptr) {
  if (::flock(lockFd, LOCK_EX | LOCK_NB) == 0) {
    SettleAll(privFd, kept, here, waiting);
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

// The user's lock, in the notes' folder; -1 with errno.
int OpenLock(int privFd) {
  int fd;
  do fd = ::openat(privFd, kLockName, O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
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

[[noreturn]] void Fail(const std::string& shown, const std::string& why, bool byAnother = false, bool heldUp = false) {
  const bool another = byAnother || why == PlatformText(platformtext::SFileReplacedMeanwhile) ||
                       why == PlatformText(platformtext::SFileChangedMeanwhile);
  throw EFileNotReplaced(Format(PlatformText(platformtext::SFWriteError), shown, why), why, another, heldUp);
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
                         const std::string* expectedBytes, const TKeptNameProc& kept) {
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

  // The lock and the notes are the user's own: no other user can hold a
  // replacement up, nor make one take a file of theirs for a leftover.
  std::string privPath, why;
  const THandle priv{OpenNotesFolder(privPath, why, true)};
  if (priv.fd < 0) Fail(shown, why);
  const THandle lock{OpenLock(priv.fd)};
  if (lock.fd < 0) Fail(shown, Format(PlatformText(kOwnFolderUnusable), privPath, SysErrorMessage(errno)));
  if (!LockAndSettle(lock.fd, priv.fd, kept, false, dirFd)) Fail(shown, PlatformText(kFolderBusy), false, true);

  TNote note;
  note.Folder = folder;
  struct stat folderAt {};
  if (::fstat(dirFd, &folderAt) == 0) {
    note.FolderKnown = true;
    note.FolderDevice = uint64_t(folderAt.st_dev);
    note.FolderInode = uint64_t(folderAt.st_ino);
  }
  note.FolderMount = MountOf(dirFd);
  note.FolderBoot = ThisBoot();
  note.NewSize = int64_t(size);
  note.NewHash = HashOf(data, size);
  note.Name = base;
  note.Device = uint64_t(old.st_dev);
  note.Inode = uint64_t(old.st_ino);
  note.Links = uint64_t(old.st_nlink);
  note.Mode = uint64_t(old.st_mode);
  note.Owner = uint64_t(old.st_uid);
  note.Group = uint64_t(old.st_gid);
  note.Size = int64_t(old.st_size);
  note.WrittenSeconds = int64_t(old.st_mtim.tv_sec);
  note.WrittenNanoseconds = int64_t(old.st_mtim.tv_nsec);
  const std::string noteName = RandomTag() + RandomTag() + std::string(kNoteEnd);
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
  // file (a read by another than its owner takes a new access time, which
  // the new file does not take: it gets the times stated before).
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
    // Noted before it exists, and as what it is once it does; the old bytes'
    // hash first, so that a part of the new file left beside the picture is
    // known as the turn's by the picture's bytes on any mount.
    readOld();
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
    // old file beside it, which that program may not have meant to replace,
    // under a name the user sees where the caller gives one; the reason
    // says where it is. Named again, it keeps its times: those it was read
    // with (asRead), where the move aside may have moved them on, else its
    // own.
    const TKeptTimes asRead = TimesOf(old);
    const auto keptAside = [&](const TKeptTimes* keep) {
      const std::string visible = KeepVisible(dirFd, aside, base, kept, keep);
      fail(Format(PlatformText(kKeptAside), visible.empty() ? aside : visible), true);
    };
    // Put back under its name, unless another program put a file there meanwhile.
    const auto putBack = [&](const std::string& reason, const TKeptTimes* keep) {
      if (RenameKeepingTimes(dirFd, aside.c_str(), base.c_str(), true, keep) != 0 && errno == EEXIST) keptAside(keep);
      fail(reason);
    };
    // The name stays free for as short as can be: the new file is renamed
    // in right away, once the file moved is known to be the one read, and
    // the old one compared only then, the turn undone on a difference.
    struct stat moved {};
    if (::fstatat(dirFd, aside.c_str(), &moved, AT_SYMLINK_NOFOLLOW) != 0 || moved.st_dev != was.version.Device ||
        moved.st_ino != was.version.Inode)
      putBack(PlatformText(platformtext::SFileReplacedMeanwhile), nullptr);
    if (RenameToFree(dirFd, temporary.c_str(), base.c_str(), true) != 0) {
      const int err = errno;
      if (err == EEXIST) keptAside(&asRead);
      putBack(Because(kNewFileNotNamed, err), &asRead);
    }
    // Named now: no failure below takes its name away but the undo's own.
    const std::string renamed = std::exchange(temporary, std::string());
    note.RenamedIn = true;
    (void)WriteNote(priv.fd, noteName, note);
    if (FileReplaceStepDone) FileReplaceStepDone(TFileReplaceStep::RenamedIn);
    if (const std::string reason = PushedOutDiffers(dirFd, aside, was, true); !reason.empty()) {
      // Taken back out while the name holds the new file: one that yet
      // another program put there since keeps it, and the old one is named.
      struct stat mine {};
      struct stat there {};
      if (::fstat(fd, &mine) != 0 || ::fstatat(dirFd, base.c_str(), &there, AT_SYMLINK_NOFOLLOW) != 0 ||
          !SameFile(mine, there))
        keptAside(nullptr);
      note.RenamedIn = false;
      if (!WriteNote(priv.fd, noteName, note) || RenameToFree(dirFd, base.c_str(), renamed.c_str(), false) != 0)
        keptAside(nullptr);
      temporary = renamed;
      putBack(reason, nullptr);
    }
    if (FileReplaceStepDone) FileReplaceStepDone(TFileReplaceStep::FoundAsRead);
    // The times once more, which the rename may have moved on.
    struct stat mine {};
    if (::fstat(fd, &mine) == 0)
      SetTimesByName(dirFd, base.c_str(), {mine.st_dev, mine.st_ino, {old.st_atim, old.st_mtim}});
    (void)::unlinkat(dirFd, aside.c_str(), 0);
    if (FileReplaceStepDone) FileReplaceStepDone(TFileReplaceStep::AsideRemoved);
  }
  ::close(fd);
  // The name's change reaches the disk too. The file is replaced whatever
  // this answers: a crash before it is through leaves the old file or the
  // new one, both whole, so there is nothing left to undo or report.
  (void)SyncNoIntr(dirFd);
}

void ClearReplaceLeftovers(const TKeptNameProc& kept, const std::string& folder, std::vector<std::string>* waiting) {
  if (waiting) waiting->clear();
  // A look makes nothing of its own: where no replacement ever ran there is
  // no notes' folder, and nothing to settle.
  std::string path, why;
  const THandle priv{OpenNotesFolder(path, why, false)};
  if (priv.fd < 0) return;
  const THandle lock{OpenLock(priv.fd)};
  if (lock.fd < 0) return;
  int here = -1;
  if (!folder.empty()) {
    do here = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    while (here < 0 && errno == EINTR);
  }
  const THandle hereCloser{here};
  (void)LockAndSettle(lock.fd, priv.fd, kept, true, here, waiting);
}
