// The vector unit: TVovidErVect, the image view with a list of editable
// vector objects over the image, their "IEV" stream and their undo.
//
// Vocabulary:
//   object     one record of the record array, addressed by its handle (hobj),
//              the record's index. Handles stay valid until every object is
//              removed; numbering then starts at 0 again.
//   live       a handle in the object list (drawing order, first drawn first).
//   template   the record (handle -1) whose fields the next new object takes.
//   entry      a row of the shared-bitmap table: a bitmap and its use count.
//              Bitmap objects, memos with a background and the template refer
//              to their picture by entry index (-1: none).
// Coordinates are bitmap pixels of the image, or of the object's layer when
// ObjectsOnLayers is set.
//
// The code is split by concern: ievect.cpp (start-up, construction,
// settings, units, messages), ievectstore.cpp (records, selection, shared
// bitmaps, copies, bounds), ievectstream.cpp (the objects and
// layers-plus-objects streams), ievectundo.cpp (snapshots),
// ievectload.cpp (the I/O component's vector loads).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "imaging/view/iesoftshadow.h"
#include "imaging/view/voviderview.h"

class TIECanvas;
class TIEEdit;
class TIETextControl;
class TIEVExtensionObject;
class TVovidErVect;
class TMemoryStream;

// ---------------------------------------------------------------- vocabulary

enum TIEUnits : uint8_t {
  ieuPIXELS,
  ieuINCHES,
  ieuKM,
  ieuMETERS,
  ieuCENTIMETERS,
  ieuMILLIMETERS,
  ieuMICRONS,
  ieuNANOMETERS,
  ieuFEET,
  ieuYARDS,
  ieuMILES
};
// The text after a measured value in that unit ("pixels", "mt", ...); empty outside the list.
std::string IEUnitText(TIEUnits unit);
// Size of one bitmap pixel in the unit at the resolution, times scale.
void IEUnitSizes(TIEUnits unit, int32_t dpiX, int32_t dpiY, double scale, double& sizeX, double& sizeY);

enum TIEVShapeKind : uint8_t {
  ieskNone,
  ieskLine,
  ieskBox,
  ieskEllipse,
  ieskArc,
  ieskBitmap,
  ieskText,
  ieskRuler,
  ieskPolyline,
  ieskAngle,
  ieskMemo,
  ieskLabelLine,
  ieskExtension
};

enum TIEVUndoMode : uint8_t { ieumSeparated, ieumShared };
enum TIEVValType : uint8_t { ievtAREA, ievtLENGTH };

enum TIEVObjectInteractItems : uint8_t {
  oiMeasureArea,
  oiMeasureLength,
  oiPutLine,
  oiPutBox,
  oiPutEllipse,
  oiPutBitmap,
  oiPutText,
  oiSelectObjects,
  oiDragLength,
  oiPutRuler,
  oiPutPolyline,
  oiPutAngle,
  oiPutMemo,
  oiPutLabelLine,
  oiEditPolyline,
  oiDragOnly,
  oiPutExtension
};
using TIEVObjectInteract = uint32_t;  // bit i stands for item i
constexpr TIEVObjectInteract IEVOI(TIEVObjectInteractItems item) { return TIEVObjectInteract(1u << item); }

// Special handles.
constexpr int32_t IEV_TEMPLATE = -1;
constexpr int32_t IEV_LAST_OBJECT = -2;
constexpr int32_t IEV_ALL_OBJECTS = -3;
constexpr int32_t IEV_NO_OBJECT = -4;

// The 8-bit logical font the objects store and the stream carries as 60
// bytes: five Int32 (height, width, escapement, orientation, weight), eight
// bytes (italic, underline, strike-out, charset, out precision, clip
// precision, quality, pitch and family), a 32-byte face name in code-page
// bytes, zero-filled.
struct TIEVLogFont {
  static constexpr size_t kSize = 60;
  std::array<uint8_t, kSize> Bytes{};

  int32_t Height() const;
  void SetHeight(int32_t h);
  std::string FaceName() const;
  void SetFaceName(const std::string& name);
  bool operator==(const TIEVLogFont&) const = default;
};

// One memo format run as the text control keeps it, copied byte for byte.
using TIEVFormatRecord = std::array<uint8_t, 280>;

// A point that an angle has not set yet.
constexpr int32_t IEV_UNSET_POINT = -1000000;

// Client coordinates of objects are held within this range, which the
// platform's drawing takes without overflow, so that objects far outside
// the view cannot wrap around into it.
constexpr int32_t IEV_CLIENT_LIMIT = 1 << 22;

struct TIEVObjectRecord;

// Base of the classes an ieskExtension object can own.
class TIEVExtensionObject {
public:
  virtual ~TIEVExtensionObject() = default;
  TVovidErVect* Owner = nullptr;
  TIEVObjectRecord* Record = nullptr;
  int32_t Handle = -1;
  int32_t Reserved = 0;
  virtual void Attach() {}
  virtual void SetHandle(int32_t hobj) { Handle = hobj; }
  virtual void SaveToStream(TStream& stream) = 0;
  virtual void LoadFromStream(TStream& stream) = 0;
  virtual std::unique_ptr<TIEVExtensionObject> Clone() = 0;
  virtual void MouseDown(TMouseButton, TShiftState, int32_t, int32_t) {}
  virtual void MouseUp(TMouseButton, TShiftState, int32_t, int32_t) {}
  virtual void MouseMove(TShiftState, int32_t, int32_t) {}
  virtual void MouseEnter() {}
  virtual void MouseLeave() {}
  virtual void KeyDown(win::WORD&, TShiftState) {}
  virtual void Draw(TBitmap*, const TRect&, double, double, bool) {}
  // The registered name the stream stores.
  virtual std::string ClassName() const = 0;
};

// Owns an extension instance; a copy of the holder is empty (copies clone
// explicitly, with the new record and handle).
class TIEVExtensionHolder {
public:
  TIEVExtensionHolder() = default;
  TIEVExtensionHolder(const TIEVExtensionHolder&) {}
  TIEVExtensionHolder& operator=(const TIEVExtensionHolder&) {
    Ptr.reset();
    return *this;
  }
  TIEVExtensionHolder(TIEVExtensionHolder&&) noexcept = default;
  TIEVExtensionHolder& operator=(TIEVExtensionHolder&&) noexcept = default;
  ~TIEVExtensionHolder() = default;
  std::unique_ptr<TIEVExtensionObject> Ptr;
};

struct TIEVObjectRecord {
  int32_t X1 = 0, Y1 = 0, X2 = 0, Y2 = 0;
  uint8_t Kind = ieskNone;
  int32_t Transparency = 0;
  // The caller's block, owned by the object; its length is UserData.size().
  std::vector<uint8_t> UserData;
  uint8_t KeepAspect = 0;
  uint8_t BlendOperation = 0;
  int32_t Layer = 0;
  uint8_t StartArrow = 0, EndArrow = 0;
  int32_t ArrowWidth = 0, ArrowHeight = 0;
  TColor LabelBrushColor = 0;
  uint8_t LabelBrushStyle = 0;
  uint8_t LabelPosition = 0;
  uint8_t LabelShape = 0;
  TRect LabelBounds{};
  TColor PenColor = 0;
  uint8_t PenStyle = 0;
  int32_t PenWidth = 0;
  TColor BrushColor = 0;
  uint8_t BrushStyle = 0;
  uint8_t Highlight = 0;
  double ArcStart = 0, ArcEnd = 0;
  int32_t BitmapIndex = -1;
  uint8_t BitmapBorder = 0;
  std::optional<std::string> Text;  // code-page bytes; none differs from empty
  std::optional<TIEVLogFont> LogFont;
  uint8_t TextQuality = 0;
  uint8_t TextAlign = 0;
  uint8_t AutoSize = 0;
  uint8_t FixedFont = 0;
  std::vector<std::pair<double, double>> PathPoints;  // PathCount is their number
  int32_t CharAngle = 0;
  uint8_t Editable = 0;
  std::optional<std::vector<int32_t>> CharFormats;  // one run index per character
  std::vector<TIEVFormatRecord> FormatRuns;
  int32_t LineSpacing = 0;
  TColor MemoBorderColor = 0;
  uint8_t MemoBorderStyle = 0;
  int32_t LineHeight = 0;
  uint8_t MemoHasBitmap = 0;
  std::array<double, 4> MemoMargins{};
  uint8_t MemoBackStyle = 0;
  std::optional<std::string> Name;
  int32_t Tag = 0;
  uint8_t Flags = 0;
  uint8_t RulerUnit = 0;
  uint8_t RulerStyle = 0;
  std::vector<TPoint> Points;  // PointCount is their number
  int32_t PointCapacity = 0;
  TRect PointsBox{};
  uint8_t Closed = 0;
  std::vector<TPoint> ClientPoints;  // drawing's cache
  std::array<TPoint, 3> AnglePoints{};
  TRect SavedBounds{}, DrawnBounds{};
  int32_t DrawnPenWidth = 0;
  TIEVSoftShadow Shadow;
  TIEVExtensionHolder Extension;

  int32_t PathCount() const { return int32_t(PathPoints.size()); }
  int32_t PointCount() const { return int32_t(Points.size()); }
};

// Flags bits.
constexpr uint8_t ievfSelectable = 1, ievfMovable = 2, ievfResizable = 4, ievfVisible = 8;

// One entry of the unit's extension registry: a name and what makes an instance.
struct TIEVectExtension {
  std::string Name;
  std::function<std::unique_ptr<TIEVExtensionObject>()> Create;
};

// Library-init routine of the vector unit: registers the clipboard format
// "VOVIDER VECT", sets the twelve editing shortcuts (IEEditShortcuts, Ctrl
// with L, E, R, J, C, X, V, F, B, I, U, G in that order), makes the empty
// extension registry and installs the sniffer's tests of the objects and
// layers-plus-objects streams and the I/O component's vector loads.
void IEVectInitialize();
// Library-fini routine: frees every registry entry and the registry, and
// empties what the init installed.
void IEVectFinalize();
// Binds the two routines to the vector unit's slot of the library start-up,
// together with the units the vector unit stands on (IEViewBindLibrary).
void IEVectBindLibrary();

// The clipboard format number registered at start-up (0 before).
uint32_t IEVectClipboardFormat();
// The extension registry; null outside start-up and shut-down.
std::vector<std::unique_ptr<TIEVectExtension>>* IEVectExtensions();
// Adds (or replaces) a class under its name; nothing outside start-up.
void IEVectRegisterExtension(const std::string& name, std::function<std::unique_ptr<TIEVExtensionObject>()> create);

// ---------------------------------------------------------------- events

using TIEUserSelectObject = std::function<void(TObject* Sender, int32_t hobj)>;
using TIEVMeasureHintEvent = std::function<void(TObject* Sender, std::string& Text, double Value)>;
using TIEOnPresentMeasure = std::function<void(TObject* Sender, std::string& Text, double Value, TIEVValType ValType)>;
using TIEVDragLenEndEvent = std::function<void(TObject* Sender, double Value)>;
using TIEVNewObject = std::function<void(TObject* Sender, int32_t hobj)>;
using TIEVObjectMoveResizeEvent =
    std::function<void(TObject* Sender, int32_t hobj, int32_t Grip, int32_t& OffsetX, int32_t& OffsetY)>;
using TIEVObjectClickEvent = std::function<void(TObject* Sender, int32_t hobj)>;
using TIEDrawObjectEvent = std::function<void(TObject* Sender, int32_t hobj, TBitmap* destination, TRect& destRect,
                                              bool drawingAlpha, bool& handled)>;

// The box of a finished angle: centred on the vertex (point 1), as wide and
// high as the vertex is from the larger coordinates of the two arm ends.
TRect IEVAngleBounds(const std::array<TPoint, 3>& points);

// Raised by the public operations for a handle that names no live object.
DX_EXCEPTION(EIEVectError, Exception);

class TVovidErVect : public TVovidErView {
  DX_COMPONENT_CLASS(TVovidErVect, TVovidErView)
public:
  explicit TVovidErVect(TComponent* owner);
  ~TVovidErVect() override;

  // ================================================ view overrides (ievect.cpp)
  void Assign(TPersistent* source) override;
  void Update() override;
  void Paint() override;
  void SetDpiX(int32_t v) override;
  void SetDpiY(int32_t v) override;
  void SetDpi(int32_t x, int32_t y) override;
  void SetMouseInteract(TIEMouseInteract v) override;
  void DoViewChange(int32_t change) override;
  void ShiftMouseAnchors(int32_t dx, int32_t dy) override;
  void AfterDrawLayer(int32_t index, TIEBitmap& dest, const TRect* clipRect) override;
  void RenderLayers(TIEBitmap& dest, std::vector<uint8_t*>* rowTable, const TRect* clipRect, bool paintBackground,
                    bool drawDecorations) override;

  // ================================================ the sixteen new operations
  virtual void DrawDragLine(bool Erase);
  virtual void DrawDragBox(bool Erase);
  virtual void DrawDragEllipse(bool Erase);
  virtual void DrawDragRuler();
  virtual void DrawDragAngle();
  virtual void DoVectorialChanged();
  virtual void PlaceTextEditor();
  virtual void DoObjectMoveResize(int32_t hobj, int32_t Grip, int32_t& OffsetX, int32_t& OffsetY);
  virtual void DoObjectClick(int32_t hobj);
  virtual void DoObjectDblClick(int32_t hobj);
  virtual void DoObjectOver(int32_t hobj);
  virtual void SetDrawAntialiased(bool Value);
  virtual void DoVectorialChangedOnce();
  virtual void DoNewObject(int32_t hobj);
  virtual void DoUserSelectObject(int32_t hobj);
  virtual void DoUserDeselectObject(int32_t hobj);

  // ================================================ published settings
  TIEUnits MUnit() const { return mUnit_; }
  void SetMUnit(TIEUnits v);
  int32_t FloatDigits() const { return floatDigits_; }
  void SetFloatDigits(int32_t v);
  int32_t FloatPrecision() const { return floatPrecision_; }
  void SetFloatPrecision(int32_t v);
  bool ShareBitmaps() const { return shareBitmaps_; }
  void SetShareBitmaps(bool v) { shareBitmaps_ = v; }
  bool ZoomObjectsWidth() const { return zoomObjectsWidth_; }
  void SetZoomObjectsWidth(bool v);
  TResampleFilter BitmapResampleFilter() const { return bitmapResampleFilter_; }
  void SetBitmapResampleFilter(TResampleFilter v);
  int32_t ObjUndoLimit() const { return objUndoLimit_; }
  void SetObjUndoLimit(int32_t v) { objUndoLimit_ = v; }
  bool ObjAutoUndo() const { return objAutoUndo_; }
  void SetObjAutoUndo(bool v) { objAutoUndo_ = v; }
  bool ObjAntialias() const { return objAntialias_; }
  void SetObjAntialias(bool v);
  bool SelectOnMouseDown() const { return selectOnMouseDown_; }
  void SetSelectOnMouseDown(bool v) { selectOnMouseDown_ = v; }
  TPicture* ObjGripImage() { return objGripImage_.get(); }
  void SetObjGripImage(TPicture* v);
  TIEVUndoMode ObjUndoMode() const { return objUndoMode_; }
  void SetObjUndoMode(TIEVUndoMode v) { objUndoMode_ = v; }
  bool DrawAntialiased() const { return drawAntialiased_; }

  // ================================================ events (each fired only when assigned)
  TNotifyEvent OnSelectObject;
  TIEUserSelectObject OnUserSelectObject, OnUserDeselectObject;
  TIEVMeasureHintEvent OnMeasureHint;
  TIEOnPresentMeasure OnPresentMeasure;
  TIEVDragLenEndEvent OnDragLenEnd;
  TNotifyEvent OnVectorialChanged;
  TNotifyEvent OnBeforeVectorialChanged;  // kept; nothing fires it
  TIEVNewObject OnNewObject;
  TIEVObjectMoveResizeEvent OnObjectMoveResize;
  TIEVObjectClickEvent OnObjectClick, OnObjectDblClick, OnObjectOver;
  TKeyEvent OnTextKeyDown;
  TNotifyEvent OnActivateTextEdit, OnDeactivateTextEdit;
  // The text control has no cursor event of its own: the view keeps it.
  TNotifyEvent OnTextEditCursorMoved;
  TIEDrawObjectEvent OnBeforeDrawObject, OnAfterDrawObject;

  // ================================================ unpublished settings
  TIEVObjectInteract ObjectInteract = 0;
  double MeasureScale() const { return measureScale_; }
  void SetMeasureScale(double v);
  bool MeasureLiveSegment = true;
  int32_t ObjectHitLimit = -1;
  int32_t BodyHitTolerance = 1;
  uint8_t GripShape = 1;
  int32_t GripSize = 5;
  TPen* GripPen() { return gripPen_.get(); }
  TBrush* GripBrush() { return gripBrush_.get(); }
  TPen* DragPen() { return dragPen_.get(); }
  bool CenterGrip = false;
  bool BoxHitInside = false;
  bool ObjectsHidden = false;
  bool AllowOutsideMove = true;
  bool RubberBandSelect = true;
  bool EditNewText = true;
  bool CenterNewObjects = false;
  uint8_t PolylineEndMode = 0;
  bool AllowOutsidePoints = false;
  bool RulerTextUpright = true;
  bool AngleReflex = false;
  bool FastDragDrawing = true;
  bool BitmapAlphaHitTest = true;
  bool ObjectsOnLayers = true;
  bool SkipObjectsInRender = false;
  TFont* MeasureHintFont() { return measureHintFont_.get(); }
  TBrush* MeasureHintBrush() { return measureHintBrush_.get(); }
  TColor MeasureHintShadowColor = 0x808080;
  TColor MeasureHintLightColor = 0xFFFFFF;

  // The size of one bitmap pixel in MUnit, horizontally and vertically.
  double UnitSizeX() const { return unitSizeX_; }
  double UnitSizeY() const { return unitSizeY_; }
  TIEEdit* TextEditor() { return textEdit_; }
  TIETextControl* MemoEditor() { return memoEdit_; }
  TTimer* DrawTimer() { return timer_.get(); }
  // Cancels the interaction in progress (creation, drag, text editing).
  void CancelInteraction();

  // ================================================ object store (ievectstore.cpp)
  // The record of a live object, of the template (-1) or of the last object
  // (-2; null when there is none); null for -3, -4 and any other handle.
  TIEVObjectRecord* GetObjectRecord(int32_t hobj);
  // Appends a deep copy of the record and returns its handle.
  int32_t AddObjectCopy(const TIEVObjectRecord& record);
  // A new object with the template's fields (its picture shared), and its handle.
  int32_t AddNewObject();
  void RemoveObject(int32_t hobj);
  void RemoveAllObjects();
  int32_t ObjectsCount() const { return int32_t(objList_.size()); }
  // The handle at a place of the drawing order.
  int32_t GetObjectAt(int32_t index) const;
  // Place of a live object in the drawing order.
  int32_t ObjectDrawingIndex(int32_t hobj) const;
  void BringObjectToFront(int32_t hobj);
  void SendObjectToBack(int32_t hobj);
  // Live object or a special handle that names one (-1, and -2 when objects exist).
  bool IsValidHandle(int32_t hobj) const;
  // Records allocated so far (live or not) and the room the array has.
  int32_t RecordCount() const { return int32_t(records_.size()); }
  int32_t RecordCapacity() const { return recordCapacity_; }
  int32_t ObjectListCapacity() const { return listCapacity_; }

  // Selection.
  void AddToSelection(int32_t hobj);
  void SelectObject(int32_t hobj);
  bool IsSelected(int32_t hobj) const;
  void Deselect(int32_t hobj);
  void ClearSelection();
  void ClearSelectionAndUpdate();
  int32_t SelectedObjectsCount() const { return int32_t(selection_.size()); }
  int32_t SelectedObject(int32_t index) const;

  // Shared bitmaps.
  void SetObjBitmap(int32_t hobj, TIEBitmap* bitmap);
  void SetObjBitmapIndex(int32_t hobj, int32_t index);
  void ReleaseSharedBitmap(int32_t index);
  TIEBitmap* GetSharedBitmap(int32_t index);
  int32_t SharedBitmapCount() const { return int32_t(shared_.size()); }
  // Use count of an entry, 0 outside the table.
  int32_t SharedBitmapUseCount(int32_t index) const;
  void SetObjBitmapFromIcon(int32_t hobj, win::HICON icon, int32_t width, int32_t height);
  void PackSharedBitmaps();

  // Fonts and user data.
  void SetObjFont(int32_t hobj, TFont* font);
  uint8_t GetObjFontStyle(int32_t hobj);
  void SetObjUserData(int32_t hobj, std::vector<uint8_t> data);
  void SetObjUserDataLength(int32_t hobj, int32_t length);

  void CopyObjectsTo(TVovidErVect* target);
  int32_t CopyObjectTo(int32_t hobj, TVovidErVect* target);


  // ================================================ drawing (ievectdraw.cpp, ievecttext.cpp)
  // One grip of a selected object: its code (1 first corner, 2 second corner,
  // 3 the centre diamond, 4 (X2, Y1), 5 (X1, Y2), 6..9 the middles of the
  // left, right, top and bottom edges, 10..12 an angle's points) and its
  // centre in client pixels.
  struct TIEVGripPoint {
    int32_t Grip = 0;
    TPoint Center{};
  };
  // Where the grips of an object lie when it is selected, in the order they
  // are drawn (the centre diamond last), at the view's current mapping. The
  // one source of grip geometry: drawing and hit testing both use it.
  std::vector<TIEVGripPoint> ObjectGripPoints(int32_t hobj);
  // The object's corners (X1, Y1)-(X2, Y2) in client pixels of its layer,
  // unordered, each clamped to IEV_CLIENT_LIMIT.
  TRect ObjectClientBox(int32_t hobj);
  // A bitmap coordinate of a layer mapped to the client and clamped.
  int32_t MapObjX(int32_t v, int32_t layer);
  int32_t MapObjY(int32_t v, int32_t layer);

  void DrawObjectsOnBackBuffer(TBitmap& dest);
  // One object, or every object (hobj -3), in drawing order; Layer -1 every layer.
  void DrawObjects(bool Unmapped, int32_t Layer, int32_t hobj, bool Antialias, TBitmap& dest);
  void DrawObjectsToBitmap(TIEBitmap& bitmap, bool Antialias, int32_t hobj = IEV_ALL_OBJECTS);
  // Every object into the current image (unmapped), then Update.
  void DrawObjectsIntoImage(bool Antialias = true);
  // True when the object was within reach and drawn.
  bool DrawObject(TIEVObjectRecord& o, int32_t hobj, int32_t Layer, bool DrawingAlpha, int32_t F, TIEBitmap* target,
                  bool Mapped, bool Clip, TBitmap& dest);
  void DrawGrip(TIECanvas& canvas, bool center, int32_t x, int32_t y);
  void DrawObjectGrips(TIECanvas& canvas, int32_t hobj);
  void DrawSelectionGrips(TIECanvas& canvas);
  void DrawPolylinePoints(TIECanvas& canvas);
  // Objects drawn by the last DrawObjectsOnBackBuffer.
  int32_t DrawnObjectsCount() const { return drawnCount_; }
  // Set while the primary button is held (with FastDragDrawing): everything
  // is drawn the direct way, without antialiasing or resampling.
  bool FastDrawing() const { return fastDrawing_; }
  void SetFastDrawing(bool v) { fastDrawing_ = v; }
  // The kept work bitmap (null before the first translucent object).
  TIEBitmap* WorkBitmap() { return work_.get(); }
  // While an interaction is in progress bitmaps are drawn without filter.
  bool InteractionInProgress() const { return interacting_; }
  void SetInteractionInProgress(bool v) { interacting_ = v; }

  // Texts and labels.
  void DrawTextObject(TIECanvas& canvas, int32_t x1, int32_t y1, int32_t x2, int32_t y2, double zoomX, double zoomY,
                      bool drawingAlpha, int32_t hobj, TIEVObjectRecord& o);
  void DrawLineLabel(TIECanvas& canvas, int32_t x1, int32_t y1, int32_t x2, int32_t y2, double zoomY,
                     TIEVObjectRecord& o);
  // Editing in place of the object whose handle is the edited one.
  void StartTextEdit(int32_t hobj);
  void EndTextEdit();
  bool IsEditingText() const { return editingText_ >= 0; }
  int32_t EditedObject() const { return editingText_; }
  void TextEditChange(TObject* Sender);
  void TextEditKeyDown(TObject* Sender, win::WORD& Key, TShiftState Shift);
  void MemoEditKeyDown(TObject* Sender, win::WORD& Key, TShiftState Shift);

  TRect GetObjectsBounds();
  TRect SelectedObjectsBounds();

  // Coordinates per layer.
  int32_t ClientToObjX(int32_t v, int32_t layer);
  int32_t ClientToObjY(int32_t v, int32_t layer);
  int32_t ObjToClientX(int32_t v, int32_t layer);
  int32_t ObjToClientY(int32_t v, int32_t layer);
  int32_t LayerAt(int32_t x, int32_t y);
  TRect LayerClientRect(int32_t layer);

  // ================================================ streams (ievectstream.cpp)
  void SaveObjectsToStream(TStream& stream);
  static bool IsObjectsStream(TStream& stream);
  bool LoadObjectsFromStream(TStream& stream);
  bool LoadObjectsFromFile(const std::string& fileName);
  // The stream must stand at position 0 (EIEVectError otherwise): its first
  // four bytes are patched with the objects' position.
  void SaveAllToStream(TStream& stream, int32_t codec);
  static bool IsAllStream(TStream& stream);
  bool LoadAllFromStream(TStream& stream);
  bool LoadAllFromFile(const std::string& fileName);
  void SaveObjectRecord(TStream& stream, int32_t hobj);
  // Reads one record of that version and adds it; the new handle, -4 for kind
  // 0 (its nested records added). Raises the stream's EReadError for a
  // record the stream cannot hold and EIEVectError for one it cannot take.
  int32_t LoadObjectRecord(TStream& stream, char version);

  // ================================================ undo (ievectundo.cpp)
  void BeginObjUndo();
  void SaveObjUndo();
  void DropLastObjUndo();
  void ClearObjUndo();
  int32_t ObjUndoCount() const { return int32_t(undoList_.size()); }
  // The snapshot at a place of the list, oldest first.
  TMemoryStream* ObjUndoAt(int32_t index);
  // The last steps of an interaction: a snapshot taken at its start is
  // dropped when the objects did not change.
  void EndObjUndoInteraction();
  // What an interaction's start clears, and what changes set.
  bool ObjectsChanged() const { return changed_; }
  void ClearObjectsChanged() { changed_ = false; }

  // ---- what the processing component reads (TIEProcView) ----
  bool ProcHasObjects() override { return true; }
  void ProcSaveObjects(TStream& stream) override { SaveObjectsToStream(stream); }
  bool ProcLoadObjects(TStream& stream) override { return LoadObjectsFromStream(stream); }
  void ProcSaveAll(TStream& stream) override { SaveAllToStream(stream, -1); }
  bool ProcLoadAll(TStream& stream) override { return LoadAllFromStream(stream); }

  // ================================================ mouse interaction (ievectinteract.cpp, ievectmeasure.cpp)
  // Client coordinates from the mouse are clamped into +-IEVMouseLimit before
  // any arithmetic, so a drag far outside the window cannot overflow.
  static constexpr int32_t IEVMouseLimit = 1 << 20;
  // A polyline drawn freehand takes no more points than this.
  static constexpr int32_t IEVMaxPolylinePoints = 1 << 16;

  // The view's own GripAt (layers) stays reachable beside the objects' one.
  using TVovidErView::GripAt;
  // The nearest object under a client point (handle, or -3) and its distance.
  int32_t FindObjectAt(int32_t X, int32_t Y, bool SelectableOnly, double& Distance);
  int32_t FindAnyObjectAt(int32_t X, int32_t Y, double& Distance) { return FindObjectAt(X, Y, false, Distance); }
  // Distance in bitmap pixels from a point in the object's own coordinates;
  // 0 on or inside, -1 for kinds without a shape.
  double ObjectDistance(const TIEVObjectRecord& r, int32_t x, int32_t y);
  // Place in the selection list of the object with a grip under the client
  // point, or -4; Grip gets the grip code.
  int32_t GripAt(int32_t X, int32_t Y, int32_t& Grip);
  void ClickSelect(TShiftState Shift, int32_t X, int32_t Y, bool Deferred);
  void ResizeObjectByGrip(int32_t hobj, int32_t OffsetX, int32_t OffsetY, int32_t Grip, bool KeepAspect);
  void MoveObject(int32_t hobj, int32_t dx, int32_t dy);
  void SelectObjectsInRect(int32_t hobj, int32_t left, int32_t top, int32_t right, int32_t bottom);
  // Index of the selected polyline's point or segment under a client point, or -1.
  int32_t PolylinePointAt(int32_t X, int32_t Y);
  int32_t PolylineSegmentAt(int32_t X, int32_t Y);
  void AddPolylinePoint(int32_t hobj, int32_t x, int32_t y);
  void NormalizePolyline(TIEVObjectRecord& r);

  // The measure hint.
  void ShowMeasureHint(int32_t X, int32_t Y);
  void HideMeasureHint();
  void RefreshMeasureHint(int32_t X, int32_t Y);
  // Area of the view's polygon selection (or of the mask's set pixels), in units squared.
  double MeasureSelectionArea();
  // Perimeter of the polygon selection; the live segment ends at the client point.
  double MeasurePolygonLength(int32_t X, int32_t Y);
  // The text of the hint and its client rectangle while it is shown.
  bool MeasureHintShown() const { return measureShown_; }
  const std::string& MeasureHintText() const { return measureText_; }
  TRect MeasureHintRect() const { return measureRect_; }
  double LastMeasure() const { return lastMeasure_; }
  // After a paint covered the overlays drawn on the control: the drag shape
  // is gone, and the hint's saved background is stale, so it is forgotten
  // and the hint drawn again at the last mouse position (not while a delayed
  // zoom filter is pending).
  void OverlaysAfterPaint();

  // What the interaction is doing: the kind being created (0 none), the grip
  // being dragged (0 none), the object under the mouse (-1 none).
  int32_t CreatingKind() const { return creatingKind_; }
  int32_t DraggingGrip() const { return draggingGrip_; }
  int32_t ObjectUnderMouse() const { return overObject_; }
  TPoint DragStart() const { return dragStart_; }
  TPoint DragCurrent() const { return dragCurrent_; }
  // The cursor for a grip code (0 for none).
  static TCursor GripCursor(int32_t Grip);

protected:
  void MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;
  void MouseMove(TShiftState Shift, int32_t X, int32_t Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;
  void KeyDown(win::WORD& Key, TShiftState Shift) override;

private:
  // ObjectClientBox with its corners ordered.
  TRect OrderedClientBox(int32_t hobj);
  // The polyline's points through its box scale, in client coordinates (the cache).
  const std::vector<TPoint>& PolylineClientPoints(TIEVObjectRecord& r);
  bool PolylineSelected(int32_t& hobj);
  void DragObjectsByGrip(TShiftState Shift, int32_t X, int32_t Y);
  void DragPolylinePoint(int32_t X, int32_t Y);
  void MoveCreating(TShiftState Shift, int32_t X, int32_t Y, int32_t rawX, int32_t rawY);
  void FinishCreation(TShiftState Shift, bool noMove);
  void BeginTextEdit(int32_t hobj);
  void CloseTextEdit();
  void ExtensionKeyDown(TMessage& m);
  void ExtensionMouseEvent(int32_t X, int32_t Y, const std::function<void(TIEVExtensionObject&)>& call);
  void TrackObjectUnderMouse(TShiftState Shift, int32_t X, int32_t Y);
  // Called before an object goes: an interaction holding it ends.
  void ForgetObject(int32_t hobj);
  bool HintSwitchedOn() const;
  double MeasureValue(int32_t X, int32_t Y, bool& area);
  void DrawDragShape(int shape, bool Erase);

  int32_t downLayer_ = 0;
  TPoint dragStart_{}, dragCurrent_{}, lastMouse_{};
  TPoint moveOffset_{};
  TPoint lastPolylinePoint_{};
  int32_t creatingObject_ = -1;  // the polyline or angle being created
  int32_t draggedPoint_ = -1, chosenSegment_ = -1;
  int32_t overObject_ = -1;
  bool ignoreNextMove_ = false;
  bool downActive_ = false;  // a left press went on into the object modes
  bool dragShapeShown_ = false;  // a drag shape is on the control, to be erased
  bool deferredSelect_ = false;
  bool dragLengthHint_ = false;
  double lastMeasure_ = 0;
  bool measureShown_ = false;
  std::string measureText_;
  TRect measureRect_{};
  std::unique_ptr<TBitmap> measureSaved_;
  TPoint measurePos_{};

protected:
  void WndProc(TMessage& message) override;

private:
  friend class TVectObjectReader;
  void RecomputeUnitSizes();
  // The hint again at the last mouse position, after a setting changed it.
  void RefreshMeasureHint();
  // Frees what an object owns (its entry released).
  void FreeObjectData(TIEVObjectRecord& record);
  // Records a handle names, without special values (null when not live).
  TIEVObjectRecord* LiveRecord(int32_t hobj);
  // GetObjectRecord that raises for a handle naming nothing.
  TIEVObjectRecord& CheckedRecord(int32_t hobj);
  void Grow(std::vector<int32_t>& list, int32_t& capacity);
  int32_t NewSharedEntry(std::unique_ptr<TIEBitmap> bitmap);
  void RemoveAllObjectsInner();
  void InitTemplate();
  TIEVLogFont DefaultFont(int32_t height) const;

  std::vector<TIEVObjectRecord> records_;
  std::vector<bool> live_;
  int32_t recordCapacity_ = 0;
  std::vector<int32_t> objList_;
  int32_t listCapacity_ = 0;
  std::vector<int32_t> selection_;
  TIEVObjectRecord template_;
  struct TSharedBitmap {
    std::unique_ptr<TIEBitmap> Bitmap;
    int32_t Count = 0;
  };
  std::vector<TSharedBitmap> shared_;

  TIEUnits mUnit_ = ieuPIXELS;
  int32_t floatDigits_ = 2, floatPrecision_ = 15;
  bool shareBitmaps_ = true;
  bool zoomObjectsWidth_ = true;
  TResampleFilter bitmapResampleFilter_ = rfNone;
  int32_t objUndoLimit_ = 1;
  bool objAutoUndo_ = false;
  bool objAntialias_ = true;
  bool selectOnMouseDown_ = true;
  std::unique_ptr<TPicture> objGripImage_;
  TIEVUndoMode objUndoMode_ = ieumSeparated;
  bool drawAntialiased_ = false;
  double measureScale_ = 1.0;
  double unitSizeX_ = 1.0, unitSizeY_ = 1.0;

  std::unique_ptr<TPen> gripPen_, dragPen_;
  std::unique_ptr<TBrush> gripBrush_, measureHintBrush_;
  std::unique_ptr<TFont> measureHintFont_;
  std::unique_ptr<TTimer> timer_;
  TIEEdit* textEdit_ = nullptr;          // owned as components of the view
  TIETextControl* memoEdit_ = nullptr;

  // Interaction state the later mouse code works on.
  int32_t creatingKind_ = 0;
  int32_t editingText_ = -1;
  int32_t draggingGrip_ = 0;
  bool changed_ = false;
  bool changeFired_ = false;
  bool undoSaved_ = false;
  bool gdiPlusRef_ = false;

  std::vector<std::unique_ptr<TMemoryStream>> undoList_;

  // Drawing state.
  void DrawTimerTick(TObject* Sender);
  // WM_SETFOCUS and WM_KILLFOCUS; false for any other message.
  bool TextFocusMessage(TMessage& m);
  void PaintObjectKind(TIECanvas& c, TIEVObjectRecord& o, int32_t hobj, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                       int32_t w, double zoomX, double zoomY, int32_t F, bool mapped, int32_t layer, bool drawingAlpha,
                       TIEBitmap* target, TBitmap& dest);
  void DrawBitmapObject(TIECanvas& c, TIEVObjectRecord& o, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t w,
                        TIEBitmap* target, TBitmap& dest);
  void DrawRuler(TIECanvas& c, TIEVObjectRecord& o, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t w,
                 double zoomX, double zoomY, double length);
  void DrawAngle(TIECanvas& c, TIEVObjectRecord& o, int32_t layer, bool mapped, int32_t F, int32_t w, double zoomY);
  void DrawPlainText(TIECanvas& c, TIEVObjectRecord& o, int32_t x1, int32_t y1, int32_t x2, int32_t y2, double zoomX,
                     double zoomY);
  void DrawPathText(TIECanvas& c, TIEVObjectRecord& o, int32_t x1, int32_t y1, int32_t x2, int32_t y2, double zoomY);
  void DrawMemo(TIECanvas& c, TIEVObjectRecord& o, int32_t x1, int32_t y1, double zoomY, bool drawingAlpha);
  void DrawThroughWork(TIEVObjectRecord& o, int32_t hobj, int32_t layer, int32_t F, bool fill, bool mapped, bool clip,
                       TBitmap& dest);
  int32_t drawnCount_ = 0;
  bool fastDrawing_ = false;
  bool interacting_ = false;
  bool drawMapped_ = true;
  int32_t drawF_ = 1;
  TRect drawArea_{};  // the destination's pixels of the object being drawn
  std::unique_ptr<TIEBitmap> work_;
  std::unique_ptr<TBitmap> workAlpha_;  // 8-bit, grey colour table: the alpha pass
};
