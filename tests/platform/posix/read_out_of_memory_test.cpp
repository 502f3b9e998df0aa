// A history too big for the memory left: the read fails with bad_alloc and holds on to nothing;
// one bigger than any history grows is refused before it costs any memory. Its own program, as
// it replaces the global operator new.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iterator>
#include <new>

#include <gtest/gtest.h>

#include "core/file_errors.h"
#include "core/history.h"
#include "platform/posix/posix_file_store.h"
#include "platform/posix/utf8_text_rules.h"
#include "support/temp_folder.h"

namespace {

// Requests past this many bytes fail, as they do when memory runs out.
std::atomic<std::size_t> largestRequest{~std::size_t{0}};

}  // namespace

void* operator new(std::size_t size) {
  if (size > largestRequest.load()) throw std::bad_alloc();
  if (void* block = std::malloc(size == 0 ? 1 : size)) return block;
  throw std::bad_alloc();
}
void operator delete(void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }

namespace zelvan {
namespace {

int OpenDescriptors() {
  const auto listing = std::filesystem::directory_iterator("/proc/self/fd");
  return static_cast<int>(std::distance(begin(listing), end(listing)));
}

void MakeSparse(const std::string& path, off_t size, std::string_view head = {}) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(write(fd, head.data(), head.size()), static_cast<ssize_t>(head.size()));
  ASSERT_EQ(ftruncate(fd, size), 0);
  close(fd);
}

TEST(ReadOutOfMemoryTest, AReadThatCannotGetItsMemoryClosesTheFile) {
  const support::TempFolder folder;
  const std::string path = folder / "history";
  // Sparse: the size is all the read sees before it asks for the memory.
  MakeSparse(path, off_t{1} << 30);
  PosixFileStore store;
  const int before = OpenDescriptors();
  largestRequest = std::size_t{1} << 28;
  EXPECT_THROW(store.Read(path), std::bad_alloc);
  largestRequest = ~std::size_t{0};
  EXPECT_EQ(OpenDescriptors(), before);
}

// A sparse history of 2 GiB is refused with its path, not read into memory (every request past
// 64 MiB fails here), and no record or deletion replaces it.
TEST(ReadOutOfMemoryTest, AHistoryAboveAGibibyteIsRefusedUnreadAndNeverReplaced) {
  const support::TempFolder folder;
  const std::string path = folder / "history";
  MakeSparse(path, off_t{2} << 30, "a\r\n");
  PosixFileStore store;
  Utf8TextRules text;
  History history(store, text, path);
  const std::string refusal =
      "Cannot open file \"" + path + "\". File too large for a history: over 1 GiB";
  largestRequest = std::size_t{1} << 26;
  const auto said = [](const std::function<void()>& step) {
    try {
      step();
      return std::string("ok");
    } catch (const FileError& error) {
      return std::string(error.what());
    } catch (const std::bad_alloc&) {
      return std::string("out of memory");
    }
  };
  EXPECT_EQ(said([&] { store.Read(path); }), refusal);
  EXPECT_EQ(said([&] { history.LoadHistory(); }), refusal);
  EXPECT_EQ(said([&] { history.RecordCommand("b"); }), refusal);
  EXPECT_EQ(said([&] { history.RemoveCommand("a"); }), refusal);
  EXPECT_EQ(said([&] { history.SaveHistory(); }), refusal);
  largestRequest = ~std::size_t{0};
  EXPECT_EQ(ErrorReportText(refusal), refusal + ".");
  struct stat info {};
  ASSERT_EQ(stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_size, off_t{2} << 30);
  char head[3] = {};
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_EQ(read(fd, head, sizeof head), 3);
  close(fd);
  EXPECT_EQ(std::string_view(head, 3), "a\r\n");
}

}  // namespace
}  // namespace zelvan
