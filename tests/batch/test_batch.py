# SPDX-License-Identifier: GPL-3.0-or-later
"""The shell's commands on the real binary, with no terminal: --list on the
sample folder, nested folders and archives, names and titles that need
escaping, unreadable files; --json read back by the json module;
--set-title with --list, its refusals and the date; --text and the bundled
converter on documents whose body holds known text among binary bytes."""
import calendar
import json
import random
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "archive"))
import archkit  # noqa: E402
import zam  # noqa: E402
import zamkit  # noqa: E402

BINARY = zam.binary()
SOURCE = os.environ.get("ZAMORAX_SOURCE", os.path.join(os.path.dirname(__file__), "..", ".."))
LIBEXEC = os.environ.get("ZAMORAX_LIBEXEC") or os.path.join(os.path.dirname(BINARY), "libexec", "zamorax")
LHA = os.path.join(LIBEXEC, "lha")
JSTXT = os.path.join(LIBEXEC, "jstxt")
ENV = dict(os.environ, TZ="UTC", LC_ALL="C.UTF-8")


def run(args, cwd, as_user=None, tz="UTC", env=None):
    argv = [BINARY] + args
    if as_user is not None:
        argv = ["setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"] + argv
    r = subprocess.run(argv, cwd=cwd, capture_output=True, env=dict(ENV, TZ=tz, **(env or {})))
    return r.returncode, r.stdout.decode("utf-8"), r.stderr.decode("utf-8")


def rows(stdout):
    return [line.split("\t") for line in stdout.splitlines()]


def stored_archive(path, members, method=b"-lh0-", stamp=(2018, 3, 5, 10, 0, 0)):
    """An archive of (name bytes, data) members stored as they are, under method."""
    with open(path, "wb") as f:
        f.write(b"".join(archkit.level1_member(n, d, stamp=stamp, method=method)
                         for n, d in members) + b"\0")


def view_reads(method):
    """Whether the member-start decoder (lh5.cpp and methods.cpp) names method."""
    for name in ("lh5.cpp", "methods.cpp"):
        with open(os.path.join(SOURCE, "src", "decoders", name), encoding="utf-8") as f:
            if f'"{method}"' in f.read():
                return True
    return False


def state(path):
    with open(path, "rb") as f:
        return f.read(), os.stat(path).st_mtime_ns


def body_doc(path, title, body):
    """A document whose body after the title field holds body among binary bytes."""
    data = bytearray(b"\x00" * 128)
    t = zam.sjis(title)
    data[64:64 + len(t)] = t
    data += b"\x01\x02\xff\xfe\x00" + body + b"\x00\x1a\x9f\xfd\x00\x00\x80"
    with open(path, "wb") as f:
        f.write(bytes(data))


class Tree(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="zambatch")
        self.addCleanup(shutil.rmtree, self.dir, True)

    def path(self, *parts):
        return os.path.join(self.dir, *parts)


class ListSamples(Tree):
    def test_the_sample_folder_lists_each_document_with_its_title(self):
        argv = [sys.executable, os.path.join(SOURCE, "samples", "make_samples.py"), self.dir]
        if os.access(LHA, os.X_OK):
            argv += ["--lha", LHA]
        subprocess.run(argv, check=True, capture_output=True)
        status, out, err = run(["--list"], self.dir)
        self.assertEqual((status, err), (0, ""))
        lines = rows(out)
        by_name = {r[0]: r for r in lines}
        self.assertEqual(by_name["./BUDGET.JAC"], ["./BUDGET.JAC", "", "sanshiro", "来年度予算案", "3584",
                                                   "1998-01-30T16:45:00"])
        self.assertEqual(by_name["./LOGO.JAH"][2:4], ["hanako", "会社ロゴ（カラー）"])
        # A JAH field is 60 bytes, a JSH one 64: the cut character of CUT59 is kept in JSH.
        self.assertTrue(by_name["./CUT59.JSH"][3].endswith("験XYZ"))
        self.assertNotIn("./README.TXT", by_name)
        names = [r[0] for r in lines]
        self.assertEqual(names, sorted(names))  # all 8.3 upper case: DOS order is byte order
        # Without -r neither the subfolders nor the archive are opened.
        self.assertFalse(any("/OLD/" in n or r[1] for n, r in by_name.items()))

        status, deep, err = run(["--list", "-r"], self.dir)
        self.assertEqual((status, err), (0, ""))
        deep = rows(deep)
        members = [r[1] for r in deep if r[0] == "./PACKED.LZH"]
        self.assertEqual(members, ["REPORT.JSW", "MAP.JSH", "ESTIMATE.JAC"])
        self.assertIn(["./PACKED.LZH", "MAP.JSH", "hanako", "本社周辺の地図", "8192", "1997-10-01T11:20:00"], deep)
        # As the list shows the folder: its subfolder, its documents, its archive.
        order = [r[0] for r in deep]
        self.assertEqual(order[:4], ["./OLD/ARCHIVE.JSW", "./OLD/CHART.JSH", "./OLD/NOTE.JAW", "./OLD/TABLE.JAC"])
        self.assertEqual(order[4:-3], names)
        self.assertEqual(order[-3:], ["./PACKED.LZH"] * 3)

        status, parallel, _ = run(["--list", "-r", "-j", "8"], self.dir)
        self.assertEqual((status, rows(parallel)), (0, deep))


class ListOrder(Tree):
    """--list -r goes through a folder as the directory list shows it, read
    off the screens of a scripted run of the full screen."""

    FOLDERS = ["beta", "Alpha", "long folder", "日本"]
    DOCUMENTS = ["Long Name Document.jsw", "LONGA.JSW", "apple.jsw", "MixEd.Jsw", "Zeta.jsw", "zeta.JSW",
                 "報告書.jsw", "ｶﾅ.JSW", "齟齬.jsw"]
    ARCHIVES = ["Pack Two.lzh", "PACKA.LZH", "packz.lzh"]

    def make_tree(self):
        for f in self.FOLDERS:
            os.makedirs(self.path(f))
            zam.make_doc(self.path(f, "IN.JSW"), "dir:" + f)
        for d in self.DOCUMENTS:
            zam.make_doc(self.path(d), "doc:" + d)
        staging = self.path("staging")
        os.makedirs(staging)
        for a in self.ARCHIVES:
            zam.make_doc(os.path.join(staging, "M.JSW"), "arc:" + a, size=300)
            subprocess.run([LHA, "u", "-m", self.path(a), "M.JSW"], cwd=staging, check=True, capture_output=True)
        shutil.rmtree(staging)

    def screen_order(self):
        """The titles in the order the list shows the rows: each folder's
        document (entered with RETURN, left through ".."), the documents,
        each archive's member (RETURN opens the view, ESC leaves it)."""
        keys = []
        for i in range(len(self.FOLDERS)):
            keys += (["DOWN"] if i else []) + ["RETURN", "RETURN"]
        keys += ["DOWN"] * len(self.DOCUMENTS)
        for i in range(len(self.ARCHIVES)):
            keys += ["DOWN", "RETURN", "ESC"]
        r = zam.run(keys + ["q"], self.dir, drives="A=" + self.dir)
        self.assertEqual(r.exit_code, 0, r.stderr)
        first = r.screens[0]
        titles = [zamkit.title(first, i) for i in range(len(self.FOLDERS) + len(self.DOCUMENTS))]
        inside = []
        for s in r.screens:
            t = zamkit.title(s, 1) if zamkit.listed_names(s)[:1] == [".."] else zamkit.title(s, 0)
            if t.startswith(("dir:", "arc:")) and t not in inside:
                inside.append(t)
        return inside[:len(self.FOLDERS)] + titles[len(self.FOLDERS):] + inside[len(self.FOLDERS):]

    def test_folders_documents_and_archives_come_in_the_lists_order(self):
        self.make_tree()
        status, out, err = run(["--list", "-r"], self.dir)
        self.assertEqual((status, err), (0, ""))
        listed = [r[3] for r in rows(out)]
        self.assertEqual(listed, self.screen_order())
        self.assertEqual(len(listed), len(self.FOLDERS) + len(self.DOCUMENTS) + len(self.ARCHIVES))
        # The names tell the rules apart: by upper-cased host names, with
        # the folders last, the order would differ, and so would it for
        # the documents alone.
        upper = [("doc:", self.DOCUMENTS), ("arc:", self.ARCHIVES), ("dir:", self.FOLDERS)]
        self.assertNotEqual(listed, [k + n for k, group in upper for n in sorted(group, key=str.upper)])
        documents = [t for t in listed if t.startswith("doc:")]
        self.assertNotEqual(documents, sorted(documents, key=str.upper))
        # Without -r: the documents alone, in the same order.
        status, out, _ = run(["--list"], self.dir)
        self.assertEqual((status, [r[3] for r in rows(out)]), (0, documents))


class ListTrees(Tree):
    def test_nested_folders_names_and_titles_that_need_escaping(self):
        os.makedirs(self.path("a", "b", "c"))
        zam.make_doc(self.path("a", "b", "c", "deep.jsw"), "深い")
        zam.make_doc(self.path("a", "報告書.Jsw"), "報告")
        zam.make_doc(os.path.join(self.dir.encode(), b"a", b"\x95\xf1.JAC"), "シフト")
        zam.make_doc(self.path("a", "bad.JSW"), b"\x80ok\xff\x93")
        zam.make_doc(self.path("a", "ctl.JSW"), b"one\ttwo\nthree\\")
        zam.make_doc(self.path("a", "tab\tname.JSW"), "タブ")
        zam.make_doc(self.path("a", "b", "noext"), "nothing")
        os.symlink(self.path("a", "b"), self.path("a", "linked"))
        status, out, err = run(["--list", "-r", "a"], self.dir)
        self.assertEqual((status, err), (0, ""))
        self.assertEqual([r[:4] for r in rows(out)], [
            ["a/b/c/deep.jsw", "", "ichitaro", "深い"],
            ["a/bad.JSW", "", "ichitaro", "\\x80ok\\xFF\\x93"],
            ["a/ctl.JSW", "", "ichitaro", "one\\x09two\\x0Athree\\\\"],
            ["a/tab\\x09name.JSW", "", "ichitaro", "タブ"],
            ["a/報.JAC", "", "sanshiro", "シフト"],       # DOS names: 95F1h 2Eh before 95F1h 8D90h
            ["a/報告書.Jsw", "", "ichitaro", "報告"],
        ])

    def test_archives_of_every_method_the_view_reads(self):
        for name in ("memo.jsw", "報告.JSW"):
            zam.make_doc(self.path(name), "題" + name[:2], size=300)
        subprocess.run([LHA, "u", "-m", "LH5.LZH", "memo.jsw", "報告.JSW"], cwd=self.dir, check=True,
                       capture_output=True)
        doc = bytearray(200)
        doc[64:68] = zam.sjis("蔵書")
        stored_archive(self.path("lh0.lzh"), [(b"\x95\xf1.JSH", bytes(doc)), (b"read.me", b"text")])
        stored_archive(self.path("LH2.LZH"), [(b"LATER.JSW", bytes(doc))], method=b"-lh2-")
        status, out, err = run(["--list", "LH5.LZH", "lh0.lzh", "LH2.LZH"], self.dir)
        lines = rows(out)
        self.assertEqual(lines[:2], [["LH5.LZH", "memo.jsw", "ichitaro", "題me", "300", lines[0][5]],
                                     ["LH5.LZH", "報告.JSW", "ichitaro", "題報告", "300", lines[1][5]]])
        if view_reads("-lh0-"):
            self.assertEqual(lines[2], ["lh0.lzh", "報.JSH", "hanako", "蔵書", "200", "2018-03-05T10:00:00"])
        # A member of a method the view does not read is named, and the rest goes on.
        self.assertEqual(status, 1)
        self.assertIn("zamorax: LH2.LZH: LATER.JSW: a member of a method that is not read", err)

    def test_an_archive_cut_inside_a_member_says_so_and_lists_the_members_before(self):
        # Small members, and members longer than what one read of the archive
        # takes in, so that where the file ends is not known from the reads.
        for size in (3000, 30000):
            with self.subTest(size=size):
                for name in ("A.JSW", "B.JSW"):
                    data = bytearray(random.Random(name).randbytes(size))   # packs to about its size
                    data[64:124] = zam.sjis(name[0] + "の題").ljust(60, b"\0")
                    with open(self.path(name), "wb") as f:
                        f.write(bytes(data))
                subprocess.run([LHA, "a", "-m", "CUT.LZH", "A.JSW", "B.JSW"], cwd=self.dir, check=True,
                               capture_output=True)
                with open(self.path("CUT.LZH"), "rb") as f:
                    data = f.read()
                second = data.index(b"B.JSW") - 22
                with open(self.path("CUT.LZH"), "wb") as f:
                    f.write(data[:second + size // 2])   # B's header and half its data
                status, out, err = run(["--list", "CUT.LZH"], self.dir)
                self.assertEqual(status, 1)
                self.assertEqual([r[1:4] for r in rows(out)], [["A.JSW", "ichitaro", "Aの題"]])
                self.assertEqual(err, "zamorax: CUT.LZH: B.JSW: the archive ends inside the member\n")
                os.remove(self.path("CUT.LZH"))

    def test_an_archive_damaged_after_some_members_says_so(self):
        # A header cut short or failing its checksum ends what can be read:
        # the members before it are listed, the archive named with why, exit
        # 1. The end mark, or no end mark at the file's end, is no damage.
        first = archkit.level1_member(b"A.JSW", archkit.document("前"), method=b"-lh0-")
        second = archkit.level1_member(b"B.JSW", archkit.document("後"), method=b"-lh0-")
        bad_sum = second[:1] + bytes([second[1] ^ 0xFF]) + second[2:]
        for name, data, said in (("CUT.LZH", first + second[:15], "header cut short"),
                                 ("SUM.LZH", first + bad_sum + b"\0", "header checksum does not match"),
                                 ("END.LZH", first + b"\0", None), ("NOEND.LZH", first, None)):
            with self.subTest(name=name):
                with open(self.path(name), "wb") as f:
                    f.write(data)
                status, out, err = run(["--list", name], self.dir)
                self.assertEqual([r[1:4] for r in rows(out)], [["A.JSW", "ichitaro", "前"]])
                self.assertEqual(err, f"zamorax: {name}: the archive is damaged after the members listed ({said})\n"
                                 if said else "")
                self.assertEqual(status, 1 if said else 0)

    def test_an_unreadable_file_is_said_and_the_listing_goes_on(self):
        os.chmod(self.dir, 0o755)
        for name in ("A.JSW", "B.JSW", "C.JSW"):
            zam.make_doc(self.path(name), name[0] + "の題")
        os.chmod(self.path("B.JSW"), 0)
        status, out, err = run(["--list", "."], self.dir, as_user=os.getuid() == 0 or None)
        self.assertEqual(status, 1)
        self.assertEqual([r[0] for r in rows(out)], ["./A.JSW", "./C.JSW"])
        self.assertEqual(err, "zamorax: ./B.JSW: Permission denied\n")

    def test_broken_links_and_non_files_named_like_documents_are_said(self):
        zam.make_doc(self.path("A.JSW"), "題")
        zam.make_doc(self.path("Z.JSW"), "題")
        os.symlink("nowhere.jsw", self.path("gone.jsw"))
        os.symlink("nowhere.lzh", self.path("gone.lzh"))
        os.symlink("nowhere", self.path("gone.txt"))      # no document: nothing to say
        os.symlink("loop.JAC", self.path("loop.JAC"))
        os.mkfifo(self.path("pipe.jsw"))
        os.symlink("pipe.jsw", self.path("topipe.JAW"))
        # ZAMORAX_NO_DTYPE: as on a file system whose folders give no entry types.
        for flags, archive, env in ((["-r"], True, None), ([], False, None), (["-r"], True, {"ZAMORAX_NO_DTYPE": "1"})):
            with self.subTest(flags=flags, env=env):
                status, out, err = run(["--list"] + flags, self.dir, env=env)
                self.assertEqual(status, 1)
                self.assertEqual([r[0] for r in rows(out)], ["./A.JSW", "./Z.JSW"])
                said = ["zamorax: ./gone.jsw: a symbolic link that leads nowhere: No such file or directory"]
                if archive:
                    said.append("zamorax: ./gone.lzh: a symbolic link that leads nowhere: No such file or directory")
                said += ["zamorax: ./loop.JAC: a symbolic link that leads nowhere: Too many levels of symbolic links",
                         "zamorax: ./pipe.jsw: not a regular file", "zamorax: ./topipe.JAW: not a regular file"]
                self.assertEqual(err.splitlines(), said)

    def test_documents_read_in_batches_give_the_lines_of_one_read_at_a_time(self):
        # -j 1 reads a folder's documents in batched submissions where the
        # system offers them: every kind's field length, files cut inside
        # or before the field, a link to a document and an unreadable one
        # must give what the reads of one file at a time give.
        os.chmod(self.dir, 0o755)
        kinds = ("JSW", "JAH", "JSH", "jac", "CTL", "Jbw", "JAW")
        for i in range(150):
            title = ("題%03d" % i).encode("cp932").ljust(64, b"x")   # no NUL: the length cuts it
            size = {7: 100, 8: 30}.get(i % 20, 300)
            zam.make_doc(self.path("D%03d.%s" % (i, kinds[i % len(kinds)])), title, size=size)
        os.symlink("D000.JSW", self.path("LINK.JSW"))
        os.chmod(self.path("D077.JSW"), 0)
        said = []
        for jobs, env in ((["-j", "1"], None), ([], None)):
            with self.subTest(jobs=jobs, env=env):
                said.append(run(["--list"] + jobs, self.dir, as_user=True, env=env))
                self.assertEqual(said[-1], said[0])
        status, out, err = said[0]
        self.assertEqual(status, 1)
        self.assertEqual(err, "zamorax: ./D077.JSW: Permission denied\n")
        lines = {r[0]: r for r in rows(out)}
        self.assertEqual(len(lines), 150)
        self.assertEqual(lines["./D001.JAH"][2:5], ["hanako", "題001" + "x" * 55, "300"])
        self.assertEqual(lines["./D002.JSH"][2:5], ["hanako", "題002" + "x" * 59, "300"])
        self.assertEqual(lines["./D107.JSH"][2:5], ["hanako", "題107" + "x" * 31, "100"])
        self.assertEqual(lines["./D108.jac"][2:5], ["sanshiro", "", "30"])
        self.assertEqual(lines["./LINK.JSW"][2:5], ["ichitaro", "題000" + "x" * 55, "300"])

    def test_reading_at_once_writes_lines_and_messages_in_the_same_order(self):
        # Folders of many files, whose broken links, damaged archives and
        # unreadable operands must be said between the same lines as when
        # the files are read one after the other.
        for f in range(6):
            folder = self.path("F%d" % f, "sub")
            os.makedirs(folder)
            for i in range(30):
                zam.make_doc(os.path.join(folder if i % 2 else self.path("F%d" % f), "D%02d.JSW" % i), "題%d-%d" % (f, i))
            os.symlink("nowhere", os.path.join(folder, "gone%d.jsw" % f))
            with open(self.path("F%d" % f, "BAD.LZH"), "wb") as out:
                out.write(archkit.level1_member(b"X.JSW", b"\0" * 300, method=b"-lh5-")[:40])
        # A folder of more files than the pool is handed at once: its files
        # go in several parts, the damaged archive after all its documents.
        os.makedirs(self.path("BIG"))
        for i in range(2100):
            zam.make_doc(self.path("BIG", "B%04d.JSW" % i), "大%d" % i)
        shutil.copy(self.path("F0", "BAD.LZH"), self.path("BIG", "BAD.LZH"))
        argv = ["--list", "-r", "F0", "missing", "F1", "BIG", "F2", "F3", "F4", "F5"]
        outputs = []
        for jobs in (["-j", "1"], ["-j", "8"], []):   # [] the default, as many as the processors
            r = subprocess.run([BINARY] + argv + jobs, cwd=self.dir, stdout=subprocess.PIPE,
                               stderr=subprocess.STDOUT, env=ENV)
            outputs.append((r.returncode, r.stdout.decode("utf-8")))
        self.assertEqual(outputs[1], outputs[0])
        self.assertEqual(outputs[2], outputs[0])
        status, text = outputs[0]
        self.assertEqual(status, 1)
        lines = text.splitlines()
        self.assertEqual(len([line for line in lines if "\tichitaro\t" in line]), 6 * 30 + 2100)
        self.assertIn("zamorax: missing: No such file or directory", lines)
        self.assertEqual(len([line for line in lines if "a symbolic link that leads nowhere" in line]), 6)
        self.assertEqual(len([line for line in lines if line.endswith("BAD.LZH: X.JSW: the archive ends inside the member")]), 7)
        big = [i for i, line in enumerate(lines) if line.startswith("BIG/")]
        self.assertEqual(big, list(range(big[0], big[0] + 2100)), "the big folder's lines together")
        self.assertEqual(lines[big[-1] + 1], "zamorax: BIG/BAD.LZH: X.JSW: the archive ends inside the member")

    def test_a_path_that_is_missing_or_no_document(self):
        zam.make_doc(self.path("A.JSW"), "題")
        with open(self.path("notes.txt"), "w") as f:
            f.write("x")
        status, out, err = run(["--list", "nothere", "notes.txt", "A.JSW"], self.dir)
        self.assertEqual(status, 1)
        self.assertEqual([r[0] for r in rows(out)], ["A.JSW"])
        self.assertEqual(err.splitlines(), ["zamorax: nothere: No such file or directory",
                                            "zamorax: notes.txt: neither a document, an archive nor a folder"])

    def test_dates_are_local_time_to_the_second(self):
        # Files of one minute and of the next; a zone whose offset holds
        # seconds (Monrovia, -0:44:30 until 1972); a change to summer time.
        cases = [("Asia/Tokyo", [(1998, 3, 2, 1, 15, 5), (1998, 3, 2, 1, 15, 59), (1998, 3, 2, 1, 16, 0)],
                  ["1998-03-02T10:15:05", "1998-03-02T10:15:59", "1998-03-02T10:16:00"]),
                 ("Africa/Monrovia", [(1971, 6, 1, 12, 0, 30), (1971, 6, 1, 12, 0, 45)],
                  ["1971-06-01T11:16:00", "1971-06-01T11:16:15"]),
                 ("Europe/Berlin", [(2021, 3, 28, 0, 59, 59), (2021, 3, 28, 1, 0, 0)],
                  ["2021-03-28T01:59:59", "2021-03-28T03:00:00"])]
        for zone, stamps, local in cases:
            with self.subTest(zone=zone):
                folder = self.path(zone.replace("/", "-"))
                os.makedirs(folder)
                for i, stamp in enumerate(stamps):
                    doc = zam.make_doc(os.path.join(folder, "D%d.JSW" % i), "題")
                    t = calendar.timegm(stamp)
                    os.utime(doc, (t, t))
                status, out, err = run(["--list", folder], self.dir, tz=zone)
                self.assertEqual((status, err), (0, ""))
                self.assertEqual([r[5] for r in rows(out)], local)

    def test_member_dates_are_written_as_stored(self):
        # A member's date is local time already: as it is, even in the hour
        # summer time skips; a month 13 as the C library reads it.
        doc = bytearray(200)
        doc[64:66] = zam.sjis("題")
        for stamp, written in (((1998, 3, 5, 9, 7, 6), "1998-03-05T09:07:06"),
                               ((2021, 3, 28, 2, 30, 0), "2021-03-28T02:30:00"),
                               ((1998, 13, 5, 10, 0, 0), "1999-01-05T10:00:00")):
            with self.subTest(stamp=stamp):
                stored_archive(self.path("D.LZH"), [(b"A.JSW", bytes(doc))], method=b"-lh5-", stamp=stamp)
                status, out, err = run(["--list", "D.LZH"], self.dir, tz="Europe/Berlin")
                self.assertEqual((status, err), (0, ""))
                self.assertEqual([r[5] for r in rows(out)], [written])

    def test_json_lines_read_back(self):
        zam.make_doc(self.path("A.JSW"), b"\"q\" \\ \x80\t" + zam.sjis("題"))
        zam.make_doc(self.path("b.jah"), "図")
        status, out, err = run(["--list", "--json"], self.dir)
        self.assertEqual((status, err), (0, ""))
        objects = [json.loads(line) for line in out.splitlines()]
        self.assertEqual(objects[0], {"path": "./A.JSW", "member": "", "kind": "ichitaro",
                                      "title": "\"q\" \\\\ \\x80\\x09題",
                                      "title_hex": (b"\"q\" \\ \x80\t" + zam.sjis("題")).hex(),
                                      "size": 256, "date": objects[0]["date"]})
        self.assertEqual((objects[1]["kind"], objects[1]["title"]), ("hanako", "図"))

    def test_usage_errors(self):
        cases = [(["--list", "--touch"], "--touch does not go with --list"),
                 (["--list", "-j", "0"], "-j needs a number from 1 to 256: 0"),
                 (["--text", "A.JSW", "--json"], "--json does not go with --text"),
                 (["--set-title", "A.JSW"], "--set-title: needs an argument"),
                 (["-r"], "-r does not go with the full screen")]
        for args, said in cases:
            with self.subTest(args=args):
                status, _, err = run(args, self.dir)
                self.assertEqual(status, 2)
                self.assertIn("zamorax: " + said + "\n", err)


class SetTitle(Tree):
    def test_through_folder_links_it_writes_only_inside_the_drive(self):
        # A=drive; drive/INDIR -> SUB inside it, drive/OUTDIR -> a folder beside it.
        drive, outside = self.path("drive"), self.path("outside")
        for folder in (os.path.join(drive, "SUB"), outside):
            os.makedirs(folder)
            zam.make_doc(os.path.join(folder, "A.JSW"), "元")
        os.symlink("SUB", os.path.join(drive, "INDIR"))
        os.symlink("../outside", os.path.join(drive, "OUTDIR"))
        env = {"ZAMORAX_DRIVES": "A=" + drive}
        for through, status, written in (("INDIR", 0, os.path.join(drive, "SUB", "A.JSW")),
                                         ("OUTDIR", 1, None)):
            with self.subTest(through):
                code, _, err = run(["--set-title", through + "/A.JSW", "新" + through], drive, env=env)
                self.assertEqual(code, status, err)
                for doc in (os.path.join(drive, "SUB", "A.JSW"), os.path.join(outside, "A.JSW")):
                    with open(doc, "rb") as f:
                        title = zam.sjis("新" + through) if doc == written else zam.sjis("元")
                        self.assertEqual(f.read()[64:64 + len(title)], title, doc)
                os.unlink(os.path.join(drive, "SUB", "A.JSW"))
                zam.make_doc(os.path.join(drive, "SUB", "A.JSW"), "元")

    def test_a_round_trip_with_list_keeps_the_date(self):
        doc = zam.make_doc(self.path("REPORT.JSW"), "古い題名の長いもの", size=400)
        zam.set_mtime(doc, 1998, 3, 2, 10, 15, 0)
        before = os.stat(doc).st_mtime_ns
        status, _, err = run(["--set-title", "REPORT.JSW", "新しい題"], self.dir)
        self.assertEqual((status, err), (0, ""))
        self.assertEqual(os.stat(doc).st_mtime_ns, before)
        with open(doc, "rb") as f:
            data = f.read()
        title = zam.sjis("新しい題")
        self.assertEqual(data[64:124], title + b"\0" * (60 - len(title)))
        self.assertEqual(len(data), 400)
        _, out, _ = run(["--list", "REPORT.JSW"], self.dir)
        self.assertEqual(rows(out)[0][3:], ["新しい題", "400", "1998-03-02T10:15:00"])

    def test_a_long_title_is_cut_at_a_character_and_touch_changes_the_date(self):
        doc = zam.make_doc(self.path("FIG.JSH"), "", size=200)
        zam.set_mtime(doc, 1998, 3, 2)
        status, _, err = run(["--set-title", "FIG.JSH", "A" + "漢" * 40, "--touch"], self.dir)
        self.assertEqual((status, err), (0, ""))
        with open(doc, "rb") as f:
            field = f.read()[64:128]
        self.assertEqual(field, b"A" + zam.sjis("漢") * 31 + b"\0")  # 63 bytes: the 32nd would be cut
        self.assertGreater(os.stat(doc).st_mtime, 946684800)

    @unittest.skipUnless(os.getuid() == 0, "needs a second user: runs as root and as nobody")
    def test_another_users_file_takes_the_new_title_and_says_the_date_went(self):
        os.chmod(self.dir, 0o777)
        doc = zam.make_doc(self.path("SHARED.JSW"), "共有")
        os.chmod(doc, 0o666)
        zam.set_mtime(doc, 1998, 3, 2)
        status, _, err = run(["--set-title", "SHARED.JSW", "新"], self.dir, as_user=True)
        self.assertEqual(status, 1)
        self.assertEqual(err, "zamorax: SHARED.JSW: ファイルの日付を保持できませんでした\n")
        self.assertEqual(rows(run(["--list", "SHARED.JSW"], self.dir)[1])[0][3], "新")
        self.assertGreater(os.stat(doc).st_mtime, 946684800)

    def test_refusals_leave_the_file_as_it_was(self):
        doc = zam.make_doc(self.path("A.JSW"), "元の題")
        ro = zam.make_doc(self.path("RO.JSW"), "読取専用")
        os.chmod(ro, 0o444)
        with open(self.path("notes.txt"), "w") as f:
            f.write("x" * 200)
        os.symlink("/etc/passwd", self.path("LINK.JSW"))
        cases = [(["A.JSW", "絵文字😀"], "A.JSW: the title holds a character Shift-JIS cannot hold: U+1F600\n"),
                 (["A.JSW", b"a\xffb"], "A.JSW: the title is no UTF-8 text\n"),
                 (["A.JSW", "two\nlines"], "A.JSW: the title holds a control character"),
                 (["notes.txt", "x"], "notes.txt: not a document"),
                 (["RO.JSW", "x"], "RO.JSW: ファイルがオープン出来ませんでした\n"),
                 (["LINK.JSW", "x"], "LINK.JSW: ファイルがオープン出来ませんでした\n"),
                 (["GONE.JSW", "x"], "GONE.JSW: No such file or directory")]
        files = [doc, ro, self.path("notes.txt"), "/etc/passwd"]
        before = {p: state(p) for p in files}
        for args, said in cases:
            with self.subTest(args=args):
                status, _, err = run(["--set-title"] + args, self.dir)
                self.assertEqual(status, 1)
                self.assertIn("zamorax: " + said, err)
        self.assertEqual({p: state(p) for p in files}, before)


    def test_a_file_named_by_its_path_is_named_once(self):
        os.mkdir(self.path("sub"))
        ro = zam.make_doc(self.path("sub", "Long Name.jsw"), "題")
        os.chmod(ro, 0o444)
        status, _, err = run(["--set-title", "sub/Long Name.jsw", "x"], self.dir)
        self.assertEqual((status, err), (1, "zamorax: sub/Long Name.jsw: ファイルがオープン出来ませんでした\n"))

    def test_disk_errors_leave_the_file_as_it_was_and_are_said(self):
        # No one answers the critical-error box: the step is given up, as ESC
        # would; the write is undone where it had begun.
        doc = zam.make_doc(self.path("DOC.JSW"), "元の題")
        zam.set_mtime(doc, 1998, 3, 2)
        write_fault = "write fault: the disk is full or failed"
        cases = [("create@1=erofs", "the disk is write-protected; not written"),    # the probe
                 ("create@1=enospc", write_fault + "; not written"),
                 ("read@1=eio", "ファイルの読み込みに失敗しました (read fault: the disk failed)"),
                 ("write@1=eio", "ファイルへの書き込みに失敗しました (%s)" % write_fault),
                 ("write@1=enospc", "ファイルへの書き込みに失敗しました (%s)" % write_fault)]
        before = state(doc)
        for fault, said in cases:
            with self.subTest(fault):
                status, _, err = run(["--set-title", "DOC.JSW", "新しい題"], self.dir, env={"ZAMORAX_FAULTS": fault})
                self.assertEqual((status, err), (1, "zamorax: DOC.JSW: " + said + "\n"))
                self.assertEqual(state(doc), before)


class Cp932Titles(Tree):
    # What is typed, the Shift-JIS bytes written, what reads back: the first
    # and last character of each CP932 row, characters with two codes (the
    # IBM one is written), the seven in their JIS spelling.
    CASES = [("　╂亜熙", b"\x81\x40\x84\xbe\x88\x9f\xea\xa4", "　╂亜熙"),
             ("①∪", b"\x87\x40\x81\xbe", "①∪"),            # ∪ is in JIS X 0208 too (81BEh)
             ("纊＂ⅰ黑", b"\xfa\x5c\xfa\x57\xfa\x40\xfc\x4b", "纊＂ⅰ黑"),
             ("髙橋﨑", b"\xfb\xfc\x8b\xb4\xfa\xb1", "髙橋﨑"),
             ("\u301c\u2212\u2016\u00ac\u00a2\u00a3\u2014", b"\x81\x60\x81\x7c\x81\x61\x81\xca\x81\x91\x81\x92\x81\x5c",
              "～－∥￢￠￡―"),
             ("～－∥￢￠￡―", b"\x81\x60\x81\x7c\x81\x61\x81\xca\x81\x91\x81\x92\x81\x5c", "～－∥￢￠￡―")]

    def test_set_title_list_pack_and_melt_keep_every_character(self):
        for typed, written, read in self.CASES:
            with self.subTest(typed=typed):
                zam.make_doc(self.path("A.JSW"), "元")
                self.assertEqual(run(["--set-title", "A.JSW", typed], self.dir), (0, "", ""))
                with open(self.path("A.JSW"), "rb") as f:
                    doc = f.read()
                self.assertEqual(doc[64:64 + len(written) + 1], written + b"\0")
                self.assertEqual(rows(run(["--list", "A.JSW"], self.dir)[1])[0][3], read)
                # Packed, listed from the archive, melted elsewhere: the same bytes.
                subprocess.run([LHA, "a", "-m", "X.LZH", "A.JSW"], cwd=self.dir, check=True, capture_output=True)
                self.assertEqual(rows(run(["--list", "X.LZH"], self.dir)[1])[0][3], read)
                out = tempfile.mkdtemp(dir=self.dir)
                subprocess.run([LHA, "e", "-m", self.path("X.LZH")], cwd=out, check=True, capture_output=True)
                with open(os.path.join(out, "A.JSW"), "rb") as f:
                    self.assertEqual(f.read(), doc)
                os.unlink(self.path("X.LZH"))

    def test_the_nec_selected_codes_read_as_their_characters(self):
        zam.make_doc(self.path("SEL.JSW"), b"\xee\xe0\xed\x95\xee\xef\xee\xf9")
        self.assertEqual(rows(run(["--list", "SEL.JSW"], self.dir)[1])[0][3], "髙﨑ⅰ￢")


class Text(Tree):
    LINES = ["第一章　はじめに", "", "本文の二行目です。髙橋様①", "Plain ASCII line\twith a tab"]
    BODY = b"\r\n".join(zam.sjis(line) for line in LINES) + b"\r\n\r\n"

    def test_the_converter_and_text_print_the_text_of_the_body(self):
        # Binary tails of every kind after the text: none of it is printed,
        # not even what reads as half-width katakana or ASCII.
        tails = [b"\x00" * 8 + b"\xb1\xb2\xb3\xb4\xb5ABCD", b"\x05\xb1\xb2\xb3\xb4\xb5", b"\x1aEOF and more text",
                 b"\x80\xa0\xfd\xfe\xff\xb6\xb7\xb8\xb9", b"\x93\x01\xb1\xb2\xb3\xb4", b"\xf0\x40\xb1\xb2\xb3\xb4"]
        expected = "".join(line + "\n" for line in self.LINES)
        for tail in tails:
            with self.subTest(tail=tail):
                body_doc(self.path("BOOK.JSW"), "題名の文字列", self.BODY + tail)
                status, out, err = run(["--text", "BOOK.JSW"], self.dir)
                self.assertEqual((status, err, out), (0, "", expected))
                r = subprocess.run([BINARY, "--text", "BOOK.JSW", "--sjis"], cwd=self.dir, capture_output=True)
                self.assertEqual(r.stdout, expected.encode("cp932"))
                r = subprocess.run([JSTXT, "-p", "BOOK.JSW"], cwd=self.dir, capture_output=True)
                self.assertEqual((r.returncode, r.stdout, r.stderr), (0, expected.encode("cp932"), b""))

    def test_kinds_that_hold_no_text_are_named(self):
        cases = [("FIG.JSH", "a Hanako figure holds no text to read"),
                 ("FIG.JAH", "a Hanako figure holds no text to read"),
                 ("SHEET.JAC", "a Sanshiro sheet holds no text to read"),
                 ("BOX.LZH", "an LZH archive holds no text to read (open it in the list)")]
        for name, said in cases:
            with self.subTest(name):
                body_doc(self.path(name), "図の題", self.BODY)
                status, out, err = run(["--text", name], self.dir)
                self.assertEqual((status, out, err), (1, "", "zamorax: %s: %s\n" % (name, said)))
                r = subprocess.run([JSTXT, "-p", name], cwd=self.dir, capture_output=True)
                self.assertEqual((r.returncode, r.stdout, r.stderr), (1, b"", ("jstxt: %s: %s\n" % (name, said)).encode()))
        # A file of no document kind is read from its first byte.
        with open(self.path("notes.txt"), "wb") as f:
            f.write(zam.sjis("メモ～覚え書き") + b"\n")
        self.assertEqual(run(["--text", "notes.txt"], self.dir), (0, "メモ～覚え書き\n", ""))

    def test_no_text_no_output_and_unreadable_files(self):
        body_doc(self.path("EMPTY.JSW"), "題名だけの文書", b"\x01\x02")
        r = subprocess.run([JSTXT, "-p", "EMPTY.JSW"], cwd=self.dir, capture_output=True)
        self.assertEqual((r.returncode, r.stdout, r.stderr), (0, b"", b""))
        r = subprocess.run([JSTXT, "-p", "GONE.JSW"], cwd=self.dir, capture_output=True)
        self.assertEqual((r.returncode, r.stdout), (1, b""))
        self.assertEqual(r.stderr, b"jstxt: GONE.JSW: No such file or directory\n")
        status, out, err = run(["--text", "GONE.JSW"], self.dir)
        self.assertEqual((status, out, err), (1, "", "zamorax: GONE.JSW: No such file or directory\n"))

    def test_converter_help_and_wrong_command_lines(self):
        r = subprocess.run([JSTXT, "--help"], cwd=self.dir, capture_output=True, text=True)
        self.assertEqual((r.returncode, r.stderr), (0, ""))
        self.assertTrue(r.stdout.startswith("Usage: jstxt [-p] FILE\n"), r.stdout)
        for option in ("-p", "--", "--help"):
            self.assertRegex(r.stdout, rf"\n  {option} ")
        # A wrong command line: the reason and one line pointing to --help.
        for args, said in ((["-x"], "unknown switch: -x"), (["A.JSW", "B.JSW"], "one FILE only"),
                           ([], "no FILE given"), (["--", "--help"], "one FILE only")):
            with self.subTest(args=args):
                r = subprocess.run([JSTXT, *args, *(["X"] if args[:1] == ["--"] else [])], cwd=self.dir,
                                   capture_output=True, text=True)
                self.assertEqual((r.returncode, r.stdout), (2, ""))
                self.assertEqual(r.stderr, f"jstxt: {said}\nTry '{JSTXT} --help' for more information.\n")


if __name__ == "__main__":
    unittest.main()
