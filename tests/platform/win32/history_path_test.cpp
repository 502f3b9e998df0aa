#include "platform/win32/history_path.h"

#include <windows.h>

#include <gtest/gtest.h>

namespace zelvan {
namespace {

TEST(Win32HistoryFilePath, IsHistoryBesideTheExecutable) {
  char module[MAX_PATH];
  GetModuleFileNameA(nullptr, module, MAX_PATH);
  std::string expected(module);
  expected = expected.substr(0, expected.rfind('\\')) + "\\history";
  EXPECT_EQ(Win32HistoryFilePath(), expected);
}

}  // namespace
}  // namespace zelvan
