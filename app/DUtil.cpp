/*
 * Gives the viewer its small shared helpers, most of which stand alone: folders, numbers, text,
 * debug output, timing and the recycle bin. The functions that go through text by character decode
 * UTF-8 one code point at a time and copy what they keep byte for byte. The debug and confirmation
 * handlers each have a lock of their own; they are copied under it and called after it is
 * released. Timing uses one start value for the whole program, so measurements cannot be nested,
 * and SpeedMeasureStart must come before the first SpeedMeasureStop. TClippedStream leaves the
 * window's bookkeeping to its base class and adds the moving of the source.
 */
#include "app/DUtil.h"

#include <algorithm>
#include <cstdio>
#include <mutex>

#include "app/DImports.h"
#include "platform/shell/trash.h"
#include "platform/shell/shell.h"
#include "platform/rtl/sysutils.h"
#include "platform/rtl/text.h"

int32_t GetDriveTypeOfPath(const std::string& path) {
  const int32_t type = DriveTypeOfPath(path);
  // A value outside the known range is reported as DRIVE_UNKNOWN, so callers meet no other
  // numbers.
  return type >= DRIVE_NO_ROOT_DIR && type <= DRIVE_RAMDISK ? type : DRIVE_UNKNOWN;
}

namespace {

// The folder behind a special-folder id, without a trailing delimiter; empty when this platform has none.
std::string SpecialFolderOf(int32_t id) {
  switch (id) {
    case CSIDL_APPDATA: return XdgConfigHome();
    case CSIDL_LOCAL_APPDATA: return XdgDataHome();
    case CSIDL_PROFILE: return UserHomeDir();
    case CSIDL_DESKTOP: return UserHomeDir() + "/Desktop";
    case CSIDL_PERSONAL: return UserHomeDir() + "/Documents";
    case CSIDL_MYPICTURES: return UserHomeDir() + "/Pictures";
    default: return {};
  }
}

}  // namespace

std::string GetSpecialFolderPath(int32_t folderId, bool create) {
  // The flags are masked off for the lookup only: 0x801A, which is CSIDL_APPDATA with
  // CSIDL_FLAG_CREATE, looks up 0x001A.
  const std::string dir = SpecialFolderOf(folderId & ~(CSIDL_FLAG_CREATE | CSIDL_FLAG_DONT_VERIFY));
  // Only an absolute path is accepted, since a relative one would depend on the current directory.
  if (!dir.empty() && dir[0] == '/') {
    // CSIDL_FLAG_DONT_VERIFY returns the path without looking at the disk, and so wins when both
    // flags are set.
    if ((folderId & CSIDL_FLAG_DONT_VERIFY) || DirectoryExists(dir)) return IncludeTrailingPathDelimiter(dir);
    if ((folderId & CSIDL_FLAG_CREATE) && ForceDirectories(dir)) return IncludeTrailingPathDelimiter(dir);
  }
  // The second try turns create into the flag. It passes false for create, so it goes one level
  // deep at most.
  if (create && !(folderId & (CSIDL_FLAG_CREATE | CSIDL_FLAG_DONT_VERIFY)))
    return GetSpecialFolderPath(folderId | CSIDL_FLAG_CREATE, false);
  return {};
}

std::string GetAppDataDir() { return GetSpecialFolderPath(CSIDL_APPDATA, true); }

std::string GetApplicationDir() { return ExtractFilePath(ExecutablePath()); }

bool IsNumber(const std::string& text) {
  if (text.empty() || text == "-" || text == "+" || text == "$") return false;
  const char first = text[0];
  if (first != '$' && first != '+' && first != '-' && !(first >= '0' && first <= '9')) return false;
  for (size_t i = 1; i < text.size(); ++i) {
    const char c = text[i];
    const bool dec = c >= '0' && c <= '9';
    const bool hex = dec || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
    // The first character chooses the digits allowed after it: "$1F" passes, "1F" and "$-1" do
    // not. Length is not limited, so a number accepted here may still be too large for an integer
    // type.
    if (first == '$' ? !hex : !dec) return false;
  }
  return true;
}

namespace {

// The zero of every block of ten decimal digits (Unicode general category Nd).
constexpr char32_t kDigitZeros[] = {
    0x0660,  0x06F0,  0x07C0,  0x0966,  0x09E6,  0x0A66,  0x0AE6,  0x0B66,  0x0BE6,  0x0C66,  0x0CE6,
    0x0D66,  0x0DE6,  0x0E50,  0x0ED0,  0x0F20,  0x1040,  0x1090,  0x17E0,  0x1810,  0x1946,  0x19D0,
    0x1A80,  0x1A90,  0x1B50,  0x1BB0,  0x1C40,  0x1C50,  0xA620,  0xA8D0,  0xA900,  0xA9D0,  0xA9F0,
    0xAA50,  0xABF0,  0xFF10,  0x104A0, 0x10D30, 0x11066, 0x110F0, 0x11136, 0x111D0, 0x112F0, 0x11450,
    0x114D0, 0x11650, 0x116C0, 0x11730, 0x118E0, 0x11950, 0x11C50, 0x11D50, 0x11DA0, 0x16A60, 0x16AC0,
    0x16B50, 0x1D7CE, 0x1D7D8, 0x1D7E2, 0x1D7EC, 0x1D7F6, 0x1E140, 0x1E2F0, 0x1E950, 0x1FBF0,
};

// The ASCII digit of c, or 0 when c is no digit.
char DigitOf(char32_t c) {
  // The ten digits of a block follow each other in order, so the distance from its zero is the
  // value: U+0665 - U+0660 = 5 gives '5'.
  for (char32_t zero : kDigitZeros)
    if (c >= zero && c < zero + 10) return char('0' + (c - zero));
  // Superscript 1, 2 and 3 lie apart from the others, so they and the superscript zero are matched
  // singly before the two runs below.
  switch (c) {
    case 0x2070: return '0';
    case 0x00B9: return '1';
    case 0x00B2: return '2';
    case 0x00B3: return '3';
    default: break;
  }
  if (c >= 0x2074 && c <= 0x2079) return char('4' + (c - 0x2074));
  if (c >= 0x2080 && c <= 0x2089) return char('0' + (c - 0x2080));
  return 0;
}

}  // namespace

std::string FoldDigits(const std::string& text) {
  std::string out;
  size_t pos = 0;
  while (pos < text.size()) {
    const size_t start = pos;
    const char32_t c = Utf8NextCodePoint(text, pos);
    if (c == 0x206E || c == 0x206F) continue;  // national and nominal digit shapes
    // ASCII digits are not in the table, so they get 0 here and are copied as they are, like any
    // other character.
    if (const char d = DigitOf(c)) out += d;
    else out.append(text, start, pos - start);
  }
  return out;
}

std::string FloatValueToStr(double value) { return FloatToStr(value); }

std::string FloatToStrTrimmed(int32_t precision, int32_t digits, bool trim, double value) {
  std::string s = FloatToStrF(value, ffNumber, precision, digits);
  // Only a fraction is trimmed: without decimals (digits 0) or in exponent
  // form ("1E10") a trailing zero belongs to the number itself.
  if (!trim || digits <= 0 || s.find_first_of("Ee") != std::string::npos) return s;
  const char decimal = FormatSettings().DecimalSeparator;
  // At most digits + 1 characters go, the decimals and their separator, which protects the zeros
  // before it: with digits 2, "100.00" loses three characters and stays "100", while "12.50" stops
  // at the 5.
  for (int32_t n = 0; n <= digits && !s.empty(); ++n) {
    const char c = s.back();
    if (c != '0' && c != '.' && c != ',' && c != decimal) break;
    s.pop_back();
  }
  return s;
}

// high is widened before the shift, because shifting a 32-bit value by 32 is undefined. A high of
// 1 and a low of 0 give 4294967296; a high with its top bit set gives a negative result.
int64_t MakeInt64(uint32_t low, uint32_t high) { return int64_t(uint64_t(high) << 32 | low); }

int32_t IndexOfStrInArray(const std::string& text, std::span<const std::string> array) {
  for (size_t i = 0; i < array.size(); ++i)
    if (AnsiSameText(text, array[i])) return int32_t(i);
  return -1;
}

bool MatchStrInArray(const std::string& text, std::span<const std::string> array) {
  return IndexOfStrInArray(text, array) != -1;
}

std::string RectToStr(const TRect& r) {
  return Format("%d, %d, %d, %d", r.Left, r.Top, r.Right, r.Bottom);
}

void SwapIntegers(int32_t& a, int32_t& b) { std::swap(a, b); }

std::string RemoveChars(const std::string& text, const std::string& chars) {
  // Matching whole code points matters: two different characters can share a byte in UTF-8, and
  // dropping single bytes would damage the one that should stay.
  const std::u32string drop = Utf8ToUtf32(chars);
  std::string out;
  size_t pos = 0;
  while (pos < text.size()) {
    const size_t start = pos;
    const char32_t c = Utf8NextCodePoint(text, pos);
    if (drop.find(c) == std::u32string::npos) out.append(text, start, pos - start);
  }
  return out;
}

std::string AsSentence(std::string text) {
  while (!text.empty() && (text.back() == ' ' || text.back() == '\n')) text.pop_back();
  // Text that was only blanks is empty by now and stays empty. Other punctuation does not count as
  // an end, so "failed:" becomes "failed:.".
  if (!text.empty() && text.back() != '.' && text.back() != '!' && text.back() != '?') text += '.';
  return text;
}

std::string ReadableFileName(const std::string& fileName) {
  std::string out;
  size_t pos = 0;
  while (pos < fileName.size()) {
    const size_t start = pos;
    // The symbols start at U+2400 in the order of the control codes, so a tab (0x09) shows as
    // U+2409. 0x7F lies outside that run, and 0x80 to 0x9F have no symbols there, so these share
    // U+FFFD with malformed bytes. Different names can thus look the same.
    const char32_t c = Utf8NextCodePoint(fileName, pos);
    // A malformed sequence decodes as U+FFFD, one per maximal invalid prefix.
    if (c < 0x20)
      out += CodePointToUtf8(0x2400 + c);
    else if (c == 0x7F)
      out += CodePointToUtf8(0x2421);
    else if (c == 0xFFFD || (c >= 0x80 && c < 0xA0))
      out += CodePointToUtf8(0xFFFD);
    else
      out.append(fileName, start, pos - start);
  }
  return out;
}

namespace {

std::mutex gDebugLock;
TDebugOutputHandler gDebugHandler;

std::mutex gConfirmLock;
TRecycleConfirmHandler gConfirmHandler;

uint32_t gSpeedMeasureStart = 0;

}  // namespace

TDebugOutputHandler SetDebugOutputHandler(TDebugOutputHandler handler) {
  std::lock_guard<std::mutex> guard(gDebugLock);
  // After the swap the parameter holds the previous handler, which the caller can set again later.
  std::swap(gDebugHandler, handler);
  return handler;
}

void DebugOutput(const std::string& text) {
  TDebugOutputHandler handler;
  {
    // The handler runs on a copy, without the lock, so it may log or set a handler itself; with
    // the lock held that would lock the mutex twice. A call already under way can still reach the
    // old handler after it was replaced.
    std::lock_guard<std::mutex> guard(gDebugLock);
    handler = gDebugHandler;
  }
  if (handler) {
    handler(text);
    return;
  }
  // Like the platform's debug string: nobody sees it unless a debugger listens.
  if (IsDebuggerPresent()) std::fprintf(stderr, "%s\n", text.c_str());
}

void DebugLog(const std::string& text) { DebugOutput(text); }

bool IsGermanUILanguage() {
  // The platform's own texts follow the same rule (PlatformSpeaksGerman).
  return IsGermanLanguageId(DImports::GetUserDefaultUILanguage());
}

void SpeedMeasureStart() { gSpeedMeasureStart = GetTickCount(); }

uint32_t SpeedMeasureStop(const std::string& name) {
  const uint32_t now = GetTickCount();
  // Unsigned subtraction stays right across one wrap: from 0xFFFFFFF0 to 0x10 is 0x20, or 32 ms.
  const uint32_t elapsed = now - gSpeedMeasureStart;  // wraps like the 32-bit timer
  DebugLog(name.empty() ? "SpeedMeasure: " + UIntToStr(elapsed)
                        : "SpeedMeasure (" + name + ") " + UIntToStr(elapsed));
  // now was read before the line was logged, so the time logging takes counts towards the next
  // measurement.
  gSpeedMeasureStart = now;
  return elapsed;
}

void NoOperation() {}

TRecycleConfirmHandler SetRecycleConfirmHandler(TRecycleConfirmHandler handler) {
  std::lock_guard<std::mutex> guard(gConfirmLock);
  std::swap(gConfirmHandler, handler);
  return handler;
}

bool DeleteFileToRecycleBin(void* /*window*/, const std::string& path, bool noConfirmation, bool /*silent*/,
                            std::string* why) {
  if (why) why->clear();
  // A missing file ends here, before anyone is asked, and leaves why empty.
  if (!FileExists(path)) return false;
  if (!noConfirmation) {
    TRecycleConfirmHandler confirm;
    {
      // The lock is not held during the question, which may wait long for an answer and would
      // block SetRecycleConfirmHandler meanwhile.
      std::lock_guard<std::mutex> guard(gConfirmLock);
      confirm = gConfirmHandler;
    }
    // Without a handler the move goes ahead, even when noConfirmation is false.
    if (confirm && !confirm(path)) return false;
  }
  return MoveToTrash(path, nullptr, why);
}

// The base class is given the window's end, not its size: start 100 and size 50 give 150. The size
// is held between 0 and what fits above start, so the sum cannot overflow and a negative size
// gives an empty window.
TClippedStream::TClippedStream(TStream& source, int64_t start, int64_t size)
    : TIEStreamPart(
          source, start,
          std::max<int64_t>(start, 0) + std::clamp<int64_t>(size, 0, INT64_MAX - std::max<int64_t>(start, 0))) {}

int64_t TClippedStream::Seek(int64_t offset, TSeekOrigin origin) {
  // The base class works out the position within the window first; the source is then moved to the
  // matching absolute place. With Start() 100, seeking to 20 moves the source to 120 and returns
  // 20.
  const int64_t at = TIEStreamPart::Seek(offset, origin);
  return Source().Seek(Start() + at, soBeginning) - Start();
}
