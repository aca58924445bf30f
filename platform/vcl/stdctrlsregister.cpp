// Published properties of the standard controls and their classes, for
// form descriptions.
#include <mutex>

#include "platform/classes/typinfo.h"
#include "platform/vcl/stdctrls.h"

// Controls can only be built by name from a form description once this has run. std::call_once
// makes later calls return without registering anything again, and a concurrent caller waits until
// the first has finished. If the body throws, the flag stays unset and the next call runs the body
// again from its start.
void RegisterStdCtrlsClasses() {
  static std::once_flag once;
  std::call_once(once, [] {
    // Runs ahead of everything below, so whatever it registers is already in place when the
    // standard controls are described. Some of the entries that follow use accessors of TControl
    // itself.
    RegisterControlsClasses();
    DefineEnumType<TAlignment>("TAlignment", {"taLeftJustify", "taRightJustify", "taCenter"});
    DefineEnumType<TTextLayout>("TTextLayout", {"tlTop", "tlCenter", "tlBottom"});
    DefineEnumType<TCheckBoxState>("TCheckBoxState", {"cbUnchecked", "cbChecked", "cbGrayed"});
    DefineEnumType<TScrollBarKind>("TScrollBarKind", {"sbHorizontal", "sbVertical"});
    DefineEnumType<TComboBoxStyle>("TComboBoxStyle",
                                   {"csDropDown", "csSimple", "csDropDownList", "csOwnerDrawFixed", "csOwnerDrawVariable"});
    DefineEnumType<TListBoxStyle>("TListBoxStyle", {"lbStandard", "lbOwnerDrawFixed", "lbOwnerDrawVariable",
                                                    "lbVirtual", "lbVirtualOwnerDraw"});
    DefineEnumType<TEditCharCase>("TEditCharCase", {"ecNormal", "ecUpperCase", "ecLowerCase"});
    // The nine names follow the order of the enumerators of TScrollCode, from scLineUp at 0 to
    // scEndScroll at 8. The call passes no numbers, so a name's place in the list is its only tie
    // to a value. An enumerator added in the middle must be added at the same place here.
    DefineEnumType<TScrollCode>("TScrollCode", {"scLineUp", "scLineDown", "scPageUp", "scPageDown", "scPosition",
                                                "scTrack", "scTop", "scBottom", "scEndScroll"});

    // The properties are entered on the custom class, and TLabel has no block of its own. The last
    // argument of an entry is the property's default, so it has to agree with the value a new
    // label starts with.
    Published<TCustomLabel>()
        .Enum("Alignment", &TCustomLabel::Alignment, &TCustomLabel::SetAlignment, taLeftJustify)
        .Bool("AutoSize", &TCustomLabel::AutoSize, &TCustomLabel::SetAutoSize, true)
        .Obj("FocusControl", &TCustomLabel::FocusControl, &TCustomLabel::SetFocusControl)
        .Enum("Layout", &TCustomLabel::Layout, &TCustomLabel::SetLayout, tlTop)
        .Bool("ShowAccelChar", &TCustomLabel::ShowAccelChar, &TCustomLabel::SetShowAccelChar, true)
        .Bool("Transparent", &TCustomLabel::Transparent, &TCustomLabel::SetTransparent, false)
        .Bool("WordWrap", &TCustomLabel::WordWrap, &TCustomLabel::SetWordWrap, false);

    // The only property entered for TButtonControl itself; the push button, check box and radio
    // button blocks below add just what is particular to them.
    Published<TButtonControl>().Bool("WordWrap", &TButtonControl::WordWrap, &TButtonControl::SetWordWrap, false);
    Published<TButton>()
        .Bool("Cancel", &TButton::Cancel, &TButton::SetCancel, false)
        .Bool("Default", &TButton::Default, &TButton::SetDefault, false)
        .Int("ModalResult", &TButton::ModalResult, &TButton::SetModalResult, 0);
    // Stored(false) applies to the entry before it, here Checked. State and Checked describe the
    // same mark, but only State can say cbGrayed, so State is the one kept in a description while
    // Checked stays available by name.
    Published<TCustomCheckBox>()
        .Enum("Alignment", &TCustomCheckBox::Alignment, &TCustomCheckBox::SetAlignment, taRightJustify)
        .Bool("AllowGrayed", &TCustomCheckBox::AllowGrayed, &TCustomCheckBox::SetAllowGrayed, false)
        .Enum("State", &TCustomCheckBox::State, &TCustomCheckBox::SetState, cbUnchecked)
        .Bool("Checked", &TCustomCheckBox::Checked, &TCustomCheckBox::SetChecked, false)
        .Stored(false);
    // A radio button has no State entry, so Checked carries the mark here and is not excluded from
    // storing as it is for a check box.
    Published<TRadioButton>()
        .Enum("Alignment", &TRadioButton::Alignment, &TRadioButton::SetAlignment, taRightJustify)
        .Bool("Checked", &TRadioButton::Checked, &TRadioButton::SetChecked, false);

    // Caption and Text are both entered from TControl. Stored(false) after Caption and
    // Stored(true) after Text make an edit's content appear in a description once, under Text.
    Published<TCustomEdit>()
        .Bool("AutoSelect", &TCustomEdit::AutoSelect, &TCustomEdit::SetAutoSelect, true)
        .Bool("AutoSize", &TCustomEdit::AutoSize, &TCustomEdit::SetAutoSize, true)
        .Enum("BorderStyle", &TCustomEdit::BorderStyle, &TCustomEdit::SetBorderStyle, bsSingle)
        .Enum("CharCase", &TCustomEdit::CharCase, &TCustomEdit::SetCharCase, ecNormal)
        .Bool("HideSelection", &TCustomEdit::HideSelection, &TCustomEdit::SetHideSelection, true)
        .Int("MaxLength", &TCustomEdit::MaxLength, &TCustomEdit::SetMaxLength, 0)
        .Bool("NumbersOnly", &TCustomEdit::NumbersOnly, &TCustomEdit::SetNumbersOnly, false)
        .Char("PasswordChar", &TCustomEdit::PasswordChar, &TCustomEdit::SetPasswordChar, 0)
        .Bool("ReadOnly", &TCustomEdit::ReadOnly, &TCustomEdit::SetReadOnly, false)
        .Str("Caption", &TControl::Caption, &TControl::SetCaption)
        .Stored(false)
        .Str("Text", &TControl::Text, &TControl::SetText)
        .Stored(true)
        .Event("OnChange", &TCustomEdit::OnChange);
    // Lines carries the content of a memo, so Text is entered again here with Stored(false).
    // Without that the same content would be written twice, once as lines and once as a single
    // string.
    Published<TCustomMemo>()
        .Enum("Alignment", &TCustomMemo::Alignment, &TCustomMemo::SetAlignment, taLeftJustify)
        .Obj("Lines", &TCustomMemo::Lines, &TCustomMemo::SetLines)
        .Enum("ScrollBars", &TCustomMemo::ScrollBars, &TCustomMemo::SetScrollBars, ssNone)
        .Bool("WantReturns", &TCustomMemo::WantReturns, &TCustomMemo::SetWantReturns, true)
        .Bool("WantTabs", &TCustomMemo::WantTabs, &TCustomMemo::SetWantTabs, false)
        .Bool("WordWrap", &TCustomMemo::WordWrap, &TCustomMemo::SetWordWrap, true)
        .Str("Text", &TControl::Text, &TControl::SetText)
        .Stored(false);

    // ItemHeight has no fixed default; the predicate after it decides for each list box. With
    // lbStandard the height is left out of a description, while with lbOwnerDrawFixed, for
    // instance, it is stored. The two drawing events name their handler type, since their handlers
    // take more than the sender.
    Published<TCustomListBox>()
        .Enum("BorderStyle", &TCustomListBox::BorderStyle, &TCustomListBox::SetBorderStyle, bsSingle)
        .Bool("ExtendedSelect", &TCustomListBox::ExtendedSelect, &TCustomListBox::SetExtendedSelect, true)
        .Int("ItemHeight", [](TCustomListBox& l) { return l.ItemHeight(); }, &TCustomListBox::SetItemHeight)
        .Stored([](TCustomListBox& l) { return l.Style() != lbStandard; })
        .Obj("Items", &TCustomListBox::Items, &TCustomListBox::SetItems)
        .Int("ItemIndex", &TCustomListBox::ItemIndex, &TCustomListBox::SetItemIndex, -1)
        .Bool("MultiSelect", &TCustomListBox::MultiSelect, &TCustomListBox::SetMultiSelect, false)
        .Int("ScrollWidth", &TCustomListBox::ScrollWidth, &TCustomListBox::SetScrollWidth, 0)
        .Bool("Sorted", &TCustomListBox::Sorted, &TCustomListBox::SetSorted, false)
        .Enum("Style", &TCustomListBox::Style, &TCustomListBox::SetStyle, lbStandard)
        .Event("OnDrawItem", &TCustomListBox::OnDrawItem, "TDrawItemEvent")
        .Event("OnMeasureItem", &TCustomListBox::OnMeasureItem, "TMeasureItemEvent");

    // ItemHeight is left out of a description whatever the Style, unlike in the list box, where
    // the style decides. Caption and Text are split as for an edit, so only Text is stored. An
    // ItemIndex of -1 stands for no item selected.
    Published<TCustomComboBox>()
        .Enum("Style", &TCustomComboBox::Style, &TCustomComboBox::SetStyle, csDropDown)
        .Bool("AutoComplete", &TCustomComboBox::AutoComplete, &TCustomComboBox::SetAutoComplete, true)
        .Int("DropDownCount", &TCustomComboBox::DropDownCount, &TCustomComboBox::SetDropDownCount, 8)
        .Int("ItemHeight", [](TCustomComboBox& c) { return c.ItemHeight(); }, &TCustomComboBox::SetItemHeight)
        .Stored(false)
        .Int("MaxLength", &TCustomComboBox::MaxLength, &TCustomComboBox::SetMaxLength, 0)
        .Bool("Sorted", &TCustomComboBox::Sorted, &TCustomComboBox::SetSorted, false)
        .Str("Caption", &TControl::Caption, &TControl::SetCaption)
        .Stored(false)
        .Str("Text", &TControl::Text, &TControl::SetText)
        .Stored(true)
        .Obj("Items", &TCustomComboBox::Items, &TCustomComboBox::SetItems)
        .Int("ItemIndex", &TCustomComboBox::ItemIndex, &TCustomComboBox::SetItemIndex, -1)
        .Event("OnChange", &TCustomComboBox::OnChange)
        .Event("OnSelect", &TCustomComboBox::OnSelect)
        .Event("OnDropDown", &TCustomComboBox::OnDropDown)
        .Event("OnCloseUp", &TCustomComboBox::OnCloseUp)
        .Event("OnDrawItem", &TCustomComboBox::OnDrawItem, "TDrawItemEvent");

    // The defaults repeat the initial values of TScrollBarPart, such as 0 to 100 for the range and
    // 1 for both changes. PageSize comes after Max and Min because SetPageSize throws for a page
    // above Max - Min + 1: with Max still 100 and Min 0, a page of 150 would be refused. OnScroll
    // names its handler type because it passes a code and a position, whereas OnChange passes the
    // sender alone.
    Published<TScrollBar>()
        .Enum("Kind", &TScrollBar::Kind, &TScrollBar::SetKind, sbHorizontal)
        .Int("LargeChange", &TScrollBar::LargeChange, &TScrollBar::SetLargeChange, 1)
        .Int("Max", &TScrollBar::Max, &TScrollBar::SetMax, 100)
        .Int("Min", &TScrollBar::Min, &TScrollBar::SetMin, 0)
        .Int("PageSize", &TScrollBar::PageSize, &TScrollBar::SetPageSize, 0)
        .Int("Position", &TScrollBar::Position, &TScrollBar::SetPosition, 0)
        .Int("SmallChange", &TScrollBar::SmallChange, &TScrollBar::SetSmallChange, 1)
        .Event("OnChange", &TScrollBar::OnChange)
        .Event("OnScroll", &TScrollBar::OnScroll, "TScrollEvent");

    // Custom and final classes are both registered, after their properties have been described.
    // The two group box classes appear only in this list, as they have no property block above. A
    // new control needs its entry here even if it adds no properties.
    for (TClass c : {TCustomLabel::StaticClass(), TLabel::StaticClass(), TButtonControl::StaticClass(),
                     TButton::StaticClass(), TCustomCheckBox::StaticClass(), TCheckBox::StaticClass(),
                     TRadioButton::StaticClass(), TCustomGroupBox::StaticClass(), TGroupBox::StaticClass(),
                     TCustomEdit::StaticClass(), TEdit::StaticClass(), TCustomMemo::StaticClass(),
                     TMemo::StaticClass(), TCustomListBox::StaticClass(), TListBox::StaticClass(),
                     TCustomComboBox::StaticClass(), TComboBox::StaticClass(), TScrollBar::StaticClass()})
      RegisterClass(c);
  });
}
