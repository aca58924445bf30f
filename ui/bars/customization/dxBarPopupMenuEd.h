// The form designer's sub-menu editor: a small caption window that holds a
// sub-item's menu open below it, so the menu's links can be edited by drag
// and drop while customizing. At most one exists; showing it for other links
// moves it there. It goes when its links' owner goes, when its menu's close
// box is pressed, and with the Customize dialog.
#pragma once

#include <cstdint>

#include "platform/vcl/forms.h"

class TdxBarItemLinks;

class TdxBarSubMenuEditor : public TForm {
  DX_COMPONENT_CLASS(TdxBarSubMenuEditor, TForm)
public:
  explicit TdxBarSubMenuEditor(TComponent* AOwner);
  ~TdxBarSubMenuEditor() override;

  void FormActivate(TObject* Sender);
  void FormClose(TObject* Sender, TCloseAction& Action);
  void FormDestroy(TObject* Sender);

  TdxBarItemLinks* EditedLinks() const { return links_; }
  // Null closes the editor; other links are watched through their owner.
  void SetEditedLinks(TdxBarItemLinks* ALinks);
  // Released when its window exists, else freed; nothing while it is being destroyed.
  void CloseEditor();

  static void RegisterClasses();

protected:
  void CreateParams(TCreateParams& Params) override;
  void Dispatch(TMessage& message) override;
  void DoShow() override;
  void Notification(TComponent* AComponent, TOperation Operation) override;

private:
  // Puts the links' window below the caption.
  void PlaceLinksWindow();

  TdxBarItemLinks* links_ = nullptr;
  TComponent* watched_ = nullptr;
  int32_t linksWidth_ = 0;
  bool closing_ = false;
};

// Shows the editor for ALinks, making it when none exists.
void ShowSubMenuEditor(TdxBarItemLinks* ALinks);
// The open sub-menu editor; null when none.
TdxBarSubMenuEditor* SubMenuEditor();
