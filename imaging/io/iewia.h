// Scanners and cameras through the platform's acquisition device manager
// (platform/scan): the devices and their properties as a list of root
// items, the device tree's events, and the acquisition of one picture with
// progress through the serving I/O component.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/rtl/guid.h"
#include "platform/rtl/object.h"
#include "platform/scan/scanmgr.h"

class TVovidErIO;
class TIEBitmap;
class TIEWia;

// The device tree's events, as the callback receives them.
extern const TGUID WIA_EVENT_ITEM_CREATED;
extern const TGUID WIA_EVENT_ITEM_DELETED;
extern const TGUID WIA_EVENT_TREE_UPDATED;

enum TIEWiaEventKind : uint8_t { iewiaNone = 0, iewiaTreeUpdated = 1, iewiaItemCreated = 2, iewiaItemDeleted = 3 };

// One device of the root list with the properties read when it was listed.
class TIEWiaItem : public TObject {
  DX_CLASS(TIEWiaItem, TObject)
public:
  std::string ID, Vendor, Model, Type;
  std::vector<win::ScanProperty> Properties;
  // The property's value as text; empty for an unknown name.
  std::string PropertyValue(const std::string& name) const;
};

// The manager's event callback: hands each event of the tree to its TIEWia.
class TWiaEventCallBack {
public:
  explicit TWiaEventCallBack(TIEWia* owner) : owner_(owner) {}
  // Always succeeds (0); an event of another kind, or no owner, is ignored.
  int32_t ImageEventCallback(const TGUID& eventId);

private:
  TIEWia* owner_;
};

using TIEWiaNotifyEvent = std::function<void(TObject* Sender)>;
// The percentage done; answers whether to go on.
using TIEWiaProgressEvent = std::function<bool(int32_t percent)>;

class TIEWia : public TObject {
  DX_CLASS(TIEWia, TObject)
public:
  // io (may be null): the component it serves.
  explicit TIEWia(TVovidErIO* io);
  ~TIEWia() override;
  TIEWia(const TIEWia&) = delete;
  TIEWia& operator=(const TIEWia&) = delete;

  // Whether the device manager started.
  bool ConnectedToManager() const { return manager_ != nullptr; }
  TVovidErIO* IO() const { return io_; }

  // ---- the root list ----
  // Lists the devices again, each with its properties; also reports the tree's
  // changes since the last listing through the events.
  void FillTree();
  int32_t RootCount() const { return int32_t(root_.size()); }
  TIEWiaItem* Root(int32_t index) const;
  // Frees every item of the root list and empties it.
  void ClearRoot();

  // Sets a property of the index-th device, which is listed again after it.
  bool SetDeviceProperty(int32_t index, const std::string& name, const std::string& value);
  // Scans one picture from the index-th device into the bitmap (ie24RGB, or
  // ie8g from a gray device). False, with the bitmap as it was, when the
  // device cannot be opened, fails or vanishes during the scan, or the
  // progress routine stops it.
  bool Acquire(int32_t index, TIEBitmap& bitmap);

  // ---- events ----
  TIEWiaNotifyEvent OnItemsTreeUpdated;
  TIEWiaProgressEvent OnProgress;
  // The kind of the last event of the tree.
  uint8_t LastEvent() const { return lastEvent_; }
  void SetLastEvent(uint8_t kind) { lastEvent_ = kind; }

  // ---- transfer settings ----
  bool TakePicture = true;
  bool DeleteTakenPicture = false;
  std::string SaveTransferBufferAs;
  int32_t TransferFormat = 0;
  int32_t CurrentIndex = 0;
  TIEBitmap* ProcessingBitmap = nullptr;

private:
  TVovidErIO* io_;
  win::ScanManager* manager_ = nullptr;
  std::vector<std::unique_ptr<TIEWiaItem>> root_;
  // One callback and one registration for each of the three events.
  std::vector<std::unique_ptr<TWiaEventCallBack>> callbacks_;
  std::vector<int32_t> registrations_;
  uint8_t lastEvent_ = iewiaNone;
};
