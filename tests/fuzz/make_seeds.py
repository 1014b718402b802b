#!/usr/bin/env python3
"""Writes the hand-made seed inputs of the fuzz targets into corpus/.

Run from anywhere; the catalogue's stone files and .asc designs are taken as
seeds too. Seeds are starting points only: scripts/fuzz.sh merge replaces a
corpus by the smallest set that keeps everything runs have reached.
"""
import hashlib
import math
import os
import struct
import sys

here = os.path.dirname(os.path.abspath(__file__))
top = os.path.dirname(os.path.dirname(here))
corpus = os.path.join(here, "corpus")


def put(target, data):
    folder = os.path.join(corpus, target)
    os.makedirs(folder, exist_ok=True)
    if isinstance(data, str):
        data = data.encode("latin-1")
    name = hashlib.sha1(data).hexdigest()
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


def stone(gear, facets, vertices):
    """facets: list of (normal, corners); outlines are closed here."""
    out = [float(gear), float(len(facets))]
    end = 0
    for normal, corners in facets:
        end += len(corners) + 1
        out += [float(end), *normal, 0.5]
    out.append(float(len(vertices)))
    for v in vertices:
        out += v
    for _, corners in facets:
        out += [float(c) for c in corners + corners[:1]]
    return struct.pack("<%df" % len(out), *out)


h = 0.5
cube = stone(8, [((0, 0, 1), [5, 6, 7, 8]), ((0, 0, -1), [1, 4, 3, 2]), ((1, 0, 0), [2, 3, 7, 6]),
                 ((-1, 0, 0), [1, 5, 8, 4]), ((0, 1, 0), [3, 4, 8, 7]), ((0, -1, 0), [1, 2, 6, 5])],
             [(-h, -h, -h), (h, -h, -h), (h, h, -h), (-h, h, -h),
              (-h, -h, h), (h, -h, h), (h, h, h), (-h, h, h)])
k = 1 / math.sqrt(3)
tetra = stone(4, [((-k, -k, -k), [2, 3, 4]), ((-k, k, k), [1, 4, 3]), ((k, -k, k), [1, 2, 4]),
                  ((k, k, -k), [1, 3, 2])],
              [(h, h, h), (h, -h, -h), (-h, h, -h), (-h, -h, h)])
empty = struct.pack("<3f", 8, 0, 0)
stones = [cube, tetra, empty]
xyz = os.path.join(top, "designs", "XYZ")
for name in sorted(os.listdir(xyz)):
    with open(os.path.join(xyz, name), "rb") as f:
        stones.append(f.read())

for s in stones:
    put("fuzz_stone", s)
    put("fuzz_stone", s[: len(s) // 2])  # ends early


def view(angle_eighths, index_eighths, ri):
    # FuzzedDataProvider takes integers off the end, the last byte highest:
    # the angle first, then the index, then the refractive index.
    r = round((ri - 1.0) * 8192 - 1)
    a, i = angle_eighths, index_eighths
    return bytes([r & 0xFF, r >> 8, i & 0xFF, i >> 8, a & 0xFF, a >> 8])


for s in stones[:2] + stones[3:]:
    put("fuzz_trace", s + view(0, 0, 2.42))
    put("fuzz_trace", s + view(40 * 8, 0, 1.54))
    put("fuzz_trace", s + view(139 * 8, 12 * 8 if len(s) > 2000 else 8, 1.54))


def cache(records):
    out = []
    for points, colour in records:
        out.append(len(points))
        for x, y in points:
            out += [x, y]
        out.append(colour)
    return struct.pack("<%dh" % len(out), *out)


term = struct.pack("<h", -1)
square = [((100, 100), (200, 100), (200, 200), (100, 200)), 7]
put("fuzz_cache", term)
put("fuzz_cache", cache([square]) + term)
put("fuzz_cache", cache([square, ([(0, 0), (639, 0), (320, 468)], 15)]) + term)
put("fuzz_cache", cache([([(i * 10, (i * 37) % 400) for i in range(32)], 3)]) + term)
put("fuzz_cache", cache([square])[:-3])  # cut inside a record
put("fuzz_cache", cache([square]))  # no terminator
put("fuzz_cache", cache([([(-30000, -30000), (30000, -30000), (0, 30000)], 0)]) + term)

# Line editor: the first byte picks upper case (bit 0) and the index gear.
for flags, keys in [(1 | 2 * 95, "c 45 3\r"), (1 | 2 * 7, "p30 5\r"), (1, "C45\r"), (1 | 2 * 95, "C 180 96\r"),
                    (0, "  12.5 7\r"), (0, "1-2 5\r"), (0, "12,5\r"), (0, "1e5\r"), (0, "-.5\r"),
                    (1, "x\x08C 4\x005\x08\x085 2.5\r"), (1, "\x00H\x00P\x1bC\tC 9\r"),
                    (0, "9" * 300 + "\r"), (0, "1" * 60 + "\r"), (1, "C 40"), (0, "\r")]:
    put("fuzz_prompt", bytes([flags & 0xFF]) + keys.encode("latin-1"))

for text in ["12", "$1A", "-3", " +7", "12 ", "abc", "", "0", "99999", "-32768", "$7FFF", "$", "+", "$-1"]:
    put("fuzz_facet_number", text)

src = os.path.join(top, "designs", "src")
for name in sorted(os.listdir(src)):
    with open(os.path.join(src, name), "rb") as f:
        put("fuzz_asc", f.read())
put("fuzz_asc", "Facetlight 1\r\ng 4 0\r\na 0 1 0\r\na 90 1 0 1 2 3\r\na -0 1 0\r\n")
put("fuzz_asc", "\xef\xbb\xbfX 1\rg96 0.0\rI1.54\ra 45 1 0 24 48 72 n P1 G text\r"
                "a \xe2\x88\x9245 1 0 24 48 72\r96\rH \xb0 degrees\r")
put("fuzz_asc", "X 1\ng -8 0.5\ny 4 n\na 30 0.8 1 3 5 7\na -42 0.9 1 3 5 7\na 0 -0.5 0\nF note\n")

for seed in range(4):
    put("fuzz_halfspace", bytes((seed * 97 + i * 31) & 0xFF for i in range(64 + 64 * seed)))
print("seeds written to", corpus, file=sys.stderr)
