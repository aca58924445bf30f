// The toolbar elements the bar manager works with: bars and their
// collection, dock sites with their rows, bar windows, items, item links,
// item controls and the shared hint window. The manager only sends these
// objects notices and reads a few fields; the toolbar windows, items and
// painters give them their full behaviour by overriding the virtual
// operations declared here, which do the least that the manager relies on.
#pragma once

// One header per element family; most users want them all.
#include "ui/bars/manager/dxBarComponentBase.h"
#include "ui/bars/manager/dxBarItemLinks.h"
#include "ui/bars/windows/dxBarItemControl.h"
#include "ui/bars/windows/dxBarControl.h"
#include "ui/bars/windows/dxBarDockControl.h"
#include "ui/bars/manager/dxBarToolbars.h"
