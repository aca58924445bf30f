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
//
// BM_DICOMJpeg: a progressive JPEG of 6000 x 4000 pixels, in colour and in
// grey, read plainly and as the one frame of a DICOM file, in the same
// iteration and in turns: an ordinary one (loaded; the grey one then also
// rendered, which DICOM does to every grey picture) and the same with 2,647
// (grey: 883) scans of end-of-band runs more (refused for its work). "plain
// ms" and "dicom ms" are medians, "ratio" is dicom over plain; the machine's
// load moves these, so counts of instructions (callgrind) settle a few percent.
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

#include "bench/benchpicture.h"
#include "bench/benchtime.h"
#include "imaging/core/iebitmap.h"
#include "imaging/core/ieinit.h"
#include "imaging/core/iestreams.h"
#include "imaging/formats/iecodec.h"
#include "imaging/formats/iedicom.h"
#include "imaging/formats/ieformats.h"
#include "imaging/io/ioparams.h"
#include "imaging/io/jpegfilt.h"
#include "platform/classes/streams.h"
#include "tests/support/jpeg_eob_scans.h"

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

// The library started as the program starts it, once.
void StartLibrary() {
  static const bool started = [] {
    IEFormatsBindLibrary();
    IEInitialize();
    return true;
  }();
  (void)started;
}

void BM_DICOMRead(benchmark::State& state, bool rgb) {
  StartLibrary();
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

// A progressive coding of the bench picture, in colour or grey, with
// extraScans end-of-band scans more.
Bytes ProgressiveJpeg(int32_t extraScans, bool grey) {
  const auto picture = MakeBenchPicture(kWidth, kHeight);
  TMemoryStream out;
  TIOParamsVals params;
  params.JpegQuality = 90;
  params.JpegProgressive = true;
  params.JpegColorSpace = grey ? 1 : 2;
  TIEProgressRecord progress;
  std::atomic<bool> aborting{false};
  progress.Aborting = &aborting;
  WriteJpegStream(out, *picture, params, progress);
  const std::string coded(static_cast<const char*>(out.Memory()), size_t(out.Size()));
  const std::string file = extraScans > 0 ? testsupport::WithEobScans(coded, extraScans) : coded;
  if (aborting || file.empty()) std::abort();
  return Bytes(file.begin(), file.end());
}

// The JPEG as the one frame of a DICOM file, as img2dcm wraps a progressive JPEG.
Bytes DicomOfJpeg(const Bytes& jpeg, bool grey) {
  Bytes b(128, 0);
  b.insert(b.end(), {'D', 'I', 'C', 'M'});
  Element(b, 0x0002, 0x0010, "UI", Text("1.2.840.10008.1.2.4.55"));  // even: no padding
  Element(b, 0x0028, 0x0002, "US", US(grey ? 1 : 3));
  Element(b, 0x0028, 0x0004, "CS", Text(grey ? "MONOCHROME2" : "YBR_FULL_422"));
  Element(b, 0x0028, 0x0010, "US", US(kHeight));
  Element(b, 0x0028, 0x0011, "US", US(kWidth));
  Element(b, 0x0028, 0x0100, "US", US(8));
  Element(b, 0x0028, 0x0101, "US", US(8));
  Element(b, 0x0028, 0x0103, "US", US(0));
  // Pixel data of undefined length: an empty offset table, the frame, the delimiter.
  auto item = [&b](uint16_t element, uint32_t length) {
    Put16(b, 0xFFFE);
    Put16(b, element);
    Put16(b, length & 0xFFFF);
    Put16(b, length >> 16);
  };
  Put16(b, 0x7FE0);
  Put16(b, 0x0010);
  b.insert(b.end(), {'O', 'B', 0, 0, 0xFF, 0xFF, 0xFF, 0xFF});
  item(0xE000, 0);
  Bytes frame = jpeg;
  if (frame.size() % 2) frame.push_back(0);
  item(0xE000, uint32_t(frame.size()));
  b.insert(b.end(), frame.begin(), frame.end());
  item(0xE0DD, 0);
  return b;
}

// One read of the bytes, plain or as DICOM: elapsed ms; aborts when its
// outcome is not the one expected.
double JpegReadMs(const Bytes& bytes, bool dicom, bool refused) {
  const auto t0 = std::chrono::steady_clock::now();
  TIEMemStream stream(bytes.data(), int64_t(bytes.size()));
  TIEBitmap bitmap;
  TIOParamsVals params;
  std::atomic<bool> aborting{false};
  if (dicom) {
    TIECodecProgress progress;
    progress.Aborting = &aborting;
    ReadDICOMStream(stream, params, &bitmap, progress, false);
  } else {
    TIEProgressRecord progress;
    progress.Aborting = &aborting;
    ReadJpegStream(stream, bitmap, params, progress, {.NativePixelFormat = true});
  }
  const double ms = Ms(std::chrono::steady_clock::now() - t0);
  if (aborting.load() != refused || (!refused && bitmap.GetWidth() != kWidth)) std::abort();
  return ms;
}

void BM_DICOMJpeg(benchmark::State& state, int32_t extraScans, bool grey) {
  StartLibrary();
  const Bytes jpeg = ProgressiveJpeg(extraScans, grey), dicom = DicomOfJpeg(jpeg, grey);
  std::vector<double> plain, wrapped;
  bool dicomFirst = false;
  for (auto _ : state) {
    for (const bool d : {dicomFirst, !dicomFirst})
      (d ? wrapped : plain).push_back(JpegReadMs(d ? dicom : jpeg, d, extraScans > 0));
    dicomFirst = !dicomFirst;
  }
  state.counters["plain ms"] = Median(plain);
  state.counters["dicom ms"] = Median(wrapped);
  state.counters["ratio"] = Median(wrapped) / Median(plain);
  state.counters["KB"] = double(jpeg.size()) / 1000;
}

BENCHMARK_CAPTURE(BM_DICOMRead, Grey16, false)->Unit(benchmark::kMillisecond)->Iterations(9);
BENCHMARK_CAPTURE(BM_DICOMRead, RGB8, true)->Unit(benchmark::kMillisecond)->Iterations(9);
BENCHMARK_CAPTURE(BM_DICOMStop, Grey16, false)->Unit(benchmark::kMillisecond)->Iterations(9);
BENCHMARK_CAPTURE(BM_DICOMStop, RGB8, true)->Unit(benchmark::kMillisecond)->Iterations(9);
BENCHMARK_CAPTURE(BM_DICOMJpeg, ManyScans, 2647, false)->Unit(benchmark::kMillisecond)->Iterations(6);
BENCHMARK_CAPTURE(BM_DICOMJpeg, Progressive, 0, false)->Unit(benchmark::kMillisecond)->Iterations(6);
BENCHMARK_CAPTURE(BM_DICOMJpeg, GreyManyScans, 883, true)->Unit(benchmark::kMillisecond)->Iterations(6);
BENCHMARK_CAPTURE(BM_DICOMJpeg, GreyProgressive, 0, true)->Unit(benchmark::kMillisecond)->Iterations(6);

}  // namespace
