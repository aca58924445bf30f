// GIF decoding speed: ReadGIFStream on one frame of 2000 x 2000 and of
// 4000 x 4000 pixels against giflib's DGifSlurp on the same bytes. Each
// iteration runs both decoders back to back; the reported time is ours and the
// counter "vs_giflib" is our time over giflib's (target: at most 1.2). With
// "bgr" ours gives the blue-green-red bitmap of a default load and giflib's
// indexes then go through the palette into a fresh buffer of the same size;
// without, ours keeps the indexes (NativePixelFormat) and giflib only decodes.
//
// BM_GIFComposedFrame: the component's load of frame 0 and of frame 100 of a
// 4.6 MB file of 200,000 1 x 1 frames on a 1024 x 1024 screen, from the file,
// against Pillow's seek to the frame and load, timed inside one Python process
// ("pillow ms", "vs_pillow"; target: at most 1.5 times Pillow's plus 500 ms).
#include <benchmark/benchmark.h>

#include <gif_lib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "imaging/core/iebitmap.h"
#include "imaging/core/iemask.h"
#include "imaging/core/iestreams.h"
#include "imaging/formats/giffilter.h"
#include "imaging/formats/giflzw.h"
#include "imaging/formats/iecodec.h"
#include "imaging/io/ioparams.h"
#include "imaging/io/vovideriocomp.h"
#include "imaging/vector/iestartup.h"
#include "platform/classes/streams.h"

namespace {

// A photo-like 8-bit frame: smooth gradients with noise, so that the LZW
// table fills and clears as it does for real pictures.
std::vector<uint8_t> GifFile(int side) {
  std::vector<uint8_t> indexes(size_t(side) * side);
  uint32_t seed = 12345;
  for (int y = 0; y < side; ++y)
    for (int x = 0; x < side; ++x) {
      seed = seed * 1103515245u + 12345u;
      indexes[size_t(y) * side + x] = uint8_t((x / 16 + y / 24 + ((seed >> 16) & 3)) & 255);
    }
  TMemoryStream s;
  const uint8_t lo = uint8_t(side & 255), hi = uint8_t(side >> 8);
  const uint8_t header[13] = {'G', 'I', 'F', '8', '9', 'a', lo, hi, lo, hi, 0xF7, 0, 0};
  s.WriteBuffer(header, 13);
  uint8_t table[768];
  for (int i = 0; i < 768; ++i) table[i] = uint8_t(i / 3);
  s.WriteBuffer(table, 768);
  const uint8_t descriptor[10] = {0x2C, 0, 0, 0, 0, lo, hi, lo, hi, 0};
  s.WriteBuffer(descriptor, 10);
  GIFEncodeLZW(s, side, side, false, indexes.data(), 8);
  const uint8_t trailer = 0x3B;
  s.WriteBuffer(&trailer, 1);
  const uint8_t* m = static_cast<const uint8_t*>(s.Memory());
  return std::vector<uint8_t>(m, m + s.Size());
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

double GiflibSeconds(const std::vector<uint8_t>& file, int side, bool bgr) {
  const auto start = std::chrono::steady_clock::now();
  TMemReader reader{&file, 0};
  int error = 0;
  GifFileType* gif = DGifOpen(&reader, &ReadMem, &error);
  if (!gif || DGifSlurp(gif) != GIF_OK) std::abort();
  const GifByteType* indexes = gif->SavedImages[0].RasterBits;
  benchmark::DoNotOptimize(indexes[size_t(side) * side - 1]);
  if (bgr) {
    const ColorMapObject* map = gif->SColorMap;
    uint8_t lut[256][3] = {};
    for (int i = 0; i < map->ColorCount; ++i)
      lut[i][0] = map->Colors[i].Blue, lut[i][1] = map->Colors[i].Green, lut[i][2] = map->Colors[i].Red;
    const size_t n = size_t(side) * side;
    std::unique_ptr<uint8_t[]> pixels(new uint8_t[n * 3]);
    for (size_t i = 0; i < n; ++i) std::memcpy(&pixels[i * 3], lut[indexes[i]], 3);
    benchmark::DoNotOptimize(pixels[n * 3 - 1]);
  }
  DGifCloseFile(gif, &error);
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_ReadGIFStream(benchmark::State& state) {
  IEDefGIFLZWDecompress = &GIFDecodeLZW;
  const int side = int(state.range(0));
  const bool bgr = state.range(1) != 0;
  const std::vector<uint8_t> file = GifFile(side);
  double ours = 0, theirs = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    TIEMemStream stream(file.data(), int64_t(file.size()));
    TIEBitmap bitmap;
    TIOParamsVals params;
    params.NativePixelFormat = !bgr;
    params.GIFLZWDecompress = &GIFDecodeLZW;
    std::atomic<bool> aborting{false};
    TIECodecProgress progress;
    progress.Aborting = &aborting;
    std::unique_ptr<TIEMask> mask;
    int32_t frames = 0;
    ReadGIFStream(stream, bitmap, frames, params, progress, false, mask, true);
    if (aborting || bitmap.GetWidth() != side) state.SkipWithError("the frame did not decode");
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.SetIterationTime(seconds);
    ours += seconds;
    theirs += GiflibSeconds(file, side, bgr);
  }
  state.counters["vs_giflib"] = theirs > 0 ? ours / theirs : 0;
  // How much code data each pixel takes: the larger frame compresses less
  // well, so its decode has more than four times the codes to read.
  state.counters["bits per pixel"] = double(file.size()) * 8 / (double(side) * side);
}
BENCHMARK(BM_ReadGIFStream)
    ->ArgNames({"side", "bgr"})
    ->ArgsProduct({{2000, 4000}, {0, 1}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// Frames of 23 bytes: a control block (disposal "none"), a 1 x 1 descriptor
// placed along the screen's rows, and the codes clear, one index, end.
std::vector<uint8_t> ManyFrames(int frames) {
  std::vector<uint8_t> b{'G', 'I', 'F', '8', '9', 'a', 0, 4, 0, 4, 0x81, 0, 0};
  b.insert(b.end(), {200, 100, 50, 30, 60, 250, 10, 220, 90, 250, 250, 5});
  for (int i = 0; i < frames; ++i) {
    const int x = i % 1024, y = i / 1024 % 1024, index = 1 + i % 3;
    b.insert(b.end(), {0x21, 0xF9, 4, 1 << 2, 10, 0, 0, 0});
    b.insert(b.end(), {0x2C, uint8_t(x), uint8_t(x >> 8), uint8_t(y), uint8_t(y >> 8), 1, 0, 1, 0, 0});
    b.insert(b.end(), {2, 2, uint8_t(4 | index << 3 | 1 << 6), 1, 0});
  }
  b.push_back(0x3B);
  return b;
}

// Pillow's median of runs of seek(frame) and load() in ms, timed inside
// Python after Image.open; -1 without Pillow.
double PillowSeekMs(const std::string& path, int frame, int runs) {
  const std::string script =
      "import sys, time\n"
      "from PIL import Image\n"
      "for i in range(int(sys.argv[3])):\n"
      "    im = Image.open(sys.argv[1])\n"
      "    t = time.perf_counter()\n"
      "    im.seek(int(sys.argv[2]))\n"
      "    im.load()\n"
      "    print((time.perf_counter() - t) * 1e3)\n";
  const std::string command = "/usr/bin/python3 -c \"" + script + "\" '" + path + "' " + std::to_string(frame) + " " +
                              std::to_string(runs) + " 2>/dev/null";
  std::vector<double> ms;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return -1;
  double one = 0;
  while (std::fscanf(pipe, "%lf", &one) == 1) ms.push_back(one);
  pclose(pipe);
  if (ms.empty()) return -1;
  std::sort(ms.begin(), ms.end());
  return ms[ms.size() / 2];
}

void BM_GIFComposedFrame(benchmark::State& state) {
  static const bool started = [] {
    IEStartLibrary();
    return true;
  }();
  (void)started;
  const int frame = int(state.range(0));
  static const std::string path = [] {
    const std::vector<uint8_t> file = ManyFrames(200000);
    const std::filesystem::path p = std::filesystem::temp_directory_path() / "duplexion-bench-many-frames.gif";
    std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
    return p.string();
  }();
  std::vector<double> ours;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    TIEBitmap target;
    std::unique_ptr<TVovidErIO> io = TVovidErIO::CreateFromBitmap(&target);
    io->Params().SetImageIndex(frame);
    const int32_t frames = io->LoadFromFileGIF(path);
    if (io->Aborting() || frames != 200000 || target.GetWidth() != 1024) state.SkipWithError("the frame did not load");
    ours.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  }
  std::sort(ours.begin(), ours.end());
  const double pillow = PillowSeekMs(path, frame, 5);
  state.counters["ms"] = ours[ours.size() / 2];
  state.counters["pillow ms"] = pillow;
  state.counters["vs_pillow"] = pillow > 0 ? ours[ours.size() / 2] / pillow : 0;
}
BENCHMARK(BM_GIFComposedFrame)->ArgName("frame")->Arg(0)->Arg(100)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
