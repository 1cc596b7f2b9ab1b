// The DOS error code of the last failure and the critical-error vector
// (int 24h): which host errors DOS reports as critical, and the call of the
// installed handler inside the failing service.
#include <cerrno>

#include "platform/dos/dos_internal.h"

namespace {

int lastError = 0;
CriticalHandler handler = nullptr;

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

}  // namespace

int dosLastError() { return lastError; }
void dosSetError(int code) { lastError = code; }
void dosSetCriticalHandler(CriticalHandler h) { handler = h; }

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

int dosFailCritical(int code, bool writing, int drive)
{
    lastError = errorOfCritical(code);
    if (!handler)
        return DosFail;
    // AH bit 0: the failing operation wrote; AL: the drive (0 = A).
    uint16_t deviceInfo = static_cast<uint16_t>((writing ? 0x0100 : 0) | (drive & 0xFF));
    int answer = handler(deviceInfo, static_cast<uint16_t>(code & 0xFF), nullptr);
    lastError = errorOfCritical(code);
    return answer == 1 ? DosRetry : DosFail;
}

int dosFailHost(int err, bool writing, int drive)
{
    int code = criticalOfErrno(err, writing);
    if (code >= 0)
        return dosFailCritical(code, writing, drive);
    lastError = dosErrorOfErrno(err);
    return DosFail;
}

int dosFailFault(const FaultHit& hit, bool writing, int drive, int plainError)
{
    if (hit.critical >= 0)
        return dosFailCritical(hit.critical, writing, drive);
    if (hit.hostErrno != 0)
        return dosFailHost(hit.hostErrno, writing, drive);
    lastError = plainError;
    return DosFail;
}

bool dosFaulted(FaultService service, const char* name, bool writing, int drive, int plainError, bool* shortIo)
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
