// The DICOM reader's state for one call, shared by the element parser
// (iedicom.cpp) and the pixel reader (iedicompixels.cpp).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class TIEBitmap;
class TIEBoundedReader;
class TIOParamsVals;
struct TIECodecProgress;

struct TDICOMContext {
  TIOParamsVals* Params = nullptr;
  TIEBitmap* Bitmap = nullptr;  // the caller's or a temporary one
  TIECodecProgress* Progress = nullptr;
  TIEBoundedReader* Reader = nullptr;  // over the buffered stream; positions count from the start
  int64_t StreamSize = 0;
  bool NoPreamble = false;
  bool LittleEndian = true;
  std::string TransferSyntax;
  // The pixel data element's VR as the file gives it ("OB", "OW"; "xs" when implicit).
  std::string PixelDataVR;
  int32_t SamplesPerPixel = 1;
  std::string Photometric;  // without the blanks and zero bytes around it
  int32_t PlanarConfiguration = 0;
  int32_t NumberOfFrames = 1;
  int32_t PixelRepresentation = 0;
  int32_t Columns = 0;
  int32_t Rows = 0;
  int32_t BitsAllocated = 0;
  int32_t BitsStored = 0;
  int32_t BytesPerSample = 0;
  // Red, green and blue palette lookup tables; empty until read.
  std::vector<uint16_t> LUT[3];
  double WindowCenter = -1;
  double WindowWidth = -1;
  double RescaleIntercept = 0;
  double RescaleSlope = 1;
};

// Decodes frame ImageIndex of the pixel data value at the reader's position
// into the context's bitmap; sets the abort flag on failure.
void ReadDICOMPixels(TDICOMContext& c);
