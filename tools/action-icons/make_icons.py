#!/usr/bin/env python3
"""Draws the main window's action icons (32 x 32 PNG) from small pictograms.

The icons are committed under src/mainwindow/icons/; run this again after
changing a pictogram (python3, standard library only):

    python3 tools/action-icons/make_icons.py src/mainwindow/icons

"fillcolor.png" and "refresh.png" are not drawn here: the fill colour
button's base picture and the tracing dialog's restore picture of the dialogs
library serve the "Fill Comment" and "Refresh" actions too.
"""

import math
import os
import struct
import sys
import zlib

SIZE = 32
INK = (45, 52, 64)
RED = (200, 40, 40)
GREEN = (40, 140, 70)
BLUE = (40, 90, 190)
ORANGE = (220, 130, 30)

# Each pictogram: a list of (kind, colour, parameters...) in 32 x 32 units.
#   line x1 y1 x2 y2 [width]   rect x y w h   box x y w h (outline)
#   circle cx cy r (outline)   disc cx cy r   poly x1 y1 x2 y2 ... (open outline)
ICONS = {
    "fileopen": [("box", INK, 4, 10, 24, 16), ("line", ORANGE, 4, 10, 12, 6, 2), ("line", ORANGE, 12, 6, 18, 10, 2)],
    "fileexp": [("box", INK, 6, 4, 16, 24), ("line", BLUE, 14, 16, 28, 16, 2), ("line", BLUE, 24, 12, 28, 16, 2), ("line", BLUE, 24, 20, 28, 16, 2)],
    "share": [("disc", BLUE, 8, 16, 4), ("disc", BLUE, 24, 8, 4), ("disc", BLUE, 24, 24, 4), ("line", INK, 8, 16, 24, 8, 2), ("line", INK, 8, 16, 24, 24, 2)],
    "filesave": [("box", INK, 5, 5, 22, 22), ("rect", BLUE, 10, 5, 12, 8), ("rect", INK, 9, 18, 14, 9)],
    "plotter": [("box", INK, 4, 10, 24, 12), ("line", RED, 8, 22, 8, 28, 2), ("line", INK, 4, 16, 28, 16)],
    "print": [("box", INK, 4, 12, 24, 12), ("box", INK, 9, 4, 14, 8), ("rect", INK, 9, 20, 14, 8)],
    "canvas": [("box", INK, 4, 6, 24, 20), ("line", BLUE, 4, 12, 28, 12), ("line", BLUE, 12, 6, 12, 26)],
    "editundo": [("poly", BLUE, 24, 24, 24, 14, 8, 14), ("line", BLUE, 8, 14, 13, 9, 2), ("line", BLUE, 8, 14, 13, 19, 2)],
    "editredo": [("poly", BLUE, 8, 24, 8, 14, 24, 14), ("line", BLUE, 24, 14, 19, 9, 2), ("line", BLUE, 24, 14, 19, 19, 2)],
    "delete": [("line", RED, 8, 8, 24, 24, 3), ("line", RED, 24, 8, 8, 24, 3)],
    "editclear": [("box", INK, 6, 6, 20, 20), ("line", RED, 6, 26, 26, 6, 2)],
    "editcopy": [("box", INK, 4, 4, 16, 18), ("box", BLUE, 12, 10, 16, 18)],
    "editpaste": [("box", INK, 6, 6, 20, 22), ("rect", ORANGE, 11, 3, 10, 6), ("box", BLUE, 12, 14, 12, 12)],
    "drawline": [("line", INK, 5, 27, 27, 5, 2)],
    "drawrect": [("box", INK, 5, 8, 22, 16)],
    "drawcircle": [("circle", INK, 16, 16, 11)],
    "drawellipse": [("ellipse", INK, 16, 16, 13, 8)],
    "drawpolyline": [("poly", INK, 4, 24, 12, 8, 20, 22, 28, 6)],
    "drawpolygon": [("poly", INK, 16, 4, 28, 13, 23, 27, 9, 27, 4, 13, 16, 4)],
    "drawpath": [("poly", INK, 4, 26, 10, 14, 16, 10, 22, 14, 28, 6), ("disc", BLUE, 28, 6, 2)],
    "drawtext": [("line", INK, 6, 6, 26, 6, 3), ("line", INK, 16, 6, 16, 27, 3)],
    "drawimage": [("box", INK, 4, 6, 24, 20), ("poly", GREEN, 6, 24, 13, 15, 18, 21, 22, 17, 27, 24), ("disc", ORANGE, 22, 11, 2)],
    "printimage": [("box", INK, 4, 12, 24, 12), ("poly", GREEN, 8, 22, 13, 16, 18, 22), ("box", INK, 9, 4, 14, 8)],
    "template": [("box", INK, 4, 4, 18, 18), ("box", BLUE, 10, 10, 18, 18)],
    "addpoint": [("poly", INK, 4, 24, 16, 8, 28, 24), ("line", GREEN, 22, 4, 22, 12, 2), ("line", GREEN, 18, 8, 26, 8, 2)],
    "del_feature": [("box", INK, 4, 10, 14, 14), ("circle", INK, 20, 16, 7), ("line", RED, 18, 26, 28, 26, 2)],
    "orientation": [("line", INK, 16, 4, 16, 28, 2), ("line", INK, 16, 4, 11, 10, 2), ("line", INK, 16, 4, 21, 10, 2), ("line", BLUE, 6, 22, 26, 22, 2)],
    "movepoint": [("poly", INK, 4, 26, 16, 10, 28, 26), ("disc", RED, 16, 10, 3)],
    "expandall": [("box", INK, 10, 10, 12, 12), ("box", BLUE, 4, 4, 24, 24)],
    "scale": [("box", INK, 4, 14, 14, 14), ("box", BLUE, 4, 4, 24, 24), ("line", BLUE, 14, 18, 26, 6, 2)],
    "lefttop": [("line", INK, 4, 4, 4, 28, 2), ("line", INK, 4, 4, 28, 4, 2), ("rect", BLUE, 7, 7, 12, 10)],
    "leftbottom": [("line", INK, 4, 4, 4, 28, 2), ("line", INK, 4, 28, 28, 28, 2), ("rect", BLUE, 7, 15, 12, 10)],
    "merge": [("circle", INK, 12, 16, 8), ("circle", INK, 20, 16, 8), ("rect", BLUE, 14, 12, 4, 8)],
    "autogroup": [("box", INK, 3, 3, 26, 26), ("rect", GREEN, 7, 7, 8, 8), ("rect", GREEN, 17, 17, 8, 8)],
    "ungroup": [("rect", BLUE, 4, 4, 10, 10), ("rect", BLUE, 18, 18, 10, 10), ("line", RED, 8, 24, 24, 8, 2)],
    "delpoints": [("poly", INK, 4, 24, 16, 8, 28, 24), ("disc", RED, 16, 8, 3), ("line", RED, 20, 4, 28, 12, 2)],
    "ImageContour": [("box", INK, 4, 8, 24, 16), ("circle", BLUE, 16, 16, 6), ("line", INK, 10, 8, 13, 4, 2)],
    "vectorengine": [("poly", BLUE, 4, 26, 10, 6, 16, 20, 22, 6, 28, 26), ("disc", RED, 16, 20, 2)],
    "cut_curve": [("line", INK, 6, 6, 26, 26, 2), ("line", INK, 26, 6, 6, 26, 2), ("circle", RED, 8, 24, 4), ("circle", RED, 24, 24, 4)],
    "split": [("box", INK, 4, 8, 24, 16), ("line", RED, 16, 4, 16, 28, 2)],
    "expandsome": [("poly", INK, 8, 24, 8, 8, 24, 8), ("poly", BLUE, 4, 28, 4, 4, 28, 4)],
    "mirror": [("line", INK, 16, 4, 16, 28, 1), ("poly", BLUE, 13, 8, 4, 24, 13, 24, 13, 8), ("poly", GREEN, 19, 8, 28, 24, 19, 24, 19, 8)],
    "group": [("box", INK, 3, 3, 26, 26), ("rect", BLUE, 7, 7, 8, 8), ("rect", BLUE, 17, 17, 8, 8)],
    "aligntop": [("line", INK, 4, 4, 28, 4, 2), ("rect", BLUE, 7, 7, 7, 16), ("rect", BLUE, 18, 7, 7, 10)],
    "alignbottom": [("line", INK, 4, 28, 28, 28, 2), ("rect", BLUE, 7, 9, 7, 16), ("rect", BLUE, 18, 15, 7, 10)],
    "alignleft": [("line", INK, 4, 4, 4, 28, 2), ("rect", BLUE, 7, 7, 16, 7), ("rect", BLUE, 7, 18, 10, 7)],
    "alignright": [("line", INK, 28, 4, 28, 28, 2), ("rect", BLUE, 9, 7, 16, 7), ("rect", BLUE, 15, 18, 10, 7)],
    "alignmidver": [("line", INK, 16, 3, 16, 29, 1), ("rect", BLUE, 8, 7, 16, 7), ("rect", BLUE, 11, 18, 10, 7)],
    "alignmidhor": [("line", INK, 3, 16, 29, 16, 1), ("rect", BLUE, 7, 8, 7, 16), ("rect", BLUE, 18, 11, 7, 10)],
    "alignsamespacehor": [("rect", BLUE, 3, 10, 6, 12), ("rect", BLUE, 13, 10, 6, 12), ("rect", BLUE, 23, 10, 6, 12)],
    "alignsamespacever": [("rect", BLUE, 10, 3, 12, 6), ("rect", BLUE, 10, 13, 12, 6), ("rect", BLUE, 10, 23, 12, 6)],
    "alignsamewidth": [("rect", BLUE, 6, 5, 20, 8), ("rect", BLUE, 6, 19, 20, 8), ("line", INK, 6, 16, 26, 16, 1)],
    "alignsameheight": [("rect", BLUE, 5, 6, 8, 20), ("rect", BLUE, 19, 6, 8, 20), ("line", INK, 16, 6, 16, 26, 1)],
    "alignsamesize": [("rect", BLUE, 4, 4, 11, 11), ("rect", BLUE, 17, 17, 11, 11)],
    "color": [("disc", RED, 11, 12, 6), ("disc", GREEN, 21, 12, 6), ("disc", BLUE, 16, 21, 6)],
    "note": [("box", INK, 6, 4, 20, 24), ("line", INK, 10, 11, 22, 11), ("line", INK, 10, 16, 22, 16), ("line", INK, 10, 21, 18, 21)],
    "textbold": [("line", INK, 10, 5, 10, 27, 4), ("circle", INK, 15, 11, 5), ("circle", INK, 16, 21, 6)],
    "textitalic": [("line", INK, 20, 5, 12, 27, 3), ("line", INK, 15, 5, 25, 5, 2), ("line", INK, 7, 27, 17, 27, 2)],
    "textunder": [("line", INK, 10, 5, 10, 20, 3), ("line", INK, 22, 5, 22, 20, 3), ("line", INK, 10, 20, 22, 20, 3), ("line", BLUE, 6, 27, 26, 27, 2)],
    "showrule": [("rect", ORANGE, 3, 10, 26, 12), ("line", INK, 8, 10, 8, 16), ("line", INK, 14, 10, 14, 18), ("line", INK, 20, 10, 20, 16), ("line", INK, 26, 10, 26, 18)],
    "showgrid": [("line", INK, 4, 10, 28, 10), ("line", INK, 4, 22, 28, 22), ("line", INK, 10, 4, 10, 28), ("line", INK, 22, 4, 22, 28)],
    "lock": [("rect", INK, 7, 14, 18, 14), ("circle", INK, 16, 12, 6)],
    "unlock": [("rect", INK, 7, 14, 18, 14), ("circle", INK, 22, 9, 6)],
    "ruler": [("line", ORANGE, 4, 26, 26, 4, 4), ("line", INK, 10, 20, 13, 23), ("line", INK, 16, 14, 19, 17)],
    "del_ruler": [("line", ORANGE, 4, 26, 26, 4, 4), ("line", RED, 6, 6, 26, 26, 2)],
    "vavozaraz": [("rect", BLUE, 4, 4, 10, 14), ("rect", GREEN, 16, 4, 12, 8), ("rect", ORANGE, 16, 14, 12, 14), ("rect", RED, 4, 20, 10, 8)],
    "tearline": [("box", INK, 4, 6, 24, 20), ("line", RED, 4, 16, 28, 16, 2)],
    "modelalbum": [("box", INK, 4, 6, 18, 14), ("box", INK, 10, 12, 18, 14), ("poly", GREEN, 12, 24, 17, 18, 21, 22, 26, 16)],
}


def cover(canvas, x, y, colour, amount):
    if not (0 <= x < SIZE and 0 <= y < SIZE) or amount <= 0:
        return
    amount = min(amount, 1.0)
    r, g, b, a = canvas[y][x]
    sa = amount
    da = a / 255.0
    oa = sa + da * (1 - sa)
    mix = [(colour[i] * sa + (r, g, b)[i] * da * (1 - sa)) / oa for i in range(3)]
    canvas[y][x] = (round(mix[0]), round(mix[1]), round(mix[2]), round(oa * 255))


def distance_to_segment(px, py, x1, y1, x2, y2):
    dx, dy = x2 - x1, y2 - y1
    length = dx * dx + dy * dy
    t = 0.0 if length == 0 else max(0.0, min(1.0, ((px - x1) * dx + (py - y1) * dy) / length))
    return math.hypot(px - (x1 + t * dx), py - (y1 + t * dy))


def stroke(canvas, colour, segments, width):
    half = width / 2.0
    for y in range(SIZE):
        for x in range(SIZE):
            d = min(distance_to_segment(x + 0.5, y + 0.5, *s) for s in segments)
            cover(canvas, x, y, colour, half + 0.5 - d)


def draw(canvas, item):
    kind, colour = item[0], item[1]
    p = item[2:]
    if kind == "line":
        stroke(canvas, colour, [(p[0], p[1], p[2], p[3])], p[4] if len(p) > 4 else 1.5)
    elif kind == "poly":
        pts = list(zip(p[0::2], p[1::2]))
        stroke(canvas, colour, [(a[0], a[1], b[0], b[1]) for a, b in zip(pts, pts[1:])], 2)
    elif kind == "box":
        x, y, w, h = p
        stroke(canvas, colour, [(x, y, x + w, y), (x + w, y, x + w, y + h),
                                (x + w, y + h, x, y + h), (x, y + h, x, y)], 2)
    elif kind == "rect":
        x, y, w, h = p
        for yy in range(y, y + h):
            for xx in range(x, x + w):
                cover(canvas, xx, yy, colour, 1.0)
    elif kind in ("circle", "disc", "ellipse"):
        cx, cy = p[0], p[1]
        rx = p[2]
        ry = p[3] if kind == "ellipse" else p[2]
        for y in range(SIZE):
            for x in range(SIZE):
                nx, ny = (x + 0.5 - cx) / rx, (y + 0.5 - cy) / ry
                d = (math.hypot(nx, ny) - 1.0) * min(rx, ry)
                if kind == "disc":
                    cover(canvas, x, y, colour, 0.5 - d)
                else:
                    cover(canvas, x, y, colour, 1.5 - abs(d))


def png(canvas):
    raw = b"".join(b"\x00" + b"".join(struct.pack("BBBB", *px) for px in row) for row in canvas)

    def chunk(tag, data):
        body = tag + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header)
            + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else "."
    os.makedirs(folder, exist_ok=True)
    for name, items in sorted(ICONS.items()):
        canvas = [[(0, 0, 0, 0)] * SIZE for _ in range(SIZE)]
        for item in items:
            draw(canvas, item)
        with open(os.path.join(folder, name + ".png"), "wb") as out:
            out.write(png(canvas))
    names = "\n".join('        <file alias="%s.png">icons/%s.png</file>' % (n, n) for n in sorted(ICONS))
    print(len(ICONS), "icons")
    with open(os.path.join(folder, "..", "actionicons.qrc"), "w") as qrc:
        qrc.write('<RCC>\n    <qresource prefix="/images">\n%s\n    </qresource>\n</RCC>\n' % names)


if __name__ == "__main__":
    main()
