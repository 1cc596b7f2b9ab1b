#include "platform/terminal/terminal_probe.h"

ProbeReply findCursorReport(const std::string& input)
{
    for (size_t at = input.find("\x1b["); at != std::string::npos; at = input.find("\x1b[", at + 1)) {
        size_t i = at + 2;
        int values[2] = {0, 0};
        int count = 0;
        bool digits = false;
        for (; i < input.size(); ++i) {
            char c = input[i];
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
