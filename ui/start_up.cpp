#include "ui/start_up.h"

#include "ui/input_controller.h"

namespace zelvan {

void StartLauncher(InputController& controller, const StartUpSteps& steps) {
  steps.registerHotKey([report = steps.reportHotKeyFailure](bool had) {
    if (!had) report();
  });
  steps.guarded([&controller] { controller.LoadAndShowHistory(); });
}

}  // namespace zelvan
