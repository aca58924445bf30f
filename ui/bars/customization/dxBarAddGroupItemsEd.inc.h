// The stored description of the group-member picker.
#pragma once

// (A variable, not a macro: GCC ends a macro at a raw string's line break.)
inline constexpr const char kfrmAddGroupItemsDescription[] = R"(object frmAddGroupItems: TfrmAddGroupItems
  Left = 0
  Top = 0
  Width = 364
  Height = 400
  BorderIcons = [biSystemMenu]
  Caption = 'Add Group Items'
  ClientHeight = 366
  ClientWidth = 356
  Color = clBtnFace
  Font.Height = -11
  Font.Name = 'Tahoma'
  Position = poScreenCenter
  OnCreate = FormCreate
  OnDestroy = FormDestroy
  OnCloseQuery = FormCloseQuery
  PixelsPerInch = 96
  TextHeight = 13
  object Panel1: TPanel
    Left = 0
    Top = 330
    Width = 356
    Height = 36
    Align = alBottom
    BevelOuter = bvNone
    TabOrder = 1
    object btnOk: TButton
      Left = 192
      Top = 7
      Width = 75
      Height = 23
      Anchors = [akTop, akRight]
      Caption = 'OK'
      Default = True
      ModalResult = 1
      TabOrder = 0
    end
    object btnCancel: TButton
      Left = 274
      Top = 7
      Width = 75
      Height = 23
      Anchors = [akTop, akRight]
      Cancel = True
      Caption = 'Cancel'
      ModalResult = 2
      TabOrder = 1
    end
  end
  object lbGroupItems: TListBox
    Left = 0
    Top = 0
    Width = 356
    Height = 330
    Align = alClient
    ItemHeight = 16
    MultiSelect = True
    Style = lbOwnerDrawVariable
    TabOrder = 0
    OnDrawItem = lbGroupItemsDrawItem
    OnMeasureItem = lbGroupItemsMeasureItem
  end
end
)";
