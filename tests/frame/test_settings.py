# SPDX-License-Identifier: GPL-3.0-or-later
"""Finding and reading ZAM.CFG, seen through FPMODE: 0 shows the page
indicator (" 1/1  Page "), any other value the row count ("    2 Files")."""
import os
import unittest

from framekit import FolderCase, indicator

PAGES = " 1/1  Page "
FILES = "    2 Files"


class SettingsCase(FolderCase):
    def setUp(self):
        super().setUp()
        self.work = self.subdir("WORK")
        self.doc("ONE.JSW", "一", folder=self.work)

    def cfg(self, folder, data):
        if isinstance(data, str):
            data = data.encode("cp932")
        with open(os.path.join(folder, "ZAM.CFG"), "wb") as f:
            f.write(data)

    def shown_indicator(self, path=None):
        env = {"PATH": path if path is not None else "/usr/bin:/bin"}
        r = self.run_keys(["q"], cwd=self.work, env=env)
        self.assertExit(r, 0)
        return indicator(r.screens[0])


class Search(SettingsCase):
    def test_current_directory_first_then_path_in_order(self):
        p1 = self.subdir("P1")
        p2 = self.subdir("P2")
        path = f"{p1}:{p2}"
        self.assertEqual(self.shown_indicator(path), PAGES, "no file anywhere: defaults")
        self.cfg(p2, "FPMODE = 1\n")
        self.assertEqual(self.shown_indicator(path), FILES, "the second PATH directory")
        self.cfg(p1, "FPMODE = 0\n")
        self.assertEqual(self.shown_indicator(path), PAGES, "the first PATH directory wins")
        self.cfg(self.work, "FPMODE = 1\n")
        self.assertEqual(self.shown_indicator(path), FILES, "the current directory wins")
        os.remove(os.path.join(self.work, "ZAM.CFG"))
        self.assertEqual(self.shown_indicator(""), PAGES, "empty PATH: defaults")

    def test_path_folders_and_settings_files_named_in_mixed_case(self):
        # Of names alike but for case, the first in host order takes the
        # plain DOS name and the others an alias: each PATH folder still
        # reads its own file, and "Zam.Cfg" is ZAM.CFG before "zam.cfg".
        upper, lower = self.subdir("MyTools"), self.subdir("mytools")
        self.cfg(upper, "FPMODE = 1\n")
        with open(os.path.join(lower, "zam.cfg"), "wb") as f:
            f.write(b"FPMODE = 0\n")
        self.assertEqual(self.shown_indicator(upper), FILES, "the folder with the plain name")
        self.assertEqual(self.shown_indicator(f"{lower}:{upper}"), PAGES, "the folder with an alias")
        with open(os.path.join(lower, "Zam.Cfg"), "wb") as f:
            f.write(b"FPMODE = 1\n")
        self.assertEqual(self.shown_indicator(lower), FILES, "Zam.Cfg before zam.cfg")

    def test_path_element_ending_in_a_double_byte_character_with_5ch(self):
        # 表 is 95h 5Ch in Shift-JIS; its second byte is no path separator.
        table = self.subdir("表")
        self.cfg(table, "FPMODE = 1\n")
        self.assertEqual(self.shown_indicator(table), FILES)

    def test_drive_root_in_path_gets_no_second_backslash(self):
        root = self.subdir("ROOTB")
        self.cfg(root, "FPMODE = 1\n")
        r = self.run_keys(["q"], cwd=self.work, drives=f"A=/;B={root}", env={"PATH": root})
        self.assertExit(r, 0)
        self.assertEqual(indicator(r.screens[0]), FILES)

    def test_candidates_longer_than_255_characters_are_skipped(self):
        deep = self.dir
        while len(deep) < 270:
            deep = os.path.join(deep, "DEEPDIR")
        os.makedirs(deep)
        self.cfg(deep, "FPMODE = 0\n")
        near = self.subdir("NEAR")
        self.cfg(near, "FPMODE = 1\n")
        self.assertEqual(self.shown_indicator(f"{deep}:{near}"), FILES)


class Lines(SettingsCase):
    def test_file_lines(self):
        cases = [
            ("comment", "; FPMODE = 1\r\n   ;FPMODE = 1\r\n\t; FPMODE=1\r\n", PAGES),
            ("value with comment, CR LF", "FPMODE = 1 ; on\r\n", FILES),
            ("later line wins", "FPMODE = 1\nFPMODE = 0\n", PAGES),
            ("unknown keys around", "COLOR = 3\nfpmode = 0\nFPMODE = 1\nBEEP\n", FILES),
            ("no newline at the end", "FPMODE = 1", FILES),
            ("no '=' form", "FPMODE 1\nFPMODE=1\n", PAGES),
            # A line is read 255 characters at a time; the rest is a line of its own.
            ("rest of a long line", "X" * 255 + "FPMODE = 1\n", FILES),
            ("long line cut inside", "X" * 250 + "FPMODE = 1\n", PAGES),
            ("100 KB line then a line", "A" * 100_000 + "\nFPMODE = 1\n", FILES),
            ("binary garbage", bytes(range(256)) * 40 + b"\nFPMODE = 1\n", FILES),
            ("NUL bytes", b"\0\0\0FPMODE = 0\0\nFPMODE = 1\0junk\n", FILES),
        ]
        for what, data, expected in cases:
            with self.subTest(what):
                self.cfg(self.work, data)
                self.assertEqual(self.shown_indicator(), expected)

    def test_long_text_value(self):
        # Along PATH: a start directory's own commands would be asked about first.
        p1 = self.subdir("P1")
        self.cfg(p1, "MELTOOL = " + "m" * 200 + "\nFPMODE = 1\n")
        self.assertEqual(self.shown_indicator(p1), FILES)


if __name__ == "__main__":
    unittest.main()
