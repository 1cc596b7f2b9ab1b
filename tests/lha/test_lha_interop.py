# SPDX-License-Identifier: GPL-3.0-or-later
"""Archives written by the bundled lha are read back by the independent LZH
readers (lhasa, libarchive's bsdtar, jlha, 7-Zip) with the original bytes."""
import os
import random
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import needs  # noqa: E402
from lhatool import TempDirTest, document, dos_stamp, files_below, japanese_text, members, run, write  # noqa: E402

JAPANESE = "報告書.JSW"


class WrittenArchivesReadBack(TempDirTest):
    @classmethod
    def inputs(cls):
        rng = random.Random(42)
        return {
            "EMPTY.TXT": b"",
            "ONE.BIN": b"\x7f",
            "Repeat.dat": b"abcabcabd" * 120000 + b"\0" * 300000,
            "RANDOM.BIN": rng.randbytes(200000),
            "BIG.TXT": japanese_text(5 * 1024 * 1024, seed=5),
            JAPANESE: document("第一四半期 売上報告", japanese_text(20000)),
            "NOISE.JSW": rng.randbytes(5000),  # a document that does not compress
            "T1.JSW": b"a",                     # documents too small to compress
            "T4.JSW": b"abcd",
        }

    def setUp(self):
        super().setUp()
        self.src = self.subdir("src")
        self.data = self.inputs()
        for i, (name, body) in enumerate(self.data.items()):
            write(os.path.join(self.src, name), body, mtime=1700000000 + 3600 * i)
        self.lha("a", "-m", "ARC", *self.data.keys(), cwd=self.src)
        self.arc = os.path.join(self.src, "ARC.LZH")

    def assert_extracted(self, out, fold_case=False):
        """Every input came out byte for byte; a reader that does not convert
        Shift-JIS names leaves the one Japanese name as it likes."""
        got = files_below(out)
        self.assertEqual(len(got), len(self.data), sorted(got))
        for name, body in self.data.items():
            if name == JAPANESE:
                others = [n for n in got if not n.isascii() or n.lower() == name.lower()]
                self.assertEqual(len(others), 1, sorted(got))
                self.assertEqual(got[others[0]], body, name)
                continue
            match = [n for n in got if n == name or (fold_case and n.lower() == name.lower())]
            self.assertEqual(len(match), 1, (name, sorted(got)))
            self.assertEqual(got[match[0]], body, name)

    def test_headers_are_level_1_msdos_with_shift_jis_names(self):
        ms = {m["name"]: m for m in members(self.arc)}
        self.assertEqual(set(ms), {n.encode("cp932") for n in self.data})
        for name, body in self.data.items():
            m = ms[name.encode("cp932")]
            self.assertEqual((m["level"], m["os"], m["checksum_ok"]), (1, "M", True), name)
            self.assertEqual(m["original"], len(body), name)
            st = os.stat(os.path.join(self.src, name))
            self.assertEqual((m["date"], m["time"]), dos_stamp(st.st_mtime), name)
            self.assertEqual(m["attr"], 0x20, name)
        method = {n.decode("cp932"): m["method"] for n, m in ms.items()}
        self.assertEqual(method["EMPTY.TXT"], "-lh0-")
        self.assertEqual(ms[b"EMPTY.TXT"]["packed"], 0)
        self.assertEqual(method["RANDOM.BIN"], "-lh0-")  # compression would not pay
        for stored in ("NOISE.JSW", "T1.JSW", "T4.JSW"):  # stored when compression does not pay
            self.assertEqual((method[stored], ms[stored.encode()]["packed"]), ("-lh0-", len(self.data[stored])))
        self.assertEqual(method[JAPANESE], "-lh5-")
        self.assertEqual(method["BIG.TXT"], "-lh5-")
        self.assertLess(ms[b"BIG.TXT"]["packed"], len(self.data["BIG.TXT"]) // 2)

    def test_lhasa_tests_and_extracts_them(self):
        r = run(["t", self.arc], self.dir, tool="lhasa")
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
        out = self.subdir("out-lhasa")
        self.assertEqual(run(["e", self.arc], out, tool="lhasa").returncode, 0)
        self.assert_extracted(out, fold_case=True)  # lhasa lowercases all-capital MS-DOS names

    def test_bsdtar_lists_and_extracts_them(self):
        opts = ["--options", "hdrcharset=CP932"]  # libarchive needs the charset of MS-DOS names
        r = run(opts + ["-tf", self.arc], self.dir, tool="bsdtar")
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(sorted(r.stdout.decode().split("\n")[:-1]), sorted(self.data))
        out = self.subdir("out-bsdtar")
        r = run(opts + ["-xf", self.arc], out, tool="bsdtar")
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(files_below(out), self.data)

    def test_jlha_extracts_them(self):
        # jlha exits 0 even on a damaged archive: only the bytes tell.
        out = self.subdir("out-jlha")
        run(["x", self.arc], out, tool="jlha")
        self.assert_extracted(out)

    def test_7zip_tests_and_extracts_them(self):
        r = run(["t", self.arc], self.dir, tool="7zz")
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
        out = self.subdir("out-7zip")
        r = run(["x", "-y", "-o" + out, self.arc], self.dir, tool="7zz")
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
        self.assert_extracted(out)

    def test_it_reads_back_its_own_archives(self):
        self.lha("t", self.arc)
        out = self.subdir("out-own")
        self.lha("e", "-m", self.arc, cwd=out)
        self.assertEqual(files_below(out), self.data)
        for name in self.data:
            self.assertEqual(int(os.stat(os.path.join(out, name)).st_mtime) // 2,
                             int(os.stat(os.path.join(self.src, name)).st_mtime) // 2, name)


class SmallestLh5(TempDirTest):
    """-lh5- at least as small as the smallest of the real archivers: gpl-2
    under 6,980 bytes, the long text of the LHA 2.13 fixture under 83,958;
    and no larger than jlha's on text of a few words repeated, where each
    word's start has a hundred earlier copies in reach."""

    def packed_size(self, name, body):
        write(self.path(name), body)
        self.lha("a", "ARC", name)
        m = members(self.path("ARC.LZH"))[-1]
        self.assertEqual(m["method"], "-lh5-")
        out = self.subdir("out-" + name)
        self.assertEqual(run(["e", self.path("ARC.LZH"), name], out, tool="lhasa").returncode, 0)
        self.assertEqual(files_below(out), {name.lower(): body})
        return m["packed"]

    def test_records(self):
        with open("/usr/share/common-licenses/GPL-2", "rb") as f:
            gpl = f.read()
        out = self.subdir("fixture")
        self.assertEqual(run(["e", needs.fixture("lzh", "lha213", "lh5_long.lzh")], out, tool="lhasa").returncode, 0)
        (long_text,) = files_below(out).values()
        for name, body, record in (("gpl-2", gpl, 6980), ("long.txt", long_text, 83958)):
            with self.subTest(name=name):
                self.assertLess(self.packed_size(name, body), record)

    def test_few_words_repeated_no_larger_than_jlha(self):
        rng = random.Random(16)
        words = [w.encode("cp932") for w in "本日 会議 資料 報告 予定 確認 担当 部長 課長 営業 売上 前年 比較 増加 減少 計画".split()]
        body = b"".join(rng.choice(words) + (b"\x81\x42\r\n" if rng.random() < 0.1 else b"")
                        for _ in range(150000))
        ours = self.packed_size("words.txt", body)
        self.assertEqual(run(["c1o5", self.path("JLHA.LZH"), "words.txt"], self.dir, tool="jlha").returncode, 0)
        (theirs,) = members(self.path("JLHA.LZH"))
        self.assertLessEqual(ours, theirs["packed"], len(body))


if __name__ == "__main__":
    unittest.main()
