// The library's own formats, one row each: the one table that the registry,
// the sniffer, the codec table and the component read (the columns are those
// of imaging/io/ieformatrow.h). A new format is a reader/writer file pair
// here and a row in ieformattable.cpp.
#pragma once

#include <span>

#include "imaging/io/ieformatrow.h"

// The rows in the sniffer's order: distinctive signatures first, weak tests last.
std::span<const TIEFormatRow> IEFormatTable();
