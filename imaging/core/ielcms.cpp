#include "imaging/core/ielcms.h"

#include "platform/rtl/dynlib.h"

namespace {

rtl::TDynLibOnce<TIELcmsCalls> lcmsLibrary;

bool LoadLcms(TIELcmsCalls& t, const std::string& fileName) {
  void* library = rtl::DynLibOpen(fileName, nullptr);
  if (!library) return false;
  bool ok = true;
#define DX_BIND(f) ok = ok && rtl::DynLibBind(library, #f, t.f, nullptr);
  DX_LCMS_CALLS(DX_BIND)
#undef DX_BIND
  return ok;
}

}  // namespace

const TIELcmsCalls* IELcms() {
  return lcmsLibrary.Get([](TIELcmsCalls& t) { return LoadLcms(t, IEColorLibraryName()); });
}

std::string IEColorLibraryName() { return DUPLEXION_LCMS2_SONAME; }

bool IELoadColorLibrary(const std::string& fileName) {
  return lcmsLibrary.Get([&](TIELcmsCalls& t) { return LoadLcms(t, fileName); }) != nullptr;
}
