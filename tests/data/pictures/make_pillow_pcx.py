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


# 24-bit pictures: Pillow writes an RGB picture as a version 5 PCX of 8 bits
# per pixel in 3 planes. NAME.rgb holds the colours Pillow decodes from it
# (red, green, blue per pixel, rows top to bottom). The odd width makes
# Pillow pad BytesPerLine to an even number of bytes.
RGB_CASES = [("pillow-rgb-96x96", 96, 96, 4), ("pillow-rgb-126x96", 126, 96, 5), ("pillow-rgb-37x21", 37, 21, 6)]


def rgb_pixels(width, height, seed):
    """Runs of 1 to 70 pixels of one colour, so that runs of equal bytes meet
    the ends of planes and rows, and channel values of 192 and more."""
    rnd = lcg(seed)
    out = bytearray()
    while len(out) < width * height * 3:
        length = 1 + next(rnd) % 70 if next(rnd) % 3 == 0 else 1
        colour = bytes([next(rnd) % 256, next(rnd) % 256, next(rnd) % 256])
        out += colour * length
    return bytes(out[: width * height * 3])


for name, width, height, seed in RGB_CASES:
    image = Image.frombytes("RGB", (width, height), rgb_pixels(width, height, seed))
    image.save(name + ".pcx")
    with open(name + ".pcx", "rb") as f:
        header = f.read(128)
    assert header[1] == 5 and header[3] == 8 and header[65] == 3
    assert header[66] | (header[67] << 8) == width + width % 2
    with Image.open(name + ".pcx") as decoded:
        assert decoded.mode == "RGB" and decoded.size == (width, height)
        raw = decoded.tobytes()
    assert raw == rgb_pixels(width, height, seed)
    with open(name + ".rgb", "wb") as f:
        f.write(raw)
