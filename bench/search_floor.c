// SPDX-License-Identifier: GPL-3.0-or-later
/* The floor of a search of the title index: the titles of the whole
 * collection in one flat file ("PATH\tMEMBER\tTITLE" lines, the titles'
 * Shift-JIS bytes; index_tree writes it), read whole and scanned for the
 * query's bytes (memmem, no folding), each line found written out after a
 * stat of its file (the look at the file a search owes before it shows a
 * title). What a user could do with --list -r into a file and a search of
 * the file.
 *
 *   search_floor LIST QUERY   (QUERY as Shift-JIS bytes; the count on stderr)
 */
#define _GNU_SOURCE
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

int main(int argc, char** argv)
{
    if (argc != 3)
        return 2;
    int fd = open(argv[1], O_RDONLY);
    struct stat st;
    if (fd < 0 || fstat(fd, &st) != 0) {
        perror(argv[1]);
        return 2;
    }
    const char* text = mmap(NULL, (size_t)st.st_size, PROT_READ, MAP_PRIVATE, fd, 0);
    if (text == MAP_FAILED)
        return 2;
    const char* end = text + st.st_size;
    size_t qlen = strlen(argv[2]);
    long found = 0;
    for (const char* p = text; p < end;) {
        const char* hit = memmem(p, (size_t)(end - p), argv[2], qlen);
        if (!hit)
            break;
        const char* line = hit;
        while (line > text && line[-1] != '\n')
            --line;
        const char* eol = memchr(hit, '\n', (size_t)(end - hit));
        if (!eol)
            eol = end;
        const char* tab = memchr(line, '\t', (size_t)(eol - line));
        char path[4096];
        size_t plen = tab ? (size_t)(tab - line) : 0;
        if (plen < sizeof path) {
            memcpy(path, line, plen);
            path[plen] = 0;
            struct stat fst;
            if (stat(path, &fst) == 0) {
                fwrite(line, 1, (size_t)(eol - line) + 1, stdout);
                found++;
            }
        }
        p = eol + 1;
    }
    fprintf(stderr, "%ld\n", found);
    return found ? 0 : 1;
}
