// PostScript Language Level 2 output with the Document Structuring
// Conventions 3.0 comments (Adobe's PostScript Language Reference, third
// edition, and technical note 5001). There is no reader.
//
// Each page draws one image at the top left of the page, scaled to fill its
// width or height, as ASCII85 text holding run-length, CCITT fax (1-bit) or
// JPEG (colour) data. Lines end in CR LF. The writers take ie1g and ie24RGB;
// any other pixel format, an empty bitmap, a stream that refuses writes and a
// position past 2^31 - 1 set the abort flag.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "imaging/io/iedocwriters.h"

class TStream;
class TIEBitmap;
class TIOParamsVals;
class TMemoryStream;
struct TIECodecProgress;

// The header comments; the count of pages starts at 0. Raises on a stream
// error (EStreamError, EIEPositionLimitError).
std::unique_ptr<TIEPSWriterState> OpenPSFile(TStream& Stream, TIOParamsVals& IOParams);
// Adds a page at the end position and counts it in the header. Raises like OpenPSFile.
void WritePSPage(TIEPSWriterState& State, TStream& Stream, TIEBitmap& Bitmap, TIECodecProgress& Progress,
                 TIOParamsVals& IOParams);
// "%%Trailer" and "%%EOF" at the end position, then frees the state; nothing for a null state.
void ClosePSFile(std::unique_ptr<TIEPSWriterState> State, TStream& Stream);
// A one-page document; stream errors set the abort flag.
void WritePSStream(TStream& Stream, TIEBitmap& Bitmap, TIOParamsVals& IOParams, TIECodecProgress& Progress);

// One page at the stream's position: pageHeight x pageWidth points, page
// number pageNumber. Nothing is written when the abort flag is up once the
// page's data is made (stopped, or failed to encode).
void WritePSPageBody(TStream& Stream, TIEBitmap& Bitmap, TIOParamsVals& IOParams, int32_t PageHeight,
                     int32_t PageWidth, int32_t PageNumber, TIECodecProgress& Progress);
// The pixels as ASCII85 sections into Memory; returns the ASCII85 characters
// without line breaks and without each section's closing "~>".
int32_t EncodePSImageData(TMemoryStream& Memory, TIEBitmap& Bitmap, TIOParamsVals& IOParams,
                          TIECodecProgress& Progress);
// The number's decimal text with blanks on the right up to width characters.
std::string PadPSNumber(int32_t Number, int32_t Width);
