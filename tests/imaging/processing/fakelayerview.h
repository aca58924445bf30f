// A layered view for the processing component's tests: FakeView's buffer as
// the current layer's image, a selection mask the test sets up, and layers
// that are a GUID and a position. Each layer record is its length, the GUID
// and the position, so the component's restore can be followed record by
// record; BadLength makes the next saved record claim more bytes than it has.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

#include "imaging/core/iemask.h"
#include "imaging/processing/ieundo.h"
#include "platform/classes/streams.h"
#include "tests/imaging/io/fakeview.h"

class FakeLayerView : public FakeView, public TIEProcView {
public:
  struct Layer {
    std::array<uint8_t, 16> GUID{};
    int32_t PosX = 0;
  };

  explicit FakeLayerView(int32_t layerCount = 1) {
    for (int32_t i = 0; i < layerCount; ++i) AddLayer();
    bitmap->Allocate(8, 6, ie24RGB);
    mask.AllocateBits(8, 6, 1);
  }

  int32_t AddLayer() {
    Layer l;
    l.GUID.fill(uint8_t(layers.size() + 1));
    layers.push_back(l);
    return int32_t(layers.size()) - 1;
  }

  TIEMask* ProcSelectionMask() override { return &mask; }
  bool ProcHasSelection() override { return selected; }
  const TPoint* ProcSelectionPoints(int32_t& count) override {
    count = int32_t(points.size());
    return points.empty() ? nullptr : points.data();
  }
  void SaveSelectionToStream(TStream& stream) override { stream.WriteBuffer(&selectionValue, 4); }
  bool LoadSelectionFromStream(TStream& stream, int32_t mode) override {
    stream.ReadBuffer(&selectionValue, 4);
    lastSelectionMode = mode;
    return true;
  }
  int32_t GetLayerCount() const override { return int32_t(layers.size()); }
  int32_t CurrentLayerIndex() const override { return current; }
  TIEBitmap* ProcLayerBitmap(int32_t index) override {
    restoredLayer = index;
    return bitmap.get();
  }
  std::array<uint8_t, 16> ProcLayerGUID(int32_t index) override { return layers[size_t(index)].GUID; }
  void ProcSaveLayerRecord(int32_t index, TStream& stream, bool withImage) override {
    const int32_t length = 4 + 16 + 4 + (BadLength ? 1000 : 0);
    stream.WriteBuffer(&length, 4);
    stream.WriteBuffer(layers[size_t(index)].GUID.data(), 16);
    stream.WriteBuffer(&layers[size_t(index)].PosX, 4);
    if (withImage) imageRecords.push_back(index);
  }
  bool ProcLoadLayerRecord(int32_t index, TStream& stream) override {
    int32_t length = 0;
    stream.ReadBuffer(&length, 4);
    stream.Seek(16, soCurrent);
    stream.ReadBuffer(&layers[size_t(index)].PosX, 4);
    return true;
  }
  void SaveLayersToStream(TStream& stream, int32_t codec) override {
    const int32_t count = int32_t(layers.size());
    stream.WriteBuffer(&count, 4);
    savedCodec = codec;
  }
  bool LoadLayersFromStream(TStream& stream) override {
    int32_t count = 0;
    stream.ReadBuffer(&count, 4);
    layers.resize(size_t(count));
    return true;
  }
  void ProcUpdateView() override { ++layerUpdates; }

  TIEMask mask;
  bool selected = false;
  std::vector<TPoint> points;
  int32_t selectionValue = 0;
  int32_t lastSelectionMode = -1;
  std::vector<Layer> layers;
  int32_t current = 0;
  int32_t restoredLayer = -1;
  std::vector<int32_t> imageRecords;  // layers whose record was asked with its image
  int32_t savedCodec = 0;
  int32_t layerUpdates = 0;
  bool BadLength = false;
};
