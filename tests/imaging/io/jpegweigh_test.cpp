// The weighing of a JPEG stream without decoding it against the watch over a
// real decode: over files of every scan kind, refused and loaded, files
// whose scans break the progression and frames that give components the same
// id, both come to the same decision with the same words; the ledger both
// share charges among the first 100 scans those that libjpeg's decoder or
// encoder says break the progression; and what the walk cannot take as JPEG
// is left to the decoder.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "imaging/core/iebitmap.h"
#include "imaging/core/iestreams.h"
#include "imaging/io/ieprogress.h"
#include "imaging/io/ioparams.h"
#include "imaging/io/jpegfilt.h"
#include "imaging/io/jpegwork.h"
#include "tests/support/jpeg_eob_scans.h"
#include "tests/support/jpeg_many_scans.h"
#include "tests/support/jpeg_scan_scripts.h"
#include "tests/support/testsupport.h"

namespace {

struct Decoded {
  bool failed = false;
  std::string reason;
  TIEFailureKind kind = iefDamaged;
};

Decoded Decode(const std::string& jpeg) {
  Decoded d;
  TIEMemStream stream(jpeg.data(), int64_t(jpeg.size()));
  TIEBitmap bitmap;
  TIOParamsVals params;
  std::atomic<bool> aborting{false};
  TIEProgressRecord progress;
  progress.Aborting = &aborting;
  progress.fOnAbortReason = [&](std::string_view why, const TIEFailure& failure) {
    if (!d.reason.empty()) return;
    d.reason = why;
    d.kind = failure.Kind;
  };
  ReadJpegStream(stream, bitmap, params, progress);
  d.failed = aborting.load();
  return d;
}

struct Weighed {
  bool refused = false;
  std::string reason;
};

Weighed Weigh(const std::string& bytes, int64_t limit) {
  TIEMemStream stream(bytes.data(), int64_t(bytes.size()));
  Weighed w;
  w.refused = !JpegWeighStream(stream, limit, w.reason);
  return w;
}

std::string Coded(const testsupport::Raster& r, const testsupport::ScriptedCoding& coding) {
  return testsupport::EncodeScripted(testsupport::PictureOf(r), coding);
}

// Where a file's frame header starts (its marker).
size_t FrameAt(const std::string& jpeg) {
  const auto at = [&](size_t i) { return i < jpeg.size() ? int32_t(uint8_t(jpeg[i])) : -1; };
  size_t frame = 2;
  while (frame + 4 <= jpeg.size() && at(frame) == 0xFF &&
         !(at(frame + 1) == 0xC0 || at(frame + 1) == 0xC1 || at(frame + 1) == 0xC2 || at(frame + 1) == 0xC9 ||
           at(frame + 1) == 0xCA))
    frame += 2 + size_t(at(frame + 2) << 8 | at(frame + 3));
  return frame;
}

// The ids of a file's frame components, in the frame's order.
std::vector<int32_t> FrameIds(const std::string& jpeg) {
  const auto at = [&](size_t i) { return i < jpeg.size() ? int32_t(uint8_t(jpeg[i])) : -1; };
  const size_t frame = FrameAt(jpeg);
  std::vector<int32_t> ids;
  for (int32_t c = 0; c < at(frame + 9); ++c) ids.push_back(at(frame + 10 + 3 * size_t(c)));
  return ids;
}

// A picture of 4 channels, coded as CMYK.
testsupport::Raster Cmyk(int32_t width, int32_t height) {
  testsupport::Raster rgb = testsupport::TexturedRaster(width, height, 3);
  testsupport::Raster r{width, height, 4, std::vector<uint8_t>(size_t(width) * size_t(height) * 4)};
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x) {
      const uint8_t* s = rgb.At(x, y);
      uint8_t* d = r.At(x, y);
      d[0] = s[0];
      d[1] = s[1];
      d[2] = s[2];
      d[3] = uint8_t(s[0] ^ s[2]);
    }
  return r;
}

struct Row {
  std::string name;
  std::string jpeg;
  std::optional<bool> refused = std::nullopt;  // the decoder's verdict, where the row is made for one
};

// Files whose scans break the progression in each way libjpeg's decoder
// tells, and that its encoder refuses where the decoder lets them by (a
// coefficient coded again after its last bit: a first scan repeated), over a
// grey picture of 256 x 192 and a colour one of 4:2:0; and a sequential
// file's scans that code a component again: Huffman and arithmetic, with a
// few such scans and with as many as make 100 scans in all.
std::vector<Row> BreakingRows(const testsupport::Raster& grey, const testsupport::Raster& colour) {
  std::vector<Row> rows;
  const std::string dcOnly = Coded(grey, {75, false, 1, 1, {{{0}, 0, 0, 0, 0}}});
  const std::string dcOnlyArithmetic = Coded(grey, {75, true, 1, 1, {{{0}, 0, 0, 0, 0}}});
  const std::string simple = Coded(colour, {75, false, 2, 2, testsupport::SimpleProgression(3)});
  const std::string simpleArithmetic = Coded(colour, {75, true, 2, 2, testsupport::SimpleProgression(3)});
  const testsupport::ScanScript sequential = {{{0}, 0, 63, 0, 0}, {{1}, 0, 63, 0, 0}, {{2}, 0, 63, 0, 0}};
  // Empty scans of a picture's components in turn (ids 1, 2, ...).
  const auto empties = [](int components, int32_t scans, int ss, int se, int ah, int al) {
    std::string more;
    for (int32_t s = 0; s < scans; ++s) more += testsupport::EmptyScan({1 + s % components}, ss, se, ah, al);
    return more;
  };
  // Each coefficient of the grey picture coded at point transform 3, then
  // refined from bit 2 (which skips bit 3) and from bit 1, rounds times over.
  const int64_t greyBlocks = int64_t(grey.width + 7) / 8 * ((grey.height + 7) / 8);
  const auto skipping = [greyBlocks](const std::string& jpeg, bool arithmetic, int32_t rounds) {
    std::string more = arithmetic ? "" : testsupport::manyscans::EobTable();
    for (int32_t r = 0; r < rounds; ++r)
      for (const auto& [ah, al] : {std::pair{0, 3}, std::pair{2, 1}, std::pair{1, 0}})
        more += arithmetic ? testsupport::EmptyScan({1}, 1, 63, ah, al)
                           : testsupport::manyscans::EobScan(1, greyBlocks, 1, 63, ah, al);
    return testsupport::WithBeforeEnd(jpeg, more);
  };
  for (const bool few : {true, false}) {
    // Scans more over a file of base scans: 2, or up to 100 in all.
    const auto more = [few](int32_t base) { return few ? 2 : 100 - base; };
    const std::vector<Row> breaking = {
        {"grey DC only, repeated full refinements of nothing", testsupport::WithEobScans(dcOnly, more(1), 1, 63, 1, 0)},
        {"grey arithmetic DC only, repeated empty full refinements",
         testsupport::WithBeforeEnd(dcOnlyArithmetic, empties(1, more(1), 1, 63, 1, 0))},
        {"4:2:0 arithmetic, repeated empty refinements",
         testsupport::WithBeforeEnd(simpleArithmetic, empties(3, more(10), 1, 63, 1, 0))},
        {"4:2:0, AC before DC",
         testsupport::WithBeforeFirstScan(simple, testsupport::EobScansFor(simple, more(10), 1, 63, 0, 0))},
        {"4:2:0 arithmetic, AC before DC",
         testsupport::WithBeforeFirstScan(simpleArithmetic, empties(3, more(10), 1, 63, 0, 0))},
        {"grey DC only, refinements that skip a bit", skipping(dcOnly, false, few ? 1 : 33)},
        {"grey arithmetic DC only, refinements that skip a bit", skipping(dcOnlyArithmetic, true, few ? 1 : 33)},
        {"grey DC only, repeated end-of-band first scans", testsupport::WithEobScans(dcOnly, more(1), 1, 63, 0, 0)},
        {"grey arithmetic DC only, repeated empty first scans",
         testsupport::WithBeforeEnd(dcOnlyArithmetic, empties(1, more(1), 1, 63, 0, 0))},
        {"4:2:0, repeated end-of-band scans of the last coefficient", testsupport::WithEobScans(simple, more(10))},
        {"grey, the DC first scan at its last bit repeated", testsupport::WithScanRepeated(dcOnly, 0, more(1))},
        {"grey arithmetic, the DC first scan at its last bit repeated",
         testsupport::WithScanRepeated(dcOnlyArithmetic, 0, more(1))},
        {"4:2:0, the first scan repeated", testsupport::WithScanRepeated(simple, 0, more(10))},
        {"4:2:0 arithmetic, the first scan repeated", testsupport::WithScanRepeated(simpleArithmetic, 0, more(10))},
        {"4:2:0 sequential, a component coded again",
         testsupport::WithScanRepeated(Coded(colour, {75, false, 2, 2, sequential}), 0, more(3))},
        {"4:2:0 arithmetic sequential, a component coded again",
         testsupport::WithScanRepeated(Coded(colour, {75, true, 2, 2, sequential}), 0, more(3))},
    };
    for (const Row& row : breaking) rows.push_back({row.name + (few ? ", few scans" : ", 100 scans"), row.jpeg});
  }
  return rows;
}

// Files of every scan kind: sequential and progressive, Huffman and
// arithmetic, interleaved and single-component, DC and AC first scans and
// refinements narrow and full, end-of-band runs past any valid progression,
// grey, 4:2:0, 4:4:4 and CMYK; and files whose scans break the progression
// in every way libjpeg's decoder tells, and a sequential file's scans that
// code a component again.
std::vector<Row> Rows() {
  using testsupport::BandScript;
  const testsupport::Raster grey = testsupport::TexturedRaster(256, 192, 1);
  const testsupport::Raster colour = testsupport::TexturedRaster(200, 152, 3);
  const testsupport::Raster cmyk = Cmyk(136, 96);
  const std::string dcOnly = Coded(grey, {75, false, 1, 1, {{{0}, 0, 0, 0, 0}}});
  std::vector<Row> rows = {
      {"grey sequential", Coded(grey, {75, false, 1, 1, {}})},
      {"4:2:0 sequential, one scan a component",
       Coded(colour, {75, false, 2, 2, {{{0}, 0, 63, 0, 0}, {{1}, 0, 63, 0, 0}, {{2}, 0, 63, 0, 0}}})},
      {"4:2:0 arithmetic sequential", Coded(colour, {75, true, 2, 2, {}})},
      {"grey, narrow refinements", Coded(grey, {30, false, 1, 1, BandScript(1, 1, 10, 10)})},
      {"grey, narrow refinements, arithmetic", Coded(grey, {30, true, 1, 1, BandScript(1, 1, 10, 10)})},
      {"grey, 4 coefficients a band refined 3 times", Coded(grey, {30, false, 1, 1, BandScript(1, 4, 3, 2)})},
      {"4:2:0, bands of 8 refined 5 times", Coded(colour, {50, false, 2, 2, BandScript(3, 8, 5, 10)})},
      {"4:4:4, full refinements, DC one scan a component",
       Coded(colour, {50, false, 1, 1, BandScript(3, 63, 10, 10, false)})},
      {"4:4:4 arithmetic, one coefficient a band", Coded(colour, {90, true, 1, 1, BandScript(3, 1, 1, 1)})},
      {"CMYK, full refinements one component a scan", Coded(cmyk, {60, false, 1, 1, BandScript(4, 63, 10, 10, false)})},
      {"CMYK arithmetic, full refinements", Coded(cmyk, {60, true, 1, 1, BandScript(4, 63, 10, 10, false)})},
      {"4:2:0 progressive, end-of-band scans",
       testsupport::WithEobScans(Coded(colour, {75, false, 2, 2, BandScript(3, 63, 0, 0)}), 3000)},
      {"grey DC only, full refinements of nothing", testsupport::WithEobScans(dcOnly, 3000, 1, 63, 1, 0)},
  };
  for (Row& row : BreakingRows(grey, colour)) rows.push_back(std::move(row));
  return rows;
}

// jpeg with its frame's components given the ids ids (in the frame's
// order), and each scan's selectors with them: the selector of a component
// is the id now given to it.
std::string WithComponentIds(const std::string& jpeg, const std::vector<int>& ids) {
  std::string s = jpeg;
  const size_t frame = FrameAt(jpeg);
  const std::vector<int32_t> old = FrameIds(jpeg);
  for (size_t c = 0; c < old.size() && c < ids.size(); ++c) s[frame + 10 + 3 * c] = char(ids[c]);
  for (const testsupport::ScanPlace& place : testsupport::ScanPlaces(jpeg))
    for (size_t i = 0; i < size_t(uint8_t(jpeg[place.start + 4])); ++i) {
      const size_t selector = place.start + 5 + 2 * i;
      const auto c = size_t(std::find(old.begin(), old.end(), int32_t(uint8_t(jpeg[selector]))) - old.begin());
      if (c < ids.size()) s[selector] = char(ids[c]);
    }
  return s;
}

// Frames that give components the same id (4:4:4 pictures, 3 components):
// libjpeg takes a scan's selectors for components in its own way, so that a
// lone selector of a repeated id is the first component with it, and reads
// the files as it finds them. A valid progression of those scans, a
// sequential file in one scan or two, and one with thousands of end-of-band
// scans past its interleaved DC scan.
std::vector<Row> SameIdRows() {
  const testsupport::Raster colour = testsupport::TexturedRaster(120, 88, 3);
  // The second component coded with its DC alone: its lone scans would be the first's.
  const testsupport::ScanScript apart = {{{0, 1, 2}, 0, 0, 0, 1}, {{0}, 1, 63, 0, 2},     {{2}, 1, 63, 0, 2},
                                         {{0}, 1, 63, 2, 1},      {{2}, 1, 63, 2, 1},     {{0}, 1, 63, 1, 0},
                                         {{2}, 1, 63, 1, 0},      {{0, 1, 2}, 0, 0, 1, 0}};
  const std::string progressive = Coded(colour, {75, false, 1, 1, apart});
  return {
      {"ids 1, 1, 2: a valid progression", WithComponentIds(progressive, {1, 1, 2}), false},
      {"ids 2, 1, 1 arithmetic: a valid progression",
       WithComponentIds(Coded(colour, {75, true, 1, 1, apart}), {2, 1, 1}), false},
      {"ids 1, 1, 1: sequential in one scan", WithComponentIds(Coded(colour, {75, false, 1, 1, {}}), {1, 1, 1}), false},
      {"ids 1, 2, 1: sequential in two scans",
       WithComponentIds(Coded(colour, {75, false, 1, 1, {{{0}, 0, 63, 0, 0}, {{1, 2}, 0, 63, 0, 0}}}), {1, 2, 1}),
       false},
      {"ids 1, 1, 2: 3,000 end-of-band scans",
       testsupport::WithEobScans(WithComponentIds(progressive, {1, 1, 2}), 3000), true},
      {"ids 1, 2, 1: 3,000 end-of-band scans",
       testsupport::WithEobScans(WithComponentIds(progressive, {1, 2, 1}), 3000, 1, 63, 1, 0), true},
  };
}

// Scans in a random order over a CMYK picture of 64 x 48 coded with its DC
// coefficients alone (its components' ids, C, M, Y and K, are not in the
// frame's order): AC first scans and refinements of random bands and point
// transforms and DC refinements of one component each, some before the DC
// scan, and, arithmetic-coded, first DC scans of one or all components too.
// Huffman-coded AC scans are end-of-band runs, and DC refinements correct
// no bit.
std::vector<Row> RandomProgressions() {
  const testsupport::Raster cmyk = Cmyk(64, 48);
  const int64_t blocks = 8 * 6;
  const std::vector<int> ids = {'C', 'M', 'Y', 'K'};
  std::vector<Row> rows;
  for (const bool arithmetic : {false, true})
    for (uint32_t seed = 1; seed <= 6; ++seed) {
      std::mt19937 random(seed);
      const auto below = [&](uint32_t n) { return int(random() % n); };
      const int dcAl = below(3);
      const std::string base = Coded(cmyk, {75, arithmetic, 1, 1, {{{0, 1, 2, 3}, 0, 0, 0, dcAl}}});
      std::string before = arithmetic ? "" : testsupport::manyscans::EobTable(), after;
      for (int i = 0; i < 30; ++i) {
        const int id = ids[size_t(below(4))];
        const int kind = below(arithmetic ? 4 : 3);
        std::string scan;
        if (kind < 2) {
          const int ss = 1 + below(63), se = below(2) ? 63 : ss + below(uint32_t(64 - ss)), al = below(4);
          const int ah = below(2) ? 0 : al + 1;
          scan = arithmetic ? testsupport::EmptyScan({id}, ss, se, ah, al)
                            : testsupport::manyscans::EobScan(id, blocks, ss, se, ah, al);
        } else if (kind == 2) {
          const int al = below(3);
          scan = testsupport::EmptyScan({id}, 0, 0, al + 1, al);
          if (!arithmetic) scan += std::string(size_t(blocks + 7) / 8, '\0');
        } else {
          scan = testsupport::EmptyScan(below(2) ? ids : std::vector<int>{id}, 0, 0, 0, below(3));
        }
        (i < 4 && below(2) ? before : after) += scan;
      }
      rows.push_back(
          {std::string(arithmetic ? "arithmetic" : "Huffman") + " random progression " + std::to_string(seed),
           testsupport::WithBeforeEnd(testsupport::WithBeforeFirstScan(base, before), after)});
    }
  return rows;
}

// The scans of a file as their headers give them (the components by their
// place in the frame), each among the first 100.
std::vector<TJpegScan> ScanHeaders(const std::string& jpeg) {
  const auto at = [&](size_t i) { return i < jpeg.size() ? int32_t(uint8_t(jpeg[i])) : -1; };
  const size_t frame = FrameAt(jpeg);
  const std::vector<int32_t> ids = FrameIds(jpeg);
  std::vector<TJpegScan> scans;
  for (const testsupport::ScanPlace& place : testsupport::ScanPlaces(jpeg)) {
    TJpegScan scan;
    scan.Number = int32_t(scans.size()) + 1;
    scan.Progressive = at(frame + 1) == 0xC2 || at(frame + 1) == 0xCA;
    scan.Arithmetic = at(frame + 1) >= 0xC9;
    scan.Components = at(place.start + 4);
    size_t next = place.start + 5;
    for (int32_t i = 0; i < scan.Components && i < kJpegMaxScanComponents; ++i, next += 2)
      scan.Component[i] = int32_t(std::find(ids.begin(), ids.end(), at(next)) - ids.begin());
    scan.Ss = at(next);
    scan.Se = at(next + 1);
    scan.Ah = at(next + 2) >> 4;
    scan.Al = at(next + 2) & 15;
    scan.Blocks = 1;
    scans.push_back(scan);
  }
  return scans;
}

// The scans, numbered from 1, that djpeg warns break the progression
// ("Inconsistent progression sequence for component ..."), as its trace of
// every warning tells; and its count of scans, -1 where it fails.
std::set<int32_t> DjpegBrokenScans(const std::string& jpeg, int32_t& scans) {
  testsupport::TempDir dir;
  const auto file = dir.Write("scans.jpg", jpeg);
  int status = 0;
  const std::string said = testsupport::RunCommand(
      "djpeg -verbose -verbose -verbose -outfile /dev/null " + testsupport::ShellQuote(file.string()) + " 2>&1",
      &status);
  std::set<int32_t> broken;
  scans = 0;
  if (const int32_t code = ExitCodeOfStatus(status); code != 0 && code != 2) {
    scans = -1;
    return broken;
  }
  for (size_t line = 0; line < said.size();) {
    const size_t end = std::min(said.find('\n', line), said.size());
    const std::string text = said.substr(line, end - line);
    if (text.rfind("Start Of Scan", 0) == 0) ++scans;
    if (text.rfind("Inconsistent progression sequence", 0) == 0) broken.insert(scans);
    line = end + 1;
  }
  return broken;
}

// libjpeg's encoder as judge of a progressive scan: whether it refuses the
// scan after scans that left each coefficient it codes as the scans before
// it in a file left it. jpegtran -scans, over a small picture of the file's
// components, is given a script that codes those coefficients down to the
// point transform of their last scan (the DC first, then the AC in bands of
// one point transform), then the scan. Its verdicts are kept by script.
class EncoderJudge {
public:
  // last[c][k]: the point transform of the last scan of coefficient k (in
  // zigzag order) of the frame's component c, -1 where none coded it.
  bool Refuses(const std::vector<std::array<int, 64>>& last, const TJpegScan& scan) {
    testsupport::ScanScript script;
    const std::vector<int> components(scan.Component, scan.Component + scan.Components);
    for (const int c : components)
      if (last[size_t(c)][0] >= 0) script.push_back({{c}, 0, 0, 0, last[size_t(c)][0]});
    for (const int c : components)
      for (int k = std::max(scan.Ss, 1); k <= scan.Se;) {
        int end = k;
        while (end < scan.Se && last[size_t(c)][size_t(end + 1)] == last[size_t(c)][size_t(k)]) ++end;
        if (last[size_t(c)][size_t(k)] >= 0) script.push_back({{c}, k, end, 0, last[size_t(c)][size_t(k)]});
        k = end + 1;
      }
    script.push_back({components, scan.Ss, scan.Se, scan.Ah, scan.Al});
    const std::string text = testsupport::ScriptText(script);
    const std::string key = std::to_string(last.size()) + "\n" + text;
    if (const auto known = verdicts_.find(key); known != verdicts_.end()) return known->second;
    const auto file = dir_.Write("script.txt", text);
    int status = 0;
    const std::string said =
        testsupport::RunCommand("jpegtran -scans " + testsupport::ShellQuote(file.string()) + " -outfile /dev/null " +
                                    testsupport::ShellQuote(Picture(last.size()).string()) + " 2>&1",
                                &status);
    bool refused = false;
    // A script that leaves bits uncoded is refused only once every scan passed.
    if (ExitCodeOfStatus(status) != 0 && said.find("does not transmit all data") == std::string::npos) {
      const size_t entry = said.find("entry ");
      // The script up to the scan must be one the encoder takes.
      EXPECT_EQ(entry == std::string::npos ? -1 : std::atoi(said.c_str() + entry + 6), int(script.size()))
          << said << text;
      refused = true;
    }
    verdicts_[key] = refused;
    return refused;
  }

private:
  // A picture of 16 x 16 of components components.
  std::filesystem::path Picture(size_t components) {
    const std::string name = "picture" + std::to_string(components) + ".jpg";
    if (!std::filesystem::exists(dir_ / name))
      dir_.Write(name, components == 4
                           ? Coded(Cmyk(16, 16), {75, false, 1, 1, {}})
                           : Coded(testsupport::TexturedRaster(16, 16, int32_t(components)), {75, false, 1, 1, {}}));
    return dir_ / name;
  }

  testsupport::TempDir dir_;
  std::map<std::string, bool> verdicts_;
};

// The ledger, over each file of up to 100 scans, charges the scans libjpeg's
// decoder warns break the progression, those its encoder refuses after the
// scans before them (a coefficient coded again after its last bit), and of
// a sequential file those that code a component again (each a copy of the
// first here), and no other: valid progressions of every kind cost nothing,
// broken ones, made by hand and at random, cost each scan that breaks them.
TEST(JpegWeigh, TheFirst100ScansAreChargedWhereLibjpegSaysTheyBreakTheProgression) {
  if (!testsupport::HaveJpegTools()) GTEST_SKIP() << "djpeg is not installed (scripts/setup installs it)";
  EncoderJudge encoder;
  std::vector<Row> rows = Rows();
  for (Row& row : RandomProgressions()) rows.push_back(std::move(row));
  bool sawBroken = false, sawKept = false;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::vector<TJpegScan> scans = ScanHeaders(row.jpeg);
    if (scans.size() > size_t(kJpegFreeScans)) continue;
    int32_t djpegScans = 0;
    const std::set<int32_t> broken = DjpegBrokenScans(row.jpeg, djpegScans);
    ASSERT_EQ(djpegScans, int32_t(scans.size()));
    const std::vector<testsupport::ScanPlace> places = testsupport::ScanPlaces(row.jpeg);
    const auto bytesOf = [&](size_t i) { return row.jpeg.substr(places[i].start, places[i].end - places[i].start); };
    std::set<int32_t> expected = broken, charged;
    if (!scans[0].Progressive) {
      EXPECT_TRUE(broken.empty());
      for (size_t i = 1; i < scans.size(); ++i)
        if (bytesOf(i) == bytesOf(0)) expected.insert(int32_t(i) + 1);
    } else {
      std::vector<std::array<int, 64>> last(FrameIds(row.jpeg).size());
      for (std::array<int, 64>& coefficients : last) coefficients.fill(-1);
      for (const TJpegScan& scan : scans) {
        if (!broken.count(scan.Number) && encoder.Refuses(last, scan)) expected.insert(scan.Number);
        for (int32_t i = 0; i < scan.Components; ++i)
          for (int32_t k = scan.Ss; k <= scan.Se; ++k) last[size_t(scan.Component[i])][size_t(k)] = scan.Al;
      }
    }
    TJpegWorkLedger ledger;
    for (const TJpegScan& scan : scans) {
      const int64_t before = ledger.Spent;
      JpegChargeScan(ledger, scan);
      if (ledger.Spent > before) charged.insert(scan.Number);
    }
    EXPECT_EQ(charged, expected);
    (expected.empty() ? sawKept : sawBroken) = true;
  }
  EXPECT_TRUE(sawBroken);
  EXPECT_TRUE(sawKept);
}

// Each file, whole and cut short at a few places, weighed as the decoder
// weighs it: refused by both or by neither, with the same reason; a refusal
// is one of work, not of damage.
TEST(JpegWeigh, TheWalkAndTheWatchAgreeOnEveryScanKind) {
  bool sawRefused = false, sawLoaded = false;
  std::vector<Row> rows = Rows();
  for (Row& row : SameIdRows()) rows.push_back(std::move(row));
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ASSERT_FALSE(row.jpeg.empty());
    for (const size_t size : {row.jpeg.size(), row.jpeg.size() * 3 / 4, row.jpeg.size() / 3}) {
      SCOPED_TRACE("the first " + std::to_string(size) + " bytes");
      const std::string data = row.jpeg.substr(0, size);
      const Decoded d = Decode(data);
      // The walk is given the whole file and told where the data end.
      const Weighed w = Weigh(row.jpeg, int64_t(size));
      const bool refused = d.failed && d.kind == iefWork;
      EXPECT_EQ(w.refused, refused) << d.reason;
      if (refused) {
        EXPECT_EQ(w.reason, d.reason);
      }
      if (size == row.jpeg.size()) {
        if (row.refused) {
          EXPECT_EQ(refused, *row.refused) << d.reason;
        }
        (refused ? sawRefused : sawLoaded) = true;
        if (!refused) {
          EXPECT_FALSE(d.failed) << d.reason;
        }
      }
    }
  }
  EXPECT_TRUE(sawRefused);
  EXPECT_TRUE(sawLoaded);
}

// What is not a JPEG's start, or is cut off or refused before its first
// scan, is the decoder's to judge: the walk lets it through.
TEST(JpegWeigh, DataItCannotWalkAreLeftToTheDecoder) {
  const std::string many = testsupport::WithEobScans(
      Coded(testsupport::TexturedRaster(256, 192, 1), {75, false, 1, 1, testsupport::BandScript(1, 63, 0, 0)}), 3000);
  ASSERT_TRUE(Weigh(many, int64_t(many.size())).refused);
  const size_t frame = many.find("\xFF\xC2");
  ASSERT_NE(frame, std::string::npos);
  // The frame's bytes from its marker on, patched.
  auto patched = [&](std::initializer_list<std::pair<size_t, uint8_t>> bytes) {
    std::string s = many;
    for (const auto& [at, value] : bytes) s[frame + at] = char(value);
    return s;
  };
  const struct {
    const char* name;
    std::string bytes;
    int64_t limit;
    bool decoderFails;  // libjpeg refuses it before its first scan
  } cases[] = {
      {"no start of image at the start", std::string(1, '\0') + many, int64_t(many.size()) + 1, false},
      {"nothing", many, 0, false},
      {"the start of image alone", many, 2, false},
      {"a 12-bit frame", patched({{4, 12}}), int64_t(many.size()), true},
      {"a lossless frame", patched({{1, 0xC3}}), int64_t(many.size()), true},
      {"a sampling factor of 5", patched({{11, 0x51}}), int64_t(many.size()), true},
      {"a frame of no rows", patched({{5, 0}, {6, 0}}), int64_t(many.size()), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Weighed w = Weigh(c.bytes, c.limit);
    EXPECT_FALSE(w.refused) << w.reason;
    if (c.decoderFails) {
      const Decoded d = Decode(c.bytes);
      EXPECT_TRUE(d.failed);
      EXPECT_EQ(d.kind, iefDamaged) << d.reason;
    }
  }
}

}  // namespace
