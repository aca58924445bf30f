// The work libjpeg does on a JPEG's scans, against what the JPEG reader's
// watch (imaging/io/jpegwork.h) charges for it.
//
// BM_JpegScanKind: what libjpeg spends on a scan of each kind, for as few
// bytes as that kind allows: a picture of 2048 x 2048 (65,536 blocks a
// component) is decoded by the JPEG reader with one of its scans repeated 30
// times and without, and the difference is shared out over the repeated
// scans and their blocks. The picture is made of coefficients chosen for the
// kind (none, the largest, each refined) or is a photograph; the scans are
// libjpeg's own, or end-of-band runs and empty scans written here. Counters:
//   ns_block       processor time per block of a repeated scan (median of the iterations)
//   ns_scan        per repeated scan
//   bytes_scan     bytes of each repeated scan
//   charge_block   what the watch charges a block of such a scan past the 100th, in ns
//   charge_ratio   charge over time: at least 1 where the charge is honest
// Rows named "scan" repeat the scan 90 times over a picture of one block: the
// cost of a scan itself.
//
// BM_JpegWeighStream: JpegWeighStream over a 6000 x 4000 photograph of 4:2:0
// at quality 30 with 2,647 end-of-band scans more, from memory; "ms" its time,
// "MB_s" the bytes it walks a second.
//
// BM_JpegScans: files of many scans of each kind, refused or loaded, over a
// photograph (the first picture of the stereo sample, resized) of 1024 x
// 1024, 6000 x 4000 (grey, 4:2:0, 4:4:4, CMYK) and 8192 x 8192, coded at
// quality 30, through the readers of plain JPEG, MPO, a TIFF page's JPEG
// strip, its one JPEG tile, its old-style JPEG (JPEGInterchangeFormat),
// DICOM and BMP. The kinds past 100 scans: end-of-band scans after
// libjpeg's own script or after a valid script of 99 scans, narrow
// refinements, full and empty refinements of zeros, an arithmetic AC first
// scan repeated after the whole progression, and narrow refinements with a
// restart marker every 16 MCUs. The references, over the same picture
// through the same reader: "ordinary" (libjpeg's own progressive script)
// and the valid scripts of up to 100 scans ("100: ..."), of which the
// dearest is the yardstick. Counters:
//   ms             processor time of the load (also the iteration time)
//   refused        1 when the watch refused the file
//   scans, KB      the file's scans and size
//   vs_ordinary    ms over the ordinary file's
//   vs_dearest100  ms over the dearest valid script's of up to 100 scans
//   beyond_dearest_ns_byte
//                  (ms less the dearest valid script's) per byte of the
//                  file: the bound in principle holds it to 100 ns, besides
//                  the decoding of the bytes themselves
//   past100_ns_byte (ms less that of the same file cut after its 100th scan,
//                  filled to its size with a comment) per byte of the file:
//                  the work its bytes paid for, which the watch holds to
//                  100 ns a byte besides the bytes' own decoding
// Each ratio is the median of the iterations' own, the references loaded in
// the same iteration.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <csetjmp>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include <jpeglib.h>

#include "app/MPOFormats.h"
#include "imaging/core/iebitmap.h"
#include "imaging/core/iemask.h"
#include "imaging/core/iestreams.h"
#include "imaging/formats/bmpfilt.h"
#include "imaging/formats/iecodec.h"
#include "imaging/formats/iedicom.h"
#include "imaging/formats/tiffilt.h"
#include "imaging/io/ieprogress.h"
#include "imaging/io/ioparams.h"
#include "imaging/io/jpegfilt.h"
#include "imaging/io/jpegwork.h"
#include "imaging/vector/iestartup.h"
#include "tests/app/mpo_builder.h"
#include "tests/imaging/formats/bmptest.h"
#include "tests/imaging/formats/dicomtest.h"
#include "tests/imaging/formats/tiffbuilder.h"
#include "tests/support/jpeg_eob_scans.h"
#include "tests/support/jpeg_scan_scripts.h"

namespace {

using testsupport::BandScript;
using testsupport::ScanScript;
using testsupport::ScriptScan;

double CpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

void StartOnce() {
  static const bool started = [] {
    IEStartLibrary();
    // One thread per decode, so that processor time is the decode's.
    IESetJpegSplitMinPixels(0);
    return true;
  }();
  (void)started;
}

// ---- readers ---------------------------------------------------------------

enum TPath { pathPlain, pathMpo, pathTiff, pathDicom, pathBmp, pathTiffTile, pathTiffOldStyle };
constexpr const char* kPathNames[] = {"plain", "MPO", "TIFF strip", "DICOM", "BMP", "TIFF tile", "old-style TIFF"};

struct TLoad {
  double seconds = 0;
  bool failed = false, refused = false;
};

// A page of width x height whose one tile is the JPEG (the sizes of the
// pictures here are multiples of 16, as a tile's must be).
std::string TilePage(const std::string& jpeg, int32_t width, int32_t height, int32_t channels) {
  tiffbuild::Builder b(false);
  const uint32_t at = b.Append(jpeg);
  b.SetFirstIFD(b.AddIFD({
      b.Long(256, {uint32_t(width)}),
      b.Long(257, {uint32_t(height)}),
      b.Short(258, std::vector<uint32_t>(size_t(channels), 8)),
      b.Short(259, {7}),
      b.Short(262, {channels == 3   ? 6u
                    : channels == 4 ? 5u
                                    : 1u}),
      b.Short(277, {uint32_t(channels)}),
      b.Long(322, {uint32_t(width)}),
      b.Long(323, {uint32_t(height)}),
      b.Long(324, {at}),
      b.Long(325, {uint32_t(jpeg.size())}),
  }));
  return b.Bytes();
}

// The container around a JPEG of width x height and channels (1, 3 or 4).
std::string Wrap(TPath path, const std::string& jpeg, int32_t width, int32_t height, int32_t channels) {
  switch (path) {
    case pathPlain: return jpeg;
    case pathMpo: {
      mpob::MpoLayout layout = mpob::FujiPair(std::nullopt, std::nullopt);
      layout.pictures[0].body = mpob::BodyOf(jpeg);
      layout.pictures[1].body = mpob::BodyOf(jpeg);
      return mpob::BuildMpo(layout);
    }
    case pathTiff: return tiffbuild::JpegPage(jpeg, width, height, channels);
    case pathTiffTile: return TilePage(jpeg, width, height, channels);
    case pathTiffOldStyle:
      return tiffbuild::JpegPage(jpeg, width, height, channels, tiffbuild::JpegPageKind::OldStyleInterchange);
    case pathDicom: {
      const dicomtest::Bytes file =
          dicomtest::Encapsulated("1.2.840.10008.1.2.4.50",
                                  dicomtest::ImageGroup(uint16_t(height), uint16_t(width), 8, uint16_t(channels),
                                                        channels == 1 ? "MONOCHROME2" : "YBR_FULL_422"),
                                  dicomtest::Bytes(jpeg.begin(), jpeg.end()));
      return std::string(file.begin(), file.end());
    }
    case pathBmp: {
      bmptest::Bmp b;
      b.width = width;
      b.height = height;
      b.bits = 24;
      b.compression = 4;
      b.pixels = jpeg;
      return b.Bytes();
    }
  }
  return {};
}

TLoad Load(TPath path, const std::string& bytes) {
  TIEMemStream stream(bytes.data(), int64_t(bytes.size()));
  TIEBitmap bitmap;
  TIOParamsVals params;
  std::atomic<bool> aborting{false};
  std::string message;
  TLoad l;
  const double t0 = CpuSeconds();
  try {
    if (path == pathPlain || path == pathMpo) {
      TIEProgressRecord progress;
      progress.Aborting = &aborting;
      progress.fOnAbortReason = [&](std::string_view why, const TIEFailure& f) {
        if (f.Kind == iefWork) l.refused = true;
        if (message.empty()) message = why;
      };
      if (path == pathPlain)
        ReadJpegStream(stream, bitmap, params, progress);
      else
        ReadMPOImage(stream, bitmap, params, false, progress);
    } else {
      TIECodecProgress progress;
      progress.Aborting = &aborting;
      if (path == pathTiff || path == pathTiffTile || path == pathTiffOldStyle) {
        int32_t pages = 0;
        TIEMask* mask = nullptr;
        ReadTIFFStream(&bitmap, stream, pages, params, progress, false, mask, false, false, false, false);
        delete mask;
      } else if (path == pathDicom) {
        ReadDICOMStream(stream, params, &bitmap, progress, false);
      } else {
        std::unique_ptr<TIEMask> mask;
        ReadBMPStream(stream, bitmap, int64_t(bytes.size()), params, progress, false, false, mask, false);
      }
      message = progress.AbortMessage();
      l.refused = message.find("more work than its bytes carry") != std::string::npos;
    }
  } catch (...) {
    aborting = true;
  }
  l.seconds = CpuSeconds() - t0;
  l.failed = aborting.load();
  return l;
}

// ---- pictures --------------------------------------------------------------

struct TRaster {
  int32_t width = 0, height = 0, channels = 0;
  std::vector<uint8_t> pixels;
};

struct TPlainError {
  jpeg_error_mgr pub;
  std::jmp_buf jump;
};
void PlainExit(j_common_ptr c) { std::longjmp(reinterpret_cast<TPlainError*>(c->err)->jump, 1); }

// The first picture of the stereo sample, decoded to RGB by libjpeg.
const TRaster& Photograph() {
  static const TRaster photo = [] {
    TRaster r;
    const char* env = std::getenv("DUPLEXION_SHARED_TESTDATA");
    const std::filesystem::path root = env && *env ? env : DUPLEXION_SHARED_TESTDATA_DEFAULT;
    std::ifstream in(root / "real" / "Panasonic-DMC-GX8.mpo", std::ios::binary);
    const std::string file((std::istreambuf_iterator<char>(in)), {});
    if (file.empty()) return r;
    jpeg_decompress_struct d{};
    TPlainError err{};
    d.err = jpeg_std_error(&err.pub);
    err.pub.error_exit = PlainExit;
    if (setjmp(err.jump) == 0) {
      jpeg_create_decompress(&d);
      // The file starts with the first picture.
      jpeg_mem_src(&d, reinterpret_cast<const unsigned char*>(file.data()), (unsigned long)file.size());
      jpeg_read_header(&d, TRUE);
      d.out_color_space = JCS_RGB;
      jpeg_start_decompress(&d);
      r.width = int32_t(d.output_width);
      r.height = int32_t(d.output_height);
      r.channels = 3;
      r.pixels.resize(size_t(r.width) * size_t(r.height) * 3);
      while (d.output_scanline < d.output_height) {
        JSAMPROW row = r.pixels.data() + size_t(d.output_scanline) * size_t(r.width) * 3;
        jpeg_read_scanlines(&d, &row, 1);
      }
      jpeg_finish_decompress(&d);
    } else {
      r = TRaster{};
    }
    jpeg_destroy_decompress(&d);
    return r;
  }();
  return photo;
}

// The photograph resized (bilinear) to width x height, as grey (1), RGB (3)
// or CMYK (4) samples.
TRaster Resized(int32_t width, int32_t height, int32_t channels) {
  const TRaster& p = Photograph();
  TRaster r{width, height, channels, std::vector<uint8_t>(size_t(width) * size_t(height) * size_t(channels))};
  if (p.pixels.empty()) return r;
  for (int32_t y = 0; y < height; ++y) {
    const double fy = (y + 0.5) * p.height / height - 0.5;
    const int32_t y0 = std::clamp(int32_t(fy), 0, p.height - 1), y1 = std::min(y0 + 1, p.height - 1);
    const double wy = std::clamp(fy - y0, 0.0, 1.0);
    for (int32_t x = 0; x < width; ++x) {
      const double fx = (x + 0.5) * p.width / width - 0.5;
      const int32_t x0 = std::clamp(int32_t(fx), 0, p.width - 1), x1 = std::min(x0 + 1, p.width - 1);
      const double wx = std::clamp(fx - x0, 0.0, 1.0);
      double rgb[3];
      for (int c = 0; c < 3; ++c) {
        auto at = [&](int32_t xx, int32_t yy) {
          return double(p.pixels[(size_t(yy) * size_t(p.width) + size_t(xx)) * 3 + size_t(c)]);
        };
        rgb[c] = (at(x0, y0) * (1 - wx) + at(x1, y0) * wx) * (1 - wy) + (at(x0, y1) * (1 - wx) + at(x1, y1) * wx) * wy;
      }
      uint8_t* out = &r.pixels[(size_t(y) * size_t(width) + size_t(x)) * size_t(channels)];
      if (channels == 1) {
        out[0] = uint8_t(std::lround(0.299 * rgb[0] + 0.587 * rgb[1] + 0.114 * rgb[2]));
      } else if (channels == 3) {
        for (int c = 0; c < 3; ++c) out[c] = uint8_t(std::lround(rgb[c]));
      } else {
        const double k = 255 - std::max({rgb[0], rgb[1], rgb[2]});
        for (int c = 0; c < 3; ++c) out[c] = uint8_t(std::lround(255 - rgb[c] - k));
        out[3] = uint8_t(std::lround(k));
      }
    }
  }
  return r;
}

std::string Code(const TRaster& r, int quality, bool arithmetic, int sampling, const ScanScript& script) {
  testsupport::ScriptedCoding c;
  c.quality = quality;
  c.arithmetic = arithmetic;
  c.h = c.v = sampling;
  c.script = script;
  return testsupport::EncodeScripted(testsupport::PictureOf(r), c);
}

// The same with a restart marker every restartMcus MCUs of each scan.
std::string CodeRestarting(const TRaster& r, int quality, bool arithmetic, int sampling, const ScanScript& script,
                           unsigned restartMcus) {
  testsupport::scripted::Frame frame;
  frame.width = r.width;
  frame.height = r.height;
  frame.components = r.channels;
  frame.input = r.channels == 1 ? JCS_GRAYSCALE : r.channels == 4 ? JCS_CMYK : JCS_RGB;
  frame.quality = quality;
  frame.h = frame.v = sampling;
  frame.arithmetic = arithmetic;
  frame.script = &script;
  return testsupport::scripted::Compress(frame, [&](jpeg_compress_struct& c) {
    c.restart_interval = restartMcus;
    jpeg_start_compress(&c, TRUE);
    while (c.next_scanline < c.image_height) {
      auto row = const_cast<JSAMPROW>(r.pixels.data() + size_t(r.width) * size_t(r.channels) * c.next_scanline);
      jpeg_write_scanlines(&c, &row, 1);
    }
    jpeg_finish_compress(&c);
  });
}

// ---- the files of BM_JpegScans ----------------------------------------------

struct TPicture {
  const char* name;
  int32_t width, height, channels, sampling;
};
constexpr TPicture kPictures[] = {
    {"1024x1024 grey", 1024, 1024, 1, 1},  {"6000x4000 grey", 6000, 4000, 1, 1}, {"6000x4000 4:2:0", 6000, 4000, 3, 2},
    {"6000x4000 4:4:4", 6000, 4000, 3, 1}, {"6000x4000 CMYK", 6000, 4000, 4, 1}, {"8192x8192 grey", 8192, 8192, 1, 1},
};
constexpr int kQuality = 30;

// The scan rows, references first.
struct TKind {
  const char* name;
  bool reference;  // a valid script of up to 100 scans, or the ordinary one
  std::function<std::string(const TPicture&, const TRaster&)> make;
};

// Component ids as libjpeg's compressor numbers them.
std::vector<int> ComponentIds(int channels) {
  if (channels == 4) return {'C', 'M', 'Y', 'K'};
  if (channels == 3) return {1, 2, 3};
  return {1};
}

// The script of "100: bands of 2 refined twice".
ScanScript ValidBands(int channels) {
  return testsupport::FirstComponentBands(channels, 2, 2, std::max(0, 3 - channels));
}

// jpeg with copies of its scan index (from 0) before its end-of-image
// marker, after the whole progression.
std::string WithScanRepeatedAtEnd(const std::string& jpeg, size_t index, int32_t times) {
  const std::vector<testsupport::ScanPlace> places = testsupport::ScanPlaces(jpeg);
  if (index >= places.size()) return {};
  std::string more;
  for (int32_t i = 0; i < times; ++i) more.append(jpeg, places[index].start, places[index].end - places[index].start);
  return testsupport::WithBeforeEnd(jpeg, more);
}

const std::vector<TKind>& Kinds() {
  static const std::vector<TKind> kinds = {
      {"ordinary", true,
       [](const TPicture& p, const TRaster& r) {
         return Code(r, kQuality, false, p.sampling, testsupport::SimpleProgression(p.channels));
       }},
      {"100: bands of 2 refined twice", true,
       [](const TPicture& p, const TRaster& r) {
         return Code(r, kQuality, false, p.sampling, ValidBands(p.channels));
       }},
      {"100: bands of 4 refined 3 times", true,
       [](const TPicture& p, const TRaster& r) {
         return Code(r, kQuality, false, p.sampling, testsupport::FirstComponentBands(p.channels, 4, 3, 2));
       }},
      {"100: one coefficient a scan", true,
       [](const TPicture& p, const TRaster& r) {
         return Code(r, kQuality, false, p.sampling, testsupport::OneCoefficientScans(p.channels));
       }},
      {"100: full refinements", true,
       [](const TPicture& p, const TRaster& r) {
         return Code(r, kQuality, false, p.sampling, BandScript(p.channels, 63, 10, 10, false));
       }},
      {"100: arithmetic, bands of 2 refined twice", true,
       [](const TPicture& p, const TRaster& r) { return Code(r, kQuality, true, p.sampling, ValidBands(p.channels)); }},
      {"100: arithmetic, full refinements", true,
       [](const TPicture& p, const TRaster& r) {
         return Code(r, kQuality, true, p.sampling, BandScript(p.channels, 63, 10, 10, false));
       }},
      // Past 100 scans.
      {"end-of-band scans, 3,000", false,
       [](const TPicture& p, const TRaster& r) {
         return testsupport::WithEobScans(
             Code(r, kQuality, false, p.sampling, testsupport::SimpleProgression(p.channels)), 3000);
       }},
      {"narrow refinements (each coefficient 11 scans)", false,
       [](const TPicture& p, const TRaster& r) {
         return Code(r, kQuality, false, p.sampling, BandScript(p.channels, 1, 10, 10, p.channels != 4));
       }},
      {"full refinements of a band of zeros, 3,000", false,
       [](const TPicture& p, const TRaster& r) {
         ScriptScan dc{{}, 0, 0, 0, 0};
         for (int c = 0; c < p.channels; ++c) dc.components.push_back(c);
         return testsupport::WithEobScans(Code(r, kQuality, false, p.sampling, {dc}), 3000, 1, 63, 1, 0);
       }},
      {"arithmetic narrow refinements (each coefficient 11 scans)", false,
       [](const TPicture& p, const TRaster& r) {
         return Code(r, kQuality, true, p.sampling, BandScript(p.channels, 1, 10, 10, p.channels != 4));
       }},
      {"arithmetic empty refinements, 3,000", false,
       [](const TPicture& p, const TRaster& r) {
         const std::vector<int> ids = ComponentIds(p.channels);
         std::string more;
         for (int s = 0; s < 3000; ++s) more += testsupport::EmptyScan({ids[size_t(s) % ids.size()]}, 1, 63, 1, 0);
         return testsupport::WithBeforeEnd(
             Code(r, kQuality, true, p.sampling, testsupport::SimpleProgression(p.channels)), more);
       }},
      // The dearest valid scripts do their work first, and the scans past
      // them pay with their bytes.
      {"100: bands of 2 refined twice, then end-of-band scans, 3,000", false,
       [](const TPicture& p, const TRaster& r) {
         return testsupport::WithEobScans(Code(r, kQuality, false, p.sampling, ValidBands(p.channels)), 3000);
       }},
      {"arithmetic, its first AC first scan repeated at the end, 300", false,
       [](const TPicture& p, const TRaster& r) {
         return WithScanRepeatedAtEnd(Code(r, kQuality, true, p.sampling, testsupport::SimpleProgression(p.channels)),
                                      1, 300);
       }},
      {"100: arithmetic, bands of 2 refined twice, then its first AC first scan repeated, 300", false,
       [](const TPicture& p, const TRaster& r) {
         return WithScanRepeatedAtEnd(Code(r, kQuality, true, p.sampling, ValidBands(p.channels)), 1, 300);
       }},
      // A restart marker every 16 MCUs: bytes that pay, and work of their own
      // (the decoder's reset at each) that the watch does not charge.
      {"narrow refinements, a restart every 16 MCUs", false,
       [](const TPicture& p, const TRaster& r) {
         return CodeRestarting(r, kQuality, false, p.sampling, BandScript(p.channels, 1, 10, 10, p.channels != 4), 16);
       }},
      {"arithmetic narrow refinements, a restart every 16 MCUs", false,
       [](const TPicture& p, const TRaster& r) {
         return CodeRestarting(r, kQuality, true, p.sampling, BandScript(p.channels, 1, 10, 10, p.channels != 4), 16);
       }},
  };
  return kinds;
}

struct TFile {
  std::string bytes;
  int64_t scans = 0;
  // The file cut before its 101st scan and filled to its size with a
  // comment, so that it has as many bytes to pay with; empty for fewer scans.
  std::string first100;
};

int64_t CountScans(const std::string& jpeg) { return int64_t(testsupport::ScanPlaces(jpeg).size()); }

// Files made once, wrapped for their path.
const TFile& FileOf(size_t picture, size_t kind, TPath path) {
  static std::map<std::tuple<size_t, size_t, int>, TFile> files;
  static std::map<size_t, TRaster> rasters;
  const auto key = std::make_tuple(picture, kind, int(path));
  auto found = files.find(key);
  if (found != files.end()) return found->second;
  const TPicture& p = kPictures[picture];
  auto raster = rasters.find(picture);
  if (raster == rasters.end()) raster = rasters.emplace(picture, Resized(p.width, p.height, p.channels)).first;
  const std::string jpeg = Kinds()[kind].make(p, raster->second);
  TFile f{Wrap(path, jpeg, p.width, p.height, p.channels), CountScans(jpeg), {}};
  const std::vector<testsupport::ScanPlace> places = testsupport::ScanPlaces(jpeg);
  if (places.size() > size_t(kJpegFreeScans)) {
    std::string cut = jpeg.substr(0, places[size_t(kJpegFreeScans)].start);
    while (cut.size() + 2 < jpeg.size()) {
      const size_t payload = std::min<size_t>(jpeg.size() - 2 - cut.size(), 65533);
      cut += "\xFF\xFE";
      cut += char((payload + 2) >> 8);
      cut += char(payload + 2);
      cut.append(payload, '\0');
    }
    f.first100 = Wrap(path, cut + "\xFF\xD9", p.width, p.height, p.channels);
  }
  return files.emplace(key, std::move(f)).first->second;
}

// The dearest of the valid scripts of up to 100 scans over a picture,
// through a reader: the one of the longest median over three loads.
size_t DearestKind(size_t picture, TPath path) {
  static std::map<std::pair<size_t, int>, size_t> kept;
  const auto key = std::make_pair(picture, int(path));
  auto found = kept.find(key);
  if (found != kept.end()) return found->second;
  size_t dearest = 0;
  double longest = 0;
  for (size_t k = 1; k < Kinds().size(); ++k) {
    if (!Kinds()[k].reference) continue;
    std::vector<double> t;
    for (int i = 0; i < 3; ++i) t.push_back(Load(path, FileOf(picture, k, path).bytes).seconds);
    if (Median(t) > longest) {
      longest = Median(t);
      dearest = k;
    }
  }
  return kept.emplace(key, dearest).first->second;
}

void BM_JpegScans(benchmark::State& state) {
  StartOnce();
  if (Photograph().pixels.empty()) {
    state.SkipWithError("stereo sample file not found");
    return;
  }
  const auto picture = size_t(state.range(0)), kind = size_t(state.range(1));
  const auto path = TPath(state.range(2));
  const TFile& f = FileOf(picture, kind, path);
  if (f.bytes.empty()) {
    state.SkipWithError("libjpeg refused the script");
    return;
  }
  // The references are loaded in each iteration too, so that a machine
  // busy with other work sways the ratios less than the times.
  const size_t dearestKind = DearestKind(picture, path);
  const TFile &ordinary = FileOf(picture, 0, path), &dearest = FileOf(picture, dearestKind, path);
  std::vector<double> times, vsOrdinary, vsDearest, past100, beyondDearest;
  bool refused = false, failed = false;
  for (auto _ : state) {
    const TLoad l = Load(path, f.bytes);
    times.push_back(l.seconds);
    refused = l.refused;
    failed = l.failed;
    state.SetIterationTime(l.seconds);
    vsOrdinary.push_back(l.seconds / Load(path, ordinary.bytes).seconds);
    const double dearestSeconds = Load(path, dearest.bytes).seconds;
    vsDearest.push_back(l.seconds / dearestSeconds);
    beyondDearest.push_back((l.seconds - dearestSeconds) * 1e9 / double(f.bytes.size()));
    if (!f.first100.empty()) past100.push_back(l.seconds - Load(path, f.first100).seconds);
  }
  // DICOM and BMP fail an embedded JPEG without the JPEG reader's words; the
  // watch's decision is the plain reader's, which counts the same bytes.
  if (failed && !refused && path != pathPlain)
    refused = Load(pathPlain, FileOf(picture, kind, pathPlain).bytes).refused;
  if (failed && !refused) state.SkipWithError("the load failed");
  state.SetLabel(std::string(kPictures[picture].name) + ", " + Kinds()[kind].name + ", " + kPathNames[path] +
                 " (dearest: " + Kinds()[dearestKind].name + ")");
  state.counters["ms"] = Median(times) * 1e3;
  state.counters["refused"] = refused;
  state.counters["scans"] = double(f.scans);
  state.counters["KB"] = double(f.bytes.size()) / 1e3;
  state.counters["vs_ordinary"] = Median(vsOrdinary);
  state.counters["vs_dearest100"] = Median(vsDearest);
  state.counters["beyond_dearest_ns_byte"] = Median(beyondDearest);
  if (!past100.empty()) state.counters["past100_ns_byte"] = Median(past100) * 1e9 / double(f.bytes.size());
}

void ScansArguments(benchmark::internal::Benchmark* b) {
  for (int64_t picture = 0; picture < int64_t(std::size(kPictures)); ++picture)
    for (int64_t kind = 0; kind < int64_t(Kinds().size()); ++kind) b->Args({picture, kind, pathPlain});
  // Every reader, over the 6000 x 4000 pictures of 4:2:0 and grey.
  for (const int64_t picture : {2, 1})
    for (const TPath path : {pathMpo, pathTiff, pathTiffTile, pathTiffOldStyle, pathDicom, pathBmp})
      for (int64_t kind = 0; kind < int64_t(Kinds().size()); ++kind) b->Args({picture, kind, path});
}

// ---- BM_JpegScanKind ---------------------------------------------------------

constexpr int32_t kSide = 2048;
constexpr int32_t kRepeats = 30;

// A file, the same with one scan repeated, and the scan as the watch weighs it.
struct TKindFiles {
  std::string base, more;
  int32_t repeats = 0;
  TJpegScan scan;
};

using TFill = std::function<void(int, int32_t, int32_t, JCOEF*)>;

std::string Coefficients(int32_t side, int components, bool arithmetic, const ScanScript& script, const TFill& fill) {
  testsupport::CoefficientPicture p;
  p.width = p.height = side;
  p.components = components;
  p.fill = fill;
  return testsupport::EncodeCoefficients(p, arithmetic, script);
}

TJpegScan ScanOf(bool progressive, bool arithmetic, int components, int ss, int se, int ah, int al, int64_t blocks) {
  TJpegScan s;
  s.Number = kJpegFreeScans + 1;
  s.Progressive = progressive;
  s.Arithmetic = arithmetic;
  s.Components = components;
  s.Ss = ss;
  s.Se = se;
  s.Ah = ah;
  s.Al = al;
  s.Blocks = blocks;
  return s;
}

// Coefficients: every block's DC difference the largest the coding takes,
// alternating in sign; and its AC coefficients the largest, alternating.
TFill Largest(int32_t dc, int32_t ac) {
  return [dc, ac](int, int32_t column, int32_t row, JCOEF* b) {
    b[0] = JCOEF(((column + row) & 1) ? dc : -dc);
    for (int k = 1; k < 64; ++k) b[k] = JCOEF((k & 1) ? ac : -ac);
  };
}

TKindFiles Repeated(const std::string& base, size_t index, int32_t repeats, const TJpegScan& scan) {
  return {base, testsupport::WithScanRepeated(base, index, repeats), repeats, scan};
}

struct TScanKind {
  const char* name;
  std::function<TKindFiles()> make;
};

const std::vector<TScanKind>& ScanKinds() {
  static const std::vector<TScanKind> kinds = [] {
    const int64_t blocks = int64_t(kSide / 8) * (kSide / 8);
    const TFill none = [](int, int32_t, int32_t, JCOEF*) {};
    const TFill twos = [](int, int32_t, int32_t, JCOEF* b) {
      for (int k = 0; k < 64; ++k) b[k] = 2;
    };
    std::vector<TScanKind> k;
    // Huffman.
    k.push_back({"huffman DC first, 1 bit a block", [=] {
                   return Repeated(Coefficients(kSide, 1, false, {{{0}, 0, 0, 0, 0}}, none), 0, kRepeats,
                                   ScanOf(true, false, 1, 0, 0, 0, 0, blocks));
                 }});
    k.push_back({"huffman DC refinement", [=] {
                   return Repeated(Coefficients(kSide, 1, false, {{{0}, 0, 0, 0, 1}, {{0}, 0, 0, 1, 0}}, none), 1,
                                   kRepeats, ScanOf(true, false, 1, 0, 0, 1, 0, blocks));
                 }});
    for (const int band : {1, 63}) {
      k.push_back(
          {band == 1 ? "huffman AC first, end-of-band runs, band 1" : "huffman AC first, end-of-band runs, band 63",
           [=] {
             const std::string base = Coefficients(kSide, 1, false, {{{0}, 0, 0, 0, 0}}, none);
             std::string more = testsupport::manyscans::EobTable();
             for (int i = 0; i < kRepeats; ++i) more += testsupport::manyscans::EobScan(1, blocks, 1, band, 0, 0);
             return TKindFiles{base, testsupport::WithBeforeEnd(base, more), kRepeats,
                               ScanOf(true, false, 1, 1, band, 0, 0, blocks)};
           }});
    }
    for (const int band : {1, 8, 63}) {
      static const char* names[] = {"huffman AC refinement of zeros, band 1", "huffman AC refinement of zeros, band 8",
                                    "huffman AC refinement of zeros, band 63"};
      k.push_back({names[band == 1   ? 0
                         : band == 8 ? 1
                                     : 2],
                   [=] {
                     const std::string base = Coefficients(kSide, 1, false, {{{0}, 0, 0, 0, 0}}, none);
                     std::string more = testsupport::manyscans::EobTable();
                     for (int i = 0; i < kRepeats; ++i)
                       more += testsupport::manyscans::EobScan(1, blocks, 1, band, 1, 0);
                     return TKindFiles{base, testsupport::WithBeforeEnd(base, more), kRepeats,
                                       ScanOf(true, false, 1, 1, band, 1, 0, blocks)};
                   }});
    }
    k.push_back({"huffman AC refinement of a photograph, band 63", [=] {
                   const TRaster r = Resized(kSide, kSide, 1);
                   return Repeated(Code(r, 90, false, 1, {{{0}, 0, 0, 0, 0}, {{0}, 1, 63, 0, 1}, {{0}, 1, 63, 1, 0}}),
                                   2, kRepeats, ScanOf(true, false, 1, 1, 63, 1, 0, blocks));
                 }});
    k.push_back({"huffman sequential, 2 bits a block", [=] {
                   return Repeated(Coefficients(kSide, 3, false,
                                                {{{0}, 0, 63, 0, 0}, {{1}, 0, 63, 0, 0}, {{2}, 0, 63, 0, 0}}, none),
                                   0, kRepeats, ScanOf(false, false, 1, 0, 63, 0, 0, blocks));
                 }});
    // Arithmetic.
    k.push_back({"arithmetic DC first, largest differences", [=] {
                   return Repeated(Coefficients(kSide, 1, true, {{{0}, 0, 0, 0, 0}}, Largest(16383, 0)), 0, kRepeats,
                                   ScanOf(true, true, 1, 0, 0, 0, 0, blocks));
                 }});
    k.push_back({"arithmetic DC refinement", [=] {
                   return Repeated(Coefficients(kSide, 1, true, {{{0}, 0, 0, 0, 1}, {{0}, 0, 0, 1, 0}}, twos), 1,
                                   kRepeats, ScanOf(true, true, 1, 0, 0, 1, 0, blocks));
                 }});
    for (const int band : {1, 8, 63}) {
      static const char* names[] = {"arithmetic AC first, largest, band 1", "arithmetic AC first, largest, band 8",
                                    "arithmetic AC first, largest, band 63"};
      k.push_back({names[band == 1   ? 0
                         : band == 8 ? 1
                                     : 2],
                   [=] {
                     ScanScript s = {{{0}, 0, 0, 0, 0}, {{0}, 1, band, 0, 0}};
                     if (band < 63) s.push_back({{0}, band + 1, 63, 0, 0});
                     return Repeated(Coefficients(kSide / 2, 1, true, s, Largest(0, 32767)), 1, kRepeats,
                                     ScanOf(true, true, 1, 1, band, 0, 0, blocks / 4));
                   }});
    }
    for (const int band : {1, 8, 63}) {
      static const char* names[] = {"arithmetic AC refinement, each refined, band 1",
                                    "arithmetic AC refinement, each refined, band 8",
                                    "arithmetic AC refinement, each refined, band 63"};
      k.push_back({names[band == 1   ? 0
                         : band == 8 ? 1
                                     : 2],
                   [=] {
                     ScanScript s = {{{0}, 0, 0, 0, 0}, {{0}, 1, band, 0, 1}, {{0}, 1, band, 1, 0}};
                     if (band < 63) s.push_back({{0}, band + 1, 63, 0, 0});
                     return Repeated(Coefficients(kSide, 1, true, s, twos), 2, kRepeats,
                                     ScanOf(true, true, 1, 1, band, 1, 0, blocks));
                   }});
    }
    k.push_back({"arithmetic empty AC refinement of a photograph, band 63", [=] {
                   const TRaster r = Resized(kSide, kSide, 1);
                   const std::string base = Code(r, 90, true, 1, BandScript(1, 63, 0, 0));
                   std::string more;
                   for (int i = 0; i < kRepeats; ++i) more += testsupport::EmptyScan({1}, 1, 63, 1, 0);
                   return TKindFiles{base, testsupport::WithBeforeEnd(base, more), kRepeats,
                                     ScanOf(true, true, 1, 1, 63, 1, 0, blocks)};
                 }});
    k.push_back({"arithmetic sequential, largest", [=] {
                   return Repeated(
                       Coefficients(kSide / 2, 3, true, {{{0}, 0, 63, 0, 0}, {{1}, 0, 63, 0, 0}, {{2}, 0, 63, 0, 0}},
                                    Largest(16383, 32767)),
                       0, kRepeats, ScanOf(false, true, 1, 0, 63, 0, 0, blocks / 4));
                 }});
    // A scan itself, over a picture of one block.
    k.push_back(
        {"scan: huffman AC refinement of zeros, band 63, one block", [=] {
           const std::string base = Coefficients(8, 1, false, {{{0}, 0, 0, 0, 0}}, none);
           std::string more = testsupport::manyscans::EobTable();
           for (int i = 0; i < 90; ++i) more += testsupport::manyscans::EobScan(1, 1, 1, 63, 1, 0);
           return TKindFiles{base, testsupport::WithBeforeEnd(base, more), 90, ScanOf(true, false, 1, 1, 63, 1, 0, 1)};
         }});
    k.push_back({"scan: huffman DC first of 4 components, one MCU", [=] {
                   const std::string base = Coefficients(8, 4, false, {{{0, 1, 2, 3}, 0, 0, 0, 0}}, none);
                   return Repeated(base, 0, 90, ScanOf(true, false, 4, 0, 0, 0, 0, 4));
                 }});
    k.push_back({"scan: arithmetic AC refinement, band 63, one block", [=] {
                   return Repeated(
                       Coefficients(8, 1, true, {{{0}, 0, 0, 0, 0}, {{0}, 1, 63, 0, 1}, {{0}, 1, 63, 1, 0}}, twos), 2,
                       90, ScanOf(true, true, 1, 1, 63, 1, 0, 1));
                 }});
    return k;
  }();
  return kinds;
}

void BM_JpegScanKind(benchmark::State& state) {
  StartOnce();
  const TScanKind& kind = ScanKinds()[size_t(state.range(0))];
  const TKindFiles files = kind.make();
  state.SetLabel(kind.name);
  if (files.base.empty() || files.more.empty() || files.more == files.base) {
    state.SkipWithError("libjpeg refused the coefficients or the script");
    return;
  }
  std::vector<double> differences;
  for (auto _ : state) {
    const TLoad base = Load(pathPlain, files.base), more = Load(pathPlain, files.more);
    if (base.failed || more.failed) {
      state.SkipWithError("a load failed");
      return;
    }
    differences.push_back(more.seconds - base.seconds);
    state.SetIterationTime(more.seconds);
  }
  const double perScan = Median(differences) / files.repeats;
  const double blocks = double(files.scan.Blocks);
  const double charge = double(JpegScanWork(files.scan)) * 1e-12;
  state.counters["ns_block"] = perScan * 1e9 / blocks;
  state.counters["ns_scan"] = perScan * 1e9;
  state.counters["bytes_scan"] = double(files.more.size() - files.base.size()) / files.repeats;
  state.counters["charge_block"] = charge * 1e9 / blocks;
  state.counters["charge_ratio"] = perScan > 0 ? charge / perScan : 0;
}

void BM_JpegWeighStream(benchmark::State& state) {
  StartOnce();
  if (Photograph().pixels.empty()) {
    state.SkipWithError("stereo sample file not found");
    return;
  }
  static const std::string file = testsupport::WithEobScans(
      Code(Resized(6000, 4000, 3), kQuality, false, 2, testsupport::SimpleProgression(3)), 2647);
  std::vector<double> times;
  for (auto _ : state) {
    TIEMemStream stream(file.data(), int64_t(file.size()));
    std::string reason;
    const double t0 = CpuSeconds();
    const bool passed = JpegWeighStream(stream, int64_t(file.size()), reason);
    const double t = CpuSeconds() - t0;
    if (passed) {
      state.SkipWithError("the scans were not refused");
      return;
    }
    times.push_back(t);
    state.SetIterationTime(t);
  }
  state.counters["ms"] = Median(times) * 1e3;
  state.counters["MB_s"] = double(file.size()) / Median(times) / 1e6;
  state.counters["KB"] = double(file.size()) / 1e3;
}

}  // namespace

BENCHMARK(BM_JpegWeighStream)->Iterations(50)->UseManualTime()->Unit(benchmark::kMillisecond);

BENCHMARK(BM_JpegScanKind)
    ->DenseRange(0, int64_t(ScanKinds().size()) - 1)
    ->Iterations(7)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

BENCHMARK(BM_JpegScans)->Apply(ScansArguments)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
