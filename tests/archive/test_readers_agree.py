# SPDX-License-Identifier: GPL-3.0-or-later
"""The three readers of an archive agree member for member: the archive view
(on the scripted console), --list and the bundled lha's v and l. Over every
archive of the shared fixtures and over archives made here (by jlha, by the
bundled lha, byte by byte: levels 0 to 3, -lhx-, a member shorter than the
decoded start, padding, extended attributes, folders, damage), each lists
the same documents in the same order with the same titles, and each says
the archive is damaged exactly when the others do."""
import glob
import os
import shutil
import struct
import subprocess
import tempfile
import unittest

import archkit
import needs
import zam
import zamkit
from archkit import ArchiveCase, crc16, document, level1_member, listed_names

DAMAGED = "圧縮ファイルが壊れているため、一部のファイルを表示出来ません"
LIBEXEC = os.environ.get("ZAMORAX_LIBEXEC") or os.path.join(os.path.dirname(zam.binary()), "libexec", "zamorax")
LHA = os.path.join(LIBEXEC, "lha")
ENV = dict(os.environ, TZ="UTC", LC_ALL="C.UTF-8")
DOCUMENT_KINDS = (".JSW", ".JAW", ".JBW", ".CTL", ".JSH", ".JAH", ".JAC")


def stored_as(name, content, data, method):
    """A level-1 member of content whose packed data is data."""
    rest = (method + struct.pack("<IIHHBBB", len(data), len(content), 0x48E3, 0x2465, 0x20, 1, len(name))
            + name + struct.pack("<HcH", crc16(content), b"M", 0))
    return bytes([len(rest), sum(rest) & 0xFF]) + rest + data


def with_ext(member, exts):
    """A level-1 member (from level1_member) given extended headers
    [(type, data)] before its data; the packed size counts them."""
    base = bytearray(member[:member[0] + 2])
    data = member[member[0] + 2:]
    chain = b"".join(bytes([t]) + d + struct.pack("<H", 3 + len(exts[i + 1][1]) if i + 1 < len(exts) else 0)
                     for i, (t, d) in enumerate(exts))
    base[-2:] = struct.pack("<H", 3 + len(exts[0][1]))
    base[7:11] = struct.pack("<I", struct.unpack("<I", bytes(base[7:11]))[0] + len(chain))
    base[1] = sum(base[2:]) & 0xFF
    return bytes(base) + chain + data


def level3_member(name, content):
    """A stored member with a level-3 header: sizes 4 bytes wide, the name in
    extended header 01h."""
    ext = struct.pack("<I", 5 + len(name)) + b"\1" + name + struct.pack("<I", 0)
    return (struct.pack("<H", 4) + b"-lh0-" + struct.pack("<III", len(content), len(content), 889088826)
            + bytes([0x20, 3]) + struct.pack("<H", crc16(content)) + b"U" + struct.pack("<I", 28 + len(ext))
            + ext + content)


def written_archives():
    """Archives written byte by byte: name -> bytes."""
    a = level1_member(b"A.JSW", document("一番", 300), method=b"-lh0-")
    b = level1_member(b"B.JSW", document("二番", 300))
    short = level1_member(b"SHORT.JSW", document("短い", 100), method=b"-lh0-")
    short5 = level1_member(b"TINY.JSW", document("小さい", 100))
    lhx_doc = document("拡張方式", 300)
    lhx = stored_as(b"LHX.JSW", lhx_doc, archkit.lh5_literals(lhx_doc, position_bits=5), b"-lhx-")
    attributes = with_ext(level1_member(b"EAS\\REPORT.JSW", bytes(300), method=b"-lh0-"),
                          [(0x4F, b"REPORT.JSW\xff")])
    report = level1_member(b"REPORT.JSW", document("本物", 300), method=b"-lh0-")
    bad = bytearray(b)
    bad[1] ^= 1
    body = a + b + short
    return {
        "levels 1 and 3, -lhx-, short members": a + level3_member(b"THREE.JSW", document("三層", 300)) + lhx
        + short + short5 + b"\0",
        "1Ah padding": body + b"\x1a" * (128 - len(body) % 128),
        "a program's tail": body + b"\r\nThis program needs MS-DOS 3.1 or later.\r\n$",
        "folders that differ": level1_member(b"ONE\\OK.JSW", document("一つ目", 300))
        + level1_member(b"TWO\\OK.JSW", document("二つ目", 300)) + b"\0",
        "extended attributes": attributes + report + b"\0",
        "a stub before": b"MZ" + b"\x90" * 700 + body + b"\0",
        "a member cut short": body[:-30],
        "a damaged header": a + bytes(bad) + short + b"\0",
        "bytes where a header should be": a + b"JUNKJUNK" + b + b"\0",
    }


class ReadersAgree(ArchiveCase):

    def view(self):
        """The view's rows (name, title) of T.LZH and whether it said the
        archive is damaged."""
        res = self.run_keys(["RETURN", "SPACE", "q", "q"])
        screen = res.screens[1]
        rows = [(n, zamkit.title(screen, i)) for i, n in enumerate(listed_names(screen))]
        self.assertLess(len(rows), 16, "the generated archives fit a page")
        return rows, DAMAGED in screen.row(24)

    def listing(self, archive):
        r = subprocess.run([zam.binary(), "--list", archive], capture_output=True, env=ENV)
        rows = [line.split("\t") for line in r.stdout.decode().splitlines()]
        return [(f[1], f[3]) for f in rows], r.returncode, r.stderr.decode()

    def lha(self, command, archive):
        """The documents lha v lists (stored paths with "/"), and its exit status."""
        r = subprocess.run([LHA, command, archive], capture_output=True, env=ENV)
        lines = r.stdout.decode(errors="replace").splitlines()[2:-2]
        names = [lines[i].replace("\\", "/") for i in range(0, len(lines), 2)] if command == "v" else []
        return [n for n in names if n.upper().endswith(DOCUMENT_KINDS)], r.returncode

    def compare(self, archive, label, unlisted=()):
        """Runs the three readers on a copy of archive named T.LZH; unlisted:
        members lha lists that the others do not (extended attributes, a
        member cut short)."""
        with self.subTest(archive=label):
            for n in os.listdir(self.dir):
                os.remove(self.path(n))
            archive = shutil.copy(archive, self.path("T.LZH"))
            rows, view_damaged = self.view()
            listed, status, err = self.listing(archive)
            members, v_status = self.lha("v", archive)
            _, l_status = self.lha("l", archive)
            members = [m for m in members if m not in unlisted]
            self.assertEqual([m for m, _ in listed], members)
            self.assertEqual(len(rows), len(listed), (rows, listed))
            for (name, title), (member, listed_title) in zip(rows, listed):
                file_name = member.rsplit("/", 1)[-1]
                base, _, ext = file_name.partition(".")
                if file_name.isascii() and len(base) <= 8 and len(ext) <= 3:
                    self.assertEqual(name, file_name.upper())
                self.assertEqual(title, listed_title.rstrip(), member)
            damaged = status != 0
            self.assertEqual(view_damaged, damaged, err)
            # lha also fails an archive with no member at all, which is no damage.
            if members or damaged:
                self.assertEqual(v_status != 0, damaged, err)
                self.assertEqual(l_status != 0, damaged, err)
            return listed

    def test_every_fixture_archive(self):
        root = needs.fixture("lzh")
        for path in sorted(glob.glob(os.path.join(root, "*", "*"))):
            if path.lower().endswith((".lzh", ".exe", ".com", ".x")):
                self.compare(path, os.path.relpath(path, root))

    def test_archives_written_byte_by_byte(self):
        out = tempfile.mkdtemp(prefix="zamagree")
        self.addCleanup(shutil.rmtree, out, True)
        listed = {}
        for label, image in written_archives().items():
            path = os.path.join(out, label.replace(" ", "_") + ".lzh")
            with open(path, "wb") as f:
                f.write(image)
            listed[label] = self.compare(path, label, unlisted=("EAS/REPORT.JSW", "SHORT.JSW" if "cut" in label else ""))
        self.assertEqual([m for m, _ in listed["levels 1 and 3, -lhx-, short members"]],
                         ["A.JSW", "THREE.JSW", "LHX.JSW", "SHORT.JSW", "TINY.JSW"])
        self.assertEqual(listed["levels 1 and 3, -lhx-, short members"][2][1], "拡張方式")
        self.assertEqual(listed["levels 1 and 3, -lhx-, short members"][4][1], "小さい")
        self.assertEqual(listed["extended attributes"], [("REPORT.JSW", "本物")])
        self.assertEqual(listed["folders that differ"], [("ONE/OK.JSW", "一つ目"), ("TWO/OK.JSW", "二つ目")])
        for label in ("1Ah padding", "a program's tail", "a stub before"):
            self.assertEqual(len(listed[label]), 3, label)

    def test_archives_of_jlha_and_the_bundled_lha(self):
        jlha = needs.tool("jlha")
        out = tempfile.mkdtemp(prefix="zamagree")
        self.addCleanup(shutil.rmtree, out, True)
        os.makedirs(os.path.join(self.stage, "SUB"))
        names = [self.staged("REPORT.JSW", document("四半期報告書", 2000)),
                 self.staged("TINY.JSW", document("小さい", 100)),
                 self.staged(os.path.join("SUB", "PLAN.JSH"), document("図面", 1500)),
                 self.staged("NOTE.TXT", b"a note\n" * 40)]
        made = []
        for options in ("c0o5", "c1o5", "c2o5", "c1o6", "c1o7", "c1z"):
            path = os.path.join(out, options + ".lzh")
            subprocess.run([jlha, options, path] + names, cwd=self.stage, check=True, capture_output=True)
            made.append((path, "jlha " + options))
        path = os.path.join(out, "ours.lzh")
        subprocess.run([LHA, "a", "-x", path] + names, cwd=self.stage, check=True, capture_output=True, env=ENV)
        made.append((path, "the bundled lha"))
        for path, label in made:
            listed = self.compare(path, label)
            self.assertEqual([m for m, _ in listed], ["REPORT.JSW", "TINY.JSW", "SUB/PLAN.JSH"], label)


if __name__ == "__main__":
    unittest.main()
