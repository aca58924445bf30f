// HD Photo (JPEG XR) coding for the imaging component, over jxrlib. The
// library is loaded on first use; when it cannot be, every call fails and
// HDPhotoAvailable answers false.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace wic {

// The pixel layouts the codec hands out or takes in, in memory order.
enum class THDPFormat : uint8_t {
  Unsupported,
  BlackWhite,  // 1 bit, most significant first, 1 = white
  Gray8,
  Gray16,
  BGR24,
  RGB24,
  BGR32,   // fourth byte unused
  BGRA32,
  RGB48,   // 16-bit words
  RGBA64,  // 16-bit words
  CMYK32,  // 255 = full ink
};

// Bits per pixel of a layout (0 for Unsupported).
int HDPFormatBits(THDPFormat format);
// Channels of a layout, alpha included.
int HDPFormatChannels(THDPFormat format);

// Whether jxrlib could be loaded; tried once per process.
bool HDPhotoAvailable();

struct THDPFrameInfo {
  int32_t Width = 0;
  int32_t Height = 0;
  double DpiX = 0;
  double DpiY = 0;
  THDPFormat Format = THDPFormat::Unsupported;
  uint32_t FrameCount = 0;
};

// One decoded file held in memory. The bytes are copied: the caller's buffer
// may go away after Open.
class THDPhotoDecoder {
public:
  THDPhotoDecoder();
  ~THDPhotoDecoder();
  THDPhotoDecoder(const THDPhotoDecoder&) = delete;
  THDPhotoDecoder& operator=(const THDPhotoDecoder&) = delete;

  // False for anything the codec does not accept as an HD Photo file.
  bool Open(const uint8_t* data, size_t size);
  bool SelectFrame(uint32_t index);
  const THDPFrameInfo& Info() const { return info_; }
  // Decodes the whole frame in its own layout into rows of `stride` bytes
  // (at least the layout's row length); false when the data is damaged.
  bool CopyPixels(uint8_t* out, size_t outSize, uint32_t stride);
  void Close();

private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  THDPFrameInfo info_;
};

struct THDPEncodeOptions {
  double Quality = 0.9;  // 0..1, 1 = best
  bool Lossless = false;
  uint8_t Overlap = 1;      // 0 none, 1 one level, 2 two levels
  uint8_t Subsampling = 3;  // 0 4:0:0, 1 4:2:0, 2 4:2:2, 3 4:4:4
  uint16_t HorizontalTileSlices = 0;
  uint16_t VerticalTileSlices = 0;
  bool FrequencyOrder = true;
};

// Encodes width x height pixels of `format` (rows `stride` bytes apart) into
// a complete file; false when the library is missing or refuses the picture.
bool EncodeHDPhoto(THDPFormat format, int32_t width, int32_t height, double dpiX, double dpiY,
                   const uint8_t* pixels, uint32_t stride, const THDPEncodeOptions& options,
                   std::vector<uint8_t>& out);

}  // namespace wic
