#include "imaging/vector/ievect.h"

void TVovidErVect::DrawObjectsIntoImage(bool) {}
