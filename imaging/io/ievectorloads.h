// The vector loads of the I/O component. Objects need the vector view, which
// sits above this unit: the vector unit's start-up fills the slot (the slot
// table is in ieinit.h); an empty slot raises EIESlotNotInstalled.
#pragma once

#include <cstdint>
#include <string>

class TStream;
class TVovidErIO;

struct TIEIOVectorLoads {
  // Loads file type 25, 26 or 27; the component's FileType is set, and a
  // failure sets Aborting.
  void (*LoadFile)(TVovidErIO& io, const std::string& fileName, int32_t fileType) = nullptr;
  void (*LoadStream)(TVovidErIO& io, TStream& stream, int32_t fileType) = nullptr;
};
extern TIEIOVectorLoads IEIOVectorLoads;
