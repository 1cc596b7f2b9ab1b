# SPDX-License-Identifier: GPL-3.0-or-later
"""On a real terminal: a start directory's ZAM.CFG with its own viewer
command is asked about before the list, and used once agreed to."""
import os
import shutil
import tempfile
import unittest

import needs
import zam
from tmuxterm import Terminal
from zamkit import write_program


@needs.for_class(lambda: needs.tool("tmux"))
class TrustOnTerminal(unittest.TestCase):
    def test_the_question_comes_first_and_yes_lets_the_viewer_run_the_command(self):
        root = tempfile.mkdtemp(prefix="zamtrust")
        self.addCleanup(shutil.rmtree, root, True)
        docs, bindir, state = (os.path.join(root, n) for n in ("docs", "bin", "state"))
        os.makedirs(docs)
        os.makedirs(bindir)
        zam.make_doc(os.path.join(docs, "REPORT.JSW"), "報告")
        write_program(os.path.join(bindir, "conv"), "echo converted-by-conv\n")
        with open(os.path.join(docs, "ZAM.CFG"), "w") as f:
            f.write("VIWTOOL = conv\n")
        env = {"ZAMORAX_DRIVES": "A=" + root, "ZAMORAX_FEP": "none", "XDG_STATE_HOME": state,
               "PATH": bindir + ":/usr/bin:/bin"}
        t = Terminal([zam.binary()], cwd=docs, env=env)
        self.addCleanup(t.close)
        rows = t.wait_for("これらのコマンドを使用しますか？")
        self.assertIn("VIWTOOL = conv", "\n".join(rows))
        self.assertNotIn("報告", "\n".join(rows))
        t.send_keys("Left")
        t.settled()
        t.send_keys("Enter")
        t.wait_for("報告")
        t.settled()
        t.send_keys("Down")
        t.wait_for(lambda rows: "INFO :REPORT" in rows[3])
        t.send_keys("v")
        t.wait_for("converted-by-conv")
        t.send_keys("Space")
        t.settled()
        t.send_keys("q")
        self.assertEqual(t.wait_exit(), 0)
        with open(os.path.join(state, "zamorax", "trusted")) as f:
            self.assertTrue(f.read().startswith("yes "))


if __name__ == "__main__":
    unittest.main()
