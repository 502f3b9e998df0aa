"""The real Linux program on a KDE Wayland session of two or three monitors (KWin's virtual
outputs, arranged and switched off with kscreen-doctor as System Settings does), through
XWayland as it runs by default.

KWin corrects where a window may go (it moves one placed across two outputs or off every
output), so each check reads where the program asked to be (its WM_NORMAL_HINTS) as well as
where the window ended up.
"""

import os
import re
import unittest

from desktop import (DesktopCase, describe_desktop, focus, geometry, key, run, scaled,
                     wait_until, windows_named, xdotool)
from kde_session import KdeSession
from kde_wayland_test import BUILD_DIR, SessionLauncher

WIDTH, HEIGHT = scaled(491), scaled(241)


def asked_position(window):
    """Where the program asked the window manager to put the window; None if it did not."""
    _, out = run("xprop", "-id", window, "WM_NORMAL_HINTS")
    found = re.search(r"(?:user|program) specified location: (-?\d+), (-?\d+)", out)
    return (int(found.group(1)), int(found.group(2))) if found else None


def centred_on(output, width=WIDTH, height=HEIGHT):
    """The top left corner that centres a window on an output (no panel takes any of it)."""
    left, top, output_width, output_height = output
    return (left + (output_width - width) // 2, top + (output_height - height) // 2)


def inside(window, output):
    x, y, width, height = geometry(window)
    left, top, output_width, output_height = output
    return left <= x and x + width <= left + output_width and \
        top <= y and y + height <= top + output_height


class KdeMonitorsTest(DesktopCase):
    def setUp(self):
        display = os.environ.get("DISPLAY")
        self.addCleanup(lambda: os.environ.update(DISPLAY=display) if display
                        else os.environ.pop("DISPLAY", None))

    def start_session(self, outputs):
        """A session of `outputs` monitors without a portal for the hot key, so the program
        reports that it has none and, as there is no tray either, shows its window at start."""
        self.session = KdeSession(BUILD_DIR, kde_back_end=False, outputs=outputs)
        self.addCleanup(self.session.stop)  # after the launchers stop (DesktopCase.finish)
        self.session.start()
        os.environ["DISPLAY"] = self.session.display
        super().setUp()

    def finish(self):
        if self.failed():
            print("\n=== the session's programs\n" + self.session.logs(), flush=True)
        super().finish()

    def arrange(self, *changes, expected):
        """Changes the monitors with kscreen-doctor and waits until the session has them as
        `expected` ({name: (left, top, width, height)}) and XWayland's screen covers them."""
        if changes:
            self.session.kscreen(*changes)
        right = max(left + width for left, _, width, _ in expected.values())
        bottom = max(top + height for _, top, _, height in expected.values())

        def arranged():
            _, root = run("xwininfo", "-root")
            return self.session.outputs() == expected and f"-geometry {right}x{bottom}+" in root
        self.assertTrue(wait_until(arranged, timeout=30),
                        f"{self.session.outputs()} instead of {expected}")

    def start_reported(self, app):
        """Starts the program and waits for its report that there is no hot key; returns the
        report's window."""
        app.start()
        self.assertTrue(wait_until(lambda: focus() in windows_named("Zelvan"), timeout=30),
                        describe_desktop(app))
        return windows_named("Zelvan")[0]

    def wait_shown(self, app, other_than=()):
        """The launcher window once it is shown with the keyboard."""
        window = wait_until(lambda: [w for w in windows_named("Zelvan")
                                     if w == focus() and w not in other_than], timeout=30)
        self.assertTrue(window, describe_desktop(app))
        return window[0]

    def assert_placed(self, window, where, app):
        self.assertEqual(asked_position(window), where, describe_desktop(app))
        self.assertTrue(wait_until(lambda: geometry(window)[:2] == where),
                        f"{geometry(window)} instead of {where}")

    def test_window_and_report_open_on_the_pointers_monitor_then_it_stays_where_dropped(self):
        self.start_session(outputs=3)
        # The primary monitor in the middle, one left of it and one right of it.
        left, primary, right = (0, 0, 1280, 800), (1280, 0, 1280, 800), (2560, 0, 1280, 800)
        self.arrange("output.Virtual-0.position.1280,0", "output.Virtual-1.position.0,0",
                     "output.Virtual-2.position.2560,0",
                     expected={"Virtual-0": primary, "Virtual-1": left, "Virtual-2": right})
        xdotool("mousemove", "300", "500")  # on the left monitor
        app = self.watch(SessionLauncher(self.session, [b"zelvan_probe shown"]))

        # The report opens centred on the pointer's monitor, and so does the window.
        report = self.start_reported(app)
        x, y = asked_position(report) or (-1, -1)
        _, _, width, height = geometry(report)
        self.assertLessEqual(abs(x + width // 2 - 640), 2, (x, y, width, height))
        self.assertLessEqual(abs(y + height // 2 - 400), 40, (x, y, width, height))
        self.assertTrue(inside(report, left), geometry(report))
        key("Return")
        window = self.wait_shown(app, other_than=[report])
        self.assert_placed(window, centred_on(left), app)

        # Shown again with the pointer on another monitor: where it was.
        key("Escape")
        self.assertTrue(app.wait_hidden(timeout=15), describe_desktop(app))
        xdotool("mousemove", "3000", "100")
        self.assertEqual(app.start("--show").wait(timeout=30), 0)
        self.assertEqual(self.wait_shown(app), window)
        self.assert_placed(window, centred_on(left), app)

        # Dragged (KWin keeps a window that moves itself inside its monitor): it comes back
        # where it was dropped, wherever the pointer is.
        x, y, _, _ = geometry(window)
        grab = (x + scaled(100), y + scaled(6))
        xdotool("mousemove", *map(str, grab), "mousedown", "1")
        for step in range(1, 6):
            xdotool("mousemove", str(grab[0] + 60 * step), str(grab[1] + 40 * step))
        xdotool("mouseup", "1")
        dropped = (x + 300, y + 200)
        self.assertTrue(wait_until(lambda: asked_position(window) == dropped),
                        asked_position(window))
        key("Escape")
        self.assertTrue(app.wait_hidden(timeout=15), describe_desktop(app))
        xdotool("mousemove", "1500", "700")
        self.assertEqual(app.start("--show").wait(timeout=30), 0)
        self.assertEqual(self.wait_shown(app), window)
        self.assert_placed(window, dropped, app)

    def test_a_window_left_on_a_monitor_that_goes_away_comes_back_on_the_pointers(self):
        self.start_session(outputs=2)
        # The second monitor above the primary and right of it, so that no place on it is on
        # the primary whichever way the session shifts the primary once it is alone.
        upper, primary = (1280, 0, 1280, 800), (0, 800, 1280, 800)
        self.arrange("output.Virtual-0.position.0,800", "output.Virtual-1.position.1280,0",
                     expected={"Virtual-0": primary, "Virtual-1": upper})
        xdotool("mousemove", "2000", "200")  # on the upper monitor
        app = self.watch(SessionLauncher(self.session, [b"zelvan_probe shown"]))
        report = self.start_reported(app)
        self.assertTrue(inside(report, upper), geometry(report))
        key("Return")
        window = self.wait_shown(app, other_than=[report])
        self.assert_placed(window, centred_on(upper), app)
        key("Escape")
        self.assertTrue(app.wait_hidden(timeout=15), describe_desktop(app))

        # The upper monitor is unplugged: the next show centres the window on the pointer's.
        self.session.kscreen("output.Virtual-1.disable")
        wait_until(lambda: list(self.session.outputs()) == ["Virtual-0"], timeout=30)
        remaining = self.session.outputs()["Virtual-0"]
        self.arrange(expected={"Virtual-0": remaining})
        xdotool("mousemove", str(remaining[0] + 100), str(remaining[1] + 100))
        self.assertEqual(app.start("--show").wait(timeout=30), 0)
        self.assertEqual(self.wait_shown(app), window)
        self.assert_placed(window, centred_on(remaining), app)
        key("Up", "Return")  # and the keyboard reaches it
        self.assertTrue(app.wait_probe_lines(1, timeout=15), describe_desktop(app))
        self.assertEqual(app.probe_lines(), ["shown"])


if __name__ == "__main__":
    unittest.main()
