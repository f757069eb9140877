#!/usr/bin/python3
# make_pe_fixtures.py - builds the PE files that the version reader's tests
# read: resource-only DLLs with known file and product versions, one with many
# resource types, a 32-bit one, one of a real plug-in's size, one with as many
# sections as the Windows loader takes, and DLLs without a version resource or
# without any resources.
#
# Linked with llvm-rc and lld-link (Debian's llvm and lld) exactly as
# make_payloads.py links the stand-in plug-ins; /Brepro keeps the output
# reproducible. Each DLL is linked in a work folder and moved into --out, and a
# stamp file written last tells the build that the set is complete.
#
# Usage: make_pe_fixtures.py --out DIR
# Standard library only; run with /usr/bin/python3.

import argparse
import os
import struct
import sys
import tempfile

sys.dont_write_bytecode = True  # no __pycache__ beside the sources: the build writes only its own tree
from make_payloads import BuildError, find_tool, run_tool, tool_path  # noqa: E402

STAMP_NAME = "fixtures.stamp"
LARGE_DATA_BYTES = 15_695_000  # about a real plug-in's size
MOST_SECTIONS = 96  # the Windows loader refuses an image with more

VERSION_RESOURCE = """\
1 VERSIONINFO
FILEVERSION {file_commas}
PRODUCTVERSION {product_commas}
FILEFLAGSMASK 0x3F
FILEFLAGS 0x0
FILEOS 0x40004
FILETYPE 0x2
FILESUBTYPE 0x0
BEGIN
    BLOCK "StringFileInfo"
    BEGIN
        BLOCK "{language:04x}04b0"
        BEGIN
            VALUE "CompanyName", "Velmora"
            VALUE "FileVersion", "{file_dots}"
            VALUE "ProductVersion", "{product_dots}"
        END
    END
    BLOCK "VarFileInfo"
    BEGIN
        VALUE "Translation", 0x{language:x}, 1200
    END
END
"""

OTHER_RESOURCES = """\
STRINGTABLE
BEGIN
    1 "Nimbral2"
    2 "Velmora"
END
300 RCDATA {{ "settings" }}
PRESETS PRESETDATA {{ "named resource type" }}
1 24 {{ "<assembly xmlns='urn:schemas-microsoft-com:asm.v1' manifestVersion='1.0'/>" }}
"""

LARGE_DATA = """\
200 RCDATA "large_data.bin"
"""

def fixtures():
    """File name: (machine, resource script or None for a DLL without resources, sections the DLL
    must have or None for whatever the linker gives)."""
    def version(file, product=None, language=0x409):
        product = product or file
        return VERSION_RESOURCE.format(
            file_commas=",".join(map(str, file)), file_dots=".".join(map(str, file)),
            product_commas=",".join(map(str, product)), product_dots=".".join(map(str, product)),
            language=language)

    german = "LANGUAGE 0x07, 0x01\n"
    return {
        "version_2_3_0_0.dll": ("x64", version((2, 3, 0, 0)), None),
        "file_2_2_0_0_product_2_3_0_0.dll": ("x64", version((2, 2, 0, 0), (2, 3, 0, 0)), None),
        "version_2_10_0_0.dll": ("x64", version((2, 10, 0, 0)), None),
        "version_0_0_0_0.dll": ("x64", version((0, 0, 0, 0)), None),
        "version_65535_0_1_2.dll": ("x64", version((65535, 0, 1, 2), (1, 2, 0, 65535)), None),
        "version_2_3_0_0_x86.dll": ("x86", version((2, 3, 0, 0)), None),
        "version_3_1_4_1_many_types.dll":
            ("x64", german + OTHER_RESOURCES.format() + version((3, 1, 4, 1), (9, 9, 9, 9), 0x407), None),
        "version_2_3_0_0_large.dll": ("x64", version((2, 3, 0, 0)) + LARGE_DATA, None),
        "version_2_3_0_0_most_sections.dll": ("x64", version((2, 3, 0, 0)), MOST_SECTIONS),
        "no_version.dll": ("x64", OTHER_RESOURCES.format(), None),
        "no_resources.dll": ("x64", None, None),
    }


def write_large_data(work_dir):
    # Deterministic and not all zeros, so nothing can pass by reading blank bytes.
    pattern = bytes((i * 37 + 11) % 251 for i in range(4096))
    data = (pattern * (LARGE_DATA_BYTES // len(pattern) + 1))[:LARGE_DATA_BYTES]
    with open(os.path.join(work_dir, "large_data.bin"), "wb") as data_file:
        data_file.write(data)


def assemble(stem, source_text, work_dir, tools):
    source = os.path.join(work_dir, stem + ".s")
    with open(source, "w") as source_file:
        source_file.write(source_text)
    obj = os.path.join(work_dir, stem + ".obj")
    run_tool([tools["llvm-mc"], "-filetype=obj", "-triple=x86_64-pc-windows-msvc", source, "-o", obj],
             cwd=work_dir)
    return obj


def section_count(dll_path):
    with open(dll_path, "rb") as dll:
        data = dll.read(4096)
    pe_header = struct.unpack_from("<I", data, 0x3C)[0]
    return struct.unpack_from("<H", data, pe_header + 6)[0]


def link(name, machine, script, sections, work_dir, tools):
    stem = os.path.splitext(name)[0]
    if script is None:
        # No resources at all: a DLL with one byte of data and nothing else.
        inputs = [assemble(stem, ".data\n.byte 0\n", work_dir, tools)]
    else:
        rc_path = os.path.join(work_dir, stem + ".rc")
        with open(rc_path, "w") as rc_file:
            rc_file.write(script)
        inputs = [os.path.join(work_dir, stem + ".res")]
        run_tool([tools["llvm-rc"], "/no-preprocess", "/I", ".", "/FO", tool_path(inputs[0], work_dir),
                  tool_path(rc_path, work_dir)], cwd=work_dir)
    if sections is not None:
        # The linker's own two (.rdata, which holds the /brepro debug directory, and .rsrc) and as many
        # sections of one data byte each as make up the count.
        extra = "".join(f'.section .s{index:03d},"dr"\n.byte {index % 256}\n' for index in range(sections - 2))
        inputs.append(assemble(stem + "_sections", extra, work_dir, tools))
    dll_path = os.path.join(work_dir, name)
    run_tool([tools["lld-link"], "/dll", "/noentry", f"/machine:{machine}", "/nodefaultlib", "/brepro",
              f"/implib:{tool_path(os.path.join(work_dir, stem + '.lib'), work_dir)}",
              f"/out:{tool_path(dll_path, work_dir)}"] + [tool_path(path, work_dir) for path in inputs],
             cwd=work_dir)
    if sections is not None and section_count(dll_path) != sections:
        raise BuildError(f"{name} has {section_count(dll_path)} sections, not {sections}")
    return dll_path


def build(out_dir):
    os.makedirs(out_dir, exist_ok=True)
    stamp = os.path.join(out_dir, STAMP_NAME)
    if os.path.exists(stamp):
        os.unlink(stamp)
    tools = {
        "llvm-rc": find_tool("llvm-rc", "LLVM_RC"),
        "lld-link": find_tool("lld-link", "LLD_LINK"),
        "llvm-mc": find_tool("llvm-mc", "LLVM_MC"),
    }
    with tempfile.TemporaryDirectory(prefix=".work.", dir=out_dir) as work_dir:
        write_large_data(work_dir)
        for name, (machine, script, sections) in fixtures().items():
            os.replace(link(name, machine, script, sections, work_dir, tools), os.path.join(out_dir, name))
    with open(stamp, "w") as stamp_file:
        stamp_file.write("\n".join(sorted(fixtures())) + "\n")


def main(argv=None):
    parser = argparse.ArgumentParser(description="Build the PE files the version reader's tests read.")
    parser.add_argument("--out", required=True, metavar="DIR", help="folder that receives the DLLs")
    args = parser.parse_args(argv)
    try:
        build(os.path.abspath(args.out))
    except (BuildError, OSError) as error:
        print(f"make_pe_fixtures: error: {error}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
