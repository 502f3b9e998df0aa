"""Drives the real Linux program on an X display with a tray host, as a user would."""

import os
import subprocess

from desktop import Launcher, xdotool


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

    def hotkey(self):
        xdotool("key", "alt+space")
