# SPDX-License-Identifier: GPL-3.0-or-later
"""Runs the real zamorax binary on the scripted console and reads its screens.

The scripted console (src/platform/terminal/console_open.h) takes keys from ZAMORAX_SCRIPT
and appends a dump of the screen to ZAMORAX_SCREENS each time it hands out a
key, and once more at the end.
"""
import os
import subprocess
import tempfile
from dataclasses import dataclass, field

import needs

WORD_JOINER = "\u2060"
SCRIPT_EXHAUSTED = 99


def binary():
    path = os.environ.get("ZAMORAX_BIN")
    if not path:
        src = os.environ.get("ZAMORAX_SOURCE", os.path.join(os.path.dirname(__file__), "..", ".."))
        path = os.path.join(src, "build", "zamorax")
    return path


def sjis(text):
    """The Shift-JIS (CP932) bytes of a text."""
    return text.encode("cp932")


def make_doc(path, title=b"", size=256, fill=b"\x00"):
    """Writes a document of `size` bytes whose title field (offset 64) holds title."""
    if isinstance(title, str):
        title = sjis(title)
    data = bytearray(fill * size)
    data[64:64 + len(title)] = title
    with open(path, "wb") as f:
        f.write(bytes(data[:size]))
    return path


def write_user_settings(config_home, text):
    """Writes text as the user's own ZAM.CFG for XDG_CONFIG_HOME=config_home
    (config_home/zamorax/ZAM.CFG), used as it is; returns config_home."""
    os.makedirs(os.path.join(config_home, "zamorax"), exist_ok=True)
    with open(os.path.join(config_home, "zamorax", "ZAM.CFG"), "w") as f:
        f.write(text)
    return config_home


def set_mtime(path, year, month, day, hour=0, minute=0, second=0):
    import time
    t = time.mktime((year, month, day, hour, minute, second, 0, 0, -1))
    os.utime(path, (t, t))


@dataclass
class Screen:
    cells: list          # 25 rows of 80 one-character strings
    attrs: list          # 25 rows of 80 ints
    codes: list          # 25 rows of 80 ints
    cursor: tuple        # (visible, col, row)

    def cell(self, col, row):
        return self.cells[row][col]

    def text(self, col, row, width=None):
        """The text of `width` cells from (col, row); the rest of the row when None."""
        end = 80 if width is None else col + width
        return "".join(self.cells[row][col:end]).replace(WORD_JOINER, "")

    def row(self, r):
        return self.text(0, r)

    def attr(self, col, row):
        return self.attrs[row][col]

    def code(self, col, row):
        return self.codes[row][col]

    def find(self, text):
        """(col, row) of the first cell where text starts, or None."""
        for r in range(25):
            joined = ""
            starts = []
            for c in range(80):
                ch = self.cells[r][c]
                if ch == WORD_JOINER:
                    continue
                starts.append(c)
                joined += ch
            i = joined.find(text)
            if i >= 0:
                return (starts[i], r)
        return None

    def __contains__(self, text):
        return self.find(text) is not None

    def dump(self):
        lines = [self.row(r).rstrip() for r in range(25)]
        return "\n".join(f"{r:2d}|{line}" for r, line in enumerate(lines))

    def same_as(self, other):
        return self.codes == other.codes and self.attrs == other.attrs


def parse_screens(text):
    screens = []
    lines = text.split("\n")
    i = 0
    while i < len(lines):
        if not lines[i].startswith("=== screen"):
            i += 1
            continue
        i += 1
        cells = []
        for _ in range(25):
            row = list(lines[i])
            if len(row) < 80:
                row += [" "] * (80 - len(row))
            cells.append(row[:80])
            i += 1
        assert lines[i].startswith("--- attr"), lines[i]
        i += 1
        attrs = []
        for _ in range(25):
            s = lines[i]
            attrs.append([int(s[k:k + 2], 16) for k in range(0, 160, 2)])
            i += 1
        assert lines[i].startswith("--- code"), lines[i]
        i += 1
        codes = []
        for _ in range(25):
            codes.append([int(w, 16) for w in lines[i].split()])
            i += 1
        cur = lines[i].split()
        cursor = (cur[1] == "on", int(cur[2]), int(cur[3]))
        i += 1
        screens.append(Screen(cells, attrs, codes, cursor))
    return screens


@dataclass
class Result:
    exit_code: int
    stdout: str
    stderr: str
    screens: list = field(default_factory=list)

    @property
    def last(self):
        return self.screens[-1] if self.screens else None

    def screen_with(self, text):
        """The first screen that shows text, or None."""
        for s in self.screens:
            if text in s:
                return s
        return None


def run(keys, cwd, env=None, drives=None, faults=None, clock="1998-03-05 09:07:00",
        timeout=30, fep="none", args=(), binary_path=None):
    """Runs zamorax (binary_path, default binary()) in cwd with the scripted
    keys (a list of key-file items) and the command-line arguments args."""
    with tempfile.TemporaryDirectory(prefix="zamscript") as tmp:
        script = os.path.join(tmp, "keys")
        screens = os.path.join(tmp, "screens")
        with open(script, "w", encoding="utf-8") as f:
            for k in keys:
                f.write(k + "\n")
        full_env = dict(os.environ)
        full_env.pop("ZAMORAX_FAULTS", None)
        full_env.pop("ZAMORAX_LOG", None)  # a log of the developer's own stays out of the run
        full_env.pop("ZAMORAX_INDEX", None)  # so does a title index of the developer's own
        # The machine's own settings and remembered answers stay out of the run.
        full_env["XDG_CONFIG_HOME"] = os.path.join(tmp, "config")
        full_env["XDG_STATE_HOME"] = os.path.join(tmp, "state")
        full_env["XDG_CACHE_HOME"] = os.path.join(tmp, "cache")
        full_env["ZAMORAX_ETC"] = os.path.join(tmp, "etc")
        full_env.update({
            "ZAMORAX_SCRIPT": script,
            "ZAMORAX_SCREENS": screens,
            "ZAMORAX_FEP": fep,
        })
        if clock:
            full_env["ZAMORAX_CLOCK"] = clock
        if drives:
            full_env["ZAMORAX_DRIVES"] = drives
        if faults:
            full_env["ZAMORAX_FAULTS"] = faults
        if env:
            for k, v in env.items():
                if v is None:
                    full_env.pop(k, None)
                else:
                    full_env[k] = v
        proc = subprocess.run([binary_path or binary(), *args], cwd=cwd, env=full_env, stdin=subprocess.DEVNULL,
                              capture_output=True, timeout=timeout)
        text = ""
        if os.path.exists(screens):
            with open(screens, encoding="utf-8", errors="replace") as f:
                text = f.read()
        return Result(proc.returncode, proc.stdout.decode("utf-8", "replace"),
                      proc.stderr.decode("utf-8", "replace"), parse_screens(text))


def as_test_user(*paths):
    """The words that run a program as the unprivileged test user when the
    tests run as root (nothing otherwise), the folders under paths made
    theirs."""
    if os.geteuid() != 0:
        return []
    uid, gid = needs.test_user()
    for top in paths:
        os.chown(top, uid, gid)
        for folder, dirs, files in os.walk(top):
            for name in dirs + files:
                os.chown(os.path.join(folder, name), uid, gid, follow_symlinks=False)
    return ["setpriv", f"--reuid={uid}", f"--regid={gid}", "--clear-groups"]


def stop_mozc_servers(home):
    """Ends the Mozc servers started for home (a server outlives the program
    that started it)."""
    for pid in os.listdir("/proc"):
        if not pid.isdigit():
            continue
        try:
            with open(f"/proc/{pid}/comm") as f:
                if f.read().strip() != "mozc_server":
                    continue
            with open(f"/proc/{pid}/environ", "rb") as f:
                if ("HOME=" + home).encode() in f.read().split(b"\0"):
                    os.kill(int(pid), 15)
        except OSError:
            pass
