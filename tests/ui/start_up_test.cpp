#include "ui/start_up.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "support/controller_rig.h"

namespace zelvan {
namespace {

using support::AsciiTextRules;
using support::FakeFileStore;
using support::FakeFolderSearch;
using support::FakeShell;
using support::FakeView;

class StartUpTest : public ::testing::Test, protected support::ControllerRig<> {
 protected:
  // Start-up as a program runs it, writing down each step in `log`. With `tray` unset the
  // program leaves the steps for a desktop without tray icons empty.
  void Start(std::function<void(std::function<void(bool)>)> registerHotKey,
             std::optional<bool> tray = std::nullopt, bool startedToShow = false) {
    StartUpSteps steps{
        .registerHotKey =
            [this, registerHotKey](std::function<void(bool)> answer) {
              log.push_back("ask for the hot key");
              registerHotKey(std::move(answer));
            },
        .reportHotKeyFailure =
            [this](const std::string& text) {
              log.push_back("hot key failure");
              reported.push_back(text);
              if (whileReported) whileReported();
            },
        .guarded =
            [this](const std::function<void()>& step) {
              try {
                step();
                log.push_back("rows " + std::to_string(view.rows->size()));
              } catch (const std::exception& error) {
                log.push_back(std::string("report: ") + error.what());
              }
            },
        .startedToShow = startedToShow,
        .showRequests = &showRequests,
    };
    if (tray) {
      steps.trayIconShown = [shown = *tray] { return shown; };
      steps.tellWayIn = [this] { log.push_back("way in"); };
      steps.showWindow = [this] { log.push_back("show"); };
      steps.tellRunning = [this](std::function<void(bool)> told) {
        log.push_back("told running");
        if (noticeAnswersLater) {
          noticeAnswer = std::move(told);
        } else {
          told(notified);
        }
      };
      if (trayComesLater) {
        steps.trayIconShown = [this] { return trayThere; };
        steps.whenTrayKnown = [this](std::function<void()> known) {
          log.push_back("wait for a tray");
          trayKnown.push_back(std::move(known));
        };
      }
    }
    StartLauncher(*controller, steps);
  }

  std::vector<std::string> log;
  std::vector<std::string> reported;       // the texts of the failure boxes
  std::function<void()> whileReported;     // what happens while a failure box is up
  bool notified = true;                    // whether the desktop took the notice that Zelvan runs
  bool trayComesLater = false;             // whether the tray is waited for
  bool noticeAnswersLater = false;         // whether the notification server answers later
  std::function<void(bool)> noticeAnswer;  // how it answers then
  bool trayThere = false;                  // whether one is there once waited for
  std::vector<std::function<void()>> trayKnown;  // the steps waiting for it
  ShowRequestGate showRequests;
};

// A request to show the window, as `zelvan --show` or the tray sends it.
std::function<void()> Shows(std::vector<std::string>& log, const std::string& name) {
  // The name is copied because the request may be carried out later, while the log is held by
  // reference and must outlive the request.
  return [&log, name] { log.push_back("shown for " + name); };
}

TEST_F(StartUpTest, AsksForTheKeyThenShowsTheHistory) {
  files.content["C:\\Zelvan\\history"] = "a\r\nb\r\n";
  Start([](std::function<void(bool)> answer) { answer(true); });
  EXPECT_EQ(log, (std::vector<std::string>{"ask for the hot key", "rows 2"}));
}

TEST_F(StartUpTest, AKeyRefusedAtOnceOrLaterIsReported) {
  Start([](std::function<void(bool)> answer) { answer(false); });
  // A refusal during the asking is reported before the rows are loaded; the late one below comes
  // after them.
  EXPECT_EQ(log, (std::vector<std::string>{"ask for the hot key", "hot key failure", "rows 0"}));

  log.clear();
  std::function<void(bool)> later;
  // The answer is only stored, so start-up has to finish without knowing whether the key was had.
  Start([&later](std::function<void(bool)> answer) { later = std::move(answer); });
  later(false);
  EXPECT_EQ(log, (std::vector<std::string>{"ask for the hot key", "rows 0", "hot key failure"}));
}

TEST_F(StartUpTest, AFailedReadIsReportedAndStartUpGoesOn) {
  files.content["C:\\Zelvan\\history"] = "a\r\n";
  files.failReads = true;
  Start([](std::function<void(bool)> answer) { answer(true); });
  ASSERT_EQ(log.size(), 2u);
  // Searching backwards from position 0 can match only at the start, so this tests the beginning
  // of the message and leaves its remainder free.
  EXPECT_EQ(log[1].rfind("report: Cannot open file", 0), 0u) << log[1];
  EXPECT_TRUE(view.rows->size() == 0);
}

TEST_F(StartUpTest, WithoutTrayIconOrHotKeyTheWindowIsShownOnceAfterTheFirstRows) {
  using Log = std::vector<std::string>;
  struct Case {
    const char* name;
    bool tray;
    std::vector<bool> atOnce;  // answers given while the key is asked for
    std::vector<bool> later;   // answers given after start-up
    Log expected;
  };
  const Case cases[] = {
      {"tray, key had", true, {true}, {}, {"ask for the hot key", "rows 0"}},
      {"tray, key refused",
       true,
       {false},
       {},
       {"ask for the hot key", "hot key failure", "way in", "rows 0"}},
      {"no tray, key had: the start tells that Zelvan runs",
       false,
       {true},
       {},
       {"ask for the hot key", "told running", "rows 0"}},
      {"no tray, key refused at once",
       false,
       {false},
       {},
       {"ask for the hot key", "hot key failure", "way in", "rows 0", "show"}},
      {"no tray, key refused later",
       false,
       {},
       {false},
       {"ask for the hot key", "rows 0", "hot key failure", "way in", "show"}},
      {"no tray, refused twice: the report, the way in and the show once",
       false,
       {},
       {false, true, false},
       {"ask for the hot key", "rows 0", "hot key failure", "way in", "show"}},
      {"tray, given and taken again and again: one report a run",
       true,
       {false, true, false},
       {true, false, true, false, false},
       {"ask for the hot key", "hot key failure", "way in", "rows 0"}},
      {"no tray, key had first and lost later",
       false,
       {true},
       {false},
       {"ask for the hot key", "told running", "rows 0", "hot key failure", "way in"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    log.clear();
    std::function<void(bool)> answer;
    Start(
        [&](std::function<void(bool)> given) {
          answer = std::move(given);
          for (bool had : c.atOnce) answer(had);
        },
        c.tray);
    for (bool had : c.later) answer(had);
    EXPECT_EQ(log, c.expected);
  }
}

TEST_F(StartUpTest, WithoutTrayAndANoticeTheWindowShowsOnceInstead) {
  notified = false;
  Start([](std::function<void(bool)> answer) { answer(true); }, false);
  EXPECT_EQ(log,
            (std::vector<std::string>{"ask for the hot key", "told running", "rows 0", "show"}));
  // Started by the user's own key, the window shows anyway: nothing is told.
  log.clear();
  Start([](std::function<void(bool)> answer) { answer(true); }, false, true);
  EXPECT_EQ(log, (std::vector<std::string>{"ask for the hot key", "rows 0"}));
}

// A notification server that is slow or never answers must not bring the window up by itself
// once the user has shown it (and maybe hidden it again) meanwhile; nor must a tray wait that
// ends after such a show, where the key was refused.
TEST_F(StartUpTest, AShowOnceIsDroppedOnceTheUserHasShownTheWindow) {
  struct Case {
    const char* name;
    bool had;             // whether the key was had
    bool showBeforeWait;  // the user's show comes before the tray wait ends, else after it
  };
  const Case cases[] = {
      {"key had, shown before the wait ends", true, true},
      {"key had, shown while the notice is unanswered", true, false},
      {"key refused, shown before the wait ends", false, true},
  };
  for (const auto& [name, had, showBeforeWait] : cases) {
    SCOPED_TRACE(name);
    log.clear();
    trayKnown.clear();
    noticeAnswer = nullptr;
    trayComesLater = true;
    trayThere = false;
    noticeAnswersLater = true;
    Start([had = had](std::function<void(bool)> answer) { answer(had); }, false);
    ASSERT_EQ(trayKnown.size(), 1u);
    if (showBeforeWait) showRequests.Request(Shows(log, "the user"));
    trayKnown[0]();
    if (!showBeforeWait) showRequests.Request(Shows(log, "the user"));
    if (noticeAnswer) noticeAnswer(false);
    EXPECT_EQ(std::count(log.begin(), log.end(), "shown for the user"), 1);
    EXPECT_EQ(std::count(log.begin(), log.end(), "show"), 0);
  }
}

// A panel that comes a moment after Zelvan is waited for before the start takes the way of a
// desktop without a tray; the hot key and the rows are not held back meanwhile.
// The tray comes, or not, only after start-up has gone on (and past the box, where the key
// was refused): whether there is one is decided when the wait for it ends, not before.
TEST_F(StartUpTest, ATrayThatComesLaterIsWaitedForBeforeTheNoTrayWay) {
  using Log = std::vector<std::string>;
  struct Case {
    const char* name;
    bool had;
    bool trayCame;
    Log before;  // until the tray is known
    Log after;
  };
  const Case cases[] = {
      {"key refused, the tray came after the box",
       false,
       true,
       {"ask for the hot key", "wait for a tray", "hot key failure", "rows 0"},
       {"way in"}},
      {"key refused, no tray came",
       false,
       false,
       {"ask for the hot key", "wait for a tray", "hot key failure", "rows 0"},
       {"way in", "show"}},
      {"key had, the tray came",
       true,
       true,
       {"ask for the hot key", "wait for a tray", "rows 0"},
       {}},
      {"key had, no tray came",
       true,
       false,
       {"ask for the hot key", "wait for a tray", "rows 0"},
       {"told running"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    log.clear();
    reported.clear();
    trayKnown.clear();
    trayComesLater = true;
    trayThere = false;
    Start([&c](std::function<void(bool)> answer) { answer(c.had); }, false);
    EXPECT_EQ(log, c.before);
    // The box does not wait for the tray, and claims neither a tray nor none.
    if (c.had) {
      EXPECT_TRUE(reported.empty());
    } else {
      ASSERT_EQ(reported.size(), 1u);
      EXPECT_EQ(reported[0], HotKeyFailureTextBeforeTheTray(Desktop{.kind = DesktopKind::Linux}));
    }
    log.clear();
    trayThere = c.trayCame;
    ASSERT_EQ(trayKnown.size(), 1u);
    trayKnown.front()();
    EXPECT_EQ(log, c.after);
  }
}

// The wait may end while the box is up: the window is shown, if at all, once the box is closed.
TEST_F(StartUpTest, ATrayWaitEndingWhileTheBoxIsUpDecidesOnceTheBoxIsClosed) {
  for (const bool trayCame : {true, false}) {
    SCOPED_TRACE(trayCame);
    log.clear();
    trayKnown.clear();
    trayComesLater = true;
    trayThere = false;
    whileReported = [this, trayCame] {
      trayThere = trayCame;
      ASSERT_EQ(trayKnown.size(), 1u);
      trayKnown.front()();
      log.push_back("box closed");
    };
    Start([](std::function<void(bool)> answer) { answer(false); }, false);
    std::vector<std::string> expected{"ask for the hot key", "wait for a tray", "hot key failure",
                                      "box closed",          "way in",          "rows 0"};
    if (!trayCame) expected.emplace_back("show");  // once the first rows are there
    EXPECT_EQ(log, expected);
  }
}

TEST_F(StartUpTest, TheBoxSaysInRussianThenInEnglishHowToBringZelvanUp) {
  const std::string russian = "Не удалось зарегистрировать горячие кнопки: альт+пробел";
  ASSERT_EQ(russian.size(), 103u);  // 55 characters: 48 Cyrillic letters of two bytes, 7 ASCII
  struct Case {
    const char* name;
    DesktopKind desktop;
    bool tray;
    std::vector<std::string> says;
    std::vector<std::string> never;
  };
  const std::vector<std::string> linuxKeys = {"Alt+Space is taken",
                                              "zelvan --show",
                                              "GNOME: Settings → Keyboard → Custom Shortcuts",
                                              "KDE: System Settings → Shortcuts",
                                              "sway or i3: bindsym $mod+z exec zelvan --show",
                                              "Xfce: Settings → Keyboard → Application Shortcuts",
                                              "Cinnamon:",
                                              "MATE:",
                                              "LXQt:",
                                              "openbox:"};
  auto with = [](std::vector<std::string> lines, const std::string& more) {
    lines.push_back(more);
    return lines;
  };
  const Case cases[] = {
      {"Linux with a tray",
       DesktopKind::Linux,
       true,
       with(linuxKeys, "tray icon"),
       {"no tray", "Shortcut key", "zelvan.exe", "--quit", "$mod+space"}},
      {"Linux without a tray",
       DesktopKind::Linux,
       false,
       with(with(linuxKeys, "starting zelvan again brings it back"), "zelvan --quit ends it"),
       {"tray icon", "Shortcut key", "zelvan.exe"}},
      {"Windows",
       DesktopKind::Windows,
       true,
       {"Alt+Space is taken, most often by another launcher", "notification area",
        "\"Shortcut key\"", "add --show to the Target", "zelvan.exe --show"},
       {"GNOME", "bindsym", "tray", "--quit"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string text = HotKeyFailureText(c.desktop, c.tray);
    EXPECT_EQ(text.substr(0, russian.size() + 2), russian + "\n\n");
    const std::string english = text.substr(russian.size() + 2);
    for (const std::string& said : c.says) EXPECT_NE(english.find(said), std::string::npos) << said;
    for (const std::string& absent : c.never) {
      EXPECT_EQ(english.find(absent), std::string::npos) << absent;
    }
    // English below the first line: nothing but ASCII and the arrows of the menu paths.
    std::string plain = english;
    for (std::size_t at; (at = plain.find("→")) != std::string::npos;) plain.erase(at, 3);
    for (unsigned char byte : plain) EXPECT_LT(byte, 0x80u) << plain;
  }
}

TEST_F(StartUpTest, TheBoxNamesTheTrayOnlyWhereOneIsShown) {
  for (bool tray : {true, false}) {
    SCOPED_TRACE(tray);
    // The fixture keeps the texts of earlier runs, so they are cleared for the count of one to
    // mean this run alone.
    reported.clear();
    Start([](std::function<void(bool)> answer) { answer(false); }, tray);
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_EQ(reported[0], HotKeyFailureText(DesktopKind::Linux, tray));
  }
  reported.clear();
  Start([](std::function<void(bool)> answer) { answer(false); });  // no tray step: always shown
  ASSERT_EQ(reported.size(), 1u);
  EXPECT_EQ(reported[0], HotKeyFailureText(DesktopKind::Linux, true));
}

// Started to show, the program opens no failure box, but the way in is still told once, at the
// point where it would follow the box. The rule for showing the window without a tray stays the
// same.
TEST_F(StartUpTest, ACopyStartedToShowTellsAFailedKeyOnStandardErrorAlone) {
  using Log = std::vector<std::string>;
  struct Case {
    const char* name;
    bool tray;
    std::vector<bool> atOnce;
    std::vector<bool> later;
    Log expected;
  };
  const Case cases[] = {
      {"tray, refused at once", true, {false}, {}, {"ask for the hot key", "way in", "rows 0"}},
      {"tray, key had", true, {true}, {}, {"ask for the hot key", "rows 0"}},
      {"no tray, refused at once: the window still shows",
       false,
       {false},
       {},
       {"ask for the hot key", "way in", "rows 0", "show"}},
      {"refused, had, refused later: the key's loss told once a run",
       true,
       {false},
       {true, false},
       {"ask for the hot key", "way in", "rows 0"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    log.clear();
    reported.clear();
    std::function<void(bool)> answer;
    Start(
        [&](std::function<void(bool)> given) {
          answer = std::move(given);
          for (bool had : c.atOnce) answer(had);
        },
        c.tray, true);
    for (bool had : c.later) answer(had);
    EXPECT_EQ(log, c.expected);
    // The log alone would miss a text passed on without its entry; this proves that the report
    // step did not run.
    EXPECT_TRUE(reported.empty());
  }
}

TEST_F(StartUpTest, AShowRequestWhileTheReportIsUpWaitsForItAndForTheRows) {
  files.content["C:\\Zelvan\\history"] = "a\r\nb\r\n";
  // Two requests while the box is up: the last one is carried out, once, after the rows.
  whileReported = [this] {
    showRequests.Request(Shows(log, "first"));
    // Replaces the request before it, as only the latest is kept while the gate is held.
    showRequests.Request(Shows(log, "second"));
  };
  Start([](std::function<void(bool)> answer) { answer(false); }, true);
  // Closing the box is not enough to release the request: start-up still holds the gate until the
  // two rows are loaded.
  EXPECT_EQ(log, (std::vector<std::string>{"ask for the hot key", "hot key failure", "way in",
                                           "rows 2", "shown for second"}));
  // Start-up done: a request is carried out at once.
  log.clear();
  showRequests.Request(Shows(log, "later"));
  EXPECT_EQ(log, (std::vector<std::string>{"shown for later"}));
  EXPECT_FALSE(showRequests.Held());
}

TEST_F(StartUpTest, AShowRequestWhileALateReportIsUpWaitsUntilItIsClosed) {
  files.content["C:\\Zelvan\\history"] = "a\r\n";
  std::function<void(bool)> later;
  Start([&later](std::function<void(bool)> answer) { later = std::move(answer); }, true);
  // Set after Start, which works because the report step reads the member when it runs.
  whileReported = [this] {
    showRequests.Request(Shows(log, "during the report"));
    log.push_back("report closed");
  };
  later(false);
  // Start-up is long over, so the late report must hold the gate itself. The hold also covers the
  // way in, since the request is carried out after it.
  EXPECT_EQ(log,
            (std::vector<std::string>{"ask for the hot key", "rows 1", "hot key failure",
                                      "report closed", "way in", "shown for during the report"}));
}

TEST_F(StartUpTest, AShowRequestDuringTheHistorysErrorReportWaitsForStartUpsEnd) {
  files.content["C:\\Zelvan\\history"] = "a\r\n";
  files.failReads = true;
  const StartUpSteps steps{
      .registerHotKey = [](std::function<void(bool)> answer) { answer(true); },
      .reportHotKeyFailure = [](const std::string&) {},
      .guarded =
          [this](const std::function<void()>& step) {
            try {
              step();
            } catch (const std::exception&) {
              // The error report's box is up.
              showRequests.Request(Shows(log, "during the error report"));
              log.push_back("error report closed");
            }
          },
      .showRequests = &showRequests,
  };
  StartLauncher(*controller, steps);
  EXPECT_EQ(log,
            (std::vector<std::string>{"error report closed", "shown for during the error report"}));
}

TEST(ShowRequestGateTest, HoldsNestAndTheLastRequestRunsWhenTheLastHoldEnds) {
  ShowRequestGate gate;
  std::vector<std::string> log;
  // Nothing holds the gate, so the request runs inside this call.
  gate.Request(Shows(log, "open"));
  EXPECT_EQ(log, (std::vector<std::string>{"shown for open"}));
  {
    const ShowRequestGate::Hold outer(&gate);
    {
      const ShowRequestGate::Hold inner(&gate);
      gate.Request(Shows(log, "one"));
    }
    // The inner hold has ended, but holds are counted as nested, so the gate stays closed until
    // the outer one ends too.
    EXPECT_TRUE(gate.Held());
    EXPECT_EQ(log.size(), 1u);  // the outer hold still keeps it
    // Takes the place of "one", which is therefore never carried out.
    gate.Request(Shows(log, "two"));
  }
  EXPECT_EQ(log, (std::vector<std::string>{"shown for open", "shown for two"}));
  {
    // A hold on no gate must be harmless both when it is made and when it ends.
    const ShowRequestGate::Hold nothing(nullptr);  // a program without a gate
  }
  { const ShowRequestGate::Hold emptyHold(&gate); }  // nothing waited: nothing runs
  // The size is still 2, which also shows that "two" was forgotten once it ran: a later hold does
  // not run it again.
  EXPECT_EQ(log.size(), 2u);
}

}  // namespace
}  // namespace zelvan
