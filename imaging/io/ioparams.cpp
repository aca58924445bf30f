/*
 * Keeps the settings and metadata that go with one image: their defaults, copying, clearing, and
 * the objects made on first use. The plain fields are reset and copied in one assignment through
 * Fields(), while base fields, lists and owned objects are handled one by one. Setters spread a
 * value to its per-format copies or pass the resolution on to the owner's view, so the order of
 * setter calls and block copies matters. A temporary record shares the owner but does not send its
 * resolution to the view. The first record made also installs the row conversion that runs pixels
 * through a record's ICC profiles.
 */
#include "imaging/io/ioparams.h"

#include <algorithm>
#include <climits>

#include "imaging/core/ieconvert.h"
#include "imaging/metadata/ieexif.h"
#include "imaging/core/iegeometry.h"
#include "imaging/core/ieinit.h"
#include "imaging/core/ieresample.h"
#include "imaging/core/ierowconv.h"
#include "imaging/io/vovideriocomp.h"

// Records copy these four pointers when they are made or reset, so a procedure installed later
// does not reach a record that already exists.
TTIFFLZWDecompressProc IEDefTIFFLZWDecompress = nullptr;
TTIFFLZWCompressProc IEDefTIFFLZWCompress = nullptr;
TGIFLZWDecompressProc IEDefGIFLZWDecompress = nullptr;
TGIFLZWCompressProc IEDefGIFLZWCompress = nullptr;

namespace {

// A copy of source's object in target (made when missing), or none when source has none.
template <class T>
void AssignOwned(std::unique_ptr<T>& target, const T* source, T* (TIOParamsVals::*make)(), TIOParamsVals& self) {
  // No object in the source means none in the target either, so a test for null gives the same
  // answer on both records.
  if (!source) {
    target.reset();
    return;
  }
  (self.*make)()->Assign(source);
}

}  // namespace

bool IEParamsColorRowTransform(TIOParamsVals& params, const void* source, int32_t sourceLayout, void* dest,
                               int32_t destLayout, int32_t count) {
  TIEICC* input = params.InputICCProfile();
  // An input profile that is missing or not valid gives way to the default one. Without a default
  // the input is taken as it is, and the next check turns it down if it is of no use.
  TIEICC* profile = !params.DefaultICCProfile() || (input && input->IsValid()) ? input : params.DefaultICCProfile();
  // Applied marks a profile whose conversion has been done; running it again would shift the
  // colours twice.
  if (!profile || !profile->IsValid() || profile->Applied) return false;
  // The creating getter is used on purpose: a record without an output profile converts to sRGB,
  // and output cannot be null.
  TIEICC* output = params.GetOutputICCProfile();
  if (!output->IsValid()) return false;
  return profile->Transform(*output, sourceLayout, destLayout, 0, 0, source, dest, count);
}

void IEInstallColorRowProfileTransform() { IEColorRowProfileTransform = &IEParamsColorRowTransform; }

TIOParamsVals::TIOParamsVals(TVovidErIO* owner)
    : OwnerIO(owner),
      GIFComments(std::make_unique<TStringList>()),
      PNGTextKeys(std::make_unique<TStringList>()),
      PNGTextValues(std::make_unique<TStringList>()),
      PXMComments(std::make_unique<TStringList>()) {
  // The row conversion can only reach profiles through a record, so the first record installs it
  // (once: records are also made on worker threads).
  static const bool installed = [] {
    // A conversion that was installed earlier is kept.
    if (!IEColorRowProfileTransform) IEInstallColorRowProfileTransform();
    return true;
  }();
  (void)installed;
  // With an owner this calls back into it, through IEBitmap and SetViewDpi, while the record is
  // still being constructed. The owner must be able to answer both by the time it makes its
  // record.
  SetDefaultParams();
}

TIOParamsVals::~TIOParamsVals() = default;

void TIOParamsVals::SetDefaultParams() {
  // The plain fields in one step; the warnings of the last decode and the
  // media frame delay are not settings and stay as they are.
  const int32_t warnings = JpegWarningCount, firstWarning = JpegFirstWarningCode, lastWarning = JpegLastWarningCode,
                damage = JpegDamageWarningCount, mediaDelay = MediaFrameDelay;
  std::string firstText = std::move(JpegFirstWarningText), lastText = std::move(JpegLastWarningText),
              damageText = std::move(JpegFirstDamageText);
  Fields() = TIOParamsFields{};
  JpegWarningCount = warnings;
  JpegFirstWarningCode = firstWarning;
  JpegLastWarningCode = lastWarning;
  JpegFirstWarningText = std::move(firstText);
  JpegLastWarningText = std::move(lastText);
  JpegDamageWarningCount = damage;
  JpegFirstDamageText = std::move(damageText);
  MediaFrameDelay = mediaDelay;

  // What remains keeps the order of its side effects: the view follows the
  // resolution, and ResetEXIF drops the EXIF marker and the orientation copy.
  FreeColorMap();
  BitsPerSample = 8;
  SamplesPerPixel = 3;
  // A record without an owner keeps the width, height and resolution it had; an owner without a
  // target leaves just the width and height alone.
  if (OwnerIO) {
    if (TIEBitmap* target = OwnerIO->IEBitmap()) {
      Width = target->GetWidth();
      Height = target->GetHeight();
    }
    SetDpiX(IEDefaultDpiX);
    SetDpiY(IEDefaultDpiY);
  }
  FullWidth = 0;
  FullHeight = 0;

  TIFFCompression = 0;
  // The setter also puts 0 into the DCX, GIF, ICO, CUR and TIFF indexes.
  SetImageIndex(0);
  SetImageCount(0);
  TIFFSubIndex = -1;
  TIFFPhotometric = 2;
  TIFFPlanarConfig = 1;
  TIFFXPos = 0;
  TIFFYPos = 0;
  TIFFTileIndex = -1;
  TIFFDocumentName.clear();
  TIFFImageDescription.clear();
  TIFFPageName.clear();
  TIFFPageNumber = -1;
  TIFFPageCount = -1;
  SetTIFFOrientation(1);
  TIFFFillOrder = 1;
  TIFFLittleEndian = true;

  IPTCInfoList.Clear();
  PXMComments->Clear();
  // After this the EXIF orientation is 0 while the TIFF orientation stays 1.
  ResetEXIF();

  imagingAnnot_.reset();
  inputICCProfile_.reset();
  // The next GetOutputICCProfile makes a new object with sRGB in it, so dropping this one restores
  // the default.
  outputICCProfile_.reset();
  defaultICCProfile_.reset();
  XMPPacket.clear();
}

void TIOParamsVals::ResetInfo() {
  IPTCInfoList.Clear();
  imagingAnnot_.reset();
  JpegMarkers.Clear();
  ResetEXIF();
  GIFComments->Clear();
  DICOMTags.Clear();
  PNGTextKeys->Clear();
  PNGTextValues->Clear();
  TIFFDocumentName.clear();
  TIFFImageDescription.clear();
  TIFFPageName.clear();
  TGADescription.clear();
  TGAAuthor.clear();
  TGAImageName.clear();
  PXMComments->Clear();
  XMPPacket.clear();
  // Only the input profile belongs to the file that was read. The output and default profiles are
  // settings and hold for the next load.
  inputICCProfile_.reset();
}

void TIOParamsVals::Assign(const TIOParamsVals* source) {
  if (!source || source == this) return;
  const TIOParamsVals& s = *source;
  BitsPerSample = s.BitsPerSample;
  SamplesPerPixel = s.SamplesPerPixel;
  Width = s.Width;
  Height = s.Height;
  // Through the setters, so that an attached view follows.
  SetDpiX(s.DpiX());
  SetDpiY(s.DpiY());
  // Overwrites the per-format indexes for the moment: with ImageIndex 3 and GIFImageIndex 1 in the
  // source, GIFImageIndex becomes 3 here and 1 again with the block copy below.
  SetImageIndex(s.ImageIndex());
  SetImageCount(s.ImageCount());
  FullWidth = s.FullWidth;
  FullHeight = s.FullHeight;
  // After the setters above: their copies (the per-format image indexes and
  // counts) take the source's own values, which may differ.
  Fields() = s.Fields();

  TIFFCompression = s.TIFFCompression;
  // SetImageIndex above has already written this field. It lies in the base, outside the block
  // copy, so the source's own value has to be put back here; the same goes for TIFFImageCount.
  TIFFImageIndex = s.TIFFImageIndex;
  TIFFSubIndex = s.TIFFSubIndex;
  TIFFPhotometric = s.TIFFPhotometric;
  TIFFPlanarConfig = s.TIFFPlanarConfig;
  TIFFXPos = s.TIFFXPos;
  TIFFYPos = s.TIFFYPos;
  TIFFTileIndex = s.TIFFTileIndex;
  TIFFDocumentName = s.TIFFDocumentName;
  TIFFImageDescription = s.TIFFImageDescription;
  TIFFPageName = s.TIFFPageName;
  TIFFPageNumber = s.TIFFPageNumber;
  TIFFPageCount = s.TIFFPageCount;
  SetTIFFOrientation(s.TIFFOrientation());
  TIFFImageCount = s.TIFFImageCount;
  TIFFFillOrder = s.TIFFFillOrder;
  TIFFLittleEndian = s.TIFFLittleEndian;

  GIFComments->Assign(s.GIFComments.get());
  JpegMarkers.Assign(&s.JpegMarkers);
  PNGTextKeys->Assign(s.PNGTextKeys.get());
  PNGTextValues->Assign(s.PNGTextValues.get());
  DICOMTags.Assign(s.DICOMTags);
  IPTCInfoList.Assign(&s.IPTCInfoList);
  // The getter builds a missing object for this record and the contents are copied into it, so the
  // two records never share one.
  AssignOwned(imagingAnnot_, s.imagingAnnot_.get(), &TIOParamsVals::GetImagingAnnot, *this);
  PXMComments->Assign(s.PXMComments.get());
  IECopyEXIFParams(s, *this, true);
  // The EXIF copy set the TIFF orientation from the EXIF one.
  SetTIFFOrientation(s.TIFFOrientation());
  XMPPacket = s.XMPPacket;
  ColorMap = s.ColorMap;
  AssignOwned(inputICCProfile_, s.inputICCProfile_.get(), &TIOParamsVals::GetInputICCProfile, *this);
  AssignOwned(outputICCProfile_, s.outputICCProfile_.get(), &TIOParamsVals::GetOutputICCProfile, *this);
  AssignOwned(defaultICCProfile_, s.defaultICCProfile_.get(), &TIOParamsVals::GetDefaultICCProfile, *this);
}

// The value is stored in any case, but the view hears of it only from a record that has an owner
// and is not temporary. The flag tells the axes apart: false here, true in SetDpiY.
void TIOParamsVals::SetDpiX(int32_t v) {
  TIEMetaParams::SetDpiX(v);
  if (OwnerIO && !temporary_) OwnerIO->SetViewDpi(false, v);
}

void TIOParamsVals::SetDpiY(int32_t v) {
  TIEMetaParams::SetDpiY(v);
  if (OwnerIO && !temporary_) OwnerIO->SetViewDpi(true, v);
}

// A reader that wants a different index for one format must set that field after this call, or it
// is overwritten.
void TIOParamsVals::SetImageIndex(int32_t v) {
  TIEMetaParams::SetImageIndex(v);  // ImageIndex and TIFFImageIndex
  DCXImageIndex = v;
  GIFImageIndex = v;
  ICOImageIndex = v;
  CURImageIndex = v;
}

// The media frame count follows as well, so OpenMediaFile passes its number of frames only once.
void TIOParamsVals::SetImageCount(int32_t v) {
  TIEMetaParams::SetImageCount(v);  // ImageCount and TIFFImageCount
  AVIFrameCount = v;
  GIFImageCount = v;
  MediaFrameCount = v;
}

// JpegLoadExifThumbnail is also a public field: writing to it directly leaves loadThumbnail_
// behind, so change both through here.
void TIOParamsVals::SetLoadThumbnail(bool v) {
  loadThumbnail_ = v;
  JpegLoadExifThumbnail = v;
}

// Once this has been called, InputICCProfile() is no longer null even if nothing was loaded, so a
// test for a usable profile must ask IsValid() too.
TIEICC* TIOParamsVals::GetInputICCProfile() {
  if (!inputICCProfile_) inputICCProfile_ = std::make_unique<TIEICC>();
  return inputICCProfile_.get();
}

TIEICC* TIOParamsVals::GetOutputICCProfile() {
  if (!outputICCProfile_) {
    outputICCProfile_ = std::make_unique<TIEICC>();
    // Loaded only when the object is made, so a profile put into it later survives further calls.
    outputICCProfile_->LoadSRGB();
  }
  return outputICCProfile_.get();
}

TIEICC* TIOParamsVals::GetDefaultICCProfile() {
  if (!defaultICCProfile_) defaultICCProfile_ = std::make_unique<TIEICC>();
  return defaultICCProfile_.get();
}

TIEImagingAnnot* TIOParamsVals::GetImagingAnnot() {
  if (!imagingAnnot_) imagingAnnot_ = std::make_unique<TIEImagingAnnot>(this);
  return imagingAnnot_.get();
}

void TIOParamsVals::UpdateExifThumbnail() {
  TIEBitmap* target = OwnerIO ? OwnerIO->IEBitmap() : nullptr;
  if (!target || target->IsEmpty()) return;
  TSize size;
  // INT_MAX leaves the height open, so the width alone decides: 1600 x 1200 becomes 160 x 120.
  IEFitSize(target->GetWidth(), target->GetHeight(), kExifThumbnailWidth, INT_MAX, true, false, size);
  if (!ExifThumbnail) ExifThumbnail = std::make_unique<TIEBitmap>();
  // A very flat picture such as 4000 x 10 would come out at less than one row, so the height is
  // held at 1 or more.
  if (!ExifThumbnail->Allocate(size.cx, std::max(size.cy, 1), ie24RGB)) return;
  ResampleBitmap(*target, *ExifThumbnail, rfTriangle);
}

void TIOParamsVals::LoadInputICCProfile(const uint8_t* data, int32_t length) {
  GetInputICCProfile()->LoadFromBuffer(data, length);
}

void TIOParamsVals::LoadImagingAnnot(const uint8_t* data, int32_t length) {
  GetImagingAnnot()->LoadFromBuffer(data, length);
}

std::unique_ptr<TIEMetaParams> TIOParamsVals::CreateTemporary() const {
  // Same owner and defaults, but intermediate results must not reach the owner's view.
  auto temp = std::make_unique<TIOParamsVals>(nullptr);
  // The owner is attached only now because the constructor already runs SetDefaultParams, which
  // would have sent the default resolution to the view before temporary_ could be set. The flag
  // must be on before the second run below, which picks up the size of the owner's target.
  temp->OwnerIO = OwnerIO;
  temp->temporary_ = true;
  temp->SetDefaultParams();
  return temp;
}
