#!/usr/bin/env python3
"""Draws every picture the program ships and writes them as GIF files:

  assets/Smilies/Animated/aa.gif .. bi.gif   35 animated smilies (20 x 20)
  assets/Smilies/Static/aa_.gif .. bc_.gif   28 still smilies (20 x 20)
  assets/StatusPictures/00.gif .. 32.gif     33 X-status pictures (16 x 16)

Everything is drawn here with simple shapes (Pillow's ImageDraw, from
Debian's python3-pil) at four times the size and scaled down, so the
pictures stay readable at 16-20 pixels. The only outside material is the
DejaVu Sans font (fonts-dejavu-core) for a few letters. The output is
committed; run this again after changing a drawing:

    /usr/bin/python3 tools/gifgen/make_pictures.py
"""

import math
import os
import sys

from PIL import Image, ImageDraw, ImageFont

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import gifwriter as g  # noqa: E402

SCALE = 4
FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"

YELLOW = (255, 214, 40)
OUTLINE = (120, 80, 0)
DARK = (50, 30, 10)
RED = (220, 30, 30)
PINK = (255, 120, 150)
WHITE = (255, 255, 255)
BLUE = (60, 140, 255)
GREEN = (60, 170, 60)
BROWN = (140, 80, 30)
GREY = (140, 140, 140)
BLACK = (20, 20, 20)
PURPLE = (150, 60, 200)


class Canvas:
    """Coordinates are in output pixels (floats); drawing happens at SCALE."""

    def __init__(self, size):
        self.size = size
        self.img = Image.new("RGBA", (size * SCALE, size * SCALE), (0, 0, 0, 0))
        self.d = ImageDraw.Draw(self.img)

    def _box(self, box):
        return [v * SCALE for v in box]

    def _pts(self, pts):
        return [(x * SCALE, y * SCALE) for x, y in pts]

    def ellipse(self, box, fill=None, outline=None, width=1.0):
        self.d.ellipse(self._box(box), fill=fill, outline=outline, width=int(width * SCALE))

    def rect(self, box, fill=None, outline=None, width=1.0):
        self.d.rectangle(self._box(box), fill=fill, outline=outline, width=int(width * SCALE))

    def rrect(self, box, radius, fill=None, outline=None, width=1.0):
        self.d.rounded_rectangle(self._box(box), radius=radius * SCALE, fill=fill, outline=outline,
                                 width=int(width * SCALE))

    def line(self, pts, fill, width=1.0):
        self.d.line(self._pts(pts), fill=fill, width=int(width * SCALE), joint="curve")

    def poly(self, pts, fill=None, outline=None):
        self.d.polygon(self._pts(pts), fill=fill, outline=outline)

    def arc(self, box, start, end, fill, width=1.0):
        self.d.arc(self._box(box), start, end, fill=fill, width=int(width * SCALE))

    def chord(self, box, start, end, fill=None, outline=None, width=1.0):
        self.d.chord(self._box(box), start, end, fill=fill, outline=outline, width=int(width * SCALE))

    def pie(self, box, start, end, fill=None):
        self.d.pieslice(self._box(box), start, end, fill=fill)

    def text(self, xy, s, fill, size):
        font = ImageFont.truetype(FONT, int(size * SCALE))
        self.d.text((xy[0] * SCALE, xy[1] * SCALE), s, fill=fill, font=font, anchor="mm")

    def heart(self, cx, cy, r, fill=RED):
        self.ellipse((cx - r, cy - r * 0.8, cx, cy + r * 0.2), fill=fill)
        self.ellipse((cx, cy - r * 0.8, cx + r, cy + r * 0.2), fill=fill)
        self.poly([(cx - r * 0.95, cy - r * 0.1), (cx + r * 0.95, cy - r * 0.1), (cx, cy + r)], fill=fill)

    def frame(self):
        """The picture at its real size: RGB over white, and which pixels show."""
        small = self.img.resize((self.size, self.size), Image.LANCZOS)
        alpha = small.getchannel("A")
        over = Image.new("RGBA", small.size, WHITE + (255,))
        over.alpha_composite(small)
        return over.convert("RGB"), alpha.point(lambda a: 255 if a >= 110 else 0)


def write_gif(path, frames, delays):
    """frames: (rgb, mask) pairs of one size; one shared palette, index 255
    transparent, every frame whole with disposal 2."""
    w, h = frames[0][0].size
    strip = Image.new("RGB", (w * len(frames), h), WHITE)
    for i, (rgb, _) in enumerate(frames):
        strip.paste(rgb, (i * w, 0))
    q = strip.quantize(colors=255, method=Image.Quantize.MEDIANCUT, dither=Image.Dither.NONE)
    pal = q.getpalette()[:255 * 3]
    pal += [0] * (255 * 3 - len(pal))
    colours = [tuple(pal[i * 3:i * 3 + 3]) for i in range(255)] + [(255, 0, 255)]
    data = g.header(w, h, colours)
    if len(frames) > 1:
        data += g.looping()
    for i, (rgb, mask) in enumerate(frames):
        idx = q.crop((i * w, 0, i * w + w, h))
        rows = []
        for y in range(h):
            rows.append([idx.getpixel((x, y)) if mask.getpixel((x, y)) else 255 for x in range(w)])
        data += g.graphic_control(delays[i] if len(frames) > 1 else 0, disposal=2, transparent=255)
        data += g.image(rows, min_size=8)
    data += g.TRAILER
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


# ---------------------------------------------------------------- faces

def face(c, dy=0.0, colour=YELLOW, size=20):
    m = size / 20.0
    c.ellipse((1 * m, 1 * m + dy, 19 * m, 19 * m + dy), fill=colour, outline=OUTLINE, width=1)


def eyes(c, kind="open", dy=0.0, dx=0.0):
    ly, rx = 7.5 + dy, 0
    if kind == "open":
        c.ellipse((5.8 + dx, ly - 1.8, 8.2 + dx, ly + 1.8), fill=DARK)
        c.ellipse((11.8 + dx, ly - 1.8, 14.2 + dx, ly + 1.8), fill=DARK)
    elif kind == "closed":
        c.line([(5.3, ly + 0.3), (8.7, ly + 0.3)], DARK, 1.2)
        c.line([(11.3, ly + 0.3), (14.7, ly + 0.3)], DARK, 1.2)
    elif kind == "happy":
        c.arc((5.2, ly - 1, 8.8, ly + 2.5), 180, 360, DARK, 1.2)
        c.arc((11.2, ly - 1, 14.8, ly + 2.5), 180, 360, DARK, 1.2)
    elif kind == "wink":
        c.ellipse((5.8, ly - 1.8, 8.2, ly + 1.8), fill=DARK)
        c.arc((11.2, ly - 1, 14.8, ly + 2.5), 180, 360, DARK, 1.2)
    elif kind == "big":
        c.ellipse((4.8, ly - 2.8, 8.8, ly + 2.2), fill=WHITE, outline=DARK, width=0.8)
        c.ellipse((11.2, ly - 2.8, 15.2, ly + 2.2), fill=WHITE, outline=DARK, width=0.8)
        c.ellipse((6.0, ly - 1.2, 7.8, ly + 0.8), fill=DARK)
        c.ellipse((12.2, ly - 1.2, 14.0, ly + 0.8), fill=DARK)
    elif kind == "sad":
        c.ellipse((5.8, ly - 1.2, 8.2, ly + 1.8), fill=DARK)
        c.ellipse((11.8, ly - 1.2, 14.2, ly + 1.8), fill=DARK)
        c.line([(5, ly - 2.5), (8, ly - 3.5)], DARK, 0.8)
        c.line([(15, ly - 2.5), (12, ly - 3.5)], DARK, 0.8)
    elif kind == "angry":
        c.ellipse((5.8, ly - 1.2, 8.2, ly + 1.8), fill=DARK)
        c.ellipse((11.8, ly - 1.2, 14.2, ly + 1.8), fill=DARK)
        c.line([(4.5, ly - 3.5), (8.8, ly - 1.5)], DARK, 1.2)
        c.line([(15.5, ly - 3.5), (11.2, ly - 1.5)], DARK, 1.2)
    elif kind == "hearts":
        c.heart(7, ly, 2.6)
        c.heart(13, ly, 2.6)
    elif kind == "spiral":
        c.ellipse((4.8, ly - 2.2, 9.2, ly + 2.2), outline=DARK, width=0.8)
        c.ellipse((6.4, ly - 0.6, 7.6, ly + 0.6), fill=DARK)
        c.ellipse((11.8, ly - 1.2, 14.2, ly + 1.2), fill=DARK)
    elif kind == "spiral2":
        c.ellipse((5.8, ly - 1.2, 8.2, ly + 1.2), fill=DARK)
        c.ellipse((10.8, ly - 2.2, 15.2, ly + 2.2), outline=DARK, width=0.8)
        c.ellipse((12.4, ly - 0.6, 13.6, ly + 0.6), fill=DARK)
    elif kind == "look":
        c.ellipse((5.0, ly - 2, 9.0, ly + 2), fill=WHITE, outline=DARK, width=0.6)
        c.ellipse((11.0, ly - 2, 15.0, ly + 2), fill=WHITE, outline=DARK, width=0.6)
        c.ellipse((6.2 + dx, ly - 1, 7.8 + dx, ly + 1), fill=DARK)
        c.ellipse((12.2 + dx, ly - 1, 13.8 + dx, ly + 1), fill=DARK)


def mouth(c, kind="smile", dy=0.0, open_=1.0):
    y = 12.5 + dy
    if kind == "smile":
        c.arc((5.5, y - 4, 14.5, y + 2.5), 20, 160, DARK, 1.2)
    elif kind == "frown":
        c.arc((6, y + 0.5, 14, y + 5.5), 200, 340, DARK, 1.2)
    elif kind == "grin":
        c.chord((5, y - 3.5, 15, y + 3.5 * open_), 0, 180, fill=DARK)
        c.chord((6.5, y - 0.5, 13.5, y + 1.2), 0, 180, fill=WHITE)
    elif kind == "straight":
        c.line([(6.5, y + 1), (13.5, y + 1)], DARK, 1.2)
    elif kind == "slant":
        c.line([(6.5, y + 2), (13.5, y)], DARK, 1.2)
    elif kind == "o":
        r = 1.3 + 1.4 * open_
        c.ellipse((10 - r * 0.8, y + 1.5 - r, 10 + r * 0.8, y + 1.5 + r), fill=DARK)
    elif kind == "kiss":
        c.ellipse((8.3, y - 0.2, 11.7, y + 2.8), fill=RED)
        c.line([(8.8, y + 1.3), (11.2, y + 1.3)], (140, 0, 0), 0.6)
    elif kind == "tongue":
        c.arc((5.5, y - 4, 14.5, y + 2.5), 20, 160, DARK, 1.2)
        if open_ > 0:
            c.chord((8.5, y - 0.5, 12.5, y + 2.5 + 2.5 * open_), 0, 180, fill=PINK, outline=(180, 40, 70),
                    width=0.6)
    elif kind == "x":
        c.line([(6.5, y - 1), (13.5, y + 3)], DARK, 1.1)
        c.line([(6.5, y + 3), (13.5, y - 1)], DARK, 1.1)
        c.line([(6, y + 1), (14, y + 1)], DARK, 1.1)
    elif kind == "yell":
        c.ellipse((6.5, y - 1.5, 13.5, y + 2.5 + 2 * open_), fill=DARK)
        c.rect((7.5, y - 1, 12.5, y - 0.2), fill=WHITE)
    elif kind == "wavy":
        c.line([(6, y + 1.5), (8, y + 0.3), (10, y + 1.5), (12, y + 0.3), (14, y + 1.5)], DARK, 1.0)
    elif kind == "yawn":
        c.ellipse((7.5, y - 1.5 * open_, 12.5, y + 2 + 2 * open_), fill=DARK)


def frames_of(draw, count):
    out = []
    for i in range(count):
        c = Canvas(20)
        draw(c, i)
        out.append(c.frame())
    return out


def blink_face(eyes_kind, mouth_kind, extra=None, colour=YELLOW):
    def draw(c, i):
        face(c, colour=colour)
        eyes(c, "closed" if i == 2 else eyes_kind)
        mouth(c, mouth_kind)
        if extra:
            extra(c, i)
    return draw, 4, [80, 80, 15, 80]


# Each smiley: (draw(c, frame), frame count, delays in hundredths).
def smilies():
    s = {}

    def angel(c, i):
        dy = [0, -0.6, -1.0, -0.6][i]
        c.ellipse((4, 0.2 + dy, 16, 3.2 + dy), outline=(255, 230, 80) if i % 2 else (250, 200, 0), width=1.1)
        face(c, 1.0)
        eyes(c, "happy", 1.0)
        mouth(c, "smile", 1.0)
    s["aa"] = (angel, 4, [20, 20, 20, 20])
    s["ab"] = blink_face("open", "smile")
    s["ac"] = blink_face("sad", "frown")

    def wink(c, i):
        face(c)
        eyes(c, "wink" if i == 1 else "open")
        mouth(c, "smile")
    s["ad"] = (wink, 2, [90, 60])

    def tongue(c, i):
        face(c)
        eyes(c, "happy")
        mouth(c, "tongue", open_=[0, 0.5, 1.0, 0.5][i])
    s["ae"] = (tongue, 4, [40, 15, 40, 15])

    def cool(c, i):
        face(c)
        c.rrect((3.5, 5.5, 9.5, 9.8), 1.5, fill=BLACK)
        c.rrect((10.5, 5.5, 16.5, 9.8), 1.5, fill=BLACK)
        c.line([(9.5, 6.5), (10.5, 6.5)], BLACK, 1)
        c.line([(2, 6.2), (3.6, 6.5)], BLACK, 0.8)
        c.line([(18, 6.2), (16.4, 6.5)], BLACK, 0.8)
        gx = 4.5 + i * 4
        if i < 3:
            c.line([(gx, 8.8), (gx + 1.5, 6.3)], WHITE, 0.8)
        mouth(c, "smile")
    s["af"] = (cool, 4, [20, 20, 20, 120])

    def laugh(c, i):
        dy = [0, -1.2, 0, -1.2][i]
        face(c, dy)
        eyes(c, "happy", dy)
        mouth(c, "grin", dy, open_=1.0 if i % 2 else 0.7)
    s["ag"] = (laugh, 4, [12, 12, 12, 12])

    def embarrassed(c, i):
        face(c)
        eyes(c, "sad")
        mouth(c, "wavy")
        blush = (255, 120, 120) if i else (255, 170, 150)
        c.ellipse((2.5, 10, 6, 12.5), fill=blush)
        c.ellipse((14, 10, 17.5, 12.5), fill=blush)
    s["ah"] = (embarrassed, 2, [60, 60])

    def surprised(c, i):
        face(c)
        eyes(c, "big")
        mouth(c, "o", open_=[0.2, 0.6, 1.0, 0.6][i])
    s["ai"] = (surprised, 4, [20, 15, 60, 15])

    def kiss(c, i):
        face(c)
        eyes(c, "wink")
        mouth(c, "kiss")
        if i > 0:
            c.heart(14.5 + i * 0.8, 13 - i * 2.5, 1.4 + i * 0.4)
    s["aj"] = (kiss, 4, [60, 20, 20, 20])

    def crying(c, i):
        face(c)
        eyes(c, "closed")
        mouth(c, "frown")
        t = [0, 2.5, 5, 7.5][i]
        for x in (5.2, 13.8):
            c.ellipse((x, 8.5 + t, x + 1.8, 11 + t), fill=BLUE)
    s["ak"] = (crying, 4, [15, 15, 15, 15])

    def sealed(c, i):
        dx = [0, -0.8, 0, 0.8][i]
        face(c)
        eyes(c, "open", dx=dx)
        mouth(c, "x")
    s["al"] = (sealed, 4, [50, 10, 10, 10])

    def yelling(c, i):
        face(c, colour=(255, 120 + 60 * (i % 2), 40))
        eyes(c, "angry")
        mouth(c, "yell", open_=i % 2)
    s["am"] = (yelling, 2, [25, 25])
    s["an"] = blink_face("open", "straight")

    def undecided(c, i):
        face(c)
        eyes(c, "look", dx=[-0.8, 0, 0.8, 0][i])
        mouth(c, "slant")
    s["ao"] = (undecided, 4, [40, 20, 40, 20])

    def jokingly(c, i):
        dy = [0, -1, 0, -1][i]
        face(c, dy)
        eyes(c, "wink", dy)
        mouth(c, "tongue", dy, open_=1.0)
    s["ap"] = (jokingly, 4, [15, 15, 15, 15])

    def devil(c, i):
        dy = [0, -0.8][i % 2]
        red = (230, 60, 50)
        c.poly([(3, 6 + dy), (4, 0.5 + dy), (7.5, 3.5 + dy)], fill=red)
        c.poly([(17, 6 + dy), (16, 0.5 + dy), (12.5, 3.5 + dy)], fill=red)
        face(c, dy, colour=PURPLE)
        eyes(c, "angry", dy)
        mouth(c, "smile", dy)
    s["aq"] = (devil, 2, [30, 30])

    def music(c, i):
        dy = [0, 0.8][i % 2]
        face(c, dy)
        c.arc((1.5, -0.5 + dy, 18.5, 12 + dy), 180, 360, BLACK, 1.3)
        c.rrect((0.5, 7 + dy, 3.5, 12 + dy), 1, fill=BLACK)
        c.rrect((16.5, 7 + dy, 19.5, 12 + dy), 1, fill=BLACK)
        eyes(c, "closed", dy)
        mouth(c, "smile", dy)
        if i % 2:
            c.text((17.5, 2), "\u266a", BLUE, 5)
    s["ar"] = (music, 2, [35, 35])

    def kissed(c, i):
        face(c)
        eyes(c, "happy")
        mouth(c, "smile")
        if i > 0:
            c.ellipse((13, 9.5, 16.8, 12.5), fill=(230, 0, 60))
            c.line([(13.5, 11), (16.3, 11)], (150, 0, 30), 0.5)
    s["as"] = (kissed, 2, [60, 90])

    def foot(c, i):
        face(c, colour=(150, 220, 90) if i else YELLOW)
        eyes(c, "big")
        mouth(c, "o", open_=0.8)
        c.line([(10, 14.5), (10, 17.5)], DARK, 1)
    s["at"] = (foot, 2, [60, 60])

    def tired(c, i):
        face(c)
        eyes(c, "closed")
        mouth(c, "yawn", open_=[0.3, 1.0, 0.3][i])
        c.text((16.5, 3.5 - i * 0.8), "z", BLUE, 5 + i)
    s["au"] = (tired, 3, [40, 40, 40])

    def stop(c, i):
        dx = [0, -0.7, 0, 0.7][i]
        pts = []
        for k in range(8):
            a = math.pi / 8 + k * math.pi / 4
            pts.append((10 + dx + 8.8 * math.cos(a), 10 + 8.8 * math.sin(a)))
        c.poly(pts, fill=RED, outline=WHITE)
        c.text((10 + dx, 10.3), "STOP", WHITE, 4.6)
    s["av"] = (stop, 4, [40, 10, 10, 10])

    def kissing(c, i):
        face(c)
        eyes(c, "closed")
        mouth(c, "kiss")
        x = [15, 16, 17][i]
        c.heart(x, 12 - i * 3, 1.6)
    s["aw"] = (kissing, 3, [30, 30, 30])

    def rose(c, i):
        sway = [-1, 0, 1, 0][i]
        c.line([(10, 19), (10 + sway * 0.5, 12), (10 + sway, 8)], GREEN, 1.3)
        c.poly([(10, 15), (14, 12.5), (11, 16.5)], fill=GREEN)
        c.ellipse((6 + sway, 1.5, 14 + sway, 9.5), fill=(210, 20, 40))
        c.arc((7.5 + sway, 3, 12.5 + sway, 8), 200, 20, (120, 0, 20), 0.7)
    s["ax"] = (rose, 4, [30, 30, 30, 30])

    def thumb(c, i):
        dy = [0, -1.2][i % 2]
        skin = (250, 200, 120)
        c.rrect((4, 9 + dy, 15, 18 + dy), 2, fill=skin, outline=OUTLINE, width=0.8)
        c.rrect((6, 2 + dy, 10.5, 11 + dy), 2, fill=skin, outline=OUTLINE, width=0.8)
        for k in range(3):
            c.line([(8, 12 + k * 2 + dy), (14.5, 12 + k * 2 + dy)], OUTLINE, 0.6)
        c.rect((15, 9.5 + dy, 18, 17.5 + dy), fill=BLUE)
    s["ay"] = (thumb, 2, [30, 30])

    def drink(c, i):
        c.poly([(3, 3), (17, 3), (10, 11)], fill=(180, 230, 255), outline=GREY)
        c.poly([(5, 5), (15, 5), (10, 10.5)], fill=(255, 120, 60))
        c.line([(10, 11), (10, 17)], GREY, 1)
        c.line([(6, 17.5), (14, 17.5)], GREY, 1.2)
        c.ellipse((13.5, 0.5, 17.5, 4.5), fill=(120, 200, 60))
        by = [7, 5.5, 4][i]
        c.ellipse((8.5 + i, by, 9.8 + i, by + 1.3), fill=WHITE)
    s["az"] = (drink, 3, [25, 25, 25])

    def in_love(c, i):
        face(c)
        r = [2.6, 3.2][i % 2]
        c.heart(7, 7.5, r)
        c.heart(13, 7.5, r)
        mouth(c, "smile")
    s["ba"] = (in_love, 2, [30, 30])

    def bomb(c, i):
        c.ellipse((2, 5, 16, 19), fill=BLACK)
        c.ellipse((5, 8, 8, 11), fill=GREY)
        c.rect((11, 3.5, 14, 6.5), fill=BLACK)
        c.arc((12, -1, 19, 6), 180, 290, BROWN, 1)
        sx, sy = [(17.5, 1.5), (16.5, 0.8), (18, 2.5)][i]
        c.ellipse((sx - 1.8, sy - 1.8, sx + 1.8, sy + 1.8), fill=(255, 200, 0))
        c.ellipse((sx - 0.8, sy - 0.8, sx + 0.8, sy + 0.8), fill=(255, 60, 0))
    s["bb"] = (bomb, 3, [10, 10, 10])

    def help_(c, i):
        face(c, 2)
        eyes(c, "big", 2)
        mouth(c, "o", 2, open_=0.5)
        c.rrect((1, 0, 19, 6), 1, fill=WHITE if i % 2 else RED)
        c.text((10, 3.2), "HELP", RED if i % 2 else WHITE, 4.6)
    s["bc"] = (help_, 2, [40, 40])

    def rock(c, i):
        dy = [0, 1.5][i % 2]
        skin = (250, 200, 120)
        c.rrect((5, 9 + dy, 15, 17 + dy), 2, fill=skin, outline=OUTLINE, width=0.8)
        c.rrect((5, 1 + dy, 7.8, 11 + dy), 1.3, fill=skin, outline=OUTLINE, width=0.8)
        c.rrect((12.2, 1 + dy, 15, 11 + dy), 1.3, fill=skin, outline=OUTLINE, width=0.8)
        c.line([(8, 12 + dy), (12, 12 + dy)], OUTLINE, 0.6)
        c.text((18, 15 - dy * 2), "\u266b", PURPLE, 5)
    s["bd"] = (rock, 2, [20, 20])

    def crazy(c, i):
        face(c)
        eyes(c, "spiral" if i % 2 == 0 else "spiral2")
        mouth(c, "wavy")
    s["be"] = (crazy, 2, [25, 25])

    def ok(c, i):
        dy = [0, -1][i % 2]
        c.ellipse((1, 1 + dy, 19, 19 + dy), fill=GREEN)
        c.line([(5, 10 + dy), (8.5, 14 + dy), (15, 6 + dy)], WHITE, 2.2)
    s["bf"] = (ok, 2, [30, 30])

    def sup(c, i):
        face(c, 1, size=18)
        eyes(c, "open", 0.5)
        mouth(c, "smile", 0)
        angle = [-20, 10][i % 2]
        skin = (250, 200, 120)
        x0, y0 = 16.5, 9
        a = math.radians(angle - 90)
        tip = (x0 + 6 * math.cos(a), y0 + 6 * math.sin(a))
        c.line([(x0, y0), tip], skin, 3)
        c.ellipse((tip[0] - 2, tip[1] - 2, tip[0] + 2, tip[1] + 2), fill=skin, outline=OUTLINE, width=0.6)
    s["bg"] = (sup, 2, [25, 25])

    def sorry(c, i):
        dy = [0, 1.5, 2.5, 1.5][i]
        face(c, dy)
        eyes(c, "sad", dy + 1)
        mouth(c, "frown", dy)
        c.ellipse((15, 2 + dy, 17.5, 5.5 + dy), fill=(120, 190, 255))
    s["bh"] = (sorry, 4, [40, 20, 60, 20])

    def bravo(c, i):
        skin = (250, 200, 120)
        gap = [3.5, 0.6][i % 2]
        c.rrect((10 - gap - 6, 4, 10 - gap, 16), 2.5, fill=skin, outline=OUTLINE, width=0.8)
        c.rrect((10 + gap, 4, 10 + gap + 6, 16), 2.5, fill=skin, outline=OUTLINE, width=0.8)
        if i % 2:
            for a in (200, 250, 290, 340):
                r = math.radians(a)
                c.line([(10 + 7 * math.cos(r), 10 + 8 * math.sin(r)), (10 + 9.5 * math.cos(r),
                                                                      10 + 10 * math.sin(r))], (255, 170, 0), 0.8)
    s["bi"] = (bravo, 2, [15, 15])
    return s


# Animated rows in table order, and the still set's file for rows 1-28.
ANIMATED = ["aa", "ab", "ac", "ad", "ae", "af", "ag", "ah", "ai", "aj", "ak", "al", "am", "an", "ao", "ap",
            "aq", "ar", "as", "at", "au", "av", "aw", "ax", "ay", "az", "ba", "bb", "bc", "bd", "be", "bf",
            "bg", "bh", "bi"]
STILL = ["aa_", "ab_", "ac_", "ad_", "ae_", "af_", "ag_", "ah_", "ai_", "aj_", "ak_", "al_", "am_", "an_",
         "ao_", "ap_", "aq_", "ar_", "as_", "at_", "au_", "av_", "aw_", "ax_", "ay_", "ba_", "bb_", "bc_"]
# The frame a still picture takes from its animation (the telling one).
STILL_FRAME = {"aj": 2, "ak": 2, "as": 1, "au": 1, "aw": 1, "ax": 1, "bb": 0}


# ------------------------------------------------------- status pictures

def status_pictures():
    def p(draw):
        c = Canvas(16)
        draw(c)
        return [c.frame()]

    def face16(colour, eyes_kind, mouth_kind, extra=None):
        def draw(c):
            big = Canvas(20)
            face(big, colour=colour)
            eyes(big, eyes_kind)
            mouth(big, mouth_kind)
            if extra:
                extra(big)
            c.img = big.img.resize((16 * SCALE, 16 * SCALE), Image.LANCZOS)
        return draw

    pics = []
    # 0: no X-status
    pics.append(lambda c: (c.ellipse((2, 2, 14, 14), outline=GREY, width=1.2), c.line([(4, 12), (12, 4)], GREY, 1.2)))
    pics.append(face16((255, 110, 60), "angry", "frown"))                      # 1 angry
    def duck(c):                                                              # 2 bath: rubber duck
        c.ellipse((2, 7, 14, 15), fill=(255, 220, 0), outline=OUTLINE, width=0.6)
        c.ellipse((4, 1.5, 11, 8.5), fill=(255, 220, 0), outline=OUTLINE, width=0.6)
        c.poly([(10.5, 4.5), (14.5, 5.5), (10.5, 6.8)], fill=(255, 120, 0))
        c.ellipse((7.8, 3.6, 9.2, 5), fill=BLACK)
    pics.append(duck)
    pics.append(face16(YELLOW, "closed", "yawn", lambda b: b.text((16.5, 3.5), "z", BLUE, 6)))  # 3 tired
    def party(c):                                                             # 4 party hat
        c.poly([(3, 15), (13, 15), (8, 1)], fill=(230, 60, 160))
        c.line([(5, 10), (11, 10)], (255, 230, 0), 1.2)
        c.line([(6.3, 6), (9.7, 6)], (80, 200, 255), 1.2)
        c.ellipse((6.5, 0, 9.5, 3), fill=(255, 230, 0))
    pics.append(party)
    def beer(c):                                                              # 5 beer
        c.rect((2.5, 4, 11, 15), fill=(250, 180, 30), outline=BROWN, width=0.8)
        c.ellipse((1.5, 1, 12, 6), fill=WHITE, outline=GREY, width=0.5)
        c.arc((9, 6.5, 15, 12.5), 270, 90, BROWN, 1.3)
    pics.append(beer)
    def thinking(c):                                                          # 6 thought bubble
        c.ellipse((3, 1, 15, 10), fill=WHITE, outline=GREY, width=0.9)
        c.ellipse((3, 10.5, 6, 13.5), fill=WHITE, outline=GREY, width=0.7)
        c.ellipse((1, 13.5, 3, 15.5), fill=WHITE, outline=GREY, width=0.6)
        c.text((9, 5.7), "?", BLUE, 7)
    pics.append(thinking)
    def eating(c):                                                            # 7 fork and knife by a plate
        c.ellipse((3.5, 3.5, 12.5, 12.5), fill=WHITE, outline=GREY, width=0.8)
        c.line([(1.5, 1), (1.5, 15)], GREY, 1)
        c.line([(0.7, 1), (0.7, 5)], GREY, 0.6)
        c.line([(2.3, 1), (2.3, 5)], GREY, 0.6)
        c.line([(14.5, 1), (14.5, 15)], GREY, 1.1)
        c.ellipse((6, 6, 10, 10), fill=(230, 120, 40))
    pics.append(eating)
    def tv(c):                                                                # 8 TV
        c.rrect((1, 4, 15, 14), 1.5, fill=GREY, outline=BLACK, width=0.8)
        c.rect((2.5, 5.5, 12, 12.5), fill=(90, 170, 255))
        c.line([(5, 4), (3, 0.5)], BLACK, 0.8)
        c.line([(8, 4), (10.5, 0.5)], BLACK, 0.8)
    pics.append(tv)
    def friends(c):                                                           # 9 two people
        for x, col in ((4.5, BLUE), (11, GREEN)):
            c.ellipse((x - 2.5, 2, x + 2.5, 7), fill=(250, 200, 120))
            c.chord((x - 4, 8, x + 4, 18), 180, 360, fill=col)
    pics.append(friends)
    def coffee(c):                                                            # 10 coffee cup
        c.rrect((2, 6, 11.5, 14.5), 2, fill=WHITE, outline=BROWN, width=0.8)
        c.rect((3, 6.8, 10.5, 8.2), fill=BROWN)
        c.arc((9.5, 7.5, 15, 12.5), 270, 90, BROWN, 1.1)
        c.line([(5, 4.5), (5.8, 2.5), (5, 0.5)], GREY, 0.7)
        c.line([(8, 4.5), (8.8, 2.5), (8, 0.5)], GREY, 0.7)
    pics.append(coffee)
    pics.append(lambda c: c.text((8, 8.5), "\u266b", PURPLE, 14))             # 11 music
    def business(c):                                                          # 12 briefcase
        c.rrect((1, 5, 15, 14.5), 1.5, fill=BROWN, outline=DARK, width=0.7)
        c.rrect((5.5, 2, 10.5, 5.5), 1, outline=DARK, width=1)
        c.rect((7, 8.5, 9, 10.5), fill=(255, 210, 0))
    pics.append(business)
    def camera(c):                                                            # 13 camera
        c.rrect((1, 4.5, 15, 14), 1.5, fill=(60, 60, 60))
        c.rect((4.5, 2.5, 9, 5), fill=(60, 60, 60))
        c.ellipse((4.5, 6, 11.5, 13), fill=WHITE)
        c.ellipse((6, 7.5, 10, 11.5), fill=(40, 90, 200))
        c.ellipse((12, 5.5, 14, 7), fill=(255, 220, 0))
    pics.append(camera)
    pics.append(face16(YELLOW, "happy", "grin"))                              # 14 funny
    def phone(c):                                                             # 15 phone handset
        c.line([(4, 2.5), (2.5, 6), (3.5, 10), (7, 13.5), (10.5, 14.5), (13.5, 12.5)], BLACK, 3)
        c.rrect((2, 1, 6.5, 5), 1, fill=BLACK)
        c.rrect((11, 10, 15, 14.5), 1, fill=BLACK)
    pics.append(phone)
    def games(c):                                                             # 16 gamepad
        c.rrect((0.5, 4.5, 15.5, 12.5), 3.5, fill=(70, 70, 90))
        c.rect((3.3, 6.5, 4.7, 10.5), fill=WHITE)
        c.rect((2, 7.8, 6, 9.2), fill=WHITE)
        c.ellipse((10, 6.2, 11.8, 8), fill=RED)
        c.ellipse((12, 8.5, 13.8, 10.3), fill=GREEN)
    pics.append(games)
    def book(c):                                                              # 17 studying: book
        c.poly([(1, 3), (8, 4.5), (8, 15), (1, 13.5)], fill=(60, 110, 220), outline=DARK)
        c.poly([(15, 3), (8, 4.5), (8, 15), (15, 13.5)], fill=(90, 140, 240), outline=DARK)
        for k in range(3):
            c.line([(9.5, 7 + k * 2.2), (13.5, 6.2 + k * 2.2)], WHITE, 0.5)
    pics.append(book)
    def shopping(c):                                                          # 18 shopping bag
        c.poly([(2, 5), (14, 5), (15, 15), (1, 15)], fill=(240, 90, 60), outline=DARK)
        c.arc((5, 1, 11, 8), 180, 360, DARK, 1)
    pics.append(shopping)
    pics.append(face16((160, 220, 100), "closed", "wavy",                     # 19 sick
                       lambda b: (b.line([(12, 15), (18, 11)], WHITE, 1.6), b.line([(16.5, 12), (18, 11)], RED, 1.6))))
    def sleeping(c):                                                          # 20 moon and z
        c.ellipse((1, 2, 13, 14), fill=(255, 220, 60))
        c.ellipse((4.5, 0.5, 15, 11), fill=(0, 0, 0, 0))
        c.text((12.5, 12), "z", BLUE, 6)
    pics.append(sleeping)
    def surfing(c):                                                           # 21 wave
        c.chord((0, 5, 16, 21), 180, 360, fill=(40, 120, 230))
        c.arc((4, 2, 14, 12), 180, 330, (40, 120, 230), 2)
        c.ellipse((2, 13, 14, 16), fill=(250, 210, 120))
    pics.append(surfing)
    pics.append(lambda c: c.text((8, 8.5), "@", BLUE, 14))                    # 22 browsing
    def working(c):                                                           # 23 wrench
        c.line([(3, 13), (10, 6)], GREY, 2.6)
        c.ellipse((8, 1.5, 15, 8.5), fill=GREY)
        c.ellipse((10.5, 1, 14, 4.5), fill=(0, 0, 0, 0))
        c.ellipse((1.5, 11.5, 4.5, 14.5), fill=GREY)
    pics.append(working)
    def typing(c):                                                            # 24 keyboard
        c.rrect((0.5, 4, 15.5, 13), 1.2, fill=(200, 200, 210), outline=DARK, width=0.6)
        for row in range(3):
            for col in range(5):
                c.rect((2 + col * 2.5, 5.5 + row * 2.2, 3.5 + col * 2.5, 6.8 + row * 2.2), fill=DARK)
    pics.append(typing)
    def star(c):                                                              # 25
        pts = []
        for k in range(10):
            r = 7.5 if k % 2 == 0 else 3.2
            a = -math.pi / 2 + k * math.pi / 5
            pts.append((8 + r * math.cos(a), 8.5 + r * math.sin(a)))
        c.poly(pts, fill=(255, 200, 0), outline=OUTLINE)
    pics.append(star)
    def flower(c):                                                            # 26
        for k in range(5):
            a = k * 2 * math.pi / 5
            x, y = 8 + 4 * math.cos(a), 8 + 4 * math.sin(a)
            c.ellipse((x - 3, y - 3, x + 3, y + 3), fill=(255, 140, 200))
        c.ellipse((5.5, 5.5, 10.5, 10.5), fill=(255, 220, 0))
    pics.append(flower)
    def sun(c):                                                               # 27
        for k in range(8):
            a = k * math.pi / 4
            c.line([(8 + 5 * math.cos(a), 8 + 5 * math.sin(a)), (8 + 7.5 * math.cos(a), 8 + 7.5 * math.sin(a))],
                   (255, 170, 0), 1.2)
        c.ellipse((4, 4, 12, 12), fill=(255, 210, 0))
    pics.append(sun)
    pics.append(lambda c: c.poly([(9, 0.5), (3, 9), (7.5, 9), (6, 15.5), (13, 6), (8.5, 6), (11, 0.5)],
                                 fill=(255, 210, 0), outline=OUTLINE))        # 28 lightning
    def cloud(c):                                                             # 29
        c.ellipse((1, 6, 8, 13), fill=(180, 200, 230))
        c.ellipse((4, 2.5, 12, 10.5), fill=(180, 200, 230))
        c.ellipse((8, 6, 15, 13), fill=(180, 200, 230))
        c.rect((4, 9, 12, 13), fill=(180, 200, 230))
    pics.append(cloud)
    pics.append(lambda c: c.heart(8, 7.5, 6.5))                               # 30 heart
    def pencil(c):                                                            # 31
        c.poly([(2, 14), (3, 10), (12, 1), (15, 4), (6, 13)], fill=(255, 200, 40), outline=DARK)
        c.poly([(2, 14), (3, 10), (6, 13)], fill=(250, 220, 170))
    pics.append(pencil)
    def key(c):                                                               # 32
        c.ellipse((1, 1, 8, 8), outline=(200, 150, 0), width=2)
        c.line([(6.5, 6.5), (14.5, 14.5)], (200, 150, 0), 2)
        c.line([(11, 11), (13, 9)], (200, 150, 0), 1.5)
        c.line([(13, 13), (15, 11)], (200, 150, 0), 1.5)
    pics.append(key)
    return [p(draw) for draw in pics]


def main():
    root = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
    out = os.path.join(root, "assets")
    table = smilies()
    for name in ANIMATED:
        draw, count, delays = table[name]
        frames = frames_of(draw, count)
        write_gif(os.path.join(out, "Smilies", "Animated", name + ".gif"), frames, delays)
    for row, still in enumerate(STILL):
        name = ANIMATED[row]
        draw, count, _ = table[name]
        frame = frames_of(draw, count)[STILL_FRAME.get(name, 0)]
        write_gif(os.path.join(out, "Smilies", "Static", still + ".gif"), [frame], [0])
    for index, frames in enumerate(status_pictures()):
        write_gif(os.path.join(out, "StatusPictures", "%02d.gif" % index), frames, [0])


if __name__ == "__main__":
    main()
