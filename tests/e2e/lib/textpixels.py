#!/usr/bin/env python3
"""What a screenshot of one of our popups shows of its text, for the text
checks of the end-to-end tests.  Reads a binary PPM (convert FILE ppm:-) on
standard input; every figure is of the picture as a user sees it:

  textpixels.py ink            first and last row with ink (text darker than
                               mid grey), and its height: "top bottom height"
  textpixels.py ink-columns    first and last column with ink: "left right width"
  textpixels.py greys FACE     how many distinct greys lie strictly between
                               black and the face colour (hex RRGGBB)
  textpixels.py blocks         of the 2 x 2 blocks (aligned with the picture's
                               corner) that hold ink, the per cent whose four
                               pixels are not all the same
  textpixels.py line RRGGBB    the first row of which more than half the
                               pixels are that colour (a separator's line)
  textpixels.py span RRGGBB    the first and last row where the middle column
                               is that colour (a button's frame): "top bottom"
"""
import sys


def read_ppm(data):
    fields, pos = [], 0
    while len(fields) < 4:
        while data[pos:pos + 1].isspace():
            pos += 1
        if data[pos:pos + 1] == b"#":
            pos = data.index(b"\n", pos) + 1
            continue
        end = pos
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(data[pos:end])
        pos = end
    if fields[0] != b"P6" or int(fields[3]) != 255:
        sys.exit("textpixels: not an 8-bit binary PPM")
    w, h = int(fields[1]), int(fields[2])
    pixels = data[pos + 1:pos + 1 + 3 * w * h]
    rows = [[tuple(pixels[3 * (y * w + x):3 * (y * w + x) + 3]) for x in range(w)] for y in range(h)]
    return w, h, rows


def inked(p):
    return sum(p) < 3 * 0x80


def main():
    w, h, rows = read_ppm(sys.stdin.buffer.read())
    what = sys.argv[1]
    if what in ("ink", "ink-columns"):
        if what == "ink":
            marks = [y for y in range(h) if any(inked(p) for p in rows[y])]
        else:
            marks = [x for x in range(w) if any(inked(rows[y][x]) for y in range(h))]
        if not marks:
            sys.exit(1)
        print(marks[0], marks[-1], marks[-1] - marks[0] + 1)
    elif what == "greys":
        face = int(sys.argv[2], 16)
        top = min((face >> 16) & 0xFF, (face >> 8) & 0xFF, face & 0xFF)
        greys = {p for row in rows for p in row if p[0] == p[1] == p[2] and 0 < p[0] < top}
        print(len(greys))
    elif what == "blocks":
        total = mixed = 0
        for y in range(0, h - 1, 2):
            for x in range(0, w - 1, 2):
                block = (rows[y][x], rows[y][x + 1], rows[y + 1][x], rows[y + 1][x + 1])
                if any(inked(p) for p in block):
                    total += 1
                    mixed += len(set(block)) > 1
        if total == 0:
            sys.exit(1)
        print(mixed * 100 // total)
    elif what == "line":
        colour = int(sys.argv[2], 16)
        want = ((colour >> 16) & 0xFF, (colour >> 8) & 0xFF, colour & 0xFF)
        for y in range(h):
            if sum(p == want for p in rows[y]) * 2 > w:
                print(y)
                return
        sys.exit(1)
    elif what == "span":
        colour = int(sys.argv[2], 16)
        want = ((colour >> 16) & 0xFF, (colour >> 8) & 0xFF, colour & 0xFF)
        marks = [y for y in range(h) if rows[y][w // 2] == want]
        if not marks:
            sys.exit(1)
        print(marks[0], marks[-1])
    else:
        sys.exit(__doc__)


main()
