#include "app/dl_About.h"

#include <mutex>

#include "app/dl_AboutForm.inc.h"
#include "i18n/siLngLnk.h"
#include "platform/classes/formres.h"
#include "platform/classes/typinfo.h"
#include "platform/gdi/text.h"
#include "platform/rtl/sysutils.h"
#include "platform/shell/shellexec.h"
#include "platform/vcl/extctrls.h"
#include "platform/vcl/graphics.h"
#include "platform/vcl/stdctrls.h"
#include "platform/vcl/stdctrlspaint.h"

namespace {

// The description links to the main window's translation components by the
// form's name ("ViewerMain.siLang1"); the forms on the screen answer for it.
TComponent* FindFormByName(std::string_view name) {
  if (!Screen) return nullptr;
  for (int32_t i = 0; i < Screen->FormCount(); ++i) {
    TCustomForm* form = Screen->Forms(i);
    if (SameText(form->Name(), name)) return form;
  }
  return nullptr;
}

void Fill(TCanvas* c, TColor color, int32_t l, int32_t t, int32_t r, int32_t b) {
  c->Brush()->SetColor(color);
  c->FillRect(TRect(l, t, r, b));
}

// The program's icon: a red and a cyan picture overlapping as an anaglyph
// shows a stereo pair, on a dark frame.
void DrawProgramIcon(TCanvas* c) {
  Fill(c, clBtnFace, 0, 0, 32, 32);
  Fill(c, TColor(0x303030), 1, 4, 31, 28);
  Fill(c, TColor(0x0000D0), 4, 8, 20, 24);      // red (BGR order)
  Fill(c, TColor(0xD0D000), 12, 8, 28, 24);     // cyan
  Fill(c, TColor(0x404040), 12, 8, 20, 24);     // where both overlap
  Fill(c, TColor(0xF0F0F0), 14, 12, 18, 14);    // a highlight in the shared part
}

}  // namespace

TdlAbout::TdlAbout(TComponent* AOwner) : TForm(AOwner) { RegisterClasses(); }

void TdlAbout::RegisterClasses() {
  static std::once_flag once;
  std::call_once(once, [] {
    RegisterStdCtrlsClasses();
    RegisterExtCtrlsClasses();
    RegisterFindGlobalComponentProc(FindFormByName);
    using F = TdlAbout;
    Published<F>()
        .Method("FormCreate", &F::FormCreate)
        .Method("Button1Click", &F::Button1Click)
        .Method("lblTallowmereClick", &F::lblTallowmereClick)
        .Field("Image1", &F::Image1)
        .Field("Label1", &F::Label1)
        .Field("lblCopyright", &F::lblCopyright)
        .Field("lblTallowmere", &F::lblTallowmere)
        .Field("Label3", &F::Label3)
        .Field("Label2", &F::Label2)
        .Field("Button1", &F::Button1)
        .Field("siLangLinked1", &F::siLangLinked1);
    RegisterClass(F::StaticClass());
    RegisterFormResource("TdlAbout", kAboutDescription);
  });
}

void TdlAbout::Loaded() {
  TForm::Loaded();
  if (Image1) DrawProgramIcon(Image1->Canvas());
}

void TdlAbout::FormCreate(TObject* /*Sender*/) {
  // Every language applied lays the notice out anew for its own text.
  siLangLinked1->OnChangeLanguage = [this](TObject*) { FitCopyright(); };
  // Joining the dispatcher re-applies only a language other than the form's
  // own; the stored texts of the first language (the title's version among
  // them) are to give way to the translation's as well.
  siLangLinked1->ApplyActiveLanguage();
}

void TdlAbout::FitCopyright() {
  // The notice stands right of the icon, with the icon's margin to the right
  // edge; a text longer than that room (the German one) wraps onto more lines
  // instead of running past the edge.
  const int32_t room = ClientWidth() - lblCopyright->Left() - Image1->Left();
  TMeasureDC m(lblCopyright->Font());
  TRect r{0, 0, room, 0};
  win::UINT flags = win::DT_CALCRECT | win::DT_WORDBREAK | win::DT_EXPANDTABS;
  if (!lblCopyright->ShowAccelChar()) flags |= win::DT_NOPREFIX;
  win::DrawText(m.Handle(), lblCopyright->Caption(), -1, &r, flags);
  lblCopyright->SetAutoSize(false);
  lblCopyright->SetWordWrap(true);
  lblCopyright->SetBounds(lblCopyright->Left(), lblCopyright->Top(), room, r.Height());
}

void TdlAbout::Button1Click(TObject* /*Sender*/) { SetModalResult(mrOk); }

void TdlAbout::lblTallowmereClick(TObject* Sender) {
  auto* label = dynamic_cast<TLabel*>(Sender);
  if (!label) return;
  const std::string target = label->Caption() + "/?src=Duplexion";
  SHELLEXECUTEINFOW info;
  info.hwnd = Handle();
  info.lpFile = target.c_str();
  // Whether the desktop could open it is not reported.
  ShellExecuteExW(&info);
}
