/*
 * Carries a form's window state and bounds from one run to the next through a registry key. Loaded
 * hands over to Restore and the destructor to Save; both work on the owner form and do nothing
 * when the component is inactive, in design mode or without a form. Active, the root key and the
 * subkey must therefore be set before Loaded runs. Restore passes the stored rectangle through the
 * monitor helpers before the form gets it.
 */
#include "i18n/siFormStorage.h"

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <mutex>

#include "platform/classes/typinfo.h"
#include "platform/rtl/exceptions.h"
#include "platform/vcl/forms.h"

namespace {

// Runs before the base constructor, so a wrong owner is refused before anything is built. A null
// owner passes and leaves form_ null.
TComponent* CheckFormOwner(TComponent* AOwner) {
  if (AOwner && !dynamic_cast<TForm*>(AOwner)) throw EInvalidCast("Invalid class typecast");
  return AOwner;
}

// The gap between two rectangles along both axes; 0 when they meet.
int64_t Distance(const TRect& a, const TRect& b) {
  // At most one of the two differences is positive. With a spanning 2000 to 2400 and b 0 to 1920
  // they are -2400 and 80, so dx is 80. The 64-bit operands keep extreme coordinates from
  // overflowing.
  const int64_t dx = std::max<int64_t>({0, int64_t(b.Left) - a.Right, int64_t(a.Left) - b.Right});
  const int64_t dy = std::max<int64_t>({0, int64_t(b.Top) - a.Bottom, int64_t(a.Top) - b.Bottom});
  return dx + dy;
}

bool Meets(const TRect& a, const TRect& b) {
  // The comparisons are strict, so rectangles that only share an edge do not meet, although their
  // Distance is 0.
  return a.Left < b.Right && b.Left < a.Right && a.Top < b.Bottom && b.Top < a.Bottom;
}

// A rectangle that no monitor shows (one was unplugged, the file was edited)
// goes into the work area of the nearest monitor, keeping its size where it fits.
TRect OnSomeMonitor(const TRect& r) {
  if (!Screen || Screen->MonitorCount() == 0) return r;
  TMonitor* nearest = nullptr;
  int64_t best = 0;
  for (int32_t i = 0; i < Screen->MonitorCount(); ++i) {
    TMonitor* m = Screen->Monitors(i);
    // Any overlap is enough to keep the rectangle unchanged, even when most of it lies off the
    // screen.
    if (Meets(r, m->BoundsRect())) return r;
    const int64_t d = Distance(r, m->BoundsRect());
    if (!nearest || d < best) {
      nearest = m;
      best = d;
    }
  }
  const TRect work = nearest->WorkareaRect();
  const int32_t w = std::min(r.Width(), work.Width());
  const int32_t h = std::min(r.Height(), work.Height());
  // Because w is at most the work width, the upper limit never falls below the lower one, as
  // std::clamp requires. With a work area from 0 to 1920, w 800 and Left 2500, the result is 1120.
  const int32_t left = std::clamp(r.Left, work.Left, work.Right - w);
  const int32_t top = std::clamp(r.Top, work.Top, work.Bottom - h);
  return TRect(left, top, left + w, top + h);
}

}  // namespace

HKEY RootKeyOf(TMyHKeyType type) {
  switch (type) {
    case siHKEY_CLASSES_ROOT: return HKEY_CLASSES_ROOT;
    case siHKEY_LOCAL_MACHINE: return HKEY_LOCAL_MACHINE;
    case siHKEY_USERS: return HKEY_USERS;
    case siHKEY_CURRENT_CONFIG: return HKEY_CURRENT_CONFIG;
    case siHKEY_DYN_DATA: return HKEY_DYN_DATA;
    default: return HKEY_CURRENT_USER;
  }
}

TsiFormStorage::TsiFormStorage(TComponent* AOwner)
    : TComponent(CheckFormOwner(AOwner)), form_(dynamic_cast<TForm*>(AOwner)) {}

TsiFormStorage::~TsiFormStorage() {
  try {
    Save();
  } catch (const std::exception& e) {
    // An exception leaving a destructor would end the program; the placement is only lost.
    std::cerr << "Window placement not saved: " << e.what() << std::endl;
  }
}

void TsiFormStorage::SetRegRootKey(TMyHKeyType v) {
  // Both fields change together, since Save and Restore use only rootKey_.
  regRootKey_ = v;
  rootKey_ = RootKeyOf(v);
}

void TsiFormStorage::Loaded() {
  TComponent::Loaded();
  Restore();
}

void TsiFormStorage::Save() {
  if (!active_ || Designing() || !form_) return;
  TRegistry reg;
  reg.SetRootKey(rootKey_);
  if (!reg.OpenKey(subKey_, true)) return;
  const TWindowState state = form_->WindowState();
  reg.WriteString("State", state == wsMinimized ? "Minimized" : state == wsMaximized ? "Maximized" : "Normal");
  // Bounds stored earlier in the normal state stay in the key, so a maximized or minimized form
  // does not overwrite them.
  if (state != wsNormal) return;
  reg.WriteInteger("Top", form_->Top());
  reg.WriteInteger("Left", form_->Left());
  reg.WriteInteger("Height", form_->Height());
  reg.WriteInteger("Width", form_->Width());
}

void TsiFormStorage::Restore() {
  if (!active_ || Designing() || !form_) return;
  // Taken before the try block so that the handler can undo a half-finished restore.
  const int32_t left = form_->Left(), top = form_->Top(), height = form_->Height(), width = form_->Width();
  const TWindowState state = form_->WindowState();
  try {
    TRegistry reg;
    reg.SetRootKey(rootKey_);
    if (!reg.OpenKey(subKey_, false)) return;
    // A key without a State text counts as holding no placement.
    if (reg.ReadString("State").empty()) return;
    const int32_t newTop = reg.ReadInteger("Top");
    const int32_t newLeft = reg.ReadInteger("Left");
    const int32_t newHeight = reg.ReadInteger("Height");
    const int32_t newWidth = reg.ReadInteger("Width");
    form_->SetBoundsRect(OnSomeMonitor(TRect(newLeft, newTop, newLeft + newWidth, newTop + newHeight)));
    // The third character tells the states apart: "Minimized", "Normal", "Maximized".
    const std::string stored = reg.ReadString("State");
    if (stored.size() >= 3) {
      if (stored[2] == 'n') form_->SetWindowState(wsMinimized);
      if (stored[2] == 'r') form_->SetWindowState(wsNormal);
      if (stored[2] == 'x') form_->SetWindowState(wsMaximized);
    }
  } catch (const std::exception&) {
    form_->SetBounds(left, top, width, height);
    form_->SetWindowState(state);
  }
}

void RegisterFormStorageProperties() {
  static std::once_flag once;
  std::call_once(once, [] {
    // The names follow the order of the enum's values, starting with siHKEY_CURRENT_USER as 0.
    DefineEnumType<TMyHKeyType>("TMyHKeyType", {"siHKEY_CURRENT_USER", "siHKEY_CLASSES_ROOT", "siHKEY_LOCAL_MACHINE",
                                                "siHKEY_USERS", "siHKEY_CURRENT_CONFIG", "siHKEY_DYN_DATA"});
    Published<TsiFormStorage>()
        .Bool("Active", &TsiFormStorage::Active, &TsiFormStorage::SetActive, true)
        .Enum("RegRootKey", &TsiFormStorage::RegRootKey, &TsiFormStorage::SetRegRootKey, siHKEY_CURRENT_USER)
        .Str("SubKey", &TsiFormStorage::SubKey, &TsiFormStorage::SetSubKey);
  });
}
