// SPDX-License-Identifier: GPL-3.0-or-later
// The engines behind the built-in input method: the choice, the fall-back,
// and the candidates as the program takes them (code page 932 only, no two
// alike, what is not kana as typed).
#include "platform/input/kanaconv.h"

#include <cstdlib>
#include <cstring>
#include <memory>

#include "platform/input/engine.h"
#include "platform/input/engine_module.h"
#include "platform/sys/log.h"
#include "platform/text/sjis.h"

namespace {

struct EngineKind {
    const char* name;
    const char32_t* label;
    std::unique_ptr<Engine> (*open)(std::string& why);
    bool (*installed)();
};

const EngineKind Kinds[] = {
    {"mozc", U"Mozc", openMozcEngine, mozcInstalled},
    {"kkc", U"libkkc", openKkcEngine, kkcInstalled},
    {"anthy", U"Anthy", openAnthyEngine, anthyInstalled},
};

std::unique_ptr<Engine> engine;
const EngineKind* engineKind = nullptr;
std::u32string notice;
std::vector<EngineSegment> lastSegments;  // the engine's segments of the last conversion
std::u32string lastReading;

std::u32string textOf(const std::string& ascii) { return std::u32string(ascii.begin(), ascii.end()); }

// The engines in the order they are tried: the forced one first.
std::vector<const EngineKind*> order(const EngineKind*& forced)
{
    const char* want = std::getenv("ZAMORAX_FEP_ENGINE");
    forced = nullptr;
    std::vector<const EngineKind*> out;
    for (const EngineKind& k : Kinds)
        if (want != nullptr && std::strcmp(want, k.name) == 0)
            forced = &k;
    if (forced != nullptr)
        out.push_back(forced);
    for (const EngineKind& k : Kinds)
        if (&k != forced)
            out.push_back(&k);
    return out;
}

// Opens the first engine of the order from `from` on that answers; the
// choice and why the ones before it did not answer are an "input" line of
// the log.
bool openFrom(const std::vector<const EngineKind*>& kinds, size_t from, const EngineKind* forced)
{
    std::string tried;
    // One engine passed over is said: one forced (or one that stopped, said
    // already) before one whose module is missing, a broken installation,
    // before one that is there but will not run (Mozc under root).
    int said = notice.empty() ? 0 : 3;
    for (size_t i = from; i < kinds.size(); ++i) {
        std::string why;
        engine = kinds[i]->open(why);
        if (engine != nullptr) {
            engineKind = kinds[i];
            if (!notice.empty())
                notice += textOf(": ") + kinds[i]->label + U" で変換します";
            if (logOn())
                logLine("input", std::string("engine ") + kinds[i]->name + " chosen" + tried);
            return true;
        }
        tried += std::string("; ") + kinds[i]->name + ": " + why;
        int weight = kinds[i] == forced ? 3 : engineModuleFailed(kinds[i]->name) ? 2 : kinds[i]->installed() ? 1 : 0;
        if (weight > said) {
            said = weight;
            notice = kinds[i]->label + textOf(": ") + engineUtf32(why.c_str());
        }
    }
    engineKind = nullptr;
    notice += (notice.empty() ? U"" : U": ") + std::u32string(U"かな漢字変換が使用出来ません");
    if (logOn())
        logLine("input", "no engine answers" + tried);
    return false;
}

// The engine stopped answering: the next one takes over.
bool fallBack()
{
    const EngineKind* failed = engineKind;
    engine.reset();
    const EngineKind* forced = nullptr;
    std::vector<const EngineKind*> kinds = order(forced);
    size_t at = 0;
    while (at < kinds.size() && kinds[at] != failed)
        ++at;
    notice = failed->label + textOf(": no answer");
    if (logOn())
        logLine("input", std::string("engine ") + failed->name + " lost: no answer");
    return openFrom(kinds, at + 1, forced);
}

bool sjisOf(const std::u32string& text, std::string& out)
{
    out.clear();
    for (char32_t ch : text) {
        unsigned char bytes[2];
        int n = unicodeToSjis(ch, bytes);
        if (n == 0 || ch < 0x20)
            return false;
        out.append(reinterpret_cast<const char*>(bytes), static_cast<size_t>(n));
    }
    return !out.empty();
}

// Kana and the long vowel mark: what the engine is there to convert.
bool isKana(char32_t ch) { return (ch >= 0x3041 && ch <= 0x309F) || (ch >= 0x30A1 && ch <= 0x30FE && ch != 0x30FB); }

// The candidate with the characters of the reading that are not kana as
// they were typed: a bracket, a digit or a letter the engine changed at the
// start or the end is put back; false when one is still missing.
bool keepTyped(const std::u32string& reading, std::u32string& text)
{
    size_t lead = 0, trail = 0;
    while (lead < reading.size() && !isKana(reading[lead]))
        ++lead;
    while (trail < reading.size() - lead && !isKana(reading[reading.size() - 1 - trail]))
        ++trail;
    auto symbol = [](char32_t ch) { return ch < 0x3041 || (ch >= 0xFF00 && ch <= 0xFFEF) || (ch >= 0x3000 && ch <= 0x303F); };
    if (text.size() >= lead + trail) {
        bool swap = true;
        for (size_t i = 0; i < lead; ++i)
            swap = swap && symbol(text[i]);
        for (size_t i = 0; i < trail; ++i)
            swap = swap && symbol(text[text.size() - 1 - i]);
        if (swap) {
            text.replace(0, lead, reading, 0, lead);
            text.replace(text.size() - trail, trail, reading, reading.size() - trail, trail);
        }
    }
    size_t at = 0;
    for (char32_t ch : reading) {
        if (isKana(ch))
            continue;
        at = text.find(ch, at);
        if (at == std::u32string::npos)
            return false;
        ++at;
    }
    return true;
}

void addCandidate(Segment& seg, std::u32string text, int engineIndex)
{
    std::string sjis;
    if (!keepTyped(seg.reading, text) || !sjisOf(text, sjis))
        return;
    for (const Candidate& c : seg.candidates)
        if (c.sjis == sjis)
            return;
    seg.candidates.push_back(Candidate{std::move(text), std::move(sjis), engineIndex});
}

Segment segmentOf(const EngineSegment& e)
{
    Segment seg;
    seg.reading = e.reading;
    seg.complete = e.complete;
    for (size_t c = 0; c < e.candidates.size(); ++c)
        addCandidate(seg, e.candidates[c], static_cast<int>(c));
    if (seg.candidates.empty())
        addCandidate(seg, seg.reading, -1);
    return seg;
}

// Converts with the first segments' lengths fixed; on an engine that stops
// answering, again on the next.
bool convertFixed(const std::u32string& reading, const std::vector<size_t>& fixed, std::vector<Segment>& segments)
{
    segments.clear();
    lastSegments.clear();
    while (engine != nullptr) {
        if (engine->convert(reading, fixed, lastSegments))
            break;
        if (engine->answering() || !fallBack())
            return false;
    }
    if (engine == nullptr || lastSegments.empty())
        return false;
    lastReading = reading;
    // The segments' readings as typed (an engine may give its own width of
    // a bracket or a digit).
    size_t total = 0;
    for (const EngineSegment& e : lastSegments)
        total += e.reading.size();
    if (total == reading.size())
        for (size_t i = 0, at = 0; i < lastSegments.size(); at += lastSegments[i++].reading.size())
            lastSegments[i].reading = reading.substr(at, lastSegments[i].reading.size());
    for (const EngineSegment& e : lastSegments) {
        segments.push_back(segmentOf(e));
        if (segments.back().candidates.empty())
            return false;
    }
    return true;
}

}  // namespace

std::string engineUtf8(const std::u32string& text)
{
    std::string out;
    for (char32_t ch : text)
        appendUtf8(out, ch);
    return out;
}

std::u32string engineUtf32(const char* text)
{
    std::u32string out;
    const auto* s = reinterpret_cast<const unsigned char*>(text);
    size_t n = std::strlen(text);
    for (size_t i = 0; i < n;) {
        char32_t ch = 0;
        int len = utf8Decode(s + i, n - i, ch);
        if (len <= 0) {
            out += U'\uFFFD';  // not code page 932: the candidate is left out
            ++i;
            continue;
        }
        out += ch;
        i += static_cast<size_t>(len);
    }
    return out;
}

bool kanaconvAvailable()
{
    for (const EngineKind& k : Kinds)
        if (k.installed())
            return true;
    return false;
}

int kanaconvOpen()
{
    if (engine != nullptr)
        return 0;
    notice.clear();
    const EngineKind* forced = nullptr;
    std::vector<const EngineKind*> kinds = order(forced);
    return openFrom(kinds, 0, forced) ? 0 : -1;
}

void kanaconvClose()
{
    engine.reset();
    engineKind = nullptr;
    lastSegments.clear();
}

const char* kanaconvEngine() { return engineKind != nullptr ? engineKind->name : ""; }

std::u32string kanaconvTakeNotice()
{
    std::u32string out;
    out.swap(notice);
    return out;
}

std::vector<std::string> kanaconvEnginesFound(std::vector<std::string>* faults)
{
    std::vector<std::string> out;
    for (const EngineKind& k : Kinds) {
        std::string why;
        if ((engineKind == &k && engine != nullptr) || k.installed())
            out.push_back(k.name);
        else if (faults != nullptr && engineModuleFailed(k.name, &why))
            faults->push_back(k.name + (": " + why));
    }
    return out;
}

bool kanaconvConvert(const std::u32string& reading, std::vector<Segment>& segments)
{
    if (reading.empty())
        return false;
    return convertFixed(reading, {}, segments);
}

void kanaconvCandidates(int index, std::vector<Segment>& segments)
{
    if (engine == nullptr || index < 0 || static_cast<size_t>(index) >= segments.size() ||
        segments[index].complete || segments.size() != lastSegments.size())
        return;
    EngineSegment& e = lastSegments[static_cast<size_t>(index)];
    if (!engine->candidates(static_cast<size_t>(index), e))
        return;
    e.complete = true;
    Segment full = segmentOf(e);
    full.complete = true;
    segments[index] = std::move(full);
}

bool kanaconvResize(int index, int delta, std::vector<Segment>& segments)
{
    if (engine == nullptr || index < 0 || static_cast<size_t>(index) >= segments.size())
        return false;
    std::vector<size_t> fixed;
    for (int i = 0; i < index; ++i)
        fixed.push_back(segments[i].reading.size());
    size_t before = segments[index].reading.size();
    size_t rest = 0;
    for (size_t i = static_cast<size_t>(index); i < segments.size(); ++i)
        rest += segments[i].reading.size();
    long want = static_cast<long>(before) + delta;
    if (want < 1 || static_cast<size_t>(want) > rest)
        return false;
    fixed.push_back(static_cast<size_t>(want));
    std::u32string reading;
    for (const Segment& s : segments)
        reading += s.reading;
    std::vector<Segment> again;
    if (!convertFixed(reading, fixed, again) || again.size() <= static_cast<size_t>(index) ||
        again[index].reading.size() == before)
        return false;
    // The segments before it stay as they were chosen.
    for (int i = 0; i < index; ++i)
        again[i] = segments[i];
    segments = std::move(again);
    return true;
}

void kanaconvCommit(const std::vector<Segment>& segments, const std::vector<int>& chosen)
{
    if (engine == nullptr || segments.size() != lastSegments.size())
        return;
    std::vector<int> picks;
    for (size_t i = 0; i < segments.size(); ++i) {
        const auto& cands = segments[i].candidates;
        int pick = i < chosen.size() && chosen[i] >= 0 && static_cast<size_t>(chosen[i]) < cands.size() ? chosen[i] : 0;
        picks.push_back(cands[pick].engineIndex);
    }
    engine->commit(picks);
    lastSegments.clear();
}

void kanaconvCancel()
{
    if (engine != nullptr && !lastSegments.empty())
        engine->cancel();
    lastSegments.clear();
}
