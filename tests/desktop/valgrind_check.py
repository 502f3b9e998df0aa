"""Reads valgrind memcheck logs and fails when an error is the program's own: an invalid
access or uninitialised use whose innermost frame outside the C and C++ runtimes is in our code
(a use after free inside memmove called from our code is ours), or a definite leak whose
allocation our code made directly. Errors inside the libraries (Qt, fontconfig, GLib) are
counted and shown, not failed. A log without valgrind's closing summary fails too: the program
was killed before valgrind could check it.

    python3 valgrind_check.py LOG...
"""

import re
import sys

# A frame with a source line is built into our program; the libraries carry no line numbers.
OURS = re.compile(r"\([^()\s]+:\d+\)\s*$")
ALLOCATORS = re.compile(r"\b(malloc|calloc|realloc|operator new|operator new\[\]|g_malloc\w*|"
                        r"g_slice_alloc\w*|strdup)\b")
# Memory and string functions of the C library, valgrind's replacements and the C++ runtime:
# the code that called them is what went wrong.
RUNTIME = re.compile(r"vgpreload|/libc\.so|/libstdc\+\+|/ld-linux|\b(?:mem\w+|str\w+|"
                     r"wmem\w+|bcmp|__\w+_(?:avx|sse|evex)\w*)\s*\(")
FRAME = re.compile(r"==\d+==\s+(?:at|by) 0x[0-9A-F]+: (.*)")


def own_frame(frame):
    return bool(OURS.search(frame)) and "/usr/lib" not in frame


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
        return bool(own) and own_frame(own[0])
    if head.startswith(("Invalid", "Conditional jump", "Use of uninitialised", "Syscall param",
                        "Mismatched", "Source and destination")):
        callers = [f for f in frames if not RUNTIME.search(f)]
        return bool(callers) and own_frame(callers[0])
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
