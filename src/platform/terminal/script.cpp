// SPDX-License-Identifier: GPL-3.0-or-later
// The scripted console: the key file, the pacing of keys, the screen file.
#include "platform/terminal/script.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "platform/crt/console.h"
#include "platform/terminal/console_open.h"
#include "platform/crt/crt.h"
#include "platform/terminal/keydecode.h"
#include "platform/text/sjis.h"

namespace {

// Plays a key file to the program and records the screen before each step. scriptOpen reads the
// whole file into steps through parseScriptLine, which turns key names into entries with scriptKey
// and sends typed or pasted text through the terminal's own decoder. scriptPump then hands out one
// step at a time, pushing a key on the queue or setting the held SHIFT, and scriptClose adds a
// last dump. Until scriptOpen has succeeded, and again after scriptClose, the pump answers false.
struct NamedKey {
    const char* name;
    uint8_t scan;
    const char* bytes;
};
constexpr NamedKey NamedKeys[] = {
    {"ESC", 0x00, "\x1b"}, {"RETURN", 0x1C, "\r"}, {"BS", 0x0E, ""}, {"TAB", 0x0F, "\t"},
    {"SPACE", 0x34, " "}, {"UP", 0x3A, ""}, {"DOWN", 0x3D, ""}, {"LEFT", 0x3B, ""},
    {"RIGHT", 0x3C, ""}, {"ROLLUP", 0x36, ""}, {"ROLLDOWN", 0x37, ""}, {"INS", 0x38, ""},
    {"DEL", 0x39, ""}, {"HOME", 0x3E, ""}, {"HELP", 0x3F, ""}, {"XFER", 0x35, ""},
    {"NFER", 0x51, ""},
};
constexpr uint8_t ScanF1 = 0x62;
constexpr uint8_t ScanXferCtrl = 0xB5;

// A name's modifier prefixes: S- SHIFT, C- CTRL, G- GRPH, K- KANA.
uint8_t takePrefixes(std::string& name)
{
    uint8_t bits = 0;
    // At least one character must remain after a prefix, so "S--" is SHIFT with the minus key.
    // Prefixes add up: "S-C-F1" leaves "F1" with both bits. An unknown letter stops the loop and
    // stays in the name, so "X-F1" ends as an unknown key.
    while (name.size() > 2 && name[1] == '-') {
        switch (name[0]) {
        case 'S': bits |= ShiftBitShift; break;
        case 'C': bits |= ShiftBitCtrl; break;
        case 'G': bits |= ShiftBitGrph; break;
        case 'K': bits |= ShiftBitKana; break;
        default: return bits;
        }
        name.erase(0, 2);
    }
    return bits;
}

// F1..F10 -> 0..9, else -1.
int functionIndex(const std::string& name)
{
    if (name.size() < 2 || name[0] != 'F')
        return -1;
    int n = std::atoi(name.c_str() + 1);
    // Spelling the number out again refuses what atoi lets through: "F01" and "F1x" both read as 1
    // but differ from "F1".
    if (n < 1 || n > 10 || name != "F" + std::to_string(n))
        return -1;
    return n - 1;
}

// The entry the terminal decoder gives for these bytes (one key).
KeyEntry decodedKey(const std::string& bytes)
{
    KeyDecoder d;
    std::vector<KeyEntry> keys;
    decodeKeys(d, bytes.data(), bytes.size(), keys);
    // The bytes are complete, so a sequence still pending, such as a lone ESC, is settled here at
    // once instead of after the wait that live input gets.
    decodeFlush(d, keys);
    return keys.empty() ? KeyEntry{} : keys.front();
}

// One non-ASCII character as the terminal's decoder gives it when typed:
// its text entry, or the entry that refuses it; false for neither.
bool typedEntry(const std::string& utf8, KeyEntry& out)
{
    if (textEntry(utf8, out))
        return true;
    out = decodedKey(utf8);
    return out.scan == ScanRefused;
}

bool startsWith(const std::string& s, const char* prefix)
{
    return s.compare(0, std::strlen(prefix), prefix) == 0;
}

// ---- The open console --------------------------------------------------------
std::vector<ScriptStep> steps;
size_t nextStep = 0;
FILE* screens = nullptr;
int dumpCount = 0;
bool open = false;
bool closed = false;
// A start value unlike an ordinary change count, so the first waiting look registers as a change.
unsigned seenChanges = ~0u;
int quietPasses = 0;

void writeDump()
{
    if (screens == nullptr)
        return;
    std::string text = screenDump(++dumpCount);
    std::fwrite(text.data(), 1, text.size(), screens);
    // Flushed after each dump, so those already written are in the file even if a signal ends the
    // program.
    std::fflush(screens);
}

}  // namespace

bool scriptKey(const std::string& text, KeyEntry& out, std::string& error)
{
    std::string name = text;
    uint8_t bits = takePrefixes(name);
    int fn = functionIndex(name);
    if (fn >= 0) {
        // F3 has index 2 and gives 0x64, S-F3 0x84 and C-F3 0x94. With both prefixes SHIFT picks
        // the scan code, while the entry still carries both bits.
        uint8_t scan = static_cast<uint8_t>(ScanF1 + fn);
        if (bits & ShiftBitShift)
            scan = static_cast<uint8_t>(0x82 + fn);
        else if (bits & ShiftBitCtrl)
            scan = static_cast<uint8_t>(0x92 + fn);
        out = KeyEntry{scan, bits, ""};
        return true;
    }
    for (const NamedKey& k : NamedKeys) {
        if (name != k.name)
            continue;
        if ((bits & ShiftBitCtrl) && (k.scan == 0x34 || k.scan == 0x35)) {
            out = KeyEntry{ScanXferCtrl, bits, ""};  // CTRL+SPACE is the terminal's CTRL+XFER
            return true;
        }
        out = KeyEntry{k.scan, bits, k.bytes};
        return true;
    }
    if (name.size() == 1 && name[0] > 0x20 && name[0] < 0x7F) {
        char ch = name[0];
        if ((bits & ShiftBitCtrl) && ((ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z'))) {
            // The letter becomes its control byte, so C-u and C-U both give 0x15. The CTRL bit is
            // left to what the decoder reports, and only the other modifiers are added.
            out = decodedKey(std::string(1, static_cast<char>((ch & 0x1F))));
            out.shift |= bits & ~ShiftBitCtrl;
            return true;
        }
        asciiKeyEntry(ch, out);
        if (bits & ShiftBitShift) {
            // The shifted character, entered as the terminal gives it (an
            // upper-case letter with CAPS, not SHIFT).
            char shifted = layoutCharacter(out.scan, true);
            if (shifted != 0) {
                asciiKeyEntry(shifted, out);
                // SHIFT is already spent on choosing the character. Without a shifted character
                // the plain entry stays and gets the SHIFT bit below.
                bits = static_cast<uint8_t>(bits & ~ShiftBitShift);
            }
        }
        out.shift |= bits;
        return true;
    }
    error = "unknown key \"" + text + "\"";
    return false;
}

bool parseScriptLine(const std::string& raw, std::vector<ScriptStep>& out, std::string& error)
{
    std::string line = raw;
    // Dropped before the text: and ime: cases, or a file with CRLF line ends would add a carriage
    // return to their text.
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    if (startsWith(line, "text:")) {
        const auto* s = reinterpret_cast<const unsigned char*>(line.data());
        for (size_t i = 5; i < line.size();) {
            char32_t ch = 0;
            int len = utf8Decode(s + i, line.size() - i, ch);
            if (len <= 0) {
                error = "text is not UTF-8";
                return false;
            }
            ScriptStep step;
            std::string one = line.substr(i, static_cast<size_t>(len));
            bool ok = ch < 0x80 ? asciiKeyEntry(one[0], step.entry) : typedEntry(one, step.entry);
            if (!ok) {
                error = "\"" + one + "\" cannot be typed";
                return false;
            }
            out.push_back(step);
            i += static_cast<size_t>(len);
        }
        return true;
    }
    if (startsWith(line, "ime:")) {
        // As a paste: its text, then an entry naming what CP932 cannot hold.
        KeyDecoder d;
        std::vector<KeyEntry> keys;
        std::string paste = "\x1b[200~" + line.substr(4) + "\x1b[201~";
        decodeKeys(d, paste.data(), paste.size(), keys);
        if (keys.empty()) {
            error = "\"" + line.substr(4) + "\" holds no character";
            return false;
        }
        for (KeyEntry& k : keys) {
            ScriptStep step;
            step.entry = std::move(k);
            out.push_back(step);
        }
        return true;
    }
    // Only from here on are blanks trimmed, so text: and ime: must start in the first column. A
    // lone # is a comment; text:# types it.
    size_t first = line.find_first_not_of(" \t");
    if (first == std::string::npos || line[first] == '#')
        return true;
    size_t last = line.find_last_not_of(" \t");
    std::string item = line.substr(first, last - first + 1);
    ScriptStep step;
    if (item == "shift:down" || item == "shift:up") {
        step.isShift = true;
        step.shift = item == "shift:down" ? ShiftBitShift : 0;
        out.push_back(step);
        return true;
    }
    const auto* s = reinterpret_cast<const unsigned char*>(item.data());
    char32_t ch = 0;
    // The decoded length must cover the whole item: one three-byte character matches, two of them
    // do not and fall through to scriptKey, which refuses them.
    if (s[0] >= 0x80 && utf8Decode(s, item.size(), ch) == static_cast<int>(item.size())) {
        if (!typedEntry(item, step.entry)) {
            error = "\"" + item + "\" cannot be typed";
            return false;
        }
        out.push_back(step);
        return true;
    }
    if (!scriptKey(item, step.entry, error))
        return false;
    out.push_back(step);
    return true;
}

int scriptOpen(const char* keyFile, const char* screensFile)
{
    std::ifstream in(keyFile);
    if (!in) {
        std::fprintf(stderr, "zamorax: cannot read the key script %s\n", keyFile);
        return 2;
    }
    std::string line;
    std::string error;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        if (!parseScriptLine(line, steps, error)) {
            std::fprintf(stderr, "zamorax: %s line %d: %s\n", keyFile, number, error.c_str());
            return 2;
        }
    }
    // Opened after the whole script has parsed, so a bad line leaves an earlier screen file
    // untouched.
    if (screensFile != nullptr && *screensFile != '\0') {
        screens = std::fopen(screensFile, "w");
        if (screens == nullptr) {
            std::fprintf(stderr, "zamorax: cannot write the screen file %s\n", screensFile);
            return 2;
        }
    }
    open = true;
    return 0;
}

void scriptClose()
{
    if (!open || closed)
        return;
    // Set before the last dump, which shows what the final step led to; a second call returns
    // above.
    closed = true;
    writeDump();
    if (screens != nullptr)
        std::fclose(screens);
    screens = nullptr;
}

// The program looks for a key. The next step is taken only once the screen
// stood still over two looks in a row, so that what the program draws while
// it waits (labels, clock) is on the dump written before the step.
bool scriptPump(bool wait)
{
    if (!open || closed)
        return false;
    // A look that does not wait takes no step and does not count as quiet.
    if (!wait)
        return true;
    unsigned changes = crtChangeCount();
    if (changes != seenChanges) {
        seenChanges = changes;
        quietPasses = 0;
        return true;
    }
    // With a still screen, the first look records the count, the second makes quietPasses 1 and
    // the third takes the step. Any change in between starts this over.
    if (quietPasses < 1) {
        ++quietPasses;
        return true;
    }
    if (nextStep >= steps.size()) {
        std::fprintf(stderr, "zamorax: the key script ran out of keys\n");
        // The last dump has to be written before the console closes, while the screen still shows
        // where the program was left waiting.
        scriptClose();
        consoleClose();
        std::exit(ScriptExhaustedExit);
    }
    // Dump N shows the screen that step N acts on, so three steps give three dumps and closing
    // adds a fourth.
    writeDump();
    const ScriptStep& step = steps[nextStep++];
    quietPasses = 0;
    if (step.isShift) {
        keySetHeldShift(step.shift);
        seenChanges = ~0u;  // let the program draw for the new shift state
    } else {
        keyQueuePush(step.entry);
    }
    return true;
}
