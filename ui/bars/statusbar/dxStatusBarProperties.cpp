// The published properties of the status bar, its panels and the panel
// styles, in their streaming order. A panel streams its style's class name
// before the style, so reading a form makes the style first and then fills it.
#include <mutex>

#include "platform/classes/typinfo.h"
#include "platform/vcl/graphics.h"
#include "platform/vcl/imglist.h"
#include "ui/bars/statusbar/dxStatusBar.h"

namespace {

// One accessor pair per key appearance.
template <TdxStatusBarKeyboardState State>
constexpr auto kGetAppearance = [](TdxStatusBarKeyboardStatePanelStyle& s) { return s.Appearance(State); };
// The key is a template argument because a property accessor receives just the object and the
// value, while SetAppearance also needs to know which key is meant. Each key thus gets its own
// pair without any captured state.
template <TdxStatusBarKeyboardState State>
constexpr auto kSetAppearance = [](TdxStatusBarKeyboardStatePanelStyle& s, TdxStatusBarKeyStateAppearance* v) {
  s.SetAppearance(State, v);
};

}  // namespace

// May be called repeatedly and from several threads: the first call registers, and the others wait
// until it is done. If registration throws, the flag stays unset and the next call runs the whole
// block again.
void dxStatusBarRegisterProperties() {
  static std::once_flag once;
  std::call_once(once, [] {
    // The handle is kept for the Type(color) calls below, which turn plain integer properties into
    // colours that can be written by name.
    PTypeInfo color = DefineIntegerType("TColor", otSLong, IdentToColor, ColorToIdent);
    // The lists here carry names without values, so a name's position stands for its ordinal and
    // must follow the order of the C++ enum. In the bevel list, for example, dxpbNone is 0,
    // dxpbLowered 1 and dxpbRaised 2. Inserting a name in the middle would shift the ones after
    // it.
    DefineEnumType<TAlignment>("TAlignment", {"taLeftJustify", "taRightJustify", "taCenter"});
    DefineEnumType<TBiDiMode>("TBiDiMode",
                              {"bdLeftToRight", "bdRightToLeft", "bdRightToLeftNoAlign", "bdRightToLeftReadingOnly"});
    DefineEnumType<TdxStatusBarPaintStyle>(
        "TdxStatusBarPaintStyle", {"stpsStandard", "stpsFlat", "stpsXP", "stpsOffice11", "stpsUseLookAndFeel"});
    DefineEnumType<TdxStatusBarPanelBevel>("TdxStatusBarPanelBevel", {"dxpbNone", "dxpbLowered", "dxpbRaised"});
    DefineEnumType<TdxStatusBarEllipsisType>("TdxStatusBarEllipsisType", {"dxetNone", "dxetTruncate", "dxetSmartPath"});
    DefineEnumType<TdxStatusBarStateIndicatorType>(
        "TdxStatusBarStateIndicatorType", {"sitOff", "sitYellow", "sitBlue", "sitGreen", "sitRed", "sitTeal", "sitPurple"});
    // The element enum is defined inside the argument, because the set type is built on its
    // handle. The result is needed again for KeyboardStates below.
    PTypeInfo keyboardStates = DefineSetType(
        "TdxStatusBarKeyboardStates",
        DefineEnumType<TdxStatusBarKeyboardState>(
            "TdxStatusBarKeyboardState", {"dxksCapsLock", "dxksNumLock", "dxksScrollLock", "dxksInsert"}));

    using S = TdxStatusBar;
    // A trailing value is the property's default, which streaming leaves out of the form. It does
    // not set anything, so it has to equal what a new object starts with. Stored applies to the
    // property just before it: BiDiMode is written only when ParentBiDiMode is off, so an
    // inherited direction is not fixed in the form.
    Published<S>()
        .Obj("Images", &S::Images, &S::SetImages)
        .Obj("Panels", &S::Panels, &S::SetPanels)
        .Enum("PaintStyle", &S::PaintStyle, &S::SetPaintStyle, stpsStandard)
        .Bool("SizeGrip", &S::SizeGrip, &S::SetSizeGrip, true)
        .Obj("LookAndFeel", &S::LookAndFeel, &S::SetLookAndFeel)
        .Event("OnHint", &S::OnHint)
        .Int("BorderWidth", &S::BorderWidth, &S::SetBorderWidth, 0)
        .Enum("BiDiMode", &S::BiDiMode, &S::SetBiDiMode)
        .Stored([](S& s) { return !s.ParentBiDiMode(); })
        .Bool("ParentBiDiMode", &S::ParentBiDiMode, &S::SetParentBiDiMode, true);

    using P = TdxStatusBarPanel;
    // Width and MinWidth have no constant default. WidthAssigned and MinWidthAssigned decide
    // whether they are written, so a panel whose width was never assigned does not get one from
    // its form. Reordering the entries changes the order in which a panel is filled on reading,
    // and PanelStyleClassName has to stay ahead of PanelStyle.
    Published<P>()
        .Str("PanelStyleClassName", &P::PanelStyleClassName, &P::SetPanelStyleClassName)
        .Obj("PanelStyle", &P::PanelStyle, &P::SetPanelStyle)
        .Event("PanelStyleEvents", &P::PanelStyleEvents)
        .Enum("Bevel", &P::Bevel, &P::SetBevel, dxpbLowered)
        .Enum("BiDiMode", &P::BiDiMode, &P::SetBiDiMode)
        .Stored([](P& p) { return !p.ParentBiDiMode(); })
        .Bool("Fixed", &P::Fixed, &P::SetFixed, true)
        .Int("MinWidth", &P::MinWidth, &P::SetMinWidth)
        .Stored([](P& p) { return p.MinWidthAssigned(); })
        .Bool("ParentBiDiMode", &P::ParentBiDiMode, &P::SetParentBiDiMode, true)
        .Str("Text", &P::Text, &P::SetText)
        .Bool("Visible", &P::Visible, &P::SetVisible, true)
        .Int("Width", &P::Width, &P::SetWidth)
        .Stored([](P& p) { return p.WidthAssigned(); })
        .Event("OnClick", &P::OnClick)
        .Event("OnDblClick", &P::OnDblClick)
        .Event("OnDrawPanel", &P::OnDrawPanel, "TdxStatusBarDrawPanelEvent");

    using T = TdxStatusBarTextPanelStyle;
    // Type and Stored both refer back to the Int entry for Color, so they must stay directly
    // behind it. The font is written only while ParentFont is off; with it on, the font comes from
    // the parent and would be redundant in the form.
    Published<T>()
        .Enum("Alignment", &T::Alignment, &T::SetAlignment, taLeftJustify)
        .Bool("AutoHint", &T::AutoHint, &T::SetAutoHint, false)
        .Int("Color", &T::Color, &T::SetColor)
        .Type(color)
        .Stored([](T& t) { return t.ColorAssigned(); })
        .Int("ImageIndex", &T::ImageIndex, &T::SetImageIndex, -1)
        .Enum("EllipsisType", &T::EllipsisType, &T::SetEllipsisType, dxetNone)
        .Obj("Font", &T::Font, &T::SetFont)
        .Stored([](T& t) { return !t.ParentFont(); })
        .Bool("ParentFont", &T::ParentFont, &T::SetParentFont, true)
        .Event("OnGetText", &T::OnGetText, "TdxStatusBarTextEvent");

    using I = TdxStatusBarStateIndicatorPanelStyle;
    // Color follows the same rule as in the text style: it is written only once assigned, and so
    // has no default here. Spacing is left out of the form while it is 4.
    Published<I>()
        .Int("Color", &I::Color, &I::SetColor)
        .Type(color)
        .Stored([](I& i) { return i.ColorAssigned(); })
        .Obj("Indicators", &I::Indicators, &I::SetIndicators)
        .Int("Spacing", &I::Spacing, &I::SetSpacing, 4);
    using L = TdxStatusBarStateIndicatorItem;
    // An item that is visible and set to sitOff matches both defaults.
    Published<L>()
        .Enum("IndicatorType", &L::IndicatorType, &L::SetIndicatorType, sitOff)
        .Bool("Visible", &L::Visible, &L::SetVisible, true);

    using A = TdxStatusBarKeyStateAppearance;
    // Here the default is given by a separate call after Type, and it belongs to InactiveFontColor
    // alone; ActiveFontColor has none.
    Published<A>()
        .Int("ActiveFontColor", &A::ActiveFontColor, &A::SetActiveFontColor)
        .Type(color)
        .Int("InactiveFontColor", &A::InactiveFontColor, &A::SetInactiveFontColor)
        .Type(color)
        .Default(clBtnShadow)
        .Str("ActiveCaption", &A::ActiveCaption, &A::SetActiveCaption)
        .Str("InactiveCaption", &A::InactiveCaption, &A::SetInactiveCaption);
    using K = TdxStatusBarKeyboardStatePanelStyle;
    // The default of a set property is passed as a bit mask, hence Bits(). The four appearances
    // share one pair of accessor templates, so a further key needs its enum name above as well as
    // an entry here.
    Published<K>()
        .Int("Color", &K::Color, &K::SetColor)
        .Type(color)
        .Stored([](K& k) { return k.ColorAssigned(); })
        .Obj("Font", &K::Font, &K::SetFont)
        .Stored([](K& k) { return !k.ParentFont(); })
        .Set("KeyboardStates", &K::KeyboardStates, &K::SetKeyboardStates, keyboardStates,
             dxAllKeyboardStates.Bits())
        .Bool("FullRect", &K::FullRect, &K::SetFullRect, false)
        .Obj("CapsLockKeyAppearance", kGetAppearance<dxksCapsLock>, kSetAppearance<dxksCapsLock>)
        .Obj("NumLockKeyAppearance", kGetAppearance<dxksNumLock>, kSetAppearance<dxksNumLock>)
        .Obj("ScrollLockKeyAppearance", kGetAppearance<dxksScrollLock>, kSetAppearance<dxksScrollLock>)
        .Obj("InsertKeyAppearance", kGetAppearance<dxksInsert>, kSetAppearance<dxksInsert>)
        .Bool("ParentFont", &K::ParentFont, &K::SetParentFont, true);

    using C = TdxStatusBarContainerPanelStyle;
    // AlignControl comes before Container, so on reading a form its value is already in place when
    // the container is set.
    Published<C>()
        .Bool("AlignControl", &C::AlignControl, &C::SetAlignControl, true)
        .Obj("Container", &C::Container, &C::SetContainer);
  });
}
