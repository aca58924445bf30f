// Style lists, style sheets and the style repository: which changes reach
// which lists, which sheets a list accepts, and the form description.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/classes/filer.h"
#include "platform/gdi/syscolors.h"
#include "platform/rtl/intmath.h"
#include "platform/vcl/graphics.h"
#include "ui/lookandfeel/cxStyles.h"

namespace {

// A list that records the element indexes it is told of.
class TRecordingStyles : public TcxCustomStyles {
  // The factory lets a sheet create this list from the class alone, handing over the owner. An
  // owner that is not a TPersistent becomes null.
  DX_CLASS_WITH_FACTORY(TRecordingStyles, TcxCustomStyles, [](TObject* owner) -> TObject* {
    return new TRecordingStyles(dynamic_cast<TPersistent*>(owner));
  })
public:
  using TcxCustomStyles::TcxCustomStyles;
  // Indexes in order of arrival, repeats included. Tests clear it after their set-up, so that what
  // remains comes from the change under test.
  std::vector<int32_t> Reported;

protected:
  void ValuesChanged(int32_t Index) override { Reported.push_back(Index); }
};

using Indexes = std::vector<int32_t>;

// Passes the recording class to the base constructor, which is what makes the unchecked cast in
// List valid.
class TRecordingSheet : public TcxCustomStyleSheet {
  DX_COMPONENT_CLASS(TRecordingSheet, TcxCustomStyleSheet)
public:
  explicit TRecordingSheet(TComponent* AOwner) : TcxCustomStyleSheet(AOwner, TRecordingStyles::StaticClass()) {}
  TRecordingStyles* List() const { return static_cast<TRecordingStyles*>(Styles()); }
};

// A root that writes the components it owns without a parent of their own.
class TStyleForm : public TComponent {
  DX_COMPONENT_CLASS(TStyleForm, TComponent)
public:
  explicit TStyleForm(TComponent* AOwner) : TComponent(AOwner) {}
  void GetChildren(const TGetChildProc& Proc, TComponent* Root) override {
    // A style can be owned by the form and yet have the repository as its parent, and the
    // repository then hands it out itself. Without the HasParent test such a style would be
    // offered twice.
    for (int32_t i = 0; i < ComponentCount(); ++i)
      if (!Components(i)->HasParent() && Components(i)->Owner() == Root) Proc(Components(i));
  }
};

// Values and marks are separate. The two setters mark what they write, then SetAssignedValues(0)
// removes the marks and leaves clRed in place. The copy must end up the same way: red, with
// nothing marked, although writing a colour would by itself mark it.
TEST(StyleValues, AssigningAStyleWithNothingAssignedGivesNothing) {
  TcxStyle source(nullptr), copy(nullptr);
  source.SetColor(clRed);
  source.SetTextColor(clBlue);
  source.SetAssignedValues(0);
  copy.Assign(&source);
  EXPECT_EQ(copy.AssignedValues(), 0);
  EXPECT_EQ(copy.Color(), clRed);
}

TEST(StyleValues, ResetStyleReportsOnceAndKeepsTheFont) {
  TcxStyle style(nullptr);
  style.SetColor(clRed);
  style.Font()->SetHeight(-17);
  TRecordingStyles list(nullptr);
  list.SetValue(3, &style);
  list.Reported.clear();
  // The reset touches several values, yet the list, which holds the style at index 3, must hear of
  // it once. The font loses its mark but keeps the height of -17.
  style.ResetStyle();
  EXPECT_EQ(list.Reported, Indexes{3});
  EXPECT_EQ(style.Font()->Height(), -17);
  EXPECT_EQ(style.AssignedValues(), 0);
}

// The sheet's list holds one style at 1 and 7 and another at 4. A change to the first is reported
// as 1 and 7 by the sheet's own list, and the same indexes travel on to the list that uses the
// sheet. Index 4 stays silent.
TEST(StyleLists, AChangeReachesTheListsThroughTheirSheets) {
  TcxStyle a(nullptr), b(nullptr);
  TRecordingSheet sheet(nullptr);
  TRecordingStyles user(nullptr);
  sheet.List()->SetValue(1, &a);
  sheet.List()->SetValue(4, &b);
  sheet.List()->SetValue(7, &a);
  user.SetStyleSheet(&sheet);
  EXPECT_EQ(user.Reported, (Indexes{1, 4, 7}));  // every index of the new sheet
  EXPECT_EQ(sheet.UserCount(), 1);
  user.Reported.clear();
  sheet.List()->Reported.clear();
  a.SetColor(clLime);
  EXPECT_EQ(sheet.List()->Reported, (Indexes{1, 7}));
  EXPECT_EQ(user.Reported, (Indexes{1, 7}));
}

// A refusal is silent: the list keeps the sheet it had, here none. The loop check has to follow
// the whole chain, not just the next sheet. With A on B and B on C in place, C to A is refused
// although neither sheet refers directly to the other in that direction.
TEST(StyleLists, SheetsThatWouldLoopOrDoNotFitAreRefused) {
  TRecordingSheet a(nullptr), b(nullptr), c(nullptr);
  TcxCustomStyleSheet plain(nullptr);  // another list class
  a.List()->SetStyleSheet(&a);
  EXPECT_EQ(a.List()->StyleSheet(), nullptr);
  a.List()->SetStyleSheet(&plain);
  EXPECT_EQ(a.List()->StyleSheet(), nullptr);
  a.List()->SetStyleSheet(&b);
  EXPECT_EQ(a.List()->StyleSheet(), &b);
  b.List()->SetStyleSheet(&a);  // B to A closes the loop
  EXPECT_EQ(b.List()->StyleSheet(), nullptr);
  b.List()->SetStyleSheet(&c);
  c.List()->SetStyleSheet(&a);  // A -> B -> C -> A
  EXPECT_EQ(c.List()->StyleSheet(), nullptr);
}

TEST(StyleLists, AFreedStyleLeavesEveryListWithItsIndexesReported) {
  TRecordingStyles first(nullptr), second(nullptr);
  // Made on the heap so that the test chooses the moment of its death, while both lists still
  // refer to it.
  auto* style = new TcxStyle(nullptr);
  TcxStyle other(nullptr);
  first.SetValue(2, style);
  first.SetValue(5, &other);
  first.SetValue(9, style);
  second.SetValue(6, style);
  first.Reported.clear();
  second.Reported.clear();
  delete style;
  EXPECT_EQ(first.Reported, (Indexes{9, 2}));  // deleted from the last
  EXPECT_EQ(second.Reported, Indexes{6});
  ASSERT_EQ(first.Count(), 1);
  EXPECT_EQ(first.GetValue(5), &other);
  // Both places of the dead style are empty, and the entry at 5 between them kept its style and
  // its attachment.
  EXPECT_EQ(first.GetValue(2), nullptr);
  EXPECT_EQ(other.UserCount(), 1);
}

TEST(StyleLists, AFreedSheetLeavesItsUsers) {
  TcxStyle style(nullptr);
  TRecordingStyles user(nullptr);
  {
    // The sheet dies at the end of this block. The user then reports 8, since the value it drew
    // from the sheet is gone, and the style is left with no users because the sheet's list was the
    // one holding it.
    TRecordingSheet sheet(nullptr);
    sheet.List()->SetValue(8, &style);
    user.SetStyleSheet(&sheet);
    user.Reported.clear();
  }
  EXPECT_EQ(user.StyleSheet(), nullptr);
  EXPECT_EQ(user.Reported, Indexes{8});
  EXPECT_EQ(style.UserCount(), 0);
}

TEST(StyleSheets, ACaptionEqualToTheNameIsStoredEmpty) {
  TcxCustomStyleSheet sheet(nullptr);
  sheet.SetName("GridSheet");
  sheet.SetCaption("Blue rows");
  EXPECT_EQ(sheet.StoredCaption(), "Blue rows");
  // The comparison ignores case: "gridSHEET" matches the name "GridSheet", so the stored text
  // becomes empty and Caption answers with the name itself.
  sheet.SetCaption("gridSHEET");
  EXPECT_EQ(sheet.StoredCaption(), "");
  EXPECT_EQ(sheet.Caption(), "GridSheet");
}

// NewStyle makes the repository the owner, while NewStyleEx takes the owner separately and makes
// the repository the parent. GetChildren hands out just the style owned by the root it is given,
// so s1 and the sheet, owned by the repository, are absent. Membership, not ownership, decides
// what dies with the repository.
TEST(StyleRepository, NewObjectsJoinItAndDieWithIt) {
  TStyleForm form(nullptr);
  auto* repo = new TcxStyleRepository(&form);
  TcxCustomStyle* s1 = repo->NewStyle(TcxStyle::StaticClass());
  TcxCustomStyle* s2 = repo->NewStyleEx(TcxStyle::StaticClass(), &form);
  TcxCustomStyleSheet* sheet = repo->NewStyleSheet(TcxCustomStyleSheet::StaticClass());
  EXPECT_EQ(s1->Owner(), repo);
  EXPECT_EQ(s2->Owner(), &form);
  EXPECT_EQ(s2->GetParentComponent(), repo);
  ASSERT_EQ(repo->StyleCount(), 2);
  ASSERT_EQ(repo->StyleSheetCount(), 1);
  std::vector<TComponent*> children;
  repo->GetChildren([&](TComponent* c) { children.push_back(c); }, &form);
  EXPECT_EQ(children, std::vector<TComponent*>{s2});
  TRecordingStyles user(nullptr);
  user.SetValue(1, s2);
  user.SetStyleSheet(sheet);
  delete repo;
  EXPECT_EQ(user.Count(), 0);
  EXPECT_EQ(user.StyleSheet(), nullptr);
  EXPECT_EQ(form.ComponentCount(), 0);  // the style the form owned went with the repository
}

TEST(StyleRepository, RoundTripsThroughAFormDescriptionStylesBeforeSheets) {
  TStyleForm form(nullptr);
  form.SetName("Form1");
  auto* repo = new TcxStyleRepository(&form);
  repo->SetName("Repo");
  // The sheet is made before the styles, so finding Style1 first in the text shows that the writer
  // goes by kind and not by order of creation.
  auto* sheet = static_cast<TcxCustomStyleSheet*>(repo->NewStyleSheetEx(TcxCustomStyleSheet::StaticClass(), &form));
  sheet->SetName("Sheet1");
  sheet->SetCaption("Rows");
  auto* style = static_cast<TcxStyle*>(repo->NewStyleEx(TcxStyle::StaticClass(), &form));
  style->SetName("Style1");
  style->SetColor(clYellow);
  // Has a name and no assigned value. It must still be written and read back, which the count of
  // two styles below confirms.
  auto* plain = static_cast<TcxStyle*>(repo->NewStyleEx(TcxStyle::StaticClass(), &form));
  plain->SetName("Style2");

  const std::string text = WriteComponentText(&form);
  const size_t s1 = text.find("object Style1"), sh = text.find("object Sheet1");
  ASSERT_NE(s1, std::string::npos) << text;
  ASSERT_NE(sh, std::string::npos) << text;
  EXPECT_LT(s1, sh) << text;
  EXPECT_NE(text.find("PixelsPerInch = " + std::to_string(win::ScreenLogPixels())), std::string::npos) << text;
  EXPECT_NE(text.find("BuiltIn = False"), std::string::npos) << text;
  EXPECT_NE(text.find("Caption = 'Rows'"), std::string::npos) << text;
  EXPECT_NE(text.find("Color = clYellow"), std::string::npos) << text;
  EXPECT_EQ(text.find("TextColor"), std::string::npos) << text;  // not assigned, not stored
  EXPECT_EQ(text.find("Font."), std::string::npos) << text;

  // The reading starts from an empty form, so whatever is found in it came from the text.
  TStyleForm copy(nullptr);
  ReadComponentText(text, &copy);
  auto* repo2 = dynamic_cast<TcxStyleRepository*>(copy.FindComponent("Repo"));
  ASSERT_NE(repo2, nullptr);
  ASSERT_EQ(repo2->StyleCount(), 2);
  ASSERT_EQ(repo2->StyleSheetCount(), 1);
  auto* style2 = dynamic_cast<TcxStyle*>(copy.FindComponent("Style1"));
  ASSERT_NE(style2, nullptr);
  EXPECT_EQ(style2->StyleRepository(), repo2);
  EXPECT_EQ(style2->Color(), clYellow);
  // The colour alone is marked, so reading has not turned the unwritten values into assigned ones.
  EXPECT_EQ(style2->AssignedValues(), StyleValueBit(svColor));
  EXPECT_EQ(repo2->StyleSheets(0)->StoredCaption(), "Rows");
  EXPECT_EQ(repo2->PixelsPerInch(), win::ScreenLogPixels());
}

// The description of a repository with one style whose font is h pixels high, stored at ppi.
std::string StoredAt(int32_t ppi, int32_t h, bool scalable) {
  return "object Form1: TStyleForm\n"
         "  object Repo: TcxStyleRepository\n"
         "    Scalable = " + std::string(scalable ? "True" : "False") + "\n"
         "    PixelsPerInch = " + std::to_string(ppi) + "\n"
         "    object Style1: TcxStyle\n"
         "      AssignedValues = [svFont]\n"
         "      Font.Height = " + std::to_string(h) + "\n"
         "    end\n"
         "  end\n"
         "end\n";
}

TEST(StyleRepository, AScalableRepositoryRescalesFontsToTheScreen) {
  // The screen resolution is shared by the whole process, so the old value is put back after the
  // loop.
  const int old = win::ScreenLogPixels();
  win::SetScreenLogPixels(120);
  struct Row {
    int32_t ppi;
    bool scalable;
    int32_t expected;
  };
  // At 120 against a stored 96 the height is -13 * 120 / 96 = -16.25, which MulDiv rounds to -16.
  // The height stays at -13 when the repository is not scalable, when the stored resolution is 0,
  // and when it already equals the screen's.
  const Row rows[] = {{96, true, MulDiv(-13, 120, 96)}, {96, false, -13}, {0, true, -13}, {120, true, -13}};
  for (const Row& row : rows) {
    TStyleForm form(nullptr);
    ReadComponentText(StoredAt(row.ppi, -13, row.scalable), &form);
    auto* style = dynamic_cast<TcxStyle*>(form.FindComponent("Style1"));
    ASSERT_NE(style, nullptr);
    EXPECT_EQ(style->Font()->Height(), row.expected) << row.ppi << " " << row.scalable;
  }
  win::SetScreenLogPixels(old);
}

}  // namespace
