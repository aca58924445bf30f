// Handles whose value is the object's address: a deleted one must stay
// invalid for good, even when objects of the same kind are made right after
// (the heap hands a freed block straight back to the next allocation of its
// size, so without care the old handle would name the new object).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/gdi/gdi.h"
#include "platform/gdi/icon.h"
#include "platform/gdi/imagelist.h"

namespace win {
namespace {

struct HandleKind {
  std::string Name;
  std::function<void*()> Create;
  std::function<bool(void*)> Destroy;
  std::function<bool(void*)> Alive;  // asks through the public calls only
};

bool IsGdiObject(void* h) { return GetObjectType(static_cast<HGDIOBJ>(h)) != 0; }
bool DeleteGdiObject(void* h) { return DeleteObject(static_cast<HGDIOBJ>(h)) != 0; }

HICON MakeIcon() {
  const uint32_t px[4] = {0xFF102030u, 0xFF102030u, 0xFF102030u, 0xFF102030u};
  return CreateIconFromPixels(2, 2, px, nullptr);
}

// Drawing an icon into a DC succeeds only while the icon lives.
bool IconDraws(void* h) {
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bmp = CreateBitmap(2, 2, 1, 32, nullptr);
  HGDIOBJ old = SelectObject(dc, bmp);
  const bool ok = DrawIconEx(dc, 0, 0, static_cast<HICON>(h), 0, 0, 0, nullptr, DI_NORMAL) != 0;
  SelectObject(dc, old);
  DeleteObject(bmp);
  DeleteDC(dc);
  return ok;
}

std::vector<HandleKind> Kinds() {
  LOGFONT lf{};
  lf.lfHeight = -12;
  SetFaceName(lf, "DejaVu Sans");
  return {
      {"pen", [] { return static_cast<void*>(CreatePen(PS_SOLID, 1, RGB(1, 2, 3))); }, DeleteGdiObject, IsGdiObject},
      {"brush", [] { return static_cast<void*>(CreateSolidBrush(RGB(1, 2, 3))); }, DeleteGdiObject, IsGdiObject},
      {"font", [lf] { return static_cast<void*>(CreateFontIndirect(&lf)); }, DeleteGdiObject, IsGdiObject},
      {"bitmap", [] { return static_cast<void*>(CreateBitmap(3, 3, 1, 32, nullptr)); }, DeleteGdiObject,
       IsGdiObject},
      {"region", [] { return static_cast<void*>(CreateRectRgn(0, 0, 4, 4)); }, DeleteGdiObject, IsGdiObject},
      {"palette",
       [] {
         LOGPALETTE lp{};
         lp.palNumEntries = 1;
         return static_cast<void*>(CreatePalette(&lp));
       },
       DeleteGdiObject, IsGdiObject},
      {"memory DC", [] { return static_cast<void*>(CreateCompatibleDC(nullptr)); },
       [](void* h) { return DeleteDC(static_cast<HDC>(h)) != 0; }, IsGdiObject},
      {"icon", [] { return static_cast<void*>(MakeIcon()); },
       [](void* h) { return DestroyIcon(static_cast<HICON>(h)) != 0; }, IconDraws},
      {"image list", [] { return static_cast<void*>(ImageList_Create(4, 4, ILC_COLOR32, 1, 1)); },
       [](void* h) { return ImageList_Destroy(static_cast<HIMAGELIST>(h)) != 0; },
       [](void* h) { return ImageList_Remove(static_cast<HIMAGELIST>(h), -1) != 0; }},
  };
}

TEST(Handles, ADeletedHandleIsNeverReusedAndStaysRefused) {
  for (const HandleKind& k : Kinds()) {
    SCOPED_TRACE(k.Name);
    std::vector<void*> dead;
    for (int i = 0; i < 50; ++i) {
      void* h = k.Create();
      ASSERT_NE(h, nullptr);
      EXPECT_TRUE(k.Alive(h));
      EXPECT_EQ(std::count(dead.begin(), dead.end(), h), 0) << "a deleted handle came back as a new object";
      ASSERT_TRUE(k.Destroy(h));
      dead.push_back(h);
    }
    void* fresh = k.Create();
    for (void* h : dead) {
      EXPECT_FALSE(k.Alive(h));
      EXPECT_FALSE(k.Destroy(h));
    }
    EXPECT_TRUE(k.Alive(fresh));
    EXPECT_TRUE(k.Destroy(fresh));
  }
}

// Objects of many sizes made and deleted in turn, some kept: the kept ones
// stay intact while the memory around them is given back.
TEST(Handles, LiveObjectsSurviveTheirNeighboursDeletion) {
  std::vector<HBITMAP> kept;
  for (int i = 0; i < 2000; ++i) {
    HBITMAP b = CreateBitmap(1 + i % 7, 1, 1, 32, nullptr);
    HBRUSH br = CreateSolidBrush(RGB(uint8_t(i), 0, 0));
    ASSERT_TRUE(DeleteObject(br));
    if (i % 97 == 0) kept.push_back(b);
    else ASSERT_TRUE(DeleteObject(b));
  }
  for (size_t n = 0; n < kept.size(); ++n) {
    BITMAP info{};
    ASSERT_EQ(GetObject(kept[n], sizeof(info), &info), int(sizeof(info)));
    EXPECT_EQ(info.bmWidth, 1 + int(n * 97) % 7);
    EXPECT_TRUE(DeleteObject(kept[n]));
  }
}

}  // namespace
TEST(Handles, LiveCountsFollowCreationAndDeletion) {
  auto gdi = [] { return GetGuiResources(nullptr, GR_GDIOBJECTS); };
  auto user = [] { return GetGuiResources(nullptr, GR_USEROBJECTS); };
  const DWORD objects = gdi(), icons = user();
  HRGN a = CreateRectRgn(0, 0, 5, 5);
  HBRUSH b = CreateSolidBrush(RGB(1, 2, 3));
  HICON i = MakeIcon();
  EXPECT_EQ(gdi(), objects + 2);
  EXPECT_EQ(user(), icons + 1);
  DeleteObject(a);
  EXPECT_EQ(gdi(), objects + 1);
  DeleteObject(b);
  DestroyIcon(i);
  EXPECT_EQ(gdi(), objects);
  EXPECT_EQ(user(), icons);
  // Stock objects belong to the system and are never counted.
  GetStockObject(BLACK_BRUSH);
  GetStockObject(DEFAULT_GUI_FONT);
  EXPECT_EQ(gdi(), objects);
  EXPECT_EQ(GetGuiResources(nullptr, 7), 0u);
}

}  // namespace win
