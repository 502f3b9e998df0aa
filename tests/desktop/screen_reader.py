"""Orca, the screen reader, on a private accessibility bus: what it would say is read from its
debug output, with no synthesiser and no sound card behind it."""

import os
import re
import subprocess
import threading
import tty

from desktop import wait_until

# Orca logs every utterance as it hands it to speech, also when no speech server answers: the
# text in quotes, the voice when it is not the default one, then the voice's settings.
UTTERANCE = re.compile(r"SPEECH OUTPUT: '(.*)'(?: voice=\w+)? ?[\[{].*$")
# The window Orca takes the keys and the focus to be in.
ACTIVE_WINDOW = re.compile(
    r"(?:active window (?:to|is) |WINDOW: +|INFO: (?=\[.* can be active window$))"
    r"\[[\w ]+ \| ([^]]*)\]")
# Its last step of starting: from here on it reads the events of the desktop.
READY = "ORCA: Startup complete notification made"


def utterances(lines):
    """The texts spoken in debug lines, in order."""
    found = []
    for line in lines:
        match = UTTERANCE.search(line)
        if match:
            found.append(match.group(1).strip())  # a key's name ends in a space
    return found


class ScreenReader:
    """One Orca on the session bus of an AccessibilityBus, with its own HOME and settings.
    Its debug output goes to a terminal, which Python writes line by line (to a file it would
    come in blocks of 8 KiB, long after the words)."""

    def __init__(self, bus, folder):
        self.folder = folder
        self.lines = []
        self.lock = threading.Lock()
        for name in ("home", "data", "config", "cache", "run"):
            os.makedirs(os.path.join(folder, name), mode=0o700, exist_ok=True)
        self.master, self.terminal = os.openpty()
        tty.setraw(self.terminal)  # no carriage returns added, nothing echoed
        self.log = open(os.path.join(folder, "orca-debug.log"), "w")
        env = dict(os.environ, DBUS_SESSION_BUS_ADDRESS=bus.address,
                   HOME=os.path.join(folder, "home"),
                   XDG_DATA_HOME=os.path.join(folder, "data"),
                   XDG_CONFIG_HOME=os.path.join(folder, "config"),
                   XDG_CACHE_HOME=os.path.join(folder, "cache"),
                   XDG_RUNTIME_DIR=os.path.join(folder, "run"),
                   # Its settings live in memory: no dconf service is on the private bus.
                   GSETTINGS_BACKEND="memory",
                   # No speech dispatcher is started: Orca speaks to none and logs every word.
                   SPEECHD_CMD="/bin/false")
        with open(os.path.join(folder, "orca.log"), "ab") as out:
            self.process = subprocess.Popen(
                ["orca", "--disable", "braille", "--user-prefs", os.path.join(folder, "orca"),
                 "--debug-file", os.ttyname(self.terminal)],
                env=env, stdin=subprocess.DEVNULL, stdout=out, stderr=out)
        self.reader = threading.Thread(target=self._read, daemon=True)
        self.reader.start()

    def _read(self):
        pending = b""
        while True:
            try:
                chunk = os.read(self.master, 65536)
            except OSError:
                break
            if not chunk:
                break
            pending += chunk
            *whole, pending = pending.split(b"\n")
            text = [line.decode(errors="replace") for line in whole]
            with self.lock:
                self.lines.extend(text)
            self.log.write("".join(line + "\n" for line in text))
            self.log.flush()

    def wait_ready(self, timeout=120.0):
        """Whether Orca started and listens to the desktop; it can take a minute on a loaded
        machine."""
        return bool(wait_until(lambda: self.process.poll() is None and self.has_line(READY),
                               timeout=timeout, step=0.2))

    def has_line(self, text, mark=0):
        with self.lock:
            return any(text in line for line in self.lines[mark:])

    def wait_line(self, mark, text, timeout=30.0):
        """Whether a debug line holding the text came after the mark, by the deadline."""
        return bool(wait_until(lambda: self.has_line(text, mark), timeout=timeout, step=0.1))

    def mark(self):
        """A place in what was said: said_since(mark) gives what came after it."""
        with self.lock:
            return len(self.lines)

    def said_since(self, mark):
        with self.lock:
            return utterances(self.lines[mark:])

    def windows_since(self, mark):
        """The names of the windows Orca took to be active since the mark."""
        with self.lock:
            return [match.group(1) for match in map(ACTIVE_WINDOW.search, self.lines[mark:])
                    if match]

    def tail(self, count=60):
        """The last debug lines, for a failure's message."""
        with self.lock:
            return "\n".join(self.lines[-count:])

    def wait_said(self, mark, condition, timeout=30.0):
        """What was said since the mark, once the condition holds on it (or at the deadline)."""
        said = []

        def holds():
            nonlocal said
            said = self.said_since(mark)
            return condition(said)
        wait_until(holds, timeout=timeout, step=0.1)
        return said

    def stop(self):
        # Orca's own handler of SIGTERM waits for its event loop, which may never come round.
        self.process.kill()
        self.process.wait(timeout=10)
        os.close(self.terminal)
        self.reader.join(timeout=10)
        os.close(self.master)
        self.log.close()
