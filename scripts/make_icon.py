#!/usr/bin/env python3
"""Draws the Parlix icon (a speech bubble with sound waves) at 16, 32 and 48
pixels and writes it as a Windows .ico file with 32-bit images.

The icon is committed as src/resources/Parlix.ico, so no build needs Python.
After changing the drawing, regenerate it from the repository root and commit
the result:

    python3 scripts/make_icon.py src/resources/Parlix.ico
"""
import math
import struct
import sys

BLUE = (0x2b, 0x6c, 0xd4, 0xff)
WHITE = (0xff, 0xff, 0xff, 0xff)
CLEAR = (0, 0, 0, 0)


def pixel(size, x, y):
    """Colour of pixel centre (x, y) in a size x size icon; unit square coords."""
    u = (x + 0.5) / size
    v = (y + 0.5) / size  # v grows downwards
    # Bubble: rounded rectangle from (0.06, 0.08) to (0.94, 0.72) plus a tail.
    inside = False
    left, top, right, bottom, radius = 0.06, 0.08, 0.94, 0.72, 0.16
    cx = min(max(u, left + radius), right - radius)
    cy = min(max(v, top + radius), bottom - radius)
    if (u - cx) ** 2 + (v - cy) ** 2 <= radius ** 2 and left <= u <= right and top <= v <= bottom:
        inside = True
    # Tail: triangle below the bubble, on the left.
    if 0.72 <= v <= 0.94 and 0.22 <= u <= 0.22 + (0.94 - v) * 1.2:
        inside = True
    if not inside:
        return CLEAR
    # Waves: three arcs around a point at the left of the bubble.
    ox, oy = 0.26, 0.40
    d = math.hypot(u - ox, v - oy)
    angle = abs(math.atan2(v - oy, u - ox))
    width = max(0.06, 1.2 / size)
    if d <= 0.08:
        return WHITE
    if u > ox and angle < 0.8:
        for r in (0.2, 0.34, 0.48):
            if abs(d - r) <= width / 2:
                return WHITE
    return BLUE


def image(size):
    rows = []
    for y in range(size - 1, -1, -1):  # bottom-up DIB rows
        for x in range(size):
            r, g, b, a = pixel(size, x, y)
            rows.append(struct.pack('<BBBB', b, g, r, a))
    xor = b''.join(rows)
    mask_stride = ((size + 31) // 32) * 4
    mask = b'\0' * (mask_stride * size)  # alpha decides; AND mask all zero
    header = struct.pack('<IiiHHIIiiII', 40, size, size * 2, 1, 32, 0,
                         len(xor) + len(mask), 0, 0, 0, 0)
    return header + xor + mask


def main():
    sizes = (16, 32, 48)
    images = [image(s) for s in sizes]
    out = struct.pack('<HHH', 0, 1, len(sizes))
    offset = 6 + 16 * len(sizes)
    for size, data in zip(sizes, images):
        out += struct.pack('<BBBBHHII', size, size, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    out += b''.join(images)
    with open(sys.argv[1], 'wb') as f:
        f.write(out)


if __name__ == '__main__':
    main()
