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
#include <sys/mman.h>
#include <unistd.h>

#include <chrono>
#include <cstddef>
#include <cstdint>

namespace {

constexpr size_t kBytes = size_t(64) << 20;

void BM_FirstTouch(benchmark::State& state) {
  const bool huge = state.range(0) != 0;
  const size_t page = size_t(sysconf(_SC_PAGESIZE));
  const size_t pages = kBytes / page;
  double firstUs = 0, againNs = 0;
  for (auto _ : state) {
    void* p = mmap(nullptr, kBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) {
      state.SkipWithError("mmap failed");
      return;
    }
    if (huge) madvise(p, kBytes, MADV_HUGEPAGE);
    auto* bytes = static_cast<volatile uint8_t*>(p);
    auto t0 = std::chrono::steady_clock::now();
    for (size_t i = 0; i < pages; ++i) bytes[i * page] = 1;
    const auto first = std::chrono::steady_clock::now() - t0;
    t0 = std::chrono::steady_clock::now();
    for (size_t i = 0; i < pages; ++i) bytes[i * page] = 2;
    const auto again = std::chrono::steady_clock::now() - t0;
    munmap(p, kBytes);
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
