#!/usr/bin/env python3
"""Builds gainmap.mpo: an MPO as phones write it, a primary picture and a
gain map, which is no stereo view.

Picture 1 is a 24x16 colour JPEG, picture 2 a 12x8 greyscale JPEG (the gain
map), both made by cjpeg (libjpeg-turbo-progs) with their JFIF segment
replaced by
  APP1 Exif (little-endian): IFD0 Make=Apple, Model=iPhone, no maker notes
  APP2 MPF (little-endian): picture 1 holds the MP index (2 images) whose
       entries say "Baseline MP Primary Image" (type 0x030000) and
       "Undefined" (type 0x000000), and an attribute IFD; picture 2 holds its
       attribute IFD; written by the helpers of make_parallax_mpo.py.

Check with:  exiftool -a -s -MPImageType gainmap.mpo
                 -> Baseline MP Primary Image, Undefined
             exiftool -b -MPImage2 gainmap.mpo | exiftool -s3 -ImageSize -   -> 12x8
Usage: python3 make_gainmap_mpo.py [output]
"""
import os
import struct
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from make_parallax_mpo import ifd, mpo  # noqa: E402

PRIMARY, UNDEFINED = 0x00030000, 0x00000000


def jpeg_body(header, pixels):
    jpeg = subprocess.run(["cjpeg", "-quality", "90", "-baseline"], input=header + bytes(pixels),
                          check=True, capture_output=True).stdout
    body = jpeg[2:]
    if body[:2] == b"\xff\xe0":
        body = body[2 + struct.unpack(">H", body[2:4])[0]:]
    return body


def colour_picture(w=24, h=16):
    px = bytearray()
    for y in range(h):
        for x in range(w):
            px += bytes(((x * 10) & 0xFF, (y * 15) & 0xFF, 200 if (x // 4 + y // 4) % 2 else 40))
    return jpeg_body(b"P6\n%d %d\n255\n" % (w, h), px)


def gain_map(w=12, h=8):
    return jpeg_body(b"P5\n%d %d\n255\n" % (w, h), bytearray(((x + y) * 17) & 0xFF for y in range(h) for x in range(w)))


def exif_app1(_seq):
    make, model = b"Apple\0", b"iPhone\0"
    tiff = b"II*\0" + struct.pack("<I", 8) + ifd([(0x010F, 2, len(make), make), (0x0110, 2, len(model), model)], 8)
    payload = b"Exif\0\0" + tiff
    return b"\xff\xe1" + struct.pack(">H", len(payload) + 2) + payload


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else "gainmap.mpo"
    with open(out, "wb") as f:
        f.write(mpo(colour_picture(), gain_map(), exif_app1=exif_app1, attributes=(PRIMARY, UNDEFINED)))


if __name__ == "__main__":
    main()
