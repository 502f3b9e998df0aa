#include "app/linux/overview_leaving.h"

namespace zelvan {

OverviewLeaving::Step OverviewLeaving::Read(std::uint64_t show, bool overviewOpen) {
  // An answer for a show that a later show or an end has overtaken is not acted on.
  if (show != shows_ || !overviewOpen) return Step::Nothing;
  if (listening_) return Step::Leave;
  listening_ = true;
  return Step::LeaveAndListen;
}

bool OverviewLeaving::Left() {
  const bool wasListening = listening_;
  listening_ = false;
  return wasListening;
}

void OverviewLeaving::End() {
  listening_ = false;
  ++shows_;
}

}  // namespace zelvan
