# SPDX-License-Identifier: GPL-3.0-or-later
"""The command line as the file manager and a user type it: adding and
updating with the time-stamp rule, archives that stay intact when a run
fails, extraction that replaces only older files and asks first."""
import os
import pty
import resource
import select
import signal
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from lhatool import (ENV, LHA, LIBEXEC, TempDirTest, document, files_below, japanese_text, level1_member,  # noqa: E402
                     members, read, run, write)

T0 = 1700000000


class FileManagerCommandLines(TempDirTest):
    """lha u -m NAME files... and lha e -m ARCHIVE members..., as the file
    manager runs them: in the directory of the files, five names at a time."""

    def setUp(self):
        super().setUp()
        self.docs = {"F%d.JSW" % i: document("文書%d" % i, japanese_text(3000 + 500 * i, seed=i)) for i in range(1, 8)}
        for i, (n, b) in enumerate(self.docs.items()):
            write(self.path(n), b, T0 + i)

    def test_pack_in_batches_then_extract_marked_members(self):
        names = list(self.docs)
        # Through a shell, with the double space the file manager's line has.
        sh = lambda line: subprocess.run(["sh", "-c", line], cwd=self.dir, capture_output=True, stdin=subprocess.DEVNULL,
                                         env=dict(ENV, PATH=LIBEXEC + os.pathsep + ENV["PATH"]))
        r = sh("lha u -m NEW  " + " ".join(names[:5]))
        self.assertEqual(r.returncode, 0, r.stderr)
        first = read(self.path("NEW.LZH"))
        r = sh("lha u -m NEW  " + " ".join(names[5:]))
        self.assertEqual(r.returncode, 0, r.stderr)
        ms = members(self.path("NEW.LZH"))
        self.assertEqual([m["name"].decode() for m in ms], names)
        self.assertTrue(all(m["method"] == "-lh5-" for m in ms))
        # The second batch leaves the first batch's members byte for byte.
        self.assertEqual(read(self.path("NEW.LZH"))[:len(first) - 1], first[:-1])

        out = self.subdir("out")
        self.lha("e", "-m", self.path("NEW.LZH"), "F2.JSW", "f7.jsw", cwd=out)
        self.assertEqual(files_below(out), {"F2.JSW": self.docs["F2.JSW"], "F7.JSW": self.docs["F7.JSW"]})

    def test_members_named_by_paths_of_existing_files(self):
        # A member that also exists as a file here may come as its host path.
        self.lha("a", "-m", "ARC", "F1.JSW", "F2.JSW")
        out = self.subdir("out")
        write(os.path.join(out, "F1.JSW"), b"old", T0 - 100)
        self.lha("e", "-m", self.path("ARC.LZH"), os.path.join(out, "F1.JSW"), "./F2.JSW", cwd=out)
        self.assertEqual(files_below(out), {"F1.JSW": self.docs["F1.JSW"], "F2.JSW": self.docs["F2.JSW"]})

    def test_slash_switches_and_a_member_not_there(self):
        self.lha("a", "/m", "ARC", "F1.JSW")
        out = self.subdir("out")
        r = self.lha("e", "/m", self.path("ARC"), "F1.JSW", "NONE.JSW", cwd=out, ok=False)
        self.assertEqual(r.returncode, 1)
        self.assertIn(b"NONE.JSW: not in the archive", r.stderr)
        self.assertEqual(list(files_below(out)), ["F1.JSW"])

    def test_japanese_names_are_stored_in_shift_jis_and_extracted_in_utf8(self):
        name = "議事録１.JSW"
        write(self.path(name), self.docs["F1.JSW"], T0)
        self.lha("u", "-m", "JP", name)
        self.assertEqual(members(self.path("JP.LZH"))[0]["name"], name.encode("cp932"))
        out = self.subdir("out")
        self.lha("e", "-m", self.path("JP.LZH"), name, cwd=out)
        self.assertEqual(files_below(out), {name: self.docs["F1.JSW"]})
        self.assertIn(name, self.lha("l", self.path("JP.LZH")).stdout.decode())


class NamesAsTheyAre(TempDirTest):
    """A name of this system is taken as it is: one that names a file or a
    member is that one ("*" and "?" in it are no wildcards, ".\\-x" is the
    file -x); a name that no member could give back is not packed."""

    def test_wildcard_names_of_files_and_members_are_themselves(self):
        for n in ("q?.jsw", "qa.jsw", "qb.jsw", "-x.jsw"):
            write(self.path(n), n.encode() * 10, T0)
        self.lha("a", "ONE", "q?.jsw", ".\\-x.jsw")
        self.assertEqual([m["name"] for m in members(self.path("ONE.LZH"))], [b"q?.jsw", b"-x.jsw"])
        self.lha("a", "ALL", "q*.jsw")   # no such file: a wildcard, as typed
        self.assertEqual(sorted(m["name"] for m in members(self.path("ALL.LZH"))), [b"q?.jsw", b"qa.jsw", b"qb.jsw"])
        out = self.subdir("out")
        self.lha("e", "-m", self.path("ALL.LZH"), "q?.jsw", cwd=out)
        self.assertEqual(files_below(out), {"q?.jsw": b"q?.jsw" * 10})
        self.lha("e", "-m", self.path("ONE.LZH"), ".\\-x.jsw", cwd=out)
        self.assertEqual(sorted(files_below(out)), ["-x.jsw", "q?.jsw"])

    def test_names_that_would_not_come_back_are_not_packed(self):
        cases = [("back\\slash.jsw", b"which an archive reads as a folder separator"),
                 ("tab\there.jsw", b"name holds control characters"),
                 ("caf\u00e9.jsw", b"name cannot be written in Shift-JIS")]
        for name, said in cases:
            with self.subTest(name=name):
                write(self.path(name), b"data", T0)
                r = self.lha("a", "BAD", name, ok=False)
                self.assertEqual(r.returncode, 1)
                self.assertIn(said + b"; not added", r.stderr)
                self.assertFalse(os.path.exists(self.path("BAD.LZH")))


class AddAndUpdate(TempDirTest):
    def content(self, member):
        out = self.subdir("x-%d" % time.monotonic_ns())
        self.lha("e", "-m", self.path("ARC.LZH"), member, cwd=out)
        return read(os.path.join(out, member))

    def test_update_replaces_only_with_newer_files_and_add_always(self):
        write(self.path("A.TXT"), b"first " * 100, T0)
        self.lha("u", "ARC", "A.TXT")
        cases = [  # (command, new mtime, replaced?)
            ("u", T0 - 100, False),
            ("u", T0, False),
            ("u", T0 + 2, True),
            ("a", T0 - 1000, True),
        ]
        for i, (cmd, mtime, replaced) in enumerate(cases):
            with self.subTest(command=cmd, mtime=mtime):
                before = self.content("A.TXT")
                body = b"version %d " % i * 50
                write(self.path("A.TXT"), body, mtime)
                r = self.lha(cmd, "-m", "ARC", "A.TXT")
                self.assertEqual(self.content("A.TXT"), body if replaced else before)
                # A file not added is said with the errors (exit status 0).
                self.assertEqual(r.stderr, b"" if replaced else b"lha: A.TXT: skipped (the archive's copy is not older)\n")
                self.assertNotIn(b"skipped", r.stdout)
                self.assertEqual(len(members(self.path("ARC.LZH"))), 1)

    def test_a_large_file_packs_to_the_same_bytes_on_one_processor_as_on_several(self):
        cpus = sorted(os.sched_getaffinity(0))
        if len(cpus) < 2:
            self.skipTest("one processor: the file is packed on one thread either way")
        # Segments of text and of random bytes in turn, each packed on a
        # thread of its own where there are processors for them.
        body = b"".join(japanese_text(200 * 1024, seed=i) + os.urandom(60 * 1024) for i in range(6))
        write(self.path("BIG.TXT"), body, T0)
        archives = {}
        for label, allowed in (("one", cpus[:1]), ("all", cpus)):
            r = run(["a", label.upper(), "BIG.TXT"], self.dir, preexec_fn=lambda a=allowed: os.sched_setaffinity(0, a))
            self.assertEqual(r.returncode, 0, r.stderr)
            archives[label] = read(self.path(label.upper() + ".LZH"))
        self.assertEqual(archives["all"], archives["one"])
        self.assertEqual(members(self.path("ALL.LZH"))[0]["method"], "-lh5-")
        os.rename(self.path("ALL.LZH"), self.path("ARC.LZH"))
        self.assertEqual(self.content("BIG.TXT"), body)

    def test_directories_with_r_and_paths_kept_by_x(self):
        write(self.path("tree", "TOP.TXT"), b"top\n")
        write(self.path("tree", "sub", "資料.TXT"), b"deep\n" * 40)
        self.lha("a", "-r", "TREE", "tree")
        ms = members(self.path("TREE.LZH"))
        self.assertTrue(any(e.startswith(b"\x02tree\xffsub\xff") for m in ms for e in m["ext"]), ms)
        kept = self.subdir("kept")
        self.lha("x", "-m", self.path("TREE.LZH"), cwd=kept)
        self.assertEqual(files_below(kept), {"tree/TOP.TXT": b"top\n", "tree/sub/資料.TXT": b"deep\n" * 40})
        flat = self.subdir("flat")
        self.lha("e", "-m", self.path("TREE.LZH"), cwd=flat)
        self.assertEqual(files_below(flat), {"TOP.TXT": b"top\n", "資料.TXT": b"deep\n" * 40})
        r = self.lha("a", "TREE2", "tree", ok=False)
        self.assertNotEqual(r.returncode, 0)  # a directory without -r

    def test_a_file_that_cannot_be_read_midway_is_left_out_and_the_others_packed(self):
        for n in ("A.TXT", "B.TXT", "C.TXT"):
            write(self.path(n), n.encode() * 1000, T0)
        self.lha("a", "ARC", "A.TXT")
        os.chmod(self.path("B.TXT"), 0)
        os.chmod(self.dir, 0o777)
        # B.TXT is found when the names are gathered, but cannot be opened
        # when its turn comes, after A.TXT has been written again.
        as_nobody = (lambda: os.setuid(65534)) if os.getuid() == 0 else None
        r = subprocess.run([LHA, "a", "-m", "ARC", "A.TXT", "B.TXT", "C.TXT"], cwd=self.dir, env=ENV,
                           capture_output=True, stdin=subprocess.DEVNULL, preexec_fn=as_nobody)
        self.assertEqual(r.returncode, 1)
        self.assertIn(b"B.TXT: cannot read: Permission denied; not added", r.stderr)
        self.assertEqual([m["name"] for m in members(self.path("ARC.LZH"))], [b"A.TXT", b"C.TXT"])
        self.assertEqual(sorted(os.listdir(self.dir)), ["A.TXT", "ARC.LZH", "B.TXT", "C.TXT"])  # no temporary left

    def test_an_interrupted_run_leaves_the_archive_as_it_was(self):
        write(self.path("SMALL.TXT"), b"small\n", T0)
        self.lha("a", "ARC", "SMALL.TXT")
        before = read(self.path("ARC.LZH"))
        write(self.path("HUGE.TXT"), japanese_text(48 * 1024 * 1024, seed=3))
        work = self.subdir("work")
        # The temporary archive stands beside the archive, or in the work folder (-w).
        for sig, switches, folder in ((signal.SIGTERM, [], self.dir), (signal.SIGINT, ["-w" + work], work),
                                      (signal.SIGHUP, [], self.dir)):
            with self.subTest(signal=sig.name, switches=switches):
                p = subprocess.Popen([LHA, "a", "-m"] + switches + ["ARC", "HUGE.TXT"], cwd=self.dir, env=ENV,
                                     stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
                deadline = time.monotonic() + 30
                while time.monotonic() < deadline and not any(n.startswith(".lha") for n in os.listdir(folder)):
                    time.sleep(0.001)
                self.assertIsNone(p.poll(), "the run ended before it could be interrupted")
                p.send_signal(sig)
                self.assertEqual(p.wait(30), -sig)
                self.assertEqual(read(self.path("ARC.LZH")), before)
                for d in (self.dir, work):
                    self.assertFalse([n for n in os.listdir(d) if n.startswith(".lha")], d)

    def test_out_of_memory_leaves_the_archive_as_it_was(self):
        if b"__asan_init" in read(LHA):
            self.skipTest("the address sanitizer's shadow memory needs no address-space limit")
        write(self.path("SMALL.TXT"), b"small\n", T0)
        self.lha("a", "ARC", "SMALL.TXT")
        before = read(self.path("ARC.LZH"))
        write(self.path("BIG.TXT"), japanese_text(4 * 1024 * 1024, seed=4))

        def under(limit, *args):
            def cap():
                resource.setrlimit(resource.RLIMIT_AS, (limit, limit))
            return subprocess.run([LHA] + list(args), cwd=self.dir, env=ENV, stdin=subprocess.DEVNULL,
                                  capture_output=True, preexec_fn=cap)
        # The least address space the program runs in (it lists an archive),
        # and 2 MB more: too little for the encoder's stretch of a big file.
        limit = next(mb << 20 for mb in range(4, 64) if under(mb << 20, "l", "ARC").returncode == 0)
        r = under(limit + (2 << 20), "a", "-m", "ARC", "BIG.TXT")
        self.assertEqual(r.returncode, 1, r.stderr)
        self.assertIn(b"lha: out of memory", r.stderr)
        self.assertEqual(read(self.path("ARC.LZH")), before)
        self.assertFalse([n for n in os.listdir(self.dir) if n.startswith(".lha")])

    def test_a_damaged_archive_is_not_updated(self):
        write(self.path("A.TXT"), b"a" * 5000, T0)
        self.lha("a", "ARC", "A.TXT")
        data = bytearray(read(self.path("ARC.LZH")))
        data[3] ^= 0xFF  # the method name: the header checksum no longer holds
        write(self.path("ARC.LZH"), bytes(data))
        write(self.path("B.TXT"), b"b" * 5000, T0)
        r = self.lha("a", "ARC", "B.TXT", ok=False)
        self.assertNotEqual(r.returncode, 0)
        self.assertEqual(read(self.path("ARC.LZH")), bytes(data))


class ExtractRules(TempDirTest):
    def setUp(self):
        super().setUp()
        write(self.path("src", "NOTE.TXT"), b"archived\n" * 20, T0)
        self.lha("a", "ARC", "NOTE.TXT", cwd=self.path("src"))
        self.arc = self.path("src", "ARC.LZH")
        self.out = self.subdir("out")
        self.note = os.path.join(self.out, "NOTE.TXT")

    def test_time_stamp_rule(self):
        newer = b"lha: NOTE.TXT: skipped (the existing file is not older)\n"
        cases = [  # (existing file's mtime, switches, what is said on stderr: None replaced)
            (T0 + 10, ["-m"], newer),  # newer than the member: kept
            (T0, ["-m"], newer),       # same time: kept
            (T0 - 10, ["-m"], None),   # older: replaced without a question
            (T0 - 10, [], b"lha: NOTE.TXT: skipped (not replaced)\n"),  # no -m and no terminal to ask: kept
            (T0 + 10, ["-m", "-c"], None),
        ]
        for mtime, switches, skipped in cases:
            # A member kept back is no error, but is said with the errors
            # (a program that shows only those learns of it), also with -n2.
            for quiet in ([], ["-n2"]):
                with self.subTest(mtime=mtime, switches=switches + quiet):
                    write(self.note, b"local\n", mtime)
                    r = self.lha("e", *switches, *quiet, self.arc, cwd=self.out)
                    self.assertEqual(read(self.note), b"local\n" if skipped else b"archived\n" * 20)
                    self.assertEqual(r.stderr, skipped or b"")
                    self.assertNotIn(b"skipped", r.stdout)
                    if not skipped:
                        self.assertEqual(int(os.stat(self.note).st_mtime), T0)

    def ask(self, answer):
        pid, fd = pty.fork()
        if pid == 0:
            os.chdir(self.out)
            os.execve(LHA, [LHA, "e", self.arc], ENV)
        seen = b""
        while b"Replace it?" not in seen:
            ready, _, _ = select.select([fd], [], [], 10)
            self.assertTrue(ready, seen)
            seen += os.read(fd, 1024)
        os.write(fd, answer + b"\n")
        try:
            while os.read(fd, 1024):
                pass
        except OSError:
            pass
        _, status = os.waitpid(pid, 0)
        return os.waitstatus_to_exitcode(status)

    def test_without_m_it_asks_on_the_terminal(self):
        for answer, replaced in ((b"n", False), (b"y", True)):
            with self.subTest(answer=answer):
                write(self.note, b"local\n", T0 - 10)
                self.assertEqual(self.ask(answer), 0)
                self.assertEqual(read(self.note), b"archived\n" * 20 if replaced else b"local\n")

    def test_an_existing_symlink_is_replaced_not_followed(self):
        target = self.path("outside.txt")
        write(target, b"outside\n", T0 - 100)
        os.symlink(target, self.note)
        os.utime(self.note, (T0 - 100, T0 - 100), follow_symlinks=False)
        self.lha("e", "-m", self.arc, cwd=self.out)
        self.assertFalse(os.path.islink(self.note))
        self.assertEqual(read(self.note), b"archived\n" * 20)
        self.assertEqual(read(target), b"outside\n")

    def test_a_directory_symlink_on_the_path_is_not_followed(self):
        write(self.path("tree", "sub", "A.TXT"), b"a\n")
        self.lha("a", "-x", "TREE", "tree/sub/A.TXT")
        os.makedirs(os.path.join(self.out, "tree"))
        elsewhere = self.subdir("elsewhere")
        os.symlink(elsewhere, os.path.join(self.out, "tree", "sub"))
        r = self.lha("x", "-m", self.path("TREE.LZH"), cwd=self.out, ok=False)
        self.assertNotEqual(r.returncode, 0)
        self.assertEqual(os.listdir(elsewhere), [])

    def test_control_characters_in_names(self):
        evil = "a\x1b[31mb.txt"
        write(self.path("src", evil), b"x" * 100, T0)
        # Never packed: extraction would refuse the name.
        r = self.lha("a", "EVIL", evil, cwd=self.path("src"), ok=False)
        self.assertNotEqual(r.returncode, 0)
        self.assertIn(b"a\\x1B[31mb.txt: name holds control characters; not added", r.stderr)
        # An archive made elsewhere that holds one: listed harmlessly, never extracted.
        write(self.path("src", "EVIL.LZH"), level1_member(evil.encode(), b"x" * 100) + b"\0")
        listing = self.lha("l", self.path("src", "EVIL.LZH")).stdout
        self.assertNotIn(b"\x1b", listing)
        self.assertIn(b"a\\x1B[31mb.txt", listing)
        r = self.lha("e", "-m", self.path("src", "EVIL.LZH"), cwd=self.out, ok=False)
        self.assertNotEqual(r.returncode, 0)
        self.assertNotIn(b"\x1b", r.stderr)
        self.assertEqual(os.listdir(self.out), [])

    def test_damaged_data_fails_the_test_and_writes_nothing(self):
        data = bytearray(read(self.arc))
        data[-5] ^= 0x55  # inside the compressed data (the last byte ends the archive)
        write(self.arc, bytes(data))
        r = self.lha("t", self.arc, ok=False)
        self.assertEqual(r.returncode, 1)
        self.assertIn(b"CRC error", r.stderr)
        r = self.lha("e", "-m", self.arc, cwd=self.out, ok=False)
        self.assertEqual(r.returncode, 1)
        self.assertEqual(os.listdir(self.out), [])
        write(self.note, b"local\n", T0 - 10)  # an older file is kept as it was
        r = self.lha("e", "-m", self.arc, cwd=self.out, ok=False)
        self.assertEqual(r.returncode, 1)
        self.assertEqual((os.listdir(self.out), read(self.note)), (["NOTE.TXT"], b"local\n"))

    def test_modes_follow_the_umask_and_the_read_only_attribute(self):
        src = self.path("src")
        write(os.path.join(src, "RO.TXT"), b"read only\n" * 10, T0)
        os.chmod(os.path.join(src, "RO.TXT"), 0o444)
        self.lha("a", "ARC", "RO.TXT", cwd=src)
        for mask in (0o022, 0o077):
            with self.subTest(umask=oct(mask)):
                for f in os.listdir(self.out):
                    os.chmod(os.path.join(self.out, f), 0o644)
                    os.remove(os.path.join(self.out, f))
                old = os.umask(mask)
                try:
                    self.lha("e", "-m", self.arc, cwd=self.out)
                finally:
                    os.umask(old)
                modes = {f: os.stat(os.path.join(self.out, f)).st_mode & 0o777 for f in os.listdir(self.out)}
                self.assertEqual(modes, {"NOTE.TXT": 0o666 & ~mask, "RO.TXT": 0o444 & ~mask})

    def test_usage_errors(self):
        # A wrong command line says why and points to --help in one more
        # line; an error with a file is said alone.
        hint = f"Try '{LHA} --help' for more information.\n".encode()
        for args, code, said in ((["q", "X"], 2, b"lha: q: unknown command\n" + hint),
                                 (["q"], 2, b"lha: q: unknown command\n" + hint),
                                 (["e"], 2, b"lha: e: no archive named\n" + hint),
                                 (["l", "-Q", "X"], 2, b"lha: -Q: unknown switch\n" + hint),
                                 (["l", "-mQ", "X"], 2, b"lha: -mQ: -Q: unknown switch\n" + hint),
                                 (["e", "-m3", "X"], 2, b"lha: -m3 is not supported: files are never renamed on extraction\n"),
                                 (["e", "-q", "X"], 2, hint),
                                 (["e", "-h2", "X"], 2, None),
                                 (["e", self.path("NONE.LZH")], 1, None)):
            with self.subTest(args=args):
                r = self.lha(*args, ok=False)
                self.assertEqual((r.returncode, r.stdout), (code, b""))
                self.assertNotIn(b"usage:", r.stderr)
                if said is not None:
                    self.assertTrue(r.stderr.endswith(said), r.stderr)
                else:
                    self.assertEqual(len(r.stderr.splitlines()), 1, r.stderr)


if __name__ == "__main__":
    unittest.main()
