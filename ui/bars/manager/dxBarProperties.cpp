// The published properties of the bar manager and of the bars, in the
// streaming order of the components.
#include <mutex>

#include "platform/classes/typinfo.h"
#include "platform/vcl/graphics.h"
#include "ui/bars/manager/dxBar.h"
#include "ui/bars/manager/dxBarRoutines.h"
#include "ui/lookandfeel/cxLookAndFeels.h"

// Builds the runtime type information for the manager and the bar in dependency order: enum and
// set descriptors first, then the property chains that refer to them, and last the class
// registrations. The local descriptors live only as long as the lambda body, so a chain that needs
// one must stay inside it.
void dxBarRegisterProperties() {
  static std::once_flag once;
  // Later calls return at once, and a thread that arrives during the first run waits for it to
  // finish. If the body throws, the flag stays unset and the next call runs the whole body again.
  // The nested registration calls must not come back to this function, because re-entering
  // call_once on the same flag deadlocks.
  std::call_once(once, [] {
    // The descriptor is kept because the colour properties are declared with Int, which says
    // nothing about colours. Attaching it with Type gives DockColor, ImageListBkColor and the
    // bar's Color the conversion between colour names and numbers.
    PTypeInfo color = DefineIntegerType("TColor", otSLong, IdentToColor, ColorToIdent);
    // No ordinals are passed, so the position of a name in the list is all that ties it to a
    // value. A style added to the enum has to be added at the same position here, or the names
    // after it shift to the wrong values. The same holds for the other enum lists in this
    // function.
    DefineEnumType<TdxBarManagerStyle>(
        "TdxBarManagerStyle", {"bmsStandard", "bmsEnhanced", "bmsFlat", "bmsXP", "bmsOffice11", "bmsUseLookAndFeel"});
    DefineEnumType<TdxBarMenuAnimations>("TdxBarMenuAnimations", {"maNone", "maRandom", "maUnfold", "maSlide", "maFade"});
    // This result is kept, unlike those of the two enums above, because the set type on the next
    // statement needs it as its element type.
    PTypeInfo dockingStyle =
        DefineEnumType<TdxBarDockingStyle>("TdxBarDockingStyle", {"dsNone", "dsLeft", "dsTop", "dsRight", "dsBottom"});
    // NotDocking of both the manager and the bar names this descriptor explicitly. Their default
    // of 0 is the empty set, meaning that no docking side is excluded.
    PTypeInfo dockingStyles = DefineSetType("TdxBarDockingStyles", dockingStyle);
    // No property published in this function uses this enum. It is defined here so that it already
    // exists when the item registrations run at the end of the lambda.
    DefineEnumType<TdxBarItemVisible>("TdxBarItemVisible", {"ivNever", "ivInCustomizing", "ivAlways"});

    using M = TdxBarManager;
    // Type and Stored qualify the property declared just before them, so moving or inserting an
    // entry between a property and its qualifier changes the wrong one. The trailing value of an
    // entry is its default, as with 11 for ButtonArrowWidth. Streaming leaves out a value equal to
    // its default, so changing a default also changes what already saved forms load as. DockColor
    // is stored only while AutoDockColor is off. The run from DisabledImages to
    // UseLargeImagesForLargeIcons stays published but is never written. A nullptr setter marks an
    // object that can be read and edited but not replaced.
    Published<M>()
        .Bool("AllowCallFromAnotherForm", &M::AllowCallFromAnotherForm, &M::SetAllowCallFromAnotherForm, false)
        .Bool("AllowReset", &M::AllowReset, &M::SetAllowReset, true)
        .Bool("AlwaysMerge", &M::AlwaysMerge, &M::SetAlwaysMerge, false)
        .Bool("AlwaysSaveText", &M::AlwaysSaveText, &M::SetAlwaysSaveText, false)
        .Bool("AutoAlignBars", &M::AutoAlignBars, &M::SetAutoAlignBars, false)
        .Bool("AutoDockColor", &M::AutoDockColor, &M::SetAutoDockColor, true)
        .Bool("AutoHideEmptyBars", &M::AutoHideEmptyBars, &M::SetAutoHideEmptyBars, false)
        .Bool("Scaled", &M::Scaled, &M::SetScaled, true)
        .Obj("Font", &M::Font, &M::SetFont)
        .Obj("Backgrounds", &M::Backgrounds, nullptr)
        .Int("ButtonArrowWidth", &M::ButtonArrowWidth, &M::SetButtonArrowWidth, 11)
        .Bool("CanCustomize", &M::CanCustomize, &M::SetCanCustomize, true)
        .Obj("Categories", &M::Categories, &M::SetCategories)
        .Int("DockColor", &M::DockColor, &M::SetDockColor)
        .Type(color)
        .Stored([](M& m) { return !m.AutoDockColor(); })
        .Bool("FlatCloseButton", &M::FlatCloseButton, &M::SetFlatCloseButton, false)
        .Obj("HelpButtonGlyph", &M::HelpButtonGlyph, &M::SetHelpButtonGlyph)
        .Int("HelpContext", &M::HelpContext, &M::SetHelpContext, 0)
        .Bool("HideFloatingBarsWhenInactive", &M::HideFloatingBarsWhenInactive, &M::SetHideFloatingBarsWhenInactive,
              true)
        .Obj("ImageOptions", &M::ImageOptions, nullptr)
        .Obj("DisabledImages", &M::DisabledImages, &M::SetDisabledImages)
        .Stored(false)
        .Obj("DisabledLargeImages", &M::DisabledLargeImages, &M::SetDisabledLargeImages)
        .Stored(false)
        .Obj("HotImages", &M::HotImages, &M::SetHotImages)
        .Stored(false)
        .Obj("Images", &M::Images, &M::SetImages)
        .Stored(false)
        .Obj("LargeImages", &M::LargeImages, &M::SetLargeImages)
        .Stored(false)
        .Int("ImageListBkColor", &M::ImageListBkColor, &M::SetImageListBkColor)
        .Type(color)
        .Stored(false)
        .Bool("LargeIcons", &M::LargeIcons, &M::SetLargeIcons)
        .Stored(false)
        .Bool("MakeDisabledImagesFaded", &M::MakeDisabledImagesFaded, &M::SetMakeDisabledImagesFaded)
        .Stored(false)
        .Bool("StretchGlyphs", &M::StretchGlyphs, &M::SetStretchGlyphs)
        .Stored(false)
        .Bool("UseLargeImagesForLargeIcons", &M::UseLargeImagesForLargeIcons, &M::SetUseLargeImagesForLargeIcons)
        .Stored(false)
        .Str("IniFileName", &M::IniFileName, &M::SetIniFileName)
        .Int("LargeButtonArrowWidth", &M::LargeButtonArrowWidth, &M::SetLargeButtonArrowWidth, 13)
        .Obj("LookAndFeel", &M::LookAndFeel, &M::SetLookAndFeel)
        .Enum("MenuAnimations", &M::MenuAnimations, &M::SetMenuAnimations, maNone)
        .Bool("MenusShowRecentItemsFirst", &M::MenusShowRecentItemsFirst, &M::SetMenusShowRecentItemsFirst, true)
        .Int("MostRecentItemsPercents", &M::MostRecentItemsPercents, &M::SetMostRecentItemsPercents, 95)
        .Set("NotDocking", &M::NotDocking, &M::SetNotDocking, dockingStyles, 0)
        .Obj("PopupMenuLinks", &M::PopupMenuLinks, nullptr)
        .Str("RegistryPath", &M::RegistryPath, &M::SetRegistryPath)
        .Bool("ShowCloseButton", &M::ShowCloseButton, &M::SetShowCloseButton, false)
        .Bool("ShowFullMenusAfterDelay", &M::ShowFullMenusAfterDelay, &M::SetShowFullMenusAfterDelay, true)
        .Bool("ShowHelpButton", &M::ShowHelpButton, &M::SetShowHelpButton, false)
        .Bool("ShowHint", &M::ShowHint, &M::SetShowHint, true)
        .Bool("ShowHintForDisabledItems", &M::ShowHintForDisabledItems, &M::SetShowHintForDisabledItems, true)
        .Bool("ShowShortCutInHint", &M::ShowShortCutInHint, &M::SetShowShortCutInHint, false)
        .Bool("StoreInIniFile", &M::StoreInIniFile, &M::SetStoreInIniFile, false)
        .Bool("StoreInRegistry", &M::StoreInRegistry, &M::SetStoreInRegistry, false)
        .Enum("Style", &M::Style, &M::SetStyle, bmsEnhanced)
        .Bool("SunkenBorder", &M::SunkenBorder, &M::SetSunkenBorder, false)
        .Bool("UseF10ForMenu", &M::UseF10ForMenu, &M::SetUseF10ForMenu, true)
        .Bool("UseFullReset", &M::UseFullReset, &M::SetUseFullReset, false)
        .Bool("UseSystemFont", &M::UseSystemFont, &M::SetUseSystemFont)
        .Int("WaitForDockingTime", &M::WaitForDockingTime, &M::SetWaitForDockingTime, 21)
        .Event("OnBarAdd", &M::OnBarAdd, "TdxBarEvent")
        .Event("OnBarAfterReset", &M::OnBarAfterReset, "TdxBarEvent")
        .Event("OnBarBeforeReset", &M::OnBarBeforeReset, "TdxBarEvent")
        .Event("OnBarClose", &M::OnBarClose, "TdxBarEvent")
        .Event("OnBarDelete", &M::OnBarDelete, "TdxBarEvent")
        .Event("OnBarDockingStyleChange", &M::OnBarDockingStyleChange, "TdxBarEvent")
        .Event("OnBarVisibleChange", &M::OnBarVisibleChange, "TdxBarVisibleChangeEvent")
        .Event("OnItemLinkAdd", &M::OnItemLinkAdd, "TdxBarItemLinkEvent")
        .Event("OnItemLinkChange", &M::OnItemLinkChange, "TdxBarItemLinkEvent")
        .Event("OnItemLinkDelete", &M::OnItemLinkDelete, "TdxBarItemLinkEvent")
        .Event("OnMergeItemLink", &M::OnMergeItemLink, "TdxBarMergeItemLinkEvent")
        .Event("OnCloseButtonClick", &M::OnCloseButtonClick)
        .Event("OnDocking", &M::OnDocking, "TdxBarCanDockingEvent")
        .Event("OnHelpButtonClick", &M::OnHelpButtonClick)
        .Event("OnHideCustomizingForm", &M::OnHideCustomizingForm)
        .Event("OnMenuMerge", &M::OnMenuMerge, "TdxBarMergeEvent")
        .Event("OnMerge", &M::OnMerge, "TdxBarMergeEvent")
        .Event("OnShowCustomizingForm", &M::OnShowCustomizingForm)
        .Event("OnShowCustomizingPopup", &M::OnShowCustomizingPopup, "TdxBarShowPopupEvent")
        .Event("OnShowToolbarsPopup", &M::OnShowToolbarsPopup, "TdxBarShowPopupEvent")
        .Event("OnClickItem", &M::OnClickItem, "TdxBarClickItemEvent");

    // Defined right before the bar's chain, which attaches it to BorderStyle with Type.
    PTypeInfo borderStyle = DefineEnumType<TdxBarBorderStyle>("TdxBarBorderStyle", {"bbsNone", "bbsSingle"});
    using B = TdxBar;
    // Some entries depend on others when a bar is saved. DockingStyle is written only when the bar
    // has no DockControl, and DockedDockingStyle only when it has no DockedDockControl. A bar
    // attached to a dock control therefore stores the reference and not the side as well. Font is
    // written only while UseOwnFont is on. ItemLinks has no setter, so the collection is filled in
    // place.
    Published<B>()
        .Bool("AllowClose", &B::AllowClose, &B::SetAllowClose, true)
        .Bool("AllowCustomizing", &B::AllowCustomizing, &B::SetAllowCustomizing, true)
        .Bool("AllowQuickCustomizing", &B::AllowQuickCustomizing, &B::SetAllowQuickCustomizing, true)
        .Bool("AllowReset", &B::AllowReset, &B::SetAllowReset, true)
        .Enum("BorderStyle", &B::BorderStyle, &B::SetBorderStyle, bbsSingle)
        .Type(borderStyle)
        .Str("Caption", &B::Caption, &B::SetCaption)
        .Int("Color", &B::Color, &B::SetColor, clDefault)
        .Type(color)
        .Obj("DockControl", &B::GetDockControl, &B::SetDockControl)
        .Obj("DockedDockControl", &B::DockedDockControl, &B::SetDockedDockControl)
        .Enum("DockedDockingStyle", &B::GetDockedDockingStyle, &B::SetDockedDockingStyle, dsTop)
        .Stored([](B& b) { return b.DockedDockControl() == nullptr; })
        .Int("DockedLeft", &B::DockedLeft, &B::SetDockedLeft, 0)
        .Int("DockedTop", &B::DockedTop, &B::SetDockedTop, 0)
        .Enum("DockingStyle", &B::GetDockingStyle, &B::SetDockingStyle, dsNone)
        .Stored([](B& b) { return b.GetDockControl() == nullptr; })
        .Int("FloatLeft", &B::FloatLeft, &B::SetFloatLeft, 0)
        .Int("FloatTop", &B::FloatTop, &B::SetFloatTop, 0)
        .Int("FloatClientWidth", &B::FloatClientWidth, &B::SetFloatClientWidth, 0)
        .Int("FloatClientHeight", &B::FloatClientHeight, &B::SetFloatClientHeight, 0)
        .Obj("Font", &B::Font, &B::SetFont)
        .Stored([](B& b) { return b.UseOwnFont(); })
        .Obj("Glyph", &B::Glyph, &B::SetGlyph)
        .Bool("Hidden", &B::Hidden, &B::SetHidden, false)
        .Bool("IsMainMenu", &B::IsMainMenu, &B::SetIsMainMenu, false)
        .Obj("ItemLinks", &B::GetItemLinks, nullptr)
        .Str("KeyTip", &B::KeyTip, &B::SetKeyTip)
        .Bool("MultiLine", &B::MultiLine, &B::SetMultiLine, false)
        .Set("NotDocking", &B::GetNotDocking, &B::SetNotDocking, dockingStyles, 0)
        .Str("OldName", &B::OldName, &B::SetOldName)
        .Bool("OneOnRow", &B::OneOnRow, &B::SetOneOnRow, false)
        .Bool("RotateWhenVertical", &B::RotateWhenVertical, &B::SetRotateWhenVertical, true)
        .Int("Row", &B::GetRow, &B::SetRow, 0)
        .Bool("ShowMark", &B::ShowMark, &B::SetShowMark, true)
        .Bool("SizeGrip", &B::SizeGrip, &B::SetSizeGrip, true)
        .Bool("UseOwnFont", &B::UseOwnFont, &B::SetUseOwnFont, false)
        .Bool("UseRecentItems", &B::UseRecentItems, &B::SetUseRecentItems, true)
        .Bool("UseRestSpace", &B::UseRestSpace, &B::SetUseRestSpace, false)
        .Bool("Visible", &B::GetVisible, &B::SetVisible, false)
        .Bool("WholeRow", &B::WholeRow, &B::SetWholeRow, false)
        .Obj("BackgroundBitmap", &B::BackgroundBitmap, &B::SetBackgroundBitmap)
        .Int("AlphaBlendValue", &B::AlphaBlendValue, &B::SetAlphaBlendValue, 255);

    dxBarComponentsRegisterProperties();
    // Registration makes the class available by name, which is how streaming turns a class name in
    // a form into an object. It follows the property chains, so the class is already fully
    // described when it can first be found.
    RegisterClass(TdxBarManager::StaticClass());
    RegisterClass(TdxBar::StaticClass());
    // Items and links come last, after the enum types above have been defined, so keep new shared
    // types above this point.
    dxBarItemsRegisterProperties();
    dxBarItemLinksRegisterProperties();
  });
}

