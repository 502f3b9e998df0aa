#pragma once

#include <string>
#include <string_view>

namespace zelvan {

// What makes a command text a path whose folder is listed, and how its folder is named.
class PathSyntax {
 public:
  virtual ~PathSyntax() = default;

  // A path text turns the folder listing on, and is not split into file and parameters where
  // it names something (on systems that split path texts at all).
  virtual bool IsPathText(std::string_view text) const = 0;

  // Whether a path text that names nothing is split like any other text, so that a program
  // named by its full path takes parameters.
  virtual bool SplitsPathsThatNameNothing() const = 0;

  // The folder part of a path text, as the listing joins entry names to it.
  virtual std::string DirectoryPart(std::string_view text) const = 0;

  virtual char Separator() const = 0;
};

// Drive paths: characters 2 and 3 are ":\"; the first character is not examined.
class WindowsPathSyntax final : public PathSyntax {
 public:
  bool IsPathText(std::string_view text) const override;
  bool SplitsPathsThatNameNothing() const override { return false; }
  std::string DirectoryPart(std::string_view text) const override;
  char Separator() const override { return '\\'; }
};

// Absolute paths: the text begins with "/".
class PosixPathSyntax final : public PathSyntax {
 public:
  bool IsPathText(std::string_view text) const override;
  bool SplitsPathsThatNameNothing() const override { return true; }
  std::string DirectoryPart(std::string_view text) const override;
  char Separator() const override { return '/'; }
};

// Every run of the separator collapses to a single one.
std::string CollapseSeparators(std::string_view path, char separator);

}  // namespace zelvan
