/*
 * Walks a folder tree and turns each accepted entry into a collection item, filled either from the
 * listing record or from the file itself. A scan appends to what the collection already holds, and
 * the recursive walk shares one list of linked folders already met, which lives only as long as
 * that scan. Sorting is a separate step done in place: entries are compared by index and swapped
 * by moving the items within the collection. Each item can also stream itself through a filer.
 */
#include "app/YKDirectories.h"

#include <algorithm>

#include "app/DImports.h"
#include "platform/classes/filer.h"
#include "platform/rtl/sysutils.h"

namespace {

bool HasAll(uint32_t attr, uint32_t bits) { return (attr & bits) == bits; }

}  // namespace

void TγFileInfo::AssignFromSearchRec(const std::string& path, const TSearchRec& rec) {
  FileName = path;
  FileSize = rec.Size;
  Directory = (rec.Attr & faDirectory) != 0;
  CreationTime = rec.CreationTime;
  LastAccessTime = rec.LastAccessTime;
  LastWriteTime = rec.LastWriteTime;
  FileID = 0;
  VolumeSerialNumber = 0;
  LinkCount = 0;
}

// Only FileName has changed when the error is raised; the other fields are assigned after the
// identity was read successfully.
void TγFileInfo::ReadFromFile(const std::string& path) {
  FileName = path;
  TFileIdentity id;
  int error = 0;
  if (!ReadFileIdentity(path, false, id, error)) RaiseLastOSError(error);
  FileID = id.FileID;
  FileSize = id.Size;
  VolumeSerialNumber = uint32_t(id.Device);
  LinkCount = id.LinkCount;
  Directory = id.Directory;
  CreationTime = id.CreationTime;
  LastAccessTime = id.LastAccessTime;
  LastWriteTime = id.LastWriteTime;
}

void TγFileInfo::DefineProperties(TFiler* filer) {
  filer->DefineProperty(
      "FileName", [this](TReader& r) { FileName = r.ReadWideString(); },
      [this](TWriter& w) { w.WriteWideString(FileName); }, true);
  filer->DefineProperty(
      "Directory", [this](TReader& r) { Directory = r.ReadBoolean(); },
      [this](TWriter& w) { w.WriteBoolean(Directory); }, Directory);
  filer->DefineProperty(
      "FileDates",
      [this](TReader& r) {
        // The list holds three bare numbers without names, so reader and writer must keep the same
        // order: creation, last write, last access. The fields are declared in another order.
        r.ReadListBegin();
        CreationTime = r.ReadInt64();
        LastWriteTime = r.ReadInt64();
        LastAccessTime = r.ReadInt64();
        r.ReadListEnd();
      },
      [this](TWriter& w) {
        w.WriteListBegin();
        w.WriteInteger(CreationTime);
        w.WriteInteger(LastWriteTime);
        w.WriteInteger(LastAccessTime);
        w.WriteListEnd();
      },
      true);
  // The filer's integers are signed, so the 64 bits pass through int64_t unchanged: an index of
  // 2^64-1 is written as -1 and read back as 2^64-1.
  filer->DefineProperty(
      "FileID", [this](TReader& r) { FileID = uint64_t(r.ReadInt64()); },
      [this](TWriter& w) { w.WriteInteger(int64_t(FileID)); }, true);
  filer->DefineProperty(
      "VolumeSerial", [this](TReader& r) { VolumeSerialNumber = uint32_t(r.ReadInt64()); },
      [this](TWriter& w) { w.WriteInteger(int64_t(VolumeSerialNumber)); }, true);
  filer->DefineProperty(
      "FileSize", [this](TReader& r) { FileSize = r.ReadInt64(); }, [this](TWriter& w) { w.WriteInteger(FileSize); },
      true);
  TCollectionItem::DefineProperties(filer);
}

TDirectoryScan::TDirectoryScan()
    : TCollection(CollectionItemClassOf<TγFileInfo>()), diffList_(std::make_unique<TγDiffList>()) {}

TDirectoryScan::~TDirectoryScan() = default;

void TDirectoryScan::Scan(const std::string& folder, const std::vector<std::string>& extensions, int32_t depth,
                          uint32_t options) {
  // ScanFolder joins names to the base without adding a delimiter, so the base must end in one.
  const std::string base = IncludeTrailingPathDelimiter(folder);
  visited_.clear();
  try {
    ScanFolder(base, {}, depth, extensions, options);
  } catch (...) {
    // The list is emptied on a failure too, or a later scan would skip links that this one had
    // met.
    visited_.clear();
    throw;
  }
  visited_.clear();
}

void TDirectoryScan::ScanFolder(const std::string& base, std::string relative, int32_t depth,
                                const std::vector<std::string>& extensions, uint32_t options) {
  if (!relative.empty()) relative = IncludeTrailingPathDelimiter(relative);
  TSearchRec rec;
  if (FindFirst(base + relative + "*", faAnyFile, rec) != 0) return;
  const bool anyExtension = std::find(extensions.begin(), extensions.end(), ".*") != extensions.end();
  constexpr uint32_t kHiddenLinkedFolder = faHidden | faDirectory | faReparsePoint;

  for (int found = 0; found == 0; found = FindNext(rec)) {
    const std::string name = rec.Name;
    if (name == "." || name == "..") continue;
    const uint32_t a = rec.Attr;
    if (a & faDirectory) {
      if (HasAll(a, kHiddenLinkedFolder)) continue;
      if (a & faReparsePoint) {
        const uint64_t id = GetFileID(base + relative + name);
        // A link met before is neither entered nor listed again, because the continue skips the
        // rest of the loop body as well.
        if (std::find(visited_.begin(), visited_.end(), id) != visited_.end()) continue;
        visited_.push_back(id);
      }
      // The descent comes before the folder's own entry is added, so with soListFolders a folder
      // follows its contents until Sort is called.
      if ((options & soRecurse) && depth > 0) ScanFolder(base, relative + name, depth - 1, extensions, options);
    }
    if (((a & faDirectory) && !(options & soListFolders)) || HasAll(a, kHiddenLinkedFolder)) continue;
    // A FIFO, socket or device named like a picture is none: opening one
    // could wait for ever. Only regular files (and links to them) are listed.
    if (a & faDevice) continue;
    // Folders that are to be listed pass through this filter like files, while the descent above
    // ignores extensions.
    if (!anyExtension) {
      const std::string ext = ExtractFileExt(name);
      bool match = false;
      for (const std::string& e : extensions) match = match || AnsiSameText(ext, e);
      if (!match) continue;
    }
    const std::string entryName = (options & soRelativeNames) ? relative + name : base + relative + name;
    TγFileInfo* item = AddItem();
    // Reading needs the full path and stores it as the name, so the name is set again afterwards;
    // it may have to be the relative one.
    if (options & soReadFromFile) {
      item->ReadFromFile(base + relative + name);
      item->FileName = entryName;
    } else {
      item->AssignFromSearchRec(entryName, rec);
    }
  }
}

int32_t TDirectoryScan::CompareEntries(int32_t a, int32_t b) const {
  return CompareStrLogical(GetItem(a)->FileName, GetItem(b)->FileName);
}

void TDirectoryScan::Sort() {
  if (Count() > 1) QuickSort(0, Count() - 1);
}

// Partitions around the middle entry, recurses into the left part and loops on the right. The
// pivot is an index, not a copy, so it must follow its entry through each swap. For img10, img2,
// img1 the pivot is 1; swapping 0 and 2 gives img1, img2, img10, and both parts are then too short
// to go on.
void TDirectoryScan::QuickSort(int32_t left, int32_t right) {
  int32_t i;
  do {
    i = left;
    int32_t j = right;
    int32_t p = left + (right - left) / 2;
    do {
      while (CompareEntries(i, p) < 0) ++i;
      while (CompareEntries(j, p) > 0) --j;
      if (i <= j) {
        Exchange(i, j);
        // The pivot travels with its entry.
        if (p == i) p = j;
        else if (p == j) p = i;
        ++i;
        --j;
      }
    } while (i <= j);
    if (left < j) QuickSort(left, j);
    left = i;
  } while (i < right);
}

// Compares the whole stored name, so the argument must have the form the scan stored, full or
// relative.
TγFileInfo* TDirectoryScan::FindByName(const std::string& name) const {
  for (int32_t i = 0; i < Count(); ++i)
    if (AnsiSameText(GetItem(i)->FileName, name)) return GetItem(i);
  return nullptr;
}

void TDirectoryScan::Exchange(int32_t i, int32_t j) {
  if (i == j) return;
  if (i > j) std::swap(i, j);
  // Moving the lower entry up to j shifts those between down by one, so the other entry is now at
  // j - 1. With A B C D, i = 0 and j = 3: first B C D A, then D moves from 2 to 0, giving D B C A.
  Items(i)->SetIndex(j);
  Items(j - 1)->SetIndex(i);
}

uint64_t TDirectoryScan::GetFileID(const std::string& path) {
  TFileIdentity id;
  int error = 0;
  return ReadFileIdentity(path, true, id, error) ? id.FileID : 0;
}
