"""Lists the images of the first icon group in a Windows program's resources, one line each:
"<width>x<height> png" or "<width>x<height> bitmap", the size of a PNG image read from its own
header. Usage: python3 pe_icons.py PROGRAM.exe"""

import struct
import sys

RT_ICON = 3
RT_GROUP_ICON = 14


def resources(exe):
    """{type: {id: bytes}} of the program's resources, the first language of each."""
    (pe,) = struct.unpack_from("<I", exe, 0x3C)
    if exe[pe:pe + 4] != b"PE\0\0":
        raise ValueError("not a PE file")
    sections, optional_size = struct.unpack_from("<H12xH", exe, pe + 6)
    optional = pe + 24
    magic = struct.unpack_from("<H", exe, optional)[0]
    directories = optional + (112 if magic == 0x20B else 96)
    resource_rva, _ = struct.unpack_from("<II", exe, directories + 2 * 8)
    table = optional + optional_size
    spans = []
    for i in range(sections):
        virtual_size, address, raw_size, raw = struct.unpack_from("<IIII", exe,
                                                                  table + 40 * i + 8)
        spans.append((address, max(virtual_size, raw_size), raw))

    def offset(rva):
        for address, size, raw in spans:
            if address <= rva < address + size:
                return raw + rva - address
        raise ValueError(f"no section holds {rva:#x}")

    base = offset(resource_rva)

    def entries(at):
        named, numbered = struct.unpack_from("<12xHH", exe, base + at)
        for i in range(named + numbered):
            name, target = struct.unpack_from("<II", exe, base + at + 16 + 8 * i)
            yield name, target

    found = {}
    for kind, types in entries(0):
        for name, languages in entries(types & 0x7FFFFFFF):
            _, leaf = next(entries(languages & 0x7FFFFFFF))
            rva, size = struct.unpack_from("<II", exe, base + leaf)
            found.setdefault(kind, {})[name] = exe[offset(rva):offset(rva) + size]
    return found


def icon_images(exe):
    found = resources(exe)
    group = next(iter(found[RT_GROUP_ICON].values()))
    (count,) = struct.unpack_from("<4xH", group, 0)
    images = []
    for i in range(count):
        width, height, _, _, _, _, _, image_id = struct.unpack_from("<BBBBHHIH", group, 6 + 14 * i)
        image = found[RT_ICON][image_id]
        if image.startswith(b"\x89PNG\r\n\x1a\n"):
            width, height = struct.unpack_from(">II", image, 16)
            images.append(f"{width}x{height} png")
        else:
            images.append(f"{width or 256}x{height or 256} bitmap")
    return images


if __name__ == "__main__":
    with open(sys.argv[1], "rb") as f:
        print("\n".join(icon_images(f.read())))
