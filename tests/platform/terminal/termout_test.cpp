// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "platform/helpers.h"
#include "platform/terminal/termout.h"

namespace {

constexpr uint8_t White = 0xE1;
constexpr uint8_t Cyan = 0xA1;
constexpr uint8_t Reverse = 0xE5;
constexpr uint8_t YellowReverse = 0xC5;

struct Row {
    TermCell cells[TextColumns];
    Row()
    {
        for (TermCell& c : cells)
            c = TermCell{U' ', White, TermKind::Narrow};
    }
    Row& text(int col, const std::u32string& s, uint8_t attr = White)
    {
        for (char32_t ch : s)
            cells[col++] = TermCell{ch, attr, TermKind::Narrow};
        return *this;
    }
    Row& wide(int col, char32_t ch, uint8_t attr = White)
    {
        cells[col] = TermCell{ch, attr, TermKind::Wide};
        cells[col + 1] = TermCell{0, attr, TermKind::Covered};
        return *this;
    }
};

TermOut cleared(bool bce = true, int rows = 25)
{
    TermOut t;
    t.rows = rows;
    t.cols = 80;
    termOutCleared(t, bce);
    return t;
}

std::string draw(TermOut& t, int row, const Row& r)
{
    std::string out;
    termOutRow(t, row, r.cells, out);
    return out;
}

}  // namespace

// Only what changed is sent, from the cursor's place by the shortest move.
TEST(TermOut, OnlyChangedCellsAreSent)
{
    TermOut t = cleared();
    EXPECT_EQ(draw(t, 0, Row()), "") << "blanks already shown after a clear";
    EXPECT_EQ(draw(t, 0, Row().text(2, U"PATH")), "\x1b[2C\x1b[0;97;40mPATH");
    EXPECT_EQ(draw(t, 0, Row().text(2, U"PATH")), "");
    EXPECT_EQ(draw(t, 0, Row().text(2, U"PATH").text(10, U"x")), "\x1b[4Cx");
    EXPECT_EQ(draw(t, 1, Row().text(0, U"y")), "\r\ny");
    EXPECT_EQ(draw(t, 5, Row().text(3, U"z")), "\x1b[6;4Hz");
    // Two changes a short gap apart go as one run (the gap written again).
    EXPECT_EQ(draw(t, 5, Row().text(3, U"zab").text(8, U"c")), "ab  c");
}

// Colour and renditions change by what differs; a blank needs none of them.
TEST(TermOut, RenditionChangesOnlyWhatDiffers)
{
    TermOut t = cleared();
    EXPECT_EQ(draw(t, 0, Row().text(0, U"┃", Cyan).text(2, U"ab").text(79, U"┃", Cyan)),
              "\x1b[0;96;40m" + utf8(u8"┃") + " \x1b[97mab\x1b[75C\x1b[96m" + utf8(u8"┃"));
    EXPECT_EQ(draw(t, 1, Row().text(1, U"  ", Reverse).text(5, U"x")), "\r\n\x1b[C\x1b[97;7m  \x1b[27m  x");
    TermOut eight = cleared();
    eight.brightColours = false;
    EXPECT_EQ(draw(eight, 0, Row().text(0, U"a", Cyan).text(1, U"b", 0x01)), "\x1b[0;36;40;1ma\x1b[30;22mb");
}

// A wide character is always written from its left column: a narrow one
// put into either half of it rewrites the whole pair.
TEST(TermOut, WideCharactersAreWrittenWhole)
{
    TermOut t = cleared();
    draw(t, 0, Row().wide(10, U'漢'));
    EXPECT_EQ(draw(t, 0, Row().text(10, U"a").text(11, U"b")), "\r\x1b[10Cab");
    draw(t, 0, Row().wide(10, U'漢'));
    EXPECT_EQ(draw(t, 0, Row().wide(10, U'漢').text(11, U"b").text(10, U" ")), "\r\x1b[10C b");
    draw(t, 0, Row().wide(10, U'漢'));
    EXPECT_EQ(draw(t, 0, Row().wide(11, U'字')), "\r\x1b[10C " + utf8(u8"字"));
}

// Without back-colour erase every cell is drawn; on a terminal that scrolls
// when its bottom-right cell is written, that cell is left alone.
TEST(TermOut, TerminalLimits)
{
    TermOut t = cleared(false);
    std::string out = draw(t, 0, Row());
    EXPECT_EQ(out, "\x1b[0;40m" + std::string(80, ' '));
    TermOut small = cleared(true, 24);
    small.lastCellSafe = false;
    EXPECT_EQ(draw(small, 23, Row().text(78, U"ab")), "\x1b[24;79H\x1b[0;97;40ma");
}

// On a terminal exactly 80 columns wide whose cursor waits at the margin
// (am with xenl), the next row's first cell follows the last column
// without CR LF; anywhere else a move goes first.
TEST(TermOut, ARowFollowsAFullOneThroughTheMargin)
{
    struct Case {
        bool wraps;
        int cols;
        int nextCol;
        std::string start;  // what the next row's bytes begin with
    };
    const Case cases[] = {
        {true, 80, 0, "b"},
        {false, 80, 0, "\r\nb"},
        {true, 100, 0, "\r\nb"},       // the margin is further right
        {true, 80, 3, "\x1b[2;4Hb"},    // not the row's first column
    };
    for (const Case& c : cases) {
        TermOut t = cleared();
        t.cols = c.cols;
        t.wrapsAtMargin = c.wraps;
        draw(t, 0, Row().text(0, std::u32string(80, U'a')));
        std::string out = draw(t, 1, Row().text(c.nextCol, U"b"));
        EXPECT_EQ(out.substr(0, c.start.size()), c.start) << c.wraps << " " << c.cols << " " << c.nextCol;
    }
    // The cursor is not moved through the margin, only a character is.
    TermOut t = cleared();
    t.wrapsAtMargin = true;
    draw(t, 0, Row().text(0, std::u32string(80, U'a')));
    std::string out;
    termOutMove(t, 1, 0, out);
    EXPECT_EQ(out, "\r\n");
}

// Blanks to the end of a row are erased where erasing leaves the black
// background (a terminal with back-colour erase), from a rendition that is
// neither reversed nor underlined, and only where that is shorter.
TEST(TermOut, TrailingBlanksAreErasedWhereTheEraseKeepsTheBlack)
{
    TermOut t = cleared();
    t.eraseLine = "\x1b[K";
    draw(t, 0, Row().text(0, U"abcdefghijklmnopqrstuvwxyz", Reverse));
    EXPECT_EQ(draw(t, 0, Row().text(0, U"abc", Reverse)), "\r\x1b[3C\x1b[27m\x1b[K");
    EXPECT_EQ(draw(t, 0, Row().text(0, U"abc", Reverse)), "") << "the erased cells are known blanks";
    EXPECT_EQ(draw(t, 0, Row().text(0, U"abcde", Reverse)), "\x1b[7mde");
    EXPECT_EQ(draw(t, 0, Row().text(0, U"abc", Reverse)), "\r\x1b[3C\x1b[27m  ") << "two blanks: shorter written";
    TermOut plain = cleared();
    draw(plain, 0, Row().text(0, U"abcdefghijklmnopqrstuvwxyz"));
    EXPECT_EQ(draw(plain, 0, Row().text(0, U"abc")), "\r\x1b[3C" + std::string(23, ' '));
}

// The clear leaves SGR 0 with the black background: the first cell sets
// only what differs from it.
TEST(TermOut, AfterTheClearOnlyTheColourIsSet)
{
    TermOut t = cleared();
    termOutBlankRendition(t);
    EXPECT_EQ(draw(t, 0, Row().text(0, U"a")), "\x1b[97ma");
}

namespace {

// A terminal of 25 x 80 with auto margins and the newline glitch that obeys
// what termout sends, for checking what the bytes leave on the screen.
struct Screen {
    struct Cell {
        char32_t ch = U'?';  // never written
        int fg = -1;
        bool bg = false, reverse = false, underline = false;
    };
    std::vector<Cell> cells = std::vector<Cell>(25 * 80);
    int row = 0, col = 0;
    bool pending = false;
    Cell pen;
    char32_t last = 0;  // the last character written, for REP

    // After a clear with the black background (bce) or none.
    explicit Screen(bool bce)
    {
        if (bce)
            for (Cell& c : cells)
                c = Cell{U' ', -1, true, false, false};
    }
    void sgr(const std::vector<int>& ps)
    {
        for (int p : ps) {
            if (p == 0)
                pen = Cell{};
            else if ((p >= 30 && p <= 37) || (p >= 90 && p <= 97))
                pen.fg = p;
            else if (p == 40)
                pen.bg = true;
            else if (p == 7 || p == 27)
                pen.reverse = p == 7;
            else if (p == 4 || p == 24)
                pen.underline = p == 4;
        }
    }
    void put(char32_t ch)
    {
        if (pending) {
            ++row;
            col = 0;
            pending = false;
        }
        ASSERT_LT(row, 25) << "written below the screen";
        last = ch;
        int w = glyphColumns(ch);
        cells[static_cast<size_t>(row * 80 + col)] = Cell{ch, pen.fg, pen.bg, pen.reverse, pen.underline};
        if (w == 2)
            cells[static_cast<size_t>(row * 80 + col + 1)] = Cell{0, pen.fg, pen.bg, pen.reverse, pen.underline};
        col += w;
        if (col >= 80) {
            col = 79;
            pending = true;
        }
    }
    void feed(const std::string& bytes)
    {
        std::u32string text;
        for (size_t i = 0; i < bytes.size();) {
            unsigned char b = static_cast<unsigned char>(bytes[i]);
            int n = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
            char32_t ch = n == 1 ? b : b & (0x3F >> (n - 1));
            for (int k = 1; k < n; ++k)
                ch = (ch << 6) | (static_cast<unsigned char>(bytes[i + static_cast<size_t>(k)]) & 0x3F);
            text += ch;
            i += static_cast<size_t>(n);
        }
        for (size_t i = 0; i < text.size(); ++i) {
            char32_t ch = text[i];
            if (ch == U'\x1b') {
                ASSERT_EQ(text[++i], U'[');
                std::vector<int> ps{0};
                while (text[++i] >= U'0' && text[i] <= U';') {
                    if (text[i] == U';')
                        ps.push_back(0);
                    else
                        ps.back() = ps.back() * 10 + static_cast<int>(text[i] - U'0');
                }
                char32_t final = text[i];
                if (final == U'm') {
                    sgr(ps);
                } else if (final == U'H') {
                    row = std::max(1, ps[0]) - 1;
                    col = ps.size() > 1 ? std::max(1, ps[1]) - 1 : 0;
                    pending = false;
                } else if (final == U'C') {
                    col = std::min(79, col + std::max(1, ps[0]));
                    pending = false;
                } else if (final == U'b') {
                    for (int n = std::max(1, ps[0]); n > 0; --n)
                        put(last);
                } else if (final == U'K') {
                    for (int c = col; c < 80; ++c)
                        cells[static_cast<size_t>(row * 80 + c)] = Cell{U' ', -1, pen.bg, false, false};
                } else {
                    FAIL() << "unexpected sequence ending " << static_cast<char>(final);
                }
            } else if (ch == U'\r') {
                col = 0;
                pending = false;
            } else if (ch == U'\n') {
                ASSERT_LT(++row, 25) << "LF scrolled the screen";
                pending = false;
            } else if (ch == U'\b') {
                ASSERT_FALSE(pending) << "BS at the margin";
                col = std::max(0, col - 1);
            } else {
                put(ch);
            }
        }
    }
    // Cell for cell what the row should show: the character, and its colour
    // and renditions (a blank: only the black background).
    void expectShows(int r, const Row& want) const
    {
        static const int Ansi[8] = {30, 94, 91, 95, 92, 96, 93, 97};
        for (int c = 0; c < 80; ++c) {
            const TermCell& w = want.cells[c];
            const Cell& got = cells[static_cast<size_t>(r * 80 + c)];
            if (w.kind == TermKind::Covered)
                continue;
            ASSERT_EQ(got.ch, w.ch) << "row " << r << " column " << c;
            bool reversed = (w.attr & 0x04) != 0, underlined = (w.attr & 0x08) != 0;
            ASSERT_TRUE(got.bg && got.reverse == reversed && got.underline == underlined) << r << " " << c;
            if (w.ch != U' ' || reversed || underlined) {
                ASSERT_EQ(got.fg, Ansi[w.attr >> 5]) << "row " << r << " column " << c;
            }
        }
    }
};

// Screens of frames, texts in other colours, reversed labels and wide
// characters, made from a seed.
Row randomRow(std::mt19937& rng)
{
    static const uint8_t Looks[] = {White, Cyan, Reverse, YellowReverse, 0xC1};
    static const char32_t Chars[] = {U' ', U'a', U'┃', U'━', U'漢'};
    Row r;
    for (int c = 0; c < 80;) {
        uint8_t look = Looks[rng() % 5];
        char32_t ch = Chars[rng() % 5];
        int len = 1 + static_cast<int>(rng() % 6);
        for (int k = 0; k < len && c < 80; ++k) {
            if (ch == U'漢' && c < 79) {
                r.wide(c, ch, look);
                c += 2;
            } else {
                r.text(c++, std::u32string(1, ch == U'漢' ? U'b' : ch), look);
            }
        }
    }
    return r;
}

std::vector<TermRowCells> rowsOf(const std::vector<Row>& screen, const std::vector<int>& which)
{
    std::vector<TermRowCells> rows;
    for (int r : which) {
        rows.emplace_back();
        rows.back().termRow = r;
        std::copy(screen[static_cast<size_t>(r)].cells, screen[static_cast<size_t>(r)].cells + TextColumns,
                  rows.back().cells);
    }
    return rows;
}

TermOut terminalOf(bool bce, bool shortMoves, bool repeat = false)
{
    TermOut t = cleared(bce);
    t.wrapsAtMargin = true;
    t.shortMoves = shortMoves;
    t.repeat = repeat;
    if (bce)
        t.eraseLine = "\x1b[K";
    return t;
}

}  // namespace

// Upright lines between texts of another colour are written after the
// rows, down their column; the rows pass over them with a blank.
TEST(TermOut, CellsBetweenAnotherColourAreWrittenApart)
{
    std::vector<Row> screen(3);
    for (Row& r : screen)
        r.text(0, U"abc").text(3, U"┃", Cyan).text(4, U"def");
    TermOut t = terminalOf(false, true);
    std::string out;
    termOutRows(t, rowsOf(screen, {0, 1, 2}), out);
    std::string row = "abc def" + std::string(73, ' ');
    std::string bar = utf8(u8"┃");
    EXPECT_EQ(out, "\x1b[0;97;40m" + row + row + row + "\x1b[1;4H\x1b[96m" + bar + "\n\b" + bar + "\n\b" + bar);
    // The blank between two reversed labels, along the row; where it is
    // shown already, a move passes over it.
    Row labels;
    labels.text(0, U" ab ", YellowReverse).text(5, U" cd ", YellowReverse).text(10, U" ef ", YellowReverse);
    TermOut l = terminalOf(false, true);
    out.clear();
    termOutRows(l, rowsOf({labels}, {0}), out);
    EXPECT_EQ(out, "\x1b[0;93;40;7m ab   cd   ef \x1b[27m" + std::string(66, ' ') + "\r\x1b[4C \x1b[4C ");
    TermOut erased = terminalOf(true, true);
    out.clear();
    termOutRows(erased, rowsOf({labels}, {0}), out);
    EXPECT_EQ(out, "\x1b[0;93;40;7m ab \x1b[C cd \x1b[C ef ");
}

// Cells each reached by a move of its own (upright lines on rows the clear
// left blank) go down their columns.
TEST(TermOut, CellsAloneGoDownTheirColumn)
{
    std::vector<Row> screen(3);
    for (Row& r : screen)
        r.text(0, U"┃", Cyan).text(14, U"┃", Cyan).text(78, U"┃", Cyan);
    TermOut t = terminalOf(true, true);
    std::string out;
    termOutRows(t, rowsOf(screen, {0, 1, 2}), out);
    std::string bar = utf8(u8"┃"), down = "\n\b" + bar;
    EXPECT_EQ(out, "\x1b[0;96;40m" + bar + "\r\n" + bar + "\r\n" + bar + "\x1b[1;15H" + bar + down + down + "\x1b[1;79H" +
                       bar + down + down);
}

// A run of one cell goes as the character and REP where the terminal type
// has it and that is shorter.
TEST(TermOut, RunsOfOneCellAreRepeated)
{
    std::string line = utf8(u8"━");
    for (bool repeat : {false, true}) {
        TermOut t = terminalOf(true, true, repeat);
        std::string out;
        termOutRows(t, rowsOf({Row().text(0, U"━━━━━━━━━━━━", Cyan).text(12, U"aab")}, {0}), out);
        std::string lines;
        for (int k = 0; k < 12; ++k)
            lines += line;
        EXPECT_EQ(out, "\x1b[0;96;40m" + (repeat ? line + "\x1b[11b" : lines) + "\x1b[97maab") << repeat;
    }
}

// Whatever is set apart, the screen ends as the cells say, cell for cell
// and colour for colour, never in more bytes than row by row: a first
// screen and changes to some of its rows, with and without back-colour
// erase, the one-byte moves and REP.
TEST(TermOut, RowsTogetherShowTheCellsInNoMoreBytes)
{
    for (unsigned seed = 1; seed <= 40; ++seed) {
        std::mt19937 rng(seed);
        bool bce = seed % 2 == 0, shortMoves = seed % 4 < 2, repeat = seed % 8 < 4;
        TermOut t = terminalOf(bce, shortMoves, repeat);
        Screen shown(bce);
        std::vector<Row> screen(25);
        std::vector<int> all;
        for (int r = 0; r < 25; ++r) {
            screen[static_cast<size_t>(r)] = randomRow(rng);
            all.push_back(r);
        }
        std::vector<int> which = all;
        for (int step = 0; step < 3; ++step) {
            TermOut byRow = t;
            std::string rowBytes, out;
            for (const TermRowCells& r : rowsOf(screen, which))
                termOutRow(byRow, r.termRow, r.cells, rowBytes);
            termOutRows(t, rowsOf(screen, which), out);
            EXPECT_LE(out.size(), rowBytes.size()) << "seed " << seed << " step " << step;
            shown.feed(out);
            for (int r = 0; r < 25; ++r)
                shown.expectShows(r, screen[static_cast<size_t>(r)]);
            which.clear();
            for (int k = 0; k < 4; ++k) {
                int r = static_cast<int>(rng() % 25);
                screen[static_cast<size_t>(r)] = randomRow(rng);
                which.push_back(r);
            }
            std::sort(which.begin(), which.end());
            which.erase(std::unique(which.begin(), which.end()), which.end());
        }
    }
}
