// The in-place editors of the vector text objects: TIETextControl edits and
// draws multi-line text whose characters each carry a format record (font,
// height, style, colours, paragraph alignment); TIEEdit is the single-line
// edit of plain text objects. The vector view also uses a windowless
// TIETextControl to lay out and draw memo objects (PaintTo).
//
// Characters are 8-bit in the system code page (Windows-1252), because the
// vector objects store and share the buffers that way; they are converted to
// and from UTF-8 only where they meet the keyboard, the clipboard's Unicode
// side and the font engine. Line breaks inside the text are the byte 10.
//
// Coordinates: CharX/CharY and the caret are client pixels of the control
// (PaintTo's x and y not included), at the control's zoom.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/vcl/controls.h"
#include "platform/vcl/graphics.h"
#include "platform/vcl/stdctrls.h"

class TIECanvas;

// One character format, 280 bytes, laid out as it is kept in memory and on
// the clipboard:
//   0 UseCount int32 | 4 FontName (length byte, up to 255 bytes) | 260 FontHeight int32
//   264 FontStyle (bit 0 bold, 1 italic, 2 underline, 3 strike-out) | 265..267 unused
//   268 FontColor | 272 BackColor | 276 BrushStyle | 277 Align (0 left, 1 right,
//   2 centre, 3 justify) | 278..279 unused
// Integers are little-endian. Two records are equal when their bytes from 4 on
// are equal (the use count does not count).
class TIETextFormat {
public:
  static constexpr size_t kSize = 280;
  TIETextFormat() { bytes_.fill(0); }

  int32_t UseCount() const { return GetI32(0); }
  void SetUseCount(int32_t v) { SetI32(0, v); }
  std::string FontName() const;  // code-page bytes
  // Cut to 255 bytes; the rest of the field is zeroed so equal names compare equal.
  void SetFontName(const std::string& name);
  int32_t FontHeight() const { return GetI32(260); }
  void SetFontHeight(int32_t v) { SetI32(260, v); }
  uint8_t FontStyle() const { return bytes_[264]; }
  void SetFontStyle(uint8_t v) { bytes_[264] = v; }
  TColor FontColor() const { return TColor(GetI32(268)); }
  void SetFontColor(TColor v) { SetI32(268, int32_t(v)); }
  TColor BackColor() const { return TColor(GetI32(272)); }
  void SetBackColor(TColor v) { SetI32(272, int32_t(v)); }
  TBrushStyle BrushStyle() const { return TBrushStyle(bytes_[276]); }
  void SetBrushStyle(TBrushStyle v) { bytes_[276] = uint8_t(v); }
  uint8_t Align() const { return bytes_[277]; }
  void SetAlign(uint8_t v) { bytes_[277] = v; }

  TFontStyles Styles() const;
  void SetStyles(TFontStyles s);

  // Equal from byte 4 on.
  bool SameFormat(const TIETextFormat& other) const;
  const std::array<uint8_t, kSize>& Bytes() const { return bytes_; }
  static TIETextFormat FromBytes(const uint8_t* p);

private:
  int32_t GetI32(size_t at) const;
  void SetI32(size_t at, int32_t v);
  std::array<uint8_t, kSize> bytes_;
};

// The buffers a memo object owns and lends to the control while it is edited.
struct TIETextBuffers {
  std::string Text;                     // code-page bytes; a zero byte ends the text
  std::vector<int32_t> CharFormats;     // per character, an index into Formats
  std::vector<TIETextFormat> Formats;   // with the number of characters using each
};

class TIETextControl : public TCustomControl {
  DX_COMPONENT_CLASS(TIETextControl, TCustomControl)
public:
  explicit TIETextControl(TComponent* AOwner);
  ~TIETextControl() override;

  // ---- the buffers
  // Hands the owner's buffers in (call InitFromText next) and gives them back.
  // A text the 32-bit per-character arrays cannot count is refused
  // (EArgumentOutOfRangeException) and left with the caller.
  void SetBuffers(TIETextBuffers&& buffers);
  TIETextBuffers TakeBuffers();
  const std::string& TextBuffer() const { return text_; }
  int32_t TextLength() const { return int32_t(text_.size()); }
  const std::vector<int32_t>& CharFormats() const { return charFormats_; }
  const std::vector<TIETextFormat>& Formats() const { return formats_; }
  // The record a character is drawn with: an index outside the list counts as 0.
  const TIETextFormat& FormatOf(int32_t index) const;
  TIETextFormat& CurrentFormat() { return currentFormat_; }

  // Caret and selection reset, the text cut at its zero byte, missing
  // buffers made (one record from Font, TextBrush and Alignment when there
  // is text), the layout caches cleared.
  void InitFromText();
  // Drops every record no character uses and renumbers the indexes above it.
  void RemoveEmptyFormats();

  // ---- editing state
  int32_t CaretIndex() const { return caretIndex_; }
  void SetCaretIndex(int32_t v);
  int32_t SelStart() const { return selStart_; }
  int32_t SelEnd() const { return selEnd_; }
  void SetSelection(int32_t start, int32_t end);
  bool InsertMode() const { return insertMode_; }
  int32_t CaretX() const { return caretX_; }
  int32_t CaretY() const { return caretY_; }
  int32_t CaretHeight() const { return caretHeight_; }
  // Layout caches, one entry per character plus one for the end of the text.
  int32_t CharX(int32_t i) const { return charX_.at(size_t(i)); }
  int32_t CharY(int32_t i) const { return charY_.at(size_t(i)); }
  int32_t CharWidth(int32_t i) const { return charWidths_.at(size_t(i)); }
  int32_t CharHeight(int32_t i) const { return charHeights_.at(size_t(i)); }

  // ---- appearance
  uint8_t Alignment() const { return alignment_; }
  void SetAlignment(uint8_t v) { alignment_ = v; }
  double Zoom() const { return zoom_; }
  void SetZoom(double v) { zoom_ = v > 0 ? v : 1.0; }
  TFont* Font() { return font_.get(); }
  TBrush* TextBrush() { return textBrush_.get(); }
  TPen* BorderPen() { return borderPen_.get(); }
  TBrush* BoxBrush() { return boxBrush_.get(); }
  bool KeepCanvasColors() const { return keepCanvasColors_; }
  void SetKeepCanvasColors(bool v) { keepCanvasColors_ = v; }
  bool FixedFont() const { return fixedFont_; }
  void SetFixedFont(bool v);
  bool AutoHeight() const { return autoHeight_; }
  void SetAutoHeight(bool v) { autoHeight_ = v; }
  int32_t LineSpacing() const { return lineSpacing_; }
  void SetLineSpacing(int32_t v) { lineSpacing_ = v; }
  int32_t FixedLineHeight() const { return fixedLineHeight_; }
  void SetFixedLineHeight(int32_t v) { fixedLineHeight_ = v; }
  double MarginLeft = 0, MarginTop = 0, MarginRight = 0, MarginBottom = 0;  // percent of the box
  // What lies under the control (not owned); copied as the background when BoxBrush is not solid.
  TBitmap* BackgroundBitmap = nullptr;
  bool CollectText = false;
  const std::string& CollectedText() const { return collected_; }
  TNotifyEvent OnCaretMove;

  // Lays out and draws the text in the box (x, y, width, height) at zoom 1
  // coordinates; nothing for a width or height of 1 or less.
  void PaintTo(TIECanvas& canvas, int32_t x, int32_t y, int32_t width, int32_t height);

  // Clears the layout caches and invalidates (not the framework's UpdateWindow).
  void Update() override;
  // The work bitmap the control draws through.
  TBitmap* WorkBitmap() { return work_.get(); }

  // The keyboard's and the clipboard's entry points, public so a view can forward them.
  void KeyDown(win::WORD& Key, TShiftState Shift) override;
  void KeyPress(char16_t& Key) override;

protected:
  void CreateParams(TCreateParams& Params) override;
  void Paint() override;
  void Dispatch(TMessage& m) override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;
  void MouseMove(TShiftState Shift, int32_t X, int32_t Y) override;

private:
  struct TLine;
  // editing (ietextc.cpp)
  bool InsertChar(uint8_t c);
  void DeleteChar(int32_t i);
  void DeleteSelection();
  void ClearCaches(int32_t from);
  void ResizeCaches();
  int32_t FindOrAddFormat(const TIETextFormat& f);
  void AssignFormat(int32_t i, const TIETextFormat& f);
  void ChangeSelectionFormat(const std::function<void(TIETextFormat&)>& change);
  void ToggleStyle(uint8_t bit);
  void SetParagraphAlign(uint8_t align);
  void ExtendSelection(int32_t oldIndex, int32_t newIndex);
  void MoveCaret(win::WORD key, TShiftState shift);
  int32_t IndexFromPoint(int32_t x, int32_t y) const;
  int32_t NearestOnLine(int32_t lineTop, int32_t x) const;
  void FormatFromCaret();
  void SelectWord();
  void CopyToClipboard();
  void PasteFromClipboard();
  void FontDialog();
  void ColorDialog();
  TIETextFormat FormatFromDefaults() const;
  // painting (ietextcpaint.cpp)
  void DrawBackground();
  void ApplyFormat(TIECanvas& canvas, int32_t i, bool selected, double scale);
  void MeasureChar(TIECanvas& canvas, int32_t i);
  void UpdateCaretWindow();

  std::string text_;
  std::vector<int32_t> charFormats_;
  std::vector<TIETextFormat> formats_;
  TIETextFormat currentFormat_;
  std::vector<uint16_t> charHeights_, charWidths_;
  std::vector<uint8_t> charLeading_, charDescent_;
  std::vector<int32_t> charX_, charY_;
  int32_t caretIndex_ = 0, caretX_ = 0, caretY_ = 0, caretHeight_ = 0;
  int32_t selStart_ = 0, selEnd_ = 0;
  TPoint anchor_{0, 0};
  bool insertMode_ = true;
  uint8_t alignment_ = 0;
  double zoom_ = 1.0;
  std::unique_ptr<TFont> font_;
  std::unique_ptr<TBrush> textBrush_;
  std::unique_ptr<TPen> borderPen_;
  std::unique_ptr<TBrush> boxBrush_;
  bool keepCanvasColors_ = false, fixedFont_ = false, autoHeight_ = false;
  int32_t lineSpacing_ = 0, fixedLineHeight_ = 0;
  std::string collected_;
  std::unique_ptr<TBitmap> work_;
  bool caretMade_ = false;
};

// The single-line edit of plain text objects: claims the navigation keys
// and Tab from the form's dialog handling, and swallows the Tab character.
class TIEEdit : public TEdit {
  DX_COMPONENT_CLASS(TIEEdit, TEdit)
public:
  explicit TIEEdit(TComponent* AOwner) : TEdit(AOwner) {}

protected:
  void Dispatch(TMessage& m) override;
  void KeyPress(char16_t& Key) override;
};

// Library-init routine of the unit: registers the clipboard format "VOVIDER TEXTMEMO".
void IETextControlInitialize();
// Library-fini routine: nothing to undo.
void IETextControlFinalize();
// Binds the two routines to the unit's slot of the library start-up.
void IETextControlBindLibrary();
// The number registered at start-up (0 before).
uint32_t IETextControlClipboardFormat();

// The paste's check of a "VOVIDER TEXTMEMO" block: n characters up to the
// first zero byte, that byte, then n records. Returns the characters and
// their records, or false (nothing to paste) for a block that does not hold them.
bool IEParseTextMemoBlock(const uint8_t* data, size_t size, std::string& chars, std::vector<TIETextFormat>& formats);
