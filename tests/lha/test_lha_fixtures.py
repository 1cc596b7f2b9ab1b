# SPDX-License-Identifier: GPL-3.0-or-later
"""Real archives from other archivers: every member that lhasa extracts comes
out of the bundled lha with the same bytes (CRCs checked), and the hostile
regression archives never write outside the current directory."""
import glob
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from lhatool import FIXTURES, TempDirTest, files_below, run  # noqa: E402
import needs  # noqa: E402

# Members the bundled lha's x refuses on purpose, by archive: stored with a
# leading separator (absolute; e takes their file names).
REFUSED = {
    "lhmelt_16536/h0_subdir.lzh", "lhmelt_16536/h1_subdir.lzh", "lhmelt_16536/h2_subdir.lzh",
    "maclha_224/l1_full_subdir.lzh", "maclha_224/l2_full_subdir.lzh",
}
# Members of OS/2 extended attributes (LH/2 keeps them as members of their
# own), which lhasa writes as files and the bundled lha never does.
ATTRIBUTES = {"lh2_222/eas.lzh": {"EAS/hello.txt"}, "lh2_222/easubdir.lzh": {"subdir"}}


def fixture_archives():
    found = []
    for path in sorted(glob.glob(os.path.join(FIXTURES, "*", "*"))):
        rel = os.path.relpath(path, FIXTURES)
        if rel.startswith("regression/") or not path.lower().endswith((".lzh", ".exe", ".com", ".x")):
            continue
        found.append((rel, path))
    return found


@needs.for_class(lambda: (needs.fixture("lzh"), needs.tool("lhasa")))
class RealArchives(TempDirTest):
    def test_every_member_extracts_as_lhasa_extracts_it(self):
        methods = set()
        for rel, path in fixture_archives():
            with self.subTest(archive=rel):
                theirs = self.subdir(rel + ".lhasa")
                ours = self.subdir(rel + ".ours")
                run(["x", path], theirs, tool="lhasa")
                expected = {k: v for k, v in files_below(theirs).items() if k not in ATTRIBUTES.get(rel, ())}
                if not expected:
                    continue  # nothing lhasa can read either
                r = run(["x", "-m", path], ours)
                got = {k.lower(): v for k, v in files_below(ours).items()}
                if rel in REFUSED:
                    self.assertNotEqual(r.returncode, 0)
                    self.assertIn(b"not extracted", r.stderr)
                    continue
                self.assertEqual(r.returncode, 0, r.stderr)
                for name, body in expected.items():
                    self.assertEqual(got.get(name.lower()), body, name)
                listing = run(["v", path], ours).stdout.decode()
                methods |= {w for w in listing.split() if len(w) == 5 and w.startswith("-l") and w.endswith("-")}
                t = run(["t", path], ours)
                self.assertEqual(t.returncode, 0, t.stderr)
        self.assertLessEqual({"-lh0-", "-lh5-", "-lh6-", "-lh7-"}, methods)


@needs.for_class(lambda: needs.fixture("lzh", "lh2_222"))
class ExtendedAttributes(TempDirTest):
    """LH/2 stores a file's OS/2 extended attributes as a member EAS\\<name>
    and a folder's as a member of the folder's name: neither ever becomes a
    file, least of all in the place of the file or folder they belong to."""

    def test_attribute_members_are_passed_over_by_e_and_x(self):
        cases = [("eas.lzh", "e", {"hello.txt", "Apply-Ea.Cmd"}, "EAS/hello.txt"),
                 ("eas.lzh", "x", {"hello.txt", "Apply-Ea.Cmd"}, "EAS/hello.txt"),
                 ("easubdir.lzh", "x", {"subdir/subdir2/hello.txt", "Apply-Ea.Cmd"}, "subdir"),
                 ("easubdir.lzh", "e", {"hello.txt", "Apply-Ea.Cmd"}, "subdir")]
        for archive, command, names, attributes in cases:
            with self.subTest(archive=archive, command=command):
                out = self.subdir(archive + command)
                r = run([command, "-m", os.path.join(FIXTURES, "lh2_222", archive)], out)
                self.assertEqual(r.returncode, 0, r.stderr)
                got = files_below(out)
                self.assertEqual(set(got), names)
                self.assertEqual(got[[n for n in names if n.endswith("hello.txt")][0]], b"hello world \r\n")
                self.assertIn((attributes + "  skipped (OS/2 extended attributes)\n").encode(), r.stdout)


@needs.for_class(lambda: needs.fixture("lzh", "regression"))
class HostileArchives(TempDirTest):
    def setUp(self):
        super().setUp()
        # The extraction runs two levels down, so that anything written "above"
        # is seen.
        self.work = self.subdir(os.path.join("a", "b", "work"))

    def extract(self, name, command="x"):
        return run([command, "-m", os.path.join(FIXTURES, "regression", name)], self.work)

    def outside(self):
        """Files written anywhere in the test's folder but below work/."""
        return sorted(k for k in files_below(self.dir) if not k.startswith(os.path.join("a", "b", "work") + os.sep))

    def test_paths_out_of_the_directory_are_refused_by_x_and_dropped_by_e(self):
        cases = {
            "abspath.lzh": ("/tmp/absolute_path.txt", ["absolute_path.txt"]),
            "dotdot.lzh": (None, ["evil1.txt", "evil2.txt"]),
        }
        for name, (absolute, names) in cases.items():
            for command in ("x", "e"):
                with self.subTest(archive=name, command=command):
                    for n in os.listdir(self.work):
                        os.remove(os.path.join(self.work, n))
                    existed = absolute and os.path.exists(absolute)
                    r = self.extract(name, command)
                    if command == "x":
                        self.assertNotEqual(r.returncode, 0)
                        self.assertIn(b"outside the current directory", r.stderr)
                        self.assertEqual(files_below(self.work), {})
                    else:   # only the file names, in the current directory
                        self.assertEqual(r.returncode, 0, r.stderr)
                        self.assertEqual(sorted(files_below(self.work)), names)
                    self.assertEqual(self.outside(), [])
                    if absolute and not existed:
                        self.assertFalse(os.path.exists(absolute))

    def test_symbolic_link_members_are_refused_and_the_files_stay_inside(self):
        for name in ("symlink1.lzh", "symlink2.lzh", "symlink3.lzh"):
            with self.subTest(archive=name):
                for d, dirs, files in os.walk(self.work, topdown=False):
                    for f in files + dirs:
                        p = os.path.join(d, f)
                        os.rmdir(p) if os.path.isdir(p) and not os.path.islink(p) else os.remove(p)
                passwd = "/tmp/passwd"
                existed = os.path.exists(passwd)
                r = self.extract(name)
                self.assertNotEqual(r.returncode, 0)
                self.assertIn(b"symbolic link", r.stderr)
                got = files_below(self.work)
                for d, dirs, files in os.walk(self.work):
                    for f in files + dirs:
                        self.assertFalse(os.path.islink(os.path.join(d, f)), f)
                if name == "symlink1.lzh":
                    self.assertEqual(list(got), ["foo.txt"])  # the real file after the link; no bar.txt
                else:
                    self.assertEqual(list(got), [os.path.join("etc", "passwd")])
                self.assertEqual(self.outside(), [])
                if not existed:
                    self.assertFalse(os.path.exists(passwd))

    def test_unix_separators_stay_below_the_directory(self):
        self.assertEqual(self.extract("unixsep.lzh", "x").returncode, 0)
        self.assertEqual(files_below(self.work), {os.path.join("SUBDIR", "SUBDIR2", "HELLO.TXT"): b"hello world\n"})
        other = self.subdir("flat")
        self.assertEqual(run(["e", "-m", os.path.join(FIXTURES, "regression", "unixsep.lzh")], other).returncode, 0)
        self.assertEqual(files_below(other), {"HELLO.TXT": b"hello world\n"})

    def test_safe_members_beside_unsafe_ones_are_extracted(self):
        r = self.extract("multiple.lzh", "e")
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(sorted(files_below(self.work)),
                         ["file1.txt", "file2-1.txt", "file2-2.txt", "file3.txt", "file4.txt"])

    def test_escape_sequences_in_names_never_reach_the_terminal(self):
        arc = os.path.join(FIXTURES, "regression", "badterm.lzh")
        for args in (["l", arc], ["v", arc], ["x", "-m", arc], ["t", arc]):
            r = run(args, self.work)
            out = r.stdout + r.stderr
            self.assertNotIn(b"\x1b", out, args)
            self.assertNotIn(b"\x07", out, args)
        self.assertIn(b"\\x1B]2;", run(["l", arc], self.work).stdout)

    def test_a_truncated_archive_fails_and_leaves_no_file(self):
        arc = os.path.join(FIXTURES, "regression", "truncated.lzh")
        self.assertNotEqual(run(["t", arc], self.work).returncode, 0)
        r = run(["e", "-m", arc], self.work)
        self.assertNotEqual(r.returncode, 0)
        self.assertEqual(os.listdir(self.work), [])


if __name__ == "__main__":
    unittest.main()
