// Checking and splitting a command text: what goes to the shell is what was typed, split at
// the first space (or after a quoted part that begins it), less every "http://" in a file part
// that then begins with "www.".

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/command_launch.h"
#include "core/path_syntax.h"
#include "core/shell.h"

namespace {

// A shell for which every path names something, or none does; nothing is ever opened.
class ExistenceOnly final : public zelvan::Shell {
 public:
  explicit ExistenceOnly(bool exists) : exists_(exists) {}
  zelvan::OpenOutcome Open(const std::string&, const std::string&) override {
    return zelvan::OpenOutcome::Refused;
  }
  bool Exists(const std::string&) const override { return exists_; }

 private:
  bool exists_;
};

void Check(bool condition) {
  if (!condition) std::abort();
}

// A text that begins with a quote closed later, at the end or before a space: what the quotes
// hold is opened, what follows is the parameters, and the quotes are kept in the history.
void CheckQuoted(const std::string& text, std::size_t closing,
                 const zelvan::LaunchRequest& request) {
  Check(text.find("-----") == std::string::npos);
  const auto pair = text.find("\\\\", 1);
  Check(pair == std::string::npos || pair == 1);
  const std::string inside = text.substr(1, closing - 1);
  Check(request.file.starts_with("www.") ? request.file.find("http://") == std::string::npos
                                         : request.file == inside);
  Check(request.parameters == text.substr(closing + 1));
  Check(request.recorded == '"' + request.file + '"' + request.parameters);
}

void CheckWith(const std::string& text, const zelvan::PathSyntax& paths,
               const zelvan::Shell& shell) {
  const auto request = zelvan::PrepareCommand(text, paths, shell);
  if (!request) return;
  if (const auto closing = text.find('"', 1);
      text.starts_with('"') && closing != std::string::npos &&
      (closing + 1 == text.size() || text[closing + 1] == ' ')) {
    CheckQuoted(text, closing, *request);
    return;
  }
  Check(text.find("-----") == std::string::npos);
  Check(text.find('\0') == std::string::npos);  // a NUL would cut what runs
  const auto pair = text.find("\\\\");
  Check(pair == std::string::npos || pair == 0);
  // The scheme goes only where a "www." address remains; otherwise the file part is as typed.
  Check(request->file.starts_with("www.") ? request->file.find("http://") == std::string::npos
                                          : text.starts_with(request->file));
  Check(request->recorded == request->file + request->parameters);
  Check(request->parameters.empty() || request->parameters.front() == ' ');
  Check(text.ends_with(request->parameters));
  if (paths.IsPathText(text) && (!paths.SplitsPathsThatNameNothing() || shell.Exists(text))) {
    Check(request->parameters.empty());
  }
  if (request->parameters.empty() && text.find("http://") == std::string::npos) {
    Check(request->file == text);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  for (const bool exists : {false, true}) {
    const ExistenceOnly shell(exists);
    CheckWith(text, zelvan::WindowsPathSyntax(), shell);
    CheckWith(text, zelvan::PosixPathSyntax(), shell);
  }
  return 0;
}
