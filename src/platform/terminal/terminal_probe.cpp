// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/terminal/terminal_probe.h"

// Both functions scan raw terminal input for replies mixed with other bytes. The first only
// reports where a cursor reply lies and leaves its removal to the caller; the second cuts keyboard
// replies out of the string itself. A reply still lacking its final byte counts as not found and
// stays in the input.
ProbeReply findCursorReport(const std::string& input)
{
    for (size_t at = input.find("\x1b["); at != std::string::npos; at = input.find("\x1b[", at + 1)) {
        size_t i = at + 2;
        int values[2] = {0, 0};
        int count = 0;
        bool digits = false;
        for (; i < input.size(); ++i) {
            char c = input[i];
            // The bound is tested before the digit is added, so a value reaches at most 99999; a
            // sixth digit ends the scan and the candidate fails.
            if (c >= '0' && c <= '9' && values[count] < 10000) {
                values[count] = values[count] * 10 + (c - '0');
                digits = true;
            } else if (c == ';' && count == 0 && digits) {
                count = 1;
                digits = false;
            } else {
                break;
            }
        }
        if (i < input.size() && input[i] == 'R' && count == 1 && digits)
            return ProbeReply{true, at, i + 1, values[0], values[1]};
    }
    return ProbeReply{false, 0, 0, 0, 0};
}

KeyboardReplies takeKeyboardReplies(std::string& input)
{
    KeyboardReplies found;
    for (size_t at = input.find("\x1b["); at != std::string::npos; at = input.find("\x1b[", at)) {
        size_t i = at + 2;
        char marker = i < input.size() ? input[i] : 0;
        if (marker != '?' && marker != '>') {
            ++at;
            continue;
        }
        ++i;
        std::string params;
        while (i < input.size() && ((input[i] >= '0' && input[i] <= '9') || input[i] == ';'))
            params += input[i++];
        char final = i < input.size() ? input[i] : 0;
        bool kitty = marker == '?' && final == 'u' && !params.empty();
        // "4" and "4;2" match, "42" does not.
        bool keys = marker == '>' && final == 'm' && (params == "4" || params.rfind("4;", 0) == 0);
        if (!kitty && !keys) {
            ++at;
            continue;
        }
        found.kitty = found.kitty || kitty;
        found.modifyOtherKeys = found.modifyOtherKeys || keys;
        // at stays put, since the bytes after the reply have moved down to it.
        input.erase(at, i + 1 - at);
    }
    return found;
}
