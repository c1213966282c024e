#!/usr/bin/python3
"""Writes the Pillow-made PCX pictures of the decoder's cross-check.

For each case: NAME.pcx as Pillow encodes it, NAME.raw with the pixel
indices Pillow decodes from that file (rows top to bottom, no gaps), and
NAME.pal with the 768 palette bytes Pillow reads from it (red, green, blue).
Run from this folder with Debian's python3-pil: /usr/bin/python3 make_pillow_pcx.py
"""

from PIL import Image

# Widths are even: Pillow pads each row of an odd width to an even number of
# bytes, and the decoder takes every row to hold exactly its width.
CASES = [("pillow-96x96", 96, 96, 1), ("pillow-64x40", 64, 40, 2), ("pillow-200x180", 200, 180, 3)]


def lcg(seed):
    state = seed
    while True:
        state = (state * 1103515245 + 12345) & 0x7FFFFFFF
        yield state >> 8


def pixels(width, height, seed):
    """Runs of 1 to 70 pixels of any index, so that the encoder meets single
    pixels of 192 and more and runs longer than one run byte can count."""
    rnd = lcg(seed)
    out = bytearray()
    while len(out) < width * height:
        length = 1 + next(rnd) % 70 if next(rnd) % 3 == 0 else 1
        out += bytes([next(rnd) % 256]) * length
    return bytes(out[: width * height])


def palette(seed):
    rnd = lcg(seed + 100)
    return [next(rnd) % 256 for _ in range(768)]


for name, width, height, seed in CASES:
    image = Image.frombytes("P", (width, height), pixels(width, height, seed))
    image.putpalette(palette(seed))
    image.save(name + ".pcx")
    with Image.open(name + ".pcx") as decoded:
        assert decoded.mode == "P" and decoded.size == (width, height)
        raw = decoded.tobytes()
        pal = bytes(decoded.getpalette()[:768])
    assert raw == pixels(width, height, seed)
    assert len(pal) == 768
    with open(name + ".raw", "wb") as f:
        f.write(raw)
    with open(name + ".pal", "wb") as f:
        f.write(pal)
