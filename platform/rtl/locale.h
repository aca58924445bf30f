// The user's language from the locale environment, and the one rule that
// decides whether the program speaks German: the viewer's forms and the
// platform's own texts (dialog buttons, error messages) follow it alike.
//
// Locale names follow POSIX (language[_territory][.codeset][@modifier]).
#pragma once

#include <cstdint>
#include <string_view>

// Language and locale ids as the platform numbers them.
using LANGID = uint16_t;
using LCID = uint32_t;

// The user's interface language as a platform language id (1031 German, 1033
// English, ...), from LANGUAGE (when the locale is not C/POSIX), LC_ALL,
// LC_MESSAGES and LANG, the way message catalogues choose; 0 when none is set.
LANGID LocaleUILanguage();
// The user's locale as a locale id, from LC_ALL, then LANG; English (1033) when unset.
LCID GetUserDefaultLCID();
// The language id of a locale name such as "de_AT.UTF-8" or "de-CH"; 4096
// (a custom locale) for a language this table does not know, 1033 for C/POSIX.
LANGID LanguageIdOfLocale(std::string_view locale);

// Whether an interface language id is one of the German ones (Germany,
// Switzerland, Austria, Luxembourg, Liechtenstein). 0, "no interface language
// known", asks the user's locale (GetUserDefaultLCID) instead.
bool IsGermanLanguageId(uint32_t uiLanguage);
// The rule applied to the locale environment: whether the platform's own texts
// are German. Read afresh at every call, so a changed environment counts.
bool PlatformSpeaksGerman();
