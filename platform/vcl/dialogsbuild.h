// What the dialogs built in code share: placing a named control on the form.
#pragma once

#include <cstdint>

#include "platform/vcl/forms.h"

// A control of type T owned by and placed on the form, under the name callers find it by.
template <class T>
T* MakeDialogControl(TCustomForm* form, const char* name, int32_t x, int32_t y, int32_t w, int32_t h) {
  auto* c = new T(form);
  c->SetName(name);
  c->SetParent(form);
  c->SetBounds(x, y, w, h);
  return c;
}
