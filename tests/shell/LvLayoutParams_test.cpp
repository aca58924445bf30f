// Cell sizes and group margins, and how they reach form descriptions.
#include <gtest/gtest.h>

#include "lv_test_owner.h"
#include "platform/classes/component.h"
#include "platform/classes/filer.h"
#include "platform/classes/typinfo.h"
#include "platform/gdi/syscolors.h"
#include "platform/rtl/scopeexit.h"
#include "shell/LvLayoutParams.h"
#include "shell/LvPaintInfo.h"

namespace {

// The creation size is computed in each constructor, so the cells have to be made after the DPI is
// set. At 96 DPI a side is 7200 / 92 = 78.26, giving 78, and a report row is 1632 / 92 = 17.74,
// giving 18.
TEST(LvCellSize, CreationSizesFollowTheScreenDpi) {
  // round(dpi * 75 / 92) and round(dpi * 17 / 92), halves to even.
  struct Case {
    // The 46 DPI row holds the two ties: 46 * 75 / 92 = 37.5 goes up to 38 and 46 * 17 / 92 = 8.5
    // goes down to 8. Rounding halves upwards would give 9 for the second.
    int dpi, side, reportHeight;
  } cases[] = {{96, 78, 18}, {120, 98, 22}, {46, 38, 8}};
  // The screen DPI is shared by the whole process. It goes back to 96 on leaving the test, since
  // other tests expect the sizes of 96 DPI.
  TScopeExit restore([] { win::SetScreenLogPixels(96); });
  TLvTestOwner owner;
  for (const Case& c : cases) {
    win::SetScreenLogPixels(c.dpi);
    TLvCellSize cell(&owner);
    TLvCellSizeReport report(&owner);
    TLvCellGrid grid(&owner);
    EXPECT_EQ(cell.Width(), c.side) << c.dpi;
    EXPECT_EQ(cell.Height(), c.side) << c.dpi;
    EXPECT_EQ(report.Width(), c.side) << c.dpi;
    EXPECT_EQ(report.Height(), c.reportHeight) << c.dpi;
    EXPECT_EQ(grid.Height(), c.reportHeight) << c.dpi;
    // The auto-size pair starts equal to the stored one.
    report.SetAutoSizeCaption(true);
    EXPECT_EQ(report.Width(), c.side);
    EXPECT_EQ(report.Height(), c.reportHeight);
  }
  // The scaling function itself has no lower bound of one. A zero factor gives zero, and the floor
  // of one belongs to the cell's own sizes.
  EXPECT_EQ(LvScaledCellSize(0, 75), 0);
}

// Width -4 and height 0 are both out of range and both read back as 1, so a caller can divide by a
// cell side without a zero check. The copy made by Assign reads 1 as well.
TEST(LvCellSize, SizesClampAndAStoredZeroReadsOne) {
  TLvTestOwner owner;
  TLvCellSize cell(&owner);
  cell.SetSize(-4, 0);
  EXPECT_EQ(cell.Width(), 1);
  EXPECT_EQ(cell.Height(), 1);
  TLvCellSize copy(&owner);
  copy.Assign(&cell);
  EXPECT_EQ(copy.Width(), 1);
}

// A report cell holds two pairs of sizes, a stored one and an auto-size one, and the caption mode
// picks which pair the accessors read and write. Stored writes force a rebuild of the owner;
// auto-size writes do not.
TEST(LvCellSize, SetSizeRebuildsEvenWithoutAChangeButAutoSizeWritesNever) {
  TLvTestOwner owner;
  TLvCellSizeReport cell(&owner);
  cell.SetSize(60, 20);
  // The counter starts again here, so the single rebuild seen next comes from writing 60 by 20
  // over the same 60 by 20.
  owner.forcedRebuilds = 0;
  cell.SetSize(60, 20);
  EXPECT_EQ(owner.forcedRebuilds, 1);
  // Writing one side keeps the other: the stored pair becomes 70 by 20, with one more forced
  // rebuild.
  cell.SetWidth(70);
  EXPECT_EQ(owner.forcedRebuilds, 2);
  EXPECT_EQ(cell.Height(), 20);

  cell.SetAutoSizeCaption(true);
  // Reset after the mode switch, so that only the two writes below are measured.
  owner.forcedRebuilds = 0;
  cell.SetWidth(140);
  cell.SetHeight(33);
  EXPECT_EQ(cell.Width(), 140);
  EXPECT_EQ(cell.Height(), 33);
  EXPECT_EQ(owner.forcedRebuilds, 0);

  // A cell in auto-size mode hands over what it reads.
  TLvCellSize copy(&owner);
  copy.Assign(&cell);
  EXPECT_EQ(copy.Width(), 140);
  EXPECT_EQ(copy.Height(), 33);
  // Assign into a cell of the same owner does not count as a write by SetSize: the owner is not
  // rebuilt.
  EXPECT_EQ(owner.forcedRebuilds, 0);

  // Leaving auto-size mode forces one rebuild and brings back 70 by 20. The 140 by 33 written in
  // between went to the other pair and never touched the stored one.
  cell.SetAutoSizeCaption(false);
  EXPECT_EQ(owner.forcedRebuilds, 1);
  EXPECT_EQ(cell.Width(), 70);
  EXPECT_EQ(cell.Height(), 20);
  // Switching it on again shows the stored pair, copied when it went off.
  cell.SetAutoSizeCaption(true);
  // The auto-size pair was overwritten with 70 by 20 when the mode went off, so 140 by 33 is gone
  // for good.
  EXPECT_EQ(cell.Width(), 70);
  EXPECT_EQ(cell.Height(), 20);
}

// The defaults restored here are the DPI-scaled creation sizes, 98 by 22 at 120 DPI, and not the
// unscaled 75 by 17 that form descriptions compare with.
TEST(LvCellSize, RestoreDefaultsGivesTheCreationSize) {
  TScopeExit restore([] { win::SetScreenLogPixels(96); });
  win::SetScreenLogPixels(120);
  TLvTestOwner owner;
  TLvCellSizeReport cell(&owner);
  cell.SetSize(5, 5);
  owner.forcedRebuilds = 0;
  cell.RestoreDefaults();
  EXPECT_EQ(cell.Width(), 98);
  EXPECT_EQ(cell.Height(), 22);
  // Both sides change, yet the owner is rebuilt once, not once for each side.
  EXPECT_EQ(owner.forcedRebuilds, 1);
}

// The two margin kinds share the size of 30 but differ in visibility: a plain margin starts
// hidden, a header margin shown.
TEST(LvMargin, SizeVisibilityAndEffectiveSize) {
  TLvTestOwner owner;
  TLvMargin margin(&owner);
  TLvHeaderMargin header(&owner);
  EXPECT_EQ(margin.Size(), 30);
  EXPECT_FALSE(margin.Visible());
  EXPECT_TRUE(header.Visible());
  EXPECT_EQ(owner.rebuilds, 0) << "creation rebuilds nothing";

  margin.SetSize(30);
  EXPECT_EQ(owner.rebuilds, 0) << "its own size changes nothing";
  // A negative size is clamped to 0. That differs from the 30 held before, so the owner is forced
  // to rebuild.
  margin.SetSize(-3);
  EXPECT_EQ(margin.Size(), 0);
  EXPECT_EQ(owner.forcedRebuilds, 1);
  margin.SetSize(12);

  // The effective size is the margin's size only when the margin is visible and the owner shows
  // group margins; otherwise it is 0. Size() itself keeps 12 in all four rows.
  struct Case {
    bool visible, ownerShows;
    int32_t effective;
  } cases[] = {{true, true, 12}, {false, true, 0}, {true, false, 0}, {false, false, 0}};
  for (const Case& c : cases) {
    margin.SetVisible(c.visible);
    owner.showGroupMargins = c.ownerShows;
    EXPECT_EQ(margin.EffectiveSize(), c.effective) << c.visible << c.ownerShows;
  }

  // The last row above left the margin hidden with size 12. Assign carries both values to the
  // header margin, which was visible with 30, and asks for no rebuild although both changed.
  owner.rebuilds = 0;
  header.Assign(&margin);
  EXPECT_EQ(header.Size(), 12);
  EXPECT_FALSE(header.Visible());
  EXPECT_EQ(owner.rebuilds, 0);
}

// ---------------------------------------------------------------- form descriptions

class LayoutHost : public TComponent {
  // A component that publishes cells, margins, groups and columns as object properties, so that
  // the form writer and reader can be run on them without a real list view.
  DX_COMPONENT_CLASS(LayoutHost, TComponent)
public:
  explicit LayoutHost(TComponent* owner) : TComponent(owner), icon(&lv), report(&lv), grid(&lv), top(&lv), left(&lv), bottom(&lv) {}
  // Has to stay the first data member. Members are built in declaration order whatever the
  // initializer list says, and each part below is handed the address of this owner; they are also
  // destroyed before it.
  TLvTestOwner lv;
  TLvCellSize icon;
  TLvCellSizeReport report;
  TLvCellGrid grid;
  TLvHeaderMargin top;
  TLvMargin left;
  TLvFooterMargin bottom;
  // The accessors hand out addresses of the host's own members. The host keeps ownership, and
  // callers must not delete them.
  TLvCellSize* Icon() { return &icon; }
  TLvCellSizeReport* Report() { return &report; }
  TLvCellGrid* Grid() { return &grid; }
  TLvHeaderMargin* Top() { return &top; }
  TLvMargin* Left() { return &left; }
  TLvFooterMargin* Bottom() { return &bottom; }
  TLvGroups* Groups() { return &lv.groups; }
  TLvColumns* Columns() { return &lv.header.Columns(); }
};

// Each streaming test calls this first, so a test can be run alone. The flag keeps a second call
// from publishing and registering the class again.
void PublishLayoutHost() {
  static bool done = false;
  if (done) return;
  done = true;
  using H = LayoutHost;
  // None of the properties has a setter. Reading a description therefore fills the object that the
  // getter returns and cannot replace it.
  Published<H>()
      .Obj("Icon", &H::Icon, nullptr)
      .Obj("Report", &H::Report, nullptr)
      .Obj("Grid", &H::Grid, nullptr)
      .Obj("Top", &H::Top, nullptr)
      .Obj("Left", &H::Left, nullptr)
      .Obj("Bottom", &H::Bottom, nullptr)
      .Obj("Groups", &H::Groups, nullptr)
      .Obj("Columns", &H::Columns, nullptr);
  // Registration comes after the properties are published, so the class is complete by the time it
  // can be looked up.
  RegisterClass(H::StaticClass());
}

// The writer leaves out a value equal to its published default. The reader then keeps whatever the
// new object was created with, which need not be that default.
TEST(LvLayoutStreaming, ValuesReadBackAndDefaultsStayOut) {
  PublishLayoutHost();
  LayoutHost host(nullptr);
  host.SetName("Host");
  host.icon.SetSize(75, 75);  // the stored defaults, though not the creation size
  // Width 120 differs from the stored default 75 and is written. Height 17 equals its default and
  // is left out, although a new cell at 96 DPI has 18, so this 17 does not survive the round trip.
  host.report.SetSize(120, 17);
  host.grid.SetAutoSizeCaption(true);
  host.top.SetVisible(false);
  host.left.SetSize(8);
  host.bottom.SetCaption("Total");
  host.bottom.SetImageIndex(3);
  const std::string text = WriteComponentText(&host);
  // These are substring searches. "Icon." with its dot rules out any property of that cell, while
  // the longer names rule out one value each.
  for (const char* absent : {"Icon.", "Report.Height", "Top.Size", "Left.Visible", "Bottom.Size", "Bottom.CaptionLines",
                            "Bottom.ImageOverlayIndex", "Bottom.VAlignment"})
    EXPECT_EQ(text.find(absent), std::string::npos) << absent << "\n" << text;
  for (const char* line : {"Report.Width = 120", "Grid.AutoSizeCaption = True", "Top.Visible = False",
                           "Left.Size = 8", "Bottom.Caption = 'Total'", "Bottom.ImageIndex = 3"})
    EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;

  LayoutHost back(nullptr);
  ReadComponentText(text, &back);
  EXPECT_EQ(back.report.Width(), 120);
  EXPECT_EQ(back.report.Height(), 18) << "the stored default, unwritten, leaves the creation size";
  EXPECT_TRUE(back.grid.AutoSizeCaption());
  EXPECT_FALSE(back.top.Visible());
  EXPECT_EQ(back.left.Size(), 8);
  EXPECT_EQ(back.bottom.Caption(), "Total");
  EXPECT_EQ(back.bottom.ImageIndex(), 3);
}

// Collections reached through the getters are streamed with their elements, including items nested
// in a group.
TEST(LvLayoutStreaming, StoredElementsTravelInTheFormDescription) {
  PublishLayoutHost();
  LayoutHost host(nullptr);
  host.SetName("Host");
  // Add returns the collection's general element type, hence the casts. The collection owns the
  // element, so nothing is deleted here.
  auto* group = static_cast<TLvGroup*>(host.lv.groups.Add(nullptr));
  group->SetCaption("Photos");
  auto* item = static_cast<TLvItem*>(group->Items()->Add(nullptr));
  item->SetCaption("left.mpo");
  item->SetImageIndex(4);
  auto* column = static_cast<TLvColumn*>(host.lv.header.Columns().Add(nullptr));
  column->SetWidth(120);
  const std::string text = WriteComponentText(&host);

  // The new host starts with empty collections, so the counts of one below can only come from the
  // text. They are asserted before indexing, because a missing element would make the next lines
  // read out of range.
  LayoutHost back(nullptr);
  ReadComponentText(text, &back);
  ASSERT_EQ(back.lv.groups.Count(), 1);
  TLvGroup* g = back.lv.groups.Groups(0);
  EXPECT_EQ(g->Caption(), "Photos");
  ASSERT_EQ(g->Items()->Count(), 1);
  EXPECT_EQ(g->Items()->Items(0)->Caption(), "left.mpo");
  EXPECT_EQ(g->Items()->Items(0)->ImageIndex(), 4);
  ASSERT_EQ(back.lv.header.Columns().Count(), 1);
  EXPECT_EQ(back.lv.header.Columns().Columns(0)->Width(), 120);
}

// Works through the property information by name, as a form reader would, and then checks with the
// plain accessors that both reach the same state. Object properties are left out of the default
// check because they hold no ordinal to compare.
TEST(LvElementProperties, StoredVariantsPublishWithTheirDefaults) {
  TLvTestOwner owner;
  auto* group = static_cast<TLvGroup*>(owner.groups.Add(nullptr));
  auto* item = static_cast<TLvItem*>(group->Items()->Add(nullptr));
  auto* column = static_cast<TLvColumn*>(owner.header.Columns().Add(nullptr));
  // A new element holds every default, so nothing of it would be written;
  // only a group starts checked against its published default.
  for (TObject* element : std::initializer_list<TObject*>{item, group, column})
    for (PPropInfo prop : GetPropList(element, tkProperties - TTypeKinds{tkClass}))
      if (prop->Default)
        EXPECT_EQ(IsDefaultPropValue(element, prop), !(element == group && prop->Name == "Checked"))
            << element->ClassName() << "." << prop->Name;
  // Each value differs from the property's default. For example, Expanded starts true and is set
  // to 0, so afterwards it must no longer count as default and would be written.
  struct Case {
    TObject* element;
    const char* name;
    int64_t value;
  } cases[] = {{item, "ImageIndex", 3}, {item, "Tag", 7},         {item, "Ghosted", 1},
               {group, "Expanded", 0},  {column, "Width", 80},    {column, "AutoSortOnClick", 0},
               {column, "SortDirection", esdDescending}};
  for (const Case& c : cases) {
    SetOrdProp(c.element, c.name, c.value);
    EXPECT_EQ(GetOrdProp(c.element, c.name), c.value) << c.name;
    EXPECT_FALSE(IsDefaultPropValue(c.element, GetPropInfo(c.element, c.name))) << c.name;
  }
  EXPECT_EQ(item->ImageIndex(), 3);
  EXPECT_EQ(item->Tag, 7);
  EXPECT_FALSE(group->Expanded());
  EXPECT_EQ(column->Width(), 80);
  EXPECT_FALSE(column->AutoSortOnClick);
  SetStrProp(column, "Caption", "Depth");
  EXPECT_EQ(column->Caption(), "Depth");
}

// ---------------------------------------------------------------- paint infos

TEST(LvPaintInfo, CreationValues) {
  TLvTestOwner owner;
  TLvPaintInfoBaseGroup g(&owner);
  // Flags, enumerations, colours and sizes are widened to 64 bits so that one table can hold them,
  // and the name says which row failed.
  struct Row {
    const char* name;
    int64_t got, expected;
  } rows[] = {
      {"Alignment", g.Alignment(), taLeftJustify},
      {"Border", g.Border, 4},
      {"BorderColor", g.BorderColor, clHighlight},
      {"CaptionIndent", g.CaptionIndent(), 4},
      {"CaptionLines", g.CaptionLines(), 1},
      {"CheckFlat", g.CheckFlat, false},
      {"CheckIndent", g.CheckIndent, 2},
      {"CheckSize", g.CheckSize, 12},
      {"CheckType", g.CheckType, 0},
      {"ImageIndent", g.ImageIndent(), 2},
      {"ShowBorder", g.ShowBorder, true},
      {"VAlignment", g.VAlignment(), cvaCenter},
      {"BandBlended", g.BandBlended, true},
      {"BandColor", g.BandColor, 0xFF0000},
      {"BandColorFade", g.BandColorFade, clWindow},
      {"BandEnabled", g.BandEnabled, true},
      {"BandFullWidth", g.BandFullWidth, false},
      {"BandIndent", g.BandIndent, 0},
      {"BandLength", g.BandLength, 300},
      {"BandMargin", g.BandMargin, 2},
      {"BandRadius", g.BandRadius, 4},
      {"BandThickness", g.BandThickness, 3},
      {"Expandable", g.Expandable, true},
      {"SecondFlag", g.SecondFlag, true},
      {"ExpandImageIndent", g.ExpandImageIndent, 4},
      {"top visible", g.MarginTop()->Visible(), true},
      {"left visible", g.MarginLeft()->Visible(), false},
      {"right visible", g.MarginRight()->Visible(), false},
      {"bottom visible", g.MarginBottom()->Visible(), false},
      {"bottom size", g.MarginBottom()->Size(), 30},
      {"bottom image", g.MarginBottom()->ImageIndex(), -1},
  };
  for (const Row& r : rows) EXPECT_EQ(r.got, r.expected) << r.name;
  // A new bottom margin has no paint info of its own. Until one is set, its caption settings come
  // from the owner, as the footer margin test shows.
  EXPECT_EQ(g.MarginBottom()->PaintInfo(), nullptr);
}

TEST(LvPaintInfo, AssignLeavesShowBorderAndTheUnreadFlag) {
  TLvTestOwner owner;
  TLvPaintInfoBaseGroup from(&owner), to(&owner);
  // Both flags start true, so the true values found in the target after Assign show that these two
  // were not copied.
  from.ShowBorder = false;
  from.SecondFlag = false;
  from.SetCaptionLines(3);
  from.SetVAlignment(cvaTop);
  from.CheckType = ectRadio;
  from.BandLength = 120;
  // The margins are objects inside the paint info. Assign passes on their values too, here a size
  // of 9 and a hidden top margin.
  from.MarginLeft()->SetSize(9);
  from.MarginTop()->SetVisible(false);
  to.Assign(&from);
  EXPECT_TRUE(to.ShowBorder);
  EXPECT_TRUE(to.SecondFlag);
  EXPECT_EQ(to.CaptionLines(), 3);
  EXPECT_EQ(to.VAlignment(), cvaTop);
  EXPECT_EQ(to.CheckType, ectRadio);
  EXPECT_EQ(to.BandLength, 120);
  EXPECT_EQ(to.MarginLeft()->Size(), 9);
  EXPECT_FALSE(to.MarginTop()->Visible());
}

TEST(LvPaintInfo, ChangedSettingsRepaintTheOwner) {
  TLvTestOwner owner;
  TLvPaintInfoBasic info(&owner);
  // The value changes from 4 to 9 although nothing is repainted: only the repaint depends on the
  // owner having a window, not the write.
  info.SetCaptionIndent(9);
  EXPECT_TRUE(owner.invalidated.empty()) << "no window, nothing to repaint";
  owner.handle = true;
  // The same 9 again, now with a window. An unchanged value is dropped before the owner is asked
  // to repaint.
  info.SetCaptionIndent(9);
  EXPECT_TRUE(owner.invalidated.empty());
  // Indent 9 to 5 and alignment left to centre are two real changes, so two rectangles are
  // recorded, the first covering the whole client area.
  info.SetCaptionIndent(5);
  info.SetAlignment(taCenter);
  ASSERT_EQ(owner.invalidated.size(), 2u);
  EXPECT_EQ(owner.invalidated[0], owner.client);
}

// Two footers without a paint info read and write one object held by the owner, so a change made
// through one shows in the other. Only a footer with its own is independent.
TEST(LvFooterMargin, WithoutItsOwnPaintInfoItSharesTheOwnersDefault) {
  TLvTestOwner owner;
  TLvFooterMargin a(&owner), b(&owner), own(&owner);
  // The footer takes ownership of the paint info through the unique_ptr.
  own.SetPaintInfo(std::make_unique<TLvPaintInfoBasic>(&owner));
  TLvPaintInfoBasic* shared = owner.groupPaintInfo.MarginBottom()->PaintInfo();
  ASSERT_NE(shared, nullptr);
  EXPECT_EQ(a.EffectivePaintInfo(), shared);
  // The write lands in the shared object, so b reads 3 as well, while own keeps its creation value
  // of 1. The window is invalidated once, and repeating the 3 adds nothing.
  a.SetCaptionLines(3);
  EXPECT_EQ(shared->CaptionLines(), 3);
  EXPECT_EQ(b.CaptionLines(), 3);
  EXPECT_EQ(own.CaptionLines(), 1);
  EXPECT_EQ(owner.windowInvalidations, 1);
  a.SetCaptionLines(3);
  EXPECT_EQ(owner.windowInvalidations, 1);

  // Unlike the line count, alignment and caption ask for a rebuild. One comes from the alignment
  // and one from the first "x"; the repeated "x" adds none, which makes two.
  owner.rebuilds = 0;
  b.SetAlignment(taRightJustify);
  EXPECT_EQ(a.Alignment(), taRightJustify);
  EXPECT_EQ(owner.rebuilds, 1);
  a.SetCaption("x");
  a.SetCaption("x");
  EXPECT_EQ(owner.rebuilds, 2);

  TLvFooterMargin copy(&owner);
  copy.Assign(&a);
  EXPECT_EQ(copy.Caption(), "x");
}

}  // namespace
