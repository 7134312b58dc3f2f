#!/usr/bin/env python3
"""Reads an 8-bit indexed PNG (as the game's screenshots are) and prints the
mean column of the pixels whose palette index lies in LOW..HIGH, and their
count: "MEAN COUNT". Usage: png_pieces.py FILE LOW HIGH"""
import struct
import sys
import zlib


def indices(path):
    data = open(path, "rb").read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        sys.exit("not a PNG: " + path)
    at, idat, width, height = 8, b"", 0, 0
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour = struct.unpack(">IIBB", body[:10])
            if depth != 8 or colour != 3:
                sys.exit("not an 8-bit indexed PNG")
        elif kind == b"IDAT":
            idat += body
        at += 12 + length
    raw = zlib.decompress(idat)
    rows, previous, stride = [], bytearray(width), width + 1
    for y in range(height):
        kind, line = raw[y * stride], bytearray(raw[y * stride + 1:(y + 1) * stride])
        for x in range(width):
            left = line[x - 1] if x else 0
            up = previous[x]
            corner = previous[x - 1] if x else 0
            if kind == 1:
                line[x] = (line[x] + left) & 255
            elif kind == 2:
                line[x] = (line[x] + up) & 255
            elif kind == 3:
                line[x] = (line[x] + (left + up) // 2) & 255
            elif kind == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                pred = left if pa <= pb and pa <= pc else up if pb <= pc else corner
                line[x] = (line[x] + pred) & 255
        rows.append(line)
        previous = line
    return width, rows


def main():
    path, low, high = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
    width, rows = indices(path)
    total = count = 0
    for line in rows:
        for x in range(width):
            if low <= line[x] <= high:
                total += x
                count += 1
    print("%d %d" % (total // count if count else -1, count))


main()
