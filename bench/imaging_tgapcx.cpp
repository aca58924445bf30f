// Targa (raw and run-length) and PCX decoding speed against Pillow's decoders
// on the same bytes, at 2000 x 2000 and 4000 x 4000 pixels. Ours is
// ReadTGAStream / ReadPCXStream from memory into a fresh bitmap; Pillow's is
// Image.open(BytesIO(bytes)).load() timed inside one python3 process started
// once per case, so that the interpreter's start-up is not counted. Counters:
// "ours ms" and "pillow ms" (medians), "ratio" (ours / Pillow; target at most
// 1.2 at both sizes).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "bench/benchpicture.h"
#include "imaging/core/iebitmap.h"
#include "imaging/core/iemask.h"
#include "imaging/core/iestreams.h"
#include "imaging/formats/iecodec.h"
#include "imaging/formats/ietgafil.h"
#include "imaging/formats/pcxfilter.h"
#include "imaging/io/ioparams.h"
#include "platform/classes/streams.h"

namespace {

enum TKind { kTGA = 0, kTGARLE = 1, kPCX = 2 };

// The bench picture with flat blocks in it, so that run-length coders meet
// both long runs and rows of distinct values, as in real pictures.
std::unique_ptr<TIEBitmap> Picture(int32_t side) {
  auto b = MakeBenchPicture(side, side);
  for (int32_t y = 0; y < side; ++y) {
    auto* row = static_cast<TRGB*>(b->GetScanline(y));
    for (int32_t x = 0; x < side; ++x)
      if ((x / 96 + y / 80) % 3 == 0) row[x] = TRGB{uint8_t(x / 96 * 40), uint8_t(y / 80 * 30), 90};
  }
  return b;
}

std::vector<uint8_t> Encode(TKind kind, int32_t side) {
  auto picture = Picture(side);
  TMemoryStream s;
  TIOParamsVals params;
  params.BitsPerSample = 8;
  params.SamplesPerPixel = 3;
  params.TGACompressed = kind == kTGARLE;
  params.PCXCompression = 1;
  std::atomic<bool> aborting{false};
  TIECodecProgress progress;
  progress.Aborting = &aborting;
  if (kind == kPCX)
    WritePCXStream(s, *picture, params, progress);
  else
    WriteTGAStream(s, *picture, params, progress, nullptr);
  if (aborting) std::abort();
  const auto* m = static_cast<const uint8_t*>(s.Memory());
  return {m, m + s.Size()};
}

double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// Pillow's load times in seconds for the file, one per run; empty without Pillow.
std::vector<double> PillowSeconds(const std::string& path, int runs) {
  const std::string script =
      "import io, sys, time\n"
      "from PIL import Image\n"
      "data = open(sys.argv[1], 'rb').read()\n"
      "for i in range(int(sys.argv[2])):\n"
      "    t = time.perf_counter()\n"
      "    im = Image.open(io.BytesIO(data))\n"
      "    im.load()\n"
      "    print(time.perf_counter() - t)\n"
      "    del im\n";
  const std::string command = "/usr/bin/python3 -c \"" + script + "\" '" + path + "' " + std::to_string(runs);
  std::vector<double> out;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return out;
  char line[64];
  while (std::fgets(line, sizeof line, pipe)) out.push_back(std::atof(line));
  pclose(pipe);
  return out;
}

void BM_Read(benchmark::State& state) {
  const auto kind = TKind(state.range(0));
  const auto side = int32_t(state.range(1));
  const std::vector<uint8_t> file = Encode(kind, side);
  const std::string path = (std::filesystem::temp_directory_path() /
                            ("duplexion-bench-" + std::to_string(kind) + "-" + std::to_string(side) +
                             (kind == kPCX ? ".pcx" : ".tga")))
                               .string();
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
  const std::vector<double> pillow = PillowSeconds(path, 9);
  std::filesystem::remove(path);
  if (pillow.empty()) {
    state.SkipWithError("python3 with Pillow did not run");
    return;
  }
  std::vector<double> ours;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    TIEMemStream stream(file.data(), int64_t(file.size()));
    TIEBitmap bitmap;
    TIOParamsVals params;
    std::atomic<bool> aborting{false};
    TIECodecProgress progress;
    progress.Aborting = &aborting;
    if (kind == kPCX) {
      ReadPCXStream(stream, bitmap, params, int64_t(file.size()), progress, false);
    } else {
      std::unique_ptr<TIEMask> mask;
      ReadTGAStream(stream, bitmap, params, progress, false, mask, false);
    }
    if (aborting || bitmap.GetWidth() != side) state.SkipWithError("the picture did not decode");
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.SetIterationTime(seconds);
    ours.push_back(seconds);
  }
  state.counters["ours ms"] = Median(ours) * 1e3;
  state.counters["pillow ms"] = Median(pillow) * 1e3;
  state.counters["ratio"] = Median(ours) / Median(pillow);
}
BENCHMARK(BM_Read)
    ->ArgNames({"kind", "side"})
    ->ArgsProduct({{kTGA, kTGARLE, kPCX}, {2000, 4000}})
    ->UseManualTime()
    ->Iterations(9)
    ->Unit(benchmark::kMillisecond);

}  // namespace
