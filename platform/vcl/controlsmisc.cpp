// TCustomControl, TGraphicControl and their canvas; the mouse object;
// shortcuts and shift states; utility windows; cursor names; the published
// properties of the control classes.
#include <algorithm>
#include <mutex>
#include <unordered_map>

#include "platform/classes/typinfo.h"
#include "platform/rtl/locale.h"
#include "platform/rtl/platformtexts.h"
#include "platform/rtl/sysutils.h"
#include "platform/vcl/actnlist.h"
#include "platform/vcl/controls.h"
#include "platform/vcl/controls_internal.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/imglist.h"
#include "platform/vcl/timers.h"

// ---------------------------------------------------------------- control canvases
namespace {
// Canvases holding a window DC; the DCs go back after each message.
std::vector<TControlCanvas*>& CanvasList() {
  // The pointers are not owned. CreateHandle adds a canvas once it has a DC, and FreeHandle takes
  // it out, so the list holds exactly the canvases with a DC to give back.
  static std::vector<TControlCanvas*> list;
  return list;
}
}  // namespace

void vcl_FreeDeviceContexts() {
  // The loop ends because FreeHandle removes its canvas from the list; working from the back needs
  // no iterator that the removal could break.
  auto& list = CanvasList();
  while (!list.empty()) list.back()->FreeHandle();
}

TControlCanvas::~TControlCanvas() { FreeHandle(); }

void TControlCanvas::SetControl(TControl* control) {
  if (control_ == control) return;
  // The DC belongs to the old control's window and carries its origin and clipping, so it must go
  // before the control changes. Passing null detaches the canvas.
  FreeHandle();
  control_ = control;
}

// Gets a DC when drawing happens outside a paint message. A windowed control uses its own window,
// any other control its parent's. With no control, parent or DC to be had, the canvas is left
// without a handle.
void TControlCanvas::CreateHandle() {
  if (!control_) return;
  win::HWND h = nullptr;
  auto* w = dynamic_cast<TWinControl*>(control_);
  if (w) h = w->Handle();
  else if (control_->Parent()) h = control_->Parent()->Handle();
  if (!h) return;
  dc_ = win::GetDCEx(h, nullptr, win::DCX_CACHE | win::DCX_CLIPSIBLINGS);
  if (!dc_) return;
  dcWindow_ = h;
  if (!w) {
    // Shifts the parent's DC so that the control draws from its own (0, 0): for a control at Left
    // 20 and Top 10 the origin is (-20, -10), and a point drawn at (0, 0) lands at (20, 10) in the
    // parent. The clipping follows because its rectangle is read in the shifted coordinates.
    win::SetWindowOrgEx(dc_, -control_->Left(), -control_->Top(), nullptr);
    win::IntersectClipRect(dc_, 0, 0, control_->Width(), control_->Height());
  }
  CanvasList().push_back(this);
  SetHandle(dc_);
}

void TControlCanvas::FreeHandle() {
  // dc_ is set for DCs taken by CreateHandle, not for one put in with SetHandle. A paint DC is
  // therefore not released here; it belongs to whoever supplied it.
  if (!dc_) return;
  // The canvas may have been given another handle in the meantime, and that one must stay.
  if (HandleAllocated() && Handle() == dc_) SetHandle(nullptr);
  // The DC has to go back with the window it came from, which is why dcWindow_ is remembered: the
  // control may have another parent by now.
  win::ReleaseDC(dcWindow_, dc_);
  dc_ = nullptr;
  dcWindow_ = nullptr;
  auto& list = CanvasList();
  list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

// ---------------------------------------------------------------- TCustomControl
TCustomControl::TCustomControl(TComponent* AOwner) : TWinControl(AOwner) {
  canvas_ = std::make_unique<TControlCanvas>();
  canvas_->SetControl(this);
}

// The canvas gives back its window DC and forgets the control before the base class destructors
// take the control apart.
TCustomControl::~TCustomControl() { canvas_->SetControl(nullptr); }

void TCustomControl::Paint() {}

void vcl_detail::PaintOnCanvas(TControlCanvas& canvas, win::HDC dc, const std::function<void()>& paint) {
  // A window DC left from earlier drawing goes back first; otherwise the paint DC would replace it
  // on the canvas while it is still on loan.
  canvas.FreeHandle();
  canvas.Lock();
  canvas.SetHandle(dc);
  // The destructor runs on return and on an exception from paint alike. The handle goes before the
  // lock does, so the canvas is not unlocked with a DC that ends with the paint call.
  struct Release {
    TControlCanvas& c;
    ~Release() {
      c.SetHandle(nullptr);
      c.Unlock();
    }
  } release{canvas};
  paint();
}

void TCustomControl::PaintWindow(win::HDC dc) {
  // Paint draws through the canvas and needs no DC of its own; for the length of the call the
  // canvas stands on the DC passed in.
  vcl_detail::PaintOnCanvas(*canvas_, dc, [this] { Paint(); });
}

// ---------------------------------------------------------------- TGraphicControl
TGraphicControl::TGraphicControl(TComponent* AOwner) : TControl(AOwner) {
  canvas_ = std::make_unique<TControlCanvas>();
  canvas_->SetControl(this);
}

TGraphicControl::~TGraphicControl() { canvas_->SetControl(nullptr); }

void TGraphicControl::WMPaint(TMessage& m) {
  // A graphic control has no window to begin painting on, so the DC must come with the message.
  // Without one there is nothing to draw on.
  if (m.WParam == 0) return;
  // The same bracket as PaintOnCanvas, written with a catch: the DC belongs to the sender, so the
  // canvas must let go of it before the exception travels on.
  canvas_->FreeHandle();
  canvas_->Lock();
  canvas_->SetHandle(reinterpret_cast<win::HDC>(m.WParam));
  try {
    Paint();
  } catch (...) {
    canvas_->SetHandle(nullptr);
    canvas_->Unlock();
    throw;
  }
  canvas_->SetHandle(nullptr);
  canvas_->Unlock();
}

void TGraphicControl::Dispatch(TMessage& m) {
  // Painting is taken out here and does not reach TControl::Dispatch; all other messages do.
  if (m.Msg == win::WM_PAINT) {
    WMPaint(m);
    return;
  }
  TControl::Dispatch(m);
}

// ---------------------------------------------------------------- mouse
namespace {
TMouse g_mouse;
}
// Points at a static object, so it must not be deleted.
TMouse* Mouse = &g_mouse;

TPoint TMouse::CursorPos() const {
  win::POINT p;
  win::GetCursorPos(&p);
  return p;
}
void TMouse::SetCursorPos(TPoint p) { win::SetCursorPos(p.X, p.Y); }
win::HWND TMouse::Capture() const { return win::GetCapture(); }
void TMouse::SetCapture(win::HWND h) {
  if (h) win::SetCapture(h);
  else win::ReleaseCapture();
}
int32_t TMouse::WheelScrollLines() const {
  // The 3 stands if the system query fails. The system's value for scrolling by whole pages is the
  // largest unsigned number, which comes out of the cast as -1, so callers must be ready for a
  // negative count.
  win::UINT lines = 3;
  win::SystemParametersInfo(win::SPI_GETWHEELSCROLLLINES, 0, &lines, 0);
  return int32_t(lines);
}

TControl* FindDragTarget(TPoint pos, bool allowDisabled) {
  // Works from the outside in: the window under the screen point, its windowed control, then a
  // child control at that spot, looked up in client coordinates. A window that belongs to no
  // control gives null, which a running drag takes as no target.
  TWinControl* w = FindControl(win::WindowFromPoint(pos));
  if (!w) return nullptr;
  if (TControl* c = w->ControlAtPos(w->ScreenToClient(pos), allowDisabled)) return c;
  return w;
}

// ---------------------------------------------------------------- shift states and shortcuts
TShiftState KeyDataToShiftState(int32_t keyData) {
  TShiftState s;
  if (vcl_detail::KeyDown(win::VK_SHIFT)) s.Include(ssShift);
  if (vcl_detail::KeyDown(win::VK_CONTROL)) s.Include(ssCtrl);
  // Alt comes from the message's own key data. That data has no bits for Shift and Ctrl, so these
  // two are read from the key state.
  if (keyData & AltMask) s.Include(ssAlt);
  return s;
}

TShiftState KeysToShiftState(win::WPARAM keys) {
  TShiftState s;
  if (keys & win::MK_SHIFT) s.Include(ssShift);
  if (keys & win::MK_CONTROL) s.Include(ssCtrl);
  if (keys & win::MK_LBUTTON) s.Include(ssLeft);
  if (keys & win::MK_RBUTTON) s.Include(ssRight);
  if (keys & win::MK_MBUTTON) s.Include(ssMiddle);
  // The flags of a mouse message cover Shift, Ctrl and the buttons but not Alt, so Alt is asked
  // for separately.
  if (vcl_detail::KeyDown(win::VK_MENU)) s.Include(ssAlt);
  return s;
}

TShiftState KeyboardStateToShiftState() {
  TShiftState s;
  if (vcl_detail::KeyDown(win::VK_SHIFT)) s.Include(ssShift);
  if (vcl_detail::KeyDown(win::VK_CONTROL)) s.Include(ssCtrl);
  if (vcl_detail::KeyDown(win::VK_MENU)) s.Include(ssAlt);
  if (vcl_detail::KeyDown(win::VK_LBUTTON)) s.Include(ssLeft);
  if (vcl_detail::KeyDown(win::VK_RBUTTON)) s.Include(ssRight);
  if (vcl_detail::KeyDown(win::VK_MBUTTON)) s.Include(ssMiddle);
  return s;
}

TShortCut ShortCut(win::WORD key, TShiftState shift) {
  // The key takes the low byte, and the modifiers are added as bits on top. A code above 0xFF
  // would run into them and is refused. Mouse buttons in shift are ignored.
  if (key & 0xFF00) return scNone;
  TShortCut r = TShortCut(key);
  if (shift.Contains(ssShift)) r |= scShift;
  if (shift.Contains(ssCtrl)) r |= scCtrl;
  if (shift.Contains(ssAlt)) r |= scAlt;
  return r;
}

void ShortCutToKey(TShortCut shortCut, win::WORD& key, TShiftState& shift) {
  // The reverse of ShortCut: 'S' with Ctrl is packed as 0x53 | scCtrl and comes apart again as
  // 0x53 and ssCtrl. Both outputs are overwritten, whatever they held.
  key = shortCut & 0xFF;
  shift = {};
  if (shortCut & scShift) shift.Include(ssShift);
  if (shortCut & scCtrl) shift.Include(ssCtrl);
  if (shortCut & scAlt) shift.Include(ssAlt);
}

namespace {

// The key's name in one language; English names stay accepted when reading a
// text, so shortcuts written under either language parse.
std::string KeyName(win::WORD key, bool german) {
  using namespace win;
  using namespace platformtext;
  auto pick = [german](const TPlatformText& t) { return std::string(german ? t.German : t.English); };
  switch (key) {
    case VK_BACK: return pick(SKeyBack);
    case VK_TAB: return pick(SKeyTab);
    case VK_RETURN: return pick(SKeyEnter);
    case VK_ESCAPE: return pick(SKeyEsc);
    case VK_SPACE: return pick(SKeySpace);
    case VK_PRIOR: return pick(SKeyPgUp);
    case VK_NEXT: return pick(SKeyPgDn);
    case VK_END: return pick(SKeyEnd);
    case VK_HOME: return pick(SKeyHome);
    case VK_LEFT: return pick(SKeyLeft);
    case VK_UP: return pick(SKeyUp);
    case VK_RIGHT: return pick(SKeyRight);
    case VK_DOWN: return pick(SKeyDown);
    case VK_INSERT: return pick(SKeyIns);
    case VK_DELETE: return pick(SKeyDel);
    case VK_PAUSE: return "Pause";
    case VK_APPS: return pick(SKeyMenu);
    case VK_MULTIPLY: return "Num *";
    case VK_ADD: return "Num +";
    case VK_SUBTRACT: return "Num -";
    case VK_DECIMAL: return pick(SKeyNumDel);
    case VK_DIVIDE: return "Num /";
    case VK_OEM_1: return ";";
    case VK_OEM_PLUS: return "=";
    case VK_OEM_COMMA: return ",";
    case VK_OEM_MINUS: return "-";
    case VK_OEM_PERIOD: return ".";
    case VK_OEM_2: return "/";
    case VK_OEM_3: return "`";
    case VK_OEM_4: return "[";
    case VK_OEM_5: return "\\";
    case VK_OEM_6: return "]";
    case VK_OEM_7: return "'";
  }
  // The key codes of digits and letters equal their ASCII codes, so the code is its own name.
  if ((key >= '0' && key <= '9') || (key >= 'A' && key <= 'Z')) return std::string(1, char(key));
  // Names by offset within a block: VK_NUMPAD5 is 0x65, five past 0x60, and gives "Num 5"; below,
  // VK_F12 is 0x7B, and 0x7B - 0x70 + 1 gives "F12".
  if (key >= VK_NUMPAD0 && key <= VK_NUMPAD9) return "Num " + std::string(1, char('0' + key - VK_NUMPAD0));
  if (key >= VK_F1 && key <= VK_F24) return "F" + std::to_string(key - VK_F1 + 1);
  // Empty means the key has no name. ShortCutToText then gives no text at all, and TextToShortCut
  // passes over the key.
  return {};
}

}  // namespace

std::string ShortCutToText(TShortCut shortCut) {
  const bool german = PlatformSpeaksGerman();
  std::string name = KeyName(shortCut & 0xFF, german);
  // A shortcut without a nameable key yields an empty text even if modifiers are set, so no text
  // with modifiers alone is shown.
  if (name.empty()) return {};
  auto pick = [german](const TPlatformText& t) { return std::string(german ? t.German : t.English); };
  std::string r;
  // No separator is added between the parts, so the modifier texts must bring their own. The order
  // is fixed here, while TextToShortCut takes the modifiers in any order.
  if (shortCut & scShift) r += pick(platformtext::SKeyShift);
  if (shortCut & scCtrl) r += pick(platformtext::SKeyCtrl);
  if (shortCut & scAlt) r += pick(platformtext::SKeyAlt);
  return r + name;
}

TShortCut TextToShortCut(std::string_view text) {
  using namespace platformtext;
  TShortCut mods = 0;
  std::string_view rest = text;
  for (;;) {
    auto eat = [&](const TPlatformText& prefix, TShortCut bit) {
      for (std::string_view p : {std::string_view(prefix.English), std::string_view(prefix.German)}) {
        // The comparison asks for more text than the prefix, so at least one character is left for
        // the key. A modifier on its own is not eaten and has to pass as a key name below.
        if (rest.size() > p.size() && SameText(rest.substr(0, p.size()), p)) {
          rest.remove_prefix(p.size());
          mods |= bit;
          return true;
        }
      }
      return false;
    };
    // Starts over after each modifier found, trying both languages each time, so mixed languages,
    // any order and repeats are accepted; a repeat just sets the same bit again.
    if (eat(SKeyShift, scShift) || eat(SKeyCtrl, scCtrl) || eat(SKeyAlt, scAlt)) continue;
    break;
  }
  if (rest.empty()) return scNone;
  // Searches by building every key's name and comparing, so a key added to KeyName can be read
  // back without a change here. English is tried first and wins if a name means different keys in
  // the two languages. The search starts at 8, VK_BACK, the lowest code KeyName knows.
  for (bool german : {false, true})
    for (win::WORD key = 8; key < 256; ++key) {
      std::string name = KeyName(key, german);
      if (!name.empty() && SameText(name, rest)) return TShortCut(key | mods);
    }
  return scNone;
}

// ---------------------------------------------------------------- cursor names
namespace {
struct CursorName {
  TCursor Value;
  const char* Name;
};
// Serves both directions below. A cursor missing here has no name, and CursorToIdent answers false
// for it.
constexpr CursorName kCursorNames[] = {
    {crDefault, "crDefault"},   {crNone, "crNone"},         {crArrow, "crArrow"},       {crCross, "crCross"},
    {crIBeam, "crIBeam"},       {crSizeNESW, "crSizeNESW"}, {crSizeNS, "crSizeNS"},     {crSizeNWSE, "crSizeNWSE"},
    {crSizeWE, "crSizeWE"},     {crUpArrow, "crUpArrow"},   {crHourGlass, "crHourGlass"}, {crDrag, "crDrag"},
    {crNoDrop, "crNoDrop"},     {crHSplit, "crHSplit"},     {crVSplit, "crVSplit"},     {crMultiDrag, "crMultiDrag"},
    {crSQLWait, "crSQLWait"},   {crNo, "crNo"},             {crAppStart, "crAppStart"}, {crHelp, "crHelp"},
    {crHandPoint, "crHandPoint"}, {crSizeAll, "crSizeAll"},
};
}  // namespace

bool CursorToIdent(int64_t cursor, std::string& ident) {
  for (const CursorName& c : kCursorNames)
    if (c.Value == cursor) {
      ident = c.Name;
      return true;
    }
  return false;
}

bool IdentToCursor(std::string_view ident, int64_t& cursor) {
  // Upper and lower case do not matter. When no name matches, cursor keeps its old value.
  for (const CursorName& c : kCursorNames)
    if (SameText(ident, c.Name)) {
      cursor = c.Value;
      return true;
    }
  return false;
}

// ---------------------------------------------------------------- utility windows
namespace {

constexpr const char* kUtilClass = "DxUtilWindow";

// Maps each utility window to its method. AllocateHWnd adds the entry after the window is made,
// and DeallocateHWnd removes it before the window is destroyed.
std::unordered_map<win::HWND, std::function<void(TMessage&)>>& UtilMethods() {
  static std::unordered_map<win::HWND, std::function<void(TMessage&)>> map;
  return map;
}

// Messages sent while the window is being made go to the default handling:
// the method sees the window only once it exists.
win::LRESULT UtilWndProc(win::HWND hwnd, win::UINT msg, win::WPARAM wParam, win::LPARAM lParam) {
  auto& map = UtilMethods();
  auto it = map.find(hwnd);
  if (it == map.end() || !it->second) return win::DefWindowProc(hwnd, msg, wParam, lParam);
  // A copy: the method may deallocate its own window.
  std::function<void(TMessage&)> method = it->second;
  // The result starts at 0 and is returned as the method leaves it. Default handling is not called
  // afterwards, so a method must pass messages it does not handle to DefWindowProc itself.
  TMessage m{msg, wParam, lParam, 0};
  // An exception must not leave a window procedure, as the system's code lies between it and the
  // message's sender. The application object reports it; before that object exists it is dropped.
  try {
    method(m);
  } catch (...) {
    if (Application) Application->HandleException(nullptr);
  }
  return m.Result;
}

}  // namespace

win::HWND AllocateHWnd(std::function<void(TMessage&)> method) {
  // All utility windows share one window class, registered by the first call. UtilWndProc tells
  // the windows apart by handle.
  static std::once_flag once;
  std::call_once(once, [] {
    win::WNDCLASSEX wc;
    wc.lpfnWndProc = UtilWndProc;
    wc.lpszClassName = kUtilClass;
    win::RegisterClassEx(&wc);
  });
  // A message-only window: it is not shown and gets no broadcast messages. If creation fails the
  // result is null and no method is stored.
  win::HWND h = win::CreateWindowEx(0, kUtilClass, "", 0, 0, 0, 0, 0, win::HWND_MESSAGE, nullptr, nullptr, nullptr);
  if (h) UtilMethods()[h] = std::move(method);
  return h;
}

void DeallocateHWnd(win::HWND wnd) {
  if (!wnd) return;
  // The entry goes first, so that the messages sent during DestroyWindow get the default handling
  // and do not reach a method whose owner may already be coming apart.
  UtilMethods().erase(wnd);
  win::DestroyWindow(wnd);
}

// ---------------------------------------------------------------- published properties
void RegisterControlsClasses() {
  static std::once_flag once;
  // Later calls do nothing. Inside, the order matters: the types come first, since the property
  // lists below use color, cursor and anchors.
  std::call_once(once, [] {
    RegisterGraphicsProperties();
    PTypeInfo color = DefineIntegerType("TColor", otSLong, IdentToColor, ColorToIdent);
    PTypeInfo cursor = DefineIntegerType("TCursor", otSWord, IdentToCursor, CursorToIdent);
    // The names are given without values, so here and in the lists below they must stand in the
    // order of the enum's declaration.
    DefineEnumType<TAlign>("TAlign", {"alNone", "alTop", "alBottom", "alLeft", "alRight", "alClient", "alCustom"});
    // The set type is built on this element type, so the kinds have to be defined before TAnchors.
    PTypeInfo anchorKind = DefineEnumType<TAnchorKind>("TAnchorKind", {"akLeft", "akTop", "akRight", "akBottom"});
    PTypeInfo anchors = DefineSetType("TAnchors", anchorKind);
    DefineEnumType<TDragMode>("TDragMode", {"dmManual", "dmAutomatic"});
    DefineEnumType<TScrollStyle>("TScrollStyle", {"ssNone", "ssHorizontal", "ssVertical", "ssBoth"});
    DefineEnumType<TBevelCut>("TBevelCut", {"bvNone", "bvLowered", "bvRaised", "bvSpace"});
    DefineEnumType<TFormBorderStyle>("TFormBorderStyle",
                                     {"bsNone", "bsSingle", "bsSizeable", "bsDialog", "bsToolWindow", "bsSizeToolWin"});
    PTypeInfo shortCut = DefineIntegerType("TShortCut", otUWord);
    (void)shortCut;

    Published<TSizeConstraints>()
        .Int("MaxHeight", &TSizeConstraints::MaxHeight, &TSizeConstraints::SetMaxHeight, 0)
        .Int("MaxWidth", &TSizeConstraints::MaxWidth, &TSizeConstraints::SetMaxWidth, 0)
        .Int("MinHeight", &TSizeConstraints::MinHeight, &TSizeConstraints::SetMinHeight, 0)
        .Int("MinWidth", &TSizeConstraints::MinWidth, &TSizeConstraints::SetMinWidth, 0);

    // A Type or Stored call refers to the property named just before it, so a new property must
    // not be put between them. Color, Font and ShowHint are stored when the control does not take
    // them from its parent, and Text is not stored at all.
    Published<TControl>()
        .Int("Left", &TControl::Left, &TControl::SetLeft)
        .Int("Top", &TControl::Top, &TControl::SetTop)
        .Int("Width", &TControl::Width, &TControl::SetWidth)
        .Int("Height", &TControl::Height, &TControl::SetHeight)
        .Enum("Align", &TControl::Align, &TControl::SetAlign, alNone)
        .Set("Anchors", &TControl::Anchors, &TControl::SetAnchors, anchors, TAnchors{akLeft, akTop}.Bits())
        .Str("Caption", &TControl::Caption, &TControl::SetCaption)
        .Str("Text", &TControl::Text, &TControl::SetText)
        .Stored(false)
        .Int("Color", &TControl::Color, &TControl::SetColor)
        .Type(color)
        .Stored([](TControl& c) { return !c.ParentColor(); })
        .Obj("Constraints", &TControl::Constraints, &TControl::SetConstraints)
        .Int("Cursor", &TControl::Cursor, &TControl::SetCursor, crDefault)
        .Type(cursor)
        .Int("DragCursor", &TControl::DragCursor, &TControl::SetDragCursor, crDrag)
        .Type(cursor)
        .Enum("DragMode", &TControl::DragMode, &TControl::SetDragMode, dmManual)
        .Bool("Enabled", &TControl::Enabled, &TControl::SetEnabled, true)
        .Obj("Font", &TControl::Font, &TControl::SetFont)
        .Stored([](TControl& c) { return !c.ParentFont(); })
        .Int("HelpContext", &TControl::HelpContext, &TControl::SetHelpContext, 0)
        .Str("Hint", &TControl::Hint, &TControl::SetHint)
        .Bool("ParentColor", &TControl::ParentColor, &TControl::SetParentColor)
        .Bool("ParentFont", &TControl::ParentFont, &TControl::SetParentFont)
        .Bool("ParentShowHint", &TControl::ParentShowHint, &TControl::SetParentShowHint, true)
        .Obj("PopupMenu", &TControl::PopupMenu, &TControl::SetPopupMenu)
        .Obj("Action", &TControl::Action, &TControl::SetAction)
        .Bool("ShowHint", &TControl::ShowHint, &TControl::SetShowHint)
        .Stored([](TControl& c) { return !c.ParentShowHint(); })
        .Bool("Visible", &TControl::Visible, &TControl::SetVisible, true)
        .Event("OnClick", &TControl::OnClick)
        .Event("OnDblClick", &TControl::OnDblClick)
        .Event("OnMouseDown", &TControl::OnMouseDown, "TMouseEvent")
        .Event("OnMouseMove", &TControl::OnMouseMove, "TMouseMoveEvent")
        .Event("OnMouseUp", &TControl::OnMouseUp, "TMouseEvent")
        .Event("OnMouseWheel", &TControl::OnMouseWheel, "TMouseWheelEvent")
        .Event("OnMouseWheelDown", &TControl::OnMouseWheelDown, "TMouseWheelUpDownEvent")
        .Event("OnMouseWheelUp", &TControl::OnMouseWheelUp, "TMouseWheelUpDownEvent")
        .Event("OnMouseEnter", &TControl::OnMouseEnter)
        .Event("OnMouseLeave", &TControl::OnMouseLeave)
        .Event("OnResize", &TControl::OnResize)
        .Event("OnContextPopup", &TControl::OnContextPopup, "TContextPopupEvent")
        .Event("OnCanResize", &TControl::OnCanResize, "TCanResizeEvent")
        .Event("OnStartDrag", &TControl::OnStartDrag, "TStartDragEvent")
        .Event("OnDragOver", &TControl::OnDragOver, "TDragOverEvent")
        .Event("OnDragDrop", &TControl::OnDragDrop, "TDragDropEvent")
        .Event("OnEndDrag", &TControl::OnEndDrag, "TEndDragEvent");

    // The default of -1 for TabOrder matches the value pendingTabOrder_ has when no order is
    // waiting.
    Published<TWinControl>()
        .Int("TabOrder", &TWinControl::TabOrder, &TWinControl::SetTabOrder, -1)
        .Bool("TabStop", &TWinControl::TabStop, &TWinControl::SetTabStop, false)
        .Bool("DoubleBuffered", &TWinControl::DoubleBuffered, &TWinControl::SetDoubleBuffered, false)
        .Bool("ParentBackground", &TWinControl::ParentBackground, &TWinControl::SetParentBackground)
        .Bool("Ctl3D", &TWinControl::Ctl3D, &TWinControl::SetCtl3D, true)
        .Bool("ParentCtl3D", &TWinControl::ParentCtl3D, &TWinControl::SetParentCtl3D, true)
        .Event("OnKeyDown", &TWinControl::OnKeyDown, "TKeyEvent")
        .Event("OnKeyPress", &TWinControl::OnKeyPress, "TKeyPressEvent")
        .Event("OnKeyUp", &TWinControl::OnKeyUp, "TKeyEvent")
        .Event("OnEnter", &TWinControl::OnEnter)
        .Event("OnExit", &TWinControl::OnExit);

    RegisterClass(TControl::StaticClass());
    RegisterClass(TWinControl::StaticClass());
    RegisterClass(TCustomControl::StaticClass());
    RegisterClass(TGraphicControl::StaticClass());

    // The other groups are registered within the same one-time call, so one call sets up
    // everything. None of them may call RegisterControlsClasses again, as entering call_once on
    // the same flag from inside would deadlock.
    RegisterImageListClasses();
    RegisterTimerClasses();
    RegisterActionClasses();
    RegisterFormsClasses();
  });
}
