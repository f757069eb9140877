#!/usr/bin/python3
"""Cross-checks the installer's PE version reader against pefile: for every DLL in the fixture folder,
the file version that tools/pe_file_version prints must be the one pefile finds in VS_FIXEDFILEINFO
(empty where pefile finds none). Usage: check_pe_versions.py PE_FILE_VERSION_TOOL FIXTURE_FOLDER"""
import os
import subprocess
import sys

import pefile


def pefile_version(path):
    try:
        pe = pefile.PE(path, fast_load=True)
        pe.parse_data_directories(
            directories=[pefile.DIRECTORY_ENTRY["IMAGE_DIRECTORY_ENTRY_RESOURCE"]])
    except pefile.PEFormatError:
        return ""
    infos = getattr(pe, "VS_FIXEDFILEINFO", None)
    if not infos or infos[0].Signature != 0xFEEF04BD:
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


def main(tool, folder):
    paths = sorted(os.path.join(folder, name) for name in os.listdir(folder) if name.endswith(".dll"))
    if not paths:
        print("no fixture DLLs in %s" % folder)
        return 1
    answers = reader_versions(tool, paths)
    mismatches = 0
    for path in paths:
        expected = pefile_version(path)
        actual = answers.get(path)
        verdict = "ok" if actual == expected else "MISMATCH"
        mismatches += actual != expected
        print("%-8s %s: reader %r, pefile %r" % (verdict, os.path.basename(path), actual, expected))
    if not any(pefile_version(path) for path in paths):
        print("pefile found no version in any fixture")
        return 1
    print("%d passed, %d failed" % (len(paths) - mismatches, mismatches))
    return 1 if mismatches else 0


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    sys.exit(main(sys.argv[1], sys.argv[2]))
