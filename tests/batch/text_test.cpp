// SPDX-License-Identifier: GPL-3.0-or-later
// The converter's runs of text, and the escaped decoding of titles and names.
#include <gtest/gtest.h>

#include <string>

#include "batch/hosttext.h"
#include "docs/kinds.h"
#include "platform/text/sjis.h"
#include "docs/readable.h"

namespace {

std::string found(const std::string& bytes, size_t from = 0)
{
    return readableText(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), from);
}

// A UTF-8 text (the tests are built with the Shift-JIS charset).
std::string utf8(const char8_t* text)
{
    return reinterpret_cast<const char*>(text);
}

// "日本語の文書" in Shift-JIS.
const std::string Text = "\x93\xfa\x96\x7b\x8c\xea\x82\xcc\x95\xb6\x8f\x91";

}  // namespace

// The text is the first stretch of characters and line breaks with four
// characters that are not blanks; it ends at the first byte that is
// neither, and nothing after that byte is read, whatever it looks like.
TEST(ReadableText, TheFirstStretchOfTextAndNothingAfterIt)
{
    // "議事録" then a tail of half-width katakana bytes, the likeliest
    // characters of binary data.
    const std::string head = "\x8b\x63\x8e\x96\x98\x5e\r\nABC\r\n";
    const std::string kana = "\xb1\xb2\xb3\xb4\xb5\xb6";
    struct Case {
        const char* what;
        std::string bytes;
        std::string text;
    };
    const Case cases[] = {
        {"text among binary", std::string("\x00\x01\xff", 3) + Text + std::string("\x00\xfe", 2), Text + "\n"},
        {"line breaks of every kind", "ABCD\r\nEF\nGH\rIJ\fKL", "ABCD\nEF\nGH\nIJ\nKL\n"},
        {"tabs stay", "A\tB\tCD", "A\tB\tCD\n"},
        {"half-width katakana", "\xb6\xc0\xb6\xc5!", "\xb6\xc0\xb6\xc5!\n"},
        {"short stretches are noise", std::string("AB\x00\x93\xfa\x96\x7b\x00xyz", 11), ""},
        {"blanks are no characters", "  \t \x81\x40\x81\x40\r\nabc", ""},
        {"blank lines around the text go", "\r\n  \r\n\x81\x40" "ABCD\r\n\r\n \r\n", "\x81\x40" "ABCD\n"},
        {"a NUL tail", head + std::string(3, '\0') + kana, "\x8b\x63\x8e\x96\x98\x5e\nABC\n"},
        {"a control byte tail", head + "\x05" + kana, "\x8b\x63\x8e\x96\x98\x5e\nABC\n"},
        {"the end of file mark", head + "\x1a" + kana, "\x8b\x63\x8e\x96\x98\x5e\nABC\n"},
        {"a stray byte tail", head + "\x80" + kana, "\x8b\x63\x8e\x96\x98\x5e\nABC\n"},
        {"a stray FDh", head + "\xfd" + kana, "\x8b\x63\x8e\x96\x98\x5e\nABC\n"},
        {"a broken lead byte", head + "\x93\x01" + kana, "\x8b\x63\x8e\x96\x98\x5e\nABC\n"},
        {"a pair with no character", head + "\xeb\x40" + kana, "\x8b\x63\x8e\x96\x98\x5e\nABC\n"},
        {"a user-defined character", head + "\xf0\x40" + kana, "\x8b\x63\x8e\x96\x98\x5e\nABC\n"},
        {"the lead byte of the last character cut off", head + "ABCD\x93", "\x8b\x63\x8e\x96\x98\x5e\nABC\nABCD\n"},
        // Every character CP932 holds is text: the NEC row 13 (①) and the IBM extensions (髙).
        {"NEC row 13 and IBM kanji", "ABCD\x87\x40\xfb\xfc\xed\x40WXYZ", "ABCD\x87\x40\xfb\xfc\xed\x40WXYZ\n"},
        {"nothing", "", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(found(c.bytes), c.text) << c.what;
}

TEST(ReadableText, OnlyIchitaroDocumentsAndOtherFilesHoldText)
{
    for (int16_t kind : {KindHanako, KindSanshiro, KindArchive})
        EXPECT_NE(textlessKindReason(kind), nullptr) << kind;
    for (int16_t kind : {KindIchitaro, KindOther})
        EXPECT_EQ(textlessKindReason(kind), nullptr) << kind;
}

TEST(ReadableText, StartsAtTheGivenOffset)
{
    std::string data = "TITLE-IS-HERE" + std::string("\x00", 1) + "BODY TEXT";
    EXPECT_EQ(found(data, 14), "BODY TEXT\n");
    EXPECT_EQ(found(data, 100), "");
}

TEST(EscapedText, EveryByteThatIsNoCharacterIsWrittenAsHex)
{
    struct Case {
        std::string bytes;
        std::string utf8;
    };
    const Case cases[] = {
        {"\x93\xfa\x96\x7b", utf8(u8"日本")},
        {"a\tb\nc\x7f", "a\\x09b\\x0Ac\\x7F"},
        {"C:\\DOS", "C:\\\\DOS"},
        {"\x80\xa0\xfd", "\\x80\\xA0\\xFD"},
        {"\x93", "\\x93"},                 // lead byte at the end
        {"\x93\x0a", "\\x93\\x0A"},         // lead byte before a control byte
        {"\xb1\xb2", "\xef\xbd\xb1\xef\xbd\xb2"},  // half-width katakana
        {"\xeb\x40", "\\xEB\\x40"},         // a pair with no character
    };
    for (const Case& c : cases)
        EXPECT_EQ(sjisToEscapedUtf8(c.bytes.data(), c.bytes.size()), c.utf8) << c.utf8;
}

TEST(HostText, Utf8NamesStayAndOthersAreShiftJis)
{
    EXPECT_EQ(hostText(utf8(u8"報告/a b.jsw")), utf8(u8"報告/a b.jsw"));
    EXPECT_EQ(hostText("x\ty\\z"), "x\\x09y\\\\z");
    EXPECT_EQ(hostText("\x95\xf1\x8d\x90.JSW"), utf8(u8"報告.JSW"));
}

TEST(HostText, KindKeyTakesTheLastExtensionInUpperCase)
{
    EXPECT_EQ(kindKey("dir.lzh/report.jsw"), "X.JSW");
    EXPECT_EQ(kindKey("a.b.Jah"), "X.JAH");
    EXPECT_EQ(kindKey("dir.jsw/noext"), "");
    EXPECT_EQ(kindKey("long.jsww"), "");
}
