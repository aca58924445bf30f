// Binary translation files (".SIB"): one stored image of a translation
// component per form class, read into a live component. Read only.
//
//   0   42  "SIB file: TsiLang binary translation data" and a byte 0
//   42   2  EntryCount                       (all integers little-endian)
//   44   2  FixedLength
//   46   FixedLength  fixed-language names, ANSI, one a line
//   then EntryCount times: NameLength (2), the owner class name (ANSI), Offset (4)
//   at each Offset: the component's image in the framework's binary streaming format
//
// The file is untrusted: every count, length and offset is checked against
// the stream before use, and any fault is "Unrecognized stream format!" with
// the reading component unchanged.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/classes/component.h"
#include "platform/classes/strings.h"

class TStream;
class TsiCustomLang;

class TSIBFileManager : public TPersistent {
  DX_CLASS(TSIBFileManager, TPersistent)
public:
  TSIBFileManager();
  ~TSIBFileManager() override;

  // The entry of ownerClassName (case-sensitive) into lang; nothing when the file has none.
  void LoadFromFile(TsiCustomLang* lang, const std::string& ownerClassName, const std::string& fileName);
  void LoadFromStream(TsiCustomLang* lang, const std::string& ownerClassName, TStream& stream);
  // Frees the stored components that have no owner.
  void ClearComponents();
  void AssignTo(TPersistent* dest) override;

  std::vector<TComponent*>& StoredComponents() { return storedComponents_; }
  TStrings* OwnerClassNames() const { return ownerClassNames_.get(); }
  const std::string& HeaderText() const { return headerText_; }
  // Sorted, duplicates ignored.
  TStrings* FixedLanguageNames() const { return fixedLanguageNames_.get(); }
  const std::string& RemarksFileName() const { return remarksFileName_; }

private:
  std::vector<TComponent*> storedComponents_;
  std::unique_ptr<TStringList> ownerClassNames_ = std::make_unique<TStringList>();
  std::string headerText_;
  std::unique_ptr<TStringList> fixedLanguageNames_ = std::make_unique<TStringList>();
  std::string remarksFileName_;
};

// A stored component read from a binary file into a temporary instance of
// lang's class, held by a temporary owner; empty when the file has no entry
// for the class name.
class TSIBImage {
public:
  TSIBImage() = default;
  TSIBImage(std::unique_ptr<TComponent> holder, TsiCustomLang* lang) : holder_(std::move(holder)), lang_(lang) {}
  TsiCustomLang* Lang() const { return lang_; }

private:
  std::unique_ptr<TComponent> holder_;
  TsiCustomLang* lang_ = nullptr;
};

// Reads the header, the fixed-language names (into manager when given) and
// the entry of ownerClassName.
TSIBImage ReadSIBImage(TsiCustomLang& lang, const std::string& ownerClassName, TStream& stream,
                       TSIBFileManager* manager);
// The language names of the owner class's entry of a binary file (none without one).
std::vector<std::string> SIBFileLanguageNames(TsiCustomLang& lang, const std::string& fileName);
