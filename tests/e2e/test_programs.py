# SPDX-License-Identifier: GPL-3.0-or-later
"""Programs ZAMORAX runs, on a real terminal: an application's output stays
on the normal screen with the key prompt under it; the viewer's converter
runs without showing the normal screen or leaving its errors there; the
program ends on a cleared screen."""
import os
import shutil
import tempfile
import time
import unittest

import zam
from tmuxterm import start_zamorax

BINARY = zam.binary()


class Programs(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="zamprog")
        self.addCleanup(shutil.rmtree, self.dir, True)
        self.bin = os.path.join(self.dir, "bin")
        os.makedirs(self.bin)
        self.docs = os.path.join(self.dir, "docs")
        os.makedirs(self.docs)
        zam.make_doc(os.path.join(self.docs, "A.JSW"), "題名")

    def program(self, name, text):
        path = os.path.join(self.bin, name)
        with open(path, "w") as f:
            f.write("#!/bin/sh\n" + text)
        os.chmod(path, 0o755)

    def start(self, **env):
        full = {"PATH": self.bin + ":/usr/bin:/bin", "XDG_CONFIG_HOME": os.path.join(self.dir, "config")}
        full.update(env)
        return start_zamorax(self, BINARY, self.docs, **full)

    def test_an_applications_output_stays_with_the_prompt_under_it(self):
        self.program("vek", 'echo "VEK opened $1"\necho "second line"\n')
        t = self.start()
        t.send_keys("j")
        rows = t.wait_for("何かキーを押してください")
        at = next(i for i, r in enumerate(rows) if "VEK opened A.JSW" in r)
        self.assertEqual(rows[at + 1].strip(), "second line")
        self.assertEqual(rows[at + 2].strip(), "何かキーを押してください")
        self.assertFalse(t.cursor()[2], "the prompt is on the normal screen")
        time.sleep(0.3)
        self.assertFalse(t.cursor()[2], "nothing but a key ends it")
        t.send_keys("Space")
        t.wait_for(lambda rows: "INFO :A.JSW" in rows[3])
        self.assertTrue(t.cursor()[2])
        t.send_keys("q")
        self.assertEqual(t.wait_exit(), 0)
        self.assertNotIn("VEK opened", t.text(), "the program ends on a cleared screen")

    def test_the_converter_runs_behind_the_programs_screen(self):
        marker = os.path.join(self.dir, "running")
        self.program("conv", f'echo CONVNOISE >&2\n: > {marker}\nsleep 0.6\necho "converted text"\n'
                             f'rm {marker}\n')
        os.makedirs(os.path.join(self.dir, "config", "zamorax"))
        with open(os.path.join(self.dir, "config", "zamorax", "ZAM.CFG"), "w") as f:
            f.write("VIWTOOL = conv\n")
        t = self.start()
        t.send_keys("v")
        deadline = time.time() + 5
        while not os.path.exists(marker) and time.time() < deadline:
            time.sleep(0.02)
        self.assertTrue(os.path.exists(marker), "the converter did not start")
        while os.path.exists(marker):
            self.assertTrue(t.cursor()[2], "the normal screen was shown while the converter ran")
            self.assertNotIn("CONVNOISE", t.text())
            time.sleep(0.05)
        rows = t.wait_for("converted text")
        self.assertIn("文書ファイルの表示", "".join(rows))
        t.send_keys("Space")
        t.wait_for(lambda rows: "文書ファイルの表示" not in "".join(rows))
        t.send_keys("q")
        self.assertEqual(t.wait_exit(), 0)
        self.assertNotIn("CONVNOISE", t.text())


    def test_the_log_has_a_key_it_could_not_read_and_the_shell_it_ran(self):
        marker = os.path.join(self.dir, "ran")
        self.program("quick", f': > {marker}\n')
        log = os.path.join(self.dir, "maint.log")
        t = self.start(COMSPEC=os.path.join(self.bin, "quick"), ZAMORAX_LOG=log)
        t.send_text("\x1b[99~x")  # a sequence no key sends, then X at once after it
        deadline = time.time() + 5
        while not os.path.exists(marker) and time.time() < deadline:
            time.sleep(0.02)
        self.assertTrue(os.path.exists(marker), "the x after the sequence was lost")
        t.wait_for(lambda rows: "INFO :A.JSW" in rows[3])
        t.send_keys("q")
        self.assertEqual(t.wait_exit(), 0)
        with open(log, encoding="utf-8") as f:
            lines = f.read().split("\n")[:-1]
        events = [line.split(" ", 3)[3] for line in lines]
        shell = os.path.join(self.bin, "quick")
        self.assertEqual([e for e in events if not e.startswith("dos ")],
                         ["input none chosen: ZAMORAX_FEP=none", "key undecoded \\x1B[99~",
                          f"run {shell} -> exit 0 ({shell})"])
        self.assertEqual(len({line.split(" ")[1] for line in lines}), 1, "one process wrote them")

if __name__ == "__main__":
    unittest.main()
