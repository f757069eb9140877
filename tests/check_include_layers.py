#!/usr/bin/python3
"""Checks that the include graph runs one way: core/ (the logic without a window) and platform/ never
include the window code above them, the generated resources or, for core/, a GUI module of the
framework; theme/ never includes app/ or panels/; panels/ never includes app/. It first plants each kind
of wrong include in a scratch tree and makes sure it is reported, then checks the tree at SOURCE_ROOT.
Usage: check_include_layers.py SOURCE_ROOT"""
import pathlib
import re
import sys
import tempfile

GUI_MODULES = ("juce_events", "juce_data_structures", "juce_graphics", "juce_gui_basics", "juce_gui_extra")
WINDOW_FOLDERS = ("app/", "panels/", "theme/")

# What the files of each folder may not include: a project path prefix, or a framework module.
FORBIDDEN = {
    "core": WINDOW_FOLDERS + ("BinaryData.h",) + tuple(m + "/" for m in GUI_MODULES),
    "platform": WINDOW_FOLDERS + ("core/", "BinaryData.h"),
    "theme": ("app/", "panels/"),
    "panels": ("app/",),
}

INCLUDE = re.compile(r'^\s*#\s*include\s*[<"]([^">]+)[">]', re.MULTILINE)


def violations(root):
    found = []
    for folder, forbidden in FORBIDDEN.items():
        for path in sorted((root / folder).rglob("*")):
            if path.suffix not in (".h", ".cpp"):
                continue
            for included in INCLUDE.findall(path.read_text(encoding="utf-8", errors="replace")):
                if included.startswith(forbidden):
                    found.append(f"{path.relative_to(root)} includes {included}")
    return found


# Each planted include must be reported; the last rows are allowed and must not be.
PLANTED = [
    ("core/Logic.cpp", '#include "app/MainComponent.h"', True),
    ("core/Logic.h", '#include "panels/panel_eula.h"', True),
    ("core/Logic.cpp", '#include "theme/Palette.h"', True),
    ("core/Logic.cpp", '#include "BinaryData.h"', True),
    ("core/Logic.h", "#include <juce_gui_basics/juce_gui_basics.h>", True),
    ("core/Logic.h", "#include <juce_graphics/juce_graphics.h>", True),
    ("platform/Disk.cpp", '#include "core/SettingsFile.h"', True),
    ("platform/Disk.h", '#include "app/MainComponent.h"', True),
    ("platform/Disk.cpp", '  #  include "theme/Palette.h"', True),
    ("theme/Face.cpp", '#include "panels/PanelShape.h"', True),
    ("panels/panel_x.cpp", '#include "app/MainComponent.h"', True),
    ("core/Logic.cpp", '#include "platform/OpenFolder.h"', False),
    ("core/Logic.h", "#include <juce_core/juce_core.h>", False),
    ("panels/panel_x.cpp", '#include "core/SettingsFile.h"', False),
    ("app/Main.cpp", '#include "panels/panel_eula.h"', False),
    ("platform/Window.cpp", "#include <juce_gui_basics/juce_gui_basics.h>", False),
]


def planted_cases_are_judged_right():
    ok = True
    for path, line, reported in PLANTED:
        with tempfile.TemporaryDirectory() as scratch:
            root = pathlib.Path(scratch)
            for folder in FORBIDDEN:
                (root / folder).mkdir()
            (root / path).parent.mkdir(exist_ok=True)
            (root / path).write_text(f'#pragma once\n\n{line}\n#include <vector>\n', encoding="utf-8")
            if bool(violations(root)) != reported:
                print(f"self-check: {path} with '{line}' was {'not ' if reported else ''}reported")
                ok = False
    return ok


def main():
    if not planted_cases_are_judged_right():
        return 1
    found = violations(pathlib.Path(sys.argv[1]))
    for violation in found:
        print(violation)
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
