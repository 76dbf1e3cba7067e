#!/usr/bin/env python3
"""Writes bench/data/anim_240x320.gif: a screen-sized animated picture (12
frames of coloured shapes moving over a gradient) for bench_gif.

    /usr/bin/python3 tools/gifgen/make_bench_picture.py
"""

import math
import os
import sys

from PIL import Image, ImageDraw

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import gifwriter as g  # noqa: E402

W, H, FRAMES = 240, 320, 12


def frame(k):
    img = Image.new("RGB", (W, H))
    d = ImageDraw.Draw(img)
    for y in range(H):
        d.line([(0, y), (W, y)], fill=(40 + y * 180 // H, 90, 200 - y * 150 // H))
    for i in range(9):
        a = 2 * math.pi * (k / FRAMES + i / 9)
        x, y = 120 + 80 * math.cos(a), 160 + 110 * math.sin(a * 1.3)
        r = 14 + 6 * i % 20
        d.ellipse((x - r, y - r, x + r, y + r), fill=((60 * i) % 256, 255 - 20 * i, (90 + 40 * i) % 256),
                  outline=(255, 255, 255))
    d.rectangle((20 + 8 * k, 280, 60 + 8 * k, 300), fill=(255, 230, 0))
    return img


def main():
    frames = [frame(k) for k in range(FRAMES)]
    strip = Image.new("RGB", (W * FRAMES, H))
    for k, f in enumerate(frames):
        strip.paste(f, (k * W, 0))
    q = strip.quantize(colors=256, method=Image.Quantize.MEDIANCUT, dither=Image.Dither.NONE)
    pal = q.getpalette()[:256 * 3]
    pal += [0] * (256 * 3 - len(pal))
    colours = [tuple(pal[i * 3:i * 3 + 3]) for i in range(256)]
    data = g.header(W, H, colours) + g.looping()
    for k in range(FRAMES):
        idx = q.crop((k * W, 0, k * W + W, H))
        px = list(idx.getdata())
        rows = [px[y * W:(y + 1) * W] for y in range(H)]
        data += g.graphic_control(8, disposal=1) + g.image(rows, min_size=8)
    data += g.TRAILER
    root = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
    os.makedirs(os.path.join(root, "bench", "data"), exist_ok=True)
    with open(os.path.join(root, "bench", "data", "anim_240x320.gif"), "wb") as f:
        f.write(data)


if __name__ == "__main__":
    main()
