"""Bytes the archiver does not expect: the view (here its --list, which walks
as the view does) lists a member only where the bundled lha extracts it, and
lha e gives each listed member's bytes. Stray bytes before the first member
(a program stub) are passed over within 64 KB; bytes between members, a
wrong packed size, a damaged header or one without a name end what either
reaches."""
import os
import shutil
import subprocess
import tempfile
import unittest

import archkit
import zam

BINARY = zam.binary()
LIBEXEC = os.environ.get("ZAMORAX_LIBEXEC") or os.path.join(os.path.dirname(BINARY), "libexec", "zamorax")
LHA = os.path.join(LIBEXEC, "lha")
ENV = dict(os.environ, TZ="UTC", LC_ALL="C.UTF-8")

DOCS = [(b"A.JSW", archkit.document("一番", 300)), (b"B.JSW", archkit.document("二番", 300)),
        (b"C.JSW", archkit.document("三番", 300))]


def members():
    return [archkit.level1_member(n, d, method=b"-lh0-") for n, d in DOCS]


def bad_checksum(m):
    return m[:1] + bytes([(m[1] + 1) & 0xFF]) + m[2:]


def packed_plus_two(m):
    b = bytearray(m)
    b[7] += 2
    b[1] = sum(b[2:b[0] + 2]) & 0xFF
    return bytes(b)


a, b, c = members()
CASES = {
    "clean": a + b + c + b"\0",
    "a stub before": b"MZ" + b"\x90" * 500 + a + b + c + b"\0",
    "a stub of 65543 bytes": b"Z" * 65543 + a + b + b"\0",
    "a stub of 65544 bytes": b"Z" * 65544 + a + b + b"\0",
    "bytes between": a + b"JUNKJUNK" + b + c + b"\0",
    "zeros between": a + b"\0" * 8 + b + b"\0",
    "a packed size two too large": packed_plus_two(a) + b + c + b"\0",
    "a damaged header": a + bad_checksum(b) + c + b"\0",
    "no end byte": a + b + c,
    "a member without a name": a + archkit.level1_member(b"", DOCS[1][1], method=b"-lh0-") + c + b"\0",
}


class StrayBytes(unittest.TestCase):

    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="zamstray")
        self.addCleanup(shutil.rmtree, self.dir, True)

    def listed(self, archive):
        r = subprocess.run([BINARY, "--list", archive], cwd=self.dir, capture_output=True, env=ENV)
        return [line.split("\t")[1] for line in r.stdout.decode("utf-8").splitlines()]

    def extracted(self, archive):
        out = tempfile.mkdtemp(dir=self.dir)
        subprocess.run([LHA, "e", "-m", archive], cwd=out, capture_output=True, env=ENV)
        got = {}
        for name in os.listdir(out):
            with open(os.path.join(out, name), "rb") as f:
                got[name] = f.read()
        return got

    def test_the_view_lists_what_lha_extracts(self):
        expected = {"clean": 3, "a stub before": 3, "a stub of 65543 bytes": 2, "a stub of 65544 bytes": 0,
                    "bytes between": 1, "zeros between": 1, "a packed size two too large": 1,
                    "a damaged header": 1, "no end byte": 3, "a member without a name": 1}
        for what, image in CASES.items():
            with self.subTest(what):
                archive = os.path.join(self.dir, "T.LZH")
                with open(archive, "wb") as f:
                    f.write(image)
                listed = self.listed(archive)
                got = self.extracted(archive)
                self.assertEqual(sorted(listed), sorted(got), "listed and extracted differ")
                self.assertEqual(len(listed), expected[what])
                for name, data in DOCS:
                    if name.decode() in got:
                        self.assertEqual(got[name.decode()], data, name)


if __name__ == "__main__":
    unittest.main()
