#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace zelvan {

class TextRules;

// A text as a box shows it and the text itself: in the shown text every control and format
// character stands as its mark (see MarkInvisibleCharacters) and every byte that is not UTF-8
// as U+FFFD, so the shown text is UTF-8 throughout; the text itself keeps what each mark stands
// for. An edit of the shown text changes the text itself only where the edit was.
class MarkedText {
 public:
  MarkedText() = default;
  MarkedText(std::string text, const TextRules& rules);

  const std::string& Shown() const { return shown_; }
  const std::string& Text() const { return text_; }

  // Where in the text itself the shown character at byte `shownOffset` begins (the text's size
  // at the shown end): the characters before it as they are, each mark as what it stands for.
  std::size_t TextOffset(std::size_t shownOffset) const;

  // Takes `shown`, the shown text after an edit that ended with the caret at byte `caret` of it
  // (typing, a paste, a deletion). What the edit left alike at the start, and after the caret at
  // the end, keeps what its marks stood for; what it put between them is the text typed, shown
  // with its own marks.
  void ApplyEdit(std::string_view shown, std::size_t caret, const TextRules& rules);

 private:
  // One mark: where it stands in the shown text, and how many bytes of the text it stands for.
  struct Mark {
    std::size_t shownAt;
    std::size_t shownLength;
    std::size_t length;
  };

  // Appends `text` to the text and its shown form to the shown text, with its marks; `following`
  // is the text that will come after it, beside which a joiner at its end may join.
  void Append(std::string_view text, const TextRules& rules, std::string_view following = {});

  std::string text_;
  std::string shown_;
  std::vector<Mark> marks_;  // in the order they stand
};

}  // namespace zelvan
