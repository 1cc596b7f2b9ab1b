// SPDX-License-Identifier: GPL-3.0-or-later
// Messages on row 24, fatal ends, the Yes/No choice and the DOS
// critical-error handler.
#include "screen/messages.h"

#include <cstdio>
#include <cstring>

#include "platform/programs/command.h"
#include "platform/dos/dos.h"
#include "platform/crt/crt.h"
#include "platform/crt/keyboard.h"
#include "platform/text/sjis.h"
#include "screen/keys.h"
#include "screen/screen.h"
#include "screen/stack.h"
#include "screen/text.h"

namespace {

constexpr const char* YesNoTexts[2] = {" Yes ", " N o "};

// Texts of the critical-error box by DOS code 0-12; higher codes show none.
constexpr const char* CriticalTexts[13] = {
    "ディスクが書き込み禁止です",
    "",
    "ドライブの準備が出来ていません",
    "",
    "",
    "",
    "シークエラーが発生しました",
    "",
    "セクタが見つかりません",
    "",
    "書き込みに失敗しました",
    "読み込みに失敗しました",
    "一般的なディスク不良です",
};

}  // namespace

// Byte length stands for width; a text longer than the row starts at column 0.
int centerColumn(const char* text)
{
    int length = static_cast<int>(std::strlen(text));
    return length >= 80 ? 0 : (80 - length) / 2;
}

void showRowText(const char* text, uint8_t attr)
{
    clearRow(lastRow());
    putText(centerColumn(text), lastRow(), text, attr);
}

void showMessage(ScreenState& screen, const char* text)
{
    showRowText(text, AttrBlinkWhite);
    dosConsoleRead();
    flushKeys();
    clearRow(lastRow());
    forgetKeyLabels(screen.labels);
}

void sayRefused(ScreenState& screen, const std::u32string& first)
{
    SavedRow saved = saveRow(lastRow());
    int16_t suppressed = screen.labels.suppressed;
    screen.labels.suppressed = 1;
    std::u32string refused = first;
    for (;;) {
        std::string note = " ";
        for (char32_t c : refusedNote(refused, TextColumns - 2)) {
            unsigned char bytes[2];
            note.append(reinterpret_cast<const char*>(bytes), static_cast<size_t>(unicodeToSjis(c, bytes)));
        }
        note += ' ';
        showRowText(note.c_str(), AttrRedReverse);
        while (!biosKeyWaiting())
            drawClock();
        if (!biosWaitingRefused(refused))
            break;
        biosDropKey();
    }
    restoreRow(saved);
    screen.labels.suppressed = suppressed;
}

int reportProgram(ScreenState& screen, int status, const char* line)
{
    if (status == 0)
        return 0;
    char message[80];
    int length = static_cast<int>(std::strcspn(line, " \t"));
    std::snprintf(message, sizeof message, "%s : %.*s",
                  status == ComNotFound ? "コマンドを実行できません" : "コマンドがエラーで終了しました",
                  length > 40 ? 40 : length, line);
    showMessage(screen, message);
    return 1;
}

void fatalError(ScreenState& screen, const char* text, int exitCode)
{
    showRowText(text, AttrBlinkWhite);
    dosConsoleRead();
    if (screen.fatal.run != nullptr)
        screen.fatal.run(screen.fatal.owner);
    dosExit(exitCode);
}

void setFatalHook(ScreenState& screen, FatalHook hook)
{
    screen.fatal = hook;
}

int askYesNo(ScreenState& screen, int col, int row, uint8_t attr, int choice)
{
    putText(col + 6, row, YesNoTexts[1], attr);
    if (choice == 1) {
        putText(col, row, YesNoTexts[0], attr);
        col += 6;
    }
    for (;;) {
        putText(col, row, YesNoTexts[choice], static_cast<TextAttr>(attr | AttrReverseBit));
        uint8_t ch;
        uint16_t key = readKey(screen, &ch);
        if (key == KeyRight) {
            if (choice == 0) {
                putText(col, row, YesNoTexts[0], attr);
                choice = 1;
                col += 6;
            }
        } else if (key == KeyLeft) {
            if (choice == 1) {
                putText(col, row, YesNoTexts[1], attr);
                choice = 0;
                col -= 6;
            }
        } else if (key == KeyReturn) {
            return choice;
        } else if (key == KeyEsc) {
            return 1;
        } else if (key == KeyMouse) {
            // A click on Yes or No marks it and answers, as the keys would.
            int yes = col - 6 * choice;
            for (int c = 0; c < 2; ++c) {
                if (!clickedIn(screen, yes + 6 * c, row, 5))
                    continue;
                putText(col, row, YesNoTexts[choice], attr);
                putText(yes + 6 * c, row, YesNoTexts[c], static_cast<TextAttr>(attr | AttrReverseBit));
                return c;
            }
        }
        flushKeys();
    }
}

int askQuit(ScreenState& screen)
{
    drawBox(20, 11, 60, 13, 4, AttrRed);
    putText(25, 12, "終了しますか？", AttrWhite);
    return askYesNo(screen, 44, 12, AttrWhite);
}

int askConfirm(ScreenState& screen, const char* heading)
{
    drawBox(22, 10, 57, 14, 4, AttrCyan);
    putText((80 - textWidth(heading)) / 2, 11, heading, AttrYellow);
    putText(26, 13, "よろしいですか？", AttrWhite);
    return askYesNo(screen, 45, 13, AttrWhite);
}

void showWorkBox(const char* text)
{
    drawBox(28, 11, 51, 14, 4, AttrCyan);
    putText(32, 12, text, AttrBlinkWhite);
    putText(30, 13, "しばらくお待ち下さい", AttrBlinkWhite);
}

// Shows the box, records the code and lets the failing call fail (3). When
// the screen could not be saved the box stays: no older level is popped.
int onCriticalError(uint16_t, uint16_t errorCode, void* context)
{
    ScreenState& screen = *static_cast<ScreenState*>(context);
    SavedScreen saved(screen);
    drawBox(23, 10, 56, 14, 4, AttrRed);
    int code = errorCode & 0xFF;
    const char* text = code < 13 ? CriticalTexts[code] : "";
    putText(centerColumn(text), 12, text, AttrWhite);
    screen.critical.code = static_cast<int16_t>(code);
    screen.critical.abandoned = false;
    putText(42, 14, " Hit Any Key ", AttrWhite);
    if (dosConsoleRead() == 0x1B)
        screen.critical.abandoned = true;
    return 3;
}
