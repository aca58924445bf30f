// Updating an EXIF block where it lies: blocks laid out by hand (both byte
// orders, the thumbnail in each place it can be), read back with exiftool,
// and every byte that was not to change compared with the original.
#include "imaging/metadata/ieexifpatch.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/exiftool.h"
#include "tests/support/testsupport.h"

namespace {

// Where the thumbnail goes in a block made here.
enum class ThumbAt { End, BeforeValues, OnUserComment, None };

struct Block {
  std::string jpeg;          // SOI, the APP1 segment, then a stand-in for the rest
  size_t tiff = 0;           // where the TIFF structure starts in jpeg
  std::vector<size_t> open;  // offsets (in the TIFF) of the value fields that may change
  size_t thumbOffset = 0, thumbLength = 0;
};

class Writer {
public:
  explicit Writer(bool be) : be_(be) {}
  std::string U16(uint32_t v) const { return be_ ? std::string{char(v >> 8), char(v)} : std::string{char(v), char(v >> 8)}; }
  std::string U32(uint32_t v) const { return be_ ? U16(v >> 16) + U16(v & 0xFFFF) : U16(v & 0xFFFF) + U16(v >> 16); }

private:
  bool be_;
};

struct Entry {
  uint16_t tag, type;
  uint32_t count;
  std::string value;  // in the file's byte order; longer than 4 bytes goes out of line
};

// IFD 0 (Make, Orientation, the Exif IFD), the Exif IFD (pixel size, a long
// UserComment), IFD 1 (a JPEG thumbnail) and their values.
Block MakeBlock(bool be, ThumbAt at, const std::string& thumbnail, size_t commentSize = 24,
                uint16_t orientationType = 3) {
  const Writer w(be);
  const std::string comment = std::string("ASCII\0\0\0", 8) + std::string(commentSize - 8, 'c');
  std::vector<Entry> ifd0 = {{0x010F, 2, 10, std::string("Duplexion\0", 10)},
                             {0x0112, orientationType, orientationType == 3 ? 1u : 2u,
                              orientationType == 3 ? w.U16(6) + w.U16(0) : std::string("6\0\0\0", 4)},
                             {0x8769, 4, 1, ""}};
  std::vector<Entry> exif = {{0x9286, 7, uint32_t(comment.size()), comment},
                             {0xA002, 3, 1, w.U16(40) + w.U16(0)},
                             {0xA003, 4, 1, w.U32(24)}};
  std::vector<Entry> ifd1 = {{0x0103, 3, 1, w.U16(6) + w.U16(0)}, {0x0201, 4, 1, ""}, {0x0202, 4, 1, ""}};
  auto ifdSize = [](const std::vector<Entry>& e) { return 2 + 12 * e.size() + 4; };
  const size_t ifd0At = 8, exifAt = ifd0At + ifdSize(ifd0), ifd1At = exifAt + ifdSize(exif);
  size_t data = ifd1At + (at == ThumbAt::None ? 0 : ifdSize(ifd1));
  Block b;
  if (at == ThumbAt::BeforeValues) {
    b.thumbOffset = data;
    data += thumbnail.size();
  }
  // Out-of-line values, in entry order.
  std::string values;
  std::vector<size_t> commentAt;
  auto place = [&](std::vector<Entry>& ifd) {
    for (Entry& e : ifd)
      if (e.value.size() > 4) {
        const size_t offset = data + values.size();
        if (e.tag == 0x9286) commentAt.push_back(offset);
        values += e.value;
        e.value = w.U32(uint32_t(offset));
      }
  };
  place(ifd0);
  place(exif);
  if (at == ThumbAt::End) b.thumbOffset = data + values.size();
  if (at == ThumbAt::OnUserComment) b.thumbOffset = commentAt[0];
  b.thumbLength = at == ThumbAt::OnUserComment ? comment.size() : thumbnail.size();
  ifd0[2].value = w.U32(uint32_t(exifAt));
  ifd1[1].value = w.U32(uint32_t(b.thumbOffset));
  ifd1[2].value = w.U32(uint32_t(b.thumbLength));
  auto write = [&](const std::vector<Entry>& ifd, size_t at0, uint32_t next) {
    std::string s = w.U16(uint16_t(ifd.size()));
    for (size_t i = 0; i < ifd.size(); ++i) {
      const Entry& e = ifd[i];
      s += w.U16(e.tag) + w.U16(e.type) + w.U32(e.count) + e.value;
      if (e.tag == 0x0112 || e.tag == 0xA002 || e.tag == 0xA003 || e.tag == 0x0201 || e.tag == 0x0202) {
        b.open.push_back(at0 + 2 + 12 * i + 2);  // the type may change too
        b.open.push_back(at0 + 2 + 12 * i + 8);
      }
    }
    return s + w.U32(next);
  };
  std::string tiff = (be ? std::string("MM\0*", 4) : std::string("II*\0", 4)) + w.U32(uint32_t(ifd0At));
  tiff += write(ifd0, ifd0At, at == ThumbAt::None ? 0 : uint32_t(ifd1At));
  tiff += write(exif, exifAt, 0);
  if (at != ThumbAt::None) tiff += write(ifd1, ifd1At, 0);
  if (at == ThumbAt::BeforeValues) tiff += thumbnail;
  tiff += values;
  if (at == ThumbAt::End) tiff += thumbnail;
  const size_t length = 2 + 6 + tiff.size();
  b.jpeg = std::string("\xFF\xD8\xFF\xE1", 4) + char(length >> 8) + char(length & 0xFF) + std::string("Exif\0\0", 6);
  b.tiff = b.jpeg.size();
  b.jpeg += tiff + std::string("\xFF\xDB\x00\x04\x00\x00\xFF\xD9", 8);
  return b;
}

// A thumbnail stand-in of n bytes (at least 8) that exiftool takes as JPEG
// data: a comment between the start and the end of an image.
std::string Thumb(size_t n, char fill) {
  const size_t length = n - 6;
  return std::string("\xFF\xD8\xFF\xFE", 4) + char(length >> 8) + char(length & 0xFF) + std::string(n - 8, fill) +
         "\xFF\xD9";
}

// The bytes of the TIFF structure that no patch may touch: everything but the
// open value fields and, where the new one took its place, the old thumbnail.
void ExpectOnlyOpenFieldsChanged(const Block& before, const std::string& after, bool oldThumbnailRewritten) {
  const std::string a = before.jpeg.substr(before.tiff), b = after.substr(before.tiff);
  for (size_t i = 0; i < a.size() - 8 && i < b.size(); ++i) {
    bool open = false;
    for (size_t f : before.open) open = open || (i >= f && i < f + 4);
    const bool thumb = i >= before.thumbOffset && i < before.thumbOffset + before.thumbLength;
    if (open || (thumb && oldThumbnailRewritten)) continue;
    ASSERT_EQ(a[i], b[i]) << "byte " << i << " of the TIFF structure changed";
  }
  // The rest of the file follows the segment unchanged.
  EXPECT_EQ(after.substr(after.size() - 8), before.jpeg.substr(before.jpeg.size() - 8));
}

TEST(IEPatchJpegExif, WritesOnlyWhatDescribesTheNewPicture) {
  REQUIRE_EXIFTOOL();
  struct Row {
    const char* what;
    bool bigEndian;
    ThumbAt at;
    size_t newThumb;  // bytes of the new thumbnail
    uint32_t width;   // past 65,535 the SHORT becomes a LONG
    bool thumbnailInPlace;
  };
  const Row rows[] = {
      {"thumbnail at the end, grows", false, ThumbAt::End, 300, 24, true},
      {"thumbnail at the end, shrinks, big-endian", true, ThumbAt::End, 40, 24, true},
      {"thumbnail before other values, fits there", false, ThumbAt::BeforeValues, 60, 24, true},
      {"thumbnail before other values, too large: behind all", true, ThumbAt::BeforeValues, 500, 24, false},
      {"thumbnail over the UserComment's bytes: never reused", false, ThumbAt::OnUserComment, 10, 24, false},
      {"a width past 16 bits", false, ThumbAt::End, 100, 70000, true},
  };
  testsupport::TempDir dir;
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    const Block block = MakeBlock(r.bigEndian, r.at, Thumb(100, 'o'));
    std::string jpeg = block.jpeg;
    TIEExifPatch patch;
    patch.Orientation = 1;
    patch.Width = r.width;
    patch.Height = 40;
    const std::string fresh = Thumb(r.newThumb, 'n');
    size_t asked = 0;
    patch.Thumbnail = [&](size_t room) {
      asked = room;
      return TIEExifThumbnail{fresh, 16, 9};
    };
    std::string why;
    ASSERT_TRUE(IEPatchJpegExif(jpeg, patch, why)) << why;
    EXPECT_GE(asked, r.newThumb);
    ExpectOnlyOpenFieldsChanged(block, jpeg, r.thumbnailInPlace);
    testsupport::WriteFileBytes(dir / "p.jpg", jpeg);
    const auto fields = exiftool::Fields(exiftool::Run(
        {"-s", "-n", "-Orientation", "-ExifImageWidth", "-ExifImageHeight", "-Make", "-UserComment"}, dir / "p.jpg"));
    EXPECT_EQ(fields.at("Orientation"), "1");
    EXPECT_EQ(fields.at("ExifImageWidth"), std::to_string(r.width));
    EXPECT_EQ(fields.at("ExifImageHeight"), "40");
    EXPECT_EQ(fields.at("Make"), "Duplexion");
    EXPECT_EQ(fields.at("UserComment"), std::string(16, 'c'));
    EXPECT_EQ(exiftool::Run({"-b", "-ThumbnailImage"}, dir / "p.jpg"), fresh);
  }
}

// Nothing to update is no failure; what cannot be updated fails with the file as it was.
TEST(IEPatchJpegExif, LeavesAloneWhatItCannotOrNeedNotChange) {
  const std::string plain = std::string("\xFF\xD8\xFF\xDB\x00\x04\x00\x00\xFF\xD9", 10);
  std::string broken = MakeBlock(false, ThumbAt::End, Thumb(100, 'o')).jpeg;
  broken[12 + 7] = char(0x7F);  // IFD 0 far outside the block
  // A thumbnail that cannot fit: the block is nearly full already.
  const Block full = MakeBlock(false, ThumbAt::BeforeValues, Thumb(100, 'o'), 65000);
  struct Row {
    const char* what;
    std::string jpeg;
    size_t newThumb;
    const char* why;  // null: succeeds without change
  };
  const Row rows[] = {
      {"no EXIF block", plain, 50, nullptr},
      {"no thumbnail", MakeBlock(true, ThumbAt::None, "").jpeg, 50, nullptr},
      {"IFD 0 outside the block", broken, 50, "cannot be read"},
      {"an orientation that is no number", MakeBlock(false, ThumbAt::End, Thumb(100, 'o'), 24, 2).jpeg, 50,
       "cannot be updated"},
      {"a thumbnail with no room", full.jpeg, 1000, "does not fit"},
      {"a thumbnail that could not be made", MakeBlock(false, ThumbAt::End, Thumb(100, 'o')).jpeg, 0,
       "could not be made"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    std::string jpeg = r.jpeg;
    TIEExifPatch patch;
    patch.Orientation = 1;
    patch.Width = 30;
    patch.Height = 20;
    patch.Thumbnail = [&](size_t) { return TIEExifThumbnail{r.newThumb ? Thumb(r.newThumb, 'n') : "", 8, 8}; };
    std::string why;
    const bool ok = IEPatchJpegExif(jpeg, patch, why);
    if (!r.why) {
      EXPECT_TRUE(ok) << why;
      if (std::string(r.what) == "no EXIF block") EXPECT_EQ(jpeg, r.jpeg);
      continue;
    }
    EXPECT_FALSE(ok);
    EXPECT_NE(why.find(r.why), std::string::npos) << why;
    EXPECT_EQ(jpeg, r.jpeg);
  }
}

}  // namespace
