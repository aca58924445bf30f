// Recognising an image format from a stream's first bytes, and the library's
// 12-byte stream header that may precede an image inside a larger stream:
//
//   offset 0  4 bytes  tag: "JFIF", "PCX2" or "TIFF"
//   offset 4  4 bytes  0
//   offset 8  4 bytes  length of the data that follows, little-endian signed
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "imaging/io/ieregistry.h"

class TStream;

enum TIEStreamHeaderState : uint8_t {
  ieshNone,       // the 12 bytes are not a header with that tag
  ieshValid,      // a header whose data lies inside the stream
  ieshBadLength,  // a header whose length is negative or runs past the stream's end
};

// Reads 12 bytes at the position and tells whether they are a library header
// with the tag (the text of up to 5 bytes up to the first zero must equal it).
// The length is returned through length when valid. The position is restored.
TIEStreamHeaderState IECheckLibraryStreamHeader(TStream& stream, std::string_view tag, int32_t* length = nullptr);
// Writes a header with the tag and length at the stream's position.
void IEWriteLibraryStreamHeader(TStream& stream, std::string_view tag, int32_t length);

// File-type id of the content at the stream's position, 0 when none is
// recognised, by the tests of the format table's rows in its order
// (ieformatrow.h). The position is the same afterwards; raises only when no
// table is bound.
int32_t IEDetectStreamFormat(TStream& stream);
// File-type id of a file from its content, checked against its extension when
// checkExtension is set; 0 on every failure of the file, raises only when no
// table is bound.
int32_t IEDetectFileFormat(const std::string& fileName, bool checkExtension);
// "RIFF" at the position and "AVI " 8 bytes further; the position is restored.
bool IsAVIStream(TStream& stream);

// Reads up to n bytes at the position; returns the count read. Never raises.
int32_t IEStreamPeek(TStream& s, int64_t at, uint8_t* buf, int32_t n);
// Whether the n (at most 16) bytes at the position are the magic.
bool IEStreamStartsWith(TStream& s, int64_t at, const void* magic, int32_t n);

// The content tests belong to the readers, which sit in layers above this one:
// each installs its test here under its format's id, in place of the
// signature of the format's row (ieformatrow.h). An empty procedure takes
// the test out again: the row's signature serves, or nothing for a format
// without one.
void IESetContentTest(int32_t fileType, std::function<bool(TStream&)> test);
// True when the format has a test a reader installed, not its signature.
bool IEContentTestInstalled(int32_t fileType);
