// SPDX-License-Identifier: GPL-3.0-or-later
// Messages, Yes/No, fatal errors and the critical-error handler.
#pragma once
#include <cstdint>
#include <string>

#include "platform/dos/dos.h"

struct ScreenState;

// How a critical-error box was answered: code -1 when none was raised,
// else the DOS code; abandoned when ESC answered it. A critical-error
// handler writes it where it was installed to (its context): the screen's
// for the full screen's box, onCriticalError.
struct CriticalAnswer {
    int16_t code = -1;
    bool abandoned = false;
};

// The critical-error handler with its context (what it answers into) while
// this lives; no handler once it ends, so none outlives its context.
class CriticalHandlerScope {
public:
    CriticalHandlerScope(CriticalHandler handler, void* context) { dosSetCriticalHandler(handler, context); }
    ~CriticalHandlerScope() { dosSetCriticalHandler(nullptr); }
    CriticalHandlerScope(const CriticalHandlerScope&) = delete;
    CriticalHandlerScope& operator=(const CriticalHandlerScope&) = delete;
};

// One attempt (a callable doing one DOS call or a few) with answer, where
// the installed handler writes, cleared first: how the box of the last
// critical error it raised was answered (code -1 when it raised none).
template <typename Attempt>
CriticalAnswer attemptOnce(CriticalAnswer& answer, Attempt&& attempt)
{
    answer = CriticalAnswer{};
    attempt();
    return answer;
}

// The critical-error retry rule: runs attempt again as long as it raised a
// critical error and the user answered the error box with a key other than
// ESC. The last attempt's answer: code -1 when it raised none (it may still
// have failed in the ordinary way), else abandoned (ESC gave it up).
template <typename Attempt>
CriticalAnswer retryOnCriticalError(CriticalAnswer& answer, Attempt&& attempt)
{
    for (;;) {
        CriticalAnswer last = attemptOnce(answer, attempt);
        if (last.code == -1 || last.abandoned)
            return last;
    }
}

int centerColumn(const char* text);
// Clears row 24 and centres text on it in attr (hints, notes, prompts).
void showRowText(const char* text, uint8_t attr);
// Shows text on row 24 until a key, then clears the row (the labels come
// back with the next drawKeyLabels).
void showMessage(ScreenState& screen, const char* text);
// Characters code page 932 cannot hold, typed or pasted into an edit
// (KeyRefused), named on row 24 until the next key, which is left waiting;
// then the row is as it was. Refused characters that come meanwhile are
// named in their turn.
void sayRefused(ScreenState& screen, const std::u32string& refused);
// How a program run ended (comRun's result, or comLastStatus), said on row 24
// with showMessage unless it succeeded: "コマンドを実行できません : PROGRAM"
// when it could not be run, "コマンドがエラーで終了しました : PROGRAM" when it
// ended with an error (PROGRAM: the line's first word). 1 when it was said.
int reportProgram(ScreenState& screen, int status, const char* line);
// The way back to the start state that a fatal error takes before the
// program ends: run(owner); nothing when run is null (nothing to put back).
struct FatalHook {
    void (*run)(void* owner) = nullptr;
    void* owner = nullptr;
};
// Shows text on row 24, waits for a key, runs screen's fatal hook (the
// frame's way back to the start state) and ends with exitCode.
[[noreturn]] void fatalError(ScreenState& screen, const char* text, int exitCode);
void setFatalHook(ScreenState& screen, FatalHook hook);
// " Yes " at (col, row), " N o " six cells right; the cursor keys choose,
// RETURN answers (0 Yes, 1 No), ESC is No. choice: the one marked first.
int askYesNo(ScreenState& screen, int col, int row, uint8_t attr, int choice = 0);
// The confirmation box (22,10)-(57,14): heading centred on row 11,
// "よろしいですか？" and Yes/No on row 13. 0 when answered Yes, as askYesNo.
int askConfirm(ScreenState& screen, const char* heading);
// "終了しますか？" in the red box (20,11)-(60,13); 0 when answered Yes.
int askQuit(ScreenState& screen);
// The box (28,11)-(51,14) shown while a command works: text (16 cells) on
// row 12, "しばらくお待ち下さい" below it, both blinking.
void showWorkBox(const char* text);
// The full screen's critical-error handler, installed with the screen
// (a ScreenState) as its context: the box over the screen until a key, its
// answer in the screen's critical; the failing call fails (3).
int onCriticalError(uint16_t deviceInfo, uint16_t errorCode, void* screen);
