#!/usr/bin/env python3
# Writes the cost fuzzer's seeds: recipes for its stream builder (the byte
# offsets are listed in fuzz/j2000_cost_stream.h), not code streams.
# Run from this folder: python3 seeds.py
import os


def recipe(tail=b"", **fields):  # noqa: keeps its fields in the order given
    """A recipe of 48 bytes (64 with fields past 47): each field b<offset>=value (a list for several)."""
    r = bytearray(64 if any(int(name[1:]) >= 48 for name in fields) else 48)
    for name, value in fields.items():
        at = int(name[1:])
        value = bytes(value) if isinstance(value, (list, tuple, bytes)) else bytes([value])
        r[at:at + len(value)] = value
    return bytes(r) + tail


def size(w, h):
    return dict(b6=[(w - 1) >> 8, (w - 1) & 255], b8=[(h - 1) >> 8, (h - 1) & 255])


ONE_TILE = dict(b12=[255, 255], b14=[255, 255])


def tiles(w, h):
    return dict(b12=[(w - 1) >> 8, (w - 1) & 255], b14=[(h - 1) >> 8, (h - 1) & 255])


# 5/3 wavelet, two guard bits, no quantisation, exponents from 9 down by one a level.
PLAIN = dict(b23=1, b26=0x40, b27=9, b28=1)
EIGHT_BITS = 0x70

seeds = {
    # The review's cases, scaled down.
    "many-0x80-packets-over-4x4-code-blocks": recipe(
        **size(64, 64), **ONE_TILE, **PLAIN, b2=EIGHT_BITS, b19=0x80 | 1, b20=0, b21=0x00, b35=0, b41=255),
    "many-precincts-of-0x80-packets": recipe(
        **size(256, 256), **ONE_TILE, **PLAIN, b2=EIGHT_BITS, b19=3, b20=0, b21=0x00, b24=0x22, b35=0, b41=255,
        b40=3),
    "cut-tile-part-with-own-qcd-of-more-bit-planes": recipe(
        **size(128, 128), **tiles(64, 64), b2=EIGHT_BITS, b23=1, b26=0x20, b27=3, b28=1, b19=1, b20=2, b21=0x11,
        b33=0x31, b34=0x04, b35=200, b36=2, b38=1, b39=1, b40=2),
    "rpcl-steps-3x3-and-2x2-precincts-of-64": recipe(
        **size(300, 200), **tiles(150, 100), **PLAIN, b1=1, b2=[0x70 | 0x0A, 0x70 | 0x05], b10=7, b11=5, b16=3,
        b17=2, b18=2, b19=2, b20=2, b21=0x11, b24=0x66, b35=160, b36=1, b38=1, b39=1, b40=2),
    "pcrl-steps-3x3-and-2x2-precincts-of-64": recipe(
        **size(300, 200), **tiles(150, 100), **PLAIN, b1=2, b2=[0x70 | 0x0A, 0x70 | 0x05, 0x70], b10=7, b11=5,
        b18=3, b19=2, b20=2, b21=0x11, b24=0x66, b25=0x02, b35=160, b36=1, b38=1, b39=1, b40=2),
    "cprl-steps-3x3-and-2x2-with-poc": recipe(
        **size(300, 200), **tiles(150, 100), **PLAIN, b0=128, b1=1, b2=[0x70 | 0x0A, 0x70 | 0x05], b18=4, b19=3,
        b20=2, b21=0x11, b24=0x66, b32=0x06, b35=160, b36=1, b38=1, b39=1, b40=2),
    "zero-bit-planes-mb-less-one-all-passes": recipe(
        **size(128, 128), **ONE_TILE, **PLAIN, b2=EIGHT_BITS, b19=1, b20=2, b21=0x22, b35=180, b36=2, b37=1, b38=1,
        b39=1, b40=2),
    "zero-bit-planes-mb-passes-past": recipe(
        **size(128, 128), **ONE_TILE, **PLAIN, b2=EIGHT_BITS, b19=1, b20=2, b21=0x22, b35=180, b36=3, b37=2, b38=1,
        b39=1, b40=2),
    "zero-bit-planes-mb-plus-one-passes-past": recipe(
        **size(128, 128), **ONE_TILE, **PLAIN, b2=EIGHT_BITS, b19=1, b20=2, b21=0x22, b35=180, b36=5, b37=3, b38=1,
        b39=1, b40=2),
    # Like the weighing's own test table.
    "97-layers-of-empty-packets": recipe(**size(64, 64), **ONE_TILE, **PLAIN, b2=EIGHT_BITS, b19=0x80 | 3, b35=0),
    "4x4-code-blocks-of-4-components": recipe(
        **size(64, 64), **ONE_TILE, **PLAIN, b1=3, b2=[EIGHT_BITS] * 4, b19=1, b20=1, b21=0x00, b35=255, b36=0,
        b38=1, b39=1),
    "88-passes-over-a-byte": recipe(
        **size(256, 256), **ONE_TILE, **PLAIN, b2=EIGHT_BITS, b20=0, b21=0x44, b35=255, b36=4, b37=5, b38=1, b39=1),
    "80-zero-bit-planes-then-passes": recipe(
        **size(256, 256), **ONE_TILE, b2=EIGHT_BITS, b23=1, b26=0xE0, b27=31, b20=1, b21=0x44, b35=255, b36=2,
        b37=5, b38=1, b39=1),
    "high-throughput-three-passes": recipe(
        **size(128, 128), **ONE_TILE, **PLAIN, b2=EIGHT_BITS, b20=2, b21=0x33, b22=0x40, b35=255, b38=2, b39=1),
    "high-throughput-cleanup-over-no-byte": recipe(
        **size(128, 128), **ONE_TILE, **PLAIN, b2=EIGHT_BITS, b20=2, b21=0x33, b22=0x40, b35=255, b38=0, b39=1),
    "every-style-bit-terminated-bypass": recipe(
        **size(96, 80), **tiles(48, 40), **PLAIN, b2=EIGHT_BITS, b19=2, b20=2, b21=0x22, b22=0x3F, b35=200, b36=1,
        b38=2, b39=1, b40=2),
    "bypass-only-many-passes": recipe(
        **size(96, 80), **ONE_TILE, **PLAIN, b2=EIGHT_BITS, b19=2, b20=2, b21=0x22, b22=0x01, b35=200, b36=2,
        b38=2, b39=2, b40=2),
    "lengths-past-32-bits": recipe(
        **size(64, 64), **ONE_TILE, **PLAIN, b2=EIGHT_BITS, b20=1, b21=0x22, b35=255, b36=4, b38=0x33, b39=1),
    "sop-eph-in-jp2": recipe(
        **size(100, 60), **tiles(50, 30), **dict(PLAIN, b23=3), b0=1 | 2 | 4, b1=2, b2=[EIGHT_BITS] * 3, b19=2,
        b20=3, b21=0x22, b35=160, b36=1, b38=1, b39=1, b40=1),
    "packed-headers-ppm": recipe(
        **size(128, 128), **tiles(64, 64), **PLAIN, b0=8 | 4, b2=EIGHT_BITS, b19=2, b20=2, b21=0x22, b33=1,
        b35=160, b36=1, b38=1, b39=1, b40=2),
    "packed-headers-ppt": recipe(
        **size(128, 128), **tiles(64, 64), **PLAIN, b0=16 | 2, b2=EIGHT_BITS, b19=2, b20=2, b21=0x22, b33=1,
        b35=160, b36=1, b38=1, b39=1, b40=2),
    "tile-part-headers-of-their-own": recipe(
        **size(160, 120), **tiles(40, 40), **PLAIN, b1=1, b2=[EIGHT_BITS] * 2, b19=2, b20=2, b21=0x22, b29=0x21,
        b33=0x01, b34=0x3E, b35=160, b36=1, b38=1, b39=1, b40=2),
    "tile-part-headers-with-cod-in-the-first-tile": recipe(
        **size(160, 120), **tiles(40, 40), **PLAIN, b2=EIGHT_BITS, b19=2, b20=2, b21=0x22, b33=0x01, b34=0x41,
        b35=160, b36=1, b38=1, b39=1, b40=2),
    "rgn-and-psot-zero": recipe(
        **size(128, 64), **tiles(64, 64), **PLAIN, b0=64, b2=EIGHT_BITS, b19=1, b20=2, b21=0x22, b31=5, b33=0x20,
        b35=160, b36=1, b38=1, b39=1, b40=1),
    "many-tiles-interleaved-tile-parts": recipe(
        **size(256, 256), **tiles(16, 16), **PLAIN, b2=EIGHT_BITS, b20=1, b21=0x11, b33=0x06, b35=100, b36=1,
        b38=1, b39=1, b40=3),
    "written-out-of-order": recipe(
        **size(128, 128), **ONE_TILE, **PLAIN, b0=32, b1=1, b2=[EIGHT_BITS] * 2, b18=3, b19=3, b20=3, b21=0x22,
        b24=0x55, b35=160, b36=1, b38=1, b39=1, b40=2),
    "derived-quantisation-9-7": recipe(
        **size(200, 150), **ONE_TILE, b1=2, b2=[EIGHT_BITS] * 3, b23=2, b26=0x41, b27=12, b19=2, b20=4,
        b21=0x33, b35=160, b36=1, b38=2, b39=1, b40=2),
    "expounded-quantisation-short": recipe(
        **size(200, 150), **ONE_TILE, b1=4, b2=EIGHT_BITS, b23=0, b26=0x42, b27=12, b28=1, b19=2, b20=4,
        b21=0x33, b35=160, b36=1, b38=2, b39=1, b40=2),
    # A code-block's segments in the thousands, terminated on each pass: the
    # sanitizer's allocator moves their records at each growing, 1.1 s where
    # Release takes 1 ms.
    "segments-terminated-each-pass-in-33-layers": recipe(
        **size(32, 32), **ONE_TILE, **PLAIN, b2=EIGHT_BITS, b19=0x81, b20=0, b21=0x11, b22=0x04, b35=255, b36=4,
        b37=5, b40=6),
    # Segments, packed headers and pictures past what the first 48 bytes reach.
    "segments-in-later-tile-parts": recipe(
        **size(128, 128), **tiles(64, 64), **PLAIN, b1=1, b2=[EIGHT_BITS] * 2, b19=2, b20=2, b21=0x22, b33=0x02,
        b34=0x3F, b35=160, b36=1, b38=1, b39=1, b40=2, b50=1),
    "segments-in-a-last-tile-part-past-the-end": recipe(
        **size(128, 128), **tiles(64, 64), **PLAIN, b2=EIGHT_BITS, b19=2, b20=2, b21=0x22, b33=0x12, b34=0x3F,
        b35=160, b36=1, b38=1, b39=1, b40=2, b50=2),
    "last-tile-part-cut-inside-its-header": recipe(
        **size(128, 128), **tiles(64, 64), **PLAIN, b2=EIGHT_BITS, b19=2, b20=2, b21=0x22, b33=0x02, b34=0x3F,
        b35=160, b36=1, b38=1, b39=1, b40=2, b50=0x09),
    "poc-changing-order-in-each-tile-part": recipe(
        **size(128, 128), **tiles(64, 64), **PLAIN, b1=1, b2=[EIGHT_BITS] * 2, b19=3, b20=2, b21=0x22, b24=0x55,
        b32=0x05, b33=0x03, b34=0x20, b35=160, b36=1, b38=1, b39=1, b40=2, b50=0x04),
    "ppm-split-through-lengths-out-of-order": recipe(
        **size(128, 128), **tiles(64, 64), **PLAIN, b0=8, b2=EIGHT_BITS, b19=2, b20=2, b21=0x22, b33=0x05,
        b35=160, b36=1, b38=1, b39=1, b40=2, b51=0x05),
    "ppt-split-out-of-order-apart-from-packets": recipe(
        **size(128, 128), **tiles(64, 64), **PLAIN, b0=16, b2=EIGHT_BITS, b19=2, b20=2, b21=0x22, b33=0x02,
        b35=160, b36=1, b38=1, b39=1, b40=2, b51=0x86),
    "ppt-in-some-tiles-cut": recipe(
        **size(128, 128), **tiles(32, 32), **PLAIN, b0=16, b2=EIGHT_BITS, b19=2, b20=2, b21=0x22, b33=0x01,
        b35=160, b36=1, b38=1, b39=1, b40=2, b51=0x61),
    "ppt-beside-ppm": recipe(
        **size(128, 128), **tiles(64, 64), **PLAIN, b0=8, b2=EIGHT_BITS, b19=2, b20=2, b21=0x22, b35=160, b36=1,
        b38=1, b39=1, b40=2, b51=0xC0),
    "precinct-sizes-per-level": recipe(
        **size(256, 256), **ONE_TILE, **PLAIN, b1=1, b2=[EIGHT_BITS] * 2, b18=2, b19=2, b20=4, b21=0x11, b35=160,
        b36=1, b38=1, b39=1, b40=2, b49=0x07),
    "8192-square-of-few-code-blocks": recipe(
        **size(8192, 8192), **ONE_TILE, **PLAIN, b2=EIGHT_BITS, b19=1, b20=5, b21=0x55, b35=1, b36=1, b38=1,
        b39=1, b40=2, b48=3),
}

for name, data in seeds.items():
    with open(name, "wb") as f:
        f.write(data)
