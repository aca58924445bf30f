#include "imaging/io/jpegtables.h"

#include <algorithm>
#include <iterator>

#include "imaging/core/iestreams.h"
#include "imaging/io/jpegerr.h"
#include "imaging/io/jpegfilt.h"

namespace {

// The library's calls, guarded (jpegerr.h): nothing with a destructor lives
// in these frames.
bool TryCreate(jpeg_decompress_struct* d, TIEJpegErrorMgr* err) {
  if (setjmp(err->Jump)) return false;
  err->JumpArmed = true;
  jpeg_create_decompress(d);
  err->JumpArmed = false;
  return true;
}

bool TryReadTables(jpeg_decompress_struct* d, TIEJpegErrorMgr* err, int* result) {
  if (setjmp(err->Jump)) return false;
  err->JumpArmed = true;
  *result = jpeg_read_header(d, FALSE);
  err->JumpArmed = false;
  return true;
}

// The natural (row by row) place of each coefficient in zigzag order, the
// order a table is written in.
constexpr uint8_t kNaturalOrder[64] = {0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,
                                       12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6,  7,  14, 21, 28,
                                       35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51,
                                       58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

void PutSegment(std::vector<uint8_t>& out, uint8_t marker, const std::vector<uint8_t>& payload) {
  const size_t length = payload.size() + 2;
  out.insert(out.end(), {0xFF, marker, uint8_t(length >> 8), uint8_t(length)});
  out.insert(out.end(), payload.begin(), payload.end());
}

}  // namespace

bool JpegCompactTables(const uint8_t* data, int64_t size, std::vector<uint8_t>& compact) {
  compact.clear();
  if (size <= 0) return false;
  // The reader's own source, as the blocks' tables are read through: past
  // the end it hands the library an end-of-image marker without a warning.
  TIEMemStream stream(data, size);
  jpeg_decompress_struct d{};
  TIEJpegErrorMgr err{};
  JpegInitErrorMgr(err, nullptr);
  d.err = &err.pub;
  // Destroying a record the library never made is a no-op.
  struct TDestroy {
    jpeg_decompress_struct& d;
    ~TDestroy() {
      jpeg_destroy_decompress(&d);
      JpegFreeStreamSource(&d);
    }
  } destroy{d};
  if (!TryCreate(&d, &err)) return false;
  JpegSetStreamSource(&d, &stream, nullptr);
  int result = 0;
  if (!TryReadTables(&d, &err, &result) || result != JPEG_HEADER_TABLES_ONLY || err.DamageWarnings != 0) return false;
  compact = {0xFF, 0xD8};
  for (int n = 0; n < NUM_QUANT_TBLS; ++n) {
    const JQUANT_TBL* table = d.quant_tbl_ptrs[n];
    if (!table) continue;
    const bool wide =
        std::any_of(std::begin(table->quantval), std::end(table->quantval), [](UINT16 q) { return q > 255; });
    std::vector<uint8_t> payload = {uint8_t((wide ? 0x10 : 0) | n)};
    for (const uint8_t at : kNaturalOrder) {
      if (wide) payload.push_back(uint8_t(table->quantval[at] >> 8));
      payload.push_back(uint8_t(table->quantval[at]));
    }
    PutSegment(compact, 0xDB, payload);
  }
  for (int ac = 0; ac < 2; ++ac)
    for (int n = 0; n < NUM_HUFF_TBLS; ++n) {
      const JHUFF_TBL* table = ac ? d.ac_huff_tbl_ptrs[n] : d.dc_huff_tbl_ptrs[n];
      if (!table) continue;
      std::vector<uint8_t> payload = {uint8_t(ac << 4 | n)};
      int32_t codes = 0;
      for (int length = 1; length <= 16; ++length) {
        payload.push_back(table->bits[length]);
        codes += table->bits[length];
      }
      // The library refuses a definition of more than 256 codes.
      payload.insert(payload.end(), table->huffval, table->huffval + std::min(codes, 256));
      PutSegment(compact, 0xC4, payload);
    }
  compact.insert(compact.end(), {0xFF, 0xD9});
  return true;
}
