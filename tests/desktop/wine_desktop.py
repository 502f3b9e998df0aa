"""Drives the real Windows program under Wine on an X display, as a user would."""

import os
import shutil
import subprocess

from desktop import (Image, Launcher, focus, geometry, run, screenshot, visible_windows,
                     wait_until, windows_named, xdotool)

# Where the items of the tray icon's menu lie below its top left corner (it opens at the
# pointer): Show, Hide, a separator, Close.
MENU_ITEMS = {"Show": 11, "Hide": 27, "Close": 54, "elsewhere": 300}


def window_name(window):
    code, out = xdotool("getwindowname", window)
    return out.strip() if code == 0 else None


def menus(process):
    """The shown pop-up menus of one copy of the program: its unnamed mapped windows."""
    code, out = xdotool("search", "--onlyvisible", "--class", r"^zelvan\.exe$")
    ours = out.split() if code == 0 else []
    return [w for w in ours
            if window_name(w) == "" and xdotool("getwindowpid", w)[1].strip() == str(process.pid)]


def wine_desktop_up():
    """Whether Wine's desktop process (explorer.exe, which holds the tray too) has windows on
    the display."""
    code, out = xdotool("search", "--class", r"^explorer\.exe$")
    return code == 0 and bool(out.split())


def wait_desktop_closed():
    """Wine closes its desktop a second after the last program on it ended; a program that
    starts meanwhile can lose the tray, and its windows, with it. Waits until it is closed."""
    wait_until(lambda: not wine_desktop_up(), timeout=15)


class WineLauncher(Launcher):
    """One copy of zelvan.exe in a folder of its own, with its history beside it."""

    system = "windows"
    typical_command = b"notepad readme.txt"

    def __init__(self, build_dir, history=None, subfolder=None, environment=None):
        """`subfolder`: the program and its history in a folder of that name inside the test's
        folder. `environment`: variables the program starts with, on top of the test's."""
        super().__init__()
        self.root = self.folder
        if subfolder:
            self.folder = os.path.join(self.root, subfolder)
            os.makedirs(self.folder)
        self.environment = environment or {}
        self.exe = os.path.join(self.folder, "zelvan.exe")
        shutil.copy(os.path.join(build_dir, "app/win32/zelvan.exe"), self.exe)
        helpers = os.path.join(build_dir, "tests/platform/win32")
        for helper in ("zelvan_probe.exe", "zelvan_send_hotkey.exe", "zelvan_hold_file.exe",
                       "zelvan_read_list.exe", "zelvan_window_tool.exe",
                       "zelvan_read_box.exe"):
            shutil.copy(os.path.join(helpers, helper), self.folder)
        self.history_path = os.path.join(self.folder, "history")
        self.write_history(history)
        self.holder = None  # zelvan_hold_file, while a test holds the history

    def start(self, *arguments):
        if not self.processes and self.holder is None:
            wait_desktop_closed()
        env = dict(os.environ)
        env["ZELVAN_PROBE_OUT"] = self.probe_log
        env["WINEPATH"] = "Z:" + self.folder.replace("/", "\\")
        env.update(self.environment)
        with open(os.path.join(self.folder, "wine.log"), "ab") as log:
            process = subprocess.Popen(["wine", self.exe, *arguments], cwd=self.folder, env=env,
                                       stdin=subprocess.DEVNULL, stdout=log, stderr=log)
        self.processes.append(process)
        return process

    def hotkey(self):
        run("wine", os.path.join(self.folder, "zelvan_send_hotkey.exe"))

    def probe_arguments(self, index):
        # The probe's line starts with its own path, as the shell gave it.
        return self.probe_lines()[index].split(None, 1)[1].strip()

    def type_unicode(self, text):
        """Types `text` into the foreground window as a keyboard of its language would: each
        character reaches the program as itself, whatever X's keyboard map holds."""
        run("wine", os.path.join(self.folder, "zelvan_send_hotkey.exe"), "--type", text)

    def close_windows_named(self, part):
        """Asks every shown Wine window whose caption holds `part` to close; returns how many."""
        _, out = run("wine", os.path.join(self.folder, "zelvan_send_hotkey.exe"), "--close", part)
        return int(out.split(":")[1]) if out.startswith("asked:") else 0

    def keyboard(self):
        """Where typed keys go inside Wine: the foreground window's caption, the class and the
        text of the control with the keyboard focus, and whether it lies in that window."""
        code, out = run("wine", os.path.join(self.folder, "zelvan_send_hotkey.exe"), "--focus")
        report = dict(line.split(": ", 1) for line in out.splitlines() if ": " in line)
        report["inside"] = code == 0 and report.get("inside") == "yes"
        return report

    def keys_reach(self, window):
        """Whether typed keys reach a control of `window`: it has the X focus, and inside the
        program a control of it has the keyboard focus (the program moves it there itself)."""
        return focus() == window and self.keyboard()["inside"]

    def wait_keys(self, exclude=(), timeout=15.0):
        """Waits until one window named Zelvan other than `exclude` is shown and typed keys
        reach it; returns its X window id."""
        def ready():
            found = [w for w in windows_named("Zelvan") if w not in exclude]
            return found[0] if len(found) == 1 and self.keys_reach(found[0]) else None
        window = wait_until(ready, timeout=timeout)
        if window is None:
            raise AssertionError("no Zelvan window took the keys\n" + self.describe())
        return window

    def settle_keyboard(self, window):
        """Waits until typed keys reach a control of the window just shown: the program moves
        its focus there itself once Wine has activated it."""
        if not wait_until(lambda: self.keys_reach(window)):
            raise AssertionError(f"no control of {window} took the keys\n" + self.describe())

    def wait_box(self, text, timeout=10.0):
        """Waits until the command box has the keyboard and holds `text`; returns whether it
        did."""
        return bool(wait_until(lambda: self.keyboard() == {
            "foreground": "Zelvan", "focus": "Edit", "inside": True, "text": text},
            timeout=timeout))

    def box(self):
        """The message box captioned Zelvan, as the window tool reads it: a dict of "owner",
        "above", "foreground", "fits", "first line" and "text"; None while there is none."""
        code, out = run("wine", os.path.join(self.folder, "zelvan_window_tool.exe"), "box")
        if code != 0 or "\ntext: " not in out:
            return None
        head, text = out.split("\ntext: ", 1)
        report = dict(line.split(": ", 1) for line in head.splitlines() if ": " in line)
        report["text"] = text.rstrip("\n").replace("\r\n", "\n")
        return report

    def list_as_read(self):
        """The suggestion list as a screen reader's list box support reads it from outside:
        whether it says it holds text, and each row's text."""
        code, out = run("wine", os.path.join(self.folder, "zelvan_read_list.exe"))
        return out.splitlines() if code == 0 else None

    def names_as_read(self):
        """The names screen readers give the list and the command box, from the labels before
        them: ["list: <name>", "box: <name>"]."""
        code, out = run("wine", os.path.join(self.folder, "zelvan_read_list.exe"), "--names")
        return out.splitlines() if code == 0 else None

    def tray_icon(self, place=0):
        """The screen point of an icon in Wine's own tray window (no tray host runs), the first
        icon added at place 0, once it is drawn there."""
        tray = wait_until(lambda: windows_named("Wine System Tray"))
        if not tray:
            raise AssertionError("no Wine System Tray window\n" + self.describe())
        tx, ty, _, _ = geometry(tray[0])
        x, y = tx + 13 + 20 * place, ty + 31  # slots of 16 pixels and a border of 2 each side
        shot = os.path.join(self.folder, "tray.png")

        def drawn():  # more than the tray's background around the point
            screenshot(shot)
            image = Image(shot)
            return len({image.pixel(x + dx, y + dy)
                        for dx in range(-6, 6) for dy in range(-6, 6)}) > 1
        if not wait_until(drawn, step=0.2):
            raise AssertionError(f"no icon at place {place} of the tray\n" + self.describe())
        return x, y

    def click_tray(self, icon, click, until, what):
        """Clicks the tray icon at `icon` (xdotool click arguments) until `until` holds, and
        returns its value. Wine's tray window keeps for itself the first click it gets while
        another window has the X focus, and a window the program brings up may take that focus
        a moment after the check: each round first gives the tray the focus with a click on a
        free place in it."""
        tray = windows_named("Wine System Tray")
        if not tray:
            raise AssertionError("no Wine System Tray window\n" + self.describe())
        tx, _, width, _ = geometry(tray[0])

        def clicked():
            if focus() != tray[0]:
                xdotool("mousemove", str(tx + width - 20), str(icon[1]), "click", "1")
                # Where Wine already counts the tray as active, the X focus stays put.
                wait_until(lambda: focus() == tray[0], timeout=1.0)
            xdotool("mousemove", str(icon[0]), str(icon[1]), "click", *click)
            return wait_until(until, timeout=3.0)
        found = wait_until(clicked, timeout=20.0, step=0)
        if not found:
            raise AssertionError(f"no {what} after clicks on the tray\n" + self.describe())
        return found

    def open_menu(self, icon, process=None):
        """Right-clicks the tray icon at `icon` until the menu of `process` (the first copy by
        default) is shown; returns the menu's X window id. A click while a slow menu is already
        up closes it without a choice."""
        process = process or self.processes[0]
        return self.click_tray(icon, ["3"], lambda: menus(process) and menus(process)[0],
                               f"menu of process {process.pid}")

    def choose(self, menu, item, process=None):
        """Clicks an item of the shown menu, or "elsewhere" outside it, and waits until the menu
        is gone: the program has its choice."""
        process = process or self.processes[0]
        mx, my, _, _ = geometry(menu)
        xdotool("mousemove", str(mx + 20), str(my + MENU_ITEMS[item]), "click", "1")
        if not wait_until(lambda: menu not in menus(process)):
            raise AssertionError(f"the menu stayed after {item}\n" + self.describe())

    def describe(self):
        """What Wine and the program show beyond the X desktop, for failure messages."""
        return "\n".join([
            "X windows with a name: " + "; ".join(visible_windows()),
            f"X focus: {focus()}",
            f"keyboard inside Wine: {self.keyboard()}",
            f"program exit codes: {[p.poll() for p in self.processes]}",
            "Wine programs: " + "; ".join(line.strip() for line in run("ps", "-eo", "pid,args")[1]
                                          .splitlines() if ".exe" in line),
            f"probe lines: {self.probe_lines()}",
            "history: " + (repr(self.history()) if os.path.exists(self.history_path)
                           else "<missing>"),
            "Wine's output, last lines: " + self.wine_output_tail(),
        ])

    def wine_output_tail(self, lines=15):
        path = os.path.join(self.folder, "wine.log")
        if not os.path.exists(path):
            return "<none>"
        with open(path, "rb") as f:
            return "\n".join(f.read().decode("utf-8", "replace").splitlines()[-lines:])

    def message_boxes(self):
        """The messages of the shown boxes captioned Zelvan."""
        code, out = run("wine", os.path.join(self.folder, "zelvan_read_box.exe"))
        return [line[len("box: "):] for line in out.splitlines()
                if line.startswith("box: ")] if code == 0 else []

    def hold_history(self, name="history", running=False):
        """Holds the history file (or the file `name` beside it) open without sharing, as
        another program can on Windows, until release() is called; returns once the file is
        held. `running`: the program runs already, and with it Wine's desktop."""
        if not running:
            wait_desktop_closed()
        ready = os.path.join(self.folder, "held")
        self.release_path = os.path.join(self.folder, "release")
        self.holder = subprocess.Popen(
            ["wine", os.path.join(self.folder, "zelvan_hold_file.exe"), name, "release",
             "held"], cwd=self.folder, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
            stderr=subprocess.DEVNULL)
        if not wait_until(lambda: os.path.exists(ready) or self.holder.poll() is not None,
                          timeout=30):
            raise AssertionError("the file holder did not start\n" + self.describe())
        if not os.path.exists(ready):
            raise AssertionError(f"the file holder ended with {self.holder.poll()}")

    def release(self):
        open(self.release_path, "w").close()
        return self.holder.wait(timeout=20)

    def stop(self):
        if self.holder is not None and self.holder.poll() is None:
            self.holder.kill()
            self.holder.wait(timeout=10)
        super().stop()
        shutil.rmtree(self.root, ignore_errors=True)
        wait_desktop_closed()
