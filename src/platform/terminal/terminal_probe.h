// The answer to CSI 6n (ESC [ row ; col R) inside terminal input.
#pragma once
#include <string>

struct ProbeReply {
    bool found;
    size_t start, end;  // the reply's bytes in the input
    int row, column;    // 1-based
};
ProbeReply findCursorReport(const std::string& input);
