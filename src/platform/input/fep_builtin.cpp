// SPDX-License-Identifier: GPL-3.0-or-later
// The built-in input method: its keys, its states (idle, reading,
// conversion) and its line on the terminal.
#include "platform/input/fep_builtin.h"

#include <algorithm>
#include <string>

#include "platform/input/kanaconv.h"
#include "platform/text/kanaforms.h"
#include "platform/crt/overlay.h"
#include "platform/input/romaji.h"
#include "platform/text/sjis.h"

namespace {

constexpr uint8_t ScanEsc = 0x00;
constexpr uint8_t ScanBs = 0x0E;
constexpr uint8_t ScanReturn = 0x1C;
constexpr uint8_t ScanSpace = 0x34;
constexpr uint8_t ScanRollUp = 0x36;
constexpr uint8_t ScanRollDown = 0x37;
constexpr uint8_t ScanDel = 0x39;
constexpr uint8_t ScanUp = 0x3A;
constexpr uint8_t ScanLeft = 0x3B;
constexpr uint8_t ScanRight = 0x3C;
constexpr uint8_t ScanDown = 0x3D;
constexpr uint8_t ScanF6 = 0x67;
constexpr uint8_t ScanF10 = 0x6B;
constexpr uint8_t ScanCtrlF6 = 0x97;

constexpr int PageSize = 9;
constexpr int TextColumn = 3;  // the reading starts here on the bottom line, after the mark
constexpr int MarkCells = 2;
constexpr int ReadingRoom = 12;  // the columns a notice leaves the reading

// TextAttr bytes (bit 0 shown, 2 reverse, 3 underline, 5-7 colour).
constexpr uint8_t AttrMark = 0xA5;       // cyan, reversed
constexpr uint8_t AttrText = 0xE1;       // white
constexpr uint8_t AttrPending = 0xE9;    // white, underlined
constexpr uint8_t AttrCurrent = 0xE5;    // white, reversed
constexpr uint8_t AttrWindow = 0xA1;     // cyan
constexpr uint8_t AttrChosen = 0xE5;
constexpr uint8_t AttrNotice = 0x45;     // red, reversed

enum class Phase { Idle, Reading, Converting };

struct State {
    bool started = false;
    bool opened = false;  // the engine was asked for (at the first switch on)
    bool usable = false;  // and one answered
    bool on = false;
    int mode = FepModeHiragana;
    Phase phase = Phase::Idle;
    std::vector<Kana> reading;
    std::string pending;  // romaji keys at the caret, not kana yet
    size_t caret = 0;     // index into reading
    // An upper-case letter typed in a kana mode: keys go in as typed
    // (half-width) until SPACE, RETURN or a commit.
    bool asTyped = false;
    // The conversion: segments from the engine (or one made by F6-F10 on a reading).
    std::vector<Segment> segments;
    std::vector<int> chosen;
    std::vector<std::u32string> forced;  // F6-F10 text of a segment; empty: the candidate
    bool engineBacked = false;
    int current = 0;
    int presses = 0;  // SPACE presses on the current segment
    bool window = false;
    // F6-F10 pressed on the current segment: which (0-4, -1 none) and how
    // often in a row (F9 and F10 again turn the letters' case).
    int lastForm = -1;
    int formTurn = 0;
    std::u32string notice;  // about the engine, on the bottom line until the next key
    // Characters typed or pasted that code page 932 cannot hold, said the
    // same way (before any other notice).
    std::u32string refused;
};

State fep;

bool composing() { return fep.phase != Phase::Idle; }

// ---- Text -----------------------------------------------------------------

std::u32string charsOf(const std::vector<Kana>& kana, size_t from, size_t to)
{
    std::u32string out;
    for (size_t i = from; i < to && i < kana.size(); ++i)
        out += kana[i].ch;
    return out;
}

std::string keysOf(const std::vector<Kana>& kana, size_t from, size_t to)
{
    std::string out;
    for (size_t i = from; i < to && i < kana.size(); ++i)
        out += kana[i].keys;
    return out;
}

std::string sjisOf(const std::u32string& text)
{
    std::string out;
    for (char32_t ch : text) {
        unsigned char bytes[2];
        int n = unicodeToSjis(ch, bytes);
        out.append(reinterpret_cast<const char*>(bytes), static_cast<size_t>(n));
    }
    return out;
}

void sendText(const std::u32string& text, std::vector<KeyEntry>& out)
{
    std::string bytes = sjisOf(text);
    if (!bytes.empty())
        out.push_back(KeyEntry{ScanText, 0, bytes});
}

std::u32string asciiText(const std::string& s) { return std::u32string(s.begin(), s.end()); }

std::u32string shownReading(const std::u32string& chars)
{
    return fep.mode == FepModeKatakana ? toKatakana(chars) : chars;
}

// The letters' cases that F9 and F10 pressed again go through: as typed,
// upper case, capitalised, lower case (each once).
std::string caseTurn(const std::string& keys, int turn)
{
    std::vector<std::string> forms{keys};
    std::string upper = keys, capital = keys, lower = keys;
    for (size_t i = 0; i < keys.size(); ++i) {
        char c = keys[i];
        upper[i] = c >= 'a' && c <= 'z' ? static_cast<char>(c - 0x20) : c;
        lower[i] = c >= 'A' && c <= 'Z' ? static_cast<char>(c + 0x20) : c;
        capital[i] = i == 0 ? upper[i] : lower[i];
    }
    for (const std::string& f : {upper, capital, lower})
        if (std::find(forms.begin(), forms.end(), f) == forms.end())
            forms.push_back(f);
    return forms[static_cast<size_t>(turn) % forms.size()];
}

// F6-F10 (form 0-4) of the reading characters from .. to; turn: how often
// the key was pressed before in a row.
std::u32string formOf(int form, size_t from, size_t to, int turn)
{
    std::u32string chars = charsOf(fep.reading, from, to);
    std::string keys = caseTurn(keysOf(fep.reading, from, to), turn);
    switch (form) {
    case 0: return toHiragana(chars);
    case 1: return toKatakana(chars);
    case 2: return toHalfKatakana(chars);
    case 3: {
        std::u32string out;
        for (char c : keys)
            out += fullWidthOf(c);
        return out;
    }
    default: return std::u32string(keys.begin(), keys.end());
    }
}

// The reading characters of segment i: [from, to).
void segmentSpan(int i, size_t& from, size_t& to)
{
    from = 0;
    for (int k = 0; k < i; ++k)
        from += fep.segments[k].reading.size();
    to = std::min(fep.reading.size(), from + fep.segments[i].reading.size());
    if (i + 1 == static_cast<int>(fep.segments.size()))
        to = fep.reading.size();
}

std::u32string segmentText(int i)
{
    if (!fep.forced[i].empty())
        return fep.forced[i];
    return fep.segments[i].candidates[fep.chosen[i]].text;
}

// ---- States ---------------------------------------------------------------

void resetComposition()
{
    if (fep.phase == Phase::Converting && fep.engineBacked)
        kanaconvCancel();
    fep.phase = Phase::Idle;
    fep.reading.clear();
    fep.pending.clear();
    fep.caret = 0;
    fep.asTyped = false;
    fep.segments.clear();
    fep.chosen.clear();
    fep.forced.clear();
    fep.engineBacked = false;
    fep.current = 0;
    fep.presses = 0;
    fep.window = false;
}

// Pending romaji at the caret become kana (a lone n is ん).
void finishPending()
{
    std::vector<Kana> kana;
    romajiFinish(fep.pending, kana);
    fep.reading.insert(fep.reading.begin() + static_cast<long>(fep.caret), kana.begin(), kana.end());
    fep.caret += kana.size();
}

void insertKana(const std::vector<Kana>& kana)
{
    fep.reading.insert(fep.reading.begin() + static_cast<long>(fep.caret), kana.begin(), kana.end());
    fep.caret += kana.size();
    fep.phase = Phase::Reading;
}

void typeRomaji(char c)
{
    fep.pending += c;
    std::vector<Kana> kana;
    romajiTake(fep.pending, kana);
    insertKana(kana);
}

void typeSymbol(char32_t ch, char key)
{
    finishPending();
    insertKana({Kana{ch, std::string(1, key)}});
}

// A key as typed, half-width.
void typeAsTyped(char key)
{
    fep.asTyped = true;
    typeSymbol(static_cast<char32_t>(static_cast<unsigned char>(key)), key);
}

void backToReading()
{
    if (fep.engineBacked)
        kanaconvCancel();
    fep.engineBacked = false;
    fep.segments.clear();
    fep.chosen.clear();
    fep.forced.clear();
    fep.window = false;
    fep.presses = 0;
    fep.phase = fep.reading.empty() ? Phase::Idle : Phase::Reading;
    fep.caret = fep.reading.size();
}

void startConversion(std::vector<Segment> segments, bool engineBacked)
{
    fep.segments = std::move(segments);
    fep.chosen.assign(fep.segments.size(), 0);
    fep.forced.assign(fep.segments.size(), std::u32string());
    fep.engineBacked = engineBacked;
    fep.current = 0;
    fep.presses = 1;
    fep.window = false;
    fep.phase = Phase::Converting;
}

// SPACE on a reading: the engine's first candidates. A reading the engine
// cannot take stays a reading.
void convert()
{
    finishPending();
    fep.asTyped = false;
    fep.caret = fep.reading.size();
    std::vector<Segment> segments;
    bool converted = kanaconvConvert(toHiragana(charsOf(fep.reading, 0, fep.reading.size())), segments);
    fep.notice += kanaconvTakeNotice();  // an engine that stopped and the one that took over
    if (converted)
        startConversion(std::move(segments), true);
}

// What a commit now gives the program.
std::u32string textToCommit()
{
    std::u32string text;
    if (fep.phase == Phase::Reading) {
        std::string pending = fep.pending;
        std::vector<Kana> rest;
        romajiFinish(pending, rest);
        std::vector<Kana> all = fep.reading;
        all.insert(all.begin() + static_cast<long>(fep.caret), rest.begin(), rest.end());
        text = shownReading(charsOf(all, 0, all.size()));
    } else if (fep.phase == Phase::Converting) {
        for (size_t i = 0; i < fep.segments.size(); ++i)
            text += segmentText(static_cast<int>(i));
    }
    return text;
}

void commit(std::vector<KeyEntry>& out)
{
    std::u32string text = textToCommit();
    if (fep.phase == Phase::Converting && fep.engineBacked) {
        kanaconvCommit(fep.segments, fep.chosen);
        fep.engineBacked = false;
    }
    sendText(text, out);
    resetComposition();
}

void choose(int index)
{
    int count = static_cast<int>(fep.segments[fep.current].candidates.size());
    if (index < 0)
        index = count - 1;
    if (index >= count)
        index = 0;
    fep.chosen[fep.current] = index;
    fep.forced[fep.current].clear();
}

void nextCandidate(int step)
{
    if (fep.engineBacked)
        kanaconvCandidates(fep.current, fep.segments);
    choose(fep.chosen[fep.current] + step);
    if (++fep.presses >= 3)
        fep.window = true;
}

void moveSegment(int step)
{
    int to = fep.current + step;
    if (to < 0 || to >= static_cast<int>(fep.segments.size()))
        return;
    fep.current = to;
    fep.presses = 1;
    fep.window = false;
}

void resizeSegment(int delta)
{
    if (!fep.engineBacked)
        return;
    if (!kanaconvResize(fep.current, delta, fep.segments))
        return;
    fep.chosen.resize(static_cast<size_t>(fep.current));
    fep.forced.resize(static_cast<size_t>(fep.current));
    fep.chosen.resize(fep.segments.size(), 0);
    fep.forced.resize(fep.segments.size());
    fep.presses = 1;
    fep.window = false;
}

void applyForm(int form)
{
    int turn = form == fep.lastForm ? fep.formTurn + 1 : 0;
    if (fep.phase == Phase::Reading) {
        finishPending();
        std::u32string all = charsOf(fep.reading, 0, fep.reading.size());
        Segment whole{all, {Candidate{all, sjisOf(all), -1}}};
        startConversion({whole}, false);
    }
    size_t from = 0, to = 0;
    segmentSpan(fep.current, from, to);
    fep.forced[fep.current] = formOf(form, from, to, turn);
    fep.window = false;
    fep.presses = 1;
    fep.lastForm = form;
    fep.formTurn = turn;
}

void page(int step)
{
    if (fep.engineBacked)
        kanaconvCandidates(fep.current, fep.segments);
    int count = static_cast<int>(fep.segments[fep.current].candidates.size());
    int first = (fep.chosen[fep.current] / PageSize + step) * PageSize;
    if (first < 0)
        first = (count - 1) / PageSize * PageSize;
    if (first >= count)
        first = 0;
    choose(first);
    fep.window = true;
}

// ---- Keys -----------------------------------------------------------------

bool isPlainChar(const KeyEntry& k, char& c)
{
    if (k.scan == ScanText || k.bytes.size() != 1 || (k.shift & (ShiftBitCtrl | ShiftBitGrph)) != 0)
        return false;
    c = k.bytes[0];
    return c > 0x20 && c < 0x7F;
}

// A printable key typed while on; false when it is no key of the converter.
bool typeChar(char c, std::vector<KeyEntry>& out)
{
    if (fep.mode == FepModeHalfWidth)
        return false;
    if (fep.phase == Phase::Converting) {
        if (fep.window && c >= '1' && c <= '9') {
            int index = fep.chosen[fep.current] / PageSize * PageSize + (c - '1');
            if (index < static_cast<int>(fep.segments[fep.current].candidates.size())) {
                choose(index);
                fep.window = false;
                fep.presses = 1;
            }
            return true;
        }
        commit(out);  // typing on after a conversion commits it
    }
    if (fep.mode == FepModeFullWidth)
        typeSymbol(fullWidthOf(c), c);
    else if (fep.asTyped || (c >= 'A' && c <= 'Z'))
        typeAsTyped(c);
    else if (romajiTakes(fep.pending, c))
        typeRomaji(c);
    else
        typeSymbol(kanaModeSymbol(c), c);
    return true;
}

void deleteBefore()
{
    if (!fep.pending.empty())
        fep.pending.pop_back();
    else if (fep.caret > 0) {
        fep.reading.erase(fep.reading.begin() + static_cast<long>(fep.caret - 1));
        --fep.caret;
    }
    if (fep.reading.empty() && fep.pending.empty())
        resetComposition();
}

void moveCaret(int step)
{
    finishPending();
    if (step < 0 && fep.caret > 0)
        --fep.caret;
    else if (step > 0 && fep.caret < fep.reading.size())
        ++fep.caret;
}

// A key of a reading; false when it is not the converter's.
bool readingKey(const KeyEntry& k, std::vector<KeyEntry>& out)
{
    if ((k.shift & (ShiftBitCtrl | ShiftBitGrph)) != 0)
        return false;
    switch (k.scan) {
    case ScanReturn: commit(out); return true;
    case ScanSpace: convert(); return true;
    case ScanEsc: resetComposition(); return true;
    case ScanBs: deleteBefore(); return true;
    case ScanDel:
        finishPending();
        if (fep.caret < fep.reading.size())
            fep.reading.erase(fep.reading.begin() + static_cast<long>(fep.caret));
        if (fep.reading.empty())
            resetComposition();
        return true;
    case ScanLeft: moveCaret(-1); return true;
    case ScanRight: moveCaret(1); return true;
    default: break;
    }
    return false;
}

// A key of a conversion; false when it is not the converter's.
bool conversionKey(const KeyEntry& k, std::vector<KeyEntry>& out)
{
    bool shift = (k.shift & ShiftBitShift) != 0;
    if ((k.shift & (ShiftBitCtrl | ShiftBitGrph)) != 0)
        return false;
    switch (k.scan) {
    case ScanReturn: commit(out); return true;
    case ScanSpace:
        if (fep.engineBacked)
            nextCandidate(1);
        else
            convert();
        return true;
    case ScanDown: nextCandidate(1); return true;
    case ScanUp: nextCandidate(-1); return true;
    case ScanEsc:
    case ScanBs: backToReading(); return true;
    case ScanLeft:
    case ScanRight:
        if (shift)
            resizeSegment(k.scan == ScanLeft ? -1 : 1);
        else
            moveSegment(k.scan == ScanLeft ? -1 : 1);
        return true;
    case ScanRollUp: page(-1); return true;
    case ScanRollDown: page(1); return true;
    default: break;
    }
    return false;
}

bool isFormKey(const KeyEntry& k)
{
    return k.scan >= ScanF6 && k.scan <= ScanF10 && (k.shift & ShiftBitGrph) == 0;
}

// f.6-f.10 on a reading or a conversion (SHIFT and CTRL have their own scan codes).
bool formKey(const KeyEntry& k)
{
    if (!isFormKey(k))
        return false;
    applyForm(k.scan - ScanF6);
    return true;
}

bool modeKey(const KeyEntry& k)
{
    if ((k.shift & ShiftBitCtrl) == 0)
        return false;
    switch (k.scan) {
    case ScanCtrlF6: fep.mode = FepModeHiragana; return true;
    case ScanCtrlF6 + 1: fep.mode = FepModeKatakana; return true;
    case ScanCtrlF6 + 3: fep.mode = FepModeFullWidth; return true;
    case ScanCtrlF6 + 4: fep.mode = FepModeHalfWidth; return true;
    default: return false;
    }
}

// ---- The line on the terminal ---------------------------------------------

struct Glyph {
    uint16_t cells[2];
    int width;
    uint8_t attr;
};

void appendGlyphs(std::vector<Glyph>& out, const std::u32string& text, uint8_t attr)
{
    for (char32_t ch : text) {
        unsigned char bytes[2];
        int n = unicodeToSjis(ch, bytes);
        Glyph g{{0x20, 0}, 1, attr};
        if (n == 1)
            g.cells[0] = bytes[0];
        else if (n == 2)
            g.width = sjisToCells(static_cast<uint16_t>(bytes[0] << 8 | bytes[1]), g.cells);
        out.push_back(g);
    }
}

int widthOf(const std::vector<Glyph>& glyphs, size_t from, size_t to)
{
    int w = 0;
    for (size_t i = from; i < to && i < glyphs.size(); ++i)
        w += glyphs[i].width;
    return w;
}

// Glyphs from `first` put on the line from column col while they fit before `end`.
void putGlyphs(OverlayLine& line, int col, int end, const std::vector<Glyph>& glyphs, size_t first)
{
    for (size_t i = first; i < glyphs.size(); ++i) {
        const Glyph& g = glyphs[i];
        if (col + g.width > end)
            break;
        for (int c = 0; c < g.width; ++c) {
            line.codes[col + c] = g.cells[c];
            line.attrs[col + c] = static_cast<uint16_t>(g.attr * 0x0101);
        }
        col += g.width;
    }
}

void fillLine(OverlayLine& line, int first, int count, uint8_t attr)
{
    line.first = first;
    line.count = count;
    for (int c = first; c < first + count; ++c) {
        line.codes[c] = 0x20;
        line.attrs[c] = static_cast<uint16_t>(attr * 0x0101);
    }
}

const char32_t* modeMark()
{
    switch (fep.mode) {
    case FepModeKatakana: return U"カ";
    case FepModeFullWidth: return U"Ａ";
    case FepModeHalfWidth: return U"A ";
    default: return U"あ";
    }
}

// The candidate window of the current segment above the bottom line, its
// left edge near column segmentColumn.
void drawWindow(ScreenOverlay& o, int segmentColumn)
{
    const auto& cands = fep.segments[fep.current].candidates;
    int chosen = fep.chosen[fep.current];
    int first = chosen / PageSize * PageSize;
    int count = std::min(PageSize, static_cast<int>(cands.size()) - first);
    std::vector<std::vector<Glyph>> items;
    int inner = 0;
    for (int i = 0; i < count; ++i) {
        std::vector<Glyph> g;
        appendGlyphs(g, std::u32string(1, U'1' + i) + U" ", AttrWindow);
        appendGlyphs(g, cands[first + i].text, first + i == chosen ? AttrChosen : AttrWindow);
        inner = std::max(inner, widthOf(g, 0, g.size()));
        items.push_back(std::move(g));
    }
    std::string where = std::to_string(chosen + 1) + "/" + std::to_string(cands.size());
    inner = std::min(std::max(inner, static_cast<int>(where.size())), TextColumns - 2);
    int width = inner + 2;
    int left = std::clamp(segmentColumn - 1, 0, TextColumns - width);
    auto border = [&](OverlayLine& line, uint16_t leftCorner, uint16_t rightCorner, const std::string& text) {
        fillLine(line, left, width, AttrWindow);
        line.codes[left] = leftCorner;
        line.codes[left + width - 1] = rightCorner;
        for (int c = 1; c < width - 1; ++c)
            line.codes[left + c] = 0x95;  // ─
        for (size_t i = 0; i < text.size() && static_cast<int>(i) < width - 2; ++i)
            line.codes[left + width - 1 - static_cast<int>(text.size()) + static_cast<int>(i)] =
                static_cast<uint8_t>(text[i]);
    };
    border(o.rows[1], 0x9A, 0x9B, where);          // └ ┘ with "3/12"
    border(o.rows[count + 2], 0x98, 0x99, "");     // ┌ ┐
    for (int i = 0; i < count; ++i) {
        OverlayLine& line = o.rows[count + 1 - i];
        fillLine(line, left, width, AttrWindow);
        line.codes[left] = 0x96;  // │
        line.codes[left + width - 1] = 0x96;
        putGlyphs(line, left + 1, left + width - 1, items[i], 0);
    }
}

void draw()
{
    ScreenOverlay o;
    OverlayLine& bottom = o.rows[0];
    if (!fep.on) {
        // Why the converter stays off, until the next key.
        if (!fep.notice.empty()) {
            fillLine(bottom, 0, TextColumns, AttrText);
            std::vector<Glyph> text;
            appendGlyphs(text, fep.notice, AttrNotice);
            putGlyphs(bottom, TextColumn, TextColumns, text, 0);
        }
        overlaySet(o);
        return;
    }
    std::vector<Glyph> mark;
    appendGlyphs(mark, modeMark(), AttrMark);
    if ((!fep.notice.empty() || !fep.refused.empty()) && !composing()) {
        fillLine(bottom, 0, TextColumns, AttrText);
        putGlyphs(bottom, 0, MarkCells, mark, 0);
        std::vector<Glyph> text;
        appendGlyphs(text, fep.refused.empty() ? fep.notice : refusedNote(fep.refused, TextColumns - TextColumn),
                     AttrNotice);
        putGlyphs(bottom, TextColumn, TextColumns, text, 0);
        overlaySet(o);
        return;
    }
    if (!composing()) {
        fillLine(bottom, 0, MarkCells, AttrMark);
        putGlyphs(bottom, 0, MarkCells, mark, 0);
        overlaySet(o);
        return;
    }
    fillLine(bottom, 0, TextColumns, AttrText);
    putGlyphs(bottom, 0, MarkCells, mark, 0);
    std::vector<Glyph> text;
    size_t caretGlyph = 0;  // the glyph the cursor stands on
    size_t currentEnd = 0;
    if (fep.phase == Phase::Reading) {
        appendGlyphs(text, shownReading(charsOf(fep.reading, 0, fep.caret)), AttrPending);
        appendGlyphs(text, std::u32string(fep.pending.begin(), fep.pending.end()), AttrPending);
        caretGlyph = currentEnd = text.size();
        appendGlyphs(text, shownReading(charsOf(fep.reading, fep.caret, fep.reading.size())), AttrPending);
    } else {
        for (size_t i = 0; i < fep.segments.size(); ++i) {
            bool cur = static_cast<int>(i) == fep.current;
            if (cur)
                caretGlyph = text.size();
            appendGlyphs(text, segmentText(static_cast<int>(i)), cur ? AttrCurrent : AttrPending);
            if (cur)
                currentEnd = text.size();
        }
    }
    // Text longer than the field has room for says so at the line's end
    // before it is committed.
    // So does an engine that gave way to another, and a character refused.
    int end = TextColumns;
    int fieldRoom = keyTextRoom();
    int bytes = static_cast<int>(sjisOf(textToCommit()).size());
    std::u32string said = fep.notice;
    if (fieldRoom >= 0 && bytes > fieldRoom)
        said = U"入りきりません：あと" + asciiText(std::to_string(fieldRoom)) + U"バイト";
    if (!fep.refused.empty())
        said = refusedNote(fep.refused, TextColumns - TextColumn - ReadingRoom);
    if (!said.empty()) {
        std::vector<Glyph> notice;
        appendGlyphs(notice, said, AttrNotice);
        end = std::max(TextColumn + ReadingRoom, TextColumns - widthOf(notice, 0, notice.size()));
        putGlyphs(bottom, end, TextColumns, notice, 0);
        --end;
    }
    // Scrolled so that the caret (or the current segment) is in view.
    const int room = end - TextColumn - 1;
    size_t first = 0;
    while (first < caretGlyph && widthOf(text, first, std::max(currentEnd, caretGlyph + 1)) > room)
        ++first;
    putGlyphs(bottom, TextColumn, end, text, first);
    int caretColumn = TextColumn + widthOf(text, first, caretGlyph);
    o.cursorColumn = std::min(caretColumn, TextColumns - 1);
    if (fep.phase == Phase::Converting && fep.window)
        drawWindow(o, caretColumn);
    overlaySet(o);
}

}  // namespace

bool builtinStart()
{
    if (!kanaconvAvailable())
        return false;
    fep.notice.clear();
    fep.started = true;
    fep.opened = fep.usable = false;
    fep.on = false;
    fep.mode = FepModeHiragana;
    resetComposition();
    draw();
    return true;
}

void builtinEnd()
{
    fep.on = false;
    resetComposition();
    overlayClear();
    if (fep.started)
        kanaconvClose();
    fep.started = fep.opened = fep.usable = false;
}

void builtinSetOn(bool on)
{
    if (!fep.started)
        return;
    if (on && !fep.opened) {
        // What the choice has to say shows while the converter is on. None
        // answering leaves it off, as a start without an engine would.
        fep.opened = true;
        fep.usable = kanaconvOpen() == 0;
        fep.notice = kanaconvTakeNotice();
    }
    fep.on = on && fep.usable;
    fep.refused.clear();
    resetComposition();
    draw();
}

int builtinMode() { return fep.mode; }

void builtinKey(const KeyEntry& typed, std::vector<KeyEntry>& out)
{
    if (!fep.on) {
        if (!fep.notice.empty()) {  // said once: the key acts as usual
            fep.notice.clear();
            draw();
        }
        out.push_back(typed);
        return;
    }
    fep.notice.clear();  // said once: the key acts as usual
    fep.refused.clear();
    if (typed.scan == ScanRefused) {
        // Said until the next key; what is being composed stays as it is.
        fep.refused = typed.refused;
        draw();
        return;
    }
    char c = 0;
    bool mine = modeKey(typed);
    if (!mine && isPlainChar(typed, c))
        mine = typeChar(c, out);
    else if (!mine && composing())
        mine = formKey(typed) || (fep.phase == Phase::Reading ? readingKey(typed, out)
                                                               : conversionKey(typed, out));
    if (!mine) {
        commit(out);  // nothing typed is lost: what is there goes first
        out.push_back(typed);
    }
    if (!isFormKey(typed))
        fep.lastForm = -1;
    draw();
}
