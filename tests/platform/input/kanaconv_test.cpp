// SPDX-License-Identifier: GPL-3.0-or-later
// Kana-kanji conversion with the real engines and their dictionaries.
#include <anthy/anthy.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/helpers.h"
#include "platform/input/engine.h"
#include "platform/input/engines.h"
#include "platform/input/kanaconv.h"
#include "platform/programs/command.h"
#include "platform/sys/log.h"

using namespace std::string_literals;

namespace {

// Looks at no more than the given number of candidates from the front. A shorter list is searched
// whole, so a large number such as 1000 means anywhere.
bool amongFirst(const Segment& seg, const std::u32string& word, size_t first)
{
    for (size_t i = 0; i < seg.candidates.size() && i < first; ++i)
        if (seg.candidates[i].text == word)
            return true;
    return false;
}

// Segments divide the reading without gaps or overlaps, so joining their readings must give back
// the text that was converted, also after a resize.
std::u32string joinedReadings(const std::vector<Segment>& segments)
{
    std::u32string all;
    for (const Segment& s : segments)
        all += s.reading;
    return all;
}

// The sentence as it stands before any choice is made. It needs at least one candidate in each
// segment, since the first is taken unchecked.
std::u32string firstConversion(const std::vector<Segment>& segments)
{
    std::u32string all;
    for (const Segment& s : segments)
        all += s.candidates[0].text;
    return all;
}

// The parameter is an engine's name. Each TEST_P below runs once for each name in engines::All,
// with its body handed to engines::run.
class EveryEngine : public ::testing::TestWithParam<const char*> {};
INSTANTIATE_TEST_SUITE_P(Engines, EveryEngine, ::testing::ValuesIn(engines::All));

// Words every engine gets right at once; what is not kana stays as typed.
TEST_P(EveryEngine, FirstConversionsAreWholeSentencesInCodePage932)
{
    engines::run(GetParam(), [] {
        const struct {
            const char32_t* reading;
            const char32_t* first;
        } cases[] = {
            {U"にほんご", U"日本語"},
            {U"かぶしきがいしゃ", U"株式会社"},
            {U"ていれいかいぎ", U"定例会議"},
            {U"「かいぎ」", U"「会議」"},
            {U"だい１かいていれいかいぎ", U"第１回定例会議"},
        };
        for (const auto& c : cases) {
            std::vector<Segment> segs;
            ASSERT_TRUE(kanaconvConvert(c.reading, segs));
            // The joined text is compared, not the segments, because engines may divide the same
            // sentence differently.
            EXPECT_EQ(firstConversion(segs), c.first) << engineUtf8(c.reading);
            EXPECT_EQ(joinedReadings(segs), c.reading);
            for (const Segment& seg : segs)
                for (const Candidate& cand : seg.candidates)
                    EXPECT_FALSE(cand.sjis.empty());
        }
        std::vector<Segment> segs;
        ASSERT_TRUE(kanaconvConvert(U"しりょう", segs));
        // The code page 932 bytes of the word, two for each of its two characters.
        EXPECT_EQ(segs[0].candidates[0].sjis, "\x8E\x91\x97\xBF");  // 資料
    });
}

// Each segment's candidates (an engine may give them when asked), the first
// one unchanged, no two alike.
TEST_P(EveryEngine, EachSegmentHasItsCandidates)
{
    engines::run(GetParam(), [] {
        std::vector<Segment> segs;
        ASSERT_TRUE(kanaconvConvert(U"きょうはいいてんき", segs));
        std::u32string first = firstConversion(segs);
        for (int i = 0; i < static_cast<int>(segs.size()); ++i) {
            // Until this call a segment may hold just its first candidate; afterwards it must be
            // marked complete.
            kanaconvCandidates(i, segs);
            EXPECT_TRUE(segs[i].complete);
            std::vector<std::string> seen;
            for (const Candidate& c : segs[i].candidates) {
                // Compared by code page 932 bytes, the form the program receives.
                EXPECT_EQ(std::count(seen.begin(), seen.end(), c.sjis), 0);
                seen.push_back(c.sjis);
            }
        }
        // Fetching the full lists must not change what is already on the screen as the first
        // conversion.
        EXPECT_EQ(firstConversion(segs), first);
        EXPECT_GE(segs[0].candidates.size(), 3u);
        EXPECT_TRUE(amongFirst(segs[0], segs[0].reading, 1000));  // the hiragana is offered too
    });
}

TEST_P(EveryEngine, ASegmentShrinksAndGrows)
{
    engines::run(GetParam(), [] {
        std::vector<Segment> segs;
        ASSERT_TRUE(kanaconvConvert(U"きょうはいいてんき", segs));
        // Growing the first segment takes characters from the one behind it, so there must be a
        // second.
        ASSERT_GE(segs.size(), 2u);
        std::u32string first = segs[0].reading;
        // The size changes by characters of the reading, and the rest is divided anew. If the
        // first segment is きょうは, -1 leaves きょう, and the two +1 calls below give きょうは and then
        // きょうはい.
        EXPECT_TRUE(kanaconvResize(0, -1, segs));
        EXPECT_EQ(segs[0].reading, first.substr(0, first.size() - 1));
        EXPECT_EQ(joinedReadings(segs), U"きょうはいいてんき");
        EXPECT_TRUE(kanaconvResize(0, 1, segs));
        EXPECT_TRUE(kanaconvResize(0, 1, segs));
        EXPECT_EQ(segs[0].reading, U"きょうはいいてんき"s.substr(0, first.size() + 1));
        EXPECT_EQ(joinedReadings(segs), U"きょうはいいてんき");
        // The last segment cannot grow past the reading.
        int last = static_cast<int>(segs.size()) - 1;
        EXPECT_FALSE(kanaconvResize(last, 1, segs));
        // An index one past the last segment is refused with false, like a resize that cannot be
        // done.
        EXPECT_FALSE(kanaconvResize(static_cast<int>(segs.size()), 1, segs));
    });
}

// The engine learns a choice, in its own folder of the home and nowhere else.
TEST_P(EveryEngine, WhatWasCommittedIsLearntInTheEnginesFolder)
{
    std::string engine = GetParam();
    engines::run(GetParam(), [engine] {
        std::vector<Segment> segs;
        ASSERT_TRUE(kanaconvConvert(U"こうかをはっきする", segs));
        // The full list is needed first, or there might be nothing but the first candidate to pick
        // from.
        kanaconvCandidates(0, segs);
        // Takes the first alternative that is not the plain reading. The search starts at 1
        // because choosing candidate 0 would teach the engine nothing visible; -1 means none was
        // found.
        int pick = -1;
        for (size_t i = 1; i < segs[0].candidates.size() && pick < 0; ++i)
            if (segs[0].candidates[i].text != segs[0].reading)
                pick = static_cast<int>(i);
        ASSERT_GT(pick, 0);
        std::u32string chosen = segs[0].candidates[pick].text;
        std::u32string reading = segs[0].reading;
        // One index for each segment. 0 keeps the first candidate, so only the first segment's
        // choice differs.
        std::vector<int> picks(segs.size(), 0);
        picks[0] = pick;
        kanaconvCommit(segs, picks);
        ASSERT_TRUE(kanaconvConvert(U"こうかをはっきする", segs));
        // The learnt word can be compared only if the new conversion divides off the same first
        // segment.
        EXPECT_EQ(segs[0].reading, reading);
        EXPECT_EQ(segs[0].candidates[0].text, chosen) << engineUtf8(chosen);
        kanaconvClose();  // the engine's files are written
        std::string home = getenv("HOME");
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(home))
            names.push_back(e.path().filename());
        std::string folder = engine == "anthy" ? ".anthy" : engine == "kkc" ? ".config/libkkc" : ".config/mozc";
        // The home must hold one entry, the top part of the engine's folder: .config for
        // .config/libkkc. For .anthy there is no slash, find gives npos, and substr keeps the
        // whole name.
        EXPECT_EQ(names, std::vector<std::string>{folder.substr(0, folder.find('/'))});
        EXPECT_TRUE(std::filesystem::exists(home + "/" + folder));
    });
}

TEST(Engines, TheEnginesFoundAreNamedBestFirst)
{
    std::vector<std::string> found = kanaconvEnginesFound();
    std::vector<std::string> expected;
    // Keeps the order of engines::All, which is the order expected of the converter. Mozc alone
    // may be absent, so it counts only when its helper is on PATH.
    for (const char* e : engines::All)
        if (std::string(e) != "mozc" || needs::onPath("mozc_emacs_helper"))
            expected.push_back(e);
    EXPECT_EQ(found, expected);
}

// A forced engine that is not there, or will not run, is said, and the next
// one converts.
TEST(Engines, AForcedEngineThatDoesNotAnswerSaysSoAndTheNextConverts)
{
    freshEngineHome();
    std::string path = getenv("PATH");
    setenv("PATH", "/nonexistent", 1);  // no mozc_emacs_helper
    setenv("ZAMORAX_FEP_ENGINE", "mozc", 1);
    // An engine still open from an earlier test would keep its place; closing it makes the next
    // open choose by the new environment.
    kanaconvClose();
    std::string log = std::string(::testing::TempDir()) + "zamengines.log";
    // A file left from an earlier run would put old text before the line read below.
    std::filesystem::remove(log);
    ASSERT_TRUE(logOpen("zamorax", log.c_str()));
    EXPECT_EQ(kanaconvOpen(), 0);
    logOpen("zamorax", nullptr);
    setenv("PATH", path.c_str(), 1);
    std::ifstream logged(log);
    // The choice must be the first line logged. It is searched for and not compared whole, as
    // other text stands before it on the line.
    std::string line;
    std::getline(logged, line);
    EXPECT_NE(line.find(" input engine kkc chosen; mozc: not installed (mozc-server, emacs-mozc-bin)"),
              std::string::npos) << line;
    unsetenv("ZAMORAX_FEP_ENGINE");
    EXPECT_STREQ(kanaconvEngine(), "kkc");
    std::u32string notice = kanaconvTakeNotice();
    // rfind from position 0 tests for a prefix: the notice begins with the reason and then names
    // the engine that takes over.
    EXPECT_EQ(notice.rfind(U"Mozc: not installed", 0), 0u) << engineUtf8(notice);
    EXPECT_NE(notice.find(U"libkkc で変換します"), std::u32string::npos);
    EXPECT_EQ(kanaconvTakeNotice(), U"");  // said once
    std::vector<Segment> segs;
    EXPECT_TRUE(kanaconvConvert(U"しりょう", segs));
    kanaconvClose();
    // Mozc's server refuses to run as root, so this second reason can be seen only by root with
    // the helper installed.
    if (geteuid() == 0 && needs::onPath("mozc_emacs_helper")) {
        setenv("ZAMORAX_FEP_ENGINE", "mozc", 1);
        EXPECT_EQ(kanaconvOpen(), 0);
        unsetenv("ZAMORAX_FEP_ENGINE");
        EXPECT_EQ(kanaconvTakeNotice(), U"Mozc: mozc_server does not run as root: libkkc で変換します");
        kanaconvClose();
    }
}

// Mozc's helper that stops answering in the middle of the work: the next
// engine takes over the conversion, and says so.
TEST(Engines, AnEngineThatStopsAnsweringGivesWayToTheNext)
{
    if (!needs::onPath("mozc_emacs_helper"))
        GTEST_SKIP() << "Mozc is not installed";
    std::string bin = std::string(::testing::TempDir()) + "zamfakemozc";
    std::filesystem::create_directories(bin);
    // Plays a helper that greets, answers the first two requests, then reads a third and ends
    // without a reply. The failure therefore comes in the middle of a session and not when the
    // engine is opened.
    std::ofstream(bin + "/mozc_emacs_helper")
        << "#!/bin/sh\necho '((mozc-emacs-helper . t))'\nread l\n"
           "echo '((emacs-event-id . 1)(emacs-session-id . 1)(output . ()))'\nread l\n"
           "echo '((emacs-event-id . 2)(emacs-session-id . 1)(output . ((consumed . nil))))'\nread l\n";
    std::filesystem::permissions(bin + "/mozc_emacs_helper", std::filesystem::perms::all);
    std::filesystem::permissions(bin, std::filesystem::perms::all);
    std::string path = bin + ":" + getenv("PATH");
    setenv("PATH", path.c_str(), 1);
    engines::run("mozc", [] {
        std::vector<Segment> segs;
        // The call that loses Mozc still succeeds: the next engine converts the same reading
        // within it.
        ASSERT_TRUE(kanaconvConvert(U"しりょう", segs));
        EXPECT_EQ(segs[0].candidates[0].text, U"資料");
        EXPECT_STREQ(kanaconvEngine(), "kkc");
        EXPECT_EQ(kanaconvTakeNotice(), U"Mozc: no answer: libkkc で変換します");
    });
    // Cuts off the folder and the colon, which leaves PATH as it was.
    setenv("PATH", path.substr(bin.size() + 1).c_str(), 1);
}

// Ends a test's own process, its home removed first.
[[noreturn]] void leave(int code)
{
    std::error_code ec;
    // HOME must be set, as the path is built from it directly. Errors go to ec, so a failed
    // removal does not change the exit code.
    std::filesystem::remove_all(getenv("HOME"), ec);
    // Leaves at once, without destructors or exit handlers, so the code given is the one the
    // parent sees.
    std::_Exit(code);
}

// The dictionary entry below is read when the engine starts: these run in a
// process of their own.
class KanaConvAlone : public ::testing::Test {
protected:
    // In this style the child is a new run of the test program, not a plain fork, so it inherits
    // no engine that has already started.
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(KanaConvAlone, CandidatesOutsideCodePage932AreNeverOffered)
{
    // Each check that fails leaves with a code of its own, 2 to 6, so the parent's report tells
    // which one it was.
    auto child = [] {
        std::string home = freshEngineHome();
        // An output stream creates the file but not its folder, so the folder has to be there
        // first.
        std::filesystem::create_directories(home + "/.anthy");
        // ほっけ as 𩸽 (U+29E3D), which code page 932 cannot hold.
        std::ofstream(home + "/.anthy/private_words_default") << utf8(u8"ほっけ #T35*800 𩸽\n");
        setenv("ZAMORAX_FEP_ENGINE", "anthy", 1);
        // Another engine would not read Anthy's private words, and the test would then pass
        // without proving anything.
        if (kanaconvOpen() != 0 || std::string(kanaconvEngine()) != "anthy")
            leave(2);
        // The engine itself offers it...
        anthy_context_t ac = anthy_create_context();
        // Set before the string is passed, as it tells Anthy how to read the input and write its
        // results.
        anthy_context_set_encoding(ac, ANTHY_UTF8_ENCODING);
        anthy_set_string(ac, utf8(u8"ほっけ").c_str());
        char first[64] = {};
        // Segment 0, candidate 0: the private entry has to rank first, which shows that it was
        // loaded.
        anthy_get_segment(ac, 0, 0, first, sizeof first);
        if (std::string(first) != utf8(u8"𩸽"))
            leave(3);
        // ...the converter does not.
        std::vector<Segment> segs;
        // With a single segment, the one candidate list checked below covers the whole reading.
        if (!kanaconvConvert(U"ほっけ", segs) || segs.size() != 1)
            leave(4);
        for (const Candidate& c : segs[0].candidates)
            if (c.text.find(U'\U00029E3D') != std::u32string::npos)
                leave(5);
        // Leaving out the one word must not cost the others: the katakana form is still near the
        // front.
        if (!amongFirst(segs[0], U"ホッケ", 9))
            leave(6);
        leave(0);
    };
    EXPECT_EXIT(child(), ::testing::ExitedWithCode(0), "");
}

// Anthy forced without its dictionary: said, and the next engine converts.
TEST_F(KanaConvAlone, WithoutItsDictionaryAnthyGivesWayToTheNext)
{
    auto child = [] {
        freshEngineHome();
        // Placed before the first open, because Anthy reads its configuration once.
        anthy_conf_override("DIC_FILE", "/nonexistent/anthy.dic");
        setenv("ZAMORAX_FEP_ENGINE", "anthy", 1);
        std::vector<Segment> segs;
        // Any engine but Anthy will do here; which one comes next is not part of this test.
        if (kanaconvOpen() != 0 || std::string(kanaconvEngine()) == "anthy")
            leave(1);
        std::u32string notice = kanaconvTakeNotice();
        // Only the start is compared, so the end of the notice may name whichever engine took
        // over.
        if (notice.rfind(U"Anthy: Anthy's dictionary (anthy-common) is missing: ", 0) != 0)
            leave(2);
        leave(kanaconvConvert(U"にほんご", segs) ? 0 : 3);
    };
    EXPECT_EXIT(child(), ::testing::ExitedWithCode(0), "");
}

// libkkc's module missing from the bundled tools folder: said as an engine
// that will not run, though none was forced, also where a Mozc that will
// not run (a helper that ends at once, or root) stood before it; Anthy
// converts.
TEST_F(KanaConvAlone, AnEngineWhoseModuleIsMissingIsSaid)
{
    for (bool mozcFirst : {false, true}) {
        SCOPED_TRACE(mozcFirst ? "after a Mozc that will not run" : "no Mozc");
        // Tested in the second round only, so the round without Mozc has already run when the rest
        // is skipped.
        if (mozcFirst && access("/usr/lib/mozc/mozc_server", X_OK) != 0)
            GTEST_SKIP() << "Mozc is not installed";
        auto child = [mozcFirst] {
            freshEngineHome();
            std::string tools = std::string(::testing::TempDir()) + "zamnokkc";
            std::filesystem::create_directories(tools);
            // Only Anthy's module is copied, which is what makes engine-kkc.so missing. Both
            // rounds use the same folder, so the second must be allowed to overwrite the copy.
            std::filesystem::copy_file(comBundledDir() + "/engine-anthy.so",
                                       tools + "/engine-anthy.so",
                                       std::filesystem::copy_options::overwrite_existing);
            // Makes the converter look for its modules in this folder. The copy above comes first
            // because its source is asked of comBundledDir().
            setenv("ZAMORAX_LIBEXEC", tools.c_str(), 1);
            if (mozcFirst) {
                std::ofstream(tools + "/mozc_emacs_helper") << "#!/bin/sh\nexit 1\n";
                std::filesystem::permissions(tools + "/mozc_emacs_helper", std::filesystem::perms::owner_all);
            }
            // PATH holds the tools folder alone or nothing usable, so a real Mozc helper on the
            // machine cannot answer.
            setenv("PATH", mozcFirst ? tools.c_str() : "/nonexistent", 1);
            if (kanaconvOpen() != 0 || std::string(kanaconvEngine()) != "anthy")
                leave(1);
            // The notice is about libkkc in both rounds, even when Mozc failed before it.
            if (kanaconvTakeNotice() != U"libkkc: engine-kkc.so is missing: Anthy で変換します")
                leave(2);
            std::vector<std::string> faults;
            std::vector<std::string> found{"anthy"};
            if (mozcFirst)
                found.insert(found.begin(), "mozc");
            // Found means present, not running: Mozc is listed although its helper exits at once,
            // while libkkc goes to the faults with its reason.
            if (kanaconvEnginesFound(&faults) != found ||
                faults != std::vector<std::string>{"kkc: engine-kkc.so is missing"})
                leave(3);
            std::vector<Segment> segs;
            leave(kanaconvConvert(U"にほんご", segs) ? 0 : 4);
        };
        EXPECT_EXIT(child(), ::testing::ExitedWithCode(0), "");
    }
}

}  // namespace
