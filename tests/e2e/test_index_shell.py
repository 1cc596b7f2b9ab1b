# SPDX-License-Identifier: GPL-3.0-or-later
"""The title index from a real terminal (tmux): zamorax --index draws one
line of progress on the terminal (files, archives, rate, the folder it is
in), redrawn in place and gone when the one-line summary comes; --search
then prints the documents found in the lines of --list."""
import os
import shutil
import sys
import tempfile
import unittest

import needs
import zam
from tmuxterm import Terminal

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "batch"))
from indexkit import write_tree  # noqa: E402


def slow_io_shim():
    build = os.environ.get("ZAMORAX_BUILD") or os.path.join(os.path.dirname(zam.binary()))
    return needs.executable(os.path.join(build, "bench", "libslow_io.so"), "the latency shim of the benchmarks")


@needs.for_class(lambda: needs.tool("tmux"))
class IndexInTerminal(unittest.TestCase):
    def test_progress_is_one_line_redrawn_and_the_summary_replaces_it(self):
        folder = tempfile.mkdtemp(prefix="zamindexterm")
        self.addCleanup(shutil.rmtree, folder, True)
        tree = write_tree(os.path.join(folder, "docs"))
        for f in range(4):
            os.makedirs(os.path.join(tree, "SLOW%d" % f))
            for i in range(100):
                zam.make_doc(os.path.join(tree, "SLOW%d" % f, "D%03d.JSW" % i), "遅い文書")
        # Every open of the tree waits 3 ms: the update takes over a second.
        # (A sanitizer build's runtime must come first in the preload list:
        # the shim stands before it there, so its check is turned off.)
        env = {"XDG_STATE_HOME": os.path.join(folder, "state"), "LD_PRELOAD": slow_io_shim(),
               "SLOW_IO_DIR": tree, "SLOW_IO_US": "3000",
               "ASAN_OPTIONS": os.environ.get("ASAN_OPTIONS", "") + ":verify_asan_link_order=0"}
        shell = Terminal([zam.binary(), "--index", "-j", "1", "docs"], cwd=folder, env=env, width=100)
        self.addCleanup(shell.close)
        rows = shell.wait_for(lambda rows: "files/s: " in rows[0])
        first = rows[0]
        self.assertRegex(first, r"^\d+ files, [01] archives, \d+ files/s: docs(/[^/]+)*$")
        # Redrawn in place: the count grows on the same row, nothing below it.
        later = shell.wait_for(lambda rows: rows[0] != first and "files/s: " in rows[0])
        self.assertGreater(int(later[0].split()[0]), int(first.split()[0]))
        self.assertEqual([r for r in later[1:] if r.strip()], [])
        self.assertEqual(shell.wait_exit(timeout=30), 0)
        rows = [r for r in shell.capture() if r.strip()]
        self.assertEqual(rows, ["411 files looked at (1 archives): 411 read, 0 unchanged, 0 dropped; "
                                "411 files in the index", "[exit 0]"])

        shell = Terminal([zam.binary(), "--search", "定例会議"], cwd=folder, env=env, width=140)
        self.addCleanup(shell.close)
        self.assertEqual(shell.wait_exit(), 0)
        rows = [r.split() for r in shell.capture() if r.strip()]
        self.assertEqual([r[0] for r in rows[:-1]], [os.path.join(tree, "GIJI01.JSW"), os.path.join(tree, "GIJI02.JSW"),
                                                     os.path.join(tree, "OLD", "PACKED.LZH")])
        self.assertEqual(rows[2][1:4], ["REPORT.JSW", "ichitaro", "定例会議の報告"])
        self.assertEqual(rows[-1], ["[exit", "0]"])


if __name__ == "__main__":
    unittest.main()
