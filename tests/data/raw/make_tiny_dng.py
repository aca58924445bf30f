# Writes tiny_rggb_32x24.dng: IFD 0 an 8x6 RGB thumbnail, its sub-IFD a
# 32x24 16-bit RGGB filter-array image (the samples of ieraw_test's RawSample),
# with DNG version 1.4, an identity colour matrix and a neutral white.
import struct

W, H = 32, 24


def sample(x, y):
    c = (y % 2) * 2 + (x % 2)
    return 4000 + 300 * x + 200 * y + 5000 * (c == 0) + 2500 * (c == 3)


data = bytearray(b'II*\0\0\0\0\0')


def append(b):
    global data
    if len(data) % 2:
        data += b'\0'
    at = len(data)
    data += b
    return at


def ifd(entries):
    entries = sorted(entries)
    fields = [v.ljust(4, b'\0') if len(v) <= 4 else struct.pack('<I', append(v)) for _, _, _, v in entries]
    b = struct.pack('<H', len(entries))
    for (tag, typ, count, _), f in zip(entries, fields):
        b += struct.pack('<HHI', tag, typ, count) + f
    return append(b + struct.pack('<I', 0))


def S(tag, *v): return (tag, 3, len(v), b''.join(struct.pack('<H', x) for x in v))
def L(tag, *v): return (tag, 4, len(v), b''.join(struct.pack('<I', x) for x in v))
def A(tag, s): return (tag, 2, len(s) + 1, s.encode() + b'\0')
def R(tag, typ, *v): return (tag, typ, len(v), b''.join(struct.pack('<II', n, d) for n, d in v))


raw = b''.join(struct.pack('<H', sample(x, y)) for y in range(H) for x in range(W))
tw, th = 8, 6
thumb = b''.join(bytes([200, (i * 9) % 256, 40]) for i in range(tw * th))
rawat = append(raw)
sub = ifd([L(254, 0), L(256, W), L(257, H), S(258, 16), S(259, 1), S(262, 32803), L(273, rawat), S(277, 1),
           L(278, H), L(279, len(raw)), S(284, 1), S(33421, 2, 2), (33422, 1, 4, b'\0\1\1\2'), L(50717, 65535)])
thumbat = append(thumb)
common = [A(271, 'Duplexion'), A(272, 'Test Sensor'), R(282, 5, (300, 1)), R(283, 5, (300, 1)), S(296, 2),
          (50706, 1, 4, b'\1\4\0\0'), A(50708, 'Duplexion Test Sensor'),
          R(50721, 10, (1, 1), (0, 1), (0, 1), (0, 1), (1, 1), (0, 1), (0, 1), (0, 1), (1, 1)),
          R(50728, 5, (1, 1), (1, 1), (1, 1))]
first = ifd([L(254, 1), L(256, tw), L(257, th), S(258, 8, 8, 8), S(259, 1), S(262, 2), L(273, thumbat),
             S(277, 3), L(278, th), L(279, len(thumb)), S(284, 1), L(330, sub)] + common)
data[4:8] = struct.pack('<I', first)
open('tiny_rggb_32x24.dng', 'wb').write(data)
