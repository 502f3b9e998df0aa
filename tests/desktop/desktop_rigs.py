"""The desktops people use, each brought up with its own programs on displays of its own: how it
starts, how its settings bind a key to a command, how keys are pressed and windows clicked
there, and the tray it has. desktops_test.py runs one scenario over each rig.

Each rig's programs share the HOME, XDG folders and PATH of the copy of Zelvan under test, as a
session's programs do, but see the machine's XDG_DATA_DIRS and XDG_CONFIG_DIRS, which the
desktop's own data is in. What each desktop needs here is told in its class: here the base
and the X11 window managers (openbox, Xfce); gnome_rigs.py, sway_rig.py and kwin_rigs.py hold
the others.
"""

import os
import shutil
import signal
import subprocess
import tempfile
import time

from desktop import run, wait_until

START_TIMEOUT = 30


class RigError(Exception):
    """The desktop itself did not come up: the scenario cannot be run on it."""


class Rig:
    """One desktop session. `environment` is what the session's programs share with the copy
    of Zelvan under test (HOME, XDG folders, PATH); start() adds the display and the bus."""

    name = "desktop"
    current_desktop = ""  # XDG_CURRENT_DESKTOP
    session_type = "x11"  # XDG_SESSION_TYPE
    tray = False  # whether the desktop shows tray icons
    tray_menu = False  # whether its tray shows the icon's own menu
    alt_space_taken = True  # whether the desktop keeps Alt+Space for itself
    overview = False  # whether it has GNOME's Overview
    # The key the scenario binds to `zelvan --show`, as xdotool names it.
    show_key = "super+z"

    def __init__(self, environment):
        self.folder = tempfile.mkdtemp(prefix=f"zelvan-{self.name}-")
        self.base = dict(environment, LANG="C.UTF-8", XDG_CURRENT_DESKTOP=self.current_desktop)
        self.processes = []
        self.display = None
        self.bus_address = None

    # What the desktop gives the programs it starts, and what the test's X tools need.
    def client_environment(self):
        env = dict(self.base)
        if self.display:
            env["DISPLAY"] = self.display
        if self.bus_address:
            env["DBUS_SESSION_BUS_ADDRESS"] = self.bus_address
        return env

    def log(self, name):
        return os.path.join(self.folder, name + ".log")

    def logs(self, lines=25):
        parts = []
        for name in sorted(os.listdir(self.folder)):
            if name.endswith(".log") and name != "bus-monitor.log":
                with open(os.path.join(self.folder, name), "rb") as f:
                    tail = f.read().decode(errors="replace").splitlines()[-lines:]
                parts.append(f"--- {self.name} {name}:\n" + "\n".join(tail))
        return "\n".join(parts)

    def spawn(self, name, arguments, env=None, stdout=None, **options):
        with open(self.log(name), "ab") as log:
            process = subprocess.Popen(arguments, env=env or self.client_environment(),
                                       stdin=subprocess.DEVNULL, stdout=stdout or log,
                                       stderr=log, start_new_session=True, **options)
        self.processes.append(process)
        return process

    def require(self, condition, what, timeout=START_TIMEOUT):
        if not wait_until(condition, timeout=timeout, step=0.1):
            raise RigError(f"{self.name}: {what} within {timeout} s\n{self.logs()}")

    def start_xvfb(self):
        """An Xvfb of the rig's own; the server picks a free display number itself."""
        read, write = os.pipe()
        self.spawn("xvfb", ["Xvfb", "-displayfd", str(write), "-screen", "0", "1280x800x24",
                            "-nolisten", "tcp"], pass_fds=(write,))
        os.close(write)
        number = b""
        deadline = time.monotonic() + START_TIMEOUT
        while not number.endswith(b"\n") and time.monotonic() < deadline:
            chunk = os.read(read, 16)
            if not chunk:
                break
            number += chunk
        os.close(read)
        if not number.strip():
            raise RigError(f"{self.name}: Xvfb gave no display\n{self.logs()}")
        self.display = ":" + number.decode().strip()

    def start_session_bus(self, kind=("--session",)):
        """A session bus as a desktop session has one: it starts the services installed."""
        bus = self.spawn("bus", ["dbus-daemon", *kind, "--nofork", "--print-address"],
                         stdout=subprocess.PIPE)
        self.bus_address = bus.stdout.readline().decode().strip()
        bus.stdout.close()
        if not self.bus_address:
            raise RigError(f"{self.name}: no session bus\n{self.logs()}")
        # What the programs ask of each other there, for the checks (notifications, menus).
        self.spawn("bus-monitor", ["dbus-monitor", "--address", self.bus_address])
        self.require(lambda: os.path.getsize(self.log("bus-monitor")) > 0, "no bus monitor")

    def bus_log(self):
        with open(self.log("bus-monitor"), "rb") as f:
            return f.read().decode(errors="replace").splitlines()

    def x(self, *arguments):
        """Runs an X tool on the rig's display."""
        with_display = dict(os.environ, DISPLAY=self.display)
        with tempfile.TemporaryFile() as out:
            result = subprocess.run(arguments, env=with_display, stdin=subprocess.DEVNULL,
                                    stdout=out, stderr=subprocess.DEVNULL, timeout=60)
            out.seek(0)
            return result.returncode, out.read().decode(errors="replace")

    def window_manager_runs(self):
        code, out = self.x("xprop", "-root", "_NET_SUPPORTING_WM_CHECK")
        return code == 0 and "window id #" in out

    def bus_name_owned(self, name):
        code, out = run("dbus-send", "--bus=" + self.bus_address, "--print-reply",
                        "--dest=org.freedesktop.DBus", "/org/freedesktop/DBus",
                        "org.freedesktop.DBus.NameHasOwner", "string:" + name)
        return code == 0 and out.strip().endswith("true")

    def start(self, show_command):
        """Brings the desktop up with `show_command` bound to show_key."""
        raise NotImplementedError

    def input(self, *arguments):
        """xdotool on the display where the desktop's keyboard and pointer are."""
        self.x("xdotool", *arguments)

    def key(self, *names):
        """Keys pressed on the desktop's keyboard."""
        self.input("key", "--delay", "30", *names)

    def type(self, text):
        self.input("type", "--delay", "15", text)

    def click(self, x, y):
        self.input("mousemove", str(x), str(y), "click", "1")

    def click_window(self, window, x, y):
        """The user clicks the X window at (x, y)."""
        self.click(x, y)

    def place(self, window, x, y, width, height):
        """Moves and sizes the X window as its user would."""
        self.x("xdotool", "windowsize", window, str(width), str(height))
        self.x("xdotool", "windowmove", window, str(x), str(y))

    def as_user(self, arguments):
        """The command, run as the user of the session."""
        return arguments

    def own(self, folder):
        """Gives the folder to the user of the session."""

    def press_show_key(self):
        self.key(self.show_key)

    def stop(self):
        for process in reversed(self.processes):
            if process.poll() is None:
                try:
                    os.killpg(process.pid, signal.SIGTERM)
                except ProcessLookupError:
                    pass
        for process in reversed(self.processes):
            try:
                process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                os.killpg(process.pid, signal.SIGKILL)
                process.wait(timeout=10)
        # What left its group (a service the bus started, a program a shortcut ran) still
        # carries the session's runtime folder.
        stray = wait_until(lambda: not self.session_processes(signal.SIGKILL), timeout=10)
        shutil.rmtree(self.folder, ignore_errors=True)
        if stray is None:
            raise RigError(f"{self.name}: processes outlived the session: "
                           f"{self.session_processes()}")

    def session_processes(self, sig=None):
        """The live processes whose environment holds the session's runtime folder; sends
        them `sig` when one is given."""
        marker = b"XDG_RUNTIME_DIR=" + self.base["XDG_RUNTIME_DIR"].encode() + b"\0"
        found = []
        for pid in filter(str.isdigit, os.listdir("/proc")):
            try:
                with open(f"/proc/{pid}/environ", "rb") as f:
                    if marker not in f.read() + b"\0":
                        continue
                with open(f"/proc/{pid}/stat", "rb") as f:
                    if f.read().split(b") ")[-1][:1] == b"Z":
                        continue
            except OSError:
                continue
            found.append(int(pid))
            if sig is not None:
                try:
                    os.kill(int(pid), sig)
                except ProcessLookupError:
                    pass
        return found


class Openbox(Rig):
    """openbox 3.6 with its default rc.xml, which keeps Alt+Space for the window menu, and a
    keybind of the user's own for `zelvan --show`. No tray."""

    name = "openbox"
    current_desktop = ""

    def start(self, show_command):
        self.start_xvfb()
        self.start_session_bus()
        with open("/etc/xdg/openbox/rc.xml") as f:
            config = f.read()
        keybind = (f'<keybind key="W-z"><action name="Execute"><command>{show_command}'
                   "</command></action></keybind>\n")
        config = config.replace("<keyboard>", "<keyboard>\n" + keybind, 1)
        rc = os.path.join(self.folder, "rc.xml")
        with open(rc, "w") as f:
            f.write(config)
        self.spawn("openbox", ["openbox", "--sm-disable", "--config-file", rc])
        self.require(self.window_manager_runs, "openbox did not manage the display")


class Xfce(Rig):
    """Xfce 4.18: xfwm4 (Alt+Space is its window menu), xfsettingsd running an Application
    Shortcut for `zelvan --show`, and xfce4-panel with its default layout, whose systray hosts
    StatusNotifierItem icons and reads an item's menu once, when it registers."""

    name = "xfce"
    current_desktop = "XFCE"
    tray = True
    tray_menu = True
    panel_later = False  # the session starts the panel only after Zelvan

    def start(self, show_command):
        self.start_xvfb()
        self.start_session_bus()
        channels = os.path.join(self.base["XDG_CONFIG_HOME"], "xfce4/xfconf/xfce-perchannel-xml")
        os.makedirs(channels, exist_ok=True)
        # The default layout, so that the panel asks nothing at its first start.
        shutil.copy("/etc/xdg/xfce4/panel/default.xml",
                    os.path.join(channels, "xfce4-panel.xml"))
        # What Settings > Keyboard > Application Shortcuts writes: the key, and that the
        # user's own list of shortcuts is the one in force.
        for setting in (("/commands/custom/<Super>z", "string", show_command),
                        ("/commands/custom/override", "bool", "true")):
            self.xfconf("xfce4-keyboard-shortcuts", *setting)
        self.spawn("xfwm4", ["xfwm4", "--compositor=off"])
        self.require(self.window_manager_runs, "xfwm4 did not manage the display")
        self.spawn("xfsettingsd", ["xfsettingsd", "--no-daemon"])
        self.require(self.shortcuts_grabbed, "xfsettingsd did not take the shortcut")
        if not self.panel_later:
            self.start_panel()

    def start_panel(self):
        self.spawn("panel", ["xfce4-panel"])
        self.require(lambda: self.bus_name_owned("org.kde.StatusNotifierWatcher"),
                     "the panel's tray did not come")

    def xfconf(self, channel, path, kind, value):
        code, _ = run("env", f"DBUS_SESSION_BUS_ADDRESS={self.bus_address}", "xfconf-query",
                      "-c", channel, "-p", path, "-n", "-t", kind, "-s", value)
        if code != 0:
            raise RigError(f"xfce: xfconf-query could not set {path}\n{self.logs()}")

    def shortcuts_grabbed(self):
        # xfsettingsd owns its name once its shortcuts, grabbed at start, are in force.
        return self.bus_name_owned("org.xfce.SettingsDaemon")


class XfcePanelLater(Xfce):
    name = "xfce-panel-later"
    panel_later = True
