// The stored description of the Customize dialog's base form: the image
// list of its commands, the actions, the internal bar manager with the items
// of the two popup menus, and those menus. The glyphs are drawn when the form
// is loaded.
#pragma once

// (A variable, not a macro: GCC ends a macro at a raw string's line break.)
inline constexpr const char kdxBarCustomCustomizationFormDescription[] = R"(object dxBarCustomCustomizationForm: TdxBarCustomCustomizationForm
  Left = 0
  Top = 0
  Caption = 'Customize'
  ClientHeight = 310
  ClientWidth = 366
  Color = clBtnFace
  Font.Height = -11
  Font.Name = 'Tahoma'
  PixelsPerInch = 96
  TextHeight = 13
  object imgGroups: TImageList
  end
  object alCustomize: TActionList
    Images = imgGroups
    object aAddItem: TAction
      Category = 'Items'
      Caption = 'Add Item'
      ImageIndex = 4
      OnExecute = aAddItemExecute
    end
    object aNewToolBar: TAction
      Category = 'ToolBars'
      Caption = '&New...'
      OnExecute = aNewToolBarExecute
    end
    object aRenameToolBar: TAction
      Category = 'ToolBars'
      Caption = 'R&ename...'
      OnExecute = aRenameToolBarExecute
    end
    object aDeleteToolBar: TAction
      Category = 'ToolBars'
      Caption = '&Delete'
      OnExecute = aDeleteToolBarExecute
    end
    object aResetToolBar: TAction
      Category = 'ToolBars'
      Caption = '&Reset...'
      OnExecute = aResetToolBarExecute
    end
    object aDeleteItem: TAction
      Category = 'Items'
      Caption = 'Delete Item'
      ImageIndex = 5
      OnExecute = aDeleteItemExecute
    end
    object aMoveUpItem: TAction
      Tag = -1
      Category = 'Items'
      Caption = 'Move Up'
      ImageIndex = 2
      OnExecute = aMoveItemExecute
    end
    object aMoveDownItem: TAction
      Tag = 1
      Category = 'Items'
      Caption = 'Move Down'
      ImageIndex = 3
      OnExecute = aMoveItemExecute
    end
    object aSubMenuEditor: TAction
      Category = 'Items'
      Caption = 'SubMenu Editor...'
      OnExecute = aSubMenuEditorExecute
    end
    object aClearItemList: TAction
      Category = 'Items'
      Caption = 'Clear'
      OnExecute = aClearItemListExecute
    end
  end
  object BarManager1: TdxBarManager
    Font.Height = -11
    Font.Name = 'Tahoma'
    Categories.Strings = (
      'Categories'
      'Commands')
    ImageOptions.StretchGlyphs = False
    UseSystemFont = False
    DockControlHeights = (
      0
      0
      0
      0)
    object CategoriesAdd: TdxBarButton
      Caption = 'Add...'
      Category = 0
      Hint = 'Add'
      Visible = ivAlways
      OnClick = CategoriesAddClick
    end
    object CategoriesInsert: TdxBarButton
      Caption = 'Insert...'
      Category = 0
      Hint = 'Insert'
      Visible = ivAlways
      ShortCut = 45
      OnClick = CategoriesInsertClick
    end
    object CategoriesRename: TdxBarButton
      Caption = 'Rename...'
      Category = 0
      Hint = 'Rename'
      Visible = ivAlways
      OnClick = CategoriesRenameClick
    end
    object CategoriesVisible: TdxBarButton
      Caption = 'Visible'
      Category = 0
      Hint = 'Visible'
      Visible = ivAlways
      ButtonStyle = bsChecked
      OnClick = CategoriesVisibleClick
    end
    object CategoriesItemsVisible: TdxBarCombo
      Caption = 'Items Visible:'
      Category = 0
      Hint = 'Items Visible:'
      Visible = ivAlways
      OnChange = CategoriesItemsVisibleChange
      Width = 100
      ShowEditor = False
      Items.Strings = (
        'Never'
        'InCustomizing'
        'Always')
      ItemIndex = -1
    end
    object CategoriesDelete: TdxBarButton
      Caption = 'Delete'
      Category = 0
      Hint = 'Delete'
      Visible = ivAlways
      ShortCut = 46
      OnClick = CategoriesDeleteClick
    end
    object CommandsAdd: TdxBarButton
      Caption = 'Add...'
      Category = 1
      Hint = 'Add'
      Visible = ivAlways
      ShortCut = 45
      OnClick = CommandsAddClick
    end
    object CommandsDelete: TdxBarButton
      Caption = 'Delete'
      Category = 1
      Hint = 'Delete'
      Visible = ivAlways
      ShortCut = 46
      OnClick = CommandsDeleteClick
    end
    object CommandsClear: TdxBarButton
      Caption = 'Clear'
      Category = 1
      Hint = 'Clear'
      Visible = ivAlways
      OnClick = CommandsClearClick
    end
    object CommandsMoveUp: TdxBarButton
      Caption = 'Move Up'
      Category = 1
      Hint = 'Move Up'
      Visible = ivAlways
      ShortCut = 16422
      OnClick = CommandsMoveUpClick
    end
    object CommandsMoveDown: TdxBarButton
      Caption = 'Move Down'
      Category = 1
      Hint = 'Move Down'
      Visible = ivAlways
      ShortCut = 16424
      OnClick = CommandsMoveDownClick
    end
    object CommandsSubMenuEditor: TdxBarButton
      Caption = 'SubMenu Editor...'
      Category = 1
      Hint = 'SubMenu Editor'
      Visible = ivAlways
      OnClick = CommandsSubMenuEditorClick
    end
  end
  object CategoriesPopupMenu: TdxBarPopupMenu
    ItemLinks = <
      item
        Visible = True
        ItemName = 'CategoriesAdd'
      end
      item
        Visible = True
        ItemName = 'CategoriesInsert'
      end
      item
        Visible = True
        ItemName = 'CategoriesRename'
      end
      item
        BeginGroup = True
        Visible = True
        ItemName = 'CategoriesVisible'
      end
      item
        Visible = True
        ItemName = 'CategoriesItemsVisible'
      end
      item
        BeginGroup = True
        Visible = True
        ItemName = 'CategoriesDelete'
      end>
    OnPopup = CategoriesPopupMenuPopup
  end
  object CommandsPopupMenu: TdxBarPopupMenu
    ItemLinks = <
      item
        Visible = True
        ItemName = 'CommandsAdd'
      end
      item
        Visible = True
        ItemName = 'CommandsDelete'
      end
      item
        Visible = True
        ItemName = 'CommandsClear'
      end
      item
        BeginGroup = True
        Visible = True
        ItemName = 'CommandsMoveUp'
      end
      item
        Visible = True
        ItemName = 'CommandsMoveDown'
      end
      item
        BeginGroup = True
        Visible = True
        ItemName = 'CommandsSubMenuEditor'
      end>
    OnPopup = CommandsPopupMenuPopup
  end
end
)";
