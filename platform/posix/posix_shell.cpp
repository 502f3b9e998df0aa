#include "platform/posix/posix_shell.h"

#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <vector>

#include <glib.h>

#include "platform/posix/gio_library.h"

namespace zelvan {

namespace {

struct GFreeDeleter {
  void operator()(void* p) const { g_free(p); }
};
using GString = std::unique_ptr<char, GFreeDeleter>;

struct GStrvDeleter {
  void operator()(char** v) const { g_strfreev(v); }
};

struct GErrorDeleter {
  void operator()(GError* e) const {
    if (e) g_error_free(e);
  }
};

// A regular file the system runs as a program: executable, and an ELF binary or a "#!" script.
// Any other file, executable bit or not, is a document for its default application.
bool IsProgramFile(const std::string& path) {
  struct stat info {};
  if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
  if (access(path.c_str(), X_OK) != 0) return false;
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  // Executable but unreadable: only a binary runs so, as no interpreter could read a script.
  if (fd < 0) return errno == EACCES;
  char magic[4] = {};
  const ssize_t got = read(fd, magic, sizeof magic);
  close(fd);
  return (got >= 2 && magic[0] == '#' && magic[1] == '!') ||
         (got == 4 && magic[0] == 0x7f && magic[1] == 'E' && magic[2] == 'L' && magic[3] == 'F');
}

bool IsAsciiAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Escapes every '#' outside quotes, which the shell's rules would take for a comment at the
// start of a word: "song #1.mp3" is two arguments, not one.
std::string EscapeHashes(const std::string& parameters) {
  std::string escaped;
  escaped.reserve(parameters.size());
  char quote = 0;
  for (std::size_t i = 0; i < parameters.size(); ++i) {
    const char c = parameters[i];
    if (quote == 0 && c == '#') escaped += '\\';
    escaped += c;
    if (c == '\\' && quote != '\'' && i + 1 < parameters.size()) {
      escaped += parameters[++i];  // an escaped character, '#' and quotes included
    } else if (quote == 0 && (c == '\'' || c == '"')) {
      quote = c;
    } else if (c == quote) {
      quote = 0;
    }
  }
  return escaped;
}

OpenOutcome StartProgram(const std::string& program, const std::string& parameters) {
  const auto arguments = SplitParameters(parameters);
  if (!arguments) return OpenOutcome::NotFound;  // unbalanced quotes refuse the command
  std::vector<char*> argv{const_cast<char*>(program.c_str())};
  for (const std::string& argument : *arguments)
    argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);

  // Without DO_NOT_REAP_CHILD the child is detached and reaped by GLib; stdin is /dev/null.
  const auto flags =
      static_cast<GSpawnFlags>(G_SPAWN_STDOUT_TO_DEV_NULL | G_SPAWN_STDERR_TO_DEV_NULL);
  GError* spawnError = nullptr;
  const bool started =
      g_spawn_async(nullptr, argv.data(), nullptr, flags, nullptr, nullptr, nullptr, &spawnError);
  std::unique_ptr<GError, GErrorDeleter> guard(spawnError);
  return started ? OpenOutcome::Started : OpenOutcome::NotFound;
}

// g_app_info_launch_default_for_uri, with no launch context.
using LaunchDefaultForUri = gboolean (*)(const char* uri, void* context, GError** error);

// GIO and the six libraries it needs are loaded at the first document or address opened, not
// at start-up; nothing when GIO cannot be loaded.
LaunchDefaultForUri DefaultApplicationLauncher() {
  static const LaunchDefaultForUri launch = []() -> LaunchDefaultForUri {
    void* gio = GioLibrary();
    if (!gio) return nullptr;
    return reinterpret_cast<LaunchDefaultForUri>(dlsym(gio, "g_app_info_launch_default_for_uri"));
  }();
  return launch;
}

OpenOutcome OpenWithDefaultApplication(const std::string& uri) {
  const LaunchDefaultForUri launch = DefaultApplicationLauncher();
  if (!launch) return OpenOutcome::Refused;
  GError* rawError = nullptr;
  const bool launched = launch(uri.c_str(), nullptr, &rawError);
  std::unique_ptr<GError, GErrorDeleter> error(rawError);
  return launched ? OpenOutcome::Started : OpenOutcome::NoProgramForType;
}

std::string FileUri(const std::string& path) {
  GString absolute(g_canonicalize_filename(path.c_str(), nullptr));
  GString uri(g_filename_to_uri(absolute.get(), nullptr, nullptr));
  return uri ? std::string(uri.get()) : std::string();
}

}  // namespace

std::optional<std::vector<std::string>> SplitParameters(const std::string& parameters) {
  GError* rawError = nullptr;
  char** parsed = nullptr;
  if (!g_shell_parse_argv(EscapeHashes(parameters).c_str(), nullptr, &parsed, &rawError)) {
    std::unique_ptr<GError, GErrorDeleter> error(rawError);
    // Blank parameters give no arguments.
    if (g_error_matches(error.get(), G_SHELL_ERROR, G_SHELL_ERROR_EMPTY_STRING)) {
      return std::vector<std::string>{};
    }
    return std::nullopt;
  }
  std::unique_ptr<char*, GStrvDeleter> owned(parsed);
  std::vector<std::string> arguments;
  for (char** a = parsed; *a; ++a) arguments.emplace_back(*a);
  return arguments;
}

bool HasUriScheme(const std::string& text) {
  if (text.empty() || !IsAsciiAlpha(text[0])) return false;
  for (std::size_t i = 1; i < text.size(); ++i) {
    const char c = text[i];
    if (c == ':') return i >= 2;  // one letter before a colon is no scheme
    if (!IsAsciiAlpha(c) && !(c >= '0' && c <= '9') && c != '+' && c != '-' && c != '.') {
      return false;
    }
  }
  return false;
}

bool PosixShell::Exists(const std::string& path) const {
  struct stat info {};
  return stat(path.c_str(), &info) == 0;
}

OpenOutcome PosixShell::Open(const std::string& file, const std::string& parameters) {
  if (file.empty()) return OpenOutcome::NotFound;

  // A bare name is a program on PATH; a path is a program only when its file is one.
  if (file.find('/') == std::string::npos) {
    if (GString program{g_find_program_in_path(file.c_str())}) {
      return StartProgram(program.get(), parameters);
    }
  } else if (IsProgramFile(file)) {
    return StartProgram(file, parameters);
  }
  struct stat info {};
  if (stat(file.c_str(), &info) == 0) {
    const std::string uri = FileUri(file);
    return uri.empty() ? OpenOutcome::NotFound : OpenWithDefaultApplication(uri);
  }
  if (HasUriScheme(file)) return OpenWithDefaultApplication(file);
  if (file.starts_with("www.")) return OpenWithDefaultApplication("http://" + file);
  return OpenOutcome::NotFound;
}

}  // namespace zelvan
