#!/usr/bin/python3
"""What each example's headless run wrote at its key wait, against the data files it drew from.

usage: examples_check.py EXAMPLE PNG DATA_DIR"""

import sys
from pathlib import Path

from PIL import Image

name, shot, data = sys.argv[1], Image.open(sys.argv[2]), Path(sys.argv[3])
assert shot.mode == "P" and shot.size == (320, 200), (shot.mode, shot.size)
pixels = [[shot.getpixel((x, y)) for x in range(320)] for y in range(200)]


def through_dac(picture):
    """A picture's palette as the DAC's six bits show it."""
    return [(v >> 2) << 2 | v >> 6 for v in picture.getpalette()[:768]]


def ink(rows, columns):
    """The colours on the rows (a range) that are not 0, row by row."""
    return [{pixels[y][x] for x in columns if pixels[y][x]} for y in rows]


if name in ("greeting", "fade", "sprites"):
    # The fade has ended, or the picture's palette is in the DAC as read.
    picture = Image.open(data / ("title.g" if name == "greeting" else "exd0.dat"))
    assert shot.getpalette()[:768] == through_dac(picture), "the palette is not the picture's"
if name == "greeting":
    # The title picture, with the line of text over it from row 176 down.
    differing = [y for y in range(200) for x in range(320)
                 if pixels[y][x] != picture.getpixel((x, y))]
    assert differing and min(differing) >= 176, "the text is not where the greeting draws it"
elif name == "fade":
    assert all(pixels[y][x] == picture.getpixel((x, y)) for y in range(200) for x in range(320)), \
        "the screen is not the picture"
elif name == "sprites":
    # The last step: the first frame at column 120, what it left behind cleared.
    frame = Image.open(data / "d1a.ani")
    assert all(pixels[30 + y][120 + x] == frame.getpixel((x, y))
               for y in range(140) for x in range(200)), "the frame is not at (120, 30)"
    assert not any(pixels[y][x] for y in range(200) for x in range(320)
                   if not (120 <= x and 30 <= y < 170)), "the sprite left pixels behind"
elif name == "text":
    default = shot.getpalette()[:768]
    assert default[15 * 3:16 * 3] == [255] * 3 and default[16 * 3:17 * 3] == [0] * 3, \
        "the palette is not the default one"
    # Colour 15, then 14; then scale 2 with a gradient from 16, a colour per screen row; then
    # scale 3 x 1 from 32.
    assert set().union(*ink(range(8, 24), range(320))) == {15}
    assert set().union(*ink(range(32, 48), range(320))) == {14}
    for top, rows, first in ((64, 32, 16), (120, 16, 32)):
        colours = ink(range(top, top + rows), range(320))
        assert all(c <= {first + k} for k, c in enumerate(colours)), (top, colours)
        assert sum(1 for c in colours if c) > rows // 2, f"too few rows inked from {top}"
    width = max(x for y in range(64, 96) for x in range(320) if pixels[y][x])
    assert width >= 8 + 2 * 16 * 3, "the scaled line is not twice as wide"
else:
    raise SystemExit(f"no check for {name}")
