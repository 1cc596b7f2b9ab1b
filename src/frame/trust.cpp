// SPDX-License-Identifier: GPL-3.0-or-later
// The trust question: a red box listing the commands the file sets, Yes/No,
// the answer kept by the file's digest.
#include "frame/trust.h"

#include <cstring>

#include "docs/settings.h"
#include "platform/dos/userdirs.h"
#include "screen/keys.h"
#include "screen/messages.h"
#include "screen/text.h"

namespace {

struct ToolLine {
    const char* key;
    const char* value;
};

constexpr int BoxLeft = 4;
constexpr int BoxRight = 75;
constexpr int BoxTop = 7;
constexpr int ValueRoom = 56;   // bytes of a command shown after "KEY = "

// Draws the question over a blank screen; 0 when answered Yes.
int askAboutTools(ScreenState& screen, const SettingsRecord& settings)
{
    const ToolLine tools[] = {
        {"MELTOOL", settings.MELTOOL}, {"PAKTOOL", settings.PAKTOOL}, {"VIWTOOL", settings.VIWTOOL}};
    clearScreen(' ', AttrWhite);
    drawBox(BoxLeft, BoxTop, BoxRight, BoxTop + 8, 4, AttrRed);
    putText(BoxLeft + 3, BoxTop + 1, "このディレクトリの ZAM.CFG は次のコマンドを実行します", AttrYellow);
    int row = BoxTop + 3;
    for (const ToolLine& tool : tools) {
        char shown[ValueRoom + 16];
        int length = static_cast<int>(std::strlen(tool.value));
        if (length > ValueRoom)
            length = splitsAt(tool.value, ValueRoom - 1) ? ValueRoom - 1 : ValueRoom;
        std::memcpy(shown, tool.key, 7);
        std::memcpy(shown + 7, " = ", 3);
        std::memcpy(shown + 10, tool.value, length);
        shown[10 + length] = '\0';
        putText(BoxLeft + 5, row++, shown, AttrWhite);
    }
    putText(BoxLeft + 3, BoxTop + 7, "これらのコマンドを使用しますか？", AttrWhite);
    // No is marked first: a RETURN pressed without reading runs nothing.
    return askYesNo(screen, BoxLeft + 38, BoxTop + 7, AttrWhite, 1);
}

}  // namespace

void trustStartSettings(ProgramContext& ctx, int from, const char* digest)
{
    SettingsRecord& settings = ctx.settings;
    if (from != SettingsFromStartDir || toolsAreDefault(settings))
        return;
    int answer = trustAnswer(digest);
    if (answer == -1) {
        answer = askAboutTools(ctx.screen, settings) == 0 ? 1 : 0;
        if (rememberTrust(digest, answer) != 0)
            showMessage(ctx.screen, "回答を記録できません（次回も確認します）");
        // The labels the question's key reader drew went with the screen:
        // the list's first wait draws them again.
        clearScreen(' ', AttrWhite);
        forgetKeyLabels(ctx.screen.labels);
    }
    if (answer != 1)
        resetTools(settings);
}
