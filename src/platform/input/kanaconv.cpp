// The Anthy engine behind the built-in input method: one context, UTF-8 in
// and out, candidates filtered to code page 932.
#include "platform/input/kanaconv.h"

#include <anthy/anthy.h>

#include <cstdlib>

#include "platform/text/sjis.h"

namespace {

constexpr int TextRoom = 512;  // bytes of one candidate as the engine gives it

bool engineUp = false;
anthy_context_t context = nullptr;

// The engine reports on its own channel; the terminal is the screen, so its
// reports are not printed.
void quietLogger(int, const char*) {}

std::string utf8Of(const std::u32string& text)
{
    std::string out;
    for (char32_t ch : text)
        appendUtf8(out, ch);
    return out;
}

std::u32string utf32Of(const char* text)
{
    std::u32string out;
    const auto* s = reinterpret_cast<const unsigned char*>(text);
    size_t n = std::char_traits<char>::length(text);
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

std::u32string engineText(int segment, int candidate)
{
    char buf[TextRoom];
    if (anthy_get_segment(context, segment, candidate, buf, sizeof buf) < 0)
        return std::u32string();
    return utf32Of(buf);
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

Segment readSegment(int index)
{
    Segment seg;
    seg.reading = engineText(index, NTH_UNCONVERTED_CANDIDATE);
    anthy_segment_stat stat{};
    if (anthy_get_segment_stat(context, index, &stat) == 0)
        for (int c = 0; c < stat.nr_candidate; ++c)
            addCandidate(seg, engineText(index, c), c);
    if (seg.candidates.empty())
        addCandidate(seg, seg.reading, NTH_UNCONVERTED_CANDIDATE);
    return seg;
}

// Segments from `from` on, read anew from the context.
bool readSegments(size_t from, std::vector<Segment>& segments)
{
    anthy_conv_stat stat{};
    if (anthy_get_stat(context, &stat) != 0 || stat.nr_segment <= 0)
        return false;
    segments.resize(from);
    for (int i = static_cast<int>(from); i < stat.nr_segment; ++i) {
        segments.push_back(readSegment(i));
        if (segments.back().candidates.empty())
            return false;
    }
    return true;
}

}  // namespace

int kanaconvOpen()
{
    if (engineUp)
        return 0;
    anthy_set_logger(quietLogger, 0);
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] == '/')
        anthy_conf_override("HOME", home);  // the engine alone would take the password file's
    if (anthy_init() != 0)
        return -1;
    context = anthy_create_context();
    if (context == nullptr) {
        anthy_quit();
        return -1;
    }
    anthy_context_set_encoding(context, ANTHY_UTF8_ENCODING);
    engineUp = true;
    return 0;
}

void kanaconvClose()
{
    if (!engineUp)
        return;
    anthy_release_context(context);
    context = nullptr;
    anthy_quit();
    engineUp = false;
}

bool kanaconvConvert(const std::u32string& reading, std::vector<Segment>& segments)
{
    segments.clear();
    if (!engineUp || reading.empty())
        return false;
    if (anthy_set_string(context, utf8Of(reading).c_str()) != 0)
        return false;
    return readSegments(0, segments);
}

bool kanaconvResize(int index, int delta, std::vector<Segment>& segments)
{
    if (!engineUp || index < 0 || static_cast<size_t>(index) >= segments.size())
        return false;
    size_t before = segments[index].reading.size();
    anthy_resize_segment(context, index, delta);
    anthy_segment_stat stat{};
    if (anthy_get_segment_stat(context, index, &stat) != 0 ||
        static_cast<size_t>(stat.seg_len) == before)
        return false;
    return readSegments(static_cast<size_t>(index), segments);
}

void kanaconvCommit(const std::vector<Segment>& segments, const std::vector<int>& chosen)
{
    if (!engineUp)
        return;
    anthy_conv_stat stat{};
    if (anthy_get_stat(context, &stat) != 0 || static_cast<size_t>(stat.nr_segment) != segments.size())
        return;
    for (size_t i = 0; i < segments.size() && i < chosen.size(); ++i) {
        const auto& cands = segments[i].candidates;
        int pick = chosen[i] >= 0 && static_cast<size_t>(chosen[i]) < cands.size() ? chosen[i] : 0;
        anthy_commit_segment(context, static_cast<int>(i), cands[pick].engineIndex);
    }
}
