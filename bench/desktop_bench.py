"""The Linux program as a user feels it, beside its peers: keystroke to screen in the shown
window (and in dmenu and rofi fed the same lines), hot key to screen, start-up and idle
memory, at several history sizes, and a path text over large folders.

Run on an X display with a tray host (scripts/bench starts one):
    python3 bench/desktop_bench.py BUILD_DIR
Every figure is the median of several runs. Repaints are seen through X Damage by
zelvan_keystroke_to_screen; keys go through XTest as a keyboard's would.
"""

import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "tests", "desktop"))
from desktop import run, wait_until, windows_named, xdotool  # noqa: E402

HEADS = ["firefox https://example.org/page/", "gimp ~/Pictures/photo-",
         "libreoffice /home/ada/Documents/Report ", "Code /srv/project/src/module_",
         "xterm -e htop #", "документ ", "abcdef ", "ssh build-host-", "/usr/bin/python3 script_"]
TYPING = ["a", "b", "c", "BackSpace", "BackSpace", "BackSpace"] * 3
RUNS = 5


def commands(count):
    """The benchmark's history: commands of the kinds people type, all distinct."""
    return [HEADS[i % len(HEADS)] + str(i * 7919 % 1000003) for i in range(count)]


def median(values):
    values = [v for v in values if v == v]
    return statistics.median(values) if values else float("nan")


class Bench:
    def __init__(self, build):
        self.build = build
        self.tool = os.path.join(build, "bench/zelvan_keystroke_to_screen")

    def latencies(self, window, keys):
        code, out = run(self.tool, window, *keys)
        return [float(line.split()[1]) for line in out.splitlines() if line.strip()] if code == 0 else []

    def start_zelvan(self, lines):
        """Starts the program with a history of `lines`; returns the process, its folder and
        the time from start to its tray icon docked."""
        folder = tempfile.mkdtemp(prefix="zelvan-bench-")
        data = os.path.join(folder, "data", "zelvan")
        os.makedirs(data)
        with open(os.path.join(data, "history"), "w", encoding="utf-8") as f:
            f.write("".join(line + "\r\n" for line in lines))
        env = dict(os.environ, HOME=folder, XDG_DATA_HOME=os.path.join(folder, "data"),
                   XDG_CONFIG_HOME=os.path.join(folder, "config"))
        started = time.monotonic()
        process = subprocess.Popen([os.path.join(self.build, "app/linux/zelvan")], env=env,
                                   stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                   stderr=subprocess.DEVNULL)
        wait_until(tray_icon_docked, timeout=60, step=0.002)
        return process, folder, time.monotonic() - started, started

    @staticmethod
    def stop(process, folder):
        process.kill()
        process.wait()
        shutil.rmtree(folder, ignore_errors=True)
        wait_until(lambda: not windows_named("Zelvan") and not tray_icon_docked(), timeout=5)

    def zelvan(self, size):
        lines = commands(size)
        ready, rss, cold, warm, keys = [], [], [], [], []
        for attempt in range(RUNS):
            process, folder, elapsed, started = self.start_zelvan(lines)
            ready.append(elapsed * 1000)
            # Alt+Space half a second after start: the window comes up with its rows.
            time.sleep(max(0.0, 0.5 - (time.monotonic() - started)))
            pressed = time.monotonic()
            xdotool("key", "alt+space")
            window = wait_until(lambda: (windows_named("Zelvan") or [None])[0], timeout=30,
                                step=0.001)
            cold.append((time.monotonic() - pressed) * 1000)
            time.sleep(0.3)
            if attempt == 0:
                keys = self.latencies(window, TYPING)
                for _ in range(RUNS):
                    xdotool("key", "Escape")
                    wait_until(lambda: not windows_named("Zelvan"), timeout=5)
                    time.sleep(0.2)
                    warm.extend(self.latencies(window, ["Alt_L+space"]))
            xdotool("key", "Escape")
            time.sleep(1)
            rss.append(vm_rss_mib(process.pid))
            self.stop(process, folder)
        return {"keys": median(keys), "ready": median(ready), "rss": median(rss),
                "cold": median(cold), "warm": median(warm)}

    def peer(self, command, window_class, size):
        if not shutil.which(command[0]):
            return {"keys": float("nan"), "rss": float("nan")}
        process = subprocess.Popen(command, stdin=subprocess.PIPE, stdout=subprocess.DEVNULL,
                                   stderr=subprocess.DEVNULL)
        process.stdin.write("".join(line + "\n" for line in commands(size)).encode())
        process.stdin.close()

        def found():
            code, out = run("xdotool", "search", "--onlyvisible", "--class", window_class)
            return out.split()[0] if code == 0 and out.split() else None

        window = wait_until(found, timeout=120, step=0.01)
        time.sleep(0.5)
        result = {"keys": median(self.latencies(window, TYPING)) if window else float("nan"),
                  "rss": vm_rss_mib(process.pid)}
        process.kill()
        process.wait()
        return result

    def folder(self, entries):
        """Keystroke to screen for a path text whose folder holds `entries` entries."""
        big = tempfile.mkdtemp(prefix="zelvan-folder-")
        for i in range(entries):
            open(os.path.join(big, f"entry-{i}"), "w").close()
        process, home, _, _ = self.start_zelvan([])
        xdotool("key", "alt+space")
        window = wait_until(lambda: (windows_named("Zelvan") or [None])[0], timeout=30)
        time.sleep(0.3)
        xdotool("type", "--delay", "20", big + "/entr")
        time.sleep(1)
        keys = self.latencies(window, ["y", "BackSpace"] * 4)
        self.stop(process, home)
        shutil.rmtree(big, ignore_errors=True)
        return median(keys)

    def trivial_qt(self):
        ready, rss = [], []
        for _ in range(RUNS):
            started = time.monotonic()
            process = subprocess.Popen([os.path.join(self.build, "bench/zelvan_trivial_qt")],
                                       stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                       stderr=subprocess.DEVNULL)
            wait_until(lambda: windows_named("TrivialQt"), timeout=20, step=0.002)
            ready.append((time.monotonic() - started) * 1000)
            time.sleep(1)
            rss.append(vm_rss_mib(process.pid))
            process.kill()
            process.wait()
        return median(ready), median(rss)


def vm_rss_mib(pid):
    try:
        with open(f"/proc/{pid}/status") as status:
            for line in status:
                if line.startswith("VmRSS:"):
                    return int(line.split()[1]) / 1024
    except OSError:
        pass
    return float("nan")


def tray_icon_docked():
    _, out = run("xwininfo", "-root", "-tree")
    return any('"Zelvan": ("zelvan"' in line and " 22x22+" in line for line in out.splitlines())


def main():
    bench = Bench(sys.argv[1])
    trivial_ready, trivial_rss = bench.trivial_qt()
    print(f"trivial Qt 6 Widgets program: start to window mapped {trivial_ready:.0f} ms, "
          f"idle VmRSS {trivial_rss:.1f} MiB")
    print()
    print("history  | keystroke to screen, ms        | zelvan start  idle RSS | Alt+Space to"
          " window, ms     | peers' RSS, MiB")
    print("entries  | zelvan   dmenu    rofi  z/dmenu |  to tray, ms      MiB  | warm, painted"
          "  0.5 s after start | dmenu   rofi")
    for size in (0, 10_000, 100_000, 1_000_000):
        z = bench.zelvan(size)
        d = bench.peer(["dmenu", "-i"], "dmenu", size) if size else {"keys": float("nan"), "rss": float("nan")}
        r = bench.peer(["rofi", "-dmenu", "-i"], "rofi", size) if size else {"keys": float("nan"), "rss": float("nan")}
        print(f"{size:>8} | {z['keys']:>6.2f} {d['keys']:>7.2f} {r['keys']:>7.2f} "
              f"{z['keys'] / d['keys']:>8.2f} | {z['ready']:>11.0f} {z['rss']:>9.1f}  |"
              f" {z['warm']:>13.2f} {z['cold']:>18.0f} | {d['rss']:>5.1f} {r['rss']:>6.1f}")
    print()
    for entries in (10_000, 100_000):
        print(f"path text over a folder of {entries} entries: keystroke to screen "
              f"{bench.folder(entries):.1f} ms")


if __name__ == "__main__":
    main()
