# SPDX-License-Identifier: GPL-3.0-or-later
"""A real terminal for end-to-end tests: the program runs in tmux at 80 x 25
on a tmux server of its own (its own socket), typed at with send-keys and read
with capture-pane."""
import os
import shlex
import subprocess
import time
import uuid

import needs


class Terminal:
    def __init__(self, argv, cwd, env=None, width=80, height=25):
        needs.tool("tmux")
        self.socket = "zam-" + uuid.uuid4().hex[:12]
        self.width, self.height = width, height
        full_env = dict(os.environ)
        full_env.setdefault("LANG", "C.UTF-8")
        full_env["LC_ALL"] = full_env.get("LC_ALL") or "C.UTF-8"
        full_env["TERM"] = "screen-256color"
        for k in ("ZAMORAX_SCRIPT", "ZAMORAX_SCREENS", "ZAMORAX_LOG", "ZAMORAX_INDEX", "TMUX"):
            full_env.pop(k, None)
        if env:
            full_env.update(env)
        self.env = full_env
        exports = " ".join(f"{k}={shlex.quote(v)}" for k, v in (env or {}).items())
        inner = " ".join(shlex.quote(a) for a in argv)
        # Keep the pane after the program ends so its exit can be observed.
        cmd = f"{exports} {inner}; echo \"[exit $?]\"; sleep 3600"
        self._tmux("-f", "/dev/null", "new-session", "-d", "-x", str(width), "-y", str(height),
                   "-c", cwd, "sh", "-c", cmd)
        self._tmux("set-option", "-g", "escape-time", "0")
        self._tmux("set-option", "-g", "status", "off")

    def _tmux(self, *args, check=True):
        return subprocess.run(["tmux", "-L", self.socket] + list(args), env=self.env,
                              capture_output=True, check=check, text=True)

    def send_keys(self, *names):
        """tmux key names: Enter Escape Up Down PageUp PageDown F1 S-F1 C-u Space BSpace ..."""
        for n in names:
            self._tmux("send-keys", n)
            time.sleep(0.05)

    def send_text(self, text):
        """Literal text (UTF-8), as typed or pasted without bracketing."""
        self._tmux("send-keys", "-l", text)
        time.sleep(0.05)

    def send_bytes(self, data):
        """Bytes as the terminal would send them (a mouse report, a key's
        sequence), each one a key of tmux's send-keys -H."""
        self._tmux("send-keys", "-H", *("%02x" % b for b in data))
        time.sleep(0.05)

    def click(self, col, row, button=0, release=True):
        """A press (and release) of a mouse button at the pane's cell (col, row),
        counted from 0, as an xterm reports it in SGR form."""
        press = b"\x1b[<%d;%d;%dM" % (button, col + 1, row + 1)
        self.send_bytes(press + (b"\x1b[<%d;%d;%dm" % (button, col + 1, row + 1) if release else b""))

    def mouse_reported(self):
        """Whether the program in the pane asked for mouse reports (SGR form)."""
        flags = self._tmux("display-message", "-p", "#{mouse_any_flag} #{mouse_sgr_flag}").stdout.split()
        return flags == ["1", "1"]

    def press(self, *keys, settle=0.25):
        """Each key once the one before has shown its effect and the program
        waits again (settle seconds with the screen changed)."""
        for key in keys:
            before = self.capture_escaped()
            self.send_keys(key)
            self.wait_for(lambda rows: self.capture_escaped() != before)
            time.sleep(settle)

    def capture(self):
        out = self._tmux("capture-pane", "-p").stdout
        rows = out.split("\n")
        rows = rows[:self.height] + [""] * max(0, self.height - len(rows))
        return rows

    def capture_escaped(self):
        return self._tmux("capture-pane", "-p", "-e").stdout

    def cursor(self):
        out = self._tmux("display-message", "-p", "#{cursor_x} #{cursor_y} #{alternate_on}").stdout.split()
        return int(out[0]), int(out[1]), out[2] == "1"

    def pid_of(self, name):
        """The pid of the process whose command starts with `name` among
        those under the pane."""
        shell = int(self._tmux("display-message", "-p", "#{pane_pid}").stdout.strip())
        table = subprocess.run(["ps", "-e", "-o", "pid=,ppid=,comm="], capture_output=True, text=True).stdout
        procs = [line.split(None, 2) for line in table.splitlines()]
        under = {shell}
        for _ in range(4):
            under |= {int(pid) for pid, ppid, _ in procs if int(ppid) in under}
        for pid, _, comm in procs:
            if int(pid) in under and comm.startswith(name):
                return int(pid)
        raise AssertionError(name + " is not running")

    def text(self):
        return "\n".join(self.capture())

    def wait_for(self, what, timeout=10):
        """Waits until `what` (a text, or a predicate on the captured rows) holds;
        returns the rows. Raises AssertionError with the screen on time-out."""
        deadline = time.time() + timeout
        rows = []
        while time.time() < deadline:
            rows = self.capture()
            ok = what(rows) if callable(what) else any(what in r for r in rows)
            if ok:
                return rows
            time.sleep(0.1)
        raise AssertionError(f"timed out waiting for {what!r}; screen:\n" + "\n".join(rows))

    def settled(self, pause=0.25, timeout=10):
        """The rows once they have stood still for `pause` seconds."""
        rows = self.capture()
        deadline = time.time() + timeout
        while time.time() < deadline:
            time.sleep(pause)
            again = self.capture()
            if again == rows:
                return rows
            rows = again
        raise AssertionError("the screen never settled:\n" + "\n".join(rows))

    def exited(self):
        """The program's exit status once it has ended, else None."""
        for r in self.capture():
            if r.startswith("[exit "):
                return int(r[6:].rstrip("]"))
        return None

    def wait_exit(self, timeout=10):
        deadline = time.time() + timeout
        while time.time() < deadline:
            code = self.exited()
            if code is not None:
                return code
            time.sleep(0.1)
        raise AssertionError("program did not end; screen:\n" + self.text())

    def close(self):
        self._tmux("kill-server", check=False)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()


def start_zamorax(test, binary, folder, width=80, height=25, prefix=(), **env):
    """Starts zamorax in tmux with folder as drive A: and the clock pinned,
    closed at the end of the test; returns the terminal once the list is
    drawn and the screen has settled. prefix: words put before the binary
    (setpriv ... to run it as another user)."""
    full = {"ZAMORAX_DRIVES": "A=" + folder, "ZAMORAX_CLOCK": "1998-03-05 09:07:00",
            "ZAMORAX_FEP": "none"}
    full.update(env)
    t = Terminal(list(prefix) + [binary], cwd=folder, env=full, width=width, height=height)
    test.addCleanup(t.close)
    # The labels stand on the last row (row 24 of a 25-row screen kept on a
    # taller terminal by WINDOW = 0).
    labels, first = (23, 6) if height == 24 else (24, 7)
    t.wait_for(lambda rows: ("Help" in rows[labels] or "Help" in rows[height - 1]) and
               rows[first].strip() != "┃            ┃")
    t.settled()
    return t
