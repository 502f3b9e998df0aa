"""Drives the real Windows program under Wine on an X display, as a user would."""

import os
import shutil
import subprocess

from desktop import Launcher, run


class WineLauncher(Launcher):
    """One copy of zelvan.exe in a folder of its own, with its history beside it."""

    def __init__(self, build_dir, history=None):
        super().__init__()
        self.exe = os.path.join(self.folder, "zelvan.exe")
        shutil.copy(os.path.join(build_dir, "app/win32/zelvan.exe"), self.exe)
        helpers = os.path.join(build_dir, "tests/platform/win32")
        for helper in ("zelvan_probe.exe", "zelvan_send_hotkey.exe", "zelvan_hold_file.exe"):
            shutil.copy(os.path.join(helpers, helper), self.folder)
        self.history_path = os.path.join(self.folder, "history")
        self.write_history(history)

    def start(self, *arguments):
        env = dict(os.environ)
        env["ZELVAN_PROBE_OUT"] = self.probe_log
        env["WINEPATH"] = "Z:" + self.folder.replace("/", "\\")
        with open(os.path.join(self.folder, "wine.log"), "ab") as log:
            process = subprocess.Popen(["wine", self.exe, *arguments], cwd=self.folder, env=env,
                                       stdin=subprocess.DEVNULL, stdout=log, stderr=log)
        self.processes.append(process)
        return process

    def hotkey(self):
        run("wine", os.path.join(self.folder, "zelvan_send_hotkey.exe"))
