// Translation text files: a component's kind lists and extended translations
// as an INI text that translators edit and several forms share.
//
//   [OPTIONS]            DELIMITER (the file delimiter text), IsUTF8File,
//                        Language_Fixed<N> (read only)
//   [Language names - for internal use only!]   Language_<N>=name
//   [Captions] ... one section per kind       <owner class>.<identifier>=text1<FileDelim>text2<FileDelim>
//   [Extended]           the same for the extended items, plus <key>_TypeKind=tkUString
//
// Inside values CR and LF are the characters 25 and 26; in the keys of
// Collections and ListView_TreeView_Items "[" and "]" are "-" and "+".
//
// The writer produces UTF-8 with a byte-order mark and the texts unencoded.
// A file without a mark comes from an older writer that stored each language
// field in its language's code page (or UTF-8 when IsUTF8File is 1) inside an
// ANSI text; it is decoded field by field when it is read.
#include <algorithm>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "i18n/MemIni.h"
#include "i18n/siComp.h"
#include "i18n/sitextfile.h"
#include "platform/classes/streams.h"
#include "platform/classes/typinfo.h"
#include "platform/rtl/charset.h"
#include "platform/rtl/sysutils.h"
#include "platform/rtl/text.h"

namespace {

constexpr const char* kOptions = "OPTIONS";
constexpr const char* kDelimiterKey = "DELIMITER";
constexpr const char* kUtf8Key = "IsUTF8File";
constexpr const char* kFixedKey = "Language_Fixed";
constexpr const char* kNamesSection = "Language names - for internal use only!";
constexpr const char* kMisspeltNamesSection = "Language names - for intenal use only!";
constexpr const char* kExtendedSection = "Extended";
constexpr const char* kTypeKindSuffix = "_TypeKind";
constexpr const char* kDefaultFileDelim = "~!@#";
constexpr const char* kMissingValue = "\xC3\xBF";  // U+00FF
constexpr const char* kUtf8Bom = "\xEF\xBB\xBF";
constexpr char kFileCR = '\x19';
constexpr char kFileLF = '\x1A';

// The batch INI of one LoadFromStream: parsed once, shared by the per-kind readers.
thread_local TsiMemIniFile* BatchIniFile = nullptr;

bool BracketKind(TStringsType kind) { return kind == stCollections || kind == stListView_TreeView_Items; }

std::string LanguageKey(int32_t n) { return "Language_" + IntToStr(n); }

std::string FileDelimOf(TsiMemIniFile& ini) {
  const std::string d = ini.ReadString(kOptions, kDelimiterKey, "");
  return d.empty() ? std::string(kDefaultFileDelim) : d;
}

std::string EncodeLineBreaks(std::string s) {
  for (char& c : s) {
    if (c == '\r')
      c = kFileCR;
    else if (c == '\n')
      c = kFileLF;
  }
  return s;
}

std::string Brackets(std::string s, bool toFile) {
  for (char& c : s) {
    if (toFile) {
      if (c == '[') c = '-';
      else if (c == ']') c = '+';
    } else {
      if (c == '-') c = '[';
      else if (c == '+') c = ']';
    }
  }
  return s;
}

uint32_t CodePageOfCharset(uint8_t charset) {
  uint32_t cp = CP_ACP;
  if (!TranslateCharsetInfo(charset, cp) || !IsCodePageSupported(cp)) cp = CP_ACP;
  return cp;
}

bool KindSection(std::string_view section) {
  if (SameText(section, kExtendedSection)) return true;
  for (const TStringsTypeInfo& info : StringsTypeInfos)
    if (SameText(section, info.DisplayName)) return true;
  return false;
}

// An older file's text decoded: names and keys from the ANSI code page, each
// language field of a kind or Extended value from its language's code page.
class TOldFileDecoder {
public:
  TOldFileDecoder(TsiMemIniFile& raw, TsiCustomLang& lang) {
    utf8_ = raw.ReadBool(kOptions, kUtf8Key, false);
    delim_ = FileDelimOf(raw);
    // The owner's CharSets line of the file names the languages' character
    // sets; the component's own ones stand in when the file has none.
    const std::string owner = lang.OwnerClassName();
    const std::string charsets = raw.ReadString("CharSets", owner + "." + owner, "");
    size_t pos = 0;
    for (int32_t k = 0;; ++k) {
      const size_t end = charsets.find(delim_, pos);
      uint8_t cs = k < int32_t(lang.LanguageCharsets().size()) ? lang.LanguageCharsets()[size_t(k)] : uint8_t(1);
      if (end != std::string::npos) CharsetFromName(charsets.substr(pos, end - pos), cs);
      codePages_.push_back(CodePageOfCharset(cs));
      if (end == std::string::npos || k >= lang.NumOfLanguages()) break;
      pos = end + delim_.size();
    }
  }

  std::string Line(std::string_view line) {
    if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
      inKind_ = KindSection(line.substr(1, line.size() - 2));
      return CodePageToUtf8(line, CP_ACP);
    }
    const size_t eq = line.find('=');
    if (eq == std::string_view::npos || !inKind_ || EndsStr(kTypeKindSuffix, line.substr(0, eq)))
      return CodePageToUtf8(line, CP_ACP);
    std::string out = CodePageToUtf8(line.substr(0, eq + 1), CP_ACP);
    std::string_view value = line.substr(eq + 1);
    for (size_t k = 0;; ++k) {
      const size_t end = value.find(delim_);
      const std::string_view field = value.substr(0, end);
      out += utf8_ ? CodePageToUtf8(field, CP_UTF8) : CodePageToUtf8(field, CodePage(k));
      if (end == std::string_view::npos) break;
      out += CodePageToUtf8(delim_, CP_ACP);
      value.remove_prefix(end + delim_.size());
    }
    return out;
  }

private:
  uint32_t CodePage(size_t k) const { return k < codePages_.size() ? codePages_[k] : uint32_t(CP_ACP); }
  bool utf8_ = false;
  bool inKind_ = false;
  std::string delim_;
  std::vector<uint32_t> codePages_;
};

void ParseLines(TsiMemIniFile& ini, const std::vector<std::string>& lines) {
  TStringList list;
  list.AddStrings(lines);
  ini.SetStrings(&list);
}

// The stream's whole content, from its beginning, as an INI of UTF-8 texts.
std::unique_ptr<TsiMemIniFile> ReadTranslationIni(TStream& stream, TsiCustomLang& lang) {
  stream.SetPosition(0);
  const int64_t size = std::max<int64_t>(0, stream.Size());
  std::string bytes(size_t(size), '\0');
  if (size > 0) stream.ReadBuffer(bytes.data(), size);
  auto ini = std::make_unique<TsiMemIniFile>("");
  if (bytes.starts_with(kUtf8Bom) || bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF")) {
    ParseLines(*ini, DecodeIniLines(bytes));
    return ini;
  }
  const std::vector<std::string_view> views = SplitTextLines(bytes);
  const std::vector<std::string> rawLines(views.begin(), views.end());
  ParseLines(*ini, rawLines);
  TOldFileDecoder decoder(*ini, lang);
  std::vector<std::string> lines;
  lines.reserve(rawLines.size());
  for (const std::string& line : rawLines) lines.push_back(decoder.Line(line));
  ParseLines(*ini, lines);
  return ini;
}

// The INI text as UTF-8 with a byte-order mark, replacing the stream's content.
void WriteTranslationIni(TsiMemIniFile& ini, TStream& stream) {
  TStringList lines;
  ini.GetStrings(&lines);
  std::string out = kUtf8Bom;
  for (int32_t i = 0; i < lines.Count(); ++i) out += lines.Strings(i) + "\r\n";
  stream.SetSize(0);
  stream.SetPosition(0);
  stream.WriteBuffer(out.data(), int64_t(out.size()));
}

// Either the batch INI or one parsed here for the call.
class TIniOfStream {
public:
  TIniOfStream(TStream& stream, TsiCustomLang& lang) {
    if (BatchIniFile) {
      ini_ = BatchIniFile;
    } else {
      own_ = ReadTranslationIni(stream, lang);
      ini_ = own_.get();
    }
  }
  TsiMemIniFile& operator*() const { return *ini_; }
  TsiMemIniFile* operator->() const { return ini_; }

private:
  std::unique_ptr<TsiMemIniFile> own_;
  TsiMemIniFile* ini_ = nullptr;
};

// Sets a flag for a scope and puts the old value back however the scope ends.
class TBatchScope {
public:
  explicit TBatchScope(TsiCustomLang& lang) : lang_(lang), old_(lang.BatchLoading()) { lang.SetBatchLoading(true); }
  ~TBatchScope() { lang_.SetBatchLoading(old_); }
  TBatchScope(const TBatchScope&) = delete;
  TBatchScope& operator=(const TBatchScope&) = delete;

private:
  TsiCustomLang& lang_;
  bool old_;
};

void WriteNames(TsiMemIniFile& ini, TsiCustomLang& lang) {
  ini.EraseSection(kNamesSection);
  for (int32_t n = 1; n <= lang.NumOfLanguages(); ++n) {
    const std::string name = n <= lang.LangNames()->Count() ? lang.LangNames()->Strings(n - 1) : std::string();
    ini.WriteString(kNamesSection, LanguageKey(n), name.empty() ? "Language N" + IntToStr(n) : name);
  }
}

// The file's language names, Language_1 on up to the first missing or empty one.
std::vector<std::string> FileLanguageNames(TsiMemIniFile& ini) {
  std::vector<std::string> names;
  for (int32_t n = 1;; ++n) {
    std::string name = ini.ReadString(kNamesSection, LanguageKey(n), "");
    if (name.empty()) break;
    names.push_back(std::move(name));
  }
  return names;
}

// The piece of value before its (index + 1)-th delimiter; the last piece when
// fewer delimiters follow it, empty when the piece is not there at all.
std::string PieceOf(std::string_view value, std::string_view delim, int32_t index) {
  size_t pos = 0;
  for (int32_t i = 0; i < index; ++i) {
    const size_t end = value.find(delim, pos);
    if (end == std::string_view::npos) return {};
    pos = end + delim.size();
  }
  return std::string(value.substr(pos, value.find(delim, pos) - pos));
}

// The line with field (1-based language) set to text; missing fields are added empty.
std::string WithField(const std::string& line, const std::string& d, int32_t field, const std::string& text) {
  std::vector<std::string> fields = SplitByDelimiter(line, d);
  if (fields.size() < size_t(field) + 1) fields.resize(size_t(field) + 1);
  fields[size_t(field)] = text;
  std::string out;
  for (const std::string& f : fields) out += f + d;
  return out;
}

using TKeyValues = std::vector<std::pair<std::string, std::string>>;

// Writes the pairs into a section as WriteString would one after the other (a
// key replaces the entry a reader takes; a later pair of the same key wins),
// and drops the existing keys that drop names, in one pass over the section.
template <typename Drop>
void WriteSection(TsiMemIniFile& ini, const std::string& name, const TKeyValues& pairs, Drop drop) {
  auto keyOf = [](const std::string& key) { return CpUpperCase(key.substr(0, key.find('='))); };
  std::unordered_map<std::string, size_t> latest;
  for (size_t i = 0; i < pairs.size(); ++i) latest[keyOf(pairs[i].first)] = i;
  TMemIniEntry* entry = ini.Section(name);
  if (!entry && pairs.empty()) return;
  std::vector<std::string> kept;
  std::unordered_set<std::string> replaced;
  for (int32_t i = 0; entry && i < entry->Count(); ++i) {
    const std::string& key = entry->Names(i);
    if (drop(key)) continue;
    const std::string upper = CpUpperCase(key);
    if (latest.contains(upper) && replaced.insert(upper).second) continue;
    kept.push_back(entry->Lines(i));
  }
  // Equal keys stand newest first; appended oldest first, they come back in that order.
  TStringList lines;
  lines.AddStrings(std::vector<std::string>(kept.rbegin(), kept.rend()));
  for (size_t i = 0; i < pairs.size(); ++i)
    if (latest[keyOf(pairs[i].first)] == i) lines.Add(pairs[i].first + "=" + pairs[i].second);
  if (!entry) {
    ini.WriteString(name, pairs[0].first, pairs[0].second);
    entry = ini.Section(name);
  }
  entry->Assign(&lines);
}

}  // namespace

// ---------------------------------------------------------------------------
// Reading

int32_t TsiCustomLang::LoadKindFromStream(TStringsType kind, TStream& stream, bool clearFirst) {
  TStrings* list = GetKindList(kind);
  if (!list) return -1;
  TIniOfStream ini(stream, *this);
  if (clearFirst) list->Clear();
  const std::string fileDelim = FileDelimOf(*ini);

  TStringList keys;
  ini->ReadSection(kNamesSection, &keys);
  if (keys.Count() > 0) {
    TStringList names;
    names.AddStrings(FileLanguageNames(*ini));
    // A names section without Language_1 names no language: the component keeps its own.
    if (names.Count() > 0) SetLangNames(&names);
  }
  SetStoreAsUTF8(ini->ReadBool(kOptions, kUtf8Key, false));
  fixedLanguageNames_->Clear();
  for (int32_t n = 1; n <= langNames_->Count(); ++n)
    if (ini->ReadBool(kOptions, kFixedKey + IntToStr(n), false)) fixedLanguageNames_->Add(langNames_->Strings(n - 1));

  TMemIniEntry* section = ini->Section(StringsTypeInfos[kind].DisplayName);
  const std::string d = Delim();
  const std::string ownerName = Owner() ? Owner()->Name() : std::string();
  const std::string ownerClass = OwnerClassName();
  const std::string upperName = UpperCase(ownerName) + ".";
  const std::string upperClass = UpperCase(ownerClass) + ".";
  int32_t collected = 0;
  list->BeginUpdate();
  for (int32_t i = 0; section && i < section->Count(); ++i) {
    const std::string& key = section->Names(i);
    // Equal keys stand side by side, the latest first: it is the one that counts.
    if (i > 0 && AnsiSameText(key, section->Names(i - 1))) continue;
    ++collected;
    std::string line = key + d;
    if (BracketKind(kind)) line = Brackets(line, false);
    const std::string upper = UpperCase(line);
    const bool byName = !ownerName.empty() && upper.starts_with(upperName);
    if (!byName && !upper.starts_with(upperClass)) continue;
    // The prefix that matched is cut, whatever its letter case.
    line.erase(0, byName ? ownerName.size() + 1 : ownerClass.size() + 1);
    const std::string_view identifier = std::string_view(line).substr(0, line.size() - d.size());
    if (doNotTranslate_->IndexOf(std::string(identifier.substr(0, identifier.find('.')))) >= 0) continue;
    const std::string& value = section->Values(i);
    if (value == kMissingValue) continue;
    if (value.find(fileDelim) == std::string::npos && !value.empty()) {
      // A hand-edited value without delimiter is the first language's text.
      line += RestoreLineBreaks(value) + d;
      for (int32_t n = 1; n < numOfLanguages_; ++n) line += d;
    } else {
      line += RestoreLineBreaks(StringReplace(value, fileDelim, d, rfReplaceAll));
      if (!line.ends_with(d)) line += d;
    }
    const std::string ownerPrefix = UpperCase(byName ? ownerName : ownerClass) + d;
    if (UpperCase(line).starts_with(ownerPrefix))
      list->Insert(0, line);
    else
      list->Add(line);
  }
  list->EndUpdate();
  if (!batchLoading_) FinishKind(kind);
  return collected;
}

void TsiCustomLang::FinishKind(TStringsType kind) {
  CleanList(GetKindList(kind), kind);
  if (kind == stStrings) RebuildStringsCollections();
  ApplyActiveLanguage();
}

void TsiCustomLang::LoadFromStream(TStream& stream, bool clearFirst, bool keepDisplay) {
  {
    TBatchScope batch(*this);
    std::unique_ptr<TsiMemIniFile> own;
    if (!BatchIniFile) own = ReadTranslationIni(stream, *this);
    struct TBatchIni {
      explicit TBatchIni(TsiMemIniFile* ini) : set(ini != nullptr) {
        if (set) BatchIniFile = ini;
      }
      ~TBatchIni() {
        if (set) BatchIniFile = nullptr;
      }
      TBatchIni(const TBatchIni&) = delete;
      TBatchIni& operator=(const TBatchIni&) = delete;
      bool set;
    } batchIni(own.get());
    for (int k = 0; k < kStringsTypeCount; ++k)
      if (LoadKindFromStream(TStringsType(k), stream, clearFirst) > 0) CleanList(GetKindList(TStringsType(k)), TStringsType(k));
    LoadExtendedFromStream(stream, clearFirst);
  }
  RebuildStringsCollections();
  if (!keepDisplay) ApplyActiveLanguage();
}

void TsiCustomLang::LoadExtendedFromStream(TStream& stream, bool clearFirst) {
  if (clearFirst) extended_->Clear();
  TIniOfStream ini(stream, *this);
  const std::string fileDelim = FileDelimOf(*ini);
  TMemIniEntry* section = ini->Section(kExtendedSection);
  if (!section) return;
  const std::string prefix = OwnerClassName() + ".";
  const std::string d = Delim();
  for (int32_t i = 0; i < section->Count(); ++i) {
    const std::string& key = section->Names(i);
    if (!StartsStr(prefix, key) || EndsStr(kTypeKindSuffix, key)) continue;
    const std::string identifier = key.substr(prefix.size());
    TsiExtendedItem* item = extended_->FindByIdentifier(identifier);
    const bool created = !item;
    if (created) {
      item = extended_->Add();
      item->SetIdentifier(identifier);
    }
    item->SetValues(StringReplace(section->Values(i), fileDelim, d, rfReplaceAll));
    if (created) item->SetPropertyType(GetPropertyTypeKind(identifier));
  }
}

// ---------------------------------------------------------------------------
// Writing

int32_t TsiCustomLang::SaveKindToStream(TStringsType kind, TStream& stream, const std::string& delim) {
  TStrings* list = GetKindList(kind);
  if (!list) return -1;
  std::unique_ptr<TsiMemIniFile> ini = ReadTranslationIni(stream, *this);
  ini->WriteString(kOptions, kDelimiterKey, delim);
  ini->WriteBool(kOptions, kUtf8Key, storeAsUTF8_);
  WriteNames(*ini, *this);
  ini->EraseSection(kMisspeltNamesSection);

  const std::string section = StringsTypeInfos[kind].DisplayName;
  const std::string d = Delim();
  const std::string ownerClass = OwnerClassName();
  TKeyValues pairs;
  for (int32_t i = 0; i < list->Count(); ++i) {
    const std::string line = list->Strings(i);
    std::string identifier(IdentifierOf(line, d));
    const std::string rest = identifier.size() < line.size() ? line.substr(identifier.size() + d.size()) : std::string();
    if (BracketKind(kind)) identifier = Brackets(identifier, true);
    pairs.emplace_back(ownerClass + "." + identifier, EncodeLineBreaks(StringReplace(rest, d, delim, rfReplaceAll)));
  }
  // Keys of the older form (the owner's component name as prefix) give way to the new ones.
  const std::string ownerName = Owner() ? Owner()->Name() : std::string();
  const bool oldForm = !ownerName.empty() && ownerName != ownerClass;
  WriteSection(*ini, section, pairs,
               [&](const std::string& key) { return oldForm && StartsStr(ownerName + ".", key); });
  WriteTranslationIni(*ini, stream);
  return list->Count();
}

void TsiCustomLang::SaveExtendedToStream(TStream& stream, const std::string& delim) {
  std::unique_ptr<TsiMemIniFile> ini = ReadTranslationIni(stream, *this);
  ini->WriteString(kOptions, kDelimiterKey, delim);
  WriteNames(*ini, *this);
  const std::string prefix = OwnerClassName() + ".";
  const std::string d = Delim();
  TKeyValues pairs;
  for (int32_t i = 0; i < extended_->Count(); ++i) {
    TsiExtendedItem* item = extended_->Items(i);
    const std::string key = prefix + item->Identifier();
    pairs.emplace_back(key, StringReplace(item->Values(), d, delim, rfReplaceAll));
    pairs.emplace_back(key + kTypeKindSuffix, GetEnumName(TypeInfoOf<TTypeKind>(), item->PropertyType()));
  }
  WriteSection(*ini, kExtendedSection, pairs, [](const std::string&) { return false; });
  WriteTranslationIni(*ini, stream);
}

void TsiCustomLang::SaveToStream(TStream& stream, const std::string& delim) {
  TMemoryStream all;
  for (int k = 0; k < kStringsTypeCount; ++k) SaveKindToStream(TStringsType(k), all, delim);
  SaveExtendedToStream(all, delim);
  all.SetPosition(0);
  stream.CopyFrom(all, all.Size());
}

// ---------------------------------------------------------------------------
// Merging

bool TsiCustomLang::MergeKindFromStream(TStringsType kind, TStream& stream) {
  return MergeKind(kind, [&] { LoadKindFromStream(kind, stream, true); });
}

bool TsiCustomLang::MergeKind(TStringsType kind, const std::function<void()>& load) {
  TStrings* list = GetKindList(kind);
  if (!list) return true;
  TStringList kept;
  kept.Assign(list);
  try {
    {
      TBatchScope batch(*this);
      load();
    }
    std::unordered_set<std::string> loaded;
    const std::string d = Delim();
    for (int32_t i = 0; i < list->Count(); ++i) loaded.insert(UpperCase(IdentifierOf(list->Strings(i), d)));
    list->BeginUpdate();
    for (int32_t i = 0; i < kept.Count(); ++i) {
      const std::string line = kept.Strings(i);
      if (!loaded.contains(UpperCase(IdentifierOf(line, d)))) list->Add(line);
    }
    list->EndUpdate();
  } catch (const std::exception&) {
    list->Assign(&kept);
    return false;
  }
  if (!batchLoading_) FinishKind(kind);
  return true;
}

bool TsiCustomLang::MergeFromStream(TStream& stream) {
  {
    TBatchScope batch(*this);
    for (int k = 0; k < kStringsTypeCount; ++k) {
      if (!MergeKindFromStream(TStringsType(k), stream)) return false;
      CleanList(GetKindList(TStringsType(k)), TStringsType(k));
    }
  }
  RebuildStringsCollections();
  return true;
}

bool TsiCustomLang::MergeFromStreamAndApply(TStream& stream) {
  MergeFromStream(stream);
  ApplyActiveLanguage();
  return true;
}

// ---------------------------------------------------------------------------
// Importing one language

std::string TsiCustomLang::MakeLanguageFields(const std::string& text, int32_t langIndex) const {
  const std::string d = Delim();
  std::string out;
  for (int32_t n = 1; n <= numOfLanguages_; ++n) out += (n == langIndex ? text : std::string()) + d;
  return out;
}

// The import's file, its column of the language and the component's column;
// false when nothing is to be imported.
bool TsiCustomLang::OpenImport(const std::string& fileName, const std::string& languageName,
                               std::unique_ptr<TsiMemIniFile>& ini, int32_t& fileColumn, int32_t& column) {
  if (languageName.empty() || !FileExists(fileName)) return false;
  std::vector<std::string> names;
  try {
    TFileStream file(fileName, fmOpenRead | fmShareDenyNone);
    ini = ReadTranslationIni(file, *this);
    names = FileLanguageNames(*ini);
  } catch (const std::exception&) {
    return false;  // an import ends quietly on a file it cannot read
  }
  const auto found = std::find(names.begin(), names.end(), languageName);
  if (found == names.end()) {
    if (doRaiseExceptions_) throw ELanguageError(languageName + " not found in " + fileName);
    return false;
  }
  fileColumn = int32_t(found - names.begin()) + 1;
  column = langNames_->IndexOf(languageName) + 1;
  if (column == 0) {
    TStringList grown;
    grown.Assign(langNames_.get());
    grown.Add(languageName);
    SetLangNames(&grown);
    column = numOfLanguages_;
  }
  return true;
}

void TsiCustomLang::ImportKindFromTextFile(TStringsType kind, const std::string& fileName,
                                           const std::string& languageName) {
  TStrings* list = GetKindList(kind);
  if (!list) return;
  std::unique_ptr<TsiMemIniFile> ini;
  int32_t fileColumn = 0, column = 0;
  if (!OpenImport(fileName, languageName, ini, fileColumn, column)) return;
  try {
    TMemIniEntry* section = ini->Section(StringsTypeInfos[kind].DisplayName);
    const std::string fileDelim = FileDelimOf(*ini);
    const std::string prefix = OwnerClassName() + ".";
    const std::string d = Delim();
    for (int32_t i = 0; section && i < section->Count(); ++i) {
      std::string key = section->Names(i);
      if (!StartsStr(prefix, key)) continue;
      if (BracketKind(kind)) key = Brackets(key, false);
      const std::string text = RestoreLineBreaks(PieceOf(section->Values(i), fileDelim, fileColumn - 1));
      const std::string identifier = key.substr(prefix.size());
      int32_t at = -1;
      for (int32_t n = 0; n < list->Count() && at < 0; ++n)
        if (StartsStr(identifier + d, list->Strings(n))) at = n;
      if (at >= 0)
        list->SetStrings(at, WithField(list->Strings(at), d, column, text));
      else
        list->Add(identifier + d + MakeLanguageFields(text, column));
    }
  } catch (const std::exception&) {
    return;  // an import ends quietly on a bad file
  }
  if (!batchLoading_) ApplyActiveLanguage();
}

void TsiCustomLang::ImportExtendedFromTextFile(const std::string& fileName, const std::string& languageName) {
  std::unique_ptr<TsiMemIniFile> ini;
  int32_t fileColumn = 0, column = 0;
  if (!OpenImport(fileName, languageName, ini, fileColumn, column)) return;
  try {
    TMemIniEntry* section = ini->Section(kExtendedSection);
    const std::string fileDelim = FileDelimOf(*ini);
    const std::string prefix = OwnerClassName() + ".";
    const std::string d = Delim();
    for (int32_t i = 0; section && i < section->Count(); ++i) {
      const std::string& key = section->Names(i);
      if (!StartsStr(prefix, key) || EndsStr(kTypeKindSuffix, key)) continue;
      const std::string text = PieceOf(section->Values(i), fileDelim, fileColumn - 1);
      const std::string identifier = key.substr(prefix.size());
      if (TsiExtendedItem* item = extended_->FindByIdentifier(identifier)) {
        const std::vector<std::string> old = SplitByDelimiter(item->Values(), d);
        std::string values;
        for (int32_t n = 1; n <= numOfLanguages_; ++n)
          values += (n == column ? text : size_t(n) <= old.size() ? old[size_t(n - 1)] : std::string()) + d;
        item->SetValues(values);
      } else {
        item = extended_->Add();
        item->SetIdentifier(identifier);
        item->SetValues(MakeLanguageFields(text, column));
        item->SetPropertyType(GetPropertyTypeKind(identifier));
      }
    }
  } catch (const std::exception&) {
    return;
  }
  if (!batchLoading_) ApplyActiveLanguage();
}

void TsiCustomLang::ImportFromTextFile(const std::string& fileName, const std::string& languageName) {
  {
    TBatchScope batch(*this);
    for (int k = 0; k < kStringsTypeCount; ++k) {
      ImportKindFromTextFile(TStringsType(k), fileName, languageName);
      CleanList(GetKindList(TStringsType(k)), TStringsType(k));
    }
    ImportExtendedFromTextFile(fileName, languageName);
  }
  RebuildStringsCollections();
  ApplyActiveLanguage();
}

std::vector<std::string> TextFileLanguageNames(TStream& stream, TsiCustomLang& lang) {
  return FileLanguageNames(*ReadTranslationIni(stream, lang));
}
