#!/usr/bin/env python3
"""Writes app_icon.ico: a white "V" on a rounded square in the theme's seed colour, at 16, 32 and
48 pixels, 32-bit colour with alpha. Run from this folder: python3 make_icon.py"""
import struct

SEED = (0x21, 0x96, 0xF3)


def inside_rounded_square(x, y, size):
    radius = size / 5
    cx = min(max(x + 0.5, radius), size - radius)
    cy = min(max(y + 0.5, radius), size - radius)
    return (x + 0.5 - cx) ** 2 + (y + 0.5 - cy) ** 2 <= radius ** 2


def on_v(x, y, size):
    # Two strokes from the top corners of an inner box to the middle of its foot.
    px, py = (x + 0.5) / size, (y + 0.5) / size
    if not 0.22 <= py <= 0.80:
        return False
    t = (py - 0.22) / 0.58
    left = 0.22 + t * 0.28
    right = 0.78 - t * 0.28
    half = 0.085
    return abs(px - left) <= half or abs(px - right) <= half


def image(size):
    rows = []
    for y in range(size - 1, -1, -1):  # bottom-up
        row = b""
        for x in range(size):
            if not inside_rounded_square(x, y, size):
                row += bytes((0, 0, 0, 0))
            elif on_v(x, y, size):
                row += bytes((255, 255, 255, 255))
            else:
                r, g, b = SEED
                row += bytes((b, g, r, 255))
        rows.append(row)
    pixels = b"".join(rows)
    mask_row = ((size + 31) // 32) * 4
    mask = bytes(mask_row * size)
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, len(pixels) + len(mask),
                         0, 0, 0, 0)
    return header + pixels + mask


def main():
    sizes = (16, 32, 48)
    images = [image(s) for s in sizes]
    out = struct.pack("<HHH", 0, 1, len(sizes))
    offset = 6 + 16 * len(sizes)
    for size, data in zip(sizes, images):
        out += struct.pack("<BBBBHHII", size, size, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    with open("app_icon.ico", "wb") as f:
        f.write(out + b"".join(images))


if __name__ == "__main__":
    main()
