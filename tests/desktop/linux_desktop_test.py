"""The real Linux program under Xvfb with a tray host, driven with real key presses."""

import os
import shlex
import shutil
import stat
import subprocess
import tempfile
import time
import unittest

from desktop import (BLUE, DesktopCase, Image, screenshot, check_window_pixels, describe_desktop,
                     drag_from_strip, focus, geometry, key, no_tray_host_message,
                     park_pointer, run, scaled, tray_host, type_text, wait_rows, wait_until,
                     windows_named, xdotool)
from linux_desktop import (AccessibilityBus, LinuxLauncher, WaylandLauncher, box_holds,
                           close_window, popup_menus, tray_icons, x_key_taken)
from both_programs import BothPrograms
from screen_reader import ScreenReader
import stalled_folder

BUILD_DIR = os.environ.get("ZELVAN_BUILD_DIR", "build/linux")
SEPARATOR = "-" * 156


def scaled_window_faults(image, place, scale):
    """What a screenshot shows wrong of the window at a scale (device pixels per logical one):
    black lines of one whole thickness with closed corners, an "x" that is whole (as wide as
    high or wider, and its own mirror image), and the newest row on the list's bottom edge."""
    x, y, width, height = place
    black = (0, 0, 0)

    def runs(points):
        """The black runs met along the points, as (first point's index, length)."""
        found, start = [], None
        for i, at in enumerate(points + [None]):
            if at is not None and image.pixel(*at) == black:
                start = i if start is None else start
            elif start is not None:
                found.append((start, i - start))
                start = None
        return found
    faults = []
    list_middle = y + round((scaled(16) + scaled(95)) * scale)
    box_middle = y + round((scaled(210) + scaled(11)) * scale)
    across_list = runs([(x + i, list_middle) for i in range(width)])
    across_box = runs([(x + i, box_middle) for i in range(width)])
    down = runs([(x + width // 3, y + i) for i in range(height)])
    lengths = {length for _, length in across_list + across_box + down}
    if len(across_list) != 4 or len(across_box) != 4 or len(down) != 6 or len(lengths) != 1:
        return [f"black lines across the list {across_list}, across the box {across_box}, "
                f"down the window {down}"]
    line = lengths.pop()
    # The corners of the list and the box: where their sides cross their tops and bottoms.
    sides = {"list": (across_list[1][0], across_list[2][0], down[1][0], down[2][0]),
             "box": (across_box[1][0], across_box[2][0], down[3][0], down[4][0])}
    for name, (left, right, top, bottom) in sides.items():
        for cx in (left, right):
            for cy in (top, bottom):
                if any(image.pixel(x + cx + dx, y + cy + dy) != black
                       for dx in range(line) for dy in range(line)):
                    faults.append(f"{name} corner at {cx},{cy} is not closed")
    # The "x": its ink above the list, left of the window's right edge.
    top_of_list = down[1][0]
    ink = [(i, j) for i in range(width - round(40 * scale), width) for j in range(top_of_list)
           if image.pixel(x + i, y + j) not in (BLUE, black)]
    if not ink:
        faults.append("no x")
    else:
        left, right = min(i for i, _ in ink), max(i for i, _ in ink)
        rows = {j for _, j in ink}
        strong = {(i, j) for i, j in ink if sum(image.pixel(x + i, y + j)) > 600}
        unlike = sum(1 for i, j in strong if (left + right - i, j) not in strong)
        if right - left + 1 < len(rows) or unlike > 0.3 * len(strong):
            faults.append(f"the x is clipped: {right - left + 1} wide, {len(rows)} high, "
                          f"{unlike} of {len(strong)} pixels unlike their mirror image")
    # The newest row: its text ("entry", with a descender) reaches into the lowest third of a
    # row above the list's bottom.
    bottom = down[2][0]
    row = round(scaled(17) * scale)
    band = [(across_list[1][0] + line + i, bottom - 1 - j)
            for i in range(round(scaled(200) * scale)) for j in range(row // 3)]
    if all(image.pixel(x + i, y + j) in (BLUE, black) for i, j in band):
        faults.append("a gap under the newest row")
    return faults


class LinuxDesktopTest(BothPrograms, DesktopCase):
    launcher_type = LinuxLauncher

    def setUp(self):
        super().setUp()
        # Every case starts on the display with a tray host: the program starts hidden there,
        # with its icon. Without the host each would fail on a missing window or icon alone.
        self.assertTrue(tray_host(), no_tray_host_message())

    def launch(self, history=None):
        launcher = self.watch(self.launcher_type(BUILD_DIR, history))
        launcher.start()
        return launcher

    def test_hot_key_shows_centred_and_enter_starts_the_probe(self):
        app = self.launch([b"ls"])
        window = app.show()
        self.assertIsNotNone(window)
        x, y, width, height = geometry(window)
        self.assertEqual((width, height), (scaled(491), scaled(241)))
        self.assertEqual((x, y), ((1280 - width) // 2, (800 - height) // 2))
        self.assertTrue(x_key_taken(BUILD_DIR))  # the X11 grab the Wayland case must not make
        type_text("zelvan_probe one 'two words'")
        key("Return")
        self.assertTrue(app.wait_probe_lines(1))
        self.assertEqual(app.probe_lines()[0], "one|two words")
        # The started program holds none of the launcher's descriptors (X connection, files).
        report = os.path.join(app.folder, "probe-report")
        self.assertTrue(wait_until(lambda: os.path.exists(report)))
        with open(report) as f:
            self.assertEqual(f.read().splitlines()[:4], ["fds=0,1,2", "stdin=/dev/null",
                                                         "stdout=/dev/null", "stderr=/dev/null"])
        self.assertTrue(app.wait_hidden())
        # The command is recorded after the window hides.
        expected = b"ls\r\nzelvan_probe one 'two words'\r\n"
        self.assertTrue(wait_until(lambda: app.history() == expected), app.history())
        app.show()
        key("Up", "Return")  # the box came back empty, over the rows
        self.assertTrue(app.wait_probe_lines(2))
        self.assertEqual(app.probe_lines()[1], "one|two words")

    def test_started_programs_begin_in_home_with_the_users_environment(self):
        for platform in (None, "xcb"):  # none set by the user, or the user's own choice
            with self.subTest(platform=platform):
                app = self.watch(LinuxLauncher(BUILD_DIR, []))
                home = os.path.join(app.folder, "home")
                os.makedirs(os.path.join(home, "tools"))
                os.symlink(os.path.join(app.bin, "zelvan_probe"),
                           os.path.join(home, "tools", "probe"))
                app.start(environment={"QT_QPA_PLATFORM": platform,
                                       "DESKTOP_STARTUP_ID": "for-the-launcher",
                                       "XDG_ACTIVATION_TOKEN": "for-the-launcher"})
                app.show()
                type_text("tools/probe relative")  # a relative name, found from the home folder
                key("Return")
                self.assertTrue(app.wait_probe_lines(1), describe_desktop(app))
                start = os.path.join(app.folder, "probe-report.start")
                self.assertTrue(wait_until(lambda: os.path.exists(start)))
                with open(start) as f:
                    self.assertEqual(f.read().splitlines(), [
                        "cwd=" + home, "QT_QPA_PLATFORM=" + (platform or "<unset>"),
                        "XDG_ACTIVATION_TOKEN=<unset>", "DESKTOP_STARTUP_ID=<unset>",
                        "XDG_DATA_HOME=" + os.path.join(app.folder, "data")])
                app.stop()

    def test_only_the_left_button_selects_and_a_double_click_below_the_rows_runs(self):
        app = self.launch([b"zelvan_probe first", b"zelvan_probe second"])
        window = app.show()
        x, y, _, _ = geometry(window)
        first_row = (str(x + scaled(60)), str(y + scaled(16) + scaled(9)))
        for button in ("3", "2"):
            xdotool("mousemove", *first_row, "click", button)
        self.assertEqual(box_holds(""), (True, ""))  # nothing was copied into the box
        key("Up")  # the last row, selected and copied
        below_the_rows = (str(x + scaled(60)), str(y + scaled(150)))
        xdotool("mousemove", *below_the_rows, "click", "--repeat", "2", "--delay", "80", "1")
        self.assertTrue(app.wait_probe_lines(1), describe_desktop(app))
        self.assertEqual(app.probe_lines(), ["second"])

    def test_a_row_that_is_not_utf8_runs_and_is_recorded_with_its_own_bytes(self):
        entry = b"zelvan_probe caf\xe9"  # Latin-1, shown as U+FFFD
        app = self.launch([entry, b"zelvan_probe other"])
        app.show()
        key("Up", "Up", "Return")
        self.assertTrue(app.wait_probe_lines(1), describe_desktop(app))
        with open(app.probe_log, "rb") as f:
            self.assertEqual(f.read(), b"caf\xe9\n")
        self.assertTrue(wait_until(lambda: app.history() ==
                                   b"zelvan_probe other\r\n" + entry + b"\r\n"), app.history())

    def test_an_edit_of_a_row_with_marks_runs_the_characters_they_stand_for(self):
        # The box shows the override and the zero-width space as marks; a key typed next to them
        # changes only what it touches, never turning them into the marks in what runs.
        app = self.launch(["zelvan_probe invoice\u202efdp.exe".encode(),
                           "zelvan_probe za\u200bb".encode()])
        # Each run is the newest row after it: a row run as it was stays where it is.
        cases = [
            (["Up"], "x", ["BackSpace"], "za\u200bb"),
            (["Up", "Up"] + ["Left"] * 7, "X", [], "invoice\u202eXfdp.exe"),
            (["Up", "Up"], "c", [], "za\u200bbc"),
        ]
        for runs, (before, typed, after, expected) in enumerate(cases, start=1):
            with self.subTest(expected=expected):
                app.show()
                key(*before)
                type_text(typed)
                if after:
                    key(*after)
                key("Return")
                self.assertTrue(app.wait_probe_lines(runs), describe_desktop(app))
                self.assertEqual(app.probe_lines()[runs - 1], expected)

    def test_a_format_character_typed_keeps_itself_as_more_is_typed(self):
        app = self.launch([b"zelvan_probe other"])
        app.show()
        type_text("zelvan_probe a\u200b")
        type_text("b")
        key("Return")
        self.assertTrue(app.wait_probe_lines(1), describe_desktop(app))
        self.assertEqual(app.probe_lines(), ["a\u200bb"])

    def test_a_row_copied_over_one_that_shows_alike_leaves_the_next_change_rebuilding(self):
        # The box shows both zero-width characters as the same mark: the second Up writes a
        # text that shows as the box does, and the box raises no change for it.
        app = self.launch([b"zelvan_probe other1", b"zelvan_probe other2",
                           "za\u200bb".encode(), "za\u200cb".encode(), b"zelvan_probe other3"])
        app.show()
        type_text("za")
        key("Up", "Up", "Escape")
        self.assertTrue(app.wait_hidden())
        app.show()
        key("Up", "Return")  # the rows are all the history's again: Up takes the newest
        self.assertTrue(app.wait_probe_lines(1), describe_desktop(app))
        self.assertEqual(app.probe_lines(), ["other3"])

    def test_a_row_of_40000_characters_runs_whole(self):
        app = self.launch([b"zelvan_probe " + b"y" * 40000])
        app.show()
        key("Up", "Return")
        self.assertTrue(app.wait_probe_lines(1), describe_desktop(app))
        self.assertEqual(app.probe_lines()[0], "y" * 40000)

    def test_keys_copy_full_rows_escape_empties_and_delete_asks(self):
        long_row = b"zelvan_probe " + b"x" * 70
        app = self.launch([b"zelvan_probe a", long_row, b"zelvan_probe c"])
        app.show()
        key("Up", "Up", "Return")  # the shortened middle row runs whole
        self.assertTrue(app.wait_probe_lines(1))
        self.assertEqual(app.probe_lines()[0], "x" * 70)

        app.show()
        type_text("junk")
        key("Escape")
        self.assertTrue(app.wait_hidden())
        app.show()
        key("Down", "Return")  # the box is empty again: Down takes the top row
        self.assertTrue(app.wait_probe_lines(2))
        self.assertEqual(app.probe_lines()[1], "a")

        main = app.show()
        before = app.history()
        key("Up", "ctrl+Delete")
        self.assertTrue(wait_until(lambda: len(windows_named("Zelvan")) == 2))
        key("Escape")  # No
        self.assertTrue(wait_until(lambda: windows_named("Zelvan") == [main]))
        # The launcher takes the keyboard back from the closed question.
        self.assertTrue(wait_until(lambda: focus() == main), describe_desktop(app))
        self.assertEqual(app.history(), before)
        key("ctrl+Delete")
        self.assertTrue(wait_until(lambda: len(windows_named("Zelvan")) == 2))
        key("Return")  # Yes is the default
        self.assertTrue(wait_until(lambda: app.history() == b"zelvan_probe c\r\n" + long_row +
                                   b"\r\n"), app.history())

    def test_show_argument_shows_the_running_copy_or_starts_one(self):
        app = self.launch([b"zelvan_probe shown"])
        self.assertTrue(wait_until(lambda: tray_icons()))
        asking = app.start("--show")
        self.assertEqual(asking.wait(timeout=10), 0)  # the running copy was asked, and it showed
        self.assertTrue(wait_until(app.visible))
        self.assertEqual(len(tray_icons()), 1)
        key("Up", "Return")
        self.assertTrue(app.wait_probe_lines(1))

        fresh = self.watch(LinuxLauncher(BUILD_DIR, [b"x"]))
        app.stop()
        started = fresh.start("--show")  # none runs: it starts and shows its window
        self.assertTrue(wait_until(fresh.visible, timeout=15))
        self.assertIsNone(started.poll())

    def test_a_show_without_a_start_up_id_takes_the_last_one_off_the_window(self):
        """A start-up id left on the window would tie a later show to a launch long ended."""
        def startup_id(window):
            return run("xprop", "-id", window, "_NET_STARTUP_ID")[1]
        app = self.watch(LinuxLauncher(BUILD_DIR, [b"x"]))
        app.start(environment={"DESKTOP_STARTUP_ID": None})
        self.assertTrue(wait_until(lambda: tray_icons()))
        asking = app.start("--show", environment={"DESKTOP_STARTUP_ID": "launch-1_TIME5"})
        self.assertEqual(asking.wait(timeout=10), 0)
        self.assertTrue(wait_until(app.visible))
        window = windows_named("Zelvan")[0]
        self.assertTrue(wait_until(lambda: "launch-1_TIME5" in startup_id(window)),
                        startup_id(window))
        key("Escape")
        self.assertTrue(app.wait_hidden())
        asking = app.start("--show", environment={"DESKTOP_STARTUP_ID": None})
        self.assertEqual(asking.wait(timeout=10), 0)
        self.assertTrue(wait_until(app.visible))
        self.assertTrue(wait_until(lambda: "not found" in startup_id(window)),
                        startup_id(window))

    def test_quit_argument_ends_the_running_copy_as_close_does(self):
        app = self.launch([b"zelvan_probe shown"])
        self.assertTrue(wait_until(lambda: tray_icons()))
        self.assertEqual(app.start("--show").wait(timeout=10), 0)
        self.assertTrue(wait_until(app.visible))
        asking = app.start("--quit")
        self.assertEqual(asking.wait(timeout=10), 0, app.output())
        self.assertTrue(wait_until(lambda: app.processes[0].poll() is not None, timeout=10),
                        describe_desktop(app))
        self.assertEqual(app.processes[0].returncode, 0)
        self.assertTrue(wait_until(lambda: not tray_icons()))
        self.assertFalse(windows_named("Zelvan"))
        # None runs: nothing to end, which it says, and it starts none.
        again = app.start("--quit")
        self.assertEqual(again.wait(timeout=10), 0)
        self.assertTrue(wait_until(lambda: "no copy of Zelvan runs" in app.output()),
                        app.output())
        self.assertFalse(tray_icons())

    def test_wayland_portal_shortcut_shows_the_window_and_enter_runs(self):
        app = self.watch(WaylandLauncher(BUILD_DIR, [b"zelvan_probe old"]))
        app.start()
        self.assertTrue(wait_until(lambda: len(app.portal_calls()) == 3), app.portal_calls())
        self.assertEqual(app.portal_calls(), [
            "Register app_id=zelvan",
            "CreateSession session_handle_token=zelvan",
            "BindShortcuts session=ours id=show preferred_trigger=ALT+space "
            "description=Show the Zelvan window"])
        self.assertTrue(wait_until(lambda: tray_icons()))
        self.assertFalse(x_key_taken(BUILD_DIR))  # on Wayland the X11 grab is not made
        window = app.show()  # the portal's Activated, with a token
        self.assertIsNotNone(window)
        # Activated follows the bind's answer on the same bus: a failure report would be up.
        self.assertEqual(windows_named("Zelvan"), [window], describe_desktop(app))
        type_text("zelvan_probe through the portal")
        key("Return")
        self.assertTrue(app.wait_probe_lines(1))
        self.assertEqual(app.probe_lines()[0], "through|the|portal")
        self.assertTrue(wait_until(lambda: app.history() ==
                                   b"zelvan_probe old\r\nzelvan_probe through the portal\r\n"),
                        app.history())

        # The desktop ends the session: the key is bound again, without a report, and shows.
        portal = ("org.freedesktop.portal.Desktop", "/org/freedesktop/portal/desktop")

        def binds():
            return sum(call.startswith("BindShortcuts") for call in app.portal_calls())
        app.bus_call(*portal, "org.zelvan.FakePortal.CloseSession")
        self.assertTrue(wait_until(lambda: binds() == 2), app.portal_calls())
        window = app.show()
        self.assertIsNotNone(window)
        self.assertEqual(windows_named("Zelvan"), [window], describe_desktop(app))
        # Ended again, and refused this time: one report, and no second round after it.
        key("Escape")
        self.assertTrue(app.wait_hidden())
        app.bus_call(*portal, "org.zelvan.FakePortal.Refuse", "string:answer-then-close")
        app.bus_call(*portal, "org.zelvan.FakePortal.CloseSession")
        self.assertTrue(wait_until(lambda: windows_named("Zelvan"), timeout=15),
                        describe_desktop(app))
        key("Return")  # the report that the key could not be had
        self.assertTrue(app.wait_hidden(), describe_desktop(app))
        asking = app.start("--show")
        self.assertEqual(asking.wait(timeout=10), 0)
        self.assertTrue(wait_until(app.visible))
        self.assertEqual(len(windows_named("Zelvan")), 1, describe_desktop(app))
        self.assertEqual(binds(), 3, app.portal_calls()[-8:])

    def test_wayland_portal_that_ends_every_session_is_reported_once(self):
        app = self.watch(WaylandLauncher(BUILD_DIR, [b"zelvan_probe shown"],
                                         ("--after-grant", "close")))
        app.start()
        self.assertTrue(wait_until(lambda: windows_named("Zelvan"), timeout=15),
                        describe_desktop(app))
        key("Return")  # the report that the key could not be had
        self.assertTrue(app.wait_hidden(), describe_desktop(app))
        self.assertIsNone(wait_until(lambda: windows_named("Zelvan"), timeout=2),
                          "a second report")
        binds = sum(call.startswith("BindShortcuts") for call in app.portal_calls())
        self.assertLessEqual(binds, 4, app.portal_calls())
        self.assertIsNone(app.processes[0].poll())
        asking = app.start("--show")
        self.assertEqual(asking.wait(timeout=10), 0)
        self.assertTrue(wait_until(app.visible))
        key("Up", "Return")
        self.assertTrue(app.wait_probe_lines(1))
        self.assertEqual(sum(call.startswith("BindShortcuts") for call in app.portal_calls()),
                         binds)

    def test_wayland_without_the_portal_reports_the_key_and_show_argument_still_works(self):
        # No portal; one that refuses; one that answers as Debian 12's KDE portal does.
        for portal_arguments in (None, ("--refuse",), ("--bind-nothing", "--without-registry")):
            with self.subTest(portal=portal_arguments):
                app = self.watch(WaylandLauncher(BUILD_DIR, [b"zelvan_probe shown"],
                                                 portal_arguments))
                app.start()
                self.assertTrue(wait_until(lambda: windows_named("Zelvan"), timeout=15))
                key("Return")  # the report that the key could not be had
                self.assertTrue(app.wait_hidden())
                self.assertIsNone(app.processes[0].poll())
                asking = app.start("--show")  # what the README says to bind instead
                self.assertEqual(asking.wait(timeout=10), 0)
                self.assertTrue(wait_until(app.visible))
                key("Up", "Return")
                self.assertTrue(app.wait_probe_lines(1))
                app.stop()

    def test_path_text_lists_folders_files_and_a_separator_that_runs_nothing(self):
        app = self.launch([])
        listing = os.path.join(app.folder, "listing")
        os.makedirs(os.path.join(listing, "zelvan_sub"))
        os.symlink(os.path.join(app.bin, "zelvan_probe"), os.path.join(listing, "zelvan_run"))
        window = app.show()
        type_text(listing + "/ZELVAN_")
        self.assertTrue(wait_rows(window, 2, self.shot(app)), "the folder rows never came")
        key("Down", "Down", "Return")  # the folder row, then the file row
        self.assertTrue(app.wait_probe_lines(1))
        self.assertTrue(app.wait_hidden())
        window = app.show()
        before = app.history()
        type_text(listing + "/nothing")
        self.assertTrue(wait_rows(window, 1, self.shot(app)), "the separator row never came")
        key("Down")  # the separator row
        self.assertEqual(box_holds(SEPARATOR), (True, SEPARATOR))
        self.assertEqual(self.separator_row_end(app, window), [], "the separator row is elided")
        key("Return")
        # Read after the Enter: a run would have emptied the box and hidden the window.
        self.assertEqual(box_holds(SEPARATOR), (True, SEPARATOR))
        self.assertTrue(app.visible())
        key("Escape")
        self.assertTrue(app.wait_hidden())
        self.assertEqual(len(app.probe_lines()), 1)
        self.assertEqual(app.history(), before)

    def test_a_folder_of_100000_entries_lists_while_typing_goes_on(self):
        app = self.launch([])
        big = os.path.join(app.folder, "big")
        os.makedirs(os.path.join(big, "zelvan_sub"))
        for i in range(100_000):
            open(os.path.join(big, f"entry-{i:06d}"), "wb").close()
        os.symlink(os.path.join(app.bin, "zelvan_probe"), os.path.join(big, "zelvan_run"))
        window = app.show()
        # Each letter reads or filters the folder away from the window: none is lost, and the
        # rows join when the read ends.
        type_text(big + "/entry-00000")
        self.assertEqual(box_holds(big + "/entry-00000"), (True, big + "/entry-00000"))
        key("ctrl+a", "BackSpace")
        type_text(big + "/zelvan_")
        self.assertTrue(wait_rows(window, 2, self.shot(app)), "the folder rows never came")
        key("Down", "Down")  # the folder row, then the file row
        self.assertEqual(box_holds(big + "/zelvan_run"), (True, big + "/zelvan_run"))
        key("Return")
        self.assertTrue(app.wait_probe_lines(1))
        self.assertTrue(app.wait_hidden())
        # Hidden while the folder is read, and shown again: the window answers at once.
        window = app.show()
        type_text(big + "/e")
        key("Escape")
        self.assertTrue(app.wait_hidden())
        window = app.show()
        self.assertIsNotNone(window)
        type_text(big + "/zelvan_s")
        self.assertTrue(wait_rows(window, 1, self.shot(app)), "the folder rows never came")
        key("Down")
        self.assertEqual(box_holds(big + "/zelvan_sub"), (True, big + "/zelvan_sub"))

    def stalled_folder(self, app, entries, hold_lookups=False, hold_opens=False):
        """A folder beside the program's files that is read only when released; it is ended
        after the test, before the program."""
        why = stalled_folder.missing()
        if why:
            self.skipTest(why)
        folder = stalled_folder.StalledFolder(os.path.join(app.folder, "stalled"), entries,
                                              hold_lookups, hold_opens)
        self.addCleanup(folder.close)
        return folder

    def test_showing_again_while_a_folder_is_read_keeps_the_box_and_the_rows(self):
        app = self.watch(LinuxLauncher(BUILD_DIR, []))
        stalled = self.stalled_folder(app, [("zz_sub", True)])
        first, second = stalled.path + "/zz_a", stalled.path + "/zz_b"
        app.write_history([first.encode(), second.encode()])
        app.start()
        window = app.show()
        type_text(stalled.path + "/zz")
        self.assertTrue(stalled.wait_opened(1), describe_desktop(app))
        key("Up")  # the bottom row
        self.assertEqual(box_holds(second), (True, second))
        x, y, width, _ = geometry(window)
        xdotool("mousemove", str(x + width - scaled(4)), str(y + scaled(7)), "click", "1")
        self.assertTrue(app.wait_hidden())  # the "x"
        window = app.show()
        key("Up")  # the row above the chosen one: the list is the one left, with its selection
        self.assertEqual(box_holds(first), (True, first), describe_desktop(app))
        stalled.release()
        # The folder's row and the separator join above; the box keeps the chosen row.
        self.assertTrue(wait_rows(window, 4, self.shot(app)), "the folder rows never came")
        self.assertEqual(box_holds(first), (True, first))
        key("Up", "Up")
        self.assertEqual(box_holds(stalled.path + "/zz_sub"), (True, stalled.path + "/zz_sub"))

    def test_enter_on_a_stalled_path_leaves_the_window_free_and_is_given_up(self):
        app = self.launch([b"zelvan_probe other"])
        stalled = self.stalled_folder(app, [("zz_tool", False)], hold_lookups=True)
        tool = stalled.path + "/zz_tool"
        app.show()
        type_text(tool)
        key("Return")
        self.assertTrue(stalled.wait_looked_up(1), describe_desktop(app))  # the look waits
        # The window answers while the look at the file waits in the kernel (the deadline that
        # gives the launch up is the controller's tests'): it stays with the text in the box.
        self.assertEqual(box_holds(tool), (True, tool), describe_desktop(app))
        self.assertTrue(app.visible())
        # The box changes while the look still waits, so that the answer, let go only then,
        # finds other text whether or not the deadline has passed: it opens nothing.
        key("ctrl+a", "BackSpace")
        type_text("zelvan_probe late")
        self.assertEqual(box_holds("zelvan_probe late"), (True, "zelvan_probe late"))
        stalled.release()
        key("Return")
        self.assertTrue(app.wait_probe_lines(1), describe_desktop(app))
        self.assertTrue(app.wait_hidden())
        self.assertEqual(app.probe_lines(), ["late"])

    def assert_window_answers(self, app):
        """The window takes Escape and comes back on Alt+Space: its thread waits on no disk."""
        key("Escape")
        self.assertTrue(app.wait_hidden(), describe_desktop(app))
        self.assertIsNotNone(app.show(), describe_desktop(app))

    def start_with_stalled_path_folder(self, **stall):
        """The program with a stalled folder first on its PATH."""
        app = self.watch(LinuxLauncher(BUILD_DIR, [b"zelvan_probe other"]))
        stalled = self.stalled_folder(app, **stall)
        # A bus address of its own: D-Bus would look for dbus-launch on PATH to start one.
        app.start(environment={"PATH": f"{stalled.path}:{app.bin}:"
                                       f"{os.environ.get('PATH', '/usr/bin:/bin')}",
                               "DBUS_SESSION_BUS_ADDRESS": f"unix:path={app.folder}/no-bus"})
        return app, stalled

    def test_enter_on_a_file_address_on_a_stalled_mount_leaves_the_window_free(self):
        app = self.launch([b"zelvan_probe other"])
        stalled = self.stalled_folder(app, [("report", False)], hold_lookups=True)
        app.show()
        type_text("file://" + stalled.path + "/report")
        key("Return")
        self.assertTrue(stalled.wait_looked_up(1), describe_desktop(app))  # the look waits
        self.assert_window_answers(app)

    def test_enter_on_a_program_or_a_document_on_a_mount_that_reads_no_more_leaves_the_window_free(
            self):
        app, stalled = self.start_with_stalled_path_folder(
            entries=[("zz_stalled_tool", False, True), ("zz_notes", False)], hold_opens=True)
        app.show()
        type_text("zz_stalled_tool")  # found on PATH; its start waits for the file to open
        key("Return")
        self.assertTrue(stalled.wait_files_opened(1), describe_desktop(app))
        self.assert_window_answers(app)
        type_text(stalled.path + "/zz_notes")  # no extension: its type is read from the file
        key("Return")
        self.assertTrue(stalled.wait_files_opened(2), describe_desktop(app))
        self.assert_window_answers(app)

    def test_launches_hung_on_a_stalled_path_folder_hold_back_no_other_disk(self):
        app, stalled = self.start_with_stalled_path_folder(entries=[], hold_lookups=True)
        app.show()
        for i in range(5):  # each name is looked for in the stalled folder first, and waits
            key("ctrl+a", "BackSpace")
            type_text(f"zz_tool{i}")
            key("Return")
        self.assertTrue(stalled.wait_looked_up(4), describe_desktop(app))
        key("ctrl+a", "BackSpace")
        type_text(os.path.join(app.bin, "zelvan_probe") + " full")
        key("Return")
        self.assertTrue(app.wait_probe_lines(1), describe_desktop(app))
        self.assertEqual(app.probe_lines(), ["full"])

    def test_folder_reads_hung_through_a_link_hold_back_no_other_disk(self):
        app = self.launch([b"zelvan_probe other"])
        if os.stat(app.folder).st_dev != os.stat("/usr").st_dev:
            self.skipTest("the test's folder lies on another disk than /usr")
        stalled = self.stalled_folder(app, [(f"zz_{i}", True) for i in range(3)])
        link = os.path.join(app.folder, "via")  # on the disk of /usr, into the stalled mount
        os.symlink(stalled.path, link)
        window = app.show()
        for i in range(3):
            key("ctrl+a", "BackSpace")
            type_text(f"{link}/zz_{i}/")
        self.assertTrue(stalled.wait_opened(4), describe_desktop(app))
        key("ctrl+a", "BackSpace")
        type_text("/usr/")
        self.assertTrue(wait_rows(window, 1, self.shot(app)), "/usr/ was never listed")

    def test_a_history_on_a_stalled_mount_leaves_the_window_free_and_is_reported_once(self):
        app = self.watch(LinuxLauncher(BUILD_DIR))
        stalled = self.stalled_folder(app, [("zelvan", True)], hold_lookups=True)
        app.start(environment={"XDG_DATA_HOME": stalled.path})
        self.assertTrue(stalled.wait_looked_up(1), describe_desktop(app))  # the read waits
        self.assertIsNotNone(app.show(), describe_desktop(app))
        type_text("zelvan_probe one")
        key("Return")
        self.assertTrue(app.wait_probe_lines(1), describe_desktop(app))
        self.assertTrue(app.wait_hidden(), describe_desktop(app))
        # The record waits for the disk too: it is reported, and once only.
        self.assertTrue(wait_until(lambda: windows_named("Zelvan"), timeout=10),
                        describe_desktop(app))
        key("Return")
        self.assertTrue(app.wait_hidden(), describe_desktop(app))
        self.assertIsNotNone(app.show(), describe_desktop(app))
        type_text("zelvan_probe two")
        key("Return")
        self.assertTrue(app.wait_probe_lines(2), describe_desktop(app))
        self.assertTrue(app.wait_hidden(), describe_desktop(app))
        self.assertFalse(wait_until(lambda: windows_named("Zelvan"), timeout=4),
                         "a second report")
        self.assertIsNotNone(app.show(), describe_desktop(app))
        self.assertEqual(app.probe_lines(), ["one", "two"])
        # The programs started get the user's data folder, which the window's libraries did not.
        with open(os.path.join(app.folder, "probe-report.start")) as f:
            self.assertIn("XDG_DATA_HOME=" + stalled.path, f.read().splitlines())

    def test_a_record_that_fails_is_written_with_the_next_one(self):
        app = self.launch([b"old"])
        os.chmod(app.history_path, stat.S_IRUSR)  # read-only: the next write fails
        app.show()
        type_text("zelvan_probe run")
        key("Return")
        self.assertTrue(app.wait_probe_lines(1))
        self.assertTrue(wait_until(lambda: windows_named("Zelvan"), timeout=10))  # the report
        key("Return")
        self.assertTrue(wait_until(lambda: not windows_named("Zelvan")))
        os.chmod(app.history_path, stat.S_IRUSR | stat.S_IWUSR)
        app.show()
        type_text("zelvan_probe next")
        key("Return")
        self.assertTrue(app.wait_probe_lines(2))
        expected = b"old\r\nzelvan_probe run\r\nzelvan_probe next\r\n"
        self.assertTrue(wait_until(lambda: app.history() == expected), app.history())

    def test_rows_of_a_folder_join_only_the_text_they_were_read_for(self):
        app = self.launch([b"zelvan_probe other"])
        stalled = self.stalled_folder(app, [("zz_file", False), ("zz_sub", True)])
        app.show()
        type_text(stalled.path + "/zz")  # matches no history entry: no rows while it is read
        self.assertTrue(stalled.wait_opened(1), describe_desktop(app))
        key("Up")  # on no rows: the box empties
        self.assertEqual(box_holds(""), (True, ""))
        stalled.release()
        self.assertTrue(stalled.wait_all_closed(), describe_desktop(app))
        key("Escape")
        self.assertTrue(app.wait_hidden())
        app.show()
        key("Up")  # still no rows, neither the folder's nor those of a rebuild
        self.assertEqual(box_holds(""), (True, ""), describe_desktop(app))

    def test_ctrl_delete_answered_no_changes_neither_the_box_nor_the_list(self):
        app = self.launch([b"zelvan_probe a", b"zelvan_probe b"])
        main = app.show()
        x, y, _, _ = geometry(main)
        xdotool("mousemove", str(x + scaled(60)), str(y + scaled(16) + scaled(9)), "click", "1")
        before = app.history()
        key("ctrl+Delete")  # the clicked row's text is selected whole in the box
        self.assertTrue(wait_until(lambda: len(windows_named("Zelvan")) == 2))
        key("Escape")  # No
        self.assertTrue(wait_until(lambda: windows_named("Zelvan") == [main]))
        self.assertTrue(wait_until(lambda: focus() == main), describe_desktop(app))
        self.assertEqual(box_holds("zelvan_probe a"), (True, "zelvan_probe a"))
        self.assertEqual(app.history(), before)
        key("Down", "Return")  # from the row still selected, not from a rebuilt list
        self.assertTrue(app.wait_probe_lines(1), describe_desktop(app))
        self.assertEqual(app.probe_lines(), ["b"])

    @staticmethod
    def shot(app):
        return os.path.join(app.folder, "rows.png")

    def separator_row_end(self, app, window):
        """What is wrong at the right end of the separator, the first row: the last character
        cell before the list's border must hold a dash (white across the row's middle), not an
        ellipsis (dots at the foot of the row)."""
        shot = os.path.join(app.folder, "separator.png")
        x, y, width, _ = geometry(window)
        middle = y + scaled(16) + scaled(9)
        right = x + width - scaled(8)

        def dash_at_end():
            screenshot(shot)
            image = Image(shot)
            return any(image.pixel(right - i, middle + dy) == (255, 255, 255)
                       for i in range(scaled(9)) for dy in range(-3, 4))
        return [] if wait_until(dash_at_end) else [f"no dash at the row's end, see {shot}"]

    def test_show_started_twice_at_once_leaves_one_copy_that_shows(self):
        for _ in range(2):
            with self.subTest():
                app = self.watch(LinuxLauncher(BUILD_DIR, [b"zelvan_probe once"]))
                copies = [app.start("--show"), app.start("--show")]
                self.assertTrue(wait_until(lambda: [p.poll() for p in copies].count(None) == 1,
                                           timeout=20), describe_desktop(app))
                self.assertEqual([p.returncode for p in copies if p.returncode is not None], [0])
                self.assertTrue(wait_until(app.visible, timeout=15), describe_desktop(app))
                self.assertTrue(wait_until(lambda: len(tray_icons()) == 1), describe_desktop(app))
                key("Up", "Return")
                self.assertTrue(app.wait_probe_lines(1), describe_desktop(app))
                self.assertEqual([p.poll() for p in copies].count(None), 1)
                app.stop()

    def test_second_copy_reports_the_hot_key_and_runs_on_with_its_icon(self):
        first = self.launch([b"zelvan_probe first"])
        first.show()
        key("Escape")
        first.wait_hidden()
        icons = wait_until(lambda: len(tray_icons()) == 1 and tray_icons())
        self.assertTrue(icons)
        second = first.start()
        self.assertTrue(wait_until(lambda: windows_named("Zelvan"), timeout=15))
        key("Return")
        self.assertTrue(wait_until(lambda: not windows_named("Zelvan")))
        self.assertTrue(wait_until(lambda: len(tray_icons()) == 2))
        self.assertIsNone(second.poll())
        first.show()
        key("Up", "Return")
        self.assertTrue(first.wait_probe_lines(1))

    def test_tray_double_click_menu_and_close(self):
        app = self.launch([])
        icon = wait_until(lambda: tray_icons())
        self.assertTrue(icon)
        x, y, w, h = geometry(icon[0])
        centre = (str(x + w // 2), str(y + h // 2))

        def menu(*keys):
            xdotool("mousemove", *centre, "click", "3")
            self.assertTrue(wait_until(popup_menus), describe_desktop(app))
            key(*keys)
            self.assertTrue(wait_until(lambda: not popup_menus()), describe_desktop(app))

        xdotool("mousemove", *centre, "click", "--repeat", "2", "--delay", "80", "1")
        self.assertTrue(wait_until(app.visible))
        menu("Down", "Down", "Return")  # Hide
        self.assertTrue(app.wait_hidden())
        menu("Down", "Return")  # Show
        self.assertTrue(wait_until(app.visible))
        window = windows_named("Zelvan")[0]
        wx, wy, ww, _ = geometry(window)
        xdotool("mousemove", str(wx + ww - scaled(4)), str(wy + scaled(7)), "click", "1")
        self.assertTrue(app.wait_hidden())  # the "x" hides; the program runs on
        self.assertIsNone(app.processes[0].poll())
        menu("Up", "Return")  # Close
        self.assertIsNotNone(wait_until(lambda: app.processes[0].poll() is not None))
        self.assertTrue(wait_until(lambda: not tray_icons()))

    def test_closing_the_window_ends_the_program_as_close_does(self):
        app = self.launch([b"a"])
        self.assertTrue(wait_until(lambda: tray_icons()))
        close_window(BUILD_DIR, app.show())
        self.assertIsNotNone(wait_until(lambda: app.processes[0].poll() is not None),
                             describe_desktop(app))
        self.assertEqual(app.processes[0].returncode, 0)
        self.assertTrue(wait_until(lambda: not tray_icons()))

    def test_error_report_closed_while_hidden_does_not_end_the_program(self):
        app = self.launch([b"old"])
        os.chmod(app.history_path, stat.S_IRUSR)  # read-only: the next write fails
        app.show()
        type_text("zelvan_probe run")
        key("Return")
        self.assertTrue(app.wait_probe_lines(1))
        self.assertTrue(wait_until(lambda: windows_named("Zelvan"), timeout=10))  # the report
        key("Return")
        self.assertTrue(wait_until(lambda: not windows_named("Zelvan")))
        # The hot key is answered after the report closed: the program did not end with it.
        self.assertIsNotNone(app.show(), describe_desktop(app))
        self.assertIsNone(app.processes[0].poll(), "closing the report ended the program")
        self.assertEqual(app.history(), b"old\r\n")

    def test_drag_moves_by_the_pointer_travel_and_a_press_on_the_list_does_not(self):
        app = self.launch([b"a"])
        window = app.show()
        x, y = drag_from_strip(window)
        self.assertTrue(wait_until(lambda: geometry(window)[:2] == (x + 100, y + 50)),
                        geometry(window))
        x, y = x + 100, y + 50
        xdotool("mousemove", str(x + scaled(200)), str(y + scaled(100)), "mousedown", "1")
        xdotool("mousemove", str(x + scaled(260)), str(y + scaled(140)))
        xdotool("mouseup", "1")
        # A second drag from the strip is the sync point: the window ends where that drag
        # alone takes it, so the press on the list moved nothing.
        self.assertEqual(drag_from_strip(window), (x, y))
        self.assertTrue(wait_until(lambda: geometry(window)[:2] == (x + 100, y + 50)),
                        geometry(window))

    def test_a_press_on_the_border_of_the_list_or_the_box_does_not_drag(self):
        app = self.launch([b"a"])
        window = app.show()
        # To the screen's top left first, so that the drags below keep it on the screen.
        x, y, _, _ = geometry(window)
        xdotool("mousemove", str(x + scaled(100)), str(y + scaled(6)), "mousedown", "1")
        xdotool("mousemove", str(scaled(100) + 20), str(scaled(6) + 20))
        xdotool("mouseup", "1")
        self.assertTrue(wait_until(lambda: geometry(window)[:2] == (20, 20)), geometry(window))
        x, y = 20, 20
        list_left, list_top = scaled(5), scaled(16)
        list_right = list_left + scaled(481) - 1
        list_bottom = list_top + scaled(190) - 1
        box_left, box_top = scaled(5), scaled(210)
        box_right = box_left + scaled(480) - 1
        box_bottom = box_top + scaled(23) - 1
        for at in ((list_left, list_top + scaled(90)), (list_right, list_top + scaled(90)),
                   (scaled(200), list_top), (scaled(200), list_bottom),
                   (box_left, box_top + scaled(10)), (box_right, box_top + scaled(10)),
                   (scaled(200), box_top), (scaled(200), box_bottom)):
            xdotool("mousemove", str(x + at[0]), str(y + at[1]), "mousedown", "1")
            xdotool("mousemove", str(x + at[0] + scaled(60)), str(y + at[1] + scaled(40)))
            xdotool("mouseup", "1")
            # A drag from the strip is the sync point: the window ends where that drag alone
            # takes it, so the press on the border moved nothing.
            self.assertEqual(drag_from_strip(window), (x, y), f"pressed at {at}")
            self.assertTrue(wait_until(lambda: geometry(window)[:2] == (x + 100, y + 50)),
                            geometry(window))
            x, y = x + 100, y + 50

    def test_at_scale_two_no_pixel_of_a_border_drags(self):
        app = self.watch(LinuxLauncher(BUILD_DIR, [b"a"]))
        app.start(environment={"QT_SCALE_FACTOR": "2"})
        window = app.show()
        self.assertIsNotNone(window, describe_desktop(app))

        def device_outline(left, top, width, height):
            """A design rectangle in device pixels: Qt's 96 dots per inch, twice over."""
            left, top, width, height = (int(v * 96 / 120 + 0.5) for v in (left, top, width, height))
            return 2 * left, 2 * top, 2 * (left + width) - 1, 2 * (top + height) - 1
        x, y, _, _ = geometry(window)
        for outline in (device_outline(5, 16, 481, 190), device_outline(5, 210, 480, 23)):
            left, top, right, bottom = outline
            middle_x, middle_y = (left + right) // 2, (top + bottom) // 2
            # Both device pixels of each two-pixel line.
            for at in ((left, middle_y), (left + 1, middle_y), (right - 1, middle_y),
                       (right, middle_y), (middle_x, top), (middle_x, top + 1),
                       (middle_x, bottom - 1), (middle_x, bottom)):
                xdotool("mousemove", str(x + at[0]), str(y + at[1]), "mousedown", "1")
                xdotool("mousemove", str(x + at[0] + 60), str(y + at[1] + 40))
                xdotool("mouseup", "1")
                # A drag from the strip is the sync point: the window ends where that drag alone
                # takes it, so the press on the border moved nothing.
                self.assertEqual(drag_from_strip(window), (x, y), f"pressed at {at}")
                self.assertTrue(wait_until(lambda: geometry(window)[:2] == (x + 100, y + 50)),
                                geometry(window))
                x, y = x + 100, y + 50
                if x > 600 or y > 400:  # back towards the top left, to stay on the screen
                    xdotool("mousemove", str(x + 160), str(y + 10), "mousedown", "1")
                    xdotool("mousemove", str(160 + 20), str(10 + 20))
                    xdotool("mouseup", "1")
                    self.assertTrue(wait_until(lambda: geometry(window)[:2] == (20, 20)),
                                    geometry(window))
                    x, y = 20, 20

    def test_a_drag_cut_short_by_hiding_leaves_no_grab_point_behind(self):
        app = self.launch([b"a"])
        window = app.show()
        x, y, _, _ = geometry(window)
        grab = (x + scaled(300), y + scaled(6))  # another point than the next drag's
        xdotool("mousemove", str(grab[0]), str(grab[1]), "mousedown", "1")
        xdotool("mousemove", str(grab[0] + 200), str(grab[1] + 100))
        self.assertTrue(wait_until(lambda: geometry(window)[:2] == (x + 200, y + 100)),
                        geometry(window))
        key("Escape")  # hides the window while the button is held
        self.assertTrue(app.wait_hidden())
        xdotool("mouseup", "1")
        park_pointer()
        self.assertEqual(app.show(), window)
        # The next drag grabs the window where the pointer is now; it moves by the travel alone.
        self.assertEqual(drag_from_strip(window), (x + 200, y + 100))
        self.assertTrue(wait_until(lambda: geometry(window)[:2] == (x + 300, y + 150)),
                        geometry(window))

    def use_a_desktop_without_tray_that_holds_the_key(self):
        """Moves the test to the display without a tray host, where another client holds
        Alt+Space, as on a desktop whose window manager keeps the key and shows no tray."""
        display = os.environ.get("ZELVAN_BARE_DISPLAY")
        self.assertTrue(display, "ZELVAN_BARE_DISPLAY names no display: start scripts/lib/desktop-rig")
        saved = os.environ["DISPLAY"]
        os.environ["DISPLAY"] = display
        self.addCleanup(os.environ.__setitem__, "DISPLAY", saved)
        self.hold_the_key()
        self.assertIsNone(tray_host(), "a tray host runs")
        park_pointer()

    def hold_the_key(self):
        """Has another client hold Alt+Space on the test's display until the test ends."""
        holder = subprocess.Popen([os.path.join(BUILD_DIR, "tests/app/linux/zelvan_x_hold_key")],
                                  stdin=subprocess.DEVNULL, stdout=subprocess.PIPE)
        self.addCleanup(holder.stdout.close)
        self.addCleanup(holder.wait, 10)
        self.addCleanup(holder.terminate)
        self.assertEqual(holder.stdout.readline(), b"held\n")

    def wait_report(self, app):
        """Waits for the report that Alt+Space could not be had; returns its window."""
        report = wait_until(lambda: windows_named("Zelvan"), timeout=15)
        self.assertTrue(report, describe_desktop(app))
        self.assertEqual(len(report), 1, describe_desktop(app))
        self.assertNotEqual(geometry(report[0])[2:], (scaled(491), scaled(241)))
        return report[0]

    def wait_launcher(self, app, other_than=None):
        """Waits until the launcher window alone is up with the keyboard; returns it."""
        def launcher():
            shown = windows_named("Zelvan")
            return (shown[0] if len(shown) == 1 and shown[0] != other_than and
                    focus() == shown[0] and
                    geometry(shown[0])[2:] == (scaled(491), scaled(241)) else None)
        window = wait_until(launcher, timeout=15)
        self.assertIsNotNone(window, describe_desktop(app))
        return window

    def test_the_hot_key_report_says_in_russian_then_in_english_how_to_bring_zelvan_up(self):
        self.hold_the_key()
        bus = AccessibilityBus()
        self.addCleanup(bus.stop)
        app = self.watch(LinuxLauncher(BUILD_DIR, []))
        app.start(environment=bus.environment())
        self.wait_report(app)
        russian = "Не удалось зарегистрировать горячие кнопки: альт+пробел"

        def text():  # what a screen reader reads of the box
            heard = bus.tree("Zelvan", labels=True)
            return next((label for label in (heard or {}).get("labels", [])
                         if label.startswith(russian)), None)
        said = wait_until(text, timeout=20)
        self.assertTrue(said, bus.tree("Zelvan", labels=True))
        lines = said.split("\n")
        self.assertEqual(lines[:2], [russian, ""], said)
        english = "\n".join(lines[2:])
        for phrase in ("Alt+Space is taken", "tray icon", "zelvan --show",
                       "GNOME: Settings → Keyboard → Custom Shortcuts",
                       "KDE: System Settings → Shortcuts",
                       "sway or i3: bindsym $mod+z exec zelvan --show"):
            self.assertIn(phrase, english)
        key("Return")
        self.assertTrue(wait_until(lambda: not windows_named("Zelvan")))
        self.assertIsNone(app.processes[0].poll())

    def test_the_menu_entry_shows_the_running_copy_and_the_autostart_entry_starts_hidden(self):
        def exec_arguments(name):  # the entry's command, as the desktop runs it
            entry = os.path.join(os.path.dirname(os.path.abspath(__file__)), "../../app/linux",
                                 name)
            with open(entry) as f:
                line = next(line for line in f if line.startswith("Exec="))
            words = shlex.split(line[len("Exec="):])
            self.assertEqual(words[0], "zelvan")
            return words[1:]

        app = self.watch(LinuxLauncher(BUILD_DIR, [b"zelvan_probe first"]))
        app.start(*exec_arguments("zelvan-autostart.desktop"))  # the session's start
        self.assertTrue(wait_until(lambda: len(tray_icons()) == 1), describe_desktop(app))
        self.assertTrue(wait_until(lambda: x_key_taken(BUILD_DIR)), describe_desktop(app))
        self.assertFalse(windows_named("Zelvan"), "the session's start showed the window")
        menu = app.start(*exec_arguments("zelvan.desktop"))  # chosen from the menu
        self.assertEqual(menu.wait(timeout=10), 0, describe_desktop(app))
        self.assertTrue(wait_until(app.visible), describe_desktop(app))
        self.assertEqual(len(tray_icons()), 1)  # no second copy with a second icon
        key("Up", "Return")
        self.assertTrue(app.wait_probe_lines(1), describe_desktop(app))
        self.assertEqual(app.probe_lines(), ["first"])

    def test_show_argument_started_while_the_key_is_taken_tells_standard_error_and_no_box(self):
        self.hold_the_key()
        app = self.watch(LinuxLauncher(BUILD_DIR, [b"zelvan_probe first"]))
        started = app.start("--show")  # the user's own key, no copy running
        self.wait_launcher(app)
        self.assertTrue(wait_until(lambda: "Custom Shortcuts" in app.output()), app.output())
        self.assertIn("Alt+Space is not available", app.output())
        self.assertIsNone(started.poll())
        key("Up", "Return")  # the window had the keyboard, no box in front of it
        self.assertTrue(app.wait_probe_lines(1), describe_desktop(app))
        self.assertEqual(app.probe_lines(), ["first"])
        self.assertFalse(windows_named("Zelvan"), "a box came after all")

    def test_a_show_request_while_the_start_up_message_is_up_waits_until_it_is_closed(self):
        self.hold_the_key()
        app = self.launch([b"zelvan_probe first", b"zelvan_probe second"])
        report = self.wait_report(app)
        asking = app.start("--show")
        self.assertEqual(asking.wait(timeout=10), 0)  # the running copy has read the request
        self.assertIsNone(wait_until(lambda: windows_named("Zelvan") != [report], timeout=2),
                          "the launcher came up while the message was up")
        self.assertEqual(focus(), report)
        key("Return")  # closes the message
        window = self.wait_launcher(app, other_than=report)
        check_window_pixels(self, os.path.join(app.folder, "shown.png"), window)  # with its rows
        key("Up", "Return")
        self.assertTrue(app.wait_probe_lines(1), describe_desktop(app))
        self.assertEqual(app.probe_lines(), ["second"])

    def test_the_hot_key_while_a_start_up_report_is_up_waits_until_it_is_closed(self):
        app = self.watch(LinuxLauncher(BUILD_DIR))
        os.makedirs(os.path.dirname(app.history_path))
        os.symlink("/proc/self/mem", app.history_path)  # a history that cannot be read
        app.start()
        report = wait_until(lambda: windows_named("Zelvan"), timeout=15)
        self.assertTrue(report, describe_desktop(app))
        report = report[0]
        app.hotkey()
        self.assertIsNone(wait_until(lambda: windows_named("Zelvan") != [report], timeout=2),
                          "the launcher came up while the report was up")
        key("Return")  # closes the report; the hot key pressed meanwhile now shows the launcher
        self.wait_launcher(app, other_than=report)

    def start_shown_without_tray_or_key(self, history):
        """Starts a copy there: the report that the key cannot be had comes first, as always;
        once it is closed the launcher shows, centred; returns the copy and its window."""
        app = self.launch(history)
        report = wait_until(lambda: windows_named("Zelvan"), timeout=15)
        self.assertTrue(report, describe_desktop(app))
        self.assertNotEqual(geometry(report[0])[2:], (scaled(491), scaled(241)))
        key("Return")

        def launcher():
            shown = windows_named("Zelvan")
            return shown[0] if shown != report and len(shown) == 1 and focus() == shown[0] else None
        window = wait_until(launcher, timeout=15)
        self.assertIsNotNone(window, describe_desktop(app))
        x, y, width, height = geometry(window)
        self.assertEqual((width, height), (scaled(491), scaled(241)))
        self.assertEqual((x, y), ((1280 - width) // 2, (800 - height) // 2))
        return app, window

    def test_without_tray_or_hot_key_the_window_shows_at_start_and_a_second_start_shows_it(self):
        self.use_a_desktop_without_tray_that_holds_the_key()
        app, window = self.start_shown_without_tray_or_key([b"zelvan_probe first"])
        # The way in is told once, after the report.
        self.assertIn("bind a key of your choice to the\ncommand `zelvan --show`", app.output())
        self.assertEqual(app.output().count("Custom Shortcuts"), 1, app.output())
        key("Escape")
        self.assertTrue(app.wait_hidden())
        again = app.start()  # what a user does who cannot find the window
        self.assertEqual(again.wait(timeout=15), 0, describe_desktop(app))
        self.assertTrue(wait_until(lambda: windows_named("Zelvan") == [window] and
                                   focus() == window), describe_desktop(app))
        self.assertIsNone(app.processes[0].poll())
        self.assertEqual(app.output().count("Custom Shortcuts"), 1, app.output())
        key("Up", "Return")  # the running copy's own list and history
        self.assertTrue(app.wait_probe_lines(1), describe_desktop(app))
        self.assertEqual(app.probe_lines(), ["first"])

    def test_a_tray_host_that_comes_later_gets_the_icon(self):
        self.use_a_desktop_without_tray_that_holds_the_key()
        app, _ = self.start_shown_without_tray_or_key([])
        tray = subprocess.Popen(["trayer", "--edge", "bottom", "--align", "right", "--widthtype",
                                 "request", "--height", "24"],
                                stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL)
        self.addCleanup(tray.wait, 10)
        self.addCleanup(tray.terminate)
        self.assertTrue(wait_until(lambda: len(tray_icons()) == 1, timeout=15),
                        describe_desktop(app))
        self.assertIsNone(app.processes[0].poll())

    def test_a_tray_host_that_comes_a_moment_after_the_start_is_waited_for(self):
        self.use_a_desktop_without_tray_that_holds_the_key()
        app = self.watch(LinuxLauncher(BUILD_DIR, [b"zelvan_probe first"]))
        app.start()
        # The copy runs (it listens for `zelvan --show`) and has found no tray; the panel comes
        # a moment later, as a session may start it: this delay is the scenario's, not a wait.
        socket = os.path.join(app.folder, "run", "zelvan.socket")
        self.assertTrue(wait_until(lambda: os.path.exists(socket), timeout=15),
                        describe_desktop(app))
        time.sleep(1.5)
        tray = subprocess.Popen(["trayer", "--edge", "bottom", "--align", "right", "--widthtype",
                                 "request", "--height", "24"],
                                stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL)
        self.addCleanup(tray.wait, 10)
        self.addCleanup(tray.terminate)
        self.assertTrue(wait_until(lambda: len(tray_icons()) == 1, timeout=15),
                        describe_desktop(app))
        # The box names the tray icon, and once it is closed the window stays hidden: the
        # start took the way of a desktop with a tray.
        self.wait_report(app)
        key("Return")
        self.assertTrue(wait_until(lambda: not windows_named("Zelvan")), describe_desktop(app))
        self.assertIsNone(wait_until(lambda: windows_named("Zelvan"), timeout=2),
                          "the window showed as on a desktop without a tray")
        self.assertNotIn("zelvan --quit", app.output())
        self.assertIsNone(app.processes[0].poll())

    def test_screen_readers_hear_whole_rows_the_separator_the_selection_and_the_box(self):
        bus = AccessibilityBus()
        self.addCleanup(bus.stop)
        long_row = "zelvan_probe " + "x" * 70  # shown shortened in the list
        app = self.watch(LinuxLauncher(BUILD_DIR, [b"zelvan_probe a", long_row.encode()]))
        app.start(environment=bus.environment())
        app.show()
        key("Up")  # the last row: selected, and copied whole into the box
        expected = {"items": [{"name": "zelvan_probe a", "selected": False},
                              {"name": long_row, "selected": True}],
                    "texts": [long_row]}
        heard = None

        def hears(wanted):
            nonlocal heard
            heard = bus.tree("Zelvan")
            return heard == wanted
        self.assertTrue(wait_until(lambda: hears(expected), timeout=20), heard)
        key("Escape")  # empties the box
        self.assertTrue(app.wait_hidden())
        window = app.show()
        type_text(app.folder + "/nothing")
        # The folder's rows come after its read: Down before them would select nothing.
        self.assertTrue(wait_rows(window, 1, self.shot(app)), "the separator row never came")
        key("Down")  # a folder with no such entry: the separator alone
        expected = {"items": [{"name": "separator", "selected": True}], "texts": [SEPARATOR]}
        self.assertTrue(wait_until(lambda: hears(expected), timeout=20), heard)

    def test_orca_reads_the_box_typing_whole_rows_the_question_and_the_report(self):
        bus = AccessibilityBus()
        self.addCleanup(bus.stop)
        orca_folder = tempfile.mkdtemp(prefix="zelvan-orca-")
        self.addCleanup(shutil.rmtree, orca_folder, ignore_errors=True)
        reader = ScreenReader(bus, orca_folder)
        self.addCleanup(reader.stop)
        self.assertTrue(reader.wait_ready(), reader.tail())
        long_row = "zelvan_probe " + "x" * 70  # shown shortened in the list
        rows = ["zelvan_probe a", "zelvan_probe b", long_row]
        env = dict(os.environ, **bus.environment())

        def after(action, condition, timeout=30.0):
            """Does the action, then gives what Orca said of it once the condition holds."""
            mark = reader.mark()
            action()
            return reader.wait_said(mark, condition, timeout=timeout)

        # What Orca says of any Qt program: a plain line edit named "Command" under a list.
        plain_path = os.path.join(BUILD_DIR, "tests/app/linux/zelvan_plain_line_edit")
        mark = reader.mark()
        plain = subprocess.Popen([plain_path, "Plain", *rows], env=env,
                                 stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                 stderr=subprocess.DEVNULL)
        self.addCleanup(plain.wait, timeout=10)
        self.addCleanup(plain.kill)
        plain_focus = reader.wait_said(mark, lambda said: any(s.startswith("Command ")
                                                                for s in said))
        self.assertTrue(any(s.startswith("Command ") for s in plain_focus), reader.tail())
        self.assertIn("Plain.", plain_focus)  # any window is named as it comes up
        plain_letter = after(lambda: type_text("q"), lambda said: said)
        plain.kill()
        self.assertTrue(wait_until(lambda: not windows_named("Plain")))

        # The launcher, shown by the hot key: Orca is in the window named Zelvan, on the box.
        app = self.watch(LinuxLauncher(BUILD_DIR, [row.encode() for row in rows]))
        app.start(environment=bus.environment())
        mark = reader.mark()
        window = app.show()
        self.assertIsNotNone(window, describe_desktop(app))
        shown = reader.wait_said(mark, lambda said: any(s.startswith("Command ") for s in said))
        self.assertIn("Zelvan", reader.windows_since(mark), reader.tail())
        self.assertIn("Zelvan.", shown, reader.tail())
        self.assertTrue(any(s.startswith("Command ") for s in shown), shown)

        # A typed letter is echoed as in the plain line edit; the box's text goes with it.
        self.assertEqual(after(lambda: type_text("q"), lambda said: said), plain_letter)
        after(lambda: key("BackSpace"), lambda said: len(said) >= 2)

        # Up and Down: the row now in the box, whole, also where the caret does not move.
        for press, row in (("Up", long_row), ("Up", "zelvan_probe b"), ("Up", "zelvan_probe a"),
                           ("Down", "zelvan_probe b"), ("Down", long_row)):
            said = after(lambda: key(press), lambda said: row in said)
            self.assertIn(row, said, f"{press} onto {row!r}")
            self.assertFalse([s for s in said if "......" in s], said)

        # In the list, the row under the focus is heard whole too, not as the list shows it.
        said = after(lambda: key("Tab"),
                     lambda said: any(s.startswith("Suggestions") for s in said))
        self.assertIn("Suggestions.", said)
        said = after(lambda: key("Up"), lambda said: any("zelvan_probe b" in s for s in said))
        self.assertTrue(any("zelvan_probe b" in s for s in said), said)
        said = after(lambda: key("Down"), lambda said: any(long_row in s for s in said))
        self.assertTrue(any(long_row in s for s in said), said)
        self.assertFalse([s for s in said if "......" in s], said)
        # Back in the box, its text is selected: Orca reads it whole, up to the last letter.
        said = after(lambda: key("shift+Tab"), lambda said: any(s.endswith(" selected.")
                                                                 for s in said))
        self.assertTrue(any(s.startswith(long_row + " ") for s in said), said)

        # Ctrl+Delete: the question with its buttons; No brings Orca back to the window.
        question = after(lambda: key("ctrl+Delete"),
                         lambda said: any(s.endswith("push button.") for s in said))
        self.assertIn("Do you really want to delete current command from history?", question)
        self.assertIn("Yes push button.", question)
        mark_back = reader.mark()
        back = after(lambda: key("Escape"), lambda said: any(s.startswith("Command ")
                                                             for s in said))
        self.assertIn("Zelvan.", back)
        back = reader.wait_said(mark_back, lambda said: any(s.endswith(" selected.")
                                                            for s in said))
        self.assertTrue(any(s.startswith(long_row + " ") for s in back), back)

        # Hidden by Escape and shown again at once, the window is named and the box read again.
        key("Escape")
        self.assertTrue(app.wait_hidden())
        mark = reader.mark()
        window = app.show()
        again = reader.wait_said(mark, lambda said: any(s.startswith("Command ") for s in said))
        self.assertIn("Zelvan.", again, reader.tail())
        self.assertTrue(any(s.startswith("Command ") for s in again), again)

        # Enter on a program: the window goes and nothing more is said than the key.
        mark = reader.mark()
        type_text("zelvan_probe run")
        reader.wait_said(mark, lambda said: said.count("n") >= 2)
        mark = reader.mark()
        key("Return")
        self.assertTrue(app.wait_probe_lines(1))
        self.assertTrue(app.wait_hidden())
        # Orca reads events in order: once it has read the window's going and the box emptied
        # behind it, it has said all it had to say of the run.
        for event in ("window:deactivate", "object:text-changed:delete"):
            self.assertTrue(reader.wait_line(mark, f"^^^^^ PROCESS OBJECT EVENT {event}"),
                            reader.tail())
        self.assertEqual(reader.said_since(mark), ["return"])
        # Shown again by the hot key, the window is named and the box read as at the first show.
        mark = reader.mark()
        app.show()
        again = reader.wait_said(mark, lambda said: any(s.startswith("Command ") for s in said))
        self.assertIn("Zelvan.", again, reader.tail())
        self.assertTrue(any(s.startswith("Command ") for s in again), again)

        # The error report: its text, and its button.
        os.chmod(app.history_path, stat.S_IRUSR)  # read-only: the next write fails
        type_text("zelvan_probe fail")
        report = after(lambda: key("Return"),
                       lambda said: any(s.endswith("push button.") for s in said))
        self.assertIn(f'Cannot create file "{app.history_path}". Permission denied.', report)
        self.assertIn("OK push button.", report)
        key("Return")

    def test_at_each_scale_lines_are_whole_pixels_the_x_whole_and_the_newest_row_at_the_bottom(self):
        history = [b"entry %02d" % i for i in range(40)]  # more rows than the list shows
        for scale in (1, 1.5, 2):
            app = self.watch(LinuxLauncher(BUILD_DIR, history))
            app.start(environment={"QT_SCALE_FACTOR": str(scale)})
            window = app.show()
            self.assertIsNotNone(window, describe_desktop(app))
            shot = os.path.join(os.environ.get("ZELVAN_SHOTS", app.folder),
                                f"zelvan-linux-scale-{scale}.png")
            faults = ["no screenshot taken"]

            def painted():
                nonlocal faults
                screenshot(shot)
                faults = scaled_window_faults(Image(shot), geometry(window), scale)
                return not faults
            wait_until(painted, timeout=10, step=0.2)
            self.assertEqual(faults, [], f"at scale {scale}, screenshot {shot}")
            app.stop()


if __name__ == "__main__":
    unittest.main()
