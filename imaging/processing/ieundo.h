// What the processing component's undo stores, and what it asks of the view
// whose layers and selection it saves.
//
// The component sits below the view library: it reaches a TIEView through the
// base in the core, and a layered view through TIEProcView, an interface that
// the view (TVovidErView) implements. A view without it gets image entries
// only.
#pragma once

#include <array>
#include <cstdint>
#include <functional>

#include "platform/rtl/types.h"

class TObject;
class TStream;
class TIEBitmap;
class TIEMask;

enum TIEUndoSource : uint8_t {
  ieuUnknown,
  ieuImage,
  ieuSelection,
  ieuObject,
  ieuLayer,
  ieuFullLayer,
  ieuObjectsAndLayers
};

using TIESaveUndoEvent = std::function<void(TObject* Sender, TIEUndoSource source)>;

class TIEProcView {
public:
  virtual ~TIEProcView() = default;

  // ---- the selection ----
  // The selection mask (never null while the view lives) and whether a
  // selection is active.
  virtual TIEMask* ProcSelectionMask() = 0;
  virtual bool ProcHasSelection() = 0;
  // The polygon selection's points (null with count 0 when there is none).
  virtual const TPoint* ProcSelectionPoints(int32_t& count) = 0;
  virtual void SaveSelectionToStream(TStream& stream) = 0;
  virtual bool LoadSelectionFromStream(TStream& stream, int32_t mode) = 0;

  // ---- the layers ----
  virtual int32_t GetLayerCount() const = 0;
  virtual int32_t CurrentLayerIndex() const = 0;
  // The image layer index shows (the view's current bitmap for the current layer).
  virtual TIEBitmap* ProcLayerBitmap(int32_t index) = 0;
  virtual std::array<uint8_t, 16> ProcLayerGUID(int32_t index) = 0;
  // One layer's single-layer record (length first, then the GUID).
  virtual void ProcSaveLayerRecord(int32_t index, TStream& stream, bool withImage) = 0;
  virtual bool ProcLoadLayerRecord(int32_t index, TStream& stream) = 0;
  // The whole layer stream (codec -2: raw images).
  virtual void SaveLayersToStream(TStream& stream, int32_t codec) = 0;
  virtual bool LoadLayersFromStream(TStream& stream) = 0;
  // Lays out and repaints after layers changed.
  virtual void ProcUpdateView() = 0;

  // ---- vector objects: only a view that holds them answers ----
  virtual bool ProcHasObjects() { return false; }
  // The objects stream, and the layers-plus-objects stream (codec -1), at
  // the stream's position 0.
  virtual void ProcSaveObjects(TStream&) {}
  virtual bool ProcLoadObjects(TStream&) { return false; }
  virtual void ProcSaveAll(TStream&) {}
  virtual bool ProcLoadAll(TStream&) { return false; }
};
