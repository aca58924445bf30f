#!/usr/bin/python3
"""Writes the Targa fixtures of the Targa reader's tests into tga/ (Debian's
python3-pil and imagemagick).

Run from this folder: /usr/bin/python3 make_tga_fixtures.py
"""
import struct
import subprocess

from PIL import Image


def picture(mode, w, h):
    im = Image.new(mode, (w, h))
    if mode == "RGBA":
        im.putdata([((x * 40) % 256, (y * 70) % 256, 90 if x % 3 else 250, (x * 30 + y * 50) % 256)
                    for y in range(h) for x in range(w)])
    elif mode == "RGB":
        im.putdata([((x * 29) % 256, (y * 61) % 256, 200 if x > 3 else 5) for y in range(h) for x in range(w)])
    elif mode == "L":
        im.putdata([(x * 37 + y * 11) % 256 for y in range(h) for x in range(w)])
    elif mode == "P":
        im.putpalette([v for i in range(20) for v in (i * 12, 255 - i * 9, (i * 41) % 256)])
        im.putdata([(x // 2 + y) % 20 for y in range(h) for x in range(w)])
    elif mode == "1":
        im.putdata([255 if (x + y) % 3 else 0 for y in range(h) for x in range(w)])
    return im


# Pillow: 24 bits, 32 bits RLE, grey, colour-mapped RLE, 1 bit; odd widths.
picture("RGB", 7, 5).save("tga/pil_rgb_7x5.tga")
picture("RGBA", 9, 4).save("tga/pil_rgba_rle_9x4.tga", compression="tga_rle")
picture("L", 5, 3).save("tga/pil_grey_5x3.tga")
picture("P", 11, 4).save("tga/pil_palette_rle_11x4.tga", compression="tga_rle")
picture("1", 13, 3).save("tga/pil_1bit_13x3.tga")

# ImageMagick: RLE of a picture with long runs (packets cross rows), flipped.
subprocess.run(["/usr/bin/convert", "-size", "6x4", "xc:navy", "-fill", "orange", "-draw", "point 5,1",
                "-compress", "RLE", "tga/im_rle_6x4.tga"], check=True)
subprocess.run(["/usr/bin/convert", "-size", "5x3", "gradient:red-yellow", "-flip", "tga/im_flip_5x3.tga"],
               check=True)


def header(id_len, map_type, image_type, first, length, map_bits, w, h, depth, desc):
    return struct.pack("<BBBHHBHHHHBB", id_len, map_type, image_type, first, length, map_bits, 0, 0, w, h, depth,
                       desc)


# 16-bit pixels, 4 x 2, top-down, with a 15-bit colour table it does not use.
px16 = [(x * 9) | ((y * 13) << 5) | ((x * 7) << 10) | 0x8000 for y in range(2) for x in range(4)]
with open("tga/hand_16bit_4x2.tga", "wb") as f:
    f.write(header(0, 0, 2, 0, 0, 0, 4, 2, 16, 0x20) + b"".join(struct.pack("<H", v) for v in px16))

# 8-bit indexes into a 32-bit colour table from entry 2 (alpha in the table),
# 3 x 2, right-to-left and top-down.
table = bytes([10, 20, 30, 255, 40, 50, 60, 128, 70, 80, 90, 0])
with open("tga/hand_map32_rtl_3x2.tga", "wb") as f:
    f.write(header(0, 1, 1, 2, 3, 32, 3, 2, 8, 0x30) + table + bytes([2, 3, 4, 4, 3, 2]))

# 24-bit RLE, 3 x 2: one run packet of 5 crosses the row end, then a raw pixel.
with open("tga/hand_rle_across_rows_3x2.tga", "wb") as f:
    f.write(header(0, 0, 10, 0, 0, 0, 3, 2, 24, 0x20) + bytes([0x84, 1, 2, 3, 0x00, 7, 8, 9]))

# 32 bits whose alpha is 0 everywhere, 2 x 2.
with open("tga/hand_alpha_zero_2x2.tga", "wb") as f:
    f.write(header(0, 0, 2, 0, 0, 0, 2, 2, 32, 0x28) + bytes([5, 6, 7, 0] * 4))

# 24 bits, 2 x 1, with image ID "stereo", footer and extension area.
ext = bytearray(495)
struct.pack_into("<H", ext, 0, 495)
ext[2:2 + 3] = b"Ann"
struct.pack_into("<6H", ext, 367, 5, 6, 2024, 7, 8, 9)
ext[379:379 + 6] = b"Stereo"
ext[470:474] = bytes([0, 200, 100, 50])
struct.pack_into("<4H", ext, 474, 3, 2, 22, 10)
body = header(6, 0, 2, 0, 0, 0, 2, 1, 24, 0x20) + b"stereo" + bytes([1, 2, 3, 4, 5, 6])
with open("tga/hand_extension_2x1.tga", "wb") as f:
    f.write(body + bytes(ext) + struct.pack("<II", len(body), 0) + b"TRUEVISION-XFILE.\0")
