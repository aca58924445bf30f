// What the tests of file replacement share: where the notes go, what a
// folder and a file show, and stand-ins for the file systems that cannot
// swap two names.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/classes/fileinplace.h"
#include "platform/rtl/scopeexit.h"
#include "tests/support/testsupport.h"

namespace fileinplacetest {

namespace fs = std::filesystem;
using testsupport::ShellQuote;

// Where the replacements note what they name.
inline fs::path Notes() {
  const char* state = std::getenv("XDG_STATE_HOME");
  return fs::path(state ? state : "/nonexistent") / "duplexion" / "replacements";
}

// What stat says of a file that a replacement keeps: its permissions, owner,
// group, and access and write times to the nanosecond.
inline std::string Kept(const fs::path& p) {
  return testsupport::RunCommand("stat -c '%a %u %g %x %y' " + ShellQuote(p.string()));
}

inline std::string Inode(const fs::path& p) { return testsupport::RunCommand("stat -c %i " + ShellQuote(p.string())); }

// The folder's entries by name.
inline std::vector<std::string> Entries(const fs::path& dir) {
  std::vector<std::string> out;
  for (const auto& e : fs::directory_iterator(dir)) out.push_back(e.path().filename().string());
  std::sort(out.begin(), out.end());
  return out;
}

inline void Age(const fs::path& file) {
  const std::string f = ShellQuote(file.string());
  ASSERT_TRUE(testsupport::RunSucceeds("touch -m -d '2001-02-03 04:05:06.123456789' " + f +
                                       " && touch -a -d '2002-03-04 05:06:07.987654321' " + f));
}

// How a kind of file system answers the calls that differ between them, as
// measured on each: the swap of two names, a rename only to a free name,
// unnamed files and second names. Where a refusal is given, the seam
// answers with it; else the real call runs.
struct FileSystemKind {
  const char* name;
  int exchange, noReplace, unnamed, link;  // errno of a refusal; 0: made
};
// exfat-fuse and fusefat (and sshfs, ntfs-3g): the daemon has no rename with
// flags, which the kernel turns into EINVAL, and no second names; the
// kernel's exFAT and NTFS drivers rename only to a free name; NFS and SMB
// can link but take no rename flags.
inline const FileSystemKind kFuseLike{"FUSE-like", EINVAL, EINVAL, EOPNOTSUPP, EPERM};
inline const FileSystemKind kFuseNoSys{"FUSE-like, unnamed files ENOSYS", EINVAL, EINVAL, ENOSYS, EPERM};
inline const FileSystemKind kExfatLike{"exFAT-like", EINVAL, 0, EOPNOTSUPP, EPERM};
inline const FileSystemKind kNfsLike{"NFS-like", EINVAL, EINVAL, EOPNOTSUPP, 0};

// Puts the seams of a kind in place for as long as it lives.
class AsOn {
public:
  explicit AsOn(const FileSystemKind& kind)
      : exchange_(FileReplaceExchanger, &Exchange),
        rename_(FileReplaceRenamer, &Rename),
        unnamed_(FileReplaceUnnamedOpener, &Unnamed),
        link_(FileReplaceLinker, &Link) {
    now = kind;
  }
  static inline FileSystemKind now{};

private:
  static int Refuse(int err) {
    errno = err;
    return -1;
  }
  static int Exchange(int folder, const char* from, const char* to) {
    return now.exchange ? Refuse(now.exchange) : FileExchangeNames(folder, from, to);
  }
  static int Rename(int folder, const char* from, const char* to, bool noReplace) {
    return noReplace && now.noReplace ? Refuse(now.noReplace) : FileRenameNames(folder, from, to, noReplace);
  }
  static int Unnamed(int folder) { return now.unnamed ? Refuse(now.unnamed) : FileOpenUnnamed(folder); }
  static int Link(int fromFolder, const char* from, int toFolder, const char* to, int flags) {
    return now.link ? Refuse(now.link) : FileLinkName(fromFolder, from, toFolder, to, flags);
  }
  TValueScope<TFileExchangeProc> exchange_;
  TValueScope<TFileRenameProc> rename_;
  TValueScope<TFileOpenUnnamedProc> unnamed_;
  TValueScope<TFileLinkProc> link_;
};

// A visible name for an old file kept beside its name, as a caller gives it.
inline std::string KeptName(const std::string& name, int32_t number) {
  return name + " (kept" + (number > 1 ? " " + std::to_string(number) : std::string()) + ")";
}

}  // namespace fileinplacetest
