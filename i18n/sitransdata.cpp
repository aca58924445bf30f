// TranslationData: the binary property in which a translation component's
// kind lists travel inside the form description.
//
// The block is text without header, byte-order mark or terminator: a sequence
// of sections, each a header line (the TStringsType name, followed by
// "_Unicode" in the UTF-16LE form) and its data lines, every line ended by
// CR LF. CR and LF inside a line are stored as U+0019 and U+001A. The writer
// produces UTF-16LE only; the reader also takes the older ANSI form, detected
// by a second byte other than 0.
#include <algorithm>
#include <unordered_map>

#include "i18n/MemIni.h"
#include "i18n/siComp.h"
#include "i18n/sitextfile.h"
#include "platform/classes/filer.h"
#include "platform/classes/streams.h"
#include "platform/rtl/charset.h"
#include "platform/rtl/sysutils.h"
#include "platform/rtl/text.h"
#include "platform/vcl/forms.h"

namespace {

constexpr char kStoredCR = '\x19';
constexpr char kStoredLF = '\x1A';

// The block as UTF-8, decided once for the whole block.
std::string DecodeBlock(const std::vector<uint8_t>& bytes) {
  // A single byte cannot be tested for the UTF-16 form, so a block this short yields no text and
  // the reader finds no sections.
  if (bytes.size() < 2) return {};
  if (bytes[1] == 0) {
    // The division drops an odd trailing byte: 7 bytes give 3 units. Each unit is built low byte
    // first, so 41 00 becomes U+0041.
    std::u16string units(bytes.size() / 2, u'\0');
    for (size_t i = 0; i < units.size(); ++i) units[i] = char16_t(bytes[2 * i] | (bytes[2 * i + 1] << 8));
    return Utf16ToUtf8(units);
  }
  return CodePageToUtf8(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), CP_ACP);
}

// The kind a header line names, and whether it was a "_Unicode" name; -1 for a data line.
int HeaderKind(std::string_view line, bool& unicode) {
  // The whole line must equal a kind name, ignoring case. When nothing matches, the flag is left
  // as the caller set it, so callers initialise it first.
  for (int k = 0; k < kStringsTypeCount; ++k)
    if (SameText(line, StringsTypeInfos[size_t(k)].EnumName)) {
      unicode = false;
      return k;
    }
  for (int k = 0; k < kStringsTypeCount; ++k)
    if (SameText(line, std::string(StringsTypeInfos[size_t(k)].EnumName) + "_Unicode")) {
      unicode = true;
      return k;
    }
  return -1;
}

// Works on UTF-16 units, so a character beyond U+FFFF is written as two surrogates, four bytes in
// all.
void AppendUtf16LE(std::string& out, std::string_view utf8) {
  for (char16_t u : Utf8ToUtf16(utf8)) {
    out += char(u & 0xFF);
    out += char(u >> 8);
  }
}

// The code page of a language's character set; the system ANSI code page when
// the platform knows none or cannot convert it.
uint32_t CodePageOfCharset(uint8_t charset) {
  uint32_t cp = CP_ACP;
  // The reset matters even though cp starts as CP_ACP: the translation may have filled in a code
  // page that the second test then rejects.
  if (!TranslateCharsetInfo(charset, cp) || !IsCodePageSupported(cp)) cp = CP_ACP;
  return cp;
}

std::string WithoutNul(std::string s) {
  std::erase(s, '\0');
  return s;
}

}  // namespace

// ---------------------------------------------------------------------------
// Line operations

std::string RestoreLineBreaks(std::string_view line) {
  std::string s(line);
  for (char& c : s) {
    if (c == kStoredCR)
      c = '\r';
    else if (c == kStoredLF)
      c = '\n';
  }
  return s;
}

std::string_view IdentifierOf(std::string_view line, std::string_view delimiter) {
  // An empty delimiter would be found at position 0 and turn every identifier into an empty
  // string, so it is treated as not found and the whole line is the identifier. The result is a
  // view into the argument and lives no longer than that text.
  const size_t p = delimiter.empty() ? std::string_view::npos : line.find(delimiter);
  return p == std::string_view::npos ? line : line.substr(0, p);
}

// A delimiter at the very end closes the last field and opens no new one, while empty fields
// elsewhere are kept: with "|", "a||b|" gives "a", "", "b". Empty text gives no fields at all, so
// callers check before they take field 0.
std::vector<std::string> SplitByDelimiter(std::string_view text, std::string_view delimiter) {
  std::vector<std::string> fields;
  // Without this case the loop below would never end, because an empty delimiter matches at start
  // and start would not advance.
  if (delimiter.empty()) {
    if (!text.empty()) fields.emplace_back(text);
    return fields;
  }
  size_t start = 0;
  while (start < text.size()) {
    const size_t p = text.find(delimiter, start);
    if (p == std::string_view::npos) {
      fields.emplace_back(text.substr(start));
      break;
    }
    fields.emplace_back(text.substr(start, p - start));
    start = p + delimiter.size();
  }
  return fields;
}

std::string JoinLines(const TStrings& list, std::string_view separator, bool skipEmpty) {
  std::string out;
  // Testing out for emptiness would not do: when empty lines are kept, a leading one still needs
  // its separator, so "" and "a" joined with "," give ",a".
  bool first = true;
  for (int32_t i = 0; i < list.Count(); ++i) {
    const std::string line = list.Strings(i);
    if (skipEmpty && line.empty()) continue;
    if (!first) out += separator;
    out += line;
    first = false;
  }
  return out;
}

// Both sides are cut at the delimiter and compared without regard to case; with duplicate
// identifiers the topmost line answers.
int32_t IndexOfIdentifier(const TStrings& list, std::string_view line, std::string_view delimiter) {
  const std::string_view id = IdentifierOf(line, delimiter);
  for (int32_t i = 0; i < list.Count(); ++i)
    if (SameText(IdentifierOf(list.Strings(i), delimiter), id)) return i;
  return -1;
}

std::string TsiCustomLang::MergeLines(const std::string& oldLine, const std::string& newLine,
                                      std::string_view delimiter) const {
  // The old line supplies the identifier and any field the new one leaves empty or lacks; other
  // fields come from the new line. With "|", old "Id|x|y" and new "ID|a||c" give "Id|a|y|c|".
  const std::vector<std::string> oldFields = SplitByDelimiter(oldLine, delimiter);
  const std::vector<std::string> newFields = SplitByDelimiter(newLine, delimiter);
  std::vector<std::string> fields;
  fields.push_back(oldFields.empty() ? std::string() : oldFields[0]);
  for (size_t i = 1; i < oldFields.size(); ++i)
    fields.push_back(i < newFields.size() && !newFields[i].empty() ? newFields[i] : oldFields[i]);
  // Starting at 1 or later keeps the new line's identifier out of the appended fields when the old
  // line is empty, since slot 0 is already filled.
  for (size_t i = std::max<size_t>(oldFields.size(), 1); i < newFields.size(); ++i) fields.push_back(newFields[i]);
  const std::string d = Delim();
  std::string out;
  // Every field, the last included, is followed by the delimiter; SplitByDelimiter reads that back
  // without an extra empty field.
  for (const std::string& f : fields) out += f + d;
  return out;
}

std::string TsiCustomLang::FieldOfLine(const std::string& line, int32_t field) const {
  // Field 0 is the identifier, so language n is found at field n. A field out of range reads as
  // empty, not as an error.
  const std::vector<std::string> fields = SplitByDelimiter(line, Delim());
  return field >= 0 && size_t(field) < fields.size() ? fields[size_t(field)] : std::string();
}

// ---------------------------------------------------------------------------
// Character sets of the languages

uint8_t TsiCustomLang::GetLanguageCharset(int32_t languageIndex) {
  // An owned, non-temporary component looks for the line whose identifier is its owner's class
  // name; any other one uses the first line of its list. Language numbers start at 1 because field
  // 0 is the identifier.
  auto nameIn = [languageIndex](TsiCustomLang* lang) -> std::string {
    TStrings* charsets = lang->CharSets();
    if (lang->Owner() && !lang->Temporary()) {
      const int32_t i = IndexOfIdentifier(*charsets, lang->OwnerClassName(), lang->Delim());
      return i < 0 ? std::string() : lang->FieldOfLine(charsets->Strings(i), languageIndex);
    }
    return charsets->Count() ? lang->FieldOfLine(charsets->Strings(0), languageIndex) : std::string();
  };
  std::string name = nameIn(this);
  // A source found earlier is asked directly, and the dispatcher is searched only while there is
  // none.
  if (name.empty() && charsetSource_) {
    name = nameIn(charsetSource_);
  } else if (name.empty() && dispatcher_) {
    // Another form's component becomes the source for the next calls; this one stays without a name.
    for (int32_t i = 0; i < dispatcher_->Count(); ++i) {
      TsiCustomLang* other = dispatcher_->Items(i);
      if (other != this && dynamic_cast<TCustomForm*>(other->Owner())) SetCharsetSource(other);
    }
  }
  // Unlike identifiers, charset names are compared with regard to case.
  for (const TsiCharsetName& e : CharsetNames)
    if (name == e.Name) return e.Charset;
  return 1;  // DEFAULT_CHARSET
}

void TsiCustomLang::BuildLanguageCharsets() {
  // Slot i holds the charset of language i + 1, hence the shifts by one wherever this table is
  // read.
  languageCharsets_.assign(size_t(numOfLanguages_), 1);
  for (int32_t i = 0; i < numOfLanguages_; ++i) languageCharsets_[size_t(i)] = GetLanguageCharset(i + 1);
}

void TsiCustomLang::UpdateCurrentCharset() {
  BuildLanguageCharsets();
  // With an active language outside the table, the current charset keeps its previous value.
  if (activeLanguage_ >= 1 && size_t(activeLanguage_) <= languageCharsets_.size())
    currentCharset_ = languageCharsets_[size_t(activeLanguage_ - 1)];
}

// ---------------------------------------------------------------------------
// ANSI lines

void TsiCustomLang::ConvertAnsiLine(const std::string& line, bool raw, std::string& result) {
  // The line is first turned back into its original bytes, then split, and each field is decoded
  // with the code page of its own language. A byte C0 read as "À" under a Western system code page
  // thus becomes the Cyrillic "А" for a language whose charset maps to 1251.
  std::string bytes;
  if (raw) {
    // In raw form each UTF-16 unit carries two bytes, the low one first: U+6261 yields "ab". Units
    // below U+0100 yield a zero high byte, which is removed below.
    for (char16_t u : Utf8ToUtf16(line)) {
      bytes += char(u & 0xFF);
      bytes += char(u >> 8);
    }
  } else {
    bytes = Utf8ToCodePage(line, CP_ACP);
  }
  bytes = WithoutNul(std::move(bytes));
  // The split works on code page bytes and so uses the one-byte delimiter; the result is UTF-8 and
  // is joined with Delim().
  const std::string byteDelim(1, char(langDelim_));
  const std::vector<std::string> fields = SplitByDelimiter(bytes, byteDelim);
  const std::string d = Delim();
  auto convert = [this](const std::string& field, int32_t language) {
    if (storeAsUTF8_) return CodePageToUtf8(field, CP_UTF8);
    const uint8_t charset = language >= 1 && size_t(language) <= languageCharsets_.size()
                                ? languageCharsets_[size_t(language - 1)]
                                : uint8_t(1);
    return CodePageToUtf8(field, CodePageOfCharset(charset));
  };
  result.clear();
  if (raw) {
    // Raw lines have no identifier: field 0 is already language 1, and as many fields come out as
    // went in.
    for (size_t k = 0; k < fields.size(); ++k) result += convert(fields[k], int32_t(k) + 1) + d;
    return;
  }
  // The identifier is decoded with the system code page whatever the languages use. Exactly
  // numOfLanguages_ fields follow, with missing ones empty and surplus ones dropped: for three
  // languages "Id|a" becomes "Id|a|||".
  result = (fields.empty() ? std::string() : CodePageToUtf8(fields[0], CP_ACP)) + d;
  for (int32_t i = 1; i <= numOfLanguages_; ++i)
    result += convert(size_t(i) < fields.size() ? fields[size_t(i)] : std::string(), i) + d;
}

void TsiCustomLang::ConvertAnsiList(TStrings* list) {
  // GetKindList may give null for a kind, and the reader passes its result straight in.
  if (!list) return;
  std::string converted;
  list->BeginUpdate();
  for (int32_t i = 0; i < list->Count(); ++i) {
    ConvertAnsiLine(list->Strings(i), false, converted);
    list->SetStrings(i, converted);
  }
  list->EndUpdate();
}

void TsiCustomLang::EncodeAnsiLine(const std::string& line, std::string& result) {
  // Counterpart of the non-raw path of ConvertAnsiLine. The result is a byte string in which each
  // field may be in a different code page, so it must not be handled as UTF-8 as a whole.
  const std::vector<std::string> fields = SplitByDelimiter(line, Delim());
  const std::string byteDelim(1, char(langDelim_));
  result = Utf8ToCodePage(fields.empty() ? std::string() : fields[0], CP_ACP) + byteDelim;
  for (int32_t i = 1; i <= numOfLanguages_; ++i) {
    const std::string field = size_t(i) < fields.size() ? fields[size_t(i)] : std::string();
    // Language fields are UTF-8 in memory already and go out unchanged; the identifier above still
    // uses the system code page.
    if (storeAsUTF8_) {
      result += field;
    } else {
      const uint8_t charset = size_t(i) <= languageCharsets_.size() ? languageCharsets_[size_t(i - 1)] : uint8_t(1);
      result += Utf8ToCodePage(field, CodePageOfCharset(charset));
    }
    result += byteDelim;
  }
}

// ---------------------------------------------------------------------------
// The property

void TsiCustomLang::DefineProperties(TFiler* filer) {
  TComponent::DefineProperties(filer);
  // The last argument governs writing only: a component equal to its ancestor leaves the block out
  // of the form description.
  filer->DefineBinaryProperty(
      "TranslationData", [this](TStream& s) { ReadTranslationData(s); },
      [this](TStream& s) { WriteTranslationData(s); }, TranslationDataDiffers(filer));
}

bool TsiCustomLang::TranslationDataDiffers(TFiler* filer) {
  auto* ancestor = dynamic_cast<TsiCustomLang*>(filer->Ancestor());
  // With no ancestor of this type there is nothing to inherit from, so the block has to be
  // written. Below, a kind that either side lacks is not compared.
  if (!ancestor) return true;
  for (int k = 0; k < kStringsTypeCount; ++k) {
    TStrings* mine = GetKindList(TStringsType(k));
    TStrings* theirs = ancestor->GetKindList(TStringsType(k));
    if (mine && theirs && mine->Text() != theirs->Text()) return true;
  }
  return false;
}

void TsiCustomLang::WriteTranslationData(TStream& stream) {
  std::string out;
  for (int k = 0; k < kStringsTypeCount; ++k) {
    TStrings* list = GetKindList(TStringsType(k));
    // A missing list gets no section, whereas an empty one still gets its header.
    if (!list) continue;
    AppendUtf16LE(out, std::string(StringsTypeInfos[size_t(k)].EnumName) + "_Unicode\r\n");
    std::string lines;
    for (int32_t i = 0; i < list->Count(); ++i) {
      std::string line = list->Strings(i);
      // A raw CR or LF would end the data line early on reading. The replacement is one character
      // for one, and RestoreLineBreaks undoes it.
      for (char& c : line) {
        if (c == '\r')
          c = kStoredCR;
        else if (c == '\n')
          c = kStoredLF;
      }
      lines += line;
      lines += "\r\n";
    }
    AppendUtf16LE(out, lines);
  }
  if (!out.empty()) stream.WriteBuffer(out.data(), int64_t(out.size()));
}

void TsiCustomLang::ReadTranslationData(TStream& stream) {
  // The block has no length field, so it extends from the current position to the end of the
  // stream. The lower bound keeps a negative difference from turning into a huge size.
  const int64_t remaining = std::max<int64_t>(0, stream.Size() - stream.Position());
  std::vector<uint8_t> bytes(size_t(remaining), 0);
  if (remaining > 0) stream.ReadBuffer(bytes.data(), remaining);
  const std::string text = DecodeBlock(bytes);
  // The lines are views into text, which must stay alive and unchanged until the last section is
  // filled.
  const std::vector<std::string_view> lines = SplitTextLines(text);

  // Only when all three conditions hold are the lines merged into those the list already has;
  // otherwise each section replaces its list.
  const bool merge = !Designing() && RegularInstance() && isInheritedOwner_;
  bool unicode = false;
  size_t i = 0;
  // Data lines before the first header belong to no section.
  while (i < lines.size()) {
    bool isUnicode = false;
    const int kind = HeaderKind(lines[i], isUnicode);
    // A header on the last line is passed over and leaves its list as it was. A header followed
    // directly by another one is an empty section instead, which clears the list when not merging.
    if (kind < 0 || i + 1 == lines.size()) {
      ++i;
      continue;
    }
    // One "_Unicode" header is enough to exempt the whole block from the ANSI conversion below.
    unicode = unicode || isUnicode;
    size_t end = i + 1;
    bool ignored = false;
    while (end < lines.size() && HeaderKind(lines[end], ignored) < 0) ++end;
    // A section whose kind has no list here is skipped, but its lines are still consumed.
    if (TStrings* target = GetKindList(TStringsType(kind))) FillSection(target, lines, i + 1, end, merge);
    i = end;
  }
  // Must follow the sections, since the charset names come from the lists just read, and precede
  // the conversion, which picks its code pages from this table.
  BuildLanguageCharsets();
  if (unicode) return;
  for (int k = 0; k < kStringsTypeCount; ++k)
    if (k != stFonts && k != stCharSets) ConvertAnsiList(GetKindList(TStringsType(k)));
  // Extended values carry no identifier, but the non-raw conversion expects one in field 0. A
  // blank stands in for it, and copying from character 3 removes the blank and the delimiter
  // again: " |a|b|" gives "a|b|".
  const std::string prefix = " " + Delim();
  std::string converted;
  for (int32_t n = 0; n < extended_->Count(); ++n) {
    TsiExtendedItem* item = extended_->Items(n);
    ConvertAnsiLine(prefix + item->Values(), false, converted);
    item->SetValues(CpCopy(converted, 3, CpLength(converted)));
  }
}

void TsiCustomLang::FillSection(TStrings* target, const std::vector<std::string_view>& lines, size_t begin,
                                size_t end, bool merge) {
  const std::string d = Delim();
  // The delimiter is part of the prefix, so with "|" the owner TForm1 does not claim the lines of
  // TForm10. Without an owner the prefix is empty and no line counts as an owner line.
  const std::string ownerPrefix = Owner() ? OwnerClassName() + d : std::string();
  auto isOwnerLine = [&](std::string_view line) {
    return !ownerPrefix.empty() && line.size() >= ownerPrefix.size() &&
           SameText(line.substr(0, ownerPrefix.size()), ownerPrefix);
  };
  target->BeginUpdate();
  if (!merge) {
    // Each owner line goes to the top as it is read: the last one read ends up first.
    std::vector<std::string> owners, others;
    for (size_t n = begin; n < end; ++n) {
      std::string line = RestoreLineBreaks(lines[n]);
      (isOwnerLine(line) ? owners : others).push_back(std::move(line));
    }
    target->Clear();
    // Reading owner lines A and B around another line x gives the order B, A, x.
    for (auto it = owners.rbegin(); it != owners.rend(); ++it) target->Add(*it);
    target->AddStrings(others);
  } else {
    // Lines keep an order key: ancestor lines 0..n-1, owner lines put on top
    // below 0, appended lines above n. A merged line keeps its key. The first
    // line in that order answers for an identifier, as a scan from the top would.
    struct Entry {
      int64_t key;
      std::string text;
    };
    std::vector<Entry> entries;
    // Maps to positions, not pointers, because entries may move in memory as it grows. Keys are
    // upper-cased so that identifiers match regardless of case.
    std::unordered_map<std::string, size_t> byIdentifier;
    auto remember = [&](size_t at) {
      const std::string id = UpperCase(IdentifierOf(entries[at].text, d));
      auto [it, added] = byIdentifier.emplace(id, at);
      if (!added && entries[it->second].key > entries[at].key) it->second = at;
    };
    for (int32_t n = 0; n < target->Count(); ++n) {
      entries.push_back({n, target->Strings(n)});
      remember(entries.size() - 1);
    }
    int64_t top = 0, bottom = target->Count();
    for (size_t n = begin; n < end; ++n) {
      std::string line = RestoreLineBreaks(lines[n]);
      const auto found = byIdentifier.find(UpperCase(IdentifierOf(line, d)));
      if (found != byIdentifier.end()) {
        Entry& e = entries[found->second];
        // MergeLines keeps the old identifier, so the map entry stays valid and later lines with
        // the same identifier merge into this one too.
        e.text = MergeLines(e.text, line, d);
        continue;
      }
      // With three ancestor lines, keyed 0 to 2, the first new owner line gets -1, the next -2,
      // and other new lines get 3, 4 and so on.
      const int64_t key = isOwnerLine(line) ? --top : bottom++;
      entries.push_back({key, std::move(line)});
      remember(entries.size() - 1);
    }
    // No two entries share a key, so the order is fully determined although std::sort is not
    // stable.
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.key < b.key; });
    target->Clear();
    for (const Entry& e : entries) target->Add(e.text);
  }
  target->EndUpdate();
}
