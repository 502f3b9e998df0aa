#include "ui/start_up.h"

#include <memory>
#include <optional>
#include <utility>

#include "ui/input_controller.h"

namespace zelvan {

namespace {

// What start-up remembers while the hot key's answers come, which may be after it has ended.
struct StartState {
  bool answered = false;
  bool reported = false;
  bool toldWayIn = false;
  bool rowsBuilt = false;
  bool showWhenBuilt = false;
  bool shownOnce = false;
};

void WhenTrayKnown(const StartUpSteps& steps, std::function<void()> known) {
  if (steps.whenTrayKnown) {
    steps.whenTrayKnown(std::move(known));
  } else {
    known();
  }
}

// The one show of a start without a tray, once the first rows are there.
void ShowOnce(const std::shared_ptr<StartState>& state, const StartUpSteps& steps) {
  if (state->shownOnce || !steps.showWindow) return;
  state->shownOnce = true;
  if (state->rowsBuilt) {
    steps.showWindow();
  } else {
    state->showWhenBuilt = true;
  }
}

void Report(const std::shared_ptr<StartState>& state, const StartUpSteps& steps, bool trayShown) {
  if (steps.startedToShow) {
    if (steps.tellWayIn) steps.tellWayIn();
    return;
  }
  const ShowRequestGate::Hold whileReported(steps.showRequests);
  steps.reportHotKeyFailure(HotKeyFailureText(steps.desktop, trayShown));
  if (!state->toldWayIn && steps.tellWayIn) {
    state->toldWayIn = true;
    steps.tellWayIn();
  }
}

}  // namespace

void StartLauncher(InputController& controller, const StartUpSteps& steps) {
  const auto state = std::make_shared<StartState>();
  std::optional<ShowRequestGate::Hold> untilRowsBuilt(std::in_place, steps.showRequests);
  steps.registerHotKey([state, steps](bool had) {
    const bool first = !state->answered;
    state->answered = true;
    // A portal that gives and takes the key again and again is reported once, not each time.
    if (had ? !first : state->reported) return;
    if (!had) state->reported = true;
    WhenTrayKnown(steps, [state, steps, had, first] {
      const bool trayShown = !steps.trayIconShown || steps.trayIconShown();
      if (!had) Report(state, steps, trayShown);
      if (!first || trayShown) return;
      if (!had) {
        ShowOnce(state, steps);
      } else if (!steps.startedToShow) {
        if (!steps.tellRunning) {
          ShowOnce(state, steps);
          return;
        }
        steps.tellRunning([state, steps](bool told) {
          if (!told) ShowOnce(state, steps);
        });
      }
    });
  });
  steps.guarded([&controller] { controller.LoadAndShowHistory(); });
  state->rowsBuilt = true;
  untilRowsBuilt.reset();
  if (state->showWhenBuilt) steps.showWindow();
}

}  // namespace zelvan
