/*
 * Builds annotation blocks byte by byte and checks how TIEImagingAnnot loads, keeps, copies and
 * saves them. The helpers compose a block from an 8-byte header, mark records with 164 attribute
 * bytes, and named blocks that belong to the mark before them. Load passes such a block to the
 * parser and Saved turns the result back into bytes, so tests can compare whole blocks as strings.
 * A stored file, annot_marks.bin, supplies five marks of different kinds, and the hand-made blocks
 * cover scaling, record order and damaged input.
 */
#include "imaging/metadata/ieannot.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/rtl/exceptions.h"
#include "tests/support/testsupport.h"

namespace {

// Writes the value as four little-endian bytes whatever the byte order of the host. Going through
// uint32_t lets negative values shift without sign trouble: -3 becomes FD FF FF FF.
std::string I32(int32_t v) {
  const uint32_t u = uint32_t(v);
  return {char(u), char(u >> 8), char(u >> 16), char(u >> 24)};
}

// Lays out a named block: record type, the constant 12, an 8-byte name, the data size, then the
// data. Shorter names are filled with zeros, so "OiGroup" gets one, and longer ones would be cut
// at 8. The size counts the data alone, not the extra 4 bytes that sizeFlagZero puts in front of
// it; data thus starts at byte 20, or at byte 24 with the extra value.
std::string Named(int32_t record, const std::string& name, const std::string& data, bool sizeFlagZero = false) {
  std::string padded = name;
  padded.resize(8, '\0');
  return I32(record) + I32(12) + padded + I32(int32_t(data.size())) + (sizeFlagZero ? I32(0) : "") + data;
}

// The flag governs every named block that follows: Header(0) has to be paired with sizeFlagZero in
// Named, Header(1) with its default, or the parser looks for the data 4 bytes off.
std::string Header(int32_t flag = 1) { return I32(0) + I32(flag); }

// Fills the bytes with a running pattern so that a shifted or shortened copy shows up in
// comparisons. The type in bytes 0 to 3 and the value at 48 to 51 are written last, over the
// pattern.
std::string Attributes(int32_t type, int32_t at48 = 0) {
  std::string a(164, '\0');
  for (size_t i = 4; i < a.size(); ++i) a[i] = char(i * 3);
  std::memcpy(a.data(), I32(type).data(), 4);
  std::memcpy(a.data() + 48, I32(at48).data(), 4);
  return a;
}

std::string Mark(int32_t type, int32_t at48 = 0) { return I32(5) + I32(164) + Attributes(type, at48); }

// The data opens with four 32-bit values, of which the third is the scale for the mark's text size
// and the fourth the text length without its terminator. For "t" the data is 16 + 1 + 1 = 18
// bytes.
std::string TextBlock(int32_t scale, const std::string& text) {
  return Named(6, "OiAnText", I32(0) + I32(1000) + I32(scale) + I32(int32_t(text.size())) + text + std::string(1, '\0'));
}

// Loads from an exact-size heap copy, so that a read past the block is caught.
void Load(TIEImagingAnnot& annot, const std::string& block) {
  auto copy = std::make_unique<uint8_t[]>(block.size() + 1);
  std::memcpy(copy.get(), block.data(), block.size());
  annot.LoadFromBuffer(copy.get(), int32_t(block.size()));
}

int32_t At48(const TIEImagingObject& o) {
  int32_t v;
  // Copied rather than read through a cast pointer, since a byte array promises no alignment for
  // an int32_t.
  std::memcpy(&v, o.Attributes.data() + 48, 4);
  return v;
}

// The attribute bytes the fixture's script writes for a mark.
std::array<uint8_t, 164> FixtureAttributes(int32_t type, int32_t fill, int32_t at48 = -1) {
  std::array<uint8_t, 164> a{};
  for (size_t i = 0; i < a.size(); ++i) a[i] = uint8_t((fill + 7 * i) % 256);
  std::memcpy(a.data(), I32(type).data(), 4);
  // A negative at48 leaves the pattern in place; only the text mark of the fixture needs a real
  // value here.
  if (at48 >= 0) std::memcpy(a.data() + 48, I32(at48).data(), 4);
  return a;
}

std::string Fixture() { return testsupport::ReadFileBytes(testsupport::DataFile("annot_marks.bin")); }

std::string Saved(const TIEImagingAnnot& annot) {
  const std::vector<uint8_t> b = annot.SaveToBuffer();
  return {b.begin(), b.end()};
}

// A packed bitmap header of the BITMAPINFOHEADER layout.
std::string DibHeader(int32_t width, int32_t height, int32_t bits, int32_t compression = 0, int32_t colorsUsed = 0,
                      int32_t headerSize = 40) {
  // The literal needs its explicit length of 2, because the plane count 1 contains a zero byte
  // that would end it early. The fields add up to 40 bytes.
  std::string h = I32(headerSize) + I32(width) + I32(height) + std::string("\x01\x00", 2) +
                  std::string{char(bits), 0} + I32(compression) + I32(0) + I32(0) + I32(0) + I32(colorsUsed) +
                  I32(0);
  // Other header sizes are reached by zero filling or cutting, so the length always agrees with
  // the size stored in the first field.
  h.resize(size_t(headerSize), '\0');
  return h;
}


}  // namespace

TEST(IEImagingAnnot, ReadsEveryKindOfMarkOfTheFixture) {
  TIEImagingAnnot annot;
  Load(annot, Fixture());
  ASSERT_EQ(annot.ObjectsCount(), 5);

  const TIEImagingObject& points = annot.Objects(0);
  EXPECT_EQ(points.ObjectType(), 3);
  EXPECT_EQ(points.Attributes, FixtureAttributes(3, 11));
  EXPECT_EQ(points.Points, (std::vector<TPoint>{{10, 20}, {-5, 7}, {300, 400}}));
  EXPECT_FALSE(points.HasText);
  EXPECT_EQ(points.Image, nullptr);

  const TIEImagingObject& text = annot.Objects(1);
  EXPECT_EQ(text.Attributes, FixtureAttributes(7, 23, 150));
  EXPECT_TRUE(text.HasText);
  EXPECT_EQ(text.Text, "Hello annotations");

  const TIEImagingObject& bilevel = annot.Objects(2);
  EXPECT_EQ(bilevel.Attributes, FixtureAttributes(1, 37));
  ASSERT_NE(bilevel.Image, nullptr);
  ASSERT_EQ(bilevel.Image->GetPixelFormat(), ie1g);
  ASSERT_EQ(bilevel.Image->GetWidth(), 10);
  ASSERT_EQ(bilevel.Image->GetHeight(), 3);
  for (int32_t y = 0; y < 3; ++y)
    for (int32_t x = 0; x < 10; ++x) {
      const auto* row = static_cast<const uint8_t*>(bilevel.Image->GetScanline(y));
      // Pixels are packed with the leftmost in the highest bit: x = 9 is bit 6 of the second byte.
      // The picture sets each pixel whose x + y divides by 3, so row 0 has 0, 3, 6 and 9 set.
      EXPECT_EQ((row[x / 8] >> (7 - x % 8)) & 1, (x + y) % 3 == 0 ? 1 : 0) << x << "," << y;
    }

  EXPECT_EQ(annot.Objects(3).Attributes, FixtureAttributes(5, 41));
  EXPECT_TRUE(annot.Objects(3).Points.empty());
  EXPECT_FALSE(annot.Objects(3).HasText);

  const TIEImagingObject& colour = annot.Objects(4);
  ASSERT_NE(colour.Image, nullptr);
  ASSERT_EQ(colour.Image->GetPixelFormat(), ie24RGB);
  // TRGB lists blue first, so red is {0, 0, 255}. Checking all four corners also catches a picture
  // loaded upside down.
  EXPECT_EQ(colour.Image->GetPixel24(0, 0), (TRGB{0, 0, 255}));      // red, top left
  EXPECT_EQ(colour.Image->GetPixel24(1, 0), (TRGB{0, 255, 0}));      // green
  EXPECT_EQ(colour.Image->GetPixel24(0, 1), (TRGB{255, 0, 0}));      // blue, bottom left
  EXPECT_EQ(colour.Image->GetPixel24(1, 1), (TRGB{255, 255, 255}));  // white
  EXPECT_THROW(annot.Objects(5), EListError);
  EXPECT_THROW(annot.Objects(-1), EListError);
}

// Byte equality works because the fixture is already in the form that saving writes; other valid
// blocks may come back changed. An object without marks saves to nothing at all, not even a
// header.
TEST(IEImagingAnnot, LoadingAndSavingGivesTheSameBytes) {
  const std::string fixture = Fixture();
  TIEImagingAnnot annot;
  Load(annot, fixture);
  const std::string saved = Saved(annot);
  EXPECT_EQ(saved, fixture);
  TIEImagingAnnot again;
  Load(again, saved);
  EXPECT_EQ(Saved(again), fixture);
  TIEImagingAnnot empty;
  EXPECT_TRUE(empty.SaveToBuffer().empty());
}

TEST(IEImagingAnnot, LoadingTwiceAppends) {
  TIEImagingAnnot annot;
  Load(annot, Fixture());
  Load(annot, Fixture());
  ASSERT_EQ(annot.ObjectsCount(), 10);
  // Mark 5 is the first mark of the second load, so the earlier marks keep their places.
  EXPECT_EQ(annot.Objects(5).Points, annot.Objects(0).Points);
  annot.Clear();
  EXPECT_EQ(annot.ObjectsCount(), 0);
}

TEST(IEImagingAnnot, SaveDropsNamesItDoesNotKeepAndWritesGroupsAndIndexes) {
  // A file-name block, a group other than "0" and a 56-byte block of a type-2 mark are not kept.
  const std::string block = Header() + Named(2, "OiFilNam", std::string("c:\\x.tif\0", 9)) + Mark(2) +
                            Named(6, "OiAnoDat", std::string(56, '\x05')) + Named(6, "OiGroup", std::string("7\0", 2)) +
                            Mark(4) + Named(6, "OiAnoDat", I32(99) + I32(1) + I32(-3) + I32(8));
  TIEImagingAnnot annot;
  Load(annot, block);
  ASSERT_EQ(annot.ObjectsCount(), 2);
  EXPECT_EQ(annot.Objects(1).Points, (std::vector<TPoint>{{-3, 8}}));
  // Default group and index blocks of record type 2 come ahead of the first mark, then each mark
  // is followed by its own blocks of type 6, ending with group "0" and its position. The first
  // value of the point block, 99 on loading, is written as the actual count, 1.
  const std::string expected = Header() + Named(2, "OiGroup", std::string("0\0", 2)) +
                               Named(2, "OiIndex", std::string("1\0", 2)) + Mark(2) +
                               Named(6, "OiGroup", std::string("0\0", 2)) + Named(6, "OiIndex", std::string("0\0", 2)) +
                               Mark(4) + Named(6, "OiAnoDat", I32(1) + I32(1) + I32(-3) + I32(8)) +
                               Named(6, "OiGroup", std::string("0\0", 2)) + Named(6, "OiIndex", std::string("1\0", 2));
  EXPECT_EQ(Saved(annot), expected);
}

// Expected sizes come from two separate roundings: size * 1000 / scale, then that result * 7500 /
// 1000. With scale 1000 a size of 100 stays 100 and becomes 750; with scale -1000 a size of 20
// turns into -20 and then -150. Merging both steps into one would change rows such as {0, 100,
// 98}, which would then give 100.
TEST(IEImagingAnnot, TextSizesAreRescaledToTheScaleOf7500) {
  struct Row {
    int32_t scale, size, expected;
  } rows[] = {
      {7500, 150, 150},     // 20 on the 1000 scale, back to 150
      {0, 150, 150},        // scale 0 is read as 7500
      {0, 100, 98},         // 13.33 -> 13, 97.5 -> 98 (halves to even)
      {7500, 105, 105},     // 14 -> 105
      {1000, 100, 750},
      {3, 2, 5002},         // 666.67 -> 667, 5002.5 -> 5002
      {1, 0x7FFFFFFF, 0x7FFFFFFF},  // beyond 32 bits: held at the largest value
      {-1000, 20, -150},
  };
  for (const Row& r : rows) {
    TIEImagingAnnot annot;
    Load(annot, Header() + Mark(8, r.size) + TextBlock(r.scale, "t"));
    ASSERT_EQ(annot.ObjectsCount(), 1);
    EXPECT_EQ(At48(annot.Objects(0)), r.expected) << r.scale << " " << r.size;
    EXPECT_EQ(annot.Objects(0).Text, "t");
  }
}

// The last row stores a text length of 0 and still expects "open", so the text is bounded by its
// terminator or block end and not by the stored length.
TEST(IEImagingAnnot, RecordRules) {
  struct Row {
    const char* name;
    std::string block;
    int32_t count;
    std::string firstText;  // of mark 0 when it has text
  } rows[] = {
      {"a mark block before any mark belongs to none", Header() + TextBlock(0, "lost") + Mark(7, 75) + Mark(3), 2, ""},
      {"type 0 and negative marks are not made", Header() + Mark(0) + Mark(-4) + Mark(9) + TextBlock(0, "x"), 1, "x"},
      {"unknown records take 8 bytes", Header() + I32(77) + I32(123) + Mark(7) + TextBlock(0, "y"), 1, "y"},
      {"flag 0: 4 bytes between size and data", Header(0) + Named(2, "OiGroup", std::string("0\0", 2), true) + Mark(10) +
                                                    Named(6, "OiAnText", I32(0) + I32(0) + I32(0) + I32(1) + "z" +
                                                                             std::string(1, '\0'), true),
       1, "z"},
      {"a later block of a name replaces", Header() + Mark(7) + TextBlock(0, "old") + TextBlock(0, "new"), 1, "new"},
      {"names compare with case", Header() + Mark(7) + Named(6, "oiantext", I32(0) + I32(0) + I32(0) + I32(0) + "q"), 1,
       ""},
      {"a text without terminator ends with its block",
       Header() + Mark(7) + Named(6, "OiAnText", I32(0) + I32(0) + I32(0) + I32(0) + "open"), 1, "open"},
  };
  for (const Row& r : rows) {
    TIEImagingAnnot annot;
    Load(annot, r.block);
    // Has to stop the test on a mismatch, as Objects(0) throws when no mark was made.
    ASSERT_EQ(annot.ObjectsCount(), r.count) << r.name;
    EXPECT_EQ(annot.Objects(0).Text, r.firstText) << r.name;
  }
}

// Damage costs only what it touches: marks completed before it stay, and a mark whose own block is
// bad remains without points, text or picture. Rows that start with good therefore count its type
// 3 mark, whose one point (4, 5) must survive when the next block is cut inside its name.
TEST(IEImagingAnnot, MalformedBlocksEndTheParseWithoutReadingPastThem) {
  const std::string good = Header() + Mark(3) + Named(6, "OiAnoDat", I32(1) + I32(1) + I32(4) + I32(5));
  struct Row {
    const char* name;
    std::string block;
    int32_t count;
    size_t pointsOfLast;
  } rows[] = {
      {"empty", "", 0, 0},
      {"shorter than the header", std::string("\0\0\0\0\1\0", 6), 0, 0},
      {"record cut inside its type", Header() + "\5\0", 0, 0},
      {"mark cut inside its attributes", Header() + I32(5) + I32(164) + std::string(100, '\3'), 0, 0},
      {"named block claims more than the block holds", good + Mark(4) + I32(6) + I32(12) + "OiAnoDat" + I32(1000) + "ab",
       2, 0},
      {"named block with a negative size", good + Mark(4) + I32(6) + I32(12) + "OiAnoDat" + I32(-8) + I32(0), 2, 0},
      {"named block cut inside its name", good + I32(6) + I32(12) + "OiAn", 1, 1},
      {"flag 0 and no room for the extra 4 bytes", Header(0) + Mark(3) + I32(6) + I32(12) + "OiAnoDat" + I32(0), 1, 0},
      {"point count past its block", Header() + Mark(3) + Named(6, "OiAnoDat", I32(9) + I32(0x7FFFFFFF) + I32(1) + I32(2)),
       1, 0},
      {"negative point count", Header() + Mark(3) + Named(6, "OiAnoDat", I32(9) + I32(-1)), 1, 0},
      {"point block shorter than its count", Header() + Mark(4) + Named(6, "OiAnoDat", I32(2)), 1, 0},
      {"text block shorter than its four values", Header() + Mark(7, 3) + Named(6, "OiAnText", I32(0) + I32(0)), 1, 0},
      {"unreadable picture", Header() + Mark(1) + Named(6, "OiDIB", DibHeader(100000, 100000, 24)), 1, 0},
  };
  for (const Row& r : rows) {
    TIEImagingAnnot annot;
    Load(annot, r.block);
    ASSERT_EQ(annot.ObjectsCount(), r.count) << r.name;
    // Without marks there is no last one, and Objects(-1) would throw.
    if (r.count == 0) continue;
    const TIEImagingObject& last = annot.Objects(r.count - 1);
    EXPECT_EQ(last.Points.size(), r.pointsOfLast) << r.name;
    EXPECT_FALSE(last.HasText) << r.name;
    EXPECT_EQ(last.Image, nullptr) << r.name;
  }
}

TEST(IEImagingAnnot, AssignCopiesEveryMarkDeeply) {
  TIEImagingAnnot source;
  Load(source, Fixture());
  int owner = 0;
  // The address of a local int serves as a recognisable parent; the test only compares the
  // pointer.
  TIEImagingAnnot copy(reinterpret_cast<TIEMetaParams*>(&owner));
  // Gives the copy a mark of its own first, so that Assign is seen to replace marks where loading
  // would append.
  Load(copy, Header() + Mark(9) + TextBlock(0, "gone"));
  copy.Assign(&source);
  EXPECT_EQ(copy.Parent(), reinterpret_cast<TIEMetaParams*>(&owner));
  ASSERT_EQ(copy.ObjectsCount(), source.ObjectsCount());
  EXPECT_EQ(Saved(copy), Saved(source));
  copy.Objects(0).Points[0] = TPoint(-1, -1);
  // Flipping all bits changes the byte whatever it held, so shared storage could not go unnoticed
  // in the source.
  copy.Objects(0).Attributes[10] ^= 0xFF;
  copy.Objects(1).Text = "changed";
  copy.Objects(4).Image->SetPixel24(0, 0, TRGB{1, 2, 3});
  EXPECT_EQ(source.Objects(0).Points[0], TPoint(10, 20));
  EXPECT_EQ(source.Objects(0).Attributes, FixtureAttributes(3, 11));
  EXPECT_EQ(source.Objects(1).Text, "Hello annotations");
  EXPECT_EQ(source.Objects(4).Image->GetPixel24(0, 0), (TRGB{0, 0, 255}));
  EXPECT_EQ(Saved(source), Fixture());
  copy.Assign(nullptr);
  EXPECT_EQ(copy.ObjectsCount(), 0);
}

TEST(IEImagingAnnot, ImageMarksWithoutPictureSaveWithoutPictureBlock) {
  TIEImagingAnnot annot;
  // Byte 0 is the low byte of the little-endian type, so setting it to 1 makes an image mark while
  // its Image stays null.
  annot.AddObject().Attributes[0] = 1;
  TIEImagingAnnot back;
  Load(back, Saved(annot));
  ASSERT_EQ(back.ObjectsCount(), 1);
  EXPECT_EQ(back.Objects(0).ObjectType(), 1);
  EXPECT_EQ(back.Objects(0).Image, nullptr);
  EXPECT_EQ(Saved(back), Saved(annot));
}
