#!/usr/bin/python3
"""Checks the plug-in archives the program carries: exactly the bundle entries, in order, with backslash
separators, folders stored and files deflated, and plug-in files that are x86-64 PE DLLs whose version
resource gives file version 2.3.0.0. Usage: check_payloads.py vst3.zip clap.zip aax.zip"""
import sys
import zipfile

import pefile

STORED, DEFLATED = zipfile.ZIP_STORED, zipfile.ZIP_DEFLATED

EXPECTED = {
    "vst3.zip": [
        ("Nimbral2.vst3\\Contents\\", STORED),
        ("Nimbral2.vst3\\desktop.ini", DEFLATED),
        ("Nimbral2.vst3\\Plugin.ico", DEFLATED),
        ("Nimbral2.vst3\\Contents\\Resources\\moduleinfo.json", DEFLATED),
        ("Nimbral2.vst3\\Contents\\x86_64-win\\Nimbral2.vst3", DEFLATED),
    ],
    "clap.zip": [
        ("Nimbral2.clap", DEFLATED),
    ],
    "aax.zip": [
        ("Nimbral2.aaxplugin\\Contents\\", STORED),
        ("Nimbral2.aaxplugin\\desktop.ini", DEFLATED),
        ("Nimbral2.aaxplugin\\Plugin.ico", DEFLATED),
        ("Nimbral2.aaxplugin\\Contents\\x64\\Nimbral2.aaxplugin", DEFLATED),
    ],
}


def file_version(image):
    pe = pefile.PE(data=image)
    if pe.FILE_HEADER.Machine != 0x8664 or not pe.is_dll():
        return None
    info = pe.VS_FIXEDFILEINFO[0]
    return "%d.%d.%d.%d" % (info.FileVersionMS >> 16, info.FileVersionMS & 0xFFFF,
                            info.FileVersionLS >> 16, info.FileVersionLS & 0xFFFF)


def check(path):
    name = path.replace("\\", "/").rsplit("/", 1)[-1]
    problems = []
    with zipfile.ZipFile(path) as archive:
        entries = [(info.filename, info.compress_type) for info in archive.infolist()]
        if entries != EXPECTED[name]:
            problems.append("entries %r, expected %r" % (entries, EXPECTED[name]))
        for info in archive.infolist():
            if info.filename.endswith("\\") and info.file_size != 0:
                problems.append("folder entry %s has content" % info.filename)
        plugin = archive.infolist()[-1]
        version = file_version(archive.read(plugin))
        if version != "2.3.0.0":
            problems.append("%s: file version %s, expected 2.3.0.0" % (plugin.filename, version))
    return ["%s: %s" % (name, p) for p in problems]


def main(paths):
    problems = [p for path in paths for p in check(path)]
    for p in problems:
        print("FAIL:", p)
    if len(paths) != 3:
        problems.append("three archives expected")
        print("FAIL: three archives expected")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
