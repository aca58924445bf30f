/*
 * Checks the stream classes and stream helpers: buffered reading and writing, files, memory
 * blocks, a window on another stream, a counting stream, bulk copies and length-prefixed text.
 * Sources hold known bytes, so a result is compared with the matching slice, while a recording
 * stream shows how many calls reached the stream below and how large they were. A buffered stream
 * works through a stream that it refers to, so that one must outlive it. Seeking from the end
 * differs by class: the buffered reader and the counting stream take a positive offset back from
 * the end, the stream part takes a negative one.
 */
#include "imaging/core/iestreams.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "imaging/core/iezlib.h"
#include "platform/rtl/sysutils.h"
#include "tests/support/streamtestutil.h"
#include "tests/support/testsupport.h"

using imgtest::Fill;
using imgtest::Pattern;
using imgtest::ReadAll;
using imgtest::TRecordingStream;

namespace {

// The byte starts at 0, so a failed read returns a fixed value. EXPECT is needed here because
// ASSERT cannot be used in a function that returns a value.
uint8_t ReadByte(TStream& s) {
  uint8_t b = 0;
  EXPECT_EQ(s.Read(&b, 1), 1);
  return b;
}

}  // namespace

// ---- TIEBufferedReadStream ------------------------------------------------------------------

TEST(BufferedReadStream, RelativeStreamCountsFromTheSourcePosition) {
  const std::string data = Pattern(5000);
  TMemoryStream src;
  Fill(src, data);
  src.SetPosition(1000);
  // The third argument makes the source's current position, 1000, the zero point, so 4000 of the
  // 5000 bytes remain visible.
  TIEBufferedReadStream s(src, 64, true);
  EXPECT_EQ(s.Position(), 0);
  EXPECT_EQ(s.Size(), 4000);
  EXPECT_EQ(ReadByte(s), uint8_t(data[1000]));
  // One byte has been read, so the position goes from 1 to 101, which is source byte 1000 + 101.
  s.Seek(100, soCurrent);
  EXPECT_EQ(ReadByte(s), uint8_t(data[1101]));
  EXPECT_EQ(s.Seek(0, soBeginning), 0);
  EXPECT_EQ(ReadByte(s), uint8_t(data[1000]));
}

TEST(BufferedReadStream, SeeksAreClampedAndSetTheEndFlag) {
  const std::string data = Pattern(100);
  struct Case {
    int64_t start;
    int64_t offset;
    TSeekOrigin origin;
    int64_t position;
    bool end;
  };
  const Case cases[] = {
      {0, 4, soEnd, 96, false},          // a positive offset counts back from the end
      {0, -4, soEnd, 100, true},         // past the end: clamped
      {0, 0, soEnd, 100, true},          // exactly at the end
      {0, -5, soBeginning, 0, false},    // before the start: clamped
      {0, 200, soBeginning, 100, true},  // beyond the end
      {0, 99, soBeginning, 99, false},   // the last byte is not the end
      {50, 10, soCurrent, 60, false},
      {50, -60, soCurrent, 0, false},
      {50, 10, TSeekOrigin(7), 50, false},  // an unknown origin keeps the position
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "start " << c.start << " offset " << c.offset << " origin " << int(c.origin));
    TMemoryStream src;
    Fill(src, data);
    TIEBufferedReadStream s(src, 16);
    s.Seek(c.start, soBeginning);
    EXPECT_EQ(s.Seek(c.offset, c.origin), c.position);
    EXPECT_EQ(s.EndOfStream(), c.end);
    // At position 100 there is no byte left to compare. Elsewhere a read proves that the data
    // moved with the reported position.
    if (c.position < 100) {
      EXPECT_EQ(ReadByte(s), uint8_t(data[size_t(c.position)]));
    }
  }
}

TEST(BufferedReadStream, ReadIsCutAtTheEnd) {
  const std::string data = Pattern(20);
  struct Case {
    int32_t ask;
    int32_t got;
    bool end;
  };
  // Three bytes remain from 17. The end flag is set when a read comes up short, not when it takes
  // exactly the last byte. A seek to the same place does set it.
  for (const Case& c : {Case{10, 3, true}, Case{3, 3, false}, Case{1, 1, false}, Case{0, 0, false}}) {
    TMemoryStream src;
    Fill(src, data);
    TIEBufferedReadStream s(src, 8);
    s.Seek(17, soBeginning);
    char buf[16] = {};
    EXPECT_EQ(s.Read(buf, c.ask), c.got) << c.ask;
    EXPECT_EQ(s.EndOfStream(), c.end) << c.ask;
    EXPECT_EQ(std::string(buf, size_t(c.got)), data.substr(17, size_t(c.got)));
  }
  TMemoryStream src;
  Fill(src, data);
  TIEBufferedReadStream s(src, 8);
  s.Seek(0, soEnd);
  char b;
  EXPECT_EQ(s.Read(&b, 1), 0);
  EXPECT_TRUE(s.EndOfStream());
}

TEST(BufferedReadStream, ReadsAcrossManyBuffersMatchTheSource) {
  const std::string data = Pattern(10007);
  TMemoryStream src;
  Fill(src, data);
  TIEBufferedReadStream s(src, 64);
  std::string out;
  // The sizes sit around the 64-byte buffer: just below, equal, just above and several times
  // larger. One round asks for 834 bytes, so twelve rounds ask for 10008 and the last read of 7
  // gets 6.
  const int32_t sizes[] = {1, 63, 64, 65, 1, 1, 500, 3, 129, 7};
  for (size_t i = 0; out.size() < data.size(); ++i) {
    std::string buf(size_t(sizes[i % std::size(sizes)]), '\0');
    const int32_t n = s.Read(buf.data(), int32_t(buf.size()));
    // Without this stop, a read that returned 0 would loop forever.
    ASSERT_GT(n, 0);
    out.append(buf.data(), size_t(n));
  }
  EXPECT_EQ(out, data);
}

TEST(BufferedReadStream, OneByteAtTheBufferBoundaryRefillsFirst) {
  const std::string data = Pattern(100);
  TRecordingStream src;
  Fill(src, data);
  TIEBufferedReadStream s(src, 8);
  char buf[8];
  ASSERT_EQ(s.Read(buf, 8), 8);
  const size_t fills = src.reads.size();
  EXPECT_EQ(ReadByte(s), uint8_t(data[8]));
  // The buffer is spent after 8 bytes, and the next byte must cost exactly one more read of the
  // source.
  EXPECT_EQ(src.reads.size(), fills + 1);
}

TEST(BufferedReadStream, SeeksInsideTheBufferDoNotTouchTheSource) {
  const std::string data = Pattern(100);
  TRecordingStream src;
  Fill(src, data);
  TIEBufferedReadStream s(src, 16);
  // The buffer holds bytes 0 to 15, so the seeks to 10, 7 and 15 are all answered from it.
  s.Seek(10, soBeginning);
  const size_t fills = src.reads.size();
  s.Seek(-3, soCurrent);
  EXPECT_EQ(ReadByte(s), uint8_t(data[7]));
  s.Seek(15, soBeginning);
  EXPECT_EQ(ReadByte(s), uint8_t(data[15]));
  EXPECT_EQ(src.reads.size(), fills);
  // The first byte after the buffered window reloads the buffer from there.
  s.Seek(16, soBeginning);
  // The reload happens in the seek itself, before any byte is asked for. The source then stands at
  // 32, past the 16 bytes just loaded.
  EXPECT_EQ(src.reads.size(), fills + 1);
  EXPECT_EQ(src.Position(), 16 + 16);
  EXPECT_EQ(ReadByte(s), uint8_t(data[16]));
}

// A decoder asks for large blocks: each goes to the source as one read, not
// as one read per buffer, and the buffer serves the small reads after it.
TEST(BufferedReadStream, AReadOfABufferOrMoreGoesToTheSourceInOneCall) {
  const std::string data = Pattern(10000);
  TRecordingStream src;
  Fill(src, data);
  TIEBufferedReadStream s(src, 64);
  char small[10];
  ASSERT_EQ(s.Read(small, 10), 10);
  std::string big(5000, '\0');
  // The buffer's 54 bytes first, then the rest straight from the source.
  const size_t before = src.reads.size();
  // The first read left 64 - 10 = 54 bytes in the buffer. The other 4946 must arrive as a single
  // source read.
  ASSERT_EQ(s.Read(big.data(), 5000), 5000);
  EXPECT_EQ(big, data.substr(10, 5000));
  EXPECT_EQ(src.reads.size(), before + 1);
  EXPECT_EQ(src.reads.back(), 5000 - 54);
  EXPECT_EQ(s.Position(), 5010);
  EXPECT_EQ(ReadByte(s), uint8_t(data[5010]));
  // After the byte at 5010 the position is 5011, so this goes back to 5000, a byte that was passed
  // straight to the caller. The stream has to load it again instead of serving old buffer
  // contents.
  s.Seek(-11, soCurrent);
  EXPECT_EQ(ReadByte(s), uint8_t(data[5000]));
  std::string tail(6000, '\0');
  // 4999 bytes remain from 5001, so the read is short and sets the end flag.
  EXPECT_EQ(s.Read(tail.data(), 6000), 10000 - 5001);
  EXPECT_TRUE(s.EndOfStream());
  EXPECT_EQ(tail.substr(0, 10000 - 5001), data.substr(5001));
}

TEST(BufferedReadStream, WriteRaises) {
  TMemoryStream src;
  TIEBufferedReadStream s(src, 16);
  try {
    s.Write("x", 1);
    FAIL() << "no exception";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "TIEBufferedReadStream cannot write!");
  }
}

TEST(BufferedReadStream, AnEmptyBufferSizeStillReads) {
  const std::string data = Pattern(50);
  for (int32_t size : {0, -5}) {
    TMemoryStream src;
    Fill(src, data);
    // A size of zero or less must not leave the stream with a buffer that can never be filled,
    // which would make reads return nothing.
    TIEBufferedReadStream s(src, size);
    EXPECT_EQ(ReadAll(s, 7), data) << size;
  }
}

TEST(BufferedReadStream, ASourceThatShrankHandsOutNoStaleBytes) {
  const std::string data = Pattern(100);
  TMemoryStream src;
  Fill(src, data);
  TIEBufferedReadStream s(src, 16);
  // The source shrinks after the stream was built on 100 bytes. Reads must go by what the source
  // delivers now: 20 bytes, then nothing at 30.
  src.SetSize(20);
  char buf[50];
  EXPECT_EQ(s.Read(buf, 50), 20);
  EXPECT_TRUE(s.EndOfStream());
  EXPECT_EQ(std::string(buf, 20), data.substr(0, 20));
  s.Seek(30, soBeginning);
  EXPECT_EQ(s.Read(buf, 1), 0);
}

// ---- TIEBufferedWriteStream -----------------------------------------------------------------

TEST(BufferedWriteStream, FlushesExactlyAtTheBufferSize) {
  const std::string data = Pattern(8192 * 2 + 100);
  TRecordingStream dst;
  {
    TIEBufferedWriteStream s(dst, 8192);
    // One byte short of the buffer size, nothing has gone out. The write that fills the buffer
    // sends it at once, without waiting for another.
    for (size_t i = 0; i < 8191; ++i) ASSERT_EQ(s.Write(&data[i], 1), 1);
    EXPECT_TRUE(dst.writes.empty());
    EXPECT_EQ(s.Write(&data[8191], 1), 1);
    EXPECT_EQ(dst.writes, std::vector<int32_t>({8192}));
    // A block larger than the buffer still reaches the destination in buffer-sized pieces.
    EXPECT_EQ(s.Write(&data[8192], 8192 + 100), 8192 + 100);
    // Of the 8292 bytes, one full piece goes out and 100 stay buffered. They follow when the
    // stream is destroyed at the end of the block.
    EXPECT_EQ(dst.writes, std::vector<int32_t>({8192, 8192}));
  }
  EXPECT_EQ(dst.writes, std::vector<int32_t>({8192, 8192, 100}));
  EXPECT_EQ(dst.Bytes(), data);
}

TEST(BufferedWriteStream, SeekFlushesAndMovesTheDestination) {
  // Declared before the buffered stream, so it is destroyed after it and still exists for the
  // final flush.
  TRecordingStream dst;
  TIEBufferedWriteStream s(dst, 64);
  s.Write("abcdef", 6);
  // Asking for the position is enough to send the six buffered bytes on, well before the 64-byte
  // buffer is full.
  EXPECT_EQ(s.Position(), 6);
  EXPECT_EQ(dst.Bytes(), "abcdef");
  s.Seek(2, soBeginning);
  s.Write("XY", 2);
  // The seek moved the destination to 2, so the flushed bytes overwrite c and d and leave the rest
  // alone.
  s.Flush();
  EXPECT_EQ(dst.Bytes(), "abXYef");
  EXPECT_EQ(s.Write("z", 0), 0);
  EXPECT_EQ(s.Write("z", -3), 0);
}

TEST(BufferedWriteStream, ReadRaisesAndARefusedBlockIsReported) {
  TMemoryStream dst;
  TIEBufferedWriteStream s(dst, 16);
  char b;
  try {
    s.Read(&b, 1);
    FAIL() << "no exception";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "TIEBufferedWriteStream cannot read!");
  }
  char block[4] = {};
  TIEMemStream full(block, 4);  // takes no bytes
  TIEBufferedWriteStream w(full, 4);
  // This fits in the buffer and succeeds. The refusal shows at the flush, so a caller that must
  // know its data arrived has to flush.
  w.Write("ab", 2);
  EXPECT_THROW(w.Flush(), EWriteError);
  // Four bytes fill the buffer whether or not the earlier two are still in it, so this write has
  // to flush and fails too.
  EXPECT_THROW(w.Write("abcd", 4), EWriteError);
}

// ---- TIEWideFileStream ----------------------------------------------------------------------

TEST(WideFileStream, CreatesReadsAndWrites) {
  testsupport::TempDir dir;
  // The name holds a UTF-8 letter outside ASCII and a space, to show that both reach the file
  // system intact.
  const std::string name = (dir / "Bild \xC3\xA4.bin").string();
  {
    // Each block closes its file before the next open, so the bytes are on file and no share mode
    // stands in the way.
    TIEWideFileStream f(name, fmCreate);
    f.WriteBuffer("hello", 5);
  }
  {
    TIEWideFileStream f(name, fmOpenReadWrite | fmShareDenyWrite);
    f.Seek(0, soEnd);
    f.WriteBuffer("!", 1);
  }
  TIEWideFileStream f(name, fmOpenRead | fmShareDenyNone);
  EXPECT_EQ(f.Size(), 6);
  EXPECT_EQ(ReadAll(f), "hello!");
}

TEST(WideFileStream, InvalidModesOpenNothing) {
  testsupport::TempDir dir;
  // A folder that does not exist: any attempt to open would fail with "No such file".
  const std::string name = (dir / "missing" / "x.bin").string();
  // 3 is not one of the open modes 0 to 2. The others have a valid open mode in the low digit but
  // a share mode above fmShareDenyNone, 0x40.
  for (uint16_t mode : {uint16_t(3), uint16_t(0x50), uint16_t(0x71), uint16_t(0xF2)}) {
    try {
      TIEWideFileStream f(name, mode);
      FAIL() << "no exception for mode " << mode;
    } catch (const EFOpenError& e) {
      // EINVAL instead of ENOENT shows that the mode is rejected before the path is tried.
      EXPECT_EQ(e.Message(), "Cannot open file \"" + name + "\". " + SysErrorMessage(EINVAL)) << mode;
    }
  }
}

TEST(WideFileStream, FailuresNameTheFile) {
  testsupport::TempDir dir;
  const std::string missing = (dir / "none.jpg").string();
  try {
    TIEWideFileStream f(missing, fmOpenRead | fmShareDenyWrite);
    FAIL();
  } catch (const EFOpenError& e) {
    EXPECT_EQ(e.Message(), "Cannot open file \"" + missing + "\". " + SysErrorMessage(ENOENT));
  }
  // On POSIX systems a folder can be opened for reading, so the refusal has to come from the
  // class.
  EXPECT_THROW(TIEWideFileStream(dir.Path().string(), fmOpenRead), EFOpenError);
  const std::string uncreatable = (dir / "no" / "such" / "dir.jpg").string();
  try {
    TIEWideFileStream f(uncreatable, fmCreate);
    FAIL();
  } catch (const EFCreateError& e) {
    // The exception type follows the mode: fmCreate raises EFCreateError, opening an existing file
    // raises EFOpenError.
    EXPECT_EQ(e.Message(), "Cannot create file \"" + uncreatable + "\". " + SysErrorMessage(ENOENT));
  }
}

// ---- IECopyStreamData -----------------------------------------------------------------------

TEST(CopyStreamData, CountsAndPositions) {
  const std::string data = Pattern(1000);
  // The source is placed at start before the copy, and from is the offset of the first byte
  // expected in the destination. They differ for count 0, which rewinds.
  struct Case {
    int64_t start;
    int64_t count;
    int64_t copied;
    size_t from;
  };
  const Case cases[] = {
      {500, 0, 1000, 0},     // 0: the whole source from its start
      {900, 500, 100, 900},  // more than remains: what remains
      {10, 20, 20, 10},     {10, -5, 0, 10}, {1000, 7, 0, 1000},
  };
  for (const Case& c : cases) {
    TMemoryStream src, dst;
    Fill(src, data);
    src.SetPosition(c.start);
    EXPECT_EQ(IECopyStreamData(dst, src, c.count), c.copied) << c.start << " " << c.count;
    EXPECT_EQ(std::string(static_cast<const char*>(dst.Memory()), size_t(dst.Size())),
              data.substr(c.from, size_t(c.copied)));
  }
}

TEST(CopyStreamData, LargeCopiesGoInBoundedChunks) {
  const std::string data = Pattern(500000);
  TMemoryStream src;
  Fill(src, data);
  TRecordingStream dst;
  EXPECT_EQ(IECopyStreamData(dst, src, 0), 500000);
  EXPECT_EQ(dst.Bytes(), data);
  for (int32_t w : dst.writes) EXPECT_LE(w, 0x2FFFF);
  // With at most 196607 bytes a chunk, two full chunks make 393214 and a third carries the
  // remaining 106786.
  EXPECT_EQ(dst.writes.size(), 3u);
}

TEST(CopyStreamData, DeflateSourcesAreTakenAtTheirWord) {
  const std::string data = Pattern(70000);
  TMemoryStream packed;
  {
    // Destroying the compressor at the end of the block completes the packed data, so it must
    // happen before anything is read back.
    TZCompressionStream z(packed, 2);
    z.WriteBuffer(data.data(), int64_t(data.size()));
  }
  packed.SetPosition(0);
  {
    TZDecompressionStream z(packed);
    TMemoryStream dst;
    EXPECT_EQ(IECopyStreamData(dst, z, 1000), 1000);
    // The second copy goes on where the first stopped, so the two together give the original
    // bytes.
    EXPECT_EQ(IECopyStreamData(dst, z, int64_t(data.size()) - 1000), int64_t(data.size()) - 1000);
    EXPECT_EQ(std::string(static_cast<const char*>(dst.Memory()), size_t(dst.Size())), data);
  }
  packed.SetPosition(0);
  TZDecompressionStream z(packed);
  TMemoryStream dst;
  // For a plain source a count that is too large is cut to what remains. From a deflate stream one
  // byte too many raises an error instead.
  EXPECT_THROW(IECopyStreamData(dst, z, int64_t(data.size()) + 1), EReadError);
}

// ---- TIEMemStream ---------------------------------------------------------------------------

TEST(MemStream, ReadsTheCallersBlockAndNeverChangesIt) {
  char block[10];
  std::memcpy(block, "0123456789", 10);
  TIEMemStream s(block, 10);
  char buf[16];
  EXPECT_EQ(s.Read(buf, 4), 4);
  EXPECT_EQ(s.Seek(8, soBeginning), 8);
  EXPECT_EQ(s.Read(buf, 16), 2);
  EXPECT_EQ(std::string(buf, 2), "89");
  EXPECT_EQ(s.Read(buf, 16), 0);
  // Back to the start, so that there is room in the block and the refused write cannot be blamed
  // on its end.
  s.SetPosition(0);
  EXPECT_EQ(s.Write("abc", 3), 0);
  // Write reports 0 bytes taken, and WriteBuffer turns that into an exception.
  EXPECT_THROW(s.WriteBuffer("abc", 3), EWriteError);
  s.SetSize(0);
  EXPECT_EQ(s.Size(), 10);
  s.SetSize(100);
  EXPECT_EQ(s.Size(), 10);
  EXPECT_EQ(std::string(block, 10), "0123456789");
  // Without a block the given size is ignored, so no read can go through the null pointer.
  TIEMemStream none(nullptr, 50);
  EXPECT_EQ(none.Size(), 0);
  EXPECT_EQ(none.Read(buf, 1), 0);
}

// ---- TIEStreamPart --------------------------------------------------------------------------

TEST(StreamPart, ReadsAndSeeksOnlyWithinItsBytes) {
  const char* text = "0123456789";
  TIEMemStream source(text, 10);
  // The end is exclusive: bytes 3 to 6, four in all.
  TIEStreamPart part(source, 3, 7);
  char buf[16];
  EXPECT_EQ(part.Size(), 4);
  EXPECT_EQ(part.Read(buf, 16), 4);
  EXPECT_EQ(std::string(buf, 4), "3456");
  EXPECT_EQ(part.Read(buf, 1), 0);
  // Seeks stop at the part's ends, from any origin and past any overflow.
  struct Case {
    int64_t offset;
    TSeekOrigin origin;
    int64_t to;
    const char* next;  // what the part reads from there
  } const cases[] = {
      {1, soBeginning, 1, "456"},
      {-5, soBeginning, 0, "3456"},
      {9, soBeginning, 4, ""},
      {-1, soEnd, 3, "6"},
      {2, soEnd, 4, ""},
      {-9, soEnd, 0, "3456"},
      {INT64_MAX, soCurrent, 4, ""},
      {INT64_MIN, soCurrent, 0, "3456"},
  };
  for (const Case& c : cases) {
    // Starting from 2 makes INT64_MAX from the current position exceed the 64-bit range. The sum
    // has to be limited without overflowing.
    part.Seek(2, soBeginning);
    EXPECT_EQ(part.Seek(c.offset, c.origin), c.to) << c.offset;
    const int32_t got = part.Read(buf, 16);
    EXPECT_EQ(std::string(buf, size_t(std::max(got, 0))), c.next) << c.offset;
  }
  // The source is moved before each read, wherever others left it.
  part.SetPosition(1);
  source.SetPosition(9);
  // Part position 1 is source byte 3 + 1, even though the source was left at 9.
  EXPECT_EQ(ReadByte(part), '4');
  EXPECT_EQ(part.Write("x", 1), 0);
  EXPECT_EQ(part.Read(buf, -1), 0);
  // A part that ends before it starts, or starts before the source, holds what lies between.
  TIEStreamPart none(source, 6, 2), early(source, -4, 2);
  EXPECT_EQ(none.Size(), 0);
  EXPECT_EQ(none.Read(buf, 4), 0);
  // The four places before the source are dropped, not shifted: 0 to 2 remains, which is the text
  // 01.
  EXPECT_EQ(early.Size(), 2);
  EXPECT_EQ(early.Read(buf, 4), 2);
  EXPECT_EQ(std::string(buf, 2), "01");
  // A part reaching past its source gives what the source has.
  TIEStreamPart tail(source, 8, 20);
  EXPECT_EQ(tail.Read(buf, 16), 2);
  EXPECT_EQ(std::string(buf, 2), "89");
}

// ---- TNulStream -----------------------------------------------------------------------------

TEST(NulStream, CountsWithoutStoring) {
  TNulStream s;
  // Null is allowed because the bytes are counted and not looked at.
  EXPECT_EQ(s.Write(nullptr, 10), 10);
  EXPECT_EQ(s.Seek(4, soBeginning), 4);
  EXPECT_EQ(s.Write(nullptr, 2), 2);
  EXPECT_EQ(s.Position(), 6);
  // Writing 2 bytes at 4 ends at 6, inside the 10 already counted, so the size does not grow.
  EXPECT_EQ(s.Size(), 10);
  EXPECT_EQ(s.Seek(0, soEnd), 10);
  EXPECT_EQ(s.Seek(3, soEnd), 7);  // counts back from the end
  EXPECT_EQ(s.Seek(8, soCurrent), 15);
  EXPECT_EQ(s.Seek(0, soEnd), 15);  // a seek forward grows the size
  EXPECT_EQ(s.Read(nullptr, 5), 5);
  // Reading counts as well: five bytes from 15 move the position to 20 and the size with it.
  EXPECT_EQ(s.Seek(0, soEnd), 20);
  EXPECT_EQ(s.Write(nullptr, -4), 0);
  // A writer measures its output through it.
  TNulStream m;
  m.WriteBuffer("abc", 3);
  m.WriteBuffer("defg", 4);
  EXPECT_EQ(m.Size(), 7);
}

// ---- Length-prefixed 8-bit text -------------------------------------------------------------

TEST(AnsiStringStream, WritesTheCodePageBytesBehindALength) {
  struct Case {
    std::string text;
    std::string bytes;
  };
  const Case cases[] = {
      {"", std::string(4, '\0')},
      {"Layer 1", std::string("\x07\0\0\0Layer 1", 11)},
      {"Caf\xC3\xA9", std::string("\x04\0\0\0Caf\xE9", 8)},  // é is one byte in Windows-1252
  };
  for (const Case& c : cases) {
    TRecordingStream s;
    WriteAnsiStringToStream(s, c.text);
    // The length is four bytes, low byte first, and counts code page bytes: the accented word has
    // 5 bytes in UTF-8 but is stored as 4.
    EXPECT_EQ(s.Bytes(), c.bytes);
    s.SetPosition(0);
    // The old content must be replaced, even when an empty string is read.
    std::string back = "junk";
    ReadAnsiStringFromStream(s, back);
    EXPECT_EQ(back, c.text);
    EXPECT_EQ(s.Position(), s.Size());
  }
}

TEST(AnsiStringStream, RefusesLengthsTheStreamCannotHold) {
  // The third literal is split because the hex escape would otherwise take in the letters a, b and
  // c as digits.
  const std::string cases[] = {
      std::string("\xFF\xFF\xFF\xFF", 4),  // negative
      std::string("\x06\0\0\0abc", 7),     // more than remains
      std::string("\xFF\xFF\xFF\x7F"
                  "abc",
                  7),            // absurd
      std::string("\x01\0", 2),  // the length itself is cut short
  };
  for (const std::string& bytes : cases) {
    TMemoryStream s;
    Fill(s, bytes);
    std::string text = "junk";
    EXPECT_THROW(ReadAnsiStringFromStream(s, text), EReadError);
    // The text is empty after a failure, so a caller that catches the exception sees neither the
    // old value nor part of a new one.
    EXPECT_EQ(text, "");
  }
}

TEST(AnsiStringStream, ReadsThroughADeflateStream) {
  TMemoryStream packed;
  {
    TZCompressionStream z(packed, 2);
    WriteAnsiStringToStream(z, "first");
    WriteAnsiStringToStream(z, std::string(100000, 'x'));
    // 0x2710 is 10000, low byte first.
    const char bogus[4] = {'\x10', '\x27', 0, 0};  // promises 10000 bytes, none follow
    z.WriteBuffer(bogus, 4);
  }
  packed.SetPosition(0);
  TZDecompressionStream z(packed);
  std::string text;
  ReadAnsiStringFromStream(z, text);
  EXPECT_EQ(text, "first");
  ReadAnsiStringFromStream(z, text);
  EXPECT_EQ(text, std::string(100000, 'x'));
  // The missing bytes come to light while unpacking, and the result is the same error as for a
  // plain stream.
  EXPECT_THROW(ReadAnsiStringFromStream(z, text), EReadError);
}
