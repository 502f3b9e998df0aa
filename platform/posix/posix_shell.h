#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/shell.h"

namespace zelvan {

// The desktop's "open" on Linux. A program (an executable ELF binary or "#!" script, named by
// its path or by a bare name found in PATH's absolute folders) is started detached with the
// parameters split into arguments by the shell's quoting rules, without any expansion; any
// other existing file or folder, a URL with a scheme, or a host beginning with "www." goes to
// the desktop's default application. A program runs only when its name claims no document type
// (photo.jpg, notes.txt open with their application whatever their contents). A file is handed
// on as the path the kernel resolves. Nothing waits for the started program.
class PosixShell final : public Shell {
 public:
  OpenOutcome Open(const std::string& file, const std::string& parameters) override;
  bool Exists(const std::string& path) const override;
  // The user's own file or root's, and so the link that names it, if one does: in a folder
  // that anyone can write, another user's file named as a command and its arguments
  // ("/shared/tool --version") would run in place of the command.
  bool NamesTrustedFile(const std::string& path) const override;
  FileFacts Examine(const std::string& file) const override;
  std::vector<std::string> PathsExamined(const std::string& file) const override;
  // GLib's spawn and GIO's launch may run on any thread.
  bool OpensOnAnyThread() const override { return true; }
  OpenOutcome OpenExamined(const std::string& file, const std::string& parameters,
                           const FileFacts& facts) override;
};

// The parameters split into arguments by the shell's quoting rules, without any expansion, and
// with '#' an ordinary character; nothing for unbalanced quotes.
std::optional<std::vector<std::string>> SplitParameters(const std::string& parameters);

// Whether the text begins with a URL scheme and its colon, as "https:" or "mailto:".
bool HasUriScheme(const std::string& text);

}  // namespace zelvan
