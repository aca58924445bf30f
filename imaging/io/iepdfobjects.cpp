/*
 * Builds a PDF document as a tree of objects and then writes it out in one pass. The caller
 * creates the catalog first, then contents and pages, then the page tree, which links pages and
 * catalog by object number. Writing follows in a fixed order: header, objects, cross-reference
 * table with trailer. The object list ties the two phases together: its order gives the numbers,
 * and the file offsets stored in its objects while they are written become the table's entries.
 * Offsets are the stream's own positions, so the document has to begin at position 0.
 */
#include "imaging/io/iepdfobjects.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

#include "platform/classes/streams.h"

namespace {

void Put(TStream& stream, std::string_view text) { stream.WriteBuffer(text.data(), int64_t(text.size())); }

void PutLine(TStream& stream, std::string_view text) {
  std::string line(text);
  line += '\n';
  Put(stream, line);
}

bool SameKey(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    const auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

std::unique_ptr<TIEPDFNameObject> Name(const char* name) { return std::make_unique<TIEPDFNameObject>(name); }

std::unique_ptr<TIEPDFRefObject> RefTo(const TIEPDFObject& object) {
  return std::make_unique<TIEPDFRefObject>(object.ObjectNumber, 0);
}

}  // namespace

int32_t IEStreamOffset32(TStream& stream) {
  const int64_t position = stream.Position();
  if (position < 0 || position > std::numeric_limits<int32_t>::max())
    throw EIEPositionLimitError("Document position past 2 GB");
  return int32_t(position);
}

void TIEPDFObject::StartWrite(TStream& stream) { FileOffset = IEStreamOffset32(stream); }

void TIEPDFRefObject::Write(TStream& stream) {
  StartWrite(stream);
  Put(stream, std::to_string(RefNumber) + ' ' + std::to_string(Generation) + " R");
}

void TIEPDFBooleanObject::Write(TStream& stream) {
  StartWrite(stream);
  Put(stream, Value ? "true" : "false");
}

void TIEPDFNumericObject::Write(TStream& stream) {
  StartWrite(stream);
  Put(stream, IEPDFNumberText(Value));
}

void TIEPDFStringObject::Write(TStream& stream) {
  StartWrite(stream);
  std::string out = "(";
  for (const char c : Value) {
    switch (c) {
      case '\b': out += "\\b"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\f': out += "\\f"; break;
      case '\r': out += "\\r"; break;
      case '(': out += "\\("; break;
      case ')': out += "\\)"; break;
      case '\\': out += "\\\\"; break;
      default: out += c;
    }
  }
  out += ')';
  Put(stream, out);
}

void TIEPDFNameObject::Write(TStream& stream) {
  StartWrite(stream);
  std::string out = "/";
  for (const char c : Name) {
    const auto byte = uint8_t(c);
    if (byte >= 33 && byte <= 126) {
      out += c;
    } else {
      // Three characters and the terminating zero: a space, byte 32, becomes #20. The unsigned
      // byte keeps values above 127 at two hex digits.
      char hex[4];
      std::snprintf(hex, sizeof hex, "#%02X", byte);
      out += hex;
    }
  }
  Put(stream, out);
}

TIEPDFArrayObject::~TIEPDFArrayObject() {
  while (!Items.empty()) Items.pop_back();
}

void TIEPDFArrayObject::Write(TStream& stream) {
  StartWrite(stream);
  Put(stream, "[");
  for (const TIEPDFMember& item : Items) {
    item->Write(stream);
    // Keeps neighbours apart, as the numbers 1 and 2 would otherwise read as 12; the space after
    // the last item is harmless.
    Put(stream, " ");
  }
  Put(stream, "]");
}

TIEPDFDictionaryObject::~TIEPDFDictionaryObject() {
  while (!Entries.empty()) Entries.pop_back();
}

TIEPDFObject* TIEPDFDictionaryObject::Find(std::string_view key) const {
  for (const auto& [k, value] : Entries)
    if (SameKey(k, key)) return value.get();
  return nullptr;
}

void TIEPDFDictionaryObject::Write(TStream& stream) {
  StartWrite(stream);
  Put(stream, "<< ");
  for (const auto& [key, value] : Entries) {
    // The key goes out as it is, without the # escapes of a name object, so it must already be
    // valid as a PDF name.
    Put(stream, "/" + key + ' ');
    value->Write(stream);
    Put(stream, "\n");
  }
  Put(stream, ">>");
}

TIEPDFStreamObject::TIEPDFStreamObject() { Dictionary.Add("Length", std::make_unique<TIEPDFNumericObject>(0)); }

TIEPDFStreamObject::TIEPDFStreamObject(const void* data, int32_t size) : TIEPDFStreamObject() {
  if (size > 0) {
    const auto* bytes = static_cast<const uint8_t*>(data);
    Data.assign(bytes, bytes + size);
  }
}

void TIEPDFStreamObject::Write(TStream& stream) {
  StartWrite(stream);
  // The length is set here and not when data is added, so callers may change Data freely until the
  // object is written.
  auto length = std::make_unique<TIEPDFNumericObject>(double(Data.size()));
  bool replaced = false;
  for (auto& [key, value] : Dictionary.Entries) {
    if (SameKey(key, "Length")) {
      // Ownership passes through a raw pointer because the two smart pointers have different
      // deleters. The entry keeps its place in the dictionary.
      value.reset(length.release());
      replaced = true;
      break;
    }
  }
  if (!replaced) Dictionary.Add("Length", std::move(length));
  Dictionary.Write(stream);
  Put(stream, "\nstream\n");
  if (!Data.empty()) stream.WriteBuffer(Data.data(), int64_t(Data.size()));
  // The line feed before endstream is not part of the data and is not counted in "Length".
  Put(stream, "\nendstream");
}

// PDF numbers have no exponent form, so the digits and the exponent are taken apart and laid out
// again. 1234.5 gives digits 12345 and exponent 3, so four digits stand before the point; 1200
// gives digits 12, padded with two zeros; 0.05 gives digit 5 and exponent -2, so one zero follows
// "0.". Infinity and NaN become 0.
std::string IEPDFNumberText(double value) {
  if (!std::isfinite(value) || value == 0) return "0";
  // 15 significant digits as d.dddddddddddddde±x, then laid out without the exponent.
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific, 14);
  const std::string text(buffer, result.ptr);
  const size_t e = text.find('e');
  const bool negative = text[0] == '-';
  std::string digits;
  for (size_t i = negative ? 1 : 0; i < e; ++i)
    if (text[i] != '.') digits += text[i];
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  const int exponent = std::stoi(text.substr(e + 1));
  std::string out = negative ? "-" : "";
  if (exponent < 0) {
    out += "0." + std::string(size_t(-exponent - 1), '0') + digits;
  } else {
    const size_t whole = size_t(exponent) + 1;
    if (digits.size() <= whole) {
      out += digits + std::string(whole - digits.size(), '0');
    } else {
      out += digits.substr(0, whole) + '.' + digits.substr(whole);
    }
  }
  return out;
}

// The object at index i gets number i + 1, so the list must never be reordered or shortened
// afterwards. Adding an object twice would renumber it.
void IEPDFAddObject(TIEPDFObjectList& objects, TIEPDFObject& object) {
  objects.push_back(&object);
  object.ObjectNumber = int32_t(objects.size());
}

std::unique_ptr<TIEPDFDictionaryObject> IEPDFCreateCatalog(TIEPDFObjectList& objects) {
  auto catalog = std::make_unique<TIEPDFDictionaryObject>();
  catalog->Add("Type", Name("Catalog"));
  IEPDFAddObject(objects, *catalog);
  return catalog;
}

// The caller owns the returned page and must keep it alive until writing is done, as both lists
// hold only its address. The resources object must already be numbered, since its number is copied
// into the reference.
std::unique_ptr<TIEPDFDictionaryObject> IEPDFCreatePage(TIEPDFObjectList& objects, TIEPDFPageList& pages,
                                                        const TIEPDFObject* resources, int32_t contentsNumber,
                                                        std::unique_ptr<TIEPDFArrayObject> mediaBox) {
  auto page = std::make_unique<TIEPDFDictionaryObject>();
  page->Add("Type", Name("Page"));
  if (resources) page->Add("Resources", RefTo(*resources));
  page->Add("MediaBox", std::move(mediaBox));
  page->Add("Contents", std::make_unique<TIEPDFRefObject>(contentsNumber, 0));
  IEPDFAddObject(objects, *page);
  pages.push_back(page.get());
  return page;
}

std::unique_ptr<TIEPDFDictionaryObject> IEPDFCreatePages(TIEPDFObjectList& objects, TIEPDFPageList& pages) {
  auto tree = std::make_unique<TIEPDFDictionaryObject>();
  // The tree needs its number before the loop below, where each page's "Parent" copies it. Call
  // this once, after the last page: a second call would add second "Parent" and "Pages" entries.
  IEPDFAddObject(objects, *tree);
  tree->Add("Type", Name("Pages"));
  auto kids = std::make_unique<TIEPDFArrayObject>();
  for (TIEPDFDictionaryObject* page : pages) {
    kids->Add(RefTo(*page));
    page->Add("Parent", RefTo(*tree));
  }
  tree->Add("Kids", std::move(kids));
  tree->Add("Count", std::make_unique<TIEPDFNumericObject>(double(pages.size())));
  // The catalog is object 1; a list that starts with the tree itself has none.
  if (auto* catalog = dynamic_cast<TIEPDFDictionaryObject*>(objects.front()); catalog && catalog != tree.get())
    catalog->Add("Pages", RefTo(*tree));
  return tree;
}

void IEPDFWriteHeader(TStream& stream) {
  PutLine(stream, "%PDF-1.4");
  PutLine(stream, "%\xC8\xD2\xF0\xFE");
}

void IEPDFWriteObjects(TStream& stream, const TIEPDFObjectList& objects) {
  for (TIEPDFObject* object : objects) {
    const int32_t start = IEStreamOffset32(stream);
    PutLine(stream, std::to_string(object->ObjectNumber) + " 0 obj");
    object->Write(stream);
    Put(stream, "\n");
    PutLine(stream, "endobj");
    // Must follow Write, which stores the position after the "N 0 obj" line in the same field; the
    // cross-reference table needs the start of that line.
    object->FileOffset = start;
  }
}

void IEPDFWriteXRefAndTrailer(TStream& stream, const TIEPDFObjectList& objects, const TIEPDFObject& info) {
  const int32_t xref = IEStreamOffset32(stream);
  // One more than the objects, for the free entry 0: three objects give size 4. The offsets used
  // below exist only once IEPDFWriteObjects has run over the same list.
  const std::string size = std::to_string(objects.size() + 1);
  std::string out = "xref\n0 " + size + "\n0000000000 65535 f \n";
  for (const TIEPDFObject* object : objects) {
    char entry[32];
    std::snprintf(entry, sizeof entry, "%010d 00000 n \n", int(object->FileOffset));
    out += entry;
  }
  out += "trailer\n<< /Size " + size + "\n/Root 1 0 R\n/Info " + std::to_string(info.ObjectNumber) +
         " 0 R\n>>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
  Put(stream, out);
}
