# SPDX-License-Identifier: GPL-3.0-or-later
"""End to end in tmux: a folder of more documents than the list holds says
so on row 24 over its first page, a key later the list works as ever, and
--list still lists every document."""
import os
import shutil
import subprocess
import tempfile
import unittest

import tmuxterm
import zam

LIMIT_SAID = "対象ファイルが多いため、1025番目以降のファイルを表示出来ません"


class RowLimit(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="zamlimit")
        self.addCleanup(shutil.rmtree, self.dir, True)

    def test_past_1024_rows_the_rest_are_said_and_stay_listed_by_list(self):
        for i in range(1100):
            zam.make_doc(os.path.join(self.dir, "D%04d.JSW" % i), "題%d" % i)
        # As start_zamorax starts it, but the key labels wait for a key.
        t = tmuxterm.Terminal([zam.binary()], cwd=self.dir,
                              env={"ZAMORAX_DRIVES": "A=" + self.dir, "ZAMORAX_FEP": "none"})
        self.addCleanup(t.close)
        rows = t.wait_for(lambda rows: LIMIT_SAID in rows[24], timeout=20)
        self.assertEqual(rows[24].strip(), LIMIT_SAID)
        self.assertIn("D0000", rows[7])
        t.press("Space")
        rows = t.capture()
        self.assertNotIn(LIMIT_SAID, rows[24])
        self.assertIn("Help", rows[24])
        self.assertIn("1/64 Page", rows[1])  # 1024 rows
        t.send_keys("q")
        self.assertEqual(t.wait_exit(), 0)
        out = subprocess.run([zam.binary(), "--list", "."], cwd=self.dir, capture_output=True,
                             env=dict(os.environ, LC_ALL="C.UTF-8"))
        self.assertEqual(out.returncode, 0)
        self.assertEqual(len(out.stdout.decode().splitlines()), 1100)


if __name__ == "__main__":
    unittest.main()
