"""Drives the real Linux program on an X display with a tray host, as a user would."""

import os
import subprocess

from desktop import Launcher, run, wait_until, xdotool


class LinuxLauncher(Launcher):
    """One copy of zelvan with its own XDG folders; a probe program named zelvan_probe is on
    its PATH and logs its arguments."""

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

    def start(self, *arguments):
        env = dict(os.environ)
        env.update(self.environment())
        env.update({
            "XDG_DATA_HOME": os.path.join(self.folder, "data"),
            "XDG_CONFIG_HOME": os.path.join(self.folder, "config"),
            "XDG_RUNTIME_DIR": os.path.join(self.folder, "run"),
            "HOME": os.path.join(self.folder, "home"),
            "PATH": self.bin + ":" + env.get("PATH", "/usr/bin:/bin"),
            "ZELVAN_PROBE_LOG": self.probe_log,
            "ZELVAN_PROBE_OUT": os.path.join(self.folder, "probe-report"),
        })
        # ZELVAN_WRAPPER runs the program under a checker, e.g. valgrind.
        wrapper = os.environ.get("ZELVAN_WRAPPER", "").split()
        with open(os.path.join(self.folder, "zelvan.log"), "ab") as log:
            process = subprocess.Popen(wrapper + [os.path.join(self.build_dir, "app/linux/zelvan"),
                                                  *arguments],
                                       cwd=self.folder, env=env, stdin=subprocess.DEVNULL,
                                       stdout=log, stderr=log)
        self.processes.append(process)
        return process

    def environment(self):
        return {}

    def hotkey(self):
        xdotool("key", "alt+space")


SUPPORT_DIR = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support")


class WaylandLauncher(LinuxLauncher):
    """A copy that believes it runs on Wayland, on a session bus of its own where the fake
    desktop portal answers (or, with portal_arguments None, no portal does). The hot key is
    the portal's: pressing it asks the fake portal to send Activated."""

    def __init__(self, build_dir, history=None, portal_arguments=()):
        super().__init__(build_dir, history)
        self.portal_log = os.path.join(self.folder, "portal.log")
        self.bus_processes = []
        daemon = subprocess.Popen(
            ["dbus-daemon", "--config-file=" + os.path.join(SUPPORT_DIR, "private_session_bus.conf"),
             "--nofork", "--print-address"], stdout=subprocess.PIPE)
        self.bus_processes.append(daemon)
        self.bus_address = daemon.stdout.readline().decode().strip()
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
