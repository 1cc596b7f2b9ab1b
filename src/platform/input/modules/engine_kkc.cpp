// SPDX-License-Identifier: GPL-3.0-or-later
// The libkkc engine: its trigram language model decodes the whole reading
// into segments; a segment's candidates are the decoder's choice, what the
// user chose before, the system dictionary's words for its reading, the
// decoder's next best words for it alone, and its hiragana and katakana.
// What it learns goes to its user dictionary, $XDG_CONFIG_HOME/libkkc
// (default ~/.config/libkkc) in the user's home.
#include <libkkc/libkkc.h>

#include <cstdlib>
#include <string>

#include "platform/input/engine_module.h"

namespace {

// Turns a reading into segments with libkkc's decoder, gathers candidates for each, and records
// what the user picks. openEngine loads the model, decoder and dictionaries and hands them to a
// KkcEngine, which owns them from then on. convert decodes the reading, lets applyPhrase put
// earlier choices in, and has segmentOf build each candidate list. It keeps the result in last and
// lastCandidates, so commit speaks of the latest successful conversion. Without a user dictionary
// conversion still works, but nothing is learnt.
constexpr char ModelName[] = "sorted3";
constexpr char SystemDictionary[] = "/usr/share/skk/SKK-JISYO.L";
constexpr int AlternativesPerSegment = 10;

// Only an absolute XDG_CONFIG_HOME counts; a relative or unset one falls back to .config under
// HOME.
std::string userDictionaryDir()
{
    const char* config = std::getenv("XDG_CONFIG_HOME");
    if (config != nullptr && config[0] == '/')
        return std::string(config) + "/libkkc";
    const char* home = std::getenv("HOME");
    return std::string(home != nullptr ? home : "") + "/.config/libkkc";
}

// Words of a dictionary for a reading (entries that are expressions left out).
void lookUp(KkcSegmentDictionary* dict, const std::string& reading, std::vector<std::string>& out)
{
    // A dictionary that did not open is passed as null and simply adds no words.
    if (dict == nullptr)
        return;
    KkcCandidate** found = nullptr;
    int n = 0;
    // The array comes back (empty when nothing is found) and is the caller's.
    bool any = kkc_segment_dictionary_lookup_candidates(dict, reading.c_str(), FALSE, &found, &n);
    for (int i = 0; found != nullptr && i < n; ++i) {
        const char* text = kkc_candidate_get_text(found[i]);
        if (any && text != nullptr && text[0] != '(')
            out.emplace_back(text);
        // The text belongs to the candidate, so it is copied into out before the reference is
        // dropped. Skipped entries are released too.
        g_object_unref(found[i]);
    }
    g_free(found);
}

// One segment in UTF-8: its part of the reading, and the text chosen for it.
struct Decoded {
    std::string input, output;
};

// Owns one reference to each of its four objects. The model and decoder are needed; the system and
// user dictionaries may be null.
class KkcEngine : public Engine {
public:
    KkcEngine(KkcLanguageModel* m, KkcDecoder* d, KkcSegmentDictionary* s, KkcUserDictionary* u)
        : model(m), decoder(d), system(s), user(u)
    {
    }
    ~KkcEngine() override
    {
        // The model goes last, after the decoder that was created from it.
        for (gpointer o : {static_cast<gpointer>(user), static_cast<gpointer>(system),
                           static_cast<gpointer>(decoder), static_cast<gpointer>(model)})
            if (o != nullptr)
                g_object_unref(o);
    }
    const char* name() const override { return "kkc"; }

    bool convert(const std::u32string& reading, const std::vector<size_t>& fixed,
                 std::vector<EngineSegment>& out) override
    {
        out.clear();
        // Cleared before anything can fail, so a failed conversion leaves no old segments for
        // commit to learn.
        last.clear();
        std::string input = engineUtf8(reading);
        if (input.empty())
            return false;
        std::vector<int> constraint;
        int at = 0;
        // The decoder wants end positions in characters, not lengths: fixed lengths 2 and 3 become
        // 2 and 5.
        for (size_t length : fixed)
            constraint.push_back(at += static_cast<int>(length));
        bool learnt = false;
        // Lengths the caller fixed win over the learnt division, which is only asked for when
        // there are none.
        if (fixed.empty() && user != nullptr) {
            // How the user divided this reading before.
            int* c = nullptr;
            int n = 0;
            if (kkc_sentence_dictionary_lookup_constraint(KKC_SENTENCE_DICTIONARY(user), input.c_str(), &c, &n)) {
                constraint.assign(c, c + n);
                learnt = true;
            }
            g_free(c);  // the caller's, found or not
        }
        // An empty constraint leaves the division to the decoder.
        last = decode(input, constraint);
        if (last.empty())
            return false;
        // Once lengths are fixed by the caller, the decoder's own words stand.
        if (fixed.empty() || learnt)
            applyPhrase();
        for (const Decoded& d : last)
            out.push_back(segmentOf(d));
        // Same order as the candidates in out, repeats included, so that an index into them finds
        // the same text in commit.
        lastCandidates.clear();
        for (const EngineSegment& s : out) {
            std::vector<std::string> texts;
            for (const std::u32string& c : s.candidates)
                texts.push_back(engineUtf8(c));
            lastCandidates.push_back(std::move(texts));
        }
        return true;
    }

    void commit(const std::vector<int>& chosen) override
    {
        // A choice whose count differs from the segments of the last conversion is ignored whole.
        if (user == nullptr || chosen.size() != last.size())
            return;
        std::vector<KkcSegment*> segments;
        for (size_t i = 0; i < last.size(); ++i) {
            const std::string& input = last[i].input;
            // -1, or an index past the list, means the reading itself: it is learnt as its own
            // text.
            int pick = chosen[i];
            std::string text = pick >= 0 && static_cast<size_t>(pick) < lastCandidates[i].size()
                                   ? lastCandidates[i][static_cast<size_t>(pick)]
                                   : input;
            KkcCandidate* c = kkc_candidate_new(input.c_str(), FALSE, text.c_str(), nullptr, text.c_str());
            kkc_segment_dictionary_select_candidate(KKC_SEGMENT_DICTIONARY(user), c);
            g_object_unref(c);
            segments.push_back(kkc_segment_new(input.c_str(), text.c_str()));
        }
        // The words were learnt one by one above; the whole run goes to the sentence dictionary,
        // which convert asks for a division and applyPhrase for a phrase.
        kkc_sentence_dictionary_select_segments(KKC_SENTENCE_DICTIONARY(user), segments.data(),
                                                static_cast<int>(segments.size()));
        for (KkcSegment* s : segments)
            g_object_unref(s);
        GError* error = nullptr;
        kkc_dictionary_save(KKC_DICTIONARY(user), &error);
        if (error != nullptr)
            g_error_free(error);
        // A second commit for the same conversion then finds no segments, and learns nothing
        // twice.
        last.clear();
    }

private:
    // Returns the best path; the others, when asked for with nbest above 1, go to more in the
    // decoder's order. Empty when the decoder finds no path.
    std::vector<Decoded> decode(const std::string& input, std::vector<int>& constraint, int nbest = 1,
                                std::vector<std::vector<Decoded>>* more = nullptr)
    {
        int n = 0;
        KkcSegment** paths = kkc_decoder_decode(decoder, input.c_str(), nbest, constraint.data(),
                                                static_cast<int>(constraint.size()), &n);
        std::vector<Decoded> best;
        for (int p = 0; p < n; ++p) {
            std::vector<Decoded> path;
            // A path is a linked list of segments; their strings are copied before the path is
            // released below.
            for (KkcSegment* s = paths[p]; s != nullptr; s = s->next)
                path.push_back(Decoded{kkc_segment_get_input(s), kkc_segment_get_output(s)});
            if (p == 0)
                best = path;
            else if (more != nullptr)
                more->push_back(std::move(path));
            g_object_unref(paths[p]);
        }
        g_free(paths);
        return best;
    }

    // The words the user chose before for this run of segments.
    void applyPhrase()
    {
        if (user == nullptr)
            return;
        // These point into the strings of last, which must stay unchanged until the lookup is
        // done.
        std::vector<gchar*> inputs;
        for (Decoded& d : last)
            inputs.push_back(d.input.data());
        gchar** phrase = nullptr;
        int n = 0;
        // A phrase is used only when it has one word per segment; otherwise the decoder's output
        // stays. The readings are not touched.
        if (kkc_sentence_dictionary_lookup_phrase(KKC_SENTENCE_DICTIONARY(user), inputs.data(),
                                                  static_cast<int>(inputs.size()), &phrase, &n) &&
            static_cast<size_t>(n) == last.size())
            for (int i = 0; i < n; ++i)
                last[static_cast<size_t>(i)].output = phrase[i];
        // An array of n strings, not ended by a null one.
        for (int i = 0; phrase != nullptr && i < n; ++i)
            g_free(phrase[i]);
        g_free(phrase);
    }

    // The converted text comes first, so index 0 is the engine's choice. Repeats are left in,
    // since commit counts by position.
    EngineSegment segmentOf(const Decoded& d)
    {
        std::vector<std::string> texts{d.output};
        lookUp(user != nullptr ? KKC_SEGMENT_DICTIONARY(user) : nullptr, d.input, texts);
        lookUp(system, d.input, texts);
        // The decoder's next best words for the segment's reading alone.
        std::vector<int> whole{static_cast<int>(g_utf8_strlen(d.input.c_str(), -1))};
        std::vector<std::vector<Decoded>> others;
        // The single end position, the reading's full length, asks for one segment: a reading of 3
        // characters gives {3}.
        std::vector<Decoded> first = decode(d.input, whole, AlternativesPerSegment, &others);
        // decode returns the best path apart from the rest; this puts it back in front of them.
        if (!first.empty())
            others.insert(others.begin(), first);
        for (const std::vector<Decoded>& path : others) {
            // Should a path still hold several segments, their texts are joined to cover the whole
            // reading.
            std::string joined;
            for (const Decoded& p : path)
                joined += p.output;
            texts.push_back(joined);
        }
        EngineSegment seg;
        seg.reading = engineUtf32(d.input.c_str());
        for (const std::string& t : texts)
            seg.candidates.push_back(engineUtf32(t.c_str()));
        seg.candidates.push_back(engineHiragana(seg.reading));
        seg.candidates.push_back(engineKatakana(seg.reading));
        return seg;
    }

    KkcLanguageModel* model;
    KkcDecoder* decoder;
    KkcSegmentDictionary* system;
    KkcUserDictionary* user;
    std::vector<Decoded> last;  // the segments of the last conversion
    // Entry i holds the UTF-8 candidates of last[i].
    std::vector<std::vector<std::string>> lastCandidates;
};

// Takes the pointer by reference to null it, as GLib expects a null error before the next call
// that may set it.
void dropError(GError*& error)
{
    if (error != nullptr)
        g_error_free(error);
    error = nullptr;
}

// A missing model or decoder makes opening fail, with the reason in why. The dictionaries are
// optional: their errors are dropped and a null is passed on.
std::unique_ptr<Engine> openEngine(std::string& why)
{
    kkc_init();
    GError* error = nullptr;
    KkcLanguageModel* model = kkc_language_model_load(ModelName, &error);
    if (model == nullptr) {
        dropError(error);
        why = "libkkc's language model (libkkc-data) is missing";
        return nullptr;
    }
    KkcDecoder* decoder = kkc_decoder_create(model);
    if (decoder == nullptr) {
        // No engine owns the model yet, so it is released here.
        g_object_unref(model);
        why = "libkkc's decoder did not start";
        return nullptr;
    }
    KkcSystemSegmentDictionary* system = kkc_system_segment_dictionary_new(SystemDictionary, "EUC-JP", &error);
    dropError(error);
    KkcUserDictionary* user = kkc_user_dictionary_new(userDictionaryDir().c_str(), &error);
    dropError(error);
    return std::make_unique<KkcEngine>(model, decoder, system != nullptr ? KKC_SEGMENT_DICTIONARY(system) : nullptr,
                                       user);
}

// Looks for the model's metadata only; the model itself is not loaded.
bool engineInstalled()
{
    kkc_init();
    KkcLanguageModelMetadata* found = kkc_language_model_metadata_find(ModelName);
    if (found == nullptr)
        return false;
    g_object_unref(found);
    return true;
}

}  // namespace

ZAMORAX_ENGINE_MODULE(openEngine, engineInstalled)
