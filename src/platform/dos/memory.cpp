// SPDX-License-Identifier: GPL-3.0-or-later
// DOS memory blocks and the system's heap helper, from one budget of
// ZAMORAX_MEMORY bytes (default 256 MiB). A segment is a block's 16-bit
// name (1-FFFFh); blocks are host memory, so their count, not an address
// space, bounds them.
#include <cstdlib>
#include <cstring>

#include "platform/dos/faults.h"
#include "platform/dos/memory.h"

namespace {

constexpr size_t DefaultBudget = 256u * 1024 * 1024;
constexpr size_t ParagraphBytes = 16;

struct Block {
    void* memory;
    size_t bytes;
};

Block blocks[0x10000];  // by segment; segment 0 is never given
size_t budget = 0;
size_t inUse = 0;
int blockCount = 0;
bool loaded = false;

void load()
{
    loaded = true;
    budget = DefaultBudget;
    const char* text = std::getenv("ZAMORAX_MEMORY");
    if (text && *text) {
        char* end = nullptr;
        unsigned long long v = std::strtoull(text, &end, 10);
        if (end && *end == '\0')
            budget = static_cast<size_t>(v);
    }
}

// Takes bytes from the budget; false when they are not there.
bool take(size_t bytes)
{
    if (!loaded)
        load();
    if (bytes > budget - inUse)
        return false;
    inUse += bytes;
    return true;
}

// Header before each heap block: its size, for the budget.
struct alignas(std::max_align_t) HeapHeader {
    size_t bytes;
};

}  // namespace

void memoryReload()
{
    loaded = false;
    load();
}

uint16_t dosAllocParagraphs(uint16_t paragraphs)
{
    if (faultCheck(FaultService::MemBlock, nullptr).hit)
        return 0;
    size_t bytes = static_cast<size_t>(paragraphs) * ParagraphBytes;
    int segment = 0;
    for (int s = 1; s < 0x10000; ++s) {
        if (!blocks[s].memory) {
            segment = s;
            break;
        }
    }
    if (segment == 0 || !take(bytes))
        return 0;
    void* memory = std::calloc(bytes ? bytes : 1, 1);
    if (!memory) {
        inUse -= bytes;
        return 0;
    }
    blocks[segment] = Block{memory, bytes};
    ++blockCount;
    return static_cast<uint16_t>(segment);
}

int dosFreeParagraphs(uint16_t segment)
{
    Block& b = blocks[segment];
    if (segment == 0 || !b.memory)
        return -1;
    std::free(b.memory);
    inUse -= b.bytes;
    b = Block{nullptr, 0};
    --blockCount;
    return 0;
}

void* dosBlockAddress(uint16_t segment)
{
    return segment == 0 ? nullptr : blocks[segment].memory;
}

int dosBlocksInUse() { return blockCount; }

void* sysAlloc(size_t bytes)
{
    if (!faultsIdle() && faultCheck(FaultService::Alloc, nullptr).hit)
        return nullptr;
    if (bytes > static_cast<size_t>(-1) - sizeof(HeapHeader) || !take(bytes))
        return nullptr;
    HeapHeader* h = static_cast<HeapHeader*>(std::malloc(sizeof(HeapHeader) + bytes));
    if (!h) {
        inUse -= bytes;
        return nullptr;
    }
    h->bytes = bytes;
    return h + 1;
}

void sysFree(void* block)
{
    if (!block)
        return;
    HeapHeader* h = static_cast<HeapHeader*>(block) - 1;
    inUse -= h->bytes;
    std::free(h);
}

char* sysStrdup(const char* text)
{
    return text ? sysStrndup(text, std::strlen(text)) : nullptr;
}

char* sysStrndup(const char* text, size_t max)
{
    if (!text)
        return nullptr;
    size_t n = strnlen(text, max);
    char* copy = static_cast<char*>(sysAlloc(n + 1));
    if (!copy)
        return nullptr;
    std::memcpy(copy, text, n);
    copy[n] = '\0';
    return copy;
}
