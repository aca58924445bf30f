// The published properties of the stored items, groups and columns: what an
// object inspector and property access by name see of them. Their form-file
// data travels in the collections' "Items" records.
#include "platform/classes/typinfo.h"
#include "platform/vcl/graphics.h"
#include "shell/LvListview.h"

namespace {

// Properties every stored element kind publishes, with the element's defaults.
template <class T>
void PublishCommon(Published<T>& p, PTypeInfo imageIndex) {
  // Each Type call directly follows the Int it qualifies, so the two have to be moved together.
  p.Bool("Bold", &T::Bold, &T::SetBold, false)
      .Str("Caption", &T::Caption, &T::SetCaption)
      .Bool("Checked", &T::Checked, &T::SetChecked, false)
      .Bool("Enabled", &T::Enabled, &T::SetEnabled, true)
      .Int("ImageIndex", &T::ImageIndex, &T::SetImageIndex, -1)
      .Type(imageIndex)
      .Int("ImageOverlayIndex", &T::ImageOverlayIndex, &T::SetImageOverlayIndex, -1)
      .Type(imageIndex)
      .Bool("Visible", &T::Visible, &T::SetVisible, true);
}

template <class T>
void PublishTag(Published<T>& p) {
  // Tag is a plain field without accessor methods, so two small lambdas stand in for the getter
  // and setter.
  p.Int("Tag", [](T& e) { return e.Tag; }, [](T& e, int32_t v) { e.Tag = v; }, 0);
}

template <class T>
void PublishGroup(Published<T>& p, PTypeInfo imageIndex) {
  // Shared by stored groups and task panels. T has to offer each accessor named here, or the
  // instantiation fails to compile.
  PublishCommon(p, imageIndex);
  PublishTag(p);
  p.Bool("Cut", &T::Cut, &T::SetCut, false).Bool("Expanded", &T::Expanded, &T::SetExpanded, true);
}

}  // namespace

void RegisterLvElementProperties() {
  // The types come first because the property lists below refer to them. Signed 32-bit is needed
  // for the index default of -1.
  const PTypeInfo imageIndex = DefineIntegerType("TCommonImageIndexInteger", otSLong);
  // The two functions convert between colour values and their identifiers, so a colour can be
  // shown as a name such as clNone.
  const PTypeInfo color = DefineIntegerType("TColor", otSLong, IdentToColor, ColorToIdent);
  // The names carry no numbers: their position ties them to the enumerators, so both lists must
  // keep the enumerators' order.
  DefineEnumType<TAlignment>("TAlignment", {"taLeftJustify", "taRightJustify", "taCenter"});
  DefineEnumType<TLvSortDirection>("TLvSortDirection", {"esdNone", "esdAscending", "esdDescending"});

  using I = TLvItemStored;
  Published<I> item;
  PublishCommon(item, imageIndex);
  PublishTag(item);
  // Ghosted, Selected and the state image belong to items alone and so are not in the common set.
  item.Bool("Ghosted", &I::Ghosted, &I::SetGhosted, false)
      .Bool("Selected", &I::Selected, &I::SetSelected, false)
      .Int("StateImageIndex", &I::StateImageIndex, &I::SetStateImageIndex, -1)
      .Type(imageIndex);

  using G = TLvGroupStored;
  Published<G> group;
  PublishGroup(group, imageIndex);
  // A null setter leaves the property readable only: the collection's content can be edited but
  // the object not swapped.
  group.Obj("Items", &G::Items, nullptr);

  using P = TLvGroupTaskPanel;
  Published<P> panel;
  PublishGroup(panel, imageIndex);
  // TaskWindowCreated reports a state and has no setter; Height defaults to 100.
  panel.Int("Height", &P::Height, &P::SetHeight, 100).Bool("TaskWindowCreated", &P::TaskWindowCreated, nullptr);

  using B = TLvColumnDropDownButton;
  // A temporary is enough, as the whole list is given in one chain. Visible defaults to false
  // here, unlike in the elements above.
  Published<B>()
      .Bool("AlwaysShow", &B::AlwaysShow, &B::SetAlwaysShow, false)
      .Bool("Enabled", &B::Enabled, &B::SetEnabled, true)
      .Obj("Menu", [](B& b) { return b.Menu; }, [](B& b, TObject* m) { b.Menu = m; })
      .Bool("Visible", &B::Visible, &B::SetVisible, false);

  using C = TLvColumnStored;
  Published<C> column;
  PublishCommon(column, imageIndex);
  // Lambdas serve the plain fields and member functions those with a setter. DropDownButton hands
  // out the address of the column's own button and has no setter. Color and Position are given no
  // default.
  column.Enum("Alignment", &C::Alignment, &C::SetAlignment, taLeftJustify)
      .Bool("AutoSizeOnDblClk", [](C& c) { return c.AutoSizeOnDblClk; }, [](C& c, bool v) { c.AutoSizeOnDblClk = v; },
            true)
      .Bool("AutoSortOnClick", [](C& c) { return c.AutoSortOnClick; }, [](C& c, bool v) { c.AutoSortOnClick = v; },
            true)
      .Bool("AutoSpring", &C::AutoSpring, &C::SetAutoSpring, false)
      .Bool("AutoToggleSortGlyph", [](C& c) { return c.AutoToggleSortGlyph; },
            [](C& c, bool v) { c.AutoToggleSortGlyph = v; }, true)
      .Int("BkGndColor", &C::BkGndColor, &C::SetBkGndColor, clNone)
      .Type(color)
      .Bool("Clickable", [](C& c) { return c.Clickable; }, [](C& c, bool v) { c.Clickable = v; }, true)
      .Int("Color", &C::Color, &C::SetColor)
      .Type(color)
      .Obj("DropDownButton", [](C& c) { return &c.DropDownButton(); }, nullptr)
      .Int("Position", &C::Position, &C::SetPosition)
      .Bool("Selected", &C::Selected, &C::SetSelected, false)
      .Enum("SortDirection", &C::SortDirection, &C::SetSortDirection, esdNone)
      .Int("Width", &C::Width, &C::SetWidth, 50);
}
