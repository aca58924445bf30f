// What the library knows of one of its own formats, as one row of the format
// table: its registry entry, how the sniffer recognises it, its codecs, and
// the component's operations with the steps that make them differ.
//
// The table lives with the readers and writers (imaging/formats/ieformattable.cpp),
// above this unit: the formats unit hands it over when the library is bound
// (the slot IEIOFormatsUnit.Table, ieioset.h), and the registry, the sniffer,
// the codec table and the component read it through IEFormatRows. Its order
// is the sniffer's: distinctive signatures first, weak tests last.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

class TStream;
class TIEBitmap;
class TIOParamsVals;
class TVovidErIO;
struct TIEProgressRecord;
struct TIECodecCall;
class TIECodecFrames;

// ---------------------------------------------------------------- the component's steps
// How a format's load and save operations differ from the pattern the
// component follows for all of them (ioformatops.cpp).

// How a load's body differs from the pattern.
enum TIELoadBody : uint8_t { ilbPlain, ilbPNG, ilbPSD, ilbPCX, ilbTIFF };

struct TIELoadSteps {
  int32_t FileType = 0;  // the codec row and the type recorded (IEFormatLoadSteps fills it)
  bool Wrapper = false;  // file shape: the stream body run on the opened file
  TIELoadBody Body = ilbPlain;
  bool Mask = false;        // the reader's mask becomes the alpha channel
  bool BMPAlpha = false;    // the reader gets the inverse of BMPAlphaOption
  bool DefaultDpi = true;   // a resolution below 2 becomes 300
  bool AdjustDpi = true;    // AutoAdjustDPI equalises
  bool ViewDpi = true;      // the view learns the resolution
};

enum TIEConversion : uint8_t {
  iecNone,
  iec24RGB,    // ie24RGB unless ie24RGB or ie1g
  iec24RGB48,  // the same, keeping ieRGB48 too
  iecUnlaid,   // ie24RGB for the formats the writer has no layout for
};
enum TIESaveShape : uint8_t {
  issFull,         // the abort flag set while the target is checked; no target, no file
  issWrapper,      // the stream body on the file, the abort flag as it was
  issWrapperAbort  // the same, the abort flag set first
};
enum TIESaveBody : uint8_t { isbPlain, isbMask, isbICO, isbBMP, isbJ2K, isbPSD };

struct TIESaveSteps {
  int32_t FileType = 0;  // IEFormatSaveSteps fills it
  TIESaveShape Shape = issFull;
  TIEConversion Convert = iecNone;
  TIESaveBody Body = isbPlain;
};

// ---------------------------------------------------------------- sniffing

// What a signature looks at: the stream, where the sniff started (the
// position to read from) and the stream's whole size, not what lies after
// the position.
struct TIESniffContext {
  TStream& Stream;
  int64_t Start;
  int64_t Size;
};

// When the sniffer tries a row's test (first match wins):
enum TIESniffStrength : uint8_t {
  isnMagic,  // in table order, among the fixed signatures
  isnScan,   // after every signature: a search through the first bytes
  isnGuess,  // last of all, after the content tests of the program's formats
};

// ---------------------------------------------------------------- the row

using TIECodecReadFn = void (*)(TStream& stream, TIEBitmap& bitmap, TIOParamsVals& params, bool preview,
                                TIEProgressRecord& progress, TIECodecCall& call);
using TIECodecWriteFn = void (*)(TStream& stream, TIEBitmap& bitmap, TIOParamsVals& params,
                                 TIEProgressRecord& progress, TIECodecCall& call);

struct TIEFormatRow {
  int32_t Id = 0;  // the file-type id (ieregistry.h)

  // ---- the registry's entry (ieregistry.h)
  const char* Name = nullptr;   // null: no entry
  const char* Extensions = "";  // upper case, without dots, ";"-separated
  int32_t Registered = 0;       // the entry's place in the registry's list, from 1
  bool CanRead = false;
  bool CanWrite = false;
  uint16_t PreviewPages = 0;       // pages of the save-parameter dialog (ppJPEG ...)
  bool (*Available)() = nullptr;   // null: always; else the entry is made only when it answers true

  // ---- recognising the content (iestreamload.h)
  // The tag of the library's 12-byte header that may stand before the
  // format's data in a stream; tried at the row's place, before its test.
  const char* StreamHeader = nullptr;
  TIESniffStrength Strength = isnMagic;
  int64_t MinSize = 0;  // the test runs only on a stream longer than this (0: any)
  // The fixed bytes that mark the format: the sniffer's test while no
  // content test is installed for the row.
  bool (*Signature)(const TIESniffContext& context) = nullptr;
  // The reader's own test, installed in the signature's place at start-up
  // (IESetContentTest). It reads from the stream's position and leaves it there.
  bool (*ContentTest)(TStream& stream) = nullptr;

  // ---- the codecs (iecodectable.h): the library reads and writes JPEG itself
  TIECodecReadFn Reader = nullptr;
  TIECodecWriteFn Writer = nullptr;
  // A format of several frames that the component composes reads them in
  // order through this (iecodectable.h).
  std::unique_ptr<TIECodecFrames> (*Frames)(TStream& stream, TIOParamsVals& params) = nullptr;
  // A parameters-only read that is not the reader's preview (JPEG's header,
  // a metafile's frame); a bitmap only when the caller gave one. It sets the
  // abort flag on failure.
  void (*ReadParams)(TStream& stream, TIEBitmap* bitmap, TIOParamsVals& params, TIEProgressRecord& progress) =
      nullptr;

  // ---- the component's operations by id (vovideriocomp.h)
  void (*LoadFile)(TVovidErIO& io, const std::string& fileName) = nullptr;
  void (*LoadStream)(TVovidErIO& io, TStream& stream) = nullptr;
  bool FileByExtension = true;  // LoadFromFile reaches LoadFile (else LoadFromFileFormat only)
  bool StreamByContent = true;  // LoadFromStream reaches LoadStream
  bool StreamByFormat = true;   // LoadFromStreamFormat reaches LoadStream
  void (*SaveFile)(TVovidErIO& io, const std::string& fileName) = nullptr;
  void (*SaveStream)(TVovidErIO& io, TStream& stream) = nullptr;
  // SaveToFile's extensions, lower case, each with its dot and a closing ";",
  // and its place in SaveToFile's order (from 1): the first row whose id or
  // extensions match wins.
  const char* SaveExtensions = "";
  int32_t SaveOrder = 0;
  // The steps of the component's per-format operations; a stream's, when
  // its FileType is -1, are the file's.
  TIELoadSteps Load;
  TIELoadSteps StreamLoad{.FileType = -1};
  TIESaveSteps Save;
  TIESaveSteps StreamSave{.FileType = -1};
};

// The table the formats unit bound, in its order. Raises EIESlotNotInstalled
// naming IEIOFormatsUnit.Table when none is bound.
std::span<const TIEFormatRow> IEFormatRows();
// The row of that id, or null.
const TIEFormatRow* IEFindFormatRow(int32_t fileType);
// The rows that have a place in another order (a column such as Registered
// or SaveOrder; 0: none), in that order.
std::vector<const TIEFormatRow*> IEFormatRowsInOrder(int32_t TIEFormatRow::*place);
// The load and save steps of the row of that id, for a file or a stream,
// with its FileType; a format without a row has the plain steps.
TIELoadSteps IEFormatLoadSteps(int32_t fileType, bool stream);
TIESaveSteps IEFormatSaveSteps(int32_t fileType, bool stream);

// Puts every row's reader and writer in the codec table and its content test
// in place of its signature, and takes them out again; the formats unit's
// start-up calls them (IEIOFormatsUnit.Install and .Remove).
void IEInstallFormatRows();
void IERemoveFormatRows();
