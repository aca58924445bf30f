// The item add editor's stored description, read like every form resource.
#pragma once

// Lays out the item dialog as text that the form reader turns into controls: four label and field
// rows 28 pixels apart, with OK and Cancel below. Object names and the handlers FormShow,
// ComboBox1Click and BOkClick must equal the strings published in RegisterClasses. ModalResult 1
// and 2 are mrOk and mrCancel, so OK closes the dialog unless BOkClick resets the result. The
// caption 'New Item' is the starting text the user sees, as ShowItemAddEditor fills only the lists
// and the name.
inline constexpr const char kBarItemAddEditorDescription[] = R"(object dxBarItemAddEditor: TdxBarItemAddEditor
  Left = 0
  Top = 0
  BorderStyle = bsDialog
  Caption = 'Add New BarSuite Item'
  ClientHeight = 150
  ClientWidth = 263
  FormStyle = fsStayOnTop
  Position = poScreenCenter
  OnShow = FormShow
  object LName: TLabel
    Left = 8
    Top = 12
    Width = 31
    Height = 13
    Caption = 'Name:'
  end
  object LCaption: TLabel
    Left = 8
    Top = 40
    Width = 41
    Height = 13
    Caption = 'Caption:'
  end
  object LType: TLabel
    Left = 8
    Top = 68
    Width = 28
    Height = 13
    Caption = 'Type:'
  end
  object LCategory: TLabel
    Left = 8
    Top = 96
    Width = 49
    Height = 13
    Caption = 'Category:'
  end
  object Edit1: TEdit
    Left = 72
    Top = 8
    Width = 183
    Height = 21
    TabOrder = 0
  end
  object Edit2: TEdit
    Left = 72
    Top = 36
    Width = 183
    Height = 21
    TabOrder = 1
    Text = 'New Item'
  end
  object ComboBox1: TComboBox
    Left = 72
    Top = 64
    Width = 183
    Height = 21
    Style = csDropDownList
    DropDownCount = 100
    TabOrder = 2
    OnClick = ComboBox1Click
  end
  object ComboBox2: TComboBox
    Left = 72
    Top = 92
    Width = 183
    Height = 21
    Style = csDropDownList
    TabOrder = 3
  end
  object BOk: TButton
    Left = 99
    Top = 120
    Width = 75
    Height = 23
    Caption = 'OK'
    Default = True
    ModalResult = 1
    TabOrder = 4
    OnClick = BOkClick
  end
  object BCancel: TButton
    Left = 180
    Top = 120
    Width = 75
    Height = 23
    Cancel = True
    Caption = 'Cancel'
    ModalResult = 2
    TabOrder = 5
  end
end
)";
