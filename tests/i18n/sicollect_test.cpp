// Collecting a designed form's texts into the kind lists and keeping the lists
// in step with insertions, renames, removals and exclusions. No designer
// exists: the tests set the designing state on forms built in code.
#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "i18n/siStrColl.h"
#include "i18n_test.h"
#include "platform/classes/collection.h"
#include "platform/classes/filer.h"
#include "platform/classes/resstrings.h"
#include "platform/classes/typinfo.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/graphics.h"
#include "platform/vcl/menus.h"
#include "platform/vcl/stdctrls.h"

namespace {

// Sub-properties of an edit stand-in, reached as <edit>.Properties.<name>.
class TTestEditProperties : public TPersistent {
  DX_CLASS(TTestEditProperties, TPersistent)
public:
  const std::string& Prompt() const { return prompt_; }
  void SetPrompt(const std::string& v) { prompt_ = v; }
  // The pointer leads to a member of this object, so the caller never owns it; the setter copies
  // the lines over and keeps no reference to its argument.
  TStringList* Items() { return &items_; }
  void SetItems(TStringList* v) { items_.Assign(v); }

private:
  std::string prompt_;
  TStringList items_;
};

// A component with a help keyword, a text, a "Properties" object and a
// property whose getter raises while `broken` is set.
class TTestEdit : public TComponent {
  DX_COMPONENT_CLASS(TTestEdit, TComponent)
public:
  explicit TTestEdit(TComponent* owner) : TComponent(owner) {}
  const std::string& HelpKeyword() const { return keyword_; }
  void SetHelpKeyword(const std::string& v) { keyword_ = v; }
  const std::string& Hint() const { return hint_; }
  void SetHint(const std::string& v) { hint_ = v; }
  const std::string& Text() const { return text_; }
  void SetText(const std::string& v) { text_ = v; }
  TTestEditProperties* Properties() { return &properties_; }
  // Only the prompt is taken over from the other object; its Items are not copied.
  void SetProperties(TTestEditProperties* v) { properties_.SetPrompt(v->Prompt()); }
  std::string Fragile() const {
    // While the flag is set, reading the property raises, which lets a test check that one
    // unreadable property does not stop the scan of the others.
    if (broken) throw EConvertError("cannot be read");
    return "fragile";
  }
  // The value is ignored. The setter exists so that Fragile can be published with a getter and a
  // setter like the other string properties.
  void SetFragile(const std::string&) {}
  bool broken = false;

private:
  std::string keyword_, hint_, text_;
  TTestEditProperties properties_;
};

// A collection item with one string and one list property, so that both kinds are collected below
// an index, as in grid.Columns[1].Title and grid.Columns[1].Lines.
class TTestColumn : public TCollectionItem {
  DX_CLASS(TTestColumn, TCollectionItem)
public:
  explicit TTestColumn(TCollection* c) : TCollectionItem(c) {}
  const std::string& Title() const { return title_; }
  void SetTitle(const std::string& v) { title_ = v; }
  TStringList* Lines() { return &lines_; }
  void SetLines(TStringList* v) { lines_.Assign(v); }

private:
  std::string title_;
  TStringList lines_;
};

// A component whose only property published here is a collection; its texts are reached through
// the items.
class TTestGrid : public TComponent {
  DX_COMPONENT_CLASS(TTestGrid, TComponent)
public:
  // The collection is told its item class here, so Columns()->Add() creates TTestColumn objects.
  // The unchecked casts in Column() and in the tests rely on this.
  explicit TTestGrid(TComponent* owner) : TComponent(owner), columns_(CollectionItemClassOf<TTestColumn>()) {}
  TCollection* Columns() { return &columns_; }
  void SetColumns(TCollection* v) { columns_.Assign(v); }
  TTestColumn* Column(int i) { return static_cast<TTestColumn*>(columns_.Items(i)); }

private:
  TCollection columns_;
};

// The class name matters: the form's own lines start with "TDesignForm" and not with its component
// name "Form1".
class TDesignForm : public TForm {
  DX_COMPONENT_CLASS(TDesignForm, TForm)
public:
  using TForm::TForm;
};

void RegisterCollectStandIns() {
  static std::once_flag once;
  std::call_once(once, [] {
    RegisterGraphicsProperties();
    RegisterControlsClasses();
    RegisterStdCtrlsClasses();
    RegisterMenusClasses();
    // The names given here become the parts of the identifiers in the lists: Prompt of edit1
    // appears as edit1.Properties.Prompt.
    Published<TTestEditProperties>()
        .Str("Prompt", &TTestEditProperties::Prompt, &TTestEditProperties::SetPrompt)
        .Obj("Items", &TTestEditProperties::Items, &TTestEditProperties::SetItems);
    Published<TTestEdit>()
        .Str("HelpKeyword", &TTestEdit::HelpKeyword, &TTestEdit::SetHelpKeyword)
        .Str("Hint", &TTestEdit::Hint, &TTestEdit::SetHint)
        .Str("Text", &TTestEdit::Text, &TTestEdit::SetText)
        .Obj("Properties", &TTestEdit::Properties, &TTestEdit::SetProperties)
        .Str("Fragile", &TTestEdit::Fragile, &TTestEdit::SetFragile);
    Published<TTestColumn>()
        .Str("Title", &TTestColumn::Title, &TTestColumn::SetTitle)
        .Obj("Lines", &TTestColumn::Lines, &TTestColumn::SetLines);
    Published<TTestGrid>().Obj("Columns", &TTestGrid::Columns, &TTestGrid::SetColumns);
  });
}

// Copies the list so that a test can compare its content, order and length in one expectation.
std::vector<std::string> Lines(const TStrings& s) {
  std::vector<std::string> out;
  for (int32_t i = 0; i < s.Count(); ++i) out.push_back(s.Strings(i));
  return out;
}

// Compares the whole line, so every language column and the closing delimiter have to match, not
// just the identifier.
bool HasLine(const TStrings& s, const std::string& line) { return s.IndexOf(line) >= 0; }

// Compares the start of a line only. To test for one component, end the prefix with D or a dot; a
// bare "Button1" would also match the lines of Button10.
bool HasLineOf(const TStrings& s, const std::string& prefix) {
  for (int32_t i = 0; i < s.Count(); ++i)
    if (s.Strings(i).starts_with(prefix)) return true;
  return false;
}

// A form in the designing state with two languages and its translation component.
struct DesignedForm {
  // The form has no owner and lives as long as the struct. It owns the translation component and
  // the controls made below, so the raw pointers need no delete.
  TDesignForm form{nullptr};
  TsiLang* lang = nullptr;

  explicit DesignedForm(int32_t active = 1) {
    // Registration has to come before the first scan, which finds properties by their published
    // names.
    RegisterCollectStandIns();
    form.SetName("Form1");
    form.SetCaption("Viewer");
    lang = new TsiLang(&form);
    lang->SetName("siLang1");
    // The count is set before the active language, because a language must lie within 1 and the
    // count; with active = 2 the order matters.
    lang->SetNumOfLanguages(2);
    form.SetDesigning(true);
    lang->SetActiveLanguage(active);
  }
  // Creates the button on the form that is already in the designing state. The form owns it, and
  // the returned pointer is valid until the form or the button is destroyed.
  TButton* Button(const std::string& name, const std::string& caption) {
    auto* b = new TButton(&form);
    b->SetName(name);
    b->SetCaption(caption);
    return b;
  }
  TTestEdit* Edit(const std::string& name) {
    auto* e = new TTestEdit(&form);
    e->SetName(name);
    return e;
  }
};

// The active language decides only about the form's line. With language 2 active the scan gives
// "Viewer" in both columns for TDesignForm, while Button1 gets "Open" in column 1 and an empty
// column 2.
TEST(CollectTexts, ANewButtonAppendsItsCaptionInLanguage1WhateverLanguageIsActive) {
  for (int32_t active : {1, 2}) {
    DesignedForm f(active);
    f.Button("Button1", "Open");
    f.lang->ScanComponentTexts();
    const std::vector<std::string> captions = Lines(*f.lang->Captions());
    // Stops the test here if a line is missing, since the next expectations index the list. The
    // two lines are the form's and the button's.
    ASSERT_EQ(captions.size(), 2u) << active;
    // The owner's line takes the caption into the active column as well.
    EXPECT_EQ(captions[0], "TDesignForm" + D + "Viewer" + D + (active == 2 ? "Viewer" : "") + D) << active;
    EXPECT_EQ(captions[1], "Button1" + D + "Open" + D + D) << active;
    // Nothing else of a plain button is a text: its Text mirrors the caption and is not stored.
    EXPECT_FALSE(HasLineOf(*f.lang->OtherStrings(), "Button1.")) << active;
  }
}

// With "Öffnen" in column 2 the new caption replaces it. With column 2 empty the line stays as it
// was, and in both cases column 1 keeps "Open" although the button no longer shows that text.
TEST(CollectTexts, ACaptionChangedInLanguage2WritesColumn2OnlyWhenItWasNotEmpty) {
  struct Case {
    std::string line;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"Button1" + D + "Open" + D + "Öffnen" + D, "Button1" + D + "Open" + D + "Datei öffnen" + D},
      {"Button1" + D + "Open" + D + D, "Button1" + D + "Open" + D + D},
  };
  for (const Case& c : cases) {
    DesignedForm f;
    TButton* b = f.Button("Button1", "Open");
    // The line is put in by hand, so the scan meets an existing line for Button1 and has to update
    // it instead of appending one.
    f.lang->Captions()->Add(c.line);
    // The language is switched before the caption is set, so the caption the scan reads is the one
    // assigned last, with language 2 active.
    f.lang->SetActiveLanguage(2);
    b->SetCaption("Datei öffnen");
    f.lang->ScanComponentTexts();
    EXPECT_TRUE(HasLine(*f.lang->Captions(), c.expected)) << c.line;
    // The form's line and one for Button1: the update must not leave a second line for the same
    // component.
    EXPECT_EQ(f.lang->Captions()->Count(), 2);
  }
  // In language 1 the text is always written.
  DesignedForm f;
  // A fresh form with language 1 active. Column 1 turns from "Open" to "Load", and the empty
  // column 2 stays empty.
  TButton* b = f.Button("Button1", "Open");
  f.lang->Captions()->Add("Button1" + D + "Open" + D + D);
  b->SetCaption("Load");
  f.lang->ScanComponentTexts();
  EXPECT_TRUE(HasLine(*f.lang->Captions(), "Button1" + D + "Load" + D + D));
}

// The scan finds lines for Button1, which no longer exists, and a btnOpen without lines. The text
// is what connects them: btnOpen still shows "Open", the language 1 text of the old line, so the
// translation "Öffnen" moves to the new name. The hint is matched in the same way in its own list.
TEST(CollectTexts, AButtonRenamedWithoutNoticeKeepsItsTranslationsThroughTheLostLines) {
  DesignedForm f;
  TButton* b = f.Button("Button1", "Open");
  b->SetHint("Open a picture");
  f.lang->Captions()->Add("Button1" + D + "Open" + D + "Öffnen" + D);
  f.lang->Hints()->Add("Button1" + D + "Open a picture" + D + "Ein Bild öffnen" + D);
  // Only the component gets the new name. RenameComponent is not called, so the lists still say
  // Button1 when the scan starts.
  b->SetName("btnOpen");
  f.lang->ScanComponentTexts();
  EXPECT_TRUE(HasLine(*f.lang->Captions(), "btnOpen" + D + "Open" + D + "Öffnen" + D));
  EXPECT_TRUE(HasLine(*f.lang->Hints(), "btnOpen" + D + "Open a picture" + D + "Ein Bild öffnen" + D));
  EXPECT_FALSE(HasLineOf(*f.lang->Captions(), "Button1" + D));
  EXPECT_FALSE(HasLineOf(*f.lang->Hints(), "Button1" + D));
  // A lost line that has been matched to its new component must not stay behind for a later scan.
  EXPECT_EQ(f.lang->LostLines()->Count(), 0);
}

// The caption equals the component name on purpose: a plain text replacement would also change
// "Button1" and "Knopf Button1" in the columns. Only the identifier, up to the first delimiter or
// dot, may change.
TEST(CollectTexts, RenameComponentChangesIdentifiersOnlyNotTexts) {
  DesignedForm f;
  f.Button("Button1", "Button1");
  TsiCustomLang& l = *f.lang;
  l.Captions()->Add("Button1" + D + "Button1" + D + "Knopf Button1" + D);
  // Shares its first seven characters with Button1 and must survive the rename, so the identifier
  // has to be compared as a whole.
  l.Captions()->Add("Button10" + D + "Ten" + D + "Zehn" + D);
  l.Captions()->Add("TForm1" + D + "Form1 window" + D + "Fenster Form1" + D);
  l.OtherStrings()->Add("Button1.HelpKeyword" + D + "Button1" + D + "Button1" + D);
  l.DoNotTranslate()->Add("Button1");
  l.SmartExcludeProps()->Add("Button1.Hint");
  l.ExtendedTranslations()->Add()->SetIdentifier("Button1.Caption");
  l.ExtendedTranslations()->Add()->SetIdentifier("Button10.Caption");

  l.RenameComponent("Button1", "btnGo");
  l.RenameComponent("Form1", "Main");  // the owner's lines carry "T" and its name
  l.RenameComponent("Button10", "");   // an empty name changes nothing
  // Comparing the complete list also shows that the rename keeps the order and adds or drops no
  // line.
  EXPECT_EQ(Lines(*l.Captions()),
            (std::vector<std::string>{"btnGo" + D + "Button1" + D + "Knopf Button1" + D, "Button10" + D + "Ten" + D + "Zehn" + D,
                                      "TMain" + D + "Form1 window" + D + "Fenster Form1" + D}));
  EXPECT_EQ(l.OtherStrings()->Strings(0), "btnGo.HelpKeyword" + D + "Button1" + D + "Button1" + D);
  EXPECT_EQ(l.DoNotTranslate()->Strings(0), "btnGo");
  EXPECT_EQ(l.SmartExcludeProps()->Strings(0), "btnGo.Hint");
  EXPECT_EQ(l.ExtendedTranslations()->Items(0)->StoredIdentifier(), "btnGo.Caption");
  EXPECT_EQ(l.ExtendedTranslations()->Items(1)->StoredIdentifier(), "Button10.Caption");
}

// A menu item with the caption "-" is a separator and gets no line whatever AutoSkipEmpties says,
// while a button with the same caption does. An empty caption is left out only while
// AutoSkipEmpties is on.
TEST(CollectTexts, SeparatorsAndEmptyCaptionsGetNoLine) {
  struct Case {
    bool menuItem;
    std::string caption;
    bool autoSkipEmpties;
    bool expectLine;
  };
  const std::vector<Case> cases = {
      {true, "-", true, false},  {true, "-", false, false}, {false, "-", true, true},
      {true, "", true, false},   {false, "", true, false},  {false, "", false, true},
      {true, "&File", true, true},
  };
  for (const Case& c : cases) {
    DesignedForm f;
    // The setting is read while collecting, so it has to be in place before the scan.
    f.lang->SetAutoSkipEmpties(c.autoSkipEmpties);
    if (c.menuItem) {
      auto* item = new TMenuItem(&f.form);
      item->SetName("Item1");
      item->SetCaption(c.caption);
    } else {
      f.Button("Item1", c.caption);
    }
    f.lang->ScanComponentTexts();
    // For an empty caption the expected line is "Item1" followed by three delimiters: one closes
    // the identifier and two close the empty columns.
    EXPECT_EQ(HasLine(*f.lang->Captions(), "Item1" + D + c.caption + D + D), c.expectLine)
        << c.menuItem << " '" << c.caption << "' " << c.autoSkipEmpties;
  }
}

// Each row sets exclusions on the same form and names one prefix that must be gone and one that
// must remain, so a rule that excludes too much fails as well as one that excludes too little.
TEST(CollectTexts, Exclusions) {
  struct Case {
    const char* what;
    std::vector<std::string> excluded;  // replaces the defaults when not empty
    std::vector<std::string> smart;
    std::string absent;   // no line of any list starts with this
    std::string present;  // some line starts with this
  };
  // An entry with "!" names a class: "!TButton.Hint" takes the hint of Button1 and leaves that of
  // edit1. Without "!" it names one component. A single name matches any part of a path, so
  // "Properties" removes everything below edit1.Properties, and "Prompt" removes only that leaf.
  const std::vector<Case> cases = {
      {"default HelpKeyword", {}, {}, "edit1.HelpKeyword", "edit1.Text"},
      {"HelpKeyword allowed", {"Category"}, {}, "", "edit1.HelpKeyword" + D + "kw"},
      {"!TButton.Hint", {}, {"!TButton.Hint"}, "Button1" + D + "Push", "edit1" + D + "Type here"},
      {"component.Hint", {}, {"edit1.Hint"}, "edit1" + D, "Button1" + D + "Push"},
      {"dotted part", {"Prompt"}, {}, "edit1.Properties.Prompt", "edit1.Text"},
      {"dotted head", {"Properties"}, {}, "edit1.Properties.", "edit1.Text"},
      {"smart dotted", {}, {"edit1.Properties.Prompt"}, "edit1.Properties.Prompt", "edit1.Properties.Items"},
  };
  for (const Case& c : cases) {
    DesignedForm f;
    TButton* b = f.Button("Button1", "Go");
    b->SetHint("Push");
    TTestEdit* e = f.Edit("edit1");
    e->SetHelpKeyword("kw");
    e->SetHint("Type here");
    e->SetText("hello");
    e->Properties()->SetPrompt("Name?");
    // Gives edit1.Properties.Items a content, so the last row can show that excluding Prompt
    // leaves its sibling in place.
    e->Properties()->Items()->Add("a");
    // Lines of an earlier scan that the exclusion now removes.
    f.lang->OtherStrings()->Add("edit1.HelpKeyword" + D + "kw" + D + D);
    f.lang->OtherStrings()->Add("edit1.Properties.Prompt" + D + "Name?" + D + D);
    f.lang->Hints()->Add("Button1" + D + "Push" + D + D);
    TStringList excluded, smart;
    for (const auto& s : c.excluded) excluded.Add(s);
    for (const auto& s : c.smart) smart.Add(s);
    // A row without own names leaves the built-in list in force, which already excludes
    // HelpKeyword. The second row replaces that list, and so HelpKeyword is collected.
    if (!c.excluded.empty()) f.lang->SetExcludedProperties(&excluded);
    f.lang->SetSmartExcludeProps(&smart);  // collects again
    std::vector<std::string> all;
    // Captions, hints, dotted strings and list texts are kept in different lists. They are pooled
    // here so that a row need not say where its line belongs.
    for (TStrings* list : {f.lang->Captions(), f.lang->Hints(), f.lang->OtherStrings(), f.lang->MultiLines()})
      for (const auto& line : Lines(*list)) all.push_back(line);
    auto starts = [&all](const std::string& prefix) {
      for (const auto& line : all)
        if (line.starts_with(prefix)) return true;
      return false;
    };
    // Every line starts with the empty string, so a row without an absent prefix has to skip this
    // check.
    if (!c.absent.empty()) EXPECT_FALSE(starts(c.absent)) << c.what;
    EXPECT_TRUE(starts(c.present)) << c.what;
  }
}

// Plain names are compared with each dotted part of the path, so "Size" excludes Font.Size.X. They
// are compared as whole parts, so "Color" does not exclude ColorX. Then come the smart entries for
// one component and for a class.
TEST(CollectTexts, IsPropertyExcludedChecksItsThreeSourcesInOrder) {
  DesignedForm f;
  f.Button("btn1", "a");
  f.Button("btn2", "b");
  // Has a Caption as well but is no TButton, so the class entry "!TButton.Caption" must not reach
  // it.
  auto* item = new TMenuItem(&f.form);
  item->SetName("mi1");
  TStringList excluded;
  excluded.Add("Color");
  excluded.Add("Size");
  excluded.Add("Font.Name");  // a dotted entry matches no single part: it excludes nothing
  f.lang->SetExcludedProperties(&excluded);
  // Added to the list directly, without the setter, because the test asks the function itself and
  // needs no scan.
  f.lang->SmartExcludeProps()->Add("btn1.Font.Name");
  f.lang->SmartExcludeProps()->Add("!TButton.Caption");
  f.lang->SmartExcludeProps()->Add("TDesignForm.Hint");
  struct Case {
    std::string component, path;
    bool excluded;
  };
  // btn2.Name is excluded although neither list names it, while btn2.Font.Name is not: a Name
  // inside a sub-object is an ordinary property. The unknown component "ghost" has no class to
  // match and counts as not excluded. The form is addressed by its class name.
  const std::vector<Case> cases = {
      {"btn1", "Color", true},       {"btn1", "Font.Color", true}, {"btn1", "Font.Size.X", true},
      {"btn1", "Font.Name", true},   {"btn2", "Font.Name", false}, {"btn2", "Name", true},
      {"btn2", "Caption", true},     {"mi1", "Caption", false},    {"TDesignForm", "Hint", true},
      {"btn1", "Hint", false},       {"ghost", "Caption", false},  {"btn1", "ColorX", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(f.lang->IsPropertyExcluded(c.component, c.path), c.excluded) << c.component << "." << c.path;
}

// With ParentFont on, the old "Arial" line must go and none is written. With it off, the same line
// is brought up to date with "Courier New". The form's lines end up first although the button's
// line was in the list before the scan.
TEST(CollectTexts, AParentFontControlHasNoFontsAndNoCharSetsLine) {
  for (bool parentFont : {true, false}) {
    DesignedForm f;
    TButton* b = f.Button("Button1", "Go");
    b->SetParentFont(parentFont);
    if (!parentFont) {
      b->Font()->SetName("Courier New");
      // The list holds the name of the character set and not its number: 204 is written as
      // RUSSIAN_CHARSET.
      b->Font()->SetCharset(204);
    }
    f.lang->Fonts()->Add("Button1" + D + "Arial" + D + D);  // from a time it had a font of its own
    f.lang->ScanComponentTexts();
    EXPECT_EQ(HasLineOf(*f.lang->Fonts(), "Button1" + D), !parentFont);
    EXPECT_EQ(HasLineOf(*f.lang->CharSets(), "Button1" + D), !parentFont);
    if (!parentFont) {
      EXPECT_TRUE(HasLine(*f.lang->Fonts(), "Button1" + D + "Courier New" + D + D));
      EXPECT_TRUE(HasLine(*f.lang->CharSets(), "Button1" + D + "RUSSIAN_CHARSET" + D + D));
    }
    // The owner's own lines come first.
    EXPECT_EQ(f.lang->Fonts()->Strings(0), "TDesignForm" + D + f.form.Font()->Name() + D + D);
    EXPECT_EQ(f.lang->CharSets()->Strings(0), "TDesignForm" + D + "DEFAULT_CHARSET" + D + D);
  }
}

// Run once in the designing state and once outside it. Outside it the lines must stay, since there
// the destruction of a component is no edit of the form.
TEST(CollectTexts, RemovingAComponentAtDesignTimeDeletesItsLinesEverywhere) {
  for (bool designing : {true, false}) {
    DesignedForm f;
    // The state has to be set before the button is deleted, as it is looked at during the removal.
    f.form.SetDesigning(designing);
    TButton* b = f.Button("Button1", "Go");
    f.Button("Button10", "Ten");
    TsiCustomLang& l = *f.lang;
    for (TStrings* list : {l.Captions(), l.Hints(), l.Fonts(), l.CharSets()}) {
      list->Add("Button1" + D + "x" + D + D);
      list->Add("Button10" + D + "y" + D + D);
    }
    l.OtherStrings()->Add("Button1.HelpKeyword" + D + "k" + D + D);
    l.MultiLines()->Add("Button1.Items" + D + "a,b" + D + D);
    l.Collections()->Add("Button1.Columns[0].Title" + D + "t" + D + D);
    l.SmartExcludeProps()->Add("Button1.Hint");
    l.ExtendedTranslations()->Add()->SetIdentifier("Button1.Caption");
    l.ExtendedTranslations()->Add()->SetIdentifier("Button10.Caption");
    // Deleting the button is the whole trigger; no scan follows before the lists are checked.
    delete b;
    for (TStrings* list : {l.Captions(), l.Hints(), l.Fonts(), l.CharSets(), l.OtherStrings(), l.MultiLines(),
                           l.Collections(), l.SmartExcludeProps()}) {
      // Some lists hold a plain identifier and others a dotted one, so both forms are looked for.
      // One of them must be found exactly when the form is not being designed.
      EXPECT_EQ(HasLineOf(*list, "Button1" + D) || HasLineOf(*list, "Button1."), !designing) << designing;
    }
    EXPECT_TRUE(HasLineOf(*l.Captions(), "Button10" + D));
    // Unlike the lines, the extended item of the deleted button is gone in both passes, and
    // Button10 is again told apart from Button1.
    ASSERT_EQ(l.ExtendedTranslations()->Count(), 1);
    EXPECT_EQ(l.ExtendedTranslations()->Items(0)->Identifier(), "Button10.Caption");
  }
}

// Identifiers of item texts carry the index of the item, so deleting a column leaves lines whose
// index no longer exists. The next scan has to drop those, along with the extended items that
// refer to them.
TEST(CollectTexts, CollectionItemsAndTheirVanishing) {
  DesignedForm f;
  auto* grid = new TTestGrid(&f.form);
  grid->SetName("grid");
  for (const char* title : {"Name", "Size"}) static_cast<TTestColumn*>(grid->Columns()->Add())->SetTitle(title);
  // The two lines end up in one text, joined by a carriage return and a line feed, and are stored
  // among the collection lines.
  grid->Column(1)->Lines()->Add("one");
  grid->Column(1)->Lines()->Add("two");
  f.lang->ScanComponentTexts();
  EXPECT_TRUE(HasLine(*f.lang->Collections(), "grid.Columns[0].Title" + D + "Name" + D + D));
  EXPECT_TRUE(HasLine(*f.lang->Collections(), "grid.Columns[1].Title" + D + "Size" + D + D));
  EXPECT_TRUE(HasLine(*f.lang->Collections(), "grid.Columns[1].Lines" + D + "one\r\ntwo" + D + D));
  // The item for the column to be deleted is added first. After the scan the remaining one must
  // have moved to index 0, which shows that the right item was dropped.
  f.lang->ExtendedTranslations()->Add()->SetIdentifier("grid.Columns[1].Title");
  f.lang->ExtendedTranslations()->Add()->SetIdentifier("grid.Columns[0].Title");

  grid->Columns()->Delete(1);
  f.lang->ScanComponentTexts();
  EXPECT_EQ(Lines(*f.lang->Collections()), (std::vector<std::string>{"grid.Columns[0].Title" + D + "Name" + D + D}));
  ASSERT_EQ(f.lang->ExtendedTranslations()->Count(), 1);
  EXPECT_EQ(f.lang->ExtendedTranslations()->Items(0)->Identifier(), "grid.Columns[0].Title");

  // An excluded collection loses all its lines.
  f.lang->SmartExcludeProps()->Add("grid.Columns");
  // The entry names the collection alone, yet it covers every path below it, such as
  // grid.Columns[0].Title of the column that still exists.
  f.lang->ScanComponentTexts();
  EXPECT_EQ(f.lang->Collections()->Count(), 0);
}

// A path is followed step by step. Ghost fails at the component, NoSuchProperty at the first
// property and Font.Nothing only at the second, while Button1.Font.Name resolves completely.
// TDesignForm stands for the form itself. The kept items stay in their order.
TEST(CollectTexts, ExtendedItemsWhosePathNoLongerResolvesAreDropped) {
  DesignedForm f;
  f.Button("Button1", "Go");
  for (const char* ident : {"Button1.Caption", "Button1.NoSuchProperty", "Ghost.Caption", "TDesignForm.Caption",
                            "Button1.Font.Name", "Button1.Font.Nothing"})
    f.lang->ExtendedTranslations()->Add()->SetIdentifier(ident);
  f.lang->ScanComponentTexts();
  std::vector<std::string> kept;
  for (int32_t i = 0; i < f.lang->ExtendedTranslations()->Count(); ++i)
    kept.push_back(f.lang->ExtendedTranslations()->Items(i)->Identifier());
  EXPECT_EQ(kept, (std::vector<std::string>{"Button1.Caption", "TDesignForm.Caption", "Button1.Font.Name"}));
}

// Lines are dropped when their property does not exist or is of another kind than their list
// holds. Neither a getter that raises nor an unknown name in the settings may keep the rest of the
// form from being collected.
TEST(CollectTexts, LinesOfVanishedPropertiesAndBadInputs) {
  DesignedForm f;
  f.Button("Button1", "Go");
  TTestEdit* e = f.Edit("edit1");
  e->SetText("hello");
  e->broken = true;
  // Without a name there is no identifier to write, so this button must leave no line at all.
  auto* nameless = new TButton(&f.form);
  nameless->SetCaption("No name");
  TsiCustomLang& l = *f.lang;
  l.OtherStrings()->Add("Button1.NoSuch" + D + "x" + D + D);
  l.OtherStrings()->Add("Button1.Left" + D + "x" + D + D);  // an integer: not a string kind
  l.MultiLines()->Add("edit1.Text" + D + "x" + D + D);      // a string: not a list
  l.DoNotTranslate()->Add("NoSuchComponent");
  TStringList dnt;
  // The setter is called with a copy, since adding to the list directly does not run it. It has to
  // accept a name that belongs to no component.
  dnt.Assign(l.DoNotTranslate());
  l.SetDoNotTranslate(&dnt);
  l.ScanComponentTexts();
  EXPECT_FALSE(HasLineOf(*l.OtherStrings(), "Button1.NoSuch"));
  EXPECT_FALSE(HasLineOf(*l.OtherStrings(), "Button1.Left"));
  EXPECT_FALSE(HasLineOf(*l.MultiLines(), "edit1.Text"));
  // The property that raises costs only its own line.
  EXPECT_TRUE(HasLine(*l.OtherStrings(), "edit1.Text" + D + "hello" + D + D));
  EXPECT_FALSE(HasLineOf(*l.OtherStrings(), "edit1.Fragile"));
  EXPECT_TRUE(HasLine(*l.Captions(), "Button1" + D + "Go" + D + D));
  // Searches the whole line, because a nameless button would have no identifier to look for.
  for (const auto& line : Lines(*l.Captions())) EXPECT_EQ(line.find("No name"), std::string::npos);
  // The failed reading must not be remembered: once the getter works, the next scan writes the
  // line that was missing.
  e->broken = false;
  l.ScanComponentTexts();
  EXPECT_TRUE(HasLine(*l.OtherStrings(), "edit1.Fragile" + D + "fragile" + D + D));
}

// Both setters act at once: the lines are gone before another scan runs.
TEST(CollectTexts, DoNotTranslateAndExcludedPropertiesClearTheirLines) {
  DesignedForm f;
  f.Button("Button1", "Go");
  f.Button("Button2", "Stop");
  f.lang->ScanComponentTexts();
  ASSERT_TRUE(HasLineOf(*f.lang->Captions(), "Button1" + D));
  TStringList dnt;
  // Names a class, so one entry covers Button1 and Button2 while the form's own line stays.
  dnt.Add("!TButton");
  f.lang->SetDoNotTranslate(&dnt);
  EXPECT_FALSE(HasLineOf(*f.lang->Captions(), "Button1" + D));
  EXPECT_FALSE(HasLineOf(*f.lang->Captions(), "Button2" + D));
  EXPECT_TRUE(HasLineOf(*f.lang->Captions(), "TDesignForm" + D));
  // A skipped component is not collected again.
  f.lang->ScanComponentTexts();
  EXPECT_FALSE(HasLineOf(*f.lang->Captions(), "Button1" + D));

  TStringList excluded;
  excluded.Add("Caption");
  // A property name applies to every component including the form, so its caption line goes too
  // and the list is empty.
  f.lang->SetExcludedProperties(&excluded);
  EXPECT_EQ(f.lang->Captions()->Count(), 0);
}

TEST(SetLineText, ReplacesOneFieldOrAppendsRightAfterTheFieldBefore) {
  struct Case {
    std::string line;
    int32_t language;
    std::string expected;
  };
  // A missing column is added only directly behind an existing one: "id" with "a" accepts language
  // 2, but "id" alone does not, as column 1 would be skipped. A last field without its closing
  // delimiter does not count, so that line stays unchanged. Identifiers match regardless of case
  // but only as a whole: "ID" is found, "idx" is not.
  const std::vector<Case> cases = {
      {"id" + D + "a" + D + "b" + D, 2, "id" + D + "a" + D + "X" + D},
      {"id" + D + "a" + D + "b" + D + "c" + D, 1, "id" + D + "X" + D + "b" + D + "c" + D},
      {"id" + D + "a" + D, 2, "id" + D + "a" + D + "X" + D},
      {"id" + D + "a" + D + D, 2, "id" + D + "a" + D + "X" + D},
      {"id" + D, 2, "id" + D},
      {"id" + D + "a", 2, "id" + D + "a"},
      {"ID" + D + "a" + D + "b" + D, 1, "ID" + D + "X" + D + "b" + D},
      {"idx" + D + "a" + D + "b" + D, 1, "idx" + D + "a" + D + "b" + D},
  };
  TViewerMain form(nullptr);
  // Declared after its owner, so it is destroyed first and takes itself off the form before the
  // form frees what it owns.
  TsiLang lang(&form);
  lang.SetNumOfLanguages(3);
  for (const Case& c : cases) {
    lang.Captions()->Clear();
    lang.Captions()->Add(c.line);
    lang.SetLineText(lang.Captions(), "X", c.language, "id");
    EXPECT_EQ(lang.Captions()->Strings(0), c.expected) << c.line.size() << " " << c.language;
  }
}

DX_RESOURCESTRING(SCollectDoNotShow, 61101, "Do not show this again");

// One change has to show in the list, in the index by identifier, in GetText and in the resource
// string. A copy left behind in one of them would still return "Nicht mehr zeigen".
TEST(SetLineText, ByReferenceReachesTheStringsCollectionsAndTheResourceStrings) {
  RegisterResourceStrings({&SCollectDoNotShow});
  TViewerMain form(nullptr);
  ReadComponentText("object ViewerMain: TViewerMain\n  object siLang1: TsiLang\n    NumOfLanguages = 2\n"
                    "    HandleResourceStrings = True\n  end\nend\n",
                    &form);
  auto* lang = dynamic_cast<TsiLang*>(form.FindComponent("siLang1"));
  // The role is required for the rest of the test: without it the component would not answer for
  // the resource strings.
  ASSERT_TRUE(lang->HoldsResourceStringRole());
  // The identifier differs from the name of the resource string; what the two share is the
  // language 1 text, "Do not show this again".
  lang->Strings()->Add("rsDoNotShow" + D + "Do not show this again" + D + "Nicht mehr zeigen" + D);
  lang->SetActiveLanguage(2);
  // Makes sure the old translation is in use before the change, so the later expectation proves
  // that it was replaced.
  ASSERT_EQ(LoadResString(&SCollectDoNotShow), "Nicht mehr zeigen");
  lang->SetLineTextByRef(lang->Strings(), "Nie wieder zeigen", 2, "rsDoNotShow");
  EXPECT_EQ(lang->Strings()->Strings(0), "rsDoNotShow" + D + "Do not show this again" + D + "Nie wieder zeigen" + D);
  EXPECT_EQ(lang->StringsById()->FindTextByIdent("rsDoNotShow", 2), "Nie wieder zeigen");
  EXPECT_EQ(LoadResString(&SCollectDoNotShow), "Nie wieder zeigen");
  EXPECT_EQ(lang->GetText("rsDoNotShow"), "Nie wieder zeigen");
}

// Delimiters are cut at both ends only; the one between "a" and "b" stays. A lost line is looked
// up by its text in the active language, so with language 1 active "Öffnen" finds nothing.
TEST(CollectTexts, TrimDelimitersAndFindLostLine) {
  DesignedForm f;
  EXPECT_EQ(f.lang->TrimDelimiters(D + D + "a" + D + "b" + D + D), "a" + D + "b");
  EXPECT_EQ(f.lang->TrimDelimiters(D + D), "");
  f.lang->LostLines()->Add("old1" + D + "Open" + D + "Öffnen" + D);
  f.lang->LostLines()->Add("old2" + D + "Save" + D + D);
  EXPECT_EQ(f.lang->FindLostLine("Open"), "old1" + D + "Open" + D + "Öffnen" + D);
  EXPECT_EQ(f.lang->FindLostLine("Öffnen"), "");
  f.lang->SetActiveLanguage(2);
  // Both lines are added again, so this half does not depend on what the earlier calls and the
  // language switch left in the list.
  f.lang->LostLines()->Add("old1" + D + "Open" + D + "Öffnen" + D);
  f.lang->LostLines()->Add("old2" + D + "Save" + D + D);
  EXPECT_EQ(f.lang->FindLostLine("Öffnen"), "old1" + D + "Open" + D + "Öffnen" + D);
  EXPECT_EQ(f.lang->FindLostLine("Save"), "old2" + D + "Save" + D + D);  // an empty active text falls back to language 1
}

}  // namespace
