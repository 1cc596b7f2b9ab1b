// SPDX-License-Identifier: GPL-3.0-or-later
// Stack of whole-screen copies, each level in three DOS memory blocks:
// one paragraph for the ScreenSave, one plane copy of the tallest screen each.
#include "screen/stack.h"

#include "screen/screen.h"
#include "screen/text.h"

#include <cstdint>

#include "platform/crt/crt.h"
#include "platform/dos/memory.h"

namespace {

struct ScreenSave {
    uint16_t chars;  // segment of the character plane copy
    uint16_t attrs;  // segment of the attribute plane copy
    uint16_t below;  // segment of the level pushed before, 0 at the bottom
};

constexpr uint16_t paragraphsFor(unsigned bytes)
{
    return static_cast<uint16_t>((bytes + 15) / 16);
}

constexpr uint16_t PlaneParagraphs = paragraphsFor(MaxTextCells * 2);
constexpr uint16_t SaveParagraphs = paragraphsFor(sizeof(ScreenSave));

ScreenSave* saveAt(uint16_t segment)
{
    return static_cast<ScreenSave*>(dosBlockAddress(segment));
}

uint16_t* planeAt(uint16_t segment)
{
    return static_cast<uint16_t*>(dosBlockAddress(segment));
}

}  // namespace

int pushScreen(ScreenState& screen)
{
    uint16_t save = dosAllocParagraphs(SaveParagraphs);
    if (save == 0)
        return -1;
    uint16_t chars = dosAllocParagraphs(PlaneParagraphs);
    if (chars == 0) {
        dosFreeParagraphs(save);
        return -1;
    }
    vramSaveChars(planeAt(chars));
    uint16_t attrs = dosAllocParagraphs(PlaneParagraphs);
    if (attrs == 0) {
        dosFreeParagraphs(chars);
        dosFreeParagraphs(save);
        return -1;
    }
    vramSaveAttrs(planeAt(attrs));
    *saveAt(save) = ScreenSave{chars, attrs, screen.stack.head};
    screen.stack.head = save;
    return 0;
}

int popScreen(ScreenState& screen)
{
    if (screen.stack.head == 0)
        return -1;
    ScreenSave level = *saveAt(screen.stack.head);
    vramLoadChars(planeAt(level.chars));
    vramLoadAttrs(planeAt(level.attrs));
    forgetKeyLabels(screen.labels);  // row 24 is what was saved, labels or not
    uint16_t dropped = screen.stack.head;
    screen.stack.head = level.below;
    dosFreeParagraphs(level.chars);
    dosFreeParagraphs(level.attrs);
    dosFreeParagraphs(dropped);
    return 0;
}

SavedScreen::SavedScreen(ScreenState& screen) : screen(screen), state(pushScreen(screen) == 0 ? Saved : Unsaved) {}

SavedScreen::~SavedScreen()
{
    restore();
}

void SavedScreen::restore()
{
    if (state == Saved)
        popScreen(screen);
    else if (state == Unsaved)
        screen.stack.lost = 1;
    state = Done;
}

int takeLostScreen(ScreenState& screen)
{
    int lost = screen.stack.lost;
    screen.stack.lost = 0;
    return lost;
}
