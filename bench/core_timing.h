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

#include "bench/typed_commands.h"
#include "core/file_store.h"
#include "core/folder_search.h"
#include "core/history.h"
#include "core/history_format.h"
#include "core/path_syntax.h"
#include "core/suggestion_rows.h"
#include "core/text_rules.h"

namespace zelvan::bench {

// Commands of a Windows user, some with capitals and Cyrillic (UTF-8).
inline std::vector<std::string> Commands(std::size_t count) {
  return CommandsFrom(count, {"\xD0\x94\xD0\xBE\xD0\xBA\xD1\x83\xD0\xBC\xD0\xB5\xD0\xBD\xD1\x82 ",
                              "notepad C:\\Documents\\", "abcdef ", "ssh build-host-",
                              "C:\\Python\\python.exe script_"});
}

// Milliseconds one run of `work` takes.
inline double TimeMs(const std::function<void()>& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
      .count();
}

inline double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// Median milliseconds of `repetitions` runs of `work`.
inline double MedianMs(int repetitions, const std::function<void()>& work) {
  std::vector<double> times;
  for (int i = 0; i < repetitions; ++i) times.push_back(TimeMs(work));
  return Median(times);
}

// A store that adds up the time its calls take, to tell a record's time in the store (the
// write with its flush and replace, the read-back) from its work in memory.
class TimedFileStore final : public FileStore {
 public:
  explicit TimedFileStore(FileStore& store) : store_(store) {}

  bool IsFile(const std::string& path) override {
    bool is = false;
    others += TimeMs([&] { is = store_.IsFile(path); });
    return is;
  }
  std::string Read(const std::string& path) override {
    std::string bytes;
    reads += TimeMs([&] { bytes = store_.Read(path); });
    return bytes;
  }
  std::string ReadInto(const std::string& path, std::string spent) override {
    std::string bytes;
    reads += TimeMs([&] { bytes = store_.ReadInto(path, std::move(spent)); });
    return bytes;
  }
  void PrepareBlock(void* data, std::size_t size) override { store_.PrepareBlock(data, size); }
  void Write(const std::string& path, std::string_view bytes) override {
    writes += TimeMs([&] { store_.Write(path, bytes); });
  }
  FileStamp Stamp(const std::string& path) override {
    FileStamp stamp;
    others += TimeMs([&] { stamp = store_.Stamp(path); });
    return stamp;
  }
  std::unique_ptr<FileLock> Lock(const std::string& path) override {
    std::unique_ptr<FileLock> lock;
    others += TimeMs([&] { lock = store_.Lock(path); });
    return lock;
  }
  void RemoveLeftovers(const std::string& path) override {
    others += TimeMs([&] { store_.RemoveLeftovers(path); });
  }

  double Total() const { return reads + writes + others; }
  void Reset() { reads = writes = others = 0; }

  double reads = 0;
  double writes = 0;
  double others = 0;  // lock, stamps and the like

 private:
  FileStore& store_;
};

// Where one record's time goes, on one line.
inline void PrintRecordPhases(const char* name, std::size_t size, double total,
                              const TimedFileStore& store) {
  std::printf(
      "%s/%zu phases: %.0f ms = write (flushed, replaced) %.0f + read-back %.0f + "
      "lock and stamps %.0f + in memory %.0f\n",
      name, size, total, store.writes, store.reads, store.others, total - store.Total());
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
    // The first record after a load looks through the whole list for equal keys; the ones
    // after it, as in a running program, know that the list they read back holds none.
    std::size_t next = 0;
    const auto record = [&] { history.RecordCommand(commands[next++]); };
    const int records = size >= 1'000'000 ? 3 : 11;
    std::vector<double> afterLoad;
    for (int i = 0; i < records; ++i) {
      history.LoadHistory();
      afterLoad.push_back(TimeMs(record));
    }
    const double later = MedianMs(records, record);

    std::printf("BuildSuggestionRows_Prefix/%-13zu %9.3f ms\n", size, prefix);
    std::printf("BuildSuggestionRows_Empty/%-14zu %9.3f ms\n", size, empty);
    std::printf("RecordCommand_AfterLoad/%-16zu %9.3f ms\n", size, Median(afterLoad));
    std::printf("RecordCommand/%-26zu %9.3f ms\n", size, later);
    std::printf("LoadHistory/%-28zu %9.3f ms\n", size, load);

    if (size >= 1'000'000) {
      TimedFileStore timed(files);
      History watched(timed, text, historyPath);
      watched.LoadHistory();
      timed.Reset();
      const double first = TimeMs([&] { watched.RecordCommand(commands[next++]); });
      PrintRecordPhases("RecordCommand_AfterLoad", size, first, timed);
      timed.Reset();
      const double second = TimeMs([&] { watched.RecordCommand(commands[next++]); });
      PrintRecordPhases("RecordCommand", size, second, timed);
    }
  }
}

}  // namespace zelvan::bench
