// LittleCMS (liblcms2), loaded by the first colour work that needs it rather
// than linked (platform/rtl/dynlib.h): most pictures carry no ICC profile, and
// this program brings no CMYK press profile of its own. The CMYK profile route
// here and the ICC profiles of imaging/metadata share one table of its calls.
#pragma once

#include <lcms2.h>

#include <string>

#include "platform/rtl/dynlib.h"

// Every LittleCMS function this library calls.
#define DX_LCMS_CALLS(X)                                                                                    \
  X(cmsOpenProfileFromMem) X(cmsCreate_sRGBProfile) X(cmsCloseProfile) X(cmsGetColorSpace) X(cmsChannelsOf) \
  X(cmsCreateTransform) X(cmsDoTransform) X(cmsDeleteTransform)

struct TIELcmsCalls {
  DX_LCMS_CALLS(DX_DYNLIB_SLOT)
};

// The calls, the library loaded by IEColorLibraryName at the process's first
// call; null when it is missing, then and for the rest of the process.
const TIELcmsCalls* IELcms();
// The soname the runtime package installs (liblcms2.so.2).
std::string IEColorLibraryName();
// The process's one attempt at loading, by another file name (a test's way of
// making the library missing); when an attempt was made already, its outcome.
// True when every call is bound.
bool IELoadColorLibrary(const std::string& fileName);
