// JPEG blocks that name the same bytes, for the tests of the purse that pays
// for a picture's charged scans: a JPEG of many end-of-band scans behind
// comment segments that make its bytes pay for it alone, one JPEG inside
// another's first comment so that the inner one's bytes are a suffix of the
// outer one's, and a picture of more scans than libjpeg's own script.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/jpeg_many_scans.h"
#include "tests/support/jpeg_oracle.h"
#include "tests/support/testsupport.h"

namespace sharedjpeg {

inline std::string U16(uint32_t v) { return {char(v >> 8), char(v)}; }

inline void AppendComments(std::string& out, int64_t bytes) {
  for (int64_t left = bytes; left > 0;) {
    const int64_t payload = std::min<int64_t>(left, 65533);
    out += "\xFF\xFE" + U16(uint32_t(payload + 2)) + std::string(size_t(payload), 'c');
    left -= payload;
  }
}

// jpeg with `padding` bytes of comment segments after its start of image.
inline std::string Padded(const std::string& jpeg, int64_t padding) {
  std::string out = "\xFF\xD8";
  AppendComments(out, padding);
  return out + jpeg.substr(2);
}

// Two JPEGs of the same picture whose bytes partly overlap: the first is
// jpeg behind `padding` bytes of comments; the second starts inside the
// first's last comment, `overlap` bytes before the first's end of image
// (a comment of its own swallows the first's tail), and goes on past it
// with `padding2` bytes of comments of its own and jpeg's data. Empty where
// the overlap does not fit in one comment of each.
struct Overlapping {
  std::string bytes;   // both, the second's tail after the first
  int64_t second = 0;  // where the second starts
  int64_t firstSize = 0, secondSize = 0;
};
inline Overlapping Overlap(const std::string& jpeg, int64_t padding, int64_t overlap, int64_t padding2) {
  const std::string data = jpeg.substr(2);
  // The second's start of image and comment marker lie in the first's last comment.
  const int64_t inLast = overlap - int64_t(data.size());
  if (inLast < 6 || inLast > padding || overlap - 6 > 65533) return {};
  Overlapping o;
  o.bytes = "\xFF\xD8";
  AppendComments(o.bytes, padding - inLast);
  std::string last(size_t(inLast), 'c');
  // The second's comment runs from here over the first's tail.
  last.replace(0, 6, "\xFF\xD8\xFF\xFE" + U16(uint32_t(overlap - 4)));
  o.bytes += "\xFF\xFE" + U16(uint32_t(inLast + 2));
  o.second = int64_t(o.bytes.size());
  o.bytes += last + data;
  o.firstSize = int64_t(o.bytes.size());
  AppendComments(o.bytes, padding2);
  o.bytes += data;
  o.secondSize = int64_t(o.bytes.size()) - o.second;
  return o;
}

// Bytes of comment a JPEG of `work` picoseconds of charged scans needs so
// that its bytes pay for it alone with a quarter of them to spare.
inline int64_t PaddingFor(int64_t work, int64_t bytes, int64_t picosecondsPerByte) {
  return std::max<int64_t>(0, work * 4 / 3 / picosecondsPerByte - bytes);
}

// A scan script that keeps the progression with 44 scans: the three
// components' DC together, the first's AC coefficients one scan each up to
// the 40th and the rest in one, the others' in one each. A tile of it holds
// more scans than libjpeg's own script for three components (14).
inline std::string FortyFourScans(const testsupport::Raster& picture, bool arithmetic = false) {
  testsupport::TempDir dir;
  std::string script = "0,1,2: 0 0 0 0;\n";
  for (int k = 1; k <= 40; ++k) script += "0: " + std::to_string(k) + " " + std::to_string(k) + " 0 0;\n";
  script += "0: 41 63 0 0;\n1: 1 63 0 0;\n2: 1 63 0 0;\n";
  testsupport::WriteFileBytes(dir / "scans.txt", script);
  std::vector<std::string> options = {"-sample", "1x1", "-scans", (dir / "scans.txt").string()};
  if (arithmetic) options.push_back("-arithmetic");
  return testsupport::Cjpeg(picture, options);
}

}  // namespace sharedjpeg
