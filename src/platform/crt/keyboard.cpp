// SPDX-License-Identifier: GPL-3.0-or-later
// The keyboard BIOS buffer and DOS console input: one queue of key entries.
#include "platform/crt/keyboard.h"

#include <time.h>

#include <deque>

#include "platform/crt/consoleio.h"
#include "platform/text/sjis.h"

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

// Entries of refused characters at the head while no edit takes text are
// passed over (the console's decoder has logged them), and the converter
// gets the keys behind them.
void passOverRefused()
{
    while (textRoom < 0 && !queue.empty() && queue.front().entry.scan == ScanRefused) {
        queue.pop_front();
        if (queue.empty() && converter != nullptr)
            convertTyped();
    }
}

// Takes input from the console; true when the program has a key waiting.
bool pumpInto(Pump how)
{
    consolePump(how);
    if (converter != nullptr)
        convertTyped();
    passOverRefused();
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
    passOverRefused();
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
    passOverRefused();
    return queue.empty() ? 0 : queue.front().entry.scan;
}

uint8_t biosShiftState()
{
    passOverRefused();
    return queue.empty() ? heldShift : queue.front().entry.shift;
}

bool biosWaitingMouse(KeyEntry& out)
{
    look();
    passOverRefused();
    if (queue.empty() || queue.front().entry.scan != ScanMouse)
        return false;
    out = queue.front().entry;
    return true;
}

bool biosWaitingRefused(std::u32string& out)
{
    look();
    passOverRefused();
    if (queue.empty() || queue.front().entry.scan != ScanRefused)
        return false;
    out = queue.front().entry.refused;
    return true;
}

void biosDropKey()
{
    passOverRefused();
    if (!queue.empty())
        takeHead();
}

int dosConsoleStatus()
{
    passOverRefused();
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
        passOverRefused();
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

std::u32string refusedNote(const std::u32string& refused, int cells)
{
    std::u32string note = U"シフトJISにない文字は入力出来ません :";
    int used = 0;
    for (char32_t ch : note) {
        unsigned char bytes[2];
        used += unicodeToSjis(ch, bytes);  // a cell a byte
    }
    std::u32string said;
    for (size_t i = 0; i < refused.size(); ++i) {
        if (said.find(refused[i]) != std::u32string::npos)
            continue;  // each character once
        said += refused[i];
        std::string name = " " + unicodeName(refused[i]);
        std::u32string code(name.begin(), name.end());
        bool more = refused.find_first_not_of(said, i + 1) != std::u32string::npos;
        int width = static_cast<int>(code.size());
        // Room for " …" is kept while characters are left to name.
        if (used + width + (more ? 3 : 0) > cells) {
            note += U" …";
            break;
        }
        note += code;
        used += width;
    }
    return note;
}
