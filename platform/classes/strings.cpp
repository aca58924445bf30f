/*
 * Keeps lists of text lines with optional attached objects, and turns them into and out of
 * line-broken text, delimited text, name-value pairs, streams and files. TStrings builds these
 * operations on a few primitives such as Get, Insert, Delete and Clear, while TStringList stores
 * the items in a vector and overrides many operations to work on it directly. Loading decodes the
 * bytes to UTF-8, then splits them into lines; saving joins the lines and writes the result in one
 * piece. Bulk changes run inside a nestable update count, which TStringList uses to hold back its
 * change events until the outermost update ends.
 */
#include "platform/classes/strings.h"

#include <algorithm>

#include "platform/classes/streams.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/platformtexts.h"
#include "platform/rtl/sysutils.h"
#include "platform/rtl/text.h"

namespace {

// Brackets an update so that an exception still ends it.
class UpdateScope {
public:
  explicit UpdateScope(TStrings& s) : s_(s) { s_.BeginUpdate(); }
  ~UpdateScope() { s_.EndUpdate(); }
  UpdateScope(const UpdateScope&) = delete;
  UpdateScope& operator=(const UpdateScope&) = delete;

private:
  TStrings& s_;
};

// The cast matters where char is signed: bytes from 0x80 up, as in UTF-8 letters, would otherwise
// be negative and count as blanks.
bool IsBlank(char c) { return static_cast<unsigned char>(c) <= ' '; }

// Picks the encoding in order: a byte order mark decides first, then bytes that form valid UTF-8
// pass unchanged, and anything else is read as code page 1252. A lone E9 byte, for example, is not
// valid UTF-8 and so becomes a two-byte é.
std::string DecodeText(const std::string& bytes) {
  auto startsWith = [&](std::string_view prefix) { return bytes.compare(0, prefix.size(), prefix) == 0; };
  if (startsWith("\xEF\xBB\xBF")) return bytes.substr(3);
  const bool littleEndian = startsWith("\xFF\xFE");
  if (littleEndian || startsWith("\xFE\xFF")) {
    std::u16string units;
    units.reserve((bytes.size() - 2) / 2);
    // Starts after the two-byte mark and needs a full pair, so an odd last byte is dropped. With
    // FF FE 41 00 the only unit is 0x41 | (0x00 << 8), the letter A.
    for (size_t i = 2; i + 1 < bytes.size(); i += 2) {
      const auto b0 = static_cast<unsigned char>(bytes[i]);
      const auto b1 = static_cast<unsigned char>(bytes[i + 1]);
      units.push_back(littleEndian ? char16_t(b0 | (b1 << 8)) : char16_t((b0 << 8) | b1));
    }
    return Utf16ToUtf8(units);
  }
  if (IsValidUtf8(bytes)) return bytes;
  return CodePageToUtf8(bytes, 1252);
}

}  // namespace

// ---- TStrings

void TStrings::Error(const std::string& msg, int64_t data) {
  std::string text = msg;
  const size_t p = text.find("%d");
  if (p != std::string::npos) text.replace(p, 2, std::to_string(data));
  throw EStringListError(text);
}

int32_t TStrings::Add(const std::string& s) {
  const int32_t index = GetCount();
  Insert(index, s);
  return index;
}

int32_t TStrings::AddObject(const std::string& s, TObject* obj) {
  const int32_t index = Add(s);
  PutObject(index, obj);
  return index;
}

void TStrings::AddStrings(TStrings* strings) {
  if (!strings) return;
  UpdateScope update(*this);
  // Copy first: strings may be this list.
  const int32_t n = strings->Count();
  // The copy also holds the objects, so the loop below can grow this list without changing what it
  // walks over.
  std::vector<std::pair<std::string, TObject*>> lines;
  lines.reserve(size_t(n));
  for (int32_t i = 0; i < n; ++i) lines.emplace_back(strings->Get(i), strings->GetObject(i));
  for (auto& [s, obj] : lines) AddObject(s, obj);
}

void TStrings::AddStrings(const std::vector<std::string>& strings) {
  UpdateScope update(*this);
  for (const std::string& s : strings) Add(s);
}

void TStrings::Assign(TPersistent* source) {
  auto* other = dynamic_cast<TStrings*>(source);
  if (!other) {
    TPersistent::Assign(source);
    return;
  }
  // Without this test, assigning a list to itself would clear the lines before they could be
  // copied.
  if (other == this) return;
  UpdateScope update(*this);
  Clear();
  // Takes over just the settings that were explicitly set on the source, as its bits record. For
  // the others this list keeps its own values.
  defined_ = uint8_t(defined_ | other->defined_);
  if (other->defined_ & sdDelimiter) delimiter_ = other->delimiter_;
  if (other->defined_ & sdQuoteChar) quoteChar_ = other->quoteChar_;
  if (other->defined_ & sdNameValueSeparator) nameValueSeparator_ = other->nameValueSeparator_;
  if (other->defined_ & sdLineBreak) lineBreak_ = other->lineBreak_;
  if (other->defined_ & sdStrictDelimiter) strictDelimiter_ = other->strictDelimiter_;
  AddStrings(other);
}

void TStrings::BeginUpdate() {
  // The state changes while the count is still 0, since TStringList::Changing stays silent at any
  // other count. EndUpdate mirrors this by lowering the count first, so nested updates give one
  // OnChanging and one OnChange.
  if (updateCount_ == 0) SetUpdateState(true);
  ++updateCount_;
}

void TStrings::EndUpdate() {
  // An unmatched call is ignored, so the count cannot go below zero.
  if (updateCount_ == 0) return;
  if (--updateCount_ == 0) SetUpdateState(false);
}

void TStrings::SetUpdateState(bool) {}

void TStrings::InsertObject(int32_t index, const std::string& s, TObject* obj) {
  Insert(index, s);
  PutObject(index, obj);
}

void TStrings::Exchange(int32_t index1, int32_t index2) {
  UpdateScope update(*this);
  // Line and object are both saved first, because the next two writes replace them at index1.
  const std::string s1 = Get(index1);
  TObject* o1 = GetObject(index1);
  Put(index1, Get(index2));
  PutObject(index1, GetObject(index2));
  Put(index2, s1);
  PutObject(index2, o1);
}

// newIndex counts positions after the line has been taken out: moving 0 to 2 in a, b, c leaves b,
// c, then inserts a at 2, giving b, c, a.
void TStrings::Move(int32_t curIndex, int32_t newIndex) {
  if (curIndex == newIndex) return;
  UpdateScope update(*this);
  const std::string s = Get(curIndex);
  TObject* obj = GetObject(curIndex);
  PutObject(curIndex, nullptr);
  Delete(curIndex);
  InsertObject(newIndex, s, obj);
}

// Compares the text exactly, without CompareStrings, so case differences count even where IndexOf
// would ignore them. Attached objects are not compared.
bool TStrings::Equals(TStrings* strings) const {
  if (!strings) return false;
  const int32_t n = GetCount();
  if (n != strings->GetCount()) return false;
  for (int32_t i = 0; i < n; ++i)
    if (Get(i) != strings->Get(i)) return false;
  return true;
}

int32_t TStrings::IndexOf(const std::string& s) const {
  const int32_t n = GetCount();
  for (int32_t i = 0; i < n; ++i)
    if (CompareStrings(Get(i), s) == 0) return i;
  return -1;
}

// Matches the part before the first separator and returns the first hit. Lines without a separator
// are passed over, even when the whole line equals name.
int32_t TStrings::IndexOfName(const std::string& name) const {
  const int32_t n = GetCount();
  for (int32_t i = 0; i < n; ++i) {
    const std::string s = Get(i);
    const size_t p = s.find(nameValueSeparator_);
    if (p != std::string::npos && CompareStrings(s.substr(0, p), name) == 0) return i;
  }
  return -1;
}

int32_t TStrings::IndexOfObject(TObject* obj) const {
  const int32_t n = GetCount();
  for (int32_t i = 0; i < n; ++i)
    if (GetObject(i) == obj) return i;
  return -1;
}

std::vector<std::string> TStrings::ToStringArray() const {
  std::vector<std::string> out;
  const int32_t n = GetCount();
  out.reserve(size_t(n));
  for (int32_t i = 0; i < n; ++i) out.push_back(Get(i));
  return out;
}

std::string TStrings::Names(int32_t index) const {
  const std::string s = Get(index);
  const size_t p = s.find(nameValueSeparator_);
  return p == std::string::npos ? std::string() : s.substr(0, p);
}

// A missing name and a name with nothing after its separator both give an empty string; use
// IndexOfName to tell them apart.
std::string TStrings::Values(const std::string& name) const {
  const int32_t index = IndexOfName(name);
  return index < 0 ? std::string() : ValueFromIndex(index);
}

// An empty value removes the line instead of storing "name=", and does nothing if the name is
// absent. Changing an existing line goes through Put, which raises on a sorted TStringList,
// whereas a new name goes through Add and is allowed there.
void TStrings::SetValues(const std::string& name, const std::string& value) {
  const int32_t index = IndexOfName(name);
  if (value.empty()) {
    if (index >= 0) Delete(index);
  } else if (index < 0) {
    Add(name + nameValueSeparator_ + value);
  } else {
    Put(index, name + nameValueSeparator_ + value);
  }
}

// Splits at the first separator only, so with '=' the line a=b=c has the value b=c. A negative
// index gives an empty string, which lets the -1 of a failed search be passed in.
std::string TStrings::ValueFromIndex(int32_t index) const {
  if (index < 0) return {};
  const std::string s = Get(index);
  const size_t p = s.find(nameValueSeparator_);
  return p == std::string::npos ? std::string() : s.substr(p + 1);
}

void TStrings::SetValueFromIndex(int32_t index, const std::string& value) {
  if (value.empty()) {
    if (index >= 0) Delete(index);
  } else if (index < 0) {
    Add(std::string(1, nameValueSeparator_) + value);
  } else {
    Put(index, Names(index) + nameValueSeparator_ + value);
  }
}

// This setter and the ones below also record a bit in defined_, which is how Assign knows which
// settings to carry over.
void TStrings::SetNameValueSeparator(char c) {
  nameValueSeparator_ = c;
  defined_ |= sdNameValueSeparator;
}

void TStrings::SetLineBreak(const std::string& s) {
  lineBreak_ = s;
  defined_ |= sdLineBreak;
}

void TStrings::SetDelimiter(char c) {
  delimiter_ = c;
  defined_ |= sdDelimiter;
}

void TStrings::SetQuoteChar(char c) {
  quoteChar_ = c;
  defined_ |= sdQuoteChar;
}

void TStrings::SetStrictDelimiter(bool v) {
  strictDelimiter_ = v;
  defined_ |= sdStrictDelimiter;
}

// Each line is followed by a break, the last one included. SetTextStr adds no empty line for that
// final break, so a, b comes back as two lines.
std::string TStrings::GetTextStr() const {
  std::string out;
  const int32_t n = GetCount();
  for (int32_t i = 0; i < n; ++i) {
    out += Get(i);
    out += lineBreak_;
  }
  return out;
}

void TStrings::SetTextStr(const std::string& text) {
  UpdateScope update(*this);
  Clear();
  // With a standard or empty line break, CR, LF and CRLF are all accepted, even mixed. Any other
  // break is matched literally; an empty one must not get there, as find would match at pos
  // without advancing.
  const bool classic = lineBreak_ == "\r\n" || lineBreak_ == "\n" || lineBreak_ == "\r" || lineBreak_.empty();
  size_t pos = 0;
  while (pos < text.size()) {
    if (classic) {
      const size_t end = text.find_first_of("\r\n", pos);
      if (end == std::string::npos) {
        Add(text.substr(pos));
        break;
      }
      Add(text.substr(pos, end - pos));
      pos = end;
      // Skips an optional CR and then an optional LF, so CRLF ends one line while LF CR ends two.
      if (text[pos] == '\r') ++pos;
      if (pos < text.size() && text[pos] == '\n') ++pos;
    } else {
      const size_t end = text.find(lineBreak_, pos);
      if (end == std::string::npos) {
        Add(text.substr(pos));
        break;
      }
      Add(text.substr(pos, end - pos));
      pos = end + lineBreak_.size();
    }
  }
}

std::string TStrings::DelimitedText() const { return FormatDelimited(delimiter_, quoteChar_); }

void TStrings::SetDelimitedText(const std::string& s) { ParseDelimited(s, delimiter_, quoteChar_); }

std::string TStrings::CommaText() const { return FormatDelimited(',', '"'); }

void TStrings::SetCommaText(const std::string& s) { ParseDelimited(s, ',', '"'); }

std::string TStrings::FormatDelimited(char delimiter, char quoteChar) const {
  std::string out;
  const int32_t n = GetCount();
  for (int32_t i = 0; i < n; ++i) {
    const std::string s = Get(i);
    // An empty line is written as two quotes. Otherwise a list holding one empty line would give
    // empty text, which parses back as no lines.
    bool quote = s.empty();
    for (char c : s)
      if (IsBlank(c) || c == delimiter || c == quoteChar) {
        quote = true;
        break;
      }
    if (i > 0) out += delimiter;
    out += quote ? AnsiQuotedStr(s, quoteChar) : s;
  }
  return out;
}

// Replaces the list with the parsed items. Unless strict, blanks also separate items, so "a b"
// gives two items, but one when strict. With comma and double quote, the text a,"b ""c""", gives
// a, then b "c", then an empty item.
void TStrings::ParseDelimited(const std::string& value, char delimiter, char quoteChar) {
  UpdateScope update(*this);
  Clear();
  const size_t n = value.size();
  const bool strict = strictDelimiter_;
  auto skipBlanks = [&](size_t p) {
    if (!strict)
      while (p < n && IsBlank(value[p])) ++p;
    return p;
  };
  size_t p = skipBlanks(0);
  while (p < n) {
    std::string item;
    if (value[p] == quoteChar) {
      // Quoted: a doubled quote stands for one; a lone quote ends the item,
      // and so does the end of the text.
      ++p;
      while (p < n) {
        if (value[p] == quoteChar) {
          if (p + 1 < n && value[p + 1] == quoteChar) {
            item += quoteChar;
            p += 2;
            continue;
          }
          ++p;
          break;
        }
        item += value[p++];
      }
    } else {
      const size_t start = p;
      while (p < n && value[p] != delimiter && (strict || !IsBlank(value[p]))) ++p;
      item = value.substr(start, p - start);
    }
    Add(item);
    p = skipBlanks(p);
    if (p < n && value[p] == delimiter) {
      // A delimiter as the very last character stands before one more, empty item. The loop would
      // end without adding it.
      if (p + 1 == n) Add(std::string());
      p = skipBlanks(p + 1);
    }
  }
}

void TStrings::LoadFromFile(const std::string& fileName) {
  TFileStream stream(fileName, fmOpenRead | fmShareDenyWrite);
  LoadFromStream(stream);
}

// Reads from the stream's current position to its end; a position past the end counts as no bytes.
// ReadBuffer raises on a short read before SetTextStr clears the list, so the old lines survive
// that failure.
void TStrings::LoadFromStream(TStream& stream) {
  const int64_t size = stream.Size() - stream.Position();
  std::string bytes(size_t(std::max<int64_t>(size, 0)), '\0');
  if (!bytes.empty()) stream.ReadBuffer(bytes.data(), int64_t(bytes.size()));
  SetTextStr(DecodeText(bytes));
}

// The whole text is built in memory first, so the target file is not touched until every byte is
// ready.
void TStrings::SaveToFile(const std::string& fileName) const {
  TStringStream stream;
  SaveToStream(stream);
  const std::string bytes = stream.DataString();
  WriteFileAtomically(fileName, bytes.data(), bytes.size());
}

// The optional UTF-8 mark is removed again by DecodeText on loading, so it does not end up in the
// first line.
void TStrings::SaveToStream(TStream& stream) const {
  std::string bytes = writeBom_ ? "\xEF\xBB\xBF" : "";
  bytes += GetTextStr();
  if (!bytes.empty()) stream.WriteBuffer(bytes.data(), int64_t(bytes.size()));
}

// The base class keeps no objects: this returns null and PutObject discards its argument.
// Descendants that store objects override both.
TObject* TStrings::GetObject(int32_t) const { return nullptr; }

void TStrings::Put(int32_t index, const std::string& s) {
  // Fetched before Delete so that the new text gets the old line's object back.
  TObject* obj = GetObject(index);
  UpdateScope update(*this);
  Delete(index);
  InsertObject(index, s, obj);
}

void TStrings::PutObject(int32_t, TObject*) {}

int32_t TStrings::CompareStrings(const std::string& s1, const std::string& s2) const {
  return AnsiCompareText(s1, s2);
}

// ---- TStringList

TStringList::~TStringList() {
  // Handlers are dropped first, so nothing that runs while the owned objects are being freed can
  // call them.
  OnChange = nullptr;
  OnChanging = nullptr;
  if (ownsObjects_)
    for (Item& item : items_) delete item.Object;
}

void TStringList::CheckIndex(int32_t index) const {
  if (index < 0 || index >= GetCount()) Error(PlatformText(platformtext::SListIndexError), index);
}

void TStringList::Changed() {
  if (UpdateCount() == 0 && OnChange) OnChange(this);
}

void TStringList::Changing() {
  if (UpdateCount() == 0 && OnChanging) OnChanging(this);
}

void TStringList::SetUpdateState(bool updating) {
  if (updating) Changing();
  else Changed();
}

int32_t TStringList::Add(const std::string& s) { return AddObject(s, nullptr); }

int32_t TStringList::AddObject(const std::string& s, TObject* obj) {
  // An unsorted list appends at this index. On a sorted one Find overwrites it with the match or
  // the insertion point, and only then does the duplicates setting apply.
  int32_t index = GetCount();
  if (sorted_ && Find(s, index)) {
    if (duplicates_ == dupIgnore) {
      // The list was handed this object to own; dropping it silently would leak it.
      if (ownsObjects_ && obj && obj != items_[size_t(index)].Object) delete obj;
      // The existing line stays as it is, with its own object, and its index is returned.
      return index;
    }
    if (duplicates_ == dupError) Error(PlatformText(platformtext::SDuplicateString), 0);
  }
  InsertItem(index, s, obj);
  return index;
}

// Does no checks of its own: callers must pass an index from 0 to the count and, on a sorted list,
// the one found by Find.
void TStringList::InsertItem(int32_t index, const std::string& s, TObject* obj) {
  Changing();
  items_.insert(items_.begin() + index, Item{s, obj});
  Changed();
}

void TStringList::Clear() {
  if (items_.empty()) return;
  Changing();
  std::vector<Item> old;
  // The items leave the list before their objects are freed, so a destructor that looks at the
  // list finds it empty rather than full of dangling pointers. Delete follows the same order.
  old.swap(items_);
  if (ownsObjects_)
    for (Item& item : old) delete item.Object;
  Changed();
}

void TStringList::Delete(int32_t index) {
  CheckIndex(index);
  Changing();
  TObject* obj = items_[size_t(index)].Object;
  items_.erase(items_.begin() + index);
  if (ownsObjects_) delete obj;
  Changed();
}

void TStringList::Exchange(int32_t index1, int32_t index2) {
  CheckIndex(index1);
  CheckIndex(index2);
  Changing();
  std::swap(items_[size_t(index1)], items_[size_t(index2)]);
  Changed();
}

void TStringList::Move(int32_t curIndex, int32_t newIndex) {
  if (curIndex == newIndex) return;
  // Checked before anything moves: the generic delete-and-insert would lose
  // the line on a sorted list and free an owned object.
  if (sorted_) Error(PlatformText(platformtext::SSortedListError), 0);
  CheckIndex(curIndex);
  CheckIndex(newIndex);
  Changing();
  Item item = std::move(items_[size_t(curIndex)]);
  items_.erase(items_.begin() + curIndex);
  items_.insert(items_.begin() + newIndex, std::move(item));
  Changed();
}

void TStringList::Insert(int32_t index, const std::string& s) { InsertObject(index, s, nullptr); }

void TStringList::InsertObject(int32_t index, const std::string& s, TObject* obj) {
  if (sorted_) Error(PlatformText(platformtext::SSortedListError), 0);
  // The count itself is a valid index here and means append, unlike in CheckIndex.
  if (index < 0 || index > GetCount()) Error(PlatformText(platformtext::SListIndexError), index);
  InsertItem(index, s, obj);
}

int32_t TStringList::IndexOf(const std::string& s) const {
  if (!sorted_) return TStrings::IndexOf(s);
  int32_t index = -1;
  return Find(s, index) ? index : -1;
}

// Binary search that needs the items ordered by CompareStrings. When nothing matches, index is
// where s belongs: looking for b in a, c gives false and 1.
bool TStringList::Find(const std::string& s, int32_t& index) const {
  bool found = false;
  int32_t lo = 0, hi = GetCount() - 1;
  while (lo <= hi) {
    const int32_t mid = lo + (hi - lo) / 2;
    const int32_t c = CompareStrings(items_[size_t(mid)].String, s);
    if (c < 0) {
      lo = mid + 1;
    } else {
      hi = mid - 1;
      if (c == 0) {
        found = true;
        // Without accepted duplicates one match is enough, and lo = mid with hi = mid - 1 ends the
        // loop there. With them the search goes on to the left: for b in a, b, b, c it hits 1,
        // then tries 0 and ends with index 1, the first b.
        if (duplicates_ != dupAccept) lo = mid;
      }
    }
  }
  index = lo;
  return found;
}

void TStringList::SortWith(const TStringListSortCompare& compare) {
  if (items_.size() < 2) return;
  Changing();
  // The comparison receives positions in items_, so the items must stay put until the full order
  // is known. For c, a, b the order is 1, 2, 0, and the loop below then moves them out as a, b, c.
  const auto order = classes_detail::StableOrder(
      GetCount(), [&](int32_t a, int32_t b) { return compare(this, a, b) < 0; });
  std::vector<Item> sorted;
  sorted.reserve(items_.size());
  for (int32_t i : order) sorted.push_back(std::move(items_[size_t(i)]));
  items_.swap(sorted);
  Changed();
}

void TStringList::Sort() {
  if (sorted_) return;
  SortWith([](TStringList* list, int32_t a, int32_t b) {
    return list->CompareStrings(list->items_[size_t(a)].String, list->items_[size_t(b)].String);
  });
}

void TStringList::CustomSort(const TStringListSortCompare& compare) {
  // Ignored on a sorted list, because another order would break the binary search in Find.
  if (!sorted_ && compare) SortWith(compare);
}

void TStringList::SetSorted(bool v) {
  if (v == sorted_) return;
  // Must come before the flag is set, since Sort returns at once on a list marked sorted.
  // Duplicates already present stay in the list.
  if (v) Sort();
  sorted_ = v;
}

void TStringList::SetCaseSensitive(bool v) {
  if (v == caseSensitive_) return;
  caseSensitive_ = v;
  // The binary search needs the order of the new comparison.
  if (sorted_) {
    // The flag is lowered for a moment because Sort does nothing while it is set.
    sorted_ = false;
    Sort();
    sorted_ = true;
  }
}

// Find, Sort and the inherited searches share this comparison, so case sensitivity decides order,
// lookup and what counts as a duplicate.
int32_t TStringList::CompareStrings(const std::string& s1, const std::string& s2) const {
  return caseSensitive_ ? AnsiCompareStr(s1, s2) : AnsiCompareText(s1, s2);
}

std::string TStringList::Get(int32_t index) const {
  CheckIndex(index);
  return items_[size_t(index)].String;
}

TObject* TStringList::GetObject(int32_t index) const {
  CheckIndex(index);
  return items_[size_t(index)].Object;
}

void TStringList::Put(int32_t index, const std::string& s) {
  // New text could belong at another position, so a sorted list refuses it.
  if (sorted_) Error(PlatformText(platformtext::SSortedListError), 0);
  CheckIndex(index);
  Changing();
  items_[size_t(index)].String = s;
  Changed();
}

void TStringList::PutObject(int32_t index, TObject* obj) {
  CheckIndex(index);
  Changing();
  TObject* old = items_[size_t(index)].Object;
  items_[size_t(index)].Object = obj;
  // Storing the same pointer again must not free it. A replaced object is freed only after the
  // item points to the new one.
  if (ownsObjects_ && old != obj) delete old;
  Changed();
}

void TStringList::DoSetCapacity(int32_t v) {
  if (v < GetCount()) Error(PlatformText(platformtext::SListCapacityError), v);
  // Reserve does not shrink the vector, so a value between the count and the present capacity has
  // no effect.
  items_.reserve(size_t(v));
}
