#include "ui/show_request_gate.h"

#include <utility>

namespace zelvan {

ShowRequestGate::Hold::Hold(ShowRequestGate* gate) : gate_(gate) {
  if (gate_) ++gate_->holds_;
}

ShowRequestGate::Hold::~Hold() {
  if (!gate_ || --gate_->holds_ > 0 || !gate_->waiting_) return;
  // Taken out first: the show may itself bring another request.
  const std::function<void()> show = std::exchange(gate_->waiting_, nullptr);
  gate_->anyShown_ = true;
  show();
}

void ShowRequestGate::Request(std::function<void()> show) {
  if (holds_ > 0) {
    waiting_ = std::move(show);
  } else {
    anyShown_ = true;
    show();
  }
}

}  // namespace zelvan
