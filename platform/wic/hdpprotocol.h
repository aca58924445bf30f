// The messages between the viewer and its HD Photo helper program
// (duplexion-hdphoto), which runs jxrlib in a process of its own. Both sides
// compile this file; it uses nothing but the standard library, so the helper
// links no other part of the tree.
//
// One message, all numbers little-endian:
//
//   offset  0   "DXHP"            magic
//           4   u8  version (1)
//           5   u8  kind
//           6   u16 F             length of the fields
//           8   u64 P             length of the payload
//          16   F bytes           fields, fixed per kind
//        16+F   P bytes           payload (file bytes or pixel rows)
//      16+F+P   u32               FNV-1a of every byte before it
//
// A message must fill its buffer exactly: a short, long or altered one is
// refused as a whole.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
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

// Bits per pixel of a layout (0 for Unsupported or an unknown value).
int HDPFormatBits(THDPFormat format);
// Channels of a layout, alpha included.
int HDPFormatChannels(THDPFormat format);
// Bytes of one tightly packed row; -1 when the width or the layout is not valid.
int64_t HDPRowBytes(THDPFormat format, int64_t width);

enum THDPMessageKind : uint8_t {
  hdpProbe = 1,          // asks whether the codec loads; no fields, no payload
  hdpDecode = 2,         // fields: frame index u32, most pixels u64; payload: the file
  hdpEncode = 3,         // fields: THDPEncodeRequest; payload: the pixel rows
  hdpProbeReply = 0x81,  // the codec is there
  hdpDecodeReply = 0x82, // fields: THDPFrameInfo; payload: the frame's rows, tightly packed
  hdpEncodeReply = 0x83, // payload: the encoded file
  hdpFailure = 0xFF,     // payload: a short text saying why
};

constexpr size_t kHDPMessageOverhead = 16 + 4;

struct THDPFrameInfo {
  int32_t Width = 0;
  int32_t Height = 0;
  double DpiX = 0;
  double DpiY = 0;
  THDPFormat Format = THDPFormat::Unsupported;
  uint32_t FrameCount = 0;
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

struct THDPEncodeRequest {
  THDPFormat Format = THDPFormat::Unsupported;
  int32_t Width = 0;
  int32_t Height = 0;
  double DpiX = 0;
  double DpiY = 0;
  THDPEncodeOptions Options;
};

// Fields, written and read in a fixed order. A reader that runs past its end
// stays failed: every later value reads as zero and Ok() answers false.
class THDPFieldWriter {
public:
  void U8(uint8_t v) { bytes_.push_back(v); }
  void U16(uint16_t v);
  void U32(uint32_t v);
  void U64(uint64_t v);
  void F64(double v);
  const std::vector<uint8_t>& Bytes() const { return bytes_; }

private:
  std::vector<uint8_t> bytes_;
};

class THDPFieldReader {
public:
  THDPFieldReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  uint8_t U8();
  uint16_t U16();
  uint32_t U32();
  uint64_t U64();
  double F64();
  // Every byte read and none missing.
  bool Ok() const { return ok_ && pos_ == size_; }

private:
  bool Take(size_t n, uint8_t* out);
  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
  bool ok_ = true;
};

void WriteFrameInfo(THDPFieldWriter& w, const THDPFrameInfo& info);
bool ReadFrameInfo(const uint8_t* fields, size_t size, THDPFrameInfo& info);
void WriteEncodeRequest(THDPFieldWriter& w, const THDPEncodeRequest& request);
bool ReadEncodeRequest(const uint8_t* fields, size_t size, THDPEncodeRequest& request);

uint32_t HDPChecksum(const uint8_t* data, size_t size, uint32_t seed = 2166136261u);

// A complete message around `fields` and `payload`. The reserving form
// leaves the payload's room zeroed at its end (before the checksum) for the
// caller to fill, and SealMessage then writes the checksum.
std::vector<uint8_t> PackMessage(uint8_t kind, const std::vector<uint8_t>& fields, const uint8_t* payload,
                                 size_t payloadSize);
std::vector<uint8_t> PackMessageReserving(uint8_t kind, const std::vector<uint8_t>& fields, size_t payloadSize);
void SealMessage(std::vector<uint8_t>& message);

struct THDPMessageView {
  uint8_t Kind = 0;
  const uint8_t* Fields = nullptr;
  size_t FieldsSize = 0;
  const uint8_t* Payload = nullptr;
  size_t PayloadSize = 0;
};

// Splits a complete message; false for anything that is not exactly one
// sound message.
bool UnpackMessage(const uint8_t* data, size_t size, THDPMessageView& out);
// From the first 16 bytes of a message, how many bytes follow them in all;
// false when the head is not a message's.
bool MessageRemainder(const uint8_t* head, uint64_t& remainder);

}  // namespace wic
