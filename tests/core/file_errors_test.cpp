/*
 * Fixes the wording of the file errors and the rule by which a report gets its closing full stop.
 */
#include "core/file_errors.h"

#include <gtest/gtest.h>

namespace zelvan {
namespace {

// Trailing spaces, line breaks and full stops go in any mix: "Permission denied . " loses all
// three of its last characters.
TEST(FileErrors, MessagesNameThePathAndTheTrimmedDescription) {
  EXPECT_STREQ(FileOpenError("C:\\z\\history", "Access is denied.\r\n").what(),
               "Cannot open file \"C:\\z\\history\". Access is denied");
  EXPECT_STREQ(FileCreateError("/h/history", "Permission denied . ").what(),
               "Cannot create file \"/h/history\". Permission denied");
  EXPECT_STREQ(WriteError().what(), "Stream write error");
}

// The last character decides: '-' (0x2D) sorts before '.' (0x2E) and gets nothing, '/' (0x2F)
// sorts after it and gets a full stop.
TEST(ErrorReportText, AddsFullStopAfterCharactersThatSortAfterIt) {
  EXPECT_EQ(ErrorReportText("Stream write error"), "Stream write error.");
  EXPECT_EQ(ErrorReportText("done."), "done.");
  EXPECT_EQ(ErrorReportText("ends with -"), "ends with -");
  EXPECT_EQ(ErrorReportText("ends with /"), "ends with /.");
  // The last byte, 0x96, has to count as unsigned; as a negative char it would sort before the
  // full stop.
  EXPECT_EQ(ErrorReportText("\xD0\x96"), "\xD0\x96.");
  EXPECT_EQ(ErrorReportText(""), "");
}

}  // namespace
}  // namespace zelvan
