// SPDX-License-Identifier: GPL-3.0-or-later
// The terminal console: raw key input through the decoder, the presenter,
// the ambiguous-width probe, signals and the hand-over to child programs.
#include "platform/terminal/terminal.h"

#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "platform/terminal/cellview.h"
#include "platform/crt/crt.h"
#include "platform/sys/fdio.h"
#include "platform/input/fep.h"
#include "platform/crt/keyboard.h"
#include "platform/terminal/keydecode.h"
#include "platform/terminal/presenter.h"
#include "platform/text/sjis.h"
#include "platform/terminal/terminal_probe.h"

namespace {

constexpr int InFd = 0;
constexpr int OutFd = 1;
constexpr int EscapeWaitMs = 25;  // a lone ESC is the ESC key after this
constexpr int IdleWaitMs = 50;    // longest wait of one look for a key
constexpr int ProbeWaitMs = 300;  // a terminal that does not answer by then is narrow
constexpr int NoTerminalExit = 3;
constexpr char PasteOn[] = "\x1b[?2004h";
constexpr char PasteOff[] = "\x1b[?2004l";
// The unambiguous keyboard protocols, on where the terminal has one: the
// kitty protocol (pushed, then popped) with every key as an escape code,
// its event type and its text (flags 1, 2, 8, 16), so that SHIFT, CTRL and
// ALT are told when held and let go; else xterm's modifyOtherKeys 2 (set,
// then back to its default).
constexpr char KittyOn[] = "\x1b[>27u";
constexpr char KittyOff[] = "\x1b[<u";
constexpr char OtherKeysOn[] = "\x1b[>4;2m";
constexpr char OtherKeysOff[] = "\x1b[>4m";
const char* keysOn = "";   // what switches the terminal's protocol on ("" none)
const char* keysOff = "";
// Presses and releases of the buttons and the wheel, reported in SGR form;
// a drag with SHIFT stays the terminal's own selection.
constexpr char MouseOn[] = "\x1b[?1000h\x1b[?1006h";
constexpr char MouseOff[] = "\x1b[?1006l\x1b[?1000l";
constexpr long long DoubleClickMs = 400;

termios shellModes{};       // the terminal as the program found it
// What the signal path reads is of a type a handler may read.
volatile sig_atomic_t haveShellModes = 0;
volatile sig_atomic_t active = 0;    // the presenter has the terminal (the signal path restores then)
volatile sig_atomic_t released = 0;  // a child program has the terminal
// A child program ended: what it wrote stays on the normal screen, with the
// program's console output under it, until the planes change otherwise.
volatile sig_atomic_t lingering = 0;
unsigned lingerChanges = 0;
bool normalScreenUsed = false;  // a child wrote there: it is cleared at the end
KeyDecoder decoder;

volatile sig_atomic_t resized = 0;
volatile sig_atomic_t continued = 0;
volatile sig_atomic_t mouseWanted = 0;  // the program asked for mouse presses
volatile sig_atomic_t mouseSent = 0;    // the terminal was told to report them
uint8_t heldModifiers = 0;              // SHIFT, CTRL, GRPH as it last told

void writeAll(const char* text, size_t len) { writeFully(OutFd, text, len); }

void writeText(const char* text) { writeAll(text, std::strlen(text)); }

// ZAMORAX_KITTY=0: never the kitty protocol; 1: the terminal speaks it
// even though it does not answer the query.
bool kittyRefused()
{
    const char* env = std::getenv("ZAMORAX_KITTY");
    return env != nullptr && std::strcmp(env, "0") == 0;
}

bool mouseRefused()
{
    const char* env = std::getenv("ZAMORAX_MOUSE");
    return env != nullptr && std::strcmp(env, "0") == 0;
}

// The program's input modes on the terminal: bracketed paste (unless it is
// on already), and mouse reports when wanted. Async-signal-safe when off.
void inputModesOn(bool pasteOn = false)
{
    if (!pasteOn)
        writeText(PasteOn);
    writeText(keysOn);
    if (mouseWanted) {
        writeText(MouseOn);
        mouseSent = 1;
    }
}

void inputModesOff()
{
    writeText(PasteOff);
    writeText(keysOff);
    if (mouseSent) {
        writeText(MouseOff);
        mouseSent = 0;
    }
}

// Async-signal-safe: bracketed paste, the keyboard protocol and mouse
// reports off, the normal screen back, the terminal's own modes back.
void restoreTerminal()
{
    inputModesOff();
    if (!lingering)
        writeText(presenterExitString());
    if (haveShellModes)
        tcsetattr(InFd, TCSADRAIN, &shellModes);
}

// Every signal that ends the program: the terminal and the input method as
// they were, then the end the signal would have brought.
void onEnd(int sig)
{
    if (active && !released)
        restoreTerminal();
    fepGiveBackFromSignal();
    signal(sig, SIG_DFL);
    raise(sig);
}

void onStop(int)
{
    int saved = errno;
    bool wasActive = active && !released;
    if (wasActive)
        restoreTerminal();
    signal(SIGTSTP, SIG_DFL);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTSTP);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
    raise(SIGTSTP);
    // Continued.
    signal(SIGTSTP, onStop);
    if (wasActive)
        continued = 1;
    errno = saved;
}

void onContinue(int) { continued = 1; }
void onResize(int) { resized = 1; }

void installSignals()
{
    // A stack of its own, so a stack overflow (SIGSEGV) still restores.
    static char altStack[64 * 1024];
    stack_t ss{};
    ss.ss_sp = altStack;
    ss.ss_size = sizeof altStack;
    sigaltstack(&ss, nullptr);
    struct sigaction sa {};
    sigemptyset(&sa.sa_mask);
    sa.sa_handler = onEnd;
    sa.sa_flags = SA_ONSTACK;
    for (int sig : {SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL})
        sigaction(sig, &sa, nullptr);
    sa.sa_flags = 0;
    sa.sa_handler = onStop;
    sigaction(SIGTSTP, &sa, nullptr);
    sa.sa_handler = onContinue;
    sigaction(SIGCONT, &sa, nullptr);
    sa.sa_handler = onResize;
    sigaction(SIGWINCH, &sa, nullptr);
}

bool terminalSize(int& rows, int& cols)
{
    winsize ws{};
    if (ioctl(OutFd, TIOCGWINSZ, &ws) != 0 || ws.ws_row == 0 || ws.ws_col == 0)
        return false;
    rows = ws.ws_row;
    cols = ws.ws_col;
    return true;
}

// After a stop or a resize: the modes, the screen and the size again.
void catchUp()
{
    if (released)
        return;
    if (continued) {
        continued = 0;
        if (lingering) {
            presenterInputOnly();
        } else {
            presenterSuspend();
            int rows = 0, cols = 0;
            terminalSize(rows, cols);
            presenterResume(rows, cols);
        }
        inputModesOn();
    }
    if (resized) {
        resized = 0;
        int rows, cols;
        if (terminalSize(rows, cols))
            presenterResize(rows, cols);
    }
}

// The terminal went away (end of input, read error): end as on SIGHUP.
[[noreturn]] void hangUp()
{
    terminalClose();
    std::_Exit(128 + SIGHUP);
}

long long nowMs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<long long>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// A mouse press on the terminal's cell as one on the planes' cell it shows
// (false where none is shown), a second left press on the same cell soon
// after the first marked as a double click.
bool mapMouse(KeyEntry& k)
{
    static long long lastAt = -1;
    static int16_t lastCol = -1, lastRow = -1;
    int row = presenterPlaneRow(k.row);
    if (!mouseSent || row < 0 || k.col < 0 || k.col >= TextColumns)
        return false;
    k.row = static_cast<int16_t>(row);
    if (k.button != MouseLeft)
        return true;
    long long now = nowMs();
    k.twice = lastAt >= 0 && now - lastAt <= DoubleClickMs && k.col == lastCol && k.row == lastRow;
    lastAt = k.twice ? -1 : now;
    lastCol = k.col;
    lastRow = k.row;
    return true;
}

void decodeInto(const char* data, size_t len)
{
    std::vector<KeyEntry> keys;
    decodeKeys(decoder, data, len, keys);
    for (KeyEntry& k : keys) {
        if (k.scan == ScanModifier) {
            heldModifiers = static_cast<uint8_t>(k.button ? heldModifiers | k.shift : heldModifiers & ~k.shift);
            keySetHeldShift(heldModifiers);
        } else if (k.scan != ScanMouse || mapMouse(k)) {
            keyQueuePush(k);
        }
    }
}

// Reads what input arrives within timeoutMs (0: only what is there now).
// true when bytes came.
bool readInput(int timeoutMs)
{
    pollfd p{InFd, POLLIN, 0};
    int ready = poll(&p, 1, timeoutMs);
    if (ready <= 0)
        return false;
    if (p.revents & (POLLHUP | POLLERR | POLLNVAL)) {
        if (!(p.revents & POLLIN))
            hangUp();
    }
    bool got = false;
    char buf[4096];
    for (;;) {
        ssize_t n = read(InFd, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n == 0 || (n < 0 && errno != EAGAIN))
            hangUp();
        if (n < 0)
            break;
        decodeInto(buf, static_cast<size_t>(n));
        got = true;
        pollfd again{InFd, POLLIN, 0};
        if (poll(&again, 1, 0) <= 0 || !(again.revents & POLLIN))
            break;
    }
    return got;
}

// Takes what input there is; a pending ESC waits briefly for the rest of
// its sequence.
void takeInput(int timeoutMs)
{
    readInput(timeoutMs);
    while (decodePending(decoder)) {
        if (!readInput(EscapeWaitMs)) {
            std::vector<KeyEntry> keys;
            decodeFlush(decoder, keys);
            for (const KeyEntry& k : keys)
                keyQueuePush(k);
            break;
        }
    }
}

// Switches on the keyboard protocol the terminal answered for: the kitty
// protocol, else modifyOtherKeys (where it answered XTQMODKEYS, and in tmux,
// which takes it when its extended-keys option is on and ignores it
// otherwise).
void chooseKeyboardProtocol(const KeyboardReplies& replies)
{
    const char* kitty = std::getenv("ZAMORAX_KITTY");
    bool forced = kitty != nullptr && std::strcmp(kitty, "1") == 0;
    if ((replies.kitty && !kittyRefused()) || forced) {
        keysOn = KittyOn;
        keysOff = KittyOff;
        decoder.escapeIsSequence = true;
    } else if (replies.modifyOtherKeys || std::getenv("TMUX") != nullptr) {
        keysOn = OtherKeysOn;
        keysOff = OtherKeysOff;
    }
    // Switched on with the other input modes once the probe is done.
}

// Asks the terminal how wide it draws an ambiguous-width character and
// which keyboard protocols it has (their queries first, so their answers
// come before the cursor report). Input typed meanwhile goes to the decoder.
bool probeTerminal()
{
    // The kitty protocol's query, XTQMODKEYS, then U+2026 at the home
    // position and CSI 6n.
    writeText("\x1b[?u\x1b[?4m\x1b[H\xe2\x80\xa6\x1b[6n");
    std::string reply;
    int waited = 0;
    while (waited < ProbeWaitMs) {
        pollfd p{InFd, POLLIN, 0};
        if (poll(&p, 1, 10) <= 0) {
            waited += 10;
            continue;
        }
        char buf[256];
        ssize_t n = read(InFd, buf, sizeof buf);
        if (n <= 0)
            break;
        reply.append(buf, static_cast<size_t>(n));
        ProbeReply r = findCursorReport(reply);
        if (r.found) {
            std::string before = reply.substr(0, r.start);
            chooseKeyboardProtocol(takeKeyboardReplies(before));
            std::string rest = before + reply.substr(r.end);
            decodeInto(rest.data(), rest.size());
            return r.column == 3;
        }
    }
    chooseKeyboardProtocol(takeKeyboardReplies(reply));
    decodeInto(reply.data(), reply.size());
    return false;
}

}  // namespace

int terminalOpen()
{
    if (!isatty(InFd) || !isatty(OutFd)) {
        std::fprintf(stderr, "zamorax: standard input and output must be a terminal\n");
        return NoTerminalExit;
    }
    std::setlocale(LC_ALL, "");
    if (std::strcmp(nl_langinfo(CODESET), "UTF-8") != 0)
        std::setlocale(LC_CTYPE, "C.UTF-8");  // the terminal is spoken to in UTF-8
    haveShellModes = tcgetattr(InFd, &shellModes) == 0;
    installSignals();  // before curses, which would install its own otherwise
    if (presenterOpen(OutFd, InFd, nullptr) != 0)
        return NoTerminalExit;
    active = true;
    mouseWanted = !mouseRefused();
    writeText(PasteOn);
    presenterSetAmbiguousWide(probeTerminal());
    inputModesOn(true);
    presenterRepaint();
    crtMarkAllDirty();
    crtSetPresentHook(terminalPresent);
    return 0;
}

void terminalClose()
{
    if (!active)
        return;
    crtSetPresentHook(nullptr);
    if (!released)
        inputModesOff();
    presenterClose();
    if (haveShellModes)
        tcsetattr(InFd, TCSADRAIN, &shellModes);
    // The program ends with a cleared screen: what children left on the
    // normal screen does not stay behind.
    if (normalScreenUsed)
        writeText("\x1b[H\x1b[2J");
    active = false;
    released = false;
    lingering = false;
}

void terminalPresent()
{
    if (!active || released)
        return;
    catchUp();
    if (lingering) {
        if (crtChangeCount() == lingerChanges)
            return;
        lingering = false;
        int rows = 0, cols = 0;
        terminalSize(rows, cols);
        resized = 0;
        presenterResume(rows, cols);
        return;
    }
    presenterDraw();
}

bool terminalPump(bool wait)
{
    if (!active)
        return false;
    catchUp();
    if (released)
        return true;
    takeInput(0);
    if (wait && keyQueueCount() == 0) {
        terminalPresent();
        takeInput(IdleWaitMs);
    }
    return true;
}

void terminalRelease()
{
    if (!active || released)
        return;
    inputModesOff();
    if (lingering) {
        presenterShellModes();
    } else {
        presenterDraw();
        presenterSuspend();
    }
    lingering = false;
    released = true;
    normalScreenUsed = true;
}

void terminalReclaim()
{
    if (!active || !released)
        return;
    released = false;
    continued = 0;
    lingering = true;
    presenterInputOnly();
    inputModesOn();
    lingerChanges = crtChangeCount();
}

int terminalRows()
{
    if (!active)
        return 0;
    catchUp();
    return presenterRows();
}

void terminalSetMouse(bool on)
{
    mouseWanted = on && !mouseRefused();
    if (!active || released || (mouseWanted != 0) == (mouseSent != 0))
        return;
    if (mouseWanted) {
        writeText(MouseOn);
        mouseSent = 1;
    } else {
        writeText(MouseOff);
        mouseSent = 0;
    }
}

void terminalEcho(const char* sjis, size_t len)
{
    if (!active || !lingering)
        return;
    std::string text = sjisToUtf8(sjis, len);
    std::string out;
    for (char c : text) {
        auto b = static_cast<unsigned char>(c);
        if (b == '\n')
            out += "\r\n";
        else if (b >= 0x20 || b == '\r' || b == '\b')
            out += c;
    }
    writeText(out.c_str());
    lingerChanges = crtChangeCount();
}

void terminalShowReleased()
{
    if (!active || !released)
        return;
    static uint16_t codes[MaxTextCells], attrs[MaxTextCells];
    vramSaveChars(codes);
    vramSaveAttrs(attrs);
    std::vector<std::string> rows;
    size_t shown = 0;
    for (int row = 0; row < crtRows(); ++row) {
        TermCell cells[TextColumns];
        layoutRow(codes, attrs, row, false, cells);
        std::string text = rowText(cells);
        while (!text.empty() && text.back() == ' ')
            text.pop_back();
        rows.push_back(text);
        if (!text.empty())
            shown = rows.size();
    }
    std::string out = "\x1b[H\x1b[2J";
    for (size_t i = 0; i < shown; ++i)
        out += rows[i] + "\r\n";
    writeText(out.c_str());
}
