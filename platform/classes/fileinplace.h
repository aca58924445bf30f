// Replacing a file's contents so that a crash never leaves it half written,
// and its time stamps to the nanosecond.
//
// The new bytes go to a file of their own beside the old one, reach the disk,
// and only then take the old one's name: at every moment the name holds the
// whole old file or the whole new one. Names follow symbolic links: the target
// is replaced where it lies, the link stays.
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

// The two times a program can set; the birth time is the file's own and no
// program can set it.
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
// place that fails as a full disk does, or ends the process halfway.
using TFileWriteProc = int64_t (*)(int handle, const void* data, size_t count, int64_t offset);
int64_t FileWritePositioned(int handle, const void* data, size_t count, int64_t offset);
extern TFileWriteProc FileReplaceWriter;

// Which file, as it stood when it was looked at: the file itself (its device
// and inode), its size, the time of its last change, which every write,
// rename, new link or new attribute moves on, and the time of its last write,
// which a rename leaves alone. No file has the empty version.
struct TFileVersion {
  uint64_t Device = 0, Inode = 0;
  int64_t Size = 0;
  TFileTimeSpec Change, Modification;
  bool operator==(const TFileVersion&) const = default;
};

// The version of an open file as it stands now. False when it cannot be
// had, with errno set.
bool FileHandleVersion(int handle, TFileVersion& version);
// The version of the file a name leads to, every link followed. False when
// it cannot be reached.
bool FileGetVersion(const std::string& fileName, TFileVersion& version);

// The writer of the extended attributes below: sets one on an open file and
// answers 0, or -1 with errno set. Tests put one in its place that fails as
// a file system does that cannot hold an attribute.
using TFileSetAttributeProc = int (*)(int handle, const char* name, const void* value, size_t size);
int FileSetAttribute(int handle, const char* name, const void* value, size_t size);
extern TFileSetAttributeProc FileReplaceAttributeSetter;

// Swaps what two names of a folder hold in one step and answers 0, or -1
// with errno set (EINVAL where the file system cannot). Tests put one in its
// place that refuses, as such a file system does.
using TFileExchangeProc = int (*)(int folder, const char* from, const char* to);
int FileExchangeNames(int folder, const char* from, const char* to);
extern TFileExchangeProc FileReplaceExchanger;

// Called once the file was last found unchanged, just before the new one
// takes its name. Nil in the program; tests put one here that changes the
// file meanwhile, as another program could, or ends the process.
using TFileReplaceStepHook = void (*)();
extern TFileReplaceStepHook FileReplaceStepHook;

// Makes the file hold exactly data. The bytes are written to a new file in
// the same folder (unnamed until it is whole, where the file system allows;
// else a hidden one), which gets the file's owner and group, extended
// attributes and access list, permissions, and access and write times; it is
// synced to the disk and swapped with the file, and then the folder is
// synced. The file must exist and be a regular file that this process may
// write: it is never created (one that is missing, no regular file, or one
// that may not be written raises EFOpenError). Any other failure raises
// EWriteError naming it, with the file as it was and the new one removed: a
// file this process may not read (its bytes are compared, below), an owner
// or group that this process may not give the new file (a file it may write
// through its group or an access list would otherwise become its own, and
// its owner could neither open it nor change its mode), an attribute that
// the new file cannot be given (an access list above all: without it the
// file would open to others), a file system that cannot swap two names (a
// rename there could write over another program's file unseen), and a file
// that another program removed, replaced or changed meanwhile, which stays
// as that program left it. Meanwhile is from expected on, where
// the caller took the version it read (and expectedBytes, the bytes it read
// then), else from this call's start; a change up to the very swap is found
// in what the swap pushed out: its bytes, permissions, owner, group and
// extended attributes are compared with those read, and on any difference
// the swap is undone. A process killed meanwhile leaves the old file or the
// new one under the name, and at most a hidden file beside it (the new file
// named just before the swap, or the old one just after), which the next
// replacement in that folder by the same user takes away. The file is a new
// one afterwards: other hard links to the old one keep the old bytes, and
// its birth time is the time of the replacement.
void ReplaceFileContents(const std::string& fileName, const void* data, size_t size,
                         const TFileVersion* expected = nullptr, const std::string* expectedBytes = nullptr);
