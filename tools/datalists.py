#!/usr/bin/env python3
"""Writes the engine's code lists (country, language, occupation ... codes
and their texts) into the program folder in the format the engine reads:
UTF-16 little-endian without a byte-order mark, one `code;text` line each,
lines ending in CR LF.

The sources are UTF-8 text files with the same `code;text` lines, one
folder per language (assets/Snacwire/<Language>/). Each line is checked:
a decimal code, one ';', a text without ';' (the reader drops every ';'),
at most 254 characters in all.

    datalists.py --source assets/Snacwire/English --out build/bin/Snacwire
"""
import argparse
import pathlib
import sys

NAMES = ["countries.txt", "occupations.txt", "languages.txt", "interests.txt",
         "groups.txt", "pastbg.txt", "Gender.txt", "MaritalStatus.txt"]
MAX_LINE = 254


def convert(source: pathlib.Path) -> bytes:
    lines = []
    seen = set()
    for number, line in enumerate(source.read_text(encoding="utf-8").splitlines(), 1):
        if not line.strip():
            continue
        code, separator, text = line.partition(";")
        where = f"{source}:{number}"
        if not separator or not code.isdigit() or not text:
            sys.exit(f"{where}: expected 'code;text'")
        if ";" in text:
            sys.exit(f"{where}: a text may not hold ';'")
        if len(line) > MAX_LINE:
            sys.exit(f"{where}: longer than {MAX_LINE} characters")
        if int(code) in seen:
            sys.exit(f"{where}: code {code} given twice")
        seen.add(int(code))
        lines.append(line)
    return "".join(line + "\r\n" for line in lines).encode("utf-16-le")


def main() -> None:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--source", required=True, type=pathlib.Path)
    parser.add_argument("--out", required=True, type=pathlib.Path)
    args = parser.parse_args()
    args.out.mkdir(parents=True, exist_ok=True)
    for name in NAMES:
        (args.out / name).write_bytes(convert(args.source / name))


if __name__ == "__main__":
    main()
