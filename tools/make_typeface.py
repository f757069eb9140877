#!/usr/bin/env python3
"""Makes the typeface the program embeds from the one of the Debian package: the same face, with the
Windows line metrics of its OS/2 table (usWinAscent, usWinDescent) set to the ascender and descender of
its hhea table.

The framework sizes a font by its line height, ascent plus descent, and takes them from different
tables on the two systems: FreeType on Linux reads hhea, GDI on Windows reads the OS/2 Windows metrics.
The packaged face has 1000/250 in the first and 1183/303 in the second, so the Windows program drew every
text at 1250/1486 of its size. With both sets equal a font height means the same on both systems, and
the Linux program, which reads only hhea, draws exactly as before.

On Windows the framework asks GDI for the embedded face by its full name. A machine can have the
packaged face installed under the same name (Wine takes in the host's fonts, and Debian's is there for
the build), and GDI then draws with the installed one and its old metrics. So the face gets a full,
unique and PostScript name of its own; its family stays Quicksand. Nothing else of the face changes.
Usage: make_typeface.py SOURCE_TTF OUTPUT_TTF
"""
import sys

from fontTools.ttLib import TTFont

OWN_FAMILY = "Quicksand Velmora"
OWN_NAME = "QuicksandVelmora"


def main():
    source, output = sys.argv[1], sys.argv[2]
    face = TTFont(source, recalcBBoxes=False, recalcTimestamp=False)
    hhea, os2 = face["hhea"], face["OS/2"]
    if hhea.ascent <= 0 or hhea.descent > 0:
        sys.exit(f"{source}: unexpected hhea ascender {hhea.ascent} and descender {hhea.descent}")

    os2.usWinAscent = hhea.ascent
    os2.usWinDescent = -hhea.descent

    names = face["name"]
    revision = names.getDebugName(5).replace("Version ", "")
    for name_id, value in ((3, f"{revision};{OWN_NAME}-Regular"), (4, f"{OWN_FAMILY} Regular"),
                           (6, f"{OWN_NAME}-Regular")):
        for record in names.names:
            if record.nameID == name_id:
                record.string = value
    face.save(output, reorderTables=False)


if __name__ == "__main__":
    main()
