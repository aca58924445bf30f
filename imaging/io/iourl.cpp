// Loading a picture from an address: the download, then the content-detecting
// stream loader.
#include "imaging/io/ieregistry.h"
#include "imaging/io/ieurl.h"
#include "imaging/io/vovideriocomp.h"
#include "platform/classes/streams.h"

void TVovidErIO::LoadFromURL(const std::string& url) {
  if (Defer(iotkURL, [this, url] { LoadFromURL(url); })) return;
  // The flag is the download's stop signal too: what an earlier operation left there must not stop this one.
  SetAborting(false);
  TMemoryStream bytes;
  const TIEProgressEvent progress = [this](TObject* sender, int32_t per) { DoProgress(sender, per); };
  bool downloaded = false;
  try {
    downloaded = IEDownloadURL(url, bytes, proxyAddress_, proxyUser_, proxyPassword_, progress, this, &aborting_);
  } catch (...) {
    FailOnException();
    DoFinishWork();
    throw;
  }
  if (downloaded) {
    bytes.SetPosition(0);
    SetAborting(false);
    LoadFromStream(bytes);
    return;
  }
  FailWith("nothing could be downloaded from the address");
  DoFinishWork();
}
