// The library's built-in frame pictures: PNG streams in the program's data,
// listed from start-up to shut-down with the rectangle where a photo goes.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/rtl/object.h"

class TIEPresetImage : public TObject {
  DX_CLASS(TIEPresetImage, TObject)
public:
  int32_t Size = 0;              // bytes of the stream
  const uint8_t* Data = nullptr;  // the stream, in the program's data (not owned)
  int32_t FileType = 0;          // the stream's format id
  int32_t PictureLeft = 0, PictureTop = 0, PictureRight = 0, PictureBottom = 0;
};

// The presets in their fixed order; empty outside the library's start-up.
const std::vector<std::unique_ptr<TIEPresetImage>>& IEPresetImages();

void IEPresetImagesInitialize();
void IEPresetImagesFinalize();
