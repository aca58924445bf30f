// Turns killed halfway, on a disk and on a camera card's file system over
// FUSE, and how what they left is settled by the next turn or start.
// jpegtran and djpeg (the turn and its pixels) and stat (times, mode,
// owner) are the independent truth.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/JpegRotate.h"
#include "app/YKDirectories.h"
#include "platform/classes/fileinplace.h"
#include "platform/rtl/exceptions.h"
#include "tests/app/rotate_fixture.h"
#include "tests/support/jpeg_oracle.h"
#include "tests/support/testsupport.h"
#include "tests/support/viewer_driver.h"

namespace fs = std::filesystem;
using testsupport::ReadFileBytes;
using testsupport::ShellQuote;
using testsupport::WriteFileBytes;

namespace {

using rotatetest::AgeFile;
using rotatetest::AsOnFuse;
using rotatetest::Entries;
using rotatetest::Jpeg;
using rotatetest::JpegtranBytes;
using rotatetest::RotateTest;
using rotatetest::WrittenFacts;

// A process killed after the first 4 KiB of the turned file were written
// leaves the picture as it was, bytes, write time and permissions (its
// reading took a new access time): the turned bytes never went over it, and
// nothing of them is left beside it.
TEST_F(RotateTest, AProcessKilledWhileWritingLeavesTheOriginal) {
  const std::string bytes = Jpeg(256, 192);
  ASSERT_GT(bytes.size(), 3 * 4096u) << "the fixture is too small to be cut short";
  const fs::path file = Add("crash.jpg", bytes);
  AgeFile(file);
  const std::string facts = WrittenFacts(file);
  testsupport::InChildThatEndsHalfway(42, [&] {
    FileReplaceWriter = [](int handle, const void* data, size_t count, int64_t offset) -> int64_t {
      if (offset >= 4096) std::_Exit(42);
      return FileWritePositioned(handle, data, std::min<size_t>(count, size_t(4096 - offset)), offset);
    };
    RotateJpegFileLossless(file.string(), 90);
  });
  EXPECT_EQ(WrittenFacts(file), facts);
  EXPECT_TRUE(ReadFileBytes(file) == bytes) << "the picture was damaged";
  EXPECT_EQ(Entries(folder), std::vector<std::string>{"crash.jpg"});
  // The viewer lists the picture alone and turns it.
  Start(file);
  EXPECT_EQ(form->FolderList()->Count(), 1);
  Ctrl('K');
  EXPECT_EQ(Boxes(), 0u) << LastBox();
  EXPECT_TRUE(testsupport::DjpegFile(file).pixels == testsupport::DjpegBytes(JpegtranBytes(bytes, "90")).pixels);
}

// A turn killed in its last step, its turned file named beside the picture
// and not yet swapped in, leaves the picture as it was under its name; the
// next turn in the folder takes away what it left, and only the pictures
// are there.
TEST_F(RotateTest, ATurnKilledInItsLastStepLeavesTheOriginalAndTheNextTurnNothingElse) {
  const std::string bytes = Jpeg(48, 32), other = Jpeg(32, 48, 5);
  const fs::path file = Add("killed.jpg", bytes), next = Add("next.jpg", other);
  AgeFile(file);
  const std::string facts = WrittenFacts(file);
  testsupport::InChildThatEndsHalfway(42, [&] {
    FileReplaceStepHook = [] { std::_Exit(42); };
    RotateJpegFileLossless(file.string(), 90);
  });
  EXPECT_EQ(WrittenFacts(file), facts);
  EXPECT_TRUE(ReadFileBytes(file) == bytes) << "the picture was damaged";

  ASSERT_TRUE(RotateJpegFileLossless(next.string(), 90));

  EXPECT_EQ(Entries(folder), (std::vector<std::string>{"killed.jpg", "next.jpg"}));
  EXPECT_TRUE(ReadFileBytes(file) == bytes);
  EXPECT_TRUE(testsupport::DjpegFile(next).pixels == testsupport::DjpegBytes(JpegtranBytes(other, "90")).pixels);
}

// Where a turn is killed: while writing the turned file beside the
// picture, after it moved the picture aside (the name free), or after it
// renamed the turned file in (the picture still hidden beside it).
enum class KillAt { Writing, MovedAside, RenamedIn };
const char* const kKillAt[] = {"while writing", "after the move aside", "after the rename in"};

// Turns file by 90° in a child process on such a file system, which ends
// at that point.
void KillTurn(const fs::path& file, KillAt at) {
  static KillAt killAt;
  killAt = at;
  testsupport::InChildThatEndsHalfway(42, [&] {
    const AsOnFuse seams;
    FileReplaceWriter = [](int handle, const void* data, size_t count, int64_t offset) -> int64_t {
      if (killAt == KillAt::Writing && offset > 0) std::_Exit(42);
      return FileWritePositioned(handle, data, std::min<size_t>(count, 256), offset);
    };
    FileReplaceStepDone = [](TFileReplaceStep s) {
      if ((s == TFileReplaceStep::MovedAside && killAt == KillAt::MovedAside) ||
          (s == TFileReplaceStep::RenamedIn && killAt == KillAt::RenamedIn))
        std::_Exit(42);
    };
    RotateJpegFileLossless(file.string(), 90);
  });
}

// Where two names cannot be swapped, a turn killed at each point leaves
// hidden files beside the picture's name. Its folder then stays where it
// was or turns up at another path (a card mounted elsewhere). The viewer's
// next start there, or (where it stayed) in another folder, a turn of
// another picture there or (where it stayed) in another folder, and a turn
// of the picture itself, also of the name the killed turn left free, each
// leave the picture under its name, whole, as it was or as the killed turn
// made it, and nothing beside it; the turn of the picture turns it once
// more.
TEST_F(RotateTest, WhatAKilledTurnLeftIsSettledWhereverItsFolderTurnsUp) {
  const std::string bytes = Jpeg(48, 32), other = Jpeg(32, 48, 5);
  const fs::path elsewhere = tmp / "elsewhere", moved = tmp / "moved";
  fs::create_directories(elsewhere);
  enum class Then { StartHere, StartElsewhere, TurnHere, TurnElsewhere, TurnItself };
  const char* const kThen[] = {"the viewer started there", "the viewer started elsewhere",
                               "another picture there turned", "a picture elsewhere turned",
                               "the picture turned by its name"};
  for (const KillAt at : {KillAt::Writing, KillAt::MovedAside, KillAt::RenamedIn}) {
    for (const bool movedAway : {false, true}) {
      for (const Then then :
           {Then::StartHere, Then::StartElsewhere, Then::TurnHere, Then::TurnElsewhere, Then::TurnItself}) {
        if (movedAway && (then == Then::StartElsewhere || then == Then::TurnElsewhere)) continue;
        SCOPED_TRACE(std::string("killed ") + kKillAt[int(at)] + (movedAway ? ", the folder at another path" : "") +
                     ", then " + kThen[int(then)]);
        fs::remove_all(folder);
        fs::remove_all(moved);
        fs::create_directories(folder);
        KillTurn(Add("killed.jpg", bytes), at);
        Add("next.jpg", other);
        WriteFileBytes(elsewhere / "there.jpg", other);
        if (movedAway) fs::rename(folder, moved);
        const fs::path dir = movedAway ? moved : folder, file = dir / "killed.jpg";
        try {
          switch (then) {
            case Then::StartHere: Start(dir / "next.jpg"); break;
            case Then::StartElsewhere: Start(elsewhere / "there.jpg"); break;
            case Then::TurnHere: EXPECT_TRUE(RotateJpegFileLossless((dir / "next.jpg").string(), 90)); break;
            case Then::TurnElsewhere:
              EXPECT_TRUE(RotateJpegFileLossless((elsewhere / "there.jpg").string(), 90));
              break;
            case Then::TurnItself: EXPECT_TRUE(RotateJpegFileLossless(file.string(), 90)); break;
          }
        } catch (const Exception& e) {
          ADD_FAILURE() << e.Message();
        }
        EXPECT_EQ(Entries(dir), (std::vector<std::string>{"killed.jpg", "next.jpg"}));
        const int turns = (at == KillAt::RenamedIn ? 1 : 0) + (then == Then::TurnItself ? 1 : 0);
        const std::string want = turns == 0 ? bytes : JpegtranBytes(bytes, turns == 1 ? "90" : "180");
        EXPECT_TRUE(testsupport::DjpegFile(file).pixels == testsupport::DjpegBytes(want).pixels);
        if (then == Then::StartHere) {
          driver->Key(win::VK_HOME);
          ExpectShown(file);
        }
        if (driver) driver->Close();
        driver.reset();
      }
    }
  }
}

// A camera card's file system over FUSE, made in an image file and mounted
// for as long as the object lives: exFAT through exfat-fuse (on a loop
// device, which it asks for when run by root) or FAT through fusefat. Why
// it cannot be had here, else empty.
class FuseCard {
public:
  FuseCard(const fs::path& dir, bool exfat) : mount_(dir / "card") {
    fs::create_directories(mount_);
    const fs::path image = dir / "card.img";
    const std::string img = ShellQuote(image.string());
    const char* tools = exfat ? "mkfs.exfat mount.exfat-fuse losetup" : "mkfs.fat fusefat";
    for (const std::string tool : {"fusermount", exfat ? "mount.exfat-fuse" : "fusefat"})
      if (!testsupport::HaveTool(tool)) why_ = std::string(tools) + " are needed (scripts/setup installs them)";
    if (!why_.empty()) return;
    if (::geteuid() != 0 || !fs::exists("/dev/fuse")) {
      why_ = "mounting a file system over FUSE needs /dev/fuse and root here";
      return;
    }
    if (!testsupport::RunSucceeds("truncate -s 16M " + img + " && " + (exfat ? "mkfs.exfat " : "mkfs.fat ") + img +
                                  " >/dev/null 2>&1")) {
      why_ = "the image could not be made";
      return;
    }
    if (exfat) {
      loop_ = testsupport::RunCommand("losetup -f --show " + img + " 2>/dev/null");
      if (!loop_.empty() && loop_.back() == '\n') loop_.pop_back();
      if (loop_.empty()) {
        why_ = "no loop device for exfat-fuse";
        return;
      }
    }
    mount_command_ = exfat ? "mount.exfat-fuse " + ShellQuote(loop_) + " " : "fusefat -o rw+ " + img + " ";
    if (!Mount()) {
      why_ = "the image could not be mounted";
      return;
    }
  }
  // Taken out and put back, at the same mount point or at another one (a
  // second card of the same label in the first one's place): the card's
  // files are numbered anew.
  bool Remount(const fs::path& at = {}) { return TakeOut() && PutBack(at); }
  bool TakeOut() {
    if (!testsupport::RunSucceeds("fusermount -u " + ShellQuote(mount_.string()))) return false;
    mounted_ = false;
    return true;
  }
  bool PutBack(const fs::path& at = {}) {
    if (!at.empty()) {
      fs::create_directories(at);
      mount_ = at;
    }
    return Mount();
  }
  ~FuseCard() {
    if (mounted_) (void)testsupport::RunSucceeds("fusermount -u -z " + ShellQuote(mount_.string()));
    if (!loop_.empty()) (void)testsupport::RunSucceeds("losetup -d " + ShellQuote(loop_) + " 2>/dev/null");
  }
  FuseCard(const FuseCard&) = delete;
  FuseCard& operator=(const FuseCard&) = delete;
  const std::string& Why() const { return why_; }
  const fs::path& Path() const { return mount_; }

private:
  bool Mount() {
    mounted_ = testsupport::RunSucceeds(mount_command_ + ShellQuote(mount_.string()) + " >/dev/null 2>&1");
    return mounted_;
  }
  fs::path mount_;
  std::string why_, loop_, mount_command_;
  bool mounted_ = false;
};

// On a camera card, exFAT through exfat-fuse or FAT through fusefat, which
// swap no names, make no unnamed files and no second names, keep no
// attributes, and on FAT take no new mode, Ctrl+K turns the picture as
// jpegtran does, keeps its write time as the card holds it, and leaves
// nothing beside it; the window shows the turned picture, with no message.
// A turn killed there at each point, the card then taken out and put back
// at the same mount point or at another one, is settled when the viewer
// starts there: the picture is under its name, as it was or turned, and
// nothing is beside it. Only a turned copy written in part, which no byte
// proves the turn's at another mount point, waits there for the card to be
// back at its own.
TEST_F(RotateTest, ACameraCardOverFuseIsTurned) {
  const std::string bytes = Jpeg(48, 32);
  struct Row {
    bool killed;
    KillAt at;
    bool elsewhere;  // mounted again at another mount point
  };
  std::vector<Row> rows{{false, KillAt::Writing, false}};
  for (const KillAt at : {KillAt::Writing, KillAt::MovedAside, KillAt::RenamedIn})
    for (const bool elsewhere : {false, true}) rows.push_back({true, at, elsewhere});
  for (const bool exfat : {true, false}) {
    for (const Row& r : rows) {
      SCOPED_TRACE(std::string(exfat ? "exFAT through exfat-fuse" : "FAT through fusefat") +
                   (r.killed ? std::string(", a turn killed ") + kKillAt[int(r.at)] + ", the card mounted again" +
                                   (r.elsewhere ? " at another mount point" : "")
                             : std::string()));
      const testsupport::TempDir dir;
      FuseCard card(dir.Path(), exfat);
      if (!card.Why().empty()) {
        std::printf("[  SKIPPED ] %s: %s\n", exfat ? "exFAT" : "FAT", card.Why().c_str());
        continue;
      }
      // In a folder, as a camera keeps it: fusefat gives a file renamed there
      // the time of the rename.
      fs::create_directory(card.Path() / "DCIM");
      fs::path file = card.Path() / "DCIM" / "DSC00001.JPG";
      WriteFileBytes(file, bytes);
      AgeFile(file);
      const std::string facts = WrittenFacts(file);
      if (r.killed) {
        KillTurn(file, r.at);
        ASSERT_TRUE(card.Remount(r.elsewhere ? dir.Path() / "card1" : fs::path()));
        file = card.Path() / "DCIM" / "DSC00001.JPG";
        Start(file);
        EXPECT_EQ(Boxes(), 0u) << LastBox();
        if (r.elsewhere && r.at == KillAt::Writing) {
          // At another mount point no byte proves the part of the turned
          // copy the turn's: it stays hidden beside the picture until the
          // card is back where it was turned, and is settled there.
          const std::vector<std::string> there = Entries(file.parent_path());
          ASSERT_EQ(there.size(), 2u);
          EXPECT_TRUE(there[0].starts_with(".DSC00001.JPG.") && there[0].ends_with(".duplexion-tmp")) << there[0];
          EXPECT_TRUE(ReadFileBytes(file) == bytes);
          driver->Close();
          driver.reset();
          ASSERT_TRUE(card.Remount(dir.Path() / "card"));
          file = card.Path() / "DCIM" / "DSC00001.JPG";
          Start(file);
          EXPECT_EQ(Boxes(), 0u) << LastBox();
        }
        const std::string want = r.at == KillAt::RenamedIn ? JpegtranBytes(bytes, "90") : bytes;
        EXPECT_TRUE(testsupport::DjpegFile(file).pixels == testsupport::DjpegBytes(want).pixels);
      } else {
        Start(file);
        Ctrl('K');
        EXPECT_EQ(Boxes(), 0u) << LastBox();
        EXPECT_EQ(WrittenFacts(file), facts);
        EXPECT_TRUE(testsupport::DjpegFile(file).pixels == testsupport::DjpegBytes(JpegtranBytes(bytes, "90")).pixels);
      }
      EXPECT_EQ(Entries(file.parent_path()), std::vector<std::string>{"DSC00001.JPG"});
      ExpectShown(file);
      driver->Close();
      driver.reset();
    }
  }
}

// The notes of the killed turns that wait to be settled.
size_t Notes(const fs::path& state) {
  size_t count = 0;
  const fs::path notes = state / "duplexion" / "replacements";
  if (fs::is_directory(notes))
    for (const auto& e : fs::directory_iterator(notes)) count += e.path().extension() == ".note";
  return count;
}

// A turn on a camera card killed between its two renames (the picture
// hidden beside its free name, the turned copy whole beside it) or after
// them (the picture turned, the old one hidden). Before the card is opened
// again, a folder elsewhere is opened first that holds the card folder's
// hidden names: a copy of it taken with its hidden files (as a backup
// does), or one whose hidden files hold other bytes since (a second card
// prepared from the first, a copy edited). The copy is settled as the card
// would be; the other folder is left as it was, nothing renamed visible or
// removed. Neither ends the turn's note: the card, put back at its own
// mount point or at another one and opened, or a picture in it turned, is
// settled after them, the picture under its name with its bytes and
// nothing hidden beside it; at its own mount point that ends the note.
TEST_F(RotateTest, ACardWhoseCopyOrAnotherFolderIsOpenedFirstIsSettledWhenItTurnsUp) {
  const std::string bytes = Jpeg(48, 32), second = Jpeg(32, 48, 7);
  enum class First { Copy, OtherBytes };
  enum class Then { Open, Turn };
  for (const bool exfat : {true, false}) {
    for (const KillAt at : {KillAt::MovedAside, KillAt::RenamedIn}) {
      for (const First first : {First::Copy, First::OtherBytes}) {
        for (const bool samePath : {true, false}) {
          for (const Then then : {Then::Open, Then::Turn}) {
            SCOPED_TRACE(std::string(exfat ? "exFAT" : "FAT") + ", killed " + kKillAt[int(at)] + ", " +
                         (first == First::Copy ? "a copy of the card's folder" : "a folder with other bytes") +
                         " opened first, the card back at " + (samePath ? "its own" : "another") +
                         " mount point, then " + (then == Then::Open ? "opened" : "a picture in it turned"));
            const testsupport::TempDir dir;
            FuseCard card(dir.Path(), exfat);
            if (!card.Why().empty()) {
              std::printf("[  SKIPPED ] %s: %s\n", exfat ? "exFAT" : "FAT", card.Why().c_str());
              continue;
            }
            fs::remove_all(tmp / "state" / "duplexion");
            const fs::path dcim = card.Path() / "DCIM";
            fs::create_directory(dcim);
            WriteFileBytes(dcim / "DSC00001.JPG", bytes);
            WriteFileBytes(dcim / "DSC00002.JPG", second);
            KillTurn(dcim / "DSC00001.JPG", at);
            ASSERT_EQ(Notes(tmp / "state"), 1u);
            // What the picture's name is to hold once the turn is settled:
            // the picture as it was, or as the killed turn made it.
            const std::string settled = at == KillAt::RenamedIn ? ReadFileBytes(dcim / "DSC00001.JPG") : bytes;
            ASSERT_FALSE(settled.empty());

            // Taken with its hidden files, then the card taken out.
            const fs::path copy = dir.Path() / "Pictures" / "DCIM";
            fs::create_directories(copy.parent_path());
            ASSERT_TRUE(testsupport::RunSucceeds("cp -a " + ShellQuote(dcim.string()) + " " +
                                                 ShellQuote(copy.parent_path().string())));
            if (first == First::OtherBytes)
              for (const std::string& name : Entries(copy))
                if (name.starts_with(".")) {
                  std::string other = ReadFileBytes(copy / name);
                  other[other.size() / 2] ^= 0x5A;
                  WriteFileBytes(copy / name, other);
                }
            ASSERT_TRUE(card.TakeOut());
            std::vector<std::pair<std::string, std::string>> before;
            for (const std::string& name : Entries(copy)) before.emplace_back(name, ReadFileBytes(copy / name));

            Start(copy / "DSC00002.JPG");
            EXPECT_EQ(Boxes(), 0u) << LastBox();
            if (first == First::Copy) {
              EXPECT_EQ(Entries(copy), (std::vector<std::string>{"DSC00001.JPG", "DSC00002.JPG"}));
              EXPECT_TRUE(ReadFileBytes(copy / "DSC00001.JPG") == settled);
            } else {
              std::vector<std::pair<std::string, std::string>> after;
              for (const std::string& name : Entries(copy)) after.emplace_back(name, ReadFileBytes(copy / name));
              EXPECT_TRUE(after == before) << "a folder whose hidden files the turn's bytes do not prove was changed";
            }
            EXPECT_EQ(Notes(tmp / "state"), 1u) << "a folder elsewhere ended the turn's note";
            driver->Close();
            driver.reset();

            ASSERT_TRUE(card.PutBack(samePath ? fs::path() : dir.Path() / "card1"));
            const fs::path back = card.Path() / "DCIM";
            if (then == Then::Open) {
              Start(back / "DSC00002.JPG");
              EXPECT_EQ(Boxes(), 0u) << LastBox();
              driver->Close();
              driver.reset();
            } else {
              EXPECT_TRUE(RotateJpegFileLossless((back / "DSC00002.JPG").string(), 90));
            }
            EXPECT_EQ(Entries(back), (std::vector<std::string>{"DSC00001.JPG", "DSC00002.JPG"}));
            EXPECT_TRUE(ReadFileBytes(back / "DSC00001.JPG") == settled);
            if (then == Then::Turn) {
              EXPECT_TRUE(testsupport::DjpegFile(back / "DSC00002.JPG").pixels ==
                          testsupport::DjpegBytes(JpegtranBytes(second, "90")).pixels);
            } else {
              EXPECT_TRUE(ReadFileBytes(back / "DSC00002.JPG") == second);
            }
            if (samePath) {
              EXPECT_EQ(Notes(tmp / "state"), 0u) << "the card's own folder settled keeps the note";
            }
          }
        }
      }
    }
  }
}

}  // namespace
