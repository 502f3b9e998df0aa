"""The real Linux program in a real KDE Plasma Wayland session (Debian 12's KWin 5.27 with
XWayland, xdg-desktop-portal 1.16 and its KDE back end 5.27), started as a session starts it.

That portal cannot bind a program's shortcut: its front end passes CreateSession only the two
tokens, while the KDE back end takes a session's shortcuts from a CreateSession option alone,
so BindShortcuts answers success with no shortcut (and asks for System Settings' shortcut
page). The program reports that it has no hot key, and the key the user binds instead, in the
desktop's own shortcut settings, to `zelvan --show` is what shows the window here, pressed
on the compositor's keyboard: through XWayland, as the program runs by default, and as a
native Wayland program when the user asks for one.
"""

import os
import re
import unittest

from desktop import (DesktopCase, describe_desktop, focus, geometry, key, scaled, type_text,
                     wait_until, windows_named)
from kde_session import KdeSession
from linux_desktop import LinuxLauncher, x_key_taken

BUILD_DIR = os.environ.get("ZELVAN_BUILD_DIR", "build/linux")
# Qt's Alt+Space, as kglobalaccel's D-Bus interface carries keys.
ALT_SPACE = 0x08000000 | 0x20
KEY_ESC, KEY_ENTER, KEY_LEFTALT, KEY_SPACE, KEY_UP = 1, 28, 56, 57, 103  # evdev's codes
SHOW_COMPONENT = "zelvan-show.desktop"
SHOW_COMPONENT_PATH = "/component/zelvan_show_desktop"


class SessionLauncher(LinuxLauncher):
    """A copy started in the KDE session; its hot key is Alt+Space pressed on the compositor's
    keyboard, where the desktop's shortcut for `zelvan --show` takes it."""

    def __init__(self, session, history, platform=None):
        super().__init__(BUILD_DIR, history)
        self.session = session
        self.platform = platform  # QT_QPA_PLATFORM, as the user may set it

    def start(self, *arguments, environment=None):
        return super().start(*arguments, environment=dict(self.session.client_environment(),
                                                          QT_QPA_PLATFORM=self.platform))

    def hotkey(self):
        self.session.press_keys(KEY_LEFTALT, KEY_SPACE)


class KdeWaylandTest(DesktopCase):
    def setUp(self):
        display = os.environ.get("DISPLAY")
        self.addCleanup(lambda: os.environ.update(DISPLAY=display) if display
                        else os.environ.pop("DISPLAY", None))

    def start_session(self, **options):
        """Starts the session and points the X tools at its XWayland display."""
        self.session = KdeSession(BUILD_DIR, **options)
        self.addCleanup(self.session.stop)  # after the launchers stop (DesktopCase.finish)
        self.session.start()
        os.environ["DISPLAY"] = self.session.display
        super().setUp()

    def finish(self):
        if self.failed():
            print("\n=== the session's programs\n" + self.session.logs(), flush=True)
        super().finish()

    def launch(self, history, platform=None):
        app = self.watch(SessionLauncher(self.session, history, platform))
        app.start()
        return app

    def bind_show_in_the_desktop(self):
        """What System Settings does when the user gives `zelvan --show` a key: a .desktop
        file for the command, registered with kglobalaccel under Alt+Space."""
        applications = os.path.join(self.session.home, ".local/share/applications")
        with open(os.path.join(applications, SHOW_COMPONENT), "w") as f:
            f.write("[Desktop Entry]\nType=Application\nName=Show Zelvan\n"
                    f"Exec={os.path.abspath(BUILD_DIR)}/app/linux/zelvan --show\n")
        action = f'["{SHOW_COMPONENT}", "_launch", "Show Zelvan", "Show Zelvan"]'
        accel = ("org.kde.kglobalaccel", "/kglobalaccel")
        self.session.gdbus(*accel, "org.kde.KGlobalAccel.doRegister", action)
        self.session.gdbus(*accel, "org.kde.KGlobalAccel.setShortcutKeys", action,
                           f"[([{ALT_SPACE}, 0, 0, 0],)]",
                           "6")  # present now, with these keys rather than any stored
        return self.session.gdbus(*accel, "org.kde.KGlobalAccel.allComponents")

    def answer_to(self, member, body_part=""):
        """The reply to the program's first call of `member` (whose body holds `body_part`),
        as (header, body); None while there is none."""
        messages = self.session.bus_messages()
        for header, body in messages:
            if (header.startswith("method call") and f"member={member}" in header
                    and body_part in body):
                serial = re.search(r" serial=(\d+)", header).group(1)
                sender = re.search(r"sender=(\S+)", header).group(1)
                return next(((h, b) for h, b in messages
                             if f"reply_serial={serial}" in h and f"destination={sender}" in h),
                            None)
        return None

    def response_to(self, member):
        """The body of the Response signal of the request that the program's `member` call
        made; None while there is none."""
        reply = self.answer_to(member)
        if reply is None:
            return None
        request = re.match(r'object path "([^"]+)"', reply[1]).group(1)
        return next((body for header, body in self.session.bus_messages()
                     if header.startswith("signal") and f"path={request};" in header
                     and "member=Response" in header), None)

    def report_then_show_argument(self, app):
        """The report that there is no hot key comes once; Enter closes it; `zelvan --show`
        shows the window, and a history row runs."""
        # Mapped is not yet focused under KWin: the keys wait for the focus.
        self.assertTrue(wait_until(lambda: focus() in windows_named("Zelvan"), timeout=30),
                        describe_desktop(app))
        report = windows_named("Zelvan")
        key("Return")
        # KWin alone has no tray: without tray and hot key the launcher shows once at start.
        self.assertTrue(wait_until(lambda: windows_named("Zelvan") not in ([], report) and
                                   focus() in windows_named("Zelvan"), timeout=30),
                        describe_desktop(app))
        key("Escape")
        self.assertTrue(app.wait_hidden(timeout=15), describe_desktop(app))
        self.assertIsNone(app.processes[0].poll())
        asking = app.start("--show")
        self.assertEqual(asking.wait(timeout=30), 0)
        self.assertTrue(wait_until(lambda: focus() in windows_named("Zelvan"), timeout=15),
                        describe_desktop(app))
        key("Up", "Return")
        self.assertTrue(app.wait_probe_lines(1, timeout=15), describe_desktop(app))
        self.assertEqual(app.probe_lines()[0], "shown")

    def test_the_portal_binds_nothing_and_the_desktops_key_for_show_argument_runs(self):
        def closes():  # the sessions the program closed
            return sum("interface=org.freedesktop.portal.Session; member=Close" in header
                       for header, _ in self.session.bus_messages())
        self.start_session()
        self.bind_show_in_the_desktop()
        app = self.launch([b"zelvan_probe shown"])
        self.report_then_show_argument(app)

        # The portal answered: success, and no shortcut bound; the program closed the session.
        self.assertEqual(self.response_to("BindShortcuts"),
                         'uint32 0 array [ dict entry( string "shortcuts" '
                         'variant array [ ] ) ]')
        self.assertTrue(wait_until(lambda: closes() == 1))
        # The desktop holds no shortcut of the program's, only the user's for --show.
        components = self.session.gdbus("org.kde.kglobalaccel", "/kglobalaccel",
                                        "org.kde.KGlobalAccel.allComponents")
        self.assertIn(f"'{SHOW_COMPONENT_PATH}'", components)
        self.assertNotIn("'/component/zelvan'", components)
        shortcuts = self.session.gdbus("org.kde.kglobalaccel", SHOW_COMPONENT_PATH,
                                       "org.kde.kglobalaccel.Component.allShortcutInfos")
        self.assertIn(f"[{ALT_SPACE}]", shortcuts)
        self.assertFalse(x_key_taken(BUILD_DIR))  # no X11 grab under XWayland

        # The desktop's shortcut shows the window, centred, with the keyboard.
        window = app.show(timeout=30)
        self.assertIsNotNone(window, describe_desktop(app))
        x, y, width, height = geometry(window)
        self.assertEqual((width, height), (scaled(491), scaled(241)))
        self.assertEqual((x, y), ((1280 - width) // 2, (800 - height) // 2))
        type_text("zelvan_probe through the desktop")
        key("Return")
        self.assertTrue(app.wait_probe_lines(2, timeout=15), describe_desktop(app))
        self.assertEqual(app.probe_lines()[1], "through|the|desktop")
        self.assertTrue(app.wait_hidden(timeout=15))
        self.assertTrue(wait_until(lambda: app.history() ==
                                   b"zelvan_probe shown\r\nzelvan_probe through the desktop\r\n"),
                        app.history())

        # The portal restarts: the program asks again and, answered as before, closes the new
        # session without a second report.
        self.session.restart_portal()
        self.assertTrue(wait_until(lambda: closes() == 2, timeout=30), self.session.logs())
        # The program has passed that point once `zelvan --show` is answered: one window.
        self.assertEqual(app.start("--show").wait(timeout=30), 0)
        self.assertTrue(wait_until(lambda: focus() in windows_named("Zelvan"), timeout=15),
                        describe_desktop(app))
        self.assertEqual(len(windows_named("Zelvan")), 1, describe_desktop(app))

    def test_as_a_native_wayland_program_the_desktops_key_shows_it_with_the_keyboard(self):
        self.start_session()
        self.bind_show_in_the_desktop()
        app = self.launch([b"zelvan_probe shown"], platform="wayland")

        def ours(active=None):
            return [w for w in self.session.windows() or [] if w[0] == "zelvan"
                    and (active is None or w[2] == active)]
        self.assertTrue(wait_until(lambda: ours(active=True), timeout=30),  # the report
                        f"{self.session.windows()}\n{app.output()}")
        report = ours()
        self.session.press_keys(KEY_ENTER)
        # No tray and no hot key: the launcher shows once at start; Escape hides it.
        self.assertTrue(wait_until(lambda: ours(active=True) and ours() != report, timeout=30),
                        self.session.windows())
        self.session.press_keys(KEY_ESC)
        self.assertTrue(wait_until(lambda: not ours(), timeout=15), self.session.windows())
        # Shown on Wayland by the desktop's key: active, so the keys reach the list.
        app.hotkey()
        self.assertTrue(wait_until(lambda: ours(active=True), timeout=30), self.session.windows())
        self.session.press_keys(KEY_UP)
        self.session.press_keys(KEY_ENTER)
        self.assertTrue(app.wait_probe_lines(1, timeout=15), self.session.windows())
        self.assertEqual(app.probe_lines(), ["shown"])
        self.assertTrue(wait_until(lambda: not ours(), timeout=15), self.session.windows())

    def test_a_portal_without_global_shortcuts_is_reported_and_show_argument_works(self):
        self.start_session(kde_back_end=False)
        app = self.launch([b"zelvan_probe shown"])
        self.report_then_show_argument(app)
        # The front end itself said that it has no global shortcuts.
        answer = self.answer_to("Get", 'string "org.freedesktop.portal.GlobalShortcuts"')
        self.assertIsNotNone(answer)
        self.assertTrue(answer[0].startswith("error"), answer)
        self.assertFalse(any("member=CreateSession" in header
                             for header, _ in self.session.bus_messages()))


if __name__ == "__main__":
    unittest.main()
