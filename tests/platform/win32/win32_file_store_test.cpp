#include "platform/win32/win32_file_store.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <thread>

#include <gtest/gtest.h>

#include "core/file_errors.h"
#include "core/history.h"
#include "platform/win32/unique_handle.h"
#include "platform/win32/win32_text_rules.h"
#include "support/file_store_contract.h"
#include "support/win32_temp_folder.h"

namespace zelvan {
namespace {

using support::ReadBytes;
using support::Win32TempFolder;
using support::WriteBytes;

// Every file in the folder, in the order the system lists them.
std::vector<std::string> FolderNames(const Win32TempFolder& folder) {
  std::vector<std::string> names;
  WIN32_FIND_DATAW data;
  const UniqueFindHandle search(FindFirstFileW(Wide(folder / "*").c_str(), &data));
  if (!search) return names;
  do {
    const std::string name = Utf8(data.cFileName);
    if (name != "." && name != "..") names.push_back(name);
  } while (FindNextFileW(search.get(), &data));
  return names;
}

// The Windows store under the cases every store shares.
struct Win32StoreContract {
  using Store = Win32FileStore;
  using Folder = Win32TempFolder;
  static std::string ReadBytes(const std::string& path) { return support::ReadBytes(path); }
  static std::vector<std::string> FolderContent(const Folder& folder) {
    std::vector<std::string> names = FolderNames(folder);
    std::sort(names.begin(), names.end());
    return names;
  }
  static void MakeFolder(const std::string& path) { ASSERT_TRUE(support::MakeFolder(path)); }
};

INSTANTIATE_TYPED_TEST_SUITE_P(FileStoreContract, FileStoreContract,
                               ::testing::Types<Win32StoreContract>);

class Win32FileStoreTest : public ::testing::Test {
 protected:
  std::vector<std::string> FolderContent() const { return FolderNames(folder); }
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

  // Declared before path, which is built from it; members are set up in this order and destroyed
  // in reverse. Each test gets a new fixture and so an empty folder.
  Win32TempFolder folder;
  std::string path = folder / "history";
  Win32FileStore store;
};

// The read-back after a write reads into the written text's memory: none of the spent text's
// bytes may show through, whatever its size, and one large enough lends its memory.
TEST_F(Win32FileStoreTest, ReadIntoGivesTheFileAloneInASpentTextsMemory) {
  const std::string content = "notepad\r\ncalc\r\nmspaint\r\n";
  WriteBytes(path, content);
  // The content is 24 bytes, so the sizes run from nothing through one too few (23) and an exact
  // fit (24) to far more than needed.
  for (const std::size_t spentSize :
       {std::size_t{0}, std::size_t{1}, content.size() - 1, content.size(), std::size_t{1000}}) {
    std::string spent(spentSize, 'x');
    // Noted before the move, to compare with the result's address. At 24 bytes and more the text
    // lies on the heap rather than inside the string object, so a move can hand the block on.
    const char* memory = spent.data();
    const bool fits = spentSize >= content.size();
    const std::string read = store.ReadInto(path, std::move(spent));
    EXPECT_EQ(read, content) << spentSize;
    if (fits) {
      // Compared as void pointers, so that a failure prints addresses and not text.
      EXPECT_EQ(static_cast<const void*>(read.data()), memory) << spentSize;
    }
  }
  // With an empty file the result must shrink to nothing, not keep the 100 spent bytes.
  WriteBytes(path, "");
  EXPECT_EQ(store.ReadInto(path, std::string(100, 'x')), "");
}

TEST_F(Win32FileStoreTest, WriteFailsWhileAnotherHandleHoldsTheFile) {
  WriteBytes(path, "old\r\n");
  // Share mode 0 refuses every other open for reading, writing or deleting, so the file can't be
  // replaced while this handle lives.
  HANDLE held = CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  ExpectCreateError([&] { store.Write(path, "new\r\n"); }, path);
  CloseHandle(held);
  // Possible only after CloseHandle, as the held handle would refuse this read too. The folder
  // check then shows that the failed write cleared away its temporary file.
  EXPECT_EQ(ReadBytes(path), "old\r\n");
  EXPECT_EQ(FolderContent(), (std::vector<std::string>{"history"}));
}

TEST_F(Win32FileStoreTest, ReadFailsWhileAnotherHandleWrites) {
  WriteBytes(path, "old\r\n");
  // This handle lets others read, so the refusal comes from the store's side: its own open does
  // not accept a writer beside it.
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
  // Covers both failed writes above: neither left a temporary file behind.
  EXPECT_EQ(FolderContent(), (std::vector<std::string>{"history", "sub"}));
}

TEST_F(Win32FileStoreTest, HistoryReadFailureProtectsTheFile) {
  WriteBytes(path, "one\r\ntwo\r\n");
  Win32TextRules text;
  History history(store, text, path);
  HANDLE held =
      CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  EXPECT_THROW(history.LoadHistory(), FileOpenError);
  // The record has to fail as well: going on without the old lines would replace the file with
  // "three" alone.
  EXPECT_THROW(history.RecordCommand("three"), FileOpenError);
  CloseHandle(held);
  // No second LoadHistory is needed: the record reads the file itself, which is how "one" and
  // "two" come to stand before "three".
  history.RecordCommand("three");
  EXPECT_EQ(ReadBytes(path), "one\r\ntwo\r\nthree\r\n");
}

// Another copy of the program holds the lock, or another program holds the lock file open
// without sharing: the record waits the second, names the lock file, and writes nothing.
TEST_F(Win32FileStoreTest, LockHeldElsewhereIsWaitedForAndReportedByTheLockFilesName) {
  const std::string lockPath = folder / "history.lock";
  struct Holder {
    const char* name;
    DWORD share;
    bool locks;
  };
  for (const Holder holder : {Holder{"another copy", FILE_SHARE_READ | FILE_SHARE_WRITE, true},
                              Holder{"a program without sharing", 0, false}}) {
    SCOPED_TRACE(holder.name);
    WriteBytes(path, "a\r\n");
    Win32TextRules text;
    History history(store, text, path);
    history.LoadHistory();
    HANDLE other = CreateFileA(lockPath.c_str(), GENERIC_READ | GENERIC_WRITE, holder.share,
                               nullptr, OPEN_ALWAYS, 0, nullptr);
    ASSERT_NE(other, INVALID_HANDLE_VALUE);
    OVERLAPPED start{};
    if (holder.locks) {
      ASSERT_TRUE(
          LockFileEx(other, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &start));
    }
    const ULONGLONG started = GetTickCount64();
    ExpectCreateError([&] { history.RecordCommand("b"); }, lockPath);
    EXPECT_GE(GetTickCount64() - started, 900u);
    EXPECT_EQ(ReadBytes(path), "a\r\n");
    if (holder.locks) UnlockFileEx(other, 0, 1, 0, &start);
    CloseHandle(other);
    history.RecordCommand("b");
    EXPECT_EQ(ReadBytes(path), "a\r\nb\r\n");
    EXPECT_EQ(FolderContent(), (std::vector<std::string>{"history"}));
  }
}

// The lock file stands beside the history only while a copy has it open: the last one to let
// go of it removes it.
TEST_F(Win32FileStoreTest, LockFileIsRemovedByTheLastCopyToLetGo) {
  const std::string lockPath = folder / "history.lock";
  {
    const auto lock = store.Lock(path);
    const DWORD attributes = GetFileAttributesA(lockPath.c_str());
    ASSERT_NE(attributes, INVALID_FILE_ATTRIBUTES);
    EXPECT_TRUE(attributes & FILE_ATTRIBUTE_HIDDEN);
  }
  EXPECT_TRUE(FolderContent().empty());

  // A copy that waits for the lock has the file open: it stays for that copy, which locks it.
  auto first = store.Lock(path);
  HANDLE waiting =
      CreateFileA(lockPath.c_str(), GENERIC_READ | GENERIC_WRITE,
                  FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(waiting, INVALID_HANDLE_VALUE);
  first.reset();
  EXPECT_EQ(FolderContent(), (std::vector<std::string>{"history.lock"}));
  OVERLAPPED start{};
  EXPECT_TRUE(
      LockFileEx(waiting, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &start));
  UnlockFileEx(waiting, 0, 1, 0, &start);
  CloseHandle(waiting);

  // One that a killed copy left goes with the next lock, and with the tidying at start.
  { const auto lock = store.Lock(path); }
  EXPECT_TRUE(FolderContent().empty());
  WriteBytes(lockPath, "");
  store.RemoveLeftovers(path);
  EXPECT_TRUE(FolderContent().empty());
}

// Copies take turns however the lock file comes and goes between them.
TEST_F(Win32FileStoreTest, LockLetsOneCopyInAtATime) {
  std::atomic<int> inside{0};
  std::atomic<int> overlaps{0};
  std::atomic<int> failures{0};
  std::vector<std::thread> copies;
  for (int copy = 0; copy < 4; ++copy) {
    copies.emplace_back([&] {
      Win32FileStore own;
      for (int round = 0; round < 100; ++round) {
        try {
          const auto lock = own.Lock(path);
          if (inside.fetch_add(1) != 0) ++overlaps;
          Sleep(0);
          inside.fetch_sub(1);
        } catch (const FileCreateError&) {
          ++failures;
        }
      }
    });
  }
  for (auto& copy : copies) copy.join();
  EXPECT_EQ(overlaps.load(), 0);
  EXPECT_EQ(failures.load(), 0);
  EXPECT_TRUE(FolderContent().empty());
}

TEST_F(Win32FileStoreTest, StartRemovesOnlyOldLeftovers) {
  const auto age = [&](const std::string& name, int seconds) {
    const std::string file = folder / name;
    WriteBytes(file, "partial");
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    ULARGE_INTEGER time{};
    time.LowPart = now.dwLowDateTime;
    time.HighPart = now.dwHighDateTime;
    time.QuadPart -= static_cast<ULONGLONG>(seconds) * 10'000'000;
    const FILETIME then{time.LowPart, time.HighPart};
    HANDLE handle =
        CreateFileA(file.c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    SetFileTime(handle, nullptr, nullptr, &then);
    CloseHandle(handle);
  };
  WriteBytes(path, "a\r\n");
  age("zlv1A2B.tmp", 120);  // left by a killed writer
  age("zlv3C.tmp", 5);      // perhaps a write in progress
  age("zlvnote.tmp", 120);  // not ours
  age("other.tmp", 120);    // not ours
  store.RemoveLeftovers(path);
  std::vector<std::string> names = FolderContent();
  std::sort(names.begin(), names.end());
  // No lock file is made for the tidying.
  EXPECT_EQ(names, (std::vector<std::string>{"history", "other.tmp", "zlv3C.tmp", "zlvnote.tmp"}));

  // With a lock file, the tidying takes the lock, and leaves it to a writer that holds it.
  age("zlv1A2B.tmp", 120);
  {
    const auto lock = store.Lock(path);
    store.RemoveLeftovers(path);
    EXPECT_NE(GetFileAttributesA((folder / "zlv1A2B.tmp").c_str()), INVALID_FILE_ATTRIBUTES);
  }
  store.RemoveLeftovers(path);
  names = FolderContent();
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"history", "other.tmp", "zlv3C.tmp", "zlvnote.tmp"}));
}

TEST_F(Win32FileStoreTest, LoadingMakesNoFileAndTheFirstRecordMakesTheFolder) {
  const std::string nested = folder / "Zelvan";
  const std::string nestedHistory = nested + "\\history";
  Win32TextRules text;
  History history(store, text, nestedHistory);
  // The folder does not exist yet, and loading takes that as an empty history, not as an error.
  history.LoadHistory();
  EXPECT_EQ(GetFileAttributesA(nested.c_str()), INVALID_FILE_ATTRIBUTES);
  History beside(store, text, path);
  beside.LoadHistory();
  // Covers both loads: neither the missing folder, nor a history, nor a lock file was made.
  EXPECT_TRUE(FolderContent().empty());

  history.RecordCommand("a");
  EXPECT_EQ(ReadBytes(nestedHistory), "a\r\n");
}

// Stamps count nanoseconds since 1970 on every system, so whole-second times (FAT keeps two)
// read as coarse and the history then compares the bytes.
TEST_F(Win32FileStoreTest, StampTellsWholeSecondTimes) {
  store.Write(path, "a\r\n");
  // Sets the creation and the last write time to one value, as both modified and changed are
  // compared with it below; the access time is left alone.
  const auto setTimes = [&](ULONGLONG ticks) {
    const FILETIME time{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
    HANDLE handle =
        CreateFileA(path.c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_TRUE(SetFileTime(handle, &time, nullptr, &time));
    CloseHandle(handle);
  };
  // FILETIME starts in 1601: the first term is the distance to 1970 and the second the seconds
  // since then, in steps of 100 nanoseconds. Taking off the first and multiplying by 100 gives the
  // 1'704'067'200'000'000'000 expected below.
  constexpr ULONGLONG kJanuary2024 = 116'444'736'000'000'000 + 1'704'067'200ull * 10'000'000;
  setTimes(kJanuary2024);
  FileStamp stamp = store.Stamp(path);
  EXPECT_EQ(stamp.modified, 1'704'067'200'000'000'000);
  EXPECT_EQ(stamp.changed, 1'704'067'200'000'000'000);
  EXPECT_FALSE(stamp.FineTimes());
  // 5,000,001 steps are 500,000,100 nanoseconds: half a second, plus one step that a coarser
  // conversion would lose.
  setTimes(kJanuary2024 + 5'000'001);
  stamp = store.Stamp(path);
  EXPECT_EQ(stamp.modified, 1'704'067'200'500'000'100);
  EXPECT_TRUE(stamp.FineTimes());
}

TEST_F(Win32FileStoreTest, LockFileCannotBeRemovedWhileHeld) {
  const std::string lockPath = folder / "history.lock";
  {
    const auto lock = store.Lock(path);
    EXPECT_FALSE(DeleteFileA(lockPath.c_str()));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    EXPECT_NE(GetFileAttributesA(lockPath.c_str()), INVALID_FILE_ATTRIBUTES);
  }
  EXPECT_EQ(GetFileAttributesA(lockPath.c_str()), INVALID_FILE_ATTRIBUTES);
}

// A history in a folder whose name no single code page holds: written, read, stamped, locked
// and tidied there, and named whole in the error report.
TEST_F(Win32FileStoreTest, FolderNamedInSeveralScriptsHoldsTheHistory) {
  const std::string scripts = folder / "Отчёт łódź Ωmega 報告 🎉";
  ASSERT_TRUE(support::MakeFolder(scripts));
  const std::string inside = scripts + "\\history";
  store.Write(inside, "a\r\n");
  EXPECT_TRUE(store.IsFile(inside));
  EXPECT_EQ(store.Read(inside), "a\r\n");
  EXPECT_EQ(ReadBytes(inside), "a\r\n");
  EXPECT_TRUE(store.Stamp(inside).exists);
  { const auto lock = store.Lock(inside); }
  store.RemoveLeftovers(inside);
  EXPECT_FALSE(store.IsFile(scripts + "\\history.lock"));
  EXPECT_TRUE(store.IsFile(inside));

  SetFileAttributesW(Wide(inside).c_str(), FILE_ATTRIBUTE_READONLY);
  ExpectCreateError([&] { store.Write(inside, "b\r\n"); }, inside);
  SetFileAttributesW(Wide(inside).c_str(), FILE_ATTRIBUTE_NORMAL);
  EXPECT_EQ(ReadBytes(inside), "a\r\n");
}

}  // namespace
}  // namespace zelvan
