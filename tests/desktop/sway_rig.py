"""sway 1.7, headless, as a user of its own."""

import os
import subprocess

from desktop import wait_until
from desktop_rigs import START_TIMEOUT, Rig, RigError


class Sway(Rig):
    """sway 1.7, headless, as the user `nobody` (it refuses root), whole session included: the
    copy under test and `zelvan --show` must be one user. Keys are wtype's (a virtual keyboard
    on sway's seat); with no pointer, a click on a window is sway's focus command for it.
    swaybar hosts StatusNotifierItem icons but draws no menu; no program may bind a key."""

    name = "sway"
    # sway 1.7 as Debian ships it names no desktop: Zelvan must know it by its socket.
    current_desktop = ""
    session_type = "wayland"
    tray = True
    user = "65534"
    XDG_MODIFIERS = {"ctrl": "ctrl", "alt": "alt", "super": "logo", "shift": "shift"}

    def __init__(self, environment):
        super().__init__(environment)
        self.base.pop("XDG_CURRENT_DESKTOP", None)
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
