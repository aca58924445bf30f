// The shell-link object over the links this platform has: symbolic links
// and .desktop entries. Load only reads (the file is opened for reading,
// never touched); Save replaces the file in one rename, so a reader never
// sees half a link.
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/rtl/taskmem.h"
#include "platform/rtl/text.h"
#include "platform/shell/desktopentry.h"
#include "platform/shell/folders/shellitems.h"
#include "platform/shell/shellexec.h"
#include "platform/shell/shellpaths.h"

namespace win {

const IID IID_IShellLinkA{0x000214EE, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
const IID IID_IShellLinkW{0x000214F9, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
const IID IID_IPersistFile{0x0000010B, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
const CLSID CLSID_ShellLink{0x00021401, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

namespace {

namespace fs = std::filesystem;

// The sign test comes before the cast: a size of -1 would otherwise turn into a huge size_t and
// look like ample room.
HRESULT Out(const std::string& text, char* buffer, int size) {
  return size <= 0 ? E_INVALIDARG : CopyTextOut(text, buffer, size_t(size));
}

// A null text counts as empty, since building a std::string from a null pointer is undefined.
// Through Set, a null argument therefore clears the field.
std::string In(const char* text) { return text ? std::string(text) : std::string(); }

bool HasScheme(const std::string& s) {
  const size_t colon = s.find("://");
  return colon != std::string::npos && colon > 0 && s.find('/') > colon;
}

// The link's fields, as both interfaces see them (UTF-8).
struct TLinkFields {
  std::string Path, Arguments, Description, WorkingDirectory, IconPath;
  int IconIndex = 0;
  WORD Hotkey = 0;
  int ShowCmd = SW_SHOWNORMAL;
};

// Reads a link file into fields without writing to it.
HRESULT LoadLink(const std::string& file, TLinkFields& f) {
  std::error_code ec;
  // symlink_status looks at the link itself. Following it would report a dangling link as a
  // missing file, though its target text can still be read.
  const fs::file_status st = fs::symlink_status(file, ec);
  if (ec || !fs::exists(st)) return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
  // Filled apart and moved into f only on success, so a failed load leaves the old fields alone.
  // As f is replaced whole, Hotkey, ShowCmd and IconIndex, which are not read from the file,
  // return to their defaults.
  TLinkFields n;
  if (fs::is_symlink(st)) {
    // The target as the link holds it, dangling or looping as it may be.
    n.Path = fs::read_symlink(file, ec).string();
    if (ec) return HRESULT_FROM_WIN32(ERROR_CANTREAD);
    f = std::move(n);
    return S_OK;
  }
  {
    // Symbolic links have returned by now, whatever their extension. The magic counts only when
    // all four bytes were read, so a shorter file is judged by its extension here and then by the
    // desktop-entry reader.
    std::ifstream in(file, std::ios::binary);
    char magic[4] = {};
    in.read(magic, 4);
    // The other platform's binary links: not ours to read.
    if (fs::path(file).extension() == ".lnk" || (in.gcount() == 4 && std::memcmp(magic, "L\0\0\0", 4) == 0))
      return HRESULT_FROM_WIN32(ERROR_NOT_SUPPORTED);
  }
  const std::optional<TDesktopEntry> e = ReadDesktopEntryFile(file);
  if (!e) return HRESULT_FROM_WIN32(ERROR_BAD_FORMAT);
  if (e->Type == "Link") {
    n.Path = e->URL;
  } else if (e->Type == "Application") {
    const std::optional<std::vector<std::string>> args = SplitDesktopExec(e->Exec);
    if (!args) return HRESULT_FROM_WIN32(ERROR_BAD_FORMAT);
    // The first word of Exec is the target and the rest are joined again into one text: the words
    // vi, -R and x give Path "vi" and Arguments made from -R and x.
    n.Path = args->front();
    n.Arguments = JoinDesktopExec(std::vector<std::string>(args->begin() + 1, args->end()));
  } else {
    return HRESULT_FROM_WIN32(ERROR_BAD_FORMAT);
  }
  n.Description = e->Name;
  n.IconPath = e->Icon;
  // The entry's Path key is the working directory, not the target that n.Path holds.
  n.WorkingDirectory = e->Path;
  f = std::move(n);
  return S_OK;
}

// Writes the link as a symbolic link (no arguments) or a desktop entry,
// through a temporary name beside it renamed over the file.
HRESULT SaveLink(const std::string& file, const TLinkFields& f) {
  // An empty file name arrives here when Save gets no name and none was remembered.
  if (file.empty() || f.Path.empty()) return E_INVALIDARG;
  const fs::path target(file);
  // The temporary name lies in the target's own directory because a rename cannot cross file
  // systems. For "/d/a.desktop" the name proposed to FreeItemName is "/d/.a.desktop.new".
  const std::string temp = FreeItemName((target.parent_path() / ("." + target.filename().string() + ".new")).string());
  if (temp.empty()) return E_FAIL;
  std::error_code ec;
  // A symbolic link can carry the target text alone, so this branch writes none of the other
  // fields. The target goes in as it stands, relative or dangling.
  if (f.Arguments.empty() && !HasScheme(f.Path)) {
    fs::create_symlink(f.Path, temp, ec);
  } else {
    std::string text = "[Desktop Entry]\n";
    // A URL with arguments becomes an Application entry, since a Link entry has no key for
    // arguments.
    if (HasScheme(f.Path) && f.Arguments.empty()) {
      text += "Type=Link\nURL=" + EscapeDesktopValue(f.Path) + "\n";
    } else {
      // Path is a single word and passes through JoinDesktopExec by itself; Arguments is already
      // command text, as LoadLink leaves it, and is appended unchanged. Escaping for the file
      // comes last, over the whole line. Arguments is never empty here, as the two tests above
      // have taken those cases.
      const std::string exec = JoinDesktopExec({f.Path}) + " " + f.Arguments;
      text += "Type=Application\nExec=" + EscapeDesktopValue(exec) + "\n";
    }
    // Without a description the file's stem serves as the name: "a.desktop" gives "a".
    const std::string name = f.Description.empty() ? target.stem().string() : f.Description;
    text += "Name=" + EscapeDesktopValue(name) + "\n";
    if (!f.IconPath.empty()) text += "Icon=" + EscapeDesktopValue(f.IconPath) + "\n";
    if (!f.WorkingDirectory.empty()) text += "Path=" + EscapeDesktopValue(f.WorkingDirectory) + "\n";
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    // Tested after close, because buffered bytes may fail only when they are flushed. A failed
    // open shows up here as well.
    if (!out) ec = std::make_error_code(std::errc::io_error);
  }
  if (!ec) fs::rename(temp, file, ec);
  // One ec gathers a failed creation, write or rename. The cleanup uses its own error code so that
  // the first cause survives for the result. Stream failures were recorded as io_error and so give
  // E_FAIL; a refused symlink or rename can give ERROR_ACCESS_DENIED.
  if (ec) {
    std::error_code ignore;
    fs::remove(temp, ignore);
    return ec == std::errc::permission_denied ? HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED) : E_FAIL;
  }
  return S_OK;
}

// One implementation behind both interfaces: Text converts what the "A"
// interface hands in and out.
template <bool Ansi>
class TLinkFace : public IShellLinkT<Ansi> {
public:
  // The face keeps no link data of its own: it works on the owner's fields and file name by
  // reference, so a value set through one interface is seen through the other.
  TLinkFace(IUnknown* outer, TLinkFields& fields, std::string& file) : outer_(outer), f_(fields), file_(file) {}
  // Identity and lifetime belong to the outer object. Forwarding all three methods gives both
  // faces one reference count and the same answer for IUnknown.
  HRESULT QueryInterface(REFIID iid, void** out) override { return outer_->QueryInterface(iid, out); }
  ULONG AddRef() override { return outer_->AddRef(); }
  ULONG Release() override { return outer_->Release(); }

  HRESULT GetPath(char* file, int size, void*, uint32_t) override {
    const HRESULT hr = Out(ToCaller(f_.Path), file, size);
    // The buffer is filled even for an empty path, so S_FALSE comes with an empty text.
    return FAILED(hr) ? hr : f_.Path.empty() ? S_FALSE : S_OK;
  }
  HRESULT GetIDList(PIDL* pidl) override {
    if (!pidl) return E_POINTER;
    *pidl = nullptr;
    // A URL or an unset path has no file to look up, so the caller gets S_FALSE and a null list.
    if (f_.Path.empty() || HasScheme(f_.Path)) return S_FALSE;
    const fs::path p = Target();
    std::error_code ec;
    if (!fs::exists(p, ec)) return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
    TComPtr<IShellFolder> desktop;
    HRESULT hr = SHGetDesktopFolder(desktop.put());
    if (FAILED(hr)) return hr;
    // Normalising works on the text alone and removes "." and "..": a link "/d/l" to "../x" gives
    // "/d/../x", parsed as "/x".
    return desktop->ParseDisplayName(nullptr, nullptr, p.lexically_normal().string(), nullptr, pidl, nullptr);
  }
  HRESULT SetIDList(PCIDL pidl) override {
    // A null list, one that cannot be split into items and one without a path all end in
    // E_INVALIDARG, with the old target kept.
    const auto items = pidl ? PidlItems(pidl) : std::nullopt;
    const auto path = items ? PathOfItems(*items) : std::nullopt;
    if (!path) return E_INVALIDARG;
    f_.Path = *path;
    return S_OK;
  }
  HRESULT GetDescription(char* text, int size) override { return Out(ToCaller(f_.Description), text, size); }
  HRESULT SetDescription(const char* text) override { return Set(f_.Description, text); }
  HRESULT GetWorkingDirectory(char* dir, int size) override { return Out(ToCaller(f_.WorkingDirectory), dir, size); }
  HRESULT SetWorkingDirectory(const char* dir) override { return Set(f_.WorkingDirectory, dir); }
  HRESULT GetArguments(char* args, int size) override { return Out(ToCaller(f_.Arguments), args, size); }
  HRESULT SetArguments(const char* args) override { return Set(f_.Arguments, args); }
  HRESULT GetHotkey(WORD* hotkey) override {
    if (!hotkey) return E_POINTER;
    *hotkey = f_.Hotkey;
    return S_OK;
  }
  HRESULT SetHotkey(WORD hotkey) override {
    f_.Hotkey = hotkey;
    return S_OK;
  }
  HRESULT GetShowCmd(int* show) override {
    if (!show) return E_POINTER;
    *show = f_.ShowCmd;
    return S_OK;
  }
  HRESULT SetShowCmd(int show) override {
    f_.ShowCmd = show;
    return S_OK;
  }
  HRESULT GetIconLocation(char* path, int size, int* index) override {
    if (!index) return E_POINTER;
    *index = f_.IconIndex;
    // The index is already stored, so the caller has it even when the text copy fails.
    return Out(ToCaller(f_.IconPath), path, size);
  }
  HRESULT SetIconLocation(const char* path, int index) override {
    f_.IconIndex = index;
    return Set(f_.IconPath, path);
  }
  HRESULT SetRelativePath(const char*, uint32_t) override { return S_OK; }
  HRESULT Resolve(HWND, uint32_t) override {
    // Unset paths and URLs count as resolved without a lookup. For the rest, exists follows
    // symbolic links, so a target that is itself a dangling link is not found.
    if (f_.Path.empty() || HasScheme(f_.Path)) return S_OK;
    std::error_code ec;
    return fs::exists(Target(), ec) ? S_OK : HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
  }
  HRESULT SetPath(const char* file) override { return Set(f_.Path, file); }

private:
  // The target on disk: a relative one lies beside the link file.
  fs::path Target() const {
    fs::path p(f_.Path);
    // With file_ "/d/l.desktop" and Path "x/y" the result is "/d/x/y". Until a Load or a
    // remembered Save sets file_, a relative path stays relative to the current directory.
    if (p.is_relative() && !file_.empty()) p = fs::path(file_).parent_path() / p;
    return p;
  }
  static std::string ToCaller(const std::string& utf8) { return Ansi ? Utf8ToCodePage(utf8, 1252) : utf8; }
  static HRESULT Set(std::string& field, const char* text) {
    field = Ansi ? CodePageToUtf8(In(text), 1252) : In(text);
    return S_OK;
  }

  // Borrowed, not counted: the face is a member of the object it points to, and a reference held
  // here would keep that object's count from reaching zero.
  IUnknown* outer_;
  TLinkFields& f_;
  std::string& file_;
};

// The link object itself. It is the wide interface and forwards those methods to wide_, while
// ansi_ is handed out directly as the "A" interface; both work on fields_ and file_, which Load
// and Save use too.
class TShellLink final : public TComObject<IShellLinkW, IPersistFile> {
public:
  // The class reaches IUnknown through two bases, so the cast states which one the face forwards
  // to.
  TShellLink() : ansi_(static_cast<IShellLinkW*>(this), fields_, file_) {}

  HRESULT QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    // IUnknown is answered with the same base pointer each time, since COM callers compare these
    // pointers to tell whether two interfaces belong to one object.
    if (iid == IID_IUnknown || iid == IID_IShellLinkW) return AnswerInterface<IShellLinkW>(this, out);
    if (iid == IID_IShellLinkA) return AnswerInterface<IShellLinkA>(&ansi_, out);
    if (iid == IID_IPersistFile || iid == IID_IPersist) return AnswerInterface<IPersistFile>(this, out);
    return E_NOINTERFACE;
  }

  // IShellLinkW: the wide face's methods, on the same fields.
  HRESULT GetPath(char* file, int size, void* fd, uint32_t flags) override { return wide_.GetPath(file, size, fd, flags); }
  HRESULT GetIDList(PIDL* pidl) override { return wide_.GetIDList(pidl); }
  HRESULT SetIDList(PCIDL pidl) override { return wide_.SetIDList(pidl); }
  HRESULT GetDescription(char* t, int n) override { return wide_.GetDescription(t, n); }
  HRESULT SetDescription(const char* t) override { return wide_.SetDescription(t); }
  HRESULT GetWorkingDirectory(char* t, int n) override { return wide_.GetWorkingDirectory(t, n); }
  HRESULT SetWorkingDirectory(const char* t) override { return wide_.SetWorkingDirectory(t); }
  HRESULT GetArguments(char* t, int n) override { return wide_.GetArguments(t, n); }
  HRESULT SetArguments(const char* t) override { return wide_.SetArguments(t); }
  HRESULT GetHotkey(WORD* k) override { return wide_.GetHotkey(k); }
  HRESULT SetHotkey(WORD k) override { return wide_.SetHotkey(k); }
  HRESULT GetShowCmd(int* s) override { return wide_.GetShowCmd(s); }
  HRESULT SetShowCmd(int s) override { return wide_.SetShowCmd(s); }
  HRESULT GetIconLocation(char* t, int n, int* i) override { return wide_.GetIconLocation(t, n, i); }
  HRESULT SetIconLocation(const char* t, int i) override { return wide_.SetIconLocation(t, i); }
  HRESULT SetRelativePath(const char* t, uint32_t r) override { return wide_.SetRelativePath(t, r); }
  HRESULT Resolve(HWND h, uint32_t f) override { return wide_.Resolve(h, f); }
  HRESULT SetPath(const char* t) override { return wide_.SetPath(t); }

  // IPersistFile
  HRESULT GetClassID(CLSID* id) override {
    if (!id) return E_POINTER;
    *id = CLSID_ShellLink;
    return S_OK;
  }
  HRESULT IsDirty() override { return S_FALSE; }
  HRESULT Load(const char* file, uint32_t) override {
    if (!file || !*file) return E_INVALIDARG;
    const HRESULT hr = LoadLink(file, fields_);
    // Set only after a successful read, so relative targets keep resolving beside the link the
    // fields came from.
    if (SUCCEEDED(hr)) file_ = file;
    return hr;
  }
  HRESULT Save(const char* file, BOOL remember) override {
    // A null or empty name saves back to the remembered file.
    const std::string name = file && *file ? std::string(file) : file_;
    const HRESULT hr = SaveLink(name, fields_);
    // Without remember this writes a copy, and file_ still names the earlier file.
    if (SUCCEEDED(hr) && remember) file_ = name;
    return hr;
  }
  HRESULT SaveCompleted(const char*) override { return S_OK; }
  HRESULT GetCurFile(char** file) override {
    if (!file) return E_POINTER;
    *file = file_.empty() ? nullptr : TaskMemText(file_);
    return file_.empty() ? S_FALSE : S_OK;
  }

private:
  // Declared ahead of the two faces that refer to them, so they are constructed first and
  // destroyed last.
  TLinkFields fields_;
  std::string file_;
  TLinkFace<false> wide_{static_cast<IShellLinkW*>(this), fields_, file_};
  TLinkFace<true> ansi_;
};

HRESULT CreateShellLink(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  TComPtr<IShellLinkW> link;
  // The local holder owns a reference before iid is asked for. A refused interface then frees the
  // object when link goes out of scope; a granted one lives on by the caller's reference.
  AnswerInterface<IShellLinkW>(new TShellLink, link.put_void());
  return link->QueryInterface(iid, out);
}

}  // namespace

// CreateShellLink is local to this file, so other code obtains link objects through the class
// table.
void RegisterShellLinkClass() { RegisterComClass(CLSID_ShellLink, &CreateShellLink); }

}  // namespace win
