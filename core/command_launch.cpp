#include "core/command_launch.h"

#include <algorithm>

#include "core/path_syntax.h"
#include "core/shell.h"

namespace zelvan {

namespace {

bool IsBlank(std::string_view text) {
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return static_cast<unsigned char>(c) <= 32; });
}

// Three texts are never handed to the shell: the separator row, which the arrow keys can copy
// into the box, a text holding a NUL, and a text whose first doubled backslash comes after its
// start. A network
// path begins with its two backslashes and passes whole; further in, a doubled backslash is a
// slip in a path, and the shell would open something other than what was meant.
bool IsRefused(std::string_view text) {
  if (text.find("-----") != std::string_view::npos) return true;  // the separator row
  // The system's calls end a text at its first NUL: what runs would be another command.
  if (text.find('\0') != std::string_view::npos) return true;
  const auto doubleBackslash = text.find("\\\\");
  return doubleBackslash != std::string_view::npos && doubleBackslash > 0;
}

// Drops every "http://" from the file part only when what remains begins with "www.", which
// the shell opens as a web address; any other address keeps its scheme, which it needs.
void RemoveWebPrefix(std::string& file) {
  static constexpr std::string_view kPrefix = "http://";
  std::string remains = file;
  while (remains.find(kPrefix) != std::string::npos) {
    std::string rest;
    rest.reserve(remains.size());
    std::size_t from = 0;
    for (auto at = remains.find(kPrefix); at != std::string::npos;
         at = remains.find(kPrefix, from)) {
      rest.append(remains, from, at - from);
      from = at + kPrefix.size();
    }
    rest.append(remains, from, std::string::npos);
    remains = std::move(rest);
  }
  if (remains.starts_with("www.")) file = std::move(remains);
}

// A quoted path, as Explorer's "Copy as path" and terminals give it: the part to open is
// everything inside the quotes, the parameters are what follows the closing quote, from its
// space. Nothing when the text does not begin with a quote, the quote is not closed, or a
// character other than a space follows the closing quote.
std::optional<LaunchRequest> SplitQuoted(std::string_view text) {
  if (!text.starts_with('"')) return std::nullopt;
  const auto closing = text.find('"', 1);
  if (closing == std::string_view::npos) return std::nullopt;
  const std::string_view rest = text.substr(closing + 1);
  if (!rest.empty() && rest.front() != ' ') return std::nullopt;
  LaunchRequest request;
  request.file = text.substr(1, closing - 1);
  request.parameters = rest;
  return request;
}

// Whether a path text with a space names the file its whole text names. The user's or root's
// file is that file. Another user's is too, unless the text before the space names a file the
// user trusts: a file planted as "tool --version" beside the user's "tool" never runs in its
// place, yet a planted "report" never runs with another user's "report 2024.pdf" either.
bool NamesWholeFile(std::string_view text, std::size_t space, const Shell& shell) {
  const std::string whole(text);
  if (shell.NamesTrustedFile(whole)) return true;
  return shell.Exists(whole) && !shell.NamesTrustedFile(std::string(text.substr(0, space)));
}

}  // namespace

bool IsRunnable(std::string_view commandText) {
  if (IsBlank(commandText)) return false;
  // A network path inside the quotes begins with its two backslashes, as it does unquoted.
  if (SplitQuoted(commandText)) return !IsRefused(commandText.substr(1));
  return !IsRefused(commandText);
}

std::optional<LaunchRequest> PrepareCommand(std::string_view commandText, const PathSyntax& paths,
                                            const Shell& shell) {
  if (!IsRunnable(commandText)) return std::nullopt;
  if (auto quoted = SplitQuoted(commandText)) {
    RemoveWebPrefix(quoted->file);
    // Kept with its quotes, as typed: run again from the history it splits the same way.
    quoted->recorded = '"' + quoted->file + '"' + quoted->parameters;
    return quoted;
  }

  LaunchRequest request;
  const auto space = commandText.find(' ');
  const bool whole = paths.IsPathText(commandText) &&
                     (space == std::string_view::npos || !paths.SplitsPathsThatNameNothing() ||
                      NamesWholeFile(commandText, space, shell));
  if (!whole && space != std::string_view::npos) {
    request.file = commandText.substr(0, space);
    request.parameters = commandText.substr(space);
  } else {
    request.file = commandText;
  }
  RemoveWebPrefix(request.file);
  request.recorded = request.file + request.parameters;
  return request;
}

std::optional<CheckedCommand> CheckCommand(std::string_view commandText, const PathSyntax& paths,
                                           const Shell& shell) {
  auto request = PrepareCommand(commandText, paths, shell);
  if (!request) return std::nullopt;
  FileFacts facts = shell.Examine(request->file);
  return CheckedCommand{std::move(*request), std::move(facts)};
}

LaunchResult CarryOut(const CheckedCommand& command, Shell& shell) {
  const LaunchRequest& request = command.request;
  if (shell.OpenExamined(request.file, request.parameters, command.facts) != OpenOutcome::Started)
    return {};
  // The history keeps one command a line: a text with a line break runs, but is not recorded.
  if (request.recorded.find_first_of("\r\n") != std::string::npos) return {true, std::nullopt};
  return {true, request.recorded};
}

LaunchResult CheckAndCarryOut(std::string_view commandText, const PathSyntax& paths, Shell& shell) {
  const auto command = CheckCommand(commandText, paths, shell);
  if (!command) return {};
  return CarryOut(*command, shell);
}

}  // namespace zelvan
