// SPDX-License-Identifier: GPL-3.0-or-later
// Pack (directory list) and Melt (archive list): the marked rows are handed
// to the external archiver, five names to a command line, through the
// command interpreter (no shell).
#include "archive/pack.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "archive/browse.h"
#include "commands/selection.h"
#include "docs/listing.h"
#include "docs/settings.h"
#include "platform/programs/command.h"
#include "platform/dos/dos.h"
#include "platform/dos/dos_host.h"
#include "platform/crt/keyboard.h"
#include "platform/text/sjis.h"
#include "screen/editor.h"
#include "screen/keys.h"
#include "screen/messages.h"
#include "screen/stack.h"
#include "screen/text.h"

namespace {

constexpr char MeltHint[] = " 解凍するファイルを指定してください　SPACE : 選択／解除   RETURN : 決定 ";
constexpr char PackHint[] = " 圧縮するファイルを指定してください  SPACE : 選択／解除　 RETURN : 決定 ";
constexpr char PackNote[] = " 注意：拡張子はＬＺＨ固定です ";
constexpr int PackNameSize = 20;
constexpr int PackNameLimit = 9;      // editLine limit: at most 8 bytes

}  // namespace

namespace {

// 1 when refused(b) holds for a single-byte character of text (second bytes
// of double-byte characters are not looked at).
int anySingleByte(const char* text, bool (*refused)(uint8_t)) {
    for (const uint8_t* p = reinterpret_cast<const uint8_t*>(text); *p != '\0'; p += sjisCharLength(p)) {
        if (sjisCharLength(p) == 1 && refused(*p))
            return 1;
    }
    return 0;
}

}  // namespace

int isUnfitArchiverWord(const char* name) {
    if (name[0] == '\0' || name[0] == '-') return 1;
    return anySingleByte(name, [](uint8_t b) { return b != '.' && dosForbiddenNameByte(b) == 1; });
}

int isUnfitMemberWord(const char* path) {
    if (path[0] == '\0') return 1;
    return anySingleByte(path, [](uint8_t b) { return b < 0x20 || b == 0x7F || b == '"' || b == '\\'; });
}

int isUnfitPackName(const char* host) {
    size_t n = strlen(host);
    if (n == 0 || isUtf8(host, n) == 0) return 1;
    for (const char* p = host; *p != '\0'; p++) {
        unsigned char b = static_cast<unsigned char>(*p);
        if (b < 0x20 || b == 0x7F || b == '"' || b == '\\') return 1;
    }
    // (Either spelling of a character code page 932 holds twice is that
    // one code: Melt gives it back onto the file of either.)
    std::string sjis;
    return !utf8ToSjis(host, sjis) || sjis.size() > PackNameBytes ? 1 : 0;
}

namespace {

// The host name of the file a directory row names; "" when it cannot be
// told (the name is then given as it is).
std::string hostNameOfRow(const FileEntry* e) {
    DosPath p;
    if (dosResolve(e->name, p) != 0 || !p.exists) return std::string();
    return p.hostLeaf;
}

// A host name as the notes show it: Shift-JIS, "?" for a character it
// lacks or a control character.
std::string noteTextOf(const std::string& host) {
    std::string out;
    const auto* p = reinterpret_cast<const unsigned char*>(host.data());
    for (size_t i = 0; i < host.size();) {
        char32_t ch = 0;
        int len = utf8Decode(p + i, host.size() - i, ch);
        unsigned char two[2];
        int w = len > 0 && ch >= 0x20 && ch != 0x7F ? unicodeToSjis(ch, two) : 0;
        if (w > 0)
            out.append(reinterpret_cast<const char*>(two), size_t(w));
        else
            out += '?';
        i += len > 0 ? size_t(len) : 1;
    }
    return out;
}

// 1 when the file of a directory row has a host name that Pack refuses.
int unfitHostName(const FileEntry* e) {
    std::string host = hostNameOfRow(e);
    return host.empty() ? 0 : isUnfitPackName(host.c_str());
}

}  // namespace

int nextArchiverLine(const SettingsRecord& settings, char line[CommandLineSize], FileEntry** entries, int count,
                     int* next, const char* archiveName, int extract, int* leftOut) {
    const char* tool = extract == 1 ? settings.MELTOOL : settings.PAKTOOL;
    snprintf(line, CommandLineSize, "%s %s ", tool, archiveName);
    int n = 0;
    while (*next < count) {
        const FileEntry* e = entries[(*next)++];
        if (e->mark != 2) continue;
        const char* word = extract == 1 && e->member != nullptr ? e->member : e->name;
        size_t used = strlen(line);
        // " \"word\"" or " .\\word" and the NUL.
        bool fits = used + strlen(word) + 4 <= size_t(CommandLineSize);
        if (!fits && n > 0) {
            (*next)--;    // on the next line
            return n;
        }
        if (!fits || (extract == 1 && isUnfitMemberWord(word) == 1) ||
            (extract == 0 && unfitHostName(e) == 1)) {
            *leftOut = *next - 1;
            return n;
        }
        if (strchr(word, ' ') != nullptr)
            snprintf(line + used, CommandLineSize - used, word[0] == '-' ? " \".\\%s\"" : " \"%s\"", word);
        else
            appendNameWord(line, CommandLineSize, word);
        n++;
        if (n == ArchiverBatch) break;
    }
    return n;
}

namespace {

constexpr int NoteRows = 16;      // rows of messages a page of the box holds
constexpr int NoteCells = 76;     // cells of one row (columns 2-77)
constexpr int NoteLineSize = 512;

// One page of the box: rows of text, the box sized to them, over the list;
// more: other pages follow. Waits for a key.
void showNotePage(ScreenState& screen, char rows[][NoteCells + 2], int count, int extract, int more) {
    SavedScreen saved(screen);
    int top = 20 - count;
    drawBox(0, top, 79, 23, 4, AttrYellow);
    const char* heading = extract == 1 ? " 解凍ツールのメッセージ " : " 圧縮ツールのメッセージ ";
    putText(centerColumn(heading), top, heading, AttrYellow);
    for (int i = 0; i < count; i++) putText(2, top + 1 + i, rows[i], AttrWhite);
    const char* prompt = more == 1 ? "何かキーを押すと続きを表示します" : "何かキーを押してください";
    putText(centerColumn(prompt), 22, prompt, AttrWhite);
    dosConsoleRead();
}

// What the archiver said (and what Pack or Melt left out), from the start
// of notes, in the box, a page at a time; each line wrapped at 76 cells
// without splitting a double-byte character. Nothing when notes is empty.
void showArchiverNotes(ScreenState& screen, DosFile* notes, int extract) {
    char rows[NoteRows][NoteCells + 2];
    char line[NoteLineSize];
    int count = 0;
    if (dosFseek(notes, 0, 0) != 0) return;
    while (dosFgets(line, sizeof line, notes) != nullptr) {
        line[strcspn(line, "\n")] = '\0';
        const char* rest = line;
        do {
            if (count == NoteRows) {
                showNotePage(screen, rows, count, extract, 1);
                count = 0;
            }
            int take = static_cast<int>(strlen(rest));
            if (textWidth(rest) > NoteCells) take = splitsAt(rest, NoteCells - 1) ? NoteCells - 1 : NoteCells;
            snprintf(rows[count++], sizeof rows[0], "%.*s", take, rest);
            rest += take;
        } while (*rest != '\0');
    }
    if (count > 0) showNotePage(screen, rows, count, extract, 0);
}

}  // namespace

// The first run that did not succeed is kept for reportArchiver; one that
// could not start ends the runs (the rest would fail alike). What the
// archiver writes on its standard error, and each row that cannot be named
// on a line, goes to the notes. A run that failed without a word there
// keeps the archiver's screen until a key.
int runArchiver(ProgramContext& ctx, FileEntry** entries, int count, const char* archiveName, int extract,
                ArchiverOutcome* outcome) {
    int result = 1;
    char line[CommandLineSize];
    int anyLeftOut = 0;
    DosFile* notes = comOpenNotes();
    outcome->notes = notes;
    SavedScreen screen(ctx.screen);
    comRun("cls");
    int i = 0;
    while (i < count && outcome->failed != ComNotFound) {
        int leftOut = -1;
        if (nextArchiverLine(ctx.settings, line, entries, count, &i, archiveName, extract, &leftOut) > 0) {
            result = 0;
            int status = comRunNoting(line, notes);
            if (status != 0 && outcome->failed == 0) {
                outcome->failed = status;
                memcpy(outcome->failedLine, line, sizeof line);
            }
        }
        if (leftOut >= 0) {
            const FileEntry* e = entries[leftOut];
            // A file Pack leaves out is named by its own name, not its alias.
            std::string host = extract == 1 ? std::string() : hostNameOfRow(e);
            std::string shown = !host.empty() ? noteTextOf(host) : e->member != nullptr ? e->member : e->name;
            char text[CommandLineSize + 64];
            snprintf(text, sizeof text, "%s : %s\n",
                     extract == 1 ? "解凍できない名前のため除外しました" : "圧縮できない名前のため除外しました",
                     shown.c_str());
            if (notes == nullptr || dosFputs(text, notes) < 0) dosWrite(1, text, strlen(text));
            anyLeftOut = 1;
        }
    }
    int said = notes != nullptr && dosFtell(notes) > 0 ? 1 : 0;
    if (said == 0 && (anyLeftOut == 1 || (outcome->failed != 0 && outcome->failed != ComNotFound))) {
        static const char Prompt[] = "何かキーを押してください\n";
        dosWrite(1, Prompt, sizeof Prompt - 1);
        dosConsoleRead();
    }
    return result;
}

void reportArchiver(ScreenState& screen, ArchiverOutcome* outcome, int extract) {
    if (outcome->notes != nullptr) {
        showArchiverNotes(screen, outcome->notes, extract);
        dosFclose(outcome->notes);
        outcome->notes = nullptr;
    }
    reportProgram(screen, outcome->failed, outcome->failedLine);
}

// The notes and the failed line are said over the screen as it was
// before the command, once its own boxes are gone.
int extractMembers(ProgramContext& ctx, int16_t* cursor, int16_t* row) {
    ArchiverOutcome outcome;
    int result = 1;
    {
        SavedScreen screen(ctx.screen);
        showRowText(MeltHint, AttrHint);
        if (selectRows(ctx, ctx.list.archive.entries, cursor, row, 2, ctx.list.archive.count) == 1) return 1;
        if (askConfirm(ctx.screen, "指定ファイルを解凍します") == 0) {
            result = runArchiver(ctx, ctx.list.archive.entries, ctx.list.archive.count, ctx.list.archivePath, 1,
                                 &outcome);
            for (int i = 0; i < ctx.list.archive.count; i++)
                if (ctx.list.archive.entries[i]->mark == 2)
                    ctx.titleWritten.tell(ctx.list.archive.entries[i]->name);
        }
        clearMarks(ctx.list.archive.entries, 3, ctx.list.archive.count);
    }
    reportArchiver(ctx.screen, &outcome, 1);
    return result;
}

int packFiles(ProgramContext& ctx, int16_t* cursor, int16_t* row) {
    if (ctx.list.archiveMode == 1) return 1;
    showRowText(PackHint, AttrHint);
    if (selectRows(ctx, ctx.list.dir.entries, cursor, row, 2, ctx.list.dir.count) == 1) return 1;

    SavedScreen screen(ctx.screen);
    drawBox(29, 11, 50, 13, 4, AttrCyan);
    putText(31, 11, "【圧縮ファイル名】", AttrCyan);
    showRowText(PackNote, AttrLabel);
    char name[PackNameSize];
    memset(name, 0, sizeof name);
    int result = 1;
    int16_t editModified = 0;
    ArchiverOutcome outcome;
    if (editLine(ctx.screen, 35, 12, name, PackNameLimit, &editModified) == 1 && editModified == 1 &&
        isUnfitArchiverWord(name) == 0) {
        // The archive is named as DOS stores a typed name, so the file the
        // archiver makes is the one the list then shows (rename does the same).
        dosUpperTypedName(name);
        if (askConfirm(ctx.screen, "指定ファイルを圧縮します") == 0) {
            result = runArchiver(ctx, ctx.list.dir.entries, ctx.list.dir.count, name, 0, &outcome);
            ctx.titleWritten.tell((std::string(name) + ".LZH").c_str());
        }
    }
    clearMarks(ctx.list.dir.entries, 3, ctx.list.dir.count);
    screen.restore();
    drawPage(ctx.list.dir.entries, *ctx.list.currentTop, ctx.list.dir.count);
    // What the archiver said stands over the list with its labels, not over
    // the selection's hint the saved screen still holds.
    clearRow(lastRow());
    drawKeyLabels(ctx.screen.labels, 0, 0, 1);
    reportArchiver(ctx.screen, &outcome, 0);
    return result;
}
