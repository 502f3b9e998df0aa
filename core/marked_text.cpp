/*
 * Keeps a text and its shown form side by side, with marks where the two differ. Append adds new
 * text to both strings and records the marks; TextOffset walks them to turn a shown offset into a
 * text offset. ApplyEdit uses that to cut out the changed middle, passes the new middle through
 * Append and puts the old tail back. The strings and marks must change together, or later offsets
 * go astray.
 */
#include "core/marked_text.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include "core/text_rules.h"

namespace zelvan {

namespace {

bool IsContinuation(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; }

bool IsPlain(char byte) {
  const auto code = static_cast<unsigned char>(byte);
  return code >= 32 && code < 127;
}

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// Enough bytes after an edit to see whether a joiner or a flag's tag typed there joins.
constexpr std::size_t kFollowingContext = 160;

}  // namespace

MarkedText::MarkedText(std::string text, const TextRules& rules) {
  if (std::all_of(text.begin(), text.end(), IsPlain)) {
    // Copied before the move below empties `text`; with no marks, both offsets are the same.
    shown_ = text;
    text_ = std::move(text);
    return;
  }
  Append(text, rules);
}

void MarkedText::Append(std::string_view text, const TextRules& rules, std::string_view following) {
  const std::size_t start = text_.size();
  text_.append(text);
  // A joiner is judged with its neighbours: the text before it and the few characters after.
  std::string joined;
  std::string_view context = text_;
  if (!following.empty()) {
    joined = text_;
    joined.append(following.substr(0, kFollowingContext));
    context = joined;
  }
  for (std::size_t pos = 0; pos < text.size();) {
    std::size_t plain = pos;
    while (plain < text.size() && IsPlain(text[plain])) ++plain;
    shown_.append(text, pos, plain - pos);
    pos = plain;
    if (pos == text.size()) break;
    const std::string_view character = text.substr(pos, rules.CharLength(text, pos));
    std::string shown(character);
    if (!IsUtf8(character)) {
      shown = kReplacement;
    } else if (!JoinsItsNeighbours(context, start + pos, rules)) {
      shown = MarkInvisibleCharacters(std::move(shown), rules);
    }
    // Recorded before shown_ grows, so its size is where the mark begins. A U+FFFD that stands in
    // the text itself equals its shown form and gets no mark.
    if (shown != character) marks_.push_back({shown_.size(), shown.size(), character.size()});
    shown_ += shown;
    pos += character.size();
  }
}

std::size_t MarkedText::TextOffset(std::size_t shownOffset) const {
  std::size_t offset = std::min(shownOffset, shown_.size());
  for (const Mark& mark : marks_) {
    // A mark at the offset itself is not before it. For "a", byte 1, "b", shown with a three-byte
    // mark, "b" is at 4 and gives 4 - 3 + 1 = 2.
    if (mark.shownAt >= shownOffset) break;
    offset = offset - mark.shownLength + mark.length;
  }
  return offset;
}

void MarkedText::ApplyEdit(std::string_view shown, std::size_t caret, const TextRules& rules) {
  const std::string_view old = shown_;
  caret = std::min(caret, shown.size());
  // What follows the caret was there before the edit; the tail stops there, so that a character
  // typed beside one that shows alike is told from it.
  std::size_t tail = 0;
  const std::size_t tailLimit = std::min(old.size(), shown.size() - caret);
  while (tail < tailLimit && old[old.size() - 1 - tail] == shown[shown.size() - 1 - tail]) ++tail;
  while (tail > 0 && IsContinuation(shown[shown.size() - tail])) --tail;
  std::size_t head = 0;
  // Taking the tail off keeps head and tail from overlapping: "aa" made "aaa" with the caret at 1
  // has tail 2 and head 0, so the first "a" is the typed one.
  const std::size_t headLimit = std::min(old.size(), shown.size()) - tail;
  while (head < headLimit && old[head] == shown[head]) ++head;
  // Different characters can share lead bytes: U+2401 and U+2402 differ only in their third byte,
  // so head goes back from 2 to 0.
  while (head > 0 && ((head < shown.size() && IsContinuation(shown[head])) ||
                      (head < old.size() && IsContinuation(old[head])))) {
    --head;
  }

  const std::size_t oldTailAt = old.size() - tail;
  // Both offsets need the old marks, so they are taken before anything is cut.
  const std::size_t textHead = TextOffset(head);
  const std::size_t textTail = TextOffset(oldTailAt);
  const std::string tailText = text_.substr(textTail);
  const std::string tailShown = shown_.substr(oldTailAt);
  const auto firstTailMark =
      std::find_if(marks_.begin(), marks_.end(),
                   [oldTailAt](const Mark& mark) { return mark.shownAt >= oldTailAt; });
  std::vector<Mark> tailMarks(firstTailMark, marks_.end());
  const auto firstChanged = std::find_if(marks_.begin(), marks_.end(),
                                         [head](const Mark& mark) { return mark.shownAt >= head; });
  marks_.erase(firstChanged, marks_.end());
  text_.resize(textHead);
  shown_.resize(head);

  Append(shown.substr(head, shown.size() - tail - head), rules, tailText);

  for (Mark mark : tailMarks) {
    // shown_ ends where the tail will begin, so this must run before tailShown is added.
    mark.shownAt = mark.shownAt - oldTailAt + shown_.size();
    marks_.push_back(mark);
  }
  text_ += tailText;
  shown_ += tailShown;
}

}  // namespace zelvan
