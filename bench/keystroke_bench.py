"""Keystroke to screen: the time from a key press to the list having repainted, in the shown
Linux window and in dmenu and rofi fed the same lines, at several history sizes; and the
Linux program's start-up and idle memory at those sizes.

Run on an X display with a tray host (scripts/bench starts one):
    python3 bench/keystroke_bench.py BUILD_DIR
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
SIZES = [10_000, 100_000, 1_000_000]
KEYS = ["a", "b", "c", "BackSpace", "BackSpace", "BackSpace"] * 3


def commands(count):
    """The benchmark's history: commands of the kinds people type, all distinct."""
    return [HEADS[i % len(HEADS)] + str(i * 7919 % 1000003) for i in range(count)]


def latencies(tool, window):
    code, out = run(tool, window, *KEYS)
    if code != 0:
        return []
    return [float(line.split()[1]) for line in out.splitlines() if line.strip()]


def vm_rss_mib(pid):
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith("VmRSS:"):
                return int(line.split()[1]) / 1024
    return 0.0


def zelvan(build, folder, lines):
    data = os.path.join(folder, "data", "zelvan")
    os.makedirs(data, exist_ok=True)
    with open(os.path.join(data, "history"), "w", encoding="utf-8") as f:
        f.write("".join(line + "\r\n" for line in lines))
    env = dict(os.environ, HOME=folder, XDG_DATA_HOME=os.path.join(folder, "data"),
               XDG_CONFIG_HOME=os.path.join(folder, "config"))
    started = time.monotonic()
    process = subprocess.Popen([os.path.join(build, "app/linux/zelvan")], env=env,
                               stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL)

    def docked():
        _, out = run("xwininfo", "-root", "-tree")
        return '"Zelvan": ("zelvan"' in out and " 22x22+" in out

    wait_until(docked, timeout=60, step=0.002)
    ready = time.monotonic() - started
    time.sleep(1)
    idle = vm_rss_mib(process.pid)
    pressed = time.monotonic()
    xdotool("key", "alt+space")
    window = wait_until(lambda: (windows_named("Zelvan") or [None])[0], timeout=30, step=0.002)
    shown = time.monotonic() - pressed
    time.sleep(0.5)
    return process, window, ready, idle, shown


def peer(command, window_class, lines):
    process = subprocess.Popen(command, stdin=subprocess.PIPE, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL)
    process.stdin.write("\n".join(lines).encode() + b"\n")
    process.stdin.close()

    def found():
        code, out = run("xdotool", "search", "--onlyvisible", "--class", window_class)
        return out.split()[0] if code == 0 and out.split() else None

    window = wait_until(found, timeout=120, step=0.01)
    time.sleep(0.5)
    return process, window


def main():
    build = sys.argv[1]
    tool = os.path.join(build, "bench/zelvan_keystroke_to_screen")
    rows = []
    for size in SIZES:
        lines = commands(size)
        folder = tempfile.mkdtemp(prefix="zelvan-bench-")
        process, window, ready, idle, shown = zelvan(build, folder, lines)
        zelvan_ms = statistics.median(latencies(tool, window) or [float("nan")])
        rss = vm_rss_mib(process.pid)
        process.kill()
        process.wait()
        shutil.rmtree(folder, ignore_errors=True)
        wait_until(lambda: not windows_named("Zelvan"), timeout=5)

        figures = {}
        for name, command, window_class in (("dmenu", ["dmenu", "-i"], "dmenu"),
                                            ("rofi", ["rofi", "-dmenu", "-i"], "rofi")):
            if not shutil.which(command[0]):
                figures[name] = (float("nan"), float("nan"))
                continue
            peer_process, peer_window = peer(command, window_class, lines)
            if peer_window:
                ms = statistics.median(latencies(tool, peer_window) or [float("nan")])
                figures[name] = (ms, vm_rss_mib(peer_process.pid))
            else:
                figures[name] = (float("nan"), float("nan"))
            peer_process.kill()
            peer_process.wait()
        rows.append((size, zelvan_ms, ready, idle, rss, shown, figures))

    print("\nKeystroke to screen (median of 18 keys: typing and erasing a prefix), ms;"
          " memory VmRSS, MiB")
    print(f"{'history':>9} | {'zelvan':>7} {'dmenu':>7} {'rofi':>7} | {'zelvan/dmenu':>12} |"
          f" {'start':>7} {'idle RSS':>8} {'shown RSS':>9} {'dmenu RSS':>9} {'rofi RSS':>8} |"
          f" {'Alt+Space to mapped':>19}")
    for size, zelvan_ms, ready, idle, rss, shown, figures in rows:
        dmenu_ms, dmenu_rss = figures["dmenu"]
        rofi_ms, rofi_rss = figures["rofi"]
        print(f"{size:>9} | {zelvan_ms:>7.2f} {dmenu_ms:>7.2f} {rofi_ms:>7.2f} |"
              f" {zelvan_ms / dmenu_ms:>12.2f} | {ready * 1000:>4.0f} ms {idle:>8.1f}"
              f" {rss:>9.1f} {dmenu_rss:>9.1f} {rofi_rss:>8.1f} | {shown * 1000:>16.0f} ms")


if __name__ == "__main__":
    main()
