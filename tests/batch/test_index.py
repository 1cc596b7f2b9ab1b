# SPDX-License-Identifier: GPL-3.0-or-later
"""The title index from the shell: --index of trees and --search in the
lines of --list, the matching rules (width, kana, case, words, one
character and more, --fixed), PATH limits, where the index lives, exit
statuses; an update that reads only what changed, drops what vanished and
reads a moved folder again; results checked against the files before they
are shown; files that cannot be read; --forget."""
import json
import os
import shutil
import subprocess
import tempfile
import unittest

import needs
import zam
from indexkit import environment, index_file, rows, run, write_tree

NOBODY = ["setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"]


class IndexCase(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="zamindex")
        self.addCleanup(shutil.rmtree, self.dir, True)
        self.state = os.path.join(self.dir, "state")
        self.tree = write_tree(os.path.join(self.dir, "docs"))
        self.env = environment(self.state)

    def index(self, *paths, env=None):
        status, out, err = run(["--index"] + list(paths or [self.tree]), env or self.env)
        return status, out, err

    def search(self, *args, env=None):
        return run(["--search"] + list(args), env or self.env)

    def found(self, query, *args):
        """The tree-relative paths (with the member after ':') that query finds."""
        status, out, err = self.search(query, *args)
        self.assertIn(status, (0, 1), err)
        self.assertEqual(status == 0, bool(out), out)
        return sorted(os.path.relpath(r[0], self.tree) + (":" + r[1] if r[1] else "") for r in rows(out))

    def rewrite_keeping_times(self, name, title):
        """The document name of the tree given title, its size and times put
        back (only its change time tells)."""
        path = os.path.join(self.tree, name)
        before = os.stat(path)
        zam.make_doc(path, title)
        os.utime(path, ns=(before.st_atime_ns, before.st_mtime_ns))


class Searching(IndexCase):
    def test_a_search_writes_the_lines_of_list_for_documents_and_members(self):
        status, out, err = self.index()
        self.assertEqual((status, err), (0, ""))
        self.assertEqual(out, "11 files looked at (1 archives): 11 read, 0 unchanged, 0 dropped; "
                              "11 files in the index\n")
        _, listed, _ = run(["--list", "-r", self.tree], self.env)
        for json_flag in ([], ["--json"]):
            with self.subTest(json=json_flag):
                _, listed, _ = run(["--list", "-r"] + json_flag + [self.tree], self.env)
                status, out, err = self.search("定例会議", *json_flag)
                self.assertEqual((status, err), (0, ""))
                expected = [line for line in listed.splitlines() if "定例会議" in line]
                self.assertEqual(len(expected), 3)
                # By folder, then name, then archive order.
                self.assertEqual(out.splitlines(), sorted(expected, key=lambda l: l.split("\t")[0] if not json_flag
                                                          else json.loads(l)["path"]))
        status, out, err = self.search("存在しない題名")
        self.assertEqual((status, out, err), (1, "", ""))

    def test_matching_folds_width_kana_and_case_and_takes_every_word(self):
        self.index()
        cases = [
            ("会", ["GIJI01.JSW", "GIJI02.JSW", "OLD/PACKED.LZH:REPORT.JSW"]),
            ("議事", ["GIJI01.JSW", "GIJI02.JSW"]),
            ("定例会議の報", ["OLD/PACKED.LZH:REPORT.JSW"]),
            ("かいぎ", ["HANKAKU.JAW", "KAIGI.JSH"]),
            ("ｶｲｷﾞ", ["HANKAKU.JAW", "KAIGI.JSH"]),
            ("ギ", ["HANKAKU.JAW", "KAIGI.JSH", "OLD/NOTE.JAW"]),  # 引き継ぎ事項
            ("ａｂｃ", ["EIGO.JSW", "ascii.jsw"]),
            ("ABC", ["EIGO.JSW", "ascii.jsw"]),
            ("第2回 議事録", ["GIJI02.JSW"]),
            ("議事録　第1", ["GIJI01.JSW"]),      # an ideographic space between words
            ("定例 地図", []),                     # each word in another title
            ("地図", ["OLD/PACKED.LZH:MAP.JSH"]),
            ("平成八", ["OLD/DEEP/TABLE.JAC"]),
            ("長い名前", ["Long Folder Name/長い名前の文書.jsw"]),
            ("😀", []),
        ]
        for query, expected in cases:
            with self.subTest(query=query):
                self.assertEqual(self.found(query), sorted(expected))

    def test_fixed_matches_the_exact_bytes(self):
        self.index()
        cases = [
            ("カイギ", ["KAIGI.JSH"]),
            ("ｶｲｷﾞ", ["HANKAKU.JAW"]),
            ("ABC", []),
            ("ＡＢＣ", ["EIGO.JSW"]),
            ("abc plan", ["ascii.jsw"]),
            ("定例会議　議事録", ["GIJI01.JSW", "GIJI02.JSW"]),
            ("定例会議 議事録", []),  # an ASCII blank is not the ideographic space
        ]
        for query, expected in cases:
            with self.subTest(query=query):
                self.assertEqual(self.found(query, "--fixed"), sorted(expected))

    def test_paths_limit_the_results(self):
        self.index()
        old = os.path.join(self.tree, "OLD")
        self.assertEqual(self.found("定例", old), ["OLD/PACKED.LZH:REPORT.JSW"])
        self.assertEqual(self.found("定例", os.path.join(self.tree, "GIJI02.JSW"), old),
                         ["GIJI02.JSW", "OLD/PACKED.LZH:REPORT.JSW"])
        # A path that only begins like a folder is not in it.
        os.makedirs(self.tree + "2")
        self.assertEqual(self.found("定例", self.tree + "2"), [])
        # A relative path, from where the program runs.
        status, out, _ = run(["--search", "在庫", "OLD"], self.env, cwd=self.tree)
        self.assertEqual([r[0] for r in rows(out)], [os.path.join(old, "DEEP", "TABLE.JAC")])

    def test_usage_and_errors_give_status_two(self):
        cases = [
            (["--search", "会議"], "there is no title index"),  # none made yet
            (["--search", "  　"], "--search needs a query"),
            (["--search", "会議", "--forget"], "--forget does not go with --search"),
            (["--index", "--json"], "--json does not go with --index"),
        ]
        for args, said in cases:
            with self.subTest(args=args):
                status, out, err = run(args, self.env)
                self.assertEqual((status, out), (2, ""))
                self.assertIn(said, err)
        self.index()
        status, out, err = self.search("会議", os.path.join(self.dir, "none"))
        self.assertEqual((status, out), (2, ""))
        self.assertIn("none: No such file or directory", err)

    def test_the_index_lives_in_the_state_folder_or_where_zamorax_index_says(self):
        home = os.path.join(self.dir, "home")
        places = [
            ({"XDG_STATE_HOME": self.state}, index_file(self.state)),
            ({"XDG_STATE_HOME": "", "HOME": home}, os.path.join(home, ".local", "state", "zamorax", "index.db")),
            ({"ZAMORAX_INDEX": os.path.join(self.dir, "elsewhere.db")}, os.path.join(self.dir, "elsewhere.db")),
        ]
        for extra, where in places:
            with self.subTest(where=where):
                env = environment(self.state, **extra)
                self.assertEqual(self.index(env=env)[0], 0)
                self.assertTrue(os.path.isfile(where))
                self.assertEqual(self.search("予算", env=env)[0], 0)
                os.remove(where)
                self.assertEqual(self.search("予算", env=env)[0], 2)


class Freshness(IndexCase):
    def test_an_unchanged_tree_is_updated_without_reading_a_document(self):
        strace = needs.tool("strace")
        self.index()
        log = os.path.join(self.dir, "trace")
        # (LeakSanitizer cannot work under ptrace: off for the traced run.)
        status, out, err = run(["--index", self.tree], dict(self.env, ASAN_OPTIONS="detect_leaks=0"),
                               prefix=[strace, "-f", "-qq", "-e", "trace=open,openat", "-o", log])
        self.assertEqual((status, err), (0, ""))
        self.assertIn(": 0 read, 11 unchanged, 0 dropped;", out)
        with open(log, encoding="utf-8", errors="replace") as f:
            opened = [line for line in f if self.tree in line or '"' in line]
        docs = [line for line in opened if any(ext in line.upper() for ext in (".JSW\"", ".JAC\"", ".JSH\"",
                                                                               ".JAW\"", ".LZH\""))]
        self.assertEqual(docs, [])
        # ... and a changed one is read: the trace sees it opened.
        zam.make_doc(os.path.join(self.tree, "YOSAN.JAC"), "再来年度予算案")
        run(["--index", self.tree], self.env, prefix=[strace, "-f", "-qq", "-e", "trace=open,openat", "-o", log])
        with open(log, encoding="utf-8", errors="replace") as f:
            self.assertEqual(sum("YOSAN.JAC" in line for line in f), 1)

    def test_an_update_reads_what_changed_drops_what_vanished_and_reads_a_moved_folder(self):
        self.index()
        # A title written by another program with the date put back: same
        # size and time, a new change time.
        self.rewrite_keeping_times("GIJI01.JSW", "臨時総会　議事録")
        os.remove(os.path.join(self.tree, "YOSAN.JAC"))
        os.rename(os.path.join(self.tree, "OLD"), os.path.join(self.tree, "ARCHIVE"))
        zam.make_doc(os.path.join(self.tree, "NEW.JSW"), "新しい文書")
        status, out, err = self.index()
        self.assertEqual((status, err), (0, ""))
        # The moved folder's three files are read again under their new paths.
        self.assertEqual(out, "11 files looked at (1 archives): 5 read, 6 unchanged, 4 dropped; "
                              "11 files in the index\n")
        self.assertEqual(self.found("臨時総会"), ["GIJI01.JSW"])
        self.assertEqual(self.found("定例会議"), ["ARCHIVE/PACKED.LZH:REPORT.JSW", "GIJI02.JSW"])
        self.assertEqual(self.found("予算"), [])
        self.assertEqual(self.found("新しい"), ["NEW.JSW"])
        self.assertEqual(self.found("在庫"), ["ARCHIVE/DEEP/TABLE.JAC"])

    def test_a_title_set_from_the_shell_is_in_the_index_at_once(self):
        self.index()
        self.assertEqual(run(["--set-title", os.path.join(self.tree, "YOSAN.JAC"), "再来年度予算案"], self.env)[0], 0)
        status, out, _ = self.index()
        self.assertIn(": 0 read, 11 unchanged, 0 dropped;", out)
        self.assertEqual(self.found("再来年度"), ["YOSAN.JAC"])

    def test_a_result_is_checked_against_its_file_before_it_is_shown(self):
        self.index()
        # Rewritten behind the index's back with the same size and times.
        self.rewrite_keeping_times("GIJI01.JSW", "第1回　臨時会議　議事録")
        os.remove(os.path.join(self.tree, "GIJI02.JSW"))
        self.assertEqual(self.found("定例会議"), ["OLD/PACKED.LZH:REPORT.JSW"])
        self.assertEqual(self.found("臨時会議"), ["GIJI01.JSW"])
        # What the search found is in the index now: nothing to read again.
        status, out, _ = self.index()
        self.assertIn(": 0 read, 10 unchanged, 0 dropped;", out)

    def test_forget_drops_a_tree_or_a_file(self):
        self.index()
        status, out, err = run(["--index", "--forget", os.path.join(self.tree, "OLD")], self.env)
        self.assertEqual((status, out, err), (0, "", ""))
        self.assertEqual(self.found("在庫"), [])
        self.assertEqual(self.found("定例会議"), ["GIJI01.JSW", "GIJI02.JSW"])
        self.assertEqual(run(["--index", "--forget", os.path.join(self.tree, "GIJI01.JSW")], self.env)[0], 0)
        self.assertEqual(self.found("定例会議"), ["GIJI02.JSW"])
        status, out, err = run(["--index", "--forget", os.path.join(self.tree, "OLD")], self.env)
        self.assertEqual(status, 1)
        self.assertIn("OLD: not in the title index", err)
        # A tree already gone can be forgotten.
        shutil.rmtree(os.path.join(self.tree, "Long Folder Name"))
        self.assertEqual(run(["--index", "--forget", os.path.join(self.tree, "Long Folder Name")], self.env)[0], 0)
        # Indexed again, what was forgotten of the tree on disk is read again.
        self.assertEqual(self.index()[1].split(": ")[1], "4 read, 6 unchanged, 0 dropped; 10 files in the index\n")


class Problems(IndexCase):
    def test_a_file_that_cannot_be_read_is_named_and_the_rest_indexed(self):
        os.symlink("gone.jsw", os.path.join(self.tree, "lost.jsw"))
        os.mkfifo(os.path.join(self.tree, "PIPE.JSW"))
        status, out, err = self.index()
        self.assertEqual(status, 1)
        self.assertEqual(sorted(err.splitlines()), [
            f"zamorax: {self.tree}/PIPE.JSW: not a regular file",
            f"zamorax: {self.tree}/lost.jsw: a symbolic link that leads nowhere: No such file or directory"])
        self.assertIn("11 files in the index", out)
        # The paths as the command line gave the tree.
        status, out, err = run(["--index", "docs"], self.env, cwd=self.dir)
        self.assertIn("zamorax: docs/PIPE.JSW: not a regular file", err.splitlines())
        status, out, err = self.index(os.path.join(self.dir, "none"))
        self.assertEqual(status, 1)
        self.assertIn("none: No such file or directory", err)

    @unittest.skipUnless(os.getuid() == 0, "needs a second user: runs as root and as nobody")
    def test_a_document_nobody_may_read_is_named_and_dropped(self):
        os.chmod(self.dir, 0o755)
        state = os.path.join(self.dir, "nobody")
        os.makedirs(state)
        os.chown(state, 65534, 65534)
        env = environment(state)
        self.assertEqual(run(["--index", self.tree], env, prefix=NOBODY)[0], 0)
        secret = os.path.join(self.tree, "YOSAN.JAC")
        os.chmod(secret, 0o000)
        status, out, err = run(["--index", self.tree], env, prefix=NOBODY)
        self.assertEqual(status, 1)
        self.assertEqual(err, f"zamorax: {secret}: Permission denied\n")
        self.assertIn(": 0 read, 10 unchanged, 1 dropped;", out)
        self.assertEqual(run(["--search", "予算"], env, prefix=NOBODY)[:2], (1, ""))


if __name__ == "__main__":
    unittest.main()
