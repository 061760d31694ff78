#!/usr/bin/env python3
"""Draws the backup wizard's page pictures and writes them as XPM 3 files.

    draw_bitmaps.py [--out DIR] [--png DIR]

--out   where the .xpm files go (default: ../bitmaps beside this script)
--png   also write each picture as PNG, three times enlarged, to look at it

Standard library only. The .xpm files it writes are kept in the source tree,
so the build never runs this script.
"""

import argparse
import os
import struct
import zlib

WIDTH, HEIGHT = 96, 128

# One palette for all pictures; each file lists only the colours it uses.
PALETTE = {
    " ": 0xEEF2F7,  # background
    "#": 0x2B3340,  # outline
    "w": 0xFFFFFF,  # paper
    "b": 0x6F9FD8,  # cylinder body
    "t": 0xB9D3F0,  # cylinder top
    "g": 0x2E9E44,  # green arrow, check marks
    "r": 0xD23A2F,  # red arrow
    "y": 0xF2C14E,  # folder
    "o": 0xD9A227,  # folder tab
    "s": 0x9AA5B1,  # text lines
    "d": 0x5B6068,  # tape shell
    "k": 0x1D2228,  # terminal screen
    "p": 0x5BE37A,  # terminal prompt
    "c": 0x2F6FC0,  # curly braces
}


class Canvas:
    def __init__(self):
        self.pixels = [[" "] * WIDTH for _ in range(HEIGHT)]

    def put(self, x, y, colour):
        if 0 <= x < WIDTH and 0 <= y < HEIGHT:
            self.pixels[y][x] = colour

    def fill_rect(self, x0, y0, x1, y1, colour):
        for y in range(y0, y1):
            for x in range(x0, x1):
                self.put(x, y, colour)

    def rect(self, x0, y0, x1, y1, fill, outline="#", width=2):
        self.fill_rect(x0, y0, x1, y1, outline)
        self.fill_rect(x0 + width, y0 + width, x1 - width, y1 - width, fill)

    @staticmethod
    def _inside_ellipse(x, y, cx, cy, rx, ry):
        if rx <= 0 or ry <= 0:
            return False
        dx = (x + 0.5 - cx) / rx
        dy = (y + 0.5 - cy) / ry
        return dx * dx + dy * dy <= 1.0

    def ellipse(self, cx, cy, rx, ry, fill, outline="#", width=2, lower_only=False):
        for y in range(int(cy - ry) - 1, int(cy + ry) + 2):
            if lower_only and y + 0.5 < cy:
                continue
            for x in range(int(cx - rx) - 1, int(cx + rx) + 2):
                if not self._inside_ellipse(x, y, cx, cy, rx, ry):
                    continue
                ring = not self._inside_ellipse(x, y, cx, cy, rx - width, ry - width)
                if ring:
                    self.put(x, y, outline)
                elif fill is not None:
                    self.put(x, y, fill)

    def polygon(self, points, fill, outline="#", width=2):
        ys = [p[1] for p in points]
        for y in range(int(min(ys)), int(max(ys)) + 1):
            sy = y + 0.5
            crossings = []
            for (x0, y0), (x1, y1) in zip(points, points[1:] + points[:1]):
                if (y0 <= sy < y1) or (y1 <= sy < y0):
                    crossings.append(x0 + (sy - y0) * (x1 - x0) / (y1 - y0))
            crossings.sort()
            for a, b in zip(crossings[::2], crossings[1::2]):
                for x in range(int(round(a)), int(round(b))):
                    self.put(x, y, fill)
        if outline:
            self.stroke(points + points[:1], outline, width)

    def stroke(self, points, colour, width=2):
        radius = width / 2.0
        for (x0, y0), (x1, y1) in zip(points, points[1:]):
            steps = max(1, int(max(abs(x1 - x0), abs(y1 - y0)) * 2))
            for i in range(steps + 1):
                px = x0 + (x1 - x0) * i / steps
                py = y0 + (y1 - y0) * i / steps
                self.dot(px, py, radius, colour)

    def dot(self, cx, cy, radius, colour):
        for y in range(int(cy - radius) - 1, int(cy + radius) + 2):
            for x in range(int(cx - radius) - 1, int(cx + radius) + 2):
                if (x + 0.5 - cx) ** 2 + (y + 0.5 - cy) ** 2 <= radius * radius:
                    self.put(x, y, colour)


def cylinder(c, x0, x1, top, bottom, bands=2):
    """A database drum: body, lid, and bands that read as stacked disks."""
    cx = (x0 + x1) / 2.0
    rx = (x1 - x0) / 2.0
    ry = max(4.0, rx * 0.32)
    c.ellipse(cx, bottom, rx, ry, "b")
    c.fill_rect(x0, int(top), x1, int(bottom) + 1, "b")
    c.fill_rect(x0, int(top), x0 + 2, int(bottom) + 1, "#")
    c.fill_rect(x1 - 2, int(top), x1, int(bottom) + 1, "#")
    for i in range(1, bands + 1):
        y = top + (bottom - top) * i / (bands + 1)
        c.ellipse(cx, y, rx, ry, None, lower_only=True)
    c.ellipse(cx, top, rx, ry, "t")


def arrow_up(c, cx, top, bottom, half_width, fill):
    head = top + half_width * 1.6
    shaft = half_width * 0.45
    c.polygon([(cx, top), (cx + half_width, head), (cx + shaft, head), (cx + shaft, bottom),
               (cx - shaft, bottom), (cx - shaft, head), (cx - half_width, head)], fill)


def arrow_down(c, cx, top, bottom, half_width, fill):
    head = bottom - half_width * 1.6
    shaft = half_width * 0.45
    c.polygon([(cx, bottom), (cx - half_width, head), (cx - shaft, head), (cx - shaft, top),
               (cx + shaft, top), (cx + shaft, head), (cx + half_width, head)], fill)


def arrow_right(c, left, right, cy, half_height, fill):
    head = right - half_height * 1.4
    shaft = half_height * 0.45
    c.polygon([(right, cy), (head, cy + half_height), (head, cy + shaft), (left, cy + shaft),
               (left, cy - shaft), (head, cy - shaft), (head, cy - half_height)], fill)


def check_mark(c, x, y, colour="g"):
    c.stroke([(x, y + 4), (x + 3, y + 7), (x + 9, y)], colour, 2.5)


def draw_backup_mode():
    """12548: the database going up (green) or down (red)."""
    c = Canvas()
    arrow_up(c, 28, 8, 46, 13, "g")
    arrow_down(c, 68, 8, 46, 13, "r")
    cylinder(c, 14, 82, 62, 112, bands=2)
    return c


def draw_tablespaces():
    """12549: a database and a list of tablespaces, some of them ticked."""
    c = Canvas()
    cylinder(c, 6, 50, 14, 58, bands=1)
    c.rect(26, 46, 92, 122, "w")
    for row in range(4):
        y = 56 + row * 16
        c.rect(32, y, 44, y + 12, "w", width=1)
        if row != 2:
            check_mark(c, 34, y + 2)
        c.fill_rect(50, y + 4, 86 - (row % 2) * 10, y + 8, "s")
    return c


def draw_destination():
    """12550: where the copies go: a tape, a folder or a command."""
    c = Canvas()
    # Tape cartridge: shell, label window, two reels.
    c.rect(26, 6, 92, 42, "d")
    c.rect(34, 11, 84, 23, "w", width=1)
    c.ellipse(44, 32, 6, 6, "w")
    c.ellipse(74, 32, 6, 6, "w")
    c.fill_rect(50, 30, 68, 34, "#")
    # Folder: tab, then the front.
    c.polygon([(28, 54), (48, 54), (54, 60), (28, 60)], "o")
    c.rect(28, 58, 90, 84, "y")
    # Terminal: frame, screen, prompt.
    c.rect(26, 92, 92, 122, "s")
    c.rect(30, 96, 88, 118, "k", width=1)
    c.stroke([(36, 101), (43, 107), (36, 113)], "p", 2.5)
    c.fill_rect(47, 111, 57, 114, "p")
    # The copy goes from the database side into any of them.
    for cy in (24, 70, 107):
        arrow_right(c, 3, 22, cy, 7, "c")
    return c


def draw_script_file():
    """12551: a script: a page of text lines inside curly braces."""
    c = Canvas()
    fold = 16
    page = [(14, 8), (82 - fold, 8), (82, 8 + fold), (82, 120), (14, 120)]
    c.polygon(page, "w")
    c.polygon([(82 - fold, 8), (82 - fold, 8 + fold), (82, 8 + fold)], "t")
    lengths = [40, 30, 44, 26]
    for i, length in enumerate(lengths):
        y = 30 + i * 9
        c.fill_rect(22, y, 22 + length, y + 3, "s")
    # "{ ... }" around indented lines: the mark of a script body.
    top, bottom = 70, 112
    mid = (top + bottom) / 2.0
    c.stroke([(32, top), (27, top + 3), (27, mid - 4), (22, mid), (27, mid + 4), (27, bottom - 3), (32, bottom)],
             "c", 3)
    c.stroke([(64, top), (69, top + 3), (69, mid - 4), (74, mid), (69, mid + 4), (69, bottom - 3), (64, bottom)],
             "c", 3)
    for i, length in enumerate([22, 16, 20]):
        y = 80 + i * 9
        c.fill_rect(36, y, 36 + length, y + 3, "s")
    return c


PICTURES = {
    12548: draw_backup_mode,
    12549: draw_tablespaces,
    12550: draw_destination,
    12551: draw_script_file,
}


def write_xpm(path, name, canvas):
    used = sorted({ch for row in canvas.pixels for ch in row}, key=list(PALETTE).index)
    lines = ["/* XPM */", "static const char *%s[] = {" % name,
             "/* columns rows colours chars-per-pixel */",
             '"%d %d %d 1 ",' % (WIDTH, HEIGHT, len(used))]
    lines += ['"%s c #%06X",' % (ch, PALETTE[ch]) for ch in used]
    lines.append("/* pixels */")
    rows = ['"%s"' % "".join(row) for row in canvas.pixels]
    lines += [row + "," for row in rows[:-1]] + [rows[-1]]
    lines.append("};")
    with open(path, "w", newline="\n") as out:
        out.write("\n".join(lines) + "\n")


def write_png(path, canvas, scale=3):
    raw = bytearray()
    for row in canvas.pixels:
        line = bytearray([0])
        for ch in row:
            rgb = PALETTE[ch]
            line += bytes([(rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF]) * scale
        for _ in range(scale):
            raw += line

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", WIDTH * scale, HEIGHT * scale, 8, 2, 0, 0, 0)
    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(bytes(raw), 9))
                  + chunk(b"IEND", b""))


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--out", default=os.path.join(here, "..", "bitmaps"))
    parser.add_argument("--png", help="also write enlarged PNG files to this folder")
    args = parser.parse_args()
    os.makedirs(args.out, exist_ok=True)
    if args.png:
        os.makedirs(args.png, exist_ok=True)
    for ident, draw in PICTURES.items():
        canvas = draw()
        write_xpm(os.path.join(args.out, "%d.xpm" % ident), "bitmap_%d" % ident, canvas)
        if args.png:
            write_png(os.path.join(args.png, "%d.png" % ident), canvas)


if __name__ == "__main__":
    main()
