// TsiCustomLang: creation, the property setters, Loaded, Notification and the
// destructor. The TranslationData format lives in sitransdata.cpp.
#include "i18n/siComp.h"

#include <algorithm>

#include "i18n/siStrColl.h"
#include "platform/classes/resstrings.h"
#include "platform/classes/typinfo.h"
#include "platform/rtl/sysutils.h"
#include "platform/rtl/text.h"
#include "platform/vcl/controls.h"
#include "platform/vcl/forms.h"

// Indexed by TStringsType, so the rows must follow the order of that enumeration. GetKindList
// finds the published list through ListProperty, and the apply methods take the target property
// from PropertyName. For kinds such as MultiLines, PropertyName is not used as a target, because
// each line carries its own path.
const std::array<TStringsTypeInfo, kStringsTypeCount> StringsTypeInfos = {{
    {"stCaptions", "Captions", "Caption", "Captions"},
    {"stHints", "Hints", "Hint", "Hints"},
    {"stDisplayLabels", "DisplayLabels", "DisplayLabel", "DisplayLabels"},
    {"stFonts", "Fonts", "Font", "Fonts"},
    {"stMultiLines", "MultiLines", "TStrings", "Multilines"},
    {"stDlgsCaptions", "DlgsCaptions", "Dialog", "Dialogs"},
    {"stStrings", "Strings", "Strings", "Strings"},
    {"stOtherStrings", "OtherStrings", "Other", "Other"},
    {"stLocales", "Locales", "Locales", "Locales"},
    {"stCollections", "Collections", "Collections", "Collections"},
    {"stCharSets", "CharSets", "CharSet", "CharSets"},
    {"stListView_TreeView_Items", "ListView_TreeView_Items", "ListView_TreeView_Items", "ListView_TreeView_Items"},
}};

// Pairs the charset names written in the CharSets lines with the numeric values a TFont takes.
const std::array<TsiCharsetName, 19> CharsetNames = {{
    {"ANSI_CHARSET", 0},        {"DEFAULT_CHARSET", 1},    {"SYMBOL_CHARSET", 2},     {"MAC_CHARSET", 77},
    {"SHIFTJIS_CHARSET", 128},  {"HANGEUL_CHARSET", 129},  {"JOHAB_CHARSET", 130},    {"GB2312_CHARSET", 134},
    {"CHINESEBIG5_CHARSET", 136}, {"GREEK_CHARSET", 161},  {"TURKISH_CHARSET", 162},  {"VIETNAMESE_CHARSET", 163},
    {"HEBREW_CHARSET", 177},    {"ARABIC_CHARSET", 178},   {"BALTIC_CHARSET", 186},   {"RUSSIAN_CHARSET", 204},
    {"THAI_CHARSET", 222},      {"EASTEUROPE_CHARSET", 238}, {"OEM_CHARSET", 255},
}};

// Ignores case. On false, charset keeps the value the caller gave it.
bool CharsetFromName(std::string_view name, uint8_t& charset) {
  for (const TsiCharsetName& e : CharsetNames)
    if (SameText(e.Name, name)) {
      charset = e.Charset;
      return true;
    }
  return false;
}

// The order is shared with the switch in ApplyLocale and with the values in CaptureDefaultLocales.
// The names serve as identifiers of the Locales lines and are compared exactly, so renaming one
// cuts off stored lines.
const std::array<const char*, 15> LocaleSettingNames = {
    "Currency String",   "Thousand Separator", "Decimal Separator", "Date Separator",    "Short Date Format",
    "Long Date Format",  "Time Separator",     "Time AM String",    "Time PM String",    "Short Time Format",
    "Long Time Format",  "Short Month Names",  "Long Month Names",  "Short Day Names",   "Long Day Names"};

// The first kStdDlgCount entries pair by index with MsgDlgResourceStrings, and
// UpdateDialogCaptions appends by index, so the order must hold. The entries also give the line
// keys through DialogCaptionKey.
const std::array<const char*, kAllDlgCount> DialogCaptionEntries = {
    "Warning", "Error", "Information", "Confirm", "&Yes", "&No", "OK", "Cancel", "&Abort", "&Retry", "&Ignore",
    "&All", "N&o To All", "Y&es To All", "&Help",
    // the labels of the common dialogs
    "&Open", "Look &in:", "File &name:", "Files of &type:", "&Read-only", "&Save", "&Drives:", "Save &in:",
    "Save as &type:", "&Basic colors:", "&Custom colors:", "&Define Custom Colors >>", "Color", "|S&olid", "Hu&e:",
    "&Sat:", "&Lum:", "&Red:", "&Green:", "Bl&ue:", "&Add to Custom Colors", "&Font:", "Font st&yle:", "Si&ze:",
    "&Color:", "&Apply", "Effects", "Stri&keout", "&Underline", "Sample", "Sc&ript:", "Printer", "&Name:",
    "&Properties", "Status:", "Type:", "Where:", "Comment:", "Paper", "&Source:", "Orientation", "P&ortrait",
    "L&andscape", "Print to f&ile", "Print", "Pa&ges", "&Selection", "&from:", "&to:", "Copies",
    "Number of &copies:", "C&ollate", "Fi&nd what:", "Match &whole words only", "Match &case", "Direction", "&Up",
    "&Down", "&Find Next", "&Replace", "Replace &All", "Re&place with:", "Picture:", "Preview", "New Folder",
    "Folder:", "(None)", "Close", "Network", "Print Setup", "Find"};

// The opening parenthesis belongs to each name, so a search for "GetText(" does not match
// "GetTextOrDefault(".
const std::array<const char*, 6> TextAccessOperationNames = {"GetText(",  "GetTextOrDefault(",  "GetTextC(",
                                                             "GetTextOrDefaultC(", "GetTextW(", "GetTextOrDefaultW("};

// Drops the accelerator marks, so "N&o To All" has the key "No To All" and the key does not depend
// on which letter is marked.
std::string DialogCaptionKey(std::string_view entry) {
  std::string key;
  for (char c : entry)
    if (c != '&') key += c;
  return key;
}

namespace {

// Starting contents of ExcludedProperties. The setter assigns a whole new list, so these names
// stay only if the assigned list contains them.
constexpr const char* kExcludedDefaults[] = {
    "Category",  "SecondaryShortCuts", "HelpKeyword", "InitialDir",          "HelpKeyword",
    "ActivePage", "ImeName",           "DefaultExt",  "FileName",            "FieldName",
    "PickList",  "DisplayFormat",      "EditMask",    "KeyList",             "LookupDisplayFields",
    "DropDownSpecRow", "TableName",    "DatabaseName", "IndexName",          "MasterFields"};

// Runs before the inherited constructor inserts the new component into AOwner.
TComponent* CheckSingleLanguageComponent(TComponent* AOwner) {
  // Throwing here, before the base constructor has run, leaves the owner's component list
  // unchanged. A null owner has nothing to check.
  if (AOwner)
    for (int32_t i = 0; i < AOwner->ComponentCount(); ++i)
      if (AOwner->Components(i)->Is<TsiCustomLang>())
        throw Exception("Only one TsiCustomLang component per Form/DataModule allowed!");
  return AOwner;
}

// Produces the comma text that ApplyLocale later splits into month and day names.
std::string JoinNames(const auto& names) {
  std::string s;
  for (size_t i = 0; i < names.size(); ++i) {
    if (i) s += ',';
    s += names[i];
  }
  return s;
}

// Counts matches that do not overlap. An empty part returns 0 at once, since the search would
// otherwise not move forward.
size_t CountOf(std::string_view s, std::string_view part) {
  if (part.empty()) return 0;
  size_t n = 0;
  for (size_t p = s.find(part); p != std::string_view::npos; p = s.find(part, p + part.size())) ++n;
  return n;
}

// A null source or the list itself leaves the destination unchanged, so a property can be assigned
// its own value without losing its lines.
void CopyLines(TStrings* dest, TStrings* source) {
  if (!source || dest == source) return;
  dest->Assign(source);
}

}  // namespace

// ---------------------------------------------------------------------------
// Extended translation items (the data they hold; the rest is their own layer's)

void TsiExtendedItem::Assign(TPersistent* source) {
  // Copies the stored data but not the related component, which depends on the owner form. A
  // source of another class goes to the inherited Assign.
  if (auto* other = dynamic_cast<TsiExtendedItem*>(source)) {
    identifier_ = other->identifier_;
    values_ = other->values_;
    propertyType_ = other->propertyType_;
    return;
  }
  TCollectionItem::Assign(source);
}

TsiExtendedItems::TsiExtendedItems(TsiCustomLang* owner)
    : TOwnedCollection(owner, CollectionItemClassOf<TsiExtendedItem>()) {}

// ---------------------------------------------------------------------------
// Creation and destruction

TsiCustomLang::TsiCustomLang(TComponent* AOwner) : TComponent(CheckSingleLanguageComponent(AOwner)) {
  // The slot of stListView_TreeView_Items stays null, which is why loops over lists_ test each
  // pointer.
  for (int k = 0; k < kStringsTypeCount; ++k)
    if (k != stListView_TreeView_Items) lists_[k] = std::make_unique<TStringList>();
  doNotTranslate_ = std::make_unique<TStringList>();
  langNames_ = std::make_unique<TStringList>();
  // A new component has one language, and language_ must be a name in this list, as SetLanguage
  // requires.
  langNames_->Add("Language N1");
  language_ = "Language N1";

  for (int i = 0; i < kStdDlgCount; ++i) List(stDlgsCaptions)->Add(DialogCaptionLine(i));
  // Keeps the format settings as they are at creation, before this component applies any locale
  // line. They later fill the first column of new Locales lines.
  CaptureDefaultLocales();

  excludedProperties_ = std::make_unique<TStringList>();
  for (const char* p : kExcludedDefaults) excludedProperties_->Add(p);
  stringsTypes_ = std::make_unique<TStringList>();
  stringsTypes_->Add("TIB_STRINGLIST");
  stringsTypes_->Add("TSTRINGLIST");
  smartExcludeProps_ = std::make_unique<TStringList>();
  scratch_ = std::make_unique<TStringList>();
  extended_ = std::make_unique<TsiExtendedItems>(this);
  extended_->SetPropName("ExtendedTranslations");
  stringsById_ = std::make_unique<TsiStringsCollection>(this);
  resourceStrings_ = std::make_unique<TsiStringsCollection>(this);
  lists_[stStrings]->OnChange = [this](TObject*) { StringsChanged(); };

  if (AOwner) {
    // The declared type must be TFont by name; an owner without the property, or with a Font of
    // another class, counts as lacking one.
    PPropInfo font = GetPropInfo(AOwner, "Font", TTypeKinds{tkClass});
    ownerLacksFont_ = !(font && font->PropType->ClassType && std::string_view(font->PropType->ClassType->Name) == "TFont");
  }
}

TsiCustomLang::~TsiCustomLang() {
  // The handler captures this, so it is removed first; no change of the list can then call into an
  // object being destroyed.
  lists_[stStrings]->OnChange = nullptr;
  ReleaseResourceStringRole();
  // Unregistering needs dispatcher_, so it comes before the reference is cleared.
  UnregisterFromDispatcher();
  SetComponentReference(dispatcher_, static_cast<TsiLangDispatcher*>(nullptr));
  SetComponentReference(charsetSource_, static_cast<TsiCustomLang*>(nullptr));
}

// The values stand in the order of LocaleSettingNames, because callers pair the two by index.
// Separators are single characters and become strings of length one.
void TsiCustomLang::CaptureDefaultLocales() {
  const TFormatSettings& fs = FormatSettings();
  defaultLocales_ = {fs.CurrencyString,
                     std::string(1, fs.ThousandSeparator),
                     std::string(1, fs.DecimalSeparator),
                     std::string(1, fs.DateSeparator),
                     fs.ShortDateFormat,
                     fs.LongDateFormat,
                     std::string(1, fs.TimeSeparator),
                     fs.TimeAMString,
                     fs.TimePMString,
                     fs.ShortTimeFormat,
                     fs.LongTimeFormat,
                     JoinNames(fs.ShortMonthNames),
                     JoinNames(fs.LongMonthNames),
                     JoinNames(fs.ShortDayNames),
                     JoinNames(fs.LongDayNames)};
}

// The delimiter is kept as a code point, and one above 127 takes two bytes in UTF-8. Code that
// steps over it must therefore use the size of this string, not 1.
std::string TsiCustomLang::Delim() const { return CodePointToUtf8(langDelim_); }

// Builds a line with one language column: key, delimiter, text, delimiter. Standard buttons take
// their text from the resource strings, the other labels from the table with their accelerators.
std::string TsiCustomLang::DialogCaptionLine(int index) const {
  const std::string text =
      index < kStdDlgCount ? LoadResString(MsgDlgResourceStrings[index]) : DialogCaptionEntries[size_t(index)];
  const std::string d = Delim();
  return DialogCaptionKey(DialogCaptionEntries[size_t(index)]) + d + text + d;
}

// ---------------------------------------------------------------------------
// Setters

void TsiCustomLang::SetKindLines(TStringsType kind, TStrings* value) {
  TStrings* list = List(kind);
  if (!list || !value || value == list) return;
  list->Assign(value);
  // Limits the pass to the list just assigned. The value remains until the next kind is assigned
  // or SetActiveLanguage sets it to -1.
  applyKind_ = kind;
  ApplyActiveLanguage();
}

// Copies without applying, since dialog captions have no target component on the form.
void TsiCustomLang::SetDlgsCaptions(TStrings* v) { CopyLines(List(stDlgsCaptions), v); }

void TsiCustomLang::SetNumOfLanguages(int32_t value) {
  if (value == numOfLanguages_) return;
  if (value < 1)
    throw ELanguageError(IntToStr(value) + " - is not a valid property value !\rValue must be more than ZERO !");
  // Fewer languages means that the surplus columns are removed from all lists for good; raising
  // the number again brings back empty columns.
  if (value < numOfLanguages_)
    for (const auto& list : lists_)
      if (list) CutLinesAfterColumn(list.get(), value);
  // Must be set before PadFixedLists, which pads to this number. The language names are then added
  // or dropped to match it.
  numOfLanguages_ = value;
  if (Designing() && !Loading()) PadFixedLists();
  while (langNames_->Count() < value) langNames_->Add("Language N" + IntToStr(langNames_->Count() + 1));
  while (langNames_->Count() > value) langNames_->Delete(langNames_->Count() - 1);
  if (!Designing() && !Loading()) {
    PadFixedLists();
    RebuildStringsCollections();
  }
}

// With columns = 1 and "|" as delimiter, "Id|A|B|" is followed past its second delimiter to
// position 5 and cut to "Id|A|".
void TsiCustomLang::CutLinesAfterColumn(TStrings* list, int32_t columns) {
  const std::string d = Delim();
  for (int32_t i = 0; i < list->Count(); ++i) {
    const std::string line = list->Strings(i);
    size_t pos = 0;
    int32_t seen = 0;
    // The delimiter that ends language column `columns` is the (columns + 1)-th.
    while (seen <= columns) {
      pos = line.find(d, pos);
      if (pos == std::string::npos) break;
      pos += d.size();
      ++seen;
    }
    // Lines that have fewer delimiters, or that end exactly at this one, are left untouched.
    if (seen == columns + 1 && pos < line.size()) list->SetStrings(i, line.substr(0, pos));
  }
}

// Brings each line up to numOfLanguages_ + 1 delimiters. With three languages, "Yes|Yes|" has two
// and receives 3 - 2 + 1 = 2 more; a line that already has four or more is skipped.
void TsiCustomLang::PadLines(TStrings* list) {
  const std::string d = Delim();
  list->BeginUpdate();
  for (int32_t i = 0; i < list->Count(); ++i) {
    const std::string line = list->Strings(i);
    const auto have = int32_t(CountOf(line, d));
    if (numOfLanguages_ < have) continue;
    std::string padded = line;
    for (int32_t k = 0; k < numOfLanguages_ - have + 1; ++k) padded += d;
    list->SetStrings(i, padded);
  }
  list->EndUpdate();
}

// Pads the three kinds whose identifiers are not components, the same ones CleanList leaves alone.
void TsiCustomLang::PadFixedLists() {
  PadLines(List(stStrings));
  PadLines(List(stDlgsCaptions));
  PadLines(List(stLocales));
}

void TsiCustomLang::CheckLanguageIndex(int32_t value) const {
  if (value >= 1 && value <= numOfLanguages_) return;
  const std::string range =
      " - is not a valid property value!\rValue must be within [1.." + IntToStr(numOfLanguages_) + "]!";
  // With an owner, the message starts with its class name, so the form concerned can be
  // recognised.
  if (Owner()) throw ELanguageError(Owner()->ClassName() + ": " + IntToStr(value) + range);
  throw ELanguageError(IntToStr(value) + range);
}

namespace {

// Shows a cursor for the time of a language change when the screen shows the
// default one, and puts the default back however the change ends.
class TChangingCursor {
public:
  // A cursor of -1 means none is wanted. shown_ is set only if this object changed the cursor, so
  // the destructor does not override one that somebody else had set.
  TChangingCursor(int16_t cursor, bool designing) {
    if (cursor != -1 && !designing && Screen && Screen->Cursor() == crDefault) {
      shown_ = true;
      Screen->SetCursor(cursor);
    }
  }
  ~TChangingCursor() {
    if (shown_ && Screen) Screen->SetCursor(crDefault);
  }
  TChangingCursor(const TChangingCursor&) = delete;
  TChangingCursor& operator=(const TChangingCursor&) = delete;

private:
  bool shown_ = false;
};

}  // namespace

// The order matters: check the range, request a full pass, scan in the designer, ask the event,
// and only then change the language, its name and the components. Setting the current value again
// does nothing.
void TsiCustomLang::SetActiveLanguage(int32_t value) {
  if (value == activeLanguage_) return;
  // While loading, an index out of range is dropped silently. Otherwise CheckLanguageIndex throws,
  // so the code below sees only valid values.
  if (value < 1 || value > numOfLanguages_) {
    if (Loading()) return;
    CheckLanguageIndex(value);
  }
  applyKind_ = -1;
  TChangingCursor cursor(changingCursor_, Designing());
  // Runs while activeLanguage_ still holds the outgoing language, before the new texts replace
  // what the components show.
  if (Designing() && (dispatcher_ || !Loading())) ScanComponentTexts();
  // The handler can refuse the change; the method then returns with the old language still active.
  // The event is not raised while loading or during a dispatch.
  if (!Loading() && !inDispatch_ && OnLanguageChanging) {
    bool allow = true;
    OnLanguageChanging(this, value, allow);
    if (!allow) return;
  }
  activeLanguage_ = value;
  if (!Loading()) {
    // Languages count from 1 and the names from 0. The test covers a name list shorter than the
    // number of languages.
    if (langNames_->Count() >= value) language_ = langNames_->Strings(value - 1);
    PublishResourceSnapshot();
    ApplyActiveLanguage();
  }
}

// Turning this on fills an empty list with the settings captured at creation, for example "Decimal
// Separator", delimiter, ".", delimiter. Existing lines are kept, and turning it off does not
// remove them.
void TsiCustomLang::SetChangeLocales(bool value) {
  if (value == changeLocales_) return;
  changeLocales_ = value;
  TStrings* locales = List(stLocales);
  if (value && locales->Count() == 0) {
    const std::string d = Delim();
    for (size_t i = 0; i < LocaleSettingNames.size(); ++i)
      locales->Add(LocaleSettingNames[i] + d + defaultLocales_[i] + d);
  }
}

void TsiCustomLang::SetLangDispatcher(TsiLangDispatcher* value) {
  // Leaves the old dispatcher while dispatcher_ still points to it.
  if (dispatcher_ && dispatcher_ != value) UnregisterFromDispatcher();
  SetComponentReference(dispatcher_, value);
  if (!value) return;
  // During loading, only the dispatcher's settings are copied; registration follows in Loaded.
  if (Loading()) {
    SetNumOfLanguages(value->NumOfLanguages());
    defaultLanguage_ = value->DefaultLanguage();
    useDefaultLanguage_ = value->UseDefaultLanguage();
  } else if (RegularInstance() && Owner()) {
    RegisterWithDispatcher();
  }
}

// Lines already held are converted to the new delimiter. While loading, only the value is stored,
// and Loaded deals with lines that still use tabs.
void TsiCustomLang::SetLangDelim(uint8_t value) {
  if (value == langDelim_) return;
  if (!Loading()) ReplaceDelimiter(CodePointToUtf8(langDelim_), CodePointToUtf8(value));
  langDelim_ = value;
}

void TsiCustomLang::ReplaceDelimiter(std::string_view from, std::string_view to) {
  for (const auto& list : lists_) {
    if (!list) continue;
    list->BeginUpdate();
    for (int32_t i = 0; i < list->Count(); ++i) {
      const std::string line = list->Strings(i);
      if (line.find(from) != std::string::npos) list->SetStrings(i, StringReplace(line, from, to, rfReplaceAll));
    }
    list->EndUpdate();
  }
  // The extended values use the same delimiter, so they have to change together with the lists.
  ReplaceInExtendedValues(from, to);
}

void TsiCustomLang::SetDoNotTranslate(TStrings* v) {
  CopyLines(doNotTranslate_.get(), v);
  if (!Loading()) ApplyDoNotTranslate();
}

// The exclusions take effect before the form's texts are collected. While loading, the list is
// only stored, and Loaded applies it.
void TsiCustomLang::SetExcludedProperties(TStrings* v) {
  CopyLines(excludedProperties_.get(), v);
  if (!Loading()) {
    ApplyExcludedProperties();
    CollectFormTexts();
  }
}

void TsiCustomLang::SetStringsTypes(TStrings* v) {
  CopyLines(stringsTypes_.get(), v);
  if (!Loading()) CollectFormTexts();
}

void TsiCustomLang::SetSmartExcludeProps(TStrings* v) {
  CopyLines(smartExcludeProps_.get(), v);
  if (!Loading()) CollectFormTexts();
}

// The number of languages follows the names directly; unlike SetNumOfLanguages, this does not cut
// or pad the columns of the lists.
void TsiCustomLang::SetLangNames(TStrings* v) {
  if (!v || v == langNames_.get()) return;
  langNames_->Assign(v);
  if (activeLanguage_ >= 1 && activeLanguage_ <= langNames_->Count())
    language_ = langNames_->Strings(activeLanguage_ - 1);
  // A component has at least one language, as the dispatcher's names setter keeps it.
  numOfLanguages_ = std::max(1, langNames_->Count());
}

void TsiCustomLang::SetLanguage(const std::string& value) {
  if (value == language_) return;
  int32_t index = langNames_->IndexOf(value);
  if (index < 0) {
    // An unknown name is an error at run time, but while loading it is added to the names instead.
    if (!Loading()) throw ELanguageError("Language name shall be included in LangNames property!");
    index = langNames_->Add(value);
  }
  language_ = value;
  // Converts the position in the names, counted from 0, into a language index, counted from 1.
  if (!Loading() && RegularInstance()) SetActiveLanguage(index + 1);
}

void TsiCustomLang::SetOptions(TsiLangOptions value) {
  options_ = value;
  if (value.Contains(loUseExtCommonStrings) && Designing()) {
    List(stDlgsCaptions)->Clear();
    List(stLocales)->Clear();
  }
}

void TsiCustomLang::SetNeedAllDlgs(bool value) {
  needAllDlgs_ = value;
  if (!Loading()) UpdateDialogCaptions();
}

// A value out of range is ignored, where SetActiveLanguage would throw.
void TsiCustomLang::SetDefaultLanguage(int32_t v) {
  if (v >= 1 && v <= numOfLanguages_) defaultLanguage_ = v;
}

void TsiCustomLang::SetExtendedTranslations(TsiExtendedItems* v) {
  if (v && v != extended_.get()) extended_->Assign(v);
}

void TsiCustomLang::SetCharsetSource(TsiCustomLang* source) { SetComponentReference(charsetSource_, source); }

// Created on first use, so the result is not null. The component owns the list; callers must not
// free it.
TStringList* TsiCustomLang::LostLines() {
  if (!lostLines_) lostLines_ = std::make_unique<TStringList>();
  return lostLines_.get();
}

// ---------------------------------------------------------------------------
// The standard dialog lines and the legacy tab delimiter

void TsiCustomLang::UpdateDialogCaptions() {
  TStrings* dlgs = List(stDlgsCaptions);
  // New lines continue at the index equal to the present count, which assumes that the existing
  // lines follow the order of the table.
  if (needAllDlgs_ && dlgs->Count() < kAllDlgCount) {
    for (int i = dlgs->Count(); i < kAllDlgCount; ++i) dlgs->Add(DialogCaptionLine(i));
  } else if (!needAllDlgs_ && dlgs->Count() == kAllDlgCount) {
    const std::string d = Delim();
    // Keeps the lines whose key belongs to a standard entry, with their translations. Going
    // backwards keeps the remaining indexes valid.
    for (int32_t i = dlgs->Count() - 1; i >= 0; --i) {
      const std::string line = dlgs->Strings(i);
      const std::string key = line.substr(0, line.find(d));
      bool standard = false;
      for (int k = 0; k < kStdDlgCount && !standard; ++k)
        standard = SameText(key, DialogCaptionKey(DialogCaptionEntries[size_t(k)]));
      if (!standard) dlgs->Delete(i);
    }
  }
}

// Judges by the first line of a few lists. In dialog captions and locales one tab is enough; in
// captions and hints a tab may be part of a text, so the full number of tabs for a complete line
// is required.
bool TsiCustomLang::HasTabDelimitedData() {
  auto first = [this](TStringsType kind) { return List(kind)->Count() ? List(kind)->Strings(0) : std::string(); };
  if (first(stDlgsCaptions).find('\t') != std::string::npos || first(stLocales).find('\t') != std::string::npos)
    return true;
  const size_t wanted = size_t(numOfLanguages_) + 1;
  for (TStringsType kind : {stCaptions, stLocales, stHints})
    if (CountOf(first(kind), "\t") == wanted) return true;
  return false;
}

// ---------------------------------------------------------------------------
// Kinds, lifecycle and notifications

TStrings* TsiCustomLang::GetKindList(TStringsType kind) {
  // Guards the table index. The list is then found through the published property, so a class that
  // does not publish it yields null.
  if (kind >= kStringsTypeCount) return nullptr;
  PPropInfo prop = GetPropInfo(ClassType(), StringsTypeInfos[kind].ListProperty, TTypeKinds{tkClass});
  if (!prop) return nullptr;
  return dynamic_cast<TStrings*>(GetObjectProp(this, prop));
}

bool TsiCustomLang::IsStringsType(const std::string& className) { return stringsTypes_->IndexOf(className) >= 0; }

std::string TsiCustomLang::OwnerClassName() const { return Owner() ? Owner()->ClassName() : std::string(); }

void TsiCustomLang::Loaded() {
  TComponent::Loaded();
  if (!RegularInstance() || !Owner()) return;
  UpdateDialogCaptions();
  // Comes after UpdateDialogCaptions, which would otherwise fill the cleared dialog list again.
  if (options_.Contains(loUseExtCommonStrings)) {
    List(stDlgsCaptions)->Clear();
    List(stLocales)->Clear();
  }
  // A tab is no longer kept as delimiter: it is replaced by character 1, both in the setting and
  // in the stored lines.
  if (langDelim_ == 9) {
    langDelim_ = 1;
    ReplaceDelimiter("\t", "\x01");
  }
  if (HasTabDelimitedData()) {
    // Both delimiters are first merged into tabs and then turned into the current one, so a line
    // that mixes them ends up with a single delimiter.
    ReplaceDelimiter(Delim(), "\t");
    ReplaceDelimiter("\t", Delim());
  }
  TStrings* locales = List(stLocales);
  // A list of eleven lines ends at "Long Time Format"; the four lists of month and day names,
  // indexes 11 to 14, are added with the captured defaults.
  if (locales->Count() == 11) {
    const std::string d = Delim();
    for (size_t i = 11; i < LocaleSettingNames.size(); ++i)
      locales->Add(LocaleSettingNames[i] + d + defaultLocales_[i] + d);
  }
  ApplyExcludedProperties();
  if (Designing())
    PadFixedLists();
  else
    RebuildStringsCollections();
  if (dispatcher_) RegisterWithDispatcher();
  // Only an inherited owner has its texts applied at this point; otherwise just the charset is
  // brought up to date.
  if (isInheritedOwner_)
    ApplyActiveLanguage();
  else
    UpdateCurrentCharset();
  if (!Designing() && handleResourceStrings_) TakeResourceStringRole();
  // In the designer, each extended item is tied to the component named before the first dot of its
  // stored identifier. An item whose component does not exist is deleted, hence the backward loop.
  if (Designing()) {
    const std::string ownerClass = OwnerClassName();
    for (int32_t i = extended_->Count() - 1; i >= 0; --i) {
      TsiExtendedItem* item = extended_->Items(i);
      const std::string first = item->StoredIdentifier().substr(0, item->StoredIdentifier().find('.'));
      if (SameText(first, ownerClass)) {
        item->SetRelatedComponent(Owner());
      } else if (TComponent* c = Owner()->FindComponent(first)) {
        item->SetRelatedComponent(c);
      } else {
        extended_->Delete(i);
      }
    }
  }
}

void TsiCustomLang::Notification(TComponent* AComponent, TOperation operation) {
  TComponent::Notification(AComponent, operation);
  if (operation != opRemove || !AComponent) return;
  // The component is about to be freed, so the pointer is cleared here to keep it from dangling.
  if (AComponent == dispatcher_) {
    dispatcher_ = nullptr;
    return;
  }
  if (AComponent == charsetSource_) {
    charsetSource_ = nullptr;
    return;
  }
  // Another language component, or this one, has no text lines in these lists, so there is nothing
  // to remove.
  if (AComponent->Is<TsiCustomLang>() || AComponent == this) return;
  const std::string& name = AComponent->Name();
  // An unnamed component is left out, since an empty name could match an empty entry.
  if (!name.empty())
    for (int32_t i = doNotTranslate_->Count() - 1; i >= 0; --i)
      if (SameText(doNotTranslate_->Strings(i), name)) doNotTranslate_->Delete(i);
  for (TStringsType kind : {stCaptions, stHints, stDisplayLabels, stFonts, stMultiLines, stOtherStrings, stCharSets,
                            stCollections})
    RemoveComponentLines(List(kind), AComponent, kind, operation);
  // SmartExcludeProps entries are <component>.<property>, as OtherStrings identifiers.
  RemoveComponentLines(smartExcludeProps_.get(), AComponent, stOtherStrings, operation);
  if (name.empty()) return;
  // An item related to the component names it through that component: it goes too.
  const std::string prefix = name + ".";
  // The prefix ends with the dot, so removing Edit1 does not take the items of Edit10 along. The
  // loop runs backwards because it deletes.
  for (int32_t i = extended_->Count() - 1; i >= 0; --i) {
    TsiExtendedItem* item = extended_->Items(i);
    if (item->RelatedComponent() == AComponent || StartsText(prefix, item->Identifier())) extended_->Delete(i);
  }
}
