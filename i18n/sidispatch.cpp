// The language dispatcher: one language for every registered form.
#include <algorithm>

#include "i18n/sibfile.h"
#include "i18n/siComp.h"
#include "platform/rtl/sysutils.h"

TsiLangDispatcher::TsiLangDispatcher(TComponent* AOwner)
    : TComponent(AOwner), langNames_(std::make_unique<TStringList>()) {
  langNames_->Add("Language N1");
}

// Detaches from the back and reads the list afresh on each pass, because a component may
// unregister itself through RemoveLangComponent while it is being detached.
TsiLangDispatcher::~TsiLangDispatcher() {
  while (!components_.empty()) {
    TsiCustomLang* lang = components_.back();
    lang->SetLangDispatcher(nullptr);
    // A component that somehow stayed registered must not keep this one busy.
    if (!components_.empty() && components_.back() == lang) components_.pop_back();
  }
}

// The platform calls this when a component registered through FreeNotification is destroyed;
// removing it here keeps a dangling pointer out of components_.
void TsiLangDispatcher::Notification(TComponent* AComponent, TOperation operation) {
  TComponent::Notification(AComponent, operation);
  if (operation == opRemove)
    if (auto* lang = dynamic_cast<TsiCustomLang*>(AComponent)) RemoveLangComponent(lang);
}

void TsiLangDispatcher::AddLangComponent(TsiCustomLang* lang) {
  // Rejecting null and duplicates keeps each pointer in the list at most once, which is why
  // RemoveLangComponent can stop at the first match.
  if (!lang || std::find(components_.begin(), components_.end(), lang) != components_.end()) return;
  components_.push_back(lang);
  lang->FreeNotification(this);
  lang->SetNumOfLanguages(numOfLanguages_);
  lang->LangNames()->SetText(langNames_->Text());
  lang->SetLanguageName(language_);
  if (Designing()) {
    lang->SetActiveLanguage(activeLanguage_);
  } else {
    if (OnLinkToDispatcher) OnLinkToDispatcher(this, lang);
    // Read after OnLinkToDispatcher has run, so a file name set by that handler still counts. A
    // name not found as given is tried once more in expanded form; if that fails too, the
    // component just switches to the active language.
    std::string file = fileName_;
    if (!file.empty() && !FileExists(file)) file = ExpandFileName(file);
    if (!file.empty() && FileExists(file)) {
      // The file's texts are applied in the dispatcher's language, and its languages become the dispatcher's.
      lang->StoreActiveLanguage(activeLanguage_);
      if (TsiCustomLang::IsSIBFileName(file))
        lang->LoadFromSIBFile(file);
      else
        lang->LoadFromFile(file, true);
      langNames_->Assign(lang->LangNames());
      numOfLanguages_ = lang->NumOfLanguages();
    } else {
      lang->SetActiveLanguage(activeLanguage_);
    }
  }
  lang->UpdateCurrentCharset();
}

void TsiLangDispatcher::RemoveLangComponent(TsiCustomLang* lang) {
  auto it = std::find(components_.begin(), components_.end(), lang);
  if (it != components_.end()) components_.erase(it);
}

// Runs in three stages: check the index everywhere, ask the handlers, then switch. A refusal comes
// before activeLanguage_ is set, so no component has to be switched back.
void TsiLangDispatcher::SetActiveLanguage(int32_t value) {
  if (value == activeLanguage_) return;
  // Every component must have the language before anything changes: a
  // component that lacks it would otherwise leave the forms half switched.
  for (TsiCustomLang* lang : components_) lang->CheckLanguageIndex(value);
  bool allow = true;
  if (OnLanguageChanging) OnLanguageChanging(this, value, allow);
  if (!allow) return;
  // Handlers may register or remove components, so both loops walk a copy that keeps its iterators
  // valid.
  const std::vector<TsiCustomLang*> registered = components_;
  for (TsiCustomLang* lang : registered) {
    if (!lang->OnLanguageChanging) continue;
    lang->OnLanguageChanging(lang, value, allow);
    if (!allow) return;
  }
  // Set ahead of the switch, so a nested call with the same value returns at the first test.
  activeLanguage_ = value;
  for (TsiCustomLang* lang : registered) {
    // A component freed by a handler of an earlier one has left the list.
    if (std::find(components_.begin(), components_.end(), lang) == components_.end()) continue;
    lang->SetInDispatch(true);
    try {
      lang->SetActiveLanguage(value);
    } catch (...) {
      lang->SetInDispatch(false);
      throw;
    }
    lang->SetInDispatch(false);
  }
  // Languages count from 1 and the list from 0: language 2 takes Strings(1). If the list is too
  // short, the old name stays.
  if (!Loading() && langNames_->Count() >= value) language_ = langNames_->Strings(value - 1);
  if (OnLanguageChanged) OnLanguageChanged(this);
}

void TsiLangDispatcher::SetNumOfLanguages(int32_t value) {
  if (value < 1) value = 1;  // a component has at least one language
  // With three names, a value of 5 adds "Language N4" and "Language N5", and a value of 2 deletes
  // the last one.
  numOfLanguages_ = value;
  while (langNames_->Count() < value) langNames_->Add("Language N" + IntToStr(langNames_->Count() + 1));
  while (langNames_->Count() > value) langNames_->Delete(langNames_->Count() - 1);
  for (TsiCustomLang* lang : components_) lang->SetNumOfLanguages(value);
}

void TsiLangDispatcher::SetLangNames(TStrings* value) {
  if (!value || value == langNames_.get()) return;
  langNames_->Assign(value);
  if (activeLanguage_ >= 1 && activeLanguage_ <= langNames_->Count()) language_ = langNames_->Strings(activeLanguage_ - 1);
  for (TsiCustomLang* lang : components_) {
    lang->LangNames()->Assign(langNames_.get());
    lang->SetLanguage(language_);
  }
  // The length of the new list becomes the language count; an empty list still gives one language,
  // and SetNumOfLanguages then adds "Language N1".
  SetNumOfLanguages(std::max(1, langNames_->Count()));
}

void TsiLangDispatcher::SetLanguage(const std::string& value) {
  if (value == language_) return;
  const int32_t index = langNames_->IndexOf(value);
  // With an empty name list no name can be checked: the value is stored and no switch follows.
  if (langNames_->Count() > 0 && index < 0)
    throw ELanguageError("Language name shall be included in LangNames property!");
  language_ = value;
  if (!Loading() && langNames_->Count() > 0) SetActiveLanguage(index + 1);
}

void TsiLangDispatcher::SetTestModeInfo(TTestModeInfo* value) {
  if (!value || value == testModeInfo_.get()) return;
  testModeInfo_->SetActive(value->Active());
  testModeInfo_->SetKind(value->Kind());
  testModeInfo_->SetExpandWidthPercent(value->ExpandWidthPercent());
  testModeInfo_->SetExpandCharsPercent(value->ExpandCharsPercent());
  testModeInfo_->SetPaddingChar(value->PaddingChar());
}

void TsiLangDispatcher::SetDefaultLanguage(int32_t value) {
  // An index outside 1 to numOfLanguages_ is dropped silently, without an exception.
  if (value < 1 || value > numOfLanguages_ || value == defaultLanguage_) return;
  defaultLanguage_ = value;
  for (TsiCustomLang* lang : components_) lang->SetDefaultLanguage(value);
}

void TsiLangDispatcher::SetUseDefaultLanguage(bool value) {
  if (value == useDefaultLanguage_) return;
  useDefaultLanguage_ = value;
  for (TsiCustomLang* lang : components_) lang->SetUseDefaultLanguage(value);
}
