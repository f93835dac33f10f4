#!/usr/bin/env python3
"""Draws the small pictures of the design dialogs and the colour and line pickers.

The pictures are committed under src/dialogs/images/; run this script again
after changing a table here (python3, standard library only):

    python3 tools/dialog-images/make_images.py src/dialogs/images

The width and dash rows must stay in step with the stroke-width and
stroke-dasharray values the main window sets for each menu entry.
"""

import math
import os
import struct
import sys
import zlib

# Row k of the width menu sets stroke-width k.
LINE_WIDTHS = list(range(9))

# Row k of the dash menu sets this stroke-dasharray (row 0: a solid line).
DASH_ARRAYS = [
    [],
    [18, 8, 10, 10],
    [4, 4],
    [12, 5, 5, 5, 8, 8],
    [12, 5, 5, 5, 5, 5, 8, 8],
    [18, 28],
    [18, 10, 10, 10],
    [18, 6, 14, 14],
    [12, 12, 8, 8],
    [14, 8, 14, 8],
    [10, 12],
    [10, 8],
    [4, 2],
    [2, 3],
    [1, 2],
]

# Hatch styles of the pattern dialog: tile size and lines (x1, x2, y1, y2).
HATCH_STYLES = [
    (10, [(0, 1, 0, 0)]),
    (10, [(0, 1, 0, 0), (5, 6, 5, 5)]),
    (5, [(0, 1, 0, 0)]),
    (6, [(0, 1, 0, 0), (3, 4, 3, 3)]),
    (2, [(0, 1, 0, 0)]),
    (3, [(0, 1, 0, 0), (2, 3, 2, 2)]),
    (10, [(0, 10, 0, 0)]),
    (10, [(0, 0, 0, 10)]),
    (10, [(0, 0, 0, 10), (0, 10, 0, 0)]),
    (10, [(0, 10, 0, 10)]),
    (10, [(0, 10, 10, 0)]),
    (5, [(0, 5, 0, 5)]),
]

STRIP_WIDTH = 100
ROW_HEIGHT = 20
BLACK = (0, 0, 0, 255)
WHITE = (255, 255, 255, 255)
INK = (40, 40, 40, 255)
TRANSPARENT = (0, 0, 0, 0)


class Picture:
    def __init__(self, width, height, background=TRANSPARENT):
        self.width = width
        self.height = height
        self.pixels = [list(background) for _ in range(width * height)]

    def put(self, x, y, colour, coverage=1.0):
        """Blends colour over the pixel (source-over, straight alpha)."""
        if not (0 <= x < self.width and 0 <= y < self.height) or coverage <= 0:
            return
        dst = self.pixels[y * self.width + x]
        sa = colour[3] / 255.0 * min(coverage, 1.0)
        da = dst[3] / 255.0
        oa = sa + da * (1 - sa)
        if oa <= 0:
            return
        for i in range(3):
            dst[i] = round((colour[i] * sa + dst[i] * da * (1 - sa)) / oa)
        dst[3] = round(oa * 255)

    def fill_rect(self, x, y, w, h, colour):
        for yy in range(y, y + h):
            for xx in range(x, x + w):
                self.put(xx, yy, colour)

    def shape(self, inside, colour, box=None, samples=4):
        """Paints the pixels for which inside(px, py) holds, antialiased by supersampling."""
        x0, y0, x1, y1 = box or (0, 0, self.width, self.height)
        for y in range(max(0, y0), min(self.height, y1)):
            for x in range(max(0, x0), min(self.width, x1)):
                hits = 0
                for sy in range(samples):
                    for sx in range(samples):
                        if inside(x + (sx + 0.5) / samples, y + (sy + 0.5) / samples):
                            hits += 1
                self.put(x, y, colour, hits / (samples * samples))

    def line(self, ax, ay, bx, by, width, colour):
        self.shape(lambda px, py: segment_distance(px, py, ax, ay, bx, by) <= width / 2, colour)

    def polygon(self, points, colour):
        self.shape(lambda px, py: inside_polygon(px, py, points), colour)

    def save(self, path):
        raw = bytearray()
        for y in range(self.height):
            raw.append(0)
            for x in range(self.width):
                raw.extend(self.pixels[y * self.width + x])

        def chunk(kind, data):
            body = kind + data
            return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

        header = struct.pack(">IIBBBBB", self.width, self.height, 8, 6, 0, 0, 0)
        with open(path, "wb") as out:
            out.write(b"\x89PNG\r\n\x1a\n")
            out.write(chunk(b"IHDR", header))
            out.write(chunk(b"IDAT", zlib.compress(bytes(raw), 9)))
            out.write(chunk(b"IEND", b""))


def segment_distance(px, py, ax, ay, bx, by):
    dx, dy = bx - ax, by - ay
    length2 = dx * dx + dy * dy
    t = 0.0 if length2 == 0 else max(0.0, min(1.0, ((px - ax) * dx + (py - ay) * dy) / length2))
    return math.hypot(px - (ax + t * dx), py - (ay + t * dy))


def inside_polygon(px, py, points):
    inside = False
    j = len(points) - 1
    for i in range(len(points)):
        xi, yi = points[i]
        xj, yj = points[j]
        if (yi > py) != (yj > py) and px < (xj - xi) * (py - yi) / (yj - yi) + xi:
            inside = not inside
        j = i
    return inside


def line_width_strips():
    picture = Picture(STRIP_WIDTH, ROW_HEIGHT * len(LINE_WIDTHS))
    for row, width in enumerate(LINE_WIDTHS):
        top = row * ROW_HEIGHT
        if width == 0:
            # No stroke: a faint dotted hint keeps the row from looking empty.
            for x in range(4, STRIP_WIDTH - 4, 4):
                picture.put(x, top + 10, (150, 150, 150, 255))
            continue
        picture.fill_rect(4, top + 10 - width // 2, STRIP_WIDTH - 8, width, BLACK)
    return picture


def dash_strips():
    picture = Picture(STRIP_WIDTH, ROW_HEIGHT * len(DASH_ARRAYS))
    for row, dashes in enumerate(DASH_ARRAYS):
        top = row * ROW_HEIGHT
        pattern = dashes or [STRIP_WIDTH]
        x, index = 4, 0
        while x < STRIP_WIDTH - 4:
            length = pattern[index % len(pattern)]
            if index % 2 == 0:
                picture.fill_rect(x, top + 9, min(length, STRIP_WIDTH - 4 - x), 2, BLACK)
            x += length
            index += 1
    return picture


def drop_arrow(picture):
    """The small arrow right of the symbol: the part of the button that opens the menu."""
    picture.polygon([(25, 9), (31, 9), (28, 13)], INK)


def text_colour_base():
    picture = Picture(32, 24)
    picture.line(4, 18, 10, 2, 2.2, INK)
    picture.line(10, 2, 16, 18, 2.2, INK)
    picture.line(6.5, 12, 13.5, 12, 2.0, INK)
    drop_arrow(picture)
    return picture


def line_colour_base():
    picture = Picture(32, 24)
    # A pen drawing a stroke.
    picture.polygon([(13, 2), (18, 7), (8, 17), (3, 17), (3, 12)], INK)
    picture.polygon([(12.5, 4.5), (15.5, 7.5), (7, 16), (4, 16), (4, 13)], (250, 250, 250, 255))
    picture.line(3, 17, 5, 15, 1.5, INK)
    drop_arrow(picture)
    return picture


def fill_colour_base():
    picture = Picture(32, 24)
    # A tipped paint can with a drop falling from its lip.
    can = [(9, 2), (17, 10), (10, 17), (2, 9)]
    picture.polygon(can, INK)
    picture.polygon([(9, 4.5), (14.5, 10), (10, 14.5), (4.5, 9)], (250, 250, 250, 255))
    picture.shape(lambda px, py: math.hypot(px - 18, py - 15) <= 2.2, INK)
    picture.polygon([(16.2, 14), (19.8, 14), (18, 10.5)], INK)
    drop_arrow(picture)
    return picture


def gradient_types():
    """Five 32 x 32 samples: left to right, top to bottom, the two diagonals, radial."""
    size = 32
    picture = Picture(size * 5, size, WHITE)

    def black_white_black(t):
        t = max(0.0, min(1.0, t))
        return 1.0 - abs(2.0 * t - 1.0)

    ramps = [
        lambda x, y: black_white_black(x / size),
        lambda x, y: black_white_black(y / size),
        lambda x, y: black_white_black((x + y) / (2 * size)),
        lambda x, y: black_white_black((x + size - y) / (2 * size)),
        lambda x, y: 1.0 - min(1.0, math.hypot(x - size / 2, y - size / 2) / (size / 2)),
    ]
    for tile, ramp in enumerate(ramps):
        for y in range(size):
            for x in range(size):
                v = round(255 * ramp(x + 0.5, y + 0.5))
                picture.pixels[y * picture.width + tile * size + x] = [v, v, v, 255]
    return picture


def hatch_tiles():
    """Twelve 32 x 32 samples, pure black lines on pure white (the preview recolours exactly those)."""
    size, scale = 32, 2.0
    picture = Picture(size, size * len(HATCH_STYLES), WHITE)
    for style, (tile, lines) in enumerate(HATCH_STYLES):
        for y in range(size):
            for x in range(size):
                # Shifted by 2 units so that no line sits on the tile's edge.
                ux = ((x + 0.5) / scale - 2) % tile
                uy = ((y + 0.5) / scale - 2) % tile
                hit = False
                for x1, x2, y1, y2 in lines:
                    for ox in (-tile, 0, tile):
                        for oy in (-tile, 0, tile):
                            if on_butt_line(ux + ox, uy + oy, x1, y1, x2, y2, 0.5):
                                hit = True
                if hit:
                    picture.pixels[(style * size + y) * size + x] = list(BLACK)
    return picture


def on_butt_line(px, py, ax, ay, bx, by, half_width):
    """True inside a stroke with butt ends, as SVG draws a line of that width."""
    dx, dy = bx - ax, by - ay
    length = math.hypot(dx, dy)
    along = ((px - ax) * dx + (py - ay) * dy) / length
    across = abs((px - ax) * dy - (py - ay) * dx) / length
    return 0 <= along <= length and across <= half_width


def program_icon():
    picture = Picture(32, 32)
    blue = (22, 82, 160, 255)
    picture.shape(lambda px, py: rounded_square(px, py, 1, 1, 30, 6), blue)
    # A blade cutting a curve of film.
    picture.line(7, 24, 24, 7, 3.0, WHITE)
    picture.polygon([(22, 5), (27, 5), (27, 10)], WHITE)
    picture.line(6, 27, 26, 27, 1.5, (190, 215, 245, 255))
    return picture


def magnifier(sign):
    """A magnifying glass with a plus (zoom in) or a minus (zoom out) in its lens."""
    picture = Picture(32, 32)
    picture.shape(lambda px, py: abs(math.hypot(px - 13, py - 13) - 9) <= 1.2, INK)
    picture.line(19.5, 19.5, 28, 28, 3.5, INK)
    picture.line(8.5, 13, 17.5, 13, 2.0, INK)
    if sign == "+":
        picture.line(13, 8.5, 13, 17.5, 2.0, INK)
    return picture


def restore_arrow():
    """A ring with an arrow head: back to the marked area (the main window's Refresh too)."""
    picture = Picture(32, 32)
    green = (40, 140, 70, 255)
    picture.shape(lambda px, py: abs(math.hypot(px - 16, py - 16) - 10) <= 1.0, green)
    picture.line(26, 16, 22, 11, 2.0, green)
    picture.line(26, 16, 30, 11, 2.0, green)
    return picture


def rounded_square(px, py, origin, _unused, size, radius):
    cx = min(max(px, origin + radius), origin + size - radius)
    cy = min(max(py, origin + radius), origin + size - radius)
    return math.hypot(px - cx, py - cy) <= radius


PICTURES = {
    "linewidth.png": line_width_strips,
    "linetype.png": dash_strips,
    "textcolor.png": text_colour_base,
    "linecolor.png": line_colour_base,
    "fillcolor.png": fill_colour_base,
    "gradienttype.png": gradient_types,
    "pattern.png": hatch_tiles,
    "windows32.png": program_icon,
    "zoomin.png": lambda: magnifier("+"),
    "zoomout.png": lambda: magnifier("-"),
    "refresh.png": restore_arrow,
}


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else "src/dialogs/images"
    os.makedirs(folder, exist_ok=True)
    for name, draw in PICTURES.items():
        draw().save(os.path.join(folder, name))
        print(os.path.join(folder, name))


if __name__ == "__main__":
    main()
