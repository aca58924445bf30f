// The program around the main window: the start-up of the application's units
// and of the libraries under them, the main block, and the shut-down. The
// program (duplexion_main.cpp) and the tests' viewer driver both go through here, so a
// test starts and ends the viewer the way the program does.
#pragma once

// The unit initializations in the program's order, on the chosen display
// (made here when none exists yet): DImports; the utility and
// settings units (nothing beyond their use counts); the image library, the
// translation library, the toolbar library and the shell libraries; the main
// window unit (MainInitialize). Matched by ViewerUnitsFinalize; the libraries
// count their uses, so a caller that holds them started keeps them running.
void ViewerUnitsInitialize();

// The libraries' own start-ups in the program's order, each one use more,
// and their stops in the reverse order.
void ViewerLibrariesStart();
void ViewerLibrariesStop();

// The main block up to the main window (steps 1 to 5): the taskbar identity
// (a platform without it answers "not implemented", which is ignored), the
// leak report when a debugger watches, the COM flags, the application with
// its title on the taskbar, and TViewerMain created as the main form. The
// display must have been chosen (platform/display/display.h).
void ViewerProgramStart();
// The whole main block: ViewerProgramStart, then the message loop until the
// main window closes.
void ProgramMainBlock();

// The finalizations after the message loop, in the reverse order: the
// settings are saved unless the main window's close saved them already (a
// failure is told on stderr and the exit goes on), the
// main window is destroyed, the libraries stop and DImports frees what it
// loaded.
void ViewerUnitsFinalize();
