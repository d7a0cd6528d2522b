#!/usr/bin/env python3
"""Draws the application icon, the copy symbol (two overlapping rounded rectangles in
red-pink), and writes it as a Windows .ico with seven sizes from 16 to 256 pixels.

Usage: draw_icon.py OUTPUT.ico [PNG_DIR]   (PNG_DIR: also write icon-<size>.png there)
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


def main():
    if len(sys.argv) not in (2, 3):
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
    tmp = sys.argv[1] + ".tmp"
    with open(tmp, "wb") as f:
        f.write(directory + data)
    os.replace(tmp, sys.argv[1])


if __name__ == "__main__":
    main()
