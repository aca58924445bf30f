// Turns killed halfway, on a disk and on a camera card's file system over
// FUSE, and how what they left is settled by the next turn or start.
// jpegtran and djpeg (the turn and its pixels) and stat (times, mode,
// owner) are the independent truth.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/JpegRotate.h"
#include "app/YKDirectories.h"
#include "platform/classes/fileinplace.h"
#include "platform/rtl/exceptions.h"
#include "tests/app/rotate_fixture.h"
#include "tests/support/jpeg_oracle.h"
#include "tests/support/loop_reader.h"
#include "tests/support/scoped_env.h"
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
// device, which it asks for when run by root, held for the object's life)
// or FAT through fusefat. More cards go into the same reader: the same loop
// device for exFAT, the same mount point for both. Why it cannot be had
// here, else empty. Unmounted and its loop device let go when the object
// goes, also where an assertion failed; a child killed meanwhile owns
// neither.
class FuseCard {
public:
  FuseCard(const fs::path& dir, bool exfat) : dir_(dir), mount_(dir / "card"), exfat_(exfat) {
    fs::create_directories(mount_);
    const char* tools = exfat ? "mkfs.exfat mount.exfat-fuse losetup" : "mkfs.fat fusefat";
    for (const std::string tool : {"fusermount", exfat ? "mount.exfat-fuse" : "fusefat"})
      if (!testsupport::HaveTool(tool)) why_ = std::string(tools) + " are needed (scripts/setup installs them)";
    if (!why_.empty()) return;
    if (::geteuid() != 0 || !fs::exists("/dev/fuse")) {
      why_ = "mounting a file system over FUSE needs /dev/fuse and root here";
      return;
    }
    if (!Make("card.img")) {
      why_ = "the image could not be made";
      return;
    }
    if (exfat) {
      loop_ = std::make_unique<testsupport::LoopReader>(dir_ / "reader.img", kCardBytes);
      if (!loop_->Hold(dir_ / image_)) {
        why_ = "no loop device for exfat-fuse";
        return;
      }
    }
    if (!Mount()) {
      why_ = "the image could not be mounted";
      return;
    }
  }
  // A card of its own beside the first, empty; the one in the reader stays.
  bool Make(const std::string& image) {
    const std::string img = ShellQuote((dir_ / image).string());
    return testsupport::RunSucceeds("truncate -s " + std::to_string(kCardBytes) + " " + img + " && " +
                                    (exfat_ ? "mkfs.exfat " : "mkfs.fat ") + img + " >/dev/null 2>&1");
  }
  // Taken out and put back, at the same mount point or at another one: the
  // card's files are numbered anew.
  bool Remount(const fs::path& at = {}) { return TakeOut() && PutBack(at); }
  bool TakeOut() {
    if (!mounted_) return true;
    if (!testsupport::RunSucceeds("fusermount -u " + ShellQuote(mount_.string()))) return false;
    mounted_ = false;
    return true;
  }
  bool PutBack(const fs::path& at = {}, bool readOnly = false) {
    if (!at.empty()) {
      fs::create_directories(at);
      mount_ = at;
    }
    return Mount(readOnly);
  }
  // The card in the reader taken out and the image named put in its place,
  // through the same loop device and at the same mount point, mounted to be
  // written or read-only.
  bool Insert(const std::string& image, bool readOnly = false) {
    // exfat-fuse mounts a block device as fuseblk: its unmount returns once
    // the daemon has written out everything, so the card can go.
    if (!TakeOut() || (loop_ && !loop_->Hold(dir_ / image))) return false;
    image_ = image;
    return Mount(readOnly);
  }
  ~FuseCard() {
    if (mounted_) (void)testsupport::RunSucceeds("fusermount -u -z " + ShellQuote(mount_.string()));
  }
  FuseCard(const FuseCard&) = delete;
  FuseCard& operator=(const FuseCard&) = delete;
  // True, and said as GoogleTest says a skip, where the card cannot be had.
  bool Skipped() const {
    if (!why_.empty()) std::printf("[  SKIPPED ] %s: %s\n", exfat_ ? "exFAT" : "FAT", why_.c_str());
    return !why_.empty();
  }
  const fs::path& Path() const { return mount_; }

private:
  bool Mount(bool readOnly = false) {
    const std::string ro = readOnly ? "-o ro " : "";
    const std::string command =
        exfat_ ? "mount.exfat-fuse " + ro + ShellQuote(loop_->Device()) + " "
               : "fusefat " + (readOnly ? ro : "-o rw+ ") + ShellQuote((dir_ / image_).string()) + " ";
    mounted_ = testsupport::RunSucceeds(command + ShellQuote(mount_.string()) + " >/dev/null 2>&1");
    return mounted_;
  }
  static constexpr int64_t kCardBytes = 16 << 20;
  fs::path dir_, mount_;
  bool exfat_;
  std::string why_, image_ = "card.img";
  std::unique_ptr<testsupport::LoopReader> loop_;
  bool mounted_ = false;
};

// Times a card keeps: FAT keeps write times to two seconds, and fusefat and
// exfat-fuse set none where one of the two is omitted (touch -m), so both
// at once, on an even second. Read back once the card is mounted again,
// as the card holds them.
void AgeOnCard(const fs::path& file) {
  ASSERT_TRUE(testsupport::RunSucceeds("touch -d '2020-01-02 03:04:06' " + ShellQuote(file.string())));
}

// On a camera card, exFAT through exfat-fuse or FAT through fusefat, which
// swap no names, make no unnamed files and no second names, keep no
// attributes, and on FAT take no new mode, Ctrl+K turns the picture as
// jpegtran does and leaves nothing beside it; the window shows the turned
// picture, with no message. A turn killed there at each point, the card
// then taken out and put back at the same mount point or at another one, is
// settled when the viewer starts there: the picture is under its name, as
// it was or turned, and nothing is beside it; a turned copy written in part
// goes too, beside the picture its bytes prove the one the turn read. The
// picture keeps its write time, as the card holds it mounted again, also
// where a rename there moved it on (fusefat) and it was put back.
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
      if (card.Skipped()) continue;
      // In a folder, as a camera keeps it: fusefat gives a file renamed there
      // the time of the rename.
      fs::create_directory(card.Path() / "DCIM");
      fs::path file = card.Path() / "DCIM" / "DSC00001.JPG";
      WriteFileBytes(file, bytes);
      AgeOnCard(file);
      ASSERT_TRUE(card.Remount());
      const std::string facts = WrittenFacts(file);
      ASSERT_NE(facts.find("2020-01-02 03:04:06"), std::string::npos) << facts;
      if (r.killed) {
        KillTurn(file, r.at);
        ASSERT_TRUE(card.Remount(r.elsewhere ? dir.Path() / "card1" : fs::path()));
        file = card.Path() / "DCIM" / "DSC00001.JPG";
        Start(file);
        EXPECT_EQ(Boxes(), 0u) << LastBox();
        const std::string want = r.at == KillAt::RenamedIn ? JpegtranBytes(bytes, "90") : bytes;
        EXPECT_TRUE(testsupport::DjpegFile(file).pixels == testsupport::DjpegBytes(want).pixels);
      } else {
        Start(file);
        Ctrl('K');
        EXPECT_EQ(Boxes(), 0u) << LastBox();
        EXPECT_TRUE(testsupport::DjpegFile(file).pixels == testsupport::DjpegBytes(JpegtranBytes(bytes, "90")).pixels);
      }
      EXPECT_EQ(Entries(file.parent_path()), std::vector<std::string>{"DSC00001.JPG"});
      ExpectShown(file);
      driver->Close();
      driver.reset();
      ASSERT_TRUE(card.Remount());
      EXPECT_EQ(WrittenFacts(file), facts);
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
// nothing hidden beside it. None of this ends the note, as none is the
// mount the turn ran on.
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
            if (card.Skipped()) continue;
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
            // Mounted again, the card is no longer on the mount the turn ran
            // on, which alone ends the note: it waits out its days.
            EXPECT_EQ(Notes(tmp / "state"), 1u) << "a mount other than the turn's own ended the note";
          }
        }
      }
    }
  }
}

// A folder's entries with their bytes.
std::vector<std::pair<std::string, std::string>> Contents(const fs::path& dir) {
  std::vector<std::pair<std::string, std::string>> out;
  for (const std::string& name : Entries(dir)) out.emplace_back(name, ReadFileBytes(dir / name));
  return out;
}

// A turn on a camera card killed while it wrote the turned copy, between its
// two renames, or after them. The card is taken out, and a second card of
// the same camera goes into the same reader at the same mount point: its
// DCIM folder has the first one's device and inode numbers. It holds the
// first card's hidden names with other bytes (and another picture under
// the name), or a copy of the first card's folder. Opened first, the second
// card is left byte for byte, or the copy settled as its bytes prove, and
// the turn's note stays. The first card, back in the reader and opened, is
// settled: the picture under its name, as it was or as the turn made it,
// shown, and nothing beside it.
TEST_F(RotateTest, ASecondCardInTheSameReaderIsLeftAsItIsAndTheFirstIsSettledWhenItIsBack) {
  const std::string bytes = Jpeg(48, 32), second = Jpeg(32, 48, 7), theirs = Jpeg(48, 32, 9);
  for (const bool exfat : {true, false}) {
    for (const KillAt at : {KillAt::Writing, KillAt::MovedAside, KillAt::RenamedIn}) {
      for (const bool copy : {false, true}) {
        SCOPED_TRACE(std::string(exfat ? "exFAT" : "FAT") + ", killed " + kKillAt[int(at)] + ", the second card " +
                     (copy ? "with a copy of the first card's folder" : "with other bytes under the hidden names"));
        const testsupport::TempDir dir;
        FuseCard card(dir.Path(), exfat);
        if (card.Skipped()) continue;
        fs::remove_all(tmp / "state" / "duplexion");
        const fs::path dcim = card.Path() / "DCIM", file = dcim / "DSC00001.JPG";
        fs::create_directory(dcim);
        WriteFileBytes(file, bytes);
        WriteFileBytes(dcim / "DSC00002.JPG", second);
        KillTurn(file, at);
        ASSERT_EQ(Notes(tmp / "state"), 1u);
        const std::string settled = at == KillAt::RenamedIn ? ReadFileBytes(file) : bytes;
        ASSERT_FALSE(settled.empty());
        const auto left = Contents(dcim);
        ASSERT_EQ(left.size(), 3u) << "the killed turn left nothing hidden";
        TFileVersion first;
        ASSERT_TRUE(FileGetVersion(dcim.string(), first));

        ASSERT_TRUE(card.Make("second.img"));
        ASSERT_TRUE(card.Insert("second.img"));
        fs::create_directory(dcim);
        TFileVersion other;
        ASSERT_TRUE(FileGetVersion(dcim.string(), other));
        if (first.Device != other.Device || first.Inode != other.Inode)
          std::printf("[   NOTE   ] the second card's DCIM is numbered %llu/%llu, the first's %llu/%llu\n",
                      (unsigned long long)other.Device, (unsigned long long)other.Inode,
                      (unsigned long long)first.Device, (unsigned long long)first.Inode);
        for (const auto& [name, was] : left) {
          std::string there = was;
          if (!copy && name == "DSC00001.JPG") there = theirs;
          if (!copy && name.starts_with(".")) there[there.size() / 2] ^= 0x5A;
          WriteFileBytes(dcim / name, there);
        }
        const auto before = Contents(dcim);
        Start(dcim / "DSC00002.JPG");
        EXPECT_EQ(Boxes(), 0u) << LastBox();
        if (copy) {
          EXPECT_EQ(Entries(dcim), (std::vector<std::string>{"DSC00001.JPG", "DSC00002.JPG"}));
          EXPECT_TRUE(ReadFileBytes(file) == settled);
        } else {
          EXPECT_TRUE(Contents(dcim) == before) << "the second card was changed";
        }
        EXPECT_EQ(Notes(tmp / "state"), 1u) << "the second card ended the turn's note";
        driver->Close();
        driver.reset();

        ASSERT_TRUE(card.Insert("card.img"));
        Start(dcim / "DSC00002.JPG");
        EXPECT_EQ(Boxes(), 0u) << LastBox();
        EXPECT_EQ(Entries(dcim), (std::vector<std::string>{"DSC00001.JPG", "DSC00002.JPG"}));
        EXPECT_TRUE(ReadFileBytes(file) == settled);
        EXPECT_TRUE(ReadFileBytes(dcim / "DSC00002.JPG") == second);
        driver->Key(win::VK_HOME);
        ExpectShown(file);
        driver->Close();
        driver.reset();
      }
    }
  }
}

// Turns on a camera card killed between their two renames, one picture's
// or both pictures', the card then mounted read-only. Opened, by the
// picture beside it or as the folder where every picture waits, it says in
// one box, in the user's language, which pictures wait hidden and that they
// come back once the card can be written; nothing on the card changes, and
// a folder whose pictures all wait is not called empty. Mounted to be
// written again and opened, it is settled, with no box.
TEST_F(RotateTest, ACardMountedReadOnlyNamesThePicturesThatWait) {
  const std::string bytes = Jpeg(48, 32), second = Jpeg(32, 48, 7);
  for (const bool exfat : {true, false}) {
    for (const bool german : {false, true}) {
      for (const bool both : {false, true}) {
        SCOPED_TRACE(std::string(exfat ? "exFAT" : "FAT") + (german ? ", German" : ", English") +
                     (both ? ", both pictures wait" : ", one picture waits"));
        const testsupport::TempDir dir;
        FuseCard card(dir.Path(), exfat);
        if (card.Skipped()) continue;
        fs::remove_all(tmp / "state" / "duplexion");
        fs::remove_all(tmp / "state2");
        const fs::path dcim = card.Path() / "DCIM";
        fs::create_directory(dcim);
        WriteFileBytes(dcim / "DSC00001.JPG", bytes);
        WriteFileBytes(dcim / "DSC00002.JPG", second);
        KillTurn(dcim / "DSC00001.JPG", KillAt::MovedAside);
        if (both) {
          // Killed with the first turn's note out of its sight, which would
          // settle it first; the note then joins the first one.
          {
            ScopedEnv state;
            fs::create_directories(tmp / "state2");
            fs::permissions(tmp / "state2", fs::perms(0700), fs::perm_options::replace);
            state.Set("XDG_STATE_HOME", (tmp / "state2").string());
            KillTurn(dcim / "DSC00002.JPG", KillAt::MovedAside);
          }
          for (const auto& e : fs::directory_iterator(tmp / "state2" / "duplexion" / "replacements"))
            if (e.path().extension() == ".note")
              fs::rename(e.path(), tmp / "state" / "duplexion" / "replacements" / e.path().filename());
        }
        ASSERT_EQ(Notes(tmp / "state"), both ? 2u : 1u);
        ASSERT_TRUE(card.Insert("card.img", true));
        const auto before = Contents(dcim);
        ASSERT_EQ(before.size(), both ? 4u : 3u) << "the killed turns left nothing hidden";

        Start(both ? dcim : dcim / "DSC00002.JPG", german ? "de_DE.UTF-8" : nullptr);
        const std::string where = dcim.string();
        const std::string want =
            german ? (both ? "Die Bilder „DSC00001.JPG“, „DSC00002.JPG“ in „" + where +
                                 "“ warten nach unterbrochenen Drehungen unter verborgenen Namen; sie kommen "
                                 "zurück, sobald die Karte beschrieben werden kann."
                           : "Das Bild „DSC00001.JPG“ in „" + where +
                                 "“ wartet nach einer unterbrochenen Drehung unter einem verborgenen Namen; es "
                                 "kommt zurück, sobald die Karte beschrieben werden kann.")
                   : (both ? "The pictures \"DSC00001.JPG\", \"DSC00002.JPG\" in \"" + where +
                                 "\" wait under hidden names from turns that were interrupted; they come back once "
                                 "the card can be written."
                           : "The picture \"DSC00001.JPG\" in \"" + where +
                                 "\" waits under a hidden name from a turn that was interrupted; it comes back once "
                                 "the card can be written.");
        EXPECT_EQ(driver->MessageBoxes(), std::vector<std::string>{want});
        EXPECT_TRUE(Contents(dcim) == before) << "the card mounted read-only was changed";
        if (!both) ExpectShown(dcim / "DSC00002.JPG");
        driver->Close();
        driver.reset();

        ASSERT_TRUE(card.Insert("card.img"));
        Start(dcim);
        EXPECT_EQ(Boxes(), 0u) << LastBox();
        EXPECT_EQ(Entries(dcim), (std::vector<std::string>{"DSC00001.JPG", "DSC00002.JPG"}));
        EXPECT_TRUE(ReadFileBytes(dcim / "DSC00001.JPG") == bytes);
        EXPECT_TRUE(ReadFileBytes(dcim / "DSC00002.JPG") == second);
        driver->Close();
        driver.reset();
      }
    }
  }
}

}  // namespace
