"""The Windows program under Wine: start to tray icon beside an empty Win32 program with a tray
icon (the two started in turn, in the same run), and keystroke to screen at 100,000 and
1,000,000 history entries. Wine's figures stand for themselves: they are not comparable with
the Linux program's. Every figure is printed on a line of its own.

Run with a Wine prefix and an X display without a tray host (scripts/bench prepares both):
    python3 bench/wine_bench.py RELEASE_BUILD_DIR TEST_BUILD_DIR
The programs come from the optimised build, the hot-key helper from the build with tests.
"""

import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(__file__))
sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "tests", "desktop"))
from desktop import run, wait_until, windows_named  # noqa: E402
from figures import record  # noqa: E402
from desktop_bench import (TYPING, BenchError, awaited, commands, figure,  # noqa: E402
                           keys_figure, keystrokes)

STARTS = 7  # of each program, in turn
START_ENTRIES = 10_000
KEY_ENTRIES = (100_000, 1_000_000)
TRAY = "Wine System Tray"


def start(exe, folder, lines=None):
    """Starts a copy of `exe` in `folder`, with a history of `lines` beside it when given."""
    if lines is not None:
        with open(os.path.join(folder, "history"), "w", encoding="utf-8") as f:
            f.write("".join(line + "\r\n" for line in lines))
    copy = os.path.join(folder, os.path.basename(exe))
    shutil.copy(exe, copy)
    with open(os.path.join(folder, "wine.log"), "ab") as log:
        return subprocess.Popen(["wine", copy], cwd=folder, stdin=subprocess.DEVNULL,
                                stdout=log, stderr=log)


def stop(process, folder):
    process.kill()
    process.wait()
    shutil.rmtree(folder, ignore_errors=True)


def restart_server():
    """A fresh wineserver, so that the tray window appears only with the program's icon."""
    run("wineserver", "-k")
    run("wineserver", "-w")
    subprocess.run(["wineserver", "-p"], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL)
    run("wine", "wineboot")
    awaited(wait_until(lambda: not windows_named(TRAY), timeout=10), "a session without a tray")


def start_to_tray(exe, lines=None):
    """Milliseconds from starting `exe` in a fresh session to Wine's tray window with its icon."""
    restart_server()
    folder = tempfile.mkdtemp(prefix="zelvan-wine-bench-")
    started = time.monotonic()
    process = start(exe, folder, lines)
    try:
        awaited(wait_until(lambda: windows_named(TRAY), timeout=60, step=0.005),
                f"Wine's tray window with the icon of {os.path.basename(exe)}")
        return (time.monotonic() - started) * 1000
    finally:
        stop(process, folder)


def typing(exe, helper, tool, size):
    """Keystroke to screen in the window of `exe` with a history of `size` entries."""
    restart_server()
    folder = tempfile.mkdtemp(prefix="zelvan-wine-bench-")
    process = start(exe, folder, commands(size))
    try:
        awaited(wait_until(lambda: windows_named(TRAY), timeout=60), "the program's tray icon")
        window = None
        # The hot key works once the program has registered it: until then, press again.
        for _ in range(30):
            run("wine", helper)
            window = wait_until(lambda: (windows_named("Zelvan") or [None])[0], timeout=1)
            if window:
                break
        awaited(window, "the window after the hot key")
        time.sleep(0.5)
        return keystrokes(tool, window, TYPING)
    finally:
        stop(process, folder)


def main():
    release, tests = sys.argv[1], sys.argv[2]
    program = os.path.join(release, "app/win32/zelvan.exe")
    empty = os.path.join(release, "bench/zelvan_empty_tray.exe")
    helper = os.path.join(tests, "tests/platform/win32/zelvan_send_hotkey.exe")
    tool = os.path.join(os.path.dirname(release), "linux-release/bench/zelvan_keystroke_to_screen")

    # In turn, the order swapped every round, so that a slower spell of the machine weighs on
    # both alike.
    lines = commands(START_ENTRIES)
    ours, theirs = [], []
    for round_ in range(STARTS):
        if round_ % 2 == 0:
            ours.append(start_to_tray(program, lines))
            theirs.append(start_to_tray(empty))
        else:
            theirs.append(start_to_tray(empty))
            ours.append(start_to_tray(program, lines))
    print(f"Wine: Windows program, start to tray icon ({START_ENTRIES} entries): "
          f"{figure(ours, 'ms', 'starts', 0)}")
    print(f"Wine: empty Win32 program with a tray icon, start to tray icon: "
          f"{figure(theirs, 'ms', 'starts', 0)}")
    ratio = statistics.median(ours) / statistics.median(theirs)
    print(f"Wine: start to tray icon, Windows program / empty Win32 program: {ratio:.2f} "
          f"(medians; wineserver running, Wine's tray started anew for every start, the two "
          f"programs in turn)")
    record(f"Wine: start to tray icon ({START_ENTRIES} entries); ratio to the empty program",
           f"{statistics.median(ours):.0f} ms; {ratio:.2f}",
           {"empty Win32 tray program": f"{statistics.median(theirs):.0f} ms"})
    for size in KEY_ENTRIES:
        keys = typing(program, helper, tool, size)
        print(f"Wine: Windows program, keystroke to screen ({size} entries): "
              f"{keys_figure(keys)}")
        record(f"Wine: keystroke to screen, {size} entries (median, slowest)",
               f"{statistics.median(keys):.1f} ms ({max(keys):.1f})")


if __name__ == "__main__":
    try:
        main()
    except BenchError as error:
        sys.exit(f"wine_bench: {error}")
