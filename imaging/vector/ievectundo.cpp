// Snapshots of all objects taken before a change: in the view's own list
// (separated mode) or on the processing component's undo list as ieuObject
// entries (shared mode).
#include "imaging/processing/voviderproccomp.h"
#include "imaging/vector/ievect.h"
#include "platform/classes/streams.h"

void TVovidErVect::BeginObjUndo() {
  undoSaved_ = objAutoUndo_;
  if (!undoSaved_) return;
  if (objUndoMode_ == ieumSeparated)
    SaveObjUndo();
  else
    GetProc()->SaveUndo(ieuObject);
}

void TVovidErVect::SaveObjUndo() {
  if (objUndoLimit_ <= 0) return;
  auto snapshot = std::make_unique<TMemoryStream>();
  SaveObjectsToStream(*snapshot);
  while (!undoList_.empty() && int32_t(undoList_.size()) >= objUndoLimit_) undoList_.erase(undoList_.begin());
  undoList_.push_back(std::move(snapshot));
  if (OnSaveUndo()) OnSaveUndo()(this, ieuObject);
}

void TVovidErVect::DropLastObjUndo() {
  if (!undoList_.empty()) undoList_.pop_back();
}

void TVovidErVect::ClearObjUndo() { undoList_.clear(); }

TMemoryStream* TVovidErVect::ObjUndoAt(int32_t index) {
  if (index < 0 || index >= int32_t(undoList_.size())) return nullptr;
  return undoList_[size_t(index)].get();
}

void TVovidErVect::EndObjUndoInteraction() {
  if (changed_ || !objAutoUndo_ || !undoSaved_) return;
  if (objUndoMode_ == ieumSeparated) {
    DropLastObjUndo();
    return;
  }
  TVovidErProc* proc = GetProc();
  const int32_t count = proc->UndoCount();
  // Positions count from the newest entry, sources from the oldest.
  for (int32_t position = 0; position < count; ++position)
    if (proc->GetUndoSource(count - 1 - position) == ieuObject) {
      proc->DropUndoAt(position);
      break;
    }
}
