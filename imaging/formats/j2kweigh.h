// What a JPEG 2000 code stream makes OpenJPEG set up and work through,
// weighed from its headers before OpenJPEG reads them, against the bytes
// that can code samples (tile data and packed packet headers) and against
// the picture. What the weighing promises:
// - OpenJPEG sets every tile up at once when it reads the main header, and
//   each tile's code-blocks, precincts and packets when its decoding starts,
//   whether or not the stream holds data for them, and walks the precinct
//   positions: all of it is weighed from the main header and each tile's
//   own coding segments, and what no byte can carry is refused.
// - A tile is weighed through the coding segments OpenJPEG decodes it with:
//   the main header's, then those of every tile-part of it that OpenJPEG
//   reads (a last one whose length runs past the stream's end included), in
//   their order, each as OpenJPEG applies it (a COD or QCD to every
//   component over what came before, a COC, QCC or RGN to one, POC entries
//   added and cut to the layers and components as OpenJPEG cuts them).
// - The packet headers are then read as OpenJPEG's t2 reads them, in the
//   order its packet iterator reaches the packets (in the position-led
//   orders only those it reaches: its walk's arithmetic is OpenJPEG's), with
//   its tag trees (no value past 999). Paid for are the packets it reads,
//   the code-blocks it visits (every one of the precinct, for each packet
//   whose first bit is 1) and the coding passes its t1 runs over every sample
//   of their code-blocks: up to 3 (Mb - P) - 2 a code-block of Mb bit-planes
//   and P zero ones (as the region's shift lifts them), none where P reaches
//   Mb; and the codeword segments and chunks of them that the declared
//   passes make OpenJPEG keep and walk, passes that run or not. Only the
//   packets whose passes run or that make segments pay, by their headers and
//   the data they declare; what the bytes left can no longer pay is refused
//   before the code-blocks of the packet that brings it are visited.
// - It fails closed: where OpenJPEG would stop reading a tile's headers with
//   an error (a length past 32 bits, packed headers it cannot join, a
//   precinct past the grid), the tile declares the most its code-blocks
//   could, never less than what was read.
// - It holds no more than OpenJPEG's own set-up of the largest tile: a word
//   for each precinct, a bit for each packet, the tag trees and code-blocks
//   of a precinct once one of its bands includes something; never a list of
//   the packets. It looks at the caller's flag every few thousand steps of
//   every loop that can run long (tile-parts and their segments, tiles,
//   packets, positions), so that a stop takes effect within milliseconds.
// - For a stream let through, work is all it weighed, in samples' worth (a
//   sample being some 36 to 50 ns of OpenJPEG's decoding of a photograph):
//   the set-up, each tile's own part, the walk, the packets, the visits,
//   the passes and the segments, which the bytes were found to pay for; and
//   memory the most bytes the decode is expected to hold: the picture's
//   samples and bitmap, the tiles' set-up with the largest tile's, the tile
//   data and packed headers OpenJPEG copies, and its records of the largest
//   tile's codeword segments.
// - SIZ must follow SOC (ISO/IEC 15444-1 A.5.1): the weighing never guesses
//   where OpenJPEG finds SIZ.
// - High-throughput code-blocks followed, in OpenJPEG's order of decoding
//   (tile by tile, component by component), by code-blocks of another style
//   of more than 660 flags ((w + 2) ((h + 3) / 4 + 2): 64 x 64 has 1188) are
//   refused: OpenJPEG 2.5 writes past its buffer of code-block flags there.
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
  // How the reading of the packet headers came out: the packets read, the
  // bytes of tile data and packed headers it left after the last of them,
  // and whether every tile's iterator came to its end before its data did.
  // A stream OpenJPEG's encoder wrote is read through with nothing left.
  int64_t packetsRead = 0, bytesLeft = 0;
  bool readThrough = false;
  // The codeword segments the headers read start, and the pieces of them
  // their packets bring (OpenJPEG keeps and walks each).
  int64_t segments = 0, chunks = 0;
  // The most bytes the reading of one tile's packet headers held.
  int64_t readingBytes = 0;
};

// The stream from origin on, weighed; the flag is looked at on the way.
TJ2000Weighed WeighJ2000(TStream& stream, int64_t origin, TIECodecProgress& progress);

}  // namespace iej2000
