// TScreen and TMonitor, the hint window, the global Application and Screen,
// and the published properties of the form classes.
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <mutex>
#include <vector>

#include "platform/classes/typinfo.h"
#include "platform/gdi/icon.h"
#include "platform/gdi/syscolors.h"
#include "platform/gdi/text.h"
#include "platform/rtl/platformtexts.h"
#include "platform/rtl/sysutils.h"
#include "platform/vcl/forms.h"

// Made at start-up and kept for the life of the process, as the framework
// does: forms, controls and timers refer to them until the very end.
TScreen* Screen = new TScreen(nullptr);
// Globals within one source file are initialized in the order written, so Screen already exists
// when this constructor runs.
TApplication* Application = new TApplication(nullptr);

// ---------------------------------------------------------------- monitors
TRect TMonitor::BoundsRect() const {
  win::MONITORINFO mi;
  // Asked anew on each call, so a changed resolution shows at once. A handle the system no longer
  // knows gives an empty rectangle.
  if (!win::GetMonitorInfo(handle_, &mi)) return {};
  return mi.rcMonitor;
}

TRect TMonitor::WorkareaRect() const {
  win::MONITORINFO mi;
  if (!win::GetMonitorInfo(handle_, &mi)) return {};
  return mi.rcWork;
}

bool TMonitor::Primary() const {
  win::MONITORINFO mi;
  return win::GetMonitorInfo(handle_, &mi) && (mi.dwFlags & win::MONITORINFOF_PRIMARY);
}

// ---------------------------------------------------------------- screen
namespace {

// Copies a system font description into a TFont, filling gaps: an empty face name becomes Tahoma
// and a zero height becomes -12, where a negative height means character height without the
// internal leading. The style set is built from empty, so flags left from an earlier font are
// dropped.
void FontFromLogFont(TFont* font, const win::LOGFONT& lf) {
  font->SetName(lf.lfFaceName[0] ? std::string(lf.lfFaceName) : std::string("Tahoma"));
  font->SetHeight(lf.lfHeight ? lf.lfHeight : -12);
  TFontStyles style;
  // 700 is the standard bold weight; a semibold 600 stays regular.
  if (lf.lfWeight >= 700) style.Include(fsBold);
  if (lf.lfItalic) style.Include(fsItalic);
  if (lf.lfUnderline) style.Include(fsUnderline);
  if (lf.lfStrikeOut) style.Include(fsStrikeOut);
  font->SetStyle(style);
}

}  // namespace

// Only creates the font objects. Screen is built during static initialization, before
// TApplication::Initialize has set up a display, so reading the system fonts waits until one of
// the font getters is first called.
TScreen::TScreen(TComponent* AOwner) : TComponent(AOwner) {
  hintFont_ = std::make_unique<TFont>();
  menuFont_ = std::make_unique<TFont>();
  iconFont_ = std::make_unique<TFont>();
  messageFont_ = std::make_unique<TFont>();
}

TScreen::~TScreen() = default;

TFont* TScreen::HintFont() {
  if (!fontsRead_) ResetFonts();
  return hintFont_.get();
}
TFont* TScreen::MenuFont() {
  if (!fontsRead_) ResetFonts();
  return menuFont_.get();
}
TFont* TScreen::IconFont() {
  if (!fontsRead_) ResetFonts();
  return iconFont_.get();
}
TFont* TScreen::MessageFont() {
  if (!fontsRead_) ResetFonts();
  return messageFont_.get();
}

// Fills the existing TFont objects in place, so pointers handed out by the getters stay valid when
// the fonts are read again. If a system query fails, the fonts it would have filled keep what they
// had.
void TScreen::ResetFonts() {
  fontsRead_ = true;
  win::NONCLIENTMETRICS ncm;
  if (win::SystemParametersInfo(win::SPI_GETNONCLIENTMETRICS, sizeof(ncm), &ncm, 0)) {
    // Hints take the status bar font, as the metrics have no separate entry for them.
    FontFromLogFont(hintFont_.get(), ncm.lfStatusFont);
    FontFromLogFont(menuFont_.get(), ncm.lfMenuFont);
    FontFromLogFont(messageFont_.get(), ncm.lfMessageFont);
  }
  // Set after the copy and outside the test, so the hint colour is right even when the metrics
  // could not be read.
  hintFont_->SetColor(clInfoText);
  win::LOGFONT lf;
  if (win::SystemParametersInfo(win::SPI_GETICONTITLELOGFONT, sizeof(lf), &lf, 0)) FontFromLogFont(iconFont_.get(), lf);
}

void TScreen::SetCursor(TCursor v) {
  if (cursor_ == v) return;
  // Stored before any message is sent, so a window answering WM_SETCURSOR below already finds the
  // new value here.
  cursor_ = v;
  if (v != crDefault) {
    win::SetCursor(Cursors(v));
    return;
  }
  // Back to what the window under the mouse asks for.
  win::POINT p;
  // The window is first asked which of its parts lies under the mouse, and that hit-test code goes
  // into the low word of WM_SETCURSOR with WM_MOUSEMOVE in the high word, just as for a real mouse
  // move. With no window under the mouse the default cursor is set directly.
  win::GetCursorPos(&p);
  if (win::HWND h = win::WindowFromPoint(p))
    win::SendMessage(h, win::WM_SETCURSOR, reinterpret_cast<win::WPARAM>(h),
                     win::MAKELPARAM(int(win::SendMessage(h, win::WM_NCHITTEST, 0, win::MAKELPARAM(p.X, p.Y))),
                                     int(win::WM_MOUSEMOVE)));
  else
    win::SetCursor(Cursors(crDefault));
}

namespace {
// The drag cursors have no standard shape: an arrow carrying a sheet (two
// sheets for crMultiDrag), drawn once and kept for the program's life.
win::HCURSOR DragCursorShape(bool multi) {
  constexpr int kSize = 32;
  // Starts fully transparent: colour 0 and mask 1 for all pixels. put makes a pixel opaque by
  // setting its alpha byte and clearing its mask entry. It does no range check, so shapes must
  // stay within the 32 by 32 square.
  std::vector<uint32_t> px(kSize * kSize, 0);
  std::vector<uint8_t> mask(kSize * kSize, 1);
  auto put = [&](int x, int y, uint32_t c) {
    px[size_t(y * kSize + x)] = 0xFF000000u | c;
    mask[size_t(y * kSize + x)] = 0;
  };
  // The arrow: a white wedge outlined in black, its tip at the hot spot.
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x <= y / 2 + y / 4 && x < 12; ++x) {
      // Row 4 runs from x = 0 to 4/2 + 4/4 = 3, black at 0 and 3 and white between. Row 15 closes
      // the wedge with a black line from 0 to 10.
      const bool edge = x == 0 || x == y / 2 + y / 4 || y == 15;
      put(x, y, edge ? 0x000000 : 0xFFFFFF);
    }
  // The sheet below and right of the arrow.
  auto sheet = [&](int left, int top) {
    for (int y = top; y < top + 9; ++y)
      for (int x = left; x < left + 11; ++x)
        put(x, y, x == left || x == left + 10 || y == top || y == top + 8 ? 0x000000 : 0xFFFFFF);
  };
  // The second sheet is drawn first, so the front one covers all but a strip of it, two pixels
  // above and to the right.
  if (multi) sheet(11, 15);
  sheet(9, 17);
  win::HCURSOR c = win::CreateIconFromPixels(kSize, kSize, px.data(), mask.data());
  if (c) {
    // Marks the handle as a cursor rather than an icon, so that the hot spot applies.
    c->IsIcon = false;
    c->HotX = 0;
    c->HotY = 0;
  }
  return c;
}
}  // namespace

// Entries from SetCursors win over the built-in shapes, crDefault included. An index not listed in
// the switch, crDefault among them, ends as the standard arrow, while crNone gives a null handle
// and so no pointer at all.
win::HCURSOR TScreen::Cursors(int32_t index) {
  for (auto& [id, cursor] : cursors_)
    if (id == index) return cursor;
  using namespace win;
  LPCSTR id = IDC_ARROW;
  switch (index) {
    case crNone: return nullptr;
    case crDrag: case crMultiDrag: {
      // Both shapes are drawn the first time either is asked for, then reused, so repeated calls
      // create no further handles.
      static HCURSOR single = DragCursorShape(false), multi = DragCursorShape(true);
      return index == crDrag ? single : multi;
    }
    case crCross: id = IDC_CROSS; break;
    case crIBeam: id = IDC_IBEAM; break;
    case crSizeNESW: id = IDC_SIZENESW; break;
    case crSizeNS: case crVSplit: id = IDC_SIZENS; break;
    case crSizeNWSE: id = IDC_SIZENWSE; break;
    case crSizeWE: case crHSplit: id = IDC_SIZEWE; break;
    case crUpArrow: id = IDC_UPARROW; break;
    case crHourGlass: case crSQLWait: id = IDC_WAIT; break;
    case crNoDrop: case crNo: id = IDC_NO; break;
    case crAppStart: id = IDC_APPSTARTING; break;
    case crHelp: id = IDC_HELP; break;
    case crHandPoint: id = IDC_HAND; break;
    case crSizeAll: id = IDC_SIZEALL; break;
    default: break;
  }
  return LoadCursor(nullptr, id);
}

// Keeps one entry per index: Cursors returns the first match, so a second entry for the same index
// would have no effect.
void TScreen::SetCursors(int32_t index, win::HCURSOR cursor) {
  for (auto& entry : cursors_)
    if (entry.first == index) {
      entry.second = cursor;
      return;
    }
  cursors_.emplace_back(index, cursor);
}

TCustomForm* TScreen::Forms(int32_t index) const {
  if (index < 0 || index >= FormCount()) ListIndexError(index);
  return forms_[size_t(index)];
}

TDataModule* TScreen::DataModules(int32_t index) const {
  if (index < 0 || index >= DataModuleCount()) ListIndexError(index);
  return dataModules_[size_t(index)];
}

// The list holds plain pointers and does not own the forms, so a form has to be taken out with
// RemoveForm before it is gone.
void TScreen::AddForm(TCustomForm* form) { forms_.push_back(form); }

void TScreen::RemoveForm(TCustomForm* form) {
  // std::remove moves the kept entries forward and erase cuts off the tail, so a form not in the
  // list changes nothing and the order of the others is kept.
  forms_.erase(std::remove(forms_.begin(), forms_.end(), form), forms_.end());
  if (activeForm_ == form) activeForm_ = nullptr;
  if (focusedForm_ == form) focusedForm_ = nullptr;
  // Also covers a control that has lost its parent form, since the pointer could otherwise outlive
  // its control. The pointers are cleared directly, without the change events.
  if (activeControl_ && activeControl_->GetParentForm() == nullptr) activeControl_ = nullptr;
  if (activeControl_ == form) activeControl_ = nullptr;
}

void TScreen::SetActiveForm(TCustomForm* form) {
  if (activeForm_ == form) return;
  activeForm_ = form;
  // The most recently active form comes first, as the framework keeps it.
  if (form) {
    // With forms A, B, C and C becoming active, the rotation gives C, A, B: the others keep their
    // order. Code that walks Forms by index must therefore expect positions to shift when a form
    // is activated.
    auto it = std::find(forms_.begin(), forms_.end(), form);
    if (it != forms_.end()) std::rotate(forms_.begin(), it, it + 1);
  }
  // Fires for a null form too, so a handler has to expect that no form is active.
  if (OnActiveFormChange) OnActiveFormChange(this);
}

void TScreen::SetActiveControl(TWinControl* control) {
  if (activeControl_ == control) return;
  activeControl_ = control;
  if (OnActiveControlChange) OnActiveControlChange(this);
}

// Called ahead of each monitor lookup, so plugging in or removing a screen needs no notification.
// The TMonitor objects survive as long as the system lists the same handles in the same order; any
// difference destroys and rebuilds them all. A TMonitor pointer should therefore not be kept
// beyond the next lookup.
void TScreen::RefreshMonitors() {
  std::vector<win::HMONITOR> handles;
  win::EnumDisplayMonitors(
      nullptr, nullptr,
      [](win::HMONITOR m, win::HDC, win::RECT*, win::LPARAM l) -> win::BOOL {
        // The callback has no captures, so the vector travels through the LPARAM value. Returning
        // TRUE asks for the next monitor.
        reinterpret_cast<std::vector<win::HMONITOR>*>(l)->push_back(m);
        return win::TRUE;
      },
      reinterpret_cast<win::LPARAM>(&handles));
  bool same = handles.size() == monitors_.size();
  // The sizes are compared first, so the loop cannot index past the end of monitors_. A mere swap
  // of two handles counts as a change, because the index given to TMonitor would be wrong.
  for (size_t i = 0; same && i < handles.size(); ++i) same = monitors_[i]->Handle() == handles[i];
  if (same) return;
  monitors_.clear();
  for (size_t i = 0; i < handles.size(); ++i) monitors_.push_back(std::make_unique<TMonitor>(handles[i], int32_t(i)));
}

int32_t TScreen::MonitorCount() {
  RefreshMonitors();
  return int32_t(monitors_.size());
}

TMonitor* TScreen::Monitors(int32_t index) {
  RefreshMonitors();
  if (index < 0 || size_t(index) >= monitors_.size()) ListIndexError(index);
  return monitors_[size_t(index)].get();
}

namespace {
// An unknown handle yields the first monitor, so the result is null only when the list is empty.
// Callers refresh the list first, so that the handle the system returns can be found in it.
TMonitor* Find(std::vector<std::unique_ptr<TMonitor>>& list, win::HMONITOR h) {
  for (auto& m : list)
    if (m->Handle() == h) return m.get();
  return list.empty() ? nullptr : list.front().get();
}
}  // namespace

TMonitor* TScreen::PrimaryMonitor() {
  RefreshMonitors();
  for (auto& m : monitors_)
    if (m->Primary()) return m.get();
  return monitors_.empty() ? nullptr : monitors_.front().get();
}

TMonitor* TScreen::MonitorFromPoint(TPoint p) {
  RefreshMonitors();
  return Find(monitors_, win::MonitorFromPoint(p, win::MONITOR_DEFAULTTONEAREST));
}

TMonitor* TScreen::MonitorFromRect(const TRect& r) {
  RefreshMonitors();
  return Find(monitors_, win::MonitorFromRect(&r, win::MONITOR_DEFAULTTONEAREST));
}

TMonitor* TScreen::MonitorFromWindow(win::HWND hwnd) {
  RefreshMonitors();
  return Find(monitors_, win::MonitorFromWindow(hwnd, win::MONITOR_DEFAULTTONEAREST));
}

TRect TScreen::WorkAreaRect() {
  win::RECT r;
  // Without a work area from the system, the full screen is used.
  if (!win::SystemParametersInfo(win::SPI_GETWORKAREA, 0, &r, 0)) return DesktopRect();
  return r;
}

// Covers the primary monitor, whose size SM_CXSCREEN and SM_CYSCREEN report, with its corner at 0,
// 0; further monitors lie outside it.
TRect TScreen::DesktopRect() { return {0, 0, Width(), Height()}; }
int32_t TScreen::Width() { return win::GetSystemMetrics(win::SM_CXSCREEN); }
int32_t TScreen::Height() { return win::GetSystemMetrics(win::SM_CYSCREEN); }
int32_t TScreen::PixelsPerInch() const { return win::ScreenLogPixels(); }

// The families fontconfig knows, sorted; the faces the program's forms
// name are always there because the font engine maps them onto installed ones.
TStrings* TScreen::Fonts() {
  // Built once; families installed later do not appear while the program runs.
  if (fonts_) return fonts_.get();
  fonts_ = std::make_unique<TStringList>();
  std::vector<std::string> names;
  // This configuration belongs to the caller, which is why it is destroyed below, as are the
  // pattern, the object set and the font set.
  if (FcConfig* config = FcInitLoadConfigAndFonts()) {
    FcPattern* pattern = FcPatternCreate();
    // The list of names is variadic and must end in a null pointer; the cast makes sure a pointer
    // is passed and not an integer.
    FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, static_cast<char*>(nullptr));
    if (FcFontSet* set = FcFontList(config, pattern, objects)) {
      for (int i = 0; i < set->nfont; ++i) {
        FcChar8* family = nullptr;
        // The string belongs to the pattern, so it is copied into names before the font set is
        // destroyed.
        if (FcPatternGetString(set->fonts[i], FC_FAMILY, 0, &family) == FcResultMatch && family)
          names.emplace_back(reinterpret_cast<const char*>(family));
      }
      FcFontSetDestroy(set);
    }
    FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
    FcConfigDestroy(config);
  }
  if (names.empty()) names = {"DejaVu Sans", "DejaVu Sans Mono", "DejaVu Serif", "Liberation Mono",
                              "Liberation Sans", "Liberation Serif"};
  for (const char* alias : {"Arial", "Courier New", "MS Sans Serif", "Segoe UI", "Tahoma", "Times New Roman"})
    names.emplace_back(alias);
  // Sorting without regard to case puts equal names side by side, which std::unique needs, as it
  // compares neighbours only. An installed "Arial" and the alias "Arial" thus end up as one entry.
  std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) { return CompareText(a, b) < 0; });
  names.erase(std::unique(names.begin(), names.end(), [](const std::string& a, const std::string& b) { return SameText(a, b); }),
              names.end());
  for (const std::string& n : names) fonts_->Add(n);
  return fonts_.get();
}

// ---------------------------------------------------------------- hint window
THintWindow::THintWindow(TComponent* AOwner) : TCustomControl(AOwner) {
  SetColor(Application->HintColor());
  Font()->Assign(Screen->HintFont());
  // Calls the TControl version directly. The window is shown later by SetWindowPos in
  // ActivateHint, not through the Visible property.
  TControl::SetVisible(false);
}

void THintWindow::CreateParams(TCreateParams& p) {
  TCustomControl::CreateParams(p);
  // Replaces the style the base class chose: a popup without a parent can extend beyond any form.
  // As a tool window it gets no taskbar button, and WS_EX_NOACTIVATE keeps the focus where the
  // user is typing.
  p.Style = win::WS_POPUP | win::WS_BORDER;
  p.ExStyle = win::WS_EX_TOOLWINDOW | win::WS_EX_TOPMOST | win::WS_EX_NOACTIVATE;
  p.WndParent = nullptr;
  p.WindowClassStyle = win::CS_SAVEBITS | win::CS_DROPSHADOW;
}

TRect THintWindow::CalcHintRect(int32_t maxWidth, const std::string& hint, void*) {
  win::HDC dc = win::CreateCompatibleDC(nullptr);
  TCanvas* c = Canvas();
  // Measuring needs no window of its own, so the canvas borrows a memory DC. It has to be detached
  // again before DeleteDC, or the canvas would hold a dead handle.
  c->SetHandle(dc);
  TRect r{0, 0, maxWidth, 0};
  std::string text = hint;
  // tfCalcRect measures without drawing: r comes back with the size of the text wrapped at
  // maxWidth. tfNoPrefix keeps an ampersand as a visible character.
  c->TextRect(r, text, TTextFormat{tfCalcRect, tfLeft, tfWordBreak, tfNoPrefix});
  c->SetHandle(nullptr);
  win::DeleteDC(dc);
  // Room for the border and the text's margin.
  r.Right += 6;
  r.Bottom += 2;
  // A text measured at 100 by 13 gives a rectangle of 106 by 15, still at the origin; the caller
  // moves it into place.
  return r;
}

void THintWindow::ActivateHint(TRect rect, const std::string& hint) {
  // Paint draws the caption, so this is how the text reaches the window.
  SetCaption(hint);
  TRect work = Screen->DesktopRect();
  if (TMonitor* m = Screen->MonitorFromPoint(rect.TopLeft())) work = m->BoundsRect();
  // Keep the whole hint on the monitor.
  if (rect.Right > work.Right) rect.Offset(work.Right - rect.Right, 0);
  // Left and top are corrected last, so they win when the hint is too big. On a monitor from 0 to
  // 1000, a hint from 900 to 1100 moves to 800 to 1000; one of width 1200 ends at 0 to 1200, with
  // its beginning visible.
  if (rect.Left < work.Left) rect.Offset(work.Left - rect.Left, 0);
  if (rect.Bottom > work.Bottom) rect.Offset(0, work.Bottom - rect.Bottom);
  if (rect.Top < work.Top) rect.Offset(0, work.Top - rect.Top);
  SetBounds(rect.Left, rect.Top, rect.Width(), rect.Height());
  // Handle() creates the window again if ReleaseHandle has destroyed it since the last hint.
  win::SetWindowPos(Handle(), win::HWND_TOPMOST, rect.Left, rect.Top, rect.Width(), rect.Height(),
                    win::SWP_SHOWWINDOW | win::SWP_NOACTIVATE);
  Invalidate();
  // Paints now instead of waiting for the paint message to come up in the queue.
  Update();
}

void THintWindow::ReleaseHandle() { DestroyHandle(); }

bool THintWindow::IsHintMsg(const win::MSG& msg) {
  switch (msg.message) {
    case win::WM_KEYDOWN: case win::WM_SYSKEYDOWN:
    case win::WM_LBUTTONDOWN: case win::WM_RBUTTONDOWN: case win::WM_MBUTTONDOWN:
      return true;
  }
  return false;
}

void THintWindow::Paint() {
  TRect r = ClientRect();
  r.Left += 2;
  r.Top += 2;
  TCanvas* c = Canvas();
  // A clear brush leaves the window colour standing behind the letters.
  c->Brush()->SetStyle(bsClear);
  c->Font()->Assign(Font());
  c->Font()->SetColor(Screen->HintFont()->Color());
  std::string text = Caption();
  // Wraps with the same flags CalcHintRect measured with, apart from tfCalcRect; a change to one
  // has to be made in the other, or lines may break differently and be cut off.
  c->TextRect(r, text, TTextFormat{tfLeft, tfWordBreak, tfNoPrefix});
}

void THintWindow::Dispatch(TMessage& m) {
  // The mouse passes through to the control under the hint.
  if (m.Msg == win::WM_NCHITTEST) {
    // Besides passing clicks on, this keeps the popup from being hit itself when it lies under the
    // pointer.
    m.Result = win::HTTRANSPARENT;
    return;
  }
  TCustomControl::Dispatch(m);
}

// ---------------------------------------------------------------- published properties
void RegisterFormsClasses() {
  static std::once_flag once;
  // Further calls return without registering again, and a call from another thread waits until the
  // first has finished.
  std::call_once(once, [] {
    DefineEnumType<TFormStyle>("TFormStyle", {"fsNormal", "fsMDIChild", "fsMDIForm", "fsStayOnTop"});
    PTypeInfo icon = DefineEnumType<TBorderIcon>("TBorderIcon", {"biSystemMenu", "biMinimize", "biMaximize", "biHelp"});
    // The set type is built from its element type, so TBorderIcon has to be defined first; the
    // result is needed again for the BorderIcons property below.
    PTypeInfo icons = DefineSetType("TBorderIcons", icon);
    DefineEnumType<TWindowState>("TWindowState", {"wsNormal", "wsMinimized", "wsMaximized"});
    DefineEnumType<TPosition>("TPosition", {"poDesigned", "poDefault", "poDefaultPosOnly", "poDefaultSizeOnly",
                                            "poScreenCenter", "poDesktopCenter", "poMainFormCenter",
                                            "poOwnerFormCenter"});
    DefineEnumType<TDefaultMonitor>("TDefaultMonitor", {"dmDesktop", "dmPrimary", "dmMainForm", "dmActiveForm"});
    DefineEnumType<TCloseAction>("TCloseAction", {"caNone", "caHide", "caFree", "caMinimize"});
    DefineEnumType<TPopupMode>("TPopupMode", {"pmNone", "pmAuto", "pmExplicit"});

    Published<TCustomForm>()
        .Obj("ActiveControl", &TCustomForm::ActiveControl, &TCustomForm::SetActiveControl)
        .Bool("AlphaBlend", &TCustomForm::AlphaBlend, &TCustomForm::SetAlphaBlend, false)
        .Int("AlphaBlendValue", &TCustomForm::AlphaBlendValue, &TCustomForm::SetAlphaBlendValue, 255)
        .Set("BorderIcons", &TCustomForm::BorderIcons, &TCustomForm::SetBorderIcons, icons,
             TBorderIcons{biSystemMenu, biMinimize, biMaximize}.Bits())
        .Enum("BorderStyle", &TCustomForm::BorderStyle, &TCustomForm::SetBorderStyle, bsSizeable)
        .Int("ClientHeight", &TCustomForm::ClientHeight, &TCustomForm::SetClientHeight)
        .Int("ClientWidth", &TCustomForm::ClientWidth, &TCustomForm::SetClientWidth)
        .Enum("DefaultMonitor", &TCustomForm::DefaultMonitor, &TCustomForm::SetDefaultMonitor, dmActiveForm)
        .Enum("FormStyle", &TCustomForm::FormStyle, &TCustomForm::SetFormStyle, fsNormal)
        .Obj("Icon", &TCustomForm::Icon, &TCustomForm::SetIcon)
        .Bool("KeyPreview", &TCustomForm::KeyPreview, &TCustomForm::SetKeyPreview, false)
        .Int("OldCreateOrder", &TCustomForm::OldCreateOrder, &TCustomForm::SetOldCreateOrder)
        .Stored(false)
        .Int("PixelsPerInch", &TCustomForm::PixelsPerInch, &TCustomForm::SetPixelsPerInch)
        .Enum("PopupMode", &TCustomForm::PopupMode, &TCustomForm::SetPopupMode, pmNone)
        .Obj("PopupParent", &TCustomForm::PopupParent, &TCustomForm::SetPopupParent)
        .Enum("Position", &TCustomForm::Position, &TCustomForm::SetPosition, poDefaultPosOnly)
        .Bool("Scaled", &TCustomForm::Scaled, &TCustomForm::SetScaled, true)
        .Int("TextHeight", &TCustomForm::TextHeight, &TCustomForm::SetTextHeight)
        .Enum("WindowState", &TCustomForm::WindowState, &TCustomForm::SetWindowState, wsNormal)
        .Bool("AutoScroll", &TCustomForm::AutoScroll, &TCustomForm::SetAutoScroll, false)
        .Event("OnActivate", &TCustomForm::OnActivate)
        .Event("OnClose", &TCustomForm::OnClose, "TCloseEvent")
        .Event("OnCloseQuery", &TCustomForm::OnCloseQuery, "TCloseQueryEvent")
        .Event("OnCreate", &TCustomForm::OnCreate)
        .Event("OnDeactivate", &TCustomForm::OnDeactivate)
        .Event("OnDestroy", &TCustomForm::OnDestroy)
        .Event("OnHide", &TCustomForm::OnHide)
        .Event("OnPaint", &TCustomForm::OnPaint)
        .Event("OnShortCut", &TCustomForm::OnShortCut, "TShortCutEvent")
        .Event("OnShow", &TCustomForm::OnShow);
    Published<TDataModule>()
        .Event("OnCreate", &TDataModule::OnCreate)
        .Event("OnDestroy", &TDataModule::OnDestroy);

    RegisterClass(TCustomForm::StaticClass());
    RegisterClass(TForm::StaticClass());
    RegisterClass(TDataModule::StaticClass());
    RegisterClass(THintWindow::StaticClass());
  });
}
