// Loading the history as the program does at start: once, in a fresh process, where every
// page the load touches is a new page (Google Benchmark's repetitions in one process hide
// that). Writes a history of each size, then starts itself once per run to load it.
//
//   zelvan_cold_load [RUNS]            prints the median over RUNS fresh processes per size
//   zelvan_cold_load --load PATH       loads PATH once; prints milliseconds and page faults

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/bench_history.h"
#include "core/history.h"
#include "platform/posix/utf8_text_rules.h"

namespace {

struct Load {
  double ms = 0;
  long faults = 0;
  std::size_t entries = 0;
};

long MinorFaults() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_minflt;
}

int LoadOnce(const char* path) {
  zelvan::PosixFileStore files;
  zelvan::Utf8TextRules text;
  zelvan::History history(files, text, path);
  const long faults = MinorFaults();
  const auto start = std::chrono::steady_clock::now();
  history.LoadHistory();
  const auto end = std::chrono::steady_clock::now();
  std::printf("%.3f %ld %zu\n", std::chrono::duration<double, std::milli>(end - start).count(),
              MinorFaults() - faults, history.Entries()->size());
  return 0;
}

// Runs this program with --load in a new process and reads what it printed.
bool LoadInChild(const std::string& path, Load& load) {
  int pipeFds[2];
  if (pipe(pipeFds) != 0) return false;
  const pid_t child = fork();
  if (child < 0) return false;
  if (child == 0) {
    dup2(pipeFds[1], STDOUT_FILENO);
    close(pipeFds[0]);
    close(pipeFds[1]);
    execl("/proc/self/exe", "zelvan_cold_load", "--load", path.c_str(),
          static_cast<char*>(nullptr));
    _exit(127);
  }
  close(pipeFds[1]);
  char out[256] = {};
  std::size_t length = 0;
  for (ssize_t got; length + 1 < sizeof out &&
                    (got = read(pipeFds[0], out + length, sizeof out - 1 - length)) > 0;) {
    length += static_cast<std::size_t>(got);
  }
  close(pipeFds[0]);
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 &&
         std::sscanf(out, "%lf %ld %zu", &load.ms, &load.faults, &load.entries) == 3;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--load") == 0) return LoadOnce(argv[2]);
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 9;
  std::printf("LoadHistory in a fresh process, file in the page cache (%d processes per size)\n",
              runs);
  for (std::size_t size : {std::size_t{10'000}, std::size_t{100'000}, std::size_t{1'000'000}}) {
    zelvan::bench::HistoryFileFixture file(size);
    std::vector<Load> loads;
    for (int i = 0; i < runs; ++i) {
      Load load;
      if (!LoadInChild(file.path(), load) || load.entries != size) {
        std::fprintf(stderr, "zelvan_cold_load: the load of %zu entries failed\n", size);
        return 1;
      }
      loads.push_back(load);
    }
    std::sort(loads.begin(), loads.end(), [](const Load& a, const Load& b) { return a.ms < b.ms; });
    const Load& median = loads[loads.size() / 2];
    std::printf(
        "LoadHistory/%-8zu median %8.2f ms over %d processes (%.2f to %.2f), %ld page "
        "faults\n",
        size, median.ms, runs, loads.front().ms, loads.back().ms, median.faults);
  }
  return 0;
}
