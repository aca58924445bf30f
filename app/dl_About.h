// The modal "Info" box: the program's icon, name and version, a notice, the
// maker's and the product's web addresses as links, and OK. Its texts follow
// the main window's active language through a linked translation component.
#pragma once

#include "platform/vcl/forms.h"

class TImage;
class TLabel;
class TButton;
class TsiLangLinked;

class TdlAbout : public TForm {
  DX_COMPONENT_CLASS(TdlAbout, TForm)
public:
  explicit TdlAbout(TComponent* AOwner);

  TImage* Image1 = nullptr;
  TLabel* Label1 = nullptr;
  TLabel* lblCopyright = nullptr;
  TLabel* lblTallowmere = nullptr;
  TLabel* Label3 = nullptr;
  TLabel* Label2 = nullptr;
  TButton* Button1 = nullptr;
  TsiLangLinked* siLangLinked1 = nullptr;

  void FormCreate(TObject* Sender);
  void Button1Click(TObject* Sender);
  // Both link labels: opens the label's caption with the desktop's opener.
  void lblTallowmereClick(TObject* Sender);

  // Registers the class, its published fields and handlers, and its
  // description. Safe to call more than once.
  static void RegisterClasses();

protected:
  void Loaded() override;

private:
  // Wraps the notice label within the room right of the icon, as tall as its text.
  void FitCopyright();
};
