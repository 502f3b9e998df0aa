#pragma once

// Every text the user reads, in one place, for both programs. UTF-8.

namespace zelvan::texts {

// The window's caption, the tray icon's tooltip and the caption of every message box.
inline constexpr const char* kProgramName = "Zelvan";

// The question before a history entry is deleted.
inline constexpr const char* kDeletePrompt =
    "Do you really want to delete current command from history?";

// The tray icon's menu.
inline constexpr const char* kShowItem = "Show";
inline constexpr const char* kHideItem = "Hide";
inline constexpr const char* kCloseItem = "Close";

// What a screen reader calls the command box and the list; they are heard, never shown.
inline constexpr const char* kCommandBoxName = "Command";
inline constexpr const char* kSuggestionListName = "Suggestions";

// What a screen reader reads for the row that ends a folder's listing.
inline constexpr const char* kSeparatorName = "separator";

// The mark in the window's corner that hides it, and its tooltip.
inline constexpr const char* kCloseMarkText = "x";
inline constexpr const char* kCloseMarkHint = "Quit";

// Shown when Alt+Space cannot be had: "Registering the hot keys Alt+Space failed", in Russian,
// the language the launcher first spoke to its users in.
inline constexpr const char* kHotKeyFailed =
    "Не удалось зарегистрировать горячие кнопки: альт+пробел";

// Under the Russian line of that box, in English: why Alt+Space could not be had, how to bring
// Zelvan up without it (and end it where no tray menu offers Close), then the place for a key
// of one's own on this desktop, or on each when the desktop is not known. The box wraps the
// sentences; the lines break only before each desktop's place for a key.
inline constexpr const char* kHotKeyTaken =
    "Alt+Space is taken: another program or the desktop itself keeps it, so Zelvan runs "
    "without it.";
inline constexpr const char* kNoKeyForPrograms =
    "This desktop lets no program bind a key of its own, Alt+Space included, so Zelvan runs "
    "without it.";
inline constexpr const char* kWayInWithTray =
    " Open Zelvan from its tray icon, or bind a key of your own to the command zelvan --show:";
inline constexpr const char* kWayInWithTrayWithoutMenu =
    " Open Zelvan from its tray icon, whose menu this desktop does not show (zelvan --quit ends "
    "Zelvan), or bind a key of your own to the command zelvan --show:";
inline constexpr const char* kWayInWithoutTray =
    " This desktop has no tray: Escape hides Zelvan's window, starting zelvan again brings it "
    "back and zelvan --quit ends it. Bind a key of your own to the command zelvan --show:";
// While a tray host may still come (a session may start its panel a moment later).
inline constexpr const char* kWayInTrayNotYetKnown =
    " Open Zelvan from its tray icon; where this desktop has no tray, Zelvan's window shows "
    "instead: Escape hides it, starting zelvan again brings it back and zelvan --quit ends it. "
    "Bind a key of your own to the command zelvan --show:";
// Each desktop's place for a key of one's own that runs a command. The sway and i3 key is one
// their default configurations leave free ($mod+space is their focus toggle).
inline constexpr const char* kKeyOnGnome = "GNOME: Settings → Keyboard → Custom Shortcuts";
inline constexpr const char* kKeyOnKde = "KDE: System Settings → Shortcuts";
inline constexpr const char* kKeyOnXfce = "Xfce: Settings → Keyboard → Application Shortcuts";
inline constexpr const char* kKeyOnCinnamon =
    "Cinnamon: System Settings → Keyboard → Shortcuts → Add custom shortcut";
inline constexpr const char* kKeyOnMate = "MATE: Control Center → Keyboard Shortcuts → Add";
inline constexpr const char* kKeyOnLxqt = "LXQt: Preferences → LXQt Settings → Shortcut Keys";
inline constexpr const char* kKeyOnSway = "sway or i3: bindsym $mod+z exec zelvan --show";
inline constexpr const char* kKeyOnOpenbox =
    "openbox: a <keybind key=\"W-z\"> that executes zelvan --show in ~/.config/openbox/rc.xml";
inline constexpr const char* kHotKeyTakenWindows =
    "Alt+Space is taken, most often by another launcher, so Zelvan runs without it. Open "
    "Zelvan from its icon in the notification area, or give it a key of your own: in the "
    "Properties of a shortcut to zelvan.exe on the desktop or in the Start menu, add --show to "
    "the Target and press your key in the \"Shortcut key\" field; or bind zelvan.exe --show "
    "with another tool.";

// Said once on standard error after the first report that the hot key could not be had: how
// to bring up the window without it; each desktop's place for a key follows, one a line.
inline constexpr const char* kWayInLinux =
    "zelvan: Alt+Space is not available. To bring up Zelvan, bind a key of your choice to the\n"
    "command `zelvan --show` in your desktop's keyboard settings:\n";
// Where the tray offers no Close, also on standard error.
inline constexpr const char* kQuitLinux = "`zelvan --quit` ends Zelvan.\n";

// The same on Windows, where standard error is the console the program was started from.
inline constexpr const char* kWayInWindows =
    "zelvan: Alt+Space is not available. To bring up Zelvan, give a shortcut to\n"
    "`zelvan.exe --show` a \"Shortcut key\" in its Properties, or bind it with another tool.\n";

// Said on Windows by a `zelvan --show` that waited in vain for the window of the copy started
// together with it.
inline constexpr const char* kWinnerWithoutWindow =
    "zelvan: the copy that runs did not make its window in time\n";
// The desktop notification that says, where there is no tray, that Zelvan runs.
inline constexpr const char* kRunsSummary = "Zelvan runs";
inline constexpr const char* kRunsBody =
    "Alt+Space brings up its window. This desktop shows no tray icon: zelvan --quit ends "
    "Zelvan.";

// The description the desktop shows beside the launcher's global shortcut.
inline constexpr const char* kShortcutDescription = "Show the Zelvan window";

// The history file's errors; the path and the system's description follow the first two.
inline constexpr const char* kCannotOpenFile = "Cannot open file ";
inline constexpr const char* kCannotCreateFile = "Cannot create file ";
inline constexpr const char* kStreamWriteError = "Stream write error";
// The reason given, after the path, for a history above the bound no real one reaches.
inline constexpr const char* kHistoryTooLarge = "File too large for a history: over 1 GiB";
// Follows kCannotCreateFile and the path when the history's disk has not answered in time.
inline constexpr const char* kDiskDoesNotAnswer =
    "The disk does not answer; the change is kept and written once it does";

// The command line's answers.
inline constexpr const char* kUsage = "usage: zelvan [--show | --quit | --help | --version]";
// The parts of --help: what it is and its arguments, its keys, then where the history lives and
// what exit status 1 means, which differ between the programs, and the exit statuses.
inline constexpr const char* kHelpStart =
    "usage: zelvan [--show | --quit | --help | --version]\n"
    "\n"
    "Zelvan waits in the tray; Alt+Space brings up its window. Type a command,\n"
    "a path or an address and press Enter.\n"
    "\n"
    "  --show     show the window of the copy that runs (or start one and show\n"
    "             it); bind this to a key where the desktop keeps Alt+Space\n"
    "  --quit     end the copy that runs, as its tray icon's Close does\n"
    "  --help     this text\n"
    "  --version  the version\n"
    "\n"
    "Keys in the window:\n"
    "  Enter        run the command in the box\n"
    "  Escape       empty the box and hide the window\n"
    "  Up, Down     walk the suggestions, copying the chosen one into the box\n"
    "  Ctrl+Delete  remove the selected suggestion from the history (it asks)\n"
    "  Tab          move between the box and the list\n"
    "  Alt+F4       end Zelvan (as the tray icon's Close does)\n"
    "  A click on a suggestion copies it into the box; a double click runs it.\n"
    "\n";
inline constexpr const char* kHelpHistoryLinux =
    "$XDG_DATA_HOME/zelvan/history, by default ~/.local/share/zelvan/history";
inline constexpr const char* kHelpHistoryWindows =
    "the file history beside zelvan.exe; where that folder cannot be written,\n"
    "  %LOCALAPPDATA%\\Zelvan\\history";
inline constexpr const char* kHelpStatusOneLinux =
    "zelvan --show or --quit could not ask the running copy (it says why)";
inline constexpr const char* kHelpStatusOneWindows = "Zelvan could not make its window";
// --help on Windows started without a console: a box, which wraps its lines in a proportional
// font, so the text has paragraphs rather than columns.
inline constexpr const char* kHelpBoxWindows =
    "usage: zelvan [--show | --quit | --help | --version]\n"
    "\n"
    "Zelvan waits in the notification area; Alt+Space brings up its window. Type a command, a "
    "path or an address and press Enter.\n"
    "\n"
    "--show: show the window of the copy that runs, or start one and show it.\n"
    "--quit: end the copy that runs, as its tray menu's Close does.\n"
    "--help: this text. --version: the version.\n"
    "\n"
    "Enter runs the command in the box. Escape empties the box and hides the window. Up and "
    "Down walk the suggestions. Ctrl+Delete removes the selected one from the history. Tab "
    "moves between the box and the list. Alt+F4 ends Zelvan.\n"
    "\n"
    "The history is the file history beside zelvan.exe, or %LOCALAPPDATA%\\Zelvan\\history "
    "where that folder cannot be written.";

}  // namespace zelvan::texts
