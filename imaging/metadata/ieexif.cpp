/*
 * Moves EXIF fields and thumbnails between TIFF structures and a TIEMetaParams record, leaving the
 * parsing and writing to the functions in IEExifTIFFBridge, which must be set beforehand. The two
 * EXIF loaders read the fields into a temporary record, pass them on through IECopyEXIFParams, and
 * then reuse the temporary with an image index to decode thumbnails. Saving goes the other way:
 * tags first, then the thumbnail as a further page. Functions that work on a caller's stream
 * restore its position through TPositionGuard.
 */
#include "imaging/metadata/ieexif.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "imaging/core/iebitmap.h"
#include "imaging/core/ieboundedreader.h"
#include "imaging/core/iegeometry.h"
#include "imaging/core/ieinit.h"

// Both pointers start out null, which is what the checks before each use rely on.
TIEExifTIFFBridge IEExifTIFFBridge;

namespace {

// The bridge is filled when the formats unit starts; a call before that is a
// start-up fault, never a file without EXIF.
void RequireRead() {
  // Callers run this before they touch the record, so a raise here leaves its fields and thumbnail
  // as they were.
  if (!IEExifTIFFBridge.Read) IERaiseSlotNotInstalled("IEExifTIFFBridge.Read");
}

constexpr uint8_t kExifHeader[6] = {'E', 'x', 'i', 'f', 0, 0};
constexpr int64_t kHeaderSearch = 131072;

// Puts the stream back where it was on every way out.
class TPositionGuard {
public:
  // The position is taken at construction, so the guard has to be created before the first read.
  // The destructor also runs when the reader raises.
  explicit TPositionGuard(TStream& s) : stream_(s), position_(s.Position()) {}
  ~TPositionGuard() { stream_.Seek(position_, soBeginning); }
  TPositionGuard(const TPositionGuard&) = delete;
  TPositionGuard& operator=(const TPositionGuard&) = delete;
  int64_t Position() const { return position_; }

private:
  TStream& stream_;
  int64_t position_;
};

// The record's thumbnail, made when missing, emptied.
TIEBitmap& EmptyThumbnail(TIEMetaParams& params) {
  // The reference returned stays valid only while params keeps this bitmap object; resetting
  // ExifThumbnail would leave it dangling.
  if (!params.ExifThumbnail) params.ExifThumbnail = std::make_unique<TIEBitmap>();
  params.ExifThumbnail->FreeImage(true);
  return *params.ExifThumbnail;
}

// Stops at the first non-zero byte. Rows without a scanline are skipped, and a bitmap without rows
// counts as all zero.
bool AllBytesZero(TIEBitmap& b) {
  const size_t len = size_t(b.GetRowLen());
  for (int32_t y = 0; y < b.GetHeight(); ++y) {
    const auto* row = static_cast<const uint8_t*>(b.GetScanline(y));
    if (!row) continue;
    for (size_t k = 0; k < len; ++k)
      if (row[k] != 0) return false;
  }
  return true;
}

}  // namespace

void IECopyEXIFParams(const TIEMetaParams& s, TIEMetaParams& d, bool withThumbnail) {
  // Without this, copying a record onto itself with the thumbnail would delete the thumbnail
  // before it is read.
  if (&s == &d) return;
  d.ExifTags = s.ExifTags;
  if (withThumbnail) {
    // The destination gets a bitmap object of its own, or none when the source has none; its old
    // thumbnail goes in both cases.
    d.ExifThumbnail.reset();
    if (s.ExifThumbnail) {
      d.ExifThumbnail = std::make_unique<TIEBitmap>();
      d.ExifThumbnail->Assign(s.ExifThumbnail.get());
    }
  }
  // The fields are listed by hand. Since the EXIF loaders parse into a temporary record, a field
  // missing from this list would never reach the caller's record.
  d.HasExif = s.HasExif;
  d.SetExifOrientation(s.ExifOrientation());
  d.ExifImageDescription = s.TIFFImageDescription;
  d.ExifMake = s.ExifMake;
  d.ExifModel = s.ExifModel;
  d.ExifXResolution = s.ExifXResolution;
  d.ExifYResolution = s.ExifYResolution;
  d.ExifResolutionUnit = s.ExifResolutionUnit;
  d.ExifSoftware = s.ExifSoftware;
  d.ExifArtist = s.ExifArtist;
  d.ExifDateTime = s.ExifDateTime;
  // Multi-valued fields are reached by index, so each loop bound has to match the number of values
  // in its field.
  for (int32_t i = 0; i < 2; ++i) d.SetExifWhitePoint(i, s.GetExifWhitePoint(i));
  for (int32_t i = 0; i < 6; ++i) d.SetExifPrimaryChromaticities(i, s.GetExifPrimaryChromaticities(i));
  for (int32_t i = 0; i < 3; ++i) d.SetExifYCbCrCoefficients(i, s.GetExifYCbCrCoefficients(i));
  d.ExifYCbCrPositioning = s.ExifYCbCrPositioning;
  for (int32_t i = 0; i < 6; ++i) d.SetExifReferenceBlackWhite(i, s.GetExifReferenceBlackWhite(i));
  d.ExifRights = s.ExifRights;
  for (int32_t i = 0; i < 2; ++i) d.SetExifISOSpeedRatings(i, s.GetExifISOSpeedRatings(i));
  d.ExifVersion = s.ExifVersion;
  d.ExifDateTimeOriginal = s.ExifDateTimeOriginal;
  d.ExifDateTimeDigitized = s.ExifDateTimeDigitized;
  d.ExifSubsecTime = s.ExifSubsecTime;
  d.ExifSubsecTimeOriginal = s.ExifSubsecTimeOriginal;
  d.ExifSubsecTimeDigitized = s.ExifSubsecTimeDigitized;
  d.ExifFlashPixVersion = s.ExifFlashPixVersion;
  d.ExifRelatedSoundFile = s.ExifRelatedSoundFile;
  d.ExifUserComment = s.ExifUserComment;
  d.ExifUserCommentCode = s.ExifUserCommentCode;
  d.ExifRating = s.ExifRating;
  d.ExifXPTitle = s.ExifXPTitle;
  d.ExifXPComment = s.ExifXPComment;
  d.ExifXPAuthor = s.ExifXPAuthor;
  d.ExifXPKeywords = s.ExifXPKeywords;
  d.ExifXPSubject = s.ExifXPSubject;
  d.ExifExposureMode = s.ExifExposureMode;
  d.ExifWhiteBalance = s.ExifWhiteBalance;
  d.ExifDigitalZoomRatio = s.ExifDigitalZoomRatio;
  d.ExifFocalLengthIn35mmFilm = s.ExifFocalLengthIn35mmFilm;
  d.ExifSceneCaptureType = s.ExifSceneCaptureType;
  d.ExifGainControl = s.ExifGainControl;
  d.ExifContrast = s.ExifContrast;
  d.ExifSaturation = s.ExifSaturation;
  d.ExifSharpness = s.ExifSharpness;
  d.ExifSubjectDistanceRange = s.ExifSubjectDistanceRange;
  d.ExifImageUniqueID = s.ExifImageUniqueID;
  d.ExifGPSVersionID = s.ExifGPSVersionID;
  d.ExifGPSLatitudeRef = s.ExifGPSLatitudeRef;
  d.ExifGPSLatitude = s.ExifGPSLatitude;
  d.ExifGPSLongitudeRef = s.ExifGPSLongitudeRef;
  d.ExifGPSLongitude = s.ExifGPSLongitude;
  d.ExifGPSAltitudeRef = s.ExifGPSAltitudeRef;
  d.ExifGPSAltitude = s.ExifGPSAltitude;
  d.ExifGPSTimeStamp = s.ExifGPSTimeStamp;
  d.ExifGPSSatellites = s.ExifGPSSatellites;
  d.ExifGPSStatus = s.ExifGPSStatus;
  d.ExifGPSMeasureMode = s.ExifGPSMeasureMode;
  d.ExifGPSDOP = s.ExifGPSDOP;
  d.ExifGPSSpeedRef = s.ExifGPSSpeedRef;
  d.ExifGPSSpeed = s.ExifGPSSpeed;
  d.ExifGPSTrackRef = s.ExifGPSTrackRef;
  d.ExifGPSTrack = s.ExifGPSTrack;
  d.ExifGPSImgDirectionRef = s.ExifGPSImgDirectionRef;
  d.ExifGPSImgDirection = s.ExifGPSImgDirection;
  d.ExifGPSMapDatum = s.ExifGPSMapDatum;
  d.ExifGPSDestLatitudeRef = s.ExifGPSDestLatitudeRef;
  d.ExifGPSDestLatitude = s.ExifGPSDestLatitude;
  d.ExifGPSDestLongitudeRef = s.ExifGPSDestLongitudeRef;
  d.ExifGPSDestLongitude = s.ExifGPSDestLongitude;
  d.ExifGPSDestBearingRef = s.ExifGPSDestBearingRef;
  d.ExifGPSDestBearing = s.ExifGPSDestBearing;
  d.ExifGPSDestDistanceRef = s.ExifGPSDestDistanceRef;
  d.ExifGPSDestDistance = s.ExifGPSDestDistance;
  d.ExifGPSDateStamp = s.ExifGPSDateStamp;
  d.SetExifExposureTime(s.ExifExposureTime());
  d.SetExifFNumber(s.ExifFNumber());
  d.SetExifExposureProgram(s.ExifExposureProgram());
  d.SetExifCompressedBitsPerPixel(s.ExifCompressedBitsPerPixel());
  d.SetExifShutterSpeedValue(s.ExifShutterSpeedValue());
  d.SetExifApertureValue(s.ExifApertureValue());
  d.SetExifBrightnessValue(s.ExifBrightnessValue());
  d.SetExifExposureBiasValue(s.ExifExposureBiasValue());
  d.SetExifMaxApertureValue(s.ExifMaxApertureValue());
  d.SetExifSubjectDistance(s.ExifSubjectDistance());
  d.SetExifMeteringMode(s.ExifMeteringMode());
  d.SetExifLightSource(s.ExifLightSource());
  d.SetExifFlash(s.ExifFlash());
  d.SetExifFocalLength(s.ExifFocalLength());
  d.SetExifColorSpace(s.ExifColorSpace());
  d.SetExifImageWidth(s.ExifImageWidth());
  d.SetExifImageHeight(s.ExifImageHeight());
  d.SetExifFocalPlaneXResolution(s.ExifFocalPlaneXResolution());
  d.SetExifFocalPlaneYResolution(s.ExifFocalPlaneYResolution());
  d.SetExifFocalPlaneResolutionUnit(s.ExifFocalPlaneResolutionUnit());
  d.SetExifExposureIndex(s.ExifExposureIndex());
  d.SetExifSensingMethod(s.ExifSensingMethod());
  d.SetExifFileSource(s.ExifFileSource());
  d.SetExifSceneType(s.ExifSceneType());
  d.ExifMakerNote.Assign(s.ExifMakerNote);
}

// The first Write creates the structure from the tags, and the second adds the thumbnail to it, so
// their order matters. The bytes are collected in a private memory stream and copied out at the
// end.
std::vector<uint8_t> IESaveEXIFToBuffer(TIEMetaParams& params, bool withHeader) {
  if (!IEExifTIFFBridge.Write) IERaiseSlotNotInstalled("IEExifTIFFBridge.Write");
  TMemoryStream stream;
  IEExifTIFFBridge.Write(stream, nullptr, params);
  if (params.ExifThumbnail && !params.ExifThumbnail->IsEmpty()) {
    // Image index and compression are set on a temporary record, so the caller's own settings
    // survive the save.
    std::unique_ptr<TIEMetaParams> thumbParams = params.CreateTemporary();
    thumbParams->SetImageIndex(1);
    thumbParams->TIFFCompression = 6;  // old-style JPEG in TIFF, what EXIF thumbnails use
    // The first Write left the position behind its output; the second has to find the structure at
    // its start.
    stream.SetPosition(0);
    IEExifTIFFBridge.Write(stream, params.ExifThumbnail.get(), *thumbParams);
  }
  std::vector<uint8_t> out;
  out.reserve(size_t(stream.Size()) + 6);
  // The prefix is added only to the output, after the TIFF structure is complete, so the offsets
  // inside the structure count from its own first byte and not from "Exif".
  if (withHeader) out.assign(kExifHeader, kExifHeader + 6);
  const auto* bytes = static_cast<const uint8_t*>(stream.Memory());
  out.insert(out.end(), bytes, bytes + stream.Size());
  return out;
}

// The length is tested before the comparison, so a short or negative one gives false without
// reading the data.
bool IEIsExifMarkerData(const uint8_t* data, int32_t length) {
  // Exactly "Exif" as a zero-terminated text, looked at only inside the payload.
  return data && length >= 5 && std::memcmp(data, kExifHeader, 5) == 0;
}

int32_t IELoadEXIFFromAPP1(const uint8_t* data, int32_t length, TIEMetaParams& params) {
  // Six bytes of "Exif" 00 00 and at least a TIFF header behind them.
  if (!IEIsExifMarkerData(data, length) || length < 6 + 8) return 0;
  // Comes after the payload check, so data that is not EXIF gives 0 even while no reader is
  // installed.
  RequireRead();
  std::unique_ptr<TIEMetaParams> temp = params.CreateTemporary();
  // Starts behind the six prefix bytes, because the offsets in the structure count from the TIFF
  // header.
  TIEMemStream stream(data + 6, length - 6);
  TIEBitmap& thumbnail = EmptyThumbnail(params);
  IEExifTIFFBridge.Read(stream, nullptr, *temp, ieetrExifData);
  // Passing true would replace the bitmap that thumbnail refers to, and the reads below would then
  // write to a destroyed object.
  IECopyEXIFParams(*temp, params, false);
  params.HasExif = true;
  // Index 1 selects the second image directory, where EXIF keeps the thumbnail. The stream is
  // rewound because the first read moved it.
  temp->SetImageIndex(1);
  stream.SetPosition(0);
  if (!IEExifTIFFBridge.Read(stream, &thumbnail, *temp, ieetrThumbnail)) thumbnail.FreeImage(true);
  IEApplyExifOrientation(thumbnail, params.TIFFOrientation());
  return 1;
}

// Camera raw files are untrusted: every byte of the search comes through the
// bounded reader, and each candidate header is read at a checked position.
int64_t IEFindTIFFHeaderInStream(TIEBufferedReadStream& stream) {
  TPositionGuard guard(stream);
  // The size of the whole stream, not just of the part searched: a first-directory offset may well
  // point beyond the search window.
  const int64_t total = stream.Size();
  TIEBoundedReader file(stream);
  // Near the end of the stream the buffer shrinks to what is left, so the read asks for no more
  // than there is.
  std::vector<uint8_t> bytes(size_t(std::min<int64_t>(kHeaderSearch, file.Remaining())));
  if (!file.TryReadBytes(bytes.data(), int64_t(bytes.size()))) return -1;
  TIEBoundedReader in(bytes.data(), bytes.size());
  // A header takes 8 bytes, so with 20 bytes in the buffer the last start tried is 12.
  for (int64_t i = 0; in.Holds(i, 8); ++i) {
    uint8_t order[2];
    in.ReadAt(i, order, 2);
    const bool little = order[0] == 'I' && order[1] == 'I';
    if (!little && !(order[0] == 'M' && order[1] == 'M')) continue;
    uint16_t version = 0;
    uint32_t first = 0;
    // The byte-order mark decides how both numbers are read; the flag passed is true for "MM".
    if (!in.ReadU16(i + 2, !little, version) || !in.ReadU32(i + 4, !little, first)) continue;
    // Two matching letters can turn up by chance, so version and offset must fit too. The bytes 49
    // 49 2A 00 08 00 00 00 give version 42 and offset 8, accepted when the stream is longer than 8
    // bytes. In "II" order, the letters RO read as 0x4F52 and RS as 0x5352.
    if (int64_t(first) < total && (version == 42 || version == 0x4F52 || version == 0x5352)) return i;
  }
  return -1;
}

// Returns one of the two arguments, not a copy, so the result lives only as long as they do. With
// usable images 1024 and 160 pixels wide, the second is chosen.
TIEBitmap* IEChooseRawThumbnail(TIEBitmap& image0, TIEBitmap& image1) {
  const bool use0 = !image0.IsEmpty() && !AllBytesZero(image0);
  const bool use1 = !image1.IsEmpty() && !AllBytesZero(image1);
  if (use0 && use1) return image1.GetWidth() < image0.GetWidth() ? &image1 : &image0;
  if (use0) return &image0;
  if (use1) return &image1;
  return nullptr;
}

int32_t IELoadEXIFFromTIFFStream(TIEBufferedReadStream& stream, TIEMetaParams& params) {
  RequireRead();
  TPositionGuard guard(stream);
  std::unique_ptr<TIEMetaParams> temp = params.CreateTemporary();
  // Both candidates are local, so the chosen one is copied into the record's thumbnail before they
  // go.
  TIEBitmap image0, image1;
  TIEBitmap& thumbnail = EmptyThumbnail(params);
  IEExifTIFFBridge.Read(stream, nullptr, *temp, ieetrExifData);
  IECopyEXIFParams(*temp, params, false);
  params.HasExif = true;
  TIEBitmap* images[2] = {&image0, &image1};
  for (int32_t k = 0; k < 2; ++k) {
    temp->SetImageIndex(k);
    // Every read has to begin at the start of the structure, and the previous one left the stream
    // elsewhere.
    stream.Seek(guard.Position(), soBeginning);
    // Emptying a failed image makes IEChooseRawThumbnail pass over it. If neither is usable, the
    // record's thumbnail stays empty.
    if (!IEExifTIFFBridge.Read(stream, images[k], *temp, ieetrThumbnail)) images[k]->FreeImage(true);
  }
  if (TIEBitmap* chosen = IEChooseRawThumbnail(image0, image1)) thumbnail.Assign(chosen);
  return 1;
}

// Unlike the EXIF loaders, this hands the caller's record straight to the reader, without a
// temporary or a field copy.
int32_t IEReadTIFFIntoParams(TStream& stream, TIEMetaParams& params) {
  RequireRead();
  TPositionGuard guard(stream);
  TIEBitmap& thumbnail = EmptyThumbnail(params);
  IEExifTIFFBridge.Read(stream, &thumbnail, params, ieetrNormal);
  return 1;
}
