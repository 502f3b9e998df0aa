"""A headless KDE Plasma Wayland session of a test's own, made of Debian's real programs: the
KWin compositor with XWayland, its built-in shortcut daemon (kglobalaccel), the desktop portal
and KDE's portal back end, all on a private session bus and a private runtime folder.

What was learnt building it:
- The packaged kwin_wayland carries a file capability (cap_sys_resource), which a sandbox that
  refuses file capabilities answers with "Operation not permitted"; a copy has none. The copy
  must keep the name kwin_wayland: KWin's own Qt platform plugin refuses to load otherwise.
- Under Wayland KWin runs kglobalaccel itself (org.kde.kglobalaccel belongs to kwin_wayland);
  a separate kglobalaccel5 is not needed.
- KWin starts the programs named after its options once XWayland is up, with DISPLAY set:
  that is how the test learns which X display XWayland took.
- KDE's portal back end is a Qt 5 program that picks xcb unless XDG_SESSION_TYPE is wayland,
  and needs Qt 5's Wayland plugin (qtwayland5) there.
- The portal front end (1.16) reads its back ends' .portal files from XDG_DESKTOP_PORTAL_DIR.
- KWin offers its fake input protocol (keys on the compositor's own keyboard; keys sent to
  XWayland never reach its shortcuts) only to a program whose .desktop file, found by the path
  of the program, lists org_kde_kwin_fake_input under X-KDE-Wayland-Interfaces.
- kglobalaccel matches key sequences: Alt pressed alone comes before Alt+Space, which still
  matches. A shortcut given with setShortcutKeys fires on its key only when its flags mark it
  present (SetPresent); invokeShortcut runs it either way.
- KWin's scripts print to its log under kwin_scripting, the one way found here to list its
  native Wayland windows.
- kscreen-doctor (libkf5screen-bin) moves and switches off KWin's virtual outputs, as System
  Settings does. KWin keeps an X11 window that moves itself inside its output.
"""

import json
import os
import re
import shutil
import signal
import subprocess
import tempfile

from desktop import PATIENCE, wait_until

SUPPORT_DIR = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support")
KWIN = "/usr/bin/kwin_wayland"
PORTAL = "/usr/libexec/xdg-desktop-portal"
KDE_PORTAL = "/usr/lib/x86_64-linux-gnu/libexec/xdg-desktop-portal-kde"
KDE_PORTAL_NAME = "org.freedesktop.impl.portal.desktop.kde"
PORTAL_NAME = "org.freedesktop.portal.Desktop"
# Starting KWin, XWayland and the portals loads a 2-core machine for several seconds.
START_TIMEOUT = 90.0


class SessionError(RuntimeError):
    pass


def _end_on_terminate(signal_number, _frame):
    """A terminated test ends as a failed one, so that its clean-ups stop the session: its
    processes run in sessions of their own, which no signal to the test reaches."""
    raise SystemExit(128 + signal_number)


signal.signal(signal.SIGTERM, _end_on_terminate)


class KdeSession:
    """Start with start(); stop() ends every process it started, also after a failed start.
    `kde_back_end` False leaves the front end without any back end, as on a desktop whose
    portal has no global shortcuts. `outputs` monitors of 1280 x 800 stand side by side."""

    def __init__(self, build_dir, kde_back_end=True, outputs=1):
        self.build_dir = build_dir
        self.kde_back_end = kde_back_end
        self.output_count = outputs
        self.folder = tempfile.mkdtemp(prefix="zelvan-kde-")
        self.runtime = os.path.join(self.folder, "run")
        self.home = os.path.join(self.folder, "home")
        for path in (self.runtime, self.home):
            os.makedirs(path, mode=0o700)
        self.processes = []  # each the leader of a process group of its own
        self.bus_address = None
        self.display = None
        self.wayland_display = "zelvan-kde"
        self.scripts = 0  # KWin scripts run so far

    def log(self, name):
        return os.path.join(self.folder, name + ".log")

    def logs(self, lines=30):
        """The last lines of every program's output, for a failure's description."""
        parts = []
        for name in sorted(os.listdir(self.folder)):
            if name.endswith(".log") and name != "bus-monitor.log":
                with open(os.path.join(self.folder, name), "rb") as f:
                    tail = f.read().decode(errors="replace").splitlines()[-lines:]
                parts.append(f"--- {name}:\n" + "\n".join(tail))
        return "\n".join(parts)

    def environment(self, **extra):
        """What every program of the session sees, and nothing of the test's own desktop."""
        env = {
            "PATH": os.environ.get("PATH", "/usr/bin:/bin"),
            "LANG": "C.UTF-8",
            "HOME": self.home,
            "XDG_RUNTIME_DIR": self.runtime,
            "XDG_CONFIG_HOME": os.path.join(self.home, ".config"),
            "XDG_DATA_HOME": os.path.join(self.home, ".local/share"),
            "XDG_CACHE_HOME": os.path.join(self.home, ".cache"),
            "XDG_CURRENT_DESKTOP": "KDE",
            "XDG_SESSION_TYPE": "wayland",
        }
        if self.bus_address:
            env["DBUS_SESSION_BUS_ADDRESS"] = self.bus_address
        env.update(extra)
        return env

    def client_environment(self):
        """The variables a program of this session gets (those KWin gives what it starts)."""
        return {"DISPLAY": self.display, "WAYLAND_DISPLAY": self.wayland_display,
                "XDG_RUNTIME_DIR": self.runtime, "DBUS_SESSION_BUS_ADDRESS": self.bus_address,
                "XDG_CURRENT_DESKTOP": "KDE", "XDG_SESSION_TYPE": "wayland",
                "QT_QPA_PLATFORM": None}

    def spawn(self, name, arguments, env, stdout=None):
        with open(self.log(name), "ab") as log:
            process = subprocess.Popen(arguments, env=env, stdin=subprocess.DEVNULL,
                                       stdout=stdout or log, stderr=log, start_new_session=True)
        self.processes.append(process)
        return process

    def require(self, condition, what, timeout=START_TIMEOUT):
        if not wait_until(condition, timeout=timeout, step=0.1):
            raise SessionError(f"{what} within {timeout * PATIENCE:.0f} s\n{self.logs()}")

    def start(self):
        for program in (KWIN, PORTAL, KDE_PORTAL):
            if not os.path.exists(program):
                raise SessionError(f"{program} is missing: scripts/install-deps installs it")
        bus = self.spawn("bus", ["dbus-daemon", "--config-file=" +
                                 os.path.join(SUPPORT_DIR, "private_session_bus.conf"),
                                 "--nofork", "--print-address"],
                         self.environment(), stdout=subprocess.PIPE)
        self.bus_address = bus.stdout.readline().decode().strip()
        bus.stdout.close()
        if not self.bus_address:
            raise SessionError("the session bus did not start\n" + self.logs())
        # Every message on the bus, to see what the portal answered.
        self.spawn("bus-monitor", ["dbus-monitor", "--address", self.bus_address],
                   self.environment())

        # KWin offers its fake keyboard only to programs whose .desktop file asks for it.
        applications = os.path.join(self.home, ".local/share/applications")
        os.makedirs(applications)
        with open(os.path.join(applications, "zelvan-kwin-fake-key.desktop"), "w") as f:
            f.write("[Desktop Entry]\nType=Application\nName=Zelvan test keys\nNoDisplay=true\n"
                    f"Exec={self.key_helper()}\n"
                    "X-KDE-Wayland-Interfaces=org_kde_kwin_fake_input\n")

        kwin = os.path.join(self.folder, "bin", "kwin_wayland")
        os.makedirs(os.path.dirname(kwin))
        shutil.copy(KWIN, kwin)  # without the file capability, see above
        report = os.path.join(self.folder, "bin", "report-display")
        display_file = os.path.join(self.folder, "display")
        with open(report, "w") as f:
            f.write(f'#!/bin/sh\nprintf %s "$DISPLAY" > "{display_file}.new" && '
                    f'mv "{display_file}.new" "{display_file}"\n')
        os.chmod(report, 0o755)
        # QPainter compositing: no software OpenGL on a machine without a GPU.
        # What its scripts print (windows() below) goes to its log.
        self.spawn("kwin", [kwin, "--virtual", "--xwayland", "--socket", self.wayland_display,
                            "--width", "1280", "--height", "800",
                            "--output-count", str(self.output_count), report],
                   self.environment(KWIN_COMPOSE="Q", QT_LOGGING_RULES="kwin_scripting.debug=true"))
        self.require(lambda: os.path.exists(display_file), "KWin did not start XWayland")
        with open(display_file) as f:
            self.display = f.read().strip()
        self.require(lambda: self.has_name("org.kde.kglobalaccel"),
                     "KWin did not take kglobalaccel's name")

        portals = os.path.join(self.folder, "portals")
        os.makedirs(portals)
        if self.kde_back_end:
            shutil.copy("/usr/share/xdg-desktop-portal/portals/kde.portal", portals)
            self.spawn("kde-portal", [KDE_PORTAL], self.environment(
                WAYLAND_DISPLAY=self.wayland_display,
                QT_LOGGING_RULES="xdp-kde-GlobalShortcuts.debug=true"))
            self.require(lambda: self.has_name(KDE_PORTAL_NAME),
                         "KDE's portal back end did not take its name")
        self.start_portal()

    def start_portal(self):
        self.portal = self.spawn("portal", [PORTAL, "--verbose"], self.environment(
            WAYLAND_DISPLAY=self.wayland_display,
            XDG_DESKTOP_PORTAL_DIR=os.path.join(self.folder, "portals")))
        self.require(lambda: self.has_name(PORTAL_NAME), "the desktop portal did not start")

    def restart_portal(self):
        """Ends the portal front end and starts another, as when it restarts in a session."""
        self.signal_group(self.portal, signal.SIGTERM)
        self.portal.wait(timeout=30 * PATIENCE)
        self.processes.remove(self.portal)  # its group is gone: never signal it again
        self.require(lambda: not self.has_name(PORTAL_NAME), "the portal's name stayed")
        self.start_portal()

    def key_helper(self):
        return os.path.abspath(os.path.join(self.build_dir, "tests/app/linux/zelvan_kwin_fake_key"))

    def press_keys(self, *codes):
        """Presses the keys (evdev codes) together on the compositor's keyboard."""
        helper = self.key_helper()
        if not os.path.exists(helper):
            raise SessionError(f"{helper} is missing: it needs plasma-wayland-protocols and "
                               "libwayland-dev, which scripts/install-deps installs")
        with open(self.log("keys"), "ab") as log:
            subprocess.run([helper, *map(str, codes)], env=self.environment(
                WAYLAND_DISPLAY=self.wayland_display), stdin=subprocess.DEVNULL, stdout=log,
                stderr=log, timeout=30, check=True)

    def run_script(self, text):
        """Runs a script of KWin's own (KWin's scripting API, e.g. to activate a window) and
        waits until KWin has run it."""
        self.scripts += 1
        marker = f"zelvan-script-{self.scripts}"
        script = os.path.join(self.folder, marker + ".js")
        with open(script, "w") as f:
            f.write(text + f'print("{marker} done");\n')
        kwin = ("org.kde.KWin", "/Scripting")
        self.gdbus(*kwin, "org.kde.kwin.Scripting.loadScript", script, marker)
        self.gdbus(*kwin, "org.kde.kwin.Scripting.start")

        def ran():
            with open(self.log("kwin"), "rb") as f:
                return f"js: {marker} done" in f.read().decode(errors="replace")
        done = wait_until(ran, timeout=15)
        self.gdbus(*kwin, "org.kde.kwin.Scripting.unloadScript", marker)
        return bool(done)

    def windows(self):
        """KWin's windows, Wayland's and XWayland's, as (class, caption, active, width) each; None
        when KWin does not answer in time. A script of KWin's own prints them to its log."""
        self.scripts += 1
        marker = f"zelvan-windows-{self.scripts}"
        script = os.path.join(self.folder, marker + ".js")
        with open(script, "w") as f:
            f.write(f'print("{marker} " + JSON.stringify(workspace.clientList().map(\n'
                    '    c => [c.resourceClass, c.caption, c.active, c.width])));\n')
        kwin = ("org.kde.KWin", "/Scripting")
        self.gdbus(*kwin, "org.kde.kwin.Scripting.loadScript", script, marker)
        self.gdbus(*kwin, "org.kde.kwin.Scripting.start")

        def printed():
            with open(self.log("kwin"), "rb") as f:
                for line in f.read().decode(errors="replace").splitlines():
                    if line.startswith(f"js: {marker} "):
                        return [tuple(w) for w in json.loads(line.split(" ", 2)[2])] or [()]
            return None
        found = wait_until(printed, timeout=15)
        self.gdbus(*kwin, "org.kde.kwin.Scripting.unloadScript", marker)
        return None if found is None else [w for w in found if w]

    def kscreen(self, *arguments):
        """Runs kscreen-doctor on the session, as System Settings changes its monitors."""
        if not shutil.which("kscreen-doctor"):
            raise SessionError("kscreen-doctor is missing: scripts/install-deps installs it")
        env = self.environment(WAYLAND_DISPLAY=self.wayland_display, QT_QPA_PLATFORM="wayland")
        with tempfile.TemporaryFile() as out:
            result = subprocess.run(["kscreen-doctor", *arguments], env=env,
                                    stdin=subprocess.DEVNULL, stdout=out,
                                    stderr=subprocess.STDOUT, timeout=60)
            out.seek(0)
            text = re.sub(r"\x1b\[[0-9;]*m", "", out.read().decode(errors="replace"))
        if result.returncode != 0:
            raise SessionError(f"kscreen-doctor {' '.join(arguments)}: {text}")
        return text

    def outputs(self):
        """The enabled outputs, by name, each as (left, top, width, height)."""
        found = {}
        for line in self.kscreen("--outputs").splitlines():
            match = re.match(r"Output: \d+ (\S+) enabled .* Geometry: (-?\d+),(-?\d+) (\d+)x(\d+)",
                             line)
            if match:
                found[match.group(1)] = tuple(int(v) for v in match.groups()[1:])
        return found

    def has_name(self, name):
        _, out = self.bus("dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus",
                          "/org/freedesktop/DBus", "org.freedesktop.DBus.NameHasOwner",
                          "string:" + name)
        return out.strip().endswith("true")

    def bus(self, *command):
        """Runs a D-Bus tool (dbus-send, gdbus) on the session's bus."""
        env = dict(os.environ, DBUS_SESSION_BUS_ADDRESS=self.bus_address)
        with tempfile.TemporaryFile() as out:
            result = subprocess.run(command, env=env,
                                    stdin=subprocess.DEVNULL, stdout=out,
                                    stderr=subprocess.STDOUT, timeout=60)
            out.seek(0)
            return result.returncode, out.read().decode(errors="replace")

    def gdbus(self, destination, path, method, *arguments):
        code, out = self.bus("gdbus", "call", "--session", "--dest", destination, "--object-path", path,
                             "--method", method, *arguments)
        if code != 0:
            raise SessionError(f"{method}: {out}")
        return out.strip()

    def bus_messages(self):
        """The messages the monitor saw, each as (header line, body text with its blanks
        folded), in order."""
        with open(self.log("bus-monitor"), "rb") as f:
            text = f.read().decode(errors="replace")
        messages = []
        for line in text.splitlines():
            if line and not line[0].isspace():
                messages.append([line, ""])
            elif messages:
                messages[-1][1] += " " + line.strip()
        return [(header, " ".join(body.split())) for header, body in messages]

    def stop(self):
        for process in reversed(self.processes):
            self.signal_group(process, signal.SIGTERM)
        for process in reversed(self.processes):
            try:
                process.wait(timeout=10 * PATIENCE)
            except subprocess.TimeoutExpired:
                self.signal_group(process, signal.SIGKILL)
                process.wait(timeout=10)
        # Anything that left its group (a program kglobalaccel or a portal started) still
        # carries this session's runtime folder.
        stray = wait_until(lambda: not self.session_processes(signal.SIGKILL), timeout=10)
        shutil.rmtree(self.folder, ignore_errors=True)
        if stray is None:
            raise SessionError(f"processes of the session outlived it: {self.session_processes()}")

    @staticmethod
    def signal_group(process, sig):
        try:
            os.killpg(process.pid, sig)
        except (ProcessLookupError, PermissionError):
            pass

    def session_processes(self, sig=None):
        """The live processes whose environment holds this session's runtime folder; sends
        them `sig` when one is given."""
        marker = b"XDG_RUNTIME_DIR=" + self.runtime.encode() + b"\0"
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
