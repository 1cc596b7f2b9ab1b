// SPDX-License-Identifier: GPL-3.0-or-later
// The keyboard BIOS buffer and DOS console input: one queue of key entries.
#include "platform/crt/keyboard.h"

#include <time.h>

#include <deque>

#include "platform/crt/consoleio.h"

namespace {

// A movement key that waited this long behind the same key was repeated
// faster than the screen followed: a flush merges it into the step taken.
constexpr long long FollowMs = 100;

struct Waiting {
    KeyEntry entry;
    long long arrivedMs;
};

std::deque<Waiting> queue;
size_t headUsed = 0;     // bytes of the head entry already read by DOS console input
uint8_t heldShift = 0;
int textRoom = -1;
// A key was taken since the program last looked for one: the keys behind it
// were typed after it, so a flush of the buffer does not see them.
bool afterTake = false;
KeyEntry lastTaken;

long long monotonicMs()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<long long>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

long long (*nowMs)() = monotonicMs;

bool isMovement(uint8_t scan)
{
    return scan == 0x36 || scan == 0x37 || (scan >= 0x3A && scan <= 0x3D);
}

// The head is a repeat of the movement key just taken that the screen did not follow.
bool headIsStaleRepeat()
{
    if (queue.empty())
        return false;
    const Waiting& w = queue.front();
    return isMovement(w.entry.scan) && w.entry.scan == lastTaken.scan &&
           w.entry.shift == lastTaken.shift && nowMs() - w.arrivedMs >= FollowMs;
}

void takeHead()
{
    lastTaken = queue.front().entry;
    queue.pop_front();
    headUsed = 0;
    afterTake = true;
}

void look() { afterTake = false; }

KeyConverter converter = nullptr;
std::deque<Waiting> typed;  // keys the converter has not seen yet

// Hands typed keys to the converter while the program has nothing waiting;
// what comes of a key keeps its arrival time.
void convertTyped()
{
    std::vector<KeyEntry> out;
    while (queue.empty() && !typed.empty()) {
        Waiting key = std::move(typed.front());
        typed.pop_front();
        out.clear();
        converter(key.entry, out);
        for (KeyEntry& e : out)
            queue.push_back(Waiting{std::move(e), key.arrivedMs});
    }
}

// Takes input from the console; true when the program has a key waiting.
bool pumpInto(Pump how)
{
    consolePump(how);
    if (converter != nullptr)
        convertTyped();
    return !queue.empty();
}

}  // namespace

void keyQueuePush(const KeyEntry& entry)
{
    if (converter != nullptr)
        typed.push_back(Waiting{entry, nowMs()});
    else
        queue.push_back(Waiting{entry, nowMs()});
}

void keyQueueClear()
{
    queue.clear();
    typed.clear();
    headUsed = 0;
    afterTake = false;
}

int keyQueueCount() { return static_cast<int>(queue.size() + typed.size()); }

void keySetConverter(KeyConverter c)
{
    converter = c;
    if (converter == nullptr) {
        for (Waiting& w : typed)
            queue.push_back(std::move(w));
        typed.clear();
    }
}
void keySetHeldShift(uint8_t state) { heldShift = state; }
void keySetTextRoom(int bytes) { textRoom = bytes; }
int keyTextRoom() { return textRoom; }
void keySetClock(long long (*now)()) { nowMs = now != nullptr ? now : monotonicMs; }

int biosKeyReady()
{
    look();
    if (queue.empty())
        pumpInto(Pump::Poll);
    return queue.empty() ? 0 : 1;
}

int biosKeyWaiting()
{
    if (!biosKeyReady())
        pumpInto(Pump::Wait);
    return queue.empty() ? 0 : 1;
}

uint8_t biosWaitingScan()
{
    look();
    return queue.empty() ? 0 : queue.front().entry.scan;
}

uint8_t biosShiftState() { return queue.empty() ? heldShift : queue.front().entry.shift; }

bool biosWaitingMouse(KeyEntry& out)
{
    look();
    if (queue.empty() || queue.front().entry.scan != ScanMouse)
        return false;
    out = queue.front().entry;
    return true;
}

void biosDropKey()
{
    if (!queue.empty())
        takeHead();
}

int dosConsoleStatus()
{
    if (queue.empty())
        pumpInto(Pump::Poll);
    if (afterTake && headUsed == 0)
        return headIsStaleRepeat() ? 1 : 0;
    return queue.empty() ? 0 : 1;
}

uint8_t dosConsoleRead()
{
    look();
    for (;;) {
        if (converter != nullptr)
            convertTyped();
        if (!queue.empty())
            break;
        if (!consolePump(Pump::Wait))
            return 0;
    }
    const KeyEntry& head = queue.front().entry;
    uint8_t byte = headUsed < head.bytes.size() ? static_cast<uint8_t>(head.bytes[headUsed]) : 0;
    if (++headUsed >= head.bytes.size())
        takeHead();
    return byte;
}
