// A lossless turn of a camera-sized JPEG in place (RotateJpegFileLossless,
// as Ctrl+K runs it without the window), on the local disk and on tmpfs,
// where the turned file takes the name by one swap, against jpegtran's own
// turn of the same file to /dev/null, as a process, in the same iteration.
//
// The fixture, made once: a 6000 x 4000 photograph-like picture (gradients
// and noise, so that its entropy-coded data is as large as a camera's),
// encoded by libjpeg-turbo at quality 92 with 4:2:0 sampling: about 9 MB.
// Its sides are whole 16-pixel units, so that every turn keeps every pixel.
//   turn ms      the turn, reading, transforming and replacing the file
//   jpegtran ms  jpegtran -rotate 90 of the same file to /dev/null
//   ratio        turn / jpegtran
#include <benchmark/benchmark.h>

#include <jpeglib.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "app/JpegRotate.h"

namespace fs = std::filesystem;

namespace {

std::string CameraLikeJpeg(int width, int height) {
  std::vector<uint8_t> row(size_t(width) * 3);
  std::mt19937 noise(7);
  jpeg_compress_struct c{};
  jpeg_error_mgr err{};
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  unsigned char* out = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&c, &out, &size);
  c.image_width = JDIMENSION(width);
  c.image_height = JDIMENSION(height);
  c.input_components = 3;
  c.in_color_space = JCS_RGB;
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, 92, TRUE);
  jpeg_start_compress(&c, TRUE);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const int n = int(noise() % 48);
      row[size_t(x) * 3] = uint8_t(std::min(255, x * 200 / width + n));
      row[size_t(x) * 3 + 1] = uint8_t(std::min(255, (x + y) * 200 / (width + height) + n));
      row[size_t(x) * 3 + 2] = uint8_t(std::min(255, y * 200 / height + n));
    }
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&c, rows, 1);
  }
  jpeg_finish_compress(&c);
  std::string bytes(reinterpret_cast<const char*>(out), size);
  jpeg_destroy_compress(&c);
  std::free(out);
  return bytes;
}

const std::string& Fixture() {
  static const std::string bytes = CameraLikeJpeg(6000, 4000);
  return bytes;
}

double Ms(std::chrono::steady_clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// Turns a copy of the fixture in a folder under root; state.range(0) 1: tmpfs.
void BM_Turn(benchmark::State& state) {
  const fs::path root = state.range(0) ? fs::path("/dev/shm") : fs::temp_directory_path();
  if (!fs::is_directory(root)) {
    state.SkipWithError("no tmpfs at /dev/shm");
    return;
  }
  const fs::path dir = root / ("duplexion-bench-turn-" + std::to_string(std::random_device{}()));
  fs::create_directories(dir);
  const fs::path file = dir / "camera.jpg";
  std::FILE* f = std::fopen(file.c_str(), "wb");
  std::fwrite(Fixture().data(), 1, Fixture().size(), f);
  std::fclose(f);
  const std::string jpegtran = "jpegtran -copy all -rotate 90 '" + file.string() + "' > /dev/null";
  std::vector<double> ratios;
  double turnMs = 0, toolMs = 0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    RotateJpegFileLossless(file.string(), 90);
    const auto t1 = std::chrono::steady_clock::now();
    if (std::system(jpegtran.c_str()) != 0) state.SkipWithError("jpegtran failed");
    const auto t2 = std::chrono::steady_clock::now();
    state.SetIterationTime(Ms(t1 - t0) / 1000);
    turnMs += Ms(t1 - t0);
    toolMs += Ms(t2 - t1);
    ratios.push_back(Ms(t1 - t0) / Ms(t2 - t1));
  }
  std::sort(ratios.begin(), ratios.end());
  const double n = double(state.iterations());
  state.counters["turn ms"] = turnMs / n;
  state.counters["jpegtran ms"] = toolMs / n;
  state.counters["ratio"] = ratios.empty() ? 0 : ratios[ratios.size() / 2];
  state.counters["MB"] = double(Fixture().size()) / 1e6;
  fs::remove_all(dir);
}
BENCHMARK(BM_Turn)->Arg(0)->Arg(1)->ArgName("tmpfs")->UseManualTime()->Iterations(12)->Unit(benchmark::kMillisecond);

}  // namespace
