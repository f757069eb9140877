#!/usr/bin/python3
# make_payloads.py - builds the three plug-in archives the installer embeds:
# vst3.zip, clap.zip and aax.zip.
#
# The real Nimbral2 builds are not part of this repository, so these are
# stand-ins that match them where the installer cares: real x86-64 PE DLLs
# carrying a Windows version resource of 2.3.0.0, the exact bundle layouts,
# backslash-separated zip entry names as produced by Windows zip tools, and
# (with --realistic) about the real sizes, so progress reporting and disk
# space checks see realistic numbers.
#
# The DLLs are linked from a resource-only image (tools/payload/nimbral2.rc)
# with llvm-rc and lld-link from Debian's llvm and lld packages. Output is
# byte-for-byte reproducible: fixed zip timestamps, a fixed random seed and
# lld-link /Brepro. Each archive is written to a temporary file and renamed,
# so an interrupted build never leaves a partial archive behind.
#
# Usage: make_payloads.py --out DIR [--realistic] [--work DIR]
# Standard library only; run with /usr/bin/python3.

import argparse
import glob
import json
import os
import random
import shutil
import struct
import subprocess
import sys
import tempfile
import zipfile

SCRIPT_DIR = os.path.dirname(os.path.abspath(__file__))
RC_SOURCE = os.path.join(SCRIPT_DIR, "payload", "nimbral2.rc")
DATA_FILE_NAME = "nimbral2_data.bin"  # named by nimbral2.rc

ZIP_DATE_TIME = (2026, 3, 2, 12, 0, 0)
RANDOM_SEED = 0x4E494D42  # "NIMB"
FILE_VERSION = (2, 3, 0, 0)

# Bulk data sizes. The realistic mix (see make_bulk_data) deflates to ~58%,
# matching the shipped plug-ins: ~15.7 MB unpacked, ~9.1 MB packed.
SMALL_DATA_BYTES = 48 * 1024
REALISTIC_DATA_BYTES = 15_695_000
REALISTIC_DLL_RANGE = (15_500_000, 15_900_000)
REALISTIC_ZIP_RANGE = (9_000_000, 9_300_000)

DATA_CHUNK_BYTES = 64 * 1024
# Share of chunks per kind: incompressible (packed assets), 16-symbol tables
# (deflate to ~57%, like machine code) and repeated padding.
NOISE_SHARE = 0.26
TABLE_SHARE = 0.55

DIR_ATTR = 0x10   # FILE_ATTRIBUTE_DIRECTORY
FILE_ATTR = 0x20  # FILE_ATTRIBUTE_ARCHIVE


class BuildError(Exception):
    pass


# ---------------------------------------------------------------- tools

def find_tool(name, env_var):
    """Locate an LLVM tool: $ENV override, plain name, versioned name, llvm-*/bin."""
    override = os.environ.get(env_var)
    if override:
        if shutil.which(override):
            return shutil.which(override)
        raise BuildError(f"{env_var}={override!r} is not an executable")
    found = shutil.which(name)
    if found:
        return found
    candidates = []
    for directory in os.environ.get("PATH", "").split(os.pathsep):
        candidates += glob.glob(os.path.join(directory or ".", f"{name}-[0-9]*"))
    candidates += glob.glob(f"/usr/lib/llvm-*/bin/{name}")
    runnable = [c for c in candidates if os.access(c, os.X_OK)]
    if runnable:
        return max(runnable, key=llvm_version_of)
    raise BuildError(
        f"cannot find {name} (looked on PATH for {name} and {name}-N, and in "
        f"/usr/lib/llvm-*/bin); install it with: apt-get install llvm lld")


def llvm_version_of(path):
    """Version number in a path like llvm-rc-14 or /usr/lib/llvm-14/..., for picking the newest."""
    digits = [int(part) for part in path.replace("/", "-").split("-") if part.isdigit()]
    return max(digits, default=0)


def tool_path(path, cwd):
    """Path to give llvm-rc and lld-link: relative to cwd, because both read a leading "/" as a
    switch when the rest matches one (llvm-rc takes "/check/..." for its /C code-page switch)."""
    relative = os.path.relpath(path, cwd)
    return relative if relative.startswith(".") else os.path.join(".", relative)


def run_tool(command, cwd):
    try:
        result = subprocess.run(command, cwd=cwd, capture_output=True, text=True)
    except OSError as error:
        raise BuildError(f"cannot run {command[0]}: {error}") from error
    if result.returncode != 0:
        output = (result.stdout + result.stderr).strip()
        raise BuildError(f"{os.path.basename(command[0])} failed "
                         f"(exit {result.returncode}):\n{output}")


# ---------------------------------------------------------------- DLL

def make_bulk_data(size, rng):
    """Deterministic filler with a realistic deflate ratio, built chunk-wise at C speed."""
    chunk_count = -(-size // DATA_CHUNK_BYTES)
    noise_count = round(chunk_count * NOISE_SHARE)
    table_count = round(chunk_count * TABLE_SHARE)
    kinds = (["noise"] * noise_count + ["table"] * table_count
             + ["padding"] * (chunk_count - noise_count - table_count))
    rng.shuffle(kinds)
    sixteen_symbols = bytes((i % 16) * 17 for i in range(256))
    padding_unit = bytes(range(0, 256, 4))
    chunks = []
    for kind in kinds:
        if kind == "noise":
            chunks.append(rng.randbytes(DATA_CHUNK_BYTES))
        elif kind == "table":
            chunks.append(rng.randbytes(DATA_CHUNK_BYTES).translate(sixteen_symbols))
        else:
            chunks.append(padding_unit * (DATA_CHUNK_BYTES // len(padding_unit)))
    return b"".join(chunks)[:size]


def build_dll(work_dir, data_size):
    llvm_rc = find_tool("llvm-rc", "LLVM_RC")
    lld_link = find_tool("lld-link", "LLD_LINK")
    if not os.path.isfile(RC_SOURCE):
        raise BuildError(f"missing resource script {RC_SOURCE}")

    data_path = os.path.join(work_dir, DATA_FILE_NAME)
    with open(data_path, "wb") as data_file:
        data_file.write(make_bulk_data(data_size, random.Random(RANDOM_SEED)))

    res_path = os.path.join(work_dir, "nimbral2.res")
    dll_path = os.path.join(work_dir, "Nimbral2.dll")
    implib_path = os.path.join(work_dir, "Nimbral2.lib")  # unused, kept out of the tree
    run_tool([llvm_rc, "/no-preprocess", "/I", ".", "/FO", tool_path(res_path, work_dir),
              tool_path(RC_SOURCE, work_dir)], cwd=work_dir)
    # A resource-only DLL: no code, no entry point, no CRT. /Brepro replaces
    # the link timestamp with a content hash so the image is reproducible.
    run_tool([lld_link, "/dll", "/noentry", "/machine:x64", "/nodefaultlib",
              "/brepro", f"/implib:{tool_path(implib_path, work_dir)}",
              f"/out:{tool_path(dll_path, work_dir)}", tool_path(res_path, work_dir)],
             cwd=work_dir)

    with open(dll_path, "rb") as dll_file:
        image = dll_file.read()
    check_dll_image(image)
    return image


def check_dll_image(image):
    """Fail the build unless the image is an x86-64 DLL whose fixed file version is 2.3.0.0."""
    if image[:2] != b"MZ" or len(image) < 0x40:
        raise BuildError("linked file is not a PE image (no MZ header)")
    pe_offset = struct.unpack_from("<I", image, 0x3C)[0]
    if image[pe_offset:pe_offset + 4] != b"PE\0\0":
        raise BuildError("linked file has no PE signature")
    machine, = struct.unpack_from("<H", image, pe_offset + 4)
    characteristics, = struct.unpack_from("<H", image, pe_offset + 22)
    if machine != 0x8664 or not characteristics & 0x2000:  # IMAGE_FILE_DLL
        raise BuildError("linked file is not an x86-64 DLL")
    signature_at = image.find(struct.pack("<I", 0xFEEF04BD))  # VS_FIXEDFILEINFO
    if signature_at < 0:
        raise BuildError("linked DLL has no version resource")
    version_ms, version_ls = struct.unpack_from("<II", image, signature_at + 8)
    version = (version_ms >> 16, version_ms & 0xFFFF, version_ls >> 16, version_ls & 0xFFFF)
    if version != FILE_VERSION:
        raise BuildError(f"linked DLL has file version {version}, expected {FILE_VERSION}")


# ---------------------------------------------------------------- bundle files

def make_desktop_ini():
    lines = [
        "[.ShellClassInfo]",
        "IconResource=Plugin.ico,0",
        "IconFile=Plugin.ico",
        "IconIndex=0",
        "InfoTip=Nimbral2 2.3.0 by Velmora",
        "[ViewState]",
        "Mode=",
        "Vid=",
        "FolderType=Generic",
    ]
    return ("\r\n".join(lines) + "\r\n").encode("ascii")


def icon_pixel(x, y):
    """BGRA colour of the Nimbral2 icon: a white cloud on a violet rounded tile."""
    cx, cy = x + 0.5, y + 0.5
    corner = 6.0
    dx = max(corner - cx, cx - (32 - corner), 0.0)
    dy = max(corner - cy, cy - (32 - corner), 0.0)
    if dx * dx + dy * dy > corner * corner:
        return (0, 0, 0, 0)
    puffs = ((11.0, 17.0, 5.5), (17.5, 13.5, 7.0), (23.0, 18.0, 5.0))
    in_cloud = any((cx - px) ** 2 + (cy - py) ** 2 <= r * r for px, py, r in puffs)
    in_cloud = in_cloud or (11.0 <= cx <= 23.0 and 17.0 <= cy <= 23.0)
    if in_cloud:
        return (250, 246, 240, 255)
    shade = int(cy * 3)  # vertical gradient, lighter towards the bottom
    return (min(200 + shade // 2, 255), 60 + shade, 110 + shade // 2, 255)


def make_icon():
    """A single 32x32 32-bit BMP image wrapped in an ICO container."""
    size = 32
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    pixels = bytearray()
    mask = bytearray()
    for y in reversed(range(size)):  # DIB rows are stored bottom-up
        mask_bits = 0
        for x in range(size):
            blue, green, red, alpha = icon_pixel(x, y)
            pixels += bytes((blue, green, red, alpha))
            if alpha == 0:
                mask_bits |= 1 << (size - 1 - x)
        mask += struct.pack(">I", mask_bits)
    image = header + bytes(pixels) + bytes(mask)
    icon_dir = struct.pack("<HHH", 0, 1, 1)
    entry = struct.pack("<BBBBHHII", size, size, 0, 0, 1, 32, len(image),
                        len(icon_dir) + 16)
    return icon_dir + entry + image


def make_module_info():
    info = {
        "Name": "Nimbral2",
        "Version": "2.3.0",
        "Factory Info": {
            "Vendor": "Velmora",
            "URL": "https://velmora.example",
            "E-Mail": "support@velmora.example",
            "Flags": {
                "Unicode": True,
                "Classes Discardable": False,
                "Component Non Discardable": False,
            },
        },
        "Compatibility": [],
        "Classes": [
            {
                "CID": "7C3E91A04B5D4F2E9A61D8B0C2F5E374",
                "Category": "Audio Module Class",
                "Name": "Nimbral2",
                "Vendor": "Velmora",
                "Version": "2.3.0",
                "SDKVersion": "VST 3.7.7",
                "Sub Categories": ["Fx", "Reverb"],
                "Class Flags": 1,
                "Cardinality": 2147483647,
                "Snapshots": [],
            },
            {
                "CID": "E2B06F5813C9472DB84A90D17E6C3F21",
                "Category": "Component Controller Class",
                "Name": "Nimbral2Controller",
                "Vendor": "Velmora",
                "Version": "2.3.0",
                "SDKVersion": "VST 3.7.7",
                "Sub Categories": [],
                "Class Flags": 0,
                "Cardinality": 2147483647,
                "Snapshots": [],
            },
        ],
    }
    return (json.dumps(info, indent=2) + "\n").encode("utf-8")


def archive_entries(dll_image):
    """Entries of each archive in order; None marks a folder entry."""
    desktop_ini = make_desktop_ini()
    icon = make_icon()
    return {
        "vst3.zip": [
            ("Nimbral2.vst3\\Contents\\", None),
            ("Nimbral2.vst3\\desktop.ini", desktop_ini),
            ("Nimbral2.vst3\\Plugin.ico", icon),
            ("Nimbral2.vst3\\Contents\\Resources\\moduleinfo.json", make_module_info()),
            ("Nimbral2.vst3\\Contents\\x86_64-win\\Nimbral2.vst3", dll_image),
        ],
        "clap.zip": [
            ("Nimbral2.clap", dll_image),
        ],
        "aax.zip": [
            ("Nimbral2.aaxplugin\\Contents\\", None),
            ("Nimbral2.aaxplugin\\desktop.ini", desktop_ini),
            ("Nimbral2.aaxplugin\\Plugin.ico", icon),
            ("Nimbral2.aaxplugin\\Contents\\x64\\Nimbral2.aaxplugin", dll_image),
        ],
    }


# ---------------------------------------------------------------- archives

def zip_entry(name, is_folder):
    # ZipInfo keeps backslashes on POSIX; create_system 0 (MS-DOS) makes
    # readers take external_attr as Windows file attributes.
    info = zipfile.ZipInfo(name, date_time=ZIP_DATE_TIME)
    info.create_system = 0
    info.external_attr = DIR_ATTR if is_folder else FILE_ATTR
    info.compress_type = zipfile.ZIP_STORED if is_folder else zipfile.ZIP_DEFLATED
    return info


def write_archive_atomically(path, entries, size_range=None):
    directory = os.path.dirname(path)
    handle, temp_path = tempfile.mkstemp(prefix="." + os.path.basename(path) + ".",
                                         suffix=".tmp", dir=directory)
    try:
        with os.fdopen(handle, "wb") as temp_file:
            with zipfile.ZipFile(temp_file, "w") as archive:
                for name, data in entries:
                    archive.writestr(zip_entry(name, data is None), data or b"")
            temp_file.flush()
            os.fsync(temp_file.fileno())
        if size_range:
            check_size(os.path.basename(path), os.path.getsize(temp_path), size_range)
        os.chmod(temp_path, 0o644)
        os.replace(temp_path, path)
    except BaseException:
        if os.path.exists(temp_path):
            os.unlink(temp_path)
        raise


def check_size(what, size, size_range):
    low, high = size_range
    if not low <= size <= high:
        raise BuildError(f"{what} is {size} bytes, expected {low}..{high}")


# ---------------------------------------------------------------- main

def build(out_dir, realistic, work_dir):
    if os.path.exists(out_dir) and not os.path.isdir(out_dir):
        raise BuildError(f"--out {out_dir} exists and is not a directory")
    os.makedirs(out_dir, exist_ok=True)
    os.makedirs(work_dir, exist_ok=True)
    data_size = REALISTIC_DATA_BYTES if realistic else SMALL_DATA_BYTES
    dll_image = build_dll(work_dir, data_size)
    # In realistic mode a size off target (e.g. another zlib) fails the build
    # before any archive replaces a good one.
    if realistic:
        check_size("plug-in DLL", len(dll_image), REALISTIC_DLL_RANGE)
    zip_range = REALISTIC_ZIP_RANGE if realistic else None
    for archive_name, entries in archive_entries(dll_image).items():
        write_archive_atomically(os.path.join(out_dir, archive_name), entries, zip_range)


def parse_args(argv):
    parser = argparse.ArgumentParser(
        description="Build the stand-in plug-in archives vst3.zip, clap.zip and aax.zip.")
    parser.add_argument("--out", required=True, metavar="DIR",
                        help="directory that receives the three archives")
    parser.add_argument("--realistic", action="store_true",
                        help="make the plug-in DLLs about as large as the real ones "
                             "(~15.7 MB each, ~9.1 MB zipped)")
    parser.add_argument("--work", metavar="DIR",
                        help="keep intermediate files here (default: a temporary "
                             "directory that is removed afterwards)")
    return parser.parse_args(argv)


def main(argv=None):
    args = parse_args(argv)
    out_dir = os.path.abspath(args.out)
    try:
        if args.work:
            build(out_dir, args.realistic, os.path.abspath(args.work))
        else:
            with tempfile.TemporaryDirectory(prefix="make_payloads.") as work_dir:
                build(out_dir, args.realistic, work_dir)
    except (BuildError, OSError) as error:
        print(f"make_payloads: error: {error}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
