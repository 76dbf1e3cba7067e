#!/usr/bin/env python3
"""Writes the GIF test corpus: one small file per case the decoder must
handle, into tests/ui/gifs/ and (as fuzzing seeds) fuzz/corpus/fuzz_gif/.

The pictures are tiny and their pixels are simple so the tests can state
what each must decode to (tests/ui/GifCorpusTest.cpp).
"""

import os
import random
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import gifwriter as g  # noqa: E402

RED, GREEN, BLUE, WHITE, BLACK, YELLOW = (255, 0, 0), (0, 255, 0), (0, 0, 255), (255, 255, 255), (0, 0, 0), (255, 255, 0)


def fill(w, h, index):
    return [[index] * w for _ in range(h)]


def cases():
    c = {}
    # GIF87a, one image, no extensions at all.
    c["still87a"] = g.header(4, 4, [RED, GREEN, BLUE, WHITE], b"87a") + g.image(
        [[0, 1, 2, 3]] * 4) + g.TRAILER
    # Two frames, delays 10 and 20, looping extension and a comment.
    pal = [RED, GREEN, BLUE, WHITE]
    c["anim_delays"] = (g.header(4, 4, pal) + g.looping() + g.comment("two frames")
                        + g.graphic_control(10) + g.image(fill(4, 4, 0))
                        + g.graphic_control(20) + g.image(fill(4, 4, 1)) + g.TRAILER)
    # Zero delays: the animation must still step at a sane pace.
    c["zero_delay"] = (g.header(2, 2, pal) + g.graphic_control(0) + g.image(fill(2, 2, 0))
                       + g.graphic_control(0) + g.image(fill(2, 2, 2)) + g.TRAILER)
    # Interlaced: row r has colour r % 4; stored in the four-pass order.
    c["interlaced"] = g.header(3, 10, pal) + g.image([[r % 4] * 3 for r in range(10)], interlaced=True) + g.TRAILER
    # Local table of 4 colours (N = 1) over a global table of others.
    c["local_table"] = (g.header(4, 1, [BLACK, BLACK]) + g.image(
        [[0, 1, 2, 3]], local_colours=[YELLOW, BLUE, GREEN, RED]) + g.TRAILER)
    # Disposal 2: the first frame's small image is cleared to the
    # background under the second frame.
    c["disposal2"] = (g.header(4, 4, pal, background=3)
                      + g.graphic_control(10) + g.image(fill(4, 4, 0))
                      + g.graphic_control(10, disposal=2) + g.image(fill(2, 2, 2), left=1, top=1)
                      + g.graphic_control(10) + g.image(fill(1, 1, 1), left=0, top=0) + g.TRAILER)
    # Disposal 3: the third frame starts from the first.
    c["disposal3"] = (g.header(4, 4, pal)
                      + g.graphic_control(10) + g.image(fill(4, 4, 0))
                      + g.graphic_control(10, disposal=3) + g.image(fill(2, 2, 2), left=1, top=1)
                      + g.graphic_control(10) + g.image(fill(1, 1, 1), left=3, top=3) + g.TRAILER)
    # Transparent index 1 whose colour (red) is also entry 0's.
    c["transparent_shared"] = (g.header(3, 1, [RED, RED, GREEN, BLUE]) + g.graphic_control(0, transparent=1)
                               + g.image([[0, 1, 2]]) + g.TRAILER)
    # A plain text extension before the image: skipped, never drawn.
    c["plain_text"] = g.header(2, 2, pal) + g.plain_text("hi") + g.image(fill(2, 2, 2)) + g.TRAILER
    # An image reaching past the logical screen: only its inside is painted.
    c["partly_outside"] = g.header(3, 3, pal, background=3) + g.image(fill(2, 2, 0), left=2, top=2) + g.TRAILER
    # An image entirely outside, and one of zero size.
    c["frame_outside"] = g.header(2, 2, pal, background=3) + g.image(fill(2, 2, 0), left=10, top=10) + g.TRAILER
    c["zero_size_frame"] = (g.header(2, 2, pal, background=3) + g.image([], width=0, height=0, min_size=2)
                            + g.image(fill(2, 2, 1)) + g.TRAILER)
    # The second frame breaks off: the first is kept.
    whole = (g.header(4, 4, pal) + g.graphic_control(10) + g.image(fill(4, 4, 0))
             + g.graphic_control(10) + g.image([[1, 2, 3, 0]] * 4) + g.TRAILER)
    c["truncated_second"] = whole[:len(whole) - 8]
    # The first frame breaks off: nothing to show.
    first = g.header(4, 4, pal) + g.image([[0, 1, 2, 3], [3, 2, 1, 0]] * 2)
    c["truncated_first"] = first[:len(first) - 5]
    # No trailer after a whole frame.
    c["no_trailer"] = g.header(2, 2, pal) + g.image(fill(2, 2, 1))
    # Sizes past the budget.
    c["oversized_screen"] = g.header(5000, 5000, pal) + g.image(fill(1, 1, 0)) + g.TRAILER
    c["oversized_image"] = (g.header(4, 4, pal) + g.image([], width=60000, height=60000, min_size=2,
                                                          data=g.sub_blocks(b"\x04\x05")) + g.TRAILER)
    # 100 x 100 of noise: the code table fills; one file clears it, the other
    # keeps going at 12 bits (a deferred clear).
    rnd = random.Random(11)
    grey = [(i, i, i) for i in range(256)]
    noise = [[rnd.randrange(256) for _ in range(100)] for _ in range(100)]
    c["lzw_full_clear"] = g.header(100, 100, grey) + g.image(noise, min_size=8) + g.TRAILER
    c["lzw_deferred_clear"] = g.header(100, 100, grey) + g.image(noise, min_size=8, clear_when_full=False) + g.TRAILER
    # A code past the next free one (clear 4, end 5, next 6; then 7).
    bad = bytes([0x04 | (0x00 << 3) | ((7 & 0x3) << 6), (7 >> 2) | (5 << 1)])
    c["code_past_table"] = g.header(2, 2, pal) + g.image([], width=2, height=2, min_size=2,
                                                         data=g.sub_blocks(bad)) + g.TRAILER
    # Every pixel given but no end code before the data's end.
    full_no_end = bytes([0x04 | (1 << 3) | (1 << 6), 6 << 1])  # clear, 1, 1, 6 ("1 1") at 3 bits
    c["no_end_code"] = g.header(2, 2, pal) + g.image([], width=2, height=2, min_size=2,
                                                     data=g.sub_blocks(full_no_end)) + g.TRAILER
    # Version that does not exist.
    c["bad_version"] = g.header(2, 2, pal, b"88a") + g.image(fill(2, 2, 0)) + g.TRAILER
    # Unknown extension label and a many-sub-block application extension.
    c["odd_extensions"] = (g.header(2, 2, pal) + b"\x21\x99" + g.sub_blocks(b"x" * 300)
                           + b"\x21\xFF\x0BXMP DataXMP" + g.sub_blocks(b"y" * 600)
                           + g.image(fill(2, 2, 1)) + g.TRAILER)
    return c


def main():
    root = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
    for folder in ("tests/ui/gifs", "fuzz/corpus/fuzz_gif"):
        os.makedirs(os.path.join(root, folder), exist_ok=True)
        for name, data in cases().items():
            with open(os.path.join(root, folder, name + ".gif"), "wb") as f:
                f.write(data)


if __name__ == "__main__":
    main()
