# SPDX-License-Identifier: GPL-3.0-or-later
"""What the settings search found in each PATH folder (a host name, or
none) is kept in $XDG_CACHE_HOME/zamorax/names for the next start, by the
folder's device, inode and times. A start asks a folder again when its times
changed; an answer is kept only for a folder whose last change lay more than
0.1 s back; a cache file that is not as written, not the user's own or
writable by others is not used. Seen through FPMODE and the folders the
machine reads (ZAMORAX_LISTINGS_LOG)."""
import os
import shutil
import tempfile
import time
import unittest

from test_settings import FILES, PAGES
from test_startup_listings import SETTLE_S, short_root
from framekit import indicator
import zam

HEADING = "zamorax names 1\n"


def line_of(folder, dos, host):
    st = os.stat(folder)
    return "%d %d %d %d %d %d %s %s\n" % (st.st_dev, st.st_ino, st.st_mtime_ns // 10**9, st.st_mtime_ns % 10**9,
                                        st.st_ctime_ns // 10**9, st.st_ctime_ns % 10**9, dos, host)


class RememberedSearch(unittest.TestCase):
    def setUp(self):
        self.root = short_root()
        self.addCleanup(shutil.rmtree, self.root, True)
        self.work = self.make("WORK")
        zam.make_doc(os.path.join(self.work, "ONE.JSW"), "一")
        self.first = self.make("FIRST")
        self.second = self.make("SECOND")
        self.cache = self.make("cache")
        self.names = os.path.join(self.cache, "zamorax", "names")
        self.config = self.make("config")

    def make(self, name):
        path = os.path.join(self.root, name)
        os.mkdir(path)
        return path

    def write(self, folder, name, text):
        with open(os.path.join(folder, name), "w") as f:
            f.write(text)

    def start(self):
        """The indicator of the first screen and the PATH folders read."""
        time.sleep(SETTLE_S)
        with tempfile.TemporaryDirectory(prefix="zamremembered") as logs:
            log = os.path.join(logs, "read")
            r = zam.run(["q"], self.work, env={
                "PATH": self.first + ":" + self.second, "XDG_CONFIG_HOME": self.config,
                "XDG_CACHE_HOME": self.cache, "ZAMORAX_LISTINGS_LOG": log})
            self.assertEqual(r.exit_code, 0, r.stderr)
            with open(log) as f:
                read = {line.rstrip("\n") for line in f}
        self.assertIn(self.work, read, "the start directory is read")
        return indicator(r.screens[0]), read & {self.first, self.second}

    def inodes_kept(self):
        with open(self.names) as f:
            return {int(line.split()[1]) for line in f.readlines()[1:]}

    def test_a_folder_is_asked_again_once_its_times_changed(self):
        self.assertEqual(self.start(), (PAGES, {self.first, self.second}))
        self.assertEqual(self.start(), (PAGES, set()), "both folders' none remembered")
        self.write(self.second, "zam.cfg", "FPMODE = 1\n")
        self.assertEqual(self.start(), (FILES, {self.second}), "the file added is found")
        self.assertEqual(self.start(), (FILES, set()), "and its name remembered")
        os.rename(os.path.join(self.second, "zam.cfg"), os.path.join(self.first, "Zam.Cfg"))
        self.write(self.first, "Zam.Cfg", "FPMODE = 0\n")
        self.assertEqual(self.start(), (PAGES, {self.first}), "moved to the first folder")
        os.remove(os.path.join(self.first, "Zam.Cfg"))
        self.assertEqual(self.start(), (PAGES, {self.first, self.second}), "removed: none in both")

    def test_an_answer_is_kept_only_for_a_folder_that_had_settled(self):
        # A last change 5 s ahead stays within 0.1 s of any start until then.
        ahead = time.time_ns() + 5 * 10**9
        os.utime(self.first, ns=(ahead, ahead))
        self.start()
        self.assertNotIn(os.stat(self.first).st_ino, self.inodes_kept())
        self.assertIn(os.stat(self.second).st_ino, self.inodes_kept())
        self.start()
        self.assertNotIn(os.stat(self.first).st_ino, self.inodes_kept(), "asked again, still not kept")
        os.utime(self.first, ns=(ahead - 10 * 10**9,) * 2)
        self.start()
        self.assertIn(os.stat(self.first).st_ino, self.inodes_kept(), "kept once settled")

    def test_a_folder_with_a_link_of_that_name_is_always_asked(self):
        # The link's target comes and goes unseen by the folder's times.
        target = os.path.join(self.root, "later.cfg")
        os.symlink(target, os.path.join(self.first, "zam.cfg"))
        self.assertEqual(self.start()[0], PAGES)
        self.assertNotIn(os.stat(self.first).st_ino, self.inodes_kept())
        self.write(self.root, "later.cfg", "FPMODE = 1\n")
        self.assertEqual(self.start()[0], FILES)

    def test_a_cache_not_as_written_or_not_the_users_own_is_not_used(self):
        # The first folder has a ZAM.CFG (FPMODE 1); a cache that says it has
        # none, when used, shows the defaults of the second.
        self.write(self.first, "ZAM.CFG", "FPMODE = 1\n")
        os.makedirs(os.path.dirname(self.names))
        time.sleep(SETTLE_S)
        lie = line_of(self.first, "ZAM.CFG", "-")
        other = os.path.join(self.root, "other")
        cases = [
            ("as written: used", HEADING + lie, None, PAGES),
            ("a line of another form", HEADING + lie + "garbage\n", None, FILES),
            ("another heading", "zamorax names 2\n" + lie, None, FILES),
            ("nanoseconds out of range", HEADING + lie.replace(" ZAM", "0000000000 ZAM"), None, FILES),
            ("no newline at the end", HEADING + lie.rstrip("\n"), None, FILES),
            ("a host name that is not the DOS name's", HEADING + lie.replace(" -", " ZAM.CFX"), None, FILES),
            ("a name not there", HEADING + lie.replace(" -", " zam.CFG"), None, FILES),
            ("another user's file", HEADING + lie, lambda: os.chown(self.names, 4242, 4242), FILES),
            ("writable by others", HEADING + lie, lambda: os.chmod(self.names, 0o666), FILES),
            ("a link to a file as written", HEADING + lie, "link", FILES),
        ]
        for what, text, spoil, shown in cases:
            with self.subTest(what):
                if os.path.lexists(self.names):
                    os.remove(self.names)
                with open(other if spoil == "link" else self.names, "w") as f:
                    f.write(text)
                os.chmod(other if spoil == "link" else self.names, 0o600)
                if spoil == "link":
                    os.symlink(other, self.names)
                elif spoil:
                    spoil()
                self.assertEqual(self.start()[0], shown)

    def test_the_start_directory_is_always_asked(self):
        self.write(self.work, "ZAM.CFG", "FPMODE = 1\n")
        os.makedirs(os.path.dirname(self.names))
        time.sleep(SETTLE_S)
        with open(self.names, "w") as f:
            f.write(HEADING + line_of(self.work, "ZAM.CFG", "-"))
        self.assertEqual(self.start()[0], FILES)


if __name__ == "__main__":
    unittest.main()
