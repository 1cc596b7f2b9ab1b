// SPDX-License-Identifier: GPL-3.0-or-later
// The Anthy engine: one context, UTF-8 in and out. Anthy keeps what it
// learns under ~/.anthy in the user's home ($HOME when set).
#include <anthy/anthy.h>

#include <cstdlib>

#include "platform/input/engine_module.h"

namespace {

constexpr int TextRoom = 512;  // bytes of one candidate as the engine gives it

// The engine reports on its own channel; the terminal is the screen, so its
// reports are not printed.
void quietLogger(int, const char*) {}

bool anthyUp = false;  // the library holds one engine at a time

class AnthyEngine : public Engine {
public:
    explicit AnthyEngine(anthy_context_t c) : context(c) { anthyUp = true; }
    ~AnthyEngine() override
    {
        anthy_release_context(context);
        anthy_quit();
        anthyUp = false;
    }
    const char* name() const override { return "anthy"; }

    bool convert(const std::u32string& reading, const std::vector<size_t>& fixed,
                 std::vector<EngineSegment>& out) override
    {
        out.clear();
        if (reading.empty() || anthy_set_string(context, engineUtf8(reading).c_str()) != 0)
            return false;
        for (size_t i = 0; i < fixed.size(); ++i) {
            anthy_segment_stat stat{};
            if (anthy_get_segment_stat(context, static_cast<int>(i), &stat) != 0)
                return false;
            int delta = static_cast<int>(fixed[i]) - stat.seg_len;
            if (delta != 0)
                anthy_resize_segment(context, static_cast<int>(i), delta);
        }
        anthy_conv_stat stat{};
        if (anthy_get_stat(context, &stat) != 0 || stat.nr_segment <= 0)
            return false;
        for (int i = 0; i < stat.nr_segment; ++i) {
            EngineSegment seg;
            seg.reading = text(i, NTH_UNCONVERTED_CANDIDATE);
            anthy_segment_stat s{};
            if (anthy_get_segment_stat(context, i, &s) == 0)
                for (int c = 0; c < s.nr_candidate; ++c)
                    seg.candidates.push_back(text(i, c));
            if (seg.candidates.empty())
                seg.candidates.push_back(seg.reading);
            out.push_back(std::move(seg));
        }
        segments = stat.nr_segment;
        return true;
    }

    void commit(const std::vector<int>& chosen) override
    {
        if (static_cast<int>(chosen.size()) != segments)
            return;
        for (size_t i = 0; i < chosen.size(); ++i)
            anthy_commit_segment(context, static_cast<int>(i), chosen[i] < 0 ? NTH_UNCONVERTED_CANDIDATE : chosen[i]);
        segments = 0;
    }

private:
    std::u32string text(int segment, int candidate)
    {
        char buf[TextRoom];
        if (anthy_get_segment(context, segment, candidate, buf, sizeof buf) < 0)
            return std::u32string();
        return engineUtf32(buf);
    }

    anthy_context_t context;
    int segments = 0;
};

std::unique_ptr<Engine> openEngine(std::string& why)
{
    if (anthyUp) {
        why = "Anthy is open already";
        return nullptr;
    }
    anthy_set_logger(quietLogger, 0);
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] == '/')
        anthy_conf_override("HOME", home);  // the engine alone would take the password file's
    if (anthy_init() != 0) {
        why = "Anthy's dictionary (anthy-common) is missing";
        return nullptr;
    }
    anthy_context_t context = anthy_create_context();
    if (context == nullptr) {
        anthy_quit();
        why = "Anthy did not start";
        return nullptr;
    }
    anthy_context_set_encoding(context, ANTHY_UTF8_ENCODING);
    return std::make_unique<AnthyEngine>(context);
}

bool engineInstalled()
{
    anthy_set_logger(quietLogger, 0);
    if (anthyUp)
        return true;
    if (anthy_init() != 0)
        return false;
    anthy_quit();
    return true;
}

}  // namespace

ZAMORAX_ENGINE_MODULE(openEngine, engineInstalled)
