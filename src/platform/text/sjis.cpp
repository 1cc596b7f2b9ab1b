// SPDX-License-Identifier: GPL-3.0-or-later
// Shift-JIS (CP932 through glibc iconv, plus the NEC rows) and Unicode.
#include "platform/text/sjis.h"

#include <iconv.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
// Converts between Shift-JIS bytes, PC-98 cell codes, Unicode and UTF-8. Double-byte CP932 codes
// go through a forward and a reverse table, which buildTables fills from iconv at the first lookup
// and which stay for the life of the program. The NEC rows 85h/86h and the single-byte graphics
// come from arithmetic and small arrays instead. The string functions step through their input by
// sjisCharLength or utf8Decode and hand each character to the single-character functions, so a
// change to one of those changes the strings too.
constexpr const char* Utf32 = "UTF-32LE";
#else
// The byte order is named so that iconv writes units a char32_t can hold as they are; plain
// "UTF-32" would make glibc put a byte order mark first.
constexpr const char* Utf32 = "UTF-32BE";
#endif

// Double-byte table: lead 81h-9Fh, E0h-FCh (60 values), trail 40h-FCh.
constexpr int LeadCount = 60;
// 189 columns, with one for 7Fh that stays 0, so that a column is simply the trail byte less 40h.
constexpr int TrailCount = 0xFC - 0x40 + 1;

// Closes the gap between the two lead ranges: 81h-9Fh give 0-30 and E0h-FCh give 31-59. The range
// is checked before the cast, which would otherwise fold a larger value onto a valid lead byte.
int leadIndex(unsigned b)
{
    if (b > 0xFF || !isSjisLead(static_cast<uint8_t>(b)))
        return -1;
    return static_cast<int>(b <= 0x9F ? b - 0x81 : b - 0xE0 + 31);
}

int trailIndex(unsigned b)
{
    return b <= 0xFF && isSjisTrail(static_cast<uint8_t>(b)) ? static_cast<int>(b - 0x40) : -1;
}

struct Tables {
    bool built = false;
    char32_t forward[LeadCount][TrailCount];  // CP932 as iconv reads it; 0 = none
    // Indexed by the character itself, so anything above FFFFh must be turned away before the
    // lookup.
    uint16_t reverse[0x10000];                // BMP -> the CP932 code written; 0 = none
};
Tables tables;

// -1 is what iconv_open returns on failure, so one test covers both a converter not opened yet and
// one that could not be opened.
iconv_t toUnicode = reinterpret_cast<iconv_t>(-1);

// One CP932 byte sequence to one character through iconv; 0 when rejected.
char32_t iconvDecode(const unsigned char* in, size_t len)
{
    if (toUnicode == reinterpret_cast<iconv_t>(-1))
        return 0;
    // Puts the converter back in its initial state, so nothing from an earlier refused code
    // carries over.
    iconv(toUnicode, nullptr, nullptr, nullptr, nullptr);
    char inBuf[2];
    // iconv takes its input through a pointer to non-const char, hence the copy; len may be 2 at
    // most.
    std::memcpy(inBuf, in, len);
    // Room for two characters, so that a code read as more than one is caught by the length check
    // below.
    char32_t out[2] = {0, 0};
    char* ip = inBuf;
    size_t il = len;
    char* op = reinterpret_cast<char*>(out);
    size_t ol = sizeof out;
    if (iconv(toUnicode, &ip, &il, &op, &ol) == static_cast<size_t>(-1) || il != 0)
        return 0;
    if (sizeof out - ol != sizeof(char32_t))
        return 0;
    return out[0];
}

// The characters of one lead byte's row: every trail byte after it, read
// by iconv in one call that goes on after each code it refuses (0 there).
// Where the characters written do not pair with the codes read, each code
// is read on its own.
void decodeRow(unsigned lead, char32_t row[TrailCount])
{
    char in[TrailCount * 2];
    char32_t out[TrailCount];
    int codes = 0;
    for (unsigned trail = 0x40; trail <= 0xFC; ++trail) {
        row[trail - 0x40] = 0;
        if (trailIndex(trail) >= 0) {
            // The codes are packed without the 7Fh column, 188 pairs in all, so a position in this
            // buffer is not a column of the row.
            in[codes * 2] = static_cast<char>(lead);
            in[codes * 2 + 1] = static_cast<char>(trail);
            ++codes;
        }
    }
    iconv(toUnicode, nullptr, nullptr, nullptr, nullptr);
    bool paired = toUnicode != reinterpret_cast<iconv_t>(-1);
    char* ip = in;
    size_t il = size_t(codes) * 2;
    while (paired && il > 0) {
        // The output starts afresh for each call, so that out[k] belongs to the k-th pair from
        // this call's starting point.
        char* op = reinterpret_cast<char*>(out);
        size_t ol = sizeof out;
        char* from = ip;
        size_t r = iconv(toUnicode, &ip, &il, &op, &ol);
        size_t read = size_t(ip - from);
        size_t written = (sizeof out - ol) / sizeof(char32_t);
        // The fast path holds only while each two bytes read give exactly one character; otherwise
        // the results could land on the wrong codes.
        if (read % 2 != 0 || written != read / 2) {
            paired = false;
            break;
        }
        // The column is taken from the trail byte that was read, not from k, because 7Fh and
        // refused codes leave gaps.
        for (size_t k = 0; k < written; ++k)
            row[static_cast<unsigned char>(from[k * 2 + 1]) - 0x40] = out[k];
        // iconv stops with its input pointer at the code it refused. If trail 42h is refused, 40h
        // and 41h are already stored, the pair for 42h is stepped over and the next call starts at
        // 43h.
        if (r == static_cast<size_t>(-1)) {
            if (il < 2) {
                paired = false;
                break;
            }
            ip += 2;  // a code iconv refuses stays 0
            il -= 2;
            iconv(toUnicode, nullptr, nullptr, nullptr, nullptr);
        }
    }
    if (paired)
        return;
    // Writes every column again, so whatever the fast path stored before it gave up does not
    // matter. With no converter open, iconvDecode makes the whole row 0.
    for (unsigned trail = 0x40; trail <= 0xFC; ++trail) {
        unsigned char bytes[2] = {static_cast<unsigned char>(lead), static_cast<unsigned char>(trail)};
        row[trail - 0x40] = trailIndex(trail) >= 0 ? iconvDecode(bytes, 2) : 0;
    }
}

// Which of several codes of one character is written: the lowest rank.
// JIS X 0208 first, then the NEC row 13, the IBM extensions and the
// user-defined rows; the NEC-selected IBM extensions last.
int writeRank(unsigned lead)
{
    if (lead == 0x87)
        return 1;
    // Must stand before the F0h test, which would also take in FAh-FCh.
    if (lead >= 0xFA)
        return 2;
    if (lead >= 0xF0)
        return 3;
    if (lead == 0xED || lead == 0xEE)
        return 4;
    return 0;
}

void buildTables()
{
    if (tables.built)
        return;
    // Set before the converter is opened, so a failed open is not tried again: the tables then
    // stay 0 and double-byte CP932 lookups find nothing.
    tables.built = true;
    toUnicode = iconv_open(Utf32, "CP932");
    for (unsigned lead = 0x81; lead <= 0xFC; ++lead) {
        int li = leadIndex(lead);
        if (li < 0)
            continue;
        decodeRow(lead, tables.forward[li]);
        for (unsigned trail = 0x40; trail <= 0xFC; ++trail) {
            int ti = trailIndex(trail);
            if (ti < 0)
                continue;
            char32_t ch = tables.forward[li][ti];
            // Characters beyond the BMP would index past the end of the reverse table; they remain
            // readable through the forward one.
            if (ch == 0 || ch > 0xFFFF)
                continue;
            uint16_t& code = tables.reverse[ch];
            // Codes come in ascending order and only a strictly lower rank replaces one, so equal
            // ranks keep the lowest code. For 髙, EEE0h (rank 4) is entered first, then FBFCh (rank
            // 2) takes its place.
            if (code == 0 || writeRank(lead) < writeRank(code >> 8))
                code = static_cast<uint16_t>(lead << 8 | trail);
        }
    }
}

// The seven characters with two Unicode spellings: the JIS spelling, then
// the one CP932 reads.
struct Spellings {
    char32_t jis;
    char32_t cp932;
};
constexpr Spellings TwoSpellings[] = {
    {U'\u301C', U'\uFF5E'},  // 〜 wave dash / ～ full-width tilde: 8160h
    {U'\u2016', U'\u2225'},  // ‖ double vertical line / ∥ parallel to: 8161h
    {U'\u2212', U'\uFF0D'},  // − minus sign / － full-width hyphen-minus: 817Ch
    {U'\u00A2', U'\uFFE0'},  // ¢ / ￠: 8191h
    {U'\u00A3', U'\uFFE1'},  // £ / ￡: 8192h
    {U'\u00AC', U'\uFFE2'},  // ¬ / ￢: 81CAh
    {U'\u2014', U'\u2015'},  // — em dash / ― horizontal bar: 815Ch
};

// ---- The NEC rows 85h/86h ------------------------------------------------

// 85DEh-85FCh: voiced and small kana with no one-cell form, as their
// half-width base kana (and, for strings, the voicing mark that follows).
struct VoicedKana {
    char32_t base;
    char32_t mark;  // U+FF9E, U+FF9F or 0
};
constexpr VoicedKana VoicedRow[31] = {
    {U'ｲ', 0}, {U'ｴ', 0}, {U'ﾜ', 0}, {U'ｶ', 0}, {U'ｹ', 0}, {U'ｳ', U'ﾞ'},
    {U'ｶ', U'ﾞ'}, {U'ｷ', U'ﾞ'}, {U'ｸ', U'ﾞ'}, {U'ｹ', U'ﾞ'}, {U'ｺ', U'ﾞ'},
    {U'ｻ', U'ﾞ'}, {U'ｼ', U'ﾞ'}, {U'ｽ', U'ﾞ'}, {U'ｾ', U'ﾞ'}, {U'ｿ', U'ﾞ'},
    {U'ﾀ', U'ﾞ'}, {U'ﾁ', U'ﾞ'}, {U'ﾂ', U'ﾞ'}, {U'ﾃ', U'ﾞ'}, {U'ﾄ', U'ﾞ'},
    {U'ﾊ', U'ﾞ'}, {U'ﾊ', U'ﾟ'}, {U'ﾋ', U'ﾞ'}, {U'ﾋ', U'ﾟ'}, {U'ﾌ', U'ﾞ'},
    {U'ﾌ', U'ﾟ'}, {U'ﾍ', U'ﾞ'}, {U'ﾍ', U'ﾟ'}, {U'ﾎ', U'ﾞ'}, {U'ﾎ', U'ﾟ'},
};

// 8690h-869Eh: quotes and brackets, as their nearest one-cell forms.
constexpr char32_t PunctuationRow[15] = {
    U'\'', U'"', U'`', U'"', U'(', U')', U'<', U'>', U'«', U'»', U'｢', U'｣', U'[', U']', U'-',
};

// Position of a trail byte in a row that skips 7Fh.
unsigned rowIndex(unsigned trail, unsigned first)
{
    // 7Eh and 80h must be neighbours: with first 40h they give 3Eh and 3Fh. The caller has already
    // refused 7Fh, and first has to lie below it.
    unsigned i = trail - first;
    return trail > 0x7F ? i - 1 : i;
}

// Single-byte graphics 80h-9Fh and E0h-FFh (0 = blank).
constexpr char32_t GraphicsLow[32] = {
    U'▁', U'▂', U'▃', U'▄', U'▅', U'▆', U'▇', U'█',
    U'▏', U'▎', U'▍', U'▌', U'▋', U'▊', U'▉', U'┼',
    U'┴', U'┬', U'┤', U'├', U'▔', U'─', U'│', U'▕',
    U'┌', U'┐', U'└', U'┘', U'╭', U'╮', U'╰', U'╯',
};
// F1h-F7h (円年月日時分秒) are one cell on the PC-98 but wide on a terminal: blank.
constexpr char32_t GraphicsHigh[32] = {
    U'═', U'╞', U'╪', U'╡', U'◢', U'◣', U'◥', U'◤',
    U'♠', U'♥', U'♦', U'♣', U'●', U'○', U'╱', U'╲',
    U'╳', 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, U'\\', 0, 0, 0,
};


}  // namespace

// Works from the code alone, without the iconv tables. The trail ranges are tested in an order
// where later tests rely on the earlier ones having returned.
char32_t necCodeToUnicode(uint16_t code)
{
    unsigned lead = code >> 8;
    unsigned trail = code & 0xFF;
    if (trail < 0x40 || trail > 0xFC || trail == 0x7F)
        return 0;
    if (lead == 0x85) {
        if (trail <= 0x9E) {
            unsigned i = rowIndex(trail, 0x40);  // JIS order of ASCII ! .. ~
            // The row follows JIS Roman, which has a yen sign and an overline where ASCII has
            // backslash and tilde: 857Bh gives ¥ and 859Eh gives ‾.
            if (i == 0x5C - 0x21)
                return U'¥';
            if (i == 0x7E - 0x21)
                return U'‾';
            return 0x21 + i;
        }
        // Half-width katakana in order: 9Fh gives U+FF61 and DDh gives U+FF9F.
        if (trail <= 0xDD)
            return 0xFF61 + (trail - 0x9F);
        // One cell has room for the base kana only; decodeSjis adds the voicing mark for strings.
        return VoicedRow[trail - 0xDE].base;
    }
    if (lead == 0x86) {
        if (trail == 0x40)
            return U' ';
        // The 76 box-drawing characters U+2500-U+254B appear twice in this row: here as one-cell
        // forms, and again from A2h as two-cell forms. Only the first run crosses 7Fh and needs
        // rowIndex.
        if (trail >= 0x43 && trail <= 0x8F)
            return 0x2500 + rowIndex(trail, 0x43);
        if (trail >= 0x90 && trail <= 0x9E)
            return PunctuationRow[trail - 0x90];
        if (trail >= 0xA2 && trail <= 0xED)
            return 0x2500 + (trail - 0xA2);
        // Left over here are 9Fh-A1h and EEh-FCh, which are blanks rather than unassigned codes.
        if (trail >= 0x9F)
            return U' ';
    }
    return 0;
}

char32_t sjisByteToUnicode(uint8_t code)
{
    if (code >= 0x20 && code <= 0x7E)
        return code;
    if (code >= 0xA1 && code <= 0xDF)
        return 0xFF61 + (code - 0xA1);
    if (code >= 0x80 && code <= 0x9F)
        return GraphicsLow[code - 0x80];
    if (code >= 0xE0)
        return GraphicsHigh[code - 0xE0];
    return 0;
}

uint16_t jisToSjisCode(uint16_t jis)
{
    unsigned j1 = jis >> 8;
    unsigned j2 = jis & 0xFF;
    if (j1 < 0x21 || j1 > 0x7E || j2 < 0x21 || j2 > 0x7E)
        return 0;
    // Two JIS rows share a lead byte, and the second offset jumps over A0h-DFh: row 5Eh gives 9Fh,
    // row 5Fh gives E0h. For 3021h the lead is 18h + 70h = 88h and, the row being even, the trail
    // is 21h + 7Eh = 9Fh, so 889Fh.
    unsigned s1 = (j1 + 1) / 2 + (j1 <= 0x5E ? 0x70 : 0xB0);
    // Odd rows take the trails 40h-9Eh and step over 7Fh (5Fh gives 7Eh, 60h gives 80h); even rows
    // take 9Fh-FCh.
    unsigned s2 = (j1 & 1) ? j2 + (j2 >= 0x60 ? 0x20 : 0x1F) : j2 + 0x7E;
    return static_cast<uint16_t>(s1 << 8 | s2);
}

int sjisToCells(uint16_t sjis, uint16_t cells[2])
{
    unsigned s1 = sjis >> 8, s2 = sjis & 0xFF;
    if (!isSjisLead(static_cast<uint8_t>(s1)) || !isSjisTrail(static_cast<uint8_t>(s2))) {
        cells[0] = cells[1] = 0x0020;
        return 2;
    }
    // Rows two by two from each lead byte; past E0h the rows go on from 63.
    unsigned row = (s1 <= 0x9F ? s1 - 0x81 : s1 - 0xC1) * 2 + 1;
    unsigned j2;
    // A trail from 9Fh up belongs to the second row of the pair. 889Fh starts at row 0Fh, moves to
    // 10h with j2 = 21h, and gives the cells 2110h and 2190h.
    if (s2 >= 0x9F) {
        ++row;
        j2 = s2 - 0x7E;
    } else {
        j2 = s2 < 0x7F ? s2 - 0x1F : s2 - 0x20;
    }
    cells[0] = static_cast<uint16_t>(j2 << 8 | row);
    cells[1] = static_cast<uint16_t>(cells[0] | 0x80);
    return (row >= 0x09 && row <= 0x0B) ? 1 : 2;
}

uint16_t cellToSjis(uint16_t cell)
{
    unsigned row = cell & 0xFF;
    unsigned j2 = cell >> 8;
    // 78h is the second row of lead byte FCh, the last there is. A right-hand cell has bit 7 set,
    // so its row is above that and gives 0.
    if (row < 0x01 || row > 0x78 || j2 < 0x21 || j2 > 0x7E)
        return 0;
    // The rule of jisToSjisCode with the row counted from 1 instead of 21h, hence offsets 10h
    // higher: 2110h gives 889Fh again.
    unsigned s1 = (row + 1) / 2 + (row <= 0x3E ? 0x80 : 0xC0);
    unsigned s2 = (row & 1) ? j2 + (j2 >= 0x60 ? 0x20 : 0x1F) : j2 + 0x7E;
    return static_cast<uint16_t>(s1 << 8 | s2);
}

char32_t sjisCodeToUnicode(uint16_t code)
{
    unsigned lead = code >> 8;
    // Taken out before the tables, which hold only what iconv knows of CP932.
    if (lead == 0x85 || lead == 0x86)
        return necCodeToUnicode(code);
    int li = leadIndex(lead);
    int ti = trailIndex(code & 0xFF);
    if (li < 0 || ti < 0)
        return 0;
    buildTables();
    return tables.forward[li][ti];
}

int cp932Decode(const unsigned char* s, size_t n, char32_t& ch)
{
    if (n == 0)
        return 0;
    if (s[0] < 0x80) {
        ch = s[0];
        return 1;
    }
    if (s[0] >= 0xA1 && s[0] <= 0xDF) {
        ch = 0xFF61 + (s[0] - 0xA1);
        return 1;
    }
    int li = leadIndex(s[0]);
    // Without a second byte the trail counts as invalid, so a lead byte at the end gives 0. Rows
    // 85h/86h are looked up in the table like the rest, not through necCodeToUnicode as in
    // sjisCodeToUnicode.
    int ti = n >= 2 ? trailIndex(s[1]) : -1;
    if (li < 0 || ti < 0)
        return 0;
    buildTables();
    ch = tables.forward[li][ti];
    return ch != 0 ? 2 : 0;
}

char32_t cp932Spelling(char32_t ch)
{
    // The mapping goes one way, so a character already in its CP932 spelling passes unchanged and
    // applying it twice does no harm.
    for (const Spellings& s : TwoSpellings)
        if (ch == s.jis)
            return s.cp932;
    return ch;
}

std::string cp932Spelled(const std::string& utf8)
{
    const auto* s = reinterpret_cast<const unsigned char*>(utf8.data());
    size_t i = 0;
    // None of the seven is ASCII, so pure ASCII text is returned as it is and an ASCII start is
    // copied in one piece.
    while (i < utf8.size() && s[i] < 0x80)
        ++i;
    if (i == utf8.size())
        return utf8;
    std::string out(utf8, 0, i);
    while (i < utf8.size()) {
        char32_t ch = 0;
        int n = utf8Decode(s + i, utf8.size() - i, ch);
        // Only one byte is copied before decoding is tried again, so a good character right after
        // a broken one is still respelled.
        if (n <= 0) {
            out += utf8[i++];
            continue;
        }
        appendUtf8(out, cp932Spelling(ch));
        i += size_t(n);
    }
    return out;
}

int unicodeToSjis(char32_t ch, unsigned char out[2])
{
    if (ch < 0x80) {
        out[0] = static_cast<unsigned char>(ch);
        return 1;
    }
    // Half-width katakana are single bytes and never reach the table: U+FF71 gives B1h.
    if (ch >= 0xFF61 && ch <= 0xFF9F) {
        out[0] = static_cast<unsigned char>(0xA1 + (ch - 0xFF61));
        return 1;
    }
    // Has to come before the lookup, as the table is keyed by the spelling CP932 reads: U+301C
    // becomes U+FF5E and then 8160h.
    ch = cp932Spelling(ch);
    if (ch > 0xFFFF)
        return 0;
    buildTables();
    uint16_t code = tables.reverse[ch];
    if (code == 0)
        return 0;
    out[0] = static_cast<unsigned char>(code >> 8);
    out[1] = static_cast<unsigned char>(code);
    return 2;
}

namespace {

// "\xNN" for one byte that is not shown as a character.
void appendEscapedByte(std::string& out, unsigned b)
{
    static const char Hex[] = "0123456789ABCDEF";
    out += "\\x";
    out += Hex[b >> 4];
    out += Hex[b & 15];
}

// The decoding of sjisToUtf8 and sjisToEscapedUtf8: a byte or pair that is
// not a character gives U+FFFD, or with escape its bytes as "\xNN" (and
// control bytes the same, a backslash as two).
std::string decodeSjis(const char* sjis, size_t len, bool escape)
{
    std::string out;
    // A double-byte character usually becomes three bytes of UTF-8, hence half as much again.
    // Half-width katakana grow from one byte to three, and the string then simply grows further.
    out.reserve(len * 3 / 2);
    const auto* s = reinterpret_cast<const unsigned char*>(sjis);
    constexpr char32_t Replacement = 0xFFFD;
    for (size_t i = 0; i < len; ++i) {
        unsigned b = s[i];
        if (b < 0x80) {
            if (escape && (b < 0x20 || b == 0x7F))
                appendEscapedByte(out, b);
            else if (escape && b == '\\')
                out += "\\\\";
            else
                out += static_cast<char>(b);
            continue;
        }
        if (b >= 0xA1 && b <= 0xDF) {
            appendUtf8(out, 0xFF61 + (b - 0xA1));
            continue;
        }
        // Only this one byte is used up: 81h 20h gives a replacement (or \x81) and then the blank
        // as itself.
        if (sjisCharLength(s + i, len - i) == 1) {  // no lead byte, or a broken one
            if (escape)
                appendEscapedByte(out, b);
            else
                appendUtf8(out, Replacement);
            continue;
        }
        auto code = static_cast<uint16_t>(b << 8 | s[i + 1]);
        // Steps onto the trail byte, so s[i] is the second byte from here on, while b still holds
        // the first.
        ++i;
        // Handled before sjisCodeToUnicode, which would give the base kana alone: 85E4h is entry 6
        // and becomes ｶ followed by ﾞ.
        if (code >= 0x85DE && code <= 0x85FC) {
            appendUtf8(out, VoicedRow[(code & 0xFF) - 0xDE].base);
            if (VoicedRow[(code & 0xFF) - 0xDE].mark != 0)
                appendUtf8(out, VoicedRow[(code & 0xFF) - 0xDE].mark);
            continue;
        }
        char32_t ch = sjisCodeToUnicode(code);
        if (ch != 0) {
            appendUtf8(out, ch);
        } else if (escape) {
            appendEscapedByte(out, b);
            appendEscapedByte(out, s[i]);
        } else {
            appendUtf8(out, Replacement);
        }
    }
    return out;
}

}  // namespace

std::string sjisToUtf8(const char* sjis, size_t len) { return decodeSjis(sjis, len, false); }

std::string sjisToEscapedUtf8(const char* sjis, size_t len) { return decodeSjis(sjis, len, true); }

std::string utf8ToEscaped(const char* utf8, size_t len)
{
    std::string out;
    out.reserve(len);
    const auto* s = reinterpret_cast<const unsigned char*>(utf8);
    for (size_t i = 0; i < len;) {
        char32_t ch = 0;
        // ASCII skips the decoder and leaves ch at 0, which is why the control test below looks at
        // b for one byte and at ch for two.
        int n = s[i] < 0x80 ? 1 : utf8Decode(s + i, len - i, ch);
        if (n <= 0) {
            appendEscapedByte(out, s[i++]);
            continue;
        }
        unsigned b = s[i];
        // C1 controls take two bytes in UTF-8, and both are escaped: U+0085 becomes \xC2\x85.
        bool control = b < 0x20 || b == 0x7F || (n == 2 && ch >= 0x80 && ch <= 0x9F);
        for (int k = 0; k < n; ++k) {
            if (control)
                appendEscapedByte(out, s[i + k]);
            else if (s[i + k] == '\\')
                out += "\\\\";
            else
                out += static_cast<char>(s[i + k]);
        }
        i += static_cast<size_t>(n);
    }
    return out;
}

// Stops at the first character that is broken, cut short or has no CP932 code. out then still
// holds what was converted before it, so callers must go by the result and not by out.
bool utf8ToSjis(const std::string& utf8, std::string& out)
{
    out.clear();
    const auto* s = reinterpret_cast<const unsigned char*>(utf8.data());
    size_t n = utf8.size();
    for (size_t i = 0; i < n;) {
        char32_t ch = 0;
        int len = utf8Decode(s + i, n - i, ch);
        if (len <= 0)
            return false;
        unsigned char bytes[2];
        int count = unicodeToSjis(ch, bytes);
        if (count == 0)
            return false;
        out.append(reinterpret_cast<const char*>(bytes), static_cast<size_t>(count));
        i += static_cast<size_t>(len);
    }
    return true;
}

void appendUtf8(std::string& out, char32_t ch)
{
    if (ch < 0x80) {
        out += static_cast<char>(ch);
    } else if (ch < 0x800) {
        out += static_cast<char>(0xC0 | (ch >> 6));
        out += static_cast<char>(0x80 | (ch & 0x3F));
    } else if (ch < 0x10000) {
        // Three bytes carry 4, 6 and 6 bits: U+3042 gives E3h 81h 82h. ch is not checked here, so
        // surrogates and values past U+10FFFF are for the caller to keep out.
        out += static_cast<char>(0xE0 | (ch >> 12));
        out += static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (ch & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (ch >> 18));
        out += static_cast<char>(0x80 | ((ch >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (ch & 0x3F));
    }
}

// Text that ends inside a character counts as not UTF-8; empty text counts as UTF-8.
int isUtf8(const char* s, size_t n)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(s);
    for (size_t i = 0; i < n;) {
        char32_t ch = 0;
        int len = utf8Decode(bytes + i, n - i, ch);
        if (len <= 0)
            return 0;
        i += static_cast<size_t>(len);
    }
    return 1;
}

// n must be at least 1, as the first byte is read before n is looked at. ch may hold a partial
// value when the result is 0 or -1, so use it only after a positive one.
int utf8Decode(const unsigned char* s, size_t n, char32_t& ch)
{
    unsigned b = s[0];
    int len;
    if (b < 0x80) {
        ch = b;
        return 1;
    }
    // C0h and C1h could only start overlong forms of ASCII, and F5h and above only values past
    // U+10FFFF, so neither is accepted as a first byte.
    if (b >= 0xC2 && b <= 0xDF) {
        len = 2;
        ch = b & 0x1F;
    } else if (b >= 0xE0 && b <= 0xEF) {
        len = 3;
        ch = b & 0x0F;
    } else if (b >= 0xF0 && b <= 0xF4) {
        len = 4;
        ch = b & 0x07;
    } else {
        return -1;
    }
    // The bytes present are checked in order, so 0 means that those so far fit and more are
    // needed, while a wrong byte before the end gives -1.
    for (int k = 1; k < len; ++k) {
        if (static_cast<size_t>(k) >= n)
            return 0;
        if ((s[k] & 0xC0) != 0x80)
            return -1;
        ch = ch << 6 | (s[k] & 0x3F);
    }
    // These can be told only from the whole value: E0h 80h 80h gives 0, an overlong form, and F4h
    // 90h 80h 80h gives 110000h, past the last character.
    if ((len == 3 && ch < 0x800) || (len == 4 && (ch < 0x10000 || ch > 0x10FFFF)) ||
        (ch >= 0xD800 && ch <= 0xDFFF))
        return -1;
    return len;
}

std::string unicodeName(char32_t ch)
{
    char code[16];
    // Pads to four digits but never cuts longer codes; even eight digits fit the buffer with the
    // prefix and the NUL.
    std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(ch));
    return code;
}
