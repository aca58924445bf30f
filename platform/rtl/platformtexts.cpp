/*
 * Picks a row's German or English text afresh at each call; a row whose German is null yields
 * English.
 */
#include "platform/rtl/platformtexts.h"

#include "platform/rtl/exceptions.h"
#include "platform/rtl/locale.h"
#include "platform/rtl/sysutils.h"

std::string PlatformText(const TPlatformText& text) {
  return PlatformSpeaksGerman() && text.German ? text.German : text.English;
}

void ListIndexError(int64_t index) { throw EListError(Format(PlatformText(platformtext::SListIndexError), index)); }
