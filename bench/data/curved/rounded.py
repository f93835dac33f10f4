#!/usr/bin/python3
# Makes curved strip-packing instances from the straight-edged ones in ../nesting: each piece
# scaled to millimetres, grown by a round offset (its convex corners become arcs) and flattened
# as the cut flattens curves, at 0.05 mm; the film width grows with the pieces, to a whole
# millimetre. Needs Clipper's Python binding (Debian: python3-pyclipper).
#
#   ./rounded.py            writes every instance below into this folder

import json
import math
import os

import pyclipper

HERE = os.path.dirname(os.path.abspath(__file__))
GRID = 10000  # points a millimetre, as outlines come from the editor
TOLERANCE_MM = 0.05

# name: (source instance, millimetres a unit, corner radius in mm, concave corners rounded too)
INSTANCES = {
    'shapes0-round': ('shapes0', 10.0, 2.0, False),
    'dagli-round': ('dagli', 5.0, 2.0, False),
    'marques-round': ('marques', 3.0, 3.0, False),
    'shapes0-smooth': ('shapes0', 10.0, 2.0, True),
    'dagli-smooth': ('dagli', 5.0, 2.0, True),
    'marques-smooth': ('marques', 3.0, 3.0, True),
}


def area(points):
    return abs(sum(x0 * y1 - x1 * y0 for (x0, y0), (x1, y1)
                   in zip(points, points[1:] + points[:1]))) / 2


def offset(path, delta):
    clipper = pyclipper.PyclipperOffset(2.0, TOLERANCE_MM * GRID)
    clipper.AddPath(path, pyclipper.JT_ROUND, pyclipper.ET_CLOSEDPOLYGON)
    return clipper.Execute(delta)


def rounded(points, scale, radius, concaveToo):
    path = [(round(x * scale * GRID), round(y * scale * GRID)) for x, y in points]
    if concaveToo:
        # Grown twice as far and shrunk back by the radius: the shrinking rounds the concave
        # corners too.
        grown = offset(path, 2 * radius * GRID)
        grown = offset(grown[0], -radius * GRID) if len(grown) == 1 else grown
    else:
        grown = offset(path, radius * GRID)
    if len(grown) != 1:
        raise ValueError('the grown outline is not one ring')
    ring = [(x / GRID, y / GRID) for x, y in grown[0]]
    if pyclipper.Area(grown[0]) < 0:
        ring.reverse()
    return ring


def make(name, source, scale, radius, concaveToo):
    with open(os.path.join(HERE, '..', 'nesting', source + '.json')) as f:
        instance = json.load(f)
    areaBefore = areaAfter = 0.0
    for item in instance['items']:
        points = [tuple(p) for p in item['shape']['data'][:-1]]
        ring = rounded(points, scale, radius, concaveToo)
        areaBefore += item['demand'] * area(points) * scale * scale
        areaAfter += item['demand'] * area(ring)
        item['shape']['data'] = [[x, y] for x, y in ring + ring[:1]]
    # The pieces take as much of the width as they did before they grew.
    width = instance['strip_height'] * scale * math.sqrt(areaAfter / areaBefore)
    instance['strip_height'] = float(math.ceil(width))
    instance['name'] = name
    with open(os.path.join(HERE, name + '.json'), 'w') as f:
        json.dump(instance, f, indent=1)
        f.write('\n')
    counts = [len(i['shape']['data']) - 1 for i in instance['items'] for _ in range(i['demand'])]
    print('%s: width %g mm, %d pieces, %.1f points a piece (%d-%d)' % (
        name, instance['strip_height'], len(counts), sum(counts) / len(counts), min(counts),
        max(counts)))


if __name__ == '__main__':
    for name, (source, scale, radius, concaveToo) in INSTANCES.items():
        make(name, source, scale, radius, concaveToo)
