// The parameters preview dialog: its page rules, working copy, previews and
// write-back, driven through its handlers and, where the modal loop matters,
// through injected input on the headless display. The timer is driven through
// its tick procedure, so nothing here sleeps.
#include "imaging/view/iopreviews.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "imaging/core/iepaldlg.h"
#include "imaging/core/ietext.h"
#include "imaging/io/ieregistry.h"
#include "imaging/io/ioparams.h"
#include "imaging/io/vovideriocomp.h"
#include "imaging/view/voviderview.h"
#include "platform/classes/streams.h"
#include "platform/gdi/syscolors.h"
#include "platform/vcl/comctrls.h"
#include "platform/vcl/extctrls.h"
#include "platform/vcl/stdctrls.h"
#include "platform/vcl/timers.h"
#include "tests/imaging/view/viewtest.h"

namespace {

// Fixture that drives the dialog by calling its handlers directly. The dialog keeps a raw pointer
// to the record it edits, so the record must live at least as long as the dialog; the order of the
// two members at the end of the class guarantees this for records held in params_.
class Previews : public viewtest::ViewTest {
protected:
  void TearDown() override {
    // Handlers set by a test capture that test's locals by reference. By now those locals are
    // gone, so the handler has to go before destroying the dialog can change the active form and
    // call it.
    if (Screen) Screen->OnActiveFormChange = nullptr;
    // One test raises the screen to 144 pixels per inch; without this reset the later forms would
    // be built at that scale.
    win::SetScreenLogPixels(96);
    dlg_.reset();
    ViewTest::TearDown();
  }

  // A 40 x 30 colour gradient with 40 * 30 distinct colours.
  static void Paint(TIEBitmap& b) {
    // ASSERT_TRUE returns from Paint alone, not from the test that called it, and it compiles here
    // only because Paint returns void.
    ASSERT_TRUE(b.Allocate(40, 30, ie24RGB));
    // The factors keep each channel within a byte: 39 * 6 = 234, 29 * 8 = 232 and 39 * 3 + 29 * 4
    // = 233. The first two channels alone already identify x and y, so no two pixels share a
    // colour.
    for (int32_t y = 0; y < 30; ++y)
      for (int32_t x = 0; x < 40; ++x) b.SetPixel24(x, y, TRGB{uint8_t(x * 6), uint8_t(y * 8), uint8_t(x * 3 + y * 4)});
  }

  // A dialog over params_ for a record of fileType, activated as the modal
  // show would activate it (without the loop).
  TfIOPreviews& Open(int32_t fileType, bool simplified = false, uint16_t pages = ppAll) {
    // Makes a fresh record for each call, so nothing written by an earlier dialog carries over. A
    // test that needs other starting values in the record fills one itself and calls OpenOver.
    params_ = std::make_unique<TIOParamsVals>();
    params_->FileType = fileType;
    return OpenOver(*params_, simplified, pages);
  }
  // The record is borrowed, not copied: a test may change it behind the open dialog, and it has to
  // outlive dlg_.
  TfIOPreviews& OpenOver(TIOParamsVals& params, bool simplified = false, uint16_t pages = ppAll) {
    // The new form is built before reset destroys the old one. A reference returned by an earlier
    // Open or OpenOver is dangling from here on, so loops must take the new one each time round.
    dlg_.reset(::MakeForm<TfIOPreviews>(nullptr));
    // Params has to be set before SetPages, which looks at the record's FileType to resolve
    // ppCurrent. Simplified has to be set before the activation, which chooses between the full
    // and simplified pages.
    dlg_->Params = &params;
    dlg_->Simplified = simplified;
    Paint(*dlg_->VovidEr1->GetIEBitmap());
    dlg_->VovidEr1->Update();
    // Sets that come down to no page are refused, so a call such as Open(ioICO, false, ppCurrent)
    // would fail here; tests of that case call SetPages on a form of their own.
    EXPECT_TRUE(dlg_->SetPages(pages));
    dlg_->FormActivate(dlg_.get());
    return *dlg_;
  }

  // A user's pick in a list: the item, then the list's change event.
  static void Choose(TComboBox* c, int32_t index) {
    // The handler is called by hand, because selecting an item from code does not stand for a
    // user's pick. Tests that want to go through the dialog's change handling must use this helper
    // rather than SetItemIndex.
    c->SetItemIndex(index);
    if (c->OnChange) c->OnChange(c);
  }
  // The page change as the tabs make it.
  static void SwitchTo(TfIOPreviews& d, TTabSheet* page) {
    // Keeps the order of a real tab change: the leaving event, the new active page, then the
    // change event that loads it. The answer in allow is not looked at, so the switch always goes
    // through.
    bool allow = true;
    d.PageControl1Changing(d.PageControl1, allow);
    d.PageControl1->SetActivePage(page);
    d.PageControl1Change(d.PageControl1);
  }
  static std::vector<std::string> ItemsOf(TComboBox* c) {
    std::vector<std::string> out;
    for (int32_t i = 0; i < c->Items()->Count(); ++i) out.push_back(c->Items()->Strings(i));
    return out;
  }
  // A component that is absent, or is not a control, gives "<missing>", so a wrong name shows up
  // as a failed comparison instead of a null dereference.
  static std::string CaptionOf(TComponent* form, const char* name) {
    auto* c = dynamic_cast<TControl*>(form->FindComponent(name));
    return c ? c->Caption() : "<missing>";
  }
  // Runs `script` once, when `form` (or, when null, any form other than the
  // ones already active) first becomes the active form.
  void WhenActive(std::function<bool(TCustomForm*)> which, std::function<void(TCustomForm*)> script) {
    // The flag lives inside the handler as a mutable capture, so each call of WhenActive starts
    // with a fresh one. Only one handler can be installed at a time; a second call replaces the
    // first.
    Screen->OnActiveFormChange = [which, script, done = false](TObject*) mutable {
      TCustomForm* f = Screen->ActiveForm();
      if (done || !f || !which(f)) return;
      // Set before the script runs, because the script's clicks may open or close forms, which
      // changes the active form and enters this handler again.
      done = true;
      script(f);
    };
  }
  // Runs `script` right after the dialog's first activation has set it up.
  static void AfterActivation(TfIOPreviews* d, std::function<void()> script) {
    // This takes the place of the form's own activation handler, so it has to call FormActivate
    // itself. Later activations still reach FormActivate but no longer run the script. The raw
    // pointer is fine as a capture, since the handler belongs to the form it points to.
    d->OnActivate = [d, script, done = false](TObject* sender) mutable {
      d->FormActivate(sender);
      if (done) return;
      done = true;
      script();
    };
  }
  void ClickCentre(TControl* c) { Click(c, c->Width() / 2, c->Height() / 2); }

  // Declared before dlg_ so that it is destroyed after it; the dialog points into this record.
  std::unique_ptr<TIOParamsVals> params_;
  std::unique_ptr<TfIOPreviews> dlg_;
};

TEST_F(Previews, SetPagesAddsTheCurrentFormatsPageAndRefusesBitOneAlone) {
  struct Row {
    uint16_t set;
    int32_t fileType;
    uint16_t expected;
    bool accepted;
  };
  // ppCurrent stands for the page of the record's format. With ioTIFF it becomes ppCurrent |
  // ppTIFF, while ppJPEG with ioTIFF stays as it is because ppCurrent is not in the set. An icon
  // has no page, so ppCurrent alone is refused, but ppCurrent | ppGIF still has one page to show
  // and is accepted.
  const Row rows[] = {
      {ppCurrent, ioTIFF, ppCurrent | ppTIFF, true},  {ppCurrent, ioGIF, ppCurrent | ppGIF, true},
      {ppCurrent, ioJPEG, ppCurrent | ppJPEG, true},  {ppCurrent, ioPCX, ppCurrent | ppPCX, true},
      {ppCurrent, ioBMP, ppCurrent | ppBMP, true},    {ppCurrent, ioPNG, ppCurrent | ppPNG, true},
      {ppCurrent, ioTGA, ppCurrent | ppTGA, true},    {ppCurrent, ioJP2, ppCurrent | ppJ2000, true},
      {ppCurrent, ioJ2K, ppCurrent | ppJ2000, true},  {ppCurrent, ioICO, ppCurrent, false},
      {ppCurrent, 0, ppCurrent, false},               {ppCurrent | ppGIF, ioICO, ppCurrent | ppGIF, true},
      {ppJPEG, ioTIFF, ppJPEG, true},                 {ppAll, ioICO, ppAll, true},
      {ppCurrent | ppAll, ioICO, ppCurrent | ppAll, true}, {ppPNG | ppCurrent, ioPNG, ppPNG | ppCurrent, true},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << "set " << r.set << " type " << r.fileType);
    TIOParamsVals params;
    params.FileType = r.fileType;
    std::unique_ptr<TfIOPreviews> made(::MakeForm<TfIOPreviews>(nullptr));
    TfIOPreviews& d = *made;
    d.Params = &params;
    EXPECT_EQ(d.SetPages(r.set), r.accepted);
    // Checked for refused sets as well: the set is stored even when SetPages returns false.
    EXPECT_EQ(d.Pages(), r.expected);
  }
}

TEST_F(Previews, TheFormIsLaidOutAtItsStatedSizes) {
  std::unique_ptr<TfIOPreviews> made(::MakeForm<TfIOPreviews>(nullptr));
  TfIOPreviews& d = *made;
  EXPECT_EQ(d.ClientWidth(), 527);
  EXPECT_EQ(d.ClientHeight(), 423);
  EXPECT_EQ(d.BorderStyle(), bsDialog);
  EXPECT_EQ(d.Position(), poScreenCenter);
  EXPECT_EQ(d.Font()->Name(), "Tahoma");
  EXPECT_EQ(d.Font()->Height(), -11);
  const struct {
    TControl* c;
    // Right and bottom are edges, not sizes. VovidEr1 is 201 - 10 = 191 wide and 158 - 23 = 135
    // high, and VovidEr2 comes to the same size at 418 - 227 and 158 - 23, so source and result
    // are shown at equal scale.
    TRect bounds;  // left, top, right, bottom
  } rows[] = {
      {d.VovidEr1, {10, 23, 201, 158}},   {d.VovidEr2, {227, 23, 418, 158}},   {d.pbrPreview, {11, 161, 417, 171}},
      {d.PageControl1, {10, 174, 427, 391}}, {d.Button1, {428, 21, 515, 44}}, {d.Button2, {428, 49, 515, 72}},
      {d.btnPreview, {428, 102, 515, 125}}, {d.btnApply, {428, 132, 515, 155}},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.c->Name());
    EXPECT_EQ(r.c->BoundsRect(), r.bounds);
  }
  EXPECT_EQ(d.chkLockPreview->Left(), 10);
  EXPECT_EQ(d.chkLockPreview->Top(), 399);
  EXPECT_TRUE(d.Button1->Default());
  EXPECT_TRUE(d.Button2->Cancel());
  EXPECT_EQ(d.Button2->ModalResult(), mrCancel);
  // The timer must start switched off, or a preview would be made 750 ms after creation without
  // any change by the user.
  EXPECT_FALSE(d.tmrApplyAct->Enabled());
  EXPECT_EQ(d.tmrApplyAct->Interval(), 750u);
  EXPECT_FALSE(d.btnApply->Enabled());
  EXPECT_EQ(d.CancelText, "&Cancel");
  EXPECT_EQ(d.BilevelMethod, 1);
  EXPECT_EQ(d.TrackBar13->ThumbLength(), 10);
  EXPECT_EQ(d.TrackBar13->Max(), 100);
  EXPECT_EQ(d.TrackBar13->Frequency(), 5);
  EXPECT_EQ(d.TrackBar1->Max(), 1000);
  EXPECT_EQ(d.TrackBar1->Frequency(), 20);
  EXPECT_EQ(d.UpDown1->Max(), 1000);
  // Eight formats have a page, and JPEG, TIFF and GIF have a second one for the simplified dialog,
  // which makes 11.
  EXPECT_EQ(d.PageControl1->PageCount(), 11);
  EXPECT_EQ(ItemsOf(d.ComboBox7), (std::vector<std::string>{"B/W", "16", "256", "16M", "16M (32bit)"}));
  EXPECT_EQ(ItemsOf(d.ComboBox12).size(), 10u);
  EXPECT_EQ(d.VovidEr1->MouseInteract(), IEMI(miZoom) | IEMI(miScroll));
}

TEST_F(Previews, TheBackgroundPictureFollowsTheLibrarysStyle) {
  // The style is a global of the library, so it is put back at the end. The checks in the loop are
  // non-fatal, so a failure still reaches that line.
  const uint8_t saved = IEPreviewBackgroundStyle;
  for (uint8_t style : {0, 1, 2}) {
    SCOPED_TRACE(int(style));
    IEPreviewBackgroundStyle = style;
    std::unique_ptr<TfIOPreviews> made(::MakeForm<TfIOPreviews>(nullptr));
    TfIOPreviews& d = *made;
    // A size other than the designed one shows that the picture is made again for the present
    // client area. It is compared with ClientWidth and ClientHeight, not with 600 and 480, because
    // the form's frame takes part of those bounds.
    d.SetBounds(0, 0, 600, 480);
    d.FormResize(&d);
    TBitmap* picture = d.Image1->Picture()->Bitmap();
    if (style == 0) {
      EXPECT_EQ(picture->Width(), 0);
      continue;
    }
    EXPECT_EQ(picture->Width(), d.ClientWidth());
    EXPECT_EQ(picture->Height(), d.ClientHeight());
  }
  IEPreviewBackgroundStyle = saved;
}

TEST_F(Previews, SetLanguageTakesTheMessageTable) {
  std::unique_ptr<TfIOPreviews> made(::MakeForm<TfIOPreviews>(nullptr));
  TfIOPreviews& d = *made;
  d.SetLanguage(msEnglish);
  EXPECT_EQ(d.Caption(), IEGetMessageText(37, msEnglish));
  // The expected texts include what the dialog puts round the table's words: a colon after most
  // labels, spaces round group titles. CheckBox5 has the colon and CheckBox6 does not, so the two
  // need separate entries.
  const struct {
    const char* name;
    std::string text;
  } rows[] = {
      {"Label1", "Original:"}, {"Label2", "Result:"}, {"Button1", "OK"}, {"Button2", "Cancel"},
      {"btnPreview", "Preview"}, {"chkLockPreview", "Lock preview"}, {"btnApply", "Apply"},
      {"GroupBox1", " Advanced "}, {"GroupBox2", " Scanned document info "}, {"lblQuality1", "Quality:"},
      {"CheckBox2", "Optimal Huffman"}, {"CheckBox3", "Progressive"}, {"CheckBox5", "Interlaced:"},
      {"CheckBox6", "Interlaced"}, {"CheckBox1", "Compression:"}, {"Label56", "Compression:"},
      {"lblOf", "of"}, {"lblRate", "Rate:"}, {"lblOrigBMP1", "Original size:"}, {"lblCompTIFF2", "Compressed size:"},
      {"lblXPos1", "Horz. Position (inch):"}, {"lblFilter", "Filter:"},
      // not translated
      {"Label100s", "1/100 s"},
  };
  for (const auto& r : rows) EXPECT_EQ(CaptionOf(&d, r.name), r.text) << r.name;
  EXPECT_EQ(ItemsOf(d.ComboBox1), (std::vector<std::string>{"ISlow", "IFast", "Float"}));
  EXPECT_EQ(d.CancelText, "&Cancel");
  // The German texts are read from the same table, so this checks which message goes to which
  // control and how it is decorated, not the wording: message 4 gets a leading ampersand, message
  // 1 a trailing colon.
  d.SetLanguage(msGerman);
  EXPECT_EQ(d.CancelText, "&" + IEGetMessageText(4, msGerman));
  EXPECT_EQ(CaptionOf(&d, "Label1"), IEGetMessageText(1, msGerman) + ":");
}

TEST_F(Previews, ActivationShowsThePagesOfTheSetAndTheFormatsPage) {
  struct Row {
    uint16_t set;
    int32_t fileType;
    bool simplified;
    std::vector<const char*> visible;
    const char* active;
  };
  // The simplified flag swaps in the pages ending in 2 for JPEG, TIFF and GIF; the other formats
  // have one page for both modes. If the record's format has no page in the set, the first visible
  // one becomes active: a GIF record with ppJPEG | ppPNG opens on TabSheetJPEG2.
  const Row rows[] = {
      {ppCurrent, ioBMP, false, {"TabSheetBMP1"}, "TabSheetBMP1"},
      {ppCurrent, ioTIFF, true, {"TabSheetTIFF2"}, "TabSheetTIFF2"},
      {ppJPEG | ppPNG, ioPNG, false, {"TabSheetJPEG1", "TabSheetPNG1"}, "TabSheetPNG1"},
      {ppJPEG | ppPNG, ioGIF, true, {"TabSheetJPEG2", "TabSheetPNG1"}, "TabSheetJPEG2"},
      {ppAll, ioJ2K, true,
       {"TabSheetJPEG2", "TabSheetTIFF2", "TabSheetGIF2", "TabSheetBMP1", "TabSheetPCX1", "TabSheetPNG1",
        "TabSheetTGA1", "TabSheetJ20001"},
       "TabSheetJ20001"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.active);
    TfIOPreviews& d = Open(r.fileType, r.simplified, r.set);
    std::vector<std::string> shown;
    for (int32_t i = 0; i < d.PageControl1->PageCount(); ++i)
      if (d.PageControl1->Pages(i)->TabVisible()) shown.push_back(d.PageControl1->Pages(i)->Name());
    EXPECT_EQ(shown, std::vector<std::string>(r.visible.begin(), r.visible.end()));
    ASSERT_NE(d.ActivePage(), nullptr);
    EXPECT_EQ(d.ActivePage()->Name(), r.active);
    EXPECT_TRUE(d.PageControl1->Visible());
  }
}

TEST_F(Previews, TheTIFFCompressionListFollowsTheLZWEncoder) {
  struct Row {
    bool lzw;
    uint8_t value;
    const char* shown;
  };
  // The record's value is not the list index. LZW sits after the five leading entries and moves
  // the rest down by one, so ZIP, value 9, is at index 8 with the encoder and at index 7 without
  // it. Value 5 without an encoder falls back to Packbits; values the list does not know, such as
  // 6 or 200, show Uncompressed.
  const Row rows[] = {
      {true, 5, "LZW"},         {true, 6, "Uncompressed"}, {true, 200, "Uncompressed"}, {true, 9, "ZIP"},
      {false, 5, "Packbits"},   {false, 6, "Uncompressed"}, {false, 7, "JPEG"},        {false, 0, "Uncompressed"},
  };
  const TTIFFLZWCompressProc saved = IEDefTIFFLZWCompress;
  // Fatal, but placed before the slot is first changed, so returning here leaves the library as it
  // was.
  ASSERT_NE(saved, nullptr) << "the library start-up installs the LZW encoder";
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << "lzw " << r.lzw << " value " << int(r.value));
    // Has to be set before OpenOver, since the lists are filled while the dialog is built and
    // activated.
    IEDefTIFFLZWCompress = r.lzw ? saved : nullptr;
    params_ = std::make_unique<TIOParamsVals>();
    params_->FileType = ioTIFF;
    params_->TIFFCompression = r.value;
    TfIOPreviews& d = OpenOver(*params_);
    std::vector<std::string> expected{"Uncompressed", "CCITT1D", "G3Fax1D", "G3Fax2D", "G4Fax"};
    if (r.lzw) expected.push_back("LZW");
    for (const char* s : {"JPEG", "Packbits", "ZIP"}) expected.push_back(s);
    EXPECT_EQ(ItemsOf(d.ComboBox2), expected);
    EXPECT_EQ(ItemsOf(d.ComboBox16), expected);
    EXPECT_EQ(d.ComboBox2->Text(), r.shown);
  }
  IEDefTIFFLZWCompress = saved;
}

// Per page: the user's changes, then the working copy and, after OK, the record.
TEST_F(Previews, ControlChangesFillTheWorkingCopyAndOKWritesThem) {
  // Each row holds a user's edits and two checks: work looks at the working copy before OK, params
  // at the caller's record after it. Keeping them apart shows whether a wrong value comes from
  // reading the controls or from writing back.
  struct Row {
    const char* name;
    int32_t fileType;
    bool simplified;
    std::function<void(TfIOPreviews&)> change;
    std::function<void(const TIOPreviewsWork&)> work;
    std::function<void(const TIOParamsVals&)> params;
  };
  const Row rows[] = {
      {"JPEG full", ioJPEG, false,
       [](TfIOPreviews& d) {
         d.TrackBar13->SetPosition(33);
         Choose(d.ComboBox1, 2);
         Choose(d.ComboBox13, 1);
         // Text that does not parse must not raise an error; the working copy ends up with a
         // smoothing of 0.
         d.Edit23->SetText("not a number");
         d.CheckBox3->SetChecked(true);
         d.CheckBox2->SetChecked(true);
       },
       [](const TIOPreviewsWork& w) {
         EXPECT_EQ(w.JpegQuality, 33);
         EXPECT_EQ(w.JpegDCTMethod, 2);
         EXPECT_EQ(w.JpegColorSpace, 1);
         EXPECT_EQ(w.JpegSmoothing, 0);
         EXPECT_TRUE(w.JpegProgressive);
         EXPECT_TRUE(w.JpegOptimizeHuffman);
       },
       [](const TIOParamsVals& p) {
         EXPECT_EQ(p.FileType, ioJPEG);
         EXPECT_EQ(p.JpegQuality, 33);
         EXPECT_EQ(p.JpegDCTMethod, 2);
         EXPECT_EQ(p.JpegColorSpace, 1);
         EXPECT_TRUE(p.JpegProgressive);
       }},
      {"JPEG quality typed, not a number", ioJPEG, true, [](TfIOPreviews& d) { d.Edit16->SetText("abc"); },
       [](const TIOPreviewsWork& w) { EXPECT_EQ(w.JpegQuality, 50); },
       [](const TIOParamsVals& p) { EXPECT_EQ(p.JpegQuality, 50); }},
      {"TIFF photometric RGBPalette chooses 256", ioTIFF, false,
       [](TfIOPreviews& d) {
         // The photometric choice also drives the colour depth: index 3 sets 8 bits and 1 sample
         // without the colour list being touched.
         Choose(d.ComboBox3, 3);
         d.Edit1->SetText("x");
         d.Edit7->SetText("4");
         d.Edit8->SetText("9");
         d.Edit4->SetText("doc");
       },
       [](const TIOPreviewsWork& w) {
         EXPECT_EQ(w.TIFFPhotometric, 3);
         EXPECT_EQ(w.BitsPerSample, 8);
         EXPECT_EQ(w.SamplesPerPixel, 1);
         EXPECT_EQ(w.TIFFImageIndex, 0);
       },
       [](const TIOParamsVals& p) {
         EXPECT_EQ(p.FileType, ioTIFF);
         EXPECT_EQ(p.TIFFPhotometric, 3);
         EXPECT_EQ(p.BitsPerSample, 8);
         EXPECT_EQ(p.SamplesPerPixel, 1);
         EXPECT_EQ(p.TIFFPageNumber, 4);
         EXPECT_EQ(p.TIFFPageCount, 9);
         EXPECT_EQ(p.TIFFDocumentName, "doc");
       }},
      {"TIFF B/W turns RGB into BlackIsZero", ioTIFF, false, [](TfIOPreviews& d) { Choose(d.ComboBox4, 0); },
       [](const TIOPreviewsWork& w) {
         // The dependency runs the other way here: choosing one bit per pixel cannot stay with an
         // RGB photometric, so that is changed to 1 as well.
         EXPECT_EQ(w.TIFFPhotometric, 1);
         EXPECT_EQ(w.BitsPerSample, 1);
       },
       [](const TIOParamsVals& p) {
         EXPECT_EQ(p.TIFFPhotometric, 1);
         EXPECT_EQ(p.BitsPerSample, 1);
         EXPECT_EQ(p.SamplesPerPixel, 1);
       }},
      {"TIFF CMYK", ioTIFF, false, [](TfIOPreviews& d) { Choose(d.ComboBox3, 5); },
       [](const TIOPreviewsWork& w) { EXPECT_EQ(w.SamplesPerPixel, 4); },
       [](const TIOParamsVals& p) {
         EXPECT_EQ(p.BitsPerSample, 8);
         EXPECT_EQ(p.SamplesPerPixel, 4);
       }},
      {"TIFF simplified G4Fax", ioTIFF, true, [](TfIOPreviews& d) { Choose(d.ComboBox16, 4); },
       [](const TIOPreviewsWork& w) {
         // Fax codings hold bilevel images only, so picking entry 4 also forces 1 bit per sample
         // and photometric 1.
         EXPECT_EQ(w.TIFFCompression, 4);
         EXPECT_EQ(w.BitsPerSample, 1);
         EXPECT_EQ(w.TIFFPhotometric, 1);
       },
       [](const TIOParamsVals& p) {
         EXPECT_EQ(p.TIFFCompression, 4);
         EXPECT_EQ(p.BitsPerSample, 1);
         EXPECT_EQ(p.SamplesPerPixel, 1);
       }},
      {"TIFF simplified colours reset a fax compression", ioTIFF, true,
       [](TfIOPreviews& d) {
         // The order matters: the first pick forces 1 bit, the second asks for 8 bits. A fax
         // compression cannot hold those, so the later choice wins and the compression goes back
         // to 0.
         Choose(d.ComboBox16, 4);
         Choose(d.ComboBox17, 2);
       },
       [](const TIOPreviewsWork& w) {
         EXPECT_EQ(w.TIFFCompression, 0);
         EXPECT_EQ(w.BitsPerSample, 8);
       },
       [](const TIOParamsVals& p) { EXPECT_EQ(p.TIFFCompression, 0); }},
      {"GIF", ioGIF, false,
       [](TfIOPreviews& d) {
         // The GIF list counts bits from one: index 3 gives 4 bits, that is 16 colours, just as
         // index 0 gives 1 bit and index 1 gives 2 in the tests further down.
         Choose(d.ComboBox5, 3);
         d.Edit12->SetText("abc");
         d.Edit10->SetText("7");
         d.CheckBox5->SetChecked(true);
         d.CheckBox4->SetChecked(true);
       },
       [](const TIOPreviewsWork& w) {
         EXPECT_EQ(w.BitsPerSample, 4);
         EXPECT_EQ(w.GIFDelayTime, 0);
         EXPECT_EQ(w.GIFXPos, 7);
         EXPECT_TRUE(w.GIFInterlaced);
       },
       [](const TIOParamsVals& p) {
         EXPECT_EQ(p.FileType, ioGIF);
         EXPECT_EQ(p.BitsPerSample, 4);
         EXPECT_EQ(p.GIFXPos, 7);
         EXPECT_TRUE(p.GIFTransparent);
         EXPECT_TRUE(p.GIFInterlaced);
       }},
      {"BMP 16M (32bit) is 8 bits 3 samples", ioBMP, false,
       [](TfIOPreviews& d) {
         Choose(d.ComboBox7, 4);
         Choose(d.ComboBox6, 1);
       },
       [](const TIOPreviewsWork& w) {
         EXPECT_EQ(w.BitsPerSample, 8);
         EXPECT_EQ(w.SamplesPerPixel, 3);
         EXPECT_EQ(w.BMPCompression, 1);
       },
       [](const TIOParamsVals& p) {
         EXPECT_EQ(p.FileType, ioBMP);
         EXPECT_EQ(p.BitsPerSample, 8);
         EXPECT_EQ(p.SamplesPerPixel, 3);
         EXPECT_EQ(p.BMPCompression, 1);
       }},
      {"PCX 16 uncompressed", ioPCX, false,
       [](TfIOPreviews& d) {
         Choose(d.ComboBox9, 1);
         Choose(d.ComboBox8, 0);
       },
       [](const TIOPreviewsWork& w) { EXPECT_EQ(w.BitsPerSample, 4); },
       [](const TIOParamsVals& p) {
         EXPECT_EQ(p.FileType, ioPCX);
         EXPECT_EQ(p.BitsPerSample, 4);
         EXPECT_EQ(p.SamplesPerPixel, 1);
         EXPECT_EQ(p.PCXCompression, 0);
       }},
      {"PNG", ioPNG, false,
       [](TfIOPreviews& d) {
         Choose(d.ComboBox10, 0);
         Choose(d.ComboBox11, 2);
         Choose(d.ComboBox12, 9);
         d.CheckBox6->SetChecked(true);
       },
       [](const TIOPreviewsWork& w) { EXPECT_EQ(w.PNGCompression, 9); },
       [](const TIOParamsVals& p) {
         EXPECT_EQ(p.FileType, ioPNG);
         EXPECT_EQ(p.BitsPerSample, 1);
         EXPECT_EQ(p.PNGFilter, 2);
         EXPECT_EQ(p.PNGCompression, 9);
         EXPECT_TRUE(p.PNGInterlaced);
       }},
      {"TGA", ioTGA, false,
       [](TfIOPreviews& d) {
         Choose(d.ComboBox14, 1);
         d.CheckBox1->SetChecked(false);
         d.Edit13->SetText("name");
         d.Edit14->SetText("text");
       },
       [](const TIOPreviewsWork& w) { EXPECT_FALSE(w.TGACompressed); },
       [](const TIOParamsVals& p) {
         EXPECT_EQ(p.FileType, ioTGA);
         EXPECT_EQ(p.BitsPerSample, 8);
         EXPECT_EQ(p.SamplesPerPixel, 1);
         EXPECT_FALSE(p.TGACompressed);
         EXPECT_EQ(p.TGAImageName, "name");
         EXPECT_EQ(p.TGADescription, "text");
       }},
      {"JPEG 2000 gray at 250", ioJ2K, false,
       [](TfIOPreviews& d) {
         // The edit holds thousandths, so 250 becomes a rate of 250 / 1000 = 0.25.
         d.Edit15->SetText("250");
         Choose(d.ComboBox15, 0);
       },
       [](const TIOPreviewsWork& w) {
         EXPECT_DOUBLE_EQ(w.J2000Rate, 0.25);
         EXPECT_EQ(w.J2000ColorSpace, 0);
       },
       [](const TIOParamsVals& p) {
         EXPECT_EQ(p.FileType, ioJ2K);
         EXPECT_DOUBLE_EQ(p.J2000Rate, 0.25);
         EXPECT_EQ(p.BitsPerSample, 8);
         EXPECT_EQ(p.SamplesPerPixel, 1);
         EXPECT_EQ(p.J2000ColorSpace, 0);
       }},
      {"JPEG 2000 rate not a number", ioJP2, false, [](TfIOPreviews& d) { d.Edit15->SetText("x"); },
       [](const TIOPreviewsWork& w) { EXPECT_DOUBLE_EQ(w.J2000Rate, 1.0); },
       [](const TIOParamsVals& p) { EXPECT_EQ(p.FileType, ioJ2K); }},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    TfIOPreviews& d = Open(r.fileType, r.simplified);
    if (r.fileType == ioJP2) {
      // Start from a rate the edit's fallback differs from.
      params_->J2000Rate = 0.5;
      // Switching to the page already shown reloads the controls and the working copy from the
      // record; without it the dialog would not see the rate changed after Open.
      SwitchTo(d, d.ActivePage());
    }
    r.change(d);
    r.work(d.Work());
    // Checked before OK, as proof that the edit went through a live change handler and did not
    // merely alter the control.
    EXPECT_TRUE(d.btnApply->Enabled());
    d.Button1Click(d.Button1);
    // No modal loop is running, so the click only leaves its result in ModalResult; the form stays
    // alive for the next checks.
    EXPECT_EQ(d.ModalResult(), mrOk);
    r.params(*params_);
  }
}

TEST_F(Previews, ApplyWritesAndDisablesItselfCancelWritesNothingMore) {
  TfIOPreviews& d = Open(ioBMP);
  // Index 1 is the entry "16", which is 4 bits per sample. The record takes it when Apply is
  // clicked, and the next pick enables the button again.
  Choose(d.ComboBox7, 1);
  d.btnApplyClick(d.btnApply);
  EXPECT_FALSE(d.btnApply->Enabled());
  EXPECT_EQ(params_->BitsPerSample, 4);
  Choose(d.ComboBox7, 0);
  EXPECT_TRUE(d.btnApply->Enabled());
  EXPECT_EQ(params_->BitsPerSample, 4);  // not applied yet, and Cancel will not
}

TEST_F(Previews, APageSwitchDropsEditsNotApplied) {
  TfIOPreviews& d = Open(ioBMP);
  params_->BitsPerSample = 8;
  params_->SamplesPerPixel = 1;
  // The record was changed behind the open dialog, so the page is entered again to load it. 8 bits
  // with 1 sample select index 2, the entry "256".
  SwitchTo(d, d.TabSheetBMP1);
  EXPECT_EQ(d.ComboBox7->ItemIndex(), 2);
  Choose(d.ComboBox7, 0);
  EXPECT_EQ(d.Work().BitsPerSample, 1);
  SwitchTo(d, d.TabSheetPCX1);
  // Entering a page rebuilds the working copy from the record, so the 1 bit picked on the BMP page
  // is gone, and Apply is disabled because nothing is pending any more.
  EXPECT_EQ(d.Work().BitsPerSample, 8);
  EXPECT_FALSE(d.btnApply->Enabled());
  SwitchTo(d, d.TabSheetBMP1);
  EXPECT_EQ(d.ComboBox7->ItemIndex(), 2);
  // Even OK writes 8: the dropped edit must not come back from the BMP page's controls.
  d.Button1Click(d.Button1);
  EXPECT_EQ(params_->BitsPerSample, 8);
}

TEST_F(Previews, LockPreviewMakesOnePreviewForChangesWithinItsInterval) {
  TfIOPreviews& d = Open(ioJPEG);
  d.chkLockPreview->SetChecked(true);
  EXPECT_FALSE(d.btnPreview->Visible());
  // Counted after the lock is switched on, so that a preview made by the switch itself would not
  // disturb the comparison.
  const int32_t before = d.PreviewCount();
  d.TrackBar13->SetPosition(20);
  d.TrackBar13->SetPosition(30);
  d.TrackBar13->SetPosition(40);
  EXPECT_EQ(d.PreviewCount(), before);
  EXPECT_TRUE(d.tmrApplyAct->Enabled());
  // Stands for the interval running out. The three moves left one pending tick, which makes one
  // preview and then stops the timer, so an idle dialog does not keep making previews.
  d.tmrApplyAct->OnTimer(d.tmrApplyAct);
  EXPECT_EQ(d.PreviewCount(), before + 1);
  EXPECT_FALSE(d.tmrApplyAct->Enabled());
  // Without the lock a change schedules nothing.
  d.chkLockPreview->SetChecked(false);
  EXPECT_TRUE(d.btnPreview->Visible());
  const int32_t unlocked = d.PreviewCount();
  d.TrackBar13->SetPosition(60);
  EXPECT_FALSE(d.tmrApplyAct->Enabled());
  EXPECT_EQ(d.PreviewCount(), unlocked);
}

TEST_F(Previews, EventsAreIgnoredWhileNotLive) {
  std::unique_ptr<TfIOPreviews> made(::MakeForm<TfIOPreviews>(nullptr));
  TfIOPreviews& d = *made;
  TIOParamsVals params;
  params.FileType = ioBMP;
  d.Params = &params;
  // Params is set but FormActivate has never run, so the pick reaches the handler and must change
  // nothing. Otherwise filling the lists during set-up would count as edits by the user.
  Choose(d.ComboBox7, 0);  // before activation
  EXPECT_FALSE(d.btnApply->Enabled());
  EXPECT_EQ(d.PreviewCount(), 0);
}

// The size shown equals the byte count of the same save made here.
TEST_F(Previews, TheCompressedSizeIsThatOfTheSameSave) {
  // Here change makes the edits in the dialog, while setup writes by hand the values those edits
  // should lead to. Equal byte counts therefore also show that the controls were turned into the
  // right parameters.
  struct Row {
    const char* name;
    int32_t fileType;
    std::function<void(TfIOPreviews&)> change;
    std::function<void(TVovidErIO&, TStream&)> save;
    std::function<void(TIOParamsVals&)> setup;
    const char* valueLabel;
  };
  const Row rows[] = {
      {"JPEG 40", ioJPEG, [](TfIOPreviews& d) { d.TrackBar13->SetPosition(40); },
       [](TVovidErIO& io, TStream& s) { io.SaveToStreamJpeg(s); },
       [](TIOParamsVals& p) {
         p.JpegQuality = 40;
         p.JpegColorSpace = 2;
       },
       "lblCompValJPEG1"},
      {"BMP 256 RLE", ioBMP,
       [](TfIOPreviews& d) {
         Choose(d.ComboBox7, 2);
         Choose(d.ComboBox6, 1);
       },
       [](TVovidErIO& io, TStream& s) { io.SaveToStreamBMP(s); },
       [](TIOParamsVals& p) {
         p.BitsPerSample = 8;
         p.SamplesPerPixel = 1;
         p.BMPCompression = 1;
       },
       "lblCompValBMP1"},
      {"PNG 16M", ioPNG, [](TfIOPreviews& d) { Choose(d.ComboBox10, 2); },
       [](TVovidErIO& io, TStream& s) { io.SaveToStreamPNG(s); },
       [](TIOParamsVals& p) {
         p.BitsPerSample = 8;
         p.SamplesPerPixel = 3;
       },
       "lblCompValPNG1"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    TfIOPreviews& d = Open(r.fileType);
    r.change(d);
    d.MakePreview();
    // The same image and record, saved by the test's own component.
    TIEBitmap copy;
    Paint(copy);
    TVovidErIO io(nullptr);
    io.SetAttachedBitmap(&copy);
    // Starts from the source view's own parameters, so fields that setup does not mention match
    // those of the dialog's save.
    io.Params().Assign(&d.VovidEr1->GetIO()->Params());
    r.setup(io.Params());
    TMemoryStream ms;
    r.save(io, ms);
    ASSERT_GT(ms.Size(), 0);
    EXPECT_EQ(d.LastCompressedSize(), ms.Size());
    EXPECT_EQ(CaptionOf(&d, r.valueLabel), IEBytesToText(ms.Size(), 102400));
    // The BMP page's label is read in each row, whichever page is active, so the original size
    // must be filled in there too. The cast comes first so that the product is computed in 64
    // bits.
    EXPECT_EQ(CaptionOf(&d, "lblOrigValBMP1"), IEBytesToText(int64_t(copy.GetRowLen()) * copy.GetHeight(), 102400));
  }
}

TEST_F(Previews, ThePreviewReducesTheResultsColours) {
  TfIOPreviews& d = Open(ioGIF);
  Choose(d.ComboBox5, 2);  // 8 colours
  d.MakePreview();
  // Index 2 means 3 bits, and the result's palette must hold exactly 2^3 = 8 entries, not a full
  // table of 256.
  EXPECT_EQ(d.VovidEr2->GetIO()->Params().ColorMap.size(), 8u);
  EXPECT_EQ(d.VovidEr2->GetIEBitmap()->GetWidth(), 40);
  // The result follows the source view's zoom, at once and after a preview.
  d.VovidEr1->SetZoom(250);
  EXPECT_DOUBLE_EQ(d.VovidEr2->ZoomPercentX(), 250);
  d.VovidEr1->SetZoom(300);
  d.MakePreview();
  EXPECT_DOUBLE_EQ(d.VovidEr2->ZoomPercentX(), 300);
  EXPECT_FALSE(d.pbrPreview->Visible());
}

TEST_F(Previews, ProgressIsScaledByThePagesDivisorAndOffset) {
  struct Row {
    int32_t fileType;
    int32_t percent, shown;
  };
  // JPEG: saving is the first half, loading the result the second.
  const Row rows[] = {{ioJPEG, 40, 70}, {ioJ2K, 41, 71}, {ioBMP, 40, 40}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.fileType);
    TfIOPreviews& d = Open(r.fileType);
    // Running a preview first leaves the scaling of its last stage in place for the direct
    // ViewProgress call. For JPEG that is the loading half, so 40 shows as 40 / 2 + 50 = 70; BMP
    // has no split and shows 40 unchanged.
    d.MakePreview();
    d.ViewProgress(d.VovidEr2, r.percent);
    EXPECT_EQ(d.pbrPreview->Position(), r.shown);
    EXPECT_TRUE(d.pbrPreview->Visible());
  }
}

TEST_F(Previews, AGIFPreviewHasAPaletteWhateverSamplesTheRecordHeld) {
  // Built by hand because Open would make its own record. Three samples would mean true colour,
  // but a GIF result needs a palette, so the 8 bits must count alone and give 256 entries.
  params_ = std::make_unique<TIOParamsVals>();
  params_->FileType = ioGIF;
  params_->BitsPerSample = 8;
  params_->SamplesPerPixel = 3;  // as a JPEG load leaves it
  TfIOPreviews& d = OpenOver(*params_);
  d.MakePreview();
  EXPECT_EQ(d.VovidEr2->GetIO()->Params().ColorMap.size(), 256u);
}

TEST_F(Previews, AnImageTheWriterRefusesShowsNoSize) {
  TfIOPreviews& d = Open(ioGIF);
  d.MakePreview();
  // A real size has to be there first, or the dashes expected after the failure would prove
  // nothing.
  ASSERT_NE(CaptionOf(&d, "lblCompValGIF1"), "---");
  // Without an LZW encoder the GIF writer gives up on every image.
  const TGIFLZWCompressProc saved = IEDefGIFLZWCompress;
  IEDefGIFLZWCompress = nullptr;
  // The component's parameters have an encoder slot of their own, so clearing the global default
  // alone might leave the writer with a working encoder.
  d.VovidEr1->GetIO()->Params().GIFLZWCompress = nullptr;
  d.SetCaption("Parameters preview");
  ASSERT_NO_THROW(d.MakePreview());
  IEDefGIFLZWCompress = saved;
  EXPECT_EQ(d.Caption(), TfIOPreviews::kFailedCaption);
  EXPECT_EQ(CaptionOf(&d, "lblCompValGIF1"), "---");
  EXPECT_FALSE(d.pbrPreview->Visible());
  // The parameters are still written.
  Choose(d.ComboBox5, 0);
  d.Button1Click(d.Button1);
  EXPECT_EQ(params_->FileType, ioGIF);
  EXPECT_EQ(params_->BitsPerSample, 1);
}

TEST_F(Previews, AnEmptiedSourceShowsTheFailureCaptionAndNothingElse) {
  TfIOPreviews& d = Open(ioBMP);
  d.SetCaption("Parameters preview");
  // With no source image there is nothing to measure, so the old size text stays. This differs
  // from a writer that refuses the image, where the size is replaced by dashes.
  const std::string sizeBefore = CaptionOf(&d, "lblCompValBMP1");
  d.VovidEr1->MakeEmpty();
  ASSERT_NO_THROW(d.MakePreview());
  EXPECT_EQ(d.Caption(), TfIOPreviews::kFailedCaption);
  EXPECT_EQ(CaptionOf(&d, "lblCompValBMP1"), sizeBefore);
  // Parameters can still be edited and applied.
  Choose(d.ComboBox7, 0);
  d.Button1Click(d.Button1);
  EXPECT_EQ(params_->BitsPerSample, 1);
}

TEST_F(Previews, SimplifiedGeometryFollowsTheScreensPixelsPerInch) {
  struct Row {
    int ppi;
    int32_t pageHeight, formHeight, lockTop;
  };
  // The second row is the first times 144 / 96 = 1.5: 130 becomes 195, 368 becomes 552 and 310
  // becomes 465.
  const Row rows[] = {{96, 130, 368, 310}, {144, 195, 552, 465}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.ppi);
    win::SetScreenLogPixels(r.ppi);
    TIEBitmap target;
    Paint(target);
    TVovidErIO io(nullptr);
    io.SetAttachedBitmap(&target);
    io.Params().FileType = ioBMP;
    io.SimplifiedParamsDialogs = true;
    int32_t pageHeight = 0, formHeight = 0, lockTop = 0, sizeTop = 0, sizeValueTop = 0;
    // The event hands over the form before it is activated, when the simplified layout is not yet
    // in place. The sizes are therefore read from AfterActivation.
    io.OnIOPreview = [&](TObject*, TObject* form) {
      auto* d = dynamic_cast<TfIOPreviews*>(form);
      ASSERT_NE(d, nullptr);
      AfterActivation(d, [&, d] {
        pageHeight = d->PageControl1->Height();
        formHeight = d->Height();
        lockTop = d->chkLockPreview->Top();
        sizeTop = dynamic_cast<TControl*>(d->FindComponent("lblOrigPNG1"))->Top();
        sizeValueTop = dynamic_cast<TControl*>(d->FindComponent("lblCompValJ20001"))->Top();
        // Escape presses the Cancel button and ends the modal loop; without it DoPreviews would
        // not return. This is also why the call below gives false.
        backend_->Key(win::VK_ESCAPE);
      });
    };
    EXPECT_FALSE(io.DoPreviews(ppAll));
    EXPECT_EQ(pageHeight, r.pageHeight);
    EXPECT_EQ(formHeight, r.formHeight);
    EXPECT_EQ(lockTop, r.lockTop);
    // These two tops are expected at both resolutions, unlike the sizes above. They are read from
    // the PNG and JPEG 2000 pages although a BMP record is shown, so the move applies to pages
    // that are not active too.
    EXPECT_EQ(sizeTop, 61);
    EXPECT_EQ(sizeValueTop, 77);
  }
}

TEST_F(Previews, DoPreviewsOKByAClickWritesTheParameters) {
  TIEBitmap target;
  Paint(target);
  TVovidErIO io(nullptr);
  io.SetAttachedBitmap(&target);
  io.Params().FileType = ioPCX;
  io.SimplifiedParamsDialogs = false;
  // The Apply button is shown on request only, through this option.
  io.PreviewsParams = {ioppApplyButton};
  bool applyVisible = false;
  TfIOPreviews* shown = nullptr;
  io.OnIOPreview = [&](TObject* sender, TObject* form) {
    EXPECT_EQ(sender, &io);
    shown = dynamic_cast<TfIOPreviews*>(form);
    ASSERT_NE(shown, nullptr);
    applyVisible = shown->btnApply->Visible();
    EXPECT_EQ(shown->VovidEr1->GetIEBitmap(), &target);  // shown, not copied
    AfterActivation(shown, [&] {
      Choose(shown->ComboBox9, 0);
      // The click goes in while DoPreviews is inside its modal loop, and ends that loop with OK;
      // the pick before it has to be in the working copy by then.
      ClickCentre(shown->Button1);
    });
  };
  EXPECT_TRUE(io.DoPreviews(ppCurrent));
  EXPECT_TRUE(applyVisible);
  EXPECT_EQ(io.Params().FileType, ioPCX);
  EXPECT_EQ(io.Params().BitsPerSample, 1);
  // The dialog showed the caller's own bitmap, so closing it must neither detach the bitmap from
  // the component nor free it.
  EXPECT_EQ(io.IEBitmap(), &target);
  EXPECT_EQ(target.GetWidth(), 40);  // the target survives the dialog
}

TEST_F(Previews, DoPreviewsConvertsTheTargetAndNeedsItsSlot) {
  struct Row {
    TIEPixelFormat before, after;
  };
  // The 8-bit formats are converted to 24-bit and the 1-bit format is left alone. The target is
  // converted even though the icon type has no page and the call then returns false.
  const Row rows[] = {{ie8g, ie24RGB}, {ie8p, ie24RGB}, {ie1g, ie1g}, {ie24RGB, ie24RGB}};
  for (const Row& r : rows) {
    SCOPED_TRACE(int(r.before));
    TIEBitmap target;
    ASSERT_TRUE(target.Allocate(8, 6, r.before));
    TVovidErIO io(nullptr);
    io.SetAttachedBitmap(&target);
    io.Params().FileType = ioICO;  // no page: nothing is shown
    EXPECT_FALSE(io.DoPreviews(ppCurrent));
    EXPECT_EQ(target.GetPixelFormat(), r.after);
  }
  // Without the view unit's opener the call says which slot is missing.
  TIEBitmap target;
  Paint(target);
  TVovidErIO io(nullptr);
  io.SetAttachedBitmap(&target);
  // The input/output component reaches the dialog through an installed opener. With the slot empty
  // the call must raise an error naming it, not return false as if the user had cancelled.
  IERemovePreviewsDialog();
  try {
    io.DoPreviews(ppAll);
    ADD_FAILURE() << "no error";
  } catch (const Exception& e) {
    EXPECT_NE(std::string(e.Message()).find("IEIOPreviewsDialog"), std::string::npos) << e.Message();
  }
  // The opener is shared by the whole program, so later tests need it back. ADD_FAILURE does not
  // leave the function, so this line is reached even when no error was raised.
  IEInstallPreviewsDialog();
}

TEST_F(Previews, DoPreviewsHandledOrWithoutAPageShowsNothing) {
  TIEBitmap target;
  Paint(target);
  TVovidErIO io(nullptr);
  io.SetAttachedBitmap(&target);
  int32_t activations = 0;
  Screen->OnActiveFormChange = [&](TObject*) { ++activations; };
  // An application can supply its own dialog: once handled is set, DoPreviews reports success
  // without creating a form.
  io.OnDoPreviews = [](TObject*, bool& handled) { handled = true; };
  EXPECT_TRUE(io.DoPreviews(ppAll));
  // This handler leaves handled alone, so the call goes on to the page check. An icon with
  // ppCurrent has no page, and the call must return false before OnIOPreview is raised.
  io.OnDoPreviews = [](TObject*, bool&) {};
  io.Params().FileType = ioICO;
  bool previewEvent = false;
  io.OnIOPreview = [&](TObject*, TObject*) { previewEvent = true; };
  EXPECT_FALSE(io.DoPreviews(ppCurrent));
  EXPECT_FALSE(previewEvent);
  EXPECT_EQ(activations, 0);
}

TEST_F(Previews, TheGIFPanelsPickFromTheResultsPaletteMadeFirst) {
  TfIOPreviews& d = Open(ioGIF);
  // The panel is clicked with injected input, which needs a visible form whose pending messages
  // have been processed; calling handlers on a hidden one would not do.
  d.Show();
  Pump();
  d.SetLanguage(msEnglish);
  Choose(d.ComboBox5, 1);  // 4 colours
  // Empties the result's palette so that the panel has no colours to offer until it makes a
  // preview itself; the count taken next must rise by exactly one.
  d.VovidEr2->GetIO()->Params().FreeColorMap();
  const int32_t before = d.PreviewCount();
  std::string cancelCaption;
  TRGB expected{};
  // Installed before the click, because the click does not return until the palette dialog has
  // closed.
  WhenActive([](TCustomForm* f) { return dynamic_cast<TVovidErPaletteDialog*>(f) != nullptr; },
             [&](TCustomForm* f) {
               auto* pal = static_cast<TVovidErPaletteDialog*>(f);
               cancelCaption = pal->CancelButton()->Caption();
               // Read inside the script, once the preview has filled the palette again. Four
               // colours were chosen, so entry 2 exists.
               expected = d.VovidEr2->GetIO()->Params().ColorMap[2];
               MoveTo(pal, 40, 5);  // cell 2
               Click(pal, 40, 5);
             });
  // The user's click on the panel; the palette's own loop runs inside it.
  Click(d.Panel4, 10, 10);
  Pump();
  EXPECT_EQ(d.PreviewCount(), before + 1);
  // The palette dialog takes its Cancel caption from the CancelText that SetLanguage stored, so
  // the two dialogs use the same language.
  EXPECT_EQ(cancelCaption, "&Cancel");
  EXPECT_EQ(d.Work().GIFBackground, expected);
  // The preview form's activation after the palette closed kept the
  // colour choice that was not applied yet.
  EXPECT_EQ(d.Work().BitsPerSample, 2);
  EXPECT_TRUE(d.btnApply->Enabled());
  d.Button1Click(d.Button1);
  EXPECT_EQ(params_->GIFBackground, expected);
}

}  // namespace
