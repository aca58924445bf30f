// A stored toolbar layout as people and other programs leave it: INI text
// read into a bar of a manager on a form with a dock site, a sub-item and
// items, then its links' second pass and the items' own sections, then
// written again; then the same text read as the whole manager's layout (its
// options, item list and every bar) and written again. Nothing may throw out
// of the bar's reading; the manager's reading ends with its update lock
// released, whatever it throws.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "fuzz/fuzz_framework.h"
#include "platform/classes/inifiles.h"
#include "platform/rtl/exceptions.h"
#include "platform/vcl/graphics.h"
#include "ui/bars/manager/dxBar.h"
#include "ui/bars/manager/dxBarStartup.h"
#include "ui/bars/manager/dxBarSubItems.h"

// LeakSanitizer's switches, present only in builds with the sanitizer.
extern "C" __attribute__((weak)) void __lsan_disable();
extern "C" __attribute__((weak)) void __lsan_enable();

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FuzzStartFramework();
  dxStartBars();
  std::atexit([] { dxStopBars(); });
  // Shown bars measure their captions: what fontconfig's first load makes
  // it keeps, unreachable, for the whole process; loaded here, unwatched, it
  // is no input's leak.
  if (__lsan_disable) __lsan_disable();
  {
    TBitmap bitmap;
    bitmap.Canvas()->TextWidth("Toolbar");
  }
  if (__lsan_enable) __lsan_enable();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1 << 16)) return 0;
  TMemIniFile ini("");
  ini.SetText(std::string_view(reinterpret_cast<const char*>(data), size));
  TForm form(nullptr);
  form.SetName("ViewerMain");
  auto* manager = new TdxBarManager(&form);
  manager->SetName("dxBarManager1");
  auto* dock = new TdxBarDockControl(&form);
  dock->SetName("TopDock");
  dock->SetParent(&form);
  dock->SetAlign(alTop);
  dock->SetBarManager(manager);
  auto* sub = new TdxBarSubItem(&form);
  sub->SetName("FileMenu");
  sub->SetBarManager(manager);
  for (const char* name : {"Open", "Save"}) {
    auto* item = new TdxBarButton(&form);
    item->SetName(name);
    item->SetBarManager(manager);
    sub->ItemLinks()->Add()->SetItem(item);
  }
  TdxBar* other = manager->Bars()->Add();
  other->SetCaption("Other");
  TdxBar* bar = manager->Bars()->Add();
  bar->GetItemLinks()->Add()->SetItem(sub);
  const std::string base = manager->GetSectionBase();
  for (bool full : {false, true}) {
    bar->ReadLayout(&ini, base, full, skIni, 0);
    bar->ReadLayoutLinkData(&ini, base, 0);
    bar->GetItemLinks()->RestoreItemLayouts(&ini, base);
  }
  TMemIniFile out("");
  bar->WriteLayout(&out, base, skIni, 0);
  try {
    manager->ReadLayout(&ini, base, skIni);
  } catch (const Exception&) {
  }
  if (manager->IsBarsUpdateLocked() || manager->ItemsMissingFromLayout) std::abort();
  manager->WriteLayout(&out, base, skIni);
  return 0;
}
