// The keyboard BIOS buffer and DOS console input: one queue of key entries.
#include "platform/keyboard.h"

#include <deque>

#include "platform/consoleio.h"

namespace {

std::deque<KeyEntry> queue;
size_t headUsed = 0;     // bytes of the head entry already read by DOS console input
uint8_t heldShift = 0;

}  // namespace

void keyQueuePush(const KeyEntry& entry) { queue.push_back(entry); }

void keyQueueClear()
{
    queue.clear();
    headUsed = 0;
}

int keyQueueCount() { return static_cast<int>(queue.size()); }
void keySetHeldShift(uint8_t state) { heldShift = state; }

int biosKeyWaiting()
{
    if (queue.empty())
        consolePump(Pump::Poll);
    if (queue.empty())
        consolePump(Pump::Wait);
    return queue.empty() ? 0 : 1;
}

uint8_t biosWaitingScan() { return queue.empty() ? 0 : queue.front().scan; }

uint8_t biosShiftState() { return queue.empty() ? heldShift : queue.front().shift; }

void biosDropKey()
{
    if (queue.empty())
        return;
    queue.pop_front();
    headUsed = 0;
}

int dosConsoleStatus()
{
    if (queue.empty())
        consolePump(Pump::Poll);
    return queue.empty() ? 0 : 1;
}

uint8_t dosConsoleRead()
{
    while (queue.empty()) {
        if (!consolePump(Pump::Wait))
            return 0;
    }
    const KeyEntry& head = queue.front();
    uint8_t byte = headUsed < head.bytes.size() ? static_cast<uint8_t>(head.bytes[headUsed]) : 0;
    if (++headUsed >= head.bytes.size())
        biosDropKey();
    return byte;
}
