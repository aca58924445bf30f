// Rewriting a file where it lies, and its time stamps to the nanosecond.
//
// A file rewritten in place keeps its inode, and with it its birth time, its
// hard links, owner and permissions, which a new file renamed over it would
// lose. Names follow symbolic links: the target is rewritten, the link stays.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// A point in time as the file system keeps it: seconds since 1970-01-01 UTC
// and the nanoseconds within that second.
struct TFileTimeSpec {
  int64_t Seconds = 0;
  int32_t Nanoseconds = 0;
  bool operator==(const TFileTimeSpec&) const = default;
};

// The two times a program can set; the birth time can only be kept, by
// keeping the file.
struct TFileTimeStamps {
  TFileTimeSpec LastAccess;
  TFileTimeSpec LastWrite;
  bool operator==(const TFileTimeStamps&) const = default;
};

// False when the file cannot be reached.
bool FileGetTimeStamps(const std::string& fileName, TFileTimeStamps& stamps);
// False when the file cannot be reached or the times may not be set (only
// its owner may set them).
bool FileSetTimeStamps(const std::string& fileName, const TFileTimeStamps& stamps);

// faReadOnly when nobody may write the file (it has no write permission bit,
// which binds even a privileged process here) or this process may not (its
// permissions, a read-only file system); faDirectory for a folder. -1 when
// the file cannot be reached.
int32_t FileGetAttr(const std::string& fileName);

// The file a name leads to, every symbolic link on the way followed; the
// name as it is when it leads nowhere.
std::string FileResolveLinks(const std::string& fileName);

// The writer below: writes up to count bytes at offset of an open file and
// answers how many it wrote, or -1 with errno set. Tests put one in its
// place that fails as a full disk does.
using TFileWriteProc = int64_t (*)(int handle, const void* data, size_t count, int64_t offset);
int64_t FileWritePositioned(int handle, const void* data, size_t count, int64_t offset);
extern TFileWriteProc FileOverwriteWriter;

// Writes data over the file's contents from its start, cuts what lies beyond
// and syncs it to the disk. The file must exist: it is never created (one that
// vanished raises EFOpenError). When any write, cut or sync fails after the
// file changed, original (what the file held before) is written back the
// same way; EWriteError names the first failure, and says so when even the
// old contents could not be put back.
void OverwriteFileContents(const std::string& fileName, const void* data, size_t size, const void* original,
                           size_t originalSize);
