#!/usr/bin/python3
"""A stand-in for duplexion-hdphoto that misbehaves on purpose, chosen by
FAKE_HDPHOTO_MODE. It reads the request like the real helper, then answers
as the mode says. 'good' answers a sound 2 x 1 grey frame (10, 200), so the
framing written here is known to be right and every other mode differs from
it in its one fault only."""
import os
import signal
import struct
import sys
import time


def fnv(data):
    h = 2166136261
    for b in data:
        h = ((h ^ b) * 16777619) & 0xFFFFFFFF
    return h


def message(kind, fields, payload, bad_sum=False):
    m = b"DXHP" + bytes([1, kind]) + struct.pack("<HQ", len(fields), len(payload)) + fields + payload
    return m + struct.pack("<I", fnv(m) ^ (1 if bad_sum else 0))


def frame(width, height, fmt, payload, kind=0x82, bad_sum=False):
    fields = struct.pack("<IIddBI", width, height, 96.0, 96.0, fmt, 1)
    return message(kind, fields, payload, bad_sum)


GRAY8 = 2
mode = os.environ.get("FAKE_HDPHOTO_MODE", "good")
sys.stdin.buffer.read()
out = sys.stdout.buffer
good = frame(2, 1, GRAY8, bytes([10, 200]))
if mode == "good":
    out.write(good)
elif mode == "crash":
    os.kill(os.getpid(), signal.SIGSEGV)
elif mode == "hang":
    time.sleep(120)
elif mode == "hold":
    # Says it has started by the file FAKE_HDPHOTO_MARK, then holds for as
    # long as that file is there.
    mark = os.environ["FAKE_HDPHOTO_MARK"]
    open(mark, "w").close()
    while os.path.exists(mark):
        time.sleep(0.05)
elif mode == "garbage":
    out.write(b"this is not a reply")
elif mode == "silent":
    pass
elif mode == "bad-checksum":
    out.write(frame(2, 1, GRAY8, bytes([10, 200]), bad_sum=True))
elif mode == "cut-short":
    out.write(good[:-3])
elif mode == "trailing-bytes":
    out.write(good + b"\0")
elif mode == "rows-too-short":
    out.write(frame(2, 2, GRAY8, bytes([10, 200])))
elif mode == "unknown-format":
    out.write(frame(2, 1, 99, bytes([10, 200])))
elif mode == "zero-size":
    out.write(frame(0, 1, GRAY8, b""))
elif mode == "past-the-pixel-limit":
    out.write(frame(100000, 100000, GRAY8, b""))
elif mode == "wrong-kind":
    out.write(frame(2, 1, GRAY8, bytes([10, 200]), kind=0x83))
elif mode == "good-reply-bad-exit":
    out.write(good)
    out.flush()
    sys.exit(3)
elif mode == "babble":
    chunk = bytes(65536)
    try:
        while True:
            out.write(chunk)
    except BrokenPipeError:
        pass
out.flush()
