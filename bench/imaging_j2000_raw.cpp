// JPEG 2000 and camera-raw decoding speed, each against its library alone in
// the same run:
// - ReadJ2000Stream of a 4000 x 3000 RGB code stream (made once at set-up by
//   our writer at rate 0.1) against a plain OpenJPEG decode of the same bytes
//   into OpenJPEG's own buffers;
// - ReadCameraRawStream of a 4000 x 3000 16-bit RGGB DNG (written at set-up)
//   against LibRaw's own processing of the same bytes (unpack, dcraw_process,
//   dcraw_make_mem_image) with the same options.
// - the same for 6000 x 4000 RGB code streams made at set-up by OpenJPEG's
//   encoder (ratio 10), of one tile and of 512 tiles (188 x 250), and the
//   weighing of those alone (WeighJ2000);
// - the weighing alone (WeighJ2000) of a 4096 x 4096 grey code stream of a
//   million code-blocks of 4 x 4 and 8 layers (OpenJPEG's encoder, layers by
//   fixed bit-planes), against ReadJ2000Stream of it in the same run, which
//   weighs it and decodes it: "weighing" is the median weighing over the
//   median read.
// The reported time is ours; the counter "vs_plain" is our time over the plain one.
#include <benchmark/benchmark.h>

#include <libraw/libraw.h>
#include <openjpeg.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "imaging/core/iebitmap.h"
#include "imaging/core/iestreams.h"
#include "imaging/formats/iecodec.h"
#include "imaging/formats/iej2000.h"
#include "imaging/formats/ieraw.h"
#include "imaging/formats/j2kweigh.h"
#include "imaging/io/ioparams.h"
#include "imaging/vector/iestartup.h"
#include "platform/classes/streams.h"

namespace {

// The raw reader takes EXIF through the library's TIFF bridge: started as the program does.
void StartLibrary() {
  static const bool started = [] {
    IEStartLibrary();
    return true;
  }();
  (void)started;
}

constexpr int32_t kWidth = 4000, kHeight = 3000;

// Per iteration our reader (read(stream, bitmap, params, progress)) and then
// the plain decode of the same bytes; the time is ours, "vs_plain" the ratio.
template <class Read, class Plain>
void CompareWithPlain(benchmark::State& state, const std::vector<uint8_t>& bytes, Read&& read, Plain&& plain) {
  StartLibrary();
  if (bytes.empty()) {
    state.SkipWithError("the input could not be made");
    return;
  }
  TIEBitmap bitmap;
  double ours = 0, reference = 0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    TIEMemStream stream(bytes.data(), int64_t(bytes.size()));
    TIOParamsVals params;
    std::atomic<bool> aborting{false};
    TIECodecProgress progress;
    progress.Aborting = &aborting;
    read(stream, bitmap, params, progress);
    const auto t1 = std::chrono::steady_clock::now();
    const bool ok = plain(bytes);
    const auto t2 = std::chrono::steady_clock::now();
    if (aborting || !ok) {
      state.SkipWithError("decode failed");
      return;
    }
    benchmark::DoNotOptimize(bitmap.GetScanline(0));
    const double a = std::chrono::duration<double>(t1 - t0).count();
    ours += a;
    reference += std::chrono::duration<double>(t2 - t1).count();
    state.SetIterationTime(a);
  }
  state.counters["vs_plain"] = reference > 0 ? ours / reference : 0;
  state.counters["width"] = bitmap.GetWidth();
}

// A photograph-like picture: gradients, a few shapes and some texture.
void Scene(TIEBitmap& b) {
  b.Allocate(kWidth, kHeight, ie24RGB);
  uint32_t noise = 12345;
  for (int32_t y = 0; y < kHeight; ++y) {
    auto* row = static_cast<uint8_t*>(b.GetScanline(y));
    for (int32_t x = 0; x < kWidth; ++x) {
      noise = noise * 1103515245 + 12345;
      const int32_t n = int32_t(noise >> 28);
      const bool disc = (x - 1500) * (x - 1500) + (y - 1200) * (y - 1200) < 600 * 600;
      row[3 * x] = uint8_t(disc ? 40 + n : (x * 255 / kWidth) / 2 + n);
      row[3 * x + 1] = uint8_t(disc ? 180 + n : (y * 255 / kHeight) / 2 + 60 + n);
      row[3 * x + 2] = uint8_t((x / 250 + y / 250) % 2 ? 200 - n : 90 + n);
    }
  }
}

const std::vector<uint8_t>& CodeStream() {
  static const std::vector<uint8_t> bytes = [] {
    TIEBitmap scene;
    Scene(scene);
    TIOParamsVals params;
    params.J2000Rate = 0.1;
    TMemoryStream out;
    std::atomic<bool> aborting{false};
    TIECodecProgress progress;
    progress.Aborting = &aborting;
    WriteJ2000Stream(out, scene, params, 1, progress);
    const auto* p = static_cast<const uint8_t*>(out.Memory());
    return aborting ? std::vector<uint8_t>() : std::vector<uint8_t>(p, p + out.Size());
  }();
  return bytes;
}

// ---- a plain OpenJPEG decode from memory

struct TMemory {
  const uint8_t* data;
  size_t size, pos;
};

bool PlainJ2000Decode(const std::vector<uint8_t>& bytes) {
  TMemory m{bytes.data(), bytes.size(), 0};
  opj_stream_t* s = opj_stream_create(1 << 16, OPJ_TRUE);
  opj_stream_set_user_data(s, &m, nullptr);
  opj_stream_set_user_data_length(s, m.size);
  opj_stream_set_read_function(s, [](void* b, OPJ_SIZE_T n, void* u) -> OPJ_SIZE_T {
    auto* mm = static_cast<TMemory*>(u);
    const size_t k = std::min(n, mm->size - mm->pos);
    if (k == 0) return OPJ_SIZE_T(-1);
    std::memcpy(b, mm->data + mm->pos, k);
    mm->pos += k;
    return k;
  });
  opj_stream_set_skip_function(s, [](OPJ_OFF_T n, void* u) -> OPJ_OFF_T {
    auto* mm = static_cast<TMemory*>(u);
    const OPJ_OFF_T k = std::min<OPJ_OFF_T>(n, OPJ_OFF_T(mm->size - mm->pos));
    mm->pos += size_t(k);
    return k;
  });
  opj_stream_set_seek_function(s, [](OPJ_OFF_T n, void* u) -> OPJ_BOOL {
    auto* mm = static_cast<TMemory*>(u);
    if (n < 0 || size_t(n) > mm->size) return OPJ_FALSE;
    mm->pos = size_t(n);
    return OPJ_TRUE;
  });
  opj_codec_t* codec = opj_create_decompress(OPJ_CODEC_J2K);
  opj_dparameters_t p;
  opj_set_default_decoder_parameters(&p);
  opj_image_t* image = nullptr;
  const bool ok = opj_setup_decoder(codec, &p) && opj_read_header(s, codec, &image) &&
                  opj_decode(codec, s, image) && opj_end_decompress(codec, s);
  if (image) benchmark::DoNotOptimize(image->comps[0].data);
  opj_image_destroy(image);
  opj_destroy_codec(codec);
  opj_stream_destroy(s);
  return ok;
}

void BM_J2000Decode(benchmark::State& state) {
  CompareWithPlain(
      state, CodeStream(),
      [](TStream& s, TIEBitmap& b, TIOParamsVals& p, TIECodecProgress& c) { ReadJ2000Stream(s, b, p, false, c); },
      &PlainJ2000Decode);
}

// ---- code streams of OpenJPEG's encoder

// Samples of w x h in comps components, the component of each pixel after
// the other, encoded by OpenJPEG into memory: tiles of tw x th (none for 0),
// code-blocks of cb x cb, at a compression ratio or, with layers, in that
// many layers of one more bit-plane each (OpenJPEG's fixed allocation).
std::vector<uint8_t> Encode(const std::vector<uint8_t>& samples, uint32_t w, uint32_t h, uint32_t comps, uint32_t tw,
                            uint32_t th, int cb, float ratio, int layers) {
  opj_cparameters_t p;
  opj_set_default_encoder_parameters(&p);
  p.cblockw_init = p.cblockh_init = cb;
  std::vector<int> matrix;
  if (layers > 0) {
    p.tcp_numlayers = layers;
    p.cp_fixed_alloc = 1;
    for (int l = 0; l < layers; ++l)
      for (int k = 0; k < 3 * p.numresolution; ++k) matrix.push_back(2 * (l + 1));
    p.cp_matrice = matrix.data();
  } else {
    p.tcp_numlayers = 1;
    p.tcp_rates[0] = ratio;
    p.cp_disto_alloc = 1;
  }
  if (tw) {
    p.tile_size_on = OPJ_TRUE;
    p.cp_tdx = int(tw);
    p.cp_tdy = int(th);
  }
  if (comps == 3) p.tcp_mct = 1;
  std::vector<opj_image_cmptparm_t> params(comps);
  for (opj_image_cmptparm_t& c : params) {
    c = {};
    c.dx = c.dy = 1;
    c.w = w;
    c.h = h;
    c.prec = 8;
  }
  opj_image_t* image = opj_image_create(comps, params.data(), comps == 3 ? OPJ_CLRSPC_SRGB : OPJ_CLRSPC_GRAY);
  image->x1 = w;
  image->y1 = h;
  for (uint32_t k = 0; k < comps; ++k)
    for (size_t i = 0; i < size_t(w) * h; ++i) image->comps[k].data[i] = samples[i * comps + k];
  std::vector<uint8_t> out;
  opj_stream_t* s = opj_stream_create(1 << 16, OPJ_FALSE);
  opj_stream_set_user_data(s, &out, nullptr);
  opj_stream_set_write_function(s, [](void* b, OPJ_SIZE_T n, void* u) -> OPJ_SIZE_T {
    auto* o = static_cast<std::vector<uint8_t>*>(u);
    o->insert(o->end(), static_cast<uint8_t*>(b), static_cast<uint8_t*>(b) + n);
    return n;
  });
  opj_stream_set_skip_function(s, [](OPJ_OFF_T n, void* u) -> OPJ_OFF_T {
    auto* o = static_cast<std::vector<uint8_t>*>(u);
    o->resize(o->size() + size_t(n));
    return n;
  });
  opj_stream_set_seek_function(s, [](OPJ_OFF_T, void*) -> OPJ_BOOL { return OPJ_FALSE; });
  opj_codec_t* codec = opj_create_compress(OPJ_CODEC_J2K);
  const bool ok = opj_setup_encoder(codec, &p, image) && opj_start_compress(codec, image, s) && opj_encode(codec, s) &&
                  opj_end_compress(codec, s);
  opj_destroy_codec(codec);
  opj_stream_destroy(s);
  opj_image_destroy(image);
  return ok ? out : std::vector<uint8_t>();
}

// The scene's pixels at 6000 x 4000, red, green, blue.
const std::vector<uint8_t>& LargeScene() {
  static const std::vector<uint8_t> samples = [] {
    constexpr uint32_t w = 6000, h = 4000;
    std::vector<uint8_t> s(size_t(w) * h * 3);
    uint32_t noise = 12345;
    for (uint32_t y = 0; y < h; ++y)
      for (uint32_t x = 0; x < w; ++x) {
        noise = noise * 1103515245 + 12345;
        const uint32_t n = noise >> 28;
        const bool disc =
            (int64_t(x) - 2200) * (int64_t(x) - 2200) + (int64_t(y) - 1600) * (int64_t(y) - 1600) < 900 * 900;
        uint8_t* p = &s[(size_t(y) * w + x) * 3];
        p[0] = uint8_t(disc ? 180 + n : (y * 255 / h) / 2 + 60 + n);
        p[1] = uint8_t(disc ? 40 + n : (x * 255 / w) / 2 + n);
        p[2] = uint8_t((x / 250 + y / 250) % 2 ? 200 - n : 90 + n);
      }
    return s;
  }();
  return samples;
}

void BM_J2000Decode6000x4000(benchmark::State& state) {
  static const std::vector<uint8_t> oneTile = Encode(LargeScene(), 6000, 4000, 3, 0, 0, 64, 10, 0);
  static const std::vector<uint8_t> tiles = Encode(LargeScene(), 6000, 4000, 3, 188, 250, 64, 10, 0);
  CompareWithPlain(
      state, state.range(0) ? tiles : oneTile,
      [](TStream& s, TIEBitmap& b, TIOParamsVals& p, TIECodecProgress& c) { ReadJ2000Stream(s, b, p, false, c); },
      &PlainJ2000Decode);
  state.counters["tiles"] = state.range(0) ? 512 : 1;
}

// The weighing alone (WeighJ2000) of the two 6000 x 4000 code streams: the
// part of a read before OpenJPEG's that is ours.
void BM_J2000Weigh6000x4000(benchmark::State& state) {
  static const std::vector<uint8_t> oneTile = Encode(LargeScene(), 6000, 4000, 3, 0, 0, 64, 10, 0);
  static const std::vector<uint8_t> tiles = Encode(LargeScene(), 6000, 4000, 3, 188, 250, 64, 10, 0);
  StartLibrary();
  const std::vector<uint8_t>& bytes = state.range(0) ? tiles : oneTile;
  for (auto _ : state) {
    std::atomic<bool> aborting{false};
    TIECodecProgress progress;
    progress.Aborting = &aborting;
    TIEMemStream stream(bytes.data(), int64_t(bytes.size()));
    const iej2000::TJ2000Weighed w = iej2000::WeighJ2000(stream, 0, progress);
    if (!w.fault.empty()) {
      state.SkipWithError(w.fault.c_str());
      return;
    }
    benchmark::DoNotOptimize(w.codingBytes);
  }
  state.counters["tiles"] = state.range(0) ? 512 : 1;
}

// The weighing of a stream of many code-blocks and layers against the read
// that weighs and decodes it: medians of the iterations, each timed alone.
void BM_J2000WeighMillionCodeBlocks(benchmark::State& state) {
  StartLibrary();
  static const std::vector<uint8_t> bytes = [] {
    constexpr uint32_t side = 4096;
    std::vector<uint8_t> grey(size_t(side) * side);
    uint32_t noise = 99;
    for (uint32_t y = 0; y < side; ++y)
      for (uint32_t x = 0; x < side; ++x) {
        noise = noise * 1103515245 + 12345;
        grey[size_t(y) * side + x] =
            uint8_t((x * 255 / side) / 2 + (y * 255 / side) / 4 + ((x / 97 + y / 61) % 2) * 40 + (noise >> 28));
      }
    return Encode(grey, side, side, 1, 0, 0, 4, 0, 8);
  }();
  if (bytes.empty()) {
    state.SkipWithError("the input could not be made");
    return;
  }
  std::vector<double> weighs, reads;
  TIEBitmap bitmap;
  for (auto _ : state) {
    std::atomic<bool> aborting{false};
    TIECodecProgress progress;
    progress.Aborting = &aborting;
    TIEMemStream stream(bytes.data(), int64_t(bytes.size()));
    const auto t0 = std::chrono::steady_clock::now();
    const iej2000::TJ2000Weighed w = iej2000::WeighJ2000(stream, 0, progress);
    const auto t1 = std::chrono::steady_clock::now();
    TIEMemStream again(bytes.data(), int64_t(bytes.size()));
    TIOParamsVals params;
    ReadJ2000Stream(again, bitmap, params, false, progress);
    const auto t2 = std::chrono::steady_clock::now();
    if (!w.fault.empty() || aborting) {
      state.SkipWithError("the stream was refused");
      return;
    }
    weighs.push_back(std::chrono::duration<double>(t1 - t0).count());
    reads.push_back(std::chrono::duration<double>(t2 - t1).count());
    state.SetIterationTime(weighs.back());
  }
  auto median = [](std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
  };
  state.counters["weigh_ms"] = median(weighs) * 1000;
  state.counters["read_ms"] = median(reads) * 1000;
  state.counters["weighing"] = median(reads) > 0 ? median(weighs) / median(reads) : 0;
}

// ---- a synthetic DNG

void Put16(std::string& s, uint32_t v) { s += {char(v), char(v >> 8)}; }
void Put32(std::string& s, uint32_t v) {
  Put16(s, v & 0xFFFF);
  Put16(s, v >> 16);
}

// One little-endian IFD holding the raw image (entries sorted by tag).
const std::vector<uint8_t>& Dng() {
  static const std::vector<uint8_t> bytes = [] {
    std::string f = "II*";
    f += '\0';
    Put32(f, 0);
    const uint32_t rawAt = uint32_t(f.size());
    uint32_t noise = 99;
    for (int32_t y = 0; y < kHeight; ++y)
      for (int32_t x = 0; x < kWidth; ++x) {
        noise = noise * 1103515245 + 12345;
        const int32_t colour = (y % 2) * 2 + (x % 2);
        Put16(f, uint32_t(3000 + 8 * x + 5 * y + 6000 * (colour == 0) + 3000 * (colour == 3) + (noise >> 22)));
      }
    struct E {
      uint16_t tag, type;
      uint32_t count;
      std::string value;
    };
    auto longs = [](std::vector<uint32_t> v) { std::string s; for (uint32_t x : v) Put32(s, x); return s; };
    auto shorts = [](std::vector<uint32_t> v) { std::string s; for (uint32_t x : v) Put16(s, x); return s; };
    auto ascii = [](const std::string& t) { return t + '\0'; };
    std::string matrix;
    for (int i = 0; i < 9; ++i) {
      Put32(matrix, i % 4 == 0 ? 1 : 0);
      Put32(matrix, 1);
    }
    std::string neutral;
    for (int i = 0; i < 3; ++i) {
      Put32(neutral, 1);
      Put32(neutral, 1);
    }
    const std::vector<E> entries = {
        {254, 4, 1, longs({0})}, {256, 4, 1, longs({uint32_t(kWidth)})}, {257, 4, 1, longs({uint32_t(kHeight)})},
        {258, 3, 1, shorts({16})}, {259, 3, 1, shorts({1})}, {262, 3, 1, shorts({32803})},
        {271, 2, 6, ascii("Bench")}, {272, 2, 7, ascii("Sensor")}, {273, 4, 1, longs({rawAt})},
        {277, 3, 1, shorts({1})}, {278, 4, 1, longs({uint32_t(kHeight)})},
        {279, 4, 1, longs({uint32_t(kWidth * kHeight * 2)})}, {284, 3, 1, shorts({1})},
        {33421, 3, 2, shorts({2, 2})}, {33422, 1, 4, std::string("\0\1\1\2", 4)},
        {50706, 1, 4, std::string("\1\4\0\0", 4)}, {50717, 4, 1, longs({65535})},
        {50721, 10, 9, matrix}, {50728, 5, 3, neutral},
    };
    std::vector<uint32_t> fields;
    for (const E& e : entries) {
      if (e.value.size() <= 4) {
        uint32_t v = 0;
        std::memcpy(&v, (e.value + std::string(4, '\0')).data(), 4);
        fields.push_back(v);
      } else {
        if (f.size() % 2) f += '\0';
        fields.push_back(uint32_t(f.size()));
        f += e.value;
      }
    }
    if (f.size() % 2) f += '\0';
    const uint32_t ifd = uint32_t(f.size());
    Put16(f, uint32_t(entries.size()));
    for (size_t i = 0; i < entries.size(); ++i) {
      Put16(f, entries[i].tag);
      Put16(f, entries[i].type);
      Put32(f, entries[i].count);
      Put32(f, fields[i]);
    }
    Put32(f, 0);
    std::string head;
    Put32(head, ifd);
    f.replace(4, 4, head);
    return std::vector<uint8_t>(f.begin(), f.end());
  }();
  return bytes;
}

bool PlainRawDecode(const std::vector<uint8_t>& bytes) {
  auto raw = std::make_unique<LibRaw>();
  raw->imgdata.params.user_qual = 0;
  raw->imgdata.params.use_fuji_rotate = 0;
  raw->imgdata.params.output_bps = 8;
  if (raw->open_buffer(const_cast<uint8_t*>(bytes.data()), bytes.size()) != LIBRAW_SUCCESS ||
      raw->unpack() != LIBRAW_SUCCESS || raw->dcraw_process() != LIBRAW_SUCCESS)
    return false;
  int error = 0;
  libraw_processed_image_t* image = raw->dcraw_make_mem_image(&error);
  if (!image) return false;
  benchmark::DoNotOptimize(image->data);
  LibRaw::dcraw_clear_mem(image);
  return true;
}

void BM_CameraRawDecode(benchmark::State& state) {
  CompareWithPlain(
      state, Dng(),
      [](TStream& s, TIEBitmap& b, TIOParamsVals& p, TIECodecProgress& c) { ReadCameraRawStream(s, b, p, false, c); },
      &PlainRawDecode);
}

}  // namespace

BENCHMARK(BM_J2000Decode)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_J2000Decode6000x4000)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_J2000Weigh6000x4000)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_J2000WeighMillionCodeBlocks)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(7);
BENCHMARK(BM_CameraRawDecode)->UseManualTime()->Unit(benchmark::kMillisecond);
