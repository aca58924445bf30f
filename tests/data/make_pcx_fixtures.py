#!/usr/bin/python3
"""Writes the PCX fixtures of the PCX reader's tests into pcx/ (Debian's
python3-pil and imagemagick).

Run from this folder: /usr/bin/python3 make_pcx_fixtures.py
"""
import struct
import subprocess

from PIL import Image

# Pillow: 1 bit of odd width, 8-bit grey, 24-bit RGB of odd width.
bw = Image.new("1", (13, 7))
bw.putdata([255 if (x * 3 + y * 5) % 7 < 3 else 0 for y in range(7) for x in range(13)])
bw.save("pcx/pil_1bit_13x7.pcx")
grey = Image.new("L", (10, 6))
grey.putdata([(x * 23 + y * 41) % 256 for y in range(6) for x in range(10)])
grey.save("pcx/pil_8bit_grey_10x6.pcx")
rgb = Image.new("RGB", (11, 5))
rgb.putdata([((x * 29) % 256, (y * 60) % 256, 200 if x > 5 else 7) for y in range(5) for x in range(11)])
rgb.save("pcx/pil_24bit_11x5.pcx")

# ImageMagick: 8-bit palette of odd width (7 bytes per line), 24 bits.
subprocess.run(["/usr/bin/convert", "-size", "7x5", "xc:red", "-fill", "blue", "-draw", "point 1,1", "-fill", "lime",
                "-draw", "point 3,2", "-alpha", "off", "-type", "palette", "pcx/im_8bit_palette_7x5.pcx"],
               check=True)
subprocess.run(["/usr/bin/convert", "-size", "9x4", "gradient:red-blue", "-alpha", "off", "-type", "truecolor",
                "pcx/im_24bit_9x4.pcx"], check=True)


def header(bits, planes, width, height, bpl, encoding=1, palette16=b""):
    h = struct.pack("<BBBBHHHHHH", 10, 5, encoding, bits, 0, 0, width - 1, height - 1, 72, 72)
    h += palette16.ljust(48, b"\0") + b"\0" + bytes([planes]) + struct.pack("<HH", bpl, 1)
    return h.ljust(128, b"\0")


pal16 = bytes(v for i in range(16) for v in ((i * 17) % 256, 255 - i * 16, (i * 53) % 256))


def rle(line):
    out = bytearray()
    for v in line:
        out += bytes([0xC1, v]) if v >= 0xC0 else bytes([v])
    return bytes(out)


# Four planes of one bit, 13 x 3: plane k holds bit k of the index (x + 5y) % 16.
rows = []
for y in range(3):
    for k in range(4):
        bits = 0
        for x in range(13):
            if (((x + 5 * y) % 16) >> k) & 1:
                bits |= 0x8000 >> x
        rows.append(rle(struct.pack(">H", bits)))
with open("pcx/hand_4planes_13x3.pcx", "wb") as f:
    f.write(header(1, 4, 13, 3, 2, palette16=pal16) + b"".join(rows))

# One plane of 4 bits, 5 x 2 (odd width: the last nibble is padding 0xF).
nib = [[(x + 7 * y) % 16 for x in range(5)] + [15] for y in range(2)]
data = b"".join(rle(bytes([r[i] << 4 | r[i + 1] for i in range(0, 6, 2)]) + b"\0") for r in nib)
with open("pcx/hand_4bit_5x2.pcx", "wb") as f:
    f.write(header(4, 1, 5, 2, 4, palette16=pal16) + data)

# 8-bit grey 6 x 4 whose runs cross line ends: (12 x 9), (9 x 80), 3 x 200.
palette = b"\x0c" + bytes(v for i in range(256) for v in (i, i, i))
with open("pcx/hand_runs_across_lines_6x4.pcx", "wb") as f:
    f.write(header(8, 1, 6, 4, 6) + bytes([0xCC, 9, 0xC9, 80, 0xC3, 200]) + palette)
