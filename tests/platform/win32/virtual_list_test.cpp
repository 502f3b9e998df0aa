#include <windows.h>

#include <gtest/gtest.h>

namespace zelvan {
namespace {

// The launcher's list is a list box without data of its own; it must take a large history.
TEST(VirtualListBox, TakesAMillionRowsAndSelectsTheLast) {
  HWND list =
      CreateWindowExA(0, "LISTBOX", "", WS_POPUP | LBS_NODATA | LBS_OWNERDRAWFIXED | LBS_NOTIFY, 0,
                      0, 400, 200, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
  ASSERT_NE(list, nullptr);
  for (WPARAM count : {WPARAM{100'000}, WPARAM{1'000'000}, WPARAM{5'000'000}}) {
    EXPECT_NE(SendMessageA(list, LB_SETCOUNT, count, 0), LB_ERRSPACE) << count;
    EXPECT_EQ(SendMessageA(list, LB_GETCOUNT, 0, 0), static_cast<LRESULT>(count));
    SendMessageA(list, LB_SETCURSEL, count - 1, 0);
    EXPECT_EQ(SendMessageA(list, LB_GETCURSEL, 0, 0), static_cast<LRESULT>(count - 1));
    SendMessageA(list, LB_SETCURSEL, static_cast<WPARAM>(-1), 0);
    EXPECT_EQ(SendMessageA(list, LB_GETCURSEL, 0, 0), LB_ERR);
  }
  DestroyWindow(list);
}

}  // namespace
}  // namespace zelvan
