# SPDX-License-Identifier: GPL-3.0-or-later
"""Every command that writes, with each injected failure at each of its
write steps: each of the user's files ends byte-identical (contents and
time stamps) or exactly as the command promises, no file is left behind, and when the
command did not do all it promised the screen says what failed (--set-title:
stderr, and exit status 1). A close that fails after a write is always
said: nothing after it tells whether the bytes reached the disk.

The steps are found by running the command once with ZAMORAX_FAULTS_LOG
(the program and the bundled archiver both log there): every call of a
write-path service that the command adds to a run that only loads and
quits is one step."""
import os
import sys
import tempfile
import unittest
from collections import Counter

import zam
from cmdtest import FolderTest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "archive"))
from archkit import document, level1_member  # noqa: E402  (archives written byte by byte)

FAILED_TEXTS = ("出来ませんでした", "失敗しました", "エラーです", "Hit Any Key", "できません", "不正です",
                "エラーで終了しました")
# Keys after the command: a message or a box takes one each; ESC leaves a
# prompt or an edit; whatever is left ends the script (exit 99).
TAIL = ["NFER", "NFER", "ESC", "ESC", "ESC"]
EFFECTS = {
    "open": ["fail", "eacces", "erofs"],
    "create": ["fail", "enospc", "erofs"],
    "read": ["fail", "eio"],
    "write": ["short", "fail", "enospc", "eio"],
    "seek": ["fail"],
    "settime": ["fail"],
    "close": ["fail", "enospc"],
    "rename": ["fail", "eacces", "erofs"],
    "delete": ["fail"],
}
FILL = b"\xee"
# The write steps of the bundled archiver (Pack and Melt write nothing
# themselves; the reading of the folder afterwards is no write step).
ARCHIVER = {"create", "write", "close", "rename"}


def snapshot(folder):
    """{relative name: (bytes, mtime_ns)} of every file below folder; the
    bytes are kept whole, shown short (see State)."""
    out = {}
    for d, _, files in os.walk(folder):
        for f in files:
            p = os.path.join(d, f)
            with open(p, "rb") as fh:
                out[os.path.relpath(p, folder)] = State(fh.read(), os.stat(p).st_mtime_ns)
    return out


class State(tuple):
    """(bytes, mtime_ns) of a file, shown as its title field and time."""

    def __new__(cls, data, mtime):
        return super().__new__(cls, (data, mtime))

    def __repr__(self):
        return f"<{len(self[0])} bytes, field {self[0][64:80]!r}, mtime {self[1]}>"


def service_of(rule):
    """open of zamorax/open:DOC.JSW@2."""
    return rule.split("/", 1)[1].split(":", 1)[0]


def with_field(data, text, length=60):
    field = text + b"\0" * (length - len(text))
    return data[:64] + field + data[64 + length:]


class Command:
    """name, keys, the files it starts from (documents by title, archives by
    member names, the list file), and what it promises (None: what a run
    without faults makes)."""

    def __init__(self, name, keys, docs, promise, env=None, loose=(), services=None, args=None):
        self.name, self.keys, self.docs, self.promise, self.env = name, keys, docs, promise, env or {}
        self.args = args  # a command of the shell: these arguments, no keys
        self.loose = set(loose)  # files the command writes anew: compared by their bytes
        self.services = services or set(EFFECTS)  # the services of its write steps


def same_time_promise(changes):
    """The promise of a title write with DATE 0: changed bytes, same time stamps."""
    def promise(before):
        after = dict(before)
        for name, text in changes.items():
            data, mtime = before[name]
            after[name] = State(with_field(data, text, 64 if name.endswith("JSH") else 60), mtime)
        return after
    return promise


def renamed(old, new):
    def promise(before):
        after = dict(before)
        after[new] = after.pop(old)
        return after
    return promise


COMMANDS = [
    Command("edit title", ["RETURN", "DEL", "text:n", "RETURN", "RETURN"],
            {"DOC.JSW": b"old"}, same_time_promise({"DOC.JSW": b"nld"})),
    Command("copy title", ["c", "RETURN", "DOWN", "SPACE", "DOWN", "SPACE", "RETURN", "RETURN"],
            {"A.JSW": b"source", "B.JSW": b"bb", "C.JSH": b"cc"},
            same_time_promise({"B.JSW": b"source", "C.JSH": b"source"})),
    Command("clear titles", ["d", "SPACE", "DOWN", "SPACE", "RETURN", "RETURN"],
            {"A.JSW": b"aa", "B.JSW": b"bb"}, same_time_promise({"A.JSW": b"", "B.JSW": b""})),
    Command("rename", ["r"] + ["DEL"] * 6 + ["text:MEMO", "RETURN", "RETURN"],
            {"REPORT.JSW": b"t"}, renamed("REPORT.JSW", "MEMO.JSW")),
    Command("title list", ["t", "RETURN"], {"REPORT.JSW": b"t", "ZAMLST.$$$": None},
            None, env={"TMP": None}, loose={"ZAMLST.$$$"}),
    # No list file before: a failed run leaves none behind.
    Command("title list", ["t", "RETURN"], {"REPORT.JSW": b"t"}, None, env={"TMP": None}, loose={"ZAMLST.$$$"}),
    # A section of more than one stream buffer (4096 bytes): a failure of a
    # later write must not leave the first part behind.
    Command("title list", ["t", "RETURN"],
            dict({"D%02d.JSW" % i: b"T" * 60 for i in range(64)}, **{"ZAMLST.$$$": None}),
            None, env={"TMP": None}, loose={"ZAMLST.$$$"}),
    # The bundled archiver: the cursor row A.JSW packed into the existing ARC.LZH.
    Command("pack", ["p", "RETURN", "text:ARC", "RETURN", "RETURN"],
            {"A.JSW": b"new", "ARC.LZH": [b"OLD.JSW"]}, None, loose={"ARC.LZH"}, services=ARCHIVER),
    # Melt of DOC.JSW from the view of DOCS.LZH; then next to an older copy,
    # which comes first in the list (the cursor goes down to the archive).
    Command("melt", ["RETURN", "m", "RETURN", "RETURN"],
            {"DOCS.LZH": [b"DOC.JSW", b"B.JSW"]}, None, loose={"DOC.JSW"}, services=ARCHIVER),
    Command("melt", ["DOWN", "RETURN", "m", "RETURN", "RETURN"],
            {"DOCS.LZH": [b"DOC.JSW"], "DOC.JSW": b"older"}, None, loose={"DOC.JSW"}, services=ARCHIVER),
    Command("--set-title", None, {"DOC.JSW": b"old"}, same_time_promise({"DOC.JSW": "新しい題".encode("cp932")}),
            args=["--set-title", "DOC.JSW", "新しい題"]),
]
LIST_BEFORE = b"earlier section\r\n"


class FaultMatrix(FolderTest):

    def make(self, command):
        for name, what in command.docs.items():
            if name == "ZAMLST.$$$":
                with open(self.path(name), "wb") as f:
                    f.write(LIST_BEFORE)
            elif isinstance(what, list):
                with open(self.path(name), "wb") as f:
                    # Members newer than the files beside them (2001), which Melt replaces.
                    f.write(b"".join(level1_member(m, document("題 " + m.decode()), stamp=(2005, 6, 7, 8, 9, 10))
                                     for m in what) + b"\0")
            else:
                self.doc(name, what + b"\0" * (64 - len(what)), fill=FILL)
        for name in command.docs:
            os.utime(self.path(name), ns=(10**18, 981173106 * 10**9 + 777))

    def execute(self, command, env, faults=None, only_start=False):
        """Runs the command (only_start: the program's start and end alone);
        returns the result and whether it said a failure."""
        if command.args is None:
            res = self.run_keys(([] if only_start else command.keys) + TAIL, env=env, faults=faults)
            self.assertIn(res.exit_code, (0, zam.SCRIPT_EXHAUSTED), f"{faults}: {res.stderr}")
            return res, any(t in s for s in res.screens for t in FAILED_TEXTS)
        if only_start:
            return None, False
        res = zam.run([], self.dir, env=env, drives="A=" + self.dir, faults=faults, args=command.args)
        # Exit 1 exactly when something is said; a success says nothing.
        self.assertIn(res.exit_code, (0, 1), f"{faults}: {res.stderr}")
        self.assertEqual(res.exit_code == 1, res.stderr.startswith("zamorax: "), f"{faults}: {res.stderr!r}")
        return res, res.exit_code == 1

    def calls(self, command, only_start=False):
        with tempfile.NamedTemporaryFile(prefix="zamcalls") as log:
            self.execute(command, dict(command.env, ZAMORAX_FAULTS_LOG=log.name), only_start=only_start)
            return [tuple(line.rstrip("\n").split(" ", 3)) for line in open(log.name, encoding="utf-8")]

    def steps(self, command):
        """(rule, written): a write step, as the rule PROGRAM/SERVICE:NAME@N
        that fails it (each process counts its own calls; a rule names the
        program, so the archiver's step does not hit the program's call of
        that number); written: a close after a write to NAME."""
        base = Counter((service, name) for _, _, service, name in self.calls(command, only_start=True))
        full = self.calls(command)
        seen = Counter()
        written = set()
        out = {}
        for pid, program, service, name in full:
            seen[pid, service, name] += 1
            n = seen[pid, service, name]
            if service in command.services and name and (program != "zamorax" or n > base[service, name]):
                rule = f"{program}/{service}:{name}@{n}"
                out[rule] = out.get(rule, False) or (service == "close" and (pid, name) in written)
            if service == "write":
                written.add((pid, name))
            elif service in ("open", "create", "close"):
                written.discard((pid, name))
        return list(out.items())

    def reset(self, command):
        for name in os.listdir(self.dir):
            os.unlink(self.path(name))
        self.make(command)

    def check(self, command, before, promised, said, fault, shown, must_say):
        """Each file as it was or as promised (loose files by their bytes), no
        other file; anything short of the promise is said, and so is what
        must_say marks (a failed close after a write)."""
        after = snapshot(self.dir)

        def same(name, a, b):
            if a is None or b is None:
                return a is b
            return a[0] == b[0] if name in command.loose else a == b

        for name in set(after) | set(before) | set(promised):
            state = after.get(name)
            self.assertTrue(same(name, state, before.get(name)) or same(name, state, promised.get(name)),
                            fault + f": {name} is neither as it was nor as promised ({state!r})")
        complete = all(same(n, after.get(n), promised.get(n)) for n in set(after) | set(promised))
        if complete and not must_say:
            return
        self.assertTrue(said, fault + ": nothing says what failed\n" + shown())

    def test_every_write_step_of_every_command(self):
        total = 0
        for command in COMMANDS:
            with self.subTest(command.name):
                self.reset(command)
                before = snapshot(self.dir)
                steps = self.steps(command)
                self.assertTrue(steps, "no write step found")
                # What the command promises, from a run without faults.
                if command.promise is None:
                    self.reset(command)
                    self.execute(command, command.env)
                    promised = snapshot(self.dir)
                    self.assertNotEqual(promised, before, "the command changed nothing")
                else:
                    promised = command.promise(before)
                runs = sum(len(EFFECTS[service_of(rule)]) for rule, _ in steps)
                print(f"\nfault matrix: {command.name}: {len(steps)} steps, {runs} runs", end="")
                for rule, written in steps:
                    for effect in EFFECTS[service_of(rule)]:
                        fault = f"{command.name}: {rule}={effect}"
                        with self.subTest(fault):
                            self.reset(command)
                            res, said = self.execute(command, command.env, faults=f"{rule}={effect}")
                            shown = (lambda: res.screens[-1].dump()) if res.screens else (lambda: res.stderr)
                            self.check(command, before, promised, said, fault, shown, written)
                        total += 1
        print(f"\nfault matrix: {len(COMMANDS)} commands, {total} runs")


if __name__ == "__main__":
    unittest.main()
