// Sets up the machine (drives and the start directory, then the console: the
// terminal, or the scripted console of the tests) and runs the program.
#include "frame/startup.h"
#include "platform/console.h"
#include "platform/dos.h"

int main()
{
    // A bad drive mapping or start directory is told on stderr before the
    // terminal is touched.
    int status = dosStart();
    if (status != 0)
        return status;
    status = consoleOpen();
    if (status != 0)
        return status;
    dosExit(zamoraxMain());
}
