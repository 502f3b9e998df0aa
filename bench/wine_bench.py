"""The Windows program under Wine: start to tray icon and keystroke to screen at 100,000
history entries, next to the Linux figures (Wine's figures stand for themselves).

Run with a Wine prefix and an X display without a tray host (scripts/bench prepares both):
    python3 bench/wine_bench.py WINDOWS_BUILD_DIR
"""

import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(__file__))
sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "tests", "desktop"))
from desktop import run, wait_until, windows_named  # noqa: E402
from desktop_bench import TYPING, BenchError, awaited, commands, figure, keystrokes  # noqa: E402

RUNS = 3


def start(build, folder, size):
    with open(os.path.join(folder, "history"), "w", encoding="utf-8") as f:
        f.write("".join(line + "\r\n" for line in commands(size)))
    exe = os.path.join(folder, "zelvan.exe")
    shutil.copy(os.path.join(build, "app/win32/zelvan.exe"), exe)
    with open(os.path.join(folder, "wine.log"), "ab") as log:
        return subprocess.Popen(["wine", exe], cwd=folder, stdin=subprocess.DEVNULL,
                                stdout=log, stderr=log)


def restart_server():
    """A fresh wineserver, so that the tray window appears only with the program's icon."""
    run("wineserver", "-k")
    run("wineserver", "-w")
    subprocess.run(["wineserver", "-p"], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL)
    run("wine", "wineboot")
    wait_until(lambda: not windows_named("Wine System Tray"), timeout=10)


def main():
    build = sys.argv[1]
    helper = os.path.join(build, "tests/platform/win32/zelvan_send_hotkey.exe")
    tool = os.path.join(os.path.dirname(build), "linux-release/bench/zelvan_keystroke_to_screen")
    for size in (10_000, 100_000):
        ready, keys = [], []
        for attempt in range(RUNS):
            restart_server()
            folder = tempfile.mkdtemp(prefix="zelvan-wine-bench-")
            started = time.monotonic()
            process = start(build, folder, size)
            awaited(wait_until(lambda: windows_named("Wine System Tray"), timeout=60, step=0.005),
                    "Wine's tray window with the icon")
            ready.append((time.monotonic() - started) * 1000)
            if attempt == 0:
                window = None
                for _ in range(20):
                    run("wine", helper)
                    window = wait_until(lambda: (windows_named("Zelvan") or [None])[0], timeout=1)
                    if window:
                        break
                if not window:
                    raise BenchError("the window never came after the hot key")
                time.sleep(0.5)
                keys = keystrokes(tool, window, TYPING)
            process.kill()
            process.wait()
            shutil.rmtree(folder, ignore_errors=True)
        print(f"Windows program under Wine, {size} entries: start to tray icon "
              f"{figure(ready, 'ms', 'starts', 0)} (wineserver warm, tray process cold), "
              f"keystroke to screen {figure(keys, 'ms', 'keys')}")


if __name__ == "__main__":
    try:
        main()
    except BenchError as error:
        sys.exit(f"wine_bench: {error}")
