/*
 * Checks the parameter record that travels with a load or save: its defaults, its link to an owner
 * and view, and how it is reset, copied and used for colour conversion. Several settings exist in
 * more than one copy, such as the image index for each format, so the tests set them through one
 * setter and read them through another field. Owned objects such as profiles and annotations start
 * out null and are made by their Get methods, while the plain accessors only report what is there.
 * Fields() gives the plain settings as one comparable value, which lets the reset and copy tests
 * cover them together. Colour management is a global switch, so the test that changes it also puts
 * it back.
 */
#include "imaging/io/ioparams.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "imaging/core/ieconvert.h"
#include "imaging/core/ierowconv.h"
#include "imaging/io/voviderio.h"
#include "tests/imaging/io/fakeview.h"
#include "tests/support/testsupport.h"

namespace {

// The fixture holds no state; each test builds its own records and views.
class IOParams : public testing::Test {};

// The profile must be valid and differ from sRGB, since the row conversion test needs pixels that
// visibly change.
std::vector<uint8_t> IccFixture() {
  const std::string s = testsupport::ReadFileBytes(testsupport::DataFile("gamma22_v2.icc"));
  return {s.begin(), s.end()};
}

std::string AnnotFixture() { return testsupport::ReadFileBytes(testsupport::DataFile("annot_marks.bin")); }

// Annotations are compared through their saved bytes, so a copy counts as equal when it serialises
// to the same buffer as its source.
std::string Saved(const TIEImagingAnnot& a) {
  const std::vector<uint8_t> b = a.SaveToBuffer();
  return {b.begin(), b.end()};
}

}  // namespace

TEST_F(IOParams, DefaultsAfterCreate) {
  TIOParamsVals p;
  // Integers, enums, flags and reals are all widened to double so that one table can hold them.
  // The comparison is exact, so a real default such as 2.2 must be stored as that very double.
  // ICOSizes[0] packs both sides into one number: 64 * 1000 + 64 = 64064.
  const struct {
    const char* name;
    double actual, expected;
  } numbers[] = {
      {"BitsPerSample", double(p.BitsPerSample), 8},
      {"SamplesPerPixel", double(p.SamplesPerPixel), 3},
      {"Width (no owner: unchanged)", double(p.Width), 0},
      {"DpiX (no owner: unchanged)", double(p.DpiX()), 0},
      {"FileType", double(p.FileType), 0},
      {"ImageIndex", double(p.ImageIndex()), 0},
      {"ImageCount", double(p.ImageCount()), 0},
      {"LoadThumbnail", double(p.LoadThumbnail()), 0},
      {"TIFFCompression", double(p.TIFFCompression), 0},
      {"TIFFSubIndex", double(p.TIFFSubIndex), -1},
      {"TIFFPhotometric", double(p.TIFFPhotometric), 2},
      {"TIFFPlanarConfig", double(p.TIFFPlanarConfig), 1},
      {"TIFFTileIndex", double(p.TIFFTileIndex), -1},
      {"TIFFPageNumber", double(p.TIFFPageNumber), -1},
      {"TIFFPageCount", double(p.TIFFPageCount), -1},
      {"TIFFOrientation", double(p.TIFFOrientation()), 1},
      {"ExifOrientation", double(p.ExifOrientation()), 0},
      {"TIFFJpegQuality", double(p.TIFFJpegQuality), 80},
      {"TIFFJpegColorSpace", double(p.TIFFJpegColorSpace), 2},
      {"TIFFFillOrder", double(p.TIFFFillOrder), 1},
      {"TIFFLittleEndian", double(p.TIFFLittleEndian), 1},
      {"GIFAction", double(p.GIFAction), 2},
      {"JpegColorSpace", double(p.JpegColorSpace), 2},
      {"JpegQuality", double(p.JpegQuality), 80},
      {"JpegChromaSampling", double(p.JpegChromaSampling), 1},
      {"JpegScale", double(p.JpegScale), 1},
      {"JpegScaleDenominator", double(p.JpegScaleDenominator), 1},
      {"J2000ColorSpace", double(p.J2000ColorSpace), 1},
      {"J2000Rate", p.J2000Rate, 1.0},
      {"PCXVersion", double(p.PCXVersion), 5},
      {"PCXCompression", double(p.PCXCompression), 1},
      {"BMPVersion", double(p.BMPVersion), 1},
      {"PNGCompression", double(p.PNGCompression), 5},
      {"TGACompressed", double(p.TGACompressed), 1},
      {"TGAAspectRatio", p.TGAAspectRatio, 1.0},
      {"TGAGamma", p.TGAGamma, 2.2},
      {"PSPaperWidth", double(p.PSPaperWidth), 595},
      {"PSPaperHeight", double(p.PSPaperHeight), 842},
      {"PSCompression", double(p.PSCompression), 1},
      {"PDFPaperWidth", double(p.PDFPaperWidth), 595},
      {"PDFPaperHeight", double(p.PDFPaperHeight), 842},
      {"PDFCompression", double(p.PDFCompression), 2},
      {"RawGamma", p.RawGamma, 0.6},
      {"RawBrightness", p.RawBrightness, 1.0},
      {"RawRedScale", p.RawRedScale, 1.0},
      {"RawBlueScale", p.RawBlueScale, 1.0},
      {"RawPixelsRowAlign", double(p.RawPixelsRowAlign), 8},
      {"PSDReplaceLayers", double(p.PSDReplaceLayers), 1},
      {"HDPQuality", p.HDPQuality, 0.9},
      {"ColorMapCount", double(p.ColorMapCount()), 0},
      {"ExifBrightnessValue", p.ExifBrightnessValue(), -1000},
      {"ExifExposureTime", p.ExifExposureTime(), -1},
      {"ICOSizes[0]", double(p.ICOSizes[0].Width * 1000 + p.ICOSizes[0].Height), 64064},
      {"ICOSizes[15]", double(p.ICOSizes[15].Width + p.ICOSizes[15].Height), 0},
      {"ICOBitCount[0]", double(p.ICOBitCount[0]), 8},
      {"ICOBitCount[1]", double(p.ICOBitCount[1]), 0},
  };
  for (const auto& n : numbers) EXPECT_EQ(n.actual, n.expected) << n.name;
  EXPECT_EQ(p.GIFVersion, "GIF89a");
  EXPECT_EQ(p.PSTitle, "No Title");
  EXPECT_EQ(p.ICOBackground, (TRGB{255, 255, 255}));
  EXPECT_EQ(p.CURBackground, (TRGB{255, 255, 255}));
  EXPECT_EQ(p.PNGBackground, (TRGB{0, 0, 0}));
  // A tolerance replaces equality because the date may change between the record's construction
  // and this line.
  EXPECT_NEAR(p.TGADateTime, Date(), 1.0);
  EXPECT_EQ(p.OwnerIO, nullptr);
  EXPECT_EQ(p.InputICCProfile(), nullptr);
  EXPECT_EQ(p.OutputICCProfile(), nullptr);
  EXPECT_EQ(p.DefaultICCProfile(), nullptr);
  EXPECT_EQ(p.ImagingAnnot(), nullptr);
  EXPECT_EQ(p.ExifThumbnail, nullptr);
  // Counts can't be negative, so a zero sum means each list is empty. It also needs the four lists
  // to exist from the start, unlike the profiles above.
  EXPECT_EQ(p.GIFComments->Count() + p.PNGTextKeys->Count() + p.PNGTextValues->Count() + p.PXMComments->Count(), 0);
  EXPECT_TRUE(p.ExifTags.empty());
  // The first record installed the colour-managed row conversion.
  EXPECT_EQ(IEColorRowProfileTransform, &IEParamsColorRowTransform);
}

TEST_F(IOParams, AnOwnerGivesTheTargetSizeAndTheDefaultResolution) {
  FakeView view;
  view.bitmap->Allocate(640, 480, ie24RGB);
  auto owner = std::make_unique<TVovidErIO>(nullptr);
  owner->SetAttachedVovidEr(&view);
  // Attaching the view may itself set a resolution, so the log is cleared to leave just the calls
  // made while p is constructed.
  view.dpiCalls.clear();
  TIOParamsVals p(owner.get());
  EXPECT_EQ(p.OwnerIO, owner.get());
  EXPECT_EQ(p.Width, 640);
  EXPECT_EQ(p.Height, 480);
  EXPECT_EQ(p.DpiX(), 300);
  EXPECT_EQ(p.DpiY(), 300);
  // Each entry reads: vertical axis or not, the resolution, and whether painting was locked at the
  // time. The horizontal call comes first.
  EXPECT_EQ(view.dpiCalls, (std::vector<FakeView::DpiCall>{{false, 300, true}, {true, 300, true}}));

  // An owner without a bitmap has no size to give, so Width stays 0, but the default of 300 dpi
  // still applies.
  auto noTarget = TVovidErIO::CreateFromBitmap(nullptr);
  TIOParamsVals q(noTarget.get());
  EXPECT_EQ(q.Width, 0);
  EXPECT_EQ(q.DpiX(), 300);

  // A temporary keeps the owner and its defaults but leaves the view alone.
  view.dpiCalls.clear();
  std::unique_ptr<TIEMetaParams> temp = p.CreateTemporary();
  // CreateTemporary returns the base type, so the cast proves that the temporary is a full record
  // and not just the base part.
  auto* tempParams = dynamic_cast<TIOParamsVals*>(temp.get());
  ASSERT_NE(tempParams, nullptr);
  EXPECT_EQ(tempParams->OwnerIO, owner.get());
  EXPECT_EQ(tempParams->DpiX(), 300);
  // The same setter on p would be logged by the view; on the temporary it must change only the
  // record.
  tempParams->SetDpiX(72);
  EXPECT_TRUE(view.dpiCalls.empty());
}

TEST_F(IOParams, ResolutionSettersKeepTheExifResolutionAndTheViewInStep) {
  FakeView view;
  TVovidErIO owner(nullptr);
  owner.SetAttachedVovidEr(&view);
  TIOParamsVals p(&owner);
  view.dpiCalls.clear();
  // The whole-number resolution is cut, not rounded: 299.7 gives 299 and 118.11 gives 118. The
  // EXIF fields keep the fraction, so the exact value isn't lost.
  p.SetDpiXFloat(299.7);
  p.SetDpiYFloat(118.11);
  EXPECT_EQ(p.DpiX(), 299);
  EXPECT_EQ(p.ExifXResolution, 299.7);
  EXPECT_EQ(p.DpiY(), 118);
  EXPECT_EQ(p.ExifYResolution, 118.11);
  // The integer setter must replace the EXIF value too, or the earlier 299.7 would remain beside a
  // resolution of 72.
  p.SetDpiX(72);
  EXPECT_EQ(p.ExifXResolution, 72.0);
  // Each reaches the view with its paint locked, and nothing repaints it.
  EXPECT_EQ(view.dpiCalls, (std::vector<FakeView::DpiCall>{{false, 299, true}, {true, 118, true}, {false, 72, true}}));
  // A count of 0 shows that each lock was matched by an unlock.
  EXPECT_EQ(view.paintLocks, 0);
  EXPECT_EQ(view.refreshes, 0);
}

TEST_F(IOParams, IndexCountThumbnailAndOrientationSettersSetEveryCopy) {
  TIOParamsVals p;
  // One call has to reach the base's index and the copies kept for the separate formats, because
  // code for a format may read its own field. A new copy belongs in this list as well as in the
  // setter.
  p.SetImageIndex(3);
  for (int32_t v : {p.ImageIndex(), p.TIFFImageIndex, p.DCXImageIndex, p.GIFImageIndex, p.ICOImageIndex,
                    p.CURImageIndex})
    EXPECT_EQ(v, 3);
  p.SetImageCount(5);
  for (int32_t v : {p.ImageCount(), p.TIFFImageCount, p.AVIFrameCount, p.GIFImageCount, p.MediaFrameCount})
    EXPECT_EQ(v, 5);
  p.SetLoadThumbnail(true);
  EXPECT_TRUE(p.LoadThumbnail());
  EXPECT_TRUE(p.JpegLoadExifThumbnail);
  p.SetRawUseEmbeddedPreview(true);
  EXPECT_TRUE(p.RawUseEmbeddedPreview());
  EXPECT_TRUE(p.LoadThumbnail());  // touches nothing else

  // Both setters must write both orientation fields. The second value differs from the first, so a
  // setter that missed a field would leave the 6 behind and fail.
  const struct {
    void (TIEExifParams::*setter)(int32_t);
    int32_t value;
  } orientations[] = {{&TIEExifParams::SetExifOrientation, 6}, {&TIEExifParams::SetTIFFOrientation, 8}};
  for (const auto& o : orientations) {
    (p.*o.setter)(o.value);
    EXPECT_EQ(p.ExifOrientation(), o.value);
    EXPECT_EQ(p.TIFFOrientation(), o.value);
  }
}

TEST_F(IOParams, SetDefaultParamsFreesTheOwnedObjectsAndResetsTheOptions) {
  TIOParamsVals p;
  const std::vector<uint8_t> icc = IccFixture();
  // GetInputICCProfile creates the object when there is none, whereas InputICCProfile() only
  // returns the current pointer. That is why the setup uses the Get forms and the checks below use
  // the plain ones.
  p.GetInputICCProfile()->LoadFromBuffer(icc.data(), int32_t(icc.size()));
  p.GetOutputICCProfile();
  p.GetDefaultICCProfile();
  p.GetImagingAnnot()->AddObject();
  p.ColorMap.assign(16, TRGB{1, 2, 3});
  p.IPTCInfoList.AddBufferItem(2, 5, 3, "abc");
  p.PXMComments->Add("comment");
  p.XMPPacket = "<x/>";
  // This sets both orientations to 6. The reset must bring them back to different values, 1 for
  // TIFF and 0 for EXIF, so it can't be done with one call of this setter.
  p.SetExifOrientation(6);
  p.SetExifFNumber(2.8);
  p.JpegQuality = 12;
  p.SetImageIndex(4);
  p.FileName = "a.jpg";
  p.SetDefaultParams();
  EXPECT_EQ(p.InputICCProfile(), nullptr);
  EXPECT_EQ(p.OutputICCProfile(), nullptr);
  EXPECT_EQ(p.DefaultICCProfile(), nullptr);
  EXPECT_EQ(p.ImagingAnnot(), nullptr);
  EXPECT_EQ(p.ColorMapCount(), 0);
  EXPECT_EQ(p.IPTCInfoList.GetCount(), 0);
  EXPECT_EQ(p.PXMComments->Count(), 0);
  EXPECT_EQ(p.XMPPacket, "");
  EXPECT_EQ(p.TIFFOrientation(), 1);
  EXPECT_EQ(p.ExifOrientation(), 0);
  EXPECT_TRUE(p.ExifTags.empty());
  EXPECT_EQ(p.JpegQuality, 80);
  // The index was set to 4 through the shared setter; looking at a format's copy shows that the
  // reset reaches the copies as well as the base.
  EXPECT_EQ(p.GIFImageIndex, 0);
  EXPECT_EQ(p.FileName, "");
}

namespace {

// Changes a field of every kind and group, each away from its default.
void ChangePlainFields(TIOParamsVals& p) {
  p.FileName = "a.jpg";
  p.FileType = 3;
  p.IconResourceData = true;
  // The two codec callbacks are stubs that only have to differ from the default; the tests using
  // this helper never decode or encode with them.
  p.TIFFLZWDecompress = [](const uint8_t*, int32_t, int32_t, void*&, int32_t) -> uint8_t* { return nullptr; };
  p.TIFFJpegQuality = 1;
  // This copy is written directly and not through SetImageIndex, so it can differ from the shared
  // index. GIFImageCount, CURImageIndex and AVIFrameCount are treated the same way.
  p.DCXImageIndex = 4;
  p.GIFVersion = "GIF87a";
  p.GIFTranspColor = TRGB{1, 2, 3};
  p.GIFLZWCompress = [](TStream&, int32_t, int32_t, bool, const uint8_t*, int32_t) {};
  p.GIFImageCount = 9;
  p.JpegQuality = 12;
  p.JpegScale = 0;
  p.JpegWarningCount = 2;
  p.JpegFirstWarningCode = 1003;
  p.JpegLastWarningCode = 1007;
  p.JpegFirstWarningText = "Corrupt JPEG data: 1 extraneous bytes before marker 0xda";
  p.JpegLastWarningText = "Corrupt JPEG data: bad Huffman code";
  p.JpegDamageWarningCount = 1;
  p.JpegFirstDamageText = "Corrupt JPEG data: bad Huffman code";
  // The setter also turns on JpegLoadExifThumbnail, so this line changes two fields.
  p.SetLoadThumbnail(true);
  p.J2000Rate = 0.25;
  // White is the default here, so an all-zero colour is the change. PSTitle works the same way
  // below: it starts as "No Title" and becomes empty.
  p.ICOBackground = TRGB{};
  p.CURImageIndex = 5;
  p.TGADateTime = 1.5;
  p.TGAAuthor = "me";
  p.AVIFrameCount = 3;
  p.MediaFrameDelay = 40;
  p.PSTitle = "";
  p.PDFProducer = "x";
  p.SetRawUseEmbeddedPreview(true);
  p.RawGamma = 1.0;
  p.RawPixelsDataFormat = 2;
  p.HDPLossless = true;
  p.NativePixelFormat = true;
  p.ICOSizes[0] = TIOIconSize{16, 16};
  p.ICOBitCount[15] = 32;
}

}  // namespace

TEST_F(IOParams, SetDefaultParamsGivesAFreshRecordsFieldsButKeepsTheLastDecodesWarnings) {
  TIOParamsVals p;
  ChangePlainFields(p);
  // Guards the test itself: if the helper had changed nothing, the comparison at the end would
  // pass without proving anything.
  ASSERT_FALSE(p.Fields() == TIOParamsVals().Fields());
  p.SetDefaultParams();
  // Not settings: the warnings of the last decode and the media frame delay.
  EXPECT_EQ(p.JpegWarningCount, 2);
  EXPECT_EQ(p.JpegFirstWarningCode, 1003);
  EXPECT_EQ(p.JpegLastWarningCode, 1007);
  EXPECT_EQ(p.JpegFirstWarningText, "Corrupt JPEG data: 1 extraneous bytes before marker 0xda");
  EXPECT_EQ(p.JpegLastWarningText, "Corrupt JPEG data: bad Huffman code");
  EXPECT_EQ(p.JpegDamageWarningCount, 1);
  EXPECT_EQ(p.JpegFirstDamageText, "Corrupt JPEG data: bad Huffman code");
  EXPECT_EQ(p.MediaFrameDelay, 40);
  EXPECT_NEAR(p.TGADateTime, Date(), 1.0);
  EXPECT_FALSE(p.LoadThumbnail());
  EXPECT_FALSE(p.JpegLoadExifThumbnail);
  EXPECT_FALSE(p.RawUseEmbeddedPreview());
  // A new record is given just the values that are meant to survive, so the comparison of Fields()
  // then demands defaults everywhere else. A setting added to Fields() later is covered without a
  // line of its own here.
  TIOParamsVals fresh;
  fresh.JpegWarningCount = 2;
  fresh.JpegFirstWarningCode = 1003;
  fresh.JpegLastWarningCode = 1007;
  fresh.JpegFirstWarningText = p.JpegFirstWarningText;
  fresh.JpegLastWarningText = p.JpegLastWarningText;
  fresh.JpegDamageWarningCount = 1;
  fresh.JpegFirstDamageText = p.JpegFirstDamageText;
  fresh.MediaFrameDelay = 40;
  // The two records take their date at different moments, so it is copied over to keep the exact
  // comparison from failing; the check against Date() above has already covered it.
  fresh.TGADateTime = p.TGADateTime;
  EXPECT_TRUE(p.Fields() == fresh.Fields());
  // The image-index and count copies agree with the base's again.
  EXPECT_EQ(p.ImageIndex(), 0);
  EXPECT_EQ(p.TIFFImageCount, 0);
}

TEST_F(IOParams, AssignCopiesEveryPlainFieldEvenCopiesThatDifferFromTheirMaster) {
  TIOParamsVals s;
  // The shared setters must run before ChangePlainFields. Called after it, they would overwrite
  // the differing copies and there would be nothing left to tell apart.
  s.SetImageIndex(2);
  s.SetImageCount(7);
  ChangePlainFields(s);  // DCX and cursor indexes, GIF and AVI counts now differ from the master values
  TIOParamsVals d;
  d.Assign(&s);
  EXPECT_TRUE(d.Fields() == s.Fields());
  EXPECT_EQ(d.ImageIndex(), 2);
  EXPECT_EQ(d.ImageCount(), 7);
  // The shared index is 2 but this copy is 4, so Assign has to copy the field itself. Passing the
  // index through SetImageIndex alone would turn the 4 into a 2.
  EXPECT_EQ(d.DCXImageIndex, 4);
  EXPECT_EQ(d.GIFImageIndex, 2);
  EXPECT_EQ(d.GIFImageCount, 9);
  EXPECT_TRUE(d.LoadThumbnail());
  EXPECT_TRUE(d.RawUseEmbeddedPreview());
  // And back: a default source gives the defaults again, the kept fields included.
  TIOParamsVals fresh;
  // Unlike SetDefaultParams, Assign also replaces the warnings and the media frame delay, because
  // it mirrors its source completely.
  d.Assign(&fresh);
  EXPECT_TRUE(d.Fields() == fresh.Fields());
}

// The record is filled with both kinds of data: what a caller asks for, such as size, scale,
// resolution, file name and quality, and what a reader finds in a file. ResetInfo may clear only
// the second kind, so that a load can follow with the request intact.
TEST_F(IOParams, ResetInfoClearsWhatALoadReadAndKeepsTheRequest) {
  TIOParamsVals p;
  p.Width = 1920;
  p.Height = 1080;
  p.JpegScale = 0;
  p.SetDpiX(72);
  p.SetDpiY(96);
  p.FileName = "left.jpg";
  p.FileType = 3;
  p.JpegQuality = 95;
  p.GetInputICCProfile();
  // The output profile counts as part of the request and must survive, while the input profile and
  // the annotations belong to the file that was read.
  p.GetOutputICCProfile();
  p.GetImagingAnnot();
  p.JpegMarkers.AddMarker(0xFE, "hi", 2);
  p.IPTCInfoList.AddBufferItem(2, 5, 3, "abc");
  p.GIFComments->Add("g");
  p.PNGTextKeys->Add("k");
  p.PNGTextValues->Add("v");
  p.PXMComments->Add("p");
  p.DICOMTags.AddTag(8, 16, "UI", {'1', 0}, 1);
  p.TIFFDocumentName = p.TIFFImageDescription = p.TIFFPageName = "t";
  p.TGADescription = p.TGAAuthor = p.TGAImageName = "g";
  p.XMPPacket = "<x/>";
  p.HasExif = true;
  p.SetExifFlash(1);
  p.ResetInfo();
  EXPECT_EQ(p.Width, 1920);
  EXPECT_EQ(p.Height, 1080);
  EXPECT_EQ(p.JpegScale, 0);
  EXPECT_EQ(p.DpiX(), 72);
  EXPECT_EQ(p.DpiY(), 96);
  EXPECT_EQ(p.FileName, "left.jpg");
  EXPECT_EQ(p.FileType, 3);
  EXPECT_EQ(p.JpegQuality, 95);
  EXPECT_NE(p.OutputICCProfile(), nullptr);
  EXPECT_EQ(p.InputICCProfile(), nullptr);
  EXPECT_EQ(p.ImagingAnnot(), nullptr);
  EXPECT_EQ(p.JpegMarkers.GetCount() + p.IPTCInfoList.GetCount() + p.DICOMTags.Count(), 0);
  EXPECT_EQ(p.GIFComments->Count() + p.PNGTextKeys->Count() + p.PNGTextValues->Count() + p.PXMComments->Count(), 0);
  // Joining the strings gives an empty result only if each one is empty, so a single check covers
  // all seven.
  EXPECT_EQ(p.TIFFDocumentName + p.TIFFImageDescription + p.TIFFPageName + p.TGADescription + p.TGAAuthor +
                p.TGAImageName + p.XMPPacket,
            "");
  EXPECT_FALSE(p.HasExif);
  // -1 is what the getter reports when no flash value is present; a 0 would be a value.
  EXPECT_EQ(p.ExifFlash(), -1);
}

TEST_F(IOParams, AssignCopiesEveryOwnedObjectDeeply) {
  const std::vector<uint8_t> icc = IccFixture();
  const std::string annot = AnnotFixture();
  TIOParamsVals s;
  s.Width = 10;
  s.Height = 20;
  s.SetDpiXFloat(299.7);
  s.SetDpiY(150);
  s.FileName = "x.tif";
  s.SetImageIndex(2);
  s.SetImageCount(7);
  s.SetTIFFOrientation(3);
  s.ColorMap.resize(256);
  // Each entry can be told from its neighbours: entry 5 is {5, 255 - 5, 5 / 2}, or {5, 250, 2},
  // which is checked again after the copy has been changed.
  for (int i = 0; i < 256; ++i) s.ColorMap[size_t(i)] = TRGB{uint8_t(i), uint8_t(255 - i), uint8_t(i / 2)};
  // The length is passed explicitly because the data has zero bytes inside: 4 letters, 2 zeros and
  // 2 more letters make 8.
  s.JpegMarkers.AddMarker(0xE1, "Exif\0\0II", 8);
  s.IPTCInfoList.AddBufferItem(2, 120, 4, "text");
  s.DICOMTags.AddTag(0x10, 0x10, "PN", {'D', 'o', 'e', 0}, 3);
  s.GIFComments->Add("gif");
  s.PNGTextKeys->Add("key");
  s.PNGTextValues->Add("value");
  s.PXMComments->Add("pxm");
  s.GetImagingAnnot()->LoadFromBuffer(annot.data(), int32_t(annot.size()));
  s.GetInputICCProfile()->LoadFromBuffer(icc.data(), int32_t(icc.size()));
  // Nothing is loaded into this one, since a new output profile is already sRGB.
  s.GetOutputICCProfile();
  s.ExifThumbnail = TIEBitmap::CreateSized(4, 3, ie24RGB);
  // The fill value's bytes from high to low become the members of TRGB in order, so the pixel
  // reads back as {0x11, 0x22, 0x33}.
  s.ExifThumbnail->Fill(0x00112233);
  s.ExifMake = "Maker";
  s.SetExifFNumber(5.6);
  s.HasExif = true;
  s.ICOSizes[3] = TIOIconSize{32, 16};
  s.TGADateTime = 12345.5;
  s.RawCameraName = "Cam";
  s.SetRawUseEmbeddedPreview(true);

  TIOParamsVals d;
  d.GetDefaultICCProfile();  // the source has none: freed
  d.Assign(&s);
  EXPECT_EQ(d.Width, 10);
  EXPECT_EQ(d.DpiX(), 299);
  EXPECT_EQ(d.ExifXResolution, 299.7);
  EXPECT_EQ(d.DpiY(), 150);
  EXPECT_EQ(d.FileName, "x.tif");
  EXPECT_EQ(d.GIFImageIndex, 2);
  EXPECT_EQ(d.MediaFrameCount, 7);
  EXPECT_EQ(d.TIFFOrientation(), 3);
  EXPECT_EQ(d.ColorMap, s.ColorMap);
  EXPECT_EQ(d.ColorMapCount(), 256);
  ASSERT_EQ(d.JpegMarkers.GetCount(), 1);
  ASSERT_EQ(d.IPTCInfoList.GetCount(), 1);
  ASSERT_EQ(d.DICOMTags.Count(), 1);
  EXPECT_EQ(d.GIFComments->Strings(0), "gif");
  EXPECT_EQ(d.PNGTextValues->Strings(0), "value");
  ASSERT_NE(d.ImagingAnnot(), nullptr);
  // The copied annotations must point to their new record. If they still named the source, they
  // would hold a dangling pointer once the source is destroyed.
  EXPECT_EQ(d.ImagingAnnot()->Parent(), &d);
  EXPECT_EQ(Saved(*d.ImagingAnnot()), annot);
  ASSERT_NE(d.InputICCProfile(), nullptr);
  EXPECT_TRUE(d.InputICCProfile()->IsValid());
  EXPECT_EQ(d.InputICCProfile()->Description(), "Duplexion gamma 2.2 RGB");
  ASSERT_NE(d.OutputICCProfile(), nullptr);
  EXPECT_TRUE(d.OutputICCProfile()->IsValid());  // sRGB stays sRGB
  EXPECT_EQ(d.DefaultICCProfile(), nullptr);
  ASSERT_NE(d.ExifThumbnail, nullptr);
  EXPECT_EQ(d.ExifThumbnail->GetPixel24(2, 1), (TRGB{0x11, 0x22, 0x33}));
  EXPECT_EQ(d.ExifMake, "Maker");
  EXPECT_EQ(d.ExifFNumber(), 5.6);
  EXPECT_EQ(d.ExifTags, s.ExifTags);
  EXPECT_EQ(d.ICOSizes[3], (TIOIconSize{32, 16}));
  EXPECT_EQ(d.TGADateTime, 12345.5);
  EXPECT_EQ(d.RawCameraName, "Cam");
  EXPECT_TRUE(d.RawUseEmbeddedPreview());

  // Changing the copy's objects leaves the source's alone.
  d.ColorMap[5] = TRGB{9, 9, 9};
  // Each change below goes through a different owned object of d. If a pointer or buffer were
  // shared, the matching check on s would see it, so the comparisons between d and s have to come
  // before this point.
  d.JpegMarkers.GetMarkerData(0)[0] = 'X';
  d.IPTCInfoList.Clear();
  d.DICOMTags.Clear();
  d.GIFComments->SetStrings(0, "changed");
  d.ImagingAnnot()->Objects(0).Points.clear();
  d.InputICCProfile()->Clear();
  d.ExifThumbnail->Fill(0);
  d.SetExifFNumber(-1);
  EXPECT_EQ(s.ColorMap[5], (TRGB{5, 250, 2}));
  EXPECT_EQ(s.JpegMarkers.GetMarkerData(0)[0], 'E');
  EXPECT_EQ(s.IPTCInfoList.GetCount(), 1);
  EXPECT_EQ(s.DICOMTags.Count(), 1);
  EXPECT_EQ(s.GIFComments->Strings(0), "gif");
  EXPECT_EQ(Saved(*s.ImagingAnnot()), annot);
  EXPECT_TRUE(s.InputICCProfile()->IsValid());
  EXPECT_EQ(s.ExifThumbnail->GetPixel24(2, 1), (TRGB{0x11, 0x22, 0x33}));
  EXPECT_EQ(s.ExifFNumber(), 5.6);

  // A source without annotations or profiles frees the copy's.
  TIOParamsVals empty;
  // Assign must also remove what the source lacks. Otherwise a reused record would carry the
  // previous picture's profile, annotations or thumbnail into the next one.
  d.Assign(&empty);
  EXPECT_EQ(d.ImagingAnnot(), nullptr);
  EXPECT_EQ(d.InputICCProfile(), nullptr);
  EXPECT_EQ(d.OutputICCProfile(), nullptr);
  EXPECT_EQ(d.ExifThumbnail, nullptr);
  EXPECT_EQ(d.ColorMapCount(), 0);
}

TEST_F(IOParams, ReadersHandProfilesAndAnnotationsToTheRecordsObjects) {
  const std::vector<uint8_t> icc = IccFixture();
  const std::string annot = AnnotFixture();
  TIOParamsVals p;
  // The calls go through the base class, as in a reader that knows only TIEMetaParams, and the
  // results must still land in the derived record's own objects.
  TIEMetaParams& meta = p;
  meta.LoadInputICCProfile(icc.data(), int32_t(icc.size()));
  meta.LoadImagingAnnot(reinterpret_cast<const uint8_t*>(annot.data()), int32_t(annot.size()));
  ASSERT_NE(p.InputICCProfile(), nullptr);
  EXPECT_TRUE(p.InputICCProfile()->IsValid());
  ASSERT_NE(p.ImagingAnnot(), nullptr);
  EXPECT_EQ(p.ImagingAnnot()->ObjectsCount(), 5);
  // Repeated Get calls must return the existing object; making a new one would lose the data just
  // loaded.
  EXPECT_EQ(p.GetImagingAnnot(), p.ImagingAnnot());
  EXPECT_EQ(p.GetOutputICCProfile(), p.GetOutputICCProfile());
  EXPECT_TRUE(p.GetOutputICCProfile()->IsSRGB());
}

TEST_F(IOParams, RowConversionGoesThroughTheProfilesOnlyWhileTheyAreUsable) {
  // The switch is global and is restored on the last line. Once it has been changed, use only
  // EXPECT checks in this test: a failing ASSERT would return early and leave the setting altered
  // for later tests.
  const bool savedManagement = IEColorManagement;
  const std::vector<uint8_t> icc = IccFixture();
  TIOParamsVals p;
  p.GetInputICCProfile()->LoadFromBuffer(icc.data(), int32_t(icc.size()));
  // Two pixels of three bytes each, in BGR order.
  const uint8_t row[6] = {40, 80, 120, 200, 10, 0};
  uint8_t expected[6], out[6];
  TIEICC reference, srgb;
  reference.LoadFromBuffer(icc.data(), int32_t(icc.size()));
  srgb.LoadSRGB();
  // The expected bytes come from separate profile objects, so they don't depend on the record's
  // own conversion path.
  ASSERT_TRUE(reference.Transform(srgb, iecrBGR, iecrBGR, 0, 0, row, expected, 2));
  // If the profile left these pixels unchanged, a converted row and a plain copy would look the
  // same and the checks below would prove nothing.
  ASSERT_NE(std::memcmp(expected, row, 6), 0);

  IEColorManagement = false;  // off: the plain copy, profiles untouched
  uint8_t source[6];
  std::memcpy(source, row, 6);
  IEConvertColorRow(source, iecrBGR, out, iecrBGR, 2, &p);
  EXPECT_EQ(std::memcmp(out, row, 6), 0);
  EXPECT_FALSE(p.GetInputICCProfile()->IsTransformReady());

  IEColorManagement = true;
  IEConvertColorRow(source, iecrBGR, out, iecrBGR, 2, &p);
  EXPECT_EQ(std::memcmp(out, expected, 6), 0);
  // The transform is built on demand: it was not ready after the unmanaged call and is ready after
  // the first managed one.
  EXPECT_TRUE(p.GetInputICCProfile()->IsTransformReady());
  // After this the profile still exists and management is still on, yet the next call copies the
  // row unchanged. The transform is not built again.
  p.GetInputICCProfile()->FreeTransform();  // a reader's last row: now applied
  IEConvertColorRow(source, iecrBGR, out, iecrBGR, 2, &p);
  EXPECT_EQ(std::memcmp(out, row, 6), 0);

  // With an invalid input profile the default profile is the source.
  TIOParamsVals q;
  // The Get call makes an input profile but loads nothing into it, so it exists without being
  // valid. No output profile is set either, and the result still matches the conversion to sRGB.
  q.GetInputICCProfile();
  q.GetDefaultICCProfile()->LoadFromBuffer(icc.data(), int32_t(icc.size()));
  IEConvertColorRow(source, iecrBGR, out, iecrBGR, 2, &q);
  EXPECT_EQ(std::memcmp(out, expected, 6), 0);
  IEColorManagement = savedManagement;
}

TEST_F(IOParams, UpdateExifThumbnailResamplesTheTargetTo160Wide) {
  // Left half blue, right half red: the thumbnail keeps the halves apart.
  auto target = TIEBitmap::CreateSized(640, 480, ie24RGB);
  target->Fill(0x00FF0000);
  // The corners are inclusive: columns 320 to 639 are the right half of the 640, and rows 0 to 479
  // are the full height.
  target->FillRect(320, 0, 639, 479, 0x000000FF);
  auto owner = TVovidErIO::CreateFromBitmap(target.get());
  TIOParamsVals p(owner.get());
  p.UpdateExifThumbnail();
  ASSERT_NE(p.ExifThumbnail, nullptr);
  EXPECT_EQ(p.ExifThumbnail->GetWidth(), 160);
  // The height follows the target's proportions: 480 * 160 / 640 = 120.
  EXPECT_EQ(p.ExifThumbnail->GetHeight(), 120);
  // The samples lie well away from the colour edge at x = 80 in the thumbnail, where resampling
  // may blend the halves. Since each half is a single colour, any target pixel on the same side
  // serves as reference.
  EXPECT_EQ(p.ExifThumbnail->GetPixel24(10, 60), target->GetPixel24(10, 60));
  EXPECT_EQ(p.ExifThumbnail->GetPixel24(150, 60), target->GetPixel24(630, 60));

  // Without an owner there is no target bitmap, so the call must return quietly and leave the
  // thumbnail null.
  TIOParamsVals alone;
  alone.UpdateExifThumbnail();
  EXPECT_EQ(alone.ExifThumbnail, nullptr);
}
