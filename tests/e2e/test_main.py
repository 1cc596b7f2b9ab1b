# SPDX-License-Identifier: GPL-3.0-or-later
"""End to end in tmux at 80 x 25: start in the sample folder, read the
list, page through it, go into a subfolder and back, give a document a
Japanese title typed as UTF-8 text, and quit."""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

import needs
import tmuxterm
import zam

SOURCE = os.environ.get("ZAMORAX_SOURCE", os.path.join(os.path.dirname(__file__), "..", ".."))
LIBEXEC = os.environ.get("ZAMORAX_LIBEXEC", "")


@needs.for_class(lambda: needs.tool("tmux"))
class Journey(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="zame2e")
        self.addCleanup(shutil.rmtree, self.dir, True)
        argv = [sys.executable, os.path.join(SOURCE, "samples", "make_samples.py"), self.dir]
        lha = os.path.join(LIBEXEC, "lha")
        if os.access(lha, os.X_OK):
            argv += ["--lha", lha]
        subprocess.run(argv, check=True)
        self.term = tmuxterm.Terminal([zam.binary()], cwd=self.dir, env={"ZAMORAX_FEP": "none"})
        self.addCleanup(self.term.close)

    def row_with(self, rows, text):
        return next((r for r in rows if text in r), None)

    def test_a_session(self):
        t = self.term
        rows = t.wait_for("ZAMORAX  V1.70")
        rows = t.wait_for("来年度予算案")
        self.assertIn("PATH :A:\\", rows[1])
        self.assertIn(" 1/3  Page", rows[1])
        self.assertIn("BUDGET  .JAC", self.row_with(rows, "来年度予算案"))
        self.assertIn("OLD", rows[8])
        self.assertIn("Ｄirectory", rows[8])

        # Paging: three pages, the last one with the archive.
        t.send_keys("PageDown")
        rows = t.wait_for(" 2/3  Page")
        t.send_keys("PageDown")
        rows = t.wait_for(" 3/3  Page")
        self.assertIsNotNone(self.row_with(rows, "PACKED  .LZH"))
        t.send_keys("PageUp")
        t.wait_for(" 2/3  Page")
        t.send_keys("Home")
        rows = t.wait_for(lambda rs: " 1/3  Page" in rs[1] and "INFO :.. " in rs[3])

        # Into OLD and back up: the cursor comes back on OLD.
        t.send_keys("Down")
        t.wait_for(lambda rs: "INFO :OLD " in rs[3])
        t.send_keys("Enter")
        rows = t.wait_for("旧年度の資料一覧")
        self.assertIn("\\OLD", rows[1])
        t.send_keys("Enter")
        rows = t.wait_for(lambda rs: "INFO :OLD " in rs[3] and "来年度予算案" in "\n".join(rs))

        # Give EMPTY.JSW (row 5) a title typed as UTF-8 text.
        for name in ("BLANK.JAH", "BUDGET.JAC", "CUT59.JSH", "EMPTY.JSW"):
            t.send_keys("Down")
            t.wait_for(lambda rs: "INFO :" + name in rs[3])
        t.send_keys("Enter")
        t.wait_for("【編集タイトル】")
        t.send_text("新しい題名です")
        t.wait_for("新しい題名です")
        t.send_keys("Enter")
        t.wait_for("変更してもよろしいですか？")
        t.send_keys("Enter")
        rows = t.wait_for(lambda rs: "EMPTY   .JSW" in rs[12] and "新しい題名です" in rs[12])
        self.assertNotIn("【編集タイトル】", "\n".join(rows))

        t.send_keys("q")
        self.assertEqual(t.wait_exit(), 0)

        path = os.path.join(self.dir, "EMPTY.JSW")
        with open(path, "rb") as f:
            data = f.read()
        title = "新しい題名です".encode("cp932")
        self.assertEqual(data[64:124], title + b"\0" * (60 - len(title)))
        fresh = tempfile.mkdtemp(prefix="zame2eref")
        self.addCleanup(shutil.rmtree, fresh, True)
        subprocess.run([sys.executable, os.path.join(SOURCE, "samples", "make_samples.py"), fresh],
                       check=True, stderr=subprocess.DEVNULL)
        with open(os.path.join(fresh, "EMPTY.JSW"), "rb") as f:
            original = f.read()
        self.assertEqual(data[:64] + data[124:], original[:64] + original[124:])
        self.assertEqual(os.stat(path).st_mtime, os.stat(os.path.join(fresh, "EMPTY.JSW")).st_mtime)


if __name__ == "__main__":
    unittest.main()
