/*
 * Turns the text of a desktop entry into a TDesktopEntry, and converts command lines and values
 * between their stored and plain forms. A file is read whole under a size cap, then parsed line by
 * line: each line is trimmed, sorted into comment, group header or key=value, and its value
 * unescaped before it is stored. An Exec line has two layers of escaping: the parser removes the
 * value escapes, then SplitDesktopExec removes the quoting. Writing needs the reverse order,
 * JoinDesktopExec and then EscapeDesktopValue. Failures come back as an empty optional.
 */
#include "platform/shell/desktopentry.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "platform/rtl/text.h"

namespace {

constexpr size_t kMaxFile = 1 << 20;

// Dropping '\r' at the end lets files with CRLF line ends parse. The result is a view into the
// caller's buffer and must not outlive it.
std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

std::string Unescape(std::string_view v) {
  std::string out;
  for (size_t i = 0; i < v.size(); ++i) {
    // A backslash that ends the value stays as it is; the test also keeps the ++i below in range.
    if (v[i] != '\\' || i + 1 == v.size()) {
      out += v[i];
      continue;
    }
    switch (v[++i]) {
      case 's': out += ' '; break;
      case 'n': out += '\n'; break;
      case 't': out += '\t'; break;
      case 'r': out += '\r'; break;
      case '\\': out += '\\'; break;
      // An unknown escape keeps both characters, so the \" of a quoted Exec argument reaches
      // SplitDesktopExec intact.
      default: out += '\\', out += v[i];
    }
  }
  return out;
}

// Key names: A-Za-z0-9- with an optional [locale] suffix.
bool ValidKey(std::string_view k) {
  const size_t bracket = k.find('[');
  const std::string_view base = k.substr(0, bracket);
  if (base.empty()) return false;
  for (char c : base)
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-')) return false;
  return bracket == std::string_view::npos || k.back() == ']';
}

}  // namespace

std::optional<TDesktopEntry> ParseDesktopEntry(std::string_view bytes) {
  if (bytes.size() > kMaxFile || !IsValidUtf8(bytes)) return std::nullopt;
  TDesktopEntry e;
  bool inGroup = false, seenGroup = false, typeSet = false, nameSet = false, execSet = false, urlSet = false,
       iconSet = false, pathSet = false;
  size_t pos = 0;
  while (pos < bytes.size()) {
    size_t end = bytes.find('\n', pos);
    // A last line without a newline runs to the end of the bytes; pos then becomes size + 1 and
    // the loop stops.
    if (end == std::string_view::npos) end = bytes.size();
    const std::string_view line = TrimBlanks(bytes.substr(pos, end - pos));
    pos = end + 1;
    if (line.empty() || line.front() == '#') continue;
    if (line.front() == '[') {
      if (line.back() != ']') return std::nullopt;
      if (!seenGroup) {
        if (line != "[Desktop Entry]") return std::nullopt;
        seenGroup = inGroup = true;
        continue;
      }
      inGroup = false;  // actions and other groups are not ours
      continue;
    }
    if (!seenGroup) return std::nullopt;
    const size_t eq = line.find('=');
    if (eq == std::string_view::npos) return std::nullopt;
    const std::string_view key = TrimBlanks(line.substr(0, eq));
    if (!ValidKey(key)) return std::nullopt;
    if (!inGroup) continue;
    const std::string value = Unescape(TrimBlanks(line.substr(eq + 1)));
    // A flag, not a test for an empty field, marks a key as seen: after "Name=" a later "Name=x"
    // is ignored. Localised keys such as "Name[de]" pass ValidKey but match none of the names
    // below.
    const auto take = [&](bool& set, std::string& field) {
      if (!set) field = value, set = true;
    };
    if (key == "Type") take(typeSet, e.Type);
    else if (key == "Name") take(nameSet, e.Name);
    else if (key == "Exec") take(execSet, e.Exec);
    else if (key == "URL") take(urlSet, e.URL);
    else if (key == "Icon") take(iconSet, e.Icon);
    else if (key == "Path") take(pathSet, e.Path);
    else if ((key == "Hidden" || key == "NoDisplay") && value == "true") e.Hidden = true;
  }
  if (!seenGroup || !typeSet || e.Type.empty()) return std::nullopt;
  return e;
}

std::optional<TDesktopEntry> ReadDesktopEntryFile(const std::string& path) {
  // A FIFO or device named *.desktop would block or never end.
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string bytes;
  char buf[4096];
  // The last, short block makes read fail but still leaves its bytes in gcount; the next read gets
  // none and ends the loop.
  while (in.read(buf, sizeof buf) || in.gcount() > 0) {
    bytes.append(buf, size_t(in.gcount()));
    if (bytes.size() > kMaxFile) return std::nullopt;
  }
  return ParseDesktopEntry(bytes);
}

namespace {

// Characters that make an Exec argument need quotes.
bool Reserved(char c) { return std::string_view(" \t\n\"'\\><~|&;$*?#()`").find(c) != std::string_view::npos; }

bool IsFieldCode(const std::string& arg) {
  return arg.size() == 2 && arg[0] == '%' && std::string_view("fFuUdDnNickvm").find(arg[1]) != std::string_view::npos;
}

}  // namespace

std::optional<std::vector<std::string>> SplitDesktopExec(std::string_view exec) {
  std::vector<std::string> args;
  std::string cur;
  // inArg is kept apart from cur so that "" yields an empty argument instead of vanishing.
  bool inArg = false, quoted = false;
  for (size_t i = 0; i < exec.size(); ++i) {
    const char c = exec[i];
    if (quoted) {
      if (c == '"') {
        quoted = false;
      } else if (c == '\\' && i + 1 < exec.size() && std::string_view("\"`$\\").find(exec[i + 1]) != std::string_view::npos) {
        cur += exec[++i];
      } else {
        cur += c;
      }
    } else if (c == ' ' || c == '\t') {
      // The clear is needed because a moved-from string has unspecified contents.
      if (inArg) args.push_back(std::move(cur)), cur.clear(), inArg = false;
    } else if (c == '"') {
      quoted = inArg = true;
    } else {
      cur += c;
      inArg = true;
    }
  }
  if (quoted) return std::nullopt;
  if (inArg) args.push_back(std::move(cur));
  // Field codes are judged on whole arguments after the quotes are gone: "%f" is dropped, while
  // "%%f" is three characters long, survives and becomes the plain text "%f".
  std::vector<std::string> out;
  for (std::string& a : args) {
    if (IsFieldCode(a)) continue;
    std::string plain;
    for (size_t i = 0; i < a.size(); ++i) {
      plain += a[i];
      if (a[i] == '%' && i + 1 < a.size() && a[i + 1] == '%') ++i;
    }
    out.push_back(std::move(plain));
  }
  if (out.empty() || out.front().empty()) return std::nullopt;
  return out;
}

std::string JoinDesktopExec(const std::vector<std::string>& args) {
  std::string out;
  for (const std::string& a : args) {
    if (!out.empty()) out += ' ';
    std::string body;
    // Doubling each % keeps a literal "%f" from being read back as a field code.
    for (char c : a) body += c == '%' ? std::string("%%") : std::string(1, c);
    // An empty argument must be written as "" or it would be lost on splitting. As a worked case,
    // the argument a b$ comes out as "a b\$".
    const bool quote = body.empty() || std::any_of(body.begin(), body.end(), Reserved);
    if (!quote) {
      out += body;
      continue;
    }
    out += '"';
    for (char c : body) {
      if (c == '"' || c == '`' || c == '$' || c == '\\') out += '\\';
      out += c;
    }
    out += '"';
  }
  return out;
}

// Applied to a whole Exec line, this doubles the backslashes that quoting added: "b\$" is stored
// as "b\\$", and Unescape restores it.
std::string EscapeDesktopValue(std::string_view value) {
  std::string out;
  for (char c : value) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\t': out += "\\t"; break;
      case '\r': out += "\\r"; break;
      default: out += c;
    }
  }
  return out;
}
