// The history file's read form on any bytes: entries never hold a line break, every byte but
// the line breaks is in an entry (a NUL costs nothing after it), the written form of what was
// read reads back the same, and entries without line breaks survive a write and a read.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "core/history_format.h"
#include "core/history_list.h"
#include "platform/posix/utf8_text_rules.h"
#include "support/history_text.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const auto entries = zelvan::support::ParseHistoryText(bytes);
  std::size_t kept = 0;
  for (auto entry : entries) {
    Check(entry.find_first_of("\r\n") == entry.npos);
    kept += entry.size();
  }
  Check(kept == static_cast<std::size_t>(std::count_if(
                    bytes.begin(), bytes.end(), [](char c) { return c != '\r' && c != '\n'; })));

  static const zelvan::Utf8TextRules rules;
  const zelvan::HistoryList list = zelvan::HistoryList::FromFileText(std::string(bytes), rules);
  Check(list.size() == entries.size());
  for (std::size_t i = 0; i < list.size(); ++i) Check(list[i] == entries[i]);

  const std::string written = zelvan::FormatHistoryText(entries);
  const auto again = zelvan::support::ParseHistoryText(written);
  Check(again == entries);

  // The input read as entries split at a separator byte: a write-then-read round trip.
  std::vector<std::string> plain;
  std::string current;
  for (char c : bytes) {
    if (c == '\x1F') {
      plain.push_back(current);
      current.clear();
    } else if (c != '\r' && c != '\n') {
      current += c;
    }
  }
  plain.push_back(current);
  const std::string plainText = zelvan::FormatHistoryText(plain);
  const auto back = zelvan::support::ParseHistoryText(plainText);
  Check(std::vector<std::string>(back.begin(), back.end()) == plain);
  return 0;
}
