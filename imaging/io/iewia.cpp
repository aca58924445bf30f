// Scanners and cameras over the platform's acquisition device manager.
#include "imaging/io/iewia.h"

#include <cstring>

#include "imaging/core/iebitmap.h"

// ImageEventCallback compares these ids by value, and the constructor pairs each of them with one
// manager event.
const TGUID WIA_EVENT_ITEM_CREATED = {0x4C8F4EF5, 0xE14F, 0x11D2, {0xB3, 0x26, 0x00, 0xC0, 0x4F, 0x68, 0xCE, 0x61}};
const TGUID WIA_EVENT_ITEM_DELETED = {0x1D22A559, 0xE14F, 0x11D2, {0xB3, 0x26, 0x00, 0xC0, 0x4F, 0x68, 0xCE, 0x61}};
const TGUID WIA_EVENT_TREE_UPDATED = {0xC9859B91, 0x4AB2, 0x4CD6, {0xA1, 0xFC, 0x58, 0x2E, 0xEC, 0x55, 0xE5, 0x85}};

// The match is exact and case-sensitive, and the first hit wins. An empty result can also come
// from a listed property whose value is empty.
std::string TIEWiaItem::PropertyValue(const std::string& name) const {
  for (const win::ScanProperty& p : Properties)
    if (p.Name == name) return p.Value;
  return {};
}

int32_t TWiaEventCallBack::ImageEventCallback(const TGUID& eventId) {
  if (!owner_) return 0;
  uint8_t kind;
  if (eventId == WIA_EVENT_TREE_UPDATED)
    kind = iewiaTreeUpdated;
  else if (eventId == WIA_EVENT_ITEM_CREATED)
    kind = iewiaItemCreated;
  else if (eventId == WIA_EVENT_ITEM_DELETED)
    kind = iewiaItemDeleted;
  else
    return 0;
  // Stored before the handler runs, so that the handler can ask LastEvent what happened.
  owner_->SetLastEvent(kind);
  if (owner_->OnItemsTreeUpdated) owner_->OnItemsTreeUpdated(owner_);
  return 0;
}

// Without a manager nothing is registered, and FillTree, SetDeviceProperty and Acquire each stop
// at their own check of manager_.
TIEWia::TIEWia(TVovidErIO* io) : io_(io) {
  manager_ = win::ScanManagerCreate();
  if (!manager_) return;
  struct Wanted {
    TGUID id;
    win::ScanEvent event;
  };
  for (const Wanted& w : {Wanted{WIA_EVENT_ITEM_CREATED, win::seDeviceAdded},
                          Wanted{WIA_EVENT_ITEM_DELETED, win::seDeviceRemoved},
                          Wanted{WIA_EVENT_TREE_UPDATED, win::seTreeUpdated}}) {
    auto callback = std::make_unique<TWiaEventCallBack>(this);
    TWiaEventCallBack* raw = callback.get();
    // Each of the three handlers passes on only the event it was made for, so one event reaches
    // the owner once and not three times.
    registrations_.push_back(win::ScanManagerRegister(manager_, [raw, w](win::ScanEvent e, const std::string&) {
      if (e == w.event) raw->ImageEventCallback(w.id);
    }));
    // Moving the unique_ptr leaves the callback at its address, so the raw pointer in the handler
    // stays valid while the vector grows.
    callbacks_.push_back(std::move(callback));
  }
}

// The handlers hold raw pointers into callbacks_, so they are unregistered before the callbacks
// are freed, and the manager is released only after that.
TIEWia::~TIEWia() {
  for (int32_t r : registrations_) win::ScanManagerUnregister(manager_, r);
  registrations_.clear();
  callbacks_.clear();
  win::ScanManagerRelease(manager_);
  manager_ = nullptr;
  ClearRoot();
}

TIEWiaItem* TIEWia::Root(int32_t index) const {
  return index >= 0 && index < RootCount() ? root_[size_t(index)].get() : nullptr;
}

void TIEWia::ClearRoot() { root_.clear(); }

// Frees the old items first, so a pointer taken from Root does not survive a new listing.
void TIEWia::FillTree() {
  ClearRoot();
  if (!manager_) return;
  win::ScanManagerRefresh(manager_);
  for (const win::ScanDeviceInfo& d : win::ScanManagerDevices(manager_)) {
    auto item = std::make_unique<TIEWiaItem>();
    item->ID = d.Id;
    item->Vendor = d.Vendor;
    item->Model = d.Model;
    item->Type = d.Type;
    // A device that cannot be opened is still listed, only without properties.
    if (win::ScanDevice* device = win::ScanDeviceOpen(manager_, d.Id)) {
      item->Properties = win::ScanDeviceProperties(device);
      win::ScanDeviceClose(device);
    }
    root_.push_back(std::move(item));
  }
}

bool TIEWia::SetDeviceProperty(int32_t index, const std::string& name, const std::string& value) {
  TIEWiaItem* item = Root(index);
  if (!manager_ || !item) return false;
  win::ScanDevice* device = win::ScanDeviceOpen(manager_, item->ID);
  if (!device) return false;
  const bool ok = win::ScanDeviceSetProperty(device, name, value);
  // Read back even when the change was refused, so the item shows the values the device really
  // holds.
  item->Properties = win::ScanDeviceProperties(device);
  win::ScanDeviceClose(device);
  return ok;
}

bool TIEWia::Acquire(int32_t index, TIEBitmap& bitmap) {
  TIEWiaItem* item = Root(index);
  if (!manager_ || !item) return false;
  // A device keeps its settings only while open: the listed ones are set again first.
  win::ScanDevice* device = win::ScanDeviceOpen(manager_, item->ID);
  if (!device) return false;
  // Read-only, inactive and multi-value properties, buttons and groups are passed over. The
  // results are not checked, so a refused setting does not stop the scan.
  for (const win::ScanProperty& p : item->Properties)
    if (!p.ReadOnly && p.Active && p.Count == 1 && p.Type != win::sptButton && p.Type != win::sptGroup)
      win::ScanDeviceSetProperty(device, p.Name, p.Value);
  win::ScanImage image;
  const win::ScanResult result =
      win::ScanDeviceAcquire(device, image, [this](int32_t per) { return !OnProgress || OnProgress(per); });
  win::ScanDeviceClose(device);
  if (result != win::scanOk || image.Width <= 0 || image.Height <= 0) return false;
  // Filled apart from the caller's bitmap, which is assigned only at the end and so stays as it
  // was on every failure above.
  TIEBitmap scanned;
  if (!scanned.Allocate(image.Width, image.Height, image.Channels == 1 ? ie8g : ie24RGB)) return false;
  // Source rows are packed without padding: 100 pixels of 3 channels take 300 bytes, so row 2
  // starts at byte 600. The bitmap's rows are asked for one by one.
  const size_t row = size_t(image.Width) * size_t(image.Channels);
  for (int32_t y = 0; y < image.Height; ++y) {
    const uint8_t* in = image.Pixels.data() + row * size_t(y);
    auto* out = static_cast<uint8_t*>(scanned.GetScanline(y));
    if (image.Channels == 1) {
      std::memcpy(out, in, row);
    } else {
      for (int32_t x = 0; x < image.Width; ++x) {  // red, green, blue to blue, green, red
        out[x * 3] = in[x * 3 + 2];
        out[x * 3 + 1] = in[x * 3 + 1];
        out[x * 3 + 2] = in[x * 3];
      }
    }
  }
  bitmap.Assign(&scanned);
  return true;
}
