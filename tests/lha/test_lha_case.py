# SPDX-License-Identifier: GPL-3.0-or-later
"""One name, any case, as MS-DOS names are: the archive a name stands for,
and the file an extracted member replaces."""
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from lhatool import TempDirTest, files_below, members, read, write  # noqa: E402

T0 = 1700000000


class ArchiveNames(TempDirTest):
    def setUp(self):
        super().setUp()
        write(self.path("A.JSW"), b"first\n" * 30, T0)
        write(self.path("B.JSW"), b"second\n" * 30, T0)

    def test_a_name_without_extension_finds_the_archive_in_any_case(self):
        for existing, typed in (("DOCS.LZH", "docs"), ("docs.lzh", "DOCS"), ("Docs.Lzh", "DOCS.LZH")):
            with self.subTest(existing=existing, typed=typed):
                for n in os.listdir(self.dir):
                    if n.lower().endswith(".lzh"):
                        os.remove(self.path(n))
                self.lha("a", "-m", "made", "A.JSW")
                os.rename(self.path("made.LZH"), self.path(existing))
                self.lha("u", "-m", typed, "B.JSW")
                self.assertEqual([n for n in os.listdir(self.dir) if n.lower().endswith(".lzh")], [existing])
                self.assertEqual([m["name"] for m in members(self.path(existing))], [b"A.JSW", b"B.JSW"])

    def test_reading_commands_take_the_archive_before_a_plain_file(self):
        self.lha("a", "-m", "docs", "A.JSW")
        os.rename(self.path("docs.LZH"), self.path("docs.lzh"))
        write(self.path("DOCS"), b"not an archive\n")
        self.assertIn(b"A.JSW", self.lha("l", "DOCS").stdout)
        out = self.subdir("out")
        self.lha("e", "-m", self.path("DOCS"), cwd=out)
        self.assertEqual(list(files_below(out)), ["A.JSW"])


class ExtractNextToOtherCase(TempDirTest):
    def setUp(self):
        super().setUp()
        write(self.path("REPORT.JSW"), b"archived\n" * 30, T0)
        self.lha("a", "-m", "ARC", "REPORT.JSW")
        self.out = self.subdir("out")

    def test_the_file_in_another_case_is_replaced_by_the_stamp_rule(self):
        for mtime, switches, replaced in ((T0 - 10, ["-m"], True), (T0 + 10, ["-m"], False),
                                          (T0 + 10, ["-m", "-c"], True)):
            with self.subTest(mtime=mtime, switches=switches):
                write(os.path.join(self.out, "report.jsw"), b"local\n", mtime)
                self.lha("e", *switches, self.path("ARC.LZH"), "REPORT.JSW", cwd=self.out)
                self.assertEqual(files_below(self.out),
                                 {"report.jsw": b"archived\n" * 30 if replaced else b"local\n"})

    def test_an_exact_name_wins_over_another_case(self):
        write(os.path.join(self.out, "report.jsw"), b"lower\n", T0 - 10)
        write(os.path.join(self.out, "REPORT.JSW"), b"upper\n", T0 - 10)
        self.lha("e", "-m", self.path("ARC.LZH"), cwd=self.out)
        self.assertEqual(read(os.path.join(self.out, "report.jsw")), b"lower\n")
        self.assertEqual(read(os.path.join(self.out, "REPORT.JSW")), b"archived\n" * 30)

    def test_x_replaces_a_file_of_another_case_below_a_stored_folder(self):
        os.mkdir(self.path("SUB"))
        write(self.path("SUB", "NOTE.JSW"), b"note\n" * 30, T0)
        self.lha("a", "-m", "-x", "ARC", "SUB/NOTE.JSW")
        write(os.path.join(self.out, "SUB", "note.jsw"), b"old\n", T0 - 10)
        self.lha("x", "-m", self.path("ARC.LZH"), "SUB/NOTE.JSW", cwd=self.out)
        self.assertEqual(files_below(self.out), {"SUB/note.jsw": b"note\n" * 30})


# The seven characters with a JIS and a CP932 Unicode spelling, and their one Shift-JIS code.
SEVEN = [("\u301c", "\uff5e", b"\x81\x60"), ("\u2212", "\uff0d", b"\x81\x7c"), ("\u2016", "\u2225", b"\x81\x61"),
         ("\u00ac", "\uffe2", b"\x81\xca"), ("\u00a2", "\uffe0", b"\x81\x91"), ("\u00a3", "\uffe1", b"\x81\x92"),
         ("\u2014", "\u2015", b"\x81\x5c")]


class TwoSpellings(TempDirTest):
    """A Linux name in either spelling packs under the one code, and melts
    back onto the file of that name; with no such file it gets the CP932
    spelling."""

    def test_both_spellings_pack_and_melt_back_onto_their_file(self):
        for jis, cp932, code in SEVEN:
            for spelling in (jis, cp932):
                with self.subTest(ch=hex(ord(spelling))):
                    work = self.subdir("w%x" % ord(spelling))
                    name = "議事録" + spelling + "1.jsw"
                    write(os.path.join(work, name), b"minutes\n" * 30, T0)
                    r = self.lha("a", "-m", "X", "*.jsw", cwd=work)
                    self.assertEqual(r.returncode, 0, r.stderr)
                    want = "議事録".encode("cp932") + code + b"1.jsw"
                    self.assertEqual([m["name"] for m in members(os.path.join(work, "X.LZH"))], [want])
                    # Melted beside the older original: that file, under its own spelling.
                    write(os.path.join(work, name), b"old\n", T0 - 10)
                    self.lha("e", "-m", "X", cwd=work)
                    self.assertEqual(files_below(work), {name: b"minutes\n" * 30, "X.LZH": read(os.path.join(work, "X.LZH"))})
                    # Melted where no file has the name: the CP932 spelling; the
                    # member is named in either spelling.
                    out = self.subdir("o%x" % ord(spelling))
                    self.lha("e", "-m", os.path.join(work, "X.LZH"), "議事録" + jis + "1.jsw", cwd=out)
                    self.assertEqual(files_below(out), {"議事録" + cp932 + "1.jsw": b"minutes\n" * 30})


if __name__ == "__main__":
    unittest.main()
