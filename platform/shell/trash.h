// Moving files into the Trash as the freedesktop.org Trash standard, version 1.0
// lays it out, so that desktop file managers list them and can restore them.
#pragma once

#include <string>

// Moves the file (or symbolic link) at path into a trash on its own file
// system: the home trash ($XDG_DATA_HOME/Trash) when the file lies on the same
// file system as that, else the trash of the file system's top folder
// (MoveToTopDirTrash). The home trash may be a symbolic link of the user's,
// or a chain of them, each the user's (or the administrator's), to a folder
// of the user's that others may not write (its group may, as it may write a
// real home trash); any other link there is refused. The home trash and the
// files and info folders of any trash are refused too when others may write
// them, through their permissions or an access list (an entry for another
// user or group that grants writing). A name already in the trash gets a
// number ("a.2.jpg"), and a name too long to take the record's ".trashinfo"
// beside it is shortened. Beside the file it writes the .trashinfo record
// with the original path (URL-encoded) and the local deletion time.
//
// Returns False, with the file left where it was and errno saying why, when
// there is no usable trash or the move fails: a file is never deleted
// instead. trashedAs receives the file's new full name. why receives, when
// it is the trash that refuses, what is wrong with it and where, in the
// user's language ("the Trash "…" is a link to "…", a folder that other
// users may write"); otherwise it is empty and errno says all.
bool MoveToTrash(const std::string& path, std::string* trashedAs = nullptr, std::string* why = nullptr);

// The same into the trash of topDir, the top folder of the file's file
// system (or a folder standing in for one: the file must lie below it, on
// its file system): $topDir/.Trash/$uid when an administrator prepared
// $topDir/.Trash (a real folder with the sticky bit), else $topDir/.Trash-$uid.
// Every step goes from folder handles and follows no link, so that another
// user who can write the shared .Trash cannot turn the move into a folder of
// theirs between a check and its use. The record names the file relative to
// topDir. why as above.
bool MoveToTopDirTrash(const std::string& path, const std::string& topDir, std::string* trashedAs = nullptr,
                       std::string* why = nullptr);

// Called between the steps of a move into a top folder's trash: "checked"
// once the user's trash folder there is opened and found sound, "recorded"
// once the record is written and before the file moves. Nil in the program;
// tests put one here that changes the folders meanwhile, as another user could.
using TTrashStepHook = void (*)(const char* step);
extern TTrashStepHook TrashStepHook;
