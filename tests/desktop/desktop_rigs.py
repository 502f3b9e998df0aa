"""The desktops people use, each brought up with its own programs on displays of its own: how it
starts, how its settings bind a key to a command, how keys are pressed and windows clicked
there, and the tray it has. desktops_test.py runs one scenario over each rig.

Each rig's programs share the HOME, XDG folders and PATH of the copy of Zelvan under test, as a
session's programs do, but see the machine's XDG_DATA_DIRS and XDG_CONFIG_DIRS, which the
desktop's own data is in. What each desktop needs here is told in its class.
"""

import os
import re
import shutil
import signal
import subprocess
import tempfile
import time

import kde_session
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


class Gnome(Rig):
    """GNOME Shell 43 on X11 (on an Xvfb), with Ubuntu's AppIndicator extension (a
    StatusNotifierItem tray with menus) or without it (no tray at all, as stock GNOME). The
    shell runs in a mount namespace where /run/systemd is empty (it then uses its own login
    manager) and a system bus of its own runs; gsd-media-keys runs the custom shortcut. Zelvan's
    X grab of Alt+Space succeeds there."""

    name = "gnome-x11"
    current_desktop = "GNOME"
    alt_space_taken = False
    overview = True
    extension = False

    def __init__(self, environment):
        super().__init__(environment)
        self.tray = self.tray_menu = self.extension
        self.holder = None

    def in_namespace(self, name, arguments, **options):
        return self.spawn(name, ["nsenter", "-t", str(self.holder.pid), "-m", "--", *arguments],
                          **options)

    def start_namespace(self):
        """A process that holds the namespace: empty /run/systemd and /run/dbus."""
        self.holder = self.spawn("namespace", [
            "unshare", "-m", "--propagation", "private", "--", "sh", "-c",
            "mount -t tmpfs tmpfs /run/systemd && mount -t tmpfs tmpfs /run/dbus && "
            "echo ready && exec sleep 100000"], stdout=subprocess.PIPE)
        if self.holder.stdout.readline().strip() != b"ready":
            raise RigError(f"{self.name}: no mount namespace (needs root)\n{self.logs()}")
        self.holder.stdout.close()
        self.in_namespace("system-bus", ["dbus-daemon", "--system", "--nofork"])
        self.require(lambda: run("nsenter", "-t", str(self.holder.pid), "-m", "--", "test",
                                 "-S", "/run/dbus/system_bus_socket")[0] == 0, "no system bus")

    def gsettings(self, schema, *setting, path=None):
        target = f"{schema}:{path}" if path else schema
        code, _ = run("env", f"DBUS_SESSION_BUS_ADDRESS={self.bus_address}",
                      f"HOME={self.base['HOME']}",
                      f"XDG_CONFIG_HOME={self.base['XDG_CONFIG_HOME']}",
                      "gsettings", "set", target, *setting)
        if code != 0:
            raise RigError(f"{self.name}: gsettings set {target} {setting}\n{self.logs()}")

    def configure(self, show_command):
        """What the user has set before the session starts: no tour, the extension or not,
        and Settings > Keyboard > Custom Shortcuts' entry for `zelvan --show`."""
        self.gsettings("org.gnome.shell", "welcome-dialog-last-shown-version", "99.0")
        self.gsettings("org.gnome.shell", "enabled-extensions",
                       "['ubuntu-appindicators@ubuntu.com']" if self.extension else "@as []")
        custom = "/org/gnome/settings-daemon/plugins/media-keys/custom-keybindings/custom0/"
        self.gsettings("org.gnome.settings-daemon.plugins.media-keys", "custom-keybindings",
                       f"['{custom}']")
        binding = "org.gnome.settings-daemon.plugins.media-keys.custom-keybinding"
        for setting, value in (("name", "Zelvan"), ("command", show_command),
                               ("binding", "<Super>z")):
            self.gsettings(binding, setting, value, path=custom)

    def session_environment(self):
        return dict(self.client_environment(), XDG_SESSION_TYPE=self.session_type)

    def start(self, show_command):
        self.start_namespace()
        self.start_xvfb()
        self.start_session_bus()
        self.configure(show_command)
        env = self.session_environment()
        self.in_namespace("shell", ["gnome-shell", "--x11", "--replace"], env=env)
        self.require(lambda: "GNOME Shell started" in self.read_log("shell"),
                     "GNOME Shell did not start", timeout=60)
        self.require(self.window_manager_runs, "the shell did not manage the display")
        self.in_namespace("media-keys", ["/usr/libexec/gsd-media-keys"], env=env)
        self.require(lambda: self.bus_name_owned("org.gnome.SettingsDaemon.MediaKeys"),
                     "gsd-media-keys did not start")
        if self.extension:
            self.require(lambda: self.bus_name_owned("org.kde.StatusNotifierWatcher"),
                         "the AppIndicator extension's tray did not come")
        self.leave_overview()

    def read_log(self, name):
        try:
            with open(self.log(name), "rb") as f:
                return f.read().decode(errors="replace")
        except FileNotFoundError:
            return ""

    def overview_active(self):
        code, out = run("gdbus", "call", "--address", self.bus_address, "--dest",
                        "org.gnome.Shell", "--object-path", "/org/gnome/Shell", "--method",
                        "org.freedesktop.DBus.Properties.Get", "org.gnome.Shell",
                        "OverviewActive")
        return code == 0 and "true" in out

    def leave_overview(self):
        """The shell may start in the Overview: Escape leaves it."""
        if wait_until(lambda: not self.overview_active(), timeout=2):
            return
        self.key("Escape")
        self.require(lambda: not self.overview_active(), "the Overview did not close")

    def open_overview(self):
        self.key("super")
        self.require(self.overview_active, "the Overview did not open", timeout=10)


class GnomeWithTray(Gnome):
    name = "gnome-x11-appindicator"
    extension = True


class GnomeWayland(Gnome):
    """GNOME Shell 43 on Wayland, nested in an Xvfb: the keyboard and pointer are the Xvfb's,
    the windows are seen on the shell's XWayland display. No program may bind a key there (the
    portal of GNOME 43 has no global shortcuts): the start-up box says so."""

    name = "gnome-wayland"
    session_type = "wayland"
    alt_space_taken = True

    def __init__(self, environment):
        super().__init__(environment)
        self.outer = None
        self.wayland_display = None
        self.xauthority = None

    def client_environment(self):
        env = super().client_environment()
        if self.wayland_display:
            env["WAYLAND_DISPLAY"] = self.wayland_display
        if self.xauthority:
            env["XAUTHORITY"] = self.xauthority
        return env

    def input(self, *arguments):
        with tempfile.TemporaryFile() as out:
            subprocess.run(["xdotool", *arguments], env=dict(os.environ, DISPLAY=self.outer),
                           stdin=subprocess.DEVNULL, stdout=out, stderr=subprocess.DEVNULL,
                           timeout=60)

    def x(self, *arguments):
        with_auth = dict(os.environ, DISPLAY=self.display, XAUTHORITY=self.xauthority or "")
        with tempfile.TemporaryFile() as out:
            result = subprocess.run(arguments, env=with_auth, stdin=subprocess.DEVNULL,
                                    stdout=out, stderr=subprocess.DEVNULL, timeout=60)
            out.seek(0)
            return result.returncode, out.read().decode(errors="replace")

    def start(self, show_command):
        self.start_namespace()
        self.start_xvfb()
        self.outer, self.display = self.display, None
        self.start_session_bus()
        self.configure(show_command)
        name = "zelvan-" + os.path.basename(self.folder)
        env = dict(self.session_environment(), DISPLAY=self.outer,
                   MUTTER_DEBUG_DUMMY_MODE_SPECS="1280x800")
        self.in_namespace("shell", ["gnome-shell", "--nested", "--wayland", "--wayland-display",
                                    name], env=env)
        self.require(lambda: "GNOME Shell started" in self.read_log("shell"),
                     "GNOME Shell did not start", timeout=60)
        found = re.search(r"Using public X11 display (:\d+)", self.read_log("shell"))
        if not found:
            raise RigError(f"{self.name}: no XWayland display\n{self.logs()}")
        self.display = found.group(1)
        self.wayland_display = name
        runtime = self.base["XDG_RUNTIME_DIR"]
        auth = [f for f in os.listdir(runtime) if f.startswith(".mutter-Xwaylandauth.")]
        self.xauthority = os.path.join(runtime, auth[0]) if auth else None
        # The pointer rests on the nested session's window, where the keys then go.
        self.input("mousemove", "640", "400")
        self.require(self.window_manager_runs, "no window manager on XWayland")
        self.in_namespace("media-keys", ["/usr/libexec/gsd-media-keys"],
                          env=self.session_environment())
        self.require(lambda: self.bus_name_owned("org.gnome.SettingsDaemon.MediaKeys"),
                     "gsd-media-keys did not start")
        if self.extension:
            self.require(lambda: self.bus_name_owned("org.kde.StatusNotifierWatcher"),
                         "the AppIndicator extension's tray did not come")
        self.leave_overview()


class GnomeWaylandWithTray(GnomeWayland):
    name = "gnome-wayland-appindicator"
    extension = True




class Sway(Rig):
    """sway 1.7, headless, as the user `nobody` (it refuses root), whole session included: the
    copy under test and `zelvan --show` must be one user. Keys are wtype's (a virtual keyboard
    on sway's seat); with no pointer, a click on a window is sway's focus command for it.
    swaybar hosts StatusNotifierItem icons but draws no menu; no program may bind a key."""

    name = "sway"
    current_desktop = "sway"
    session_type = "wayland"
    tray = True
    user = "65534"
    XDG_MODIFIERS = {"ctrl": "ctrl", "alt": "alt", "super": "logo", "shift": "shift"}

    def __init__(self, environment):
        super().__init__(environment)
        self.wayland_display = None
        self.swaysock = None
        os.chown(self.folder, int(self.user), int(self.user))

    def as_user(self, arguments):
        return ["setpriv", f"--reuid={self.user}", f"--regid={self.user}", "--clear-groups",
                "--", *arguments]

    def client_environment(self):
        env = super().client_environment()
        if self.wayland_display:
            env["WAYLAND_DISPLAY"] = self.wayland_display
        if self.swaysock:
            env["SWAYSOCK"] = self.swaysock
        return env

    def start(self, show_command):
        self.start_session_bus()
        config = os.path.join(self.folder, "config")
        with open("/etc/sway/config") as f:
            text = f.read()
        with open(config, "w") as f:
            # What sway gives the programs it starts tells its XWayland display.
            f.write(text + "\noutput HEADLESS-1 resolution 1280x800\n"
                    f"bindsym Mod4+z exec {show_command}\n"
                    f"exec echo $DISPLAY >{self.folder}/display.txt\n")
        env = dict(self.client_environment(), WLR_BACKENDS="headless",
                   WLR_LIBINPUT_NO_DEVICES="1", WLR_RENDERER="pixman")
        env.pop("DISPLAY", None)
        runtime = self.base["XDG_RUNTIME_DIR"]
        self.spawn("sway", self.as_user(["sway", "-d", "-c", config]), env=env)

        def socket_named():
            names = [n for n in os.listdir(runtime) if n.startswith("wayland-")
                     and not n.endswith(".lock")]
            socks = [n for n in os.listdir(runtime) if n.startswith("sway-ipc.")]
            return names and socks and (names[0], os.path.join(runtime, socks[0]))
        named = wait_until(socket_named, timeout=START_TIMEOUT)
        if not named:
            raise RigError(f"sway did not start\n{self.logs()}")
        self.wayland_display, self.swaysock = named

        def xwayland():
            try:
                with open(os.path.join(self.folder, "display.txt")) as f:
                    return f.read().strip()
            except FileNotFoundError:
                return None
        self.display = wait_until(xwayland, timeout=START_TIMEOUT)
        if not self.display:
            raise RigError(f"sway: no XWayland display\n{self.logs()}")
        # XWayland lets in its own user alone; the test's X tools run as root.
        subprocess.run(self.as_user(["xhost", "+si:localuser:root"]),
                       env=dict(self.client_environment(), DISPLAY=self.display),
                       stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, timeout=60)
        self.require(lambda: self.x("xdpyinfo")[0] == 0, "XWayland did not let the tests in")
        self.require(lambda: self.bus_name_owned("org.kde.StatusNotifierWatcher"),
                     "swaybar's tray did not come")

    def read_log(self, name):
        try:
            with open(self.log(name), "rb") as f:
                return f.read().decode(errors="replace")
        except FileNotFoundError:
            return ""

    def spawn_as_user(self, name, arguments, **options):
        return self.spawn(name, self.as_user(arguments), **options)

    def wtype(self, *arguments):
        # XWayland drops the first key of every new keymap, and each wtype brings one.
        subprocess.run(self.as_user(["wtype", "-M", "shift", "-m", "shift", "-s", "50",
                                     *arguments]),
                       env=self.client_environment(), stdin=subprocess.DEVNULL,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=60)

    def key(self, *names):
        for name in names:
            *modifiers, last = name.split("+")
            held = [self.XDG_MODIFIERS[m] for m in modifiers]
            arguments = [a for m in held for a in ("-M", m)] + ["-k", last]
            arguments += [a for m in reversed(held) for a in ("-m", m)]
            self.wtype(*arguments)

    def type(self, text):
        self.wtype(text)

    def swaymsg(self, *arguments):
        result = subprocess.run(self.as_user(["swaymsg", *arguments]),
                                env=self.client_environment(), stdin=subprocess.DEVNULL,
                                capture_output=True, timeout=60)
        return result.returncode, result.stdout.decode(errors="replace")

    def click_window(self, window, x, y):
        self.swaymsg(f"[id={int(window)}] focus")

    def place(self, window, x, y, width, height):
        self.swaymsg(f"[id={int(window)}] floating enable, resize set {width} {height}, "
                     f"move position {x} {y}")

    def start_session_bus(self):
        """The tests' own kind of bus, which the user `nobody` may use too."""
        support = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support")
        with open(os.path.join(support, "private_session_bus.conf")) as f:
            config = f.read().replace('<policy context="default">',
                                      '<policy context="default">\n    <allow user="*"/>')
        path = os.path.join(self.folder, "bus.conf")
        with open(path, "w") as f:
            f.write(config)
        super().start_session_bus(["--config-file=" + path])

    def own(self, folder):
        for root, folders, files in os.walk(folder):
            for name in [root] + [os.path.join(root, n) for n in folders + files]:
                os.lchown(name, int(self.user), int(self.user))


class KWinX11(Rig):
    """KWin 5.27 on X11 (kwin_x11 on an Xvfb) with kglobalaccel5, which grabs the keys of the
    shortcuts System Settings gives to commands: a .desktop file for `zelvan --show`,
    registered under Meta+Z. No panel, so no tray; Alt+Space is free for Zelvan's grab."""

    name = "kwin-x11"
    current_desktop = "KDE"
    alt_space_taken = False
    META_Z = 0x10000000 | 0x5A  # Qt's Meta+Z, as kglobalaccel's D-Bus interface carries keys

    def kde_environment(self):
        return dict(self.client_environment(), QT_QPA_PLATFORM="xcb", KDE_FULL_SESSION="true",
                    KDE_SESSION_VERSION="5")

    def gdbus(self, *arguments):
        code, out = run("gdbus", "call", "--address", self.bus_address, "--dest",
                        "org.kde.kglobalaccel", "--object-path", "/kglobalaccel", "--method",
                        *arguments)
        if code != 0:
            raise RigError(f"kwin-x11: {arguments[0]}: {out}\n{self.logs()}")
        return out

    def start(self, show_command):
        self.start_xvfb()
        self.start_session_bus()
        self.spawn("kwin", ["kwin_x11", "--replace"], env=self.kde_environment())
        self.require(self.window_manager_runs, "KWin did not manage the display")
        self.spawn("kglobalaccel", ["kglobalaccel5"], env=self.kde_environment())
        self.require(lambda: self.bus_name_owned("org.kde.kglobalaccel"),
                     "kglobalaccel5 did not start")
        applications = os.path.join(self.base["XDG_DATA_HOME"], "applications")
        os.makedirs(applications, exist_ok=True)
        component = "zelvan-show.desktop"
        with open(os.path.join(applications, component), "w") as f:
            f.write("[Desktop Entry]\nType=Application\nName=Show Zelvan\n"
                    f"Exec={show_command}\n")
        action = f'["{component}", "_launch", "Show Zelvan", "Show Zelvan"]'
        self.gdbus("org.kde.KGlobalAccel.doRegister", action)
        self.gdbus("org.kde.KGlobalAccel.setShortcutKeys", action, f"[([{self.META_Z}, 0, 0, 0],)]",
                   "6")  # present now, with these keys rather than any stored


class KWinWayland(Rig):
    """KWin 5.27 on Wayland as kde_session.py starts it (headless, with XWayland, its own
    kglobalaccel and the KDE portal, which binds no key for a program): a .desktop file for
    `zelvan --show` registered under Meta+Z, pressed on the compositor's own keyboard; a click
    on a window is KWin's activation of it, by a script. No panel, so no tray."""

    name = "kwin-wayland"
    current_desktop = "KDE"
    session_type = "wayland"
    META_Z = 0x10000000 | 0x5A
    KEY_LEFTMETA, KEY_Z = 125, 44  # evdev's codes

    def __init__(self, environment, build_dir):
        super().__init__(environment)
        self.session = kde_session.KdeSession(build_dir)

    def client_environment(self):
        env = dict(self.base)
        env.update({k: v for k, v in self.session.client_environment().items() if v})
        return env

    def logs(self, lines=25):
        return self.session.logs(lines)

    def bus_log(self):
        with open(self.session.log("bus-monitor"), "rb") as f:
            return f.read().decode(errors="replace").splitlines()

    def start(self, show_command):
        try:
            self.session.start()
        except kde_session.SessionError as error:
            raise RigError(f"kwin-wayland: {error}") from error
        self.display = self.session.display
        self.bus_address = self.session.bus_address
        applications = os.path.join(self.session.home, ".local/share/applications")
        component = "zelvan-show.desktop"
        with open(os.path.join(applications, component), "w") as f:
            f.write(f"[Desktop Entry]\nType=Application\nName=Show Zelvan\nExec={show_command}\n")
        action = f'["{component}", "_launch", "Show Zelvan", "Show Zelvan"]'
        accel = ("org.kde.kglobalaccel", "/kglobalaccel")
        self.session.gdbus(*accel, "org.kde.KGlobalAccel.doRegister", action)
        self.session.gdbus(*accel, "org.kde.KGlobalAccel.setShortcutKeys", action,
                           f"[([{self.META_Z}, 0, 0, 0],)]", "6")

    def press_show_key(self):
        self.session.press_keys(self.KEY_LEFTMETA, self.KEY_Z)

    def click_window(self, window, x, y):
        self.session.run_script(
            "const c = workspace.clientList().find(c => c.windowId == %d);\n"
            "if (c) workspace.activeClient = c;\n" % int(window))

    def stop(self):
        try:
            self.session.stop()
        finally:
            super().stop()
