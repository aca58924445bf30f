// The fuzz targets as the replay program sees them: each target's source is
// compiled with its libFuzzer entry points renamed after it, and a table made
// by the build lists them.
#pragma once

#include <cstddef>
#include <cstdint>

struct TFuzzReplayTarget {
  const char* name;                                // the target's name, e.g. "exif_fuzzer"
  int (*test)(const uint8_t* data, size_t size);  // its LLVMFuzzerTestOneInput
  int (*init)(int* argc, char*** argv);            // its LLVMFuzzerInitialize; null when it has none
};

extern const TFuzzReplayTarget kFuzzReplayTargets[];
extern const size_t kFuzzReplayTargetCount;
