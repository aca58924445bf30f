/*
 * Builds the list of frame pictures from the embedded streams and the rectangles of kPresets and
 * hands it out by reference; IEPresetImagesInitialize fills it and IEPresetImagesFinalize destroys
 * the entries, after which pointers to them are dead.
 */
#include "imaging/view/iepresetim.h"

#include "imaging/io/ieregistry.h"

// The four pictures of imaging/view/presets/, compiled in (duplexion_embed).
extern const uint8_t* const IEPresetFrameBytes[];
extern const uint32_t IEPresetFrameBytesSizes[];

namespace {

struct TPresetRow {
  int32_t left, top, right, bottom;
};

// White mat, film strip, notebook page, metal frame (scripts/draw-preset-frames).
constexpr TPresetRow kPresets[] = {
    {18, 29, 140, 119},
    {13, 1, 95, 98},
    {30, 14, 147, 92},
    {17, 17, 131, 131},
};

std::vector<std::unique_ptr<TIEPresetImage>> gPresets;

}  // namespace

const std::vector<std::unique_ptr<TIEPresetImage>>& IEPresetImages() { return gPresets; }

void IEPresetImagesInitialize() {
  gPresets.clear();
  // One index reads the sizes, the bytes and kPresets, so the three must keep the same order and
  // length.
  for (size_t i = 0; i < std::size(kPresets); ++i) {
    auto p = std::make_unique<TIEPresetImage>();
    p->Size = int32_t(IEPresetFrameBytesSizes[i]);
    p->Data = IEPresetFrameBytes[i];
    p->FileType = ioPNG;
    p->PictureLeft = kPresets[i].left;
    p->PictureTop = kPresets[i].top;
    p->PictureRight = kPresets[i].right;
    p->PictureBottom = kPresets[i].bottom;
    gPresets.push_back(std::move(p));
  }
}

void IEPresetImagesFinalize() { gPresets.clear(); }
