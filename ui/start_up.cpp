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
  // A first refusal: whether the tray wait has ended, and whether the box has been closed.
  bool trayKnown = false;
  bool boxClosed = false;
};

void WhenTrayKnown(const StartUpSteps& steps, std::function<void()> known) {
  if (steps.whenTrayKnown) {
    steps.whenTrayKnown(std::move(known));
  } else {
    known();
  }
}

// Whether the user has had the window up already, by any way in: a start that shows it once
// need not, and must not bring it up again by itself once the user has hidden it.
bool UserHasShown(const StartUpSteps& steps) {
  return steps.showRequests && steps.showRequests->AnyShown();
}

// The one show of a start without a tray, once the first rows are there; none once the user
// has shown the window.
void ShowOnce(const std::shared_ptr<StartState>& state, const StartUpSteps& steps) {
  if (state->shownOnce || !steps.showWindow || UserHasShown(steps)) return;
  state->shownOnce = true;
  if (state->rowsBuilt) {
    steps.showWindow();
  } else {
    state->showWhenBuilt = true;
  }
}

void TellWayInOnce(const std::shared_ptr<StartState>& state, const StartUpSteps& steps) {
  if (state->toldWayIn || !steps.tellWayIn) return;
  state->toldWayIn = true;
  steps.tellWayIn();
}

void Report(const std::shared_ptr<StartState>& state, const StartUpSteps& steps, bool trayShown) {
  if (steps.startedToShow) {
    if (steps.tellWayIn) steps.tellWayIn();
    return;
  }
  const ShowRequestGate::Hold whileReported(steps.showRequests);
  steps.reportHotKeyFailure(HotKeyFailureText(steps.desktop, trayShown));
  TellWayInOnce(state, steps);
}

// A key refused at start, once both the box is closed and the tray wait has ended: the way in
// is told, and where no tray came the window shows once.
void GoOnWithoutKey(const std::shared_ptr<StartState>& state, const StartUpSteps& steps) {
  if (!state->trayKnown || !state->boxClosed) return;
  const bool trayShown = !steps.trayIconShown || steps.trayIconShown();
  TellWayInOnce(state, steps);
  if (!trayShown) ShowOnce(state, steps);
}

// The box comes at once; whether there is a tray is decided when the wait for one ends, which
// may be after the box is closed: a tray that comes within the wait still takes the icon.
void RefusedAtStart(const std::shared_ptr<StartState>& state, const StartUpSteps& steps) {
  WhenTrayKnown(steps, [state, steps] {
    state->trayKnown = true;
    GoOnWithoutKey(state, steps);
  });
  const bool trayShown = !steps.trayIconShown || steps.trayIconShown();
  {
    const ShowRequestGate::Hold whileReported(steps.showRequests);
    steps.reportHotKeyFailure(trayShown || state->trayKnown
                                  ? HotKeyFailureText(steps.desktop, trayShown)
                                  : HotKeyFailureTextBeforeTheTray(steps.desktop));
    // Said with the box, before the requests it held; where the tray is not known yet, later.
    if (state->trayKnown) TellWayInOnce(state, steps);
  }
  state->boxClosed = true;
  GoOnWithoutKey(state, steps);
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
    if (!had && first && !steps.startedToShow) {
      RefusedAtStart(state, steps);
      return;
    }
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
  if (state->showWhenBuilt && !UserHasShown(steps)) steps.showWindow();
}

}  // namespace zelvan
