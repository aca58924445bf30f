// A view for the component's attachment tests: it shows one buffer (or, with
// none, a platform bitmap), counts its repaints, image changes and paint
// locks, and records each resolution it is given with whether paint was
// locked at that moment.
#pragma once

#include <memory>
#include <vector>

#include "imaging/core/iebitmap.h"
#include "imaging/core/ieview.h"
#include "platform/vcl/graphics.h"

class FakeView : public TIEView {
public:
  struct DpiCall {
    bool vertical;
    int32_t dpi;
    bool paintLocked;
    bool operator==(const DpiCall&) const = default;
  };

  explicit FakeView(TComponent* owner = nullptr) : TIEView(owner), bitmap(std::make_unique<TIEBitmap>()) {}
  ~FakeView() override { NotifyDestroying(); }

  TIEBitmap* GetIEBitmap() override { return bitmap.get(); }
  TBitmap* GetLegacyBitmap() override { return legacy; }
  TIEBitmap* GetAlphaChannel() override { return bitmap ? bitmap->GetAlphaChannel() : nullptr; }
  bool HasAlphaChannel() override { return bitmap && bitmap->HasAlphaChannel(); }
  void RemoveAlphaChannel(bool) override {}
  void LockPaint() override { ++paintLocks; }
  int32_t UnlockPaint() override {
    ++refreshes;
    return --paintLocks;
  }
  int32_t UnlockPaintNoRefresh() override { return --paintLocks; }
  void SetDpiX(int32_t v) override {
    dpiCalls.push_back({false, v, paintLocks > 0});
    TIEView::SetDpiX(v);
  }
  void SetDpiY(int32_t v) override {
    dpiCalls.push_back({true, v, paintLocks > 0});
    TIEView::SetDpiY(v);
  }
  void Update() override { ++refreshes; }
  void DoImageChange() override { ++imageChanges; }

  // Shows another buffer, as a view does when its current layer changes.
  void Switch(std::unique_ptr<TIEBitmap> next) {
    bitmap = std::move(next);
    NotifyChange();
  }

  std::unique_ptr<TIEBitmap> bitmap;  // null: a view without an image buffer
  TBitmap* legacy = nullptr;
  int32_t paintLocks = 0;
  int32_t refreshes = 0;
  int32_t imageChanges = 0;
  std::vector<DpiCall> dpiCalls;
};
