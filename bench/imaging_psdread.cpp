// PSD decoding against Pillow on the same file in the same run: an 8-bit RGB
// document (RLE, as the writer stores every channel) of a photograph-like
// picture at about 4 and 16 megapixels (2448 x 1632 and 4896 x 3264), written
// by this library's writer at start-up.
//
// One iteration reads each size once with ReadPSDStream from memory into a
// fresh bitmap, as the I/O component calls it (layers not loaded), freeing it
// inside the timing. Pillow runs once per size after the iterations: one
// /usr/bin/python3 process reads the file into memory and times, with
// time.perf_counter, as many Image.open + load of those bytes as there were
// iterations; only that is timed, not the start of Python. Counters, medians:
// "4MP ms", "16MP ms" (ours), "ref 4MP ms", "ref 16MP ms" (Pillow), "ratio
// 4MP", "ratio 16MP" (ours / Pillow; target at most 1.2) and "16/4" (ours at
// 16 MP / ours at 4 MP; target at most 4.5, 4 being linear). The same from
// the thread's processor time (page faults included; time.thread_time in
// Python), which other work on a shared machine sways far less: "cpu 4MP ms",
// "cpu 16MP ms", "cpu ratio 4MP", "cpu ratio 16MP" and "cpu 16/4".
#include <benchmark/benchmark.h>

#include <time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/benchtime.h"
#include "imaging/core/iebitmap.h"
#include "imaging/core/iestreams.h"
#include "imaging/formats/iecodec.h"
#include "imaging/formats/iepsd.h"
#include "imaging/io/ioparams.h"
#include "platform/classes/streams.h"

namespace {

struct TSize {
  int32_t w, h;
};
constexpr TSize kSizes[2] = {{2448, 1632}, {4896, 3264}};

// Photograph-like: gradients with a little noise.
std::vector<uint8_t> MakeFile(TSize size) {
  TIEBitmap picture;
  picture.Allocate(size.w, size.h, ie24RGB);
  uint32_t noise = 1;
  for (int32_t y = 0; y < size.h; ++y) {
    auto* row = static_cast<uint8_t*>(picture.GetScanline(y));
    for (int32_t x = 0; x < size.w; ++x) {
      noise = noise * 1664525u + 1013904223u;
      const int n = int(noise >> 30);
      row[3 * x] = uint8_t(x / 16 + n);
      row[3 * x + 1] = uint8_t(y / 12 + n);
      row[3 * x + 2] = uint8_t((x + y) / 28 + n);
    }
  }
  TMemoryStream out;
  TIOParamsVals params;
  std::atomic<bool> aborting{false};
  TIECodecProgress progress;
  progress.Aborting = &aborting;
  WritePSDStream(out, params, progress, &picture, {});
  if (aborting) std::abort();
  const auto* m = static_cast<const uint8_t*>(out.Memory());
  return std::vector<uint8_t>(m, m + out.Size());
}

TTimes OursMs(const std::vector<uint8_t>& file, TSize size) {
  const double c0 = ThreadCpuMs();
  const auto t0 = std::chrono::steady_clock::now();
  {
    TIEMemStream stream(file.data(), int64_t(file.size()));
    TIEBitmap bitmap;
    TIOParamsVals params;
    std::atomic<bool> aborting{false};
    TIECodecProgress progress;
    progress.Aborting = &aborting;
    std::vector<TIEPSDLayer> layers;
    ReadPSDStream(stream, &bitmap, params, progress, false, &layers);
    if (aborting || bitmap.GetWidth() != size.w || bitmap.GetHeight() != size.h) std::abort();
    benchmark::DoNotOptimize(bitmap.GetScanline(0));
  }
  return {Ms(std::chrono::steady_clock::now() - t0), ThreadCpuMs() - c0};
}

// Pillow's median times (elapsed, thread processor) for one decode of the
// file, in milliseconds; 0 when /usr/bin/python3 or its Pillow is missing.
TTimes PillowMs(const std::vector<uint8_t>& file, int repetitions) {
  const std::filesystem::path path =
      std::filesystem::temp_directory_path() /
      ("duplexion-bench-" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()) + ".psd");
  {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
  }
  const std::string script =
      "import io, sys, time, statistics\n"
      "from PIL import Image\n"
      "data = open(sys.argv[1], 'rb').read()\n"
      "times, cpu = [], []\n"
      "for _ in range(int(sys.argv[2])):\n"
      "    t0, c0 = time.perf_counter(), time.thread_time()\n"
      "    im = Image.open(io.BytesIO(data))\n"
      "    im.load()\n"
      "    del im\n"
      "    times.append(time.perf_counter() - t0)\n"
      "    cpu.append(time.thread_time() - c0)\n"
      "print(statistics.median(times) * 1000, statistics.median(cpu) * 1000)\n";
  const std::string command = "/usr/bin/python3 -c \"" + script + "\" '" + path.string() + "' " + std::to_string(repetitions);
  TTimes ms{0, 0};
  if (FILE* p = popen(command.c_str(), "r")) {
    char line[128] = {};
    if (std::fgets(line, sizeof line, p) && std::sscanf(line, "%lf %lf", &ms.wall, &ms.cpu) != 2) ms = {0, 0};
    pclose(p);
  }
  std::filesystem::remove(path);
  return ms;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

void BM_PSDRead(benchmark::State& state) {
  const std::vector<uint8_t> files[2] = {MakeFile(kSizes[0]), MakeFile(kSizes[1])};
  std::vector<double> ours[2], oursCpu[2];
  for (auto _ : state)
    for (int s = 0; s < 2; ++s) {
      const TTimes o = OursMs(files[s], kSizes[s]);
      ours[s].push_back(o.wall);
      oursCpu[s].push_back(o.cpu);
    }
  const int n = int(state.iterations());
  const TTimes p4 = PillowMs(files[0], n), p16 = PillowMs(files[1], n);
  const double r4 = p4.wall, r16 = p16.wall;
  if (r4 <= 0 || r16 <= 0) state.SkipWithError("python3 with Pillow did not run");
  const double o4 = Median(ours[0]), o16 = Median(ours[1]);
  const double co4 = Median(oursCpu[0]), co16 = Median(oursCpu[1]);
  state.counters["cpu 4MP ms"] = co4;
  state.counters["cpu 16MP ms"] = co16;
  state.counters["cpu ratio 4MP"] = p4.cpu > 0 ? co4 / p4.cpu : 0;
  state.counters["cpu ratio 16MP"] = p16.cpu > 0 ? co16 / p16.cpu : 0;
  state.counters["cpu 16/4"] = co16 / co4;
  state.counters["4MP ms"] = o4;
  state.counters["16MP ms"] = o16;
  state.counters["ref 4MP ms"] = r4;
  state.counters["ref 16MP ms"] = r16;
  state.counters["ratio 4MP"] = r4 > 0 ? o4 / r4 : 0;
  state.counters["ratio 16MP"] = r16 > 0 ? o16 / r16 : 0;
  state.counters["16/4"] = o16 / o4;
}
BENCHMARK(BM_PSDRead)->Unit(benchmark::kMillisecond)->Iterations(9);

}  // namespace
