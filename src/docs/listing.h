// SPDX-License-Identifier: GPL-3.0-or-later
// List lines, pages, cursor motion, date and time texts.
#pragma once
#include <cstdint>
#include "docs/catalogue.h"
#include "docs/program.h"
#include "screen/text.h"

constexpr int FirstListRow = 7;  // screen row of list line 0; a page's lines below it (pageRows)

TextAttr markAttr(uint16_t mark);
int drawPage(FileEntry** entries, int top, int count);
// Row index on screen row listRow; highlight 1 adds reverse to attr.
void drawListLine(FileEntry** entries, int index, int highlight, TextAttr attr, int listRow);
// The information line of row index (name, size, date, time, kind) and the
// page or file count on row 1.
void showInfo(ProgramContext& ctx, FileEntry** entries, int index, int count);
void moveCursor(ListState& list, FileEntry** entries, int16_t* cursor, int16_t* row, uint16_t key, int count);
char* formatDate(uint16_t date, char* buffer);
char* formatTime(uint16_t time, char* buffer);
