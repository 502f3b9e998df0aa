/*
 * Checks the wording a user reads when the program's key cannot be registered, and the wording
 * that names other ways in. A session's desktop names, or failing those a sway or i3 socket, go
 * into a Desktop value, and the text functions pick their sentences from it and from whether there
 * is a tray. The tests work on plain strings: each builds a Desktop, asks for the text and looks
 * for phrases that must be there or must be absent. One list of places, read by index, serves
 * several of them.
 */
#include "ui/hot_key_failure.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <utility>
#include <vector>

#include "core/user_texts.h"

namespace zelvan {
namespace {

// Compared byte for byte at the start of the text. Its size() counts UTF-8 bytes, not letters,
// which is what substr needs below.
const std::string kRussian = "Не удалось зарегистрировать горячие кнопки: альт+пробел";

// The order matters: the cases below pick their place by index, 0 for GNOME up to 7 for openbox,
// so an entry put in the middle shifts the ones after it.
const std::vector<std::string> kEveryPlace = {
    "GNOME: Settings → Keyboard → Custom Shortcuts",
    "KDE: System Settings → Shortcuts",
    "Xfce: Settings → Keyboard → Application Shortcuts",
    "Cinnamon: System Settings → Keyboard → Shortcuts → Add custom shortcut",
    "MATE: Control Center → Keyboard Shortcuts → Add",
    "LXQt: Preferences → LXQt Settings → Shortcut Keys",
    "sway or i3: bindsym $mod+z exec zelvan --show",
    "openbox: a <keybind key=\"W-z\"> that executes zelvan --show in ~/.config/openbox/rc.xml",
};

bool Has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// Names are split at colons and compared whole: "ubuntu:GNOME" passes over ubuntu and finds GNOME,
// while "GNOMEish" matches nothing. "::" holds just empty names and ends as Unknown, like "".
TEST(FamilyOf, TheFirstKnownNameOfTheSessionInAnyCase) {
  const std::pair<const char*, DesktopFamily> cases[] = {
      {"GNOME", DesktopFamily::Gnome},
      {"ubuntu:GNOME", DesktopFamily::Gnome},
      {"GNOME-Classic:GNOME", DesktopFamily::Gnome},
      {"KDE", DesktopFamily::Kde},
      {"XFCE", DesktopFamily::Xfce},
      {"X-Cinnamon", DesktopFamily::Cinnamon},
      {"MATE", DesktopFamily::Mate},
      {"LXQt", DesktopFamily::Lxqt},
      {"sway", DesktopFamily::SwayOrI3},
      {"i3", DesktopFamily::SwayOrI3},
      {"openbox", DesktopFamily::Openbox},
      {"Unity:KDE", DesktopFamily::Kde},
      {"Unity", DesktopFamily::Unknown},
      {"GNOMEish", DesktopFamily::Unknown},
      {"::", DesktopFamily::Unknown},
      {"", DesktopFamily::Unknown},
  };
  for (const auto& [names, family] : cases) EXPECT_EQ(FamilyOf(names), family) << names;
}

// sway 1.7 as Debian ships it names no desktop: its socket tells it, and the box then names
// sway's place for a key and `zelvan --quit`, not every desktop's.
TEST(SessionDesktopNames, TheSessionsNamesElseTheSocketOfSwayOrI3) {
  struct Case {
    const char* current;
    bool sway;
    bool i3;
    const char* names;
  };
  // A name the session gives wins over a socket, so GNOME with a sway socket stays GNOME. With
  // both sockets sway comes before i3, and with neither the result is empty, which FamilyOf takes
  // as Unknown.
  const Case cases[] = {
      {"GNOME", false, false, "GNOME"}, {"GNOME", true, false, "GNOME"}, {"", true, false, "sway"},
      {"", false, true, "i3"},          {"", true, true, "sway"},        {"", false, false, ""},
  };
  for (const auto& [current, sway, i3, names] : cases) {
    EXPECT_EQ(SessionDesktopNames(current, sway, i3), names) << current << sway << i3;
  }
  const Desktop sway{.names = SessionDesktopNames("", true, false), .wayland = true};
  // The tray is passed as present below, yet the text still names --quit, because a tray without a
  // menu offers no way to end the program.
  EXPECT_TRUE(TrayShowsNoMenu(sway));
  EXPECT_TRUE(Has(WayInText(sway, true), "zelvan --quit"));
  EXPECT_FALSE(Has(WayInText(sway, true), texts::kKeyOnGnome));
}

// The box names this desktop's place for a key of one's own, and every place when the desktop
// is not known; the Russian sentence stays first, byte for byte.
TEST(HotKeyFailureText, NamesThisDesktopsWayOrEveryWay) {
  struct Case {
    const char* names;
    std::vector<std::string> places;
  };
  // "Pantheon" is a name without a place of its own, so it gets the whole list just as an empty
  // name does.
  const Case cases[] = {
      {"ubuntu:GNOME", {kEveryPlace[0]}}, {"KDE", {kEveryPlace[1]}},     {"XFCE", {kEveryPlace[2]}},
      {"X-Cinnamon", {kEveryPlace[3]}},   {"MATE", {kEveryPlace[4]}},    {"LXQt", {kEveryPlace[5]}},
      {"i3", {kEveryPlace[6]}},           {"openbox", {kEveryPlace[7]}}, {"", kEveryPlace},
      {"Pantheon", kEveryPlace},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.names);
    const std::string text = HotKeyFailureText(Desktop{.names = c.names}, true);
    // The two extra bytes are the blank line after the sentence. A failed ASSERT leaves the whole
    // test, so later cases do not run.
    ASSERT_EQ(text.substr(0, kRussian.size() + 2), kRussian + "\n\n");
    for (const std::string& place : kEveryPlace) {
      const bool named = std::find(c.places.begin(), c.places.end(), place) != c.places.end();
      // Checked both ways: the desktop's own place must open a line, and the places of other
      // desktops must be absent.
      EXPECT_EQ(Has(text, "\n" + place), named) << place;
    }
    // sway's and i3's own $mod+space is their focus toggle: no line takes it from them.
    EXPECT_FALSE(Has(text, "$mod+space"));
  }
}

// On GNOME on Wayland and on sway no program gets a key: the box says so instead of blaming
// another program; on sway, whose bar shows no menu, it names the way to end Zelvan.
TEST(HotKeyFailureText, SaysTheTrueCauseAndTheWayToEndZelvan) {
  struct Case {
    const char* name;
    Desktop desktop;
    bool tray;
    bool noKeyForPrograms;
    bool namesQuit;
  };
  // The two answers vary apart. GNOME on X11 without a tray lets programs bind keys but needs
  // --quit; GNOME on Wayland with a tray is the reverse. Quit is named when there is no tray, and
  // on sway even with one.
  const Case cases[] = {
      {"GNOME on Wayland", {.names = "GNOME", .wayland = true}, false, true, true},
      {"GNOME on X11, no tray", {.names = "GNOME"}, false, false, true},
      {"GNOME on Wayland with Ubuntu's tray",
       {.names = "ubuntu:GNOME", .wayland = true},
       true,
       true,
       false},
      {"sway", {.names = "sway", .wayland = true}, true, true, true},
      {"i3 on X11", {.names = "i3"}, true, false, false},
      {"KDE on Wayland", {.names = "KDE", .wayland = true}, true, false, false},
      {"Xfce", {.names = "XFCE"}, true, false, false},
      {"unknown Wayland", {.names = "", .wayland = true}, true, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(LetsNoProgramBindAKey(c.desktop), c.noKeyForPrograms);
    const std::string text = HotKeyFailureText(c.desktop, c.tray);
    ASSERT_EQ(text.substr(0, kRussian.size() + 2), kRussian + "\n\n");
    // The two causes exclude each other: a text gives one of them, never both.
    EXPECT_EQ(Has(text, "This desktop lets no program bind a key"), c.noKeyForPrograms);
    EXPECT_EQ(Has(text, "Alt+Space is taken"), !c.noKeyForPrograms);
    EXPECT_EQ(Has(text, "zelvan --quit"), c.namesQuit);
    EXPECT_EQ(Has(text, "tray icon"), c.tray);
    EXPECT_TRUE(Has(text, "zelvan --show"));
  }
}

// The name GNOME is set although the kind is Windows, to show that the kind decides and the name
// is then ignored.
TEST(HotKeyFailureText, WindowsKeepsItsOwnWords) {
  const std::string text =
      HotKeyFailureText(Desktop{.kind = DesktopKind::Windows, .names = "GNOME"}, true);
  ASSERT_EQ(text.substr(0, kRussian.size() + 2), kRussian + "\n\n");
  EXPECT_TRUE(Has(text, "zelvan.exe --show"));
  EXPECT_FALSE(Has(text, "GNOME"));
}

TEST(WayInText, NamesThisDesktopsPlaceAndQuitWhereNoTrayMenuEndsZelvan) {
  const std::string gnome = WayInText(Desktop{.names = "GNOME"}, true);
  // The line break inside the phrase is part of the check, so wrapping the text elsewhere makes
  // this fail.
  EXPECT_TRUE(Has(gnome, "bind a key of your choice to the\ncommand `zelvan --show`"));
  EXPECT_TRUE(Has(gnome, "  " + kEveryPlace[0] + "\n"));
  EXPECT_FALSE(Has(gnome, "KDE"));
  EXPECT_FALSE(Has(gnome, "--quit"));
  EXPECT_TRUE(Has(WayInText(Desktop{.names = "GNOME"}, false), "`zelvan --quit` ends Zelvan"));
  EXPECT_TRUE(Has(WayInText(Desktop{.names = "sway", .wayland = true}, true), "--quit"));
  const std::string unknown = WayInText(Desktop{}, true);
  for (const std::string& place : kEveryPlace) EXPECT_TRUE(Has(unknown, place)) << place;
}

}  // namespace
}  // namespace zelvan
