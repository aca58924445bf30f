// PDF 1.4 objects as an in-memory tree, each writing itself in PDF syntax
// (ISO 32000-1, section 7.3), and the routines that number the indirect
// objects and write a document's header, objects, cross-reference table and
// trailer. The PDF page writer of imaging/formats builds its pages with them.
//
// A line end is one line feed. Offsets are 32-bit: a position past 2^31 - 1
// raises EIEPositionLimitError instead of wrapping.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/object.h"

class TStream;

// A document writer's position went past what its 32-bit offsets hold.
DX_EXCEPTION(EIEPositionLimitError, EStreamError);

// The stream's position as a 32-bit offset; raises EIEPositionLimitError past 2^31 - 1.
int32_t IEStreamOffset32(TStream& stream);

class TIEPDFObject : public TObject {
  DX_CLASS(TIEPDFObject, TObject)
public:
  int32_t ObjectNumber = 0;  // 0 until numbered
  int32_t FileOffset = 0;
  // A container holding this object does not free it.
  bool NotOwned = false;

  // Stores the position as the file offset, then writes the object.
  virtual void Write(TStream& stream) = 0;

protected:
  void StartWrite(TStream& stream);
};

// Frees a container's member unless it is marked NotOwned.
struct TIEPDFMemberRelease {
  void operator()(TIEPDFObject* object) const {
    if (object && !object->NotOwned) delete object;
  }
};
using TIEPDFMember = std::unique_ptr<TIEPDFObject, TIEPDFMemberRelease>;

class TIEPDFRefObject : public TIEPDFObject {
  DX_CLASS(TIEPDFRefObject, TIEPDFObject)
public:
  TIEPDFRefObject(int32_t objectNumber, int32_t generation) : RefNumber(objectNumber), Generation(generation) {}
  int32_t RefNumber;
  int32_t Generation;
  void Write(TStream& stream) override;
};

class TIEPDFBooleanObject : public TIEPDFObject {
  DX_CLASS(TIEPDFBooleanObject, TIEPDFObject)
public:
  explicit TIEPDFBooleanObject(bool value) : Value(value) {}
  bool Value;
  void Write(TStream& stream) override;
};

class TIEPDFNumericObject : public TIEPDFObject {
  DX_CLASS(TIEPDFNumericObject, TIEPDFObject)
public:
  explicit TIEPDFNumericObject(double value) : Value(value) {}
  double Value;
  void Write(TStream& stream) override;
};

class TIEPDFStringObject : public TIEPDFObject {
  DX_CLASS(TIEPDFStringObject, TIEPDFObject)
public:
  explicit TIEPDFStringObject(std::string text) : Value(std::move(text)) {}
  std::string Value;  // bytes, not UTF-8
  void Write(TStream& stream) override;
};

class TIEPDFNameObject : public TIEPDFObject {
  DX_CLASS(TIEPDFNameObject, TIEPDFObject)
public:
  explicit TIEPDFNameObject(std::string name) : Name(std::move(name)) {}
  std::string Name;  // without the slash
  void Write(TStream& stream) override;
};

class TIEPDFArrayObject : public TIEPDFObject {
  DX_CLASS(TIEPDFArrayObject, TIEPDFObject)
public:
  TIEPDFArrayObject() = default;
  TIEPDFArrayObject(const TIEPDFArrayObject&) = delete;
  TIEPDFArrayObject& operator=(const TIEPDFArrayObject&) = delete;
  ~TIEPDFArrayObject() override;
  std::vector<TIEPDFMember> Items;
  // Appends and returns the object.
  template <class T>
  T& Add(std::unique_ptr<T> object) {
    T& added = *object;
    Items.emplace_back(object.release());
    return added;
  }
  void Write(TStream& stream) override;
};

class TIEPDFDictionaryObject : public TIEPDFObject {
  DX_CLASS(TIEPDFDictionaryObject, TIEPDFObject)
public:
  TIEPDFDictionaryObject() = default;
  TIEPDFDictionaryObject(const TIEPDFDictionaryObject&) = delete;
  TIEPDFDictionaryObject& operator=(const TIEPDFDictionaryObject&) = delete;
  ~TIEPDFDictionaryObject() override;
  // In insertion order; adding never replaces an entry.
  std::vector<std::pair<std::string, TIEPDFMember>> Entries;
  template <class T>
  T& Add(std::string key, std::unique_ptr<T> object) {
    T& added = *object;
    Entries.emplace_back(std::move(key), TIEPDFMember(object.release()));
    return added;
  }
  // The first entry whose key matches without regard to ASCII case; null when none.
  TIEPDFObject* Find(std::string_view key) const;
  void Write(TStream& stream) override;
};

class TIEPDFStreamObject : public TIEPDFObject {
  DX_CLASS(TIEPDFStreamObject, TIEPDFObject)
public:
  // No data, and a dictionary holding "Length" 0.
  TIEPDFStreamObject();
  // The same with a copy of the size bytes at data.
  TIEPDFStreamObject(const void* data, int32_t size);
  std::vector<uint8_t> Data;
  TIEPDFDictionaryObject Dictionary;
  // "Length" becomes the data size first.
  void Write(TStream& stream) override;
};

// The caller's list of indirect objects in number order; it owns nothing.
using TIEPDFObjectList = std::vector<TIEPDFObject*>;
// The page dictionaries in page order; owns nothing either.
using TIEPDFPageList = std::vector<TIEPDFDictionaryObject*>;

// The shortest plain decimal text of the value with at most 15 significant
// digits and "." as the separator whatever the locale.
std::string IEPDFNumberText(double value);

// Appends the object and numbers it with the list's new count.
void IEPDFAddObject(TIEPDFObjectList& objects, TIEPDFObject& object);
// The catalog, which must be object 1: the trailer names it as the root.
std::unique_ptr<TIEPDFDictionaryObject> IEPDFCreateCatalog(TIEPDFObjectList& objects);
// A page: "Type", "Resources" (when given), "MediaBox" (taken over), "Contents";
// added as the next object and appended to pages. Its "Parent" comes from IEPDFCreatePages.
std::unique_ptr<TIEPDFDictionaryObject> IEPDFCreatePage(TIEPDFObjectList& objects, TIEPDFPageList& pages,
                                                        const TIEPDFObject* resources, int32_t contentsNumber,
                                                        std::unique_ptr<TIEPDFArrayObject> mediaBox);
// The page tree over every page, added as the next object; gives each page
// its "Parent" and the catalog (the list's first object) its "Pages".
std::unique_ptr<TIEPDFDictionaryObject> IEPDFCreatePages(TIEPDFObjectList& objects, TIEPDFPageList& pages);

// "%PDF-1.4" and the comment line of four bytes above 127 that marks the file as binary.
void IEPDFWriteHeader(TStream& stream);
// Each object as "N 0 obj" ... "endobj"; its offset becomes the position of its number line.
void IEPDFWriteObjects(TStream& stream, const TIEPDFObjectList& objects);
// The cross-reference table of 20-byte entries and the trailer with the
// catalog as root and info (already in the list) as the information dictionary.
void IEPDFWriteXRefAndTrailer(TStream& stream, const TIEPDFObjectList& objects, const TIEPDFObject& info);
