// Shared between the translation library's file units.
#pragma once

#include <string>
#include <string_view>
#include <vector>

class TStream;
class TsiCustomLang;

// The language names of a text translation file, Language_1 on up to the first gap.
std::vector<std::string> TextFileLanguageNames(TStream& stream, TsiCustomLang& lang);
// Characters 25 and 26, which stand for CR and LF in translation data and files, made CR and LF again.
std::string RestoreLineBreaks(std::string_view line);
