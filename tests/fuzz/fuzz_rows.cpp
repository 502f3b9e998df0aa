// Rows built from a random history, command text and list width: every row's full text is
// the entry it came from, the entries that begin with the text ignoring case are exactly the
// rows, and a shortened row never cuts a UTF-8 character in two.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "core/folder_search.h"
#include "core/history_format.h"
#include "core/path_syntax.h"
#include "core/suggestion_rows.h"
#include "platform/posix/utf8_text_rules.h"
#include "support/history_text.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

// No folder: the listing adds only its separator.
class NoFolders final : public zelvan::FolderSearch {
 public:
  std::optional<std::vector<zelvan::FolderEntry>> Search(const std::string&,
                                                         std::stop_token) override {
    return std::nullopt;
  }
  bool IsFolder(const std::string&, const zelvan::FolderEntry&) override { return false; }
  bool IsFile(const std::string&, const zelvan::FolderEntry&) override { return false; }
};

bool ValidUtf8(std::string_view text) {
  for (std::size_t pos = 0; pos < text.size();) {
    const std::size_t length = zelvan::Utf8CharLength(text, pos);
    if (length == 1 && static_cast<unsigned char>(text[pos]) >= 0x80) return false;
    pos += length;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const int listWidth = data[0] * 4;
  const std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
  const auto cut = rest.find('\x1F');
  const std::string_view text = rest.substr(0, cut == rest.npos ? rest.size() : cut);
  const std::string_view file = cut == rest.npos ? std::string_view() : rest.substr(cut + 1);

  static const zelvan::Utf8TextRules rules;
  static const zelvan::PosixPathSyntax paths;
  NoFolders folders;
  const auto entries = zelvan::support::ParseHistoryText(file);
  const auto history = std::make_shared<const zelvan::HistoryList>(entries, rules);
  const auto rows =
      zelvan::BuildSuggestionRows(text, {history, folders, paths, rules, listWidth, 9});

  std::vector<std::string_view> expected;
  if (paths.IsPathText(text)) expected.push_back(zelvan::PathListSeparator);
  const std::string prefix = rules.Upper(text);
  for (std::size_t i = 0; i < history->size(); ++i) {
    if (text.empty() || history->Key(i).starts_with(prefix)) expected.push_back((*history)[i]);
  }
  Check(rows->size() == expected.size());
  for (std::size_t i = 0; i < rows->size(); ++i) {
    Check(rows->FullText(i) == expected[i]);
    if (ValidUtf8(rows->FullText(i))) Check(ValidUtf8(rows->DisplayText(i)));
  }
  return 0;
}
