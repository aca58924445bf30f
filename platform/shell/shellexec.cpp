/*
 * Starts an external opener program for a file, folder or address, and runs copy, move, rename and
 * trash operations over lists of names. An open call that fails returns false and leaves its code
 * in a per-thread variable that ShellExecError reads, while a file operation returns its code
 * directly, 0 for success. Each source is checked for existence, given a destination where one is
 * needed, and handed to CopyItem, MoveItem or MoveToTrash. A move first tries RenameNoReplace and
 * turns to copy and remove only when the two paths lie on different file systems.
 */
#include "platform/shell/shellexec.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/rtl/sysutils.h"
#include "platform/shell/shellpaths.h"
#include "platform/shell/trash.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

constexpr uint32_t kFileNotFound = 2, kAccessDenied = 5, kInvalidParameter = 87, kNoAssociation = 1155,
                   kAlreadyExists = 183, kDestinationInSource = 0x71, kNotSameDevice = 17;

// One per thread, so a failure in another thread cannot overwrite it. Success does not clear it:
// it means something only right after a call that returned false.
thread_local uint32_t t_error = 0;

bool HasScheme(const std::string& s) {
  const size_t colon = s.find(':');
  if (colon == std::string::npos || colon < 2) return false;  // "C:" is no scheme
  for (size_t i = 0; i < colon; ++i) {
    const char c = s[i];
    if (!(std::isalnum(uint8_t(c)) || c == '+' || c == '-' || c == '.')) return false;
  }
  return std::isalpha(uint8_t(s[0]));
}

bool Exists(const std::string& p) {
  // lstat, not stat: a link whose target is gone still occupies its name, so it counts as existing
  // and can itself be moved or trashed.
  struct stat st {};
  return lstat(p.c_str(), &st) == 0;
}

uint32_t ErrorOf(const std::error_code& ec) {
  if (ec == std::errc::no_such_file_or_directory) return kFileNotFound;
  if (ec == std::errc::permission_denied || ec == std::errc::operation_not_permitted) return kAccessDenied;
  if (ec == std::errc::file_exists) return kAlreadyExists;
  if (ec == std::errc::cross_device_link) return kNotSameDevice;
  return kInvalidParameter;
}

// Reads names laid end to end, each with its own NUL, up to an empty one: "a\0b\0\0" gives "a" and
// "b". The caller must supply that second closing NUL, or the loop reads past the buffer. Null
// gives an empty list.
std::vector<std::string> NameList(const char* p) {
  std::vector<std::string> out;
  if (!p) return out;
  while (*p) {
    out.emplace_back(p);
    p += out.back().size() + 1;
  }
  return out;
}

// "a.jpg" -> "a (2).jpg", the first free name in the folder.
std::string FreeName(const fs::path& wanted) {
  if (!Exists(wanted.string())) return wanted.string();
  const std::string stem = wanted.stem().string(), ext = wanted.extension().string();
  for (int n = 2; n < 10000; ++n) {
    const fs::path candidate = wanted.parent_path() / (stem + " (" + std::to_string(n) + ")" + ext);
    if (!Exists(candidate.string())) return candidate.string();
  }
  // All names up to (9999) are taken; callers must treat the empty result as no free name.
  return {};
}

// Compares text only, without resolving links. A path is inside itself, and the character after
// the prefix must be a slash, so "/a/bc" is not inside "/a/b"; an outer path that already ends in
// a slash, such as "/", needs no second one.
bool Inside(const fs::path& inner, const fs::path& outer) {
  const std::string i = inner.lexically_normal().string(), o = outer.lexically_normal().string();
  return i == o || (i.size() > o.size() && i.compare(0, o.size(), o) == 0 && (o.back() == '/' || i[o.size()] == '/'));
}

// Copies a file or a whole folder; links are copied as links, never followed.
uint32_t CopyItem(const fs::path& from, const fs::path& to) {
  std::error_code ec;
  const fs::file_status st = fs::symlink_status(from, ec);
  if (ec) return ErrorOf(ec);
  // Without this check a recursive copy would meet its own output while walking the source.
  if (fs::is_directory(st) && Inside(to, from)) return kDestinationInSource;
  if (fs::is_symlink(st)) fs::copy_symlink(from, to, ec);
  else if (fs::is_directory(st)) fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::copy_symlinks, ec);
  else fs::copy_file(from, to, fs::copy_options::none, ec);
  // The cleanup removes whatever stands at the destination, so callers must make sure that name is
  // free before the call.
  if (ec) {
    std::error_code ignore;
    if (!fs::is_symlink(st)) fs::remove_all(to, ignore);  // half a copy is no copy
    return ErrorOf(ec);
  }
  return 0;
}

uint32_t MoveItem(const fs::path& from, const fs::path& to) {
  std::error_code ec;
  if (fs::is_directory(fs::symlink_status(from, ec)) && Inside(to, from)) return kDestinationInSource;
  if (RenameNoReplace(from.string(), to.string())) return 0;
  // errno must be read before any other call can change it; RenameNoReplace sets it on its
  // fallback path too.
  ec = std::error_code(errno, std::generic_category());
  if (ec != std::errc::cross_device_link) return ErrorOf(ec);
  if (const uint32_t e = CopyItem(from, to)) return e;
  // The source goes only after a complete copy. If removing it fails, the copy stays and the error
  // is reported.
  fs::remove_all(from, ec);
  return ec ? ErrorOf(ec) : 0;
}

}  // namespace

// File systems without the kernel's no-replace rename get a check first.
bool RenameNoReplace(const std::string& from, const std::string& to) {
  if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  // Only these two mean that the no-replace flag is not supported. Other errors, a taken name or a
  // different file system among them, go back to the caller in errno.
  if (errno != EINVAL && errno != ENOSYS) return false;
  struct stat st {};
  if (lstat(to.c_str(), &st) == 0) {
    errno = EEXIST;
    return false;
  }
  return std::rename(from.c_str(), to.c_str()) == 0;
}

uint32_t ShellExecError() { return t_error; }

bool ShellExecuteExW(SHELLEXECUTEINFOW* info) {
  // Checked before anything is written to the structure, as a wrong size means its layout cannot
  // be relied on.
  if (!info || info->cbSize != sizeof(SHELLEXECUTEINFOW)) {
    t_error = kInvalidParameter;
    return false;
  }
  const auto fail = [&](intptr_t inst, uint32_t error) {
    info->hInstApp = inst;
    t_error = error;
    return false;
  };
  const std::string verb = info->lpVerb ? info->lpVerb : "";
  if (!verb.empty() && !SameText(verb, "open") && !SameText(verb, "explore")) return fail(SE_ERR_NOASSOC, kNoAssociation);
  std::string target;
  // An item list takes precedence over lpFile when the mask announces it.
  if ((info->fMask & SEE_MASK_IDLIST) && info->lpIDList) {
    const auto items = PidlItems(info->lpIDList);
    const auto path = items ? PathOfItems(*items) : std::nullopt;
    if (!path) return fail(SE_ERR_FNF, kFileNotFound);
    target = *path;
  } else if (info->lpFile && *info->lpFile) {
    target = info->lpFile;
  } else {
    return fail(SE_ERR_FNF, kFileNotFound);
  }
  // A target with a scheme is not looked up on disk; the opener decides what to do with it.
  if (!HasScheme(target) && !Exists(target)) return fail(SE_ERR_FNF, kFileNotFound);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (info->lpDirectory && DirectoryExists(info->lpDirectory))
    posix_spawn_file_actions_addchdir_np(&actions, info->lpDirectory);
  // A name starting with '-' must not read as an option of the opener.
  if (!HasScheme(target) && target[0] == '-') target = "./" + target;
  // DUPLEXION_OPENER names another opener, so that what would be opened can be watched.
  const char* opener = std::getenv("DUPLEXION_OPENER");
  std::string program = opener && *opener ? opener : "xdg-open";
  char* argv[] = {program.data(), target.data(), nullptr};
  pid_t pid = 0;
  // The target is passed as a single argument with no shell between, so spaces and quotes in it
  // need no escaping. The error comes back as the return value, not in errno.
  const int rc = posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return fail(SE_ERR_NOASSOC, kNoAssociation);
  // Reaped in the background, so no opener is left behind as a zombie.
  std::thread([pid] {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
  }).detach();
  info->hInstApp = 42;
  // The thread above collects this process, so callers cannot count on waitpid for its exit
  // status.
  info->hProcess = pid;
  return true;
}

int32_t SHFileOperationW(SHFILEOPSTRUCTW* op) {
  if (!op) return int32_t(kInvalidParameter);
  op->fAnyOperationsAborted = 0;
  const std::vector<std::string> from = NameList(op->pFrom), to = NameList(op->pTo);
  if (from.empty()) return int32_t(kInvalidParameter);
  const bool multi = op->fFlags & FOF_MULTIDESTFILES;
  const bool needsTarget = op->wFunc == FO_COPY || op->wFunc == FO_MOVE || op->wFunc == FO_RENAME;
  // Relies on the FO_ values being consecutive from FO_MOVE to FO_RENAME.
  if (op->wFunc < FO_MOVE || op->wFunc > FO_RENAME) return int32_t(kInvalidParameter);
  if (needsTarget && (to.empty() || (multi && to.size() != from.size()) ||
                      (op->wFunc == FO_RENAME && (from.size() != 1 || to.size() != 1))))
    return int32_t(kInvalidParameter);
  for (size_t i = 0; i < from.size(); ++i) {
    const std::string& source = from[i];
    uint32_t error = 0;
    if (!Exists(source)) {
      error = kFileNotFound;
    } else if (op->wFunc == FO_DELETE) {
      if (!MoveToTrash(source)) error = kAccessDenied;
    } else {
      // The destination: a name per source, an existing folder to go into, or the new name of one source.
      fs::path dest = multi ? fs::path(to[i]) : fs::path(to[0]);
      if (!multi && op->wFunc != FO_RENAME && (from.size() > 1 || DirectoryExists(to[0])))
        dest /= fs::path(ExcludeTrailingPathDelimiter(source)).filename();
      // A bare new name stays in the source's folder: renaming "/d/a.txt" to "b.txt" gives
      // "/d/b.txt", not a file in the current folder.
      if (op->wFunc == FO_RENAME && dest.parent_path().empty()) dest = fs::path(source).parent_path() / dest;
      std::string target = dest.string();
      if (Exists(target) && (op->fFlags & FOF_RENAMEONCOLLISION) && op->wFunc != FO_RENAME) target = FreeName(dest);
      // Empty means FreeName ran out of numbers. A taken name is refused here, before CopyItem
      // could clear it away after a failure.
      if (target.empty() || Exists(target)) error = kAlreadyExists;
      else error = op->wFunc == FO_COPY ? CopyItem(source, target) : MoveItem(source, target);
    }
    if (error) {
      // The first failure ends the run: items already handled stay as they are, and later ones are
      // not touched.
      op->fAnyOperationsAborted = 1;
      return int32_t(error);
    }
  }
  return 0;
}

std::string FreeItemName(const std::string& wanted) { return FreeName(fs::path(wanted)); }
