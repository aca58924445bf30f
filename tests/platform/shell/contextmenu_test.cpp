// The context menu our folders hand out for their items: the verbs it
// offers, their texts, and what each verb does to real files in a scratch home.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <thread>

#include "platform/classes/registry.h"
#include "platform/com/contextmenu.h"
#include "platform/rtl/taskmem.h"
#include "platform/shell/folders/shellitems.h"
#include "platform/shell/shellpaths.h"
#include "platform/win/menu.h"
#include "platform/win/winreg.h"
#include "tests/support/shell_home.h"

namespace fs = std::filesystem;
using namespace win;

namespace {

// The ids given to QueryContextMenu start here and not at zero, so a menu id and a verb's offset
// can't be confused. GetCommandString and InvokeCommand take the offset: id 102 is offset 2, which
// is "copy" in the menu of a plain file.
constexpr UINT kFirst = 100;

// SetUp builds a home with docs and dest and binds folder to docs. A test then gets a menu through
// MenuOf, reads it with Verbs or runs a command with Invoke, and checks the disk, the clipboard or
// a hooked message box. The clipboard is the one state that passes from one menu to the next, so
// copy and paste can go through different menus.
struct MenuFixture : ShellHomeFixture {
  fs::path docs, dest;
  TComPtr<IShellFolder> desktop, folder;

  void SetUp() override {
    ShellHomeFixture::SetUp();
    // The clipboard calls need OLE on this thread. SUCCEEDED also accepts S_FALSE, the answer when
    // the thread was initialised before.
    ASSERT_TRUE(SUCCEEDED(OleInitialize(nullptr)));
    docs = home / "docs";
    dest = home / "dest";
    fs::create_directories(docs / "sub");
    fs::create_directories(dest);
    // The length is given because the bytes contain a NUL, where a plain C string would end. 2 + 8
    // + 2 + 5 characters and the literal's own terminator make 18, the size the properties tests
    // look for.
    testsupport::WriteFileBytes(docs / "a.jpg", std::string("\xFF\xD8 stereo \x00\x01 pair", 18));
    testsupport::WriteFileBytes(docs / "\xC3\xA4.jpg", "B");
    ASSERT_EQ(SHGetDesktopFolder(desktop.put()), S_OK);
    folder = Bind(docs);
  }
  void TearDown() override {
    // Clears what a test copied, so the next one starts with an empty clipboard; PasteFailsSoundly
    // counts on that. It has to happen while OLE is still initialised.
    OleSetClipboard(nullptr);
    OleUninitialize();
  }

  // Parses an absolute path at the desktop and binds the resulting list. The list belongs to the
  // caller and is freed here. A failure is reported but doesn't stop the test, which then gets an
  // empty pointer.
  TComPtr<IShellFolder> Bind(const fs::path& path) {
    TComPtr<IShellFolder> f;
    PIDL p = nullptr;
    EXPECT_EQ(desktop->ParseDisplayName(nullptr, nullptr, path.string(), nullptr, &p, nullptr), S_OK);
    EXPECT_EQ(desktop->BindToObject(p, nullptr, IID_IShellFolder, f.put_void()), S_OK);
    TaskMemFree(p);
    return f;
  }
  // The list is relative to f, as GetUIObjectOf expects for its items. The parse result isn't
  // checked, so a mistyped name shows up later, where the list is used.
  static Pidl Child(IShellFolder* f, const std::string& name) {
    PIDL p = nullptr;
    f->ParseDisplayName(nullptr, nullptr, name, nullptr, &p, nullptr);
    return Pidl(p);
  }
  static TComPtr<IContextMenu> MenuOf(IShellFolder* f, std::vector<PCIDL> items) {
    TComPtr<IContextMenu> m;
    EXPECT_EQ(f->GetUIObjectOf(nullptr, UINT(items.size()), items.data(), IID_IContextMenu, nullptr, m.put_void()),
              S_OK);
    return m;
  }
  TComPtr<IContextMenu> MenuOf(std::vector<std::string> names) {
    // owned keeps the lists alive until the menu has been created, while items carries the bare
    // pointers the shell call wants. Both are gone when the function returns, so the menu can't
    // lean on the callers' lists afterwards.
    std::vector<Pidl> owned;
    std::vector<PCIDL> items;
    for (const std::string& n : names) {
      owned.push_back(Child(folder.get(), n));
      items.push_back(owned.back().get());
    }
    return MenuOf(folder.get(), items);
  }

  // The verbs a filled menu offers, in order, by their GCS_VERBW.
  static std::vector<std::string> Verbs(IContextMenu* m, UINT flags = CMF_NORMAL) {
    // Fills a scratch menu and translates each id back into its verb. The order is kept, so a
    // comparison with a VerbList also checks the order of the menu.
    HMENU h = CreatePopupMenu();
    const HRESULT hr = m->QueryContextMenu(h, 0, kFirst, kFirst + 50, flags);
    EXPECT_TRUE(SUCCEEDED(hr));
    std::vector<std::string> out;
    for (int i = 0; i < GetMenuItemCount(h); ++i) {
      const UINT id = GetMenuItemID(h, i);
      // Separators have no verb to ask for. They are skipped before GetCommandString, which would
      // otherwise get an offset that belongs to no command.
      if (GetMenuState(h, UINT(i), MF_BYPOSITION) & MF_SEPARATOR) continue;
      char buf[64] = {};
      EXPECT_EQ(m->GetCommandString(id - kFirst, GCS_VERBW, nullptr, buf, sizeof buf), S_OK);
      out.push_back(buf);
    }
    // The low word of a successful answer carries the count. For a.jpg it is 6: the three
    // separators in the menu add nothing to it.
    EXPECT_EQ(hr & 0xFFFF, int(out.size())) << "the count answered is the ids used";
    DestroyMenu(h);
    return out;
  }

  // Queries first, as a menu host does, and then invokes by verb text. The HMENU is destroyed
  // before the command runs, so the command must work from what m itself keeps. The result is
  // handed back unchecked because several tests expect a failure.
  static HRESULT Invoke(IContextMenu* m, const char* verb) {
    HMENU h = CreatePopupMenu();
    m->QueryContextMenu(h, 0, kFirst, kFirst + 50, CMF_NORMAL);
    DestroyMenu(h);
    // Just the verb is filled in; the record's other fields, its size among them, keep the values
    // they are constructed with.
    CMINVOKECOMMANDINFO ici;
    ici.lpVerb = verb;
    return m->InvokeCommand(&ici);
  }

  // Reads in binary, so NUL bytes and line ends come through unchanged. A missing file gives an
  // empty string, the same as an empty file.
  static std::string Contents(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
};

using VerbList = std::vector<std::string>;

TEST_F(MenuFixture, TheVerbsFitTheItems) {
  PIDL trashPidl = nullptr;
  ASSERT_EQ(SHGetSpecialFolderLocation(nullptr, CSIDL_BITBUCKET, &trashPidl), S_OK);
  const Pidl trash(trashPidl);
  const Pidl a = Child(folder.get(), "a.jpg"), u = Child(folder.get(), "\xC3\xA4.jpg"), sub = Child(folder.get(), "sub");
  // Items holds bare pointers into the Pidl objects above, which must outlive the table. Folder is
  // the one the lists are relative to: docs for files, the desktop for the Trash.
  struct Row {
    const char* What;
    IShellFolder* Folder;
    std::vector<PCIDL> Items;
    UINT Flags;
    VerbList Expected;
  };
  // The rows differ in one thing at a time. CMF_CANRENAME adds "rename" for one file but not for
  // two, since a single name can't be edited for both. A folder gains "explore", "paste" and
  // "pastelink", and CMF_DEFAULTONLY cuts its nine verbs down to "open".
  const Row rows[] = {
      {"a file", folder.get(), {a.get()}, CMF_NORMAL, {"open", "cut", "copy", "link", "delete", "properties"}},
      {"a file that may be renamed", folder.get(), {a.get()}, CMF_CANRENAME,
       {"open", "cut", "copy", "link", "delete", "rename", "properties"}},
      {"a folder", folder.get(), {sub.get()}, CMF_EXPLORE,
       {"open", "explore", "cut", "copy", "paste", "pastelink", "link", "delete", "properties"}},
      {"several files of one folder", folder.get(), {a.get(), u.get()}, CMF_CANRENAME,
       {"open", "cut", "copy", "link", "delete", "properties"}},
      {"the Trash on the desktop", desktop.get(), {trash.get()}, CMF_NORMAL, {"open", "explore"}},
      {"the default verb only", folder.get(), {sub.get()}, CMF_DEFAULTONLY, {"open"}},
      {"extended verbs are accepted", folder.get(), {a.get()}, CMF_EXTENDEDVERBS,
       {"open", "cut", "copy", "link", "delete", "properties"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.What);
    TComPtr<IContextMenu> m = MenuOf(row.Folder, row.Items);
    ASSERT_TRUE(m);
    EXPECT_EQ(Verbs(m.get(), row.Flags), row.Expected);
  }
}

TEST_F(MenuFixture, TheMenuHasTheDefaultFirstAndSeparatorsBetweenGroups) {
  TComPtr<IContextMenu> m = MenuOf({"a.jpg"});
  HMENU h = CreatePopupMenu();
  // Inserted at a position of a menu that has items already.
  MENUITEMINFO mine;
  mine.fMask = MIIM_ID | MIIM_STRING;
  mine.wID = 1;
  // The field is a plain char pointer because the same record is also used to read texts back.
  // Inserting just reads it, so the cast from a literal does no harm.
  mine.dwTypeData = const_cast<char*>("Mine");
  InsertMenuItem(h, 0, TRUE, &mine);
  // Index 0 puts the verbs in front of the item that is already there, which moves "Mine" from
  // position 0 to position 9.
  const HRESULT hr = m->QueryContextMenu(h, 0, kFirst, kFirst + 50, CMF_NORMAL);
  EXPECT_EQ(hr, 6);
  ASSERT_EQ(GetMenuItemCount(h), 6 + 3 + 1) << "six verbs, three separators, the caller's item";
  EXPECT_EQ(GetMenuItemID(h, 0), kFirst);
  EXPECT_TRUE(GetMenuState(h, 0, MF_BYPOSITION) & MF_DEFAULT) << "open is the default";
  // "open" forms a group of its own, so the first separator comes right after it.
  EXPECT_TRUE(GetMenuState(h, 1, MF_BYPOSITION) & MF_SEPARATOR);
  EXPECT_EQ(GetMenuItemID(h, 9), 1u) << "the caller's item follows";
  DestroyMenu(h);
}

TEST_F(MenuFixture, CommandStringsGiveVerbAndHelpInBothForms) {
  TComPtr<IContextMenu> m = MenuOf({"a.jpg"});
  // Fills the menu and confirms that offset 2 is "copy" before the texts are asked for by number.
  const VerbList verbs = Verbs(m.get());
  ASSERT_EQ(verbs[2], "copy");
  char w[128], a[128];
  ASSERT_EQ(m->GetCommandString(2, GCS_HELPTEXTW, nullptr, w, sizeof w), S_OK);
  ASSERT_EQ(m->GetCommandString(2, GCS_HELPTEXTA, nullptr, a, sizeof a), S_OK);
  EXPECT_STREQ(w, "Copies the selected items to the clipboard.");
  // The English text is plain ASCII, so both forms hold the same bytes. The German test shows
  // where they part.
  EXPECT_STREQ(a, w);
  ASSERT_EQ(m->GetCommandString(2, GCS_VERBA, nullptr, a, sizeof a), S_OK);
  EXPECT_STREQ(a, "copy");
  // A short buffer gets what fits, terminated.
  ASSERT_EQ(m->GetCommandString(2, GCS_HELPTEXTW, nullptr, w, 7), S_OK);
  // Seven bytes hold the six letters of "Copies" and the terminator.
  EXPECT_STREQ(w, "Copies");
  // Outside the menu.
  EXPECT_EQ(m->GetCommandString(6, GCS_VERBW, nullptr, w, sizeof w), E_INVALIDARG);
  // Six verbs take offsets 0 to 5, so 6 is the first one outside. The cast of -1 gives the largest
  // value the parameter can hold, which a check done in a narrower or signed type could let
  // through.
  EXPECT_EQ(m->GetCommandString(UINT_PTR(-1), GCS_VERBW, nullptr, w, sizeof w), E_INVALIDARG);
}

TEST_F(MenuFixture, TextsAreGermanUnderAGermanLocale) {
  // These three variables take precedence over LANG when the message language is chosen, so they
  // are emptied to let LANG decide. This comes before the menu is made, so its texts are looked up
  // under the new locale.
  env.Set("LANGUAGE", "");
  env.Set("LC_ALL", "");
  env.Set("LC_MESSAGES", "");
  env.Set("LANG", "de_DE.UTF-8");
  TComPtr<IContextMenu> m = MenuOf({"a.jpg"});
  HMENU h = CreatePopupMenu();
  m->QueryContextMenu(h, 0, kFirst, kFirst + 50, CMF_NORMAL);
  char label[64] = {};
  MENUITEMINFO mi;
  mi.fMask = MIIM_STRING;
  mi.dwTypeData = label;
  mi.cch = sizeof label;
  // FALSE means the item is looked up by command id and not by position. The separators shift
  // positions, but kFirst + 2 remains "copy".
  ASSERT_TRUE(GetMenuItemInfo(h, kFirst + 2, FALSE, &mi));
  EXPECT_STREQ(label, "&Kopieren");
  char w[128], a[128];
  ASSERT_EQ(m->GetCommandString(5, GCS_HELPTEXTW, nullptr, w, sizeof w), S_OK);
  EXPECT_STREQ(w, "Zeigt die Eigenschaften der gewählten Elemente.");
  // In Windows-1252 the umlaut is the single byte E4. The wide form, which is UTF-8 here, spends
  // two bytes on it.
  ASSERT_EQ(m->GetCommandString(4, GCS_HELPTEXTA, nullptr, a, sizeof a), S_OK);
  EXPECT_STREQ(a, "Verschiebt die gew\xE4hlten Elemente in den Papierkorb.") << "Windows-1252 in the 8-bit form";
  ASSERT_EQ(m->GetCommandString(4, GCS_VERBW, nullptr, w, sizeof w), S_OK);
  EXPECT_STREQ(w, "delete") << "verbs are never translated";
  DestroyMenu(h);
  std::string text, caption;
  // The hook answers in place of a real box, which would block the test. It writes to text and
  // caption by reference, so it has to be taken out again before they go out of scope.
  SetMessageBoxHook([&](HWND, const std::string& t, const std::string& c, UINT) {
    text = t;
    caption = c;
    return IDOK;
  });
  EXPECT_EQ(Invoke(m.get(), "properties"), S_OK);
  SetMessageBoxHook(nullptr);
  EXPECT_EQ(caption, "Eigenschaften");
  // The literal is split before "e" because a hex escape takes every hex digit that follows: \x9Fe
  // would be read as one escape, too large for a char.
  EXPECT_NE(text.find("Ordner: " + docs.string() + "\nTyp: .JPG File\nGr\xC3\xB6\xC3\x9F" "e: 18 Bytes\nGe\xC3\xA4ndert: "),
            std::string::npos)
      << text;
}

TEST_F(MenuFixture, CopyThenPasteGivesAnIdenticalFileAndCutThenPasteMovesIt) {
  // The menu is made for dest as an item of home. "paste" on a folder item puts files inside that
  // folder, not beside it.
  TComPtr<IShellFolder> home_ = Bind(home);
  const Pidl destItem = Child(home_.get(), "dest");
  TComPtr<IContextMenu> pasteInto = MenuOf(home_.get(), {destItem.get()});
  const std::string original = Contents(docs / "a.jpg");

  // The temporary menu lives until the end of this statement and is then released. The paste that
  // follows shows that the clipboard's content outlives the menu that filled it.
  ASSERT_EQ(Invoke(MenuOf({"a.jpg"}).get(), "copy"), S_OK);
  ASSERT_EQ(Invoke(pasteInto.get(), "paste"), S_OK);
  EXPECT_EQ(Contents(dest / "a.jpg"), original) << "byte for byte";
  EXPECT_TRUE(fs::exists(docs / "a.jpg")) << "a copy leaves the source";
  // a.jpg is in dest by now, so this paste must find a free name and must not overwrite the first
  // copy.
  ASSERT_EQ(Invoke(pasteInto.get(), "paste"), S_OK) << "a copy may be pasted again";
  EXPECT_EQ(Contents(dest / "a (2).jpg"), original) << "named the way copies onto a taken name are";

  ASSERT_EQ(Invoke(MenuOf({"\xC3\xA4.jpg"}).get(), "cut"), S_OK);
  ASSERT_EQ(Invoke(pasteInto.get(), "paste"), S_OK);
  EXPECT_EQ(Contents(dest / "\xC3\xA4.jpg"), "B");
  EXPECT_FALSE(fs::exists(docs / "\xC3\xA4.jpg")) << "a cut moves";
  EXPECT_NE(Invoke(pasteInto.get(), "paste"), S_OK) << "a cut is pasted once";
}

TEST_F(MenuFixture, PasteFailsSoundly) {
  TComPtr<IShellFolder> home_ = Bind(home);
  const Pidl destItem = Child(home_.get(), "dest");
  TComPtr<IContextMenu> pasteInto = MenuOf(home_.get(), {destItem.get()});
  EXPECT_NE(Invoke(pasteInto.get(), "paste"), S_OK) << "an empty clipboard";
  // Files that vanished after the copy.
  ASSERT_EQ(Invoke(MenuOf({"a.jpg"}).get(), "copy"), S_OK);
  // The source goes away between copy and paste, so the paste has nothing left to read. It must
  // report that and leave no empty or partial file in dest.
  fs::remove(docs / "a.jpg");
  EXPECT_NE(Invoke(pasteInto.get(), "paste"), S_OK);
  EXPECT_TRUE(fs::is_empty(dest));
}

TEST_F(MenuFixture, PasteIntoAReadOnlyFolderFails) {
  TComPtr<IShellFolder> home_ = Bind(home);
  const Pidl destItem = Child(home_.get(), "dest");
  TComPtr<IContextMenu> pasteInto = MenuOf(home_.get(), {destItem.get()});
  testsupport::WriteFileBytes(docs / "b.jpg", "bb");
  ASSERT_EQ(Invoke(MenuOf({"b.jpg"}).get(), "copy"), S_OK);
  // Read and execute let the folder be listed and entered, but without write no entry can be
  // created in it.
  fs::permissions(dest, fs::perms::owner_read | fs::perms::owner_exec);
  // The superuser can write regardless of the mode, so the real behaviour is probed instead of
  // asking for the user id. The stream is a temporary that is closed once the condition has been
  // evaluated, before the file is removed.
  if (std::ofstream(dest / "probe")) {
    fs::remove(dest / "probe");
    fs::permissions(dest, fs::perms::owner_all);
    GTEST_SKIP() << "running with rights that ignore permissions";
  }
  EXPECT_NE(Invoke(pasteInto.get(), "paste"), S_OK);
  // Write access is restored so that the scratch home can be cleaned up. The check above is an
  // EXPECT, so a failure there still reaches this line.
  fs::permissions(dest, fs::perms::owner_all);
  EXPECT_TRUE(fs::is_empty(dest));
}

TEST_F(MenuFixture, LinkMakesASymbolicLinkToTheItemBesideIt) {
  ASSERT_EQ(Invoke(MenuOf({"a.jpg"}).get(), "link"), S_OK);
  // The item itself holds the name a.jpg, so the link takes the next free one, with the number
  // before the extension. The folder sub has no extension and gives "sub (2)".
  const fs::path link = docs / "a (2).jpg";
  ASSERT_TRUE(fs::is_symlink(link));
  // readlink prints the stored target without following it, which shows that the link holds the
  // absolute path and not a relative one.
  EXPECT_EQ(testsupport::RunCommand("readlink '" + link.string() + "'"), (docs / "a.jpg").string() + "\n");
  ASSERT_EQ(Invoke(MenuOf({"sub"}).get(), "link"), S_OK);
  EXPECT_EQ(testsupport::RunCommand("readlink '" + (docs / "sub (2)").string() + "'"), (docs / "sub").string() + "\n");
}

TEST_F(MenuFixture, PasteLinkLinksTheClipboardsFiles) {
  ASSERT_EQ(Invoke(MenuOf({"a.jpg"}).get(), "copy"), S_OK);
  ASSERT_EQ(Invoke(MenuOf({"sub"}).get(), "pastelink"), S_OK);
  // The name is free inside sub, so the link keeps it without a number.
  EXPECT_EQ(testsupport::RunCommand("readlink '" + (docs / "sub" / "a.jpg").string() + "'"),
            (docs / "a.jpg").string() + "\n");
}

TEST_F(MenuFixture, DeleteMovesTheItemIntoTheTrashWithItsInfoFile) {
  const std::string original = Contents(docs / "a.jpg");
  ASSERT_EQ(Invoke(MenuOf({"a.jpg"}).get(), "delete"), S_OK);
  EXPECT_FALSE(fs::exists(docs / "a.jpg"));
  // A trashed file is split over two folders: its bytes go to files, and a record with the same
  // name plus .trashinfo goes to info.
  EXPECT_EQ(Contents(data / "Trash" / "files" / "a.jpg"), original);
  const std::string info = Contents(data / "Trash" / "info" / "a.jpg.trashinfo");
  // rfind with position 0 can match at the start alone, so this checks that the text begins with
  // the group header.
  EXPECT_EQ(info.rfind("[Trash Info]\n", 0), 0u) << info;
  EXPECT_NE(info.find("Path=" + (docs / "a.jpg").string()), std::string::npos) << info;
  EXPECT_NE(info.find("DeletionDate="), std::string::npos) << info;
}

TEST_F(MenuFixture, VerbsByOffsetOrTextAndTheOnesNoMenuKnows) {
  TComPtr<IContextMenu> m = MenuOf({"a.jpg"});
  HMENU h = CreatePopupMenu();
  m->QueryContextMenu(h, 0, kFirst, kFirst + 50, CMF_NORMAL);
  DestroyMenu(h);
  CMINVOKECOMMANDINFO ici;
  // A small integer in the pointer field stands for an offset: open 0, cut 1, copy 2, link 3. It
  // is not the menu id, which would be 103.
  ici.lpVerb = MAKEINTRESOURCE(3);  // link
  EXPECT_EQ(m->InvokeCommand(&ici), S_OK);
  EXPECT_TRUE(fs::is_symlink(docs / "a (2).jpg"));
  // The extended record's wide verb.
  CMINVOKECOMMANDINFOEX ex;
  // With this flag the wide verb counts. lpVerb holds nonsense, so the call could not succeed if
  // the narrow one were read.
  ex.fMask = CMIC_MASK_UNICODE;
  ex.lpVerb = "nonsense";
  ex.lpVerbW = "LINK";
  EXPECT_EQ(m->InvokeCommand(&ex), S_OK) << "verbs compare without case";
  EXPECT_TRUE(fs::is_symlink(docs / "a (3).jpg"));
  // "paste" and "explore" are real verbs, but a menu for a file doesn't offer them. They are
  // refused just like unknown text and the empty string.
  for (const char* bad : {"frobnicate", "", "paste", "explore"}) {
    SCOPED_TRACE(bad);
    ici.lpVerb = bad;
    EXPECT_EQ(m->InvokeCommand(&ici), E_INVALIDARG) << "not a verb of this file";
  }
  ici.lpVerb = MAKEINTRESOURCE(6);
  EXPECT_EQ(m->InvokeCommand(&ici), E_INVALIDARG) << "an offset outside the menu";
  ici.cbSize = 3;
  ici.lpVerb = "link";
  EXPECT_EQ(m->InvokeCommand(&ici), E_INVALIDARG) << "an unknown record size";
  // The right size goes back in, or the rename below would be refused for its record and not for
  // its verb.
  ici.cbSize = sizeof ici;
  ici.lpVerb = "rename";
  // "rename" gets an answer of its own, different from an unknown verb, even though this menu was
  // filled without CMF_CANRENAME.
  EXPECT_EQ(m->InvokeCommand(&ici), E_NOTIMPL) << "no view here to edit a name in";
  EXPECT_EQ(std::distance(fs::directory_iterator(docs), fs::directory_iterator()), 5)
      << "a.jpg, ä.jpg, sub and two links: nothing else changed";
}

TEST_F(MenuFixture, PropertiesShowTheFilesInOneMessageBox) {
  std::string text, caption;
  // Counts the boxes, since text alone would show just the last one if each item opened its own.
  int boxes = 0;
  SetMessageBoxHook([&](HWND, const std::string& t, const std::string& c, UINT) {
    ++boxes;
    text = t;
    caption = c;
    return IDOK;
  });
  EXPECT_EQ(Invoke(MenuOf({"a.jpg", "sub"}).get(), "properties"), S_OK);
  SetMessageBoxHook(nullptr);
  EXPECT_EQ(boxes, 1);
  EXPECT_EQ(caption, "Properties");
  EXPECT_NE(text.find("Name: a.jpg\nFolder: " + docs.string() + "\nType: .JPG File\nSize: 18 bytes\nModified: "),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("Name: sub\nFolder: " + docs.string() + "\nType: Folder"), std::string::npos) << text;
}

TEST_F(MenuFixture, MenuMessagesAreAnswered) {
  TComPtr<IContextMenu> m = MenuOf({"a.jpg"});
  TComPtr<IContextMenu2> m2;
  TComPtr<IContextMenu3> m3;
  ASSERT_EQ(m->QueryInterface(IID_IContextMenu2, m2.put_void()), S_OK);
  ASSERT_EQ(m->QueryInterface(IID_IContextMenu3, m3.put_void()), S_OK);
  // Starts at a value other than the expected one, so the first pass proves that HandleMenuMsg2
  // writes the result.
  LRESULT r = 5;
  for (UINT msg : {WM_INITMENUPOPUP, WM_DRAWITEM, WM_MEASUREITEM, WM_MENUCHAR}) {
    EXPECT_EQ(m2->HandleMenuMsg(msg, 0, 0), S_OK);
    EXPECT_EQ(m3->HandleMenuMsg2(msg, 0, 0, &r), S_OK);
    EXPECT_EQ(r, 0);
  }
}

}  // namespace

namespace {

// A fake desktop opener records what it was given; open goes through it.
TEST_F(MenuFixture, OpenHandsEachItemToTheDesktopOpener) {
  const fs::path opener = home / "opener.sh", log = home / "opened";
  // The script stores its argument in a file named after its own process id, so two openers
  // running at once don't overwrite each other.
  testsupport::WriteFileBytes(opener, "#!/bin/sh\nprintf '%s\\n' \"$1\" > \"" + log.string() + ".$$\"\n");
  fs::permissions(opener, fs::perms::owner_all);
  env.Set("DUPLEXION_OPENER", opener.string());
  ASSERT_EQ(Invoke(MenuOf({"a.jpg", "sub"}).get(), "open"), S_OK);
  std::set<std::string> opened;
  // The openers are separate processes and may still be running after the command has returned.
  // The loop waits up to 500 times 10 ms, about five seconds, and reads the folder afresh each
  // round.
  for (int i = 0; i < 500 && opened.size() < 2; ++i) {
    opened.clear();
    for (const auto& e : fs::directory_iterator(home))
      if (e.path().filename().string().rfind("opened.", 0) == 0) {
        const std::string line = Contents(e.path());
        // The shell creates the file before printf has written to it, so an empty one is still in
        // progress and is left for the next round.
        if (!line.empty()) opened.insert(line);
      }
    if (opened.size() < 2) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(opened, (std::set<std::string>{(docs / "a.jpg").string() + "\n", (docs / "sub").string() + "\n"}));
}

}  // namespace

namespace {

// What a folder-menu callback heard, and what it answers to standard commands.
struct Heard {
  UINT Msg;
  intptr_t WParam;
  // Lets whole vectors of calls be compared, order included.
  bool operator==(const Heard&) const = default;
};
// Serves in both directions: the test sets StandardAnswer and AddsItem beforehand, and the
// callback fills in the rest.
struct CallbackLog {
  std::vector<Heard> Calls;
  HRESULT StandardAnswer = S_FALSE;
  IShellFolder* Folder = nullptr;
  bool HadData = false;
  bool AddsItem = false;
};

// Records each message before it decides on an answer, so refused messages are in the log too. It
// claims a merge if asked to add an item and gives standard commands the prepared answer; the rest
// gets E_NOTIMPL.
HRESULT RecordingCallback(void* context, IShellFolder* folder, HWND, IDataObject* data, UINT msg, WPARAM wParam,
                          LPARAM lParam) {
  auto* log = static_cast<CallbackLog*>(context);
  log->Calls.push_back({msg, intptr_t(wParam)});
  log->Folder = folder;
  // Stays true once a data object has been seen, so a later message without one doesn't undo it.
  log->HadData = log->HadData || data;
  if (msg == DFM_MERGECONTEXTMENU && log->AddsItem) {
    auto* qcm = reinterpret_cast<QCMINFO*>(lParam);
    MENUITEMINFO mi;
    mi.fMask = MIIM_ID | MIIM_STRING;
    mi.wID = qcm->idCmdFirst;
    mi.dwTypeData = const_cast<char*>("Mine");
    InsertMenuItem(qcm->hmenu, qcm->indexMenu, TRUE, &mi);
    // Tells the menu that one id is taken. After six verbs the callback is given id 106 and leaves
    // 107, and the total reported becomes 7.
    ++qcm->idCmdFirst;
    return S_OK;
  }
  if (msg == DFM_INVOKECOMMAND) return log->StandardAnswer;
  return E_NOTIMPL;
}

using DefFolderMenu = HRESULT (*)(const uint8_t*, HWND, UINT, const uint8_t* const*, void*, void*, void*, UINT,
                                  const HANDLE*, void**);

struct Ordinal701 : MenuFixture {
  DefFolderMenu create = nullptr;
  PIDL docsPidl = nullptr;
  void SetUp() override {
    MenuFixture::SetUp();
    // The shell entries have to be installed before the ordinal is looked up in the module below.
    InstallShellFolderEntries();
    HMODULE shell32 = LoadLibrary("shell32.dll");
    ASSERT_NE(shell32, nullptr);
    create = reinterpret_cast<DefFolderMenu>(GetProcAddress(shell32, MAKEINTRESOURCE(701)));
    ASSERT_NE(create, nullptr) << "the module table binds ordinal 701";
    ASSERT_EQ(desktop->ParseDisplayName(nullptr, nullptr, docs.string(), nullptr, &docsPidl, nullptr), S_OK);
  }
  void TearDown() override {
    TaskMemFree(docsPidl);
    MenuFixture::TearDown();
  }
  // The log's address goes along as the callback's context and is used until the menu's release,
  // which is itself reported. So the log must outlive the menu: declare it first.
  TComPtr<IContextMenu> Make(CallbackLog& log, const std::vector<PCIDL>& items) {
    TComPtr<IContextMenu> m;
    EXPECT_EQ(create(docsPidl, nullptr, UINT(items.size()), items.data(), folder.get(),
                     reinterpret_cast<void*>(&RecordingCallback), &log, 0, nullptr, m.put_void()),
              S_OK);
    return m;
  }
};

TEST_F(Ordinal701, TheCallbackHearsTheMergesInOrderAndTheRelease) {
  const Pidl a = Child(folder.get(), "a.jpg");
  CallbackLog log;
  log.AddsItem = true;
  {
    TComPtr<IContextMenu> m = Make(log, {a.get()});
    ASSERT_TRUE(m);
    HMENU h = CreatePopupMenu();
    const HRESULT hr = m->QueryContextMenu(h, 0, kFirst, kFirst + 50, CMF_NORMAL);
    EXPECT_EQ(hr, 7) << "six verbs and the callback's item";
    const std::vector<Heard> merges = {{DFM_MERGECONTEXTMENU, CMF_NORMAL},
                                       {DFM_MERGECONTEXTMENU_TOP, CMF_NORMAL},
                                       {DFM_MERGECONTEXTMENU_BOTTOM, CMF_NORMAL}};
    EXPECT_EQ(log.Calls, merges);
    EXPECT_EQ(log.Folder, folder.get()) << "the caller's folder";
    EXPECT_TRUE(log.HadData) << "with the items' data object";
    EXPECT_EQ(GetMenuItemID(h, GetMenuItemCount(h) - 1), kFirst + 6) << "merged after the verbs";
    // Its item is the callback's to carry out; WM_INITMENUPOPUP tells it the menu shows.
    log.Calls.clear();
    CMINVOKECOMMANDINFO ici;
    ici.lpVerb = MAKEINTRESOURCE(6);
    // The result is not checked, because the callback answers DFM_INVOKECOMMANDEX with E_NOTIMPL.
    // What counts is that it was asked, with offset 6.
    m->InvokeCommand(&ici);
    TComPtr<IContextMenu2> m2;
    ASSERT_EQ(m->QueryInterface(IID_IContextMenu2, m2.put_void()), S_OK);
    EXPECT_EQ(m2->HandleMenuMsg(WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(h), 0), S_OK);
    EXPECT_EQ(log.Calls, (std::vector<Heard>{{DFM_INVOKECOMMANDEX, 6}, {DFM_INITMENUPOPUP, intptr_t(uintptr_t(h))}}));
    DestroyMenu(h);
    // Emptied so that the check after the block sees the release alone. m2 ends in this block as
    // well, since its reference would keep the menu alive.
    log.Calls.clear();
  }
  EXPECT_EQ(log.Calls, (std::vector<Heard>{{DFM_RELEASE, 0}})) << "the menu's release is the hide";
}

TEST_F(Ordinal701, AStandardCommandAsksTheCallbackFirst) {
  const Pidl a = Child(folder.get(), "a.jpg");
  struct Row {
    HRESULT Answer;
    bool Copied;
  };
  // S_OK means that the callback did the work, so the menu must not copy. S_FALSE and a failure
  // both leave the command to the menu.
  for (Row row : {Row{S_OK, false}, Row{S_FALSE, true}, Row{E_NOTIMPL, true}}) {
    SCOPED_TRACE(row.Answer);
    // Without this, the files copied in one row could pass for the result of the next.
    OleSetClipboard(nullptr);
    CallbackLog log;
    log.StandardAnswer = row.Answer;
    TComPtr<IContextMenu> m = Make(log, {a.get()});
    log.Calls.clear();
    EXPECT_EQ(Invoke(m.get(), "copy"), S_OK);
    // Invoke fills a menu first, so merge messages come before the command. The entry is searched
    // for, not expected at a fixed place.
    const auto invoke = std::find_if(log.Calls.begin(), log.Calls.end(),
                                     [](const Heard& h) { return h.Msg == DFM_INVOKECOMMAND; });
    ASSERT_NE(invoke, log.Calls.end());
    EXPECT_EQ(invoke->WParam, DFM_CMD_COPY);
    TComPtr<IDataObject> clip;
    EXPECT_EQ(SUCCEEDED(OleGetClipboard(clip.put())), row.Copied);
  }
}

TEST_F(Ordinal701, BadArgumentsFail) {
  CallbackLog log;
  TComPtr<IContextMenu> m;
  const Pidl a = Child(folder.get(), "a.jpg");
  const uint8_t* items[] = {a.get()};
  EXPECT_EQ(create(docsPidl, nullptr, 1, items, nullptr, nullptr, nullptr, 0, nullptr, m.put_void()), E_INVALIDARG)
      << "no folder";
  const uint8_t junk[] = {3, 0, 0};
  // The missing callback is not what gets this call refused: the registry test below creates a
  // menu without one.
  EXPECT_EQ(create(junk, nullptr, 1, items, folder.get(), nullptr, nullptr, 0, nullptr, m.put_void()), E_INVALIDARG)
      << "a malformed folder list";
  EXPECT_EQ(create(docsPidl, nullptr, 1, items, folder.get(), nullptr, nullptr, 0, nullptr, nullptr), E_POINTER);
}

TEST_F(Ordinal701, Ordinal716ShowsTheDataObjectsFiles) {
  HMODULE shell32 = LoadLibrary("shell32.dll");
  using MultiFileProperties = HRESULT (*)(void*, DWORD);
  auto props = reinterpret_cast<MultiFileProperties>(GetProcAddress(shell32, MAKEINTRESOURCE(716)));
  ASSERT_NE(props, nullptr);
  const Pidl a = Child(folder.get(), "a.jpg"), u = Child(folder.get(), "\xC3\xA4.jpg");
  std::vector<PCIDL> items{a.get(), u.get()};
  TComPtr<IDataObject> data;
  ASSERT_EQ(folder->GetUIObjectOf(nullptr, 2, items.data(), IID_IDataObject, nullptr, data.put_void()), S_OK);
  std::string text;
  SetMessageBoxHook([&](HWND, const std::string& t, const std::string&, UINT) {
    text = t;
    return IDOK;
  });
  EXPECT_EQ(props(data.get(), 0), S_OK);
  // The hook is still in place here, so a box opened by mistake would neither block the test nor
  // go unseen: it would replace the text checked below.
  EXPECT_EQ(props(nullptr, 0), E_INVALIDARG);
  SetMessageBoxHook(nullptr);
  EXPECT_NE(text.find("Name: a.jpg"), std::string::npos) << text;
  EXPECT_NE(text.find("Name: \xC3\xA4.jpg"), std::string::npos) << text;
}

}  // namespace

namespace {

// The menu keeps keys of its own for its life; the caller's stay the caller's.
TEST_F(Ordinal701, RegistryKeysGoWithTheMenuAndAddNoVerbs) {
  // The registry file name is state shared by the whole process, so it is put back at the end for
  // the tests that follow.
  const std::string saved = RegistryFileName();
  SetRegistryFileName((home / "registry").string());
  // Registers a verb for all files, to show that the menu's verbs do not come from the registry.
  TRegistryIniFile("", HKEY_CLASSES_ROOT).WriteString("*\\shell\\frob", "", "Frobnicate");
  HANDLE key = nullptr;
  ASSERT_EQ(RegOpenKeyExW(RegistryRootHandle(HKEY_CLASSES_ROOT), "*", 0, MAXIMUM_ALLOWED, &key),
            int32_t(ERROR_SUCCESS));
  const Pidl a = Child(folder.get(), "a.jpg");
  const uint8_t* items[] = {a.get()};
  {
    TComPtr<IContextMenu> m;
    ASSERT_EQ(create(docsPidl, nullptr, 1, items, folder.get(), nullptr, nullptr, 1, &key, m.put_void()), S_OK);
    EXPECT_EQ(Verbs(m.get()), (VerbList{"open", "cut", "copy", "link", "delete", "properties"}));
  }
  // Closing succeeds only for a handle that is still open, and the menu is already released here.
  // A menu that closed the caller's key instead of its own would fail this.
  EXPECT_EQ(RegCloseKey(key), int32_t(ERROR_SUCCESS)) << "the caller's key was left open for the caller";
  SetRegistryFileName(saved);
}

}  // namespace

namespace {

// Without items the menu is the folder's background: pasting into it.
TEST_F(Ordinal701, AFoldersBackgroundPastesIntoIt) {
  CallbackLog log;
  TComPtr<IContextMenu> m = Make(log, {});
  ASSERT_TRUE(m);
  EXPECT_EQ(Verbs(m.get()), (VerbList{"paste", "pastelink"}));
  // The file comes from home and not from docs, so the paste finds its name free and keeps it.
  testsupport::WriteFileBytes(home / "b.jpg", "b");
  TComPtr<IShellFolder> home_ = Bind(home);
  const Pidl b = Child(home_.get(), "b.jpg");
  ASSERT_EQ(Invoke(MenuOf(home_.get(), {b.get()}).get(), "copy"), S_OK);
  EXPECT_EQ(Invoke(m.get(), "paste"), S_OK);
  EXPECT_EQ(Contents(docs / "b.jpg"), "b");
}

}  // namespace

namespace {

// The desktop's menu takes absolute lists of items from several folders;
// any other folder's menu takes its own children only.
TEST_F(MenuFixture, OnlyTheDesktopsMenuTakesDeeperLists) {
  testsupport::WriteFileBytes(dest / "b.jpg", "b");
  PIDL a = nullptr, b = nullptr, desktopPidl = nullptr, docsPidl = nullptr;
  ASSERT_EQ(desktop->ParseDisplayName(nullptr, nullptr, (docs / "a.jpg").string(), nullptr, &a, nullptr), S_OK);
  ASSERT_EQ(desktop->ParseDisplayName(nullptr, nullptr, (dest / "b.jpg").string(), nullptr, &b, nullptr), S_OK);
  ASSERT_EQ(desktop->ParseDisplayName(nullptr, nullptr, docs.string(), nullptr, &docsPidl, nullptr), S_OK);
  ASSERT_EQ(SHGetSpecialFolderLocation(nullptr, CSIDL_DESKTOP, &desktopPidl), S_OK);
  // The Pidl objects take over the freeing. The bare pointers stay usable until the end of the
  // test.
  Pidl ownA(a), ownB(b), ownDesktop(desktopPidl), ownDocs(docsPidl);
  const PCIDL items[] = {a, b};
  TComPtr<IContextMenu> m;
  ASSERT_EQ(CDefFolderMenu_Create2(desktopPidl, nullptr, 2, items, desktop.get(), nullptr, nullptr, 0, nullptr,
                                   m.put()),
            S_OK);
  const VerbList verbs = Verbs(m.get());
  EXPECT_NE(std::find(verbs.begin(), verbs.end(), "copy"), verbs.end());
  TComPtr<IContextMenu> refused;
  // The same two lists as above, but measured from docs. They have several levels and are not its
  // children, so the whole call is refused.
  EXPECT_EQ(CDefFolderMenu_Create2(docsPidl, nullptr, 2, items, folder.get(), nullptr, nullptr, 0, nullptr,
                                   refused.put()),
            E_INVALIDARG);
  EXPECT_FALSE(refused);
}

}  // namespace
