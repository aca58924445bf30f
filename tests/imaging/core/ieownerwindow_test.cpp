#include <gtest/gtest.h>

#include <memory>

#include "imaging/core/iebits.h"
#include "platform/vcl/extctrls.h"
#include "tests/platform/vcl/controls_test.h"

namespace {

class OwnerWindow : public vcltest::VclTest {};

TEST_F(OwnerWindow, TheFirstWindowedControlUpTheOwnerChainDecides) {
  TForm* shown = MakeForm({10, 10, 200, 150});
  shown->Show();
  Pump();
  ASSERT_TRUE(shown->HandleAllocated());
  TForm* hidden = MakeForm({10, 10, 200, 150});
  ASSERT_FALSE(hidden->HandleAllocated());

  struct Case {
    const char* name;
    TComponent* component;
    win::HWND expected;
  };
  // component <- TImage (no window) <- shown form
  auto* picture = new TImage(shown);
  auto* behindPicture = new TComponent(picture);
  // component <- panel without a window yet <- shown form: the panel answers
  auto* panel = new TPanel(shown);
  auto* behindPanel = new TComponent(panel);
  // component <- form without a window
  auto* onHidden = new TComponent(hidden);
  // no windowed control at all
  TComponent root(nullptr);
  auto* orphan = new TComponent(&root);
  ASSERT_FALSE(panel->HandleAllocated());

  const Case cases[] = {
      {"owned by a form with a window", new TComponent(shown), shown->Handle()},
      {"the form itself", shown, shown->Handle()},
      {"an unwindowed owner first", behindPicture, shown->Handle()},
      {"a windowed owner without a window first", behindPanel, nullptr},
      {"owned by a form without a window", onHidden, nullptr},
      {"no windowed owner", orphan, nullptr},
      {"no component", nullptr, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(IEFindOwnerWindowHandle(c.component), c.expected);
  }
  // Once the panel has its window, that window answers.
  panel->SetParent(shown);
  panel->HandleNeeded();
  ASSERT_TRUE(panel->HandleAllocated());
  EXPECT_EQ(IEFindOwnerWindowHandle(behindPanel), panel->Handle());
}

}  // namespace
