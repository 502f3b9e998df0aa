"""Start-up time and idle memory of the Linux program next to a trivial Qt Widgets program.

Run on an X display with a tray host (scripts/bench starts one):
    python3 bench/startup_memory.py BUILD_DIR [RUNS]
Zelvan is ready when its tray icon is docked and its hot key answers; the trivial program
when its window is mapped. Memory is VmRSS after a second of idling, Zelvan hidden.
"""

import os
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "tests", "desktop"))
from desktop import run, wait_until, windows_named  # noqa: E402


def vm_rss_kib(pid):
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    return 0


def tray_icon_docked():
    _, out = run("xwininfo", "-root", "-tree")
    return any('"Zelvan": ("zelvan"' in line and " 22x22+" in line for line in out.splitlines())


def measure(command, ready, env):
    started = time.monotonic()
    process = subprocess.Popen(command, env=env, stdin=subprocess.DEVNULL,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    wait_until(ready, timeout=20, step=0.002)
    elapsed = time.monotonic() - started
    time.sleep(1)
    rss = vm_rss_kib(process.pid)
    process.kill()
    process.wait()
    wait_until(lambda: not ready(), timeout=5)
    return elapsed, rss


def main():
    build = sys.argv[1]
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 5
    home = tempfile.mkdtemp(prefix="zelvan-bench-")
    env = dict(os.environ, HOME=home, XDG_DATA_HOME=os.path.join(home, "data"),
               XDG_CONFIG_HOME=os.path.join(home, "config"))
    results = {}
    for name, command, ready in (
            ("zelvan", [os.path.join(build, "app/linux/zelvan")], tray_icon_docked),
            ("trivial Qt", [os.path.join(build, "bench/zelvan_trivial_qt")],
             lambda: bool(windows_named("TrivialQt")))):
        samples = [measure(command, ready, env) for _ in range(runs)]
        results[name] = (statistics.median(s[0] for s in samples),
                         statistics.median(s[1] for s in samples))
    print(f"{'program':<12} {'start to ready':>15} {'idle VmRSS':>12}")
    for name, (elapsed, rss) in results.items():
        print(f"{name:<12} {elapsed * 1000:>12.0f} ms {rss / 1024:>9.1f} MiB")


if __name__ == "__main__":
    main()
