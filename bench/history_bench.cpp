// Speed of the work done on each keystroke and each launch, over large histories.

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "bench/bench_history.h"
#include "core/history.h"
#include "core/path_syntax.h"
#include "core/suggestion_rows.h"
#include "platform/posix/posix_folder_search.h"
#include "platform/posix/utf8_text_rules.h"
#include "support/temp_folder.h"

namespace zelvan {
namespace {

using bench::HistoryFileFixture;
using bench::MakeCommands;

const Utf8TextRules kText;
const PosixPathSyntax kPaths;

std::shared_ptr<const HistoryList> MakeHistory(std::size_t count) {
  const auto commands = MakeCommands(count);
  return std::make_shared<const HistoryList>(
      std::vector<std::string_view>(commands.begin(), commands.end()), kText);
}

void BuildRowsFor(benchmark::State& state, std::string_view text) {
  const auto history = MakeHistory(static_cast<std::size_t>(state.range(0)));
  PosixFolderSearch folders;
  const RowSources sources{history, folders, kPaths, kText, 481, 9};
  std::size_t rows = 0;
  for (auto _ : state) {
    const auto built = BuildSuggestionRows(text, sources);
    rows = built->size();
    benchmark::DoNotOptimize(built);
  }
  state.counters["rows"] = static_cast<double>(rows);
}

void BM_BuildSuggestionRows_Prefix(benchmark::State& state) { BuildRowsFor(state, "ABC"); }

// Longer than the part of each key kept in full: the ninth of the entries that share it are
// upper-cased and compared one by one.
void BM_BuildSuggestionRows_LongPrefix(benchmark::State& state) {
  BuildRowsFor(state, "firefox https://example.org/page/1");
}

// Only the core's share of the empty box: the rows (every history entry, taken by a flag) and
// the display texts of the dozen rows the list paints. The window's reset over every row is
// timed by BM_WindowRows/EmptyBox (window_bench.cpp).
void BM_EmptyBox_CoreOnly(benchmark::State& state) {
  const auto history = MakeHistory(static_cast<std::size_t>(state.range(0)));
  PosixFolderSearch folders;
  const RowSources sources{history, folders, kPaths, kText, 481, 9};
  for (auto _ : state) {
    const auto built = BuildSuggestionRows("", sources);
    // The list paints about a dozen rows: their display texts are part of the cost.
    for (std::size_t i = built->size() - 12; i < built->size(); ++i) {
      benchmark::DoNotOptimize(built->DisplayText(i));
    }
  }
}

void BM_RecordCommand(benchmark::State& state) {
  HistoryFileFixture file(static_cast<std::size_t>(state.range(0)));
  History history(file.store(), kText, file.path());
  history.LoadHistory();
  std::size_t next = 0;
  for (auto _ : state) {
    // Recording an entry again moves it to the end; the size stays the same.
    history.RecordCommand(file.commands()[next++ % file.commands().size()]);
  }
}

// The first record after a load, which looks through the whole list for entries with equal keys
// (the records after it know the list they read back holds none).
void BM_RecordCommand_AfterLoad(benchmark::State& state) {
  HistoryFileFixture file(static_cast<std::size_t>(state.range(0)));
  History history(file.store(), kText, file.path());
  std::size_t next = 0;
  for (auto _ : state) {
    state.PauseTiming();
    history.LoadHistory();
    state.ResumeTiming();
    history.RecordCommand(file.commands()[next++ % file.commands().size()]);
  }
}

// What sharing the history with other copies adds to each record: the lock, and the stamps
// taken before the change and after the write.
void BM_RecordSharingCost(benchmark::State& state) {
  HistoryFileFixture file(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    const auto lock = file.store().Lock(file.path());
    benchmark::DoNotOptimize(file.store().Stamp(file.path()));
    benchmark::DoNotOptimize(file.store().Stamp(file.path()));
  }
}

void BM_LoadHistory(benchmark::State& state) {
  HistoryFileFixture file(static_cast<std::size_t>(state.range(0)));
  History history(file.store(), kText, file.path());
  for (auto _ : state) history.LoadHistory();
}

// A path text over a folder of that many entries: the listing and the rows. `kept` times a
// letter typed in the folder listed last, whose names are filtered again; otherwise every
// letter reads the folder, as the first one in a folder does.
void BM_BuildSuggestionRows_Folder(benchmark::State& state, bool kept) {
  const support::TempFolder temporary;
  const std::string& folder = temporary.path();
  for (long i = 0; i < state.range(0); ++i) {
    std::FILE* file = std::fopen((folder + "/entry-" + std::to_string(i)).c_str(), "w");
    if (file) std::fclose(file);
  }
  // A folder changed in the last seconds is never kept: this one was changed a minute ago.
  const timespec times[2] = {{0, UTIME_OMIT}, {time(nullptr) - 60, 0}};
  utimensat(AT_FDCWD, folder.c_str(), times, 0);
  PosixFolderSearch folders;
  const RowSources sources{std::make_shared<const HistoryList>(), folders, kPaths, kText, 481, 9};
  for (auto _ : state) {
    if (!kept) folders.Forget();
    benchmark::DoNotOptimize(BuildSuggestionRows(folder + "/entr", sources));
  }
}

#define ZELVAN_SIZES Arg(10'000)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond)
BENCHMARK(BM_BuildSuggestionRows_Prefix)->ZELVAN_SIZES;
BENCHMARK(BM_BuildSuggestionRows_LongPrefix)->ZELVAN_SIZES;
BENCHMARK(BM_EmptyBox_CoreOnly)->ZELVAN_SIZES;
BENCHMARK(BM_RecordCommand)->ZELVAN_SIZES;
BENCHMARK(BM_RecordCommand_AfterLoad)->ZELVAN_SIZES;
BENCHMARK(BM_RecordSharingCost)->Arg(10'000)->Arg(1'000'000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LoadHistory)->ZELVAN_SIZES;
BENCHMARK_CAPTURE(BM_BuildSuggestionRows_Folder, Read, false)
    ->Arg(10'000)
    ->Arg(100'000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_BuildSuggestionRows_Folder, Kept, true)
    ->Arg(10'000)
    ->Arg(100'000)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace zelvan

BENCHMARK_MAIN();
