"""What every desktop test needs: commands without pipes left open, X windows, keys, pixels."""

import os
import shutil
import subprocess
import tempfile
import time


def run(*args, check=False):
    """Runs a command with no pipe left open to Wine: output goes to a temporary file."""
    with tempfile.TemporaryFile() as out:
        result = subprocess.run(args, stdin=subprocess.DEVNULL, stdout=out,
                                stderr=subprocess.DEVNULL, timeout=60, check=check)
        out.seek(0)
        return result.returncode, out.read().decode(errors="replace")


def xdotool(*args):
    return run("xdotool", *args)


def wait_until(condition, timeout=10.0, step=0.05):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        value = condition()
        if value:
            return value
        time.sleep(step)
    return None


def windows_named(name):
    code, out = xdotool("search", "--onlyvisible", "--name", f"^{name}$")
    return out.split() if code == 0 else []


def focus():
    code, out = xdotool("getwindowfocus")
    return out.strip() if code == 0 else None


def type_text(text):
    xdotool("type", "--delay", "15", text)


def key(*names):
    xdotool("key", "--delay", "30", *names)


def geometry(window):
    """The window's top left corner and size on the screen."""
    _, out = xdotool("getwindowgeometry", "--shell", window)
    values = dict(line.split("=", 1) for line in out.split() if "=" in line)
    return (int(values["X"]), int(values["Y"]), int(values["WIDTH"]), int(values["HEIGHT"]))


def pixel(png, x, y):
    """The colour of one pixel of a screenshot, as (red, green, blue)."""
    _, out = run("convert", png, "-format", f"%[fx:int(255*p{{{x},{y}}}.r)],"
                 f"%[fx:int(255*p{{{x},{y}}}.g)],%[fx:int(255*p{{{x},{y}}}.b)]", "info:")
    return tuple(int(v) for v in out.strip().split(","))


BLUE = (102, 136, 223)
DPI = 96  # the logical dots per inch of Xvfb, and Wine's default


def scaled(length):
    """A length of the window's design (120 dots per inch) on the test display."""
    return round(length * DPI / 120)


def drag_from_strip(window, steps=5):
    """Presses the left button on the strip above the list and moves the pointer 20 right and
    10 down per step; returns the window's position before the drag."""
    x, y, _, _ = geometry(window)
    grab = (x + scaled(100), y + scaled(6))
    xdotool("mousemove", str(grab[0]), str(grab[1]), "mousedown", "1")
    for step in range(1, steps + 1):
        xdotool("mousemove", str(grab[0] + 20 * step), str(grab[1] + 10 * step))
    xdotool("mouseup", "1")
    return x, y


def check_window_pixels(case, shot, window):
    """The shown window in a screenshot: blue margins inside a black outline, a blue bottom
    row, the list above the box with blue between them, and white text in the first row."""
    x, y, width, height = geometry(window)
    case.assertEqual(pixel(shot, x + 2, y + height // 2), BLUE)  # left margin
    case.assertEqual(pixel(shot, x, y + height // 2), (0, 0, 0))  # outline
    case.assertEqual(pixel(shot, x + width // 2, y + height - 1), BLUE)  # bottom row
    list_top = y + scaled(16)
    edit_top = y + scaled(210)
    case.assertEqual(pixel(shot, x + width // 2, list_top + scaled(100)), BLUE)
    whites = [pixel(shot, x + scaled(5) + i, list_top + scaled(9)) for i in range(2, 90)]
    case.assertIn((255, 255, 255), whites)
    case.assertEqual(pixel(shot, x + width // 2, edit_top - scaled(2)), BLUE)


def screenshot(path):
    run("import", "-window", "root", path, check=True)


class Launcher:
    """One copy of the program with a folder of its own; subclasses start it and press the
    hot key the way their system does."""

    def __init__(self):
        self.folder = tempfile.mkdtemp(prefix="zelvan-desktop-")
        self.probe_log = os.path.join(self.folder, "probe.log")
        self.history_path = None
        self.processes = []

    def write_history(self, entries):
        if entries is not None:
            os.makedirs(os.path.dirname(self.history_path), exist_ok=True)
            with open(self.history_path, "wb") as f:
                f.write(b"".join(entry + b"\r\n" for entry in entries))

    def stop(self):
        # SIGTERM first, so that a checker wrapped around the program can write its report.
        for process in self.processes:
            if process.poll() is None:
                process.terminate()
                try:
                    process.wait(timeout=20)
                except subprocess.TimeoutExpired:
                    process.kill()
                    process.wait(timeout=10)
        wait_until(lambda: not windows_named("Zelvan"), timeout=5)
        shutil.rmtree(self.folder, ignore_errors=True)

    def show(self, timeout=15.0):
        """Presses Alt+Space until the window is up with the keyboard; returns its X window id.
        Alt+Space on a shown window only brings it to the front, so pressing again is safe."""
        def focused():
            found = windows_named("Zelvan")
            return found[0] if len(found) == 1 and focus() == found[0] else None

        def shown():
            if focused():
                return focused()
            self.hotkey()
            return wait_until(focused, timeout=1.0)
        window = wait_until(shown, timeout=timeout, step=0)
        # The program moves its own focus to the box a moment after the X focus arrives.
        time.sleep(0.2)
        return window

    def visible(self):
        return bool(windows_named("Zelvan"))

    def wait_hidden(self, timeout=5.0):
        return wait_until(lambda: not self.visible(), timeout=timeout)

    def history(self):
        with open(self.history_path, "rb") as f:
            return f.read()

    def probe_lines(self):
        if not os.path.exists(self.probe_log):
            return []
        with open(self.probe_log, "rb") as f:
            return f.read().decode(errors="replace").splitlines()

    def wait_probe_lines(self, count, timeout=10.0):
        return wait_until(lambda: len(self.probe_lines()) >= count and self.probe_lines(),
                          timeout=timeout)
