#!/usr/bin/python3
"""Builds sample.mpo: the bundled stereo picture that scripts/run shows.

A synthetic scene drawn twice with Pillow, once for each eye of a parallel
camera pair 640x480 pixels wide: a sky gradient and distant hills at
infinity (no disparity), a sun, a red box in the middle distance, a blue
pole and a green ball in front. A point at depth z (metres) appears
F*B/z pixels further right in the left picture than in the right one.

Each picture is a Pillow JPEG (quality 88, 4:2:0) whose JFIF segment is
replaced by
  APP1 Exif (little-endian): IFD0 Make=FUJIFILM, Model; Exif IFD with
       ExifVersion 0230, ISOSpeedRatings 100 and a MakerNote "FUJIFILM" +
       offset 12 + IFD (Version 0130, SequenceNumber = picture number,
       Parallax 0xB211 SRATIONAL 25/10 = 2.5 %, which puts the red box,
       16 pixels of disparity, on the screen plane)
  APP2 MPF: the MP index in picture 1 and one attribute IFD per picture,
       written by the helpers of make_parallax_mpo.py.

Check with:  exiftool -n -MPF:NumberOfImages -FujiFilm:Parallax sample.mpo   -> 2, 2.5
             exiftool -b -MPImage2 sample.mpo | exiftool -n -FujiFilm:SequenceNumber -   -> 2
Usage: /usr/bin/python3 make_sample_mpo.py [output]
"""
import io
import os
import struct
import sys

from PIL import Image, ImageDraw

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from make_parallax_mpo import ifd, maker_note, mpo  # noqa: E402

WIDTH, HEIGHT = 640, 480
FOCAL_BASE = 80.0  # focal length in pixels times the eye distance in metres
PARALLAX = (25, 10)  # percent of the width: 16 pixels, the red box's disparity
ISO = 100


def disparity(depth):
    return FOCAL_BASE / depth


def scene(eye):
    """eye: +0.5 for the left picture, -0.5 for the right one."""
    img = Image.new("RGB", (WIDTH, HEIGHT))
    d = ImageDraw.Draw(img)
    for y in range(HEIGHT):  # sky over a meadow, both at infinity
        if y < 300:
            t = y / 300
            d.line([(0, y), (WIDTH, y)], fill=(int(70 + 110 * t), int(130 + 90 * t), int(220 + 30 * t)))
        else:
            t = (y - 300) / 180
            d.line([(0, y), (WIDTH, y)], fill=(int(60 - 30 * t), int(150 - 50 * t), int(50 - 20 * t)))
    d.polygon([(0, 300), (120, 230), (260, 290), (400, 215), (560, 280), (640, 250), (640, 300)],
              fill=(90, 110, 140))
    d.ellipse([470, 50, 540, 120], fill=(255, 225, 90))  # sun

    def dx(depth):
        return eye * disparity(depth)

    x = dx(5.0)  # red box, 16 pixels of disparity
    d.rectangle([230 + x, 170, 410 + x, 330], fill=(200, 40, 40), outline=(90, 10, 10), width=4)
    d.rectangle([280 + x, 220, 360 + x, 280], fill=(240, 200, 60))
    x = dx(2.5)  # blue pole, 32 pixels
    d.rectangle([110 + x, 120, 150 + x, 470], fill=(40, 70, 200))
    x = dx(2.0)  # green ball, 40 pixels
    d.ellipse([420 + x, 330, 540 + x, 450], fill=(50, 190, 80), outline=(10, 80, 30), width=3)
    return img


def jpeg_body(img):
    buf = io.BytesIO()
    img.save(buf, "JPEG", quality=88, subsampling=2)
    jpeg = buf.getvalue()
    assert jpeg[:2] == b"\xff\xd8"
    body = jpeg[2:]
    if body[:2] == b"\xff\xe0":  # drop JFIF: Exif and MPF take its place
        body = body[2 + struct.unpack(">H", body[2:4])[0]:]
    return body


def exif_app1(seq):
    make = b"FUJIFILM\0"
    model = b"FinePix REAL 3D W3\0"
    note = maker_note(seq, PARALLAX)
    head = [(0x010F, 2, len(make), make), (0x0110, 2, len(model), model)]
    exif_at = 8 + len(ifd(head + [(0x8769, 4, 1, b"\0\0\0\0")], 8))
    ifd0 = ifd(head + [(0x8769, 4, 1, struct.pack("<I", exif_at))], 8)
    exif = ifd([(0x8827, 3, 1, struct.pack("<H", ISO)), (0x9000, 7, 4, b"0230"),
                (0x927C, 7, len(note), note)], exif_at)
    payload = b"Exif\0\0" + b"II*\0" + struct.pack("<I", 8) + ifd0 + exif
    return b"\xff\xe1" + struct.pack(">H", len(payload) + 2) + payload


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else "sample.mpo"
    with open(out, "wb") as f:
        f.write(mpo(jpeg_body(scene(+0.5)), jpeg_body(scene(-0.5)), exif_app1))


if __name__ == "__main__":
    main()
