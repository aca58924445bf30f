// Desktop entries found in any folder the viewer lists: the reader must
// refuse what is malformed without crashing, and what it accepts must have a
// type, as a link needs one. The link object then loads the same bytes from
// a file: it must answer success or a failure, never crash, and never write
// to the file it reads.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <string_view>

#include "platform/com/com.h"
#include "platform/shell/desktopentry.h"
#include "platform/shell/folders/shlobj.h"

namespace {

// One scratch file per fuzzing process, in a folder removed at exit.
const std::string& ScratchFile() {
  static const std::string path = [] {
    std::random_device rd;
    static const auto dir = std::filesystem::temp_directory_path() / ("duplexion-link-fuzz-" + std::to_string(rd()));
    std::filesystem::create_directories(dir);
    std::atexit([] {
      std::error_code ec;
      std::filesystem::remove_all(dir, ec);
    });
    win::CoInitialize(nullptr);
    win::InstallShellFolderEntries();
    return (dir / "entry.desktop").string();
  }();
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const auto entry = ParseDesktopEntry(bytes);
  if (entry && entry->Type.empty()) __builtin_trap();

  const std::string& file = ScratchFile();
  std::ofstream(file, std::ios::binary | std::ios::trunc).write(bytes.data(), std::streamsize(bytes.size()));
  win::TComPtr<win::IPersistFile> link;
  if (win::CoCreateInstance(win::CLSID_ShellLink, nullptr, win::CLSCTX_INPROC_SERVER, win::IID_IPersistFile,
                            link.put_void()) != win::S_OK)
    __builtin_trap();
  const win::HRESULT hr = link->Load(file.c_str(), win::STGM_READ);
  // A readable entry of a link type loads; what the reader refuses does not.
  if (win::SUCCEEDED(hr) && !entry) __builtin_trap();
  std::ifstream in(file, std::ios::binary);
  const std::string after((std::istreambuf_iterator<char>(in)), {});
  if (after != bytes) __builtin_trap();
  return 0;
}
