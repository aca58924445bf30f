// JPEG 2000 and camera-raw decoding speed, each against its library alone in
// the same run:
// - ReadJ2000Stream of a 4000 x 3000 RGB code stream (made once at set-up by
//   our writer at rate 0.1) against a plain OpenJPEG decode of the same bytes
//   into OpenJPEG's own buffers;
// - ReadCameraRawStream of a 4000 x 3000 16-bit RGGB DNG (written at set-up)
//   against LibRaw's own processing of the same bytes (unpack, dcraw_process,
//   dcraw_make_mem_image) with the same options.
// The reported time is ours; the counter "vs_plain" is our time over the plain one.
#include <benchmark/benchmark.h>

#include <libraw/libraw.h>
#include <openjpeg.h>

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
BENCHMARK(BM_CameraRawDecode)->UseManualTime()->Unit(benchmark::kMillisecond);
