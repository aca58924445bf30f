// The main window's commands: the shortcut keys, the toolbar's open, previous,
// next and about buttons, folder navigation, go to, and delete to the Trash.
#include <memory>

#include "app/Main.h"
#include "app/dl_About.h"

void TViewerMain::btnAboutClick(TObject* /*Sender*/) {
  std::unique_ptr<TdlAbout> about(MakeForm<TdlAbout>(this));
  about->ShowModal();
}
