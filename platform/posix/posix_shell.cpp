#include "platform/posix/posix_shell.h"

#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

#include <glib.h>

#include "platform/posix/gio_library.h"
#include "platform/posix/look_alike_text.h"
#include "platform/posix/unique_fd.h"

namespace zelvan {

namespace {

struct GFreeDeleter {
  void operator()(void* p) const { g_free(p); }
};
using GlibString = std::unique_ptr<char, GFreeDeleter>;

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
  const UniqueFd fd(open(path.c_str(), O_RDONLY | O_CLOEXEC));
  // Executable but unreadable: only a binary runs so, as no interpreter could read a script.
  if (!fd) return errno == EACCES;
  char magic[4] = {};
  const ssize_t got = read(fd.get(), magic, sizeof magic);
  return (got >= 2 && magic[0] == '#' && magic[1] == '!') ||
         (got == 4 && magic[0] == 0x7f && magic[1] == 'E' && magic[2] == 'L' && magic[3] == 'F');
}

// The folders a bare name is looked up in: PATH's absolute entries, or the system's default
// folders where PATH is unset. An empty, "." or other relative entry would search the working
// folder (the home folder, where anything downloaded lands), so it is passed over.
std::vector<std::string> ProgramFolders() {
  std::string list;
  if (const char* path = std::getenv("PATH")) {
    list = path;
  } else if (const std::size_t size = confstr(_CS_PATH, nullptr, 0); size > 0) {
    list.resize(size);
    confstr(_CS_PATH, list.data(), size);
    list.resize(size - 1);
  } else {
    list = "/bin:/usr/bin";
  }
  std::vector<std::string> folders;
  for (std::size_t from = 0; from <= list.size();) {
    const std::size_t colon = std::min(list.find(':', from), list.size());
    if (colon > from && list[from] == '/') folders.push_back(list.substr(from, colon - from));
    from = colon + 1;
  }
  return folders;
}

// The first program file of that name in the program folders; empty for none. A file there that
// is no program does not run: the system would hand it to /bin/sh.
std::string FindProgram(const std::string& name) {
  for (std::string candidate : ProgramFolders()) {
    if (!candidate.ends_with('/')) candidate += '/';
    candidate += name;
    if (IsProgramFile(candidate)) return candidate;
  }
  return {};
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
// g_content_type_guess and g_content_type_is_a.
using GuessContentType = char* (*)(const char* name, const guchar* data, gsize size,
                                   gboolean* uncertain);
using ContentTypeIsA = gboolean (*)(const char* type, const char* supertype);
// g_content_type_is_unknown: the type of a name no pattern knows.
using ContentTypeIsUnknown = gboolean (*)(const char* type);

// GIO and the six libraries it needs are loaded at the first document, address or program
// opened, not at start-up; nothing when GIO cannot be loaded.
void* Gio() {
  static void* const gio = GioLibrary();
  return gio;
}

template <typename Function>
Function GioFunction(const char* name) {
  void* gio = Gio();
  return gio ? reinterpret_cast<Function>(dlsym(gio, name)) : nullptr;
}

LaunchDefaultForUri DefaultApplicationLauncher() {
  static const auto launch = GioFunction<LaunchDefaultForUri>("g_app_info_launch_default_for_uri");
  return launch;
}

// Whether the type is a program's: a script language's or a binary's. JSON is data, though the
// MIME database files it under JavaScript.
bool IsProgramType(const char* type, ContentTypeIsA isA) {
  return (isA(type, "application/x-executable") && !isA(type, "application/json")) ||
         isA(type, "application/x-sharedlib");
}

// Whether the type is one of a document a user opens. Real programs' names end in what GIO
// types as other kinds, which nobody opens with a double click: a manual page (lua5.4), source
// code (update-rc.d), an object file.
bool IsUsersDocumentType(const char* type, ContentTypeIsA isA) {
  if (IsProgramType(type, isA) || isA(type, "application/x-troff-man") ||
      isA(type, "application/x-object")) {
    return false;
  }
  const std::string_view name(type);
  return !(name.starts_with("text/x-") && (name.ends_with("src") || name.ends_with("hdr")));
}

bool IsAscii(std::string_view text) {
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Whether the name claims a document's type (photo.jpg, notes.txt, report.pdf, song.ogg): such
// a file opens as a document even with its execute bit and a "#!" line, so that a name cannot
// pose as a document and run. A name of no known type (tool) claims nothing, nor does a version
// (python3.11, guile-3.0). A name claims what it reads as: what draws no letter of its own at its
// end or no ink in it is passed over ("report.pdf" and a blank, a combining mark or a full
// stop), and a name that holds other than ASCII claims what its look-alikes claim ("рdf" in
// Cyrillic as "pdf", a one dot leader as a dot); an ASCII name reads as it is spelled. A guess
// from a name alone is uncertain wherever two types share the extension (.ogg, .html,
// .AppImage), yet each still names a type; g_content_type_can_be_executable counts every plain
// text as a program, so the type is asked whether it is one.
bool NameClaimsDocument(const std::string& path) {
  static const auto guess = GioFunction<GuessContentType>("g_content_type_guess");
  static const auto isA = GioFunction<ContentTypeIsA>("g_content_type_is_a");
  static const auto isUnknown = GioFunction<ContentTypeIsUnknown>("g_content_type_is_unknown");
  if (!guess || !isA || !isUnknown) return false;
  const auto claims = [&](const std::string& name) {
    // A claim is made by an extension: GIO also types some bare names (install, Makefile,
    // README), which people give their scripts.
    const std::size_t dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0) return false;
    const std::string_view extension = std::string_view(name).substr(dot + 1);
    if (std::all_of(extension.begin(), extension.end(),
                    [](char c) { return c >= '0' && c <= '9'; }))
      return false;
    gboolean uncertain = FALSE;
    const GlibString type(guess(name.c_str(), nullptr, 0, &uncertain));
    return type && !isUnknown(type.get()) && IsUsersDocumentType(type.get(), isA);
  };
  const std::string name = WithoutBlankTail(path.substr(path.rfind('/') + 1));
  const std::string inked = WithoutBlanks(name);
  if (claims(name) || claims(inked)) return true;
  if (IsAscii(inked)) return false;
  const std::vector<std::string> forms = LookAlikeNames(inked);
  return std::any_of(forms.begin(), forms.end(), claims);
}

OpenOutcome OpenWithDefaultApplication(const std::string& uri) {
  const LaunchDefaultForUri launch = DefaultApplicationLauncher();
  if (!launch) return OpenOutcome::Refused;
  GError* rawError = nullptr;
  const bool launched = launch(uri.c_str(), nullptr, &rawError);
  std::unique_ptr<GError, GErrorDeleter> error(rawError);
  return launched ? OpenOutcome::Started : OpenOutcome::NoProgramForType;
}

// The path as the kernel resolves it, links and ".." followed in order: resolving ".." as text
// would name another file where a link comes before it. Empty when it cannot be resolved.
std::string ResolvedPath(const std::string& path) {
  const std::unique_ptr<char, decltype(&std::free)> resolved(realpath(path.c_str(), nullptr),
                                                             &std::free);
  return resolved ? std::string(resolved.get()) : std::string();
}

// A resolved path: GIO resolves ".." as text, which here finds nothing left to resolve.
std::string FileUri(const std::string& resolved) {
  GlibString uri(g_filename_to_uri(resolved.c_str(), nullptr, nullptr));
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

bool PosixShell::NamesTrustedFile(const std::string& path) const {
  struct stat link {};
  struct stat file {};
  if (lstat(path.c_str(), &link) != 0 || stat(path.c_str(), &file) != 0) return false;
  const uid_t user = geteuid();
  const auto trusted = [user](uid_t owner) { return owner == user || owner == 0; };
  return trusted(link.st_uid) && trusted(file.st_uid);
}

// A bare name names a program found in PATH's folders, a path one when its file is one; either
// is taken for a program only when its name claims no document type.
FileFacts PosixShell::Examine(const std::string& file) const {
  FileFacts facts;
  facts.examined = true;
  if (file.empty()) return facts;
  if (file.find('/') == std::string::npos) {
    if (std::string program = FindProgram(file); !program.empty() && !NameClaimsDocument(file)) {
      facts.program = std::move(program);
      return facts;
    }
  } else if (IsProgramFile(file) && !NameClaimsDocument(file)) {
    facts.program = file;
    return facts;
  }
  struct stat info {};
  facts.exists = stat(file.c_str(), &info) == 0;
  if (facts.exists) facts.resolved = ResolvedPath(file);
  return facts;
}

// What Examine and the launch look at: each folder of PATH for a bare name (where GLib looks),
// the file a file: address names (GIO looks it up), the path itself; nothing for another address.
std::vector<std::string> PosixShell::PathsExamined(const std::string& file) const {
  if (file.empty()) return {};
  if (file.find('/') == std::string::npos) {
    const char* const set = std::getenv("PATH");
    const std::string path = set ? set : "/bin:/usr/bin:.";
    std::vector<std::string> paths;
    for (std::size_t from = 0; from <= path.size();) {
      std::size_t to = path.find(':', from);
      if (to == std::string::npos) to = path.size();
      const std::string folder = path.substr(from, to - from);
      paths.push_back((folder.empty() ? std::string(".") : folder) + '/' + file);
      from = to + 1;
    }
    return paths;
  }
  if (HasUriScheme(file)) {
    const GlibString path(g_filename_from_uri(file.c_str(), nullptr, nullptr));
    if (path) return {std::string(path.get())};
    return {};
  }
  return {file};
}

OpenOutcome PosixShell::Open(const std::string& file, const std::string& parameters) {
  return OpenExamined(file, parameters, Examine(file));
}

OpenOutcome PosixShell::OpenExamined(const std::string& file, const std::string& parameters,
                                     const FileFacts& facts) {
  if (!facts.examined) return Open(file, parameters);
  if (file.empty()) return OpenOutcome::NotFound;
  if (!facts.program.empty()) return StartProgram(facts.program, parameters);
  if (facts.exists) {
    const std::string uri = facts.resolved.empty() ? std::string() : FileUri(facts.resolved);
    return uri.empty() ? OpenOutcome::NotFound : OpenWithDefaultApplication(uri);
  }
  if (HasUriScheme(file)) return OpenWithDefaultApplication(file);
  if (file.starts_with("www.")) return OpenWithDefaultApplication("http://" + file);
  return OpenOutcome::NotFound;
}

}  // namespace zelvan
