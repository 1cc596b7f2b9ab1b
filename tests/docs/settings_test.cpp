// SPDX-License-Identifier: GPL-3.0-or-later
// ZAM.CFG lines and the PATH candidates.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "docs/settings.h"

namespace {

struct LineCase {
    const char* line;
    // Expected afterwards (defaults: DATE 0, VIWLINE 10, FPMODE 0, tools as shipped).
    int DATE;
    int VIWLINE;
    int FPMODE;
    const char* MELTOOL;
    const char* PAKTOOL;
};

const char* const Mel = "lha e -m";
const char* const Pak = "lha u -m";

TEST(SettingsLine, OneLineSetsOneValue)
{
    const LineCase cases[] = {
        {"MELTOOL = lha e -m ; extract", 0, 10, 0, "lha e -m", Pak},
        {"MELTOOL = lha x", 0, 10, 0, "lha x", Pak},
        {"MELTOOL\t=\tlha x\t", 0, 10, 0, "lha x", Pak},
        {"PAKTOOL =   lha  a   -m  ", 0, 10, 0, Mel, "lha  a   -m"},  // inner runs kept
        {"PAKTOOL = a=b", 0, 10, 0, Mel, "a=b"},                     // the first "=" starts it
        {"PAKTOOL =", 0, 10, 0, Mel, ""},                            // empty replaces
        {"PAKTOOL = ;comment", 0, 10, 0, Mel, ""},
        {"PAKTOOL", 0, 10, 0, Mel, Pak},                             // no "=": as it was
        {"PAKTOOL lha a", 0, 10, 0, Mel, Pak},
        {"VIWLINE = 15", 0, 15, 0, Mel, Pak},
        {"VIWLINE =15 lines", 0, 15, 0, Mel, Pak},                   // text after the number ignored
        {"  VIWLINE=  7", 0, 10, 0, Mel, Pak},                       // first word is "VIWLINE="
        {"VIWLINE=15", 0, 10, 0, Mel, Pak},
        {"VIWLINE = abc", 0, 10, 0, Mel, Pak},
        {"VIWLINE 15", 0, 10, 0, Mel, Pak},
        {"VIWLINE = 99999", 0, 32767, 0, Mel, Pak},                 // held at the 16-bit range
        {"VIWLINE = -99999", 0, -32768, 0, Mel, Pak},
        {"VIWLINE = 123456789012345678901234567890", 0, 32767, 0, Mel, Pak},
        {"DATE = 1", 1, 10, 0, Mel, Pak},
        {"DATE = -1", -1, 10, 0, Mel, Pak},
        {"DATE = +2", 2, 10, 0, Mel, Pak},
        {"FPMODE = 1", 0, 10, 1, Mel, Pak},
        {"   ; DATE = 1", 0, 10, 0, Mel, Pak},                       // indented comment
        {"\t;FPMODE = 1", 0, 10, 0, Mel, Pak},
        {"date = 1", 0, 10, 0, Mel, Pak},                            // keys are upper case
        {"DATES = 1", 0, 10, 0, Mel, Pak},
        {"DAT = 1", 0, 10, 0, Mel, Pak},
        {"COLOR = 3", 0, 10, 0, Mel, Pak},
        {"", 0, 10, 0, Mel, Pak},
        {"   ", 0, 10, 0, Mel, Pak},
    };
    SettingsRecord settings;
    for (const LineCase& c : cases) {
        resetSettings(settings);
        applySettingsLine(settings, c.line);
        EXPECT_EQ(settings.DATE, c.DATE) << c.line;
        EXPECT_EQ(settings.VIWLINE, c.VIWLINE) << c.line;
        EXPECT_EQ(settings.FPMODE, c.FPMODE) << c.line;
        EXPECT_STREQ(settings.MELTOOL, c.MELTOOL) << c.line;
        EXPECT_STREQ(settings.PAKTOOL, c.PAKTOOL) << c.line;
        EXPECT_STREQ(settings.VIWTOOL, "jstxt -p") << c.line;
    }
}

TEST(SettingsLine, LaterLinesOverrideEarlierOnes)
{
    SettingsRecord settings;
    applySettingsLine(settings, "VIWTOOL = one");
    applySettingsLine(settings, "UNKNOWN = two");
    applySettingsLine(settings, "VIWLINE = 3");
    applySettingsLine(settings, "VIWTOOL = three");
    EXPECT_STREQ(settings.VIWTOOL, "three");
    EXPECT_EQ(settings.VIWLINE, 3);
}

TEST(SettingsLine, LongTextValuesAreCutAt79Bytes)
{
    SettingsRecord settings;
    std::string line = "MELTOOL = " + std::string(100, 'x') + " ; rest";
    applySettingsLine(settings, line.c_str());
    EXPECT_EQ(std::string(settings.MELTOOL), std::string(79, 'x'));

    // 40 double-byte characters are 80 bytes: the cut keeps 39 whole ones.
    std::string kanji;
    for (int i = 0; i < 40; ++i)
        kanji += "漢";
    line = "VIWTOOL = " + kanji;
    applySettingsLine(settings, line.c_str());
    EXPECT_EQ(std::strlen(settings.VIWTOOL), 78u);
    EXPECT_EQ(std::string(settings.VIWTOOL), kanji.substr(0, 78));
    // One ASCII byte first: 79 bytes end on a whole character.
    line = "VIWTOOL = a" + kanji;
    applySettingsLine(settings, line.c_str());
    EXPECT_EQ(std::string(settings.VIWTOOL), "a" + kanji.substr(0, 78));
}

TEST(SettingsLine, BinaryGarbageChangesNothingItDoesNotName)
{
    SettingsRecord settings;
    const char garbage[] = "\x81\xff\x01\x7f=\x1b[2J;\xfc\xfc";
    applySettingsLine(settings, garbage);
    applySettingsLine(settings, "\xff\xfe\xfd");
    applySettingsLine(settings, "MELTOOL\x01= x");
    EXPECT_STREQ(settings.MELTOOL, Mel);
    EXPECT_EQ(settings.VIWLINE, 10);
}

TEST(SettingsCandidate, BackslashOnlyWhereTheElementLacksOne)
{
    struct Case {
        std::string element;
        const char* candidate;  // nullptr: skipped
    } cases[] = {
        {"A:\\TOOLS", "A:\\TOOLS\\ZAM.CFG"},
        {"A:\\TOOLS\\", "A:\\TOOLS\\ZAM.CFG"},
        {"A:\\", "A:\\ZAM.CFG"},
        {"\\", "\\ZAM.CFG"},
        // 表 is 95h 5Ch: its second byte is no separator.
        {"A:\\表", "A:\\表\\ZAM.CFG"},
        {"A:\\表\\", "A:\\表\\ZAM.CFG"},
        {"A:\\" + std::string(245, 'D'), nullptr},  // the candidate would be 256 characters
        {"A:\\" + std::string(245, 'D') + "\\", nullptr},
    };
    for (const Case& c : cases) {
        char out[256];
        std::memset(out, 0x55, sizeof out);
        bool made = makeSettingsCandidate(c.element.data(), static_cast<int>(c.element.size()), out);
        if (c.candidate == nullptr) {
            EXPECT_FALSE(made) << c.element.size();
        } else {
            ASSERT_TRUE(made) << c.element;
            EXPECT_STREQ(out, c.candidate);
        }
    }
    // 255 characters exactly still make a candidate.
    for (std::string longest : {"A:\\" + std::string(244, 'D'), "A:\\" + std::string(244, 'D') + "\\"}) {
        char out[256];
        ASSERT_TRUE(makeSettingsCandidate(longest.data(), static_cast<int>(longest.size()), out));
        EXPECT_EQ(std::strlen(out), 255u);
    }
}

}  // namespace
