#!/usr/bin/env python3
"""Writes a copy of a TrueType font whose family is named TRV10.

The launcher's font check looks for the face name "TRV10"; the tests need a
real font file with that name. The glyphs come from any sfnt font given;
only the 'name' table is replaced.

    make_trv10_font.py SOURCE.ttf OUTPUT.ttf [FAMILY]
"""
import struct
import sys


def checksum(data):
    data += b"\0" * (-len(data) % 4)
    return sum(struct.unpack(">%dI" % (len(data) // 4), data)) & 0xFFFFFFFF


def name_table(family):
    records = [(1, family), (2, "Regular"), (3, family + " Regular"), (4, family), (6, family)]
    strings = b""
    entries = []
    for name_id, text in records:
        encoded = text.encode("utf-16-be")
        entries.append(struct.pack(">6H", 3, 1, 0x409, name_id, len(encoded), len(strings)))
        strings += encoded
    header = struct.pack(">3H", 0, len(records), 6 + 12 * len(records))
    return header + b"".join(entries) + strings


def main():
    source, output = sys.argv[1], sys.argv[2]
    family = sys.argv[3] if len(sys.argv) > 3 else "TRV10"
    font = open(source, "rb").read()
    version, count = struct.unpack(">IH", font[:6])
    tables = {}
    for i in range(count):
        tag, _, offset, length = struct.unpack(">4sIII", font[12 + 16 * i: 28 + 16 * i])
        tables[tag] = font[offset: offset + length]
    tables[b"name"] = name_table(family)
    if b"head" in tables:
        head = bytearray(tables[b"head"])
        head[8:12] = b"\0\0\0\0"
        tables[b"head"] = bytes(head)
    tags = sorted(tables)
    n = len(tags)
    power = 1
    while power * 2 <= n:
        power *= 2
    header = struct.pack(">IHHHH", version, n, power * 16, power.bit_length() - 1, n * 16 - power * 16)
    offset = 12 + 16 * n
    directory = b""
    body = b""
    for tag in tags:
        data = tables[tag]
        directory += struct.pack(">4sIII", tag, checksum(data), offset + len(body), len(data))
        body += data + b"\0" * (-len(data) % 4)
    result = bytearray(header + directory + body)
    if b"head" in tables:
        adjustment = (0xB1B0AFBA - checksum(bytes(result))) & 0xFFFFFFFF
        head_offset = 12 + 16 * n + sum(len(tables[t]) + (-len(tables[t]) % 4) for t in tags[: tags.index(b"head")])
        result[head_offset + 8: head_offset + 12] = struct.pack(">I", adjustment)
    open(output, "wb").write(bytes(result))


if __name__ == "__main__":
    main()
