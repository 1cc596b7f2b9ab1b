// SPDX-License-Identifier: GPL-3.0-or-later
// The answer to CSI 6n (ESC [ row ; col R) inside terminal input.
#pragma once
#include <string>

struct ProbeReply {
    bool found;
    size_t start, end;  // the reply's bytes in the input
    int row, column;    // 1-based
};
ProbeReply findCursorReport(const std::string& input);

// The keyboard protocols a terminal says it has, from its answers to the
// kitty protocol's query (CSI ? u, answered CSI ? flags u) and xterm's
// XTQMODKEYS (CSI ? 4 m, answered CSI > 4 ; value m): the answers are taken
// out of input, the rest left as it was.
struct KeyboardReplies {
    bool kitty = false;
    bool modifyOtherKeys = false;
};
KeyboardReplies takeKeyboardReplies(std::string& input);
