// SPDX-License-Identifier: GPL-3.0-or-later
// The help window: two pages in the directory list, one in the archive view.
#include "commands/help.h"

#include "platform/crt/keyboard.h"
#include "screen/stack.h"
#include "screen/text.h"

namespace {

// Each item is 30 cells up to its "…", so every "…" stands in column 41.
const char* const DirectoryPage1[] = {
    "・カーソル（↑↓）　　　　　　… カーソルの移動",
    "・リターン　　　　　　　　　　… タイトル変更ファイル選択",
    "・ＥＳＣ　　　　　　　　　　　… プログラムの終了",
    "・ROLL UP / カーソル（←）　　… 前頁へ移動",
    "・ROLL DOWN / カーソル（→）　… 次頁へ移動",
    "・ＨＯＭＥ　　　　　　　　　　… 先頭へ移動",
    "・ＨＥＬＰ / ［Ｈ］　　　　　 … コマンドヘルプ",
    "・［Ｓ］　　　　　　　　　　　… ファイルソート",
    "・［Ｘ］　　　　　　　　　　　… ＤＯＳコマンド実行",
    "・［Ｒ］　　　　　　　　　　　… ファイル名の変更",
    "・［Ｃ］　　　　　　　　　　　… タイトルのコピー",
    "・［Ｄ］　　　　　　　　　　　… タイトルのクリア",
    "・［Ｌ］　　　　　　　　　　　… ドライブの変更",
    "・［Ｐ］　　　　　　　　　　　… ファイルの圧縮",
    "・［Ｊ］　　　　　　　　　　　… アプリケーション起動",
    "・［Ｖ］　　　　　　　　　　　… 文書ファイルの閲覧",
    "",
};
const char* const DirectoryPage2[] = {
    "・［Ｆ］　　　　　　　　　　　… 頁数／ファイル数切り替え",
    "・［Ｔ］　　　　　　　　　　　… タイトルリスト出力",
    "・ＣＴＲＬ＋Ｒ　　　　　　　　… ファイル一覧の再読み込み",
    "",
};
const char* const ArchivePage[] = {
    "・カーソル（↑↓）　　　　　　… カーソルの移動",
    "・ＥＳＣ　　　　　　　　　　　… 圧縮閲覧モードの終了",
    "・ROLL UP / カーソル（←）　　… 前頁へ移動",
    "・ROLL DOWN / カーソル（→）　… 次頁へ移動",
    "・ＨＯＭＥ　　　　　　　　　　… 先頭へ移動",
    "・ＨＥＬＰ / ［Ｈ］　　　　　 … コマンドヘルプ",
    "・［Ｘ］　　　　　　　　　　　… ＤＯＳコマンド実行",
    "・［Ｍ］　　　　　　　　　　　… 圧縮ファイルの解凍",
    "",
};

// The frame from row top to row bottom, the heading, and the items from row top + 2.
void drawHelpPage(int top, int bottom, const char* const* items)
{
    drawBox(8, top, 70, bottom, 4, AttrCyan);
    putText(31, top, "【ヘルプメニュー】", AttrYellow);
    for (int i = 0; items[i][0] != '\0'; i++)
        putText(11, top + 2 + i, items[i], AttrWhite);
}

}  // namespace

void showHelp(ScreenState& screen, int archiveFlag)
{
    if (archiveFlag == 0) {
        SavedScreen first(screen);
        drawHelpPage(3, 22, DirectoryPage1);
        putText(60, 22, "[ Next ]", AttrYellow);
        dosConsoleRead();
    }
    SavedScreen page(screen);
    if (archiveFlag == 0)
        drawHelpPage(3, 8, DirectoryPage2);
    else
        drawHelpPage(5, 16, ArchivePage);
    dosConsoleRead();
}
