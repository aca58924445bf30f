// HD Photo (JPEG XR) coding for the imaging component. jxrlib runs in the
// helper program duplexion-hdphoto, one process per call: a file that
// crashes or hangs the codec ends that process, and the call here answers
// false. This side checks the container before the codec sees it, and checks
// every reply before anything of it is used.
//
// The helper is the file named by the environment variable
// DUPLEXION_HDPHOTO_HELPER when that is an absolute path (any other value is
// ignored), else duplexion-hdphoto beside the running program (where an
// installed viewer keeps it, and where the build puts it beside
// build/app/duplexion). Nowhere else: a copy of the program moved away from
// its helper has none, rather than one found where the build once wrote it.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/wic/hdpprotocol.h"

namespace wic {

// Whether the helper is there and loads jxrlib; asked once per process.
bool HDPhotoAvailable();

// The helper program in use; empty when none is found.
std::string HDPhotoHelperPath();

// How long one call may take and how much address space the helper may use
// beyond what the call's own data needs. Process-wide.
struct THDPhotoLimits {
  int64_t TimeoutMs = 60000;
  uint64_t BaseMemory = uint64_t(512) << 20;
};
THDPhotoLimits HDPhotoLimits();
void SetHDPhotoLimits(const THDPhotoLimits& limits);

// Whether the bytes look like an HD Photo container that the codec's parser
// can be trusted with: the header, the entry table and every entry's data
// inside the file, known types only, the codec's own tags with the shapes it
// takes, and the image planes inside the file.
bool HDPhotoContainerSound(const uint8_t* data, size_t size);

// One decoded frame: its description and its rows, tightly packed, at
// Pixels() (HDPRowBytes(Format, Width) bytes apart).
struct THDPDecoded {
  THDPFrameInfo Info;
  std::vector<uint8_t> Reply;  // the helper's message; the rows lie inside it
  size_t RowsOffset = 0;
  const uint8_t* Pixels() const { return Reply.data() + RowsOffset; }
};

// Decodes frame `index`; false (with `why`) when the container is unsound,
// the frame holds more than `maxPixels` pixels, or the helper fails in any
// way: refuses, crashes, runs past the time limit or answers out of form.
// A raised `stop` ends the helper at once (false too).
bool DecodeHDPhoto(const uint8_t* data, size_t size, uint32_t index, uint64_t maxPixels, THDPDecoded& out,
                   std::string* why = nullptr, const std::atomic<bool>* stop = nullptr);

// Encodes width x height pixels of `format` (rows `stride` bytes apart) into
// a complete file; false when the helper is missing, refuses, fails or is
// stopped.
bool EncodeHDPhoto(THDPFormat format, int32_t width, int32_t height, double dpiX, double dpiY, const uint8_t* pixels,
                   uint32_t stride, const THDPEncodeOptions& options, std::vector<uint8_t>& out,
                   std::string* why = nullptr, const std::atomic<bool>* stop = nullptr);

}  // namespace wic
