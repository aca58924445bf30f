// The component's scanner front end.
#include "imaging/io/iewia.h"
#include "imaging/io/vovideriocomp.h"

// Made on first use, then kept and owned by the component.
TIEWia* TVovidErIO::GetWIA() {
  if (!wia_) {
    wia_ = std::make_unique<TIEWia>(this);
    wia_->OnProgress = [this](int32_t percent) { return WIAProgress(percent); };
  }
  return wia_.get();
}

// The flag is read after DoProgress, so a stop requested by its handler counts at once.
bool TVovidErIO::WIAProgress(int32_t percent) {
  DoProgress(this, percent);
  return !Aborting();
}
