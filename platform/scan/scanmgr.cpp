// The acquisition device manager over libsane, loaded when the first manager
// is made (platform/rtl/dynlib.h): its headers give the types only.
#include "platform/scan/scanmgr.h"

#include <sane/sane.h>
#include <sane/saneopts.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>

#include "platform/rtl/dynlib.h"

namespace win {

namespace {

// Every SANE function called here.
#define DX_SANE_CALLS(X)                                                                    \
  X(sane_init) X(sane_get_devices) X(sane_open) X(sane_close) X(sane_get_option_descriptor) \
  X(sane_control_option) X(sane_get_parameters) X(sane_start) X(sane_read) X(sane_cancel)

// DX_SANE_CALLS feeds both this table and the loader below, so a newly used SANE function is added
// to that list and then called through Sane().
struct SaneCalls {
  DX_SANE_CALLS(DX_DYNLIB_SLOT)
};

rtl::TDynLibOnce<SaneCalls> saneLibrary;

DX_DYNLIB_LOADER(Load, SaneCalls, DX_SANE_CALLS)

// Null when the library did not load.
const SaneCalls* Loaded() {
  return saneLibrary.Get([](SaneCalls& t) { return Load(t, ScanLibraryName()); });
}
// Only reached through a manager, so after the library loaded.
const SaneCalls& Sane() { return *Loaded(); }

std::recursive_mutex saneLock;  // SANE is not safe from several threads; a progress routine may call back in
// SANE is started once and stays started: it reads its configuration folder
// only once per process anyway, and ending it unloads backends whose reader
// threads may still be finishing.
bool saneStarted = false;  // under saneLock

// A picture larger than this is refused rather than held in memory.
constexpr int64_t kMaxImageBytes = int64_t(1) << 30;
// A device that does not say how many lines it sends stops here.
constexpr int32_t kMaxUnknownLines = 65536;

// SANE's fixed-point words count in 65536ths: 98304 becomes "1.5000".
std::string FixedText(SANE_Word w) {
  char text[32];
  std::snprintf(text, sizeof text, "%.4f", SANE_UNFIX(w));
  return text;
}

}  // namespace

// Holds only what differs between managers. The loaded library, saneLock and the started state
// belong to the process, so releasing a manager leaves the others working.
struct ScanManager {
  std::vector<ScanDeviceInfo> devices;
  std::map<int32_t, std::function<void(ScanEvent, const std::string&)>> callbacks;
  int32_t nextRegistration = 1;
};

struct ScanDevice {
  SANE_Handle handle = nullptr;
};

// SANE names its libraries after the major version of its interface.
std::string ScanLibraryName() { return "libsane.so." + std::to_string(SANE_CURRENT_MAJOR); }

bool ScanLoadLibrary(const std::string& fileName) {
  return saneLibrary.Get([&](SaneCalls& t) { return Load(t, fileName); }) != nullptr;
}

ScanManager* ScanManagerCreate() {
  // Without the library no manager: as when SANE does not start.
  if (!Loaded()) return nullptr;
  {
    std::lock_guard<std::recursive_mutex> held(saneLock);
    if (!saneStarted) {
      SANE_Int version = 0;
      // A failed start leaves saneStarted false, so the next call tries sane_init again; a failed
      // library load, by contrast, is final.
      if (Sane().sane_init(&version, nullptr) != SANE_STATUS_GOOD) return nullptr;
      saneStarted = true;
    }
  }
  auto m = new ScanManager;
  // No callback can be registered yet, so this first listing fills the devices without telling
  // anybody.
  ScanManagerRefresh(m);
  return m;
}

// Open devices are not tied to their manager: each still needs its own ScanDeviceClose.
void ScanManagerRelease(ScanManager* m) {
  delete m;
}

std::vector<ScanDeviceInfo> ScanManagerDevices(ScanManager* m) { return m ? m->devices : std::vector<ScanDeviceInfo>{}; }

// Compares the new listing with the old one by Id. A listing that fails counts as an empty one, so
// the devices known before are then reported as removed.
void ScanManagerRefresh(ScanManager* m) {
  if (!m) return;
  std::vector<ScanDeviceInfo> found;
  {
    std::lock_guard<std::recursive_mutex> held(saneLock);
    const SANE_Device** list = nullptr;
    // SANE_TRUE asks for local devices only. The null-terminated list belongs to SANE and lasts
    // only until the next sane_get_devices, so its strings are copied while the lock is held.
    if (Sane().sane_get_devices(&list, SANE_TRUE) == SANE_STATUS_GOOD && list)
      for (int i = 0; list[i]; ++i) {
        const SANE_Device* d = list[i];
        auto text = [](const char* s) { return std::string(s ? s : ""); };
        found.push_back({text(d->name), text(d->vendor), text(d->model), text(d->type)});
      }
  }
  const std::vector<ScanDeviceInfo> old = std::move(m->devices);
  // The new list is in place before the callbacks run, so one that asks ScanManagerDevices sees
  // the state its event describes.
  m->devices = found;
  // Only the Id decides: a device whose Model changed under the same Id is updated in the list but
  // raises no event.
  auto has = [](const std::vector<ScanDeviceInfo>& in, const std::string& id) {
    return std::any_of(in.begin(), in.end(), [&](const ScanDeviceInfo& d) { return d.Id == id; });
  };
  std::vector<std::pair<ScanEvent, std::string>> events;
  for (const ScanDeviceInfo& d : found)
    if (!has(old, d.Id)) events.push_back({seDeviceAdded, d.Id});
  for (const ScanDeviceInfo& d : old)
    if (!has(found, d.Id)) events.push_back({seDeviceRemoved, d.Id});
  // Going from devices A, B to B, C gives added C, removed A, then one tree update with an empty
  // id.
  if (!events.empty()) events.push_back({seTreeUpdated, std::string()});
  // A callback may register or unregister: call copies.
  const auto callbacks = m->callbacks;
  // From here on m is not read again. A callback that is unregistered during the loop still gets
  // the remaining events, because the copy keeps it.
  for (const auto& [kind, id] : events)
    for (const auto& [reg, call] : callbacks) call(kind, id);
}

int32_t ScanManagerRegister(ScanManager* m, std::function<void(ScanEvent, const std::string&)> callback) {
  if (!m || !callback) return 0;
  // Ids start at 1 and count up, which leaves 0 free to mean that the registration was refused.
  const int32_t id = m->nextRegistration++;
  m->callbacks[id] = std::move(callback);
  return id;
}

void ScanManagerUnregister(ScanManager* m, int32_t registration) {
  if (m) m->callbacks.erase(registration);
}

// The manager serves only as proof that the library loaded and SANE started, which Sane() relies
// on. The handle belongs to the returned device until ScanDeviceClose.
ScanDevice* ScanDeviceOpen(ScanManager* m, const std::string& id) {
  if (!m) return nullptr;
  std::lock_guard<std::recursive_mutex> held(saneLock);
  SANE_Handle h = nullptr;
  if (Sane().sane_open(id.c_str(), &h) != SANE_STATUS_GOOD || !h) return nullptr;
  auto d = new ScanDevice;
  d->handle = h;
  return d;
}

void ScanDeviceClose(ScanDevice* d) {
  if (!d) return;
  {
    std::lock_guard<std::recursive_mutex> held(saneLock);
    Sane().sane_close(d->handle);
  }
  delete d;
}

namespace {

// In SANE, option 0 holds the number of options, itself included, so callers loop from 1 to count
// - 1. A failed read gives 0 and thus no properties, and the clamp bounds the loop whatever the
// device answers.
SANE_Int OptionCount(SANE_Handle h) {
  SANE_Int count = 0;
  if (Sane().sane_control_option(h, 0, SANE_ACTION_GET_VALUE, &count, nullptr) != SANE_STATUS_GOOD) return 0;
  return std::clamp<SANE_Int>(count, 0, 4096);
}

std::string ValueText(SANE_Handle h, SANE_Int n, const SANE_Option_Descriptor& o) {
  if (o.type == SANE_TYPE_BUTTON || o.type == SANE_TYPE_GROUP || !SANE_OPTION_IS_ACTIVE(o.cap) || o.size <= 0 ||
      o.size > 1 << 20)
    return {};
  // The extra zero byte ends a string that fills its whole size without a terminator.
  std::vector<uint8_t> value(size_t(o.size) + 1, 0);
  if (Sane().sane_control_option(h, n, SANE_ACTION_GET_VALUE, value.data(), nullptr) != SANE_STATUS_GOOD) return {};
  if (o.type == SANE_TYPE_STRING) return std::string(reinterpret_cast<const char*>(value.data()));
  std::string text;
  // The size is in bytes: an integer option of 12 bytes holds three words and reads as, say,
  // "1,2,3". A Boolean is a word too and comes out as "0" or "1".
  const size_t count = size_t(o.size) / sizeof(SANE_Word);
  for (size_t i = 0; i < count; ++i) {
    SANE_Word w;
    std::memcpy(&w, value.data() + i * sizeof w, sizeof w);
    if (i) text += ',';
    text += o.type == SANE_TYPE_FIXED ? FixedText(w) : std::to_string(w);
  }
  return text;
}

ScanPropertyType TypeOf(SANE_Value_Type t) {
  switch (t) {
    case SANE_TYPE_BOOL: return sptBool;
    case SANE_TYPE_INT: return sptInt;
    case SANE_TYPE_FIXED: return sptFixed;
    case SANE_TYPE_STRING: return sptString;
    case SANE_TYPE_BUTTON: return sptButton;
    default: return sptGroup;
  }
}

}  // namespace

std::vector<ScanProperty> ScanDeviceProperties(ScanDevice* d) {
  std::vector<ScanProperty> out;
  if (!d) return out;
  std::lock_guard<std::recursive_mutex> held(saneLock);
  const SANE_Int count = OptionCount(d->handle);
  for (SANE_Int n = 1; n < count; ++n) {
    const SANE_Option_Descriptor* o = Sane().sane_get_option_descriptor(d->handle, n);
    if (!o) continue;
    ScanProperty p;
    p.Name = o->name ? o->name : "";
    p.Title = o->title ? o->title : "";
    p.Description = o->desc ? o->desc : "";
    p.Type = TypeOf(o->type);
    // A string counts as one value whatever its length, and the lower bound gives buttons and
    // groups of size 0 a count of 1.
    p.Count = o->type == SANE_TYPE_STRING ? 1 : std::max<SANE_Int>(1, o->size / SANE_Int(sizeof(SANE_Word)));
    p.ReadOnly = !SANE_OPTION_IS_SETTABLE(o->cap);
    p.Active = SANE_OPTION_IS_ACTIVE(o->cap);
    p.Value = ValueText(d->handle, n, *o);
    out.push_back(std::move(p));
  }
  return out;
}

// Finds the option by its SANE name, turns the text into the option's binary form and hands it
// over. The checks come first, so a refused value never reaches the device.
bool ScanDeviceSetProperty(ScanDevice* d, const std::string& name, const std::string& value) {
  if (!d || name.empty()) return false;
  std::lock_guard<std::recursive_mutex> held(saneLock);
  const SANE_Int count = OptionCount(d->handle);
  for (SANE_Int n = 1; n < count; ++n) {
    const SANE_Option_Descriptor* o = Sane().sane_get_option_descriptor(d->handle, n);
    if (!o || !o->name || name != o->name) continue;
    if (!SANE_OPTION_IS_SETTABLE(o->cap) || !SANE_OPTION_IS_ACTIVE(o->cap) || o->size <= 0 || o->size > 1 << 20)
      return false;
    std::vector<uint8_t> buffer(size_t(o->size) + 1, 0);
    switch (o->type) {
      case SANE_TYPE_STRING:
        // The size includes the terminating zero, so an option of size 8 takes at most 7 bytes.
        if (value.size() >= size_t(o->size)) return false;
        std::memcpy(buffer.data(), value.data(), value.size());
        break;
      case SANE_TYPE_BOOL:
      case SANE_TYPE_INT:
      case SANE_TYPE_FIXED: {
        if (o->size != SANE_Int(sizeof(SANE_Word))) return false;  // arrays are read-only here
        char* end = nullptr;
        const double v = std::strtod(value.c_str(), &end);
        // The whole text must be a number: "12x" stops at the x and is refused. Empty text needs
        // its own test, since strtod leaves end on the terminator there too.
        if (value.empty() || *end != '\0' || v < -2e9 || v > 2e9) return false;
        // For a fixed-point option "1.5" becomes 98304; for an integer one the fraction is cut
        // off, so "2.7" sets 2.
        const SANE_Word w = o->type == SANE_TYPE_FIXED ? SANE_FIX(v) : SANE_Word(v);
        std::memcpy(buffer.data(), &w, sizeof w);
        break;
      }
      default: return false;
    }
    // The null last argument drops SANE's note that it rounded the value or that other options
    // changed, so only reading the properties again shows the result.
    return Sane().sane_control_option(d->handle, n, SANE_ACTION_SET_VALUE, buffer.data(), nullptr) == SANE_STATUS_GOOD;
  }
  return false;
}

namespace {

// One frame's rows into the image; channel -1 for a frame that holds every channel.
ScanResult ReadFrame(SANE_Handle h, const SANE_Parameters& p, int channel, ScanImage& image,
                     const std::function<bool(int32_t)>& progress, int32_t frameIndex, int32_t frames) {
  const int32_t samplesPerPixel = channel < 0 ? image.Channels : 1;
  // Bits are rounded up to bytes: 100 gray pixels of 1 bit need 13. A longer line is accepted as
  // padding, a shorter one refused, because the loop below would read past the row.
  const int64_t needed = (int64_t(p.pixels_per_line) * samplesPerPixel * p.depth + 7) / 8;
  if (p.bytes_per_line < needed || p.bytes_per_line <= 0) return scanFailed;
  const int32_t lines = p.lines >= 0 ? p.lines : kMaxUnknownLines;
  std::vector<uint8_t> row(size_t(p.bytes_per_line));
  std::vector<uint8_t> chunk(32768);
  size_t filled = 0;
  int32_t y = 0;
  int32_t last = -1;
  for (;;) {
    SANE_Int got = 0;
    const SANE_Status s = Sane().sane_read(h, chunk.data(), SANE_Int(chunk.size()), &got);
    if (s == SANE_STATUS_EOF) break;
    if (s != SANE_STATUS_GOOD) return s == SANE_STATUS_CANCELLED ? scanCancelled : scanFailed;
    for (SANE_Int i = 0; i < got;) {
      // Reads do not end on row boundaries, so filled carries a partial row over to the next
      // chunk, and one chunk may also complete several rows.
      const size_t take = std::min(size_t(got - i), row.size() - filled);
      std::memcpy(row.data() + filled, chunk.data() + i, take);
      filled += take;
      i += SANE_Int(take);
      if (filled < row.size()) continue;
      filled = 0;
      if (y >= lines) return scanFailed;  // more lines than it promised
      // With an unknown height the image grows by one row at a time. This must come before out is
      // taken, since resizing may move the buffer.
      if (p.lines < 0) image.Pixels.resize(size_t(y + 1) * size_t(image.Width) * size_t(image.Channels));
      uint8_t* out = image.Pixels.data() + size_t(y) * size_t(image.Width) * size_t(image.Channels);
      for (int32_t x = 0; x < image.Width; ++x)
        for (int32_t c = 0; c < samplesPerPixel; ++c) {
          const int64_t sample = int64_t(x) * samplesPerPixel + c;
          uint8_t v;
          if (p.depth == 1)  // SANE's line art: 1 is black
            v = (row[size_t(sample / 8)] & (0x80 >> (sample % 8))) ? 0 : 255;
          else if (p.depth == 16) {
            uint16_t w;
            // SANE sends 16-bit samples in the machine's byte order, so they are read as a word
            // and the high byte kept: 0xABCD becomes 0xAB.
            std::memcpy(&w, row.data() + sample * 2, 2);
            v = uint8_t(w >> 8);
          } else
            v = row[size_t(sample)];
          // A three-pass frame fills only its own channel of each pixel: blue at x = 4 goes to
          // offset 4 * 3 + 2 = 14, between samples of the other passes.
          out[size_t(x) * size_t(image.Channels) + size_t(channel < 0 ? c : channel)] = v;
        }
      ++y;
      if (progress && p.lines > 0) {
        // Each pass counts for an equal share: the green frame at half its lines gives (100 + 50)
        // / 3 = 50 percent. progress hears a value only when it differs from the last.
        const int32_t per = int32_t((int64_t(frameIndex) * 100 + int64_t(y) * 100 / p.lines) / frames);
        if (per != last) {
          last = per;
          if (!progress(per)) return scanCancelled;
        }
      }
    }
  }
  if (p.lines >= 0 && y < p.lines) return scanFailed;  // the device stopped short
  if (p.lines < 0) image.Height = y;
  return scanOk;
}

}  // namespace

// Runs one start, parameters and read cycle for each frame until SANE marks the last: one for gray
// or RGB, several when red, green and blue come separately. The lock is held throughout, so other
// threads wait for the whole scan.
ScanResult ScanDeviceAcquire(ScanDevice* d, ScanImage& image, const std::function<bool(int32_t)>& progress) {
  image = ScanImage{};
  if (!d) return scanFailed;
  std::lock_guard<std::recursive_mutex> held(saneLock);
  ScanResult result = scanOk;
  for (int32_t frame = 0; result == scanOk; ++frame) {
    if (Sane().sane_start(d->handle) != SANE_STATUS_GOOD) {
      result = scanFailed;
      break;
    }
    SANE_Parameters p{};
    if (Sane().sane_get_parameters(d->handle, &p) != SANE_STATUS_GOOD || p.pixels_per_line <= 0 || p.lines == 0 ||
        (p.depth != 1 && p.depth != 8 && p.depth != 16)) {
      result = scanFailed;
      break;
    }
    int channel = -1, channels = 1;
    switch (p.format) {
      case SANE_FRAME_GRAY: break;
      case SANE_FRAME_RGB: channels = 3; break;
      case SANE_FRAME_RED: channel = 0; channels = 3; break;
      case SANE_FRAME_GREEN: channel = 1; channels = 3; break;
      case SANE_FRAME_BLUE: channel = 2; channels = 3; break;
      default: result = scanFailed; break;
    }
    if (result != scanOk) break;
    if (frame == 0) {
      image.Width = p.pixels_per_line;
      image.Height = p.lines > 0 ? p.lines : 0;
      image.Channels = channels;
      // An unknown height is judged by the line limit: an RGB line of 5500 pixels would need 5500
      // * 65536 * 3 = 1081344000 bytes, over the limit, so it is refused before anything is read.
      if (int64_t(image.Width) * (p.lines > 0 ? p.lines : kMaxUnknownLines) * channels > kMaxImageBytes) {
        result = scanFailed;
        break;
      }
      image.Pixels.assign(size_t(image.Width) * size_t(image.Height) * size_t(channels), 0);
    } else if (p.pixels_per_line != image.Width || p.lines != image.Height || channels != image.Channels ||
               channel < 0) {
      result = scanFailed;  // a later pass must match the first
      break;
    }
    const int32_t frames = channel < 0 ? 1 : 3;
    result = ReadFrame(d->handle, p, channel, image, progress, channel < 0 ? 0 : channel, frames);
    if (result == scanOk && p.last_frame) break;
  }
  // Reached after success as well as failure: SANE needs the cancel to end a scan and let options
  // be set or a new scan start. A partial picture is then dropped.
  Sane().sane_cancel(d->handle);
  if (result != scanOk) image = ScanImage{};
  return result;
}

}  // namespace win
