// SPDX-License-Identifier: GPL-3.0-or-later
// The planes on a terminal: terminfo (ncursesw's) for the terminal type's
// own strings, termout for the cells, the terminal's modes through termios.
#include "platform/terminal/presenter.h"

#define NCURSES_WIDECHAR 1
#include <ncursesw/curses.h>
#include <ncursesw/term.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "platform/terminal/cellview.h"
#include "platform/crt/crt.h"
#include "platform/sys/fdio.h"
#include "platform/crt/overlay.h"
#include "platform/terminal/termout.h"

namespace {

bool opened = false;
bool suspended = false;
int outputFd = -1;
int inputFd = -1;
termios startModes{};
bool haveStartModes = false;
bool ambiguousWide = false;
bool repaintAll = true;
bool tooSmall = false;
int hiddenRow = -1;   // the plane row not shown on a 24-row terminal; -1: every row shown
int lastCursor = -1;  // 0 hidden, 1 underline, 2 block; -1 not known
int shapedCursor = -1;
TermOut screenOut;

// The terminal type's strings, "" where it has none.
std::string enterScreen, leaveScreen, clearAll, cursorHidden, cursorNormal, resetAll;
std::string shapeSet, shapeReset;
bool backColourErase = false;
std::string exitString;

constexpr char TooSmallText[] = "ZAMORAX needs a terminal of at least 80 x 24: please enlarge it";

std::string capability(const char* name)
{
    const char* s = tigetstr(const_cast<char*>(name));
    if (s == nullptr || s == reinterpret_cast<const char*>(-1))
        return std::string();
    return s;
}

// The terminal type's strings carry delays as $<n>: not sent.
std::string withoutDelays(std::string s)
{
    for (size_t at; (at = s.find("$<")) != std::string::npos;) {
        size_t end = s.find('>', at);
        if (end == std::string::npos)
            break;
        s.erase(at, end - at + 1);
    }
    return s;
}

void writeOut(const std::string& bytes) { writeFully(outputFd, bytes.data(), bytes.size()); }

void rawModes()
{
    if (!haveStartModes)
        return;
    termios raw = startModes;
    cfmakeraw(&raw);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    tcsetattr(inputFd, TCSADRAIN, &raw);
}

void shellModes()
{
    if (haveStartModes)
        tcsetattr(inputFd, TCSADRAIN, &startModes);
}

bool querySize(int& rows, int& cols)
{
    winsize ws{};
    if (ioctl(outputFd, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) {
        rows = ws.ws_row;
        cols = ws.ws_col;
        return true;
    }
    rows = tigetnum(const_cast<char*>("lines"));
    cols = tigetnum(const_cast<char*>("cols"));
    return rows > 0 && cols > 0;
}

// A cell of the planes that holds a ruled line or nothing.
bool onlyLines(const uint16_t* codes, const uint16_t* attrs, int row)
{
    TermCell cells[TextColumns];
    layoutRow(codes, attrs, row, false, cells);
    for (const TermCell& c : cells) {
        if (c.kind == TermKind::Covered || c.ch == U' ' || (c.attr & 0x01) == 0)
            continue;
        if (c.ch < 0x2500 || c.ch > 0x257F)
            return false;
    }
    return true;
}

// On 24 rows: row 2 (the ruled line under the path, nothing else on every
// screen) is the one not shown. A screen that puts text there (a tall viewer
// box) keeps its frame: the lowest row of nothing but lines above row 23
// goes instead (the box's blank line over its bottom edge), row 0 when
// there is none.
int chooseHiddenRow(const uint16_t* codes, const uint16_t* attrs)
{
    if (screenOut.rows >= TextRows || crtRows() > TextRows)
        return -1;
    if (onlyLines(codes, attrs, 2))
        return 2;
    for (int row = TextRows - 3; row > 2; --row)
        if (onlyLines(codes, attrs, row))
            return row;
    return 0;
}

int terminalRowOf(int planeRow)
{
    if (hiddenRow < 0 || planeRow < hiddenRow)
        return planeRow;
    return planeRow == hiddenRow ? -1 : planeRow - 1;
}

// The plane row shown at a terminal row; -1 below the planes.
int planeRowAt(int termRow)
{
    int row = hiddenRow >= 0 && termRow >= hiddenRow ? termRow + 1 : termRow;
    return row < crtRows() ? row : -1;
}

// ---- The machine's overlay (overlay.h) on the screen's bottom lines --------
unsigned overlayDrawnVersion = ~0u;
std::vector<int> overlayDrawnRows;  // terminal rows it covered at the last draw

// The terminal row of the planes' bottom row, where the overlay's bottom line
// goes: the terminal's last row at 24 or 25 rows and where the planes have
// the window's rows, above the rows under the planes when they keep 25; the
// terminal's last row when it has fewer rows than the planes (made smaller
// while the planes keep their rows).
int overlayBottomRow() { return std::min(terminalRowOf(crtRows() - 1), screenOut.rows - 1); }

const OverlayLine* overlayLineAt(int termRow)
{
    int line = overlayBottomRow() - termRow;
    if (line < 0 || line >= OverlayLines)
        return nullptr;
    const OverlayLine& l = overlayNow().rows[line];
    return l.count > 0 ? &l : nullptr;
}

// Terminal row termRow laid out: its plane row (blank below the planes) with
// the overlay's cells in place of the planes' where it covers them.
void layoutShown(const uint16_t* codes, const uint16_t* attrs, int termRow, TermCell out[TextColumns])
{
    int row = planeRowAt(termRow);
    const OverlayLine* line = overlayLineAt(termRow);
    if (line == nullptr && row >= 0) {
        layoutRow(codes, attrs, row, ambiguousWide, out);
        return;
    }
    static uint16_t mergedCodes[MaxTextCells];
    static uint16_t mergedAttrs[MaxTextCells];
    for (int col = 0; col < TextColumns; ++col) {
        bool covered = line != nullptr && col >= line->first && col < line->first + line->count;
        mergedCodes[col] = covered ? line->codes[col] : row >= 0 ? codes[row * TextColumns + col] : 0x20;
        mergedAttrs[col] = covered ? line->attrs[col] : row >= 0 ? attrs[row * TextColumns + col] : 0;
    }
    layoutRow(mergedCodes, mergedAttrs, 0, ambiguousWide, out);
}

// The rows the overlay covers now, and those it covered when it changed:
// drawn whole through the shadow, which sends only what differs.
void drawOverlayRows(const uint16_t* codes, const uint16_t* attrs, uint64_t dirty, bool all,
                     std::vector<TermRowCells>& out)
{
    std::vector<int> covered;
    for (int termRow = overlayBottomRow() - OverlayLines + 1; termRow <= overlayBottomRow(); ++termRow)
        if (termRow >= 0 && overlayLineAt(termRow) != nullptr)
            covered.push_back(termRow);
    std::vector<int> rows = covered;
    if (overlayVersion() != overlayDrawnVersion || all)
        rows.insert(rows.end(), overlayDrawnRows.begin(), overlayDrawnRows.end());
    for (int termRow : rows) {
        int row = planeRowAt(termRow);
        bool changed = all || overlayVersion() != overlayDrawnVersion || (row >= 0 && (dirty & (uint64_t{1} << row)));
        if (!changed || termRow >= screenOut.rows)
            continue;
        bool listed = false;
        for (const TermRowCells& r : out)
            listed = listed || r.termRow == termRow;
        if (listed)
            continue;
        out.emplace_back();
        out.back().termRow = termRow;
        layoutShown(codes, attrs, termRow, out.back().cells);
    }
    overlayDrawnVersion = overlayVersion();
    overlayDrawnRows = covered;
}

void clearScreenNow(std::string& out)
{
    out += "\x1b[0";
    if (screenOut.colours)
        out += ";40";
    out += "m";
    out += clearAll.empty() ? std::string("\x1b[H\x1b[2J") : clearAll;
    termOutCleared(screenOut, backColourErase);
    termOutBlankRendition(screenOut);
}

void setCursor(int shape, std::string& out)
{
    if (shape == lastCursor)
        return;
    out += shape == 0 ? cursorHidden : cursorNormal;
    lastCursor = shape;
}

void drawTooSmall()
{
    std::string out;
    clearScreenNow(out);
    out += std::string(TooSmallText, std::strlen(TooSmallText) < static_cast<size_t>(screenOut.cols)
                                         ? std::strlen(TooSmallText)
                                         : static_cast<size_t>(screenOut.cols));
    screenOut.curRow = screenOut.curCol = -1;
    setCursor(0, out);
    writeOut(out);
    // What was on the screen is gone: everything is drawn again once it fits.
    termOutCleared(screenOut, false);
}

// The hardware cursor of the planes, where it is shown; its shape (DECSCUSR)
// where the terminal type knows it.
void placeCursor(std::string& out)
{
    int shape = 0;
    int row = terminalRowOf(crtCursorRow());
    int col = crtCursorColumn();
    if (crtCursorShown() && row >= 0 && row < screenOut.rows)
        shape = crtCursorTopLine() < 8 ? 2 : 1;
    if (overlayNow().cursorColumn >= 0) {  // the input method's caret on its line
        shape = 1;
        row = overlayBottomRow();
        col = overlayNow().cursorColumn;
    }
    if (shape != 0)
        termOutMove(screenOut, row, col, out);
    setCursor(shape, out);
    if (shape != 0 && shape != shapedCursor && !shapeSet.empty()) {
        const char* seq = tiparm(shapeSet.c_str(), shape == 2 ? 2 : 4);
        if (seq != nullptr)
            out += seq;
        shapedCursor = shape;
    }
}

// The normal screen, the cursor and the modes as the program found them.
void leaveTerminal()
{
    std::string out;
    if (shapedCursor > 0 && !shapeReset.empty())
        out += shapeReset;
    out += exitString;
    writeOut(out);
    shellModes();
}

}  // namespace

int presenterOpen(int outFd, int inFd, const char* termType)
{
    int err = 0;
    const char* name = termType ? termType : (getenv("TERM") ? getenv("TERM") : "(unset)");
    if (setupterm(termType, outFd, &err) != OK) {
        std::fprintf(stderr, "zamorax: the terminal type %s is not known\n", name);
        return -1;
    }
    if (capability("cup").empty()) {
        std::fprintf(stderr,
                     "zamorax: the terminal type %s cannot place the cursor; run it in a full-screen "
                     "terminal (xterm, tmux, screen, the Linux console...)\n", name);
        del_curterm(cur_term);
        return -1;
    }
    enterScreen = withoutDelays(capability("smcup"));
    leaveScreen = withoutDelays(capability("rmcup"));
    clearAll = withoutDelays(capability("clear"));
    cursorHidden = capability("civis");
    cursorNormal = capability("cnorm");
    resetAll = withoutDelays(capability("sgr0"));
    shapeSet = capability("Ss");
    shapeReset = capability("Se");
    backColourErase = tigetflag(const_cast<char*>("bce")) > 0;
    int colours = tigetnum(const_cast<char*>("colors"));
    screenOut = TermOut{};
    screenOut.colours = colours >= 8;
    screenOut.brightColours = colours >= 16;
    // Without the newline glitch, the bottom-right cell moves the cursor on and scrolls.
    bool margins = tigetflag(const_cast<char*>("am")) > 0, glitch = tigetflag(const_cast<char*>("xenl")) > 0;
    screenOut.lastCellSafe = glitch || !margins;
    screenOut.wrapsAtMargin = margins && glitch;
    // Erasing is used only where it leaves the black background; elsewhere
    // the erased cells would take the terminal's own background.
    screenOut.eraseLine = backColourErase ? withoutDelays(capability("el")) : std::string();
    exitString = resetAll + leaveScreen + cursorNormal;

    outputFd = outFd;
    inputFd = inFd;
    haveStartModes = tcgetattr(inFd, &startModes) == 0;
    // LF goes straight down only in the raw modes.
    screenOut.shortMoves = haveStartModes && capability("cud1") == "\n" && capability("cub1") == "\b";
    screenOut.repeat = !capability("rep").empty();
    if (!querySize(screenOut.rows, screenOut.cols)) {
        screenOut.rows = TextRows;
        screenOut.cols = TextColumns;
    }
    opened = true;
    suspended = false;
    rawModes();
    std::string out = enterScreen;
    lastCursor = -1;
    shapedCursor = -1;
    setCursor(0, out);
    writeOut(out);
    repaintAll = true;
    return 0;
}

void presenterClose()
{
    if (!opened)
        return;
    if (!suspended)
        leaveTerminal();
    opened = false;
    suspended = false;
    del_curterm(cur_term);
}

void presenterSetAmbiguousWide(bool wide)
{
    if (wide != ambiguousWide)
        repaintAll = true;
    ambiguousWide = wide;
}

void presenterRepaint() { repaintAll = true; }

void presenterDraw()
{
    if (!opened || suspended)
        return;
    if (screenOut.rows < TextRows - 1 || screenOut.cols < TextColumns) {
        if (!tooSmall || repaintAll)
            drawTooSmall();
        tooSmall = true;
        repaintAll = false;
        return;
    }
    static uint16_t codes[MaxTextCells];
    static uint16_t attrs[MaxTextCells];
    vramSaveChars(codes);
    vramSaveAttrs(attrs);
    uint64_t rows = crtTakeDirtyRows();
    int hidden = chooseHiddenRow(codes, attrs);
    std::string out;
    bool all = false;
    if (tooSmall || repaintAll || hidden != hiddenRow) {
        tooSmall = false;
        repaintAll = false;
        hiddenRow = hidden;
        rows = (uint64_t{1} << crtRows()) - 1;
        all = true;
        clearScreenNow(out);
    }
    std::vector<TermRowCells> shownRows;
    for (int row = 0; row < crtRows(); ++row) {
        int termRow = terminalRowOf(row);
        if ((rows & (uint64_t{1} << row)) == 0 || termRow < 0 || termRow >= screenOut.rows ||
            overlayLineAt(termRow) != nullptr)
            continue;
        shownRows.emplace_back();
        shownRows.back().termRow = termRow;
        layoutRow(codes, attrs, row, ambiguousWide, shownRows.back().cells);
    }
    drawOverlayRows(codes, attrs, rows, all, shownRows);
    termOutRows(screenOut, std::move(shownRows), out);
    placeCursor(out);
    writeOut(out);
    crtNotePresented();
}

void presenterSuspend()
{
    if (!opened || suspended)
        return;
    leaveTerminal();
    suspended = true;
}

void presenterResume(int rows, int cols)
{
    if (!opened || !suspended)
        return;
    suspended = false;
    rawModes();
    if (rows > 0 && cols > 0) {
        screenOut.rows = rows;
        screenOut.cols = cols;
    }
    lastCursor = -1;
    shapedCursor = -1;
    writeOut(enterScreen);
    repaintAll = true;
    presenterDraw();
}

void presenterInputOnly()
{
    if (opened && suspended)
        rawModes();
}

void presenterShellModes()
{
    if (opened && suspended)
        shellModes();
}

void presenterResize(int rows, int cols)
{
    if (!opened || rows <= 0 || cols <= 0)
        return;
    screenOut.rows = rows;
    screenOut.cols = cols;
    repaintAll = true;
}

int presenterRows() { return opened ? screenOut.rows : 0; }

int presenterPlaneRow(int termRow)
{
    if (!opened || suspended || tooSmall || termRow < 0 || termRow >= screenOut.rows ||
        overlayLineAt(termRow) != nullptr)
        return -1;
    return planeRowAt(termRow);
}

const char* presenterExitString() { return exitString.c_str(); }
