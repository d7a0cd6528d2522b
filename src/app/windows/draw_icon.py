#!/usr/bin/env python3
"""Draws the application icon, the copy symbol (two overlapping rounded rectangles in
red-pink), and writes it as a Windows .ico with seven sizes from 16 to 256 pixels, or as
an icon theme's PNGs and scalable SVG.

Usage: draw_icon.py OUTPUT.ico [PNG_DIR]   (PNG_DIR: also write icon-<size>.png there)
       draw_icon.py --theme THEME_DIR      (THEME_DIR/<size>x<size>/apps/vellumbox.png and
                                            THEME_DIR/scalable/apps/vellumbox.svg)
Standard library only, so the build needs nothing beyond Python itself."""

import math
import os
import struct
import sys
import zlib

SIZES = (16, 24, 32, 48, 64, 128, 256)
COLOUR = (240, 52, 95)

# In units of the icon's side: the back sheet is an outline, the front one is filled and
# separated from the outline by a transparent gap, so the overlap reads at 16 pixels too.
BACK = (0.10, 0.08, 0.64, 0.66)
FRONT = (0.36, 0.34, 0.90, 0.92)
RADIUS = 0.13
STROKE = 0.095
GAP = 0.065


def rounded_box_distance(x, y, box, radius):
    """Signed distance from (x, y) to a rounded rectangle: negative inside."""
    cx, cy = (box[0] + box[2]) / 2, (box[1] + box[3]) / 2
    hx, hy = (box[2] - box[0]) / 2 - radius, (box[3] - box[1]) / 2 - radius
    qx, qy = abs(x - cx) - hx, abs(y - cy) - hy
    outside = math.hypot(max(qx, 0.0), max(qy, 0.0))
    return outside + min(max(qx, qy), 0.0) - radius


def coverage(distance_px):
    return min(1.0, max(0.0, 0.5 - distance_px))


def draw(size):
    """Straight-alpha RGBA rows, top row first."""
    rows = []
    for py in range(size):
        row = bytearray()
        for px in range(size):
            x, y = (px + 0.5) / size, (py + 0.5) / size
            front = rounded_box_distance(x, y, FRONT, RADIUS)
            back = rounded_box_distance(x, y, BACK, RADIUS)
            ring = abs(back + STROKE / 2) - STROKE / 2
            a_front = coverage(front * size)
            a_ring = coverage(ring * size) * (1.0 - coverage((front - GAP) * size))
            alpha = max(a_front, a_ring)
            row += bytes((*COLOUR, round(alpha * 255)))
        rows.append(bytes(row))
    return rows


def png(size, rows):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    raw = b"".join(b"\x00" + row for row in rows)
    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9))
            + chunk(b"IEND", b""))


def dib(size, rows):
    """The classic icon image: a 32-bit bottom-up bitmap plus its 1-bit mask."""
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    pixels = bytearray()
    mask = bytearray()
    mask_stride = ((size + 31) // 32) * 4
    for row in reversed(rows):
        bits = bytearray(mask_stride)
        for px in range(size):
            r, g, b, a = row[px * 4:px * 4 + 4]
            pixels += bytes((b, g, r, a))
            if a == 0:
                bits[px // 8] |= 0x80 >> (px % 8)
        mask += bits
    return header + bytes(pixels) + bytes(mask)


def inset(box, by):
    return (box[0] + by, box[1] + by, box[2] - by, box[3] - by)


def svg():
    """The same drawing as draw(), as paths. The gap around the front sheet is cut out of
    the outline's geometry rather than masked, since not every icon renderer has masks."""
    outer, r_outer = BACK, RADIUS
    inner, r_inner = inset(BACK, STROKE), RADIUS - STROKE
    cut, r_cut = inset(FRONT, -GAP), RADIUS + GAP
    cut_x, cut_y = cut[0], cut[1]
    # The path below assumes the gap crosses the outline's right and bottom sides where they
    # are straight, and that its rounded corner stays in the hole: say so if the shape moves.
    for box, r in ((outer, r_outer), (inner, r_inner)):
        assert box[1] + r <= cut_y <= box[3] - r and box[0] + r <= cut_x <= box[2] - r
    assert r_inner > 0 and cut[2] > outer[2] and cut[3] > outer[3]
    assert inner[0] + r_inner <= cut_x and inner[1] + r_inner <= cut_y
    assert cut_x + r_cut <= inner[2] - r_inner and cut_y + r_cut <= inner[3] - r_inner

    unit = 256

    def n(v):
        return ("%.3f" % (v * unit)).rstrip("0").rstrip(".")

    def arc(r, sweep, x, y):
        return "A%s %s 0 0 %d %s %s" % (n(r), n(r), sweep, n(x), n(y))

    o, i = outer, inner
    ring = " ".join((
        "M%s %s" % (n(o[2]), n(cut_y)), "V" + n(o[1] + r_outer), arc(r_outer, 0, o[2] - r_outer, o[1]),
        "H" + n(o[0] + r_outer), arc(r_outer, 0, o[0], o[1] + r_outer),
        "V" + n(o[3] - r_outer), arc(r_outer, 0, o[0] + r_outer, o[3]),
        "H" + n(cut_x), "V" + n(i[3]),
        "H" + n(i[0] + r_inner), arc(r_inner, 1, i[0], i[3] - r_inner),
        "V" + n(i[1] + r_inner), arc(r_inner, 1, i[0] + r_inner, i[1]),
        "H" + n(i[2] - r_inner), arc(r_inner, 1, i[2], i[1] + r_inner),
        "V" + n(cut_y), "Z"))
    f = FRONT
    colour = "#%02x%02x%02x" % COLOUR
    return ('<svg xmlns="http://www.w3.org/2000/svg" width="{u}" height="{u}" viewBox="0 0 {u} {u}">\n'
            '  <path fill="{c}" d="{ring}"/>\n'
            '  <rect fill="{c}" x="{x}" y="{y}" width="{w}" height="{h}" rx="{r}"/>\n'
            '</svg>\n').format(u=unit, c=colour, ring=ring, x=n(f[0]), y=n(f[1]), w=n(f[2] - f[0]),
                               h=n(f[3] - f[1]), r=n(RADIUS)).encode()


def write(path, data):
    """Through a temporary file and a rename, so a reader never sees half an icon."""
    os.makedirs(os.path.dirname(path) or ".", exist_ok=True)
    tmp = path + ".tmp"
    with open(tmp, "wb") as f:
        f.write(data)
    os.replace(tmp, path)


def theme(folder):
    for size in SIZES:
        write(os.path.join(folder, "%dx%d" % (size, size), "apps", "vellumbox.png"), png(size, draw(size)))
    write(os.path.join(folder, "scalable", "apps", "vellumbox.svg"), svg())


def main():
    if len(sys.argv) == 3 and sys.argv[1] == "--theme":
        theme(sys.argv[2])
        return
    if len(sys.argv) not in (2, 3) or sys.argv[1].startswith("--"):
        sys.exit(__doc__)
    images = []
    for size in SIZES:
        rows = draw(size)
        if len(sys.argv) == 3:
            os.makedirs(sys.argv[2], exist_ok=True)
            with open(os.path.join(sys.argv[2], "icon-%d.png" % size), "wb") as f:
                f.write(png(size, rows))
        # Vista and later read PNG entries; the large one stays small that way.
        images.append((size, png(size, rows) if size == 256 else dib(size, rows)))

    directory = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    data = b""
    for size, image in images:
        side = 0 if size == 256 else size
        directory += struct.pack("<BBBBHHII", side, side, 0, 0, 1, 32, len(image), offset)
        offset += len(image)
        data += image
    write(sys.argv[1], directory + data)


if __name__ == "__main__":
    main()
