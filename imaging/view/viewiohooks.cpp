/*
 * Moves layers between the I/O component and the view attached to it, through four functions
 * placed in the IEIOViewHooks table. Each one first casts the attached object to a view; without a
 * view the query answers false and the others do nothing. Storing turns records into view layers,
 * while taking turns view layers into records plus one flattened picture. Both directions share a
 * single field copy.
 */
#include "imaging/view/viewiohooks.h"

#include <algorithm>

#include "imaging/io/iecodectable.h"
#include "imaging/io/vovideriocomp.h"
#include "imaging/view/ielayers.h"
#include "imaging/view/voviderview.h"

namespace {

TVovidErView* LayerViewOf(TVovidErIO* io) {
  return io ? dynamic_cast<TVovidErView*>(io->AttachedVovidEr()) : nullptr;
}

bool HasLayerView(TVovidErIO* io) { return LayerViewOf(io) != nullptr; }

void RemoveAllLayers(TVovidErIO* io) {
  TVovidErView* view = LayerViewOf(io);
  if (!view) return;
  view->RemoveAllLayers();
  io->FollowView(true);  // the removed layers may have held the target
}

// The records keep the view layer's field names, so one copy serves both ways.
template <class To, class From>
void CopyLayerFields(To& to, const From& from) {
  to.PosX = from.PosX;
  to.PosY = from.PosY;
  to.Visible = from.Visible;
  to.Transparency = from.Transparency;
  to.Operation = from.Operation;
  to.Name = from.Name;
  to.Cropped = from.Cropped;
  to.IsMask = from.IsMask;
  to.Width = from.Width;
  to.Height = from.Height;
  to.ResampleFilter = from.ResampleFilter;
  to.UseResampleFilter = from.UseResampleFilter;
}

void CopyLayer(TIELayer& to, const TIEPSDLayer& from) {
  // A record without a bitmap leaves the layer's own pixels alone and still sets its fields.
  if (from.Bitmap) to.Bitmap->Assign(from.Bitmap.get());
  CopyLayerFields(to, from);
}

void StoreLayers(TVovidErIO* io, std::vector<TIEPSDLayer>& layers, bool replace, int32_t width, int32_t height) {
  TVovidErView* view = LayerViewOf(io);
  if (!view || layers.empty()) return;
  view->LockUpdate();
  // With replace, layer 0 is reused. Three records starting at the origin then fill layer 0 and
  // two new layers; if the first starts at (10, 5), layer 0 becomes the background and all three
  // get new layers.
  int32_t dest = replace ? 0 : view->AddLayer();
  if (layers.front().PosX != 0 || layers.front().PosY != 0) {
    // The first layer does not cover the picture's origin: a locked,
    // transparent background of the picture's size lies below it.
    TIELayer* background = view->GetLayer(dest);
    background->SetDefaults();
    background->Locked = true;
    if (background->Bitmap->Allocate(std::max(width, 1), std::max(height, 1), ie24RGB)) {
      background->Bitmap->Fill(0);
      background->Bitmap->GetAlphaChannel()->Fill(0);
      background->Bitmap->GetAlphaChannel()->SetFullyOpaque(false);
    }
    dest = view->AddLayer();
  }
  for (size_t i = 0; i < layers.size(); ++i) {
    if (i > 0) dest = view->AddLayer();
    CopyLayer(*view->GetLayer(dest), layers[i]);
  }
  // The lock is dropped without an Update, so the new layers are not laid out here.
  view->UnlockUpdateNoRefresh();
}

void TakeLayers(TVovidErIO* io, std::vector<TIEPSDLayer>& layers, TIEBitmap& flat) {
  TVovidErView* view = LayerViewOf(io);
  if (!view) return;
  for (int32_t i = 0; i < view->GetLayerCount(); ++i) {
    TIELayer* layer = view->GetLayer(i);
    TIEPSDLayer record;
    // The writer only reads the layer's bitmap, within this call.
    record.Bitmap = std::shared_ptr<TIEBitmap>(layer->Bitmap, [](TIEBitmap*) {});
    CopyLayerFields(record, *layer);
    // Records are appended from the bottom layer up; whatever the list already held stays in
    // front.
    layers.push_back(std::move(record));
  }
  view->RenderLayersToBitmap(flat);
  // The flattened picture takes the pixel format of layer 0.
  TIELayer* first = view->GetLayer(0);
  if (first && first->Bitmap && !flat.IsEmpty()) flat.SetPixelFormat(first->Bitmap->GetPixelFormat());
}

}  // namespace

void IEInstallViewIOHooks() {
  IEIOViewHooks.HasLayerView = &HasLayerView;
  IEIOViewHooks.RemoveAllLayers = &RemoveAllLayers;
  IEIOViewHooks.StoreLayers = &StoreLayers;
  IEIOViewHooks.TakeLayers = &TakeLayers;
}

void IERemoveViewIOHooks() { IEIOViewHooks = {}; }
