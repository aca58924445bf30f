// What the machine charges for memory touched the first time: a fresh
// anonymous mapping of 64 MB written one byte per 4 KB page (each write a
// page fault that hands out and clears a page), against the same writes
// again over the now resident pages. With "huge" the mapping is first
// advised for transparent huge pages, as the large pixel buffers are, so
// that one fault hands out 2 MB where the kernel allows it.
//   us/page   microseconds per 4 KB page of the first pass
//   again ns  nanoseconds per page of the second pass
// On a virtual machine the first figure is often tens of times what it is
// on bare metal; it is what every fresh megabyte a start-up touches costs.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstddef>
#include <cstdint>

#include "platform/rtl/sysutils.h"

namespace {

constexpr size_t kBytes = size_t(64) << 20;

void BM_FirstTouch(benchmark::State& state) {
  const bool huge = state.range(0) != 0;
  const size_t page = SystemPageSize();
  const size_t pages = kBytes / page;
  double firstUs = 0, againNs = 0;
  for (auto _ : state) {
    // Aligned to 2 MB either way, so that only the advice differs.
    void* p = MapPages(kBytes, size_t(2) << 20, huge);
    if (!p) {
      state.SkipWithError("mapping failed");
      return;
    }
    auto* bytes = static_cast<volatile uint8_t*>(p);
    auto t0 = std::chrono::steady_clock::now();
    for (size_t i = 0; i < pages; ++i) bytes[i * page] = 1;
    const auto first = std::chrono::steady_clock::now() - t0;
    t0 = std::chrono::steady_clock::now();
    for (size_t i = 0; i < pages; ++i) bytes[i * page] = 2;
    const auto again = std::chrono::steady_clock::now() - t0;
    UnmapPages(p, kBytes);
    firstUs += std::chrono::duration<double, std::micro>(first).count();
    againNs += std::chrono::duration<double, std::nano>(again).count();
    state.SetIterationTime(std::chrono::duration<double>(first).count());
  }
  const double n = double(state.iterations()) * double(pages);
  state.counters["us/page"] = firstUs / n;
  state.counters["again ns"] = againNs / n;
}
BENCHMARK(BM_FirstTouch)->ArgName("huge")->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
