#!/usr/bin/python3
"""Reads the section headers of the built Linux program and checks that it ships stripped: no symbol
table and no debug sections (the dynamic symbols that the loader needs stay).
Usage: check_elf_stripped.py PROGRAM"""
import struct
import sys

SHT_SYMTAB = 2


def sections(data):
    """[(name, type)] of a 64-bit little-endian ELF file."""
    if data[:4] != b"\x7fELF" or data[4] != 2 or data[5] != 1:
        raise ValueError("not a 64-bit little-endian ELF file")
    offset, = struct.unpack_from("<Q", data, 0x28)
    entry_size, count, names_index = struct.unpack_from("<HHH", data, 0x3A)
    headers = [struct.unpack_from("<IIQQQQ", data, offset + i * entry_size) for i in range(count)]
    names_offset = headers[names_index][4]

    def name_at(position):
        start = names_offset + position
        return data[start:data.index(b"\0", start)].decode()

    return [(name_at(header[0]), header[1]) for header in headers]


def main(path):
    with open(path, "rb") as program:
        found = sections(program.read())
    failures = []
    if not found:
        failures.append("no section headers at all")
    symbol_tables = [name for name, kind in found if kind == SHT_SYMTAB]
    if symbol_tables:
        failures.append("symbol table: " + ", ".join(symbol_tables))
    debug = [name for name, _ in found if name.startswith((".debug", ".zdebug"))]
    if debug:
        failures.append("debug sections: " + ", ".join(debug))
    for failure in failures:
        print("FAIL " + failure)
    if not failures:
        print("ok   %d sections, no symbol table, no debug sections" % len(found))
    return 1 if failures else 0


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    sys.exit(main(sys.argv[1]))
