/*
 * Puts a creator function into COM's class table and takes it out again. Each call of the creator
 * builds a new object, whose QueryInterface decides what the caller receives; the object adds no
 * state of its own.
 */
#include "platform/shell/folders/taskbar.h"

namespace win {

namespace {

class TTaskbarList : public TComObject<ITaskbarList2> {
public:
  HRESULT QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    // One pointer serves all three identifiers, because ITaskbarList2 derives from ITaskbarList.
    if (iid == IID_IUnknown || iid == IID_ITaskbarList || iid == IID_ITaskbarList2)
      return AnswerInterface<ITaskbarList2>(this, out);
    return E_NOINTERFACE;
  }
  HRESULT HrInit() override { return E_NOTIMPL; }
  HRESULT AddTab(HWND) override { return E_NOTIMPL; }
  HRESULT DeleteTab(HWND) override { return E_NOTIMPL; }
  HRESULT ActivateTab(HWND) override { return E_NOTIMPL; }
  HRESULT SetActiveAlt(HWND) override { return E_NOTIMPL; }
  HRESULT MarkFullscreenWindow(HWND, bool) override { return E_NOTIMPL; }
};

}  // namespace

HRESULT CreateTaskbarList(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  auto* object = new TTaskbarList;
  // QueryInterface takes the first reference; a refused interface leaves the object unreferenced.
  const HRESULT hr = object->QueryInterface(iid, out);
  // With no reference taken, no Release will ever free the object, so it is deleted here.
  if (hr != S_OK) delete object;
  return hr;
}

void RegisterTaskbarListClass() { RegisterComClass(CLSID_TaskbarList, &CreateTaskbarList); }

void UnregisterTaskbarListClass() { UnregisterComClass(CLSID_TaskbarList); }

}  // namespace win
