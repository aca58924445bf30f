// Lossless rotation of the shown JPEG in place, driven by Ctrl+I, Ctrl+K and
// Ctrl+L on copies in a scratch folder. jpegtran and djpeg (the turn and its
// pixels), exiftool (the metadata and the MP index) and stat (times, mode,
// owner) are the independent truth.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/JpegRotate.h"
#include "app/MPOFileFormat.h"
#include "app/Main.h"
#include "app/YKDirectories.h"
#include "imaging/view/ielayers.h"
#include "imaging/view/voviderview.h"
#include "platform/classes/fileinplace.h"
#include "platform/classes/streams.h"
#include "platform/display/headless.h"
#include "platform/rtl/scopeexit.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/stdctrls.h"
#include "tests/app/mpo_builder.h"
#include "tests/app/rotate_fixture.h"
#include "tests/support/attributes.h"
#include "tests/support/exiftool.h"
#include "tests/support/imaging/raster_bitmap.h"
#include "tests/support/jpeg_oracle.h"
#include "tests/support/scoped_env.h"
#include "tests/support/testsupport.h"
#include "tests/support/viewer_driver.h"
#include "ui/bars/statusbar/dxStatusBar.h"

namespace fs = std::filesystem;
using testsupport::Raster;
using testsupport::ReadFileBytes;
using testsupport::ShellQuote;
using testsupport::WriteFileBytes;

namespace {

using rotatetest::AgeFile;
using rotatetest::AsOnFuse;
using rotatetest::Entries;
using rotatetest::Facts;
using rotatetest::Jpeg;
using rotatetest::Jpegtran;
using rotatetest::JpegtranBytes;
using rotatetest::RotateTest;
using rotatetest::WrittenFacts;

// Another picture of the same length: the first quantization table's first
// step one larger, which every decoder reads, changes every block's
// brightness and no byte's place.
std::string SameLengthOtherPicture(const std::string& jpeg) {
  std::string other = jpeg;
  const size_t dqt = other.find("\xFF\xDB");
  EXPECT_NE(dqt, std::string::npos) << "no quantization table";
  if (dqt == std::string::npos) return other;
  char& step = other[dqt + 5];
  step = char(uint8_t(step) == 255 ? 254 : uint8_t(step) + 1);
  return other;
}

// Writes bytes into the file where it lies, as `cat other > file` does, until
// its change and write times show it even where the clock ticks coarsely.
void WriteInPlace(const fs::path& file, const std::string& bytes) {
  TFileVersion before;
  ASSERT_TRUE(FileGetVersion(file.string(), before));
  for (int i = 0; i < 100000; ++i) {
    std::ofstream(file, std::ios::binary | std::ios::trunc).write(bytes.data(), std::streamsize(bytes.size()));
    TFileVersion now;
    if (FileGetVersion(file.string(), now) && !(now.Change == before.Change) &&
        !(now.Modification == before.Modification))
      return;
  }
  FAIL() << "the times never moved";
}

const std::vector<std::string> kExifQuery = {"-s", "-n", "-Orientation", "-Make", "-DateTimeOriginal",
                                             "-ExifImageWidth", "-ExifImageHeight"};

// ---------------------------------------------------------------- the keys

// Every key on every orientation, on a picture whose size is no multiple of
// the 16-pixel unit, so that trimming takes part (agreed to). Ctrl+I turns only what
// orientations 6 and 8 ask; the turned file says orientation 1, so a second
// Ctrl+I leaves it alone. Times are taken before anything else reads the
// file: a read after the times were set back counts as a new access.
TEST_F(RotateTest, KeysOverOrientations) {
  REQUIRE_EXIFTOOL();
  struct Row {
    char key;
    int32_t orientation;   // 0: no EXIF block at all
    const char* rotate;    // jpegtran's turn; null: nothing to do
    const char* ext = ".jpg";
  };
  const Row rows[] = {
      {'K', 0, "90"},  {'K', 1, "90"},  {'K', 3, "90"},  {'K', 6, "90"},  {'K', 8, "90"},
      {'L', 0, "270"}, {'L', 1, "270"}, {'L', 3, "270"}, {'L', 6, "270"}, {'L', 8, "270"},
      {'I', 0, nullptr}, {'I', 1, nullptr}, {'I', 3, nullptr}, {'I', 6, "90", ".JPG"}, {'I', 8, "270"},
      // ".jpeg" names a JPEG as well
      {'L', 6, "270", ".jpeg"},
  };
  const std::string plain = Jpeg(37, 21);
  ASSERT_FALSE(plain.empty());
  const fs::path thumb = Add("thumb.bin", Jpeg(16, 9, 5));
  std::vector<fs::path> files;
  std::vector<exiftool::Job> tagging;
  for (const Row& r : rows) {
    files.push_back(Add(std::string("o") + std::to_string(r.orientation) + "_" + r.key + r.ext, plain));
    if (r.orientation)
      tagging.push_back({{"-overwrite_original", "-n", "-Orientation=" + std::to_string(r.orientation),
                          "-Make=Duplexion Camera", "-DateTimeOriginal=2021:03:04 05:06:07", "-ExifImageWidth=37",
                          "-ExifImageHeight=21", "-ThumbnailImage<=" + thumb.string()},
                         files.back()});
  }
  exiftool::RunEach(tagging);
  fs::remove(thumb);
  std::vector<exiftool::Job> before;
  for (const fs::path& f : files) before.push_back({kExifQuery, f});
  const std::vector<std::string> tagsBefore = exiftool::RunEach(before);
  std::vector<std::string> originals;
  for (const fs::path& f : files) {
    originals.push_back(ReadFileBytes(f));
    AgeFile(f);
  }
  ASSERT_EQ(exiftool::Fields(tagsBefore[3])["Orientation"], "6");

  Start(files[0]);
  std::vector<std::string> factsBefore, factsAfter, panels, afterSecondI;
  for (size_t i = 0; i < std::size(rows); ++i) {
    Open(files[i]);
    factsBefore.push_back(Facts(files[i]));
    // Every turn of a 37 x 21 picture cuts pixels off and is asked first.
    if (rows[i].rotate) CtrlAnswered(rows[i].key, true);
    else Ctrl(rows[i].key);
    factsAfter.push_back(Facts(files[i]));
    panels.push_back(Panel0());
    const std::string turned = ReadFileBytes(files[i]);
    Ctrl('I');
    afterSecondI.push_back(ReadFileBytes(files[i]) == turned ? "same" : "changed");
  }
  EXPECT_EQ(Boxes(), 0u) << LastBox();

  std::vector<exiftool::Job> after, thumbs;
  for (const fs::path& f : files) {
    after.push_back({kExifQuery, f});
    thumbs.push_back({{"-b", "-ThumbnailImage"}, f});
  }
  const std::vector<std::string> tagsAfter = exiftool::RunEach(after), thumbsAfter = exiftool::RunEach(thumbs);

  for (size_t i = 0; i < std::size(rows); ++i) {
    const Row& r = rows[i];
    SCOPED_TRACE(std::string("Ctrl+") + r.key + " on orientation " + std::to_string(r.orientation) + r.ext);
    const std::string now = ReadFileBytes(files[i]);
    EXPECT_EQ(factsAfter[i], factsBefore[i]) << "times, permissions or owner changed";
    EXPECT_EQ(afterSecondI[i], "same");
    if (!r.rotate) {
      EXPECT_EQ(now, originals[i]);
      continue;
    }
    ASSERT_NE(now, originals[i]) << "the key did not turn the file";
    const Raster expected = testsupport::DjpegBytes(JpegtranBytes(originals[i], r.rotate));
    const Raster got = testsupport::DjpegBytes(now);
    ASSERT_FALSE(expected.Empty());
    EXPECT_EQ(got.width, expected.width);
    EXPECT_EQ(got.height, expected.height);
    EXPECT_TRUE(got.pixels == expected.pixels) << "the pixels are not jpegtran's turn";
    // The view shows the turned file again.
    EXPECT_EQ(panels[i], std::to_string(expected.width) + " × " + std::to_string(expected.height) + " Pixel");

    auto was = exiftool::Fields(tagsBefore[i]), is = exiftool::Fields(tagsAfter[i]);
    if (!r.orientation) {
      // Without an EXIF block there is no orientation to right and none is made up.
      EXPECT_EQ(is, was);
      continue;
    }
    EXPECT_EQ(is["Orientation"], "1");
    EXPECT_EQ(is["Make"], was["Make"]);
    EXPECT_EQ(is["DateTimeOriginal"], was["DateTimeOriginal"]);
    EXPECT_EQ(is["ExifImageWidth"], std::to_string(expected.width));
    EXPECT_EQ(is["ExifImageHeight"], std::to_string(expected.height));
    // The thumbnail is turned with the picture: upright now, as the picture is.
    const Raster thumbnail = testsupport::DjpegBytes(thumbsAfter[i]);
    ASSERT_FALSE(thumbnail.Empty()) << "no thumbnail";
    EXPECT_LT(thumbnail.width, thumbnail.height);
  }
}

// Four quarter turns of a picture of whole units give the same pixels back;
// each turn on the way swaps the sides.
TEST_F(RotateTest, FourTurnsGiveTheOriginalPixelsBack) {
  const fs::path file = Add("aligned.jpg", Jpeg(48, 32));
  const Raster original = testsupport::DjpegFile(file);
  ASSERT_FALSE(original.Empty());
  Start(file);
  for (int turn = 1; turn <= 4; ++turn) {
    Ctrl('K');
    const Raster now = testsupport::DjpegFile(file);
    ASSERT_EQ(now.width, turn % 2 ? 32 : 48) << "turn " << turn;
    if (turn < 4) {
      EXPECT_FALSE(now.pixels == original.pixels) << "turn " << turn;
    }
  }
  EXPECT_TRUE(testsupport::DjpegFile(file).pixels == original.pixels);
  EXPECT_EQ(Boxes(), 0u) << LastBox();
}

// The turns by angle, and the angles that are refused with the file as it was.
TEST_F(RotateTest, AnglesAndTheirTransforms) {
  const std::string bytes = Jpeg(40, 24);
  struct Row {
    int32_t angle;
    const char* rotate;  // null: refused
  };
  const Row rows[] = {{90, "90"}, {-270, "90"}, {180, "180"}, {-180, "180"}, {270, "270"},
                      {-90, "270"}, {0, nullptr}, {45, nullptr}, {360, nullptr}, {-2, nullptr}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.angle);
    const fs::path file = Add("angle.jpg", bytes);
    if (!r.rotate) {
      try {
        RotateJpegFileLossless(file.string(), r.angle);
        ADD_FAILURE() << "not refused";
      } catch (const EInvalidArgument& e) {
        EXPECT_EQ(e.Message(), "JPG Image can only be rotated 90°, 180°, or 270°");
      }
      EXPECT_EQ(ReadFileBytes(file), bytes);
      continue;
    }
    RotateJpegFileLossless(file.string(), r.angle);
    EXPECT_TRUE(testsupport::DjpegFile(file).pixels == testsupport::DjpegBytes(JpegtranBytes(bytes, r.rotate)).pixels);
  }
}

// ---------------------------------------------------------------- what is left alone

// Only JPEG files turn: the stereo pair, TIFF and PNG files stay as they are,
// bytes and times, and nothing is said.
TEST_F(RotateTest, OtherFilesAreLeftAlone) {
  const fs::path files[] = {
      Add("pair.mpo", ReadFileBytes(testsupport::DataFile("parallax_pair.mpo"))),
      Add("page.tif", ReadFileBytes(testsupport::DataFile("twopage_le.tif"))),
      Add("picture.png", ReadFileBytes(testsupport::DataFile("png_rgb_adam7.png"))),
  };
  Start(files[0]);
  for (const fs::path& f : files) {
    SCOPED_TRACE(f.filename().string());
    AgeFile(f);
    const std::string bytes = ReadFileBytes(f);
    Open(f);
    const std::string facts = Facts(f);
    for (char key : {'K', 'L', 'I'}) Ctrl(key);
    EXPECT_EQ(Facts(f), facts);
    EXPECT_EQ(ReadFileBytes(f), bytes);
  }
  EXPECT_EQ(Boxes(), 0u) << LastBox();
}

// A file that cannot or must not be turned is reported, and stays as it was.
// One whose picture could not be shown is not turned either: nothing of it
// was seen.
TEST_F(RotateTest, BadInputIsReportedAndTheFileStaysAsItWas) {
  const std::string good = Jpeg(40, 24);
  // The frame header's sample precision made 9 bits, which baseline JPEG has not.
  std::string precision = good;
  precision[precision.find("\xFF\xC0") + 4] = 9;
  struct Row {
    const char* name;
    std::string bytes;
    std::function<void(const fs::path&)> before;  // before opening
    const char* message;
  };
  auto chmod = [](const fs::path& p, fs::perms perms) { fs::permissions(p, perms, fs::perm_options::replace); };
  const Row rows[] = {
      {"cut short in its data", good.substr(0, good.size() * 2 / 3), nullptr,
       "Corrupt JPEG data: premature end of data segment"},
      {"cut short before its data", good.substr(0, good.find("\xFF\xDA")), nullptr,
       "was not turned: its picture could not be shown."},
      {"a 9-bit frame", precision, nullptr, "was not turned: its picture could not be shown."},
      {"read-only", good, [&](const fs::path& f) { chmod(f, fs::perms(0444)); },
       "was not turned: the file is read-only. It is left as it was."},
      {"in a read-only folder", good, [&](const fs::path& f) { chmod(f.parent_path(), fs::perms(0555)); },
       "was not turned: its folder is read-only, so the turned file cannot take its place. It is left as it was."},
  };
  Start(Add("start.jpg", good));
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    const fs::path sub = folder / r.name;
    fs::create_directories(sub);
    const fs::path file = sub / "picture.jpg";
    WriteFileBytes(file, r.bytes);
    AgeFile(file);
    TScopeExit writable([&] {
      chmod(sub, fs::perms(0755));
      chmod(file, fs::perms(0644));
    });
    if (r.before) r.before(file);
    Open(file);
    const std::string facts = Facts(file);
    const size_t boxes = Boxes();
    Ctrl('K');
    ASSERT_EQ(Boxes(), boxes + 1);
    EXPECT_NE(LastBox().find(r.message), std::string::npos) << LastBox();
    EXPECT_EQ(Facts(file), facts);
    EXPECT_EQ(ReadFileBytes(file), r.bytes);
    EXPECT_EQ(Entries(sub), std::vector<std::string>{"picture.jpg"});
  }
}

// A file deleted after it was shown is reported; nothing is made in its
// place. The window no longer shows it: the folder, read again first, holds
// no picture now.
TEST_F(RotateTest, AVanishedFileIsReportedAndNotMadeAgain) {
  const fs::path file = Add("gone.jpg", Jpeg(32, 16));
  Start(file);
  fs::remove(file);
  Ctrl('K');
  ASSERT_EQ(Boxes(), 2u);
  EXPECT_EQ(driver->MessageBoxes()[0], "\"" + file.string() +
                                           "\" is no longer there: another program removed or renamed it. The "
                                           "folder holds no pictures any more.");
  EXPECT_EQ(LastBox(), "\"" + file.string() + "\" was not turned: it no longer exists.");
  EXPECT_EQ(form->Caption(), "Duplexion");
  EXPECT_FALSE(fs::exists(fs::symlink_status(file)));
}

// ---------------------------------------------------------------- where the bytes go

// Through a symbolic link the target is turned where it lies; the link stays a link.
TEST_F(RotateTest, ALinkTurnsItsTargetAndStays) {
  const fs::path elsewhere = tmp / "elsewhere";
  fs::create_directories(elsewhere);
  const std::string bytes = Jpeg(32, 48);
  const fs::path target = elsewhere / "target.jpg";
  WriteFileBytes(target, bytes);
  AgeFile(target);
  const fs::path link = folder / "link.jpg";
  fs::create_symlink(target, link);
  Start(link);
  const std::string facts = Facts(target);
  Ctrl('L');
  EXPECT_EQ(Facts(target), facts);
  EXPECT_EQ(Boxes(), 0u) << LastBox();
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(fs::read_symlink(link), target);
  EXPECT_TRUE(testsupport::DjpegFile(target).pixels == testsupport::DjpegBytes(JpegtranBytes(bytes, "270")).pixels);
}

// The writer's double: a disk that takes room more bytes, then fails the
// next calls as a full disk does; after those it has room again.
struct FullDisk {
  static inline int64_t room = 0;
  static inline int failures = 0;
  static inline int calls = 0;
  static inline TCursor cursor = crDefault;  // the screen's cursor while writing
  static int64_t Write(int handle, const void* data, size_t count, int64_t offset) {
    ++calls;
    cursor = Screen->Cursor();
    if (failures == 0) return FileWritePositioned(handle, data, count, offset);
    if (room > 0) {
      const size_t n = size_t(std::min<int64_t>(room, int64_t(count)));
      room -= int64_t(n);
      return FileWritePositioned(handle, data, n, offset);
    }
    --failures;
    errno = ENOSPC;
    return -1;
  }
};

// A write that fails leaves the file as it was, with its times, and nothing
// beside it in its folder; the user learns why. The hourglass shows
// meanwhile and the cursor of before comes back.
TEST_F(RotateTest, AFailedWriteLeavesTheOriginal) {
  const std::string bytes = Jpeg(48, 32);
  const fs::path file = Add("full.jpg", bytes);
  struct Row {
    const char* name;
    int64_t room;
    int failures;
  };
  const Row rows[] = {
      {"the disk fills up halfway", int64_t(bytes.size() / 2), 1},
      {"the disk is full", 0, 1000},
      // Once it could not even put the old bytes back and left a damaged picture.
      {"the disk fills up for good", int64_t(bytes.size() / 2), 1000},
  };
  Start(file);
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    TValueScope<TFileWriteProc> seam(FileReplaceWriter, &FullDisk::Write);
    FullDisk::room = r.room;
    FullDisk::failures = r.failures;
    FullDisk::calls = 0;
    AgeFile(file);
    driver->Key(win::VK_F5);  // shown as it is now
    const std::string facts = Facts(file);
    const std::vector<std::string> entries = Entries(folder);
    const size_t boxes = Boxes();
    Screen->SetCursor(crCross);
    Ctrl('K');
    EXPECT_GT(FullDisk::calls, 0);
    EXPECT_EQ(FullDisk::cursor, crHourGlass);
    EXPECT_EQ(Screen->Cursor(), crCross);
    ASSERT_EQ(Boxes(), boxes + 1);
    EXPECT_EQ(LastBox(), "\"" + file.string() +
                             "\" was not turned. The new file could not be written beside it: No space left on "
                             "device. It is left as it was.");
    EXPECT_EQ(Facts(file), facts);
    EXPECT_EQ(ReadFileBytes(file), bytes);
    EXPECT_EQ(Entries(folder), entries);
  }
  Screen->SetCursor(crDefault);
  // With room on the disk again the same key turns it.
  Ctrl('K');
  EXPECT_NE(ReadFileBytes(file), bytes);
}

// The visible name a turn keeps the picture as it was under, beside another
// program's file under its name, in the user's language.
TEST_F(RotateTest, TheKeptPictureIsNamedInTheUsersLanguage) {
  const struct {
    const char* lang;
    const char* name;
    int32_t number;
    const char* kept;
  } rows[] = {
      {"en_US.UTF-8", "IMG_0001.jpg", 1, "IMG_0001 (before turning).jpg"},
      {"en_US.UTF-8", "IMG_0001.jpg", 2, "IMG_0001 (before turning) 2.jpg"},
      {"de_DE.UTF-8", "IMG_0001.jpg", 1, "IMG_0001 (vor dem Drehen).jpg"},
      {"de_DE.UTF-8", "IMG_0001.JPEG", 3, "IMG_0001 (vor dem Drehen) 3.JPEG"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(std::string(r.lang) + " " + r.name);
    ScopedEnv lang;
    lang.Set("LANG", r.lang);
    lang.Set("LC_ALL", std::nullopt);
    lang.Set("LC_MESSAGES", std::nullopt);
    lang.Set("LANGUAGE", std::nullopt);
    EXPECT_EQ(KeptBeforeTurningName(r.name, r.number), r.kept);
  }
}

// Another program writes another picture of the same length into the shown
// file in the turn's very last step and sets its times back, as tools that
// keep times do: nothing about its size or write time tells. The turn is
// undone and reported, and the file holds that program's picture with the
// times it gave it.
TEST_F(RotateTest, ARewriteThatKeepsTheTimesInTheLastStepIsLeftAlone) {
  const std::string bytes = Jpeg(48, 32);
  static std::string theirs;
  theirs = SameLengthOtherPicture(bytes);
  static fs::path file;
  file = Add("shown.jpg", bytes);
  AgeFile(file);
  const std::string facts = WrittenFacts(file);
  Start(file);
  TValueScope<TFileReplaceStepHook> step(FileReplaceStepHook, [] {
    const std::string f = ShellQuote(file.string());
    ASSERT_TRUE(testsupport::RunSucceeds("touch -r " + f + " " + f + ".times"));
    std::fstream(file, std::ios::in | std::ios::out | std::ios::binary)
        .write(theirs.data(), std::streamsize(theirs.size()));
    ASSERT_TRUE(testsupport::RunSucceeds("touch -r " + f + ".times " + f + " && rm " + f + ".times"));
  });
  Ctrl('K');
  ASSERT_EQ(Boxes(), 1u);
  EXPECT_EQ(LastBox(), "\"" + file.string() +
                           "\" was not turned. Another program changed it meanwhile. It is left as the other "
                           "program left it.");
  EXPECT_EQ(WrittenFacts(file), facts);
  EXPECT_TRUE(ReadFileBytes(file) == theirs) << "the other program's picture was lost";
  EXPECT_EQ(Entries(folder), std::vector<std::string>{"shown.jpg"});
}

// A turn keeps what the user and the system hung on the file: a rating in a
// user attribute and an access list that lets one more user in (its mask
// showing as mode 660), as getfattr and getfacl read them, besides the
// times, permissions and owner.
TEST_F(RotateTest, ATurnKeepsTheAttributesAndTheAccessList) {
  REQUIRE_ATTRIBUTES(folder);
  struct Row {
    const char* name;
    const char* setUp;  // F the file
    const char* shows;  // in getfattr's dump
  };
  const Row rows[] = {
      {"a rating", "setfattr -n user.rating -v 5 \"$F\"", "user.rating=0x35"},
      {"an access list", "chmod 600 \"$F\" && setfacl -m u:4321:rw \"$F\"", "system.posix_acl_access"},
  };
  const std::string bytes = Jpeg(48, 32);
  Start(Add("start.jpg", bytes));
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    const fs::path file = Add(std::string(r.name) + ".jpg", bytes);
    ASSERT_TRUE(attributes::Set(r.setUp, file));
    AgeFile(file);
    const std::string dump = attributes::Dump(file), list = attributes::AccessList(file);
    EXPECT_NE(dump.find(r.shows), std::string::npos) << dump;
    Open(file);
    const std::string facts = Facts(file);
    Ctrl('K');
    EXPECT_EQ(Boxes(), 0u) << LastBox();
    EXPECT_EQ(Facts(file), facts);
    EXPECT_EQ(attributes::Dump(file), dump);
    EXPECT_EQ(attributes::AccessList(file), list);
    EXPECT_TRUE(testsupport::DjpegFile(file).pixels == testsupport::DjpegBytes(JpegtranBytes(bytes, "90")).pixels);
  }
}

// Runs the act once, on the next write of the turned bytes.
struct WhileWriting {
  static inline std::function<void()> act;
  static int64_t Write(int handle, const void* data, size_t count, int64_t offset) {
    if (act) std::exchange(act, nullptr)();
    return FileWritePositioned(handle, data, count, offset);
  }
};

// Another program saves the shown picture after the turn read it (copying
// its new bytes beside it and renaming them over it) or rewrites it in
// place, while the turn asks before cutting pixels off or while it writes:
// the other program's file stays as that program left it, its write time
// included, the user learns why in the user's language, and the window
// shows that program's picture.
TEST_F(RotateTest, ASaveOfAnotherProgramAfterTheReadIsLeftAlone) {
  const std::string bytes = Jpeg(37, 21), theirs = Jpeg(40, 24, 9);
  const std::string replacedEn =
      "\"%s\" was not turned. Another program replaced or removed it meanwhile. It is left as the other program "
      "left it.";
  const std::string replacedDe =
      "\u201e%s\u201c wurde nicht gedreht. Ein anderes Programm hat sie inzwischen ersetzt oder entfernt. Sie "
      "bleibt, wie das andere Programm sie hinterlassen hat.";
  const std::string changedEn =
      "\"%s\" was not turned. Another program changed it meanwhile. It is left as the other program left it.";
  const std::string changedDe =
      "\u201e%s\u201c wurde nicht gedreht. Ein anderes Programm hat sie inzwischen ge\u00e4ndert. Sie bleibt, wie "
      "das andere Programm sie hinterlassen hat.";
  const fs::path file = folder / "shown.jpg";
  std::string left, leftFacts;  // what the other program left
  const auto save = [&] {
    WriteFileBytes(folder / ".shown.jpg.part", theirs);
    ASSERT_TRUE(testsupport::RunSucceeds("touch -d '2010-01-02 03:04:05.5' " +
                                         ShellQuote((folder / ".shown.jpg.part").string())));
    fs::rename(folder / ".shown.jpg.part", file);
    left = theirs;
    leftFacts = WrittenFacts(file);
  };
  // Another picture of the same length: only the times tell.
  const auto rewrite = [&] {
    left = SameLengthOtherPicture(bytes);
    WriteInPlace(file, left);
    leftFacts = WrittenFacts(file);
  };
  struct Row {
    const char* name;
    const char* lang;
    bool whileAsked;  // else while the turned bytes are written
    std::function<void()> act;
    const std::string& said;
  };
  const Row rows[] = {
      {"a save while the turned bytes are written", "en_US.UTF-8", false, save, replacedEn},
      {"a save while the question is asked", "de_DE.UTF-8", true, save, replacedDe},
      {"a rewrite in place while the question is asked", "en_US.UTF-8", true, rewrite, changedEn},
      {"a rewrite in place while the turned bytes are written", "de_DE.UTF-8", false, rewrite, changedDe},
  };
  TValueScope<TFileWriteProc> seam(FileReplaceWriter, &WhileWriting::Write);
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    WriteFileBytes(file, bytes);
    AgeFile(file);
    Start(file, r.lang);
    std::function<void()> act = r.act;
    if (r.whileAsked) {
      Screen->OnActiveFormChange = [&, asked = Screen->OnActiveFormChange](TObject* sender) {
        asked(sender);
        if (dialog && act) std::exchange(act, nullptr)();
      };
    } else {
      WhileWriting::act = std::exchange(act, nullptr);
    }
    CtrlAnswered('K', true);
    EXPECT_FALSE(act || WhileWriting::act) << "the other program never came";
    ASSERT_EQ(Boxes(), 1u);
    EXPECT_EQ(LastBox(), Format(r.said, file.string()));
    EXPECT_EQ(WrittenFacts(file), leftFacts);
    EXPECT_TRUE(ReadFileBytes(file) == left) << "the other program's file was lost";
    EXPECT_EQ(Entries(folder), std::vector<std::string>{"shown.jpg"});
    ExpectShown(file);
    Screen->OnActiveFormChange = nullptr;
    driver->Close();
    driver.reset();
  }
}

// Another program writes into the shown file before Ctrl+K, as `cat
// other.jpg > shown.jpg` does: a picture of another size, which a turn
// would cut 8 pixel rows off, or another picture of the same length. Nothing
// is asked or turned, whatever the user would answer (Yes); the file holds
// what that program wrote, the user learns why, and the window shows that
// picture, which the next Ctrl+K then turns.
TEST_F(RotateTest, AFileChangedSinceItWasShownIsNotTurned) {
  const std::string shown = Jpeg(48, 32, 1);
  struct Row {
    const char* name;
    const char* lang;
    std::string theirs;
    const char* said;
    const char* lost;  // what the question before the next turn names; null: none
  };
  const Row rows[] = {
      {"another size", "en_US.UTF-8", Jpeg(48, 40, 2),
       "\"%s\" was not turned: another program changed it since it was shown. It is shown as it is now.",
       "the bottom 8 pixel rows"},
      {"the same length", "de_DE.UTF-8", SameLengthOtherPicture(shown),
       "\u201e%s\u201c wurde nicht gedreht: Ein anderes Programm hat die Datei ge\u00e4ndert, seit sie angezeigt "
       "wurde. Sie wird jetzt so angezeigt, wie sie ist.",
       nullptr},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    ASSERT_EQ(r.theirs.size() == shown.size(), r.lost == nullptr) << "the fixture does not show the case";
    const fs::path file = Add("shown.jpg", shown);
    Start(file, r.lang);
    // Every question is answered Yes.
    Screen->OnActiveFormChange = [&, watch = Screen->OnActiveFormChange](TObject* sender) {
      const size_t asked = questions.size();
      watch(sender);
      if (questions.size() > asked) driver->Display()->Key(win::VK_RETURN);
    };
    WriteInPlace(file, r.theirs);
    const std::string facts = WrittenFacts(file);
    Ctrl('K');
    EXPECT_TRUE(questions.empty()) << questions.front();
    ASSERT_EQ(Boxes(), 1u);
    EXPECT_EQ(LastBox(), Format(r.said, file.string()));
    EXPECT_TRUE(ReadFileBytes(file) == r.theirs) << "the other program's picture was turned";
    EXPECT_EQ(WrittenFacts(file), facts);
    EXPECT_EQ(Entries(folder), std::vector<std::string>{"shown.jpg"});
    ExpectShown(file);

    Ctrl('K');
    EXPECT_EQ(Boxes(), 1u) << LastBox();
    EXPECT_EQ(questions.size(), r.lost ? 1u : 0u);
    if (r.lost && !questions.empty()) {
      EXPECT_NE(questions[0].find(r.lost), std::string::npos) << questions[0];
    }
    EXPECT_TRUE(testsupport::DjpegFile(file).pixels == testsupport::DjpegBytes(JpegtranBytes(r.theirs, "90")).pixels);
    ExpectShown(file);
    Screen->OnActiveFormChange = nullptr;
    driver->Close();
    driver.reset();
    questions.clear();
  }
}

// Two turns of the same file at once, each from what it read: the one that
// takes the name first is done, the other reports that the file changed, and
// the file holds the turn that was done, whole, with nothing left beside it.
// Here a second turn runs from start to end while the first writes its bytes
// or just before the first renames them.
TEST_F(RotateTest, OfTwoTurnsAtOnceOneIsDoneAndTheOtherReported) {
  const std::string bytes = Jpeg(48, 32);
  const fs::path file = Add("both.jpg", bytes);
  static std::function<void()> second;
  struct Row {
    const char* name;
    bool whileWriting;  // else just before the rename
  };
  const Row rows[] = {{"while the first writes", true}, {"just before the first renames", false}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    WriteFileBytes(file, bytes);
    bool secondDone = false;
    second = [&] {
      const TValueScope<TFileWriteProc> plain(FileReplaceWriter, &FileWritePositioned);
      const TValueScope<TFileReplaceStepHook> none(FileReplaceStepHook, nullptr);
      secondDone = RotateJpegFileLossless(file.string(), 180);
    };
    const auto run = [] { std::exchange(second, nullptr)(); };
    TValueScope<TFileWriteProc> writer(FileReplaceWriter, &WhileWriting::Write);
    TValueScope<TFileReplaceStepHook> step(FileReplaceStepHook, [] {
      if (second) std::exchange(second, nullptr)();
    });
    WhileWriting::act = r.whileWriting ? std::function<void()>(run) : nullptr;
    try {
      RotateJpegFileLossless(file.string(), 90);
      ADD_FAILURE() << "the first turn reported nothing";
    } catch (const EWriteError& e) {
      EXPECT_NE(e.Message().find("Another program replaced or removed it meanwhile."), std::string::npos)
          << e.Message();
    }
    EXPECT_TRUE(secondDone);
    EXPECT_TRUE(testsupport::DjpegFile(file).pixels == testsupport::DjpegBytes(JpegtranBytes(bytes, "180")).pixels);
    EXPECT_EQ(Entries(folder), std::vector<std::string>{"both.jpg"});
  }
}

// ---------------------------------------------------------------- the MP index

// The pictures that an MP index lists (its start, its length) and what each decodes to.
struct Listed {
  std::string type;
  int64_t start = 0, length = 0;
};

std::vector<Listed> ExiftoolPictures(const fs::path& file) {
  std::vector<Listed> out;
  std::istringstream in(exiftool::Run({"-a", "-G1", "-s", "-n", "-MPF:all"}, file));
  std::string line;
  while (std::getline(in, line)) {
    const size_t open = line.find("[MPImage"), colon = line.find(" : ");
    if (open != 0 || colon == std::string::npos) continue;
    const size_t n = std::stoul(line.substr(8)) - 1;
    if (out.size() <= n) out.resize(n + 1);
    const std::string value = line.substr(colon + 3);
    if (line.find(" MPImageType ") != std::string::npos) out[n].type = value;
    if (line.find(" MPImageStart ") != std::string::npos) out[n].start = std::stoll(value);
    if (line.find(" MPImageLength ") != std::string::npos) out[n].length = std::stoll(value);
  }
  return out;
}

// The iPhone's picture with a gain map behind it, saved as ".jpg": both
// pictures turn, exiftool lists them as before, and each one it extracts is
// jpegtran's turn of the one it extracted before.
TEST_F(RotateTest, TheGainMapOfARealFileTurnsWithIt) {
  REQUIRE_SHARED_TESTDATA();
  REQUIRE_EXIFTOOL();
  const fs::path original = testsupport::SharedDataDir() / "real" / "frame_size.mpo";
  const fs::path file = Add("frame_size.jpg", ReadFileBytes(original));
  const std::vector<Listed> before = ExiftoolPictures(file);
  ASSERT_EQ(before.size(), 2u);
  const std::string secondBefore = exiftool::Run({"-b", "-MPImage2"}, file);
  ASSERT_FALSE(secondBefore.empty());
  Start(file);
  CtrlAnswered('K', true);  // both pictures lose their partial edge blocks
  EXPECT_EQ(questions.size(), 1u);
  EXPECT_EQ(Boxes(), 0u) << LastBox();

  const std::vector<Listed> after = ExiftoolPictures(file);
  ASSERT_EQ(after.size(), before.size());
  const std::string bytes = ReadFileBytes(file);
  EXPECT_EQ(after[0].type, before[0].type);
  EXPECT_EQ(after[1].type, before[1].type);
  EXPECT_EQ(after[0].start, 0);
  EXPECT_EQ(after[1].start, after[0].length) << "the gain map follows the first picture";
  EXPECT_EQ(after[1].start + after[1].length, int64_t(bytes.size()));
  EXPECT_TRUE(testsupport::DjpegBytes(bytes.substr(0, size_t(after[0].length))).pixels ==
              testsupport::DjpegBytes(Jpegtran(original, "90")).pixels);
  const Raster second = testsupport::DjpegBytes(exiftool::Run({"-b", "-MPImage2"}, file));
  const Raster expected = testsupport::DjpegBytes(JpegtranBytes(secondBefore, "90"));
  ASSERT_FALSE(expected.Empty());
  EXPECT_EQ(second.width, expected.width);
  EXPECT_TRUE(second.pixels == expected.pixels);
}

// MP indexes made here, little- and big-endian, with one picture or three
// (and bytes between them that no entry lists). After the turn the parser of
// the viewer (for little-endian ones) and exiftool find every picture where
// the index says, each jpegtran's turn of the one before.
TEST_F(RotateTest, EveryListedPictureTurnsAndIsFoundAgain) {
  REQUIRE_EXIFTOOL();
  struct Row {
    const char* name;
    bool bigEndian;
    int pictures;
  };
  const Row rows[] = {{"one picture", false, 1}, {"three pictures", false, 3}, {"big-endian", true, 2}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    mpob::MpoLayout layout;
    layout.bigEndian = r.bigEndian;
    std::vector<std::string> jpegs;
    for (int i = 0; i < r.pictures; ++i) {
      jpegs.push_back(Jpeg(40 + 16 * i, 24 + 8 * i, i * 40));
      mpob::PictureLayout p;
      p.individualNum = uint32_t(i + 1);
      p.body = mpob::BodyOf(jpegs.back());
      p.padding = i + 1 < r.pictures ? std::string(7, char(0xFF)) : std::string();
      layout.pictures.push_back(p);
    }
    const fs::path file = Add(std::string(r.name) + ".jpg", mpob::BuildMpo(layout));
    const std::vector<Listed> before = ExiftoolPictures(file);
    ASSERT_EQ(before.size(), size_t(r.pictures));

    RotateJpegFileLossless(file.string(), 90);

    const std::string bytes = ReadFileBytes(file);
    const std::vector<Listed> after = ExiftoolPictures(file);
    ASSERT_EQ(after.size(), before.size());
    int64_t next = 0;
    for (int i = 0; i < r.pictures; ++i) {
      SCOPED_TRACE(i + 1);
      EXPECT_EQ(after[size_t(i)].type, before[size_t(i)].type);
      EXPECT_EQ(after[size_t(i)].start, next) << "the pictures follow each other in their order";
      next += after[size_t(i)].length;
      const Raster got = testsupport::DjpegBytes(bytes.substr(size_t(after[size_t(i)].start), size_t(after[size_t(i)].length)));
      const Raster expected = testsupport::DjpegBytes(JpegtranBytes(jpegs[size_t(i)], "90"));
      ASSERT_FALSE(expected.Empty());
      EXPECT_EQ(got.width, expected.width);
      EXPECT_TRUE(got.pixels == expected.pixels);
    }
    EXPECT_EQ(next, int64_t(bytes.size()));
    if (r.bigEndian) continue;  // the viewer's parser reads little-endian indexes only
    TMemoryStream stream;
    stream.WriteBuffer(bytes.data(), int64_t(bytes.size()));
    stream.SetPosition(0);
    TMPOInfo info;
    info.LoadFromStream(stream);
    ASSERT_EQ(info.GetNumberOfImages(), r.pictures);
    for (int i = 0; i < r.pictures; ++i) {
      EXPECT_EQ(info.GetImageOffset(i), after[size_t(i)].start);
      EXPECT_EQ(info.GetImageSize(i), after[size_t(i)].length);
    }
  }
}

// A further picture that cannot be turned, or an entry that points outside
// the file, cancels the whole turn: the file stays as it was.
TEST_F(RotateTest, AnUnturnablePictureCancelsTheTurn) {
  struct Row {
    const char* name;
    std::function<void(mpob::MpoLayout&)> spoil;
    const char* message;
  };
  const Row rows[] = {
      {"a second picture cut short",
       [](mpob::MpoLayout& l) { l.pictures[1].body.resize(l.pictures[1].body.find("\xFF\xDA") + 30); },
       "Corrupt JPEG data: premature end of data segment"},
      {"an entry beyond the end", [](mpob::MpoLayout& l) { l.offset2Override = 0x7FFFFF00; },
       "picture 2 lies outside the file"},
      {"an index without entries", [](mpob::MpoLayout& l) { l.numberOfImages = mpob::Long(0xB001, 0); },
       "it lists no pictures"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    mpob::MpoLayout layout;
    for (int i = 0; i < 2; ++i) {
      mpob::PictureLayout p;
      p.individualNum = uint32_t(i + 1);
      p.body = mpob::BodyOf(Jpeg(32, 16, i));
      layout.pictures.push_back(p);
    }
    r.spoil(layout);
    const std::string bytes = mpob::BuildMpo(layout);
    const fs::path file = Add("spoilt.jpg", bytes);
    try {
      RotateJpegFileLossless(file.string(), 90);
      ADD_FAILURE() << "not refused";
    } catch (const Exception& e) {
      EXPECT_NE(e.Message().find(r.message), std::string::npos) << e.Message();
    }
    EXPECT_EQ(ReadFileBytes(file), bytes);
  }
}

// ---------------------------------------------------------------- what a turn cuts off

// jpegtran -perfect refuses exactly the turns that would drop a partial block.
bool JpegtranPerfect(const std::string& jpeg, const std::string& rotate) {
  testsupport::TempDir dir;
  WriteFileBytes(dir / "in.jpg", jpeg);
  return testsupport::RunSucceeds("jpegtran -perfect -rotate " + rotate + " " + ShellQuote((dir / "in.jpg").string()) +
                                  " >/dev/null 2>&1");
}

// A turn that cuts pixel rows or columns off asks first and names them; No
// leaves the file as it was, bytes and times, Yes turns it as jpegtran -trim
// does. A turn that cuts nothing off does not ask. The unit of each sampling:
// 16 x 16 pixels for 4:2:0, 16 x 8 for 4:2:2, 8 x 8 for 4:4:4.
TEST_F(RotateTest, AskedBeforeCuttingPixelsOff) {
  struct Row {
    const char* sample;
    int32_t width, height;
    char key;
    const char* rotate;
    const char* lost;  // what the question names; null: no question
  };
  const Row rows[] = {
      {"2x2", 48, 40, 'K', "90", "the bottom 8 pixel rows"},
      {"2x2", 40, 48, 'L', "270", "the right 8 pixel columns"},
      {"2x2", 48, 32, 'K', "90", nullptr},
      {"2x1", 40, 20, 'K', "90", "the bottom 4 pixel rows"},
      {"2x1", 40, 24, 'L', "270", "the right 8 pixel columns"},
      {"2x1", 32, 20, 'L', "270", nullptr},
      {"1x1", 37, 21, 'K', "90", "the bottom 5 pixel rows"},
      {"1x1", 37, 21, 'L', "270", "the right 5 pixel columns"},
      {"1x1", 40, 24, 'K', "90", nullptr},
  };
  Start(Add("start.jpg", Jpeg(32, 32)));
  for (const Row& r : rows) {
    const std::string bytes = Jpeg(r.width, r.height, 3, r.sample);
    ASSERT_FALSE(bytes.empty());
    EXPECT_EQ(JpegtranPerfect(bytes, r.rotate), r.lost == nullptr) << "the fixture does not show the case";
    for (const bool yes : {false, true}) {
      if (!r.lost && !yes) continue;
      SCOPED_TRACE(std::string(r.sample) + " " + std::to_string(r.width) + " x " + std::to_string(r.height) +
                   " Ctrl+" + r.key + (r.lost ? (yes ? ", Yes" : ", No") : ""));
      const fs::path file = Add(std::string("turn_") + r.sample + "_" + std::to_string(r.width) + ".jpg", bytes);
      AgeFile(file);
      Open(file);
      const std::string facts = Facts(file);
      const size_t asked = questions.size();
      if (r.lost) CtrlAnswered(r.key, yes);
      else Ctrl(r.key);
      EXPECT_EQ(Boxes(), 0u) << LastBox();
      EXPECT_EQ(Facts(file), facts);
      if (r.lost) {
        ASSERT_EQ(questions.size(), asked + 1) << "no question";
        EXPECT_NE(questions.back().find(r.lost), std::string::npos) << questions.back();
        EXPECT_TRUE(testsupport::ShowsPath(questions.back(), file)) << questions.back();
      } else {
        EXPECT_EQ(questions.size(), asked) << (questions.empty() ? "" : questions.back());
      }
      if (r.lost && !yes) {
        EXPECT_EQ(ReadFileBytes(file), bytes);
        continue;
      }
      const Raster expected = testsupport::DjpegBytes(JpegtranBytes(bytes, r.rotate));
      const Raster got = testsupport::DjpegFile(file);
      ASSERT_FALSE(expected.Empty());
      EXPECT_EQ(got.width, expected.width);
      EXPECT_EQ(got.height, expected.height);
      EXPECT_TRUE(got.pixels == expected.pixels);
    }
  }
}

// Pictures smaller than a block unit, 12 x 10 and 8 x 8 at 4:2:0 and 4:4:4,
// turned by Ctrl+K, Ctrl+L and Ctrl+I (orientations 6 and 8). At 4:4:4 the
// unit is 8 pixels: the 12 x 10 picture loses its partial blocks, asked
// first, and the 8 x 8 one turns whole without a question, both as jpegtran
// -trim turns them. At 4:2:0 neither has a whole 16-pixel unit along the axis
// a quarter turn mirrors: jpegtran -trim then cuts nothing but leaves that
// axis unmirrored (a mirror image, not a turn), and a lossless turn has
// nothing it can move. Such a picture is coded anew, whole, after a question
// of its own: its pixels are the source's, turned, within one more coding.
// No leaves the file as it was.
TEST_F(RotateTest, PicturesSmallerThanABlockTurnWhole) {
  REQUIRE_EXIFTOOL();
  struct Row {
    const char* sample;
    int32_t width, height;
    char key;
    int32_t orientation;  // 0: no EXIF block
    int quarterTurns;     // clockwise
    const char* asked;    // in the question; null: none
  };
  const char* const recodes = "is too small to be turned without loss: turning it codes its picture anew";
  const Row rows[] = {
      {"2x2", 12, 10, 'K', 0, 1, recodes},
      {"2x2", 12, 10, 'L', 0, 3, recodes},
      {"2x2", 12, 10, 'I', 6, 1, recodes},
      {"2x2", 8, 8, 'K', 0, 1, recodes},
      {"2x2", 8, 8, 'L', 0, 3, recodes},
      {"2x2", 8, 8, 'I', 8, 3, recodes},
      {"1x1", 12, 10, 'K', 0, 1, "the bottom 2 pixel rows would be lost"},
      {"1x1", 12, 10, 'L', 0, 3, "the right 4 pixel columns would be lost"},
      {"1x1", 12, 10, 'I', 6, 1, "the bottom 2 pixel rows would be lost"},
      {"1x1", 8, 8, 'K', 0, 1, nullptr},
      {"1x1", 8, 8, 'L', 0, 3, nullptr},
      {"1x1", 8, 8, 'I', 8, 3, nullptr},
  };
  std::vector<fs::path> files;
  std::vector<exiftool::Job> tagging;
  for (const Row& r : rows) {
    const std::string name = std::string("small_") + r.sample + "_" + std::to_string(r.width) + "_" + r.key + ".jpg";
    files.push_back(Add(name, Jpeg(r.width, r.height, r.width, r.sample)));
    if (r.orientation)
      tagging.push_back({{"-overwrite_original", "-n", "-Orientation=" + std::to_string(r.orientation)}, files.back()});
  }
  exiftool::RunEach(tagging);
  Start(Add("start.jpg", Jpeg(32, 32)));
  std::vector<exiftool::Job> orientations;
  for (size_t i = 0; i < std::size(rows); ++i) {
    const Row& r = rows[i];
    const fs::path& file = files[i];
    SCOPED_TRACE(std::string(r.sample) + " " + std::to_string(r.width) + " x " + std::to_string(r.height) + " Ctrl+" +
                 r.key);
    const std::string before = ReadFileBytes(file);
    const bool recoded = r.asked == recodes;
    Open(file);
    const size_t asked = questions.size();
    if (r.asked) {
      CtrlAnswered(r.key, false);
      EXPECT_EQ(ReadFileBytes(file), before) << "No turned it";
      CtrlAnswered(r.key, true);
      ASSERT_EQ(questions.size(), asked + 2) << "not asked";
      EXPECT_NE(questions.back().find(r.asked), std::string::npos) << questions.back();
    } else {
      Ctrl(r.key);
      EXPECT_EQ(questions.size(), asked) << questions.back();
    }
    EXPECT_EQ(Boxes(), 0u) << LastBox();
    const Raster got = testsupport::DjpegFile(file);
    const Raster want = recoded ? testsupport::Turned(testsupport::DjpegBytes(before), r.quarterTurns)
                                : testsupport::DjpegBytes(JpegtranBytes(before, r.quarterTurns == 1 ? "90" : "270"));
    ASSERT_FALSE(want.Empty());
    ASSERT_EQ(got.width, want.width);
    ASSERT_EQ(got.height, want.height);
    if (recoded) {
      EXPECT_LE(testsupport::MeanDifference(got, want), 8.0) << "not the picture turned";
    } else {
      EXPECT_TRUE(got.pixels == want.pixels) << "not jpegtran's turn";
    }
    ExpectShown(file);
    if (r.orientation) orientations.push_back({{"-s", "-n", "-Orientation"}, file});
  }
  for (const std::string& tags : exiftool::RunEach(orientations)) EXPECT_EQ(exiftool::Fields(tags)["Orientation"], "1");
}

// A Fujifilm camera file's stub, whose picture is 8 x 8 pixels at 4:2:0,
// turns whole too.
TEST_F(RotateTest, ARealPictureSmallerThanABlockTurnsWhole) {
  REQUIRE_SHARED_TESTDATA();
  const std::string bytes = ReadFileBytes(testsupport::SharedDataDir() / "real" / "FujiFilm.jpg");
  const fs::path file = Add("FujiFilm.jpg", bytes);
  Start(file);
  CtrlAnswered('K', true);
  ASSERT_EQ(questions.size(), 1u);
  EXPECT_NE(questions[0].find("is too small to be turned without loss"), std::string::npos) << questions[0];
  EXPECT_EQ(Boxes(), 0u) << LastBox();
  const Raster want = testsupport::Turned(testsupport::DjpegBytes(bytes), 1);
  const Raster got = testsupport::DjpegFile(file);
  ASSERT_FALSE(want.Empty());
  ASSERT_EQ(got.width, want.width);
  ASSERT_EQ(got.height, want.height);
  EXPECT_LE(testsupport::MeanDifference(got, want), 8.0);
  ExpectShown(file);
}

// The questions for one edge and for both, with one row or column or
// several, in both languages; the one for a picture coded anew; and the one
// for the further pictures of an MP index when only they lose pixels.
TEST_F(RotateTest, TheQuestionNamesWhatGoesInTheUsersLanguage) {
  mpob::MpoLayout layout;
  for (const auto& [w, h] : {std::pair{48, 32}, std::pair{40, 24}}) {
    mpob::PictureLayout p;
    p.individualNum = uint32_t(layout.pictures.size() + 1);
    p.body = mpob::BodyOf(Jpeg(w, h, w));
    layout.pictures.push_back(p);
  }
  struct Row {
    const char* lang;
    std::string bytes;
    int32_t angle;
    const char* question;
  };
  const Row rows[] = {
      {"en_US.UTF-8", Jpeg(37, 21, 0, "1x1"), 180,
       "can only be turned without loss if the partial blocks at its edges are cut off: the bottom 5 pixel rows and "
       "the right 5 pixel columns would be lost. Turn it anyway?"},
      {"de_DE.UTF-8", Jpeg(37, 21, 0, "1x1"), 180,
       "lässt sich nur verlustfrei drehen, wenn die angeschnittenen Blöcke an den Rändern wegfallen: Das Bild würde "
       "dabei die unteren 5 Pixelzeilen und die rechten 5 Pixelspalten verlieren. Trotzdem drehen?"},
      // One row or one column is one.
      {"en_US.UTF-8", Jpeg(16, 17, 0, "1x1"), 90,
       "can only be turned without loss if the partial blocks at its edge are cut off: the bottom pixel row would be "
       "lost. Turn it anyway?"},
      {"de_DE.UTF-8", Jpeg(16, 17, 0, "1x1"), 90,
       "lässt sich nur verlustfrei drehen, wenn die angeschnittenen Blöcke am Rand wegfallen: Das Bild würde dabei "
       "die unterste Pixelzeile verlieren. Trotzdem drehen?"},
      {"en_US.UTF-8", Jpeg(17, 16, 0, "1x1"), -90,
       "can only be turned without loss if the partial blocks at its edge are cut off: the rightmost pixel column "
       "would be lost. Turn it anyway?"},
      {"de_DE.UTF-8", Jpeg(17, 16, 0, "1x1"), -90,
       "lässt sich nur verlustfrei drehen, wenn die angeschnittenen Blöcke am Rand wegfallen: Das Bild würde dabei "
       "die Pixelspalte am rechten Rand verlieren. Trotzdem drehen?"},
      {"en_US.UTF-8", Jpeg(17, 12, 0, "1x1"), 180,
       "can only be turned without loss if the partial blocks at its edges are cut off: the bottom 4 pixel rows and "
       "the rightmost pixel column would be lost. Turn it anyway?"},
      {"de_DE.UTF-8", Jpeg(9, 9, 0, "1x1"), 180,
       "lässt sich nur verlustfrei drehen, wenn die angeschnittenen Blöcke an den Rändern wegfallen: Das Bild würde "
       "dabei die unterste Pixelzeile und die Pixelspalte am rechten Rand verlieren. Trotzdem drehen?"},
      // Too small for a whole block unit: coded anew.
      {"de_DE.UTF-8", Jpeg(8, 8), 90,
       "ist zu klein, um verlustfrei gedreht zu werden: Beim Drehen wird das Bild neu kodiert, was etwas Qualität "
       "kostet (abgeschnitten wird nichts). Trotzdem drehen?"},
      {"en_US.UTF-8", mpob::BuildMpo(layout), 90,
       "holds further pictures that can only be turned without loss if the partial blocks at their edges are cut off"},
      {"de_DE.UTF-8", mpob::BuildMpo(layout), 90, "enthält weitere Bilder"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::string(r.lang) + ", " + std::to_string(r.angle));
    const fs::path file = Add("asked.jpg", r.bytes);
    Start(file, r.lang);
    questions.clear();
    driver->Display()->Key(win::VK_ESCAPE);  // No, waiting for the question
    Application->Guard(form, [&] { form->RotateCurrentJpeg(r.angle); });
    driver->Pump();
    ASSERT_EQ(questions.size(), 1u);
    // The file's name in the language's quotation marks.
    const bool german = std::string(r.lang) == "de_DE.UTF-8";
    const std::string after = std::string(german ? "\u201c " : "\" ") + r.question;
    EXPECT_TRUE(questions[0].starts_with(german ? "\u201e" : "\"") && testsupport::ShowsPath(questions[0], file, after))
        << questions[0];
    EXPECT_EQ(ReadFileBytes(file), r.bytes);
    EXPECT_EQ(Boxes(), 0u) << LastBox();
    driver->Close();
    driver.reset();
  }
}

// A file the turn may not write is refused in the user's language.
TEST_F(RotateTest, ARefusalSpeaksTheUsersLanguage) {
  const std::string bytes = Jpeg(48, 32, 48);
  static fs::path taken;
  // Another program's file under the name once the old picture is aside.
  TValueScope<TFileReplaceStepDoneHook> done(FileReplaceStepDone, [](TFileReplaceStep s) {
    if (s == TFileReplaceStep::MovedAside && !taken.empty()) WriteFileBytes(taken, "theirs");
  });
  // Why: the file is read-only, another program's file takes the name, or
  // another turn of the user's holds the user's lock of all turns.
  enum class Why { ReadOnly, NameTaken, HeldUp };
  const struct {
    const char* lang;
    Why why;
    const char* said;
    const char* kept;  // the picture as it was, beside it
  } rows[] = {
      {"en_US.UTF-8", Why::ReadOnly, "\"%s\" was not turned: the file is read-only. It is left as it was.", nullptr},
      {"de_DE.UTF-8", Why::ReadOnly,
       "\u201e%s\u201c wurde nicht gedreht: Die Datei ist schreibgesch\u00fctzt. Sie bleibt, wie sie war.", nullptr},
      {"en_US.UTF-8", Why::HeldUp,
       "\"%s\" was not turned: another turn in this window or in another Duplexion window was not done after a "
       "second. It is left as it was.",
       nullptr},
      {"de_DE.UTF-8", Why::HeldUp,
       "\u201e%s\u201c wurde nicht gedreht: Eine andere Drehung in diesem oder einem anderen Duplexion-Fenster war "
       "nach einer Sekunde nicht fertig. Sie bleibt, wie sie war.",
       nullptr},
      {"en_US.UTF-8", Why::NameTaken,
       "\"%s\" was not turned. Another program put a file under its name meanwhile; the file as it was is kept beside "
       "it, as \"locked (before turning).jpg\". It is left as the other program left it.",
       "locked (before turning).jpg"},
      {"de_DE.UTF-8", Why::NameTaken,
       "\u201e%s\u201c wurde nicht gedreht. Ein anderes Programm hat unterdessen eine Datei unter ihrem Namen "
       "abgelegt; die Datei, wie sie war, liegt daneben, als \u201elocked (vor dem Drehen).jpg\u201c. Sie bleibt, wie "
       "das andere Programm sie hinterlassen hat.",
       "locked (vor dem Drehen).jpg"},
  };
  for (const auto& r : rows) {
    static const char* const kWhy[] = {", read-only", ", the name taken", ", held up"};
    SCOPED_TRACE(std::string(r.lang) + kWhy[int(r.why)]);
    const fs::path file = Add("locked.jpg", bytes);
    std::optional<AsOnFuse> seams;
    if (r.why == Why::ReadOnly) fs::permissions(file, fs::perms(0444), fs::perm_options::replace);
    if (r.why == Why::NameTaken) seams.emplace();
    taken = r.why == Why::NameTaken ? file : fs::path();
    TScopeExit writable([&] { fs::permissions(file, fs::perms(0644), fs::perm_options::replace); });
    Start(file, r.lang);
    // Another turn of the user's under way holds the lock, as another
    // window's would (a lock of its own open file).
    const fs::path lockFile = tmp / "state" / "duplexion" / "replacements" / "lock";
    const fs::path holder = tmp / "lock-holder";
    TScopeExit unlock([&] {
      if (fs::exists(holder)) testsupport::RunSucceeds("kill $(cat " + testsupport::ShellQuote(holder.string()) + ")");
      fs::remove(holder);
    });
    if (r.why == Why::HeldUp) {
      fs::create_directories(lockFile.parent_path());
      // flock(1) holds it for as long as its child runs; the child names itself once it does.
      testsupport::RunSucceeds("(umask 077; flock -x " + testsupport::ShellQuote(lockFile.string()) + " sh -c 'echo $$ > " +
                               testsupport::ShellQuote(holder.string()) + ".new && mv " +
                               testsupport::ShellQuote(holder.string()) + ".new " +
                               testsupport::ShellQuote(holder.string()) +
                               "; exec sleep 600') >/dev/null 2>&1 </dev/null &");
      for (int i = 0; i < 1000 && !fs::exists(holder); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
      ASSERT_TRUE(fs::exists(holder)) << "flock(1) did not take the lock";
    }
    Ctrl('K');
    ASSERT_EQ(Boxes(), 1u);
    EXPECT_EQ(LastBox(), Format(r.said, file.string()));
    if (r.kept) {
      EXPECT_EQ(ReadFileBytes(file), "theirs");
      EXPECT_TRUE(ReadFileBytes(folder / r.kept) == bytes);
      EXPECT_EQ(Entries(folder), (std::vector<std::string>{r.kept, "locked.jpg"}));
      fs::remove(folder / r.kept);
    } else {
      EXPECT_EQ(ReadFileBytes(file), bytes);
    }
    driver->Close();
    driver.reset();
  }
}

// ---------------------------------------------------------------- the metadata

// exiftool's reading, one "[group] name : value" line each, without what a
// turn changes by its nature: the file's own facts and size, values composed
// from others, the orientation, the pixel size, the thumbnail and the places
// of the MP index's pictures.
std::vector<std::string> KeptTags(const std::string& listing) {
  static const std::vector<std::string> kGroups = {"[ExifTool]", "[System]", "[File]", "[Composite]"};
  static const std::vector<std::string> kNames = {"Orientation",    "ExifImageWidth",  "ExifImageHeight",
                                                  "ThumbnailOffset", "ThumbnailLength", "ThumbnailImage",
                                                  "MPImageStart",   "MPImageLength",   "MPImage2"};
  std::vector<std::string> out;
  std::istringstream in(listing);
  std::string line;
  while (std::getline(in, line)) {
    const size_t close = line.find(']'), colon = line.find(" : ");
    if (close == std::string::npos || colon == std::string::npos) continue;
    const std::string group = line.substr(0, close + 1);
    std::string name = line.substr(close + 1, colon - close - 1);
    name.erase(0, name.find_first_not_of(' '));
    name.erase(name.find_last_not_of(' ') + 1);
    if (std::find(kGroups.begin(), kGroups.end(), group) != kGroups.end()) continue;
    if (std::find(kNames.begin(), kNames.end(), name) != kNames.end()) continue;
    out.push_back(line);
  }
  return out;
}

bool Lists(const std::vector<std::string>& lines, const std::string& what) {
  return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(what) != std::string::npos; });
}

// The first APP1 segment of a JPEG, marker and length included.
std::string App1(const std::string& jpeg) {
  const size_t at = jpeg.find("\xFF\xE1");
  if (at == std::string::npos) return {};
  return jpeg.substr(at, 2 + (size_t(uint8_t(jpeg[at + 2])) << 8 | uint8_t(jpeg[at + 3])));
}

// A turn updates the orientation, the pixel size and the thumbnail, and
// keeps every other tag as it was: real camera blocks (tags, maker notes,
// the Interop IFD) read by exiftool before and after. A file without EXIF
// gets none; a thumbnail, where there is one, is turned and no larger than
// the picture. A further picture of an MP index is kept the same way.
TEST_F(RotateTest, ATurnKeepsTheMetadataItDoesNotUpdate) {
  REQUIRE_SHARED_TESTDATA();
  REQUIRE_EXIFTOOL();
  const fs::path real = testsupport::SharedDataDir() / "real";
  // The Fujifilm block on a picture of its own: the camera's picture is 8 x 8,
  // smaller than one turnable unit. exiftool adds the UserComment it lacks.
  std::string fuji = Jpeg(64, 48);
  ASSERT_EQ(fuji.compare(2, 2, "\xFF\xE0"), 0) << "cjpeg wrote no JFIF segment first";
  fuji.insert(4 + (size_t(uint8_t(fuji[4])) << 8 | uint8_t(fuji[5])), App1(ReadFileBytes(real / "FujiFilm.jpg")));
  const fs::path thumb = Add("thumb.jpg", Jpeg(96, 72, 9));
  struct Row {
    const char* name;
    std::string bytes;
    std::vector<std::string> tagging;  // exiftool's changes before the turn
    std::vector<std::string> present;  // what the fixture must hold for the check to mean anything
    bool thumbnail;
  };
  const Row rows[] = {
      {"Panasonic DMC-GX8 pair", ReadFileBytes(real / "Panasonic-DMC-GX8.mpo"), {},
       {"[InteropIFD]", "ComponentsConfiguration", "CustomRendered", "XResolution", "[Panasonic]"},
       true},
      {"Fujifilm block", fuji, {"-UserComment=Kept as it was"},
       {"[InteropIFD]", "UserComment", "ComponentsConfiguration", "[FujiFilm]"}, true},
      // A thumbnail larger than the picture: the new one is not.
      {"a thumbnail larger than the picture", Jpeg(64, 48), {"-Make=Duplexion", "-Orientation#=6", "-ThumbnailImage<=" + thumb.string()},
       {"Make"}, true},
      {"no EXIF", Jpeg(64, 48), {}, {}, false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    const fs::path file = Add("meta.jpg", r.bytes);
    if (!r.tagging.empty()) {
      std::vector<std::string> args = r.tagging;
      args.push_back("-overwrite_original");
      exiftool::Run(args, file);
    }
    const std::vector<std::string> listing = {"-a", "-G1", "-s"};
    const std::string second = exiftool::Run({"-b", "-MPImage2"}, file);
    const fs::path secondFile = Add("second.jpg", second);
    const auto before = exiftool::RunEach({{listing, file}, {listing, secondFile}});
    const std::vector<std::string> kept = KeptTags(before[0]);
    for (const std::string& p : r.present) ASSERT_TRUE(Lists(kept, p)) << p << " is not in the fixture";

    ASSERT_TRUE(RotateJpegFileLossless(file.string(), 90));

    const Raster picture = testsupport::DjpegFile(file);
    ASSERT_FALSE(picture.Empty());
    const std::string secondAfter = exiftool::Run({"-b", "-MPImage2"}, file);
    WriteFileBytes(secondFile, secondAfter);
    const auto after = exiftool::RunEach({{listing, file},
                                          {listing, secondFile},
                                          {{"-s", "-n", "-IFD0:Orientation", "-ExifImageWidth", "-ExifImageHeight"}, file},
                                          {{"-b", "-ThumbnailImage"}, file}});
    EXPECT_EQ(KeptTags(after[0]), kept);
    if (!r.thumbnail) {
      EXPECT_FALSE(Lists(KeptTags(after[0]), "[IFD")) << after[0];
      EXPECT_TRUE(after[3].empty());
      continue;
    }
    auto fields = exiftool::Fields(after[2]);
    EXPECT_EQ(fields["Orientation"], "1");
    if (!fields["ExifImageWidth"].empty()) {
      EXPECT_EQ(fields["ExifImageWidth"], std::to_string(picture.width));
      EXPECT_EQ(fields["ExifImageHeight"], std::to_string(picture.height));
    }
    const Raster thumbnail = testsupport::DjpegBytes(after[3]);
    ASSERT_FALSE(thumbnail.Empty()) << "no thumbnail";
    EXPECT_LE(thumbnail.width, picture.width);
    EXPECT_LE(thumbnail.height, picture.height);
    EXPECT_LT(thumbnail.width, thumbnail.height) << "not turned";
    if (second.empty()) continue;
    // The further picture: its own block, kept the same way.
    EXPECT_EQ(KeptTags(after[1]), KeptTags(before[1]));
    const auto secondFields = exiftool::Fields(exiftool::Run({"-s", "-n", "-ExifImageWidth", "-IFD0:Orientation"}, secondFile));
    EXPECT_EQ(secondFields.at("ExifImageWidth"), std::to_string(testsupport::DjpegBytes(secondAfter).width));
  }
}

}  // namespace
