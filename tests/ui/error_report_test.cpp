#include "ui/error_report.h"

#include <gtest/gtest.h>

#include "core/file_errors.h"

namespace zelvan {
namespace {

TEST(RunReportingErrors, ShowsTheReportTextAndGoesOn) {
  std::vector<std::string> shown;
  const auto show = [&](const std::string& text) { shown.push_back(text); };
  RunReportingErrors([] { throw WriteError(); }, show);
  RunReportingErrors([] { throw FileCreateError("/h/history", "No space left on device"); }, show);
  bool ran = false;
  RunReportingErrors([&] { ran = true; }, show);
  EXPECT_TRUE(ran);
  EXPECT_EQ(shown, (std::vector<std::string>{
                       "Stream write error.",
                       "Cannot create file \"/h/history\". No space left on device."}));
}

}  // namespace
}  // namespace zelvan
