// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>
#include <iconv.h>

#include <cstring>

#include "lib/broken_leads.h"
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

// As iconv encodes, the JIS spellings of the seven characters included
// (iconv writes them one way: they read back as their CP932 spellings);
// only iconv's one-way answers that are ASCII (U+00A5 as 5Ch, a backslash,
// U+203E as 7Eh) CP932 cannot hold.
TEST(Sjis, EveryBmpCharacterEncodesAsIconvDoes)
{
    int oneWay = 0;
    for (char32_t ch = 0x80; ch <= 0xFFFF; ++ch) {
        if (ch >= 0xD800 && ch <= 0xDFFF)
            continue;
        unsigned char mine[2] = {0, 0}, theirs[2] = {0, 0};
        int n = unicodeToSjis(ch, mine);
        int want = iconvEncode(ch, theirs);
        if (want > 0 && iconvChar(theirs, static_cast<size_t>(want)) != ch) {
            ++oneWay;
            if (want == 1)
                want = 0;
        }
        ASSERT_EQ(n, want) << std::hex << static_cast<unsigned>(ch);
        for (int i = 0; i < n; ++i)
            ASSERT_EQ(mine[i], theirs[i]) << std::hex << static_cast<unsigned>(ch);
    }
    unsigned char yen[2];
    EXPECT_EQ(unicodeToSjis(U'\u00A5', yen), 0);
    EXPECT_EQ(unicodeToSjis(U'\u203E', yen), 0);
    EXPECT_EQ(oneWay, 9);
}

// Both spellings of the seven give one code, which reads back as the CP932
// spelling; a whole text with either spelling gives the same bytes.
TEST(Sjis, SevenCharactersHaveTwoSpellingsAndOneCode)
{
    struct Case {
        char32_t jis, cp932;
        uint16_t code;
    };
    const Case cases[] = {
        {U'\u301C', U'\uFF5E', 0x8160}, {U'\u2212', U'\uFF0D', 0x817C}, {U'\u2016', U'\u2225', 0x8161},
        {U'\u00AC', U'\uFFE2', 0x81CA}, {U'\u00A2', U'\uFFE0', 0x8191}, {U'\u00A3', U'\uFFE1', 0x8192},
        {U'\u2014', U'\u2015', 0x815C},
    };
    for (const Case& c : cases) {
        for (char32_t ch : {c.jis, c.cp932}) {
            unsigned char out[2] = {0, 0};
            ASSERT_EQ(unicodeToSjis(ch, out), 2) << std::hex << unsigned(ch);
            EXPECT_EQ(out[0] << 8 | out[1], c.code) << std::hex << unsigned(ch);
            EXPECT_EQ(cp932Spelling(ch), c.cp932) << std::hex << unsigned(ch);
        }
        EXPECT_EQ(sjisCodeToUnicode(c.code), c.cp932);
        std::string jisText, cpText, a, b;
        appendUtf8(jisText, c.jis);
        appendUtf8(cpText, c.cp932);
        ASSERT_TRUE(utf8ToSjis("x" + jisText, a) && utf8ToSjis("x" + cpText, b));
        EXPECT_EQ(a, b);
        EXPECT_EQ(sjisToUtf8(a.data(), a.size()), "x" + cpText);
    }
    EXPECT_EQ(cp932Spelling(U'漢'), U'漢');
    EXPECT_EQ(cp932Spelled(utf8(u8"a\u301C\u2212漢") + "\xff"), utf8(u8"a\uFF5E\uFF0D漢") + "\xff");
    EXPECT_EQ(cp932Spelled("ascii"), "ascii");
}

// The first and last character of each CP932 row, and characters with more
// than one code: each is written with its one code (JIS X 0208, else NEC
// row 13, else IBM FAh-FCh) and read from every code it has.
TEST(Sjis, EveryRowAndBothCodesOfADoubledCharacter)
{
    struct Case {
        const char8_t* ch;
        uint16_t written;
        uint16_t alsoRead[2];
    };
    const Case cases[] = {
        {u8"　", 0x8140, {}},  {u8"╂", 0x84BE, {}},        {u8"①", 0x8740, {}},
        {u8"∪", 0x81BE, {0x879C}}, {u8"亜", 0x889F, {}},        {u8"熙", 0xEAA4, {}},
        {u8"纊", 0xFA5C, {0xED40}}, {u8"＂", 0xFA57, {0xEEFC}}, {u8"ⅰ", 0xFA40, {0xEEEF}},
        {u8"黑", 0xFC4B, {}},         {u8"髙", 0xFBFC, {0xEEE0}}, {u8"﨑", 0xFAB1, {0xED95}},
        {u8"∵", 0x81E6, {0x879A, 0xFA5B}}, {u8"Ⅰ", 0x8754, {0xFA4A}}, {u8"￢", 0x81CA, {0xEEF9, 0xFA54}},
    };
    for (const Case& c : cases) {
        std::string text = utf8(c.ch), out;
        ASSERT_TRUE(utf8ToSjis(text, out)) << text;
        ASSERT_EQ(out.size(), 2u) << text;
        EXPECT_EQ(uint8_t(out[0]) << 8 | uint8_t(out[1]), c.written) << text;
        for (uint16_t code : {c.written, c.alsoRead[0], c.alsoRead[1]}) {
            if (code == 0)
                continue;
            const char bytes[2] = {char(code >> 8), char(code)};
            EXPECT_EQ(sjisToUtf8(bytes, 2), text) << std::hex << code;
        }
    }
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

// Past row 94 the rows go on: the user-defined and IBM lead bytes F0h-FCh
// are rows 5Fh-78h, and every code of every lead byte comes back from its
// left cell. Codes that are no lead and trail byte are two blanks.
TEST(Sjis, CellsOfEveryLeadByteComeBack)
{
    struct Case {
        uint16_t sjis, left;
    };
    const Case cases[] = {{0x8140, 0x2101}, {0xEFFC, 0x7E5E}, {0xF040, 0x215F},
                          {0xFA40, 0x2173}, {0xFBFC, 0x7E76}, {0xFC4B, 0x2C77}};
    for (const Case& c : cases) {
        uint16_t cells[2];
        EXPECT_EQ(sjisToCells(c.sjis, cells), 2);
        EXPECT_EQ(cells[0], c.left) << std::hex << c.sjis;
        EXPECT_EQ(cells[1], c.left | 0x80) << std::hex << c.sjis;
    }
    for (unsigned lead = 0x81; lead <= 0xFC; ++lead) {
        for (unsigned trail = 0x40; trail <= 0xFC && isSjisLead(uint8_t(lead)); ++trail) {
            if (!isSjisTrail(uint8_t(trail)))
                continue;
            uint16_t cells[2];
            sjisToCells(static_cast<uint16_t>(lead << 8 | trail), cells);
            ASSERT_EQ(cells[0] & 0x80, 0) << std::hex << lead << trail;
            ASSERT_EQ(cellToSjis(cells[0]), lead << 8 | trail);
        }
    }
    for (uint16_t bad : {0x8120, 0x817F, 0x81FD, 0xA040, 0x4141}) {
        uint16_t cells[2];
        EXPECT_EQ(sjisToCells(bad, cells), 2);
        EXPECT_EQ(cells[0], 0x20);
        EXPECT_EQ(cells[1], 0x20);
    }
    EXPECT_EQ(cellToSjis(0x2179), 0);
    EXPECT_EQ(cellToSjis(0x2100), 0);
    EXPECT_EQ(cellToSjis(0x7F01), 0);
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

// The stepping rule: a lead byte steps over a trail byte after it (a
// backslash among them), and over nothing else; the strict form refuses
// the broken lead byte. The decoders take the broken lead byte alone.
TEST(SjisStepping, ALeadByteTakesOnlyATrailByte)
{
    for (const BrokenLeadCase& c : brokenLeadCases()) {
        SCOPED_TRACE(c.what);
        std::string text = withBrokenLead(c, "", "A");
        auto bytes = reinterpret_cast<const unsigned char*>(text.data());
        EXPECT_EQ(sjisCharLength(bytes, text.size()), 1);
        EXPECT_EQ(sjisCharLength(text.c_str()), 1);
        EXPECT_EQ(sjisCharLengthAt("x" + text, 1), 1);
        EXPECT_EQ(sjisCharLengthStrict(bytes, text.size()), 0);
        EXPECT_EQ(sjisCharLengthStrictAt(text, 0), 0);
        // Decoded, the broken lead byte is one replaced (or escaped) byte and
        // the byte after it reads as it would alone.
        std::string after = c.after.empty() ? "" : c.after + "A";
        EXPECT_EQ(sjisToUtf8(text.data(), text.size()), utf8(u8"\uFFFD") + sjisToUtf8(after.data(), after.size()));
        EXPECT_EQ(sjisToEscapedUtf8(text.data(), text.size()), "\\x88" + sjisToEscapedUtf8(after.data(), after.size()));
    }
    struct Case {
        std::string text;
        int length, strict;
    };
    const Case whole[] = {{"\x88\x9f", 2, 2}, {"\x95\\", 2, 2}, {"\x81\x40", 2, 2}, {"\xfc\xfc", 2, 2},
                          {"\x88\x7f", 1, 0}, {"A\x9f", 1, 1}, {"\xb1\x9f", 1, 1}, {"\xfd\x40", 1, 1},
                          {"", 0, 0}};
    for (const Case& c : whole) {
        auto bytes = reinterpret_cast<const unsigned char*>(c.text.data());
        EXPECT_EQ(sjisCharLength(bytes, c.text.size()), c.length) << c.text;
        EXPECT_EQ(sjisCharLengthStrict(bytes, c.text.size()), c.strict) << c.text;
        EXPECT_EQ(sjisCharLengthAt(c.text, 0), c.length) << c.text;
    }
    EXPECT_EQ(sjisCharLengthAt("ab", 2), 0);
    EXPECT_EQ(sjisCharLength(""), 0);
}
