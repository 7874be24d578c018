#!/usr/bin/env python3
"""Draws the theme icons from the window's own 32 x 32 icon (app/mainicon.xpm).

The scalable icon is that picture's pixels as squares, so that it renders back
to exactly those pixels at 32 px (and at 64, 128 and 256 px to whole blocks of
them); the PNG sizes are rendered from it with rsvg-convert (librsvg2-bin).

    scripts/gen-icons.py            rewrites packaging/icons/
    scripts/gen-icons.py --check    exits 1 when packaging/icons/ is not what
                                    it would write
"""
import filecmp
import pathlib
import re
import shutil
import subprocess
import sys
import tempfile

TOP = pathlib.Path(__file__).resolve().parent.parent
XPM = TOP / "app" / "mainicon.xpm"
ICONS = TOP / "packaging" / "icons"
APP_ID = "org.zoruka.Zoruka"
SIZES = (16, 22, 24, 32, 48, 64, 128, 256)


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
    rsvg = shutil.which("rsvg-convert")
    if rsvg is None:
        sys.exit("gen-icons.py: rsvg-convert is missing (scripts/setup-debian.sh installs librsvg2-bin)")
    for size in SIZES:
        png = out / "hicolor" / f"{size}x{size}" / "apps" / f"{APP_ID}.png"
        png.parent.mkdir(parents=True, exist_ok=True)
        subprocess.run([rsvg, "-w", str(size), "-h", str(size), "-o", str(png), str(scalable)], check=True)


def differences(a, b):
    names = {p.relative_to(a) for p in a.rglob("*") if p.is_file()} | {p.relative_to(b) for p in b.rglob("*") if p.is_file()}
    return sorted(str(n) for n in names if not ((a / n).is_file() and (b / n).is_file() and filecmp.cmp(a / n, b / n, shallow=False)))


def main():
    if sys.argv[1:] == ["--check"]:
        with tempfile.TemporaryDirectory() as tmp:
            write_icons(pathlib.Path(tmp))
            diff = differences(pathlib.Path(tmp), ICONS)
        for name in diff:
            print(f"gen-icons.py: packaging/icons/{name} is not drawn from app/mainicon.xpm; run scripts/gen-icons.py")
        sys.exit(1 if diff else 0)
    if sys.argv[1:]:
        sys.exit(__doc__)
    if ICONS.exists():
        shutil.rmtree(ICONS)
    write_icons(ICONS)


if __name__ == "__main__":
    main()
