// The parameters preview dialog's stored description.
#pragma once

// Holds the whole component tree of the parameters dialog as one text constant in the Delphi
// form-description format, from which the form is built at run time. Nested object blocks give
// ownership on screen: the tab sheets sit in PageControl1, and the edits, lists and group boxes
// sit in their sheet. Object names tie controls to the published fields of TfIOPreviews, and the
// On... lines tie events to its published handlers, so a rename has to be made on both sides.
// JPEG, TIFF and GIF have a full sheet ending in 1 and a reduced one ending in 2, while the other
// formats have one sheet each.
inline constexpr const char* kIOPreviewsDescription = R"(object fIOPreviews: TfIOPreviews
  Left = 0
  Top = 0
  BorderStyle = bsDialog
  Caption = 'Parameters preview'
  ClientHeight = 423
  ClientWidth = 527
  Color = clBtnFace
  Font.Color = clWindowText
  Font.Height = -11
  Font.Name = 'Tahoma'
  Font.Style = []
  Position = poScreenCenter
  OnActivate = FormActivate
  OnCreate = FormCreate
  OnResize = FormResize
  PixelsPerInch = 96
  TextHeight = 13
  object Image1: TImage
    Left = 0
    Top = 0
    Width = 527
    Height = 423
    Align = alClient
  end
  object Label1: TLabel
    Left = 10
    Top = 7
    Caption = 'Source:'
  end
  object VovidEr1: TVovidErView
    Left = 10
    Top = 23
    Width = 191
    Height = 135
  end
  object Label2: TLabel
    Left = 227
    Top = 7
    Caption = 'Result:'
  end
  object VovidEr2: TVovidErView
    Left = 227
    Top = 23
    Width = 191
    Height = 135
  end
  object pbrPreview: TProgressBar
    Left = 11
    Top = 161
    Width = 406
    Height = 10
    Visible = False
  end
  object PageControl1: TPageControl
    Left = 10
    Top = 174
    Width = 417
    Height = 217
    ActivePage = TabSheetJPEG1
    OnChange = PageControl1Change
    OnChanging = PageControl1Changing
    object TabSheetJPEG1: TTabSheet
      Caption = 'JPEG'
      object lblQuality1: TLabel
        Left = 8
        Top = 8
        Caption = '&Quality:'
      end
      object Edit22: TEdit
        Left = 8
        Top = 24
        Width = 41
        Height = 21
        Text = '80'
        OnChange = Edit22Change
      end
      object TrackBar13: TTrackBar
        Left = 52
        Top = 20
        Width = 200
        Height = 30
        Max = 100
        Frequency = 5
        OnChange = JPEGChange
      end
      object lblOrigJPEG1: TLabel
        Left = 270
        Top = 8
        Caption = 'Original size:'
      end
      object lblOrigValJPEG1: TLabel
        Left = 270
        Top = 24
        Caption = '---'
      end
      object lblCompJPEG1: TLabel
        Left = 270
        Top = 44
        Caption = 'Compressed size:'
      end
      object lblCompValJPEG1: TLabel
        Left = 270
        Top = 60
        Caption = '---'
      end
      object GroupBox1: TGroupBox
        Left = 8
        Top = 84
        Width = 393
        Height = 100
        Caption = ' Advanced '
        object lblDCT: TLabel
          Left = 8
          Top = 18
          Caption = '&DCT method:'
        end
        object ComboBox1: TComboBox
          Left = 8
          Top = 34
          Width = 100
          Height = 21
          Style = csDropDownList
          Items.Strings = (
      'ISlow'
      'IFast'
      'Float')
          OnChange = JPEGChange
        end
        object lblSmoothing: TLabel
          Left = 130
          Top = 18
          Caption = '&Smoothing factor:'
        end
        object Edit23: TEdit
          Left = 130
          Top = 34
          Width = 41
          Height = 21
          Text = '0'
          OnChange = JPEGChange
        end
        object UpDown11: TUpDown
          Left = 171
          Top = 34
          Width = 15
          Height = 21
          Associate = Edit23
          Max = 100
        end
        object lblPhotometric1: TLabel
          Left = 220
          Top = 18
          Caption = 'P&hotometric:'
        end
        object ComboBox13: TComboBox
          Left = 220
          Top = 34
          Width = 100
          Height = 21
          Style = csDropDownList
          Items.Strings = (
      'RGB'
      'GrayScale'
      'YCbCr'
      'CMYK'
      'YCbCrK')
          OnChange = JPEGChange
        end
        object CheckBox2: TCheckBox
          Left = 8
          Top = 68
          Width = 150
          Height = 17
          Caption = '&Optimal Huffman'
          OnClick = JPEGChange
        end
        object CheckBox3: TCheckBox
          Left = 200
          Top = 68
          Width = 150
          Height = 17
          Caption = 'P&rogressive'
          OnClick = JPEGChange
        end
      end
    end
    object TabSheetJPEG2: TTabSheet
      Caption = 'JPEG'
      object lblQuality2: TLabel
        Left = 8
        Top = 8
        Caption = '&Quality:'
      end
      object Edit16: TEdit
        Left = 8
        Top = 24
        Width = 41
        Height = 21
        Text = '80'
        OnChange = Edit16Change
      end
      object TrackBar2: TTrackBar
        Left = 52
        Top = 20
        Width = 200
        Height = 30
        Max = 100
        Frequency = 1
        OnChange = JPEG2Change
      end
      object lblOrigJPEG2: TLabel
        Left = 270
        Top = 8
        Caption = 'Original size:'
      end
      object lblOrigValJPEG2: TLabel
        Left = 270
        Top = 24
        Caption = '---'
      end
      object lblCompJPEG2: TLabel
        Left = 270
        Top = 44
        Caption = 'Compressed size:'
      end
      object lblCompValJPEG2: TLabel
        Left = 270
        Top = 60
        Caption = '---'
      end
    end
    object TabSheetTIFF1: TTabSheet
      Caption = 'TIFF'
      object lblCompression1: TLabel
        Left = 8
        Top = 8
        Caption = '&Compression:'
      end
      object ComboBox2: TComboBox
        Left = 8
        Top = 24
        Width = 110
        Height = 21
        Style = csDropDownList
        Items.Strings = (
      'Uncompressed'
      'CCITT1D'
      'G3Fax1D'
      'G3Fax2D'
      'G4Fax'
      'LZW'
      'JPEG'
      'Packbits'
      'ZIP')
        OnChange = TIFFChange
      end
      object lblImageIndex1: TLabel
        Left = 130
        Top = 8
        Caption = '&Image index:'
      end
      object Edit1: TEdit
        Left = 130
        Top = 24
        Width = 41
        Height = 21
        Text = '0'
        OnChange = TIFFChange
      end
      object UpDown1: TUpDown
        Left = 171
        Top = 24
        Width = 15
        Height = 21
        Associate = Edit1
        Max = 1000
      end
      object lblPhotometric2: TLabel
        Left = 192
        Top = 8
        Caption = 'P&hotometric:'
      end
      object ComboBox3: TComboBox
        Left = 192
        Top = 24
        Width = 120
        Height = 21
        Style = csDropDownList
        Items.Strings = (
      'WhiteIsZero/Gray'
      'BlackIsZero/Gray'
      'RGB'
      'RGBPalette'
      'TransPMask'
      'CMYK'
      'YCbCr'
      'CIELab')
        OnChange = TIFFPhotometricChange
      end
      object lblColors1: TLabel
        Left = 8
        Top = 48
        Caption = 'C&olors:'
      end
      object ComboBox4: TComboBox
        Left = 8
        Top = 64
        Width = 110
        Height = 21
        Style = csDropDownList
        Items.Strings = (
      'B/W'
      '16'
      '256'
      '65,536'
      '16M')
        OnChange = TIFFColorsChange
      end
      object lblOrigTIFF1: TLabel
        Left = 322
        Top = 8
        Caption = 'Original size:'
      end
      object lblOrigValTIFF1: TLabel
        Left = 322
        Top = 24
        Caption = '---'
      end
      object lblCompTIFF1: TLabel
        Left = 322
        Top = 44
        Caption = 'Compressed size:'
      end
      object lblCompValTIFF1: TLabel
        Left = 322
        Top = 60
        Caption = '---'
      end
      object GroupBox2: TGroupBox
        Left = 8
        Top = 90
        Width = 393
        Height = 96
        Caption = ' Scanned document info '
        object lblName1: TLabel
          Left = 8
          Top = 16
          Caption = '&Name:'
        end
        object Edit4: TEdit
          Left = 8
          Top = 32
          Width = 120
          Height = 21
          Text = ''
          OnChange = TIFFChange
        end
        object lblDescription1: TLabel
          Left = 136
          Top = 16
          Caption = '&Description:'
        end
        object Edit5: TEdit
          Left = 136
          Top = 32
          Width = 120
          Height = 21
          Text = ''
          OnChange = TIFFChange
        end
        object lblPageName: TLabel
          Left = 264
          Top = 16
          Caption = 'P&age name:'
        end
        object Edit6: TEdit
          Left = 264
          Top = 32
          Width = 120
          Height = 21
          Text = ''
          OnChange = TIFFChange
        end
        object lblPageNumber: TLabel
          Left = 8
          Top = 60
          Caption = 'Page N&umber:'
        end
        object Edit7: TEdit
          Left = 8
          Top = 74
          Width = 33
          Height = 21
          Text = '0'
          OnChange = TIFFChange
        end
        object lblOf: TLabel
          Left = 46
          Top = 77
          Caption = 'o&f'
        end
        object Edit8: TEdit
          Left = 62
          Top = 74
          Width = 33
          Height = 21
          Text = '0'
          OnChange = TIFFChange
        end
        object lblXPos1: TLabel
          Left = 136
          Top = 58
          Caption = 'H&oriz. Position (inch):'
        end
        object Edit2: TEdit
          Left = 136
          Top = 72
          Width = 40
          Height = 21
          Text = '0'
          OnChange = TIFFChange
        end
        object lblYPos1: TLabel
          Left = 264
          Top = 58
          Caption = '&Vert. Position (inch):'
        end
        object Edit3: TEdit
          Left = 264
          Top = 72
          Width = 40
          Height = 21
          Text = '0'
          OnChange = TIFFChange
        end
      end
    end
    object TabSheetTIFF2: TTabSheet
      Caption = 'TIFF'
      object Label56: TLabel
        Left = 8
        Top = 8
        Caption = '&Compression:'
      end
      object ComboBox16: TComboBox
        Left = 8
        Top = 24
        Width = 110
        Height = 21
        Style = csDropDownList
        Items.Strings = (
      'Uncompressed'
      'CCITT1D'
      'G3Fax1D'
      'G3Fax2D'
      'G4Fax'
      'LZW'
      'JPEG'
      'Packbits'
      'ZIP')
        OnChange = TIFF2CompressionChange
      end
      object lblColors2: TLabel
        Left = 130
        Top = 8
        Caption = 'C&olors:'
      end
      object ComboBox17: TComboBox
        Left = 130
        Top = 24
        Width = 80
        Height = 21
        Style = csDropDownList
        Items.Strings = (
      '2'
      '16'
      '256'
      '16M')
        OnChange = TIFF2ColorsChange
      end
      object lblOrigTIFF2: TLabel
        Left = 270
        Top = 8
        Caption = 'Original size:'
      end
      object lblOrigValTIFF2: TLabel
        Left = 270
        Top = 24
        Caption = '---'
      end
      object lblCompTIFF2: TLabel
        Left = 270
        Top = 44
        Caption = 'Compressed size:'
      end
      object lblCompValTIFF2: TLabel
        Left = 270
        Top = 60
        Caption = '---'
      end
    end
    object TabSheetGIF1: TTabSheet
      Caption = 'GIF'
      object lblColors3: TLabel
        Left = 8
        Top = 8
        Caption = '&Colors:'
      end
      object ComboBox5: TComboBox
        Left = 8
        Top = 24
        Width = 80
        Height = 21
        Style = csDropDownList
        Items.Strings = (
      'B/W'
      '4'
      '8'
      '16'
      '32'
      '64'
      '128'
      '256')
        OnChange = GIFChange
      end
      object lblImageIndex2: TLabel
        Left = 100
        Top = 8
        Caption = '&Image index:'
      end
      object Edit9: TEdit
        Left = 100
        Top = 24
        Width = 41
        Height = 21
        Text = '0'
        OnChange = GIFChange
      end
      object UpDown2: TUpDown
        Left = 141
        Top = 24
        Width = 15
        Height = 21
        Associate = Edit9
        Max = 1000
      end
      object CheckBox4: TCheckBox
        Left = 8
        Top = 54
        Width = 110
        Height = 17
        Caption = '&Transparent:'
        OnClick = GIFChange
      end
      object lblTranspColor: TLabel
        Left = 124
        Top = 56
        Caption = 'T&ransparent color:'
      end
      object Panel3: TPanel
        Left = 240
        Top = 52
        Width = 30
        Height = 20
        BevelOuter = bvLowered
        Caption = ''
        OnClick = ColorPanelClick
      end
      object CheckBox5: TCheckBox
        Left = 8
        Top = 78
        Width = 110
        Height = 17
        Caption = 'I&nterlaced:'
        OnClick = GIFChange
      end
      object lblBackground1: TLabel
        Left = 124
        Top = 80
        Caption = '&Background:'
      end
      object Panel4: TPanel
        Left = 240
        Top = 76
        Width = 30
        Height = 20
        BevelOuter = bvLowered
        Caption = ''
        OnClick = ColorPanelClick
      end
      object lblOrigGIF1: TLabel
        Left = 290
        Top = 8
        Caption = 'Original size:'
      end
      object lblOrigValGIF1: TLabel
        Left = 290
        Top = 24
        Caption = '---'
      end
      object lblCompGIF1: TLabel
        Left = 290
        Top = 44
        Caption = 'Compressed size:'
      end
      object lblCompValGIF1: TLabel
        Left = 290
        Top = 60
        Caption = '---'
      end
      object GroupBox3: TGroupBox
        Left = 8
        Top = 104
        Width = 393
        Height = 80
        Caption = ' Advanced '
        object lblXPos2: TLabel
          Left = 8
          Top = 18
          Caption = '&Horiz. Position:'
        end
        object Edit10: TEdit
          Left = 8
          Top = 34
          Width = 50
          Height = 21
          Text = '0'
          OnChange = GIFChange
        end
        object lblYPos2: TLabel
          Left = 110
          Top = 18
          Caption = '&Vert. Position:'
        end
        object Edit11: TEdit
          Left = 110
          Top = 34
          Width = 50
          Height = 21
          Text = '0'
          OnChange = GIFChange
        end
        object lblDelay: TLabel
          Left = 212
          Top = 18
          Caption = '&Delay time:'
        end
        object Edit12: TEdit
          Left = 212
          Top = 34
          Width = 50
          Height = 21
          Text = '0'
          OnChange = GIFChange
        end
        object Label100s: TLabel
          Left = 266
          Top = 37
          Caption = '1/100 s'
        end
      end
    end
    object TabSheetGIF2: TTabSheet
      Caption = 'GIF'
      object lblColors4: TLabel
        Left = 8
        Top = 8
        Caption = '&Colors:'
      end
      object ComboBox18: TComboBox
        Left = 8
        Top = 24
        Width = 80
        Height = 21
        Style = csDropDownList
        Items.Strings = (
      'B/W'
      '4'
      '8'
      '16'
      '32'
      '64'
      '128'
      '256')
        OnChange = GIF2Change
      end
      object lblOrigGIF2: TLabel
        Left = 270
        Top = 8
        Caption = 'Original size:'
      end
      object lblOrigValGIF2: TLabel
        Left = 270
        Top = 24
        Caption = '---'
      end
      object lblCompGIF2: TLabel
        Left = 270
        Top = 44
        Caption = 'Compressed size:'
      end
      object lblCompValGIF2: TLabel
        Left = 270
        Top = 60
        Caption = '---'
      end
    end
    object TabSheetBMP1: TTabSheet
      Caption = 'BMP'
      object lblCompression2: TLabel
        Left = 8
        Top = 8
        Caption = '&Compression:'
      end
      object ComboBox6: TComboBox
        Left = 8
        Top = 24
        Width = 110
        Height = 21
        Style = csDropDownList
        Items.Strings = (
      'Uncompressed'
      'RLE')
        OnChange = BMPChange
      end
      object lblColors5: TLabel
        Left = 130
        Top = 8
        Caption = 'C&olors:'
      end
      object ComboBox7: TComboBox
        Left = 130
        Top = 24
        Width = 100
        Height = 21
        Style = csDropDownList
        Items.Strings = (
      'B/W'
      '16'
      '256'
      '16M'
      '16M (32bit)')
        OnChange = BMPChange
      end
      object lblOrigBMP1: TLabel
        Left = 8
        Top = 120
        Caption = 'Original size:'
      end
      object lblOrigValBMP1: TLabel
        Left = 8
        Top = 136
        Caption = '---'
      end
      object lblCompBMP1: TLabel
        Left = 130
        Top = 120
        Caption = 'Compressed size:'
      end
      object lblCompValBMP1: TLabel
        Left = 130
        Top = 136
        Caption = '---'
      end
    end
    object TabSheetPCX1: TTabSheet
      Caption = 'PCX'
      object lblCompression3: TLabel
        Left = 8
        Top = 8
        Caption = '&Compression:'
      end
      object ComboBox8: TComboBox
        Left = 8
        Top = 24
        Width = 110
        Height = 21
        Style = csDropDownList
        Items.Strings = (
      'Uncompressed'
      'RLE')
        OnChange = PCXChange
      end
      object lblColors6: TLabel
        Left = 130
        Top = 8
        Caption = 'C&olors:'
      end
      object ComboBox9: TComboBox
        Left = 130
        Top = 24
        Width = 100
        Height = 21
        Style = csDropDownList
        Items.Strings = (
      'B/W'
      '16'
      '256'
      '16M')
        OnChange = PCXChange
      end
      object lblOrigPCX1: TLabel
        Left = 8
        Top = 120
        Caption = 'Original size:'
      end
      object lblOrigValPCX1: TLabel
        Left = 8
        Top = 136
        Caption = '---'
      end
      object lblCompPCX1: TLabel
        Left = 130
        Top = 120
        Caption = 'Compressed size:'
      end
      object lblCompValPCX1: TLabel
        Left = 130
        Top = 136
        Caption = '---'
      end
    end
    object TabSheetPNG1: TTabSheet
      Caption = 'PNG'
      object lblColors7: TLabel
        Left = 8
        Top = 8
        Caption = 'C&olors:'
      end
      object ComboBox10: TComboBox
        Left = 8
        Top = 24
        Width = 80
        Height = 21
        Style = csDropDownList
        Items.Strings = (
      'B/W'
      '256'
      '16M')
        OnChange = PNGChange
      end
      object lblBackground2: TLabel
        Left = 100
        Top = 8
        Caption = '&Background:'
      end
      object Panel1: TPanel
        Left = 100
        Top = 24
        Width = 30
        Height = 20
        BevelOuter = bvLowered
        Caption = ''
        OnClick = ColorPanelClick
      end
      object GroupBox4: TGroupBox
        Left = 200
        Top = 4
        Width = 200
        Height = 100
        Caption = ' Advanced '
        object lblFilter: TLabel
          Left = 8
          Top = 18
          Caption = '&Filter'
        end
        object ComboBox11: TComboBox
          Left = 8
          Top = 34
          Width = 80
          Height = 21
          Style = csDropDownList
          Items.Strings = (
      'None'
      'Sub'
      'Paeth')
          OnChange = PNGChange
        end
        object lblCompression4: TLabel
          Left = 100
          Top = 18
          Caption = 'Co&mpression'
        end
        object ComboBox12: TComboBox
          Left = 100
          Top = 34
          Width = 80
          Height = 21
          Style = csDropDownList
          Items.Strings = (
      'None'
      '1'
      '2'
      '3'
      '4'
      '5'
      '6'
      '7'
      '8'
      'Max')
          OnChange = PNGChange
        end
        object CheckBox6: TCheckBox
          Left = 8
          Top = 68
          Width = 120
          Height = 17
          Caption = 'I&nterlaced:'
          OnClick = PNGChange
        end
      end
      object lblOrigPNG1: TLabel
        Left = 8
        Top = 120
        Caption = 'Original size:'
      end
      object lblOrigValPNG1: TLabel
        Left = 8
        Top = 136
        Caption = '---'
      end
      object lblCompPNG1: TLabel
        Left = 130
        Top = 120
        Caption = 'Compressed size:'
      end
      object lblCompValPNG1: TLabel
        Left = 130
        Top = 136
        Caption = '---'
      end
    end
    object TabSheetTGA1: TTabSheet
      Caption = 'TGA'
      object lblColors8: TLabel
        Left = 8
        Top = 8
        Caption = 'C&olors:'
      end
      object ComboBox14: TComboBox
        Left = 8
        Top = 24
        Width = 80
        Height = 21
        Style = csDropDownList
        Items.Strings = (
      'B/W'
      '256'
      '16M')
        OnChange = TGAChange
      end
      object lblBackground3: TLabel
        Left = 100
        Top = 8
        Caption = '&Background:'
      end
      object Panel5: TPanel
        Left = 100
        Top = 24
        Width = 30
        Height = 20
        BevelOuter = bvLowered
        Caption = ''
        OnClick = ColorPanelClick
      end
      object CheckBox1: TCheckBox
        Left = 160
        Top = 26
        Width = 110
        Height = 17
        Caption = 'Compression:'
        OnClick = TGAChange
      end
      object lblName2: TLabel
        Left = 8
        Top = 52
        Caption = '&Name:'
      end
      object Edit13: TEdit
        Left = 8
        Top = 68
        Width = 150
        Height = 21
        Text = ''
        OnChange = TGAChange
      end
      object lblDescription2: TLabel
        Left = 170
        Top = 52
        Caption = '&Description:'
      end
      object Edit14: TEdit
        Left = 170
        Top = 68
        Width = 200
        Height = 21
        Text = ''
        OnChange = TGAChange
      end
      object lblOrigTGA1: TLabel
        Left = 8
        Top = 120
        Caption = 'Original size:'
      end
      object lblOrigValTGA1: TLabel
        Left = 8
        Top = 136
        Caption = '---'
      end
      object lblCompTGA1: TLabel
        Left = 130
        Top = 120
        Caption = 'Compressed size:'
      end
      object lblCompValTGA1: TLabel
        Left = 130
        Top = 136
        Caption = '---'
      end
    end
    object TabSheetJ20001: TTabSheet
      Caption = 'JPEG2000'
      object lblRate: TLabel
        Left = 8
        Top = 8
        Caption = '&Rate:'
      end
      object Edit15: TEdit
        Left = 8
        Top = 24
        Width = 41
        Height = 21
        Text = '1000'
        OnChange = Edit15Change
      end
      object TrackBar1: TTrackBar
        Left = 52
        Top = 20
        Width = 200
        Height = 30
        Max = 1000
        Frequency = 20
        OnChange = J2000Change
      end
      object lblPhotometric3: TLabel
        Left = 270
        Top = 8
        Caption = 'P&hotometric:'
      end
      object ComboBox15: TComboBox
        Left = 270
        Top = 24
        Width = 100
        Height = 21
        Style = csDropDownList
        Items.Strings = (
      'GrayScale'
      'RGB'
      'YCbCr')
        OnChange = J2000Change
      end
      object lblOrigJ20001: TLabel
        Left = 8
        Top = 120
        Caption = 'Original size:'
      end
      object lblOrigValJ20001: TLabel
        Left = 8
        Top = 136
        Caption = '---'
      end
      object lblCompJ20001: TLabel
        Left = 130
        Top = 120
        Caption = 'Compressed size:'
      end
      object lblCompValJ20001: TLabel
        Left = 130
        Top = 136
        Caption = '---'
      end
    end
  end
  object Button1: TButton
    Left = 428
    Top = 21
    Width = 87
    Height = 23
    Caption = 'OK'
    Default = True
    OnClick = Button1Click
  end
  object Button2: TButton
    Left = 428
    Top = 49
    Width = 87
    Height = 23
    Caption = 'Cancel'
    Cancel = True
    ModalResult = 2
  end
  object btnPreview: TButton
    Left = 428
    Top = 102
    Width = 87
    Height = 23
    Caption = '&Preview'
    OnClick = btnPreviewClick
  end
  object btnApply: TButton
    Left = 428
    Top = 132
    Width = 87
    Height = 23
    Caption = '&Apply'
    OnClick = btnApplyClick
  end
  object chkLockPreview: TCheckBox
    Left = 10
    Top = 399
    Width = 200
    Height = 17
    Hint = 'Automatically updates your preview with the changes you have selected'
    Caption = 'Lock Preview'
    OnClick = chkLockPreviewClick
  end
  object ColorDialog1: TColorDialog
  end
  object tmrApplyAct: TTimer
    Enabled = False
    Interval = 750
    OnTimer = tmrApplyActTimer
  end
end
)";
