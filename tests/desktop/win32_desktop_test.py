"""The real zelvan.exe under Wine, driven with real key presses and mouse actions."""

import os
import subprocess
import time
import unittest

from desktop import (check_window_pixels, drag_from_strip, geometry, key, scaled, screenshot,
                     type_text, wait_until, windows_named, xdotool)
from wine_desktop import WineLauncher

BUILD_DIR = os.environ.get("ZELVAN_BUILD_DIR", "build/windows")


class Win32DesktopTest(unittest.TestCase):
    def launch(self, history=None):
        launcher = WineLauncher(BUILD_DIR, history)
        self.addCleanup(launcher.stop)
        launcher.start()
        return launcher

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
        self.assertTrue(app.wait_probe_lines(1))
        self.assertEqual(app.probe_lines()[0].split(None, 1)[1].strip(), "one two")
        self.assertTrue(app.wait_hidden())
        # The command is recorded after the window hides.
        expected = b"calc\r\nzelvan_probe old\r\nzelvan_probe one two\r\n"
        self.assertTrue(wait_until(lambda: app.history() == expected), app.history())

    def test_up_down_enter_and_escape(self):
        app = self.launch([b"zelvan_probe a", b"zelvan_probe b", b"zelvan_probe c"])
        app.show()
        key("Up", "Up", "Return")  # the middle row
        self.assertTrue(app.wait_probe_lines(1))
        self.assertTrue(app.wait_hidden())
        expected = b"zelvan_probe a\r\nzelvan_probe c\r\nzelvan_probe b\r\n"
        self.assertTrue(wait_until(lambda: app.history() == expected), app.history())

        app.show()
        key("Down", "Return")  # the top row
        self.assertTrue(app.wait_probe_lines(2))
        self.assertTrue(app.probe_lines()[1].endswith(" a"))

        app.show()
        type_text("junk")
        key("Escape")
        self.assertTrue(app.wait_hidden())
        app.show()
        type_text("zelvan_probe d")
        key("Return")  # the box was emptied by Escape
        self.assertTrue(app.wait_probe_lines(3))
        self.assertTrue(app.probe_lines()[2].endswith(" d"), app.probe_lines())

    def test_show_argument_shows_the_running_copy(self):
        app = self.launch([b"zelvan_probe shown"])
        app.show()  # the first show in a run centres the window; then hide it again
        key("Escape")
        self.assertTrue(app.wait_hidden())
        asking = app.start("--show")
        self.assertEqual(asking.wait(timeout=20), 0)
        self.assertTrue(wait_until(app.visible))
        key("Up", "Return")
        self.assertTrue(app.wait_probe_lines(1))

    def test_tab_moves_to_the_list_where_keys_act_alike(self):
        app = self.launch([b"zelvan_probe a", b"zelvan_probe b"])
        app.show()
        key("Tab", "Up", "Up", "Down", "Return")  # in the list: the last row
        self.assertTrue(app.wait_probe_lines(1))
        self.assertTrue(app.probe_lines()[0].endswith(" b"), app.probe_lines())
        app.show()  # the focus comes back to the list, where it was
        key("Up", "Return")
        self.assertTrue(app.wait_probe_lines(2))
        self.assertTrue(app.probe_lines()[1].endswith(" b"), app.probe_lines())
        app.show()
        key("shift+Tab")  # from the list, where the focus came back to, into the box
        type_text("zelvan_probe typed")
        key("Return")
        self.assertTrue(app.wait_probe_lines(3))
        self.assertTrue(app.probe_lines()[2].endswith(" typed"), app.probe_lines())

    def test_unreadable_history_is_reported_and_the_program_runs_on(self):
        app = WineLauncher(BUILD_DIR, [b"zelvan_probe kept"])
        self.addCleanup(app.stop)
        stop = os.path.join(app.folder, "release")
        holder = subprocess.Popen(
            ["wine", os.path.join(app.folder, "zelvan_hold_file.exe"), "history", "release"],
            cwd=app.folder, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
            stderr=subprocess.DEVNULL)
        self.addCleanup(holder.kill)
        time.sleep(1)
        app.start()
        self.assertTrue(wait_until(lambda: windows_named("Zelvan"), timeout=15))  # the report
        key("Return")
        self.assertTrue(wait_until(lambda: not windows_named("Zelvan")))
        open(stop, "w").close()
        holder.wait(timeout=10)
        app.show()  # the hot key works; the list is empty: Up copies nothing
        key("Up", "Return")
        time.sleep(1)
        self.assertEqual(app.probe_lines(), [])
        # Recording reads the file again first and keeps what it holds.
        type_text("zelvan_probe new")
        key("Return")
        self.assertTrue(app.wait_probe_lines(1))
        self.assertTrue(wait_until(
            lambda: app.history() == b"zelvan_probe kept\r\nzelvan_probe new\r\n"))

    def test_ctrl_delete_asks_and_removes_only_on_yes(self):
        app = self.launch([b"one", b"two", b"three"])
        main = app.show()
        key("Up", "ctrl+Delete")
        self.assertTrue(wait_until(lambda: len(windows_named("Zelvan")) == 2))
        key("n")
        self.assertTrue(wait_until(lambda: windows_named("Zelvan") == [main]))
        self.assertEqual(app.history(), b"one\r\ntwo\r\nthree\r\n")

        key("ctrl+Delete")
        self.assertTrue(wait_until(lambda: len(windows_named("Zelvan")) == 2))
        key("Return")  # Yes is the default button
        self.assertTrue(wait_until(lambda: app.history() == b"one\r\ntwo\r\n"))

    def test_drive_path_lists_files_and_the_separator_runs_nothing(self):
        app = self.launch([])
        listing = os.path.join(app.folder, "listing")
        os.makedirs(os.path.join(listing, "zelvan_sub"))
        with open(os.path.join(app.folder, "zelvan_probe.exe"), "rb") as src:
            with open(os.path.join(listing, "zelvan_probe.exe"), "wb") as dst:
                dst.write(src.read())
        windows_listing = "Z:" + listing.replace("/", "\\")
        app.show()
        type_text(windows_listing + "\\ZELVAN_")
        key("Down", "Down", "Return")  # the folder row comes first, then the file row
        self.assertTrue(app.wait_probe_lines(1))
        self.assertIn("listing\\zelvan_probe.exe", app.probe_lines()[0])
        self.assertTrue(app.wait_hidden())

        app.show()
        type_text(windows_listing + "\\nothing")
        key("Down", "Return")  # the only row: the separator
        time.sleep(1)
        self.assertTrue(app.visible())
        self.assertEqual(len(app.probe_lines()), 1)

    def test_second_copy_reports_the_hot_key_and_runs_on(self):
        first = self.launch([b"zelvan_probe first"])
        first.show()
        key("Escape")
        first.wait_hidden()
        second = first.start()
        self.assertTrue(wait_until(lambda: windows_named("Zelvan"), timeout=15))
        key("Return")  # dismisses the message
        self.assertTrue(wait_until(lambda: not windows_named("Zelvan")))
        time.sleep(0.5)
        self.assertIsNone(second.poll(), "the second copy ended")
        window = first.show()
        self.assertIsNotNone(window)
        key("Up", "Return")
        self.assertTrue(first.wait_probe_lines(1))

    def test_tray_menu_show_hide_close(self):
        app = self.launch([])
        app.show()
        key("Escape")
        app.wait_hidden()
        tray = wait_until(lambda: windows_named("Wine System Tray"))
        self.assertTrue(tray)
        tx, ty, _, _ = geometry(tray[0])
        icon = (tx + 13, ty + 31)

        # The menu opens at the pointer: Show, Hide, a separator, Close, one under the other.
        items = {"Show": 11, "Hide": 27, "Close": 54, "elsewhere": 300}

        def menu(item):
            xdotool("mousemove", str(icon[0]), str(icon[1]), "click", "3")
            time.sleep(0.5)
            xdotool("mousemove", str(icon[0] + 20), str(icon[1] + items[item]), "click", "1")

        menu("elsewhere")  # closes the menu, chooses nothing
        time.sleep(0.5)
        self.assertFalse(app.visible())
        menu("Show")
        self.assertTrue(wait_until(app.visible))
        menu("Show")  # already shown: stays shown
        time.sleep(0.3)
        self.assertTrue(app.visible())
        menu("Hide")
        self.assertTrue(app.wait_hidden())
        xdotool("mousemove", str(icon[0]), str(icon[1]), "click", "--repeat", "2", "1")
        self.assertTrue(wait_until(app.visible))  # a double click acts as Show
        menu("Close")
        self.assertIsNotNone(wait_until(lambda: app.processes[0].poll() is not None))

    def test_x_hides_and_keeps_the_text(self):
        app = self.launch([])
        window = app.show()
        type_text("zelvan_probe kept")
        x, y, width, _ = geometry(window)
        xdotool("mousemove", str(x + width - scaled(6)), str(y + scaled(7)), "click", "1")
        self.assertTrue(app.wait_hidden())
        app.show()
        key("Return")
        self.assertTrue(app.wait_probe_lines(1))
        self.assertTrue(app.probe_lines()[0].endswith(" kept"))

    def test_drag_moves_the_window_and_ends_at_the_release(self):
        app = self.launch([b"a"])
        window = app.show()
        x, y = drag_from_strip(window)
        self.assertTrue(wait_until(lambda: geometry(window)[:2] == (x + 100, y + 50)),
                        geometry(window))

        # A drag with the right button, released over the list: the drag ends there.
        x, y = x + 100, y + 50
        xdotool("mousemove", str(x + scaled(2)), str(y + scaled(100)), "mousedown", "3")
        xdotool("mousemove", str(x + scaled(100)), str(y + scaled(100)))
        xdotool("mouseup", "3")
        time.sleep(0.3)
        moved = geometry(window)[:2]
        xdotool("mousemove", str(moved[0] + scaled(2)), str(moved[1] + scaled(60)))
        xdotool("mousemove", str(moved[0] + scaled(3)), str(moved[1] + scaled(80)))
        time.sleep(0.3)
        self.assertEqual(geometry(window)[:2], moved)

        key("Escape")
        app.wait_hidden()
        window = app.show()
        self.assertEqual(geometry(window)[:2], moved)  # not centred again

    def test_screenshot_shows_blue_margins_list_over_box_and_white_text(self):
        app = self.launch([b"notepad readme.txt", b"zelvan_probe hello"])
        window = app.show()
        shot = os.path.join(os.environ.get("ZELVAN_SHOTS", app.folder), "zelvan-windows.png")
        time.sleep(0.5)
        screenshot(shot)
        check_window_pixels(self, shot, window)


if __name__ == "__main__":
    unittest.main()
