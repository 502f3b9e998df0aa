"""KWin 5.27 on X11 (kwin_x11 with kglobalaccel5) and on Wayland (kde_session.py's session)."""

import os

import kde_session
from desktop import run
from desktop_rigs import Rig, RigError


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
