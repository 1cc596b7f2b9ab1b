// SPDX-License-Identifier: GPL-3.0-or-later
// The forms of one DOS name: Shift-JIS, upper case, 8.3, and the stem and
// number of the FAT-style alias (LONGNA~1.JSW) of a name that does not fit.
#include <cstdio>

#include "platform/names/names_internal.h"
#include "platform/text/sjis.h"

namespace {

// Length of the UTF-8 character at s[i], 0 when the bytes there are not UTF-8.
int utf8Length(const std::string& s, size_t i, char32_t& ch)
{
    int n = utf8Decode(reinterpret_cast<const unsigned char*>(s.data()) + i, s.size() - i, ch);
    return n > 0 ? n : 0;
}

bool validSjis(const std::string& s)
{
    for (size_t i = 0; i < s.size();) {
        unsigned char b = static_cast<unsigned char>(s[i]);
        int n = sjisCharLengthStrictAt(s, i);
        if (n == 0 || (n == 1 && !(b < 0x80 || (b >= 0xA1 && b <= 0xDF))))
            return false;
        i += size_t(n);
    }
    return true;
}

// dosForbiddenNameByte of every byte, asked once.
const struct ForbiddenNameBytes {
    bool of[256];
    ForbiddenNameBytes()
    {
        for (int k = 0; k < 256; ++k)
            of[k] = dosForbiddenNameByte(static_cast<uint8_t>(k)) != 0;
    }
} forbiddenNameBytes;

// Whether a Shift-JIS name has the form of an 8.3 name (whole double-byte
// characters, at most one dot, no byte DOS forbids); dot: where its dot
// is, npos for none.
bool form83(const std::string& s, size_t& dot)
{
    dot = std::string::npos;
    for (size_t i = 0; i < s.size(); ++i) {
        unsigned char b = static_cast<unsigned char>(s[i]);
        int n = sjisCharLengthStrictAt(s, i);
        if (n == 0)
            return false;
        if (n == 2) {
            ++i;
        } else if (b == '.') {
            if (dot != std::string::npos)
                return false;
            dot = i;
        } else if (forbiddenNameByte(b)) {
            return false;
        }
    }
    return true;
}

// Base and extension of a Shift-JIS name that fits 8.3 as it is; false otherwise.
bool split83(const std::string& s, std::string& base, std::string& ext)
{
    size_t dot;
    if (!form83(s, dot))
        return false;
    base = s.substr(0, dot);
    ext = dot == std::string::npos ? std::string() : s.substr(dot + 1);
    return true;
}

// Bytes of s with every byte DOS refuses as '_' and blanks and dots dropped.
std::string aliasChars(const std::string& s)
{
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        unsigned char b = static_cast<unsigned char>(s[i]);
        if (sjisCharLengthAt(s, i) == 2) {
            out += s.substr(i, 2);
            ++i;
        } else if (b == ' ' || b == '.') {
            continue;
        } else if (dosForbiddenNameByte(b) || b >= 0x80) {
            if (b >= 0xA1 && b <= 0xDF)
                out += static_cast<char>(b);
            else
                out += '_';
        } else {
            out += static_cast<char>(b);
        }
    }
    return out;
}

}  // namespace

// At most max bytes of s, not cutting a double-byte character in two.
std::string cutSjis(const std::string& s, size_t max)
{
    size_t i = 0;
    while (i < s.size()) {
        size_t n = size_t(sjisCharLengthAt(s, i));
        if (i + n > max)
            break;
        i += n;
    }
    return s.substr(0, i);
}

bool forbiddenNameByte(unsigned char b) { return forbiddenNameBytes.of[b]; }

bool fits83(const std::string& s)
{
    size_t dot;
    if (!form83(s, dot))
        return false;
    size_t baseLength = dot == std::string::npos ? s.size() : dot;
    size_t extLength = dot == std::string::npos ? 0 : s.size() - dot - 1;
    return baseLength >= 1 && baseLength <= 8 && extLength <= 3 && s.back() != '.';
}

std::string withTail(const std::string& base, const std::string& ext, int n)
{
    std::string tail = "~" + std::to_string(n);
    std::string name = cutSjis(base, 8 - tail.size()) + tail;
    if (!ext.empty())
        name += "." + ext;
    return name;
}

// The alias stem of a name already seen as upper-case Shift-JIS: leading
// dots dropped, split at the last dot not inside a double-byte character.
void stemOfUpper(const std::string& upper, std::string& base, std::string& ext)
{
    size_t start = upper.find_first_not_of('.');
    std::string s = start == std::string::npos ? std::string() : upper.substr(start);
    size_t dot = std::string::npos;
    for (size_t i = 0; i < s.size(); i += size_t(sjisCharLengthAt(s, i))) {
        if (s[i] == '.')
            dot = i;
    }
    base = aliasChars(s.substr(0, dot));
    ext = dot == std::string::npos ? std::string() : cutSjis(aliasChars(s.substr(dot + 1)), 3);
    if (base.empty())
        base = "_";
}

int dosForbiddenNameByte(uint8_t b)
{
    if (b < 0x20 || b == 0x7F)
        return 1;
    switch (b) {
    case ' ': case '"': case '*': case '+': case ',': case '/': case ':': case ';':
    case '<': case '=': case '>': case '?': case '[': case '\\': case ']': case '|':
        return 1;
    default:
        return 0;
    }
}

void dosUpperTypedName(char* name)
{
    auto* p = reinterpret_cast<unsigned char*>(name);
    while (*p) {
        if (sjisCharLength(p) == 2) {
            if (p[0] == 0x82 && p[1] >= 0x81 && p[1] <= 0x9A)
                p[1] -= 0x21;
            p += 2;
        } else {
            if (*p >= 'a' && *p <= 'z')
                *p -= 0x20;
            p++;
        }
    }
}

std::string dosUpperAscii(const std::string& s)
{
    std::string out = s;
    for (size_t i = 0; i < out.size(); i += size_t(sjisCharLengthAt(out, i))) {
        unsigned char b = static_cast<unsigned char>(out[i]);
        if (b >= 'a' && b <= 'z')
            out[i] = static_cast<char>(b - 0x20);
    }
    return out;
}

bool dosCanonicalName(const std::string& in, std::string& out)
{
    std::string base, ext;
    std::string name = dosUpperAscii(in);
    if (!name.empty() && name.back() == '.')
        name.pop_back();  // "NAME." is "NAME"
    if (name.empty() || !split83(name, base, ext) || base.empty())
        return false;
    if (name.find('.') != std::string::npos && ext.empty())
        return false;
    base = cutSjis(base, 8);
    ext = cutSjis(ext, 3);
    out = ext.empty() ? base : base + "." + ext;
    return true;
}

std::string dosHostBytesToSjis(const std::string& host, bool& lossy)
{
    lossy = false;
    bool ascii = true;
    for (unsigned char b : host)
        ascii = ascii && b < 0x80;
    if (ascii)
        return host;
    std::string out;
    if (isUtf8(host.data(), host.size())) {
        char32_t ch;
        for (size_t i = 0; i < host.size();) {
            int n = utf8Length(host, i, ch);
            unsigned char bytes[2];
            int k = ch < 0x80 ? 1 : unicodeToSjis(ch, bytes);
            if (ch < 0x80)
                out += static_cast<char>(ch);
            else if (k > 0)
                out.append(reinterpret_cast<char*>(bytes), k);
            else {
                out += '_';
                lossy = true;
            }
            i += n;
        }
        return out;
    }
    if (validSjis(host))
        return host;
    lossy = true;
    for (unsigned char b : host)
        out += b < 0x80 ? static_cast<char>(b) : '_';
    return out;
}

std::string dosNewHostName(const std::string& dosName)
{
    std::string utf8 = sjisToUtf8(dosName.data(), dosName.size());
    bool lossy = false;
    if (dosHostBytesToSjis(utf8, lossy) == dosName && !lossy)
        return utf8;
    if (!isUtf8(dosName.data(), dosName.size()))
        return dosName;  // read back as Shift-JIS bytes
    return utf8;
}

void dosAliasStem(const std::string& host, std::string& base, std::string& ext)
{
    bool lossy = false;
    stemOfUpper(dosUpperAscii(dosHostBytesToSjis(host, lossy)), base, ext);
}

int dosShortNameOf(const char* sjisName, int n, char out[13])
{
    std::string upper = dosUpperAscii(sjisName);
    int alias = 0;
    if (n > 0 || sjisName[0] == '.' || !fits83(upper)) {
        std::string base, ext;
        dosAliasStem(sjisName, base, ext);
        upper = withTail(base, ext, n > 0 ? n : 1);
        alias = 1;
    }
    std::snprintf(out, 13, "%s", upper.c_str());
    return alias;
}
