// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <string>

#include "platform/helpers.h"
#include "platform/terminal/termout.h"

namespace {

constexpr uint8_t White = 0xE1;
constexpr uint8_t Cyan = 0xA1;
constexpr uint8_t Reverse = 0xE5;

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
