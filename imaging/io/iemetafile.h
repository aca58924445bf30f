// The metafile parameter reader and the import's limits.
#pragma once

#include <cstdint>

class TStream;
class TIOParamsVals;

// A metafile larger than this many bytes is refused before it is read whole.
constexpr int64_t IEMaxMetafileBytes = int64_t(64) << 20;

// Reads the metafile from the stream's position and fills the parameters as
// an import at the metafile's own size would, without drawing. False, the
// parameters untouched, for bytes that are no metafile or one of size 0.
bool IEMetafileReadParams(TStream& stream, TIOParamsVals& params);
