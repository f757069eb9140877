#!/usr/bin/python3
"""Reads the built vel_installer.exe with pefile and checks what Windows and its shell see of it: a 64-bit
GUI program that imports system DLLs only and ships stripped, the elevation manifest with the common-controls dependency,
the version resource, and the two icon groups with their four images.
Usage: check_exe_resources.py VEL_INSTALLER_EXE"""
import struct
import sys
import xml.etree.ElementTree as ElementTree

import pefile

RT_ICON, RT_GROUP_ICON, RT_VERSION, RT_MANIFEST = 3, 14, 16, 24
PNG_SIGNATURE = b"\x89PNG\r\n\x1a\n"

# DLLs that every Windows installation has; the compiler's runtime (libstdc++, libgcc, winpthread) and
# the image and zip libraries must be linked in, not imported.
SYSTEM_DLLS = {
    "advapi32.dll", "comdlg32.dll", "dxgi.dll", "gdi32.dll", "imm32.dll", "kernel32.dll", "msvcrt.dll",
    "ole32.dll", "oleaut32.dll", "rpcrt4.dll", "shell32.dll", "shlwapi.dll", "user32.dll", "version.dll",
    "wininet.dll", "winmm.dll", "ws2_32.dll", "wsock32.dll", "comctl32.dll", "opengl32.dll",
    "ntdll.dll",
}

ASM_V1 = "{urn:schemas-microsoft-com:asm.v1}"
ASM_V3 = "{urn:schemas-microsoft-com:asm.v3}"

failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
    print("%-4s %s" % ("ok" if condition else "FAIL", what))


def resources_of_type(pe, type_id):
    """{name or id: [data bytes of each language]} of one resource type."""
    found = {}
    for type_entry in pe.DIRECTORY_ENTRY_RESOURCE.entries:
        if type_entry.id != type_id:
            continue
        for name_entry in type_entry.directory.entries:
            key = str(name_entry.name) if name_entry.name is not None else name_entry.id
            found[key] = [pe.get_data(language.data.struct.OffsetToData, language.data.struct.Size)
                          for language in name_entry.directory.entries]
    return found


def check_program(pe):
    check(pe.FILE_HEADER.Machine == pefile.MACHINE_TYPE["IMAGE_FILE_MACHINE_AMD64"], "x86-64 machine code")
    check(pe.OPTIONAL_HEADER.Magic == 0x20B, "PE32+ (64-bit) image")
    check(pe.OPTIONAL_HEADER.Subsystem == pefile.SUBSYSTEM_TYPE["IMAGE_SUBSYSTEM_WINDOWS_GUI"],
          "Windows GUI subsystem: no console window")
    imports = sorted(entry.dll.decode().lower() for entry in pe.DIRECTORY_ENTRY_IMPORT)
    others = [dll for dll in imports if dll not in SYSTEM_DLLS]
    check(imports and not others, "imports only system DLLs (%s)%s" % (
        ", ".join(imports), "; not system: " + ", ".join(others) if others else ""))


def check_stripped(pe):
    header = pe.FILE_HEADER
    check(header.PointerToSymbolTable == 0 and header.NumberOfSymbols == 0,
          "no symbol table (%d symbols)" % header.NumberOfSymbols)
    # Long section names such as .debug_info are "/offset" into the symbol table's strings.
    names = [section.Name.rstrip(b"\0").decode(errors="replace") for section in pe.sections]
    debug = [name for name in names if name.startswith(("/", ".debug", ".zdebug"))]
    check(not debug, "no debug sections (%s)" % ", ".join(names))


def check_manifest(pe):
    manifests = resources_of_type(pe, RT_MANIFEST)
    check(list(manifests) == [1] and len(manifests[1]) == 1, "one manifest, resource id 1 (%r)" % list(manifests))
    if 1 not in manifests:
        return
    root = ElementTree.fromstring(manifests[1][0])
    levels = root.findall(".//%srequestedExecutionLevel" % ASM_V3)
    check(len(levels) == 1 and levels[0].get("level") == "requireAdministrator"
          and levels[0].get("uiAccess") == "false", "execution level requireAdministrator, uiAccess false")
    controls = [identity for identity in root.findall(".//%sdependentAssembly/%sassemblyIdentity" % (ASM_V1, ASM_V1))
                if identity.get("name") == "Microsoft.Windows.Common-Controls"]
    check(len(controls) == 1 and controls[0].get("version") == "6.0.0.0"
          and controls[0].get("publicKeyToken") == "6595b64144ccf1df", "depends on common controls 6.0.0.0")


def check_version(pe):
    infos = getattr(pe, "VS_FIXEDFILEINFO", None)
    check(bool(infos), "has a version resource")
    if not infos:
        return
    fixed = infos[0]

    def four(ms, ls):
        return "%d.%d.%d.%d" % (ms >> 16, ms & 0xFFFF, ls >> 16, ls & 0xFFFF)

    check(four(fixed.FileVersionMS, fixed.FileVersionLS) == "1.3.0.0", "file version 1.3.0.0")
    check(four(fixed.ProductVersionMS, fixed.ProductVersionLS) == "1.3.0.0", "product version 1.3.0.0")

    tables, translations = {}, []
    for info in pe.FileInfo[0]:
        if info.Key == b"StringFileInfo":
            for table in info.StringTable:
                tables[table.LangID.decode().lower()] = {k.decode(): v.decode() for k, v in table.entries.items()}
        elif info.Key == b"VarFileInfo":
            for var in info.Var:
                translations.append(var.entry.get(b"Translation"))
    check(list(tables) == ["040904e4"], "one string table, US English with code page 1252 (%r)" % list(tables))
    check(translations == ["0x0409 0x04e4"], "translation US English, 1252 (%r)" % translations)
    strings = tables.get("040904e4", {})
    expected = {"FileDescription": "vel_installer", "ProductName": "vel_installer",
                "FileVersion": "1.3.0", "ProductVersion": "1.3.0", "CompanyName": "Velmora"}
    for key, value in expected.items():
        check(strings.get(key) == value, "%s is %r (%r)" % (key, value, strings.get(key)))
    check("Velmora" in strings.get("LegalCopyright", ""), "LegalCopyright names Velmora (%r)"
          % strings.get("LegalCopyright"))


def icon_image_size(data):
    """(width, height, bits per pixel, kind) of one RT_ICON image."""
    if data.startswith(PNG_SIGNATURE):
        width, height, depth, colour_type = struct.unpack(">IIBB", data[16:26])
        return width, height, depth * 4 if colour_type == 6 else None, "png"
    header_size, width, height, _, bits = struct.unpack("<IiiHH", data[:16])
    return (width, height // 2, bits, "bmp") if header_size == 40 else (None, None, None, "unknown")


def check_icons(pe):
    groups = resources_of_type(pe, RT_GROUP_ICON)
    check(sorted(groups) == ["IDI_ICON1", "IDI_ICON2"], "icon groups IDI_ICON1 and IDI_ICON2 (%r)" % sorted(groups))
    images = {key: datas[0] for key, datas in resources_of_type(pe, RT_ICON).items()}
    for name in ("IDI_ICON1", "IDI_ICON2"):
        if name not in groups:
            continue
        group = groups[name][0]
        _, kind, count = struct.unpack("<HHH", group[:6])
        found = []
        for i in range(count):
            width, height, _, _, planes, bits, size, image_id = struct.unpack("<BBBBHHIH", group[6 + 14 * i:20 + 14 * i])
            data = images.get(image_id, b"")
            actual = icon_image_size(data)
            expected_side = width or 256
            found.append((expected_side, actual[3]))
            check(len(data) == size and actual[:3] == (expected_side, expected_side, 32) and bits == 32,
                  "%s: %d px image is a 32-bit %s of %d bytes as its group says (%r)"
                  % (name, expected_side, actual[3], size, actual[:3]))
        check(kind == 1 and found == [(16, "bmp"), (32, "bmp"), (48, "bmp"), (256, "png")],
              "%s: 16, 32 and 48 pixel bitmaps and a 256 pixel PNG (%r)" % (name, found))


def main(path):
    pe = pefile.PE(path)
    check_program(pe)
    check_stripped(pe)
    check_manifest(pe)
    check_version(pe)
    check_icons(pe)
    print("%d checks failed" % len(failures))
    return 1 if failures else 0


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    sys.exit(main(sys.argv[1]))
