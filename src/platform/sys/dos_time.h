// SPDX-License-Identifier: GPL-3.0-or-later
// DOS packed date and time <-> host seconds, in local time: date bits
// 15-9 year - 1980, 8-5 month, 4-0 day; time bits 15-11 hour, 10-5
// minute, 4-0 seconds / 2.
#pragma once
#include <cstdint>

// Before 1980 (or a time the host cannot convert): 1980-01-01 00:00:00;
// after 2107: 2107-12-31 23:59:58, the last the packed form holds.
void dosPackTime(long long seconds, uint16_t* time, uint16_t* date);
// Seconds since the epoch of a packed local date and time.
long long dosUnpackTime(uint16_t time, uint16_t date);

// The fields of a packed date and time, as stored (a month 13 or a day 0
// stays so): year 1980-2107, month, day, hour, minute, second (even).
struct DosFields {
    int year, month, day, hour, minute, second;
};
constexpr DosFields dosFields(uint16_t time, uint16_t date)
{
    return {(date >> 9) + 1980, (date >> 5) & 0x0F, date & 0x1F, time >> 11, (time >> 5) & 0x3F, (time & 0x1F) * 2};
}
