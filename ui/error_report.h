#pragma once

#include <functional>
#include <string>

namespace zelvan {

// Runs one event handler; an error that escapes it is passed, as the text of the error
// report, to `show`, and the program goes on. The one place where errors are reported.
void RunReportingErrors(const std::function<void()>& handler,
                        const std::function<void(const std::string& text)>& show);

// One report at a time: a report asked for while another is up is not opened, since the one up
// already has the user's attention and each open report runs an event loop of its own.
class OneReportAtATime {
 public:
  // Runs `open`, which returns once its report has been closed, unless a report is up; tells
  // whether it ran.
  bool Open(const std::function<void()>& open);
  bool ReportUp() const { return up_; }

 private:
  bool up_ = false;
};

}  // namespace zelvan
