// Elapsed and processor time of one decode, for the paired benchmarks.
#pragma once

#include <time.h>

#include <chrono>

inline double Ms(std::chrono::steady_clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

// The calling thread's processor time in milliseconds, page faults included:
// what other work on a shared machine sways far less than the elapsed time.
inline double ThreadCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

struct TTimes {
  double wall, cpu;
};
