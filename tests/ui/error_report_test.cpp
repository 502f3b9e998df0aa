/*
 * Checks that errors thrown by an action end as report text instead of escaping, and that a second
 * report is refused while one is open. Lambdas stand in for the report window and record what
 * would be shown.
 */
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
  // The third action throws nothing and so adds no text. The reason passed without a full stop
  // gains one in the report.
  EXPECT_EQ(shown, (std::vector<std::string>{
                       "Stream write error.",
                       "Cannot create file \"/h/history\". No space left on device."}));
}

TEST(OneReportAtATime, AReportAskedForWhileOneIsUpIsNotOpened) {
  OneReportAtATime reports;
  std::vector<std::string> opened;
  // Starts as true so that the false expected below can come only from the nested Open.
  bool nestedRan = true;
  EXPECT_TRUE(reports.Open([&] {
    opened.push_back("first");
    EXPECT_TRUE(reports.ReportUp());
    nestedRan = reports.Open([&] { opened.push_back("second"); });
  }));
  EXPECT_FALSE(nestedRan);
  EXPECT_FALSE(reports.ReportUp());
  // Once closed, also by an error, the next one opens.
  EXPECT_THROW(reports.Open([] { throw WriteError(); }), WriteError);
  EXPECT_TRUE(reports.Open([&] { opened.push_back("third"); }));
  EXPECT_EQ(opened, (std::vector<std::string>{"first", "third"}));
}

}  // namespace
}  // namespace zelvan
