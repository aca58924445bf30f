// The component's vector loads, carried out by the vector unit through its slot.
#include "imaging/core/ieinit.h"
#include "imaging/io/ievectorloads.h"
#include "imaging/io/vovideriocomp.h"

TIEIOVectorLoads IEIOVectorLoads;

void TVovidErIO::LoadFromFileVector(const std::string& fileName, int32_t fileType) {
  if (!IEIOVectorLoads.LoadFile) IERaiseSlotNotInstalled("IEIOVectorLoads.LoadFile");
  // The vector unit raises the flag through SetAborting, which reads as a
  // stop by the caller; what it says is that the data was refused.
  SetAborting(false);
  IEIOVectorLoads.LoadFile(*this, fileName, fileType);
  if (Aborting()) FailWith(ReadFailure(fileType));
}

void TVovidErIO::LoadFromStreamVector(TStream& stream, int32_t fileType) {
  if (!IEIOVectorLoads.LoadStream) IERaiseSlotNotInstalled("IEIOVectorLoads.LoadStream");
  SetAborting(false);
  IEIOVectorLoads.LoadStream(*this, stream, fileType);
  if (Aborting()) FailWith(ReadFailure(fileType));
}
