// SPDX-License-Identifier: GPL-3.0-or-later
/* The floor of zamorax --list -r: only the system calls the job needs. It
 * walks the tree (opendir, readdir; no symbolic links followed), and for
 * each document opens it at its folder's descriptor (openat: no path
 * looked up again from the top), asks its size and date (fstat: two fields of the
 * line), reads its title field with one pread at offset 64, closes it and
 * writes a line; an archive (.LZH) is opened, read whole with pread (its
 * member headers and the starts of the members' data are all the listing
 * needs) and closed. It decodes nothing: the members' titles lie in their
 * compressed data, so the archive floor leaves out the decoding. Built
 * with FLOOR_DECODE (list_floor_decode), it reads each archive through
 * liblhasa instead and decodes the first 124 bytes of each document member,
 * where its title lies: the decoding floor of another implementation.
 *
 *   list_floor DIR...   (lines on stdout, the count on stderr)
 */
#define _GNU_SOURCE
#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

static long count;

#ifdef FLOOR_DECODE
#include <lhasa.h>

static void decodeArchive(int fd, const char* path)
{
    FILE* f = fdopen(fd, "rb");
    if (!f) {
        close(fd);
        return;
    }
    LHAInputStream* in = lha_input_stream_from_FILE(f);
    LHAReader* reader = in ? lha_reader_new(in) : 0;
    LHAFileHeader* h;
    while (reader && (h = lha_reader_next_file(reader)) != 0) {
        static const char* const Docs[] = {"JSW", "JAW", "JBW", "CTL", "JSH", "JAH", "JAC", 0};
        const char* dot = h->filename ? strrchr(h->filename, '.') : 0;
        int doc = 0;
        for (int i = 0; dot && Docs[i]; ++i)
            doc |= strcasecmp(dot + 1, Docs[i]) == 0;
        if (!doc)
            continue;
        unsigned char start[124];
        size_t n = lha_reader_read(reader, start, sizeof start);
        printf("%s\t%s\t%.*s\t%zu\n", path, h->filename, n > 64 ? (int)(n - 64) : 0, (const char*)start + 64,
               h->length);
        count++;
    }
    if (reader)
        lha_reader_free(reader);
    if (in)
        lha_input_stream_free(in);
    fclose(f);
}
#endif

static int hasExt(const char* name, const char* const* exts)
{
    const char* dot = strrchr(name, '.');
    if (!dot)
        return 0;
    for (; *exts; ++exts)
        if (strcasecmp(dot + 1, *exts) == 0)
            return 1;
    return 0;
}

static const char* const Docs[] = {"JSW", "JAW", "JBW", "CTL", "JSH", "JAH", "JAC", 0};
static const char* const Archives[] = {"LZH", 0};

static void walk(const char* dir)
{
    DIR* d = opendir(dir);
    if (!d)
        return;
    struct dirent* e;
    char path[4096];
    while ((e = readdir(d)) != 0) {
        if (e->d_name[0] == '.' && (e->d_name[1] == 0 || (e->d_name[1] == '.' && e->d_name[2] == 0)))
            continue;
        snprintf(path, sizeof path, "%s/%s", dir, e->d_name);
        if (e->d_type == DT_DIR) {
            walk(path);
        } else if (hasExt(e->d_name, Docs)) {
            char field[64];
            int fd = openat(dirfd(d), e->d_name, O_RDONLY | O_CLOEXEC);
            if (fd < 0)
                continue;
            struct stat st;
            fstat(fd, &st);
            ssize_t n = pread(fd, field, 60, 64);
            close(fd);
            printf("%s\t%.*s\t%lld\t%lld\n", path, n > 0 ? (int)n : 0, field, (long long)st.st_size,
                   (long long)st.st_mtime);
            count++;
        } else if (hasExt(e->d_name, Archives)) {
            static char buf[65536];
            int fd = openat(dirfd(d), e->d_name, O_RDONLY | O_CLOEXEC);
            if (fd < 0)
                continue;
#ifdef FLOOR_DECODE
            decodeArchive(fd, path);
            continue;
#endif
            ssize_t n = pread(fd, buf, sizeof buf, 0);
            close(fd);
            printf("%s\t%zd\n", path, n);
            count++;
        }
    }
    closedir(d);
}

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
        walk(argv[i]);
    fprintf(stderr, "%ld\n", count);
    return 0;
}
