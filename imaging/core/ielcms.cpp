/*
 * Keeps one process-wide table of colour library calls: IELcms and IELoadColorLibrary both go
 * through lcmsLibrary.Get, so whichever runs first settles which file name is tried.
 */
#include "imaging/core/ielcms.h"

#include "platform/rtl/dynlib.h"

namespace {

rtl::TDynLibOnce<TIELcmsCalls> lcmsLibrary;

DX_DYNLIB_LOADER(LoadLcms, TIELcmsCalls, DX_LCMS_CALLS)

}  // namespace

const TIELcmsCalls* IELcms() {
  return lcmsLibrary.Get([](TIELcmsCalls& t) { return LoadLcms(t, IEColorLibraryName()); });
}

std::string IEColorLibraryName() { return DUPLEXION_LCMS2_SONAME; }

bool IELoadColorLibrary(const std::string& fileName) {
  return lcmsLibrary.Get([&](TIELcmsCalls& t) { return LoadLcms(t, fileName); }) != nullptr;
}
