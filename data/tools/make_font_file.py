#!/usr/bin/env python3
"""Writes the sample font file data/Fontstd.fif.

The generator reads its font file as single-byte Windows-1252 text with CR LF line endings, the
last line included, so the file is written here byte for byte rather than by an editor. Only the
VORTAN-FONT and DESCRIPTION lines carry data; the other lines are comments and layout.

    python3 data/tools/make_font_file.py data/Fontstd.fif
"""
import sys

FONTS = [
    (1, "Simplex Roman", "single-stroke letters, the standard drawing font"),
    (2, "Duplex Roman", "double-stroke letters"),
    (3, "Complex Roman", "serif letters"),
    (4, "Simplex Italic", "single-stroke sloping letters"),
    (5, "Block Capitals", "filled upper-case letters"),
    (6, "Symbol Set", "symbols: \u00b0 \u00b1 \u00d8 \u00b2 \u00b3"),
]


def lines():
    yield "! Font table of the drawing generator: each font number with its description."
    yield "! Character sizes are given in the style, not here."
    for number, description, note in FONTS:
        yield ""
        yield f"! {note}"
        yield f"VORTAN-FONT {number}"
        yield f"DESCRIPTION {description}"


def main():
    if len(sys.argv) != 2:
        raise SystemExit("usage: make_font_file.py OUTPUT.fif")
    with open(sys.argv[1], "wb") as out:
        out.write("".join(line + "\r\n" for line in lines()).encode("cp1252"))


if __name__ == "__main__":
    main()
