#include "platform/posix/posix_shell.h"

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>
#include <utility>

#include <glib.h>
#include <gtest/gtest.h>

#include "core/command_launch.h"
#include "core/path_syntax.h"
#include "core/suggestion_rows.h"
#include "platform/posix/posix_folder_search.h"
#include "support/as_other_process.h"
#include "support/scoped_env.h"
#include "support/temp_folder.h"

#ifndef ZELVAN_ARGV_PROBE
#error "the build passes the probe program's path"
#endif

namespace zelvan {
namespace {

using support::ReadText;
using support::TempFolder;
using support::WriteText;

const std::string kProbe = ZELVAN_ARGV_PROBE;
const std::string kOpenProbe = ZELVAN_OPEN_PROBE;
const std::string kPlantedGio = ZELVAN_PLANTED_GIO;

// Waits for the probe's report; the launcher does not wait for the programs it starts. The
// deadline leaves room for a loaded machine running these tests under the sanitizers.
std::string AwaitReport(const std::string& path) {
  for (int i = 0; i < 3000; ++i) {
    struct stat info {};
    if (stat(path.c_str(), &info) == 0) return ReadText(path);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return "no report";
}

// A started program holds the three standard descriptors, on /dev/null, and nothing else.
std::string Args(const std::vector<std::string>& args) {
  std::string text = "fds=0,1,2\nstdin=/dev/null\nstdout=/dev/null\nstderr=/dev/null\n";
  for (const auto& a : args) text += "arg=" + a + "\n";
  return text;
}

class PosixShellTest : public ::testing::Test {
 protected:
  void SetUp() override { setenv("ZELVAN_PROBE_OUT", report.c_str(), 1); }
  void TearDown() override { unsetenv("ZELVAN_PROBE_OUT"); }

  TempFolder folder;
  std::string report = folder / "report";
  PosixShell shell;
};

TEST_F(PosixShellTest, StartsProgramWithQuotedArgumentsAndNoExpansion) {
  EXPECT_EQ(shell.Open(kProbe, " one 'two words' \"$HOME\" * ~ `id`"), OpenOutcome::Started);
  EXPECT_EQ(AwaitReport(report), Args({"one", "two words", "$HOME", "*", "~", "`id`"}));
}

TEST(SplitParameters, HashIsAnOrdinaryCharacterAndQuotingRulesHold) {
  using Arguments = std::vector<std::string>;
  const std::vector<std::pair<std::string, std::optional<Arguments>>> cases = {
      {" song #1.mp3 --volume 5", Arguments{"song", "#1.mp3", "--volume", "5"}},
      {" #", Arguments{"#"}},
      {" a#b ##", Arguments{"a#b", "##"}},
      {" '#x' \"#y\" \\#z", Arguments{"#x", "#y", "#z"}},
      {" \"a\\\"#b\" 'c\\' d", Arguments{"a\"#b", "c\\", "d"}},
      {" 'two words' a\\ b", Arguments{"two words", "a b"}},
      {"   ", Arguments{}},
      {"", Arguments{}},
      {" \"unbalanced #", std::nullopt},
      {" 'unbalanced", std::nullopt},
  };
  for (const auto& [parameters, expected] : cases) {
    EXPECT_EQ(SplitParameters(parameters), expected) << parameters;
  }
}

TEST_F(PosixShellTest, HashInParametersReachesTheProgram) {
  EXPECT_EQ(shell.Open(kProbe, " song #1.mp3 --volume 5"), OpenOutcome::Started);
  EXPECT_EQ(AwaitReport(report), Args({"song", "#1.mp3", "--volume", "5"}));
}

TEST_F(PosixShellTest, ExecuteOnlyBinaryRunsByItsPath) {
  chmod(folder.path().c_str(), 0777);  // the unprivileged child writes its report here
  const std::string binary = folder / "execute-only";
  WriteText(binary, ReadText(kProbe));
  chmod(binary.c_str(), 0111);
  const std::string answer = support::InChildProcess(
      [&] { return std::to_string(PosixShell().Open(binary, " x") == OpenOutcome::Started); },
      true);
  EXPECT_EQ(answer, "1");
  EXPECT_EQ(AwaitReport(report), Args({"x"}));
}

TEST_F(PosixShellTest, BlankParametersGiveNoArguments) {
  EXPECT_EQ(shell.Open(kProbe, " "), OpenOutcome::Started);
  EXPECT_EQ(AwaitReport(report), Args({}));
}

TEST_F(PosixShellTest, FindsProgramsOnPath) {
  const std::string bin = folder / "bin";
  mkdir(bin.c_str(), 0755);
  symlink(kProbe.c_str(), (bin + "/zelvan-probe").c_str());
  const std::string oldPath = std::getenv("PATH");
  setenv("PATH", (bin + ":" + oldPath).c_str(), 1);
  const OpenOutcome outcome = shell.Open("zelvan-probe", " x");
  setenv("PATH", oldPath.c_str(), 1);
  EXPECT_EQ(outcome, OpenOutcome::Started);
  EXPECT_EQ(AwaitReport(report), Args({"x"}));
}

// Real programs' names hold dots: versions (lua5.4, perl5.36.0, Free Pascal's *-3.2.2),
// which GIO would take for manual pages (.1 to .9) or, read as look-alikes, object files (.0 as
// .O); and names GIO types as source code (update-rc.d) or, read as look-alikes, as something
// else (rename.ul as .uI). None of these is a document a user opens, so each runs; documents'
// names still open as documents.
TEST_F(PosixShellTest, DottedProgramNamesRunAndDocumentNamesDoNot) {
  const std::string bin = folder / "bin";
  mkdir(bin.c_str(), 0755);
  const auto plant = [&](const std::string& name) {
    WriteText(bin + "/" + name, "#!/bin/sh\n");
    chmod((bin + "/" + name).c_str(), 0755);
  };
  const support::ScopedEnv path("PATH", bin.c_str());
  // The system's types only, not the user's own additions.
  const support::ScopedEnv dataHome("XDG_DATA_HOME", (folder / "data").c_str());
  const support::ScopedEnv dataFolders("XDG_DATA_DIRS", ZELVAN_TEST_XDG_DATA_DIRS);
  for (const char* name : {"lua5.4",
                           "ruby3.1",
                           "python3.9",
                           "python3.11",
                           "tclsh8.6",
                           "perl5.36.0",
                           "guile-3.0",
                           "node-v20.0",
                           "emacs-28.2",
                           "update-rc.d",
                           "invoke-rc.d",
                           "rename.ul",
                           "ppcx64-3.2.2",
                           "h2pas-3.2.2",
                           "fpcmkcfg-3.2.2",
                           "x86_64-linux-gnu-ld.bfd",
                           "mkfs.ext4",
                           "ld.so",
                           "gettext.sh",
                           "run-clang-tidy-14.py",
                           "x86_64-linux-gnu-python3.11-config"}) {
    SCOPED_TRACE(name);
    plant(name);
    EXPECT_EQ(shell.Examine(name).program, bin + "/" + name) << "a real program did not run";
  }
  for (const char* name : {"report.pdf", "notes.txt", "photo.jpg", "page.html", "song.mp3"}) {
    SCOPED_TRACE(name);
    plant(name);
    EXPECT_EQ(shell.Examine(name).program, "") << "a document's name ran";
  }
}

// The machine's own dotted programs that run by name, counted: run by hand for a report
// (--gtest_also_run_disabled_tests), as it reads the machine's folders.
TEST(MachinePrograms, DISABLED_DottedNamesOfRealProgramsRun) {
  const PosixShell shell;
  int dotted = 0;
  std::vector<std::string> refused;
  for (const char* bin : {"/usr/bin", "/usr/sbin", "/usr/local/bin"}) {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(bin, error)) {
      const std::string name = entry.path().filename().string();
      if (name.find('.') == std::string::npos || !entry.is_regular_file()) continue;
      std::string head(4, '\0');
      std::ifstream(entry.path()).read(head.data(), 4);
      if (!head.starts_with("#!") && head !=
                                         "\x7f"
                                         "ELF")
        continue;
      if (access(entry.path().c_str(), X_OK) != 0) continue;
      ++dotted;
      if (shell.Examine(entry.path().string()).program.empty()) refused.push_back(name);
    }
  }
  std::string names;
  for (const std::string& name : refused) names += " " + name;
  std::printf("%zu of %d dotted programs refused:%s\n", refused.size(), dotted, names.c_str());
  EXPECT_TRUE(refused.empty());
}

TEST_F(PosixShellTest, RefusesWhatItCannotOpen) {
  EXPECT_EQ(shell.Open("", ""), OpenOutcome::NotFound);
  EXPECT_EQ(shell.Open("", " " + kProbe), OpenOutcome::NotFound);
  EXPECT_EQ(shell.Open("zelvan-no-such-program", ""), OpenOutcome::NotFound);
  EXPECT_EQ(shell.Open(kProbe, " 'unbalanced"), OpenOutcome::NotFound);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  struct stat info {};
  EXPECT_NE(stat(report.c_str(), &info), 0) << "a refused command started the program";
}

// A path text stays whole where the whole text names a file of the user's own or root's; a
// file another user planted under that name (in a folder anyone can write, or reached through
// a link) leaves the text split as any other: the user's program with its arguments.
TEST(WholePathText, StaysWholeOnlyForAFileTheUserOrRootOwns) {
  constexpr uid_t kOther = 65534;
  if (geteuid() != 0) GTEST_SKIP() << "giving a file to another user needs root";
  TempFolder folder;
  chmod(folder.path().c_str(), 01777);
  WriteText(folder / "tool", "#!/bin/sh\n");
  chmod((folder / "tool").c_str(), 0755);
  WriteText(folder / "theirs", "#!/bin/sh\n");
  ASSERT_EQ(chown((folder / "theirs").c_str(), kOther, kOther), 0);
  struct Case {
    const char* how;
    std::function<void(const std::string&)> plant;
    bool whole;
  };
  const Case cases[] = {
      {"the user's file", [](const std::string& at) { WriteText(at, "#!/bin/sh\n"); }, true},
      {"another user's file",
       [](const std::string& at) {
         WriteText(at, "#!/bin/sh\n");
         ASSERT_EQ(chown(at.c_str(), kOther, kOther), 0);
       },
       false},
      {"the user's link to another user's file",
       [&](const std::string& at) {
         ASSERT_EQ(symlink((folder / "theirs").c_str(), at.c_str()), 0);
       },
       false},
      {"another user's link to the user's file",
       [&](const std::string& at) {
         ASSERT_EQ(symlink((folder / "tool").c_str(), at.c_str()), 0);
         ASSERT_EQ(lchown(at.c_str(), kOther, kOther), 0);
       },
       false},
      {"another user's folder",
       [](const std::string& at) {
         ASSERT_EQ(mkdir(at.c_str(), 0755), 0);
         ASSERT_EQ(chown(at.c_str(), kOther, kOther), 0);
       },
       false},
  };
  const std::string text = folder / "tool --version";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    std::filesystem::remove(text);
    c.plant(text);
    const auto request = PrepareCommand(text, PosixPathSyntax(), PosixShell());
    ASSERT_TRUE(request);
    if (c.whole) {
      EXPECT_EQ(request->file, text);
      EXPECT_EQ(request->parameters, "");
    } else {
      EXPECT_EQ(request->file, folder / "tool");
      EXPECT_EQ(request->parameters, " --version");
    }
  }
}

// Another user's file named whole splits only where the split names a file the user trusts
// (the user's or root's, by a link of theirs): "report 2024.pdf" of another user opens as
// named whether "report" beside it is missing, theirs, or reached through a link of theirs.
TEST(WholePathText, AnotherUsersFileStaysWholeUnlessTheSplitNamesATrustedFile) {
  constexpr uid_t kOther = 65534;
  if (geteuid() != 0) GTEST_SKIP() << "giving a file to another user needs root";
  TempFolder folder;
  chmod(folder.path().c_str(), 01777);
  const std::string text = folder / "report 2024.pdf";
  WriteText(text, "%PDF-1.4\n");
  ASSERT_EQ(chown(text.c_str(), kOther, kOther), 0);
  WriteText(folder / "mine", "#!/bin/sh\n");
  chmod((folder / "mine").c_str(), 0755);
  WriteText(folder / "theirs", "#!/bin/sh\n");
  chmod((folder / "theirs").c_str(), 0755);
  ASSERT_EQ(chown((folder / "theirs").c_str(), kOther, kOther), 0);
  struct Case {
    const char* how;
    std::function<void(const std::string&)> plant;
    bool whole;
  };
  const Case cases[] = {
      {"nothing by the split's name", [](const std::string&) {}, true},
      {"another user's program",
       [](const std::string& at) {
         WriteText(at, "#!/bin/sh\n");
         chmod(at.c_str(), 0755);
         ASSERT_EQ(chown(at.c_str(), kOther, kOther), 0);
       },
       true},
      {"another user's link to the user's program",
       [&](const std::string& at) {
         ASSERT_EQ(symlink((folder / "mine").c_str(), at.c_str()), 0);
         ASSERT_EQ(lchown(at.c_str(), kOther, kOther), 0);
       },
       true},
      {"the user's link to another user's program",
       [&](const std::string& at) {
         ASSERT_EQ(symlink((folder / "theirs").c_str(), at.c_str()), 0);
       },
       true},
      {"the user's own program",
       [](const std::string& at) {
         WriteText(at, "#!/bin/sh\n");
         chmod(at.c_str(), 0755);
       },
       false},
  };
  const std::string split = folder / "report";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    std::filesystem::remove(split);
    c.plant(split);
    const auto request = PrepareCommand(text, PosixPathSyntax(), PosixShell());
    ASSERT_TRUE(request);
    if (c.whole) {
      EXPECT_EQ(request->file, text);
      EXPECT_EQ(request->parameters, "");
    } else {
      EXPECT_EQ(request->file, split);
      EXPECT_EQ(request->parameters, " 2024.pdf");
    }
  }
}

TEST(HasUriScheme, SchemeIsLettersThenLettersDigitsPlusMinusDot) {
  for (const char* text : {"https://x", "mailto:a@b", "svn+ssh://h", "x-y.z:1"}) {
    EXPECT_TRUE(HasUriScheme(text)) << text;
  }
  for (const char* text : {"", "://x", "1abc:x", "notes.txt", "a b:c", "c:x", "www.example.com"}) {
    EXPECT_FALSE(HasUriScheme(text)) << text;
  }
}

// The default application is looked up through a desktop environment made for the test.
class DefaultApplicationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string applications = folder / "data/applications";
    g_mkdir_with_parents(applications.c_str(), 0755);
    g_mkdir_with_parents((folder / "config").c_str(), 0755);
    g_mkdir_with_parents((folder / "home").c_str(), 0755);
    WriteText(applications + "/zelvan-probe.desktop",
              "[Desktop Entry]\nType=Application\nName=Probe\nExec=" + kProbe +
                  " %u\nMimeType=text/plain;image/jpeg;application/pdf;audio/ogg;"
                  "application/x-shellscript;x-scheme-handler/zelvanprobe;"
                  "x-scheme-handler/http;\n");
    WriteText(folder / "config/mimeapps.list",
              "[Default Applications]\ntext/plain=zelvan-probe.desktop\n"
              "image/jpeg=zelvan-probe.desktop\napplication/pdf=zelvan-probe.desktop\n"
              "audio/ogg=zelvan-probe.desktop\n"
              // a script opened as a document, which the machine's editor would take
              "application/x-shellscript=zelvan-probe.desktop\n"
              "x-scheme-handler/zelvanprobe=zelvan-probe.desktop\n"
              "x-scheme-handler/http=zelvan-probe.desktop\n");
  }

  // Runs the open in a fresh process that sees only the test's desktop.
  // What came of it: "started", "not found", "no program for type" or "refused".
  // `more` adds to its environment or replaces a variable of the same name ("NAME=value"), or
  // leaves one out ("NAME"); `workingFolder` is where it runs.
  std::string OpenInDesktop(const std::string& file, const std::string& parameters = "",
                            const std::vector<std::string>& more = {},
                            const std::string& workingFolder = "") {
    std::vector<std::string> variables = {
        "XDG_DATA_HOME=" + (folder / "data"),
        "XDG_CONFIG_HOME=" + (folder / "config"),
        "HOME=" + (folder / "home"),
        "ZELVAN_PROBE_OUT=" + report,
        std::string("PATH=") + std::getenv("PATH"),
        // The MIME database alone: never the machine's applications nor its mimeapps.list.
        "XDG_DATA_DIRS=" ZELVAN_TEST_XDG_DATA_DIRS,
        "XDG_CONFIG_DIRS=" ZELVAN_TEST_XDG_CONFIG_DIRS,
    };
    for (const auto& variable : more) {
      const std::string name = variable.substr(0, variable.find('='));
      std::erase_if(variables, [&](const std::string& v) { return v.starts_with(name + "="); });
      if (variable.find('=') != std::string::npos) variables.push_back(variable);
    }
    std::vector<const char*> env;
    for (const auto& variable : variables) env.push_back(variable.c_str());
    env.push_back(nullptr);
    const char* argv[] = {kOpenProbe.c_str(), file.c_str(), parameters.c_str(), nullptr};
    char* output = nullptr;
    int status = 0;
    if (!g_spawn_sync(workingFolder.empty() ? nullptr : workingFolder.c_str(),
                      const_cast<char**>(argv), const_cast<char**>(env.data()),
                      G_SPAWN_STDERR_TO_DEV_NULL, nullptr, nullptr, &output, nullptr, &status,
                      nullptr)) {
      return "not run";
    }
    std::string result(output);
    g_free(output);
    while (!result.empty() && result.back() == '\n') result.pop_back();
    return result;
  }

  // Opens `file` and tells whether the script that touches `ran` ran: once the open has
  // started something, the script or the probe for its document, one of them leaves its file.
  bool RanWhenOpened(const std::string& file, const std::string& ran,
                     const std::vector<std::string>& more = {},
                     const std::string& workingFolder = "") {
    std::remove(ran.c_str());
    std::remove(report.c_str());
    if (OpenInDesktop(file, "", more, workingFolder) != "started") return false;
    struct stat info {};
    for (int i = 0; i < 3000 && stat(ran.c_str(), &info) != 0 && stat(report.c_str(), &info) != 0;
         ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return stat(ran.c_str(), &info) == 0;
  }

  // An executable file that touches `ran` when run: by its "#!" line, or without one through
  // /bin/sh, as the system hands an executable of no known format.
  void PlantScript(const std::string& path, const std::string& ran, bool hashBang = true) {
    WriteText(path, std::string(hashBang ? "#!/bin/sh\n" : "") + "touch " + ran + "\n");
    chmod(path.c_str(), 0755);
  }

  TempFolder folder;
  std::string report = folder / "report";
};

TEST_F(DefaultApplicationTest, ExistingFileOpensWithItsApplication) {
  const std::string notes = folder / "notes.txt";
  WriteText(notes, "hello\n");
  EXPECT_EQ(OpenInDesktop(notes), "started");
  const std::string text = AwaitReport(report);
  // GIO hands a local file to the handler as its path.
  EXPECT_NE(text.find("arg=" + notes + "\n"), std::string::npos) << text;
}

TEST_F(DefaultApplicationTest, ExecutableDocumentOpensAndOnlyRealProgramsRun) {
  const std::string ran = folder / "ran";
  const std::string notes = folder / "notes.txt";  // no "#!": the shell would run it as a script
  WriteText(notes, "touch " + ran + "\n");
  chmod(notes.c_str(), 0755);
  EXPECT_EQ(OpenInDesktop(notes), "started");
  const std::string text = AwaitReport(report);
  EXPECT_NE(text.find("arg=" + notes + "\n"), std::string::npos) << text;
  struct stat info {};
  EXPECT_NE(stat(ran.c_str(), &info), 0) << "an executable document was run as a script";

  const std::string script = folder / "script";
  WriteText(script, "#!/bin/sh\ntouch \"$1\"\n");
  chmod(script.c_str(), 0755);
  EXPECT_EQ(OpenInDesktop(script, " " + ran), "started");
  for (int i = 0; i < 500 && stat(ran.c_str(), &info) != 0; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(stat(ran.c_str(), &info), 0) << "a \"#!\" script with its execute bit did not run";
}

// A script whose name claims a document type opens as that document, so that a name cannot pose
// as a document and run; names of no document type still run.
TEST_F(DefaultApplicationTest, ScriptNamedAsADocumentOpensAsOneAndOtherScriptsRun) {
  struct stat info {};
  for (const char* name :
       {"photo.jpg", "notes.txt", "report.pdf", "invoice.html", "song.ogg", "data.json"}) {
    SCOPED_TRACE(name);
    std::remove(report.c_str());
    const std::string ran = folder / (std::string(name) + ".ran");
    const std::string document = folder / name;
    WriteText(document, "#!/bin/sh\ntouch " + ran + "\n");
    chmod(document.c_str(), 0755);
    EXPECT_EQ(OpenInDesktop(document), "started");
    const std::string text = AwaitReport(report);
    EXPECT_NE(text.find("arg=" + document + "\n"), std::string::npos) << text;
    EXPECT_NE(stat(ran.c_str(), &info), 0) << "a script named as a document ran";
  }
  for (const char* name : {"run.sh", "tool", "app.AppImage", "script.py", "build.pl", "install",
                           "Makefile", "configure"}) {
    SCOPED_TRACE(name);
    const std::string ran = folder / (std::string(name) + ".ran");
    const std::string program = folder / name;
    WriteText(program, "#!/bin/sh\ntouch \"$1\"\n");
    chmod(program.c_str(), 0755);
    EXPECT_EQ(OpenInDesktop(program, " " + ran), "started");
    for (int i = 0; i < 500 && stat(ran.c_str(), &info) != 0; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(stat(ran.c_str(), &info), 0) << "a script of no document name did not run";
  }
}

// A document's name followed by characters that draw no letter of their own (a space, a
// no-break space, a Hangul filler, a variation selector, a grapheme joiner, the braille blank,
// the object replacement, format, unassigned and private-use characters, combining marks, full
// stops), or holding one in its extension, reads as the document's name: such a script opens
// as that document too, rather than running.
TEST_F(DefaultApplicationTest, ScriptNamedAsADocumentWithABlankTailDoesNotRun) {
  struct stat info {};
  for (const char* name :
       {"report.pdf ", "report.pdf\u00A0", "report.pdf\u3164", "report.pdf\uFE0F",
        "report.pdf\u034F", "report.pdf\u2800", "report.pdf\uFFFC", "report.pdf\u200B",
        "report.pdf\U000E0020", "report.pdf\u0378", "report.pdf\uE000", "report.pdf\u2800\u3000",
        "report.p\u200Bdf",
        // combining marks, drawn onto the extension's last letter, and full stops
        "report.pdf\u0323", "report.pdf\u0334", "report.pdf\U0001D159", "report.pdf.",
        "report.pdf. \u0323.", "report.pdf\u2024"}) {
    SCOPED_TRACE(name);
    const std::string ran = folder / "ran";
    std::remove(ran.c_str());
    std::remove(report.c_str());
    const std::string document = folder / name;
    WriteText(document, "#!/bin/sh\ntouch " + ran + "\n");
    chmod(document.c_str(), 0755);
    EXPECT_EQ(OpenInDesktop(document), "started");
    // Either the script ran or its document's application got it.
    for (int i = 0; i < 500 && stat(ran.c_str(), &info) != 0 && stat(report.c_str(), &info) != 0;
         ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_NE(stat(ran.c_str(), &info), 0) << "a script that reads as a document ran";
    // The test's own application, the one for the text its content reads as, got it.
    EXPECT_NE(ReadText(report).find("arg=" + document + "\n"), std::string::npos);
  }
}

// A bare name is looked up in PATH's absolute folders only: an empty entry, ".", a relative
// one, or PATH unset (for which GLib would search ".") never finds what lies in the working
// folder, the home folder where downloads land.
TEST_F(DefaultApplicationTest, BareNameNeverRunsFromTheWorkingFolder) {
  const std::string home = folder / "home";
  const std::string ran = folder / "ran";
  g_mkdir_with_parents((home + "/bin").c_str(), 0755);
  PlantScript(home + "/zelvan-planted", ran);
  PlantScript(home + "/report.pdf", ran);
  PlantScript(home + "/notes.txt", ran, false);
  PlantScript(home + "/bin/zelvan-planted-in-bin", ran);
  for (const char* path : {"PATH=/usr/bin:/bin:", "PATH=:/usr/bin:/bin", "PATH=/usr/bin::/bin",
                           "PATH=.:/usr/bin:/bin", "PATH=bin:/usr/bin:/bin", "PATH"}) {
    SCOPED_TRACE(path);
    for (const char* name :
         {"zelvan-planted", "report.pdf", "notes.txt", "zelvan-planted-in-bin"}) {
      SCOPED_TRACE(name);
      EXPECT_FALSE(RanWhenOpened(name, ran, {path}, home)) << "a file of the working folder ran";
    }
  }
}

// What a bare name finds in PATH's folders runs only as a program: an ELF binary or a "#!"
// script whose name claims no document type, never a file handed to /bin/sh.
TEST_F(DefaultApplicationTest, BareNameFoundOnPathRunsOnlyAsAProgram) {
  const std::string bin = folder / "bin";
  const std::string ran = folder / "ran";
  g_mkdir_with_parents(bin.c_str(), 0755);
  PlantScript(bin + "/zelvan-plain", ran, false);
  PlantScript(bin + "/zelvan-report.pdf", ran);
  PlantScript(bin + "/zelvan-report.\u0440df", ran);  // a Cyrillic "р"
  PlantScript(bin + "/zelvan-report.pdf\u2800", ran);
  PlantScript(bin + "/zelvan-script", ran);
  ASSERT_EQ(symlink(kProbe.c_str(), (bin + "/zelvan-probe").c_str()), 0);
  const std::string path = "PATH=" + bin + ":/usr/bin:/bin";
  for (const char* name :
       {"zelvan-plain", "zelvan-report.pdf", "zelvan-report.\u0440df", "zelvan-report.pdf\u2800"}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(RanWhenOpened(name, ran, {path})) << "a file that is no program ran";
  }
  EXPECT_TRUE(RanWhenOpened("zelvan-script", ran, {path}));
  std::remove(report.c_str());
  EXPECT_EQ(OpenInDesktop("zelvan-probe", " x", {path}), "started");
  EXPECT_EQ(AwaitReport(report), Args({"x"}));
}

// A name that reads as a document's claims what that one claims (Unicode's confusable
// skeletons): Cyrillic letters in place of Latin ones, and in such a name "rn" for "m" or "1"
// for "l"; a look-alike of the dot (one dot leader, Lisu tone mark, Syriac full stop) is a dot.
TEST_F(DefaultApplicationTest, ScriptWithALookAlikeOfADocumentsExtensionDoesNotRun) {
  const std::string ran = folder / "ran";
  for (const char* name :
       {"report.\u0440df", "report.\u0420DF", "photo.j\u0440g", "notes.t\u0445t", "s\u043Eng.rnp3",
        "p\u0430ge.htrn1", "report\u2024pdf", "report\uA4F8pdf", "report\u0701pdf",
        "report\u2024\u0440df", "report\u2024pdf\u0323"}) {
    SCOPED_TRACE(name);
    const std::string document = folder / name;
    PlantScript(document, ran);
    EXPECT_FALSE(RanWhenOpened(document, ran)) << "a script that reads as a document ran";
  }
}

// The handler gets the file the kernel finds: ".." after a link leaves the link's target, not
// the folder the link sits in. A folder row under such a path names the same file.
TEST_F(DefaultApplicationTest, DotDotAfterALinkOpensTheFileTheKernelFinds) {
  g_mkdir_with_parents((folder / "t/sub").c_str(), 0755);
  g_mkdir_with_parents((folder / "canon").c_str(), 0755);
  WriteText(folder / "t/real.txt", "the named one\n");
  WriteText(folder / "canon/real.txt", "another\n");
  ASSERT_EQ(symlink((folder / "t/sub").c_str(), (folder / "canon/lnk").c_str()), 0);
  const std::string typed = folder / "canon/lnk/../real.txt";
  EXPECT_EQ(OpenInDesktop(typed), "started");
  std::string text = AwaitReport(report);
  EXPECT_NE(text.find("arg=" + (folder / "t/real.txt") + "\n"), std::string::npos) << text;

  PosixFolderSearch search;
  const auto rows =
      ListFolderRows(FolderQueryFor(folder / "canon/lnk/../re", PosixPathSyntax()), search);
  ASSERT_EQ(rows.Texts(), (std::vector<std::string>{typed}));
  std::remove(report.c_str());
  EXPECT_EQ(OpenInDesktop(rows[0]), "started");
  text = AwaitReport(report);
  EXPECT_NE(text.find("arg=" + (folder / "t/real.txt") + "\n"), std::string::npos) << text;
}

TEST_F(DefaultApplicationTest, UrlWithSchemeAndWwwHostOpenWithTheirHandler) {
  EXPECT_EQ(OpenInDesktop("zelvanprobe://hello/world"), "started");
  EXPECT_NE(AwaitReport(report).find("arg=zelvanprobe://hello/world"), std::string::npos);
  std::remove(report.c_str());
  EXPECT_EQ(OpenInDesktop("www.example.com/page"), "started");
  EXPECT_NE(AwaitReport(report).find("arg=http://www.example.com/page"), std::string::npos);
}

// An empty element of LD_LIBRARY_PATH stands for the working folder, often the home folder:
// libraries planted there under the names of GIO and of what it needs are not loaded.
TEST_F(DefaultApplicationTest, GioIsLoadedFromGLibsFolderNotTheWorkingFolder) {
  const std::string planted = folder / "home";
  for (const char* name :
       {"libgio-2.0.so.0", "libgobject-2.0.so.0", "libgmodule-2.0.so.0", "libffi.so.8", "libz.so.1",
        "libmount.so.1", "libselinux.so.1", "libblkid.so.1"}) {
    WriteText(planted + "/" + name, ReadText(kPlantedGio));
  }
  const std::string loaded = folder / "loaded";
  const std::string notes = folder / "notes.txt";
  WriteText(notes, "hello\n");
  for (const char* path : {"LD_LIBRARY_PATH=:", "LD_LIBRARY_PATH=/nonexistent::/usr/lib"}) {
    SCOPED_TRACE(path);
    std::remove(report.c_str());
    EXPECT_EQ(OpenInDesktop(notes, "", {path, "ZELVAN_PLANTED_OUT=" + loaded}, planted), "started");
    const std::string text = AwaitReport(report);
    EXPECT_NE(text.find("arg=" + notes + "\n"), std::string::npos) << text;
    EXPECT_EQ(ReadText(loaded), "");
  }
}

TEST_F(DefaultApplicationTest, SchemeWithoutHandlerFails) {
  EXPECT_EQ(OpenInDesktop("zelvan-unhandled://x"), "no program for type");
  EXPECT_EQ(OpenInDesktop("plain-word-that-is-nothing"), "not found");
}

}  // namespace
}  // namespace zelvan
