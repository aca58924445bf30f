// What replacements killed halfway leave, and how their notes settle it:
// in their own folder, on a card mounted again at its path or another, and
// in copies and other folders that hold names of the same form. The notes go
// to the test program's own state folder, which fileinplace_test.cpp sets.
#include "platform/classes/fileinplace.h"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/scopeexit.h"
#include "platform/rtl/sysutils.h"
#include "tests/support/attributes.h"
#include "tests/support/loop_reader.h"
#include "tests/support/scoped_env.h"
#include "tests/support/testsupport.h"

#include "tests/platform/classes/fileinplace_fixture.h"

namespace fs = std::filesystem;
using testsupport::ReadFileBytes;
using testsupport::ShellQuote;
using testsupport::WriteFileBytes;
using namespace fileinplacetest;

namespace {

// Replaces file's contents by bytes in a child process that ends at step: a
// TFileReplaceStep done, -1 just before the new file takes the name, -2 once
// 4 KB of the new file are written (it is written 4 KB at a time).
void ReplaceInAChildKilledAt(int step, const fs::path& file, const std::string& bytes) {
  static int killAt = 0;
  killAt = step;
  testsupport::InChildThatEndsHalfway(42, [&] {
    FileReplaceWriter = [](int handle, const void* data, size_t count, int64_t offset) -> int64_t {
      if (killAt == -2 && offset >= 4096) std::_Exit(42);
      return FileWritePositioned(handle, data, std::min<size_t>(count, 4096), offset);
    };
    FileReplaceStepHook = [] {
      if (killAt == -1) std::_Exit(42);
    };
    FileReplaceStepDone = [](TFileReplaceStep s) {
      if (int(s) == killAt) std::_Exit(42);
    };
    ReplaceFileContents(file.string(), bytes.data(), bytes.size());
  });
}

// Each entry of a folder made anew with the same bytes and mode under the
// same name, as a card mounted again numbers its files.
void Renumber(const fs::path& dir) {
  for (const std::string& name : Entries(dir)) {
    const fs::path was = dir / name, copy = dir / (name + ".copy");
    const fs::perms mode = fs::status(was).permissions();
    WriteFileBytes(copy, ReadFileBytes(was));
    fs::permissions(copy, mode, fs::perm_options::replace);
    fs::rename(copy, was);
  }
}

// Where the file system cannot swap, a process killed while writing the new
// file or after each step of the replacement leaves the old file or the new
// one whole under the name, or the old one moved aside with the name free.
// The folder then stays where it was or turns up at another path (a card
// mounted elsewhere), its files made anew or not (mounted again). A look at
// that folder (the viewer opening it) or a turn in it, and where it stayed
// also the next replacement in another folder or a look (the viewer's start
// elsewhere), puts the old one back and takes away everything the killed
// one made, the half-written new file too: the name holds one whole file,
// nothing is beside it, and no note is left. Moved, the folder is settled
// only there: what the viewer does elsewhere first keeps the note.
TEST(ReplaceFileContents, AProcessKilledAtEachStepWhereNamesCannotBeSwappedLeavesOneWholeFile) {
  testsupport::TempDir tmp, elsewhere;
  const fs::path home = tmp / "card", moved = tmp / "card mounted elsewhere", other = elsewhere / "other.jpg";
  const std::string old(20000, 'o'), now(30000, 'n');
  struct Row {
    const char* name;
    int step;  // -2: while writing the new file; -1: the last look before the old file is moved; else a step
    bool turned;
  };
  const Row rows[] = {
      {"while writing the new file", -2, false},
      {"before the old file is moved aside", -1, false},
      {"the old file moved aside, the name free", int(TFileReplaceStep::MovedAside), false},
      {"the new file renamed in", int(TFileReplaceStep::RenamedIn), true},
      {"the old file found as it was read", int(TFileReplaceStep::FoundAsRead), true},
      {"the old file removed", int(TFileReplaceStep::AsideRemoved), true},
  };
  enum class Then { LookHere, TurnHere, TurnElsewhere, LookElsewhere };
  for (const FileSystemKind& kind : {kFuseLike, kExfatLike, kNfsLike}) {
    for (const Row& r : rows) {
      for (const bool renumbered : {false, true}) {
        for (const bool elsewhereNow : {false, true}) {
          for (const Then then : {Then::LookHere, Then::TurnHere, Then::TurnElsewhere, Then::LookElsewhere}) {
            if (elsewhereNow && (then == Then::TurnElsewhere || then == Then::LookElsewhere)) continue;
            static const char* const kThen[] = {"a look at the folder", "a turn in it", "a turn elsewhere",
                                                "a look elsewhere"};
            SCOPED_TRACE(std::string(kind.name) + ", killed " + r.name + (renumbered ? ", files made anew" : "") +
                         (elsewhereNow ? ", the folder at another path" : "") + ", then " + kThen[int(then)]);
            const AsOn seams(kind);
            fs::remove_all(Notes());
            fs::remove_all(home);
            fs::remove_all(moved);
            fs::create_directory(home);
            WriteFileBytes(home / "picture.jpg", old);
            WriteFileBytes(home / "next.jpg", "next");
            WriteFileBytes(other, "other");
            ReplaceInAChildKilledAt(r.step, home / "picture.jpg", now);
            const fs::path dir = elsewhereNow ? moved : home, file = dir / "picture.jpg";
            if (elsewhereNow) {
              fs::rename(home, moved);
              ClearReplaceLeftovers(nullptr, elsewhere.Path().string());
              ReplaceFileContents(other.string(), "first", 5);
            }
            if (renumbered) Renumber(dir);
            switch (then) {
              case Then::LookHere: ClearReplaceLeftovers(nullptr, dir.string()); break;
              case Then::TurnHere: ReplaceFileContents((dir / "next.jpg").string(), "turned", 6); break;
              case Then::TurnElsewhere: ReplaceFileContents(other.string(), "turned", 6); break;
              case Then::LookElsewhere: ClearReplaceLeftovers(); break;
            }
            EXPECT_TRUE(ReadFileBytes(file) == (r.turned ? now : old));
            EXPECT_EQ(ReadFileBytes(dir / "next.jpg"), then == Then::TurnHere ? "turned" : "next");
            EXPECT_EQ(Entries(dir), (std::vector<std::string>{"next.jpg", "picture.jpg"}));
            EXPECT_EQ(Entries(Notes()), std::vector<std::string>{"lock"});
          }
        }
      }
    }
  }
}

// Killed with the old file moved aside and the name free: what no note of
// the user's own names stays as it is, neither renamed nor removed nor
// followed. The note gone, written by another user, or in a notes' folder of
// another user's, the old file stays hidden (a turn then is refused, naming
// that folder); a symbolic link, a FIFO and another user's link to a picture
// under names like an old file's stay too, their names free.
TEST(ReplaceFileContents, WhatNoNoteOfTheUsersNamesIsLeftAlone) {
  const bool root = ::geteuid() == 0;
  struct Row {
    const char* name;
    bool needsRoot;
    std::function<void()> act;
  } const rows[] = {
      {"the note removed", false,
       [] {
         for (const std::string& name : Entries(Notes()))
           if (name.ends_with(".note")) fs::remove(Notes() / name);
       }},
      {"the note another user's", true,
       [] {
         for (const std::string& name : Entries(Notes()))
           if (name.ends_with(".note")) ASSERT_EQ(::chown((Notes() / name).c_str(), 65534, 65534), 0);
       }},
      {"the notes' folder another user's", true, [] { ASSERT_EQ(::chown(Notes().c_str(), 65534, 65534), 0); }},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    if (r.needsRoot && !root) continue;
    testsupport::TempDir tmp;
    fs::remove_all(Notes());
    const fs::path file = tmp / "picture.jpg";
    const std::string old(20000, 'o'), now(30000, 'n');
    WriteFileBytes(file, old);
    WriteFileBytes(tmp / "elsewhere.txt", "elsewhere");
    {
      const AsOn seams(kFuseLike);
      testsupport::InChildThatEndsHalfway(42, [&] {
        FileReplaceStepDone = [](TFileReplaceStep s) {
          if (s == TFileReplaceStep::MovedAside) std::_Exit(42);
        };
        ReplaceFileContents(file.string(), now.data(), now.size());
      });
    }
    ASSERT_FALSE(fs::exists(file)) << "the old file was never moved aside";
    fs::create_symlink(tmp / "elsewhere.txt", tmp / ".gone.jpg.abcdefgh.duplexion-old");
    ASSERT_EQ(::mkfifo((tmp / ".fifo.jpg.abcdefgh.duplexion-old").c_str(), 0600), 0);
    if (root) {
      WriteFileBytes(tmp / "kept.jpg", "kept");
      ASSERT_EQ(::link((tmp / "kept.jpg").c_str(), (tmp / ".kept.jpg.abcdefgh.duplexion-old").c_str()), 0);
      ASSERT_EQ(::lchown((tmp / "kept.jpg").c_str(), 4321, 4321), 0);
      fs::remove(tmp / "kept.jpg");
    }
    const std::vector<std::string> before = Entries(tmp.Path());
    r.act();

    ClearReplaceLeftovers(KeptName);
    WriteFileBytes(tmp / "next.jpg", "next");
    try {
      ReplaceFileContents((tmp / "next.jpg").string(), "turned", 6);
      EXPECT_NE(std::string(r.name), "the notes' folder another user's");
    } catch (const EFileNotReplaced& e) {
      EXPECT_EQ(e.Reason(), "The replacement cannot be noted in \"" + Notes().string() +
                                "\": that folder is not the user's alone (a program run as another user, such as "
                                "root, with this user's settings may have made it). It may be removed.");
    }
    fs::remove(tmp / "next.jpg");

    EXPECT_EQ(Entries(tmp.Path()), before);
    EXPECT_TRUE(fs::is_symlink(tmp / ".gone.jpg.abcdefgh.duplexion-old"));
    EXPECT_EQ(ReadFileBytes(tmp / "elsewhere.txt"), "elsewhere");
    fs::remove_all(Notes());
  }
}

// The one note of the user's: its fields, read and written as a killed
// replacement left it.
std::vector<std::string> ReadNote(fs::path& at) {
  for (const std::string& name : Entries(Notes()))
    if (name.ends_with(".note")) at = Notes() / name;
  std::vector<std::string> fields;
  std::string text = at.empty() ? std::string() : ReadFileBytes(at);
  for (size_t from = 0;;) {
    const size_t end = text.find('\0', from);
    fields.push_back(text.substr(from, end == std::string::npos ? std::string::npos : end - from));
    if (end == std::string::npos) break;
    from = end + 1;
  }
  return fields;
}

void WriteNote(const fs::path& at, const std::vector<std::string>& fields) {
  std::string text = fields.front();
  for (size_t i = 1; i < fields.size(); ++i) text += '\0' + fields[i];
  WriteFileBytes(at, text);
}

// Killed with the old file moved aside and the name free, its note then
// names something other than the hidden files a replacement makes with the
// note's random tags: the new file itself renamed to a visible name (by its
// device and inode the very file noted), an empty visible file, the old
// file under a visible name, hidden names of another ending, tag or stem,
// ".." for the name; or it is cut short. A look at the folder moves,
// removes and follows nothing, and the note goes. Where the old file's
// hidden name holds a link, a FIFO or another user's file instead, only the
// new file goes.
TEST(ReplaceFileContents, ANoteNamingAnythingButItsOwnHiddenFilesIsRemovedUnheeded) {
  enum { kName = 2, kNew = 3, kAside = 4, kNewKnown = 5 };
  using TForge = std::function<void(const fs::path& dir, std::vector<std::string>& note)>;
  const auto renameAside = [](const std::string& to) -> TForge {
    return [to](const fs::path& dir, std::vector<std::string>& note) {
      const std::string tag = note[kAside].substr(std::string(".picture.jpg.").size(), 8);
      std::string name = to;
      if (const size_t at = name.find("TAG"); at != std::string::npos) name.replace(at, 3, tag);
      fs::rename(dir / note[kAside], dir / name);
      note[kAside] = name;
    };
  };
  struct Row {
    const char* name;
    bool needsRoot, newGoes;
    TForge forge;
  } const rows[] = {
      {"the new file as a visible picture", false, false,
       [](const fs::path& dir, std::vector<std::string>& note) {
         fs::rename(dir / note[kNew], dir / "photo.jpg");
         note[kNew] = "photo.jpg";
       }},
      {"an empty visible file as the new one, not yet made", false, false,
       [](const fs::path& dir, std::vector<std::string>& note) {
         WriteFileBytes(dir / "empty.txt", "");
         note[kNew] = "empty.txt";
         note[kNewKnown] = "0";
       }},
      {"the old file under a visible name", false, false, renameAside("photo.jpg")},
      {"another ending", false, false, renameAside(".picture.jpg.TAG.old")},
      {"a shorter tag", false, false, renameAside(".picture.jpg.abc.duplexion-old")},
      {"a tag of other letters", false, false, renameAside(".picture.jpg.ABCDEFGH.duplexion-old")},
      {"another file's stem", false, false, renameAside(".photo.jpg.TAG.duplexion-old")},
      {"the note cut short", false, false,
       [](const fs::path&, std::vector<std::string>& note) { note.resize(note.size() - 1); }},
      {"the folder above as the name", false, false,
       [](const fs::path&, std::vector<std::string>& note) { note[kName] = ".."; }},
      {"a link in the old file's place", false, true,
       [](const fs::path& dir, std::vector<std::string>& note) {
         fs::rename(dir / note[kAside], dir / "photo.jpg");
         fs::create_symlink("photo.jpg", dir / note[kAside]);
       }},
      {"a FIFO in the old file's place", false, true,
       [](const fs::path& dir, std::vector<std::string>& note) {
         fs::rename(dir / note[kAside], dir / "photo.jpg");
         ASSERT_EQ(::mkfifo((dir / note[kAside]).c_str(), 0600), 0);
       }},
      {"another user's file in the old file's place", true, true,
       [](const fs::path& dir, std::vector<std::string>& note) {
         ASSERT_EQ(::chown((dir / note[kAside]).c_str(), 4321, 4321), 0);
       }},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    if (r.needsRoot && ::geteuid() != 0) continue;
    testsupport::TempDir tmp;
    fs::remove_all(Notes());
    const fs::path file = tmp / "picture.jpg";
    const std::string old(20000, 'o'), now(30000, 'n');
    WriteFileBytes(file, old);
    {
      const AsOn seams(kFuseLike);
      testsupport::InChildThatEndsHalfway(42, [&] {
        FileReplaceStepDone = [](TFileReplaceStep s) {
          if (s == TFileReplaceStep::MovedAside) std::_Exit(42);
        };
        ReplaceFileContents(file.string(), now.data(), now.size());
      });
    }
    fs::path at;
    std::vector<std::string> note = ReadNote(at);
    ASSERT_FALSE(at.empty()) << "no note of the killed replacement";
    ASSERT_GT(note.size(), size_t(kNewKnown));
    const std::string made = note[kNew];
    r.forge(tmp.Path(), note);
    WriteNote(at, note);
    std::vector<std::string> left = Entries(tmp.Path());
    if (r.newGoes) left.erase(std::find(left.begin(), left.end(), made));
    std::vector<std::string> bytes;
    for (const std::string& name : left)
      if (fs::is_regular_file(fs::symlink_status(tmp / name))) bytes.push_back(ReadFileBytes(tmp / name));

    ClearReplaceLeftovers(KeptName, tmp.Path().string());

    EXPECT_EQ(Entries(tmp.Path()), left);
    std::vector<std::string> bytesNow;
    for (const std::string& name : left)
      if (fs::is_regular_file(fs::symlink_status(tmp / name))) bytesNow.push_back(ReadFileBytes(tmp / name));
    EXPECT_TRUE(bytesNow == bytes) << "a file's bytes changed";
    EXPECT_EQ(Entries(Notes()), std::vector<std::string>{"lock"});
  }
  fs::remove_all(Notes());
}

// A look at a folder (the viewer lists one at every start) makes nothing
// of its own where no replacement ever ran: neither the state folder's
// notes nor, without one, a home that is not there.
TEST(ReplaceFileContents, ALookAtAFolderMakesNothingWhereNothingIsLeft) {
  testsupport::TempDir tmp, state;
  {
    ScopedEnv env;
    env.Set("XDG_STATE_HOME", std::nullopt);
    env.Set("HOME", (tmp / "no-home").string());
    ClearReplaceLeftovers();
    EXPECT_FALSE(fs::exists(tmp / "no-home"));
  }
  ScopedEnv env;
  env.Set("XDG_STATE_HOME", state.Path().string());
  ClearReplaceLeftovers();
  EXPECT_EQ(Entries(state.Path()), std::vector<std::string>{});
}

// A replacement of file by now killed once the new file took the name, on a
// file system that cannot swap names: the old file, hidden beside it (empty
// where there is none).
fs::path KilledOnceRenamedIn(const fs::path& file, const std::string& now) {
  testsupport::InChildThatEndsHalfway(42, [&] {
    FileReplaceStepDone = [](TFileReplaceStep s) {
      if (s == TFileReplaceStep::RenamedIn) std::_Exit(42);
    };
    ReplaceFileContents(file.string(), now.data(), now.size());
  });
  for (const auto& e : fs::directory_iterator(file.parent_path()))
    if (e.path().filename().string().ends_with(".duplexion-old")) return e.path();
  return {};
}

// Killed once the new file took the name, the old one still beside it, and
// then one of these done by the user or another program: a write into that
// old one, setting its times back, makes it no longer the file as read, and
// a save under the name may not be the picture: either way the old one is
// kept beside the name, visible. The picture removed or renamed does not
// come back, and the old one goes.
TEST(ReplaceFileContents, AKilledTurnsOldFileIsKeptVisibleOrGoesAsTheUserLeftTheName) {
  const std::string old(20000, 'o'), now(30000, 'n');
  struct Case {
    const char* what;
    std::function<void(const fs::path& file, const fs::path& aside)> meanwhile;
    std::vector<std::string> left;  // the folder's entries but other.jpg
    std::string name, kept;         // what the name and the kept name hold
  } const cases[] = {
      {"the old file written",
       [](const fs::path&, const fs::path& aside) {
         ASSERT_TRUE(
             attributes::Set("touch -r \"$F\" \"$D/times\" && printf theirs | dd of=\"$F\" bs=1 seek=100 "
                             "conv=notrunc status=none && touch -r \"$D/times\" \"$F\" && rm \"$D/times\"",
                             aside));
       },
       {"picture.jpg", "picture.jpg (kept)"},
       now,
       old.substr(0, 100) + "theirs" + old.substr(106)},
      {"the name saved over",
       [](const fs::path& file, const fs::path&) {
         WriteFileBytes(file.parent_path() / "theirs.part", "their save");
         fs::rename(file.parent_path() / "theirs.part", file);
       },
       {"picture.jpg", "picture.jpg (kept)"},
       "their save",
       old},
      {"the picture removed", [](const fs::path& file, const fs::path&) { fs::remove(file); }, {}, "", ""},
      {"the picture renamed",
       [](const fs::path& file, const fs::path&) { fs::rename(file, file.parent_path() / "renamed.jpg"); },
       {"renamed.jpg"},
       "",
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testsupport::TempDir tmp, elsewhere;
    const fs::path file = tmp / "picture.jpg", other = elsewhere / "other.jpg";
    WriteFileBytes(file, old);
    WriteFileBytes(other, "other");
    const AsOn seams(kFuseLike);
    const fs::path aside = KilledOnceRenamedIn(file, now);
    ASSERT_FALSE(aside.empty()) << "no old file beside the new one";
    c.meanwhile(file, aside);

    ReplaceFileContents(other.string(), "turned", 6, nullptr, nullptr, KeptName);

    EXPECT_EQ(Entries(tmp.Path()), c.left);
    if (!c.name.empty()) EXPECT_TRUE(ReadFileBytes(file) == c.name);
    if (!c.kept.empty()) EXPECT_TRUE(ReadFileBytes(tmp / "picture.jpg (kept)") == c.kept);
  }
}

// Mount numbers start anew at each boot: a note of another boot is no proof
// that the folder is on its mount, even where the number is the same. Its
// old file, changed since, then stays hidden (only its own folder keeps such
// a file visible) and the note stays; told the boot it was made in, the same
// look keeps the file visible and ends the note.
TEST(ReplaceFileContents, ANoteOfAnotherBootActsOnlyByWhatBytesProve) {
  const std::string old(20000, 'o'), now(30000, 'n');
  testsupport::TempDir tmp;
  fs::remove_all(Notes());
  const fs::path file = tmp / "picture.jpg";
  WriteFileBytes(file, old);
  const fs::path aside = [&] {
    const AsOn seams(kFuseLike);
    return KilledOnceRenamedIn(file, now);
  }();
  ASSERT_FALSE(aside.empty()) << "no old file beside the new one";
  ASSERT_TRUE(attributes::Set("printf theirs | dd of=\"$F\" bs=1 seek=100 conv=notrunc status=none", aside));
  fs::path at;
  std::vector<std::string> note = ReadNote(at);
  ASSERT_FALSE(at.empty()) << "no note of the killed turn";
  const std::string boot = note.back();
  ASSERT_EQ(boot.size(), 36u) << "the note holds no boot";
  note.back() = boot == "00000000-0000-0000-0000-000000000000" ? "11111111-1111-1111-1111-111111111111"
                                                               : "00000000-0000-0000-0000-000000000000";
  WriteNote(at, note);

  ClearReplaceLeftovers(KeptName, tmp.Path().string());
  EXPECT_TRUE(fs::exists(aside)) << "another boot's note kept a changed old file visible";
  EXPECT_FALSE(fs::exists(tmp / "picture.jpg (kept)"));
  EXPECT_EQ(ReadFileBytes(file), now);
  EXPECT_EQ(Entries(Notes()).size(), 2u) << "another boot's note ended";

  note.back() = boot;
  WriteNote(at, note);
  ClearReplaceLeftovers(KeptName, tmp.Path().string());
  EXPECT_EQ(Entries(tmp.Path()), (std::vector<std::string>{"picture.jpg", "picture.jpg (kept)"}));
  EXPECT_EQ(Entries(Notes()), std::vector<std::string>{"lock"});
}

// A file system that moves a file's write time on when it is renamed (FAT
// over FUSE) gives the file renamed by a replacement the time of the
// rename: the old file moved aside, or the new one renamed in. Settled
// after a kill, on the card's own mount or another, the old file put back
// under its name, or kept under a visible one where another file took the
// name meanwhile, and the new one that took the name each have the old
// file's write time as it was read.
TEST(ReplaceFileContents, AFileSettledKeepsTheWriteTimeARenameMovedOn) {
  const std::string old(20000, 'o'), now(30000, 'n'), theirs = "another program's";
  struct Row {
    const char* name;
    TFileReplaceStep killedAt;
    bool nameTaken;          // another program's file under the name meanwhile
    const char* where;       // the file that keeps the time
    const std::string* has;  // its bytes
  };
  const Row rows[] = {
      {"the old file put back", TFileReplaceStep::MovedAside, false, "picture.jpg", &old},
      {"the old file kept beside another one", TFileReplaceStep::MovedAside, true, "picture.jpg (kept)", &old},
      {"the new file under the name", TFileReplaceStep::RenamedIn, false, "picture.jpg", &now},
  };
  for (const Row& r : rows) {
    for (const bool own : {true, false}) {
      SCOPED_TRACE(std::string(r.name) + (own ? ", in its own folder" : ", in a copy of it"));
      testsupport::TempDir tmp;
      fs::remove_all(Notes());
      const fs::path folder = tmp / "DCIM", copy = tmp / "copy";
      fs::create_directory(folder);
      WriteFileBytes(folder / "picture.jpg", old);
      const auto written = fs::file_time_type::clock::now() - std::chrono::hours(24 * 400);
      fs::last_write_time(folder / "picture.jpg", written);
      {
        const AsOn seams(kFuseLike);
        ReplaceInAChildKilledAt(int(r.killedAt), folder / "picture.jpg", now);
      }
      // The renamed file as such a file system leaves it: dated now.
      std::string renamed = "picture.jpg";
      if (r.killedAt == TFileReplaceStep::MovedAside) {
        ASSERT_FALSE(fs::exists(folder / "picture.jpg")) << "the old file was never moved aside";
        renamed.clear();
        for (const std::string& name : Entries(folder))
          if (name.ends_with(".duplexion-old")) renamed = name;
        ASSERT_FALSE(renamed.empty());
      }
      ASSERT_EQ(ReadFileBytes(folder / renamed), *r.has);
      fs::last_write_time(folder / renamed, fs::file_time_type::clock::now());
      if (r.nameTaken) WriteFileBytes(folder / "picture.jpg", theirs);
      fs::path at = folder;
      if (!own) {
        ASSERT_TRUE(testsupport::RunSucceeds("cp -a " + ShellQuote(folder.string()) + " " + ShellQuote(copy.string())));
        at = copy;
      }
      ClearReplaceLeftovers(KeptName, at.string());
      ASSERT_EQ(ReadFileBytes(at / r.where), *r.has);
      EXPECT_EQ(fs::last_write_time(at / r.where), written);
      if (r.nameTaken) {
        EXPECT_EQ(ReadFileBytes(at / "picture.jpg"), theirs);
      }
    }
  }
}

// Root run with a user's environment (su without -, sudo -E) makes nothing
// in that user's folders: with a state folder that is not its own, the
// notes go to its home; with neither its own, nothing is made and the
// replacement is refused, saying so. A child switched to another user
// stands in for root here, the test's folders for the user's.
TEST(ReplaceFileContents, NotesAreMadeOnlyInTheUsersOwnFolders) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root, to act as a second user in a child process";
  const testsupport::TempDirForOthers tmp;
  if (tmp.Path().empty()) GTEST_SKIP() << tmp.Why();
  fs::permissions(tmp.Path(), fs::perms(0755), fs::perm_options::replace);
  const fs::path theirs = tmp / "theirs", home = tmp / "home", pictures = tmp / "pictures";
  for (const fs::path& p : {theirs, home, pictures}) fs::create_directory(p);
  ASSERT_EQ(::chown(theirs.c_str(), 65534, 65534), 0);
  fs::permissions(pictures, fs::perms(0777), fs::perm_options::replace);
  const fs::path file = pictures / "picture.jpg";
  {
    SCOPED_TRACE("a state folder of another user's, a home of its own");
    ScopedEnv env;
    env.Set("XDG_STATE_HOME", theirs.string());
    env.Set("HOME", home.string());
    WriteFileBytes(file, "old");
    ReplaceFileContents(file.string(), "new", 3);
    EXPECT_EQ(ReadFileBytes(file), "new");
    EXPECT_EQ(Entries(theirs), std::vector<std::string>{});
    EXPECT_EQ(Entries(home / ".local/state/duplexion/replacements"), std::vector<std::string>{"lock"});
  }
  SCOPED_TRACE("neither its own");
  WriteFileBytes(file, "old");
  ASSERT_EQ(::chown(file.c_str(), 65534, 65534), 0);
  testsupport::InChildThatEndsHalfway(42, [&] {
    ::setenv("XDG_STATE_HOME", home.c_str(), 1);
    ::setenv("HOME", home.c_str(), 1);
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) std::_Exit(3);
    try {
      ReplaceFileContents(file.string(), "new", 3);
    } catch (const EFileNotReplaced& e) {
      if (e.Reason() ==
          "There is no folder of the user's own to note the replacement in: neither XDG_STATE_HOME nor HOME names "
          "one that belongs to the user.")
        std::_Exit(42);
      std::fprintf(stderr, "%s\n", e.Message().c_str());
    }
  });
  EXPECT_EQ(ReadFileBytes(file), "old");
  EXPECT_EQ(Entries(pictures), std::vector<std::string>{"picture.jpg"});
  EXPECT_EQ(Entries(home), std::vector<std::string>{".local"});
}

// A process that holds the folder itself locked (flock -x, which any user
// who may read it can take) does not hold a replacement up; one that holds
// the user's own lock of all replacements (a replacement stuck in another viewer)
// does so for a second at most: the replacement is refused, saying why,
// while that lock is still held, and the file is as it was.
TEST(ReplaceFileContents, ALockHeldByAnotherProcessHoldsNoReplacementUp) {
  testsupport::TempDir tmp;
  const fs::path file = tmp / "picture.jpg";
  WriteFileBytes(file, "old");
  ReplaceFileContents(file.string(), "first", 5);
  // The user's one lock.
  const fs::path own = Notes() / "lock";
  ASSERT_TRUE(fs::exists(own)) << "no lock of the user's own";
  static fs::path what;
  for (const bool ours : {false, true}) {
    SCOPED_TRACE(ours ? "the user's own lock" : "the folder itself");
    what = ours ? own : tmp.Path();
    // The holder takes the lock, says so, and lets go only once told to.
    int held[2], release[2];
    ASSERT_EQ(::pipe(held), 0);
    ASSERT_EQ(::pipe(release), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      const int fd = ::open(what.c_str(), O_RDONLY | O_CLOEXEC);
      char c = 1;
      if (fd < 0 || ::flock(fd, LOCK_EX) != 0 || ::write(held[1], &c, 1) != 1) std::_Exit(3);
      std::_Exit(::read(release[0], &c, 1) == 1 ? 0 : 4);
    }
    char c = 0;
    ASSERT_EQ(::read(held[0], &c, 1), 1);
    try {
      ReplaceFileContents(file.string(), "second", 6);
      EXPECT_FALSE(ours) << "not held up by the user's own lock";
      EXPECT_EQ(ReadFileBytes(file), "second");
    } catch (const EFileNotReplaced& e) {
      EXPECT_TRUE(ours) << e.Message();
      EXPECT_TRUE(e.HeldUp());
      EXPECT_EQ(e.Message(), "Cannot write file \"" + file.string() +
                                 "\". Another replacement of this user's files, by this program or another window of "
                                 "it, was not done after a second.");
      EXPECT_EQ(ReadFileBytes(file), "first");
    }
    // Returned while the holder still holds it.
    EXPECT_EQ(::waitpid(child, nullptr, WNOHANG), 0);
    ASSERT_EQ(::write(release[1], &c, 1), 1);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    for (int fd : {held[0], held[1], release[0], release[1]}) ::close(fd);
    WriteFileBytes(file, "first");
  }
  EXPECT_EQ(Entries(tmp.Path()), std::vector<std::string>{"picture.jpg"});
}

// A process killed in the last step, its new file named beside the old one
// and not yet swapped, leaves the old file whole under the name; the hidden
// file it leaves is the user's to lose, and the next replacement in that
// folder takes it away, whichever file that replaces. Another user's file
// of the same form is not touched.
TEST(ReplaceFileContents, WhatAProcessKilledInTheLastStepLeavesTheNextOneTakesAway) {
  testsupport::TempDir tmp;
  const fs::path file = tmp / "picture.jpg", other = tmp / "other.jpg";
  const std::string old(20000, 'o'), now(30000, 'n');
  WriteFileBytes(file, old);
  WriteFileBytes(other, "other");
  Age(file);
  const std::string kept = Kept(file);
  const bool root = ::geteuid() == 0;
  const fs::path theirs = tmp / ".picture.jpg.0123abcd.duplexion-tmp";
  // Another program's temporary file of a like form is no leftover of ours.
  const fs::path editors = tmp / ".picture.jpg.0123abcd.tmp";
  WriteFileBytes(editors, "an editor's");
  if (root) {
    WriteFileBytes(theirs, "another user's");
    ASSERT_EQ(::chown(theirs.c_str(), 4321, 4321), 0);
  }
  testsupport::InChildThatEndsHalfway(42, [&] {
    FileReplaceStepHook = [] { std::_Exit(42); };
    ReplaceFileContents(file.string(), now.data(), now.size());
  });
  EXPECT_EQ(Kept(file), kept);
  EXPECT_TRUE(ReadFileBytes(file) == old) << "the old file was damaged";

  ReplaceFileContents(other.string(), "turned", 6);

  std::vector<std::string> left{editors.filename().string(), "other.jpg", "picture.jpg"};
  if (root) left.insert(left.begin(), theirs.filename().string());
  EXPECT_EQ(Entries(tmp.Path()), left);
  EXPECT_EQ(ReadFileBytes(other), "turned");
  EXPECT_TRUE(ReadFileBytes(file) == old);
}

// A replacement in its last step, its new file named, is not disturbed by
// another that starts in the same folder meanwhile: both are done.
TEST(ReplaceFileContents, AReplacementInItsLastStepIsNotTakenForALeftover) {
  testsupport::TempDir tmp;
  const fs::path file = tmp / "picture.jpg", other = tmp / "other.jpg";
  WriteFileBytes(file, "old");
  WriteFileBytes(other, "other");
  static int there[2], go[2];
  ASSERT_EQ(::pipe(there), 0);
  ASSERT_EQ(::pipe(go), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    FileReplaceStepHook = [] {
      char c = 1;
      if (::write(there[1], &c, 1) != 1 || ::read(go[0], &c, 1) != 1) std::_Exit(3);
    };
    try {
      ReplaceFileContents(file.string(), "mine", 4);
    } catch (...) {
      std::_Exit(1);
    }
    std::_Exit(0);
  }
  char c = 0;
  ASSERT_EQ(::read(there[0], &c, 1), 1);
  EXPECT_EQ(Entries(tmp.Path()).size(), 3u) << "no new file named beside the old one";
  ReplaceFileContents(other.string(), "turned", 6);
  ASSERT_EQ(::write(go[1], &c, 1), 1);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  for (int fd : {there[0], there[1], go[0], go[1]}) ::close(fd);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(ReadFileBytes(file), "mine");
  EXPECT_EQ(ReadFileBytes(other), "turned");
  EXPECT_EQ(Entries(tmp.Path()), (std::vector<std::string>{"other.jpg", "picture.jpg"}));
}

}  // namespace

// Killed where the file system cannot swap, its folder then taken away (a
// card taken out), a folder elsewhere that holds the hidden names is looked
// at first: a copy taken with them (as a backup does), or one whose hidden
// files hold other bytes, or links and FIFOs. There only bytes prove a file
// the replacement's: the old file goes back under its name, the whole new
// one goes, a part of the new one only beside the old one so proved; any
// other file stays as it was, nothing renamed visible. No such look ends
// the note: the folder itself, back, is settled and that ends it.
TEST(ReplaceFileContents, ElsewhereOnlyBytesProveAHiddenFileTheReplacementsAndOnlyItsOwnFolderEndsTheNote) {
  const std::string old(20000, 'o'), now(30000, 'n');
  using TChange = std::function<void(const fs::path& hidden, bool aside)>;
  const TChange asCopied = [](const fs::path&, bool) {};
  const TChange otherBytes = [](const fs::path& hidden, bool) {
    std::string bytes = ReadFileBytes(hidden);
    bytes[bytes.size() / 2] ^= 0x5A;
    WriteFileBytes(hidden, bytes);
  };
  const TChange newOtherBytes = [&](const fs::path& hidden, bool aside) {
    if (!aside) otherBytes(hidden, aside);
  };
  const TChange asideOtherBytes = [&](const fs::path& hidden, bool aside) {
    if (aside) otherBytes(hidden, aside);
  };
  const TChange links = [](const fs::path& hidden, bool aside) {
    fs::remove(hidden);
    if (aside)
      fs::create_symlink(hidden.parent_path() / "next.jpg", hidden);
    else
      ASSERT_EQ(::mkfifo(hidden.c_str(), 0600), 0);
  };
  struct Row {
    const char* name;
    int step;  // -2: killed while writing the new file; else the step after which it was
    TChange change;
    bool settled;  // the copy holds the picture alone, as it was
    bool newGoes;  // else only the whole new file goes, the rest as it was
  } const rows[] = {
      {"a copy, killed while writing", -2, asCopied, true, true},
      {"a copy, the old file moved aside", int(TFileReplaceStep::MovedAside), asCopied, true, true},
      {"a copy, the new file renamed in", int(TFileReplaceStep::RenamedIn), asCopied, true, true},
      {"other bytes in both", int(TFileReplaceStep::MovedAside), otherBytes, false, false},
      {"other bytes in the old file", int(TFileReplaceStep::MovedAside), asideOtherBytes, false, true},
      {"other bytes in the old file, the new one renamed in", int(TFileReplaceStep::RenamedIn), asideOtherBytes, false,
       false},
      {"other bytes in the new file beside the old one", int(TFileReplaceStep::MovedAside), newOtherBytes, true, true},
      {"a link and a FIFO", int(TFileReplaceStep::MovedAside), links, false, false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    testsupport::TempDir tmp;
    const fs::path home = tmp / "card", away = tmp / "taken out", copy = tmp / "copy";
    fs::remove_all(Notes());
    fs::create_directory(home);
    WriteFileBytes(home / "picture.jpg", old);
    WriteFileBytes(home / "next.jpg", "next");
    const std::string renamedIn = r.step == int(TFileReplaceStep::RenamedIn) ? now : old;
    {
      const AsOn seams(kFuseLike);
      ReplaceInAChildKilledAt(r.step, home / "picture.jpg", now);
    }
    ASSERT_TRUE(testsupport::RunSucceeds("cp -a " + ShellQuote(home.string()) + " " + ShellQuote(copy.string())));
    for (const std::string& name : Entries(copy))
      if (name.starts_with(".")) r.change(copy / name, name.ends_with(".duplexion-old"));
    fs::rename(home, away);
    std::vector<std::pair<std::string, std::string>> before;
    for (const std::string& name : Entries(copy))
      before.emplace_back(
          name, fs::is_regular_file(fs::symlink_status(copy / name)) ? ReadFileBytes(copy / name) : std::string());

    ClearReplaceLeftovers(KeptName, copy.string());

    if (r.settled) {
      EXPECT_EQ(Entries(copy), (std::vector<std::string>{"next.jpg", "picture.jpg"}));
      EXPECT_TRUE(ReadFileBytes(copy / "picture.jpg") == renamedIn);
    } else {
      if (r.newGoes) std::erase_if(before, [](const auto& entry) { return entry.first.ends_with(".duplexion-tmp"); });
      std::vector<std::pair<std::string, std::string>> after;
      for (const std::string& name : Entries(copy))
        after.emplace_back(
            name, fs::is_regular_file(fs::symlink_status(copy / name)) ? ReadFileBytes(copy / name) : std::string());
      EXPECT_TRUE(after == before) << "a file no byte proves the replacement's was touched";
    }
    EXPECT_EQ(Entries(Notes()).size(), 2u) << "a folder elsewhere ended the note";

    // The folder back where it was: settled, and the note ends.
    fs::rename(away, home);
    ClearReplaceLeftovers(KeptName);
    EXPECT_EQ(Entries(home), (std::vector<std::string>{"next.jpg", "picture.jpg"}));
    EXPECT_TRUE(ReadFileBytes(home / "picture.jpg") == renamedIn);
    EXPECT_EQ(Entries(Notes()), std::vector<std::string>{"lock"});
  }
}

namespace {

// Card images of ext4, each made in a file and mounted in turn at one mount
// point through one loop device, held for the reader's life, as cards go
// into one reader: a folder made first on each has the same device and
// inode numbers on both. Unmounted, and the loop device let go, when the
// object goes, also where an assertion failed.
class CardReader {
public:
  explicit CardReader(const fs::path& dir) : dir_(dir), at_(dir / "reader") {
    if (::geteuid() != 0) {
      why_ = "mounting card images needs root";
      return;
    }
    for (const char* tool : {"mkfs.ext4", "losetup"})
      if (!testsupport::HaveTool(tool)) why_ = std::string(tool) + " is needed to make and mount card images";
    if (!why_.empty()) return;
    fs::create_directories(at_);
    loop_ = std::make_unique<testsupport::LoopReader>(dir / "reader.img", kCardBytes);
    if (loop_->Device().empty()) why_ = "no loop device could be had";
  }
  ~CardReader() { (void)TakeOut(); }
  CardReader(const CardReader&) = delete;
  CardReader& operator=(const CardReader&) = delete;
  const std::string& Why() const { return why_; }
  const fs::path& At() const { return at_; }

  // A card of its own, empty but for a folder "DCIM"; false when it cannot be made.
  bool Make(const std::string& card) {
    const std::string img = ShellQuote((dir_ / card).string());
    return testsupport::RunSucceeds("truncate -s " + std::to_string(kCardBytes) + " " + img + " && mkfs.ext4 -q -F " +
                                    img + " >/dev/null 2>&1") &&
           Insert(card) && (fs::create_directory(at_ / "DCIM"), TakeOut());
  }
  // Mounted at the reader's mount point, through the same loop device as the cards before.
  bool Insert(const std::string& card, bool readOnly = false) {
    if (!TakeOut() || !loop_->Hold(dir_ / card)) return false;
    mounted_ = testsupport::RunSucceeds("mount -t ext4 " + std::string(readOnly ? "-o ro " : "") +
                                        ShellQuote(loop_->Device()) + " " + ShellQuote(at_.string()));
    return mounted_;
  }
  bool TakeOut() {
    if (!mounted_) return true;
    mounted_ = !testsupport::RunSucceeds("umount " + ShellQuote(at_.string()));
    if (mounted_) mounted_ = !testsupport::RunSucceeds("umount -l " + ShellQuote(at_.string()));
    return !mounted_;
  }

private:
  static constexpr int64_t kCardBytes = 8 << 20;
  fs::path dir_, at_;
  std::string why_;
  std::unique_ptr<testsupport::LoopReader> loop_;
  bool mounted_ = false;
};

// A folder's entries with their bytes ("" for no regular file).
std::vector<std::pair<std::string, std::string>> Contents(const fs::path& dir) {
  std::vector<std::pair<std::string, std::string>> out;
  for (const std::string& name : Entries(dir))
    out.emplace_back(name,
                     fs::is_regular_file(fs::symlink_status(dir / name)) ? ReadFileBytes(dir / name) : std::string());
  return out;
}

}  // namespace

// A replacement killed on a card (ext4 here, with the calls of a file system
// that cannot swap) while it wrote the new file, with the old one moved
// aside, or once the new one took the name. The card is taken out and a
// second card goes into the same reader: its folder has the same path,
// device and inode. It holds the hidden names with other bytes, or a copy
// of the first card's folder. Opened first, the second card is left byte
// for byte, or, as a copy, settled by what its bytes prove; the note stays.
// The first card back, mounted read-only, is left as it is and names the
// picture that waits hidden; mounted to be written, it is settled: the
// picture under its name, as it was or as the killed replacement made it,
// nothing beside it. Only the mount the replacement ran on would end the
// note: the note stays, for its 90 days.
TEST(ReplaceFileContents, ASecondCardInTheSameReaderIsNoProofAndTheFirstIsSettledBack) {
  const std::string old(20000, 'o'), now(30000, 'n'), theirs(24000, 't');
  struct Row {
    const char* name;
    int step;   // -2: while writing the new file; else the step after which it was killed
    bool copy;  // the second card holds a copy of the first one's folder; else other bytes
  };
  std::vector<Row> rows;
  for (const bool copy : {false, true})
    for (const int step : {-2, int(TFileReplaceStep::MovedAside), int(TFileReplaceStep::RenamedIn)})
      rows.push_back({copy ? "a copy on the second card" : "other bytes on the second card", step, copy});
  for (const Row& r : rows) {
    SCOPED_TRACE(std::string(r.name) + ", killed " +
                 (r.step == -2                                  ? "while writing the new file"
                  : r.step == int(TFileReplaceStep::MovedAside) ? "with the old file moved aside"
                                                                : "once the new file took the name"));
    testsupport::TempDir tmp;
    CardReader reader(tmp.Path());
    if (!reader.Why().empty()) GTEST_SKIP() << reader.Why();
    ASSERT_TRUE(reader.Make("first.img"));
    ASSERT_TRUE(reader.Make("second.img"));
    fs::remove_all(Notes());
    const fs::path dcim = reader.At() / "DCIM", file = dcim / "picture.jpg";
    ASSERT_TRUE(reader.Insert("first.img"));
    struct stat first {};
    ASSERT_EQ(::stat(dcim.c_str(), &first), 0);
    WriteFileBytes(file, old);
    WriteFileBytes(dcim / "next.jpg", "next");
    {
      const AsOn seams(kFuseLike);
      ReplaceInAChildKilledAt(r.step, file, now);
    }
    const std::string settled = r.step == int(TFileReplaceStep::RenamedIn) ? now : old;
    const auto left = Contents(dcim);
    ASSERT_EQ(left.size(), 3u) << "the killed replacement left no hidden file";
    ASSERT_TRUE(reader.TakeOut());

    ASSERT_TRUE(reader.Insert("second.img"));
    struct stat second {};
    ASSERT_EQ(::stat(dcim.c_str(), &second), 0);
    EXPECT_TRUE(first.st_dev == second.st_dev && first.st_ino == second.st_ino)
        << "the second card's folder is not numbered as the first one's";
    for (const auto& [name, bytes] : left) {
      std::string there = bytes;
      if (!r.copy) {
        // Another picture under the name, and each hidden name holding bytes
        // of the same size as the first card's, but others.
        there = name == "picture.jpg" ? theirs : bytes;
        if (name.starts_with(".")) there[there.size() / 2] ^= 0x5A;
      }
      WriteFileBytes(dcim / name, there);
    }
    const auto before = Contents(dcim);
    ClearReplaceLeftovers(KeptName, dcim.string());
    if (r.copy) {
      EXPECT_EQ(Entries(dcim), (std::vector<std::string>{"next.jpg", "picture.jpg"}));
      EXPECT_TRUE(ReadFileBytes(file) == settled);
    } else {
      EXPECT_TRUE(Contents(dcim) == before) << "the second card was changed";
    }
    EXPECT_EQ(Entries(Notes()).size(), 2u) << "the second card ended the note";
    ASSERT_TRUE(reader.TakeOut());

    ASSERT_TRUE(reader.Insert("first.img", true));
    std::vector<std::string> waiting{"stale"};
    ClearReplaceLeftovers(KeptName, dcim.string(), &waiting);
    EXPECT_TRUE(Contents(dcim) == left) << "the card mounted read-only was changed";
    EXPECT_EQ(waiting, r.step == int(TFileReplaceStep::MovedAside) ? std::vector<std::string>{"picture.jpg"}
                                                                   : std::vector<std::string>{});
    ASSERT_TRUE(reader.TakeOut());

    ASSERT_TRUE(reader.Insert("first.img"));
    ClearReplaceLeftovers(KeptName, dcim.string(), &waiting);
    EXPECT_EQ(waiting, std::vector<std::string>{});
    EXPECT_TRUE(ReadFileBytes(file) == settled);
    EXPECT_EQ(Entries(dcim), (std::vector<std::string>{"next.jpg", "picture.jpg"}));
    EXPECT_EQ(Entries(Notes()).size(), 2u) << "a mount other than the replacement's own ended the note";
    ASSERT_TRUE(reader.TakeOut());
    fs::remove_all(Notes());
  }
}
