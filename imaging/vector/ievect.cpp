/*
 * Holds the vector unit's start-up, the measuring units, the stored font's byte access, and the
 * construction, settings and message handling of the object view. IEVectBindLibrary registers the
 * start-up pair, and the extension registry exists only between those two routines. The view's
 * constructor builds its drawing tools and the template record that new objects copy. Setters that
 * affect measuring store their value first, then recompute the cached unit sizes, and only then
 * refresh the hint that shows them. Object events pass through small virtual methods that call a
 * handler only when one is assigned.
 */
#include "imaging/vector/ievect.h"

#include <algorithm>
#include <cstring>

#include "imaging/core/ieinit.h"
#include "imaging/core/ieview.h"
#include "imaging/io/iestreamload.h"
#include "imaging/vector/ievectload.h"
#include "imaging/view/iegdiplus.h"
#include "imaging/view/ietextc.h"
#include "imaging/view/voviderview.h"
#include "platform/classes/streams.h"
#include "platform/vcl/timers.h"
#include "platform/win/winuser.h"

namespace {

uint32_t g_clipboardFormat = 0;
// Held by pointer so that "not started" (null) can be told from "nothing registered" (an empty
// list).
std::unique_ptr<std::vector<std::unique_ptr<TIEVectExtension>>> g_extensions;

}  // namespace

// ---------------------------------------------------------------- start-up

void IEVectInitialize() {
  g_clipboardFormat = win::RegisterClipboardFormat("VOVIDER VECT");
  // Align left, centre, right, justify; copy, cut, paste; font dialog; bold,
  // italic, underline; colour dialog.
  constexpr char letters[iesShortcutCount] = {'L', 'E', 'R', 'J', 'C', 'X', 'V', 'F', 'B', 'I', 'U', 'G'};
  for (size_t i = 0; i < IEEditShortcuts.size(); ++i) IEEditShortcuts[i] = ShortCut(win::WORD(letters[i]), {ssCtrl});
  g_extensions = std::make_unique<std::vector<std::unique_ptr<TIEVectExtension>>>();
  // The tests are installed from here because the I/O library cannot name TVovidErVect itself.
  IESetContentTest(ioIEV, [](TStream& s) { return TVovidErVect::IsObjectsStream(s); });
  IESetContentTest(ioALL, [](TStream& s) { return TVovidErVect::IsAllStream(s); });
  IEInstallVectorLoads();
}

// Takes back what IEVectInitialize installed, so that the I/O side no longer calls into this unit.
// The clipboard format number is kept.
void IEVectFinalize() {
  IERemoveVectorLoads();
  IESetContentTest(ioIEV, {});
  IESetContentTest(ioALL, {});
  // The entries are destroyed while g_extensions still points to the list; reset alone would make
  // the pointer null before destroying them.
  if (g_extensions) g_extensions->clear();
  g_extensions.reset();
}

void IEVectBindLibrary() {
  // The view library cannot reach up to this one, so the chain starts here.
  IEViewBindLibrary();
  IEBindLibraryUnit(ieluVect, &IEVectInitialize, &IEVectFinalize);
}

uint32_t IEVectClipboardFormat() { return g_clipboardFormat; }

std::vector<std::unique_ptr<TIEVectExtension>>* IEVectExtensions() { return g_extensions.get(); }

void IEVectRegisterExtension(const std::string& name,
                             std::function<std::unique_ptr<TIEVExtensionObject>()> create) {
  // Names are compared exactly, and a known name has its factory replaced in place. Each entry is
  // allocated on its own, so pointers to entries stay valid when the list grows.
  if (!g_extensions) return;
  for (auto& e : *g_extensions)
    if (e->Name == name) {
      e->Create = std::move(create);
      return;
    }
  g_extensions->push_back(std::make_unique<TIEVectExtension>(TIEVectExtension{name, std::move(create)}));
}

// ---------------------------------------------------------------- units

std::string IEUnitText(TIEUnits unit) {
  static const char* const kTexts[] = {"pixels", "inches", "km",   "mt",    "cm",   "mm",
                                       "microns", "nanometers", "feet", "yards", "miles"};
  // The texts stand in the order of TIEUnits, so a new unit needs its text at the same place. The
  // test catches values cast from outside the enumeration.
  return unit <= ieuMILES ? kTexts[unit] : std::string();
}

// Goes by way of inches: 1 / dpi is the size of a pixel in inches, and f is the number of units in
// an inch. At 300 dpi in millimetres with scale 1 that is 25.4 / 300, about 0.0847 per pixel.
// Pixels ignore the resolution and take the scale alone.
void IEUnitSizes(TIEUnits unit, int32_t dpiX, int32_t dpiY, double scale, double& sizeX, double& sizeY) {
  if (unit == ieuPIXELS) {
    sizeX = sizeY = scale;
    return;
  }
  // A resolution of 0 would make every size infinite: take one pixel per inch.
  double x = 1.0 / std::max(dpiX, 1), y = 1.0 / std::max(dpiY, 1);
  double f = 1.0;
  switch (unit) {
    case ieuKM: f = 2.54 / 100000; break;
    case ieuMETERS: f = 2.54 / 100; break;
    case ieuCENTIMETERS: f = 2.54; break;
    case ieuMILLIMETERS: f = 2.54 * 10; break;
    case ieuMICRONS: f = 2.54 * 10000; break;
    case ieuNANOMETERS: f = 2.54 * 10000000; break;
    case ieuFEET: f = 1.0 / 12; break;
    case ieuYARDS: f = 1.0 / 36; break;
    case ieuMILES: f = 1.0 / 63360; break;
    // Inches, and values outside the list, keep the factor 1.
    default: break;
  }
  sizeX = x * f * scale;
  sizeY = y * f * scale;
}

// ---------------------------------------------------------------- fonts

int32_t TIEVLogFont::Height() const {
  // The bytes are put together low byte first, whatever the machine's own order. Working unsigned
  // keeps the top byte from being shifted into a sign bit.
  return int32_t(uint32_t(Bytes[0]) | uint32_t(Bytes[1]) << 8 | uint32_t(Bytes[2]) << 16 | uint32_t(Bytes[3]) << 24);
}

void TIEVLogFont::SetHeight(int32_t h) {
  // A negative height keeps its two's complement form: -13 is stored as F3 FF FF FF and reads back
  // as -13.
  for (int i = 0; i < 4; ++i) Bytes[size_t(i)] = uint8_t(uint32_t(h) >> (8 * i));
}

std::string TIEVLogFont::FaceName() const {
  // The face name starts at byte 28, after five 4-byte numbers and eight single bytes. The length
  // is bounded because a name that fills all 32 bytes has no terminator.
  const char* p = reinterpret_cast<const char*>(Bytes.data() + 28);
  return std::string(p, strnlen(p, 32));
}

void TIEVLogFont::SetFaceName(const std::string& name) {
  // Clearing the whole field first removes the rest of a longer old name, which would otherwise
  // make equal fonts compare as different. At most 31 bytes are copied, so a zero always ends the
  // name.
  std::fill(Bytes.begin() + 28, Bytes.end(), uint8_t(0));
  std::memcpy(Bytes.data() + 28, name.data(), std::min<size_t>(name.size(), 31));
}

// ---------------------------------------------------------------- construction

TVovidErVect::TVovidErVect(TComponent* owner) : TVovidErView(owner) {
  // The editors stay hidden until a text is edited.
  textEdit_ = new TIEEdit(this);
  textEdit_->SetVisible(false);
  memoEdit_ = new TIETextControl(this);
  memoEdit_->SetVisible(false);
  IEGDIPlusAddRef();
  gdiPlusRef_ = true;
  // Updates are held back while the tools and the template are set up; the matching unlock at the
  // end does not repaint.
  LockUpdate();
  gripPen_ = std::make_unique<TPen>();
  gripPen_->SetColor(0);
  gripPen_->SetStyle(psSolid);
  gripPen_->SetMode(pmCopy);
  gripPen_->SetWidth(1);
  gripBrush_ = std::make_unique<TBrush>();
  gripBrush_->SetColor(0xBAFFFF);
  gripBrush_->SetStyle(bsSolid);
  dragPen_ = std::make_unique<TPen>();
  dragPen_->SetColor(0);
  // pmNot inverts the pixels already there, so drawing the same shape a second time erases it.
  dragPen_->SetMode(pmNot);
  dragPen_->SetWidth(1);
  dragPen_->SetStyle(psSolid);
  measureHintFont_ = std::make_unique<TFont>();
  measureHintFont_->SetColor(0);
  measureHintFont_->SetStyle({fsBold});
  measureHintBrush_ = std::make_unique<TBrush>();
  measureHintBrush_->SetColor(0x60FFFF);
  measureHintBrush_->SetStyle(bsSolid);
  objGripImage_ = std::make_unique<TPicture>();
  RecomputeUnitSizes();
  InitTemplate();
  // The timer has no owner component, so timer_ alone frees it.
  timer_ = std::make_unique<TTimer>(nullptr);
  timer_->SetEnabled(false);
  timer_->SetInterval(50);
  UnlockUpdateNoRefresh();
}

TVovidErVect::~TVovidErVect() {
  Destroying();
  // An interaction may still refer to an object, so it ends while the records exist.
  CancelInteraction();
  for (int32_t h : objList_) FreeObjectData(records_[size_t(h)]);
  objList_.clear();
  records_.clear();
  live_.clear();
  selection_.clear();
  // Freeing an object releases its entry in the shared-bitmap table, so the table is cleared only
  // after the objects and the template.
  FreeObjectData(template_);
  shared_.clear();
  ClearObjUndo();
  timer_.reset();
  if (gdiPlusRef_) IEGDIPlusRelease();
}

TIEVLogFont TVovidErVect::DefaultFont(int32_t height) const {
  // Starts from the template's font, so weight, style and the other fields carry over; only height
  // and face are replaced. Without a template font those fields are zero.
  TIEVLogFont f = template_.LogFont.value_or(TIEVLogFont{});
  f.SetHeight(height);
  f.SetFaceName("Arial");
  return f;
}

void TVovidErVect::InitTemplate() {
  TIEVObjectRecord& t = template_;
  t = TIEVObjectRecord{};
  t.X1 = 0;
  t.Y1 = 0;
  t.X2 = 63;
  t.Y2 = 63;
  t.Transparency = 255;
  t.ArrowWidth = 10;
  t.ArrowHeight = 20;
  t.LabelBrushColor = 0xFFFFFF;
  t.LabelPosition = 1;
  t.LabelShape = 1;
  t.PenColor = 0xFFFFFF;
  t.PenWidth = 1;
  t.BrushColor = 0xFFFFFF;
  t.BrushStyle = 1;
  // Together with the default ArcStart of 0 this is a full turn in radians.
  t.ArcEnd = 2 * 3.14159265358979323846;
  t.BitmapIndex = -1;
  TIEVLogFont font;
  font.SetHeight(GetCanvas() ? GetCanvas()->Font()->Height() : 0);
  font.SetFaceName("Arial");
  t.LogFont = font;
  t.FixedFont = 1;
  t.CharAngle = -10;
  t.Editable = 1;
  t.MemoBorderColor = 0xFFFFFF;
  t.Flags = ievfSelectable | ievfMovable | ievfResizable | ievfVisible;
  t.RulerUnit = mUnit_;
  t.RulerStyle = 2;
  t.Shadow.Radius = 3.0;
  t.Shadow.Intensity = 100;
  // This comes after the reset of the record and the BitmapIndex of -1, either of which would lose
  // the reference to the shared picture.
  SetObjBitmapFromIcon(IEV_TEMPLATE, win::LoadIcon(nullptr, win::IDI_HAND), 64, 64);
}

// ---------------------------------------------------------------- settings

void TVovidErVect::RecomputeUnitSizes() { IEUnitSizes(mUnit_, DpiX(), DpiY(), measureScale_, unitSizeX_, unitSizeY_); }

void TVovidErVect::SetMUnit(TIEUnits v) {
  mUnit_ = v;
  // New rulers take the unit from the template; this setter does not touch the objects already
  // there.
  template_.RulerUnit = v;
  RecomputeUnitSizes();
  RefreshMeasureHint();
}

void TVovidErVect::SetFloatDigits(int32_t v) {
  floatDigits_ = v;
  RefreshMeasureHint();
}

void TVovidErVect::SetFloatPrecision(int32_t v) {
  floatPrecision_ = v;
  RefreshMeasureHint();
}

void TVovidErVect::SetZoomObjectsWidth(bool v) {
  zoomObjectsWidth_ = v;
  Update();
}

void TVovidErVect::SetBitmapResampleFilter(TResampleFilter v) {
  bitmapResampleFilter_ = v;
  Update();
}

void TVovidErVect::SetObjAntialias(bool v) {
  // Setting the same value again costs no repaint.
  if (v == objAntialias_) return;
  objAntialias_ = v;
  Update();
}

void TVovidErVect::SetObjGripImage(TPicture* v) {
  objGripImage_->Assign(v);
  // Half of the longer side becomes the grip size, so a 32 x 20 image gives 16. Without a graphic
  // the last size stays.
  if (objGripImage_->Graphic()) GripSize = std::max(objGripImage_->Width(), objGripImage_->Height()) / 2;
}

void TVovidErVect::SetMeasureScale(double v) {
  measureScale_ = v;
  RecomputeUnitSizes();
  RefreshMeasureHint();
  Update();
}

void TVovidErVect::SetDpiX(int32_t v) {
  // The base class must store the value first, because RecomputeUnitSizes reads it back through
  // DpiX().
  TVovidErView::SetDpiX(v);
  RecomputeUnitSizes();
  RefreshMeasureHint();
  Update();
}

void TVovidErVect::SetDpiY(int32_t v) {
  TVovidErView::SetDpiY(v);
  RecomputeUnitSizes();
  RefreshMeasureHint();
  Update();
}

void TVovidErVect::SetDpi(int32_t x, int32_t y) {
  TVovidErView::SetDpi(x, y);
  RecomputeUnitSizes();
  RefreshMeasureHint();
  Update();
}

// ---------------------------------------------------------------- view overrides

void TVovidErVect::Assign(TPersistent* source) {
  TVovidErView::Assign(source);
  // A null source empties the object list as well.
  if (!source) {
    CancelInteraction();
    RemoveAllObjects();
    return;
  }
  auto* other = dynamic_cast<TVovidErVect*>(source);
  // A source without vector objects leaves the objects here alone. Assigning the view to itself
  // must stop too, or RemoveAllObjects would delete the very objects to be copied.
  if (!other || other == this) return;
  CancelInteraction();
  RemoveAllObjects();
  other->CopyObjectsTo(this);
  SetMeasureScale(other->MeasureScale());
  DoVectorialChanged();
  Update();
}

void TVovidErVect::Update() {
  TVovidErView::Update();
  // The editor is a control of its own over the image, so it has to be placed again whenever the
  // view changes.
  if (editingText_ >= 0) PlaceTextEditor();
}

void TVovidErVect::DoViewChange(int32_t change) {
  TVovidErView::DoViewChange(change);
  if (editingText_ >= 0) PlaceTextEditor();
}

void TVovidErVect::WndProc(TMessage& m) {
  switch (m.Msg) {
    case win::WM_SIZE:
      // The interaction ends before the base class applies the new size, so no drag goes on with
      // positions from the old one.
      CancelInteraction();
      TVovidErView::WndProc(m);
      Update();
      return;
    case win::WM_KEYDOWN:
      TVovidErView::WndProc(m);
      ExtensionKeyDown(m);
      return;
    case win::WM_SETFOCUS:
    case win::WM_KILLFOCUS:
      TextFocusMessage(m);
      return;
    case win::WM_GETDLGCODE:
      // Without these codes a dialog would take the arrow keys for moving between its controls.
      m.Result = win::DLGC_WANTARROWS | win::DLGC_WANTCHARS;
      return;
    default:
      TVovidErView::WndProc(m);
  }
}

// ---------------------------------------------------------------- the new operations

void TVovidErVect::DoVectorialChanged() {
  changed_ = true;
  // Arms DoVectorialChangedOnce again, which then notifies a single time until the next call of
  // this method. That one leaves changed_ alone.
  changeFired_ = false;
  if (OnVectorialChanged) OnVectorialChanged(this);
}

void TVovidErVect::DoVectorialChangedOnce() {
  if (changeFired_) return;
  changeFired_ = true;
  if (OnVectorialChanged) OnVectorialChanged(this);
}

void TVovidErVect::DoObjectMoveResize(int32_t hobj, int32_t Grip, int32_t& OffsetX, int32_t& OffsetY) {
  // The offsets are passed by reference, so a handler can alter them and the caller sees the new
  // values.
  if (OnObjectMoveResize) OnObjectMoveResize(this, hobj, Grip, OffsetX, OffsetY);
}

void TVovidErVect::DoObjectClick(int32_t hobj) {
  if (OnObjectClick) OnObjectClick(this, hobj);
}

void TVovidErVect::DoObjectDblClick(int32_t hobj) {
  if (OnObjectDblClick) OnObjectDblClick(this, hobj);
}

void TVovidErVect::DoObjectOver(int32_t hobj) {
  if (OnObjectOver) OnObjectOver(this, hobj);
}

void TVovidErVect::DoNewObject(int32_t hobj) {
  if (OnNewObject) OnNewObject(this, hobj);
}

void TVovidErVect::DoUserSelectObject(int32_t hobj) {
  if (OnUserSelectObject) OnUserSelectObject(this, hobj);
}

void TVovidErVect::DoUserDeselectObject(int32_t hobj) {
  if (OnUserDeselectObject) OnUserDeselectObject(this, hobj);
}
