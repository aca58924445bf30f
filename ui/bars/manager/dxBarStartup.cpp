#include "ui/bars/manager/dxBarStartup.h"

#include "ui/bars/manager/dxBar.h"
#include "ui/bars/customization/dxBarCustomCustomizationForm.h"
#include "ui/bars/customization/dxBarNameEd.h"
#include "ui/bars/manager/dxBarStrs.h"
#include "ui/bars/statusbar/dxStatusBar.h"
#include "ui/lookandfeel/cxLookAndFeelStartup.h"

namespace {

// The start-up order of the units; shut-down runs it backwards. A unit
// without routines yet keeps its row, so its place in the order is fixed.
constexpr TdxUnitRow kUnits[] = {
    {"dxBarStrs", &dxBarStrsUnitStart, &dxBarStrsUnitStop},  // the texts under "BarSuite"
    {"dxBarCustomCustomizationForm", &dxBarCustomCustomizationFormUnitStart,
     &dxBarCustomCustomizationFormUnitStop},  // the dialog class, the list messages, the dialog slot
    {"dxBar", &dxBarUnitStart, &dxBarUnitStop},  // the toolbar unit's start-up and shut-down
    {"dxStatusBar", &dxStatusBarUnitStart, &dxStatusBarUnitStop},  // the panel style registry and texts
    {"dxBarNameEd", &dxBarNameEdUnitStart, &dxBarNameEdUnitStop},  // the manager's name dialog slot
};

}  // namespace

TdxUnitTable& dxBarUnits() {
  static TdxUnitTable table(kUnits);
  return table;
}

void dxStartBars() {
  cxStartLookAndFeel();
  try {
    dxBarUnits().Start();
  } catch (...) {
    cxStopLookAndFeel();
    throw;
  }
}

void dxStopBars() {
  dxBarUnits().Stop();
  cxStopLookAndFeel();
}
