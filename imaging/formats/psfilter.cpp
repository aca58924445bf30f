/*
 * Writes bitmaps as pages of a PostScript document, either one call for a single-page file or
 * open, page, close for several. The state object carries two stream offsets between those calls:
 * where the page count line starts and where the next page goes. Each page is encoded into memory
 * first, so the stream is touched only once the data is complete and its character count known.
 * The filter text put on the page and the encoder choose by the same parameters, which the page
 * body first matches to the bitmap's format.
 */
#include "imaging/formats/psfilter.h"

#include <algorithm>
#include <limits>
#include <vector>

#include "imaging/core/iebitmap.h"
#include "imaging/core/iepoints.h"
#include "imaging/core/iestreams.h"
#include "imaging/formats/iecodec.h"
#include "imaging/formats/iedocimage.h"
#include "imaging/io/ieencoders.h"
#include "imaging/io/iepdfobjects.h"
#include "imaging/io/ioparams.h"
#include "platform/classes/streams.h"
#include "platform/rtl/sysutils.h"

namespace {

using std::to_string;

// The "%%Title:" text. A title of printable ASCII goes out as it is; any other
// byte would end the comment line early (CR, LF) or break the Clean7Bit
// promise, so such a title becomes a PostScript string with octal escapes.
std::string TitleText(const std::string& title) {
  // Bytes above 127 fail this test whether char is signed (they are negative) or unsigned (they
  // exceed 126).
  const bool plain = std::all_of(title.begin(), title.end(), [](char c) { return c >= 32 && c <= 126; });
  if (plain) return title;
  std::string out = "(";
  for (const char c : title) {
    const auto byte = uint8_t(c);
    if (c == '(' || c == ')' || c == '\\') {
      out += '\\';
      out += c;
    } else if (byte >= 32 && byte <= 126) {
      out += c;
    } else {
      out += '\\';
      // Three octal digits, top two bits first: byte 233 gives 3, 5, 1 and so \351. The fixed
      // length keeps a following digit out of the escape.
      out += char('0' + (byte >> 6));
      out += char('0' + ((byte >> 3) & 7));
      out += char('0' + (byte & 7));
    }
  }
  return out + ")";
}

// ASCII85 text of the block as one section onto the stream; returns the
// section's characters without line breaks and the closing "~>".
int32_t WriteASCII85(TStream& out, const uint8_t* data, size_t length) {
  // ASCII85 turns 4 bytes into 5 characters, so half the int32 range leaves room for the growth as
  // well as for the casts below.
  if (length > size_t(std::numeric_limits<int32_t>::max() / 2))
    throw EIEPositionLimitError("PostScript image data past 1 GB");
  std::vector<char> text(static_cast<size_t>(IEASCII85EncodeBound(int32_t(length))));
  char* destination = text.data();
  int32_t counter = 0;
  const int32_t written = IEASCII85Encode(data, int32_t(length), destination, counter);
  out.WriteBuffer(text.data(), written);
  return counter;
}

// Run-length then ASCII85, as one section.
int32_t WriteRunLength85(TStream& out, const uint8_t* data, size_t length) {
  if (length > size_t(std::numeric_limits<int32_t>::max() / 2))
    throw EIEPositionLimitError("PostScript image data past 1 GB");
  // Sized for the worst case, then cut to the packed length, so that only real data reaches the
  // ASCII85 step.
  std::vector<uint8_t> packed(static_cast<size_t>(IEPackBitsEncodeBound(int32_t(length))));
  packed.resize(size_t(IEPackBitsEncode(data, int32_t(length), packed.data())));
  return WriteASCII85(out, packed.data(), packed.size());
}

// The CCITT variants are only for 1-bit pages and JPEG only for colour ones;
// a 1-bit page asked for JPEG is written run-length.
bool UsesCCITT(const TIOParamsVals& p) { return p.SamplesPerPixel == 1 && (p.PSCompression == 1 || p.PSCompression == 2); }
bool UsesJpeg(const TIOParamsVals& p) { return p.SamplesPerPixel == 3 && p.PSCompression == 3; }

}  // namespace

// Pads on the right and never cuts: 12 at width 6 becomes "12" and four spaces. The equal length
// is what lets the page count be overwritten in place.
std::string PadPSNumber(int32_t Number, int32_t Width) {
  std::string text = to_string(Number);
  if (int32_t(text.size()) < Width) text.append(size_t(Width) - text.size(), ' ');
  return text;
}

std::unique_ptr<TIEPSWriterState> OpenPSFile(TStream& Stream, TIOParamsVals& IOParams) {
  auto state = std::make_unique<TIEPSWriterState>();
  IEStreamWriteLine(Stream, "%!PS-Adobe-3.0");
  IEStreamWriteLine(Stream, "%%Creator: VovidEr");
  IEStreamWriteLine(Stream, "%%Title: " + TitleText(IOParams.PSTitle));
  IEStreamWriteLine(Stream, "%%CreationDate: " + FormatDateTime("ddd mmm dd hh:nn:ss yyyy", Now()));
  IEStreamWriteLine(Stream, "%%DocumentData: Clean7Bit");
  IEStreamWriteLine(Stream, "%%LanguageLevel: 2");
  // Must be taken right before the count line is written, since WritePSPage seeks here to read and
  // replace it.
  state->PageCountPosition = IEStreamOffset32(Stream);
  IEStreamWriteLine(Stream, "%%Pages: " + PadPSNumber(0, 6));
  // The corner is the paper size less one, so 595 by 842 gives "0 0 594 841". The subtraction is
  // done in 64 bits so it cannot overflow.
  IEStreamWriteLine(Stream, "%%BoundingBox: 0 0 " + to_string(int64_t(IOParams.PSPaperWidth) - 1) + ' ' +
                                to_string(int64_t(IOParams.PSPaperHeight) - 1));
  IEStreamWriteLine(Stream, "%%EndComments");
  state->EndPosition = IEStreamOffset32(Stream);
  return state;
}

void WritePSPage(TIEPSWriterState& State, TStream& Stream, TIEBitmap& Bitmap, TIECodecProgress& Progress,
                 TIOParamsVals& IOParams) {
  if (!IEDocWritable(Bitmap)) {
    Progress.Abort(kIEDocNotWritable);
    return;
  }
  Stream.SetPosition(State.PageCountPosition);
  char line[15] = {};
  const int32_t got = Stream.Read(line, sizeof line);
  // "%%Pages: " is 9 characters long, so the number starts at offset 9, and 14 bytes are needed
  // for the five characters taken from it.
  const std::string digits = got >= 14 ? Trim(std::string(line + 9, 5)) : std::string();
  const int32_t count = StrToIntDef(digits, 1);
  Stream.SetPosition(State.EndPosition);
  WritePSPageBody(Stream, Bitmap, IOParams, IOParams.PSPaperHeight, IOParams.PSPaperWidth, count + 1, Progress);
  // A page whose data was not made whole is not written, nor counted.
  if (Progress.Aborted()) return;
  // Moved only after a whole page. After an abort the offset and the count stay as they were, and
  // the next page goes to the same place.
  State.EndPosition = IEStreamOffset32(Stream);
  Stream.SetPosition(State.PageCountPosition);
  IEStreamWriteLine(Stream, "%%Pages: " + PadPSNumber(count + 1, 6));
  Stream.SetPosition(State.EndPosition);
}

// Takes ownership of the state, which is freed on return. A null state writes nothing.
void ClosePSFile(std::unique_ptr<TIEPSWriterState> State, TStream& Stream) {
  if (!State) return;
  Stream.SetPosition(State->EndPosition);
  IEStreamWriteLine(Stream, "%%Trailer");
  IEStreamWriteLine(Stream, "%%EOF");
}

void WritePSStream(TStream& Stream, TIEBitmap& Bitmap, TIOParamsVals& IOParams, TIECodecProgress& Progress) {
  if (!IEDocWritable(Bitmap)) {
    Progress.Abort(kIEDocNotWritable);
    return;
  }
  try {
    std::unique_ptr<TIEPSWriterState> state = OpenPSFile(Stream, IOParams);
    // An abort in here does not throw, so the trailer is still written and the file then declares
    // 0 pages.
    WritePSPage(*state, Stream, Bitmap, Progress, IOParams);
    ClosePSFile(std::move(state), Stream);
  } catch (const EStreamError& e) {
    // A stream that refused bytes, or a document past what 32-bit positions hold.
    Progress.Abort("PostScript: " + e.Message());
  }
}

void WritePSPageBody(TStream& Stream, TIEBitmap& Bitmap, TIOParamsVals& IOParams, int32_t PageHeight,
                     int32_t PageWidth, int32_t PageNumber, TIECodecProgress& Progress) {
  const int32_t w = Bitmap.GetWidth(), h = Bitmap.GetHeight();
  // The caller's parameters are changed to fit the bitmap, because both the encoder and the filter
  // text below depend on them.
  if (Bitmap.GetPixelFormat() == ie1g) {
    IOParams.BitsPerSample = 1;
    IOParams.SamplesPerPixel = 1;
  } else if (Bitmap.GetPixelFormat() == ie24RGB) {
    IOParams.BitsPerSample = 8;
    IOParams.SamplesPerPixel = 3;
  }
  int32_t fw = 1, fh = 1;
  IEFitKeepingAspect(w, h, PageWidth, PageHeight, fw, fh);
  const std::string ws = to_string(w), hs = to_string(h);
  // The page's first lines wait for its data: a page whose data was stopped
  // or failed writes nothing.
  TMemoryStream head;
  IEStreamWriteLine(head, "%%Page: " + to_string(PageNumber) + ' ' + to_string(PageNumber));
  // PostScript's origin is at the bottom left. Moving up by the page height and scaling y by a
  // negative value makes rows run downwards: with height 842 and fh 300 the picture spans y 842 to
  // 542.
  IEStreamWriteLine(head, "0 " + to_string(PageHeight) + " translate");
  IEStreamWriteLine(head, to_string(fw) + " -" + to_string(fh) + " scale");
  // Width, height, depth and the matrix stay on the operand stack until image or colorimage
  // consumes them at the end.
  IEStreamWriteLine(head, ws + ' ' + hs + ' ' + to_string(IOParams.BitsPerSample));
  IEStreamWriteLine(head, "[ " + ws + " 0 0 " + hs + " 0 0 ]");

  TMemoryStream encoded;
  // Has to run before the filter is chosen: it may change SamplesPerPixel, and its count goes into
  // the BeginData line.
  const int32_t count = EncodePSImageData(encoded, Bitmap, IOParams, Progress);
  if (Progress.Aborted()) return;
  head.SetPosition(0);
  IECopyStreamData(Stream, head, head.Size());
  const std::string beginData = "%%BeginData:      " + to_string(count) + " ASCII Bytes";
  if (IOParams.SamplesPerPixel == 3) {
    if (UsesJpeg(IOParams)) {
      IEStreamWriteLine(Stream, "currentfile /ASCII85Decode filter << >> /DCTDecode filter");
      // One data source holding all three components interleaved; "true 3" below announces a
      // separate source for each.
      IEStreamWriteLine(Stream, "false 3");
    } else {
      for (const char* c : {"r", "g", "b"}) IEStreamWriteLine(Stream, std::string("/") + c + "str " + ws + " string def");
      // Each call opens fresh filters and reads one row of one component, so the data must come as
      // separate sections in the order r, g, b for every row.
      for (const char* c : {"r", "g", "b"})
        IEStreamWriteLine(Stream, std::string("{currentfile /ASCII85Decode filter /RunLengthDecode filter ") + c +
                                      "str readstring pop}");
      IEStreamWriteLine(Stream, "true 3");
    }
    IEStreamWriteLine(Stream, beginData);
    IEStreamWriteLine(Stream, "colorimage");
  } else {
    if (UsesCCITT(IOParams)) {
      // K of -1 means Group 4 and 1 means mixed Group 3 coding, matching the flag given to
      // IEDocCCITTRows. With EndOfBlock false the decoder relies on Rows to know where to stop.
      IEStreamWriteLine(Stream, std::string("currentfile /ASCII85Decode filter << /K ") +
                                    (IOParams.PSCompression == 1 ? "-1" : "1") + " /BlackIs1 true /Columns " + ws +
                                    " /Rows " + hs +
                                    " /EndOfLine false /Uncompressed true /EncodedByteAlign false /EndOfBlock false"
                                    " >> /CCITTFaxDecode filter");
    } else {
      IEStreamWriteLine(Stream, "currentfile /ASCII85Decode filter /RunLengthDecode filter");
    }
    IEStreamWriteLine(Stream, beginData);
    IEStreamWriteLine(Stream, "image");
  }
  // The encoder leaves the position at the end of the data, so it is rewound before copying.
  encoded.SetPosition(0);
  IECopyStreamData(Stream, encoded, encoded.Size());
  IEStreamWriteLine(Stream, "%%EndData");
  IEStreamWriteLine(Stream, "showpage");
}

// Appends the encoded picture to Memory and returns its character count as WriteASCII85 counts it.
// Returns 0 with nothing written when the parameters and the bitmap's format disagree.
int32_t EncodePSImageData(TMemoryStream& Memory, TIEBitmap& Bitmap, TIOParamsVals& IOParams,
                          TIECodecProgress& Progress) {
  const int32_t w = Bitmap.GetWidth(), h = Bitmap.GetHeight();
  // One sample deeper than 1 bit is written as 8-bit colour, so a grey request takes the
  // three-component road.
  if (IOParams.SamplesPerPixel == 1 && IOParams.BitsPerSample > 1) {
    IOParams.SamplesPerPixel = 3;
    IOParams.BitsPerSample = 8;
  }
  if (IOParams.SamplesPerPixel > 3) IOParams.SamplesPerPixel = 3;
  // Only what the bitmap holds can be encoded; the page writers make the two agree.
  const bool bilevel = Bitmap.GetPixelFormat() == ie1g;
  if (IOParams.SamplesPerPixel == 1) {
    if (IOParams.BitsPerSample != 1 || !bilevel) return 0;
    if (UsesCCITT(IOParams)) {
      const std::vector<uint8_t> coded = IEDocCCITTRows(Bitmap, IOParams.PSCompression == 1, Progress);
      return WriteASCII85(Memory, coded.data(), coded.size());
    }
    const std::vector<uint8_t> rows = IEDocBilevelRows(Bitmap, Progress);
    return WriteRunLength85(Memory, rows.data(), rows.size());
  }
  if (Bitmap.GetPixelFormat() != ie24RGB) return 0;
  if (UsesJpeg(IOParams)) {
    const std::vector<uint8_t> jpeg = IEDocJpeg(Bitmap, IOParams, Progress);
    return WriteASCII85(Memory, jpeg.data(), jpeg.size());
  }
  std::vector<uint8_t> rgb(size_t(w) * 3), plane(static_cast<size_t>(w));
  int64_t count = 0;
  Progress.Begin(h);
  for (int32_t y = 0; y < h; ++y) {
    IEDocRGBRow(Bitmap, y, rgb.data());
    for (size_t c = 0; c < 3; ++c) {
      // Picks one component out of the interleaved row: for x = 2 and c = 1 that is byte 7.
      for (size_t x = 0; x < size_t(w); ++x) plane[x] = rgb[3 * x + c];
      count += WriteRunLength85(Memory, plane.data(), plane.size());
    }
    // Stopping leaves partial data in Memory, which WritePSPageBody drops when it sees the abort.
    if (Progress.Step()) break;
    // The sum is kept in 64 bits so that passing the int32 limit is caught here instead of
    // wrapping.
    if (count > std::numeric_limits<int32_t>::max())
      throw EIEPositionLimitError("PostScript image data past 2 GB");
  }
  return int32_t(count);
}
