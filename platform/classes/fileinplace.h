// Replacing a file's contents so that a crash never leaves it half written,
// and its time stamps to the nanosecond.
//
// The new bytes go to a file of their own beside the old one, reach the disk,
// and only then take the old one's name: at every moment the name holds the
// whole old file or the whole new one, or (where the file system cannot swap
// two names) is free while the old one lies beside it. Names follow symbolic
// links: the target is replaced where it lies, the link stays.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/rtl/exceptions.h"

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

// The writer of a new file that takes an old one's place, below and in
// WriteFileAtomically (a settings file): writes up to count bytes at offset
// of an open file and answers how many it wrote, or -1 with errno set.
// Tests put one in its place that fails as a full disk or a quota does, or
// ends the process halfway.
using TFileWriteProc = int64_t (*)(int handle, const void* data, size_t count, int64_t offset);
int64_t FileWritePositioned(int handle, const void* data, size_t count, int64_t offset);
// Reads up to count bytes at offset of an open file without moving its
// position (so that several threads may read one file at once); answers how
// many it read, 0 at the end, or -1 with errno set.
int64_t FileReadPositioned(int handle, void* data, size_t count, int64_t offset);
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

// The calls below answer differently from one file system to another; tests
// put in their place ones that refuse as a camera card's, a network's or a
// FUSE file system does. Each answers as the system call does.
// Renames from to to in a folder; with noReplace, only while to is free
// (EEXIST else; EINVAL where the file system cannot tell).
using TFileRenameProc = int (*)(int folder, const char* from, const char* to, bool noReplace);
int FileRenameNames(int folder, const char* from, const char* to, bool noReplace);
extern TFileRenameProc FileReplaceRenamer;
// Opens a new file of a folder that has no name yet (O_TMPFILE): a handle,
// or -1 with errno set.
using TFileOpenUnnamedProc = int (*)(int folder);
int FileOpenUnnamed(int folder);
extern TFileOpenUnnamedProc FileReplaceUnnamedOpener;
// Gives a file one more name (linkat).
using TFileLinkProc = int (*)(int fromFolder, const char* from, int toFolder, const char* to, int flags);
int FileLinkName(int fromFolder, const char* from, int toFolder, const char* to, int flags);
extern TFileLinkProc FileReplaceLinker;

// Called once the file was last found unchanged, just before the new one
// takes its name. Nil in the program; tests put one here that changes the
// file meanwhile, as another program could, or ends the process.
using TFileReplaceStepHook = void (*)();
extern TFileReplaceStepHook FileReplaceStepHook;

// The steps of a replacement where the file system cannot swap two names,
// after each of which FileReplaceStepDone is called (nil in the program):
// the old file moved aside under a name of its own, the new one renamed
// into its place, the old one found as it was read, and taken away.
enum class TFileReplaceStep { MovedAside, RenamedIn, FoundAsRead, AsideRemoved };
using TFileReplaceStepDoneHook = void (*)(TFileReplaceStep step);
extern TFileReplaceStepDoneHook FileReplaceStepDone;

// Raised by ReplaceFileContents for a file it left as it was, or as another
// program left it (ByAnotherProgram): the message names the file, Reason()
// is why, a sentence of its own. HeldUp: another replacement of the user's
// was not done after a second, which a caller may say in its own words.
class EFileNotReplaced : public EWriteError {
  DX_CLASS(EFileNotReplaced, EWriteError)
public:
  EFileNotReplaced(const std::string& message, std::string reason, bool byAnotherProgram, bool heldUp = false)
      : EWriteError(message), reason_(std::move(reason)), byAnotherProgram_(byAnotherProgram), heldUp_(heldUp) {}
  const std::string& Reason() const { return reason_; }
  bool ByAnotherProgram() const { return byAnotherProgram_; }
  bool HeldUp() const { return heldUp_; }

private:
  std::string reason_;
  bool byAnotherProgram_;
  bool heldUp_;
};

// A visible name beside name for a file kept there: number 1, 2, ... for
// as long as the one before is taken ("IMG_0001 (before turning).jpg",
// "IMG_0001 (before turning) 2.jpg"). The platform has no words of its own
// for what the caller did.
using TKeptNameProc = std::function<std::string(const std::string& name, int32_t number)>;

// Makes the file hold exactly data. The bytes are written to a new file in
// the same folder (unnamed until it is whole, where the file system allows;
// else a hidden one), which gets the file's owner and group, extended
// attributes and access list, permissions, and access and write times; it is
// synced to the disk and swapped with the file, and then the folder is
// synced. The file must exist and be a regular file that this process may
// write: it is never created (one that is missing, no regular file, or one
// that may not be written raises EFOpenError). Any other failure raises
// EFileNotReplaced naming it, with the file as it was and the new one
// removed: a file this process may not read (its bytes are compared,
// below), an owner or group that this process may not give the new file (a
// file it may write through its group or an access list would otherwise
// become its own, and its owner could neither open it nor change its mode),
// an attribute that the new file cannot be given (an access list above all:
// without it the file would open to others), another replacement of the
// user's that is not done after a second (HeldUp), and a file that another
// program removed,
// replaced or changed meanwhile, which stays as that program left it.
// Meanwhile is from expected on, where the caller took the version it read
// (and expectedBytes, the bytes it read then), else from this call's start;
// a change up to the very swap is found in what the swap pushed out: its
// bytes, permissions, owner, group and extended attributes are compared
// with those read, and on any difference the swap is undone.
//
// Where the file system cannot swap two names (FUSE, exFAT, NTFS, network
// file systems), the old file is renamed aside under a hidden name, the new
// one renamed into the free name right after, never over another program's
// file where the file system can tell, and the old one compared then, as
// above; on a difference the new one is taken out again and the old one
// renamed back. The name is free only between those two renames. A file
// that another program puts under the name in between, where the file
// system cannot tell, is lost; one it can tell keeps the name, and the old
// file is kept beside it under the name kept gives (else its hidden one),
// which the reason names. The times of the file under the name, and of the
// old one put back or kept, which a rename moves on some of them (FAT over
// FUSE), are set once more, by name.
//
// Before it names anything, a replacement notes what it names, its folder
// (its path, device and inode, and the mount it is on) and what it read
// (sizes and hashes of the old and the new bytes) in a folder of the user's
// own that outlasts a restart ($XDG_STATE_HOME/duplexion/replacements, else
// ~/.local/state/...; a state or home folder of another user, as root run
// with a user's environment has, is not taken: its own user's home is), and
// takes the user's one lock there: no other user can hold it up. A process killed meanwhile leaves
// the old file or the new one under the name, or the old one moved aside
// with the name free; the next replacement in any folder, or
// ClearReplaceLeftovers, settles every note of the user's, in the note's
// folder and in the folder replaced in, wherever the note's hidden names
// stand: only a hidden file that a note names and that is still the file
// noted (by its bytes, as a card mounted again numbers its files anew) is
// put back or removed; see ClearReplaceLeftovers. The file is a new one
// afterwards: other hard links
// to the old one keep the old bytes, and its birth time is the time of the
// replacement.
void ReplaceFileContents(const std::string& fileName, const void* data, size_t size,
                         const TFileVersion* expected = nullptr, const std::string* expectedBytes = nullptr,
                         const TKeptNameProc& kept = nullptr);

// What replacements of the user's that were killed left, settled in every
// folder their notes name and in folder (one opened; empty for none) where
// a note's hidden names stand there. An old file moved aside goes back
// under its name while that is free and the new file never took it, and
// keeps the write time it was read with, which a rename moves on some file
// systems (so does the whole new file that took the name); it is removed
// where the name holds the new file, or where the new file took the
// name and the user has since removed or renamed it (a picture removed does
// not come back); the new file is removed where it is whole. Only the
// hidden names of the form a replacement gives, with the random tags its
// note has, are touched; a note naming anything else is removed unheeded.
// A name no note names is never touched, nor a link or no regular file.
//
// In the replacement's own folder on the mount it was made on (the mount's
// number, which the kernel never gives two mounts in one boot, and that
// boot; where it gives none, no mount is that one), at its path or moved
// there, an old file changed since, or whose name another file holds, is
// kept under the visible name kept gives, never removed, and a new file written only in part is removed
// (a file of the user's with one link and no more than its bytes).
// Anywhere else (the card mounted again, a second card in its place whose
// folder has the same path, device and inode, a copy of the folder,
// another folder with names of the same form) only bytes prove a hidden
// file the replacement's: the old file by its size and hash, the new one
// whole by its hash, a part of the new one only beside the old one so
// proved, hidden or under its name; any other file stays as it is, nothing
// else made visible.
//
// A note goes once its own folder on its own mount is settled with nothing
// it names left there. Anywhere else it settles what bytes prove and
// stays, for 90 days: a copy or another card opened first never leaves the
// card itself unsettled. The noted names are looked up by name: no folder
// is listed. Never waits: while a replacement is under way, nothing is
// done. Makes nothing where no replacement ever ran. waiting, where given,
// gets the names of the pictures in folder whose old files, proved as
// above, are still hidden there (the folder cannot be written), sorted.
void ClearReplaceLeftovers(const TKeptNameProc& kept = nullptr, const std::string& folder = {},
                           std::vector<std::string>* waiting = nullptr);
