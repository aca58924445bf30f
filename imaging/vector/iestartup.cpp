/*
 * Starts and stops the image library as a whole: each unit's routines are bound to their slots
 * before IEInitialize runs, since start-up works from those slots, and IEFinalize ends one use.
 */
#include "imaging/vector/iestartup.h"

#include "imaging/core/ieinit.h"
#include "imaging/formats/ieformats.h"
#include "imaging/io/iedefs.h"
#include "imaging/io/ieioset.h"
#include "imaging/processing/voviderproc.h"
#include "imaging/vector/ievect.h"
#include "imaging/view/ietextc.h"

namespace {

void BindAllUnits() {
  IEDefsBindLibrary();
  IEIOBindLibrary();
  IEFormatsBindLibrary();
  IEProcBindLibrary();
  IEVectBindLibrary();  // with the view and GDI+ units it stands on
  IETextControlBindLibrary();
}

}  // namespace

void IEStartLibrary() {
  BindAllUnits();
  IEInitialize();
}

void IEStopLibrary() { IEFinalize(); }
