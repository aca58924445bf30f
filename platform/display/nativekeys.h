// Keys as a desktop delivers them: a key's press, then the text it typed as
// an event of its own. The text of one key comes straight after its press;
// several keys sent at once (Shift, T, "T", e, "e") come in one batch, so a
// text further on belongs to a later key. A key may type no text at all
// (Ctrl held, a dead key waiting for the next one), or its text may come
// later (an input method composing).
#pragma once

#include <cstdint>
#include <string>

namespace display {

struct NativeKey {
  uint32_t Usage = 0;  // USB HID usage
  // What it types unshifted on the active layout: 0 for nothing, a dead key
  // its spacing character.
  char32_t LayoutChar = 0;
  bool Down = false;
  // The right Alt key chooses the layout's third level (AltGr) instead of
  // acting as Alt: it goes on as Ctrl and Alt together, as AltGr does on
  // the platform, so that what it types is text and no menu command.
  bool AltGr = false;
  // The keyboard's NumLock was on: the number pad types digits. Off, its
  // keys are Home, End, the arrows, Page Up and Down, Insert and Delete.
  bool NumLock = true;
};

// Hands one key of the native queue to the window system; next is the text
// event straight after it in the queue (null when the next event is none or
// another kind). True when the key took that text as what it typed: the
// caller drops it. Modifiers and releases never take text; a typing key
// without text leaves its character to the text events, so that one press
// types one character. A number-pad key lets go of the virtual key it went
// down as, whatever NumLock did meanwhile.
bool InputNativeKey(const NativeKey& key, const std::string* next);

}  // namespace display
