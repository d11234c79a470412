#!/usr/bin/python3
"""Writes the fuzz targets' first inputs, each in its target's own shape, into OUT_DIR/TARGET/:

  fuzz_pcx     every picture given, once for each of the four routines: the five control bytes
               (routine, copy mode, x, y / 2) before the file
  fuzz_hangul  every text the intro writes, at its place, scale 1 and colour 15, in Johab: the
               eight bytes (x, y, scales, colour, gradient) before the text
  fuzz_gfx     every rectangle the intro cuts from a picture, as it cuts it: eight words
               (corners, screen position, picture offset, bytes to copy) and the copy mode

usage: seeds.py INTRO_SOURCE LAYOUT_HEADER OUT_DIR PICTURE..."""

import re
import struct
import sys
from pathlib import Path


def write(folder, name, data):
    folder.mkdir(parents=True, exist_ok=True)
    (folder / name).write_bytes(data)


def main():
    intro, layout, out, *pictures = sys.argv[1:]
    out = Path(out)

    for picture in map(Path, pictures):
        for routine in range(4):
            write(out / "fuzz_pcx", f"{picture.name}-{routine}",
                  bytes([routine, 1, 0, 0, 0]) + picture.read_bytes())

    texts = re.findall(r'hanxy\((\d+), (\d+), (\d+), han<u8"(.*?)">\)', Path(intro).read_text())
    for n, (x, y, gradient, text) in enumerate(texts):
        write(out / "fuzz_hangul", f"text-{n:02d}",
              struct.pack("<hhBBBB", int(x), int(y), 1, 1, 15, int(gradient)) +
              text.encode("johab"))

    cuts = re.findall(r"\{(\d+), (\d+), (\d+), (\d+), (\d+), (\d+)\}", Path(layout).read_text())
    for n, cut in enumerate(cuts):
        write(out / "fuzz_gfx", f"cut-{n}", struct.pack("<8HB", *map(int, cut), 0, 64000, 1))

    if not (pictures and texts and cuts):
        sys.exit("seeds.py: no pictures, texts or cuts found")


if __name__ == "__main__":
    main()
