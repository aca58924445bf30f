// The component's vector loads, carried out by the vector unit through its slot.
#include "imaging/core/ieinit.h"
#include "imaging/io/ievectorloads.h"
#include "imaging/io/vovideriocomp.h"

TIEIOVectorLoads IEIOVectorLoads;

void TVovidErIO::LoadFromFileVector(const std::string& fileName, int32_t fileType) {
  if (!IEIOVectorLoads.LoadFile) IERaiseSlotNotInstalled("IEIOVectorLoads.LoadFile");
  // The vector unit only raises the flag: a reason left from an earlier
  // operation must not pass for this one's.
  SetAborting(false);
  IEIOVectorLoads.LoadFile(*this, fileName, fileType);
  ExplainAbort(ReadFailure(fileType));
}

void TVovidErIO::LoadFromStreamVector(TStream& stream, int32_t fileType) {
  if (!IEIOVectorLoads.LoadStream) IERaiseSlotNotInstalled("IEIOVectorLoads.LoadStream");
  SetAborting(false);
  IEIOVectorLoads.LoadStream(*this, stream, fileType);
  ExplainAbort(ReadFailure(fileType));
}
