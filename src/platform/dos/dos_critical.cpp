// SPDX-License-Identifier: GPL-3.0-or-later
// The DOS error code of the last failure and the critical-error vector
// (int 24h): which host errors DOS reports as critical, and the call of the
// installed handler inside the failing service. Each failure of a service
// call is a line of the log.
#include <cerrno>
#include <string>

#include "platform/dos/dos_internal.h"
#include "platform/sys/log.h"

namespace {

int lastError = 0;
CriticalHandler handler = nullptr;
void* handlerContext = nullptr;
DosCall* current = nullptr;  // the innermost service call under way

const char* errorText(int code)
{
    switch (code) {
    case DosErrFileNotFound: return "file not found";
    case DosErrPathNotFound: return "path not found";
    case DosErrTooManyFiles: return "too many open files";
    case DosErrAccessDenied: return "access denied";
    case DosErrBadHandle: return "invalid handle";
    case DosErrNoMemory: return "not enough memory";
    case DosErrInvalidDrive: return "invalid drive";
    case DosErrNotSameDevice: return "not the same device";
    case DosErrNoMoreFiles: return "no more files";
    case DosErrWriteProtect: return "write-protected";
    case 20: return "unknown unit";
    case DosErrNotReady: return "not ready";
    case 22: return "unknown command";
    case 23: return "data error";
    case 24: return "bad request";
    case 25: return "seek error";
    case 26: return "unknown media";
    case 27: return "sector not found";
    case 28: return "out of paper";
    case DosErrWriteFault: return "write fault";
    case DosErrReadFault: return "read fault";
    case 31: return "general failure";
    case DosErrFileExists: return "file exists";
    default: return "unknown error";
    }
}

// A line for the failure just raised (lastError set) inside the call under
// way: critical the critical-error code (-1 none) on drive and the
// handler's answer, err the host error behind it (0 none), injected when
// a fault rule made it.
void logFailure(int critical, int drive, const char* answer, int err, bool injected)
{
    if (!current || !logOn())
        return;
    std::string line = current->service;
    if (current->name)
        line += ' ' + logSjisWord(current->name);
    if (current->handle >= 0)
        line += " handle " + std::to_string(current->handle);
    line += " error " + std::to_string(lastError) + " (" + errorText(lastError) + ")";
    if (critical >= 0)
        line += " critical " + std::to_string(critical) + " on " + static_cast<char>('A' + (drive & 0x1F)) +
                ": answer " + answer;
    if (err != 0)
        line += " errno " + logErrno(err);
    if (injected)
        line += " injected";
    logLine("dos", line);
}

// Critical-error code -> the DOS error the failing call returns: DOS
// numbers them 19 (write-protected) + code, so 2 gives 21 and 11 gives 30.
int errorOfCritical(int code)
{
    return DosErrWriteProtect + (code & 0xFF);
}

// errno -> critical-error code, -1 when DOS reports it as an ordinary failure.
int criticalOfErrno(int err, bool writing)
{
    switch (err) {
    case EROFS: return 0;
    case ENOMEDIUM:
    case ENXIO: return 2;
    case EIO: return writing ? 10 : 11;
    case ENOSPC:
    case EDQUOT: return 10;
    default: return -1;
    }
}

// Critical error code on drive: the handler's answer (no handler: fail).
int raiseCritical(int code, bool writing, int drive, int err, bool injected)
{
    lastError = errorOfCritical(code);
    if (!handler) {
        logFailure(code, drive, "fail (no handler)", err, injected);
        return DosFail;
    }
    // AH bit 0: the failing operation wrote; AL: the drive (0 = A).
    uint16_t deviceInfo = static_cast<uint16_t>((writing ? 0x0100 : 0) | (drive & 0xFF));
    int answer = handler(deviceInfo, static_cast<uint16_t>(code & 0xFF), handlerContext);
    lastError = errorOfCritical(code);
    logFailure(code, drive, answer == 1 ? "retry" : answer == 0 ? "ignore" : "fail", err, injected);
    return answer == 1 ? DosRetry : DosFail;
}

int failHost(int err, bool writing, int drive, bool injected)
{
    int code = criticalOfErrno(err, writing);
    if (code >= 0)
        return raiseCritical(code, writing, drive, err, injected);
    lastError = dosErrorOfErrno(err);
    logFailure(-1, drive, nullptr, err, injected);
    return DosFail;
}

}  // namespace

DosCall::DosCall(const char* service, const char* name, int handle)
    : service(service), name(name), handle(handle), outer(current)
{
    current = this;
}

DosCall::DosCall(FaultService service, const char* name, int handle)
    : DosCall(faultServiceName(service), name, handle)
{
}

DosCall::~DosCall() { current = outer; }

int dosLastError() { return lastError; }

void dosSetError(int code)
{
    lastError = code;
    if (code != 0)
        logFailure(-1, 0, nullptr, 0, false);
}

void dosSetEndOfSearch() { lastError = DosErrNoMoreFiles; }
void dosSetCriticalHandler(CriticalHandler h, void* context)
{
    handler = h;
    handlerContext = context;
}

int dosErrorOfErrno(int err)
{
    switch (err) {
    case ENOENT: return DosErrFileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP: return DosErrPathNotFound;
    case EMFILE:
    case ENFILE: return DosErrTooManyFiles;
    case EBADF: return DosErrBadHandle;
    case ENOMEM: return DosErrNoMemory;
    case EXDEV: return DosErrNotSameDevice;
    case EEXIST:
    case ENOTEMPTY: return DosErrFileExists;
    case EROFS: return DosErrWriteProtect;
    default: return DosErrAccessDenied;
    }
}

int dosFailCritical(int code, bool writing, int drive) { return raiseCritical(code, writing, drive, 0, false); }

int dosFailHost(int err, bool writing, int drive) { return failHost(err, writing, drive, false); }

int dosFailFault(const FaultHit& hit, bool writing, int drive, int plainError)
{
    if (hit.critical >= 0)
        return raiseCritical(hit.critical, writing, drive, 0, true);
    if (hit.hostErrno != 0)
        return failHost(hit.hostErrno, writing, drive, true);
    lastError = plainError;
    logFailure(-1, drive, nullptr, 0, true);
    return DosFail;
}

bool dosFaultChecked(FaultService service, const char* name, bool writing, int drive, int plainError, bool* shortIo)
{
    if (shortIo)
        *shortIo = false;
    for (;;) {
        FaultHit hit = faultCheck(service, name);
        if (!hit.hit)
            return false;
        if (hit.shortIo) {
            if (shortIo)
                *shortIo = true;
            return false;
        }
        if (dosFailFault(hit, writing, drive, plainError) != DosRetry)
            return true;
    }
}
