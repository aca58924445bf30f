/*
 * Turns one native key event into InputKey calls, giving a press the text that followed it. MapKey
 * chooses the virtual key and remembers number-pad presses in gPadDown until their release. The
 * result tells the caller whether that text was used up or still has to be sent.
 */
#include "platform/display/nativekeys.h"

#include "platform/rtl/text.h"
#include "platform/win/backend.h"

namespace display {

namespace {

constexpr uint32_t kLeftCtrlUsage = 0xE0, kRightAltUsage = 0xE6;

bool IsModifier(uint32_t usage) { return usage >= 0xE0 && usage <= 0xE7; }

void Input(uint32_t usage, char32_t layoutChar, bool down, char32_t ch) {
  win::KeyMapping m;
  if (win::KeyFromHidUsage(usage, layoutChar, m)) win::InputKey(m.Vk, m.Scan, m.Extended, down, ch);
}

// The number pad's keys that NumLock changes, and what each went down as
// (a Vk of 0 while it is up). Keys come on the display thread alone.
constexpr uint32_t kFirstPadUsage = 0x59, kLastPadUsage = 0x63;
win::KeyMapping gPadDown[kLastPadUsage - kFirstPadUsage + 1];

bool MapKey(const NativeKey& key, win::KeyMapping& m) {
  const bool pad = key.Usage >= kFirstPadUsage && key.Usage <= kLastPadUsage;
  // A pad key pressed as End with NumLock off must release End even if the lock is on by then, or
  // End would stay down.
  if (pad && !key.Down && gPadDown[key.Usage - kFirstPadUsage].Vk) {
    m = gPadDown[key.Usage - kFirstPadUsage];
    gPadDown[key.Usage - kFirstPadUsage] = {};
    return true;
  }
  const bool mapped = (!key.NumLock && win::KeypadKeyWithoutNumLock(key.Usage, m)) ||
                      win::KeyFromHidUsage(key.Usage, key.LayoutChar, m);
  if (mapped && pad && key.Down) gPadDown[key.Usage - kFirstPadUsage] = m;
  return mapped;
}

}  // namespace

bool InputNativeKey(const NativeKey& key, const std::string* next) {
  win::KeyMapping m;
  if (!MapKey(key, m)) return false;
  if (key.AltGr && key.Usage == kRightAltUsage) {
    // Ctrl goes down before Alt and comes up after it, so the pair stays nested.
    if (key.Down) Input(kLeftCtrlUsage, 0, true, 0);
    win::InputKey(m.Vk, m.Scan, m.Extended, key.Down);
    if (!key.Down) Input(kLeftCtrlUsage, 0, false, 0);
    return false;
  }
  const bool takes = key.Down && !IsModifier(key.Usage) && next && !next->empty();
  char32_t ch = 0;
  std::string rest;
  if (takes) {
    // A press carries one character: of "ab", a goes with the key and b follows as text.
    size_t pos = 0;
    ch = Utf8NextCodePoint(*next, pos);
    rest = next->substr(pos);
  } else if (key.Down && key.LayoutChar) {
    ch = win::kCharComesAsText;
  }
  win::InputKey(m.Vk, m.Scan, m.Extended, key.Down, ch);
  if (!rest.empty()) win::InputText(rest);
  return takes;
}

}  // namespace display
