// GIF decoding speed: ReadGIFStream on one 2000 x 2000 frame against giflib's
// DGifSlurp on the same bytes. Each iteration runs both decoders back to back;
// the reported time is ours and the counter "vs_giflib" is our time over
// giflib's (the target is at most 1.5).
#include <benchmark/benchmark.h>

#include <gif_lib.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <vector>

#include "imaging/core/iebitmap.h"
#include "imaging/core/iemask.h"
#include "imaging/core/iestreams.h"
#include "imaging/formats/giffilter.h"
#include "imaging/formats/giflzw.h"
#include "imaging/formats/iecodec.h"
#include "imaging/io/ioparams.h"
#include "platform/classes/streams.h"

namespace {

constexpr int kSide = 2000;

// A photo-like 8-bit frame: smooth gradients with noise, so that the LZW
// table fills and clears as it does for real pictures.
const std::vector<uint8_t>& GifFile() {
  static const std::vector<uint8_t> file = [] {
    std::vector<uint8_t> indexes(size_t(kSide) * kSide);
    uint32_t seed = 12345;
    for (int y = 0; y < kSide; ++y)
      for (int x = 0; x < kSide; ++x) {
        seed = seed * 1103515245u + 12345u;
        indexes[size_t(y) * kSide + x] = uint8_t((x / 16 + y / 24 + ((seed >> 16) & 3)) & 255);
      }
    TMemoryStream s;
    const uint8_t header[13] = {'G', 'I', 'F', '8', '9', 'a', kSide & 255, kSide >> 8, kSide & 255, kSide >> 8,
                                0xF7, 0, 0};
    s.WriteBuffer(header, 13);
    uint8_t table[768];
    for (int i = 0; i < 768; ++i) table[i] = uint8_t(i / 3);
    s.WriteBuffer(table, 768);
    const uint8_t descriptor[10] = {0x2C, 0, 0, 0, 0, kSide & 255, kSide >> 8, kSide & 255, kSide >> 8, 0};
    s.WriteBuffer(descriptor, 10);
    GIFEncodeLZW(s, kSide, kSide, false, indexes.data(), 8);
    const uint8_t trailer = 0x3B;
    s.WriteBuffer(&trailer, 1);
    const uint8_t* m = static_cast<const uint8_t*>(s.Memory());
    return std::vector<uint8_t>(m, m + s.Size());
  }();
  return file;
}

struct TMemReader {
  const std::vector<uint8_t>* Bytes;
  size_t At;
};

int ReadMem(GifFileType* gif, GifByteType* out, int count) {
  TMemReader* r = static_cast<TMemReader*>(gif->UserData);
  const size_t n = std::min(size_t(count), r->Bytes->size() - r->At);
  std::memcpy(out, r->Bytes->data() + r->At, n);
  r->At += n;
  return int(n);
}

double GiflibSeconds(const std::vector<uint8_t>& file) {
  const auto start = std::chrono::steady_clock::now();
  TMemReader reader{&file, 0};
  int error = 0;
  GifFileType* gif = DGifOpen(&reader, &ReadMem, &error);
  if (!gif || DGifSlurp(gif) != GIF_OK) std::abort();
  benchmark::DoNotOptimize(gif->SavedImages[0].RasterBits[kSide * kSide - 1]);
  DGifCloseFile(gif, &error);
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_ReadGIFStream(benchmark::State& state) {
  IEDefGIFLZWDecompress = &GIFDecodeLZW;
  const std::vector<uint8_t>& file = GifFile();
  double ours = 0, theirs = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    TIEMemStream stream(file.data(), int64_t(file.size()));
    TIEBitmap bitmap;
    TIOParamsVals params;
    params.NativePixelFormat = true;
    params.GIFLZWDecompress = &GIFDecodeLZW;
    bool aborting = false;
    TIECodecProgress progress;
    progress.Aborting = &aborting;
    std::unique_ptr<TIEMask> mask;
    int32_t frames = 0;
    ReadGIFStream(stream, bitmap, frames, params, progress, false, mask, true);
    if (aborting || bitmap.GetWidth() != kSide) state.SkipWithError("the frame did not decode");
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.SetIterationTime(seconds);
    ours += seconds;
    theirs += GiflibSeconds(file);
  }
  state.counters["vs_giflib"] = theirs > 0 ? ours / theirs : 0;
}
BENCHMARK(BM_ReadGIFStream)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
