/*
 * Builds PDF objects, writes them to memory and compares the bytes with hand-written text, first
 * for single values and containers, then for a whole document. The document tests add objects to a
 * list, which numbers them in the order of adding; the catalog goes in first and so is number 1.
 * Writing the objects records where each one starts, and the cross-reference table is built from
 * those positions, so the table has to be written after them. The remaining tests cover locale
 * independence, key lookup, ownership and the 2 GB position limit.
 */
#include "imaging/io/iepdfobjects.h"

#include <gtest/gtest.h>

#include <clocale>
#include <functional>
#include <locale>
#include <memory>
#include <string>

#include "platform/classes/streams.h"
#include "platform/rtl/sysutils.h"
#include "tests/support/streamtestutil.h"

namespace {

// The length comes from the stream, not from a terminator, because the string escape case writes a
// zero byte that must survive into the comparison.
std::string Written(TIEPDFObject& object) {
  TMemoryStream stream;
  object.Write(stream);
  return std::string(static_cast<const char*>(stream.Memory()), size_t(stream.Size()));
}

template <class T, class... Args>
std::unique_ptr<TIEPDFObject> Make(Args&&... args) {
  return std::make_unique<T>(std::forward<Args>(args)...);
}

// The factory runs only when the loop reaches its case, so one object is alive at a time. The
// expected text is a std::string because it may hold a zero byte.
struct ObjectCase {
  const char* what;
  std::function<std::unique_ptr<TIEPDFObject>()> make;
  std::string bytes;
};

}  // namespace

TEST(PDFObjects, EachKindWritesItsBytes) {
  // An array puts a blank after each item, the last one included, while a dictionary ends each
  // entry with a line feed. In names a blank, control or high byte becomes # and two hex digits:
  // blank is 0x20, hence #20.
  const ObjectCase cases[] = {
      {"reference", [] { return Make<TIEPDFRefObject>(12, 3); }, "12 3 R"},
      {"true", [] { return Make<TIEPDFBooleanObject>(true); }, "true"},
      {"false", [] { return Make<TIEPDFBooleanObject>(false); }, "false"},
      {"integral number", [] { return Make<TIEPDFNumericObject>(612); }, "612"},
      {"half", [] { return Make<TIEPDFNumericObject>(0.5); }, "0.5"},
      {"negative", [] { return Make<TIEPDFNumericObject>(-2.25); }, "-2.25"},
      {"15 digits", [] { return Make<TIEPDFNumericObject>(1.0 / 3); }, "0.333333333333333"},
      {"large, no exponent", [] { return Make<TIEPDFNumericObject>(1e20); }, "100000000000000000000"},
      {"small, no exponent", [] { return Make<TIEPDFNumericObject>(0.00012); }, "0.00012"},
      {"string escapes", [] { return Make<TIEPDFStringObject>("a(b)c\\d\b\t\n\f\r\xE9" + std::string(1, '\0')); },
       "(a\\(b\\)c\\\\d\\b\\t\\n\\f\\r\xE9" + std::string(1, '\0') + ")"},
      {"empty string", [] { return Make<TIEPDFStringObject>(""); }, "()"},
      {"name with blank and high byte", [] { return Make<TIEPDFNameObject>("A b\xFF"); }, "/A#20b#FF"},
      {"name keeps # and delimiters", [] { return Make<TIEPDFNameObject>("x#/(y)~!"); }, "/x#/(y)~!"},
      {"name with control bytes", [] { return Make<TIEPDFNameObject>(std::string("\0\n\x7F", 3)); },
       "/#00#0A#7F"},
      {"empty array", [] { return Make<TIEPDFArrayObject>(); }, "[]"},
      {"array",
       [] {
         auto a = std::make_unique<TIEPDFArrayObject>();
         a->Add(std::make_unique<TIEPDFNameObject>("PDF"));
         a->Add(std::make_unique<TIEPDFNumericObject>(0));
         return std::unique_ptr<TIEPDFObject>(std::move(a));
       },
       "[/PDF 0 ]"},
      {"empty dictionary", [] { return Make<TIEPDFDictionaryObject>(); }, "<< >>"},
      {"dictionary in insertion order",
       [] {
         auto d = std::make_unique<TIEPDFDictionaryObject>();
         d->Add("Z", std::make_unique<TIEPDFNumericObject>(1));
         d->Add("A", std::make_unique<TIEPDFRefObject>(2, 0));
         return std::unique_ptr<TIEPDFObject>(std::move(d));
       },
       "<< /Z 1\n/A 2 0 R\n>>"},
      {"0-byte stream", [] { return Make<TIEPDFStreamObject>(); }, "<< /Length 0\n>>\nstream\n\nendstream"},
      {"stream's Length replaced",
       [] {
         // The test adds only Filter, yet Length 3 is written ahead of it: the stream object
         // supplies that entry from its byte count.
         auto s = std::make_unique<TIEPDFStreamObject>("abc", 3);
         s->Dictionary.Add("Filter", std::make_unique<TIEPDFNameObject>("X"));
         return std::unique_ptr<TIEPDFObject>(std::move(s));
       },
       "<< /Length 3\n/Filter /X\n>>\nstream\nabc\nendstream"},
  };
  for (const ObjectCase& c : cases) {
    std::unique_ptr<TIEPDFObject> object = c.make();
    EXPECT_EQ(Written(*object), c.bytes) << c.what;
  }
}

// Three settings can each bring in a comma: the C locale, the global C++ locale and the library's
// own DecimalSeparator. All are switched, so number text that used one of them would show it.
TEST(PDFObjects, NumbersUseAPeriodUnderACommaLocale) {
  // Copied into a string because the returned buffer may be overwritten by the next setlocale
  // call.
  const std::string oldC = std::setlocale(LC_ALL, nullptr);
  // A failed setlocale changes nothing, so skipping here leaves no state to restore.
  if (!std::setlocale(LC_ALL, "de_DE.UTF-8")) GTEST_SKIP() << "de_DE.UTF-8 missing: install locales-all (scripts/setup)";
  const std::locale oldGlobal = std::locale::global(std::locale("de_DE.UTF-8"));
  TFormatSettings& fs = FormatSettings();
  const char oldSeparator = fs.DecimalSeparator;
  fs.DecimalSeparator = ',';
  char probe[16];
  // Plain snprintf must give 0,5 here; otherwise the checks below would pass without testing
  // anything.
  std::snprintf(probe, sizeof probe, "%.1f", 0.5);
  const std::string half = IEPDFNumberText(0.5), big = IEPDFNumberText(1234.125);
  // Everything is put back before the first check, so no check runs under the comma locale.
  fs.DecimalSeparator = oldSeparator;
  std::locale::global(oldGlobal);
  // Comes after the C++ locale, since setting a named global C++ locale also sets the C locale.
  std::setlocale(LC_ALL, oldC.c_str());
  EXPECT_STREQ(probe, "0,5") << "the locale did not take effect";
  EXPECT_EQ(half, "0.5");
  EXPECT_EQ(big, "1234.125");
}

// Adding width after Width keeps both entries, and a lookup returns the earlier one. The
// comparison is by address, so the first object must also stay where it is while the second is
// added.
TEST(PDFObjects, LookupIgnoresCaseAndAddingNeverReplaces) {
  TIEPDFDictionaryObject d;
  auto& first = d.Add("Width", std::make_unique<TIEPDFNumericObject>(1));
  d.Add("width", std::make_unique<TIEPDFNumericObject>(2));
  EXPECT_EQ(d.Find("WIDTH"), &first);
  EXPECT_EQ(d.Find("Height"), nullptr);
  EXPECT_EQ(d.Entries.size(), 2u);
}

namespace {
// Notes its destruction in a shared log.
class TTracked : public TIEPDFBooleanObject {
public:
  TTracked(std::string* log, char tag) : TIEPDFBooleanObject(true), log_(log), tag_(tag) {}
  // Writes through a borrowed pointer, so the log must outlive the object. The test declares the
  // log before kept, whose own k is added only as the test ends.
  ~TTracked() override { *log_ += tag_; }

private:
  std::string* log_;
  char tag_;
};
}  // namespace

// The array holds a, kept, a dictionary of x and y, then b. Freed from the back that gives b, then
// y and x, then a, with kept passed over: byxa.
TEST(PDFObjects, ContainersFreeOwnedMembersLastFirst) {
  std::string log;
  TTracked kept(&log, 'k');
  {
    TIEPDFArrayObject array;
    array.Add(std::make_unique<TTracked>(&log, 'a'));
    // Without this flag the array would delete an object that lives on the stack.
    kept.NotOwned = true;
    array.Items.emplace_back(&kept);
    auto inner = std::make_unique<TIEPDFDictionaryObject>();
    inner->Add("X", std::make_unique<TTracked>(&log, 'x'));
    inner->Add("Y", std::make_unique<TTracked>(&log, 'y'));
    array.Add(std::move(inner));
    array.Add(std::make_unique<TTracked>(&log, 'b'));
  }
  EXPECT_EQ(log, "byxa");
}

TEST(PDFObjects, ThreeObjectDocumentOffsetsPointAtNumberLines) {
  TIEPDFObjectList objects;
  TIEPDFPageList pages;
  std::unique_ptr<TIEPDFDictionaryObject> catalog = IEPDFCreateCatalog(objects);
  TIEPDFStringObject text("hello");
  IEPDFAddObject(objects, text);
  TIEPDFDictionaryObject info;
  info.Add("Title", std::make_unique<TIEPDFStringObject>("T"));
  IEPDFAddObject(objects, info);
  ASSERT_EQ(info.ObjectNumber, 3);

  TMemoryStream stream;
  IEPDFWriteHeader(stream);
  IEPDFWriteObjects(stream, objects);
  IEPDFWriteXRefAndTrailer(stream, objects, info);
  const std::string file(static_cast<const char*>(stream.Memory()), size_t(stream.Size()));

  // The header is 15 bytes: 9 for the version line, then a percent sign, four high bytes and a
  // line feed. High bytes mark the file as binary for transfer programs.
  EXPECT_EQ(file.substr(0, 15), "%PDF-1.4\n%\xC8\xD2\xF0\xFE\n");
  // The first match is the table itself; startxref contains the same letters but comes later.
  const size_t xref = file.find("xref\n");
  ASSERT_NE(xref, std::string::npos);
  const std::string table = file.substr(xref);
  // The heading takes 9 bytes and each entry exactly 20, so entry n starts at 9 + 20 * n; entry 2
  // is at 49.
  ASSERT_EQ(table.substr(0, 9 + 20), "xref\n0 4\n0000000000 65535 f \n");
  for (int n = 1; n <= 3; ++n) {
    // The leading line feed keeps the search from matching the tail of a longer number. The object
    // itself starts one byte further on, hence found + 1 below.
    const size_t found = file.find("\n" + std::to_string(n) + " 0 obj\n");
    ASSERT_NE(found, std::string::npos) << n;
    char entry[32];
    std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", found + 1);
    EXPECT_EQ(table.substr(9 + 20 * size_t(n), 20), entry) << n;
  }
  // The trailer follows four entries of 20 bytes. Size is 4 for three objects because the free
  // entry 0 counts too.
  EXPECT_EQ(table.substr(9 + 80), "trailer\n<< /Size 4\n/Root 1 0 R\n/Info 3 0 R\n>>\nstartxref\n" +
                                       std::to_string(xref) + "\n%%EOF\n");
  EXPECT_NE(file.find("\n2 0 obj\n(hello)\nendobj\n"), std::string::npos);
}

TEST(PDFObjects, PageTreeKeysAndNumbering) {
  TIEPDFObjectList objects;
  TIEPDFPageList pages;
  std::unique_ptr<TIEPDFDictionaryObject> catalog = IEPDFCreateCatalog(objects);
  TIEPDFDictionaryObject resources;
  IEPDFAddObject(objects, resources);
  auto box = std::make_unique<TIEPDFArrayObject>();
  for (const double v : {0.0, 0.0, 612.0, 792.0}) box->Add(std::make_unique<TIEPDFNumericObject>(v));
  // The contents number 9 is only passed through to the page's key; no object 9 is needed, as the
  // document is not written out.
  std::unique_ptr<TIEPDFDictionaryObject> page = IEPDFCreatePage(objects, pages, &resources, 9, std::move(box));
  // Must follow the pages it collects: this call gives the tree its number, after which each page
  // can name its Parent and the catalog its Pages.
  std::unique_ptr<TIEPDFDictionaryObject> tree = IEPDFCreatePages(objects, pages);
  EXPECT_EQ(page->ObjectNumber, 3);
  EXPECT_EQ(tree->ObjectNumber, 4);
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_EQ(Written(*page), "<< /Type /Page\n/Resources 2 0 R\n/MediaBox [0 0 612 792 ]\n/Contents 9 0 R\n"
                            "/Parent 4 0 R\n>>");
  EXPECT_EQ(Written(*tree), "<< /Type /Pages\n/Kids [3 0 R ]\n/Count 1\n>>");
  EXPECT_EQ(Written(*catalog), "<< /Type /Catalog\n/Pages 4 0 R\n>>");
}


TEST(PDFObjects, PositionsPast2GBRaiseInsteadOfWrapping) {
  TIEPDFObjectList objects;
  std::unique_ptr<TIEPDFDictionaryObject> catalog = IEPDFCreateCatalog(objects);
  TIEPDFStreamObject data(std::string(64, 'x').data(), 64);
  IEPDFAddObject(objects, data);
  TIEPDFDictionaryObject info;
  IEPDFAddObject(objects, info);
  // The objects still start below the limit; the cross-reference table would not.
  imgtest::TFarStream stream(int64_t(INT32_MAX) - 160);
  // Only 160 bytes are left below the limit, and the data object alone takes 114 of them: 64 of
  // data, 34 of dictionary and stream keywords, 16 for the obj and endobj lines.
  IEPDFWriteObjects(stream, objects);
  EXPECT_EQ(catalog->FileOffset, INT32_MAX - 160);
  EXPECT_THROW(IEPDFWriteXRefAndTrailer(stream, objects, info), EIEPositionLimitError);
  imgtest::TFarStream beyond(int64_t(INT32_MAX) + 1);
  // Here the very first object would start past INT32_MAX, so writing the objects already raises.
  EXPECT_THROW(IEPDFWriteObjects(beyond, objects), EIEPositionLimitError);
}
