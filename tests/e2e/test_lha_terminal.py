# SPDX-License-Identifier: GPL-3.0-or-later
"""The bundled lha typed at a shell on a terminal, as an MS-DOS LHA user
types it: wildcards and -r of its own, a home directory, the LHA 2.x list,
a switch that is not supported, a question before replacing a file."""
import os
import shutil
import tempfile
import time
import unittest

import needs
import zam
from tmuxterm import Terminal

BINARY = zam.binary()


class LhaAtAShell(unittest.TestCase):
    def setUp(self):
        libexec = os.environ.get("ZAMORAX_LIBEXEC") or os.path.join(os.path.dirname(BINARY), "libexec", "zamorax")
        self.lha = needs.executable(os.path.join(libexec, "lha"), "the bundled lha")
        self.root = tempfile.mkdtemp(prefix="zam-lha-term-")
        self.addCleanup(shutil.rmtree, self.root, True)
        os.makedirs(os.path.join(self.root, "sub"))
        for name, body in (("memo.jsw", b"memo"), ("sub/Inner.JSW", b"inner"), ("note.txt", b"note")):
            with open(os.path.join(self.root, name), "wb") as f:
                f.write(body)
        self.t = Terminal(["sh"], cwd=self.root, env={"PS1": "$ ", "PATH": os.path.dirname(self.lha) + ":/usr/bin:/bin"})
        self.addCleanup(self.t.close)

    def type_line(self, line, then):
        self.t.send_text(line)
        self.t.send_keys("Enter")
        return self.t.wait_for(then)

    def test_a_dos_session(self):
        self.type_line("lha a -r ARC *.JSW; echo rc=$?", "rc=0")
        self.type_line("lha l ARC", "     2 files")
        rows = self.t.capture()
        self.assertTrue(any(r.startswith("Inner.JSW") and "-lh0-" in r for r in rows), rows)
        self.assertTrue(any("Name          Original    Packed  Ratio" in r for r in rows), rows)
        self.type_line("lha x ARC OUT\\\\; echo rc=$?", "rc=0")
        with open(os.path.join(self.root, "OUT", "sub", "Inner.JSW"), "rb") as f:
            self.assertEqual(f.read(), b"inner")
        self.type_line("lha a -w ARC note.txt; echo rc=$?", "rc=2")
        self.assertIn("-w needs a folder", self.t.text())
        # Without -m an existing older file is asked about on the terminal.
        os.utime(os.path.join(self.root, "OUT", "memo.jsw"), (1000000000, 1000000000))
        self.type_line("lha e ARC OUT/ memo.jsw", "Replace it? [Y/N]")
        self.type_line("y", "memo.jsw  4 bytes")

    def test_batch_file_habits_and_an_interrupt(self):
        os.makedirs(os.path.join(self.root, "work"))
        with open(os.path.join(self.root, "LIST.TXT"), "wb") as f:
            f.write("memo.jsw\r\n".encode() + "note.txt\r\n".encode())
        self.type_line("lha --help >/dev/null; echo rc=$?", "rc=0")
        self.type_line("lha a -wwork ARC @LIST.TXT; echo rc=$?", "rc=0")
        self.type_line("lha a -x ARC sub/Inner.JSW; echo rc=$?", "rc=0")
        self.type_line("lha v ARC", "     3 files")
        self.assertTrue(any(r.startswith("sub\\Inner.JSW") for r in self.t.capture()), self.t.capture())
        self.type_line("lha l /nosuch.lzh; echo rc=$?", "rc=1")
        self.assertIn("lha: /nosuch.lzh: No such file or directory", self.t.text())
        # A long pack, stopped with Ctrl+C: the archive stays as it was, no temporary file is left.
        with open(os.path.join(self.root, "ARC.LZH"), "rb") as f:
            before = f.read()
        with open(os.path.join(self.root, "BIG.TXT"), "wb") as f:
            for _ in range(200):   # 200 MB that do not compress: seconds of work
                f.write(os.urandom(1 << 20))
        self.t.send_text("lha a -m ARC BIG.TXT")
        self.t.send_keys("Enter")
        deadline = time.monotonic() + 30
        while time.monotonic() < deadline and not any(n.startswith(".lha") for n in os.listdir(self.root)):
            time.sleep(0.01)
        self.t.send_keys("C-c")
        self.t.wait_for(lambda rows: rows[-1].strip() == "$" or any(r.strip() == "$" for r in rows[-2:]))
        self.type_line("echo rc=$?", "rc=130")
        with open(os.path.join(self.root, "ARC.LZH"), "rb") as f:
            self.assertEqual(f.read(), before)
        self.assertEqual([n for n in os.listdir(self.root) if n.startswith(".lha")], [])


if __name__ == "__main__":
    unittest.main()
