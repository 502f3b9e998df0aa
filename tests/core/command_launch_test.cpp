/*
 * Checks how typed text becomes a launch request and what happens when that request is carried
 * out. PrepareCommand takes the text, a path syntax and a shell, and gives either nothing or a
 * file, its parameters and the text to record. CheckAndCarryOut takes the same three, and its
 * tests compare both the result and the calls the fake shell has logged. The Windows table runs as
 * one parameterized test per row, while the POSIX tables run in loops over a shell whose files are
 * listed first, because there what exists decides where path text splits.
 */
#include "core/command_launch.h"

#include <gtest/gtest.h>

#include "core/path_syntax.h"
#include "support/fakes.h"

namespace zelvan {
namespace {

using support::FakeShell;
using support::ShellCall;

// One row of typed text and the request expected from it. In a refused row the last three fields
// are left empty and are not compared, since the tests stop once the refusal is confirmed.
struct PrepareCase {
  const char* name;
  // A std::string rather than a char pointer, so that a row can hold a NUL by giving its length:
  // "calc\0x" with length 6 keeps the NUL and the x, where the bare literal would shrink to "calc"
  // and be accepted.
  std::string text;
  bool accepted;
  std::string file;
  std::string parameters;
  std::string recorded;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// PrepareCase. Without it a failing row would be printed as raw bytes instead of its name.
void PrintTo(const PrepareCase& c, std::ostream* os) { *os << c.name; }

class PrepareCommandWindows : public ::testing::TestWithParam<PrepareCase> {};

TEST_P(PrepareCommandWindows, ChecksSplitsAndStripsAsTyped) {
  const PrepareCase& c = GetParam();
  // With no files listed, a row such as "C:\Program Files\x y.exe" can stay whole only because of
  // its form, not because a lookup found it.
  const FakeShell nothingExists;
  const auto request = PrepareCommand(c.text, WindowsPathSyntax(), nothingExists);
  // Ends the test on a mismatch, so a text that was wrongly accepted is not also compared with the
  // empty fields of a refused row. Past this line an empty request means the refusal was expected.
  ASSERT_EQ(request.has_value(), c.accepted);
  if (!request) return;
  EXPECT_EQ(request->file, c.file);
  // The split falls before the first space and the space goes with the parameters: "calc " gives
  // "calc" and " ", and " calc" gives an empty file and " calc".
  EXPECT_EQ(request->parameters, c.parameters);
  EXPECT_EQ(request->recorded, c.recorded);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PrepareCommandWindows,
    ::testing::Values(
        PrepareCase{"Empty", "", false, "", "", ""},
        PrepareCase{"Spaces", "   ", false, "", "", ""},
        PrepareCase{"ControlCharacters", "\t\r\n \x01", false, "", "", ""},
        PrepareCase{"FiveHyphensInside", "ab-----cd", false, "", "", ""},
        PrepareCase{"FourHyphens", "ab----cd", true, "ab----cd", "", "ab----cd"},
        PrepareCase{"NulInTheFile", std::string("calc\0x", 6), false, "", "", ""},
        PrepareCase{"NulInTheParameters", std::string("rm x\0 -rf /", 11), false, "", "", ""},
        PrepareCase{"NulAlone", std::string(1, '\0'), false, "", "", ""},
        PrepareCase{"NetworkShare", "\\\\server\\share", true, "\\\\server\\share", "",
                    "\\\\server\\share"},
        PrepareCase{"NetworkShareWithLaterDoubleBackslash", "\\\\server\\share\\\\x", true,
                    "\\\\server\\share\\\\x", "", "\\\\server\\share\\\\x"},
        PrepareCase{"NetworkShareAfterSpace", " \\\\server\\share", false, "", "", ""},
        PrepareCase{"DoubleBackslashInDrivePath", "C:\\Tools\\\\x", false, "", "", ""},
        PrepareCase{"ProgramAndFile", "notepad C:\\a b.txt", true, "notepad", " C:\\a b.txt",
                    "notepad C:\\a b.txt"},
        PrepareCase{"DrivePathWithSpaces", "C:\\Program Files\\x y.exe", true,
                    "C:\\Program Files\\x y.exe", "", "C:\\Program Files\\x y.exe"},
        PrepareCase{"DriveLetterColonName", "C:x y", true, "C:x", " y", "C:x y"},
        PrepareCase{"TrailingSpace", "calc ", true, "calc", " ", "calc "},
        PrepareCase{"LeadingSpace", " calc", true, "", " calc", " calc"},
        PrepareCase{"TabNeverSplits", "calc\tx", true, "calc\tx", "", "calc\tx"},
        PrepareCase{"NoSpaceEmptyParameters", "calc", true, "calc", "", "calc"},
        PrepareCase{"WebPrefixKeptWithoutWww", "http://example.com/a", true, "http://example.com/a",
                    "", "http://example.com/a"},
        PrepareCase{"WebPrefixKeptOnLocalhost", "http://localhost:8080", true,
                    "http://localhost:8080", "", "http://localhost:8080"},
        PrepareCase{"WebPrefixRemovedBeforeWww", "http://www.example.com/a", true,
                    "www.example.com/a", "", "www.example.com/a"},
        PrepareCase{"WebPrefixInParametersStays", "browser http://x.org", true, "browser",
                    " http://x.org", "browser http://x.org"},
        PrepareCase{"NestedWebPrefixStaysWithoutWww", "hthttp://tp://x", true, "hthttp://tp://x",
                    "", "hthttp://tp://x"},
        PrepareCase{"NestedWebPrefixJoinsAndGoesBeforeWww", "hthttp://tp://www.x", true, "www.x",
                    "", "www.x"},
        PrepareCase{"OnlyWebPrefix", "http://", true, "http://", "", "http://"},
        PrepareCase{"CapitalPrefixStays", "HTTP://x", true, "HTTP://x", "", "HTTP://x"},
        PrepareCase{"SecurePrefixStays", "https://x", true, "https://x", "", "https://x"},
        PrepareCase{"EveryOccurrenceStaysWithoutWww", "ahttp://bhttp://c", true,
                    "ahttp://bhttp://c", "", "ahttp://bhttp://c"},
        PrepareCase{"EveryOccurrenceGoesBeforeWww", "http://www.a/http://b", true, "www.a/b", "",
                    "www.a/b"},
        // A quoted path, as Explorer's "Copy as path" gives it.
        PrepareCase{"QuotedPath", "\"C:\\Docs\\My Tools\\np.exe\"", true,
                    "C:\\Docs\\My Tools\\np.exe", "", "\"C:\\Docs\\My Tools\\np.exe\""},
        PrepareCase{"QuotedPathWithParameters", "\"C:\\My Tools\\np.exe\" a b.txt", true,
                    "C:\\My Tools\\np.exe", " a b.txt", "\"C:\\My Tools\\np.exe\" a b.txt"},
        PrepareCase{"QuotedNameThenQuotedParameter", "\"my app\" \"x y\"", true, "my app",
                    " \"x y\"", "\"my app\" \"x y\""},
        PrepareCase{"QuotedPathTrailingSpace", "\"C:\\a b\" ", true, "C:\\a b", " ",
                    "\"C:\\a b\" "},
        PrepareCase{"EmptyQuotes", "\"\" x", true, "", " x", "\"\" x"},
        PrepareCase{"QuotedNetworkPath", "\"\\\\server\\share\\a b.txt\"", true,
                    "\\\\server\\share\\a b.txt", "", "\"\\\\server\\share\\a b.txt\""},
        PrepareCase{"QuotedDoubleBackslashInside", "\"C:\\a\\\\b\"", false, "", "", ""},
        PrepareCase{"QuotedSeparatorRefused", "\"-----\"", false, "", "", ""},
        PrepareCase{"QuotedWebPrefixBeforeWww", "\"http://www.x.org\" y", true, "www.x.org", " y",
                    "\"www.x.org\" y"},
        PrepareCase{"UnclosedQuoteSplitsAsUsual", "\"C:\\My Tools\\np.exe a", true, "\"C:\\My",
                    " Tools\\np.exe a", "\"C:\\My Tools\\np.exe a"},
        PrepareCase{"TextAfterClosingQuoteSplitsAsUsual", "\"a b\"c d", true, "\"a", " b\"c d",
                    "\"a b\"c d"},
        PrepareCase{"QuoteNotFirstSplitsAsUsual", " \"a b\"", true, "", " \"a b\"", " \"a b\""},
        PrepareCase{"QuotedBlankIsNotBlank", "\" \"", true, " ", "", "\" \""}),
    [](const auto& info) { return info.param.name; });

TEST(PrepareCommandPosix, PathTextIsWholeWhereItNamesSomethingAndDoubleSlashIsNotRefused) {
  const PosixPathSyntax paths;
  FakeShell shell;
  // The only path that exists here. "/usr/bin/xterm" is not listed and its row is still accepted,
  // so preparing a request does not require that the file exist.
  shell.existing = {"/home/me/My Notes.txt"};
  const std::vector<PrepareCase> cases = {
      {"ExistingPathWithSpaces", "/home/me/My Notes.txt", true, "/home/me/My Notes.txt", "",
       "/home/me/My Notes.txt"},
      {"ProgramPathTakesParameters", "/usr/bin/xterm -e top", true, "/usr/bin/xterm", " -e top",
       "/usr/bin/xterm -e top"},
      {"MissingPathWithSpacesSplits", "/home/me/My Other.txt", true, "/home/me/My", " Other.txt",
       "/home/me/My Other.txt"},
      {"PathWithoutSpaces", "/usr/bin/xterm", true, "/usr/bin/xterm", "", "/usr/bin/xterm"},
      {"DoubleSlashInParameters", "firefox https://a.org//b", true, "firefox", " https://a.org//b",
       "firefox https://a.org//b"},
      {"DoubleBackslashRefused", "x\\\\y", false, "", "", ""},
      // A Windows drive path is ordinary text on Linux.
      {"DrivePathIsOrdinaryText", "C:\\a b", true, "C:\\a", " b", "C:\\a b"},
      // A quoted path, as a terminal copies it, whether it names something or not.
      {"QuotedPathWithParameters", "\"/home/me/My Notes.txt\" -x", true, "/home/me/My Notes.txt",
       " -x", "\"/home/me/My Notes.txt\" -x"},
      {"QuotedMissingPath", "\"/opt/My App/run\"", true, "/opt/My App/run", "",
       "\"/opt/My App/run\""},
      {"UnclosedQuote", "\"/home/me/My Notes.txt", true, "\"/home/me/My", " Notes.txt",
       "\"/home/me/My Notes.txt"},
  };
  for (const PrepareCase& c : cases) {
    const auto request = PrepareCommand(c.text, paths, shell);
    // A mismatch here ends the whole loop and leaves later rows untried, whereas a failed
    // comparison below lets them run. The name is streamed because these rows are not separate
    // tests.
    ASSERT_EQ(request.has_value(), c.accepted) << c.name;
    if (!request) continue;
    // The parentheses around the braced value are needed: the preprocessor would otherwise take
    // its commas as separating macro arguments.
    EXPECT_EQ(*request, (LaunchRequest{c.file, c.parameters, c.recorded})) << c.name;
  }
}

// A whole path text that names another user's file splits only where the split names a file
// the user trusts: a planted "tool --version" never stands in for the user's own "tool", nor
// does a planted "report" run with the other user's "report 2024.pdf" as its argument.
TEST(PrepareCommandPosix, AnotherUsersFileStaysWholeUnlessTheSplitNamesATrustedFile) {
  const PosixPathSyntax paths;
  FakeShell shell;
  // "/home/me/My" is listed so that the split of "/home/me/My Notes.txt" does name a file of the
  // user's own, and the row shows that the whole name still wins. "/srv/share/Annual" is left out
  // so that the split there names nothing.
  shell.existing = {"/shared/tool",
                    "/shared/tool --version",
                    "/shared/report",
                    "/shared/report 2024.pdf",
                    "/srv/share/Annual Report.pdf",
                    "/home/me/My Notes.txt",
                    "/home/me/My"};
  // Each path here is also in the existing list; an existing path missing from this one counts as
  // the user's own, as "/shared/tool" does.
  shell.othersFiles = {"/shared/tool --version", "/shared/report", "/shared/report 2024.pdf",
                       "/srv/share/Annual Report.pdf"};
  // For "/shared/tool --version" the whole name is another user's and the split names the user's
  // "/shared/tool", so it splits. For "/shared/report 2024.pdf" both names are another user's, so
  // it stays whole. "/shared/report 2025.pdf" names nothing as a whole, so it splits even though
  // "/shared/report" is another user's.
  const std::vector<PrepareCase> cases = {
      {"PlantedWholeNameSplitsToTheUsersProgram", "/shared/tool --version", true, "/shared/tool",
       " --version", "/shared/tool --version"},
      {"PlantedSplitNameLeavesTheDocumentWhole", "/shared/report 2024.pdf", true,
       "/shared/report 2024.pdf", "", "/shared/report 2024.pdf"},
      {"OthersFileWithNothingAtTheSplitStaysWhole", "/srv/share/Annual Report.pdf", true,
       "/srv/share/Annual Report.pdf", "", "/srv/share/Annual Report.pdf"},
      {"UsersOwnFileStaysWholeWhateverTheSplitNames", "/home/me/My Notes.txt", true,
       "/home/me/My Notes.txt", "", "/home/me/My Notes.txt"},
      {"NothingByTheWholeNameSplits", "/shared/report 2025.pdf", true, "/shared/report",
       " 2025.pdf", "/shared/report 2025.pdf"},
  };
  for (const PrepareCase& c : cases) {
    const auto request = PrepareCommand(c.text, paths, shell);
    ASSERT_EQ(request.has_value(), c.accepted) << c.name;
    if (!request) continue;
    EXPECT_EQ(*request, (LaunchRequest{c.file, c.parameters, c.recorded})) << c.name;
  }
}

// The price of keeping drive paths whole: " -x" becomes part of the file name. Parameters after a
// drive path need quotes around the path, as the quoted rows of the table show.
TEST(PrepareCommandWindowsRule, DrivePathStaysWholeWhetherItExistsOrNot) {
  const FakeShell nothingExists;
  const auto request = PrepareCommand("C:\\Tools\\app.exe -x", WindowsPathSyntax(), nothingExists);
  // Reading the file of an empty optional would be undefined, so the test must stop here when
  // there is no request.
  ASSERT_TRUE(request);
  EXPECT_EQ(request->file, "C:\\Tools\\app.exe -x");
}

TEST(CheckAndCarryOut, StartedLaunchIsRecordedAsPrepared) {
  FakeShell shell;
  EXPECT_EQ(CheckAndCarryOut("http://www.example.com x", WindowsPathSyntax(), shell),
            (LaunchResult{true, "www.example.com x"}));
  EXPECT_EQ(shell.calls, (std::vector<ShellCall>{{"www.example.com", " x"}}));
}

// The history file keeps one entry per line, so "vlc a\nb.mp3" would come back as two entries,
// "vlc a" and "b.mp3". A break at the very end, as in "x\r\n", also keeps a text from being
// recorded.
TEST(CheckAndCarryOut, TextWithALineBreakRunsButIsNotRecorded) {
  for (const std::string text : {"vlc a\nb.mp3", "/x/a\rb", "x\r\n"}) {
    // A new shell for each text, so that the count of one call below belongs to that text alone.
    FakeShell shell;
    EXPECT_EQ(CheckAndCarryOut(text, PosixPathSyntax(), shell), (LaunchResult{true, std::nullopt}))
        << text;
    EXPECT_EQ(shell.calls.size(), 1u) << text;
  }
}

// A shell that fails and a text that is refused both give a default LaunchResult; only the logged
// calls tell them apart, one for the first and none for the second.
TEST(CheckAndCarryOut, RefusedShellOrTextChangesNothing) {
  for (OpenOutcome outcome :
       {OpenOutcome::NotFound, OpenOutcome::NoProgramForType, OpenOutcome::Refused}) {
    FakeShell shell;
    shell.result = outcome;
    EXPECT_EQ(CheckAndCarryOut("notepad", WindowsPathSyntax(), shell), LaunchResult{});
    // Exactly one call: the shell was asked, and a failure is not followed by a second try.
    EXPECT_EQ(shell.calls.size(), 1u);
  }
  // One shell serves all the refused texts below, so the single check at the end covers every one
  // of them.
  FakeShell shell;
  EXPECT_EQ(CheckAndCarryOut("  ", WindowsPathSyntax(), shell), LaunchResult{});
  EXPECT_EQ(CheckAndCarryOut(std::string(156, '-'), WindowsPathSyntax(), shell), LaunchResult{});
  // A NUL would end the text the system is given: what ran would be a shorter command.
  EXPECT_EQ(CheckAndCarryOut(std::string("/bin/tool\0 --all", 16), PosixPathSyntax(), shell),
            LaunchResult{});
  EXPECT_TRUE(shell.calls.empty());
}

}  // namespace
}  // namespace zelvan
