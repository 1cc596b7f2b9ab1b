// Writing a whole buffer to a host descriptor. Machine-internal.
#pragma once
#include <cstddef>

// Writes all n bytes of buf to fd, again after EINTR and after a short
// write; true when every byte went. Only write(2) is called, so signal
// handlers may use it.
bool writeFully(int fd, const void* buf, size_t n);
