// TfIOPreviews: the "Parameters preview" dialog. It edits the save parameters
// of one format (JPEG, TIFF, GIF, BMP, PCX, PNG, TGA, JPEG 2000) in a private
// working copy while showing the image before and after compression and the
// compressed size; only OK and Apply write the copy back into Params.
//
// The input/output component reaches it through IEIOPreviewsDialog
// (imaging/io/vovideriocomp.h), which the view unit's start-up installs.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "imaging/core/iebitmap.h"
#include "imaging/io/iedefs.h"
#include "platform/vcl/forms.h"

class TVovidErView;
class TVovidErIO;
class TIOParamsVals;
class TLabel;
class TEdit;
class TComboBox;
class TCheckBox;
class TButton;
class TPanel;
class TGroupBox;
class TImage;
class TTrackBar;
class TUpDown;
class TProgressBar;
class TPageControl;
class TTabSheet;
class TColorDialog;
class TTimer;
class TStream;

// The dialog's working copy: one field per parameter its pages edit.
struct TIOPreviewsWork {
  int32_t JpegQuality = 0;
  uint8_t JpegDCTMethod = 0;
  int32_t JpegSmoothing = 0;
  uint8_t JpegColorSpace = 0;
  bool JpegOptimizeHuffman = false;
  bool JpegProgressive = false;
  uint8_t TIFFCompression = 0;
  int32_t TIFFImageIndex = 0;
  uint8_t TIFFPhotometric = 0;
  int32_t BitsPerSample = 8;
  int32_t SamplesPerPixel = 3;
  std::string TIFFDocumentName, TIFFImageDescription, TIFFPageName;
  int32_t TIFFPageNumber = 0, TIFFPageCount = 0, TIFFXPos = 0, TIFFYPos = 0;
  int32_t GIFImageIndex = 0;
  bool GIFTransparent = false;
  TRGB GIFTranspColor{};
  bool GIFInterlaced = false;
  TRGB GIFBackground{};
  int32_t GIFXPos = 0, GIFYPos = 0, GIFDelayTime = 0;
  uint8_t BMPCompression = 0;
  uint8_t PCXCompression = 0;
  TRGB PNGBackground{};
  uint8_t PNGFilter = 0;
  int32_t PNGCompression = 0;
  bool PNGInterlaced = false;
  TRGB TGABackground{};
  bool TGACompressed = false;
  std::string TGAImageName, TGADescription;
  double J2000Rate = 1;
  uint8_t J2000ColorSpace = 0;
  bool HasLZW = false;  // the record's LZW compressor is installed
};

class TfIOPreviews : public TForm {
  DX_COMPONENT_CLASS(TfIOPreviews, TForm)
public:
  // Made through MakeForm, which reads the description and runs FormCreate.
  explicit TfIOPreviews(TComponent* AOwner);
  ~TfIOPreviews() override;

  TIOParamsVals* Params = nullptr;  // owned by the caller
  uint16_t Pages() const { return pages_; }
  bool Simplified = false;
  bool DefaultLockPreview = false;
  uint8_t BilevelMethod = 1;
  std::string CancelText;

  // Stores the page set, resolving the current-format bit; False when
  // nothing is left to show.
  bool SetPages(uint16_t pages);
  void SetLanguage(TMsgLanguage language);

  const TIOPreviewsWork& Work() const { return work_; }
  // Compressed size of the last preview (bytes), -1 before any.
  int64_t LastCompressedSize() const { return lastSize_; }
  // Previews made since creation.
  int32_t PreviewCount() const { return previewCount_; }
  // The active page as shown (full or simplified).
  TTabSheet* ActivePage() const;
  // The page of a format bit (ppJPEG .. ppJ2000) in the current mode.
  TTabSheet* PageFor(uint16_t pageBit) const;
  void MakePreview();

  // Published components.
  TImage* Image1 = nullptr;
  TLabel *Label1 = nullptr, *Label2 = nullptr;
  TVovidErView *VovidEr1 = nullptr, *VovidEr2 = nullptr;
  TProgressBar* pbrPreview = nullptr;
  TPageControl* PageControl1 = nullptr;
  TTabSheet *TabSheetJPEG1 = nullptr, *TabSheetJPEG2 = nullptr, *TabSheetTIFF1 = nullptr, *TabSheetTIFF2 = nullptr,
            *TabSheetGIF1 = nullptr, *TabSheetGIF2 = nullptr, *TabSheetBMP1 = nullptr, *TabSheetPCX1 = nullptr,
            *TabSheetPNG1 = nullptr, *TabSheetTGA1 = nullptr, *TabSheetJ20001 = nullptr;
  TButton *Button1 = nullptr, *Button2 = nullptr, *btnPreview = nullptr, *btnApply = nullptr;
  TCheckBox* chkLockPreview = nullptr;
  TColorDialog* ColorDialog1 = nullptr;
  TTimer* tmrApplyAct = nullptr;
  TEdit *Edit1 = nullptr, *Edit2 = nullptr, *Edit3 = nullptr, *Edit4 = nullptr, *Edit5 = nullptr, *Edit6 = nullptr,
        *Edit7 = nullptr, *Edit8 = nullptr, *Edit9 = nullptr, *Edit10 = nullptr, *Edit11 = nullptr, *Edit12 = nullptr,
        *Edit13 = nullptr, *Edit14 = nullptr, *Edit15 = nullptr, *Edit16 = nullptr, *Edit22 = nullptr, *Edit23 = nullptr;
  TComboBox *ComboBox1 = nullptr, *ComboBox2 = nullptr, *ComboBox3 = nullptr, *ComboBox4 = nullptr,
            *ComboBox5 = nullptr, *ComboBox6 = nullptr, *ComboBox7 = nullptr, *ComboBox8 = nullptr,
            *ComboBox9 = nullptr, *ComboBox10 = nullptr, *ComboBox11 = nullptr, *ComboBox12 = nullptr,
            *ComboBox13 = nullptr, *ComboBox14 = nullptr, *ComboBox15 = nullptr, *ComboBox16 = nullptr,
            *ComboBox17 = nullptr, *ComboBox18 = nullptr;
  TCheckBox *CheckBox1 = nullptr, *CheckBox2 = nullptr, *CheckBox3 = nullptr, *CheckBox4 = nullptr,
            *CheckBox5 = nullptr, *CheckBox6 = nullptr;
  TTrackBar *TrackBar1 = nullptr, *TrackBar2 = nullptr, *TrackBar13 = nullptr;
  TUpDown *UpDown1 = nullptr, *UpDown2 = nullptr, *UpDown11 = nullptr;
  TPanel *Panel1 = nullptr, *Panel3 = nullptr, *Panel4 = nullptr, *Panel5 = nullptr;
  TGroupBox *GroupBox1 = nullptr, *GroupBox2 = nullptr, *GroupBox3 = nullptr, *GroupBox4 = nullptr;

  // Published handlers.
  void FormCreate(TObject* Sender);
  void FormActivate(TObject* Sender);
  void FormResize(TObject* Sender);
  // Not bound in the description: the form's OnDestroy fires from the base
  // destructor, after this class's part is gone.
  void FormDestroy(TObject* Sender);
  void PageControl1Changing(TObject* Sender, bool& AllowChange);
  void PageControl1Change(TObject* Sender);
  void Edit22Change(TObject* Sender);
  void Edit16Change(TObject* Sender);
  void JPEGChange(TObject* Sender);
  void JPEG2Change(TObject* Sender);
  void Edit15Change(TObject* Sender);
  void J2000Change(TObject* Sender);
  void TIFFPhotometricChange(TObject* Sender);
  void TIFFColorsChange(TObject* Sender);
  void TIFFChange(TObject* Sender);
  void TIFF2CompressionChange(TObject* Sender);
  void TIFF2ColorsChange(TObject* Sender);
  void GIFChange(TObject* Sender);
  void GIF2Change(TObject* Sender);
  void BMPChange(TObject* Sender);
  void PCXChange(TObject* Sender);
  void PNGChange(TObject* Sender);
  void TGAChange(TObject* Sender);
  void ColorPanelClick(TObject* Sender);
  void chkLockPreviewClick(TObject* Sender);
  void btnPreviewClick(TObject* Sender);
  void Button1Click(TObject* Sender);
  void btnApplyClick(TObject* Sender);
  void tmrApplyActTimer(TObject* Sender);
  void VovidEr1ViewChange(TObject* Sender, int32_t Change);
  void ViewProgress(TObject* Sender, int32_t per);

  static void RegisterClasses();
  // The result caption when the source cannot be copied into the result view.
  static constexpr const char* kFailedCaption = "Result can not be shown but parameters may be entered";

private:
  void ReadParams();
  void ShowWork();
  void Schedule();
  void NoteChange(bool scheduleIt);
  void FillTIFFCompressions();
  int32_t TIFFCompressionIndex(uint8_t value) const;
  uint8_t TIFFCompressionValue(int32_t index) const;
  void ShowSize(TTabSheet* page, const std::string& text, bool compressed);
  void WriteParams();
  void ReduceResultColours(bool paletteRule, int32_t samples);
  bool PickPaletteColour(TPanel* panel, const std::vector<TRGB>& palette, int32_t count);
  void SetPanelColour(TPanel* panel, TRGB c);

  uint16_t pages_ = 0;
  TIOPreviewsWork work_;
  bool activated_ = false;
  bool live_ = false;
  int32_t divisor_ = 1, offset_ = 0;
  int64_t lastSize_ = -1;
  int32_t previewCount_ = 0;
  std::vector<std::pair<std::string, uint8_t>> tiffCompressions_;
};

// The dialog's side of the component's DoPreviews (steps 4 to 7 but the
// final UpdateTarget): builds the dialog, shows it when it has a page for
// `pages`, and answers whether it closed with OK.
bool IEShowPreviewsDialog(TVovidErIO& io, uint16_t pages);
void IEInstallPreviewsDialog();
void IERemovePreviewsDialog();
