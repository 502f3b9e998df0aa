#include "platform/posix/posix_shell.h"

#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <thread>
#include <utility>

#include <glib.h>
#include <gtest/gtest.h>

#include "core/path_syntax.h"
#include "core/suggestion_rows.h"
#include "platform/posix/posix_folder_search.h"
#include "support/as_other_process.h"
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

TEST_F(PosixShellTest, RefusesWhatItCannotOpen) {
  EXPECT_EQ(shell.Open("", ""), OpenOutcome::NotFound);
  EXPECT_EQ(shell.Open("", " " + kProbe), OpenOutcome::NotFound);
  EXPECT_EQ(shell.Open("zelvan-no-such-program", ""), OpenOutcome::NotFound);
  EXPECT_EQ(shell.Open(kProbe, " 'unbalanced"), OpenOutcome::NotFound);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  struct stat info {};
  EXPECT_NE(stat(report.c_str(), &info), 0) << "a refused command started the program";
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
                  "x-scheme-handler/zelvanprobe;x-scheme-handler/http;\n");
    WriteText(folder / "config/mimeapps.list",
              "[Default Applications]\ntext/plain=zelvan-probe.desktop\n"
              "image/jpeg=zelvan-probe.desktop\napplication/pdf=zelvan-probe.desktop\n"
              "audio/ogg=zelvan-probe.desktop\n"
              "x-scheme-handler/zelvanprobe=zelvan-probe.desktop\n"
              "x-scheme-handler/http=zelvan-probe.desktop\n");
  }

  // Runs the open in a fresh process that sees only the test's desktop.
  // What came of it: "started", "not found", "no program for type" or "refused".
  // `more` adds to its environment; `workingFolder` is where it runs.
  std::string OpenInDesktop(const std::string& file, const std::string& parameters = "",
                            const std::vector<std::string>& more = {},
                            const std::string& workingFolder = "") {
    const std::string data = "XDG_DATA_HOME=" + (folder / "data");
    const std::string config = "XDG_CONFIG_HOME=" + (folder / "config");
    const std::string home = "HOME=" + (folder / "home");
    const std::string out = "ZELVAN_PROBE_OUT=" + report;
    const std::string path = std::string("PATH=") + std::getenv("PATH");
    std::vector<const char*> env = {
        data.c_str(),
        config.c_str(),
        home.c_str(),
        out.c_str(),
        path.c_str(),
        // The MIME database alone: never the machine's applications nor its mimeapps.list.
        "XDG_DATA_DIRS=" ZELVAN_TEST_XDG_DATA_DIRS,
        "XDG_CONFIG_DIRS=" ZELVAN_TEST_XDG_CONFIG_DIRS,
    };
    for (const auto& variable : more) env.push_back(variable.c_str());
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

// A document's name followed by a character that shows nothing and is not marked in the rows
// (a space, a no-break space, a Hangul filler, a variation selector, a grapheme joiner) reads as
// the document's name: such a script opens as that document too, rather than running.
TEST_F(DefaultApplicationTest, ScriptNamedAsADocumentWithABlankTailDoesNotRun) {
  struct stat info {};
  for (const char* name : {"report.pdf ", "report.pdf\u00A0", "report.pdf\u3164",
                           "report.pdf\uFE0F", "report.pdf\u034F"}) {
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
