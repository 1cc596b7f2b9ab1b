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

void addCandidate(Segment& seg, std::u32string text, int engineIndex)
{
    std::string sjis;
    if (!sjisOf(text, sjis))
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
