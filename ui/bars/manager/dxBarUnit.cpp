// The toolbar unit's start-up and shut-down: its process-wide state made once
// before the main form exists and released after the main window has closed.
// The steps and their order are told in dxBarStartup.h.
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "platform/gdi/icon.h"
#include "platform/vcl/forms.h"
#include "platform/win/winuser.h"
#include "ui/bars/manager/dxBar.h"
#include "ui/bars/windows/dxBarApplicationMenu.h"
#include "ui/bars/windows/dxBarButtonControls.h"
#include "ui/bars/manager/dxBarButtons.h"
#include "ui/bars/manager/dxBarComponents.h"
#include "ui/bars/customization/dxBarDesignController.h"
#include "ui/bars/painters/dxBarDrawing.h"
#include "ui/bars/windows/dxBarEditControls.h"
#include "ui/bars/manager/dxBarEditItems.h"
#include "ui/bars/manager/dxBarHooks.h"
#include "ui/bars/manager/dxBarLabels.h"
#include "ui/bars/accessibility/dxBarNavigation.h"
#include "ui/bars/customization/dxBarQuickCustomization.h"
#include "ui/bars/manager/dxBarRoutines.h"
#include "ui/bars/windows/dxBarScreenTip.h"
#include "ui/bars/manager/dxBarStartup.h"
#include "ui/bars/windows/dxBarStaticControls.h"
#include "ui/bars/manager/dxBarSubItems.h"
#include "ui/bars/windows/dxBarSystemMenu.h"
#include "ui/lookandfeel/dxCore.h"

namespace {

// Builds up and tears down the toolbar library's process-wide state through dxBarUnitStart and
// dxBarUnitStop. One table pairs item classes with control classes and the function that makes
// each control; start-up feeds it to the class registry and installs MakeItemControl, which
// searches the same table, so the two cannot disagree. The drag and sizing cursors are painted
// pixel by pixel from character rows, put into the program module by name and then handed to
// Screen. This template supplies the table's makers: each instantiation has the same signature, so
// controls of different types fit one function pointer field.
template <class T>
TdxBarItemControl* Make(TCustomdxBarControl* ABar, TdxBarItemLink* ALink) {
  return new T(ABar, ALink);
}

// Which control shows which item, in the order of registration.
const TdxBarItemClassRow kItemClasses[] = {
    {TdxBarButton::StaticClass(), TdxBarButtonControl::StaticClass(), true, &Make<TdxBarButtonControl>},
    {TdxBarLargeButton::StaticClass(), TdxBarLargeButtonControl::StaticClass(), true, &Make<TdxBarLargeButtonControl>},
    {TdxBarEdit::StaticClass(), TdxBarEditControl::StaticClass(), true, &Make<TdxBarEditControl>},
    {TCustomdxBarCombo::StaticClass(), TCustomdxBarComboControl::StaticClass(), true, &Make<TCustomdxBarComboControl>},
    {TdxBarCombo::StaticClass(), TdxBarComboControl::StaticClass(), true, &Make<TdxBarComboControl>},
    {TdxBarSubItem::StaticClass(), TdxBarSubItemControl::StaticClass(), true, &Make<TdxBarSubItemControl>},
    {TdxBarListItem::StaticClass(), TdxBarContainerItemControl::StaticClass(), true, &Make<TdxBarContainerItemControl>},
    {TdxBarContainerItem::StaticClass(), TdxBarContainerItemControl::StaticClass(), true,
     &Make<TdxBarContainerItemControl>},
    {TdxBarExtraPaneListItem::StaticClass(), TdxBarContainerItemControl::StaticClass(), false,
     &Make<TdxBarContainerItemControl>},
    {TdxBarLabel::StaticClass(), TdxBarCustomStaticControl::StaticClass(), false, &Make<TdxBarCustomStaticControl>},
    {TdxBarSeparator::StaticClass(), TdxBarSeparatorControl::StaticClass(), true, &Make<TdxBarSeparatorControl>},
    {TdxBarApplicationMenuButtonItem::StaticClass(), TdxBarApplicationMenuButtonControl::StaticClass(), false,
     &Make<TdxBarApplicationMenuButtonControl>},
    {TdxBarQuickCustExtButton::StaticClass(), TdxBarQuickCustExtButtonControl::StaticClass(), false,
     &Make<TdxBarQuickCustExtButtonControl>},
    {TdxBarQuickCustItem::StaticClass(), TdxBarQuickCustItemControl::StaticClass(), false,
     &Make<TdxBarQuickCustItemControl>},
    {TdxBarQuickAccessItem::StaticClass(), TdxBarSubItemControl::StaticClass(), false, &Make<TdxBarSubItemControl>},
    {TSystemMenuSubItem::StaticClass(), TSystemMenuSubItemControl::StaticClass(), false,
     &Make<TSystemMenuSubItemControl>},
};

// The maker the item links call: the row naming the control class makes it.
TdxBarItemControl* MakeItemControl(TClass AControlClass, TCustomdxBarControl* ABar, TdxBarItemLink* ALink) {
  // The match is on the exact control class, not on an ancestor, and the first row wins. Several
  // rows share a class, such as the three that name TdxBarContainerItemControl; that is harmless
  // as long as they also carry the same maker.
  for (const TdxBarItemClassRow& row : kItemClasses)
    if (row.ControlClass == AControlClass) return row.Make(ABar, ALink);
  // A class without a row, or a null class, ends here instead of returning null, so a caller gets
  // either a row's result or an exception.
  throw EdxException(std::string("dxBarCreateItemControl: no item control of class ") +
                     (AControlClass ? AControlClass->Name : "(none)"));
}

// Rows with Listed false are registered too; the flag is merely passed on.
void RegisterItemClasses() {
  for (const TdxBarItemClassRow& row : kItemClasses) RegisterBarItemClass(row.ItemClass, row.ControlClass, row.Listed);
  SetdxBarCreateItemControlProc(&MakeItemControl);
}

// ---------------------------------------------------------------- cursors
// Drawn here rather than taken from a resource: 32 x 32, '#' black, 'o'
// white, anything else transparent.

class TCursorPicture {
public:
  // Paints over what is already in the picture, each string one pixel row starting at ALeft. A
  // space leaves the pixel beneath as it was, and an empty string just moves down a row, so later
  // calls can be layered on earlier ones.
  void Rows(int32_t ALeft, int32_t ATop, std::initializer_list<const char*> ARows) {
    int32_t y = ATop;
    for (const char* row : ARows) {
      for (int32_t x = ALeft; *row; ++row, ++x) {
        if (*row == '#') Put(x, y, 0xFF000000u);
        if (*row == 'o') Put(x, y, 0xFFFFFFFFu);
      }
      ++y;
    }
  }
  void Put(int32_t X, int32_t Y, uint32_t AColor) {
    // Clips silently, so a shape may reach past the 32 x 32 square without writing outside the
    // vectors.
    if (X < 0 || Y < 0 || X >= kSize || Y >= kSize) return;
    pixels_[size_t(Y * kSize + X)] = AColor;
    // Mask 0 makes the pixel opaque. The mask starts as all ones, so whatever is never painted
    // stays transparent.
    mask_[size_t(Y * kSize + X)] = 0;
  }
  win::HCURSOR Make(int32_t AHotX, int32_t AHotY) const {
    win::HCURSOR cursor = win::CreateIconFromPixels(kSize, kSize, pixels_.data(), mask_.data());
    // A failed creation is passed on as null; otherwise the new icon is turned into a cursor and
    // given its hot spot.
    if (cursor) {
      cursor->IsIcon = false;
      cursor->HotX = AHotX;
      cursor->HotY = AHotY;
    }
    return cursor;
  }

private:
  static constexpr int32_t kSize = 32;
  std::vector<uint32_t> pixels_ = std::vector<uint32_t>(kSize * kSize, 0);
  std::vector<uint8_t> mask_ = std::vector<uint8_t>(kSize * kSize, 1);
};

// The arrow of the drag cursors, its tip the hot spot.
void DrawDragArrow(TCursorPicture& APicture) {
  // Starting at 0, 0 puts the tip in the corner pixel, which is why the drag cursors pass 0, 0 to
  // Make. The arrow takes columns 0 to 10 and rows 0 to 16; the dragged item starts at row 18,
  // just below.
  APicture.Rows(0, 0, {"#", "##", "#o#", "#oo#", "#ooo#", "#oooo#", "#ooooo#", "#oooooo#", "#ooooooo#", "#oooooooo#",
                       "#ooooo#####", "#oo#oo#", "#o# #oo#", "##  #oo#", "#    #oo#", "     #oo#", "      ##"});
}

// The dragged item: a dotted frame below the arrow.
void DrawDraggedItem(TCursorPicture& APicture) {
  // The empty strings make the gaps between the dots of the vertical sides: the frame covers
  // columns 9 to 21 and rows 18 to 24, with dots on every second one.
  APicture.Rows(9, 18, {"# # # # # # #", "", "#           #", "", "#           #", "", "# # # # # # #"});
}

win::HCURSOR DrawDragCursor() {
  TCursorPicture picture;
  DrawDragArrow(picture);
  DrawDraggedItem(picture);
  return picture.Make(0, 0);
}

// The drag cursor with a plus sign.
win::HCURSOR DrawDragCopyCursor() {
  TCursorPicture picture;
  DrawDragArrow(picture);
  DrawDraggedItem(picture);
  // Has to come after the frame: the box covers columns 20 to 28 and rows 11 to 19, and its white
  // inside hides the frame's corner dot at 21, 18.
  picture.Rows(20, 11, {"#########", "#ooooooo#", "#ooo#ooo#", "#ooo#ooo#", "#o#####o#", "#ooo#ooo#", "#ooo#ooo#",
                        "#ooooooo#", "#########"});
  return picture.Make(0, 0);
}

// The arrow over a crossed-out circle.
win::HCURSOR DrawDragNoDropCursor() {
  TCursorPicture picture;
  constexpr int32_t cx = 20, cy = 21, r = 7;
  for (int32_t y = cy - r; y <= cy + r; ++y)
    for (int32_t x = cx - r; x <= cx + r; ++x) {
      // Works on squared distances from the centre to avoid roots. The ring takes 25 to 49: an
      // offset of 5, 0 gives 25 and is painted, 4, 0 gives 16 and stays open. The bar takes
      // offsets whose x and y differ by at most 1, so 3, 2 is painted; it runs from upper left to
      // lower right.
      const int32_t d2 = (x - cx) * (x - cx) + (y - cy) * (y - cy), diagonal = (x - cx) - (y - cy);
      const bool ring = d2 >= (r - 2) * (r - 2) && d2 <= r * r;
      const bool bar = d2 <= r * r && diagonal >= -1 && diagonal <= 1;
      if (ring || bar) picture.Put(x, y, 0xFF000000u);
    }
  // The circle spans columns 13 to 27, clear of the arrow's last column 10, so neither covers the
  // other.
  DrawDragArrow(picture);
  return picture.Make(0, 0);
}

// A double arrow across a bar, its centre the hot spot.
win::HCURSOR DrawEditSizingCursor() {
  TCursorPicture picture;
  // Fifteen rows of 22 characters from 5, 8 fill columns 5 to 26 and rows 8 to 22. The middle row
  // is therefore 15 and the upright bar lies in columns 15 and 16, which gives the hot spot 16,
  // 15. Moving the picture means moving the hot spot with it.
  picture.Rows(5, 8, {"          ##          ", "          ##          ", "          ##          ",
                      "          ##          ", "   #      ##      #   ", "  ##      ##      ##  ",
                      " #o########o#######o# ", "#ooooooooooooooooooo##", " #o########o#######o# ",
                      "  ##      ##      ##  ", "   #      ##      #   ", "          ##          ",
                      "          ##          ", "          ##          ", "          ##          "});
  return picture.Make(16, 15);
}

void InstallCursors() {
  struct TCursorRow {
    int32_t Id;
    const char* Name;
    win::HCURSOR (*Draw)();
  };
  static const TCursorRow kCursors[] = {
      {crdxBarDrag, "DXBARDRAGCURSOR", &DrawDragCursor},
      {crdxBarDragCopy, "DXBARDRAGCOPYCURSOR", &DrawDragCopyCursor},
      {crdxBarDragNoDrop, "DXBARDRAGNODROPCURSOR", &DrawDragNoDropCursor},
      {crdxBarEditSizing, "DXBAREDITSIZINGCURSOR", &DrawEditSizingCursor},
  };
  const win::HINSTANCE program = win::GetModuleHandle(nullptr);
  for (const TCursorRow& row : kCursors) {
    // A cursor the module already has under this name is kept, so the drawing runs only when the
    // lookup fails.
    if (!win::LoadCursor(program, row.Name)) win::RegisterModuleCursor(program, row.Name, row.Draw());
    // Loads by name again, so Screen gets the module's cursor whichever way it came there. Without
    // a Screen the cursors are still registered, but their ids are not set.
    if (Screen) Screen->SetCursors(row.Id, win::LoadCursor(program, row.Name));
  }
}

}  // namespace

// A view of the static table, not a copy, in registration order; it stays valid while the program
// runs.
std::span<const TdxBarItemClassRow> dxBarItemClassRows() { return kItemClasses; }

// The cursor step hands its cursors to Screen only if that exists by now. The result of
// dxBarManagerList is not used here; the call pairs with FreeBarManagerList in dxBarUnitStop.
void dxBarUnitStart() {
  dxBarRegisterProperties();
  dxBarScreenTipsRegister();
  BindBarUser32();
  dxBarManagerList();
  ReadScreenColorDepth();
  BuildDitherBrush();
  CreateNavigationController();
  RegisterItemClasses();
  InstallDesignController();
  InstallCursors();
  JoinBarInitProc();
}

// Not the exact reverse of the start: the finalizing mark is set first, so every later step runs
// with it in place, and leaving the init procedure comes last although joining it was also last.
void dxBarUnitStop() {
  MarkBarUnitFinalizing();
  FreeNavigationController();
  FreeItemClassRegistry();
  FreeDesignControllerInstance();
  FreeSharedFlatPainter();
  FreeDitherBrush();
  FreeBarManagerList();
  ReleaseBarUser32();
  // Takes MakeItemControl out of use; the class registry it was installed with has already been
  // freed above.
  SetdxBarCreateItemControlProc(nullptr);
  LeaveBarInitProc();
}
