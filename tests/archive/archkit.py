# SPDX-License-Identifier: GPL-3.0-or-later
"""Shared pieces of the archive scenario tests: a folder mapped as drive A:,
archives made by jlha from documents written in a staging folder, archives
written byte by byte (level-1 headers, a literal-only -lh5- stream), a
recording stand-in archiver, and reading the list off the screen."""
import os
import shutil
import struct
import subprocess
import tempfile

import needs
import zam
from lzh_methods import crc16  # noqa: F401 (the tests take it from here too)
from zamkit import FolderCase, LIST_TOP, NAME_COL, cursor_line, listed_names, title_on, write_program

NOT_FOUND = "圧縮ファイル内に対象ファイルが見つかりません"
OPEN_FAILED = "圧縮ファイルがオープン出来ませんでした : "


def info_line(screen):
    """The information line with the kind label (row 3, columns 9-76)."""
    return screen.text(9, 3, 68).rstrip()


class BitWriter:
    """Most significant bit first, as the -lh5- stream is read."""

    def __init__(self):
        self.bits = []

    def put(self, n, value):
        self.bits += [(value >> i) & 1 for i in range(n - 1, -1, -1)]

    def bytes(self):
        bits = self.bits + [0] * (-len(self.bits) % 8)
        return bytes(int("".join(map(str, bits[i:i + 8])), 2) for i in range(0, len(bits), 8))


def lh5_literals(data, position_bits=4):
    """An -lh5- stream of one block coding each byte as itself: the
    code-length code is the single value 10 (length 8 for all 256 literals),
    the position code the single value 0 (its count position_bits wide: 5
    for -lh6-, -lh7- and -lhx-)."""
    assert 0 < len(data) < 65536
    w = BitWriter()
    w.put(16, len(data))
    w.put(5, 0), w.put(5, 10)
    w.put(9, 256)
    w.put(position_bits, 0), w.put(position_bits, 0)
    for b in data:
        w.put(8, b)
    return w.bytes()


def dos_stamp(year, month, day, hour, minute, second):
    return ((hour << 11) | (minute << 5) | (second // 2),
            ((year - 1980) << 9) | (month << 5) | day)


def level1_member(name, content, stamp=(1998, 3, 5, 9, 7, 6), method=b"-lh5-", attrib=0x20):
    """One member with a level-1 header; `name` as bytes (Shift-JIS)."""
    data = lh5_literals(content) if method == b"-lh5-" else content
    time, date = dos_stamp(*stamp)
    rest = (method + struct.pack("<IIHHBBB", len(data), len(content), time, date, attrib, 1, len(name))
            + name + struct.pack("<HcH", crc16(content), b"M", 0))
    return bytes([len(rest), sum(rest) & 0xFF]) + rest + data


def document(title, size=256):
    """The bytes of a document whose title field (offset 64) holds title."""
    if isinstance(title, str):
        title = zam.sjis(title)
    data = bytearray(size)
    data[64:64 + len(title)] = title
    return bytes(data)


class ArchiveCase(FolderCase):
    """A folder mapped as drive A: (the program runs in it), a staging folder
    where the members of archives are written before jlha packs them, and a
    folder of stand-in programs put first on PATH."""

    prefix = "zamarc"

    def setUp(self):
        super().setUp()
        self.stage = tempfile.mkdtemp(prefix="zamstage")
        self.bin = tempfile.mkdtemp(prefix="zambin")
        for d in (self.stage, self.bin):
            self.addCleanup(shutil.rmtree, d, True)

    def staged(self, name, content, stamp=None):
        p = os.path.join(self.stage, name)
        with open(p, "wb") as f:
            f.write(content)
        if stamp:
            zam.set_mtime(p, *stamp)
        return name

    def jlha(self, archive, names, options="c1o5"):
        """Packs staged files into archive (in the drive folder) with jlha."""
        subprocess.run([needs.tool("jlha"), options, self.path(archive)] + list(names), cwd=self.stage,
                       check=True, capture_output=True)
        return self.path(archive)

    def write_archive(self, archive, members):
        with open(self.path(archive), "wb") as f:
            f.write(b"".join(members) + b"\0")
        return self.path(archive)

    def recorder(self):
        """A stand-in archiver on PATH as "recarc": appends its arguments,
        one a line, and a line "--" to recarc.log; extracting ("e") writes
        each member given as an empty document into the current folder (paths
        dropped, as "e" does)."""
        self.log = os.path.join(self.bin, "recarc.log")
        write_program(os.path.join(self.bin, "recarc"),
                      'for a in "$@"; do printf "%s\\n" "$a" >> "' + self.log + '"; done\n'
                      'echo -- >> "' + self.log + '"\n'
                      'if [ "$1" = e ]; then shift 3; for m in "$@"; do head -c 256 /dev/zero > "./${m##*/}"; done; fi\n')
        self.user_settings("MELTOOL = recarc e -m\nPAKTOOL = recarc u -m\n")

    def recorded(self):
        """The recorded runs: one list of arguments per run."""
        if not os.path.exists(self.log):
            return []
        with open(self.log, "rb") as f:
            text = f.read().decode("utf-8", "surrogateescape")
        runs, cur = [], []
        for line in text.split("\n")[:-1]:
            if line == "--":
                runs.append(cur)
                cur = []
            else:
                cur.append(line)
        return runs

    def run_keys(self, keys, env=None, **kw):
        full = {"PATH": self.bin + ":" + os.environ.get("PATH", "/usr/bin:/bin")}
        full.update(env or {})
        res = super().run_keys(keys, cwd=self.dir, drives="A=" + self.dir, env=full, **kw)
        self.assertTrue(res.screens, "no screen was written: " + res.stderr)
        return res

