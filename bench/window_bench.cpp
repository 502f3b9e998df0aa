// What a change of the command box costs the Linux window before anything reaches the X
// server: the controller's rebuild, the list's reset and layout for every row it is given,
// and the paint of the rows that fit. The window is built but never shown, on Qt's offscreen
// platform, so no display is needed; keystroke_to_screen.cpp times the whole way to the screen.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QListView>
#include <QScrollBar>

#include "bench/bench_history.h"
#include "core/history.h"
#include "core/path_syntax.h"
#include "platform/posix/posix_folder_search.h"
#include "platform/posix/posix_shell.h"
#include "platform/posix/utf8_text_rules.h"
#include "ui/qt/launcher_window.h"

namespace zelvan {
namespace {

// One application for every benchmark of this file, made on first use and kept to the end.
void EnsureApplication() {
  static int argc = 1;
  static char name[] = "zelvan_bench";
  static char* argv[] = {name, nullptr};
  static const QApplication* application = [] {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    return new QApplication(argc, argv);
  }();
  (void)application;
}

// The box holds `text`; each iteration is what the window does when the box changes to it.
void BM_WindowRows(benchmark::State& state, const char* text) {
  EnsureApplication();
  const Utf8TextRules textRules;
  const auto paths = std::make_shared<const PosixPathSyntax>();
  bench::HistoryFileFixture file(static_cast<std::size_t>(state.range(0)));
  History history(file.store(), textRules, file.path());
  auto folders = std::make_shared<PosixFolderSearch>();
  const auto shell = std::make_shared<PosixShell>();  // never asked: nothing is run
  LauncherWindow form(ControllerServices{history, shell, folders, paths, textRules});
  form.controller().LoadAndShowHistory();
  if (*text) form.SetBoxText(text);
  auto* list = form.findChild<QListView*>();
  if (!list) {
    state.SkipWithError("the window has no list");
    return;
  }
  QImage screen(list->size(), QImage::Format_RGB32);
  for (auto _ : state) {
    form.controller().RefreshCommandList();
    list->render(&screen);
  }
  const auto rows = static_cast<int>(form.controller().rows().size());
  state.counters["rows"] = rows;
  // Scrolled to the newest row, the list must have taken every row it was given.
  if (list->verticalScrollBar()->maximum() < rows - 100) {
    state.SkipWithError("the list did not lay out its rows: the time would flatter");
  }
}

BENCHMARK_CAPTURE(BM_WindowRows, EmptyBox, "")
    ->Arg(10'000)
    ->Arg(100'000)
    ->Arg(1'000'000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_WindowRows, Prefix, "ABC")
    ->Arg(10'000)
    ->Arg(100'000)
    ->Arg(1'000'000)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace zelvan
