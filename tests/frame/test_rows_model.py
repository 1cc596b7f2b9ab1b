# SPDX-License-Identifier: GPL-3.0-or-later
"""Which entries of a folder become rows, against a model written apart
from the machine: random folders of names that collide in case and in
their 8.3 aliases, beside folders, FIFOs, links and devices named like
documents, some of them changed a moment before they are loaded. --list
takes thousands of folders in one run; the full screen enters each of a
thousand folders of a drive from its root, twice for some, in one run.
ZAMORAX_MODEL_SEED repeats a run; a failure names its seed."""
import os
import random
import shutil
import stat
import subprocess
import sys
import tempfile
import time
import unittest

import zam
from zamkit import names, title

DIR_BANNER = "=======================  Ｄirectory  ======================="
ARC_BANNER = "===================== Ｃompress Ｆile ======================"
DOCUMENT_EXTS = {"JSW", "JAW", "JBW", "CTL", "JSH", "JAH", "JAC"}

# Bases and extensions that meet in upper case and in their aliases
# (LONG_N~1 is also a name of its own; "x y" fits no 8.3 name).
BASES = ["a", "A", "nul", "NUL", "long_name_one", "Long_Name_One", "long_name_two", "LONG_N~1", "x y", "Jsw"]
EXTS = ["jsw", "JSW", "jac", "JAC", "Jaw", "jsh", "lzh", "LZH", "txt", ""]

FOLDERS_LISTED = int(os.environ.get("ZAMORAX_MODEL_LISTED", "12000"))
FOLDERS_SHOWN = int(os.environ.get("ZAMORAX_MODEL_SHOWN", "10000"))
SHOWN_PER_RUN = 1000  # a drive's root holds at most 1024 rows


def dos_ext(name):
    """The extension of the DOS name an entry of the pool gets."""
    return name.rsplit(".", 1)[1].upper() if "." in name else ""


def make_folder(rng, path, serial):
    """A random folder at path; its entries as (name, what, title) with what
    one of file, folder, fifo, device, dangling, filelink, dirlink."""
    os.mkdir(path)
    entries = []
    taken = set()
    for _ in range(rng.randint(2, 7)):
        name = rng.choice(BASES) + ("." + e if (e := rng.choice(EXTS)) else "")
        if name in taken:
            continue
        taken.add(name)
        roll = rng.random()
        what = ("folder" if roll < 0.15 else "fifo" if roll < 0.25 else "device" if roll < 0.29 else
                "dangling" if roll < 0.32 else "filelink" if roll < 0.37 else "dirlink" if roll < 0.40 else "file")
        full = os.path.join(path, name)
        title = None
        if what == "file":
            title = "T%07d" % next(serial)
            zam.make_doc(full, title.encode(), size=rng.choice([128, 256]))
        elif what == "folder":
            os.mkdir(full)
        elif what == "fifo":
            os.mkfifo(full)
        elif what == "device":
            # A device node where we may make one (root), else a link to one.
            if os.getuid() == 0 and rng.random() < 0.5:
                os.mknod(full, stat.S_IFCHR | 0o666, os.makedev(1, 3))
            else:
                os.symlink("/dev/null", full)
        elif what == "dangling":
            os.symlink("nowhere", full)
        elif what == "dirlink":
            os.symlink(".", full)
        else:
            # A link to a file of the folder that is no row of its own.
            title = "T%07d" % next(serial)
            target = "target%d.dat" % len(entries)
            zam.make_doc(os.path.join(path, target), title.encode())
            os.symlink(target, full)
        entries.append((name, what, title))
    if rng.random() < 0.5:
        # Changed a moment before it is read: its times lie ahead of the
        # clock, so no listing of it is ever trusted.
        future = time.time() + 3600
        os.utime(path, (future, future))
    return entries


def listed_model(folder, entries):
    """--list: every regular document file, by its own name; the names of
    documents that are no file are said on stderr."""
    rows, said = set(), set()
    for name, what, title in entries:
        if dos_ext(name) not in DOCUMENT_EXTS:
            continue
        if what in ("file", "filelink"):
            rows.add((folder + "/" + name, title))
        elif what in ("fifo", "device", "dangling"):
            said.add(folder + "/" + name)
    return rows, said


def shown_model(entries):
    """The full screen: the directory rows (".." and each folder), the
    document group's titles (a folder named like a document is found again
    there) and the number of archive rows."""
    dirs = 1 + sum(1 for _, what, _ in entries if what in ("folder", "dirlink"))
    docs, archives = [], 0
    for name, what, title in entries:
        ext = dos_ext(name)
        if ext in DOCUMENT_EXTS and what in ("file", "filelink"):
            docs.append(title)
        elif ext in DOCUMENT_EXTS and what in ("folder", "dirlink"):
            docs.append(DIR_BANNER)
        elif ext == "LZH" and what in ("file", "filelink"):
            archives += 1
    return dirs, sorted(docs), archives


def seed_of():
    given = os.environ.get("ZAMORAX_MODEL_SEED")
    return int(given) if given else random.SystemRandom().randrange(1 << 32)


class RowsAgainstModel(unittest.TestCase):
    def setUp(self):
        self.seed = seed_of()
        self.rng = random.Random(self.seed)
        self.serial = iter(range(1, 1 << 30))
        self.root = tempfile.mkdtemp(prefix="zamrows")
        self.addCleanup(shutil.rmtree, self.root, True)

    def fail_with(self, what, folder, entries, expected, got):
        self.fail("ZAMORAX_MODEL_SEED=%d: %s of %s differs\nentries: %s\nmodel: %s\nshown: %s"
                  % (self.seed, what, folder, entries, expected, got))

    def test_list_rows_are_the_regular_documents(self):
        per_run = 2000
        for first in range(0, FOLDERS_LISTED, per_run):
            folders = {}
            for k in range(first, min(first + per_run, FOLDERS_LISTED)):
                name = "F%05d" % k
                folders[name] = make_folder(self.rng, os.path.join(self.root, name), self.serial)
            r = subprocess.run([zam.binary(), "--list", *folders], cwd=self.root, capture_output=True,
                               env=dict(os.environ, LC_ALL="C.UTF-8", TZ="UTC"), timeout=300)
            got_rows = {}
            for line in r.stdout.decode("utf-8").splitlines():
                fields = line.split("\t")
                got_rows.setdefault(fields[0].split("/")[0], set()).add((fields[0], fields[3]))
            got_said = {}
            for line in r.stderr.decode("utf-8").splitlines():
                path = line.split(": ")[1]
                got_said.setdefault(path.split("/")[0], set()).add(path)
            bad = False
            for folder, entries in folders.items():
                rows, said = listed_model(folder, entries)
                if got_rows.get(folder, set()) != rows:
                    self.fail_with("--list rows", folder, entries, sorted(rows), sorted(got_rows.get(folder, ())))
                if got_said.get(folder, set()) != said:
                    self.fail_with("--list notes", folder, entries, sorted(said), sorted(got_said.get(folder, ())))
                bad = bad or bool(said)
            self.assertEqual(r.returncode, 1 if bad else 0, "ZAMORAX_MODEL_SEED=%d" % self.seed)
            for folder in folders:
                shutil.rmtree(os.path.join(self.root, folder))

    def test_screen_rows_are_the_regular_documents(self):
        for first in range(0, FOLDERS_SHOWN, SHOWN_PER_RUN):
            drive = os.path.join(self.root, "D%05d" % first)
            os.mkdir(drive)
            folders = []
            # Made last to first: the first ones entered are the freshest.
            for k in reversed(range(first, min(first + SHOWN_PER_RUN, FOLDERS_SHOWN))):
                name = "F%05d" % k
                folders.append((name, make_folder(self.rng, os.path.join(drive, name), self.serial)))
            folders.reverse()
            # Into each folder and back to the root (the cursor comes back
            # to the folder just left), and for every fourth once more.
            keys, shown_at = [], []
            for i in range(len(folders)):
                for _ in range(2 if i % 4 == 0 else 1):
                    keys.append("RETURN")
                    shown_at.append((i, len(keys)))  # the screen taken with the next key
                    keys.append("RETURN")
                keys.append("DOWN")
            keys.append("q")
            r = zam.run(keys, cwd=drive, drives="A=" + drive, clock=None, timeout=600)
            self.assertEqual(r.exit_code, 0, "ZAMORAX_MODEL_SEED=%d %s" % (self.seed, r.stderr))
            for i, at in shown_at:
                folder, entries = folders[i]
                screen = r.screens[at]
                self.assertIn("\\" + folder, screen.row(1), "ZAMORAX_MODEL_SEED=%d" % self.seed)
                titles = [title(screen, line) for line in range(len(names(screen)))]
                dirs, docs, archives = shown_model(entries)
                got = (titles[:dirs].count(DIR_BANNER), sorted(titles[dirs:len(titles) - archives]),
                       titles[len(titles) - archives:].count(ARC_BANNER) if archives else 0, len(titles))
                expected = (dirs, docs, archives, dirs + len(docs) + archives)
                if got != expected:
                    self.fail_with("the screen", folder, entries, expected, got)
            shutil.rmtree(drive)


if __name__ == "__main__":
    unittest.main()
