// The end of the program (int 21h, 4Ch): the terminal is restored first.
#include <cstdio>
#include <cstdlib>

#include "platform/console.h"
#include "platform/dos.h"

void dosExit(int code)
{
    consoleClose();
    std::fflush(stdout);
    std::exit(code);
}
