/*
 * Turns the locale variables of the environment into Windows language identifiers and tells
 * whether the user's language is German. The two readers of the environment check their variables
 * in order and pass the first one set to a shared table lookup. Nothing is cached, so each call
 * sees the environment as it is then.
 */
#include "platform/rtl/locale.h"

#include <algorithm>
#include <cstdlib>
#include <string>

#include "platform/rtl/sysutils.h"

namespace {

// An unset variable and an empty one look the same to the callers, which then try the next.
std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v ? std::string(v) : std::string();
}

bool IsCLocale(std::string_view locale) {
  // Cuts off the encoding and modifier, so "C.UTF-8" counts as "C".
  const std::string_view base = locale.substr(0, locale.find_first_of(".@"));
  return base == "C" || base == "POSIX";
}

struct TLanguageRow {
  const char* Language;
  const char* Territory;  // "" for the language's default
  LANGID Id;
};

// The languages a user of this viewer is likely to run it in. German is the
// one that matters (the interface switches to it); the rest keep the ids
// honest for other callers.
constexpr TLanguageRow kLanguages[] = {
    {"de", "", 0x0407},   {"de", "DE", 0x0407}, {"de", "CH", 0x0807}, {"de", "AT", 0x0C07},
    {"de", "LU", 0x1007}, {"de", "LI", 0x1407}, {"en", "", 0x0409},   {"en", "US", 0x0409},
    {"en", "GB", 0x0809}, {"en", "AU", 0x0C09}, {"en", "CA", 0x1009}, {"en", "NZ", 0x1409},
    {"en", "IE", 0x1809}, {"fr", "", 0x040C},   {"fr", "BE", 0x080C}, {"fr", "CA", 0x0C0C},
    {"fr", "CH", 0x100C}, {"it", "", 0x0410},   {"it", "CH", 0x0810}, {"es", "", 0x0C0A},
    {"es", "MX", 0x080A}, {"nl", "", 0x0413},   {"nl", "BE", 0x0813}, {"pt", "", 0x0816},
    {"pt", "BR", 0x0416}, {"da", "", 0x0406},   {"sv", "", 0x041D},   {"nb", "", 0x0414},
    {"fi", "", 0x040B},   {"pl", "", 0x0415},   {"cs", "", 0x0405},   {"hu", "", 0x040E},
    {"ru", "", 0x0419},   {"tr", "", 0x041F},   {"el", "", 0x0408},   {"ja", "", 0x0411},
    {"ko", "", 0x0412},   {"zh", "", 0x0804},   {"zh", "TW", 0x0404},
};
constexpr LANGID kCustomLocale = 0x1000;
constexpr LANGID kEnglishUS = 0x0409;

}  // namespace

LANGID LanguageIdOfLocale(std::string_view locale) {
  if (locale.empty() || IsCLocale(locale)) return kEnglishUS;
  const std::string_view base = locale.substr(0, locale.find_first_of(".@"));
  const size_t sep = base.find_first_of("_-");
  const std::string language = LowerCase(base.substr(0, sep));
  const std::string territory = sep == std::string_view::npos ? std::string() : UpperCase(base.substr(sep + 1));
  // Holds the language's default row once it is met, so "fr_LU" gives the plain French id 0x040C.
  // A language not in the table keeps the custom id.
  LANGID fallback = kCustomLocale;
  for (const TLanguageRow& row : kLanguages) {
    if (language != row.Language) continue;
    if (territory == row.Territory) return row.Id;
    if (!*row.Territory) fallback = row.Id;
  }
  return fallback;
}

LANGID LocaleUILanguage() {
  std::string locale = Env("LC_ALL");
  if (locale.empty()) locale = Env("LC_MESSAGES");
  if (locale.empty()) locale = Env("LANG");
  // Zero means that no locale is set, and IsGermanLanguageId then asks GetUserDefaultLCID instead.
  if (locale.empty()) return 0;
  // LANGUAGE is ignored under the C locale.
  if (!IsCLocale(locale)) {
    // LANGUAGE is a priority list; its first entry is the language asked for.
    const std::string list = Env("LANGUAGE");
    size_t start = 0;
    while (start <= list.size()) {
      const size_t end = std::min(list.find(':', start), list.size());
      // Empty entries are passed over, so ":de" still yields German.
      if (end > start) return LanguageIdOfLocale(std::string_view(list).substr(start, end - start));
      start = end + 1;
    }
  }
  return LanguageIdOfLocale(locale);
}

LCID GetUserDefaultLCID() {
  std::string locale = Env("LC_ALL");
  if (locale.empty()) locale = Env("LANG");
  return LanguageIdOfLocale(locale);
}

bool IsGermanLanguageId(uint32_t uiLanguage) {
  // This cannot yield zero again, as an empty locale maps to US English.
  if (uiLanguage == 0) uiLanguage = GetUserDefaultLCID();
  switch (uiLanguage) {
    case 0x0407: case 0x0807: case 0x0C07: case 0x1007: case 0x1407: return true;
    default: return false;
  }
}

bool PlatformSpeaksGerman() { return IsGermanLanguageId(LocaleUILanguage()); }
