"""What every desktop test needs: commands without pipes left open, X windows, keys, pixels."""

import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest


def run(*args, check=False):
    """Runs a command with no pipe left open to Wine: output goes to a temporary file."""
    with tempfile.TemporaryFile() as out:
        result = subprocess.run(args, stdin=subprocess.DEVNULL, stdout=out,
                                stderr=subprocess.DEVNULL, timeout=60, check=check)
        out.seek(0)
        return result.returncode, out.read().decode(errors="replace")


def start_private_bus():
    """A session bus of the caller's own, which names no service folders: the dbus-daemon
    process and the bus's address."""
    config = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support",
                          "private_session_bus.conf")
    daemon = subprocess.Popen(["dbus-daemon", "--config-file=" + config, "--nofork",
                               "--print-address"], stdin=subprocess.DEVNULL,
                              stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    return daemon, daemon.stdout.readline().decode().strip()


def xdotool(*args):
    return run("xdotool", *args)


# A program run under a checker (ZELVAN_WRAPPER, e.g. valgrind) is many times slower.
PATIENCE = 6 if os.environ.get("ZELVAN_WRAPPER") else 1


def wait_until(condition, timeout=10.0, step=0.05):
    """Polls until the condition holds and returns its value, or None at the deadline."""
    deadline = time.monotonic() + timeout * PATIENCE
    while time.monotonic() < deadline:
        value = condition()
        if value:
            return value
        time.sleep(step)
    return None


def windows_named(name):
    code, out = xdotool("search", "--onlyvisible", "--name", f"^{name}$")
    return out.split() if code == 0 else []


def pointer():
    _, out = xdotool("getmouselocation")
    return out.strip()


def park_pointer():
    """Moves the pointer to the screen's corner, away from where any window of a test opens."""
    xdotool("mousemove", "1", "1")


def visible_windows():
    """Every window with a name, mapped or not, as 'id name geometry' lines."""
    _, out = run("xwininfo", "-root", "-tree")
    return [line.strip() for line in out.splitlines()
            if '"' in line and "(has no name)" not in line and "+" in line]


TRAY_HOST_PROBE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts",
                               "lib", "tray-host")


def tray_host():
    """The window that owns the display's system-tray selection, the one a tray icon docks
    with; None when no tray host runs."""
    code, out = run(sys.executable, TRAY_HOST_PROBE)
    return out.strip() if code == 0 else None


def no_tray_host_message():
    return (f"no tray host owns the system-tray selection of {os.environ.get('DISPLAY')}: this "
            "case needs one (scripts/lib/desktop-rig starts trayer with xvfb_start --tray)")


def describe_desktop(launcher=None):
    """What a failed test saw: windows, focus, pointer, whether a tray host runs and the
    program's own output."""
    lines = ["windows named Zelvan: " + " ".join(windows_named("Zelvan")),
             "focus: " + str(focus()), "pointer: " + pointer(),
             "tray host: " + (tray_host() or "none")]
    if launcher is not None:
        lines.append(f"program exit codes: {[p.poll() for p in launcher.processes]}")
        lines.extend(launcher.output().splitlines()[-40:])
    return "\n".join(lines)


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


class Image:
    """A screenshot's pixels, decoded once."""

    def __init__(self, png):
        _, size = run("identify", "-format", "%w %h", png)
        self.width, self.height = (int(v) for v in size.split())
        with tempfile.TemporaryFile() as out:
            subprocess.run(["convert", png, "-depth", "8", "rgb:-"], stdin=subprocess.DEVNULL,
                           stdout=out, stderr=subprocess.DEVNULL, timeout=60, check=True)
            out.seek(0)
            self.rgb = out.read()

    def pixel(self, x, y):
        """The colour of one pixel, as (red, green, blue)."""
        at = 3 * (y * self.width + x)
        return tuple(self.rgb[at:at + 3])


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


def drag_strip_to(window, pointer_x, pointer_y):
    """Drags the window by the strip above the list until the pointer is at the given point;
    returns where the window is then dropped."""
    x, y, _, _ = geometry(window)
    xdotool("mousemove", str(x + scaled(100)), str(y + scaled(6)), "mousedown", "1")
    xdotool("mousemove", str(pointer_x), str(pointer_y))
    xdotool("mouseup", "1")
    return pointer_x - scaled(100), pointer_y - scaled(6)


def window_pixel_faults(shot, window):
    """What a screenshot shows wrong of the shown window: blue margins inside a black outline,
    a blue bottom row, the list above the box with blue between them, and white text in the
    first row. An empty list when all is as it should be."""
    x, y, width, height = geometry(window)
    list_top = y + scaled(16)
    edit_top = y + scaled(210)
    expected = [
        ("left margin", (x + 2, y + height // 2), BLUE),
        ("outline", (x, y + height // 2), (0, 0, 0)),
        ("bottom row", (x + width // 2, y + height - 1), BLUE),
        ("list background", (x + width // 2, list_top + scaled(100)), BLUE),
        ("between list and box", (x + width // 2, edit_top - scaled(2)), BLUE),
    ]
    image = Image(shot)
    faults = [f"{what} at {at}: {image.pixel(*at)}, expected {colour}"
              for what, at, colour in expected if image.pixel(*at) != colour]
    whites = [image.pixel(x + scaled(5) + i, list_top + scaled(9)) for i in range(2, 90)]
    if (255, 255, 255) not in whites:
        faults.append("no white text in the first row")
    return faults


def check_window_pixels(case, shot, window, timeout=10.0):
    """Screenshots the display into `shot` until the window is painted as it should be, and
    fails with what the last screenshot showed wrong when it never is."""
    faults = ["no screenshot taken"]

    def painted():
        nonlocal faults
        screenshot(shot)
        faults = window_pixel_faults(shot, window)
        return not faults
    wait_until(painted, timeout=timeout, step=0.2)
    case.assertEqual(faults, [], f"screenshot {shot}")


def screenshot(path):
    run("import", "-window", "root", path, check=True)


def wait_rows(window, count, shot, timeout=30.0):
    """Waits until the list shows at least `count` rows: the list's rows come when a folder
    has been read, after the letter that asked for them. Row `count` - 1, from the top, shows
    text once white pixels lie across its middle."""
    x, y, _, _ = geometry(window)
    middle = y + scaled(16) + scaled(9) + (count - 1) * scaled(17)

    def shown():
        screenshot(shot)
        image = Image(shot)
        return any(image.pixel(x + scaled(10) + i, middle + dy) == (255, 255, 255)
                   for i in range(0, scaled(200), 2) for dy in range(-3, 4))
    return wait_until(shown, timeout=timeout)


class DesktopCase(unittest.TestCase):
    """A desktop test that starts with the pointer parked and, when it fails, prints what the
    desktop and the programs it started looked like."""

    def setUp(self):
        park_pointer()
        self.launchers = []
        # Registered first, so it runs last: after the test's own cleanups, before the stops.
        self.addCleanup(self.finish)

    def watch(self, launcher):
        """Stops the launcher after the test, once a failure has been reported."""
        self.launchers.append(launcher)
        return launcher

    def failed(self):
        """Whether this test has failed so far (each cleanup starts with a fresh outcome)."""
        result = self._outcome.result
        return any(test is self or getattr(test, "test_case", None) is self  # a subTest's
                   for test, _ in result.failures + result.errors)

    def finish(self):
        if self.failed():
            print("\n=== what the desktop looked like\n" + describe_desktop(), file=sys.stderr)
            for launcher in self.launchers:
                print(launcher.output(), file=sys.stderr)
        for launcher in reversed(self.launchers):
            launcher.stop()


class Launcher:
    """One copy of the program with a folder of its own; subclasses start it and press the
    hot key the way their system does."""

    # The system's name in file names, and a command its users type (a row of a history).
    system = None
    typical_command = None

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
        if window:
            self.settle_keyboard(window)
        return window

    def settle_keyboard(self, window):
        """Waits, where a system needs it, until keys sent now reach the focused control."""

    def visible(self):
        return bool(windows_named("Zelvan"))

    def describe(self):
        """What the desktop and the program looked like, for a failure message."""
        return describe_desktop(self)

    def wait_hidden(self, timeout=5.0):
        return wait_until(lambda: not self.visible(), timeout=timeout)

    def output(self):
        """What the program wrote to its standard output and error."""
        lines = []
        for name in ("zelvan.log", "wine.log"):
            path = os.path.join(self.folder, name)
            if os.path.exists(path):
                with open(path, "rb") as f:
                    lines.append(f"--- {name}:\n" + f.read().decode(errors="replace"))
        return "\n".join(lines)

    def history(self):
        with open(self.history_path, "rb") as f:
            return f.read()

    def probe_lines(self):
        if not os.path.exists(self.probe_log):
            return []
        with open(self.probe_log, "rb") as f:
            return f.read().decode(errors="replace").splitlines()

    def probe_arguments(self, index):
        """What the probe's run `index` was given, as the probe writes its arguments."""
        return self.probe_lines()[index]

    def wait_probe_lines(self, count, timeout=10.0):
        return wait_until(lambda: len(self.probe_lines()) >= count and self.probe_lines(),
                          timeout=timeout)
