#!/usr/bin/python3
"""Runs pe_version_judges.exe under Wine on every PE fixture and checks that the program's answer through
the system's version API (Wine's) is the project's own reader's answer for every fixture, and that the
fixtures with a version resource give the version their name says.
Usage: check_wine_versions.py PE_VERSION_JUDGES_EXE FIXTURE_FOLDER"""
import os
import re
import subprocess
import sys


def main(tool, folder):
    names = sorted(name for name in os.listdir(folder) if name.endswith(".dll"))
    if not names:
        print("no fixture DLLs in %s" % folder)
        return 1
    output = subprocess.run(["wine", tool] + names, cwd=folder, capture_output=True, text=True,
                            check=True).stdout
    answers = {}
    for line in output.replace("\r", "").splitlines():
        name, system, own = (line.split("\t") + ["", ""])[:3]
        answers[name] = (system, own)

    failures = 0
    for name in names:
        system, own = answers.get(name, (None, None))
        named = re.match(r"(?:version|file)_(\d+)_(\d+)_(\d+)_(\d+)", name)
        expected = ".".join(named.groups()) if named else ""
        ok = system == own == expected
        failures += not ok
        print("%-8s %s: system %r, own reader %r, expected %r" % ("ok" if ok else "MISMATCH", name, system, own,
                                                                  expected))
    print("%d fixtures, %d failed" % (len(names), failures))
    return 1 if failures else 0


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    sys.exit(main(sys.argv[1], sys.argv[2]))
