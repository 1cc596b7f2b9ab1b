#include "docs/readable.h"

#include "platform/text/sjis.h"

namespace {

// Bytes of the character at p (n bytes there): 1 or 2, 0 when none starts there.
int characterAt(const uint8_t* p, size_t n)
{
    uint8_t b = p[0];
    if (b >= 0x20 && b <= 0x7E)
        return 1;
    if (b >= 0xA1 && b <= 0xDF)
        return 1;
    if (n < 2 || !isSjisLead(b) || !isSjisTrail(p[1]))
        return 0;
    auto code = static_cast<uint16_t>(b << 8 | p[1]);
    // JIS X 0208: rows 1-8 (81h-84h) and 16-84 (889Fh-EAA4h); not the NEC
    // and vendor rows between and after them.
    bool jisRow = (b <= 0x84) || (code >= 0x889F && code <= 0xEAA4);
    return jisRow && sjisCodeToUnicode(code) != 0 ? 2 : 0;
}

}  // namespace

std::string readableText(const uint8_t* data, size_t size, size_t from)
{
    std::string out;
    size_t i = from;
    while (i < size) {
        size_t start = i;
        int chars = 0;
        bool blank = true;
        while (i < size) {
            int len = characterAt(data + i, size - i);
            if (len == 0)
                break;
            bool space = len == 1 ? data[i] == ' ' : (data[i] == 0x81 && data[i + 1] == 0x40);
            blank = blank && space;
            i += size_t(len);
            chars += 1;
        }
        if (chars >= MinRunChars && !blank) {
            out.append(reinterpret_cast<const char*>(data + start), i - start);
            out += '\n';
        }
        if (i == start)
            i += 1;
    }
    return out;
}
