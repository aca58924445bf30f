// Binary translation files: the header, the entry table and the stored
// component images, read into a temporary component first and copied into
// the reading component only when the whole entry was read.
#include "i18n/sibfile.h"

#include <algorithm>

#include "i18n/siComp.h"
#include "platform/classes/filer.h"
#include "platform/classes/streams.h"
#include "platform/rtl/sysutils.h"
#include "platform/rtl/text.h"

namespace {

constexpr char kHeader[] = "SIB file: TsiLang binary translation data";  // and its byte 0: 42 bytes
// sizeof counts the terminator, so the header comparison covers byte 0 as well as the text.
constexpr size_t kHeaderSize = sizeof kHeader;
constexpr const char* kBadFormat = "Unrecognized stream format!";

[[noreturn]] void Unrecognized() { throw EReadError(kBadFormat); }

// Every read checked against the stream's size; a short one is a format error.
class TBoundedReader {
public:
  // The size is taken once here, while the position is asked of the stream on each call, so
  // seeking the stream directly between reads is fine.
  explicit TBoundedReader(TStream& stream) : stream_(stream), size_(stream.Size()) {}
  int64_t Remaining() const { return size_ - stream_.Position(); }
  std::string Bytes(int64_t count) {
    // The check comes before the allocation: a length of 65535 in a stream with 100 bytes left
    // fails here without reserving memory for it.
    if (count < 0 || count > Remaining()) Unrecognized();
    std::string out(size_t(count), '\0');
    if (count > 0) stream_.ReadBuffer(out.data(), count);
    return out;
  }
  uint16_t U16() {
    const std::string b = Bytes(2);
    // Each char passes through uint8_t first, because a signed char of 0x80 or more would
    // sign-extend and overwrite the other byte. The bytes 34 12 give 0x1234.
    return uint16_t(uint8_t(b[0]) | uint8_t(b[1]) << 8);
  }
  uint32_t U32() {
    const std::string b = Bytes(4);
    return uint32_t(uint8_t(b[0])) | uint32_t(uint8_t(b[1])) << 8 | uint32_t(uint8_t(b[2])) << 16 |
           uint32_t(uint8_t(b[3])) << 24;
  }
  int64_t Size() const { return size_; }

private:
  TStream& stream_;
  int64_t size_;
};

// The class named by a description's first line ("object siLang1: TsiLang").
std::string HeaderClassName(std::string_view firstLine) {
  // "object siLang1: TsiLang" gives "TsiLang". A line without a colon gives an empty name, which
  // ReadImage then compares with the reader's class name.
  const size_t colon = firstLine.find(':');
  if (colon == std::string_view::npos) return {};
  return Trim(firstLine.substr(colon + 1));
}

bool OpensObject(std::string_view line) {
  // Trimming lets the indented header of a nested child match too, and the space after each
  // keyword keeps a property whose name merely begins with "object" from matching.
  const std::string t = Trim(line);
  return StartsText("object ", t) || StartsText("inherited ", t) || StartsText("inline ", t);
}

// Clears the temporary component's flag however the reading ends.
class TTemporaryFlag {
public:
  explicit TTemporaryFlag(TsiCustomLang* lang) : lang_(lang) { lang->SetTemporary(true); }
  ~TTemporaryFlag() { lang_->SetTemporary(false); }
  // A copy would clear the flag when it was destroyed, while the original was still in use.
  TTemporaryFlag(const TTemporaryFlag&) = delete;
  TTemporaryFlag& operator=(const TTemporaryFlag&) = delete;

private:
  TsiCustomLang* lang_;
};

// The image at the reader's position into a new instance of lang's class.
TSIBImage ReadImage(TsiCustomLang& lang, TStream& stream) {
  // Declared outside the try block because the views in lines point into it and it is read again
  // by ReadComponentText.
  std::string text;
  try {
    TStringStream description;
    ObjectBinaryToText(stream, description);
    text = description.DataString();
  } catch (const std::exception&) {
    Unrecognized();
  }
  const std::vector<std::string_view> lines = SplitTextLines(text);
  // One component of the reader's own class, without children.
  if (lines.empty() || !OpensObject(lines[0]) || !SameText(HeaderClassName(lines[0]), lang.ClassName()))
    Unrecognized();
  if (std::any_of(lines.begin() + 1, lines.end(), OpensObject)) Unrecognized();

  // The holder owns the new component, so an exception from here on frees both, and so does the
  // end of the returned TSIBImage.
  auto holder = std::make_unique<TComponent>(nullptr);
  auto* temp = dynamic_cast<TsiCustomLang*>(lang.ClassType()->Create(holder.get()));
  if (!temp) Unrecognized();
  {
    TTemporaryFlag flag(temp);
    try {
      ReadComponentText(text, temp);
    } catch (const std::exception&) {
      Unrecognized();
    }
  }
  // A dispatcher the image names is none of this temporary copy's business.
  if (temp->LangDispatcher()) temp->SetLangDispatcher(nullptr);
  return TSIBImage(std::move(holder), temp);
}

// A kind list of the stored component into lang's, in lang's delimiter; the
// owner's line first in the kinds that keep it there.
void CopyKind(TsiCustomLang& lang, TsiCustomLang& stored, TStringsType kind) {
  TStrings* target = lang.GetKindList(kind);
  TStrings* source = stored.GetKindList(kind);
  if (!target || !source) return;
  // This changes the stored copy, so it must run before Assign takes the lines over. Once the
  // first kind has aligned the delimiters, later kinds skip it.
  if (stored.LangDelim() != lang.LangDelim()) stored.SetLangDelim(lang.LangDelim());
  target->Assign(source);
  if (kind != stCaptions && kind != stHints && kind != stFonts && kind != stCharSets) return;
  // With the delimiter included, the class TForm1 does not match a line of TForm10.
  const std::string ownerLine = lang.OwnerClassName() + lang.Delim();
  for (int32_t i = 1; i < target->Count(); ++i)
    if (StartsStr(ownerLine, target->Strings(i))) {
      target->Move(i, 0);
      break;
    }
}

// The stored component's texts into lang.
void CopyImage(TsiCustomLang& lang, TsiCustomLang& stored) {
  lang.SetStoreAsUTF8(stored.StoreAsUTF8());
  for (int k = 0; k < kStringsTypeCount; ++k) CopyKind(lang, stored, TStringsType(k));
  lang.SetLangNames(stored.LangNames());
  TsiExtendedItems* items = lang.ExtendedTranslations();
  // The stored items replace those of lang; without the clearing a second load would append them
  // again.
  items->Clear();
  for (int32_t i = 0; i < stored.ExtendedTranslations()->Count(); ++i) {
    TsiExtendedItem* from = stored.ExtendedTranslations()->Items(i);
    TsiExtendedItem* item = items->Add();
    item->SetIdentifier(from->Identifier());
    item->SetValues(from->Values());
    // The kind is asked of lang, because the stored copy is owned by a bare holder and not by the
    // form.
    item->SetPropertyType(lang.GetPropertyTypeKind(from->Identifier()));
  }
}

}  // namespace

// Walks the entry table in file order and returns the image of the first entry with the wanted
// name. lang is not written to here; manager, when given, has its fixed names replaced before the
// table is searched, whether or not an entry matches.
TSIBImage ReadSIBImage(TsiCustomLang& lang, const std::string& ownerClassName, TStream& stream,
                       TSIBFileManager* manager) {
  TBoundedReader in(stream);
  // A stream of 43 bytes or fewer cannot hold the header and the two counts' start.
  if (in.Size() <= 43) Unrecognized();
  stream.SetPosition(0);
  // The explicit length keeps the terminating byte 0 in the comparison.
  if (in.Bytes(kHeaderSize) != std::string(kHeader, kHeaderSize)) Unrecognized();
  const uint16_t entryCount = in.U16();
  const uint16_t fixedLength = in.U16();
  const std::string fixed = in.Bytes(fixedLength);
  // The lowest offset an image may have: with a FixedLength of 20 this is 46 + 20 = 66.
  const int64_t dataStart = stream.Position();
  if (manager) {
    TStrings* names = manager->FixedLanguageNames();
    names->Clear();
    const std::string text = CodePageToUtf8(fixed, CP_ACP);
    for (std::string_view line : SplitTextLines(text)) names->Add(std::string(line));
  }
  for (uint32_t i = 0; i < entryCount; ++i) {
    const std::string name = CodePageToUtf8(in.Bytes(in.U16()), CP_ACP);
    // Read before the name is compared, since skipping it would start the next entry four bytes
    // too early.
    const uint32_t offset = in.U32();
    if (name != ownerClassName) continue;
    // Only the wanted entry's offset is judged. It must lie past the fixed names and before the
    // end of the stream.
    if (int64_t(offset) < dataStart || int64_t(offset) >= in.Size()) Unrecognized();
    stream.SetPosition(offset);
    return ReadImage(lang, stream);
  }
  return {};
}

std::vector<std::string> SIBFileLanguageNames(TsiCustomLang& lang, const std::string& fileName) {
  // A missing file gives no names here, whereas the loading methods raise when they open it.
  if (!FileExists(fileName)) return {};
  TFileStream file(fileName, fmOpenRead | fmShareDenyNone);
  const TSIBImage image = ReadSIBImage(lang, lang.OwnerClassName(), file, nullptr);
  return image.Lang() ? image.Lang()->LangNames()->ToStringArray() : std::vector<std::string>{};
}

// ---------------------------------------------------------------------------
// TSIBFileManager

TSIBFileManager::TSIBFileManager() : headerText_(kHeader, kHeaderSize) {
  // A string list honours its duplicates setting only while it is sorted, so both calls are
  // needed.
  fixedLanguageNames_->SetSorted(true);
  fixedLanguageNames_->SetDuplicates(dupIgnore);
}

TSIBFileManager::~TSIBFileManager() { ClearComponents(); }

void TSIBFileManager::LoadFromFile(TsiCustomLang* lang, const std::string& ownerClassName,
                                   const std::string& fileName) {
  TFileStream file(fileName, fmOpenRead | fmShareDenyNone);
  LoadFromStream(lang, ownerClassName, file);
}

void TSIBFileManager::LoadFromStream(TsiCustomLang* lang, const std::string& ownerClassName, TStream& stream) {
  // A format error leaves this method before CopyImage starts, so lang keeps its texts.
  const TSIBImage image = ReadSIBImage(*lang, ownerClassName, stream, this);
  if (image.Lang()) CopyImage(*lang, *image.Lang());
}

void TSIBFileManager::ClearComponents() {
  for (TComponent* c : storedComponents_)
    if (!c->Owner()) delete c;
  storedComponents_.clear();
}

void TSIBFileManager::AssignTo(TPersistent* dest) {
  auto* other = dynamic_cast<TSIBFileManager*>(dest);
  if (!other) {
    TPersistent::AssignTo(dest);
    return;
  }
  other->headerText_ = headerText_;
  other->fixedLanguageNames_->Assign(fixedLanguageNames_.get());
  other->ownerClassNames_->Assign(ownerClassNames_.get());
  other->remarksFileName_ = remarksFileName_;
  other->ClearComponents();
  // Each component is cloned through a stream. Sharing the pointers would let both managers delete
  // the same ownerless component.
  for (TComponent* c : storedComponents_) {
    TMemoryStream image;
    WriteComponent(image, c);
    image.SetPosition(0);
    other->storedComponents_.push_back(ReadComponent(image, nullptr));
  }
}

// ---------------------------------------------------------------------------
// The component's operations

void TsiCustomLang::LoadFromSIBFile(const std::string& fileName) {
  if (!Owner()) return;
  // Keeps a manager made for this one call alive until the method ends.
  std::unique_ptr<TSIBFileManager> own;
  TSIBFileManager* manager = nullptr;
  // The dispatcher's file name is compared as given and in expanded form. On a match its own
  // manager is used, so the fixed-language names end up there.
  if (dispatcher_ && (SameText(dispatcher_->FileName(), fileName) ||
                      SameText(ExpandFileName(dispatcher_->FileName()), fileName)))
    manager = dispatcher_->SIBFileManager();
  else
    manager = (own = std::make_unique<TSIBFileManager>()).get();
  manager->LoadFromFile(this, OwnerClassName(), fileName);
  // Both steps follow the load because they work from the lists it has just replaced.
  RebuildStringsCollections();
  ApplyActiveLanguage();
}

void TsiCustomLang::LoadKindFromSIBFile(TStringsType kind, const std::string& fileName) {
  TFileStream file(fileName, fmOpenRead | fmShareDenyNone);
  const TSIBImage image = ReadSIBImage(*this, OwnerClassName(), file, nullptr);
  if (!image.Lang()) return;
  CopyKind(*this, *image.Lang(), kind);
  // Only one kind was replaced, so the collections are rebuilt just for stStrings, and the active
  // language is not applied here.
  if (kind == stStrings) RebuildStringsCollections();
}

TSIBFileManager* TsiLangDispatcher::SIBFileManager() {
  // Created on first use and owned by the dispatcher; callers must not delete the pointer.
  if (!sibManager_) sibManager_ = std::make_unique<TSIBFileManager>();
  return sibManager_.get();
}
