# SPDX-License-Identifier: GPL-3.0-or-later
"""A terminal that speaks an unambiguous keyboard protocol, between tmux and
the program: run inside a tmux pane as

    python3 keyterm.py kitty|xterm LOG PROGRAM [ARGS...]

it runs PROGRAM on a pty of the pane's size, passes its output to tmux and
tmux's keys to it. As kitty it answers the kitty protocol's query (CSI ? u)
and, while the program has the protocol pushed (CSI > 1 u ... CSI < u),
sends ESC as CSI 27 u and ALT+key (ESC and a key in one write from tmux) as
CSI key ; 3 u. As xterm it answers XTQMODKEYS (CSI ? 4 m) and, while
modifyOtherKeys is 2 (CSI > 4 ; 2 m ... CSI > 4 m), sends ALT+key as
CSI 27 ; 3 ; key ~. Each protocol switch the program writes is a line of
LOG. Ends with the program's exit status."""
import fcntl
import os
import pty
import re
import select
import struct
import sys
import termios
import tty

SWITCHES = re.compile(rb"\x1b\[(>\d+u|<u|>4;2m|>4m)")


def main():
    mode, log_path, argv = sys.argv[1], sys.argv[2], sys.argv[3:]
    size = fcntl.ioctl(0, termios.TIOCGWINSZ, b"\0" * 8)
    pid, master = pty.fork()
    if pid == 0:
        os.execvp(argv[0], argv)
    fcntl.ioctl(master, termios.TIOCSWINSZ, size)
    saved = termios.tcgetattr(0)
    tty.setraw(0)
    log = open(log_path, "a", buffering=1)
    on = False
    query = b"\x1b[?u" if mode == "kitty" else b"\x1b[?4m"
    answer = b"\x1b[?0u" if mode == "kitty" else b"\x1b[>4;0m"
    tail = b""
    try:
        while True:
            ready, _, _ = select.select([0, master], [], [])
            if master in ready:
                try:
                    out = os.read(master, 65536)
                except OSError:
                    break
                if not out:
                    break
                # What the program writes, with the end of the write before
                # (a sequence may be cut between two writes).
                seen = tail + out
                used = 0
                at = seen.find(query)
                if at >= 0:
                    os.write(master, answer)
                    used = at + len(query)
                for m in SWITCHES.finditer(seen):
                    word = m.group(1).decode()
                    log.write(word + "\n")
                    on = (word.startswith(">") and word.endswith("u")) or word == ">4;2m"
                    used = max(used, m.end())
                tail = seen[max(used, len(seen) - 8):]
                os.write(1, out)
            if 0 in ready:
                keys = os.read(0, 4096)
                if on and mode == "kitty" and keys == b"\x1b":
                    keys = b"\x1b[27u"
                elif on and len(keys) == 2 and keys[0] == 0x1B and 0x20 < keys[1] < 0x7F:
                    keys = (b"\x1b[%d;3u" if mode == "kitty" else b"\x1b[27;3;%d~") % keys[1]
                os.write(master, keys)
    finally:
        termios.tcsetattr(0, termios.TCSADRAIN, saved)
    _, status = os.waitpid(pid, 0)
    sys.exit(os.waitstatus_to_exitcode(status))


if __name__ == "__main__":
    main()
