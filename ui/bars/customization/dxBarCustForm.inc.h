// The stored description of the Customize dialog's controls, read over the
// base form's description.
#pragma once

// (A variable, not a macro: GCC ends a macro at a raw string's line break.)
inline constexpr const char kdxBarCustomizationFormDescription[] = R"(inherited dxBarCustomizationForm: TdxBarCustomizationForm
  BorderIcons = [biSystemMenu]
  Caption = 'Customize'
  ClientHeight = 310
  ClientWidth = 366
  Position = poScreenCenter
  object Panel1: TPanel
    Left = 0
    Top = 274
    Width = 366
    Height = 36
    Align = alBottom
    BevelOuter = bvNone
    TabOrder = 1
    object BClose: TButton
      Left = 285
      Top = 7
      Width = 75
      Height = 23
      Anchors = [akTop, akRight]
      Cancel = True
      Caption = 'Close'
      Default = True
      ModalResult = 1
      TabOrder = 1
      OnClick = BCloseClick
    end
    object BHelp: TBitBtn
      Left = 6
      Top = 7
      Width = 24
      Height = 23
      TabOrder = 0
      OnClick = BHelpClick
    end
  end
  object Panel2: TPanel
    Left = 0
    Top = 6
    Width = 6
    Height = 268
    Align = alLeft
    BevelOuter = bvNone
    TabOrder = 2
  end
  object Panel3: TPanel
    Left = 360
    Top = 6
    Width = 6
    Height = 268
    Align = alRight
    BevelOuter = bvNone
    TabOrder = 3
  end
  object Panel4: TPanel
    Left = 0
    Top = 0
    Width = 366
    Height = 6
    Align = alTop
    BevelOuter = bvNone
    TabOrder = 4
  end
  object PageControl: TPageControl
    Left = 6
    Top = 6
    Width = 354
    Height = 268
    ActivePage = tsToolbars
    Align = alClient
    TabOrder = 0
    object tsToolbars: TTabSheet
      Caption = ' Toolbars '
      object LabelToobars: TLabel
        Left = 4
        Top = 4
        Width = 46
        Height = 13
        Caption = 'Toolb&ars:'
        FocusControl = lbBarsList
      end
      object lbBarsList: TListBox
        Left = 4
        Top = 20
        Width = 227
        Height = 213
        Style = lbOwnerDrawFixed
        TabOrder = 0
      end
      object BBarNew: TButton
        Left = 238
        Top = 20
        Width = 104
        Height = 22
        Action = aNewToolBar
        TabOrder = 1
      end
      object BBarRename: TButton
        Left = 238
        Top = 48
        Width = 104
        Height = 22
        Action = aRenameToolBar
        TabOrder = 2
      end
      object BBarDelete: TButton
        Left = 238
        Top = 76
        Width = 104
        Height = 22
        Action = aDeleteToolBar
        TabOrder = 3
      end
      object BBarReset: TButton
        Left = 238
        Top = 104
        Width = 104
        Height = 22
        Action = aResetToolBar
        TabOrder = 4
      end
    end
    object tsItems: TTabSheet
      Caption = ' Commands '
      object Panel6: TPanel
        Left = 0
        Top = 0
        Width = 346
        Height = 22
        Align = alTop
        BevelOuter = bvNone
        TabOrder = 0
        object LabelCategories: TLabel
          Left = 4
          Top = 5
          Width = 56
          Height = 13
          Caption = 'Cate&gories:'
          FocusControl = lbCategories
        end
        object LabelCommands: TLabel
          Left = 144
          Top = 5
          Width = 55
          Height = 13
          Caption = 'Comman&ds:'
        end
        object CategoriesPopupButtonPlace: TSpeedButton
          Left = 66
          Top = 1
          Width = 70
          Height = 20
        end
        object CommandsPopupButtonPlace: TSpeedButton
          Left = 206
          Top = 1
          Width = 70
          Height = 20
        end
      end
      object Panel7: TPanel
        Left = 0
        Top = 22
        Width = 346
        Height = 152
        Align = alClient
        BevelOuter = bvNone
        TabOrder = 1
        object lbCategories: TListBox
          Left = 4
          Top = 0
          Width = 135
          Height = 152
          Align = alLeft
          TabOrder = 0
        end
        object lbItems: TListBox
          Left = 148
          Top = 0
          Width = 194
          Height = 152
          Align = alRight
          Color = clBtnFace
          ItemHeight = 22
          Style = lbOwnerDrawFixed
          TabOrder = 1
          OnDrawItem = lbItemsDrawItem
        end
      end
      object Panel9: TPanel
        Left = 0
        Top = 174
        Width = 346
        Height = 66
        Align = alBottom
        BevelOuter = bvNone
        TabOrder = 2
        object LabelDescription: TLabel
          Left = 4
          Top = 4
          Width = 64
          Height = 13
          Caption = 'Description  '
        end
        object Bevel1: TBevel
          Left = 68
          Top = 10
          Width = 274
          Height = 2
          Shape = bsTopLine
        end
        object DescriptionLabel: TLabel
          Left = 4
          Top = 20
          Width = 335
          Height = 40
          AutoSize = False
          WordWrap = True
        end
      end
    end
    object tsOptions: TTabSheet
      Caption = ' Options '
      object StandardOptionsPanel: TPanel
        Left = 0
        Top = 0
        Width = 346
        Height = 240
        Align = alClient
        BevelOuter = bvNone
        TabOrder = 0
        object CBLargeIcons: TCheckBox
          Left = 8
          Top = 8
          Width = 330
          Height = 17
          Caption = '&Large icons'
          TabOrder = 0
          OnClick = CBLargeIconsClick
        end
        object CBHint1: TCheckBox
          Left = 8
          Top = 32
          Width = 330
          Height = 17
          Caption = 'Show Tool&Tips on toolbars'
          TabOrder = 1
          OnClick = CBHint1Click
        end
        object CBHint2: TCheckBox
          Left = 8
          Top = 56
          Width = 330
          Height = 17
          Caption = 'Show s&hortcut keys in ToolTips'
          TabOrder = 2
          OnClick = CBHint2Click
        end
        object LabelMenuAnimations: TLabel
          Left = 8
          Top = 88
          Width = 86
          Height = 13
          Caption = '&Menu animations:'
          FocusControl = ComboBoxMenuAnimations
        end
        object ComboBoxMenuAnimations: TComboBox
          Left = 104
          Top = 84
          Width = 100
          Height = 21
          Style = csDropDownList
          TabOrder = 3
          OnClick = ComboBoxMenuAnimationsClick
          Items.Strings = (
            '(None)'
            'Random'
            'Unfold'
            'Slide')
        end
      end
      object EnhancedOptionsPanel: TPanel
        Left = 0
        Top = 0
        Width = 346
        Height = 240
        Align = alClient
        BevelOuter = bvNone
        TabOrder = 1
        object Label3: TLabel
          Left = 8
          Top = 4
          Width = 170
          Height = 13
          Caption = 'Personalized Menus and Toolbars  '
        end
        object Bevel3: TBevel
          Left = 178
          Top = 10
          Width = 162
          Height = 2
          Shape = bsTopLine
        end
        object CBMenusShowRecentItemsFirst: TCheckBox
          Left = 16
          Top = 22
          Width = 322
          Height = 17
          Caption = 'Me&nus show recently used commands first'
          TabOrder = 0
          OnClick = CBMenusShowRecentItemsFirstClick
        end
        object CBShowFullMenusAfterDelay: TCheckBox
          Left = 32
          Top = 42
          Width = 306
          Height = 17
          Caption = 'Show f&ull menus after a short delay'
          TabOrder = 1
          OnClick = CBShowFullMenusAfterDelayClick
        end
        object BResetUsageData: TButton
          Left = 16
          Top = 64
          Width = 120
          Height = 23
          Caption = '&Reset my usage data'
          TabOrder = 2
          OnClick = BResetUsageDataClick
        end
        object Label2: TLabel
          Left = 8
          Top = 98
          Width = 34
          Height = 13
          Caption = 'Other  '
        end
        object Bevel2: TBevel
          Left = 42
          Top = 104
          Width = 298
          Height = 2
          Shape = bsTopLine
        end
        object CBLargeIconsEx: TCheckBox
          Left = 16
          Top = 116
          Width = 322
          Height = 17
          Caption = '&Large icons'
          TabOrder = 3
          OnClick = CBLargeIconsClick
        end
        object CBHint1Ex: TCheckBox
          Left = 16
          Top = 136
          Width = 322
          Height = 17
          Caption = 'Show Tool&Tips on toolbars'
          TabOrder = 4
          OnClick = CBHint1ExClick
        end
        object CBHint2Ex: TCheckBox
          Left = 32
          Top = 156
          Width = 306
          Height = 17
          Caption = 'Show s&hortcut keys in ToolTips'
          TabOrder = 5
          OnClick = CBHint2Click
        end
        object Label1: TLabel
          Left = 16
          Top = 184
          Width = 86
          Height = 13
          Caption = '&Menu animations:'
          FocusControl = ComboBoxMenuAnimationsEx
        end
        object ComboBoxMenuAnimationsEx: TComboBox
          Left = 112
          Top = 180
          Width = 100
          Height = 21
          Style = csDropDownList
          TabOrder = 6
          OnClick = ComboBoxMenuAnimationsClick
          Items.Strings = (
            '(None)'
            'Random'
            'Unfold'
            'Slide')
        end
      end
    end
    object tsCommands: TTabSheet
      Caption = ' All commands '
      object LAllCommands: TListBox
        Left = 4
        Top = 4
        Width = 338
        Height = 208
        Anchors = [akLeft, akTop, akRight, akBottom]
        ItemHeight = 16
        MultiSelect = True
        Style = lbOwnerDrawFixed
        TabOrder = 0
        OnClick = LAllCommandsClick
        OnDrawItem = LAllCommandsDrawItem
        OnKeyDown = LAllCommandsKeyDown
      end
      object CBShowCommandsWithShortCut: TCheckBox
        Left = 4
        Top = 218
        Width = 338
        Height = 17
        Anchors = [akLeft, akRight, akBottom]
        Caption = 'Show commands that may have a shortcut'
        Checked = True
        State = cbChecked
        TabOrder = 1
        OnClick = CBShowCommandsWithShortCutClick
      end
    end
    object tsGroups: TTabSheet
      Caption = 'Groups'
      object gbGroups: TGroupBox
        Left = 0
        Top = 0
        Width = 171
        Height = 240
        Align = alLeft
        Caption = ' Groups '
        TabOrder = 0
        object tbGroups: TToolBar
          Left = 2
          Top = 15
          Width = 167
          Height = 22
          Align = alTop
          Flat = True
          Images = imgGroups
          TabOrder = 1
          object tbAddGroup: TToolButton
            Left = 0
            Top = 0
            Action = aAddGroup
          end
          object tbDeleteGroup: TToolButton
            Left = 23
            Top = 0
            Action = aDeleteGroup
          end
          object tbGroupsSeparator: TToolButton
            Left = 46
            Top = 0
            Width = 8
            Style = tbsSeparator
          end
          object tbMoveUpGroup: TToolButton
            Left = 54
            Top = 0
            Action = aMoveUpGroup
          end
          object tbMoveDownGroup: TToolButton
            Left = 77
            Top = 0
            Action = aMoveDownGroup
          end
        end
        object lbGroups: TListBox
          Left = 2
          Top = 37
          Width = 167
          Height = 201
          Align = alClient
          BorderStyle = bsNone
          MultiSelect = True
          Style = lbOwnerDrawVariable
          TabOrder = 0
          OnClick = lbGroupsClick
          OnDrawItem = lbGroupsDrawItem
          OnKeyDown = lbGroupsKeyDown
          OnMeasureItem = lbGroupsMeasureItem
        end
      end
      object Bevel4: TBevel
        Left = 171
        Top = 0
        Width = 4
        Height = 240
        Align = alLeft
        Shape = bsSpacer
      end
      object gpGroupItems: TGroupBox
        Left = 175
        Top = 0
        Width = 171
        Height = 240
        Align = alClient
        Caption = ' Items '
        TabOrder = 1
        object tbGroupItems: TToolBar
          Left = 2
          Top = 15
          Width = 167
          Height = 22
          Align = alTop
          Flat = True
          Images = imgGroups
          TabOrder = 1
          object tbAddGroupItem: TToolButton
            Left = 0
            Top = 0
            Action = aAddGroupItem
          end
          object tbDeleteGroupItem: TToolButton
            Left = 23
            Top = 0
            Action = aDeleteGroupItem
          end
          object tbGroupItemsSeparator: TToolButton
            Left = 46
            Top = 0
            Width = 8
            Style = tbsSeparator
          end
          object tbMoveUpGroupItem: TToolButton
            Left = 54
            Top = 0
            Action = aMoveUpGroupItem
          end
          object tbMoveDownGroupItem: TToolButton
            Left = 77
            Top = 0
            Action = aMoveDownGroupItem
          end
        end
        object lbGroupItems: TListBox
          Left = 2
          Top = 37
          Width = 167
          Height = 201
          Align = alClient
          MultiSelect = True
          Style = lbOwnerDrawVariable
          TabOrder = 0
          OnClick = lbGroupItemsClick
          OnDrawItem = lbGroupItemsDrawItem
          OnKeyDown = lbGroupItemsKeyDown
          OnMeasureItem = lbGroupsMeasureItem
        end
      end
    end
    object TabSheet1: TTabSheet
      Caption = 'Key Tips'
      TabVisible = False
      object tvKeyTips: TTreeView
        Left = 0
        Top = 0
        Width = 346
        Height = 240
        Align = alClient
        Indent = 19
        TabOrder = 0
      end
    end
  end
  object alGroupCustomize: TActionList
    Images = imgGroups
    object aAddGroup: TAction
      Category = 'Groups'
      Caption = 'Add Group'
      Hint = 'Add Group (Ins)'
      ImageIndex = 0
      OnExecute = aAddGroupExecute
    end
    object aDeleteGroup: TAction
      Category = 'Groups'
      Caption = 'Delete Group'
      Hint = 'Delete Group (Del)'
      ImageIndex = 1
      OnExecute = aDeleteGroupExecute
    end
    object aMoveUpGroup: TAction
      Tag = -1
      Category = 'Groups'
      Caption = 'Move Up Group'
      Hint = 'Move Up Group'
      ImageIndex = 2
      OnExecute = aMoveGroupExecute
    end
    object aMoveDownGroup: TAction
      Tag = 1
      Category = 'Groups'
      Caption = 'Move Down Group'
      Hint = 'Move Down Group'
      ImageIndex = 3
      OnExecute = aMoveGroupExecute
    end
    object aAddGroupItem: TAction
      Category = 'GroupItems'
      Caption = '&Add...'
      ImageIndex = 0
      OnExecute = aAddGroupItemExecute
    end
    object aDeleteGroupItem: TAction
      Category = 'GroupItems'
      Caption = 'Delete'
      ImageIndex = 1
      OnExecute = aDeleteGroupItemExecute
    end
    object aMoveUpGroupItem: TAction
      Tag = -1
      Category = 'GroupItems'
      Caption = 'Move Up Item'
      ImageIndex = 2
      OnExecute = aMoveGroupItemExecute
    end
    object aMoveDownGroupItem: TAction
      Tag = 1
      Category = 'GroupItems'
      Caption = 'aMoveDownGroupItem'
      ImageIndex = 3
      OnExecute = aMoveGroupItemExecute
    end
  end
end
)";
