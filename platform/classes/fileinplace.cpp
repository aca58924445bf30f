#include "platform/classes/fileinplace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <memory>

#include "platform/classes/streams.h"
#include "platform/rtl/exceptions.h"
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

TFileWriteProc FileOverwriteWriter = FileWritePositioned;

namespace {

// One attempt at making the file hold exactly these bytes; 0 or the error
// number. touched tells whether the file changed on the way.
int PutContents(int fd, const void* data, size_t size, bool& touched) {
  const auto* p = static_cast<const uint8_t*>(data);
  size_t done = 0;
  touched = false;
  while (done < size) {
    errno = 0;
    const int64_t n = FileOverwriteWriter(fd, p + done, size - done, int64_t(done));
    if (n < 0 && errno == EINTR) continue;
    // A writer that takes nothing and names no reason has run out of room.
    if (n <= 0) return errno ? errno : ENOSPC;
    done += size_t(n);
    touched = true;
  }
  touched = true;
  int rc;
  do rc = ::ftruncate(fd, off_t(size));
  while (rc != 0 && errno == EINTR);
  if (rc != 0) return errno;
  return ::fsync(fd) == 0 ? 0 : errno;
}

}  // namespace

void OverwriteFileContents(const std::string& fileName, const void* data, size_t size, const void* original,
                           size_t originalSize) {
  // Read-write, as the framework opens for writing: never created, never truncated.
  const int fd = FileOpenHandle(fileName, fmOpenReadWrite);
  const std::string prefix = "Cannot write file \"" + ExpandFileName(fileName) + "\". ";
  // A full disk is best met before the first byte changes. The file keeps
  // its size meanwhile, so that a failure leaves no tail behind.
  if (size > originalSize) {
    int rc;
    do rc = ::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, off_t(size));
    while (rc != 0 && errno == EINTR);
    if (rc != 0 && errno != EOPNOTSUPP && errno != ENOSYS) {
      const int err = errno;
      ::close(fd);
      throw EWriteError(prefix + SysErrorMessage(err));
    }
  }
  bool touched = false;
  const int err = PutContents(fd, data, size, touched);
  if (err == 0) {
    // After a successful sync close has nothing left to report on a local disk.
    ::close(fd);
    return;
  }
  int restoreErr = 0;
  if (touched) restoreErr = PutContents(fd, original, originalSize, touched);
  ::close(fd);
  std::string message = prefix + SysErrorMessage(err);
  if (restoreErr != 0)
    message += ". Its former contents could not be written back either: " + SysErrorMessage(restoreErr);
  throw EWriteError(message);
}
