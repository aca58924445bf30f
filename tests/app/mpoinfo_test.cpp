/*
 * Checks what TMPOInfo reads from MPO and JPEG data against exiftool's output, known values of
 * sample files, and layouts built in memory. A test loads a file or a byte string, then compares
 * the MP entries, the image offsets and sizes, the Exif and maker-note tags and the parallax.
 * Image bytes are not taken from TMPOInfo: they are read from the file again, through a window
 * over the offset and size it reports. The tests on real files first require the shared test data,
 * and those that compare with exiftool require that tool as well.
 */
#include "app/MPOFileFormat.h"

#include <gtest/gtest.h>

#include <sstream>

#include "app/DUtil.h"
#include "platform/classes/streams.h"
#include "platform/rtl/sysutils.h"
#include "tests/app/mpo_builder.h"
#include "tests/support/exiftool.h"
#include "tests/support/testsupport.h"

namespace fs = std::filesystem;
using namespace mpob;

namespace {

// The stream is gone when this returns, so whatever a test asks of info later has to come from
// what the load stored.
void LoadFile(TMPOInfo& info, const fs::path& file) {
  TFileStream s(file.string(), fmOpenRead | fmShareDenyWrite);
  info.LoadFromStream(s);
}

void LoadBytes(TMPOInfo& info, const std::string& bytes) {
  TStringStream s(bytes);
  info.LoadFromStream(s);
}

// The bytes of image i, read through the window the viewer opens over them.
std::string ImageBytes(const TMPOInfo& info, const fs::path& file, int32_t i) {
  TFileStream s(file.string(), fmOpenRead | fmShareDenyWrite);
  TClippedStream window(s, info.GetImageOffset(i), info.GetImageSize(i));
  window.Seek(0, soBeginning);
  // Sized from the MP entry, so this suits only files whose entries are sound. The resize below
  // cuts the string to the bytes actually read, and a short read then shows up as a difference in
  // length.
  std::string out(size_t(window.Size()), '\0');
  out.resize(size_t(window.Read(out.data(), int32_t(out.size()))));
  return out;
}

std::vector<fs::path> RealMpoFiles() {
  std::vector<fs::path> files;
  for (const auto& e : fs::directory_iterator(testsupport::SharedDataDir() / "real"))
    if (e.path().extension() == ".mpo") files.push_back(e.path());
  // directory_iterator gives no fixed order; sorting keeps runs and their failure output
  // comparable.
  std::sort(files.begin(), files.end());
  return files;
}

using exiftool::Fields;

}  // namespace

TEST(MPOInfoRealFiles, SecondPictureIsTheBytesExiftoolExtracts) {
  REQUIRE_SHARED_TESTDATA();
  REQUIRE_EXIFTOOL();
  const auto files = RealMpoFiles();
  ASSERT_FALSE(files.empty());
  // Three jobs per file, in this order: the MP tags, the raw bytes of image 2 and its start. The
  // results for file i are therefore read[3 * i], read[3 * i + 1] and read[3 * i + 2], and a new
  // job here would shift all three.
  std::vector<exiftool::Job> jobs;
  for (const fs::path& file : files) {
    jobs.push_back({{"-a", "-G1", "-s", "-MPF:all"}, file});
    jobs.push_back({{"-b", "-MPImage2"}, file});
    jobs.push_back({{"-a", "-G1", "-s", "-MPImage2:MPImageStart"}, file});
  }
  const std::vector<std::string> read = exiftool::RunEach(jobs);
  for (size_t i = 0; i < files.size(); ++i) {
    const fs::path& file = files[i];
    SCOPED_TRACE(file.filename().string());
    TMPOInfo info;
    ASSERT_NO_THROW(LoadFile(info, file));
    const auto mpf = Fields(read[3 * i]);
    ASSERT_TRUE(mpf.count("NumberOfImages"));
    EXPECT_EQ(info.GetNumberOfImages(), std::stoi(mpf.at("NumberOfImages")));
    EXPECT_EQ(info.MPEntries().Count(), info.GetNumberOfImages());
    const std::string& expected = read[3 * i + 1];
    // If exiftool extracted nothing, an empty result on our side would count as a match.
    ASSERT_GT(expected.size(), 100u);
    // Compared inside EXPECT_TRUE because EXPECT_EQ would print both images on a failure.
    EXPECT_TRUE(ImageBytes(info, file, 1) == expected) << "picture 2 differs from exiftool's";
    // exiftool shows image 2's start as a file offset.
    EXPECT_EQ(info.GetImageOffset(1), std::stoll(Fields(read[3 * i + 2]).at("MPImageStart")));
  }
}

// Three more SOI markers inside picture 1 (thumbnail, previews) and 414 bytes of
// padding before picture 2: the MP entries, not the markers, say where it is.
TEST(MPOInfoRealFiles, PanasonicPairSplits) {
  REQUIRE_SHARED_TESTDATA();
  const fs::path file = testsupport::SharedDataDir() / "real" / "Panasonic-DMC-GX8.mpo";
  TMPOInfo info;
  LoadFile(info, file);
  EXPECT_EQ(info.Pictures().Count(), 2);
  EXPECT_EQ(info.MPAttributeIFDs().Count(), 2);
  EXPECT_EQ(info.MPHeaderPositions().size(), 2u);
  EXPECT_EQ(info.GetImageOffset(0), 0);
  // Picture 1 starts at 0, so its size is also its end, and the difference is the padding between
  // the pictures.
  EXPECT_EQ(info.GetImageOffset(1) - info.GetImageSize(0), 414);
  const std::string left = ImageBytes(info, file, 0), right = ImageBytes(info, file, 1);
  const std::string all = testsupport::ReadFileBytes(file);
  ASSERT_EQ(right.size(), size_t(info.GetImageSize(1)));
  // Each slice has to end in the end-of-image marker FF D9, which shows that the sizes leave out
  // the padding and cut nothing off.
  EXPECT_EQ(right.substr(0, 2), "\xFF\xD8");
  EXPECT_EQ(right.substr(right.size() - 2), "\xFF\xD9");
  EXPECT_EQ(left.substr(left.size() - 2), "\xFF\xD9");
  // Splitting at the next SOI marker would have cut inside picture 1.
  EXPECT_LT(all.find("\xFF\xD8\xFF", 2), size_t(info.GetImageSize(0)));
  EXPECT_EQ(info.Pictures().Items(0)->ExifIFD0().GetMake(), "Panasonic");
  EXPECT_EQ(info.Pictures().Items(1)->ExifIFD0().GetMake(), "Panasonic");
}

// A stub with the real Fujifilm layout: every maker-note tag reads as exiftool reads it.
TEST(MPOInfoRealFiles, FujifilmMakerNotesAgreeWithExiftool) {
  REQUIRE_SHARED_TESTDATA();
  REQUIRE_EXIFTOOL();
  const fs::path file = testsupport::SharedDataDir() / "real" / "FujiFilm.jpg";
  TMPOInfo info;
  LoadFile(info, file);
  ASSERT_EQ(info.Pictures().Count(), 1);
  const TFujiMakerNotes& fuji = info.Pictures().Items(0)->FujiMakerNotes();
  // -u adds tags exiftool has no name for, -n turns off the conversion to readable text, and -H
  // puts the tag number in hex at the start of the line, where the loop reads it.
  std::istringstream lines(exiftool::Run({"-a", "-u", "-n", "-H", "-s", "-FujiFilm:all"}, file));
  std::string line;
  int compared = 0;
  while (std::getline(lines, line)) {
    // "0x1001 Sharpness                       : 3"
    const uint16_t tag = uint16_t(std::stoul(line.substr(0, 6), nullptr, 16));
    // The names are padded with spaces up to the colon, so the value is found by the first " : "
    // and starts 3 characters after it.
    const std::string value = Trim(line.substr(line.find(" : ") + 3));
    SCOPED_TRACE(line);
    ASSERT_TRUE(fuji.HasTag(tag));
    const std::string ours = fuji.GetValueText(tag);
    // Two numbers are compared as numbers, since the same value may be written in different ways,
    // such as 1.5 and 1.50. Anything else must match as text.
    double a, b;
    if (TryStrToFloat(value, a) && TryStrToFloat(ours, b)) EXPECT_DOUBLE_EQ(a, b);
    else EXPECT_EQ(ours, value);
    ++compared;
  }
  // The loop shows that we have each tag exiftool lists; equal counts show that we have no others.
  // The next line rules out a match of 0 with 0 on empty output.
  EXPECT_EQ(compared, fuji.Count());
  EXPECT_GT(compared, 10);
  EXPECT_EQ(info.Pictures().Items(0)->ExifIFD0().GetMake(), "FUJIFILM");
  EXPECT_EQ(info.Pictures().Items(0)->ExifIFD0().GetModel(), "FinePix2400Zoom");
  EXPECT_EQ(info.Pictures().Items(0)->ExifIFD().GetExifVersion(), "0210");
  // A plain JPEG has no MP index.
  try {
    info.GetNumberOfImages();
    FAIL();
  } catch (const EMPOFormatException& e) {
    EXPECT_EQ(e.Message(), "Tag B001 does not exist");
  }
}

TEST(MPOInfoFixture, ParallaxOfTheFujifilmPair) {
  const fs::path file = testsupport::DataFile("parallax_pair.mpo");
  TMPOInfo info;
  LoadFile(info, file);
  EXPECT_DOUBLE_EQ(info.GetParallax(), -3.125);
  ASSERT_EQ(info.Pictures().Count(), 2);
  // Picture 2 starts at an odd offset; its Exif block is read all the same.
  EXPECT_EQ(info.GetImageOffset(1) % 2, 1);
  EXPECT_EQ(info.Pictures().Items(1)->FujiMakerNotes().GetInteger(0x1101), 2);
  // Placed after the checks that need no exiftool, so those have run even where the tool is
  // missing.
  if (!exiftool::Available()) GTEST_SKIP() << "exiftool is not installed: fixture not re-checked";
  EXPECT_DOUBLE_EQ(std::stod(Fields(exiftool::Run({"-n", "-FujiFilm:Parallax"}, file)).at("Parallax")), -3.125);
  // Image 2 is extracted by one exiftool and piped to a second, so its maker notes are read as
  // those of a file of their own. Without -s the key is the spaced description, "Sequence Number".
  const std::string seq = Fields(testsupport::RunCommand("exiftool -b -MPImage2 " +
                                                         testsupport::ShellQuote(file.string()) +
                                                         " | exiftool -n -FujiFilm:SequenceNumber -"))
                              .at("Sequence Number");
  EXPECT_EQ(info.Pictures().Items(1)->FujiMakerNotes().GetValueText(0x1101), seq);
}

TEST(MPOInfo, TwoPictureStructure) {
  for (bool be : {false, true}) {
    SCOPED_TRACE(be ? "big-endian MP data" : "little-endian MP data");
    MpoLayout layout = FujiPair(1500, std::nullopt);
    layout.bigEndian = be;
    // The padding makes the offset of picture 2 differ from the size of picture 1, so a mix-up of
    // the two would be noticed.
    layout.pictures[0].padding = std::string(7, '\xFF');
    const std::string bytes = BuildMpo(layout);
    TMPOInfo info;
    LoadBytes(info, bytes);
    EXPECT_EQ(info.GetNumberOfImages(), 2);
    ASSERT_EQ(info.MPEntries().Count(), 2);
    EXPECT_EQ(info.MPAttributeIFDs().Count(), 2);
    ASSERT_EQ(info.MPHeaderPositions().size(), 2u);
    EXPECT_EQ(info.Pictures().Count(), 2);
    // Picture 2 is the second SOI after the first picture and its padding.
    const size_t second = bytes.find("\xFF\xD8", 2);
    EXPECT_EQ(info.GetImageOffset(1), int64_t(second));
    EXPECT_EQ(bytes.substr(size_t(info.GetImageOffset(1)), 2), "\xFF\xD8");
    EXPECT_EQ(info.GetImageOffset(1) + info.GetImageSize(1), int64_t(bytes.size()));
    EXPECT_EQ(info.GetImageSize(0) + 7, info.GetImageOffset(1));
    EXPECT_EQ(info.MPHeaderPosition(), info.MPHeaderPositions().back());
    // Tag 0xB101 holds the image's own number, so the second attribute IFD must say 2.
    EXPECT_EQ(info.MPAttributeIFDs().Items(1)->GetInteger(0xB101), 2);
    EXPECT_DOUBLE_EQ(info.GetParallax(), 1.5);
    // The valid indexes are 0 and 1; the one just past the end and a negative one must both throw.
    EXPECT_THROW(info.GetImageOffset(2), EListError);
    EXPECT_THROW(info.GetImageSize(-1), EListError);
  }
}

// The builder takes thousandths, so -1500 stands for -1.5, and nullopt leaves the picture without
// a value. With 1000 and -2000 the later picture decides; with no value in either, the result is
// 0.
TEST(MPOInfo, ParallaxOfTheLastPictureThatHasOne) {
  struct Row {
    std::optional<int32_t> first, second;
    double expected;
  } rows[] = {{std::nullopt, -1500, -1.5}, {2500, std::nullopt, 2.5}, {1000, -2000, -2.0},
              {std::nullopt, std::nullopt, 0.0}, {-1, -1, 0.0}};
  for (const Row& r : rows) {
    TMPOInfo info;
    MpoLayout layout = FujiPair(r.first, r.second);
    // The tags are written by hand because the builder would store -1 as -1/1000. Divided as it
    // stands, -1/-1 would give 1.0, where 0.0 is expected. Only first is tested, so the row sets
    // both to -1.
    if (r.first == -1) {  // -1/-1 marks "not available"
      layout.pictures[0].app1 = ExifApp1({.makerNote = FujiMakerNote({SRational(0xB211, -1, -1)})});
      layout.pictures[1].app1 = ExifApp1({.makerNote = FujiMakerNote({SRational(0xB211, -1, -1)})});
    }
    LoadBytes(info, BuildMpo(layout));
    EXPECT_DOUBLE_EQ(info.GetParallax(), r.expected);
  }
}

TEST(MPOInfo, FujifilmNotesStayLittleEndianInABigEndianExifBlock) {
  MpoLayout layout = FujiPair(std::nullopt, std::nullopt);
  layout.pictures[0].app1 =
      ExifApp1({.bigEndian = true, .makerNote = FujiMakerNote({Short(0x1001, 3), SRational(0xB211, 2250, 1000)})});
  TMPOInfo info;
  LoadBytes(info, BuildMpo(layout));
  EXPECT_TRUE(info.Pictures().Items(0)->ExifIFD0().BigEndian());
  // Read in the byte order of the surrounding block, the 3 would come out as 0x0300, or 768.
  EXPECT_EQ(info.Pictures().Items(0)->FujiMakerNotes().GetInteger(0x1001), 3);
  EXPECT_DOUBLE_EQ(info.GetParallax(), 2.25);
}

// Canon notes carry no header and count their offsets from the Exif block's TIFF header.
TEST(MPOInfo, CanonMakerNotesFollowTheExifByteOrder) {
  for (bool be : {false, true}) {
    // The maker note lies in the Exif IFD's data; its IFD's data offsets count from the TIFF
    // header, so they are placed by hand: the note is the last block of the TIFF data.
    ExifLayout e{.bigEndian = be, .make = "Canon"};
    // The first pass writes 64 zero bytes to find where the note will lie: at the size of the
    // block less 64. The real note must have the same length, or that position no longer holds.
    e.makerNote = std::string(64, '\0');
    const std::string probe = ExifTiff(e);
    const uint32_t noteAt = uint32_t(probe.size() - 64);
    // Four SHORTs take 8 bytes and do not fit in the 4-byte value field, so this entry depends on
    // the offset from noteAt. The IFD takes 2 + 24 + 4 bytes and its data 8, so 38 of the 64 are
    // used.
    e.makerNote = Ifd({Short(0x0000, 7, be), {0x0001, 3, 4, U16(0, be) + U16(2, be) + U16(0, be) + U16(3, be)}},
                      noteAt, 0, be);
    e.makerNote.resize(64, '\0');
    MpoLayout layout = FujiPair(std::nullopt, std::nullopt);
    layout.pictures[0].app1 = Segment(0xE1, std::string("Exif\0\0", 6) + ExifTiff(e));
    TMPOInfo info;
    LoadBytes(info, BuildMpo(layout));
    TCanonMakerNotes& canon = info.Pictures().Items(0)->CanonMakerNotes();
    EXPECT_EQ(canon.BigEndian(), be);
    EXPECT_EQ(canon.GetInteger(0x0000), 7);
    // Index 3 is the fourth value of the array 0, 2, 0, 3.
    EXPECT_EQ(canon.GetIntegerAt(0x0001, 3), 3);
    EXPECT_EQ(info.Pictures().Items(0)->FujiMakerNotes().Count(), 0);
  }
}

TEST(MPOInfo, FirstSegmentWithoutAttributeIFDStopsAtTheFirstFrame) {
  MpoLayout layout = FujiPair(1000, 2000);
  layout.firstHasAttributeIFD = false;
  TMPOInfo info;
  LoadBytes(info, BuildMpo(layout));
  EXPECT_EQ(info.MPAttributeIFDs().Count(), 0);
  EXPECT_EQ(info.Pictures().Count(), 1);
  // The scan ends before picture 2, so its 2000 is not seen and the 1000 of picture 1 gives the
  // result. The MP entries still list both images.
  EXPECT_DOUBLE_EQ(info.GetParallax(), 1.0);
  EXPECT_EQ(info.MPEntries().Count(), 2);
}

TEST(MPOInfo, PlainJpegStopsAtItsFrameHeader) {
  // Two JPEGs one after the other: without an MP index only the first is scanned.
  const std::string one = "\xFF\xD8" + ExifApp1({.makerNote = FujiMakerNote({SRational(0xB211, 500, 1000)})}) + JpegBody();
  TMPOInfo info;
  LoadBytes(info, one + one);
  // Both copies hold the same 500/1000, so the parallax cannot tell whether one or two were
  // scanned; the picture count does.
  EXPECT_EQ(info.Pictures().Count(), 1);
  EXPECT_EQ(info.MPHeaderPositions().size(), 0u);
  EXPECT_DOUBLE_EQ(info.GetParallax(), 0.5);
  EXPECT_THROW(info.GetNumberOfImages(), EMPOFormatException);
}

TEST(MPOInfo, FillBytesAndStrayExifBeforeTheFirstPicture) {
  const std::string exif = ExifApp1({.makerNote = FujiMakerNote({SRational(0xB211, 750, 1000)})});
  // An Exif block before any SOI belongs to no picture and is passed over.
  TMPOInfo info;
  // substr(1) drops the FF of the Exif marker, and the two FF bytes before it supply one fill byte
  // and that FF again, giving FF FF E1.
  LoadBytes(info, exif + "\xFF\xD8" + std::string("\xFF\xFF", 2) + exif.substr(1) + JpegBody());
  ASSERT_EQ(info.Pictures().Count(), 1);
  EXPECT_DOUBLE_EQ(info.GetParallax(), 0.75);
  // Loads into the same object again: the picture and the 0.75 from the load before must be gone.
  LoadBytes(info, exif + JpegBody());
  EXPECT_EQ(info.Pictures().Count(), 0);
  EXPECT_DOUBLE_EQ(info.GetParallax(), 0.0);
}

TEST(MPOInfo, ClearForgetsEverything) {
  TMPOInfo info;
  LoadBytes(info, BuildMpo(FujiPair(1000, 1000)));
  info.Clear();
  EXPECT_EQ(info.Pictures().Count(), 0);
  EXPECT_EQ(info.MPEntries().Count(), 0);
  EXPECT_EQ(info.MPIndexIFD().Count(), 0);
  EXPECT_EQ(info.MPHeaderPositions().size(), 0u);
  // With the picture list empty, the current picture has to be reset too, as there is no picture
  // left for it to point to.
  EXPECT_EQ(info.CurrentPicture(), nullptr);
}
