#!/usr/bin/env python3
"""Writes controls/WordCharacters.cpp: the ranges of the Basic Multilingual
Plane whose characters belong inside a word (Unicode letters, digits and
combining marks), from Python's own Unicode database. Line breaking keeps
these together, so Russian, Greek or Arabic words wrap at their ends like
Latin ones. Run again after a Unicode update:

    python3 tools/make_charclass.py
"""

import os
import unicodedata


def word_character(cp):
    return unicodedata.category(chr(cp))[0] in "LM" or unicodedata.category(chr(cp)) == "Nd"


def main():
    ranges = []
    start = None
    for cp in range(0x10000):
        inside = 0xD800 <= cp <= 0xDFFF or word_character(cp)
        # Surrogates count as word characters: a pair is never split.
        if inside and start is None:
            start = cp
        elif not inside and start is not None:
            ranges.append((start, cp - 1))
            start = None
    if start is not None:
        ranges.append((start, 0xFFFF))
    root = os.path.abspath(os.path.join(os.path.dirname(__file__), ".."))
    with open(os.path.join(root, "controls", "WordCharacters.cpp"), "w") as f:
        f.write("// Written by tools/make_charclass.py (Unicode %s); do not edit.\n" % unicodedata.unidata_version)
        f.write('#include "controls/WordCharacters.h"\n\n#include <algorithm>\n#include <iterator>\n\n')
        f.write("namespace {\n\nstruct Range {\n    char16_t first, last;\n};\n\n")
        f.write("constexpr Range kRanges[] = {\n")
        line = "   "
        for a, b in ranges:
            item = " {0x%04X, 0x%04X}," % (a, b)
            if len(line) + len(item) > 110:
                f.write(line + "\n")
                line = "   "
            line += item
        f.write(line + "\n};\n\n}  // namespace\n\n")
        f.write("bool IsWordCharacter(char16_t unit) {\n")
        f.write("    auto after = std::upper_bound(std::begin(kRanges), std::end(kRanges), unit,\n")
        f.write("                                  [](char16_t u, const Range& r) { return u < r.first; });\n")
        f.write("    return after != std::begin(kRanges) && unit <= std::prev(after)->last;\n}\n")


if __name__ == "__main__":
    main()
