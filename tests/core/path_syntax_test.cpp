/*
 * Checks how Windows and POSIX path rules decide whether a text counts as a path, where its
 * directory part ends, and how runs of separators shrink to one. The cases pass plain strings and
 * set up no files, so the answers rest on the characters alone. Each failing case in the loops
 * prints its input text.
 */
#include "core/path_syntax.h"

#include <gtest/gtest.h>

namespace zelvan {
namespace {

TEST(WindowsPathSyntax, DrivePathIsColonBackslashAtPositionsTwoAndThree) {
  const WindowsPathSyntax paths;
  for (const char* text : {"C:\\", "C:\\Tools", "1:\\", "?:\\x"})
    EXPECT_TRUE(paths.IsPathText(text)) << text;
  // Texts shorter than three characters must be refused, and a leading space shifts the colon out
  // of place.
  for (const char* text : {"", "C:", "C:x", " C:\\", "\\\\server", "C/\\"}) {
    EXPECT_FALSE(paths.IsPathText(text)) << text;
  }
}

TEST(WindowsPathSyntax, DirectoryPart) {
  const WindowsPathSyntax paths;
  const std::pair<const char*, const char*> cases[] = {{"C:\\Tools\\Ed", "C:\\Tools"},
                                                       {"C:\\To", "C:\\"},
                                                       {"C:\\Tools\\", "C:\\Tools"},
                                                       {"C:\\", "C:\\"},
                                                       {"C:\\a\\\\", "C:\\a\\\\"},
                                                       {"C:x", "C:"},
                                                       {"name", ""}};
  for (const auto& [text, part] : cases) EXPECT_EQ(paths.DirectoryPart(text), part) << text;
}

TEST(PosixPathSyntax, AbsolutePathIsPathText) {
  const PosixPathSyntax paths;
  EXPECT_TRUE(paths.IsPathText("/"));
  EXPECT_TRUE(paths.IsPathText("/usr/lo"));
  EXPECT_FALSE(paths.IsPathText(" /usr"));
  EXPECT_FALSE(paths.IsPathText("usr/"));
  EXPECT_FALSE(paths.IsPathText("C:\\"));
}

TEST(PosixPathSyntax, DirectoryPart) {
  const PosixPathSyntax paths;
  // A colon means nothing special here, so a:/b is cut at its slash like any other name.
  const std::pair<const char*, const char*> cases[] = {{"/usr/lo", "/usr"}, {"/u", "/"},
                                                       {"/usr/", "/usr"},   {"/", "/"},
                                                       {"//u", "/"},        {"a:/b", "a:"}};
  for (const auto& [text, part] : cases) EXPECT_EQ(paths.DirectoryPart(text), part) << text;
}

TEST(CollapseSeparators, EveryRunBecomesOne) {
  EXPECT_EQ(CollapseSeparators("C:\\\\Tools", '\\'), "C:\\Tools");
  EXPECT_EQ(CollapseSeparators("a\\\\\\b\\\\\\\\c\\", '\\'), "a\\b\\c\\");
  EXPECT_EQ(CollapseSeparators("//usr//lib", '/'), "/usr/lib");
  // Only the separator passed in is collapsed.
  EXPECT_EQ(CollapseSeparators("a//b", '\\'), "a//b");
}

}  // namespace
}  // namespace zelvan
