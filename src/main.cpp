// Opens the console (the terminal, or the scripted console of the tests)
// and runs the program.
#include "frame/startup.h"
#include "platform/console.h"
#include "platform/dos.h"

int main()
{
    int status = consoleOpen();
    if (status != 0)
        return status;
    dosExit(zamoraxMain());
}
