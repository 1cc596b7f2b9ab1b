// SPDX-License-Identifier: GPL-3.0-or-later
// The classes of names (the first character and the extension every DOS
// name a name can get shares), by which a listing keeps some names whole
// and leaves out the rest.
#include "platform/names/names_internal.h"
#include "platform/text/sjis.h"

namespace {

NameClass packClass(const char* first, size_t firstLen, const char* ext, size_t extLen)
{
    NameClass c = firstLen | (extLen << 2);
    for (size_t i = 0; i < firstLen; ++i)
        c |= NameClass{static_cast<unsigned char>(first[i])} << (8 + 8 * i);
    for (size_t i = 0; i < extLen; ++i)
        c |= NameClass{static_cast<unsigned char>(ext[i])} << (24 + 8 * i);
    return c;
}

}  // namespace

// The class of a name that fits 8.3 (a DOS name), and its extension.
NameClass classOfFitting(const std::string& name, std::string& ext)
{
    size_t dot = name.find('.');
    ext = dot == std::string::npos ? std::string() : name.substr(dot + 1);
    size_t first = size_t(sjisCharLengthAt(name, 0));
    return packClass(name.data(), first, ext.data(), ext.size());
}

// The class of a host name and the extension of its DOS names. An ASCII
// name that fits 8.3 is read in place; any other goes the way assignNames
// takes it.
NameClass classOfHost(const char* host, std::string& ext)
{
    size_t n = 0, dot = std::string::npos;
    bool plain = host[0] != '.', ascii = true;
    for (; host[n] != '\0'; ++n) {
        unsigned char b = static_cast<unsigned char>(host[n]);
        if (b >= 0x80) {
            ascii = false;
            break;
        }
        if (b == '.') {
            plain = plain && dot == std::string::npos;
            dot = n;
        } else if (forbiddenNameByte(b)) {
            plain = false;
        }
    }
    size_t baseLen = dot == std::string::npos ? n : dot;
    if (ascii && plain && baseLen >= 1 && baseLen <= 8 && n - baseLen <= 4 && host[n - 1] != '.') {
        char first = host[0] >= 'a' && host[0] <= 'z' ? static_cast<char>(host[0] - 'a' + 'A') : host[0];
        ext.assign(dot == std::string::npos ? "" : host + dot + 1);
        for (char& c : ext)
            if (c >= 'a' && c <= 'z')
                c = static_cast<char>(c - 'a' + 'A');
        return packClass(&first, 1, ext.data(), ext.size());
    }
    bool lossy = false;
    std::string upper = dosUpperAscii(dosHostBytesToSjis(host, lossy));
    if (!lossy && host[0] != '.' && fits83(upper))
        return classOfFitting(upper, ext);
    std::string base;
    stemOfUpper(upper, base, ext);
    size_t first = size_t(sjisCharLengthAt(base, 0));
    return packClass(base.data(), first, ext.data(), ext.size());
}

uint8_t ClassScope::takes(NameClass c, const std::string& ext)
{
    uint32_t key = static_cast<uint32_t>(((c >> 24) & 0xFFFFFF) | (((c >> 2) & 3) << 24));
    Answer& a = answers[(key * 2654435761u) >> 24];
    if (a.ext != key) {
        std::string standIn = ext.empty() ? std::string("_") : "_." + ext;
        a.ext = key;
        a.takes = static_cast<uint8_t>((keep(standIn.c_str(), false) ? 1 : 0) | (keep(standIn.c_str(), true) ? 2 : 0));
    }
    return a.takes;
}
