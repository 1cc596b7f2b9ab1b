# SPDX-License-Identifier: GPL-3.0-or-later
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

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "lib"))
import needs  # noqa: E402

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
        # The new archive was begun (unread.jsw was to be added) and is gone.
        self.assertFalse([n for n in os.listdir(self.dir) if n.startswith(".lha")])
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


class StoredPaths(TempDirTest):
    """e drops stored folders, so a full path (a leading separator, as
    full-path archives of Windows archivers hold) or ".." among them is
    harmless there; x keeps refusing both."""

    def setUp(self):
        super().setUp()
        self.out = self.subdir("out")

    def archive(self, *members_):
        write(self.path("ARC.LZH"), b"".join(members_) + b"\0")
        return self.path("ARC.LZH")

    def test_e_takes_the_file_name_and_x_refuses(self):
        arc = self.archive(level1_member(b"A.JSW", b"full path", exts=[(0x02, b"\xffDOCS\xff")]),
                           level1_member(b"B.JSW", b"parent", exts=[(0x02, b"..\xffUP\xff")]),
                           level1_member(b"\\LEVEL0\\C.JSW", b"level 0 style"))
        self.lha("e", "-m", arc, cwd=self.out)
        self.assertEqual(files_below(self.out), {"A.JSW": b"full path", "B.JSW": b"parent", "C.JSW": b"level 0 style"})
        # Melt names a member by its stored path.
        for name in os.listdir(self.out):
            os.unlink(os.path.join(self.out, name))
        self.lha("e", "-m", arc, "/DOCS/A.JSW", cwd=self.out)
        self.assertEqual(files_below(self.out), {"A.JSW": b"full path"})
        os.unlink(os.path.join(self.out, "A.JSW"))
        for command in (["x"], ["e", "-x"]):
            with self.subTest(command=command):
                r = self.lha(*command, "-m", arc, cwd=self.out, ok=False)
                self.assertEqual(r.returncode, 1)
                self.assertEqual(r.stderr.count(b"path leads outside"), 3, r.stderr)
                self.assertEqual(files_below(self.path()), {"ARC.LZH": read(arc)})

    def test_full_path_archives_of_a_windows_archiver_extract_with_e(self):
        for level in ("h0", "h1", "h2"):
            with self.subTest(level=level):
                arc = needs.fixture("lzh", "lhmelt_16536", level + "_subdir.lzh")
                out = self.subdir(level)
                self.lha("e", "-m", arc, cwd=out)
                self.assertEqual(files_below(out), {"hello.txt": b"hello world\n"})
                r = self.lha("x", "-m", arc, cwd=out, ok=False)
                self.assertEqual(r.returncode, 1)
                self.assertEqual(os.listdir(out), ["hello.txt"])


class FoldersAndNamesInAnyCase(TempDirTest):
    def test_x_extracts_into_the_folder_there_in_another_case(self):
        for name in ("SUB/A.JSW", "Sub/B.JSW", "SUB/DEEP/C.JSW"):
            write(self.path("src", name), name.encode(), T0)
        self.lha("a", "-m", "-x", "ARC", "SUB/A.JSW", "Sub/B.JSW", "SUB/DEEP/C.JSW", cwd=self.path("src"))
        out = self.subdir("out")
        os.makedirs(os.path.join(out, "sub", "deep"))
        self.lha("x", "-m", self.path("src", "ARC.LZH"), cwd=out)
        self.assertEqual(files_below(out), {"sub/A.JSW": b"SUB/A.JSW", "sub/B.JSW": b"Sub/B.JSW",
                                            "sub/deep/C.JSW": b"SUB/DEEP/C.JSW"})

    def test_names_differing_only_in_case_are_each_packed_and_extracted(self):
        write(self.path("a.jsw"), b"lower" * 30, T0)
        write(self.path("A.JSW"), b"upper" * 30, T0)
        self.lha("a", "-m", "ARC", "a.jsw", "A.JSW")
        self.assertEqual([m["name"] for m in members(self.path("ARC.LZH"))], [b"a.jsw", b"A.JSW"])
        # Updating one replaces that one only.
        write(self.path("A.JSW"), b"newer upper", T0 + 100)
        self.lha("u", "-m", "ARC", "A.JSW")
        want = {"a.jsw": b"lower" * 30, "A.JSW": b"newer upper"}
        out = self.subdir("out")
        self.lha("e", "-m", self.path("ARC.LZH"), cwd=out)
        self.assertEqual(files_below(out), want)
        # Each named member is itself, in either order of the names.
        for names in (["a.jsw"], ["A.JSW"], ["A.JSW", "a.jsw"]):
            with self.subTest(names=names):
                for n in os.listdir(out):
                    os.unlink(os.path.join(out, n))
                self.lha("e", "-m", self.path("ARC.LZH"), *names, cwd=out)
                self.assertEqual(files_below(out), {n: want[n] for n in names})
        # Next to an older a.jsw: it is replaced by its own member, and A.JSW is a file of its own.
        for n in os.listdir(out):
            os.unlink(os.path.join(out, n))
        write(os.path.join(out, "a.jsw"), b"old", T0 - 100)
        self.lha("e", "-m", self.path("ARC.LZH"), "A.JSW", "a.jsw", cwd=out)
        self.assertEqual(files_below(out), want)
        # A member of another case than the one file there still replaces it.
        write(os.path.join(out, "a.jsw"), b"old", T0 - 100)
        os.unlink(os.path.join(out, "A.JSW"))
        write(self.path("only", "A.JSW"), b"only upper", T0)
        self.lha("a", "-m", "ONLY", "only/A.JSW")
        self.lha("e", "-m", self.path("ONLY.LZH"), cwd=out)
        self.assertEqual(files_below(out), {"a.jsw": b"only upper"})


if __name__ == "__main__":
    unittest.main()
