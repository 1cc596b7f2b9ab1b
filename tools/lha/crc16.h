// CRC-16 of LZH members: polynomial 0x8005, reflected (0xA001), start 0.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>

namespace lha {

class Crc16 {
public:
    void update(const uint8_t* p, size_t n) {
        uint16_t c = crc_;
        for (size_t i = 0; i < n; ++i) c = static_cast<uint16_t>((c >> 8) ^ table()[(c ^ p[i]) & 0xFF]);
        crc_ = c;
    }
    uint16_t value() const { return crc_; }

private:
    static const std::array<uint16_t, 256>& table() {
        static const std::array<uint16_t, 256> t = [] {
            std::array<uint16_t, 256> r{};
            for (unsigned i = 0; i < 256; ++i) {
                unsigned c = i;
                for (int k = 0; k < 8; ++k) c = (c & 1) ? (c >> 1) ^ 0xA001u : c >> 1;
                r[i] = static_cast<uint16_t>(c);
            }
            return r;
        }();
        return t;
    }
    uint16_t crc_ = 0;
};

inline uint16_t crc16(const uint8_t* p, size_t n) {
    Crc16 c;
    c.update(p, n);
    return c.value();
}

}  // namespace lha
