#include "ui/start_up.h"

#include <memory>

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
  steps.registerHotKey([state, steps](bool had) {
    const bool first = !state->answered;
    state->answered = true;
    // A portal that gives and takes the key again and again is reported once, not each time.
    if (had || state->reported) return;
    state->reported = true;
    steps.reportHotKeyFailure();
    if (!state->toldWayIn && steps.tellWayIn) {
      state->toldWayIn = true;
      steps.tellWayIn();
    }
    if (!first || !steps.trayIconShown || steps.trayIconShown() || !steps.showWindow) return;
    if (state->rowsBuilt) {
      steps.showWindow();
    } else {
      state->showWhenBuilt = true;
    }
  });
  steps.guarded([&controller] { controller.LoadAndShowHistory(); });
  state->rowsBuilt = true;
  if (state->showWhenBuilt) steps.showWindow();
}

}  // namespace zelvan
