// SPDX-License-Identifier: GPL-3.0-or-later
// Reading and writing whole buffers on host descriptors. Machine-internal.
#pragma once
#include <cstddef>
#include <sys/types.h>

// Writes all n bytes of buf to fd, again after EINTR and after a short
// write; true when every byte went. Only write(2) is called, so signal
// handlers may use it.
bool writeFully(int fd, const void* buf, size_t n);

// Reads into buf until n bytes came or the file ended, again after EINTR;
// the count read (less than n at the end of the file), or -1 with errno
// set when a read fails.
ssize_t readFully(int fd, void* buf, size_t n);
