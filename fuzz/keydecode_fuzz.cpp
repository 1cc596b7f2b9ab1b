// SPDX-License-Identifier: GPL-3.0-or-later
// Fuzz target: terminal input bytes to key entries. The bytes are decoded
// whole and again cut where the first byte says; both must give the same
// keys (a sequence split across reads is still one key; text may come in
// more entries; the entries naming characters CP932 cannot hold come after
// the keys of each read, or after a paste's end, so only the characters
// they name, in order, reported or still held, must be the same), and text (typed or pasted) never carries a control byte.
// Where no byte can continue a sequence (no [ or O), every ESC byte is one
// ESC key (unless the first byte says the terminal speaks the kitty
// protocol, where a last lone ESC waits for the rest of its sequence).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/terminal/keydecode.h"

namespace {

std::vector<KeyEntry> decodeInChunks(const uint8_t* data, size_t size, size_t step, bool kitty)
{
    KeyDecoder decoder;
    decoder.escapeIsSequence = kitty;
    std::vector<KeyEntry> keys;
    for (size_t i = 0; i < size; i += step) {
        size_t n = size - i < step ? size - i : step;
        decodeKeys(decoder, reinterpret_cast<const char*>(data + i), n, keys);
    }
    decodeFlush(decoder, keys);
    // Characters still held for a paste that has not ended yet count as
    // reported: a cut before the paste began reports those ahead of it.
    if (!decoder.refused.empty()) {
        KeyEntry held;
        held.scan = ScanRefused;
        held.refused = decoder.refused;
        keys.push_back(held);
    }
    return keys;
}

// Text that arrives in one read is one entry, in several reads several:
// runs of text entries are compared as one, the refused characters apart.
std::vector<KeyEntry> joinText(const std::vector<KeyEntry>& keys, std::u32string& refused)
{
    std::vector<KeyEntry> out;
    for (const KeyEntry& k : keys) {
        if (k.scan == ScanRefused)
            refused += k.refused;
        else if (k.scan == ScanText && !out.empty() && out.back().scan == ScanText)
            out.back().bytes += k.bytes;
        else
            out.push_back(k);
    }
    return out;
}

bool sameKeys(const std::vector<KeyEntry>& x, const std::vector<KeyEntry>& y)
{
    std::u32string refusedX, refusedY;
    std::vector<KeyEntry> a = joinText(x, refusedX), b = joinText(y, refusedY);
    if (a.size() != b.size() || refusedX != refusedY)
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (!(a[i] == b[i]))
            return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    size_t step = data[0] % 7 + 1;
    bool kitty = (data[0] & 0x80) != 0;  // the terminal speaks the kitty keyboard protocol
    std::vector<KeyEntry> whole = decodeInChunks(data + 1, size - 1, size, kitty);
    std::vector<KeyEntry> cut = decodeInChunks(data + 1, size - 1, step, kitty);
    if (!sameKeys(whole, cut))
        std::abort();
    size_t escBytes = 0, escKeys = 0;
    bool sequences = false;
    for (size_t i = 1; i < size; ++i) {
        escBytes += data[i] == 0x1B;
        sequences = sequences || data[i] == '[' || data[i] == 'O';
    }
    for (const KeyEntry& k : whole) {
        escKeys += k.scan == 0x00 && k.bytes == "\x1b";
        for (char c : k.bytes)
            if (k.scan == ScanText && static_cast<unsigned char>(c) < 0x20)
                std::abort();
    }
    if (!kitty && !sequences && escKeys != escBytes)
        std::abort();
    return 0;
}
