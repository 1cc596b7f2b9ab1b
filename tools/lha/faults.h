// SPDX-License-Identifier: GPL-3.0-or-later
// Injected faults for the archiver's own writes, read from ZAMORAX_FAULTS as
// the file manager reads it (the variable reaches the archiver through the
// file manager's environment). Services: create (the temporary file), write,
// close and rename (the temporary file put in place), each named by the file
// being made: the archive for a and u, the member's file for e and x.
#pragma once
#include <string>

#include "platform/dos/faults.h"

namespace lha {

// Counts one call of service on target (a host path; its last component is
// matched). true when it must fail: errno is the rule's (enospc, eacces,
// eio, erofs), EROFS for crit0, else EIO. A "short" rule does not fail: it
// sets *half (when given).
bool faultInjected(FaultService service, const std::string& target, bool* half = nullptr);

// write(2) of all n bytes to fd, under faultInjected(Write, target): false
// with errno set when any write fails.
bool writeWhole(int fd, const void* data, size_t n, const std::string& target);

}  // namespace lha
