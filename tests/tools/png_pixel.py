#!/usr/bin/env python3
# The colour (RRGGBB) of one pixel of a PNG file of 8-bit RGB or RGBA rows:
# png_pixel.py FILE X Y
import sys, zlib, struct
def pixel(path, x, y):
    d = open(path, 'rb').read()
    pos, idat, w = 8, b'', 0
    while pos < len(d):
        n, t = struct.unpack('>I4s', d[pos:pos + 8])
        c = d[pos + 8:pos + 8 + n]
        if t == b'IHDR': w, h, depth, ctype = struct.unpack('>IIBB', c[:10])
        if t == b'IDAT': idat += c
        pos += 12 + n
    bpp = {2: 3, 6: 4}[ctype]
    raw, stride, prev, rows = zlib.decompress(idat), w * bpp, bytearray(w * bpp), []
    for r in range(y + 1):
        f, line = raw[r * (stride + 1)], bytearray(raw[r * (stride + 1) + 1:(r + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - bpp] if i >= bpp else 0
            b, cc = prev[i], prev[i - bpp] if i >= bpp else 0
            p = a + b - cc
            pr = a if abs(p - a) <= abs(p - b) and abs(p - a) <= abs(p - cc) else b if abs(p - b) <= abs(p - cc) else cc
            line[i] = (line[i] + [0, a, b, (a + b) // 2, pr][f]) & 0xFF
        prev = line
    return tuple(prev[x * bpp:x * bpp + 3])
print('%02X%02X%02X' % pixel(sys.argv[1], int(sys.argv[2]), int(sys.argv[3])))
