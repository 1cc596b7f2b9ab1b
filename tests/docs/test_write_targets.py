# SPDX-License-Identifier: GPL-3.0-or-later
"""Title writes reach exactly the file the list shows: never a file of
another folder, never through a link out of the drive or onto a file of
another kind, and never blocked by what an earlier run left behind."""
import os
import unittest

from zamkit import FolderCase, field, listed_names, title_on, write_program

LEVEL = "DDDDDDDD"        # nine bytes a level with its backslash
REFUSED = "ディレクトリに移動出来ませんでした : " + LEVEL
OPEN_FAILED = "ファイルがオープン出来ませんでした : "


class DeepFolders(FolderCase):
    """A folder whose DOS path (A:\\ and 28 levels) is 254 bytes, holding
    DOC.JSW, one more level (263 bytes) and EDGE (259 bytes)."""

    def setUp(self):
        super().setUp()
        self.upper = self.subdir(*[LEVEL] * 28)
        self.deep = self.subdir(*[LEVEL] * 29)
        self.doc(os.path.join(self.upper, "DOC.JSW"), "upper")
        self.doc(os.path.join(self.deep, "DOC.JSW"), "deep")
        self.edge = self.subdir(*[LEVEL] * 28, "EDGE")   # 254 + 5 = 259 bytes
        self.doc(os.path.join(self.edge, "E.JSW"), "edge")
        self.shell = write_program(self.path("shell"), "cd /\n")

    def run_upper(self, keys):
        res = self.run_keys(keys + ["q"], cwd=self.upper, drives="A=" + self.dir,
                            env={"COMSPEC": self.shell})
        self.assertExit(res)
        return res

    def test_a_folder_the_machine_cannot_hold_is_refused_and_nothing_changes(self):
        # Rows: "..", DDDDDDDD, EDGE, DOC.JSW. RETURN on DDDDDDDD, a key for
        # the message, the shell, then an edit of DOC.JSW.
        res = self.run_upper(["DOWN", "RETURN", "SPACE", "x", "DOWN", "DOWN", "RETURN", "text:new",
                              "RETURN", "RETURN"])
        refused = res.screen_with(REFUSED)
        self.assertIsNotNone(refused, res.screens[2].dump())
        self.assertEqual(listed_names(refused), ["..", LEVEL, "EDGE", "DOC.JSW"])
        self.assertEqual(refused.text(9, 1, 3), "A:\\")
        self.assertEqual(field(os.path.join(self.deep, "DOC.JSW"))[:5], b"deep\0")
        self.assertTrue(field(os.path.join(self.upper, "DOC.JSW")).startswith(b"new"))

    def test_a_folder_of_259_bytes_is_entered_and_its_own_file_written(self):
        res = self.run_upper(["DOWN", "DOWN", "RETURN", "DOWN", "RETURN", "text:new", "RETURN", "RETURN"])
        self.assertIsNone(res.screen_with(REFUSED))
        self.assertTrue(field(os.path.join(self.edge, "E.JSW")).startswith(b"new"))
        self.assertEqual(field(os.path.join(self.upper, "DOC.JSW"))[:6], b"upper\0")

    def test_a_start_folder_too_deep_is_said_on_stderr(self):
        res = self.run_keys(["q"], cwd=self.deep, drives="A=" + self.dir)
        self.assertNotEqual(res.exit_code, 0)
        self.assertIn("too deep", res.stderr)
        self.assertEqual(res.screens, [])


class Links(FolderCase):
    """Drive A is drive/; links in it point out of it, onto other kinds of
    file and onto a document of its own kind."""

    LINKS = {"OUT.JSW": "../victim.txt", "OUTDOC.JSW": "../outside.jsw",
             "TXT.JSW": "notes.txt", "KIND.JSW": "SUB/fig.jsh", "GOOD.JSW": "SUB/real.jsw"}
    KEPT = ["victim.txt", "outside.jsw", "drive/notes.txt", "drive/SUB/fig.jsh"]

    def setUp(self):
        super().setUp()
        self.drive = self.subdir("drive", "SUB")[:-4]
        with open(self.path("victim.txt"), "wb") as f:
            f.write(bytes(range(256)) * 2)
        with open(self.path("drive", "notes.txt"), "wb") as f:
            f.write(b"n" * 200)
        self.doc("outside.jsw", "outside")
        self.doc(os.path.join(self.drive, "SUB", "fig.jsh"), "figure")
        self.doc(os.path.join(self.drive, "SUB", "real.jsw"), "real")
        for name, target in self.LINKS.items():
            os.symlink(target, os.path.join(self.drive, name))
        self.before = {rel: self.contents(rel) for rel in self.KEPT}

    def contents(self, rel):
        with open(self.path(rel), "rb") as f:
            return f.read()

    def run_drive(self, keys):
        res = self.run_keys(keys + ["q"], cwd=self.drive, drives="A=" + self.drive)
        self.assertExit(res)
        return res

    def assertNothingOutsideChanged(self):
        for rel in self.KEPT:
            self.assertEqual(self.contents(rel), self.before[rel], rel)
        for name, target in self.LINKS.items():
            self.assertEqual(os.readlink(os.path.join(self.drive, name)), target)

    def test_clear_writes_only_through_the_link_onto_a_document_of_its_kind(self):
        # Rows: SUB, GOOD, KIND, OUT, OUTDOC, TXT; all five documents marked.
        refused = ["KIND.JSW", "OUT.JSW", "OUTDOC.JSW", "TXT.JSW"]
        res = self.run_drive(["d"] + ["DOWN", "SPACE"] * 5 + ["RETURN", "RETURN"] + ["SPACE"] * 4)
        self.assertEqual(title_on(res.screens[0], "GOOD.JSW"), "real")
        for name in refused:
            self.assertIsNotNone(res.screen_with(OPEN_FAILED + name), name)
        self.assertNothingOutsideChanged()
        self.assertEqual(field(os.path.join(self.drive, "SUB", "real.jsw")), b"\0" * 60)

    def test_editing_a_link_out_of_the_drive_says_it_cannot_be_opened(self):
        res = self.run_drive(["DOWN", "DOWN", "DOWN", "RETURN", "DEL", "text:x", "RETURN", "RETURN", "SPACE"])
        self.assertIsNotNone(res.screen_with(OPEN_FAILED + "OUT.JSW"), res.screens[-2].dump())
        self.assertNothingOutsideChanged()


if __name__ == "__main__":
    unittest.main()
