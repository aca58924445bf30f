// The shell-link object over symbolic links and .desktop entries: the
// fields it reads (checked against readlink and python3-xdg's reader),
// Save and Load in turn, and the links it refuses.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <functional>

#include "platform/rtl/taskmem.h"
#include "platform/shell/desktopentry.h"
#include "platform/shell/folders/shellitems.h"
#include "platform/shell/shellpaths.h"
#include "tests/support/shell_home.h"

namespace fs = std::filesystem;
using namespace win;

namespace {

// Loads, saves and reads shell links through their COM interfaces and compares the results with
// the files on disk and with outside tools. A test makes a link file in the fixture's folder,
// creates an object with NewLink(), fills it through Load() and gathers its text fields with
// Read() into one of these records, so that a whole link is compared at once. Symbolic links and
// desktop entries go through the same calls; the saving test sets the fields first and reads them
// back through a second object.
struct Fields {
  std::string Path, Arguments, Description, WorkingDirectory, Icon;
  bool operator==(const Fields&) const = default;
};
// Lets a failed comparison print the fields. It has to stay in the namespace of Fields, where
// GoogleTest's printer finds it by argument-dependent lookup.
std::ostream& operator<<(std::ostream& os, const Fields& f) {
  return os << "{" << f.Path << " | " << f.Arguments << " | " << f.Description << " | " << f.WorkingDirectory
            << " | " << f.Icon << "}";
}

struct LinkFixture : ShellHomeFixture {
  fs::path dir;
  void SetUp() override {
    ShellHomeFixture::SetUp();
    // COM has to be initialised before NewLink() can create an object. The assertion leaves SetUp
    // on failure, and GoogleTest then skips the test body.
    ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
    InstallShellFolderEntries();
    dir = home / "links";
    fs::create_directories(dir);
  }
  // Balances the call in SetUp. The tests hold their link pointers in locals, which are gone by
  // the time this runs.
  void TearDown() override { CoUninitialize(); }

  // Uses EXPECT because GoogleTest's ASSERT macros need a function returning void. The creation
  // failing is therefore reported here, but the pointer is still returned.
  static TComPtr<IShellLinkW> NewLink() {
    TComPtr<IShellLinkW> link;
    EXPECT_EQ(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW, link.put_void()),
              S_OK);
    return link;
  }
  // Hands back the HRESULT unchecked, so the same helper serves links that must load and links
  // that must be refused.
  static HRESULT Load(IShellLinkW* link, const fs::path& file) {
    TComPtr<IPersistFile> pf;
    EXPECT_EQ(link->QueryInterface(IID_IPersistFile, pf.put_void()), S_OK);
    return pf->Load(file.c_str(), STGM_READ);
  }
  // One buffer serves all the text fields: the comma operator finishes each getter before its text
  // is copied into the record, and only then does the next getter overwrite it.
  static Fields Read(IShellLinkW* link) {
    char b[1024];
    Fields f;
    link->GetPath(b, sizeof b, nullptr, SLGP_UNCPRIORITY), f.Path = b;
    link->GetArguments(b, sizeof b), f.Arguments = b;
    link->GetDescription(b, sizeof b), f.Description = b;
    link->GetWorkingDirectory(b, sizeof b), f.WorkingDirectory = b;
    int index = -1;
    link->GetIconLocation(b, sizeof b, &index), f.Icon = b;
    return f;
  }
  fs::path Entry(const std::string& name, const std::string& text) {
    testsupport::WriteFileBytes(dir / name, text);
    return dir / name;
  }
  // What python3-xdg reads from the same file, one field a line.
  static std::string XdgSays(const fs::path& file) {
    // The lines come in the order name, Exec, URL, icon, path. A failed command, such as when the
    // module is missing, gives an empty string; a successful one prints at least five newlines, so
    // the two cannot be confused.
    int status = 0;
    const std::string out = testsupport::RunCommand(
        "/usr/bin/python3 -c 'import sys; from xdg.DesktopEntry import DesktopEntry as D; e = D(sys.argv[1]); "
        "print(e.getName()); print(e.getExec()); print(e.getURL()); print(e.getIcon()); print(e.getPath())' '" +
            file.string() + "' 2>/dev/null",
        &status);
    return status == 0 ? out : std::string();
  }
};

TEST_F(LinkFixture, TheFieldsOfEachKindOfLink) {
  testsupport::WriteFileBytes(home / "target.jpg", "x");
  fs::create_symlink(home / "target.jpg", dir / "sym.jpg");
  const fs::path url = Entry("site.desktop", "[Desktop Entry]\nType=Link\nName=The site\nURL=https://example.org/a b\n"
                                             "Icon=web-browser\n");
  // Two layers of escaping meet in the Exec line. The file holds "a\\"q"; undoing the value's
  // escapes gives "a\"q", which is the form expected in Arguments, and undoing the command line's
  // quoting would give a"q. The program comes out without its quotes, and the field code %F is
  // left out of the arguments.
  const fs::path app = Entry("app.desktop", "# an application\n[Desktop Entry]\nType=Application\nName=Viewer\n"
                                            "Exec=\"/opt/my apps/view\" --title \"Two words\" \"a\\\\\"q\" %F\n"
                                            "Icon=/icons/v.png\nPath=/srv/work\n");
  struct Row {
    const char* What;
    fs::path File;
    Fields Expected;
  };
  // The path field carries whatever the link points to: a link's target, a URL or the program. A
  // symbolic link has no place for the other fields, so they must read as empty.
  const Row rows[] = {
      {"a symbolic link", dir / "sym.jpg", {(home / "target.jpg").string(), "", "", "", ""}},
      {"Type=Link", url, {"https://example.org/a b", "", "The site", "", "web-browser"}},
      {"Type=Application", app, {"/opt/my apps/view", "--title \"Two words\" \"a\\\"q\"", "Viewer", "/srv/work", "/icons/v.png"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.What);
    TComPtr<IShellLinkW> link = NewLink();
    ASSERT_EQ(Load(link.get(), row.File), S_OK);
    EXPECT_EQ(Read(link.get()), row.Expected);
    // Both variables start with values that are not expected, so a getter that returns S_OK
    // without writing is caught.
    WORD hotkey = 1;
    int show = -1;
    EXPECT_EQ(link->GetHotkey(&hotkey), S_OK);
    EXPECT_EQ(hotkey, 0);
    EXPECT_EQ(link->GetShowCmd(&show), S_OK);
    EXPECT_EQ(show, SW_SHOWNORMAL);
  }
  // Independent readers of the same files.
  EXPECT_EQ(testsupport::RunCommand("readlink '" + (dir / "sym.jpg").string() + "'"), (home / "target.jpg").string() + "\n");
  const std::string xdgUrl = XdgSays(url), xdgApp = XdgSays(app);
  if (xdgUrl.empty() || xdgApp.empty()) GTEST_SKIP() << "python3-xdg is not installed";
  // The second line is blank because a link entry has no Exec, and the last because it has no
  // Path.
  EXPECT_EQ(xdgUrl, "The site\n\nhttps://example.org/a b\nweb-browser\n\n");
  // pyxdg hands Exec over as stored, before the value's own escapes are undone.
  EXPECT_EQ(xdgApp, "Viewer\n\"/opt/my apps/view\" --title \"Two words\" \"a\\\\\"q\" %F\n\n/icons/v.png\n/srv/work\n");
  // The command line split as the format's rules say, joined back as stored.
  const auto split = SplitDesktopExec("\"/opt/my apps/view\" --title \"Two words\" \"a\\\"q\" %F");
  // Asserted, because the next line dereferences the result.
  ASSERT_TRUE(split);
  // The input already has the value's own escapes undone, so only quoting is left to resolve: the
  // four arguments lose their quotes and %F yields none.
  EXPECT_EQ(*split, (std::vector<std::string>{"/opt/my apps/view", "--title", "Two words", "a\"q"}));
}

TEST_F(LinkFixture, LoadLeavesTheFileAlone) {
  testsupport::WriteFileBytes(home / "t", "x");
  fs::create_symlink(home / "t", dir / "sym");
  const fs::path app = Entry("app.desktop", "[Desktop Entry]\nType=Application\nName=A\nExec=ls -l\n");
  // The times are taken with lstat, so for the symbolic link they are those of the link itself;
  // cat follows it and compares the target's bytes.
  for (const fs::path& f : {dir / "sym", app}) {
    SCOPED_TRACE(f);
    // Modification and change times to the nanosecond, and the bytes.
    const std::string stat = "/usr/bin/python3 -c 'import os,sys; s = os.lstat(sys.argv[1]); print(s.st_mtime_ns, s.st_ctime_ns, "
                             "s.st_mode, s.st_size)' '" + f.string() + "'";
    const std::string before = testsupport::RunCommand(stat), bytesBefore = testsupport::RunCommand("cat '" + f.string() + "'");
    TComPtr<IShellLinkW> link = NewLink();
    ASSERT_EQ(Load(link.get(), f), S_OK);
    // The change time is part of the text, so even a rewrite that put the old modification time
    // back would show.
    EXPECT_EQ(testsupport::RunCommand(stat), before);
    EXPECT_EQ(testsupport::RunCommand("cat '" + f.string() + "'"), bytesBefore);
  }
}

TEST_F(LinkFixture, SaveThenLoadGivesTheSameFields) {
  struct Row {
    const char* What;
    Fields Set;
    bool Symlink;
  };
  // The fields decide the form Save writes: a bare file path becomes a symbolic link, while
  // arguments or a URL need a desktop entry.
  const Row rows[] = {
      {"no arguments: a symbolic link", {(home / "pic.jpg").string(), "", "", "", ""}, true},
      {"arguments: a desktop entry",
       {"/usr/bin/my viewer", "--zoom 2 \"a file.mpo\"", "My viewer", "/tmp/work dir", "/icons/x.png"}, false},
      {"a URL", {"https://example.org/", "", "Example", "", ""}, false},
  };
  int n = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.What);
    // The names saved0 to saved2 have no extension, so Load has to tell an entry from its content.
    const fs::path file = dir / ("saved" + std::to_string(n++));
    TComPtr<IShellLinkW> link = NewLink();
    // Each setter is called in each row, with an empty string where nothing is wanted. Empty must
    // count as unset, or the first row could not become a symbolic link.
    link->SetPath(row.Set.Path.c_str());
    link->SetArguments(row.Set.Arguments.c_str());
    link->SetDescription(row.Set.Description.c_str());
    link->SetWorkingDirectory(row.Set.WorkingDirectory.c_str());
    link->SetIconLocation(row.Set.Icon.c_str(), 0);
    TComPtr<IPersistFile> pf;
    ASSERT_EQ(link->QueryInterface(IID_IPersistFile, pf.put_void()), S_OK);
    ASSERT_EQ(pf->Save(file.c_str(), TRUE), S_OK);
    EXPECT_EQ(fs::is_symlink(file), row.Symlink);
    // A fresh object, so the fields compared can only have come from the file and not from the
    // memory of the object that saved it.
    TComPtr<IShellLinkW> again = NewLink();
    ASSERT_EQ(Load(again.get(), file), S_OK);
    EXPECT_EQ(Read(again.get()), row.Set);
    // The first line is the name, which is where the description is stored. Symbolic links are
    // left out since they are no desktop entries, and an empty answer means there is no reader to
    // ask.
    if (const std::string xdg = XdgSays(file); !row.Symlink && !xdg.empty())
      EXPECT_EQ(xdg.substr(0, xdg.find('\n')), row.Set.Description) << "python3-xdg reads what Save wrote";
  }
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 3) << "no temporary file is left";
}

TEST_F(LinkFixture, BrokenLinksFailSoundly) {
  struct Row {
    const char* What;
    // A function rather than a path, so each file is made in its own turn of the loop, just before
    // it is loaded.
    std::function<fs::path()> Make;
    HRESULT Load;
  };
  // Three failures are told apart: no file, a file that is not a usable entry, and a kind that is
  // not supported. The .lnk text is given its length of 8 because it holds zero bytes, at which a
  // plain literal would be cut. Exec=%F counts as empty because nothing is left once the field
  // code is dropped.
  const Row rows[] = {
      {"a missing file", [&] { return dir / "none.desktop"; }, HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND)},
      {"an unbalanced quote", [&] { return Entry("q.desktop", "[Desktop Entry]\nType=Application\nExec=\"/bin/ls -l\n"); },
       HRESULT_FROM_WIN32(ERROR_BAD_FORMAT)},
      {"no Type", [&] { return Entry("t.desktop", "[Desktop Entry]\nName=x\nExec=ls\n"); },
       HRESULT_FROM_WIN32(ERROR_BAD_FORMAT)},
      {"a folder entry", [&] { return Entry("d.desktop", "[Desktop Entry]\nType=Directory\nName=x\n"); },
       HRESULT_FROM_WIN32(ERROR_BAD_FORMAT)},
      {"a .lnk file", [&] { return Entry("w.lnk", std::string("L\0\0\0\x01\x14\x02\0", 8)); },
       HRESULT_FROM_WIN32(ERROR_NOT_SUPPORTED)},
      {"an empty command", [&] { return Entry("e.desktop", "[Desktop Entry]\nType=Application\nExec=%F\n"); },
       HRESULT_FROM_WIN32(ERROR_BAD_FORMAT)},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.What);
    const fs::path f = row.Make();
    // The first row has no file, so there are no bytes to compare for it.
    const std::string before = fs::exists(f) ? testsupport::RunCommand("cat '" + f.string() + "'") : "";
    TComPtr<IShellLinkW> link = NewLink();
    EXPECT_EQ(Load(link.get(), f), row.Load);
    // Checks the table itself: a row that expected a success code would be a mistake here.
    EXPECT_TRUE(FAILED(row.Load));
    if (fs::exists(f)) EXPECT_EQ(testsupport::RunCommand("cat '" + f.string() + "'"), before);
  }
}

TEST_F(LinkFixture, DanglingAndLoopingLinksLoadButHaveNoItem) {
  fs::create_symlink(home / "gone.jpg", dir / "dangling");
  // Creating a symbolic link does not look at its target, so the first half of the loop can be
  // made before the second exists.
  fs::create_symlink(dir / "loop-b", dir / "loop-a");
  fs::create_symlink(dir / "loop-a", dir / "loop-b");
  testsupport::WriteFileBytes(home / "here.jpg", "x");
  fs::create_symlink("../here.jpg", dir / "relative");
  for (const char* name : {"dangling", "loop-a"}) {
    SCOPED_TRACE(name);
    TComPtr<IShellLinkW> link = NewLink();
    ASSERT_EQ(Load(link.get(), dir / name), S_OK);
    char b[512];
    EXPECT_EQ(link->GetPath(b, sizeof b, nullptr, 0), S_OK);
    // GetPath must give the stored target without resolving it; the substr cuts off the newline
    // that readlink prints.
    EXPECT_EQ(std::string(b), testsupport::RunCommand("readlink '" + (dir / name).string() + "'").substr(0, std::strlen(b)));
    // Starts out non-null, so the check below proves that a failing GetIDList clears the caller's
    // pointer.
    PIDL pidl = reinterpret_cast<PIDL>(1);
    EXPECT_TRUE(FAILED(link->GetIDList(&pidl)));
    EXPECT_EQ(pidl, nullptr);
  }
  // A relative target is found beside the link.
  TComPtr<IShellLinkW> link = NewLink();
  // The stored text ../here.jpg is resolved from the link's folder, home/links, which gives
  // home/here.jpg. The process's current folder plays no part.
  ASSERT_EQ(Load(link.get(), dir / "relative"), S_OK);
  PIDL pidl = nullptr;
  ASSERT_EQ(link->GetIDList(&pidl), S_OK);
  char path[512] = {};
  EXPECT_TRUE(SHGetPathFromIDListW(pidl, path));
  EXPECT_EQ(std::string(path), (home / "here.jpg").string());
  // The list from GetIDList belongs to the caller.
  TaskMemFree(pidl);
}

TEST_F(LinkFixture, TheAnsiFaceSpeaksWindows1252) {
  // The file holds UTF-8, where the u-umlaut is the two bytes C3 BC; the ANSI interface must
  // return it as the single byte FC.
  const fs::path app = Entry("u.desktop", "[Desktop Entry]\nType=Application\nName=Bildbetrachter f\xC3\xBCr Paare\nExec=view\n");
  TComPtr<IShellLinkW> link = NewLink();
  ASSERT_EQ(Load(link.get(), app), S_OK);
  TComPtr<IShellLinkA> ansi;
  ASSERT_EQ(link->QueryInterface(IID_IShellLinkA, ansi.put_void()), S_OK);
  char b[128];
  ASSERT_EQ(ansi->GetDescription(b, sizeof b), S_OK);
  EXPECT_STREQ(b, "Bildbetrachter f\xFCr Paare");
  // The literal is split before the e because that letter is a hex digit and would otherwise
  // become part of the escape. FC and DF go in, and C3 BC and C3 9F must come out of the other
  // interface.
  ASSERT_EQ(ansi->SetDescription("Gr\xFC\xDF" "e"), S_OK);
  ASSERT_EQ(link->GetDescription(b, sizeof b), S_OK);
  EXPECT_STREQ(b, "Gr\xC3\xBC\xC3\x9F" "e") << "one set of fields behind both faces";
}

}  // namespace
