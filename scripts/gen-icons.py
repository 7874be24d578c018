#!/usr/bin/env python3
"""Draws the theme icons from the window's own 32 x 32 icon (app/mainicon.xpm).

The scalable icon is that picture's pixels as squares, so that it renders back
to exactly those pixels at 32 px (and at 64, 128 and 256 px to whole blocks of
them); the PNG sizes are rendered from it with rsvg-convert (librsvg2-bin).
The Windows icon (packaging/windows/zoruka.ico, the exe's MAINICON) holds the
same renderings at the sizes Windows asks for.

    scripts/gen-icons.py            rewrites packaging/icons/ and the .ico
    scripts/gen-icons.py --check    exits 1 when either is not what it would
                                    write
"""
import filecmp
import pathlib
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import zlib

TOP = pathlib.Path(__file__).resolve().parent.parent
XPM = TOP / "app" / "mainicon.xpm"
ICONS = TOP / "packaging" / "icons"
APP_ID = "org.zoruka.Zoruka"
SIZES = (16, 22, 24, 32, 48, 64, 128, 256)
ICO = TOP / "packaging" / "windows" / "zoruka.ico"
# The small-icon and large-icon sizes at 100% to 200% scaling, and the
# Explorer's largest view.
ICO_SIZES = (16, 20, 24, 32, 40, 48, 64, 256)


def read_xpm(path):
    strings = re.findall(r'"([^"]*)"', path.read_text(encoding="utf-8"))
    width, height, ncolours, cpp = (int(v) for v in strings[0].split())
    colours = {}
    for entry in strings[1 : 1 + ncolours]:
        key, rest = entry[:cpp], entry[cpp:].split()
        colours[key] = rest[rest.index("c") + 1]
    rows = [[r[i : i + cpp] for i in range(0, width * cpp, cpp)] for r in strings[1 + ncolours : 1 + ncolours + height]]
    if len(rows) != height or any(len(r) != width for r in rows):
        sys.exit(f"{path}: not a {width} x {height} picture")
    return width, height, colours, rows


def rectangles(rows, key):
    """The pixels of one colour as rectangles: runs of a row, each joined
    with the same run in the rows below it."""
    runs = []
    for y, row in enumerate(rows):
        x = 0
        while x < len(row):
            if row[x] != key:
                x += 1
                continue
            start = x
            while x < len(row) and row[x] == key:
                x += 1
            runs.append((start, y, x - start))
    out, open_ = [], {}
    for x, y, w in runs:
        if (x, w) in open_ and open_[(x, w)][1] + open_[(x, w)][3] == y:
            open_[(x, w)][3] += 1
        else:
            if (x, w) in open_:
                out.append(open_[(x, w)])
            open_[(x, w)] = [x, y, w, 1]
    out.extend(open_.values())
    return sorted(tuple(r) for r in out)


def svg(width, height, colours, rows):
    # The most common colour is the background; every other colour is laid
    # over it as rectangles.
    counts = {}
    for row in rows:
        for key in row:
            counts[key] = counts.get(key, 0) + 1
    background, *others = sorted(counts, key=lambda k: (-counts[k], k))
    lines = [
        '<?xml version="1.0" encoding="UTF-8"?>',
        f'<svg xmlns="http://www.w3.org/2000/svg" width="{width}" height="{height}" viewBox="0 0 {width} {height}">',
        f'  <rect width="{width}" height="{height}" fill="{colours[background].lower()}"/>',
    ]
    for key in others:
        lines.append(f'  <g fill="{colours[key].lower()}">')
        for x, y, w, h in rectangles(rows, key):
            lines.append(f'    <rect x="{x}" y="{y}" width="{w}" height="{h}"/>')
        lines.append("  </g>")
    lines.append("</svg>")
    return "\n".join(lines) + "\n"


def write_icons(out):
    scalable = out / "hicolor" / "scalable" / "apps" / f"{APP_ID}.svg"
    scalable.parent.mkdir(parents=True, exist_ok=True)
    scalable.write_text(svg(*read_xpm(XPM)), encoding="utf-8")
    for size in SIZES:
        png = out / "hicolor" / f"{size}x{size}" / "apps" / f"{APP_ID}.png"
        png.parent.mkdir(parents=True, exist_ok=True)
        render(scalable, size, png)
    return scalable


def render(svg_path, size, png):
    rsvg = shutil.which("rsvg-convert")
    if rsvg is None:
        sys.exit("gen-icons.py: rsvg-convert is missing (scripts/setup-debian.sh installs librsvg2-bin)")
    subprocess.run([rsvg, "-w", str(size), "-h", str(size), "-o", str(png), str(svg_path)], check=True)


def png_rgba(data):
    """The RGBA rows of an 8-bit RGB or RGBA PNG, not interlaced, as
    rsvg-convert writes them: each row's bytes with its filter undone."""
    pos, idat, header = 8, b"", None
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos : pos + 8])
        body = data[pos + 8 : pos + 8 + length]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    width, height, depth, colour, _, _, interlace = header
    if depth != 8 or colour not in (2, 6) or interlace != 0:
        sys.exit(f"gen-icons.py: a PNG of depth {depth}, colour type {colour}, interlace {interlace}")
    n = 4 if colour == 6 else 3
    raw, stride, rows, prev = zlib.decompress(idat), width * n, [], bytearray(width * n)
    for y in range(height):
        kind, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1 : (y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - n] if i >= n else 0
            b, c = prev[i], prev[i - n] if i >= n else 0
            if kind == 1:
                line[i] = (line[i] + a) & 0xFF
            elif kind == 2:
                line[i] = (line[i] + b) & 0xFF
            elif kind == 3:
                line[i] = (line[i] + (a + b) // 2) & 0xFF
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 0xFF
        rows.append(bytes(line) if n == 4 else b"".join(bytes(line[i : i + 3]) + b"\xff" for i in range(0, stride, 3)))
        prev = line
    return width, height, rows


def ico_bitmap(width, height, rows):
    """A 32-bit DIB as an icon holds it: BGRA rows bottom up, then the AND
    mask (1 where the pixel is fully transparent), rows padded to 32 bits."""
    pixels = b"".join(bytes(row[i + j] for i in range(0, len(row), 4) for j in (2, 1, 0, 3)) for row in reversed(rows))
    mask_stride = (width + 31) // 32 * 4
    mask = b""
    for row in reversed(rows):
        bits = 0
        for x in range(width):
            bits = bits << 1 | (row[x * 4 + 3] == 0)
        bits <<= mask_stride * 8 - width
        mask += bits.to_bytes(mask_stride, "big")
    header = struct.pack("<IiiHHIIiiII", 40, width, height * 2, 1, 32, 0, len(pixels) + len(mask), 0, 0, 0, 0)
    return header + pixels + mask


def write_ico(svg_path, ico):
    """Bitmaps up to 64 px, which every Windows reads; 256 px as PNG, which
    Windows has read since Vista and which keeps the file small."""
    images = []
    with tempfile.TemporaryDirectory() as tmp:
        for size in ICO_SIZES:
            png = pathlib.Path(tmp) / f"{size}.png"
            render(svg_path, size, png)
            data = png.read_bytes()
            images.append((size, data if size >= 256 else ico_bitmap(*png_rgba(data))))
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for size, data in images:
        out += struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    ico.parent.mkdir(parents=True, exist_ok=True)
    ico.write_bytes(out + b"".join(data for _, data in images))


def differences(a, b):
    names = {p.relative_to(a) for p in a.rglob("*") if p.is_file()} | {p.relative_to(b) for p in b.rglob("*") if p.is_file()}
    return sorted(str(n) for n in names if not ((a / n).is_file() and (b / n).is_file() and filecmp.cmp(a / n, b / n, shallow=False)))


def main():
    if sys.argv[1:] == ["--check"]:
        with tempfile.TemporaryDirectory() as tmp:
            scalable = write_icons(pathlib.Path(tmp) / "icons")
            write_ico(scalable, pathlib.Path(tmp) / ICO.name)
            diff = ["packaging/icons/" + name for name in differences(pathlib.Path(tmp) / "icons", ICONS)]
            if not (ICO.is_file() and filecmp.cmp(pathlib.Path(tmp) / ICO.name, ICO, shallow=False)):
                diff.append(str(ICO.relative_to(TOP)))
        for name in diff:
            print(f"gen-icons.py: {name} is not drawn from app/mainicon.xpm; run scripts/gen-icons.py")
        sys.exit(1 if diff else 0)
    if sys.argv[1:]:
        sys.exit(__doc__)
    if ICONS.exists():
        shutil.rmtree(ICONS)
    write_ico(write_icons(ICONS), ICO)


if __name__ == "__main__":
    main()
