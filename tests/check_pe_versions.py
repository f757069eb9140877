#!/usr/bin/python3
"""Cross-checks the installer's PE version reader against pefile on the same files: every DLL in the
fixture folder, and truncated and corrupted copies of the versioned ones written to a temporary folder.
The file version that tools/pe_file_version prints must be the one pefile finds in VS_FIXEDFILEINFO
("" where pefile finds none or refuses the file), except in the few damaged cases listed in
EXPECTED_DISAGREEMENTS, where pefile is more lenient than the reader by design.
Usage: check_pe_versions.py PE_FILE_VERSION_TOOL FIXTURE_FOLDER"""
import os
import struct
import subprocess
import sys
import tempfile

import pefile

RT_VERSION = 16
FIXED_BLOCK_SIZE = 52  # VS_FIXEDFILEINFO

# Small fixtures with a version resource, of each shape, that the damaged copies are made from.
DAMAGE_SOURCES = ("version_2_3_0_0.dll", "version_2_3_0_0_x86.dll", "version_3_1_4_1_many_types.dll")


class Layout:
    """Where the parts of an intact fixture lie, so that each damaged copy hits the part it is meant to."""

    def __init__(self, data):
        pe = pefile.PE(data=data, fast_load=False)
        root = pe.DIRECTORY_ENTRY_RESOURCE
        version_type = next(entry for entry in root.entries if entry.id == RT_VERSION)
        language = version_type.directory.entries[0].directory.entries[0]
        self.pe_header = pe.DOS_HEADER.e_lfanew
        self.section_table = pe.sections[0].get_file_offset()
        self.resource_root = root.struct.get_file_offset()
        self.version_type_entry = version_type.struct.get_file_offset()
        self.language_directory = version_type.directory.entries[0].directory.struct.get_file_offset()
        self.language_entry = language.struct.get_file_offset()
        self.data_entry = language.data.struct.get_file_offset()
        self.version_block = pe.VS_VERSIONINFO[0].get_file_offset()
        self.version_block_end = self.version_block + language.data.struct.Size
        self.fixed_block = pe.VS_FIXEDFILEINFO[0].get_file_offset()
        self.fixed_block_end = self.fixed_block + FIXED_BLOCK_SIZE


def put32(data, offset, value):
    return data[:offset] + struct.pack("<I", value) + data[offset + 4:]


# Copies cut to a length inside or just around each part that the reader reads.
TRUNCATIONS = {
    "cut inside the PE headers": lambda layout: layout.pe_header + 40,
    "cut inside the section table": lambda layout: layout.section_table + 20,
    "cut inside the resource directory": lambda layout: layout.resource_root + 20,
    "cut inside the fixed block": lambda layout: layout.fixed_block + 20,
    "cut after the fixed block": lambda layout: layout.fixed_block_end + 4,
    "cut one byte short of the version block's end": lambda layout: layout.version_block_end - 1,
    "cut at the version block's end": lambda layout: layout.version_block_end,
    "cut after the version block": lambda layout: layout.version_block_end + 8,
}

# Whole-length copies with one field damaged.
CORRUPTIONS = {
    "bad fixed-block signature": lambda data, layout: put32(data, layout.fixed_block, 0xFEEF04BC),
    "e_lfanew past the end": lambda data, layout: put32(data, 0x3C, len(data) + 16),
    "data entry's address past the image": lambda data, layout: put32(data, layout.data_entry, 0xFFFFFFF0),
    "data entry's size past the end of the file":
        lambda data, layout: put32(data, layout.data_entry + 4, len(data)),
    "version type leads back to the root":
        lambda data, layout: put32(data, layout.version_type_entry + 4, 0x80000000),
    "language level leads to itself":
        lambda data, layout: put32(data, layout.language_entry + 4,
                                   0x80000000 | (layout.language_directory - layout.resource_root)),
}

# Damaged copies where pefile still reports the intact file's version and the reader, by design, gives "".
# Only exactly that outcome passes for these; any other disagreement fails the check.
EXPECTED_DISAGREEMENTS = {
    "cut after the fixed block":
        "pefile reads the part of the version data that the file holds; the reader wants all the data "
        "the resource entry announces, as a cut file is a half-written or damaged one",
    "cut one byte short of the version block's end":
        "pefile reads the part of the version data that the file holds; the reader wants all of it",
    "data entry's size past the end of the file":
        "pefile reads the part of the announced data that the file holds; the reader wants all of it",
    "bad fixed-block signature":
        "pefile does not check VS_FIXEDFILEINFO's signature; the reader takes a block without it for "
        "something other than a version",
}


def pefile_version(data):
    try:
        pe = pefile.PE(data=data, fast_load=False)
    except pefile.PEFormatError:
        return ""
    infos = getattr(pe, "VS_FIXEDFILEINFO", None)
    if not infos:
        return ""
    info = infos[0]
    return "%d.%d.%d.%d" % (info.FileVersionMS >> 16, info.FileVersionMS & 0xFFFF,
                            info.FileVersionLS >> 16, info.FileVersionLS & 0xFFFF)


def reader_versions(tool, paths):
    output = subprocess.run([tool] + paths, capture_output=True, text=True, check=True).stdout
    answers = {}
    for line in output.splitlines():
        path, _, version = line.partition("\t")
        answers[path] = version
    return answers


def read(path):
    with open(path, "rb") as file:
        return file.read()


def write_damaged_copies(fixture_folder, out_folder):
    """Writes every truncation and corruption of each damage source; returns {path: (source, case)}."""
    copies = {}
    for source in DAMAGE_SOURCES:
        intact = read(os.path.join(fixture_folder, source))
        layout = Layout(intact)
        damaged = {case: intact[:length(layout)] for case, length in TRUNCATIONS.items()}
        damaged.update({case: corrupt(intact, layout) for case, corrupt in CORRUPTIONS.items()})
        for index, (case, data) in enumerate(damaged.items()):
            if data == intact:
                raise ValueError("%s: %r leaves the file intact" % (source, case))
            path = os.path.join(out_folder, "%s.damaged_%02d.dll" % (os.path.splitext(source)[0], index))
            with open(path, "wb") as file:
                file.write(data)
            copies[path] = (source, case)
    return copies


def verdict(reader, pefile_answer, intact_version, case):
    """ok, known (a listed disagreement, exactly as listed) or MISMATCH."""
    if case in EXPECTED_DISAGREEMENTS:
        return "known" if reader == "" and pefile_answer == intact_version != "" else "MISMATCH"
    return "ok" if reader == pefile_answer else "MISMATCH"


def main(tool, folder):
    fixtures = sorted(os.path.join(folder, name) for name in os.listdir(folder) if name.endswith(".dll"))
    if not fixtures:
        print("no fixture DLLs in %s" % folder)
        return 1
    intact_versions = {os.path.basename(path): pefile_version(read(path)) for path in fixtures}
    if not any(intact_versions.values()):
        print("pefile found no version in any fixture")
        return 1

    with tempfile.TemporaryDirectory(prefix="vel_pe_damaged.") as damaged_folder:
        copies = write_damaged_copies(folder, damaged_folder)
        cases = {path: (os.path.basename(path), None) for path in fixtures}
        cases.update(copies)
        answers = reader_versions(tool, list(cases))

        mismatches = 0
        for path, (source, case) in cases.items():
            reader, pefile_answer = answers.get(path), pefile_version(read(path))
            result = verdict(reader, pefile_answer, intact_versions[source], case)
            mismatches += result == "MISMATCH"
            what = source if case is None else "%s, %s" % (source, case)
            print("%-8s %s: reader %r, pefile %r" % (result, what, reader, pefile_answer))
            if result == "known":
                print("         (%s)" % EXPECTED_DISAGREEMENTS[case])

    print("%d files, %d failed" % (len(cases), mismatches))
    return 1 if mismatches else 0


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    sys.exit(main(sys.argv[1], sys.argv[2]))
