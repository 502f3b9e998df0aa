#include "platform/posix/posix_file_store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <glib.h>

#include "core/file_errors.h"

namespace zelvan {

namespace {

std::string FullPath(const std::string& path) {
  if (!path.empty() && path.front() == '/') return path;
  char* current = g_get_current_dir();
  std::string full = std::string(current) + "/" + path;
  g_free(current);
  return full;
}

// Closes a descriptor and removes the temporary file unless it was handed over.
class TemporaryFile {
 public:
  explicit TemporaryFile(std::string pathTemplate) : path_(std::move(pathTemplate)) {
    fd_ = mkostemp(path_.data(), O_CLOEXEC);
  }
  ~TemporaryFile() {
    if (fd_ >= 0) close(fd_);
    if (!kept_) unlink(path_.c_str());
  }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;

  int fd() const { return fd_; }
  const std::string& path() const { return path_; }
  bool Close() {
    const int fd = fd_;
    fd_ = -1;
    return close(fd) == 0;
  }
  void Keep() { kept_ = true; }

 private:
  std::string path_;
  int fd_ = -1;
  bool kept_ = false;
};

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = write(fd, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

}  // namespace

bool PosixFileStore::IsFile(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
}

std::string PosixFileStore::Read(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw FileOpenError(FullPath(path), std::strerror(errno));
  struct stat info {};
  if (fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
    close(fd);
    throw FileOpenError(FullPath(path), std::strerror(EISDIR));
  }
  // Read straight into the text, sized from the file, growing it if the file grew meanwhile.
  std::string content(static_cast<std::size_t>(std::max<off_t>(info.st_size, 0)) + 1, '\0');
  std::size_t length = 0;
  for (;;) {
    if (length == content.size()) content.resize(content.size() * 2);
    const ssize_t got = read(fd, content.data() + length, content.size() - length);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      const int error = errno;
      close(fd);
      throw FileOpenError(FullPath(path), std::strerror(error));
    }
    if (got == 0) break;
    length += static_cast<std::size_t>(got);
  }
  close(fd);
  content.resize(length);
  return content;
}

void PosixFileStore::Write(const std::string& path, std::string_view bytes) {
  const std::string fullPath = FullPath(path);
  struct stat info {};
  if (stat(path.c_str(), &info) == 0) {
    if (S_ISDIR(info.st_mode)) throw FileCreateError(fullPath, std::strerror(EISDIR));
    // Decided by the file's mode, so that root too leaves a read-only history alone.
    if ((info.st_mode & S_IWUSR) == 0) throw FileCreateError(fullPath, std::strerror(EACCES));
  }

  const auto slash = fullPath.rfind('/');
  const std::string folder = slash == 0 ? "/" : fullPath.substr(0, slash);
  if (g_mkdir_with_parents(folder.c_str(), 0700) != 0) {
    throw FileCreateError(fullPath, std::strerror(errno));
  }
  // A hidden name beside the file, on the same file system, so the rename is atomic.
  TemporaryFile temporary(fullPath.substr(0, slash + 1) + "." + fullPath.substr(slash + 1) +
                          ".XXXXXX");
  if (temporary.fd() < 0) throw FileCreateError(fullPath, std::strerror(errno));

  if (!WriteAll(temporary.fd(), bytes) || fsync(temporary.fd()) != 0 || !temporary.Close()) {
    throw WriteError();
  }
  if (rename(temporary.path().c_str(), path.c_str()) != 0) {
    throw FileCreateError(fullPath, std::strerror(errno));
  }
  temporary.Keep();

  // The rename itself reaches the disk with the folder.
  const int folderFd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folderFd >= 0) {
    fsync(folderFd);
    close(folderFd);
  }
}

}  // namespace zelvan
