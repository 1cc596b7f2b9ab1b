#include "archive/lzh_names.h"

#include "platform/sjis.h"

namespace {

// What each byte is to a stored path: one look-up a byte instead of a
// chain of tests.
constexpr uint8_t SjisLeadByte = 1;
constexpr uint8_t SjisSeparator = 2;
constexpr uint8_t Utf8Separator = 4;
struct ByteClasses {
    uint8_t of[256];
};
constexpr ByteClasses makeByteClasses() {
    ByteClasses c{};
    for (int b = 0; b < 256; b++) c.of[b] = isSjisLead(uint8_t(b)) ? SjisLeadByte : 0;
    c.of['/'] = c.of[0xFF] = SjisSeparator | Utf8Separator;
    c.of['\\'] = SjisSeparator;
    return c;
}
constexpr ByteClasses PathBytes = makeByteClasses();
static_assert((PathBytes.of[0xFF] & SjisLeadByte) == 0 && (PathBytes.of['\\'] & SjisLeadByte) == 0);

}  // namespace

size_t storedComponentEnd(const uint8_t* path, size_t length, size_t from, bool utf8Name) {
    const uint8_t stops = utf8Name ? Utf8Separator : SjisLeadByte | SjisSeparator;
    for (size_t i = from; i < length; i++) {
        uint8_t k = PathBytes.of[path[i]] & stops;
        if (k == 0) continue;
        if (k != SjisLeadByte) return i;
        i++;   // its trail byte (a lead byte at the end stands alone)
    }
    return length;
}
