// Integers, strings, file names, file-system queries and system errors.
#include "platform/rtl/sysutils.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <limits>

#include "platform/rtl/locale.h"
#include "platform/rtl/platformtexts.h"
#include "platform/rtl/text.h"

namespace {

// ---- integers ----

struct ParsedInt {
  bool negative = false;
  bool hex = false;
  // The value without its sign, kept unsigned so that 9223372036854775808, the magnitude of the
  // lowest int64_t, still fits.
  uint64_t magnitude = 0;
};

// Optional leading blanks (as the framework's Val allows), sign, then decimal digits or
// '$'/"0x" hex digits to the very end. False on anything else or past 64 bits.
bool ParseInteger(std::string_view s, ParsedInt& r) {
  size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  // r.negative is written only when a sign is present, so the caller must pass a fresh ParsedInt.
  // " -$1F" ends up as negative, hex, magnitude 31.
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) r.negative = s[i++] == '-';
  if (i < s.size() && s[i] == '$') {
    r.hex = true;
    ++i;
  } else if (i + 1 < s.size() && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
    r.hex = true;
    i += 2;
  }
  // A sign or prefix with no digits after it ("-", "$", "0x") fails here, which also makes the
  // s[i] below a valid access.
  if (i >= s.size()) return false;
  const auto res = std::from_chars(s.data() + i, s.data() + s.size(), r.magnitude, r.hex ? 16 : 10);
  // from_chars would take a second sign; the framework does not.
  if (s[i] == '-' || s[i] == '+') return false;
  // from_chars stops at the first character that is no digit, so "12a" and "12 " fail on the
  // pointer test, while a value past 64 bits fails on the error code.
  return res.ec == std::errc() && res.ptr == s.data() + s.size();
}

// Hex spells a bit pattern, so "$FFFFFFFF" is -1 as a 32-bit value; decimal must fit.
bool ToInt32(const ParsedInt& p, int32_t& out) {
  if (p.hex) {
    if (p.magnitude > std::numeric_limits<uint32_t>::max()) return false;
    const uint32_t bits = uint32_t(p.magnitude);
    // The subtraction wraps in 32 bits: "-$1" becomes $FFFFFFFF, which is -1, and "-$FFFFFFFF"
    // becomes 1.
    out = int32_t(p.negative ? 0u - bits : bits);
    return true;
  }
  if (p.negative) {
    // The negative range reaches one further than the positive: 2147483648 is accepted with a
    // minus sign and refused without one.
    if (p.magnitude > uint64_t(std::numeric_limits<int32_t>::max()) + 1) return false;
    // Negating in 64 unsigned bits avoids signed overflow. For 2147483648 the low 32 bits are
    // $80000000, the lowest int32_t.
    out = int32_t(0 - p.magnitude);
  } else {
    if (p.magnitude > uint64_t(std::numeric_limits<int32_t>::max())) return false;
    out = int32_t(p.magnitude);
  }
  return true;
}

// The 64-bit twin of ToInt32. Hex needs no range test here, since ParseInteger has already refused
// more than 64 bits; "$FFFFFFFFFFFFFFFF" gives -1.
bool ToInt64(const ParsedInt& p, int64_t& out) {
  if (p.hex) {
    out = int64_t(p.negative ? 0 - p.magnitude : p.magnitude);
    return true;
  }
  if (p.negative) {
    if (p.magnitude > uint64_t(std::numeric_limits<int64_t>::max()) + 1) return false;
    out = int64_t(0 - p.magnitude);
  } else {
    if (p.magnitude > uint64_t(std::numeric_limits<int64_t>::max())) return false;
    out = int64_t(p.magnitude);
  }
  return true;
}

// Being noreturn, it lets StrToInt and StrToInt64 return their variable knowing that it was set.
[[noreturn]] void IntError(std::string_view s) {
  throw EConvertError(Format(PlatformText(platformtext::SInvalidInteger), std::string(s)));
}

// ---- strings ----

char AsciiUpper(char c) { return (c >= 'a' && c <= 'z') ? char(c - 32) : c; }
// Bytes of multi-byte UTF-8 characters lie outside the tested range and pass unchanged, so folding
// this way keeps a text's length and encoding.
char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? char(c + 32) : c; }

// Code points compared after case folding; equal-folding strings order lower case first,
// the way a dictionary would list "apple" before "Apple".
int CompareFolded(std::string_view a, std::string_view b, bool caseSensitive) {
  // The two positions advance separately, because characters that fold alike may take different
  // numbers of bytes.
  size_t i = 0, j = 0;
  int tie = 0;
  while (i < a.size() && j < b.size()) {
    const char32_t ca = Utf8NextCodePoint(a, i);
    const char32_t cb = Utf8NextCodePoint(b, j);
    if (ca == cb) continue;
    const char32_t la = CpLowerChar(ca), lb = CpLowerChar(cb);
    if (la != lb) return la < lb ? -1 : 1;
    // Only the first difference in case is remembered, and it counts only if nothing else decides.
    // "Ab" against "aB" gives 1, from the first letter alone.
    if (caseSensitive && tie == 0) tie = (ca == la) ? -1 : 1;
  }
  // Length outranks the remembered case difference: "Apple" against "apples" gives -1 although its
  // capital alone would order it later.
  if (i < a.size()) return 1;
  if (j < b.size()) return -1;
  return tie;
}

// Byte length of the prefix of s that matches pattern ignoring case, or npos.
size_t MatchFolded(std::string_view s, size_t at, std::string_view pattern) {
  size_t i = at, j = 0;
  while (j < pattern.size()) {
    if (i >= s.size()) return std::string_view::npos;
    const char32_t a = Utf8NextCodePoint(s, i);
    const char32_t b = Utf8NextCodePoint(pattern, j);
    if (a != b && CpLowerChar(a) != CpLowerChar(b)) return std::string_view::npos;
  }
  // This counts bytes of s, not of pattern, so a caller can step over the match even when the two
  // spellings differ in length. An empty pattern matches with length 0, which is distinct from
  // npos.
  return i - at;
}

bool IsDelimiter(char c) { return c == '/' || c == '\\'; }

size_t LastDelimiter(std::string_view s) {
  // The test happens before the decrement, so the unsigned index reaches 0 and the loop then ends
  // without using a wrapped value.
  for (size_t i = s.size(); i-- > 0;)
    if (IsDelimiter(s[i])) return i;
  return std::string_view::npos;
}

// Index of the extension's dot, or npos.
size_t ExtensionDot(std::string_view s) {
  for (size_t i = s.size(); i-- > 0;) {
    if (s[i] == '.') return i;
    // A dot in a folder's name is no extension: "conf.d/hosts" has none. In "a.tar.gz" the last
    // dot is found, and in ".profile" the dot at index 0, which makes the whole name the
    // extension.
    if (IsDelimiter(s[i])) break;
  }
  return std::string_view::npos;
}

bool StatPath(std::string_view name, struct stat& st) {
  if (name.empty()) return false;
  // The copy supplies the terminating zero that a string_view lacks. stat follows symbolic links,
  // so the queries built on this describe the target, and a dangling link counts as missing.
  return ::stat(std::string(name).c_str(), &st) == 0;
}

}  // namespace

// ---- integers ----

std::string IntToStr(int64_t v) { return std::to_string(v); }
std::string UIntToStr(uint64_t v) { return std::to_string(v); }

std::string IntToHex(int64_t v, int32_t digits) {
  // Negative values in the 32-bit range are Integers to the framework: 32-bit two's complement.
  const uint64_t bits = (v < 0 && v >= std::numeric_limits<int32_t>::min()) ? uint64_t(uint32_t(int32_t(v))) : uint64_t(v);
  // 64 bits take at most 16 hex digits, so to_chars cannot run out of room.
  char buf[20];
  const auto r = std::to_chars(buf, buf + sizeof buf, bits, 16);
  std::string s(buf, r.ptr);
  for (char& c : s) c = AsciiUpper(c);
  // digits is a minimum width and cuts nothing: 255 with 4 digits gives "00FF", while -1 with 4
  // digits stays "FFFFFFFF". The signed comparison makes a negative width harmless.
  if (digits > int32_t(s.size())) s.insert(0, size_t(digits) - s.size(), '0');
  return s;
}

bool TryStrToInt(std::string_view s, int32_t& out) {
  ParsedInt p;
  // The conversion runs only after a successful parse and writes out only on success, so a failed
  // call leaves the caller's value alone.
  return ParseInteger(s, p) && ToInt32(p, out);
}

int32_t StrToInt(std::string_view s) {
  int32_t v;
  if (!TryStrToInt(s, v)) IntError(s);
  return v;
}

int32_t StrToIntDef(std::string_view s, int32_t def) {
  int32_t v;
  return TryStrToInt(s, v) ? v : def;
}

bool TryStrToInt64(std::string_view s, int64_t& out) {
  ParsedInt p;
  // As in TryStrToInt, out keeps its value when the text is refused.
  return ParseInteger(s, p) && ToInt64(p, out);
}

int64_t StrToInt64(std::string_view s) {
  int64_t v;
  if (!TryStrToInt64(s, v)) IntError(s);
  return v;
}

int64_t StrToInt64Def(std::string_view s, int64_t def) {
  int64_t v;
  return TryStrToInt64(s, v) ? v : def;
}

bool TryStrToBool(std::string_view s, bool& out) {
  if (SameText(s, "True")) {
    out = true;
    return true;
  }
  if (SameText(s, "False")) {
    out = false;
    return true;
  }
  // Other texts are read as numbers, with anything but zero being true: "0.5" counts as true. When
  // that fails too, out is left as it was.
  long double v;
  if (!TryStrToFloat(s, v)) return false;
  out = v != 0;
  return true;
}

bool StrToBool(std::string_view s) {
  bool b;
  if (!TryStrToBool(s, b)) throw EConvertError(Format(PlatformText(platformtext::SInvalidBoolean), std::string(s)));
  return b;
}

bool StrToBoolDef(std::string_view s, bool def) {
  bool b;
  return TryStrToBool(s, b) ? b : def;
}

std::string BoolToStr(bool b, bool useBoolStrs) {
  if (useBoolStrs) return b ? "True" : "False";
  // The numeric spelling of true is -1, which TryStrToBool takes through its number branch.
  return b ? "-1" : "0";
}

// ---- strings ----

std::string UpperCase(std::string_view s) {
  std::string r(s);
  for (char& c : r) c = AsciiUpper(c);
  return r;
}

std::string LowerCase(std::string_view s) {
  std::string r(s);
  for (char& c : r) c = AsciiLower(c);
  return r;
}

std::string AnsiUpperCase(std::string_view s) { return CpUpperCase(s); }
std::string AnsiLowerCase(std::string_view s) { return CpLowerCase(s); }

int32_t CompareStr(std::string_view a, std::string_view b) {
  const size_t n = std::min(a.size(), b.size());
  // Comparing as unsigned char puts UTF-8 bytes of 128 and up after ASCII, also where char is
  // signed. The result is a difference, not just -1, 0 or 1: "abc" against "abd" gives -1, "ab"
  // against "abcd" gives -2.
  for (size_t i = 0; i < n; ++i)
    if (a[i] != b[i]) return int32_t(static_cast<unsigned char>(a[i])) - static_cast<unsigned char>(b[i]);
  return int32_t(int64_t(a.size()) - int64_t(b.size()));
}

int32_t CompareText(std::string_view a, std::string_view b) {
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    // Folding to upper case decides where the characters between 'Z' and 'a' sort: '_' (95) comes
    // after 'B' (66) and therefore after "b" as well.
    const auto x = static_cast<unsigned char>(AsciiUpper(a[i])), y = static_cast<unsigned char>(AsciiUpper(b[i]));
    if (x != y) return int32_t(x) - int32_t(y);
  }
  return int32_t(int64_t(a.size()) - int64_t(b.size()));
}

bool SameStr(std::string_view a, std::string_view b) { return a == b; }
// ASCII folding keeps the byte count, so texts of different length cannot match and are refused
// without comparing characters.
bool SameText(std::string_view a, std::string_view b) { return a.size() == b.size() && CompareText(a, b) == 0; }

int32_t AnsiCompareStr(std::string_view a, std::string_view b) { return CompareFolded(a, b, true); }
int32_t AnsiCompareText(std::string_view a, std::string_view b) { return CompareFolded(a, b, false); }
bool AnsiSameText(std::string_view a, std::string_view b) { return CompareFolded(a, b, false) == 0; }
// Plain byte equality gives the same answer only for identical text; unlike AnsiSameText it does
// no folding.
bool AnsiSameStr(std::string_view a, std::string_view b) { return a == b; }

std::string Trim(std::string_view s) { return TrimRight(TrimLeft(s)); }

std::string TrimLeft(std::string_view s) {
  // Everything up to the space goes, tabs, line ends and other control characters included. The
  // cast keeps bytes of 128 and up from looking negative and being trimmed.
  size_t i = 0;
  while (i < s.size() && static_cast<unsigned char>(s[i]) <= ' ') ++i;
  return std::string(s.substr(i));
}

std::string TrimRight(std::string_view s) {
  size_t n = s.size();
  while (n > 0 && static_cast<unsigned char>(s[n - 1]) <= ' ') --n;
  return std::string(s.substr(0, n));
}

std::string StringReplace(std::string_view s, std::string_view oldPattern, std::string_view newPattern,
                          uint8_t flags) {
  // An empty pattern would match with length 0 everywhere, and replacing all of them would never
  // move on.
  if (oldPattern.empty()) return std::string(s);
  const bool all = flags & rfReplaceAll;
  const bool ignoreCase = flags & rfIgnoreCase;
  std::string out;
  size_t i = 0;
  while (i < s.size()) {
    size_t matchLen = std::string_view::npos;
    if (ignoreCase) matchLen = MatchFolded(s, i, oldPattern);
    else if (s.substr(i).starts_with(oldPattern)) matchLen = oldPattern.size();
    if (matchLen != std::string_view::npos) {
      out.append(newPattern);
      // The scan continues behind the match in s, so inserted text is not searched again:
      // replacing all "aa" by "b" in "aaa" gives "ba".
      i += matchLen;
      if (!all) break;
      continue;
    }
    // step one code point, so a match never starts inside a character
    const size_t start = i;
    Utf8NextCodePoint(s, i);
    out.append(s.substr(start, i - start));
  }
  // After a single replacement this adds the untouched rest; after a full scan it adds nothing.
  // The min keeps substr from throwing should i have passed the end.
  out.append(s.substr(std::min(i, s.size())));
  return out;
}

std::string QuotedStr(std::string_view s) { return AnsiQuotedStr(s, '\''); }

std::string AnsiQuotedStr(std::string_view s, char quote) {
  std::string out(1, quote);
  for (char c : s) {
    out += c;
    // A quote inside the text is doubled, so it's comes out as 'it''s' with the single quote, the
    // form AnsiDequotedStr undoes.
    if (c == quote) out += c;
  }
  out += quote;
  return out;
}

std::string AnsiDequotedStr(std::string_view s, char quote) {
  // Text that is not properly quoted comes back unchanged: without an opening quote here, and
  // below when the quote closes early or not at all.
  if (s.empty() || s[0] != quote) return std::string(s);
  std::string out;
  for (size_t i = 1; i < s.size(); ++i) {
    if (s[i] != quote) {
      out += s[i];
    } else if (i + 1 < s.size() && s[i + 1] == quote) {
      out += quote;
      // The second quote of the pair is consumed here, otherwise the next turn would take it for
      // the closing one.
      ++i;
    } else {
      // closing quote: anything after it means S was not one quoted string
      return i + 1 == s.size() ? out : std::string(s);
    }
  }
  return std::string(s);  // never closed
}

bool StartsText(std::string_view sub, std::string_view s) { return MatchFolded(s, 0, sub) != std::string_view::npos; }

bool EndsText(std::string_view sub, std::string_view s) {
  // Folding can change byte lengths, so try each code-point boundary from the end.
  const int32_t subLen = CpLength(sub);
  const int32_t sLen = CpLength(s);
  if (subLen > sLen) return false;
  const std::string tail = CpCopy(s, sLen - subLen + 1, subLen);
  return AnsiSameText(tail, sub);
}

bool StartsStr(std::string_view sub, std::string_view s) { return s.starts_with(sub); }
bool EndsStr(std::string_view sub, std::string_view s) { return s.ends_with(sub); }

// The test comes before the cast, because a negative count would turn into a huge size.
std::string StringOfChar(char c, int32_t count) { return count > 0 ? std::string(size_t(count), c) : std::string(); }

int32_t Pos(std::string_view sub, std::string_view s, int32_t offset) {
  // Positions are in bytes and start at 1, which leaves 0 free for "not found"; an empty sub or an
  // offset outside s gives 0 too. Looking for "b" in "abcb" from offset 3 gives 4.
  if (sub.empty() || offset < 1 || size_t(offset) > s.size()) return 0;
  const size_t at = s.find(sub, size_t(offset - 1));
  return at == std::string_view::npos ? 0 : int32_t(at + 1);
}

std::string Copy(std::string_view s, int32_t index, int32_t count) {
  // An index below 1 is moved to 1 without shortening count. A count beyond the end is clipped by
  // substr: "abc" from 2 with count 10 gives "bc".
  if (index < 1) index = 1;
  if (count <= 0 || size_t(index) > s.size()) return {};
  return std::string(s.substr(size_t(index - 1), size_t(count)));
}

// ---- file names ----

std::string ExtractFilePath(std::string_view fileName) {
  const size_t d = LastDelimiter(fileName);
  // The delimiter stays, so path and name join back to the input: "a/b.c" splits into "a/" and
  // "b.c".
  return d == std::string_view::npos ? std::string() : std::string(fileName.substr(0, d + 1));
}

std::string ExtractFileDir(std::string_view fileName) {
  const size_t d = LastDelimiter(fileName);
  if (d == std::string_view::npos) return {};
  // the root keeps its delimiter: the folder of "/x" is "/"
  return std::string(fileName.substr(0, d == 0 ? 1 : d));
}

std::string ExtractFileName(std::string_view fileName) {
  const size_t d = LastDelimiter(fileName);
  // For a name that ends in a delimiter, d + 1 equals the length, which substr allows, and the
  // result is empty.
  return std::string(d == std::string_view::npos ? fileName : fileName.substr(d + 1));
}

std::string ExtractFileExt(std::string_view fileName) {
  const size_t dot = ExtensionDot(fileName);
  // The dot belongs to the extension: "b.c" gives ".c".
  return dot == std::string_view::npos ? std::string() : std::string(fileName.substr(dot));
}

std::string ChangeFileExt(std::string_view fileName, std::string_view ext) {
  const size_t dot = ExtensionDot(fileName);
  std::string out(fileName.substr(0, dot == std::string_view::npos ? fileName.size() : dot));
  // ext is added as it stands and has to bring its own dot. An empty ext removes the old
  // extension, and a name without one simply gets ext at its end.
  out.append(ext);
  return out;
}

std::string IncludeTrailingPathDelimiter(std::string_view s) {
  std::string out(s);
  // An empty path gets the delimiter as well.
  if (out.empty() || !IsDelimiter(out.back())) out += PathDelim;
  return out;
}

std::string ExcludeTrailingPathDelimiter(std::string_view s) {
  // One delimiter is removed at most, and "/" becomes empty; ForceDirectories has to tell that
  // case from an empty argument.
  if (!s.empty() && IsDelimiter(s.back())) s.remove_suffix(1);
  return std::string(s);
}

std::string ExpandFileName(std::string_view fileName) {
  if (fileName.empty()) return {};
  std::string path(fileName);
  for (char& c : path)
    if (c == '\\') c = '/';
  // The work is done on the text alone: the current folder is put in front of a relative name, but
  // the file need not exist and symbolic links are not followed.
  if (path[0] != '/') path = IncludeTrailingPathDelimiter(GetCurrentDir()) + path;
  // Noted before splitting, because the empty part after the last slash is dropped below.
  const bool trailing = path.back() == '/';
  std::vector<std::string_view> parts;
  // The parts are views into path, so path must not change from here on.
  const std::string_view view(path);
  for (size_t i = 0; i < view.size();) {
    size_t j = view.find('/', i);
    if (j == std::string_view::npos) j = view.size();
    const std::string_view part = view.substr(i, j - i);
    if (part == "..") {
      // ".." removes the part before it and has no effect at the root. "/a/./b/../c/" leaves the
      // parts a and c and becomes "/a/c/".
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    i = j + 1;
  }
  std::string out;
  for (std::string_view p : parts) {
    out += '/';
    out.append(p);
  }
  // With no parts left the result is the root itself, which needs its slash even if the input had
  // none at the end.
  if (out.empty() || trailing) out += '/';
  return out;
}

// ---- file system ----

bool FileExists(std::string_view fileName) {
  struct stat st;
  // Anything but a folder counts as a file, devices and pipes included.
  return StatPath(fileName, st) && !S_ISDIR(st.st_mode);
}

bool DirectoryExists(std::string_view dir) {
  struct stat st;
  return StatPath(dir, st) && S_ISDIR(st.st_mode);
}

bool FileIsDevice(std::string_view fileName) {
  struct stat st;
  // Whatever is neither folder nor regular file counts, so named pipes and sockets do as well as
  // true devices.
  return StatPath(fileName, st) && !S_ISDIR(st.st_mode) && !S_ISREG(st.st_mode);
}

bool ForceDirectories(std::string_view dir) {
  std::string d = ExcludeTrailingPathDelimiter(dir);
  // Both "/" and "" arrive here as an empty d; the look at dir accepts the root and refuses the
  // empty name.
  if (d.empty()) return DirectoryExists("/") && !dir.empty();
  if (DirectoryExists(d)) return true;
  const std::string parent = ExtractFileDir(d);
  // Parents are made first: "a/b/c" creates a, then a/b, then a/b/c. A plain relative name has an
  // empty parent, which ends the recursion, as does a parent equal to d.
  if (!parent.empty() && parent != d && !ForceDirectories(parent)) return false;
  if (::mkdir(d.c_str(), 0777) == 0) return true;
  return errno == EEXIST && DirectoryExists(d);  // made by someone else meanwhile
}

bool DeleteFile(std::string_view fileName) {
  if (fileName.empty()) return false;
  // unlink removes a symbolic link itself, not its target.
  return ::unlink(std::string(fileName).c_str()) == 0;
}

bool RenameFile(std::string_view oldName, std::string_view newName) {
  if (oldName.empty() || newName.empty()) return false;
  const std::string from(oldName), to(newName);
  // Never replace an existing target silently (the framework's rename fails then too).
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  // These two codes can mean that the file system or the kernel does not know RENAME_NOREPLACE;
  // other errors are final, and errno still tells the reason.
  if (errno != EINVAL && errno != ENOSYS) return false;
  struct stat st;
  // lstat does not follow links, so a dangling link at the new name also counts as an existing
  // target. Setting EEXIST reports it the way renameat2 would.
  if (::lstat(to.c_str(), &st) == 0) {
    errno = EEXIST;
    return false;
  }
  return ::rename(from.c_str(), to.c_str()) == 0;
}

int64_t FileSizeOf(std::string_view fileName) {
  struct stat st;
  // -1 marks a missing name or a folder, so that it differs from an empty file's 0.
  if (!StatPath(fileName, st) || S_ISDIR(st.st_mode)) return -1;
  return int64_t(st.st_size);
}

std::string GetCurrentDir() {
  std::string buf(256, '\0');
  while (::getcwd(buf.data(), buf.size()) == nullptr) {
    // ERANGE means that the buffer is too small, and doubling it cures that. Other failures, such
    // as a current folder that was removed, give an empty string.
    if (errno != ERANGE) return {};
    buf.resize(buf.size() * 2);
  }
  // Cuts the buffer at the terminating zero; otherwise the string would keep its padding.
  buf.resize(std::strlen(buf.c_str()));
  return buf;
}

// ---- errors ----

namespace {
// strerror_r comes in a GNU flavour (returns the text) and a POSIX one (fills the buffer).
[[maybe_unused]] const char* ErrorText(char* result, const char*) { return result; }
// The return type of strerror_r picks the overload at compile time, so one of the two stays
// unused. Null tells SysErrorMessage to word the error itself.
[[maybe_unused]] const char* ErrorText(int result, const char* buf) { return result == 0 ? buf : nullptr; }
}  // namespace

namespace {
// The reasons a user meets most when a file cannot be written, in the
// program's own words: the English ones as the C library words them.
struct TErrorWords {
  int Code;
  TPlatformText Words;
};
// SysErrorMessage searches this table first; a code listed here does not reach the C library's
// texts.
constexpr TErrorWords kErrorWords[] = {
    {EACCES, platformtext::SErrorAccessDenied}, {EPERM, platformtext::SErrorNotPermitted},
    {EROFS, platformtext::SErrorReadOnly},      {ENOSPC, platformtext::SErrorDiskFull},
    {EDQUOT, platformtext::SErrorQuota},        {ENOENT, platformtext::SErrorNotFound},
    {ENOTDIR, platformtext::SErrorNotAFolder},  {EIO, platformtext::SErrorInputOutput},
};

// The C library's own words for the code in the user's language, where the
// system has them (its translations and the locale installed); empty else.
// Its messages come in the locale's character set: UTF-8 is asked for, as
// every text here is.
std::string TranslatedByTheSystem(int errorCode, const std::string& english) {
  // The empty name stands for the locale set in the environment; German is asked for by name when
  // that one yields no translation.
  for (const char* name : {"", "de_DE.UTF-8"}) {
    const locale_t messages = ::newlocale(LC_MESSAGES_MASK, name, locale_t(nullptr));
    if (!messages) continue;
    // On success newlocale takes over messages, and only the new handle may be freed. On failure
    // messages is still ours and has to be released.
    const locale_t locale = ::newlocale(LC_CTYPE_MASK, "C.UTF-8", messages);
    if (!locale) {
      ::freelocale(messages);
      continue;
    }
    // The text is copied before the locale is freed, since the C library's pointer need not stay
    // valid after that.
    std::string text = ::strerror_l(errorCode, locale);
    ::freelocale(locale);
    // A text equal to the English one means that no translation was found, so the next locale gets
    // its turn.
    if (!text.empty() && text != english) return text;
  }
  return {};
}
}  // namespace

std::string SysErrorMessage(int errorCode) {
  const bool german = PlatformSpeaksGerman();
  for (const TErrorWords& w : kErrorWords)
    if (w.Code == errorCode) return german ? w.Words.German : w.Words.English;
  char buf[256] = {};
  const char* text = ErrorText(strerror_r(errorCode, buf, sizeof buf), buf);
  // A null text comes from the POSIX flavour when it fails; the number then at least names the
  // error.
  std::string english = text ? std::string(text) : "Unknown error " + std::to_string(errorCode);
  if (german)
    if (std::string translated = TranslatedByTheSystem(errorCode, english); !translated.empty()) return translated;
  return english;
}

// errno belongs to the calling thread and later calls may overwrite it, so it has to be read right
// after the failure.
int GetLastError() { return errno; }

void RaiseLastOSError(int errorCode) {
  if (errorCode == 0) throw EOSError(PlatformText(platformtext::SUnkOSError));
  // The code was passed by value, so calls that change errno while the message is built cannot
  // alter it.
  throw EOSError(Format(PlatformText(platformtext::SOSError), errorCode, SysErrorMessage(errorCode)));
}

size_t SystemPageSize() {
  // Asked of the system once; the initialization of a static local is thread-safe.
  static const size_t size = size_t(sysconf(_SC_PAGESIZE));
  return size;
}

void* MapPages(size_t bytes, size_t align, bool hugePages) {
  const size_t page = SystemPageSize();
  // align has to be a power of two, because the rounding below uses it as a bit mask. Values below
  // a page are raised to one page.
  align = std::max(align, page);
  bytes = (bytes + page - 1) & ~(page - 1);
  // A size so large that rounding it up wrapped around has become 0 and is refused here along with
  // a true 0. The second test keeps the sum for the wider mapping from overflowing.
  if (bytes == 0 || bytes > SIZE_MAX - align) return nullptr;
  // Mapped wider, then cut to the aligned part.
  const size_t wide = bytes + align - page;
  void* p = mmap(nullptr, wide, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) return nullptr;
  const auto start = reinterpret_cast<uintptr_t>(p);
  // With 4 KiB pages and 2 MiB for both size and alignment, $3FF000 bytes are mapped. A start
  // $1000 past a 2 MiB boundary loses $1FF000 bytes in front, and the remaining $200000 fit
  // exactly.
  const uintptr_t aligned = (start + align - 1) & ~uintptr_t(align - 1);
  if (aligned > start) munmap(p, aligned - start);
  const uintptr_t end = aligned + bytes;
  // Returns the surplus behind the block. What remains is exactly bytes long, so UnmapPages can
  // release it from the address and the size alone.
  if (start + wide > end) munmap(reinterpret_cast<void*>(end), start + wide - end);
#ifdef MADV_HUGEPAGE
  if (hugePages) madvise(reinterpret_cast<void*>(aligned), bytes, MADV_HUGEPAGE);  // advice only
#endif
  return reinterpret_cast<void*>(aligned);
}

void UnmapPages(void* p, size_t bytes) {
  if (!p) return;
  const size_t page = SystemPageSize();
  // Rounds as MapPages does, so the caller passes the size it first asked for, with the address it
  // was given.
  munmap(p, (bytes + page - 1) & ~(page - 1));
}
