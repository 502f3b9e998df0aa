#include "platform/win32/history_path.h"

#include <windows.h>

#include <set>
#include <string>

#include <gtest/gtest.h>

#include "win32_temp_folder.h"

namespace zelvan {
namespace {

TEST(Win32HistoryFilePath, IsHistoryBesideTheExecutable) {
  char module[MAX_PATH];
  GetModuleFileNameA(nullptr, module, MAX_PATH);
  std::string expected(module);
  expected = expected.substr(0, expected.rfind('\\')) + "\\history";
  EXPECT_EQ(Win32HistoryFilePath(), expected);
}

class FakePlace final : public HistoryPlaceFacts {
 public:
  bool Exists(const std::string& path) const override { return existing.count(path) != 0; }
  bool CanWriteIn(const std::string& folder) const override {
    asked.insert(folder);
    return writable.count(folder) != 0;
  }
  std::set<std::string> existing;
  std::set<std::string> writable;
  mutable std::set<std::string> asked;
};

TEST(ChooseHistoryPath, BesideTheProgramWhereAHistoryIsOrTheFolderCanBeWrittenElseLocalAppData) {
  const std::string program = "C:\\Program Files\\Zelvan";
  const std::string local = "C:\\Users\\me\\AppData\\Local";
  const std::string beside = program + "\\history";
  const std::string own = local + "\\Zelvan\\history";
  struct Case {
    const char* name;
    bool historyThere;
    bool folderWritable;
    std::string localAppData;
    std::string expected;
  };
  const Case cases[] = {
      {"writable folder, no history yet", false, true, local, beside},
      {"a history there, folder read-only", true, false, local, beside},
      {"a history there, folder writable", true, true, local, beside},
      {"read-only folder without a history", false, false, local, own},
      {"no LOCALAPPDATA", false, false, "", beside},
  };
  for (const Case& c : cases) {
    FakePlace facts;
    if (c.historyThere) facts.existing.insert(beside);
    if (c.folderWritable) facts.writable.insert(program);
    EXPECT_EQ(ChooseHistoryPath(program, c.localAppData, facts), c.expected) << c.name;
    // The program's folder is the only one tried for writing.
    for (const auto& folder : facts.asked) EXPECT_EQ(folder, program) << c.name;
  }
}

TEST(Win32HistoryFilePath, TheWritingTestLeavesNoFileBesideTheProgram) {
  char module[MAX_PATH];
  GetModuleFileNameA(nullptr, module, MAX_PATH);
  const std::string folder = std::string(module).substr(0, std::string(module).rfind('\\'));
  testing::Win32TempFolder local;
  ASSERT_TRUE(SetEnvironmentVariableA("LOCALAPPDATA", local.path().c_str()));
  EXPECT_EQ(Win32HistoryFilePath(), folder + "\\history");  // the tests' folder can be written
  SetEnvironmentVariableA("LOCALAPPDATA", nullptr);
  WIN32_FIND_DATAA data;
  const HANDLE search = FindFirstFileA((folder + "\\zelvan-write-test-*").c_str(), &data);
  EXPECT_EQ(search, INVALID_HANDLE_VALUE);
  if (search != INVALID_HANDLE_VALUE) FindClose(search);
  EXPECT_EQ(GetFileAttributesA((local.path() + "\\Zelvan").c_str()), INVALID_FILE_ATTRIBUTES);
}

}  // namespace
}  // namespace zelvan
