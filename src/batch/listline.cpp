// SPDX-License-Identifier: GPL-3.0-or-later
// The lines of --list (and --search): tab-separated or JSON Lines.
#include "batch/listline.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "batch/hosttext.h"
#include "docs/kinds.h"
#include "platform/sys/dos_time.h"
#include "platform/text/sjis.h"

namespace {

void appendJsonString(std::string& out, const std::string& text)
{
    out += '"';
    size_t from = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '"' && text[i] != '\\')
            continue;
        out.append(text, from, i - from);
        out += '\\';
        from = i;
    }
    out.append(text, from, std::string::npos);
    out += '"';
}

const char* kindWord(int16_t kind)
{
    switch (kind) {
    case KindIchitaro:
        return "ichitaro";
    case KindHanako:
        return "hanako";
    default:
        return "sanshiro";
    }
}

// "1998-03-02T10:15:00", local time. The text up to the minute is kept in
// last for the last minute converted: where the zone's offset is whole
// minutes (the seconds of local and universal time agree), every time of
// that minute shares it. A minute starts at a multiple of 60 seconds.
void appendIsoTime(std::string& out, long long seconds, IsoMinute& last);

// A member's DOS date and time, local time as stored: written as they are
// when they name a real day and time, else (a month 13, a day 0 ...) as
// the C library reads them into a time.
void appendDosTime(std::string& out, uint16_t time, uint16_t date, IsoMinute& last)
{
    static const int Days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    auto [year, month, day, hour, minute, second] = dosFields(time, date);
    bool leap = year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
    if (month < 1 || month > 12 || day < 1 || day > Days[month - 1] + (month == 2 && leap) || hour > 23 ||
        minute > 59 || second > 59) {
        appendIsoTime(out, dosUnpackTime(time, date), last);
        return;
    }
    char text[] = "0000-00-00T00:00:00";
    int fields[][2] = {{year, 4}, {month, 7}, {day, 10}, {hour, 13}, {minute, 16}, {second, 19}};
    for (auto [value, end] : fields)
        for (int at = end - 1; value != 0; --at, value /= 10)
            text[at] = char('0' + value % 10);
    out.append(text, sizeof text - 1);
}

void appendIsoTime(std::string& out, long long seconds, IsoMinute& last)
{
    long long second = ((seconds % 60) + 60) % 60;
    long long minute = (seconds - second) / 60;
    if (!last.cached || minute != last.minute) {
        time_t t = static_cast<time_t>(seconds);
        struct tm local;
        last.cached = false;
        if (localtime_r(&t, &local) == nullptr)
            return;
        std::strftime(last.head, sizeof last.head, "%Y-%m-%dT%H:%M:", &local);
        if (local.tm_sec != second) {
            char sec[4];
            std::snprintf(sec, sizeof sec, "%02d", local.tm_sec);
            out += last.head;
            out += sec;
            return;
        }
        last.cached = true;
        last.minute = minute;
    }
    out += last.head;
    out += char('0' + second / 10);
    out += char('0' + second % 10);
}

void appendDate(std::string& out, const TitleRecord& r, IsoMinute& last)
{
    if (r.fromDos)
        appendDosTime(out, r.dosTime, r.dosDate, last);
    else
        appendIsoTime(out, r.seconds, last);
}

}  // namespace

void appendLine(std::string& out, bool json, const std::string& pathText, const TitleRecord& r, IsoMinute& last)
{
    std::string title = sjisToEscapedUtf8(r.title, r.titleLength);
    if (json) {
        out += "{\"path\":";
        appendJsonString(out, pathText);
        out += ",\"member\":";
        appendJsonString(out, hostText(r.member));
        out += ",\"kind\":\"";
        out += kindWord(r.kind);
        out += "\",\"title\":";
        appendJsonString(out, title);
        out += ",\"title_hex\":\"";
        static const char Hex[] = "0123456789abcdef";
        for (int i = 0; i < r.titleLength; ++i) {
            auto c = static_cast<unsigned char>(r.title[i]);
            out += Hex[c >> 4];
            out += Hex[c & 15];
        }
        out += "\",\"size\":";
        out += std::to_string(r.size);
        out += ",\"date\":\"";
        appendDate(out, r, last);
        out += "\"}\n";
        return;
    }
    out += pathText;
    out += '\t';
    if (!r.member.empty())
        out += hostText(r.member);
    out += '\t';
    out += kindWord(r.kind);
    out += '\t';
    out += title;
    out += '\t';
    out += std::to_string(r.size);
    out += '\t';
    appendDate(out, r, last);
    out += '\n';
}

// A path given on the command line as the listing writes it: each
// component as hostText writes a name.
std::string hostPathText(const std::string& path)
{
    std::string text;
    size_t from = 0;
    for (;;) {
        size_t slash = path.find('/', from);
        text += hostText(path.substr(from, slash == std::string::npos ? std::string::npos : slash - from));
        if (slash == std::string::npos)
            return text;
        text += '/';
        from = slash + 1;
    }
}

void prepareListLines()
{
    sjisCodeToUnicode(0x8140);
    if (std::getenv("TZ") == nullptr)
        setenv("TZ", ":/etc/localtime", 0);
}
