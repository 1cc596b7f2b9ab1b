# SPDX-License-Identifier: GPL-3.0-or-later
"""Bytes the archiver does not expect: the view (here its --list, which walks
as the view does) lists a member only where the bundled lha extracts it, and
lha e gives each listed member's bytes. Stray bytes before the first member
(a program stub) are passed over within 64 KB; bytes between members, a
wrong packed size, a damaged header (its checksum, or the CRC of a level-1
or level-2 header) or one without a name end what either reaches. Padding
after the last member (1Ah or 00h, as a download or a copy by records
leaves) or bytes there that hold no member are the end of the archive."""
import os
import shutil
import struct
import subprocess
import tempfile
import unittest

import archkit
import zam

BINARY = zam.binary()
LIBEXEC = os.environ.get("ZAMORAX_LIBEXEC") or os.path.join(os.path.dirname(BINARY), "libexec", "zamorax")
LHA = os.path.join(LIBEXEC, "lha")
ENV = dict(os.environ, TZ="UTC", LC_ALL="C.UTF-8")

DOCS = [(b"A.JSW", archkit.document("一番", 300)), (b"B.JSW", archkit.document("二番", 300)),
        (b"C.JSW", archkit.document("三番", 300))]


def members():
    return [archkit.level1_member(n, d, method=b"-lh0-") for n, d in DOCS]


def bad_checksum(m):
    return m[:1] + bytes([(m[1] + 1) & 0xFF]) + m[2:]


def packed_plus_two(m):
    b = bytearray(m)
    b[7] += 2
    b[1] = sum(b[2:b[0] + 2]) & 0xFF
    return bytes(b)


def header_crc(header, crc_at, bad):
    """The header with the CRC-16 of extended header 00h at crc_at set (one
    bit off when bad): of the whole header, its own two bytes taken as 0."""
    crc = archkit.crc16(header[:crc_at] + b"\0\0" + header[crc_at + 2:]) ^ (1 if bad else 0)
    return header[:crc_at] + struct.pack("<H", crc) + header[crc_at + 2:]


def level1_with_crc(m, bad):
    """A level-1 member given extended header 00h with a header CRC."""
    base = bytearray(m[:m[0] + 2])
    base[-2:] = struct.pack("<H", 5)
    base[7:11] = struct.pack("<I", struct.unpack("<I", bytes(base[7:11]))[0] + 5)
    base[1] = sum(base[2:]) & 0xFF
    header = header_crc(bytes(base) + b"\0\0\0\0\0", len(base) + 1, bad)
    return header + m[m[0] + 2:]


def level2_with_crc(name, content, bad):
    """A stored member with a level-2 header: its name in extended header
    01h, then extended header 00h with a header CRC."""
    ext = struct.pack("<H", 3 + len(name)) + b"\1" + name + struct.pack("<H", 5) + b"\0\0\0" + struct.pack("<H", 0)
    size = 24 + len(ext)
    header = (struct.pack("<H", size) + b"-lh0-" + struct.pack("<III", len(content), len(content), 889088826)
              + bytes([0x20, 2]) + struct.pack("<H", archkit.crc16(content)) + b"U" + ext)
    return header_crc(header, size - 4, bad) + content


a, b, c = members()
CASES = {
    "clean": a + b + c + b"\0",
    "a stub before": b"MZ" + b"\x90" * 500 + a + b + c + b"\0",
    "a stub of 65543 bytes": b"Z" * 65543 + a + b + b"\0",
    "a stub of 65544 bytes": b"Z" * 65544 + a + b + b"\0",
    "bytes between": a + b"JUNKJUNK" + b + c + b"\0",
    "zeros between": a + b"\0" * 8 + b + b"\0",
    "a packed size two too large": packed_plus_two(a) + b + c + b"\0",
    "a damaged header": a + bad_checksum(b) + c + b"\0",
    "no end byte": a + b + c,
    "1Ah padding": a + b + c + b"\x1a" * (128 - len(a + b + c) % 128),
    "a program's tail": a + b + c + b"\r\nThis program needs MS-DOS 3.1 or later.\r\n$",
    "a member cut short": a + b + c[:-20],
    "a member without a name": a + archkit.level1_member(b"", DOCS[1][1], method=b"-lh0-") + c + b"\0",
    "level-1 header CRCs": level1_with_crc(a, False) + level1_with_crc(b, True) + c + b"\0",
    "level-2 header CRCs": (level2_with_crc(*DOCS[0], False) + level2_with_crc(*DOCS[1], True)
                            + level2_with_crc(*DOCS[2], False) + b"\0"),
}


class StrayBytes(unittest.TestCase):

    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="zamstray")
        self.addCleanup(shutil.rmtree, self.dir, True)

    def listed(self, archive):
        r = subprocess.run([BINARY, "--list", archive], cwd=self.dir, capture_output=True, env=ENV)
        return [line.split("\t")[1] for line in r.stdout.decode("utf-8").splitlines()]

    def extracted(self, archive):
        out = tempfile.mkdtemp(dir=self.dir)
        subprocess.run([LHA, "e", "-m", archive], cwd=out, capture_output=True, env=ENV)
        got = {}
        for name in os.listdir(out):
            with open(os.path.join(out, name), "rb") as f:
                got[name] = f.read()
        return got

    def test_the_view_lists_what_lha_extracts(self):
        expected = {"clean": 3, "a stub before": 3, "a stub of 65543 bytes": 2, "a stub of 65544 bytes": 0,
                    "bytes between": 1, "zeros between": 1, "a packed size two too large": 1,
                    "a damaged header": 1, "no end byte": 3, "a member without a name": 1,
                    "1Ah padding": 3, "a program's tail": 3, "a member cut short": 2,
                    "level-1 header CRCs": 1, "level-2 header CRCs": 1}
        for what, image in CASES.items():
            with self.subTest(what):
                archive = os.path.join(self.dir, "T.LZH")
                with open(archive, "wb") as f:
                    f.write(image)
                listed = self.listed(archive)
                got = self.extracted(archive)
                self.assertEqual(sorted(listed), sorted(got), "listed and extracted differ")
                self.assertEqual(len(listed), expected[what])
                for name, data in DOCS:
                    if name.decode() in got:
                        self.assertEqual(got[name.decode()], data, name)

    def test_the_end_is_no_damage_and_damage_is_said_by_every_reader(self):
        ends = ("clean", "no end byte", "1Ah padding", "a program's tail", "zeros between")
        damaged = ("a damaged header", "bytes between", "level-2 header CRCs", "a member cut short",
                   "a packed size two too large")
        for what in ends + damaged:
            with self.subTest(what):
                archive = os.path.join(self.dir, "T.LZH")
                with open(archive, "wb") as f:
                    f.write(CASES[what])
                said = what in damaged
                r = subprocess.run([BINARY, "--list", archive], cwd=self.dir, capture_output=True, env=ENV)
                self.assertEqual(r.returncode, 1 if said else 0, r.stderr)
                self.assertEqual(b"damaged" in r.stderr or b"ends inside" in r.stderr, said, r.stderr)
                for command in ("t", "l", "e"):
                    out = tempfile.mkdtemp(dir=self.dir)
                    r = subprocess.run([LHA, command, "-m", archive], cwd=out, capture_output=True, env=ENV)
                    self.assertEqual(r.returncode, 1 if said else 0, (command, r.stderr))


if __name__ == "__main__":
    unittest.main()
