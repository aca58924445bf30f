/*
 * Answers lookups in the bound format table and moves its codecs and content tests in and out of
 * their registries. Each routine reaches the table through IEFormatRows, so it must be bound
 * first, and the row pointers handed out point into it.
 */
#include "imaging/io/ieformatrow.h"

#include <algorithm>

#include "imaging/core/ieinit.h"
#include "imaging/io/iecodectable.h"
#include "imaging/io/ieioset.h"
#include "imaging/io/iestreamload.h"

std::span<const TIEFormatRow> IEFormatRows() {
  if (IEIOFormatsUnit.Table.empty()) IERaiseSlotNotInstalled("IEIOFormatsUnit.Table");
  return IEIOFormatsUnit.Table;
}

const TIEFormatRow* IEFindFormatRow(int32_t fileType) {
  for (const TIEFormatRow& row : IEFormatRows())
    if (row.Id == fileType) return &row;
  return nullptr;
}

std::vector<const TIEFormatRow*> IEFormatRowsInOrder(int32_t TIEFormatRow::*place) {
  std::vector<const TIEFormatRow*> rows;
  for (const TIEFormatRow& row : IEFormatRows())
    if (row.*place > 0) rows.push_back(&row);
  // The sort is not stable, so rows sharing a place come out in no fixed order.
  std::sort(rows.begin(), rows.end(),
            [place](const TIEFormatRow* a, const TIEFormatRow* b) { return a->*place < b->*place; });
  return rows;
}

TIELoadSteps IEFormatLoadSteps(int32_t fileType, bool stream) {
  TIELoadSteps steps;
  if (const TIEFormatRow* row = IEFindFormatRow(fileType))
    steps = stream && row->StreamLoad.FileType >= 0 ? row->StreamLoad : row->Load;
  // Set after the copy, which overwrites FileType with the row's own value; an unknown id keeps
  // the default steps.
  steps.FileType = fileType;
  return steps;
}

TIESaveSteps IEFormatSaveSteps(int32_t fileType, bool stream) {
  TIESaveSteps steps;
  if (const TIEFormatRow* row = IEFindFormatRow(fileType))
    steps = stream && row->StreamSave.FileType >= 0 ? row->StreamSave : row->Save;
  steps.FileType = fileType;
  return steps;
}

void IEInstallFormatRows() {
  for (const TIEFormatRow& row : IEFormatRows()) {
    if (row.Reader || row.Writer)
      IESetBuiltinCodec(row.Id, {.Reader = row.Reader, .Writer = row.Writer, .Frames = row.Frames});
    if (row.ContentTest) IESetContentTest(row.Id, row.ContentTest);
  }
}

void IERemoveFormatRows() {
  for (const TIEFormatRow& row : IEFormatRows()) {
    // Uses the same conditions as IEInstallFormatRows, so the table must not change between the
    // two calls.
    if (row.Reader || row.Writer) IESetBuiltinCodec(row.Id, {});
    if (row.ContentTest) IESetContentTest(row.Id, {});
  }
}
