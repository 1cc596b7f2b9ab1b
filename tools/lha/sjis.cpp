// SPDX-License-Identifier: GPL-3.0-or-later
#include "sjis.h"

#include <cstdio>

namespace lha {
namespace {

// Names arrive as raw bytes and are decoded one character at a time by helpers that return the
// bytes used, or 0 on failure. The callers differ in what they do with a 0: sjisToUtf8 gives up
// the whole text, nameToHost and printable write that one byte in hex and go on. terminalUtf8 is
// shared state, read only by printable; until setTerminalUtf8 is called it counts as true.
bool terminalUtf8 = true;

// One code page 932 character at raw[i] as UTF-8 appended to out: the bytes
// used, 0 when they hold no CP932 character.
size_t appendCp932(std::string& out, std::string_view raw, size_t i) {
    char32_t ch = 0;
    int n = cp932Decode(reinterpret_cast<const unsigned char*>(raw.data()) + i, raw.size() - i, ch);
    if (n > 0) appendUtf8(out, ch);
    return n > 0 ? size_t(n) : 0;
}

// Length of the UTF-8 sequence at s[i], 0 when it is not a valid one.
size_t utf8Sequence(std::string_view s, size_t i) {
    char32_t ch;
    int n = utf8Decode(reinterpret_cast<const unsigned char*>(s.data()) + i, s.size() - i, ch);
    return n > 0 ? size_t(n) : 0;
}

void appendHex(std::string& out, const char* prefix, unsigned char c) {
    char b[8];
    std::snprintf(b, sizeof b, "%s%02X", prefix, c);
    out += b;
}

}  // namespace

bool isValidUtf8(std::string_view s) { return isUtf8(s.data(), s.size()); }

std::optional<std::string> utf8ToSjis(std::string_view s) {
    std::string out;
    // The leading :: is needed: without it, lookup stops at this one-argument function of the same
    // name.
    if (!::utf8ToSjis(std::string(s), out)) return std::nullopt;
    return out;
}

std::optional<std::string> sjisToUtf8(std::string_view s) {
    std::string out;
    for (size_t i = 0; i < s.size();) {
        size_t n = appendCp932(out, s, i);
        if (!n) return std::nullopt;
        i += n;
    }
    return out;
}

std::string nameToHost(std::string_view raw, bool unixOrigin) {
    bool ascii = true;
    for (char c : raw) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
    if (ascii) return std::string(raw);
    // Some bytes fit both encodings: C3 A9 is one accented letter in UTF-8 but two half-width
    // katakana in code page 932, so the origin has to decide before the Shift-JIS attempt.
    if (unixOrigin && isValidUtf8(raw)) return std::string(raw);
    if (auto u = sjisToUtf8(raw)) return *u;
    if (isValidUtf8(raw)) return std::string(raw);
    // Convert what can be converted, character by character.
    std::string out;
    for (size_t i = 0; i < raw.size();) {
        size_t n = appendCp932(out, raw, i);
        if (n) {
            i += n;
        } else {
            appendHex(out, "%", static_cast<unsigned char>(raw[i]));
            // Only one byte is skipped, as the next may begin a good character.
            ++i;
        }
    }
    return out;
}

bool sjisEqualNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
        // A second byte can look like a letter: 83 41 and 83 61 are different characters, and
        // folding case would make them equal.
        if (sjisCharLengthAt(a, i) == 2) {
            if (x != y || a[i + 1] != b[i + 1]) return false;
            ++i;
            continue;
        }
        if (x >= 'a' && x <= 'z') x = static_cast<unsigned char>(x - 32);
        if (y >= 'a' && y <= 'z') y = static_cast<unsigned char>(y - 32);
        if (x != y) return false;
    }
    return true;
}

void setTerminalUtf8(bool utf8) { terminalUtf8 = utf8; }

std::string printable(std::string_view s) {
    std::string out;
    for (size_t i = 0; i < s.size();) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        if (c < 0x20 || c == 0x7F) {
            appendHex(out, "\\x", c);
            ++i;
            continue;
        }
        if (c < 0x80) {
            out += static_cast<char>(c);
            ++i;
            continue;
        }
        size_t n = terminalUtf8 ? utf8Sequence(s, i) : 0;
        // C1 controls are U+0080..U+009F: C2 80..C2 9F.
        if (n == 2 && c == 0xC2 && static_cast<unsigned char>(s[i + 1]) < 0xA0) n = 0;
        if (n == 0) {
            appendHex(out, "\\x", c);
            ++i;
            continue;
        }
        out.append(s.substr(i, n));
        i += n;
    }
    return out;
}

}  // namespace lha
