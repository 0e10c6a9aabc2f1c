#!/usr/bin/env python3
"""Hostile pictures against tovload's bound on memory: files of every format
whose headers declare vast pictures (or whose one strip, tile, frame or
interlaced picture is vast) with little or no data behind them. Each is run
through `tovload -o` (no terminal) under GNU time; the table gives each
file's declared size, what tovload did (its exit code and its one line),
its peak memory beside the 128 MB bound and its time (median of the rounds).

Usage: bench/hostile_memory.py [--build DIR] [--rounds N] [--tovload PATH]
Prints the table as Markdown; time_to_picture.py puts it in RESULTS.md.
"""

import argparse
import os
import statistics
import struct
import subprocess
import sys
import tempfile
import time
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
TOP = os.path.dirname(HERE)
BOUND_MB = 128


def tiff(width, height, rows_per_strip, data, compression=8, tile=None):
    """A little-endian RGB TIFF, its directory first, one strip (or one
    tile when tile is given) holding data."""
    entries = [(256, 4, 1, width), (257, 4, 1, height), (258, 3, 3, None), (259, 3, 1, compression),
               (262, 3, 1, 2), (277, 3, 1, 3), (284, 3, 1, 1)]
    if tile:
        entries += [(322, 4, 1, tile[0]), (323, 4, 1, tile[1]), (324, 4, 1, None), (325, 4, 1, len(data))]
    else:
        entries += [(273, 4, 1, None), (278, 4, 1, rows_per_strip), (279, 4, 1, len(data))]
    entries.sort()
    directory = 8
    after = directory + 2 + 12 * len(entries) + 4
    bits_at, data_at = after, after + 6
    out = b"II" + struct.pack("<HI", 42, directory) + struct.pack("<H", len(entries))
    for tag, kind, count, value in entries:
        if value is None:
            value = bits_at if tag == 258 else data_at
        field = struct.pack("<HH", value, 0) if kind == 3 and count == 1 else struct.pack("<I", value)
        out += struct.pack("<HHI", tag, kind, count) + field
    out += struct.pack("<I", 0) + struct.pack("<HHH", 8, 8, 8)
    return out + data


def png(width, height, interlaced, rows):
    """An 8-bit RGB PNG with the image data of its first rows only."""
    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)
    raw = (b"\0" + b"\x60" * (width * 3)) * rows
    head = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 1 if interlaced else 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", head) + chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b"")


def gif(screen_width, screen_height, width, height, interlaced):
    """A GIF whose first frame is width x height with a clear code and the
    end of its data alone."""
    head = b"GIF89a" + struct.pack("<HHBBB", screen_width, screen_height, 0x80, 0, 0) + b"\0\0\0\xff\xff\xff"
    frame = b"," + struct.pack("<HHHHB", 0, 0, width, height, 0x40 if interlaced else 0)
    # Minimum code size 2: clear (4) then end (5), in 3-bit codes.
    return head + frame + b"\x02\x01\x44\x00;"


def bmp(width, height):
    """A 24-bit BMP header of width x height with no pixel data."""
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, 0, 2835, 2835, 0, 0)
    return b"BM" + struct.pack("<IHHI", 14 + len(info), 0, 0, 14 + len(info)) + info


def webp_lossless(width, height):
    """A lossless WebP header declaring width x height, with a few bytes of data."""
    bits = (width - 1) | (height - 1) << 14
    vp8l = b"\x2f" + struct.pack("<I", bits) + b"\0" * 16
    return b"RIFF" + struct.pack("<I", 4 + 8 + len(vp8l)) + b"WEBPVP8L" + struct.pack("<I", len(vp8l)) + vp8l


def jpeg_with_size(source, width, height):
    """A JPEG file with its frame's size set to width x height."""
    data = bytearray(source)
    for marker in (b"\xff\xc0", b"\xff\xc2"):
        at = data.find(marker)
        if at > 0:
            data[at + 5:at + 9] = struct.pack(">HH", height, width)
            return bytes(data)
    raise ValueError("no frame header")


def heif_with_size(source, width, height):
    """A HEIF or AVIF file with its picture's spatial extent (ispe) set to width x height."""
    data = bytearray(source)
    at = data.find(b"ispe")
    data[at + 8:at + 16] = struct.pack(">II", width, height)
    return bytes(data)


def make_files(folder):
    """name -> (declared size, path)"""
    files = {}

    def put(name, declared, data):
        path = os.path.join(folder, name)
        with open(path, "wb") as f:
            f.write(data)
        files[name] = (declared, path)

    rows = zlib.compress(b"\xc8" * (16384 * 3 * 64), 9)
    put("one-strip.tif", "16384 x 16384, one strip", tiff(16384, 16384, 16384, rows))
    put("one-tile.tif", "16384 x 16384, one tile", tiff(16384, 16384, 0, rows, tile=(16384, 16384)))
    put("wide-strips.tif", "65535 x 4096, strips of 1 row, no data", tiff(65535, 4096, 1, b"", compression=1))
    put("interlaced.png", "16000 x 16000, interlaced", png(16000, 16000, True, 4))
    put("wide.png", "65535 x 4000", png(65535, 4000, False, 4))
    put("interlaced.gif", "65535 x 4096 frame, interlaced", gif(65535, 4096, 65535, 4096, True))
    put("wide.gif", "65535 x 4096 frame", gif(65535, 4096, 65535, 4096, False))
    put("screen.gif", "65535 x 65535 screen, 1 x 1 frame", gif(65535, 65535, 1, 1, False))
    put("wide.bmp", "65535 x 4096, no pixels", bmp(65535, 4096))
    put("lossless.webp", "16383 x 16383 lossless", webp_lossless(16383, 16383))
    sample = os.path.join(TOP, "sample", "files")
    with open(os.path.join(sample, "PHOTO.JPG"), "rb") as f:
        photo = f.read()
    put("vast.jpg", "65500 x 65500 baseline", jpeg_with_size(photo, 65500, 65500))
    with tempfile.TemporaryDirectory() as scratch:
        progressive = os.path.join(scratch, "p.jpg")
        subprocess.run(["convert", os.path.join(sample, "PHOTO.JPG"), "-interlace", "JPEG", progressive], check=True)
        with open(progressive, "rb") as f:
            put("vast-progressive.jpg", "30000 x 30000 progressive", jpeg_with_size(f.read(), 30000, 30000))
    with open(os.path.join(sample, "IMG_0042.HEIC"), "rb") as f:
        put("vast.heic", "12000 x 12000 (ispe)", heif_with_size(f.read(), 12000, 12000))
    with open(os.path.join(sample, "DUNES.AVIF"), "rb") as f:
        put("vast.avif", "12000 x 12000 (ispe)", heif_with_size(f.read(), 12000, 12000))
    return files


def measure(tovload, path, rounds, folder):
    """Exit code, first line of standard error, peak MB, median ms."""
    times, peaks, code, line = [], [], None, ""
    memory = os.path.join(folder, "peak.txt")
    for _ in range(rounds):
        t0 = time.monotonic()
        r = subprocess.run(["/usr/bin/time", "-f", "%M", "-o", memory, tovload, "-o", os.path.join(folder, "out.png"),
                            path], capture_output=True, text=True, errors="replace")
        times.append((time.monotonic() - t0) * 1000)
        code = r.returncode
        line = r.stderr.strip().splitlines()[0] if r.stderr.strip() else ""
        with open(memory) as f:
            peaks.append(int(f.read().split()[-1]) / 1024)
    return code, line, max(peaks), statistics.median(times)


def table(tovload, rounds=3):
    lines = ["| file | declared | bytes | exit | what tovload said | peak MB (bound %d) | ms |" % BOUND_MB,
             "|---|---|---|---|---|---|---|"]
    worst = 0
    with tempfile.TemporaryDirectory() as folder:
        for name, (declared, path) in make_files(folder).items():
            code, line, peak, ms = measure(tovload, path, rounds, folder)
            worst = max(worst, peak)
            said = line.split(": ", 2)[-1] if line else "(shown)"
            lines.append("| %s | %s | %d | %d | %s | %.1f%s | %.0f |" % (
                name, declared, os.path.getsize(path), code, said.replace("|", "/"), peak,
                "" if peak <= BOUND_MB else " OVER", ms))
    return lines, worst


def main():
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("--build", default=os.path.join(TOP, "build-bench"))
    p.add_argument("--tovload", help="the tovload to run (default: BUILD/tovload)")
    p.add_argument("--rounds", type=int, default=3)
    args = p.parse_args()
    tovload = args.tovload or os.path.join(args.build, "tovload")
    lines, worst = table(tovload, args.rounds)
    print("\n".join(lines))
    print("\nlargest peak: %.1f MB of %d" % (worst, BOUND_MB))
    return 0 if worst <= BOUND_MB else 1


if __name__ == "__main__":
    sys.exit(main())
