// The published properties of the item classes, in their streaming order.
#include <mutex>

#include "platform/classes/typinfo.h"
#include "platform/vcl/graphics.h"
#include "ui/bars/manager/dxBar.h"
#include "ui/bars/manager/dxBarEditItems.h"
#include "ui/bars/windows/dxBarScreenTip.h"
#include "ui/lookandfeel/cxStyles.h"

namespace {

// A property the item's action supplies is not stored with the item.
template <bool (TdxBarItemActionLink::*IsLinked)() const>
constexpr auto UnlessLinked = [](const TdxBarItem& AItem) {
  // AItem may have no action link at all; the predicate then answers true and the property is
  // stored like any other. With a link, the given IsLinked member decides: an item whose action
  // supplies Enabled makes IsEnabledLinked true, so this returns false and the stream leaves
  // Enabled to the action.
  const TdxBarItemActionLink* link = AItem.ActionLink();
  return !(link && (link->*IsLinked)());
};

}  // namespace

// Registers the enumerations, the property tables and then the classes, once per process. Under
// call_once a second thread waits until the first has finished, so no caller goes on with half the
// tables. An exception leaves the flag unset, and the next call starts again from the first
// enumeration.
void dxBarItemsRegisterProperties() {
  static std::once_flag once;
  std::call_once(once, [] {
    DefineEnumType<TdxBarItemAlign>("TdxBarItemAlign", {"iaLeft", "iaCenter", "iaRight", "iaClient"});
    DefineEnumType<TdxBarItemMergeKind>("TdxBarItemMergeKind", {"mkAdd", "mkMergeByCaption", "mkNone"});
    // psCaptionGlyph is also the upper bound that TdxBarItemLink::ReadFromIni accepts for a stored
    // UserPaintStyle. A style added behind it needs that bound raised too, or it reads back as
    // psStandard.
    DefineEnumType<TdxBarPaintStyle>("TdxBarPaintStyle",
                                     {"psStandard", "psCaption", "psCaptionInMenu", "psCaptionGlyph"});
    DefineEnumType<TdxBarGlyphLayout>("TdxBarGlyphLayout", {"glLeft", "glRight", "glTop", "glBottom"});
    DefineEnumType<TdxBarButtonStyle>("TdxBarButtonStyle",
                                      {"bsDefault", "bsChecked", "bsDropDown", "bsCheckedDropDown"});

    using I = TdxBarItem;
    // The order of the entries is the streaming order, so moving one changes the stream. A Stored
    // entry qualifies the property just before it and has to stay directly behind it. Action
    // leads, so a stored Caption, Enabled or Hint follows the action it may differ from. Caption
    // asks the item's own IsCaptionStored instead of the shared UnlessLinked test.
    Published<I>()
        .Obj("Action", &I::Action, &I::SetAction)
        .Enum("Align", &I::Align, &I::SetAlign, iaLeft)
        .Str("Caption", &I::Caption, &I::SetCaption)
        .Stored(&I::IsCaptionStored)
        .Int("Category", &I::Category, &I::SetCategory)
        .Str("Description", &I::Description, &I::SetDescription)
        .Bool("Enabled", &I::Enabled, &I::SetEnabled, true)
        .Stored(UnlessLinked<&TdxBarItemActionLink::IsEnabledLinked>)
        .Int("HelpContext", &I::HelpContext, &I::SetHelpContext, 0)
        .Stored(UnlessLinked<&TdxBarItemActionLink::IsHelpContextLinked>)
        .Str("Hint", &I::Hint, &I::SetHint)
        .Stored(UnlessLinked<&TdxBarItemActionLink::IsHintLinked>)
        .Str("KeyTip", &I::KeyTip, &I::SetKeyTip)
        .Enum("MergeKind", &I::MergeKind, &I::SetMergeKind, mkAdd)
        .Int("MergeOrder", &I::MergeOrder, &I::SetMergeOrder, 0)
        .Obj("Style", &I::Style, &I::SetStyle)
        .Obj("ScreenTip", &I::ScreenTip, &I::SetScreenTip)
        .Enum("Visible", &I::Visible, &I::SetVisible)
        .Stored(UnlessLinked<&TdxBarItemActionLink::IsVisibleLinked>)
        .Event("OnDestroy", &I::OnDestroy);

    using B = TdxBarButton;
    // AllowAllUp and GroupIndex stand before Down, so a button knows its group by the time its
    // pressed state is read. The image indexes default to -1 because 0 is a valid image. Down,
    // ImageIndex, ShortCut and OnClick each have their own link test: an action may supply one of
    // them and leave the others to the button.
    Published<B>()
        .Bool("AllowAllUp", &B::AllowAllUp, &B::SetAllowAllUp, false)
        .Enum("ButtonStyle", &B::ButtonStyle, &B::SetButtonStyle, bsDefault)
        .Bool("CloseSubMenuOnClick", &B::CloseSubMenuOnClick, &B::SetCloseSubMenuOnClick, true)
        .Bool("DropDownEnabled", &B::DropDownEnabled, &B::SetDropDownEnabled, true)
        .Int("GroupIndex", &B::GroupIndex, &B::SetGroupIndex, 0)
        .Bool("Down", &B::Down, &B::SetDown, false)
        .Stored(UnlessLinked<&TdxBarItemActionLink::IsCheckedLinked>)
        .Obj("DropDownMenu", &B::DropDownMenu, &B::SetDropDownMenu)
        .Obj("Glyph", &B::Glyph, &B::SetGlyph)
        .Int("ImageIndex", &B::ImageIndex, &B::SetImageIndex, -1)
        .Stored(UnlessLinked<&TdxBarItemActionLink::IsImageIndexLinked>)
        .Obj("LargeGlyph", &B::LargeGlyph, &B::SetLargeGlyph)
        .Int("LargeImageIndex", &B::LargeImageIndex, &B::SetLargeImageIndex, -1)
        .Bool("Lowered", &B::Lowered, &B::SetLowered, false)
        .Enum("PaintStyle", &B::PaintStyle, &B::SetPaintStyle, psStandard)
        .Int("ShortCut", &B::ShortCut, &B::SetShortCut, 0)
        .Stored(UnlessLinked<&TdxBarItemActionLink::IsShortCutLinked>)
        .Bool("UnclickAfterDoing", &B::UnclickAfterDoing, &B::SetUnclickAfterDoing, true)
        .Event("OnClick", &B::OnClick)
        .Stored(UnlessLinked<&TdxBarItemActionLink::IsOnExecuteLinked>);

    using L = TdxBarLargeButton;
    // LargeImageIndex and ImageIndex are declared again with other storing rules than in the
    // TdxBarButton table. Here LargeImageIndex is the one that yields to an action's image index,
    // and ImageIndex is never written.
    Published<L>()
        .Bool("AutoGrayScale", &L::AutoGrayScale, &L::SetAutoGrayScale, true)
        .Enum("GlyphLayout", &L::GlyphLayout, &L::SetGlyphLayout, glTop)
        .Int("Height", &L::Height, &L::SetHeight, 0)
        .Obj("HotGlyph", &L::HotGlyph, &L::SetHotGlyph)
        .Int("HotImageIndex", &L::HotImageIndex, &L::SetHotImageIndex, -1)
        .Int("LargeImageIndex", &L::LargeImageIndex, &L::SetLargeImageIndex, -1)
        .Stored(UnlessLinked<&TdxBarItemActionLink::IsImageIndexLinked>)
        .Bool("ShowCaption", &L::ShowCaption, &L::SetShowCaption, true)
        .Int("Width", &L::Width, &L::SetWidth, 0)
        .Int("ImageIndex", &L::ImageIndex, &L::SetImageIndex, -1)
        .Stored(false)
        .Bool("SyncImageIndex", &L::SyncImageIndex, &L::SetSyncImageIndex, true);

    using S = TdxBarSeparator;
    Published<S>().Bool("ShowCaption", &S::ShowCaption, &S::SetShowCaption, true);

    // Streaming finds a class by its registered name, so a class missing from this list could not
    // be created from a form. TcxStyle is included because items refer to styles through their
    // Style property.
    for (TClass c : {TdxBarItem::StaticClass(), TdxBarButton::StaticClass(), TdxBarLargeButton::StaticClass(),
                     TdxBarLabel::StaticClass(), TdxBarSeparator::StaticClass(), TcxStyle::StaticClass()})
      RegisterClass(c);
    // Runs inside the same call_once, so the edit items are registered together with the tables
    // above. It must not call dxBarItemsRegisterProperties in turn: entering call_once again on
    // the flag that is still running would deadlock.
    dxBarEditItemsRegisterProperties();
  });
}
