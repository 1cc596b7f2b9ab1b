// SPDX-License-Identifier: GPL-3.0-or-later
// Injected faults, read once from ZAMORAX_FAULTS (format in faults.h). Each
// rule counts the calls of its service (and name) on its own; the first rule
// in the list that hits a call decides the fault.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/dos/dos_internal.h"
#include "platform/dos/faults.h"
#include "platform/text/sjis.h"

namespace faultState {
// Set by load() to true when there is neither a rule nor a log. It is false until the first load,
// so false does not yet mean that something is set.
bool idle = false;
}

namespace {

// One parsed item of the list with its own running count. A critical of -1, a hostErrno of 0 and a
// false shortIo mean that effect is not asked for; a rule with none of them still hits, as a plain
// failure.
struct Rule {
    std::string program;  // only in the process of this program (its file name); empty: any
    FaultService service;
    std::string name;  // Shift-JIS, upper case; empty: any name
    long nth;          // 1-based; 0 with every
    bool onward;       // "@N+"
    bool every;        // "@*"
    int critical;
    int hostErrno;
    bool shortIo;
    long count;
};

std::vector<Rule> rules;
bool loaded = false;
std::FILE* callLog = nullptr;  // ZAMORAX_FAULTS_LOG: every counted call, one line each

// Whether a call has anything to do: a rule to match or the log to write.
bool anythingSet() { return callLog != nullptr || !rules.empty(); }

// Indexed by the value of FaultService, and parseRule() turns an index back into the enum, so the
// order here must stay that of the enum.
const char* const ServiceNames[] = {"open", "create", "read", "write", "seek", "close", "delete", "rename",
                                    "find", "chdir", "getcwd", "settime", "alloc", "memblock", "spawn"};

}  // namespace

const char* faultServiceName(FaultService service)
{
    auto k = static_cast<size_t>(service);
    return k < sizeof ServiceNames / sizeof ServiceNames[0] ? ServiceNames[k] : "?";
}

namespace {

// Digits only, without sign or blanks. The limit of nine digits keeps the value at most 999999999,
// which fits a 32-bit long.
bool parseNumber(const std::string& s, long& out)
{
    if (s.empty() || s.size() > 9 || s.find_first_not_of("0123456789") != std::string::npos)
        return false;
    out = std::strtol(s.c_str(), nullptr, 10);
    return true;
}

// An empty effect or "fail" leaves the defaults set by parseRule(). "crit2" sets critical to 2,
// while "crit" without a number and "crit256" are refused.
bool parseEffect(const std::string& e, Rule& r)
{
    static const struct { const char* name; int err; } Errnos[] = {
        {"eacces", EACCES}, {"eio", EIO}, {"enospc", ENOSPC}, {"erofs", EROFS}};
    if (e.empty() || e == "fail")
        return true;
    if (e == "short") {
        r.shortIo = true;
        return true;
    }
    for (const auto& k : Errnos) {
        if (e == k.name) {
            r.hostErrno = k.err;
            return true;
        }
    }
    long code;
    if (e.compare(0, 4, "crit") == 0 && parseNumber(e.substr(4), code) && code <= 255) {
        r.critical = static_cast<int>(code);
        return true;
    }
    return false;
}

// [PROGRAM/]SERVICE[:NAME]@N[+]=EFFECT or [PROGRAM/]SERVICE[:NAME]@*=EFFECT;
// false when malformed.
bool parseRule(const std::string& item, Rule& r)
{
    // Count stands for "no service found yet" and is tested after the name search below.
    r = Rule{std::string(), FaultService::Count, std::string(), 0, false, false, -1, 0, false, 0};
    size_t at = item.find('@');
    if (at == std::string::npos)
        return false;
    std::string head = item.substr(0, at), tail = item.substr(at + 1);
    size_t slash = head.find('/');
    // A slash counts as the end of the program only before the colon; without a colon find() gives
    // npos, which is larger than any position. In "prog/open:a.txt@2+=eio" program is "prog", name
    // "A.TXT", nth 2 with onward set, and hostErrno EIO.
    if (slash != std::string::npos && slash < head.find(':')) {
        r.program = head.substr(0, slash);
        head.erase(0, slash + 1);
        if (r.program.empty())
            return false;
    }
    std::string effect;
    size_t eq = tail.find('=');
    if (eq != std::string::npos) {
        effect = tail.substr(eq + 1);
        tail.resize(eq);
    }
    size_t colon = head.find(':');
    std::string service = head.substr(0, colon);
    if (colon != std::string::npos) {
        std::string sjis;
        if (!utf8ToSjis(head.substr(colon + 1), sjis) || sjis.empty())
            return false;
        // Upper case, because checkRules() compares it byte for byte with the upper-case result of
        // leafOf().
        r.name = dosUpperAscii(sjis);
    }
    for (size_t k = 0; k < sizeof ServiceNames / sizeof ServiceNames[0]; ++k)
        if (service == ServiceNames[k])
            r.service = static_cast<FaultService>(k);
    if (r.service == FaultService::Count)
        return false;
    if (tail == "*") {
        r.every = true;
    } else {
        if (!tail.empty() && tail.back() == '+') {
            r.onward = true;
            tail.pop_back();
        }
        // Calls are counted from 1, so "@0" is malformed.
        if (!parseNumber(tail, r.nth) || r.nth < 1)
            return false;
    }
    return parseEffect(effect, r);
}

// Starts from nothing: old rules go together with their counts, and an open log is closed before
// its variable is set again. A malformed item is reported and skipped, and the others still apply.
void readRules()
{
    rules.clear();
    if (callLog)
        std::fclose(callLog);
    const char* logPath = std::getenv("ZAMORAX_FAULTS_LOG");
    // Opened for appending, so processes naming the same file add to it instead of emptying it;
    // "e" closes it in programs started by exec.
    callLog = logPath && *logPath ? std::fopen(logPath, "ae") : nullptr;
    const char* text = std::getenv("ZAMORAX_FAULTS");
    if (!text)
        return;
    for (const std::string& item : dosSplitList(text, ',')) {
        if (item.empty())
            continue;
        Rule r;
        if (parseRule(item, r))
            rules.push_back(r);
        else
            std::fprintf(stderr, "zamorax: ZAMORAX_FAULTS: ignoring '%s' (SERVICE[:NAME]@N[+]=EFFECT)\n",
                         item.c_str());
    }
}

void load()
{
    loaded = true;
    readRules();
    faultState::idle = !anythingSet();
}

// The last component of a DOS name, upper case.
std::string leafOf(const char* dosName)
{
    std::string s = dosName;
    size_t start = 0;
    // Steps by whole characters, since the second byte of a Shift-JIS character can have the value
    // of a backslash and would otherwise split the name. "C:\DIR\A.txt" gives "A.TXT"; a name
    // ending in a separator gives an empty string, which only rules without a name match.
    for (size_t i = 0; i < s.size(); i += size_t(sjisCharLengthAt(s, i))) {
        unsigned char b = static_cast<unsigned char>(s[i]);
        if (b == '\\' || b == '/' || b == ':')
            start = i + 1;
    }
    return dosUpperAscii(s.substr(start));
}

}  // namespace

// Reads the environment again at once; the counts of all rules start over at 0.
void faultsReload()
{
    loaded = false;
    load();
}

// The first call loads the rules, so no separate setup is needed before faultCheck().
bool faultsActive()
{
    if (!loaded)
        load();
    return anythingSet();
}

namespace {

// The call counted, logged and matched against the rules.
__attribute__((noinline)) FaultHit checkRules(FaultService service, const char* dosName)
{
    FaultHit result{false, -1, 0, false};
    std::string leaf = dosName ? leafOf(dosName) : std::string();
    if (callLog) {
        std::string shown = sjisToUtf8(leaf.data(), leaf.size());
        std::fprintf(callLog, "%ld %s %s %s\n", static_cast<long>(getpid()), program_invocation_short_name,
                     ServiceNames[static_cast<int>(service)], shown.c_str());
        // Flushed at each line, so the lines already logged survive a process that ends
        // abnormally.
        std::fflush(callLog);
    }
    if (rules.empty())
        return result;
    for (Rule& r : rules) {
        if (r.service != service || (!r.name.empty() && r.name != leaf) ||
            (!r.program.empty() && r.program != program_invocation_short_name))
            continue;
        // Counting goes on after an earlier rule has hit. With "open@1,open@2=eio" the first open
        // fails plainly while the second rule counts to 1, so the second open gets EIO; stopping
        // at the first hit would delay that to the third.
        ++r.count;
        bool hit = r.every || r.count == r.nth || (r.onward && r.count > r.nth);
        if (hit && !result.hit)
            result = FaultHit{true, r.critical, r.hostErrno, r.shortIo};
    }
    return result;
}

}  // namespace

FaultHit faultCheck(FaultService service, const char* dosName)
{
    if (!faultsActive())
        return FaultHit{false, -1, 0, false};  // (as nearly always: nothing injected, nothing logged)
    return checkRules(service, dosName);
}
