#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The bytes the program writes for its first screen, under each terminal
type the tests and users run it in: the real binary on a pty at 80 x 25
with TERM set (the width probe answered narrow), every byte from the start
until the list screen is complete and the program waits for a key.

The floor is the least any program must send for the screen's characters
under that terminal type (its terminfo entry), as a small terminal of our
own (auto margins, the newline glitch, back-colour erase) shows them after
the bytes; "ratio" is bytes / floor. Every cell's character must be written
(a wide one once, in its UTF-8 bytes), except that
  - with back-colour erase (bce) a run of blanks comes from the clear, and
    costs at least the one byte of a move past it (nothing at the end);
    without it an erase leaves the terminal's own background, not the
    black the screen asks for, so each blank is written;
  - with rep a run of one character costs at least 3 bytes (CSI b).
Colours, moves and the clear are not counted: the floor is below what can
be reached.

  one document    a folder of one document (the start-up benchmark's)
  a full page     40 documents with titles of every length

    python3 bench/first_screen_bench.py [--zamorax BIN] [--smoke]

Target: ratio <= 1.1 under every terminal type. A missed target prints
MISSED and its name; the exit status is then 1 (0 under --smoke, a brief
run that checks the benchmark works: one terminal type, one folder).
"""
import argparse
import os
import re
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unicodedata

import ptyrun

HERE = os.path.dirname(os.path.abspath(__file__))
TERMS = ("xterm-256color", "screen", "screen-256color", "tmux-256color", "linux")
LABELS = "Help".encode()
QUIET_S = 0.3
LIMIT_S = 10
TITLES = ["平成十年度　第三四半期　営業報告書（関東地区）", "定例会議　議事録", "Budget 1998 draft", "",
          "見積書（山田商店様）"]


def document(path, title):
    data = bytearray(512)
    t = title.encode("cp932")
    data[64:64 + len(t)] = t
    with open(path, "wb") as f:
        f.write(bytes(data))


def first_screen(zamorax, folder, term, home):
    """Every byte the program writes until its first screen is complete and
    it waits (nothing more for QUIET_S); then it is told to quit."""
    env = {k: v for k, v in os.environ.items() if not k.startswith("ZAMORAX_")}
    env.update(TERM=term, LC_ALL="C.UTF-8", ZAMORAX_DRIVES="A=" + folder, XDG_CACHE_HOME=os.path.join(home, "cache"),
               XDG_CONFIG_HOME=os.path.join(home, "config"), XDG_STATE_HOME=os.path.join(home, "state"))
    for name in ("DISPLAY", "WAYLAND_DISPLAY", "TMUX"):
        env.pop(name, None)
    pid, fd = ptyrun.start(zamorax, folder, env)
    seen = b""
    start = time.monotonic()
    try:
        while True:
            ready, _, _ = select.select([fd], [], [], QUIET_S)
            if not ready:
                if LABELS in seen:
                    break
                if time.monotonic() - start > LIMIT_S:
                    raise RuntimeError("no first screen under %s within %d s" % (term, LIMIT_S))
                continue
            data = os.read(fd, 65536)
            if ptyrun.PROBE in data:
                os.write(fd, ptyrun.NARROW_REPLY)
            seen += data
        os.write(fd, b"q")
        while True:
            ready, _, _ = select.select([fd], [], [], LIMIT_S)
            if not ready:
                os.kill(pid, signal.SIGKILL)
                break
            try:
                if not os.read(fd, 65536):
                    break
            except OSError:
                break
    finally:
        os.waitpid(pid, 0)
        os.close(fd)
    return seen


def cell_width(ch):
    return 2 if unicodedata.east_asian_width(ch) in ("W", "F") else 1


def shown(data, rows=25, cols=80):
    """The characters of the cells the bytes leave on a terminal of rows x
    cols with auto margins, the newline glitch and back-colour erase ("" in
    the right column of a wide character)."""
    grid = [[" "] * cols for _ in range(rows)]
    r = c = 0
    pending = False  # the last column was written: the next character goes to the next row
    text = data.decode("utf-8")
    i = 0
    while i < len(text):
        ch = text[i]
        if ch == "\x1b":
            m = re.match(r"\x1b\[([0-9;?>=]*)[ -/]*([@-~])", text[i:]) or re.match(r"\x1b.[0-9A-Za-z]?", text[i:])
            i += len(m.group(0))
            if not m.group(0).startswith("\x1b["):
                continue
            params, final = m.group(1), m.group(2)
            nums = [int(x) if x else 0 for x in params.split(";")] if params[:1].isdigit() or params[:1] == ";" else []
            if final == "H":
                r = max(1, nums[0] if nums else 1) - 1
                c = max(1, nums[1] if len(nums) > 1 else 1) - 1
                pending = False
            elif final == "C":
                c = min(cols - 1, c + max(1, nums[0] if nums else 1))
                pending = False
            elif final == "J":
                for rr in range(r, rows):
                    for cc in range(c if rr == r else 0, cols):
                        grid[rr][cc] = " "
            elif final == "K":
                for cc in range(c, cols):
                    grid[r][cc] = " "
            continue
        i += 1
        if ch == "\r":
            c, pending = 0, False
        elif ch == "\b":
            c, pending = max(0, c - 1), False
        elif ch == "\n":
            r, pending = min(rows - 1, r + 1), False
        elif ch >= " ":
            w = cell_width(ch)
            if pending or c + w > cols:
                r, c, pending = min(rows - 1, r + 1), 0, False
            grid[r][c] = ch
            if w == 2:
                grid[r][c + 1] = ""
            c += w
            if c >= cols:
                c, pending = cols - 1, True
    return ["".join(row) for row in grid]


def capabilities(term):
    """(bce, rep) of the terminal type's terminfo entry."""
    try:
        entry = subprocess.run(["infocmp", "-1", term], capture_output=True, text=True).stdout
    except OSError:
        return False, False
    names = {line.strip().split("=")[0].rstrip(",") for line in entry.splitlines()}
    return "bce" in names, "rep" in names


def floor(rows, bce, rep):
    """The least bytes that bring the characters of rows to a terminal of
    those capabilities (see above)."""
    cells = [ch for row in rows for ch in row if ch != ""]
    total = 0
    i = 0
    while i < len(cells):
        j = i
        while j < len(cells) and cells[j] == cells[i]:
            j += 1
        written = (j - i) * len(cells[i].encode())
        if cells[i] == " " and bce:
            total += 1 if j < len(cells) else 0
        else:
            total += min(written, 3) if rep else written
        i = j
    return total


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--zamorax", default=os.path.join(HERE, "..", "build", "zamorax"))
    ap.add_argument("--smoke", action="store_true")
    args = ap.parse_args()
    zamorax = os.path.abspath(args.zamorax)
    root = tempfile.mkdtemp(prefix="zamfirstscreen")
    missed = []
    try:
        folders = {}
        one = os.path.join(root, "one")
        os.mkdir(one)
        document(os.path.join(one, "REPORT.JSW"), "平成十年度　事業報告書")
        folders["one document"] = (one, "平成十年度")
        page = os.path.join(root, "page")
        os.mkdir(page)
        for i in range(40):
            document(os.path.join(page, "REPORT%02d.JSW" % i), TITLES[i % len(TITLES)])
        folders["a full page"] = (page, "定例会議")
        terms = [t for t in TERMS if shutil.which("infocmp") is None or os.system("infocmp %s >/dev/null 2>&1" % t) == 0]
        if args.smoke:
            terms, folders = ["screen-256color"], {"one document": folders["one document"]}
        load = os.getloadavg()
        print("first screen at 80 x 25 (load %.2f %.2f %.2f)" % load)
        print("  %-14s %-16s %7s %8s %7s" % ("folder", "TERM", "bytes", "floor", "ratio"))
        for label, (folder, title) in folders.items():
            for term in terms:
                data = first_screen(zamorax, folder, term, root)
                rows = shown(data)
                if title not in "".join(rows) or "Help" not in rows[24]:
                    raise RuntimeError("the screen under %s does not show the list:\n%s" % (term, "\n".join(rows)))
                least = floor(rows, *capabilities(term))
                ratio = len(data) / least
                name = "first screen, %s, %s" % (label, term)
                print("  %-14s %-16s %7d %8d %6.2fx  %s" % (label, term, len(data), least, ratio,
                                                          "met" if ratio <= 1.1 else "MISSED " + name))
                if ratio > 1.1:
                    missed.append(name)
    finally:
        shutil.rmtree(root, True)
    print("targets: " + ("met" if not missed else "MISSED: " + ", ".join(missed)))
    return 0 if not missed or args.smoke else 1


if __name__ == "__main__":
    sys.exit(main())
