/*
 * Finds the mount point a path lies under, and walks a path name by name so that the caller hears
 * of a mount before anything on it is looked up. MountTable keeps the mount points in a set;
 * MountOf takes the mutex, has ReadIfChanged refresh the set if need be, then searches it.
 * WalkMounts resolves links itself with readlink, asks MountOf about the folder reached so far,
 * and passes a mount on to its callback when it differs from the one before.
 */
#include "platform/posix/mount_table.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <sstream>
#include <utility>
#include <vector>

namespace zelvan {

namespace {

// A mount point as the mount table writes it: space, tab, newline and backslash as octal.
std::string UnescapeMountPoint(const std::string& field) {
  std::string path;
  for (std::size_t i = 0; i < field.size(); ++i) {
    // "\040" gives 0 * 64 + 4 * 8 + 0 = 32, a space. A backslash with fewer than three characters
    // after it stays as it is.
    if (field[i] == '\\' && i + 3 < field.size()) {
      path += static_cast<char>((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 +
                                (field[i + 3] - '0'));
      i += 3;
    } else {
      path += field[i];
    }
  }
  return path;
}

std::string WholeFile(int fd) {
  std::string bytes;
  char buffer[65536];
  // The descriptor stays open between reads, so its offset is still at the end from the last one.
  if (lseek(fd, 0, SEEK_SET) != 0) return bytes;
  for (;;) {
    const ssize_t got = read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    bytes.append(buffer, static_cast<std::size_t>(got));
  }
  return bytes;
}

// The path's names, in order, dropping empty ones and ".".
std::vector<std::string> Names(const std::string& path) {
  std::vector<std::string> names;
  std::size_t from = 0;
  // An empty last part, as after the slash in "a/", is still visited and then dropped. ".." is
  // kept for WalkMounts to resolve.
  while (from <= path.size()) {
    std::size_t to = path.find('/', from);
    if (to == std::string::npos) to = path.size();
    std::string name = path.substr(from, to - from);
    if (!name.empty() && name != ".") names.push_back(std::move(name));
    from = to + 1;
  }
  return names;
}

std::string WorkingFolder() {
  std::vector<char> buffer(4096);
  while (getcwd(buffer.data(), buffer.size()) == nullptr) {
    if (errno != ERANGE || buffer.size() > (1U << 20)) return "/";
    buffer.resize(buffer.size() * 2);
  }
  return buffer.data();
}

}  // namespace

MountTable::MountTable(std::string tablePath) : tablePath_(std::move(tablePath)) {}

// Opened before its first read, so that a change in between is seen at the next question.
void MountTable::ReadIfChanged() {
  if (!table_) table_.reset(open(tablePath_.c_str(), O_RDONLY | O_CLOEXEC));
  if (!table_) {
    // With no points MountOf answers "/", and the next question tries to open the table again.
    points_.clear();
    read_ = false;
    return;
  }
  pollfd changed{table_.get(), POLLPRI, 0};
  // A timeout of 0 asks without waiting.
  const bool told = poll(&changed, 1, 0) > 0 && (changed.revents & (POLLPRI | POLLERR)) != 0;
  if (read_ && !told) return;
  ++reads_;
  std::istringstream lines(WholeFile(table_.get()));
  points_.clear();
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    std::string id, parent, numbers, root, point;
    // Splitting at blanks is sound because blanks within a mount point are written as octal.
    if (fields >> id >> parent >> numbers >> root >> point) {
      points_.insert(UnescapeMountPoint(point));
    }
  }
  read_ = true;
}

std::string MountTable::MountOf(const std::string& path) {
  const std::lock_guard lock(mutex_);
  ReadIfChanged();
  // The longest mount point that is the path or one of its folders.
  std::string prefix = path;
  while (prefix.size() > 1 && prefix.back() == '/') prefix.pop_back();
  // Whole names are cut off, so "/mnt/usb2/a" tries "/mnt/usb2" and "/mnt" but never "/mnt/usb".
  while (prefix.size() > 1) {
    if (points_.contains(prefix)) return prefix;
    const auto slash = prefix.rfind('/');
    prefix.resize(slash == 0 || slash == std::string::npos ? 1 : slash);
  }
  return "/";
}

std::uint64_t MountTable::Reads() {
  const std::lock_guard lock(mutex_);
  return reads_;
}

bool WalkMounts(MountTable& mounts, const std::string& path,
                const std::function<bool(const std::string&)>& enter) {
  constexpr int kMostLinks = 40;  // as the kernel follows
  std::vector<std::string> toWalk =
      Names(path.starts_with('/') ? path : WorkingFolder() + '/' + path);
  std::vector<std::string> left(toWalk.rbegin(), toWalk.rend());  // the next name last
  std::string resolved;                                           // holds no link; empty for "/"
  std::string entered;
  // A mount entered again after another one is told again.
  const auto asking = [&](const std::string& folder) {
    std::string device = mounts.MountOf(folder.empty() ? "/" : folder);
    if (device == entered) return true;
    entered = std::move(device);
    return enter(entered);
  };
  int links = 0;
  while (!left.empty()) {
    const std::string name = std::move(left.back());
    left.pop_back();
    if (name == "..") {
      // Cutting the text is enough because no link is left in it: "/a/b" becomes "/a", "/a"
      // becomes empty, and empty stays empty.
      resolved.resize(resolved.rfind('/') == std::string::npos ? 0 : resolved.rfind('/'));
      continue;
    }
    if (!asking(resolved)) return false;
    std::string next = resolved;
    next += '/';
    next += name;
    std::vector<char> target(4096);
    const ssize_t size = readlink(next.c_str(), target.data(), target.size());
    if (size < 0) {
      if (errno != EINVAL) return true;  // nothing there, or not to be looked in
      resolved = next;
      continue;
    }
    // A target that fills the buffer may have been cut short, so it is not followed.
    if (++links > kMostLinks || static_cast<std::size_t>(size) >= target.size()) return true;
    const std::string link(target.data(), static_cast<std::size_t>(size));
    // A relative target goes on from the folder that holds the link, as the link's own name was
    // never added to it.
    if (link.starts_with('/')) resolved.clear();
    const std::vector<std::string> names = Names(link);
    // With "c" left, a link to "../b" leaves "c", "b", "..", taken from the back.
    left.insert(left.end(), names.rbegin(), names.rend());
  }
  // The loop asks only about the folders names are looked up in; the end may itself be a mount
  // point.
  return asking(resolved);
}

}  // namespace zelvan
