#include "imaging/io/ieregistry.h"

#include <algorithm>
#include <mutex>
#include <vector>

#include "imaging/io/ieformatrow.h"
#include "platform/wic/hdphoto.h"

namespace {

// The registry is written at start-up and by the program's own registrations;
// a lock keeps a lookup from a worker safe against a late registration.
std::recursive_mutex& RegistryLock() {
  static std::recursive_mutex m;
  return m;
}

std::unique_ptr<std::vector<std::unique_ptr<TIEFileFormatInfo>>>& Registry() {
  static std::unique_ptr<std::vector<std::unique_ptr<TIEFileFormatInfo>>> list;
  return list;
}

std::string Lower(std::string_view s) {
  std::string r(s);
  for (char& c : r)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return r;
}

std::vector<std::string> SplitExt(const std::string& list) {
  std::vector<std::string> items;
  size_t start = 0;
  while (start <= list.size()) {
    size_t end = list.find(';', start);
    if (end == std::string::npos) end = list.size();
    items.push_back(list.substr(start, end - start));
    start = end + 1;
  }
  if (!items.empty() && items.back().empty()) items.pop_back();
  return items;
}

}  // namespace

TIEFileFormatInfo* IEFileFormatFindById(int32_t fileType) {
  std::lock_guard lock(RegistryLock());
  if (!Registry()) return nullptr;
  for (auto& e : *Registry())
    if (e->FileType == fileType) return e.get();
  return nullptr;
}

int32_t IEFileFormatExtCount(int32_t fileType) {
  std::lock_guard lock(RegistryLock());
  TIEFileFormatInfo* e = IEFileFormatFindById(fileType);
  if (!e) return 0;
  int32_t n = 0;
  for (const std::string& x : SplitExt(e->ExtensionList)) {
    if (x.empty()) break;
    ++n;
  }
  return n;
}

std::string IEFileFormatGetExt(int32_t fileType, int32_t index) {
  std::lock_guard lock(RegistryLock());
  TIEFileFormatInfo* e = IEFileFormatFindById(fileType);
  if (!e || index < 0) return {};
  std::vector<std::string> items = SplitExt(e->ExtensionList);
  return size_t(index) < items.size() ? items[size_t(index)] : std::string();
}

TIEFileFormatInfo* IEFileFormatFindByExt(std::string_view ext) {
  std::string want = Lower(ext);
  if (!want.empty() && want[0] == '.') want.erase(0, 1);
  if (want.empty()) return nullptr;
  std::lock_guard lock(RegistryLock());
  if (!Registry()) return nullptr;
  for (auto& e : *Registry()) {
    // Entries sharing an id answer with the first one's extensions.
    TIEFileFormatInfo* first = IEFileFormatFindById(e->FileType);
    for (const std::string& x : SplitExt(first->ExtensionList))
      if (!x.empty() && Lower(x) == want) return e.get();
  }
  return nullptr;
}

int32_t IEFileTypeOfExt(std::string_view ext) {
  TIEFileFormatInfo* e = IEFileFormatFindByExt(Lower(ext));
  return e ? e->FileType : 0;
}

int32_t IEFileFormatAdd(std::unique_ptr<TIEFileFormatInfo> info) {
  if (!info) return -1;
  std::lock_guard lock(RegistryLock());
  if (!Registry()) Registry() = std::make_unique<std::vector<std::unique_ptr<TIEFileFormatInfo>>>();
  Registry()->push_back(std::move(info));
  return int32_t(Registry()->size() - 1);
}

void IEFileFormatRemove(int32_t fileType) {
  std::lock_guard lock(RegistryLock());
  if (!Registry()) return;
  auto& list = *Registry();
  auto it = std::find_if(list.begin(), list.end(), [&](auto& e) { return e->FileType == fileType; });
  if (it != list.end()) list.erase(it);
}

// The library's own formats in their registration order (the Registered
// column of the format table). Extension lookups take the first match, so this
// order decides between formats that would claim one extension; the content
// of a stream is recognised by the table's own order, which is by signature strength.
void IERegisterBuiltinFormats() {
  const std::vector<const TIEFormatRow*> rows = IEFormatRowsInOrder(&TIEFormatRow::Registered);
  std::lock_guard lock(RegistryLock());
  Registry() = std::make_unique<std::vector<std::unique_ptr<TIEFileFormatInfo>>>();
  for (const TIEFormatRow* row : rows) {
    if (row->Available && !row->Available()) continue;
    auto e = std::make_unique<TIEFileFormatInfo>();
    e->FileType = row->Id;
    e->FormatName = row->Name;
    e->ExtensionList = row->Extensions;
    e->IsBuiltIn = true;
    e->PreviewPages = row->PreviewPages;
    e->SetCapabilities(row->CanRead, row->CanWrite);
    Registry()->push_back(std::move(e));
  }
}

void IEFileFormatsFree() {
  std::lock_guard lock(RegistryLock());
  Registry().reset();
}

int32_t IEFileFormatCount() {
  std::lock_guard lock(RegistryLock());
  return Registry() ? int32_t(Registry()->size()) : 0;
}

TIEFileFormatInfo* IEFileFormatAt(int32_t index) {
  std::lock_guard lock(RegistryLock());
  if (!Registry() || index < 0 || size_t(index) >= Registry()->size()) return nullptr;
  return (*Registry())[size_t(index)].get();
}

bool IEWICAvailable() {
  // Only the helper's presence: the registry is filled at every start, and
  // starting the helper to ask whether jxrlib loads would cost a process.
  static const bool available = !wic::HDPhotoHelperPath().empty();
  return available;
}
