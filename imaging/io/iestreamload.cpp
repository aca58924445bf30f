#include "imaging/io/iestreamload.h"

#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <span>

#include "imaging/core/iestreams.h"
#include "imaging/io/ieformatrow.h"
#include "platform/classes/streams.h"

namespace {


using TTest = std::function<bool(TStream&)>;

std::mutex& TestsLock() {
  static std::mutex m;
  return m;
}
std::map<int32_t, TTest>& InstalledTests() {
  static std::map<int32_t, TTest> t;
  return t;
}

TTest InstalledTestOf(int32_t fileType) {
  std::lock_guard lock(TestsLock());
  auto it = InstalledTests().find(fileType);
  return it != InstalledTests().end() ? it->second : TTest();
}

// The row's test at the sniff's start: its installed content test, else its
// signature; none, no match.
bool RowMatches(const TIESniffContext& c, const TIEFormatRow& row) {
  if (row.MinSize > 0 && c.Size <= row.MinSize) return false;
  if (TTest test = InstalledTestOf(row.Id)) {
    c.Stream.SetPosition(c.Start);
    return test(c.Stream);
  }
  if (!row.Signature) return false;
  c.Stream.SetPosition(c.Start);
  return row.Signature(c);
}

bool HeaderMatches(const TIESniffContext& c, const TIEFormatRow& row) {
  if (!row.StreamHeader || c.Size <= 12) return false;
  c.Stream.SetPosition(c.Start);
  return IECheckLibraryStreamHeader(c.Stream, row.StreamHeader) == ieshValid;
}

// The program's registered formats, in registry order: the first whose test
// answers true, else 0.
int32_t RegisteredMatch(const TIESniffContext& c) {
  for (int32_t i = 0; i < IEFileFormatCount(); ++i) {
    TIEFileFormatInfo* e = IEFileFormatAt(i);
    if (!e || !e->ContentTest) continue;
    c.Stream.SetPosition(c.Start);
    if (e->ContentTest(c.Stream, e->FileType) && e->FileType != 0) return e->FileType;
  }
  return 0;
}

// The sniff in the order of the format table (ieformattable.cpp): the rows'
// library headers and signatures in table order, then the scans, the
// program's formats and the guesses.
int32_t Sniff(const TIESniffContext& c, std::span<const TIEFormatRow> rows) {
  for (const TIEFormatRow& row : rows)
    if (HeaderMatches(c, row) || (row.Strength == isnMagic && RowMatches(c, row))) return row.Id;
  for (const TIEFormatRow& row : rows)
    if (row.Strength == isnScan && RowMatches(c, row)) return row.Id;
  if (const int32_t id = RegisteredMatch(c)) return id;
  for (const TIEFormatRow& row : rows)
    if (row.Strength == isnGuess && RowMatches(c, row)) return row.Id;
  return 0;
}

}  // namespace

TIEStreamHeaderState IECheckLibraryStreamHeader(TStream& stream, std::string_view tag, int32_t* length) {
  int64_t p = 0;
  try {
    p = stream.Position();
    uint8_t b[12];
    int32_t n = stream.Read(b, 12);
    int64_t size = stream.Size();
    stream.SetPosition(p);
    if (n != 12) return ieshNone;
    size_t textLen = 0;
    while (textLen < 5 && b[textLen] != 0) ++textLen;
    if (std::string_view(reinterpret_cast<const char*>(b), textLen) != tag) return ieshNone;
    int32_t len = int32_t(uint32_t(b[8]) | uint32_t(b[9]) << 8 | uint32_t(b[10]) << 16 | uint32_t(b[11]) << 24);
    // A length that points outside the stream would send the caller's position
    // before the data or past the end; such a header is not trusted.
    if (len < 0 || p + 12 + int64_t(len) > size) return ieshBadLength;
    if (length) *length = len;
    return ieshValid;
  } catch (...) {
    try {
      stream.SetPosition(p);
    } catch (...) {
    }
    return ieshNone;
  }
}

void IEWriteLibraryStreamHeader(TStream& stream, std::string_view tag, int32_t length) {
  uint8_t b[12] = {};
  std::memcpy(b, tag.data(), std::min<size_t>(tag.size(), 4));
  for (int i = 0; i < 4; ++i) b[8 + i] = uint8_t(uint32_t(length) >> (8 * i));
  stream.WriteBuffer(b, 12);
}

bool IsAVIStream(TStream& stream) {
  int64_t p = 0;
  try {
    p = stream.Position();
    bool r = IEStreamStartsWith(stream, p, "RIFF", 4) && IEStreamStartsWith(stream, p + 8, "AVI ", 4);
    stream.SetPosition(p);
    return r;
  } catch (...) {
    return false;
  }
}

void IESetContentTest(int32_t fileType, std::function<bool(TStream&)> test) {
  std::lock_guard lock(TestsLock());
  if (test)
    InstalledTests()[fileType] = std::move(test);
  else
    InstalledTests().erase(fileType);
}

bool IEContentTestInstalled(int32_t fileType) {
  std::lock_guard lock(TestsLock());
  return InstalledTests().count(fileType) != 0;
}

// First match wins, in the format table's order: distinctive signatures come
// first and weak tests last, so formats whose tests overlap (TIFF and camera
// raw, GIF and the library headers, a JPEG marker inside another format's
// first bytes) are told apart by that order alone; it is part of the file
// formats' contract.
int32_t IEDetectStreamFormat(TStream& stream) {
  const std::span<const TIEFormatRow> rows = IEFormatRows();
  int64_t start = 0;
  try {
    start = stream.Position();
  } catch (...) {
    return 0;
  }
  int32_t result = 0;
  try {
    result = Sniff(TIESniffContext{stream, start, stream.Size()}, rows);
  } catch (...) {
  }
  try {
    stream.SetPosition(start);
  } catch (...) {
  }
  return result;
}

int32_t IEDetectFileFormat(const std::string& fileName, bool checkExtension) {
  if (fileName.empty()) return 0;
  std::error_code ec;
  if (!std::filesystem::is_regular_file(std::filesystem::path(fileName), ec)) return 0;
  // Asked outside the try: an unbound table is the program's fault, not the file's.
  IEFormatRows();
  int32_t result = 0;
  try {
    TIEWideFileStream f(fileName, fmOpenRead | fmShareDenyWrite);
    result = IEDetectStreamFormat(f);
  } catch (...) {
    result = 0;
  }
  std::string ext = std::filesystem::path(fileName).extension().string();
  TIEFileFormatInfo* e = IEFileFormatFindByExt(ext);
  if (e && e->FileType == ioRAW && result == ioTIFF) return ioRAW;
  if (e && !e->IsBuiltIn) return e->FileType;
  if (checkExtension && result != 0) {
    if (!e)
      result = 0;
    else if (result == ioICO || result == ioCUR)
      result = e->FileType;
    else if (e->FileType != result)
      result = 0;
  }
  return result;
}

int32_t IEStreamPeek(TStream& s, int64_t at, uint8_t* buf, int32_t n) {
  try {
    s.SetPosition(at);
    return s.Read(buf, n);
  } catch (...) {
    return 0;
  }
}

bool IEStreamStartsWith(TStream& s, int64_t at, const void* magic, int32_t n) {
  uint8_t buf[16];
  if (n > int32_t(sizeof buf)) return false;
  return IEStreamPeek(s, at, buf, n) == n && std::memcmp(buf, magic, size_t(n)) == 0;
}
