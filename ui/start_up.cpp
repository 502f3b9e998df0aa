#include "ui/start_up.h"

#include <memory>
#include <optional>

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
};

}  // namespace

void StartLauncher(InputController& controller, const StartUpSteps& steps) {
  const auto state = std::make_shared<StartState>();
  std::optional<ShowRequestGate::Hold> untilRowsBuilt(std::in_place, steps.showRequests);
  steps.registerHotKey([state, steps](bool had) {
    const bool first = !state->answered;
    state->answered = true;
    if (had) return;
    const bool trayShown = !steps.trayIconShown || steps.trayIconShown();
    // A portal that gives and takes the key again and again is reported once, not each time.
    if (!state->reported) {
      state->reported = true;
      if (steps.startedToShow) {
        if (steps.tellWayIn) steps.tellWayIn();
      } else {
        const ShowRequestGate::Hold whileReported(steps.showRequests);
        steps.reportHotKeyFailure(HotKeyFailureText(steps.desktop, trayShown));
        if (!state->toldWayIn && steps.tellWayIn) {
          state->toldWayIn = true;
          steps.tellWayIn();
        }
      }
    }
    if (!first || trayShown || !steps.showWindow) return;
    if (state->rowsBuilt) {
      steps.showWindow();
    } else {
      state->showWhenBuilt = true;
    }
  });
  steps.guarded([&controller] { controller.LoadAndShowHistory(); });
  state->rowsBuilt = true;
  untilRowsBuilt.reset();
  if (state->showWhenBuilt) steps.showWindow();
}

}  // namespace zelvan
