// PDF 1.4 output with one image per page (ISO 32000-1; the objects come from
// imaging/io/iepdfobjects.h). There is no reader.
//
// A document is built in memory and reaches the stream only when it is
// closed. Objects of a one-page document: 1 catalog, 2 shared resources,
// 3 image, 4 content stream, 5 page, 6 page tree, 7 information. Each
// further page adds its image, content stream and page before the tree.
// The writers take ie1g and ie24RGB; any other pixel format, an empty
// bitmap, a stream that refuses writes and a position past 2^31 - 1 set the
// abort flag.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "imaging/io/iedocwriters.h"
#include "imaging/io/iepdfobjects.h"

class TStream;
class TIEBitmap;
class TIOParamsVals;
struct TIECodecProgress;

// The catalog (object 1) and the shared resources (object 2).
std::unique_ptr<TIEPDFDocument> CreatePDFDocument();
// Adds the bitmap's image, content stream and page. PDFCompression 4 on a
// 1-bit image becomes 3 in the parameters too.
void WritePDFPage(TIEPDFDocument& Document, TIEBitmap& Bitmap, TIOParamsVals& IOParams, TIECodecProgress& Progress);
// The page tree and information dictionary, then the whole file; frees the
// document on every path; nothing for a null document. Raises on a stream
// error (EStreamError, EIEPositionLimitError).
void ClosePDFFile(std::unique_ptr<TIEPDFDocument> Document, TStream& Stream, TIOParamsVals& IOParams);
// A one-page document; stream errors set the abort flag.
void WritePDFStream(TStream& Stream, TIEBitmap& Bitmap, TIOParamsVals& IOParams, TIECodecProgress& Progress);

// The image stream of CCITT-coded bytes (padded here to a multiple of 4) of
// a width x height page: /Filter /CCITTFaxDecode and its /DecodeParms with K.
std::unique_ptr<TIEPDFStreamObject> MakePDFCCITTStream(int32_t K, std::vector<uint8_t> Coded, int32_t Width,
                                                       int32_t Height);
