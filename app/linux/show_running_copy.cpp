/*
 * Sends the token through the show-request socket and reduces the outcome to a bool: only Failed
 * is printed, and anything but Shown gives false.
 */
#include "app/linux/show_running_copy.h"

#include <cstdio>

#include "app/linux/show_request.h"

namespace zelvan {

bool ShowRunningCopy(const std::string& activationToken) {
  const ShowRequestOutcome asked = SendShowRequest(ShowRequestSocketPath(), activationToken);
  if (asked.result == ShowRequestOutcome::Failed) {
    std::fprintf(stderr, "zelvan: the running copy cannot be asked to show: %s\n",
                 qPrintable(asked.problem));
  }
  return asked.result == ShowRequestOutcome::Shown;
}

}  // namespace zelvan
