// SPDX-License-Identifier: GPL-3.0-or-later
// Stack of saved screens in DOS memory blocks.
#pragma once
#include <cstdint>

struct ScreenState;

// The stack's state, part of the screen's (ScreenState).
struct ScreenStack {
    uint16_t head = 0;  // segment of the top level's record, 0 when empty
    int16_t lost = 0;   // 1 when a dialog ended without a saved screen to give back
};

int pushScreen(ScreenState& screen);  // 0 saved, -1 DOS memory ran out (stack and screen unchanged)
int popScreen(ScreenState& screen);   // 0 restored, -1 stack empty

// A dialog's saved screen: pushed when made, popped when restore() is
// called or the scope ends, and only when the push worked, so no path can
// pop a level it did not push. A dialog that could not save marks the
// screen as lost instead (see takeLostScreen).
class SavedScreen {
public:
    explicit SavedScreen(ScreenState& screen);
    ~SavedScreen();
    SavedScreen(const SavedScreen&) = delete;
    SavedScreen& operator=(const SavedScreen&) = delete;
    void restore();
    bool saved() const { return state == Saved; }

private:
    enum State : uint8_t { Saved, Unsaved, Done };
    ScreenState& screen;
    State state;
};

// 1 when a dialog ended since the last call without a saved screen to give
// back (what it drew is still there, the list must be drawn again), else 0.
int takeLostScreen(ScreenState& screen);
