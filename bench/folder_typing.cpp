// A name typed letter by letter into a folder of a million entries on tmpfs, after the folder's
// path, at three paces: the time from the last key to its rows being ready for the window (taken
// from the reader on the window's thread), and the processor time of the whole. The folder reads
// are driven as the controller drives them (a read started at every change of the box, rows
// taken when a read wakes the window's thread) over the real Linux folder search; the window
// itself is left out, so the time to paint the rows is not in these figures. `ls -U` (the
// kernel's order, unsorted) and `ls` list the same folder in the same run, for reference; the
// full read's figures also go to the summary (ZELVAN_FIGURES).
//
//   zelvan_folder_typing [FOLDER]   types into FOLDER when it holds the entries already;
//                                   otherwise makes them in a new folder in /dev/shm

#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/folder_reader.h"
#include "core/path_syntax.h"
#include "core/suggestion_rows.h"
#include "platform/posix/posix_folder_search.h"

namespace {

using Clock = std::chrono::steady_clock;
using zelvan::FolderReader;

constexpr int kEntries = 1'000'000;
const std::string kTyped = "file_0999";  // 1,000 names begin with it

double Seconds(const timeval& time) {
  return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) / 1e6;
}

double ProcessorSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
}

double Ms(Clock::duration duration) {
  return std::chrono::duration<double, std::milli>(duration).count();
}

bool HoldsEntries(const std::string& folder) {
  struct stat info {};
  return stat((folder + "/file_0999999").c_str(), &info) == 0;
}

// Made in an order unlike the names' own, as a folder's files mostly are: the folder lists them
// in no sorted order.
void MakeEntries(const std::string& folder) {
  char name[32];
  for (int i = 0; i < kEntries; ++i) {
    std::snprintf(name, sizeof name, "/file_%07d", static_cast<int>(i * 7919LL % kEntries));
    const int fd = open((folder + name).c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd >= 0) close(fd);
  }
}

// A listing is kept only once the folder's times are a few seconds old.
void AwaitSettled(const std::string& folder) {
  for (;;) {
    struct stat info {};
    if (stat(folder.c_str(), &info) != 0 || info.st_ctim.tv_sec + 3 < time(nullptr)) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
}

// The window's thread: counts the reads' wakes and takes the rows a wake brings.
struct Window {
  std::mutex mutex;
  std::condition_variable woken;
  int wakes = 0;
  int seen = 0;

  void Wake() {
    const std::lock_guard lock(mutex);
    ++wakes;
    woken.notify_all();
  }
  // Takes rows until `until`; with no `until`, until rows come. Returns the last rows taken.
  std::optional<zelvan::FolderRows> TakeRows(FolderReader& reader,
                                             std::optional<Clock::time_point> until) {
    std::optional<zelvan::FolderRows> taken;
    for (;;) {
      {
        std::unique_lock lock(mutex);
        const auto ready = [&] { return wakes > seen; };
        if (until) {
          if (!woken.wait_until(lock, *until, ready)) return taken;
        } else if (!woken.wait_for(lock, std::chrono::minutes(2), ready)) {
          return taken;
        }
        seen = wakes;
      }
      if (auto rows = reader.TakeRows()) {
        taken = std::move(rows);
        if (!until) return taken;
      }
    }
  }
};

void TypeAtPace(const std::shared_ptr<zelvan::PosixFolderSearch>& folders,
                const std::string& folder, std::chrono::milliseconds pace, double fullRead) {
  const zelvan::PosixPathSyntax paths;
  folders->Forget();  // the folder's path has just been typed: nothing of it is kept yet
  Window window;
  FolderReader reader(folders, [&window] { window.Wake(); });
  const double processorStart = ProcessorSeconds();
  const Clock::time_point start = Clock::now();
  std::string text = folder + "/";
  Clock::time_point lastKey;
  for (std::size_t letter = 0; letter <= kTyped.size(); ++letter) {
    if (letter > 0) {
      window.TakeRows(reader, start + pace * static_cast<int>(letter));
      text += kTyped[letter - 1];
    }
    lastKey = Clock::now();
    reader.Start(zelvan::FolderQueryFor(text, paths));
  }
  const auto rows = window.TakeRows(reader, std::nullopt);
  const Clock::time_point shown = Clock::now();
  const double processorToRows = ProcessorSeconds() - processorStart;
  // Reads given up keep the processor busy until they notice: their time counts too.
  std::this_thread::sleep_for(std::chrono::seconds(3));
  const double processorAll = ProcessorSeconds() - processorStart;
  std::printf(
      "%.2f s a letter: last key to its rows ready %.1f ms (%zu rows); processor %.2f s to the "
      "rows, %.2f s with 3 s after (%.1f full reads)\n",
      static_cast<double>(pace.count()) / 1000, Ms(shown - lastKey), rows ? rows->size() : 0,
      processorToRows, processorAll, processorAll / fullRead);
}

struct Listed {
  double ms = 0;
  double processor = 0;  // seconds, user and system
};

// `ls` with `option` over the folder, its output thrown away: its time and processor time.
std::optional<Listed> TimeLs(const char* option, const std::string& folder) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  std::string program = "ls";
  std::vector<char*> argv = {program.data()};
  std::string flag = option;
  if (!flag.empty()) argv.push_back(flag.data());
  std::string path = folder;
  argv.push_back(path.data());
  argv.push_back(nullptr);
  const Clock::time_point start = Clock::now();
  pid_t child = 0;
  const int failed = posix_spawnp(&child, "ls", &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (failed) return std::nullopt;
  int status = 0;
  rusage usage{};
  if (wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) || WEXITSTATUS(status)) {
    return std::nullopt;
  }
  return Listed{Ms(Clock::now() - start), Seconds(usage.ru_utime) + Seconds(usage.ru_stime)};
}

// The run of three `ls` with the median processor time.
std::optional<Listed> LsMedian(const char* option, const std::string& folder) {
  std::vector<Listed> runs;
  for (int i = 0; i < 3; ++i) {
    const auto listed = TimeLs(option, folder);
    if (!listed) return std::nullopt;
    runs.push_back(*listed);
  }
  std::sort(runs.begin(), runs.end(),
            [](const Listed& a, const Listed& b) { return a.processor < b.processor; });
  return runs[1];
}

// One row of the summary table, as bench/figures.py writes it.
void Record(const std::string& what, const std::string& zelvan, const std::string& peers,
            const std::string& target) {
  const char* path = std::getenv("ZELVAN_FIGURES");
  if (!path) return;
  std::ofstream(path, std::ios::app)
      << R"({"what": ")" << what << R"(", "zelvan": ")" << zelvan << R"(", "peers": {)" << peers
      << R"(}, "target": ")" << target << "\"}\n";
}

std::string Figure(const Listed& listed) {
  char text[64];
  std::snprintf(text, sizeof text, "%.0f ms, processor %.2f s", listed.ms, listed.processor);
  return text;
}

// One read of the whole folder, listed and sorted: with no name to match, and with the rows of
// every entry, as for the folder's path alone.
// Returns the processor time of the read without rows, the measure of the typing's.
double OneFullRead(const std::shared_ptr<zelvan::PosixFolderSearch>& folders,
                   const std::string& folder, bool record) {
  const zelvan::PosixPathSyntax paths;
  double listing = 0;
  Listed read;
  for (const char* rest : {"-", ""}) {
    folders->Forget();
    const double processorStart = ProcessorSeconds();
    const Clock::time_point start = Clock::now();
    const auto rows =
        zelvan::ListFolderRows(zelvan::FolderQueryFor(folder + "/" + rest, paths), *folders);
    const double processor = ProcessorSeconds() - processorStart;
    const double ms = Ms(Clock::now() - start);
    if (rows.empty()) {
      listing = processor;
      read = {ms, processor};
    }
    std::printf("one full read, %zu rows: %.1f ms, processor %.2f s\n", rows.size(), ms, processor);
  }
  if (record) {
    const auto unsorted = LsMedian("-U", folder);
    const auto sorted = LsMedian("", folder);
    if (unsorted && sorted) {
      std::printf("the same folder listed by ls -U: %s; by ls: %s (medians over 3)\n",
                  Figure(*unsorted).c_str(), Figure(*sorted).c_str());
      Record("one full read of a folder of 1,000,000 names (tmpfs), no rows", Figure(read),
             R"("ls -U": ")" + Figure(*unsorted) + R"(", "ls": ")" + Figure(*sorted) + "\"",
             "processor <= ls -U's");
    } else {
      std::printf("ls could not list the folder\n");
    }
  }
  return listing;
}

}  // namespace

int main(int argc, char** argv) {
  std::string folder = argc > 1 ? argv[1] : "";
  const bool made = folder.empty() || !HoldsEntries(folder);
  if (folder.empty()) {
    std::string pattern = "/dev/shm/zelvan-folder-typing-XXXXXX";
    if (!mkdtemp(pattern.data())) {
      std::perror("mkdtemp");
      return 1;
    }
    folder = pattern;
  } else {
    std::filesystem::create_directories(folder);
  }
  if (made) MakeEntries(folder);
  AwaitSettled(folder);
  std::printf("== A 9-letter name typed into a folder of %d entries (%s)\n", kEntries,
              folder.c_str());
  const auto folders = std::make_shared<zelvan::PosixFolderSearch>();
  OneFullRead(folders, folder, false);  // warms the system's own caches
  const double fullRead = OneFullRead(folders, folder, true);
  for (const int pace : {150, 1000, 2500})
    TypeAtPace(folders, folder, std::chrono::milliseconds(pace), fullRead);
  folders->Forget();
  if (made && argc <= 1) std::filesystem::remove_all(folder);
  return 0;
}
