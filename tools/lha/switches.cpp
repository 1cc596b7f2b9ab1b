// SPDX-License-Identifier: GPL-3.0-or-later
#include "switches.h"

#include <cstring>

namespace lha {

// Walks the letters of one argument, reading an optional value character after each, and collects
// the settings in a copy of sw. The copy is stored only after the last letter has passed, so a
// refusal late in the argument undoes the earlier letters too. "r2x" sets recursive to 2 and then
// keepPaths to true.
SwitchResult applySwitches(const std::string& text, Switches& sw, std::string& message) {
    if (text.empty()) {
        message = "empty switch";
        return SwitchResult::Unknown;
    }
    Switches s = sw;
    for (size_t i = 0; i < text.size(); ++i) {
        // Setting bit 0x20 makes capitals small, so -R is -r; messages quote text itself and keep
        // the user's spelling.
        char c = static_cast<char>(text[i] | 0x20);
        // -w takes the rest of the argument as the work folder (-wDIR, -w=DIR).
        if (c == 'w') {
            std::string dir = text.substr(i + 1);
            if (!dir.empty() && dir[0] == '=') dir.erase(0, 1);
            if (dir.empty()) {
                message = "-w needs a folder: -wFOLDER";
                return SwitchResult::Bad;
            }
            for (char& ch : dir)
                if (ch == '\\') ch = '/';
            s.work = dir;
            // Leaves the loop, not the function, so letters before the w still take effect:
            // "mwTMP" sets noQuestions and work.
            break;
        }
        // A bare letter means the same as '+' or 1; given stays 0 to tell that nothing was
        // written.
        int level = 1;
        char given = 0;
        if (i + 1 < text.size() && std::strchr("+-0123456789", text[i + 1])) {
            given = text[++i];
            level = given == '-' ? 0 : given == '+' ? 1 : given - '0';
        }
        auto refuse = [&](const std::string& why) {
            // Once a value has been read, i stands on it, so the letter is one back: "M2" is
            // reported as -M2.
            message = std::string("-") + text[i - (given ? 1 : 0)] + (given ? std::string(1, given) : "") +
                      " is not supported" + (why.empty() ? "" : ": " + why);
            return SwitchResult::NotSupported;
        };
        switch (c) {
            case 'm':  // -m1: no questions; -m2 (rename instead of asking) is not made
                if (level > 1) return refuse("files are never renamed on extraction");
                s.noQuestions = level == 1;
                break;
            case 'c':
            case 'p':
            case 't':
            case 'a':
            case 'z': {  // plain on and off
                if (level > 1) return refuse("");
                bool* flag = c == 'c' ? &s.ignoreStamps : c == 'p' ? &s.fullPaths : c == 't' ? &s.archiveTime
                           : c == 'a' ? &s.allFiles : &s.storeOnly;
                *flag = level == 1;
                break;
            }
            case 'x':  // -x2 would allow absolute paths and ".."
                if (level > 1) return refuse("absolute paths and \"..\" are never stored or extracted");
                s.keepPaths = level == 1;
                break;
            case 'r':
                if (level > 2) return refuse("");
                s.recursive = level;
                break;
            case 'n':  // no progress indicator (none is ever shown); -n2 also no messages
                if (level > 2) return refuse("");
                // Plain -n is accepted but leaves quiet false.
                s.quiet = level == 2;
                break;
            case 'h':  // header level: members are written with level-1 headers
                // Bare -h, -h+ and -h1 change nothing; -h0, -h- and -h2 are refused.
                if (given == 0 || level == 1) break;
                return refuse("members are written with level-1 headers only");
            case 'o':
                return refuse("the LHarc 1.x method is not written");
            default:
                message = std::string("-") + text[i - (given ? 1 : 0)] + ": unknown switch";
                return SwitchResult::Unknown;
        }
    }
    sw = s;
    return SwitchResult::Ok;
}

}  // namespace lha
