#!/usr/bin/env python3
"""Holds the ink boxes that text_probe printed for the Linux program against those of the Windows
program: every text must have ink in both, the same width and height within 2 % (a pixel at least, for
the pixel grid), start at the same x within as much, and stand on the same baseline (bottom of the ink)
within 1 pixel. Prints one table of all texts; exits 1 when any differs.
Usage: compare_text_boxes.py LINUX_BOXES WINDOWS_BOXES
"""
import sys


def read_boxes(path):
    boxes = {}
    with open(path, encoding="utf-8") as lines:
        for line in lines:
            side, view, text, x, y, width, height = line.split()
            boxes[(int(side), view, text)] = (int(x), int(y), int(width), int(height))
    return boxes


def faults(linux, windows):
    lx, ly, lw, lh = linux
    wx, wy, ww, wh = windows
    if lw <= 0 or ww <= 0:
        return ["no ink"]
    found = []
    if abs(lw - ww) > max(1.0, 0.02 * lw):
        found.append("width")
    if abs(lh - wh) > max(1.0, 0.02 * lh):
        found.append("height")
    if abs(lx - wx) > max(1.0, 0.02 * lw):
        found.append("x")
    if abs((ly + lh) - (wy + wh)) > 1:
        found.append("baseline")
    return found


def main():
    linux, windows = read_boxes(sys.argv[1]), read_boxes(sys.argv[2])
    if not linux:
        print("FAIL: the Linux probe printed no boxes")
        return 1

    failures = 0
    print(f"{'side':>4} {'view':<10} {'text':<18} {'Linux x,y,w,h':>20} {'Windows x,y,w,h':>20}  verdict")
    for key in sorted(set(linux) | set(windows)):
        side, view, text = key
        if key not in linux or key not in windows:
            found = ["only in " + ("Linux" if key in linux else "Windows")]
        else:
            found = faults(linux[key], windows[key])
        failures += bool(found)
        show = lambda boxes: ",".join(map(str, boxes[key])) if key in boxes else "-"
        verdict = "ok" if not found else "DIFFERS: " + " ".join(found)
        print(f"{side:>4} {view:<10} {text:<18} {show(linux):>20} {show(windows):>20}  {verdict}")

    print(f"{len(set(linux) | set(windows)) - failures} texts agree, {failures} differ")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
