// The published properties of item links and menu options, in their streaming order.
#include <mutex>

#include "platform/classes/typinfo.h"
#include "platform/vcl/graphics.h"
#include "ui/bars/manager/dxBarElements.h"

// Registers the type information of the link enums and sets, and then the published property
// tables of TdxBarItemLink and TdxBarItemOptions. The once_flag lets the body complete a single
// time per process, whichever thread calls first, and later calls return at once. The two set
// handles and optionValues are made before the tables, because the Set entries take them as
// arguments.
void dxBarItemLinksRegisterProperties() {
  static std::once_flag once;
  std::call_once(once, [] {
    const PTypeInfo userDefines = DefineSetType(
        "TdxBarUserDefines",
        DefineEnumType<TdxBarUserDefine>("TdxBarUserDefine", {"udCaption", "udGlyph", "udPaintStyle", "udWidth"}));
    const PTypeInfo viewLevels =
        DefineSetType("TdxBarItemViewLevels",
                      DefineEnumType<TdxBarItemViewLevel>("TdxBarItemViewLevel",
                                                          {"ivlLargeIconWithText", "ivlSmallIconWithText",
                                                           "ivlSmallIcon", "ivlControlOnly", "ivlDefault"}));
    DefineEnumType<TdxBarButtonGroupPosition>("TdxBarButtonGroupPosition", {"bgpNone", "bgpStart", "bgpMember"});
    DefineEnumType<TdxBarItemPosition>("TdxBarItemPosition",
                                       {"ipBeginsNewRow", "ipBeginsNewColumn", "ipContinuesRow"});
    DefineEnumType<TdxBarMenuItemSize>("TdxBarMenuItemSize", {"misNormal", "misLarge"});
    const PTypeInfo optionValues = DefineSetType(
        "TdxBarItemOptionValues",
        DefineEnumType<TdxBarItemOptionValue>("TdxBarItemOptionValue", {"ioShowDescriptions", "ioShowShortCuts", "ioSize"}));

    using L = TdxBarItemLink;
    // BeginGroup is read through GetBeginGroup, so a group start carried over from hidden links
    // reads as true here too. Visible goes through SetVisible, which parks the value in
    // LoadedVisible while the manager loads.
    Published<L>()
        .Bool("BeginGroup", &L::GetBeginGroup, &L::SetBeginGroup, false)
        .Enum("ButtonGroup", &L::ButtonGroup, &L::SetButtonGroup, bgpNone)
        .Bool("Distributed", &L::Distributed, &L::SetDistributed, true)
        .Bool("MostRecentlyUsed", &L::MostRecentlyUsed, &L::SetMostRecentlyUsed, true)
        .Enum("Position", &L::Position, &L::SetPosition, ipBeginsNewRow)
        .Str("UserCaption", &L::UserCaption, &L::SetUserCaption)
        .Set("UserDefine", &L::UserDefine, &L::SetUserDefine, userDefines, 0)
        .Obj("UserGlyph", &L::UserGlyph, &L::SetUserGlyph)
        .Enum("UserPaintStyle", &L::UserPaintStyle, &L::SetUserPaintStyle, psStandard)
        .Int("UserWidth", &L::UserWidth, &L::SetUserWidth, 0)
        .Set("ViewLevels", &L::ViewLevels, &L::SetViewLevels, viewLevels, AllViewLevels)
        .Bool("Visible", &L::Visible, &L::SetVisible);

    using O = TdxBarItemOptions;
    // A Stored call qualifies the entry just before it. AssignedValues itself is not stored:
    // reading back ShowShortCuts runs SetShowShortCuts, which sets that option's assigned bit, so
    // the set rebuilds itself from the values present.
    Published<O>()
        .Set("AssignedValues", &O::AssignedValues, &O::SetAssignedValues, optionValues)
        .Stored(false)
        .Bool("ShowDescriptions", &O::ShowDescriptions, &O::SetShowDescriptions)
        .Stored([](const O& AOptions) { return AOptions.IsAssigned(ioShowDescriptions); })
        .Bool("ShowShortCuts", &O::ShowShortCuts, &O::SetShowShortCuts)
        .Stored([](const O& AOptions) { return AOptions.IsAssigned(ioShowShortCuts); })
        .Enum("Size", &O::Size, &O::SetSize)
        .Stored([](const O& AOptions) { return AOptions.IsAssigned(ioSize); });
  });
}
