// What the viewer needs of the desktop shell and the kernel, in Linux terms:
// the user's language (platform/rtl/locale.h), natural name order,
// the XDG base folders, the kind of file system a path lies on, and whether
// a debugger is watching.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/rtl/locale.h"

// Natural order as the platform's file browser sorts names: letters compared
// ignoring case, runs of ASCII digits compared by their value ("img2" before
// "img10"). Below 0, 0 or above 0.
int32_t NaturalCompare(std::string_view a, std::string_view b);

// The home folder ($HOME, else the password database), without a trailing delimiter.
std::string UserHomeDir();
// Whether path names (through links) a folder that belongs to the process's
// effective user.
bool IsOwnFolder(const std::string& path);
// Whether path is there (through links) and belongs to a user other than the
// process's effective one: what root made there, or another user's folder.
bool OwnedByAnotherUser(const std::string& path);
// The effective user's own home, for what the program makes there: $HOME
// when it is a folder of that user, else the password database's home of
// the effective uid when that is one; empty when neither is, or when $HOME
// names nothing that is there. Root run with
// another user's environment (sudo -E) so keeps to root's own home and
// makes nothing the user could not remove.
std::string OwnHomeDir();
// $XDG_CONFIG_HOME when it is absolute and a folder of the effective user,
// or missing below one (the nearest folder that is there belongs to the
// user); else OwnHomeDir()'s .config; empty when there is no own home.
std::string XdgConfigHome();
// $XDG_DATA_HOME (when absolute), else ~/.local/share.
std::string XdgDataHome();

// Drive types of the platform's drive query.
enum : int32_t {
  DRIVE_UNKNOWN = 0, DRIVE_NO_ROOT_DIR = 1, DRIVE_REMOVABLE = 2, DRIVE_FIXED = 3,
  DRIVE_REMOTE = 4, DRIVE_CDROM = 5, DRIVE_RAMDISK = 6
};
// The kind of the file system holding path (or its nearest existing parent):
// fixed only for local disk file systems; network and FUSE file systems count
// as remote, FAT/exFAT/NTFS as removable, ISO 9660/UDF as CD-ROM, tmpfs and
// ramfs as RAM disk; an unknown kind gives DRIVE_UNKNOWN.
int32_t DriveTypeOfPath(const std::string& path);

// True while a debugger (a tracer) is attached to the process.
bool IsDebuggerPresent();
// The full name of the running program.
std::string ExecutablePath();
