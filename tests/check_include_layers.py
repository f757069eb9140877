#!/usr/bin/python3
"""Checks the folders against the layers and the targets. The include graph runs one way: core/ (the logic
without a window) and platform/ never include the window code above them, the embedded resources or a GUI
module of the framework; platform/window/ (the window's own system code) never includes the code above
it; resources/ never includes the window code; theme/ never includes app/ or panels/; panels/ never
includes app/. And each folder feeds one target: every source that the cmake files list belongs to the
target of its folder. It first plants each kind of fault in a scratch tree and makes sure it is reported,
then checks the tree at SOURCE_ROOT.
Usage: check_include_layers.py SOURCE_ROOT"""
import pathlib
import re
import sys
import tempfile

GUI_MODULES = tuple(
    m + "/" for m in ("juce_events", "juce_data_structures", "juce_graphics", "juce_gui_basics", "juce_gui_extra"))
WINDOW_FOLDERS = ("app/", "panels/", "theme/", "platform/window/")

# What the files of each folder may not include: a project path prefix, or a framework module. A file
# answers to the most specific folder that holds it.
FORBIDDEN = {
    "core": WINDOW_FOLDERS + ("resources/", "BinaryData.h") + GUI_MODULES,
    "platform": WINDOW_FOLDERS + ("core/", "resources/", "BinaryData.h") + GUI_MODULES,
    "platform/window": ("app/", "panels/", "theme/", "core/", "resources/", "BinaryData.h"),
    "resources": WINDOW_FOLDERS + GUI_MODULES,
    "theme": ("app/", "panels/"),
    "panels": ("app/",),
}

# The target that each folder's sources build into; the program's entry point is the program's own.
TARGETS = {
    "core": "vel_core",
    "platform": "vel_core",
    "platform/window": "vel_window",
    "resources": "vel_resources",
    "theme": "vel_window",
    "panels": "vel_window",
    "app": "vel_window",
    "app/Main.cpp": "vel_installer",
}

INCLUDE = re.compile(r'^\s*#\s*include\s*[<"]([^">]+)[">]', re.MULTILINE)
SOURCES_OF = re.compile(r"\b(?:add_library|add_executable|target_sources)\(\s*(\w+)([^)]*)\)")


def most_specific(table, relative):
    keys = [k for k in table if relative == k or relative.startswith(k + "/")]
    return max(keys, key=len) if keys else None


def include_violations(root):
    found = []
    for folder in FORBIDDEN:
        for path in sorted((root / folder).rglob("*")):
            relative = path.relative_to(root).as_posix()
            if path.suffix not in (".h", ".cpp") or most_specific(FORBIDDEN, relative) != folder:
                continue
            for included in INCLUDE.findall(path.read_text(encoding="utf-8", errors="replace")):
                if included.startswith(FORBIDDEN[folder]):
                    found.append(f"{relative} includes {included}")
    return found


def target_violations(root):
    found = []
    for cmake in sorted((root / "cmake").glob("*.cmake")):
        for target, body in SOURCES_OF.findall(cmake.read_text(encoding="utf-8")):
            for source in body.split():
                expected = TARGETS.get(most_specific(TARGETS, source))
                if expected is not None and expected != target:
                    found.append(f"{cmake.relative_to(root)}: {source} builds into {target}, its folder into {expected}")
    return found


def violations(root):
    return include_violations(root) + target_violations(root)


# Each planted file must be reported; the last rows are allowed and must not be.
PLANTED = [
    ("core/Logic.cpp", '#include "app/MainComponent.h"', True),
    ("core/Logic.h", '#include "panels/panel_eula.h"', True),
    ("core/Logic.cpp", '#include "theme/Palette.h"', True),
    ("core/Logic.cpp", '#include "BinaryData.h"', True),
    ("core/Logic.cpp", '#include "resources/EmbeddedFormat.h"', True),
    ("core/Logic.cpp", '#include "platform/window/FolderDialog.h"', True),
    ("core/Logic.h", "#include <juce_gui_basics/juce_gui_basics.h>", True),
    ("core/Logic.h", "#include <juce_graphics/juce_graphics.h>", True),
    ("platform/Disk.cpp", '#include "core/SettingsFile.h"', True),
    ("platform/Disk.h", '#include "app/MainComponent.h"', True),
    ("platform/Disk.cpp", '  #  include "theme/Palette.h"', True),
    ("platform/Disk.cpp", "#include <juce_gui_basics/juce_gui_basics.h>", True),
    ("platform/Disk.cpp", '#include "platform/window/SquareWindow.h"', True),
    ("platform/window/Window.cpp", '#include "app/MainComponent.h"', True),
    ("platform/window/Window.cpp", '#include "core/SettingsFile.h"', True),
    ("resources/Data.cpp", '#include "theme/Icons.h"', True),
    ("theme/Face.cpp", '#include "panels/PanelShape.h"', True),
    ("panels/panel_x.cpp", '#include "app/MainComponent.h"', True),
    ("cmake/Core.cmake", "add_library(vel_core STATIC\n    core/Logic.cpp\n    theme/Face.cpp)", True),
    ("cmake/Window.cmake", "add_library(vel_window STATIC app/MainComponent.cpp platform/Disk.cpp)", True),
    ("cmake/App.cmake", "target_sources(vel_installer PRIVATE app/MainComponent.cpp)", True),
    ("core/Logic.cpp", '#include "platform/OpenFolder.h"', False),
    ("core/Logic.h", "#include <juce_core/juce_core.h>", False),
    ("panels/panel_x.cpp", '#include "core/SettingsFile.h"', False),
    ("panels/panel_x.cpp", '#include "platform/window/FolderDialog.h"', False),
    ("app/Main.cpp", '#include "panels/panel_eula.h"', False),
    ("platform/window/Window.cpp", "#include <juce_gui_basics/juce_gui_basics.h>", False),
    ("platform/window/Window.cpp", '#include "platform/OpenFolder.h"', False),
    ("resources/Data.cpp", '#include "core/PluginFormat.h"', False),
    ("cmake/Window.cmake", "add_library(vel_window STATIC\n    platform/window/Window.cpp\n    app/MainComponent.cpp)", False),
    ("cmake/App.cmake", "target_sources(vel_installer PRIVATE app/Main.cpp)", False),
]


def planted_cases_are_judged_right():
    ok = True
    for path, line, reported in PLANTED:
        with tempfile.TemporaryDirectory() as scratch:
            root = pathlib.Path(scratch)
            for folder in list(FORBIDDEN) + ["cmake"]:
                (root / folder).mkdir(parents=True, exist_ok=True)
            (root / path).parent.mkdir(parents=True, exist_ok=True)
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
