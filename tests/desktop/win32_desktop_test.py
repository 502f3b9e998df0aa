"""The real zelvan.exe under Wine, driven with real key presses and mouse actions. Every step
waits for the state it needs, with a deadline, never for a fixed time; a check that something
did not happen comes after a later step that did."""

import os
import shutil
import subprocess
import tempfile
import time
import unittest

from desktop import (DesktopCase, Image, check_window_pixels, drag_from_strip,
                     geometry, key, run, scaled, screenshot, type_text, wait_rows, wait_until,
                     windows_named, xdotool)
from both_programs import BothPrograms
from wine_desktop import WineLauncher, wait_desktop_closed

BUILD_DIR = os.environ.get("ZELVAN_BUILD_DIR", "build/windows")
SEPARATOR = "-" * 156  # the row under a path's listing
# Names no single code page holds.
FILE_NAMES = ["Отчёт.txt", "łódź.txt", "Ωmega.txt",
              "報告.txt"]
FOLDER_NAME = "Папка"
LONG_ROW = b"zelvan_probe " + b"x" * 70  # shown shortened, by the width of a character


def at_dpi(length, dpi):
    """A length of the window's design (120 dots per inch) at `dpi` dots per inch."""
    return int(length * dpi / 120 + 0.5)


def designed_layout(dpi):
    """What the window tool reports of the window's layout at `dpi`, its place left out."""
    def rect(left, top, width, height):
        return " ".join(str(at_dpi(v, dpi)) for v in (left, top, width, height))
    return [f"size: {at_dpi(491, dpi)} {at_dpi(241, dpi)}",
            "child: LISTBOX " + rect(5, 16, 481, 190),
            f"rowheight: {at_dpi(17, dpi)}",
            "child: EDIT " + rect(5, 210, 480, 23)]


def window_image(shot, window):
    """The pixels of the window alone, row by row."""
    x, y, width, height = geometry(window)
    screenshot(shot)
    image = Image(shot)
    return [image.rgb[3 * ((y + row) * image.width + x):3 * ((y + row) * image.width + x + width)]
            for row in range(height)]


class Win32DesktopTest(BothPrograms, DesktopCase):
    launcher_type = WineLauncher

    def launch(self, history=None):
        launcher = self.watch(self.launcher_type(BUILD_DIR, history))
        launcher.start()
        return launcher

    def tool(self, app, *arguments):
        """Runs the window tool on the launcher's window: its exit status and output lines."""
        code, out = run("wine", os.path.join(app.folder, "zelvan_window_tool.exe"), *arguments)
        return code, out.splitlines()

    def layout(self, app):
        """The window's size, the list's and the box's places and the row height; the window's
        place on the screen apart."""
        _, lines = self.tool(app, "layout")
        window = [line for line in lines if line.startswith("window: ")]
        if not window:
            return None, lines
        x, y, width, height = window[0].split()[1:]
        return (int(x), int(y)), [f"size: {width} {height}"] + [
            line for line in lines if not line.startswith("window: ")]

    def set_dpi(self, dpi):
        """The scale programs started from now on see, as Windows' display settings set it; back
        to 96 after the test."""
        if not hasattr(self, "dpi_reset"):
            self.dpi_reset = True
            self.addCleanup(self.set_dpi, 96)
        wait_desktop_closed()
        run("wine", "reg", "add", r"HKCU\Control Panel\Desktop", "/v", "LogPixels", "/t",
            "REG_DWORD", "/d", str(dpi), "/f", check=True)
        wait_desktop_closed()  # the desktop "reg" may have brought up goes, not the next program's

    def fresh_start_at(self, dpi, shot):
        """The layout and the pixels of the window shown once after a start at `dpi`."""
        self.set_dpi(dpi)
        app = self.launch([b"zelvan_probe a", LONG_ROW])
        try:
            window = app.show()
            self.assertIsNotNone(window, app.describe())
            place, layout = self.layout(app)
            self.assertEqual(layout, designed_layout(dpi), f"at {dpi} dots per inch")
            self.assertEqual(geometry(window), place + (at_dpi(491, dpi), at_dpi(241, dpi)))
            return layout, window_image(shot, window)
        finally:
            app.stop()

    def shots(self):
        """A folder for screenshots that outlive one copy of the program."""
        folder = tempfile.mkdtemp(prefix="zelvan-shots-")
        self.addCleanup(shutil.rmtree, folder, True)
        return folder

    def test_each_scale_lays_the_window_out_in_proportion(self):
        shots = self.shots()
        for dpi in (96, 120, 144, 192):
            with self.subTest(dpi=dpi):
                self.fresh_start_at(dpi, os.path.join(shots, f"dpi-{dpi}.png"))

    def change_dpi(self, app, old, new, layout, pixels, shot):
        """Sends the shown window a change of scale from `old` to `new`; the window must then
        show `layout` and `pixels`, those of a start at `new`."""
        window = app.show()
        self.assertIsNotNone(window, "the window did not come up\n" + app.describe())
        x, y, _, _ = geometry(window)
        # As when the window moves onto a monitor of another scale.
        code, lines = self.tool(app, "dpi", str(old), str(new), "7", "5")
        self.assertEqual(code, 0, lines)
        moved = (x + 7, y + 5, at_dpi(491, new), at_dpi(241, new))
        self.assertTrue(wait_until(lambda: geometry(window) == moved),
                        f"{geometry(window)}\n" + app.describe())
        self.assertEqual(self.layout(app), ((x + 7, y + 5), layout))
        # Fonts, character width and rows as drawn: the caret blinks, so both states.
        self.assertTrue(wait_until(lambda: window_image(shot, window) == pixels),
                        f"the window differs from a start at {new}: {shot}")

    def test_a_dpi_change_lays_the_window_out_as_a_fresh_start_at_that_scale(self):
        shots = self.shots()
        for old, new in ((96, 144), (192, 120)):
            with self.subTest(old=old, new=new):
                shot = os.path.join(shots, f"dpi-{old}-{new}.png")
                layout, pixels = self.fresh_start_at(new, shot)
                self.set_dpi(old)
                app = self.launch([b"zelvan_probe a", LONG_ROW])
                try:
                    self.change_dpi(app, old, new, layout, pixels, shot)
                finally:
                    app.stop()  # before the next start, also after a failure

    def test_minimised_window_comes_back_by_hot_key_show_argument_and_tray_show(self):
        app = self.launch([b"zelvan_probe back"])
        app.show()
        icon = app.tray_icon()

        def state():
            return self.tool(app, "state")[1]

        def minimise():
            code, lines = self.tool(app, "minimise")
            self.assertEqual(code, 0, lines)
            self.assertEqual(state()[:2], ["visible: yes", "iconic: yes"])

        def restored(what):
            expected = ["visible: yes", "iconic: no", "foreground: yes"]
            self.assertTrue(wait_until(lambda: state() == expected), f"{what}: {state()}")
            app.wait_keys()

        minimise()
        app.hotkey()
        restored("hot key")
        minimise()
        self.assertEqual(app.start("--show").wait(timeout=20), 0)
        restored("--show")
        minimise()
        app.choose(app.open_menu(icon), "Show")
        restored("Show")
        key("Up", "Return")
        self.assertTrue(app.wait_probe_lines(1), app.describe())

    def test_show_argument_messages_no_other_programs_window(self):
        app = self.watch(WineLauncher(BUILD_DIR, [b"zelvan_probe shown"]))
        wait_desktop_closed()
        # A program whose window has the class the first versions of Zelvan had, and one whose
        # window has Zelvan's class but that is not Zelvan.
        logs = []
        for name in ("TfrmMain", "Zelvan.Launcher"):
            log, ready = (os.path.join(app.folder, f"{name}.{end}") for end in ("log", "ready"))
            logs.append(log)
            app.processes.append(subprocess.Popen(
                ["wine", os.path.join(app.folder, "zelvan_window_tool.exe"), "foreign", name,
                 log, ready], cwd=app.folder, stdin=subprocess.DEVNULL,
                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
            self.assertTrue(wait_until(lambda: os.path.exists(ready), timeout=30),
                            app.describe())
        # No Zelvan runs: the asking copy starts and shows its own window.
        app.start("--show")
        app.wait_keys()
        # Started and shown, it has made no file beside itself: nothing has been written yet.
        self.assertFalse(os.path.exists(os.path.join(app.folder, "history.lock")))
        key("Escape")
        self.assertTrue(app.wait_hidden(), app.describe())
        # Zelvan runs: it is the one asked, past the stranger with its class.
        asking = app.start("--show")
        self.assertEqual(asking.wait(timeout=20), 0)
        app.wait_keys()
        key("Up", "Return")
        self.assertTrue(app.wait_probe_lines(1), app.describe())
        for log in logs:
            self.assertFalse(os.path.exists(log), f"{log} got a message")

    def test_hot_key_shows_centred_and_enter_runs_and_records(self):
        app = self.launch([b"calc", b"zelvan_probe old"])
        started = time.monotonic()
        window = app.show()
        print(f"start to window up on Alt+Space: {time.monotonic() - started:.2f} s")
        self.assertIsNotNone(window)
        x, y, width, height = geometry(window)
        self.assertEqual((width, height), (scaled(491), scaled(241)))
        self.assertEqual((x, y), ((1280 - width) // 2, (800 - height) // 2))

        type_text("zelvan_probe one two")
        key("Return")
        self.assertTrue(app.wait_probe_lines(1), app.describe())
        self.assertEqual(app.probe_lines()[0].split(None, 1)[1].strip(), "one two")
        self.assertTrue(app.wait_hidden(), app.describe())
        # The command is recorded after the window hides.
        expected = b"calc\r\nzelvan_probe old\r\nzelvan_probe one two\r\n"
        self.assertTrue(wait_until(lambda: app.history() == expected), app.describe())

    def test_up_down_enter_and_escape(self):
        app = self.launch([b"zelvan_probe a", b"zelvan_probe b", b"zelvan_probe c"])
        app.show()
        key("Up", "Up", "Return")  # the middle row
        self.assertTrue(app.wait_probe_lines(1), app.describe())
        self.assertTrue(app.wait_hidden(), app.describe())
        expected = b"zelvan_probe a\r\nzelvan_probe c\r\nzelvan_probe b\r\n"
        self.assertTrue(wait_until(lambda: app.history() == expected), app.describe())

        app.show()
        key("Down", "Return")  # the top row
        self.assertTrue(app.wait_probe_lines(2), app.describe())
        self.assertTrue(app.probe_lines()[1].endswith(" a"), app.describe())

        app.show()
        type_text("junk")
        key("Escape")
        self.assertTrue(app.wait_hidden(), app.describe())
        app.show()
        type_text("zelvan_probe d")
        key("Return")  # the box was emptied by Escape
        self.assertTrue(app.wait_probe_lines(3), app.describe())
        self.assertTrue(app.probe_lines()[2].endswith(" d"), app.describe())

    def test_show_argument_shows_the_running_copy(self):
        app = self.launch([b"zelvan_probe shown"])
        app.show()  # the first show in a run centres the window; then hide it again
        key("Escape")
        self.assertTrue(app.wait_hidden(), app.describe())
        asking = app.start("--show")
        self.assertEqual(asking.wait(timeout=20), 0)
        app.wait_keys()
        key("Up", "Return")
        self.assertTrue(app.wait_probe_lines(1), app.describe())

    def test_list_rows_read_whole_through_the_list_box_messages(self):
        long_row = "zelvan_probe " + "x" * 70  # shown shortened in the list
        # A row an older version wrote in the system's code page, read back as Unicode.
        app = self.launch([b"zelvan_probe caf\xe9", long_row.encode()])
        app.show()
        expected = ["strings: yes", "row: zelvan_probe café", "row: " + long_row]
        self.assertTrue(wait_until(lambda: app.list_as_read() == expected, timeout=20),
                        app.list_as_read())
        type_text("Z:" + app.folder.replace("/", "\\") + "\\nothing")  # the separator alone
        expected = ["strings: yes", "row: separator"]
        self.assertTrue(wait_until(lambda: app.list_as_read() == expected, timeout=20),
                        app.list_as_read())

    def test_screen_readers_name_the_list_and_the_box_by_hidden_labels(self):
        app = self.launch([b"zelvan_probe a"])
        window = app.show()
        expected = ["list: Suggestions", "box: Command"]
        self.assertTrue(wait_until(lambda: app.names_as_read() == expected, timeout=20),
                        app.names_as_read())
        # The labels are heard, never seen: the window looks as it did.
        self.assertIsNotNone(window)
        check_window_pixels(self, os.path.join(app.folder, "named.png"), window)

    def test_names_in_several_scripts_list_open_run_and_delete(self):
        # The program itself in a folder that no code page names: its history beside it loads.
        app = self.watch(WineLauncher(BUILD_DIR, [b"zelvan_probe old"],
                                      subfolder="Zelvan Ωмега 報 🎉"))
        app.start()
        listing = os.path.join(app.root, "listing")
        os.makedirs(os.path.join(listing, FOLDER_NAME))
        for name in FILE_NAMES:
            with open(os.path.join(listing, name), "w", encoding="utf-8") as f:
                f.write(name)
        windows_listing = "Z:" + listing.replace("/", "\\")
        paths = [windows_listing + "\\" + name for name in [FOLDER_NAME] + FILE_NAMES]

        app.show()
        type_text(windows_listing + "\\")
        listed = lambda: (app.list_as_read() or [])[1:]  # noqa: E731
        self.assertTrue(wait_until(lambda: "row: separator" in listed(), timeout=20),
                        listed())
        rows = listed()
        self.assertEqual(rows[0], "row: " + paths[0])  # the folder first, then the files
        self.assertEqual(sorted(rows[1:5]), sorted("row: " + path for path in paths[1:]))
        self.assertEqual(rows[5], "row: separator")
        key("Escape")
        self.assertTrue(app.wait_hidden(), app.describe())

        # Each opens: a document in its program, the folder in a folder window, each captioned
        # with its name. Only what the shell took is recorded.
        opened = []
        for row in range(1, 6):
            with self.subTest(row=row):
                app.show()
                type_text(windows_listing + "\\")
                self.assertTrue(wait_until(lambda: "row: separator" in listed(), timeout=20))
                key(*["Down"] * row)
                chosen = wait_until(lambda: app.keyboard()["text"] in paths
                                    and app.keyboard()["text"])
                self.assertTrue(chosen, app.describe())
                key("Return")
                self.assertTrue(app.wait_hidden(), app.describe())
                opened.append(chosen)
                name = chosen.rsplit("\\", 1)[1]
                self.assertTrue(wait_until(lambda: app.close_windows_named(name), timeout=30),
                                f"no window for {name}\n" + app.describe())
        self.assertEqual(sorted(opened), sorted(paths))
        recorded = b"zelvan_probe old\r\n" + b"".join(
            path.encode() + b"\r\n" for path in opened)
        self.assertTrue(wait_until(lambda: app.history() == recorded), app.describe())

        # Typed in several scripts: the box holds the text, the program gets it whole.
        typed = "zelvan_probe Отчёт łódź Ωmega 報告"
        app.show()
        # X's keyboard map lacks these letters: they come as a keyboard of their language
        # sends them (xdotool maps a spare key to each for a moment, and Wine loses some).
        app.type_unicode(typed)
        self.assertTrue(app.wait_box(typed), app.describe())
        key("Return")
        self.assertTrue(app.wait_probe_lines(1), app.describe())
        self.assertTrue(app.probe_lines()[0].endswith(typed.split(" ", 1)[1]), app.probe_lines())
        recorded += typed.encode() + b"\r\n"
        self.assertTrue(wait_until(lambda: app.history() == recorded), app.describe())

        # Found by its capitals, and deleted.
        main = app.show()
        app.type_unicode("ZELVAN_PROBE ОТЧ")
        key("Up")
        self.assertTrue(app.wait_box(typed), app.describe())
        key("ctrl+Delete")
        app.wait_keys(exclude=[main])  # the question
        key("Return")
        recorded = recorded[:-len(typed.encode() + b"\r\n")]
        self.assertTrue(wait_until(lambda: app.history() == recorded), app.describe())

    def test_history_in_code_page_1251_loads_and_is_written_back_as_utf8(self):
        entries = ["zelvan_probe Отчёт", "Папка",
                   "zelvan_probe ёлка"]
        old = b"".join(entry.encode("cp1251") + b"\r\n" for entry in entries)
        russian = {"LANG": "ru_RU.UTF-8", "LC_ALL": "ru_RU.UTF-8",
                   "LOCPATH": os.path.join(os.environ.get("ZELVAN_RIG", ""), "locale")}
        app = self.watch(WineLauncher(BUILD_DIR, None, environment=russian))
        with open(app.history_path, "wb") as f:
            f.write(old)
        app.start()
        app.show()
        expected = ["strings: yes"] + ["row: " + entry for entry in entries]
        self.assertTrue(wait_until(lambda: app.list_as_read() == expected, timeout=20),
                        app.list_as_read())
        self.assertEqual(app.history(), old)  # read, not yet written
        key("Up", "Return")
        self.assertTrue(app.wait_probe_lines(1), app.describe())
        self.assertTrue(app.probe_lines()[0].endswith(" " + entries[2].split(" ")[1]),
                        app.probe_lines())
        written = b"".join(entry.encode() + b"\r\n" for entry in entries)
        self.assertTrue(wait_until(lambda: app.history() == written), app.describe())

    def history_loads_shows_runs_and_is_written_as_utf8(self, data, entries, ran):
        """Starts a copy on a history file of `data`: its rows read as `entries`, the file stays
        as it is until Up and Enter run the last one (the probe gets `ran`), and the history is
        then every entry in UTF-8 without a mark."""
        app = self.watch(WineLauncher(BUILD_DIR))
        with open(app.history_path, "wb") as f:
            f.write(data)
        app.start()
        app.show()
        expected = ["strings: yes"] + ["row: " + entry for entry in entries]
        self.assertTrue(wait_until(lambda: app.list_as_read() == expected, timeout=20),
                        app.list_as_read())
        self.assertEqual(app.history(), data)  # read, not yet written
        key("Up", "Return")
        self.assertTrue(app.wait_probe_lines(1), app.describe())
        self.assertTrue(app.probe_lines()[0].endswith(" " + ran), app.probe_lines())
        written = "".join(entry + "\r\n" for entry in entries).encode()
        self.assertTrue(wait_until(lambda: app.history() == written), app.describe())
        app.stop()

    def test_history_lines_of_both_kinds_each_load_as_themselves(self):
        # A line an older version added in the code page (1252 here) among UTF-8 lines.
        data = ("C:\\Names\\Отчёт.txt\r\n".encode() + b"zelvan_probe caf\xe9\r\n"
                + "🎉 party\r\nzelvan_probe łódź\r\n".encode())
        self.history_loads_shows_runs_and_is_written_as_utf8(
            data, ["C:\\Names\\Отчёт.txt", "zelvan_probe café", "🎉 party",
                   "zelvan_probe łódź"], "łódź")

    def test_history_files_windows_writes_load_as_their_text(self):
        entries = ["Отчёт.txt", "🎉 party", "zelvan_probe Ωmega"]
        text = "".join(entry + "\r\n" for entry in entries)
        for name, data in [("UTF-16 LE", b"\xff\xfe" + text.encode("utf-16-le")),
                           ("UTF-16 BE", b"\xfe\xff" + text.encode("utf-16-be")),
                           ("UTF-8 with its mark", b"\xef\xbb\xbf" + text.encode())]:
            with self.subTest(name):
                self.history_loads_shows_runs_and_is_written_as_utf8(data, entries, "Ωmega")
        # A NUL costs no line after it: it shows as U+FFFD.
        self.history_loads_shows_runs_and_is_written_as_utf8(
            b"bad\x00line\r\n" + text.encode(), ["bad\ufffdline"] + entries, "Ωmega")

    def test_unreadable_history_is_reported_and_the_program_runs_on(self):
        app = self.watch(WineLauncher(BUILD_DIR, [b"zelvan_probe kept"]))
        app.hold_history()
        app.start()
        app.wait_keys()  # the report
        key("Return")
        self.assertTrue(wait_until(lambda: not windows_named("Zelvan")), app.describe())
        self.assertEqual(app.release(), 0)
        app.show()  # the hot key works; the list is empty: Up copies nothing, Enter runs nothing
        key("Up", "Return")
        type_text("zelvan_probe new")
        # Typed after them, it lands in the box: still shown, and left empty by Up.
        self.assertTrue(app.wait_box("zelvan_probe new"), app.describe())
        # Recording reads the file again first and keeps what it holds.
        key("Return")
        self.assertTrue(wait_until(lambda: any(line.endswith(" new")
                                               for line in app.probe_lines())), app.describe())
        self.assertEqual(len(app.probe_lines()), 1, app.describe())
        self.assertTrue(wait_until(
            lambda: app.history() == b"zelvan_probe kept\r\nzelvan_probe new\r\n"),
            app.describe())

    def test_lock_file_held_elsewhere_is_waited_for_named_and_none_is_left(self):
        app = self.watch(WineLauncher(BUILD_DIR, [b"zelvan_probe old"]))
        lock_path = os.path.join(app.folder, "history.lock")
        open(lock_path, "wb").close()
        app.hold_history("history.lock")  # another program has it open without sharing
        app.start()
        main = app.show()
        type_text("zelvan_probe one")
        started = time.monotonic()
        key("Return")
        self.assertTrue(app.wait_probe_lines(1), app.describe())
        app.wait_keys(exclude=[main])  # the report
        waited = time.monotonic() - started
        boxes = app.message_boxes()
        self.assertEqual(len(boxes), 1, app.describe())
        self.assertIn("history.lock", boxes[0])
        # The lock is waited for a second, as the README says, before the report.
        self.assertGreaterEqual(waited, 0.9, boxes)
        key("Return")
        self.assertTrue(wait_until(lambda: not windows_named("Zelvan")), app.describe())
        self.assertEqual(app.history(), b"zelvan_probe old\r\n")
        self.assertEqual(app.release(), 0)

        # Free again, the lock file is taken, and removed with the lock.
        app.show()
        type_text("zelvan_probe two")
        key("Return")
        self.assertTrue(app.wait_probe_lines(2), app.describe())
        self.assertTrue(wait_until(
            lambda: app.history() == b"zelvan_probe old\r\nzelvan_probe two\r\n"),
            app.describe())
        self.assertTrue(wait_until(lambda: not os.path.exists(lock_path)),
                        os.listdir(app.folder))

    def test_ctrl_delete_asks_and_removes_only_on_yes(self):
        app = self.launch([b"one", b"two", b"three"])
        main = app.show()
        key("Up", "ctrl+Delete")
        app.wait_keys(exclude=[main])  # the question
        key("n")
        self.assertTrue(wait_until(lambda: windows_named("Zelvan") == [main]), app.describe())
        app.wait_keys()
        self.assertEqual(app.history(), b"one\r\ntwo\r\nthree\r\n", app.describe())

        # A removal on No would have moved the selection: this one would then take "two".
        key("ctrl+Delete")
        app.wait_keys(exclude=[main])
        key("Return")  # Yes is the default button
        self.assertTrue(wait_until(lambda: app.history() == b"one\r\ntwo\r\n"), app.describe())

    def test_ctrl_delete_answered_no_leaves_a_clicked_row_in_the_box(self):
        app = self.launch([b"one", b"two"])
        main = app.show()
        x, y, _, _ = geometry(main)
        xdotool("mousemove", str(x + scaled(60)), str(y + scaled(16) + scaled(9)), "click", "1")
        self.assertTrue(app.wait_box("one"), app.describe())  # selected whole in the box
        key("ctrl+Delete")
        app.wait_keys(exclude=[main])  # the question
        key("n")
        self.assertTrue(wait_until(lambda: windows_named("Zelvan") == [main]), app.describe())
        app.wait_keys()
        self.assertTrue(app.wait_box("one"), app.describe())
        self.assertEqual(app.history(), b"one\r\ntwo\r\n")

    def test_drive_path_lists_files_and_the_separator_runs_nothing(self):
        app = self.launch([])
        listing = os.path.join(app.folder, "listing")
        os.makedirs(os.path.join(listing, "zelvan_sub"))
        probe = os.path.join(app.folder, "zelvan_probe.exe")
        shutil.copy(probe, listing)
        # A program named like the separator row, where the launcher finds programs: a run of
        # that row would start it.
        shutil.copy(probe, os.path.join(app.folder, SEPARATOR + ".exe"))
        windows_listing = "Z:" + listing.replace("/", "\\")
        window = app.show()
        shot = os.path.join(app.folder, "rows.png")
        type_text(windows_listing + "\\ZELVAN_")
        self.assertTrue(wait_rows(window, 2, shot), app.describe())
        key("Down", "Down", "Return")  # the folder row comes first, then the file row
        self.assertTrue(app.wait_probe_lines(1), app.describe())
        self.assertIn("listing\\zelvan_probe.exe", app.probe_lines()[0])
        self.assertTrue(app.wait_hidden(), app.describe())
        recorded = (windows_listing + "\\zelvan_probe.exe\r\n").encode()
        self.assertTrue(wait_until(lambda: app.history() == recorded), app.describe())

        # The separator below the row of the program the text names, and as the only row.
        for typed, downs, rows in (("\\zelvan_probe.exe", 2, 3), ("\\nothing", 1, 1)):
            with self.subTest(typed=typed):
                window = app.show()
                type_text(windows_listing + typed)
                self.assertTrue(wait_rows(window, rows, shot), app.describe())
                key(*["Down"] * downs)
                self.assertTrue(app.wait_box(SEPARATOR), app.describe())
                key("Return")
                # A key after Enter lands in the box, still shown and not emptied by a run.
                type_text("x")
                self.assertTrue(app.wait_box(SEPARATOR + "x"), app.describe())
                key("Escape")
                self.assertTrue(app.wait_hidden(), app.describe())
                self.assertEqual(len(app.probe_lines()), 1, app.describe())
                self.assertEqual(app.history(), recorded, app.describe())

    def test_second_copy_reports_the_hot_key_and_runs_on(self):
        first = self.launch([b"zelvan_probe first"])
        first.show()
        key("Escape")
        self.assertTrue(first.wait_hidden(), first.describe())
        second = first.start()
        first.wait_keys()  # the report that Alt+Space is taken
        key("Return")  # dismisses it
        self.assertTrue(wait_until(lambda: not windows_named("Zelvan")), first.describe())
        window = first.show()  # the hot key still reaches the first copy
        self.assertIsNotNone(window)
        key("Up", "Return")
        self.assertTrue(first.wait_probe_lines(1), first.describe())
        # The second copy runs on: its icon, next to the first one, opens its own menu.
        menu = first.open_menu(first.tray_icon(1), second)
        self.assertIsNone(second.poll(), "the second copy ended")
        first.choose(menu, "Close", second)
        self.assertEqual(second.wait(timeout=20), 0, first.describe())

    def test_tray_menu_show_hide_close(self):
        app = self.launch([])
        app.show()
        key("Escape")
        self.assertTrue(app.wait_hidden(), app.describe())
        icon = app.tray_icon()

        # A menu opens only after the program acted on the choice made in the one before.
        app.choose(app.open_menu(icon), "elsewhere")  # closes the menu, chooses nothing
        menu = app.open_menu(icon)
        self.assertFalse(app.visible(), app.describe())
        app.choose(menu, "Show")
        app.wait_keys()  # shown with the keyboard
        app.choose(app.open_menu(icon), "Show")  # already shown: stays shown
        menu = app.open_menu(icon)
        self.assertTrue(app.visible(), app.describe())
        app.choose(menu, "Hide")
        self.assertTrue(app.wait_hidden(), app.describe())
        app.click_tray(icon, ["--repeat", "2", "1"], app.visible, "window")  # a double click
        app.wait_keys()  # acts as Show
        app.choose(app.open_menu(icon), "Close")
        self.assertIsNotNone(wait_until(lambda: app.processes[0].poll() is not None),
                             app.describe())

    def test_quit_argument_ends_the_running_copy_as_close_does(self):
        app = self.launch([])
        app.show()
        self.assertEqual(app.start("--quit").wait(timeout=30), 0)
        self.assertIsNotNone(wait_until(lambda: app.processes[0].poll() is not None),
                             app.describe())
        self.assertEqual(app.processes[0].returncode, 0)
        # None runs: it ends at once, starting none.
        self.assertEqual(app.start("--quit").wait(timeout=30), 0)
        self.assertFalse(app.visible(), app.describe())

    def test_a_dismissed_tray_menu_leaves_the_hidden_launcher_hidden_without_the_keys(self):
        app = self.launch([])
        icon = app.tray_icon()
        app.choose(app.open_menu(icon), "elsewhere")
        type_text("typed after the menu")
        self.assertFalse(app.visible(), app.describe())
        app.show()
        # The keys typed after the menu were sent before the hot key: none reached the box.
        self.assertTrue(app.wait_box(""), app.describe())

    def test_programs_start_in_the_profile_folder(self):
        app = self.launch([])  # started from its own folder
        _, profile = run("wine", "cmd", "/c", "echo %USERPROFILE%")
        app.show()
        type_text("zelvan_probe x")
        key("Return")
        self.assertTrue(app.wait_probe_lines(1), app.describe())
        with open(app.probe_log + ".cwd", errors="replace") as f:
            self.assertEqual(f.read().strip().lower(), profile.strip().lower())

    def test_x_hides_and_keeps_the_text(self):
        app = self.launch([])
        window = app.show()
        type_text("zelvan_probe kept")
        x, y, width, _ = geometry(window)
        xdotool("mousemove", str(x + width - scaled(6)), str(y + scaled(7)), "click", "1")
        self.assertTrue(app.wait_hidden(), app.describe())
        app.show()
        key("Return")
        self.assertTrue(app.wait_probe_lines(1), app.describe())
        self.assertTrue(app.probe_lines()[0].endswith(" kept"), app.describe())

    def test_drag_moves_the_window_and_ends_at_the_release(self):
        app = self.launch([b"a"])
        window = app.show()
        x, y = drag_from_strip(window)
        self.assertTrue(wait_until(lambda: geometry(window)[:2] == (x + 100, y + 50)),
                        app.describe())

        # A drag with the right button from the margin beside the list: the window follows
        # the pointer's travel.
        x, y = x + 100, y + 50
        press = (x + scaled(2), y + scaled(100))
        xdotool("mousemove", str(press[0]), str(press[1]), "mousedown", "3")
        for step in (1, 2):
            xdotool("mousemove", str(press[0] + 30 * step), str(press[1] + 20 * step))
        xdotool("mouseup", "3")
        moved = (x + 60, y + 40)
        self.assertTrue(wait_until(lambda: geometry(window)[:2] == moved), app.describe())

        # The release ended it: the pointer moves on alone. A left drag from the strip is the
        # sync point: the window ends where that drag alone takes it.
        xdotool("mousemove", str(press[0] + 200), str(press[1] + 150))
        xdotool("mousemove", str(press[0] + 50), str(press[1] + 300))
        self.assertEqual(drag_from_strip(window), moved, app.describe())
        final = (moved[0] + 100, moved[1] + 50)
        self.assertTrue(wait_until(lambda: geometry(window)[:2] == final), app.describe())

        key("Escape")
        self.assertTrue(app.wait_hidden(), app.describe())
        window = app.show()
        self.assertEqual(geometry(window)[:2], final)  # not centred again

    def test_format_and_control_characters_show_as_marks_in_rows_and_box(self):
        # Names that would read as others: "invoice<RLO>fdp.exe" shows as "invoiceexe.pdf".
        posing = "zelvan_probe invoice\u202efdp.exe"
        tab = "zelvan_probe tab\there"
        app = self.launch([posing.encode(), tab.encode()])
        app.show()
        expected = ["strings: yes", "row: zelvan_probe invoice\ufffdfdp.exe",
                    "row: zelvan_probe tab\u2409here"]
        self.assertTrue(wait_until(lambda: app.list_as_read() == expected, timeout=20),
                        app.list_as_read())
        key("Down")  # the top row into the box: shown with its mark, run as it is
        self.assertTrue(app.wait_box("zelvan_probe invoice\ufffdfdp.exe"), app.describe())
        key("Return")
        self.assertTrue(app.wait_probe_lines(1), app.describe())
        self.assertTrue(app.probe_lines()[0].endswith(" invoice\u202efdp.exe"), app.probe_lines())
        # Typed, a zero-width space shows as the mark too, and runs as typed.
        app.show()
        app.type_unicode("zelvan_probe a\u200bb")
        self.assertTrue(app.wait_box("zelvan_probe a\ufffdb"), app.describe())
        key("Return")
        self.assertTrue(app.wait_probe_lines(2), app.describe())
        self.assertTrue(app.probe_lines()[1].endswith(" a\u200bb"), app.probe_lines())

    def test_long_names_are_refused_before_the_shell_and_the_program_lives(self):
        app = self.launch([])
        # Addresses still go to the shell, which hands them to the browser: a script that notes
        # what it was given, so that nothing goes to the network.
        opened = os.path.join(app.folder, "browser.log")
        browser = os.path.join(app.folder, "browser.sh")
        with open(browser, "w") as f:
            f.write(f'#!/bin/sh\nprintf "%s\\n" "$1" >> "{opened}"\n')
        os.chmod(browser, 0o755)
        key_name = r"HKCU\Software\Wine\WineBrowser"
        run("wine", "reg", "add", key_name, "/v", "Browsers", "/d", browser, "/f", check=True)
        self.addCleanup(run, "wine", "reg", "delete", key_name, "/v", "Browsers", "/f")
        app.show()
        # Bare words, a long "\\?\" path and a long address: none of them fits the shell.
        texts = ["a" * length for length in (1000, 3000, 5000)]
        texts += ["\\\\?\\C:\\" + "a" * 1093, "mailto:" + "d" * 1093]
        for word in texts:
            with self.subTest(text=word[:8], length=len(word)):
                app.type_unicode(word)
                self.assertTrue(app.wait_box(word, timeout=30), app.describe())
                key("Return")
                # Refused: the window stays with the text, and a key after Enter lands in it.
                type_text("z")
                self.assertTrue(app.wait_box(word + "z", timeout=30), app.describe())
                self.assertIsNone(app.processes[0].poll(), app.describe())
                key("Escape")
                self.assertTrue(app.wait_hidden(), app.describe())
                app.show()
        # Wine's own shell copes with addresses up to about a thousand characters.
        address = "https://example.com/" + "b" * 900
        app.type_unicode(address)
        self.assertTrue(app.wait_box(address, timeout=30), app.describe())
        key("Return")
        self.assertTrue(wait_until(lambda: os.path.exists(opened), timeout=30), app.describe())
        with open(opened) as f:
            self.assertEqual(f.read().strip(), address)
        app.show()
        type_text("zelvan_probe alive")
        key("Return")
        self.assertTrue(app.wait_probe_lines(1), app.describe())

    def wait_box(self, app, **expected):
        """Waits until the message box captioned Zelvan reads as `expected`; returns it."""
        found = wait_until(lambda: (app.box() or {}) if all(
            (app.box() or {}).get(k.replace("_", " ")) == v for k, v in expected.items())
            else None, timeout=20)
        self.assertTrue(found, f"{app.box()}\n" + app.describe())
        return found

    def test_a_show_while_a_message_box_is_up_brings_the_box_to_the_front(self):
        app = self.launch([b"one", b"two"])
        main = app.show()
        key("Up", "ctrl+Delete")
        app.wait_keys(exclude=[main])  # the question
        self.wait_box(app, owner="launcher", above="yes", foreground="yes")
        app.hotkey()
        # The box stays in front of the window it belongs to, and answers the keys.
        self.wait_box(app, owner="launcher", above="yes", foreground="yes")
        app.wait_keys(exclude=[main])
        key("n")
        self.assertTrue(wait_until(lambda: app.box() is None), app.describe())
        app.wait_keys()  # then the window, with the keyboard
        self.assertEqual(app.history(), b"one\r\ntwo\r\n")

        # An error report after a launch, the window hidden: the show waits for the report.
        key("Escape")
        self.assertTrue(app.wait_hidden(), app.describe())
        app.show()
        app.hold_history(running=True)
        type_text("zelvan_probe new")
        key("Return")
        self.assertTrue(app.wait_probe_lines(1), app.describe())
        self.wait_box(app, owner="launcher", foreground="yes")
        app.hotkey()
        self.wait_box(app, owner="launcher", above="yes", foreground="yes")
        self.assertFalse(app.visible() and app.box() is None, app.describe())
        key("Return")
        self.assertTrue(wait_until(lambda: app.box() is None), app.describe())
        app.wait_keys()
        self.assertEqual(app.release(), 0)

    def test_show_copies_started_together_leave_one(self):
        for count in (2, 10):
            with self.subTest(count=count):
                app = self.watch(WineLauncher(BUILD_DIR, [b"zelvan_probe one"]))
                try:
                    wait_desktop_closed()
                    copies = [app.start("--show") for _ in range(count)]
                    self.assertTrue(wait_until(
                        lambda: sum(c.poll() is None for c in copies) == 1, timeout=60),
                        [c.poll() for c in copies])
                    self.assertEqual(sorted(c.poll() for c in copies if c.poll() is not None),
                                     [0] * (count - 1))
                    window = app.wait_keys(timeout=30)
                    self.assertEqual(windows_named("Zelvan"), [window])
                    key("Up", "Return")
                    self.assertTrue(app.wait_probe_lines(1), app.describe())
                    self.assertEqual(sum(c.poll() is None for c in copies), 1)
                finally:
                    app.stop()

    def test_show_from_a_renamed_copy_reaches_the_running_one(self):
        # As a browser names a second download of the same file.
        app = self.watch(WineLauncher(BUILD_DIR, [b"zelvan_probe one"]))
        renamed = os.path.join(app.folder, "Zelvan (1).exe")
        os.rename(app.exe, renamed)
        app.exe = renamed
        app.start("--show")
        app.wait_keys()
        key("Escape")
        self.assertTrue(app.wait_hidden(), app.describe())
        # The running copy, by its file, is the one asked; the asking one ends at once.
        asking = app.start("--show")
        self.assertEqual(asking.wait(timeout=15), 0)
        app.wait_keys()
        key("Up", "Return")
        self.assertTrue(app.wait_probe_lines(1), app.describe())

    def test_help_shows_a_box_laid_out_for_a_box(self):
        app = self.watch(WineLauncher(BUILD_DIR, []))
        # Started as from the Run box or a shortcut, with no output of its own (a program started
        # from here gets this test's log as its output, and writes there).
        helping = subprocess.Popen(["wine", "start", "/wait", "zelvan.exe", "--help"],
                                   cwd=app.folder, stdin=subprocess.DEVNULL,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        app.processes.append(helping)
        box = self.wait_box(app, fits="yes")
        self.assertNotIn("  ", box["text"])  # no columns, which a box's font does not keep
        self.assertIn("--show", box["text"])
        self.assertTrue(wait_until(lambda: app.close_windows_named("Zelvan")), app.describe())
        self.assertEqual(helping.wait(timeout=20), 0)

    def test_help_redirected_to_a_file_from_cmd_is_written_there(self):
        app = self.watch(WineLauncher(BUILD_DIR, []))
        written = os.path.join(app.folder, "help.txt")
        with open(os.path.join(app.folder, "wine.log"), "ab") as log:
            app.processes.append(subprocess.Popen(
                ["wine", "cmd", "/c", "zelvan.exe --help > help.txt"], cwd=app.folder,
                stdin=subprocess.DEVNULL, stdout=log, stderr=log))

        def text():
            with open(written, "rb") as f:
                return f.read()
        got = wait_until(lambda: os.path.exists(written) and b"--show" in text(), timeout=30)
        box = app.box()
        if box:
            app.close_windows_named("Zelvan")
        self.assertTrue(got, f"{box}\n" + app.describe())
        self.assertIsNone(box)  # the text went where it was sent, not to a box
        self.assertEqual(app.processes[-1].wait(timeout=20), 0)

    def test_hot_key_box_holds_the_russian_sentence_on_its_first_line(self):
        first = self.launch([])
        first.show()
        key("Escape")
        self.assertTrue(first.wait_hidden(), first.describe())
        first.start()
        box = self.wait_box(first, first_line="whole", fits="yes")
        self.assertTrue(box["text"].startswith("Не удалось зарегистрировать горячие кнопки: "
                                               "альт+пробел\n"), box)
        first.wait_keys()
        key("Return")
        self.assertTrue(wait_until(lambda: first.box() is None), first.describe())


if __name__ == "__main__":
    unittest.main()
