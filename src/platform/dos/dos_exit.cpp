// SPDX-License-Identifier: GPL-3.0-or-later
// The end of the program (int 21h, 4Ch): the terminal is restored first.
#include <cstdio>
#include <cstdlib>

#include "platform/crt/console.h"
#include "platform/dos/dos.h"

void dosExit(int code)
{
    consoleClose();
    std::fflush(stdout);
    std::exit(code);
}
