"""Drives the real Linux program on an X display with a tray host, as a user would."""

import json
import os
import subprocess

from desktop import (Launcher, geometry, key, run, start_private_bus, wait_until, windows_named,
                     xdotool)


def tray_icons():
    """The program's icons docked in the tray host, as X window ids: viewable, inside the
    host's window, and at a place that no longer changes (the host moves an icon it embeds)."""
    _, out = run("xwininfo", "-root", "-tree")
    candidates = [line.split()[0] for line in out.splitlines()
                  if '"Zelvan": ("zelvan"' in line and " 22x22+" in line]

    def placed(window):
        _, info = run("xwininfo", "-children", "-id", window)
        _, state = run("xwininfo", "-id", window)
        parent = next((line.split()[3] for line in info.splitlines()
                       if line.startswith("  Parent window id:")), None)
        root = next((line.split()[3] for line in info.splitlines()
                     if line.startswith("  Root window id:")), None)
        if "IsViewable" not in state or parent is None or parent == root:
            return None
        return geometry(window)
    docked = []
    for window in candidates:
        where = placed(window)
        if where is not None and where[:2] != (0, 0) and placed(window) == where:
            docked.append(window)
    return docked


def popup_menus():
    """The program's shown pop-up menus: its viewable windows other than the launcher and the
    tray icon."""
    code, out = xdotool("search", "--onlyvisible", "--class", "^zelvan$")
    ours = out.split() if code == 0 else []
    return [w for w in ours if w not in windows_named("Zelvan") and geometry(w)[2:] != (22, 22)]


def x_key_taken(build_dir):
    """Whether some X client holds Alt+Space."""
    code, _ = run(os.path.join(build_dir, "tests/app/linux/zelvan_x_key_taken"))
    if code not in (0, 1):
        raise RuntimeError("no X display for the Alt+Space probe")
    return code == 0


def close_window(build_dir, window):
    """Closes the window as a window manager does on Alt+F4."""
    run(os.path.join(build_dir, "tests/app/linux/zelvan_x_close_window"), window, check=True)


def box_holds(expected, timeout=10.0):
    """Whether the focused command box holds `expected`: its text is selected whole and read
    back as the X primary selection; returns (whether it does, the text last read)."""
    key("ctrl+a")
    seen = None

    def holds():
        nonlocal seen
        _, seen = run("xclip", "-o", "-selection", "primary")
        return seen == expected
    found = bool(wait_until(holds, timeout=timeout))
    key("End")
    return found, seen


def own_xdg_dirs(build_dir):
    """The system XDG folders of a program under test: the build's own MIME database and no
    applications, so that GIO never hands a file to an application of the machine nor reads a
    mimeapps.list that the test did not write."""
    xdg = os.path.join(build_dir, "tests/xdg")
    return {"XDG_DATA_DIRS": os.path.join(xdg, "data"),
            "XDG_CONFIG_DIRS": os.path.join(xdg, "config")}


class LinuxLauncher(Launcher):
    """One copy of zelvan with its own XDG folders; a probe program named zelvan_probe is on
    its PATH and logs its arguments."""

    system = "linux"
    typical_command = b"firefox https://example.org"

    def __init__(self, build_dir, history=None):
        super().__init__()
        self.build_dir = build_dir
        self.bin = os.path.join(self.folder, "bin")
        os.makedirs(self.bin)
        os.symlink(os.path.join(build_dir, "tests/platform/posix/zelvan_argv_probe"),
                   os.path.join(self.bin, "zelvan_probe"))
        for name in ("data", "config", "home", "run"):
            os.makedirs(os.path.join(self.folder, name), mode=0o700)
        self.history_path = os.path.join(self.folder, "data/zelvan/history")
        self.write_history(history)

    def start(self, *arguments, environment=None):
        """Starts the program; `environment` adds variables, and removes those set to None."""
        env = dict(os.environ)
        env.update(self.environment())
        env.update(self.own_folders())
        env.update(own_xdg_dirs(self.build_dir))
        for name, value in (environment or {}).items():
            if value is None:
                env.pop(name, None)
            else:
                env[name] = value
        # ZELVAN_WRAPPER runs the program under a checker, e.g. valgrind.
        wrapper = self.command_prefix() + os.environ.get("ZELVAN_WRAPPER", "").split()
        with open(os.path.join(self.folder, "zelvan.log"), "ab") as log:  # read by output()
            process = subprocess.Popen(wrapper + [os.path.join(self.build_dir, "app/linux/zelvan"),
                                                  *arguments],
                                       cwd=self.folder, env=env, stdin=subprocess.DEVNULL,
                                       stdout=log, stderr=log)
        self.processes.append(process)
        return process

    def command_prefix(self):
        """What the program's command line starts with, e.g. a change of user."""
        return []

    def own_folders(self):
        """The copy's HOME and XDG folders, and the PATH and logs of its probe: what a desktop
        session started for this copy shares with it."""
        return {
            "XDG_DATA_HOME": os.path.join(self.folder, "data"),
            "XDG_CONFIG_HOME": os.path.join(self.folder, "config"),
            "XDG_RUNTIME_DIR": os.path.join(self.folder, "run"),
            "HOME": os.path.join(self.folder, "home"),
            "PATH": self.bin + ":" + os.environ.get("PATH", "/usr/bin:/bin"),
            "ZELVAN_PROBE_LOG": self.probe_log,
            "ZELVAN_PROBE_OUT": os.path.join(self.folder, "probe-report"),
        }

    def environment(self):
        return {}

    def hotkey(self):
        xdotool("key", "alt+space")


class WaylandLauncher(LinuxLauncher):
    """A copy that believes it runs on Wayland, on a session bus of its own where the fake
    desktop portal answers (or, with portal_arguments None, no portal does). The hot key is
    the portal's: pressing it asks the fake portal to send Activated."""

    def __init__(self, build_dir, history=None, portal_arguments=()):
        super().__init__(build_dir, history)
        self.portal_log = os.path.join(self.folder, "portal.log")
        self.bus_processes = []
        daemon, self.bus_address = start_private_bus()
        self.bus_processes.append(daemon)
        if portal_arguments is not None:
            portal = os.path.join(build_dir, "tests/app/linux/zelvan_fake_portal")
            self.bus_processes.append(subprocess.Popen(
                [portal, "--log", self.portal_log, *portal_arguments],
                env=dict(os.environ, DBUS_SESSION_BUS_ADDRESS=self.bus_address)))
            wait_until(lambda: self.bus_call("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                             "org.freedesktop.DBus.NameHasOwner",
                                             "string:org.freedesktop.portal.Desktop")
                       .endswith("true"))

    def environment(self):
        # No compositor answers on this name: the program must not need one.
        return {"WAYLAND_DISPLAY": "zelvan-test-no-compositor",
                "DBUS_SESSION_BUS_ADDRESS": self.bus_address}

    def bus_call(self, destination, path, method, *arguments):
        _, out = run("dbus-send", "--bus=" + self.bus_address, "--print-reply",
                     "--dest=" + destination, path, method, *arguments)
        return out.strip()

    def press_portal_shortcut(self, token=""):
        self.bus_call("org.freedesktop.portal.Desktop", "/org/freedesktop/portal/desktop",
                      "org.zelvan.FakePortal.Press", "string:show", "string:" + token)

    def hotkey(self):
        self.press_portal_shortcut("test-token")

    def portal_calls(self):
        if not os.path.exists(self.portal_log):
            return []
        with open(self.portal_log) as f:
            return f.read().splitlines()

    def stop(self):
        super().stop()
        for process in reversed(self.bus_processes):
            process.terminate()
            process.wait(timeout=10)


class AccessibilityBus:
    """A private session bus with the AT-SPI registry on it, as a screen reader finds it; the
    programs started with environment() show their widgets there."""

    def __init__(self):
        self.processes = []
        daemon, self.address = start_private_bus()
        self.processes.append(daemon)
        self.processes.append(subprocess.Popen(
            ["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"],
            env=dict(os.environ, DBUS_SESSION_BUS_ADDRESS=self.address),
            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))

    def environment(self):
        return {"DBUS_SESSION_BUS_ADDRESS": self.address, "QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1"}

    def tree(self, application, labels=False):
        """What a screen reader hears of the application: {"items": [{"name", "selected"}],
        "texts": [...]} (with labels, also "labels": [...]), or None while it is not on the
        bus."""
        reader = os.path.join(os.path.dirname(os.path.abspath(__file__)), "atspi_tree.py")
        env = dict(os.environ, DBUS_SESSION_BUS_ADDRESS=self.address)
        # The system's Python: the AT-SPI bindings come as a Debian package.
        result = subprocess.run(["/usr/bin/python3", reader, application,
                                 *(["--labels"] if labels else [])], env=env,
                                stdin=subprocess.DEVNULL, capture_output=True, timeout=60)
        return json.loads(result.stdout) if result.returncode == 0 else None

    def stop(self):
        for process in reversed(self.processes):
            process.terminate()
            process.wait(timeout=10)
