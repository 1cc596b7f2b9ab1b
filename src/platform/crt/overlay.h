// SPDX-License-Identifier: GPL-3.0-or-later
// What the machine draws over the planes on the screen's bottom lines (the
// built-in input method's line and candidate window): the bottom row of the
// 80 x 25 screen and those above it, wherever the terminal shows that row. The planes are never
// written: the presenter shows the overlay's cells in place of theirs.
#pragma once
#include <cstdint>

#include "platform/crt/crt.h"

constexpr int OverlayLines = 12;  // the screen's bottom line and the 11 above it

struct OverlayLine {
    int first = 0;  // the columns first .. first + count - 1 are covered
    int count = 0;
    uint16_t codes[TextColumns] = {};  // cell codes and attributes as in the planes
    uint16_t attrs[TextColumns] = {};
    bool operator==(const OverlayLine&) const = default;
};
struct ScreenOverlay {
    OverlayLine rows[OverlayLines];  // [0] the bottom line, [1] the one above it, ...
    int cursorColumn = -1;            // the terminal cursor on the bottom line; -1: as the planes say
    bool operator==(const ScreenOverlay&) const = default;
};

// Replaces what is drawn; the version grows when it differs from before.
void overlaySet(const ScreenOverlay& overlay);
void overlayClear();
const ScreenOverlay& overlayNow();
unsigned overlayVersion();
