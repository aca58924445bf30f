#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "platform/rtl/scopeexit.h"
#include "platform/rtl/sysutils.h"
#include "platform/shell/trash.h"
#include "tests/support/attributes.h"
#include "tests/support/testsupport.h"
#include "tests/support/trash_fixture.h"

namespace fs = std::filesystem;

namespace {

ino_t InodeOf(const fs::path& p) {
  struct stat st {};
  return lstat(p.c_str(), &st) == 0 ? st.st_ino : 0;
}

dev_t DeviceOf(const fs::path& p) {
  struct stat st {};
  return stat(p.c_str(), &st) == 0 ? st.st_dev : 0;
}

// Checks one .trashinfo record against the path it must name (already escaped by hand).
void ExpectInfo(const fs::path& info, const std::string& escapedPath) {
  const std::string text = testsupport::ReadFileBytes(info);
  const std::regex form("\\[Trash Info\\]\nPath=(.*)\nDeletionDate=(\\d{4})-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\n");
  std::smatch m;
  ASSERT_TRUE(std::regex_match(text, m, form)) << text;
  EXPECT_EQ(m[1].str(), escapedPath);
  EXPECT_GE(std::stoi(m[2].str()), 2024);
}

}  // namespace

TEST_F(TrashFixture, FileMovesIntoTheHomeTrashWithItsRecord) {
  const fs::path file = tmp / "docs" / "Bild 1#ä.mpo";
  testsupport::WriteFileBytes(file, "stereo");
  const ino_t inode = InodeOf(file);
  ASSERT_TRUE(MoveToTrash(file.string()));
  EXPECT_FALSE(fs::exists(file));
  const fs::path moved = trash / "files" / "Bild 1#ä.mpo";
  EXPECT_EQ(testsupport::ReadFileBytes(moved), "stereo");
  EXPECT_EQ(InodeOf(moved), inode) << "moved, not copied and deleted";
  ExpectInfo(trash / "info" / "Bild 1#ä.mpo.trashinfo", (tmp / "docs").string() + "/Bild%201%23%C3%A4.mpo");
  EXPECT_EQ(fs::status(trash).permissions() & fs::perms::all, fs::perms::owner_all);
}

TEST_F(TrashFixture, NamesAlreadyInTheTrashGetANumber) {
  const fs::path first = tmp / "docs" / "a.jpg", second = tmp / "docs" / "other" / "a.jpg";
  const fs::path third = tmp / "docs" / "a.jpg";
  testsupport::WriteFileBytes(first, "1");
  ASSERT_TRUE(MoveToTrash(first.string()));
  testsupport::WriteFileBytes(second, "2");
  ASSERT_TRUE(MoveToTrash(second.string()));
  testsupport::WriteFileBytes(third, "3");
  std::string trashedAs;
  ASSERT_TRUE(MoveToTrash(third.string(), &trashedAs));
  EXPECT_EQ(trashedAs, (trash / "files" / "a.3.jpg").string());
  EXPECT_EQ(testsupport::ReadFileBytes(trash / "files" / "a.jpg"), "1");
  EXPECT_EQ(testsupport::ReadFileBytes(trash / "files" / "a.2.jpg"), "2");
  EXPECT_EQ(testsupport::ReadFileBytes(trash / "files" / "a.3.jpg"), "3");
  ExpectInfo(trash / "info" / "a.2.jpg.trashinfo", (tmp / "docs" / "other" / "a.jpg").string());
  ExpectInfo(trash / "info" / "a.3.jpg.trashinfo", (tmp / "docs" / "a.jpg").string());
}

TEST_F(TrashFixture, MissingFileFails) {
  EXPECT_FALSE(MoveToTrash((tmp / "docs" / "none.jpg").string()));
  EXPECT_FALSE(fs::exists(trash / "info" / "none.jpg.trashinfo"));
}

TEST_F(TrashFixture, UnusableHomeTrashFailsWithoutDeleting) {
  // The trash folder's place is taken by a file.
  fs::create_directories(tmp / "share");
  testsupport::WriteFileBytes(trash, "not a folder");
  const fs::path file = tmp / "docs" / "keep.jpg";
  testsupport::WriteFileBytes(file, "k");
  std::string why;
  EXPECT_FALSE(MoveToTrash(file.string(), nullptr, &why));
  EXPECT_EQ(why, "the Trash \"" + trash.string() + "\" is not a folder");
  EXPECT_EQ(testsupport::ReadFileBytes(file), "k");
}

// A file on another file system goes to that file system's top-folder trash.
TEST_F(TrashFixture, OtherFileSystemUsesItsTopFolderTrash) {
  const fs::path shm = "/dev/shm";
  if (!fs::is_directory(shm) || DeviceOf(shm) == DeviceOf(tmp.Path()) || access(shm.c_str(), W_OK) != 0)
    GTEST_SKIP() << "no writable second file system at /dev/shm";
  const fs::path top = shm;
  const fs::path own = top / (".Trash-" + std::to_string(getuid()));
  const bool existed = fs::exists(own) || fs::exists(top / ".Trash");
  if (existed) GTEST_SKIP() << own << " or a shared .Trash exists already; not touching it";
  const fs::path folder = top / ("duplexion-trash-test-" + std::to_string(getpid()));
  fs::create_directory(folder);
  const fs::path file = folder / "r 1.jpg";
  testsupport::WriteFileBytes(file, "right");
  const bool moved = MoveToTrash(file.string());
  const std::string content = testsupport::ReadFileBytes(own / "files" / "r 1.jpg");
  const std::string info = testsupport::ReadFileBytes(own / "info" / "r 1.jpg.trashinfo");
  const bool homeUntouched = !fs::exists(trash / "files");
  // A file sitting where the per-user trash would go makes the trash unusable.
  fs::remove_all(own);
  testsupport::WriteFileBytes(own, "in the way");
  testsupport::WriteFileBytes(file, "again");
  const bool movedAgain = MoveToTrash(file.string());
  const bool stayed = testsupport::ReadFileBytes(file) == "again";
  fs::remove_all(own);
  fs::remove_all(folder);

  EXPECT_TRUE(moved);
  EXPECT_EQ(content, "right");
  // Top-folder records name the file relative to the top folder.
  EXPECT_NE(info.find("\nPath=" + folder.filename().string() + "/r%201.jpg\n"), std::string::npos) << info;
  EXPECT_TRUE(homeUntouched);
  EXPECT_FALSE(movedAgain);
  EXPECT_TRUE(stayed);
}

namespace {

// Another user's doing while a file goes into a top folder's trash: at the
// step named, the user's trash folder there is moved aside and a link to a
// folder of theirs put in its place.
struct Swap {
  static inline std::string step;
  static inline fs::path trash, theirs;
  static void Hook(const char* now) {
    if (step != now) return;
    step.clear();
    fs::rename(trash, trash.string() + ".moved");
    fs::create_symlink(theirs, trash);
  }
};

std::vector<std::string> Tree(const fs::path& dir) {
  std::vector<std::string> out;
  if (!fs::exists(dir)) return out;
  for (const auto& e : fs::recursive_directory_iterator(dir)) out.push_back(e.path().lexically_relative(dir).string());
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace

// The user's trash in a top folder swapped for a link to another user's
// folder while a file is trashed, after it was checked or once the record is
// written: the file and its record go into the folder that was checked, and
// nothing reaches the other user's. The top folder is a folder of the
// scratch tree standing in for a file system's; its shared .Trash is an
// administrator's, writable by all and sticky.
TEST_F(TrashFixture, ATopFolderTrashCannotBeRedirected) {
  const std::string uid = std::to_string(getuid());
  const fs::path top = tmp / "volume", theirs = tmp / "theirs";
  struct Row {
    const char* name;
    bool shared;  // $topdir/.Trash/$uid, else $topdir/.Trash-$uid
    const char* step;
  };
  const Row rows[] = {
      {".Trash/$uid swapped once checked", true, "checked"},
      {".Trash/$uid swapped between the record and the move", true, "recorded"},
      {".Trash-$uid swapped between the record and the move", false, "recorded"},
  };
  TValueScope<TTrashStepHook> seam(TrashStepHook, &Swap::Hook);
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    fs::remove_all(top);
    fs::remove_all(theirs);
    fs::create_directories(theirs / "files");
    fs::create_directories(theirs / "info");
    testsupport::WriteFileBytes(theirs / "files" / "theirs.txt", "theirs");
    const std::vector<std::string> theirsBefore = Tree(theirs);
    const fs::path photo = top / "photos" / "private.jpg";
    fs::create_directories(photo.parent_path());
    testsupport::WriteFileBytes(photo, "private");
    if (r.shared) {
      fs::create_directory(top / ".Trash");
      fs::permissions(top / ".Trash", fs::perms(01777), fs::perm_options::replace);
    }
    const fs::path trash = r.shared ? top / ".Trash" / uid : top / (".Trash-" + uid);
    Swap::step = r.step;
    Swap::trash = trash;
    Swap::theirs = theirs;

    EXPECT_TRUE(MoveToTopDirTrash(photo.string(), top.string()));

    EXPECT_TRUE(Swap::step.empty()) << "the step never came";
    EXPECT_EQ(Tree(theirs), theirsBefore) << "the other user's folder got something";
    EXPECT_TRUE(fs::is_symlink(trash));
    EXPECT_FALSE(fs::exists(fs::symlink_status(photo)));
    const fs::path moved = trash.string() + ".moved";
    EXPECT_EQ(testsupport::ReadFileBytes(moved / "files" / "private.jpg"), "private");
    ExpectInfo(moved / "info" / "private.jpg.trashinfo", "photos/private.jpg");
    EXPECT_EQ(fs::status(moved).permissions() & fs::perms::all, fs::perms::owner_all);
  }
}

// A name up to the file system's limit goes to the trash although its
// record's name, with ".trashinfo", would pass the limit: the trashed file
// takes a shorter name (its stem cut, never inside a UTF-8 sequence, its
// extension kept unless it is most of the name), a second one with the same
// name a numbered one, and each record names the original path.
TEST_F(TrashFixture, NamesUpToTheLimitAreTrashedUnderShorterNames) {
  std::string umlauts, escapedUmlauts;
  for (int i = 0; i < 125; ++i) umlauts += "ä", escapedUmlauts += "%C3%A4";
  struct Row {
    const char* label;
    std::string name, escaped;  // the original and its escaped form in the record
    std::string trashed, numbered;  // the names in the trash of the first and the second
  };
  const Row rows[] = {
      {"246 bytes", std::string(242, 'a') + ".jpg", std::string(242, 'a') + ".jpg", std::string(241, 'a') + ".jpg",
       std::string(239, 'a') + ".2.jpg"},
      {"255 bytes", std::string(251, 'b') + ".mpo", std::string(251, 'b') + ".mpo", std::string(241, 'b') + ".mpo",
       std::string(239, 'b') + ".2.mpo"},
      {"two-byte letters cut between them", umlauts + ".jpg", escapedUmlauts + ".jpg",
       umlauts.substr(0, 240) + ".jpg", umlauts.substr(0, 238) + ".2.jpg"},
      {"an extension that is most of the name", "c." + std::string(250, 'd'), "c." + std::string(250, 'd'),
       "c." + std::string(243, 'd'), "c." + std::string(241, 'd') + ".2"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.label);
    ASSERT_LE(r.name.size(), 255u);
    ASSERT_GT(r.name.size() + std::string(".trashinfo").size(), 255u);
    fs::remove_all(trash);
    const fs::path first = tmp / "docs" / r.name, second = tmp / "docs" / "other" / r.name;
    testsupport::WriteFileBytes(first, "1");
    testsupport::WriteFileBytes(second, "2");
    std::string firstAs, secondAs;
    ASSERT_TRUE(MoveToTrash(first.string(), &firstAs));
    ASSERT_TRUE(MoveToTrash(second.string(), &secondAs));
    EXPECT_FALSE(fs::exists(first));
    EXPECT_FALSE(fs::exists(second));

    EXPECT_EQ(firstAs, (trash / "files" / r.trashed).string());
    EXPECT_EQ(secondAs, (trash / "files" / r.numbered).string());
    EXPECT_EQ(testsupport::ReadFileBytes(firstAs), "1");
    EXPECT_EQ(testsupport::ReadFileBytes(secondAs), "2");
    ExpectInfo(trash / "info" / (r.trashed + ".trashinfo"), (tmp / "docs").string() + "/" + r.escaped);
    ExpectInfo(trash / "info" / (r.numbered + ".trashinfo"), (tmp / "docs" / "other").string() + "/" + r.escaped);
  }
}

// A top folder's trash that others could have laid out for the user is not
// taken: the shared .Trash/$uid falls back to .Trash-$uid, and a .Trash-$uid
// of that kind refuses the move, saying why, the file staying where it was.
// What was there before is left as it was.
TEST_F(TrashFixture, ATopFolderTrashOthersCouldReachIsNotTaken) {
  const std::string uid = std::to_string(getuid());
  const fs::path top = tmp / "volume";
  const fs::path shared = top / ".Trash" / uid, own = top / (".Trash-" + uid);
  const auto mode = [](const fs::path& p, int m) { fs::permissions(p, fs::perms(m), fs::perm_options::replace); };
  const auto another = [](const fs::path& p) { ASSERT_EQ(::chown(p.c_str(), 4321, 4321), 0); };
  // An administrator's shared .Trash, writable by all and sticky.
  const auto sharedTrash = [&] {
    fs::create_directories(shared);
    mode(top / ".Trash", 01777);
  };
  struct Row {
    const char* name;
    std::function<void()> layout;
    bool needsRoot;        // to give a folder to another user
    fs::path lands;        // the trash the file goes to; empty: refused
    std::string why = {};  // then the reason
  };
  const Row rows[] = {
      {".Trash/$uid open to the others",
       [&] {
         sharedTrash();
         mode(shared, 0755);
       },
       false, own},
      {".Trash/$uid with another user's info",
       [&] {
         sharedTrash();
         fs::create_directories(shared / "files");
         fs::create_directories(shared / "info");
         mode(shared, 0700);
         another(shared / "info");
       },
       true, own},
      {".Trash-$uid open to everyone",
       [&] {
         fs::create_directories(own);
         mode(own, 0777);
       },
       false,
       {},
       "the Trash \"" + own.string() + "\" is open to other users"},
      {".Trash-$uid with another user's files",
       [&] {
         fs::create_directories(own / "files");
         fs::create_directories(own / "info");
         mode(own, 0700);
         another(own / "files");
       },
       true,
       {},
       "the Trash \"" + (own / "files").string() + "\" belongs to another user"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    if (r.needsRoot && ::geteuid() != 0) continue;
    fs::remove_all(top);
    const fs::path photo = top / "photos" / "private.jpg";
    fs::create_directories(photo.parent_path());
    testsupport::WriteFileBytes(photo, "private");
    r.layout();
    const std::vector<std::string> sharedBefore = Tree(top / ".Trash");
    const std::vector<std::string> before = Tree(top);

    std::string why = "not said";
    const bool moved = MoveToTopDirTrash(photo.string(), top.string(), nullptr, &why);

    EXPECT_EQ(moved, !r.lands.empty());
    EXPECT_EQ(why, r.why);
    EXPECT_EQ(Tree(top / ".Trash"), sharedBefore);
    if (r.lands.empty()) {
      EXPECT_EQ(Tree(top), before);
      EXPECT_EQ(testsupport::ReadFileBytes(photo), "private");
      continue;
    }
    EXPECT_FALSE(fs::exists(fs::symlink_status(photo)));
    EXPECT_EQ(testsupport::ReadFileBytes(r.lands / "files" / "private.jpg"), "private");
    ExpectInfo(r.lands / "info" / "private.jpg.trashinfo", "photos/private.jpg");
    EXPECT_EQ(fs::status(r.lands).permissions() & fs::perms::all, fs::perms::owner_all);
  }
}

// The home trash as a symbolic link, or a chain of them, to a folder
// elsewhere on the same disk: followed when every link on the way and the
// folder are the user's and others may not write the folder (its group may,
// as it may write a real home trash), the file and its record landing there
// and the links staying as they were; any other link there refuses the move,
// with the file where it was, the folders as they were, and a reason that
// names what is wrong and where.
TEST_F(TrashFixture, ALinkedHomeTrashIsFollowedOnlyWhenItIsTheUsersOwn) {
  const fs::path elsewhere = tmp / "elsewhere" / "trash", mid = tmp / "elsewhere" / "mid";
  const fs::path decoy = tmp / "elsewhere" / "decoy";  // another of the user's folders
  const auto mode = [](const fs::path& p, int m) { fs::permissions(p, fs::perms(m), fs::perm_options::replace); };
  const auto relink = [&](const fs::path& from, const fs::path& to) {
    fs::remove(from);
    fs::create_symlink(to, from);
  };
  const std::string named = "the Trash \"" + trash.string() + "\" ";
  const std::string to = named + "is a link to \"" + elsewhere.string() + "\", ";
  struct Row {
    const char* name;
    std::function<void()> layout;  // after the folder (0700) and the link to it are made
    bool needsRoot;                // to give a folder or a link to another user
    std::string why;               // the reason it is refused; empty: moves
    fs::path lands = {};           // where it moves, when not the folder
  };
  const Row rows[] = {
      {"a private folder", [] {}, false, ""},
      {"a folder others may read", [&] { mode(elsewhere, 0755); }, false, ""},
      {"a folder its group may write", [&] { mode(elsewhere, 0775); }, false, ""},
      {"a chain of the user's links, one of them relative",
       [&] {
         relink(trash, mid);
         fs::create_symlink("../elsewhere/trash", mid);
       },
       false, ""},
      {"a folder everyone may write", [&] { mode(elsewhere, 01777); }, false,
       to + "a folder that other users may write"},
      {"another user's folder", [&] { ASSERT_EQ(::chown(elsewhere.c_str(), 4321, 4321), 0); }, true,
       to + "a folder of another user"},
      {"another user's link", [&] { ASSERT_EQ(::lchown(trash.c_str(), 4321, 4321), 0); }, true,
       named + "is a link of another user"},
      {"a chain with another user's link, which leads to another of the user's folders",
       [&] {
         fs::create_directories(decoy);
         relink(trash, mid);
         fs::create_symlink(decoy, mid);
         ASSERT_EQ(::lchown(mid.c_str(), 4321, 4321), 0);
       },
       true, named + "is a link that leads through \"" + mid.string() + "\", a link of another user"},
      {"a folder another user may write through its access list",
       [&] { ASSERT_TRUE(attributes::Set("setfacl -m u:2000:rwx \"$F\"", elsewhere)); }, false,
       to + "a folder that other users may write through its access list"},
      {"a folder another group may write through its access list",
       [&] { ASSERT_TRUE(attributes::Set("setfacl -m g:2001:rwx \"$F\"", elsewhere)); }, false,
       to + "a folder that other users may write through its access list"},
      {"a folder another user may enter through its access list",
       [&] { ASSERT_TRUE(attributes::Set("setfacl -m u:2000:rx \"$F\"", elsewhere)); }, false, ""},
      {"a folder whose access list's mask takes writing from another user",
       [&] { ASSERT_TRUE(attributes::Set("setfacl -m u:2000:rwx,m::rx \"$F\"", elsewhere)); }, false, ""},
      {"a link to nothing", [&] { fs::remove(elsewhere); }, false, to + "where there is nothing"},
      {"a link to a file",
       [&] {
         fs::remove(elsewhere);
         testsupport::WriteFileBytes(elsewhere, "not a folder");
       },
       false, to + "which is not a folder"},
      {"a chain that goes round",
       [&] {
         relink(trash, mid);
         fs::create_symlink(trash, mid);
       },
       false, named + "is a link that leads through too many links"},
  };
  fs::create_directories(trash.parent_path());
  const std::string noAccessLists = attributes::Missing(tmp.Path());
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    if (r.needsRoot && ::geteuid() != 0) continue;
    if (!noAccessLists.empty() && std::string(r.name).find("access list") != std::string::npos) {
      std::printf("not checked: %s (%s)\n", r.name, noAccessLists.c_str());
      continue;
    }
    fs::remove_all(elsewhere.parent_path());
    fs::create_directories(elsewhere);
    mode(elsewhere, 0700);
    relink(trash, elsewhere);
    r.layout();
    const fs::path link = fs::read_symlink(trash);
    const fs::path file = tmp / "docs" / "linked.jpg";
    testsupport::WriteFileBytes(file, "picture");
    const std::vector<std::string> before = Tree(elsewhere.parent_path());
    std::string trashedAs, why = "not said";

    EXPECT_EQ(MoveToTrash(file.string(), &trashedAs, &why), r.why.empty());

    EXPECT_EQ(why, r.why);
    EXPECT_TRUE(fs::is_symlink(trash));
    EXPECT_EQ(fs::read_symlink(trash), link);
    if (!r.why.empty()) {
      EXPECT_EQ(testsupport::ReadFileBytes(file), "picture");
      EXPECT_EQ(Tree(elsewhere.parent_path()), before);
      continue;
    }
    EXPECT_FALSE(fs::exists(fs::symlink_status(file)));
    EXPECT_EQ(trashedAs, (trash / "files" / "linked.jpg").string());
    EXPECT_EQ(testsupport::ReadFileBytes(elsewhere / "files" / "linked.jpg"), "picture");
    ExpectInfo(elsewhere / "info" / "linked.jpg.trashinfo", file.string());
  }
}

// A refusal of the Trash speaks the user's language.
TEST_F(TrashFixture, ATrashRefusalSpeaksTheUsersLanguage) {
  const fs::path elsewhere = tmp / "elsewhere";
  fs::create_directories(elsewhere);
  fs::permissions(elsewhere, fs::perms(0777), fs::perm_options::replace);
  fs::create_directories(trash.parent_path());
  fs::create_symlink(elsewhere, trash);
  const fs::path file = tmp / "docs" / "linked.jpg";
  testsupport::WriteFileBytes(file, "picture");
  ScopedEnv german;
  german.SetGermanLocale();
  std::string why;
  EXPECT_FALSE(MoveToTrash(file.string(), nullptr, &why));
  EXPECT_EQ(why, "Der Papierkorb \u201e" + trash.string() + "\u201c ist eine Verkn\u00fcpfung auf \u201e" +
                     elsewhere.string() + "\u201c, einen Ordner, in den andere Benutzer schreiben d\u00fcrfen");
  EXPECT_TRUE(fs::exists(file));
}

// The home trash, its files or info folder, and those of a top folder's
// trash, that others may write, through an access list (another user or
// group granted writing within the list's mask) or their permissions: each
// refuses the move, naming the folder, with the file where it was and the
// trash as it was. Entries that grant no writing, or grant it to the
// folder's own group (as its permissions may), are no reason.
TEST_F(TrashFixture, ATrashFolderOthersMayWriteIsRefused) {
  REQUIRE_ATTRIBUTES(tmp.Path());
  const std::string uid = std::to_string(getuid()), gid = std::to_string(getegid());
  const fs::path top = tmp / "volume", own = top / (".Trash-" + uid);
  const std::string acl = "a folder that other users may write through its access list";
  struct Row {
    const char* name;
    fs::path folder;    // made with its trash (0700), then set up
    std::string setUp;  // a shell line on the folder F
    std::string why;    // the reason it is refused; empty: moves
  };
  const Row rows[] = {
      {"the home trash, another user through its access list", trash, "setfacl -m u:2000:rwx \"$F\"",
       "the Trash \"" + trash.string() + "\" is " + acl},
      {"its files folder, another user through its access list", trash / "files", "setfacl -m u:2000:rwx \"$F\"",
       "the Trash \"" + (trash / "files").string() + "\" is " + acl},
      {"its info folder, another group through its access list", trash / "info", "setfacl -m g:2001:w \"$F\"",
       "the Trash \"" + (trash / "info").string() + "\" is " + acl},
      {"its files folder, everyone through its permissions", trash / "files", "chmod 0777 \"$F\"",
       "the Trash \"" + (trash / "files").string() + "\" is a folder that other users may write"},
      {"the home trash, everyone through its permissions", trash, "chmod 0777 \"$F\"",
       "the Trash \"" + trash.string() + "\" is a folder that other users may write"},
      {"a top folder's trash, its files folder through its access list", own / "files", "setfacl -m u:2000:rwx \"$F\"",
       "the Trash \"" + (own / "files").string() + "\" is " + acl},
      {"its info folder, another user may read it", trash / "info", "setfacl -m u:2000:rx \"$F\"", ""},
      {"its files folder, its own group through its access list", trash / "files",
       "setfacl -m g:" + gid + ":rwx \"$F\"", ""},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    const bool onTop = r.folder.string().starts_with(top.string());
    const fs::path base = onTop ? own : trash;
    fs::remove_all(trash);
    fs::remove_all(top);
    for (const fs::path& p : {base / "files", base / "info"}) fs::create_directories(p);
    for (const fs::path& p : {base, base / "files", base / "info"})
      fs::permissions(p, fs::perms(0700), fs::perm_options::replace);
    ASSERT_TRUE(testsupport::RunSucceeds("F=" + testsupport::ShellQuote(r.folder.string()) + "; " + r.setUp));
    const fs::path file = (onTop ? top / "photos" : tmp / "docs") / "shared.jpg";
    fs::create_directories(file.parent_path());
    testsupport::WriteFileBytes(file, "picture");
    const std::vector<std::string> before = Tree(base);
    std::string why = "not said";

    const bool moved = onTop ? MoveToTopDirTrash(file.string(), top.string(), nullptr, &why)
                             : MoveToTrash(file.string(), nullptr, &why);

    EXPECT_EQ(moved, r.why.empty());
    EXPECT_EQ(why, r.why);
    if (r.why.empty()) {
      EXPECT_EQ(testsupport::ReadFileBytes(base / "files" / "shared.jpg"), "picture");
      continue;
    }
    EXPECT_EQ(errno, EPERM);
    EXPECT_EQ(testsupport::ReadFileBytes(file), "picture");
    EXPECT_EQ(Tree(base), before);
  }
  // In German too, for the home trash's files folder and for a linked one.
  ScopedEnv german;
  german.SetGermanLocale();
  const fs::path file = tmp / "docs" / "shared.jpg", elsewhere = tmp / "elsewhere";
  fs::remove_all(trash);
  fs::create_directories(trash / "info");
  fs::create_directories(trash / "files");
  ASSERT_TRUE(attributes::Set("setfacl -m u:2000:rwx \"$F\"", trash / "files"));
  testsupport::WriteFileBytes(file, "picture");
  std::string why;
  EXPECT_FALSE(MoveToTrash(file.string(), nullptr, &why));
  EXPECT_EQ(why, "Der Papierkorb \u201e" + (trash / "files").string() +
                     "\u201c ist ein Ordner, in den andere Benutzer \u00fcber seine Zugriffsliste schreiben "
                     "d\u00fcrfen");
  fs::remove_all(trash);
  fs::create_directories(elsewhere);
  ASSERT_TRUE(attributes::Set("chmod 700 \"$F\" && setfacl -m u:2000:rwx \"$F\"", elsewhere));
  fs::create_symlink(elsewhere, trash);
  EXPECT_FALSE(MoveToTrash(file.string(), nullptr, &why));
  EXPECT_EQ(why, "Der Papierkorb \u201e" + trash.string() + "\u201c ist eine Verkn\u00fcpfung auf \u201e" +
                     elsewhere.string() +
                     "\u201c, einen Ordner, in den andere Benutzer \u00fcber seine Zugriffsliste schreiben "
                     "d\u00fcrfen");
  EXPECT_TRUE(fs::exists(file));
}
