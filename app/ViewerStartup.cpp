#include "app/ViewerStartup.h"

#include <cstdio>
#include <exception>

#include "app/DImports.h"
#include "app/EarlyOpen.h"
#include "app/Main.h"
#include "app/uConfig.h"
#include "i18n/siComp.h"
#include "imaging/vector/iestartup.h"
#include "platform/classes/registry.h"
#include "platform/com/com.h"
#include "platform/display/display.h"
#include "platform/gdi/fontengine.h"
#include "platform/rtl/system.h"
#include "platform/shell/shell.h"
#include "platform/vcl/forms.h"
#include "shell/ShellLibraries.h"
#include "ui/bars/manager/dxBarStartup.h"

void ViewerLibrariesStart() {
  IEStartLibrary();
  SiStartLibrary();
  dxStartBars();
  ShellLibrariesInitialize();
}

void ViewerLibrariesStop() {
  ShellLibrariesFinalize();
  dxStopBars();
  SiStopLibrary();
  IEStopLibrary();
}

void ViewerUnitsInitialize() {
  PrepareEarlyOpen();
  try {
    // fontconfig starts on a thread of its own while the units start; the
    // first text drawn or measured waits for it.
    win::fontengine::StartFontEngine();
    // The toolbar unit's start-up asks the display what it can show (layered
    // windows, the colour depth): the display is made before it, as the
    // application would make it later anyway.
    if (!win::GetDisplayBackend() && display::DisplayChosen()) display::InitDisplay();
    DImportsInitialize();
    // The registry lives beside the settings file; without a settings folder
    // no file is named and registry keys fail to open.
    SetRegistryFileName(GetConfig()->RegistryFileName());
    // The picture on the command line needs only the settings, the screen and
    // the image library: it decodes while the other libraries start and the
    // main window is made.
    IEStartLibrary();
  } catch (...) {
    DropEarlyOpen();
    throw;
  }
  try {
    StartEarlyOpen();
    ViewerLibrariesStart();
  } catch (...) {
    DropEarlyOpen();
    IEStopLibrary();
    throw;
  }
  IEStopLibrary();
  MainInitialize();
}

void ViewerProgramStart() {
  SetAppUserModelID("Tallowmere.Duplexion");
  ReportMemoryLeaksOnShutdown = IsDebuggerPresent();
  win::CoInitFlags = int32_t(win::COINIT_APARTMENTTHREADED | win::COINIT_DISABLE_OLE1DDE);
  Application->Initialize();
  Application->SetMainFormOnTaskBar(true);
  Application->SetTitle("Tallowmere Duplexion");
  Application->CreateForm<TViewerMain>(&ViewerMain);
}

void ProgramMainBlock() {
  ViewerProgramStart();
  Application->Run();
}

void ViewerUnitsFinalize() {
  // A start-up that ended before the main window's load leaves the early
  // decode running; it must end before the libraries under it stop.
  DropEarlyOpen();
  // The main window unit has nothing to do. The window's close saved the
  // settings and said so when that failed; what is left here is a loop that
  // ended otherwise. A failure to write them must not keep the program from
  // ending.
  try {
    UConfigFinalize();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "Duplexion: the settings could not be saved: %s\n", e.what());
  }
  // The window's components need their libraries, so it goes before they stop.
  if (TViewerMain* form = ViewerMain) {
    ViewerMain = nullptr;
    delete form;
  }
  ViewerLibrariesStop();
  SetRegistryFileName("");
  DImportsFinalize();
}
