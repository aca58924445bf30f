// The acquisition device manager this platform offers, over SANE: the local
// scanners and cameras, each device's properties (SANE's options) read and
// set as text, and the acquisition of one picture with progress and
// cancelling. Network backends are SANE's configuration's business: the
// manager asks only for local devices.
//
// The device tree has no events of its own here: Refresh lists the devices
// again and reports what changed to the registered callbacks.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace win {

struct ScanDeviceInfo {
  std::string Id;  // the name SANE opens the device by
  std::string Vendor, Model, Type;
  bool operator==(const ScanDeviceInfo&) const = default;
};

enum ScanPropertyType : uint8_t { sptBool, sptInt, sptFixed, sptString, sptButton, sptGroup };

struct ScanProperty {
  std::string Name, Title, Description;
  ScanPropertyType Type = sptInt;
  int32_t Count = 1;      // values of an array property
  bool ReadOnly = false;  // shown by the device but not settable
  bool Active = true;
  // The current value as text: "0"/"1" for Booleans, numbers in decimal
  // (fixed point with 4 decimals), values of an array separated by ",".
  // Empty for inactive, button and group properties.
  std::string Value;
};

// One acquired picture: rows top first, 8 bits a sample, gray or RGB.
struct ScanImage {
  int32_t Width = 0, Height = 0;
  int32_t Channels = 0;  // 1 gray, 3 red, green, blue
  std::vector<uint8_t> Pixels;
};

enum ScanResult : uint8_t { scanOk, scanCancelled, scanFailed };

// What Refresh reports to a registered callback.
enum ScanEvent : uint8_t { seTreeUpdated = 1, seDeviceAdded = 2, seDeviceRemoved = 3 };

struct ScanManager;
struct ScanDevice;

// libsane is loaded when the first manager is made rather than linked, so a
// program that never scans does not map it (nor the backends it loads). Its
// file name: the soname of the SANE the program was built against.
std::string ScanLibraryName();
// Loads the library by this name if no call has tried yet; the first attempt
// holds for the rest of the process. False when it or a function in it is
// missing: then ScanManagerCreate gives null, as when SANE does not start.
// ScanManagerCreate loads by ScanLibraryName itself.
bool ScanLoadLibrary(const std::string& fileName);

// Null when SANE does not load or start. Managers may coexist; SANE is started by
// the first and stays started for the rest of the process.
ScanManager* ScanManagerCreate();
void ScanManagerRelease(ScanManager* manager);
// The devices found by the last Refresh (the first runs at creation).
std::vector<ScanDeviceInfo> ScanManagerDevices(ScanManager* manager);
// Lists the devices again; each added or removed one is reported, and then
// the tree's update once when anything changed.
void ScanManagerRefresh(ScanManager* manager);
// Answers a registration id for ScanManagerUnregister.
int32_t ScanManagerRegister(ScanManager* manager, std::function<void(ScanEvent, const std::string& id)> callback);
void ScanManagerUnregister(ScanManager* manager, int32_t registration);

// Null when the device cannot be opened.
ScanDevice* ScanDeviceOpen(ScanManager* manager, const std::string& id);
void ScanDeviceClose(ScanDevice* device);
std::vector<ScanProperty> ScanDeviceProperties(ScanDevice* device);
// False for an unknown, read-only or inactive property or a value it refuses.
bool ScanDeviceSetProperty(ScanDevice* device, const std::string& name, const std::string& value);
// Scans one picture. progress (may be empty) gets the percentage and answers
// whether to go on. A device that fails or vanishes during the scan gives
// scanFailed and an empty image.
ScanResult ScanDeviceAcquire(ScanDevice* device, ScanImage& image, const std::function<bool(int32_t)>& progress);

}  // namespace win
