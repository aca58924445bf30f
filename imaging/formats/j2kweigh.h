// What a JPEG 2000 code stream makes OpenJPEG set up and work through,
// weighed from its headers before OpenJPEG reads them, against the bytes
// that can code samples (tile data and packed packet headers) and against
// the picture. What the weighing promises:
// - OpenJPEG sets every tile up at once when it reads the main header, and
//   each tile's code-blocks, precincts and packets when its decoding starts,
//   whether or not the stream holds data for them, and walks the precinct
//   positions: all of it is weighed from the main header and each tile's
//   own coding segments, and what no byte can carry is refused.
// - The packet headers are then read as a decoder reads them, in the order
//   of the progression and its changes: OpenJPEG's t1 runs every coding pass
//   they declare, up to the code-block's bit-planes (none where its zero
//   bit-planes reach its band's), over every sample of the code-block, and
//   only the packets that include a code-block pay for that work, by their
//   headers and the data they declare.
// - It fails closed: no path out of the reading leaves a tile's declared
//   passes uncounted. Headers that cannot be read as a decoder reads them
//   (a length past 32 bits, zero bit-planes OpenJPEG reads otherwise, a
//   high-throughput code-block of more passes than OpenJPEG decodes, packed
//   headers cut short) declare the most they could: every code-block of the
//   tile at the most passes its quantisation allows, times its area, never
//   less than what was read.
// - It holds what OpenJPEG itself sets up for the headers (precincts, tag
//   trees, code-blocks, the record of the packets read), never a list of the
//   packets; it looks at the caller's flag every few thousand packets, and
//   refuses as soon as the work due can no longer be paid by the bytes left.
// - SIZ must follow SOC (ISO/IEC 15444-1 A.5.1): the weighing never guesses
//   where OpenJPEG finds SIZ.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "imaging/formats/iecodec.h"
#include "imaging/formats/j2kstream.h"
#include "platform/classes/streams.h"

namespace iej2000 {

// Past the gate's pixel limit a code stream must show at least one byte per
// this many pixels: well beyond what wavelet coding of a flat picture reaches.
constexpr int64_t kPixelsPerCodedByte = 4096;

// What the weighing found: a fault (empty when the stream may be decoded)
// or the caller's stop; and, read on the way, the image and tile grid, the
// JP2's colour boxes (and what is wrong with them), the bytes OpenJPEG is
// to read as 0 (a transform flag it would refuse), whether every tile holds
// every resolution level whole, and the bytes that can code samples.
struct TJ2000Weighed {
  std::string fault;
  bool stopped = false;
  TJ2000PacketLayout grid;
  TJP2Colour jp2;
  std::string jp2Fault;
  std::vector<int64_t> cleared;
  bool tilesWhole = false;
  int64_t codingBytes = 0;
  // What a stream let through was weighed at: OpenJPEG's work in samples'
  // worth, and the bytes it is expected to hold at most (the picture's
  // samples and bitmap, the tiles' set-up and the largest tile's).
  int64_t work = 0, memory = 0;
};

// The stream from origin on, weighed; the flag is looked at on the way.
TJ2000Weighed WeighJ2000(TStream& stream, int64_t origin, TIECodecProgress& progress);

}  // namespace iej2000
