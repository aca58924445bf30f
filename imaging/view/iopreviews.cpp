/*
 * Runs the modal dialog in which a user tunes how an image is encoded, compares the result with
 * the source and reads its size. Settings go round a loop: ReadParams copies the caller's record
 * into work_, ShowWork puts work_ into the controls, the change handlers bring edits back to
 * work_, and WriteParams stores the active sheet's part on OK or Apply. MakePreview encodes the
 * source view with work_ and then refreshes the result view. live_ tells a user's edit from a
 * control set by code, and activated_ holds previews back until FormActivate is done. The opener
 * must set Params, Simplified and the pages before showing the form, because activation reads
 * them.
 */
#include "imaging/view/iopreviews.h"

#include <cmath>
#include <memory>
#include <mutex>

#include "imaging/core/iedrawing.h"
#include "imaging/core/ieglobals.h"
#include "imaging/core/iepaldlg.h"
#include "imaging/core/iestreams.h"
#include "imaging/core/ietext.h"
#include "imaging/io/ieformatrow.h"
#include "imaging/io/ieregistry.h"
#include "imaging/io/ioparams.h"
#include "imaging/io/vovideriocomp.h"
#include "imaging/processing/voviderproccomp.h"
#include "imaging/view/iopreviewsform.inc.h"
#include "imaging/view/voviderview.h"
#include "platform/classes/formres.h"
#include "platform/classes/streams.h"
#include "platform/classes/typinfo.h"
#include "platform/rtl/sysutils.h"
#include "platform/vcl/comctrls.h"
#include "platform/vcl/dialogs.h"
#include "platform/vcl/extctrls.h"
#include "platform/vcl/stdctrls.h"
#include "platform/vcl/timers.h"

namespace {

// The text of an edit as an integer, or the fallback when it is none.
int32_t EditInt(TEdit* e, int32_t fallback) {
  // Blanks around the number are dropped, so " 42 " gives 42, while an empty or half-typed edit
  // gives the fallback.
  int32_t v = 0;
  return TryStrToInt(Trim(e->Text()), v) ? v : fallback;
}

// TColor keeps red in its lowest byte: r 0x12, g 0x34, b 0x56 become 0x563412.
TColor ColorOfRGB(TRGB c) { return TColor(uint32_t(c.r) | uint32_t(c.g) << 8 | uint32_t(c.b) << 16); }
// ColorToRGB first turns a system colour such as clBtnFace into real channel values. The braces
// take blue first, so 0x563412 gives back 0x56, 0x34, 0x12 in that order.
TRGB RGBOfColor(TColor color) {
  const uint32_t v = uint32_t(ColorToRGB(color));
  return TRGB{uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)};
}

// Screen restores its cursor on every path out of a preview.
struct TCursorScope {
  // The cursor found on entry, which need not be the default one, so scopes inside one another
  // unwind correctly.
  TCursor saved;
  TCursorScope() : saved(Screen->Cursor()) { Screen->SetCursor(crHourGlass); }
  ~TCursorScope() { Screen->SetCursor(saved); }
};

// How many colours (bits, samples) give; above 2^24 counts as "many".
int64_t ColourCount(int32_t bits, int32_t samples) {
  // A depth outside 0 to 30 is taken as 2^30, which keeps the shift defined and already counts as
  // many.
  const int64_t perSample = bits >= 0 && bits < 31 ? (int64_t(1) << bits) : (int64_t(1) << 30);
  int64_t n = 1;
  // n is at most 2^24 before each multiplication and the factor at most 2^30, so the product stays
  // within 2^54. 8 bits and 3 samples run through 256 and 65536 to 16777216; no samples give 1.
  for (int32_t i = 0; i < samples && n <= (int64_t(1) << 24); ++i) n *= perSample;
  return n;
}

}  // namespace

// Building the first form is enough to register the classes; later forms pass through without
// repeating it.
TfIOPreviews::TfIOPreviews(TComponent* AOwner) : TForm(AOwner) { RegisterClasses(); }

TfIOPreviews::~TfIOPreviews() = default;

void TfIOPreviews::RegisterClasses() {
  // call_once runs the registration a single time per process, and a second thread arriving
  // meanwhile waits until it is complete.
  static std::once_flag once;
  std::call_once(once, [] {
    RegisterStdCtrlsClasses();
    RegisterExtCtrlsClasses();
    RegisterComCtrlsClasses();
    RegisterDialogsClasses();
    RegisterTimerClasses();
    RegisterClass(TVovidErView::StaticClass());
    using F = TfIOPreviews;
    // Handlers and controls are tied to names held as strings, which the compiler can't check
    // against the form description. A member renamed on one side has to be renamed on the other as
    // well.
    auto p = Published<F>();
    p.Method("FormCreate", &F::FormCreate)
        .Method("FormActivate", &F::FormActivate)
        .Method("FormResize", &F::FormResize)
        .Method("FormDestroy", &F::FormDestroy)
        .Method("PageControl1Changing", &F::PageControl1Changing)
        .Method("PageControl1Change", &F::PageControl1Change)
        .Method("Edit22Change", &F::Edit22Change)
        .Method("Edit16Change", &F::Edit16Change)
        .Method("JPEGChange", &F::JPEGChange)
        .Method("JPEG2Change", &F::JPEG2Change)
        .Method("Edit15Change", &F::Edit15Change)
        .Method("J2000Change", &F::J2000Change)
        .Method("TIFFPhotometricChange", &F::TIFFPhotometricChange)
        .Method("TIFFColorsChange", &F::TIFFColorsChange)
        .Method("TIFFChange", &F::TIFFChange)
        .Method("TIFF2CompressionChange", &F::TIFF2CompressionChange)
        .Method("TIFF2ColorsChange", &F::TIFF2ColorsChange)
        .Method("GIFChange", &F::GIFChange)
        .Method("GIF2Change", &F::GIF2Change)
        .Method("BMPChange", &F::BMPChange)
        .Method("PCXChange", &F::PCXChange)
        .Method("PNGChange", &F::PNGChange)
        .Method("TGAChange", &F::TGAChange)
        .Method("ColorPanelClick", &F::ColorPanelClick)
        .Method("chkLockPreviewClick", &F::chkLockPreviewClick)
        .Method("btnPreviewClick", &F::btnPreviewClick)
        .Method("Button1Click", &F::Button1Click)
        .Method("btnApplyClick", &F::btnApplyClick)
        .Method("tmrApplyActTimer", &F::tmrApplyActTimer);
    // Some labels, lblTranspColor among them, have no field here and are looked up with
    // FindComponent where they are needed.
    p.Field("Image1", &F::Image1).Field("Label1", &F::Label1).Field("Label2", &F::Label2);
    p.Field("VovidEr1", &F::VovidEr1).Field("VovidEr2", &F::VovidEr2).Field("pbrPreview", &F::pbrPreview);
    p.Field("PageControl1", &F::PageControl1);
    p.Field("TabSheetJPEG1", &F::TabSheetJPEG1).Field("TabSheetJPEG2", &F::TabSheetJPEG2);
    p.Field("TabSheetTIFF1", &F::TabSheetTIFF1).Field("TabSheetTIFF2", &F::TabSheetTIFF2);
    p.Field("TabSheetGIF1", &F::TabSheetGIF1).Field("TabSheetGIF2", &F::TabSheetGIF2);
    p.Field("TabSheetBMP1", &F::TabSheetBMP1).Field("TabSheetPCX1", &F::TabSheetPCX1);
    p.Field("TabSheetPNG1", &F::TabSheetPNG1).Field("TabSheetTGA1", &F::TabSheetTGA1);
    p.Field("TabSheetJ20001", &F::TabSheetJ20001);
    p.Field("Button1", &F::Button1).Field("Button2", &F::Button2).Field("btnPreview", &F::btnPreview);
    p.Field("btnApply", &F::btnApply).Field("chkLockPreview", &F::chkLockPreview);
    p.Field("ColorDialog1", &F::ColorDialog1).Field("tmrApplyAct", &F::tmrApplyAct);
    p.Field("Edit1", &F::Edit1).Field("Edit2", &F::Edit2).Field("Edit3", &F::Edit3).Field("Edit4", &F::Edit4);
    p.Field("Edit5", &F::Edit5).Field("Edit6", &F::Edit6).Field("Edit7", &F::Edit7).Field("Edit8", &F::Edit8);
    p.Field("Edit9", &F::Edit9).Field("Edit10", &F::Edit10).Field("Edit11", &F::Edit11).Field("Edit12", &F::Edit12);
    p.Field("Edit13", &F::Edit13).Field("Edit14", &F::Edit14).Field("Edit15", &F::Edit15).Field("Edit16", &F::Edit16);
    p.Field("Edit22", &F::Edit22).Field("Edit23", &F::Edit23);
    p.Field("ComboBox1", &F::ComboBox1).Field("ComboBox2", &F::ComboBox2).Field("ComboBox3", &F::ComboBox3);
    p.Field("ComboBox4", &F::ComboBox4).Field("ComboBox5", &F::ComboBox5).Field("ComboBox6", &F::ComboBox6);
    p.Field("ComboBox7", &F::ComboBox7).Field("ComboBox8", &F::ComboBox8).Field("ComboBox9", &F::ComboBox9);
    p.Field("ComboBox10", &F::ComboBox10).Field("ComboBox11", &F::ComboBox11).Field("ComboBox12", &F::ComboBox12);
    p.Field("ComboBox13", &F::ComboBox13).Field("ComboBox14", &F::ComboBox14).Field("ComboBox15", &F::ComboBox15);
    p.Field("ComboBox16", &F::ComboBox16).Field("ComboBox17", &F::ComboBox17).Field("ComboBox18", &F::ComboBox18);
    p.Field("CheckBox1", &F::CheckBox1).Field("CheckBox2", &F::CheckBox2).Field("CheckBox3", &F::CheckBox3);
    p.Field("CheckBox4", &F::CheckBox4).Field("CheckBox5", &F::CheckBox5).Field("CheckBox6", &F::CheckBox6);
    p.Field("TrackBar1", &F::TrackBar1).Field("TrackBar2", &F::TrackBar2).Field("TrackBar13", &F::TrackBar13);
    p.Field("UpDown1", &F::UpDown1).Field("UpDown2", &F::UpDown2).Field("UpDown11", &F::UpDown11);
    p.Field("Panel1", &F::Panel1).Field("Panel3", &F::Panel3).Field("Panel4", &F::Panel4).Field("Panel5", &F::Panel5);
    p.Field("GroupBox1", &F::GroupBox1).Field("GroupBox2", &F::GroupBox2).Field("GroupBox3", &F::GroupBox3);
    p.Field("GroupBox4", &F::GroupBox4);
    RegisterClass(F::StaticClass());
    RegisterFormResource("TfIOPreviews", kIOPreviewsDescription);
  });
}

// ------------------------------------------------------------------ pages

bool TfIOPreviews::SetPages(uint16_t pages) {
  // ppCurrent stays set after the format's own bits are added. The result is false just when
  // pages_ ends as ppCurrent alone, meaning the current format brought no sheet, and the opener
  // then skips the dialog. Params must be set before this call, or ppCurrent adds nothing.
  pages_ = pages;
  // The current format's pages: its row's, for the library's own formats.
  if ((pages & ppCurrent) && Params)
    if (const TIEFormatRow* row = IEFindFormatRow(Params->FileType)) pages_ |= row->PreviewPages;
  return pages_ != ppCurrent;
}

// Expects a single page bit. JPEG, TIFF and GIF have two layouts chosen by Simplified; the others
// use one sheet in both modes, which FormActivate trims. A value that matches no case gives null.
TTabSheet* TfIOPreviews::PageFor(uint16_t pageBit) const {
  switch (pageBit) {
    case ppJPEG: return Simplified ? TabSheetJPEG2 : TabSheetJPEG1;
    case ppTIFF: return Simplified ? TabSheetTIFF2 : TabSheetTIFF1;
    case ppGIF: return Simplified ? TabSheetGIF2 : TabSheetGIF1;
    case ppBMP: return TabSheetBMP1;
    case ppPCX: return TabSheetPCX1;
    case ppPNG: return TabSheetPNG1;
    case ppTGA: return TabSheetTGA1;
    case ppJ2000: return TabSheetJ20001;
    default: return nullptr;
  }
}

// MakePreview takes null as having nothing to do, and WriteParams then matches no sheet and writes
// nothing.
TTabSheet* TfIOPreviews::ActivePage() const { return PageControl1 ? PageControl1->ActivePage() : nullptr; }

// --------------------------------------------------------------- language

void TfIOPreviews::SetLanguage(TMsgLanguage language) {
  // How a message is dressed for its control: as it is, with a colon after it, or with a space on
  // each side for a group box's frame.
  enum Kind : uint8_t { plain, colon, group };
  struct Row {
    const char* name;
    uint8_t msg;
    Kind kind;
  };
  // Pairs a component's name with a message number. One message may serve several controls, as 58
  // does for the eight lblColors labels.
  static const Row rows[] = {
      {"Label1", 1, colon}, {"Label2", 2, colon}, {"Button1", 3, plain}, {"Button2", 4, plain},
      {"btnPreview", 0, plain}, {"chkLockPreview", 5, plain}, {"btnApply", 120, plain},
      {"lblQuality1", 38, colon}, {"lblQuality2", 38, colon}, {"lblDCT", 39, colon}, {"lblSmoothing", 40, colon},
      {"lblPhotometric1", 49, colon}, {"lblPhotometric2", 49, colon}, {"lblPhotometric3", 49, colon},
      {"CheckBox2", 42, plain}, {"CheckBox3", 46, plain},
      {"GroupBox1", 45, group}, {"GroupBox3", 45, group}, {"GroupBox4", 45, group},
      {"lblRate", 123, colon},
      {"lblCompression1", 47, colon}, {"Label56", 47, colon}, {"lblCompression2", 47, colon},
      {"lblCompression3", 47, colon}, {"lblCompression4", 47, colon}, {"CheckBox1", 47, colon},
      {"lblImageIndex1", 48, colon}, {"lblImageIndex2", 48, colon}, {"GroupBox2", 50, group},
      {"lblName1", 51, colon}, {"lblName2", 51, colon}, {"lblDescription1", 52, colon},
      {"lblDescription2", 52, colon}, {"lblPageName", 53, colon}, {"lblPageNumber", 54, colon},
      {"lblOf", 55, plain}, {"lblXPos1", 56, colon}, {"lblYPos1", 57, colon},
      {"lblColors1", 58, colon}, {"lblColors2", 58, colon}, {"lblColors3", 58, colon}, {"lblColors4", 58, colon},
      {"lblColors5", 58, colon}, {"lblColors6", 58, colon}, {"lblColors7", 58, colon}, {"lblColors8", 58, colon},
      {"CheckBox4", 59, colon}, {"lblTranspColor", 60, colon}, {"CheckBox5", 61, colon}, {"CheckBox6", 61, plain},
      {"lblBackground1", 62, colon}, {"lblBackground2", 62, colon}, {"lblBackground3", 62, colon},
      {"lblXPos2", 63, colon}, {"lblYPos2", 64, colon}, {"lblDelay", 65, colon}, {"lblFilter", 66, colon},
  };
  SetCaption(IEGetMessageText(37, language));
  for (const Row& r : rows) {
    // A name with no component, or with one that is not a control, is passed over, so the table
    // may list more than the form holds.
    auto* c = dynamic_cast<TControl*>(FindComponent(r.name));
    if (!c) continue;
    std::string text = IEGetMessageText(r.msg, language);
    if (r.kind == colon) text += ":";
    if (r.kind == group) text = " " + text + " ";
    c->SetCaption(text);
  }
  // These are the sheets' names without "TabSheet". The labels set here are headings, such as
  // lblOrigJPEG1; the sizes themselves stand in labels such as lblOrigValJPEG1, which ShowSize
  // fills.
  static const char* const sizePages[] = {"JPEG1", "JPEG2", "TIFF1", "TIFF2", "GIF1", "GIF2",
                                          "BMP1",  "PCX1",  "PNG1",  "TGA1",  "J20001"};
  for (const char* page : sizePages) {
    if (auto* l = dynamic_cast<TControl*>(FindComponent(std::string("lblOrig") + page)))
      l->SetCaption(IEGetMessageText(43, language) + ":");
    if (auto* l = dynamic_cast<TControl*>(FindComponent(std::string("lblComp") + page)))
      l->SetCaption(IEGetMessageText(44, language) + ":");
  }
  // The ampersand makes the first letter the caption's accelerator key. PickPaletteColour puts
  // this text on the palette dialog's cancel button.
  CancelText = "&" + IEGetMessageText(4, language);
}

// --------------------------------------------------------------- the form

void TfIOPreviews::FormCreate(TObject*) {
  // activated_ must be false from the start, since MakePreview relies on it to refuse work before
  // the form is ready. BilevelMethod and CancelText get values for a form used without the opener,
  // which sets its own.
  activated_ = false;
  BilevelMethod = 1;
  CancelText = "&Cancel";
  for (TTrackBar* t : {TrackBar1, TrackBar2, TrackBar13}) t->SetThumbLength(10);
  // These panels show a picked colour by their own background. If they took their parent's
  // background, a themed panel would paint that surface instead of the colour.
  for (TPanel* p : {Panel1, Panel3, Panel4, Panel5}) p->SetParentBackground(false);
  btnApply->SetEnabled(false);
  for (TVovidErView* v : {VovidEr1, VovidEr2}) {
    v->SetZoomFilter(IEPreviewZoomFilter);
    v->SetMouseInteract(IEMI(miZoom) | IEMI(miScroll));
  }
  // The source view leads: its zoom and scroll changes are carried to the result view, and nothing
  // here carries them back.
  VovidEr1->OnViewChange = [this](TObject* s, int32_t c) { VovidEr1ViewChange(s, c); };
  // Both views drive the same bar, the source while encoding and the result while decoding;
  // ViewProgress places each in its part.
  VovidEr1->SetOnProgress([this](TObject* s, int32_t per) { ViewProgress(s, per); });
  VovidEr2->SetOnProgress([this](TObject* s, int32_t per) { ViewProgress(s, per); });
}

// Does nothing, but RegisterClasses publishes it by name, so it has to exist.
void TfIOPreviews::FormDestroy(TObject*) {}

void TfIOPreviews::FormResize(TObject*) {
  // Other styles leave the backdrop as it is, and so does a form without Image1.
  if (!Image1 || (IEPreviewBackgroundStyle != 1 && IEPreviewBackgroundStyle != 2)) return;
  // The backdrop is drawn for the exact client size, so it has to be made again at each resize.
  TBitmap* bmp = Image1->Picture()->Bitmap();
  if (IEPreviewBackgroundStyle == 1)
    IEDrawGrayStripes(*bmp, ClientWidth(), ClientHeight());
  else
    IEDrawNoiseGradient(*bmp, ClientWidth(), ClientHeight());
  Image1->Invalidate();
}

// Prepares the form once, in an order the later steps rely on: choose the sheets, fill the TIFF
// lists, show the values, fit the source, and only then make a preview.
void TfIOPreviews::FormActivate(TObject*) {
  // The form is activated again whenever a nested dialog (palette, colour)
  // closes; setting it up again then would re-read the record and drop the
  // colour just picked with every other edit not yet applied.
  if (activated_) return;
  // Setting the box may raise its click handler. A preview asked for there goes no further,
  // because activated_ is still false.
  live_ = true;
  chkLockPreview->SetChecked(DefaultLockPreview);
  btnPreview->SetEnabled(!chkLockPreview->Checked());
  // From here on code fills the controls, so their handlers must ignore what happens until
  // PageControl1Change raises live_ again.
  live_ = false;

  PageControl1->SetVisible(false);
  for (int32_t i = 0; i < PageControl1->PageCount(); ++i) PageControl1->Pages(i)->SetTabVisible(false);
  // The record's format decides which sheet opens first. Without a record or a known format
  // formatPages is 0, and the first visible sheet is taken.
  const TIEFileFormatInfo* info = Params ? IEFileFormatFindById(Params->FileType) : nullptr;
  const uint16_t formatPages = info ? info->PreviewPages : 0;
  TTabSheet* active = nullptr;
  for (uint16_t bit : {ppJPEG, ppTIFF, ppGIF, ppBMP, ppPCX, ppPNG, ppTGA, ppJ2000}) {
    TTabSheet* page = PageFor(bit);
    // ppAll shows a sheet whatever its own bit says. If the format owns several visible sheets,
    // the last one in the list wins, because active is overwritten.
    const bool visible = (pages_ & ppAll) || (pages_ & bit);
    page->SetTabVisible(visible);
    if (visible && (formatPages & bit)) active = page;
  }
  if (!active)
    for (int32_t i = 0; i < PageControl1->PageCount() && !active; ++i)
      if (PageControl1->Pages(i)->TabVisible()) active = PageControl1->Pages(i);
  if (active) PageControl1->SetActivePage(active);

  if (Simplified) {
    const int32_t ppi = Screen->PixelsPerInch();
    // These sheets have no simplified twin, so their size labels are moved up to fit the lower
    // dialog: headings to 61, values to 77. Both are plain pixels, unlike the scaled position
    // below.
    for (const char* page : {"BMP1", "PCX1", "PNG1", "TGA1", "J20001"}) {
      for (const char* kind : {"lblOrig", "lblComp"}) {
        if (auto* l = dynamic_cast<TControl*>(FindComponent(std::string(kind) + page))) l->SetTop(61);
        if (auto* l = dynamic_cast<TControl*>(FindComponent(std::string(kind) + "Val" + page))) l->SetTop(77);
      }
    }
    // Scales with the screen: 96 pixels per inch give 310.
    chkLockPreview->SetTop(int32_t(std::lround(ppi * 3.2291666666666666667)));
    for (const char* name : {"lblBackground2", "Panel1", "GroupBox4", "lblBackground3", "Panel5", "lblName2",
                             "Edit13", "lblDescription2", "Edit14", "lblPhotometric3", "ComboBox15"})
      if (auto* c = dynamic_cast<TControl*>(FindComponent(name))) c->SetVisible(false);
  }

  // Must come before ShowWork, which selects entries of these lists by index.
  FillTIFFCompressions();

  for (TVovidErView* v : {VovidEr1, VovidEr2}) {
    v->SetChessboardStyle(12, bsSolid);
    v->SetBackground(clBtnFace);
    v->SetBackgroundStyle(iebsSolid);
  }

  PageControl1->SetVisible(true);
  ReadParams();
  ShowWork();
  // MakePreview copies the source's zoom to the result, so the source is fitted before the first
  // preview.
  VovidEr1->FitToClient();
  // Lets waiting paint messages through, so that the dialog appears before the encoding begins.
  Application->ProcessMessages();
  // Raises live_ and reads the record once more. With the lock checked it also asks for a preview,
  // which is refused while activated_ is false, so the first preview is made once, by the call
  // below, whether or not the lock is checked.
  PageControl1Change(this);
  activated_ = true;
  MakePreview();
}

void TfIOPreviews::FillTIFFCompressions() {
  // Pairs each list entry with the value the record stores. Index and value agree up to 4 and may
  // part after that: JPEG, value 7, stands at index 6 with LZW in the list and at 5 without it.
  // Use the two lookups below, not the index itself.
  tiffCompressions_ = {{"Uncompressed", 0}, {"CCITT1D", 1}, {"G3Fax1D", 2}, {"G3Fax2D", 3}, {"G4Fax", 4}};
  if (IEDefTIFFLZWCompress) tiffCompressions_.push_back({"LZW", 5});
  for (auto e : std::initializer_list<std::pair<const char*, uint8_t>>{{"JPEG", 7}, {"Packbits", 8}, {"ZIP", 9}})
    tiffCompressions_.push_back({e.first, e.second});
  // Both layouts get the same entries, so an index means the same in either box.
  for (TComboBox* c : {ComboBox2, ComboBox16}) {
    c->Items()->Clear();
    for (const auto& e : tiffCompressions_) c->Items()->Add(e.first);
  }
}

// Finds the entry for a stored compression; an unknown value shows as index 0, Uncompressed.
// Without LZW in the list, value 5 lands on Packbits at index 6, and the next TIFFChange then
// stores the 8 that is shown.
int32_t TfIOPreviews::TIFFCompressionIndex(uint8_t value) const {
  for (size_t i = 0; i < tiffCompressions_.size(); ++i)
    if (tiffCompressions_[i].second == value) return int32_t(i);
  // LZW without its encoder is shown as what a save would fall back to.
  if (value == 5)
    for (size_t i = 0; i < tiffCompressions_.size(); ++i)
      if (tiffCompressions_[i].second == 8) return int32_t(i);
  return 0;
}

// The way back from list to record. No selection, index -1, reads as 0, uncompressed.
uint8_t TfIOPreviews::TIFFCompressionValue(int32_t index) const {
  if (index < 0 || index >= int32_t(tiffCompressions_.size())) return 0;
  return tiffCompressions_[size_t(index)].second;
}

// ------------------------------------------------------------ working copy

void TfIOPreviews::ReadParams() {
  // Fills work_ for all sheets at once and overwrites edits not yet applied. BitsPerSample and
  // SamplesPerPixel are shared between formats, so rereading them gives a newly opened sheet the
  // record's depth and not the one left by the last sheet. Without a record work_ keeps its
  // values.
  if (!Params) return;
  const TIOParamsVals& p = *Params;
  TIOPreviewsWork& w = work_;
  w.JpegQuality = p.JpegQuality;
  w.JpegDCTMethod = p.JpegDCTMethod;
  w.JpegSmoothing = p.JpegSmoothing;
  w.JpegColorSpace = p.JpegColorSpace;
  w.JpegOptimizeHuffman = p.JpegOptimizeHuffman;
  w.JpegProgressive = p.JpegProgressive;
  w.TIFFCompression = p.TIFFCompression;
  w.TIFFImageIndex = p.TIFFImageIndex;
  w.TIFFPhotometric = p.TIFFPhotometric;
  w.BitsPerSample = p.BitsPerSample;
  w.SamplesPerPixel = p.SamplesPerPixel;
  w.TIFFDocumentName = p.TIFFDocumentName;
  w.TIFFImageDescription = p.TIFFImageDescription;
  w.TIFFPageName = p.TIFFPageName;
  w.TIFFPageNumber = p.TIFFPageNumber;
  w.TIFFPageCount = p.TIFFPageCount;
  w.TIFFXPos = p.TIFFXPos;
  w.TIFFYPos = p.TIFFYPos;
  w.GIFImageIndex = p.GIFImageIndex;
  w.GIFTransparent = p.GIFTransparent;
  w.GIFTranspColor = p.GIFTranspColor;
  w.GIFInterlaced = p.GIFInterlaced;
  w.GIFBackground = p.GIFBackground;
  w.GIFXPos = p.GIFXPos;
  w.GIFYPos = p.GIFYPos;
  w.GIFDelayTime = p.GIFDelayTime;
  w.BMPCompression = p.BMPCompression;
  w.PCXCompression = p.PCXCompression;
  w.PNGBackground = p.PNGBackground;
  w.PNGFilter = p.PNGFilter;
  w.PNGCompression = p.PNGCompression;
  w.PNGInterlaced = p.PNGInterlaced;
  w.TGABackground = p.TGABackground;
  w.TGACompressed = p.TGACompressed;
  w.TGAImageName = p.TGAImageName;
  w.TGADescription = p.TGADescription;
  w.J2000Rate = p.J2000Rate;
  w.J2000ColorSpace = p.J2000ColorSpace;
  // Notes whether the record has an LZW encoder, without copying the encoder.
  w.HasLZW = p.TIFFLZWCompress != nullptr;
}

// Fills the controls of every sheet, not just the one in view. live_ is lowered so that the change
// events raised here return at once, and its former value is put back at the end, because
// FormActivate calls this with live_ down and PageControl1Change with it up.
void TfIOPreviews::ShowWork() {
  const bool wasLive = live_;
  live_ = false;
  TIOPreviewsWork& w = work_;
  const int32_t bits = w.BitsPerSample, samples = w.SamplesPerPixel;
  // JPEG
  TrackBar13->SetPosition(w.JpegQuality);
  Edit22->SetText(IntToStr(w.JpegQuality));
  TrackBar2->SetPosition(w.JpegQuality);
  Edit16->SetText(IntToStr(w.JpegQuality));
  ComboBox1->SetItemIndex(w.JpegDCTMethod);
  Edit23->SetText(IntToStr(w.JpegSmoothing));
  ComboBox13->SetItemIndex(w.JpegColorSpace);
  CheckBox2->SetChecked(w.JpegOptimizeHuffman);
  CheckBox3->SetChecked(w.JpegProgressive);
  // TIFF (full)
  ComboBox2->SetItemIndex(TIFFCompressionIndex(w.TIFFCompression));
  Edit1->SetText(IntToStr(w.TIFFImageIndex));
  // The list has eight entries; a value beyond them selects nothing.
  ComboBox3->SetItemIndex(w.TIFFPhotometric < 8 ? w.TIFFPhotometric : -1);
  {
    // First guess, from the depth alone: one sample of 1, 2 to 4, 5 to 8 or 16 bits gives entry 0,
    // 1, 2 or 3, and three samples of 8 bits give 4. Other depths stay at -1, no selection.
    int32_t i = -1;
    if (samples == 1) {
      if (bits == 1) i = 0;
      else if (bits >= 2 && bits <= 4) i = 1;
      else if (bits >= 5 && bits <= 8) i = 2;
      else if (bits == 16) i = 3;
    } else if (samples == 3 && bits == 8) {
      i = 4;
    }
    // The photometric then corrects the guess. 5, 6 and 7 take the full colour entry, and a value
    // above 1 can't go with the 1-bit entry and moves it to 4. Photometric 3 with 4 bits keeps
    // entry 1.
    const uint8_t ph = w.TIFFPhotometric;
    if (ph == 5 || ph == 6 || ph == 7) i = 4;
    else if (ph > 1 && i == 0) i = 4;
    else if (ph <= 1) i = bits == 1 ? 0 : 2;
    ComboBox4->SetItemIndex(i);
  }
  Edit4->SetText(w.TIFFDocumentName);
  Edit5->SetText(w.TIFFImageDescription);
  Edit6->SetText(w.TIFFPageName);
  Edit7->SetText(IntToStr(w.TIFFPageNumber));
  Edit8->SetText(IntToStr(w.TIFFPageCount));
  Edit2->SetText(IntToStr(w.TIFFXPos));
  Edit3->SetText(IntToStr(w.TIFFYPos));
  // TIFF (simplified): the fax compressions and JPEG fix the colours first.
  ComboBox16->SetItemIndex(TIFFCompressionIndex(w.TIFFCompression));
  // This changes work_ and not just the boxes, so that the preview and WriteParams get a depth the
  // compression can take: G4Fax, value 4, on a record of 8 bits becomes 1 bit and 1 sample.
  if (Simplified) {
    if (w.TIFFCompression >= 1 && w.TIFFCompression <= 4) {
      w.BitsPerSample = 1;
      w.SamplesPerPixel = 1;
    } else if (w.TIFFCompression == 7) {
      w.BitsPerSample = 8;
      w.SamplesPerPixel = 3;
    }
  }
  {
    // Read again from work_ in simplified mode, since the step above may have changed it. This
    // list has no 16-bit entry, so 16 bits select nothing.
    const int32_t b = Simplified ? w.BitsPerSample : bits, s = Simplified ? w.SamplesPerPixel : samples;
    int32_t i = -1;
    if (s == 1) {
      if (b == 1) i = 0;
      else if (b >= 2 && b <= 4) i = 1;
      else if (b >= 5 && b <= 8) i = 2;
    } else if (s == 3 && b == 8) {
      i = 3;
    }
    ComboBox17->SetItemIndex(i);
  }
  // GIF
  ComboBox5->SetItemIndex(bits >= 1 && bits <= 8 ? bits - 1 : -1);
  // The GIF lists start at 1 bit, so the index is the depth less one: 8 bits select entry 7, and
  // 16 bits select nothing.
  ComboBox18->SetItemIndex(bits >= 1 && bits <= 8 ? bits - 1 : -1);
  Edit9->SetText(IntToStr(w.GIFImageIndex));
  CheckBox4->SetChecked(w.GIFTransparent);
  SetPanelColour(Panel3, w.GIFTranspColor);
  Panel3->SetEnabled(w.GIFTransparent);
  if (auto* l = dynamic_cast<TControl*>(FindComponent("lblTranspColor"))) l->SetEnabled(w.GIFTransparent);
  CheckBox5->SetChecked(w.GIFInterlaced);
  SetPanelColour(Panel4, w.GIFBackground);
  Edit10->SetText(IntToStr(w.GIFXPos));
  Edit11->SetText(IntToStr(w.GIFYPos));
  Edit12->SetText(IntToStr(w.GIFDelayTime));
  // BMP and PCX
  auto bmpPcx = [&](bool bmp) {
    // One sample of 1, 4 or 8 bits gives 0, 1 or 2. Three samples give 3, for BMP just at 5 or 8
    // bits and for PCX at any depth. Other depths leave the box empty.
    if (samples == 1) return bits == 1 ? 0 : bits == 4 ? 1 : bits == 8 ? 2 : -1;
    if (samples == 3 && (!bmp || bits == 5 || bits == 8)) return 3;
    return -1;
  };
  ComboBox6->SetItemIndex(w.BMPCompression ? 1 : 0);
  ComboBox7->SetItemIndex(bmpPcx(true));
  ComboBox8->SetItemIndex(w.PCXCompression ? 1 : 0);
  ComboBox9->SetItemIndex(bmpPcx(false));
  // PNG and TGA
  const int32_t fewMany = samples == 1 ? (bits == 1 ? 0 : 1) : 2;
  // Entry 0 is 1 bit, 1 is any other depth with one sample, 2 is more samples, so 4 bits with one
  // sample show as entry 1. PNGChange and TGAChange read the index back through kFewBits and
  // kFewSamples.
  ComboBox10->SetItemIndex(fewMany);
  SetPanelColour(Panel1, w.PNGBackground);
  ComboBox11->SetItemIndex(w.PNGFilter < 3 ? w.PNGFilter : -1);
  ComboBox12->SetItemIndex(w.PNGCompression >= 0 && w.PNGCompression <= 9 ? w.PNGCompression : -1);
  CheckBox6->SetChecked(w.PNGInterlaced);
  ComboBox14->SetItemIndex(fewMany);
  SetPanelColour(Panel5, w.TGABackground);
  CheckBox1->SetChecked(w.TGACompressed);
  Edit13->SetText(w.TGAImageName);
  Edit14->SetText(w.TGADescription);
  // JPEG 2000
  const int32_t rate = int32_t(std::lround(w.J2000Rate * 1000));
  // Bar and edit hold the rate in thousandths, so 0.07 shows as 70; the handlers divide by 1000 on
  // the way back. Rounding matters because 0.07 has no exact double.
  TrackBar1->SetPosition(rate);
  Edit15->SetText(IntToStr(rate));
  ComboBox15->SetItemIndex(w.J2000ColorSpace < 3 ? w.J2000ColorSpace : -1);
  // The source size, the same on every page.
  TIEBitmap* src = VovidEr1 ? VovidEr1->GetIEBitmap() : nullptr;
  // Row length times height, worked out in 64 bits: 60000 by 40000 makes 2400000000, too much for
  // a signed 32-bit number. No bitmap or no width gives 0.
  const int64_t original = src && src->GetWidth() > 0 ? int64_t(src->GetRowLen()) * src->GetHeight() : 0;
  for (int32_t i = 0; i < PageControl1->PageCount(); ++i)
    ShowSize(PageControl1->Pages(i), IEBytesToText(original, 102400), false);
  live_ = wasLive;
}

void TfIOPreviews::SetPanelColour(TPanel* panel, TRGB c) { panel->SetColor(ColorOfRGB(c)); }

void TfIOPreviews::ShowSize(TTabSheet* page, const std::string& text, bool compressed) {
  if (!page) return;
  // TabSheetJPEG1 leaves JPEG1, which leads to lblCompValJPEG1 or lblOrigValJPEG1. A sheet's name
  // has to start with those eight letters; a shorter name would make substr throw.
  const std::string suffix = page->Name().substr(std::string("TabSheet").size());
  if (auto* l = dynamic_cast<TControl*>(FindComponent((compressed ? "lblCompVal" : "lblOrigVal") + suffix)))
    l->SetCaption(text);
}

// ---------------------------------------------------------- control rules

void TfIOPreviews::Schedule() {
  // Without the lock nothing is scheduled, and the user asks through btnPreview. With it,
  // switching the timer off and on restarts its interval, so a run of quick edits, such as a
  // dragged track bar, ends in one preview after the last of them.
  if (!chkLockPreview->Checked()) return;
  tmrApplyAct->SetEnabled(false);
  tmrApplyAct->SetEnabled(true);
}

void TfIOPreviews::NoteChange(bool scheduleIt) {
  // Any edit that gets here can be applied. scheduleIt is false when nothing the preview uses has
  // changed, as with a document name, and that spares an encoding.
  btnApply->SetEnabled(true);
  if (scheduleIt) Schedule();
}

void TfIOPreviews::tmrApplyActTimer(TObject*) {
  // Stopped first, so that a request fires once and the timer can't fire again during a long
  // encoding.
  tmrApplyAct->SetEnabled(false);
  MakePreview();
  VovidEr2->Repaint();
}

// Moves the track bar to the typed quality with live_ down, so that an event from the bar is
// ignored, then calls JPEGChange once itself. Text that is no number counts as 50.
void TfIOPreviews::Edit22Change(TObject*) {
  if (!live_) return;
  live_ = false;
  TrackBar13->SetPosition(EditInt(Edit22, 50));
  live_ = true;
  JPEGChange(TrackBar13);
}

// The same exchange for the simplified JPEG sheet, between Edit16 and TrackBar2.
void TfIOPreviews::Edit16Change(TObject*) {
  if (!live_) return;
  live_ = false;
  TrackBar2->SetPosition(EditInt(Edit16, 50));
  live_ = true;
  JPEG2Change(TrackBar2);
}

void TfIOPreviews::JPEGChange(TObject*) {
  if (!live_) return;
  // The new values are gathered in a copy, so that they can be compared with the old ones; an
  // event that changes nothing ends before a preview is scheduled.
  TIOPreviewsWork n = work_;
  n.JpegQuality = TrackBar13->Position();
  // ItemIndex is -1 without a selection, which would wrap to 255 in a byte; max turns it into 0.
  n.JpegDCTMethod = uint8_t(std::max(ComboBox1->ItemIndex(), 0));
  n.JpegSmoothing = EditInt(Edit23, 0);
  n.JpegColorSpace = uint8_t(std::max(ComboBox13->ItemIndex(), 0));
  n.JpegOptimizeHuffman = CheckBox2->Checked();
  n.JpegProgressive = CheckBox3->Checked();
  const bool differs = n.JpegQuality != work_.JpegQuality || n.JpegDCTMethod != work_.JpegDCTMethod ||
                       n.JpegSmoothing != work_.JpegSmoothing || n.JpegColorSpace != work_.JpegColorSpace ||
                       n.JpegOptimizeHuffman != work_.JpegOptimizeHuffman || n.JpegProgressive != work_.JpegProgressive;
  if (!differs) return;
  work_ = n;
  live_ = false;
  // The text is replaced just when it stands for another number, so typing isn't disturbed: "075"
  // stays while the bar is at 75.
  if (EditInt(Edit22, -1) != n.JpegQuality) Edit22->SetText(IntToStr(n.JpegQuality));
  live_ = true;
  NoteChange(true);
}

void TfIOPreviews::JPEG2Change(TObject*) {
  if (!live_) return;
  // The quality is all this sheet edits. The other JPEG settings stay in work_ as read from the
  // record, take part in the preview and are written back with it.
  const int32_t q = TrackBar2->Position();
  if (q == work_.JpegQuality) return;
  work_.JpegQuality = q;
  live_ = false;
  if (EditInt(Edit16, -1) != q) Edit16->SetText(IntToStr(q));
  live_ = true;
  NoteChange(true);
}

void TfIOPreviews::Edit15Change(TObject*) {
  if (!live_) return;
  // The edit holds thousandths: 250 gives 0.25, and text that is no number gives 1.0.
  const double v = EditInt(Edit15, 1000) / 1000.0;
  if (v == work_.J2000Rate) return;
  live_ = false;
  TrackBar1->SetPosition(int32_t(std::lround(v * 1000)));
  live_ = true;
  J2000Change(TrackBar1);
}

void TfIOPreviews::J2000Change(TObject*) {
  if (!live_) return;
  const double rate = TrackBar1->Position() / 1000.0;
  const uint8_t space = uint8_t(std::max(ComboBox15->ItemIndex(), 0));
  // The same bar position divided by 1000.0 gives the same double, so the exact comparison finds
  // an unchanged rate.
  if (rate == work_.J2000Rate && space == work_.J2000ColorSpace) return;
  work_.J2000Rate = rate;
  work_.J2000ColorSpace = space;
  live_ = false;
  if (EditInt(Edit15, -1) != TrackBar1->Position()) Edit15->SetText(IntToStr(TrackBar1->Position()));
  live_ = true;
  NoteChange(true);
}

// Brings the colour list in line with the photometric, then lets TIFFChange read both boxes. 0 and
// 1 keep the 1-bit entry and otherwise take entry 2, 8 bits; 2, 5, 6 and 7 take entry 4, three
// samples; 3 takes entry 2. Value 4 and no selection leave the colours alone.
void TfIOPreviews::TIFFPhotometricChange(TObject* Sender) {
  if (!live_) return;
  const int32_t ph = ComboBox3->ItemIndex();
  live_ = false;
  if (ph == 0 || ph == 1) {
    if (ComboBox4->ItemIndex() != 0) ComboBox4->SetItemIndex(2);
  } else if (ph == 2 || ph == 5 || ph == 6 || ph == 7) {
    ComboBox4->SetItemIndex(4);
  } else if (ph == 3) {
    ComboBox4->SetItemIndex(2);
  }
  live_ = true;
  TIFFChange(Sender);
}

// The opposite direction: the photometric follows the colours. 1 bit turns a value above 1 into 1,
// 4 bits take 3, and 8 bits replace 2 or anything above 3 by 3 but keep 0 and 1. The last two
// entries leave it alone. live_ is down in between, so the two boxes can't set each other off.
void TfIOPreviews::TIFFColorsChange(TObject* Sender) {
  if (!live_) return;
  const int32_t colours = ComboBox4->ItemIndex(), ph = ComboBox3->ItemIndex();
  live_ = false;
  if (colours == 0 && ph > 1) ComboBox3->SetItemIndex(1);
  else if (colours == 1) ComboBox3->SetItemIndex(3);
  else if (colours == 2 && (ph == 2 || ph > 3)) ComboBox3->SetItemIndex(3);
  live_ = true;
  TIFFChange(Sender);
}

void TfIOPreviews::TIFFChange(TObject*) {
  if (!live_) return;
  // Indexed by ComboBox4: one sample of 1, 4, 8 or 16 bits, then three samples of 8. With no
  // selection the current depth is kept.
  static const int32_t bitsOf[] = {1, 4, 8, 16, 8}, samplesOf[] = {1, 1, 1, 1, 3};
  const uint8_t comp = TIFFCompressionValue(ComboBox2->ItemIndex());
  const uint8_t ph = uint8_t(std::max(ComboBox3->ItemIndex(), 0));
  const int32_t ci = ComboBox4->ItemIndex();
  int32_t bits = work_.BitsPerSample, samples = work_.SamplesPerPixel;
  if (ci >= 0 && ci < 5) {
    bits = bitsOf[ci];
    samples = samplesOf[ci];
  }
  // Photometric 5 is TIFF's separated form, CMYK, with four samples. The colour list has no entry
  // for it, so this overrides the three samples taken from there.
  if (ph == 5) {
    bits = 8;
    samples = 4;
  }
  // These four are the values MakePreview passes from work_ to the TIFF writer. The texts,
  // positions and page numbers below are stored and enable Apply without a new preview.
  const bool differs = comp != work_.TIFFCompression || ph != work_.TIFFPhotometric || bits != work_.BitsPerSample ||
                       samples != work_.SamplesPerPixel;
  work_.TIFFCompression = comp;
  work_.TIFFPhotometric = ph;
  work_.BitsPerSample = bits;
  work_.SamplesPerPixel = samples;
  work_.TIFFImageIndex = EditInt(Edit1, 0);
  work_.TIFFXPos = EditInt(Edit2, 0);
  work_.TIFFYPos = EditInt(Edit3, 0);
  work_.TIFFPageNumber = EditInt(Edit7, 0);
  work_.TIFFPageCount = EditInt(Edit8, 0);
  work_.TIFFDocumentName = Edit4->Text();
  work_.TIFFImageDescription = Edit5->Text();
  work_.TIFFPageName = Edit6->Text();
  NoteChange(differs);
}

void TfIOPreviews::TIFF2CompressionChange(TObject*) {
  if (!live_) return;
  const uint8_t comp = TIFFCompressionValue(ComboBox16->ItemIndex());
  bool changed = comp != work_.TIFFCompression;
  work_.TIFFCompression = comp;
  live_ = false;
  // The fax compressions encode 1-bit images, so depth and photometric are forced to fit and the
  // colour box follows. Compressions outside this branch and the next leave the depth as it
  // stands.
  if (comp >= 1 && comp <= 4) {
    ComboBox17->SetItemIndex(0);
    changed |= work_.BitsPerSample != 1 || work_.SamplesPerPixel != 1 || work_.TIFFPhotometric != 1;
    work_.BitsPerSample = 1;
    work_.SamplesPerPixel = 1;
    work_.TIFFPhotometric = 1;
  } else if (comp == 7) {
    // JPEG is paired with three samples of 8 bits and photometric 6, YCbCr, so a 1-bit depth left
    // by a fax compression is replaced here.
    ComboBox17->SetItemIndex(3);
    changed |= work_.BitsPerSample != 8 || work_.SamplesPerPixel != 3 || work_.TIFFPhotometric != 6;
    work_.BitsPerSample = 8;
    work_.SamplesPerPixel = 3;
    work_.TIFFPhotometric = 6;
  }
  live_ = true;
  NoteChange(changed);
}

void TfIOPreviews::TIFF2ColorsChange(TObject*) {
  if (!live_) return;
  static const int32_t bitsOf[] = {1, 4, 8, 8}, samplesOf[] = {1, 1, 1, 3};
  const int32_t ci = ComboBox17->ItemIndex();
  // No selection changes nothing and doesn't enable Apply.
  if (ci < 0 || ci > 3) return;
  const int32_t bits = bitsOf[ci], samples = samplesOf[ci];
  bool changed = bits != work_.BitsPerSample || samples != work_.SamplesPerPixel;
  work_.BitsPerSample = bits;
  work_.SamplesPerPixel = samples;
  const uint8_t comp = work_.TIFFCompression;
  // The reverse of TIFF2CompressionChange: here the colours win, and a compression that can't hold
  // them falls back to 0. 8 bits drop G4Fax, value 4, and 8 bits with one sample drop JPEG, value
  // 7. Value 0 meets the first test too, which is why changed is raised just for another
  // compression.
  if ((bits > 1 && comp <= 4) || (comp == 7 && !(bits == 8 && samples == 3))) {
    changed |= comp != 0;
    work_.TIFFCompression = 0;
    live_ = false;
    ComboBox16->SetItemIndex(TIFFCompressionIndex(0));
    live_ = true;
  }
  NoteChange(changed);
}

void TfIOPreviews::GIFChange(TObject*) {
  if (!live_) return;
  // The entry plus one is the depth, so entry 3 means 4 bits; no selection is taken as entry 0, 1
  // bit.
  const int32_t bits = std::max(ComboBox5->ItemIndex(), 0) + 1;
  // Only depth, samples and interlacing call for a new preview. Position, delay, index and
  // transparency are stored without one, as MakePreview doesn't pass them on.
  const bool changed = bits != work_.BitsPerSample || work_.SamplesPerPixel != 1 ||
                       CheckBox5->Checked() != work_.GIFInterlaced;
  work_.BitsPerSample = bits;
  work_.SamplesPerPixel = 1;
  work_.GIFInterlaced = CheckBox5->Checked();
  work_.GIFImageIndex = EditInt(Edit9, 0);
  work_.GIFXPos = EditInt(Edit10, 0);
  work_.GIFYPos = EditInt(Edit11, 0);
  work_.GIFDelayTime = EditInt(Edit12, 0);
  work_.GIFTransparent = CheckBox4->Checked();
  // The transparent colour can be picked just while transparency is on; ShowWork applies the same
  // rule.
  Panel3->SetEnabled(work_.GIFTransparent);
  if (auto* l = dynamic_cast<TControl*>(FindComponent("lblTranspColor"))) l->SetEnabled(work_.GIFTransparent);
  NoteChange(changed);
}

void TfIOPreviews::GIF2Change(TObject*) {
  if (!live_) return;
  // Depth is the one choice on this sheet. The other GIF settings stay in work_ as read and are
  // written back together with it.
  const int32_t bits = std::max(ComboBox18->ItemIndex(), 0) + 1;
  const bool changed = bits != work_.BitsPerSample || work_.SamplesPerPixel != 1;
  work_.BitsPerSample = bits;
  work_.SamplesPerPixel = 1;
  NoteChange(changed);
}

namespace {
// (bits, samples) of the colour lists of BMP/PCX and PNG/TGA.
constexpr int32_t kBmpBits[] = {1, 4, 8, 8, 8}, kBmpSamples[] = {1, 1, 1, 3, 3};
// The order must match the index that ShowWork works out as fewMany: 1 bit, other single samples,
// then three samples.
constexpr int32_t kFewBits[] = {1, 8, 8}, kFewSamples[] = {1, 1, 3};
}  // namespace

void TfIOPreviews::BMPChange(TObject*) {
  if (!live_) return;
  const int32_t ci = ComboBox7->ItemIndex();
  // An index outside the table, such as -1, keeps the current depth. Entries 3 and 4 both stand
  // for three samples of 8 bits.
  const int32_t bits = ci >= 0 && ci < 5 ? kBmpBits[ci] : work_.BitsPerSample;
  const int32_t samples = ci >= 0 && ci < 5 ? kBmpSamples[ci] : work_.SamplesPerPixel;
  const uint8_t comp = ComboBox6->ItemIndex() == 1 ? 1 : 0;
  const bool changed = bits != work_.BitsPerSample || samples != work_.SamplesPerPixel || comp != work_.BMPCompression;
  work_.BitsPerSample = bits;
  work_.SamplesPerPixel = samples;
  work_.BMPCompression = comp;
  NoteChange(changed);
}

void TfIOPreviews::PCXChange(TObject*) {
  if (!live_) return;
  const int32_t ci = ComboBox9->ItemIndex();
  // PCX uses the first four rows of the BMP tables, so a change to those rows alters both sheets.
  const int32_t bits = ci >= 0 && ci < 4 ? kBmpBits[ci] : work_.BitsPerSample;
  const int32_t samples = ci >= 0 && ci < 4 ? kBmpSamples[ci] : work_.SamplesPerPixel;
  const uint8_t comp = ComboBox8->ItemIndex() == 1 ? 1 : 0;
  const bool changed = bits != work_.BitsPerSample || samples != work_.SamplesPerPixel || comp != work_.PCXCompression;
  work_.BitsPerSample = bits;
  work_.SamplesPerPixel = samples;
  work_.PCXCompression = comp;
  NoteChange(changed);
}

// The background colour isn't read here, because ColorPanelClick stores it as soon as it is
// picked.
void TfIOPreviews::PNGChange(TObject*) {
  if (!live_) return;
  const int32_t ci = ComboBox10->ItemIndex();
  const int32_t bits = ci >= 0 && ci < 3 ? kFewBits[ci] : work_.BitsPerSample;
  const int32_t samples = ci >= 0 && ci < 3 ? kFewSamples[ci] : work_.SamplesPerPixel;
  // A list without a selection counts as entry 0. A stored filter or level that the lists can't
  // show therefore becomes 0 at the next edit on this sheet.
  const uint8_t filter = uint8_t(std::max(ComboBox11->ItemIndex(), 0));
  const int32_t level = std::max(ComboBox12->ItemIndex(), 0);
  const bool inter = CheckBox6->Checked();
  const bool changed = bits != work_.BitsPerSample || samples != work_.SamplesPerPixel || filter != work_.PNGFilter ||
                       level != work_.PNGCompression || inter != work_.PNGInterlaced;
  work_.BitsPerSample = bits;
  work_.SamplesPerPixel = samples;
  work_.PNGFilter = filter;
  work_.PNGCompression = level;
  work_.PNGInterlaced = inter;
  NoteChange(changed);
}

void TfIOPreviews::TGAChange(TObject*) {
  if (!live_) return;
  const int32_t ci = ComboBox14->ItemIndex();
  const int32_t bits = ci >= 0 && ci < 3 ? kFewBits[ci] : work_.BitsPerSample;
  const int32_t samples = ci >= 0 && ci < 3 ? kFewSamples[ci] : work_.SamplesPerPixel;
  const bool comp = CheckBox1->Checked();
  const bool changed = bits != work_.BitsPerSample || samples != work_.SamplesPerPixel || comp != work_.TGACompressed;
  work_.BitsPerSample = bits;
  work_.SamplesPerPixel = samples;
  work_.TGACompressed = comp;
  // Stored after changed is worked out, so typing in these texts enables Apply without scheduling
  // a preview.
  work_.TGAImageName = Edit13->Text();
  work_.TGADescription = Edit14->Text();
  NoteChange(changed);
}

// Offers the first count entries of the palette and paints the panel with the choice, from which
// the caller reads it. False means cancelled, with the panel as it was. The smaller of count and
// palette size is used, so 256 asked of a 16-entry palette offers 16.
bool TfIOPreviews::PickPaletteColour(TPanel* panel, const std::vector<TRGB>& palette, int32_t count) {
  TVovidErPaletteDialog dlg(this);
  dlg.SetPalette(palette.data(), std::min(count, int32_t(palette.size())));
  dlg.CancelButton()->SetCaption(CancelText);
  if (!dlg.Execute()) return false;
  panel->SetColor(dlg.Color());
  return true;
}

void TfIOPreviews::ColorPanelClick(TObject* Sender) {
  if (!live_) return;
  auto* panel = dynamic_cast<TPanel*>(Sender);
  if (!panel) return;
  // The colour map in the result view's parameters is made by a preview, so the colours offered
  // are the ones the result really uses.
  TIOParamsVals& result = VovidEr2->GetIO()->Params();
  bool picked = false;
  if (panel == Panel3 || panel == Panel4) {
    // GIF colours are chosen from a palette. If no preview has left one yet, it is made on the
    // spot.
    if (result.ColorMap.empty()) MakePreview();
    // Read again, since MakePreview may just have filled the map, and copied, so that a preview
    // run by the timer while the palette dialog is open can't change it underneath.
    const std::vector<TRGB> pal = VovidEr2->GetIO()->Params().ColorMap;
    if (pal.empty()) return;  // the preview could not make one
    // GIF has one sample, so 4 bits offer 16 colours and 8 bits offer 256.
    picked = PickPaletteColour(panel, pal, int32_t(std::min<int64_t>(ColourCount(work_.BitsPerSample, 1), 256)));
  } else if (!result.ColorMap.empty()) {
    const std::vector<TRGB> pal = result.ColorMap;
    picked = PickPaletteColour(
        panel, pal, int32_t(std::min<int64_t>(ColourCount(work_.BitsPerSample, work_.SamplesPerPixel), 256)));
  } else {
    // Without a colour map the background is free, so the ordinary colour dialog opens with the
    // panel's present colour.
    ColorDialog1->SetColor(panel->Color());
    if (ColorDialog1->Execute()) {
      panel->SetColor(ColorDialog1->Color());
      picked = true;
    }
  }
  if (!picked) return;
  // Both dialogs leave their choice in the panel, so this one line serves either of them.
  const TRGB c = RGBOfColor(panel->Color());
  if (panel == Panel3) work_.GIFTranspColor = c;
  else if (panel == Panel4) work_.GIFBackground = c;
  else if (panel == Panel1) work_.PNGBackground = c;
  else if (panel == Panel5) work_.TGABackground = c;
  // MakePreview passes none of these colours to a writer, so a new preview would show nothing
  // different.
  NoteChange(false);
}

void TfIOPreviews::chkLockPreviewClick(TObject*) {
  // The button is of use just while previews don't follow the edits by themselves.
  btnPreview->SetVisible(!chkLockPreview->Checked());
  btnPreview->SetEnabled(!chkLockPreview->Checked());
  if (!live_) return;
  // Catches up at once with edits made while the lock was off.
  if (chkLockPreview->Checked()) MakePreview();
}

void TfIOPreviews::btnPreviewClick(TObject*) { MakePreview(); }

// Silences the handlers during the switch, so that an event from a sheet on its way out isn't
// taken for an edit. PageControl1Change raises live_ again.
void TfIOPreviews::PageControl1Changing(TObject*, bool&) { live_ = false; }

void TfIOPreviews::PageControl1Change(TObject*) {
  // Raised before ShowWork, which puts back whatever value it finds.
  live_ = true;
  // Starts the new sheet from the record: edits on the old sheet that weren't applied are dropped,
  // and so Apply is disabled below.
  ReadParams();
  ShowWork();
  if (chkLockPreview->Checked()) MakePreview();
  btnApply->SetEnabled(false);
}

void TfIOPreviews::VovidEr1ViewChange(TObject*, int32_t) {
  // With no result there is nothing to align yet; MakePreview aligns it when it finishes.
  if (!VovidEr2 || VovidEr2->IsEmpty()) return;
  // Painting is held until both calls are done, so the new zoom is never drawn at the old
  // position.
  VovidEr2->LockPaint();
  VovidEr2->SetZoom(VovidEr1->ZoomPercentX());
  VovidEr2->ScrollTo(VovidEr1->ScrollOriginX(), VovidEr1->ScrollOriginY());
  VovidEr2->UnlockPaint();
}

void TfIOPreviews::ViewProgress(TObject*, int32_t per) {
  // For JPEG and JPEG 2000 divisor_ is 2 and offset_ goes from 0 while encoding to 50 while
  // decoding, so 60 percent shows as 30 and later as 80. The other formats have one stage with
  // divisor_ 1, and 60 shows as 60.
  pbrPreview->SetPosition(int32_t(std::lround(double(per) / divisor_)) + offset_);
  pbrPreview->SetVisible(true);
}

// ---------------------------------------------------------------- previews

void TfIOPreviews::ReduceResultColours(bool paletteRule, int32_t samples) {
  // Shows what the chosen depth leaves of the colours, for formats whose bytes aren't decoded
  // again. With paletteRule the result also gets a matching colour map, or loses its old one above
  // 256 colours; without it the map is left alone.
  TVovidErProc* proc = VovidEr2->GetProc();
  TIOParamsVals& rp = VovidEr2->GetIO()->Params();
  const int32_t bits = work_.BitsPerSample;
  // 4 bits and one sample make 16 colours and lead to a reduction; 8 bits and three samples make
  // 16777216 and lead to none.
  const int64_t colours = ColourCount(bits, samples);
  if (paletteRule) {
    if (colours <= 256) {
      std::vector<TRGB> pal;
      proc->ConvertToPalette(int32_t(colours), pal, BilevelMethod);
      // Kept in the result's parameters because ColorPanelClick offers it to the user.
      rp.ColorMap = pal;
    } else {
      rp.FreeColorMap();
    }
  } else if (colours <= 256) {
    proc->ConvertTo(int32_t(colours), BilevelMethod);
  }
}

// Encodes the source view with work_, shows the size and refreshes the result view. JPEG and JPEG
// 2000 are written to memory and read back, so that their loss can be seen; the others are only
// measured, and the result is a copy of the source with its colours reduced. An empty source, a
// refusal and a caught exception still reach finish, which clears the bar and realigns the views.
void TfIOPreviews::MakePreview() {
  if (!activated_ || !VovidEr1 || !VovidEr2) return;
  TTabSheet* page = ActivePage();
  if (!page) return;
  TCursorScope cursor;
  TMemoryStream memory;
  TNulStream counter;
  TVovidErIO* io = VovidEr1->GetIO();
  io->SetBilevelMethod(BilevelMethod);
  // This record belongs to the source view's own I/O object. A preview changes it freely, while
  // the caller's Params stays untouched until WriteParams.
  TIOParamsVals& sp = io->Params();
  offset_ = 0;
  const TIOPreviewsWork& w = work_;
  ++previewCount_;
  // An empty source (emptied while the dialog is open) has nothing a writer
  // could take: only the caption says so.
  TIEBitmap* src = VovidEr1->GetIEBitmap();
  const bool empty = !src || VovidEr1->IsEmpty() || src->GetWidth() == 0 || src->GetHeight() == 0;
  auto failed = [this] { SetCaption(kFailedCaption); };
  auto finish = [&] {
    pbrPreview->SetPosition(0);
    pbrPreview->SetVisible(false);
    VovidEr2->LockPaint();
    // VovidEr1ViewChange aligns the views just when the source moves, so a newly filled result has
    // to be aligned here.
    VovidEr2->SetZoom(VovidEr1->ZoomPercentX());
    VovidEr2->ScrollTo(VovidEr1->ScrollOriginX(), VovidEr1->ScrollOriginY());
    VovidEr2->UnlockPaint();
  };
  if (empty) {
    failed();
    finish();
    return;
  }
  // A writer that refuses the image stops with the component's abort flag:
  // the bytes it left are no size to show, and there is no result.
  auto refused = [&] {
    // Asked straight after each save, before the byte count reaches lastSize_ or the size labels.
    if (!io->Aborting()) return false;
    failed();
    ShowSize(page, "---", true);
    return true;
  };
  try {
    if (page == TabSheetJPEG1 || page == TabSheetJPEG2) {
      divisor_ = 2;
      sp.JpegQuality = w.JpegQuality;
      sp.JpegDCTMethod = w.JpegDCTMethod;
      sp.JpegSmoothing = w.JpegSmoothing;
      sp.JpegColorSpace = w.JpegColorSpace;
      sp.JpegOptimizeHuffman = w.JpegOptimizeHuffman;
      sp.JpegProgressive = w.JpegProgressive;
      io->SaveToStreamJpeg(memory);
      if (refused()) return finish();
      lastSize_ = memory.Size();
      ShowSize(TabSheetJPEG1, IEBytesToText(lastSize_, 102400), true);
      ShowSize(TabSheetJPEG2, IEBytesToText(lastSize_, 102400), true);
      // Saving leaves the stream at its end; without this the reader would find no data.
      memory.SetPosition(0);
      offset_ = 50;
      VovidEr2->GetIO()->LoadFromStreamJpeg(memory);
    } else if (page == TabSheetJ20001) {
      divisor_ = 2;
      sp.J2000Rate = w.J2000Rate;
      sp.J2000ColorSpace = w.J2000ColorSpace;
      // The depth is set here and not taken from work_, which may hold 1 bit from the record.
      sp.BitsPerSample = 8;
      sp.SamplesPerPixel = 3;
      io->SaveToStreamJ2K(memory);
      if (refused()) return finish();
      lastSize_ = memory.Size();
      ShowSize(TabSheetJ20001, IEBytesToText(lastSize_, 102400), true);
      memory.SetPosition(0);
      offset_ = 50;
      VovidEr2->GetIO()->LoadFromStreamJ2K(memory);
    } else {
      // From here on the bytes themselves aren't needed: the stream is asked for its size and
      // never read back.
      divisor_ = 1;
      enum { tiff, gif, bmp, pcx, png, tga } kind;
      if (page == TabSheetTIFF1 || page == TabSheetTIFF2) {
        kind = tiff;
        // The LZW routines come from the caller's record, since the view's own need not have them.
        sp.TIFFLZWCompress = Params ? Params->TIFFLZWCompress : sp.TIFFLZWCompress;
        sp.TIFFLZWDecompress = Params ? Params->TIFFLZWDecompress : sp.TIFFLZWDecompress;
        sp.TIFFCompression = w.TIFFCompression;
        sp.TIFFPhotometric = w.TIFFPhotometric;
        sp.SamplesPerPixel = w.SamplesPerPixel;
        sp.BitsPerSample = w.BitsPerSample;
        io->SaveToStreamTIFF(counter);
      } else if (page == TabSheetGIF1 || page == TabSheetGIF2) {
        kind = gif;
        sp.BitsPerSample = w.BitsPerSample;
        sp.SamplesPerPixel = 1;
        sp.GIFInterlaced = w.GIFInterlaced;
        io->SaveToStreamGIF(counter);
      } else if (page == TabSheetBMP1) {
        kind = bmp;
        sp.BMPCompression = w.BMPCompression;
        sp.BitsPerSample = w.BitsPerSample;
        sp.SamplesPerPixel = w.SamplesPerPixel;
        io->SaveToStreamBMP(counter);
      } else if (page == TabSheetPCX1) {
        kind = pcx;
        sp.PCXCompression = w.PCXCompression;
        sp.BitsPerSample = w.BitsPerSample;
        sp.SamplesPerPixel = w.SamplesPerPixel;
        io->SaveToStreamPCX(counter);
      } else if (page == TabSheetPNG1) {
        kind = png;
        sp.BitsPerSample = w.BitsPerSample;
        sp.SamplesPerPixel = w.SamplesPerPixel;
        sp.PNGInterlaced = w.PNGInterlaced;
        sp.PNGFilter = w.PNGFilter;
        sp.PNGCompression = w.PNGCompression;
        io->SaveToStreamPNG(counter);
      } else {
        // Reached by elimination: a sheet not matched above is written as TGA, so a new sheet
        // needs its own branch before this one.
        kind = tga;
        sp.BitsPerSample = w.BitsPerSample;
        sp.SamplesPerPixel = w.SamplesPerPixel;
        sp.TGACompressed = w.TGACompressed;
        io->SaveToStreamTGA(counter);
      }
      if (refused()) return finish();
      lastSize_ = counter.Size();
      const std::string text = IEBytesToText(lastSize_, 102400);
      if (kind == tiff) {
        ShowSize(TabSheetTIFF1, text, true);
        ShowSize(TabSheetTIFF2, text, true);
      } else if (kind == gif) {
        ShowSize(TabSheetGIF1, text, true);
        ShowSize(TabSheetGIF2, text, true);
      } else {
        ShowSize(page, text, true);
      }
      // A copy can fail by an exception or show it by a width that differs from the source. Either
      // way the caption says so and the colours aren't touched; the size shown above stays, as the
      // encoding went through.
      bool copied = true;
      try {
        VovidEr2->Assign(VovidEr1);
        copied = VovidEr2->GetIEBitmap()->GetWidth() == src->GetWidth();
      } catch (const Exception&) {
        copied = false;
      }
      if (!copied) {
        failed();
      } else {
        // Has to come before the colours are reduced. The reduction sets or frees ColorMap in
        // these parameters, and assigning them later would overwrite that.
        VovidEr2->GetIO()->Params().Assign(&sp);
        if (kind == tiff) {
          // 8-bit gray is shown as true gray levels without a map. Other settings below
          // photometric 5 go through a palette, such as photometric 3 with 4 bits, which gets 16
          // colours. From 5 up the copy stays as it is and the map is dropped.
          const bool gray8 = w.TIFFPhotometric <= 1 && w.BitsPerSample == 8 && w.SamplesPerPixel == 1;
          if (gray8) {
            VovidEr2->GetProc()->ConvertToGray();
            VovidEr2->GetIO()->Params().FreeColorMap();
          } else if (w.TIFFPhotometric < 5) {
            ReduceResultColours(true, w.SamplesPerPixel);
          } else {
            VovidEr2->GetIO()->Params().FreeColorMap();
          }
        } else if (kind == gif) {
          // GIF has one sample whatever the record held before (a loaded
          // JPEG's three).
          ReduceResultColours(true, 1);
        } else if (kind == png || kind == tga) {
          ReduceResultColours(true, w.SamplesPerPixel);
        } else {
          // BMP and PCX reduce the pixels without building a map; three samples of 8 bits exceed
          // 256 colours and leave the copy alone.
          ReduceResultColours(false, w.SamplesPerPixel);
        }
      }
    }
  } catch (const Exception&) {
    // A writer that refuses this image leaves the result as it was; the
    // parameters can still be edited and applied.
    failed();
  }
  finish();
}

// ------------------------------------------------------------- write back

void TfIOPreviews::WriteParams() {
  // Stores just the active sheet's settings and sets FileType to its format, so confirming on
  // another sheet also switches the format. What belongs to the other sheets stays as the caller
  // had it.
  if (!Params) return;
  TIOParamsVals& p = *Params;
  const TIOPreviewsWork& w = work_;
  TTabSheet* page = ActivePage();
  if (page == TabSheetJPEG1 || page == TabSheetJPEG2) {
    p.FileType = ioJPEG;
    p.JpegQuality = w.JpegQuality;
    p.JpegDCTMethod = w.JpegDCTMethod;
    p.JpegSmoothing = w.JpegSmoothing;
    p.JpegColorSpace = w.JpegColorSpace;
    p.JpegOptimizeHuffman = w.JpegOptimizeHuffman;
    p.JpegProgressive = w.JpegProgressive;
  } else if (page == TabSheetTIFF1 || page == TabSheetTIFF2) {
    p.FileType = ioTIFF;
    p.TIFFCompression = w.TIFFCompression;
    // Goes through the record's method instead of assigning TIFFImageIndex; the GIF branch uses
    // the same one.
    p.SetImageIndex(w.TIFFImageIndex);
    p.TIFFPhotometric = w.TIFFPhotometric;
    p.TIFFXPos = w.TIFFXPos;
    p.TIFFYPos = w.TIFFYPos;
    p.TIFFDocumentName = w.TIFFDocumentName;
    p.TIFFImageDescription = w.TIFFImageDescription;
    p.TIFFPageName = w.TIFFPageName;
    p.TIFFPageNumber = w.TIFFPageNumber;
    p.TIFFPageCount = w.TIFFPageCount;
    p.SamplesPerPixel = w.SamplesPerPixel;
    p.BitsPerSample = w.BitsPerSample;
  } else if (page == TabSheetGIF1 || page == TabSheetGIF2) {
    p.FileType = ioGIF;
    p.SetImageIndex(w.GIFImageIndex);
    p.GIFXPos = w.GIFXPos;
    p.GIFYPos = w.GIFYPos;
    p.GIFDelayTime = w.GIFDelayTime;
    p.GIFTransparent = w.GIFTransparent;
    p.GIFTranspColor = w.GIFTranspColor;
    p.GIFInterlaced = w.GIFInterlaced;
    p.GIFBackground = w.GIFBackground;
    p.BitsPerSample = w.BitsPerSample;
  } else if (page == TabSheetBMP1) {
    p.FileType = ioBMP;
    p.BMPCompression = w.BMPCompression;
    p.BitsPerSample = w.BitsPerSample;
    p.SamplesPerPixel = w.SamplesPerPixel;
  } else if (page == TabSheetPCX1) {
    p.FileType = ioPCX;
    p.PCXCompression = w.PCXCompression;
    p.BitsPerSample = w.BitsPerSample;
    p.SamplesPerPixel = w.SamplesPerPixel;
  } else if (page == TabSheetPNG1) {
    p.FileType = ioPNG;
    p.BitsPerSample = w.BitsPerSample;
    p.SamplesPerPixel = w.SamplesPerPixel;
    p.PNGBackground = w.PNGBackground;
    p.PNGInterlaced = w.PNGInterlaced;
    p.PNGFilter = w.PNGFilter;
    p.PNGCompression = w.PNGCompression;
  } else if (page == TabSheetTGA1) {
    p.FileType = ioTGA;
    p.BitsPerSample = w.BitsPerSample;
    p.SamplesPerPixel = w.SamplesPerPixel;
    p.TGABackground = w.TGABackground;
    p.TGACompressed = w.TGACompressed;
    p.TGAImageName = w.TGAImageName;
    p.TGADescription = w.TGADescription;
  } else if (page == TabSheetJ20001) {
    p.FileType = ioJ2K;
    p.BitsPerSample = 8;
    // Colour space 0 is stored with one sample and the others with three, each of 8 bits. A colour
    // space above 2 is written as 1, and thus with three samples.
    p.SamplesPerPixel = w.J2000ColorSpace == 0 ? 1 : 3;
    p.J2000ColorSpace = w.J2000ColorSpace <= 2 ? w.J2000ColorSpace : 1;
    p.J2000Rate = w.J2000Rate;
  }
}

void TfIOPreviews::Button1Click(TObject*) {
  WriteParams();
  // Setting the modal result ends ShowModal, and the opener returns true for mrOk, so the record
  // has to be written first.
  SetModalResult(mrOk);
}

void TfIOPreviews::btnApplyClick(TObject*) {
  // Takes effect in the caller's record at once; cancelling the dialog later doesn't bring the old
  // values back.
  WriteParams();
  btnApply->SetEnabled(false);
}

// ------------------------------------------------------------- the opener

bool IEShowPreviewsDialog(TVovidErIO& io, uint16_t pages) {
  // Returns true just when the dialog was closed with OK. The settings made here have to precede
  // ShowModal, because FormActivate reads them.
  TIEBitmap* target = io.IEBitmap();
  std::unique_ptr<TfIOPreviews> dlg(MakeForm<TfIOPreviews>(&io));
  dlg->DefaultLockPreview = io.PreviewsParams.Contains(ioppDefaultLockPreview);
  dlg->btnApply->SetVisible(io.PreviewsParams.Contains(ioppApplyButton));
  // The dialog works on io's own record through this pointer, so io has to outlive it. SetPages
  // below needs it as well.
  dlg->Params = &io.Params();
  dlg->Simplified = io.SimplifiedParamsDialogs;
  if (dlg->Simplified) {
    const int32_t ppi = Screen->PixelsPerInch();
    // At 96 pixels per inch the page control becomes 130 high and the form 368.
    dlg->PageControl1->SetHeight(int32_t(ppi * 1.3541666666666666666));
    dlg->SetHeight(int32_t(ppi * 3.8333333333333333333));
  }
  dlg->BilevelMethod = io.BilevelMethod();
  dlg->SetLanguage(io.MsgLanguage);
  dlg->Font()->Assign(io.PreviewFontEnabled ? io.PreviewFont() : IEGetDefaultUIFont());
  dlg->VovidEr1->UseBitmap(target);
  // An empty result makes VovidEr1ViewChange leave it alone until the first preview fills it.
  dlg->VovidEr2->MakeEmpty();
  bool result = false;
  // If the request comes down to no sheet, the dialog isn't shown and the result stays false.
  // OnIOPreview gets the prepared form just before it opens, so a handler can still adjust it.
  if (dlg->SetPages(pages)) {
    if (io.OnIOPreview) io.OnIOPreview(&io, dlg.get());
    result = dlg->ShowModal() == mrOk;
  }
  // The target goes back to its component untouched by the view's teardown.
  dlg->VovidEr1->UseBitmap(nullptr);
  return result;
}

// The dialog is reached through a function pointer, so a caller needs no reference to the form.
// Removal sets the pointer to null, which a caller has to test before using it.
void IEInstallPreviewsDialog() { IEIOPreviewsDialog = IEShowPreviewsDialog; }
void IERemovePreviewsDialog() { IEIOPreviewsDialog = nullptr; }
