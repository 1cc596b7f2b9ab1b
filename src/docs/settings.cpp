// SPDX-License-Identifier: GPL-3.0-or-later
// ZAM.CFG: its settings, found in the current directory, along PATH or in
// the settings folders, read line by line in pieces of at most 255 characters.
#include "docs/settings.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/dos/dos.h"
#include "platform/sys/sha256.h"
#include "platform/dos/userdirs.h"
#include "platform/text/sjis.h"
#include "screen/keys.h"

namespace {

constexpr SettingsRecord DefaultSettings{};

constexpr int ValueInteger = 0;
constexpr int ValueText = 1;
constexpr int TextValueMax = 79;     // the 80-byte buffers keep a NUL
constexpr int LineMax = 255;         // characters of one line read
constexpr int CandidateMax = 255;    // characters of a PATH candidate

struct SettingSlot {
    const char* key;
    int type;
    int16_t SettingsRecord::*number;  // ValueInteger
    char (SettingsRecord::*text)[80]; // ValueText
};

constexpr SettingSlot SettingsTable[] = {
    {"DATE", ValueInteger, &SettingsRecord::DATE, nullptr},
    {"MELTOOL", ValueText, nullptr, &SettingsRecord::MELTOOL},
    {"PAKTOOL", ValueText, nullptr, &SettingsRecord::PAKTOOL},
    {"VIWTOOL", ValueText, nullptr, &SettingsRecord::VIWTOOL},
    {"VIWLINE", ValueInteger, &SettingsRecord::VIWLINE, nullptr},
    {"FPMODE", ValueInteger, &SettingsRecord::FPMODE, nullptr},
    {"MOUSE", ValueInteger, &SettingsRecord::MOUSE, nullptr},
    {"WINDOW", ValueInteger, &SettingsRecord::WINDOW, nullptr},
};

// White space as the C library's scanf and isspace see it.
bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

const char* skipBlanks(const char* p)
{
    while (isBlank(*p))
        ++p;
    return p;
}

// "%s = %d" after the key: optional white space, "=", optional white
// space, an optional sign and decimal digits. Values outside the 16-bit
// range are held at its ends. false when the line has another form.
bool scanInteger(const char* p, int16_t* out)
{
    p = skipBlanks(p);
    if (*p != '=')
        return false;
    p = skipBlanks(p + 1);
    bool negative = false;
    if (*p == '+' || *p == '-') {
        negative = *p == '-';
        ++p;
    }
    if (*p < '0' || *p > '9')
        return false;
    long value = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        if (value <= 32768)
            value = value * 10 + (*p - '0');
    }
    if (negative)
        value = -value;
    if (value > 32767)
        value = 32767;
    if (value < -32768)
        value = -32768;
    *out = static_cast<int16_t>(value);
    return true;
}

// The text after the first "=", blanks skipped, up to ";" or the end of
// the line, trailing blanks removed, cut at 79 bytes without splitting a
// double-byte character. A line without "=" leaves the value as it was.
void scanText(const char* line, char* out)
{
    const char* p = std::strchr(line, '=');
    if (p == nullptr)
        return;
    ++p;
    while (*p == ' ' || *p == '\t')
        ++p;
    int length = 0;
    while (p[length] != '\0' && p[length] != ';' && p[length] != '\n')
        ++length;
    while (length > 0 && (p[length - 1] == ' ' || p[length - 1] == '\t'))
        --length;
    if (length > TextValueMax)
        length = splitsAt(p, TextValueMax - 1) ? TextValueMax - 1 : TextValueMax;
    std::memcpy(out, p, length);
    out[length] = '\0';
}

}  // namespace

bool makeSettingsCandidate(const char* element, int length, char* out)
{
    // A final 5Ch that is the second byte of a double-byte character
    // (as in a directory name ending in 表) is no separator.
    bool separator = length > 0 && element[length - 1] == '\\' && !isTrailAt(element, length - 1);
    int total = length + (separator ? 0 : 1) + 7;
    if (total > CandidateMax)
        return false;
    std::memcpy(out, element, length);
    if (!separator)
        out[length++] = '\\';
    std::memcpy(out + length, "ZAM.CFG", 8);
    return true;
}

void resetSettings(SettingsRecord& settings)
{
    settings = DefaultSettings;
}

void applySettingsLine(SettingsRecord& settings, const char* line)
{
    const char* word = line;
    while (*word == ' ' || *word == '\t')
        ++word;
    if (*word == ';' || *word == '\0')
        return;
    int wordLength = 0;
    while (word[wordLength] != '\0' && !isBlank(word[wordLength]))
        ++wordLength;
    for (const SettingSlot& slot : SettingsTable) {
        if (static_cast<int>(std::strlen(slot.key)) != wordLength ||
            std::memcmp(slot.key, word, wordLength) != 0)
            continue;
        if (slot.type == ValueInteger)
            scanInteger(word + wordLength, &(settings.*slot.number));
        else
            scanText(line, settings.*slot.text);
        return;
    }
}

namespace {

DosFile* openSettingsFile(int* from)
{
    *from = SettingsFromStartDir;
    DosFile* file = dosFopen("ZAM.CFG", "rt");
    if (file != nullptr)
        return file;
    // The user's own file comes before any along PATH, which is shared.
    *from = SettingsFromUserFolder;
    if ((file = openSettingsIn(SettingsPlaceUser, "ZAM.CFG")) != nullptr)
        return file;
    *from = SettingsFromPath;
    // Asked at every start, of folders that mostly have none: only those
    // that hold one are named in DOS form. A folder whose candidate would
    // exceed 255 characters is skipped.
    auto open = [](const char* folder, void* out) {
        char candidate[CandidateMax + 1];
        int length = static_cast<int>(std::strlen(folder));
        if (length == 0 || !makeSettingsCandidate(folder, length, candidate))
            return false;
        *static_cast<DosFile**>(out) = dosFopenRemembered(candidate, "rt");
        return *static_cast<DosFile**>(out) != nullptr;
    };
    if (dosEachPathFolderHolding("ZAM.CFG", open, &file))
        return file;
    *from = SettingsFromSystemFolder;
    if ((file = openSettingsIn(SettingsPlaceSystem, "ZAM.CFG")) != nullptr)
        return file;
    *from = SettingsFromNowhere;
    return nullptr;
}

}  // namespace

namespace {

// A line written in UTF-8 (as a Linux editor writes it) in Shift-JIS, in
// place (never longer); a line of Shift-JIS or ASCII stays as it is. False,
// with a message, for a UTF-8 line that Shift-JIS cannot hold: it is left
// out, and the setting keeps its value.
bool takeUtf8Line(char* line)
{
    size_t length = std::strlen(line);
    bool ascii = true;
    for (size_t i = 0; i < length; ++i)
        ascii = ascii && static_cast<unsigned char>(line[i]) < 0x80;
    if (ascii || !isUtf8(line, length))
        return true;
    std::string sjis;
    if (!utf8ToSjis(std::string(line, length), sjis)) {
        std::fprintf(stderr, "zamorax: ZAM.CFG: a line Shift-JIS cannot hold is left out: %s\n", line);
        return false;
    }
    std::memcpy(line, sjis.c_str(), sjis.size() + 1);
    return true;
}

}  // namespace

int readSettings(SettingsRecord& settings, char* digest)
{
    int from;
    DosFile* file = openSettingsFile(&from);
    if (file == nullptr)
        return SettingsFromNowhere;
    // The digest covers exactly the pieces applied, so what is agreed to is
    // what is used.
    Sha256 hash;
    sha256Start(hash);
    char line[LineMax + 1];
    while (dosFgets(line, sizeof line, file) != nullptr) {
        size_t length = std::strlen(line);
        sha256Add(hash, line, length);
        if (length > 0 && line[length - 1] == '\n')
            line[length - 1] = '\0';
        if (takeUtf8Line(line))
            applySettingsLine(settings, line);
    }
    dosFclose(file);
    char hex[65];
    sha256Finish(hash, hex);
    if (digest != nullptr)
        std::memcpy(digest, hex, sizeof hex);
    return from;
}

bool toolsAreDefault(const SettingsRecord& settings)
{
    return std::strcmp(settings.MELTOOL, DefaultSettings.MELTOOL) == 0 &&
           std::strcmp(settings.PAKTOOL, DefaultSettings.PAKTOOL) == 0 &&
           std::strcmp(settings.VIWTOOL, DefaultSettings.VIWTOOL) == 0;
}

void resetTools(SettingsRecord& settings)
{
    std::memcpy(settings.MELTOOL, DefaultSettings.MELTOOL, sizeof settings.MELTOOL);
    std::memcpy(settings.PAKTOOL, DefaultSettings.PAKTOOL, sizeof settings.PAKTOOL);
    std::memcpy(settings.VIWTOOL, DefaultSettings.VIWTOOL, sizeof settings.VIWTOOL);
}
