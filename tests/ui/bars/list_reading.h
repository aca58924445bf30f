// What the bar tests read from list boxes and fonts, shared so that every
// test of the Customize dialogs reads rows and measures text the same way.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/vcl/stdctrls.h"
#include "platform/vcl/stdctrlspaint.h"

namespace bartest {

// The width of AText in AFont.
inline int32_t TextWidth(TFont* AFont, const std::string& AText) {
  TMeasureDC m(AFont);
  return m.TextExtent(AText).cx;
}

inline std::vector<std::string> RowTexts(TCustomListBox* AList) {
  std::vector<std::string> rows;
  for (int32_t i = 0; i < AList->Count(); ++i) rows.push_back(AList->Items()->Strings(i));
  return rows;
}

inline std::vector<TObject*> RowObjects(TCustomListBox* AList) {
  std::vector<TObject*> rows;
  for (int32_t i = 0; i < AList->Count(); ++i) rows.push_back(AList->Items()->Objects(i));
  return rows;
}

// The objects of the selected rows, top to bottom.
inline std::vector<TObject*> SelectedRows(TCustomListBox* AList) {
  std::vector<TObject*> rows;
  for (int32_t i = 0; i < AList->Count(); ++i)
    if (AList->Selected(i)) rows.push_back(AList->Items()->Objects(i));
  return rows;
}

}  // namespace bartest
