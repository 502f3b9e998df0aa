#include "app/linux/clean_start.h"

#include <glib.h>
#include <unistd.h>

#include <cstdlib>

namespace zelvan {

void PrepareCleanStarts(bool platformSetHere) {
  if (platformSetHere) unsetenv("QT_QPA_PLATFORM");
  // Each token is spent once; a program started later must ask for its own.
  unsetenv("XDG_ACTIVATION_TOKEN");
  unsetenv("DESKTOP_STARTUP_ID");
  // Where the home folder cannot be entered, programs start where the launcher was started.
  const int entered = chdir(g_get_home_dir());
  static_cast<void>(entered);
}

}  // namespace zelvan
