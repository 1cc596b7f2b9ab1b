// SPDX-License-Identifier: GPL-3.0-or-later
// Fault injection for tests: ZAMORAX_FAULTS is a comma-separated list of
//   [PROGRAM/]SERVICE[:NAME]@N[+]=EFFECT   (or ...@*=EFFECT)
// PROGRAM: only in the process of that program (its file name: zamorax, lha)
// SERVICE: open create read write seek close delete rename find chdir
//          getcwd settime alloc memblock spawn
// NAME:    only calls on that DOS file name (last component, any case) count
// @N:      the Nth counted call (1-based); "@N+" that call and every later
//          one; "@*" every call
// EFFECT:  fail (ordinary failure, the default), critK (critical error K,
//          then failure), eacces, eio, enospc, erofs (as if the host call
//          had failed so), short (read/write: half the bytes)
// ZAMORAX_FAULTS_LOG names a file that gets a line "PID PROGRAM SERVICE NAME"
// for every counted call (NAME the last component as rules match it, in
// UTF-8; empty when none), so a test can aim a rule at each step of a
// command. Each process (the program, each run of the bundled archiver)
// counts its own calls.
#pragma once

enum class FaultService {
    Open, Create, Read, Write, Seek, Close, Delete, Rename, Find, Chdir,
    Getcwd, SetTime, Alloc, MemBlock, Spawn, Count
};

struct FaultHit {
    bool hit;
    int critical;   // critical-error code to raise, -1 none
    int hostErrno;  // errno to act on, 0 none
    bool shortIo;   // do half of the transfer
};

// The word of a service as rules name it ("open"); "?" past the list.
const char* faultServiceName(FaultService service);
// Counts a call of the service (on dosName, may be nullptr) and tells
// whether a fault was injected for it.
FaultHit faultCheck(FaultService service, const char* dosName);
// Whether any fault rule or the call log is set: every call counts.
bool faultsActive();
namespace faultState {
extern bool idle;
}
// True once the settings are read when neither a rule nor the call log is
// set: a call may skip faultCheck then, which would count nothing and hit
// nothing. (False before they are read: faultCheck reads them.)
inline bool faultsIdle() { return faultState::idle; }
// Reads ZAMORAX_FAULTS again and starts every count from zero (tests).
// A malformed item is reported on stderr and ignored.
void faultsReload();
