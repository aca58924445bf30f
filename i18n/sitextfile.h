// Shared between the translation library's file units.
#pragma once

#include <string>
#include <vector>

class TStream;
class TsiCustomLang;

// The language names of a text translation file, Language_1 on up to the first gap.
std::vector<std::string> TextFileLanguageNames(TStream& stream, TsiCustomLang& lang);
