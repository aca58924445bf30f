// The component's translation files by name: loading, saving and merging text
// and binary files, and the column operations of the merge.
//
// A saver composes the new file in memory and replaces the old one in a
// single step, so a failing write leaves the file, and the keys other forms
// keep in it, as they were.
#include <algorithm>
#include <memory>

#include "i18n/sibfile.h"
#include "i18n/siComp.h"
#include "i18n/sitextfile.h"
#include "platform/classes/streams.h"
#include "platform/rtl/sysutils.h"

namespace {

// The file opened for shared reading; null when nothing of that name exists.
// A folder of that name raises the platform's file error.
std::unique_ptr<TFileStream> OpenForReading(const std::string& fileName) {
  if (!FileExists(fileName) && !DirectoryExists(fileName)) return nullptr;
  return std::make_unique<TFileStream>(fileName, fmOpenRead | fmShareDenyNone);
}

// The file's current bytes (none for a new file), changed by write, then
// written in place of the old file.
template <typename Write>
void RewriteFile(const std::string& fileName, Write write) {
  TMemoryStream content;
  if (auto file = OpenForReading(fileName)) content.CopyFrom(*file, file->Size());
  if (!write(content)) return;
  WriteFileAtomically(fileName, content.Memory(), size_t(content.Size()));
}

std::string Trimmed(const std::string& s) { return Trim(s); }

bool SameNames(const std::vector<std::string>& a, TStrings* b) {
  if (int32_t(a.size()) != b->Count()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (!SameText(Trimmed(a[i]), Trimmed(b->Strings(int32_t(i))))) return false;
  return true;
}

// The fields of a line that a delimiter closes; rest gets what follows the last delimiter.
std::vector<std::string> ClosedFields(const std::string& line, const std::string& d, std::string& rest) {
  std::vector<std::string> fields;
  size_t pos = 0;
  for (size_t end; (end = line.find(d, pos)) != std::string::npos; pos = end + d.size())
    fields.push_back(line.substr(pos, end - pos));
  rest = line.substr(pos);
  return fields;
}

}  // namespace

int32_t TsiCustomLang::LoadKindFromFile(TStringsType kind, const std::string& fileName, bool clearFirst) {
  auto file = OpenForReading(fileName);
  return file ? LoadKindFromStream(kind, *file, clearFirst) : -1;
}

int32_t TsiCustomLang::SaveKindToFile(TStringsType kind, const std::string& fileName, const std::string& delim) {
  int32_t result = -1;
  RewriteFile(fileName, [&](TStream& s) {
    result = SaveKindToStream(kind, s, delim);
    return result >= 0;
  });
  return result;
}

void TsiCustomLang::LoadFromFile(const std::string& fileName, bool clearFirst) {
  if (auto file = OpenForReading(fileName)) LoadFromStream(*file, clearFirst, false);
}

void TsiCustomLang::SaveToFile(const std::string& fileName, const std::string& delim) {
  RewriteFile(fileName, [&](TStream& s) {
    for (int k = 0; k < kStringsTypeCount; ++k) SaveKindToStream(TStringsType(k), s, delim);
    SaveExtendedToStream(s, delim);
    return true;
  });
}

int32_t TsiCustomLang::LoadStringsFromFile(const std::string& fileName, bool clearFirst) {
  return LoadKindFromFile(stStrings, fileName, clearFirst);
}

int32_t TsiCustomLang::SaveStringsToFile(const std::string& fileName, const std::string& delim) {
  return SaveKindToFile(stStrings, fileName, delim);
}

void TsiCustomLang::LoadExtendedFromFile(const std::string& fileName, bool clearFirst) {
  if (auto file = OpenForReading(fileName)) LoadExtendedFromStream(*file, clearFirst);
}

void TsiCustomLang::SaveExtendedToFile(const std::string& fileName, const std::string& delim) {
  RewriteFile(fileName, [&](TStream& s) {
    SaveExtendedToStream(s, delim);
    return true;
  });
}

void TsiCustomLang::LoadFromFileByKind(const std::string& fileName, bool clearFirst) {
  const bool old = batchLoading_;
  batchLoading_ = true;
  try {
    for (int k = 0; k < kStringsTypeCount; ++k) {
      LoadKindFromFile(TStringsType(k), fileName, clearFirst);
      CleanList(GetKindList(TStringsType(k)), TStringsType(k));
    }
    LoadExtendedFromFile(fileName, clearFirst);
  } catch (...) {
    batchLoading_ = old;
    throw;
  }
  RebuildStringsCollections();
  batchLoading_ = old;
}

bool TsiCustomLang::MergeKindFromFile(TStringsType kind, const std::string& fileName) {
  if (!FileExists(fileName)) return false;
  TStrings* list = GetKindList(kind);
  if (!list) return true;
  // The merge keeps the component's languages: the file's columns are put in
  // their order, whatever the loader made of the names.
  TStringList names;
  names.Assign(langNames_.get());
  const bool utf8 = storeAsUTF8_;
  const bool merged = MergeKind(kind, [&] {
    TStringList fileNames;
    GetFileLanguageNames(fileName, &fileNames);
    if (IsSIBFileName(fileName))
      LoadKindFromSIBFile(kind, fileName);
    else
      LoadKindFromFile(kind, fileName, true);
    SetLangNames(&names);
    storeAsUTF8_ = utf8;
    if (fileNames.Count() == 0 || SameNames(fileNames.ToStringArray(), &names)) return;
    ReorderColumns(list, fileNames.ToStringArray());
  });
  if (!merged) SetLangNames(&names);
  return merged;
}

void TsiCustomLang::ReorderColumns(TStrings* list, const std::vector<std::string>& fileNames) {
  // Language k takes the file column of the same name; a language the file
  // lacks gets empty fields, a file language the component lacks is dropped.
  std::vector<int32_t> source;
  for (int32_t k = 0; k < numOfLanguages_; ++k) {
    const std::string name = k < langNames_->Count() ? Trim(langNames_->Strings(k)) : std::string();
    int32_t from = -1;
    for (size_t j = 0; j < fileNames.size() && from < 0; ++j)
      if (SameText(Trim(fileNames[j]), name)) from = int32_t(j);
    source.push_back(from);
  }
  const std::string d = Delim();
  list->BeginUpdate();
  for (int32_t i = 0; i < list->Count(); ++i) {
    const std::vector<std::string> fields = SplitByDelimiter(list->Strings(i), d);
    std::string line = (fields.empty() ? std::string() : fields[0]) + d;
    for (int32_t from : source)
      line += (from >= 0 && size_t(from) + 1 < fields.size() ? fields[size_t(from) + 1] : std::string()) + d;
    list->SetStrings(i, line);
  }
  list->EndUpdate();
}

bool TsiCustomLang::MergeFromFile(const std::string& fileName) {
  const bool old = batchLoading_;
  batchLoading_ = true;
  for (int k = 0; k < kStringsTypeCount; ++k) {
    if (!MergeKindFromFile(TStringsType(k), fileName)) {
      batchLoading_ = old;
      return false;
    }
    CleanList(GetKindList(TStringsType(k)), TStringsType(k));
  }
  RebuildStringsCollections();
  batchLoading_ = old;
  return true;
}

bool TsiCustomLang::MergeFromFileAndApply(const std::string& fileName) {
  const bool result = MergeFromFile(fileName);
  ApplyActiveLanguage();
  return result;
}

void TsiCustomLang::GetFileLanguageNames(const std::string& fileName, TStrings* list) {
  list->Clear();
  if (IsSIBFileName(fileName)) {
    list->AddStrings(SIBFileLanguageNames(*this, fileName));
    return;
  }
  if (auto file = OpenForReading(fileName)) list->AddStrings(TextFileLanguageNames(*file, *this));
}

bool TsiCustomLang::IsSIBFileName(const std::string& fileName) { return UpperCase(ExtractFileExt(fileName)) == ".SIB"; }

// ---------------------------------------------------------------------------
// Columns of the lines

void TsiCustomLang::DeleteColumn(TStrings* list, int32_t column) const {
  const std::string d = Delim();
  list->BeginUpdate();
  for (int32_t i = 0; i < list->Count(); ++i) {
    // Fields 0..n, n being the number of delimiters: field n is what follows the last one.
    std::string rest;
    std::vector<std::string> fields = ClosedFields(list->Strings(i), d, rest);
    fields.push_back(rest);
    std::string out = fields[0] + d;
    for (size_t f = 1; f < fields.size(); ++f)
      if (int32_t(f) != column) out += fields[f] + d;
    list->SetStrings(i, out);
  }
  list->EndUpdate();
}

void TsiCustomLang::MoveColumn(TStrings* list, int32_t fromColumn, int32_t toColumn) const {
  if (fromColumn == toColumn || fromColumn < 1 || toColumn < 1) return;
  const std::string d = Delim();
  list->BeginUpdate();
  for (int32_t i = 0; i < list->Count(); ++i) {
    std::string rest;
    std::vector<std::string> fields = ClosedFields(list->Strings(i), d, rest);
    if (fields.empty()) continue;  // a line without delimiter has no columns
    // A line with fewer fields gets empty ones up to both columns.
    fields.resize(std::max<size_t>(fields.size(), size_t(std::max(fromColumn, toColumn)) + 1));
    std::string moved = std::move(fields[size_t(fromColumn)]);
    fields.erase(fields.begin() + fromColumn);
    fields.insert(fields.begin() + toColumn, std::move(moved));
    std::string out;
    for (const std::string& f : fields) out += f + d;
    list->SetStrings(i, out);
  }
  list->EndUpdate();
}

bool TsiCustomLang::ListHasIdentifier(TStrings* list, std::string_view identifier) const {
  const std::string d = Delim();
  for (int32_t i = 0; i < list->Count(); ++i)
    if (SameText(IdentifierOf(list->Strings(i), d), identifier)) return true;
  return false;
}
