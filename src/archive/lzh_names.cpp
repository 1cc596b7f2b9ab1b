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
    const uint8_t* of = PathBytes.of;
    size_t i = from;
    while (i < length) {
        // Four plain bytes at a time, then the one that stops the run.
        if (i + 4 <= length && ((of[path[i]] | of[path[i + 1]] | of[path[i + 2]] | of[path[i + 3]]) & stops) == 0) {
            i += 4;
            continue;
        }
        uint8_t k = of[path[i]] & stops;
        if (k != 0 && k != SjisLeadByte) return i;
        i += k == 0 ? 1 : 2;   // a lead byte takes its trail byte (at the end it stands alone)
    }
    return length;
}
