#include "platform/posix/look_alike_text.h"

#include <unicode/uchar.h>
#include <unicode/uspoof.h>
#include <unicode/utf8.h>

#include <memory>
#include <utility>

namespace zelvan {

namespace {

struct SpoofCheckerDeleter {
  void operator()(USpoofChecker* checker) const { uspoof_close(checker); }
};

// Made once; ICU allows its const calls from any thread.
const USpoofChecker* SpoofChecker() {
  static const std::unique_ptr<USpoofChecker, SpoofCheckerDeleter> checker = [] {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<USpoofChecker, SpoofCheckerDeleter> made(uspoof_open(&status));
    if (U_FAILURE(status)) made.reset();
    return made;
  }();
  return checker.get();
}

// Empty when ICU cannot tell, or the text is no UTF-8.
std::string Skeleton(std::string_view text) {
  const USpoofChecker* checker = SpoofChecker();
  if (checker == nullptr) return {};
  std::string skeleton(text.size() * 4 + 16, '\0');
  for (int attempt = 0; attempt < 2; ++attempt) {
    UErrorCode status = U_ZERO_ERROR;
    const int32_t length =
        uspoof_getSkeletonUTF8(checker, 0, text.data(), static_cast<int32_t>(text.size()),
                               skeleton.data(), static_cast<int32_t>(skeleton.size()), &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
      skeleton.resize(static_cast<std::size_t>(length));
      continue;
    }
    if (U_FAILURE(status)) return {};
    skeleton.resize(static_cast<std::size_t>(length));
    return skeleton;
  }
  return {};
}

// The printable ASCII characters whose skeleton is another text, by that text: "rn" for m.
const std::vector<std::pair<std::string, char>>& AsciiBySkeleton() {
  static const std::vector<std::pair<std::string, char>> table = [] {
    std::vector<std::pair<std::string, char>> made;
    for (char c = '!'; c <= '~'; ++c) {
      const std::string skeleton = Skeleton(std::string_view(&c, 1));
      if (!skeleton.empty() && skeleton != std::string(1, c)) made.emplace_back(skeleton, c);
    }
    return made;
  }();
  return table;
}

void AddForms(std::string_view skeleton, std::string& form, std::size_t limit,
              std::vector<std::string>& forms) {
  if (forms.size() >= limit) return;
  if (skeleton.empty()) {
    forms.push_back(form);
    return;
  }
  const std::size_t size = form.size();
  form += skeleton.front();
  AddForms(skeleton.substr(1), form, limit, forms);
  form.resize(size);
  for (const auto& [shown, ascii] : AsciiBySkeleton()) {
    if (!skeleton.starts_with(shown)) continue;
    form += ascii;
    AddForms(skeleton.substr(shown.size()), form, limit, forms);
    form.resize(size);
  }
}

// Calls `each` with the start and end of every character, and false for a byte that is no UTF-8.
template <typename Each>
void ForEachCharacter(std::string_view text, Each each) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  const auto length = static_cast<int32_t>(text.size());
  for (int32_t at = 0; at < length;) {
    const int32_t start = at;
    UChar32 c = 0;
    U8_NEXT(bytes, at, length, c);
    each(static_cast<std::size_t>(start), static_cast<std::size_t>(at), c);
  }
}

// Whether `character` (whose code is `c`, negative for a byte that is no UTF-8) adds no letter
// of its own to the text before it: it draws no ink, is a combining mark, or is a full stop or
// reads as one.
bool DrawsNoLetter(std::string_view character, UChar32 c) {
  if (c < 0) return false;
  if (c == '.' || DrawsNoInk(static_cast<char32_t>(c))) return true;
  if (c < 0x80) return false;
  const auto type = static_cast<UCharCategory>(u_charType(c));
  return type == U_NON_SPACING_MARK || type == U_ENCLOSING_MARK || Skeleton(character) == ".";
}

bool IsUtf8(std::string_view text) {
  bool utf8 = true;
  ForEachCharacter(text, [&](std::size_t, std::size_t, UChar32 c) { utf8 = utf8 && c >= 0; });
  return utf8;
}

}  // namespace

bool DrawsNoInk(char32_t c) {
  const auto code = static_cast<UChar32>(c);
  // Symbols whose glyphs are blank, which no property marks: the braille blank, the object
  // replacement, the musical null notehead.
  if (code == 0x2800 || code == 0xFFFC || code == 0x1D159) return true;
  if (u_hasBinaryProperty(code, UCHAR_WHITE_SPACE) ||
      u_hasBinaryProperty(code, UCHAR_DEFAULT_IGNORABLE_CODE_POINT)) {
    return true;
  }
  switch (u_charType(code)) {
    case U_CONTROL_CHAR:
    case U_FORMAT_CHAR:
    case U_UNASSIGNED:
    case U_PRIVATE_USE_CHAR:
    case U_SPACE_SEPARATOR:
    case U_LINE_SEPARATOR:
    case U_PARAGRAPH_SEPARATOR:
      return true;
    default:
      return false;
  }
}

std::string WithoutBlankTail(std::string_view text) {
  std::size_t keep = 0;
  ForEachCharacter(text, [&](std::size_t start, std::size_t end, UChar32 c) {
    if (!DrawsNoLetter(text.substr(start, end - start), c)) keep = end;
  });
  return std::string(text.substr(0, keep));
}

std::string WithoutBlanks(std::string_view text) {
  std::string kept;
  kept.reserve(text.size());
  ForEachCharacter(text, [&](std::size_t start, std::size_t end, UChar32 c) {
    if (c < 0 || !DrawsNoInk(static_cast<char32_t>(c)))
      kept.append(text.substr(start, end - start));
  });
  return kept;
}

std::vector<std::string> LookAlikes(std::string_view text, std::size_t limit) {
  std::vector<std::string> forms;
  if (!IsUtf8(text)) return forms;  // ICU would read such bytes as U+FFFD
  const std::string skeleton = Skeleton(text);
  if (skeleton.empty()) return forms;
  std::string form;
  AddForms(skeleton, form, limit, forms);
  return forms;
}

std::vector<std::string> LookAlikeNames(std::string_view name, std::size_t limit) {
  std::vector<std::string> names;
  if (!IsUtf8(name)) return names;
  const std::string skeleton = WithoutBlankTail(Skeleton(name));
  if (skeleton.empty()) return names;
  const std::size_t dot = skeleton.rfind('.');
  if (dot == std::string::npos) return {skeleton};
  // The extension is a skeleton already: its forms are built from it as it is.
  std::string form = skeleton.substr(0, dot + 1);
  AddForms(std::string_view(skeleton).substr(dot + 1), form, limit, names);
  return names;
}

}  // namespace zelvan
