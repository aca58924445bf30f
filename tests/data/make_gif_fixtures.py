#!/usr/bin/python3
"""Writes the GIF fixtures of the GIF reader's tests (Debian's python3-pil and imagemagick).

Run from this folder: /usr/bin/python3 make_gif_fixtures.py
"""
import subprocess

from PIL import Image


def frame(w, h, seed, colours=16):
    im = Image.new("P", (w, h))
    im.putpalette([(i * 37 + seed * 11) % 256 for i in range(colours * 3)] + [0] * ((256 - colours) * 3))
    im.putdata([(x * 3 + y * 5 + seed) % colours for y in range(h) for x in range(w)])
    return im


# Five frames of ImageMagick: offsets, every disposal, a local table on frame 2,
# one transparent frame, a comment, frame 3 interlaced through PIL below.
parts = []
for n, (w, h, x, y, dispose) in enumerate([(12, 10, 0, 0, 1), (6, 5, 3, 2, 2), (7, 4, 5, 6, 3),
                                           (12, 10, 0, 0, 0), (4, 4, 8, 6, 1)]):
    name = "/tmp/gif_part%d.png" % n
    frame(w, h, n * 7).convert("RGB").save(name)
    parts += ["-dispose", str(dispose), "-delay", str(10 + n * 5), "-page", "12x10+%d+%d" % (x, y), name]
subprocess.run(["convert"] + parts + ["-set", "comment", "five frames", "gif_anim5.gif"], check=True)

# Frames larger than the 8x6 logical screen, or reaching past it from an offset.
parts = []
for n, (w, h, x, y, dispose) in enumerate([(8, 6, 0, 0, 1), (12, 4, 2, 1, 1), (3, 3, 1, 1, 2), (5, 9, 6, 0, 0)]):
    name = "/tmp/gif_larger%d.png" % n
    frame(w, h, n * 5).convert("RGB").save(name)
    parts += ["-dispose", str(dispose), "-delay", "10", "-page", "8x6+%d+%d" % (x, y), name]
subprocess.run(["convert"] + parts + ["gif_larger.gif"], check=True)

# PIL: interlaced, transparent index 3, two comments (in frame 0 and after frame 1).
a = frame(9, 7, 1, colours=8)
b = frame(5, 3, 2, colours=8)
a.info["transparency"] = 3
a.save("gif_pil_interlaced.gif", save_all=True, append_images=[b], interlace=True, comment=b"first", duration=[40, 70],
       disposal=[2, 1], transparency=3, optimize=False)
