// SPDX-License-Identifier: GPL-3.0-or-later
// SHA-256 against the FIPS 180-4 examples, fed whole and in uneven pieces.
#include <gtest/gtest.h>

#include <string>

#include "platform/sys/sha256.h"

namespace {

// Hashes inputs with known digests and compares the hex text. The digest helper starts a state,
// adds the data piece by piece and finishes into a buffer of 64 digits and a closing zero. The
// result must not depend on the size of the pieces.
std::string digest(const std::string& data, size_t piece)
{
    Sha256 s;
    sha256Start(s);
    for (size_t i = 0; i < data.size(); i += piece)
        sha256Add(s, data.data() + i, std::min(piece, data.size() - i));
    char out[65];
    sha256Finish(s, out);
    return out;
}

TEST(Sha256, KnownDigestsWholeAndInPieces)
{
    const struct {
        std::string data;
        const char* hex;
    } cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",  // 56 bytes: padding spills
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    for (const auto& c : cases) {
        // SHA-256 works on blocks of 64 bytes: pieces of 1 and 7 leave blocks partly filled, 64
        // fits exactly and 1000 spans several.
        for (size_t piece : {size_t(1), size_t(7), size_t(64), size_t(1000)}) {
            // The million bytes go in only by 64 and 1000, which keeps the number of calls low.
            if (c.data.size() > 100000 && piece < 64)
                continue;
            EXPECT_EQ(digest(c.data, piece), c.hex) << c.data.size() << " bytes in pieces of " << piece;
        }
    }
}

}  // namespace
