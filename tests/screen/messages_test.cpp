// SPDX-License-Identifier: GPL-3.0-or-later
// Centring, messages, the Yes/No choice and the critical-error box.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/crt/keyboard.h"
#include "platform/dos/memory.h"
#include "screen/cells.h"
#include "screen/child.h"
#include "screen/keyqueue.h"
#include "screen/keys.h"
#include "screen/messages.h"
#include "screen/screen.h"
#include "screen/stack.h"
#include "screen/text.h"

namespace {

struct Key {
    uint8_t scan;
    uint8_t shift;
    const char* bytes;
};
const Key Return{0x1C, 0, "\r"};
const Key Esc{0x00, 0, "\x1B"};
const Key LetterA{0x1D, 0, "a"};

void type(const std::vector<Key>& keys)
{
    for (const Key& k : keys)
        pushKey(k.scan, k.shift, k.bytes, static_cast<int>(std::strlen(k.bytes)));
}

class Reports : public ::testing::Test {
protected:
    void SetUp() override
    {
        keyQueueClear();
        clearScreen(' ', AttrWhite);
    }
    void TearDown() override { keyQueueClear(); }
    ScreenState screen;
};

TEST(CenterColumn, ByteLengthStandsForWidth)
{
    EXPECT_EQ(centerColumn(std::string(36, 'm').c_str()), 22);
    EXPECT_EQ(centerColumn(""), 40);
    EXPECT_EQ(centerColumn("終了しますか？"), 33);
    EXPECT_EQ(centerColumn(std::string(79, 'm').c_str()), 0);
    EXPECT_EQ(centerColumn(std::string(80, 'm').c_str()), 0);
    EXPECT_EQ(centerColumn(std::string(90, 'm').c_str()), 0) << "never left of column 0";
}

TEST_F(Reports, TheConfirmBoxCentresItsHeadingAndAnswersLikeYesNo)
{
    struct Case {
        const char* heading;
        int col;  // where each command drew its heading
    };
    const Case cases[] = {
        {"タイトルをコピーします", 29}, {"リストファイルを出力します", 27}, {"指定ファイルを圧縮します", 28},
    };
    for (const Case& c : cases) {
        clearScreen(' ', AttrWhite);
        type({Return});
        EXPECT_EQ(askConfirm(screen, c.heading), 0) << c.heading;
        // The same text drawn at that column on an empty row gives the same cells.
        putText(c.col, 20, c.heading, AttrYellow);
        for (int col = 23; col < 57; ++col)
            EXPECT_EQ(codeAt(col, 11), codeAt(col, 20)) << c.heading << ", column " << col;
        putText(26, 21, "よろしいですか？", AttrWhite);
        EXPECT_EQ(codeAt(26, 13), codeAt(26, 21));
        EXPECT_EQ(codeAt(41, 13), codeAt(41, 21));
    }
    type({Esc});
    EXPECT_EQ(askConfirm(screen, "タイトルをクリアします"), 1);
}

TEST_F(Reports, TheRetryRuleRepeatsUntilNoCriticalErrorOrEsc)
{
    // The handler's answers land in answer; an earlier answer is no attempt's.
    CriticalAnswer answer{11, true};
    int attempts = 0;
    // Two critical errors answered with a key, then a clean attempt.
    CriticalAnswer last = retryOnCriticalError(answer, [&] {
        if (++attempts <= 2)
            answer = CriticalAnswer{2, false};
    });
    EXPECT_EQ(attempts, 3);
    EXPECT_EQ(last.code, -1);
    EXPECT_FALSE(last.abandoned);

    attempts = 0;
    last = retryOnCriticalError(answer, [&] {
        ++attempts;
        answer = CriticalAnswer{0, true};
    });
    EXPECT_EQ(attempts, 1) << "ESC ends the retries";
    EXPECT_EQ(last.code, 0);
    EXPECT_TRUE(last.abandoned);

    answer = CriticalAnswer{2, true};
    last = attemptOnce(answer, [] {});
    EXPECT_EQ(last.code, -1) << "an attempt that raises none has no answer";
    EXPECT_FALSE(last.abandoned);
}

// Keys come one at a time from the scripted console, as typed; each case
// runs in a child, whose exit code is the answer (99: it asked for more keys).
struct YesNoCase {
    const char* what;
    std::vector<std::string> keys;
    int answer;
};

void PrintTo(const YesNoCase& c, std::ostream* os)
{
    *os << c.what;
}

class AskYesNo : public ::testing::TestWithParam<YesNoCase> {};

TEST_P(AskYesNo, AnswersByTheKeys)
{
    expectChildExit(nullptr, [&] {
        ScreenState screen;
        openScript(GetParam().keys);
        std::exit(askYesNo(screen, 44, 12, AttrWhite));
    }, GetParam().answer);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, AskYesNo,
    ::testing::Values(YesNoCase{"RETURN_at_once", {"RETURN"}, 0},
                      YesNoCase{"right_RETURN", {"RIGHT", "RETURN"}, 1},
                      YesNoCase{"right_left_RETURN", {"RIGHT", "LEFT", "RETURN"}, 0},
                      YesNoCase{"ESC_on_Yes", {"ESC"}, 1},
                      YesNoCase{"ESC_on_No", {"RIGHT", "ESC"}, 1},
                      YesNoCase{"right_twice_stays_on_No", {"RIGHT", "RIGHT", "RETURN"}, 1},
                      YesNoCase{"left_on_Yes_stays_on_Yes", {"LEFT", "RETURN"}, 0},
                      YesNoCase{"SHIFT_right_matches_nothing", {"S-RIGHT", "RETURN"}, 0},
                      YesNoCase{"CTRL_RETURN_matches_nothing", {"C-RETURN", "RIGHT", "RETURN"}, 1},
                      YesNoCase{"other_keys_go_on", {"a", "RIGHT", "q", "RETURN"}, 1}),
    [](const ::testing::TestParamInfo<YesNoCase>& info) { return std::string(info.param.what); });

TEST(AskYesNoScreen, TheChoiceIsShownInReverse)
{
    expectChildExit(nullptr, [&] {
        ScreenState screen;
        clearScreen(' ', AttrWhite);
        openScript({"RIGHT", "RETURN"});
        askYesNo(screen, 44, 12, AttrWhite);
        bool ok = bytesAt(44, 12, 5) == " Yes " && bytesAt(50, 12, 5) == " N o ";
        ok = ok && attrAt(44, 12) == AttrWhite && attrAt(48, 12) == AttrWhite;
        ok = ok && attrAt(50, 12) == (AttrWhite | AttrReverseBit) && attrAt(54, 12) == (AttrWhite | AttrReverseBit);
        ok = ok && attrAt(49, 12) == AttrWhite;
        std::exit(ok ? 0 : 1);
    }, 0);
}

TEST_F(Reports, ShowMessageTakesOneKeyKeepsTheRestAndClearsRow24)
{
    putText(0, 24, "old text", AttrRed);
    type({LetterA, LetterA, Return});
    showMessage(screen, "対象ファイルがありません。何かキーを押してください");
    uint8_t ch = 0;
    EXPECT_EQ(readKey(screen, &ch), 0x001D);
    flushKeys();
    EXPECT_EQ(readKey(screen, &ch), KeyReturn);
    flushKeys();
    EXPECT_EQ(biosKeyWaiting(), 0);
    EXPECT_EQ(bytesAt(0, 24, 80), std::string(80, ' '));
    EXPECT_EQ(attrAt(0, 24), AttrWhite);
}

TEST_F(Reports, CriticalErrorBoxRecordsTheAnswerAndRestoresTheScreen)
{
    putText(30, 12, "漢字 under the box", AttrYellow);
    Planes before = Planes::now();
    int blocks = dosBlocksInUse();

    type({LetterA});
    EXPECT_EQ(onCriticalError(0, 0x0702, &screen), 3) << "the failing call fails";
    EXPECT_EQ(screen.critical.code, 2) << "only the low byte is the code";
    EXPECT_FALSE(screen.critical.abandoned);
    EXPECT_TRUE(Planes::now() == before);
    EXPECT_EQ(dosBlocksInUse(), blocks);

    type({Esc});
    onCriticalError(0, 10, &screen);
    EXPECT_EQ(screen.critical.code, 10);
    EXPECT_TRUE(screen.critical.abandoned);

    type({Return});
    onCriticalError(0, 0, &screen);
    EXPECT_FALSE(screen.critical.abandoned) << "a new error clears the last answer";
    EXPECT_TRUE(Planes::now() == before);
}

// With no memory for the save, the box stays on the screen, which shows
// its text; the level saved before it is not popped.
struct BoxCase {
    int code;
    const char* text;
};

void PrintTo(const BoxCase& c, std::ostream* os)
{
    *os << "code " << c.code;
}

class CriticalBoxWithoutMemory : public ::testing::TestWithParam<BoxCase> {};

TEST_P(CriticalBoxWithoutMemory, DrawsTheBoxAndPopsNothing)
{
    expectChildExit("memblock@4", [&] {  // the first push takes blocks 1-3
        ScreenState screen;
        clearScreen(' ', AttrWhite);
        putText(0, 0, "level 1", AttrWhite);
        Planes level1 = Planes::now();
        bool ok = pushScreen(screen) == 0;
        putText(0, 0, "level 2", AttrWhite);
        type({LetterA});
        onCriticalError(0, static_cast<uint16_t>(GetParam().code), &screen);
        std::string text = GetParam().text;
        int col = centerColumn(text.c_str());
        ok = ok && codeAt(23, 10) == 0x9C && codeAt(56, 14) == 0x9F && attrAt(23, 10) == AttrRed;
        ok = ok && bytesAt(42, 14, 13) == " Hit Any Key " && screen.critical.code == GetParam().code;
        if (text.empty()) {
            ok = ok && bytesAt(24, 12, 32) == std::string(32, ' ');
        } else {
            putText(col, 13, text.c_str(), AttrWhite);  // the same text drawn again below
            for (int c = 24; c < 56; ++c)
                ok = ok && codeAt(c, 12) == codeAt(c, 13);
        }
        ok = ok && bytesAt(0, 0, 7) == "level 2";
        ok = ok && popScreen(screen) == 0 && Planes::now() == level1 && popScreen(screen) == -1;
        std::exit(ok ? 0 : 1);
    }, 0);
}

INSTANTIATE_TEST_SUITE_P(Codes, CriticalBoxWithoutMemory,
                         ::testing::Values(BoxCase{0, "ディスクが書き込み禁止です"},
                                           BoxCase{2, "ドライブの準備が出来ていません"},
                                           BoxCase{3, ""},
                                           BoxCase{12, "一般的なディスク不良です"},
                                           BoxCase{13, ""}));

// After the key the screen's hook runs with its owner (the frame puts the
// start state back there), then the program ends with the code.
TEST(FatalError, EndsWithItsExitCodeAfterAKeyAndTheHook)
{
    expectChildExit(nullptr, [&] {
        ScreenState screen;
        pushKey(0x1D, 0, "a", 1);
        fatalError(screen, "ファイルポインタエラーです : X.JSW", 4);
    }, 4);
    expectChildExit(nullptr, [&] {
        ScreenState screen;
        int hookExit = 9;
        setFatalHook(screen, {[](void* owner) { std::exit(*static_cast<int*>(owner)); }, &hookExit});
        pushKey(0x1D, 0, "a", 1);
        fatalError(screen, "ファイルポインタエラーです : X.JSW", 4);
    }, 9);
}

}  // namespace
