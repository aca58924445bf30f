// The object store: the record array and the object list, the selection,
// the shared-bitmap table, copies and bounds.
#include <algorithm>
#include <climits>

#include "imaging/core/iebits.h"
#include "imaging/core/ieprocutils.h"
#include "imaging/processing/iefillrect.h"
#include "imaging/vector/ievect.h"
#include "platform/gdi/icon.h"
#include "platform/vcl/graphics.h"

namespace {

// Kinds whose two points are end points, not corners: never reordered.
bool KeepsPointOrder(uint8_t kind) {
  return kind == ieskLine || kind == ieskRuler || kind == ieskPolyline || kind == ieskLabelLine;
}

bool CarriesText(uint8_t kind) { return kind == ieskText || kind == ieskLabelLine || kind == ieskExtension; }

constexpr int32_t kGrowStep = 512;
constexpr int32_t kGrowRoom = 522;

}  // namespace

// ---------------------------------------------------------------- handles

TIEVObjectRecord* TVovidErVect::LiveRecord(int32_t hobj) {
  // A handle is an index into records_. A removed object keeps its slot with live_ set to false,
  // so the handles of the others stay valid and a freed handle is not given out again until
  // everything is removed.
  if (hobj < 0 || hobj >= int32_t(records_.size()) || !live_[size_t(hobj)]) return nullptr;
  return &records_[size_t(hobj)];
}

bool TVovidErVect::IsValidHandle(int32_t hobj) const {
  if (hobj == IEV_TEMPLATE) return true;
  // The last object means the last slot of the array, not the last live one: once that object is
  // removed, this handle is invalid even if earlier objects remain.
  if (hobj == IEV_LAST_OBJECT) return !records_.empty() && live_.back();
  return hobj >= 0 && hobj < int32_t(records_.size()) && live_[size_t(hobj)];
}

TIEVObjectRecord* TVovidErVect::GetObjectRecord(int32_t hobj) {
  if (hobj == IEV_TEMPLATE) return &template_;
  if (hobj == IEV_LAST_OBJECT) return records_.empty() ? nullptr : LiveRecord(int32_t(records_.size()) - 1);
  return LiveRecord(hobj);
}

// For callers that cannot go on without a record. The reference points into records_ or to the
// template, so it must not be kept across an addition that may move the array.
TIEVObjectRecord& TVovidErVect::CheckedRecord(int32_t hobj) {
  TIEVObjectRecord* r = GetObjectRecord(hobj);
  if (!r) throw EIEVectError("No vector object with handle " + std::to_string(hobj));
  return *r;
}

int32_t TVovidErVect::GetObjectAt(int32_t index) const {
  if (index < 0 || index >= int32_t(objList_.size())) throw EIEVectError("Object index out of range");
  return objList_[size_t(index)];
}

// The position in objList_ is the drawing order, with the front at the end; -1 means the handle is
// not in the list.
int32_t TVovidErVect::ObjectDrawingIndex(int32_t hobj) const {
  auto it = std::find(objList_.begin(), objList_.end(), hobj);
  return it == objList_.end() ? -1 : int32_t(it - objList_.begin());
}

// The room grows only when the count reaches a multiple of 512 (0 included),
// and then to count + 522.
void TVovidErVect::Grow(std::vector<int32_t>& list, int32_t& capacity) {
  // An empty list gets room for 522, and at 512 entries the room becomes 1034. Each step thus
  // covers the pushes up to the next multiple.
  const int32_t count = int32_t(list.size());
  if (count % kGrowStep == 0) {
    capacity = count + kGrowRoom;
    list.reserve(size_t(capacity));
  }
}

// ---------------------------------------------------------------- adding and removing

int32_t TVovidErVect::AddObjectCopy(const TIEVObjectRecord& src) {
  if (!records_.empty() && &src >= records_.data() && &src < records_.data() + records_.size()) {
    // The array may move while it grows: copy from a record of our own.
    TIEVObjectRecord own = src;
    if (src.Extension.Ptr) own.Extension.Ptr = src.Extension.Ptr->Clone();
    // The local record lies outside the array, so the second call passes this test and does the
    // real work.
    return AddObjectCopy(own);
  }
  Grow(objList_, listCapacity_);
  if (int32_t(records_.size()) % kGrowStep == 0) {
    recordCapacity_ = int32_t(records_.size()) + kGrowRoom;
    records_.reserve(size_t(recordCapacity_));
  }
  // The new handle is the index the record is about to take, so records_ and live_ must grow
  // together.
  const int32_t h = int32_t(records_.size());
  // The plain fields come with the copy; the owned ones are set below kind by kind.
  records_.push_back(src);
  live_.push_back(true);
  objList_.push_back(h);
  TIEVObjectRecord& r = records_.back();
  const uint8_t kind = src.Kind;
  // The copied index must be cleared before SetObjBitmapIndex runs. That method first releases the
  // index it finds, and would take away a use this object never counted.
  r.BitmapIndex = -1;
  r.Text.reset();
  r.LogFont.reset();
  r.CharFormats.reset();
  r.FormatRuns.clear();
  r.PathPoints.clear();
  r.ClientPoints.clear();
  r.UserData.clear();
  r.Shadow = src.Shadow;
  r.Extension.Ptr.reset();
  if (kind == ieskExtension && src.Extension.Ptr) {
    // An extension object is cloned, then tied to this view, the new record and the new handle
    // instead of the source's.
    r.Extension.Ptr = src.Extension.Ptr->Clone();
    if (r.Extension.Ptr) {
      r.Extension.Ptr->Owner = this;
      r.Extension.Ptr->Record = &r;
      r.Extension.Ptr->SetHandle(h);
    }
  }
  // The index is looked up in this view's own table. A record from another view must therefore
  // come without one, as CopyObjectTo arranges.
  if (kind == ieskBitmap || (kind == ieskMemo && src.MemoHasBitmap)) SetObjBitmapIndex(h, src.BitmapIndex);
  TIEVObjectRecord& n = records_[size_t(h)];
  if (CarriesText(kind)) {
    // These kinds end up with a text value in every case, empty if the source had none; bitmaps
    // and memos may stay without one.
    n.Text = src.Text.value_or(std::string());
    n.LogFont = src.LogFont;
    n.PathPoints = src.PathPoints;
  } else if (kind == ieskBitmap) {
    // A bitmap keeps the text it was given (it is stored, not drawn).
    n.Text = src.Text;
  } else if (kind == ieskMemo) {
    n.Text = src.Text;
    n.LogFont = src.LogFont;
    // Format runs are copied together with the character formats and are left empty without them.
    if (src.CharFormats) {
      n.CharFormats = src.CharFormats;
      n.FormatRuns = src.FormatRuns;
    }
  } else if (kind == ieskRuler || kind == ieskAngle) {
    n.LogFont = src.LogFont;
  }
  n.Name = src.Name.value_or(std::string());
  if (!KeepsPointOrder(kind)) OrderCorners(n.X1, n.Y1, n.X2, n.Y2);
  if (kind == ieskPolyline) {
    n.Points = src.Points;
    // Only polylines keep points; their capacity starts out equal to the count, with no spare
    // room.
    n.PointCapacity = n.PointCount();
    n.PointsBox = src.PointsBox;
  } else {
    n.Points.clear();
    n.PointCapacity = 0;
    n.PointsBox = TRect{};
  }
  return h;
}

// The template is the prototype: its settings, and its picture where its kind uses one, go into
// the new object.
int32_t TVovidErVect::AddNewObject() { return AddObjectCopy(template_); }

// Gives up what the record owns but leaves the record in its slot; marking it dead and taking it
// out of the lists is up to the caller. The bitmap use is released before the index is lost, since
// other objects may still count on the same picture.
void TVovidErVect::FreeObjectData(TIEVObjectRecord& r) {
  ReleaseSharedBitmap(r.BitmapIndex);
  r.BitmapIndex = -1;
  r.Name.reset();
  r.LogFont.reset();
  r.Text.reset();
  r.CharFormats.reset();
  r.FormatRuns.clear();
  r.PathPoints.clear();
  r.Points.clear();
  r.PointCapacity = 0;
  r.ClientPoints.clear();
  r.Extension.Ptr.reset();
  r.UserData.clear();
}

void TVovidErVect::RemoveObject(int32_t hobj) {
  // The symbolic handle becomes a real one first, because the lists below hold real handles. On an
  // empty store it becomes -1, which LiveRecord rejects, so the call throws before anything has
  // changed.
  if (hobj == IEV_LAST_OBJECT) hobj = int32_t(records_.size()) - 1;
  TIEVObjectRecord* r = LiveRecord(hobj);
  if (!r) throw EIEVectError("No vector object with handle " + std::to_string(hobj));
  ForgetObject(hobj);
  FreeObjectData(*r);
  live_[size_t(hobj)] = false;
  objList_.erase(std::find(objList_.begin(), objList_.end(), hobj));
  auto s = std::find(selection_.begin(), selection_.end(), hobj);
  if (s != selection_.end()) {
    selection_.erase(s);
    selection_.shrink_to_fit();
    // The selection event fires only if the object was selected, and by then it is gone from both
    // lists.
    if (OnSelectObject) OnSelectObject(this);
  }
  DoVectorialChanged();
  Update();
}

// Empties the store without events or repainting. Clearing records_ and live_ makes handles start
// at 0 again, so handles held from before must not be used.
void TVovidErVect::RemoveAllObjectsInner() {
  for (int32_t h : objList_) FreeObjectData(records_[size_t(h)]);
  objList_.clear();
  objList_.shrink_to_fit();
  listCapacity_ = 0;
  records_.clear();
  records_.shrink_to_fit();
  live_.clear();
  recordCapacity_ = 0;
  selection_.clear();
  selection_.shrink_to_fit();
  // The template keeps its picture: take it out, free the table, give it back.
  std::unique_ptr<TIEBitmap> kept;
  // The picture has to leave the table before the table is cleared. SetObjBitmap then stores a
  // copy in the empty table, which gives the template index 0 with a single use.
  if (template_.BitmapIndex >= 0 && template_.BitmapIndex < int32_t(shared_.size()))
    kept = std::move(shared_[size_t(template_.BitmapIndex)].Bitmap);
  shared_.clear();
  template_.BitmapIndex = -1;
  if (kept) SetObjBitmap(IEV_TEMPLATE, kept.get());
}

void TVovidErVect::RemoveAllObjects() {
  CancelInteraction();
  // The undo step has to be taken while the objects are still there.
  if (objAutoUndo_) BeginObjUndo();
  RemoveAllObjectsInner();
  DoVectorialChanged();
  Update();
}

void TVovidErVect::BringObjectToFront(int32_t hobj) {
  const int32_t i = ObjectDrawingIndex(hobj);
  if (i < 0) throw EIEVectError("No vector object with handle " + std::to_string(hobj));
  objList_.erase(objList_.begin() + i);
  // The end of the list is the front. The handle stays the same; just its place in the drawing
  // order changes.
  objList_.push_back(hobj);
  Update();
}

void TVovidErVect::SendObjectToBack(int32_t hobj) {
  const int32_t i = ObjectDrawingIndex(hobj);
  if (i < 0) throw EIEVectError("No vector object with handle " + std::to_string(hobj));
  objList_.erase(objList_.begin() + i);
  // The start of the list is the back, so the other objects move up one place.
  objList_.insert(objList_.begin(), hobj);
  Update();
}

// ---------------------------------------------------------------- selection

void TVovidErVect::AddToSelection(int32_t hobj) {
  if (hobj == IEV_LAST_OBJECT) hobj = int32_t(records_.size()) - 1;
  TIEVObjectRecord* r = LiveRecord(hobj);
  // Dead handles, objects without the selectable flag and objects already selected are ignored
  // without an error, so the selection holds no duplicates. Entries stay in the order they were
  // selected.
  if (!r || (r->Flags & ievfSelectable) == 0 || IsSelected(hobj)) return;
  selection_.push_back(hobj);
  selection_.shrink_to_fit();
}

void TVovidErVect::SelectObject(int32_t hobj) {
  AddToSelection(hobj);
  // The event fires even when AddToSelection refused the object.
  if (OnSelectObject) OnSelectObject(this);
}

bool TVovidErVect::IsSelected(int32_t hobj) const {
  return std::find(selection_.begin(), selection_.end(), hobj) != selection_.end();
}

void TVovidErVect::Deselect(int32_t hobj) {
  auto it = std::find(selection_.begin(), selection_.end(), hobj);
  if (it != selection_.end()) {
    selection_.erase(it);
    selection_.shrink_to_fit();
  }
  // The event fires whether or not the object was in the selection.
  if (OnSelectObject) OnSelectObject(this);
}

void TVovidErVect::ClearSelection() {
  selection_.clear();
  selection_.shrink_to_fit();
  if (OnSelectObject) OnSelectObject(this);
}

void TVovidErVect::ClearSelectionAndUpdate() {
  // Selection changes alone do not repaint; this variant does.
  ClearSelection();
  Update();
}

int32_t TVovidErVect::SelectedObject(int32_t index) const {
  if (index < 0 || index >= int32_t(selection_.size())) throw EIEVectError("Selection index out of range");
  return selection_[size_t(index)];
}

// ---------------------------------------------------------------- shared bitmaps

int32_t TVovidErVect::NewSharedEntry(std::unique_ptr<TIEBitmap> bitmap) {
  // A freed slot is reused before the table grows. Entries are not moved here, since records refer
  // to them by index. The new entry starts with one use, which belongs to the caller.
  for (size_t i = 0; i < shared_.size(); ++i)
    if (!shared_[i].Bitmap) {
      shared_[i] = TSharedBitmap{std::move(bitmap), 1};
      return int32_t(i);
    }
  shared_.push_back(TSharedBitmap{std::move(bitmap), 1});
  return int32_t(shared_.size()) - 1;
}

void TVovidErVect::ReleaseSharedBitmap(int32_t index) {
  if (index < 0 || index >= int32_t(shared_.size())) return;
  TSharedBitmap& e = shared_[size_t(index)];
  // The last use frees the picture but leaves the slot empty, so the indexes of later entries
  // still hold. An index outside the table, such as the -1 of an object without a picture, does
  // nothing.
  if (e.Count <= 1) {
    e.Bitmap.reset();
    e.Count = 0;
  } else {
    --e.Count;
  }
}

TIEBitmap* TVovidErVect::GetSharedBitmap(int32_t index) {
  // Null stands for an index outside the table as well as for an emptied slot.
  if (index < 0 || index >= int32_t(shared_.size())) return nullptr;
  return shared_[size_t(index)].Bitmap.get();
}

int32_t TVovidErVect::SharedBitmapUseCount(int32_t index) const {
  if (index < 0 || index >= int32_t(shared_.size())) return 0;
  return shared_[size_t(index)].Count;
}

// The caller keeps its bitmap: the object gets either one more use of an entry with the same
// content or a new entry with a copy. Passing null just takes the object's picture away.
void TVovidErVect::SetObjBitmap(int32_t hobj, TIEBitmap* bitmap) {
  TIEVObjectRecord& r = CheckedRecord(hobj);
  ReleaseSharedBitmap(r.BitmapIndex);
  r.BitmapIndex = -1;
  if (!bitmap) return;
  if (shareBitmaps_)
    for (int32_t i = int32_t(shared_.size()) - 1; i >= 0; --i) {
      TSharedBitmap& e = shared_[size_t(i)];
      if (e.Bitmap && SameBitmapContent(*e.Bitmap, *bitmap)) {
        ++e.Count;
        r.BitmapIndex = i;
        return;
      }
    }
  auto copy = std::make_unique<TIEBitmap>();
  copy->Assign(bitmap);
  r.BitmapIndex = NewSharedEntry(std::move(copy));
}

void TVovidErVect::SetObjBitmapIndex(int32_t hobj, int32_t index) {
  TIEVObjectRecord& r = CheckedRecord(hobj);
  ReleaseSharedBitmap(r.BitmapIndex);
  r.BitmapIndex = -1;
  // A negative index means no picture and is stored as given.
  if (index < 0) {
    r.BitmapIndex = index;
    return;
  }
  // An index that names no picture (a stream's, say) leaves the object without one.
  TIEBitmap* source = GetSharedBitmap(index);
  if (!source) return;
  // With sharing on, the object becomes another user of the same entry: a count of 1 becomes 2.
  // With sharing off it gets a copy in an entry of its own, with a count of 1.
  if (shareBitmaps_) {
    ++shared_[size_t(index)].Count;
    r.BitmapIndex = index;
    return;
  }
  auto copy = std::make_unique<TIEBitmap>();
  copy->Assign(source);
  r.BitmapIndex = NewSharedEntry(std::move(copy));
}

void TVovidErVect::SetObjBitmapFromIcon(int32_t hobj, win::HICON icon, int32_t width, int32_t height) {
  // An invalid handle throws here, before any drawing is done.
  CheckedRecord(hobj);
  TBitmap platform;
  platform.SetPixelFormat(pf24bit);
  platform.SetSize(width, height);
  if (icon) win::DrawIconEx(platform.Canvas()->Handle(), 0, 0, icon, width, height, 0, nullptr, win::DI_NORMAL);
  TIEBitmap bitmap;
  bitmap.Assign(&platform);
  SetObjBitmap(hobj, &bitmap);
  // The template is not on screen, so changing it needs no repaint.
  if (hobj != IEV_TEMPLATE) Update();
}

// Removes the empty slots and renumbers the objects to match. With pictures in slots 0 and 2 and
// slot 1 empty, the new numbers are 0, -1 and 1, so an object with index 2 gets 1. Indexes
// obtained before this call no longer hold.
void TVovidErVect::PackSharedBitmaps() {
  std::vector<int32_t> number(shared_.size(), -1);
  std::vector<TSharedBitmap> packed;
  for (size_t i = 0; i < shared_.size(); ++i)
    if (shared_[i].Bitmap) {
      number[i] = int32_t(packed.size());
      packed.push_back(std::move(shared_[i]));
    }
  shared_ = std::move(packed);
  auto renumber = [&](TIEVObjectRecord& r) {
    if (r.BitmapIndex >= 0 && r.BitmapIndex < int32_t(number.size())) r.BitmapIndex = number[size_t(r.BitmapIndex)];
  };
  // The template and the listed objects are renumbered; removed records already hold -1 and need
  // nothing.
  renumber(template_);
  for (int32_t h : objList_) renumber(records_[size_t(h)]);
}

// ---------------------------------------------------------------- fonts and user data

void TVovidErVect::SetObjFont(int32_t hobj, TFont* font) {
  TIEVObjectRecord& r = CheckedRecord(hobj);
  // A null font leaves the object's font and colour as they were.
  if (!font) return;
  win::LOGFONT lf;
  win::GetObject(font->Handle(), sizeof lf, &lf);
  TIEVLogFont f;
  // The font is stored as bytes: five 32-bit values, low byte first, in bytes 0 to 19, then eight
  // single bytes from 20, then the face name. A weight of 700, or 0x2BC, puts 0xBC in byte 16 and
  // 0x02 in byte 17.
  const int32_t longs[5] = {lf.lfHeight, lf.lfWidth, lf.lfEscapement, lf.lfOrientation, lf.lfWeight};
  for (int i = 0; i < 5; ++i)
    for (int b = 0; b < 4; ++b) f.Bytes[size_t(i * 4 + b)] = uint8_t(uint32_t(longs[i]) >> (8 * b));
  const uint8_t bytes[8] = {lf.lfItalic,         lf.lfUnderline,     lf.lfStrikeOut, lf.lfCharSet,
                            lf.lfOutPrecision,   lf.lfClipPrecision, lf.lfQuality,   lf.lfPitchAndFamily};
  std::copy(bytes, bytes + 8, f.Bytes.begin() + 20);
  f.SetFaceName(lf.lfFaceName);
  r.LogFont = f;
  // A LOGFONT holds no colour, so the font's colour goes into the pen colour.
  r.PenColor = font->Color();
  if (hobj != IEV_TEMPLATE) Update();
}

uint8_t TVovidErVect::GetObjFontStyle(int32_t hobj) {
  TIEVObjectRecord& r = CheckedRecord(hobj);
  if (!r.LogFont) return 0;
  const auto& b = r.LogFont->Bytes;
  win::LOGFONT lf;
  // Reads the weight back from where SetObjFont put it: 0xBC and 0x02 give 700 again. The weight
  // and the three flags are what is rebuilt here; an object without a font has style 0.
  lf.lfWeight = int32_t(uint32_t(b[16]) | uint32_t(b[17]) << 8 | uint32_t(b[18]) << 16 | uint32_t(b[19]) << 24);
  lf.lfItalic = b[20];
  lf.lfUnderline = b[21];
  lf.lfStrikeOut = b[22];
  return IEFontStyleBits(&lf);
}

void TVovidErVect::SetObjUserData(int32_t hobj, std::vector<uint8_t> data) {
  CheckedRecord(hobj).UserData = std::move(data);
  if (hobj != IEV_TEMPLATE) Update();
}

void TVovidErVect::SetObjUserDataLength(int32_t hobj, int32_t length) {
  // A negative length counts as 0. Growing adds zero bytes at the end, shrinking cuts the end off.
  CheckedRecord(hobj).UserData.resize(size_t(std::max(length, 0)));
  if (hobj != IEV_TEMPLATE) Update();
}

// ---------------------------------------------------------------- copies

int32_t TVovidErVect::CopyObjectTo(int32_t hobj, TVovidErVect* target) {
  TIEVObjectRecord& r = CheckedRecord(hobj);
  if (!target) return IEV_NO_OBJECT;
  int32_t entry = -1;
  TIEBitmap* picture = (r.Kind == ieskBitmap || (r.Kind == ieskMemo && r.MemoHasBitmap))
                           ? GetSharedBitmap(r.BitmapIndex)
                           : nullptr;
  if (picture) {
    auto copy = std::make_unique<TIEBitmap>();
    copy->Assign(picture);
    // The picture goes into the target's table as a separate copy with one use, even if the target
    // already has an equal one.
    entry = target->NewSharedEntry(std::move(copy));
  }
  TIEVObjectRecord source = r;
  source.Extension.Ptr = r.Extension.Ptr ? r.Extension.Ptr->Clone() : nullptr;
  // The index belongs to this view's table and would name a different picture in the target, so
  // AddObjectCopy must not see it. The target's own index is set afterwards; its use was already
  // counted when the entry was made.
  source.BitmapIndex = -1;
  const int32_t h = target->AddObjectCopy(source);
  if (entry >= 0) target->records_[size_t(h)].BitmapIndex = entry;
  return h;
}

void TVovidErVect::CopyObjectsTo(TVovidErVect* target) {
  if (!target || target == this) return;
  // Copies are added in drawing order, so they keep their order among themselves in front of what
  // the target already holds. One repaint follows at the end.
  const std::vector<int32_t> order = objList_;
  for (int32_t h : order) CopyObjectTo(h, target);
  target->Update();
}

// ---------------------------------------------------------------- bounds and coordinates

TRect TVovidErVect::GetObjectsBounds() {
  // Left and Top stay 0, so the result reaches from the origin to the furthest object. An object
  // whose larger X is 9 gives a Right of 10; one that lies wholly at negative coordinates adds
  // nothing.
  TRect r{0, 0, 0, 0};
  for (int32_t h : objList_) {
    const TIEVObjectRecord& o = records_[size_t(h)];
    // One past the edge; a coordinate at the top of the range stays there.
    auto past = [](int32_t v) { return v == INT32_MAX ? v : v + 1; };
    r.Right = std::max(r.Right, past(std::max(o.X1, o.X2)));
    r.Bottom = std::max(r.Bottom, past(std::max(o.Y1, o.Y2)));
  }
  return r;
}

TRect TVovidErVect::SelectedObjectsBounds() {
  TIEBitmap* b = CurrentBitmap();
  // The rectangle starts inside out, from the image size down to 0, so that the first object can
  // set every side. With nothing selected it stays that way, with Left at the image width and
  // Right at 0. Right and Bottom are the edge coordinates themselves, without the extra 1 of
  // GetObjectsBounds.
  TRect r{b ? b->GetWidth() : 0, b ? b->GetHeight() : 0, 0, 0};
  for (int32_t h : selection_) {
    const TIEVObjectRecord* o = LiveRecord(h);
    if (!o) continue;
    r.Left = std::min({r.Left, o->X1, o->X2});
    r.Top = std::min({r.Top, o->Y1, o->Y2});
    r.Right = std::max({r.Right, o->X1, o->X2});
    r.Bottom = std::max({r.Bottom, o->Y1, o->Y2});
  }
  return r;
}

int32_t TVovidErVect::ClientToObjX(int32_t v, int32_t layer) {
  // A layer's own mapping applies when objects live on layers and the index is valid; otherwise
  // the view's mapping is used. The three conversions below choose in the same way.
  if (ObjectsOnLayers && layer >= 0 && layer < GetLayerCount()) return GetLayer(layer)->ClientToBitmapX(v);
  return ClientToBitmapX(v);
}

int32_t TVovidErVect::ClientToObjY(int32_t v, int32_t layer) {
  if (ObjectsOnLayers && layer >= 0 && layer < GetLayerCount()) return GetLayer(layer)->ClientToBitmapY(v);
  return ClientToBitmapY(v);
}

int32_t TVovidErVect::ObjToClientX(int32_t v, int32_t layer) {
  if (ObjectsOnLayers && layer >= 0 && layer < GetLayerCount()) return GetLayer(layer)->BitmapToClientX(v);
  return BitmapToClientX(v);
}

int32_t TVovidErVect::ObjToClientY(int32_t v, int32_t layer) {
  if (ObjectsOnLayers && layer >= 0 && layer < GetLayerCount()) return GetLayer(layer)->BitmapToClientY(v);
  return BitmapToClientY(v);
}

// Where no layer is hit the negative index becomes 0, so callers get the first layer.
int32_t TVovidErVect::LayerAt(int32_t x, int32_t y) { return std::max(LayerIndexAt(x, y, false), 0); }

TRect TVovidErVect::LayerClientRect(int32_t layer) {
  if (ObjectsOnLayers && layer >= 0 && layer < GetLayerCount()) return GetLayer(layer)->DrawnRect;
  // Without a usable layer the rectangle is the area the image takes up in the view: its offset
  // plus its extent.
  return TRect{ImageOffsetX(), ImageOffsetY(), ImageOffsetX() + ExtentWidth(), ImageOffsetY() + ExtentHeight()};
}
