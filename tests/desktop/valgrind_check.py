"""Reads valgrind memcheck logs and fails when an error is the program's own: an invalid
access or uninitialised use whose innermost frame is in our code, or a definite leak whose
allocation our code made directly. Errors inside the libraries (Qt, fontconfig, GLib) are
counted and shown, not failed.

    python3 valgrind_check.py LOG...
"""

import re
import sys

OURS = re.compile(r"zelvan::|\((?:frm_main|rows_model|main|x11_hot_key|input_controller|"
                  r"error_report|[a-z_]+)\.(?:cpp|h):\d+\)")
ALLOCATORS = re.compile(r"\b(malloc|calloc|realloc|operator new|operator new\[\]|g_malloc\w*|"
                        r"g_slice_alloc\w*|strdup)\b")
FRAME = re.compile(r"==\d+==\s+(?:at|by) 0x[0-9A-F]+: (.*)")


def error_blocks(text):
    block = []
    for line in text.splitlines():
        body = re.sub(r"^==\d+== ?", "", line)
        if not body.strip():
            if block:
                yield block
            block = []
        else:
            block.append(line)
    if block:
        yield block


def ours(block):
    head = re.sub(r"^==\d+== ?", "", block[0])
    frames = [m.group(1) for m in (FRAME.match(line) for line in block) if m]
    if not frames:
        return None
    if "definitely lost" in head:
        own = [f for f in frames if not ALLOCATORS.search(f)]
        return bool(own) and bool(OURS.search(own[0])) and "/usr/lib" not in own[0]
    if head.startswith(("Invalid", "Conditional jump", "Use of uninitialised", "Syscall param",
                        "Mismatched", "Source and destination")):
        return bool(OURS.search(frames[0])) and "/usr/lib" not in frames[0]
    return None


def main():
    total = own = 0
    for path in sys.argv[1:]:
        with open(path, errors="replace") as f:
            for block in error_blocks(f.read()):
                verdict = ours(block)
                if verdict is None:
                    continue
                total += 1
                if verdict:
                    own += 1
                    print(f"{path}:\n" + "\n".join(block) + "\n")
    print(f"valgrind: {total} errors, {own} in Zelvan's own code")
    return 1 if own else 0


if __name__ == "__main__":
    sys.exit(main())
