/*
 * Answers Windows-style file calls from POSIX ones: searches run on FindFirst and FindNext,
 * attributes on lstat and stat, disk figures on statvfs. When a search, attribute or disk call
 * fails it leaves a code in a per-thread variable that ShellFileError returns; success does not
 * reset it, so it means something only right after a failure. Open searches sit in a table from
 * FindFirstFileW until FindClose, and drive letters in another, each guarded by its own mutex.
 */
#include "platform/shell/fileapi.h"

#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <map>
#include <memory>
#include <mutex>

#include "platform/rtl/sysutils.h"
#include "platform/shell/shellpaths.h"

namespace {

thread_local uint32_t t_error = 0;

constexpr uint32_t kFileNotFound = 2, kPathNotFound = 3, kAccessDenied = 5, kInvalidHandle = 6,
                   kNoMoreFiles = 18, kNotReady = 21, kBadName = 123;

// Returns false so that a caller can record the code and fail in one statement.
bool Fail(uint32_t code) {
  t_error = code;
  return false;
}

// Errors without a case of their own, such as EIO, are reported as not ready.
uint32_t ErrorOfErrno(int e) {
  switch (e) {
    case ENOENT: return kFileNotFound;
    case ENOTDIR: return kPathNotFound;
    case EACCES:
    case EPERM: return kAccessDenied;
    case ENAMETOOLONG:
    case ELOOP: return kBadName;
    default: return kNotReady;
  }
}

// The mask drops other bits the record may carry. FILE_ATTRIBUTE_NORMAL is only ever returned
// alone.
uint32_t AttributesOfRec(const TSearchRec& rec) {
  uint32_t a = rec.Attr & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_DIRECTORY |
                           FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_REPARSE_POINT);
  return a ? a : FILE_ATTRIBUTE_NORMAL;
}

// The record is reset first, so nothing of a previous entry stays in a buffer the caller reuses. A
// null data is allowed.
void FillFindData(const TSearchRec& rec, TWin32FindData* data) {
  if (!data) return;
  *data = TWin32FindData();
  data->dwFileAttributes = AttributesOfRec(rec);
  data->ftCreationTime = rec.CreationTime;
  data->ftLastAccessTime = rec.LastAccessTime;
  data->ftLastWriteTime = rec.LastWriteTime;
  data->nFileSize = rec.Size > 0 ? uint64_t(rec.Size) : 0;
  data->cFileName = rec.Name;
}

// Handles count up from 1, which keeps them clear of 0 and of kInvalidFindHandle, and a closed
// handle's number is not handed out again. Each record has its own allocation, so its address
// holds while other searches come and go.
struct TSearches {
  std::mutex Lock;
  std::map<TFindHandle, std::unique_ptr<TSearchRec>> Open;
  TFindHandle Next = 1;
};
TSearches& Searches() {
  static TSearches s;
  return s;
}

bool HasWildcard(std::string_view s) { return s.find_first_of("*?") != std::string_view::npos; }

std::atomic<uint32_t> g_errorMode{0};

struct TDriveLetters {
  std::mutex Lock;
  std::map<char, std::string> Folders;
};
TDriveLetters& DriveLetters() {
  static TDriveLetters d;
  return d;
}
// Folds 'c' and 'C' to the one key 'C'; 0 means not a letter and is never stored as a key.
char LetterKey(char letter) {
  if (letter >= 'a' && letter <= 'z') return char(letter - 'a' + 'A');
  return letter >= 'A' && letter <= 'Z' ? letter : 0;
}

}  // namespace

uint32_t ShellFileError() { return t_error; }

TFindHandle FindFirstFileW(std::string_view pattern, TWin32FindData* data) {
  if (pattern.empty() || pattern.find('\0') != std::string_view::npos) {
    t_error = kBadName;
    return kInvalidFindHandle;
  }
  auto rec = std::make_unique<TSearchRec>();
  const std::string path(pattern);
  const size_t slash = path.find_last_of('/');
  const std::string last = slash == std::string::npos ? path : path.substr(slash + 1);
  // Only the last part is checked for wildcards. A pattern ending in '/' has an empty last part
  // and fails as a bad name.
  if (!HasWildcard(last)) {
    // One named entry: it must exist (a dangling link counts).
    struct stat st {};
    if (last.empty() || lstat(path.c_str(), &st) != 0) {
      t_error = last.empty() ? kBadName : ErrorOfErrno(errno);
      return kInvalidFindHandle;
    }
  }
  const int result = FindFirst(path, faAnyFile, *rec);
  if (result != 0) {
    t_error = result == ENOENT ? kFileNotFound : ErrorOfErrno(result);
    return kInvalidFindHandle;
  }
  FillFindData(*rec, data);
  TSearches& s = Searches();
  // The lock is taken only now, so the directory work above does not hold up other searches.
  std::lock_guard lk(s.Lock);
  const TFindHandle h = s.Next++;
  s.Open.emplace(h, std::move(rec));
  return h;
}

bool FindNextFileW(TFindHandle find, TWin32FindData* data) {
  TSearches& s = Searches();
  std::unique_lock lk(s.Lock);
  const auto it = s.Open.find(find);
  if (it == s.Open.end()) return Fail(kInvalidHandle);
  // rec stays in use after the unlock, so the same handle must not be closed or advanced elsewhere
  // during this call.
  TSearchRec& rec = *it->second;
  lk.unlock();  // one handle belongs to one caller; the table may change meanwhile
  const int result = FindNext(rec);
  // Here ENOENT means that the matches have run out, hence error 18; in FindFirstFileW it means
  // that nothing matched, error 2.
  if (result != 0) return Fail(result == ENOENT ? kNoMoreFiles : ErrorOfErrno(result));
  FillFindData(rec, data);
  return true;
}

bool FindClose(TFindHandle find) {
  TSearches& s = Searches();
  std::lock_guard lk(s.Lock);
  return s.Open.erase(find) ? true : Fail(kInvalidHandle);
}

size_t OpenFindHandleCount() {
  TSearches& s = Searches();
  std::lock_guard lk(s.Lock);
  return s.Open.size();
}

uint32_t GetFileAttributesW(std::string_view name) {
  if (name.empty() || name.find('\0') != std::string_view::npos) {
    t_error = kBadName;
    return INVALID_FILE_ATTRIBUTES_VALUE;
  }
  const std::string path(name);
  struct stat own {};
  if (lstat(path.c_str(), &own) != 0) {
    t_error = ErrorOfErrno(errno);
    return INVALID_FILE_ATTRIBUTES_VALUE;
  }
  // For anything but a link the entry is its own target, so no second stat is needed. A writable
  // folder reached through a link named ".cfg" gives 0x400 + 0x10 + 0x2 = 0x412.
  struct stat target = own;
  uint32_t a = 0;
  bool reachable = true;
  if (S_ISLNK(own.st_mode)) {
    a |= FILE_ATTRIBUTE_REPARSE_POINT;
    reachable = stat(path.c_str(), &target) == 0;  // dangling or a loop: the link alone
  }
  if (reachable && S_ISDIR(target.st_mode)) a |= FILE_ATTRIBUTE_DIRECTORY;
  if (reachable && S_ISREG(target.st_mode)) a |= FILE_ATTRIBUTE_ARCHIVE;
  // Without this, "/home/u/.config/" would have an empty file name and miss the hidden bit. The
  // root "/" is left whole.
  std::string base = path;
  while (base.size() > 1 && base.back() == '/') base.pop_back();
  const std::string fileName = ExtractFileName(base);
  if (fileName.size() > 1 && fileName[0] == '.' && fileName != "..") a |= FILE_ATTRIBUTE_HIDDEN;
  if (reachable && !PermitsWriting(path)) a |= FILE_ATTRIBUTE_READONLY;
  return a ? a : FILE_ATTRIBUTE_NORMAL;
}

namespace {

// The file system holding root (the current folder when empty) and its block size.
bool StatVolume(std::string_view root, struct statvfs& st, uint64_t& unit) {
  const std::string path(root.empty() ? std::string_view(".") : root);
  if (path.find('\0') != std::string::npos) return Fail(kBadName);
  if (statvfs(path.c_str(), &st) != 0) return Fail(ErrorOfErrno(errno));
  // statvfs counts blocks in units of f_frsize; f_bsize stands in when that is 0.
  unit = st.f_frsize ? st.f_frsize : st.f_bsize;
  return true;
}

}  // namespace

bool GetDiskFreeSpaceExW(std::string_view root, uint64_t* availableToCaller, uint64_t* total,
                         uint64_t* totalFree) {
  struct statvfs st {};
  uint64_t unit = 0;
  if (!StatVolume(root, st, unit)) return false;
  // f_bavail leaves out the blocks reserved for privileged users, which f_bfree includes. The
  // casts make the products 64-bit.
  if (availableToCaller) *availableToCaller = uint64_t(st.f_bavail) * unit;
  if (total) *total = uint64_t(st.f_blocks) * unit;
  if (totalFree) *totalFree = uint64_t(st.f_bfree) * unit;
  return true;
}

bool VolumeIsReadOnly(std::string_view path) {
  struct statvfs st {};
  uint64_t unit = 0;
  return StatVolume(path, st, unit) && (st.f_flag & ST_RDONLY) != 0;
}

bool DeviceIoControl(void*, uint32_t, void*, uint32_t, void*, uint32_t, uint32_t* returned) {
  if (returned) *returned = 0;
  return Fail(kInvalidHandle);
}

bool CloseHandle(void*) { return Fail(kInvalidHandle); }

bool GetDiskFreeSpaceW(std::string_view root, uint32_t* sectorsPerCluster, uint32_t* bytesPerSector,
                       uint32_t* freeClusters, uint32_t* clusters) {
  struct statvfs st {};
  uint64_t unit = 0;
  if (!StatVolume(root, st, unit)) return false;
  // With 4096-byte units, a 20 TiB volume has 5,368,709,120 blocks, which is reported as
  // 0xFFFFFFFF.
  const auto clamp = [](uint64_t v) { return uint32_t(std::min<uint64_t>(v, 0xFFFFFFFFu)); };
  if (sectorsPerCluster) *sectorsPerCluster = 1;
  if (bytesPerSector) *bytesPerSector = clamp(unit);
  if (freeClusters) *freeClusters = clamp(st.f_bavail);
  if (clusters) *clusters = clamp(st.f_blocks);
  return true;
}

uint32_t SetErrorMode(uint32_t mode) { return g_errorMode.exchange(mode); }

bool MapDriveLetter(char letter, const std::string& folder) {
  const char key = LetterKey(letter);
  if (!key) return false;
  TDriveLetters& d = DriveLetters();
  std::lock_guard lk(d.Lock);
  if (folder.empty()) d.Folders.erase(key);
  else d.Folders[key] = folder;
  return true;
}

std::string DriveLetterFolder(char letter) {
  TDriveLetters& d = DriveLetters();
  std::lock_guard lk(d.Lock);
  // A character that is no letter looks up key 0 and so finds nothing. The folder is copied out
  // under the lock, so a later remapping does not touch the result.
  const auto it = d.Folders.find(LetterKey(letter));
  return it == d.Folders.end() ? std::string() : it->second;
}

bool DriveIsReady(char letter) {
  const std::string folder = DriveLetterFolder(letter);
  // Listing a folder needs read permission and entering it needs execute permission.
  // DirectoryExists is still needed, since an executable file would pass the access test too.
  return !folder.empty() && access(folder.c_str(), R_OK | X_OK) == 0 && DirectoryExists(folder);
}
