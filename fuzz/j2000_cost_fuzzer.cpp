// What the JPEG 2000 weighing lets through against what OpenJPEG then spends.
// The input is a recipe (j2000_cost_stream.h says its bytes), from which a
// code stream is built whose headers a decoder reads far; any bytes make
// one. Each stream is weighed (iej2000::WeighJ2000); each one let through is
// decoded by OpenJPEG driven as the library's reader drives it (tile by tile,
// or whole; the reader's own planes and bitmap are the picture's, which the
// weighing holds apart), and the run aborts, giving the figures, where
//  (a) the decoding's thread CPU time passes kTimeMargin times the time of
//      the work weighed, plus the picture's samples (which the weighing lets
//      through free up to its allowance) and a floor;
//  (b) its peak heap passes kMemoryMargin times the memory weighed, plus a
//      floor: counted through the sanitizer's allocation hooks while a
//      thread-local flag says the reading runs; a build without
//      AddressSanitizer (a user's plain build) skips this check;
//  (c) the weighing's own CPU time passes kWeighMargin times a bound in
//      proportion to the stream's bytes plus the work it counted and what
//      the sanitizer's allocator costs its allocations, plus a floor: the
//      weighing must never be the slow part.
// In the replay of the tests (fuzz_replay, many tests at once on two cores)
// CPU time swings by half and more on a busy machine, and the replayed inputs
// include every file of tests/data, read as recipes: the time check (a) is
// made there only with J2000_COST_TIMING=1 in the environment; the memory
// and weighing checks always. J2000_COST_VERBOSE=1 prints each stream's
// figures, J2000_COST_DUMP=FILE writes the last stream built there,
// J2000_COST_TALLY=FILE adds each process's counts to FILE at its exit.
// Times are this build's, measured at start (Calibrate): a sanitizer build
// runs the library's code several times slower than Release, while OpenJPEG
// is the system's, uninstrumented, but takes its memory from the sanitizer's
// allocator, whose blocks, bytes and reallocations cost far more than the
// system's: the decoding is timed in a copy of OpenJPEG loaded apart
// (OpenJPEGApart), and the weighing is allowed what the allocator costs it,
// so that a report holds in a Release replay (J2000_COST_TIMING=1) too.
// Thread CPU time, not wall time: other processes on the machine leave it
// nearly alone.
#include <openjpeg.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "fuzz/fuzz_start.h"
#include "fuzz/j2000_cost_stream.h"
#include "imaging/core/iebitmap.h"
#include "imaging/core/iestreams.h"
#include "imaging/formats/iecodec.h"
#include "imaging/formats/iej2000.h"
#include "imaging/formats/j2kweigh.h"
#include "imaging/io/ioparams.h"
#include "platform/classes/streams.h"
#include "platform/rtl/dynlib.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define J2000_COST_HEAP 1
#endif
#endif
#if !defined(J2000_COST_HEAP) && defined(__SANITIZE_ADDRESS__)
#define J2000_COST_HEAP 1
#endif
#ifdef J2000_COST_HEAP
#include <sanitizer/allocator_interface.h>
#endif

namespace {

// The decoding may take this many times the time of the work weighed. The
// time a sample's worth is the calibration picture's, whose mix of coding
// passes, wavelet and copying is what the weighing's constants were measured
// on; a stream of other work (high-throughput code-blocks, tag trees of
// thousands of code-blocks, passes over random bytes) runs at another speed
// a sample's worth, and CPU time under a loaded machine (caches shared with
// other processes) varies by up to half again. Four times is past both, and
// an undercount by more than that is one to mend.
constexpr double kTimeMargin = 4.0;
// What any decoding costs whatever the stream (the codec, its stream buffer,
// the clock's own grain, a scheduler's interruptions that thread CPU time
// still counts on a loaded machine), in samples' worth and in seconds.
constexpr int64_t kFloorSamples = int64_t(1) << 18;
constexpr double kFloorSeconds = 0.025;
// The samples the weighing lets through without bytes behind them
// (j2kweigh.cpp's kFreeSamples): their wavelet and copying are not in the
// work it counts, so they are added here.
constexpr int64_t kFreeSamples = int64_t(1) << 26;
// The memory weighed is the picture's samples and bitmap and OpenJPEG's
// set-up; OpenJPEG holds a tile's samples on the way out too, and the
// allocator rounds blocks up: twice what was weighed, and 16 MB for the
// codec's fixed buffers (its stream buffer, the JP2 boxes, messages).
constexpr double kMemoryMargin = 2.0;
constexpr int64_t kMemoryFloor = int64_t(16) << 20;
// The weighing reads every packet header bit a decoder reads, and OpenJPEG
// does more with each. Its time a byte is measured on a stream dense in
// packet headers, on one of many empty packets and on one of many precincts
// of packets that are present but include nothing (the slowest of the
// three); its time a sample's worth of work on the calibration picture,
// whose work is the coding passes its headers declare. It may take eight
// times what those make of a stream's bytes and work: the review's slow
// weighing (65 KB, 469 s) is thousands of times past that.
constexpr double kWeighMargin = 8.0;
constexpr double kWeighFloorSeconds = 0.025;

double CpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// The heap taken on this thread while the flag is up: the net growth and its
// peak, the blocks taken and their bytes, and the bytes moved. The sanitizer
// reallocates by taking a new block, copying and giving the old one back: a
// block given back right after one was taken is counted as moved (OpenJPEG
// does the same by hand where it does not reallocate).
thread_local bool tCounting = false, tJustTaken = false;
thread_local int64_t tHeap = 0, tPeak = 0, tAllocations = 0, tAllocated = 0, tMoved = 0;
#ifdef J2000_COST_HEAP
void OnMalloc(const volatile void*, size_t size) {
  if (!tCounting) return;
  ++tAllocations;
  tAllocated += int64_t(size);
  tHeap += int64_t(size);
  tPeak = std::max(tPeak, tHeap);
  tJustTaken = true;
}
void OnFree(const volatile void* p) {
  if (!tCounting || !p) return;
  const int64_t size = int64_t(__sanitizer_get_allocated_size(p));
  tHeap -= size;
  if (tJustTaken) tMoved += size;
  tJustTaken = false;
}
constexpr bool kHeapCounted = true;
#else
constexpr bool kHeapCounted = false;
#endif

struct TRun {
  bool through = false, clean = false;
  double weighSeconds = 0, decodeSeconds = 0;
  int64_t peak = 0, work = 0, memory = 0, allocations = 0, allocated = 0, moved = 0;
  // The weighing's own blocks, bytes taken and moved: under the sanitizer its
  // allocator is the slow part of weighing a stream of thousands of tiles.
  int64_t weighAllocations = 0, weighAllocated = 0, weighMoved = 0;
  // How the weighing's reading of the packet headers came out.
  int64_t packets = 0, segments = 0, chunks = 0, bytesLeft = 0;
  bool readThrough = false;
  std::string fault;
};

// OpenJPEG over the bytes in memory, the bytes the weighing clears read as 0.
struct TOpjBytes {
  std::vector<uint8_t> bytes;
  size_t at = 0;
};
OPJ_SIZE_T ReadBytes(void* buffer, OPJ_SIZE_T count, void* user) {
  auto* b = static_cast<TOpjBytes*>(user);
  const size_t n = std::min<size_t>(count, b->bytes.size() - b->at);
  if (n == 0) return OPJ_SIZE_T(-1);
  std::memcpy(buffer, b->bytes.data() + b->at, n);
  b->at += n;
  return n;
}
OPJ_OFF_T SkipBytes(OPJ_OFF_T count, void* user) {
  auto* b = static_cast<TOpjBytes*>(user);
  const int64_t to = std::clamp<int64_t>(int64_t(b->at) + count, 0, int64_t(b->bytes.size()));
  const int64_t moved = to - int64_t(b->at);
  b->at = size_t(to);
  return moved;
}
OPJ_BOOL SeekBytes(OPJ_OFF_T pos, void* user) {
  auto* b = static_cast<TOpjBytes*>(user);
  if (pos < 0 || pos > OPJ_OFF_T(b->bytes.size())) return OPJ_FALSE;
  b->at = size_t(pos);
  return OPJ_TRUE;
}
// OpenJPEG's errors: their count, and the first one's text.
struct TOpjErrors {
  int count = 0;
  std::string first;
};
void CountError(const char* text, void* user) {
  auto* e = static_cast<TOpjErrors*>(user);
  if (e->count++ == 0) e->first = text;
  while (!e->first.empty() && e->first.back() == '\n') e->first.pop_back();
}
void Quiet(const char*, void*) {}

// What the reader has OpenJPEG do once the weighing let a stream through
// (iej2000.cpp): the header, then tile by tile where every tile holds every
// resolution level and there are several, else the picture whole; the colour
// boxes left to the reader. False on OpenJPEG's first error, as the reader stops.
// The OpenJPEG calls the decoding makes, from the library linked or from a
// copy of it loaded apart (OpenJPEGApart).
#define J2000_COST_CALLS(X)             \
  X(opj_create_decompress)              \
  X(opj_decode)                         \
  X(opj_decode_tile_data)               \
  X(opj_destroy_codec)                  \
  X(opj_end_decompress)                 \
  X(opj_image_destroy)                  \
  X(opj_read_header)                    \
  X(opj_read_tile_header)               \
  X(opj_set_default_decoder_parameters) \
  X(opj_set_error_handler)              \
  X(opj_set_info_handler)               \
  X(opj_set_warning_handler)            \
  X(opj_setup_decoder)                  \
  X(opj_stream_create)                  \
  X(opj_stream_destroy)                 \
  X(opj_stream_set_read_function)       \
  X(opj_stream_set_seek_function)       \
  X(opj_stream_set_skip_function)       \
  X(opj_stream_set_user_data)           \
  X(opj_stream_set_user_data_length)
struct TOpj {
  J2000_COST_CALLS(DX_DYNLIB_SLOT)
};
TOpj OpenJPEGLinked() {
  TOpj opj;
#define J2000_COST_LINKED(f) opj.f = &::f;
  J2000_COST_CALLS(J2000_COST_LINKED)
#undef J2000_COST_LINKED
  return opj;
}
// Under AddressSanitizer the linked OpenJPEG takes its memory from the
// sanitizer's allocator, whose blocks and bytes cost many times what the
// system's do, and which moves every block it reallocates: a stream of many
// codeword segments, whose records OpenJPEG grows ten at a time, decodes in
// 0.01 s in Release and 0.2 s and more here. The decoding that is timed runs
// in a copy of OpenJPEG loaded apart with a C library of its own, whose
// allocator is the system's: Release's costs, so that a report holds in a
// Release replay. The linked one still decodes each stream under the
// sanitizer, whose heap is counted. Null where it does not load.
const TOpj* OpenJPEGApart() {
  static const TOpj* apart = []() -> const TOpj* {
    static TOpj opj;
    if (!kHeapCounted) return nullptr;
    void* library = rtl::DynLibOpenApart("libopenjp2.so.7", nullptr);
    bool ok = library != nullptr;
#define J2000_COST_BIND(f) ok = ok && rtl::DynLibBind(library, #f, opj.f, nullptr);
    J2000_COST_CALLS(J2000_COST_BIND)
#undef J2000_COST_BIND
    return ok ? &opj : nullptr;
  }();
  return apart;
}

bool DecodeAsTheReaderDoes(const TOpj& opj, const std::vector<uint8_t>& bytes, bool jp2,
                           const iej2000::TJ2000Weighed& w, std::string& error) {
  TOpjBytes in{bytes, 0};
  for (const int64_t at : w.cleared)
    if (at >= 0 && size_t(at) < in.bytes.size()) in.bytes[size_t(at)] = 0;
  TOpjErrors errors;
  opj_codec_t* codec = opj.opj_create_decompress(jp2 ? OPJ_CODEC_JP2 : OPJ_CODEC_J2K);
  opj.opj_set_info_handler(codec, &Quiet, nullptr);
  opj.opj_set_warning_handler(codec, &Quiet, nullptr);
  opj.opj_set_error_handler(codec, &CountError, &errors);
  opj_stream_t* stream = opj.opj_stream_create(1 << 16, OPJ_TRUE);
  opj.opj_stream_set_user_data(stream, &in, nullptr);
  opj.opj_stream_set_user_data_length(stream, in.bytes.size());
  opj.opj_stream_set_read_function(stream, &ReadBytes);
  opj.opj_stream_set_skip_function(stream, &SkipBytes);
  opj.opj_stream_set_seek_function(stream, &SeekBytes);
  opj_dparameters_t parameters;
  opj.opj_set_default_decoder_parameters(&parameters);
  parameters.flags |= OPJ_DPARAMETERS_IGNORE_PCLR_CMAP_CDEF_FLAG;
  opj_image_t* image = nullptr;
  bool ok =
      opj.opj_setup_decoder(codec, &parameters) && opj.opj_read_header(stream, codec, &image) && errors.count == 0;
  const bool oneTile = w.grid.TilesAcross() == 1 && w.grid.TilesDown() == 1;
  if (ok && (!w.tilesWhole || oneTile)) {
    ok = opj.opj_decode(codec, stream, image) && errors.count == 0;
  } else if (ok) {
    std::vector<uint8_t> tile;
    for (;;) {
      OPJ_UINT32 index = 0, size = 0, comps = 0;
      OPJ_INT32 x0 = 0, y0 = 0, x1 = 0, y1 = 0;
      OPJ_BOOL more = OPJ_FALSE;
      ok = opj.opj_read_tile_header(codec, stream, &index, &size, &x0, &y0, &x1, &y1, &comps, &more) &&
           errors.count == 0;
      if (!ok || !more) break;
      tile.resize(size);
      ok = opj.opj_decode_tile_data(codec, index, tile.data(), size, stream) && errors.count == 0;
      if (!ok) break;
    }
  }
  ok = ok && opj.opj_end_decompress(codec, stream) && errors.count == 0;
  opj.opj_image_destroy(image);
  opj.opj_stream_destroy(stream);
  opj.opj_destroy_codec(codec);
  error = errors.first;
  return ok;
}

TRun Run(const std::vector<uint8_t>& bytes, bool jp2) {
  TRun run;
  iej2000::TJ2000Weighed w;
  {
    TIEMemStream stream(bytes.data(), int64_t(bytes.size()));
    std::atomic<bool> aborting{false};
    TIECodecProgress progress;
    progress.Aborting = &aborting;
    tHeap = tPeak = tAllocations = tAllocated = tMoved = 0;
    tJustTaken = false;
    tCounting = true;
    const double t0 = CpuSeconds();
    w = iej2000::WeighJ2000(stream, 0, progress);
    run.weighSeconds = CpuSeconds() - t0;
    tCounting = false;
    run.weighAllocations = tAllocations;
    run.weighAllocated = tAllocated;
    run.weighMoved = tMoved;
  }
  run.fault = w.fault;
  run.through = w.fault.empty() && !w.stopped;
  run.work = w.work;
  run.memory = w.memory;
  run.packets = w.packetsRead;
  run.segments = w.segments;
  run.chunks = w.chunks;
  run.bytesLeft = w.bytesLeft;
  run.readThrough = w.readThrough;
  if (!run.through) return run;
  tHeap = tPeak = tAllocations = tAllocated = tMoved = 0;
  tJustTaken = false;
  tCounting = true;
  const double t0 = CpuSeconds();
  std::string error;
  static const TOpj linked = OpenJPEGLinked();
  run.clean = DecodeAsTheReaderDoes(linked, bytes, jp2, w, error);
  run.decodeSeconds = CpuSeconds() - t0;
  tCounting = false;
  if (const TOpj* apart = OpenJPEGApart()) {
    std::string same;
    const double t1 = CpuSeconds();
    DecodeAsTheReaderDoes(*apart, bytes, jp2, w, same);
    run.decodeSeconds = CpuSeconds() - t1;
  }
  run.peak = tPeak;
  run.allocations = tAllocations;
  run.allocated = tAllocated;
  run.moved = tMoved;
  if (!run.clean) run.fault = "OpenJPEG: " + error;
  return run;
}

// The weighing's CPU time alone.
double WeighSeconds(const std::vector<uint8_t>& bytes) {
  TIEMemStream stream(bytes.data(), int64_t(bytes.size()));
  std::atomic<bool> aborting{false};
  TIECodecProgress progress;
  progress.Aborting = &aborting;
  const double t0 = CpuSeconds();
  iej2000::WeighJ2000(stream, 0, progress);
  return CpuSeconds() - t0;
}

// The replay program renames the entry points (fuzz/CMakeLists.txt).
#ifdef LLVMFuzzerTestOneInput
const bool kTimed = std::getenv("J2000_COST_TIMING") != nullptr;
#else
const bool kTimed = true;
#endif
const bool kVerbose = std::getenv("J2000_COST_VERBOSE") != nullptr;

struct TCalibration {
  double perSample = 0;   // seconds a sample's worth, decoding
  double weighByte = 0;   // seconds a byte, weighing
  double weighWork = 0;   // seconds a sample's worth of the work weighed
  double allocation = 0;  // seconds a block taken and given back
  double allocated = 0;   // seconds a byte taken
  double moved = 0;       // seconds a byte moved by a reallocation
  // Seconds the sanitizer's allocator takes for the blocks, bytes taken and moved.
  double Allocator(int64_t blocks, int64_t taken, int64_t movedBytes) const {
    return allocation * double(blocks) + allocated * double(taken) + moved * double(movedBytes);
  }
} gCal;

struct TCounts {
  int64_t built = 0, through = 0, clean = 0;
  double worstTime = 0, worstMemory = 0, worstWeigh = 0;
} gCounts;

void Report() {
  std::fprintf(stderr,
               "j2000_cost: %lld streams built, %lld let through and decoded, %lld without error; highest share of "
               "the bound: time %.3f, memory %.3f, weighing %.3f\n",
               (long long)gCounts.built, (long long)gCounts.through, (long long)gCounts.clean, gCounts.worstTime,
               gCounts.worstMemory, gCounts.worstWeigh);
}

// At the end, the report; and with J2000_COST_TALLY=FILE, the counts added to
// the file, so that those of a run of many processes (-fork) add up.
void AtExit() {
  Report();
  if (const char* tally = std::getenv("J2000_COST_TALLY")) {
    if (FILE* f = std::fopen(tally, "a")) {
      std::fprintf(f, "%lld %lld %lld\n", (long long)gCounts.built, (long long)gCounts.through,
                   (long long)gCounts.clean);
      std::fclose(f);
    }
  }
}

// A picture of 256 x 256 in three components, a ramp with noise, coded
// without loss by the library's writer: the coding passes of a photograph.
// It is decoded whole, as the reader decodes a picture of one tile.
std::vector<uint8_t> CalibrationPicture() {
  TIEBitmap bitmap;
  bitmap.Allocate(256, 256, ie24RGB);
  uint32_t noise = 12345;
  for (int32_t y = 0; y < 256; ++y) {
    auto* row = static_cast<uint8_t*>(bitmap.GetScanline(y));
    for (int32_t x = 0; x < 3 * 256; ++x) {
      noise = noise * 1103515245u + 12345u;
      row[x] = uint8_t((x / 3 + y) / 2 + (noise >> 27));
    }
  }
  TMemoryStream out;
  TIOParamsVals params;
  params.J2000Rate = 1.0;
  std::atomic<bool> aborting{false};
  TIECodecProgress progress;
  progress.Aborting = &aborting;
  WriteJ2000Stream(out, bitmap, params, 1, progress);
  const auto* b = static_cast<const uint8_t*>(out.Memory());
  return std::vector<uint8_t>(b, b + out.Size());
}

// A recipe dense in packet headers: one component of 256 x 256 in code-blocks
// of 4 x 4, each included in each of 16 layers with a pass of no byte.
std::vector<uint8_t> DenseRecipe() {
  std::vector<uint8_t> r(48, 0);
  r[6] = 0, r[7] = 255, r[8] = 0, r[9] = 255;  // 256 x 256
  r[12] = r[13] = r[14] = r[15] = 0xFF;        // one tile
  r[19] = 15;                                  // 16 layers
  r[26] = 0x40;                                // two guard bits, no quantisation
  r[27] = 9;
  r[35] = 255;  // every code-block in every layer
  r[40] = 3;    // a budget of 64 KB
  return r;
}

// A recipe of many packets that include nothing: 16 x 16 samples in 3
// levels, 2049 layers of empty packets in RPCL, a byte each.
std::vector<uint8_t> PacketsRecipe() {
  std::vector<uint8_t> r(48, 0);
  r[7] = 15, r[9] = 15;                  // 16 x 16
  r[12] = r[13] = r[14] = r[15] = 0xFF;  // one tile
  r[18] = 2;                             // RPCL
  r[19] = 0x80 | 64;                     // 2049 layers
  r[20] = 3;
  r[23] = 1;
  r[26] = 0x40;
  r[27] = 9;
  return r;
}

// A recipe of many precincts, a packet each that is present but includes
// nothing: 256 x 256 samples in precincts of 4 x 4, one layer.
std::vector<uint8_t> PrecinctsRecipe() {
  std::vector<uint8_t> r = PacketsRecipe();
  r[7] = r[9] = 255;  // 256 x 256
  r[18] = 0;
  r[19] = 0;  // one layer
  r[20] = 0;
  r[24] = 0x22;  // precincts of 4 x 4
  r[40] = 2;
  r[41] = 255;  // 0x80: present, so that a decoder sets up the precinct's tag trees
  return r;
}

// What the sanitizer's allocator adds to the weighing (and to a decoding
// where OpenJPEG does not load apart), which a Release build does not pay: a
// block taken and given back costs microseconds, and each byte of it some
// nanoseconds (its shadow, its quarantine); a reallocation always takes a
// new block and moves the bytes, where the system's allocator mostly grows
// the block where it lies. Each is measured here: small blocks, blocks of
// 400 bytes to 40 KB, and blocks grown 400 bytes at a time to 40 KB (as
// OpenJPEG grows its records of codeword segments, ten at a time). Without
// the sanitizer nothing is counted, and nothing is allowed.
struct TAllocationCost {
  double perBlock = 0, perByte = 0, perMoved = 0;
};
TAllocationCost AllocationCost() {
  TAllocationCost cost;
  if (!kHeapCounted) return cost;
  auto best = [](int rounds, auto&& work) {
    double seconds = 1e9;
    for (int round = 0; round < rounds; ++round) {
      const double t0 = CpuSeconds();
      work();
      seconds = std::min(seconds, CpuSeconds() - t0);
    }
    return seconds;
  };
  std::vector<void*> blocks(4096);
  cost.perBlock = best(5,
                       [&] {
                         for (size_t i = 0; i < blocks.size(); ++i) blocks[i] = std::malloc(48 + (i % 8) * 16);
                         for (void* b : blocks) std::free(b);
                       }) /
                  double(blocks.size());
  constexpr size_t kStep = 400, kSteps = 100, kBlocks = 2;
  const double bytes = double(kStep) * double(kSteps) * double(kSteps + 1) / 2 * kBlocks;
  const double taken = best(3, [&] {
    for (size_t b = 0; b < kBlocks; ++b)
      for (size_t n = 1; n <= kSteps; ++n) {
        void* block = std::malloc(n * kStep);
        if (block) static_cast<volatile uint8_t*>(block)[n * kStep - 1] = uint8_t(n);
        std::free(block);
      }
  });
  cost.perByte = std::max(0.0, taken - cost.perBlock * double(kSteps * kBlocks)) / bytes;
  const double grown = best(3, [&] {
    for (size_t b = 0; b < kBlocks; ++b) {
      void* block = nullptr;
      for (size_t n = 1; n <= kSteps; ++n) {
        void* more = std::realloc(block, n * kStep);
        if (!more) break;
        block = more;
        static_cast<volatile uint8_t*>(block)[n * kStep - 1] = uint8_t(n);
      }
      std::free(block);
    }
  });
  const double moved = double(kStep) * double(kSteps) * double(kSteps - 1) / 2 * kBlocks;
  cost.perMoved = std::max(0.0, grown - taken) / moved;
  return cost;
}

void Calibrate() {
  const std::vector<uint8_t> picture = CalibrationPicture();
  const j2000cost::TBuilt dense = j2000cost::BuildStream(DenseRecipe().data(), DenseRecipe().size());
  const j2000cost::TBuilt packets = j2000cost::BuildStream(PacketsRecipe().data(), PacketsRecipe().size());
  const j2000cost::TBuilt precincts = j2000cost::BuildStream(PrecinctsRecipe().data(), PrecinctsRecipe().size());
  double decode = 1e9, weighPicture = 1e9, weighDense = 1e9, weighPackets = 1e9, weighPrecincts = 1e9;
  TRun a, b, c, d;
  for (int i = 0; i < 5; ++i) {
    a = Run(picture, false);
    b = Run(dense.bytes, dense.jp2);
    c = Run(packets.bytes, packets.jp2);
    d = Run(precincts.bytes, precincts.jp2);
    decode = std::min(decode, a.decodeSeconds);
    weighPicture = std::min(weighPicture, a.weighSeconds);
    weighDense = std::min(weighDense, b.weighSeconds);
    weighPackets = std::min(weighPackets, c.weighSeconds);
    weighPrecincts = std::min(weighPrecincts, d.weighSeconds);
  }
  if (!a.through || !a.clean || !b.through || !c.through || !d.through) {
    std::fprintf(stderr, "j2000_cost: the calibration streams do not decode (%s / %s / %s / %s)\n", a.fault.c_str(),
                 b.fault.c_str(), c.fault.c_str(), d.fault.c_str());
    std::abort();
  }
  const int64_t samples = 256 * 256 * 3 + 256 * 256;
  gCal.perSample = decode / double(samples + a.work);
  // A byte of packet headers, and a sample's worth of work weighed on the picture's bytes.
  gCal.weighByte = std::max({weighDense / double(dense.bytes.size()), weighPackets / double(packets.bytes.size()),
                             weighPrecincts / double(precincts.bytes.size())});
  gCal.weighWork = weighPicture / double(a.work);
  const TAllocationCost allocation = AllocationCost();
  gCal.allocation = allocation.perBlock;
  gCal.allocated = allocation.perByte;
  gCal.moved = allocation.perMoved;
  std::fprintf(
      stderr,
      "j2000_cost: calibration: a 256x256 RGB picture of %zu bytes decoded in %.2f ms (its work %lld "
      "samples' worth, %lld samples and pixels): %.1f ns a sample's worth; weighed in %.3f ms; a stream "
      "of %zu bytes of packet headers (work %lld) weighed in %.3f ms, one of %zu empty packets of a byte "
      "(work %lld) in %.3f ms, one of %zu precincts of present, empty packets in %.3f ms: %.1f ns a byte of headers, "
      "%.2f ns a sample's worth; %.0f ns an allocation, %.3f ns a byte taken and %.3f ns a byte moved; heap %s; "
      "OpenJPEG timed %s\n",
      picture.size(), decode * 1e3, (long long)a.work, (long long)samples, gCal.perSample * 1e9, weighPicture * 1e3,
      dense.bytes.size(), (long long)b.work, weighDense * 1e3, packets.bytes.size(), (long long)c.work,
      weighPackets * 1e3, precincts.bytes.size(), weighPrecincts * 1e3, gCal.weighByte * 1e9, gCal.weighWork * 1e9,
      gCal.allocation * 1e9, gCal.allocated * 1e9, gCal.moved * 1e9,
      kHeapCounted ? "counted" : "not counted (no AddressSanitizer): the memory check is skipped",
      !kHeapCounted     ? "as linked"
      : OpenJPEGApart() ? "loaded apart, with the system's allocator"
                        : "as linked, under the sanitizer's allocator (it does not load apart)");
}

std::string Ms(double seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f ms", seconds * 1e3);
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FuzzStartImageLibrary();
#ifdef J2000_COST_HEAP
  __sanitizer_install_malloc_and_free_hooks(&OnMalloc, &OnFree);
#endif
  Calibrate();
  std::atexit(&AtExit);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const double b0 = CpuSeconds();
  const j2000cost::TBuilt built = j2000cost::BuildStream(data, size);
  const double b1 = CpuSeconds();
  ++gCounts.built;
  if (const char* dump = std::getenv("J2000_COST_DUMP")) {
    if (FILE* f = std::fopen(dump, "wb")) {
      std::fwrite(built.bytes.data(), 1, built.bytes.size(), f);
      std::fclose(f);
    }
  }
  TRun run = Run(built.bytes, built.jp2);
  if (kVerbose)
    std::fprintf(stderr, "build %.1f ms, weigh %.1f ms, decode %.1f ms, %zu bytes, %s; %s\n", (b1 - b0) * 1e3,
                 run.weighSeconds * 1e3, run.decodeSeconds * 1e3, built.bytes.size(), built.shape.c_str(),
                 run.fault.c_str());

  // Every check is made before any fails, so that a finding's report gives all the figures.
  std::string failed;
  const double weighBound =
      kWeighFloorSeconds +
      kWeighMargin * (gCal.weighByte * double(built.bytes.size()) + gCal.weighWork * double(run.work) +
                      gCal.Allocator(run.weighAllocations, run.weighAllocated, run.weighMoved));
  // Weighed again where past the bound, and the shorter taken: the
  // sanitizer's allocator now and then empties its quarantine of freed
  // blocks in one go, a hundred milliseconds and more charged to whichever
  // call frees the block that fills it.
  if (run.weighSeconds > weighBound) run.weighSeconds = std::min(run.weighSeconds, WeighSeconds(built.bytes));
  gCounts.worstWeigh = std::max(gCounts.worstWeigh, run.weighSeconds / weighBound);
  if (run.weighSeconds > weighBound)
    failed += "\n  the weighing is the slow part: " + Ms(run.weighSeconds) + " of CPU; bound " + Ms(weighBound) +
              " for " + std::to_string(built.bytes.size()) + " bytes (" + std::to_string(gCal.weighByte * 1e9) +
              " ns each), work " + std::to_string(run.work) + " (" + std::to_string(gCal.weighWork * 1e9) +
              " ns each) and " + std::to_string(run.weighAllocations) + " allocations of " +
              std::to_string(run.weighAllocated) + " bytes, " + std::to_string(run.weighMoved) + " moved (" +
              Ms(gCal.Allocator(run.weighAllocations, run.weighAllocated, run.weighMoved)) + "), x" +
              std::to_string(kWeighMargin);
  const int64_t free = std::min(built.samples, kFreeSamples) + built.pixels;
  // OpenJPEG timed apart from the sanitizer's allocator is allowed nothing for it.
  const double timeBound =
      kFloorSeconds +
      (OpenJPEGApart() ? 0.0 : kTimeMargin * gCal.Allocator(run.allocations, run.allocated, run.moved)) +
      gCal.perSample * (double(kFloorSamples) + kTimeMargin * double(run.work + free));
  if (run.through) {
    ++gCounts.through;
    if (run.clean) ++gCounts.clean;
    // A time past the bound is measured again, and the shorter taken: a
    // loaded machine now and then charges a thread for what it did not do.
    if (kTimed && run.decodeSeconds > timeBound)
      run.decodeSeconds = std::min(run.decodeSeconds, Run(built.bytes, built.jp2).decodeSeconds);
    gCounts.worstTime = std::max(gCounts.worstTime, run.decodeSeconds / timeBound);
    if (kTimed && run.decodeSeconds > timeBound)
      failed +=
          "\n  OpenJPEG spent more time than the weighing counted: " + Ms(run.decodeSeconds) + " of CPU; bound " +
          Ms(timeBound) + " for work " + std::to_string(run.work) + ", " + std::to_string(free) +
          " samples and pixels let through free (" + std::to_string(gCal.perSample * 1e9) + " ns a sample's worth)" +
          (OpenJPEGApart() ? std::string(" (OpenJPEG timed apart from the sanitizer's allocator)")
                           : " and " + std::to_string(run.allocations) + " allocations of " +
                                 std::to_string(run.allocated) + " bytes, " + std::to_string(run.moved) + " moved (" +
                                 Ms(gCal.Allocator(run.allocations, run.allocated, run.moved)) + ")") +
          ", x" + std::to_string(kTimeMargin);
    const double memoryBound = double(kMemoryFloor) + kMemoryMargin * double(run.memory);
    if (kHeapCounted) gCounts.worstMemory = std::max(gCounts.worstMemory, double(run.peak) / memoryBound);
    if (kHeapCounted && double(run.peak) > memoryBound)
      failed += "\n  OpenJPEG held more memory than the weighing expected: peak heap " + std::to_string(run.peak) +
                " bytes; bound " + std::to_string(int64_t(memoryBound)) + " for memory " + std::to_string(run.memory) +
                " (x" + std::to_string(kMemoryMargin) + " + " + std::to_string(kMemoryFloor) + ")";
  }
  if (kVerbose)
    std::fprintf(stderr,
                 "shares: work %lld (%lld packets read, %lld segments, %lld chunks, %s, %lld bytes left), weighing "
                 "%.3f, memory %lld of %lld, time %.3f (%lld allocations of %lld bytes, %lld moved)\n",
                 (long long)run.work, (long long)run.packets, (long long)run.segments, (long long)run.chunks,
                 run.readThrough ? "read through" : "not read through", (long long)run.bytesLeft,
                 run.weighSeconds / weighBound, (long long)run.peak, (long long)run.memory,
                 run.through ? run.decodeSeconds / timeBound : 0.0, (long long)run.allocations,
                 (long long)run.allocated, (long long)run.moved);
  if (!failed.empty()) {
    std::fprintf(stderr, "j2000_cost: a cost past the weighing%s\n  stream: %zu bytes%s, %s\n  reader: %s\n",
                 failed.c_str(), built.bytes.size(), built.jp2 ? " (JP2)" : "", built.shape.c_str(),
                 !run.through ? ("refused: " + run.fault).c_str()
                 : run.clean  ? "decoded"
                              : run.fault.c_str());
    std::abort();
  }
  if ((gCounts.built & (gCounts.built - 1)) == 0 && gCounts.built >= 1024) Report();
  return 0;
}
