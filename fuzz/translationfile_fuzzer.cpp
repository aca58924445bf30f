// A translation text file read into a TsiLang on a form, written back, read
// again and merged. Bad input must end in a clean result or an error, never
// in a crash; a file of our own writer must read back into the same file.
#include <cstddef>
#include <cstdint>
#include <string>

#include "i18n/siComp.h"
#include "platform/classes/streams.h"

namespace {

class TFuzzMainForm : public TComponent {
  DX_COMPONENT_CLASS(TFuzzMainForm, TComponent)
public:
  explicit TFuzzMainForm(TComponent* owner) : TComponent(owner) {}
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  SiStartLibrary();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // A translation file of a few forms is tens of kilobytes; larger ones only slow the sanitizers down.
  if (size > (1 << 18)) return 0;
  TFuzzMainForm form(nullptr);
  auto* lang = new TsiLang(&form);
  TMemoryStream input;
  if (size) input.WriteBuffer(data, int64_t(size));
  lang->LoadFromStream(input, true, true);

  TStringStream written;
  lang->SaveToStream(written, "~!@#");
  TFuzzMainForm again(nullptr);
  auto* back = new TsiLang(&again);
  back->LoadFromStream(written, true, true);
  TStringStream rewritten;
  back->SaveToStream(rewritten, "~!@#");
  // What our writer wrote reads back and is written as the same text.
  if (rewritten.DataString() != written.DataString()) __builtin_trap();

  back->MergeFromStream(input);
  return 0;
}
