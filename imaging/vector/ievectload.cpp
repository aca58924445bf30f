/*
 * Reads vector files and streams for the I/O component, which reaches these functions through the
 * IEIOVectorLoads slot. LoadFile reads into the attached view when that view can take the content;
 * otherwise it reads into a temporary vector view, renders it, and hands the picture to the
 * component's own bitmap. LoadStream has no such fallback and returns false when no suitable view
 * is attached. Both turn an exception into a failed load and record the file type in the
 * parameters whether or not the load worked.
 */
#include "imaging/vector/ievectload.h"

#include <memory>

#include "imaging/io/ievectorloads.h"
#include "imaging/io/ieregistry.h"
#include "imaging/io/vovideriocomp.h"
#include "imaging/processing/voviderproccomp.h"
#include "imaging/vector/ievect.h"

namespace {

// The image of a view loaded with objects: white, transparent, as large as
// the objects reach.
void SizeToObjects(TVovidErVect& view) {
  // The bounds start at 0,0, so Right and Bottom serve as width and height. With no objects both
  // are 0, hence the size test before the alpha channel is touched.
  const TRect bounds = view.GetObjectsBounds();
  TVovidErProc* proc = view.GetProc();
  proc->ImageResize(bounds.Right, bounds.Bottom);
  proc->Fill(0xFFFFFF);
  if (TIEBitmap* image = view.CurrentBitmap(); image && image->GetWidth() > 0 && image->GetHeight() > 0)
    image->GetAlphaChannel()->Fill(0);
}

bool LoadIntoVectorView(TVovidErVect& view, const std::string& fileName, int32_t fileType) {
  switch (fileType) {
    case ioIEV:
      if (!view.LoadObjectsFromFile(fileName)) return false;
      SizeToObjects(view);
      return true;
    case ioLYR:
      return view.LoadLayersFromFile(fileName);
    default:
      return view.LoadAllFromFile(fileName);
  }
}

TIEVectorLoad LoadFile(TVovidErIO& io, const std::string& fileName, int32_t fileType) {
  TIEView* attached = io.AttachedVovidEr();
  auto* vect = dynamic_cast<TVovidErVect*>(attached);
  auto* layered = dynamic_cast<TVovidErView*>(attached);
  bool ok = false;
  bool temporary = false;
  try {
    if (vect && fileType != ioLYR) {
      ok = LoadIntoVectorView(*vect, fileName, fileType);
    } else if (layered && fileType == ioLYR) {
      ok = layered->LoadLayersFromFile(fileName);
    } else {
      // Temporary tells the caller that the objects or layers themselves were not kept in an
      // attached view, just their picture.
      temporary = true;
      auto view = std::make_unique<TVovidErVect>(nullptr);
      view->SetLegacyBitmap(false);
      ok = LoadIntoVectorView(*view, fileName, fileType);
      if (ok && fileType != ioIEV) {
        // The objects go in once, below, not also with the flattened layers.
        view->SkipObjectsInRender = true;
        view->FlattenLayers();
        view->SkipObjectsInRender = false;
      }
      // An ioIEV load has already sized the canvas to its objects; after the other types the
      // objects are drawn over the flattened layers. An ioLYR load skips this step.
      if (ok && fileType != ioLYR) view->DrawObjectsIntoImage();
      if (ok && io.IEBitmap()) {
        io.IEBitmap()->Assign(view->CurrentBitmap());
        io.UpdateTarget();
      }
    }
  } catch (...) {
    ok = false;
  }
  io.Params().FileType = fileType;
  return {.Loaded = ok, .Temporary = temporary};
}

bool LoadStream(TVovidErIO& io, TStream& stream, int32_t fileType) {
  TIEView* attached = io.AttachedVovidEr();
  auto* vect = dynamic_cast<TVovidErVect*>(attached);
  auto* layered = dynamic_cast<TVovidErView*>(attached);
  bool ok = false;
  try {
    if (fileType == ioLYR && layered)
      ok = layered->LoadLayersFromStream(stream);
    else if (fileType == ioIEV && vect)
      ok = vect->LoadObjectsFromStream(stream);
    else if (fileType == ioALL && vect)
      ok = vect->LoadAllFromStream(stream);
  } catch (...) {
    ok = false;
  }
  io.Params().FileType = fileType;
  return ok;
}

}  // namespace

void IEInstallVectorLoads() {
  IEIOVectorLoads.LoadFile = &LoadFile;
  IEIOVectorLoads.LoadStream = &LoadStream;
}

// A default-constructed slot replaces both pointers at once.
void IERemoveVectorLoads() { IEIOVectorLoads = TIEIOVectorLoads{}; }
