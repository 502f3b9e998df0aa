#pragma once

// A self-timing benchmark of the core over the platform's own store and text rules, for
// builds without Google Benchmark (the Windows program's): each figure is the median of
// repetitions, timed with the steady clock, printed as the Google Benchmark rows are.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/file_store.h"
#include "core/folder_search.h"
#include "core/history.h"
#include "core/history_format.h"
#include "core/path_syntax.h"
#include "core/suggestion_rows.h"
#include "core/text_rules.h"

namespace zelvan::bench {

inline std::vector<std::string> Commands(std::size_t count) {
  static const char* kHeads[] = {"firefox https://example.org/page/",
                                 "gimp ~/Pictures/photo-",
                                 "libreoffice /home/ada/Documents/Report ",
                                 "Code /srv/project/src/module_",
                                 "xterm -e htop #",
                                 "notepad C:\\Documents\\",
                                 "abcdef ",
                                 "ssh build-host-",
                                 "C:\\Python\\python.exe script_"};
  std::vector<std::string> commands;
  for (std::size_t i = 0; i < count; ++i) {
    commands.push_back(kHeads[i % std::size(kHeads)] + std::to_string(i * 7919 % 1000003));
  }
  return commands;
}

// Median milliseconds of `repetitions` runs of `work`.
inline double MedianMs(int repetitions, const std::function<void()>& work) {
  std::vector<double> times;
  for (int i = 0; i < repetitions; ++i) {
    const auto start = std::chrono::steady_clock::now();
    work();
    times.push_back(
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
            .count());
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

inline void Run(FileStore& files, const TextRules& text, FolderSearch& folders,
                const PathSyntax& paths, const std::string& historyPath) {
  std::printf("%-40s %12s\n", "Benchmark", "Time (median)");
  for (std::size_t size : {std::size_t{10'000}, std::size_t{100'000}, std::size_t{1'000'000}}) {
    const auto commands = Commands(size);
    files.Write(historyPath, FormatHistoryText(commands));
    History history(files, text, historyPath);
    const RowSources sources{nullptr, folders, paths, text, 481, 9};
    const int repetitions = size >= 1'000'000 ? 5 : 21;

    const double load = MedianMs(repetitions, [&] { history.LoadHistory(); });
    RowSources withHistory = sources;
    withHistory.history = history.Entries();
    const double prefix = MedianMs(repetitions, [&] { BuildSuggestionRows("ABC", withHistory); });
    const double empty = MedianMs(repetitions, [&] { BuildSuggestionRows("", withHistory); });
    std::size_t next = 0;
    const double record =
        MedianMs(size >= 1'000'000 ? 3 : 11, [&] { history.RecordCommand(commands[next++]); });

    std::printf("BuildSuggestionRows_Prefix/%-13zu %9.3f ms\n", size, prefix);
    std::printf("BuildSuggestionRows_Empty/%-14zu %9.3f ms\n", size, empty);
    std::printf("RecordCommand/%-26zu %9.3f ms\n", size, record);
    std::printf("LoadHistory/%-28zu %9.3f ms\n", size, load);
  }
}

}  // namespace zelvan::bench
