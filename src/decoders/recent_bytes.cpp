// SPDX-License-Identifier: GPL-3.0-or-later
// The PMarc methods' list of byte values by recent use (see methods.h).
#include <cstring>

#include "decoders/methods.h"

namespace {

// Printable ASCII first, then the controls, the half-width kana, the bytes
// 80h-9Fh and the rest.
struct RecentStart {
    uint8_t bytes[PmRecentCount];
};
constexpr RecentStart makeRecentStart() {
    constexpr uint8_t Runs[][2] = {{0x20, 0x7F}, {0x00, 0x1F}, {0xA0, 0xDF}, {0x80, 0x9F}, {0xE0, 0xFF}};
    RecentStart r{};
    int n = 0;
    for (const auto& run : Runs)
        for (int b = run[0]; b <= run[1]; b++) r.bytes[n++] = uint8_t(b);
    return r;
}
constexpr RecentStart Start = makeRecentStart();

}  // namespace

void startRecent(MethodState& st) { memcpy(st.recent, Start.bytes, sizeof st.recent); }

void noteRecent(MethodState& st, uint8_t b) {
    const void* at = memchr(st.recent, b, PmRecentCount);
    size_t i = size_t(static_cast<const uint8_t*>(at) - st.recent);
    memmove(st.recent + 1, st.recent, i);
    st.recent[0] = b;
}
