// Scans of nothing but end-of-band runs added to a JPEG file: each makes
// libjpeg visit every block of its component for a few bytes. Plain C++, for
// the tests and the benchmarks alike.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>

namespace testsupport {

namespace manyscans {

inline std::string U16(uint32_t v) { return {char(v >> 8), char(v)}; }

// Huffman table 3 of AC codes: the end-of-band runs EOB0 .. EOB14 (symbols
// r << 4) with the 4-bit codes 0 .. 14.
inline std::string EobTable() {
  std::string body(1, char(0x13));
  for (int len = 1; len <= 16; ++len) body += char(len == 4 ? 15 : 0);
  for (int r = 0; r < 15; ++r) body += char(r << 4);
  return "\xFF\xC4" + U16(uint32_t(body.size() + 2)) + body;
}

// One AC scan of component id over blocks blocks, coded as end-of-band runs
// of up to 32,767 blocks: a first scan (Ah = 0) of band Ss..Se, or a
// refinement (Ah > 0) of a band whose coefficients are all 0, which takes no
// correction bits.
inline std::string EobScan(int id, int64_t blocks, int ss = 63, int se = 63, int ah = 0, int al = 0) {
  std::string data;
  uint32_t acc = 0;
  int bits = 0;
  auto put = [&](uint32_t value, int n) {
    for (int k = n - 1; k >= 0; --k) {
      acc = (acc << 1) | ((value >> k) & 1);
      if (++bits == 8) {
        data += char(acc);
        if (acc == 0xFF) data += '\0';
        acc = 0;
        bits = 0;
      }
    }
  };
  for (int64_t left = blocks; left > 0;) {
    const int64_t run = std::min<int64_t>(left, 32767);
    int r = 0;
    while ((int64_t(2) << r) <= run) ++r;
    put(uint32_t(r), 4);
    put(uint32_t(run - (int64_t(1) << r)), r);
    left -= run;
  }
  while (bits) put(1, 1);
  return "\xFF\xDA" + U16(8) + char(1) + char(id) + char(0x03) + char(ss) + char(se) + char(ah << 4 | al) + data;
}

}  // namespace manyscans

// The table and scans scans end-of-band scans of jpeg's components in turn
// (one frame, ending in its end-of-image marker): each end-of-band runs over
// every block of its component, which leave the picture as it was. The
// scans' band and point transforms are those of EobScan. Empty where jpeg
// is not such a file.
inline std::string EobScansFor(const std::string& jpeg, int32_t scans, int ss = 63, int se = 63, int ah = 0,
                               int al = 0) {
  // The frame header: its size and each component's id and sampling.
  size_t at = 2;
  while (at + 4 <= jpeg.size() && uint8_t(jpeg[at]) == 0xFF) {
    const uint8_t marker = uint8_t(jpeg[at + 1]);
    if (marker == 0xC0 || marker == 0xC1 || marker == 0xC2) break;
    at += 2 + (uint8_t(jpeg[at + 2]) << 8 | uint8_t(jpeg[at + 3]));
  }
  if (at + 10 > jpeg.size() || jpeg.size() < 2 || jpeg.substr(jpeg.size() - 2) != "\xFF\xD9") return {};
  const auto byte = [&](size_t i) { return int64_t(uint8_t(jpeg[i])); };
  const int64_t height = byte(at + 5) << 8 | byte(at + 6), width = byte(at + 7) << 8 | byte(at + 8);
  const int components = int(byte(at + 9));
  int64_t hMax = 1, vMax = 1;
  for (int c = 0; c < components; ++c) {
    hMax = std::max(hMax, byte(at + 11 + 3 * size_t(c)) >> 4);
    vMax = std::max(vMax, byte(at + 11 + 3 * size_t(c)) & 15);
  }
  std::string extra = manyscans::EobTable();
  for (int32_t s = 0; s < scans; ++s) {
    const size_t c = at + 10 + 3 * size_t(s % components);
    const int64_t w = (width * (byte(c + 1) >> 4) + hMax - 1) / hMax,
                  h = (height * (byte(c + 1) & 15) + vMax - 1) / vMax;
    extra += manyscans::EobScan(int(byte(c)), ((w + 7) / 8) * ((h + 7) / 8), ss, se, ah, al);
  }
  return extra;
}

// jpeg with those scans before its end-of-image marker; empty where jpeg is
// not such a file.
inline std::string WithEobScans(const std::string& jpeg, int32_t scans, int ss = 63, int se = 63, int ah = 0,
                                int al = 0) {
  const std::string extra = EobScansFor(jpeg, scans, ss, se, ah, al);
  if (extra.empty()) return {};
  return jpeg.substr(0, jpeg.size() - 2) + extra + "\xFF\xD9";
}

}  // namespace testsupport
