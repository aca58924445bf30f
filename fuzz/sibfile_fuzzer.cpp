// A binary translation file read by TSIBFileManager into a TsiLang on a form
// of class TMainForm. Any fault must be the one format error, with the
// component's lists as they were; anything else is a finding.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "i18n/sibfile.h"
#include "i18n/siComp.h"
#include "platform/classes/streams.h"

namespace {

class TMainForm : public TComponent {
  DX_COMPONENT_CLASS(TMainForm, TComponent)
public:
  explicit TMainForm(TComponent* owner) : TComponent(owner) {}
};

std::vector<std::string> Lines(TsiCustomLang& lang) {
  std::vector<std::string> all;
  for (int k = 0; k < kStringsTypeCount; ++k)
    if (TStrings* list = lang.GetKindList(TStringsType(k)))
      for (const std::string& line : list->ToStringArray()) all.push_back(line);
  for (const std::string& name : lang.LangNames()->ToStringArray()) all.push_back(name);
  return all;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  SiStartLibrary();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1 << 18)) return 0;
  TMainForm form(nullptr);
  auto* lang = new TsiLang(&form);
  lang->Captions()->Add("Button1\x01Open\x01");
  const std::vector<std::string> before = Lines(*lang);
  TMemoryStream input;
  if (size) input.WriteBuffer(data, int64_t(size));
  TSIBFileManager manager;
  try {
    manager.LoadFromStream(lang, "TMainForm", input);
  } catch (const Exception& e) {
    if (std::strcmp(e.what(), "Unrecognized stream format!") != 0) __builtin_trap();
    if (Lines(*lang) != before || form.ComponentCount() != 1) __builtin_trap();
  }
  return 0;
}
