// SPDX-License-Identifier: GPL-3.0-or-later
// The terminal key decoder: xterm / tmux / rxvt / Linux console sequences,
// UTF-8 text and bracketed paste to PC-98 key entries.
#include "platform/terminal/keydecode.h"

#include <cstring>

#include "platform/sys/log.h"
#include "platform/text/sjis.h"

namespace {

constexpr uint8_t Shift = ShiftBitShift;
constexpr uint8_t Grph = ShiftBitGrph;
constexpr uint8_t Ctrl = ShiftBitCtrl;

constexpr uint8_t ScanEsc = 0x00;
constexpr uint8_t ScanBs = 0x0E;
constexpr uint8_t ScanTab = 0x0F;
constexpr uint8_t ScanReturn = 0x1C;
constexpr uint8_t ScanXferCtrl = 0xB5;
constexpr uint8_t ScanRollUp = 0x36;
constexpr uint8_t ScanRollDown = 0x37;
constexpr uint8_t ScanIns = 0x38;
constexpr uint8_t ScanDel = 0x39;
constexpr uint8_t ScanUp = 0x3A;
constexpr uint8_t ScanLeft = 0x3B;
constexpr uint8_t ScanRight = 0x3C;
constexpr uint8_t ScanDown = 0x3D;
constexpr uint8_t ScanHome = 0x3E;
constexpr uint8_t ScanHelp = 0x3F;
constexpr uint8_t ScanF1 = 0x62;
constexpr uint8_t ScanShiftF1 = 0x82;
constexpr uint8_t ScanCtrlF1 = 0x92;

// The PC-98 JIS layout, 20h-7Eh: {scan code, SHIFT needed}.
struct LayoutKey {
    uint8_t scan;
    bool shift;
};
constexpr LayoutKey Layout[95] = {
    {0x34, false}, {0x01, true}, {0x02, true}, {0x03, true},    // space ! " #
    {0x04, true}, {0x05, true}, {0x06, true}, {0x07, true},     // $ % & '
    {0x08, true}, {0x09, true}, {0x27, true}, {0x26, true},     // ( ) * +
    {0x30, false}, {0x0B, false}, {0x31, false}, {0x32, false}, // , - . /
    {0x0A, false}, {0x01, false}, {0x02, false}, {0x03, false}, // 0 1 2 3
    {0x04, false}, {0x05, false}, {0x06, false}, {0x07, false}, // 4 5 6 7
    {0x08, false}, {0x09, false}, {0x27, false}, {0x26, false}, // 8 9 : ;
    {0x30, true}, {0x0B, true}, {0x31, true}, {0x32, true},     // < = > ?
    {0x1A, false},                                              // @
    {0x1D, true}, {0x2D, true}, {0x2B, true}, {0x1F, true},     // A B C D
    {0x12, true}, {0x20, true}, {0x21, true}, {0x22, true},     // E F G H
    {0x17, true}, {0x23, true}, {0x24, true}, {0x25, true},     // I J K L
    {0x2F, true}, {0x2E, true}, {0x18, true}, {0x19, true},     // M N O P
    {0x10, true}, {0x13, true}, {0x1E, true}, {0x14, true},     // Q R S T
    {0x16, true}, {0x2C, true}, {0x11, true}, {0x2A, true},     // U V W X
    {0x15, true}, {0x29, true},                                 // Y Z
    {0x1B, false}, {0x0D, false}, {0x28, false}, {0x0C, false}, // [ \ ] ^
    {0x33, true}, {0x0C, true},                                 // _ `
    {0x1D, false}, {0x2D, false}, {0x2B, false}, {0x1F, false}, // a b c d
    {0x12, false}, {0x20, false}, {0x21, false}, {0x22, false}, // e f g h
    {0x17, false}, {0x23, false}, {0x24, false}, {0x25, false}, // i j k l
    {0x2F, false}, {0x2E, false}, {0x18, false}, {0x19, false}, // m n o p
    {0x10, false}, {0x13, false}, {0x1E, false}, {0x14, false}, // q r s t
    {0x16, false}, {0x2C, false}, {0x11, false}, {0x2A, false}, // u v w x
    {0x15, false}, {0x29, false},                               // y z
    {0x1B, true}, {0x0D, true}, {0x28, true}, {0x1A, true},     // { | } ~
};

KeyEntry key(uint8_t scan, uint8_t shift, std::string bytes = {})
{
    return KeyEntry{scan, shift, std::move(bytes)};
}

// xterm modifier parameter (1 + bits: 1 shift, 2 alt, 4 ctrl, 8 meta; the
// kitty keyboard protocol's 8 super, 16 hyper, 32 meta, 64 caps lock and 128
// num lock besides) to PC-98 bits; the locks and hyper are left out.
uint8_t modifierBits(int param)
{
    if (param < 2 || param > 256)
        return 0;
    int m = (param - 1) & (1 | 2 | 4 | 8 | 32);
    uint8_t bits = 0;
    if (m & 1)
        bits |= Shift;
    if (m & (2 | 8 | 32))
        bits |= Grph;
    if (m & 4)
        bits |= Ctrl;
    return bits;
}

// f.1-f.10 (index 0-9) with modifiers: SHIFT and CTRL have scan codes of their own.
KeyEntry functionKey(int index, uint8_t bits)
{
    uint8_t scan = static_cast<uint8_t>(ScanF1 + index);
    if (bits & Shift)
        scan = static_cast<uint8_t>(ScanShiftF1 + index);
    else if (bits & Ctrl)
        scan = static_cast<uint8_t>(ScanCtrlF1 + index);
    return key(scan, bits);
}

// Control bytes 00h-1Fh and 7Fh typed on their own.
bool controlKey(unsigned char b, KeyEntry& out)
{
    switch (b) {
    case 0x00: out = key(ScanXferCtrl, Ctrl); return true;
    case 0x08:
    case 0x7F: out = key(ScanBs, 0); return true;
    case 0x09: out = key(ScanTab, 0, "\t"); return true;
    case 0x0D: out = key(ScanReturn, 0, "\r"); return true;
    case 0x1B: out = key(ScanEsc, 0, "\x1b"); return true;
    default: break;
    }
    if (b >= 0x01 && b <= 0x1A) {
        out = key(Layout['a' + b - 1 - 0x20].scan, Ctrl, std::string(1, static_cast<char>(b)));
        return true;
    }
    return false;  // 1Ch-1Fh: no PC-98 key gives them alone
}


// A key as the unambiguous keyboard protocols report it: the kitty
// protocol's CSI code ; modifiers u and xterm's modifyOtherKeys CSI 27 ;
// modifiers ; code ~, code being the key's character (ESC, RETURN, TAB and
// BS by their control codes).
KeyEntry modifiedKey(int code, int modifiers, bool& known)
{
    uint8_t bits = modifierBits(modifiers);
    known = true;
    switch (code) {
    case 27: return key(ScanEsc, bits, "\x1b");
    case 13: return key(ScanReturn, bits, "\r");
    case 9: return key(ScanTab, bits, "\t");
    case 8:
    case 127: return key(ScanBs, bits);
    default: break;
    }
    KeyEntry e;
    if (code == ' ' && (bits & Ctrl) != 0)
        return key(ScanXferCtrl, bits);
    if (code < 0x20 || code > 0x7E) {
        known = false;
        return e;
    }
    char c = static_cast<char>(code);
    if ((bits & Ctrl) != 0 && ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) {
        controlKey(static_cast<unsigned char>(c & 0x1F), e);
        e.shift |= bits;
        return e;
    }
    if ((bits & Shift) != 0 && c >= 'a' && c <= 'z')
        c = static_cast<char>(c - 0x20);
    asciiKeyEntry(c, e);
    // An upper-case letter carries CAPS as typed; other keys the bits pressed.
    e.shift |= c >= 'A' && c <= 'Z' ? bits & ~Shift : bits;
    return e;
}

// Appends the CP932 bytes of a character; control characters (C0, DEL, C1)
// are dropped, characters CP932 cannot hold go to refused (when given).
void appendText(std::string& out, char32_t ch, std::u32string* refused)
{
    if (ch < 0x20 || (ch >= 0x7F && ch <= 0x9F))
        return;
    unsigned char bytes[2];
    int n = unicodeToSjis(ch, bytes);
    if (n == 0 && refused != nullptr)
        *refused += ch;
    out.append(reinterpret_cast<const char*>(bytes), static_cast<size_t>(n));
}

// The text of utf8 in CP932 bytes (appendText), bytes that are no UTF-8 left out.
std::string textBytes(const std::string& utf8, std::u32string* refused)
{
    std::string bytes;
    const auto* s = reinterpret_cast<const unsigned char*>(utf8.data());
    size_t n = utf8.size();
    for (size_t i = 0; i < n;) {
        char32_t ch = s[i];
        int len = 1;
        if (s[i] >= 0x80) {
            len = utf8Decode(s + i, n - i, ch);
            if (len <= 0) {
                ++i;
                continue;
            }
        }
        appendText(bytes, ch, refused);
        i += static_cast<size_t>(len);
    }
    return bytes;
}

constexpr char PasteEnd[] = "\x1b[201~";
constexpr size_t PasteEndLength = sizeof PasteEnd - 1;
constexpr size_t MaxSequence = 32;  // a longer CSI is no key: dropped
constexpr size_t PastePiece = 64 * 1024;  // a paste longer than this is handed on in pieces

// Outcome of decoding at one position.
struct Step {
    size_t used;     // bytes consumed; 0 = incomplete, wait for more
    bool hasKey;
    KeyEntry entry;
    bool pasteStart;
    std::u32string refused = {};  // characters CP932 cannot hold among them
};

Step none(size_t used) { return Step{used, false, {}, false}; }
Step one(size_t used, KeyEntry e) { return Step{used, true, std::move(e), false}; }

// A mouse report in xterm's SGR form: ESC [ < button ; column ; row M
// (a press; m a release). Presses of the three buttons and the wheel are
// entries; releases and motion are not. Cells count from 1.
Step decodeSgrMouse(const unsigned char* s, size_t n)
{
    int params[3] = {0, 0, 0};
    int count = 0;
    for (size_t i = 3;; ++i) {
        if (i >= n)
            return none(i >= MaxSequence ? i : 0);
        if (i >= MaxSequence)
            return none(i);
        unsigned b = s[i];
        if (b >= '0' && b <= '9') {
            if (count < 3)
                params[count] = params[count] > 100000 ? params[count] : params[count] * 10 + static_cast<int>(b - '0');
        } else if (b == ';') {
            ++count;
        } else if (b == 'M' || b == 'm') {
            if (b == 'm' || count != 2 || (params[0] & 32) != 0 || params[1] < 1 || params[2] < 1)
                return none(i + 1);
            int button = params[0] & ~(4 | 8 | 16);
            if (button > MouseRight && button != MouseWheelUp && button != MouseWheelDown)
                return none(i + 1);
            uint8_t bits = static_cast<uint8_t>((params[0] & 4 ? Shift : 0) | (params[0] & 8 ? Grph : 0) |
                                                (params[0] & 16 ? Ctrl : 0));
            KeyEntry e = key(ScanMouse, bits);
            e.button = static_cast<uint8_t>(button);
            e.col = static_cast<int16_t>(params[1] > 1000 ? 1000 : params[1] - 1);
            e.row = static_cast<int16_t>(params[2] > 1000 ? 1000 : params[2] - 1);
            return one(i + 1, e);
        } else {
            return none(i + (b < 0x20 ? 0 : 1));
        }
    }
}

Step decodeCsi(const unsigned char* s, size_t n);

// The kitty keyboard protocol's modifier field (1 + bits: 1 shift, 2 alt,
// 4 ctrl, 8 super; the lock bits left out) as PC-98 bits.
uint8_t kittyModifierBits(int field)
{
    int m = field < 1 ? 0 : field - 1;
    return static_cast<uint8_t>((m & 1 ? Shift : 0) | (m & (2 | 8) ? Grph : 0) | (m & 4 ? Ctrl : 0));
}

// What the kitty protocol's event types and text add to CSI code;mods u:
// a modifier key held or let go is a ScanModifier entry (its bit in shift,
// button 1 held, 0 let go); a release is no key; a text typed without CTRL
// or ALT is that text; the rest is the key of CSI code;mods u.
Step kittyKey(const std::vector<std::vector<int>>& fields, size_t used)
{
    auto at = [&](size_t f, size_t k, int none) {
        return f < fields.size() && k < fields[f].size() && fields[f][k] >= 0 ? fields[f][k] : none;
    };
    int code = at(0, 0, -1);
    int mods = at(1, 0, 1);
    int event = at(1, 1, 1);
    uint8_t bits = kittyModifierBits(mods);
    uint8_t modifier = 0;
    switch (code) {
    case 57441: case 57447: modifier = Shift; break;   // left and right SHIFT
    case 57442: case 57448: modifier = Ctrl; break;
    case 57443: case 57449: modifier = Grph; break;    // ALT
    default: break;
    }
    if (modifier != 0) {
        KeyEntry e = key(ScanModifier, modifier);
        e.button = event == 3 ? 0 : 1;
        return one(used, e);
    }
    if (event == 3 || code < 0 || (code >= 57441 && code <= 57452))   // SUPER, HYPER, META...: no PC-98 key
        return none(used);
    int text = at(2, 0, -1);
    KeyEntry e;
    if (text >= 0x20 && (bits & (Ctrl | Grph)) == 0) {
        if (text < 0x7F && asciiKeyEntry(static_cast<char>(text), e))
            return one(used, e);
        std::string utf8;
        unsigned char bytes[2];
        if (text >= 0xA0 && unicodeToSjis(static_cast<char32_t>(text), bytes) > 0) {
            char32_t ch = static_cast<char32_t>(text);
            if (ch < 0x800) {
                utf8 += static_cast<char>(0xC0 | (ch >> 6));
            } else {
                utf8 += static_cast<char>(0xE0 | (ch >> 12));
                utf8 += static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
            }
            utf8 += static_cast<char>(0x80 | (ch & 0x3F));
            if (textEntry(utf8, e))
                return one(used, e);
        }
    }
    std::string plain = "\x1b[" + std::to_string(code) + ";" + std::to_string(mods < 1 ? 1 : mods) + "u";
    Step step = decodeCsi(reinterpret_cast<const unsigned char*>(plain.data()), plain.size());
    step.used = used;
    // A text CP932 cannot hold whose key is no key either: refused.
    unsigned char bytes[2];
    if (!step.hasKey && text >= 0xA0 && (bits & (Ctrl | Grph)) == 0 &&
        unicodeToSjis(static_cast<char32_t>(text), bytes) == 0)
        step.refused = static_cast<char32_t>(text);
    return step;
}

// A CSI whose parameters have ':' sub-parameters or whose final is 'u':
// the kitty keyboard protocol. Its other keys are the legacy sequences with
// an event type after the modifiers: a release is no key, the rest are
// decoded without it.
bool kittySequence(const unsigned char* s, size_t n, Step& out)
{
    size_t end = 2;
    bool colon = false;
    for (; end < n && end < MaxSequence && s[end] >= 0x20 && s[end] <= 0x3F; ++end)
        colon = colon || s[end] == ':';
    if (end >= n || end >= MaxSequence || s[end] < 0x40 || s[end] > 0x7E || s[2] == '?' || s[2] == '>' ||
        s[2] == '<' || s[2] == '=')
        return false;
    unsigned final = s[end];
    if (final != 'u' && !colon)
        return false;
    std::vector<std::vector<int>> fields(1, std::vector<int>(1, -1));
    for (size_t i = 2; i < end; ++i) {
        unsigned b = s[i];
        if (b == ';') {
            fields.emplace_back(1, -1);
        } else if (b == ':') {
            fields.back().push_back(-1);
        } else if (b >= '0' && b <= '9') {
            int& v = fields.back().back();
            v = (v < 0 ? 0 : v) * 10 + static_cast<int>(b - '0');
            if (v > 0x10FFFF)
                v = 0x10FFFF;
        } else {
            return false;
        }
    }
    size_t used = end + 1;
    if (final == 'u') {
        // CSI code;mods u alone is the keys' own form (below).
        bool modifierKey = fields[0][0] >= 57441 && fields[0][0] <= 57452;
        if (!colon && fields.size() < 3 && !(modifierKey && fields.size() > 1))
            return false;
        out = kittyKey(fields, used);
        return true;
    }
    // Only the modifiers carry a sub-parameter (the event type) there.
    for (size_t f = 0; f < fields.size(); ++f)
        if (fields[f].size() > (f == 1 ? 2u : 1u))
            return false;
    int event = fields.size() > 1 && fields[1].size() > 1 ? fields[1][1] : 1;
    if (event == 3) {
        out = none(used);
        return true;
    }
    std::string plain = "\x1b[";
    for (size_t f = 0; f < fields.size(); ++f) {
        if (f > 0)
            plain += ';';
        if (fields[f][0] >= 0)
            plain += std::to_string(fields[f][0]);
    }
    plain += static_cast<char>(final);
    out = decodeCsi(reinterpret_cast<const unsigned char*>(plain.data()), plain.size());
    out.used = used;
    return true;
}

// CSI: ESC [ params final. s points at ESC; n bytes available.
Step decodeCsi(const unsigned char* s, size_t n)
{
    size_t i = 2;
    if (i < n && s[i] == '<')
        return decodeSgrMouse(s, n);
    Step kitty;
    if (kittySequence(s, n, kitty))
        return kitty;
    if (i < n && s[i] == '[') {  // Linux console F1-F5: ESC [ [ A..E
        if (i + 1 >= n)
            return none(0);
        unsigned f = s[i + 1];
        if (f >= 'A' && f <= 'E')
            return one(4, functionKey(static_cast<int>(f - 'A'), 0));
        return none(f >= 0x40 && f <= 0x7E ? 4 : 3);  // a control byte after it is a key of its own
    }
    bool privateMarker = i < n && s[i] >= 0x3C && s[i] <= 0x3F;
    int params[4] = {-1, -1, -1, -1};
    int count = 0;
    bool intermediate = false;
    for (;; ++i) {
        if (i >= n)
            return i >= MaxSequence ? none(i) : none(0);
        if (i >= MaxSequence)
            return none(i);
        unsigned b = s[i];
        if (b >= '0' && b <= '9') {
            if (count == 0)
                count = 1;
            int& p = params[count - 1 < 4 ? count - 1 : 3];
            p = (p < 0 ? 0 : p) * 10 + static_cast<int>(b - '0');
            if (p > 100000)
                p = 100000;
        } else if (b == ';') {
            count = count == 0 ? 2 : count + 1;
        } else if (b >= 0x3A && b <= 0x3F) {
            // ':' sub-parameters and private markers: not a key we know
            privateMarker = privateMarker || b != ':';
        } else if (b >= 0x20 && b <= 0x2F) {
            intermediate = true;
        } else if (b >= 0x40 && b <= 0x7E) {
            break;
        } else {
            return none(i);  // a control byte inside: drop what came before it
        }
    }
    size_t used = i + 1;
    unsigned final = s[i];
    if (privateMarker || intermediate)
        return none(used);
    int p1 = params[0];
    uint8_t bits = modifierBits(params[1]);
    bool plain = p1 < 0 || p1 == 1;
    switch (final) {
    case 'A': return plain ? one(used, key(ScanUp, bits)) : none(used);
    case 'B': return plain ? one(used, key(ScanDown, bits)) : none(used);
    case 'C': return plain ? one(used, key(ScanRight, bits)) : none(used);
    case 'D': return plain ? one(used, key(ScanLeft, bits)) : none(used);
    case 'H': return plain ? one(used, key(ScanHome, bits)) : none(used);
    case 'F': return plain ? one(used, key(ScanHelp, bits)) : none(used);
    case 'P':
    case 'Q':
    case 'R':
    case 'S':
        // ESC [1;mP..S: modified F1-F4; ESC [P, [Q, [S: F1, F2, F4 of the
        // kitty protocol (its F3 is ESC [13~). A cursor position report
        // (ESC [r;cR) has no modifier range and is dropped.
        if (p1 == 1 && bits != 0)
            return one(used, functionKey(static_cast<int>(final - 'P'), bits));
        if (p1 < 0 && final != 'R')
            return one(used, functionKey(static_cast<int>(final - 'P'), 0));
        return none(used);
    case 'u': {
        bool known = false;
        KeyEntry e = modifiedKey(p1, params[1], known);
        return known ? one(used, std::move(e)) : none(used);
    }
    case 'Z': return p1 < 0 ? one(used, key(ScanTab, Shift, "\t")) : none(used);
    case 'a': return p1 < 0 ? one(used, key(ScanUp, Shift)) : none(used);    // rxvt
    case 'b': return p1 < 0 ? one(used, key(ScanDown, Shift)) : none(used);
    case 'c': return p1 < 0 ? one(used, key(ScanRight, Shift)) : none(used);
    case 'd': return p1 < 0 ? one(used, key(ScanLeft, Shift)) : none(used);
    case '~': break;
    default: return none(used);
    }
    switch (p1) {
    case 1:
    case 7: return one(used, key(ScanHome, bits));
    case 2: return one(used, key(ScanIns, bits));
    case 3: return one(used, key(ScanDel, bits));
    case 4:
    case 8: return one(used, key(ScanHelp, bits));
    case 5: return one(used, key(ScanRollUp, bits));
    case 6: return one(used, key(ScanRollDown, bits));
    case 11: case 12: case 13: case 14: case 15:
        return one(used, functionKey(p1 - 11, bits));
    case 17: case 18: case 19: case 20: case 21:
        return one(used, functionKey(p1 - 12, bits));
    case 27: {
        bool known = false;
        KeyEntry e = modifiedKey(params[2], params[1], known);
        return known ? one(used, std::move(e)) : none(used);
    }
    case 200: return Step{used, false, {}, true};
    default: return none(used);  // 201 outside a paste, F11 and beyond, ...
    }
}

// SS3: ESC O [modifier] final (xterm F1-F4 and application cursor keys).
Step decodeSs3(const unsigned char* s, size_t n)
{
    size_t i = 2;
    uint8_t bits = 0;
    if (i < n && s[i] >= '2' && s[i] <= '9') {
        bits = modifierBits(s[i] - '0');
        ++i;
    }
    if (i >= n)
        return none(0);
    if (s[i] < 0x40 || s[i] > 0x7E)
        return none(i);  // no final byte: what came before it is dropped
    size_t used = i + 1;
    switch (s[i]) {
    case 'A': return one(used, key(ScanUp, bits));
    case 'B': return one(used, key(ScanDown, bits));
    case 'C': return one(used, key(ScanRight, bits));
    case 'D': return one(used, key(ScanLeft, bits));
    case 'H': return one(used, key(ScanHome, bits));
    case 'F': return one(used, key(ScanHelp, bits));
    case 'M': return one(used, key(ScanReturn, bits, "\r"));
    case 'P': case 'Q': case 'R': case 'S':
        return one(used, functionKey(s[i] - 'P', bits));
    case 'a': return one(used, key(ScanUp, Ctrl));  // rxvt CTRL+arrows
    case 'b': return one(used, key(ScanDown, Ctrl));
    case 'c': return one(used, key(ScanRight, Ctrl));
    case 'd': return one(used, key(ScanLeft, Ctrl));
    default: return none(used);
    }
}

// ESC at s[0]. Only CSI (ESC [) and SS3 (ESC O) are sequences: an ESC
// followed by anything else is the ESC key, and what follows is decoded on
// its own (a terminal's ESC prefix for ALT cannot be told from ESC typed
// fast, and a key is never taken for another). One step never goes past
// one sequence, so a burst of ESC bytes is one key each, in a loop.
Step decodeEscape(const unsigned char* s, size_t n)
{
    if (n < 2)
        return none(0);
    if (s[1] == '[') {
        // ESC [ and then no byte a CSI may hold: ESC, then [ on its own.
        if (n > 2 && (s[2] < 0x20 || s[2] > 0x7E))
            return one(1, key(ScanEsc, 0, "\x1b"));
        return decodeCsi(s, n);
    }
    if (s[1] == 'O') {
        if (n > 2 && (s[2] < 0x30 || s[2] > 0x7E))
            return one(1, key(ScanEsc, 0, "\x1b"));
        return decodeSs3(s, n);
    }
    return one(1, key(ScanEsc, 0, "\x1b"));
}

Step decodeAt(const unsigned char* s, size_t n)
{
    unsigned b = s[0];
    if (b == 0x1B)
        return decodeEscape(s, n);
    KeyEntry e;
    if (b < 0x20 || b == 0x7F)
        return controlKey(static_cast<unsigned char>(b), e) ? one(1, e) : none(1);
    if (b < 0x7F) {
        asciiKeyEntry(static_cast<char>(b), e);
        return one(1, e);
    }
    // A run of non-ASCII characters: one input-method entry.
    std::string bytes;
    std::u32string refused;
    size_t i = 0;
    while (i < n && s[i] >= 0x80) {
        char32_t ch = 0;
        int len = utf8Decode(s + i, n - i, ch);
        if (len == 0) {
            if (i == 0)
                return none(0);
            break;  // the incomplete character waits for the next input
        }
        if (len < 0) {
            ++i;
            continue;
        }
        appendText(bytes, ch, &refused);
        i += static_cast<size_t>(len);
    }
    Step step = bytes.empty() ? none(i) : one(i, key(ScanText, 0, std::move(bytes)));
    step.refused = std::move(refused);
    return step;
}

// Bytes that decode to no key, for the log.
void logUndecoded(const char* bytes, size_t n, const char* note)
{
    if (logOn())
        logLine("key", "undecoded " + logWord(std::string(bytes, n)) + note);
}

// The text of utf8 as an entry of out, unless nothing of it is left.
void pushText(KeyDecoder& d, const std::string& utf8, std::vector<KeyEntry>& out)
{
    std::string bytes = textBytes(utf8, &d.refused);
    if (!bytes.empty())
        out.push_back(key(ScanText, 0, std::move(bytes)));
}

void finishPaste(KeyDecoder& d, std::vector<KeyEntry>& out)
{
    pushText(d, d.paste, out);
    d.paste.clear();
    d.inPaste = false;
}

// The paste so far, up to its last whole character, as an entry of its own;
// the paste goes on.
void handOnPaste(KeyDecoder& d, std::vector<KeyEntry>& out)
{
    size_t cut = d.paste.size();
    size_t back = 0;
    while (back < 4 && cut > 0 && (static_cast<unsigned char>(d.paste[cut - 1]) & 0xC0) == 0x80) {
        --cut;
        ++back;
    }
    if (cut > 0 && static_cast<unsigned char>(d.paste[cut - 1]) >= 0xC0)
        --cut;  // a lead byte whose character is not whole yet
    pushText(d, d.paste.substr(0, cut), out);
    d.paste.erase(0, cut);
}

}  // namespace

// A terminal cannot tell SHIFT from the CAPS lock: an upper-case letter is
// the letter's key with CAPS, which key codes leave out, so it acts as the
// letter's command and still gives the upper-case character.
bool asciiKeyEntry(char ch, KeyEntry& out)
{
    auto b = static_cast<unsigned char>(ch);
    if (b < 0x20 || b > 0x7E)
        return false;
    const LayoutKey& k = Layout[b - 0x20];
    uint8_t bits = k.shift ? Shift : 0;
    if (b >= 'A' && b <= 'Z')
        bits = ShiftBitCaps;
    out = key(k.scan, bits, std::string(1, ch));
    return true;
}

char layoutCharacter(uint8_t scan, bool shift)
{
    for (int i = 0; i < 95; ++i) {
        if (Layout[i].scan == scan && Layout[i].shift == shift)
            return static_cast<char>(0x20 + i);
    }
    return 0;
}

bool textEntry(const std::string& utf8, KeyEntry& out)
{
    std::string bytes = textBytes(utf8, nullptr);
    if (bytes.empty())
        return false;
    out = key(ScanText, 0, std::move(bytes));
    return true;
}

namespace {

void decodeBytes(KeyDecoder& d, const char* data, size_t len, std::vector<KeyEntry>& out)
{
    std::string buf = std::move(d.pending);
    d.pending.clear();
    buf.append(data, len);
    const auto* s = reinterpret_cast<const unsigned char*>(buf.data());
    size_t n = buf.size();
    size_t pos = 0;
    while (pos < n) {
        if (d.inPaste) {
            const char* end = static_cast<const char*>(
                memmem(buf.data() + pos, n - pos, PasteEnd, PasteEndLength));
            if (end != nullptr) {
                size_t at = static_cast<size_t>(end - buf.data());
                d.paste.append(buf, pos, at - pos);
                finishPaste(d, out);
                pos = at + PasteEndLength;
                continue;
            }
            // Keep a possible start of the end marker for the next input.
            size_t keep = 0;
            for (size_t k = PasteEndLength - 1; k > 0; --k) {
                if (n - pos >= k && std::memcmp(buf.data() + n - k, PasteEnd, k) == 0) {
                    keep = k;
                    break;
                }
            }
            d.paste.append(buf, pos, n - pos - keep);
            d.pending.assign(buf, n - keep, keep);
            if (d.paste.size() >= PastePiece)
                handOnPaste(d, out);
            return;
        }
        Step step = decodeAt(s + pos, n - pos);
        if (step.used == 0) {
            d.pending.assign(buf, pos, n - pos);
            return;
        }
        d.refused += step.refused;
        if (step.hasKey)
            out.push_back(std::move(step.entry));
        else if (!step.pasteStart)
            logUndecoded(buf.data() + pos, step.used, "");
        if (step.pasteStart) {
            d.inPaste = true;
            d.paste.clear();
        }
        pos += step.used;
    }
}

}  // namespace

void decodeKeys(KeyDecoder& d, const char* data, size_t len, std::vector<KeyEntry>& out)
{
    decodeBytes(d, data, len, out);
    if (d.inPaste || d.refused.empty())
        return;
    KeyEntry e = key(ScanRefused, 0);
    e.refused = std::move(d.refused);
    d.refused.clear();
    out.push_back(std::move(e));
}

void decodeFlush(KeyDecoder& d, std::vector<KeyEntry>& out)
{
    if (d.inPaste || d.pending.empty() || d.escapeIsSequence)
        return;
    std::string p;
    p.swap(d.pending);
    // A lone ESC is the ESC key; ESC [ and ESC O that nothing followed are
    // ESC and that key.
    if (p.size() <= 2 && p[0] == 0x1B) {
        KeyEntry e;
        controlKey(0x1B, e);
        out.push_back(e);
        if (p.size() == 2 && asciiKeyEntry(p[1], e))
            out.push_back(std::move(e));
        return;
    }
    // Anything longer is an incomplete sequence or character: dropped.
    logUndecoded(p.data(), p.size(), " (incomplete)");
}

bool decodePending(const KeyDecoder& d) { return !d.pending.empty() && !d.escapeIsSequence; }
