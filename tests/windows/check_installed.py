#!/usr/bin/python3
"""Checks that an install put exactly the archives' entries below Common Files: every path that is new
since the snapshot is an entry of one of the archives (or a folder above one), every entry is there, and
every file holds the archive's bytes.
Usage: check_installed.py COMMON_FILES_FOLDER SNAPSHOT_BEFORE INSTALL_FOLDER=ARCHIVE...
INSTALL_FOLDER is relative to COMMON_FILES_FOLDER, with "/" (VST3, Avid/Audio/Plug-Ins)."""
import os
import sys
import zipfile


def expected_paths(pairs):
    """{relative path: bytes, or None for a folder} of every entry and every folder above one."""
    expected = {}
    for folder, archive in pairs:
        with zipfile.ZipFile(archive) as zip_file:
            for info in zip_file.infolist():
                name = info.filename.replace("\\", "/")
                path = "%s/%s" % (folder, name.rstrip("/"))
                expected[path] = None if name.endswith("/") else zip_file.read(info)
                parent = os.path.dirname(path)
                while parent:
                    expected.setdefault(parent, None)
                    parent = os.path.dirname(parent)
    return expected


def present_paths(root):
    found = set()
    for folder, folders, files in os.walk(root):
        for name in folders + files:
            found.add(os.path.relpath(os.path.join(folder, name), root))
    return found


def main(root, snapshot, pair_args):
    pairs = [arg.split("=", 1) for arg in pair_args]
    with open(snapshot) as file:
        before = {line.rstrip("\n") for line in file if line.strip()}
    expected = expected_paths(pairs)
    new = present_paths(root) - before
    failures = ["unexpected: %s" % path for path in sorted(new - set(expected))]
    failures += ["missing: %s" % path for path in sorted(set(expected) - new)]
    for path, data in expected.items():
        full = os.path.join(root, path)
        if data is None:
            if os.path.exists(full) and not os.path.isdir(full):
                failures.append("not a folder: %s" % path)
        elif os.path.isfile(full):
            with open(full, "rb") as file:
                if file.read() != data:
                    failures.append("differs from its archive entry: %s" % path)
    for failure in failures:
        print(failure)
    print("%d paths expected, %d new, %d problems" % (len(expected), len(new), len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    if len(sys.argv) < 4:
        sys.exit(__doc__)
    sys.exit(main(sys.argv[1], sys.argv[2], sys.argv[3:]))
