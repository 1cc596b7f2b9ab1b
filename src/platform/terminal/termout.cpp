// SPDX-License-Identifier: GPL-3.0-or-later
// Terminal output from a shadow of the screen: changed cells only, in runs
// left to right, with the shortest cursor moves and rendition changes.
#include "platform/terminal/termout.h"

#include <algorithm>
#include <tuple>
#include <utility>

#include "platform/text/sjis.h"

namespace {

// Unchanged cells up to this many between two changed runs are written
// again rather than jumped over (a jump costs 4 to 8 bytes).
constexpr int MergeGap = 3;

constexpr int AnsiColour[8] = {0, 4, 1, 5, 2, 6, 3, 7};  // PC-98 colour number to ECMA-48

// The look of a laid-out cell: a space that is not reversed or underlined
// shows only the background, whatever its colour.
uint8_t lookOf(const TermCell& c)
{
    if ((c.attr & 0x01) == 0)
        return 0;
    if (c.ch == U' ' && (c.attr & 0x0C) == 0)
        return 0;
    return c.attr;
}

ShownCell wanted(const TermCell& c)
{
    switch (c.kind) {
    case TermKind::Covered: return ShownCell{0, 0, 0};
    case TermKind::Wide:
    case TermKind::Overlay: return ShownCell{c.ch, lookOf(c), 2};
    case TermKind::Narrow: break;
    }
    return ShownCell{c.ch, lookOf(c), 1};
}

Rendition renditionOf(const TermOut& t, uint8_t look)
{
    Rendition r;
    int colour = look >> 5;
    r.fg = t.colours ? colour : -1;
    r.bg = t.colours;
    r.bold = !t.brightColours && colour != 0;
    r.blink = (look & 0x02) != 0;
    r.reverse = (look & 0x04) != 0;
    r.underline = (look & 0x08) != 0;
    return r;
}

void addParam(std::string& p, const char* value)
{
    if (!p.empty())
        p += ';';
    p += value;
}

void setRendition(TermOut& t, const Rendition& want, std::string& out)
{
    Rendition have = t.rendition;
    std::string p;
    if (!t.renditionKnown) {
        p = "0";
        have = Rendition{};
    }
    if (want.fg != have.fg && want.fg >= 0) {
        int code = (t.brightColours && want.fg != 0 ? 90 : 30) + AnsiColour[want.fg];
        addParam(p, std::to_string(code).c_str());
    }
    if (want.bg && !have.bg)
        addParam(p, "40");
    if (want.bold != have.bold)
        addParam(p, want.bold ? "1" : "22");
    if (want.blink != have.blink)
        addParam(p, want.blink ? "5" : "25");
    if (want.reverse != have.reverse)
        addParam(p, want.reverse ? "7" : "27");
    if (want.underline != have.underline)
        addParam(p, want.underline ? "4" : "24");
    if (!p.empty())
        out += "\x1b[" + p + "m";
    t.rendition = want;
    t.renditionKnown = true;
}

// The rendition shows a blank as the black background alone.
bool blankReady(const TermOut& t)
{
    return t.renditionKnown && t.rendition.bg == t.colours && !t.rendition.reverse && !t.rendition.underline;
}

// A blank needs only the black background, not reversed, not underlined.
void renditionFor(TermOut& t, uint8_t look, std::string& out)
{
    if (look != 0) {
        setRendition(t, renditionOf(t, look), out);
        return;
    }
    if (blankReady(t))
        return;
    Rendition want = t.renditionKnown ? t.rendition : Rendition{};
    want.bg = t.colours;
    want.reverse = false;
    want.underline = false;
    setRendition(t, want, out);
}

std::string cup(int row, int col)
{
    if (col == 0)
        return "\x1b[" + std::to_string(row + 1) + "H";
    return "\x1b[" + std::to_string(row + 1) + ";" + std::to_string(col + 1) + "H";
}

std::string forward(int n)
{
    if (n <= 0)
        return std::string();
    return n == 1 ? std::string("\x1b[C") : "\x1b[" + std::to_string(n) + "C";
}

}  // namespace

void termOutCleared(TermOut& t, bool blanksKnown)
{
    ShownCell cell = blanksKnown ? ShownCell{U' ', 0, 1} : ShownCell{};
    t.shown.assign(static_cast<size_t>(std::max(TextRows, t.rows)) * TextColumns, cell);
    t.curRow = 0;
    t.curCol = 0;
    t.renditionKnown = false;
}

void termOutBlankRendition(TermOut& t)
{
    t.rendition = Rendition{};
    t.rendition.bg = t.colours;
    t.renditionKnown = true;
}

namespace {

// The cursor waits at the margin of the row above: a character written now
// goes to (row, col).
bool throughMargin(const TermOut& t, int row, int col)
{
    return t.wrapsAtMargin && t.cols == TextColumns && t.curCol == TextColumns && row == t.curRow + 1 && col == 0 &&
           row < t.rows;
}

void consider(std::string& best, std::string way)
{
    if (way.size() < best.size())
        best = std::move(way);
}

// The shortest bytes that move the cursor to (row, col) ("" where it is
// there, or where a character written now goes there through the margin).
std::string moveTo(const TermOut& t, int row, int col, bool printing)
{
    if ((t.curRow == row && t.curCol == col) || (printing && throughMargin(t, row, col)))
        return std::string();
    std::string best = cup(row, col);
    if (t.curRow >= 0 && t.curCol >= 0) {
        bool inRow = t.curCol < TextColumns;  // not waiting at the margin
        if (row == t.curRow) {
            if (col > t.curCol && inRow)
                consider(best, forward(col - t.curCol));
            consider(best, "\r" + forward(col));
        } else if (row > t.curRow && row < t.rows) {  // LF below the last row would scroll: never used there
            if (row == t.curRow + 1)
                consider(best, "\r\n" + forward(col));
            if (t.shortMoves && inRow && row - t.curRow <= 3) {
                std::string down(static_cast<size_t>(row - t.curRow), '\n');
                consider(best, col >= t.curCol ? down + forward(col - t.curCol)
                                              : down + std::string(static_cast<size_t>(t.curCol - col), '\b'));
            }
        }
    }
    return best;
}

}  // namespace

void termOutMove(TermOut& t, int row, int col, std::string& out, bool printing)
{
    out += moveTo(t, row, col, printing);
    t.curRow = row;
    t.curCol = col;
}

// A blank shows only the background in a rendition of this look.
static bool showsBlank(uint8_t look) { return (look & 0x0C) == 0; }

// The look cell k is written with: a blank that needs a change of rendition
// takes that of the next cell of the run where it shows the blank.
static uint8_t lookFor(const TermOut& t, const ShownCell want[TextColumns], int k, int end, const bool* apart)
{
    if (want[k].look != 0 || blankReady(t))
        return want[k].look;
    for (int n = k + 1; n < end; ++n) {
        if (want[n].width == 0 || want[n].look == 0 || (apart != nullptr && apart[n]))
            continue;
        return showsBlank(want[n].look) ? want[n].look : 0;
    }
    return 0;
}

// The look of the cell at col, or of the wide character it is the right column of.
static uint8_t lookAt(const ShownCell want[TextColumns], int col)
{
    return want[col].width == 0 && col > 0 ? want[col - 1].look : want[col].look;
}

// The unchanged cells from..to-1 between two changed runs are written again
// only in the rendition of the cell before them or of the one after them.
static bool gapFits(const ShownCell want[TextColumns], int from, int to)
{
    auto fitsAll = [&](uint8_t look) {
        for (int k = from; k < to; ++k)
            if (want[k].width != 0 && want[k].look != look && !(want[k].look == 0 && showsBlank(look)))
                return false;
        return true;
    };
    return fitsAll(lookAt(want, from - 1)) || fitsAll(lookAt(want, to));
}

// The changed cells of a row up to lastCol, in runs left to right: unchanged
// gaps of up to MergeGap cells between two runs are written again where
// that needs no change of rendition. Cells set apart (apart, may be null)
// are passed over with a blank in the rendition of the moment.
static void writeRuns(TermOut& t, int termRow, const ShownCell want[TextColumns],
                      const bool changed[TextColumns], int lastCol, ShownCell* shown, std::string& out,
                      const bool* apart)
{
    int c = 0;
    while (c <= lastCol) {
        if (!changed[c]) {
            ++c;
            continue;
        }
        int end = c;  // one past the run, unchanged gaps of up to MergeGap known cells included
        for (;;) {
            while (end <= lastCol && changed[end])
                ++end;
            int gap = end;
            while (gap <= lastCol && !changed[gap] && gap - end < MergeGap + 1)
                ++gap;
            if (gap <= lastCol && changed[gap] && gap - end <= MergeGap && gapFits(want, end, gap)) {
                end = gap;
                continue;
            }
            break;
        }
        if (apart != nullptr) {  // no run ends on a cell set apart
            int from = c;
            while (end > c && apart[end - 1])
                --end;
            int past = c;  // the first cell not set apart: moved to, or reached over blanks where that is shorter
            while (past < end && apart[past])
                ++past;
            if (moveTo(t, termRow, past, true).size() <= moveTo(t, termRow, c, true).size() + static_cast<size_t>(past - c))
                c = past;
            if (c == end) {
                c = std::max(end, from + 1);
                continue;
            }
        }
        termOutMove(t, termRow, c, out, want[c].width == 1 || (want[c].width == 2 && c + 1 <= lastCol));
        for (int k = c; k < end; ++k) {
            if (want[k].width == 0)
                continue;
            if (want[k].width == 2 && k + 1 > lastCol)
                break;
            if (apart != nullptr && apart[k]) {
                out += ' ';
                shown[k] = ShownCell{};
                ++t.curCol;
                continue;
            }
            renditionFor(t, lookFor(t, want, k, end, apart), out);
            size_t at = out.size();
            appendUtf8(out, want[k].ch);
            shown[k] = want[k];
            if (want[k].width == 2)
                shown[k + 1] = want[k + 1];
            t.curCol += want[k].width;
            if (t.repeat && want[k].width == 1) {  // the same cell again: REP where that is shorter
                int same = 0;
                while (k + 1 + same < end && want[k + 1 + same] == want[k] && !(apart != nullptr && apart[k + 1 + same]))
                    ++same;
                std::string rep = "\x1b[" + std::to_string(same) + "b";
                if (same > 0 && rep.size() < (out.size() - at) * static_cast<size_t>(same)) {
                    out += rep;
                    std::fill(shown + k + 1, shown + k + 1 + same, want[k]);
                    t.curCol += same;
                    k += same;
                }
            }
        }
        c = end;
    }
}

namespace {

// A row's cells as they should be, which of them differ from what the
// terminal shows (a wide character's two columns together), and those set
// apart to be written on their own.
struct RowPlan {
    int termRow = -1;
    ShownCell want[TextColumns];
    bool changed[TextColumns];
    bool apart[TextColumns];
    uint8_t pass[TextColumns];  // of a cell set apart: the look it is written with (a blank with the cells around it)
};

// false: the row is not on the terminal.
bool planRow(const TermOut& t, int termRow, const TermCell cells[TextColumns], RowPlan& p)
{
    if (termRow < 0 || termRow >= t.rows || static_cast<size_t>(termRow + 1) * TextColumns > t.shown.size())
        return false;
    const ShownCell* shown = &t.shown[static_cast<size_t>(termRow) * TextColumns];
    p.termRow = termRow;
    for (int c = 0; c < TextColumns; ++c) {
        p.want[c] = wanted(cells[c]);
        p.changed[c] = !(p.want[c] == shown[c]) || (shown[c].ch == 0 && shown[c].width == 1);
        p.apart[c] = false;
        p.pass[c] = 0;
    }
    // A wide character is written whole: a change in either column rewrites
    // both, old or new, and what an old wide one covered.
    for (int pass = 0; pass < 2; ++pass) {
        for (int c = TextColumns - 1; c > 0; --c) {
            if (p.changed[c] && (p.want[c].width == 0 || shown[c].width == 0))
                p.changed[c - 1] = true;
        }
        for (int c = 0; c + 1 < TextColumns; ++c) {
            if (p.changed[c] && (p.want[c].width == 2 || shown[c].width == 2))
                p.changed[c + 1] = true;
        }
    }
    return true;
}

void writeRow(TermOut& t, const RowPlan& p, std::string& out)
{
    int termRow = p.termRow;
    ShownCell* shown = &t.shown[static_cast<size_t>(termRow) * TextColumns];
    const ShownCell* want = p.want;
    bool changed[TextColumns];
    std::copy(p.changed, p.changed + TextColumns, changed);
    int lastCol = TextColumns - 1;
    if (!t.lastCellSafe && termRow == t.rows - 1 && t.cols == TextColumns)
        lastCol = TextColumns - 2;  // the bottom-right cell would scroll the terminal
    // Blanks from blankFrom to the end of the row: where erasing them is
    // shorter than writing them, the changed ones among them are erased.
    int blankFrom = TextColumns;
    while (blankFrom > 0 && want[blankFrom - 1] == ShownCell{U' ', 0, 1})
        --blankFrom;
    if (!t.eraseLine.empty() && t.cols == TextColumns) {
        int first = blankFrom, last = -1;
        for (int k = blankFrom; k < TextColumns; ++k) {
            if (changed[k]) {
                first = last < 0 ? k : first;
                last = k;
            }
        }
        if (last >= 0 && last - first + 1 > static_cast<int>(t.eraseLine.size())) {
            std::fill(changed + first, changed + TextColumns, false);
            writeRuns(t, termRow, want, changed, lastCol, shown, out, p.apart);
            termOutMove(t, termRow, first, out);
            renditionFor(t, 0, out);
            out += t.eraseLine;
            std::fill(shown + first, shown + TextColumns, ShownCell{U' ', 0, 1});
            return;
        }
    }
    writeRuns(t, termRow, want, changed, lastCol, shown, out, p.apart);
}

// Sets apart the cells of a look that stand between cells of one other look
// (a blank takes the look before it where that shows a blank), at most most
// of them together: inline they cost two changes of rendition, apart a
// blank and a short move. Only narrow cells left of the last column are set
// apart (the cursor does not wait at the margin after them). false: none.
bool setApart(std::vector<RowPlan>& plans, int most)
{
    struct Written {
        RowPlan* plan;
        int col;
        uint8_t look;  // what the cell asks for
    };
    std::vector<Written> stream;
    for (RowPlan& p : plans) {
        for (int c = 0; c < TextColumns; ++c)
            if (p.changed[c] && p.want[c].width != 0)
                stream.push_back({&p, c, p.want[c].look});
    }
    int before = -1;
    for (Written& w : stream) {
        if (w.look == 0 && before >= 0 && showsBlank(static_cast<uint8_t>(before)))
            w.look = static_cast<uint8_t>(before);
        before = w.look;
    }
    struct Group {
        size_t from, to;
        uint8_t look;
    };
    std::vector<Group> groups;
    for (size_t i = 0; i < stream.size(); ++i) {
        if (groups.empty() || groups.back().look != stream[i].look)
            groups.push_back({i, i, stream[i].look});
        groups.back().to = i + 1;
    }
    bool any = false;
    for (size_t g = 1; g + 1 < groups.size(); ++g) {
        uint8_t around = groups[g - 1].look, look = groups[g].look;
        if (groups[g + 1].look != around)
            continue;
        // A blank among them is written in the rendition around where that
        // shows it, else with them.
        auto goes = [&](const Written& w) { return w.plan->want[w.col].look == look || !showsBlank(around); };
        int count = 0;
        bool fits = true;
        for (size_t i = groups[g].from; i < groups[g].to && fits; ++i) {
            const Written& w = stream[i];
            if (goes(w))
                fits = w.plan->want[w.col].width == 1 && w.col < TextColumns - 1 && ++count <= most;
        }
        if (!fits)
            continue;
        for (size_t i = groups[g].from; i < groups[g].to; ++i) {
            const Written& w = stream[i];
            if (goes(w)) {
                w.plan->apart[w.col] = true;
                w.plan->pass[w.col] = look;
            }
        }
        any = true;
        ++g;  // the next group keeps the rendition these were passed over in
    }
    return any;
}

// Sets apart the narrow cells left of the last column that are written
// alone, a move before them and after them (an upright line on rows of
// blanks the clear left; a run passes over up to MergeGap cells): down their column they take a short move each.
// false: none.
bool setApartAlone(std::vector<RowPlan>& plans)
{
    bool any = false;
    for (RowPlan& p : plans) {
        for (int c = 0; c < TextColumns - 1; ++c) {
            if (!p.changed[c] || p.apart[c] || p.want[c].width != 1)
                continue;
            int left = c, right = c + 1;  // the unchanged cells on either side, up to what a run passes over
            while (left > 0 && !p.changed[left - 1] && c - left <= MergeGap)
                --left;
            while (right < TextColumns && !p.changed[right] && right - c - 1 <= MergeGap)
                ++right;
            if ((left == 0 || c - left > MergeGap) && (right == TextColumns || right - c - 1 > MergeGap)) {
                p.apart[c] = true;
                p.pass[c] = p.want[c].look;
                any = true;
            }
        }
    }
    return any;
}

// The cells set apart, a look at a time (in the order the looks first
// come), down each column or along each row.
void writeApart(TermOut& t, const std::vector<RowPlan>& plans, bool byColumn, std::string& out)
{
    struct Cell {
        int rank, row, col;
        int from;  // where the cells set apart next to it in its row begin: written together
        ShownCell cell;
    };
    std::vector<uint8_t> looks;
    std::vector<Cell> cells;
    for (const RowPlan& p : plans) {
        int from = 0;
        for (int c = 0; c < TextColumns; ++c) {
            if (!p.apart[c])
                continue;
            if (c == 0 || !p.apart[c - 1] || p.pass[c - 1] != p.pass[c])
                from = c;
            auto at = std::find(looks.begin(), looks.end(), p.pass[c]);
            if (at == looks.end())
                at = looks.insert(looks.end(), p.pass[c]);
            cells.push_back({static_cast<int>(at - looks.begin()), p.termRow, c, from, p.want[c]});
        }
    }
    std::stable_sort(cells.begin(), cells.end(), [byColumn](const Cell& a, const Cell& b) {
        if (a.rank != b.rank)
            return a.rank < b.rank;
        return byColumn ? std::make_tuple(a.from, a.row, a.col) < std::make_tuple(b.from, b.row, b.col)
                        : std::make_pair(a.row, a.col) < std::make_pair(b.row, b.col);
    });
    for (const Cell& c : cells) {
        termOutMove(t, c.row, c.col, out, true);
        renditionFor(t, c.cell.look, out);
        appendUtf8(out, c.cell.ch);
        t.shown[static_cast<size_t>(c.row) * TextColumns + static_cast<size_t>(c.col)] = c.cell;
        ++t.curCol;
    }
}

}  // namespace

void termOutRow(TermOut& t, int termRow, const TermCell cells[TextColumns], std::string& out)
{
    RowPlan p;
    if (planRow(t, termRow, cells, p))
        writeRow(t, p, out);
}

void termOutRows(TermOut& t, std::vector<TermRowCells> rows, std::string& out)
{
    std::stable_sort(rows.begin(), rows.end(),
                     [](const TermRowCells& a, const TermRowCells& b) { return a.termRow < b.termRow; });
    std::vector<RowPlan> plans;
    for (const TermRowCells& r : rows) {
        RowPlan p;
        if ((plans.empty() || plans.back().termRow != r.termRow) && planRow(t, r.termRow, r.cells, p))
            plans.push_back(p);
    }
    TermOut bestState = t;
    std::string best;
    for (const RowPlan& p : plans)
        writeRow(bestState, p, best);
    std::vector<std::vector<bool>> tried;  // the cells set apart by each way tried
    for (int most : {0, 1, 2, 4}) {
        for (bool alone : {false, true}) {
            std::vector<RowPlan> trial = plans;
            bool some = most > 0 && setApart(trial, most);
            some = (alone && setApartAlone(trial)) || some;
            std::vector<bool> apart;
            for (const RowPlan& p : trial)
                apart.insert(apart.end(), p.apart, p.apart + TextColumns);
            if (!some || std::find(tried.begin(), tried.end(), apart) != tried.end())
                continue;
            tried.push_back(std::move(apart));
            for (bool byColumn : {true, false}) {
                TermOut state = t;
                std::string bytes;
                for (const RowPlan& p : trial)
                    writeRow(state, p, bytes);
                writeApart(state, trial, byColumn, bytes);
                if (bytes.size() < best.size()) {
                    best = std::move(bytes);
                    bestState = std::move(state);
                }
            }
        }
    }
    t = std::move(bestState);
    out += best;
}
