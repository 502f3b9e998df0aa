#include "platform/win32/win32_file_store.h"

#include <windows.h>

#include <gtest/gtest.h>

#include "core/file_errors.h"
#include "core/history.h"
#include "platform/win32/ansi_text_rules.h"
#include "win32_temp_folder.h"

namespace zelvan {
namespace {

using testing::ReadBytes;
using testing::Win32TempFolder;
using testing::WriteBytes;

class Win32FileStoreTest : public ::testing::Test {
 protected:
  std::vector<std::string> FolderContent() const {
    std::vector<std::string> names;
    WIN32_FIND_DATAA data;
    HANDLE search = FindFirstFileA((folder / "*").c_str(), &data);
    do {
      const std::string name = data.cFileName;
      if (name != "." && name != "..") names.push_back(name);
    } while (FindNextFileA(search, &data));
    FindClose(search);
    return names;
  }
  // The system's own description differs between Windows and Wine: only its frame is compared.
  static void ExpectCreateError(const std::function<void()>& write, const std::string& path) {
    try {
      write();
      FAIL() << "the write went through";
    } catch (const FileCreateError& error) {
      const std::string text = error.what();
      const std::string head = "Cannot create file \"" + path + "\". ";
      EXPECT_EQ(text.substr(0, head.size()), head) << text;
      EXPECT_GT(text.size(), head.size());
      EXPECT_NE(text.back(), '.');
    }
  }

  Win32TempFolder folder;
  std::string path = folder / "history";
  Win32FileStore store;
};

TEST_F(Win32FileStoreTest, WriteReplacesWholeAndLeavesNoTemporaryFile) {
  store.Write(path, "a\r\nb\r\n");
  store.Write(path, "c\r\n");
  EXPECT_EQ(ReadBytes(path), "c\r\n");
  EXPECT_EQ(store.Read(path), "c\r\n");
  EXPECT_TRUE(store.IsFile(path));
  EXPECT_EQ(FolderContent(), (std::vector<std::string>{"history"}));
}

TEST_F(Win32FileStoreTest, WriteFailsWhileAnotherHandleHoldsTheFile) {
  WriteBytes(path, "old\r\n");
  HANDLE held = CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  ExpectCreateError([&] { store.Write(path, "new\r\n"); }, path);
  CloseHandle(held);
  EXPECT_EQ(ReadBytes(path), "old\r\n");
  EXPECT_EQ(FolderContent(), (std::vector<std::string>{"history"}));
}

TEST_F(Win32FileStoreTest, ReadFailsWhileAnotherHandleWrites) {
  WriteBytes(path, "old\r\n");
  HANDLE held =
      CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  try {
    store.Read(path);
    ADD_FAILURE() << "the read went through";
  } catch (const FileOpenError& error) {
    const std::string head = "Cannot open file \"" + path + "\". ";
    EXPECT_EQ(std::string(error.what()).substr(0, head.size()), head);
  }
  CloseHandle(held);
  EXPECT_EQ(store.Read(path), "old\r\n");
}

TEST_F(Win32FileStoreTest, ReadOnlyFileAndFolderOfThatNameStayUnchanged) {
  WriteBytes(path, "keep\r\n");
  SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_READONLY);
  ExpectCreateError([&] { store.Write(path, "new\r\n"); }, path);
  EXPECT_EQ(ReadBytes(path), "keep\r\n");

  const std::string folderPath = folder / "sub";
  CreateDirectoryA(folderPath.c_str(), nullptr);
  EXPECT_FALSE(store.IsFile(folderPath));
  ExpectCreateError([&] { store.Write(folderPath, "new\r\n"); }, folderPath);
  EXPECT_EQ(FolderContent(), (std::vector<std::string>{"history", "sub"}));
}

TEST_F(Win32FileStoreTest, HistoryReadFailureProtectsTheFile) {
  WriteBytes(path, "one\r\ntwo\r\n");
  AnsiTextRules text;
  History history(store, text, path);
  HANDLE held =
      CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  EXPECT_THROW(history.LoadHistory(), FileOpenError);
  EXPECT_THROW(history.RecordCommand("three"), FileOpenError);
  CloseHandle(held);
  history.RecordCommand("three");
  EXPECT_EQ(ReadBytes(path), "one\r\ntwo\r\nthree\r\n");
}

}  // namespace
}  // namespace zelvan
