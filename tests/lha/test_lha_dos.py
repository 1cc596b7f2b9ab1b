# SPDX-License-Identifier: GPL-3.0-or-later
"""The command line of MS-DOS LHA 2.x: its commands and switches, its own
wildcards and recursion, a home directory, errors on damaged archives, and
what extraction takes from crafted headers (owner, Unix time)."""
import os
import struct
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from lhatool import TempDirTest, files_below, level1_member, members, read, write  # noqa: E402

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "archive"))
from archkit import crc16  # noqa: E402

T0 = 1700000000


class SwitchesAndCommands(TempDirTest):
    def setUp(self):
        super().setUp()
        write(self.path("A.JSW"), b"first document " * 40, T0)
        write(self.path("b.jsw"), b"second", T0 + 10)

    def test_each_switch_works_or_is_refused_as_not_supported(self):
        # Works: a pack with the switch succeeds and the archive lists.
        os.mkdir(self.path("TMP"))
        works = ["-m", "-m1", "-m0", "-c", "-c1", "-x", "-x1", "-x0", "-r", "-r1", "-r2", "-r0", "-p", "-p1",
                 "-n", "-n1", "-n2", "-t", "-t1", "-a", "-a1", "-z", "-z1", "-h", "-h1", "-mc", "-m+", "-m-", "/m",
                 "-wTMP", "-w=TMP", "/wTMP"]
        refused = ["-m2", "-x2", "-h0", "-h2", "-o", "-z2", "-r3", "-n3"]
        for i, sw in enumerate(works):
            with self.subTest(switch=sw):
                arc = "W%d.LZH" % i
                self.lha("a", sw, arc, "A.JSW")
                self.assertEqual([m["name"] for m in members(self.path(arc))], [b"A.JSW"])
        for sw in refused:
            with self.subTest(switch=sw):
                r = self.lha("a", sw, "R.LZH", "A.JSW", ok=False)
                self.assertEqual(r.returncode, 2)
                self.assertIn(b"not supported", r.stderr)
                self.assertNotIn(b"unknown", r.stderr)
                self.assertFalse(os.path.exists(self.path("R.LZH")))
        for sw, said in (("-q", b"unknown switch"), ("-w", b"-w needs a folder"), ("-wNONE", b"no folder")):
            r = self.lha("a", sw, "R.LZH", "A.JSW", ok=False)
            self.assertEqual(r.returncode, 2)
            self.assertIn(said, r.stderr)
            self.assertFalse(os.path.exists(self.path("R.LZH")))
        self.assertEqual(os.listdir(self.path("TMP")), [])   # the work folder keeps nothing

    def test_switch_effects(self):
        self.lha("a", "-z", "Z", "A.JSW")
        self.assertEqual(members(self.path("Z.LZH"))[0]["method"], "-lh0-")
        self.lha("a", "Z", "b.jsw")
        self.assertEqual(members(self.path("Z.LZH"))[0]["method"], "-lh0-")  # kept as it was
        self.lha("a", "-t", "T", "A.JSW", "b.jsw")
        self.assertEqual(int(os.stat(self.path("T.LZH")).st_mtime), T0 + 10)
        r = self.lha("a", "-n2", "Q", "A.JSW")
        self.assertEqual(r.stdout, b"")

    def test_freshen_move_delete_and_print(self):
        self.lha("a", "ARC", "A.JSW")
        write(self.path("b.jsw"), b"second", T0 + 10)
        write(self.path("A.JSW"), b"newer first", T0 + 100)
        self.lha("f", "ARC", "A.JSW", "b.jsw")  # only members already there
        self.assertEqual([m["name"] for m in members(self.path("ARC.LZH"))], [b"A.JSW"])
        self.assertEqual(self.lha("p", "-n2", "ARC", "a.jsw").stdout, b"newer first")
        self.lha("m", "ARC", "b.jsw")
        self.assertFalse(os.path.exists(self.path("b.jsw")))
        self.assertEqual([m["name"] for m in members(self.path("ARC.LZH"))], [b"A.JSW", b"b.jsw"])
        self.lha("d", "ARC", "A.JSW")
        self.assertEqual([m["name"] for m in members(self.path("ARC.LZH"))], [b"b.jsw"])
        r = self.lha("d", "ARC", "NONE.JSW", ok=False)
        self.assertEqual(r.returncode, 1)
        self.assertIn(b"NONE.JSW: not in the archive", r.stderr)
        self.lha("d", "ARC", "*.*")
        self.assertFalse(os.path.exists(self.path("ARC.LZH")))  # nothing left: removed

    def test_self_extracting_is_refused(self):
        r = self.lha("s", "ARC", ok=False)
        self.assertEqual(r.returncode, 2)
        self.assertIn(b"self-extracting archives are not made", r.stderr)


class DosHabits(TempDirTest):
    """What a batch file of MS-DOS LHA does goes on working: help with exit
    0, @file response files, a work folder, paths that start with "/"."""

    def setUp(self):
        super().setUp()
        write(self.path("A.JSW"), b"first " * 100, T0)
        write(self.path("報告.JSW"), b"report " * 100, T0)
        write(self.path("C.JSW"), b"third " * 100, T0)

    def test_help_is_no_error(self):
        for args in ([], ["--help"], ["-h"], ["/?"], ["-?"]):
            with self.subTest(args=args):
                r = self.lha(*args)
                self.assertIn(b"usage: lha <command>", r.stdout)
                self.assertEqual(r.stderr, b"")

    def test_response_files_name_one_file_a_line(self):
        # UTF-8 and Shift-JIS lines, CR LF, a blank line; and names beside it.
        write(self.path("LIST.TXT"), "A.JSW\r\n".encode() + "報告.JSW".encode("cp932") + b"\r\n\r\n")
        self.lha("a", "ARC", "@LIST.TXT", "C.JSW")
        self.assertEqual([m["name"] for m in members(self.path("ARC.LZH"))],
                         [b"A.JSW", "報告.JSW".encode("cp932"), b"C.JSW"])
        write(self.path("PICK.TXT"), "報告.JSW\n".encode())
        out = self.subdir("out")
        self.lha("e", "-m", self.path("ARC.LZH"), "@" + self.path("PICK.TXT"), cwd=out)
        self.assertEqual(list(files_below(out)), ["報告.JSW"])
        r = self.lha("a", "ARC", "@NONE.TXT", ok=False)
        self.assertEqual(r.returncode, 2)
        self.assertIn(b"@NONE.TXT: cannot read the response file: No such file or directory", r.stderr)

    def test_a_path_that_starts_with_a_slash_is_a_path(self):
        r = self.lha("l", "/nosuch.lzh", ok=False)
        self.assertEqual(r.returncode, 1)
        self.assertIn(b"/nosuch.lzh: No such file or directory", r.stderr)
        self.lha("a", self.path("NEW.LZH"), self.path("A.JSW"))   # "/..." names, new and existing
        self.assertEqual([m["name"] for m in members(self.path("NEW.LZH"))], [b"A.JSW"])
        self.lha("a", "/m", "NEW", "C.JSW")                        # a switch that names nothing
        self.assertEqual(len(members(self.path("NEW.LZH"))), 2)

    def test_the_work_folder_holds_the_temporary_archive(self):
        work = self.subdir("work")
        self.lha("a", "-w" + work, "ARC", "A.JSW")
        self.lha("u", "/w" + work, "ARC", "C.JSW")
        self.assertEqual([m["name"] for m in members(self.path("ARC.LZH"))], [b"A.JSW", b"C.JSW"])
        self.assertEqual(os.listdir(work), [])
        self.assertFalse([n for n in os.listdir(self.dir) if n.startswith(".lha")])


class WildcardsAndRecursion(TempDirTest):
    def setUp(self):
        super().setUp()
        for n in ("top.jsw", "TOP2.JSW", "note.txt", ".hidden.jsw", "sub/inner.Jsw", "sub/deep/last.JSW",
                  "sub/deep/x.txt"):
            write(self.path(n), n.encode(), T0)

    def names(self, arc="ARC.LZH"):
        """Stored paths, with the directory of a level-1 extended header (type 2, 0xFF between parts)."""
        out = []
        for m in members(self.path(arc)):
            dirs = [e[1:-2].replace(b"\xff", b"\\") for e in m["ext"] if e[0] == 2]
            out.append((b"".join(dirs) + m["name"]).decode())
        return sorted(out)

    def test_add_matches_without_case_and_recurses_with_r(self):
        self.lha("a", "ARC", "*.JSW")
        self.assertEqual(self.names(), ["TOP2.JSW", "top.jsw"])
        self.lha("a", "-a", "HID", "*.jsw")
        self.assertEqual(self.names("HID.LZH"), [".hidden.jsw", "TOP2.JSW", "top.jsw"])
        self.lha("a", "-r", "REC", "*.jsw")
        self.assertEqual(self.names("REC.LZH"), ["TOP2.JSW", "sub\\deep\\last.JSW", "sub\\inner.Jsw", "top.jsw"])
        self.lha("a", "-r2", "DIR", "sub")
        self.assertEqual(self.names("DIR.LZH"), ["sub\\deep\\last.JSW", "sub\\deep\\x.txt", "sub\\inner.Jsw"])
        r = self.lha("a", "NONE", "*.xyz", ok=False)
        self.assertEqual(r.returncode, 1)
        self.assertIn(b"no files match", r.stderr)

    def test_list_test_and_extract_take_patterns(self):
        self.lha("a", "-r", "ARC", "*.*")
        listing = self.lha("l", "ARC", "*.txt").stdout.decode()
        self.assertIn("note.txt", listing)
        self.assertIn("x.txt", listing)
        self.assertNotIn("top.jsw", listing)
        self.assertIn("     2 files", listing)
        tested = self.lha("t", "ARC", "t?p*.*").stdout.decode()
        self.assertEqual(sorted(tested.split()), ["OK", "OK", "TOP2.JSW", "top.jsw"])
        out = self.subdir("out")
        self.lha("x", self.path("ARC"), "*.JSW", cwd=out)
        self.assertEqual(sorted(files_below(out)), ["TOP2.JSW", "sub/deep/last.JSW", "sub/inner.Jsw", "top.jsw"])
        # -p: a pattern matches the stored path, so a bare name matches the top level only.
        self.assertNotIn("inner", self.lha("l", "-p", "ARC", "*.jsw").stdout.decode())

    def test_home_directory(self):
        self.lha("a", "ARC", "top.jsw")
        for home in ("OUT\\", "out2/"):
            with self.subTest(home=home):
                self.lha("e", "ARC", home)
                self.assertEqual(files_below(self.path(home[:-1])), {"top.jsw": b"top.jsw"})
        # For a: names are taken below the home directory, stored without it.
        self.lha("a", "SUB", "sub/", "inner.jsw")
        self.assertEqual(self.names("SUB.LZH"), ["inner.Jsw"])


class DamagedArchives(TempDirTest):
    def setUp(self):
        super().setUp()
        for i in range(3):
            write(self.path("F%d.JSW" % i), b"content %d " % i * 200, T0)
        self.lha("a", "ARC", "F0.JSW", "F1.JSW", "F2.JSW")
        self.data = read(self.path("ARC.LZH"))
        self.second = members(self.path("ARC.LZH"))[1]["offset"]

    def check_all_fail(self, data, said):
        write(self.path("BAD.LZH"), data)
        for cmd in ("l", "v", "t", "x", "e", "p"):
            with self.subTest(command=cmd, said=said):
                out = self.subdir("out-" + cmd)
                r = self.lha(cmd, "-m", self.path("BAD.LZH"), cwd=out, ok=False)
                self.assertEqual(r.returncode, 1, r.stdout)
                self.assertIn(said, r.stderr)

    def test_text_file_cut_archive_and_damaged_header(self):
        self.check_all_fail(b"just a text file\n" * 10, b"not an LZH archive")
        self.check_all_fail(self.data[:len(self.data) - 100], b"cut short")
        bad = bytearray(self.data)
        bad[self.second + 2:self.second + 7] = b"?????"  # the second header's method: no longer a header
        self.check_all_fail(bytes(bad), b"damaged header at byte %d" % self.second)

    def test_update_refuses_an_archive_it_cannot_read_to_its_end(self):
        # A level-2 member whose header CRC fails, after the three: no reader
        # gets past it, so a member added behind it would be lost.
        name, data = b"L2.JSW", b"level two"
        ext = struct.pack("<H", 3 + len(name)) + b"\1" + name + struct.pack("<H", 5) + b"\0\xde\xad" + b"\0\0"
        level2 = (struct.pack("<H", 24 + len(ext)) + b"-lh0-" + struct.pack("<IIIBB", len(data), len(data), T0, 0x20, 2)
                  + struct.pack("<H", crc16(data)) + b"U" + ext + data)
        cases = (("cut short", self.data[:len(self.data) - 100]),
                 ("a level-2 header CRC that fails", self.data[:-1] + level2 + b"\0"))
        write(self.path("NEW.JSW"), b"new", T0)
        for what, image in cases:
            with self.subTest(what):
                write(self.path("BAD.LZH"), image)
                r = self.lha("u", "BAD", "NEW.JSW", ok=False)
                self.assertEqual(r.returncode, 1)
                self.assertIn(b"nothing changed", r.stderr)
                self.assertEqual(read(self.path("BAD.LZH")), image)

    def test_name_without_extension_is_the_lzh_archive_first(self):
        write(self.path("ARC"), b"a plain file")
        self.assertIn("F1.JSW", self.lha("l", "ARC").stdout.decode())


class WhatExtractionTakesFromHeaders(TempDirTest):
    def extract(self, member_bytes):
        write(self.path("C.LZH"), member_bytes + b"\0")
        out = self.subdir("out")
        self.lha("e", "-m", self.path("C.LZH"), cwd=out)
        return os.path.join(out, os.listdir(out)[0])

    def test_unix_time_extension_is_utc_and_level2_keeps_odd_seconds(self):
        odd = T0 + 1
        f = self.extract(level1_member(b"U.JSW", b"data", exts=[(0x54, struct.pack("<I", odd))], os_id=b"U"))
        self.assertEqual(int(os.stat(f).st_mtime), odd)
        os.remove(f)
        # Level 0 with the extended area of LHa for UNIX: 'U', version, time.
        name, data = b"Z.JSW", b"zero"
        body = (b"-lh0-" + struct.pack("<IIHHBB", len(data), len(data), 0, 0x5A21, 0x20, 0) + bytes([len(name)]) +
                name + struct.pack("<H", crc16(data)) + b"U\0" + struct.pack("<IHHH", odd, 0o644, 0, 0))
        f = self.extract(bytes([len(body), sum(body) & 0xFF]) + body + data)
        self.assertEqual(int(os.stat(f).st_mtime), odd)
        os.remove(f)
        # Level 2 stores the Unix time itself.
        name, data = b"TWO.JSW", b"two"
        ext = bytes([0x01]) + name + b"\0\0"
        header = (struct.pack("<H", 26 + len(ext)) + b"-lh0-" + struct.pack("<IIIBB", len(data), len(data), odd, 0x20, 2)
                  + struct.pack("<H", crc16(data)) + b"U" + struct.pack("<H", len(ext)) + ext)
        f = self.extract(header + data)
        self.assertEqual(int(os.stat(f).st_mtime), odd)

    def test_sizes_it_cannot_give_back_are_errors(self):
        def level2(name, data, original, exts=()):
            chain = [(0x01, name)] + list(exts)
            ext = b"".join(bytes([t]) + body + struct.pack("<H", 3 + len(chain[i + 1][1]) if i + 1 < len(chain) else 0)
                           for i, (t, body) in enumerate(chain))
            return (struct.pack("<H", 26 + len(ext)) + b"-lh0-" +
                    struct.pack("<IIIBB", len(data), original & 0xFFFFFFFF, T0, 0x20, 2) +
                    struct.pack("<H", crc16(data)) + b"U" + struct.pack("<H", 3 + len(name)) + ext + data)
        huge = (1 << 32) + 4
        cases = (("4 GB", level2(b"BIG.JSW", b"data", huge, [(0x42, struct.pack("<QQ", 4, huge))]),
                  b"4 GB or more"),
                 ("longer than its data", level2(b"SHORT.JSW", b"data", 8), b"cut short"))
        for label, member, said in cases:
            with self.subTest(label):
                write(self.path("C.LZH"), member + b"\0")
                out = self.subdir("out-" + label)
                for cmd in ("x", "t"):
                    r = self.lha(cmd, "-m", self.path("C.LZH"), cwd=out, ok=False)
                    self.assertEqual(r.returncode, 1, r.stdout)
                    self.assertIn(said, r.stderr)
                self.assertEqual(os.listdir(out), [])

    @unittest.skipUnless(os.geteuid() == 0, "needs root")
    def test_as_root_files_belong_to_the_user_running_it(self):
        uid_gid = struct.pack("<HH", 1234, 4321)  # gid, uid
        f = self.extract(level1_member(b"O.JSW", b"owned", exts=[(0x53, uid_gid)], os_id=b"U"))
        st = os.stat(f)
        self.assertEqual((st.st_uid, st.st_gid), (os.geteuid(), os.getegid()))


if __name__ == "__main__":
    unittest.main()
