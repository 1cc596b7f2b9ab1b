// SPDX-License-Identifier: GPL-3.0-or-later
// The title search of the full screen: the query, the index brought up to
// date for the folders it lacks, and the results in the list's frame.
#include "frame/search.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <cstring>
#include <string>
#include <vector>

#include "docs/catalogue.h"
#include "docs/listing.h"
#include "docs/settings.h"
#include "index/search.h"
#include "index/store.h"
#include "index/update.h"
#include "commands/titlelist.h"
#include "frame/startup.h"
#include "platform/crt/keyboard.h"
#include "platform/dos/dos.h"
#include "platform/dos/memory.h"
#include "platform/input/fep.h"
#include "platform/sys/dos_time.h"
#include "platform/text/sjis.h"
#include "screen/editor.h"
#include "screen/keys.h"
#include "screen/messages.h"
#include "screen/stack.h"
#include "screen/text.h"

namespace {

// The query's prompt leaves the bottom row's first cells to the mark of the
// built-in input method, which stands there while it is on.
constexpr int PromptColumn = 3;
constexpr int QueryColumn = PromptColumn + 13;
constexpr int QuerySize = 61;  // the editor's limit: 60 bytes and a NUL
constexpr int InfoWidth = 55;  // the information line, columns 9 to 63
constexpr int PathColumn = 9;  // the path line's room (startup.cpp)
constexpr int PathRoom = 55;
constexpr uint8_t EscScan = 0x00;

// The query typed on the bottom row (Shift-JIS), empty when none was given.
std::string askQuery(ProgramContext& ctx)
{
    ctx.screen.labels.suppressed = 1;
    clearRow(lastRow());
    putText(PromptColumn, lastRow(), "題名の検索：", AttrYellow);
    char query[QuerySize] = {};
    int16_t modified = 0;
    fepOn();
    int result = editLine(ctx.screen, QueryColumn, lastRow(), query, QuerySize, &modified);
    fepOff();
    hideCursor();
    clearRow(lastRow());
    return result == 1 ? std::string(query) : std::string();
}

void giveLabelsBack(ProgramContext& ctx)
{
    ctx.screen.labels.suppressed = 0;
    clearRow(lastRow());
    drawKeyLabels(ctx.screen.labels, ctx.list.archiveMode, 0, 1);
}

// What an index's trouble is, said on the screen.
const char* troubleText(const TitleIndex& index)
{
    switch (index.error()) {
    case IndexError::Full:
        return "ディスクが一杯のため題名の索引を更新出来ません";
    case IndexError::ReadOnly:
        return "題名の索引に書き込めません";
    case IndexError::Busy:
        return "題名の索引を他のプログラムが使用中です";
    default:
        return "題名の索引が使用出来ません";
    }
}

// The index, opened or made; a damaged one is put aside and made again
// (said). False when none could be had (said).
bool openIndex(ProgramContext& ctx, TitleIndex& index)
{
    if (index.open(TitleIndex::defaultFile(), true))
        return true;
    std::string kept;
    if (index.error() == IndexError::Damaged && index.renew(kept)) {
        showMessage(ctx.screen, "題名の索引が壊れていたため作り直します");
        return true;
    }
    showMessage(ctx.screen, troubleText(index));
    return false;
}

// The count of files on the bottom row while the folders the index lacks are
// read (the planes are written; the terminal follows at its own pace);
// ESC ends the reading (what is read stays).
class ScreenListener final : public UpdateListener {
public:
    void problem(const std::string&, const std::string&, const std::string&) override { ++problems; }
    void progress(const UpdateCounts& counts, const std::string&) override
    {
        // Folders the index holds are only gone through: nothing to count.
        reading_ = counts.files > 0;
        if (!reading_)
            return;
        char text[80];
        std::snprintf(text, sizeof text, " 題名の索引を作っています (%6lld)  ESC : 中止 ", (long long)counts.files);
        putText(centerColumn(text), lastRow(), text, AttrHint);
    }
    bool stop() override
    {
        // A look for a key may wait a moment when none is there: once a
        // second while folders are read (the first one looks at once), or
        // a walk through folders the index holds has taken a while; three
        // looks (a key is seen once the screen stood still over two). Only
        // an ESC is taken; any other key waits for the list.
        std::time_t now = std::time(nullptr);
        if (stopped || now == looked_ || (!reading_ && now - started_ < 2))
            return stopped;
        looked_ = now;
        bool waiting = false;
        for (int look = 0; look < 3 && !waiting; ++look)
            waiting = biosKeyWaiting() != 0;
        if (waiting && biosWaitingScan() == EscScan) {
            biosDropKey();
            stopped = true;
        }
        return stopped;
    }
    int64_t problems = 0;
    bool stopped = false;

private:
    std::time_t started_ = std::time(nullptr);
    std::time_t looked_ = 0;
    bool reading_ = false;
};

// The host path of a DOS path; "" when it lies on no drive.
std::string hostOf(const char* dosPath)
{
    char host[4096];
    return dosToHostPath(dosPath, host, sizeof host) ? std::string(host) : std::string();
}

// One row found, and where its file lies.
struct Found {
    FileEntry* row;
    std::string host;    // the file's host path
    std::string dos;     // its DOS path, made when first shown
    std::string member;  // an archive member's file name; "" for a document
};

void releaseRow(FileEntry* row)
{
    sysFree(row->name);
    sysFree(row->title);
    sysFree(row->member);
    sysFree(row);
}

// The rows of a search, released with it.
struct Results {
    std::vector<Found> found;
    bool tooMany = false;
    ~Results()
    {
        for (Found& f : found)
            releaseRow(f.row);
    }
    std::vector<FileEntry*> entries() const
    {
        std::vector<FileEntry*> out;
        for (const Found& f : found)
            out.push_back(f.row);
        return out;
    }
};

// The row of a title found: named as a listing names a file of its host
// name (or an archive's view a member), with its title, size and date.
FileEntry* rowOf(const SearchHit& hit)
{
    // A member's stored path is named by its file name, as the archive's view names it.
    const std::string& stored = hit.record.fromDos ? hit.record.member : hit.name;
    std::string leaf = hit.record.fromDos ? stored.substr(stored.rfind('/') + 1) : stored;
    std::string sjis;
    if (!utf8ToSjis(leaf, sjis))
        sjis = leaf;  // bytes that are no UTF-8 are taken as Shift-JIS, as a listing does
    char name[13];
    dosShortNameOf(sjis.c_str(), 0, name);
    auto* row = static_cast<FileEntry*>(sysAlloc(sizeof(FileEntry)));
    if (row == nullptr)
        return nullptr;
    row->mark = 0;
    row->unread = 0;
    row->kind = hit.record.kind;
    row->attrib = 0x20;
    row->size = static_cast<uint32_t>(hit.record.size);
    if (hit.record.fromDos) {
        row->time = hit.record.dosTime;
        row->date = hit.record.dosDate;
    } else {
        dosPackTime(hit.record.seconds, &row->time, &row->date);
    }
    row->name = sysStrdup(name);
    row->title = row->name != nullptr ? sysStrndup(hit.record.title, hit.record.titleLength) : nullptr;
    row->member = row->title != nullptr && hit.record.fromDos ? sysStrdup(hit.record.member.c_str()) : nullptr;
    if (row->title == nullptr || (hit.record.fromDos && row->member == nullptr)) {
        sysFree(row->title);
        sysFree(row->name);
        sysFree(row);
        return nullptr;
    }
    return row;
}

// The DOS path of a found row's file, made once.
const std::string& dosPathOf(Found& f)
{
    if (f.dos.empty()) {
        char dos[DosPathMax];
        f.dos = dosFromHost(f.host.c_str(), dos, sizeof dos) ? dos : "";
    }
    return f.dos;
}

// The text a screen place of width columns shows of text: its end after
// "..." when it is longer, cut on a character.
std::string fitted(const std::string& text, int width)
{
    if (static_cast<int>(text.size()) <= width)
        return text;
    int from = static_cast<int>(text.size()) - (width - 3);
    while (from < static_cast<int>(text.size()) && splitsAt(text.c_str(), from))
        ++from;
    return "..." + text.substr(size_t(from));
}

void showPathLine(const std::string& query, size_t count)
{
    char text[160];
    std::snprintf(text, sizeof text, "検索 : %s  （%zu件）", query.c_str(), count);
    std::string shown = fitted(text, PathRoom);
    shown.resize(PathRoom, ' ');
    putText(PathColumn, 1, shown.c_str(), AttrWhite);
}

void showFoundInfo(ProgramContext& ctx, std::vector<FileEntry*>& entries, Results& results, int16_t cursor)
{
    showInfo(ctx, entries.data(), cursor, static_cast<int>(entries.size()));
    Found& f = results.found[size_t(cursor)];
    std::string where = dosPathOf(f);
    if (!f.member.empty())
        where += " : " + std::string(f.row->member);
    std::string shown = fitted(where, InfoWidth);
    shown.resize(InfoWidth, ' ');
    putText(9, 3, shown.c_str(), AttrWhite);
}

// The hint of the results on the bottom row, where the key labels stand in a list.
void showHint()
{
    showRowText(" RETURN : 文書のディレクトリへ    ESC : 検索前に戻る ", AttrHint);
}

// Goes to the folder of a found row: 1 done (seekName, seekMember set),
// 0 it cannot be gone to, -1 its file is gone (both said).
int goTo(ProgramContext& ctx, Found& f)
{
    struct stat st;
    std::string dos = dosPathOf(f);
    int there = stat(f.host.c_str(), &st);
    bool gone = there != 0 && (errno == ENOENT || errno == ENOTDIR);
    if (there != 0 || dos.empty()) {
        char text[96];
        std::snprintf(text, sizeof text, "ファイルが見つかりません : %s", f.row->name);
        showMessage(ctx.screen, text);
        return gone ? -1 : 0;
    }
    size_t slash = dos.rfind('\\');
    std::string folder = dos.substr(0, slash == 2 ? 3 : slash);  // "A:\\" for the root
    std::string name = dos.substr(slash + 1);
    if (dosChdir(folder.c_str()) != 0) {
        char text[96];
        std::snprintf(text, sizeof text, "ディレクトリに移動出来ませんでした : %s", fitted(folder, 40).c_str());
        showMessage(ctx.screen, text);
        return 0;
    }
    if (folder[0] != ctx.list.currentDrive) {
        ctx.list.driveCount = static_cast<int16_t>(dosSelectDisk(folder[0] - 'A'));
        ctx.list.currentDrive = folder[0];
    }
    ctx.list.returnToParent = 0;
    std::snprintf(ctx.list.seekName, sizeof ctx.list.seekName, "%s", name.c_str());
    std::snprintf(ctx.list.seekMember, sizeof ctx.list.seekMember, "%s",
                  f.member.empty() ? "" : f.row->member);
    return 1;
}

// The title list of the results: a section for each folder (an archive's
// members under the archive's path), in the order of their first rows.
int writeResultsList(ProgramContext& ctx, Results& results)
{
    std::vector<std::string> places;
    std::vector<std::vector<FileEntry*>> rows;
    for (Found& f : results.found) {
        std::string place = dosPathOf(f);
        if (f.member.empty()) {
            size_t slash = place.rfind('\\');
            place = place.substr(0, slash == 2 ? 3 : slash);
        }
        size_t i = 0;
        while (i < places.size() && places[i] != place)
            ++i;
        if (i == places.size()) {
            places.push_back(place);
            rows.emplace_back();
        }
        rows[i].push_back(f.row);
    }
    std::vector<TitleSection> sections;
    for (size_t i = 0; i < places.size(); ++i)
        sections.push_back({places[i].c_str(), rows[i].data(), static_cast<int>(rows[i].size())});
    return writeTitleList(ctx, sections);
}

// The results on the screen, from the first page: the list's state while
// they are shown, and what their loop keeps.
struct ResultsRun {
    ProgramContext& ctx;
    TitleIndex& index;
    const std::string& query;
    Results& results;
    std::vector<FileEntry*> entries;
    int count;
    int16_t top = 0;
    int16_t cursor = 0;
    int16_t row = 0;
    bool note = false;   // the title list's note stands on the bottom row until the next key
    int went = 0;
    bool done = false;

    // The whole screen again: after a dialog that could not save the screen
    // below it, or the window's change of rows (the page that holds the
    // cursor, its page size now).
    void drawAll()
    {
        int rows = pageRows();
        top = static_cast<int16_t>(cursor / rows * rows);
        *currentPageNo(ctx.list) = static_cast<int16_t>(top / rows + 1);
        row = static_cast<int16_t>(cursor - top);
        note = false;
        paintFrame();
        showPathLine(query, results.found.size());
        drawPage(entries.data(), top, count);
        showHint();
    }

    // The row under the cursor is gone from its folder: from the results
    // and the index too. The page that holds the cursor (on the row after
    // it, or the last) is drawn again.
    void dropRow()
    {
        Found& f = results.found[size_t(cursor)];
        // A failure leaves the index's row, which the next search finds gone.
        refreshFile(index, f.host);
        index.clearError();
        releaseRow(f.row);
        results.found.erase(results.found.begin() + cursor);
        entries = results.entries();
        count = static_cast<int>(entries.size());
        if (count == 0)
            return;
        if (cursor >= count)
            cursor = static_cast<int16_t>(count - 1);
        int rows = pageRows();
        top = static_cast<int16_t>(cursor / rows * rows);
        *currentPageNo(ctx.list) = static_cast<int16_t>(top / rows + 1);
        row = static_cast<int16_t>(cursor - top);
        clearListArea();
        showPathLine(query, results.found.size());
        drawPage(entries.data(), top, count);
    }

    // A click on a row of the page puts the cursor there; a double click on
    // the cursor row is RETURN.
    void click()
    {
        const MouseClick& at = ctx.screen.click;
        int line = at.row - FirstListRow;
        int target = cursor - row + line;
        if (line < 0 || line >= pageRows() || at.col >= 79 || target >= count)
            return;
        if (target == cursor) {
            if (at.twice)
                act(KeyReturn);
            return;
        }
        drawListLine(entries.data(), cursor, 0, markAttr(entries[size_t(cursor)]->mark), FirstListRow + row);
        cursor = static_cast<int16_t>(target);
        row = static_cast<int16_t>(line);
    }

    void act(uint16_t key)
    {
        switch (key) {
        case KeyRollUp: case KeyRollDown: case KeyUp: case KeyDown:
        case KeyLeft: case KeyRight: case KeyHome:
            moveCursor(ctx.list, entries.data(), &cursor, &row, key, count);
            break;
        case KeyF:
            ctx.settings.FPMODE = ctx.settings.FPMODE == 0 ? 1 : 0;
            break;
        case KeyT: case KeyShiftF1:
            note = writeResultsList(ctx, results) == 1;
            if (!note)
                showHint();
            break;
        case KeyReturn:
            went = goTo(ctx, results.found[size_t(cursor)]);
            if (went == -1)
                dropRow();
            done = went == 1 || count == 0;
            went = went == 1 ? 1 : 0;
            if (!done)
                showHint();
            break;
        case KeyEsc: case KeyQ:
            done = true;
            break;
        case KeyMouse:
            click();
            break;
        default:
            break;
        }
    }
};

// The results in the list's frame until RETURN goes to one (1) or ESC or
// Q returns, or the last is found gone (0); the notes of the search are
// said over them first.
int showResults(ProgramContext& ctx, TitleIndex& index, const std::string& query, Results& results,
                const std::vector<std::string>& notes)
{
    ListState& list = ctx.list;
    ResultsRun run{ctx, index, query, results, results.entries(), static_cast<int>(results.found.size())};
    // The page of the list shown (the folder's or the archive view's) is
    // the results' while they are shown.
    int16_t* pageNo = currentPageNo(list);
    int16_t savedPage = *pageNo;
    int16_t* savedCurrentTop = list.currentTop;
    list.currentTop = &run.top;
    *pageNo = 1;
    clearListArea();
    showPathLine(query, results.found.size());
    drawPage(run.entries.data(), 0, run.count);
    showFoundInfo(ctx, run.entries, results, 0);
    drawListLine(run.entries.data(), 0, 1, AttrWhite, FirstListRow);
    for (const std::string& note : notes)
        showMessage(ctx.screen, note.c_str());
    if (results.tooMany) {
        char text[80];
        std::snprintf(text, sizeof text, "該当する文書が多いため、%d件目以降を表示出来ません", DirCapacity + 1);
        showMessage(ctx.screen, text);
    }
    showHint();
    while (!run.done) {
        if (takeLostScreen(ctx.screen) == 1 || fitScreenToWindow(ctx.settings))
            run.drawAll();
        showFoundInfo(ctx, run.entries, results, run.cursor);
        drawListLine(run.entries.data(), run.cursor, 1, AttrWhite, FirstListRow + run.row);
        uint8_t ch = 0;
        ctx.screen.watchRows = true;
        uint16_t key = readKey(ctx.screen, &ch);
        ctx.screen.watchRows = false;
        if (run.note) {
            run.note = false;
            showHint();
        }
        run.act(key);
        flushKeys();
    }
    list.currentTop = savedCurrentTop;
    *pageNo = savedPage;
    return run.went;
}

// Writes a title's file into the index when the index holds its folder.
void refreshIndexed(void* owner, const char* dosName)
{
    (void)owner;
    char cwd[DosPathMax];
    if (dosGetCwd(cwd, sizeof cwd) != 0)
        return;
    std::string dos = std::string(cwd) + (cwd[std::strlen(cwd) - 1] == '\\' ? "" : "\\") + dosName;
    std::string host = hostOf(dos.c_str());
    TitleIndex index;
    // No index yet: nothing to bring up to date. A failure here leaves the
    // row as it was, which the next search finds changed and reads again.
    if (host.empty() || !index.open(TitleIndex::defaultFile(), false))
        return;
    refreshFile(index, host);
}

}  // namespace

int searchTitlesOnScreen(FrameState& frame)
{
    ProgramContext& ctx = frame.program;
    std::string query = askQuery(ctx);
    std::string utf8 = sjisToUtf8(query.data(), query.size());
    TitleQuery parsed;
    if (!parseTitleQuery(utf8, false, parsed)) {
        giveLabelsBack(ctx);
        return 0;
    }
    SavedScreen screen(ctx.screen);
    TitleIndex index;
    if (!openIndex(ctx, index)) {
        giveLabelsBack(ctx);
        return 0;
    }
    // The folders under this one that the index does not hold are read first.
    char cwd[DosPathMax];
    std::string here = dosGetCwd(cwd, sizeof cwd) == 0 ? hostOf(cwd) : std::string();
    std::string driveRoot = hostOf(std::string(cwd, 3).c_str());
    ScreenListener listener;
    RunAtOnce runner;
    UpdateCounts counts;
    if (!here.empty() && !updateTree(index, here, runner, listener, counts, true)) {
        showMessage(ctx.screen, troubleText(index));
        index.clearError();
    }
    clearRow(lastRow());
    Results results;
    SearchOutcome outcome;
    bool searched = searchTitles(index, parsed, {driveRoot}, [&](const SearchHit& hit) {
        if (results.found.size() >= DirCapacity) {
            results.tooMany = true;
            return false;
        }
        FileEntry* row = rowOf(hit);
        if (row == nullptr)
            fatalError(ctx.screen, "メモリ不足でデータが読み込めません", 1);
        results.found.push_back({row, joinHostPath(hit.folder, hit.name), std::string(),
                                 hit.record.fromDos ? hit.record.member : std::string()});
        return true;
    }, outcome);
    int went = 0;
    if (!searched) {
        showMessage(ctx.screen, troubleText(index));
    } else {
        // What the search met, said over the results (over the list when none were found).
        std::vector<std::string> notes;
        char text[80];
        if (listener.stopped || listener.problems > 0) {
            std::snprintf(text, sizeof text, listener.stopped ? "索引作りを中止しました（%lld件まで）"
                                                              : "読めないファイルがありました（%lld件）",
                          (long long)(listener.stopped ? counts.files : listener.problems));
            notes.push_back(text);
        }
        if (outcome.dropped > 0) {
            std::snprintf(text, sizeof text, "見つからなくなった文書 %lld 件を除きました", (long long)outcome.dropped);
            notes.push_back(text);
        }
        if (results.found.empty()) {
            notes.push_back("該当する文書がありません");
            for (const std::string& note : notes)
                showMessage(ctx.screen, note.c_str());
        } else {
            went = showResults(ctx, index, query, results, notes);
        }
    }
    screen.restore();
    if (went == 0)
        giveLabelsBack(ctx);
    else
        ctx.screen.labels.suppressed = 0;  // the folder's list draws them
    return went;
}

void installTitleIndexHook(ProgramContext& ctx)
{
    ctx.titleWritten = {refreshIndexed, nullptr};
}
