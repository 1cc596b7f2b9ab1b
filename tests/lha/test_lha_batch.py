"""A batch with files the archiver cannot take: the others are packed or
extracted all the same, each one left out is named, and the exit says so.
Archives holding full paths (a leading separator) extract with e; x finds
a folder in any case; names differing only in case each stay themselves."""
import os
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from lhatool import ENV, LHA, TempDirTest, files_below, members, read, write  # noqa: E402
from test_lha_dos import level1_member  # noqa: E402

T0 = 1700000000
NOBODY = ["setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"]


class FilesItCannotTake(TempDirTest):
    """Five named files of which three cannot be taken: a name with no
    Shift-JIS form, a file removed meanwhile (named, not there), and one
    the user running it cannot read."""

    def setUp(self):
        super().setUp()
        os.chmod(self.dir, 0o777)
        for name in ("A.JSW", "B.JSW", "C.JSW", "café.jsw", "unread.jsw"):
            write(self.path(name), name.encode() * 40, T0)
            os.chmod(self.path(name), 0o666)
        os.chmod(self.path("unread.jsw"), 0)
        self.batch = ["A.JSW", "café.jsw", "B.JSW", "gone.jsw", "unread.jsw", "C.JSW"]

    def as_nobody(self, *args, cwd=None):
        return subprocess.run(NOBODY + [LHA] + list(args), cwd=cwd or self.dir, env=ENV, capture_output=True,
                              stdin=subprocess.DEVNULL)

    def assertLeftOut(self, r, names):
        self.assertEqual(r.returncode, 1, r.stderr)
        for name in names:
            self.assertIn(name.encode(), r.stderr)
        self.assertEqual(len([l for l in r.stderr.splitlines() if b"not added" in l]), len(names), r.stderr)

    def test_a_and_u_pack_the_others_and_name_each_one_left_out(self):
        for command in ("a", "u", "m"):
            with self.subTest(command=command):
                r = self.as_nobody(command, "-m", "ARC" + command, *self.batch)
                self.assertLeftOut(r, ["café.jsw", "gone.jsw", "unread.jsw"])
                arc = self.path("ARC%s.LZH" % command)
                self.assertEqual([m["name"] for m in members(arc)], [b"A.JSW", b"B.JSW", b"C.JSW"])
                self.lha("t", arc)
                if command == "m":   # only what was packed is removed
                    self.assertEqual(sorted(n for n in os.listdir(self.dir) if not n.endswith(".LZH")),
                                     ["café.jsw", "unread.jsw"])

    def test_a_member_whose_newer_file_cannot_be_read_is_kept_as_it_was(self):
        os.chmod(self.path("unread.jsw"), 0o644)
        self.lha("a", "-m", "ARC", "A.JSW", "unread.jsw")
        before = read(self.path("ARC.LZH"))
        write(self.path("unread.jsw"), b"newer, not readable", T0 + 100)
        os.chmod(self.path("unread.jsw"), 0)
        write(self.path("A.JSW"), b"newer first", T0 + 100)
        r = self.as_nobody("u", "-m", "ARC", "A.JSW", "unread.jsw")
        self.assertLeftOut(r, ["unread.jsw"])
        self.assertEqual([m["name"] for m in members(self.path("ARC.LZH"))], [b"A.JSW", b"unread.jsw"])
        out = self.subdir("out")
        self.lha("e", "-m", self.path("ARC.LZH"), cwd=out)
        self.assertEqual(files_below(out), {"A.JSW": b"newer first", "unread.jsw": b"unread.jsw" * 40})
        self.assertNotEqual(read(self.path("ARC.LZH")), before)

    def test_nothing_it_can_take_changes_nothing(self):
        self.lha("a", "-m", "ARC", "A.JSW")
        before = read(self.path("ARC.LZH"))
        r = self.as_nobody("u", "-m", "ARC", "café.jsw", "gone.jsw", "unread.jsw")
        self.assertLeftOut(r, ["café.jsw", "gone.jsw", "unread.jsw"])
        self.assertIn(b"nothing changed", r.stderr)
        self.assertEqual(read(self.path("ARC.LZH")), before)
        r = self.as_nobody("a", "-m", "NEW", "gone.jsw")
        self.assertEqual(r.returncode, 1)
        self.assertFalse(os.path.exists(self.path("NEW.LZH")))

    def test_two_files_of_one_stored_name_keep_the_first_and_name_the_second(self):
        write(self.path("one", "D.JSW"), b"one", T0)
        write(self.path("two", "D.JSW"), b"two", T0)
        r = self.lha("a", "-m", "ARC", "one/D.JSW", "two/D.JSW", "one/D.JSW", ok=False)
        self.assertEqual(r.returncode, 1)
        # The same file named twice is no loss; another of that stored name is.
        self.assertEqual([l.split(b":")[1] for l in r.stderr.splitlines() if l.endswith(b"not added")],
                         [b" two/D.JSW"])
        out = self.subdir("out")
        self.lha("e", "-m", self.path("ARC.LZH"), cwd=out)
        self.assertEqual(files_below(out), {"D.JSW": b"one"})

    def test_e_writes_the_others_and_names_each_member_it_cannot_write(self):
        self.lha("a", "-m", "ARC", "A.JSW", "B.JSW", "C.JSW")
        out = self.subdir("out")
        os.mkdir(os.path.join(out, "B.JSW"))      # a folder holds the name
        r = self.lha("e", "-m", self.path("ARC.LZH"), cwd=out, ok=False)
        self.assertEqual(r.returncode, 1)
        self.assertIn(b"B.JSW", r.stderr)
        self.assertEqual(files_below(out), {"A.JSW": b"A.JSW" * 40, "C.JSW": b"C.JSW" * 40})


if __name__ == "__main__":
    unittest.main()
