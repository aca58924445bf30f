// HD Photo (file type 29) through the platform's imaging component
// (platform/wic: jxrlib in a helper process), over the library's own streams.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "imaging/formats/iecodec.h"

class TStream;
class TIEBitmap;
class TIOParamsVals;

class TIEWICReader : public TObject {
  DX_CLASS(TIEWICReader, TObject)
public:
  TIEWICReader();
  ~TIEWICReader() override;
  void Close();
  bool Available() const;
  // False for file types without a decoder here and for data whose container
  // does not hold up; the stream stays the caller's.
  bool Open(TStream& stream, int32_t fileType);
  // Decodes frame `index` into the bitmap; any failure sets aborting and
  // leaves the bitmap untouched.
  void ReadFrame(int32_t index, TIEBitmap& bitmap, bool& aborting, TIOParamsVals* ioParams);
  // Where ReadFrame's failure was a buffer it could not have: the reason, of
  // the too-large kind; empty otherwise.
  const std::string& NoBuffer() const { return noBuffer_; }
  // The size of the frame ReadFrame last decoded; 0 before.
  int32_t FrameWidth() const;
  int32_t FrameHeight() const;

  double DpiX = 0;
  double DpiY = 0;
  // A raised flag ends the helper program's work (a failed read); may be null.
  const std::atomic<bool>* Stop = nullptr;

private:
  std::vector<uint8_t> bytes_;
  TStream* stream_ = nullptr;
  int64_t startPos_ = 0;
  int32_t frameWidth_ = 0;
  int32_t frameHeight_ = 0;
  bool opened_ = false;
  std::string noBuffer_;
};

class TIEWICWriter : public TObject {
  DX_CLASS(TIEWICWriter, TObject)
public:
  TIEWICWriter();
  ~TIEWICWriter() override;
  bool Available() const;
  bool Open(TStream& stream, int32_t fileType);
  // Encodes the bitmap as the file's one frame; false (nothing written)
  // when the codec refuses it. ie8p, ie32f, ieCIELab and ie32RGB raise
  // EIEAssertion: the container has no layout for them.
  bool WriteFrame(TIEBitmap& bitmap, TIOParamsVals* ioParams);
  // Writes the encoded file to the stream; false on a short write.
  bool Close();

  double DpiX = 0;
  double DpiY = 0;
  // A raised flag ends the helper program's work (a failed write); may be null.
  const std::atomic<bool>* Stop = nullptr;
  double ImageQuality = -1;
  double CompressionQuality = -1;
  bool Lossless = false;
  bool UseCodecOptions = false;
  uint8_t Quality = 1;
  uint8_t Overlap = 1;
  uint8_t Subsampling = 3;
  uint16_t HorizontalTileSlices = 0;
  uint16_t VerticalTileSlices = 0;
  bool FrequencyOrder = true;
  uint8_t TiffCompressionMethod = 1;

private:
  TStream* stream_ = nullptr;
  int64_t startPos_ = 0;
  std::unique_ptr<std::vector<uint8_t>> encoded_;
};

// Frame ImageIndex of the HD Photo at the stream's position. Preview is not
// consulted: the frame is always decoded. Failures set the abort flag.
void ReadWICStream(TStream& stream, TIEBitmap& bitmap, TIOParamsVals& ioParams, bool preview,
                   TIECodecProgress& progress);
// The bitmap as an HD Photo with HDPQuality and HDPLossless, then the
// parameters' EXIF tags. Failures set the abort flag.
void WriteWICStream(TStream& stream, TIEBitmap& bitmap, TIOParamsVals& ioParams, TIECodecProgress& progress);
