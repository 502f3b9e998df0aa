#include "app/linux/stalled_data_home.h"

#include <QFontDatabase>
#include <QIcon>

#include <sys/stat.h>

#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

#include "platform/posix/history_path.h"

namespace zelvan {

namespace {

// A folder no system has: nothing is found in it, at once.
constexpr const char* kNoDataHome = "/nonexistent/zelvan-data-home";

std::string DataHome() {
  const char* set = std::getenv("XDG_DATA_HOME");
  return set && set[0] == '/' ? std::string(set) : PosixHomeFolder() + "/.local/share";
}

// Whether a look at the folder's fonts, as fontconfig makes it, comes back within the deadline.
// The look runs on a thread of its own, which a stalled mount may hold for good.
bool Answers(const std::string& folder, std::chrono::milliseconds deadline) {
  struct Shared {
    std::mutex mutex;
    std::condition_variable done;
    bool answered = false;
  };
  const auto shared = std::make_shared<Shared>();
  try {
    std::thread([shared, path = folder + "/fonts"] {
      struct stat info {};
      stat(path.c_str(), &info);
      const std::lock_guard lock(shared->mutex);
      shared->answered = true;
      shared->done.notify_all();
    }).detach();
  } catch (const std::system_error&) {
    return true;  // not asked: taken as it would be without the look
  }
  std::unique_lock lock(shared->mutex);
  return shared->done.wait_for(lock, deadline, [&] { return shared->answered; });
}

}  // namespace

StalledDataHome::StalledDataHome(std::chrono::milliseconds deadline) {
  if (Answers(DataHome(), deadline)) return;
  stalled_ = true;
  if (const char* set = std::getenv("XDG_DATA_HOME")) original_ = set;
  setenv("XDG_DATA_HOME", kNoDataHome, 1);
}

// The font database lists the fonts (fontconfig reads its settings then), and the icon themes'
// folders are fixed at their first question.
void StalledDataHome::LibrariesRead() {
  if (!stalled_) return;
  QFontDatabase::families();
  QIcon::themeSearchPaths();
  GiveBack();
}

void StalledDataHome::GiveBack() {
  if (!stalled_) return;
  stalled_ = false;
  if (original_) {
    setenv("XDG_DATA_HOME", original_->c_str(), 1);
  } else {
    unsetenv("XDG_DATA_HOME");
  }
}

}  // namespace zelvan
