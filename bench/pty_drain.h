// SPDX-License-Identifier: GPL-3.0-or-later
// Benchmarks that read what the program sends to a terminal (a pty).
#pragma once
#include <poll.h>
#include <unistd.h>

// Reads what was written to the pty until it stays quiet for 2 ms; the byte count.
inline long drainPty(int master)
{
    long total = 0;
    char buf[65536];
    for (;;) {
        pollfd p{master, POLLIN, 0};
        if (poll(&p, 1, 2) <= 0)
            return total;
        ssize_t n = read(master, buf, sizeof buf);
        if (n <= 0)
            return total;
        total += n;
    }
}
