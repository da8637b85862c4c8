#!/usr/bin/env python3
"""Draws Zelvi's toolbar strips and icons and writes them as 16-colour files.

The toolbars are uncompressed 4-bit BMP strips of 16x15 images on the light
grey (192,192,192) that the toolbar turns into the button face; the icons are
32x32 4-bit .ico files with a transparency mask, plus PNG copies and a
scalable SVG (one square per pixel) for the desktop's hicolor icon theme. Standard library only, so that anyone can
re-run it:  python3 tools/make_pictures.py
"""

import math
import os
import struct
import zlib

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
RES = os.path.join(ROOT, "src", "res")
ICONS = os.path.join(ROOT, "data", "icons")
PNG_SIZES = (16, 24, 32, 48, 64, 128, 256)

# The standard 16-colour VGA palette, in its usual order.
PALETTE = [
    (0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0),
    (0, 0, 128), (128, 0, 128), (0, 128, 128), (192, 192, 192),
    (128, 128, 128), (255, 0, 0), (0, 255, 0), (255, 255, 0),
    (0, 0, 255), (255, 0, 255), (0, 255, 255), (255, 255, 255),
]

# One character per palette entry in the drawings below; ' ' is transparent
# (icons only) and is stored as black under a set mask bit.
CHARS = {
    "K": 0, "r": 1, "g": 2, "y": 3, "b": 4, "p": 5, "t": 6, ".": 7,
    "d": 8, "R": 9, "G": 10, "Y": 11, "B": 12, "M": 13, "C": 14, "W": 15,
}
TRANSPARENT = None


def parse(art, width, height, name):
    rows = [line for line in art.strip("\n").split("\n")]
    if len(rows) != height or any(len(r) != width for r in rows):
        raise SystemExit(f"{name}: drawing must be {width}x{height}")
    pixels = []
    for r in rows:
        row = []
        for ch in r:
            if ch == " ":
                row.append(TRANSPARENT)
            elif ch in CHARS:
                row.append(CHARS[ch])
            else:
                raise SystemExit(f"{name}: unknown colour {ch!r}")
        pixels.append(row)
    return pixels


# --- toolbar images, 16 by 15, in toolbar order -----------------------------

NEW = """
................
...KKKKKKKK.....
...KWWWWWWKK....
...KWWWWWWKWK...
...KWWWWWWKWWK..
...KWWWWWWKKKKK.
...KWWWWWWWWWWK.
...KWWWWWWWWWWK.
...KWWWWWWWWWWK.
...KWWWWWWWWWWK.
...KWWWWWWWWWWK.
...KWWWWWWWWWWK.
...KWWWWWWWWWWK.
...KKKKKKKKKKKK.
................
"""

ABOUT = """
....KKKKKKKK....
..KKWWWWWWWWKK..
.KWWWWbbbbWWWWK.
KWWWWbbWWbbWWWWK
KWWWWbbWWbbWWWWK
KWWWWWWWWbbWWWWK
KWWWWWWWbbWWWWWK
KWWWWWWbbWWWWWWK
KWWWWWWbbWWWWWWK
.KWWWWWWWWWWWWK.
..KKWWWbbWWWKK..
....KKWWWKKK....
......KWWK......
.......KWK......
........KK......
"""

# A five-pointed star; the colour buttons fill it with their tint, "None"
# with plain white, as the stars look without a tint.
STAR = """
................
.......KK.......
......KxxK......
......KxxK......
.....KxxxxK.....
.KKKKKxxxxKKKKK.
.KxxxxxxxxxxxxK.
..KxxxxxxxxxxK..
...KxxxxxxxxK...
....KxxxxxxK....
....KxxxxxxK....
...KxxxKKxxxK...
...KxxK..KxxK...
..KxKK....KKxK..
..KK........KK..
"""

# Many stars in a field: the number of stars.
DENSITY = """
................
KKKKKKKKKKKKKKKK
KWKKKdKKWKKKKdKK
KKKdKKKWKKKWKKKK
KKWKKKKKKdKKKKWK
KdKKKWKdKKKWKKKK
KKKWKKKKKWKKKdKK
KKKKKdKWKKKKWKKK
KWKKKKKKKdKKKKWK
KKKdKWKKKKKWKKKK
KKKKKKKdKWKKKdKK
KdKWKKKKKKKKWKKK
KKKKKdKWKdKKKKWK
KKKKKKKKKKKKKKKK
................
"""


# Two arrows against each other: reverse the direction.
REVERSE = """
................
.........K......
.........KK.....
..KKKKKKKKBK....
..KBBBBBBBBBK...
..KKKKKKKKBK....
.........KK.....
.........K......
......K.........
.....KK.........
....KBKKKKKKKK..
...KBBBBBBBBBK..
....KBKKKKKKKK..
.....KK.........
......K.........
"""

# An up-down arrow: stars run along the vertical axis.
VERTICAL = """
.......KK.......
......KBBK......
.....KBBBBK.....
....KBBBBBBK....
....KKKBBKKK....
......KBBK......
......KBBK......
......KBBK......
......KBBK......
......KBBK......
....KKKBBKKK....
....KBBBBBBK....
.....KBBBBK.....
......KBBK......
.......KK.......
"""

# Restart: every star lined up at the top edge, moving down ...
RESTART_VERTICAL = """
................
KKKKKKKKKKKKKKKK
KWKKWKKWKKWKKWKK
KKKKKKKKKKKKKKKK
KKKKKKKKKKKKKKKK
KKKKKKKGKKKKKKKK
KKKKKKKGKKKKKKKK
KKKKKKKGKKKKKKKK
KKKKKKKGKKKKKKKK
KKKKKGGGGGKKKKKK
KKKKKKGGGKKKKKKK
KKKKKKKGKKKKKKKK
KKKKKKKKKKKKKKKK
KKKKKKKKKKKKKKKK
................
"""

# ... or at the left edge, moving right.
RESTART_HORIZONTAL = """
................
KKKKKKKKKKKKKKKK
KWKKKKKKKKKKKKKK
KKKKKKKKKKKKKKKK
KKKKKKKKKKKKKKKK
KWKKKKKKKGKKKKKK
KKKKKKKKKGGKKKKK
KKKGGGGGGGGGKKKK
KWKKKKKKKGGKKKKK
KKKKKKKKKGKKKKKK
KKKKKKKKKKKKKKKK
KWKKKKKKKKKKKKKK
KKKKKKKKKKKKKKKK
KWKKKKKKKKKKKKKK
................
"""

PAUSE = """
................
................
...KKKKK.KKKKK..
...KBBBK.KBBBK..
...KBBBK.KBBBK..
...KBBBK.KBBBK..
...KBBBK.KBBBK..
...KBBBK.KBBBK..
...KBBBK.KBBBK..
...KBBBK.KBBBK..
...KBBBK.KBBBK..
...KBBBK.KBBBK..
...KKKKK.KKKKK..
................
................
"""


def star(fill):
    return parse(STAR.replace("x", fill), 16, 15, "star")


def velocity():
    # A speedometer with its needle far to the right: how fast the stars go.
    img = [[7] * 16 for _ in range(15)]
    cx, cy = 7.5, 11.5
    for y in range(2, 12):
        for x in range(16):
            d = math.hypot(x + 0.5 - cx, y + 0.5 - cy)
            if d < 6.6:
                img[y][x] = 15
            elif d < 7.8:
                img[y][x] = 0
    for x in range(0, 16):
        img[12][x] = 0
    for deg in (180, 135, 90, 45, 0):  # scale marks
        a = math.radians(deg)
        x, y = cx + 5.4 * math.cos(a), cy - 5.4 * math.sin(a)
        img[int(y)][min(int(x), 14)] = 8
    a = math.radians(40)
    for i in range(10, 58):
        r = i / 10
        x, y = cx + r * math.cos(a), cy - r * math.sin(a)
        img[int(y)][int(x)] = 9
    for x, y in ((7, 10), (8, 10), (7, 11), (8, 11)):
        img[y][x] = 0
    return img


def smooth():
    # A soft wave: the stars glide in single-pixel steps.
    img = [[7] * 16 for _ in range(15)]
    prev = None
    for x in range(1, 15):
        y = int(round(6.5 - 4.5 * math.sin((x - 1) / 13 * 2 * math.pi)))
        lo, hi = (y, y) if prev is None else (min(prev, y), max(prev, y))
        for yy in range(lo, hi + 2):
            img[yy][x] = 12
        prev = y
    return img


def toolbar128():
    return [parse(NEW, 16, 15, "new"), parse(ABOUT, 16, 15, "about")]


def toolbar129():
    return [
        star("W"), star("R"), star("G"), star("B"),
        parse(DENSITY, 16, 15, "density"),
        velocity(),
        parse(REVERSE, 16, 15, "reverse"),
        parse(VERTICAL, 16, 15, "vertical"),
        smooth(),
        parse(RESTART_VERTICAL, 16, 15, "restart vertical"),
        parse(RESTART_HORIZONTAL, 16, 15, "restart horizontal"),
        parse(PAUSE, 16, 15, "pause"),
    ]


def strip(images):
    height = len(images[0])
    return [sum((img[y] for img in images), []) for y in range(height)]


# --- icons, 32 by 32 ---------------------------------------------------------

def canvas(size=32):
    return [[TRANSPARENT] * size for _ in range(size)]


def fill_rect(img, x0, y0, x1, y1, c):
    for y in range(y0, y1 + 1):
        for x in range(x0, x1 + 1):
            img[y][x] = c


def glow_star(img, x, y, rings):
    # A bright centre with fading rings around it, as the view paints a
    # fast star in the blue tint the program starts with.
    colours = [15, 14, 12, 4]
    img[y][x] = colours[0]
    for k in range(1, rings + 1):
        c = colours[min(k, 3)]
        for dx, dy in ((k, 0), (-k, 0), (0, k), (0, -k)):
            img[y + dy][x + dx] = c


def app_icon():
    # A window whose client area is a star field.
    img = canvas()
    fill_rect(img, 1, 3, 30, 28, 0)          # frame
    fill_rect(img, 2, 4, 29, 8, 4)           # title bar
    fill_rect(img, 25, 5, 28, 7, 7)          # close box
    img[6][26] = img[6][27] = 0
    fill_rect(img, 3, 5, 5, 7, 14)           # window icon
    fill_rect(img, 2, 9, 29, 27, 0)          # black client
    for x, y, r in ((9, 14, 2), (21, 12, 1), (16, 21, 3), (25, 22, 1), (6, 24, 1)):
        glow_star(img, x, y, r)
    for x, y in ((13, 11), (27, 15), (4, 18), (11, 19), (22, 25), (18, 15), (26, 10), (9, 26)):
        img[y][x] = 8
    for x, y in ((3, 11), (24, 17), (13, 25)):
        img[y][x] = 12
    # a soft drop shadow on the right and bottom
    fill_rect(img, 31, 5, 31, 29, 8)
    fill_rect(img, 3, 29, 31, 29, 8)
    return img


def document_icon():
    # A page with a folded corner and a small star field printed on it.
    img = canvas()
    left, top, right, bottom, fold = 5, 1, 26, 30, 7
    for y in range(top, bottom + 1):
        for x in range(left, right + 1):
            if x - (right - fold) > y - top:
                continue  # cut corner
            edge = (x in (left, right) or y in (top, bottom)
                    or x - (right - fold) == y - top)
            img[y][x] = 0 if edge else 15
    for i in range(fold + 1):  # the folded-over flap
        for x in range(right - fold, right - fold + i + 1):
            y = top + i
            img[y][x] = 0 if x in (right - fold, right - fold + i) or i == fold else 7
    fill_rect(img, right - fold, top + fold, right, top + fold, 0)
    fill_rect(img, 8, 12, 23, 26, 0)         # the field
    for x, y, r in ((12, 16, 2), (19, 21, 2), (20, 14, 1)):
        glow_star(img, x, y, r)
    for x, y in ((10, 22), (15, 24), (22, 18), (15, 13), (16, 19)):
        img[y][x] = 8
    img[25][10] = img[13][10] = 12
    # shadow
    fill_rect(img, 27, 9, 27, 31, 8)
    fill_rect(img, 6, 31, 27, 31, 8)
    return img


# --- file writers ------------------------------------------------------------

def palette_bytes():
    return b"".join(struct.pack("<BBBB", b, g, r, 0) for (r, g, b) in PALETTE)


def packed_rows(pixels):
    # Bottom-up rows, two pixels a byte (high nibble first), padded to 4 bytes.
    out = b""
    for row in reversed(pixels):
        vals = [0 if p is TRANSPARENT else p for p in row]
        if len(vals) % 2:
            vals.append(0)
        data = bytes((vals[i] << 4) | vals[i + 1] for i in range(0, len(vals), 2))
        out += data + b"\0" * (-len(data) % 4)
    return out


def mask_rows(pixels):
    out = b""
    for row in reversed(pixels):
        bits = 0
        data = bytearray()
        for i, p in enumerate(row):
            bits = (bits << 1) | (1 if p is TRANSPARENT else 0)
            if i % 8 == 7:
                data.append(bits)
                bits = 0
        out += bytes(data) + b"\0" * (-len(data) % 4)
    return out


def info_header(width, height, image_size):
    return struct.pack("<IiiHHIIiiII", 40, width, height, 1, 4, 0, image_size, 0, 0, 0, 0)


def bmp_bytes(pixels):
    height, width = len(pixels), len(pixels[0])
    if any(p is TRANSPARENT for row in pixels for p in row):
        raise SystemExit("toolbar images have no transparency")
    bits = packed_rows(pixels)
    offset = 14 + 40 + 64
    return (struct.pack("<2sIHHI", b"BM", offset + len(bits), 0, 0, offset)
            + info_header(width, height, len(bits)) + palette_bytes() + bits)


def ico_bytes(pixels):
    size = len(pixels)
    xor = packed_rows(pixels)
    andm = mask_rows(pixels)
    image = info_header(size, 2 * size, len(xor) + len(andm)) + palette_bytes() + xor + andm
    head = struct.pack("<HHH", 0, 1, 1)
    entry = struct.pack("<BBBBHHII", size, size, 16, 0, 1, 4, len(image), 6 + 16)
    return head + entry + image


def rgba(p):
    return (0, 0, 0, 0) if p is TRANSPARENT else PALETTE[p] + (255,)


def png_bytes(pixels, scale_to):
    size = len(pixels)
    raw = b""
    for y in range(scale_to):
        raw += b"\0"
        for x in range(scale_to):
            if scale_to >= size:
                raw += bytes(rgba(pixels[y * size // scale_to][x * size // scale_to]))
                continue
            # Smaller than drawn: each pixel is the mean of the area it
            # covers, so that one-pixel stars fade rather than vanish.
            x0, x1 = x * size / scale_to, (x + 1) * size / scale_to
            y0, y1 = y * size / scale_to, (y + 1) * size / scale_to
            acc = [0.0] * 4
            for sy in range(int(y0), math.ceil(y1)):
                wy = min(y1, sy + 1) - max(y0, sy)
                for sx in range(int(x0), math.ceil(x1)):
                    w = wy * (min(x1, sx + 1) - max(x0, sx))
                    r, g, b, a = rgba(pixels[sy][sx])
                    acc[0] += r * a * w
                    acc[1] += g * a * w
                    acc[2] += b * a * w
                    acc[3] += a * w
            area = (x1 - x0) * (y1 - y0)
            alpha = acc[3] / area
            colour = [round(c / acc[3]) if acc[3] else 0 for c in acc[:3]]
            raw += bytes(colour + [round(alpha)])

    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data
                + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))

    ihdr = struct.pack(">IIBBBBB", scale_to, scale_to, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr)
            + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def svg_bytes(pixels):
    # One rectangle per run of a colour in a row, drawn without smoothing:
    # as sharp at any size as the pixels are at 32.
    size = len(pixels)
    rects = []
    for y, row in enumerate(pixels):
        x = 0
        while x < size:
            p = row[x]
            end = x
            while end < size and row[end] == p:
                end += 1
            if p is not TRANSPARENT:
                rects.append('<rect x="%d" y="%d" width="%d" height="1" fill="#%02x%02x%02x"/>'
                             % ((x, y, end - x) + PALETTE[p]))
            x = end
    return ('<?xml version="1.0" encoding="UTF-8"?>\n'
            '<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" viewBox="0 0 %d %d" '
            'shape-rendering="crispEdges">\n%s\n</svg>\n'
            % (size, size, size, size, "\n".join(rects))).encode()


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)
    print("wrote", os.path.relpath(path, ROOT))


def main():
    write(os.path.join(RES, "toolbar128.bmp"), bmp_bytes(strip(toolbar128())))
    write(os.path.join(RES, "toolbar129.bmp"), bmp_bytes(strip(toolbar129())))
    icons = {"icon128.ico": (app_icon(), "zelvi.png"),
             "icon129.ico": (document_icon(), "zelvi-document.png")}
    for ico, (pixels, png) in icons.items():
        write(os.path.join(RES, ico), ico_bytes(pixels))
        for s in PNG_SIZES:
            write(os.path.join(ICONS, f"{s}x{s}", png), png_bytes(pixels, s))
        write(os.path.join(ICONS, "scalable", png[:-len(".png")] + ".svg"), svg_bytes(pixels))


if __name__ == "__main__":
    main()
