# SPDX-License-Identifier: GPL-3.0-or-later
"""The title index as a database that never breaks: an update killed at
any moment leaves an index that opens, passes SQLite's integrity check and
answers, each file in it once; two updates at once both finish and leave
each file once; a full disk and a read-only one are said and leave an index
that answers; a damaged index file is put aside and made again; an SQLite
that cannot serve (loaded when the index is first opened) is said."""
import os
import random
import shutil
import sqlite3
import subprocess
import tempfile
import time
import unittest

import needs
import zam
from indexkit import environment, index_file, rows, run


def integrity(path):
    db = sqlite3.connect(path)
    try:
        return db.execute("PRAGMA integrity_check").fetchone()[0]
    finally:
        db.close()


class RobustCase(unittest.TestCase):
    FOLDERS, PER_FOLDER = 30, 100

    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="zamrobust")
        self.addCleanup(shutil.rmtree, self.dir, True)
        self.state = os.path.join(self.dir, "state")
        self.tree = os.path.join(self.dir, "docs")
        self.env = environment(self.state)
        self.write_titles("旧題")

    def write_titles(self, word):
        for f in range(self.FOLDERS):
            folder = os.path.join(self.tree, "F%02d" % f)
            os.makedirs(folder, exist_ok=True)
            for i in range(self.PER_FOLDER):
                zam.make_doc(os.path.join(folder, "D%03d.JSW" % i), "%s%02d-%03d の文書" % (word, f, i))

    @property
    def total(self):
        return self.FOLDERS * self.PER_FOLDER

    def shown(self, word):
        """The paths --search finds for word, each once; the search answered."""
        status, out, err = run(["--search", word], self.env)
        self.assertIn(status, (0, 1), err)
        paths = [r[0] for r in rows(out)]
        self.assertEqual(len(paths), len(set(paths)), "a file shown twice")
        for r in rows(out):
            self.assertTrue(r[3].startswith(word), r)
        return paths


class Crashes(RobustCase):
    def killed_updates(self, rng, runs):
        """Updates of the tree killed after a random time within one update's."""
        for _ in range(runs):
            started = time.monotonic()
            p = subprocess.Popen([zam.binary(), "--index", "-j", "2", self.tree], env=self.env,
                                 stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
            time.sleep(rng.uniform(0, self.took))
            p.kill()
            err = p.communicate()[1]
            self.assertIn(p.returncode, (0, -9), err)
            if not os.path.exists(index_file(self.state)):
                # Killed before the index file was made: there is nothing
                # to check yet, and the next update makes it.
                continue
            self.assertEqual(integrity(index_file(self.state)), "ok")
            yield time.monotonic() - started

    def test_an_update_killed_at_any_moment_leaves_an_index_that_answers(self):
        seed = random.randrange(1 << 30)
        rng = random.Random(seed)
        # How long a whole first update takes, in a scratch index.
        started = time.monotonic()
        scratch = environment(os.path.join(self.dir, "scratch"))
        self.assertEqual(run(["--index", "-j", "2", self.tree], scratch)[0], 0)
        self.took = time.monotonic() - started
        with self.subTest(seed=seed, phase="the first update"):
            for _ in self.killed_updates(rng, 12):
                self.assertLessEqual(len(self.shown("旧題")), self.total)
            status, out, _ = run(["--index", self.tree], self.env)
            self.assertEqual(status, 0)
            self.assertTrue(out.endswith(f"; {self.total} files in the index\n"), out)
            self.assertEqual(len(self.shown("旧題")), self.total)
        with self.subTest(seed=seed, phase="updates of every title"):
            previous = "旧題"
            for generation in range(6):
                word = "新題%d" % generation
                self.write_titles(word)
                for _ in self.killed_updates(rng, 1):
                    # What the killed update wrote is found under the new
                    # titles; the old ones are never shown.
                    self.assertLessEqual(len(self.shown(word)), self.total)
                    self.assertEqual(self.shown(previous), [])
                previous = word
            status, out, _ = run(["--index", self.tree], self.env)
            self.assertEqual(status, 0)
            self.assertTrue(out.endswith(f"; {self.total} files in the index\n"), out)
            self.assertEqual(len(self.shown(previous)), self.total)


class TwoAtOnce(RobustCase):
    def test_two_updates_at_once_both_finish_and_leave_each_file_once(self):
        for round in range(2):
            if round == 1:
                self.write_titles("旧題")  # every file changed: the second round reads them all again
            both = [subprocess.Popen([zam.binary(), "--index", self.tree], env=self.env,
                                     stdout=subprocess.PIPE, stderr=subprocess.PIPE) for _ in range(2)]
            for p in both:
                out, err = p.communicate()
                self.assertEqual((p.returncode, err), (0, b""))
                self.assertTrue(out.decode().endswith(f"; {self.total} files in the index\n"), out)
            self.assertEqual(integrity(index_file(self.state)), "ok")
            self.assertEqual(len(self.shown("旧題")), self.total)
        status, out, _ = run(["--index", self.tree], self.env)
        self.assertIn(f": 0 read, {self.total} unchanged, 0 dropped;", out)

    def test_a_search_answers_while_another_process_writes_the_index(self):
        self.assertEqual(run(["--index", self.tree], self.env)[0], 0)
        writer = sqlite3.connect(index_file(self.state), isolation_level=None)
        try:
            writer.execute("BEGIN EXCLUSIVE")
            writer.execute("UPDATE segments SET dead = dead")
            r = subprocess.run([zam.binary(), "--search", "旧題00-00"], env=self.env, capture_output=True,
                               timeout=20)
            self.assertEqual(r.returncode, 0, r.stderr)
            self.assertEqual(len(rows(r.stdout.decode())), 10)
        finally:
            writer.close()


def in_small_disk(test, size, script):
    """Runs the shell script with $DISK a fresh tmpfs of size (in a mount
    namespace of its own) and $Z the program; returns its output."""
    unshare = needs.tool("unshare")
    disk = os.path.join(test.dir, "disk")
    os.makedirs(disk)
    r = subprocess.run([unshare, "-m", "sh", "-c", f"mount -t tmpfs -o size={size} tmpfs {disk} || exit 77\n" + script],
                       capture_output=True, text=True, env=dict(test.env, DISK=disk, Z=zam.binary()))
    if r.returncode == 77 or "Operation not permitted" in r.stderr:
        needs.missing("a tmpfs of its own (unshare -m, mount): " + r.stderr.strip())
    return r.stdout + r.stderr


class Disks(RobustCase):
    FOLDERS = 20

    def test_a_full_disk_and_a_read_only_one_are_said_and_the_index_answers(self):
        said = in_small_disk(self, "200k", f"""
            export ZAMORAX_INDEX=$DISK/index.db
            $Z --index {self.tree}/F00 >/dev/null; echo "first $?"
            $Z --index {self.tree}; echo "full $?"
            $Z --search 旧題00- | wc -l; echo "search $?"
            mount -o remount,ro $DISK
            $Z --index {self.tree}/F01; echo "read-only $?"
            $Z --search 旧題00-001 | cut -f4
        """)
        self.assertIn("first 0", said)
        self.assertIn("the disk is full", said)
        self.assertIn("full 1", said)
        self.assertIn("\n100\nsearch 0", said)
        self.assertIn("cannot be written", said)
        self.assertIn("read-only 1", said)
        self.assertIn("旧題00-001 の文書", said)


class Damage(RobustCase):
    FOLDERS = 3

    def test_a_damaged_index_is_put_aside_and_made_again(self):
        self.assertEqual(run(["--index", self.tree], self.env)[0], 0)
        path = index_file(self.state)
        damage = [
            ("its header", 0),
            ("a page in the middle", os.path.getsize(path) // 2 // 4096 * 4096),
        ]
        for what, at in damage:
            with self.subTest(damage=what):
                with open(path, "r+b") as f:
                    f.seek(at)
                    f.write(b"\xde\xad\xbe\xef" * 1024)
                status, out, err = run(["--index", self.tree], self.env)
                self.assertEqual(status, 0, err)
                self.assertIn(f"zamorax: the title index {path}: damaged (", err)
                kept = path + ".damaged" + ("" if what == "its header" else ".2")
                self.assertIn(f"kept as {kept} and made again", err)
                self.assertTrue(os.path.exists(kept))
                self.assertIn(f": {self.total} read, 0 unchanged, 0 dropped;", out)
                self.assertEqual(len(self.shown("旧題")), self.total)


class BrokenSqlite(RobustCase):
    FOLDERS = 1

    def test_a_library_by_sqlites_name_without_its_calls_is_said(self):
        needs.tool("cc")
        lib = os.path.join(self.dir, "lib")
        os.makedirs(lib)
        source = os.path.join(lib, "empty.c")
        with open(source, "w") as f:
            f.write("int not_sqlite(void) { return 0; }\n")
        subprocess.run(["cc", "-shared", "-fPIC", "-o", os.path.join(lib, "libsqlite3.so.0"), source], check=True)
        env = dict(self.env, LD_LIBRARY_PATH=lib)
        status, out, err = run(["--index", self.tree], env)
        self.assertNotEqual(status, 0, out)
        self.assertIn("libsqlite3.so.0 has no sqlite3_", err)
        self.assertFalse(os.path.exists(index_file(self.state)))
        # An index made with the real one is not searched with the other.
        self.assertEqual(run(["--index", self.tree], self.env)[0], 0)
        status, out, err = run(["--search", "旧題"], env)
        self.assertNotEqual(status, 0, out)
        self.assertEqual(out, "")
        self.assertIn("libsqlite3.so.0 has no sqlite3_", err)


if __name__ == "__main__":
    unittest.main()
