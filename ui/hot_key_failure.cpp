/*
 * Joins the fixed failure sentence, a blank line and one way in; the tray icon counts only when
 * the desktop is not Windows.
 */
#include "ui/hot_key_failure.h"

#include "core/user_texts.h"

namespace zelvan {

std::string HotKeyFailureText(DesktopKind desktop, bool trayIconShown) {
  const char* wayIn = desktop == DesktopKind::Windows ? texts::kHotKeyTakenWindows
                      : trayIconShown                 ? texts::kHotKeyTakenWithTray
                                                      : texts::kHotKeyTakenWithoutTray;
  return std::string(texts::kHotKeyFailed) + "\n\n" + wayIn;
}

}  // namespace zelvan
