// SPDX-License-Identifier: GPL-3.0-or-later
// The overlay the presenter draws over the planes.
#include "platform/crt/overlay.h"

namespace {

ScreenOverlay current;
unsigned version = 0;

}  // namespace

void overlaySet(const ScreenOverlay& overlay)
{
    if (overlay == current)
        return;
    current = overlay;
    ++version;
}

void overlayClear() { overlaySet(ScreenOverlay{}); }
const ScreenOverlay& overlayNow() { return current; }
unsigned overlayVersion() { return version; }
