"""A folder that is read only when the test lets it, as a stalled network mount would be: a
FUSE file system served from this process that holds every opening of its root until
released. Needs root and /dev/fuse; no libfuse."""

import ctypes
import os
import select
import struct
import subprocess
import threading

from desktop import wait_until

# The kernel's FUSE protocol (linux/fuse.h): operation codes, headers, error numbers.
LOOKUP, FORGET, GETATTR, INIT, OPENDIR, READDIR, RELEASEDIR = 1, 2, 3, 26, 27, 28, 29
OPEN, RELEASE, FLUSH, ACCESS, INTERRUPT, BATCH_FORGET = 14, 18, 25, 34, 36, 42
IN_HEADER = struct.Struct("<IIQQIIII")  # len, opcode, unique, nodeid, uid, gid, pid, padding
OUT_HEADER = struct.Struct("<IiQ")  # len, error, unique
READ_IN = struct.Struct("<QQI")  # fh, offset, size (the rest is not needed)
ENOENT, EACCES, ENOSYS = 2, 13, 38
X_OK = 1
PARALLEL_DIROPS = 1 << 18  # an INIT flag
DT_DIR, DT_REG = 4, 8
ROOT = 1


def missing():
    """Why a stalled folder cannot be made here, or None."""
    if os.geteuid() != 0:
        return "mounting a FUSE file system needs root"
    if not os.path.exists("/dev/fuse"):
        return "no /dev/fuse"
    with open("/proc/filesystems") as f:
        if not any(line.split()[-1:] == ["fuse"] for line in f):
            return "the kernel has no FUSE"
    return None


class StalledFolder:
    """Mounted at `path` with `entries` ((name, is_folder) pairs, or (name, is_folder,
    is_executable)) in its root. Opening a folder waits until release(); after it every opening
    is answered at once. With `hold_lookups`, looking up a name in the root (stat, open) waits
    too; with `hold_opens`, so does opening a file (to read or run it), while its name and
    attributes are answered: a mount that lists but no longer reads."""

    def __init__(self, path, entries, hold_lookups=False, hold_opens=False):
        self.path = path
        self.entries = [tuple(entry) + (False,) * (3 - len(entry)) for entry in entries]
        self.hold_lookups = hold_lookups
        self.hold_opens = hold_opens
        self._held_opens = []  # the file openings not yet answered
        self._files_opened = 0
        self._changed = threading.Condition()
        self._held = []  # the openings not yet answered
        self._held_lookups = []  # (unique, node, name) of the lookups not yet answered
        self._looked_up = 0
        self._released = False
        self._opened = 0
        self._closed = 0
        self._stop = False
        os.makedirs(path, exist_ok=True)
        self._fd = os.open("/dev/fuse", os.O_RDWR | os.O_CLOEXEC)
        libc = ctypes.CDLL(None, use_errno=True)
        options = (f"fd={self._fd},rootmode=40000,user_id={os.getuid()},"
                   f"group_id={os.getgid()},allow_other").encode()
        if libc.mount(b"zelvan-stalled", path.encode(), b"fuse", 0, options) != 0:
            error = ctypes.get_errno()
            os.close(self._fd)
            raise OSError(error, os.strerror(error), path)
        self._thread = threading.Thread(target=self._serve, daemon=True)
        self._thread.start()

    def opened(self):
        with self._changed:
            return self._opened

    def wait_opened(self, count, timeout=10.0):
        """Whether `count` openings of the root have come (each a read that now waits)."""
        return wait_until(lambda: self.opened() >= count, timeout=timeout)

    def wait_files_opened(self, count, timeout=10.0):
        """Whether `count` openings of files have come (with hold_opens, each waits)."""
        def opened():
            with self._changed:
                return self._files_opened >= count
        return wait_until(opened, timeout=timeout)

    def wait_looked_up(self, count, timeout=10.0):
        """Whether `count` lookups have come (with hold_lookups, each a call that now waits)."""
        def looked_up():
            with self._changed:
                return self._looked_up >= count
        return wait_until(looked_up, timeout=timeout)

    def wait_all_closed(self, timeout=10.0):
        """Whether every opening so far has been closed again: each read has ended."""
        def all_closed():
            with self._changed:
                return self._opened > 0 and self._closed == self._opened and not self._held
        return wait_until(all_closed, timeout=timeout)

    def release(self):
        with self._changed:
            self._released = True
            for unique in self._held:
                self._reply(unique, struct.pack("<QII", 0, 0, 0))  # fuse_open_out
            self._held.clear()
            for unique in self._held_opens:
                self._reply(unique, struct.pack("<QII", 0, 0, 0))  # fuse_open_out
            self._held_opens.clear()
            for unique, node, name in self._held_lookups:
                self._answer_lookup(unique, node, name)
            self._held_lookups.clear()

    def close(self):
        """Answers what waits, ends the server, then unmounts: nothing is left hanging."""
        self.release()
        self._stop = True
        self._thread.join(timeout=5)
        os.close(self._fd)
        subprocess.run(["umount", "-l", self.path], stdin=subprocess.DEVNULL,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=30)

    def _serve(self):
        poller = select.poll()
        poller.register(self._fd, select.POLLIN)
        while not self._stop:
            if not poller.poll(100):
                continue
            try:
                request = os.read(self._fd, 1 << 20)
            except OSError as error:
                if error.errno in (2, 4, 11):  # an interrupted request, a signal, nothing yet
                    continue
                return  # unmounted
            self._answer(request)

    def _reply(self, unique, payload=b"", error=0):
        os.write(self._fd, OUT_HEADER.pack(OUT_HEADER.size + len(payload), -error, unique) +
                 payload)

    def _answer_lookup(self, unique, node, name):
        names = [entry[0] for entry in self.entries]
        if node != ROOT or name not in names:
            self._reply(unique, error=ENOENT)
        else:
            child = names.index(name) + 2
            self._reply(unique, struct.pack("<QQQQII", child, 0, 0, 0, 0, 0) +
                        self._attr(child, self.entries[child - 2][1], self.entries[child - 2][2]))

    @staticmethod
    def _attr(node, folder, executable=False):
        mode = 0o040755 if folder else (0o100755 if executable else 0o100644)
        # fuse_attr: ino, size, blocks, atime, mtime, ctime, their nanoseconds, mode, nlink,
        # uid, gid, rdev, blksize, flags.
        size = 0 if folder else 4096  # an empty file's type is known without reading it
        return struct.pack("<QQQQQQIIIIIIIIII", node, size, 0, 0, 0, 0, 0, 0, 0, mode,
                           2 if folder else 1, os.getuid(), os.getgid(), 0, 4096, 0)

    def _node(self, node):
        """Whether the node is a folder, or None for no such node."""
        if node == ROOT:
            return True
        index = node - 2
        return self.entries[index][1] if 0 <= index < len(self.entries) else None

    def _answer(self, request):
        length, opcode, unique, node = IN_HEADER.unpack_from(request)[:4]
        body = request[IN_HEADER.size:length]
        if opcode in (FORGET, BATCH_FORGET, INTERRUPT):
            return  # these take no answer
        with self._changed:
            if opcode == INIT:
                major, minor, readahead = struct.unpack_from("<III", body)
                # Lookups in one folder in parallel, as a network file system takes them: each
                # held one is a request of its own.
                out = struct.pack("<IIIIHHIIHHI", 7, min(minor, 31), readahead,
                                  PARALLEL_DIROPS, 16, 12, 4096, 1, 0, 0, 0)
                self._reply(unique, out.ljust(64, b"\0"))
            elif opcode == GETATTR:
                folder = self._node(node)
                if folder is None:
                    self._reply(unique, error=ENOENT)
                else:
                    executable = node != ROOT and self.entries[node - 2][2]
                    self._reply(unique, struct.pack("<QII", 0, 0, 0) +
                                self._attr(node, folder, executable))
            elif opcode == LOOKUP:
                name = body.split(b"\0", 1)[0].decode(errors="replace")
                self._looked_up += 1
                if self.hold_lookups and not self._released:
                    self._held_lookups.append((unique, node, name))
                else:
                    self._answer_lookup(unique, node, name)
            elif opcode == OPENDIR:
                self._opened += 1
                if self._released:
                    self._reply(unique, struct.pack("<QII", 0, 0, 0))
                else:
                    self._held.append(unique)
            elif opcode == READDIR:
                _, offset, size = READ_IN.unpack_from(body)
                out = b""
                for index in range(offset, len(self.entries)):
                    name, folder, _ = self.entries[index]
                    encoded = name.encode()
                    dirent = struct.pack("<QQII", index + 2, index + 1, len(encoded),
                                         DT_DIR if folder else DT_REG) + encoded
                    dirent = dirent.ljust((len(dirent) + 7) // 8 * 8, b"\0")
                    if len(out) + len(dirent) > size:
                        break
                    out += dirent
                self._reply(unique, out)
            elif opcode == ACCESS:
                mask = struct.unpack_from("<I", body)[0]
                executable = node == ROOT or (self._node(node) is not None and
                                              (self.entries[node - 2][1] or
                                               self.entries[node - 2][2]))
                self._reply(unique, error=EACCES if mask & X_OK and not executable else 0)
            elif opcode == OPEN:
                self._files_opened += 1
                if self.hold_opens and not self._released:
                    self._held_opens.append(unique)
                else:
                    self._reply(unique, struct.pack("<QII", 0, 0, 0))
            elif opcode in (FLUSH, RELEASE):
                self._reply(unique)
            elif opcode == RELEASEDIR:
                self._closed += 1
                self._reply(unique)
            else:
                self._reply(unique, error=ENOSYS)
            self._changed.notify_all()
