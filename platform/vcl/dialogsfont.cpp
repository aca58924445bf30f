// TColorDialog and TFontDialog: modal windows of our own, driven by the
// keyboard as well as the mouse.
//
//   Colour                              Font
//   +-----------------------------+     +--------------------------------------+
//   | Basic colours:              |     | Font:               Size:            |
//   | [][][][][][][][]            |     | [DejaVu Sans      ] [10 ]            |
//   | [][][][][][][][]            |     | +faces-----------+  Style            |
//   | Red: [255] Green: [0]       |     | | DejaVu Sans     | [x] Bold          |
//   | Blue: [0]      [sample]     |     | +-----------------+  ...               |
//   |             [ OK ][Cancel]  |     | Colour: [  ] [Choose...]  Sample      |
//   +-----------------------------+     +--------------------------------------+
#include <algorithm>

#include "platform/classes/resstrings.h"
#include "platform/rtl/sysutils.h"
#include "platform/vcl/dialogs.h"
#include "platform/vcl/dialogsbuild.h"
#include "platform/vcl/extctrls.h"
#include "platform/vcl/stdctrls.h"

// Runs the colour and font pickers. Both Execute methods build a form on the stack, fill it from
// the current value, run it through RunDialog and store a result only after OK. The edits and
// check boxes hold the pending choice: swatches and the font list just write text into edits,
// whose change handlers update the sample. The font dialog opens the colour dialog from its
// button. Handlers refer to Execute's locals, which stay alive throughout the modal run.
DX_PLATFORM_RESOURCESTRING(SFontDialogTitle, 0);
DX_PLATFORM_RESOURCESTRING(SFontNameLabel, 0);
DX_PLATFORM_RESOURCESTRING(SFontSizeLabel, 0);
DX_PLATFORM_RESOURCESTRING(SFontStyleLabel, 0);
DX_PLATFORM_RESOURCESTRING(SFontBold, 0);
DX_PLATFORM_RESOURCESTRING(SFontItalic, 0);
DX_PLATFORM_RESOURCESTRING(SFontUnderline, 0);
DX_PLATFORM_RESOURCESTRING(SFontStrikeOut, 0);
DX_PLATFORM_RESOURCESTRING(SFontColorLabel, 0);
DX_PLATFORM_RESOURCESTRING(SFontColorButton, 0);
DX_PLATFORM_RESOURCESTRING(SFontSampleLabel, 0);
DX_PLATFORM_RESOURCESTRING(SColorDialogTitle, 0);
DX_PLATFORM_RESOURCESTRING(SColorBasicLabel, 0);
DX_PLATFORM_RESOURCESTRING(SColorRedLabel, 0);
DX_PLATFORM_RESOURCESTRING(SColorGreenLabel, 0);
DX_PLATFORM_RESOURCESTRING(SColorBlueLabel, 0);

namespace {

// A dialog form with helpers to place named controls and the OK and Cancel buttons.
class TPickerForm : public TForm {
public:
  // The client size must be right from the start, since Buttons places its buttons from it.
  TPickerForm(const std::string& caption, int32_t w, int32_t h) : TForm(nullptr) {
    SetBorderStyle(bsDialog);
    SetBorderIcons({biSystemMenu});
    if (Screen) Font()->Assign(Screen->MessageFont());
    SetClientSize(w, h);
    SetPosition(poScreenCenter);
    SetCaption(caption);
  }

  template <class T>
  T* Make(const char* name, int32_t x, int32_t y, int32_t w, int32_t h) {
    return MakeDialogControl<T>(this, name, x, y, w, h);
  }

  // The width of 0 is a placeholder, as a label sizes itself to its caption. A control passed as
  // focus must exist already, so callers create it before its label.
  TLabel* Label(const char* name, const std::string& caption, int32_t x, int32_t y, TWinControl* focus) {
    auto* l = Make<TLabel>(name, x, y, 0, 17);
    l->SetCaption(caption);
    if (focus) l->SetFocusControl(focus);
    return l;
  }

  // Places both buttons against the bottom right corner: in a form 300 wide, OK starts at 128 and
  // Cancel at 214, ending 8 short of the edge. Their modal results close the form without a click
  // handler.
  void Buttons() {
    const int32_t W = ClientWidth(), H = ClientHeight();
    auto* ok = Make<TButton>("OK", W - 172, H - 33, 78, 25);
    ok->SetCaption(LoadResString(SMsgDlgOK));
    ok->SetDefault(true);
    ok->SetModalResult(mrOk);
    auto* cancel = Make<TButton>("Cancel", W - 86, H - 33, 78, 25);
    cancel->SetCaption(LoadResString(SMsgDlgCancel));
    cancel->SetCancel(true);
    cancel->SetModalResult(mrCancel);
  }
};

// Runs a dialog's form modally; shown runs once it is on the screen, before the user acts.
TModalResult RunDialog(TCustomForm*& slot, TForm& form, const std::function<void()>& shown) {
  // The slot points at the form only while it runs. It is cleared on the normal and the throwing
  // path, because the form is a local of the caller and soon gone.
  slot = &form;
  bool once = false;
  form.OnActivate = [&](TObject*) {
    // The form is activated again when a nested dialog closes, and shown must not run a second
    // time.
    if (once) return;
    once = true;
    if (shown) shown();
  };
  TModalResult result = mrCancel;
  try {
    result = form.ShowModal();
  } catch (...) {
    slot = nullptr;
    throw;
  }
  slot = nullptr;
  return result;
}

// Numbers out of range are clamped, so "300" gives 255 and "-5" gives 0, while text that is no
// number, blank included, gives the fallback.
int32_t ParseByte(const std::string& text, int32_t fallback) {
  int32_t v = 0;
  if (!TryStrToInt(Trim(text), v)) return fallback;
  return std::clamp(v, 0, 255);
}

// The sixteen colours of the classic palette.
constexpr TColor kBasic[16] = {clBlack, clMaroon, clGreen, clOlive, clNavy,   clPurple, clTeal, clGray,
                               clSilver, clRed,   clLime,  clYellow, clBlue, clFuchsia, clAqua, clWhite};

}  // namespace

// ---------------------------------------------------------------- TColorDialog
bool TColorDialog::Execute() {
  TPickerForm form(LoadResString(SColorDialogTitle), 300, 236);
  // ColorToRGB turns a system colour into its actual value. Red is in the low byte, then green,
  // then blue: red 255, green 128 and blue 0 make 0x0080FF.
  const uint32_t start = uint32_t(ColorToRGB(color_)) & 0xFFFFFFu;
  form.Label("BasicLabel", LoadResString(SColorBasicLabel), 8, 8, nullptr);
  auto* sample = form.Make<TPanel>("Sample", 212, 100, 80, 50);
  sample->SetBevelOuter(bvLowered);
  sample->SetParentBackground(false);
  TEdit* edits[3] = {};
  // Reads all three edits, so it must not run until the loop below has filled the array. A box
  // that can't be read counts as 0 in the sample.
  auto show = [&]() {
    const int32_t r = ParseByte(edits[0]->Text(), 0), g = ParseByte(edits[1]->Text(), 0),
                  b = ParseByte(edits[2]->Text(), 0);
    sample->SetColor(TColor(r | g << 8 | b << 16));
  };
  const char* names[3] = {"Red", "Green", "Blue"};
  const TPlatformText* captions[3] = {&platformtext::SColorRedLabel, &platformtext::SColorGreenLabel,
                                      &platformtext::SColorBlueLabel};
  for (int i = 0; i < 3; ++i) {
    edits[i] = form.Make<TEdit>(names[i], 80, 100 + 28 * i, 60, 21);
    // Shifting by 8 * i picks one component: for 0x0080FF, i = 1 gives 128.
    edits[i]->SetText(IntToStr(int32_t(start >> (8 * i)) & 0xFF));
    form.Label((std::string(names[i]) + "Label").c_str(), PlatformText(*captions[i]), 8, 102 + 28 * i, edits[i]);
  }
  // Attached after the loop, because a change in one box makes show read the other two as well.
  for (TEdit* e : edits) e->OnChange = [&](TObject*) { show(); };
  for (int i = 0; i < 16; ++i) {
    // Two rows of eight: cell 10 is in column 2 of row 1, at x = 80 and y = 60.
    auto* cell = form.Make<TPanel>(("Basic" + IntToStr(i)).c_str(), 8 + 36 * (i % 8), 28 + 32 * (i / 8), 32, 28);
    cell->SetParentBackground(false);
    cell->SetBevelOuter(bvLowered);
    cell->SetColor(kBasic[i]);
    const uint32_t rgb = uint32_t(ColorToRGB(kBasic[i]));
    // The edit pointers and the colour are captured by value, since rgb is gone when its loop pass
    // ends.
    cell->OnClick = [edits, rgb](TObject*) {
      for (int k = 0; k < 3; ++k) edits[k]->SetText(IntToStr(int32_t(rgb >> (8 * k)) & 0xFF));
    };
  }
  form.Buttons();
  // Paints the sample for the starting colour, as the handlers weren't attached when the boxes
  // were filled.
  show();
  form.SetActiveControl(edits[0]);
  edits[0]->SelectAll();
  const TModalResult result = RunDialog(form_, form, [this] { DoShow(); });
  // Runs after OK and Cancel alike, and before color_ changes.
  DoClose();
  if (result != mrOk) return false;
  // A box that can't be read keeps its starting component here, unlike in the sample. The result
  // is plain RGB, so accepting a system colour unchanged still stores its resolved value.
  color_ = TColor(ParseByte(edits[0]->Text(), int32_t(start & 0xFF)) |
                  ParseByte(edits[1]->Text(), int32_t(start >> 8 & 0xFF)) << 8 |
                  ParseByte(edits[2]->Text(), int32_t(start >> 16 & 0xFF)) << 16);
  return true;
}

// ---------------------------------------------------------------- TFontDialog
TFontDialog::TFontDialog(TComponent* AOwner) : TCommonDialog(AOwner), font_(std::make_unique<TFont>()) {}

TFontDialog::~TFontDialog() = default;

bool TFontDialog::Execute() {
  TPickerForm form(LoadResString(SFontDialogTitle), 420, 300);
  auto* name = form.Make<TEdit>("FontName", 8, 28, 200, 21);
  form.Label("FontNameLabel", LoadResString(SFontNameLabel), 8, 8, name);
  name->SetText(font_->Name());
  auto* list = form.Make<TListBox>("FontList", 8, 52, 200, 150);
  if (Screen) list->Items()->Assign(Screen->Fonts());
  // A face that isn't installed gives -1, so no row is selected, though its name stays in the
  // edit.
  list->SetItemIndex(list->Items()->IndexOf(font_->Name()));
  auto* size = form.Make<TEdit>("FontSize", 220, 28, 60, 21);
  form.Label("FontSizeLabel", LoadResString(SFontSizeLabel), 220, 8, size);
  // Kept to tell later whether the user changed the size.
  const std::string shownSize = IntToStr(font_->Size());
  size->SetText(shownSize);

  form.Label("StyleLabel", LoadResString(SFontStyleLabel), 300, 8, nullptr);
  const char* styleNames[4] = {"Bold", "Italic", "Underline", "StrikeOut"};
  const TResStringRec* styleCaptions[4] = {&SFontBold, &SFontItalic, &SFontUnderline, &SFontStrikeOut};
  TCheckBox* styles[4] = {};
  for (int i = 0; i < 4; ++i) {
    styles[i] = form.Make<TCheckBox>(styleNames[i], 300, 28 + 24 * i, 112, 21);
    styles[i]->SetCaption(LoadResString(*styleCaptions[i]));
    // The index is cast to TFontStyle, so the name and caption arrays must follow that enum's
    // order.
    styles[i]->SetChecked(font_->Style().Contains(TFontStyle(i)));
  }

  // Holds the pending colour until OK. It isn't resolved to RGB, so a system colour survives if
  // the user leaves it alone.
  TColor color = font_->Color();
  auto* colorSample = form.Make<TPanel>("ColorSample", 80, 212, 40, 25);
  colorSample->SetParentBackground(false);
  colorSample->SetBevelOuter(bvLowered);
  colorSample->SetColor(color);
  auto* colorButton = form.Make<TButton>("ColorButton", 128, 212, 80, 25);
  colorButton->SetCaption(LoadResString(SFontColorButton));
  form.Label("ColorLabel", LoadResString(SFontColorLabel), 8, 216, colorButton);

  auto* sampleLabel = form.Label("SampleLabel", LoadResString(SFontSampleLabel), 220, 130, nullptr);
  (void)sampleLabel;
  auto* sample = form.Make<TLabel>("Sample", 220, 150, 190, 80);
  sample->SetAutoSize(false);
  sample->SetCaption("AaBbYyZz");

  // Starts from the current font and lays the controls' values over it. The preview and the final
  // result both come from here, so they agree. A blank name keeps the old face.
  auto chosen = [&](TFont& f) {
    f.Assign(font_.get());
    const std::string typed = Trim(name->Text());
    const int32_t i = list->Items()->IndexOf(typed);  // the installed spelling of a typed name
    if (!typed.empty()) f.SetName(i >= 0 ? list->Items()->Strings(i) : typed);
    int32_t points = 0;
    // The size is set only if its text changed and is a positive number. Blank text, "abc" or "0"
    // keeps the current size, and 5000 is cut to 1638.
    if (Trim(size->Text()) != shownSize && TryStrToInt(Trim(size->Text()), points) && points > 0)
      f.SetSize(std::min(points, 1638));
    TFontStyles s;
    for (int k = 0; k < 4; ++k)
      if (styles[k]->Checked()) s.Include(TFontStyle(k));
    f.SetStyle(s);
    f.SetColor(color);
  };
  auto preview = [&](TObject*) {
    TFont f;
    chosen(f);
    sample->Font()->Assign(&f);
  };
  name->OnChange = [&](TObject* s) {
    const int32_t i = list->Items()->IndexOf(Trim(name->Text()));
    // Typing an installed name selects its row; a name not in the list leaves the selection where
    // it was.
    if (i >= 0 && i != list->ItemIndex()) list->SetItemIndex(i);
    preview(s);
  };
  list->OnClick = [&](TObject*) {
    // No preview call is needed, because the new text reaches the preview through the edit's
    // OnChange.
    if (list->ItemIndex() >= 0) name->SetText(list->Items()->Strings(list->ItemIndex()));
  };
  size->OnChange = preview;
  for (TCheckBox* c : styles) c->OnClick = preview;
  colorButton->OnClick = [&](TObject* s) {
    TColorDialog dlg(nullptr);
    dlg.SetColor(color);
    // Cancelling the nested dialog leaves the pending colour and the sample untouched.
    if (!dlg.Execute()) return;
    color = dlg.Color();
    colorSample->SetColor(color);
    preview(s);
  };
  preview(nullptr);
  form.Buttons();
  form.SetActiveControl(name);
  name->SelectAll();
  const TModalResult result = RunDialog(form_, form, [this] { DoShow(); });
  DoClose();
  if (result != mrOk) return false;
  // The result is built in a separate font, because chosen reads font_ as its base, and is
  // assigned once complete. On Cancel font_ is never written.
  TFont f;
  chosen(f);
  font_->Assign(&f);
  return true;
}
