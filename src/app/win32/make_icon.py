#!/usr/bin/env python3
"""Draws vortaboot.ico, the executable's icon: the logo's swirl of three arcs
in 16, 32 and 48 pixels, anti-aliased by drawing each pixel 4 x 4 times.
Run it again after changing the swirl; the icon is kept in the repository so
that the Windows build needs no Python."""
import math
import struct
import sys

INK = (140, 62, 22)      # blue, green, red
ACCENT = (210, 140, 40)


def coverage(size, x, y):
    """Colour and share of the pixel (x, y) that the arcs cover."""
    centre = size / 2
    largest = size / 2 - size / 16
    width = max(1.2, size / 11)
    hits = {}
    for sx in range(4):
        for sy in range(4):
            px = x + (sx + 0.5) / 4 - centre
            py = centre - (y + (sy + 0.5) / 4)
            radius = math.hypot(px, py)
            angle = math.degrees(math.atan2(py, px)) % 360
            for ring in range(3):
                r = largest * (ring + 1) / 3
                start = 90 + ring * 120
                if abs(radius - r) <= width / 2 and (angle - start) % 360 <= 250:
                    colour = ACCENT if ring == 1 else INK
                    hits[colour] = hits.get(colour, 0) + 1
                    break
    if not hits:
        return INK, 0
    colour = max(hits, key=hits.get)
    return colour, sum(hits.values()) / 16


def image(size):
    """A 32-bit DIB as an icon holds it: header, rows bottom-up, AND mask."""
    header = struct.pack('<IiiHHIIiiII', 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    rows = bytearray()
    for y in reversed(range(size)):
        for x in range(size):
            colour, share = coverage(size, x, y)
            rows += bytes(colour) + bytes([round(share * 255)])
    mask_row = ((size + 31) // 32) * 4
    return header + bytes(rows) + bytes(mask_row * size)


def icon(sizes):
    images = [image(size) for size in sizes]
    out = struct.pack('<HHH', 0, 1, len(sizes))
    offset = 6 + 16 * len(sizes)
    for size, data in zip(sizes, images):
        out += struct.pack('<BBBBHHII', size % 256, size % 256, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    return out + b''.join(images)


if __name__ == '__main__':
    target = sys.argv[1] if len(sys.argv) > 1 else 'vortaboot.ico'
    with open(target, 'wb') as file:
        file.write(icon([16, 32, 48]))
