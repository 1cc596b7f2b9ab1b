// Kana-kanji conversion with the real engine and dictionary.
#include <anthy/anthy.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/helpers.h"
#include "platform/input/kanaconv.h"

namespace {

class KanaConv : public ::testing::Test {
protected:
    std::string home;
    void SetUp() override
    {
        kanaconvClose();
        home = freshEngineHome();
        ASSERT_EQ(kanaconvOpen(), 0);
    }
    void TearDown() override { kanaconvClose(); }
};

bool amongFirst(const Segment& seg, const std::u32string& word, size_t first)
{
    for (size_t i = 0; i < seg.candidates.size() && i < first; ++i)
        if (seg.candidates[i].text == word)
            return true;
    return false;
}

std::u32string joinedReadings(const std::vector<Segment>& segments)
{
    std::u32string all;
    for (const Segment& s : segments)
        all += s.reading;
    return all;
}

TEST_F(KanaConv, OfficeWordsComeFirst)
{
    const struct {
        const char32_t* reading;
        const char32_t* word;
    } cases[] = {
        {U"にほんご", U"日本語"},
        {U"かいぎろく", U"会議録"},
        {U"かぶしきがいしゃ", U"株式会社"},
    };
    for (const auto& c : cases) {
        std::vector<Segment> segs;
        ASSERT_TRUE(kanaconvConvert(c.reading, segs));
        ASSERT_EQ(segs.size(), 1u) << std::string(c.reading, c.reading + 1).size();
        EXPECT_TRUE(amongFirst(segs[0], c.word, 3));
        EXPECT_EQ(segs[0].reading, c.reading);
        // Every candidate carries its code page 932 bytes.
        for (const Candidate& cand : segs[0].candidates)
            EXPECT_FALSE(cand.sjis.empty());
    }
    std::vector<Segment> segs;
    ASSERT_TRUE(kanaconvConvert(U"かいぎろく", segs));
    EXPECT_EQ(segs[0].candidates[0].sjis, "\x89\xEF\x8B\x63\x98\x5E");  // 会議録
}

TEST_F(KanaConv, ASegmentShrinksAndGrows)
{
    std::vector<Segment> segs;
    ASSERT_TRUE(kanaconvConvert(U"きょうはいいてんき", segs));
    ASSERT_GE(segs.size(), 2u);
    EXPECT_EQ(segs[0].reading, U"きょうは");
    EXPECT_TRUE(kanaconvResize(0, -1, segs));
    EXPECT_EQ(segs[0].reading, U"きょう");
    EXPECT_TRUE(amongFirst(segs[0], U"今日", 3));
    EXPECT_EQ(joinedReadings(segs), U"きょうはいいてんき");
    EXPECT_TRUE(kanaconvResize(0, 1, segs));
    EXPECT_TRUE(kanaconvResize(0, 1, segs));
    EXPECT_EQ(segs[0].reading, U"きょうはい");
    EXPECT_EQ(joinedReadings(segs), U"きょうはいいてんき");
    // The last segment cannot grow past the reading.
    int last = static_cast<int>(segs.size()) - 1;
    EXPECT_FALSE(kanaconvResize(last, 1, segs));
    EXPECT_FALSE(kanaconvResize(static_cast<int>(segs.size()), 1, segs));
}

TEST_F(KanaConv, WhatWasCommittedIsLearntUnderHome)
{
    std::vector<Segment> segs;
    ASSERT_TRUE(kanaconvConvert(U"きょうはいいてんき", segs));
    int pick = -1;
    for (size_t i = 0; i < segs[0].candidates.size(); ++i)
        if (segs[0].candidates[i].text == U"京は")
            pick = static_cast<int>(i);
    ASSERT_GT(pick, 0);
    std::vector<int> chosen(segs.size(), 0);
    chosen[0] = pick;
    kanaconvCommit(segs, chosen);
    ASSERT_TRUE(kanaconvConvert(U"きょうはいいてんき", segs));
    EXPECT_EQ(segs[0].candidates[0].text, U"京は");
    // Only the engine's own folder in the home.
    for (const auto& e : std::filesystem::directory_iterator(home))
        EXPECT_EQ(e.path().filename(), ".anthy");
    EXPECT_TRUE(std::filesystem::exists(home + "/.anthy"));
}

// Ends a test's own process, its home removed first.
[[noreturn]] void leave(int code)
{
    std::error_code ec;
    std::filesystem::remove_all(getenv("HOME"), ec);
    std::_Exit(code);
}

// The dictionary entry below is read when the engine starts: these run in a
// process of their own.
class KanaConvAlone : public ::testing::Test {
protected:
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(KanaConvAlone, CandidatesOutsideCodePage932AreNeverOffered)
{
    auto child = [] {
        std::string home = freshEngineHome();
        std::filesystem::create_directories(home + "/.anthy");
        // ほっけ as 𩸽 (U+29E3D), which code page 932 cannot hold.
        std::ofstream(home + "/.anthy/private_words_default") << utf8(u8"ほっけ #T35*800 𩸽\n");
        if (kanaconvOpen() != 0)
            leave(2);
        // The engine itself offers it...
        anthy_context_t ac = anthy_create_context();
        anthy_context_set_encoding(ac, ANTHY_UTF8_ENCODING);
        anthy_set_string(ac, utf8(u8"ほっけ").c_str());
        char first[64] = {};
        anthy_get_segment(ac, 0, 0, first, sizeof first);
        if (std::string(first) != utf8(u8"𩸽"))
            leave(3);
        // ...the converter does not.
        std::vector<Segment> segs;
        if (!kanaconvConvert(U"ほっけ", segs) || segs.size() != 1)
            leave(4);
        for (const Candidate& c : segs[0].candidates)
            if (c.text.find(U'\U00029E3D') != std::u32string::npos)
                leave(5);
        if (!amongFirst(segs[0], U"ホッケ", 9))
            leave(6);
        leave(0);
    };
    EXPECT_EXIT(child(), ::testing::ExitedWithCode(0), "");
}

TEST_F(KanaConvAlone, WithoutTheDictionaryTheEngineDoesNotOpen)
{
    auto child = [] {
        freshEngineHome();
        anthy_conf_override("DIC_FILE", "/nonexistent/anthy.dic");
        std::vector<Segment> segs;
        leave(kanaconvOpen() == -1 && !kanaconvConvert(U"にほんご", segs) ? 0 : 1);
    };
    EXPECT_EXIT(child(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
