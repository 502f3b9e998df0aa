#include "platform/posix/posix_file_store.h"

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <filesystem>

#include <gtest/gtest.h>

#include "core/file_errors.h"
#include "core/history.h"
#include "platform/posix/utf8_text_rules.h"
#include "support/as_other_process.h"
#include "support/temp_folder.h"

namespace zelvan {
namespace {

using testing::InChildProcess;
using testing::ReadText;
using testing::TempFolder;
using testing::WriteText;

class PosixFileStoreTest : public ::testing::Test {
 protected:
  // Every file in the history's folder: a leftover temporary file would show here.
  std::vector<std::string> FolderContent() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder.path())) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }
  // Runs a write in a child and returns the error text, or "ok".
  std::string WriteInChild(const std::string& bytes, bool unprivileged) {
    return InChildProcess(
        [&] {
          try {
            PosixFileStore().Write(path, bytes);
            return std::string("ok");
          } catch (const FileError& error) {
            return std::string(error.what());
          }
        },
        unprivileged);
  }

  TempFolder folder;
  std::string path = folder / "history";
  PosixFileStore store;
};

TEST_F(PosixFileStoreTest, WriteCreatesFolderAndPrivateFile) {
  const std::string nested = folder / "data/zelvan/history";
  store.Write(nested, "a\r\nb\r\n");
  EXPECT_EQ(ReadText(nested), "a\r\nb\r\n");
  struct stat info {};
  ASSERT_EQ(stat(nested.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0600u);
  EXPECT_TRUE(store.IsFile(nested));
  EXPECT_EQ(store.Read(nested), "a\r\nb\r\n");
}

TEST_F(PosixFileStoreTest, WriteReplacesWholeAndLeavesNoTemporaryFile) {
  store.Write(path, std::string(100000, 'x'));
  store.Write(path, "short\r\n");
  EXPECT_EQ(ReadText(path), "short\r\n");
  EXPECT_EQ(FolderContent(), (std::vector<std::string>{"history"}));
  store.Write(path, "");
  EXPECT_EQ(ReadText(path), "");
}

TEST_F(PosixFileStoreTest, ReadOnlyFileStaysUnchangedEvenForRoot) {
  WriteText(path, "keep\r\n");
  chmod(path.c_str(), 0444);
  try {
    store.Write(path, "new\r\n");
    FAIL() << "the write went through";
  } catch (const FileCreateError& error) {
    EXPECT_EQ(std::string(error.what()), "Cannot create file \"" + path + "\". Permission denied");
  }
  EXPECT_EQ(ReadText(path), "keep\r\n");
  EXPECT_EQ(FolderContent(), (std::vector<std::string>{"history"}));
}

TEST_F(PosixFileStoreTest, HistoryNameThatIsAFolder) {
  mkdir(path.c_str(), 0755);
  EXPECT_FALSE(store.IsFile(path));
  EXPECT_THROW(store.Read(path), FileOpenError);
  try {
    store.Write(path, "x\r\n");
    FAIL() << "the write went through";
  } catch (const FileCreateError& error) {
    EXPECT_EQ(std::string(error.what()), "Cannot create file \"" + path + "\". Is a directory");
  }
  EXPECT_TRUE(std::filesystem::is_directory(path));
}

TEST_F(PosixFileStoreTest, MissingFileCannotBeOpened) {
  EXPECT_FALSE(store.IsFile(path));
  try {
    store.Read(path);
    FAIL();
  } catch (const FileOpenError& error) {
    EXPECT_EQ(std::string(error.what()),
              "Cannot open file \"" + path + "\". No such file or directory");
  }
}

TEST_F(PosixFileStoreTest, ShortWriteReportsStreamWriteErrorAndKeepsOldFile) {
  WriteText(path, "old\r\n");
  const std::string report = InChildProcess([&] {
    signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{1000, 1000};
    setrlimit(RLIMIT_FSIZE, &limit);
    try {
      PosixFileStore().Write(path, std::string(5000, 'x'));
      return std::string("ok");
    } catch (const FileError& error) {
      return std::string(error.what());
    }
  });
  EXPECT_EQ(report, "Stream write error");
  EXPECT_EQ(ReadText(path), "old\r\n");
  EXPECT_EQ(FolderContent(), (std::vector<std::string>{"history"}));
}

TEST_F(PosixFileStoreTest, FolderThatCannotBeWrittenKeepsOldFile) {
  WriteText(path, "old\r\n");
  chmod(path.c_str(), 0644);
  chmod(folder.path().c_str(), 0555);
  const std::string report = WriteInChild("new\r\n", true);
  EXPECT_EQ(report, "Cannot create file \"" + path + "\". Permission denied");
  EXPECT_EQ(ReadText(path), "old\r\n");
}

TEST_F(PosixFileStoreTest, UnreadableHistoryIsNeverReplacedByAShorterList) {
  WriteText(path, "one\r\ntwo\r\n");
  chmod(path.c_str(), 0000);
  chmod(folder.path().c_str(), 0777);
  const std::string report = InChildProcess(
      [&] {
        PosixFileStore files;
        Utf8TextRules text;
        History history(files, text, path);
        std::string seen;
        try {
          history.LoadHistory();
        } catch (const FileError& error) {
          seen += error.what() + std::string("|");
        }
        try {
          history.RecordCommand("three");
        } catch (const FileError& error) {
          seen += error.what();
        }
        return seen;
      },
      true);
  const std::string message = "Cannot open file \"" + path + "\". Permission denied";
  EXPECT_EQ(report, message + "|" + message);
  EXPECT_EQ(ReadText(path), "one\r\ntwo\r\n");
}

}  // namespace
}  // namespace zelvan
