#include "lzh/lzh_input.h"

#include <cstring>

size_t MemoryArchiveInput::read(uint8_t* buf, size_t count) {
    size_t n = pos_ < size_ ? size_ - pos_ : 0;
    if (n > count) n = count;
    if (n) memcpy(buf, data_ + pos_, n);
    pos_ += n;
    return n;
}
