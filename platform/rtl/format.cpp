// Format and the float conversions (FloatToStr, FloatToStrF, FormatFloat, StrToFloat).
//
// Digits come from std::to_chars and our own rounding, never from printf, so the C
// locale cannot change a separator. A value is first taken to 18 significant digits
// (an extended's worth) and then rounded half away from zero to what the format asks,
// as the framework does: Format('%.2f', 0.125) is "0.13".
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>

#include "platform/rtl/platformtexts.h"
#include "platform/rtl/sysutils.h"
#include "platform/rtl/text.h"

// One settings object serves the whole program, built on the first call. A change made through the
// reference is seen by everyone who reads it later, while the conversions below work from the
// settings handed to them.
TFormatSettings& FormatSettings() {
  static TFormatSettings settings;
  return settings;
}

namespace {

// Also the number of digits ToDecimal asks to_chars for, so no caller can get more digits than
// were produced.
constexpr int kMaxPrecision = 18;
// As the decimals argument of ToDecimal this means no limit after the point, leaving only the
// precision to decide.
constexpr int kUnlimited = 9999;
// Widths and precisions past this are refused rather than allocated.
constexpr int kMaxFieldWidth = 1 << 20;

// value = 0.d1d2d3... * 10^exponent
struct Decimal {
  enum Kind : uint8_t { kFinite, kNaN, kInf };
  Kind kind = kFinite;
  bool negative = false;
  // The point sits this many digits into the digit string: 123.45 is "12345" with exponent 3, and
  // 0.00123 is "123" with exponent -2.
  int exponent = 0;
  std::string digits;  // no leading or trailing zeros; empty means zero
  bool IsZero() const { return kind == kFinite && digits.empty(); }
};

// Rounds to `precision` significant digits and at most `decimals` digits after the point.
// A result that rounds to zero is unsigned, so -0.001 never prints as "-0.00".
Decimal ToDecimal(long double v, int precision, int decimals = kUnlimited) {
  Decimal d;
  if (std::isnan(v)) {
    d.kind = Decimal::kNaN;
    return d;
  }
  if (std::isinf(v)) {
    d.kind = Decimal::kInf;
    d.negative = v < 0;
    return d;
  }
  // Also true for negative zero, which therefore loses its sign here.
  if (v == 0) return d;
  precision = std::clamp(precision, 1, kMaxPrecision);
  char buf[64];
  // In scientific form the precision counts the digits after the point, so 17 plus the leading one
  // gives 18.
  const auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(v), std::chars_format::scientific, kMaxPrecision - 1);
  const std::string_view text(buf, size_t(res.ptr - buf));  // d.ddddde[+-]xx
  const size_t ePos = text.find('e');
  std::string all(1, text[0]);
  // Skips the point at index 1 so that only digits remain: "1.25e+02" becomes "125".
  all.append(text.substr(2, ePos - 2));
  int e10 = 0;
  // from_chars accepts a minus but not a plus, so only the plus is stepped over.
  std::from_chars(text.data() + ePos + (text[ePos + 1] == '+' ? 2 : 1), text.data() + text.size(), e10);
  // to_chars puts one digit before the point and Decimal puts none, hence the extra one: 1.25e+02
  // is 0.125 * 10^3.
  int exponent = e10 + 1;

  int n = precision;
  // Counts the digits kept when the cut falls after the given decimals: 123.456 with 2 decimals
  // keeps 3 + 2 = 5. A small value can bring this to zero or below.
  if (decimals != kUnlimited) n = std::min(n, exponent + decimals);
  std::string digits;
  if (n < 0) return d;
  // The cut falls just before the first digit, so that digit alone decides between zero and one
  // unit of the last place. 0.006 with 2 decimals has exponent -2 and n = 0; the 6 rounds up to
  // "1" with exponent -1, which is 0.01.
  if (n == 0) {
    if (all[0] < '5') return d;
    digits = "1";
    ++exponent;
  } else {
    digits = all.substr(0, size_t(n));
    // Looking at the next digit alone is enough for rounding halves away from zero. With n = 18
    // there is no next digit, and the rounding done by to_chars stands.
    if (size_t(n) < all.size() && all[size_t(n)] >= '5') {
      int i = n - 1;
      while (i >= 0 && digits[size_t(i)] == '9') digits[size_t(i--)] = '0';
      // Every kept digit was a 9 and is now 0, so the carry becomes a new leading 1 and the point
      // moves. 9.99 to one decimal goes from "99" through "00" to "10" with exponent 2, which is
      // 10.
      if (i < 0) {
        digits.insert(digits.begin(), '1');
        digits.pop_back();
        ++exponent;
      } else {
        ++digits[size_t(i)];
      }
    }
  }
  while (!digits.empty() && digits.back() == '0') digits.pop_back();
  if (digits.empty()) return d;
  // The sign is set only on this last path, after each return for a zero result, which is what
  // keeps zeros unsigned.
  d.negative = std::signbit(v);
  d.exponent = exponent;
  d.digits = std::move(digits);
  return d;
}

std::string SpecialText(const Decimal& d) {
  if (d.kind == Decimal::kNaN) return "NAN";
  return d.negative ? "-INF" : "INF";
}

// Any index outside the stored digits reads as '0'. This gives back the trailing zeros ToDecimal
// trimmed, and a negative index gives the zeros between the point and the first digit of a small
// value.
char DigitAt(const Decimal& d, int i) { return (i >= 0 && size_t(i) < d.digits.size()) ? d.digits[size_t(i)] : '0'; }

// minDigits only pads with zeros and never cuts: exponent 5 with a forced sign and three digits
// gives "E+005", while 1234 keeps its four digits.
std::string ExponentText(char letter, int e, bool forceSign, int minDigits) {
  std::string s(1, letter);
  if (e < 0) s += '-';
  else if (forceSign) s += '+';
  std::string num = std::to_string(std::abs(e));
  if (int(num.size()) < minDigits) num.insert(0, size_t(minDigits) - num.size(), '0');
  return s + num;
}

void InsertThousands(std::string& intPart, char sep) {
  if (!sep) return;
  // Working from the right keeps the positions still to come valid after each insertion, and
  // stopping above 0 avoids a leading separator: "1234567" becomes "1234,567", then "1,234,567".
  for (int i = int(intPart.size()) - 3; i > 0; i -= 3) intPart.insert(size_t(i), 1, sep);
}

// Integer and fraction digits of a rounded decimal, unsigned.
std::string PlainDigits(const Decimal& d, int decimals, char decSep, char thousandSep) {
  std::string intPart;
  if (d.exponent <= 0) intPart = "0";
  for (int i = 0; i < d.exponent; ++i) intPart += DigitAt(d, i);
  InsertThousands(intPart, thousandSep);
  if (decimals > 0) {
    intPart += decSep;
    // The index is negative for the zeros right after the point: 0.05 has exponent -1, so the
    // digits at -1 and 0 give "05".
    for (int i = 0; i < decimals; ++i) intPart += DigitAt(d, d.exponent + i);
  }
  return intPart;
}

// The shortest form: trailing zeros never appear, because ToDecimal has already trimmed them.
// Plain notation is used while the point lies near the digits, otherwise one digit, the rest and
// an exponent.
std::string GeneralText(long double v, int precision, int expDigits, char decSep) {
  precision = std::clamp(precision, 1, kMaxPrecision);
  const Decimal d = ToDecimal(v, precision);
  if (d.kind != Decimal::kFinite) return SpecialText(d);
  if (d.IsZero()) return "0";
  std::string s = d.negative ? "-" : "";
  const int n = int(d.digits.size());
  // With precision 15, 1e14 has exponent 15 and is written out in full, while 1e15 has exponent 16
  // and becomes "1E15". At the lower end 0.00001234, with exponent -4, is still plain.
  if (d.exponent <= precision && d.exponent >= -4) {
    if (d.exponent <= 0) {
      s += '0';
      s += decSep;
      s.append(size_t(-d.exponent), '0');
      s += d.digits;
    } else {
      // DigitAt fills up to the point with zeros: 1200 is stored as "12" with exponent 4.
      for (int i = 0; i < d.exponent; ++i) s += DigitAt(d, i);
      if (n > d.exponent) {
        s += decSep;
        s.append(d.digits, size_t(d.exponent));
      }
    }
    return s;
  }
  s += d.digits[0];
  if (n > 1) {
    s += decSep;
    s.append(d.digits, 1);
  }
  return s + ExponentText('E', d.exponent - 1, false, std::clamp(expDigits, 0, 4));
}

// Unlike GeneralText this always shows exactly `precision` digits, padded with zeros: 1.5 with
// precision 3 and three exponent digits is "1.50E+000".
std::string ExponentFormText(long double v, int precision, int expDigits, char decSep) {
  precision = std::clamp(precision, 1, kMaxPrecision);
  const Decimal d = ToDecimal(v, precision);
  if (d.kind != Decimal::kFinite) return SpecialText(d);
  std::string s = d.negative ? "-" : "";
  s += DigitAt(d, 0);
  if (precision > 1) {
    s += decSep;
    for (int i = 1; i < precision; ++i) s += DigitAt(d, i);
  }
  // Zero keeps the default exponent 0, so subtracting one would show it as E-1; it is set to 0
  // instead.
  return s + ExponentText('E', d.IsZero() ? 0 : d.exponent - 1, true, std::clamp(expDigits, 0, 4));
}

// Expects the number without a sign, since the negative patterns bring their own minus or
// brackets. In a pattern '$' stands for the currency string and '1' for the number; other
// characters are copied.
std::string CurrencyText(const std::string& number, bool negative, const TFormatSettings& fs) {
  static constexpr const char* kPositive[] = {"$1", "1$", "$ 1", "1 $"};
  static constexpr const char* kNegative[] = {"($1)", "-$1",  "$-1",  "$1-",  "(1$)",  "-1$",  "1-$",   "1$-",
                                              "-1 $", "-$ 1", "1 $-", "$ 1-", "$ -1", "1- $", "($ 1)", "(1 $)"};
  // The remainder brings a format number past the end of its table back into it.
  const char* pattern = negative ? kNegative[fs.NegCurrFormat % 16] : kPositive[fs.CurrencyFormat % 4];
  std::string s;
  for (const char* p = pattern; *p; ++p) {
    if (*p == '$') s += fs.CurrencyString;
    else if (*p == '1') s += number;
    else s += *p;
  }
  return s;
}

std::string FloatText(long double v, TFloatFormat format, int precision, int digits, const TFormatSettings& fs) {
  precision = std::clamp(precision, 1, kMaxPrecision);
  switch (format) {
    case ffGeneral:
      return GeneralText(v, precision, digits, fs.DecimalSeparator);
    case ffExponent:
      return ExponentFormText(v, precision, digits, fs.DecimalSeparator);
    case ffFixed:
    case ffNumber:
    case ffCurrency: {
      digits = std::clamp(digits, 0, kMaxPrecision);
      // Precision and digits both limit the result. With precision 5 and 2 digits, 12345.678 is
      // rounded to 12346 and then shown as "12346.00".
      const Decimal d = ToDecimal(v, precision, digits);
      if (d.kind != Decimal::kFinite) return SpecialText(d);
      // More integer digits than the precision can carry: the general form instead.
      if (d.exponent > precision) return GeneralText(v, precision, 0, fs.DecimalSeparator);
      const std::string number =
          PlainDigits(d, digits, fs.DecimalSeparator, format == ffFixed ? '\0' : fs.ThousandSeparator);
      if (format == ffCurrency) return CurrencyText(number, d.negative, fs);
      return d.negative ? "-" + number : number;
    }
  }
  // A format value outside the cases above is treated as ffGeneral.
  return GeneralText(v, precision, digits, fs.DecimalSeparator);
}

// ---- FormatFloat ----

std::vector<std::string_view> SplitSections(std::string_view f) {
  // The sections are views into f, so the text behind f must outlive the result.
  std::vector<std::string_view> out;
  size_t start = 0;
  char quote = 0;
  for (size_t i = 0; i < f.size(); ++i) {
    const char c = f[i];
    // Inside quotes a semicolon is plain text, and only the character that opened the quote closes
    // it.
    if (quote) {
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == ';') {
      out.push_back(f.substr(start, i - start));
      start = i + 1;
      if (out.size() == 3) return out;  // anything past the third section is ignored
    }
  }
  // The last piece is added even when empty, so the result always holds at least one section and
  // the first may be read unchecked.
  out.push_back(f.substr(start));
  return out;
}

// What Analyse learns from a section before any digit is written. The rendering functions take
// their digit counts from it, and Emit then walks the same section again, so both must read
// quotes, placeholders and the exponent alike.
struct Layout {
  int intPlaceholders = 0;
  int forcedInt = 0;  // '0' placeholders from the first one up to the point
  int fracPlaceholders = 0;
  int forcedFrac = 0;  // fraction digits up to the last '0'
  bool hasPoint = false;
  bool thousands = false;
  bool scientific = false;
  bool expForceSign = false;
  int expDigits = 0;
};

// Position of an "E+"/"E-" exponent marker at i, if there is one.
bool IsExponentAt(std::string_view sec, size_t i) {
  return (sec[i] == 'E' || sec[i] == 'e') && i + 1 < sec.size() && (sec[i + 1] == '+' || sec[i + 1] == '-');
}

Layout Analyse(std::string_view sec) {
  Layout l;
  int firstZero = -1;
  for (size_t i = 0; i < sec.size(); ++i) {
    const char c = sec[i];
    if (c == '"' || c == '\'') {
      const size_t close = sec.find(c, i + 1);
      // An unclosed quote runs to the end of the section and so ends the scan.
      i = close == std::string_view::npos ? sec.size() : close;
    } else if (l.scientific) {
      continue;  // everything after the exponent is literal
    } else if (c == '0' || c == '#') {
      if (!l.hasPoint) {
        // Remembers how many placeholders came before the first '0'. In "#,##0" that is 3 of 4, so
        // one digit is forced; in "0#" it is 0 of 2, so both are.
        if (c == '0' && firstZero < 0) firstZero = l.intPlaceholders;
        ++l.intPlaceholders;
      } else {
        ++l.fracPlaceholders;
        // Overwritten at each further '0', so "0.0#" ends with two fraction places of which one is
        // forced.
        if (c == '0') l.forcedFrac = l.fracPlaceholders;
      }
    } else if (c == '.') {
      l.hasPoint = true;
    } else if (c == ',') {
      l.thousands = true;
    } else if (IsExponentAt(sec, i)) {
      l.scientific = true;
      l.expForceSign = sec[i + 1] == '+';
      i += 2;
      while (i < sec.size() && sec[i] == '0') {
        l.expDigits = std::min(l.expDigits + 1, 4);
        ++i;
      }
      // Steps back one character because the loop's own increment moves on again.
      --i;
    }
  }
  if (firstZero >= 0) l.forcedInt = l.intPlaceholders - firstZero;
  return l;
}

// Digits already rounded, padded and trimmed for one section, without sign or separators. `zero`
// reports that the value rounded to nothing, which can happen to a value that was not zero.
struct Rendered {
  std::string intDigits;
  std::string fracDigits;
  std::string exponent;
  bool zero = true;
};

std::string Emit(std::string_view sec, const Layout& l, const Rendered& r, const TFormatSettings& fs) {
  std::string out;
  const int m = int(r.intDigits.size());
  // Negative when there are more placeholders than digits; the leftmost placeholders then print
  // nothing.
  const int offset = m - l.intPlaceholders;  // digits beyond the placeholders go at the first one
  const char sep = l.thousands ? fs.ThousandSeparator : '\0';
  auto putInt = [&](int idx) {
    out += r.intDigits[size_t(idx)];
    const int fromRight = m - 1 - idx;
    // Grouping counts the digits still to come, so it does not depend on where the format puts its
    // commas.
    if (sep && fromRight > 0 && fromRight % 3 == 0) out += sep;
  };
  // A section with no integer placeholders still shows the integer part, before the point.
  bool intPending = l.intPlaceholders == 0 && (l.hasPoint || l.fracPlaceholders > 0 || l.scientific);
  // Writes the integer part at most once, ahead of whichever comes first: the point, a fraction
  // digit or the exponent. ".00" thus shows 12.3 as "12.30".
  auto flushPending = [&] {
    if (!intPending) return;
    for (int i = 0; i < m; ++i) putInt(i);
    intPending = false;
  };
  int intSeen = 0, fracSeen = 0;
  bool pointSeen = false, expDone = false;
  for (size_t i = 0; i < sec.size(); ++i) {
    const char c = sec[i];
    if (c == '"' || c == '\'') {
      const size_t close = sec.find(c, i + 1);
      const size_t end = close == std::string_view::npos ? sec.size() : close;
      out.append(sec.substr(i + 1, end - i - 1));
      i = end;
    } else if (expDone) {
      out += c;
    } else if ((c == '0' || c == '#') && !pointSeen) {
      const int j = intSeen++;
      // The first placeholder also takes the surplus digits. For 1234567 in "#,##0" the offset is
      // 7 - 4 = 3, so it writes "1,234," and the other three placeholders write "567".
      if (j == 0)
        for (int idx = 0; idx <= offset && idx < m; ++idx) putInt(idx);
      else if (offset + j >= 0 && offset + j < m)
        putInt(offset + j);
    } else if (c == '0' || c == '#') {
      flushPending();
      // Trimmed zeros are missing from fracDigits, so the placeholders past its end print nothing.
      if (fracSeen < int(r.fracDigits.size())) out += r.fracDigits[size_t(fracSeen)];
      ++fracSeen;
    } else if (c == '.' && !pointSeen) {
      flushPending();
      pointSeen = true;
      // Without fraction digits the point goes too: 5 in "0.##" is "5".
      if (!r.fracDigits.empty()) out += fs.DecimalSeparator;
    } else if (c == ',') {
      // grouping is decided for the whole section
    } else if (l.scientific && IsExponentAt(sec, i)) {
      flushPending();
      out += r.exponent;
      // Steps onto the sign, and the loop below then passes the zeros Analyse counted, since
      // ExponentText has already applied both.
      i += 1;
      while (i + 1 < sec.size() && sec[i + 1] == '0') ++i;
      expDone = true;
    } else {
      out += c;
    }
  }
  flushPending();
  return out;
}

// Takes a magnitude and rounds it to 15 significant digits and to the fraction places of the
// section. tooLarge tells the caller that the integer part has more than 18 digits, and the result
// is then dropped.
Rendered RenderFixed(long double a, const Layout& l, bool& tooLarge) {
  Rendered r;
  const Decimal d = ToDecimal(a, 15, l.fracPlaceholders);
  tooLarge = d.exponent > kMaxPrecision;
  r.zero = d.IsZero();
  // A value below 1 yields no integer digits, so 0.5 in "#.##" is ".5"; only a '0' placeholder
  // forces a digit, as the next step does.
  for (int i = 0; i < d.exponent; ++i) r.intDigits += DigitAt(d, i);
  if (int(r.intDigits.size()) < l.forcedInt) r.intDigits.insert(0, size_t(l.forcedInt) - r.intDigits.size(), '0');
  // All places are filled first, then zeros are trimmed back to the last forced one: 1.5 in "0.0#"
  // goes from "50" to "5".
  for (int i = 0; i < l.fracPlaceholders; ++i) r.fracDigits += DigitAt(d, d.exponent + i);
  while (int(r.fracDigits.size()) > l.forcedFrac && r.fracDigits.back() == '0') r.fracDigits.pop_back();
  return r;
}

// The section's placeholders set the number of significant digits. 1234.5 in "0.00E+00" has k = 1
// and keeps "123" with exponent 4, so the shown exponent is 4 - 1 = 3 and the text "1.23E+03".
Rendered RenderScientific(long double a, const Layout& l, char expLetter) {
  Rendered r;
  const int k = l.intPlaceholders;
  const Decimal d = ToDecimal(a, std::max(1, k + l.fracPlaceholders));
  r.zero = d.IsZero();
  // Integer part shown with k digits; a format without any shows the value as .ddd
  for (int i = 0; i < k; ++i) r.intDigits += DigitAt(d, i);
  for (int i = 0; i < l.fracPlaceholders; ++i) r.fracDigits += DigitAt(d, k + i);
  while (int(r.fracDigits.size()) > l.forcedFrac && r.fracDigits.back() == '0') r.fracDigits.pop_back();
  r.exponent = ExponentText(expLetter, r.zero ? 0 : d.exponent - k, l.expForceSign, l.expDigits);
  return r;
}

// Finds the marker as it is written, so an 'e' in the format gives an 'e' in the result. Quoted
// text is skipped here as in Analyse.
char ExponentLetter(std::string_view sec) {
  for (size_t i = 0; i < sec.size(); ++i) {
    if (sec[i] == '"' || sec[i] == '\'') {
      const size_t close = sec.find(sec[i], i + 1);
      if (close == std::string_view::npos) break;
      i = close;
    } else if (IsExponentAt(sec, i)) {
      return sec[i];
    }
  }
  return 'E';
}

// Formats |v| with one section; nullopt when the section cannot show the value.
std::optional<std::string> FormatSection(std::string_view sec, long double a, bool minus, bool& roundedToZero,
                                         const TFormatSettings& fs) {
  const Layout l = Analyse(sec);
  Rendered r;
  if (l.scientific) {
    r = RenderScientific(a, l, ExponentLetter(sec));
  } else {
    bool tooLarge = false;
    r = RenderFixed(a, l, tooLarge);
    if (tooLarge) return std::nullopt;
  }
  roundedToZero = r.zero;
  std::string out = Emit(sec, l, r, fs);
  // The minus goes before the whole section, literal text included, and is left out when the
  // digits shown are all zero.
  if (minus && !r.zero) out.insert(0, 1, '-');
  return out;
}

// ---- StrToFloat ----

bool ParseFloat(std::string_view s, char decSep, long double& out) {
  size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  size_t end = s.size();
  while (end > i && s[end - 1] == ' ') --end;
  s = s.substr(i, end - i);
  if (s.empty()) return false;

  bool negative = false;
  size_t p = 0;
  if (s[p] == '+' || s[p] == '-') negative = s[p++] == '-';
  // Raises only the first argument to upper case, so the second must be given in capitals.
  auto sameText = [](std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
             return (x >= 'a' && x <= 'z' ? x - 32 : x) == y;
           });
  };
  const std::string_view rest = s.substr(p);
  if (sameText(rest, "INF") || sameText(rest, "INFINITY")) {
    out = negative ? -std::numeric_limits<long double>::infinity() : std::numeric_limits<long double>::infinity();
    return true;
  }
  if (sameText(rest, "NAN")) {
    out = std::numeric_limits<long double>::quiet_NaN();
    return true;
  }

  // The number is rebuilt in the form from_chars reads: no leading plus, and a '.' whatever decSep
  // is.
  std::string norm = negative ? "-" : "";
  int digitCount = 0;
  int intDigits = 0;  // significant digits before the point, for telling overflow from underflow
  bool leading = true;
  while (p < s.size() && s[p] >= '0' && s[p] <= '9') {
    if (s[p] != '0') leading = false;
    if (!leading) ++intDigits;
    norm += s[p++];
    ++digitCount;
  }
  if (p < s.size() && s[p] == decSep) {
    norm += '.';
    ++p;
    while (p < s.size() && s[p] >= '0' && s[p] <= '9') {
      norm += s[p++];
      ++digitCount;
    }
  }
  // Digits on either side of the point are enough, so "5." and ".5" pass while a lone point does
  // not.
  if (digitCount == 0) return false;
  long long exp10 = 0;
  if (p < s.size() && (s[p] == 'E' || s[p] == 'e')) {
    norm += 'e';
    ++p;
    bool expNegative = false;
    if (p < s.size() && (s[p] == '+' || s[p] == '-')) {
      expNegative = s[p] == '-';
      norm += s[p++];
    }
    const size_t expStart = p;
    while (p < s.size() && s[p] >= '0' && s[p] <= '9') norm += s[p++];
    if (p == expStart) return false;
    // An exponent too long for 64 bits is replaced by a large one, since only its direction and
    // rough size count in the range test below.
    if (std::from_chars(s.data() + expStart, s.data() + p, exp10).ec != std::errc())
      exp10 = std::numeric_limits<int32_t>::max();
    if (expNegative) exp10 = -exp10;
  }
  if (p != s.size()) return false;

  long double v = 0;
  const auto res = std::from_chars(norm.data(), norm.data() + norm.size(), v);
  if (res.ec == std::errc::result_out_of_range) {
    // from_chars reports both directions with the same error, so the size is judged from the
    // integer digits plus the exponent: 1e5000 gives 5001 and fails, 1e-5000 gives -4999 and
    // becomes zero.
    if (intDigits + exp10 > 0) return false;  // overflow
    v = negative ? -0.0L : 0.0L;              // underflow
  } else if (res.ec != std::errc() || res.ptr != norm.data() + norm.size()) {
    return false;
  }
  out = v;
  return true;
}

// Never returns, so the branches that call it need no value or break after it.
[[noreturn]] void FormatError(std::string_view fmt) {
  throw EConvertError("Format '" + std::string(fmt) + "' invalid or incompatible with argument");
}

}  // namespace

std::string FloatToStr(long double v, const TFormatSettings& fs) { return GeneralText(v, 15, 0, fs.DecimalSeparator); }

std::string FloatToStrF(long double v, TFloatFormat format, int32_t precision, int32_t digits,
                        const TFormatSettings& fs) {
  return FloatText(v, format, precision, digits, fs);
}

std::string FormatFloat(std::string_view format, long double v, const TFormatSettings& fs) {
  // One digit is enough here, as only the kind is used: NaN and infinity skip the sections
  // altogether.
  const Decimal special = ToDecimal(v, 1);
  if (special.kind != Decimal::kFinite) return SpecialText(special);
  const std::vector<std::string_view> sections = SplitSections(format);
  // An empty section counts as absent, so in "0.0;;zero" negative values fall back to the first
  // section.
  auto has = [&](size_t k) { return sections.size() > k && !sections[k].empty(); };
  size_t pick = 0;
  if (v < 0 && has(1)) pick = 1;
  else if (v == 0 && has(2)) pick = 2;
  if (sections[pick].empty()) return FloatToStr(v, fs);

  // Sections work on the magnitude. A minus is added only when a negative value uses the first
  // section; a negative section has to show the sign itself.
  const long double a = std::fabs(v);
  bool zero = false;
  std::optional<std::string> out = FormatSection(sections[pick], a, v < 0 && pick == 0, zero, fs);
  if (!out) return FloatToStr(v, fs);
  // A value that its own section rounds to zero is formatted again with the zero section: 0.01 in
  // "0.0;;zero" gives "zero".
  if (zero && pick != 2 && has(2)) out = FormatSection(sections[2], 0, false, zero, fs);
  return out ? *out : FloatToStr(v, fs);
}

long double StrToFloat(std::string_view s, const TFormatSettings& fs) {
  long double v;
  if (!ParseFloat(s, fs.DecimalSeparator, v))
    throw EConvertError(Format(PlatformText(platformtext::SInvalidFloat), std::string(s)));
  return v;
}

long double StrToFloatDef(std::string_view s, long double def, const TFormatSettings& fs) {
  long double v;
  return ParseFloat(s, fs.DecimalSeparator, v) ? v : def;
}

bool TryStrToFloat(std::string_view s, long double& out, const TFormatSettings& fs) {
  return ParseFloat(s, fs.DecimalSeparator, out);
}

bool TryStrToFloat(std::string_view s, double& out, const TFormatSettings& fs) {
  long double v;
  if (!ParseFloat(s, fs.DecimalSeparator, v)) return false;
  // Refuses a finite value beyond the range of double, while an infinity that was written as such
  // passes.
  if (std::isfinite(v) && std::fabs(v) > std::numeric_limits<double>::max()) return false;
  out = double(v);
  return true;
}

// ---- Format ----

namespace {

// Precision is a minimum number of digits here. The -1 that stands for no precision therefore adds
// nothing.
std::string PadDigits(const std::string& digits, int precision) {
  if (precision <= int(digits.size())) return digits;
  return std::string(size_t(precision) - digits.size(), '0') + digits;
}

// Negative values in the 32-bit range show as their 32-bit two's complement, as the
// framework's Integer arguments do; wider ones as 64-bit.
uint64_t UnsignedView(int64_t v) {
  if (v < 0 && v >= std::numeric_limits<int32_t>::min()) return uint32_t(int32_t(v));
  return uint64_t(v);
}

std::string ToBase(uint64_t v, int base) {
  // Large enough for the 20 decimal or 16 hexadecimal digits of a 64-bit value, the two bases used
  // here; base 2 would need 64.
  char buf[32];
  const auto r = std::to_chars(buf, buf + sizeof buf, v, base);
  std::string s(buf, r.ptr);
  for (char& c : s)
    if (c >= 'a' && c <= 'f') c = char(c - 32);
  return s;
}

}  // namespace

std::string FormatV(std::string_view fmt, std::span<const TVarRec> args, const TFormatSettings& fs) {
  std::string out;
  out.reserve(fmt.size() + 16);
  size_t argIndex = 0;
  size_t i = 0;
  const size_t n = fmt.size();

  // Every argument is taken through this one cursor. An explicit index moves it, and later
  // specifiers go on from there: "%1:s %s" uses arguments 1 and 2, counted from 0.
  auto nextArg = [&]() -> const TVarRec::Value& {
    if (argIndex >= args.size()) FormatError(fmt);
    return args[argIndex++].Get();
  };
  // A decimal number or '*' (taken from the next argument); nullopt when neither is there.
  auto number = [&]() -> std::optional<int64_t> {
    if (i < n && fmt[i] == '*') {
      ++i;
      const auto& a = nextArg();
      if (const auto* v = std::get_if<int64_t>(&a)) return *v;
      // A huge unsigned value is cut to one past the limit, so that it fails the width check
      // instead of turning negative.
      if (const auto* u = std::get_if<uint64_t>(&a)) return int64_t(std::min<uint64_t>(*u, kMaxFieldWidth + 1ull));
      FormatError(fmt);
    }
    if (i >= n || fmt[i] < '0' || fmt[i] > '9') return std::nullopt;
    int64_t v = 0;
    while (i < n && fmt[i] >= '0' && fmt[i] <= '9') {
      v = v * 10 + (fmt[i++] - '0');
      // Checked at each digit, so a long run of digits is refused before v can overflow.
      if (v > kMaxFieldWidth) FormatError(fmt);
    }
    return v;
  };

  while (i < n) {
    const size_t pct = fmt.find('%', i);
    if (pct == std::string_view::npos) {
      out.append(fmt.substr(i));
      break;
    }
    out.append(fmt.substr(i, pct - i));
    i = pct + 1;
    if (i >= n) FormatError(fmt);
    if (fmt[i] == '%') {
      out += '%';
      ++i;
      continue;
    }

    // This number may be an index or a width, and only a following ':' tells which. In "%2:8d" the
    // 2 is the index and the 8 is read afterwards as the width.
    std::optional<int64_t> first = number();
    if (i < n && fmt[i] == ':') {
      const int64_t index = first.value_or(0);
      if (index < 0) FormatError(fmt);
      argIndex = size_t(index);
      ++i;
      first.reset();
    }
    bool left = false;
    if (!first) {
      if (i < n && fmt[i] == '-') {
        left = true;
        ++i;
      }
      first = number();
    }
    int64_t width = first.value_or(0);
    if (width < 0) {  // from '*': a negative width justifies left, as in C
      left = true;
      width = -width;
    }
    if (width > kMaxFieldWidth) FormatError(fmt);
    int64_t precision = -1;
    if (i < n && fmt[i] == '.') {
      ++i;
      // A point without a number means precision 0. A negative one taken from '*' counts as not
      // given.
      precision = number().value_or(0);
      if (precision > kMaxFieldWidth) FormatError(fmt);
    }
    if (i >= n) FormatError(fmt);
    char type = fmt[i++];
    if (type >= 'A' && type <= 'Z') type = char(type + 32);

    // Fetched after any '*' values, so "%*.*f" takes width, precision and value in that order.
    const TVarRec::Value& arg = nextArg();
    std::string text;
    const auto* i64 = std::get_if<int64_t>(&arg);
    const auto* u64 = std::get_if<uint64_t>(&arg);
    const auto* flt = std::get_if<long double>(&arg);
    const int prec = int(precision);
    switch (type) {
      case 'd':
        if (i64) {
          // Negating in unsigned arithmetic also handles the smallest 64-bit value, which has no
          // positive counterpart. The sign is added after padding, so -42 with "%.5d" is "-00042".
          text = PadDigits(ToBase(*i64 < 0 ? 0 - uint64_t(*i64) : uint64_t(*i64), 10), prec);
          if (*i64 < 0) text.insert(0, 1, '-');
        } else if (u64) {
          text = PadDigits(ToBase(*u64, 10), prec);
        } else {
          FormatError(fmt);
        }
        break;
      case 'u':
      case 'x':
        if (!i64 && !u64) FormatError(fmt);
        text = PadDigits(ToBase(i64 ? UnsignedView(*i64) : *u64, type == 'u' ? 10 : 16), prec);
        break;
      case 'e':
        if (!flt) FormatError(fmt);
        text = ExponentFormText(*flt, precision < 0 ? 15 : prec, 3, fs.DecimalSeparator);
        break;
      case 'f':
      case 'n':
      case 'm':
        if (!flt) FormatError(fmt);
        // The full precision is passed so that the decimals alone decide the rounding: those
        // given, else the currency setting for 'm' and 2 for the others.
        text = FloatText(*flt, type == 'f' ? ffFixed : type == 'n' ? ffNumber : ffCurrency, kMaxPrecision,
                         precision >= 0 ? prec : type == 'm' ? fs.CurrencyDecimals : 2, fs);
        break;
      case 'g':
        if (!flt) FormatError(fmt);
        text = GeneralText(*flt, precision < 0 ? 15 : prec, 0, fs.DecimalSeparator);
        break;
      case 'p':
        if (const auto* p = std::get_if<const void*>(&arg))
          text = PadDigits(ToBase(uint64_t(reinterpret_cast<uintptr_t>(*p)), 16), int(sizeof(void*) * 2));
        else
          FormatError(fmt);
        break;
      case 's':
        if (const auto* s = std::get_if<std::string>(&arg))
          text = *s;
        else if (const auto* c = std::get_if<char32_t>(&arg))
          text = CodePointToUtf8(*c);
        else
          FormatError(fmt);
        // For strings the precision is a maximum length, measured by CpLength as the width is, not
        // in bytes.
        if (precision >= 0 && CpLength(text) > prec) text = CpCopy(text, 1, prec);
        break;
      default:
        FormatError(fmt);
    }
    // The width only pads; text longer than it is kept whole.
    const int64_t len = CpLength(text);
    if (len < width) {
      if (left) text.append(size_t(width - len), ' ');
      else text.insert(0, size_t(width - len), ' ');
    }
    out += text;
  }
  return out;
}
