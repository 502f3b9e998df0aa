#pragma once

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <string>

namespace zelvan::support {

// Runs `body` in a forked child and returns what it reported through the pipe. With
// `unprivileged`, a child started as root first becomes the user "nobody", since root ignores
// the permission bits that the test is about.
inline std::string InChildProcess(const std::function<std::string()>& body,
                                  bool unprivileged = false) {
  int fds[2];
  if (pipe(fds) != 0) return "pipe failed";
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    std::string report;
    if (unprivileged && geteuid() == 0 &&
        (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0)) {
      report = std::string("cannot drop root: ") + std::strerror(errno);
    } else {
      try {
        report = body();
      } catch (...) {
        report = "unexpected exception";
      }
    }
    const ssize_t ignored = write(fds[1], report.data(), report.size());
    (void)ignored;
    _exit(0);
  }
  close(fds[1]);
  std::string report;
  char buffer[4096];
  for (ssize_t got; (got = read(fds[0], buffer, sizeof buffer)) > 0;) {
    report.append(buffer, static_cast<std::size_t>(got));
  }
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  return report;
}

}  // namespace zelvan::support
