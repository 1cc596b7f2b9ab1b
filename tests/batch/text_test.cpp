// The converter's runs of text, and the escaped decoding of titles and names.
#include <gtest/gtest.h>

#include <string>

#include "batch/hosttext.h"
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

TEST(ReadableText, KeepsTheRunsOfCharactersAndBreaksAtOtherBytes)
{
    struct Case {
        const char* what;
        std::string bytes;
        std::string text;
    };
    const Case cases[] = {
        {"text among binary", std::string("\x00\x01\xff", 3) + Text + std::string("\x00\xfe", 2), Text + "\n"},
        {"control bytes are line breaks", "ABCD\r\nEFGH\x1a" + Text, "ABCD\nEFGH\n" + Text + "\n"},
        {"half-width katakana", "\xb6\xc0\xb6\xc5!", "\xb6\xc0\xb6\xc5!\n"},
        {"short runs are noise", std::string("AB\x00\x93\xfa\x96\x7b\x00xyz", 11), ""},
        {"spaces only are no text", "      \x81\x40\x81\x40", ""},
        {"a lead byte without its trail ends the run", "ABCD\x93\x01" "EFGH", "ABCD\nEFGH\n"},
        // The 40h after the refused 87h is an ASCII "@" of the next run.
        {"NEC row 13 (circled one) is no JIS X 0208", "ABCD\x87\x40WXYZ", "ABCD\n@WXYZ\n"},
        {"a lone FFh splits", "ABCD\xffWXYZ", "ABCD\nWXYZ\n"},
        {"nothing", "", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(found(c.bytes), c.text) << c.what;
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
