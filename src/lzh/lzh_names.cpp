#include "lzh/lzh_names.h"

#include "platform/text/sjis.h"

namespace {

// What each byte is to a stored path, one table for each reading:
// 1 for a Shift-JIS lead byte (it takes the byte after it), Separator
// for a separator, else 0.
constexpr uint8_t Separator = 0x80;
struct ByteClasses {
    uint8_t of[256];
};
constexpr ByteClasses makeByteClasses(bool utf8Name) {
    ByteClasses c{};
    for (int b = 0; b < 256; b++) c.of[b] = !utf8Name && isSjisLead(uint8_t(b)) ? 1 : 0;
    c.of['/'] = c.of[0xFF] = Separator;
    if (!utf8Name) c.of['\\'] = Separator;
    return c;
}
constexpr ByteClasses SjisPath = makeByteClasses(false);
constexpr ByteClasses Utf8Path = makeByteClasses(true);
static_assert(SjisPath.of[0xFF] == Separator && SjisPath.of['\\'] == Separator && Utf8Path.of['\\'] == 0);

}  // namespace

size_t storedComponentEnd(const uint8_t* path, size_t length, size_t from, bool utf8Name) {
    const uint8_t* of = utf8Name ? Utf8Path.of : SjisPath.of;
    // A lead byte takes its trail byte (at the end it stands alone).
    for (size_t i = from; i < length;) {
        uint8_t k = of[path[i]];
        if (k == Separator) return i;
        i += 1 + k;
    }
    return length;
}
