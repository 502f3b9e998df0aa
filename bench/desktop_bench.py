"""The Linux program as a user feels it, beside its peers: keystroke to screen in the shown
window (and in dmenu and rofi fed the same lines), hot key to screen, start-up and idle
memory, at several history sizes, and a path text over large folders.

Run on an X display with a tray host (scripts/bench starts one):
    python3 bench/desktop_bench.py BUILD_DIR [--memory] [--sizes=0,10000] [--runs=5]
--memory measures start-up and memory alone, --sizes the history sizes given, --runs the
number of starts at each. Every figure is a median and says how many keys, starts or presses
it is over. Repaints are seen through X Damage by zelvan_keystroke_to_screen and, for a
starting program's first window or tray icon, zelvan_first_pixels; keys go through XTest as a
keyboard's would. A lost key, a window that never comes or an icon
that never docks ends the run with an error: no figure is printed for what was not measured.

Memory is read from /proc/PID/smaps_rollup. RSS counts the pages of shared libraries, which
every Qt program shares; PSS shares them out among the processes that map them; private dirty
is what no other process can share, the memory the program alone costs. The trivial Qt program
runs beside Zelvan throughout, so that both map the same libraries; another copy of it starts
before each start of Zelvan, so that both starts meet the same load.

The programs run on a session bus, as on a desktop: a private one where none is given. Without
one, Qt's look for a StatusNotifierItem tray on every start would try D-Bus's autolaunch.
"""

import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "tests", "desktop"))
from desktop import run, start_private_bus, wait_until, windows_named, xdotool  # noqa: E402

sys.path.insert(0, os.path.dirname(__file__))
from figures import record  # noqa: E402

HEADS = ["firefox https://example.org/page/", "gimp ~/Pictures/photo-",
         "libreoffice /home/ada/Documents/Report ", "Code /srv/project/src/module_",
         "xterm -e htop #", "документ ", "abcdef ", "ssh build-host-", "/usr/bin/python3 script_"]
TYPING = ["a", "b", "c", "BackSpace", "BackSpace", "BackSpace"] * 3
RUNS = 5
LAUNCHES = 3  # commands run before the memory after use is read
MIB = 1024 * 1024


def commands(count):
    """The benchmark's history: commands of the kinds people type, all distinct."""
    return [HEADS[i % len(HEADS)] + str(i * 7919 % 1000003) for i in range(count)]


class BenchError(Exception):
    """Something the benchmark waited for never happened: there is no figure to print."""


def figure(values, unit, what, digits=2):
    """A median and what it is over, e.g. "median 2.31 ms over 18 keys"."""
    return f"median {statistics.median(values):.{digits}f} {unit} over {len(values)} {what}"


class Keys(list):
    """Milliseconds from each key to its last repaint, in order; `pixels` holds the area each
    key's repaints covered as the X server was told (its Damage), `rectangles` their number."""

    def __init__(self, times, pixels, rectangles):
        super().__init__(times)
        self.pixels = pixels
        self.rectangles = rectangles


def keys_figure(values):
    """Keystroke to screen: the median over the keys, and the slowest key, which the median
    hides (the Backspace that empties the box gives the list every history entry); then the
    median area a key repainted."""
    text = f"{figure(values, 'ms', 'keys')}, slowest {max(values):.2f} ms"
    if getattr(values, "pixels", None):
        text += (f"; repainted a median {statistics.median(values.pixels):.0f} pixels in "
                 f"{statistics.median(values.rectangles):.0f} rectangles a key")
    return text


def awaited(value, what):
    if not value:
        raise BenchError(f"{what} never came")
    return value


def keystrokes(tool, window, keys):
    """Milliseconds from each key to the last repaint it caused, one per key, in order; a lost
    key (one that brought no repaint) is an error, never a figure."""
    with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err:
        code = subprocess.run([tool, str(window), *keys], stdin=subprocess.DEVNULL, stdout=out,
                              stderr=err, timeout=60 + 15 * len(keys)).returncode
        out.seek(0)
        err.seek(0)
        lines = out.read().decode(errors="replace").splitlines()
        problem = err.read().decode(errors="replace").strip()
    if code != 0:
        raise BenchError(problem or f"{os.path.basename(tool)} exited with {code}")
    fields = [line.split() for line in lines if line and not line.startswith("median ")]
    if len(fields) != len(keys):
        raise BenchError(f"{len(keys)} keys sent, {len(fields)} timed: {lines}")
    return Keys([float(f[1]) for f in fields], [int(f[3]) for f in fields],
                [int(f[5]) for f in fields])


class FirstPixels:
    """Watches, from before a program starts, for its first window of `window_class` to show
    its pixels (bench/first_pixels.cpp); `embedded`: inside another program's window, as a
    tray icon taken by the tray host."""

    def __init__(self, build, window_class, embedded=False):
        self.process = subprocess.Popen(
            [os.path.join(build, "bench/zelvan_first_pixels"), window_class,
             *(["--embedded"] if embedded else [])],
            stdin=subprocess.DEVNULL, stdout=subprocess.PIPE)
        self.what = f"pixels of a window of class {window_class}"
        if self.process.stdout.readline().strip() != b"ready":
            self.process.wait()
            raise BenchError(f"zelvan_first_pixels could not watch for the {self.what}")

    def moment(self):
        """The time.monotonic() at which the pixels were shown."""
        line = self.process.stdout.readline().strip()
        if self.process.wait() != 0 or not line:
            raise BenchError(f"the {self.what} never came")
        return float(line)


class Bench:
    def __init__(self, build, runs=RUNS):
        self.build = build
        self.runs = runs
        self.tool = os.path.join(build, "bench/zelvan_keystroke_to_screen")

    def latencies(self, window, keys):
        return keystrokes(self.tool, window, keys)

    def start_zelvan(self, lines):
        """Starts the program with a history of `lines`; returns the process, its folder, the
        times from start to its tray icon docked and to the icon shown in the tray, and the
        start time."""
        folder = tempfile.mkdtemp(prefix="zelvan-bench-")
        data = os.path.join(folder, "data", "zelvan")
        os.makedirs(data)
        with open(os.path.join(data, "history"), "w", encoding="utf-8") as f:
            f.write("".join(line + "\r\n" for line in lines))
        env = dict(os.environ, HOME=folder, XDG_DATA_HOME=os.path.join(folder, "data"),
                   XDG_CONFIG_HOME=os.path.join(folder, "config"))
        shown = FirstPixels(self.build, "zelvan", embedded=True)
        started = time.monotonic()
        process = subprocess.Popen([os.path.join(self.build, "app/linux/zelvan")], env=env,
                                   stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                   stderr=subprocess.DEVNULL)
        docked = wait_docked(timeout=60)
        try:
            if docked is None:
                raise BenchError("the tray icon never docked in the tray host within 60 s")
            return process, folder, docked - started, shown.moment() - started, started
        except BenchError:
            process.kill()
            process.wait()
            shutil.rmtree(folder, ignore_errors=True)
            raise

    @staticmethod
    def stop(process, folder):
        process.kill()
        process.wait()
        shutil.rmtree(folder, ignore_errors=True)
        wait_until(lambda: not windows_named("Zelvan") and not docked_icon(), timeout=5)

    def zelvan(self, size, beside, typing=True):
        """Start-up, memory and keys with a history of `size` entries; `beside` is the trivial
        Qt program, whose memory is read at the same moments."""
        lines = commands(size)
        ready, shown, trivial, memory, cold, warm, keys, used = [], [], [], [], [], [], [], []
        for attempt in range(self.runs):
            trivial.append(self.time_trivial_qt())
            process, folder, elapsed, painted, started = self.start_zelvan(lines)
            try:
                ready.append(elapsed * 1000)
                shown.append(painted * 1000)
                # Alt+Space half a second after start: the window comes up with its rows.
                time.sleep(max(0.0, 0.5 - (time.monotonic() - started)))
                pressed = time.monotonic()
                xdotool("key", "alt+space")
                window = awaited(wait_until(lambda: (windows_named("Zelvan") or [None])[0],
                                            timeout=30, step=0.001), "the window after Alt+Space")
                cold.append((time.monotonic() - pressed) * 1000)
                time.sleep(0.3)
                if attempt == 0 and typing:
                    keys = self.latencies(window, TYPING)
                    for _ in range(self.runs):
                        xdotool("key", "Escape")
                        awaited(wait_until(lambda: not windows_named("Zelvan"), timeout=5),
                                "the window's hiding after Escape")
                        time.sleep(0.2)
                        warm.extend(self.latencies(window, ["Alt_L+space"]))
                xdotool("key", "Escape")
                time.sleep(1)
                memory.append((smaps_rollup(process.pid), smaps_rollup(beside.pid)))
                if attempt == 0:
                    used = self.after_launches(process, beside)
            finally:
                self.stop(process, folder)
        file_bytes = sum(len(line.encode()) + 2 for line in lines)
        return {"keys": keys, "ready": ready, "shown": shown, "trivial": trivial,
                "memory": memory, "cold": cold, "warm": warm, "used": used, "file": file_bytes}

    @staticmethod
    def after_launches(process, beside):
        """Runs `true` from the box LAUNCHES times (each launch writes the history and reads it
        back) and reads the memory once the window has hidden and the program is idle again."""
        for _ in range(LAUNCHES):
            xdotool("key", "alt+space")
            awaited(wait_until(lambda: windows_named("Zelvan"), timeout=30),
                    "the window after Alt+Space")
            time.sleep(0.3)
            xdotool("type", "--delay", "20", "true")
            xdotool("key", "Return")
            awaited(wait_until(lambda: not windows_named("Zelvan"), timeout=60),
                    "the window's hiding after a launch")
            # The history is written and read back after the window hides.
            awaited(wait_idle(process.pid), "the program's rest after a launch")
        return [(smaps_rollup(process.pid), smaps_rollup(beside.pid))]

    def peer(self, command, window_class, size):
        if not shutil.which(command[0]):
            return None
        process = subprocess.Popen(command, stdin=subprocess.PIPE, stdout=subprocess.DEVNULL,
                                   stderr=subprocess.DEVNULL)
        process.stdin.write("".join(line + "\n" for line in commands(size)).encode())
        process.stdin.close()

        def found():
            code, out = run("xdotool", "search", "--onlyvisible", "--class", window_class)
            return out.split()[0] if code == 0 and out.split() else None

        try:
            window = awaited(wait_until(found, timeout=120, step=0.01),
                             f"the window of {' '.join(command)}")
            time.sleep(0.5)
            return {"keys": self.latencies(window, TYPING), "memory": smaps_rollup(process.pid)}
        finally:
            process.kill()
            process.wait()

    def folder(self, entries):
        """Keystroke to screen for a path text whose folder holds `entries` entries."""
        big = tempfile.mkdtemp(prefix="zelvan-folder-")
        for i in range(entries):
            open(os.path.join(big, f"entry-{i}"), "w").close()
        # Changed a minute ago, as a folder one types into mostly is: the program lists a folder
        # changed in the last seconds again for every letter.
        past = time.time() - 60
        os.utime(big, (past, past))
        process, home, _, _, _ = self.start_zelvan([])
        xdotool("key", "alt+space")
        try:
            window = awaited(wait_until(lambda: (windows_named("Zelvan") or [None])[0],
                                        timeout=30), "the window after Alt+Space")
            time.sleep(0.3)
            xdotool("type", "--delay", "20", big + "/entr")
            time.sleep(1)
            return self.latencies(window, ["y", "BackSpace"] * 4)
        finally:
            self.stop(process, home)
            shutil.rmtree(big, ignore_errors=True)

    def start_trivial_qt(self):
        """Starts the trivial Qt program; returns the process once its own window is mapped,
        also while another copy's is."""
        process = subprocess.Popen([os.path.join(self.build, "bench/zelvan_trivial_qt")],
                                   stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                   stderr=subprocess.DEVNULL)
        mapped = ("search", "--all", "--onlyvisible", "--pid", str(process.pid), "--name",
                  "^TrivialQt$")
        if not wait_until(lambda: xdotool(*mapped)[0] == 0, timeout=20, step=0.002):
            process.kill()
            process.wait()
            raise BenchError("the trivial Qt program's window never came")
        return process

    def time_trivial_qt(self):
        """Milliseconds from the trivial Qt program's start to its window shown."""
        shown = FirstPixels(self.build, "zelvan_trivial_qt")
        started = time.monotonic()
        process = self.start_trivial_qt()
        try:
            return (shown.moment() - started) * 1000
        finally:
            process.kill()
            process.wait()

    def trivial_qt(self):
        ready, rss = [], []
        for _ in range(self.runs):
            started = time.monotonic()
            process = self.start_trivial_qt()
            ready.append((time.monotonic() - started) * 1000)
            time.sleep(1)
            rss.append(smaps_rollup(process.pid)["Rss"] / MIB)
            process.kill()
            process.wait()
        return ready, rss


def cpu_ticks(pid):
    with open(f"/proc/{pid}/stat") as stat:
        fields = stat.read().rsplit(")", 1)[1].split()
    return int(fields[11]) + int(fields[12])  # utime and stime


def wait_idle(pid, timeout=120):
    """True once the process has used no processor time for half a second."""
    deadline = time.monotonic() + timeout
    last, since = cpu_ticks(pid), time.monotonic()
    while time.monotonic() < deadline:
        time.sleep(0.1)
        now = cpu_ticks(pid)
        if now != last:
            last, since = now, time.monotonic()
        elif time.monotonic() - since >= 0.5:
            return True
    return False


def smaps_rollup(pid):
    """The process's memory in bytes: Rss, Pss, Private_Dirty and the rest of smaps_rollup."""
    try:
        with open(f"/proc/{pid}/smaps_rollup") as rollup:
            return {parts[0].rstrip(":"): int(parts[1]) * 1024
                    for parts in (line.split() for line in rollup)
                    if len(parts) == 3 and parts[2] == "kB"}
    except OSError:
        raise BenchError(f"no memory to read for process {pid}: has it ended?") from None


def memory_figure(readings, what):
    """Private dirty, PSS and RSS, each the median over the readings."""
    def median(field):
        return statistics.median(reading[field] for reading in readings) / MIB
    return (f"private dirty {median('Private_Dirty'):.1f} MiB, PSS {median('Pss'):.1f} MiB, "
            f"RSS {median('Rss'):.1f} MiB (median over {len(readings)} {what})")


def memory_target(size, file_bytes, trivial_private):
    """What Zelvan's private dirty memory should stay within, and how the bound is made; None
    for the sizes without one."""
    if size == 10_000:
        return (trivial_private + file_bytes + 512 * 1024,
                f"the trivial Qt program's {trivial_private / MIB:.1f} MiB + the history file's "
                f"{file_bytes / MIB:.1f} MiB + 0.5 MiB")
    if size == 1_000_000:
        return 1.5 * file_bytes, f"1.5 x the history file's {file_bytes / MIB:.1f} MiB"
    return None


def print_memory(size, z):
    """Zelvan's idle memory and the trivial Qt program's read at the same moments, Zelvan's
    after LAUNCHES commands, and the private dirty target for this size."""
    zelvan = [pair[0] for pair in z["memory"]]
    trivial = [pair[1] for pair in z["memory"]]
    print(f"  zelvan idle memory: {memory_figure(zelvan, 'starts')}")
    print(f"  trivial Qt beside it: {memory_figure(trivial, 'readings')}")
    if z["used"]:
        print(f"  zelvan idle after running {LAUNCHES} commands: "
              f"{memory_figure([pair[0] for pair in z['used']], 'start')}")
    trivial_private = statistics.median(reading["Private_Dirty"] for reading in trivial)
    target = memory_target(size, z["file"], trivial_private)
    private = statistics.median(reading["Private_Dirty"] for reading in zelvan)
    if target:
        bound, made = target
        print(f"  zelvan private dirty {private / MIB:.1f} MiB; target {bound / MIB:.1f} MiB "
              f"({made}): {(private - bound) / MIB:+.1f} MiB against it")

    def short(readings):
        def median(field):
            return statistics.median(reading[field] for reading in readings) / MIB
        return f"{median('Private_Dirty'):.1f} / {median('Pss'):.1f} / {median('Rss'):.1f} MiB"
    record(f"idle memory, {size} entries: private dirty / PSS / RSS", short(zelvan),
           {"trivial Qt": short(trivial)},
           f"{target[0] / MIB:.1f} MiB private dirty" if target else "")


# One line of `xwininfo -root -tree`: indent, id, name, classes, geometry, absolute corner.
TREE_LINE = re.compile(r"^(?P<indent> *)(?P<id>0x[0-9a-f]+) (?P<name>.*?): \((?P<classes>.*?)\)"
                       r"\s+(?P<size>\d+x\d+)\+-?\d+\+-?\d+\s+(?P<at>\+-?\d+\+-?\d+)$")


def docked_icon():
    """The program's tray icon as (window, size, absolute corner) once the tray host has
    embedded it: a descendant of the host's (trayer's) window, and viewable. None before: an
    icon window that exists but is not yet reparented and mapped is not docked."""
    _, out = run("xwininfo", "-root", "-tree")
    ancestors = []  # (indent, inside the tray host) of the windows above the current line
    for line in out.splitlines():
        match = TREE_LINE.match(line)
        if not match:
            continue
        indent = len(match["indent"])
        while ancestors and ancestors[-1][0] >= indent:
            ancestors.pop()
        inside_host = bool(ancestors) and ancestors[-1][1]
        host = '"trayer"' in match["classes"].lower()
        ancestors.append((indent, inside_host or host))
        if inside_host and match["name"] == '"Zelvan"' and match["classes"].startswith('"zelvan"'):
            _, state = run("xwininfo", "-id", match["id"])
            if "Map State: IsViewable" in state:
                return match["id"], match["size"], match["at"]
    return None


def wait_docked(timeout, settle=0.25):
    """The moment the tray icon was first seen embedded where it then stayed for `settle`
    seconds (the host moves and resizes what it embeds), or None at the deadline. Each moment
    is taken after the look that saw it, so it is never earlier than the docking."""
    deadline = time.monotonic() + timeout
    seen, since = None, None
    while time.monotonic() < deadline:
        now = docked_icon()
        looked = time.monotonic()
        if now != seen:
            seen, since = now, looked
        elif seen and looked - since >= settle:
            return since
        time.sleep(0.002)
    return None


def option(name, default):
    """The value of --name=VALUE on the command line, or the default."""
    for argument in sys.argv[2:]:
        if argument.startswith(f"--{name}="):
            return argument.split("=", 1)[1]
    return default


def session_bus():
    """A private session bus for the programs when none is given: the daemon, or None."""
    if os.environ.get("DBUS_SESSION_BUS_ADDRESS"):
        return None
    daemon, os.environ["DBUS_SESSION_BUS_ADDRESS"] = start_private_bus()
    return daemon


def main():
    # A program just linked has its pages dirty in the page cache until they are written out,
    # and they would count as its private dirty memory.
    os.sync()
    bench = Bench(sys.argv[1], int(option("runs", RUNS)))
    typing = "--memory" not in sys.argv[2:]
    sizes = [int(size) for size in option("sizes", "0,10000,100000,1000000").split(",")]
    bus = session_bus()
    try:
        measure(bench, sizes, typing)
    finally:
        if bus:
            bus.terminate()
            bus.wait()


def measure(bench, sizes, typing):
    ready, rss = bench.trivial_qt()
    print(f"trivial Qt 6 Widgets program: start to window mapped {figure(ready, 'ms', 'starts', 0)}"
          f"; idle RSS alone {figure(rss, 'MiB', 'starts', 1)}")
    beside = bench.start_trivial_qt()
    try:
        for size in sizes:
            bench_size(bench, size, beside, typing)
    finally:
        beside.kill()
        beside.wait()
    if not typing:
        return
    print()
    for entries in (10_000, 100_000):
        keys = bench.folder(entries)
        print(f"path text over a folder of {entries} entries: keystroke to screen "
              f"{keys_figure(keys)}")
        record(f"path text over a folder of {entries} entries, keystroke to screen "
               f"(median, slowest)", short_keys(keys), target="16.7 ms")


def bench_size(bench, size, beside, typing):
    print()
    print(f"history of {size} entries")
    z = bench.zelvan(size, beside, typing)
    if typing:
        print(f"  zelvan keystroke to screen: {keys_figure(z['keys'])}")
    keys_row = f"keystroke to screen, {size} entries (median, slowest)"
    print(f"  zelvan start to tray icon docked (embedded in the tray host, in place): "
          f"{figure(z['ready'], 'ms', 'starts', 0)}")
    print(f"  zelvan start to tray icon shown (its pixels in the tray host, X Damage): "
          f"{figure(z['shown'], 'ms', 'starts', 0)}")
    print(f"  trivial Qt start to window shown (its pixels, X Damage), each start before one of "
          f"those: {figure(z['trivial'], 'ms', 'starts', 0)}; zelvan / trivial Qt: "
          f"{statistics.median(z['shown']) / statistics.median(z['trivial']):.2f}")
    record(f"start to tray icon shown, {size} entries; ratio to the trivial Qt program's "
           f"window", f"{statistics.median(z['shown']):.0f} ms; "
           f"{statistics.median(z['shown']) / statistics.median(z['trivial']):.2f}",
           {"trivial Qt": f"{statistics.median(z['trivial']):.0f} ms"}, "ratio 1.15")
    print_memory(size, z)
    if typing:
        print(f"  zelvan Alt+Space to window painted, running and hidden: "
              f"{figure(z['warm'], 'ms', 'presses')}")
    print(f"  zelvan Alt+Space 0.5 s after start to window mapped (polling): "
          f"{figure(z['cold'], 'ms', 'starts', 0)}")
    record(f"Alt+Space 0.5 s after start to window mapped, {size} entries (polling)",
           f"{statistics.median(z['cold']):.0f} ms")
    if not typing:
        return
    record(f"Alt+Space to window painted, {size} entries (running, hidden)",
           f"{statistics.median(z['warm']):.1f} ms")
    if not size:
        record(keys_row, short_keys(z["keys"]))
        return
    peers = {}
    # The peers match by substring, Zelvan by prefix: for the same text their lists can
    # hold more rows (README, Performance).
    for name, command, window_class in (("dmenu -i", ["dmenu", "-i"], "dmenu"),
                                        ("rofi -dmenu -i", ["rofi", "-dmenu", "-i"], "rofi")):
        peer = bench.peer(command, window_class, size)
        if peer is None:
            print(f"  {name}: not installed")
            continue
        print(f"  {name} keystroke to screen: {keys_figure(peer['keys'])}; "
              f"{memory_figure([peer['memory']], 'reading')}")
        print(f"  zelvan / {name} keystroke medians: "
              f"{statistics.median(z['keys']) / statistics.median(peer['keys']):.2f}")
        peers[name] = short_keys(peer["keys"])
    record(keys_row, short_keys(z["keys"]), peers)


def short_keys(keys):
    """A keystroke figure for the summary: the median, the slowest key in brackets, and the
    median area a key repainted."""
    text = f"{statistics.median(keys):.2f} ms ({max(keys):.1f})"
    if getattr(keys, "pixels", None):
        text += f", {statistics.median(keys.pixels):.0f} px"
    return text


if __name__ == "__main__":
    try:
        main()
    except BenchError as error:
        sys.exit(f"desktop_bench: {error}")
