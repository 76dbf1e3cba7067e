"""A small GIF writer: exact control over every block, so that the test
corpus can hold the odd files (interlaced, truncated, deferred clear codes)
that ordinary picture libraries never write.

Colours are (r, g, b) tuples; pictures are lists of rows of palette indexes.
"""

import struct


def lzw_encode(indexes, min_size, clear_when_full=True):
    """Variable-length-code LZW as GIF uses it; returns the packed bytes.

    With clear_when_full=False the encoder keeps going at 12 bits once the
    table is full (a 'deferred clear'), as some encoders do.
    """
    clear = 1 << min_size
    end = clear + 1
    out = []  # (code, width)

    def reset():
        return {bytes([i]): i for i in range(clear)}, clear + 2, min_size + 1

    table, next_code, width = reset()
    out.append((clear, width))
    prefix = b""
    for index in indexes:
        candidate = prefix + bytes([index])
        if candidate in table:
            prefix = candidate
            continue
        out.append((table[prefix], width))
        if next_code < 4096:
            table[candidate] = next_code
            next_code += 1
            if next_code > (1 << width) and width < 12:
                width += 1
        elif clear_when_full:
            out.append((clear, width))
            table, next_code, width = reset()
        prefix = bytes([index])
    if prefix:
        out.append((table[prefix], width))
        # The decoder adds an entry for this last code too and may widen.
        if next_code >= (1 << width) and width < 12:
            width += 1
    out.append((end, width))

    data = bytearray()
    bits = 0
    count = 0
    for code, w in out:
        bits |= code << count
        count += w
        while count >= 8:
            data.append(bits & 0xFF)
            bits >>= 8
            count -= 8
    if count:
        data.append(bits & 0xFF)
    return bytes(data)


def sub_blocks(data, size=255):
    out = bytearray()
    for i in range(0, len(data), size):
        chunk = data[i:i + size]
        out.append(len(chunk))
        out += chunk
    out.append(0)
    return bytes(out)


def table_bits(count):
    n = 0
    while (2 << n) < count:
        n += 1
    return n


def colour_table(colours):
    n = table_bits(len(colours))
    padded = list(colours) + [(0, 0, 0)] * ((2 << n) - len(colours))
    return n, b"".join(bytes(c) for c in padded)


def header(width, height, global_colours=None, version=b"89a", background=0):
    out = bytearray(b"GIF" + version)
    packed = 0
    table = b""
    if global_colours:
        n, table = colour_table(global_colours)
        packed = 0x80 | (n << 4) | n
    out += struct.pack("<HHBBB", width, height, packed, background, 0)
    return bytes(out) + table


def graphic_control(delay=0, disposal=0, transparent=None):
    packed = (disposal & 7) << 2
    if transparent is not None:
        packed |= 1
    return bytes([0x21, 0xF9, 4, packed]) + struct.pack("<H", delay) + bytes([transparent or 0, 0])


def looping(count=0):
    return b"\x21\xFF\x0BNETSCAPE2.0\x03\x01" + struct.pack("<H", count) + b"\x00"


def comment(text):
    return b"\x21\xFE" + sub_blocks(text.encode("ascii"))


def plain_text(text):
    block = struct.pack("<HHHHBBBB", 0, 0, 8, 8, 8, 8, 1, 0)
    return b"\x21\x01\x0C" + block + sub_blocks(text.encode("ascii"))


def interlace_order(height):
    rows = []
    for start, step in ((0, 8), (4, 8), (2, 4), (1, 2)):
        rows += list(range(start, height, step))
    return rows


def image(rows, left=0, top=0, local_colours=None, interlaced=False, min_size=None,
          clear_when_full=True, width=None, height=None, data=None):
    height = len(rows) if height is None else height
    width = (len(rows[0]) if rows else 0) if width is None else width
    packed = 0
    table = b""
    if local_colours:
        n, table = colour_table(local_colours)
        packed |= 0x80 | n
    if interlaced:
        packed |= 0x40
    order = interlace_order(len(rows)) if interlaced else range(len(rows))
    indexes = [i for r in order for i in rows[r]]
    if min_size is None:
        top_index = max(indexes) if indexes else 1
        min_size = max(2, top_index.bit_length())
    if data is None:
        data = sub_blocks(lzw_encode(indexes, min_size, clear_when_full))
    out = bytes([0x2C]) + struct.pack("<HHHHB", left, top, width, height, packed) + table
    return out + bytes([min_size]) + data


TRAILER = b"\x3B"
