// The vector loads of the I/O component. Objects need the vector view, which
// sits above this unit: the vector unit's start-up fills the slot (the slot
// table is in ieinit.h); an empty slot raises EIESlotNotInstalled.
#pragma once

#include <cstdint>
#include <string>

class TStream;
class TVovidErIO;

// What a vector load did. A temporary view took the file into the target:
// that load ends with a finish of the component's.
struct TIEVectorLoad {
  bool Loaded = false;
  bool Temporary = false;
};

struct TIEIOVectorLoads {
  // Loads file type 25, 26 or 27 and sets the component's FileType; the
  // component runs it as one operation and says why it failed.
  TIEVectorLoad (*LoadFile)(TVovidErIO& io, const std::string& fileName, int32_t fileType) = nullptr;
  bool (*LoadStream)(TVovidErIO& io, TStream& stream, int32_t fileType) = nullptr;
};
extern TIEIOVectorLoads IEIOVectorLoads;
