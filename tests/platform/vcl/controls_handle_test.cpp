// A windowed control gives its window up and takes one back: a released
// window lives on without reaching the control, an adopted one reaches it
// and gives it its bounds.
#include <gtest/gtest.h>

#include "platform/rtl/sysutils.h"
#include "tests/platform/vcl/controls_test.h"

namespace vcltest {
namespace {

constexpr win::UINT kPing = win::WM_USER + 7;

// Answers kPing with 42 and counts it.
class TPinged : public TCustomControl {
public:
  explicit TPinged(TComponent* AOwner) : TCustomControl(AOwner) {}
  int Pings = 0;

protected:
  void WndProc(TMessage& m) override {
    if (m.Msg == kPing) {
      ++Pings;
      m.Result = 42;
      return;
    }
    TCustomControl::WndProc(m);
  }
};

TEST_F(VclTest, AReleasedWindowLivesOnWithoutItsControlAndComesBackWhenAdopted) {
  TForm* f = ShownForm();
  auto* c = Add<TPinged>(f, {10, 10, 60, 40});
  const win::HWND h = c->Handle();
  ASSERT_EQ(win::SendMessage(h, kPing, 0, 0), 42);

  EXPECT_EQ(c->ReleaseWindowHandle(), h);
  EXPECT_FALSE(c->HandleAllocated());
  EXPECT_TRUE(win::IsWindow(h));
  EXPECT_EQ(TWinControl::FindControl(h), nullptr);
  EXPECT_EQ(win::SendMessage(h, kPing, 0, 0), 0);
  EXPECT_EQ(c->Pings, 1);
  win::SetWindowPos(h, nullptr, 20, 30, 70, 35, win::SWP_NOZORDER | win::SWP_NOACTIVATE);

  c->AdoptWindowHandle(h);
  EXPECT_EQ(c->Handle(), h);
  EXPECT_EQ(TWinControl::FindControl(h), c);
  EXPECT_EQ(win::SendMessage(h, kPing, 0, 0), 42);
  EXPECT_EQ(c->Pings, 2);
  EXPECT_EQ(c->BoundsRect(), TRect(20, 30, 90, 65));
}

TEST_F(VclTest, OnlyAControlWithoutAWindowAdoptsAWindowOfNoControl) {
  TForm* f = ShownForm();
  auto* a = Add<TPinged>(f, {10, 10, 60, 40});
  auto* b = Add<TPinged>(f, {70, 10, 120, 40});
  const win::HWND released = a->ReleaseWindowHandle();
  EXPECT_THROW(b->AdoptWindowHandle(released), EInvalidOperation);  // b has a window
  const win::HWND own = b->ReleaseWindowHandle();
  EXPECT_THROW(b->AdoptWindowHandle(f->Handle()), EInvalidOperation);  // the form's
  b->AdoptWindowHandle(own);
  a->AdoptWindowHandle(released);
  EXPECT_EQ(a->Handle(), released);
  EXPECT_EQ(b->Handle(), own);
}

}  // namespace
}  // namespace vcltest
