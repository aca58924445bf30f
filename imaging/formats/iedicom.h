// DICOM files (PS3.10 file format, PS3.5 data elements and encodings): the
// content test, the element parser and the pixel reader for uncompressed,
// DICOM RLE, baseline, extended and progressive JPEG, JPEG 2000 and lossless
// JPEG pixel data.
//
// Every data element goes into the parameters' DICOM tag list; the elements
// that describe the image fill the reader's context. Grey pictures are
// windowed, rescaled and stretched to the full range of ie8g or ie16g.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>

class TObject;
class TStream;
class TIEBitmap;
class TIOParamsVals;
struct TIECodecProgress;

// "DICM" 128 bytes after the position. The position is put back; raises nothing.
bool IsDICOMStream(TStream& Stream);

// Parameters before the bitmap, Preview last. Bitmap may be null (a
// parameters-only call). Frame IOParams.ImageIndex() is read, clamped to the
// frames the file holds. Data that cannot be read set the abort flag.
void ReadDICOMStream(TStream& Stream, TIOParamsVals& IOParams, TIEBitmap* Bitmap, TIECodecProgress& Progress,
                     bool Preview);

// PackBits as DICOM RLE stores each byte plane: header byte n (signed) 0..127
// copies n + 1 bytes, -1..-127 repeats the next byte 1 - n times, -128 is
// skipped. Stops when Count bytes are produced or the stream ends, and never
// writes past Dest + Count. Returns the bytes read from the stream.
int32_t UnpackDICOMRLE(TStream& Stream, uint8_t* Dest, int32_t Count);

using TIELosslessProgress = std::function<void(TObject* sender, int32_t percent)>;

// One lossless JPEG frame (ITU-T T.81 annex H, Huffman coded) of Length bytes
// at the stream's position, rows top to bottom: precision 8 into Out8 (one or
// three components interleaved), other precisions into Out16 (one component).
// OutSamples is the capacity of the buffer in samples; a frame larger than
// it, or whose precision asks for the buffer that is null, fails. False on
// every failure, and when Stop (may be null) is raised at the end of a row;
// what was decoded before stays.
bool DecodeLosslessJPEG(TStream& Stream, uint16_t* Out16, uint8_t* Out8, int64_t OutSamples, TObject* Sender,
                        const TIELosslessProgress& OnProgress, int64_t Length, const std::atomic<bool>* Stop = nullptr);
