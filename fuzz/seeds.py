#!/usr/bin/python3
"""Writes the fuzz targets' first inputs, each in its target's own shape, into OUT_DIR/TARGET/:

  fuzz_pcx     every picture given, once for each of the four routines: the five control bytes
               (routine, copy mode, x, y / 2) before the file
  fuzz_pcx_steps  the same, once with the widest steps and once with the SSSE3 ones (the copy
               mode's second bit)
  fuzz_hangul  every text with Hangul that the intro writes, at its place, scale 1 and colour 15,
               in Johab: the eight bytes (x, y, scales, colour, gradient) before the text (a
               line of ASCII alone tries nothing that the others do not)
  fuzz_gfx     every rectangle the intro cuts from a picture, as it cuts it: eight words
               (corners, screen position, picture offset, bytes to copy) and the copy mode

The texts and rectangles are the intro's own, as taviro-facts prints them.

usage: seeds.py TAVIRO_FACTS OUT_DIR PICTURE..."""

import json
import struct
import subprocess
import sys
from pathlib import Path


def write(folder, name, data):
    folder.mkdir(parents=True, exist_ok=True)
    (folder / name).write_bytes(data)


def main():
    tool, out, *pictures = sys.argv[1:]
    out = Path(out)
    facts = json.loads(subprocess.run([tool], check=True, capture_output=True, timeout=60).stdout)

    for picture in map(Path, pictures):
        for routine in range(4):
            write(out / "fuzz_pcx", f"{picture.name}-{routine}",
                  bytes([routine, 1, 0, 0, 0]) + picture.read_bytes())
            for steps, mode in (("wide", 1), ("ssse3", 3)):
                write(out / "fuzz_pcx_steps", f"{picture.name}-{routine}-{steps}",
                      bytes([routine, mode, 0, 0, 0]) + picture.read_bytes())

    texts = [t for t in facts["texts"] if not t["text"].isascii()]
    for n, t in enumerate(texts):
        write(out / "fuzz_hangul", f"text-{n:02d}",
              struct.pack("<hhBBBB", t["x"], t["y"], 1, 1, 15, t["gradient"]) +
              bytes.fromhex(t["johab"]))

    cuts = facts["cuts"]
    for n, c in enumerate(cuts):
        corners = (c["x1"], c["y1"], c["x2"], c["y2"], c["screen_x"], c["screen_y"])
        write(out / "fuzz_gfx", f"cut-{n}", struct.pack("<8HB", *corners, 0, 64000, 1))

    if not (pictures and texts and cuts):
        sys.exit("seeds.py: no pictures, texts or cuts found")


if __name__ == "__main__":
    main()
