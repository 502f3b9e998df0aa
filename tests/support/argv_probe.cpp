// A program the launcher starts in tests: it writes its arguments, one per line, and where
// its standard streams lead to the file named by $ZELVAN_PROBE_OUT, published whole; and it
// appends its arguments, joined by "|", as one line to the file named by $ZELVAN_PROBE_LOG.
// Beside the report, in "<report>.start", it writes its working folder and the variables a
// launcher must not hand on, before the report itself is published.

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

std::string Target(int fd) {
  char buffer[4096];
  const std::string link = "/proc/self/fd/" + std::to_string(fd);
  const ssize_t length = readlink(link.c_str(), buffer, sizeof buffer - 1);
  return length < 0 ? "closed" : std::string(buffer, static_cast<std::size_t>(length));
}

// The descriptors this process was started with, in order.
std::string OpenDescriptors() {
  std::string list;
  DIR* folder = opendir("/proc/self/fd");
  if (!folder) return "unknown";
  const int own = dirfd(folder);
  std::vector<int> fds;
  while (const dirent* entry = readdir(folder)) {
    if (entry->d_name[0] == '.') continue;
    const int fd = std::atoi(entry->d_name);
    if (fd != own) fds.push_back(fd);
  }
  closedir(folder);
  std::sort(fds.begin(), fds.end());
  for (int fd : fds) list += (list.empty() ? "" : ",") + std::to_string(fd);
  return list;
}

std::string WorkingFolder() {
  char buffer[4096];
  return getcwd(buffer, sizeof buffer) ? std::string(buffer) : "unknown";
}

}  // namespace

int main(int argc, char** argv) {
  if (const char* log = std::getenv("ZELVAN_PROBE_LOG")) {
    std::string line;
    for (int i = 1; i < argc; ++i) line += (i > 1 ? "|" : "") + std::string(argv[i]);
    line += "\n";
    if (FILE* file = std::fopen(log, "ab")) {
      std::fwrite(line.data(), 1, line.size(), file);
      std::fclose(file);
    }
  }
  const char* out = std::getenv("ZELVAN_PROBE_OUT");
  if (!out) return 2;
  std::string report = "fds=" + OpenDescriptors() + "\nstdin=" + Target(0) +
                       "\nstdout=" + Target(1) + "\nstderr=" + Target(2) + "\n";
  for (int i = 1; i < argc; ++i) report += std::string("arg=") + argv[i] + "\n";
  std::string start = "cwd=" + WorkingFolder() + "\n";
  for (const char* name :
       {"QT_QPA_PLATFORM", "XDG_ACTIVATION_TOKEN", "DESKTOP_STARTUP_ID", "XDG_DATA_HOME"}) {
    const char* value = std::getenv(name);
    start += std::string(name) + "=" + (value ? value : "<unset>") + "\n";
  }
  if (FILE* file = std::fopen((std::string(out) + ".start").c_str(), "wb")) {
    std::fwrite(start.data(), 1, start.size(), file);
    std::fclose(file);
  }
  const std::string temporary = std::string(out) + ".part";
  FILE* file = std::fopen(temporary.c_str(), "wb");
  if (!file) return 3;
  std::fwrite(report.data(), 1, report.size(), file);
  std::fclose(file);
  return std::rename(temporary.c_str(), out) == 0 ? 0 : 4;
}
