#!/usr/bin/env python3
"""Writes tests/data/ico/*: icons by Pillow and ImageMagick's convert, and a
cursor made from an ImageMagick icon by patching its directory (convert's CUR:
writes an icon directory). Run from tests/data with /usr/bin/python3."""
import struct
import subprocess
import tempfile

from PIL import Image


def source(size):
    w, h = size
    im = Image.new("RGBA", size)
    for y in range(h):
        for x in range(w):
            a = 0 if (x < w // 6 and y < h // 6) else (128 if x > w * 5 // 6 else 255)
            im.putpixel((x, y), (x * 255 // w, y * 255 // h, 200 - x * 2, a))
    return im


with tempfile.TemporaryDirectory() as tmp:
    src = tmp + "/src.png"
    source((48, 48)).save(src)
    # 32-bit entries with alpha and an AND mask, 16, 32 and 48 pixels.
    subprocess.run(["/usr/bin/convert", src, "-define", "icon:auto-resize=16,32,48", "ico/im_32bit_3sizes.ico"], check=True)
    # One 4-bit entry of 16 colours.
    subprocess.run(["/usr/bin/convert", src, "-alpha", "off", "-resize", "16x16", "-colors", "16", "-type", "palette",
                    "ICO:ico/im_4bit_16.ico"], check=True)
    # One 8-bit entry.
    subprocess.run(["/usr/bin/convert", src, "-alpha", "off", "-resize", "20x12!", "-colors", "100", "-type", "palette",
                    "ICO:ico/im_8bit_20x12.ico"], check=True)
    subprocess.run(["/usr/bin/convert", src, "-resize", "32x32", "CUR:" + tmp + "/c.cur"], check=True)
    data = bytearray(open(tmp + "/c.cur", "rb").read())
    # Type 2, hot spot (5, 7) in the planes and bit-count fields.
    struct.pack_into("<H", data, 2, 2)
    struct.pack_into("<HH", data, 6 + 4, 5, 7)
    open("ico/im_cursor_32.cur", "wb").write(bytes(data))

# PNG entries, the 256-pixel one with directory bytes 0.
big = Image.new("RGBA", (256, 256), (30, 120, 200, 255))
for y in range(0, 256, 32):
    for x in range(256):
        big.putpixel((x, y), (255, 255, 0, 128))
big.save("ico/pil_png_16_32_256.ico", sizes=[(16, 16), (32, 32), (256, 256)])
