#!/usr/bin/env python3
"""Time to picture: tovload against chafa, timg, img2sixel and ImageMagick,
side by side in one run, in a pseudo-terminal that answers the terminal's
queries, on all processors and on one and two (taskset). Writes the table
and the goals met or missed to bench/RESULTS.md.

The pictures are made for the run from the project's photograph recipe
(sample/make_pictures.sh): JPEGs of 12 and 24 MP, a progressive 12 MP
JPEG, a 12 MP PNG, a GIF of 2309 x 1732, a JPEG and a PNG of 640 x 400, and
the 12 MP picture as HEIC and AVIF (heif-enc, 4:2:0, one coded picture),
lossy WebP (cwebp) and LZW TIFF (ImageMagick, in strips of 80 rows).
tovload --full (the full-colour picture) has rows of its own where the
tovload built has the option; djpeg -scale (libjpeg's scaled decoding
alone, to /dev/null) stands beside the large JPEGs. After the pictures, TOV
itself: its selection grid's RETURN on a 12 MP HEIC to the end of the
picture on the terminal; and the hostile files of bench/hostile_memory.py.

Each program runs on the slave side of a pty of 80 x 25 cells and 640 x
400 pixels. The harness reads all it writes and answers as a terminal of
the kind asked for would (the primary device attributes, the window and
cell sizes, the kitty keyboard and graphics queries, sixel graphics
attributes, colour queries); a "silent" terminal answers nothing. The time
to picture runs from the start of the program to:
  sixel    the end of its last sixel sequence;
  kitty    the end of its last kitty graphics transmission;
  symbols  its last output before it waits for a key (asleep in a read or
           poll with nothing more written for a while) or exits.
A program that waits is then sent a key. "stream" is tovload with its
output not a terminal (the decoding, fitting, colours and planes alone),
timed to its end; "start alone" is tovload --help so, the floor of every
tovload row in time and in memory. Each missed goal is listed with the
figures of the same run that show why. Peak memory is the program's own (GNU time, one more
round), bytes are all it wrote. Every figure is the median of the rounds, the programs taking turns
within each round.

Usage:
  bench/time_to_picture.py [--rounds N] [--cpusets all,1,2] [--only NAME,...]
                           [--build DIR] [--pictures DIR] [--out FILE]
                           [--baseline DIR] [--no-grid] [--no-hostile]
--baseline runs an earlier build's tovload in the same rounds (rows
"before: ..."), for figures before and after a change.
Peers that are not installed are named as missing in the table.
"""

import argparse
import datetime
import fcntl
import os
import platform
import re
import select
import shutil
import signal
import statistics
import struct
import subprocess
import sys
import tempfile
import termios
import time

HERE = os.path.dirname(os.path.abspath(__file__))
TOP = os.path.dirname(HERE)
COLS, ROWS = 80, 25
XPIX, YPIX = 640, 400
ALL_CPUS = sorted(os.sched_getaffinity(0))

# The pictures: name, file, width, height, how it is made, and the share of
# chafa's time the goal allows (None: no goal).
PICTURES = [
    ("12 MP JPEG", "j12.jpg", 4000, 3000, ("photo",), 1 / 3),
    ("24 MP JPEG", "j24.jpg", 6000, 4000, ("photo",), 1 / 3),
    ("12 MP progressive JPEG", "j12p.jpg", 4000, 3000, ("from", "j12.jpg", "-interlace", "JPEG", "-quality", "90"), 1 / 2),
    ("640 x 400 JPEG", "j640.jpg", 640, 400, ("photo",), 1 / 2),
    ("12 MP PNG", "p12.png", 4000, 3000, ("from", "j12.jpg", "-depth", "8"), 1 / 2),
    ("640 x 400 PNG", "p640.png", 640, 400, ("from", "j640.jpg", "-depth", "8"), 1 / 2),
    ("4 MP GIF", "g4.gif", 2309, 1732, ("from", "j12.jpg", "-resize", "2309x1732!", "-colors", "256"), 1 / 2),
    ("12 MP HEIC", "h12.heic", 4000, 3000, ("heif-enc", "p12.png", "-q", "60"), 1 / 2),
    ("12 MP AVIF", "a12.avif", 4000, 3000, ("heif-enc", "p12.png", "-A", "-q", "60"), 1 / 2),
    ("12 MP WebP", "w12.webp", 4000, 3000, ("cwebp", "p12.png", "-quiet", "-q", "80"), None),
    ("12 MP TIFF (LZW)", "t12.tif", 4000, 3000, ("from", "j12.jpg", "-compress", "lzw"), 1 / 2),
]

# The share of chafa's peak memory the goal allows: a third for the large
# JPEGs and PNGs, half for the others.
MEMORY_SHARE = {"12 MP JPEG": 1 / 3, "24 MP JPEG": 1 / 3, "12 MP progressive JPEG": 1 / 3, "12 MP PNG": 1 / 3,
                "640 x 400 PNG": 1 / 3}

# The JPEGs on which tovload's decoding and fitting alone is held to
# within 1.05 of djpeg's scaled decoding on one and two processors.
DJPEG_PICTURES = {"12 MP JPEG"}

# The pictures the band decoder may take (large baseline JPEGs): on them
# tovload is held to be no slower than its libjpeg-only path on one and two
# processors (on the others both take the same path).
BAND_PICTURES = {"12 MP JPEG", "24 MP JPEG"}

# Bytes of a new picture before the terminal work (tovload at 476a9bf), for
# the goals on bytes: kitty sent the whole screen as RGBA every time.
BYTES_BEFORE = {
    "kitty": {p[0]: 1386071 for p in PICTURES},
    "sixel": {"12 MP JPEG": 232720, "24 MP JPEG": 258729, "12 MP progressive JPEG": 229497,
              "640 x 400 JPEG": 266032, "12 MP PNG": 232024, "640 x 400 PNG": 266032, "4 MP GIF": 223012},
}

# x86-64 numbers of the system calls a process sleeps in when it waits for
# input: read, poll, select, pselect6, ppoll, epoll_wait, epoll_pwait,
# epoll_pwait2.
WAITING_CALLS = {0, 7, 23, 270, 271, 232, 281, 441}
QUIET_MS = 100  # no output for this long, and asleep in a read: waiting for a key


# ---- the terminal ----------------------------------------------------------

class Terminal:
    """What a terminal of one kind answers."""

    def __init__(self, kind):
        self.kind = kind

    def csi(self, params, inter, final):
        if self.kind == "silent":
            return None
        if final == "c" and not inter and params in ("", "0"):
            return {"sixel": b"\x1b[?62;4;22c", "kitty": b"\x1b[?62;22c"}.get(self.kind, b"\x1b[?62;22c")
        if final == "c" and params.startswith(">"):
            return b"\x1b[>41;370;0c"
        if final == "u" and params == "?":
            return b"\x1b[?0u" if self.kind == "kitty" else None
        if final == "t":
            return {"14": b"\x1b[4;%d;%dt" % (YPIX, XPIX), "16": b"\x1b[6;%d;%dt" % (YPIX // ROWS, XPIX // COLS),
                    "18": b"\x1b[8;%d;%dt" % (ROWS, COLS)}.get(params)
        if final == "n" and params == "6":
            return b"\x1b[1;1R"
        if final == "n" and params == "5":
            return b"\x1b[0n"
        if final == "S" and params.startswith("?") and self.kind == "sixel":
            if params.startswith("?1;1"):
                return b"\x1b[?1;0;256S"
            if params.startswith("?2;1"):
                return b"\x1b[?2;0;%d;%dS" % (XPIX, YPIX)
        if final == "p" and inter == "$" and params.startswith("?"):
            return b"\x1b[%s;0$y" % params.encode()
        return None

    def dcs(self, body):
        if self.kind == "silent":
            return None
        if body.startswith(b"+q"):
            return b"\x1bP0+r\x1b\\"
        if body.startswith(b"$q"):
            return b"\x1bP0$r\x1b\\"
        return None

    def osc(self, body):
        if self.kind != "silent" and body in (b"10;?", b"11;?"):
            colour = b"ffff/ffff/ffff" if body.startswith(b"10") else b"0000/0000/0000"
            return b"\x1b]" + body[:2] + b";rgb:" + colour + b"\x1b\\"
        return None

    def kitty_query(self, image_id):
        return b"\x1b_Gi=%s;OK\x1b\\" % image_id if self.kind == "kitty" else None


SIXEL_START = re.compile(rb"^[0-9;]*q")
# The sequences that matter: CSI that may be a query, and the starts of
# DCS, APC and OSC strings. The rest is passed over unparsed.
WANTED = re.compile(rb"\x1b\[([?>]?[0-9;]*)([$]?)([cutnSp])|\x1b([P_\]])")
OPEN_TAIL = re.compile(rb"\x1b(?:\[[0-9;?>]*[ -/]*)?")


class Output:
    """The program's output as it comes: answers its queries, notes where
    its pictures end."""

    def __init__(self, terminal):
        self.term = terminal
        self.buf = bytearray()
        self.pos = 0
        self.open = None      # start of an open DCS, APC or OSC
        self.look_from = None
        self.total = 0
        self.query_bytes = 0
        self.sixel_end = None
        self.kitty_end = None
        self.kitty_open = False
        self.keyboard_pushed = False

    def feed(self, data, ms):
        self.total += len(data)
        self.buf += data
        answers = []
        buf, n = self.buf, len(self.buf)
        while True:
            if self.open is not None:
                start = self.open
                kind = buf[start + 1]
                st = buf.find(b"\x1b\\", self.look_from)
                bel = buf.find(b"\x07", start + 2, st if st >= 0 else n) if kind == 0x5D else -1
                if bel >= 0:
                    end, body_end = bel + 1, bel
                elif st >= 0:
                    end, body_end = st + 2, st
                else:
                    self.look_from = max(start + 2, n - 1)
                    self.pos = start
                    break
                self.open = None
                self.pos = end
                body = bytes(buf[start + 2:body_end])
                if kind == 0x50:
                    self.string_dcs(body, end - start, ms, answers)
                elif kind == 0x5F:
                    self.string_apc(body, end - start, ms, answers)
                else:
                    answer = self.term.osc(body)
                    if body.endswith(b"?"):
                        self.query_bytes += end - start
                    if answer:
                        answers.append(answer)
                continue
            m = WANTED.search(buf, self.pos)
            if not m:
                tail = buf.rfind(b"\x1b", max(self.pos, n - 64))
                self.pos = tail if tail >= 0 and OPEN_TAIL.fullmatch(buf, tail) else n
                break
            if m.group(4):
                self.open = m.start()
                self.look_from = m.end()
                continue
            params, inter, final = (m.group(i).decode("latin-1") for i in (1, 2, 3))
            self.pos = m.end()
            if final == "u" and params.startswith(">"):
                self.keyboard_pushed = True
            answer = self.term.csi(params, inter, final)
            if answer or (final == "c" and params in ("", "0")) or (final == "u" and params == "?"):
                self.query_bytes += m.end() - m.start()
            if answer:
                answers.append(answer)
        if self.pos > 1 << 20:
            cut = self.pos
            del self.buf[:cut]
            self.pos -= cut
            if self.open is not None:
                self.open -= cut
                self.look_from -= cut
        return answers

    def string_dcs(self, body, length, ms, answers):
        if SIXEL_START.match(body):
            self.sixel_end = ms
            return
        answer = self.term.dcs(body)
        if body.startswith((b"+q", b"$q")):
            self.query_bytes += length
        if answer:
            answers.append(answer)

    def string_apc(self, body, length, ms, answers):
        if not body.startswith(b"G"):
            return
        semi = body.find(b";")
        keys = dict(kv.split(b"=", 1) for kv in (body[1:semi] if semi >= 0 else body[1:]).split(b",") if b"=" in kv)
        action = keys.get(b"a", b"t")
        if action == b"q":
            self.query_bytes += length
            answer = self.term.kitty_query(keys.get(b"i", b"1"))
            if answer:
                answers.append(answer)
            return
        if action in (b"t", b"T") or self.kitty_open:
            self.kitty_open = keys.get(b"m", b"0") == b"1"
            if not self.kitty_open:
                self.kitty_end = ms


def innermost(pid):
    """The process at the end of pid's line of first children (the program
    itself when a launcher such as GNU time started it)."""
    while True:
        try:
            with open("/proc/%d/task/%d/children" % (pid, pid)) as f:
                children = f.read().split()
        except OSError:
            return pid
        if not children:
            return pid
        pid = int(children[0])


def waiting_for_input(pid):
    try:
        with open("/proc/%d/syscall" % innermost(pid)) as f:
            first = f.read().split()
        return bool(first) and first[0].isdigit() and int(first[0]) in WAITING_CALLS
    except OSError:
        return True  # not to be read here: the quiet time alone tells


# GNU time, which gives a program's peak memory as its own: the harness's
# own children would count the harness's memory too (an exec keeps the
# peak of the memory it replaces).
GNU_TIME = None


def measured(argv, memory_file):
    return [GNU_TIME, "-f", "%M", "-o", memory_file] + argv if memory_file else argv


def peak_of(memory_file):
    try:
        with open(memory_file) as f:
            return int(f.read().split()[-1])
    except (OSError, ValueError, IndexError):
        return None


def spawn(argv, env, stdin=None, stdout=None, slave_path=None):
    """Starts argv with its own session; on a pty when slave_path is given."""
    actions = []
    if slave_path:
        actions = [(os.POSIX_SPAWN_OPEN, 0, slave_path, os.O_RDWR, 0),
                   (os.POSIX_SPAWN_DUP2, 0, 1), (os.POSIX_SPAWN_DUP2, 0, 2)]
    else:
        actions = [(os.POSIX_SPAWN_DUP2, stdin, 0), (os.POSIX_SPAWN_DUP2, stdout, 1), (os.POSIX_SPAWN_DUP2, stdout, 2)]
    return os.posix_spawnp(argv[0], argv, env, file_actions=actions, setsid=True)


def run_in_terminal(argv, env, kind, expect, memory_file=None, timeout_s=60):
    """One run on a pty; the figures in ms, bytes and KB (the peak only when
    measured through GNU time into memory_file)."""
    argv = measured(argv, memory_file)
    out = Output(Terminal(kind))
    master, slave = os.openpty()
    fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", ROWS, COLS, XPIX, YPIX))
    slave_path = os.ttyname(slave)
    t0 = time.monotonic()
    pid = spawn(argv, env, slave_path=slave_path)
    os.close(slave)

    def now():
        return (time.monotonic() - t0) * 1000.0

    last_out = key_at = last_before_key = None
    while True:
        ready, _, _ = select.select([master], [], [], 0.002)
        if ready:
            try:
                data = os.read(master, 1 << 16)
            except OSError:
                data = b""
            if data:
                ms = now()
                last_out = ms
                for answer in out.feed(data, ms):
                    os.write(master, answer)
                continue
        got, _ = os.waitpid(pid, os.WNOHANG)
        if got == pid:
            break
        ms = now()
        if key_at is None and last_out is not None and ms - last_out >= QUIET_MS:
            shown = {"sixel": out.sixel_end is not None and not out.kitty_open,
                     "kitty": out.kitty_end is not None and not out.kitty_open,
                     "symbols": out.total - out.query_bytes > 2000}[expect]
            if shown and waiting_for_input(pid):
                key_at, last_before_key = ms, last_out
                os.write(master, b"\x1b[113u" if out.keyboard_pushed else b"q")
        if ms > timeout_s * 1000:
            os.killpg(pid, signal.SIGKILL)
            os.waitpid(pid, 0)
            break
    while True:  # what is left in the pty after the end
        ready, _, _ = select.select([master], [], [], 0.05)
        if not ready:
            break
        try:
            data = os.read(master, 1 << 16)
        except OSError:
            break
        if not data:
            break
        out.feed(data, last_out if last_out is not None else now())
    os.close(master)
    ttp = {"sixel": out.sixel_end, "kitty": out.kitty_end}.get(expect, last_before_key or last_out)
    return {"ms": ttp, "bytes": out.total, "peak_kb": peak_of(memory_file) if memory_file else None}


def run_in_stream(argv, env, memory_file=None):
    """argv with its output on /dev/null and a key on a pipe, to its end."""
    argv = measured(argv, memory_file)
    read_end, write_end = os.pipe()
    null = os.open(os.devnull, os.O_WRONLY)
    t0 = time.monotonic()
    pid = spawn(argv, env, stdin=read_end, stdout=null)
    os.close(read_end)
    os.close(null)
    os.write(write_end, b"x")
    os.close(write_end)
    os.waitpid(pid, 0)
    return {"ms": (time.monotonic() - t0) * 1000.0, "bytes": 0, "peak_kb": peak_of(memory_file) if memory_file else None}


# ---- the programs ----------------------------------------------------------

def real_program(name):
    """The first program of that name on PATH that is a compiled program
    (a script standing in for it is passed over), or None."""
    for folder in os.environ.get("PATH", "").split(os.pathsep):
        path = os.path.join(folder, name)
        if os.path.isfile(path) and os.access(path, os.X_OK):
            with open(path, "rb") as f:
                if f.read(4) == b"\x7fELF":
                    return path
    return None


def imagemagick():
    return real_program("magick") or real_program("convert")


def fitted(width, height):
    scale = min(XPIX / width, YPIX / height, 1.0)
    return max(1, round(width * scale)), max(1, round(height * scale))


def jpeg_scale(width, height):
    """The numerator over 8 of the smallest scaled JPEG decoding that covers
    the fitted size, as tovload chooses it."""
    w, h = fitted(width, height)
    for num in range(1, 8):
        if (width * num + 7) // 8 >= w and (height * num + 7) // 8 >= h:
            return num
    return 8


# Whether the tovload built has --full (the full-colour picture); set in main.
FULL = False


def programs(build, picture, width, height, baseline=None):
    """name -> (how, terminal kind, what ends the picture, argv, environment additions)"""
    tovload = os.path.join(build, "tovload")
    libjpeg = os.path.join(build, "tovload_libjpeg")
    w, h = fitted(width, height)
    im = imagemagick()
    chafa = shutil.which("chafa")
    img2sixel = shutil.which("img2sixel")
    timg = shutil.which("timg")
    djpeg = shutil.which("djpeg")
    table = {
        "tovload symbols": ("pty", "plain", "symbols", [tovload, picture], {"TOV_PICTURES": "symbols"}),
        "tovload sixel": ("pty", "sixel", "sixel", [tovload, picture], {"TOV_PICTURES": "sixel"}),
        "tovload kitty": ("pty", "kitty", "kitty", [tovload, picture], {"TOV_PICTURES": "kitty"}),
        "tovload symbols, silent terminal": ("pty", "silent", "symbols", [tovload, picture],
                                             {"TOV_PICTURES": "symbols"}),
        "tovload stream": ("stream", None, None, [tovload, picture], {}),
        # The program's start and end alone (its libraries loaded, no
        # picture): the floor of every row above, in time and in memory.
        "tovload start alone (--help)": ("stream", None, None, [tovload, "--help"], {}),
    }
    if FULL:
        for method, kind in (("symbols", "plain"), ("sixel", "sixel"), ("kitty", "kitty")):
            table["tovload --full " + method] = ("pty", kind, method, [tovload, "--full", picture],
                                                 {"TOV_PICTURES": method})
        table["tovload --full stream"] = ("stream", None, None, [tovload, "--full", picture], {})
    table.update({
        "chafa symbols": ("pty", "plain", "symbols", [chafa, "-f", "symbols", "--size", "80x25", picture], {}),
        "chafa sixel": ("pty", "sixel", "sixel", [chafa, "-f", "sixel", "--size", "80x25", picture], {}),
        "chafa kitty": ("pty", "kitty", "kitty", [chafa, "-f", "kitty", "--size", "80x25", picture], {}),
        # timg 1.4.5 (Debian 12) has no sixel output: its quarter blocks and
        # kitty graphics.
        "timg symbols": ("pty", "plain", "symbols", [timg, "-g80x25", "-pq", picture], {}),
        "timg kitty": ("pty", "kitty", "kitty", [timg, "-g80x25", "-pk", picture], {}),
        "img2sixel": ("pty", "sixel", "sixel", [img2sixel, "-w", str(w), "-h", str(h), picture], {}),
        "ImageMagick 16-colour sixel": ("pty", "sixel", "sixel",
                                        [im, picture, "-resize", "%dx%d" % (XPIX, YPIX), "-colors", "16", "sixel:-"], {}),
    })
    if baseline:
        # An earlier build of tovload, in the same rounds, for figures before
        # and after a change.
        before = os.path.join(baseline, "tovload")
        for method, kind in (("symbols", "plain"), ("sixel", "sixel"), ("kitty", "kitty")):
            table["before: tovload " + method] = ("pty", kind, method, [before, picture], {"TOV_PICTURES": method})
        table["before: tovload stream"] = ("stream", None, None, [before, picture], {})
    if any(p[0] in BAND_PICTURES and p[1] == os.path.basename(picture) for p in PICTURES):
        table["tovload stream, libjpeg only"] = ("stream", None, None, [libjpeg, picture], {})
        table["tovload sixel, libjpeg only"] = ("pty", "sixel", "sixel", [libjpeg, picture], {"TOV_PICTURES": "sixel"})
        table["djpeg -scale %d/8" % jpeg_scale(width, height)] = (
            "stream", None, None, [djpeg, "-scale", "%d/8" % jpeg_scale(width, height), picture], {})
    return table


def base_environment():
    env = {k: v for k, v in os.environ.items()
           if k not in ("TMUX", "TMUX_PANE", "TOV_PICTURES", "KITTY_WINDOW_ID", "TERM_PROGRAM", "VTE_VERSION")}
    env.update({"TERM": "xterm-256color", "COLORTERM": "truecolor", "LANG": "C.UTF-8", "LC_ALL": "C.UTF-8"})
    return env


def cpu_argv(cpuset):
    """taskset in front of a command: the processors a run is given (all of
    them, else the first count), never the harness's own, which its
    children would inherit."""
    count = len(ALL_CPUS) if cpuset == "all" else int(cpuset)
    return ["taskset", "-c", ",".join(str(c) for c in ALL_CPUS[:count])]


# ---- TOV's selection grid -------------------------------------------------

def grid_return_once(tov, files, data, cpuset, kind="sixel"):
    """One run of TOV on a pty in files (with a fresh copy of the sample's
    data in data), on the processors of cpuset: the start-up settings
    screen's 4 (select mode) and 6 (leave), each sent once the screen is
    quiet, then RETURN on the grid's first file. Returns the ms from RETURN
    to the end of the picture's sixel sequence, or None."""
    shutil.rmtree(data, ignore_errors=True)
    shutil.copytree(os.path.join(TOP, "sample", "data"), data)
    env = base_environment()
    env["PATH"] = os.path.dirname(tov) + os.pathsep + env.get("PATH", "")
    out = Output(Terminal(kind))
    master, slave = os.openpty()
    fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", ROWS, COLS, XPIX, YPIX))
    slave_path = os.ttyname(slave)
    here = os.getcwd()
    os.chdir(files)
    t0 = time.monotonic()
    # TOV and the loader it starts keep to the processors given.
    pid = spawn(cpu_argv(cpuset) + [tov, data], env, slave_path=slave_path)
    os.chdir(here)
    os.close(slave)
    keys = [b"4", b"6", b"\r"]
    last = sent = None
    while True:
        ready, _, _ = select.select([master], [], [], 0.002)
        ms = (time.monotonic() - t0) * 1000.0
        if ready:
            try:
                data_in = os.read(master, 1 << 16)
            except OSError:
                data_in = b""
            if data_in:
                last = ms
                for answer in out.feed(data_in, ms):
                    os.write(master, answer)
                continue
        if keys and last is not None and ms - last >= 250:
            os.write(master, keys.pop(0))
            last = ms
            if not keys:
                sent = ms
                out.sixel_end = None
        if sent is not None and out.sixel_end is not None and ms - out.sixel_end >= 300:
            break
        if ms > 20000:
            break
    os.killpg(pid, signal.SIGKILL)
    os.waitpid(pid, 0)
    os.close(master)
    return out.sixel_end - sent if sent is not None and out.sixel_end is not None else None


def grid_return(build, baseline, picture, rounds, cpuset):
    """name -> median and fastest ms of the grid's RETURN to the picture, TOV
    now and (with a baseline) before, taking turns."""
    tovs = {"TOV": os.path.join(build, "tov")}
    if baseline:
        tovs["before: TOV"] = os.path.join(baseline, "tov")
    times = {n: [] for n in tovs}
    with tempfile.TemporaryDirectory() as scratch:
        files = os.path.join(scratch, "files")
        os.makedirs(files)
        shutil.copy(picture, os.path.join(files, "IMG_1234.HEIC"))
        for _ in range(rounds):
            for name, tov in tovs.items():
                ms = grid_return_once(tov, files, os.path.join(scratch, "data"), cpuset)
                if ms is not None:
                    times[name].append(ms)
    return {n: (statistics.median(t), min(t), len(t)) if t else None for n, t in times.items()}


# ---- building and pictures --------------------------------------------------

def build_programs(build):
    if not os.path.exists(os.path.join(build, "build.ninja")):
        subprocess.run(["cmake", "-S", TOP, "-B", build, "-G", "Ninja", "-DCMAKE_BUILD_TYPE=Release"],
                       check=True, stdout=subprocess.DEVNULL)
    subprocess.run(["ninja", "-C", build, "tov", "tovload", "tovload_libjpeg", "picture_draw_bench"], check=True,
                   stdout=subprocess.DEVNULL)


def make_pictures(folder):
    im = imagemagick()
    if not im:
        sys.exit("time_to_picture.py: ImageMagick is needed to make the pictures")
    os.makedirs(folder, exist_ok=True)
    for name, file, width, height, how, _ in PICTURES:
        path = os.path.join(folder, file)
        if os.path.exists(path) and os.path.getsize(path) > 0:
            continue
        if how[0] == "photo":
            subprocess.run([os.path.join(TOP, "sample", "make_pictures.sh"), "--photo", str(width), str(height), path],
                           check=True)
        elif how[0] == "heif-enc":
            subprocess.run(["heif-enc"] + list(how[2:]) + ["-o", path, os.path.join(folder, how[1])], check=True,
                           stdout=subprocess.DEVNULL)
        elif how[0] == "cwebp":
            subprocess.run(["cwebp"] + list(how[2:]) + [os.path.join(folder, how[1]), "-o", path], check=True)
        else:
            subprocess.run([im, os.path.join(folder, how[1])] + list(how[2:]) + [path], check=True)


def drawing_times(build, picture, cpuset):
    """The presenter's own time for a new picture, by method (in memory)."""
    with tempfile.TemporaryDirectory() as scratch:
        result = subprocess.run(cpu_argv(cpuset) + [os.path.join(build, "picture_draw_bench"), picture, "5",
                                                    os.path.join(scratch, "shown.ppm")],
                                check=True, capture_output=True, text=True)
    times = {}
    for line in result.stdout.splitlines():
        parts = line.split()
        if len(parts) >= 5 and parts[1:3] == ["new", "picture"]:
            times[parts[0]] = float(parts[3])
    return times


# ---- the table and the goals ------------------------------------------------

def version(argv):
    try:
        r = subprocess.run(argv, capture_output=True, text=True, timeout=10)
        text = (r.stdout or r.stderr).strip().splitlines()
        return text[0] if text else "?"
    except (OSError, subprocess.SubprocessError):
        return "missing"


def cpuset_name(cpuset):
    return "all processors" if cpuset == "all" else "taskset, %s processor%s" % (cpuset, "" if cpuset == "1" else "s")


def main():
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("--rounds", type=int, default=7)
    p.add_argument("--cpusets", default="all,1,2", help="all, and processor counts, comma-separated")
    p.add_argument("--only", help="pictures by file name (j12.jpg,...)")
    p.add_argument("--build", default=os.path.join(TOP, "build-bench"))
    p.add_argument("--pictures", help="folder to make (and keep) the pictures in")
    p.add_argument("--out", default=os.path.join(HERE, "RESULTS.md"))
    p.add_argument("--baseline", help="the build folder of an earlier tovload, run beside this one")
    p.add_argument("--no-grid", action="store_true", help="leave out TOV's grid RETURN")
    p.add_argument("--no-hostile", action="store_true", help="leave out the hostile files' memory")
    args = p.parse_args()
    args.build = os.path.abspath(args.build)
    if args.baseline:
        args.baseline = os.path.abspath(args.baseline)
    cpusets = [c for c in args.cpusets.split(",") if c == "all" or (c.isdigit() and 0 < int(c) <= len(ALL_CPUS))]
    global GNU_TIME
    GNU_TIME = real_program("time")
    # The harness keeps to the last processor, away from those a run is given.
    if len(ALL_CPUS) > 2:
        os.sched_setaffinity(0, {ALL_CPUS[-1]})
    build_programs(args.build)
    global FULL
    FULL = "--full" in subprocess.run([os.path.join(args.build, "tovload"), "--help"], capture_output=True,
                                      text=True).stdout
    scratch = None
    folder = args.pictures
    if not folder:
        scratch = tempfile.TemporaryDirectory()
        folder = scratch.name
    make_pictures(folder)
    env0 = base_environment()
    load_before = open("/proc/loadavg").read().split()[:3]
    started = datetime.datetime.now()
    results = {}   # (picture, cpuset, program) -> figures
    draw = {}      # (picture, cpuset) -> method -> ms
    missing = set()
    for name, file, width, height, _, _ in PICTURES:
        if args.only and file not in args.only.split(","):
            continue
        picture = os.path.join(folder, file)
        for cpuset in cpusets:
            table = programs(args.build, picture, width, height, args.baseline)
            names = [n for n, t in table.items() if t[3][0]]
            missing |= {n for n, t in table.items() if not t[3][0]}
            runs = {n: [] for n in names}
            peaks = {}
            memory_file = os.path.join(folder, "peak.txt") if GNU_TIME else None
            # The timed rounds, then one more through GNU time for the peak
            # memory.
            for round_number in range(args.rounds + 1):
                for n in names:
                    how, kind, expect, argv, extra = table[n]
                    env = dict(env0)
                    env.update(extra)
                    argv = cpu_argv(cpuset) + argv
                    memory = memory_file if round_number == args.rounds else None
                    if round_number == args.rounds and not memory:
                        continue
                    r = run_in_stream(argv, env, memory) if how == "stream" else run_in_terminal(argv, env, kind, expect, memory)
                    if memory:
                        peaks[n] = r["peak_kb"]
                    else:
                        runs[n].append(r)
            for n in names:
                ok = [r for r in runs[n] if r["ms"] is not None]
                results[(name, cpuset, n)] = {
                    "ms": statistics.median(r["ms"] for r in ok) if ok else None,
                    "fastest": min(r["ms"] for r in ok) if ok else None,
                    "bytes": statistics.median(r["bytes"] for r in ok) if ok else None,
                    "peak_mb": peaks[n] / 1024 if peaks.get(n) else None,
                    "failed": len(runs[n]) - len(ok),
                }
            draw[(name, cpuset)] = drawing_times(args.build, picture, cpuset)
            print("%s, %s: done" % (name, cpuset_name(cpuset)), file=sys.stderr, flush=True)
    grid = {}
    heic = [p for p in PICTURES if p[1] == "h12.heic"]
    if not args.no_grid and heic and (not args.only or "h12.heic" in args.only.split(",")):
        for cpuset in cpusets:
            grid[cpuset] = grid_return(args.build, args.baseline, os.path.join(folder, "h12.heic"), args.rounds, cpuset)
        print("grid RETURN: done", file=sys.stderr, flush=True)
    hostile = None
    if not args.no_hostile:
        sys.path.insert(0, HERE)
        import hostile_memory
        hostile = hostile_memory.table(os.path.join(args.build, "tovload"))
        if args.baseline:
            hostile = hostile + (hostile_memory.table(os.path.join(args.baseline, "tovload")),)
        print("hostile files: done", file=sys.stderr, flush=True)
    load_after = open("/proc/loadavg").read().split()[:3]
    write_results(args, cpusets, results, draw, missing, started, load_before, load_after, grid, hostile)
    if scratch:
        scratch.cleanup()


def write_results(args, cpusets, results, draw, missing, started, load_before, load_after, grid=None, hostile=None):
    pictures = [p for p in PICTURES if any(k[0] == p[0] for k in results)]
    model = "?"
    try:
        for line in open("/proc/cpuinfo"):
            if line.startswith("model name"):
                model = line.split(":", 1)[1].strip()
                break
    except OSError:
        pass
    lines = []
    add = lines.append
    add("# Time to picture: tovload and its peers")
    add("")
    add("Made by `bench/time_to_picture.py` (the figures of one run, %d rounds, medians) on %s." %
        (args.rounds, started.strftime("%Y-%m-%d %H:%M")))
    add("Machine: %s, %d processors usable, %s; load average %s at the start, %s at the end." %
        (model, len(ALL_CPUS), platform.platform(), " ".join(load_before), " ".join(load_after)))
    add("Peers: %s; %s; %s; %s; djpeg of %s." % (
        version(["chafa", "--version"]), version(["timg", "--version"]), version(["img2sixel", "--version"]),
        version([imagemagick() or "convert", "-version"]), version(["djpeg", "-version"])))
    if not FULL:
        add("The tovload built here has no `--full` (the full-colour picture comes with its own branch): the "
            "`tovload --full` rows and their goals are left out.")
    if missing:
        add("Missing here (their rows are left out): %s." % ", ".join(sorted(missing)))
    if not GNU_TIME:
        add("GNU time is missing here: no peak memory figures.")
    add("")
    add("Time to picture: from the program's start to the end of its picture on a pseudo-terminal of 80 x 25 cells "
        "that answers its queries (see the script's head). `stream` is tovload with its output not a terminal, to its "
        "end. Ratios are tovload's time over the peer's in the same kind of output (chafa's symbols, sixel or kitty). "
        "Peak memory is each program's own.")
    add("")

    def get(picture, cpuset, program, key="ms"):
        r = results.get((picture, cpuset, program))
        return r[key] if r and r[key] is not None else None

    goals = []   # (goal, case, figure, met, why: what the run shows of a miss)
    start_row = "tovload start alone (--help)"
    for name, _, _, _, _, share in pictures:
        for cpuset in cpusets:
            stream = get(name, cpuset, "tovload stream")
            start = get(name, cpuset, start_row)
            libjpeg_stream = get(name, cpuset, "tovload stream, libjpeg only")
            for method in ("symbols", "sixel", "kitty"):
                t, c = get(name, cpuset, "tovload " + method), get(name, cpuset, "chafa " + method)
                if t and c and share:
                    why = ""
                    if stream and start:
                        why = "decoding, fitting and colours alone (stream) take %.2f of chafa's time, the start alone %.2f" % (
                            stream / c, start / c)
                        if libjpeg_stream:
                            why += "; libjpeg's decoding path alone %.2f" % (libjpeg_stream / c)
                    goals.append(("time: at most %s of chafa's" % ("1/3" if share < 0.4 else "1/2"),
                                  "%s, %s, %s" % (name, method, cpuset_name(cpuset)),
                                  "%.2f" % (t / c), t / c <= share, why))
            for method in ("symbols", "sixel", "kitty"):
                t, d = get(name, cpuset, "tovload " + method), draw.get((name, cpuset), {}).get(method)
                if t and stream and d is not None:
                    fastest, fastest_stream = get(name, cpuset, "tovload " + method, "fastest"), get(
                        name, cpuset, "tovload stream", "fastest")
                    why = "beyond stream and drawing %.0f ms: the terminal's part (raw mode, the queries and their " \
                          "answers, the bytes through the pty); fastest runs %.0f against %.0f + %.0f" % (
                              t - stream - d, fastest, fastest_stream, d)
                    goals.append(("time: at most stream + drawing + 10 ms", "%s, %s, %s" % (name, method, cpuset_name(cpuset)),
                                  "%.0f ms against %.0f + %.0f + 10" % (t, stream, d), t <= stream + d + 10, why))
            if cpuset != "all" and name in BAND_PICTURES:
                for mode in ("stream", "sixel"):
                    t, j = get(name, cpuset, "tovload " + mode), get(name, cpuset, "tovload %s, libjpeg only" % mode)
                    if t and j:
                        ft, fj = get(name, cpuset, "tovload " + mode, "fastest"), get(
                            name, cpuset, "tovload %s, libjpeg only" % mode, "fastest")
                        why = "with fewer than 3 processors tovload decodes through libjpeg as this path does; " \
                              "fastest runs %.1f against %.1f ms (%.2f)" % (ft, fj, ft / fj)
                        goals.append(("1 and 2 processors: no slower than libjpeg alone",
                                      "%s, %s, %s" % (name, mode, cpuset_name(cpuset)), "%.2f" % (t / j), t <= j, why))
            djpeg_row = [k[2] for k in results if k[0] == name and k[1] == cpuset and k[2].startswith("djpeg")]
            if cpuset != "all" and name in DJPEG_PICTURES and djpeg_row:
                t, d = get(name, cpuset, "tovload stream"), get(name, cpuset, djpeg_row[0])
                if t and d:
                    j = get(name, cpuset, "tovload stream, libjpeg only")
                    why = "fastest runs %.1f against %.1f ms (%.2f)" % (
                        get(name, cpuset, "tovload stream", "fastest"), get(name, cpuset, djpeg_row[0], "fastest"),
                        get(name, cpuset, "tovload stream", "fastest") / get(name, cpuset, djpeg_row[0], "fastest"))
                    if j:
                        why += "; tovload's libjpeg path alone %.2f of djpeg; the start alone %.1f ms" % (
                            j / d, get(name, cpuset, start_row) or 0)
                    goals.append(("1 and 2 processors: within 1.05 of djpeg's scaled decoding",
                                  "%s, %s" % (name, cpuset_name(cpuset)), "%.2f" % (t / d), t <= 1.05 * d, why))
            if FULL and name == "12 MP JPEG":
                t, c = get(name, cpuset, "tovload --full sixel"), get(name, cpuset, "chafa sixel")
                if t and c:
                    goals.append(("--full: a 12 MP JPEG in at most 1/2 of chafa's sixel time",
                                  cpuset_name(cpuset), "%.2f" % (t / c), t <= c / 2,
                                  "--full stream alone %.2f of chafa's sixel" % (
                                      (get(name, cpuset, "tovload --full stream") or 0) / c)))
                if cpuset == cpusets[0]:
                    b, cb = get(name, cpuset, "tovload --full sixel", "bytes"), get(name, cpuset, "chafa sixel", "bytes")
                    if b and cb:
                        goals.append(("--full: no more sixel bytes than chafa's", name, "%.0f KB of %.0f" % (
                            b / 1000, cb / 1000), b <= cb, ""))
            silent, answered = get(name, cpuset, "tovload symbols, silent terminal"), get(name, cpuset, "tovload symbols")
            if silent and answered:
                why = "fastest runs: %.0f ms silent, %.0f ms answered" % (
                    get(name, cpuset, "tovload symbols, silent terminal", "fastest"),
                    get(name, cpuset, "tovload symbols", "fastest"))
                goals.append(("no wait on a terminal that does not answer", "%s, %s" % (name, cpuset_name(cpuset)),
                              "%+.0f ms" % (silent - answered), silent - answered <= 10, why))
        for method, share in (("kitty", 1 / 4), ("sixel", 1 / 2)):
            b = get(name, "all", "tovload " + method, "bytes")
            before = BYTES_BEFORE[method].get(name)
            if b and before:
                goals.append(("bytes: %s at most %s of before" % (method, "1/4" if share < 0.3 else "1/2"), name,
                              "%.0f KB of %.0f (%.2f)" % (b / 1000, before / 1000, b / before), b <= before * share, ""))
        memory_share = MEMORY_SHARE.get(name, 1 / 2)
        for method in ("symbols", "sixel", "kitty"):
            m, c = get(name, "all", "tovload " + method, "peak_mb"), get(name, "all", "chafa " + method, "peak_mb")
            if m and c:
                floor = get(name, "all", start_row, "peak_mb")
                why = "the start alone, with the libraries mapped, peaks at %.1f MB (%.2f of chafa's), the " \
                      "picture's buffers and the terminal's add %.1f MB" % (floor, floor / c, m - floor) if floor else ""
                goals.append(("peak memory: at most %s of chafa's" % ("1/3" if memory_share < 0.4 else "1/2"),
                              "%s, %s" % (name, method), "%.1f MB of %.1f (%.2f)" % (m, c, m / c),
                              m <= c * memory_share, why))

    add("## Goals")
    add("")
    summary = {}
    for goal, _, _, met, _ in goals:
        s = summary.setdefault(goal, [0, 0])
        s[0 if met else 1] += 1
    add("| goal | cases met | cases missed |")
    add("|---|---|---|")
    for goal, (met, missed) in summary.items():
        add("| %s | %d | %d |" % (goal, met, missed))
    add("")
    add("Missed, each with what the same run shows of why:")
    add("")
    missed_any = False
    for goal, case, figure, met, why in goals:
        if not met:
            add("- %s: %s (%s)%s" % (goal, case, figure, ". " + why[0].upper() + why[1:] if why else ""))
            missed_any = True
    if not missed_any:
        add("- none")
    add("")
    add("Not measured here: showing a picture again after it was hidden (bench/picture_draw_bench.sh).")
    add("")
    add("## Figures")
    for name, _, width, height, _, _ in pictures:
        add("")
        add("### %s (%d x %d)" % (name, width, height))
        add("")
        head = "| program |" + "".join(" %s: ms | ratio |" % cpuset_name(c) for c in cpusets) + " bytes | peak MB |"
        add(head)
        add("|---|" + "---|---|" * len(cpusets) + "---|---|")
        programs_seen = []
        for key in results:
            if key[0] == name and key[2] not in programs_seen:
                programs_seen.append(key[2])
        for program in programs_seen:
            row = "| %s |" % program
            for cpuset in cpusets:
                t = get(name, cpuset, program)
                peer = None
                for method in ("symbols", "sixel", "kitty"):
                    if "tovload " + method in program or (program.startswith("tovload --full ") and
                                                          program.endswith(method)):
                        peer = get(name, cpuset, "chafa " + method)
                ratio = "%.2f" % (t / peer) if t and peer else ""
                row += " %s | %s |" % ("%.1f" % t if t else "failed", ratio)
            b = get(name, "all" if "all" in cpusets else cpusets[0], program, "bytes")
            m = get(name, "all" if "all" in cpusets else cpusets[0], program, "peak_mb")
            row += " %s | %s |" % ("%d" % b if b else "", "%.1f" % m if m else "")
            add(row)
        d = draw.get((name, cpusets[0]), {})
        if d:
            add("")
            add("The presenter's drawing of a new picture in memory (%s): %s." % (
                cpuset_name(cpusets[0]), ", ".join("%s %.1f ms" % (k, v) for k, v in d.items())))
    if grid:
        add("")
        add("## TOV's selection grid: RETURN on a 12 MP HEIC to the picture on the terminal")
        add("")
        add("TOV on the pty (a sixel terminal), a folder holding only the 12 MP HEIC: the settings screen's 4 and 6, "
            "then RETURN on the grid's first file; from the RETURN to the end of the picture's sixel sequence. TOV "
            "starts tovload, which decodes the picture into TOV's graphics memory, and TOV's presenter draws it.")
        add("")
        add("| program | " + " | ".join("%s: median ms | fastest" % cpuset_name(c) for c in grid) + " |")
        add("|---|" + "---|---|" * len(grid))
        names = []
        for per in grid.values():
            names += [n for n in per if n not in names]
        for n in names:
            row = "| %s |" % n
            for c, per in grid.items():
                r = per.get(n)
                row += " %s | %s |" % (("%.0f" % r[0], "%.0f" % r[1]) if r else ("failed", ""))
            add(row)
        for n in ("tovload stream", "before: tovload stream"):
            row = "| %s (the same file alone) |" % n
            if any(get("12 MP HEIC", c, n) for c in grid):
                for c in grid:
                    t, f = get("12 MP HEIC", c, n), get("12 MP HEIC", c, n, "fastest")
                    row += " %s | %s |" % ("%.0f" % t if t else "", "%.0f" % f if f else "")
                add(row)
    if hostile:
        add("")
        add("## Hostile files: peak memory against the 128 MB bound")
        add("")
        add("Made and run by `bench/hostile_memory.py`: files whose headers declare vast pictures (or one vast strip, "
            "tile, frame or interlaced picture) with little data behind them, each through `tovload -o` (the largest "
            "peak of 3 runs, the median time).")
        add("")
        lines_now, worst = hostile[0], hostile[1]
        for line in lines_now:
            add(line)
        add("")
        add("Largest peak: %.1f MB." % worst)
        if len(hostile) > 2:
            before_lines, before_worst = hostile[2]
            add("")
            add("The same files through the tovload before (`--baseline`):")
            add("")
            for line in before_lines:
                add(line)
            add("")
            add("Largest peak before: %.1f MB." % before_worst)
    add("")
    # The sections other benchmarks keep in the same file (bench/colour_quality.sh's,
    # from its "# Colours" heading on) stay as they are.
    kept = ""
    if os.path.exists(args.out):
        with open(args.out) as f:
            old = f.read()
        at = old.find("\n# Colours")
        if at >= 0:
            kept = old[at:]
    with open(args.out, "w") as f:
        f.write("\n".join(lines).rstrip("\n") + "\n" + kept)
    print("written: %s" % args.out, file=sys.stderr)


if __name__ == "__main__":
    main()
