"""GNOME Shell 43, on X11 and on Wayland, with and without Ubuntu's AppIndicator tray."""

import os
import re
import subprocess
import tempfile

from desktop import run, wait_until
from desktop_rigs import Rig, RigError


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
