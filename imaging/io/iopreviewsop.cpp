// TVovidErIO.DoPreviews: the component's part; the dialog itself is the view
// unit's, reached through IEIOPreviewsDialog.
#include "imaging/core/ieinit.h"
#include "imaging/io/vovideriocomp.h"

TIEIOPreviewsDialogProc IEIOPreviewsDialog = nullptr;

bool TVovidErIO::DoPreviews(uint16_t pages) {
  if (OnDoPreviews) {
    bool handled = false;
    OnDoPreviews(this, handled);
    if (handled) return true;
  }
  if (!CheckTarget()) return false;
  TIEBitmap* target = IEBitmap();
  if (target->GetPixelFormat() != ie24RGB && target->GetPixelFormat() != ie1g) target->SetPixelFormat(ie24RGB);
  if (!IEIOPreviewsDialog) IERaiseSlotNotInstalled("IEIOPreviewsDialog");
  const bool result = IEIOPreviewsDialog(*this, pages);
  UpdateTarget();
  return result;
}
