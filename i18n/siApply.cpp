// Applying the texts of the active language to the owner form and its
// components, through the published properties found by name.
#include <string>
#include <string_view>
#include <vector>

#include "i18n/siComp.h"
#include "platform/classes/collection.h"
#include "platform/classes/component.h"
#include "platform/classes/strings.h"
#include "platform/classes/typinfo.h"
#include "platform/rtl/sysutils.h"
#include "platform/vcl/controls.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/graphics.h"
#include "platform/vcl/stdctrls.h"

namespace {

// A string without the separator comes back whole, so a line that holds just an identifier still
// yields that identifier. "Edit1.Hint" cut at "." gives "Edit1".
std::string BeforeFirst(std::string_view s, std::string_view sep) {
  const size_t p = s.find(sep);
  return std::string(p == std::string_view::npos ? s : s.substr(0, p));
}

// Names match without regard to case, and a null list counts as empty, so callers may pass an
// optional list unchecked.
bool ContainsName(TStrings* list, std::string_view name) {
  if (!list) return false;
  for (int32_t i = 0; i < list->Count(); ++i)
    if (SameText(list->Strings(i), name)) return true;
  return false;
}

// Accepts null, so the result of Find can be passed straight in and a property that was not found
// reads as not usable.
bool ReadWrite(PPropInfo p) { return p && p->IsReadable() && p->IsWritable(); }

// The text is parsed into a temporary list first and the target is then overwritten in place.
// "Red,Green" becomes two lines.
void ReplaceByCommaText(TStrings* target, const std::string& text) {
  TStringList lines;
  lines.SetCommaText(text);
  ReplaceStringLines(target, lines);
}

// Counterpart of ReplaceByCommaText for collection items, whose strings are stored with line
// breaks instead of commas.
void ReplaceByLineBreaks(TStrings* target, const std::string& text) {
  TStringList lines;
  lines.SetText(text);
  ReplaceStringLines(target, lines);
}

// Joins without a break after the last line, so "A" and "B" give "A\r\nB". ApplyCollectionLine
// compares this with the stored text to decide whether a rewrite is needed.
std::string FullText(const TStrings& list) {
  std::string out;
  for (int32_t i = 0; i < list.Count(); ++i) {
    if (i) out += "\r\n";
    out += list.Strings(i);
  }
  return out;
}

// Empty text counts as "no translation" and does not blank a property. The null and kind checks
// let callers pass a failed lookup directly, and an equal value is not written, so the property's
// setter does not run for nothing.
bool WriteIfDifferent(TObject* obj, PPropInfo prop, const std::string& text) {
  if (text.empty() || !obj || !prop || !tkStringKinds.Contains(prop->Kind())) return false;
  if (GetStrProp(obj, prop) == text) return false;
  SetStrProp(obj, prop, text);
  return true;
}

}  // namespace

// A sorted list is unsorted while lines are overwritten in place, so that
// each new line lands at its own position; sorting comes back at the end.
void ReplaceStringLines(TStrings* target, const TStrings& lines) {
  // Only a TStringList is asked about sorting; for other TStrings classes the cast gives null and
  // sorted stays false.
  auto* sl = dynamic_cast<TStringList*>(target);
  const bool sorted = sl && sl->Sorted();
  if (sorted) sl->SetSorted(false);
  target->BeginUpdate();
  for (int32_t j = 0; j < lines.Count(); ++j) {
    if (j < target->Count())
      target->SetStrings(j, lines.Strings(j));
    else
      target->Add(lines.Strings(j));
  }
  while (target->Count() > lines.Count()) target->Delete(target->Count() - 1);
  target->EndUpdate();
  if (sorted) sl->SetSorted(true);
}

// ---------------------------------------------------------------------------
// Property access by name

TsiPropInfoList::TsiPropInfoList(TObject* AObject, TTypeKinds kinds) {
  // Null is an error here, not an empty list, so the callers test their component or object before
  // they build one.
  if (!AObject) throw Exception("NIL passed as AObject in TsiPropInfoList.Create!");
  list_ = GetPropList(AObject, kinds, true);
}

// The first match wins, compared without case. Null means either that the object has no such
// property or that its kind was outside the set given to the constructor.
PPropInfo TsiPropInfoList::Find(std::string_view name) const {
  for (PPropInfo p : list_)
    if (SameText(p->Name, name)) return p;
  return nullptr;
}

// Looks the name up among all kinds and tests the kind afterwards. className is compared with the
// declared type of the property, not with the class of the object it currently holds; an empty
// className accepts any type.
bool TsiCustomLang::HasProperty(TComponent* component, std::string_view name, TTypeKinds kinds,
                                std::string_view className) {
  if (!component) return false;
  PPropInfo p = TsiPropInfoList(component, siAllKinds).Find(name);
  if (!p || !kinds.Contains(p->Kind())) return false;
  return className.empty() || SameText(p->PropType->Name, className);
}

// Returns an empty string for a null component and for a missing property too, so the result
// cannot tell "absent" from "empty".
std::string TsiCustomLang::GetPropText(TComponent* component, std::string_view name) {
  if (!component) return {};
  PPropInfo p = TsiPropInfoList(component, siStringKinds).Find(name);
  return p ? GetStrProp(component, p) : std::string();
}

// A component without the property is skipped silently. Unlike WriteIfDifferent, this writes even
// when the text is empty or unchanged, so ApplyOwnerText tests for empty text before it calls.
void TsiCustomLang::SetPropText(TComponent* component, std::string_view name, const std::string& text) {
  if (!component) return;
  if (PPropInfo p = TsiPropInfoList(component, siStringKinds).Find(name)) SetStrProp(component, p, text);
}

std::string TsiCustomLang::GetFontName(TComponent* component) {
  if (!component) return {};
  PPropInfo p = TsiPropInfoList(component, siClassKinds).Find("Font");
  auto* font = p ? dynamic_cast<TFont*>(GetObjectProp(component, p)) : nullptr;
  return font ? font->Name() : std::string();
}

// Returns 0 when there is no font, which is also the value of ANSI_CHARSET in CharsetNames; a
// caller that must know the difference has to check for the property first.
uint8_t TsiCustomLang::GetFontCharset(TComponent* component) {
  if (!component) return 0;
  PPropInfo p = TsiPropInfoList(component, siClassKinds).Find("Font");
  auto* font = p ? dynamic_cast<TFont*>(GetObjectProp(component, p)) : nullptr;
  return font ? font->Charset() : 0;
}

std::string TsiCustomLang::FindLineText(TStrings* list, std::string_view identifier, int32_t language) {
  if (!list) return {};
  // Decides which of several lines with the same identifier counts. For CharSets and Fonts, and
  // for any list while storeAsUTF8_ is off, the scan runs to the end and the last match wins, even
  // if its field is empty.
  const bool firstWins = storeAsUTF8_ && list != CharSets() && list != Fonts();
  const std::string d = Delim();
  std::string found;
  for (int32_t i = 0; i < list->Count(); ++i) {
    const std::string& line = list->Strings(i);
    if (!SameText(BeforeFirst(line, d), identifier)) continue;
    found = FieldOfLine(line, language);
    if (firstWins) break;
  }
  return found;
}

// The owner is excluded by its class name in DoNotTranslate, whereas components are excluded by
// their component name.
bool TsiCustomLang::IsOwnerTranslated() { return Owner() && !ContainsName(DoNotTranslate(), OwnerClassName()); }

// True when the component is linked to an action and currently shows the same caption or hint as
// that action, so the action supplies the text and a line of its own is redundant. A component
// whose text differs from its action's keeps its line. Two empty texts count as equal.
bool TsiCustomLang::TakesTextFromAction(TComponent* component, TStringsType kind) {
  if (!component || (kind != stCaptions && kind != stHints)) return false;
  PPropInfo p = TsiPropInfoList(component, siClassKinds).Find("Action");
  auto* action = p ? dynamic_cast<TComponent*>(GetObjectProp(component, p)) : nullptr;
  if (!action) return false;
  const char* name = kind == stCaptions ? "Caption" : "Hint";
  return GetPropText(component, name) == GetPropText(action, name);
}

// ---------------------------------------------------------------------------
// Applying

std::string TsiCustomLang::ActiveText(const std::string& line, TStringsType kind) {
  // The fallbacks run in a fixed order, and each is tried only while the text is still empty:
  // active language, default language if enabled, column 1 through TestModeText, then plain column
  // 1 under ttGetDefault.
  std::string text = FieldOfLine(line, activeLanguage_);
  if (text.empty() && useDefaultLanguage_ && activeLanguage_ != defaultLanguage_)
    text = FieldOfLine(line, defaultLanguage_);
  // Font names, locale values and charset names are left out of this step because they are values
  // to be used as they stand, not text to be shown.
  if (text.empty() && activeLanguage_ > 1 && kind != stFonts && kind != stLocales && kind != stCharSets)
    text = TestModeText(FieldOfLine(line, 1));
  if (text.empty() && translateType_ == ttGetDefault) text = FieldOfLine(line, 1);
  return text;
}

void TsiCustomLang::ApplyOwnerText(TStringsType kind) {
  TStrings* list = List(kind);
  TComponent* owner = Owner();
  const char* prop = StringsTypeInfos[kind].PropertyName;
  try {
    if (!list || list->Count() == 0 || !IsOwnerTranslated()) return;
    // Entries here have the form class.property, for example "TMainForm.Caption".
    if (ContainsName(SmartExcludeProps(), OwnerClassName() + "." + prop)) return;
    if (!HasProperty(owner, prop, siStringKinds)) return;
    if (!SameText(BeforeFirst(list->Strings(0), Delim()), OwnerClassName())) return;
    const std::string text = ActiveText(list->Strings(0), kind);
    if (!text.empty()) SetPropText(owner, prop, text);
  } catch (const std::exception&) {
    // The owner's own texts never stop the rest of the form from changing.
  }
}

void TsiCustomLang::ApplyOwnerFont() {
  TStrings* fonts = Fonts();
  TComponent* owner = Owner();
  if (!fonts || fonts->Count() == 0 || !IsOwnerTranslated()) return;
  if (ContainsName(SmartExcludeProps(), OwnerClassName() + ".Font")) return;
  if (!HasProperty(owner, "Font", siClassKinds, "TFont")) return;
  const std::string& line = fonts->Strings(0);
  if (!SameText(BeforeFirst(line, Delim()), OwnerClassName())) return;
  auto* font = dynamic_cast<TFont*>(GetObjectProp(owner, "Font"));
  if (!font) return;
  std::string name = FieldOfLine(line, activeLanguage_);
  // Narrower than ActiveText: the default language is not consulted, and column 1 is used only
  // under ttGetDefault.
  if (name.empty() && translateType_ == ttGetDefault) name = FieldOfLine(line, 1);
  if (!name.empty()) font->SetName(name);
  // The owner's line compares charset names exactly, unlike component lines.
  const std::string cs = FindLineText(CharSets(), OwnerClassName(), activeLanguage_);
  // A name found in the table, such as "GREEK_CHARSET", sets its value, here 161. An empty or
  // unknown name leaves the charset as it was.
  for (const TsiCharsetName& e : CharsetNames)
    if (cs == e.Name) {
      font->SetCharset(e.Charset);
      break;
    }
}

// applyKind_ selects the work: -1 applies everything, another value one kind. It is set by the
// callers and is not reset here. The owner's caption, hint and font are applied in either case.
void TsiCustomLang::ApplyActiveLanguage() {
  if (temporary_ || !Owner()) return;
  UpdateCurrentCharset();
  // Extended translations run once per full pass, either here or after all the lists, depending on
  // translateExtendedFirst_. Whichever runs later overwrites a property that both name.
  if (translateExtendedFirst_ && applyKind_ == -1) ApplyExtendedTranslations();
  ApplyOwnerText(stCaptions);
  ApplyOwnerText(stHints);
  auto wanted = [this](int k) { return applyKind_ == -1 || applyKind_ == k; };
  for (TStringsType k : {stCaptions, stHints, stDisplayLabels})
    if (wanted(k)) ApplyKindList(List(k), k);
  // A change of CharSets alone also runs the Fonts lines, because component charsets are written
  // while those lines are applied.
  if ((wanted(stFonts) || applyKind_ == stCharSets) && HasProperty(Owner(), "Font", siClassKinds, "TFont"))
    ApplyKindList(Fonts(), stFonts);
  // A failure in the owner's font is swallowed so that the kinds below are still applied.
  try {
    ApplyOwnerFont();
  } catch (const std::exception&) {
  }
  if (wanted(stMultiLines)) ApplyKindList(MultiLines(), stMultiLines);
  if (wanted(stOtherStrings)) ApplyKindList(OtherStrings(), stOtherStrings);
  // Locale lines write to the shared FormatSettings instead of a component, so they need
  // changeLocales_ as well.
  if (changeLocales_ && wanted(stLocales)) ApplyKindList(Locales(), stLocales);
  if (wanted(stCollections)) ApplyKindList(Collections(), stCollections);
  if (!translateExtendedFirst_ && applyKind_ == -1) ApplyExtendedTranslations();
  // Raised last, so a handler sees the components with their new texts. It is raised for a
  // single-kind pass too.
  if (OnChangeLanguage) OnChangeLanguage(this);
}

// The position of the name in LocaleSettingNames is the case number below, so "Decimal Separator"
// leads to case 2; reordering one side means reordering the other. The text must not be empty,
// since the separators take text[0]; ApplyKindList checks that.
void TsiCustomLang::ApplyLocale(const std::string& name, const std::string& text) {
  size_t index = LocaleSettingNames.size();
  for (size_t i = 0; i < LocaleSettingNames.size(); ++i)
    if (name == LocaleSettingNames[i]) index = i;
  if (index == LocaleSettingNames.size()) return;
  TFormatSettings& fs = FormatSettings();
  // Fills the name arrays from comma text. Surplus names are dropped and missing ones leave the
  // old values, so "Jan,Feb" changes just the first two months.
  auto names = [&text](auto& target) {
    TStringList lines;
    lines.SetCommaText(text);
    for (int32_t i = 0; i < lines.Count() && size_t(i) < target.size(); ++i) target[size_t(i)] = lines.Strings(i);
  };
  switch (index) {
    case 0: fs.CurrencyString = text; break;
    case 1: fs.ThousandSeparator = text[0]; break;
    case 2: fs.DecimalSeparator = text[0]; break;
    case 3: fs.DateSeparator = text[0]; break;
    case 4: fs.ShortDateFormat = text; break;
    case 5: fs.LongDateFormat = text; break;
    case 6: fs.TimeSeparator = text[0]; break;
    case 7: fs.TimeAMString = text; break;
    case 8: fs.TimePMString = text; break;
    case 9: fs.ShortTimeFormat = text; break;
    case 10: fs.LongTimeFormat = text; break;
    case 11: names(fs.ShortMonthNames); break;
    case 12: names(fs.LongMonthNames); break;
    case 13: names(fs.ShortDayNames); break;
    // Only index 14 can arrive here, as an unknown name has already returned.
    default: names(fs.LongDayNames); break;
  }
}

void TsiCustomLang::ApplyKindList(TStrings* list, TStringsType kind) {
  if (!list || !Owner()) return;
  if (kind == stCollections) {
    ApplyCollectionsList(list);
    return;
  }
  // Cleaning comes before the count and before the choice of the first line, because it can empty
  // the list or remove the owner's line.
  CleanList(list, kind);
  if (list->Count() == 0) return;
  TComponent* owner = Owner();
  const std::string d = Delim();
  const std::string ownerClass = OwnerClassName();
  int32_t first = 0;
  if ((kind == stCaptions || kind == stHints || kind == stFonts) && owner->InheritsFrom(TForm::StaticClass()) &&
      IsOwnerTranslated() && list->Strings(0).find(ownerClass + d) != std::string::npos)
    first = 1;
  const int32_t count = list->Count();
  // Writing properties runs foreign setters, which may change the list. Lines added meanwhile are
  // left out, and a list that shrinks ends the loop in time.
  for (int32_t i = first; i < count && i < list->Count(); ++i) {
    const std::string line = list->Strings(i);
    try {
      std::string comp, prop, sub;
      // Here the identifier carries the property path. "Combo1.Properties.Items" gives component
      // Combo1, property Properties and sub Items, while "Memo1.Lines" leaves sub empty. The
      // delimiter is cut off before the path is split, so dots in the translated texts do not
      // count.
      if (kind == stMultiLines || kind == stOtherStrings) {
        comp = BeforeFirst(line, ".");
        const size_t dot = line.find('.');
        std::string path = dot == std::string::npos ? std::string() : BeforeFirst(line.substr(dot + 1), d);
        prop = BeforeFirst(path, ".");
        if (path.find('.') != std::string::npos) sub = path.substr(path.find('.') + 1);
      } else {
        comp = BeforeFirst(line, d);
        prop = StringsTypeInfos[kind].PropertyName;
      }
      if (ContainsName(DoNotTranslate(), comp)) continue;
      const std::string text = ActiveText(line, kind);
      // The identifier of a locale line is the name of a setting, so it is handled before any
      // component is looked up.
      if (kind == stLocales) {
        if (!text.empty()) ApplyLocale(comp, text);
        continue;
      }
      TComponent* target = owner->FindComponent(comp);
      // FindComponent searches the components the owner owns, not the owner itself, so the owner
      // is matched here by class name or by its Name.
      if (!target && (SameText(comp, ownerClass) || SameText(comp, owner->Name()))) target = owner;
      if (!target) continue;
      PPropInfo p = TsiPropInfoList(target, siAllKinds).Find(prop);
      if (!ReadWrite(p)) continue;

      if (kind == stFonts) {
        auto* font = dynamic_cast<TFont*>(GetObjectProp(target, p));
        if (!font) continue;
        auto* control = dynamic_cast<TControl*>(target);
        // In the VCL, changing a control's own font switches ParentFont off. Such a control is
        // left alone so that it goes on following its parent.
        const bool parentFont = control && HasProperty(target, "ParentFont", TTypeKinds{tkEnumeration}) &&
                                GetOrdProp(target, "ParentFont") != 0;
        uint8_t charset = 0;
        if (CharsetFromName(FindLineText(CharSets(), comp, activeLanguage_), charset) && !parentFont)
          font->SetCharset(charset);
        if (!text.empty() && !parentFont) {
          font->SetName(text);
          SetObjectProp(target, p, font);
        }
      } else if (kind == stMultiLines && !sub.empty()) {
        TObject* obj = GetObjectProp(target, p);
        PPropInfo sp = obj ? TsiPropInfoList(obj, siClassKinds).Find(sub) : nullptr;
        auto* lines = sp ? dynamic_cast<TStrings*>(GetObjectProp(obj, sp)) : nullptr;
        // MultiLines texts are stored as comma text, so the comparison uses the same form; equal
        // contents are not rewritten.
        if (lines && !text.empty() && text != lines->CommaText()) ReplaceByCommaText(lines, text);
      } else if (kind == stMultiLines) {
        TStrings* lines = nullptr;
        // A getter that throws leaves lines null, and the test below then skips this line.
        try {
          lines = dynamic_cast<TStrings*>(GetObjectProp(target, p));
        } catch (const std::exception&) {
        }
        if (!lines || text.empty() || text == lines->CommaText()) continue;
        auto* listBox = dynamic_cast<TCustomListBox*>(target);
        auto* combo = dynamic_cast<TCustomComboBox*>(target);
        auto* memo = dynamic_cast<TCustomMemo*>(target);
        // Replacing the items can lose the selection, so the index is read first and put back
        // after the new lines are in.
        const int32_t itemIndex = listBox ? listBox->ItemIndex() : combo ? combo->ItemIndex() : -1;
        // A memo with word wrap counts its lines as displayed, so overwriting by index would hit
        // pieces of wrapped lines. Wrapping is off during the replacement.
        const bool wrapped = memo && memo->WordWrap();
        if (wrapped) memo->SetWordWrap(false);
        ReplaceByCommaText(lines, text);
        if (listBox) listBox->SetItemIndex(itemIndex);
        if (combo) combo->SetItemIndex(itemIndex);
        if (wrapped) memo->SetWordWrap(true);
      } else {
        try {
          if (kind == stOtherStrings && !sub.empty()) {
            TObject* obj = GetObjectProp(target, p);
            PPropInfo sp = obj ? TsiPropInfoList(obj, siAllKinds).Find(sub) : nullptr;
            WriteIfDifferent(obj, sp, text);
          } else if (!text.empty() && tkStringKinds.Contains(p->Kind())) {
            const std::string current = GetStrProp(target, p);
            if (text == current) continue;
            // Only texts with ".." or ".\" are expanded and compared. A caption such as "More..."
            // passes this test as well and is written unless its expansion equals the current
            // value.
            const bool relative = text.find("..") != std::string::npos || text.find(".\\") != std::string::npos;
            // A relative path is left alone when it names the file the absolute value already names.
            if ((kind == stDisplayLabels || kind == stOtherStrings) && relative && ExpandFileName(text) == current)
              continue;
            SetStrProp(target, p, text);
          }
        } catch (const std::exception&) {
          // Texts of these kinds never stop the other lines from applying.
        }
      }
    } catch (const EListError&) {
      // A list index out of bounds leaves this line as it is.
    }
  }
}

// Resolves one Collections line and writes its text; false when the line is
// to be deleted.
bool TsiCustomLang::ApplyCollectionLine(const std::string& line) {
  // For "Grid1.Columns[2].Title" the dot is at 5 and the brackets at 13 and 15. That gives
  // component Grid1, property Columns, index 2 and, from position 17, the item path Title.
  const std::string d = Delim();
  const std::string ident = BeforeFirst(line, d);
  const std::string comp = BeforeFirst(ident, ".");
  const size_t dot = ident.find('.');
  const size_t open = ident.find('[');
  const size_t close = ident.find(']');
  // An identifier of another shape cannot be resolved, but its line is kept.
  if (dot == std::string::npos || open == std::string::npos || close == std::string::npos || open < dot) return true;
  std::string prop = ident.substr(dot + 1, open - dot - 1);
  std::string objectProp;
  // "Properties.Columns" splits into the object property that holds the collection and the
  // collection's own name.
  if (prop.find('.') != std::string::npos) {
    objectProp = BeforeFirst(prop, ".");
    prop = prop.substr(prop.find('.') + 1);
  }
  const std::string itemPath = close + 2 <= ident.size() ? ident.substr(close + 2) : std::string();
  // An index that is not a number becomes -1, which then fails like any other bad index, and
  // ApplyCollectionsList keeps the line.
  int32_t index = StrToIntDef(ident.substr(open + 1, close - open - 1), -1);
  if (ContainsName(DoNotTranslate(), comp)) return true;
  const std::string text = ActiveText(line, stCollections);

  TComponent* target = Owner()->FindComponent(comp);
  if (!target) return true;
  TObject* holder = target;
  if (!objectProp.empty()) {
    PPropInfo op = TsiPropInfoList(target, siAllKinds).Find(objectProp);
    if (!op) return false;
    holder = op->Kind() == tkClass ? GetObjectProp(target, op) : nullptr;
    if (!holder) return true;  // no "Properties" object at the moment: the next line goes on
  }
  // A collection directly on the component may be read-only, since it is changed through its
  // items; one reached through an object property must be readable and writable.
  PPropInfo cp = TsiPropInfoList(holder, siAllKinds).Find(prop);
  if (!cp || (!objectProp.empty() && !ReadWrite(cp))) return false;
  auto* collection = cp->Kind() == tkClass ? dynamic_cast<TCollection*>(GetObjectProp(holder, cp)) : nullptr;
  if (!collection) return false;
  TCollectionItem* item = collection->Items(index);  // a bad index raises EListError

  // Splits at the first dot only. "Title.Caption" works, while the rest of "Title.Font.Name" is
  // looked up as one name, is not found, and the line is reported for deletion.
  if (itemPath.find('.') != std::string::npos) {
    PPropInfo ip = TsiPropInfoList(item, siAllKinds).Find(BeforeFirst(itemPath, "."));
    if (!ReadWrite(ip) || ip->Kind() != tkClass) return false;
    TObject* obj = GetObjectProp(item, ip);
    if (!obj) return false;
    PPropInfo sp = TsiPropInfoList(obj, siAllKinds).Find(itemPath.substr(itemPath.find('.') + 1));
    if (!ReadWrite(sp)) return false;
    // The result is ignored on purpose of keeping the line: an empty or equal text is no reason to
    // delete it.
    WriteIfDifferent(obj, sp, text);
    return true;
  }
  PPropInfo ip = TsiPropInfoList(item, siAllKinds).Find(itemPath);
  if (!ip) return false;
  // An object property is filled only if it is a string list. An object of another class is left
  // as it is and its line stays.
  if (ip->Kind() == tkClass) {
    TObject* obj = GetObjectProp(item, ip);
    if (!obj) return false;
    if (auto* lines = dynamic_cast<TStrings*>(obj); lines && !text.empty() && text != FullText(*lines))
      ReplaceByLineBreaks(lines, text);
    return true;
  }
  if (!ReadWrite(ip)) return false;
  WriteIfDifferent(item, ip, text);
  return true;
}

void TsiCustomLang::ApplyCollectionsList(TStrings* list) {
  CleanList(list, stCollections);
  // The index moves on only when the line is kept, because a deletion brings the next line to the
  // same position.
  for (int32_t i = 0; i < list->Count();) {
    bool keep = true;
    // EListError leaves keep at true, so a line whose item does not exist now survives. Lines
    // deleted here do not go to LostLines, unlike those CleanList loses.
    try {
      keep = ApplyCollectionLine(list->Strings(i));
    } catch (const EListError&) {
    }
    if (keep)
      ++i;
    else
      list->Delete(i);
  }
}

// ---------------------------------------------------------------------------
// Clean-up

void TsiCustomLang::CleanList(TStrings* list, TStringsType kind) {
  // The identifiers of dialog captions, strings and locales do not name components, so checking
  // them against the owner would empty these lists.
  if (!list || !Owner() || kind == stDlgsCaptions || kind == stStrings || kind == stLocales) return;
  TComponent* owner = Owner();
  const std::string d = Delim();
  const std::string ownerClass = OwnerClassName();
  // The line is copied to LostLines before it is deleted, so its translations can still be found
  // there.
  auto lose = [this, list](int32_t i) {
    LostLines()->Add(list->Strings(i));
    list->Delete(i);
  };

  if (kind == stCollections) {
    for (int32_t i = 0; i < list->Count();) {
      const std::string ident = BeforeFirst(list->Strings(i), d);
      TComponent* comp = owner->FindComponent(BeforeFirst(ident, "."));
      if (!comp) {
        lose(i);
        continue;
      }
      bool outside = false;
      const size_t dot = ident.find('.'), open = ident.find('['), close = ident.find(']');
      if (dot != std::string::npos && open != std::string::npos && close != std::string::npos && open > dot) {
        std::string prop = ident.substr(dot + 1, open - dot - 1);
        TObject* holder = comp;
        if (prop.find('.') != std::string::npos) {
          PPropInfo op = TsiPropInfoList(comp, siClassKinds).Find(BeforeFirst(prop, "."));
          holder = op ? GetObjectProp(comp, op) : nullptr;
          prop = prop.substr(prop.find('.') + 1);
        }
        PPropInfo cp = holder ? TsiPropInfoList(holder, siClassKinds).Find(prop) : nullptr;
        auto* collection = cp ? dynamic_cast<TCollection*>(GetObjectProp(holder, cp)) : nullptr;
        const int32_t index = StrToIntDef(ident.substr(open + 1, close - open - 1), -1);
        // Lost only if the collection was actually found and the index lies past its end: [3] is
        // lost with three items. An unresolved collection, or an index that read as -1, keeps the
        // line.
        outside = collection && index >= collection->Count();
      }
      if (outside)
        lose(i);
      else
        ++i;
    }
  } else {
    int32_t i = 0;
    if (list->Count() > 0 && (kind == stCaptions || kind == stHints || kind == stFonts || kind == stCharSets)) {
      const bool has = kind == stCaptions   ? HasProperty(owner, "Caption", siStringKinds)
                       : kind == stHints    ? HasProperty(owner, "Hint", siStringKinds)
                                            : HasProperty(owner, "Font", siClassKinds, "TFont");
      // Only the owner's own line is kept: a form without a hint has none, and
      // its first line is then a component's, checked like the others. Files of
      // the older key form name the owner's line by the form's name.
      const std::string first = BeforeFirst(list->Strings(0), d);
      // The class name is compared without case, the older form name exactly. The test for an
      // empty Name stops an unnamed owner from claiming a line with an empty identifier.
      const bool ownersLine = SameText(first, ownerClass) || (!owner->Name().empty() && first == owner->Name());
      if (has && ownersLine) {
        if (TakesTextFromAction(owner, kind))
          list->Delete(0);
        else
          i = 1;
      }
    }
    while (i < list->Count()) {
      const std::string line = list->Strings(i);
      TComponent* comp = nullptr;
      bool known;
      // These two kinds may name the owner on any line, so its class name is accepted. In the
      // other kinds an owner line past position 0 is lost.
      if (kind == stMultiLines || kind == stOtherStrings) {
        const std::string part = BeforeFirst(line, ".");
        comp = owner->FindComponent(part);
        known = comp || SameText(part, ownerClass);
      } else {
        comp = owner->FindComponent(BeforeFirst(line, d));
        known = comp != nullptr;
      }
      if (!known) {
        lose(i);
      } else if (comp && TakesTextFromAction(comp, kind)) {
        // Not recorded in LostLines, because the text still comes from the action.
        list->Delete(i);
      } else {
        ++i;
      }
    }
  }

  if (autoSkipEmpties_) {
    // Runs backwards so that a deletion does not shift the lines still to be visited.
    for (int32_t i = list->Count() - 1; i >= 0; --i) {
      const std::string& line = list->Strings(i);
      std::string stripped;
      if (kind == stCollections) {
        stripped = Trim(line);
      } else {
        const size_t b = line.find_first_not_of(d);
        stripped = b == std::string::npos ? std::string() : line.substr(b, line.find_last_not_of(d) - b + 1);
      }
      // A line without texts is its identifier plus numOfLanguages_ + 1 delimiters. With two
      // languages and "|" as delimiter, "Edit1|||" has 8 characters and strips to 5, and 8 - 3 >=
      // 5 deletes it. "Edit1|OK||" has 10 and strips to 8, so 7 >= 8 fails and it stays.
      if (int64_t(line.size()) - (numOfLanguages_ + 1) >= int64_t(stripped.size())) list->Delete(i);
    }
  }
}
