"""Reads valgrind memcheck logs and fails when an error is the program's own: an invalid
access or uninitialised use whose innermost frame outside the C and C++ runtimes is in our code
(a use after free inside memmove called from our code is ours), or a definite leak whose
allocation our code made directly. Errors inside the libraries (Qt, fontconfig, GLib) are
counted and shown, not failed. A log without valgrind's closing summary fails too: the program
was killed before valgrind could check it. Valgrind must run with --fullpath-after= so that
frames name their source files in full.

    python3 valgrind_check.py LOG...
"""

import os
import re
import sys

SOURCE_DIR = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
ALLOCATORS = re.compile(r"\b(malloc|calloc|realloc|operator new|operator new\[\]|g_malloc\w*|"
                        r"g_slice_alloc\w*|strdup)\b")
# The C library, valgrind's replacements, the C++ runtime and the standard headers inlined into
# our code: the code that called them is what went wrong. The C library's own debug
# information names its files by relative paths.
RUNTIME = re.compile(r"\(in [^)]*(?:vgpreload|/libc\.so|/libstdc\+\+|/ld-linux)|"
                     r"\((?:/usr/include/|[^/(][^()]*:\d+\))|"
                     r"^(?:mem\w+|str\w+|wmem\w+|bcmp|__\w+_(?:avx|sse|evex)\w*) \(")
FRAME = re.compile(r"==\d+==\s+(?:at|by) 0x[0-9A-F]+: (.*)")


def decides(frames, skip):
    """Whether the innermost frame that is not skipped is one of ours."""
    callers = [f for f in frames if not skip.search(f)]
    return bool(callers) and "(" + SOURCE_DIR + "/" in callers[0]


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
        return decides(frames, re.compile(ALLOCATORS.pattern + "|" + RUNTIME.pattern))
    if head.startswith(("Invalid", "Conditional jump", "Use of uninitialised", "Syscall param",
                        "Mismatched", "Source and destination")):
        return decides(frames, RUNTIME)
    return None


def main():
    total = own = 0
    unfinished = []
    for path in sys.argv[1:]:
        with open(path, errors="replace") as f:
            text = f.read()
        if "ERROR SUMMARY:" not in text:
            unfinished.append(path)
        for block in error_blocks(text):
                verdict = ours(block)
                if verdict is None:
                    continue
                total += 1
                if verdict:
                    own += 1
                    print(f"{path}:\n" + "\n".join(block) + "\n")
    print(f"valgrind: {total} errors, {own} in Zelvan's own code")
    for path in unfinished:
        print(f"{path}: no closing summary: the program was killed before valgrind checked it")
    if not sys.argv[1:]:
        print("valgrind: no log to check")
    return 1 if own or unfinished or not sys.argv[1:] else 0


if __name__ == "__main__":
    sys.exit(main())
