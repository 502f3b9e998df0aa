#include "core/file_errors.h"

#include "core/user_texts.h"

namespace zelvan {

namespace {

std::string FileMessage(std::string_view format, std::string_view path,
                        std::string_view description) {
  std::string text(format);
  text += '"';
  text += path;
  text += "\". ";
  text += TrimDescription(description);
  return text;
}

}  // namespace

FileOpenError::FileOpenError(std::string_view fullPath, std::string_view systemDescription)
    : FileError(FileMessage(texts::kCannotOpenFile, fullPath, systemDescription)) {}

FileCreateError::FileCreateError(std::string_view fullPath, std::string_view systemDescription)
    : FileError(FileMessage(texts::kCannotCreateFile, fullPath, systemDescription)) {}

WriteError::WriteError() : FileError(texts::kStreamWriteError) {}

std::string TrimDescription(std::string_view description) {
  const auto end = description.find_last_not_of(" \t\r\n.");
  return std::string(description.substr(0, end == std::string_view::npos ? 0 : end + 1));
}

// A message that ends in a letter or digit gets the full stop of a sentence; one that ends in
// punctuation of its own (or a quote, a bracket) is left as it is.
std::string ErrorReportText(std::string_view message) {
  std::string text(message);
  if (!text.empty() && static_cast<unsigned char>(text.back()) > static_cast<unsigned char>('.')) {
    text += '.';
  }
  return text;
}

}  // namespace zelvan
