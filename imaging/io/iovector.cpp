// The component's vector loads, carried out by the vector unit through its slot.
#include "imaging/core/ieinit.h"
#include "imaging/io/ievectorloads.h"
#include "imaging/io/vovideriocomp.h"

TIEIOVectorLoads IEIOVectorLoads;

void TVovidErIO::LoadFromFileVector(const std::string& fileName, int32_t fileType) {
  if (!IEIOVectorLoads.LoadFile) IERaiseSlotNotInstalled("IEIOVectorLoads.LoadFile");
  TIEVectorLoad load;
  {
    // Each picture of the stream is a step of this load: the caller's stop reaches it.
    TOneOperation operation(*this);
    load = IEIOVectorLoads.LoadFile(*this, fileName, fileType);
  }
  // A load the caller stopped says so; any other failure names the format.
  if (!load.Loaded && !StoppedByCaller()) FailWith(ReadFailure(fileType));
  if (load.Temporary) DoFinishWork();
}

void TVovidErIO::LoadFromStreamVector(TStream& stream, int32_t fileType) {
  if (!IEIOVectorLoads.LoadStream) IERaiseSlotNotInstalled("IEIOVectorLoads.LoadStream");
  bool loaded = false;
  {
    TOneOperation operation(*this);
    loaded = IEIOVectorLoads.LoadStream(*this, stream, fileType);
  }
  if (!loaded && !StoppedByCaller()) FailWith(ReadFailure(fileType));
}
