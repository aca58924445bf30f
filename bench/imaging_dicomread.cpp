// DICOM native pixel data: a 6000 x 4000 picture of 16-bit grey samples
// (MONOCHROME2 with a window, so that the grey rendering runs too) and one of
// 8-bit RGB, each in explicit VR little endian, made in memory at start-up.
//
// One iteration reads the file with ReadDICOMStream into a fresh bitmap and,
// as the yardstick, copies the same pixel data into a fresh buffer of its size
// (the least any reader does with it). Counters, medians of the iterations:
// "ms" and "cpu ms" (ours, elapsed and the thread's processor time, page
// faults included), "copy ms" and "ratio" (ours / the copy, elapsed), "cpu
// ratio" (the same in processor time). BM_DICOMStop: how long a load goes on
// after another thread has raised its stop flag.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench/benchtime.h"
#include "imaging/core/iebitmap.h"
#include "imaging/core/ieinit.h"
#include "imaging/core/iestreams.h"
#include "imaging/formats/iecodec.h"
#include "imaging/formats/iedicom.h"
#include "imaging/formats/ieformats.h"
#include "imaging/io/ioparams.h"

namespace {

constexpr uint16_t kWidth = 6000, kHeight = 4000;

using Bytes = std::vector<uint8_t>;

void Put16(Bytes& b, uint32_t v) {
  b.push_back(uint8_t(v));
  b.push_back(uint8_t(v >> 8));
}

// One explicit-VR little-endian element; the long form for OB and OW.
void Element(Bytes& b, uint16_t group, uint16_t element, const char* vr, const Bytes& value) {
  Put16(b, group);
  Put16(b, element);
  b.insert(b.end(), vr, vr + 2);
  if (std::strcmp(vr, "OB") == 0 || std::strcmp(vr, "OW") == 0) {
    Put16(b, 0);
    Put16(b, uint32_t(value.size()) & 0xFFFF);
    Put16(b, uint32_t(value.size()) >> 16);
  } else {
    Put16(b, uint32_t(value.size()));
  }
  b.insert(b.end(), value.begin(), value.end());
}

Bytes Text(const std::string& s) {
  Bytes b(s.begin(), s.end());
  if (b.size() % 2) b.push_back(' ');
  return b;
}

Bytes US(uint16_t v) {
  Bytes b;
  Put16(b, v);
  return b;
}

struct TFile {
  Bytes bytes;
  size_t pixelBytes = 0;
};

TFile MakeFile(bool rgb) {
  TFile f;
  Bytes& b = f.bytes;
  b.assign(128, 0);
  b.insert(b.end(), {'D', 'I', 'C', 'M'});
  Bytes uid = Text("1.2.840.10008.1.2.1");
  uid.back() = 0;
  Element(b, 0x0002, 0x0010, "UI", uid);
  const uint16_t bits = rgb ? 8 : 16;
  Element(b, 0x0028, 0x0002, "US", US(rgb ? 3 : 1));
  Element(b, 0x0028, 0x0004, "CS", Text(rgb ? "RGB" : "MONOCHROME2"));
  Element(b, 0x0028, 0x0010, "US", US(kHeight));
  Element(b, 0x0028, 0x0011, "US", US(kWidth));
  Element(b, 0x0028, 0x0100, "US", US(bits));
  Element(b, 0x0028, 0x0101, "US", US(bits));
  Element(b, 0x0028, 0x0103, "US", US(0));
  if (!rgb) {
    Element(b, 0x0028, 0x1050, "DS", Text("2048"));
    Element(b, 0x0028, 0x1051, "DS", Text("4096"));
  }
  // Photograph-like: gradients with a little noise.
  Bytes pixels;
  pixels.reserve(size_t(kWidth) * kHeight * (rgb ? 3 : 2));
  uint32_t noise = 1;
  for (uint32_t y = 0; y < kHeight; ++y)
    for (uint32_t x = 0; x < kWidth; ++x) {
      noise = noise * 1664525u + 1013904223u;
      const uint32_t n = noise >> 30;
      if (rgb) {
        pixels.push_back(uint8_t(x / 24 + n));
        pixels.push_back(uint8_t(y / 16 + n));
        pixels.push_back(uint8_t((x + y) / 40 + n));
      } else {
        Put16(pixels, (x / 2 + y / 2 + n) & 0xFFF);
      }
    }
  f.pixelBytes = pixels.size();
  Element(b, 0x7FE0, 0x0010, rgb ? "OB" : "OW", pixels);
  return f;
}

TTimes OursMs(const TFile& file, TIEPixelFormat expected) {
  const double c0 = ThreadCpuMs();
  const auto t0 = std::chrono::steady_clock::now();
  {
    TIEMemStream stream(file.bytes.data(), int64_t(file.bytes.size()));
    TIEBitmap bitmap;
    TIOParamsVals params;
    std::atomic<bool> aborting{false};
    TIECodecProgress progress;
    progress.Aborting = &aborting;
    ReadDICOMStream(stream, params, &bitmap, progress, false);
    if (aborting || bitmap.GetWidth() != kWidth || bitmap.GetHeight() != kHeight || bitmap.GetPixelFormat() != expected)
      std::abort();
    benchmark::DoNotOptimize(bitmap.GetScanline(0));
  }
  return {Ms(std::chrono::steady_clock::now() - t0), ThreadCpuMs() - c0};
}

TTimes CopyMs(const TFile& file) {
  const double c0 = ThreadCpuMs();
  const auto t0 = std::chrono::steady_clock::now();
  {
    auto copy = std::make_unique_for_overwrite<uint8_t[]>(file.pixelBytes);
    std::memcpy(copy.get(), file.bytes.data() + (file.bytes.size() - file.pixelBytes), file.pixelBytes);
    benchmark::DoNotOptimize(copy.get());
  }
  return {Ms(std::chrono::steady_clock::now() - t0), ThreadCpuMs() - c0};
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

void BM_DICOMRead(benchmark::State& state, bool rgb) {
  static const bool started = [] {
    IEFormatsBindLibrary();
    IEInitialize();
    return true;
  }();
  (void)started;
  const TFile file = MakeFile(rgb);
  std::vector<double> ours, oursCpu, copy, copyCpu;
  for (auto _ : state) {
    const TTimes o = OursMs(file, rgb ? ie24RGB : ie16g), c = CopyMs(file);
    ours.push_back(o.wall);
    oursCpu.push_back(o.cpu);
    copy.push_back(c.wall);
    copyCpu.push_back(c.cpu);
  }
  state.counters["ms"] = Median(ours);
  state.counters["cpu ms"] = Median(oursCpu);
  state.counters["copy ms"] = Median(copy);
  state.counters["ratio"] = Median(ours) / Median(copy);
  state.counters["cpu ratio"] = Median(oursCpu) / Median(copyCpu);
}

// A stop that another thread raises 10 ms into a load: "stop ms" is how long
// the load goes on after it (median of the iterations).
void BM_DICOMStop(benchmark::State& state, bool rgb) {
  const TFile file = MakeFile(rgb);
  std::vector<double> after;
  for (auto _ : state) {
    TIEMemStream stream(file.bytes.data(), int64_t(file.bytes.size()));
    TIEBitmap bitmap;
    TIOParamsVals params;
    std::atomic<bool> aborting{false};
    TIECodecProgress progress;
    progress.Aborting = &aborting;
    std::chrono::steady_clock::time_point raised;
    std::thread raiser([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      raised = std::chrono::steady_clock::now();
      aborting = true;
    });
    ReadDICOMStream(stream, params, &bitmap, progress, false);
    const auto end = std::chrono::steady_clock::now();
    raiser.join();
    after.push_back(std::max(0.0, Ms(end - raised)));
  }
  state.counters["stop ms"] = Median(after);
}

BENCHMARK_CAPTURE(BM_DICOMRead, Grey16, false)->Unit(benchmark::kMillisecond)->Iterations(9);
BENCHMARK_CAPTURE(BM_DICOMRead, RGB8, true)->Unit(benchmark::kMillisecond)->Iterations(9);
BENCHMARK_CAPTURE(BM_DICOMStop, Grey16, false)->Unit(benchmark::kMillisecond)->Iterations(9);
BENCHMARK_CAPTURE(BM_DICOMStop, RGB8, true)->Unit(benchmark::kMillisecond)->Iterations(9);

}  // namespace
