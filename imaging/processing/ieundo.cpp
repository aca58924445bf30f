// The processing component's undo and redo stacks.
#include <algorithm>

#include "imaging/processing/voviderproccomp.h"
#include "platform/classes/streams.h"

// ---------------------------------------------------------------- the stacks

int32_t TVovidErProc::TUndoStack::IndexOf(int32_t position) const {
  // With three entries, position 0 gives index 2 (the newest) and position 2 gives index 0; -1 and
  // 3 both give -1.
  const int32_t count = int32_t(Entries.size());
  return position >= 0 && position < count ? count - 1 - position : -1;
}

// An empty result can mean a position outside the stack or an entry saved without a caption.
std::string TVovidErProc::TUndoStack::Caption(int32_t position) const {
  const int32_t i = IndexOf(position);
  return i >= 0 ? Captions[size_t(i)] : std::string();
}

// Erases the same index from all three lists, because an entry, its source and its caption belong
// together only by index. A position outside the stack changes nothing, so dropping from an empty
// stack is allowed.
void TVovidErProc::TUndoStack::DropAt(int32_t position) {
  const int32_t i = IndexOf(position);
  if (i < 0) return;
  Entries.erase(Entries.begin() + i);
  Sources.erase(Sources.begin() + i);
  Captions.erase(Captions.begin() + i);
}

void TVovidErProc::TUndoStack::Clear() {
  Entries.clear();
  Sources.clear();
  Captions.clear();
}

// With limit 3 and three entries, position 2 is index 0, so the oldest goes and the new entry
// makes three again. A limit of 0 would empty the stack and still append; SaveTo returns before
// that can happen. The empty caption keeps the lists equally long until CaptionNewSave fills it
// in.
void TVovidErProc::TUndoStack::Push(std::unique_ptr<TUndoEntry> entry, TIEUndoSource source, int32_t limit) {
  while (!Entries.empty() && int32_t(Entries.size()) >= limit) DropAt(int32_t(Entries.size()) - 1);
  Entries.push_back(std::move(entry));
  Sources.push_back(source);
  Captions.emplace_back();
}

TIEUndoSource TVovidErProc::GetUndoSource(int32_t index) const {
  return index >= 0 && index < int32_t(undo_.Sources.size()) ? undo_.Sources[size_t(index)] : ieuUnknown;
}

// The stack's entry keeps ownership: the pointer is good only until that entry is dropped, trimmed
// or cleared.
TIEBitmap* TVovidErProc::UndoImageAt(int32_t position) const {
  const int32_t i = undo_.IndexOf(position);
  return i >= 0 ? undo_.Entries[size_t(i)]->Image.get() : nullptr;
}

// ---------------------------------------------------------------- saving

std::unique_ptr<TVovidErProc::TUndoEntry> TVovidErProc::MakeEntry(TIEUndoSource source) {
  TIEProcView* view = LayerView();
  auto entry = std::make_unique<TUndoEntry>();
  switch (source) {
    case ieuImage: {
      if (target_->GetWidth() < 2 || target_->GetHeight() < 2) return nullptr;
      entry->Image = std::make_unique<TIEBitmap>();
      // Threshold 0 sends a file-stored copy to its file at any size; a
      // copy asked for in memory keeps the default threshold.
      if (undoLocation_ == ieFile) entry->Image->SetMemoryThreshold(0);
      entry->Image->SetLocation(undoLocation_);
      entry->Image->Assign(target_);
      // The layer index lets RestoreFrom put the image back into its own layer even when another
      // one is current by then; -1 sends it to the working bitmap.
      entry->LayerIndex = view ? view->CurrentLayerIndex() : -1;
      return entry;
    }
    case ieuSelection: {
      if (!view) return nullptr;
      auto stream = std::make_unique<TMemoryStream>();
      view->SaveSelectionToStream(*stream);
      entry->Stream = std::move(stream);
      return entry;
    }
    case ieuLayer:
    case ieuFullLayer: {
      if (!view) return nullptr;
      auto stream = std::make_unique<TMemoryStream>();
      const int32_t current = view->CurrentLayerIndex();
      // Writes the records of all layers back to back, the form RestoreLayerRecords walks through.
      // Only ieuFullLayer asks for an image, and only for the current layer.
      for (int32_t i = 0; i < view->GetLayerCount(); ++i)
        view->ProcSaveLayerRecord(i, *stream, source == ieuFullLayer && i == current);
      entry->Stream = std::move(stream);
      return entry;
    }
    case ieuObjectsAndLayers: {
      // A vector view saves its layers and objects, a plain view its layers.
      if (!view) return nullptr;
      auto stream = std::make_unique<TMemoryStream>();
      if (view->ProcHasObjects())
        view->ProcSaveAll(*stream);
      else
        view->SaveLayersToStream(*stream, -2);
      entry->Stream = std::move(stream);
      return entry;
    }
    case ieuObject: {
      if (!view || !view->ProcHasObjects()) return nullptr;
      auto stream = std::make_unique<TMemoryStream>();
      view->ProcSaveObjects(*stream);
      entry->Stream = std::move(stream);
      return entry;
    }
    default: return nullptr;
  }
}

// A limit of 0 suppresses the event as well as the entry. For an image, PrepareBitmap(0) must come
// first because MakeEntry uses target_ unchecked; 0 allows any format, so saving never converts
// the bitmap.
void TVovidErProc::SaveTo(TUndoStack& stack, TIEUndoSource source, bool fireEvent) {
  if (undoLimit_ <= 0) return;
  if (source == ieuImage && !PrepareBitmap(0)) return;
  // The event also tells of a save that found nothing to keep.
  if (std::unique_ptr<TUndoEntry> entry = MakeEntry(source)) stack.Push(std::move(entry), source, undoLimit_);
  if (fireEvent && OnSaveUndo) OnSaveUndo(this, source);
}

void TVovidErProc::SaveUndo(TIEUndoSource source) { SaveTo(undo_, source, true); }

void TVovidErProc::SaveRedo(TIEUndoSource source) { SaveTo(redo_, source, false); }

// Applies to every source, so a captioned save of a selection or of layers is skipped too when the
// image is below 2 x 2.
bool TVovidErProc::CanCaption() { return PrepareBitmap(0) && target_->GetWidth() >= 2 && target_->GetHeight() >= 2; }

namespace {

// The address serves only to tell entries apart and is never followed. The stack's size would not
// do: at the limit, a push leaves it unchanged.
const void* Newest(const TVovidErProc::TUndoStack& stack) {
  return stack.Entries.empty() ? nullptr : stack.Entries.back().get();
}

// A save that made no entry leaves the newest entry's caption alone.
void CaptionNewSave(TVovidErProc::TUndoStack& stack, const void* before, const std::string& caption) {
  // The comparison holds even at limit 1, where the push frees the old entry: MakeEntry allocates
  // the new one while the old still exists, so the two addresses differ.
  if (Newest(stack) != before) stack.Captions.back() = caption;
}

}  // namespace

void TVovidErProc::SaveUndoCaptioned(const std::string& caption, TIEUndoSource source) {
  if (!CanCaption()) return;
  const void* before = Newest(undo_);
  SaveUndo(source);
  CaptionNewSave(undo_, before, caption);
}

void TVovidErProc::SaveRedoCaptioned(const std::string& caption, TIEUndoSource source) {
  if (!CanCaption()) return;
  const void* before = Newest(redo_);
  SaveRedo(source);
  CaptionNewSave(redo_, before, caption);
}

// ---------------------------------------------------------------- restoring

namespace {

// These 20 bytes count towards the record's length, so a record's start plus its length is the
// start of the next.
constexpr int64_t kLayerRecordHead = 4 + 16;  // the record's length, then the GUID

// Assembles the value byte by byte, so neither the machine's byte order nor the alignment of p
// matters: 2C 01 00 00 gives 300.
int32_t ReadLE32(const uint8_t* p) {
  return int32_t(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
}

}  // namespace

// Finds each record's layer by GUID, not by index, so layers that were reordered since the save
// still get their own data. A record whose layer no longer exists is skipped, and layers without a
// record stay as they are.
void TVovidErProc::RestoreLayerRecords(TIEProcView& view, TStream& stream) {
  stream.SetPosition(0);
  const int64_t size = stream.Size();
  while (stream.Position() < size) {
    const int64_t start = stream.Position();
    uint8_t head[kLayerRecordHead];
    if (size - start < kLayerRecordHead) break;
    stream.ReadBuffer(head, sizeof head);
    // A length with its top bit set comes out negative and is caught by the lower bound below.
    const int64_t length = ReadLE32(head);
    // A length that cannot be a record, or runs past the stream, ends the
    // restore: nothing after it can be found.
    if (length < kLayerRecordHead || length > size - start) break;
    std::array<uint8_t, 16> guid;
    std::copy(head + 4, head + kLayerRecordHead, guid.begin());
    for (int32_t i = 0; i < view.GetLayerCount(); ++i) {
      if (view.ProcLayerGUID(i) != guid) continue;
      // Back to the record's start, since the layer's reader expects the length and GUID that were
      // just read.
      stream.SetPosition(start);
      view.ProcLoadLayerRecord(i, stream);
      break;
    }
    // Also past a record its layer could not read.
    stream.SetPosition(start + length);
  }
  view.ProcUpdateView();
}

// Leaves the restored entry on the stack, so a second call restores the same state; dropping it is
// a separate call.
void TVovidErProc::RestoreFrom(TUndoStack& stack, int32_t position, bool addRedo) {
  if (!PrepareBitmap(0)) return;
  const int32_t index = stack.IndexOf(position);
  if (index < 0) return;
  TUndoEntry& entry = *stack.Entries[size_t(index)];
  const TIEUndoSource source = stack.Sources[size_t(index)];
  // Must run before anything is restored, as it records the present state under the same source.
  // The reference to the entry stays valid because this pushes onto the redo stack, and RedoAt,
  // which restores from that stack, passes false.
  if (addRedo) SaveRedo(source);
  TIEProcView* view = LayerView();
  switch (source) {
    case ieuImage: {
      TIEBitmap* target = target_;
      // The layer count may have shrunk since the save: index 4 with three layers left becomes 2.
      if (view && entry.LayerIndex >= 0 && view->GetLayerCount() > 0)
        target = view->ProcLayerBitmap(std::clamp(entry.LayerIndex, 0, view->GetLayerCount() - 1));
      if (target) target->Assign(entry.Image.get());
      Update();
      break;
    }
    case ieuSelection:
      // Rewinds on each restore, since saving or an earlier restore leaves the stream at another
      // position.
      entry.Stream->SetPosition(0);
      if (view) view->LoadSelectionFromStream(*entry.Stream, 1);
      break;
    case ieuLayer:
    case ieuFullLayer:
      if (view) RestoreLayerRecords(*view, *entry.Stream);
      break;
    case ieuObjectsAndLayers:
      entry.Stream->SetPosition(0);
      // Repeats the test MakeEntry used to choose between the two stream forms.
      if (view && view->ProcHasObjects())
        view->ProcLoadAll(*entry.Stream);
      else if (view)
        view->LoadLayersFromStream(*entry.Stream);
      break;
    case ieuObject:
      entry.Stream->SetPosition(0);
      if (view && view->ProcHasObjects()) view->ProcLoadObjects(*entry.Stream);
      break;
    default: break;
  }
}

void TVovidErProc::UndoAt(int32_t position, bool addRedo) { RestoreFrom(undo_, position, addRedo); }

void TVovidErProc::RedoAt(int32_t position) { RestoreFrom(redo_, position, false); }
