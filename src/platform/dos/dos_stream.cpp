// SPDX-License-Identifier: GPL-3.0-or-later
// Buffered streams over DOS handles, as the DOS C library's FILE: text mode
// (the default) reads CR LF as LF and writes LF as CR LF; "b" is binary.
// Positions (ftell, fseek) are byte offsets in the file.
#include <fcntl.h>

#include <cstring>

#include "platform/dos/dos_internal.h"

// Each stream keeps one 4096-byte buffer that serves either as read-ahead or as pending output,
// and writing tells which. Reads go through fill() and take bytes at pos; writes go through
// putByte(), which appends at len, and flushWrite() hands the pending bytes to the handle. Going
// from reading to writing first moves the handle back over the unread bytes, and going from
// writing to reading flushes first, so the two uses never mix. bufEnd follows the handle position
// while it is known, which lets dosFtell() and short seeks work without a call on the handle.
struct DosFile {
    int handle;
    bool text;
    bool canRead;
    bool canWrite;
    bool error;
    bool eof;
    char buf[4096];
    size_t len;   // bytes in buf
    // Stays 0 while writing, when len alone counts the pending bytes; after a flush pos equals
    // len, so the next fill() reads afresh.
    size_t pos;   // next byte to read (reading) / bytes pending (writing: len)
    bool writing; // buf holds bytes to write
    long bufEnd;  // handle position just after buf's bytes while reading; -1 unknown
};

namespace {

// Loops because one write may take only part of the bytes. On failure the unwritten rest is
// dropped and error stays set for the life of the stream, so the same bytes are not tried again.
// With nothing pending it returns 0 and leaves the read buffer as it is.
int flushWrite(DosFile* f)
{
    if (!f->writing)
        return 0;
    size_t done = 0;
    while (done < f->len) {
        int n = dosWrite(f->handle, f->buf + done, static_cast<unsigned>(f->len - done));
        if (n <= 0) {
            f->error = true;
            f->len = 0;
            f->writing = false;
            return -1;
        }
        done += static_cast<size_t>(n);
    }
    f->len = 0;
    f->writing = false;
    f->bufEnd = -1;
    return 0;
}

// Drops read-ahead, putting the handle back where the reader stands.
int dropReadAhead(DosFile* f)
{
    if (f->writing || f->pos >= f->len) {
        f->len = f->pos = 0;
        return 0;
    }
    // The handle stands after the whole buffer, not at the reader: with len 4096 and pos 100 it
    // goes back 3996 bytes.
    long back = static_cast<long>(f->len - f->pos);
    f->len = f->pos = 0;
    return dosSeek(f->handle, -back, 1) < 0 ? -1 : 0;
}

// Makes at least one unread byte available, reading from the handle only when the buffer is used
// up. Must not be called with output pending, since it would take those bytes for read data. End
// of file and errors stick: later calls fail without a read, until dosFseek() clears eof.
bool fill(DosFile* f)
{
    if (f->pos < f->len)
        return true;
    if (f->eof || f->error)
        return false;
    int n = dosRead(f->handle, f->buf, sizeof f->buf);
    if (n < 0) {
        f->error = true;
        return false;
    }
    f->len = static_cast<size_t>(n);
    f->pos = 0;
    if (f->bufEnd >= 0)
        f->bufEnd += n;
    if (n == 0) {
        f->eof = true;
        return false;
    }
    return true;
}

int rawGet(DosFile* f)
{
    if (!fill(f))
        return -1;
    return static_cast<unsigned char>(f->buf[f->pos++]);
}

int putByte(DosFile* f, char c)
{
    // First byte after reading or a flush: the handle must be where the reader stands before
    // output is collected, and its position counts as unknown from here on.
    if (!f->writing) {
        if (dropReadAhead(f) != 0) {
            f->error = true;
            return -1;
        }
        f->writing = true;
        f->bufEnd = -1;
    }
    if (f->len == sizeof f->buf && flushWrite(f) != 0)
        return -1;
    // Set again because flushWrite() on a full buffer has just cleared it; without this the byte
    // stored next would not be seen as pending.
    f->writing = true;
    f->buf[f->len++] = c;
    return 0;
}

DosFile* newStream(int handle, bool text, bool canRead, bool canWrite, long position)
{
    DosFile* f = new DosFile;
    f->bufEnd = position;
    f->handle = handle;
    f->text = text;
    f->canRead = canRead;
    f->canWrite = canWrite;
    f->error = f->eof = f->writing = false;
    f->len = f->pos = 0;
    return f;
}

}  // namespace

DosFile* dosStreamOfHandle(int handle, bool text, bool canRead, bool canWrite)
{
    return newStream(handle, text, canRead, canWrite, -1);
}

DosFile* dosFopen(const char* path, const char* mode)
{
    DosCall call(FaultService::Open, path);
    // strchr also matches the terminating zero of "rwa", so an empty mode has to be refused by its
    // own test.
    if (!mode || !mode[0] || !std::strchr("rwa", mode[0])) {
        dosSetError(DosErrAccessDenied);
        return nullptr;
    }
    bool plus = std::strchr(mode, '+') != nullptr;
    bool text = std::strchr(mode, 'b') == nullptr;
    int handle;
    switch (mode[0]) {
    case 'r':
        handle = dosOpen(path, plus ? OpenReadWrite : OpenRead);
        break;
    case 'w':
        handle = dosCreate(path, 0);
        break;
    default:
        // Appending never follows a symbolic link at the final name.
        handle = dosOpenHost(path, (plus ? O_RDWR : O_WRONLY) | O_APPEND | O_CREAT | O_NOFOLLOW,
                             FaultService::Open);
        break;
    }
    if (handle < 0)
        return nullptr;
    // A new handle stands at 0, except when appending.
    return newStream(handle, text, mode[0] == 'r' || plus, mode[0] != 'r' || plus,
                     mode[0] == 'a' ? -1 : 0);
}

int dosFgetc(DosFile* f)
{
    if (!f || !f->canRead)
        return -1;
    if (f->writing && flushWrite(f) != 0)
        return -1;
    int c = rawGet(f);
    // CR LF becomes LF even when the pair is split between two buffers, as fill() reads the next
    // one once CR was the last byte. A CR before another byte, or at the end of the file, is
    // returned unchanged and the next byte stays unread.
    if (c == '\r' && f->text) {
        if (!fill(f))
            return c;
        if (f->buf[f->pos] == '\n') {
            ++f->pos;
            return '\n';
        }
    }
    return c;
}

char* dosFgets(char* buf, int size, DosFile* f)
{
    if (!buf || size <= 0 || !f)
        return nullptr;
    int n = 0;
    while (n < size - 1) {
        int c = dosFgetc(f);
        if (c < 0)
            break;
        buf[n++] = static_cast<char>(c);
        if (c == '\n')
            break;
    }
    buf[n] = '\0';
    // An error gives null even when part of a line was already stored; the end of the file gives
    // null only when no byte came before it.
    if (n == 0 || f->error)
        return nullptr;
    return buf;
}

size_t dosFread(void* buf, size_t size, size_t count, DosFile* f)
{
    if (!f || size == 0 || count == 0)
        return 0;
    char* out = static_cast<char*>(buf);
    size_t total = size * count, n = 0;
    if (!f->text && f->canRead && !(f->writing && flushWrite(f) != 0)) {
        // Binary: whole runs out of the buffer.
        while (n < total && fill(f)) {
            size_t run = f->len - f->pos < total - n ? f->len - f->pos : total - n;
            std::memcpy(out + n, f->buf + f->pos, run);
            f->pos += run;
            n += run;
        }
        // Only whole items are counted: 10 bytes read with size 4 give 2, though all 10 are in buf
        // and consumed.
        return n / size;
    }
    while (n < total) {
        int c = dosFgetc(f);
        if (c < 0)
            break;
        out[n++] = static_cast<char>(c);
    }
    return n / size;
}

// In text mode "a\n" puts three bytes in the buffer: a, CR, LF. A result of 0 means the bytes were
// accepted, not written; a failed write may show only at a later flush or at dosFclose().
int dosFputs(const char* text, DosFile* f)
{
    if (!f || !text || !f->canWrite)
        return -1;
    for (const char* p = text; *p; ++p) {
        if (*p == '\n' && f->text && putByte(f, '\r') != 0)
            return -1;
        if (putByte(f, *p) != 0)
            return -1;
    }
    return 0;
}

long dosFtell(DosFile* f)
{
    if (!f)
        return -1;
    // With bufEnd 4096, len 4096 and pos 100 this gives 4096 - 3996 = 100, the reader's place
    // rather than the handle's.
    if (!f->writing && f->bufEnd >= 0)
        return f->bufEnd - static_cast<long>(f->len - f->pos);
    long here = dosSeek(f->handle, 0, 1);
    if (here < 0)
        return -1;
    if (f->writing)
        return here + static_cast<long>(f->len);
    return here - static_cast<long>(f->len - f->pos);
}

int dosFseek(DosFile* f, long offset, int whence)
{
    if (!f)
        return -1;
    // A relative seek counts from the reader, while the handle is ahead by the unread bytes, so it
    // is turned into an absolute offset before the buffer is touched.
    if (whence == 1) {
        long here = dosFtell(f);
        if (here < 0)
            return -1;
        offset += here;
        whence = 0;
    }
    if (flushWrite(f) != 0)
        return -1;
    f->eof = false;
    // A target inside the read buffer only moves the read position.
    long bufStart = f->bufEnd - static_cast<long>(f->len);
    // With the buffer covering 4096 to 8192, a seek to 5000 sets pos to 904. An offset equal to
    // bufEnd also fits: pos becomes len and the next read fills the buffer. After a flush of
    // output bufEnd is -1, so this path is not taken.
    if (whence == 0 && f->bufEnd >= 0 && offset >= bufStart && offset <= f->bufEnd) {
        f->pos = static_cast<size_t>(offset - bufStart);
        return 0;
    }
    f->len = f->pos = 0;
    long at = dosSeek(f->handle, offset, whence);
    f->bufEnd = at;
    return at < 0 ? -1 : 0;
}

int dosFerror(DosFile* f) { return f && f->error ? 1 : 0; }

int dosFflush(DosFile* f)
{
    return f && flushWrite(f) == 0 && !f->error ? 0 : -1;
}

// Buffered bytes are discarded, pending output included, and the position becomes unknown, so the
// next dosFtell() asks the handle.
int dosFtruncate(DosFile* f, long length)
{
    if (!f || length < 0)
        return -1;
    f->len = f->pos = 0;
    f->writing = false;
    f->bufEnd = -1;
    return dosTruncateHandle(f->handle, length);
}

// The handle is closed and the stream freed even when the flush fails, so f must not be used again
// whatever the result. An error from an earlier write is not repeated here; dosFerror() has to be
// asked before closing.
int dosFclose(DosFile* f)
{
    if (!f)
        return -1;
    int result = flushWrite(f);
    if (dosClose(f->handle) != 0)
        result = -1;
    delete f;
    return result;
}
