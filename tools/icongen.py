#!/usr/bin/env python3
"""Draws the engine's and the program's icons (16x16 PNG, and the chat
switcher's arrows bitmap) from simple shapes, so that every picture is our
own and reads at the handheld's 16x16. Run it after changing a shape; its
output is kept beside the resource scripts:

    tools/icongen.py --engine snacwire/resources --program app/resources
"""

import argparse
import math
import os
import struct
import zlib

SIZE = 16
SUB = 4  # samples per pixel along each axis, for smooth edges


def write_png(path, width, height, pixels):
    """pixels: rows of (r, g, b, a) tuples."""
    raw = b"".join(b"\0" + b"".join(bytes(p) for p in row) for row in pixels)

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")
    with open(path, "wb") as out:
        out.write(png)


class Canvas:
    def __init__(self, width=SIZE, height=SIZE, background=(0, 0, 0, 0)):
        self.width, self.height = width, height
        self.pixels = [[list(background) for _ in range(width)] for _ in range(height)]

    def shape(self, inside, colour):
        """Paints colour (r, g, b) where inside(x, y) holds, x and y in pixels."""
        for py in range(self.height):
            for px in range(self.width):
                hits = sum(1 for sy in range(SUB) for sx in range(SUB)
                           if inside(px + (sx + 0.5) / SUB, py + (sy + 0.5) / SUB))
                if hits:
                    self.blend(px, py, colour, hits / (SUB * SUB))
        return self

    def blend(self, x, y, colour, coverage):
        r, g, b, a = self.pixels[y][x]
        alpha = a / 255.0
        out = coverage + alpha * (1 - coverage)
        mix = [(colour[i] * coverage + (r, g, b)[i] * alpha * (1 - coverage)) / out for i in range(3)]
        self.pixels[y][x] = [round(mix[0]), round(mix[1]), round(mix[2]), round(out * 255)]

    def disc(self, cx, cy, radius, colour):
        return self.shape(lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= radius ** 2, colour)

    def ring(self, cx, cy, radius, width, colour):
        return self.shape(lambda x, y: abs(math.hypot(x - cx, y - cy) - radius) <= width / 2, colour)

    def rect(self, x0, y0, x1, y1, colour):
        return self.shape(lambda x, y: x0 <= x <= x1 and y0 <= y <= y1, colour)

    def line(self, x0, y0, x1, y1, width, colour):
        dx, dy = x1 - x0, y1 - y0
        length2 = dx * dx + dy * dy

        def inside(x, y):
            t = max(0.0, min(1.0, ((x - x0) * dx + (y - y0) * dy) / length2))
            return math.hypot(x - x0 - t * dx, y - y0 - t * dy) <= width / 2
        return self.shape(inside, colour)

    def polygon(self, points, colour):
        def inside(x, y):
            crossings = False
            for (ax, ay), (bx, by) in zip(points, points[1:] + points[:1]):
                if (ay > y) != (by > y) and x < ax + (y - ay) * (bx - ax) / (by - ay):
                    crossings = not crossings
            return crossings
        return self.shape(inside, colour)

    def save(self, path):
        write_png(path, self.width, self.height, [[tuple(p) for p in row] for row in self.pixels])


WHITE, DARK = (255, 255, 255), (40, 40, 48)
GREEN, GREEN_DARK = (52, 178, 72), (24, 110, 40)
GREY, GREY_DARK = (168, 168, 176), (100, 100, 110)
RED, YELLOW, ORANGE, BLUE, PURPLE, BROWN = (214, 48, 48), (238, 196, 40), (236, 130, 30), (56, 110, 220), (140, 60, 170), (150, 100, 50)


def person(colour, edge):
    """The contact: a round badge."""
    return Canvas().disc(8, 8, 7, edge).disc(8, 8, 5.8, colour)


def badge_square(colour, edge):
    """A contact named by letters (another network's screen name)."""
    c = Canvas().rect(1, 1, 15, 15, edge).rect(2.2, 2.2, 13.8, 13.8, colour)
    return c.line(5, 12, 8, 4, 1.6, WHITE).line(8, 4, 11, 12, 1.6, WHITE).line(6.2, 9, 9.8, 9, 1.4, WHITE)


def status(colour, mark=None):
    c = Canvas().disc(8, 8, 7, DARK).disc(8, 8, 5.8, colour)
    if mark:
        mark(c)
    return c


def engine_icons():
    icons = {}
    icons[109] = status(GREEN, lambda c: c.ring(8, 8.6, 3.2, 1.3, WHITE).rect(4, 4, 12, 8.2, GREEN))  # free for chat: smile
    icons[110] = Canvas().shape(lambda x, y: ((x - 8) / 7) ** 2 + ((y - 8) / 4) ** 2 <= 1, DARK) \
        .disc(8, 8, 2.2, WHITE).line(2, 14, 14, 2, 1.8, RED)                                      # on the invisible list
    icons[111] = Canvas().shape(lambda x, y: ((x - 8) / 7) ** 2 + ((y - 8) / 4) ** 2 <= 1, DARK) \
        .shape(lambda x, y: ((x - 8) / 5.6) ** 2 + ((y - 8) / 2.8) ** 2 <= 1, WHITE).disc(8, 8, 2, BLUE)  # visible list
    icons[112] = status(YELLOW, lambda c: c.line(8, 8, 8, 4, 1.5, DARK).line(8, 8, 11, 9.5, 1.5, DARK))  # away: clock
    icons[113] = status(PURPLE, lambda c: c.polygon([(3, 4), (5.5, 0.5), (6.5, 4)], PURPLE)
                        .polygon([(9.5, 4), (10.5, 0.5), (13, 4)], PURPLE).disc(6, 8, 1.1, WHITE).disc(10, 8, 1.1, WHITE))  # evil
    icons[114] = status(RED, lambda c: c.rect(4, 7, 12, 9, WHITE))                                 # do not disturb
    icons[115] = status(BLUE, lambda c: c.ring(8, 13, 3.4, 1.3, WHITE).rect(3, 11, 13, 16, BLUE)
                        .disc(6, 6.5, 1, WHITE).disc(10, 6.5, 1, WHITE))                           # depression
    icons[116] = status(GREEN, lambda c: c.polygon([(8, 3), (12.5, 7.5), (3.5, 7.5)], WHITE).rect(5, 7.5, 11, 12, WHITE)
                        .rect(7, 9, 9, 12, GREEN))                                                 # at home
    icons[117] = Canvas().ring(8, 8, 6.3, 1.6, GREY_DARK).disc(8, 8, 2, GREY)                      # invisible
    icons[118] = status(ORANGE, lambda c: c.rect(4.5, 6, 10, 11.5, WHITE).ring(11, 8.7, 1.7, 1.1, WHITE))  # lunch: cup
    icons[119] = status(ORANGE, lambda c: c.line(5, 5, 11, 5, 1.4, WHITE).line(11, 5, 5, 11, 1.4, WHITE)
                        .line(5, 11, 11, 11, 1.4, WHITE))                                          # not available: z
    icons[120] = status(RED, lambda c: c.disc(8, 8, 2.4, WHITE))                                  # occupied
    icons[121] = person(GREY, GREY_DARK)                                                           # offline
    icons[122] = person(GREEN, GREEN_DARK).disc(6, 6, 1.6, (150, 230, 160))                        # online
    icons[123] = Canvas().rect(1, 2, 15, 11, GREEN_DARK).rect(2.3, 3.3, 13.7, 9.7, GREEN) \
        .rect(6.5, 11, 9.5, 13, GREEN_DARK).rect(4, 13, 12, 14.5, GREEN_DARK)                      # our desktop client
    icons[124] = person(GREY, GREY_DARK).ring(8, 6.6, 2.2, 1.4, WHITE).rect(5, 6.6, 8, 9, GREY) \
        .line(8.6, 8.6, 8, 10, 1.4, WHITE).disc(8, 12, 0.9, WHITE)                                 # not on the list
    icons[125] = status(BROWN, lambda c: c.rect(3.5, 6, 12.5, 12, WHITE).rect(6, 4, 10, 6.5, WHITE)
                        .rect(7, 5, 9, 6.5, BROWN))                                                # at work: case
    icons[126] = Canvas().rect(3, 7, 13, 15, ORANGE).ring(8, 6.5, 3.3, 1.6, DARK).rect(3, 7, 13, 15, ORANGE) \
        .disc(8, 10.5, 1.3, DARK).rect(7.4, 10.5, 8.6, 13, DARK)                                   # awaits authorization
    icons[127] = Canvas().rect(4, 1, 12, 15, GREEN_DARK).rect(5.2, 2.5, 10.8, 10, GREEN) \
        .disc(8, 12.5, 1.1, WHITE)                                                                 # our handheld client
    icons[128] = Canvas().rect(5, 1, 11, 15, GREEN_DARK).rect(6, 3, 10, 8, GREEN) \
        .rect(6, 9.5, 7.2, 10.7, WHITE).rect(8.8, 9.5, 10, 10.7, WHITE) \
        .rect(6, 12, 7.2, 13.2, WHITE).rect(8.8, 12, 10, 13.2, WHITE)                              # our mobile client
    icons[129] = badge_square(GREY, GREY_DARK)                                                     # letters, offline
    icons[130] = badge_square(GREEN, GREEN_DARK)                                                   # letters, online
    icons[131] = Canvas().disc(8, 8, 7, RED).disc(8, 8, 5, WHITE).line(4.2, 11.8, 11.8, 4.2, 2, RED)  # ignored
    connecting = Canvas()
    for step in range(8):
        angle = step * math.pi / 4
        shade = 110 + step * 18
        connecting.disc(8 + 5.2 * math.cos(angle), 8 + 5.2 * math.sin(angle), 1.6, (shade, shade, 40))
    icons[132] = connecting                                                                        # connecting
    return icons


def program_icons():
    icons = {}
    # The program: a speech bubble.
    icons[130] = Canvas().polygon([(3, 11), (3, 15), (7, 11)], BLUE).rect(1, 2, 15, 11.5, BLUE) \
        .rect(2.3, 3.3, 13.7, 10.2, WHITE).rect(4, 5, 12, 6, BLUE).rect(4, 7.5, 10, 8.5, BLUE)
    icons[132] = Canvas().polygon([(4, 6), (12, 6), (8, 11)], DARK)   # group open
    icons[133] = Canvas().polygon([(6, 4), (11, 8), (6, 12)], DARK)   # group closed
    # Unread message: a closed envelope.
    icons[137] = Canvas().rect(1, 3, 15, 13, RED).rect(2.2, 4.2, 13.8, 11.8, WHITE) \
        .line(2.5, 4.5, 8, 9, 1.3, RED).line(8, 9, 13.5, 4.5, 1.3, RED)
    return icons


def switcher_arrows():
    """Bitmap 129: left and right arrows on white, 20x20."""
    c = Canvas(20, 20, background=(255, 255, 255, 255))
    c.polygon([(1, 10), (8, 4), (8, 16)], DARK).polygon([(19, 10), (12, 4), (12, 16)], DARK)
    return c


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--engine", required=True)
    parser.add_argument("--program", required=True)
    args = parser.parse_args()
    for folder, icons in ((args.engine, engine_icons()), (args.program, program_icons())):
        os.makedirs(folder, exist_ok=True)
        for number, canvas in icons.items():
            canvas.save(os.path.join(folder, f"icon{number}.png"))
    switcher_arrows().save(os.path.join(args.program, "bitmap129.png"))


if __name__ == "__main__":
    main()
