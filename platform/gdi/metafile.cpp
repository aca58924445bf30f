// Metafile reading and playback, after Microsoft's published formats
// [MS-WMF] and [MS-EMF]. Every number in a record comes through Rd, which
// checks it against the record's own bytes; a record whose size points past
// the end of the file ends the playback there.
#include "platform/gdi/metafile.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>

#include "platform/gdi/text.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/text.h"

namespace win {

namespace {

// ---------------------------------------------------------------- bounded reading
class Rd {
public:
  // The reader keeps the pointer and copies nothing, so the bytes must outlive it. In this code
  // they belong to the caller of Load or to the bytes_ member that Play reads.
  Rd(const uint8_t* p, size_t n) : p_(p), n_(n) {}
  size_t Size() const { return n_; }
  // Written as a subtraction so that a huge off or len from the file cannot wrap round. off <= n_
  // has to be tested first, or n_ - off would itself wrap. With 10 bytes, off 8 and len 4 the test
  // is 4 <= 2 and fails.
  bool Has(size_t off, size_t len) const { return off <= n_ && len <= n_ - off; }
  // Like the wider reads below, this returns false and leaves v untouched when the bytes are not
  // there. Handlers can therefore chain reads with || and drop the record at the first failure.
  bool U8(size_t off, uint8_t& v) const {
    if (!Has(off, 1)) return false;
    v = p_[off];
    return true;
  }
  // The value is put together byte by byte as little-endian, so neither the alignment of the
  // record nor the byte order of the machine matters.
  bool U16(size_t off, uint16_t& v) const {
    if (!Has(off, 2)) return false;
    v = uint16_t(p_[off] | p_[off + 1] << 8);
    return true;
  }
  // Sign-extends the 16-bit value into the 32-bit type that the rest of the player works with: the
  // bytes FF FF give -1, not 65535.
  bool I16(size_t off, int32_t& v) const {
    uint16_t u;
    if (!U16(off, u)) return false;
    v = int16_t(u);
    return true;
  }
  bool U32(size_t off, uint32_t& v) const {
    if (!Has(off, 4)) return false;
    v = uint32_t(p_[off]) | uint32_t(p_[off + 1]) << 8 | uint32_t(p_[off + 2]) << 16 | uint32_t(p_[off + 3]) << 24;
    return true;
  }
  bool I32(size_t off, int32_t& v) const {
    uint32_t u;
    if (!U32(off, u)) return false;
    v = int32_t(u);
    return true;
  }
  // Refuses infinities and NaN, so a world transform read through here starts from finite numbers.
  // The bits go through memcpy because reading a uint32_t through a float pointer would break the
  // aliasing rules.
  bool F32(size_t off, double& v) const {
    uint32_t u;
    if (!U32(off, u)) return false;
    float f;
    std::memcpy(&f, &u, 4);
    if (!std::isfinite(f)) return false;
    v = f;
    return true;
  }
  // The one access without a bounds check. Callers must have passed Has for the whole range they
  // are going to read from this pointer.
  const uint8_t* At(size_t off) const { return p_ + off; }

private:
  const uint8_t* p_;
  size_t n_;
};

constexpr uint32_t kPlaceableKey = 0x9AC6CDD7;
constexpr uint32_t kEmfSignature = 0x464D4520;  // " EMF"
constexpr double kDeviceLimit = 32767.0;        // device coordinates are kept within ±this

// ---------------------------------------------------------------- objects and state
struct Object {
  // One struct serves each kind of object, and kind says which of the other fields mean something.
  // An object left at None cannot be selected: Select returns false for it.
  enum Kind : uint8_t { None, Pen, Brush, Font, Palette, Region } kind = None;
  UINT style = 0;
  int32_t width = 0;
  COLORREF color = 0;
  int32_t hatch = 0;
  LOGFONT font;
  std::vector<PALETTEENTRY> palette;
  std::vector<RECT> rects;  // region, logical units
};

// Points are row vectors: x' = x*m11 + y*m21 + dx and y' = x*m12 + y*m22 + dy. The defaults are
// the identity, which is why Affine{} serves as a reset.
struct Affine {
  double m11 = 1, m12 = 0, m21 = 0, m22 = 1, dx = 0, dy = 0;
};

// Everything a record can change without drawing. Save copies the whole struct and Restore copies
// it back, so a new setting placed here takes part in SAVEDC and RESTOREDC without further code.
// Most of it reaches the DC only when Tools is built for a drawing call.
struct State {
  // These are copies of table entries, not references to them. Deleting or replacing an entry in
  // the object table leaves the selected object as it was.
  Object pen, brush, font, palette;
  COLORREF textColor = RGB(0, 0, 0), bkColor = RGB(255, 255, 255);
  int bkMode = OPAQUE, rop2 = R2_COPYPEN, polyFill = ALTERNATE, stretchMode = 0;
  UINT textAlign = 0;
  int mapMode = MM_TEXT;
  // Window origin and extent, then viewport origin and extent. Scales divides by wex and wey, so
  // they must never become 0: the extent records refuse zeros, and Play puts 1 in place of an
  // empty frame.
  double wox = 0, woy = 0, wex = 1, wey = 1, vox = 0, voy = 0, vex = 1, vey = 1;
  Affine world;
  double curX = 0, curY = 0;  // logical
  int savedDC = 0;            // the DC's own save level, for the clip region
};

Object DefaultPen() {
  Object o;
  o.kind = Object::Pen;
  o.style = PS_SOLID;
  return o;
}
Object DefaultBrush() {
  Object o;
  o.kind = Object::Brush;
  o.style = BS_SOLID;
  o.color = RGB(255, 255, 255);
  return o;
}
Object DefaultFont() {
  Object o;
  o.kind = Object::Font;
  o.font.lfHeight = -13;
  SetFaceName(o.font, "DejaVu Sans");
  return o;
}

// Drops the top bit, which marks a stock index in a select record, and matches the rest. An
// unknown index gives no object, so the selection fails and the previous object stays. The stock
// palette has no entries, so palette-index colours come out black while it is selected.
std::optional<Object> StockObject(uint32_t index) {
  Object o;
  switch (index & 0x7FFFFFFF) {
    case WHITE_BRUSH: o = DefaultBrush(); return o;
    case LTGRAY_BRUSH:
      o = DefaultBrush();
      o.color = RGB(192, 192, 192);
      return o;
    case GRAY_BRUSH:
      o = DefaultBrush();
      o.color = RGB(128, 128, 128);
      return o;
    case DKGRAY_BRUSH:
      o = DefaultBrush();
      o.color = RGB(64, 64, 64);
      return o;
    case BLACK_BRUSH:
      o = DefaultBrush();
      o.color = 0;
      return o;
    case NULL_BRUSH:
      o = DefaultBrush();
      o.style = BS_NULL;
      return o;
    case WHITE_PEN:
      o = DefaultPen();
      o.color = RGB(255, 255, 255);
      return o;
    case BLACK_PEN: o = DefaultPen(); return o;
    case NULL_PEN:
      o = DefaultPen();
      o.style = PS_NULL;
      return o;
    case OEM_FIXED_FONT:
    case ANSI_FIXED_FONT:
    case SYSTEM_FIXED_FONT:
      o = DefaultFont();
      SetFaceName(o.font, "DejaVu Sans Mono");
      return o;
    case ANSI_VAR_FONT:
    case SYSTEM_FONT:
    case DEVICE_DEFAULT_FONT:
    case DEFAULT_GUI_FONT: return DefaultFont();
    case DEFAULT_PALETTE: o.kind = Object::Palette; return o;
    default: return std::nullopt;
  }
}

// The state of one playback. Record handlers change st_ and the object table, and the drawing
// methods map logical coordinates to the destination, put the state on the DC through Tools and
// call the GDI function of the same name. The DC is handed mapped coordinates, so its own mapping
// takes no part in the conversion.
class Player {
public:
  Player(HDC dc, const RECT& dest) : dc_(dc), dest_(dest) {
    st_.pen = DefaultPen();
    st_.brush = DefaultBrush();
    st_.font = DefaultFont();
    st_.palette.kind = Object::Palette;
  }

  uint32_t skipped = 0;
  // Play sets the size once from the file's header and nothing enlarges it afterwards. An empty
  // optional is a free slot. Handlers must check an index from a record against this size before
  // use.
  std::vector<std::optional<Object>> objects;
  // The base step from the metafile's device space to the destination.
  double bx = 1, by = 1, btx = 0, bty = 0;
  // Handlers outside the class write here directly, so the limits on a value, such as non-zero
  // extents or a valid raster operation, are kept by each handler and not by a setter.
  State st_;
  bool emf = false;

  // ---- mapping ----
  void Scales(double& sx, double& sy) const {
    // Gives the factors from logical units to pixels at 96 per inch. The metric and English modes
    // have y pointing up, hence the negative sy. In MM_LOMETRIC a unit is 0.1 mm, so 254 units
    // make an inch and come out as 96 pixels.
    switch (st_.mapMode) {
      case MM_TEXT: sx = sy = 1; break;
      case MM_LOMETRIC:
        sx = 96.0 / 254;
        sy = -sx;
        break;
      case MM_HIMETRIC:
        sx = 96.0 / 2540;
        sy = -sx;
        break;
      case MM_LOENGLISH:
        sx = 0.96;
        sy = -sx;
        break;
      case MM_HIENGLISH:
        sx = 0.096;
        sy = -sx;
        break;
      case MM_TWIPS:
        sx = 96.0 / 1440;
        sy = -sx;
        break;
      // Both axes take the smaller of the two magnitudes, so shapes keep their proportions, while
      // each axis keeps its own sign. Factors of 2 and -0.5 become 0.5 and -0.5.
      case MM_ISOTROPIC: {
        sx = st_.vex / st_.wex;
        sy = st_.vey / st_.wey;
        const double m = std::min(std::abs(sx), std::abs(sy));
        sx = std::copysign(m, sx);
        sy = std::copysign(m, sy);
        break;
      }
      // Reached for MM_ANISOTROPIC only, since SetMapMode lets no mode outside the known range
      // into the state. The axes scale independently here.
      default:
        sx = st_.vex / st_.wex;
        sy = st_.vey / st_.wey;
        break;
    }
  }
  // The order is fixed: world transform, then window to viewport, then the base step to the
  // destination. The result stays a double so that the callers round once, at the very end.
  void ToDevice(double x, double y, double& dx, double& dy) const {
    const Affine& w = st_.world;
    const double wx = x * w.m11 + y * w.m21 + w.dx, wy = x * w.m12 + y * w.m22 + w.dy;
    double sx, sy;
    Scales(sx, sy);
    dx = ((wx - st_.wox) * sx + st_.vox) * bx + btx;
    dy = ((wy - st_.woy) * sy + st_.voy) * by + bty;
  }
  // Non-finite input becomes 0, and the limit is applied before rounding. Without it, lround and
  // the narrowing to int could receive a value outside their range after an extreme scale.
  static int Clamp(double v) {
    if (!std::isfinite(v)) return 0;
    return int(std::lround(std::clamp(v, -kDeviceLimit, kDeviceLimit)));
  }
  POINT Pt(double x, double y) const {
    double dx, dy;
    ToDevice(x, y, dx, dy);
    return {Clamp(dx), Clamp(dy)};
  }
  // Lengths: the scale of the whole step along x or y.
  double ScaleX() const {
    double sx, sy;
    Scales(sx, sy);
    // The length of the transformed unit vector along x, so a rotation does not shrink it: at 90
    // degrees m11 is 0 and m12 is 1, and hypot still gives 1. The sign is dropped because pen
    // widths and advances are lengths.
    return std::hypot(st_.world.m11, st_.world.m12) * std::abs(sx * bx);
  }
  double ScaleY() const {
    double sx, sy;
    Scales(sx, sy);
    return std::hypot(st_.world.m21, st_.world.m22) * std::abs(sy * by);
  }
  // True when the step mirrors, which turns an arc's direction round.
  bool Mirrors() const {
    double sx, sy;
    Scales(sx, sy);
    // The sign of the determinant of all the steps together. Two flips cancel out. With an
    // identity world in MM_LOMETRIC only sy is negative, so the product is negative and the result
    // is true.
    const double det = (st_.world.m11 * st_.world.m22 - st_.world.m12 * st_.world.m21) * sx * sy * bx * by;
    return det < 0;
  }
  // Maps two opposite corners and sorts them, because a negative scale can swap left with right or
  // top with bottom. Under a rotation the result is the upright box between the two mapped
  // corners, not a turned rectangle.
  RECT Rect(double l, double t, double r, double b) const {
    const POINT a = Pt(l, t), c = Pt(r, b);
    return {std::min(a.X, c.X), std::min(a.Y, c.Y), std::max(a.X, c.X), std::max(a.Y, c.Y)};
  }
  // A mode outside the range is ignored and the old one stays. The handlers still report such a
  // record as played.
  void SetMapMode(int mode) {
    if (mode < MM_TEXT || mode > MM_ANISOTROPIC) return;
    st_.mapMode = mode;
  }

  // Resolved at drawing time, so a palette selected after a colour was set still applies. A top
  // byte of 1 means that the low word is a palette index: 0x01000002 is entry 2, and an index past
  // the end gives black. For other colours the top byte is dropped.
  COLORREF Color(COLORREF c) const {
    if ((c >> 24) == 1) {
      const uint32_t i = c & 0xFFFF;
      if (i < st_.palette.palette.size()) {
        const PALETTEENTRY& e = st_.palette.palette[i];
        return RGB(e.peRed, e.peGreen, e.peBlue);
      }
      return 0;
    }
    return c & 0xFFFFFF;
  }

  // ---- the DC's objects for one drawing call ----
  class Tools {
  public:
    // Creates GDI objects from the state and keeps them selected for as long as this object lives,
    // so it has to stay in scope across the drawing call. A tool that is not wanted becomes a null
    // pen or null brush: otherwise whatever the DC had selected would draw an outline or a fill.
    Tools(Player& p, bool withPen, bool withBrush, bool withFont) : p_(p) {
      const State& s = p.st_;
      if (withPen) {
        int w = 0;
        // Width 0 is passed on as 0, the hairline of GDI. A positive width never falls below one
        // pixel: 20 units at a scale of 0.02 are 0.4, which rounds to 0 and is raised to 1. The
        // cap of 1000 keeps the rounded value within int.
        if (s.pen.width > 0) w = std::max(1, int(std::lround(std::min(s.pen.width * p.ScaleX(), 1000.0))));
        pen_ = s.pen.style == PS_NULL ? CreatePen(PS_NULL, 0, 0)
                                      : CreatePen(int(s.pen.style & PS_STYLE_MASK), w, p.Color(s.pen.color));
      } else {
        pen_ = CreatePen(PS_NULL, 0, 0);
      }
      if (withBrush && s.brush.style != BS_NULL) {
        brush_ = s.brush.style == BS_HATCHED ? CreateHatchBrush(s.brush.hatch, p.Color(s.brush.color))
                                             : CreateSolidBrush(p.Color(s.brush.color));
      } else {
        LOGBRUSH lb;
        lb.lbStyle = BS_NULL;
        brush_ = CreateBrushIndirect(&lb);
      }
      oldPen_ = SelectObject(p.dc_, pen_);
      oldBrush_ = SelectObject(p.dc_, brush_);
      if (withFont) {
        // Works on a copy, so the font in the state keeps its logical size and scales afresh at
        // each call. The sign of the height survives because it tells character height from cell
        // height: -200 at a scale of 0.1 becomes -20. A width of 0 leaves the choice to the font.
        LOGFONT lf = s.font.font;
        lf.lfHeight = LONG(std::clamp(std::lround(lf.lfHeight * p.ScaleY()), -2000L, 2000L));
        lf.lfWidth = LONG(std::clamp(std::lround(lf.lfWidth * p.ScaleX()), 0L, 2000L));
        font_ = CreateFontIndirect(&lf);
        oldFont_ = SelectObject(p.dc_, font_);
      }
      // These settings are not undone by the destructor. Each new Tools sets them all again, and
      // the SaveDC and RestoreDC round the whole playback give the caller its own values back.
      SetTextColor(p.dc_, p.Color(s.textColor));
      SetBkColor(p.dc_, p.Color(s.bkColor));
      SetBkMode(p.dc_, s.bkMode);
      SetROP2(p.dc_, s.rop2);
      SetPolyFillMode(p.dc_, s.polyFill);
      SetTextAlign(p.dc_, s.textAlign);
    }
    // The old objects are selected back first, because a GDI object must not be deleted while a DC
    // still has it selected.
    ~Tools() {
      SelectObject(p_.dc_, oldPen_);
      SelectObject(p_.dc_, oldBrush_);
      DeleteObject(pen_);
      DeleteObject(brush_);
      if (font_) {
        SelectObject(p_.dc_, oldFont_);
        DeleteObject(font_);
      }
    }
    // A copy would select the old objects back and delete the same handles a second time.
    Tools(const Tools&) = delete;
    Tools& operator=(const Tools&) = delete;
    HBRUSH Brush() const { return brush_; }

  private:
    Player& p_;
    HPEN pen_ = nullptr;
    HBRUSH brush_ = nullptr;
    HFONT font_ = nullptr;
    HGDIOBJ oldPen_ = nullptr, oldBrush_ = nullptr, oldFont_ = nullptr;
  };

  // ---- objects ----
  int AddObject(Object o) {
    // WMF creation records carry no index. The object takes the lowest free slot, and later
    // records count on exactly that: with slots 0, 1 and 2 in use, deleting 1 makes the next
    // object number 1. A full table gives -1 and the object is dropped.
    for (size_t i = 0; i < objects.size(); ++i)
      if (!objects[i]) {
        objects[i] = std::move(o);
        return int(i);
      }
    return -1;
  }
  // EMF creation records name their slot, so this writes to the given index and replaces what was
  // there. An index outside the table is refused.
  bool PutObject(uint32_t index, Object o) {
    if (index >= objects.size()) return false;
    objects[index] = std::move(o);
    return true;
  }
  // Copies the object into the field of the state that fits its kind, so one record type can serve
  // pens, brushes, fonts and palettes. A region is not kept in the state but becomes the clip
  // region of the DC at once.
  bool Select(uint32_t index) {
    const Object* o = nullptr;
    // Declared outside the branch because o may point into it. It has to live until the switch has
    // copied the object.
    std::optional<Object> stock;
    if (index & 0x80000000u) {
      stock = StockObject(index);
      if (!stock) return false;
      o = &*stock;
    } else {
      if (index >= objects.size() || !objects[index]) return false;
      o = &*objects[index];
    }
    switch (o->kind) {
      case Object::Pen: st_.pen = *o; return true;
      case Object::Brush: st_.brush = *o; return true;
      case Object::Font: st_.font = *o; return true;
      case Object::Palette: st_.palette = *o; return true;
      case Object::Region: ClipToRegion(*o, false); return true;
      default: return false;
    }
  }
  bool Delete(uint32_t index) {
    if (index >= objects.size() || !objects[index]) return false;
    objects[index].reset();
    return true;
  }

  // ---- regions ----
  HRGN MakeRegion(const std::vector<RECT>& rects, bool deviceUnits) const {
    // Starts from an empty region and adds the rectangles one at a time, so an empty list gives an
    // empty region. The caller owns the handle and must delete it.
    HRGN rgn = CreateRectRgn(0, 0, 0, 0);
    for (const RECT& r : rects) {
      RECT d;
      if (deviceUnits) {
        // Rectangles already in the metafile's device units get the base step only. Sending them
        // through Rect would apply the window and world mapping a second time.
        d = {Clamp(r.Left * bx + btx), Clamp(r.Top * by + bty), Clamp(r.Right * bx + btx), Clamp(r.Bottom * by + bty)};
      } else {
        d = Rect(r.Left, r.Top, r.Right, r.Bottom);
      }
      HRGN one = CreateRectRgn(d.Left, d.Top, d.Right, d.Bottom);
      CombineRgn(rgn, rgn, one, RGN_OR);
      DeleteObject(one);
    }
    return rgn;
  }
  void ClipToRegion(const Object& region, bool deviceUnits, int mode = RGN_COPY) {
    // With the default RGN_COPY the region replaces the clip, and an empty one therefore hides all
    // further drawing. ExtSelectClipRgn works on a copy of the region, so the handle can be
    // deleted straight after.
    HRGN rgn = MakeRegion(region.rects, deviceUnits);
    ExtSelectClipRgn(dc_, rgn, mode);
    DeleteObject(rgn);
  }

  // ---- save and restore ----
  void Save() {
    // Each level holds a full copy of the state, palette included. The limit keeps a file made of
    // nothing but save records from using up the memory.
    if (stack_.size() >= 1024) return;
    State s = st_;
    // The clip region lives in the DC and not in State, so the DC is saved alongside. Its level
    // number goes into the saved copy, which lets Restore jump back to the right DC level
    // directly.
    s.savedDC = SaveDC(dc_);
    stack_.push_back(std::move(s));
  }
  bool Restore(int32_t which) {
    // Negative: that many levels back; positive: the level of that number.
    size_t target;
    // With three saved levels, -1 gives index 2, the latest, and -3 gives index 0. Positive 1 also
    // gives index 0. Zero and levels that do not exist are refused. Widening to 64 bits before
    // negating matters for the smallest 32-bit value, which has no positive counterpart in 32
    // bits.
    if (which < 0) {
      if (size_t(-int64_t(which)) > stack_.size()) return false;
      target = stack_.size() - size_t(-int64_t(which));
    } else {
      if (which < 1 || size_t(which) > stack_.size()) return false;
      target = size_t(which) - 1;
    }
    // The state is copied out before the stack is cut, since the resize destroys the target entry
    // too. Levels saved after the target are dropped with it, as RestoreDC does on its side for an
    // absolute level.
    st_ = stack_[target];
    RestoreDC(dc_, st_.savedDC);
    stack_.resize(target);
    return true;
  }

  // ---- drawing ----
  void Polyline(const std::vector<POINT>& pts) {
    if (pts.size() < 2) return;
    Tools t(*this, true, false, false);
    // The win:: prefix is needed: the member of the same name would otherwise hide the GDI
    // function.
    win::Polyline(dc_, pts.data(), int(pts.size()));
  }
  void Polygon(const std::vector<POINT>& pts) {
    if (pts.size() < 2) return;
    Tools t(*this, true, true, false);
    win::Polygon(dc_, pts.data(), int(pts.size()));
  }
  void PolyPolygon(const std::vector<POINT>& pts, const std::vector<INT>& counts) {
    // The counts take their points from pts one after another, so together they must not ask for
    // more than pts holds. Both record handlers check this before they call.
    if (pts.empty()) return;
    Tools t(*this, true, true, false);
    win::PolyPolygon(dc_, pts.data(), counts.data(), int(counts.size()));
  }
  void LineTo(double x, double y) {
    // The current position is kept in logical units and mapped only now, so a change of mapping
    // between MOVETO and LINETO takes effect on the starting point as well. MoveToEx is therefore
    // needed for each line.
    const POINT a = Pt(st_.curX, st_.curY), b = Pt(x, y);
    Tools t(*this, true, false, false);
    MoveToEx(dc_, a.X, a.Y, nullptr);
    win::LineTo(dc_, b.X, b.Y);
    st_.curX = x;
    st_.curY = y;
  }
  // Bézier segments flattened: start, then (c1, c2, end) triples.
  static void Flatten(std::vector<std::pair<double, double>>& out, const std::vector<std::pair<double, double>>& in) {
    if (in.empty()) return;
    out.push_back(in[0]);
    // Each curve needs three more points after the start, and one or two left over at the end are
    // ignored. Seven points make two curves, and 16 steps for each give 1 + 32 = 33 points out.
    for (size_t i = 1; i + 2 < in.size(); i += 3) {
      // The end of the previous curve is the start of this one; at t = 1 the formula yields
      // exactly the end point. The pair is taken by value because emplace_back below may move the
      // vector's storage.
      const auto [x0, y0] = out.back();
      const auto [x1, y1] = in[i];
      const auto [x2, y2] = in[i + 1];
      const auto [x3, y3] = in[i + 2];
      for (int k = 1; k <= 16; ++k) {
        const double t = k / 16.0, u = 1 - t;
        out.emplace_back(u * u * u * x0 + 3 * u * u * t * x1 + 3 * u * t * t * x2 + t * t * t * x3,
                         u * u * u * y0 + 3 * u * u * t * y1 + 3 * u * t * t * y2 + t * t * t * y3);
      }
    }
  }
  // Rounds to pixels as the last step. Curves are flattened in logical units before this, so the
  // rounding does not build up along them.
  std::vector<POINT> Device(const std::vector<std::pair<double, double>>& pts) const {
    std::vector<POINT> out;
    out.reserve(pts.size());
    for (auto [x, y] : pts) out.push_back(Pt(x, y));
    return out;
  }
  enum Shape { kRectangle, kEllipse, kRoundRect };
  // w and h are the axes of the corner ellipse and count for a rounded rectangle only. They are
  // lengths, so they go through the scale without any origin, and a negative value is taken as its
  // magnitude.
  void Box(Shape shape, double l, double t, double r, double b, double w = 0, double h = 0) {
    const RECT d = Rect(l, t, r, b);
    Tools tools(*this, true, true, false);
    if (shape == kRectangle) win::Rectangle(dc_, d.Left, d.Top, d.Right, d.Bottom);
    if (shape == kEllipse) win::Ellipse(dc_, d.Left, d.Top, d.Right, d.Bottom);
    if (shape == kRoundRect)
      win::RoundRect(dc_, d.Left, d.Top, d.Right, d.Bottom, Clamp(std::abs(w) * ScaleX()),
                     Clamp(std::abs(h) * ScaleY()));
  }
  enum ArcKind { kArc, kChord, kPie };
  void ArcShape(ArcKind kind, double l, double t, double r, double b, double xs, double ys, double xe, double ye) {
    const RECT d = Rect(l, t, r, b);
    POINT s = Pt(xs, ys), e = Pt(xe, ye);
    // The GDI arc functions run from start to end in one fixed direction on the device. When the
    // mapping mirrors the picture, the two ends change places so that the same part of the ellipse
    // is drawn and not its complement. A chord or pie without this step would fill the wrong side.
    if (Mirrors()) std::swap(s, e);
    Tools tools(*this, true, kind != kArc, false);
    if (kind == kArc) win::Arc(dc_, d.Left, d.Top, d.Right, d.Bottom, s.X, s.Y, e.X, e.Y);
    if (kind == kChord) win::Chord(dc_, d.Left, d.Top, d.Right, d.Bottom, s.X, s.Y, e.X, e.Y);
    if (kind == kPie) win::Pie(dc_, d.Left, d.Top, d.Right, d.Bottom, s.X, s.Y, e.X, e.Y);
  }
  // Draws UTF-8 text at a logical position. dx holds optional logical advances, one per character,
  // and logicalRect is null when the record has no rectangle.
  void Text(double x, double y, UINT options, const RECT* logicalRect, const std::string& utf8,
            const std::vector<int32_t>& dx) {
    Tools tools(*this, false, false, true);
    RECT r{};
    if (logicalRect) r = Rect(logicalRect->Left, logicalRect->Top, logicalRect->Right, logicalRect->Bottom);
    std::vector<int> adv;
    if (!dx.empty()) {
      const double sx = ScaleX();
      // Each advance is scaled and rounded by itself: 7 units at a scale of 0.5 become 4 pixels.
      for (int32_t v : dx) adv.push_back(Clamp(v * sx));
    }
    // With TA_UPDATECP the text starts at the current position and the x and y of the record are
    // ignored. The DC has to be moved there first, because it does not follow the position kept in
    // st_.
    const bool updateCP = (st_.textAlign & TA_UPDATECP) != 0;
    POINT at = updateCP ? Pt(st_.curX, st_.curY) : Pt(x, y);
    if (updateCP) MoveToEx(dc_, at.X, at.Y, nullptr);
    // The advances must cover every character or none.
    const size_t chars = Utf8ToUtf32(utf8).size();
    // ExtTextOut receives a bare pointer and reads one advance per character, so a list that is
    // too short must not reach it. With a null pointer the font's own advances are used.
    const int* advances = !adv.empty() && adv.size() >= chars ? adv.data() : nullptr;
    // Only the opaque and clip bits pass. Other option bits say how the recorded string was
    // encoded, and by now it is plain UTF-8.
    ExtTextOut(dc_, at.X, at.Y, options & (ETO_OPAQUE | ETO_CLIPPED), logicalRect ? &r : nullptr, utf8, -1, advances);
    if (updateCP) {
      POINT now{};
      GetCurrentPositionEx(dc_, &now);
      // Back to logical units along x, which is all text moves.
      const double sx = ScaleX();
      if (sx > 0) st_.curX += (now.X - at.X) / sx * (Mirrors() ? -1 : 1);
    }
  }
  // A packed DIB (header, colours, bits) checked before the DC sees it.
  bool Dib(const Rd& rd, size_t hdrOff, size_t hdrLen, size_t bitsOff, size_t bitsLen, int dx, int dy, int dw, int dh,
           int32_t sx, int32_t sy, int32_t sw, int32_t sh, UINT usage, DWORD rop) {
    // hdrOff and bitsOff count from the start of rd. The destination is already in device units,
    // while the source rectangle is in pixels of the bitmap. Nothing is drawn until every size has
    // been checked against the record.
    uint32_t size = 0, compression = 0, colorsUsed = 0;
    int32_t width = 0, height = 0;
    uint16_t bitCount = 0;
    if (!rd.Has(hdrOff, hdrLen) || hdrLen < 40 || !rd.U32(hdrOff, size) || size < 40 || size > hdrLen ||
        !rd.I32(hdrOff + 4, width) || !rd.I32(hdrOff + 8, height) || !rd.U16(hdrOff + 14, bitCount) ||
        !rd.U32(hdrOff + 16, compression) || !rd.U32(hdrOff + 32, colorsUsed))
      return false;
    // A negative height marks a bitmap stored top row first and is allowed. INT32_MIN is turned
    // away before std::abs, which cannot represent its magnitude. The limit of 16384 a side also
    // keeps the size calculations below small.
    if (width <= 0 || height == 0 || height == INT32_MIN || width > 16384 || std::abs(height) > 16384) return false;
    if (bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 16 && bitCount != 24 && bitCount != 32)
      return false;
    if (compression != BI_RGB && !(compression == BI_BITFIELDS && (bitCount == 16 || bitCount == 32))) return false;
    // Zero in the header stands for a full table, so 4 bits per pixel mean 16 colours. A larger
    // claim is cut to what the depth can address: 300 at 8 bits becomes 256. That cap is what
    // makes the table fit the fixed buffer below.
    size_t colours = bitCount <= 8 ? (colorsUsed ? std::min<uint32_t>(colorsUsed, 1u << bitCount) : 1u << bitCount) : 0;
    // Here three 32-bit channel masks stand in the place of the colour table.
    if (compression == BI_BITFIELDS) colours = 3;
    if (usage != DIB_RGB_COLORS) return false;  // palette-index tables need the recording's palette
    if (size + colours * 4 > hdrLen) return false;
    const size_t rowBytes = size_t(DibRowBytes(width, bitCount));
    const size_t need = rowBytes * size_t(std::abs(height));
    // StretchDIBits takes a bare pointer and no length, so this comparison is what keeps it from
    // reading past the bits.
    if (!rd.Has(bitsOff, bitsLen) || bitsLen < need) return false;
    // Room for the header and the largest possible table of 256 entries. The buffer is zeroed, so
    // entries that the file does not supply are black.
    std::vector<uint8_t> info(sizeof(BITMAPINFOHEADER) + 256 * 4, 0);
    std::memcpy(info.data(), rd.At(hdrOff), 40);
    // The header is read as the 40-byte form: a larger one's colours follow it.
    const uint32_t forty = 40;
    std::memcpy(info.data(), &forty, 4);
    std::memcpy(info.data() + 40, rd.At(hdrOff + size), colours * 4);
    std::vector<uint8_t> bits(rd.At(bitsOff), rd.At(bitsOff) + need);
    // The brush is selected because a raster operation may combine the bitmap with the pattern. No
    // outline is ever drawn, hence no pen.
    Tools tools(*this, false, true, false);
    StretchDIBits(dc_, dx, dy, dw, dh, sx, sy, sw, sh, bits.data(), reinterpret_cast<BITMAPINFO*>(info.data()),
                  DIB_RGB_COLORS, rop);
    return true;
  }
  void Pattern(const RECT& d, DWORD rop) {
    Tools tools(*this, false, true, false);
    PatBlt(dc_, d.Left, d.Top, d.Right - d.Left, d.Bottom - d.Top, rop);
  }

  HDC dc_;
  RECT dest_;
  // One entry per open SAVEDC, oldest first, so level n of a RESTOREDC record is entry n - 1.
  std::vector<State> stack_;
};

// ---------------------------------------------------------------- WMF records
bool WmfPoints(const Rd& rd, size_t off, uint32_t count, const Player& p, std::vector<POINT>& out) {
  // One check covers all the points, which is why the results of the single reads below can be
  // ignored. The points come out mapped with the mapping in force now.
  if (!rd.Has(off, size_t(count) * 4)) return false;
  out.clear();
  for (uint32_t i = 0; i < count; ++i) {
    int32_t x = 0, y = 0;
    rd.I16(off + i * 4, x);
    rd.I16(off + i * 4 + 2, y);
    out.push_back(p.Pt(x, y));
  }
  return true;
}

// The result parameters are in left, top, right, bottom order in spite of the stored order. After
// a failure some of them may already be written, so callers must drop the record.
bool WmfRect(const Rd& rd, size_t off, int32_t& l, int32_t& t, int32_t& r, int32_t& b) {
  // Stored bottom, right, top, left.
  return rd.I16(off, b) && rd.I16(off + 2, r) && rd.I16(off + 4, t) && rd.I16(off + 6, l);
}

// len counts bytes without padding. The text is always taken as code page 1252, whatever character
// set the font names.
bool WmfString(const Rd& rd, size_t off, uint32_t len, std::string& out) {
  if (!rd.Has(off, len)) return false;
  std::string bytes(reinterpret_cast<const char*>(rd.At(off)), len);
  out = CodePageToUtf8(bytes, 1252);
  return true;
}

bool WmfRegion(const Rd& rd, size_t off, Object& o) {
  uint16_t scanCount = 0;
  if (!rd.U16(off + 10, scanCount)) return false;
  o.kind = Object::Region;
  // The scans start 22 bytes into the region. Each holds a count, top, bottom, that many left and
  // right values, and the count once more. A scan with one span has count 2 and takes 6 + 4 + 2 =
  // 12 bytes.
  size_t at = off + 22;
  for (uint32_t s = 0; s < scanCount; ++s) {
    uint16_t count = 0;
    int32_t top = 0, bottom = 0;
    if (!rd.U16(at, count) || !rd.I16(at + 2, top) || !rd.I16(at + 4, bottom)) return false;
    // Two values make one span, and k + 1 < count leaves out an unpaired last one. The count comes
    // from the file, but each read is checked, so a false one ends in a failure and not in a read
    // past the record.
    for (uint32_t k = 0; k + 1 < count; k += 2) {
      int32_t left = 0, right = 0;
      if (!rd.I16(at + 6 + k * 2, left) || !rd.I16(at + 8 + k * 2, right)) return false;
      o.rects.push_back({left, top, right, bottom});
    }
    at += 6 + size_t(count) * 2 + 2;
  }
  return true;
}

// One handler per record function; rd covers the parameters only (after size
// and function), and fn tells records that share a handler apart.
using WmfHandler = bool (*)(Player& p, uint16_t fn, const Rd& rd);

bool WmfSetBkColor(Player& p, uint16_t, const Rd& rd) {
  uint32_t u32 = 0;
  // The comma operator makes the expression true once the value is stored. Without it a colour of
  // 0, which is black, would count as a failed record. The handlers below use the same form. The
  // colour is stored raw, since Color resolves palette indexes when drawing.
  return rd.U32(0, u32) && (p.st_.bkColor = u32, true);
}
bool WmfSetTextColor(Player& p, uint16_t, const Rd& rd) {
  uint32_t u32 = 0;
  return rd.U32(0, u32) && (p.st_.textColor = u32, true);
}
bool WmfSetBkMode(Player& p, uint16_t, const Rd& rd) {
  uint16_t u = 0;
  return rd.U16(0, u) && (p.st_.bkMode = u == TRANSPARENT ? TRANSPARENT : OPAQUE, true);
}
bool WmfSetMapMode(Player& p, uint16_t, const Rd& rd) {
  uint16_t u = 0;
  return rd.U16(0, u) && (p.SetMapMode(u), true);
}
bool WmfSetRop2(Player& p, uint16_t, const Rd& rd) {
  uint16_t u = 0;
  // Only the 16 binary raster operations are let through. Any other value keeps the old one, and
  // the record counts as skipped.
  return rd.U16(0, u) && u >= 1 && u <= 16 && (p.st_.rop2 = u, true);
}
bool WmfSetPolyFillMode(Player& p, uint16_t, const Rd& rd) {
  uint16_t u = 0;
  return rd.U16(0, u) && (p.st_.polyFill = u == WINDING ? WINDING : ALTERNATE, true);
}
bool WmfSetStretchMode(Player& p, uint16_t, const Rd& rd) {
  uint16_t u = 0;
  return rd.U16(0, u) && (p.st_.stretchMode = u, true);
}
bool WmfSetTextAlign(Player& p, uint16_t, const Rd& rd) {
  uint16_t u = 0;
  return rd.U16(0, u) && (p.st_.textAlign = u, true);
}

// The records of one point or extent, stored y first.
bool WmfPair(Player& p, uint16_t fn, const Rd& rd) {
  int32_t y = 0, x = 0;
  if (!rd.I16(0, y) || !rd.I16(2, x)) return false;
  State& s = p.st_;
  switch (fn) {
    case 0x020B:  // SETWINDOWORG
      s.woy = y;
      s.wox = x;
      return true;
    case 0x020C:  // SETWINDOWEXT
      // A zero extent would make Scales divide by zero or flatten the picture to a line, so the
      // record is refused and the old extent stays. The other extent cases here and in EmfPair do
      // the same.
      if (y == 0 || x == 0) return false;
      s.wey = y;
      s.wex = x;
      return true;
    case 0x020D:  // SETVIEWPORTORG
      s.voy = y;
      s.vox = x;
      return true;
    case 0x020E:  // SETVIEWPORTEXT
      if (y == 0 || x == 0) return false;
      s.vey = y;
      s.vex = x;
      return true;
    case 0x020F:  // OFFSETWINDOWORG
      s.woy += y;
      s.wox += x;
      return true;
    case 0x0211:  // OFFSETVIEWPORTORG
      s.voy += y;
      s.vox += x;
      return true;
    case 0x0214:  // MOVETO
      s.curY = y;
      s.curX = x;
      return true;
    case 0x0213:  // LINETO
      p.LineTo(x, y);
      return true;
    default: return false;
  }
}

bool WmfScaleExtent(Player& p, uint16_t fn, const Rd& rd) {
  // yDenom, yNum, xDenom, xNum
  int32_t a = 0, b = 0, c = 0, d = 0;
  if (!rd.I16(0, a) || !rd.I16(2, b) || !rd.I16(4, c) || !rd.I16(6, d) || a == 0 || c == 0) return false;
  State& s = p.st_;
  // References into the state select the window extent for 0x0410 and the viewport extent
  // otherwise. They are written only after both results have passed, so a refused record never
  // changes one axis alone.
  double& ex = fn == 0x0410 ? s.wex : s.vex;
  double& ey = fn == 0x0410 ? s.wey : s.vey;
  // Done in double, so nothing is lost to integer division: an extent of 100 with numerator 1 and
  // denominator 3 stays 33.33 and can be scaled back later.
  const double nx = ex * d / c, ny = ey * b / a;
  if (nx == 0 || ny == 0) return false;
  ex = nx;
  ey = ny;
  return true;
}

bool WmfClipRect(Player& p, uint16_t fn, const Rd& rd) {
  int32_t a = 0, b = 0, c = 0, d = 0;
  if (!WmfRect(rd, 0, a, b, c, d)) return false;
  // The rectangle is mapped with the mapping in force now. A later change of window or viewport
  // does not move a clip that is already set.
  const RECT r = p.Rect(a, b, c, d);
  if (fn == 0x0415)
    ExcludeClipRect(p.dc_, r.Left, r.Top, r.Right, r.Bottom);
  else
    IntersectClipRect(p.dc_, r.Left, r.Top, r.Right, r.Bottom);
  return true;
}

bool WmfBox(Player& p, uint16_t fn, const Rd& rd) {
  int32_t a = 0, b = 0, c = 0, d = 0;
  if (!WmfRect(rd, 0, a, b, c, d)) return false;
  p.Box(fn == 0x041B ? Player::kRectangle : Player::kEllipse, a, b, c, d);
  return true;
}

bool WmfRoundRect(Player& p, uint16_t, const Rd& rd) {
  int32_t a = 0, b = 0, c = 0, d = 0, e = 0, f = 0;
  if (!rd.I16(0, e) || !rd.I16(2, f) || !WmfRect(rd, 4, a, b, c, d)) return false;
  // The record stores the corner height before its width, and Box wants the width first, hence f
  // before e.
  p.Box(Player::kRoundRect, a, b, c, d, f, e);
  return true;
}

bool WmfArcShape(Player& p, uint16_t fn, const Rd& rd) {
  // yEnd, xEnd, yStart, xStart, bottom, right, top, left
  int32_t a = 0, b = 0, c = 0, d = 0, e = 0, f = 0, g = 0, h = 0;
  if (!rd.I16(0, e) || !rd.I16(2, f) || !rd.I16(4, g) || !rd.I16(6, h) || !WmfRect(rd, 8, a, b, c, d)) return false;
  // Points are stored y first and the end before the start. h, g is therefore the start point and
  // f, e the end point, in the x, y order that ArcShape expects.
  p.ArcShape(fn == 0x0817 ? Player::kArc : fn == 0x081A ? Player::kPie : Player::kChord, a, b, c, d, h, g, f, e);
  return true;
}

bool WmfSetPixel(Player& p, uint16_t, const Rd& rd) {
  uint32_t u32 = 0;
  int32_t a = 0, b = 0;
  if (!rd.U32(0, u32) || !rd.I16(4, a) || !rd.I16(6, b)) return false;
  const POINT pt = p.Pt(b, a);
  SetPixelV(p.dc_, pt.X, pt.Y, p.Color(u32));
  return true;
}

bool WmfPoly(Player& p, uint16_t fn, const Rd& rd) {
  uint16_t u = 0;
  std::vector<POINT> pts;
  if (!rd.U16(0, u) || !WmfPoints(rd, 2, u, p, pts)) return false;
  if (fn == 0x0324)
    p.Polygon(pts);
  else
    p.Polyline(pts);
  return true;
}

bool WmfPolyPolygon(Player& p, uint16_t, const Rd& rd) {
  uint16_t u = 0;
  if (!rd.U16(0, u)) return false;
  std::vector<INT> counts;
  uint32_t total = 0;
  for (uint32_t i = 0; i < u; ++i) {
    uint16_t n = 0;
    if (!rd.U16(2 + i * 2, n)) return false;
    counts.push_back(n);
    // This cannot overflow: 65535 polygons of 65535 points are 4294836225, just below 2 to the
    // 32nd.
    total += n;
  }
  std::vector<POINT> pts;
  // The points follow the list of counts. With counts 4 and 3 they begin at byte 2 + 2 * 2 = 6,
  // and seven points of 4 bytes must be there.
  if (!WmfPoints(rd, 2 + size_t(u) * 2, total, p, pts)) return false;
  p.PolyPolygon(pts, counts);
  return true;
}

bool WmfTextOut(Player& p, uint16_t, const Rd& rd) {
  uint16_t u = 0;
  int32_t a = 0, b = 0;
  if (!rd.U16(0, u)) return false;
  std::string text;
  // The string is padded to a whole word and the position follows it. Five bytes of text take six,
  // so y stands at byte 8 and x at byte 10.
  const size_t padded = (size_t(u) + 1) & ~size_t(1);
  if (!WmfString(rd, 2, u, text) || !rd.I16(2 + padded, a) || !rd.I16(4 + padded, b)) return false;
  p.Text(b, a, 0, nullptr, text, {});
  return true;
}

bool WmfExtTextOut(Player& p, uint16_t, const Rd& rd) {
  int32_t a = 0, b = 0;
  uint16_t len = 0, opts = 0;
  if (!rd.I16(0, a) || !rd.I16(2, b) || !rd.U16(4, len) || !rd.U16(6, opts)) return false;
  size_t at = 8;
  RECT r{};
  // The record has a rectangle only when one of these options is set, so this also decides where
  // the string begins: at byte 16 with it, at byte 8 without.
  const bool withRect = (opts & (ETO_OPAQUE | ETO_CLIPPED)) != 0;
  if (withRect) {
    int32_t l = 0, t = 0, rr = 0, bb = 0;
    if (!rd.I16(8, l) || !rd.I16(10, t) || !rd.I16(12, rr) || !rd.I16(14, bb)) return false;
    r = {l, t, rr, bb};
    at = 16;
  }
  std::string text;
  if (!WmfString(rd, at, len, text)) return false;
  std::vector<int32_t> dx;
  const size_t dxAt = at + ((size_t(len) + 1) & ~size_t(1));
  // The advances are optional. When they are missing or cut short the text is still drawn, with
  // the font's own spacing, and the record does not count as failed.
  if (rd.Has(dxAt, size_t(len) * 2)) {
    for (uint32_t i = 0; i < len; ++i) {
      int32_t v = 0;
      rd.I16(dxAt + i * 2, v);
      dx.push_back(v);
    }
  }
  // Advances are given per byte; text of one byte per character keeps them aligned.
  if (Utf8ToUtf32(text).size() != len) dx.clear();
  p.Text(b, a, opts, withRect ? &r : nullptr, text, dx);
  return true;
}

bool WmfSaveDC(Player& p, uint16_t, const Rd&) {
  p.Save();
  return true;
}
bool WmfRestoreDC(Player& p, uint16_t, const Rd& rd) {
  int32_t a = 0;
  return rd.I16(0, a) && p.Restore(a);
}
// SELECTOBJECT, SELECTPALETTE and SELECTCLIPREGION.
bool WmfSelect(Player& p, uint16_t, const Rd& rd) {
  uint16_t u = 0;
  return rd.U16(0, u) && p.Select(u);
}
bool WmfDeleteObject(Player& p, uint16_t, const Rd& rd) {
  uint16_t u = 0;
  return rd.U16(0, u) && p.Delete(u);
}
// The palette is taken as it is selected.
bool WmfRealizePalette(Player&, uint16_t, const Rd&) { return true; }

bool WmfCreatePalette(Player& p, uint16_t, const Rd& rd) {
  uint16_t start = 0, count = 0;
  if (!rd.U16(0, start) || !rd.U16(2, count) || !rd.Has(4, size_t(count) * 4)) return false;
  Object o;
  o.kind = Object::Palette;
  // Each entry is four bytes: red, green, blue and flags. The flags are dropped, as Color needs
  // only the three channels.
  for (uint32_t i = 0; i < count; ++i)
    o.palette.push_back({rd.At(4)[i * 4], rd.At(4)[i * 4 + 1], rd.At(4)[i * 4 + 2], 0});
  return p.AddObject(std::move(o)) >= 0;
}

bool WmfCreatePen(Player& p, uint16_t, const Rd& rd) {
  uint16_t u = 0;
  int32_t a = 0;
  uint32_t u32 = 0;
  // The width is stored as a point. Only its x is read, and the y at byte 4 is passed over, which
  // puts the colour at byte 6.
  if (!rd.U16(0, u) || !rd.I16(2, a) || !rd.U32(6, u32)) return false;
  Object o = DefaultPen();
  o.style = u & 0xFF;
  if ((o.style & PS_STYLE_MASK) > PS_INSIDEFRAME) o.style = PS_SOLID;
  o.width = std::max(0, a);
  o.color = u32;
  return p.AddObject(std::move(o)) >= 0;
}

bool WmfCreateBrush(Player& p, uint16_t, const Rd& rd) {
  uint16_t u = 0, hatch = 0;
  uint32_t u32 = 0;
  if (!rd.U16(0, u) || !rd.U32(2, u32) || !rd.U16(6, hatch)) return false;
  Object o = DefaultBrush();
  // Styles other than null and hatched are drawn as solid in the record's colour. The hatch word
  // is read in any case, and capping it keeps the value within the hatch styles that
  // CreateHatchBrush knows.
  o.style = u == BS_NULL ? BS_NULL : u == BS_HATCHED ? BS_HATCHED : BS_SOLID;
  o.color = u32;
  o.hatch = std::min<int>(hatch, HS_DIAGCROSS);
  return p.AddObject(std::move(o)) >= 0;
}

bool WmfCreatePatternBrush(Player& p, uint16_t, const Rd&) {
  // Pattern brushes are drawn in a grey of the pattern's weight: a solid stand-in.
  Object o = DefaultBrush();
  o.color = RGB(128, 128, 128);
  // The object has to be added even though the pattern is not played. Slots are handed out in
  // order, so leaving it out would shift the numbers of the objects that follow. Returning false
  // makes Play count the record as skipped.
  p.AddObject(std::move(o));
  return false;
}

bool WmfCreateFont(Player& p, uint16_t, const Rd& rd) {
  Object o = DefaultFont();
  int32_t a = 0, b = 0, c = 0, d = 0, e = 0;
  uint8_t italic = 0, underline = 0, strike = 0, charset = 0;
  if (!rd.I16(0, a) || !rd.I16(2, b) || !rd.I16(4, c) || !rd.I16(6, d) || !rd.I16(8, e) || !rd.U8(10, italic) ||
      !rd.U8(11, underline) || !rd.U8(12, strike) || !rd.U8(13, charset))
    return false;
  o.font.lfHeight = a;
  o.font.lfWidth = std::max(0, b);
  o.font.lfEscapement = c;
  o.font.lfOrientation = d;
  o.font.lfWeight = std::clamp(e, 0, 1000);
  o.font.lfItalic = italic;
  o.font.lfUnderline = underline;
  o.font.lfStrikeOut = strike;
  std::string face;
  // The face name fills the rest of the record, 32 bytes at most, and may lack its terminating
  // zero, so strnlen stops at the end of the bytes at the latest. A record without a name keeps
  // the default face.
  if (rd.Size() > 18) {
    const size_t n = std::min<size_t>(rd.Size() - 18, 32);
    const char* q = reinterpret_cast<const char*>(rd.At(18));
    face.assign(q, strnlen(q, n));
  }
  if (!face.empty()) SetFaceName(o.font, CodePageToUtf8(face, 1252));
  return p.AddObject(std::move(o)) >= 0;
}

bool WmfCreateRegion(Player& p, uint16_t, const Rd& rd) {
  Object o;
  if (!WmfRegion(rd, 0, o)) {
    // WmfRegion may have added some rectangles before it failed. They are thrown away, and an
    // empty region takes the slot so that later object numbers still fit.
    o = Object{};
    o.kind = Object::Region;
    p.AddObject(std::move(o));
    return false;
  }
  return p.AddObject(std::move(o)) >= 0;
}

bool WmfRegionOp(Player& p, uint16_t fn, const Rd& rd) {
  // FILLREGION (region, brush), PAINTREGION, FRAMEREGION (region, brush, height, width), INVERTREGION
  uint16_t u = 0;
  int32_t a = 0, b = 0;
  if (!rd.U16(0, u) || u >= p.objects.size() || !p.objects[u] || p.objects[u]->kind != Object::Region) return false;
  HRGN rgn = p.MakeRegion(p.objects[u]->rects, false);
  bool ok = true;
  if (fn == 0x012A) {
    InvertRgn(p.dc_, rgn);
  } else if (fn == 0x012B) {
    Player::Tools t(p, false, true, false);
    FillRgn(p.dc_, rgn, t.Brush());
  } else {
    uint16_t brush = 0;
    ok = rd.U16(2, brush) && brush < p.objects.size() && p.objects[brush] && p.objects[brush]->kind == Object::Brush;
    if (ok) {
      // Tools takes its brush from the state, so the brush named in the record is put there for
      // the length of this call. The selected brush comes back afterwards, since these records do
      // not select anything.
      const Object saved = p.st_.brush;
      p.st_.brush = *p.objects[brush];
      Player::Tools t(p, false, true, false);
      if (fn == 0x0228) {
        FillRgn(p.dc_, rgn, t.Brush());
      } else {
        ok = rd.I16(4, a) && rd.I16(6, b);
        if (ok)
          FrameRgn(p.dc_, rgn, t.Brush(), std::max(1, Player::Clamp(b * p.ScaleX())),
                   std::max(1, Player::Clamp(a * p.ScaleY())));
      }
      p.st_.brush = saved;
    }
  }
  DeleteObject(rgn);
  return ok;
}

bool WmfPatBlt(Player& p, uint16_t, const Rd& rd) {
  uint32_t u32 = 0;
  int32_t a = 0, b = 0, c = 0, d = 0;
  if (!rd.U32(0, u32) || !rd.I16(4, a) || !rd.I16(6, b) || !rd.I16(8, c) || !rd.I16(10, d)) return false;
  // After the raster operation come height, width, y and x, so the rectangle runs from (d, c) to
  // (d + b, c + a). Both corners are mapped, not the size, so that neighbouring fills share an
  // edge without a gap.
  p.Pattern(p.Rect(d, c, d + b, c + a), u32);
  return true;
}

// DIBBITBLT: rop, ySrc, xSrc, [reserved], height, width, yDst, xDst, DIB
// DIBSTRETCHBLT: rop, srcH, srcW, ySrc, xSrc, dstH, dstW, yDst, xDst, DIB
// STRETCHDIB: rop, usage, srcH, srcW, ySrc, xSrc, dstH, dstW, yDst, xDst, DIB
bool WmfDib(Player& p, uint16_t fn, const Rd& rd) {
  uint32_t u32 = 0;
  if (!rd.U32(0, u32)) return false;
  size_t at = 4;
  uint16_t usage = DIB_RGB_COLORS;
  if (fn == 0x0F43 && !rd.U16(at, usage)) return false;
  if (fn == 0x0F43) at += 2;
  int32_t sh = 0, sw = 0, sy = 0, sx = 0, dh = 0, dw = 0, dy = 0, dx = 0;
  if (fn == 0x0940) {
    if (!rd.I16(at, sy) || !rd.I16(at + 2, sx) || !rd.I16(at + 4, dh) || !rd.I16(at + 6, dw) || !rd.I16(at + 8, dy) ||
        !rd.I16(at + 10, dx))
      return false;
    sh = dh;
    sw = dw;
    at += 12;
    // Without a bitmap the record is nine words: the fixed part read so far ends at 16 and the
    // whole is 18 bytes. The reserved word pushes the destination fields back by one word, so they
    // are read again, now from bytes 10 to 16.
    if (rd.Size() == at + 2) {  // no bitmap: a pattern fill, with the reserved word
      if (!rd.I16(at - 6, dh) || !rd.I16(at - 4, dw) || !rd.I16(at - 2, dy) || !rd.I16(at, dx)) return false;
      p.Pattern(p.Rect(dx, dy, dx + dw, dy + dh), u32);
      return true;
    }
  } else {
    if (!rd.I16(at, sh) || !rd.I16(at + 2, sw) || !rd.I16(at + 4, sy) || !rd.I16(at + 6, sx) || !rd.I16(at + 8, dh) ||
        !rd.I16(at + 10, dw) || !rd.I16(at + 12, dy) || !rd.I16(at + 14, dx))
      return false;
    at += 16;
    if (fn == 0x0B41 && rd.Size() == at + 2) {
      p.Pattern(p.Rect(dx, dy, dx + dw, dy + dh), u32);
      return true;
    }
  }
  uint32_t hdr = 0;
  uint16_t bitCount = 0;
  uint32_t used = 0, compression = 0;
  if (!rd.U32(at, hdr) || !rd.U16(at + 14, bitCount) || !rd.U32(at + 16, compression) || !rd.U32(at + 32, used))
    return false;
  // The depth is capped before the shift, as a 16-bit value from the file could otherwise shift by
  // more than the width of the type. A depth of 4 gives 16 entries.
  const uint32_t fullTable = 1u << std::min<uint16_t>(bitCount, 8);
  size_t colours = bitCount <= 8 ? (used ? std::min<uint32_t>(used, fullTable) : fullTable) : 0;
  if (compression == BI_BITFIELDS) colours = 3;
  // The bits have no offset of their own in a WMF: they start right after the header and its
  // colours. A 40-byte header with 16 colours puts them 104 bytes after the start of the bitmap.
  // Dib then checks the header fully.
  const size_t hdrLen = size_t(hdr) + colours * 4;
  if (hdr > rd.Size() || !rd.Has(at, hdrLen)) return false;
  const RECT r = p.Rect(dx, dy, dx + dw, dy + dh);
  return p.Dib(rd, at, hdrLen, at + hdrLen, rd.Size() - at - hdrLen, r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top,
               sx, sy, sw, sh, usage, u32);
}

// Ties a record function to its handler. To play a further record, write a handler and add a row
// to the table; the lookup and the count of skipped records need no change.
struct WmfRecord {
  uint16_t fn;
  WmfHandler play;
};

// The record functions played; any other is skipped.
constexpr WmfRecord kWmfRecords[] = {
    {0x0201, WmfSetBkColor},          // SETBKCOLOR
    {0x0209, WmfSetTextColor},        // SETTEXTCOLOR
    {0x0102, WmfSetBkMode},           // SETBKMODE
    {0x0103, WmfSetMapMode},          // SETMAPMODE
    {0x0104, WmfSetRop2},             // SETROP2
    {0x0106, WmfSetPolyFillMode},     // SETPOLYFILLMODE
    {0x0107, WmfSetStretchMode},      // SETSTRETCHBLTMODE
    {0x012E, WmfSetTextAlign},        // SETTEXTALIGN
    {0x020B, WmfPair},                // SETWINDOWORG
    {0x020C, WmfPair},                // SETWINDOWEXT
    {0x020D, WmfPair},                // SETVIEWPORTORG
    {0x020E, WmfPair},                // SETVIEWPORTEXT
    {0x020F, WmfPair},                // OFFSETWINDOWORG
    {0x0211, WmfPair},                // OFFSETVIEWPORTORG
    {0x0214, WmfPair},                // MOVETO
    {0x0213, WmfPair},                // LINETO
    {0x0410, WmfScaleExtent},         // SCALEWINDOWEXT
    {0x0412, WmfScaleExtent},         // SCALEVIEWPORTEXT
    {0x0415, WmfClipRect},            // EXCLUDECLIPRECT
    {0x0416, WmfClipRect},            // INTERSECTCLIPRECT
    {0x041B, WmfBox},                 // RECTANGLE
    {0x0418, WmfBox},                 // ELLIPSE
    {0x061C, WmfRoundRect},           // ROUNDRECT
    {0x0817, WmfArcShape},            // ARC
    {0x081A, WmfArcShape},            // PIE
    {0x0830, WmfArcShape},            // CHORD
    {0x041F, WmfSetPixel},            // SETPIXEL
    {0x0324, WmfPoly},                // POLYGON
    {0x0325, WmfPoly},                // POLYLINE
    {0x0538, WmfPolyPolygon},         // POLYPOLYGON
    {0x0521, WmfTextOut},             // TEXTOUT
    {0x0A32, WmfExtTextOut},          // EXTTEXTOUT
    {0x001E, WmfSaveDC},              // SAVEDC
    {0x0127, WmfRestoreDC},           // RESTOREDC
    {0x012D, WmfSelect},              // SELECTOBJECT
    {0x01F0, WmfDeleteObject},        // DELETEOBJECT
    {0x0234, WmfSelect},              // SELECTPALETTE
    {0x0035, WmfRealizePalette},      // REALIZEPALETTE
    {0x00F7, WmfCreatePalette},       // CREATEPALETTE
    {0x02FA, WmfCreatePen},           // CREATEPENINDIRECT
    {0x02FC, WmfCreateBrush},         // CREATEBRUSHINDIRECT
    {0x0142, WmfCreatePatternBrush},  // DIBCREATEPATTERNBRUSH
    {0x01F9, WmfCreatePatternBrush},  // CREATEPATTERNBRUSH
    {0x02FB, WmfCreateFont},          // CREATEFONTINDIRECT
    {0x06FF, WmfCreateRegion},        // CREATEREGION
    {0x012C, WmfSelect},              // SELECTCLIPREGION
    {0x0228, WmfRegionOp},            // FILLREGION
    {0x012B, WmfRegionOp},            // PAINTREGION
    {0x0429, WmfRegionOp},            // FRAMEREGION
    {0x012A, WmfRegionOp},            // INVERTREGION
    {0x061D, WmfPatBlt},              // PATBLT
    {0x0940, WmfDib},                 // DIBBITBLT
    {0x0B41, WmfDib},                 // DIBSTRETCHBLT
    {0x0F43, WmfDib},                 // STRETCHDIB
};

bool PlayWmfRecord(Player& p, uint16_t fn, const Rd& rd) {
  // The first match wins, so a function number must appear in the table once. A number that is not
  // there returns false, just like a handler that fails, and both are counted in the same way.
  for (const WmfRecord& r : kWmfRecords)
    if (r.fn == fn) return r.play(p, fn, rd);
  return false;
}

// ---------------------------------------------------------------- EMF records
bool EmfRect(const Rd& rd, size_t off, int32_t& l, int32_t& t, int32_t& r, int32_t& b) {
  // Stored left, top, right, bottom, the reverse of the order in WMF records.
  return rd.I32(off, l) && rd.I32(off + 4, t) && rd.I32(off + 8, r) && rd.I32(off + 12, b);
}

// count points of 16- or 32-bit coordinates at off.
bool EmfPoints(const Rd& rd, size_t off, uint32_t count, bool small, std::vector<std::pair<double, double>>& out) {
  const size_t each = small ? 4 : 8;
  // The product is formed in size_t and checked once before memory is reserved, so a false count
  // cannot lead to a huge allocation. The reads in the loop then cannot fail.
  if (!rd.Has(off, size_t(count) * each)) return false;
  out.clear();
  out.reserve(count);
  for (uint32_t i = 0; i < count; ++i) {
    int32_t x = 0, y = 0;
    if (small) {
      rd.I16(off + i * 4, x);
      rd.I16(off + i * 4 + 2, y);
    } else {
      rd.I32(off + i * 8, x);
      rd.I32(off + i * 8 + 4, y);
    }
    out.emplace_back(x, y);
  }
  return true;
}

bool EmfRegion(const Rd& rd, size_t off, uint32_t size, Object& o) {
  uint32_t count = 0;
  if (size < 32 || !rd.Has(off, size) || !rd.U32(off + 8, count)) return false;
  // A header of 32 bytes is followed by 16 bytes per rectangle, so two rectangles need 64. The
  // test above that size is at least 32 has to come first, or the subtraction would wrap.
  if (size_t(count) * 16 > size - 32) return false;
  o.kind = Object::Region;
  for (uint32_t i = 0; i < count; ++i) {
    int32_t l = 0, t = 0, r = 0, b = 0;
    EmfRect(rd, off + 32 + size_t(i) * 16, l, t, r, b);
    o.rects.push_back({l, t, r, b});
  }
  return true;
}

bool EmfFont(const Rd& rd, size_t off, Object& o) {
  o = DefaultFont();
  int32_t h = 0, w = 0, esc = 0, orient = 0, weight = 0;
  uint8_t italic = 0, underline = 0, strike = 0;
  if (!rd.I32(off, h) || !rd.I32(off + 4, w) || !rd.I32(off + 8, esc) || !rd.I32(off + 12, orient) ||
      !rd.I32(off + 16, weight) || !rd.U8(off + 20, italic) || !rd.U8(off + 21, underline) || !rd.U8(off + 22, strike))
    return false;
  // The limits keep the product with the scale in a range that can be rounded before Tools applies
  // its own, tighter limit.
  o.font.lfHeight = std::clamp(h, -100000, 100000);
  o.font.lfWidth = std::clamp(w, 0, 100000);
  o.font.lfEscapement = esc;
  o.font.lfOrientation = orient;
  o.font.lfWeight = std::clamp(weight, 0, 1000);
  o.font.lfItalic = italic;
  o.font.lfUnderline = underline;
  o.font.lfStrikeOut = strike;
  std::u16string face;
  // The name starts 28 bytes into the font and has up to 32 UTF-16 units. Reading stops at a zero
  // or at the end of the record, so a name without terminator is accepted too.
  for (size_t i = 0; i < 32; ++i) {
    uint16_t ch = 0;
    if (!rd.U16(off + 28 + i * 2, ch) || ch == 0) break;
    face += char16_t(ch);
  }
  if (!face.empty()) SetFaceName(o.font, Utf16ToUtf8(face));
  return true;
}

// One handler per record type; rd covers the whole record, type and size
// included, and type tells records that share a handler apart.
using EmfHandler = bool (*)(Player& p, uint32_t type, const Rd& rd);

// POLYBEZIER, POLYGON, POLYLINE, POLYBEZIERTO, POLYLINETO and their 16-bit forms.
bool EmfPoly(Player& p, uint32_t type, const Rd& rd) {
  State& s = p.st_;
  uint32_t u = 0;
  std::vector<std::pair<double, double>> pts;
  const bool small = type >= 85;
  // Brings the 16-bit types onto the numbers of the 32-bit ones, so the rest tests one set: 85
  // becomes 2, 86 becomes 3 and 88 becomes 5.
  const uint32_t kind = small ? type - 83 : type;
  if (!rd.U32(24, u) || !EmfPoints(rd, 28, u, small, pts)) return false;
  // The two TO forms continue from the current position, which the record does not store. It has
  // to go in before the flattening, because it is the start point of the first curve.
  if (kind == 5 || kind == 6) pts.insert(pts.begin(), {s.curX, s.curY});
  if (kind == 2 || kind == 5) {
    std::vector<std::pair<double, double>> flat;
    Player::Flatten(flat, pts);
    pts = std::move(flat);
  }
  if (kind == 3)
    p.Polygon(p.Device(pts));
  else
    p.Polyline(p.Device(pts));
  // Only the TO forms move the current position. After flattening, the last point is the end of
  // the last complete curve.
  if ((kind == 5 || kind == 6) && !pts.empty()) {
    s.curX = pts.back().first;
    s.curY = pts.back().second;
  }
  return true;
}

// POLYPOLYLINE, POLYPOLYGON and their 16-bit forms.
bool EmfPolyPoly(Player& p, uint32_t type, const Rd& rd) {
  uint32_t u = 0, v = 0;
  std::vector<std::pair<double, double>> pts;
  const bool small = type >= 90;
  if (!rd.U32(24, u) || !rd.U32(28, v) || !rd.Has(32, size_t(u) * 4)) return false;
  std::vector<INT> counts;
  uint64_t total = 0;
  for (uint32_t i = 0; i < u; ++i) {
    uint32_t n = 0;
    rd.U32(32 + size_t(i) * 4, n);
    counts.push_back(INT(std::min<uint32_t>(n, 1u << 24)));
    total += n;
  }
  // The sum of the counts must equal the stated number of points, or the slices taken below would
  // run past the end of the array. The sum is kept in 64 bits so that it cannot wrap to a matching
  // value.
  if (total != v || !EmfPoints(rd, 32 + size_t(u) * 4, v, small, pts)) return false;
  const std::vector<POINT> dev = p.Device(pts);
  if (type == 8 || type == 91) {
    p.PolyPolygon(dev, counts);
  } else {
    // Polylines are drawn one by one, and at walks through the shared point array. A line with
    // fewer than two points draws nothing but still moves at forward.
    size_t at = 0;
    for (INT n : counts) {
      p.Polyline(std::vector<POINT>(dev.begin() + long(at), dev.begin() + long(at + size_t(n))));
      at += size_t(n);
    }
  }
  return true;
}

// The records of one point or extent.
bool EmfPair(Player& p, uint32_t type, const Rd& rd) {
  int32_t x = 0, y = 0;
  if (!rd.I32(8, x) || !rd.I32(12, y)) return false;
  State& s = p.st_;
  switch (type) {
    case 9:  // SETWINDOWEXTEX
      if (x == 0 || y == 0) return false;
      s.wex = x;
      s.wey = y;
      return true;
    case 10:  // SETWINDOWORGEX
      s.wox = x;
      s.woy = y;
      return true;
    case 11:  // SETVIEWPORTEXTEX
      if (x == 0 || y == 0) return false;
      s.vex = x;
      s.vey = y;
      return true;
    case 12:  // SETVIEWPORTORGEX
      s.vox = x;
      s.voy = y;
      return true;
    case 26:  // OFFSETCLIPRGN
      OffsetClipRgn(p.dc_, Player::Clamp(x * p.bx), Player::Clamp(y * p.by));
      return true;
    case 27:  // MOVETOEX
      s.curX = x;
      s.curY = y;
      return true;
    case 54:  // LINETO
      p.LineTo(x, y);
      return true;
    default: return false;
  }
}

// Records without effect on the picture here.
bool EmfIgnore(Player&, uint32_t, const Rd&) { return true; }

bool EmfSetPixel(Player& p, uint32_t, const Rd& rd) {
  int32_t a = 0, b = 0;
  uint32_t u = 0;
  if (!rd.I32(8, a) || !rd.I32(12, b) || !rd.U32(16, u)) return false;
  const POINT pt = p.Pt(a, b);
  SetPixelV(p.dc_, pt.X, pt.Y, p.Color(u));
  return true;
}

// The records that set one value of the state.
bool EmfSetValue(Player& p, uint32_t type, const Rd& rd) {
  uint32_t u = 0;
  if (!rd.U32(8, u)) return false;
  State& s = p.st_;
  switch (type) {
    case 17:  // SETMAPMODE
      p.SetMapMode(int(u));
      return true;
    case 18:  // SETBKMODE
      s.bkMode = u == TRANSPARENT ? TRANSPARENT : OPAQUE;
      return true;
    case 19:  // SETPOLYFILLMODE
      s.polyFill = u == WINDING ? WINDING : ALTERNATE;
      return true;
    case 20:  // SETROP2
      // The same range as in a WMF: a value outside 1 to 16 leaves the old operation in place.
      if (u < 1 || u > 16) return false;
      s.rop2 = int(u);
      return true;
    case 22:  // SETTEXTALIGN
      s.textAlign = u;
      return true;
    case 24:  // SETTEXTCOLOR
      s.textColor = u;
      return true;
    case 25:  // SETBKCOLOR
      s.bkColor = u;
      return true;
    default: return false;
  }
}

bool EmfClipRect(Player& p, uint32_t type, const Rd& rd) {
  int32_t a = 0, b = 0, c = 0, d = 0;
  if (!EmfRect(rd, 8, a, b, c, d)) return false;
  const RECT r = p.Rect(a, b, c, d);
  if (type == 29)
    ExcludeClipRect(p.dc_, r.Left, r.Top, r.Right, r.Bottom);
  else
    IntersectClipRect(p.dc_, r.Left, r.Top, r.Right, r.Bottom);
  return true;
}

bool EmfScaleExtent(Player& p, uint32_t type, const Rd& rd) {
  // xNum, xDenom, yNum, yDenom
  int32_t a = 0, b = 0, c = 0, d = 0;
  if (!rd.I32(8, a) || !rd.I32(12, b) || !rd.I32(16, c) || !rd.I32(20, d) || b == 0 || d == 0) return false;
  State& s = p.st_;
  double& ex = type == 32 ? s.wex : s.vex;
  double& ey = type == 32 ? s.wey : s.vey;
  // Here the numerator comes before the denominator, unlike in the WMF record. An extent of 300
  // with 1 and 2 becomes 150.
  const double nx = ex * a / b, ny = ey * c / d;
  if (nx == 0 || ny == 0) return false;
  ex = nx;
  ey = ny;
  return true;
}

bool EmfSaveDC(Player& p, uint32_t, const Rd&) {
  p.Save();
  return true;
}
bool EmfRestoreDC(Player& p, uint32_t, const Rd& rd) {
  int32_t a = 0;
  return rd.I32(8, a) && p.Restore(a);
}

// SETWORLDTRANSFORM and MODIFYWORLDTRANSFORM.
bool EmfWorldTransform(Player& p, uint32_t type, const Rd& rd) {
  State& s = p.st_;
  Affine x;
  if (!rd.F32(8, x.m11) || !rd.F32(12, x.m12) || !rd.F32(16, x.m21) || !rd.F32(20, x.m22) || !rd.F32(24, x.dx) ||
      !rd.F32(28, x.dy))
    return false;
  uint32_t mode = 4;  // SetWorldTransform
  // Only MODIFYWORLDTRANSFORM has a mode field, after the matrix. The other type keeps the preset
  // 4 and replaces the transform.
  if (type == 36 && !rd.U32(32, mode)) return false;
  const Affine w = s.world;
  auto times = [](const Affine& l, const Affine& r) {
    // l then r
    return Affine{l.m11 * r.m11 + l.m12 * r.m21,      l.m11 * r.m12 + l.m12 * r.m22,
                  l.m21 * r.m11 + l.m22 * r.m21,      l.m21 * r.m12 + l.m22 * r.m22,
                  l.dx * r.m11 + l.dy * r.m21 + r.dx, l.dx * r.m12 + l.dy * r.m22 + r.dy};
  };
  // The order matters. With a world that scales by 2 and a record that shifts by 10 along x, mode
  // 2 shifts first and gives dx = 20, while mode 3 scales first and gives dx = 10.
  switch (mode) {
    case 1: s.world = Affine{}; break;     // identity
    case 2: s.world = times(x, w); break;  // left multiply
    case 3: s.world = times(w, x); break;  // right multiply
    case 4: s.world = x; break;            // set
    default: return false;
  }
  return true;
}

// SELECTOBJECT and SELECTPALETTE.
bool EmfSelect(Player& p, uint32_t, const Rd& rd) {
  uint32_t u = 0;
  return rd.U32(8, u) && p.Select(u);
}
bool EmfDeleteObject(Player& p, uint32_t, const Rd& rd) {
  uint32_t u = 0;
  return rd.U32(8, u) && p.Delete(u);
}

bool EmfCreatePen(Player& p, uint32_t, const Rd& rd) {
  // ihPen, style, width (POINTL), colour
  uint32_t u = 0, v = 0, colour = 0;
  int32_t a = 0;
  if (!rd.U32(8, u) || !rd.U32(12, v) || !rd.I32(16, a) || !rd.U32(24, colour)) return false;
  Object o = DefaultPen();
  o.style = v & PS_STYLE_MASK;
  if (o.style > PS_INSIDEFRAME) o.style = PS_SOLID;
  o.width = std::max(0, a);
  o.color = colour;
  return p.PutObject(u, std::move(o));
}

bool EmfExtCreatePen(Player& p, uint32_t, const Rd& rd) {
  // ihPen, offBmi, cbBmi, offBits, cbBits, style, width, brush style, colour, hatch
  uint32_t u = 0, style = 0, width = 0, colour = 0;
  if (!rd.U32(8, u) || !rd.U32(28, style) || !rd.U32(32, width) || !rd.U32(40, colour)) return false;
  Object o = DefaultPen();
  // The mask removes the bits for pen type, caps and joins, which CreatePen does not take. A line
  // style beyond PS_INSIDEFRAME, such as a user-defined dash pattern, is drawn solid.
  o.style = style & PS_STYLE_MASK;
  if (o.style > PS_INSIDEFRAME) o.style = PS_SOLID;
  // Capped while still unsigned. A width above INT32_MAX would turn negative in the conversion and
  // end up as a hairline.
  o.width = int32_t(std::min<uint32_t>(width, 100000));
  o.color = colour;
  return p.PutObject(u, std::move(o));
}

bool EmfCreateBrush(Player& p, uint32_t, const Rd& rd) {
  uint32_t u = 0, style = 0, colour = 0, hatch = 0;
  if (!rd.U32(8, u) || !rd.U32(12, style) || !rd.U32(16, colour) || !rd.U32(20, hatch)) return false;
  Object o = DefaultBrush();
  o.style = style == BS_NULL ? BS_NULL : style == BS_HATCHED ? BS_HATCHED : BS_SOLID;
  o.color = colour;
  o.hatch = int(std::min<uint32_t>(hatch, HS_DIAGCROSS));
  return p.PutObject(u, std::move(o));
}

bool EmfCreatePatternBrush(Player& p, uint32_t, const Rd& rd) {
  // Pattern brushes: a grey stand-in, so that later selections still find an object.
  uint32_t u = 0;
  if (!rd.U32(8, u)) return false;
  Object o = DefaultBrush();
  o.color = RGB(128, 128, 128);
  p.PutObject(u, std::move(o));
  return false;
}

bool EmfCreateFont(Player& p, uint32_t, const Rd& rd) {
  uint32_t u = 0;
  Object o;
  if (!rd.U32(8, u) || !EmfFont(rd, 12, o)) return false;
  return p.PutObject(u, std::move(o));
}

bool EmfCreatePalette(Player& p, uint32_t, const Rd& rd) {
  uint32_t u = 0;
  uint16_t count = 0;
  // The number of entries stands at byte 14 and the entries begin at byte 16, four bytes each. The
  // one check on the whole block covers the direct reads below.
  if (!rd.U32(8, u) || !rd.U16(14, count) || !rd.Has(16, size_t(count) * 4)) return false;
  Object o;
  o.kind = Object::Palette;
  for (uint32_t i = 0; i < count; ++i)
    o.palette.push_back({rd.At(16)[i * 4], rd.At(16)[i * 4 + 1], rd.At(16)[i * 4 + 2], 0});
  return p.PutObject(u, std::move(o));
}

bool EmfAngleArc(Player& p, uint32_t, const Rd& rd) {
  State& s = p.st_;
  int32_t a = 0, b = 0;
  uint32_t u = 0;
  double start = 0, sweep = 0;
  if (!rd.I32(8, a) || !rd.I32(12, b) || !rd.U32(16, u) || !rd.F32(20, start) || !rd.F32(24, sweep)) return false;
  // Drawn from the current position to the arc's start, then the arc.
  const double r = std::min<double>(u, 1e7);
  const double pi = 3.14159265358979323846;
  const int steps = 64;
  // The current position is the first point, so the straight line to the start of the arc and the
  // arc itself are drawn as one polyline. With the 65 points of the loop it has 66.
  std::vector<std::pair<double, double>> line{{s.curX, s.curY}};
  for (int i = 0; i <= steps; ++i) {
    const double t = (start + sweep * i / steps) * pi / 180;
    // The sine is subtracted because angles run counter-clockwise while y grows downwards: at 90
    // degrees the point is (a, b - r), above the centre.
    line.emplace_back(a + r * std::cos(t), b - r * std::sin(t));
  }
  p.Polyline(p.Device(line));
  s.curX = line.back().first;
  s.curY = line.back().second;
  return true;
}

bool EmfBox(Player& p, uint32_t type, const Rd& rd) {
  int32_t a = 0, b = 0, c = 0, d = 0;
  if (!EmfRect(rd, 8, a, b, c, d)) return false;
  p.Box(type == 42 ? Player::kEllipse : Player::kRectangle, a, b, c, d);
  return true;
}

bool EmfRoundRect(Player& p, uint32_t, const Rd& rd) {
  int32_t a = 0, b = 0, c = 0, d = 0, e = 0, f = 0;
  if (!EmfRect(rd, 8, a, b, c, d) || !rd.I32(24, e) || !rd.I32(28, f)) return false;
  // The corner width comes first here, so e and f go through in stored order, unlike in the WMF
  // record.
  p.Box(Player::kRoundRect, a, b, c, d, e, f);
  return true;
}

// ARC, CHORD, PIE and ARCTO.
bool EmfArcShape(Player& p, uint32_t type, const Rd& rd) {
  int32_t a = 0, b = 0, c = 0, d = 0, e = 0, f = 0, g = 0, h = 0;
  if (!EmfRect(rd, 8, a, b, c, d) || !rd.I32(24, e) || !rd.I32(28, f) || !rd.I32(32, g) || !rd.I32(36, h)) return false;
  p.ArcShape(type == 46 ? Player::kChord : type == 47 ? Player::kPie : Player::kArc, a, b, c, d, e, f, g, h);
  return true;
}

// FILLRGN, FRAMERGN, INVERTRGN and PAINTRGN.
bool EmfRegionOp(Player& p, uint32_t type, const Rd& rd) {
  // bounds, cbRgnData, [ihBrush, [stroke width, height]], RgnData
  State& s = p.st_;
  uint32_t u = 0;
  int32_t e = 0, f = 0;
  if (!rd.U32(24, u)) return false;
  // Where the region data starts depends on the record: byte 28 with no brush index, 32 after a
  // brush index, and 40 when the stroke width and height follow it. u is the size of that data in
  // bytes.
  size_t at = 28;
  uint32_t brush = 0;
  if (type == 71 || type == 72) {
    if (!rd.U32(28, brush)) return false;
    at = type == 72 ? 40 : 32;
  }
  Object region;
  if (!EmfRegion(rd, at, u, region)) return false;
  HRGN rgn = p.MakeRegion(region.rects, false);
  bool ok = true;
  if (type == 73) {
    InvertRgn(p.dc_, rgn);
  } else {
    // Select stores the record's brush in the state, where Tools looks for it. The saved one is
    // put back below, also when the selection fails. PAINTRGN names no brush and uses the one
    // already selected.
    const Object saved = s.brush;
    if (type != 74) ok = p.Select(brush) && s.brush.kind == Object::Brush;
    if (ok) {
      Player::Tools t(p, false, true, false);
      if (type == 72) {
        ok = rd.I32(32, e) && rd.I32(36, f);
        if (ok)
          FrameRgn(p.dc_, rgn, t.Brush(), std::max(1, Player::Clamp(e * p.ScaleX())),
                   std::max(1, Player::Clamp(f * p.ScaleY())));
      } else {
        FillRgn(p.dc_, rgn, t.Brush());
      }
    }
    s.brush = saved;
  }
  DeleteObject(rgn);
  return ok;
}

bool EmfExtSelectClipRgn(Player& p, uint32_t, const Rd& rd) {
  uint32_t u = 0, mode = 0;
  if (!rd.U32(8, u) || !rd.U32(12, mode)) return false;
  // No region data together with RGN_COPY removes the clip altogether. This is different from an
  // empty region, which would hide everything. The other modes need a region to combine with and
  // are refused.
  if (u == 0) {
    if (mode != RGN_COPY) return false;
    SelectClipRgn(p.dc_, nullptr);
    return true;
  }
  Object region;
  if (mode < RGN_AND || mode > RGN_COPY || !EmfRegion(rd, 16, u, region)) return false;
  // Passes true because the rectangles of this record count in the metafile's device units, so the
  // mapping of the moment must not touch them.
  p.ClipToRegion(region, true, int(mode));
  return true;
}

// BITBLT, STRETCHBLT and STRETCHDIBITS.
bool EmfDib(Player& p, uint32_t type, const Rd& rd) {
  int32_t xd = 0, yd = 0, cxd = 0, cyd = 0, xs = 0, ys = 0, cxs = 0, cys = 0;
  uint32_t rop = 0, usage = 0, offBmi = 0, cbBmi = 0, offBits = 0, cbBits = 0;
  // STRETCHDIBITS has a layout of its own: the source rectangle comes before the bitmap offsets,
  // and the destination size stands at the very end.
  if (type == 81) {
    if (!rd.I32(24, xd) || !rd.I32(28, yd) || !rd.I32(32, xs) || !rd.I32(36, ys) || !rd.I32(40, cxs) ||
        !rd.I32(44, cys) || !rd.U32(48, offBmi) || !rd.U32(52, cbBmi) || !rd.U32(56, offBits) || !rd.U32(60, cbBits) ||
        !rd.U32(64, usage) || !rd.U32(68, rop) || !rd.I32(72, cxd) || !rd.I32(76, cyd))
      return false;
  } else {
    if (!rd.I32(24, xd) || !rd.I32(28, yd) || !rd.I32(32, cxd) || !rd.I32(36, cyd) || !rd.U32(40, rop) ||
        !rd.I32(44, xs) || !rd.I32(48, ys) || !rd.U32(80, usage) || !rd.U32(84, offBmi) || !rd.U32(88, cbBmi) ||
        !rd.U32(92, offBits) || !rd.U32(96, cbBits))
      return false;
    // BITBLT copies without scaling and has no source size, so it takes that of the destination.
    // STRETCHBLT carries its own in two further fields.
    cxs = cxd;
    cys = cyd;
    if (type == 77 && (!rd.I32(100, cxs) || !rd.I32(104, cys))) return false;
  }
  // Added in double, since an origin close to the 32-bit limit plus a width would overflow an int.
  const RECT r = p.Rect(xd, yd, double(xd) + cxd, double(yd) + cyd);
  // A record without a bitmap is a plain fill with the selected brush and the raster operation.
  if (cbBmi == 0) {
    p.Pattern(r, rop);
    return true;
  }
  return p.Dib(rd, offBmi, cbBmi, offBits, cbBits, r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top, xs, ys, cxs, cys,
               usage, rop);
}

// EXTTEXTOUTA and EXTTEXTOUTW.
bool EmfExtTextOut(Player& p, uint32_t type, const Rd& rd) {
  // bounds, graphics mode, x scale, y scale, then EMRTEXT: reference, chars, offString, options, rect, offDx
  int32_t a = 0, b = 0;
  uint32_t chars = 0, offString = 0, options = 0, offDx = 0;
  int32_t l = 0, t = 0, r = 0, bb = 0;
  if (!rd.I32(36, a) || !rd.I32(40, b) || !rd.U32(44, chars) || !rd.U32(48, offString) || !rd.U32(52, options) ||
      !EmfRect(rd, 56, l, t, r, bb) || !rd.U32(72, offDx))
    return false;
  // chars counts UTF-16 units in the wide record and bytes in the other. The length of the string
  // in bytes follows from this, and offString counts from the start of the record.
  const size_t unit = type == 84 ? 2 : 1;
  if (!rd.Has(offString, size_t(chars) * unit)) return false;
  std::string text;
  if (type == 84)
    text =
        Utf16BytesToUtf8(std::string_view(reinterpret_cast<const char*>(rd.At(offString)), size_t(chars) * 2), false);
  else
    text = CodePageToUtf8(std::string_view(reinterpret_cast<const char*>(rd.At(offString)), chars), 1252);
  std::vector<int32_t> dx;
  if (offDx != 0 && rd.Has(offDx, size_t(chars) * 4)) {
    for (uint32_t i = 0; i < chars; ++i) {
      int32_t w = 0;
      rd.I32(offDx + size_t(i) * 4, w);
      dx.push_back(w);
    }
  }
  // Advances are given per unit but used per character. A letter and one character outside the
  // basic plane are three units and two characters, so the list would no longer line up and is
  // dropped.
  if (Utf8ToUtf32(text).size() != chars) dx.clear();
  const RECT lr{l, t, r, bb};
  const bool withRect = (options & (ETO_OPAQUE | ETO_CLIPPED)) != 0;
  p.Text(a, b, options, withRect ? &lr : nullptr, text, dx);
  return true;
}

struct EmfRecord {
  uint32_t type;
  EmfHandler play;
};

// The record types played; any other is skipped.
constexpr EmfRecord kEmfRecords[] = {
    {2, EmfPoly},                 // POLYBEZIER
    {3, EmfPoly},                 // POLYGON
    {4, EmfPoly},                 // POLYLINE
    {5, EmfPoly},                 // POLYBEZIERTO
    {6, EmfPoly},                 // POLYLINETO
    {7, EmfPolyPoly},             // POLYPOLYLINE
    {8, EmfPolyPoly},             // POLYPOLYGON
    {9, EmfPair},                 // SETWINDOWEXTEX
    {10, EmfPair},                // SETWINDOWORGEX
    {11, EmfPair},                // SETVIEWPORTEXTEX
    {12, EmfPair},                // SETVIEWPORTORGEX
    {13, EmfIgnore},              // SETBRUSHORGEX
    {14, EmfIgnore},              // EOF
    {15, EmfSetPixel},            // SETPIXELV
    {16, EmfIgnore},              // SETMAPPERFLAGS
    {17, EmfSetValue},            // SETMAPMODE
    {18, EmfSetValue},            // SETBKMODE
    {19, EmfSetValue},            // SETPOLYFILLMODE
    {20, EmfSetValue},            // SETROP2
    {21, EmfIgnore},              // SETSTRETCHBLTMODE
    {22, EmfSetValue},            // SETTEXTALIGN
    {24, EmfSetValue},            // SETTEXTCOLOR
    {25, EmfSetValue},            // SETBKCOLOR
    {26, EmfPair},                // OFFSETCLIPRGN
    {27, EmfPair},                // MOVETOEX
    {29, EmfClipRect},            // EXCLUDECLIPRECT
    {30, EmfClipRect},            // INTERSECTCLIPRECT
    {31, EmfScaleExtent},         // SCALEVIEWPORTEXTEX
    {32, EmfScaleExtent},         // SCALEWINDOWEXTEX
    {33, EmfSaveDC},              // SAVEDC
    {34, EmfRestoreDC},           // RESTOREDC
    {35, EmfWorldTransform},      // SETWORLDTRANSFORM
    {36, EmfWorldTransform},      // MODIFYWORLDTRANSFORM
    {37, EmfSelect},              // SELECTOBJECT
    {38, EmfCreatePen},           // CREATEPEN
    {39, EmfCreateBrush},         // CREATEBRUSHINDIRECT
    {40, EmfDeleteObject},        // DELETEOBJECT
    {41, EmfAngleArc},            // ANGLEARC
    {42, EmfBox},                 // ELLIPSE
    {43, EmfBox},                 // RECTANGLE
    {44, EmfRoundRect},           // ROUNDRECT
    {45, EmfArcShape},            // ARC
    {46, EmfArcShape},            // CHORD
    {47, EmfArcShape},            // PIE
    {48, EmfSelect},              // SELECTPALETTE
    {49, EmfCreatePalette},       // CREATEPALETTE
    {54, EmfPair},                // LINETO
    {55, EmfArcShape},            // ARCTO
    {70, EmfIgnore},              // GDICOMMENT
    {71, EmfRegionOp},            // FILLRGN
    {72, EmfRegionOp},            // FRAMERGN
    {73, EmfRegionOp},            // INVERTRGN
    {74, EmfRegionOp},            // PAINTRGN
    {75, EmfExtSelectClipRgn},    // EXTSELECTCLIPRGN
    {76, EmfDib},                 // BITBLT
    {77, EmfDib},                 // STRETCHBLT
    {81, EmfDib},                 // STRETCHDIBITS
    {82, EmfCreateFont},          // EXTCREATEFONTINDIRECTW
    {83, EmfExtTextOut},          // EXTTEXTOUTA
    {84, EmfExtTextOut},          // EXTTEXTOUTW
    {85, EmfPoly},                // POLYBEZIER16
    {86, EmfPoly},                // POLYGON16
    {87, EmfPoly},                // POLYLINE16
    {88, EmfPoly},                // POLYBEZIERTO16
    {89, EmfPoly},                // POLYLINETO16
    {90, EmfPolyPoly},            // POLYPOLYLINE16
    {91, EmfPolyPoly},            // POLYPOLYGON16
    {93, EmfCreatePatternBrush},  // CREATEMONOBRUSH
    {94, EmfCreatePatternBrush},  // CREATEDIBPATTERNBRUSHPT
    {95, EmfExtCreatePen},        // EXTCREATEPEN
    {115, EmfIgnore},             // SETLAYOUT
};

bool PlayEmfRecord(Player& p, uint32_t type, const Rd& rd) {
  // Works as in the WMF table: the first match plays the record, and false covers both an unknown
  // type and a handler that gave up.
  for (const EmfRecord& r : kEmfRecords)
    if (r.type == type) return r.play(p, type, rd);
  return false;
}

}  // namespace

// ---------------------------------------------------------------- loading
void Metafile::Clear() { *this = Metafile{}; }

bool Metafile::Load(const uint8_t* data, size_t size) {
  // The old contents go first, so a failed load leaves an empty metafile. The new values are
  // gathered in m and moved over only at the end, so a half-read header never shows.
  Clear();
  Rd rd(data, size);
  uint32_t key = 0;
  if (!rd.U32(0, key)) return false;
  Metafile m;
  // An EMF begins with a 32-bit record type of 1. A plain WMF begins with a 16-bit type and its
  // header size of 9 words, so the same four bytes read as 0x00090001 or 0x00090002, and the forms
  // cannot be confused.
  if (key == 1) {
    // EMF: the header record holds bounds, frame, signature, ... reference device.
    uint32_t recSize = 0, sig = 0, handles = 0;
    uint16_t handles16 = 0;
    int32_t fl = 0, ft = 0, fr = 0, fb = 0, px = 0, py = 0, mx = 0, my = 0;
    // The last field read ends at byte 84 + 4 = 88, which is why a shorter header record is
    // refused. The first record to play starts where this one ends.
    if (!rd.U32(4, recSize) || recSize < 88 || recSize > size || !rd.I32(24, fl) || !rd.I32(28, ft) ||
        !rd.I32(32, fr) || !rd.I32(36, fb) || !rd.U32(40, sig) || sig != kEmfSignature || !rd.U16(56, handles16) ||
        !rd.I32(72, px) || !rd.I32(76, py) || !rd.I32(80, mx) || !rd.I32(84, my))
      return false;
    handles = handles16;
    m.enhanced_ = true;
    m.frame_ = {fl, ft, fr, fb};
    m.refPixels_[0] = px;
    m.refPixels_[1] = py;
    m.refMillimeters_[0] = mx;
    m.refMillimeters_[1] = my;
    // Play allocates a slot for each handle, so the number from the file is capped.
    m.objectCount_ = std::min(handles, kMetafileMaxObjects);
    m.firstRecord_ = recSize;
    // The frame is in hundredths of a millimetre and 2540 of them make an inch, so a width of 5080
    // gives 192 pixels at 96 per inch. The subtraction is done in 64 bits, and a reversed frame
    // gives 0.
    const int64_t w = (int64_t(fr) - fl) * 96 / 2540, h = (int64_t(fb) - ft) * 96 / 2540;
    m.width_ = int32_t(std::clamp<int64_t>(w, 0, INT32_MAX));
    m.height_ = int32_t(std::clamp<int64_t>(h, 0, INT32_MAX));
  } else {
    size_t at = 0;
    if (key == kPlaceableKey) {
      int32_t l = 0, t = 0, r = 0, b = 0;
      uint16_t inch = 0;
      if (!rd.I16(6, l) || !rd.I16(8, t) || !rd.I16(10, r) || !rd.I16(12, b) || !rd.U16(14, inch)) return false;
      m.placeable_ = true;
      m.frame_ = {l, t, r, b};
      m.unitsPerInch_ = inch;
      if (inch != 0) {
        // inch is the number of logical units per inch: a frame 2000 wide at 1000 units per inch
        // becomes 192 pixels. The test for 0 above prevents the division by zero.
        m.width_ = int32_t(std::abs(int64_t(r) - l) * 96 / inch);
        m.height_ = int32_t(std::abs(int64_t(b) - t) * 96 / inch);
      }
      // The placeable header takes 22 bytes, and the standard WMF header comes after it.
      at = 22;
    }
    uint16_t type = 0, headerWords = 0, objects = 0;
    if (!rd.U16(at, type) || (type != 1 && type != 2) || !rd.U16(at + 2, headerWords) || headerWords != 9 ||
        !rd.U16(at + 10, objects))
      return false;
    m.objectCount_ = objects;
    // The standard header is 9 words, which the test above has made sure of, so the records begin
    // 18 bytes further on.
    m.firstRecord_ = at + 18;
    if (!m.placeable_) {
      // Without the placeable header the size is the first window extent.
      size_t pos = m.firstRecord_;
      int32_t ox = 0, oy = 0;
      while (pos + 6 <= size) {
        uint32_t words = 0;
        uint16_t fn = 0;
        rd.U32(pos, words);
        rd.U16(pos + 4, fn);
        // Sizes count 16-bit words and include the size and function fields, so 3 is the least.
        // Comparing with half the remaining bytes avoids an overflow in the multiplication, and
        // each round moves pos on by at least 6 bytes, so the loop ends.
        if (words < 3 || fn == 0 || words > (size - pos) / 2) break;
        int32_t y = 0, x = 0;
        if (fn == 0x020B && rd.I16(pos + 6, y) && rd.I16(pos + 8, x)) {
          // An origin set before the extent is remembered, because it decides where the frame
          // begins. The search ends at the first extent.
          ox = x;
          oy = y;
        }
        if (fn == 0x020C && rd.I16(pos + 6, y) && rd.I16(pos + 8, x)) {
          m.frame_ = {ox, oy, ox + x, oy + y};
          m.width_ = std::abs(x);
          m.height_ = std::abs(y);
          break;
        }
        pos += size_t(words) * 2;
      }
    }
  }
  // The file is copied, so the caller may release its buffer after the load. Play reads the
  // records from this copy each time.
  m.bytes_.assign(data, data + size);
  *this = std::move(m);
  return true;
}

// ---------------------------------------------------------------- playing
uint32_t Metafile::Play(HDC dc, const RECT& r) const {
  // The result is the number of records that were not played, so 0 means a complete picture. It is
  // also 0 when there is nothing to play or no DC.
  if (bytes_.empty() || !dc) return 0;
  Player p(dc, r);
  p.objects.resize(objectCount_);
  const Rd all(bytes_.data(), bytes_.size());
  const double dw = double(r.Right) - r.Left, dh = double(r.Bottom) - r.Top;
  // The caller's clip, colours and other settings are saved here. The level number is kept because
  // the file may open further levels of its own and never close them.
  const int base = SaveDC(dc);
  if (enhanced_) {
    p.emf = true;
    // The frame (0.01 mm) in reference-device pixels, stretched onto r.
    const double ppmx =
        refMillimeters_[0] > 0 && refPixels_[0] > 0 ? double(refPixels_[0]) / refMillimeters_[0] : 96.0 / 25.4;
    const double ppmy =
        refMillimeters_[1] > 0 && refPixels_[1] > 0 ? double(refPixels_[1]) / refMillimeters_[1] : 96.0 / 25.4;
    const double fx = frame_.Left / 100.0 * ppmx, fy = frame_.Top / 100.0 * ppmy;
    const double fw = (double(frame_.Right) - frame_.Left) / 100.0 * ppmx;
    const double fh = (double(frame_.Bottom) - frame_.Top) / 100.0 * ppmy;
    // With a reference device of 1000 pixels over 250 mm there are 4 pixels per mm. A frame 100 mm
    // wide is then 400 pixels, and on a destination of 200 the factor is 0.5. An empty frame falls
    // back to 1 instead of dividing by zero.
    p.bx = fw > 0 ? dw / fw : 1;
    p.by = fh > 0 ? dh / fh : 1;
    // Chosen so that the left edge of the frame lands on r.Left: fx * bx + btx gives exactly that.
    // bty does the same for the top edge.
    p.btx = r.Left - fx * p.bx;
    p.bty = r.Top - fy * p.by;
    uint32_t skipped = 0;
    size_t pos = firstRecord_;
    // The type and size fields must fit before they are read, and for that reason the results of
    // the two reads can be ignored.
    while (pos + 8 <= bytes_.size()) {
      uint32_t type = 0, size = 0;
      all.U32(pos, type);
      all.U32(pos + 4, size);
      // A size below 8 could stop pos from moving forward and loop for ever, and records are
      // always whole 32-bit units. Comparing with the remaining bytes avoids an overflow in pos +
      // size.
      if (size < 8 || size % 4 != 0 || size > bytes_.size() - pos) {
        ++skipped;  // a size past the end: nothing after it can be trusted
        break;
      }
      if (type == 14) break;
      // The reader sees this record alone, so no offset inside it can reach into the next one.
      const Rd rec(bytes_.data() + pos, size);
      bool played = false;
      try {
        // An exception costs only this record. Without the catch it would leave Play before the
        // final RestoreDC, and the caller's DC would keep the file's settings.
        played = PlayEmfRecord(p, type, rec);
      } catch (const Exception&) {
        played = false;  // text in a code page this system cannot convert
      }
      if (!played) ++skipped;
      pos += size;
    }
    p.skipped = skipped;
  } else {
    // A WMF has no device size of its own, so the frame becomes the window and the destination the
    // viewport. A frame 1000 wide on a destination 200 wide gives sx = 0.2, and x = 500 lands 100
    // pixels from the left edge.
    p.st_.mapMode = MM_ANISOTROPIC;
    p.st_.wox = frame_.Left;
    p.st_.woy = frame_.Top;
    p.st_.wex = frame_.Right != frame_.Left ? double(frame_.Right) - frame_.Left : 1;
    p.st_.wey = frame_.Bottom != frame_.Top ? double(frame_.Bottom) - frame_.Top : 1;
    // An empty destination must not put a zero into the extents, where the scale records would
    // then fail and the scale would vanish.
    p.st_.vex = dw != 0 ? dw : 1;
    p.st_.vey = dh != 0 ? dh : 1;
    // Only the shift to the corner of r goes into the base step; bx and by stay 1, since the
    // viewport extent already carries the scale. This way the shift holds even when the file sets
    // its own viewport origin.
    p.btx = r.Left;
    p.bty = r.Top;
    uint32_t skipped = 0;
    size_t pos = firstRecord_;
    while (pos + 6 <= bytes_.size()) {
      uint32_t words = 0;
      uint16_t fn = 0;
      all.U32(pos, words);
      all.U16(pos + 4, fn);
      // Function 0 is the end record. It is tested before the size, so an end record with an odd
      // size is not counted as skipped.
      if (fn == 0) break;
      if (words < 3 || words > (bytes_.size() - pos) / 2) {
        ++skipped;
        break;
      }
      // A placeable file's own window records stand; the frame only fits them to r.
      const Rd params(bytes_.data() + pos + 6, size_t(words) * 2 - 6);
      bool played = false;
      try {
        played = PlayWmfRecord(p, fn, params);
      } catch (const Exception&) {
        played = false;  // text in a code page this system cannot convert
      }
      if (!played && fn != 0x0626) ++skipped;  // escapes carry nothing to draw
      // words covers the 6 bytes of size and function as well. A record of 5 words moves pos by 10
      // bytes and hands 4 bytes of parameters to its handler.
      pos += size_t(words) * 2;
    }
    p.skipped = skipped;
  }
  // Going back to the numbered level also closes the levels that the file left open, so the DC
  // returns to the caller as it came.
  RestoreDC(dc, base);
  return p.skipped;
}

}  // namespace win
