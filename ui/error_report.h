#pragma once

#include <functional>
#include <string>

namespace zelvan {

// Runs one event handler; an error that escapes it is passed, as the text of the error
// report, to `show`, and the program goes on. The one place where errors are reported.
void RunReportingErrors(const std::function<void()>& handler,
                        const std::function<void(const std::string& text)>& show);

}  // namespace zelvan
