#include "ui/win32/message_box_placement.h"

#include <windows.h>

#include <gtest/gtest.h>

namespace zelvan {
namespace {

RECT boxRect{};
bool boxSeen = false;

// Runs inside the message box's own loop: notes where the box is and closes it.
void CALLBACK CloseTheBox(HWND, UINT, UINT_PTR timer, DWORD) {
  const HWND box = FindWindowA("#32770", "Zelvan placement");
  if (!box) return;
  KillTimer(nullptr, timer);
  boxSeen = GetWindowRect(box, &boxRect) != 0;
  PostMessageA(box, WM_COMMAND, IDOK, 0);
}

TEST(CentredMessageBox, OpensCentredOnTheGivenArea) {
  RECT screen{};
  SystemParametersInfoA(SPI_GETWORKAREA, 0, &screen, 0);
  // A corner of the screen, away from where the system centres a box.
  const layout::Rect area{screen.left + 10, screen.top + 10, 500, 300};
  boxSeen = false;
  SetTimer(nullptr, 0, 50, &CloseTheBox);
  const int answer = CentredMessageBox(
      area, [] { return MessageBoxA(nullptr, "Where am I?", "Zelvan placement", MB_OK); });
  EXPECT_EQ(answer, IDOK);
  ASSERT_TRUE(boxSeen);
  const int width = boxRect.right - boxRect.left;
  const int height = boxRect.bottom - boxRect.top;
  EXPECT_EQ(boxRect.left, area.left + (area.width - width) / 2);
  EXPECT_EQ(boxRect.top, area.top + (area.height - height) / 2);

  // The hook is gone with the box: the next box is the system's to place.
  boxSeen = false;
  SetTimer(nullptr, 0, 50, &CloseTheBox);
  MessageBoxA(nullptr, "And now?", "Zelvan placement", MB_OK);
  ASSERT_TRUE(boxSeen);
  EXPECT_NE(boxRect.left, area.left + (area.width - (boxRect.right - boxRect.left)) / 2);
}

}  // namespace
}  // namespace zelvan
