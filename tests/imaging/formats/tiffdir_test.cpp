/*
 * Exercises the TIFF directory getters, the walk along the IFD chain, the stream content probes,
 * the page reader and the codec progress counter. Nearly all input is made in memory: a Builder
 * lays out entries and IFDs, SetFirstIFD ties one to the header, and StreamOf turns the bytes into
 * a stream; only the full-load test takes its input from a data file. Directory tests call the
 * parser directly, while reader tests go through Read, which reports the abort flag and the page
 * count separately because a read can end early without aborting. One test swaps the global LZW
 * decoder that a case in the page-field table relies on, so it has to put it back.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <functional>

#include "imaging/core/iebitmap.h"
#include "imaging/formats/tiffilt.h"
#include "imaging/io/ioparams.h"
#include "tests/imaging/formats/tiffbuilder.h"
#include "tests/support/testsupport.h"

using tiffbuild::Builder;
using tiffbuild::StreamOf;

namespace {

// Parses only page 0 and drops the page count. The returned directory keeps a raw pointer to the
// stream, so the stream must outlive it and every getter call made on it.
TTIFFDirectory FirstIFD(TStream& s, bool big) {
  TTIFFDirectory d;
  d.LittleEndian = !big;
  d.Stream = &s;
  int32_t pages;
  TIEBoundedReader in(s);
  uint32_t first = 0;
  // Bytes 4 to 7 of a TIFF header hold the offset of the first IFD, in the byte order of the file.
  in.ReadU32(4, big, first);
  TIFFReadIFD(0, first, d, pages);
  return d;
}

struct ReadResult {
  bool aborted = false;
  // Starts at -1, which no expectation uses, so a count of 0 in a test shows that the reader
  // really wrote it.
  int32_t pages = -1;
};

// Runs ReadTIFFStream from the stream's current position with an abort flag of its own, so one
// read cannot abort the next. The defaults ask for a preview without a bitmap, which is why most
// crafted files can do without any pixel data.
ReadResult Read(TStream& s, TIEMetaParams& p, bool preview = true, bool translate = false, bool thumb = false,
                bool exifData = false, TIEBitmap* bitmap = nullptr) {
  std::atomic<bool> aborting{false};
  TIECodecProgress progress;
  progress.Aborting = &aborting;
  ReadResult r;
  TIEMask* mask = nullptr;
  ReadTIFFStream(bitmap, s, r.pages, p, progress, preview, mask, translate, false, thumb, exifData);
  // Read only after the call returns: the reader signals failure through this flag, not through a
  // return value.
  r.aborted = aborting;
  return r;
}

}  // namespace

// Builds one IFD that holds each field type under small made-up tags, then reads it back in both
// byte orders. The expected values are the same for II and MM, so a getter that forgets to swap
// bytes fails in one of the two passes.
TEST(TIFFDirectory, GettersGiveTheSameValuesInBothByteOrders) {
  for (bool big : {false, true}) {
    SCOPED_TRACE(big ? "MM" : "II");
    Builder b(big);
    // The length is given explicitly because the text contains NUL bytes. The 8 bytes are four
    // UTF-16LE units: H, i, U+00E4 and a terminating NUL. They stay little-endian in the MM pass
    // too, since the field is stored as plain bytes.
    const std::string xp = std::string("H\0i\0\xE4\0\0\0", 8);
    // A TIFF entry has four bytes for its value. Two SHORTs fill them exactly, while three need
    // six bytes, so the entry holds an offset to them instead; tags 3 and 4 cover the two sides of
    // that limit.
    const uint32_t ifd = b.AddIFD({
        b.Bytes(1, 1, "\xAB"),                                // BYTE
        b.Short(2, {0x1234}),                                 // SHORT inline
        b.Short(3, {5, 6}),                                   // two SHORTs inline
        b.Short(4, {7, 8, 9}),                                // out of line
        b.Long(5, {0x12345678}),
        b.Long(6, {11, 12}),
        b.Bytes(7, 7, "\x03"),                                // UNDEFINED
        {8, 8, 1, b.U16(0xFFFE), false},                      // SSHORT -2
        b.Bytes(9, 6, "\xFD"),                                // SBYTE -3
        b.Rational(10, {{3, 4}, {5, 0}}),
        b.Rational(11, {{uint32_t(-1), 2}}, 10),              // SRATIONAL -1/2
        b.Ascii(12, "abc"),                                   // inline with its NUL
        b.Ascii(13, "a longer text"),
        b.Bytes(14, 1, xp),                                   // XP text, UTF-16LE
        b.Bytes(15, 1, std::string("A\0\0\0", 4)),            // one character inline
        b.Raw(16, 2, 2000000, 8),                             // a count beyond the file
    });
    b.SetFirstIFD(ifd);
    auto s = StreamOf(b.Bytes());
    const TTIFFDirectory d = FirstIFD(*s, big);
    ASSERT_EQ(d.EntryCount, 16);
    EXPECT_EQ(TIFFGetInteger(d, 1, -1), 0xAB);
    EXPECT_EQ(TIFFGetInteger(d, 2, -1), 0x1234);
    EXPECT_EQ(TIFFGetInteger(d, 5, -1), 0x12345678);
    EXPECT_EQ(TIFFGetInteger(d, 7, -1), 3);
    // Signed types must be sign-extended: 0xFFFE as 16 bits is -2, and 0xFD as 8 bits in the next
    // tag is -3. Read as unsigned they would give 65534 and 253.
    EXPECT_EQ(TIFFGetInteger(d, 8, 0), -2);
    EXPECT_EQ(TIFFGetInteger(d, 9, 0), -3);
    // An absent tag returns the caller's default, as does an index past the count: tag 3 has two
    // values, so index 2 gives -1 below.
    EXPECT_EQ(TIFFGetInteger(d, 99, -7), -7);
    EXPECT_EQ(TIFFGetIntegerAt(d, 3, 0, -1), 5);
    EXPECT_EQ(TIFFGetIntegerAt(d, 3, 1, -1), 6);
    EXPECT_EQ(TIFFGetIntegerAt(d, 3, 2, -1), -1);
    EXPECT_EQ(TIFFGetIntegerAt(d, 4, 2, -1), 9);
    EXPECT_EQ(TIFFGetIntegerAt(d, 6, 1, -1), 12);
    EXPECT_EQ(TIFFGetIntegerAt(d, 10, 0, -1), -1);  // not SHORT or LONG
    EXPECT_EQ(TIFFGetIntegerArray(d, 4), (std::vector<int32_t>{7, 8, 9}));
    EXPECT_EQ(TIFFGetIntegerArray(d, 3), (std::vector<int32_t>{5, 6}));
    EXPECT_EQ(TIFFGetIntegerArray(d, 6), (std::vector<int32_t>{11, 12}));
    EXPECT_TRUE(TIFFGetIntegerArray(d, 16).empty());
    EXPECT_DOUBLE_EQ(TIFFGetRational(d, 10, -1), 0.75);
    EXPECT_DOUBLE_EQ(TIFFGetRationalAt(d, 10, 1, -1), 5);  // a zero denominator counts as 1
    EXPECT_DOUBLE_EQ(TIFFGetRationalAt(d, 10, 2, -9), -9);
    // The numerator is stored as 0xFFFFFFFF and has to be taken as -1, giving -1/2; as an unsigned
    // number it would be about two thousand million.
    EXPECT_DOUBLE_EQ(TIFFGetRational(d, 11, 0), -0.5);
    // The ASCII count includes the final NUL, so "abc" is stored with four bytes. The flag decides
    // whether that NUL is stripped or kept in the result.
    EXPECT_EQ(TIFFGetString(d, 12, true), "abc");
    EXPECT_EQ(TIFFGetString(d, 12, false), std::string("abc\0", 4));
    EXPECT_EQ(TIFFGetString(d, 13, true), "a longer text");
    // The entry claims 2,000,000 bytes in a file far smaller than that. The result is empty, not a
    // shortened string, and the raw data getter below behaves the same way.
    EXPECT_EQ(TIFFGetString(d, 16, true), "");
    EXPECT_EQ(TIFFGetWideString(d, 14), "Hiä");
    EXPECT_EQ(TIFFGetWideString(d, 15), "A");
    // Raw data is measured in bytes, not values: three SHORTs make 6.
    EXPECT_EQ(TIFFGetRawData(d, 4).size(), 6u);
    EXPECT_TRUE(TIFFGetRawData(d, 16).empty());
  }
}

// Checks that the page count and the found flag are independent: the walk goes on counting after
// it has the requested page, and a looping or broken chain must still end with the right count.
TEST(TIFFDirectory, ChainWalkCountsPagesAndStops) {
  struct Case {
    const char* name;
    std::function<std::string(Builder&)> make;
    int32_t pageIndex;
    bool found;
    int32_t pages;
  };
  // Makes two one-entry IFDs and links them by shape: 0 is A to B to the end, 1 is A to itself, 2
  // is A to B and back to A, 3 is A to B and then an offset outside the file.
  auto chain = [](Builder& b, int shape) {
    const uint32_t a = b.AddIFD({b.Short(256, {1})});
    const uint32_t c = b.AddIFD({b.Short(256, {2})});
    b.SetFirstIFD(a);
    b.SetNext(a, 1, shape == 1 ? a : c);
    b.SetNext(c, 1, shape == 2 ? a : shape == 3 ? 999999 : 0);
    return b.Bytes();
  };
  // A loop counts each IFD once, so A -> B -> A gives 2 pages. Asking for page 5 of two finds
  // nothing but still reports 2, and an IFD without entries is not counted as a page at all.
  const std::vector<Case> cases = {
      {"two pages", [&](Builder& b) { return chain(b, 0); }, 1, true, 2},
      {"A -> A", [&](Builder& b) { return chain(b, 1); }, 0, true, 1},
      {"A -> B -> A", [&](Builder& b) { return chain(b, 2); }, 1, true, 2},
      {"B points past the end: it still counts", [&](Builder& b) { return chain(b, 3); }, 0, true, 2},
      {"a page beyond the chain", [&](Builder& b) { return chain(b, 0); }, 5, false, 2},
      {"an IFD without entries ends the walk",
       [](Builder& b) {
         const uint32_t a = b.AddIFD({});
         b.SetFirstIFD(a);
         return b.Bytes();
       },
       0, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Builder b(true);
    auto s = StreamOf(c.make(b));
    TTIFFDirectory d;
    d.LittleEndian = false;
    d.Stream = s.get();
    int32_t pages = -1;
    TIEBoundedReader in(*s);
    uint32_t first;
    in.ReadU32(4, true, first);
    EXPECT_EQ(TIFFReadIFD(c.pageIndex, first, d, pages), c.found);
    EXPECT_EQ(pages, c.pages);
  }
}

// Runs three probes over the same bytes: plain TIFF, camera raw and HD Photo. A file can be both
// TIFF and raw, while the HD Photo sample must not pass as TIFF.
TEST(TIFFDirectory, ContentTests) {
  // The entry lists come in as plain function pointers, which works only because the lambdas below
  // capture nothing. Text given in before is appended ahead of the IFD, which is how a case sets
  // the ninth byte, the first one after the 8-byte header.
  auto tiff = [](bool big, std::vector<tiffbuild::Entry> (*entries)(Builder&), std::string before = "") {
    Builder b(big);
    if (!before.empty()) b.Append(before);
    const uint32_t ifd = b.AddIFD(entries(b));
    b.SetFirstIFD(ifd);
    return b.Bytes();
  };
  auto plain = [](Builder& b) { return std::vector<tiffbuild::Entry>{b.Long(256, {64}), b.Long(257, {48})}; };
  auto noLength = [](Builder& b) { return std::vector<tiffbuild::Entry>{b.Long(256, {64})}; };
  // Has the same tags as bigEp and differs only in size. With 160 x 120 in IFD 0 the main image is
  // expected elsewhere and the file counts as raw; with 4000 x 3000 it is an ordinary TIFF.
  auto ep = [](Builder& b) {
    return std::vector<tiffbuild::Entry>{b.Long(256, {160}), b.Long(257, {120}), b.Long(330, {8}), b.Bytes(37398, 1, "\1\0\0\0")};
  };
  auto bigEp = [](Builder& b) {
    return std::vector<tiffbuild::Entry>{b.Long(256, {4000}), b.Long(257, {3000}), b.Long(330, {8}), b.Bytes(37398, 1, "\1\0\0\0")};
  };
  auto dng = [](Builder& b) {
    return std::vector<tiffbuild::Entry>{b.Long(256, {64}), b.Long(257, {48}), b.Bytes(50706, 1, std::string("\1\4\0\0", 4))};
  };
  auto cfa = [](Builder& b) { return std::vector<tiffbuild::Entry>{b.Long(256, {64}), b.Long(257, {48}), b.Short(262, {32803})}; };
  // Carries the pixel format, width, height, image offset and byte count tags of HD Photo.
  // hdpMissing keeps just the width and height, which is not enough to be recognised.
  auto hdp = [](Builder& b) {
    return std::vector<tiffbuild::Entry>{b.Long(48129, {1}), b.Long(48256, {64}), b.Long(48257, {48}), b.Long(48320, {8}),
                                         b.Long(48321, {8})};
  };
  auto hdpMissing = [](Builder& b) { return std::vector<tiffbuild::Entry>{b.Long(48256, {64}), b.Long(48257, {48})}; };
  struct Case {
    const char* name;
    std::string bytes;
    bool tiff, raw, hdPhoto;
  };
  // The byte 0xBA rules out only the MM form, so the same byte after an II header must still be
  // accepted. Headers written as literals get an explicit length because they contain NULs; in one
  // of them the first IFD offset is 255 while the stream has 12 bytes.
  const std::vector<Case> cases = {
      {"plain II", tiff(false, plain), true, false, false},
      {"plain MM", tiff(true, plain), true, false, false},
      {"MM whose ninth byte is 0xBA", tiff(true, plain, "\xBA"), false, false, false},
      {"II whose ninth byte is 0xBA", tiff(false, plain, "\xBA"), true, false, false},
      {"no ImageLength", tiff(false, noLength), false, false, false},
      {"eight bytes", std::string("II\x2A\0\x08\0\0\0", 8), false, false, false},
      {"first IFD beyond the end", std::string("II\x2A\0\xFF\0\0\0", 8) + "zzzz", false, false, false},
      {"not TIFF", "GIF89a and more bytes", false, false, false},
      {"TIFF/EP with a small IFD 0", tiff(false, ep), true, true, false},
      {"TIFF/EP with a large IFD 0", tiff(false, bigEp), true, false, false},
      {"DNG", tiff(false, dng), true, true, false},
      {"colour filter array", tiff(true, cfa), true, true, false},
      {"HD Photo", tiff(false, hdp), false, false, true},
      {"HD Photo tags incomplete", tiff(false, hdpMissing), false, false, false},
      {"HD Photo tags in MM", tiff(true, hdp), false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto s = StreamOf(c.bytes);
    // Each probe has to put the stream back at 0. The next one starts from wherever the last left
    // off, so a probe that moved the position would spoil the results after it.
    EXPECT_EQ(IsTIFFStream(*s), c.tiff);
    EXPECT_EQ(s->Position(), 0);
    EXPECT_EQ(IsTIFFCameraRawStream(*s), c.raw);
    EXPECT_EQ(s->Position(), 0);
    EXPECT_EQ(IsHDPhotoStream(*s), c.hdPhoto);
    EXPECT_EQ(s->Position(), 0);
  }
}

// Each case supplies the entries of a single IFD and a check on what the reader made of them. The
// files hold tags but no image data, so this covers parsing and defaults, not decoding.
TEST(TIFFReader, PageFieldsFromCraftedFiles) {
  struct Case {
    const char* name;
    std::function<std::vector<tiffbuild::Entry>(Builder&)> entries;
    std::function<void(const TIEMetaParams&, const ReadResult&)> check;
  };
  const std::vector<Case> cases = {
      {"bilevel CCITT without photometric reads as WhiteIsZero",
       [](Builder& b) { return std::vector<tiffbuild::Entry>{b.Long(256, {8}), b.Long(257, {8}), b.Short(259, {3})}; },
       [](const TIEMetaParams& p, const ReadResult& r) {
         EXPECT_FALSE(r.aborted);
         // Neither BitsPerSample nor the fax options are present, so the depth falls back to 1 bit
         // and compression 3 is taken as the one-dimensional form.
         EXPECT_EQ(p.TIFFPhotometric, itpWhiteIsZero);
         EXPECT_EQ(p.TIFFCompression, itcG3Fax1D);
         EXPECT_EQ(p.BitsPerSample, 1);
       }},
      {"centimetres",
       [](Builder& b) {
         return std::vector<tiffbuild::Entry>{b.Long(256, {8}), b.Long(257, {8}), b.Rational(282, {{100, 1}}),
                                              b.Rational(283, {{3, 2}}), b.Short(296, {3})};
       },
       [](const TIEMetaParams& p, const ReadResult&) {
         // Unit 3 means per centimetre, so values are multiplied by 2.54: 100 becomes 254, and 3/2
         // becomes 3.81.
         EXPECT_EQ(p.DpiX(), 254);
         EXPECT_EQ(p.DpiY(), 4);  // 3.81 rounds to 4
         EXPECT_DOUBLE_EQ(p.ExifXResolution, 254);
       }},
      {"a zero resolution reports the default",
       [](Builder& b) { return std::vector<tiffbuild::Entry>{b.Long(256, {8}), b.Long(257, {8}), b.Rational(282, {{0, 1}})}; },
       [](const TIEMetaParams& p, const ReadResult&) {
         EXPECT_EQ(p.DpiX(), IEDefaultDpiX);
         EXPECT_EQ(p.DpiY(), IEDefaultDpiY);  // absent: the default too
       }},
      {"a colour map below 256 is taken as 8-bit values",
       [](Builder& b) {
         // A TIFF colour map stores all reds, then all greens, then all blues. Here red is 0, 10,
         // 20, 30, green is 1, 11, 21, 31 and blue is 2, 12, 22, 32.
         std::vector<uint32_t> map;
         for (int ch = 0; ch < 3; ++ch)
           for (uint32_t k = 0; k < 4; ++k) map.push_back(k * 10 + uint32_t(ch));
         return std::vector<tiffbuild::Entry>{b.Long(256, {8}), b.Long(257, {8}), b.Short(258, {2}), b.Short(262, {3}),
                                              b.Short(320, map)};
       },
       [](const TIEMetaParams& p, const ReadResult&) {
         ASSERT_EQ(p.ColorMapCount(), 4);
         // Entry 3 is red 30, green 31, blue 32; the initialiser lists blue first. Taking the high
         // bytes of such small values would turn the whole palette black.
         EXPECT_EQ(p.ColorMap[3], (TRGB{32, 31, 30}));
         EXPECT_EQ(p.TIFFPhotometric, itpRGBPalette);
       }},
      {"a 16-bit colour map gives its high bytes",
       [](Builder& b) {
         // Multiplying by 257 puts the same byte in both halves of the 16-bit value: 100 * 257 is
         // 25700, or 0x6464, whose high byte is 100 again.
         std::vector<uint32_t> map;
         for (int ch = 0; ch < 3; ++ch)
           for (uint32_t k = 0; k < 2; ++k) map.push_back((k * 100 + uint32_t(ch)) * 257);
         return std::vector<tiffbuild::Entry>{b.Long(256, {8}), b.Long(257, {8}), b.Short(320, map)};
       },
       [](const TIEMetaParams& p, const ReadResult&) {
         // With no BitsPerSample tag the depth is 1, hence two palette entries.
         ASSERT_EQ(p.ColorMapCount(), 2);
         EXPECT_EQ(p.ColorMap[1], (TRGB{102, 101, 100}));
       }},
      {"unequal BitsPerSample",
       [](Builder& b) { return std::vector<tiffbuild::Entry>{b.Long(256, {8}), b.Long(257, {8}), b.Short(258, {8, 8, 4})}; },
       [](const TIEMetaParams&, const ReadResult& r) { EXPECT_TRUE(r.aborted); }},
      {"equal BitsPerSample",
       [](Builder& b) {
         return std::vector<tiffbuild::Entry>{b.Long(256, {8}), b.Long(257, {8}), b.Short(258, {16, 16, 16}), b.Short(277, {3})};
       },
       [](const TIEMetaParams& p, const ReadResult& r) {
         EXPECT_FALSE(r.aborted);
         EXPECT_EQ(p.BitsPerSample, 16);
         EXPECT_EQ(p.SamplesPerPixel, 3);
       }},
      {"no width",
       [](Builder& b) { return std::vector<tiffbuild::Entry>{b.Long(257, {8})}; },
       [](const TIEMetaParams&, const ReadResult& r) { EXPECT_TRUE(r.aborted); }},
      {"LZW with the installed decoder",
       [](Builder& b) { return std::vector<tiffbuild::Entry>{b.Long(256, {8}), b.Long(257, {8}), b.Short(259, {5})}; },
       [](const TIEMetaParams& p, const ReadResult& r) {
         EXPECT_FALSE(r.aborted);
         EXPECT_EQ(p.TIFFCompression, itcLZW);
       }},
      {"page fields",
       [](Builder& b) {
         // Width is a LONG and length a SHORT, so both integer types must be accepted for the page
         // size.
         return std::vector<tiffbuild::Entry>{b.Long(256, {640}), b.Short(257, {480}), b.Short(274, {8}), b.Short(259, {32773}),
                                              b.Ascii(269, "doc"), b.Ascii(270, "description"), b.Ascii(285, "page"),
                                              b.Short(297, {2, 9}), b.Short(266, {7}), b.Rational(286, {{3, 2}})};
       },
       [](const TIEMetaParams& p, const ReadResult& r) {
         EXPECT_FALSE(r.aborted);
         EXPECT_EQ(r.pages, 1);
         EXPECT_EQ(p.Width, 640);
         EXPECT_EQ(p.FullHeight, 480);
         EXPECT_EQ(p.ImageCount(), 1);
         EXPECT_EQ(p.TIFFOrientation(), 8);
         EXPECT_EQ(p.ExifOrientation(), 8);
         EXPECT_EQ(p.TIFFCompression, itcPackBits);
         EXPECT_EQ(p.TIFFDocumentName, "doc");
         EXPECT_EQ(p.TIFFImageDescription, "description");
         // One ImageDescription tag fills both the TIFF and the EXIF parameter, just as
         // Orientation does above.
         EXPECT_EQ(p.ExifImageDescription, "description");
         EXPECT_EQ(p.TIFFPageName, "page");
         EXPECT_EQ(p.TIFFPageNumber, 2);
         EXPECT_EQ(p.TIFFPageCount, 9);
         EXPECT_EQ(p.TIFFFillOrder, 1);  // 7 is no fill order
         // The position is 3/2, and the integer parameter drops the fraction.
         EXPECT_EQ(p.TIFFXPos, 1);
         EXPECT_FALSE(p.HasExif);
       }},
  };
  for (bool big : {false, true})
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << c.name << (big ? " MM" : " II"));
      Builder b(big);
      b.SetFirstIFD(b.AddIFD(c.entries(b)));
      auto s = StreamOf(b.Bytes());
      TIEMetaParams p;
      // The check receives p by reference, so it sees what Read has filled in whichever argument
      // is evaluated first.
      c.check(p, Read(*s, p));
    }
}

// Takes the decoder away for one read. The compression must still be reported, so a caller can
// tell which format could not be decoded.
TEST(TIFFDirectory, LZWWithoutAnInstalledDecoderAborts) {
  Builder b(false);
  b.SetFirstIFD(b.AddIFD({b.Long(256, {8}), b.Long(257, {8}), b.Short(259, {5})}));
  auto s = StreamOf(b.Bytes());
  TIEMetaParams p;
  const TTIFFLZWDecodeProc installed = IEDefTIFFLZWDecompress;
  IEDefTIFFLZWDecompress = nullptr;
  const ReadResult r = Read(*s, p);
  // Restored directly after the read, before any check, because the pointer is global and other
  // tests in the same process need the decoder.
  IEDefTIFFLZWDecompress = installed;
  EXPECT_TRUE(r.aborted);
  EXPECT_EQ(p.TIFFCompression, itcLZW);
}

// Separates two endings: a bad or empty header aborts, while a valid header with no page to
// deliver ends quietly. In both, the caller's parameters must stay as they were.
TEST(TIFFReader, WhereTheReadEndsWithoutTouchingTheParameters) {
  struct Case {
    const char* name;
    std::function<std::string()> bytes;
    int32_t imageIndex;
    bool aborted;
    int32_t pages;
  };
  // The wrong mark is padded to 28 bytes, so the mark and not a short stream is what gets it
  // refused. The last case asks for page 3 of a one-page file and still learns that there is 1
  // page.
  const std::vector<Case> cases = {
      {"wrong byte order mark", [] { return std::string("IM\x2A\0\x08\0\0\0", 8) + std::string(20, '\0'); }, 0, true, 0},
      {"empty stream", [] { return std::string(); }, 0, true, 0},
      {"first IFD offset 0", [] { return std::string("II\x2A\0\0\0\0\0", 8); }, 0, false, 0},
      {"page beyond the chain",
       [] {
         Builder b(false);
         b.SetFirstIFD(b.AddIFD({b.Long(256, {8}), b.Long(257, {8})}));
         return b.Bytes();
       },
       3, false, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto s = StreamOf(c.bytes());
    TIEMetaParams p;
    // A marker value that no case contains; finding it unchanged afterwards shows that the reader
    // did not write or reset the width.
    p.Width = 12345;
    p.SetImageIndex(c.imageIndex);
    const ReadResult r = Read(*s, p);
    EXPECT_EQ(r.aborted, c.aborted);
    EXPECT_EQ(r.pages, c.pages);
    EXPECT_EQ(p.Width, 12345);
  }
}

// Reads one structure in several modes. With translate set, offsets count from the stream position
// at the time of the call, so the position must be set back to 100 before each read.
TEST(TIFFReader, SubImagesTranslatedBasesAndModes) {
  // A structure 100 bytes into the stream, its offsets counting from there.
  Builder b(false, 100);
  // The sub-image is added first because its offset is needed as the value of tag 330 in the main
  // IFD.
  const uint32_t sub = b.AddIFD({b.Long(256, {32}), b.Long(257, {16})});
  const uint32_t ifd = b.AddIFD({b.Long(256, {640}), b.Long(257, {480}), b.Long(330, {sub}),
                                 b.Rational(33434, {{1, 250}})});
  b.SetFirstIFD(ifd);
  auto s = StreamOf(b.Bytes());
  s->SetPosition(100);
  TIEMetaParams p;
  ReadResult r = Read(*s, p, true, true);
  EXPECT_FALSE(r.aborted);
  EXPECT_EQ(p.Width, 640);
  // Index 0 picks the first offset in tag 330, so the same file now yields the 32 x 16 sub-image
  // instead of the 640 x 480 page.
  p.TIFFSubIndex = 0;
  s->SetPosition(100);
  r = Read(*s, p, true, true);
  EXPECT_EQ(p.Width, 32);
  EXPECT_EQ(p.Height, 16);

  // EXIF-data mode: IFD 0 stands in for the missing Exif IFD; no pixels, no abort.
  TIEMetaParams e;
  s->SetPosition(100);
  r = Read(*s, e, false, true, false, true);
  EXPECT_FALSE(r.aborted);
  // The exposure time tag sits directly in IFD 0 as 1/250, which is 0.004 seconds.
  EXPECT_DOUBLE_EQ(e.ExifExposureTime(), 0.004);
  EXPECT_EQ(e.Width, 0);  // only the EXIF fields are filled

  // Thumbnail mode refuses anything over 400 pixels a side and leaves the bitmap alone.
  TIEBitmap bitmap;
  // A 3 x 3 bitmap is easy to tell from the 640 x 480 page, so its width shows whether the refused
  // read touched it.
  bitmap.Allocate(3, 3, ie8g);
  s->SetPosition(100);
  TIEMetaParams t;
  r = Read(*s, t, false, true, true, false, &bitmap);
  EXPECT_TRUE(r.aborted);
  EXPECT_EQ(bitmap.GetWidth(), 3);
}

TEST(TIFFReader, FullLoadFillsTheParametersAndDecodesThePage) {
  auto file = testsupport::ReadFileBytes(testsupport::DataFile("twopage_le.tif"));
  auto s = StreamOf(file);
  TIEMetaParams p;
  // Page indexes start at 0, so this selects the second page of the file.
  p.SetImageIndex(1);
  TIEBitmap bitmap;
  const ReadResult r = Read(*s, p, false, false, false, false, &bitmap);
  EXPECT_FALSE(r.aborted);
  EXPECT_EQ(r.pages, 2);
  EXPECT_EQ(p.Width, 2);
  EXPECT_EQ(p.Height, 2);
  EXPECT_EQ(p.SamplesPerPixel, 1);
  EXPECT_EQ(p.BitsPerSample, 8);
  EXPECT_EQ(p.TIFFPhotometric, itpBlackIsZero);
  EXPECT_EQ(p.ImageCount(), 2);
  // The second page's grey levels, as Pillow wrote them, on all three channels.
  ASSERT_EQ(bitmap.GetWidth(), 2);
  ASSERT_EQ(bitmap.GetHeight(), 2);
  ASSERT_EQ(bitmap.GetPixelFormat(), ie24RGB);
  // Listed row by row: the loop maps index 1 to x 1, y 0 and index 2 to x 0, y 1. The page is
  // 8-bit grey but loads as 24-bit RGB, so each level must appear equally in red, green and blue.
  const uint8_t levels[4] = {0, 85, 170, 255};
  for (int32_t i = 0; i < 4; ++i) {
    const TRGB c = bitmap.GetPixel24(i % 2, i / 2);
    EXPECT_EQ(c.r, levels[i]) << i;
    EXPECT_EQ(c.g, levels[i]) << i;
    EXPECT_EQ(c.b, levels[i]) << i;
  }
}

// Covers the callback rate, an abort raised from inside the callback, and a progress object with
// no shared flag.
TEST(CodecProgress, ReportsEachPercentageOnceAndHonoursAbort) {
  std::vector<int32_t> seen;
  std::atomic<bool> aborting{false};
  TIECodecProgress p;
  p.Aborting = &aborting;
  p.OnProgress = [&](TObject*, int32_t percent) { seen.push_back(percent); };
  p.Begin(300);
  // 300 steps make three per percentage point, so a callback on each step would repeat values. The
  // checks below want strictly rising numbers from 0 to 100, at most 101 of them.
  for (int i = 0; i < 300; ++i) ASSERT_FALSE(p.Step());
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen.front(), 0);
  EXPECT_EQ(seen.back(), 100);
  EXPECT_LE(seen.size(), 101u);
  for (size_t i = 1; i < seen.size(); ++i) EXPECT_GT(seen[i], seen[i - 1]);
  // The callback sets the same flag that Aborting points to. The very first Step after Begin must
  // then return true, which tells a decoding loop to stop.
  p.OnProgress = [&](TObject*, int32_t) { aborting = true; };
  p.Begin(3);
  EXPECT_TRUE(p.Step());
  // With no Aborting pointer set, Abort must still be remembered by the object itself.
  TIECodecProgress unattached;
  unattached.Abort();
  EXPECT_TRUE(unattached.Aborted());
}
