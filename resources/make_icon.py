#!/usr/bin/env python3
"""Draws the application icon: two black capital letters, S and K, on a transparent
ground, 32 x 32. Writes mainicon.xpm (Linux, Qt) and mainicon.ico (24-bit colour with a
transparency mask, for the Windows resource script)."""
import struct

SIZE = 32
# Each letter on a 12 x 20 grid of cells; '#' is ink.
S = [
    " ########## ",
    "############",
    "###      ###",
    "###       ##",
    "###         ",
    "####        ",
    " #######    ",
    "  ########  ",
    "     ###### ",
    "        ####",
    "         ###",
    "##       ###",
    "###      ###",
    "############",
    " ########## ",
]
K = [
    "###     ####",
    "###    #### ",
    "###   ####  ",
    "###  ####   ",
    "### ####    ",
    "#######     ",
    "######      ",
    "#####       ",
    "######      ",
    "#######     ",
    "### ####    ",
    "###  ####   ",
    "###   ####  ",
    "###    #### ",
    "###     ####",
]


def pixels():
    grid = [[False] * SIZE for _ in range(SIZE)]
    top = (SIZE - len(S) * 2) // 2
    for letter, left in ((S, 2), (K, 18)):
        for r, row in enumerate(letter):
            for c, ch in enumerate(row):
                if ch == "#":
                    for dy in range(2):
                        y, x = top + r * 2 + dy, left + c
                        if x < SIZE:
                            grid[y][x] = True
    return grid


def write_xpm(grid, path):
    lines = ["/* XPM */", "static const char* const mainicon_xpm[] = {",
             f'"{SIZE} {SIZE} 2 1",', '"  c None",', '"# c #000000",']
    rows = ['"' + "".join("#" if p else " " for p in row) + '"' for row in grid]
    lines.append(",\n".join(rows))
    lines.append("};")
    open(path, "w").write("\n".join(lines) + "\n")


def write_ico(grid, path):
    row_xor = SIZE * 3
    row_and = ((SIZE + 31) // 32) * 4
    header = struct.pack("<IiiHHIIiiII", 40, SIZE, SIZE * 2, 1, 24, 0,
                         (row_xor + row_and) * SIZE, 0, 0, 0, 0)
    xor = b"".join(b"".join(b"\x00\x00\x00" if p else b"\xff\xff\xff" for p in row)
                   for row in reversed(grid))
    masks = []
    for row in reversed(grid):
        bits = 0
        for x, p in enumerate(row):
            if not p:
                bits |= 1 << (31 - x)
        masks.append(struct.pack(">I", bits))
    image = header + xor + b"".join(masks)
    directory = struct.pack("<HHH", 0, 1, 1) + struct.pack(
        "<BBBBHHII", SIZE, SIZE, 0, 0, 1, 24, len(image), 6 + 16)
    open(path, "wb").write(directory + image)


if __name__ == "__main__":
    g = pixels()
    write_xpm(g, "mainicon.xpm")
    write_ico(g, "mainicon.ico")
