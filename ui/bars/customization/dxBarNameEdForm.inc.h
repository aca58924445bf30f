// The name dialog's stored description, read like every form resource.
#pragma once

// Lays out the name dialog: one labelled edit with OK and Cancel below, tied by name to what
// RegisterClasses publishes. The form has no caption here and the label's and buttons' texts are
// placeholders, as ShowNameDialog sets them all from resource strings.
inline constexpr const char kBarNameEdDescription[] = R"(object dxBarNameEd: TdxBarNameEd
  Left = 0
  Top = 0
  BorderIcons = []
  BorderStyle = bsDialog
  ClientHeight = 87
  ClientWidth = 266
  FormStyle = fsStayOnTop
  Position = poScreenCenter
  OnCloseQuery = FormCloseQuery
  object LName: TLabel
    Left = 8
    Top = 8
    Width = 74
    Height = 13
    Caption = '&Toolbar name:'
    FocusControl = EName
  end
  object EName: TEdit
    Left = 8
    Top = 25
    Width = 250
    Height = 21
    TabOrder = 0
    OnChange = ENameChange
  end
  object BOK: TButton
    Left = 102
    Top = 56
    Width = 75
    Height = 23
    Caption = 'OK'
    Default = True
    ModalResult = 1
    TabOrder = 1
  end
  object BCancel: TButton
    Left = 183
    Top = 56
    Width = 75
    Height = 23
    Cancel = True
    Caption = 'Cancel'
    ModalResult = 2
    TabOrder = 2
  end
end
)";
