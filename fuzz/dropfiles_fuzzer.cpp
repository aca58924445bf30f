// File lists dropped on a folder (CF_HDROP blocks) come from whatever put
// them in the data object: the reader must refuse what is malformed without
// reading past the block.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/shell/folders/shellitems.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // A copy of exactly the input's size, so a read past it is caught.
  std::vector<uint8_t> block(data, data + size);
  const auto names = win::FilesOfDropBlock(block.data(), block.size());
  if (!names) return 0;
  // The names come from the bytes after the 20-byte header, so their UTF-8
  // together is bounded by those bytes. A narrow name is Windows-1252, where
  // one byte can become three (0x80 is U+20AC). A wide name is UTF-16: a unit
  // of two bytes becomes at most three (a BMP character, or U+FFFD for a lone
  // surrogate), a pair of four bytes becomes four; so three per two bytes.
  const bool wide = block[16] | block[17] | block[18] | block[19];
  const size_t after = size - 20;
  const size_t bound = wide ? after / 2 * 3 : after * 3;
  size_t total = 0;
  for (const std::string& n : *names) {
    if (n.empty()) __builtin_trap();
    total += n.size();
  }
  if (total > bound) __builtin_trap();
  return 0;
}
