// jxrlib, loaded at run time, as the helper program uses it: one file
// decoded, one picture encoded. Runs only inside duplexion-hdphoto, where a
// crash of the codec ends nothing but that process.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/wic/hdpprotocol.h"

namespace wic {

// Whether libjxrglue could be loaded with every call we use.
bool JxrLoaded();

// Where a decoded frame's rows go once its size is known; null refuses it.
using TRowsAt = std::function<uint8_t*(const THDPFrameInfo& info, size_t bytes)>;

// Reads frame `index` of the file into rows, tightly packed. False, with
// `why` set, when the codec refuses the file, the frame holds more than
// `maxPixels` pixels, or its data is damaged.
bool JxrDecode(const uint8_t* data, size_t size, uint32_t index, uint64_t maxPixels, THDPFrameInfo& info,
               const TRowsAt& rowsAt, std::string& why);

// Encodes the picture into a complete file.
bool JxrEncode(const THDPEncodeRequest& request, const uint8_t* pixels, size_t pixelBytes, std::vector<uint8_t>& out,
               std::string& why);

}  // namespace wic
