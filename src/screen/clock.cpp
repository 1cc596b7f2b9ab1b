// SPDX-License-Identifier: GPL-3.0-or-later
// The date-and-time field at 61,0: "YY-MM-DD HH:MM" from the calendar clock.
#include "platform/sys/clock.h"
#include "screen/text.h"

namespace {

// Two BCD digits of a byte.
void putBcd(char* out, uint8_t value)
{
    out[0] = static_cast<char>('0' + (value >> 4));
    out[1] = static_cast<char>('0' + (value & 0x0F));
}

}  // namespace

void drawClock()
{
    uint8_t calendar[6];
    biosReadCalendar(calendar);
    char clockText[] = "00-00-00 00:00";
    putBcd(clockText + 0, calendar[0]);
    // The month is a plain number 1-12 in the high nibble, not BCD.
    int month = calendar[1] >> 4;
    clockText[3] = static_cast<char>('0' + month / 10);
    clockText[4] = static_cast<char>('0' + month % 10);
    putBcd(clockText + 6, calendar[2]);
    putBcd(clockText + 9, calendar[3]);
    putBcd(clockText + 12, calendar[4]);
    putText(61, 0, clockText, AttrYellow);
}
