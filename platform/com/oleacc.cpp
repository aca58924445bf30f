/*
 * Copies and clears variants, records accessibility events and passes objects across window
 * messages as integer cookies. A window answers WM_GETOBJECT with LresultFromObject, which parks a
 * referenced object in a locked map; AccessibleObjectFromWindow sends that message and redeems the
 * cookie through ObjectFromLresult. Events gather in a separate locked list until TakeWinEvents
 * empties it.
 */
#include "platform/com/oleacc.h"

#include <map>
#include <mutex>
#include <utility>

namespace win {

const IID IID_IAccessible{0x618736E0, 0x3C3D, 0x11CF, {0x81, 0x0C, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};
const IID IID_IEnumVARIANT{0x00020404, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
const IID IID_IOleWindow{0x00000114, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

void VariantInit(VARIANT* v) {
  if (v) *v = VARIANT();
}

HRESULT VariantClear(VARIANT* v) {
  if (!v) return E_INVALIDARG;
  if ((v->vt == VT_UNKNOWN || v->vt == VT_DISPATCH) && v->punkVal) v->punkVal->Release();
  *v = VARIANT();
  return S_OK;
}

HRESULT VariantCopy(VARIANT* dst, const VARIANT* src) {
  if (!dst || !src) return E_INVALIDARG;
  int64_t integer = 0;
  // The kind is checked before dst is touched, so a refused copy leaves dst as it was.
  // VariantToInt64 serves as the test for the integer kinds; its value is not used.
  if (src->vt != VT_EMPTY && src->vt != VT_DATE && src->vt != VT_UNKNOWN && src->vt != VT_DISPATCH &&
      !VariantToInt64(*src, integer))
    return DISP_E_BADVARTYPE;
  // Copying a variant onto itself must stop here, because the clear below would wipe the source.
  if (dst == src) return S_OK;
  VariantClear(dst);
  *dst = *src;
  if ((dst->vt == VT_UNKNOWN || dst->vt == VT_DISPATCH) && dst->punkVal) dst->punkVal->AddRef();
  return S_OK;
}

// vt decides which union member is read, and so the sign: 32 set bits give -1 as VT_I4 but
// 4294967295 as VT_UI4. For other kinds value is left unchanged.
bool VariantToInt64(const VARIANT& v, int64_t& value) {
  switch (v.vt) {
    case VT_I1: value = v.cVal; return true;
    case VT_UI1: value = v.bVal; return true;
    case VT_I2: value = v.iVal; return true;
    case VT_UI2: value = v.uiVal; return true;
    case VT_I4: value = v.lVal; return true;
    case VT_UI4: value = v.ulVal; return true;
    case VT_INT: value = v.intVal; return true;
    case VT_UINT: value = v.uintVal; return true;
    case VT_I8: value = v.llVal; return true;
    case VT_UI8: value = int64_t(v.ullVal); return true;
    default: return false;
  }
}

namespace {

struct Events {
  std::mutex M;
  std::vector<TWinEventRecord> Told;
};
Events& EV() {
  static auto* e = new Events;
  return *e;
}

// Objects handed out through WM_GETOBJECT, waiting for ObjectFromLresult.
struct Cookies {
  std::mutex M;
  std::map<LRESULT, IUnknown*> Objects;
  // Starts at 1 because 0 is LresultFromObject's answer for no object.
  LRESULT Next = 1;
};
Cookies& CK() {
  static auto* c = new Cookies;
  return *c;
}

}  // namespace

void NotifyWinEvent(uint32_t event, HWND hwnd, int32_t objectId, int32_t childId) {
  std::lock_guard lk(EV().M);
  EV().Told.push_back({event, hwnd, objectId, childId});
}

std::vector<TWinEventRecord> TakeWinEvents() {
  std::lock_guard lk(EV().M);
  return std::exchange(EV().Told, {});
}

LRESULT LresultFromObject(REFIID iid, WPARAM, IUnknown* object) {
  if (!object) return 0;
  IUnknown* held = nullptr;
  // The reference that QueryInterface adds is the one the map keeps; the caller's own reference on
  // object is untouched.
  if (FAILED(object->QueryInterface(iid, reinterpret_cast<void**>(&held))) || !held) return 0;
  std::lock_guard lk(CK().M);
  const LRESULT cookie = CK().Next++;
  CK().Objects[cookie] = held;
  return cookie;
}

HRESULT ObjectFromLresult(LRESULT cookie, REFIID iid, WPARAM, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  IUnknown* held = nullptr;
  {
    std::lock_guard lk(CK().M);
    auto it = CK().Objects.find(cookie);
    if (it == CK().Objects.end()) return E_INVALIDARG;
    held = it->second;
    // The cookie is used up before the interface is asked for, so it is gone even when the object
    // lacks iid. The map's reference is dropped below, outside the lock.
    CK().Objects.erase(it);
  }
  const HRESULT hr = held->QueryInterface(iid, out);
  held->Release();
  return hr;
}

HRESULT AccessibleObjectFromWindow(HWND hwnd, uint32_t objectId, REFIID iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (!IsWindow(hwnd)) return E_INVALIDARG;
  // Going through int32_t keeps the sign: 0xFFFFFFFC arrives as -4, OBJID_CLIENT, rather than
  // 4294967292 where LPARAM is 64 bits wide.
  const LRESULT cookie = SendMessage(hwnd, WM_GETOBJECT, 0, LPARAM(int32_t(objectId)));
  if (cookie <= 0) return E_FAIL;
  return ObjectFromLresult(cookie, iid, 0, out);
}

}  // namespace win
