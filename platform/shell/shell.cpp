// The base folders follow the XDG Base Directory standard, version 0.8.
#include "platform/shell/shell.h"

#include <pwd.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

#include "platform/rtl/sysutils.h"
#include "platform/rtl/text.h"

namespace {

std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v ? std::string(v) : std::string();
}

bool IsAsciiDigit(char32_t c) { return c >= U'0' && c <= U'9'; }

}  // namespace

int32_t NaturalCompare(std::string_view a, std::string_view b) {
  const std::u32string x = Utf8ToUtf32(a), y = Utf8ToUtf32(b);
  size_t i = 0, j = 0;
  while (i < x.size() && j < y.size()) {
    if (IsAsciiDigit(x[i]) && IsAsciiDigit(y[j])) {
      size_t ei = i, ej = j;
      while (ei < x.size() && IsAsciiDigit(x[ei])) ++ei;
      while (ej < y.size() && IsAsciiDigit(y[ej])) ++ej;
      // By value: leading zeros do not count, a longer run of significant digits is larger.
      while (i < ei && x[i] == U'0') ++i;
      while (j < ej && y[j] == U'0') ++j;
      if (ei - i != ej - j) return ei - i < ej - j ? -1 : 1;
      for (; i < ei; ++i, ++j)
        if (x[i] != y[j]) return x[i] < y[j] ? -1 : 1;
      i = ei;
      j = ej;
      continue;
    }
    const char32_t cx = CpLowerChar(x[i]), cy = CpLowerChar(y[j]);
    if (cx != cy) return cx < cy ? -1 : 1;
    ++i;
    ++j;
  }
  if (i < x.size()) return 1;
  if (j < y.size()) return -1;
  return 0;
}

std::string UserHomeDir() {
  std::string home = Env("HOME");
  if (home.empty()) {
    std::vector<char> buf(16384);
    passwd pw{};
    passwd* found = nullptr;
    if (getpwuid_r(getuid(), &pw, buf.data(), buf.size(), &found) == 0 && found && found->pw_dir)
      home = found->pw_dir;
  }
  while (home.size() > 1 && home.back() == '/') home.pop_back();
  return home;
}

bool IsOwnFolder(const std::string& path) {
  struct stat st {};
  return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid();
}

bool OwnedByAnotherUser(const std::string& path) {
  struct stat st {};
  return !path.empty() && ::stat(path.c_str(), &st) == 0 && st.st_uid != ::geteuid();
}

std::string OwnHomeDir() {
  const auto absolute = [](std::string dir) {
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    return !dir.empty() && dir.front() == '/' ? dir : std::string();
  };
  std::string home = absolute(Env("HOME"));
  if (IsOwnFolder(home)) return home;
  // A home that is not there is not stood in for: the program makes no
  // account folder, and keeps what it would have put there in memory.
  struct stat st {};
  if (!home.empty() && ::lstat(home.c_str(), &st) != 0 && errno == ENOENT) return {};
  std::vector<char> buf(16384);
  passwd pw{};
  passwd* found = nullptr;
  if (getpwuid_r(geteuid(), &pw, buf.data(), buf.size(), &found) != 0 || !found || !found->pw_dir) return {};
  home = absolute(found->pw_dir);
  return IsOwnFolder(home) ? home : std::string();
}

namespace {

// A folder the user may make things in: one of the user's own, or a missing
// one whose nearest folder that is there is the user's own, so that what is
// made below it is the user's too.
bool OwnOrBelowOwn(std::string dir) {
  struct stat st {};
  while (::stat(dir.c_str(), &st) != 0) {
    if (errno != ENOENT || dir.size() <= 1) return false;
    const size_t slash = dir.rfind('/');
    dir.resize(slash == 0 ? 1 : slash);
  }
  return S_ISDIR(st.st_mode) && st.st_uid == ::geteuid();
}

// XDG ignores relative values: they would depend on the current folder.
std::string XdgDir(const char* var, const char* fallback, bool own) {
  std::string dir = Env(var);
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  if (!dir.empty() && dir[0] == '/' && (!own || OwnOrBelowOwn(dir))) return dir;
  if (!own) return UserHomeDir() + fallback;
  const std::string home = OwnHomeDir();
  return home.empty() ? std::string() : home + fallback;
}

}  // namespace

std::string XdgConfigHome() { return XdgDir("XDG_CONFIG_HOME", "/.config", true); }
std::string XdgDataHome() { return XdgDir("XDG_DATA_HOME", "/.local/share", false); }

namespace {

// statfs f_type values (the kernel's magic numbers).
int32_t DriveTypeOfMagic(uint64_t magic) {
  switch (magic) {
    case 0xEF53:       // ext2, ext3, ext4
    case 0x58465342:   // xfs
    case 0x9123683E:   // btrfs
    case 0x794C7630:   // overlayfs
    case 0xF2F52010:   // f2fs
    case 0x3153464A:   // jfs
    case 0x52654973:   // reiserfs
    case 0x2FC12FC1:   // zfs
    case 0xCA451A4E:   // bcachefs
    case 0x3434:       // nilfs2
    case 0xF15F:       // ecryptfs
    case 0x73717368:   // squashfs
    case 0x482B:       // hfsplus
      return DRIVE_FIXED;
    case 0x6969:       // nfs
    case 0x517B:       // smb
    case 0xFF534D42:   // cifs
    case 0xFE534D42:   // smb2
    case 0x73757245:   // coda
    case 0x5346414F:   // afs
    case 0x6B414653:   // kafs
    case 0x00C36400:   // ceph
    case 0x01021997:   // 9p
    case 0x65735546:   // fuse: sshfs and other network file systems among them
      return DRIVE_REMOTE;
    case 0x4D44:       // vfat, msdos
    case 0x2011BAB0:   // exfat
    case 0x5346544E:   // ntfs
    case 0x7366746E:   // ntfs3
      return DRIVE_REMOVABLE;
    case 0x9660:       // iso9660
    case 0x15013346:   // udf
      return DRIVE_CDROM;
    case 0x01021994:   // tmpfs
    case 0x858458F6:   // ramfs
      return DRIVE_RAMDISK;
    default:
      return DRIVE_UNKNOWN;
  }
}

}  // namespace

int32_t DriveTypeOfPath(const std::string& path) {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::path p = path.empty() ? fs::current_path(ec) : fs::absolute(fs::path(path), ec);
  if (ec) return DRIVE_NO_ROOT_DIR;
  p = p.lexically_normal();
  for (;;) {
    struct statfs st {};
    if (statfs(p.c_str(), &st) == 0) return DriveTypeOfMagic(uint64_t(uint32_t(st.f_type)));
    const fs::path parent = p.parent_path();
    if (parent == p || parent.empty()) return DRIVE_NO_ROOT_DIR;
    p = parent;
  }
}

bool IsDebuggerPresent() {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind("TracerPid:", 0) == 0) return StrToIntDef(Trim(line.substr(10)), 0) != 0;
  return false;
}

std::string ExecutablePath() {
  std::error_code ec;
  const auto p = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::string() : p.string();
}
