// The open-document records of the PostScript and PDF writers (imaging/formats
// psfilter.h and pdffilter.h), kept in this unit so that the component can
// hold an open multi-page document and close it when it is destroyed. The
// closing calls belong to the formats unit, above this one: its start-up
// installs them here (IEIOFormatsUnit.Install).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "imaging/io/iepdfobjects.h"

class TStream;
class TIOParamsVals;

// Where an open PostScript document's page count and its next page go.
struct TIEPSWriterState {
  int32_t PageCountPosition = 0;  // start of the "%%Pages: " line
  int32_t EndPosition = 0;
};

// An open PDF document, all of it still in memory.
struct TIEPDFDocument {
  TIEPDFObjectList Objects;  // every indirect object, by number
  TIEPDFPageList Pages;
  std::vector<TIEPDFStreamObject*> Images;
  std::vector<TIEPDFStreamObject*> Contents;
  TIEPDFDictionaryObject* Resources = nullptr;
  TIEPDFDictionaryObject* Catalog = nullptr;
  // Holds every indirect object from its creation until the document is freed.
  std::vector<std::unique_ptr<TIEPDFObject>> Owned;
};

struct TIEDocumentClosers {
  void (*ClosePS)(std::unique_ptr<TIEPSWriterState> state, TStream& stream) = nullptr;
  void (*ClosePDF)(std::unique_ptr<TIEPDFDocument> document, TStream& stream, TIOParamsVals& params) = nullptr;
};
extern TIEDocumentClosers IEDocumentClosers;
