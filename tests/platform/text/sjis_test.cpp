#include <gtest/gtest.h>
#include <iconv.h>

#include <cstring>

#include "platform/helpers.h"
#include "platform/text/sjis.h"

namespace {

// What glibc's CP932 gives for one byte sequence (0 when it rejects it).
char32_t iconvChar(const unsigned char* bytes, size_t len)
{
    static iconv_t cd = iconv_open("UTF-32LE", "CP932");
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    char in[2];
    std::memcpy(in, bytes, len);
    char32_t out[2] = {0, 0};
    char* ip = in;
    char* op = reinterpret_cast<char*>(out);
    size_t il = len, ol = sizeof out;
    if (iconv(cd, &ip, &il, &op, &ol) == static_cast<size_t>(-1) || sizeof out - ol != 4)
        return 0;
    return out[0];
}

int iconvEncode(char32_t ch, unsigned char out[2])
{
    static iconv_t cd = iconv_open("CP932", "UTF-32LE");
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    char* ip = reinterpret_cast<char*>(&ch);
    char buf[8];
    char* op = buf;
    size_t il = 4, ol = sizeof buf;
    if (iconv(cd, &ip, &il, &op, &ol) == static_cast<size_t>(-1))
        return 0;
    size_t n = sizeof buf - ol;
    std::memcpy(out, buf, n);
    return static_cast<int>(n);
}

}  // namespace

TEST(Sjis, EveryDoubleByteCodeOutsideTheNecRowsIsWhatIconvReads)
{
    int checked = 0;
    for (unsigned lead = 0x81; lead <= 0xFC; ++lead) {
        if ((lead > 0x9F && lead < 0xE0) || lead == 0x85 || lead == 0x86)
            continue;
        for (unsigned trail = 0x40; trail <= 0xFC; ++trail) {
            unsigned char b[2] = {static_cast<unsigned char>(lead), static_cast<unsigned char>(trail)};
            ASSERT_EQ(sjisCodeToUnicode(static_cast<uint16_t>(lead << 8 | trail)), iconvChar(b, 2))
                << std::hex << lead << trail;
            ++checked;
        }
    }
    EXPECT_GT(checked, 10000);
}

// As iconv encodes, except where iconv's code reads back as another
// character (U+00A5 to 5Ch, a backslash): those CP932 cannot hold.
TEST(Sjis, EveryBmpCharacterEncodesAsIconvDoesWhereItReadsBack)
{
    int oneWay = 0;
    for (char32_t ch = 0x80; ch <= 0xFFFF; ++ch) {
        if (ch >= 0xD800 && ch <= 0xDFFF)
            continue;
        unsigned char mine[2] = {0, 0}, theirs[2] = {0, 0};
        int n = unicodeToSjis(ch, mine);
        int want = iconvEncode(ch, theirs);
        if (want > 0 && iconvChar(theirs, static_cast<size_t>(want)) != ch) {
            want = 0;
            ++oneWay;
        }
        ASSERT_EQ(n, want) << std::hex << static_cast<unsigned>(ch);
        for (int i = 0; i < n; ++i)
            ASSERT_EQ(mine[i], theirs[i]) << std::hex << static_cast<unsigned>(ch);
    }
    unsigned char yen[2];
    EXPECT_EQ(unicodeToSjis(U'\u00A5', yen), 0);
    EXPECT_GT(oneWay, 0);
}

TEST(Sjis, NecRowsComeFromTheOwnTable)
{
    struct Case {
        uint16_t code;
        char32_t ch;
    };
    const Case cases[] = {
        {0x8540, U'!'}, {0x857B, U'¥'}, {0x857E, U'_'}, {0x8580, U'`'}, {0x859E, U'‾'},
        {0x859F, U'｡'}, {0x85DD, U'ﾟ'}, {0x85DE, U'ｲ'}, {0x85E4, U'ｶ'}, {0x85FC, U'ﾎ'},
        {0x8640, U' '}, {0x8643, U'─'}, {0x868F, U'╋'}, {0x8690, U'\''}, {0x869E, U'-'},
        {0x869F, U' '}, {0x86A2, U'─'}, {0x86A3, U'━'}, {0x86B1, U'┏'}, {0x86ED, U'╋'},
        {0x86EE, U' '}, {0x86FC, U' '}, {0x857F, 0}, {0x853F, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(sjisCodeToUnicode(c.code), c.ch) << std::hex << c.code;
    // Every one-cell code of 8540h-869Eh has a character, except 8641h/8642h.
    for (unsigned code = 0x8540; code <= 0x869E; ++code) {
        unsigned trail = code & 0xFF;
        if (trail < 0x40 || trail > 0xFC || trail == 0x7F || code == 0x8641 || code == 0x8642)
            continue;
        EXPECT_NE(sjisCodeToUnicode(static_cast<uint16_t>(code)), 0u) << std::hex << code;
    }
}

TEST(Sjis, SingleByteCells)
{
    struct Case {
        uint8_t code;
        char32_t ch;
    };
    const Case cases[] = {
        {0x41, U'A'}, {0x5C, U'\\'}, {0x7E, U'~'}, {0x00, 0}, {0x1C, 0}, {0x1B, 0}, {0x7F, 0},
        {0x80, U'▁'}, {0x87, U'█'}, {0x88, U'▏'}, {0x8E, U'▉'}, {0x95, U'─'}, {0x96, U'│'},
        {0x98, U'┌'}, {0x9B, U'┘'}, {0x9C, U'╭'}, {0x9F, U'╯'}, {0xA0, 0}, {0xA1, U'｡'},
        {0xDF, U'ﾟ'}, {0xE0, U'═'}, {0xE4, U'◢'}, {0xE7, U'◤'}, {0xF0, U'╳'}, {0xF1, 0},
        {0xF7, 0}, {0xFC, U'\\'}, {0xFF, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(sjisByteToUnicode(c.code), c.ch) << std::hex << int(c.code);
}

TEST(Sjis, JisToShiftJis)
{
    EXPECT_EQ(jisToSjisCode(0x3021), 0x889F);  // 亜
    EXPECT_EQ(jisToSjisCode(0x2921), 0x8540);
    EXPECT_EQ(jisToSjisCode(0x2B7E), 0x869E);
    EXPECT_EQ(jisToSjisCode(0x2C24), 0x86A2);
    EXPECT_EQ(jisToSjisCode(0x2144), 0x8163);  // …
    EXPECT_EQ(jisToSjisCode(0x7E7E), 0xEFFC);
    EXPECT_EQ(jisToSjisCode(0x2020), 0);
    EXPECT_EQ(jisToSjisCode(0x217F), 0);
}

// The cells of every JIS code come back from its Shift-JIS form: the left
// cell carries j2 and j1 - 20h, the right one the same with bit 7; only the
// NEC rows 29h-2Bh take one cell.
TEST(Sjis, ShiftJisToCellsInvertsJis)
{
    for (unsigned j1 = 0x21; j1 <= 0x7E; ++j1) {
        for (unsigned j2 = 0x21; j2 <= 0x7E; ++j2) {
            uint16_t cells[2];
            int width = sjisToCells(jisToSjisCode(static_cast<uint16_t>(j1 << 8 | j2)), cells);
            ASSERT_EQ(cells[0], j2 << 8 | (j1 - 0x20)) << std::hex << j1 << j2;
            ASSERT_EQ(width, j1 >= 0x29 && j1 <= 0x2B ? 1 : 2) << std::hex << j1 << j2;
            if (width == 2) {
                ASSERT_EQ(cells[1], cells[0] | 0x80);
            }
        }
    }
}

TEST(Sjis, StringsToUtf8ReplaceWhatIsNotShiftJis)
{
    std::string kanji = "漢字ｱ";  // CP932 bytes
    EXPECT_EQ(sjisToUtf8(kanji.data(), kanji.size()), utf8(u8"漢字ｱ"));
    EXPECT_EQ(sjisToUtf8("\x81", 1), utf8(u8"\uFFFD"));          // lone lead byte at the end
    EXPECT_EQ(sjisToUtf8("\x81\x20x", 3), utf8(u8"\uFFFD x"));   // lead byte without a trail byte
    EXPECT_EQ(sjisToUtf8("\x80\xA0\xFD", 3), utf8(u8"\uFFFD\uFFFD\uFFFD"));
    EXPECT_EQ(sjisToUtf8("\x85\xE4\x86\xA3", 4), utf8(u8"ｶﾞ━"));  // NEC rows
    EXPECT_EQ(sjisToUtf8("\x86\x41", 2), utf8(u8"\uFFFD"));
}

TEST(Sjis, Utf8ToShiftJisRefusesWhatItCannotHold)
{
    std::string out;
    ASSERT_TRUE(utf8ToSjis(utf8(u8"REPORT 漢字ｱ"), out));
    EXPECT_EQ(out, "REPORT 漢字ｱ");
    const char* refused[] = {"\xC0\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xE6\xBC", "\xFF"};
    for (const char* bad : refused)
        EXPECT_FALSE(utf8ToSjis(bad, out)) << bad;
    EXPECT_FALSE(utf8ToSjis(std::string("a\xF0\x9F\x98\x80"), out));
    EXPECT_FALSE(utf8ToSjis(std::string("\xED\x95\x9C"), out));
}

// The archiver's names take exactly what CP932 holds: every one- and
// two-byte sequence decodes as glibc's CP932 does, the NEC rows not at all.
TEST(Sjis, Cp932DecodeIsIconvsCp932)
{
    for (unsigned b = 0; b <= 0xFF; ++b) {
        unsigned char one[1] = {static_cast<unsigned char>(b)};
        char32_t ch = 0;
        int n = cp932Decode(one, 1, ch);
        char32_t want = isSjisLead(static_cast<uint8_t>(b)) ? 0 : iconvChar(one, 1);
        EXPECT_EQ(n, want != 0 || b == 0 ? 1 : 0) << std::hex << b;
        if (n == 1) {
            EXPECT_EQ(ch, b == 0 ? 0 : want) << std::hex << b;
        }
        for (unsigned t = 0x40; t <= 0xFC && isSjisLead(static_cast<uint8_t>(b)); ++t) {
            unsigned char two[2] = {static_cast<unsigned char>(b), static_cast<unsigned char>(t)};
            want = iconvChar(two, 2);
            n = cp932Decode(two, 2, ch);
            ASSERT_EQ(n, want != 0 ? 2 : 0) << std::hex << b << ' ' << t;
            if (n == 2) {
                EXPECT_EQ(ch, want);
            }
        }
    }
    const unsigned char nec[2] = {0x86, 0xA2};
    char32_t ch = 0;
    EXPECT_EQ(cp932Decode(nec, 2, ch), 0);
    const unsigned char lone[1] = {0x95};
    EXPECT_EQ(cp932Decode(lone, 1, ch), 0);
}
