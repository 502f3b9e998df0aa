// Presses Alt+Space the way a user does, through the system's input queue, so that the hot
// key reaches the launcher whichever window has the focus.

#include <windows.h>

int main() {
  INPUT keys[4] = {};
  const WORD codes[4] = {VK_MENU, VK_SPACE, VK_SPACE, VK_MENU};
  for (int i = 0; i < 4; ++i) {
    keys[i].type = INPUT_KEYBOARD;
    keys[i].ki.wVk = codes[i];
    keys[i].ki.dwFlags = i >= 2 ? KEYEVENTF_KEYUP : 0;
  }
  return SendInput(4, keys, sizeof(INPUT)) == 4 ? 0 : 1;
}
