# SPDX-License-Identifier: GPL-3.0-or-later
"""The archiver's failure paths: each injected failure (ZAMORAX_FAULTS, as
the file manager passes it on) at each write step of packing and extracting,
and a disk that is really full. The archive and every existing file stay
byte-identical, no temporary file is left, the exit status is non-zero and
the system's message is on stderr."""
import os
import subprocess
import unittest

from lhatool import ENV, LHA, TempDirTest, document, files_below, japanese_text, read, run, write

T0 = 946684800  # 2000-01-01
# (service, effect, the message part expected on stderr)
PACK_FAULTS = [
    ("create", "enospc", "No space left on device"),
    ("create", "eacces", "Permission denied"),
    ("write", "enospc", "No space left on device"),
    ("write", "eio", "Input/output error"),
    ("write", "eacces", "Permission denied"),
    ("close", "enospc", "No space left on device"),
    ("rename", "eacces", "Permission denied"),
    ("rename", "erofs", "Read-only file system"),
]


class InjectedFaults(TempDirTest):

    def setUp(self):
        super().setUp()
        self.doc = document("見出し", japanese_text(200 * 1024, seed=5))
        write(self.path("OLD.JSW"), document("old", b"x" * 1000), T0)
        self.lha("a", "ARC", "OLD.JSW")
        write(self.path("NEW.JSW"), self.doc, T0 + 10)

    def faulty(self, args, rule, cwd=None):
        return subprocess.run([LHA] + args, cwd=cwd or self.dir, env=dict(ENV, ZAMORAX_FAULTS=rule),
                              stdin=subprocess.DEVNULL, capture_output=True, start_new_session=True)

    def assertFailedCleanly(self, r, before, message, where):
        self.assertNotEqual(r.returncode, 0, where)
        self.assertIn(message, r.stderr.decode(errors="replace"), where)
        self.assertEqual(files_below(self.dir), before, where)
        self.assertFalse([n for d, _, f in os.walk(self.dir) for n in f if n.startswith(".lha")], where)

    def test_pack_leaves_the_archive_as_it_was(self):
        before = files_below(self.dir)
        for service, effect, message in PACK_FAULTS:
            for step in ([1, 2] if service == "write" else [1]):
                where = f"{service}:ARC.LZH@{step}={effect}"
                with self.subTest(where):
                    r = self.faulty(["a", "ARC", "NEW.JSW"], where)
                    self.assertFailedCleanly(r, before, message, where)

    def test_extract_leaves_no_part_of_a_file(self):
        # NEW.JSW is new in the folder; OLD.JSW replaces an older copy.
        self.lha("a", "ARC", "NEW.JSW")
        out = self.subdir("out")
        for service, effect, message in PACK_FAULTS:
            for name in ("NEW.JSW", "OLD.JSW"):
                where = f"{service}:{name}@1={effect}"
                with self.subTest(where):
                    for n in os.listdir(out):
                        os.unlink(os.path.join(out, n))
                    write(os.path.join(out, "OLD.JSW"), b"an older copy", T0 - 10)
                    before = files_below(self.dir)
                    r = self.faulty(["e", "-m", "../ARC.LZH", name], where, cwd=out)
                    self.assertFailedCleanly(r, before, message, where)

    def test_a_short_write_is_carried_on_and_the_result_is_whole(self):
        r = self.faulty(["a", "ARC", "NEW.JSW"], "write:ARC.LZH@1+=short")
        self.assertEqual(r.returncode, 0, r.stderr)
        out = self.subdir("out")
        r = self.faulty(["e", "-m", "../ARC.LZH"], "write:NEW.JSW@1+=short", cwd=out)
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(read(os.path.join(out, "NEW.JSW")), self.doc)
        self.assertEqual(read(os.path.join(out, "OLD.JSW")), read(self.path("OLD.JSW")))


class FullDisk(TempDirTest):
    """A file system of 256 KB (tmpfs; skipped where it cannot be mounted)."""

    def setUp(self):
        super().setUp()
        self.small = self.subdir("small")
        r = subprocess.run(["mount", "-t", "tmpfs", "-o", "size=256k", "tmpfs", self.small], capture_output=True)
        if r.returncode != 0:
            self.skipTest("cannot mount a small file system here: " + r.stderr.decode(errors="replace"))
        self.addCleanup(subprocess.run, ["umount", "-l", self.small], capture_output=True)
        self.big = japanese_text(1024 * 1024, seed=9)

    def test_extracting_says_disk_full_and_leaves_nothing(self):
        write(self.path("BIG.JSW"), document("big", self.big), T0)
        self.lha("a", "ARC", "BIG.JSW")
        r = run(["e", "-m", os.path.join(self.dir, "ARC.LZH")], self.small)
        self.assertNotEqual(r.returncode, 0)
        self.assertIn("No space left on device", r.stderr.decode())
        self.assertNotIn("CRC", r.stderr.decode())
        self.assertEqual(os.listdir(self.small), [])

    def test_packing_says_disk_full_and_keeps_the_archive(self):
        write(os.path.join(self.small, "A.JSW"), document("a", b"a" * 100), T0)
        r = run(["a", "ARC", "A.JSW"], self.small)
        self.assertEqual(r.returncode, 0, r.stderr)
        before = read(os.path.join(self.small, "ARC.LZH"))
        # Incompressible data larger than the room left.
        write(os.path.join(self.dir, "RAND.BIN"), os.urandom(300 * 1024), T0)
        r = run(["a", "ARC", os.path.join(self.dir, "RAND.BIN")], self.small)
        self.assertNotEqual(r.returncode, 0)
        self.assertIn("No space left on device", r.stderr.decode())
        self.assertEqual(read(os.path.join(self.small, "ARC.LZH")), before)
        self.assertEqual(sorted(os.listdir(self.small)), ["A.JSW", "ARC.LZH"])


if __name__ == "__main__":
    unittest.main()
