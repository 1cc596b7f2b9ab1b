# SPDX-License-Identifier: GPL-3.0-or-later
"""The program on a pseudo-terminal of its own, for the benchmarks that
watch what it writes to a terminal."""
import fcntl
import os
import pty
import struct
import termios

PROBE = b"\x1b[6n"            # the start-up's question for the cursor position
NARROW_REPLY = b"\x1b[1;2R"   # the answer of a terminal that draws … one column wide


def start(program, cwd, env, rows=25, cols=80):
    """(pid, master fd) of program started in cwd with env on a new pty of
    rows x cols."""
    pid, fd = pty.fork()
    if pid == 0:
        try:
            os.chdir(cwd)
            os.execve(program, [program], env)
        finally:
            os._exit(127)
    fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", rows, cols, 0, 0))
    return pid, fd
