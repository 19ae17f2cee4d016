#!/usr/bin/env python3
"""Draws the platform's standard cursors and icons (platform/res/) and the
runtime's own cursors and icon (deliverables/res/) as Windows .CUR and .ICO
files.

Run it again after changing a drawing; the files it writes are committed.
Cursors are 32x32 monochrome: '.' transparent, 'X' black, 'o' white,
'^' the screen inverted. Icons are 32x32 in the 16 VGA colours, one letter a
colour (see PALETTE), '.' transparent.
"""
import os
import struct

ROOT = os.path.join(os.path.dirname(__file__), "..")
SYSTEM = os.path.join(ROOT, "platform", "res")
RUNTIME = os.path.join(ROOT, "deliverables", "res")
OWN = {"deplace", "ferme", "ouvert", "topicone"}


def out(name):
    return os.path.join(RUNTIME if name.split(".")[0] in OWN else SYSTEM, name)

VGA = [(0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0), (0, 0, 128), (128, 0, 128), (0, 128, 128),
       (192, 192, 192), (128, 128, 128), (255, 0, 0), (0, 255, 0), (255, 255, 0), (0, 0, 255),
       (255, 0, 255), (0, 255, 255), (255, 255, 255)]
PALETTE = {"k": 0, "m": 1, "g": 2, "o": 3, "n": 4, "p": 5, "t": 6, "s": 7, "d": 8, "r": 9, "l": 10, "y": 11,
           "b": 12, "f": 13, "c": 14, "w": 15}


def pad(art):
    rows = [r.ljust(32, ".")[:32] for r in art]
    return rows + ["." * 32] * (32 - len(rows))


def bits(rows, test):
    """1-bit rows bottom-up, each 32 pixels = 4 bytes (already 4-aligned)."""
    out = b""
    for r in reversed(rows):
        v = 0
        for x, ch in enumerate(r):
            if test(ch):
                v |= 1 << (31 - x)
        out += struct.pack(">I", v)
    return out


def cursor(name, hot, art):
    rows = pad(art)
    header = struct.pack("<IiiHHIIiiII", 40, 32, 64, 1, 1, 0, 0, 0, 0, 2, 0)
    palette = bytes([0, 0, 0, 0, 255, 255, 255, 0])
    xor = bits(rows, lambda c: c in "o^")
    andm = bits(rows, lambda c: c in ".^")
    image = header + palette + xor + andm
    directory = struct.pack("<HHH", 0, 2, 1) + struct.pack("<BBBBHHII", 32, 32, 0, 0, hot[0], hot[1], len(image), 22)
    with open(out(name + ".cur"), "wb") as f:
        f.write(directory + image)


def icon(name, art):
    rows = pad(art)
    header = struct.pack("<IiiHHIIiiII", 40, 32, 64, 1, 4, 0, 0, 0, 0, 16, 0)
    palette = b"".join(bytes([b, g, r, 0]) for (r, g, b) in VGA)
    xor = b""
    for r in reversed(rows):
        line = bytearray(16)
        for x, ch in enumerate(r):
            c = PALETTE.get(ch, 0)
            line[x // 2] |= c << (0 if x % 2 else 4)
        xor += bytes(line)
    andm = bits(rows, lambda c: c == ".")
    image = header + palette + xor + andm
    directory = struct.pack("<HHH", 0, 1, 1) + struct.pack("<BBBBHHII", 32, 32, 16, 0, 1, 4, len(image), 22)
    with open(out(name + ".ico"), "wb") as f:
        f.write(directory + image)


def circle(fill, ring, glyph, size=30):
    """A disc of `fill` with a `ring` edge, and a glyph (list of rows) centred on it."""
    rows = []
    c = (size - 1) / 2
    for y in range(32):
        row = ""
        for x in range(32):
            d = ((x - c) ** 2 + (y - c) ** 2) ** 0.5
            row += "." if d > c + 0.5 else (ring if d > c - 1.5 else fill)
        rows.append(row)
    top = (size - len(glyph)) // 2
    for i, g in enumerate(glyph):
        left = (size - len(g)) // 2
        r = list(rows[top + i])
        for j, ch in enumerate(g):
            if ch != ".":
                r[left + j] = ch
        rows[top + i] = "".join(r)
    return rows


ARROW = [
    "X", "XX", "XoX", "XooX", "XoooX", "XooooX", "XoooooX", "XooooooX", "XoooooooX", "XooooooooX",
    "XoooooXXXXX", "XooXooX", "XoX.XooX", "XX..XooX", "X....XooX", ".....XooX", "......XooX",
    "......XooX", ".......XX"]
IBEAM = ["XXX.XXX", "...X"] + ["...X"] * 13 + ["...X", "XXX.XXX"]
WAIT = [
    "XXXXXXXXXXXXXXX", "XoooooooooooooX", "XXXXXXXXXXXXXXX", ".XoooooooooooX", ".XoXoXoXoXoXoX",
    "..XoXoXoXoXoX", "...XoXoXoXoX", "....XoXoXoX", ".....XoXoX", "......XoX", "......XoX",
    ".....XoooX", "....XoooooX", "...XoooXoooX", "..XoooXoXoooX", ".XoooXoXoXoooX", ".XooXoXoXoXooX",
    "XXXXXXXXXXXXXXX", "XoooooooooooooX", "XXXXXXXXXXXXXXX"]
CROSS = ["........X"] * 8 + ["XXXXXXXX.XXXXXXXX"] + ["........X"] * 8
UPARROW = [
    "....X", "...XoX", "..XoooX", ".XoooooX", "XoooooooX", "XXXXoXXXX", "...XoX", "...XoX", "...XoX",
    "...XoX", "...XoX", "...XoX", "...XoX", "...XXX"]
SIZE = [
    ".......X", "......XoX", ".....XoooX", "....XoooooX", "...XXXXoXXXX", "..XX...XoX...XX",
    ".XoX...XoX...XoX", "XoooXXXXoXXXXoooX", "XoooooooooooooooX", "XoooXXXXoXXXXoooX", ".XoX...XoX...XoX",
    "..XX...XoX...XX", "...XXXXoXXXX", "....XoooooX", ".....XoooX", "......XoX", ".......X"]
ICONBOX = ["XXXXXXXXXXXXXXXX"] + ["XooooooooooooooX"] * 14 + ["XXXXXXXXXXXXXXXX"]
SIZENWSE = [
    "XXXXXXX", "XoooooX", "XooooX", "XoooX", "XooXoX", "XoX.XoX", "XX...XoX", "......XoX..XX",
    ".......XoX.XoX", "........XoXooX", ".........XoooX", "........XooooX", ".......XoooooX", ".......XXXXXXX"]
SIZENESW = [r[::-1].rjust(14, ".") for r in SIZENWSE]
SIZEWE = [
    "...X.........X", "..XX.........XX", ".XoX.........XoX", "XooXXXXXXXXXXXooX", "XoooooooooooooooX",
    "XooXXXXXXXXXXXooX", ".XoX.........XoX", "..XX.........XX", "...X.........X"]
SIZENS = ["....X", "...XoX", "..XoooX", ".XoooooX", "XXXoooXXX", "..XoooX"] + ["..XoooX"] * 5 + [
    "XXXoooXXX", ".XoooooX", "..XoooX", "...XoX", "....X"]
SIZENS = [r.replace("ooo", "XoX") if i in range(5, 11) else r for i, r in enumerate(SIZENS)]

# The runtime's own: moving (a four-way arrow with a frame), the closed and the
# open hand of dragging.
DEPLACE = SIZE
FERME = [
    "", "", "", "", "", ".....XX.XX.XX", "....XooXooXooXX", "....XooXooXooXoX", "..XXXooooooooXoX",
    ".XooXoooooooooooX", ".XoooooooooooooX", "..XooooooooooooX", "...XoooooooooooX", "...XooooooooooX",
    "....XoooooooooX", ".....XooooooooX", ".....XooooooooX"]
OUVERT = [
    "......XX", ".....XooXXX", ".....XooXooXX", ".....XooXooXoX", ".....XooXooXooX", ".XX..XooXooXooX.X",
    "XooX.XooXooXooXoX", "XoooXXooooooooXoX", ".XoooXoooooooooooX", "..XooXoooooooooooX", "..XoooooooooooooX",
    "...XoooooooooooooX", "...XooooooooooooX", "....XoooooooooooX", "....XooooooooooX", ".....XooooooooX",
    ".....XooooooooX"]

APPLICATION = ["." * 32] * 2 + ["..kkkkkkkkkkkkkkkkkkkkkkkkkkkk.."] + [
    "..knnnnnnnnnnnnnnnnnnnnnnnnnnk.."] * 3 + ["..kkkkkkkkkkkkkkkkkkkkkkkkkkkk.."] + [
    "..kwwwwwwwwwwwwwwwwwwwwwwwwwwk.."] * 20 + ["..kkkkkkkkkkkkkkkkkkkkkkkkkkkk.."]
def octagon(fill, edge, ring, word):
    """A stop sign: an octagon of `fill` with an `edge` line and a `ring`
    inside it, and a word (letters as lists of rows) centred on it."""
    def inside(x, y):  # the square less its corners
        dx, dy = abs(x - 15.5), abs(y - 15.5)
        return dx < 16 and dy < 16 and dx + dy < 22

    def depth(x, y):  # 0 outside, 1 on the edge, 2 just within it, 3 further in
        if not inside(x, y):
            return 0
        for d in (1, 2):
            near = [(x + i, y + j) for i in range(-d, d + 1) for j in range(-d, d + 1) if abs(i) + abs(j) <= d]
            if not all(inside(a, b) for a, b in near):
                return d
        return 3

    rows = ["".join([".", edge, ring, fill][depth(x, y)] for x in range(32)) for y in range(32)]
    width = sum(len(letter[0]) for letter in word) + len(word) - 1
    left, top = (32 - width) // 2, (32 - len(word[0])) // 2
    for letter in word:
        for i, line in enumerate(letter):
            r = list(rows[top + i])
            for j, ch in enumerate(line):
                if ch != ".":
                    r[left + j] = ring
            rows[top + i] = "".join(r)
        left += len(letter[0]) + 1
    return rows


STOP = [
    [".###.", "##.##", "##...", ".###.", "...##", "##.##", ".###."],
    ["######", "######", "..##..", "..##..", "..##..", "..##..", "..##.."],
    [".###.", "##.##", "##.##", "##.##", "##.##", "##.##", ".###."],
    ["####.", "##.##", "##.##", "####.", "##...", "##...", "##..."],
]
HAND = octagon("r", "k", "w", STOP)
QUESTION = circle("w", "k", [
    "...kkkkkk...", "..kkk..kkk..", ".kkk....kkk.", ".kkk....kkk.", "........kkk.", ".......kkk..",
    "......kkk...", ".....kkk....", ".....kkk....", "............", ".....kkk....", ".....kkk...."])
EXCLAMATION = circle("y", "k", ["kkkk"] * 12 + ["....", "kkkk", "kkkk"])
ASTERISK = circle("w", "n", [
    "..nnnn..", "..nnnn..", "........", ".nnnnn..", "..nnnn..", "..nnnn..", "..nnnn..", "..nnnn..",
    "..nnnn..", "..nnnn..", ".nnnnnn."])
# The runtime's icon: a blue window with a yellow title and a grey frame.
TOPICONE = ["." * 32, "." * 32] + ["..ssssssssssssssssssssssssssss.."] + [
    "..snnnnnnnnnnnnnnnnnnnnnnnnnnsd."] * 3 + ["..syyyyyyyyyyyyyyyyyyyyyyyyyysd."] + [
    "..swwwwwwwwwwwwwwwwwwwwwwwwwwsd."] * 4 + [
    "..swwbbbbbbbbbbwwwwwwwwwwwwwwsd.", "..swwbbbbbbbbbbwwwwrrrrrrrrwwsd.", "..swwwwwwwwwwwwwwwwrrrrrrrrwwsd."] + [
    "..swwwwwwwwwwwwwwwwwwwwwwwwwwsd."] * 2 + [
    "..swwggggggggggggggggggggggwwsd."] * 2 + ["..swwwwwwwwwwwwwwwwwwwwwwwwwwsd."] * 10 + [
    "..ssssssssssssssssssssssssssssd.", "...ddddddddddddddddddddddddddddd"]

if __name__ == "__main__":
    os.makedirs(SYSTEM, exist_ok=True)
    os.makedirs(RUNTIME, exist_ok=True)
    for name, hot, art in [("arrow", (0, 0), ARROW), ("ibeam", (3, 8), IBEAM), ("wait", (7, 9), WAIT),
                           ("cross", (8, 8), CROSS), ("uparrow", (4, 0), UPARROW), ("size", (8, 8), SIZE),
                           ("iconbox", (8, 8), ICONBOX), ("sizenwse", (7, 7), SIZENWSE),
                           ("sizenesw", (7, 7), SIZENESW), ("sizewe", (8, 4), SIZEWE), ("sizens", (4, 8), SIZENS),
                           ("deplace", (8, 8), DEPLACE), ("ferme", (8, 10), FERME), ("ouvert", (8, 8), OUVERT)]:
        cursor(name, hot, art)
    for name, art in [("application", APPLICATION), ("hand", HAND), ("question", QUESTION),
                      ("exclamation", EXCLAMATION), ("asterisk", ASTERISK), ("topicone", TOPICONE)]:
        icon(name, art)
