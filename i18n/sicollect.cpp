// Collecting the texts of the owner form while it is designed, and keeping the
// kind lists in step with its components: insertions, renames, removals,
// exclusions and the text of one line.
#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include "i18n/siComp.h"
#include "i18n/siStrColl.h"
#include "platform/classes/collection.h"
#include "platform/classes/component.h"
#include "platform/classes/strings.h"
#include "platform/classes/typinfo.h"
#include "platform/rtl/sysutils.h"
#include "platform/vcl/controls.h"
#include "platform/vcl/graphics.h"
#include "platform/vcl/menus.h"

namespace {

// The text before the first of the separator characters (all of it when none).
std::string Head(std::string_view s, std::string_view separators) {
  // The separators form a set of characters, not a string: with ".|" both "Button1.Hint" and
  // "Button1|OK|" give "Button1".
  const size_t p = s.find_first_of(separators);
  return std::string(p == std::string_view::npos ? s : s.substr(0, p));
}

// Ignores case and treats a null list as an empty one.
bool Holds(const TStrings* list, std::string_view name) {
  for (int32_t i = 0; list && i < list->Count(); ++i)
    if (SameText(list->Strings(i), name)) return true;
  return false;
}

// A property the form stores is design-time data; one marked never stored
// (a control's Text that mirrors its Caption) holds nothing of its own.
bool Collectable(PPropInfo p) {
  // A property with a stored function counts as stored; the function itself is not called.
  return p && p->IsReadable() && p->IsWritable() && (p->Stored || p->StoredProc);
}

bool IsStringKind(PPropInfo p) { return p && tkStringKinds.Contains(p->Kind()); }

// Kinds whose identifiers are <component>.<property>...
bool Dotted(TStringsType kind) { return kind == stMultiLines || kind == stOtherStrings || kind == stCollections; }

// A character set outside the table gives an empty name, which the callers take as a reason to
// write no CharSets line.
std::string CharsetName(uint8_t charset) {
  for (const TsiCharsetName& e : CharsetNames)
    if (e.Charset == charset) return e.Name;
  return {};
}

TFont* FontOf(TObject* obj, PPropInfo p) { return dynamic_cast<TFont*>(GetObjectProp(obj, p)); }

// The parts of a line split at any of the separator characters.
std::vector<std::string> Tokens(std::string_view s, std::string_view separators) {
  // Empty parts are kept, so positions stay meaningful: "Memo1.Lines|a|" split at ".|" gives
  // "Memo1", "Lines", "a" and an empty part. The result has at least one element.
  std::vector<std::string> out;
  size_t start = 0;
  while (true) {
    const size_t p = s.find_first_of(separators, start);
    out.emplace_back(s.substr(start, p == std::string_view::npos ? std::string_view::npos : p - start));
    if (p == std::string_view::npos) return out;
    start = p + 1;
  }
}

// The font of such a control is its parent's, so CollectComponentKind removes its Fonts and
// CharSets lines instead of updating them.
bool UsesParentFont(TComponent* c) {
  auto* control = dynamic_cast<TControl*>(c);
  return control && control->ParentFont();
}

}  // namespace

// The scan's state and its steps; a friend of the component, so that the list
// fields and the line helpers stay private to it.
class TsiCollector {
public:
  // The delimiter is copied here, so a collector must not be kept across a change of it.
  explicit TsiCollector(TsiCustomLang& lang) : l_(lang), d_(lang.Delim()) {}

  TComponent* Owner() const { return l_.Owner(); }
  std::string OwnerClass() const { return l_.OwnerClassName(); }
  std::string Field(const std::string& line, int32_t k) const { return l_.FieldOfLine(line, k); }

  // The first line that begins with <identifier> D, ignoring case; -1 when none.
  int32_t FindLine(const TStrings* list, const std::string& identifier) const {
    // Ending the prefix with the delimiter keeps "Button1" from finding the line of "Button10".
    const std::string prefix = identifier + d_;
    for (int32_t i = 0; list && i < list->Count(); ++i)
      if (StartsText(prefix, list->Strings(i))) return i;
    return -1;
  }

  // <identifier> D <text> D, then one empty field for each further language.
  std::string NewLine(const std::string& identifier, const std::string& text) const {
    // With "|" and three languages, "Button1" and "OK" give "Button1|OK|||". The text goes into
    // the first language's field whichever language is active.
    std::string line = identifier + d_ + text + d_;
    for (int32_t k = 1; k < l_.numOfLanguages_; ++k) line += d_;
    return line;
  }

  // The component a line's component part names: the owner by its class name
  // or name, else the owned component of that name.
  TComponent* Named(const std::string& name) const {
    if (name.empty()) return nullptr;
    // Owned components are tried first, so one that bears the owner's class name wins over the
    // owner.
    if (TComponent* c = Owner()->FindComponent(name)) return c;
    if (SameText(name, OwnerClass()) || SameText(name, Owner()->Name())) return Owner();
    return nullptr;
  }

  // The identifier part that names c: the owner's class name, else its name.
  std::string IdentOf(TComponent* c) const { return c == Owner() ? OwnerClass() : c->Name(); }

  // Translation components are left out whatever the lists say. A DoNotTranslate entry names a
  // component, or with a leading "!" a whole class, as in "!TButton"; the owner is matched by its
  // class name alone.
  bool Skipped(TComponent* c) const {
    if (c->Is<TsiCustomLang>() || c->Is<TsiLangDispatcher>()) return true;
    TStrings* dnt = l_.DoNotTranslate();
    if (c == Owner()) return Holds(dnt, OwnerClass());
    return Holds(dnt, c->Name()) || Holds(dnt, "!" + c->ClassName());
  }

  // Steps 5 to 7 of collecting one text: update the component's line, take a
  // lost line back (a rename) or append a new one. Returns the lost line
  // taken back, empty when none was.
  std::string Collect(TStrings* list, const std::string& ident, const std::string& text, bool mayAppend) {
    const int32_t i = FindLine(list, ident);
    const int32_t active = l_.activeLanguage_;
    if (i >= 0) {
      const std::string current = Field(list->Strings(i), active);
      // An empty field of a language other than the first stays empty, because it means "not
      // translated yet". With language 2 active and its field empty, the form still shows "OK",
      // and storing that would pass it off as a translation.
      if (current != text && (!current.empty() || active == 1)) l_.SetLineText(list, text, active, ident);
      return {};
    }
    // With mayAppend false an existing line is still kept up to date above, but no line is created
    // or taken back.
    if (!mayAppend) return {};
    // A removed line with the same text is taken as this component under its old name. The lost
    // line is not used up, so a second component with that text within the same step gets its
    // translations too.
    const std::string lost = l_.FindLostLine(text);
    if (!lost.empty()) {
      const size_t d = lost.find(d_);
      // Everything from the first delimiter on is kept: "Button1|OK|Gut|" becomes "btnOk|OK|Gut|"
      // for the identifier btnOk. FindLostLine returns only lines that hold a delimiter, so d is a
      // valid position.
      list->Add(ident + lost.substr(d));
      return lost;
    }
    // Tested after the lookup of lost lines, so even an empty text may take an old line back.
    if (l_.autoSkipEmpties_ && text.empty()) return {};
    list->Add(NewLine(ident, text));
    return {};
  }

  // The owner's own line, kept first in its list.
  void OwnerLine(TStrings* list, const std::string& text) {
    const std::string cls = OwnerClass();
    const std::string name = Owner()->Name();
    if (list->Count() > 0) {
      const std::string first = list->Strings(0);
      const std::string ident = Head(first, d_);
      const bool other = !SameText(ident, cls) && !SameText(ident, name);
      // Relabels a line written under the owner's name, or one under an unknown identifier whose
      // first text equals the current one, which is what a renamed form class leaves behind.
      // "TForm1|Main|Haupt|" becomes "TMainForm|Main|Haupt|" with its translations intact.
      if ((!name.empty() && SameText(ident, name)) || (other && Field(first, 1) == text))
        list->SetStrings(0, cls + first.substr(ident.size()));
      if (!SameText(Head(list->Strings(0), d_), cls)) list->Insert(0, NewLine(cls, text));
    } else {
      list->Add(NewLine(cls, text));
    }
    if (Field(list->Strings(0), l_.activeLanguage_) != text) l_.SetLineText(list, text, l_.activeLanguage_, cls);
  }

  void DeleteOwnerLine(TStrings* list) {
    if (list->Count() > 0 && SameText(Head(list->Strings(0), d_), OwnerClass())) list->Delete(0);
  }

  // Steps 1 and 2 of the scan: the owner's caption or hint.
  void OwnerText(TStringsType kind) {
    const char* prop = StringsTypeInfos[kind].PropertyName;
    TComponent* owner = Owner();
    if (!TsiCustomLang::HasProperty(owner, prop, siStringKinds)) return;
    TStrings* list = l_.List(kind);
    // An exclusion aimed at this one property of the owner removes its line; the conditions
    // further down only leave the line as it is.
    if (Holds(l_.SmartExcludeProps(), OwnerClass() + "." + prop)) {
      DeleteOwnerLine(list);
      return;
    }
    const std::string text = TsiCustomLang::GetPropText(owner, prop);
    // An excluded property, an untranslated owner, a skipped empty text or a text supplied by an
    // action ends the step without touching the list.
    if (Holds(l_.ExcludedProperties(), prop) || !l_.IsOwnerTranslated() || (text.empty() && l_.autoSkipEmpties_) ||
        TsiCustomLang::TakesTextFromAction(owner, kind))
      return;
    OwnerLine(list, text);
  }

  // Step 3: the owner's font and its character set.
  void OwnerFont() {
    TComponent* owner = Owner();
    if (!TsiCustomLang::HasProperty(owner, "Font", siClassKinds, "TFont")) return;
    TStrings* fonts = l_.List(stFonts);
    TStrings* charsets = l_.List(stCharSets);
    // The Fonts and CharSets lines both come from the Font property, so they are removed together.
    if (Holds(l_.SmartExcludeProps(), OwnerClass() + ".Font")) {
      DeleteOwnerLine(fonts);
      DeleteOwnerLine(charsets);
      return;
    }
    TFont* font = FontOf(owner, GetPropInfo(owner, "Font"));
    if (!font || Holds(l_.ExcludedProperties(), "Font") || !l_.IsOwnerTranslated()) return;
    if (font->Name().empty() && l_.autoSkipEmpties_) return;
    OwnerLine(fonts, font->Name());
    // The CharSets line follows only when the character set has a name in the table and "Charset"
    // is not excluded in its own right.
    const std::string cs = CharsetName(font->Charset());
    if (!Holds(l_.ExcludedProperties(), "Charset") && !cs.empty()) OwnerLine(charsets, cs);
  }

  // The CharSets line of a component whose Fonts line was taken back from a
  // lost line: the old name's charsets, language by language.
  void CharsetsFromLost(const std::string& ident, const std::string& lost) {
    TStrings* charsets = l_.List(stCharSets);
    // The old name's CharSets line is still there at this point, because ScanComponentTexts cleans
    // that list only after the fonts have been collected.
    const int32_t old = FindLine(charsets, Head(lost, d_));
    // A line already present under the new name wins over the old one.
    if (old < 0 || FindLine(charsets, ident) >= 0) return;
    const std::string line = charsets->Strings(old);
    charsets->Add(ident + line.substr(line.find(d_)));
  }

  // One font property of a component.
  void CollectFont(TComponent* c, PPropInfo p) {
    TFont* font = FontOf(c, p);
    if (!font) return;
    TStrings* fonts = l_.List(stFonts);
    TStrings* charsets = l_.List(stCharSets);
    const std::string ident = c->Name();
    const std::string cs = CharsetName(font->Charset());
    // Noted before Collect runs, since Collect may add the line.
    const bool had = FindLine(fonts, ident) >= 0;
    const std::string lost = Collect(fonts, ident, font->Name(), true);
    // A font taken back from a lost line brings the old CharSets line with it, translations
    // included, so no fresh line is written from the current font.
    if (!lost.empty()) {
      CharsetsFromLost(ident, lost);
      return;
    }
    const bool has = FindLine(fonts, ident) >= 0;
    // Written only beside a Fonts line, which may be absent when an empty font name was skipped.
    // An existing CharSets line is not updated here.
    if ((had || has) && !cs.empty() && FindLine(charsets, ident) < 0) charsets->Add(NewLine(ident, cs));
  }

  void CollectComponentKind(TStrings* list, TStringsType kind, TComponent* c) {
    const std::string name = c->Name();
    const TsiPropInfoList props(c, siAllKinds);
    for (int32_t i = 0; i < props.Count(); ++i) {
      PPropInfo p = props.Items(i);
      // One try for each property, so a getter that raises costs only its own text.
      try {
        if (kind == stMultiLines) {
          // stMultiLines takes any string list property of the component; the other kinds look for
          // the one property name in StringsTypeInfos.
          if (!StringListProperty(c, p)) continue;
        } else if (!SameText(p->Name, StringsTypeInfos[kind].PropertyName)) {
          continue;
        }
        const std::string path = kind == stMultiLines ? p->Name : std::string();
        // Exclusion is tested before Collectable: an excluded property loses its line, while one
        // that merely cannot be collected keeps it.
        if (l_.IsPropertyExcluded(name, p->Name) || (kind == stFonts && UsesParentFont(c))) {
          l_.DeleteComponentLines(list, name, kind, path);
          // Without a Fonts line the matching CharSets line has nothing to go with.
          if (kind == stFonts) l_.DeleteComponentLines(l_.List(stCharSets), name, stCharSets, {});
          continue;
        }
        if (!Collectable(p)) continue;
        if (kind == stFonts) {
          CollectFont(c, p);
          continue;
        }
        std::string text;
        if (kind == stMultiLines) {
          if (c->ClassName() == "TFormStorage") continue;
          auto* lines = dynamic_cast<TStrings*>(GetObjectProp(c, p));
          if (!lines) continue;
          // CommaText packs the whole list into one string, quoting items where needed, so it fits
          // into a single field.
          text = lines->CommaText();
        } else {
          if (!IsStringKind(p)) continue;
          text = GetStrProp(c, p);
          // A menu item with the caption "-" is a separator line and has no text to translate.
          if (kind == stCaptions && text == "-" && c->Is<TMenuItem>()) continue;
        }
        // A text supplied by an action may refresh a line that already exists but does not create
        // one.
        const bool fromAction = TsiCustomLang::TakesTextFromAction(c, kind);
        Collect(list, kind == stMultiLines ? name + "." + p->Name : name, text, !fromAction);
      } catch (const std::exception&) {
        // A property that cannot be read keeps its line as it is; the rest of the form is still collected.
      }
    }
  }

  bool StringListProperty(TObject* obj, PPropInfo p) {
    if (!p || p->Kind() != tkClass) return false;
    const std::string type = p->PropType->Name;
    // The declared type is tried first, which avoids reading the property. Only an unknown type
    // has its current object fetched, which finds a string list behind a more general declaration;
    // a null object counts as no string list.
    if (SameText(type, "TStrings") || l_.IsStringsType(UpperCase(type))) return true;
    return dynamic_cast<TStrings*>(GetObjectProp(obj, p)) != nullptr;
  }

  void OtherStringsOf(TComponent* c) {
    TStrings* list = l_.List(stOtherStrings);
    const std::string ident = IdentOf(c);
    const TsiPropInfoList props(c, siAllKinds);
    for (int32_t i = 0; i < props.Count(); ++i) {
      PPropInfo p = props.Items(i);
      try {
        // The string properties of a "Properties" object are collected one level deep, with paths
        // such as "Properties.Hint".
        if (SameText(p->Name, "Properties") && p->Kind() == tkClass) {
          TObject* obj = GetObjectProp(c, p);
          if (!obj) continue;
          const TsiPropInfoList sub(obj, siStringKinds);
          for (int32_t j = 0; j < sub.Count(); ++j)
            OtherString(list, ident, "Properties." + sub.Items(j)->Name, obj, sub.Items(j));
          continue;
        }
        if (!IsStringKind(p)) continue;
        // A component's Name is an identifier and not a text; the other three have kind lists of
        // their own.
        if (SameText(p->Name, "Name") || SameText(p->Name, "Caption") || SameText(p->Name, "Hint") ||
            SameText(p->Name, "DisplayLabel"))
          continue;
        OtherString(list, ident, p->Name, c, p);
      } catch (const std::exception&) {
      }
    }
  }

  // The exclusion test gets the identifier and the path apart, while the line joins them with a
  // dot. Excluded properties lose their line before Collectable is asked.
  void OtherString(TStrings* list, const std::string& ident, const std::string& path, TObject* obj, PPropInfo p) {
    if (l_.IsPropertyExcluded(ident, path)) {
      l_.DeleteComponentLines(list, ident, stOtherStrings, path);
      return;
    }
    if (!Collectable(p)) return;
    Collect(list, ident + "." + path, GetStrProp(obj, p), true);
  }

  // The lines of the items of one collection: <component>.<path>[i].<item property>.
  void CollectionItems(TComponent* c, const std::string& path, TCollection* collection) {
    TStrings* list = l_.List(stCollections);
    const std::string name = c->Name();
    if (l_.IsPropertyExcluded(name, path)) {
      // The bracket limits the deletion to item lines: "Columns[" matches "Grid1.Columns[0].Title"
      // but not a line of "Grid1.ColumnsEx".
      l_.DeleteComponentLines(list, name, stCollections, path + "[");
      return;
    }
    for (int32_t i = 0; i < collection->Count(); ++i) {
      TCollectionItem* item = collection->Items(i);
      // The third item of Grid1.Columns gets "Grid1.Columns[2].". The index is part of the
      // identifier, so reordering the items changes which line an item uses.
      const std::string prefix = Format("%s.%s[%d].", name.c_str(), path.c_str(), i);
      const TsiPropInfoList props(item, siAllKinds);
      for (int32_t k = 0; k < props.Count(); ++k) {
        PPropInfo p = props.Items(k);
        try {
          // An item's property is tested by its own name, without the collection's path, so
          // excluding "Hint" covers that property in each item.
          if (!Collectable(p) || l_.IsPropertyExcluded(name, p->Name)) continue;
          if (IsStringKind(p)) {
            Collect(list, prefix + p->Name, GetStrProp(item, p), true);
          } else if (p->Kind() == tkClass) {
            TObject* obj = GetObjectProp(item, p);
            if (auto* lines = dynamic_cast<TStrings*>(obj)) {
              Collect(list, prefix + p->Name, JoinLines(*lines, "\r\n", false), true);
            } else if (auto* persistent = dynamic_cast<TPersistent*>(obj)) {
              auto* comp = dynamic_cast<TComponent*>(persistent);
              // A component of the same owner is only referred to from here. Following the
              // reference would collect its texts a second time under the item's name.
              if (comp && comp->Owner() == Owner()) continue;
              const TsiPropInfoList sub(persistent, siStringKinds);
              // Of any other sub-object only the direct string properties are taken, giving
              // "Grid1.Columns[0].Title.Caption"; objects inside it are not entered.
              for (int32_t j = 0; j < sub.Count(); ++j)
                if (Collectable(sub.Items(j)))
                  Collect(list, prefix + p->Name + "." + sub.Items(j)->Name, GetStrProp(persistent, sub.Items(j)),
                          true);
            }
          }
        } catch (const std::exception&) {
        }
      }
    }
  }

  // Finds collections held directly by the component and those one level down in a "Properties"
  // object, whose path then starts with "Properties.".
  void CollectionsOf(TComponent* c) {
    const TsiPropInfoList props(c, siClassKinds);
    for (int32_t i = 0; i < props.Count(); ++i) {
      PPropInfo p = props.Items(i);
      try {
        TObject* obj = GetObjectProp(c, p);
        if (auto* collection = dynamic_cast<TCollection*>(obj)) {
          CollectionItems(c, p->Name, collection);
        } else if (obj && SameText(p->Name, "Properties")) {
          const TsiPropInfoList sub(obj, siClassKinds);
          for (int32_t j = 0; j < sub.Count(); ++j)
            if (auto* inner = dynamic_cast<TCollection*>(GetObjectProp(obj, sub.Items(j))))
              CollectionItems(c, "Properties." + sub.Items(j)->Name, inner);
        }
      } catch (const std::exception&) {
      }
    }
  }

  // Owned components that are collected, in their order.
  std::vector<TComponent*> Components() const {
    std::vector<TComponent*> out;
    for (int32_t i = 0; i < Owner()->ComponentCount(); ++i) {
      TComponent* c = Owner()->Components(i);
      // A component without a name cannot be identified in a line. The owner is not part of this
      // list; callers that want it handle it themselves.
      if (!c->Name().empty() && !Skipped(c)) out.push_back(c);
    }
    return out;
  }

  // Whether a line's property still exists on its target with a fitting kind.
  bool LineValid(TStringsType kind, const std::string& line) {
    const std::string ident = Head(line, d_);
    std::string comp, prop;
    if (kind == stMultiLines || kind == stOtherStrings || kind == stCollections) {
      const size_t dot = ident.find('.');
      // These kinds need a component and a property part, so an identifier without a dot cannot be
      // valid.
      if (dot == std::string::npos) return false;
      comp = ident.substr(0, dot);
      const std::string rest = ident.substr(dot + 1);
      // Only the collection has to exist: "Grid1.Columns[5].Title" is checked as the property
      // "Columns" of Grid1, without looking at the index or the item's property.
      prop = kind == stCollections ? Head(rest, "[") : rest;
    } else {
      comp = ident;
      // A CharSets line stands or falls with the component's Font property.
      prop = kind == stCharSets ? "Font" : StringsTypeInfos[kind].PropertyName;
    }
    TComponent* target = Named(comp);
    if (!target) return false;
    TObject* holder = target;
    std::string last = prop;
    // For "Properties.Items" the first part must be a class property with an object in it, and the
    // rest is looked up on that object. A null object makes the line invalid.
    if (const size_t dot = prop.find('.'); dot != std::string::npos) {
      PPropInfo outer = TsiPropInfoList(target, siAllKinds).Find(prop.substr(0, dot));
      holder = outer && outer->Kind() == tkClass ? GetObjectProp(target, outer) : nullptr;
      if (!holder) return false;
      last = prop.substr(dot + 1);
    }
    PPropInfo p = TsiPropInfoList(holder, siAllKinds).Find(last);
    if (!p) return false;
    // The property must still be of a kind the list can hold: an object for fonts, character sets
    // and string lists, a string for the plain texts.
    switch (kind) {
      case stCollections: return true;
      case stFonts:
      case stCharSets:
      case stMultiLines: return p->Kind() == tkClass;
      default: return IsStringKind(p);
    }
  }

  TsiCustomLang& l_;
  const std::string d_;
};

// ---------------------------------------------------------------------------
// The scan

void TsiCustomLang::ScanComponentTexts() {
  if (temporary_ || !Owner()) return;
  const bool raise = doRaiseExceptions_;
  // Switched off for the scan and put back after the catch block, so a scan that fails halfway
  // restores it too.
  doRaiseExceptions_ = false;
  try {
    TsiCollector c(*this);
    c.OwnerText(stCaptions);
    c.OwnerText(stHints);
    c.OwnerFont();
    LostLines()->Clear();
    auto step = [this](TStringsType kind) {
      // Cleaning comes first because Collect can take back only lines that are among the lost ones
      // by the time it runs.
      CleanList(List(kind), kind);
      CollectKind(List(kind), kind);
    };
    const bool ownerFont = HasProperty(Owner(), "Font", siClassKinds, "TFont");
    // A kind whose property is excluded as a whole is neither cleaned nor collected, so its list
    // stays as it is.
    if (!Holds(excludedProperties_.get(), "Caption")) step(stCaptions);
    // Emptied between kinds so that a lost caption is not taken back as a hint with the same text.
    LostLines()->Clear();
    if (!Holds(excludedProperties_.get(), "Hint")) step(stHints);
    LostLines()->Clear();
    if (!Holds(excludedProperties_.get(), "DisplayLabel")) step(stDisplayLabels);
    LostLines()->Clear();
    if (!Holds(excludedProperties_.get(), "Font") && ownerFont) {
      step(stFonts);
      // Cleaned only now, because CharsetsFromLost needs the old names' lines while the fonts are
      // being collected.
      CleanList(List(stCharSets), stCharSets);
    }
    LostLines()->Clear();
    step(stMultiLines);
    // Adds to the same list as the step before it, so it runs before the lost lines are cleared
    // and can take renamed components' lines back too.
    CollectPropertiesStrings();
    LostLines()->Clear();
    step(stOtherStrings);
    LostLines()->Clear();
    step(stCollections);
    LostLines()->Clear();
    RemoveInvalidPropertyLines();
    RefreshExtendedTranslations();
  } catch (const std::exception&) {
    // A scan never stops the designer: what was collected so far stays.
  }
  // Without this list FindLostLine returns nothing, so collecting outside a scan does not take
  // lines back.
  lostLines_.reset();
  doRaiseExceptions_ = raise;
}

// Collecting outside design time would write the form's run-time texts (file
// names, status texts, translated captions) into the lists the program ships.
void TsiCustomLang::CollectFormTexts() {
  if (Designing()) ScanComponentTexts();
}

void TsiCustomLang::CollectKind(TStrings* list, TStringsType kind) {
  if (!list || !Owner()) return;
  TsiCollector c(*this);
  if (kind == stOtherStrings) {
    // The owner takes part only in this kind; its caption, hint and font are handled by OwnerText
    // and OwnerFont.
    if (!c.Skipped(Owner())) c.OtherStringsOf(Owner());
    for (TComponent* comp : c.Components()) c.OtherStringsOf(comp);
    return;
  }
  if (kind == stCollections) {
    for (TComponent* comp : c.Components()) c.CollectionsOf(comp);
    return;
  }
  // stCharSets is not among these kinds because CollectFont writes its lines along with those of
  // the fonts.
  if (kind != stCaptions && kind != stHints && kind != stDisplayLabels && kind != stFonts && kind != stMultiLines)
    return;
  for (TComponent* comp : c.Components()) c.CollectComponentKind(list, kind, comp);
}

// Collects string lists held inside a component's "Properties" object, which CollectComponentKind
// does not enter. The lines join the stMultiLines list under paths such as
// "Combo1.Properties.Items".
void TsiCustomLang::CollectPropertiesStrings() {
  if (!Owner() || Holds(excludedProperties_.get(), "Properties")) return;
  TsiCollector c(*this);
  TStrings* list = List(stMultiLines);
  for (TComponent* comp : c.Components()) {
    try {
      PPropInfo p = TsiPropInfoList(comp, siClassKinds).Find("Properties");
      TObject* obj = p ? GetObjectProp(comp, p) : nullptr;
      if (!obj) continue;
      const TsiPropInfoList props(obj, siClassKinds);
      for (int32_t i = 0; i < props.Count(); ++i) {
        PPropInfo sp = props.Items(i);
        if (!c.StringListProperty(obj, sp)) continue;
        const std::string path = "Properties." + sp->Name;
        // The excluded list is searched for the whole path here, so an entry "Properties.Items"
        // removes just that line.
        if (Holds(excludedProperties_.get(), path)) {
          DeleteComponentLines(list, comp->Name(), stMultiLines, path);
          continue;
        }
        if (Holds(smartExcludeProps_.get(), comp->Name() + "." + path) || !Collectable(sp)) continue;
        auto* lines = dynamic_cast<TStrings*>(GetObjectProp(obj, sp));
        if (lines) c.Collect(list, comp->Name() + "." + path, lines->CommaText(), true);
      }
    } catch (const std::exception&) {
    }
  }
}

bool TsiCustomLang::IsPropertyExcluded(const std::string& componentName, const std::string& propertyPath) {
  TStrings* excluded = excludedProperties_.get();
  size_t start = 0;
  while (true) {
    const size_t dot = propertyPath.find('.', start);
    // Each dotted part is tested by itself: "Properties.Hint" is excluded by an entry "Properties"
    // as well as by "Hint".
    if (Holds(excluded, propertyPath.substr(start, dot == std::string::npos ? std::string::npos : dot - start)))
      return true;
    if (dot == std::string::npos) break;
    start = dot + 1;
  }
  if (SameText(propertyPath, "Name")) return true;
  // These entries need the full path: "Button1.Caption" covers one component, and
  // "!TButton.Caption" below covers that property for the whole class.
  if (Holds(smartExcludeProps_.get(), componentName + "." + propertyPath)) return true;
  if (!Owner()) return false;
  // Resolves the owner's class name too, so a class entry can also apply to the form itself.
  TComponent* comp = TsiCollector(*this).Named(componentName);
  return comp && Holds(smartExcludeProps_.get(), "!" + comp->ClassName() + "." + propertyPath);
}

// ---------------------------------------------------------------------------
// Removing lines

void TsiCustomLang::RemoveInvalidPropertyLines() {
  if (!Owner()) return;
  TsiCollector c(*this);
  for (TStringsType kind : {stCaptions, stHints, stDisplayLabels, stFonts, stCharSets, stMultiLines, stOtherStrings,
                            stCollections}) {
    TStrings* list = List(kind);
    // Runs backwards because a deletion shifts the lines after it; the same holds for the other
    // deleting loops below.
    for (int32_t i = list->Count() - 1; i >= 0; --i) {
      bool valid = false;
      try {
        valid = c.LineValid(kind, list->Strings(i));
      } catch (const std::exception&) {
        valid = true;  // a property that raises is still there
      }
      if (!valid) list->Delete(i);
    }
  }
}

void TsiCustomLang::RefreshExtendedTranslations() {
  if (!Owner()) return;
  for (int32_t i = extended_->Count() - 1; i >= 0; --i) {
    const std::string ident = extended_->Items(i)->Identifier();
    bool valid = false;
    try {
      TObject* holder = ResolvePathOwner(ident);
      // The last dot separates the property from the path of its holder, so in "Grid1.Font.Name"
      // the property looked for is "Name".
      const size_t dot = ident.rfind('.');
      valid = holder && dot != std::string::npos &&
              TsiPropInfoList(holder, siAllKinds).Find(ident.substr(dot + 1)) != nullptr;
    } catch (const std::exception&) {
      // Here a path that raises counts as gone, in contrast to RemoveInvalidPropertyLines, which
      // keeps such a line.
      valid = false;
    }
    if (!valid) extended_->Delete(i);
  }
}

void TsiCustomLang::RemoveComponentLines(TStrings* list, TComponent* component, TStringsType kind,
                                         TOperation operation) {
  // Lines go only when a component is removed in the designer. At run time components are
  // destroyed as a matter of course, and the lists must outlast them.
  if (!list || !component || !Designing() || operation != opRemove) return;
  try {
    if (list->Count() == 0 || list->Strings(0).empty()) return;
    const std::string name = component == Owner() ? OwnerClassName() : component->Name();
    if (name.empty()) return;  // a nameless component has no lines; an empty prefix would match them all
    // Dotted kinds continue the name with a dot and the others with the delimiter, so removing
    // "Button1" spares "Button10" in both forms.
    const std::string prefix = name + (Dotted(kind) ? std::string(".") : Delim());
    for (int32_t i = list->Count() - 1; i >= 0; --i)
      if (StartsText(prefix, list->Strings(i))) list->Delete(i);
  } catch (const std::exception&) {
  }
}

void TsiCustomLang::DeleteComponentLines(TStrings* list, const std::string& componentName, TStringsType kind,
                                         const std::string& propertyPath) {
  if (!list || componentName.empty()) return;
  std::string prefix;
  if (kind == stMultiLines || kind == stOtherStrings)
    prefix = componentName + "." + propertyPath + Delim();
  else if (kind == stCollections)
    prefix = componentName + "." + propertyPath;
  else
    prefix = componentName + Delim();
  for (int32_t i = list->Count() - 1; i >= 0; --i) {
    if (!StartsText(prefix, list->Strings(i))) continue;
    list->Delete(i);
    // The other kinds are taken to have one line for each identifier, so the search ends with the
    // first hit from the end; a collection path can match many.
    if (kind != stCollections) return;
  }
}

void TsiCustomLang::ApplyExcludedProperties() {
  TStrings* ex = excludedProperties_.get();
  const bool caption = Holds(ex, "Caption"), hint = Holds(ex, "Hint"), label = Holds(ex, "DisplayLabel"),
             font = Holds(ex, "Font"), charset = font || Holds(ex, "Charset");
  if (caption) List(stCaptions)->Clear();
  if (hint) List(stHints)->Clear();
  if (label) List(stDisplayLabels)->Clear();
  if (font) List(stFonts)->Clear();
  if (charset) List(stCharSets)->Clear();
  const std::string d = Delim();
  auto sweep = [&](TStringsType kind) {
    TStrings* list = List(kind);
    for (int32_t i = list->Count() - 1; i >= 0; --i) {
      const std::string line = list->Strings(i);
      const std::string comp = Head(line, "." + d);
      bool excluded;
      if (kind == stMultiLines || kind == stOtherStrings) {
        const std::vector<std::string> tokens = Tokens(line, "." + d);
        // The second token is the first part of the property path: "Memo1.Lines|a|" is tested with
        // "Lines".
        excluded = tokens.size() > 1 && IsPropertyExcluded(comp, tokens[1]);
      } else if (kind == stCollections) {
        // "Grid1.Columns[0].Title|Name|" splits into "Grid1", "Columns", "0]", "Title" and so on,
        // so token 1 is the collection and token 3 the item's property. These are the two names
        // CollectionItems tests.
        const std::vector<std::string> tokens = Tokens(line, ".[" + d);
        excluded = (tokens.size() > 1 && IsPropertyExcluded(comp, tokens[1])) ||
                   (tokens.size() > 3 && IsPropertyExcluded(comp, tokens[3]));
      } else {
        excluded = IsPropertyExcluded(Head(line, d), StringsTypeInfos[kind].PropertyName);
      }
      if (excluded) list->Delete(i);
    }
  };
  // A list cleared above has nothing left to sweep.
  if (!caption) sweep(stCaptions);
  if (!hint) sweep(stHints);
  if (!label) sweep(stDisplayLabels);
  if (!font) sweep(stFonts);
  if (!charset) sweep(stCharSets);
  for (TStringsType kind : {stMultiLines, stOtherStrings, stCollections}) sweep(kind);
}

void TsiCustomLang::ApplyDoNotTranslate() {
  if (!Owner()) return;
  // The lines go through RemoveComponentLines, which acts only while designing, so at run time
  // this method leaves the lists unchanged.
  auto removeAll = [this](TComponent* c) {
    for (TStringsType kind : {stCaptions, stHints, stDisplayLabels, stFonts, stMultiLines, stOtherStrings,
                              stCharSets, stCollections})
      RemoveComponentLines(List(kind), c, kind, opRemove);
  };
  TComponent* owner = Owner();
  for (int32_t i = 0; i < doNotTranslate_->Count(); ++i) {
    const std::string entry = doNotTranslate_->Strings(i);
    // An empty entry names nothing, and entry[0] below needs at least one character.
    if (entry.empty()) continue;
    if (SameText(entry, OwnerClassName())) {
      removeAll(owner);
    } else if (entry[0] == '!') {
      // "!TButton" applies to each owned component whose class name is TButton; descendants under
      // another class name are not matched.
      for (int32_t k = 0; k < owner->ComponentCount(); ++k)
        if (SameText(owner->Components(k)->ClassName(), entry.substr(1))) removeAll(owner->Components(k));
    } else if (TComponent* c = owner->FindComponent(entry)) {
      removeAll(c);
    }
  }
}

// ---------------------------------------------------------------------------
// One line's text, renames, delimiters and lost lines

void TsiCustomLang::SetLineText(TStrings* list, const std::string& text, int32_t language,
                                const std::string& identifier) {
  if (!list || language < 1) return;
  // The collections keep their own copies of the run-time strings, so changing only the list line
  // would leave them with the old text.
  if (list == List(stStrings) && !Designing()) {
    for (TsiStringsCollection* coll : {stringsById_.get(), resourceStrings_.get()}) {
      const int32_t i = coll->IndexOfIdent(identifier);
      if (i < 0) continue;
      // Missing languages are padded with empty texts, because index language - 1 must exist
      // before it can be set.
      TStringList* texts = coll->Items(i)->LanguageTexts();
      while (texts->Count() < language) texts->Add("");
      texts->SetStrings(language - 1, text);
    }
  }
  const std::string d = Delim();
  for (int32_t i = 0; i < list->Count(); ++i) {
    const std::string line = list->Strings(i);
    if (!SameText(Head(line, d), identifier) || line.find(d) == std::string::npos) continue;
    // Start of field `language`: after the language-th delimiter.
    size_t start = 0;
    // For "Button1|OK|Gut|" and language 2, start ends up at "Gut" and end at the delimiter behind
    // it, so the text "Ja" gives "Button1|OK|Ja|".
    for (int32_t k = 0; k < language; ++k) {
      const size_t p = line.find(d, start);
      if (p == std::string::npos) return;  // fewer fields than the one before the target
      start = p + d.size();
    }
    // When the line stops right after a delimiter, as "Button1|OK|" does for language 2, the field
    // does not exist yet, and text plus delimiter are appended.
    const size_t end = line.find(d, start);
    if (end != std::string::npos)
      list->SetStrings(i, line.substr(0, start) + text + line.substr(end));
    else if (start == line.size())
      list->SetStrings(i, line + text + d);
    break;
  }
  // Comes last, when both the collections and the list line have the new text.
  if (list == List(stStrings) && !Designing()) PublishResourceSnapshot();
}

void TsiCustomLang::RenameComponent(const std::string& oldName, const std::string& newName) {
  if (newName.empty() || oldName.empty()) return;
  std::string from = oldName, to = newName;
  // Lines identify the owner by its class name, which is "T" plus the component name: renaming
  // Form1 to MainForm changes "TForm1" to "TMainForm".
  if (Owner() && SameText(oldName, Owner()->Name())) {
    from = "T" + from;
    to = "T" + to;
  }
  const std::string separators = "." + Delim();
  // Only the identifier part changes: a translated text that mentions the old name is the translator's.
  auto rename = [&](TStrings* list) {
    if (!list) return;
    for (int32_t i = 0; i < list->Count(); ++i) {
      const std::string line = list->Strings(i);
      const std::string head = Head(line, separators);
      // The whole identifier part is compared, so renaming "Button1" leaves "Button10" alone. The
      // rest of the line, its separator included, is carried over unchanged.
      if (SameText(head, from)) list->SetStrings(i, to + line.substr(head.size()));
    }
  };
  for (const auto& list : lists_) rename(list.get());
  rename(doNotTranslate_.get());
  // An entry "Button1.Caption" follows the rename, while a class entry such as "!TButton.Caption"
  // starts with "!" and does not match.
  rename(smartExcludeProps_.get());
  // Extended identifiers are dotted paths, so the dot closes the component's name here.
  const std::string prefix = from + ".";
  for (int32_t i = 0; i < extended_->Count(); ++i) {
    TsiExtendedItem* item = extended_->Items(i);
    const std::string& ident = item->StoredIdentifier();
    if (StartsText(prefix, ident)) item->SetIdentifier(to + ident.substr(from.size()));
  }
}

// Removes whole delimiters from both ends and keeps those inside: with "|", "||a|b|" becomes
// "a|b". A line of delimiters alone becomes empty.
std::string TsiCustomLang::TrimDelimiters(const std::string& line) const {
  const std::string d = Delim();
  size_t b = 0, e = line.size();
  while (e - b >= d.size() && line.compare(b, d.size(), d) == 0) b += d.size();
  while (e - b >= d.size() && line.compare(e - d.size(), d.size(), d) == 0) e -= d.size();
  return line.substr(b, e - b);
}

std::string TsiCustomLang::FindLostLine(const std::string& text) {
  // The list exists only while a scan is running.
  if (!lostLines_) return {};
  for (int32_t i = 0; i < lostLines_->Count(); ++i) {
    const std::string line = lostLines_->Strings(i);
    // A lost line is recognised by the text the form shows. Where the active language has no
    // translation, the form shows the first language's text: with language 2 active,
    // "Button1|OK||" is found by "OK".
    std::string active = FieldOfLine(line, activeLanguage_);
    if (active.empty()) active = FieldOfLine(line, 1);
    // The delimiter is required because Collect cuts the returned line at its first one. The first
    // matching line wins.
    if (active == text && line.find(Delim()) != std::string::npos) return line;
  }
  return {};
}
