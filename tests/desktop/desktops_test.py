"""One scenario on each desktop people use, brought up by the rigs of desktop_rigs.py,
gnome_rigs.py, sway_rig.py and kwin_rigs.py: Zelvan started as a session starts it, a key bound
to `zelvan --show` in the desktop's own settings, another program's window beside it. Checked
on each: what the first start shows; showing from hidden; showing while the window is up behind
the other window, by the key and by `zelvan --show` (and Alt+Space where Zelvan holds it, and
the key in GNOME's Overview); a word typed lands in the box; Enter runs the probe; Escape hides
and the other window has the keyboard again; the tray menu's Show, Hide and Close where the
tray has a menu, and `zelvan --quit` where it has none."""

import os
import re
import shutil
import subprocess
import unittest

import desktop_rigs
import gnome_rigs
import kwin_rigs
import sway_rig
from desktop import DesktopCase, focus, geometry, run, scaled, wait_until, windows_named
from linux_desktop import LinuxLauncher, tray_icons

BUILD_DIR = os.environ.get("ZELVAN_BUILD_DIR", "build/linux")
ZELVAN = os.path.abspath(os.path.join(BUILD_DIR, "app/linux/zelvan"))
OTHER = "Other program"


class DesktopLauncher(LinuxLauncher):
    """A copy started in a rig's session, with the variables the session gives its programs."""

    def __init__(self, history):
        super().__init__(BUILD_DIR, history)
        self.rig = None

    def start(self, *arguments, environment=None):
        env = {"WAYLAND_DISPLAY": None, "QT_QPA_PLATFORM": None,
               "XDG_SESSION_TYPE": self.rig.session_type, **self.rig.client_environment()}
        env.update(environment or {})
        return super().start(*arguments, environment=env)

    def command_prefix(self):
        return self.rig.as_user([])

    def run_show(self, *arguments):
        """`zelvan ARGUMENT` run from a terminal of the session; its exit status."""
        process = self.start(*arguments)
        try:
            return process.wait(timeout=20)
        except subprocess.TimeoutExpired:
            return None

    def hotkey(self):
        self.rig.press_show_key()


class StatusNotifierItem:
    """The program's tray item as a StatusNotifierItem host sees it on the session bus, and the
    menu the host shows for it (com.canonical.dbusmenu)."""

    def __init__(self, bus_address):
        self.bus = bus_address

    def call(self, destination, path, method, *arguments):
        result = subprocess.run(["gdbus", "call", "--address", self.bus, "--dest", destination,
                                 "--object-path", path, "--method", method, "--", *arguments],
                                stdin=subprocess.DEVNULL, capture_output=True, timeout=30)
        self.last_error = result.stderr.decode(errors="replace")
        return result.stdout.decode(errors="replace").strip() if result.returncode == 0 else None

    def registered(self):
        """The items the watcher holds, as (service, path) pairs."""
        out = self.call("org.kde.StatusNotifierWatcher", "/StatusNotifierWatcher",
                        "org.freedesktop.DBus.Properties.Get", "org.kde.StatusNotifierWatcher",
                        "RegisteredStatusNotifierItems") or ""
        items = []
        # "SERVICE/PATH", or, as GNOME's AppIndicator extension lists them, "SERVICE@/PATH".
        for service, path in re.findall(r"'([^'/@]+)@?(/[^']*)?'", out):
            items.append((service, path or "/StatusNotifierItem"))
        return items

    def menu_path(self, item):
        out = self.call(*item, "org.freedesktop.DBus.Properties.Get",
                        "org.kde.StatusNotifierItem", "Menu") or ""
        found = re.search(r"objectpath '([^']+)'", out)
        return found.group(1) if found else None

    def menu(self, item):
        """The menu's entries: {label: id}."""
        path = self.menu_path(item)
        if not path or path == "/NO_DBUSMENU":
            return {}
        out = self.layout(item)
        return {label.replace("&", "").replace("_", ""): int(number)
                for number, label in re.findall(r"\((\d+), \{[^}]*'label': <'([^']*)'>", out)}

    def layout(self, item):
        return self.call(item[0], self.menu_path(item), "com.canonical.dbusmenu.GetLayout", "0",
                         "-1", "[]") or ""

    def click(self, item, label):
        """What the host does when the user picks the entry."""
        entries = self.menu(item)
        if label not in entries:
            return False
        path = self.menu_path(item)
        self.call(item[0], path, "com.canonical.dbusmenu.AboutToShow", "0")
        return self.call(item[0], path, "com.canonical.dbusmenu.Event", str(entries[label]),
                         "clicked", "<int32 0>", "0") is not None


class DesktopsTest(DesktopCase):
    def setUp(self):
        for name in ("DISPLAY", "XAUTHORITY"):
            value = os.environ.get(name)
            self.addCleanup(lambda name=name, value=value: os.environ.update({name: value})
                            if value else os.environ.pop(name, None))

    def finish(self):
        if self.failed() and getattr(self, "rig", None):
            print("\n=== the desktop's programs\n" + self.rig.logs(), flush=True)
        super().finish()

    def bring_up(self, rig_class, *options):
        self.app = DesktopLauncher([b"zelvan_probe first"])
        self.rig = rig_class(self.app.own_folders(), *options)
        self.app.rig = self.rig
        self.rig.own(self.app.folder)
        # Once the desktop has stopped: what it wrote in the copy's runtime folder goes too.
        self.addCleanup(shutil.rmtree, self.app.folder, ignore_errors=True)
        self.addCleanup(self.rig.stop)  # after the launcher stops (DesktopCase.finish)
        try:
            self.rig.start(f"{ZELVAN} --show")
        except desktop_rigs.RigError as error:
            self.fail(str(error))
        os.environ["DISPLAY"] = self.rig.display
        if getattr(self.rig, "xauthority", None):
            os.environ["XAUTHORITY"] = self.rig.xauthority
        super().setUp()
        self.watch(self.app)

    def other_window(self):
        """Another program's window, away from where the launcher shows, with the keyboard."""
        plain = os.path.join(BUILD_DIR, "tests/app/linux/zelvan_plain_line_edit")
        env = dict(self.rig.client_environment(), QT_QPA_PLATFORM="xcb")
        process = subprocess.Popen(self.rig.as_user([plain, OTHER, "a row"]), env=env,
                                   stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                   stderr=subprocess.DEVNULL)
        self.addCleanup(process.wait, timeout=10)
        self.addCleanup(process.kill)
        window = wait_until(lambda: (windows_named(OTHER) or [None])[0], timeout=15)
        self.assertIsNotNone(window, self.seen("the other program's window never came"))
        self.rig.place(window, 20, 40, 300, 200)
        def clear_of_the_launcher():  # the launcher shows centred, 393 x 193 at 96 dpi
            x, y, width, height = geometry(window)
            return x + width < 440 or y + height < 300
        self.assertTrue(wait_until(clear_of_the_launcher),
                        self.seen(f"the other window stays at {geometry(window)}"))
        self.click_other(window)
        return window

    def click_other(self, window):
        """The user clicks the other window: it comes to the front with the keyboard."""
        x, y, width, height = geometry(window)
        self.rig.click_window(window, x + width // 2, y + height // 2)
        self.assertTrue(wait_until(lambda: focus() == window),
                        self.seen(f"no keyboard for {window}"))

    def seen(self, what):
        shown = [(w, geometry(w)) for w in windows_named("Zelvan")]
        return f"{what}\nfocus: {focus()}, windows named Zelvan: {shown}"

    def launcher_window(self):
        """The launcher window, shown with the keyboard, or None."""
        shown = [w for w in windows_named("Zelvan")
                 if geometry(w)[2:] == (scaled(491), scaled(241))]
        return shown[0] if len(shown) == 1 and focus() == shown[0] else None

    def wait_launcher(self, how):
        window = wait_until(self.launcher_window, timeout=15)
        self.assertIsNotNone(window, self.seen(f"{how}: the window did not take the keyboard"))
        return window

    def report_boxes(self):
        return [w for w in windows_named("Zelvan")
                if geometry(w)[2:] != (scaled(491), scaled(241))]

    def icon_registered(self):
        """Whether the icon shows in the tray: as a StatusNotifierItem, or docked by XEmbed
        (Qt's way when no StatusNotifierItem host ran as it started)."""
        return bool(StatusNotifierItem(self.rig.bus_address).registered() or tray_icons())

    def box_holds(self, expected):
        """Whether the focused box holds `expected`: its text, selected whole, read back as the
        X primary selection; (whether it does, the text last read)."""
        self.rig.key("ctrl+a")
        seen = None

        def holds():
            nonlocal seen
            _, seen = run("xclip", "-o", "-selection", "primary")
            return seen == expected
        found = bool(wait_until(holds))
        self.rig.key("End")
        return found, seen

    def notified(self):
        """Whether the program has asked the desktop to show a notification."""
        return any("member=Notify" in line and "interface=org.freedesktop.Notifications" in line
                   for line in self.rig.bus_log())

    def first_start(self):
        """The session's start: the user must be able to tell that Zelvan runs, from its tray
        icon, a window, the start-up box or a notification. Where another program holds
        Alt+Space the box says so; it takes the keyboard and closes on Enter. Without a tray
        the window is shown once."""
        self.app.start()
        if self.rig.alt_space_taken:
            box = wait_until(lambda: (self.report_boxes() or [None])[0], timeout=15)
            self.assertIsNotNone(box, self.seen("no start-up box"))
            self.assertTrue(wait_until(lambda: focus() == box),
                            self.seen("the start-up box has no keyboard"))
            self.rig.key("Return")
            self.assertTrue(wait_until(lambda: not self.report_boxes()), self.seen("box stays"))
            if self.rig.tray and not self.rig.tray_menu:
                # A tray without a menu (swaybar's) has no Close: the way in names the command.
                self.assertTrue(wait_until(lambda: "zelvan --quit" in self.app.output(),
                                           timeout=15),
                                self.seen("the way in does not name zelvan --quit"))
        self.assertTrue(wait_until(lambda: windows_named("Zelvan") or self.icon_registered() or
                                   self.notified(), timeout=15),
                        self.seen("the first start showed nothing"))
        if self.rig.tray:
            self.assertTrue(wait_until(self.icon_registered), self.seen("no tray icon"))
        if self.launcher_window() or not (self.rig.tray or self.notified()):
            self.wait_launcher("the first start")
            self.rig.key("Escape")
            self.assertTrue(self.app.wait_hidden(), self.seen("Escape did not hide"))

    def scenario(self, rig_class, *options):
        self.bring_up(rig_class, *options)
        other = self.other_window()
        self.first_start()
        if focus() != other:
            self.click_other(other)

        # From hidden, by the desktop's key; a word typed lands in the box.
        self.rig.press_show_key()
        self.wait_launcher("the key, from hidden")
        self.rig.type("zelvan_probe word")
        self.assertEqual(self.box_holds("zelvan_probe word"), (True, "zelvan_probe word"))

        # Up behind the other window: the key, then `zelvan --show`, bring it to the keyboard;
        # so does Alt+Space where Zelvan holds it, and the key in GNOME's Overview, which it
        # leaves. Each is checked on its own: after one fails, the user clicks the window.
        self.shows_from_behind(other, "the key, up behind another window",
                               self.rig.press_show_key)
        self.shows_from_behind(other, "zelvan --show, up behind another window",
                               lambda: self.assertEqual(self.app.run_show("--show"), 0))
        if not self.rig.alt_space_taken:
            self.shows_from_behind(other, "Alt+Space, up behind another window",
                                   lambda: self.rig.key("alt+space"))
        if self.rig.overview:
            def in_the_overview():
                self.rig.open_overview()
                self.rig.press_show_key()
            self.shows_from_behind(other, "the key, in the Overview", in_the_overview)
            self.assertTrue(wait_until(lambda: not self.rig.overview_active()),
                            self.seen("the Overview stays open"))
            # A show with the Overview closed leaves nothing behind: the user clicks another
            # window and visits the Overview; closing it gives that window the keyboard back.
            self.shows_from_behind(other, "the key, before a visit to the Overview",
                                   self.rig.press_show_key)
            self.click_other(other)
            self.rig.open_overview()
            self.rig.key("Escape")
            self.assertTrue(wait_until(lambda: not self.rig.overview_active()),
                            self.seen("the Overview stays open"))
            self.assertTrue(wait_until(lambda: focus() == other),
                            self.seen("the keyboard did not go to the window the user chose"))
            # The shell says the Overview is gone a moment after it has: give that a moment.
            self.assertFalse(wait_until(lambda: focus() != other, timeout=2),
                             self.seen("the Overview's close gave Zelvan the keyboard"))
            self.click_other(other)
            self.rig.press_show_key()
            self.wait_launcher("the key, after a visit to the Overview")
        self.assertEqual(self.box_holds("zelvan_probe word"), (True, "zelvan_probe word"))

        # Enter runs the probe and hides; Escape hides and gives the keyboard back.
        self.rig.key("Return")
        self.assertTrue(self.app.wait_probe_lines(1), self.seen("the probe never ran"))
        self.assertEqual(self.app.probe_lines(), ["word"])
        self.assertTrue(self.app.wait_hidden(), self.seen("Enter did not hide"))
        self.click_other(other)
        self.rig.press_show_key()
        self.wait_launcher("the key, after Enter")
        self.rig.key("Escape")
        self.assertTrue(self.app.wait_hidden(), self.seen("Escape did not hide"))
        self.assertTrue(wait_until(lambda: focus() == other),
                        self.seen("the other window did not get the keyboard back"))

        if self.rig.tray_menu:
            self.tray_menu_shows_hides_and_closes()
        else:
            self.assertEqual(self.app.run_show("--quit"), 0, self.app.output())
        self.assertTrue(wait_until(lambda: self.app.processes[0].poll() is not None),
                        self.seen("the copy did not end"))
        self.assertEqual(self.app.processes[0].returncode, 0)

    def shows_from_behind(self, other, how, press):
        """The window is up; the user clicks the other window, then asks for Zelvan again."""
        with self.subTest(how):
            self.click_other(other)
            self.assertTrue(self.app.visible(), self.seen("hidden by a click elsewhere"))
            press()
            self.wait_launcher(how)
        if not self.launcher_window():
            shown = windows_named("Zelvan")
            if shown:
                x, y, width, height = geometry(shown[0])
                self.rig.click_window(shown[0], x + width // 2, y + height - scaled(12))
            self.wait_launcher(f"after {how}, a click on the window")

    def tray_menu_shows_hides_and_closes(self):
        tray = StatusNotifierItem(self.rig.bus_address)
        items = tray.registered()
        self.assertEqual(len(items), 1, items)
        self.assertIsNotNone(tray.menu_path(items[0]), (items, tray.last_error))
        # The host reads the icon's menu once, when the icon comes: it must be there by then.
        self.assertEqual([line for line in self.rig.bus_log() if "path=/NO_DBUSMENU;" in line], [],
                         "the tray asked for the menu of an icon that had none yet")
        entries = tray.menu(items[0])
        self.assertTrue({"Show", "Hide", "Close"} <= set(entries),
                        (items, tray.menu_path(items[0]), tray.layout(items[0]), tray.last_error))
        self.assertTrue(tray.click(items[0], "Show"))
        self.wait_launcher("the tray's Show")
        self.assertTrue(tray.click(items[0], "Hide"))
        self.assertTrue(self.app.wait_hidden(), self.seen("the tray's Hide did not hide"))
        self.assertTrue(tray.click(items[0], "Close"))

    def test_xfce_panel_just_after_the_start_up_box(self):
        """A session may start the panel a moment after Zelvan, here just after the start-up
        box is answered: the icon then shows in it, and the window is not shown as on a desktop
        without a tray."""
        self.bring_up(desktop_rigs.XfcePanelLater)
        self.app.start()
        box = wait_until(lambda: (self.report_boxes() or [None])[0], timeout=15)
        self.assertIsNotNone(box, self.seen("no start-up box"))  # xfwm4 holds Alt+Space
        self.assertTrue(wait_until(lambda: focus() == box), self.seen("the box has no keyboard"))
        self.rig.key("Return")
        self.assertTrue(wait_until(lambda: not self.report_boxes()), self.seen("box stays"))
        self.rig.start_panel()  # when the start-up has gone on past the box
        self.assertTrue(wait_until(self.icon_registered, timeout=15), self.seen("no tray icon"))
        # The way in on standard error comes once the wait for a tray has ended and the choice
        # between the tray and the window is made.
        self.assertTrue(wait_until(lambda: "Alt+Space is not available" in self.app.output(),
                                   timeout=15), self.seen("the way in was never told"))
        self.assertFalse(self.app.visible(), self.seen("shown as where there is no tray"))
        self.assertEqual(self.app.run_show("--quit"), 0, self.app.output())
        self.assertTrue(wait_until(lambda: self.app.processes[0].poll() is not None),
                        self.seen("the copy did not end"))

    def test_gnome_x11(self):
        self.scenario(gnome_rigs.Gnome)

    def test_gnome_x11_appindicator(self):
        self.scenario(gnome_rigs.GnomeWithTray)

    def test_gnome_wayland(self):
        self.scenario(gnome_rigs.GnomeWayland)

    def test_gnome_wayland_appindicator(self):
        self.scenario(gnome_rigs.GnomeWaylandWithTray)

    def test_sway(self):
        self.scenario(sway_rig.Sway)

    def test_kwin_wayland(self):
        self.scenario(kwin_rigs.KWinWayland, BUILD_DIR)

    def test_kwin_x11(self):
        self.scenario(kwin_rigs.KWinX11)

    def test_openbox(self):
        self.scenario(desktop_rigs.Openbox)

    def test_xfce(self):
        self.scenario(desktop_rigs.Xfce)


if __name__ == "__main__":
    unittest.main()
