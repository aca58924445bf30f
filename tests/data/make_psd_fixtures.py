#!/usr/bin/python3
"""Makes tests/data/psd/*.psd: layered documents written by ImageMagick 6.9
(convert), and small documents put together here byte by byte for what
ImageMagick does not write (user masks, zero-size layers, zip codes,
thumbnails, the transparent-index resource). Run from tests/data."""
import os
import struct
import subprocess
import tempfile

OUT = "psd"
CONVERT = "/usr/bin/convert"


def run(*args):
    subprocess.run(args, check=True)


def magick_fixtures(tmp):
    base = os.path.join(tmp, "base.png")
    l1 = os.path.join(tmp, "l1.png")
    l2 = os.path.join(tmp, "l2.png")
    run(CONVERT, "-size", "9x7", "gradient:red-blue", "-depth", "8", base)
    run(CONVERT, "-size", "4x3", "xc:#20C040", l1)
    run(CONVERT, "-size", "3x5", "gradient:yellow-black", "-alpha", "set", "-channel", "A", "-evaluate", "set",
        "60%", "+channel", l2)
    # The first image is the merged one; the others become the layers.
    stack = [base, "(", base, ")", "(", l1, "-set", "page", "+2+1", ")", "(", l2, "-set", "page", "+5+2", ")",
             "-units", "PixelsPerInch", "-density", "150", "-compress", "RLE"]
    for name, extra in (("im_rgb8_layers_9x7", ["-type", "TrueColorAlpha", "-depth", "8"]),
                        ("im_rgb16_layers_9x7", ["-type", "TrueColorAlpha", "-depth", "16"]),
                        ("im_grey8_layers_9x7", ["-colorspace", "gray", "-type", "GrayscaleAlpha", "-depth", "8"]),
                        ("im_grey16_layers_9x7", ["-colorspace", "gray", "-type", "GrayscaleAlpha", "-depth", "16"]),
                        ("im_cmyk8_layers_9x7", ["-colorspace", "cmyk", "-depth", "8"]),
                        ("im_cmyk16_layers_9x7", ["-colorspace", "cmyk", "-depth", "16"])):
        run(CONVERT, *stack, *extra, os.path.join(OUT, name + ".psd"))
    run(CONVERT, "-size", "13x5", "pattern:hs_diagcross", "-monochrome", "-depth", "1",
        os.path.join(OUT, "im_bitmap_13x5.psd"))
    run(CONVERT, base, "-type", "Palette", "-depth", "8", os.path.join(OUT, "im_indexed_9x7.psd"))
    jpeg = os.path.join(tmp, "thumb.jpg")
    run(CONVERT, "-size", "4x3", "xc:#3060C0", "-quality", "95", jpeg)
    return open(jpeg, "rb").read()


# ---- documents by hand: RGB, 8 bits, raw channels


def header(width, height, channels, depth=8, mode=3):
    return b"8BPS" + struct.pack(">H6xHIIHH", 1, channels, height, width, depth, mode)


def resource(rid, data):
    block = b"8BIM" + struct.pack(">HHI", rid, 0, len(data)) + data
    return block + (b"\0" if len(data) % 2 else b"")


def resources(*blocks):
    body = b"".join(blocks)
    return struct.pack(">I", len(body)) + body


def raw_channel(rows, compression=0):
    return struct.pack(">H", compression) + b"".join(rows)


class Layer:
    def __init__(self, rect, channels, name=b"", mask=None, opacity=255, hidden=False):
        self.rect, self.channels, self.name, self.mask = rect, channels, name, mask
        self.opacity, self.hidden = opacity, hidden

    def record(self):
        top, left, bottom, right = self.rect
        out = struct.pack(">iiiiH", top, left, bottom, right, len(self.channels))
        for cid, data in self.channels:
            out += struct.pack(">hI", cid, len(data))
        out += b"8BIMnorm" + bytes([self.opacity, 0, 2 if self.hidden else 0, 0])
        mask = self.mask if self.mask is not None else b""
        name = bytes([len(self.name)]) + self.name
        name += b"\0" * (-len(name) % 4)
        extra = struct.pack(">I", len(mask)) + mask + struct.pack(">I", 0) + name
        return out + struct.pack(">I", len(extra)) + extra


def layer_section(layers):
    info = struct.pack(">h", len(layers)) + b"".join(l.record() for l in layers)
    info += b"".join(data for l in layers for _, data in l.channels)
    info = struct.pack(">I", len(info)) + info
    body = info + struct.pack(">I", 0)
    return struct.pack(">I", len(body)) + body


def merged(width, height, colours, compression=0):
    out = struct.pack(">H", compression)
    for c in colours:
        out += bytes([c]) * (width * height)
    return out


def mask_block(rect, length=20):
    top, left, bottom, right = rect
    block = struct.pack(">iiiiBB", top, left, bottom, right, 0, 0)
    return block + b"\0" * (length - len(block))


def solid(width, height, value):
    return raw_channel([bytes([value]) * width] * height)


def rgb_layer(rect, colour, name, **kw):
    top, left, bottom, right = rect
    w, h = right - left, bottom - top
    chans = [(i, solid(w, h, v)) for i, v in enumerate(colour)]
    return Layer(rect, chans, name, **kw)


def write(name, data):
    with open(os.path.join(OUT, name), "wb") as f:
        f.write(data)


def hand_fixtures(thumbnail_jpeg):
    res = resources(resource(1005, struct.pack(">IHHIHH", 72 << 16, 1, 1, 72 << 16, 1, 1)))
    # A layer with a user mask (20-byte block), then one whose block has the
    # 36 bytes of a real and a vector mask; masks 2x2 with values 90 and 200.
    for name, length in (("hand_user_mask_8x6", 20), ("hand_mask36_8x6", 36)):
        masked = rgb_layer((1, 1, 4, 5), (200, 10, 20), b"masked",
                           mask=mask_block((2, 2, 4, 4), length))
        masked.channels.append((-2, solid(2, 2, 90)))
        second = rgb_layer((0, 0, 2, 3), (1, 2, 3), b"after")
        second.mask = mask_block((3, 4, 5, 6), length)
        second.channels.insert(0, (-2, solid(2, 2, 200)))
        write(name + ".psd", header(8, 6, 3) + struct.pack(">I", 0) + res +
              layer_section([masked, second]) + merged(8, 6, (7, 8, 9)))
    # A zero-size layer with a mask (both dropped) between two real layers.
    empty = Layer((3, 3, 3, 3), [(0, raw_channel([])), (1, raw_channel([])), (2, raw_channel([])),
                                 (-2, solid(2, 2, 50))], b"empty", mask=mask_block((0, 0, 2, 2)))
    write("hand_zero_size_layer_8x6.psd",
          header(8, 6, 3) + struct.pack(">I", 0) + res +
          layer_section([rgb_layer((0, 0, 2, 2), (11, 12, 13), b"first"), empty,
                         rgb_layer((1, 2, 3, 5), (21, 22, 23), b"last")]) + merged(8, 6, (7, 8, 9)))
    # Zip-coded channels (compression 2 and 3) before raw ones, and a merged
    # image with compression 3.
    zipped = rgb_layer((0, 0, 2, 3), (31, 32, 33), b"zip")
    zipped.channels[0] = (0, raw_channel([b"\x78\x9c\x03\x00\x00\x00\x00\x01"], 2))
    zipped.channels[1] = (1, raw_channel([b"\x78\x9c\x03\x00\x00\x00\x00\x01\x00"], 3))
    plain = rgb_layer((2, 1, 4, 4), (41, 42, 43), b"plain")
    write("hand_zip_codes_8x6.psd",
          header(8, 6, 3) + struct.pack(">I", 0) + res + layer_section([zipped, plain]) +
          struct.pack(">H", 3) + b"\x78\x9c" + b"\0" * 40)
    # The thumbnail resource (a 4x3 JPEG) on a one-layer document.
    thumb = struct.pack(">IIIIIIHH", 1, 4, 3, 12, 36, len(thumbnail_jpeg), 24, 1) + thumbnail_jpeg
    write("hand_thumbnail_8x6.psd",
          header(8, 6, 3) + struct.pack(">I", 0) + resources(resource(1036, thumb)) +
          layer_section([rgb_layer((0, 0, 6, 8), (51, 52, 53), b"only")]) + merged(8, 6, (51, 52, 53)))
    # An indexed document whose index 2 is transparent (resource 1047); the
    # palette maps i to (i, 255 - i, 7).
    palette = bytes(range(256)) + bytes(255 - i for i in range(256)) + bytes([7]) * 256
    pixels = bytes((x + y) % 4 for y in range(4) for x in range(5))
    write("hand_indexed_transparent_5x4.psd",
          header(5, 4, 1, 8, 2) + struct.pack(">I", 768) + palette +
          resources(resource(1047, struct.pack(">H", 2))) + struct.pack(">I", 0) +
          struct.pack(">H", 0) + pixels)


def main():
    os.makedirs(OUT, exist_ok=True)
    with tempfile.TemporaryDirectory() as tmp:
        jpeg = magick_fixtures(tmp)
    hand_fixtures(jpeg)


main()
