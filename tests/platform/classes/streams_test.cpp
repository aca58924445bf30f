/*
 * Tests the stream classes and WriteFileAtomically against real memory, files, pipes and folders.
 * Behaviour common to the read/write streams is written once as parameterised tests and run over
 * four kinds of stream; separate tests then cover what is particular to memory, string, file and
 * handle streams. Most tests write through a stream, move its position and compare the bytes read
 * back. File tests work in a temporary folder of their own, and those that change the umask, a
 * resource limit or a signal handler put it back before they end.
 */
#include "platform/classes/streams.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/rtl/exceptions.h"
#include "tests/support/testsupport.h"

namespace fs = std::filesystem;
using testsupport::ReadFileBytes;
using testsupport::TempDir;
using testsupport::WriteFileBytes;

namespace {

// Rewinds first, so the result does not depend on where the caller left the stream, and leaves the
// position at the end. ReadBuffer raises on a short read, so a Size that promises too much is not
// hidden.
std::string ReadAll(TStream& s) {
  s.SetPosition(0);
  std::string out(size_t(s.Size()), '\0');
  s.ReadBuffer(out.data(), int64_t(out.size()));
  return out;
}

// The i / 251 term stops the bytes from repeating every 256: byte 0 is 0 but byte 256 is (1792 +
// 1) & 0xFF = 1. A block copied to the wrong place or copied twice therefore shows up in a
// comparison.
std::string Pattern(size_t n) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) s[i] = char((i * 7 + i / 251) & 0xFF);
  return s;
}

// ---- Behaviour every read/write stream shares, run over each kind -------------------------------

struct StreamKind {
  // Becomes the suffix of the test's name, so it must be unique and made of characters that
  // GoogleTest accepts there.
  const char* name;
  // Returns a new, empty stream. The folder is passed to every kind, though only the file stream
  // puts anything in it.
  std::function<std::unique_ptr<TStream>(const TempDir&)> make;
};

// GoogleTest finds this by argument-dependent lookup and prints the name in place of the raw bytes
// of the struct.
void PrintTo(const StreamKind& k, std::ostream* os) { *os << k.name; }

class AnyStream : public ::testing::TestWithParam<StreamKind> {
protected:
  // Must stay declared before s: the initialiser of s uses it, and members are destroyed in
  // reverse order, so the stream goes before the folder that holds its file.
  TempDir dir;
  std::unique_ptr<TStream> s = GetParam().make(dir);
};

const StreamKind kKinds[] = {
    {"Memory", [](const TempDir&) { return std::make_unique<TMemoryStream>(); }},
    {"Bytes", [](const TempDir&) { return std::make_unique<TBytesStream>(); }},
    {"String", [](const TempDir&) { return std::make_unique<TStringStream>(); }},
    {"File", [](const TempDir& d) { return std::make_unique<TFileStream>((d / "f.bin").string(), fmCreate); }},
};

INSTANTIATE_TEST_SUITE_P(Kinds, AnyStream, ::testing::ValuesIn(kKinds),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_P(AnyStream, WriteSeekReadRoundTrip) {
  s->WriteBuffer("hello world", 11);
  EXPECT_EQ(s->Position(), 11);
  EXPECT_EQ(s->Size(), 11);
  // The offset counts from the end: 11 - 5 = 6, the start of "world".
  EXPECT_EQ(s->Seek(-5, soEnd), 6);
  char buf[16] = {};
  // Asks for 16 with only 5 left. Read returns the short count instead of raising, and the
  // position ends at 11, from which the next seek goes back to 0.
  EXPECT_EQ(s->Read(buf, 16), 5);
  EXPECT_EQ(std::string(buf, 5), "world");
  EXPECT_EQ(s->Seek(-11, soCurrent), 0);
  // Writing inside existing data overwrites it, so the length stays 11.
  s->WriteBuffer("J", 1);
  EXPECT_EQ(ReadAll(*s), "Jello world");
}

TEST_P(AnyStream, ZeroLengthAndEndOfStreamReads) {
  // The 'x' bytes are markers: none of the calls below may touch the buffer, which the last check
  // confirms for the first byte.
  char buf[4] = {'x', 'x', 'x', 'x'};
  EXPECT_EQ(s->Read(buf, 0), 0);  // empty stream
  s->WriteBuffer("abc", 3);
  EXPECT_EQ(s->Read(buf, 4), 0);  // at the end
  s->SetPosition(1);
  EXPECT_EQ(s->Read(buf, 0), 0);
  EXPECT_EQ(s->Position(), 1);
  EXPECT_NO_THROW(s->ReadBuffer(buf, 0));
  // A negative count is treated like zero and does not raise.
  EXPECT_EQ(s->Read(buf, -1), 0);
  EXPECT_EQ(s->Write(buf, 0), 0);
  EXPECT_EQ(s->Size(), 3);
  EXPECT_EQ(buf[0], 'x');
}

TEST_P(AnyStream, ReadBufferPastEndRaisesReadError) {
  s->WriteBuffer("abcdef", 6);
  s->SetPosition(2);
  char buf[8];
  try {
    // From position 2 only 4 of the 6 bytes remain, so a request for 5 can't be met. ReadBuffer
    // demands the full count where Read would return 4.
    s->ReadBuffer(buf, 5);
    FAIL() << "no exception";
  } catch (const EReadError& e) {
    EXPECT_EQ(e.Message(), "Stream read error");
  }
}

TEST_P(AnyStream, SeekPastEndThenWriteFillsZeros) {
  s->WriteBuffer("ab", 2);
  EXPECT_EQ(s->Seek(10, soBeginning), 10);
  EXPECT_EQ(s->Size(), 2);  // seeking alone does not grow
  // The write at 10 makes the size 11 and must define the gap too: bytes 2 to 9, eight of them,
  // become zero.
  s->WriteBuffer("Z", 1);
  EXPECT_EQ(ReadAll(*s), std::string("ab") + std::string(8, '\0') + "Z");
}

TEST_P(AnyStream, CopyFromZeroCopiesWholeSourceFromStart) {
  TStringStream src("0123456789");
  src.SetPosition(6);
  // A count of 0 means the whole source. It is rewound from 6 first, so 10 bytes are copied and
  // not the 4 that remained.
  EXPECT_EQ(s->CopyFrom(src, 0), 10);
  EXPECT_EQ(ReadAll(*s), "0123456789");
  EXPECT_EQ(src.Position(), 10);
}

// ---- Memory streams ---------------------------------------------------------------------------

TEST(MemoryStream, StaleBytesInsideCapacityAreZeroedWhenTheGapIsWritten) {
  TMemoryStream m;
  const std::string ff(100, '\xFF');
  m.WriteBuffer(ff.data(), 100);
  m.SetSize(10);  // capacity keeps the 0xFF bytes beyond the new end
  m.SetPosition(50);
  // The gap from 10 to 49 lies in memory that still holds 0xFF. Clearing only newly allocated
  // memory would let those 40 old bytes show through.
  m.WriteBuffer("!", 1);
  EXPECT_EQ(ReadAll(m), std::string(10, '\xFF') + std::string(40, '\0') + "!");
}

TEST(MemoryStream, SetSizeGrowsWithZerosAndClampsPosition) {
  TMemoryStream m;
  m.WriteBuffer("abcdef", 6);
  EXPECT_EQ(m.Position(), 6);
  // The position was 6, beyond the new size, so it is pulled back to 3.
  m.SetSize(3);
  EXPECT_EQ(m.Position(), 3);
  m.SetPosition(1);
  m.SetSize(5);
  EXPECT_EQ(m.Position(), 1);  // a position inside the new size stays
  // The length is given because the two zero bytes would otherwise end the literal at "abc".
  EXPECT_EQ(ReadAll(m), std::string("abc\0\0", 5));
}

TEST(MemoryStream, PositionsAreSixtyFourBit) {
  TMemoryStream m;
  m.WriteBuffer("xy", 2);
  // 5 GiB does not fit in 32 bits, so a position cut down anywhere on the way would come back as a
  // different number.
  const int64_t fiveGiB = int64_t(5) << 30;
  EXPECT_EQ(m.Seek(fiveGiB, soBeginning), fiveGiB);
  EXPECT_EQ(m.Position(), fiveGiB);
  EXPECT_EQ(m.Size(), 2);
  char c;
  EXPECT_EQ(m.Read(&c, 1), 0);
  EXPECT_EQ(m.Seek(fiveGiB, soCurrent), 2 * fiveGiB);
  // Seek returns the negative position it computed rather than refusing it.
  EXPECT_EQ(m.Seek(-fiveGiB, soEnd), 2 - fiveGiB);
}

TEST(MemoryStream, NegativePositionMovesNothing) {
  TMemoryStream m;
  m.WriteBuffer("abc", 3);
  // The position is now -1. Read and Write must transfer nothing there, and the stream has to work
  // again once ReadAll sets a valid position.
  m.Seek(-1, soBeginning);
  char c = 'q';
  EXPECT_EQ(m.Read(&c, 1), 0);
  EXPECT_EQ(m.Write("z", 1), 0);
  EXPECT_EQ(c, 'q');
  EXPECT_EQ(ReadAll(m), "abc");
}

TEST(MemoryStream, CapacityGrowsInEightKiBSteps) {
  TMemoryStream m;
  struct Case {
    int64_t size;
    int64_t capacity;
  };
  // Capacity is the size rounded up to a multiple of 8192: 8193 needs two blocks, 16384, and
  // 100000 needs thirteen, 106496. Size 0 needs none. The last case leaves the stream empty for
  // the writes that follow.
  for (const Case c : {Case{1, 8192}, Case{8192, 8192}, Case{8193, 16384}, Case{100000, 106496}, Case{0, 0}}) {
    m.SetSize(c.size);
    EXPECT_EQ(m.Capacity(), c.capacity) << "size " << c.size;
    EXPECT_EQ(m.Size(), c.size);
  }
  // Writing one byte at a time keeps capacity block-aligned and ahead of the size.
  for (int i = 0; i < 50000; ++i) m.WriteBuffer("x", 1);
  EXPECT_EQ(m.Capacity() % 8192, 0);
  EXPECT_GE(m.Capacity(), 50000);
  m.Clear();
  EXPECT_EQ(m.Capacity(), 0);
  EXPECT_EQ(m.Size(), 0);
  EXPECT_EQ(m.Memory(), nullptr);
}

TEST(MemoryStream, LoadAndSaveFileRoundTrip) {
  TempDir dir;
  // 70000 is not a multiple of 8192, so the last block is only partly filled and a size rounded to
  // blocks would be noticed.
  const std::string data = Pattern(70000);
  WriteFileBytes(dir / "in.bin", data);
  TMemoryStream m;
  m.LoadFromFile((dir / "in.bin").string());
  EXPECT_EQ(m.Size(), int64_t(data.size()));
  EXPECT_EQ(m.Position(), 0);
  EXPECT_EQ(std::memcmp(m.Memory(), data.data(), data.size()), 0);
  m.SaveToFile((dir / "out.bin").string());
  EXPECT_EQ(ReadFileBytes(dir / "out.bin"), data);
}

TEST(MemoryStream, LoadFromStreamTakesEverythingAndReplacesOldContents) {
  TStringStream src("new contents");
  src.SetPosition(4);
  TMemoryStream m;
  m.WriteBuffer("old old old old old", 19);
  // The source stands at 4 but is read from its start. The old 19 bytes are longer than the new
  // 12, so any left over would show at the end.
  m.LoadFromStream(src);
  EXPECT_EQ(ReadAll(m), "new contents");
  TStringStream dst;
  // ReadAll left m at its end, yet the whole contents are saved: SaveToStream does not start from
  // the current position.
  m.SaveToStream(dst);
  EXPECT_EQ(dst.DataString(), "new contents");
}

TEST(BytesStream, KeepsItsBytesInTheVector) {
  TBytesStream b(std::vector<uint8_t>{1, 2, 3, 4});
  EXPECT_EQ(b.Size(), 4);
  EXPECT_EQ(b.Position(), 0);
  uint8_t got[4];
  b.ReadBuffer(got, 4);
  EXPECT_EQ(got[3], 4);
  // The read left the position at 4, so these two bytes are appended and the stream has to grow
  // its vector.
  b.WriteBuffer("\x05\x06", 2);
  // The vector may be longer than the data because it also holds spare capacity. That is why only
  // its first 6 bytes are compared below.
  ASSERT_GE(b.Bytes().size(), 6u);
  EXPECT_EQ(b.Memory(), b.Bytes().data());
  EXPECT_EQ(std::vector<uint8_t>(b.Bytes().begin(), b.Bytes().begin() + 6), (std::vector<uint8_t>{1, 2, 3, 4, 5, 6}));
}

TEST(StringStream, ReadAndWriteStrings) {
  // The embedded zero byte checks that strings are handled by length and not as C strings.
  TStringStream s(std::string("ab\0cd", 5));
  EXPECT_EQ(s.DataString(), std::string("ab\0cd", 5));
  EXPECT_EQ(s.ReadString(2), "ab");
  EXPECT_EQ(s.ReadString(100), std::string("\0cd", 3));  // only what remains
  EXPECT_EQ(s.ReadString(1), "");
  s.SetPosition(1);
  // Four characters written from position 1 replace all that follows the "a", so the length is
  // still 5.
  s.WriteString("XYZW");
  EXPECT_EQ(s.DataString(), "aXYZW");
  EXPECT_EQ(s.Position(), 5);
}

// ---- CopyFrom ---------------------------------------------------------------------------------

TEST(CopyFrom, CountCopiesFromCurrentPositionAcrossManyChunks) {
  const std::string data = Pattern(300000);
  TStringStream src(data);
  src.SetPosition(1000);
  TMemoryStream dst;
  // Copying starts at the source's current position, so it ends at 1000 + 250000 = 251000 and
  // leaves the last 49000 bytes unread.
  EXPECT_EQ(dst.CopyFrom(src, 250000), 250000);
  EXPECT_EQ(ReadAll(dst), data.substr(1000, 250000));
  EXPECT_EQ(src.Position(), 251000);
}

TEST(CopyFrom, ShortSourceRaisesReadError) {
  TStringStream src("short");
  TMemoryStream dst;
  // The source has 5 bytes and 6 are asked for. A count other than 0 must be met in full.
  EXPECT_THROW(dst.CopyFrom(src, 6), EReadError);
}

// ---- File streams -----------------------------------------------------------------------------

TEST(FileStream, MissingFileNamesFileAndReason) {
  TempDir dir;
  const std::string name = (dir / "missing.bin").string();
  try {
    TFileStream f(name, fmOpenRead);
    FAIL() << "no exception";
  } catch (const EFOpenError& e) {
    // The message has a fixed part with the file name, followed by the system's text for the
    // error.
    EXPECT_EQ(e.Message(), "Cannot open file \"" + name + "\". No such file or directory");
  }
}

TEST(FileStream, OpenFailures) {
  TempDir dir;
  fs::create_directory(dir / "sub");
  WriteFileBytes(dir / "exists.bin", "data");
  struct Case {
    std::string name;
    uint16_t mode;
    // Also selects the first words of the expected message, "Cannot create file" or "Cannot open
    // file".
    bool create;  // EFCreateError rather than EFOpenError
    std::string reason;
  };
  const Case cases[] = {
      {(dir / "sub").string(), fmOpenRead, false, "Is a directory"},
      {(dir / "sub").string(), fmOpenReadWrite, false, "Is a directory"},
      {(dir / "sub").string(), fmCreate, true, "Is a directory"},
      {(dir / "nodir" / "x.bin").string(), fmCreate, true, "No such file or directory"},
      {(dir / "new.bin").string(), 3, false, "Invalid argument"},
      {(dir / "exists.bin").string(), 3 | fmShareDenyNone, false, "Invalid argument"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name + " mode " + std::to_string(c.mode));
    // Built from the row, so each case checks the exception type, the file name and the reason
    // together.
    const std::string expected =
        std::string(c.create ? "Cannot create file \"" : "Cannot open file \"") + c.name + "\". " + c.reason;
    try {
      TFileStream f(c.name, c.mode);
      ADD_FAILURE() << "no exception";
    } catch (const EFCreateError& e) {
      EXPECT_TRUE(c.create);
      EXPECT_EQ(e.Message(), expected);
    } catch (const EFOpenError& e) {
      EXPECT_FALSE(c.create);
      EXPECT_EQ(e.Message(), expected);
    }
  }
  // The invalid access mode touched nothing.
  EXPECT_FALSE(fs::exists(dir / "new.bin"));
  EXPECT_EQ(ReadFileBytes(dir / "exists.bin"), "data");
}

// A FIFO named like a picture, a link to it, a socket and a device open nothing and
// wait for nothing, in every mode: each is refused at once with the reason,
// and the FIFO stays a FIFO. Run under a watchdog: a FIFO without a writer
// used to block the open for ever.
TEST(FileStream, APipeOrDeviceIsRefusedWithoutWaiting) {
  // Opening a FIFO can block inside the system call, where the test could not interrupt itself. A
  // separate process with a limit turns a hang into a failure.
  testsupport::InFreshProcessWithin(60, [] {
    TempDir dir;
    const fs::path fifo = dir / "a.jpg";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    fs::create_symlink(fifo, dir / "link.jpg");
    const fs::path socket = dir / "b.png";
    ASSERT_TRUE(testsupport::MakeSocket(socket));
    const std::string reason = "It is not a regular file but a pipe, a socket or a device.";
    for (const std::string& name :
         {fifo.string(), (dir / "link.jpg").string(), socket.string(), std::string("/dev/null")}) {
      // The casts are needed because | on these small integer types yields int, while the loop
      // variable and the constructor's mode are 16 bits wide.
      for (const uint16_t mode : {uint16_t(fmOpenRead | fmShareDenyWrite), uint16_t(fmOpenWrite),
                                  uint16_t(fmOpenReadWrite), uint16_t(fmCreate)}) {
        SCOPED_TRACE(name + " mode " + std::to_string(mode));
        const bool create = mode == fmCreate;
        try {
          TFileStream f(name, mode);
          ADD_FAILURE() << "opened";
        } catch (const EFCreateError& e) {
          EXPECT_TRUE(create);
          EXPECT_EQ(e.Message(), "Cannot create file \"" + name + "\". " + reason);
        } catch (const EFOpenError& e) {
          EXPECT_FALSE(create);
          EXPECT_EQ(e.Message(), "Cannot open file \"" + name + "\". " + reason);
        }
      }
    }
    EXPECT_TRUE(fs::is_fifo(fifo));
  });
}

TEST(FileStream, CreateTruncatesExistingFile) {
  TempDir dir;
  const auto path = dir / "t.bin";
  WriteFileBytes(path, Pattern(1000));
  {
    // The old 1000 bytes are gone as soon as the stream is open, before anything is written. The
    // inner scope closes the file before its bytes are read back.
    TFileStream f(path.string(), fmCreate);
    EXPECT_EQ(f.Size(), 0);
    f.WriteBuffer("new", 3);
  }
  EXPECT_EQ(ReadFileBytes(path), "new");
  // Only the owner's bits are compared, since those for group and others depend on the umask in
  // force.
  EXPECT_EQ(fs::status(path).permissions() & fs::perms::owner_all, fs::perms::owner_read | fs::perms::owner_write);
}

TEST(FileStream, AccessModesLimitTransfers) {
  TempDir dir;
  const auto path = (dir / "m.bin").string();
  WriteFileBytes(path, "abcdef");
  struct Case {
    uint16_t mode;
    bool canRead, canWrite;
  };
  // The share flags are combined with the access mode and must not change which transfers are
  // allowed.
  for (const Case c : {Case{fmOpenRead | fmShareDenyWrite, true, false}, Case{fmOpenWrite | fmShareExclusive, false, true},
                       Case{fmOpenReadWrite | fmShareDenyNone, true, true}}) {
    SCOPED_TRACE(c.mode);
    TFileStream f(path, c.mode);
    EXPECT_EQ(f.FileName(), path);
    EXPECT_EQ(f.Size(), 6);
    char buf[2];
    EXPECT_EQ(f.Read(buf, 2), c.canRead ? 2 : 0);  // a failed read reports 0, never -1
    // A successful read moved the position to 2. Going back to 0 makes each write hit the first
    // byte, so the file ends as "Abcdef" after both writable modes.
    f.SetPosition(0);
    EXPECT_EQ(f.Write("A", 1), c.canWrite ? 1 : 0);
    if (!c.canWrite) {
      // Write reports the failure as a count of 0, whereas WriteBuffer turns an incomplete write
      // into an exception.
      EXPECT_THROW(f.WriteBuffer("A", 1), EWriteError);
    }
  }
  EXPECT_EQ(ReadFileBytes(path), "Abcdef");
}

TEST(FileStream, SixtyFourBitOffsetsAndSetSize) {
  TempDir dir;
  const auto path = (dir / "big.bin").string();
  const int64_t fiveGiB = int64_t(5) << 30;
  {
    TFileStream f(path, fmCreate);
    EXPECT_EQ(f.Seek(fiveGiB, soBeginning), fiveGiB);
    f.WriteBuffer("!", 1);  // sparse: no 5 GiB of real blocks
    EXPECT_EQ(f.Size(), fiveGiB + 1);
    EXPECT_EQ(f.Position(), fiveGiB + 1);
    // Truncating moves the position back from 5 GiB + 1 to the new end, as the memory stream does.
    f.SetSize(3);
    EXPECT_EQ(f.Position(), 3);
    EXPECT_EQ(f.Size(), 3);
  }
  EXPECT_EQ(fs::file_size(path), 3u);
}

TEST(HandleStream, FailedCallsNeverReportNegativeCounts) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  // The streams wrap descriptors that the test opened and closes by hand. fds[1] is the write end
  // of a pipe and fds[0] the read end.
  THandleStream writeEnd(fds[1]);
  THandleStream readEnd(fds[0]);
  char buf[8];
  EXPECT_EQ(writeEnd.Read(buf, 8), 0);     // EBADF on a write-only end
  EXPECT_EQ(readEnd.Write("x", 1), 0);     // and the other way round
  // Seek does report failure as -1, unlike Read and Write, which report 0.
  EXPECT_EQ(readEnd.Seek(0, soCurrent), -1);  // pipes cannot seek
  EXPECT_EQ(writeEnd.Write("abc", 3), 3);
  ::close(fds[1]);
  // Asks for 8 bytes with 3 in the pipe. With the write end closed, a read that kept waiting for
  // the rest would meet the end of data and not block.
  EXPECT_EQ(readEnd.Read(buf, 8), 3);  // end of data after the writer closed
  ::close(fds[0]);
  // The number no longer refers to an open descriptor. Nothing may be opened between the close and
  // this read, or the system could hand the same number out again.
  THandleStream closed(fds[0]);
  EXPECT_EQ(closed.Read(buf, 8), 0);
}

// ---- WriteFileAtomically ----------------------------------------------------------------------

std::vector<std::string> FolderEntries(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  // Folder iteration has no fixed order, so the names are sorted to make them comparable with a
  // written list.
  std::sort(names.begin(), names.end());
  return names;
}

TEST(WriteFileAtomically, ReplacesContentsAndKeepsPermissions) {
  TempDir dir;
  const auto path = dir / "a.ini";
  WriteFileBytes(path, "old contents that are longer");
  // Group read without access for others differs from what the usual umask gives a new file, so
  // permissions that were not carried over would be noticed.
  fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  const std::string data = "new";
  WriteFileAtomically(path.string(), data.data(), data.size());
  EXPECT_EQ(ReadFileBytes(path), "new");
  EXPECT_EQ(fs::status(path).permissions(), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  // The target must be the only entry: the temporary file used for the replacement may not stay
  // behind.
  EXPECT_EQ(FolderEntries(dir.Path()), std::vector<std::string>{"a.ini"});
}

TEST(WriteFileAtomically, CreatesNewFileWithUmaskPermissions) {
  TempDir dir;
  const auto path = dir / "n.bin";
  // The umask belongs to the whole process, so it is restored right after the call. A known value
  // makes the result predictable: 0666 without 022 is 0644.
  const mode_t mask = ::umask(022);
  WriteFileAtomically(path.string(), "xyz", 3);
  ::umask(mask);
  EXPECT_EQ(ReadFileBytes(path), "xyz");
  EXPECT_EQ(fs::status(path).permissions(), fs::perms(0644));
}

TEST(WriteFileAtomically, WritesThroughSymbolicLinks) {
  TempDir dir;
  WriteFileBytes(dir / "real.txt", "old");
  fs::create_symlink("real.txt", dir / "link.txt");
  // The replacement has to happen at the link's target. Renaming the new file onto the link itself
  // would leave a regular file there and "old" in real.txt.
  WriteFileAtomically((dir / "link.txt").string(), "new", 3);
  EXPECT_TRUE(fs::is_symlink(dir / "link.txt"));
  EXPECT_EQ(ReadFileBytes(dir / "real.txt"), "new");
}

TEST(WriteFileAtomically, FailuresLeaveNoTraceAndRaise) {
  TempDir dir;
  fs::create_directory(dir / "sub");
  WriteFileBytes(dir / "sub" / "keep.txt", "kept");
  // Three targets that can't be written: one in a folder that does not exist, one that is itself a
  // folder, and an empty name. The listings below prove that no temporary file was left in either
  // place.
  EXPECT_THROW(WriteFileAtomically((dir / "missing" / "x.txt").string(), "d", 1), EFCreateError);
  EXPECT_THROW(WriteFileAtomically((dir / "sub").string(), "d", 1), EFCreateError);
  EXPECT_THROW(WriteFileAtomically("", "d", 1), EFCreateError);
  EXPECT_EQ(FolderEntries(dir.Path()), std::vector<std::string>{"sub"});
  EXPECT_EQ(FolderEntries(dir / "sub"), std::vector<std::string>{"keep.txt"});
}

// A file-size limit makes the write itself fail after the temporary file exists, even for root.
TEST(WriteFileAtomically, WriteFailureKeepsOldContents) {
  TempDir dir;
  const auto path = dir / "cfg.ini";
  WriteFileBytes(path, "old");
  const std::string big = Pattern(100000);
  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  // By default SIGXFSZ ends the process when the limit is passed. Ignored, it lets the write fail
  // with an error the code can report.
  auto oldHandler = ::signal(SIGXFSZ, SIG_IGN);
  rlimit small = saved;
  // Only the soft limit is lowered, because an ordinary process can raise it again up to the hard
  // limit but can't raise the hard limit. The 100000 bytes to be written are far beyond 4096.
  small.rlim_cur = 4096;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  // Recorded here and checked after the limit and the handler are back, so that a failed check
  // can't leave them changed for later tests.
  bool raised = false;
  try {
    WriteFileAtomically(path.string(), big.data(), big.size());
  } catch (const EWriteError& e) {
    raised = true;
    EXPECT_NE(e.Message().find("File too large"), std::string::npos) << e.Message();
  }
  ::setrlimit(RLIMIT_FSIZE, &saved);
  ::signal(SIGXFSZ, oldHandler);
  EXPECT_TRUE(raised);
  // The failed write went to the temporary file, so the target was never opened for truncation and
  // keeps its contents.
  EXPECT_EQ(ReadFileBytes(path), "old");
  EXPECT_EQ(FolderEntries(dir.Path()), std::vector<std::string>{"cfg.ini"});
}

TEST(WriteFileAtomically, UnwritableFolderKeepsOldContents) {
  if (::geteuid() == 0) GTEST_SKIP() << "root writes into read-only folders";
  TempDir dir;
  fs::create_directory(dir / "ro");
  WriteFileBytes(dir / "ro" / "f.txt", "old");
  // The file itself stays writable; it is the folder that admits no new entry, so creating the
  // temporary file fails and EFCreateError is raised.
  fs::permissions(dir / "ro", fs::perms::owner_read | fs::perms::owner_exec);
  EXPECT_THROW(WriteFileAtomically((dir / "ro" / "f.txt").string(), "new", 3), EFCreateError);
  // Write access is given back before the checks, since the temporary folder can't be emptied
  // without it.
  fs::permissions(dir / "ro", fs::perms::owner_all);
  EXPECT_EQ(ReadFileBytes(dir / "ro" / "f.txt"), "old");
  EXPECT_EQ(FolderEntries(dir / "ro"), std::vector<std::string>{"f.txt"});
}

}  // namespace
