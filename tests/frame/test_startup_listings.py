# SPDX-License-Identifier: GPL-3.0-or-later
"""One start reads each folder at most once: the start directory and its
parents, the PATH folders and theirs, wherever ZAM.CFG is and however its
folders' names are cased (ZAMORAX_LISTINGS_LOG gets every folder the
machine reads). The default mapping, A: = /, so every folder is on a drive.

A folder whose names changed within the last 0.1 s is read again whenever
it is asked about (its times cannot show a change made in the same tick),
so the tree is left to settle before each start, and it lies in a folder
of /tmp with a short plain name, which is asked about name by name: /tmp
changes all the time while tests run."""
import collections
import os
import shutil
import tempfile
import time
import unittest

from framekit import indicator
from test_settings import FILES, PAGES
import zam

SETTLE_S = 0.2


def short_root():
    """/tmp/zsNNNNNN: 8.3 and two letters, its DOS name known from a few stats."""
    n = os.getpid() % 1000000
    while True:
        path = "/tmp/zs%06d" % n
        try:
            os.mkdir(path)
            return path
        except FileExistsError:
            n = (n + 1) % 1000000


class NoFolderReadTwice(unittest.TestCase):
    def setUp(self):
        self.root = short_root()
        self.addCleanup(shutil.rmtree, self.root, True)
        self.work = self.make("WORK")
        zam.make_doc(os.path.join(self.work, "ONE.JSW"), "一")
        self.upper = self.make("MyTools")       # MYTOOLS
        self.lower = self.make("mytools")       # an alias: MYTOOLS is taken
        self.blank = self.make("Bin Folder")    # an alias: a blank
        self.deep = self.make("deep", "Sub")
        # Five folders whose parents are read for their aliases, more than
        # a few kept listings would hold.
        self.longs = [self.make("p%d" % i, "Long Name") for i in range(1, 6)]
        self.config = self.make("config")
        self.path = ":".join([self.upper, self.lower, self.blank, self.deep, *self.longs, self.upper,
                              "/usr/bin", "/bin"])

    def make(self, *parts):
        path = os.path.join(self.root, *parts)
        os.makedirs(path)
        return path

    def write(self, folder, name, text):
        with open(os.path.join(folder, name), "w") as f:
            f.write(text)

    def start(self):
        """The indicator of the first screen and the folders read twice."""
        with tempfile.TemporaryDirectory(prefix="zamlistings") as logs:
            return self.start_logged(os.path.join(logs, "read"))

    def start_logged(self, log):
        time.sleep(SETTLE_S)
        r = zam.run(["q"], self.work, env={
            "PATH": self.path, "XDG_CONFIG_HOME": self.config, "ZAMORAX_LISTINGS_LOG": log})
        self.assertEqual(r.exit_code, 0, r.stderr)
        with open(log) as f:
            read = collections.Counter(line.rstrip("\n") for line in f)
        self.assertIn(self.work, read, "the start directory is read")
        self.read = set(read)
        return indicator(r.screens[0]), sorted(p for p, n in read.items() if n > 1)

    def test_each_folder_is_read_once_wherever_the_settings_are(self):
        zam_cfg = os.path.join(self.config, "zamorax")
        os.makedirs(zam_cfg)
        steps = [
            ("no file anywhere", None, PAGES),
            ("a PATH folder with a long name", (self.longs[2], "ZAM.CFG", "FPMODE = 1\n"), FILES),
            ("Zam.Cfg in the PATH folder with an alias", (self.lower, "Zam.Cfg", "FPMODE = 0\n"), PAGES),
            ("zam.cfg in the first PATH folder", (self.upper, "zam.cfg", "FPMODE = 1\n"), FILES),
            ("the user's folder", (zam_cfg, "ZAM.CFG", "FPMODE = 0\n"), PAGES),
            ("the start directory", (self.work, "ZAM.CFG", "FPMODE = 1\n"), FILES),
        ]
        for what, cfg, shown in steps:
            with self.subTest(what):
                if cfg:
                    self.write(*cfg)
                got, twice = self.start()
                self.assertEqual(got, shown)
                self.assertEqual(twice, [], "read more than once in one start")

    def test_the_parents_of_path_folders_are_read_only_for_the_one_holding_the_settings(self):
        # Every PATH folder here but MyTools needs its parent read for its
        # DOS name (an alias); none is needed until one holds the file.
        parents = {self.root, os.path.join(self.root, "deep")} | {os.path.dirname(p) for p in self.longs}
        self.assertEqual(self.start(), (PAGES, []))
        self.assertEqual(self.read & parents, set())
        holder = os.path.dirname(self.longs[2])
        self.write(self.longs[2], "ZAM.CFG", "FPMODE = 1\n")
        self.assertEqual(self.start(), (FILES, []))
        # (the folders above the one that holds it are read to open it)
        self.assertEqual(self.read & (parents - {self.root}), {holder})


if __name__ == "__main__":
    unittest.main()
