// What a decode reads of a JPEG stream as the old-style TIFF gate predicts it
// (tiffpage::TJpegReadWalk), against what libjpeg itself reads of the same
// bytes: pictures of libjpeg's own encoder in several codings, as they are,
// with bytes after, before and within them, cut short, and two back to back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "imaging/formats/tiffpage.h"
#include "tests/support/jpeg_bytes_read.h"
#include "tests/support/jpeg_many_scans.h"
#include "tests/support/jpeg_scan_scripts.h"

namespace {

using testsupport::JpegReading;

struct Walked {
  bool draws = false;
  int64_t read = 0, counted = 0;
  bool operator==(const Walked&) const = default;
};

// The stream fed in pieces of `piece` bytes (0: at once), as the pieces of a
// page's strips feed it; the payloads it skips handed over unseen or not.
Walked Walk(const std::string& s, size_t piece, bool unseen) {
  tiffpage::TJpegReadWalk walk;
  const auto* bytes = reinterpret_cast<const uint8_t*>(s.data());
  for (size_t at = 0; at < s.size() && !walk.Ended();) {
    const int64_t n = int64_t(std::min(piece ? piece : s.size(), s.size() - at));
    const int64_t skip = std::min(walk.Skippable(), n);
    at += size_t(unseen && skip > 0 ? walk.Take(nullptr, skip) : walk.Take(bytes + at, n));
  }
  return {walk.Draws(), walk.Read(), walk.Counted()};
}

struct Picture {
  const char* name;
  std::string jpeg;
  bool scans;  // more than one scan
};

// width x height of channels, as libjpeg's compressor codes it after set-up.
template <class Setup>
std::string Encode(int32_t width, int32_t height, int32_t channels, Setup&& setup,
                   const testsupport::ScanScript* script = nullptr) {
  const testsupport::Raster r = testsupport::TexturedRaster(width, height, channels);
  testsupport::scripted::Frame frame;
  frame.width = width;
  frame.height = height;
  frame.components = channels;
  frame.input = channels == 1 ? JCS_GRAYSCALE : JCS_RGB;
  frame.h = frame.v = 2;
  frame.script = script;
  return testsupport::scripted::Compress(frame, [&](jpeg_compress_struct& c) {
    setup(c);
    jpeg_start_compress(&c, TRUE);
    while (c.next_scanline < c.image_height) {
      auto row = const_cast<JSAMPROW>(r.pixels.data() + size_t(width) * size_t(channels) * c.next_scanline);
      jpeg_write_scanlines(&c, &row, 1);
    }
    jpeg_finish_compress(&c);
  });
}

std::vector<Picture> Pictures() {
  const auto plain = [](jpeg_compress_struct&) {};
  const auto progressive = [](jpeg_compress_struct& c) { jpeg_simple_progression(&c); };
  const auto restarts = [](jpeg_compress_struct& c) { c.restart_interval = 1; };
  const auto restartRows = [](jpeg_compress_struct& c) {
    jpeg_simple_progression(&c);
    c.restart_in_rows = 1;
  };
  const auto arithmetic = [](jpeg_compress_struct& c) { c.arith_code = TRUE; };
  const auto arithmeticProgressive = [](jpeg_compress_struct& c) {
    jpeg_simple_progression(&c);
    c.arith_code = TRUE;
  };
  const auto fine = [](jpeg_compress_struct& c) {
    jpeg_set_quality(&c, 100, TRUE);
    c.comp_info[0].h_samp_factor = c.comp_info[0].v_samp_factor = 1;
  };
  static const testsupport::ScanScript perComponent = {{{0}, 0, 63, 0, 0}, {{1}, 0, 63, 0, 0}, {{2}, 0, 63, 0, 0}};
  return {
      {"baseline, colour", Encode(50, 38, 3, plain), false},
      {"baseline, grey", Encode(61, 17, 1, plain), false},
      {"baseline, colour at quality 100, 4:4:4", Encode(40, 40, 3, fine), false},
      {"progressive, colour", Encode(50, 38, 3, progressive), true},
      {"progressive, grey", Encode(61, 17, 1, progressive), true},
      {"restart after every MCU, colour", Encode(50, 38, 3, restarts), false},
      {"progressive, restart after every row, grey", Encode(61, 40, 1, restartRows), true},
      {"arithmetic, colour", Encode(50, 38, 3, arithmetic), false},
      {"arithmetic, progressive, colour", Encode(50, 38, 3, arithmeticProgressive), true},
      {"sequential, a scan per component", Encode(50, 38, 3, plain, &perComponent), true},
  };
}

// Where the picture's last scan's data end, by the scans' places; for a
// single-scan picture, its one scan's.
size_t DataEnd(const std::string& jpeg, bool scans) {
  const std::vector<testsupport::ScanPlace> places = testsupport::ScanPlaces(jpeg);
  return places.empty() ? 0 : scans ? places.back().end : places.front().end;
}

// s with `fill` 0xFF bytes before each of its markers after its start of
// image: between its segments, and in its coded data before restarts and
// the marker that ends them. libjpeg's encoder stuffs every 0xFF of coded
// data, so there a 0xFF followed by neither 0 nor 0xFF is a marker.
std::string WithFillBytes(const std::string& s, int fill) {
  const auto at = [&](size_t i) { return i < s.size() ? uint8_t(s[i]) : 0; };
  std::string out = s.substr(0, 2);
  size_t i = 2;
  while (i + 1 < s.size()) {
    out.append(size_t(fill), '\xFF');
    const uint8_t code = at(i + 1);
    if (code == 0xD9) break;
    const size_t segment = 2 + (size_t(at(i + 2)) << 8 | at(i + 3));
    out.append(s, i, segment);
    i += segment;
    if (code != 0xDA) continue;
    for (; i + 1 < s.size() && !(at(i) == 0xFF && at(i + 1) != 0 && !(at(i + 1) >= 0xD0 && at(i + 1) <= 0xD7)); ++i) {
      if (at(i) == 0xFF && at(i + 1) != 0) out.append(size_t(fill), '\xFF');
      out += s[i];
    }
  }
  return out + s.substr(i);
}

// s with `more` before every scan but the first, and before its end of image.
std::string BetweenScans(const std::string& s, const std::string& more) {
  const std::vector<testsupport::ScanPlace> places = testsupport::ScanPlaces(s);
  std::string out;
  size_t from = 0;
  for (const auto& place : places) {
    out.append(s, from, place.end - from);
    out += more;
    from = place.end;
  }
  return out + s.substr(from);
}

// Every picture, as it is and as readers meet it in files. Where libjpeg
// decodes it whole, the walk reads exactly what libjpeg reads; where libjpeg
// decodes rows and then stops at an error, the walk counts no more than
// libjpeg read. It counts up to the end of the last scan's data that a
// decode reads, for a picture of one scan that scan's. Fed at once, a byte
// at a time, or in pieces of 7 and 4,096 bytes, it comes to the same. It
// takes a stream to draw nothing where a scan header with a byte after it
// is never reached whole, or by the fail-closed rule: stray bytes before
// the first scan, which libjpeg skips.
TEST(TiffJpegWalk, ReadsWhatLibjpegReads) {
  const std::string other = Encode(24, 24, 1, [](jpeg_compress_struct&) {});
  const std::string com = std::string("\xFF\xFE\x00\x10", 4) + std::string(14, 'c');
  constexpr int kAny = -1;
  for (const Picture& p : Pictures()) {
    ASSERT_FALSE(p.jpeg.empty()) << p.name;
    const std::vector<testsupport::ScanPlace> places = testsupport::ScanPlaces(p.jpeg);
    ASSERT_FALSE(places.empty()) << p.name;
    // libjpeg's compressor ends the last scan's data with the end of image.
    ASSERT_EQ(DataEnd(p.jpeg, p.scans), p.jpeg.size() - 2) << p.name;
    const size_t size = p.jpeg.size(), first = places.front().start;
    const size_t header = first + 2 + (size_t(uint8_t(p.jpeg[first + 2])) << 8 | uint8_t(p.jpeg[first + 3]));
    const int decoded = JpegReading::kDecoded;
    const struct {
      std::string name, stream;
      bool draws;
      int libjpeg;  // what libjpeg makes of it: a JpegReading outcome, or kAny
      bool counts;  // to the end of the stream's last scan's data (DataEnd)
    } cases[] = {
        {"as it is", p.jpeg, true, decoded, true},
        {"bytes after its end", p.jpeg + "\x12\x34\xFF\xD8\xFF\xC0 more", true, decoded, true},
        {"zeros after its end", p.jpeg + std::string(1000, '\0'), true, decoded, true},
        {"another picture after it", p.jpeg + other, true, decoded, true},
        {"zeros before its end", testsupport::WithBeforeEnd(p.jpeg, std::string(300, '\0')), true, decoded, true},
        {"fill bytes before its markers", WithFillBytes(p.jpeg, 3), true, decoded, false},
        {"stray bytes between its scans", BetweenScans(p.jpeg, "\x01\x02\x03"), true, decoded, true},
        {"a comment before its first scan and its end",
         testsupport::WithBeforeEnd(testsupport::WithBeforeFirstScan(p.jpeg, com), com), true, decoded, true},
        // libjpeg takes no second scan in a picture whose first holds all its components.
        {"its last scan twice", testsupport::WithScanRepeated(p.jpeg, places.size() - 1, 1), true,
         p.scans ? kAny : JpegReading::kBrokeOff, true},
        {"stray bytes before its first scan", testsupport::WithBeforeFirstScan(p.jpeg, "\x01\x02"), false, decoded,
         false},
        {"cut within its first scan's header", p.jpeg.substr(0, header - 1), false, kAny, false},
        {"cut right after its first scan's header", p.jpeg.substr(0, header), false, kAny, false},
        {"cut a byte into its first scan's data", p.jpeg.substr(0, header + 1), true, kAny, false},
        {"cut halfway", p.jpeg.substr(0, (header + size) / 2), true, kAny, false},
        {"cut before its end of image", p.jpeg.substr(0, size - 2), true, decoded, false},
    };
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(p.name) + ", " + c.name);
      const Walked walked = Walk(c.stream, 0, false);
      EXPECT_EQ(walked.draws, c.draws);
      for (const size_t piece : {size_t(1), size_t(7), size_t(4096)}) {
        EXPECT_EQ(Walk(c.stream, piece, false), walked) << "in pieces of " << piece;
        EXPECT_EQ(Walk(c.stream, piece, true), walked) << "in pieces of " << piece << ", payloads unseen";
      }
      const JpegReading libjpeg =
          testsupport::ReadWithLibjpeg(reinterpret_cast<const uint8_t*>(c.stream.data()), c.stream.size());
      if (c.libjpeg != kAny) {
        EXPECT_EQ(int(libjpeg.outcome), c.libjpeg);
      }
      if (!walked.draws) continue;
      if (libjpeg.outcome == JpegReading::kDecoded) {
        EXPECT_EQ(walked.read, libjpeg.read);
      } else if (libjpeg.outcome == JpegReading::kBrokeOff) {
        EXPECT_LE(walked.counted, libjpeg.read);
      }
      EXPECT_LE(walked.counted, walked.read);
      if (c.counts) {
        EXPECT_EQ(walked.counted, int64_t(DataEnd(c.stream, p.scans)));
      }
    }
  }
}

}  // namespace
