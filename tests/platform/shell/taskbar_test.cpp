#include "platform/shell/folders/taskbar.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

// COM on the test's thread, with the taskbar class in the table, for one test.
struct TaskbarFixture : ::testing::Test {
  void SetUp() override {
    ASSERT_GE(win::CoInitializeEx(nullptr, win::COINIT_APARTMENTTHREADED), 0);
    win::RegisterTaskbarListClass();
  }
  void TearDown() override {
    win::UnregisterTaskbarListClass();
    win::CoUninitialize();
  }
};

}  // namespace

TEST_F(TaskbarFixture, TheClassGivesAnObjectWhoseCallsAreAllNotImplemented) {
  // The class and interface ids as the platform's shell publishes them.
  const win::CLSID clsid{0x56FDF344, 0xFD6D, 0x11D0, {0x95, 0x8A, 0x00, 0x60, 0x97, 0xC9, 0xA0, 0x90}};
  const win::IID iid2{0x602D4995, 0xB13A, 0x429B, {0xA6, 0x6E, 0x19, 0x35, 0xE4, 0x4F, 0x43, 0x17}};
  win::TComPtr<win::ITaskbarList2> list;
  ASSERT_EQ(win::CoCreateInstance(clsid, nullptr, win::CLSCTX_INPROC_SERVER, iid2, list.put_void()), win::S_OK);
  ASSERT_TRUE(list);
  constexpr win::HRESULT notImpl = win::HRESULT(0x80004001u);
  auto* wnd = reinterpret_cast<win::HWND>(uintptr_t(0x1234));
  EXPECT_EQ(list->HrInit(), notImpl);
  EXPECT_EQ(list->AddTab(wnd), notImpl);
  EXPECT_EQ(list->DeleteTab(wnd), notImpl);
  EXPECT_EQ(list->ActivateTab(wnd), notImpl);
  EXPECT_EQ(list->SetActiveAlt(wnd), notImpl);
  EXPECT_EQ(list->MarkFullscreenWindow(wnd, true), notImpl);
  EXPECT_EQ(list->MarkFullscreenWindow(wnd, false), notImpl);
}

TEST_F(TaskbarFixture, InterfacesAreTheSameObjectAndCountedReferencesFreeIt) {
  win::TComPtr<win::IUnknown> unk;
  ASSERT_EQ(win::CoCreateInstance(win::CLSID_TaskbarList, nullptr, win::CLSCTX_INPROC_SERVER, win::IID_IUnknown,
                                  unk.put_void()),
            win::S_OK);
  win::TComPtr<win::ITaskbarList> one;
  win::TComPtr<win::ITaskbarList2> two;
  ASSERT_EQ(unk->QueryInterface(win::IID_ITaskbarList, one.put_void()), win::S_OK);
  ASSERT_EQ(unk->QueryInterface(win::IID_ITaskbarList2, two.put_void()), win::S_OK);
  EXPECT_EQ(static_cast<win::ITaskbarList*>(two.get()), one.get());
  // Three holders: one more and one less leaves three.
  EXPECT_EQ(two->AddRef(), 4u);
  EXPECT_EQ(two->Release(), 3u);

  void* other = &unk;
  EXPECT_EQ(unk->QueryInterface(win::IID_IMalloc, &other), win::E_NOINTERFACE);
  EXPECT_EQ(other, nullptr);
  // The holders release the object when they go; the leak checker sees it freed.
}

TEST_F(TaskbarFixture, AnInterfaceTheObjectLacksIsRefusedWithoutAnObject) {
  void* out = &out;
  EXPECT_EQ(win::CoCreateInstance(win::CLSID_TaskbarList, nullptr, win::CLSCTX_INPROC_SERVER, win::IID_IMalloc, &out),
            win::E_NOINTERFACE);
  EXPECT_EQ(out, nullptr);
}

TEST(TaskbarClass, WithoutRegistrationOrWithoutComThereIsNoObject) {
  void* out = &out;
  // A fresh thread has no COM, whatever the tests before left on this one.
  std::thread([&] {
    EXPECT_EQ(win::CoCreateInstance(win::CLSID_TaskbarList, nullptr, win::CLSCTX_INPROC_SERVER,
                                    win::IID_ITaskbarList2, &out),
              win::CO_E_NOTINITIALIZED);
  }).join();
  EXPECT_EQ(out, nullptr);
  ASSERT_GE(win::CoInitializeEx(nullptr, win::COINIT_APARTMENTTHREADED), 0);
  out = &out;
  EXPECT_EQ(win::CoCreateInstance(win::CLSID_TaskbarList, nullptr, win::CLSCTX_INPROC_SERVER, win::IID_ITaskbarList2,
                                  &out),
            win::REGDB_E_CLASSNOTREG);
  EXPECT_EQ(out, nullptr);
  win::CoUninitialize();
}
