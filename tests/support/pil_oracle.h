// Pillow (Debian's python3-pil, run as /usr/bin/python3) as the independent
// decoder that the library's TIFF reading is checked against.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace testsupport {

// One file as Pillow decodes it. Pillow turns a TIFF page upright by its
// Orientation tag; the fixtures compared with it have Orientation 1.
struct PilPicture {
  bool ok = false;
  std::string error;  // Pillow's complaint when not ok
  int32_t width = 0;
  int32_t height = 0;
  std::string mode;  // Pillow's image mode: "1", "L", "LA", "P", "PA", "I;16", "RGB", "RGBA", "CMYK", "LAB", ...
  // A TIFF page's PhotometricInterpretation, SamplesPerPixel and (first)
  // BitsPerSample as Pillow read the tags; -1, 0, 0 for other files.
  int32_t photometric = -1;
  int32_t samplesPerPixel = 0;
  int32_t bitsPerSample = 0;
  // Rows top first, R G B A per pixel. Grey, palette and bilevel pictures
  // become their colours; 16-bit grey (also a 16-bit grey PNG, which Pillow
  // opens as "I") takes the high byte of each value;
  // pictures without alpha have 255. CMYK and LAB pictures leave it empty:
  // their colours are the reader's own business.
  std::vector<uint8_t> rgba;
  // The samples in Pillow's raw layout of its mode (tobytes): for "LAB" the
  // file's bytes (a* and b* signed); for "I;16" two bytes a value in the
  // order of the mode's name.
  std::vector<uint8_t> samples;

  const uint8_t* Rgba(int32_t x, int32_t y) const { return &rgba[(size_t(y) * size_t(width) + size_t(x)) * 4]; }
};

bool HavePil();

// Every file decoded by one Python process.
std::vector<PilPicture> PilDecodeFiles(const std::vector<std::filesystem::path>& files);

// A TIFF file's first page as its tags give it (Pillow's directory reader):
// the size, and the bytes of its strips (tags 273 and 279) end to end, which
// are the raw samples of an uncompressed page. Empty when unreadable.
struct PilStrips {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint8_t> bytes;
};
PilStrips PilStripBytes(const std::filesystem::path& file);

}  // namespace testsupport
