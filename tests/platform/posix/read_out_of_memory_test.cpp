// A history too big for the memory left: the read fails with bad_alloc and holds on to nothing.
// Its own program, as it replaces the global operator new.
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <new>

#include <gtest/gtest.h>

#include "platform/posix/posix_file_store.h"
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

TEST(ReadOutOfMemoryTest, AReadThatCannotGetItsMemoryClosesTheFile) {
  const support::TempFolder folder;
  const std::string path = folder / "history";
  {
    // Sparse: the size is all the read sees before it asks for the memory.
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(ftruncate(fd, off_t{1} << 30), 0);
    close(fd);
  }
  PosixFileStore store;
  const int before = OpenDescriptors();
  largestRequest = std::size_t{1} << 28;
  EXPECT_THROW(store.Read(path), std::bad_alloc);
  largestRequest = ~std::size_t{0};
  EXPECT_EQ(OpenDescriptors(), before);
}

}  // namespace
}  // namespace zelvan
