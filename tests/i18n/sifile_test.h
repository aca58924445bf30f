// Shared by the translation-file tests: forms of their own classes with a
// translation component and two buttons.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "i18n_test.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/stdctrls.h"

inline const std::string kBom = "\xEF\xBB\xBF";

class TMainForm : public TForm {
  DX_COMPONENT_CLASS(TMainForm, TForm)
public:
  using TForm::TForm;
};

class TOtherForm : public TForm {
  DX_COMPONENT_CLASS(TOtherForm, TForm)
public:
  using TForm::TForm;
};

inline std::vector<std::string> Lines(const TStrings& s) { return s.ToStringArray(); }

// A form named MainForm with a translation component siLang1, buttons Button1
// and Label1, languages English and Deutsch, and the caption line of Button1.
template <class Form = TMainForm>
struct TestForm {
  Form form{nullptr};
  TsiLang* lang;
  TButton* button;
  TButton* other;

  explicit TestForm(std::vector<std::string> names = {"English", "Deutsch"}) {
    static std::once_flag once;
    std::call_once(once, [] {
      RegisterFormsClasses();
      RegisterStdCtrlsClasses();
    });
    form.SetName("MainForm");
    lang = new TsiLang(&form);
    lang->SetName("siLang1");
    button = new TButton(&form);
    button->SetName("Button1");
    other = new TButton(&form);
    other->SetName("Label1");
    TStringList list;
    list.AddStrings(names);
    lang->SetLangNames(&list);
    lang->Captions()->Add("Button1" + D + "Open" + D + "Öffnen" + D);
  }
};
