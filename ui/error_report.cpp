/*
 * Turns an exception that escapes an event handler into a report, and keeps a second report from
 * opening over the first.
 */
#include "ui/error_report.h"

#include <exception>

#include "core/file_errors.h"

namespace zelvan {

void RunReportingErrors(const std::function<void()>& handler,
                        const std::function<void(const std::string& text)>& show) {
  try {
    handler();
  } catch (const std::exception& error) {
    show(ErrorReportText(error.what()));
  }
}

bool OneReportAtATime::Open(const std::function<void()>& open) {
  if (up_) return false;
  up_ = true;
  // Cleared by a destructor, so an `open` that throws does not block every later report.
  struct Closed {
    bool& up;
    ~Closed() { up = false; }
  } closed{up_};
  open();
  return true;
}

}  // namespace zelvan
